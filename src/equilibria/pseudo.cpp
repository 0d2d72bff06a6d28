// Pseudosection bookkeeping: with the phase compositions of a solved point
// held fixed, at each step of the bulk range, the proportions of the phases
// that make the bulk (the vanishing combination of the phase columns and
// the bulk column). A divariant assemblage holds the bulk when all its
// proportions are zero or positive; a univariant one is tried without each
// phase of one side of its reaction, then of the other. Each step that
// holds writes the modes with the G (or G, S, V) of the assemblage; in a
// minimisation run a divariant one also goes to the grid.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "reactions/reactions.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

constexpr bitset m13 = mconsole | mout | mlog;

// The lines of a minimisation run that is not verbose go to the log only.
bitset tablemask(bitset m) { return calcset.dogminflag == yes && calcset.infolevel == 0 ? mlog : m; }

// What one call works on. C holds a column per phase of the assemblage
// with a bulk component (the composition of one bulk atom of the phase);
// W the columns of the phases being tried, then the bulk of the step.
struct pseudowork {
  bemvector phases{};
  phasecolumns C;
  atomcounts at;
  realcmatrix W{};
  int nw = 0;                   // phase columns of W
  int16 place[maxem + 1]{};     // per column of C its column in W, 0 when out
  real coef[maxem + 1]{};       // the reaction coefficient of each column
  real a[maxcomp + 2]{};        // proportions per column of W, summing to 1
  real out[maxcomp + 2]{};      // the same over the phases not out of the modes
  emvector g{};                 // G of each phase (per formula unit)
  phasegsvhtype svgh;
  int16 filled = 0;             // the phase a path's first filling just brought to a porosity of 0
};

bool excessmode(const pseudowork& w, int j) { return phexcess0[w.C.phase[j]]; }
// A fluid column of a run with H2O and CO2 in excess has no field.
bool nofield(const sstring& name) { return h2oco2excess && (name == "H2O" || name == "CO2"); }

void clearW(pseudowork& w) {
  w.nw = 0;
  for (int j = 1; j <= w.C.n; ++j) w.place[j] = 0;
}
void takeW(pseudowork& w, int j) {
  w.place[j] = static_cast<int16>(++w.nw);
  for (int ri = 1; ri <= nbulk; ++ri) w.W[ri][w.nw] = w.C.cm[ri][j];
}

// The bulk of step i into bulkcur, bulkx, bulkmass and bulkatoms.
void stepbulk(int i) {
  const real t = pointbulk(i);
  bulkx = calcset.nbulks == 1 ? 0 : bulkxlo + (bulkxhi - bulkxlo) * t;
}

// The amounts b[1..nw] of the phase columns of W whose sum is the bulk
// column nw + 1, by elimination with complete pivoting. Every entry is
// kept, however small: a phase of a few millionths of the rock is part of
// its mass balance. False when the phase columns are dependent (a pivot
// below 1e-9 of the largest entry) or the rows left over are not met
// within 1e-7 (a bulk outside the span of the phases' compositions, which
// the rank analysis lets through only at round-off). An amount within
// nomode of 0 is 0 (round-off about a phase of no amount).
bool mixofphases(const pseudowork& w, emvector& b) {
  static realcmatrix A;
  const int nw = w.nw, nb = nw + 1;
  if (nw > nbulk) return false;  // more phases than components: dependent
  int col[maxem + 1];
  real big = 0;
  for (int ri = 1; ri <= nbulk; ++ri)
    for (int q = 1; q <= nb; ++q) {
      A[ri][q] = w.W[ri][q];
      if (q <= nw) big = std::max(big, std::fabs(A[ri][q]));
    }
  for (int q = 1; q <= nw; ++q) col[q] = q;
  for (int k = 1; k <= nw; ++k) {
    int pr = k, pc = k;
    for (int ri = k; ri <= nbulk; ++ri)
      for (int q = k; q <= nw; ++q)
        if (std::fabs(A[ri][q]) > std::fabs(A[pr][pc])) {
          pr = ri;
          pc = q;
        }
    if (!(std::fabs(A[pr][pc]) > 1e-9L * big)) return false;
    std::swap(A[k], A[pr]);
    for (int ri = 1; ri <= nbulk; ++ri) std::swap(A[ri][k], A[ri][pc]);
    std::swap(col[k], col[pc]);
    for (int ri = k + 1; ri <= nbulk; ++ri) {
      const real f = A[ri][k] / A[k][k];
      if (f == 0) continue;
      for (int q = k; q <= nb; ++q) A[ri][q] -= f * A[k][q];
    }
  }
  for (int ri = nw + 1; ri <= nbulk; ++ri)
    if (std::fabs(A[ri][nb]) > 1e-7L) return false;
  for (int k = nw; k >= 1; --k) {
    real sum = A[k][nb];
    for (int q = k + 1; q <= nw; ++q) sum -= A[k][q] * b[col[q]];
    b[col[k]] = sum / A[k][k];
  }
  for (int q = 1; q <= nw; ++q)
    if (std::fabs(b[q]) < nomode) b[q] = 0;
  return true;
}

// The combination of the phases of W that makes the bulk of step i, b[q]
// per column of W; false when no mix of them makes it.
bool combination(pseudowork& w, int i, emvector& b) {
  stepbulk(i);
  const int nb = w.nw + 1;
  for (int ri = 1; ri <= nbulk; ++ri) w.W[ri][nb] = bulkcur[ri];
  return mixofphases(w, b);
}

// a and out from the combination: the proportions on the basis of all
// atoms; false when they sum to nothing.
bool proportions(pseudowork& w, emvector& b) {
  real sumall = 0, sumout = 0;
  for (int j = 1; j <= w.C.n; ++j) {
    const int q = w.place[j];
    if (q == 0) continue;
    b[q] *= w.at.all[j] / w.at.bulk[j];
    sumall += b[q];
    if (!excessmode(w, j)) sumout += b[q];
  }
  if (std::fabs(sumout) <= 1e-10L || std::fabs(sumall) <= 1e-10L) return false;
  for (int q = 1; q <= w.nw; ++q) {
    w.out[q] = b[q] / sumout;
    w.a[q] = b[q] / sumall;
  }
  return true;
}

// Whether the phases of W make the bulk of step i with proportions that are
// all zero or positive; a and out set unless justcheck. The filled phase
// sits at 0 by construction: below it by round-off only, it counts as 0.
bool stepmodes(pseudowork& w, int i, bool justcheck) {
  emvector b{};
  if (!combination(w, i, b)) return false;
  for (int j = 1; j <= w.C.n; ++j) {
    const int q = w.place[j];
    if (q == 0 || !(b[q] < 0)) continue;
    if (w.C.phase[j] != w.filled || b[q] < -fillroundoff) return false;
    b[q] = 0;
  }
  // Proportions that sum to nothing cannot be normalised: the step fails.
  return justcheck || proportions(w, b);
}

// C of the phases at the present unknowns, per bulk atom. A phase with a
// bulk component that is no phase of the modes (a chemical-potential or
// activity-variable phase) leaves the counts apart.
void loadcolumns(pseudowork& w) {
  makec(w.phases, w.C);
  w.at = phaseatoms(w.phases);
  if (w.at.n != ncolc) {
    std::string s;
    addwholetoline(4, s, w.at.n);
    addwholetoline(4, s, ncolc);
    conwrite(s + "\n");
    bombout("makepseudo", "dimensions do not match", yourfault);
  }
  for (int j = 1; j <= w.C.n; ++j)
    for (int ri = 1; ri <= nbulk; ++ri) w.C.cm[ri][j] /= w.at.bulk[j];
}

// The standard deviation of each proportion of step i (divariant): the
// proportions at each solved unknown moved by 0.005 give their
// derivatives, and the covariance of the unknowns carries through them.
void modederivs(const pseudowork& w, int i, real* sd) {
  eqtables& q = eqtab;
  static pseudowork moved;
  const eqvector saved = q.xvec;
  static real d[maxcomp + 2][maxeq + 1];
  for (int k = 1; k <= q.nx; ++k) {
    if (!q.xfree[k]) continue;
    q.xvec[k] += 0.005L;
    moved.phases = w.phases;
    loadcolumns(moved);
    q.xvec[k] -= 0.005L;
    clearW(moved);
    for (int j = 1; j <= moved.C.n; ++j) takeW(moved, j);
    emvector b{};
    const bool ok = combination(moved, i, b) && proportions(moved, b);
    for (int j = 1; j <= w.nw; ++j) d[j][k] = ok ? (moved.a[j] - w.a[j]) / 0.005L : 0;
  }
  q.xvec = saved;
  for (int ri = 1; ri <= w.nw; ++ri) {
    real v = 0;
    for (int k = 1; k <= q.nx; ++k)
      for (int l = 1; l <= q.nx; ++l)
        if (q.xfree[k] && q.xfree[l]) v += d[ri][k] * xcov[k][l] * d[ri][l];
    sd[ri] = std::sqrt(v);
  }
}

// Whether the point has the covariance of its unknowns: none with activity
// or chemical-potential variables or after a singular Jacobian.
bool covariancepropagated() {
  if (nlna != 0 || nmu != 0) return false;
  for (int k = 1; k <= eqtab.nx; ++k)
    if (eqtab.xfree[k] && xsd[k] == sdunknown) return false;
  return true;
}

// ---- writers ----------------------------------------------------------------------------------
void thermoheads(std::string& line) {
  if (scr.calcsv == yes)
    for (const char* s : {"G", "S", "V"}) addtoline(s, 11, line);
  else if (calcset.calcg == yes)
    addtoline("G", 11, line);
}

// G of each phase (calcg), and with calcsv also S, V and H; G by the same
// route either way, so that calcsv only adds to what is printed.
void phasetotals(pseudowork& w, real P, real T) {
  if (calcset.calcg == yes) w.g = phasegibbs(w.phases, eqtab.xvec, P, T, xco2, xh2o);
  if (scr.calcsv == yes) w.svgh = phasegsvh(w.phases, eqtab.xvec, P, T, xco2, xh2o);
}

// The assemblage's totals over the phases of W from a; appends G (and S, V).
void assemblagetotals(const pseudowork& w, std::string& line) {
  gassemblage = sassemblage = vassemblage = hassemblage = 0;
  if (scr.calcsv != yes && calcset.calcg != yes) return;
  const bool sv = scr.calcsv == yes;
  const emvector& g = calcset.calcg == yes ? w.g : w.svgh.g;
  for (int j = 1; j <= w.C.n; ++j) {
    const int q = w.place[j];
    if (q == 0) continue;
    const int k = w.C.pos[j];
    const real f = w.a[q] / w.at.all[j];
    gassemblage += f * g[k];
    if (!sv) continue;
    sassemblage += f * w.svgh.s[k];
    vassemblage += f * w.svgh.v[k];
    hassemblage += f * w.svgh.h[k];
  }
  const real ba = eqtab.bulkatoms;
  gassemblage *= ba;
  sassemblage *= ba;
  vassemblage *= ba;
  hassemblage *= ba;
  addrealtoline(5, true, 11, line, gassemblage);
  if (!sv) return;
  addrealtoline(6, true, 11, line, sassemblage);
  addrealtoline(5, true, 11, line, vassemblage);
}

// The box line of the drawing program: P, T (and the place in the bulk
// range), then each column's name and mode.
void boxline(const pseudowork& w, real P, real T, int ncol, bool withbulkx) {
  std::string line = "{{" + realstring(3, true, P) + ", " + realstring(2, true, T - kelvin) + ", " +
                     (withbulkx && calcset.nbulks > 1 ? realstring(3, true, bulkx) : std::string("0")) + "}";
  for (int j = 1; j <= ncol; ++j) {
    line += ", {";
    const int q = w.place[j];
    if (q == 0)
      line += "\"" + w.C.names[j] + "\", 0";
    else if (!nofield(w.C.names[j]))
      line += "\"" + w.C.names[j] + "\", " + realstring(5, true, w.out[q]);
    line += "}";
  }
  putstr(1, line + "}, ", 1, mpx);
}

void rbirule(int before) { putstr(before, "% " + std::string(66, '='), 1, mlog); }


// ---- the univariant case ------------------------------------------------------------------------
// The coefficient of each column from the reaction of the assemblage.
void columncoefficients(pseudowork& w, const assemblagereactiontype& rx) {
  namestrings names = rx.names;
  emvector coefs = rx.coef;
  if (calcset.exbuff == yes) {
    int k = 0;
    for (int e = 1; e <= w.C.n + 2 && e <= rx.n; ++e) {
      if (rx.names[e] == "H2O" || rx.names[e] == "CO2") continue;
      ++k;
      names[k] = rx.names[e];
      coefs[k] = rx.coef[e];
    }
  }
  real big = 0;
  for (int j = 1; j <= w.C.n; ++j) {
    w.coef[j] = coefs[w.C.pos[j]];
    w.C.names[j] = names[w.C.pos[j]];
    big = std::max(big, std::fabs(w.coef[j]));
  }
  int p = 0;
  for (int j = 1; j <= w.C.n; ++j) {
    if (std::fabs(w.coef[j]) < 1e-8L * big) w.coef[j] = macheps;
    if (w.coef[j] > 0) ++p;
  }
  if (w.C.n - p > p)
    for (int j = 1; j <= w.C.n; ++j) w.coef[j] = -w.coef[j];
}

int positives(const pseudowork& w) {
  int p = 0;
  for (int j = 1; j <= w.C.n; ++j)
    if (w.coef[j] > 0) ++p;
  return p;
}

// The phases that make the bulk on one side of a univariant reaction: one
// per independent component, fewer than the bulk components when all the
// phases lie in a reduced system (an olivine, a wadsleyite and a
// ringwoodite on the orthosilicate join span two of SiO2, MgO, FeO).
int sidecolumns() { return nbulk - rankdeficit; }

// W: the columns of one sign (sign > 0: positive), then those of the
// other sign or zero other than t.
void sideW(pseudowork& w, int sign, int t) {
  clearW(w);
  for (int j = 1; j <= w.C.n; ++j)
    if (sign * w.coef[j] > 0) takeW(w, j);
  for (int j = 1; j <= w.C.n; ++j)
    if (j != t && sign * w.coef[j] <= 0) takeW(w, j);
}

bool univariantstatus(pseudowork& w, int i) {
  const int p = positives(w);
  if (p == w.C.n - 1) {
    clearW(w);
    for (int j = 1; j <= w.C.n; ++j)
      if (w.coef[j] > 0) takeW(w, j);
    return stepmodes(w, i, true);
  }
  for (int t = 1; t <= w.C.n; ++t) {
    if (w.coef[t] >= 0) continue;
    sideW(w, 1, t);
    if (w.nw != sidecolumns()) return false;
    if (stepmodes(w, i, true)) return true;
  }
  return false;
}

void univariantrbi(const pseudowork& w, bool sideone) {
  const bool eb = calcset.exbuff == yes;
  std::string line;
  if (sideone) {
    rbirule(1);
    line = "%      ";
    for (int j = 1; j <= w.C.n; ++j)
      if (!nofield(w.C.names[j])) addtoline(w.C.names[j], 10, line);
    if (eb) addtoline("fluid", 10, line);
    putstr(0, line, 1, mlog);
    line = "rbi yes";
  } else {
    line = std::string(7, ' ');
  }
  for (int j = 1; j <= w.C.n; ++j) {
    const int q = w.place[j];
    if (q == 0)
      addtoline("0", 10, line);
    else if (eb)
      addrealtoline(6, true, 10, line, w.out[q] / 1.01L);
    else if (!nofield(w.C.names[j]))
      addrealtoline(6, true, 10, line, w.out[q]);
  }
  if (eb) addrealtoline(6, true, 10, line, 0.01L);
  if (sideone) {
    putstr(0, line, 1, mlog);
    return;
  }
  putstr(0, line + "  %  YOU make linear combination...", 1, mlog);
  rbicompositions(w.phases, npure, eb);
  rbirule(0);
}

// The mode line of a side that holds the bulk, with its box, totals and
// rbi lines.
void univariantline(pseudowork& w, std::string first, bool sideone, real P, real T, bitset m) {
  const int D = calcset.calcg == yes ? 5 : 4;
  std::string line = std::move(first);
  for (int j = 1; j <= w.C.n; ++j) {
    if (excessmode(w, j)) continue;
    const int q = w.place[j];
    if (q == 0)
      line += std::string(8, ' ');
    else if (!nofield(w.C.names[j]))
      addrealtoline(D, true, 8, line, w.out[q]);
  }
  if (scr.modebox == yes) boxline(w, P, T, w.C.n, false);
  assemblagetotals(w, line);
  putstr(0, line, 1, m);
  if (calcset.printbulkinfo == yes) univariantrbi(w, sideone);
}

// One side: each column of sign `sign` left out in turn until the rest
// holds the bulk.
void univariantside(pseudowork& w, int i, int sign, real P, real T, bitset m) {
  for (int t = 1; t <= w.C.n; ++t) {
    if (-sign * w.coef[t] <= 0) continue;
    sideW(w, sign, t);
    if (w.nw != sidecolumns()) {
      std::string line;
      if (sign > 0 && calcset.nbulks > 1)
        addwholetoline(6, line, i);
      else
        line = "    ";
      for (int j = 1; j <= w.C.n; ++j) addtoline("?", 8, line);
      putstr(0, line, 1, tablemask(m13));
      return;
    }
    if (!stepmodes(w, i, false)) continue;
    std::string first(8, ' ');
    if (sign > 0 && calcset.nbulks > 1) {
      first.clear();
      addrealtoline(5, true, 8, first, bulkx);
    }
    univariantline(w, first, sign > 0, P, T, m);
    return;
  }
}

bool univariant(pseudowork& w, const assemblagereactiontype& rx, real P, real T) {
  columncoefficients(w, rx);
  const bitset m = tablemask(calcset.printbulkinfo == yes ? mconsole | mout : m13);
  bool any = false;
  for (int i = 1; i <= calcset.nbulks; ++i) {
    if (!univariantstatus(w, i)) continue;
    phasetotals(w, P, T);
    if (!any) {
      std::string line;
      addtoline("mode", 8, line);
      for (int j = 1; j <= w.C.n; ++j)
        if (!excessmode(w, j) && !nofield(w.C.names[j])) addtoline(w.C.names[j], 8, line);
      thermoheads(line);
      putstr(1, line, 1, m);
    }
    any = true;
    univariantside(w, i, 1, P, T, m);
    univariantside(w, i, -1, P, T, m);
  }
  return any;
}

// ---- the divariant case ---------------------------------------------------------------------------
void divariantrbi(const pseudowork& w) {
  rbirule(1);
  std::string line = "%      ";
  for (int j = 1; j <= w.C.n; ++j)
    if (!nofield(w.C.names[j])) addtoline(w.C.names[j], 10, line);
  putstr(0, line, 1, mlog);
  line = "rbi yes";
  for (int j = 1; j <= w.C.n; ++j)
    if (!nofield(w.C.names[j])) addrealtoline(6, true, 10, line, w.out[j]);
  putstr(0, line + "      % 1", 1, mlog);
  rbicompositions(w.phases, npure - nmu, false);
  rbirule(0);
}

void divariantstep(pseudowork& w, int i, bool first, real P, real T) {
  eqtables& q = eqtab;
  const bitset m = tablemask(m13);
  const int ncol = w.C.n - nmu;
  if (first) {
    std::string line;
    addtoline("mode", -8, line);
    for (int j = 1; j <= ncol; ++j)
      if (!excessmode(w, j) && !nofield(w.C.names[j])) addtoline(w.C.names[j], 10, line);
    thermoheads(line);
    putstr(1, line, 1, m);
  }
  std::string line(8, ' ');
  if (calcset.nbulks > 1) {
    line.clear();
    addrealtoline(5, true, 8, line, bulkx);
  }
  if (nmu > 0) {
    real s = 0;
    for (int j = 1; j <= ncol; ++j) s += w.out[j];
    for (int j = 1; j <= w.C.n; ++j) w.out[j] /= s;
  }
  for (int j = 1; j <= ncol; ++j)
    if (!excessmode(w, j) && !nofield(w.C.names[j])) addrealtoline(4, false, 10, line, w.out[j]);
  if (scr.modebox == yes) boxline(w, P, T, ncol, true);
  phasetotals(w, P, T);
  assemblagetotals(w, line);
  // An assemblage with a phase that holds a component the bulk lacks makes
  // the rock only with that phase at 0: the assemblage without it is
  // compared on its own.
  if (calcset.calcg == yes && calcset.dogminflag == yes && !leftout(w.phases)) {
    // a phase of no amount is not in the rock
    bemvector rock = w.phases;
    for (int j = 1; j <= w.C.n; ++j)
      if (std::fabs(w.a[j]) < nomode) rock[w.C.phase[j]] = false;
    comparegmin(gassemblage, rock);
    if (nplist * ntlist == 1) storeequilibrium(w.phases, gassemblage, w.a, w.C.n);
  }
  if (calcset.calcg == yes && calcset.nbulks == 1)
    putstr(0,
           "{" + realstring(2, true, P) + "," + realstring(1, true, T - kelvin) + "," +
               realstring(5, true, gassemblage) + "},",
           1, mpx);
  putstr(0, line, 1, m);
  if (calcset.calcsdnle == yes && covariancepropagated()) {
    real sd[maxcomp + 2] = {};
    modederivs(w, i, sd);
    line = " sd ";
    for (int j = 1; j <= w.C.n; ++j) addrealtoline(3, true, 8, line, sd[j]);
    putstr(0, line, 1, m);
  }
  q.nmode = w.C.n;
  for (int j = 1; j <= w.C.n; ++j) q.xvec[q.nx + j] = xsol[q.nx + j] = w.out[j];
  if (calcset.printbulkinfo == yes && scr.fractionation != yes) divariantrbi(w);
}

bool divariant(pseudowork& w, real P, real T) {
  clearW(w);
  for (int j = 1; j <= w.C.n; ++j) takeW(w, j);
  bool any = false;
  for (int i = 1; i <= calcset.nbulks; ++i) {
    if (!stepmodes(w, i, false)) continue;
    divariantstep(w, i, !any, P, T);
    any = true;
  }
  return any;
}

// The work of a call: every field is set before it is read, so the large
// matrices are not cleared at each point.
pseudowork& work() {
  static pseudowork w;
  return w;
}

}  // namespace

pseudoresult makepseudo(const bemvector& phases, const assemblagereactiontype& reaction, real P, real T,
                        int16 filled) {
  pseudowork& w = work();
  w.phases = phases;
  w.filled = filled;
  loadcolumns(w);
  const int v = 2 + nbulk - ncolc - rankdeficit;
  if (v == 3) bombout("makepseudo", "bogus trivariant call", yourfault);
  if (v == 1) {
    const bool found = univariant(w, reaction, P, T);
    return {found, found};
  }
  if (v == 2) return {divariant(w, P, T), false};
  return {};
}

namespace {

bool anystep(pseudowork& w, const bemvector& phases) {
  w.phases = phases;
  w.filled = 0;
  loadcolumns(w);
  const int v = 2 + nbulk - ncolc - rankdeficit;
  if (v == 1) {
    columncoefficients(w, assemblagereaction(phases, false));
    for (int i = 1; i <= calcset.nbulks; ++i)
      if (univariantstatus(w, i)) return true;
    return false;
  }
  if (v != 2) return true;
  clearW(w);
  for (int j = 1; j <= w.C.n; ++j) takeW(w, j);
  for (int i = 1; i <= calcset.nbulks; ++i)
    if (stepmodes(w, i, true)) return true;
  return false;
}

}  // namespace

bool makesrock(const bemvector& phases) {
  // The steps tried set the bulk of the point; the point's writers read it.
  const real x = bulkx, atoms = eqtab.bulkatoms;
  real cur[maxcomp + 1];
  std::copy(std::begin(bulkcur), std::end(bulkcur), std::begin(cur));
  const bool rock = anystep(work(), phases);
  bulkx = x;
  eqtab.bulkatoms = atoms;
  std::copy(std::begin(cur), std::end(cur), std::begin(bulkcur));
  return rock;
}

bulkshare lowestshare(const bemvector& phases, real* shares) {
  pseudowork& w = work();
  w.phases = phases;
  w.filled = 0;
  loadcolumns(w);
  clearW(w);
  for (int j = 1; j <= w.C.n; ++j) takeW(w, j);
  emvector b{};
  bulkshare s;
  if (!combination(w, 1, b) || !proportions(w, b)) return s;
  for (int j = 1; j <= w.C.n; ++j) {
    if (shares != nullptr) shares[w.C.phase[j]] = w.out[j];
    if (!s.found || w.out[j] < s.share) {
      s.found = true;
      s.share = w.out[j];
      s.name = w.C.names[j];
    }
  }
  return s;
}

}  // namespace pg
