// Uncertainty of the P or T of a reaction, the slope of its line, ln K and
// the orientation of a reaction in a diagram.
#include <cfenv>
#include <cmath>

#include "reactions_fixture.hpp"

namespace pg::reactiontest {
namespace {

constexpr real R = 0.0083144L;

// With unit activities sd = sqrt(nu^T cov nu)/|dV| = sqrt(2)/|dV| (variances
// 1 of both end-members) and dT/dP = -(dG/dP)/(dG/dT) = dV/dS.
TEST_F(ReactionTest, PolymorphPressuresWithTheirUncertainty) {
  readrunlist(tablecalc, "ky and sill");
  bool done;
  calcre(done);
  window(673, 973, 1, 10);
  struct caseof {
    int rxn;
    linear l;
    real P, sd;  // to the digits worked by hand
  };
  const caseof cases[] = {
      {1, andky, 4.3871L, 1.9137L},
      {2, sillky, 4.7741L, 2.4724L},
      {3, silland, 3.0617L, 8.4683L},
  };
  for (const caseof& t : cases) {
    rootsd s;
    s.dtdp2 = 7;
    reactionpsd(static_cast<int16>(t.rxn), s, 823, 0, 1);
    EXPECT_NEAR(s.x1, t.l.P(823), 1e-6L) << t.rxn;
    EXPECT_NEAR(s.x1, t.P, 1e-4L) << t.rxn;
    EXPECT_NEAR(s.sd1, std::sqrt(2.0L) / std::fabs(t.l.dV), 1e-6L) << t.rxn;
    EXPECT_NEAR(s.sd1, t.sd, 1e-4L) << t.rxn;
    EXPECT_NEAR(s.dtdp1, t.l.dV / t.l.dS, 1e-4L * std::fabs(t.l.dV / t.l.dS)) << t.rxn;
    EXPECT_EQ(s.sd2, 1e31L);
    EXPECT_EQ(s.dtdp2, 7);  // no second solution: its slope as it was
  }
  // T of and = ky at 3.9 kbar: 783 K, sd sqrt(2)/|dS| = 157.1 K
  rootsd s;
  reactiontsd(1, s, 3.9L, 0, 1);
  EXPECT_NEAR(s.x1, (andky.dH + 3.9L * andky.dV) / andky.dS, 1e-6L);
  EXPECT_NEAR(s.sd1, std::sqrt(2.0L) / 0.009L, 1e-3L);
  // no solution in the window: 1e31 for both, slopes as they were
  s.dtdp1 = s.dtdp2 = 7;
  reactionpsd(1, s, 1800, 0, 1);
  EXPECT_EQ(s.sd1, 1e31L);
  EXPECT_EQ(s.sd2, 1e31L);
  EXPECT_EQ(s.dtdp1, 7);
  EXPECT_EQ(s.dtdp2, 7);
}

// cor + q = ky with a(cor) = 0.5, sd(a) 0.05 at 773 K:
// P = -(dH - T dS + RT ln K)/dV with ln K = -ln 0.5, 4.500 kbar;
// sd = sqrt(Hv + (RT)^2 (0.05/0.5)^2)/0.413 with Hv = 1 + 0.64 + 0.25 = 1.89:
// 3.6745. The variances and sd(a) pass through single precision.
TEST_F(ReactionTest, ActivityUncertaintyEntersThePressure) {
  readrunlist(rockcalc, "ky sill cor q");
  ASSERT_EQ(rl.emname[3].view(), "cor");
  EXPECT_EQ(rl.act[3], 0.5L);
  EXPECT_EQ(rl.sdact[3], static_cast<real>(0.05f));
  setreaction(1, {1, 0, -1, -1});
  rl.nreact = 1;
  window(723, 823, 1, 10);
  const real dH = -2594.0L + 1673.7466L + 910.7L, dS = 0.0830L - 0.0505L - 0.0415L,
             dV = 4.414L - 2.558L - 2.269L, T = 773;
  const real P = -(dH - T * dS - R * T * std::log(0.5L)) / dV;
  const real Hv = 1 + static_cast<real>(0.64f) + 0.25L;
  const real lv = (static_cast<real>(0.05f) / 0.5L) * (static_cast<real>(0.05f) / 0.5L);
  rootsd s;
  reactionpsd(1, s, T, 0, 1);
  EXPECT_NEAR(s.x1, P, 1e-6L);
  EXPECT_NEAR(s.x1, 4.500L, 1e-3L);
  EXPECT_NEAR(s.sd1, std::sqrt(Hv + (R * T) * (R * T) * lv) / std::fabs(dV), 1e-7L);
  EXPECT_NEAR(s.sd1, 3.6745L, 1e-4L);
  // varlna: 0 for unit activities, (sd/a)^2 otherwise; nothing in type 1
  calcvarlna();
  EXPECT_EQ(varlna[1], 0);
  EXPECT_EQ(varlna[3], lv);
  rl.act[1] = 1;
  rl.sdact[1] = 0.3L;  // a = 1 contributes nothing, whatever its sd
  cmode = nlecalc;
  calcvarlna();
  EXPECT_EQ(varlna[3], 0);
  cmode = rockcalc;
  calcvarlna();
  EXPECT_EQ(varlna[1], 0);
  // ln K of every reaction
  calcalllnk();
  EXPECT_NEAR(lnk[1], -std::log(0.5L), 1e-18L);
}

// dG = -1 + 0.5 P does not change with T: its line has no finite slope.
// Equal entropies of 1/8 keep every sum exact, so dG/dT is exactly 0.
TEST_F(ReactionTest, SlopeOfALineThatDoesNotMoveWithT) {
  setlist({"X"}, {{"A", {1}}, {"B", {1}}});
  setthermo(1, 0, 0.125L, 0);
  setthermo(2, -1, 0.125L, 0.5L);
  setreaction(1, {-1, 1});
  window(500, 1000, 1, 10);
  std::feclearexcept(FE_ALL_EXCEPT);
  rootsd s;
  reactionpsd(1, s, 700, 0, 1);
  EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
  EXPECT_NEAR(s.x1, 2, 1e-9L);
  EXPECT_EQ(s.dtdp1, 1e20L);
}

// At 783 K, 3.9 kbar, on all three lines, dG 5 K higher is 5 (-dS) > 0 for
// each polymorph reaction: all three are turned, and then stay as they are.
TEST_F(ReactionTest, TurnPutsTheHighTemperatureSideOnTheRight) {
  readrunlist(tablecalc, "ky and sill");
  bool done;
  calcre(done);
  cmode = phasecalc;
  diagrammode = ptcalc;
  lnk[1] = 0.25L;
  for (int k = 1; k <= 3; ++k) turnreaction(static_cast<int16>(k), 3.9L, 783, 0, 1, 0, 0);
  EXPECT_EQ(row(1), (std::vector<int>{-1, 1, 0}));  // ky = and
  EXPECT_EQ(row(2), (std::vector<int>{-1, 0, 1}));  // ky = sill
  EXPECT_EQ(row(3), (std::vector<int>{0, -1, 1}));  // and = sill
  EXPECT_EQ(lnk[1], -0.25L);
  for (int k = 1; k <= 3; ++k) turnreaction(static_cast<int16>(k), 3.9L, 783, 0, 1, 0, 0);
  EXPECT_EQ(row(1), (std::vector<int>{-1, 1, 0}));
  // outside a type-3 calculation only the message
  drain();
  cmode = tablecalc;
  turnreaction(1, 3.9L, 783, 0, 1, 0, 0);
  EXPECT_EQ(row(1), (std::vector<int>{-1, 1, 0}));
  EXPECT_EQ(console(), "\ncall of turnreaction unexpected\n");
  EXPECT_EQ(channel(2), "");
}

}  // namespace
}  // namespace pg::reactiontest
