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
  // At 5000 kbar the root of H2O lies below the 4 cm3/mol where the scan starts
  EXPECT_EQ(stopof([] { real V, G; h2oeos(V, G, 5000, 1000); }), "sterner-pitzer : no bracket");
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
