// Isopleths: the mode of a phase, or a compositional variable of a solution
// phase, held at given values instead of being solved for; each lowers the
// variance of the equilibria by one. A reader takes the phase or variable
// and its values from the script or asks for them, marks what it holds,
// treats its phase as present in every assemblage and sets the variance.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "equilibria/equilibria.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"
#include "thermo/thermo.hpp"

namespace pg {

std::string valuetext(real v) {
  return v == std::trunc(v) ? wholestring(v) : realstring(ndecimals(true, 0, v), true, v);
}

namespace {

constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;
constexpr int maxmodeiso = 2;  // mode isopleths of a calculation
constexpr real closeenough = 0.00001L;  // the last value of a range may fall this short of high

enum class isokind { mode, xco2, variable };

// The names that may carry an isopleth: phase names (modes) or variable
// names (compositional), with the phase and variable of each.
struct candidates {
  int16 n = 0;
  strings name;
  int16 phase[maxwords + 1]{}, var[maxwords + 1]{};
  int16 find(const sstring& s) const {
    int16 pos = 0;
    return inlist(s.view(), name, n, pos) ? pos : 0;
  }
};

// One isopleth being read: what it holds and the range the script gives.
struct isoread {
  isokind kind = isokind::mode;
  sstring name;
  int16 phase = 0, var = 0;  // var 0 for a mode
  bool zero = false;         // a zero mode
  bool scriptrange = false;
  std::string where;         // the script's range line, named where a value of it is refused
  real lo = 0, hi = 0, step = 0;
  bool range = false;        // the values came as a range
};

// A value of variable iv of solution phase p that its phase allows: within
// the variable's limits and every site fraction above 0 (the other
// variables at their current values). A phase with order variables allows any.
bool legalvalue(int16 p, int16 iv, real v) {
  const ptype1& ph = prec1[p];
  if (ph.isq) return true;
  const varrec& vr = ph.vars[iv];
  if (v < vr.lo || v > vr.hi) return false;
  real x[maxssvar + 1];
  for (int j = 1; j <= ph.nvar; ++j) x[j] = ph.vars[j].val;
  x[iv] = v;
  for (int s = 1; s <= ph.nsf; ++s)
    if (!(calcterm(ph.sf[s], x, 1) > 0)) return false;
  return true;
}

// The phases or variables named at the console, integers standing for candidates.
int16 askwhich(const candidates& cd, const std::string& head, strings& chosen, int most = 0,
               std::string_view what = "") {
  std::string line = head;
  for (int i = 1; i <= cd.n; ++i) line += cd.name[i] + " ";
  putstr(0, line, 1, mcl);
  int16 n = 0;
  promptstrings("which to set", chosen, n);
  // More names than can be set at once: said, with the limit, and asked again.
  while (most > 0 && n > most) {
    putstr(0, "too many " + std::string(what) + capacitytail(wholestring(n), most), 1, mcl);
    promptstrings("try again: which to set", chosen, n);
  }
  for (int i = 1; i <= n; ++i) {
    int16 k = 0;
    if (wholeword(chosen[i].view(), k) && k >= 1 && k <= cd.n) chosen[i] = cd.name[k];
  }
  return n;
}

// A name that is no candidate is asked once again; 0 when it still is none.
int16 resolve(const candidates& cd, sstring& name) {
  int16 pos = cd.find(name);
  if (pos > 0) return pos;
  promptword(name + " doesn't match; replace with", name);
  pos = cd.find(name);
  if (pos == 0) putstr(0, "name still doesn't match; name ignored...", 1, mcl);
  return pos;
}

// The candidate of a chosen name (pos) and the number of its isopleth; 0
// when the name is dropped.
int16 nextisopleth(const candidates& cd, const sstring& chosen, std::string_view context, bool fromscript,
                   isoread& rd, int16& pos) {
  rd.name = chosen;
  pos = resolve(cd, rd.name);
  if (pos == 0) return 0;
  const int16 k = static_cast<int16>(niso + 1);
  if (k > maxiso) bombout(context, "too many isopleths", yourfault);
  if (fromscript) putstr(0, "isopleths to be set for " + rd.name + " (from script)", 1, mcl);
  return k;
}

// ---- values ------------------------------------------------------------------------------------------

// The list of typed or zero values kept by the value tests; false when none is left.
bool keeplist(isoread& rd, int16 k, const real* v, int16 n) {
  int16 kept = 0;
  std::string refused;  // the values of a mode outside 0 to below 1, of a variable that its phase does not allow
  for (int i = 1; i <= n; ++i) {
    real x = v[i];
    bool ok;
    if (rd.kind == isokind::mode) {
      ok = x >= 0 && x < 1;
      if (!ok) refused += " " + valuetext(x);
    } else if (rd.kind == isokind::xco2) {
      ok = x >= 0 && x <= 1;
      if (x < 10 * macheps) x = 0.0001L;
      if (x > 1 - 10 * macheps) x = 0.9999L;
    } else {
      ok = legalvalue(rd.phase, rd.var, x);
      if (!ok) refused += " " + valuetext(x);
    }
    if (ok) isovalue[k][++kept] = x;
  }
  rd.step = 0;
  if (kept > 0 && kept < n)
    putstr(0, "some of the values are not legal and have been ignored" + (refused.empty() ? "" : ":" + refused),
           1, mcl);
  if (kept == 0) {
    if (rd.kind == isokind::xco2)
      bombout("readisopleth", "no x(CO2) in range", yourfault);
    else
      putstr(0, refused.empty() ? "no values are legal - all ignored" : "no values are legal:" + refused, 1, mcl);
  }
  nisovalue[k] = kept;
  return kept > 0;
}

// Why a value is not legal, before it is asked again.
std::string legalrule(const isoread& rd) {
  if (rd.kind == isokind::mode) return "the mode of " + rd.name + " must be at least 0 and below 1 : try again";
  const ptype1& ph = prec1[rd.phase];
  const varrec& vr = ph.vars[rd.var];
  return rd.name + " must lie in " + valuetext(vr.lo) + " <-> " + valuetext(vr.hi) + ", every site fraction of " +
         ph.name + " above 0 : try again";
}

// What is wrong with low and high, empty when nothing is.
std::string rangeproblem(const isoread& rd, real lo, real hi) {
  const char* lowmsg = "low must be greater than 0 : try again";
  const char* highmsg = "high must be less than 1 : try again";
  if (rd.kind == isokind::mode) {
    if (lo < 0) return lowmsg;
    if (hi >= 1) return highmsg;
  } else if (rd.kind == isokind::xco2) {
    if (lo < 0) return lowmsg;
    if (hi > 1) return highmsg;
  } else {
    if (lo <= 0) return lowmsg;
    if (!legalvalue(rd.phase, rd.var, lo)) return "low not legal : try again";
    if (hi >= 1) return highmsg;
    if (!legalvalue(rd.phase, rd.var, hi)) return "high not legal : try again";
  }
  if (hi < lo) return "low must be less than or equal to high : try again";
  return "";
}

// The script's range line that gave a refused value, on a line before the
// refusal ("setmodeiso pa 0.5 1.5 0.5 (pg-b.txt line 5):"), once: the
// values asked again are typed.
void scriptvalue(isoread& rd) {
  if (rd.where.empty()) return;
  putstr(0, rd.where + ":", 1, mcl);
  rd.where.clear();
}

// Values of low + (i - 1) interval up to high, high appended when the last
// falls short of it; more than 201 (or an interval too large or not
// positive) is asked again.
int16 rangevalues(isoread& rd, int16 k) {
  for (int tries = 1;; ++tries) {
    std::string problem;
    real m = 0;
    if (rd.step <= 0) {
      problem = "isopleth interval must be positive";
    } else if (rd.step > rd.hi - rd.lo) {
      problem = "isopleth interval too large (greater than high-low)";
    } else {
      m = std::trunc((rd.hi - rd.lo) / rd.step) + 1;
      const real n = m + (rd.hi - closeenough > rd.lo + (m - 1) * rd.step ? 1 : 0);
      if (n > maxisovalue) problem = "isopleth interval too small " + maxstring(maxisovalue) + " values";
    }
    if (problem.empty()) {
      int16 n = 0;
      for (int i = 1; i <= static_cast<int>(m); ++i) isovalue[k][++n] = rd.lo + (i - 1) * rd.step;
      if (isovalue[k][n] < rd.hi - closeenough) isovalue[k][++n] = rd.hi;
      return n;
    }
    scriptvalue(rd);
    putstr(0, problem, 1, mcl);
    if (tries == 5) bombout("readisopleth", "too many tries", yourfault);
    promptreal("try again: interval", rd.step);
  }
}

bool readrange(isoread& rd, int16 k) {
  rd.range = true;
  for (int tries = 1;; ++tries) {
    const std::string problem = rangeproblem(rd, rd.lo, rd.hi);
    if (problem.empty()) break;
    scriptvalue(rd);
    putstr(0, problem, 1, mcl);
    if (tries == 5) bombout("readisopleth", "too many tries", yourfault);
    rrvector v;
    int16 n = 2;
    promptreals("isopleth: low,high", v, n);
    rd.lo = v[1];
    rd.hi = v[2];
  }
  if (rd.step == 0 || rd.hi == rd.lo) {
    if (rd.hi > rd.lo) putstr(0, "did you mean inc=0?;  one isopleth at low will be used...", 1, mcl);
    isovalue[k][1] = rd.lo;
    nisovalue[k] = 1;
    return true;
  }
  nisovalue[k] = rangevalues(rd, k);
  return true;
}

// The values of isopleth k; false when none is kept (the isopleth is withdrawn).
bool readvalues(isoread& rd, int16 k) {
  if (rd.scriptrange) {
    putstr(0, "isopleth (low,high,interval) set in script", 1, mcl);
    return readrange(rd, k);
  }
  real v[maxwords + 1];
  int16 n = 0;
  if (rd.kind == isokind::mode && rd.zero) {
    v[n = 1] = 0;
    return keeplist(rd, k, v, n);
  }
  putstr(1,
         (rd.kind == isokind::mode ? "specifying mode isopleths for " : "specifying isopleths for ") + rd.name +
             ":",
         1, mcl);
  // A mode or compositional variable none of whose typed values is legal is
  // asked again: dropping its isopleth would silently make the run another
  // calculation.
  for (int tries = 1;; ++tries) {
    n = 0;  // as many as are typed
    promptreals("  list of values OR start, finish, interval", v, maxwords, n);
    if (n > maxisovalue) bombout("readisopleth", "too many isopleth values (max = " + wholestring(maxisovalue) + ")", yourfault);
    if (n == 3 && v[2] > v[3]) {
      rd.lo = v[1];
      rd.hi = v[2];
      rd.step = v[3];
      return readrange(rd, k);
    }
    if (rd.kind == isokind::mode && n == 0) {
      putstr(0, "zero mode isopleth assumed", 1, mcl);
      v[n = 1] = 0;
    }
    // nothing typed withdraws the isopleth, as its message says
    if (keeplist(rd, k, v, n) || rd.kind == isokind::xco2 || n == 0) return nisovalue[k] > 0;
    if (tries == 5) bombout("readisopleth", "too many tries", yourfault);
    putstr(0, legalrule(rd), 1, mcl);
  }
}

// ---- x(CO2) of an H2O-CO2 fluid -------------------------------------------------------------------
// The values of a fluid isopleth become the x(CO2) list of the calculation.
void fluidlist(const isoread& rd, int16 k) {
  if (calcset.exbuff != yes) {
    putstr(1, "with fluid isopleth(s) specified and with fluid in excess,", 1, mcl);
    promptcontrol("do you want to look at external buffering", calcset.exbuff);
  }
  const int16 n = nisovalue[k];
  real* v = isovalue[k];
  if (v[1] == 0) v[1] = 0.0001L;
  if (v[n] == 1) v[n] = 0.9999L;
  nxlist = n;
  for (int i = 1; i <= n; ++i) {
    xco2list[i] = v[i];
    xh2olist[i] = 1 - v[i];
  }
  xco2low = v[1];
  xco2high = v[n];
  xco2 = (xco2low + xco2high) / 2;
  xh2o = 1 - xco2;
  int16 d = ndecimals(true, 0, xco2low);
  if (rd.range) {
    d = std::max(d, ndecimals(true, 0, xco2high));
    d = std::max(d, ndecimals(true, 0, rd.step));
  } else {
    for (int i = 2; i <= n; ++i) d = std::max(d, ndecimals(true, 0, v[i]));
  }
  xdec = d;
}

[[noreturn]] void toomany() { bombout("readisopleths", "too many things set", yourfault); }

// The variance after the compositional isopleths, from the mode isopleths
// there were before (m) and the isopleths in all.
int16 variancewith(int16 m) {
  const bool eb = calcset.exbuff == yes;
  if (m == 0 && calcset.pseudosection != yes) {
    const int d = variance - niso;
    if (d > 2) bombout("readisopleths", "too few things set", yourfault);
    if (d < 0) toomany();
    return static_cast<int16>(d);
  }
  if (m == 0) {
    switch (niso) {
      case 0: return variance;
      case 1: return eb ? (variance == 2 ? 1 : 2) : 1;
      case 2: return eb ? 1 : 0;
      case 3: if (eb) return 0; toomany();
      default: toomany();
    }
  }
  const int c = niso - m;  // compositional isopleths
  if (m > 2 || c < 0 || c > 3 - m) toomany();
  const int fixed = m + c;  // 1, 2 or 3
  if (fixed == 3 && !eb) toomany();
  return static_cast<int16>(eb ? 3 - fixed : 2 - fixed);
}

// A script's isopleth line whose name the run does not hold: said, before
// the prompt asks for one.
void notnamedhere(const std::string& where, const std::string& name, const char* what) {
  putstr(0, where + ": " + name + " is not " + what + ", asked", 1, mcl);
}

}  // namespace

void variancenote() {
  const bool eb = calcset.exbuff == yes;
  std::string s;
  switch (variance) {
    case 0:
      s = eb ? "equilibia now effectively invariant (eg a point in T-x(CO2))"
             : "equilibia now effectively invariant (eg a point in PT)";
      break;
    case 1:
      s = eb ? "equilibia now effectively univariant (eg a line in T-x(CO2))"
             : "equilibia now effectively univariant (eg a line in PT)";
      break;
    case 2: s = "equilibia now effectively divariant "; break;
    case 3: s = "equilibia now effectively trivariant "; break;
    default:
      if (variance < 4 || variance > 20) bombout("readisopleths", "unknown variance", yourfault);
      s = "equilibia now effectively " + wholestring(variance) + "-variant ";
  }
  putstr(0, s, 1, mlog);
}

void readmodeiso() {
  const bool zeroscript = calcset.zeromodeiso == yes && !scr.zeromodename[1].empty();
  const bool namedinscript = calcset.setmodeiso == yes && !scr.modeisoname.empty() && !zeroscript;
  const bool scriptrange = namedinscript && scr.modeisohigh > 0;
  candidates cd;
  for (int16 p = 1; p <= nph; ++p) {
    cd.name[++cd.n] = p <= nss ? prec1[p].name : prec0[p - nss].name;
    cd.phase[cd.n] = p;
  }
  strings chosen;
  int16 nchosen = 0;
  bool fromscript = false;
  if (namedinscript && cd.find(scr.modeisoname) > 0) {
    chosen[nchosen = 1] = scr.modeisoname;
    fromscript = true;
  } else if (!scr.zeromodename[1].empty()) {
    chosen[++nchosen] = scr.zeromodename[1];
    if (!scr.zeromodename[2].empty()) chosen[++nchosen] = scr.zeromodename[2];
  } else {
    if (namedinscript) notnamedhere(scr.modeisoline, scr.modeisoname.str(), "a phase of the run");
    nchosen = askwhich(cd,
                       calcset.zeromodeiso == yes ? "you may set zero modal proportions, from: "
                                              : "you may set modal proportions, from:",
                       chosen, maxmodeiso, "mode isopleths");
  }
  for (int i = 1; i <= nchosen; ++i) {
    isoread rd;
    int16 pos = 0;
    const int16 k = nextisopleth(cd, chosen[i], "mode isopleths", fromscript, rd, pos);
    if (k == 0) continue;
    const int16 p = cd.phase[pos];
    bool& flag = p <= nss ? prec1[p].modeiso : prec0[p - nss].modeiso;
    int16& number = p <= nss ? prec1[p].modeisonum : prec0[p - nss].modeisonum;
    flag = true;
    number = k;
    rd.kind = isokind::mode;
    rd.zero = calcset.zeromodeiso == yes;
    rd.scriptrange = fromscript && scriptrange;
    if (rd.scriptrange) rd.where = scr.modeisoline;
    rd.lo = scr.modeisolow;
    rd.hi = scr.modeisohigh;
    rd.step = calcset.modeisostep;
    if (readvalues(rd, k)) {
      niso = k;
      calcset.modeisostep = rd.step;
    } else {
      flag = false;
      number = 0;
    }
  }
  if (niso == 0 && variance < 3) calcset.usebulk = no;
  if (niso == 1) variance = 1;
  if (niso == 2) variance = 0;
  if (niso > maxmodeiso) bombout("readmodeiso", "too many modes set", yourfault);
  variancenote();
  if (niso == 0) return;
  for (int16 p = 1; p <= nss; ++p)
    if (prec1[p].modeiso && !phexcess[p]) {
      phexcesso[p] = true;
      ++nphexcesso;
    }
}

void readisopleths() {
  const int16 m = niso;
  const bool namedinscript = calcset.setiso == yes && !scr.setisoname.empty();
  const bool scriptrange = namedinscript && scr.setisohigh > 0;
  candidates cd;
  for (int16 p = 1; p <= nss; ++p)
    for (int16 v = 1; v <= prec1[p].nvar; ++v) {
      if (cd.n == maxwords) bombout("readisopleths", "too many compositional variables" + maxstring(maxwords), yourfault);
      cd.name[++cd.n] = prec1[p].vars[v].name;
      cd.phase[cd.n] = p;
      cd.var[cd.n] = v;
    }
  if (cd.n == 0) {
    putstr(0, "no compositional variables available to be set", 1, mcl);
    return;
  }
  strings chosen;
  int16 nchosen = 0;
  bool fromscript = false;
  if (cd.n == 1) {
    if (namedinscript) {
      chosen[nchosen = 1] = cd.name[1];
      fromscript = true;
    } else {
      putstr(0, "only " + cd.name[1] + " available to be set", 1, mcl);
      if (query("do you want to set this variable")) chosen[nchosen = 1] = cd.name[1];
    }
  } else if (namedinscript && cd.find(scr.setisoname) > 0) {
    chosen[nchosen = 1] = scr.setisoname;
    fromscript = true;
  } else if (variance == 0) {
    if (namedinscript) notnamedhere(scr.setisoline, scr.setisoname.str(), "a compositional variable of the phases");
    putstr(0, "(invariant; nothing can be set)", 1, mcl);
  } else {
    if (namedinscript) notnamedhere(scr.setisoline, scr.setisoname.str(), "a compositional variable of the phases");
    nchosen = askwhich(cd, "you may set compositional variables, from:", chosen);
  }
  for (int i = 1; i <= nchosen; ++i) {
    isoread rd;
    int16 pos = 0;
    const int16 k = nextisopleth(cd, chosen[i], "isopleths", fromscript, rd, pos);
    if (k == 0) continue;
    rd.phase = cd.phase[pos];
    rd.var = cd.var[pos];
    varrec& vr = prec1[rd.phase].vars[rd.var];
    vr.iso = true;
    vr.isonum = k;
    rd.kind = rd.name == "x(CO2)" ? isokind::xco2 : isokind::variable;
    rd.scriptrange = fromscript && scriptrange;
    if (rd.scriptrange) rd.where = scr.setisoline;
    rd.lo = scr.setisolow;
    rd.hi = scr.setisohigh;
    rd.step = calcset.setisostep;
    if (!readvalues(rd, k)) {
      vr.iso = false;
      vr.isonum = 0;
      continue;
    }
    niso = k;
    calcset.setisostep = rd.step;
    if (prec1[rd.phase].isfluid && fluidtype == h2oco2) fluidlist(rd, k);
  }
  variance = variancewith(m);
  variancenote();
  for (int16 p = 1; p <= nss; ++p)
    for (int16 v = 1; v <= prec1[p].nvar; ++v)
      if (prec1[p].vars[v].iso && !phexcess[p]) {
        phexcesso[p] = true;
        ++nphexcesso;
      }
  if (variance > 2) bombout("readisopleths", "variance must be 0<->2", yourfault);
}

}  // namespace pg
