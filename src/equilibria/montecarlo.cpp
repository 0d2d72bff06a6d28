// Monte Carlo runs: every iteration after the first perturbs the a-x
// parameters that the mc lines name (W terms, van Laar sizes, the H, S or V
// of an end-member through its DQF) by uniform draws within their ranges,
// or by normal draws whose two standard deviations are the ranges,
// correlated through a Cholesky factor of their covariance. Parameters may
// follow a shared draw (an mcrange line) or a linear function of such
// draws (an mcfunc line).
//
// The index of a parameter counts the end-members (or pairs) of the a-x
// model as read; each phase maps it to its own list, which lost the
// end-members whose proportions start at 0.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/script.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "numeric/numeric.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

constexpr bitset m13 = mconsole | mout | mlog;

// Covariance of the random quantities and its lower Cholesky factor.
real mccov[maxmc + 1][maxmc + 1], mcchol[maxmc + 1][maxmc + 1];
real mcsd[maxmc + 1];

// The mcrange lines (the count is -1 when the script has none).
int16 nranges() { return scr.nmcrange > 0 ? scr.nmcrange : 0; }

[[noreturn]] void badcode(bool term) {
  bombout("domontecarlo", term ? "bad abc code" : "bad variable code", yourfault);
}

void checkcodes(const mctype& m) {
  if (m.term < 1 || m.term > 3) badcode(true);
  if (m.kind < 1 || m.kind > 3) badcode(false);
}

// The entry of phase ph that parameter (kind, index) of the a-x model's
// numbering has now; 0 when its end-members were dropped.
int mapped(const ptype1& ph, int kind, int index) {
  if (ph.nem0 == 0 || ph.nem0 == ph.nend) return index;
  if (kind == 1) {
    int all = 0, kept = 0;
    for (int i = 1; i < ph.nem0; ++i)
      for (int j = i + 1; j <= ph.nem0; ++j) {
        const bool both = ph.emkept[i] && ph.emkept[j];
        if (both) ++kept;
        if (++all == index) return both ? kept : 0;
      }
    return 0;
  }
  if (index < 1 || index > ph.nem0 || !ph.emkept[index]) return 0;
  int kept = 0;
  for (int j = 1; j <= index; ++j)
    if (ph.emkept[j]) ++kept;
  return kept;
}

// The a, b or c term of parameter (kind, k) of phase ph, k in its own list.
real& term(ptype1& ph, int kind, int k, int t) {
  switch (kind) {
    case 1: return t == 1 ? ph.wa[k] : t == 2 ? ph.wb[k] : ph.wc[k];
    case 2: return t == 1 ? ph.va[k] : t == 2 ? ph.vb[k] : ph.vc[k];
    default: return ph.em[k].tdv[t];  // H, S, V
  }
}

// The DQF increment of an end-member for term t.
real dqfterm(const mcstate& mc, int l) {
  const mctype& m = mcrec[l];
  const ptype1& ph = prec1[mc.phase[l][1]];
  const int k = mapped(ph, m.kind, m.index);
  if (k == 0) return 0;
  const emrec& e = ph.em[k];
  return m.term == 1 ? e.dqfa : m.term == 2 ? e.dqfb : e.dqfc;
}

std::string fixed4(real x) { return realstring(4, true, x); }

// ---- set-up ---------------------------------------------------------------------------------------
// Whether a word is a parameter as an mc line writes it: W(..), a(..) or
// DQF(..) and its letter of term.
bool parameterword(std::string_view w) {
  return w.size() >= 5 && (w.starts_with("W(") || w.starts_with("a(") || w.starts_with("DQF(")) &&
         w[w.size() - 2] == ')' && (w.back() == 'a' || w.back() == 'b' || w.back() == 'c');
}

// A name of an mccorr line of two ranges that is no mcrange line stops the
// run. A parameter written there as an mc line writes it is answered with
// the line as it names parameters: each after the phase of the mc line
// that varies it.
[[noreturn]] void norange(const mccorrtype& c, int s) {
  const std::string_view name = c.side[s].phname[1].view();
  const std::string line = "mccorr " + c.side[1].phname[1] + " " + c.side[2].phname[1] + " " + trimmedreal(6, c.corr);
  std::string why = std::string(name) + " is no mcrange line";
  if (parameterword(name)) {
    std::string pair;
    for (int t = 1; t <= 2; ++t) {
      const std::string_view w = c.side[t].phname[1].view();
      std::string phase = "phase";
      for (int l = calcset.nmc; l >= 1; --l)
        if (mcrec[l].param.str() + static_cast<char>('a' + mcrec[l].term - 1) == w) phase = mcrec[l].phname[1].str();
      pair += phase + " " + std::string(w) + " ";
    }
    why += "; a parameter is named after its phase: mccorr " + pair + trimmedreal(6, c.corr);
  }
  mcnamestop(c.side[s].scriptline, line, why);
}

void findnames(mcstate& mc) {
  strings ss;
  for (int p = 1; p <= nss; ++p) ss[p] = prec1[p].name;
  strings ranges;
  for (int ri = 1; ri <= scr.nmcrange; ++ri) ranges[ri] = mcrangerec[ri].name;
  std::string names;
  for (int p = 1; p <= nss; ++p) names += (p > 1 ? " " : "") + prec1[p].name;
  for (int l = 1; l <= calcset.nmc; ++l)
    for (int q = 1; q <= mcrec[l].nphname; ++q)
      if (!inlist(mcrec[l].phname[q].view(), ss, nss, mc.phase[l][q]))
        mcnamestop(mcrec[l].scriptline, "mc " + mcparamtext(mcrec[l]),
                   mcrec[l].phname[q] + " is not a solution phase of the run (" + names + ")");
  for (int l = 1; l <= scr.nmccorr; ++l) {
    const mccorrtype& c = mccorrrec[l];
    const strings& list = c.pair ? ss : ranges;
    const int16 n = c.pair ? nss : scr.nmcrange;
    for (int s = 1; s <= 2; ++s)
      for (int q = 1; q <= c.side[s].nphname; ++q) {
        int16 pos;
        if (inlist(c.side[s].phname[q].view(), list, n, pos)) continue;
        if (!c.pair) norange(c, s);
        bombout("setupmontecarlo", (s == 1 ? "bad name1 \"" : "bad name2 \"") + c.side[s].phname[q] + "\"",
                yourfault);
      }
  }
}

// The first mc line that varies the parameter of one side of a
// correlation, 0 when none does.
int mcline(const mcstate& mc, const mcparamtype& side) {
  int16 phase;
  strings ss;
  for (int p = 1; p <= nss; ++p) ss[p] = prec1[p].name;
  inlist(side.phname[1].view(), ss, nss, phase);
  for (int l = 1; l <= calcset.nmc; ++l) {
    const mctype& m = mcrec[l];
    if (mc.phase[l][1] == phase && m.kind == side.kind && m.index == side.index && m.term == side.term) return l;
  }
  return 0;
}

// The number among the random quantities of the mc line that matches one
// side of a correlation, 0 when none does.
int drawnumber(const mcstate& mc, const mcparamtype& side) {
  const int line = mcline(mc, side);
  if (line == 0) return 0;
  if (mcrec[line].link != 0) bombout("setupmontecarlo", "mccorr on a linked mc line", yourfault);
  int i = nranges();
  for (int l = 1; l <= line; ++l) i += mcrec[l].link == 0 ? 1 : 0;
  return i;
}

// A correlation of a parameter that no mc line varies has nothing to act
// on: the line is named under Script problems, and the draws pass it over.
void undrawncorrelations(const mcstate& mc) {
  int named = 0;
  for (int l = 1; l <= scr.nmccorr; ++l) {
    const mccorrtype& c = mccorrrec[l];
    if (!c.pair) continue;
    std::string lost;
    int count = 0;
    for (int s = 1; s <= 2; ++s) {
      if (mcline(mc, c.side[s]) != 0) continue;
      lost += (count++ > 0 ? " and " : "") + mcparamtext(c.side[s]);
    }
    if (count == 0) continue;
    if (named++ == 0) putstr(1, "Script problems", 1, m13);
    putuncut(scriptproblemline("mccorr", bunginfo,
                               lost + (count == 1 ? " is" : " are") + " varied by no mc line, not used (" +
                                   lineplace(scriptname, c.side[1].scriptline) + ")"),
             m13);
  }
  if (named > 0) putstr(0, "", 1, m13);
}

void covariances(const mcstate& mc) {
  const int n = mc.nmcdraw;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) mccov[i][j] = i == j ? mcsd[i] * mcsd[i] : 0;
  for (int l = 1; l <= scr.nmccorr; ++l) {
    const mccorrtype& c = mccorrrec[l];
    int i = 0, j = 0;
    if (c.pair) {
      i = drawnumber(mc, c.side[1]);
      if (i != 0) j = drawnumber(mc, c.side[2]);
    } else {
      for (int ri = 1; ri <= scr.nmcrange; ++ri) {
        if (i == 0 && mcrangerec[ri].name == c.side[1].phname[1]) i = ri;
        if (j == 0 && mcrangerec[ri].name == c.side[2].phname[1]) j = ri;
      }
    }
    if (i == 0 || j == 0) continue;
    mccov[i][j] = mccov[j][i] = c.corr * mcsd[i] * mcsd[j];
  }
  // Each row is a line of its own: the 250-character guard of a line holds
  // per row, so a table of many quantities keeps every row.
  conwrite("\ncovariance matrix\n");
  for (int i = 1; i <= n; ++i) {
    std::string row;
    for (int j = 1; j <= n; ++j) addrealtoline(6, true, 11, row, mccov[i][j]);
    conwrite(row + "\n");
  }
  conwrite("\ncorrelation matrix\n");
  for (int i = 1; i <= n; ++i) {
    std::string row;
    for (int j = 1; j <= n; ++j)
      addrealtoline(4, true, 8, row, mccov[i][j] / (std::sqrt(mccov[i][i]) * std::sqrt(mccov[j][j])));
    conwrite(row + "\n");
  }
  conwrite("\n");
}

// The factor L of the covariances, L L' = mccov, each row on standard
// output. A correlation of exactly 1 or -1 (or a quantity without spread)
// leaves the matrix semi-definite: a pivot of 0 within rounding makes that
// quantity move with those before it (the two values of a correlation of 1
// move together). A negative pivot, or a quantity that a pivot of 0 cannot
// follow, means that the mccorr lines contradict one another: no draws have
// those correlations.
void cholesky(int n) {
  auto contradict = [](int i) {
    bombout("setupmc",
            "the correlations of the mccorr lines contradict one another (quantity " + wholestring(i) +
                " of the correlation matrix): no draws can have them all",
            yourfault);
  };
  for (int i = 1; i <= n; ++i) {
    std::string line;
    addwholetoline(2, line, i);
    for (int j = 1; j < i; ++j) {
      real sum = mccov[i][j];
      for (int k = 1; k < j; ++k) sum -= mcchol[i][k] * mcchol[j][k];
      if (mcchol[j][j] > 0)
        mcchol[i][j] = sum / mcchol[j][j];
      else if (std::fabs(sum) <= 1e-12L * std::sqrt(mccov[i][i] * mccov[j][j]))
        mcchol[i][j] = 0;
      else
        contradict(i);
      addrealtoline(4, true, 10, line, mcchol[i][j]);
    }
    real s = mccov[i][i];
    for (int k = 1; k < i; ++k) s -= mcchol[i][k] * mcchol[i][k];
    if (std::fabs(s) <= 1e-12L * mccov[i][i]) s = 0;
    addrealtoline(4, true, 10, line, s >= 0 ? std::sqrt(s) : s);
    conwrite(line + "\n");
    if (s < 0) contradict(i);
    mcchol[i][i] = std::sqrt(s);
    for (int j = i + 1; j <= n; ++j) mcchol[i][j] = 0;
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      real sum = 0;
      for (int k = 1; k <= n; ++k) sum += mcchol[i][k] * mcchol[j][k];
      if (std::fabs(sum - mccov[i][j]) > 1e-8L)
        bombout("setupmc", "the factor of the covariance matrix does not give it back", myfault);
    }
}

// Normal draws: the standard deviations (half the ranges), the table on
// standard output, and with correlations their factor.
void normaldraws(mcstate& mc) {
  int i = 0;
  std::string s = "\n";
  std::string rows;
  // One line per quantity, each built on its own so that none is refused by
  // the guard of a line.
  auto sdrow = [&](std::string_view name) {
    std::string row;
    addtoline(name, 6, row);
    addrealtoline(2, true, 10, row, 2 * mcsd[i]);
    rows += row + "\n";
  };
  for (int ri = 1; ri <= scr.nmcrange; ++ri) {
    mcsd[++i] = mcrangerec[ri].val2 / 2;
    sdrow(mcrangerec[ri].name);
  }
  for (int l = 1; l <= calcset.nmc; ++l) {
    if (mcrec[l].link != 0) continue;
    mcsd[++i] = mcrec[l].val2 / 2;
    sdrow(mcrec[l].phname[1]);
  }
  mc.nmcdraw = static_cast<int16>(i);
  for (int j = 1; j <= i; ++j)
    for (int k = 1; k <= i; ++k) mcchol[j][k] = j == k ? mcsd[j] : 0;
  addwholetoline(3, s, nranges());
  addwholetoline(3, s, i - nranges());
  conwrite(s + " 2sd\n" + rows);
  if (scr.nmccorr <= 0) return;
  covariances(mc);
  cholesky(i);
}

void basevalues(mcstate& mc) {
  for (int l = 1; l <= calcset.nmc; ++l) {
    const mctype& m = mcrec[l];
    ptype1& ph = prec1[mc.phase[l][1]];
    const int k = mapped(ph, m.kind, m.index);
    if (m.term >= 1 && m.term <= 3 && m.kind >= 1 && m.kind <= 3 && k > 0) mc.base[l] = term(ph, m.kind, k, m.term);
    mc.current[l] = mc.base[l];
  }
}

void displaynames(mcstate& mc) {
  for (int l = 1; l <= calcset.nmc; ++l) {
    const mctype& m = mcrec[l];
    checkcodes(m);
    const ptype1& ph = prec1[mc.phase[l][1]];
    const int k = mapped(ph, m.kind, m.index);
    std::string name;
    if (m.kind == 1) {
      int count = 0;
      for (int i = 1; i < ph.nend && name.empty(); ++i)
        for (int j = i + 1; j <= ph.nend && name.empty(); ++j)
          if (++count == k) name = "w(" + ph.em[i].name + "," + ph.em[j].name + ")";
    } else if (k > 0) {
      name = (m.kind == 2 ? "a(" : "DQF(") + ph.em[k].name + ")";
    }
    mc.display[l] = "\"" + name + static_cast<char>('a' + m.term - 1) + "\"";
  }
}

// ---- the lists on the drawing-program file ----------------------------------------------------------
void infolist(const mcstate& mc) {
  std::string line;
  bool any = false;
  for (int l = 1; l <= calcset.nmc; ++l) {
    const mctype& m = mcrec[l];
    if (m.link != 0) continue;
    if (any) {
      putstr(0, line + ",", 1, mpx);
      line = "           {";
    } else {
      line = " mcinfo = {{";
    }
    any = true;
    line += mc.display[l] + ", " + fixed4(m.kind == 3 ? dqfterm(mc, l) : mc.base[l]) + ", " + fixed4(m.val2);
    if (l == calcset.nmc) {
      putstr(0, line + "}};", 1, mpx);
      line.clear();
    } else {
      line += "}";
    }
  }
  if (!any)
    putstr(0, " mcinfo = {};", 1, mpx);
  else if (!line.empty())
    putstr(0, line + "};", 1, mpx);
  putstr(0, "", 1, mpx);
}

void rangelist(const mcstate& mc) {
  if (scr.nmcrange <= 0) putstr(0, " mcrange = {};", 1, mpx);
  for (int ri = 1; ri <= scr.nmcrange; ++ri) {
    const mcrangetype& R = mcrangerec[ri];
    std::string line = (ri == 1 ? " mcrange = {{{" : std::string(12, ' ') + "{{") + "\"" + R.name + "\", " +
                       fixed4(R.val1) + ", " + fixed4(R.val2) + "}, {";
    bool first = true;
    for (int l = 1; l <= calcset.nmc; ++l) {
      if (mcrec[l].link != ri || mcrec[l].mode != 0) continue;
      line += (first ? "" : ", ") + mc.display[l];
      first = false;
    }
    int count = 0;
    for (int f = 1; f <= scr.nmcfunc; ++f)
      for (int j = 1; j <= mcfuncrec[f].nterm; ++j) {
        if (mcfuncrec[f].range[j] != ri) continue;
        if (!first) {
          line += ", ";
          if (count > 0 && count % 8 == 0) {
            putstr(0, line, 1, mpx);
            line = std::string(38, ' ');
          }
        }
        first = false;
        line += "{\"func" + wholestring(f) + "\", \"term" + wholestring(j) + "\"}";
        ++count;
      }
    putstr(0, line + (ri == scr.nmcrange ? "}}};" : "}},"), 1, mpx);
  }
  putstr(0, "", 1, mpx);
}

void funclist() {
  if (scr.nmcfunc <= 0) putstr(0, " mcfunc = {};", 1, mpx);
  for (int f = 1; f <= scr.nmcfunc; ++f) {
    const mcfunctype& F = mcfuncrec[f];
    std::string line = (f == 1 ? " mcfunc = {{" : std::string(11, ' ') + "{") + "(* " + wholestring(f) + " *) \"" +
                       F.name + "\", " + fixed4(F.constant) + ", ";
    for (int j = 1; j <= F.nterm; ++j) {
      line += fixed4(F.coef[j]) + ", \"" + mcrangerec[F.range[j]].name + "\"";
      if (j < F.nterm) line += ", ";
      if ((j == 8 || j == 16) && j < F.nterm) {
        putstr(0, line, 1, mpx);
        line = std::string(13, ' ');
      }
    }
    putstr(0, line + (f == scr.nmcfunc ? "}};" : "},"), 1, mpx);
  }
  putstr(0, "", 1, mpx);
}

// A T bound in C as a whole number, rounded first (so that -0.3 shows as 0).
// From printablelimit on wholestring writes "?", as realstring does for the
// other codes' bounds beyond its reach: such a bound is not rounded, which
// from 2147483647.5 on would trap.
std::string filterbound(int code, real x) {
  if (code == 1) return realstring(1, true, x);
  if (code == 2) {
    const real c = x - kelvin;
    return wholestring(std::fabs(c) < printablelimit ? static_cast<real>(roundtolong(c)) : c);
  }
  return fixed4(x);
}

void filterlist() {
  if (!scr.flittering) {
    putstr(0, " filter = {{}};", 1, mpx);
    return;
  }
  for (int b = 1; b <= scr.nbatch; ++b) {
    const batchtype& R = batchrec[b];
    for (int g = 1; g <= R.npt; ++g) {
      std::string line = g > 1              ? std::string(11, ' ')
                         : b == 1           ? " filter = {{ (* " + wholestring(batchorder[b]) + " *) "
                                            : "           { (* " + wholestring(batchorder[b]) + " *) ";
      const bool last = b == scr.nbatch && g == R.npt;
      const int n = R.nfilter[g];
      if (n == 0) {
        putstr(0, line + "{ }" + (last ? " }};" : " },"), 1, mpx);
        continue;
      }
      line += "{";
      for (int i = 1; i <= n; ++i) {
        const filtertype& f = R.filters[g][i];
        line += " {" + wholestring(f.code) + ", " + filterbound(f.code, f.lo) + ", " + filterbound(f.code, f.hi) + "}";
        if (i < n) {
          line += ",";
          if (i % 8 == 0) {
            putstr(0, line, 1, mpx);
            line = std::string(22, ' ');
          }
        }
      }
      putstr(0, line + (last ? " }}};" : g == R.npt ? " }}," : " },"), 1, mpx);
    }
  }
}

void nwvalues(mcstate& mc) {
  for (int l = 1; l <= calcset.nmc; ++l) {
    const mctype& m = mcrec[l];
    if (m.link == 0) {
      mc.mcnwvalue[l] = mc.base[l];
    } else if (m.link > 0) {
      mc.mcnwvalue[l] = mcrangerec[m.link].val1;
    } else {
      const mcfunctype& F = mcfuncrec[-m.link];
      real v = F.constant;
      for (int j = 1; j <= F.nterm; ++j) v += F.coef[j] * mcrangerec[F.range[j]].val1;
      mc.mcnwvalue[l] = v;
    }
  }
}

// ---- one iteration ------------------------------------------------------------------------------------
void draws(mcstate& mc, real* draw) {
  const int n = mc.nmcdraw;
  if (scr.mccorron) {
    if (scr.nmccorr <= 0) {
      for (int i = 1; i <= n; ++i) draw[i] = randomgauss(0, 1) * mcchol[i][i];
    } else {
      real z[maxmc * 2 + 1];
      for (int i = 1; i <= n; ++i) z[i] = randomgauss(0, 1);
      for (int i = 1; i <= n; ++i) {
        draw[i] = 0;
        for (int j = 1; j <= i; ++j) draw[i] += mcchol[i][j] * z[j];
      }
    }
  }
  for (int ri = 1; ri <= scr.nmcrange; ++ri)
    mc.mcoffset[ri] = scr.mccorron ? draw[ri] : (2 * randomuniform() - 1) * mcrangerec[ri].val2;
}

void newvalues(mcstate& mc, const real* draw) {
  for (int l = 1, i = nranges(); l <= calcset.nmc; ++l) {
    const mctype& m = mcrec[l];
    real& v = mc.current[l];
    if (m.link == 0) {
      ++i;
      v = mc.base[l] + (scr.mccorron ? draw[i] : (2 * randomuniform() - 1) * m.val2);
    } else if (m.link > 0 && m.mode == 0) {
      v = mc.base[l] + mc.mcoffset[m.link];
    } else if (m.link < 0 && m.mode == -2) {
      const mcfunctype& F = mcfuncrec[-m.link];
      v = mc.base[l];
      for (int j = 1; j <= F.nterm; ++j) v += F.coef[j] * mc.mcoffset[F.range[j]];
    } else {
      bombout("domontecarlo", "bad rangecode", yourfault);
    }
    mc.mcnwvalue[l] = v;
  }
}

void showvalues(const mcstate& mc) {
  for (int l = 1; l <= calcset.nmc; ++l) {
    const mctype& m = mcrec[l];
    std::string line;
    addtoline(mc.display[l], -18, line);
    const real b = mc.base[l], c = mc.current[l];
    if (m.kind == 3) {
      for (real x : {dqfterm(mc, l), moveddqf(mc, l), c - b, b, c}) addrealtoline(4, true, 12, line, x);
    } else {
      for (real x : {b, c, c - b}) addrealtoline(4, true, 12, line, x);
    }
    putstr(0, line, l == calcset.nmc ? 2 : 1, m13);
  }
}

// Every phase of line l gets value v.
void writevalue(const mcstate& mc, int l, real v) {
  const mctype& m = mcrec[l];
  checkcodes(m);
  for (int q = 1; q <= m.nphname; ++q) {
    ptype1& ph = prec1[mc.phase[l][q]];
    const int k = mapped(ph, m.kind, m.index);
    if (k > 0) term(ph, m.kind, k, m.term) = v;
  }
}

}  // namespace

real moveddqf(const mcstate& mc, int l) {
  const real d = mc.current[l] - mc.base[l];
  return mcrec[l].term == 2 ? dqfterm(mc, l) - d : dqfterm(mc, l) + d;
}

real randomgauss(real mean, real sd) {
  real u1 = randomuniform();
  if (u1 < 1e-10L) u1 = 1e-10L;
  const real u2 = randomuniform();
  return mean + sd * std::sqrt(-2 * std::log(u1)) * std::cos(6.28319L * u2);
}

void setupmontecarlo(mcstate& mc) {
  mc.run = true;
  if (std::fabs(calcset.mcitmax) < 1e-8L) bombout("solve", "mcit = 0", yourfault);
  mc.nlists = 0;
  findnames(mc);
  undrawncorrelations(mc);
  if (scr.mccorron) normaldraws(mc);
  basevalues(mc);
  displaynames(mc);
  // The offsets have no draw before the second iteration.
  for (int ri = 1; ri <= scr.nmcrange; ++ri) mc.mcoffset[ri] = 0;
  if (calcset.infolevel != 0 && scr.mcdebug != yes) return;
  infolist(mc);
  rangelist(mc);
  funclist();
  nwvalues(mc);
  filterlist();
}

void domontecarlo(mcstate& mc) {
  if (calcset.infolevel > 0 && calcset.nmc > 0) {
    putstr(1, std::string(78, '_'), 1, m13);
    putstr(0, "                      original     this mc  difference    original     this mc", 1, m13);
  }
  real draw[maxmc * 2 + 1] = {};
  draws(mc, draw);
  newvalues(mc, draw);
  if (calcset.infolevel > 0) showvalues(mc);
  for (int l = 1; l <= calcset.nmc; ++l) writevalue(mc, l, mc.current[l]);
}

void restoremontecarlo(const mcstate& mc) {
  for (int l = 1; l <= calcset.nmc; ++l) writevalue(mc, l, mc.base[l]);
}

}  // namespace pg
