// The search for the T or P of one reaction inside the window: roots of
// linear and curved dG, the sentinels when there is none, Newton steps that
// leave the window, and a flat dG.
#include <cfenv>
#include <cmath>

#include "reactions_fixture.hpp"

namespace pg::reactiontest {
namespace {

constexpr real none = 1e21L;
constexpr real Tr = 298.15L;

// B - A with dH = -21.5844 kJ, dS = -0.045786 kJ/K, dCp = 0.05 kJ/K, dV = 0:
// dG(T) = dH - T dS + dCp [(T - Tr) - T ln(T/Tr)] rises to a maximum at
// 744.9 K (dG/dT = -dS - dCp ln(T/Tr) = 0) and is 0 at 600.0266 K and
// 899.9564 K (roots found with a 30-digit secant search on this formula).
class Curved : public ReactionTest {
 protected:
  void SetUp() override {
    ReactionTest::SetUp();
    setlist({"X"}, {{"A", {1}}, {"B", {1}}});
    setthermo(1, 0, 0, 0);
    setthermo(2, -21.5844L, -0.045786L, 0, 0.05L);
    setreaction(1, {-1, 1});
    window(500, 1000, 1, 10);
  }
  static real dgdt(real T) { return 0.045786L - 0.05L * std::log(T / Tr); }
};

TEST_F(Curved, TwoCrossingsTheLargerFirstEachWithItsDerivatives) {
  rootpair s;
  reactiont(1, false, s, 5, 0, 1);
  EXPECT_NEAR(s.x1, 899.9564L, 0.1L);
  EXPECT_NEAR(s.x2, 600.0266L, 0.1L);
  EXPECT_NEAR(s.dgdt1, dgdt(s.x1), 1e-6L);  // -0.00945
  EXPECT_NEAR(s.dgdt2, dgdt(s.x2), 1e-6L);  // +0.01082
  EXPECT_NEAR(s.dgdp1, 0, 1e-9L);
  EXPECT_NEAR(s.dgdp2, 0, 1e-9L);
}

// Newton from 744 K, next to the maximum (dG = 0.756, dG/dT = 6.4e-5), jumps
// to -11102 K. In 500-1000 K it is pulled back to 500 K, from where it
// climbs to the root at 600 K; in 620-1000 K it is pulled back to 620 K
// (dG = 0.200, dG/dT = 0.0092), whose step to 598 K leaves the window again.
TEST_F(Curved, OneOvershootIsPulledBackASecondFails) {
  rootpair s;
  s.x1 = 744;
  reactiont(1, true, s, 5, 0, 1);
  EXPECT_NEAR(s.x1, 600.0266L, 0.1L);
  EXPECT_EQ(s.x2, -none);
  EXPECT_NEAR(s.dgdt1, dgdt(s.x1), 1e-6L);
  window(620, 1000, 1, 10);
  s.x1 = 744;
  reactiont(1, true, s, 5, 0, 1);
  EXPECT_EQ(s.x1, none);
  EXPECT_EQ(s.x2, -none);
  EXPECT_EQ(s.dgdt1, 0);
}

// P of and = ky at T: (T dS - dH)/dV, 4.3871 kbar at 823 K, 16.3 at 1800 K
// (above the window: H + 1), 0.453 at 500 K (below: L - 1).
TEST_F(ReactionTest, LinearReactionRootAndItsAbsence) {
  readrunlist(tablecalc, "ky and sill");
  window(673, 973, 1, 10);
  bool done;
  calcre(done);
  ASSERT_EQ(rtext[1].view(), "1)  and = ky");
  rootpair s;
  reactionp(1, false, s, 823, 0, 1);
  EXPECT_NEAR(s.x1, andky.P(823), 1e-6L);
  EXPECT_NEAR(s.x1, 4.3871L, 1e-4L);
  EXPECT_EQ(s.x2, -none);
  EXPECT_NEAR(s.dgdp1, andky.dV, 1e-6L);
  EXPECT_NEAR(s.dgdt1, -andky.dS, 1e-6L);
  struct caseof {
    real T, x1;
  };
  const caseof cases[] = {{1800, 11}, {500, 0}};
  for (const caseof& t : cases) {
    rootpair n;
    n.dgdp1 = n.dgdt1 = n.dgdp2 = n.dgdt2 = 7;
    reactionp(1, false, n, t.T, 0, 1);
    EXPECT_EQ(n.x1, t.x1) << t.T;
    EXPECT_EQ(n.x2, -none) << t.T;
    EXPECT_EQ(n.dgdp1 + n.dgdt1 + n.dgdp2 + n.dgdt2, 0) << t.T;
  }
  // a start outside the window: the sentinels, and the derivatives untouched
  rootpair n;
  n.x1 = 12;
  n.dgdp1 = n.dgdt1 = 7;
  reactionp(1, true, n, 823, 0, 1);
  EXPECT_EQ(n.x1, none);
  EXPECT_EQ(n.x2, -none);
  EXPECT_EQ(n.dgdp1, 7);
  EXPECT_EQ(n.dgdt1, 7);
  // a start inside converges to the same root
  n.x1 = 9;
  reactionp(1, true, n, 823, 0, 1);
  EXPECT_NEAR(n.x1, andky.P(823), 1e-6L);
}

// dG = -1 + 0.5 P does not depend on T (equal entropies of 1/8 keep every
// sum exact): a Newton step in T from a start meets a derivative of exactly
// 0 and fails, without a division by zero.
TEST_F(ReactionTest, FlatDerivativeFailsTheNewtonStep) {
  setlist({"X"}, {{"A", {1}}, {"B", {1}}});
  setthermo(1, 0, 0.125L, 0);
  setthermo(2, -1, 0.125L, 0.5L);
  setreaction(1, {-1, 1});
  window(500, 1000, 1, 10);
  std::feclearexcept(FE_ALL_EXCEPT);
  rootpair s;
  s.x1 = 700;
  reactiont(1, true, s, 5, 0, 1);
  EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
  EXPECT_EQ(s.x1, none);
  EXPECT_EQ(s.x2, -none);
  // without a start: dG/dT is 0 at both ends, and dG moves away from 0 (it
  // does not move at all): no solution
  reactiont(1, false, s, 5, 0, 1);
  EXPECT_EQ(s.x1, 499);
  EXPECT_EQ(s.x2, 1001);
}

// A = B + CH4 at 873 K with dG(P) = RT ln f(CH4) - 4 P - c (the solids' G
// = H - TS + PV, their H and S chosen to leave the constant c): RT ln f
// rises steeply from P = 0 (dG/dP = V(CH4) - 4, 7257 kJ/kbar at 0.001
// kbar), V(CH4) falls below 4 kJ/kbar near 6.5 kbar, so dG has a maximum
// there. From the low end of a window at 0.001 kbar the first Newton step
// is 0.008 kbar, below the 0.01 kbar tolerance, although the root is at 3.4
// or 4.3 kbar. The roots are found here by bisection of the closed form of the
// corresponding-states fugacity (CH4: Pcr 0.046 kbar, Tcr 190.6 K).
class SteepAtLowP : public ReactionTest {
 protected:
  static constexpr real T = 873, R = 0.0083144L, dVs = -4;
  void SetUp() override {
    ReactionTest::SetUp();
    setlist({"X", "C"}, {{"A", {1, 1}}, {"B", {1, 0}}, {"CH4", {0, 1}}});
    setthermo(3, 0.125L * T, 0.125L, 0);
    setreaction(1, {-1, 1, 1});
  }
  void constant(real c) {
    setthermo(1, 0.125L * T + c, 0.125L, -dVs);
    setthermo(2, 0.125L * T, 0.125L, 0);
  }
  // RT ln f of CH4 at P (kbar), T: the corresponding-states form.
  static real rtlnf(real P) {
    const real Pcr = 0.046L, Tcr = 190.6L, RT = R * T, sT = std::sqrt(T);
    const real a = (5.45963e-05L * Tcr - 8.6392e-06L * T) * Tcr * std::sqrt(Tcr) / Pcr;
    const real b = 9.18301e-04L * Tcr / Pcr;
    const real c = (-3.30558e-05L * Tcr + 2.30524e-06L * T) / (Pcr * std::sqrt(Pcr));
    const real d = (6.93054e-07L * Tcr - 8.38293e-08L * T) / (Pcr * Pcr);
    return RT * std::log(1000 * P) + b * P + a / (b * sT) * (std::log(RT + b * P) - std::log(RT + 2 * b * P)) +
           2.0L / 3 * c * P * std::sqrt(P) + d / 2 * P * P;
  }
  static real root(real c, real lo, real hi) {
    auto g = [c](real P) { return rtlnf(P) + dVs * P - c; };
    const bool rising = g(lo) < 0;
    for (int k = 0; k < 200; ++k) {
      const real m = (lo + hi) / 2;
      ((g(m) < 0) == rising ? lo : hi) = m;
    }
    return (lo + hi) / 2;
  }
};

TEST_F(SteepAtLowP, RootsFoundFromTheSteepEnd) {
  window(500, 1000, 0.001L, 10);
  // both roots in the window (dG < 0 at both ends, turning between them)
  constant(56.8L);
  rootpair s;
  reactionp(1, false, s, T, 0, 1);
  EXPECT_NEAR(s.x1, root(56.8L, 6.5L, 10), 0.05L);  // 8.91
  EXPECT_NEAR(s.x2, root(56.8L, 0.001L, 6.5L), 0.05L);  // 4.31
  // one root in the window: dG > 0 at the high end, its derivative < 0 there
  constant(56.0L);
  reactionp(1, false, s, T, 0, 1);
  EXPECT_NEAR(s.x1, root(56.0L, 0.001L, 6.5L), 0.05L);  // 3.42
  EXPECT_EQ(s.x2, 11);
  // Newton from a start on the low end climbs to the root as well
  s.x1 = 0.001L;
  reactionp(1, true, s, T, 0, 1);
  EXPECT_NEAR(s.x1, root(56.0L, 0.001L, 6.5L), 0.05L);
}

// Near 0 kbar a P prints with 4 decimals below 0.01 and 3 below 0.1 (pdec
// 1), and the search must find it to those digits: on the step tolerance of
// 0.01 kbar that holds above 0.1, the steep RT ln f stopped Newton after a
// step of a few thousandths (a P at 0.0098 kbar printed 0.0030). The roots
// (about 0.0040 and 0.036 kbar) come from the bisection of the closed form.
TEST_F(SteepAtLowP, RootNearZeroFoundToItsPrintedDigits) {
  window(500, 1000, 0.001L, 20);
  struct caseof {
    real c, lo, hi, tol;
  };
  for (const caseof& k : {caseof{10, 0.001L, 0.01L, 1e-5L}, caseof{26, 0.01L, 0.1L, 1e-4L}}) {
    constant(k.c);
    const real expected = root(k.c, k.lo, k.hi);
    rootpair s;
    reactionp(1, false, s, T, 0, 1);
    EXPECT_NEAR(s.x1, expected, k.tol) << (double)k.c;
    s.x1 = 5;  // from a start far above it as well
    reactionp(1, true, s, T, 0, 1);
    EXPECT_NEAR(s.x1, expected, k.tol) << (double)k.c;
  }
}

}  // namespace
}  // namespace pg::reactiontest
