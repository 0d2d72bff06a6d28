// Fluid equations of state: Sterner-Pitzer against the published check values,
// the compensated Redlich-Kwong branches against an independent root search of
// the same cubic, and the corresponding-states form.
#include <cmath>
#include <vector>

#include "tests/thermo/thermo_fixture.hpp"

namespace pg::thermotest {
namespace {

constexpr real R = 0.0083144L;

// Published check values (Sterner and Pitzer equation, R = 83.144): V in
// cm3/mol, ln f with f in bar. The volume is the root of the pressure
// equation to full precision: it matches each value to half a unit of its
// last digit.
TEST(ThermoFluid, SternerPitzerMatchesPublishedCheckValues) {
  ensuretables();
  isds6 = true;
  struct point { bool h2o; real P, T, V, dV, lnf; };
  const point cases[] = {
      {true, 10, 973.15, 19.61220, 5e-6, 9.578350},  {true, 1, 773.15, 33.80365, 5e-6, 6.133102},
      {true, 5, 600, 18.45859, 5e-6, 6.556602},      {true, 0.05, 600, 883.6675, 5e-5, 3.804956},
      {false, 10, 973.15, 35.95347, 5e-6, 12.671032}, {false, 1, 773.15, 86.70429, 5e-6, 7.119722},
  };
  for (const point& c : cases) {
    real V, RTlnf;
    if (c.h2o)
      h2oeos(V, RTlnf, c.P, c.T);
    else
      co2eos(V, RTlnf, c.P, c.T);
    EXPECT_NEAR(V * 10, c.V, c.dV) << (c.h2o ? "H2O " : "CO2 ") << (double)c.P;
    EXPECT_NEAR(RTlnf / (R * c.T), c.lnf, 1e-5) << (c.h2o ? "H2O " : "CO2 ") << (double)c.P;
  }
  isds6 = false;
}

// The volumes are smooth in P: a difference over 1e-5 kbar (the step of the
// reaction derivatives) agrees with one over 2e-3 kbar to 1e-4 of dV/dP. A
// volume solved to 0.001 cm3/mol only is a staircase, whose steps of 1e-4
// kJ/kbar over 1e-5 kbar are 10 kJ/kbar²; at 10 kbar and 873 K the CO2
// volume stepped between 10 and 10.00001 kbar.
TEST(ThermoFluid, SternerPitzerVolumeSmoothInP) {
  ensuretables();
  isds6 = true;
  for (bool h2o : {true, false})
    for (real T : {873.0L, 1073.0L})
      for (real P : {0.5L, 1.0L, 2.0L, 5.0L, 7.3L, 10.0L, 13.0L}) {
        auto V = [&](real p) {
          real v, g;
          if (h2o)
            h2oeos(v, g, p, T);
          else
            co2eos(v, g, p, T);
          return v;
        };
        const real fine = (V(P + 1e-5L) - V(P)) / 1e-5L, wide = (V(P + 1e-3L) - V(P - 1e-3L)) / 2e-3L;
        EXPECT_NEAR(fine, wide, 1e-4L * std::fabs(wide)) << (h2o ? "H2O " : "CO2 ") << (double)P << " kbar "
                                                          << (double)T << " K";
      }
  isds6 = false;
}

TEST(ThermoFluid, SternerPitzerWithoutRootInRangeStops) {
  ensuretables();
  isds6 = true;
  // At 5000 kbar the root of H2O lies below the 4 cm3/mol where the scan
  // starts; the console names the P (kbar) and T (C) first.
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(stopof([] { real V, G; h2oeos(V, G, 5000, 1000); }), "sterner-pitzer : no bracket");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "P =  5000.00, T =      727.0\n");
  isds6 = false;
}

// Which root H2O takes: the liquid above the saturation pressure Ps of the
// equation's own polynomial, the vapour below it, wherever the scan's steps
// put the roots. Expected values from an independent script (mpmath, 40
// digits): every root of the pressure equation found by a logarithmic scan of
// 4000 steps from 4 cm3/mol to 8.3144 T/P + 20 and bisection, the largest
// kept below Ps, the smallest above; ln f = ln rho + A_res/RT + P/(rho RT) +
// ln(RT) - 1. At the low pressures the scan of 20 steps has all three roots
// in its first step.
TEST(ThermoFluid, SternerPitzerWaterRootChosenBySaturationPressure) {
  ensuretables();
  isds6 = true;
  struct point { real P, T, V, RTlnf; const char* what; };
  const point cases[] = {
      {0.01L, 373.15L, 18.7912215415L, 0.01182833534L, "liquid, Ps 0.00102 (roots 18.8, 415.8, 2600.8)"},
      {0.0005L, 373.15L, 61615.2034457L, -2.17219623924L, "vapour below Ps"},
      {0.002L, 423.15L, 17300.6282781L, 2.38100483413L, "vapour, Ps 0.00482"},
      {0.02L, 423.15L, 19.5959491992L, 5.46451349054L, "liquid"},
      {0.01L, 473.15L, 3719.92217731L, 8.8505579743L, "vapour, Ps 0.0158"},
      {0.02L, 473.15L, 20.8610275684L, 10.5342158395L, "liquid"},
      {0.05L, 473.15L, 20.8014165183L, 10.5967090872L, "liquid (vapour root 424.2 too)"},
      {0.05L, 573.15L, 818.590791976L, 18.0236950777L, "vapour, Ps 0.0833"},
      {0.1L, 573.15L, 25.3050777525L, 20.1090881848L, "liquid (roots 25.3, 112.0, 301.3)"},
      {0.167L, 630, 174.278085288L, 25.0287524457L, "vapour just below Ps 0.16915 (roots 34.4, 49.4, 174.3)"},
      {0.171L, 630, 33.9054158465L, 25.1923128012L, "liquid just above Ps (roots 33.9, 53.3, 163.2)"},
      {0.19L, 640, 139.942847305L, 25.9564559094L, "above Ps 0.18936 with a vapour root only"},
      {0.2208L, 647.1927L, 54.4857628222L, 26.7420798638L, "the critical point, one root"},
      {0.2L, 660, 160.565728746L, 27.247986549L, "above the critical T, one root"},
  };
  for (const point& c : cases) {
    real V, RTlnf;
    h2oeos(V, RTlnf, c.P, c.T);
    EXPECT_NEAR(V * 10, c.V, 1e-8L * c.V) << c.what << ": " << (double)c.P << " kbar, " << (double)c.T << " K";
    EXPECT_NEAR(RTlnf, c.RTlnf, 1e-8L) << c.what << ": " << (double)c.P << " kbar, " << (double)c.T << " K";
  }
  isds6 = false;
}

// G(H2O) = RT ln f + terms of T only rises with P, at the rate V, on each side
// of the saturation pressure of either equation (at Ps the root changes and
// G may step by the difference between Ps and the equation's own boiling
// pressure). Taking the vapour root above Ps at 373 K made RT ln f fall by
// 6.7 kJ from 0.01 to 0.02 kbar.
TEST(ThermoFluid, WaterGibbsEnergyRisesWithPressureOnEachSideOfSaturation) {
  ensuretables();
  for (bool ds6 : {true, false}) {
    isds6 = ds6;
    for (real T : {283.15L, 323.15L, 373.15L, 423.15L, 473.15L, 523.15L, 573.15L, 623.15L, 640.0L, 660.0L}) {
      real T2 = T * T;
      real ps = (ds6 ? -0.013627L : -0.013628L) + 7.29395e-07L * T2 - 2.34622e-09L * T2 * T +
                4.83607e-15L * T2 * T2 * T;
      if (!ds6 && ps < 0.001L) ps = 0.001L;
      real prevP = 0, prevG = 0;
      for (int k = 0; k <= 40; ++k) {
        const real P = 0.0005L * std::pow(600.0L, k / 40.0L);  // 0.0005 to 0.3 kbar
        real V, G;
        h2oeos(V, G, P, T);
        const std::string at = std::string(ds6 ? "SP " : "CRK ") + std::to_string((double)P) + " kbar " +
                               std::to_string((double)T) + " K";
        if (k > 0 && (prevP > ps) == (P > ps)) {
          EXPECT_GT(G, prevG) << at;
        }
        const real h = 1e-4L * P;
        if ((P - h > ps) == (P + h > ps)) {
          real v1, g1, v2, g2;
          h2oeos(v1, g1, P - h, T);
          h2oeos(v2, g2, P + h, T);
          EXPECT_NEAR((g2 - g1) / (2 * h), V, 1e-4L * V) << at;
        }
        prevP = P;
        prevG = G;
      }
    }
  }
  isds6 = false;
}

// Where the root changes, at the saturation polynomial's Ps, G(H2O) of the
// generation-6 equation steps by G(liquid) - G(vapour) at Ps: down where Ps
// lies above the equation's own boiling pressure (below about 101 C, and by
// a few J near 196 C), up elsewhere. The steps: both roots at Ps from the
// independent mpmath solution of table_water_liquid_root's derivation
// (30 digits, RT ln f = 0.0083144 T ln f).
TEST(ThermoFluid, WaterGibbsEnergyStepsAtTheSaturationPolynomial) {
  ensuretables();
  isds6 = true;
  const struct {
    real T, dG;  // K; G just above Ps less G just below, kJ
  } cases[] = {{298, -5.269210464L}, {348, -0.9718098458L}, {373, -0.01692456099L},
               {375, 0.009113165755L}, {469, -0.003272135012L}, {573, 0.08955440779L}};
  for (const auto& c : cases) {
    const real T2 = c.T * c.T;
    const real ps = -0.013627L + 7.29395e-07L * T2 - 2.34622e-09L * T2 * c.T + 4.83607e-15L * T2 * T2 * c.T;
    real V, below, above;
    h2oeos(V, below, ps * (1 - 1e-9L), c.T);
    h2oeos(V, above, ps * (1 + 1e-9L), c.T);
    EXPECT_NEAR(above - below, c.dG, 1e-5L) << (double)c.T << " K";
  }
  isds6 = false;
}

// Independent reference for the compensated Redlich-Kwong cubic
// P V^3 - RT V^2 - (b RT + b^2 P - a/sqrt(T)) V - a b/sqrt(T) = 0: every real
// root above b found by a fine scan and bisection to full precision.
std::vector<real> cubicroots(real P, real T, real a, real b) {
  real RT = R * T, sq = std::sqrt(T);
  auto f = [&](real V) { return P * V * V * V - RT * V * V - (b * RT + b * b * P - a / sq) * V - a * b / sq; };
  std::vector<real> roots;
  real lo = b * 1.000001L, hi = 4 * RT / P + 10 * b;
  const int n = 20000;
  real prev = lo, fprev = f(lo);
  for (int i = 1; i <= n; ++i) {
    real v = lo * std::pow(hi / lo, static_cast<real>(i) / n);
    real fv = f(v);
    if ((fprev < 0) != (fv < 0)) {
      real x0 = prev, x1 = v, f0 = fprev;
      for (int k = 0; k < 200; ++k) {
        real m = (x0 + x1) / 2, fm = f(m);
        if ((fm < 0) == (f0 < 0)) { x0 = m; f0 = fm; } else { x1 = m; }
      }
      roots.push_back((x0 + x1) / 2);
    }
    prev = v;
    fprev = fv;
  }
  return roots;
}

// ln phi = z - 1 - ln(z - B) - (A/B) ln(1 + B/z), plus the virial term above P0.
real lnphiof(real V, real P, real T, real a, real b, real X, real c, real d, real e) {
  real RT = R * T, z = P * V / RT, B = b * P / RT;
  real lp = z - 1 - std::log(z - B) - a / (b * RT * std::sqrt(T)) * std::log(1 + B / z);
  if (X > 0) lp += ((2.0L / 3) * d * std::pow(X, 1.5L) + c * X * X / 2 + 0.8L * e * std::pow(X, 1.25L)) / RT;
  return lp;
}

TEST(ThermoFluid, CompensatedRedlichKwongTakesVapourOrLiquidBranch) {
  ensuretables();
  isds6 = false;
  const real b = 1.465L, c = 0.0019853L, d = -0.08909L, e = 0.080331L;
  const real T = 600;
  const real a1 = -1451.88L + 12.718L * T - 0.02212L * T * T + 1.3204e-05L * T * T * T;  // liquid side
  const real a2 = 16137.46L - 69.656L * T + 0.11618L * T * T - 6.8128e-05L * T * T * T;  // vapour side
  const real psat = -0.013628L + 7.29395e-07L * T * T - 2.34622e-09L * T * T * T + 4.83607e-15L * std::pow(T, 5);
  ASSERT_GT(psat, 0.05);  // about 0.118 kbar
  real V, RTlnf;

  // 0.05 kbar, below Psat: the largest root with the vapour-side a, no saturation terms
  h2oeos(V, RTlnf, 0.05L, T);
  std::vector<real> rv = cubicroots(0.05L, T, a2, b);
  ASSERT_FALSE(rv.empty());
  real vvap = rv.back();
  EXPECT_NEAR(V, vvap, 1e-6 * vvap);
  EXPECT_NEAR(RTlnf, R * T * (std::log(50.0L) + lnphiof(vvap, 0.05L, T, a2, b, 0, c, d, e)), 1e-6);

  // 5 kbar: the liquid root, the two saturation corrections at Psat, the virial term with X = 2.99
  h2oeos(V, RTlnf, 5, T);
  const real X = 2.99L;
  real vliq = cubicroots(5, T, a1, b).front();
  std::vector<real> sv = cubicroots(psat, T, a2, b), sl = cubicroots(psat, T, a1, b);
  real vsatvap = sv.back(), vsatliq = sl.front();
  EXPECT_NEAR(V, vliq + c * X + d * std::sqrt(X) + e * std::pow(X, 0.25L), 1e-6);
  real expected = R * T * (std::log(5000.0L) + lnphiof(vliq, 5, T, a1, b, X, c, d, e) -
                           lnphiof(vsatliq, psat, T, a1, b, X, c, d, e) +
                           lnphiof(vsatvap, psat, T, a2, b, X, c, d, e));
  EXPECT_NEAR(RTlnf, expected, 1e-6);

  // Either side of Psat, from near boiling to near the critical point: just
  // below it the largest root with the vapour-side a, just above it the
  // smallest with the liquid a, however close the two roots lie.
  for (real Ts : {373.15L, 473.15L, 573.15L, 623.15L, 645.0L}) {
    const real al = -1451.88L + 12.718L * Ts - 0.02212L * Ts * Ts + 1.3204e-05L * Ts * Ts * Ts;
    const real av = 16137.46L - 69.656L * Ts + 0.11618L * Ts * Ts - 6.8128e-05L * Ts * Ts * Ts;
    const real ps = std::max(0.001L, -0.013628L + 7.29395e-07L * Ts * Ts - 2.34622e-09L * Ts * Ts * Ts +
                                         4.83607e-15L * std::pow(Ts, 5));
    h2oeos(V, RTlnf, 0.98L * ps, Ts);
    real vv = cubicroots(0.98L * ps, Ts, av, b).back();
    EXPECT_NEAR(V, vv, 1e-5L * vv) << "vapour " << (double)Ts;
    h2oeos(V, RTlnf, 1.02L * ps, Ts);
    real vl = cubicroots(1.02L * ps, Ts, al, b).front();
    EXPECT_NEAR(V, vl, 1e-5L * vl) << "liquid " << (double)Ts;
    EXPECT_LT(V, vv / 2) << (double)Ts;  // two roots, not one
  }

  // CO2 at 10 kbar: the virial term with X = 4.99; at 3 kbar none
  const real T2 = 973.15L, bc = 3.057L;
  const real ac = 659.8L + 0.21078L * T2 - 0.00063976L * T2 * T2;
  const real cc = 0.00540776L - 1.59046e-06L * T2, dc = -0.178198L + 2.45317e-05L * T2;
  for (real P : {10.0L, 3.0L}) {
    co2eos(V, RTlnf, P, T2);
    real Xc = P > 5.01L ? P - 5.01L : 0;
    real vc = cubicroots(P, T2, ac, bc).back();
    EXPECT_NEAR(V, vc + cc * Xc + dc * std::sqrt(Xc), 1e-6) << (double)P;
    EXPECT_NEAR(RTlnf, R * T2 * (std::log(1000 * P) + lnphiof(vc, P, T2, ac, bc, Xc, cc, dc, 0)), 1e-6);
  }
}

TEST(ThermoFluid, CorrespondingStatesMethane) {
  real V, RTlnf;
  // CH4 (Pcr 0.046 kbar, Tcr 190.6 K) at 1 kbar and 773.15 K: reference values
  csfluid(V, RTlnf, 1, 773.15L, 0.046L, 190.6L);
  EXPECT_NEAR(RTlnf, 47.283522, 1e-6);
  EXPECT_NEAR(V, 9.464010, 1e-6);
}

}  // namespace
}  // namespace pg::thermotest
