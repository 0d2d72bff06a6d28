// The end-member phase diagram on small run lists set in the tables: the
// window widened for a search and put back, points of each kind of diagram,
// the activity table, the columns and uncertainty point of the univariant
// table, invariant points where one pair of reactions crosses twice or
// meets on a grid point, a crossing after a gap, the limit on the reactions
// of an intersection, and the stability tests on end-members numbered above 60.
#include <cmath>

#include "reactions/diagram.hpp"
#include "reactions_fixture.hpp"

namespace pg::reactiontest {
namespace {

constexpr int o = 2;
constexpr real Tr = 298.15L;

class DiagramTest : public ReactionTest {
 protected:
  void SetUp() override {
    ReactionTest::SetUp();
    cmode = phasecalc;
    diagrammode = ptcalc;
    calcallr = false;
    xh2o = 0;
    rockname.clear();
    nexcess = 0;
  }
  void TearDown() override {
    rockname.clear();
    nexcess = 0;
    ReactionTest::TearDown();
  }
  // n end-members e1..en of one component, all of G = H = 0 unless set.
  void members(int n) {
    std::vector<std::pair<std::string, std::vector<int>>> ems;
    for (int e = 1; e <= n; ++e) ems.push_back({"e" + std::to_string(e), {1}});
    setlist({"X"}, ems);
  }
  // P calculated over a T grid of n points from t0 (K) in steps of dt.
  static void pgrid(int n, real t0, real dt) {
    calcvariable = calcpressure;
    othervariable = fixedtemperature;
    ptxfind = findp;
    ntlist = static_cast<int16>(n);
    for (int g = 1; g <= n; ++g) tlist[g] = t0 + (g - 1) * dt;
  }
  // T calculated over a P grid of n points from p0 in steps of dp.
  static void tgrid(int n, real p0, real dp) {
    calcvariable = calctemperature;
    othervariable = fixedpressure;
    ptxfind = findt;
    nplist = static_cast<int16>(n);
    for (int g = 1; g <= n; ++g) plist[g] = p0 + (g - 1) * dp;
  }
  // Reactions 1..n with their texts.
  static void reactions(const std::vector<std::vector<int>>& rows) {
    rl.nreact = static_cast<int16>(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
      setreaction(static_cast<int>(k + 1), rows[k]);
      makertext(static_cast<int16>(k + 1));
    }
  }
  // A = B (end-members 1 and 2) with dV = -1, dS = -0.1 ln(823/Tr) and
  // dCp = 0.1 kJ/K: dG = dG0(T) - P with dG0(T) = dH - T dS + 0.1((T - Tr) -
  // T ln(T/Tr)), greatest at 823 K, where it is pmax.
  static void curvedreaction(real pmax) {
    const real dS = -0.1L * std::log(823 / Tr);
    const real dH = pmax - (-823 * dS + 0.1L * ((823 - Tr) - 823 * std::log(823 / Tr)));
    setthermo(1, 0, 0.05L - dS, 2);
    setthermo(2, dH, 0.05L, 1, 0.1L);
  }
  // Every reaction in one intersection, of all the end-members.
  static void oneintersection() {
    longint2 all;
    BClear2(all);
    for (int e = 1; e <= rl.nem; ++e) BSet2(all, e);
    for (int k = 1; k <= rl.nreact; ++k) {
      BClear2(reactset[k]);
      for (int e = 1; e <= rl.nem; ++e)
        if (r[k][e] != 0) BSet2(reactset[k], e);
    }
    nint = 1;
    nrint[1] = rl.nreact;
    for (int k = 1; k <= rl.nreact; ++k) intreact[1][k] = static_cast<int16>(k);
    intset[1] = all;
  }
  // The invariant points that intersections() prints, as "P = ..." and "T = ..." of each.
  static std::vector<std::string> points(const std::string& out) {
    std::vector<std::string> got;
    for (const std::string& line : lineswith(out, "(cor = ")) {
      got.push_back(line.substr(0, line.find(" (sd")));
      const std::size_t t = line.find("T = ");
      got.push_back(line.substr(t, line.find(" (sd", t) - t));
    }
    return got;
  }
  // The lines of a text that contain `what`.
  static std::vector<std::string> lineswith(const std::string& text, const std::string& what) {
    std::vector<std::string> v;
    std::size_t b = 0;
    while (b < text.size()) {
      std::size_t e = text.find('\n', b);
      if (e == std::string::npos) e = text.size();
      std::string line = text.substr(b, e - b);
      if (line.find(what) != std::string::npos) v.push_back(line);
      b = e + 1;
    }
    return v;
  }
};

// ---- window and points ------------------------------------------------------------------------

// The window of the calculated variable is widened within 283-3000 K or
// pmin-1500 kbar and put back exactly.
TEST_F(DiagramTest, WindowWidenedAndRestored) {
  struct widening {
    calcvariabletype cv;
    real lo, hi, widelo, widehi;
  };
  const widening cases[] = {
      {calctemperature, 400, 2800, 283, 3000},    // both ends held at the limits
      {calctemperature, 673, 973, 373, 1373},     // 300 K down, 400 K up
      {calcpressure, 2, 10, pmin, 15},            // the low end within 5 kbar of pmin
      {calcpressure, 8, 1499, 3, 1500},
  };
  for (const widening& w : cases) {
    window(500, 600, 4, 6);
    real& lo = w.cv == calctemperature ? tlow : plow;
    real& hi = w.cv == calctemperature ? thigh : phigh;
    lo = w.lo;
    hi = w.hi;
    enlargewindow(w.cv);
    EXPECT_EQ(lo, w.widelo) << w.lo;
    EXPECT_EQ(hi, w.widehi) << w.hi;
    restorewindow(w.cv);
    EXPECT_EQ(lo, w.lo);
    EXPECT_EQ(hi, w.hi);
  }
  // the other variable's window is left alone
  window(673, 973, 1, 10);
  enlargewindow(calcpressure);
  EXPECT_EQ(tlow, 673);
  EXPECT_EQ(thigh, 973);
  restorewindow(calcpressure);
}

// A point given by the value of the fixed variable (other) and of the
// calculated one goes to P, T, x(CO2), ln a or mu by the kind of diagram;
// the rest come from curp, curt and the fluid.
TEST_F(DiagramTest, PointsOfEachKindOfDiagram) {
  curp = 4;
  curt = 800;
  xco2 = 0.2L;
  xh2o = 0.8L;
  struct pointcase {
    diagramtype mode;
    calcvariabletype cv;
    ptxpoint want;
  };
  const pointcase cases[] = {
      {ptcalc, calcpressure, {900, 0.3L, 0.2L, 0.8L, 0, 0}},
      {ptcalc, calctemperature, {0.3L, 900, 0.2L, 0.8L, 0, 0}},
      {txcalc, calctemperature, {4, 900, 0.3L, 0.7L, 0, 0}},
      {pxcalc, calcpressure, {900, 800, 0.3L, 0.7L, 0, 0}},
      {tlnacalc, calctemperature, {4, 900, 0.2L, 0.8L, 0.3L, 0}},
      {plnacalc, calcpressure, {900, 800, 0.2L, 0.8L, 0.3L, 0}},
      {tmucalc, calctemperature, {4, 900, 0.2L, 0.8L, 0, 0.3L}},
      {pmucalc, calcpressure, {900, 800, 0.2L, 0.8L, 0, 0.3L}},
  };
  for (const pointcase& c : cases) {
    diagrammode = c.mode;
    calcvariable = c.cv;
    const ptxpoint p = setiptx(0.3L, 900);
    EXPECT_EQ(p.P, c.want.P) << c.mode;
    EXPECT_EQ(p.T, c.want.T) << c.mode;
    EXPECT_EQ(p.xco2, c.want.xco2) << c.mode;
    EXPECT_EQ(p.xh2o, c.want.xh2o) << c.mode;
    EXPECT_EQ(p.lna, c.want.lna) << c.mode;
    EXPECT_EQ(p.mu, c.want.mu) << c.mode;
  }
}

// ---- activity table ---------------------------------------------------------------------------

// Activities below 0.999 other than those of H2O and CO2: none gives "Unit
// activities"; up to three are listed; four or more give the table of every
// end-member but H2O and CO2, eight to a block. sd(ln a) = sd(a)/a = 0.1.
TEST_F(DiagramTest, ActivityTable) {
  struct tablecase {
    int nem;        // e1..e(nem-1) and H2O last
    int nonunit;    // e1..e(nonunit) at a = 0.5, sd 0.05
    std::string want;
  };
  const std::string h = "          ";  // names start after 10 blanks
  const tablecase cases[] = {
      {3, 0, "\nUnit activities\n"},
      {5, 3,
       "\nUnit activities except :\n     name        a sd(ln a)\n"
       "       e1    0.500  0.10000\n       e2    0.500  0.10000\n       e3    0.500  0.10000\n"},
      {6, 4,
       "\n" + h + "       e1       e2       e3       e4       e5\n"
       "a             0.500    0.500    0.500    0.500     1.00\n"
       "sd(ln a)    0.10000  0.10000  0.10000  0.10000        0\n"},
      {10, 4,
       "\n" + h + "       e1       e2       e3       e4       e5       e6       e7       e8\n"
       "a             0.500    0.500    0.500    0.500     1.00     1.00     1.00     1.00\n"
       "sd(ln a)    0.10000  0.10000  0.10000  0.10000        0        0        0        0\n"
       "\n" + h + "       e9\na              1.00\nsd(ln a)          0\n"},
  };
  for (const tablecase& c : cases) {
    members(c.nem);
    rl.emname[c.nem] = "H2O";
    ih2o = static_cast<int16>(c.nem);
    for (int e = 1; e <= c.nem; ++e) {
      const bool low = e <= c.nonunit || e == c.nem;  // H2O below 1 never counts
      rl.act[e] = low ? 0.5L : 1;
      rl.sdact[e] = low ? 0.05L : 0;
    }
    drain();
    activitytable();
    EXPECT_EQ(console(), c.want) << c.nonunit;
    EXPECT_EQ(channel(o), c.want) << c.nonunit;
  }
}

// ---- the univariant table -----------------------------------------------------------------------

// At most a dozen columns: every s-th grid point (s = npts div 12, plus 1
// when 12 does not divide npts) and the last.
TEST_F(DiagramTest, ShownGridPoints) {
  struct gridcase {
    int n;
    real dt;
    std::string columns;
  };
  const gridcase cases[] = {
      {12, 5, "   400   405   410   415   420   425   430   435   440   445   450   455"},
      {13, 5, "   400   410   420   430   440   450   460"},
      {201, 1, "   400   417   434   451   468   485   502   519   536   553   570   587   600"},
  };
  members(2);
  setthermo(1, 0, 0.01L, 1);
  setthermo(2, 1, 0.01L, 2);  // P = (T dS - dH)/dV = -1: never in the window
  reactions({{-1, 1}});
  for (const gridcase& c : cases) {
    pgrid(c.n, 673, c.dt);
    window(673, 673 + (c.n - 1) * c.dt, 1, 10);
    curt = (tlow + thigh) / 2;
    curp = 5.5L;
    drain();
    ptxtable();
    const std::string want = "T" + std::string(1, degreechar) + "C   " + c.columns + "   sdT   sdP";
    EXPECT_EQ(lineswith(channel(o), "T" + std::string(1, degreechar) + "C   "), std::vector<std::string>{want}) << c.n;
  }
}

// A reaction A = B with dV = -1, dS = -0.1 ln(823/298.15) and dCp = 0.1:
// P(T) = dG0(T) = dH - T dS + 0.1((T - Tr) - T ln(T/Tr)), greatest (10.25
// kbar) at 823 K, the middle of the 673-973 K grid in steps of 25 K; at the
// shown points 673, 723, ... 973 K it is 8.791, 9.616, 10.095, 10.250,
// 10.101, 9.666, 8.959. In the
// window up to 10 kbar it lies at 748 K (9.897) and 898 K (9.918) but not at
// 773-873 K (10.095 ... 10.101), so its uncertainty is taken 3 points above
// the middle (the nearer of two equally far points is the upper one):
// sdP = sqrt(var H_A)/|dV| = 1.00, sdT = sdP/|dP/dT| with
// dP/dT = -dS - 0.1 ln(T/Tr) = -0.008721 at 898 K: 115 (at 748 K it would be
// 0.009555, 105).
TEST_F(DiagramTest, UncertaintyAtTheNearestPointInTheWindow) {
  members(2);
  curvedreaction(10.25L);
  cov[1][1] = 1;
  reactions({{-1, 1}});
  pgrid(13, 673, 25);
  window(673, 973, 1, 10);
  curt = 823;
  curp = 5.5L;
  ptxtable();
  const std::string out = channel(o);
  const std::string want = "1        8.8   9.6     +     +     +   9.7   9.0   115  1.00";
  EXPECT_EQ(lineswith(out, want), std::vector<std::string>{want});
  EXPECT_NE(out.find("T" + std::string(1, degreechar) +
                     "C      400   450   500   550   600   650   700   sdT   sdP"),
            std::string::npos);
}

// The linearised row of A = B with a(B) = 0.5 (sd 0.05) and no enthalpy
// covariance: a = dH = 3, b = -dS = -0.02, c = dV = 0.5, ln K = ln 0.5 =
// -0.693, sd(ln K) = 0.05/0.5 = 0.100, and sd(a) exactly 0 written "0". A
// rock name turns the title into "Pressures for" the rock.
TEST_F(DiagramTest, LinearisedRowAndTitle) {
  members(2);
  setthermo(1, 0, 0.01L, 1);
  setthermo(2, 3, 0.03L, 1.5L);
  rl.act[2] = 0.5L;
  rl.sdact[2] = 0.05L;
  reactions({{-1, 1}});
  pgrid(7, 673, 50);
  window(673, 973, 1, 10);
  curt = 823;
  curp = 5.5L;
  rockname = "rock 7";
  ptxtable();
  const std::string out = channel(o);
  EXPECT_EQ(lineswith(out, "ln_K"),
            std::vector<std::string>{"             a   sd(a)          b          c     ln_K sd(ln_K)"});
  EXPECT_EQ(lineswith(out, "  -0.693  "),
            std::vector<std::string>{"1        3.000       0  -0.020000    0.50000   -0.693    0.100"});
  EXPECT_EQ(lineswith(out, "in the range"), std::vector<std::string>{"Pressures for rock 7 in the range 1.0 <-> 10.0kbar;  "});
}

// T of A = B at P: T = (dH + P dV)/dS with dS = 1e-4, dV = 0.01, dH = 0.08:
// 900 K + 100 K per kbar, in the 673-1273 K window up to 4 kbar. The middle
// point (5.5 kbar -> 6 kbar) is out, so the uncertainty is taken at 4 kbar:
// sdT = sqrt(16)/dS = 40000, written "+", and sdP = dS sdT/dV = 400 > 100
// kbar, written "+".
TEST_F(DiagramTest, UncertaintiesTooLargeToShow) {
  members(2);
  setthermo(1, 0, 0.05L, 1);
  setthermo(2, 0.08L, 0.0501L, 1.01L);
  cov[1][1] = 16;
  reactions({{-1, 1}});
  tgrid(10, 1, 1);
  window(673, 1273, 1, 10);
  curt = 973;
  curp = 5.5L;
  ptxtable();
  const std::string want = "1        627   727   827   927     +     +     +     +     +     +     +     +";
  EXPECT_EQ(lineswith(channel(o), want), std::vector<std::string>{want});
}

// ---- invariant points ---------------------------------------------------------------------------

// One pair of reactions crossing twice gives two points, in the order of their
// grid points; a reaction whose two solutions cross two others in the same
// grid interval gives one point with each.
//
// Reaction 1 is the curved A = B of the test above: dG = dG0(T) - P with its
// greatest P at 823 K (Pmax).
// - P at T (T grid 673-973 K by 25, Pmax 10.25): against C = D, dG = 9.9 - P,
//   it crosses at dG0(T) = 9.9, T = 748.3 and 900.1 K (475 and 627 C).
// - T at P (P grid 9-10.5 by 0.25, Pmax 10.4): its two T solutions meet
//   C = D at T = 763 K (dS 0.05, dH 38.15, dV 0) and E = F at 883 K (dH
//   44.15) between 10 and 10.25 kbar, at P = dG0(763) = 10.176 and dG0(883) =
//   10.186 (490 C and 610 C, 10.2 kbar).
TEST_F(DiagramTest, CrossingsOfACurvedReaction) {
  struct crossingcase {
    bool tatp;
    real pmax;
    std::vector<std::string> points;
  };
  const std::string deg(1, degreechar);
  const crossingcase cases[] = {
      {false, 10.25L, {"P = 9.9 kbar", "T = 475 " + deg + "C", "P = 9.9 kbar", "T = 627 " + deg + "C"}},
      {true, 10.4L, {"P = 10.2 kbar", "T = 490 " + deg + "C", "P = 10.2 kbar", "T = 610 " + deg + "C"}},
  };
  for (const crossingcase& c : cases) {
    members(6);
    curvedreaction(c.pmax);
    if (c.tatp) {
      setthermo(3, 0, 0.1L, 1);
      setthermo(4, 38.15L, 0.15L, 1);
      setthermo(5, 0, 0.1L, 1);
      setthermo(6, 44.15L, 0.15L, 1);
      reactions({{-1, 1}, {0, 0, -1, 1}, {0, 0, 0, 0, -1, 1}});
      tgrid(7, 9, 0.25L);
      window(673, 973, 9, 10.5L);
    } else {
      setthermo(3, 0, 0.05L, 2);
      setthermo(4, 9.9L, 0.05L, 1);
      reactions({{-1, 1}, {0, 0, -1, 1}});
      pgrid(13, 673, 25);
      window(673, 973, 1, 10);
    }
    curt = 823;
    curp = (plow + phigh) / 2;
    oneintersection();
    ptxtable();
    drain();
    ASSERT_EQ(stopwhat([] { intersections(); }), "no stop");
    const std::string out = channel(o);
    EXPECT_EQ(points(out), c.points) << out;
    EXPECT_EQ(lineswith(out, "stable intersection 1").size(), c.points.size() / 2);
  }
}

// The two crossings of the curved reaction with C = D (P at T, as in the
// first case above) at 9.9 kbar, with the P window ending just above them or
// just below: each refinement solves in the widened window, the second as
// the first, so both points are found inside the window and neither is
// reported as failed outside it.
TEST_F(DiagramTest, SecondCrossingRefinedInTheWidenedWindow) {
  const std::string deg(1, degreechar);
  for (const real phigh_ : {9.91L, 9.8L}) {
    members(4);
    curvedreaction(10.25L);
    setthermo(3, 0, 0.05L, 2);
    setthermo(4, 9.9L, 0.05L, 1);
    reactions({{-1, 1}, {0, 0, -1, 1}});
    pgrid(13, 673, 25);
    window(673, 973, 1, phigh_);
    curt = 823;
    curp = 5;
    oneintersection();
    ptxtable();
    drain();
    ASSERT_EQ(stopwhat([] { intersections(); }), "no stop");
    const std::string out = channel(o);
    if (phigh_ > 9.9L)
      EXPECT_EQ(points(out), (std::vector<std::string>{"P = 9.9 kbar", "T = 475 " + deg + "C", "P = 9.9 kbar",
                                                       "T = 627 " + deg + "C"}))
          << out;
    else
      EXPECT_TRUE(points(out).empty()) << out;
    EXPECT_EQ(out.find("finding the intersection"), std::string::npos) << out;
  }
}

// Two straight reactions near a grid point. A = B: dH -1.148, dS -0.001,
// dV 0.05 and C = D: dH 0.048, dS 0.001, dV 0.15 meet where -1.148 + 0.001 T
// + 0.05 P = 0 = 0.048 - 0.001 T + 0.15 P: P = 1.1/0.2 = 5.5 kbar, T = (1.148
// - 0.275)/0.001 = 873 K, on the T grid by 50 K. A's P falls with T (6.5 at
// 823 K), C's rises (5.17 at 823 K).
class GridPointTest : public DiagramTest {
 protected:
  // A = B and C = D (its dH given) in one intersection, tabulated over n
  // points of T from t0 by 50 K in the window t0-t1, 1-10 kbar.
  void twolines(real dHC, int n, real t0, real t1) {
    members(4);
    setthermo(1, 0, 0.1L, 1);
    setthermo(2, -1.148L, 0.099L, 1.05L);
    setthermo(3, 0, 0.1L, 1);
    setthermo(4, dHC, 0.101L, 1.15L);
    reactions({{-1, 1}, {0, 0, -1, 1}});
    pgrid(n, t0, 50);
    window(t0, t1, 1, 10);
    curt = 873;
    curp = 5.5L;
    oneintersection();
    ptxtable();
  }
};

// Two reactions that meet on a grid point give that point once, whichever
// way rounding orders their stored values there, also when it is the first
// or the last point of the grid (the window's ends, in the window), where
// only one interval lies beside it.
TEST_F(GridPointTest, MeetingOnAGridPoint) {
  struct meetingcase {
    real t0, t1;  // the grid and the window
    int g;        // 873 K is grid point g
    real cside;   // C's stored P at 873 K less A's: above (as beyond it) or below (as before it)
  };
  const real above = 5.5e-15L, below = -5.5e-15L;
  const meetingcase cases[] = {{873, 1073, 1, above}, {873, 1073, 1, below}, {673, 1073, 5, above},
                               {673, 1073, 5, below}, {673, 873, 5, above},  {673, 873, 5, below}};
  const std::string deg(1, degreechar);
  for (const meetingcase& c : cases) {
    twolines(0.048L, static_cast<int>((c.t1 - c.t0) / 50) + 1, c.t0, c.t1);
    ptxsol1[1][c.g] = 5.5L;
    ptxsol1[2][c.g] = 5.5L + c.cside;
    drain();
    ASSERT_EQ(stopwhat([] { intersections(); }), "no stop");
    const std::string out = channel(o);
    EXPECT_EQ(points(out), (std::vector<std::string>{"P = 5.5 kbar", "T = 600 " + deg + "C"}))
        << c.t0 << "-" << c.t1 << " K, " << (c.cside > 0 ? "above" : "below") << "\n" << out;
    EXPECT_EQ(out.find("finding the intersection"), std::string::npos) << out;
  }
}

// A meeting on a grid point is found also where that point is the first or
// the last a pair has in the window beside a gap, or a point between two
// gaps, whichever way rounding orders the two stored values there.
TEST_F(GridPointTest, MeetingOnAGridPointBesideAGap) {
  struct gapcase {
    std::vector<int> gaps;  // grid points where A has no value near the window
    real cside;             // C's stored P at 873 K less A's
  };
  const real above = 5.5e-15L, below = -5.5e-15L;
  const gapcase cases[] = {{{4}, above}, {{4}, below}, {{6}, above}, {{6}, below}, {{4, 6}, above}, {{4, 6}, below}};
  const std::string deg(1, degreechar);
  for (const gapcase& c : cases) {
    twolines(0.048L, 9, 673, 1073);
    for (int g : c.gaps) ptxsol1[1][g] = 1e21L;
    ptxsol1[1][5] = 5.5L;
    ptxsol1[2][5] = 5.5L + c.cside;
    drain();
    ASSERT_EQ(stopwhat([] { intersections(); }), "no stop");
    const std::string out = channel(o);
    EXPECT_EQ(points(out), (std::vector<std::string>{"P = 5.5 kbar", "T = 600 " + deg + "C"}))
        << c.gaps.size() << " gaps from " << c.gaps[0] << ", " << (c.cside > 0 ? "above" : "below") << "\n" << out;
    EXPECT_EQ(out.find("finding the intersection"), std::string::npos) << out;
  }
}

// Stored values that the search found to 1e-6 kbar only agree with a
// meeting on the grid point within 1e-6 each, not more: with C = D's dH
// 0.04804 the two lines meet 0.01 K beside 873 K (-1.148 + 0.001 T + 0.05 P
// = 0 = 0.04804 - 0.001 T + 0.15 P: P = 1.09996/0.2 = 5.4998, T = 873.01),
// where their values differ by 0.01 x 0.02667 kbar, and the point is
// refined to its own T, not moved onto the grid point, whichever way the
// 1e-6 errors lie. With exact stored values 0.01 K off, the same.
TEST_F(GridPointTest, MeetingBesideAGridPointNotMoved) {
  const std::string deg(1, degreechar);
  for (const real err : {0.0L, 1e-6L, -1e-6L}) {
    twolines(0.04804L, 9, 673, 1073);
    ptxsol1[1][5] = 5.5L + err;                       // A at 873 K: (1.148 - 0.873)/0.05
    ptxsol1[2][5] = (0.873L - 0.04804L) / 0.15L - err;  // C at 873 K: 5.49973
    tdec = 2;
    drain();
    ASSERT_EQ(stopwhat([] { intersections(); }), "no stop");
    const std::string out = channel(o);
    tdec = 0;
    EXPECT_EQ(points(out), (std::vector<std::string>{"P = 5.5 kbar", "T = 600.01 " + deg + "C"})) << err << "\n"
                                                                                                 << out;
  }
}

// A value of the calculated variable lies on a value e (a window's end)
// when, taken one Newton step further, it is within that step of e, or
// within rounding: a value solved only so far counts as on e, an exact one
// does not move by more than rounding. Reaction A = B of twolines:
// dG = -1.148 + 0.001 T + 0.05 P, at 873 K exactly 0 at P = 5.5, so a value
// y has the Newton step y - 5.5.
TEST_F(GridPointTest, ValueOnAnEndWithinItsAccuracy) {
  twolines(0.048L, 9, 673, 1073);
  struct endcase {
    real y, e;
    bool on;
  };
  const endcase cases[] = {
      {5.5L - 1e-15L, 5.5L, true},            // rounding
      {5.5L - 5.5e-9L, 5.5L, true},           // solved to 5.5e-9 only
      {5.5L, 5.5L * (1 + 1e-9L), false},      // exact, the end 1e-9 relative beside it
      {5.5L, 5.5L * (1 + 5e-11L), true},      // within rounding (1e-10 relative)
      {5.5L + 0.01L, 5.5L + 0.02L, false},    // the end beyond the step
      {5.5L + 0.2L, 5.5L, false},             // farther than the search's step tolerance
  };
  for (const endcase& c : cases) EXPECT_EQ(solvedat(1, 873, c.y, c.e), c.on) << c.y << " " << c.e;
  EXPECT_EQ(ontowindowend(1, 873, 5.5L - 1e-15L, 5.5L, 10), 5.5L);
  EXPECT_EQ(ontowindowend(1, 873, 5.5L, 5.5L * (1 + 1e-9L), 10), 5.5L);
}

// A reaction curved in T, for T at 6 kbar, its root worked by Newton on the
// closed form of curvedreaction (dG0(T) = P): a value 0.001 K from the root,
// as a search stopped after a step of a few hundredths leaves it, lies on an
// end at the root or within 0.001 K of it, but not on one 0.01 K beside.
TEST_F(GridPointTest, CurvedValueOnAnEndWithinItsAccuracy) {
  members(2);
  curvedreaction(7);
  reactions({{-1, 1}});
  tgrid(1, 6, 1);
  window(300, 823, 1, 10);
  const real dS = -0.1L * std::log(823 / Tr);
  const real dH = 7 - (-823 * dS + 0.1L * ((823 - Tr) - 823 * std::log(823 / Tr)));
  real T = 500;  // the root below the maximum at 823 K
  for (int it = 0; it < 60; ++it) {
    const real g = dH - T * dS + 0.1L * ((T - Tr) - T * std::log(T / Tr)) - 6;
    const real gd = -dS - 0.1L * std::log(T / Tr);
    T -= g / gd;
  }
  ASSERT_NEAR(solveat(1, setiptx(6, 0), false, 0).x1, T, 0.01L);
  const real y = T + 0.001L;
  EXPECT_TRUE(solvedat(1, 6, y, T));
  EXPECT_TRUE(solvedat(1, 6, y, T + 0.0005L));
  EXPECT_FALSE(solvedat(1, 6, y, T + 0.01L));
  EXPECT_FALSE(solvedat(1, 6, y, T - 0.01L));
  EXPECT_FALSE(solvedat(1, 6, T, T + 0.001L));  // the root itself, exact
}

// A crossing between a gap and the first point in the window after it is
// not seen: the comparison starts afresh there. C = D with dH 0.0504 meets
// A = B at T = 873.6 K (600.6 C), P = 5.488 kbar (-1.148 + 0.8736 + 0.2744 =
// 0 = 0.0504 - 0.8736 + 0.8232), between the grid points 873 and 923 K; with
// A's P at 873 K outside the widened window it is not found.
TEST_F(GridPointTest, CrossingAfterAGapNotSeen) {
  const std::string deg(1, degreechar);
  for (const bool gap : {false, true}) {
    twolines(0.0504L, 9, 673, 1073);
    if (gap) ptxsol1[1][5] = 1e21L;
    drain();
    ASSERT_EQ(stopwhat([] { intersections(); }), "no stop");
    const std::string out = channel(o);
    if (gap) {
      EXPECT_TRUE(points(out).empty()) << out;
      EXPECT_NE(out.find("\nsorry, none in the window\n"), std::string::npos) << out;
    } else {
      EXPECT_EQ(points(out), (std::vector<std::string>{"P = 5.5 kbar", "T = 601 " + deg + "C"})) << out;
    }
  }
}

// A's second solution exists at 873 K only, on its first (a root found from
// both sides is stored twice), between grid points where A has none: there
// it meets C, a crossing recorded at 873 K (a point between gaps), as is the
// crossing of A's first solution with C (C's value 5.5e-15 above A's). A has
// both solutions marked there: the first bracket takes A's first solution
// and C; A's second keeps its crossing with C for the next bracket, which
// finds the point printed already. One point, and no bracket of one reaction
// ("calcptx : too few reactions").
TEST_F(GridPointTest, SecondSolutionMeetingBetweenGapsKeepsItsPartner) {
  twolines(0.048L, 9, 673, 1073);
  ptxsol1[1][5] = ptxsol2[1][5] = 5.5L;
  ptxsol1[2][5] = 5.5L + 5.5e-15L;
  drain();
  ASSERT_EQ(stopwhat([] { intersections(); }), "no stop");
  const std::string out = channel(o);
  const std::string deg(1, degreechar);
  EXPECT_EQ(points(out), (std::vector<std::string>{"P = 5.5 kbar", "T = 600 " + deg + "C"})) << out;
  EXPECT_EQ(out.find("finding the intersection"), std::string::npos) << out;
}

// At most 21 reactions in an intersection: 22 stop the run; 21 (here
// without solutions in the window) are searched, and with no point found
// every reaction is reported, its place in the window not known.
TEST_F(DiagramTest, ReactionsOfAnIntersectionAreLimited) {
  members(2);
  setthermo(1, 0, 0.05L, 1);
  setthermo(2, 1, 0.05L, 1);
  pgrid(7, 673, 50);
  window(673, 973, 1, 10);
  rl.nreact = 22;
  for (int k = 1; k <= 22; ++k) {
    setreaction(k, {-1, 1});
    makertext(static_cast<int16>(k));
    for (int g = 1; g <= 7; ++g) {
      ptxsol1[k][g] = 1e21L;
      ptxsol2[k][g] = -1e21L;
    }
    intreact[1][k] = static_cast<int16>(k);
  }
  nint = 1;
  nrint[1] = 22;
  const bitset open = outchannels;
  EXPECT_EQ(stopof([] { intersections(); }), "intersections : too many reactions in intersection (max = 21) ");
  outchannels = open;
  nrint[1] = 21;
  drain();
  EXPECT_EQ(stopwhat([] { intersections(); }), "no stop");
  const std::string out = channel(o);
  EXPECT_NE(out.find("\nsorry, none in the window\n"), std::string::npos);
  EXPECT_EQ(lineswith(out, "*not known* ").size(), 22u);  // no point printed: every reaction reported
}

// ---- stability on end-members above 60 ------------------------------------------------------------

// Seventy end-members with G = H. A reaction decides the stability of an
// intersection S when it shares an end-member with S without lying inside S;
// it destroys S when its unstable side (reactants when dG < 0) lies inside S.
// The sets have three words: end-members 63 to 70 count as much as 1 to 60.
TEST_F(DiagramTest, StabilityCountsEveryEndMember) {
  struct stabilitycase {
    std::vector<int> S;
    std::vector<std::pair<int, int>> rxn;  // end-member, coefficient
    real dG;                               // products less reactants
    bool stable;
  };
  const stabilitycase cases[] = {
      {{63, 64, 65}, {{63, -1}, {66, 1}}, -1, false},       // shares only 63: its reactant 63 is unstable
      {{63, 64, 65}, {{63, -1}, {66, 1}}, 1, true},         // its unstable side is 66, outside S
      {{1, 2, 65}, {{1, -1}, {2, -1}, {66, 1}}, -1, false},  // 1 and 2 in S, 66 outside
      {{63, 64, 65}, {{63, -1}, {64, 1}}, -1, true},        // inside S: never decides
      {{1, 2, 3}, {{63, -1}, {66, 1}}, -1, true},           // shares nothing
  };
  members(70);
  pgrid(1, 800, 0);
  window(673, 973, 1, 10);
  rl.nreact = 1;
  for (const stabilitycase& c : cases) {
    BClear2(intset[1]);
    for (int e : c.S) BSet2(intset[1], e);
    for (int e = 1; e <= maxem; ++e) r[1][e] = 0;
    BClear2(reactset[1]);
    for (auto [e, v] : c.rxn) {
      r[1][e] = static_cast<int16>(v);
      BSet2(reactset[1], e);
      setthermo(e, 0, 0, 0);
    }
    setthermo(c.rxn.back().first, c.dG, 0, 0);
    EXPECT_EQ(assemblagestable(1, 800, 5), c.stable) << c.S[0] << " " << c.dG;
  }
}

// A reaction in no printed point is metastable where another reaction that
// shares one of its end-members has its unstable side inside it: 63 = 64 is
// metastable at 5 kbar, 800 K when 64 = 66 has dG < 0 there (64 unstable);
// with dG > 0 (66 unstable) it is stable.
TEST_F(DiagramTest, StabilityOfAReactionOnEndMembersAbove60) {
  members(70);
  pgrid(1, 800, 0);
  window(673, 973, 1, 10);
  for (const real dG : {-1.0L, 1.0L}) {
    rl.nreact = 2;
    std::vector<int> one(70, 0), two(70, 0);
    one[62] = -1;
    one[63] = 1;
    two[63] = -1;
    two[65] = 1;
    reactions({one, two});
    BClear2(reactset[1]);
    BSet2(reactset[1], 63);
    BSet2(reactset[1], 64);
    BClear2(reactset[2]);
    BSet2(reactset[2], 64);
    BSet2(reactset[2], 66);
    setthermo(63, 0, 0, 0);
    setthermo(64, 0, 0, 0);
    setthermo(66, dG, 0, 0);
    ptxsol1[1][1] = 5;
    ptxsol2[1][1] = -1e21L;
    const bool involved[3] = {false, false, true};
    drain();
    rstable(involved);
    const std::string want = dG < 0 ? "metastable   1)  e63 = e64\n" : "<= stable => 1)  e63 = e64\n";
    EXPECT_EQ(channel(o), "\nStability of reactions not involved in intersections :\n\n" + want);
  }
}

}  // namespace
}  // namespace pg::reactiontest
