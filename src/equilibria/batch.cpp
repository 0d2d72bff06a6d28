// Batches: a run of one call of the run driver over a list of calculations
// that differ in phases, variance, P and T, bulk composition, isopleths
// and starting guesses. The script gives each batch's phases as positions
// on the which line; they are re-indexed once to positions among the
// assemblage's phases, and each batch is loaded into the calculation
// before its points.
#include <algorithm>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

// The components of the whole system, before a batch's bulk narrows them.
int16 ncomp0 = 0;

// The starting guesses of the phase's variables from guess block k.
void guesses(ptype1& ph, int16 k) {
  const bxyzguesstype& g = bxyzguess[k];
  for (int v = 1; v <= ph.nvar; ++v) {
    varrec& x = ph.vars[v];
    int i = 0;
    for (int j = 1; j <= g.n && i == 0; ++j)
      if (g.name[j] == x.name) i = j;
    if (i == 0) bombout("dobatch", "xyzguess: can't find " + x.name, yourfault);
    x.val = g.val[i];
    if (g.lo[i] != 0) x.lo = g.lo[i];
    if (g.hi[i] != 1) x.hi = g.hi[i];
  }
}

// Whether some end-member of the batch's phases has component c.
bool present(const batchtype& R, int c) {
  for (int p = 1; p <= nss; ++p)
    if (R.in[p])
      for (int j = 1; j <= prec1[p].nend; ++j)
        if (prec1[p].em[j].comp[c] != 0) return true;
  for (int p = 1; p <= npure; ++p)
    if (R.in[nss + p] && prec0[p].comp[c] != 0) return true;
  return false;
}

// The oxides of a batch bulk (comp1) below the presence threshold but not
// 0, matched with the components the batch's phases hold (has): one that a
// phase holds is taken into the bulk (a rock of nearly one phase holds the
// others' components in traces), one that none holds is left out and named.
void smalloxides(batchtype& R, int16 b, const bool* has) {
  bool taken = false;
  for (int i = 1; i <= scr.nbatchbulkox && i <= ncomp0; ++i) {
    const real v = batchbulkcomp[R.comp1][i];
    if (R.present[i] || v == 0) continue;
    if (has[i]) {
      R.present[i] = taken = true;
      continue;
    }
    putstr(0,
           "batch " + wholestring(batchorder[b]) + ": " + rl.compname[i] + " left out, " + realstring(4, false, v) +
               " of 100 (below " + realstring(1, false, batchbulkpresent) + "), held by no phase",
           1, mconsole | mout | mlog);
  }
  if (!taken) return;
  int16 m = 0;
  for (int i = 1; i <= scr.nbatchbulkox; ++i)
    if (R.present[i]) R.bulk[++m] = batchbulkoxide(R, i);
  R.npresent = m;
}

// The batch's own bulk composition over the components its phases have.
void batchbulk(batchtype& R, int16 b, bool first) {
  calcset.usebulk = yes;
  if (first) {
    int n = 0, last = 0;
    bool has[maxcomp + 1] = {};
    for (int ci = 1; ci <= ncomp0; ++ci)
      if ((has[ci] = present(R, ci))) {
        ++n;
        last = ci;
      }
    if (R.comp1 > 0) smalloxides(R, b, has);
    if (n != R.npresent) bombout("dobatch", "mismatch in making bcomps", yourfault);
    R.noxides = static_cast<int16>(last);
    for (int ci = 1; ci <= last; ++ci) R.present[ci] = has[ci];
  }
  rl.ncomp = rl.ncx = R.noxides;
  nbulk = R.npresent;
  for (int ci = 1; ci <= rl.ncomp; ++ci) {
    inbulk[ci] = R.present[ci];
    bulk1[ci] = R.bulk[ci];
  }
  calcset.nbulks = 1;
  bulkmasses();
  if (nbulk != rl.ncomp && rankdeficit > 0) bombout("dobatch", "danger - projc not diagonal", yourfault);
}

// One value of isopleth k.
void oneisopleth(int k, real value) {
  isovalue[k][1] = value;
  nisovalue[k] = 1;
}

void modeisopleths(const batchtype& R) {
  variance = static_cast<int16>(2 - R.nmodes);
  if (variance < 0) bombout("dobatch", "negative variance (1)", yourfault);
  const int16 phase[3] = {0, R.modephase1, R.modephase2};
  const real mode[3] = {0, R.mode1, R.mode2};
  for (int16 k = 1; k <= R.nmodes; ++k) {
    const int p = phase[k];
    bool& flag = p <= nss ? prec1[p].modeiso : prec0[p - nss].modeiso;
    int16& number = p <= nss ? prec1[p].modeisonum : prec0[p - nss].modeisonum;
    flag = true;
    number = k;
    oneisopleth(k, mode[k]);
  }
}

void compositionisopleths(const batchtype& R) {
  if (R.bulkgiven && R.nmodes == 0) variance = 2;
  variance = static_cast<int16>(variance - R.niso);
  if (variance < 0) bombout("dobatch", "negative variance (2)", yourfault);
  for (int i = 1; i <= R.niso; ++i) {
    const int16 k = static_cast<int16>(R.nmodes + i);
    varrec& x = prec1[R.isophase[i]].vars[R.isocode[i]];
    x.iso = true;
    x.isonum = k;
    oneisopleth(k, R.isovalue[i]);
  }
}

void fractionationswitches(int16 b, bool fractxyz) {
  calcvariable = batchrec[1].calct ? calctemperature : calcpressure;
  if (b > 1) {
    calcset.printbulkinfo = no;
    calcset.printxyz = no;
    return;
  }
  const bool bulk = batchrec[1].variance > 2;
  calcset.usebulk = bulk ? yes : no;
  calcset.pseudosection = bulk ? no : yes;
  calcset.printbulkinfo = yes;
  calcset.printxyz = fractxyz ? yes : no;
  putstr(1, std::string(52, '&'), 2, mlog);
}

}  // namespace

void setupbatch(const bemvector& phases) {
  strings names;
  int16 n = 0;
  for (int p = 1; p <= nph; ++p)
    if (phases[p]) names[++n] = p <= nss ? prec1[p].name : prec0[p - nss].name;
  int16 map[maxem + 1] = {};
  for (int j = 1; j <= calcset.nwhich; ++j)
    if (!inlist(whichname[j].view(), names, n, map[j])) bombout("setupbatch", "name fubar", yourfault);
  // Every flag moves to its mapped place at once, so that no flag is read
  // after it has been overwritten.
  for (int b = 1; b <= scr.nbatch; ++b) {
    batchtype& R = batchrec[b];
    bool in[maxem + 1] = {};
    for (int j = 1; j <= calcset.nwhich; ++j) in[map[j]] = R.in[j];
    for (int j = 1; j <= maxem; ++j) R.in[j] = in[j];
    if (R.nmodes >= 1) R.modephase1 = map[R.modephase1];
    if (R.nmodes >= 2) R.modephase2 = map[R.modephase2];
    for (int i = 1; i <= R.niso; ++i) R.isophase[i] = map[R.isophase[i]];
  }
  ncomp0 = rl.ncomp;
}

namespace {

// A compositional isopleth names a variable of a solution phase: its phase
// must be one, and its code one of that phase's variables, or the run stops
// before the batch is loaded (the code indexes the phase's variables),
// naming the batch's script line.
void checkisopleths(int16 b) {
  const batchtype& R = batchrec[b];
  auto isostop = [&R](const std::string& why) {
    const readplace at(scriptname);
    readplaceat(R.scriptline);
    bombout("dobatch", lineplace(scriptname, R.scriptline) + ": " + why, yourfault);
  };
  for (int i = 1; i <= R.niso; ++i) {
    const int16 p = R.isophase[i], code = R.isocode[i];
    const std::string where = " of batch " + wholestring(batchorder[b]);
    if (p < 1 || p > nss) isostop("isopleth" + where + " on " + prec0[p - nss].name + ", which is not a solution phase");
    const ptype1& ph = prec1[p];
    if (code >= 1 && code <= ph.nvar) continue;
    const std::string codes = ph.nvar == 1 ? "one variable: code 1, " + ph.vars[1].name
                                           : wholestring(ph.nvar) + " variables: codes 1 to " + wholestring(ph.nvar) +
                                                 ", " + ph.vars[1].name + " to " + ph.vars[ph.nvar].name;
    isostop("isopleth code " + wholestring(code) + where + " names no variable of " + ph.name + ": " + ph.name +
            " has " + codes);
  }
}

}  // namespace

bemvector dobatch(int16 b, bool first, bool fractrun, bool fractxyz) {
  batchtype& R = batchrec[b];
  checkisopleths(b);
  calcset.usebulk = no;
  for (int p = 1; p <= nss; ++p) {
    prec1[p].modeiso = false;
    for (int v = 1; v <= prec1[p].nvar; ++v) prec1[p].vars[v].iso = false;
  }
  for (int p = 1; p <= npure; ++p) prec0[p].modeiso = false;
  nisovalue[1] = 0;
  for (int p = 1; p <= nss; ++p)
    if (R.in[p]) guesses(prec1[p], R.kxyz);
  if (first) {
    for (int i = 1; i <= R.niso; ++i) prec1[R.isophase[i]].vars[R.isocode[i]].val = R.isovalue[i];
    for (int16 p = 1; p <= nss; ++p)
      if (R.in[p] && !sfpositive(p))
        bombout("setupbatch",
                "starting guess not legal for " + prec1[p].name + " in batch " + wholestring(batchorder[b]),
                yourfault);
  }
  bemvector phases{};
  for (int p = 1; p <= nss + npure; ++p) phases[p] = R.in[p];
  variance = R.variance;
  maxvar = variance;
  nplist = R.np;
  ntlist = R.nt;
  for (int i = 1; i <= R.np; ++i) plist[i] = R.p[i];
  for (int i = 1; i <= R.nt; ++i) tlist[i] = R.t[i];
  if (R.bulkgiven) batchbulk(R, b, first);
  if (R.nmodes > 0) modeisopleths(R);
  if (R.niso > 0) compositionisopleths(R);
  niso = static_cast<int16>(R.nmodes + R.niso);
  if (fractrun) {
    fractionationswitches(b, fractxyz);
  } else {
    const bool t = variance == 1 && R.nt <= 1 && (R.np > 1 || R.calct);
    calcvariable = t ? calctemperature : calcpressure;
  }
  return phases;
}

void checkfilters(int16 b, int n) {
  const batchtype& R = batchrec[b];
  for (int e = 1; e <= R.npt; ++e)
    for (int f = 1; f <= R.nfilter[e]; ++f) {
      const int16 code = R.filters[e][f].code;
      if (code >= 1 && code <= n) continue;
      const std::string codes = n >= 3 ? "1 (P), 2 (T) or 3 to " + wholestring(n) + " (its unknowns)" : "1 (P) or 2 (T)";
      bombout("dobatch",
              "filter code " + wholestring(code) + " at point " + wholestring(e) + " of batch " +
                  wholestring(batchorder[b]) + " tests no value of the point: a code is " + codes,
              yourfault);
    }
}

std::string counted(int n, const char* what) { return wholestring(n) + " " + what + (n == 1 ? "" : "s"); }

void checkbatchequations(int16 b, const bemvector& phases) {
  const eqtables& q = eqtab;
  const batchtype& R = batchrec[b];
  int freept = 0, freecomp = 0, freemodes = 0;
  for (int i = 1; i <= q.nx + q.nmode; ++i)
    if (q.xfree[i]) ++(i <= 2 ? freept : i <= q.nx ? freecomp : freemodes);
  // Modes set with a bulk make the variance 2 less their count. A plain
  // batch line whose own variance differs says which of P and T it gives:
  // its equations are counted as written (variance 2 with a mode set gives
  // P and T and leaves nothing for a mode), not run as another batch. A
  // path's batches take their variance from the path.
  int16 shown = variance;
  bool calct = q.xfree[2];
  if (scr.fractionation != yes && R.nmodes > 0 && R.variance != variance) {
    shown = R.variance;
    freept = std::clamp(2 - R.variance, 0, 2);
    calct = R.calct;
  }
  // The rows and columns of the solver's system with the mass balance.
  const int nr = rl.nreact, rows = nr + nbulk - rankdeficit, cols = freept + freecomp + freemodes;
  // The reactions involve P, T and the compositions only: more of them
  // than those left free cannot all hold at once.
  const bool overheld = nr > freept + freecomp;
  if (!overheld && rows == cols) return;
  std::string s = "batch " + wholestring(batchorder[b]) + " (";
  bool first = true;
  for (int p = 1; p <= nss + npure; ++p)
    if (phases[p]) {
      s += (first ? "" : " ") + (p <= nss ? prec1[p].name : prec0[p - nss].name);
      first = false;
    }
  s += ") with a bulk composition: ";
  const std::string pt = freept == 2   ? "P, T, "
                         : freept == 0 ? "P and T given, "
                         : calct       ? "T, "
                                       : "P, ";
  const std::string left = "(" + pt + counted(freecomp, "composition");
  if (overheld) {
    const int own = 2 - nr + freecomp;  // the phase rule, isopleths held
    s += counted(nr, "reaction") + (nr == 1 ? " needs" : " need") +
         " as many unknowns among P, T and the compositions, and variance " + wholestring(shown) + " leaves " +
         wholestring(freept + freecomp) + " " + left + "): " +
         (own >= 0 ? "these phases have variance " + wholestring(own) : "no variance holds these phases");
  } else {
    s += counted(rows, "equation") + " (" + counted(nr, "reaction") + ", " + wholestring(rows - nr) +
         " of mass balance) for " + counted(cols, "unknown") + " " + left + ", " + counted(freemodes, "mode") +
         "): " + counted(cols > rows ? cols - rows : rows - cols, "unknown") +
         (cols > rows ? " too many, to be held by modes set (a zero mode finds where a phase comes in or goes)"
                      : " too few: fewer modes or isopleths set, or a lower variance");
  }
  bombout("dobatch", s, yourfault);
}

}  // namespace pg
