// Window tests: corners, edge searches, the fluid test of x(CO2) diagrams,
// the activity axis, and the average-pressure test with its uncertainty.
#include <cmath>

#include "reactions_fixture.hpp"

namespace pg::reactiontest {
namespace {

constexpr real R = 0.0083144L;

// Two end-members A and B = A + dG, reaction A = B.
class Window : public ReactionTest {
 protected:
  void SetUp() override {
    ReactionTest::SetUp();
    setlist({"X"}, {{"A", {1}}, {"B", {1}}});
    setreaction(1, {-1, 1});
  }
};

// P-T windows; each sign worked from dG = dH - T dS + P dV (+ dCp term).
TEST_F(Window, PTCornersAndEdges) {
  struct caseof {
    const char* what;
    real HA, SA, VA, HB, SB, VB, cpB;
    real tl, th, pl, ph;
    bool in;
    g4vector signs;
  };
  const caseof cases[] = {
      // and = ky: +1.153 at (673, 1), -5.498 at (673, 10), -2.798 at (973, 10), +3.853 at (973, 1)
      {"crosses two corners", -2589.8351L, 0.0920L, 5.153L, -2594.0L, 0.0830L, 4.414L, 0, 673, 973, 1, 10, true,
       {false, false, true, true, false}},
      // the same in 673-773 K, 6-10 kbar: negative at every corner, dG/dT and dG/dP of one sign
      {"wholly outside", -2589.8351L, 0.0920L, 5.153L, -2594.0L, 0.0830L, 4.414L, 0, 673, 773, 6, 10, false,
       {false, true, true, true, true}},
      // the curved reaction of the search tests less (P - 1) kbar: at P = 1 it is
      // 0 at 600 and 900 K and negative at 500 and 1000 K; dG/dT changes sign
      // along P = 1 only, and the search there finds 900 K
      {"enters and leaves through the low P edge", 0, 0, 0, -21.5844L + 1, -0.045786L, -1, 0.05L, 500, 1000, 1, 5,
       true, {false, true, true, true, true}},
      // dG = -1 + P exactly (equal entropies of 1/8): 0 at P = 1 counts as not
      // negative, and dG/dT = 0 exactly is of either sign: no search, outside
      {"zero on the low P edge", 0, 0.125L, 0, -1, 0.125L, 1, 0, 500, 1000, 1, 10, false,
       {false, false, false, false, false}},
  };
  for (const caseof& t : cases) {
    setthermo(1, t.HA, t.SA, t.VA);
    setthermo(2, t.HB, t.SB, t.VB, t.cpB);
    window(t.tl, t.th, t.pl, t.ph);
    const windowtest w = inPTXwindow(1);
    EXPECT_EQ(w.in, t.in) << t.what;
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(w.signs[k], t.signs[k]) << t.what << " corner " << k;
  }
}

// A line through one corner only: dG = P - 1 + 0.01 (T - 500) + d is
// positive at the other three corners of 500-1000 K, 1-10 kbar (9, 14 and
// 5 kJ) with dG/dT and dG/dP of one sign, so the signs alone keep it out.
// With d within rounding of 0 (1e-10 of |P dG/dP| + |T dG/dT| = 6 kJ there)
// it passes through the corner, whichever way d lies; 1e-8 above is out,
// below is in by its sign.
TEST_F(Window, LineThroughOneCorner) {
  const std::pair<real, bool> cases[] = {{0, true}, {1e-13L, true}, {-1e-13L, true}, {1e-8L, false}, {-1e-8L, true}};
  for (const auto& [d, in] : cases) {
    setthermo(1, 0, 0.05L, 0);
    setthermo(2, -6 + d, 0.04L, 1);
    window(500, 1000, 1, 10);
    EXPECT_EQ(inPTXwindow(1).in, in) << d;
  }
}

// T-x(CO2) at 5 kbar with fluid end-members w (as H2O) and cd (as CO2), both
// products: A = B + w + cd, dG = dH - T dS + RT [ln x + ln(1 - x)] with
// dS = -0.0175. dG/dT = 0.0175 + R L(x): -0.00252 at x = 0.1, +0.00226 at
// x = 0.8, so every corner of 500-1000 K, x 0.1-0.8 is negative for dH = -4
// (at most -1.74) and the derivatives differ at corners 1 and 2. At
// x* = 1/(1+1) = 0.5, dG = dH + 0.005974 T: -1.01 at 500 K and +1.97 at
// 1000 K for dH = -4 (inside), -4.01 and -1.03 for dH = -7 (outside).
TEST_F(ReactionTest, FluidTestOfTheXCO2Diagrams) {
  setlist({"X"}, {{"A", {1}}, {"B", {1}}, {"w", {0}}, {"cd", {0}}});
  setreaction(1, {-1, 1, 1, 1});
  ih2o = 3;
  ico2 = 4;
  diagrammode = txcalc;
  curp = 5;
  window(500, 1000, 1, 10);
  xco2low = 0.1L;
  xco2high = 0.8L;
  const real S = -0.0175L;
  auto dg = [&](real dH, real T, real x) { return dH - T * S + R * T * (std::log(x) + std::log(1 - x)); };
  struct caseof {
    real dH;
    bool in;
  };
  for (const caseof& t : {caseof{-4, true}, caseof{-7, false}}) {
    setthermo(2, t.dH, S, 0);
    for (real T : {500.0L, 1000.0L})
      for (real x : {0.1L, 0.8L}) ASSERT_LT(dg(t.dH, T, x), 0);
    EXPECT_EQ(dg(t.dH, 500, 0.5L) < 0 && dg(t.dH, 1000, 0.5L) >= 0, t.in);
    const windowtest w = inPTXwindow(1);
    EXPECT_EQ(w.in, t.in) << t.dH;
    EXPECT_TRUE(w.signs[1] && w.signs[2] && w.signs[3] && w.signs[4]);
  }
}

// A = B + w + c, w and c the fluid end-members named (as H2O and CO2), over
// the x(CO2) window 0.1-0.8 with the diagram's x values xs.
class MixedVolatile : public ReactionTest {
 protected:
  void setup(const std::string& w, const std::string& c, std::initializer_list<real> xs) {
    setlist({"X"}, {{"A", {1}}, {"B", {1}}, {w, {0}}, {c, {0}}});
    setreaction(1, {-1, 1, 1, 1});
    ih2o = 3;
    ico2 = 4;
    xco2low = 0.1L;
    xco2high = 0.8L;
    nxlist = 0;
    for (real x : xs) xco2list[++nxlist] = x;
  }
  void TearDown() override {
    nxlist = 0;
    ReactionTest::TearDown();
  }
};

// A curve with a maximum or minimum that enters and leaves through one edge
// of constant T (T-x) or P (P-x), or crosses both such edges twice, crossing
// no x edge: dG has one sign at all four corners and dG/dT (dG/dP) one sign
// along each x edge. A = B + w + cd with w, cd as H2O and CO2 (G = H = 0):
// dG = dH - T dS + P dV + RT ln(x(1 - x)), extreme at x = 0.5, where
// ln(x(1 - x)) = -ln 4. x(CO2) window 0.1-0.8 with the values 0.1 0.3 0.6 0.8.
//   T-x, P = 5, dV = 0: T(x) = dH/(dS - R ln(x(1 - x))).
//     dS = 0.05, dH = 700 (dS + R ln 4) = 43.068: a maximum of 700 K; at
//     x = 0.1 and 0.8 (ln x(1 - x) = -2.40795, -1.83258) 615.1 and 660.2 K.
//     dS = -0.05, dH = 780 (dS + R ln 4) = -30.009: a minimum of 780 K;
//     1001.0 and 863.3 K at x = 0.1 and 0.8.
//   P-x, T = 700 K, RT = 5.82008: P(x) = (700 dS - dH - RT ln(x(1 - x)))/dV.
//     dS = 0.05, dV = 1, dH = 40: minimum 3.068 kbar; 9.014, 5.666 at the x ends.
//     dS = 0.05, dV = -1, dH = 50: maximum 6.932 kbar; 0.986, 4.334 at the x ends.
TEST_F(MixedVolatile, CurvesWithAnExtremumThroughAnEdgeOfConstantTOrP) {
  setup("w", "cd", {0.1L, 0.3L, 0.6L, 0.8L});
  const real Rln4 = R * std::log(4.0L);
  struct caseof {
    const char* what;
    diagramtype mode;
    real dH, dS, dV, low, high;  // the window of T (K) or P (kbar)
    bool in;
  };
  const caseof cases[] = {
      {"cap through T low", txcalc, 700 * (0.05L + Rln4), 0.05L, 0, 680, 1000, true},
      {"cap across both T edges", txcalc, 700 * (0.05L + Rln4), 0.05L, 0, 680, 690, true},
      {"cap touching T low", txcalc, 700 * (0.05L + Rln4), 0.05L, 0, 700, 1000, true},
      // dG at x = 0.5 along T = 700.01: -0.01 (dS + R ln 4) = -6.2e-4 kJ
      {"cap 0.01 K below T low", txcalc, 700 * (0.05L + Rln4), 0.05L, 0, 700.01L, 1000, false},
      {"cup through T high", txcalc, 780 * (-0.05L + Rln4), -0.05L, 0, 500, 820, true},
      {"cup through P high", pxcalc, 40, 0.05L, 1, 1, 5, true},
      {"cup across both P edges", pxcalc, 40, 0.05L, 1, 3.5L, 5, true},
      {"cap through P low", pxcalc, 50, 0.05L, -1, 5, 10, true},
      {"cup above the window", pxcalc, 40, 0.05L, 1, 1, 3, false},
  };
  for (const caseof& t : cases) {
    diagrammode = t.mode;
    const bool tx = t.mode == txcalc;
    curp = 5;
    curt = 700;
    if (tx)
      window(t.low, t.high, 1, 10);
    else
      window(500, 1000, t.low, t.high);
    setthermo(1, 0, 0.125L, 0);
    setthermo(2, t.dH - (tx ? 5 * t.dV : 0), 0.125L + t.dS, t.dV);
    auto dg = [&](real w, real x) {
      const real P = tx ? 5 : w, T = tx ? w : 700;
      return t.dH - T * t.dS + (tx ? 0 : P * t.dV) + R * T * std::log(x * (1 - x));
    };
    // one sign at the corners: only the edges of constant T or P hold the curve
    const bool negative = dg(t.low, 0.1L) < 0;
    for (real w : {t.low, t.high})
      for (real x : {0.1L, 0.8L}) ASSERT_EQ(dg(w, x) < 0, negative) << t.what;
    const windowtest r = inPTXwindow(1);
    EXPECT_EQ(r.in, t.in) << t.what;
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(r.signs[k], negative) << t.what << " corner " << k;
  }
}

// The extremum of dG in x found with the program's own mixing term, not at
// x* alone. H2O with its equation of state and the mixing term
// Gmix(H2O) = 21 x^2 Vc/Vm^2, Vm = x Vc + (1 - x) Vw (Vw, Vc of the pure
// fluids at P and T); CO2 with S = 0 has G = H and no mixing term. So in
// A = B + H2O + CO2 the x-part of dG, RT ln(x(1 - x)) + Gmix(H2O), has its
// maximum above x* = 0.5 (about 0.57 at 2 kbar, 823 K). dH is set so that
// dG along T = 823 K is -diff/2 at 0.5 and +diff/2 at that maximum, diff being
// the rise between them; the values 0.1, 0.3 and 0.8 and the corners are
// negative. Lowered by diff, the curve stays below the edge: outside.
TEST_F(MixedVolatile, ExtremumOfTheMixingTermBesideXStar) {
  setup("H2O", "CO2", {0.1L, 0.3L, 0.8L});
  setthermo(1, 0, 0.125L, 0);
  setthermo(3, -241.8L, 0.1888L, 0);
  setthermo(4, 0, 0, 0);
  const ftype keptfluid = fluidtype;
  fluidtype = ih2oco2;
  diagrammode = txcalc;
  curp = 2;
  window(823, 843, 1, 10);
  // the x-part of dG at 823 K, from the pure fluids' volumes
  real Vw, Vc, unused;
  h2oeos(Vw, unused, 2, 823);
  co2eos(Vc, unused, 2, 823);
  auto xpart = [&](real x) {
    const real Vm = x * Vc + (1 - x) * Vw;
    return R * 823 * std::log(x * (1 - x)) + 21 * x * x * Vc / (Vm * Vm);
  };
  real xe = 0.5L;
  for (real x = 0.5L; x < 0.8L; x += 1e-5L)
    if (xpart(x) > xpart(xe)) xe = x;
  const real diff = xpart(xe) - xpart(0.5L);
  ASSERT_GT(xe, 0.55L);
  ASSERT_GT(diff, 0.05L);
  auto dgat = [](real T, real x) {
    real g, gp, gt;
    reactiondg(1, gp, gt, 2, T, x, 1 - x, g);
    return g;
  };
  setthermo(2, 0, 0.125L, 0);
  const real base = dgat(823, 0.5L);  // dG at x* with dH = 0
  for (const real shift : {0.0L, diff}) {
    setthermo(2, -base - diff / 2 - shift, 0.125L, 0);
    ASSERT_NEAR(dgat(823, xe), diff / 2 - shift, 1e-6L);  // the mixing term as the guide gives it
    for (real x : {0.1L, 0.3L, 0.5L, 0.8L}) ASSERT_LT(dgat(823, x), 0) << x;
    for (real x : {0.1L, 0.8L}) ASSERT_LT(dgat(843, x), 0) << x;
    EXPECT_EQ(inPTXwindow(1).in, shift == 0) << shift;
  }
  fluidtype = keptfluid;
}

// P-log a at 1000 K: the last end-member L carries the activity, its entropy
// -k a (lnaref 0); A = B + L with dG = 28.717 + 1000 k a. With log a
// (k = R ln 10 = 0.0191447) dG changes sign at a = -1.5 inside -2..0; read
// as ln a (k = R) it would do so at -3.45, outside.
TEST_F(ReactionTest, ActivityAxisUsesLogOrLn) {
  setlist({"X"}, {{"A", {1}}, {"B", {1}}, {"L", {0}}});
  setthermo(2, 28.717L, 0, 0);
  setreaction(1, {-1, 1, 1});
  diagrammode = plnacalc;
  curt = 1000;
  window(500, 1000, 1, 10);
  lnalow = -2;
  lnahigh = 0;
  lnaref[1] = 0;
  struct caseof {
    controlboolean log;
    real k;
    bool in;
  };
  for (const caseof& t : {caseof{yes, 0.019144654296L, true}, caseof{no, R, false}}) {
    scriptvalues.setloga = t.log;
    const windowtest w = inPTXwindow(1);
    EXPECT_EQ(w.in, t.in);
    EXPECT_EQ(w.signs[1], 28.717L - 2000 * t.k < 0);
    EXPECT_FALSE(w.signs[2]);
    // the row keeps the value set last: corner 4, a = -2
    EXPECT_EQ(td[3][tdentropy], -t.k * -2);
  }
  scriptvalues.setloga = no;
}

// Average pressure: reaction nreact = 1, A = B with variances 0.5 each, so sd
// = 1/|dG/dP|. Equal entropies of 1/8 plus dS make dG = dH - T dS + 0.5 P.
TEST_F(Window, AveragePressureTest) {
  cmode = rockcalc;
  rl.nreact = 1;
  cov[1][1] = cov[2][2] = 0.5L;
  setthermo(1, 0, 0.125L, 0);
  curt = 700;
  struct caseof {
    const char* what;
    bool single;
    real dH, dS, tl, th;
    bool in;
    real sd;
  };
  const caseof cases[] = {
      // P = 2 at 700 K: dG -0.5 at 1 kbar, +4 at 10 kbar; sd = 1/0.5
      {"one T, crossed", true, -1, 0, 700, 700, true, 2},
      // dG = -0.25 + 0.5 P: positive at both ends
      {"one T, positive throughout", true, -0.25L, 0, 700, 700, false, 1000},
      // P = 2 + 0.002 T: 3.2 and 3.6 kbar at 600 and 800 K
      {"crossed at both ends of T", false, -1, 0.001L, 600, 800, true, 2},
      // P = 2 + 0.02 T: 8 kbar at 300 K, 14 at 600 K, above the window
      {"leaves the window at the high T end", false, -1, 0.01L, 300, 600, false, 1000},
  };
  for (const caseof& t : cases) {
    setthermo(2, t.dH, 0.125L + t.dS, 0.5L);
    window(t.tl, t.th, 1, 10);
    gen.singletwindow = t.single;
    const rockwindowtest w = inrockwindow();
    EXPECT_EQ(w.in, t.in) << t.what;
    EXPECT_NEAR(w.sd, t.sd, 1e-6L) << t.what;
  }
  gen.singletwindow = false;
}

// A reaction whose dG is 0 within the rounding of its terms (1e-10 of
// sum |nu G| + |RT ln K|) at the four corners of the window has no P or T
// of its own. A = B with G = H - TS + PV of about -2060 kJ each in 500-1000
// K, 1-10 kbar: the rounding is 1e-10 x 4100 = 4e-7 kJ or more.
TEST_F(Window, NullReactionWithinTheRoundingOfItsTerms) {
  struct caseof {
    const char* what;
    real dH, dS, dV, actB;
    bool null;
  };
  const caseof cases[] = {
      {"the same data", 0, 0, 0, 1, true},
      {"H apart by 1e-8 kJ, within rounding", 1e-8L, 0, 0, 1, true},
      {"H apart by 1e-5 kJ", 1e-5L, 0, 0, 1, false},
      {"S apart by 1e-6 kJ/K: dG 5e-4 kJ and more", 0, 1e-6L, 0, 1, false},
      {"V apart by 1e-6 kJ/kbar: dG 1e-6 kJ and more", 0, 0, 1e-6L, 1, false},
      {"the same data, B of activity 0.9: dG = -RT ln 0.9", 0, 0, 0, 0.9L, false},
  };
  window(500, 1000, 1, 10);
  for (const caseof& t : cases) {
    setthermo(1, -2000, 0.1L, 4);
    setthermo(2, -2000 + t.dH, 0.1L + t.dS, 4 + t.dV);
    rl.act[2] = t.actB;
    EXPECT_EQ(nullreaction(1), t.null) << t.what;
  }
  rl.act[2] = 1;
}

TEST_F(Window, UnknownDiagramMode) {
  diagrammode = static_cast<diagramtype>(7);  // within the range of the type, no diagram
  EXPECT_EQ(stopof([] { inPTXwindow(1); }), "inPTXwindow : unknown diagrammode");
}

}  // namespace
}  // namespace pg::reactiontest
