// What a minimisation keeps of a solved equilibrium. The lowest G of a rock
// is a stable equilibrium: each solution phase lies outside its spinodal
// (its Gibbs energy is convex in its compositional variables), and no two
// phases of one a-x model share a composition (they would be one phase).
// An equilibrium of phases that unmix solves the same equations but is no
// such rock. Two phases of one model are tried once more from compositions
// set apart, where the solver finds the two sides of the gap. P in kbar, T
// in K, energies in kJ.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "equilibria/equilibria.hpp"
#include "numeric/numeric.hpp"
#include "thermo/activity.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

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

}  // namespace

unstable judgestability(real P, real T, bool pairsonly) {
  const eqtables& q = eqtab;
  int first[maxss + 1];
  const int n = solutionphases(first);
  bool paired[maxss + 1] = {};
  for (int a = 1; a <= n; ++a) {
    const int16 pa = q.emphase[first[a]];
    const eqvector xa = phasevariables(first[a]);
    for (int b = a + 1; b <= n; ++b) {
      const int16 pb = q.emphase[first[b]];
      if (!samemodel(prec1[pa], prec1[pb])) continue;
      paired[a] = paired[b] = true;
      const eqvector xb = phasevariables(first[b]);
      real gap = 0;
      for (int v = 1; v <= prec1[pa].nvar; ++v) gap = std::max(gap, std::fabs(xa[v] - xb[v]));
      if (gap < 1e-4L) return unstable{2, pa, pb};
    }
    if ((paired[a] || !pairsonly) && !convex(pa, xa, P, T)) return unstable{1, pa, 0};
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

bool spreadcopies(eqvector& x, bool reversed) {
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
    // compositional variables (order variables stay where they start);
    // reversed, member c + 1 - i there
    for (int i = 1; i <= nc; ++i) {
      const int k = first[group[reversed ? nc + 1 - i : i]];
      const ptype1& ph = prec1[q.emphase[k]];
      eqvector y = phasevariables(k);
      for (int v = 1; v <= ph.nvar; ++v)
        if (!ph.vars[v].isq) y[v] = ph.vars[v].lo + (ph.vars[v].hi - ph.vars[v].lo) * (i - 0.5L) / nc;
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
