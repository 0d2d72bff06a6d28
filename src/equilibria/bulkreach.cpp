// What the phases of an equilibrium with the bulk can make of the bulk of
// the point, whatever their compositions within their ranges: a linear
// program over the amount of each phase (formula units) and, in a solution
// phase, the amount of each variable (formula units times the variable),
// in which the composition of a solution phase is linear wherever its
// end-member proportions are linear in its variables. Its rows: the bulk
// made exactly (one per bulk component); every limit row of a phase (a site
// fraction at or above 0) and every variable within the range the solver
// keeps it in, both as amounts; every phase's amount at or above 0.
// A margin m taken from every such row and maximised gives, where some
// rock of the phases holds the bulk, the one whose least site amount is
// the largest: all its site fractions above 0.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "numeric/numeric.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

// A misfit of the bulk (fractions of it, summed over the components) above
// this is no rock of the phases: far beyond round-off, and beyond what a
// solve that converges leaves of its mass balance.
constexpr real misfitlimit = 1e-5L;

// End-member proportion t = alpha + sum_w beta[w] x_w of a phase with nvar
// variables; false where a summand multiplies two of its factors.
bool linearterm(const termtype& t, real& alpha, real* beta, int nvar) {
  alpha = 0;
  for (int w = 1; w <= nvar; ++w) beta[w] = 0;
  for (int a = 1; a <= t.n; ++a) {
    const sxtermtype& s = t.sx[a];
    if (s.factor == 0) continue;
    if (s.n > 1) return false;
    if (s.n == 0) {
      alpha += s.factor;
      continue;
    }
    const xtermtype& f = s.x[1];
    alpha += s.factor * f.cnum / f.cden;
    for (int k = 1; k <= f.nf; ++k) beta[f.fvar[k]] += s.factor * f.fnum[k] / f.fden[k];
  }
  return true;
}

// The program's columns: the amount of each mode, the amount of each free
// variable above the low end of its range, the margin.
struct layout {
  int amount[maxeq + 1]{};
  int var[maxeq + 1]{};
  real lo[maxeq + 1]{}, hi[maxeq + 1]{};
  int n = 0, margin = 0;
  // alpha and beta of each end-member of each solution mode
  real alpha[maxeq + 1][maxssem + 1]{};
  real beta[maxeq + 1][maxssem + 1][maxssvar + 1]{};
};

// The mode whose variables hold unknown j (a composition), 0 for none.
int modeofunknown(const eqtables& q, int j) {
  for (int m = 1; m <= q.nmodess; ++m)
    if (j >= q.modexbase[m] && j < q.modexbase[m] + prec1[q.modephase[m]].nvar) return m;
  return 0;
}

bool takecolumns(const eqtables& q, layout& L) {
  for (int m = 1; m <= q.nmode; ++m) {
    L.amount[m] = ++L.n;
    if (m > q.nmodess) continue;
    const ptype1& ph = prec1[q.modephase[m]];
    for (int v = 1; v <= ph.nend; ++v)
      if (!linearterm(ph.p[v], L.alpha[m][v], L.beta[m][v], ph.nvar)) return false;
    for (int w = 1; w <= ph.nvar; ++w) {
      const int i = q.modexbase[m] + w - 1;
      if (!q.xfree[i]) continue;
      L.var[i] = ++L.n;
      const real a = -q.xoffset[i] / q.xscale[i], b = (1 - q.xoffset[i]) / q.xscale[i];
      L.lo[i] = std::min(a, b);
      L.hi[i] = std::max(a, b);
    }
  }
  L.margin = ++L.n;
  return true;
}

// Adds c times unknown j (own units) of mode m, as amounts, to row r: c lo
// on the amount and c on the variable's column when free, c x on the
// amount when held.
void addunknown(const eqtables& q, const layout& L, lpproblem& p, int r, int m, int j, real c) {
  if (L.var[j] != 0) {
    p.a(r, L.amount[m]) += c * L.lo[j];
    p.a(r, L.var[j]) += c;
  } else {
    p.a(r, L.amount[m]) += c * q.xvec[j];
  }
}

int limitrowcount(const eqtables& q) {
  int n = 0;
  for (int rw = 1; rw <= q.nvarlim; ++rw)
    for (int j = 3; j <= q.nx; ++j)
      if (q.varlimnum[rw][j] != 0) {
        ++n;
        break;
      }
  return n;
}

void massrows(const eqtables& q, const layout& L, lpproblem& p) {
  int r = 0;
  for (int16 ci = 1; ci <= rl.ncomp; ++ci) {
    if (!inbulk[ci]) continue;
    ++r;
    p.b(r) = bulkcur[r];
    for (int m = 1; m <= q.nmode; ++m) {
      if (m > q.nmodess) {
        p.a(r, L.amount[m]) = static_cast<real>(prec0[q.modephase[m]].comp[ci]) / rl.cdiv[ci];
        continue;
      }
      const ptype1& ph = prec1[q.modephase[m]];
      for (int v = 1; v <= ph.nend; ++v) {
        const real c = static_cast<real>(ph.em[v].comp[ci]) / rl.cdiv[ci];
        if (c == 0) continue;
        p.a(r, L.amount[m]) += c * L.alpha[m][v];
        for (int w = 1; w <= ph.nvar; ++w)
          if (L.beta[m][v][w] != 0) addunknown(q, L, p, r, m, q.modexbase[m] + w - 1, c * L.beta[m][v][w]);
      }
    }
  }
}

// The rows at or above 0 (less the margin), from row r on; the margin at
// most 1.
void rangerows(const eqtables& q, const layout& L, lpproblem& p, int r) {
  for (int rw = 1; rw <= q.nvarlim; ++rw) {
    int m = 0;
    for (int j = 3; j <= q.nx && m == 0; ++j)
      if (q.varlimnum[rw][j] != 0) m = modeofunknown(q, j);
    if (m == 0) continue;
    ++r;
    p.a(r, L.amount[m]) = static_cast<real>(q.varlimnum[rw][q.nx + 1]) / q.varlimden[rw][q.nx + 1];
    for (int j = 3; j <= q.nx; ++j)
      if (q.varlimnum[rw][j] != 0)
        addunknown(q, L, p, r, m, j, static_cast<real>(q.varlimnum[rw][j]) / q.varlimden[rw][j]);
    p.a(r, L.margin) = -1;
  }
  for (int m = 1; m <= q.nmode; ++m) {
    p.a(++r, L.amount[m]) = 1;
    p.a(r, L.margin) = -1;
    if (m > q.nmodess) continue;
    for (int w = 1; w <= prec1[q.modephase[m]].nvar; ++w) {
      const int i = q.modexbase[m] + w - 1;
      if (L.var[i] == 0) continue;
      p.a(++r, L.var[i]) = 1;
      p.a(r, L.margin) = -1;
      p.a(++r, L.amount[m]) = L.hi[i] - L.lo[i];
      p.a(r, L.var[i]) = -1;
      p.a(r, L.margin) = -1;
    }
  }
  p.a(++r, L.margin) = -1;
  p.b(r) = -1;
}

// The rock of the program's optimum as unknowns: the compositions in own
// units, the modes as proportions of the rock (summing to 1).
void rockof(const eqtables& q, const layout& L, const lpresult& res, bulkreach& out) {
  auto z = [&res](int col) { return res.z[static_cast<std::size_t>(col)]; };
  real sum = 0;
  for (int m = 1; m <= q.nmode; ++m) {
    const real t = z(L.amount[m]);
    real normaliser = 0;
    if (m > q.nmodess) {
      normaliser = prec0[q.modephase[m]].normaliser;
    } else {
      const ptype1& ph = prec1[q.modephase[m]];
      for (int w = 1; w <= ph.nvar; ++w) {
        const int i = q.modexbase[m] + w - 1;
        out.own[i] = L.var[i] != 0 ? L.lo[i] + z(L.var[i]) / t : q.xvec[i];
      }
      for (int v = 1; v <= ph.nend; ++v) {
        real pv = L.alpha[m][v];
        for (int w = 1; w <= ph.nvar; ++w) pv += L.beta[m][v][w] * out.own[q.modexbase[m] + w - 1];
        normaliser += pv * ph.em[v].normaliser;
      }
    }
    out.own[q.nx + m] = t * normaliser;
    sum += out.own[q.nx + m];
  }
  for (int m = 1; m <= q.nmode; ++m) out.own[q.nx + m] /= sum;
}

}  // namespace

bulkreach reachbulk() {
  const eqtables& q = eqtab;
  bulkreach out;
  // Only the plain mass balance: every phase's mode free, no buffered or
  // excess phases, no activity or chemical-potential variables.
  if (calcset.usebulk != yes || calcset.exbuff == yes || nlna != 0 || nmu != 0 || nphexcesso != 0 ||
      h2oco2excess)
    return out;
  for (int m = 1; m <= q.nmode; ++m)
    if (!q.xfree[q.nx + m]) return out;
  static layout L;
  L = layout{};
  if (!takecolumns(q, L)) return out;
  int nge = limitrowcount(q) + 1 + q.nmode;
  for (int m = 1; m <= q.nmodess; ++m) {
    for (int w = 1; w <= prec1[q.modephase[m]].nvar; ++w)
      if (L.var[q.modexbase[m] + w - 1] != 0) nge += 2;
  }
  static lpproblem p;
  static lpwork work;
  p.reset(nbulk, nge, L.n);
  p.feastol = misfitlimit;
  p.c(L.margin) = 1;
  massrows(q, L, p);
  rangerows(q, L, p, nbulk);
  const lpresult res = lpsolve(p, work);
  if (res.status == lpstatus::infeasible) {
    out.known = true;
    out.made = false;
    return out;
  }
  if (res.status != lpstatus::optimal) return out;
  out.known = true;
  out.margin = res.z[static_cast<std::size_t>(L.margin)];
  if (out.margin > 0) rockof(q, L, res, out);
  return out;
}

}  // namespace pg
