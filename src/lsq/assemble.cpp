// One iteration's rows of the weighted least-squares problem: the direct
// calorimetry rows with the enthalpies in use, then one row per used
// experiment record from the interval of its brackets; and the log of what
// went in.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/eqtables.hpp"
#include "common/io.hpp"
#include "control/variables.hpp"
#include "lsq/lsq.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phaserec.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

// Step 1: the direct-calorimetry rows take the enthalpies in use.
void refreshcalorimetry() {
  int16 q = 0;
  for (int16 k = 1; k <= lsq.ntda; ++k) {
    const tdrec& t = lsq.tda[k];
    if (!(t.sdhread < 99)) continue;
    ++q;
    lsq.y[q] = t.enthalpy;
    lsq.sdy[q] = t.sdh;
  }
}

void logequilibrium(int16 s) {
  const xprec& e = lsq.xp[s];
  if (s == 1) putstr(1, "ASSEMBLING experimental work", 1, mlog);
  if (!e.multi || e.ireac != 1) return;
  const std::string next = e.nreac == 1 ? "), involving next reaction:"
                                        : "), involving next " + wholestring(e.nreac) + " reactions:";
  putstr(1, "equilibrium  (" + e.label + next, 1, mlog);
  for (int16 j = s; j < s + e.nreac; ++j) {
    xprec& ej = lsq.xp[j];
    ej.xptext = xpreactiontext(ej.rcoef, ej.rem, ej.nr);
    putstr(0, "    " + wholestring(j) + ":  " + ej.xptext, 1, mlog);
  }
  putstr(0, "", 1, mlog);
}

// The enthalpies of the last fit in every end-member record, those in use
// back when it ends. A calorimetric end-member is in use as measured until
// the last iteration, but compositions solved with it would be those of
// another point than the fit's: the rows must carry the compositions of the
// fit's own point, or the iterations do not come to a fit that agrees with
// itself. During the assembly theta still holds the fit of the iteration
// before (the solve comes after it).
class lastfit {
 public:
  explicit lastfit(bool active) : active_(active) {
    if (!active_) return;
    for (int16 k = 1; k <= nemds; ++k) {
      saved_[k] = lsq.tda[k].enthalpy;
      lsq.tda[k].enthalpy = lsq.theta[k];
    }
  }
  ~lastfit() {
    if (!active_) return;
    for (int16 k = 1; k <= nemds; ++k) lsq.tda[k].enthalpy = saved_[k];
  }
  lastfit(const lastfit&) = delete;
  lastfit& operator=(const lastfit&) = delete;

 private:
  bool active_;
  real saved_[maxntp + 1];
};

// The lines of an iteration whose solve left brackets of experiment s
// unsolved (console, main output and log): per bracket its P and T, the
// range searched and the compositions its rows keep (from the a-x file or
// the bracket line, or as an earlier iteration solved them). The first of
// the run comes after the answer to the number of iterations, on a line of
// its own.
void sayunsolved(int16 s, int16 iteration, const assunsolved& u, bool& said) {
  const xprec& e = lsq.xp[s];
  const bitset where = mconsole | mout | mlog;
  putstr(iteration == 1 && !said ? 1 : 0,
         "iteration " + wholestring(iteration) + ": experiment " + wholestring(s) + " (" + trimblanks(e.label) +
             ") not solved",
         1, where);
  said = true;
  const asswindow w = calcasswindow(e);
  for (int16 i = 1; i <= u.count; ++i) {
    const brrec& b = e.br[u.br[i]];
    std::string line = "  " + pressuretext(b.pkbar) + " kbar, " + wholestring(b.tk - kelvin) + " C: " +
                       (u.solvep[i] ? "no P in " + realstring(1, true, w.pmin) + " - " + realstring(1, true, w.pmax) +
                                          " kbar"
                                    : "no T in " + wholestring(w.tmin - kelvin) + " - " + wholestring(w.tmax - kelvin) +
                                          " C");
    if (eqtab.nx > 2) line += "; its rows keep";
    for (int16 k = 3; k <= eqtab.nx; ++k) line += " " + eqtab.xname[k] + " " + realstring(4, true, b.xyz[k - 2]);
    putstr(0, line, 1, where);
  }
}

// What the assembly sets for experiment s before its activities.
void setupexperiment(int16 s) {
  xprec& e = lsq.xp[s];
  curexpt = s;
  setspecialems(e.emidx, e.nlist);
  e.nofluid = ih2o == 0 && ico2 == 0;
  xpcrd = e.crdhyd;
}

// The activities of an experiment with reaction lines at every bracket,
// from its phases as set up and its compositions as they stand, under note.
void bracketactivities(int16 s, trapnote& note) {
  const xprec& e = lsq.xp[s];
  note.say(notetext() << "while computing the activities of experiment " << s, "");
  for (int16 i = 1; i <= e.nbr; ++i) {
    note.at(e.br[i].pkbar, e.br[i].tk);
    calcaxp(s, i);
  }
}

// Step 3: the activities of the experiment's phases at every bracket; a
// floating-point stop names the experiment, the phase and the bracket's P
// and T. Unknown compositions are solved, and the activities taken from
// them, with the last fit (from the second iteration on; the first starts
// from the enthalpies as read).
void experimentactivities(int16 s, int16 iteration, bool& said) {
  xprec& e = lsq.xp[s];
  if (e.multi) {
    const bool solve = e.unknowncomps && (e.noxyz || iteration > 1);
    const lastfit fit(solve && iteration > 1);
    trapnote note(notetext() << "while setting up the phases of experiment " << s);
    setupxpphases(s);
    if (solve) {
      const assunsolved u = calcass(s, 2, rfp.lsqinfolevel > 2);
      if (u.count > 0) sayunsolved(s, iteration, u, said);
    }
    bracketactivities(s, note);
    return;
  }
  trapnote note("");
  int16 named = 0;  // the phase the note names
  for (int16 i = 1; i <= e.nbr; ++i) {
    brrec& b = e.br[i];
    int pos = 0;
    for (int16 l = 1; l <= e.nlist; ++l) {
      if (e.kind[l] != emkind::firstofss) continue;
      const int n = prec1[e.emphase[l]].nend;
      eqvector x{};
      for (int v = 1; v < n; ++v) x[v] = b.xyz[pos + v];
      pos += n - 1;
      if (e.emphase[l] != named) {
        named = e.emphase[l];
        note.say(notetext() << "while computing the activities of " << prec1[named].name.view()
                            << " in experiment " << s,
                 "");
      }
      note.at(b.pkbar, b.tk);
      const emvector a = bracketaxp(e.emphase[l], x, b.pkbar, b.tk);
      for (int j = 1; j <= n; ++j) b.a[l + j - 1] = a[j];
    }
  }
}

// Names of the entries of fixed or made-from activity and of the phases.
std::string listnames(const xprec& e) {
  std::string s;
  for (int16 l = 1; l <= e.nlist; ++l) {
    if (e.kind[l] == emkind::firstofss)
      s += prec1[e.emphase[l]].name + " ";
    else if (e.emact[l] > 0)
      s += e.emname[l] + " ";
  }
  return s;
}

void logactivities(int16 s) {
  const xprec& e = lsq.xp[s];
  std::string line;
  addwholetoline(2, line, s);
  putstr(0, line + ")  activities for " + listnames(e) + "for the given brackets  (" + e.label + ")", 1, mlog);
  line = "      P      T";
  for (int16 l = 1; l <= e.nlist; ++l) addtoline(e.emname[l].view(), 10, line);
  putstr(0, line, 1, mlog);
  for (int16 i = 1; i <= e.nbr; ++i) {
    const brrec& b = e.br[i];
    line.clear();
    addnumbertoline(pressuretext(b.pkbar), 7, line);
    addwholetoline(7, line, b.tk - kelvin);
    for (int16 l = 1; l <= e.nlist; ++l) addrealtoline(5, true, 10, line, b.a[l]);
    putstr(0, line, 1, mlog);
  }
}

// Step 5, up to the row: lnq of each bracket, H* and the interval; false
// when the brackets make none (a used record stops the run).
bool recordinterval(int16 s) {
  xprec& e = lsq.xp[s];
  e.dh = 0;
  for (int16 j = 1; j <= e.nr; ++j) e.dh += e.rcoef[j] * lsq.tda[e.rem[j]].enthalpy;
  for (int16 i = 1; i <= e.nbr; ++i) {
    brrec& b = e.br[i];
    b.lnq = 0;
    for (int16 j = 1; j <= e.nr; ++j) {
      const real a = b.a[e.rpos[j]];
      if (!(a > 0))
        bombout("assemble",
                "experiment " + wholestring(s) + ", bracket " + wholestring(i) + ": activity of " +
                    e.emname[e.rpos[j]] + " is " + realstring(5, false, a) + ", not above 0",
                yourfault);
      b.lnq += e.rcoef[j] * std::log(a);
    }
  }
  bracketshstar(s);
  return bracketinterval(s);
}

// Step 5: for a used record whose brackets make an interval, its row.
void recordrow(int16 s, int16& q) {
  xprec& e = lsq.xp[s];
  const trapnote note(notetext() << "while computing the brackets of experiment " << s);
  if (!recordinterval(s) || !e.used) return;
  if (q == maxnexp)
    bombout("readxy", "too many experiments" + capacitytail("more than " + wholestring(maxnexp) + " rows", maxnexp),
            yourfault);
  ++q;
  real tsum = 0;
  for (int16 i = 1; i <= e.nbr; ++i) tsum += e.br[i].tk;
  lsq.rowtemp[q] = roundtolong(tsum / e.nbr);
  const rowval v = xprowvalue(e);
  e.sdrow = v.sd;
  lsq.y[q] = v.y;
  lsq.sdy[q] = v.sd;
  clearrow(q);
  for (int16 j = 1; j <= e.nr; ++j) {
    lsq.b[q][e.rem[j]] = true;
    lsq.x[q][e.rem[j]] = e.rcoef[j];
  }
  e.row = static_cast<int16>(q - lsq.nxprow0);
}

// ---- the log of the rows ----------------------------------------------------------------------
void rowhead(int16 q, std::string& line, int decimals, int sdwidth) {
  line.clear();
  addwholetoline(3, line, q);
  line += ") ";
  addrealtoline(decimals, true, 10, line, lsq.y[q]);
  addrealtoline(decimals, true, sdwidth, line, lsq.sdy[q]);
}

void logcalorimetry(int16 iteration) {
  putstr(0, "simple calorimetry", 1, mlog);
  std::string line;
  int16 q = 0;
  for (int16 k = 1; k <= lsq.ntda; ++k) {
    const tdrec& t = lsq.tda[k];
    if (!(t.sdhread < 99)) continue;
    rowhead(++q, line, 2, 8);
    addtoline(t.name.view(), 6, line);
    if (iteration > 1) {
      addrealtoline(2, true, 10, line, t.hread);
      addrealtoline(2, true, 10, line, t.sdhread);
    }
    putstr(0, line, 1, mlog);
  }
  putstr(0, "", 1, mlog);
  putstr(1, "oxide calorimetry", 1, mlog);
  for (int16 d = 1; d <= lsq.noxcal; ++d) {
    const oxcalrec& o = lsq.oxcal[d];
    if (!o.used) continue;
    rowhead(++q, line, 2, 8);
    for (int16 j = 1; j <= o.nterms; ++j) addtoline(lsq.tda[o.em[j]].name.view(), 6, line);
    putstr(0, line, 1, mlog);
  }
  putstr(0, "", 1, mlog);
}

void logexperimentrows() {
  putstr(1, "experimental brackets", 1, mlog);
  std::string line;
  for (int16 s = 1; s <= lsq.nexp; ++s) {
    const xprec& e = lsq.xp[s];
    if (!e.used || e.row == 0 || !(e.multi || rfp.lsqinfolevel > 2)) continue;
    const int16 q = static_cast<int16>(lsq.nxprow0 + e.row);
    rowhead(q, line, 4, 10);
    std::string names;
    for (int side = -1; side <= 1; side += 2) {
      for (int16 k = 1; k <= lsq.ntda; ++k)
        if (lsq.b[q][k] && lsq.x[q][k] * side > 0) names += lsq.tda[k].name + "  ";
      if (side < 0) names += "=  ";
    }
    names.resize(names.size() < 35 ? 35 : names.size() + 1, ' ');
    line += "    " + names;
    if (e.multi && e.ireac == 1)
      line += "  in:  " + listnames(e) + "  (" + e.label + ")";
    else if (e.multi)
      line += "        -- ditto --";
    else
      line += "  (" + e.label + ")";
    putstr(0, line, 1, mlog);
  }
  putstr(0, "", 1, mlog);
}

}  // namespace

void assemble(int16 iteration) {
  if (iteration > 1) refreshcalorimetry();
  fluidtype = ih2oco2;
  int16 q = lsq.nxprow0;
  bool said = false;  // an unsolved experiment said
  for (int16 s = 1; s <= lsq.nrowsmax - lsq.nxprow0; ++s) {
    xprec& e = lsq.xp[s];
    setupexperiment(s);
    if (rfp.lsqinfolevel > 1) logequilibrium(s);
    if (e.ireac == 1) experimentactivities(s, iteration, said);
    if (rfp.lsqinfolevel != 1) logactivities(s);
    e.row = 0;
    if (e.nbr > 0 || e.used) recordrow(s, q);  // a used record without brackets stops there
  }
  lsq.nrows = q;
  if (rfp.lsqinfolevel > 1) {
    putstr(1, "LSQ input:", 1, mlog);
    logcalorimetry(iteration);
    logexperimentrows();
  }
}

namespace {

// Whether a record of experiment s made a row in the last assembly.
bool givesrow(int16 s) {
  for (int16 i = 0; i < lsq.xp[s].nreac; ++i)
    if (lsq.xp[s + i].used && lsq.xp[s + i].row != 0) return true;
  return false;
}

// What the assembly leaves for the report, put back after the solves of
// nextrowchanges: the experiment in hand, its special end-members and the
// fluid.
class assemblykept {
 public:
  assemblykept() = default;
  ~assemblykept() {
    curexpt = curexpt_;
    xpcrd = xpcrd_;
    fluidtype = fluidtype_;
    for (int i = 0; i < 6; ++i) *where_[i] = special_[i];
  }
  assemblykept(const assemblykept&) = delete;
  assemblykept& operator=(const assemblykept&) = delete;

 private:
  int16 curexpt_ = curexpt;
  bool xpcrd_ = xpcrd;
  ftype fluidtype_ = fluidtype;
  int16* const where_[6] = {&ih2o, &icrd, &ico2, &ifcrd, &io2, &is2};
  int16 special_[6] = {ih2o, icrd, ico2, ifcrd, io2, is2};
};

}  // namespace

void nextrowchanges(real* dy) {
  for (int16 q = 1; q <= lsq.nrows; ++q) dy[q] = 0;
  const assemblykept kept;
  fluidtype = ih2oco2;
  std::vector<xprec> records;  // the records of an experiment as the rows had them
  for (int16 s = 1; s <= lsq.nexp; ++s) {
    const xprec& e = lsq.xp[s];
    if (!e.multi || e.ireac != 1 || !e.unknowncomps || !givesrow(s)) continue;
    records.assign(lsq.xp + s, lsq.xp + s + e.nreac);
    setupexperiment(s);
    {
      trapnote note(notetext() << "while setting up the phases of experiment " << s);
      setupxpphases(s);
      calcassquietly(s);
      bracketactivities(s, note);
    }
    for (int16 k = s; k < s + e.nreac; ++k) {
      const xprec& ek = lsq.xp[k];
      if (!ek.used || ek.row == 0) continue;
      const int16 q = static_cast<int16>(lsq.nxprow0 + ek.row);
      const trapnote note(notetext() << "while computing the brackets of experiment " << k);
      if (recordinterval(k)) dy[q] = xprowvalue(ek).y - lsq.y[q];
    }
    std::copy(records.begin(), records.end(), lsq.xp + s);
  }
}

}  // namespace pg
