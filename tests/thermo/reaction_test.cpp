// Reaction Gibbs energy: the standard change with its forward-difference
// derivatives, ln K from activities and fluid mole fractions, and their stops.
#include <cmath>

#include "tests/thermo/thermo_fixture.hpp"

namespace pg::thermotest {
namespace {

// Reaction 1: A -> B + 2 C with end-members whose G = H - T S + V P exactly
// (no heat capacity, zero bulk modulus), so dG0 = dH - T dS + dV P.
void setlinearreaction() {
  ensuretables();
  dsmode = 4;
  cmode = tablecalc;
  fluidtype = notset;
  rl.nem = 4;
  setrow(1, "A", {-100, 0.20, 3.0});
  setrow(2, "B", {-60, 0.15, 2.0});
  setrow(3, "H2O", {0, 0, 0});  // S = 0: G = H = 0 whatever P, T
  setrow(4, "D", {-10, 0.01, 1.0});
  setrow(5, "unused", {0, 0, 0});
  for (int k = 1; k <= rl.nem; ++k) r[1][k] = 0;
  r[1][1] = -1;
  r[1][2] = 1;
  r[1][3] = 2;
  for (int k = 1; k <= rl.nem; ++k) rl.act[k] = 1;
  ih2o = 3;
  ico2 = 0;
}

TEST(ThermoReaction, StandardChangeAndForwardDifferences) {
  setlinearreaction();
  const real P = 8, T = 900;
  real dGdP, dGdT, dG0;
  calcdg0(1, dGdP, dGdT, P, T, dG0);
  // dH = 40, dS = -0.05, dV = -1
  EXPECT_NEAR(dG0, 40 + 0.05L * T - 1 * P, 1e-9);
  EXPECT_NEAR(dGdP, -1, 1e-6);
  EXPECT_NEAR(dGdT, 0.05, 1e-6);
  // A reaction of volume change 1 kJ/kbar: D -> nothing else but zero-S H2O
  for (int k = 1; k <= rl.nem; ++k) r[2][k] = 0;
  r[2][4] = 1;
  r[2][3] = -1;
  calcdg0(2, dGdP, dGdT, P, T, dG0);
  EXPECT_NEAR(dGdP, 1, 1e-6);
  EXPECT_EQ(stopof([] { real a, b, g; calcdg0(1, a, b, 5, 0, g); }), "calcdg0 : T <= 0 !");
}

TEST(ThermoReaction, AllReactionsAtOnceGiveTheSameNumbers) {
  setlinearreaction();
  // with a heat capacity and the Tait volume on D, so that G is not linear
  setrow(4, "D", {-10, 0.01, 1.0, 0.05, 1e-5, -300, -0.4, 2e-5, 1500, 4, -0.0027, 700});
  for (int k = 1; k <= rl.nem; ++k) r[2][k] = r[3][k] = 0;
  r[2][4] = 1;
  r[2][3] = -1;
  r[3][1] = 2;
  r[3][4] = -3;
  dg0result all[4];
  calcdg0all(3, 8, 900, all);
  for (int16 k = 1; k <= 3; ++k) {
    real dGdP, dGdT, dG0;
    calcdg0(k, dGdP, dGdT, 8, 900, dG0);
    EXPECT_EQ(all[k].dG0, dG0) << k;
    EXPECT_EQ(all[k].dGdP, dGdP) << k;
    EXPECT_EQ(all[k].dGdT, dGdT) << k;
  }
  EXPECT_EQ(stopof([&] { calcdg0all(3, 5, 0, all); }), "calcdg0 : T <= 0 !");
}

TEST(ThermoReaction, LnKFromActivitiesAndFluidMoleFractions) {
  setlinearreaction();
  const real P = 8, T = 900, R = 0.0083144L;
  real dGdP0, dGdT0, dG0;
  calcdg0(1, dGdP0, dGdT0, P, T, dG0);
  real lnK, dGdP, dGdT, dG;
  // unit activities and a pure fluid: ln K = 0, dG = dG0
  reactiondg(1, dGdP, dGdT, P, T, 0, 1, dG);
  calclnk(1, lnK, P, T, 0, 1);
  EXPECT_EQ(lnK, 0);
  EXPECT_EQ(dG, dG0);
  EXPECT_EQ(dGdT, dGdT0);
  // the fluid composition goes into the rows of the reacting end-members only
  EXPECT_EQ(td[1][tdemxh2o], 1);
  EXPECT_EQ(td[4][tdemxh2o], 0);

  rl.act[1] = 0.5;
  rl.act[2] = 0.8;
  struct fluid { real xco2, xh2o, lnK; };
  // ln K = -ln 0.5 + ln 0.8 (+ 2 ln x(H2O) when 0 < x(H2O) < 1; CO2 is not in the run)
  const real base = -std::log(0.5L) + std::log(0.8L);
  for (fluid f : {fluid{0, 1, base}, fluid{0.4, 0.6, base + 2 * std::log(0.6L)}, fluid{1, 0, base}}) {
    calclnk(1, lnK, P, T, f.xco2, f.xh2o);
    EXPECT_NEAR(lnK, f.lnK, 1e-15) << (double)f.xh2o;
    reactiondg(1, dGdP, dGdT, P, T, f.xco2, f.xh2o, dG);
    EXPECT_NEAR(dG, dG0 + R * T * f.lnK, 1e-9);
    EXPECT_NEAR(dGdT, dGdT0 + R * f.lnK, 1e-9);
    EXPECT_NEAR(dGdP, dGdP0, 1e-9);
  }
  rl.act[2] = 0;
  EXPECT_EQ(stopof([] { real k; calclnk(1, k, 8, 900, 0, 1); }), "calclnk : ln<=0");
  rl.act[2] = 1;
  rl.act[4] = 0;  // an end-member outside the reaction may have any activity
  EXPECT_EQ(stopof([] { real k; calclnk(1, k, 8, 900, 0, 1); }), "no stop");
}

}  // namespace
}  // namespace pg::thermotest
