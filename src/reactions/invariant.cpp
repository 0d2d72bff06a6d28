// Invariant points of an end-member phase diagram (Schreinemakers analysis).
// The generator grouped the reactions into intersections, sets of reactions
// among the same end-members that must meet at one point. For each, the
// stored solutions of the table are scanned over the grid for places where
// two of its reactions change order; each such crossing is refined by
// repeated chord intersection between the two grid points around it, and
// the point is printed with its heading, the order of its reactions around
// it when it is stable, and in P-T diagrams its uncertainty.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "reactions/diagram.hpp"
#include "reactions/engine.hpp"
#include "thermo/phases.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset mcol = mconsole | mout | mlog;
constexpr real R = gasconstant;
constexpr real far = 1e21L;  // a point outside every window
// Chord steps of a refinement: straight chords settle in two or three, curved
// ones need the halved gaps of a kept end (from the fourth step) and a few more.
constexpr int maxchordsteps = 12;

// One entry of a crossing list: a reaction position and its solution (1 or 2).
struct crossentry {
  int16 pos = 0, sol = 1;
};

// A point of an intersection: the other variable and the calculated one.
struct xypoint {
  real x = 0, y = 0;
};

// The scan and refinement state of one intersection.
struct scanstate {
  int16 n = 0;                      // its reactions
  int16 rxn[maxintreact + 1] = {};  // their numbers
  int16 npts = 0;
  // in-window flags and crossing marks of each position's two solutions over the grid
  bool inw[maxintreact + 1][3][maxlist + 1];
  bool mark[maxintreact + 1][3][maxlist + 1];
  // the crossings found: solution si of position i and sm of position m change order at grid point g
  struct crossing {
    int16 g, i, si, m, sm;
  };
  std::vector<crossing> crossings;
  crossentry list[maxintreact + 1];
  int16 nlist = 0;
  std::vector<xypoint> printed;  // the points printed for the intersection so far
  real slopeA = 0, slopeB = 0;   // of the two chords the last refinement ended with

  real value(int16 j, int16 s, int16 g) const { return s == 1 ? ptxsol1[rxn[j]][g] : ptxsol2[rxn[j]][g]; }
  bool anymark(int16 j, int16 g) const { return mark[j][1][g] || mark[j][2][g]; }
  void add(int16 j, int16 s) { list[++nlist] = {j, s}; }
  void cross(int16 g, int16 i, int16 si, int16 m, int16 sm) {
    mark[i][si][g] = mark[m][sm][g] = true;
    crossings.push_back({g, i, si, m, sm});
  }
  bool inlist(int16 j, int16 s) const {
    for (int16 q = 1; q <= nlist; ++q)
      if (list[q].pos == j && list[q].sol == s) return true;
    return false;
  }
  // A point printed before within xnear in the other variable and ynear in the calculated one.
  bool printedbefore(real x, real y, real xnear, real ynear) const {
    for (const xypoint& p : printed)
      if (std::fabs(x - p.x) <= xnear && std::fabs(y - p.y) <= ynear) return true;
    return false;
  }
};

// The chords of two solutions over the grid interval [g - 1, g]: the other
// variable at its ends, x1 and x2, and the values of A and of B there.
struct chords {
  real x1 = 0, x2 = 0, A1 = 0, A2 = 0, B1 = 0, B2 = 0;
};

chords setupptx(const scanstate& st, crossentry a, crossentry b, int16 g) {
  const int16 g0 = static_cast<int16>(g - 1);
  return {gridvalue(g0),     gridvalue(g),       st.value(a.pos, a.sol, g0),
          st.value(a.pos, a.sol, g), st.value(b.pos, b.sol, g0), st.value(b.pos, b.sol, g)};
}

// Where the two chords meet; false when the bracket is empty or they are parallel.
bool lineintersect(const chords& k, real& x, real& y) {
  const real dx = k.x2 - k.x1;
  if (!(std::fabs(dx) > 1e-10L * std::fabs(k.x2))) return false;
  const real gA = (k.A2 - k.A1) / dx, gB = (k.B2 - k.B1) / dx;
  if (std::fabs(gA - gB) < 1e-10L) return false;
  const real cA = (k.x2 * k.A1 - k.x1 * k.A2) / dx, cB = (k.x2 * k.B1 - k.x1 * k.B2) / dx;
  x = (cA - cB) / (gB - gA);
  y = cA + gA * x;
  return true;
}

// Rounding in the other variable over a bracket: the scale below which
// lineintersect takes two ends for one.
real xrounding(const chords& k) { return roundingscale * std::max(std::fabs(k.x1), std::fabs(k.x2)); }

// Solutions a and b meet at grid point g: their values there agree within
// tolcalc and within the accuracy they were solved to (each taken one Newton
// step further, they differ by no more than the two steps together, and
// rounding). Values that the search found exactly, as on straight
// reactions, agree within rounding only.
bool agreeat(const scanstate& st, crossentry a, crossentry b, int16 g, real tolcalc) {
  const real x = gridvalue(g), A = st.value(a.pos, a.sol, g), B = st.value(b.pos, b.sol, g);
  if (std::fabs(A - B) > tolcalc) return false;
  const real rA = newtoncorrection(st.rxn[a.pos], x, A), rB = newtoncorrection(st.rxn[b.pos], x, B);
  return std::fabs((A - rA) - (B - rB)) <= std::fabs(rA) + std::fabs(rB) + roundingof(std::max(std::fabs(A), std::fabs(B)));
}

// The end of the bracket [g - 1, g] at which the chords of a and b, meeting
// at x, meet the grid (1 or 2; 0 for neither): x lies within rounding of that
// end and the two values there agree within tolcalc, or the two values agree
// there within the accuracy they were solved to. Only rounding, or the
// accuracy of the search, can then order the two values at that grid point.
int meetingend(const scanstate& st, crossentry a, crossentry b, int16 g, const chords& k, real x, real tolcalc) {
  const real near = xrounding(k);
  const int16 g0 = static_cast<int16>(g - 1);
  if ((std::fabs(x - k.x1) <= near && std::fabs(k.A1 - k.B1) <= tolcalc) || agreeat(st, a, b, g0, tolcalc)) return 1;
  if ((std::fabs(x - k.x2) <= near && std::fabs(k.A2 - k.B2) <= tolcalc) || agreeat(st, a, b, g, tolcalc)) return 2;
  return 0;
}

// The chords of solution si of position i and sm of position m over [g - 1, g]
// meet at the end given (1 or 2).
bool meetat(const scanstate& st, int16 i, int16 m, int16 si, int16 sm, int16 g, int end, real tolcalc) {
  const crossentry a{i, si}, b{m, sm};
  const chords k = setupptx(st, a, b, g);
  real x, y;
  return lineintersect(k, x, y) && meetingend(st, a, b, g, k, x, tolcalc) == end;
}

// The walk over the grid for one pair of solutions: a change of their order
// between consecutive in-window points is a crossing, marked at the later
// point; a gap starts the comparison afresh. After a crossing at g the next
// interval is compared from g itself: a curved reaction can meet another
// line twice in neighbouring intervals, and both meetings count. A pair that
// meets on a grid point inside a run of in-window points is seen in one of
// the intervals beside it, whichever way rounding orders it there; on the
// first or last point of a run (an end of the grid, or beside a gap) only
// one interval is left, so a meeting there is a crossing in that interval.
bool crossingstep(scanstate& st, int16 i, int16 m, int16 si, int16 sm, real tolcalc) {
  auto bothin = [&](int g) { return st.inw[i][si][g] && st.inw[m][sm][g]; };
  auto mabovei = [&](int16 g) { return st.value(m, sm, g) > st.value(i, si, g); };
  bool found = false, started = false, mabove = false;
  for (int16 g = 1; g <= st.npts; ++g) {
    if (!bothin(g)) {
      started = false;
      continue;
    }
    const bool above = mabovei(g);
    const bool lastin = g == st.npts || !bothin(g + 1);
    if (started && (above != mabove || (lastin && meetat(st, i, m, si, sm, g, 2, tolcalc)))) {
      st.cross(g, i, si, m, sm);
      found = true;
      mabove = above;
      continue;
    }
    const bool runstart = !started;
    if (runstart && lastin) {  // a point between gaps: no interval beside it to cross in
      if (agreeat(st, {i, si}, {m, sm}, g, tolcalc)) {
        st.cross(g, i, si, m, sm);
        found = true;
      }
      continue;
    }
    started = true;
    mabove = above;
    const int16 next = static_cast<int16>(g + 1);
    if (runstart && !lastin && meetat(st, i, m, si, sm, next, 1, tolcalc))
      mabove = !mabovei(next);  // the order at the next point then counts as changed
  }
  return found;
}

bool findcrossings(scanstate& st) {
  const real tolcalc = setlim().calc;
  for (int16 j = 1; j <= st.n; ++j)
    for (int16 g = 1; g <= st.npts; ++g) {
      st.inw[j][1][g] = inrange(ptxfind, st.value(j, 1, g));
      st.inw[j][2][g] = inrange(ptxfind, st.value(j, 2, g));
      st.mark[j][1][g] = st.mark[j][2][g] = false;
    }
  st.crossings.clear();
  bool found = false;
  for (int16 i = 1; i <= st.n; ++i)
    for (int16 m = static_cast<int16>(i + 1); m <= st.n; ++m)
      for (int16 si = 1; si <= 2; ++si)
        for (int16 sm = 1; sm <= 2; ++sm)
          if (crossingstep(st, i, m, si, sm, tolcalc)) found = true;
  return found;
}

// The crossing list when position jb has both solutions marked at g (two
// crossings in one interval, on the two branches of a curved reaction): jb's
// first solution heads it, followed by each position with a solution the
// scan found crossing it there. The crossings left, jb's second solution's
// among them, keep their marks with their partners for the next bracket.
void bothmarkedlist(scanstate& st, int16 j0, int16 jb, int16 g) {
  st.add(jb, 1);
  auto crossed = [&](int16 m, int16 s) {
    for (const scanstate::crossing& c : st.crossings)
      if (c.g == g && ((c.i == jb && c.si == 1 && c.m == m && c.sm == s) || (c.m == jb && c.sm == 1 && c.i == m && c.si == s)))
        return true;
    return false;
  };
  for (int16 m = j0; m <= st.n; ++m) {
    if (m == jb) continue;
    for (int16 s = 1; s <= 2; ++s)
      if (crossed(m, s)) {
        st.add(m, s);
        break;
      }
  }
}

// The crossings at g between entries of the list are used up by its bracket;
// the marks at g are then those of the crossings left, each set with its
// partner's, so that every later list holds both ends of a crossing.
void consume(scanstate& st, int16 g) {
  std::erase_if(st.crossings, [&](const scanstate::crossing& c) {
    return c.g == g && st.inlist(c.i, c.si) && st.inlist(c.m, c.sm);
  });
  for (int16 j = 1; j <= st.n; ++j) st.mark[j][1][g] = st.mark[j][2][g] = false;
  for (const scanstate::crossing& c : st.crossings)
    if (c.g == g) st.mark[c.i][c.si][g] = st.mark[c.m][c.sm][g] = true;
}

// The crossing list of the lowest marked grid point; 0 when none is left.
int16 crossinglist(scanstate& st) {
  st.nlist = 0;
  int16 g = 0, j0 = 0;
  for (int16 gg = 1; gg <= st.npts && g == 0; ++gg)
    for (int16 j = 1; j <= st.n && g == 0; ++j)
      if (st.anymark(j, gg)) {
        g = gg;
        j0 = j;
      }
  if (g == 0) return 0;
  int16 jb = 0;
  for (int16 j = j0; j <= st.n && jb == 0; ++j)
    if (st.mark[j][1][g] && st.mark[j][2][g]) jb = j;
  if (jb > 0) {
    bothmarkedlist(st, j0, jb, g);
  } else {
    for (int16 m = j0; m <= st.n; ++m)
      if (st.anymark(m, g)) st.add(m, st.mark[m][1][g] ? 1 : 2);
  }
  consume(st, g);
  if (st.nlist < 2) bombout("calcptx", "too few reactions", myfault);
  return g;
}

enum class refineend { converged, repeated, outside, divide, maxiter };

real chordslope(real x1, real x2, real y1, real y2) { return (y2 - y1) / (x2 - x1); }

// The accuracy, in the other variable, of where the chords of the first two
// reactions of the list meet near x: the accuracy of their values at the
// nearer grid point carried along the chords (and rounding).
real xaccuracy(const scanstate& st, int16 g, const chords& k, real x) {
  const bool first = std::fabs(x - k.x1) <= std::fabs(x - k.x2);
  const int16 ge = first ? static_cast<int16>(g - 1) : g;
  const real A = first ? k.A1 : k.A2, B = first ? k.B1 : k.B2, xe = gridvalue(ge);
  const real rA = newtoncorrection(st.rxn[st.list[1].pos], xe, A), rB = newtoncorrection(st.rxn[st.list[2].pos], xe, B);
  const real gap = std::fabs(chordslope(k.x1, k.x2, k.A1, k.A2) - chordslope(k.x1, k.x2, k.B1, k.B2));
  return xrounding(k) + (std::fabs(rA) + std::fabs(rB)) / gap;
}

// Where the first chords meet, when that settles the point: at an end of
// the bracket, which is then the point (a crossing on a grid value, that
// the iterations would shrink the bracket onto and lose), or at a point
// already printed for the intersection (a crossing on a grid value seen
// again from the interval on its other side).
bool firstmeeting(const scanstate& st, int16 g, const chords& k, real tolcalc, refineend& e, real& x, real& y) {
  real cx, cy;
  if (!lineintersect(k, cx, cy)) return false;
  const int end = meetingend(st, st.list[1], st.list[2], g, k, cx, tolcalc);
  if (end == 1) {
    cx = k.x1;
    cy = k.A1;
  } else if (end == 2) {
    cx = k.x2;
    cy = k.A2;
  }
  if (!st.printed.empty() && st.printedbefore(cx, cy, xaccuracy(st, g, k, cx), tolcalc)) {
    e = refineend::repeated;
    return true;
  }
  if (end == 0) return false;
  e = refineend::converged;
  x = cx;
  y = cy;
  return true;
}

// Where the chords of k meet when the gap between A and B at each end is
// taken f1 or f2 times: x where the line through the two ends' scaled gaps is
// 0, and y on the flatter of the two chords there (the chords part by the
// gap left at x, and the flatter one moves least with x). With both weights
// 1 that is where the two chords meet.
bool weightedmeeting(const chords& k, real f1, real f2, real& x, real& y) {
  if (f1 == 1 && f2 == 1) return lineintersect(k, x, y);
  chords w = k;  // each end's values moved towards their mean, the gap scaled
  const real d1 = (1 - f1) * (k.A1 - k.B1) / 2, d2 = (1 - f2) * (k.A2 - k.B2) / 2;
  w.A1 -= d1;
  w.B1 += d1;
  w.A2 -= d2;
  w.B2 += d2;
  if (!lineintersect(w, x, y)) return false;
  const real gA = chordslope(k.x1, k.x2, k.A1, k.A2), gB = chordslope(k.x1, k.x2, k.B1, k.B2);
  y = std::fabs(gA) <= std::fabs(gB) ? k.A1 + gA * (x - k.x1) : k.B1 + gB * (x - k.x1);
  return true;
}

// Repeated chord intersection of the first two reactions of the list: each
// point is put on both reactions again, and replaces the end of the bracket
// on its side of the crossing. When one end has been replaced three times
// running, the gap at the end kept is halved for the next chord (again at
// each further step that keeps it): where the curves bend, the kept end
// would otherwise stay put and the points creep towards the crossing too
// slowly to converge.
refineend refine(scanstate& st, int16 g, real& x, real& y) {
  const tolerances tol = setlim();
  const crossentry a = st.list[1], b = st.list[2];
  if (g == 1 || !st.inw[a.pos][a.sol][g - 1] || !st.inw[b.pos][b.sol][g - 1]) {
    // a meeting on a grid point with no interval beside it: that point
    x = gridvalue(g);
    y = st.value(a.pos, a.sol, g);
    return st.printedbefore(x, y, roundingof(x), tol.calc) ? refineend::repeated : refineend::converged;
  }
  chords k = setupptx(st, a, b, g);
  if (refineend e; firstmeeting(st, g, k, tol.calc, e, x, y)) return e;
  const real blo = k.x1 < k.x2 ? k.x1 : k.x2, bhi = k.x1 < k.x2 ? k.x2 : k.x1;
  const int16 ra = st.rxn[st.list[1].pos], rb = st.rxn[st.list[2].pos];
  real xprev = 1e10L, yprev = 1e10L;
  real f1 = 1, f2 = 1;  // the weights of the two ends' gaps
  int lastend = 0, run = 0;  // the end the last point replaced, how many times running
  for (int it = 1; it <= maxchordsteps; ++it) {
    if (!weightedmeeting(k, f1, f2, x, y)) return refineend::divide;
    if (std::fabs(x - xprev) < tol.other && std::fabs(y - yprev) < tol.calc) {
      // settled: the point is where the chords themselves meet; a weighted
      // meeting only chose where to solve next and lies beside the crossing
      if ((f1 != 1 || f2 != 1) && !lineintersect(k, x, y)) return refineend::divide;
      st.slopeA = chordslope(k.x1, k.x2, k.A1, k.A2);
      st.slopeB = chordslope(k.x1, k.x2, k.B1, k.B2);
      return refineend::converged;
    }
    const ptxpoint p = setiptx(x, y);
    if (x < blo || x > bhi) return refineend::outside;
    const real ya = solveat(ra, p, true, y).x1, yb = solveat(rb, p, true, y).x1;
    const int end = (k.B2 > k.A2 && yb > ya) || (k.A2 > k.B2 && ya > yb) ? 2 : 1;
    run = end == lastend ? run + 1 : 1;
    lastend = end;
    if (end == 2) {
      k.x2 = x;
      k.A2 = ya;
      k.B2 = yb;
      f2 = 1;
      if (run >= 3) f1 /= 2;
    } else {
      k.x1 = x;
      k.A1 = ya;
      k.B1 = yb;
      f1 = 1;
      if (run >= 3) f2 /= 2;
    }
    xprev = x;
    yprev = y;
  }
  return refineend::maxiter;
}

// The next crossing of the intersection refined to a point; false when no
// marked crossing is left. A point printed before, or a refinement that
// fails (reported), gives a point outside every window.
bool calcptx(scanstate& st, real& x, real& y) {
  const int16 g = crossinglist(st);
  if (g == 0) return false;
  st.slopeA = st.slopeB = 0;
  const refineend e = refine(st, g, x, y);
  if (e == refineend::converged) return true;
  x = y = far;
  if (e == refineend::repeated) return true;
  std::string s = "finding the intersection : ";
  switch (e) {
    case refineend::outside: s += "iteration went outside bracket - it shouldn't !!"; break;
    case refineend::divide: s += "divide by zero"; break;
    default: s += "iteration did not converge"; break;
  }
  s += " ( involving reactions: ";
  for (int16 j = 1; j <= st.n; ++j) s += wholestring(st.rxn[j]) + " ";
  putstr(1, s + ")", 1, mcol);
  return true;
}

// ---- printing ------------------------------------------------------------------------------------

std::string deg() { return std::string(1, degreechar) + "C"; }
std::string mus() { return std::string(1, muchar); }
std::string exacttext(real v) { return realstring(ndecimals(true, 0, v), true, v); }
std::string logopen() { return scr.setloga == yes ? "log a(" : "ln a("; }
std::string forrock() { return rockname.empty() ? "" : " for " + rockname; }

void headinglines() {
  const std::string P1 = pressuretext(plow), P2 = pressuretext(phigh);
  const std::string T1 = wholestring(tlow - kelvin), T2 = wholestring(thigh - kelvin);
  const std::string Pw = "window : P " + P1 + " <-> " + P2 + " kbars; ";
  const std::string Tw = "window : T " + T1 + " <-> " + T2 + deg() + "; ";
  const std::string atT = " : T = " + wholestring(curt - kelvin) + deg();
  const std::string atP = " : P = " + pressuretext(curp) + " kbar";
  const std::string xw = "x(CO2) " + exacttext(xco2low) + " <-> " + exacttext(xco2high);
  const std::string L = lnalabel[1].str(), M = muname[1].str();
  const std::string aw = logopen() + L + ") " + exacttext(lnalow) + " <-> " + exacttext(lnahigh);
  const std::string mw = mus() + "(" + M + ") " + exacttext(mulow) + " <-> " + exacttext(muhigh);
  std::string first, second;
  switch (diagrammode) {
    case ptcalc:
      first = "P-T of intersections" + forrock();
      addfluidtext(first);
      second = Pw + "T " + T1 + " <-> " + T2 + deg();
      break;
    case pxcalc: first = "P-x(CO2)  of intersections" + forrock() + atT; second = Pw + xw; break;
    case txcalc: first = "T-x(CO2)  of intersections" + forrock() + atP; second = Tw + xw; break;
    case plnacalc:
      first = "P-x(" + L + ")  of intersections" + (rockname.empty() ? " " : forrock()) + atT;
      second = Pw + aw;
      break;
    case tlnacalc: first = "T-a(" + L + ")  of intersections" + forrock() + atP; second = Tw + aw; break;
    case pmucalc: first = "P-" + mus() + "(" + M + ")  of intersections" + forrock() + atT; second = Pw + mw; break;
    case tmucalc: first = "T-" + mus() + "(" + M + ")  of intersections" + forrock() + atP; second = Tw + mw; break;
    default: bombout("intersections", "unknown diagrammode", myfault);
  }
  putstr(0, first, 1, mcol);
  putstr(0, second, 1, mcol);
  if (nexcess > 0) {
    std::string s = "in excess : ";
    for (int e = rl.nemx + 1; e <= rl.nem; ++e) s += rl.emname[e] + " ";
    putstr(0, s, 1, mcol);
  }
}

std::string Ptext(real P) {
  std::string s;
  addPfield(0, s, P);
  return s;
}
std::string Ttext(real T) {
  std::string s;
  addTfield(0, s, T - kelvin);
  return s;
}

void resultline(const ptxpoint& p, const pointsd& u) {
  const std::string L = lnalabel[1].str(), M = muname[1].str();
  std::string s;
  switch (diagrammode) {
    case ptcalc:
      s = "P = " + Ptext(p.P) + " kbar (sd = " + realstring(1, true, u.sdP) + "), T = " + Ttext(p.T) + " " + deg() +
          " (sd = " + wholestring(u.sdT) + "), (cor = " + realstring(3, true, u.cor) + ")";
      break;
    case pxcalc: s = "P = " + Ptext(p.P) + " kbar, x(CO2) = " + realstring(3, false, p.xco2); break;
    case txcalc: s = "T = " + Ttext(p.T) + " " + deg() + " , x(CO2) = " + realstring(3, false, p.xco2); break;
    case plnacalc: s = "P = " + Ptext(p.P) + "kbar ," + logopen() + L + ") = " + realstring(2, true, p.lna); break;
    case tlnacalc: s = "T = " + Ttext(p.T) + " " + deg() + "," + logopen() + L + ") = " + realstring(2, true, p.lna); break;
    case pmucalc: s = "P = " + Ptext(p.P) + "kbar ," + mus() + "(" + M + ") = " + realstring(2, true, p.mu); break;
    case tmucalc: s = "T = " + Ttext(p.T) + " " + deg() + "," + mus() + "(" + M + ") = " + realstring(2, true, p.mu); break;
    default: bombout("intersections", "unknown diagrammode", myfault);
  }
  putstr(0, s, 1, mcol);
}

// The window test of the other variable of a point.
findtype otherfind() {
  switch (diagrammode) {
    case ptcalc: return ptxfind == findp ? findt : findp;
    case pxcalc:
    case txcalc: return findxco2;
    case plnacalc:
    case tlnacalc: return findlna;
    case pmucalc:
    case tmucalc: return findmu;
  }
  bombout("intersections", "unknown diagrammode", myfault);
}

// The calculated value of a refined point that lies on an end of its window
// within the accuracy of the refinement, as that end; y itself otherwise. One
// Newton step of the two reactions together (each corrected at x, the
// correction carried along the chords' slopes) must bring the point within
// that step of the end, or rounding must. A point on a grid value took its
// stored value, which lies on the end already when it is on it.
real pointontoend(const scanstate& st, real x, real y) {
  if (inrange(ptxfind, y)) return y;
  const real lo = ptxfind == findt ? tlow : plow, hi = ptxfind == findt ? thigh : phigh;
  const real e = y < lo ? lo : hi;
  if (std::fabs(y - e) <= roundingof(e)) return e;
  const real gA = st.slopeA, gB = st.slopeB;
  if (gA == gB || std::fabs(y - e) > setlim().calc) return y;
  const real rA = newtoncorrection(st.rxn[st.list[1].pos], x, y), rB = newtoncorrection(st.rxn[st.list[2].pos], x, y);
  const real step = (rA * gB - rB * gA) / (gB - gA);
  return std::fabs(y - step - e) <= std::fabs(step) + roundingof(e) ? e : y;
}

// The points of intersection k; marks its reactions involved when one is printed.
void searchintersection(scanstate& st, int16 k, bool* involved, int& count) {
  st.n = nrint[k];
  if (st.n > maxintreact)
    bombout("intersections", "too many reactions in intersection" + maxstring(maxintreact), myfault);
  for (int16 j = 1; j <= st.n; ++j) st.rxn[j] = intreact[k][j];
  st.printed.clear();
  enlargewindow(calcvariable);
  const bool found = findcrossings(st);
  restorewindow(calcvariable);
  if (!found) return;
  bool ok;
  do {
    // each refinement solves in the widened window, as the table did: a point
    // near the window's end is reached from chords whose ends lie beyond it
    real x = far, y = far;
    enlargewindow(calcvariable);
    ok = calcptx(st, x, y);
    restorewindow(calcvariable);
    if (ok && inrange(otherfind(), x)) y = pointontoend(st, x, y);
    if (!ok || !inrange(otherfind(), x) || !inrange(ptxfind, y)) continue;
    ++count;
    st.printed.push_back({x, y});
    const ptxpoint p = setiptx(x, y);
    invariantpoint pt{k, x, y, assemblagestable(k, x, y)};
    printheader(pt);
    pointsd u;
    {
      // a covariance block that is not positive semi-definite can make the
      // point's variance negative: the stop then says what was computed
      const trapnote note(notetext() << "while computing the uncertainty of the invariant point of intersection " << k
                                     << " from the covariance block",
                          p.P, p.T);
      u = intersectionptx(st.rxn[st.list[1].pos], st.rxn[st.list[2].pos], x, y);
    }
    resultline(p, u);
    for (int16 j = 1; j <= st.n; ++j) involved[st.rxn[j]] = true;
  } while (ok);
}

// dG/dP and dG/dT of a reaction where it passes the point: solved for T at
// the point's P from its T, or at the point itself when that search fails.
struct slopes {
  real dgdp = 0, dgdt = 0;
};
slopes slopesat(int16 rxn, const ptxpoint& p) {
  rootpair s;
  s.x1 = p.T;
  reactiont(rxn, true, s, p.P, p.xco2, p.xh2o);
  if (inrange(findt, s.x1)) return {s.dgdp1, s.dgdt1};
  const dgvalue d = dgat(rxn, p);
  return {d.dgdp, d.dgdt};
}

}  // namespace

tolerances setlim() {
  switch (diagrammode) {
    case ptcalc:
      switch (calcvariable) {
        case calctemperature: return {0.01L, 0.5L};
        case calcpressure: return {0.5L, 0.01L};
      }
      bombout("setlim", "unknown calcvariable", myfault);
    case pxcalc:
    case plnacalc: return {0.001L, 0.01L};
    case txcalc:
    case tlnacalc: return {0.001L, 0.5L};
    case pmucalc: return {0.01L, 0.01L};
    case tmucalc: return {0.01L, 0.5L};
  }
  bombout("setlim", "unknown diagrammode", myfault);
}

pointsd intersectionptx(int16 ra, int16 rb, real other, real calc) {
  pointsd u;
  if (diagrammode != ptcalc) return u;
  const ptxpoint p = setiptx(other, calc);
  calcvarlna();
  const slopes a = slopesat(ra, p), b = slopesat(rb, p);
  // unit changes of dG_A and dG_B move the point by dP = u, dT = v
  const real det = a.dgdp * b.dgdt - b.dgdp * a.dgdt;
  if (det == 0) return u;  // parallel lines: no uncertainty to give
  const real u1 = -b.dgdt / det, u2 = a.dgdt / det;
  const real v1 = b.dgdp / det, v2 = -a.dgdp / det;
  // covariances of the two reactions: H from the enthalpies, K from ln a
  real H[3][3] = {}, K[3][3] = {};
  const int16 rr[3] = {0, ra, rb};
  for (int s = 1; s <= 2; ++s)
    for (int t = 1; t <= 2; ++t)
      for (int e = 1; e <= rl.nem; ++e) {
        const int16 ne = r[rr[s]][e];
        if (ne == 0) continue;
        for (int f = 1; f <= rl.nem; ++f) H[s][t] += ne * cov[e][f] * r[rr[t]][f];
        K[s][t] += static_cast<real>(ne) * r[rr[t]][e] * varlna[e];
      }
  const real RT2 = (R * p.T) * (R * p.T);
  auto form = [&](real x1, real x2, real y1, real y2) {
    const real h = x1 * (H[1][1] * y1 + H[1][2] * y2) + x2 * (H[2][1] * y1 + H[2][2] * y2);
    const real kk = x1 * (K[1][1] * y1 + K[1][2] * y2) + x2 * (K[2][1] * y1 + K[2][2] * y2);
    return h + RT2 * kk;
  };
  const real varP = form(u1, u2, u1, u2), varT = form(v1, v2, v1, v2), covPT = form(u1, u2, v1, v2);
  u.sdP = std::sqrt(varP);
  u.sdT = std::sqrt(varT);
  u.cor = u.sdP > 0 && u.sdT > 0 ? covPT / (u.sdP * u.sdT) : 0;
  return u;
}

void intersections() {
  headinglines();
  static bool involved[maxreact + 1];
  for (int i = 1; i <= rl.nreact; ++i) involved[i] = false;
  static scanstate st;
  st.printed.reserve(maxlist);
  st.crossings.reserve(4 * maxlist);
  st.npts = gridsize("setupptx");
  int count = 0;
  for (int16 k = 1; k <= nint; ++k) searchintersection(st, k, involved, count);
  if (count == 0) putstr(1, "sorry, none in the window", 1, mcol);
  rstable(involved);
}

}  // namespace pg
