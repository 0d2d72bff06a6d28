// What a minimisation keeps of a solved equilibrium. The lowest G of a rock
// is a stable equilibrium: each solution phase lies outside its spinodal
// (its Gibbs energy is convex in its compositional variables), and no two
// phases of one a-x model share a composition (they would be one phase).
// An equilibrium of phases that unmix solves the same equations but is no
// such rock. Two phases of one model are tried once more from compositions
// set apart, where the solver finds the two sides of the gap. P in kbar, T
// in K, energies in kJ.
#include <cmath>
#include <iterator>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "equilibria/equilibria.hpp"
#include "numeric/numeric.hpp"
#include "thermo/activity.hpp"
#include "thermo/equations.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

// Two phases of one a-x model closer than this in each variable are one
// phase: 1e-4 in a minimisation; 1e-6 outside one, where a pair's point has
// been taken onto its root by Newton steps, which tell the two sides of a
// solvus next to its crest from the one composition.
real onephasegap(bool pairsonly) { return pairsonly ? 1e-6L : 1e-4L; }

// Two solution phases of one a-x model: the same end-members in order.
bool samemodel(const ptype1& a, const ptype1& b) {
  if (a.nend != b.nend || a.nvar != b.nvar) return false;
  for (int j = 1; j <= a.nend; ++j)
    if (a.em[j].name != b.em[j].name) return false;
  return true;
}

// Proportions linear in the variables (no summand with two factors that
// hold variables): the composition is then linear in them, and convexity of
// G in the variables is stability against unmixing.
bool linearmodel(const ptype1& ph) {
  for (int j = 1; j <= ph.nend; ++j)
    for (int i = 1; i <= ph.p[j].n; ++i) {
      int withvars = 0;
      for (int f = 1; f <= ph.p[j].sx[i].n; ++f) withvars += ph.p[j].sx[i].x[f].nf > 0 ? 1 : 0;
      if (withvars > 1) return false;
    }
  return true;
}

// The part of G per formula unit that is not linear in the variables,
// sum_j p_j RT ln a_j (kJ), at x[1..nvar]; false where a site fraction or an
// activity is not above 0.
bool mixinggibbs(int16 p, const eqvector& x, real P, real T, real& g) {
  const ptype1& ph = prec1[p];
  for (int i = 1; i <= ph.nsf; ++i)
    if (!(calcterm(ph.sf[i], x, 1) > 0)) return false;
  emvector a{}, sda{};
  phaseactivities(p, x, a, P, T, sda);
  g = 0;
  for (int j = 1; j <= ph.nend; ++j) {
    if (!(a[j] > 0)) return false;
    g += calcterm(ph.p[j], x, 1) * gasconstant * T * std::log(a[j]);
  }
  return true;
}

// Whether G of phase p is convex at x: its Hessian in the variables, by
// central differences, passes a Cholesky factorisation. A phase too near
// the edge of its range for the differences counts as convex (ideal mixing
// rules there).
bool convex(int16 p, const eqvector& x, real P, real T) {
  const ptype1& ph = prec1[p];
  const int n = ph.nvar;
  if (n == 0 || ph.isfluid || ph.isaq || !linearmodel(ph)) return true;
  real h = 1e-4L;
  real H[maxssvar + 1][maxssvar + 1];
  auto g = [&](int i, real si, int j, real sj, real& v) {
    eqvector y = x;
    if (i > 0) y[i] += si * h;
    if (j > 0) y[j] += sj * h;
    return mixinggibbs(p, y, P, T, v);
  };
  for (int tries = 0;; ++tries, h /= 4) {
    if (tries == 8) return true;
    real g0 = 0;
    bool ok = g(0, 0, 0, 0, g0);
    for (int i = 1; i <= n && ok; ++i)
      for (int j = i; j <= n && ok; ++j) {
        real pp = 0, pm = 0, mp = 0, mm = 0;
        if (i == j) {
          ok = g(i, 1, 0, 0, pp) && g(i, -1, 0, 0, mm);
          H[i][i] = (pp - 2 * g0 + mm) / (h * h);
        } else {
          ok = g(i, 1, j, 1, pp) && g(i, 1, j, -1, pm) && g(i, -1, j, 1, mp) && g(i, -1, j, -1, mm);
          H[i][j] = H[j][i] = (pp - pm - mp + mm) / (4 * h * h);
        }
      }
    if (ok) break;
  }
  return cholfactor(H, n);
}

// The variables of the solution phase of end-member k of the equilibrium,
// from xvec in own units.
eqvector phasevariables(int k) {
  const eqtables& q = eqtab;
  eqvector x{};
  for (int v = 1; v <= prec1[q.emphase[k]].nvar; ++v) x[v] = q.xvec[q.emxbase[k] + v - 1];
  return x;
}

// The first end-member of each solution phase of the equilibrium.
int solutionphases(int* first) {
  int n = 0;
  for (int k = 1; k <= rl.nem; ++k)
    if (eqtab.emin[k]) first[++n] = k;
  return n;
}

// The largest difference between the variables of the phases of end-members
// ka and kb, from x (own units).
real variablegap(int ka, int kb, const eqvector& x) {
  const eqtables& q = eqtab;
  real gap = 0;
  for (int v = 0; v < prec1[q.emphase[ka]].nvar; ++v)
    gap = std::max(gap, std::fabs(x[q.emxbase[ka] + v] - x[q.emxbase[kb] + v]));
  return gap;
}

// The least over the pairs of phases of one a-x model in the equilibrium of
// the largest difference between their variables, from u (solver units);
// 1 where there is no pair.
real pairgap(const eqvector& u) {
  const eqtables& q = eqtab;
  eqvector x = u;
  for (int i = 3; i <= q.nx; ++i)
    if (q.xfree[i]) x[i] = (u[i] - q.xoffset[i]) / q.xscale[i];
  int first[maxss + 1];
  const int n = solutionphases(first);
  real least = 1;
  for (int a = 1; a <= n; ++a)
    for (int b = a + 1; b <= n; ++b)
      if (samemodel(prec1[q.emphase[first[a]]], prec1[q.emphase[first[b]]]))
        least = std::min(least, variablegap(first[a], first[b], x));
  return least;
}

// Whether u (solver units) keeps every free unknown strictly inside its
// range and every site fraction of the equilibrium's phases above 0: there
// the equations are evaluated without a report.
bool evaluable(const eqvector& u) {
  const eqtables& q = eqtab;
  for (int i = 1; i <= q.nx + q.nmode; ++i)
    if (q.xfree[i] && !(u[i] > 0 && u[i] < 1)) return false;
  int first[maxss + 1];
  const int n = solutionphases(first);
  for (int a = 1; a <= n; ++a) {
    const int k = first[a];
    const ptype1& ph = prec1[q.emphase[k]];
    eqvector y{};
    for (int v = 1; v <= ph.nvar; ++v) {
      const int i = q.emxbase[k] + v - 1;
      y[v] = q.xfree[i] ? (u[i] - q.xoffset[i]) / q.xscale[i] : u[i];
    }
    for (int s = 1; s <= ph.nsf; ++s)
      if (!(calcterm(ph.sf[s], y, 1) > 0)) return false;
  }
  return true;
}

// One Newton step of the equations of eqtab at u (solver units): d solves
// J d = e through the singular values of J, those below 1e-12 of the
// largest dropped (the least-squares step where J is singular); the largest
// residual. False where the equations cannot be evaluated.
bool newtonstep(const eqvector& u, eqvector& d, real& largest) {
  eqproblem& q = eqtab;
  static eqmatrix jac;
  static eqvector e;
  int16 idx[maxeq + 1];
  int n = 0;
  for (int i = 1; i <= q.nx + q.nmode; ++i)
    if (q.xfree[i]) idx[++n] = static_cast<int16>(i);
  const int16 level = q.opt.infolevel;
  q.opt.infolevel = std::min<int16>(level, 1);
  const bool ok = nlefunc(q, u, jac, e);
  q.opt.infolevel = level;
  if (!ok || q.neqrows != n) return false;
  largest = 0;
  for (int j = 1; j <= n; ++j) largest = std::max(largest, std::fabs(e[j]));
  eqmatrix& U = q.work.U;
  eqmatrix& V = q.work.V;
  eqvector& w = q.work.w;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) U[i][j] = jac[i][j];
  svd(U, w, V, static_cast<int16>(n), static_cast<int16>(n));
  for (int i = 1; i <= q.nx + q.nmode; ++i) d[i] = 0;
  if (!(w[n] > 0)) return true;
  for (int j = 1; j <= n; ++j) {
    if (!(w[j] > 1e-12L * w[n])) continue;
    real ute = 0;
    for (int i = 1; i <= n; ++i) ute += U[i][j] * e[i];
    for (int k = 1; k <= n; ++k) d[idx[k]] += V[k][j] * ute / w[j];
  }
  return true;
}

}  // namespace

pairfinding pairroot() {
  eqtables& q = eqtab;
  constexpr int maxsteps = 100;
  // at u: the Newton step d, the largest residual and the largest change of
  // a free unknown in d (solver units, where a composition's range is 1)
  eqvector u = q.xvec, d{}, next{}, dnext{};
  real largest = 0, step = 0;
  if (!newtonstep(u, d, largest)) return pairfinding::noroot;
  for (int it = 1;; ++it) {
    const real last = step;
    step = 0;
    for (int i = 1; i <= q.nx + q.nmode; ++i)
      if (q.xfree[i]) step = std::max(step, std::fabs(d[i]));
    // At a root the steps shrink to round-off and then stop shrinking; next
    // to the one composition (a bifurcation) they shrink slowly, by a
    // constant factor, and take many steps to settle.
    if (step == 0 || it == maxsteps || (it > 1 && !(step < last))) break;
    // the step, halved until the residuals shrink where they can be evaluated
    bool moved = false;
    real t = 1, enext = 0;
    for (int halving = 0; halving < 30 && !moved; ++halving, t /= 2) {
      next = u;
      for (int i = 1; i <= q.nx + q.nmode; ++i)
        if (q.xfree[i]) next[i] = u[i] - t * d[i];
      moved = evaluable(next) && newtonstep(next, dnext, enext) && enext < largest;
    }
    if (!moved) break;
    u = next;
    d = dnext;
    largest = enext;
  }
  const real gap = pairgap(u);
  // Steps that stopped shrinking while large beside the gap, or larger than
  // the composition needs, never settled on a root.
  const bool settled = step <= std::min(1e-2L * gap, 1e-6L);
  if (!(largest <= 1e-12L)) return pairfinding::noroot;
  if (!settled || !(gap >= onephasegap(true))) return pairfinding::onecomposition;
  q.xvec = u;
  return pairfinding::root;
}

unstable judgestability(real P, real T, bool pairsonly) {
  const eqtables& q = eqtab;
  int first[maxss + 1];
  const int n = solutionphases(first);
  bool paired[maxss + 1] = {};
  for (int a = 1; a <= n; ++a) {
    const int16 pa = q.emphase[first[a]];
    for (int b = a + 1; b <= n; ++b) {
      const int16 pb = q.emphase[first[b]];
      if (!samemodel(prec1[pa], prec1[pb])) continue;
      paired[a] = paired[b] = true;
      if (variablegap(first[a], first[b], q.xvec) < onephasegap(pairsonly)) return unstable{2, pa, pb};
    }
    if ((paired[a] || !pairsonly) && !convex(pa, phasevariables(first[a]), P, T)) return unstable{1, pa, 0};
  }
  return unstable{};
}

unstable onephasepair() {
  const eqtables& q = eqtab;
  int first[maxss + 1];
  const int n = solutionphases(first);
  for (int a = 1; a <= n; ++a)
    for (int b = a + 1; b <= n; ++b) {
      const int16 pa = q.emphase[first[a]], pb = q.emphase[first[b]];
      if (samemodel(prec1[pa], prec1[pb])) return unstable{0, pa, pb};
    }
  return unstable{};
}

bool spreadcopies(eqvector& x, int spread, bool reversed) {
  // the outer copies' distance from the ends of the range in the later
  // spreads: near each end, where a solvus at low T holds its pair
  static constexpr real edges[] = {0.1L, 0.03L, 0.01L, 0.003L, 0.001L};
  static_assert(std::size(edges) + 1 == copyspreads);
  if (spread < 0 || spread >= copyspreads) return false;
  const eqtables& q = eqtab;
  int first[maxss + 1];
  const int n = solutionphases(first);
  bool done[maxss + 1] = {};
  bool moved = false;
  for (int a = 1; a <= n; ++a) {
    if (done[a]) continue;
    const ptype1& model = prec1[q.emphase[first[a]]];
    int group[maxss + 1], nc = 0;
    for (int b = a; b <= n; ++b)
      if (!done[b] && samemodel(model, prec1[q.emphase[first[b]]])) {
        group[++nc] = b;
        done[b] = true;
      }
    if (nc < 2) continue;
    // member i of c at the fraction (i - 1/2)/c of the range of each of its
    // compositional variables (order variables stay where they start), or
    // in a later spread from e to 1 - e in equal steps; reversed, member
    // c + 1 - i there
    for (int i = 1; i <= nc; ++i) {
      const real e = spread == 0 ? 0 : edges[spread - 1];
      const real f = spread == 0 ? (i - 0.5L) / nc : e + (1 - 2 * e) * (i - 1) / (nc - 1);
      const int k = first[group[reversed ? nc + 1 - i : i]];
      const ptype1& ph = prec1[q.emphase[k]];
      eqvector y = phasevariables(k);
      for (int v = 1; v <= ph.nvar; ++v)
        if (!ph.vars[v].isq) y[v] = ph.vars[v].lo + (ph.vars[v].hi - ph.vars[v].lo) * f;
      for (int s = 1; s <= ph.nsf; ++s)
        if (!(calcterm(ph.sf[s], y, 1) > 0)) return false;
      for (int v = 1; v <= ph.nvar; ++v) {
        const int u = q.emxbase[k] + v - 1;
        if (q.xfree[u]) x[u] = y[v] * q.xscale[u] + q.xoffset[u];
      }
      moved = true;
    }
  }
  return moved;
}

std::string unstabletext(const unstable& u, real P, real T) {
  const eqtables& q = eqtab;
  std::string where =
      realstring(2, true, P) + " kbar, " + realstring(1, true, T - kelvin) + static_cast<char>(0xA1) + "C";
  // the compositional variables and modes held at an isopleth value
  for (int i = 3; i <= q.nx + q.nmode; ++i)
    if (!q.xfree[i] && q.xiso[i] != 0)
      where += ", " + (i > q.nx ? "mode(" + q.xname[i].str() + ")" : q.xname[i].str()) + " " + valuetext(q.xguess[i]);
  const std::string a = prec1[u.a].name.str();
  if (u.kind == 3) return "  no equilibrium of " + a + " with " + prec1[u.b].name.str() + " at " + where;
  const std::string line = "  not an equilibrium at " + where + ": ";
  if (u.kind == 2) return line + a + " and " + prec1[u.b].name.str() + " are one phase";
  return line + a + " would unmix";
}

}  // namespace pg
