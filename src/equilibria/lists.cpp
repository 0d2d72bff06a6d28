// Lists for a computer-algebra program on the drawing-program file: the
// reactions of an assemblage with their G over the P-T grid, the
// assemblage and variables of every batch, and the results of every
// accepted iteration of a batch or Monte Carlo run (with its summary in the
// main output). An iteration is accepted unless a batch requirement finds
// none of its batches' points converged, or none within its filters.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phaserec.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// ---- the parameters of an iteration -----------------------------------------------------------------
int16 decimals(int term, int d1, int d2, int d3) { return static_cast<int16>(term == 1 ? d1 : term == 2 ? d2 : d3); }

// A list of entries, a line out after every 16 unless the entry was the last.
struct entrylist {
  std::string line;
  int count = 0;
  void add(const std::string& s, bool last) {
    line += s;
    if (last) return;
    line += ", ";
    // count grows only for entries that are not last, so the line is written after every 16th such
    // entry and carries on with a two-space indent. The last entry gets no separator and stays in
    // line for the caller to finish.
    if (++count % 16 == 0) {
      putstr(0, line, 1, mpx);
      line = "  ";
    }
  }
};

// The values of the "cw" list: the parameters of their own range, then the
// mcrange lines with their offsets.
void currentlist(const mcstate& mc) {
  // Of the two lists only the one chosen by mcoutcurrentway is live. The other is opened here as
  // "(* cw" and closed with " *)" at the end, so it is commented out.
  const bool cw = scr.mcoutcurrentway == yes;
  entrylist el{cw ? "{{(* cw *) " : "{{(* cw  "};
  // n counts the parameters without a link plus the mcrange lines, so that the test k == n marks
  // the final entry across both loops.
  int n = 0, k = 0;
  for (int l = 1; l <= calcset.nmc; ++l)
    if (mcrec[l].link == 0) ++n;
  if (scr.nmcrange > 0) n += scr.nmcrange;
  for (int l = 1; l <= calcset.nmc; ++l) {
    const mctype& m = mcrec[l];
    if (m.link != 0) continue;
    // Parameters of kind 3 are listed with their value from moveddqf instead of the current draw.
    const real v = m.kind == 3 ? moveddqf(mc, l) : mc.current[l];
    el.add(realstring(decimals(m.term, 5, 6, 5), true, v), ++k == n);
  }
  for (int ri = 1; ri <= scr.nmcrange; ++ri) el.add(realstring(5, true, mcrangerec[ri].val1 + mc.mcoffset[ri]), ++k == n);
  putstr(0, el.line + (cw ? "" : " *)"), 1, mpx);
}

// Unlike the cw list, this one lists every parameter, linked ones included. The return value is
// how many entries sit on its final output line: nmc = 20 gives 4, 16 gives 16, 17 gives 1, and 0
// gives 0.
int nwlist(const mcstate& mc, const runiteration& it) {
  const bool cw = scr.mcoutcurrentway == yes;
  entrylist el{cw ? "  (* nw    " : "  (* nw *) "};
  for (int l = 1; l <= calcset.nmc; ++l) {
    const mctype& m = mcrec[l];
    const real v = m.kind == 3 ? moveddqf(mc, l) : mc.mcnwvalue[l];
    el.add(realstring(decimals(m.term, 5, 6, 5), true, v), l == calcset.nmc);
  }
  const int onlast = calcset.nmc <= 0 ? 0 : (calcset.nmc - 1) % 16 + 1;
  std::string line = el.line + (cw ? " *)" : "") + "}, ";
  // When filters are in use and the iteration number is below 10000, the low counter of the
  // iteration is appended as a comment.
  if (scr.flittering && it.number() < 10000) line += " (* " + wholestring(it.low) + " *)";
  putstr(0, line, 1, mpx);
  return onlast;
}

// The summary of the parameters in the main output.
void parametersummary(const mcstate& mc) {
  std::string line;
  int n = 0, k = 0;
  for (int l = 1; l <= calcset.nmc; ++l)
    if (mcrec[l].link == 0) ++n;
  for (int l = 1; l <= calcset.nmc; ++l) {
    const mctype& m = mcrec[l];
    if (m.link != 0) continue;
    line += realstring(decimals(m.term, 4, 7, 6), true, mc.current[l]) + " ";
    // The break is made only while entries remain (k < n), so a line of exactly 16 is not followed
    // by an empty continuation.
    if (++k % 16 == 0 && k < n) {
      putstr(0, line, 1, mout);
      line = "  ";
    }
  }
  for (int ri = 1; ri <= scr.nmcrange; ++ri) {
    int l = 0;
    // The first parameter whose link names this range supplies the range's value.
    for (int j = 1; j <= calcset.nmc && l == 0; ++j)
      if (mcrec[j].link == ri) l = j;
    if (l == 0) {
      // A range that no parameter follows: its own value moved by the draw.
      line += realstring(4, true, mcrangerec[ri].val1 + mc.mcoffset[ri]) + " ";
      continue;
    }
    const mctype& m = mcrec[l];
    // In dsmode 3 or above, or for a parameter not of kind 3, the current value is shown.
    // Otherwise the value comes from moveddqf, and the term must be 1 to 3.
    if (dsmode > 2 || m.kind != 3) {
      line += realstring(decimals(m.term, 4, 7, 6), true, mc.current[l]) + " ";
    } else {
      if (m.term < 1 || m.term > 3) bombout("setupmontecarlo", "bad abc code", yourfault);
      line += realstring(4, true, moveddqf(mc, l)) + " ";
    }
  }
  putstr(0, line, 1, mout);
}

// P gets at least 2 decimals. T gets at least 1 and is shown less kelvin.
std::string pfield(real P) { return realstring(pdec > 2 ? pdec : 2, true, P); }
std::string tfield(real T) { return realstring(tdec <= 1 ? 1 : tdec, true, T - kelvin); }

// The line of one stored result on the drawing-program file.
void resultline(const listresult& res, bool firstofbatch, const std::string& tail, int after) {
  std::string line = " ";
  line += firstofbatch ? "{{ (* " + wholestring(batchorder[res.batch]) + " *) { " : " {         {";
  line += pfield(res.P) + ", " + tfield(res.T) + "}, ";
  // When P is zero the values list is opened here. For a failed point n is also zero, so the loop
  // adds nothing and the closing brace below gives an empty {}.
  if (res.P == 0) line += "{";
  for (int i = 3; i <= res.n; ++i) {
    // i - 2 is the position among the values after P and T. The line is broken after the 12th and
    // 24th value when more follow, and the continuation is indented 13 spaces.
    if ((i - 2 == 12 || i - 2 == 24) && i < res.n) {
      putstr(0, line + ", ", 1, mpx);
      line = std::string(13, ' ');
    } else if (i > 3) {
      line += ", ";
    }
    if (i == 3) line += "{";
    line += realstring(4, true, res.values[i]);
  }
  if (res.hasreaction) line += "}, {\"" + res.text + "\"";
  line += "}";
  if (res.n == 0) line += " (* failed *)";  // no equilibrium here in this iteration: no P, T or values
  putstr(0, line + "}" + tail, after, mpx);
}

// The line of one stored result in the main output.
void outputline(const listresult& res, bool firstofbatch, int after) {
  std::string line;
  // The first point of a batch carries the batch's order, its point count and n; later points are
  // indented and carry only n.
  if (firstofbatch)
    line = wholestring(batchorder[res.batch]) + " " + wholestring(batchrec[res.batch].npt) + " " +
           wholestring(res.n) + " ";
  else
    line = "    " + wholestring(res.n) + " ";
  if (res.n > 0) {
    line += pfield(res.P) + " " + tfield(res.T) + " ";
    for (int i = 3; i <= res.n; ++i) {
      if ((i - 2 == 12 || i - 2 == 24) && i < res.n) {
        putstr(0, line, 1, mout);
        line = "    ";
      }
      line += realstring(4, true, res.values[i]) + " ";
    }
  }
  putstr(0, line, after, mout);
}

// The largest deviation from the middle of a filter, in half-widths; failed
// points and filters without width are passed over.
real largestdeviation(const liststate& ls) {
  // d is the signed distance from the middle in half-widths: lo = 0, hi = 10, v = 7 gives (14 -
  // 10) / 10 = 0.4, and v = 10 gives 1. D keeps the sign of the largest magnitude.
  real D = 0;
  if (!scr.flittering) return D;
  int b = 1, e = 0;
  for (const listresult& res : ls.results) {
    // b and e walk batch and point in the order record stored the results, one result per point of
    // every batch in turn.
    if (++e > batchrec[b].npt) {
      ++b;
      e = 1;
    }
    if (res.n == 0) continue;
    for (int f = 1; f <= batchrec[b].nfilter[e]; ++f) {
      const filtertype& ft = batchrec[b].filters[e][f];
      if (ft.hi == ft.lo) continue;
      const real d = (2 * res.values[ft.code] - ft.lo - ft.hi) / (ft.hi - ft.lo);
      if (std::fabs(d) > std::fabs(D)) D = d;
    }
  }
  return D;
}

void progress(liststate& ls, const runiteration& it) {
  // Progress is shown every 250 iterations of the low counter, with a newline every 2500. At low
  // zero the counters of each requirement are also shown and reset.
  if (it.low % 250 != 0) return;
  std::string s = "(" + wholestring(it.number()) + ", " + wholestring(nmcdone) + ") ";
  if (it.low % 2500 == 0) s += "\n";
  if (it.low == 0) {
    s += "\n";
    for (int ri = 1; ri <= scr.nbatchreq; ++ri) {
      // a counts iterations that found no converged point, and f those that found none within the
      // filters.
      const int32 a = ls.noconv[ri], f = ls.nofilter[ri];
      if (a == 0 && f == 0)
        s += wholestring(ri) + ":0 ";
      else if (scr.flittering)
        s += wholestring(ri) + ":" + wholestring(a + f) + "(" + wholestring(a) + "/" + wholestring(f) + ") ";
      else
        s += wholestring(ri) + ":" + wholestring(a);
      ls.noconv[ri] = ls.nofilter[ri] = 0;
    }
    s += "\n\n";
  }
  conwrite(s);
}

// Keeps, for the point e of batch b, whether it converged and whether it passed, and appends its
// result.
void record(liststate& ls, int16 b, int16 e, bool ok, real P, real T, const assemblagereactiontype& rx) {
  const eqtables& q = eqtab;
  ls.converged[b][e] = ok;
  ls.passed[b][e] = true;
  listresult& res = ls.results.emplace_back();
  res.batch = b;
  if (!ok) {
    // A failed point keeps n zero, and its T of kelvin shows as 0 through tfield.
    res.T = kelvin;
    ls.passed[b][e] = false;
    return;
  }
  // Values 1 and 2 are P and T; values 3 to n are copied from xvec at the same indices.
  res.n = static_cast<int16>(q.nx + q.nmode);
  res.P = P;
  res.T = T;
  res.values[1] = P;
  res.values[2] = T;
  for (int i = 3; i <= res.n; ++i) res.values[i] = q.xvec[i];
  res.hasreaction = rx.n > 0;
  if (res.hasreaction) res.text = rx.text;
  if (scr.flittering)
    for (int f = 1; f <= batchrec[b].nfilter[e]; ++f) {
      const filtertype& ft = batchrec[b].filters[e][f];
      const real v = res.values[ft.code];
      // The interval is open, so a value equal to lo or hi fails. A filter's code indexes values,
      // so codes 1 and 2 test P and T.
      if (!(v > ft.lo && v < ft.hi)) ls.passed[b][e] = false;
    }
  res.found = ls.passed[b][e];
}

// Whether every batch requirement has a converged point and one within
// its filters; the counters of the first that has not grow.
bool requirements(liststate& ls) {
  // Requirements are checked in turn and the first failing one ends the check. Both of its
  // counters can grow, and later requirements are not examined.
  for (int ri = 1; ri <= scr.nbatchreq; ++ri) {
    bool anyok = false, anyfilter = false;
    const batchreqtype& req = batchreqrec[ri];
    for (int i = 1; i <= req.n; ++i)
      for (int e = 1; e <= batchrec[req.b[i]].npt; ++e) {
        anyok = anyok || ls.converged[req.b[i]][e];
        anyfilter = anyfilter || ls.passed[req.b[i]][e];
      }
    if (!anyok) ++ls.noconv[ri];
    if (!anyfilter) ++ls.nofilter[ri];
    if (!anyok || !anyfilter) return false;
  }
  return true;
}

void writeiteration(liststate& ls, mcstate& mc, const runiteration& it) {
  // nmcdone counts accepted iterations; nsuccess counts those with at least one point within its
  // filters.
  ++nmcdone;
  for (const listresult& res : ls.results)
    if (res.found) {
      ++ls.nsuccess;
      break;
    }
  ++mc.nlists;
  const real D = largestdeviation(ls);
  // The final iteration, when the wanted count is reached or the run has stopped, closes the
  // results list with "}};".
  const bool lastwanted = nmcdone == nmcwant || !mc.run;
  const int K = static_cast<int>(ls.results.size());
  int b = 1, e = 0;
  for (int k = 1; k <= K; ++k) {
    const listresult& res = ls.results[k - 1];
    if (++e > batchrec[b].npt) {
      ++b;
      e = 1;
    }
    int onlast = 0;
    // The cw and nw lists come before the first result line of every iteration.
    if (k == 1) {
      currentlist(mc);
      onlast = nwlist(mc, it);
    }
    std::string tail = ",";
    // The final result ends with the largest deviation and the closing braces. The last point of
    // any other batch closes its batch with "},".
    if (k == K)
      tail = "},     " + realstring(3, true, D) + (lastwanted ? "}};" : "},");
    else if (e == batchrec[b].npt)
      tail = "},";
    resultline(res, e == 1, tail, k == K ? 2 : 1);
    if (k == 1) {
      // Only the first iteration writes the header to the main output: the entry count of the last
      // nw line and the number of batches.
      if (it.number() == 1) putstr(2, wholestring(onlast) + " " + wholestring(scr.nbatch) + " ", 2, mout);
      parametersummary(mc);
    }
    outputline(res, e == 1, k == K ? 2 : 1);
  }
  if (lastwanted) ls.open = false;
}

}  // namespace

void printreactionlists() {
  std::string line = "{";
  bool first = true;
  auto name = [&](std::string_view s) {
    line += (first ? "" : ",") + quoted(s);
    first = false;
  };
  // End-member names of the solid solutions come first, then the pure phases, matching the columns
  // of the reaction coefficients.
  for (int p = 1; p <= nss; ++p)
    for (int j = 1; j <= prec1[p].nend; ++j) name(prec1[p].em[j].name.view());
  for (int p = 1; p <= npure; ++p) name(prec0[p].dsemname.view());
  putstr(1, line + "}", 1, mpx);
  for (int rx = 1; rx <= rl.nreact; ++rx) {
    line = rx == 1 ? "{{" : "{";
    for (int j = 1; j <= rl.nem; ++j) line += (j > 1 ? "," : "") + wholestring(r[rx][j]);
    line += rx < rl.nreact ? "}," : "}}";
    putstr(0, line, rx < rl.nreact ? 1 : 2, mpx);
  }
  line = "{";
  for (int t = 1; t <= ntlist; ++t) line += (t > 1 ? "," : "") + realstring(3, true, tlist[t]);
  putstr(0, line + "}", 1, mpx);
  line = "{";
  for (int p = 1; p <= nplist; ++p) line += (p > 1 ? "," : "") + realstring(3, true, plist[p]);
  putstr(0, line + "}", 1, mpx);
  for (int rx = 1; rx <= rl.nreact; ++rx)
    for (int t = 1; t <= ntlist; ++t) {
      // The first T row of the first reaction opens three levels of braces: all reactions, the
      // reaction and the row. The first row of the other reactions opens two.
      line = t > 1 ? "{" : rx == 1 ? "{{{" : "{{";
      for (int p = 1; p <= nplist; ++p) {
        real dGdP, dGdT, dG;
        // Only dG is used, taken at this grid point with the current xco2 and xh2o.
        reactiondg(static_cast<int16>(rx), dGdP, dGdT, plist[p], tlist[t], xco2, xh2o, dG);
        line += (p > 1 ? "," : "") + realstring(3, true, dG);
      }
      line += t < ntlist ? "}," : rx < rl.nreact ? "}}," : "}}}";
      putstr(0, line, 1, mpx);
    }
}

void printequil() {
  for (int b = 1; b <= scr.nbatch; ++b) {
    const batchtype& R = batchrec[b];
    if (b == 1) putstr(1, " equil = {", 0, mpx);
    std::string line;
    for (int p = 1; p <= nph; ++p) {
      if (!R.in[p]) continue;
      line += line.empty() ? "{ (* " + wholestring(batchorder[b]) + " *) {" : ", ";
      line += quoted((p <= nss ? prec1[p].name : prec0[p - nss].name).view());
    }
    putstr(1, line + "},", 1, mpx);
    line = " {";
    int count = 0;
    for (int p = 1; p <= nss; ++p) {
      if (!R.in[p]) continue;
      for (int v = 1; v <= prec1[p].nvar; ++v) {
        if (++count > 1) line += ", ";
        // At the 12th and 24th name the line is written after its comma, and the name starts a new
        // indented line.
        if (count == 12 || count == 24) {
          putstr(0, line, 1, mpx);
          line = "  ";
        }
        line += quoted(prec1[p].vars[v].name.view());
      }
    }
    putstr(0, line + "}}" + (b == scr.nbatch ? " };" : ","), 1, mpx);
  }
}

// Called once per point in batch order. The first point of iteration 1 resets the counters and
// opens the results list, and every first point clears the stored results.
bool printmcresults(liststate& ls, mcstate& mc, const runiteration& it, int16 b, int16 e, bool ok, real P,
                    real T, const assemblagereactiontype& rx) {
  const bool firstpoint = b == 1 && e == 1;
  if (firstpoint) progress(ls, it);
  if (firstpoint && it.number() == 1) {
    nmcdone = 0;
    ls.nsuccess = 0;
    for (int ri = 1; ri <= scr.nbatchreq; ++ri) ls.noconv[ri] = ls.nofilter[ri] = 0;
    putstr(1, " results = {", 1, mpx);
    ls.open = true;
  }
  if (firstpoint) ls.results.clear();
  record(ls, b, e, ok, P, T, rx);
  const bool lastpoint = b == scr.nbatch && e == batchrec[b].npt;
  // Points before the last of the last batch are only stored and always report success.
  if (!lastpoint) return true;
  // A failed requirement leaves the iteration unwritten and uncounted in nmcdone, and false is
  // returned.
  if (scr.nbatchreq > 0 && !requirements(ls)) return false;
  writeiteration(ls, mc, it);
  return true;
}

}  // namespace pg
