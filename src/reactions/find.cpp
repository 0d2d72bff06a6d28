// Where one reaction is in equilibrium (dG = 0) inside the window, solving
// for T at given P or for P at given T: a bracket analysis at the window
// ends, Newton steps kept inside the window, interval halving as the
// fallback. dG may turn back inside the window, so up to two solutions are
// returned, each with dG/dP and dG/dT there.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "control/windows.hpp"
#include "reactions/reactions.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr real nosolution = 1e21L;

// Which window ends a Newton step that leaves the window may be pulled back to (once).
enum class sides { both, lowonly, highonly };

struct search {
  int16 rxn;
  findtype kind;
  real P, T, xco2, xh2o;  // the variable not searched is held at its value
  real L = 0, H = 0;      // the window of the searched variable
  int ndec = 0;
  real eps = 0;  // step tolerance at the last point set
  sides side = sides::both;

  // g = dG at x, gd its derivative in the searched variable.
  void calc(real x, real& gd, real& g) const {
    real dgdp, dgdt;
    if (kind == findt) {
      reactiondg(rxn, dgdp, dgdt, P, x, xco2, xh2o, g);
      gd = dgdt;
    } else {
      reactiondg(rxn, dgdp, dgdt, x, T, xco2, xh2o, g);
      gd = dgdp;
    }
  }
  real g(real x) const {
    real gd, gx;
    calc(x, gd, gx);
    return gx;
  }
  // Step tolerance at x: absolute in T, relative above 1 kbar in P.
  void setlimit(real x) { eps = steptolerance(kind, x); }

  bool iterate(real& x);
  void solveinbracket(real& x, real a, real b);
  void intervalhalving(real& a, real& b, int n);
  void twosided(real& x1, real& x2);
};

// Newton from x. A step that leaves the window is pulled back to an end
// that side allows, once; a second such step, a derivative of exactly 0, or
// too many steps end the search with x = 1e21. A step converging outside
// [L, H] gives L - 1 or H + 1. A step below the tolerance is taken as
// convergence after a larger step; the first step from a start (or from the
// end a step was pulled back to) only when the step from where it leads is
// below the tolerance too: where dG is steep and strongly curved, as RT ln f
// near P = 0, that first step is tiny however far the root is.
bool search::iterate(real& x) {
  const int maxit = 3 * ndec + 9;
  bool clamped = false, out = false, flat = false, fresh = true, converged = false;
  int it = 0;
  real gd, gx;
  calc(x, gd, gx);
  for (;;) {
    ++it;
    if (gd == 0) {  // no Newton step from a flat point
      flat = out = true;
      break;
    }
    const real dx = -gx / gd;
    x += dx;
    setlimit(x);
    const bool small = std::fabs(dx) < eps;
    bool pulled = false;
    if (x < L || x > H) {
      if (clamped)
        out = true;
      else if (x < L && side != sides::highonly) {
        x = L;
        clamped = pulled = true;
      } else if (x > H && side != sides::lowonly) {
        x = H;
        clamped = pulled = true;
      } else {
        out = true;
      }
    }
    if (out) break;
    if (small && !fresh) {
      converged = true;
      break;
    }
    if (it > maxit) break;
    calc(x, gd, gx);
    if (small && (gx == 0 || (gd != 0 && std::fabs(gx / gd) < eps))) {
      converged = true;
      break;
    }
    fresh = pulled;
  }
  const bool ok = !flat && converged && L <= x && x <= H;
  if (!ok) {
    if (it > maxit || out)
      x = nosolution;
    else
      x = x < L ? L - 1 : H + 1;
  }
  return ok;
}

// Halvings that bring width down to about step (at least 2).
int halvings(real width, real step) {
  if (!(width > step)) return 2;
  return std::max(2, static_cast<int>(std::trunc(std::log2(width / step) + 1)));
}

void search::intervalhalving(real& a, real& b, int n) {
  real ga = g(a);
  if (samesign(ga, g(b))) bombout("interval halving", "same sign", myfault);
  for (int i = 1; i <= n; ++i) {
    const real m = (a + b) / 2;
    setlimit(m);
    const real gm = g(m);
    if (samesign(gm, ga)) {
      a = m;
      ga = gm;
    } else {
      b = m;
    }
    if (b - a < eps) break;
  }
}

// A root known to lie in [a, b]: Newton first, then Newton from a narrowed
// bracket, then halving alone.
void search::solveinbracket(real& x, real a, real b) {
  if (iterate(x) && a <= x && x <= b) return;
  setlimit(a);
  intervalhalving(a, b, halvings(b - a, 100 * eps));
  x = (a + b) / 2;
  if (iterate(x)) return;
  setlimit(a);
  intervalhalving(a, b, halvings(b - a, 2 * eps));
  x = (a + b) / 2;
}

// dG has the same sign at both ends and turns back towards 0 inside the
// window: Newton from each end, then a second root next to the first.
void search::twosided(real& x1, real& x2) {
  side = sides::highonly;
  x1 = L;
  const bool ok1 = iterate(x1);
  side = sides::lowonly;
  x2 = H;
  const bool ok2 = iterate(x2);
  bool close;
  if (ok1 && ok2) {
    close = std::fabs(x1 - x2) < 4 * eps;
  } else if (ok1) {
    close = true;
    x2 = x1;
  } else if (ok2) {
    close = true;
  } else {
    close = false;
    x1 = nosolution;
    x2 = -nosolution;
  }
  if (close) {  // one root, at x2: look on either side of it
    real xm = x2 + 4 * eps;
    if (!samesign(g(xm), g(H))) {
      side = sides::both;
      x1 = (H + xm) / 2;
      solveinbracket(x1, xm, H);
    } else {
      xm = std::max(x2 - 4 * eps, L);
      if (!samesign(g(xm), g(L))) {
        side = sides::both;
        x1 = (L + xm) / 2;
        solveinbracket(x1, L, xm);
      } else {
        x1 = x2;
      }
    }
  }
  if (x2 > x1) std::swap(x1, x2);
}

void find(int16 rxn, findtype kind, bool usestart, real P, real T, real xCO2, real xH2O, rootpair& s) {
  search f{rxn, kind, P, T, xCO2, xH2O};
  switch (kind) {
    case findt:
      f.L = tlow;
      f.H = thigh;
      f.ndec = tdec;
      break;
    case findp:
      f.L = plow;
      f.H = phigh;
      f.ndec = pdec - 1;
      break;
    default: bombout("find", "unimplemented", myfault);
  }
  const real L = f.L, H = f.H;
  if (usestart && !inrange(kind, s.x1)) {
    s.x1 = nosolution;
    s.x2 = -nosolution;
    return;
  }
  if (usestart) {
    f.side = sides::both;
    f.iterate(s.x1);
    s.x2 = -nosolution;
  } else {
    real gL, gdL, gH, gdH;
    f.calc(L, gdL, gL);
    f.calc(H, gdH, gH);
    const bool bracket = !samesign(gL, gH);
    // A root on an end within the step tolerance, where dG runs away from 0
    // into the window, brackets nothing: the search window has no room
    // beyond that end (the 10 C floor, the ceilings), so the end is the root
    // of a diagram's reaction. The average P and T take a reaction's
    // pressure as a number and the window as its bound: just outside stays
    // outside there.
    const bool endroot = !bracket && cmode != rockcalc;
    const bool onlow = endroot && gdL != 0 && samesign(gL, gdL) && std::fabs(gL / gdL) <= steptolerance(kind, L);
    const bool onhigh = endroot && gdH != 0 && !samesign(gH, gdH) && std::fabs(gH / gdH) <= steptolerance(kind, H);
    bool above = false, extremum = false;
    if (gdL > 0 && gdH > 0)
      above = gL < 0;
    else if (gdL < 0 && gdH < 0)
      above = gL > 0;
    else
      extremum = true;
    if (onlow || onhigh) {
      s.x1 = onlow ? L : H;
      s.x2 = -nosolution;
    } else if (bracket && samesign(gdL, gdH)) {
      f.side = sides::both;
      s.x1 = (L + H) / 2;
      f.solveinbracket(s.x1, L, H);
      s.x2 = -nosolution;
    } else if (bracket && samesign(gL, gdL)) {
      // dG turns inside: the root is on the way down from H
      f.side = sides::lowonly;
      s.x1 = H;
      f.solveinbracket(s.x1, L, H);
      s.x2 = L - 1;
    } else if (bracket) {
      f.side = sides::highonly;
      s.x1 = L;
      f.solveinbracket(s.x1, L, H);
      s.x2 = H + 1;
    } else if (extremum && samesign(gL, gdL)) {
      s.x1 = L - 1;  // dG moves away from 0 from the low end on
      s.x2 = H + 1;
    } else if (extremum) {
      f.twosided(s.x1, s.x2);
    } else {
      s.x1 = above ? H + 1 : L - 1;
      s.x2 = -nosolution;
    }
  }
  s.dgdp1 = s.dgdp2 = s.dgdt1 = s.dgdt2 = 0;
  if (inrange(kind, s.x1)) {
    real g;
    if (kind == findt)
      reactiondg(rxn, s.dgdp1, s.dgdt1, P, s.x1, xCO2, xH2O, g);
    else
      reactiondg(rxn, s.dgdp1, s.dgdt1, s.x1, T, xCO2, xH2O, g);
    if (inrange(kind, s.x2)) {
      if (kind == findt)
        reactiondg(rxn, s.dgdp2, s.dgdt2, P, s.x2, xCO2, xH2O, g);
      else
        reactiondg(rxn, s.dgdp2, s.dgdt2, s.x2, T, xCO2, xH2O, g);
    }
  }
}

}  // namespace

real steptolerance(findtype kind, real x) {
  if (kind == findp && x < 0.1L) return powerten(-1 - pfielddecimals(x));
  const real tol = kind == findt ? powerten(-1 - tdec) : powerten(-1 - pdec);
  return (kind == findp && x > 1) ? tol * std::fabs(x) : tol;
}

bool samesign(real a, real b) { return (a <= 0 && b <= 0) || (a >= 0 && b >= 0); }

void reactiont(int16 rxn, bool usestart, rootpair& s, real P, real xCO2, real xH2O) {
  find(rxn, findt, usestart, P, 0, xCO2, xH2O, s);
}

void reactionp(int16 rxn, bool usestart, rootpair& s, real T, real xCO2, real xH2O) {
  find(rxn, findp, usestart, 0, T, xCO2, xH2O, s);
}

}  // namespace pg
