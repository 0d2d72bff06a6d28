// Gibbs energy of end-members (gem): the new-form solid and liquid with the
// modified Tait equation of state, Landau and Bragg-Williams terms, the old
// Murnaghan forms, fluid mixing, cordierite hydration and aqueous terms.
#include <cmath>

#include "tests/thermo/thermo_fixture.hpp"

namespace pg::thermotest {
namespace {

// Dataset units: H kJ, S kJ/K, V kJ/kbar, Cp a b c d, alpha0 1/K, kappa0 kbar,
// K', K'' 1/kbar, theta K.
void setnewformrows() {
  ensuretables();
  dsmode = 4;
  cmode = tablecalc;
  fluidtype = notset;
  // theta = round(10636/(1000 S/natoms + 6.44)): pa 8 atoms 628, pb 581, lq (3 atoms) 529
  setrow(1, "pa", {-2600.00, 0.0840, 4.400, 0.2800, -7.0e-6, -2000.0, -2.300, 2.0e-5, 1600, 4.0, -0.0025, 628});
  setrow(2, "pb", {-2592.50, 0.0950, 5.000, 0.2810, -6.8e-6, -1400.0, -2.400, 1.2e-5, 1650, 5.0, -0.0030, 581});
  setrow(3, "lq", {-911.00, 0.0410, 2.270, 0.0930, -6.4e-7, -700.0, -0.720, 0, 740, 6.0, -0.0081, 529});
  td[3][tdlandaut] = 850;
  td[3][tdsmax] = 0.0050;
  td[3][tdvmax] = 0.1200;
  for (int k : {4, 5}) {
    setrow(k, k == 4 ? "bw" : "bw2",
           {-2592.50, 0.0950, 5.000, 0.2810, -6.8e-6, -1400.0, -2.400, 1.2e-5, 1650, 5.0, -0.0030, 581});
    td[k][tdsfdh] = k == 4 ? 4.0 : 8.0;
    td[k][tdsfdhv] = 0.012;
    td[k][tdsfw] = 4.5;
    td[k][tdsfwv] = 0.008;
    td[k][tdsfn] = 1;
    td[k][tdsffac] = 0.25;
  }
}

real gof(int em, real P, real T) {
  real G;
  gem(static_cast<int16>(em), G, P, T);
  return G;
}

// Expected values: a short script at 30 significant digits (Python, mpmath),
// rounded to 1e-6 kJ, with R = 0.0083144, Tr = 298.15 K and these steps:
//   G = H - T S + Gcp + Gv (+ Gord for lq, bw, bw2)
//   Gcp = Hcp - T Scp, Hcp = a(T - Tr) + b/2 (T^2 - Tr^2) - c(1/T - 1/Tr) + 2d(sqrt T - sqrt Tr),
//     Scp = a ln(T/Tr) + b(T - Tr) - c/2 (1/T^2 - 1/Tr^2) - 2d(1/sqrt T - 1/sqrt Tr)
//   Tait: a = (1 + K')/(1 + K' + kappa0 K''), b = K'/kappa0 - K''/(1 + K'),
//     c = (1 + K' + kappa0 K'')/(K'^2 + K' - kappa0 K''); u0 = theta/Tr,
//     xi0 = u0^2 e^u0/(e^u0 - 1)^2, Pth = alpha0 kappa0 theta/xi0 [1/(e^(theta/T) - 1) - 1/(e^u0 - 1)],
//     Gv = V [(1 - a)P + a((1 - b Pth)^(1-c) - (1 + b(P - Pth))^(1-c))/(b(c - 1))]
//   Landau (lq: Tcr0 850 K, Smax 0.005, Vmax 0.12): q0 = sqrt(1 - Tr/Tcr0), Tcr = Tcr0 + Vmax P/Smax,
//     q = sqrt((Tcr - T)/Tcr0) below Tcr else 0,
//     Gord = Smax Tcr0 [(q0 - q) - (q0^3 - q^3)/3] + Vmax P (q0 - q) - T Smax (q0 - q)
//   Bragg-Williams (n = 1, f = 0.25, dH = dh + 0.012 P with dh 4 for bw and 8 for bw2,
//     W = 4.5 + 0.008 P): Q the zero of RT n f/(n+1) ln(n(1-Q)^2/((1+nQ)(n+Q))) + dH + W(2Q - 1)
//     on [1e-7, 0.9999999] (bw: the end point 1e-7, the function being negative there;
//     bw2: bisection from 0.5, at most 20 halvings, stopping when |g| < 0.001),
//     Gord = dH(1 - Q) + W Q(1 - Q) + T R f (A1 + A2 + B1 + B2)/(n + 1) with
//     A1 = (1+nQ) ln((1+nQ)/(n+1)), A2 = n(1-Q) ln(n(1-Q)/(n+1)),
//     B1 = n(1-Q) ln((1-Q)/(n+1)), B2 = n(n+Q) ln((n+Q)/(n+1)).
TEST(ThermoGibbs, NewFormSolidsLiquidLandauBraggWilliamsMatchReference) {
  setnewformrows();
  struct point { int em; real P, T, G; };
  const point cases[] = {
      {1, 5, 773.15, -2682.333414},  {2, 5, 773.15, -2680.416352},  {3, 5, 773.15, -945.507070},
      {4, 5, 773.15, -2678.584224},  {5, 5, 773.15, -2680.417620},  {1, 20, 1273.15, -2759.572746},
      {2, 20, 1273.15, -2754.534878}, {3, 20, 1273.15, -968.621032}, {4, 20, 1273.15, -2753.963525},
      {5, 20, 1273.15, -2754.576283}, {1, 1, 500, -2645.473027},     {3, 1, 500, -932.064173},
      {4, 1, 500, -2640.344080},     {5, 1, 500, -2642.915316},
  };
  for (const point& c : cases)
    EXPECT_NEAR(gof(c.em, c.P, c.T), c.G, 1e-6) << emname[c.em] << " at " << (double)c.P << " kbar";
}

// gem keeps what a solid's Tait volume takes from its row and T between
// calls. A row whose volume parameters change must give what a row made with
// the new values gives, and a temperature met again what it gave before.
TEST(ThermoGibbs, KeptVolumeTermsFollowTheRowAndTemperature) {
  setnewformrows();
  const real P = 12, T1 = 900, T2 = 901, T3 = 1100;
  // Two temperatures are kept: a third one replaces the older, and each
  // gives again what it gave when it was new (a row copied from row 1 is new).
  for (int p = 1; p <= maxtd; ++p) td[6][p] = td[1][p];
  emname[6] = "pa";
  const real g1 = gof(1, P, T1), g2 = gof(1, P, T2);
  EXPECT_EQ(gof(1, P, T3), gof(6, P, T3));
  EXPECT_EQ(gof(1, P + 1, T1), gof(6, P + 1, T1));
  EXPECT_EQ(gof(1, P, T2), g2);
  EXPECT_EQ(gof(1, P, T1), g1);
  EXPECT_NE(g1, g2);
  for (int pos : {tdalpha0, tdkappa0, tdkappa0p, tdkappa0pp, tdtheta}) {
    setnewformrows();
    const real before = gof(1, P, T1);
    gof(1, P, T2);
    td[1][pos] *= 1.01L;
    for (int p = 1; p <= maxtd; ++p) td[6][p] = td[1][p];  // a row made with the new values
    emname[6] = "pa";
    EXPECT_EQ(gof(1, P, T1), gof(6, P, T1)) << "position " << pos;
    EXPECT_EQ(gof(1, P, T2), gof(6, P, T2)) << "position " << pos;
    EXPECT_NE(gof(1, P, T1), before) << "position " << pos;
  }
}

TEST(ThermoGibbs, ZeroEntropyGivesEnthalpyAndReferenceStateGivesHMinusTS) {
  setnewformrows();
  // |S| < 1e-8: G = H whatever else the row holds, even a liquid, a fluid name or Landau terms
  setrow(6, "H2O", {-123.456, 5e-9, 3.0, 1, 1, 1, 1, 1e-3, 100, 4, 0, 300});
  td[6][tdsmax] = 0.01;
  td[6][tdlandaut] = 900;
  for (real P : {0.001L, 7.0L, 40.0L})
    for (real T : {300.0L, 900.0L, 1800.0L}) EXPECT_EQ(gof(6, P, T), td[6][tdenthalpy]);
  // At 298.15 K and P = 0 every term of a solid vanishes: G = H - 298.15 S
  EXPECT_NEAR(gof(1, 0, 298.15L), -2600.0 - 298.15 * 0.084, 1e-9);
  EXPECT_NEAR(gof(3, 0, 298.15L), -911.0 - 298.15 * 0.041, 1e-9);  // Landau term 0 there too
}

TEST(ThermoGibbs, ThermalPressureBeyondTaitRangeStops) {
  setnewformrows();
  // b Pth ~ K' alpha0 (T - Tr): with alpha0 = 1e-3 at 2000 K well above 1
  setrow(6, "hot", {-1000, 0.05, 2.0, 0.1, 0, 0, 0, 1e-3, 1000, 4.0, -0.004, 500});
  ::testing::internal::CaptureStdout();
  std::string what = stopof([] { gof(6, 1, 2000); });
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(what, "gem : duff: b Pth > 1, so log(-ve)");
}

// Old forms: the volume term is the integral of the Murnaghan volume
// V(P) = V(T) (1 + K'P/K(T))^(-1/K') from 0.001 kbar, checked here by
// Simpson's rule; at 0.001 kbar it is exactly 0.
TEST(ThermoGibbs, OldMurnaghanFormsIntegrateTheirVolume) {
  ensuretables();
  cmode = tablecalc;
  const real T = 900, P = 12;
  struct form { int16 mode; real alpha1, alpha2, alpha3; };
  for (form f : {form{-2, 3.0e-5, 10.0, 0}, form{2, 2.5e-5, 8e-9, 0.5}}) {
    dsmode = f.mode;
    // H S V a b c d alpha1 alpha2 alpha3 kappa K' dK/dT
    setrow(7, "old", {-1500, 0.09, 4.0, 0.3, 1e-6, -1000, -2.0, f.alpha1, f.alpha2, f.alpha3, 1500, 4.0, -0.225});
    setrow(8, "old", {-1500, 0.09, 0.0, 0.3, 1e-6, -1000, -2.0, f.alpha1, f.alpha2, f.alpha3, 1500, 4.0, -0.225});
    EXPECT_EQ(gof(7, 0.001L, T), gof(8, 0.001L, T)) << "volume term at 0.001 kbar, mode " << f.mode;
    const real Tr = 298.15L;
    real vt = f.mode == 2 ? 4.0L * std::exp(f.alpha1 * (T - Tr) + f.alpha2 / 2 * (T * T - Tr * Tr) -
                                            f.alpha3 * (1 / T - 1 / Tr))
                          : 4.0L * (1 + f.alpha1 * ((T - Tr) - 2 * f.alpha2 * (std::sqrt(T) - std::sqrt(Tr))));
    real kt = 1500 - 0.225L * (T - Tr);
    const int n = 2000;
    real h = (P - 0.001L) / n, sum = 0;
    for (int i = 0; i <= n; ++i) {
      real p = 0.001L + i * h;
      real v = vt * std::pow(1 + 4.0L * p / kt, -1 / 4.0L);
      sum += v * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
    }
    EXPECT_NEAR(gof(7, P, T) - gof(8, P, T), sum * h / 3, 1e-9) << "mode " << f.mode;
  }
}

// A liquid (name ending in L) has no thermal pressure: its volume at T is
// V e^(alpha0 (T - Tr)) and its bulk modulus kappa0 + dK/dT (T - Tr); the
// volume term is the integral from 0 to P of the modified Tait volume
// V(P) = V(T) [1 - a (1 - (1 + bP)^-c)], checked here by Simpson's rule.
TEST(ThermoGibbs, LiquidTaitVolumeIntegral) {
  ensuretables();
  dsmode = 4;
  cmode = tablecalc;
  fluidtype = notset;
  // H S V a b c d alpha0 kappa0 K' K'' theta dK/dT
  setrow(1, "silL", {-900, 0.05, 2.7, 0.08, 0, 0, 0, 5e-5, 220, 6.0, -0.03, 0, -0.02});
  setrow(2, "silL", {-900, 0.05, 0.0, 0.08, 0, 0, 0, 5e-5, 220, 6.0, -0.03, 0, -0.02});
  const real P = 15, T = 1600, Tr = 298.15L;
  const real k = 220 - 0.02L * (T - Tr), kp = 6, kpp = -0.03L;
  const real a = (1 + kp) / (1 + kp + k * kpp), b = kp / k - kpp / (1 + kp),
             c = (1 + kp + k * kpp) / (kp * kp + kp - k * kpp);
  const real vt = 2.7L * std::exp(5e-5L * (T - Tr));
  const int n = 2000;
  real h = P / n, sum = 0;
  for (int i = 0; i <= n; ++i) {
    real v = vt * (1 - a * (1 - std::pow(1 + b * i * h, -c)));
    sum += v * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
  }
  EXPECT_NEAR(gof(1, P, T) - gof(2, P, T), sum * h / 3, 1e-9);
  // the same parameters as a solid (theta 500) take the thermal-pressure branch instead
  setrow(3, "sil", {-900, 0.05, 2.7, 0.08, 0, 0, 0, 5e-5, 220, 6.0, -0.03, 500, -0.02});
  EXPECT_GT(std::fabs(gof(3, P, T) - gof(1, P, T)), 0.01);
}

// Landau term of the old forms, through gem (two rows that differ only in the
// Landau term). Its volume part is vmax q0 v(T) times the integral from 0 to P
// of the Murnaghan factor (1 + K'p/K(T))^(-1/K') (Simpson's rule here). What
// remains, N(P, T), is smax Tcr0 q0 (1 - q0^2/3) - T smax q0 above Tcr, and
// below Tcr its T derivative is -smax (q0 - q) with q = sqrt(1 - T/Tcr),
// Tcr = Tcr0 + vmax P/smax; at P = 0 and Tr it vanishes.
TEST(ThermoGibbs, OldFormLandauTerm) {
  ensuretables();
  dsmode = -2;
  cmode = tablecalc;
  fluidtype = notset;
  // H S V a b c d alpha1 alpha2 alpha3 kappa K' dK/dT
  const std::initializer_list<real> q = {-910, 0.0415, 2.269, 0.1107, -5.2e-6, 0, -1.128, 0.65e-5, 10, 0, 750, 4, -0.1125};
  setrow(1, "q", q);
  setrow(2, "q", q);
  const real tcr0 = 847, smax = 0.00495L, vmax = 0.1188L, Tr = 298.15L;
  td[1][tdlandaut] = tcr0;
  td[1][tdsmax] = smax;
  td[1][tdvmax] = vmax;
  const real q0 = std::sqrt(1 - Tr / tcr0);
  auto volpart = [&](real P, real T) {
    const real kt = 750 - 0.1125L * (T - Tr);
    const real vt = 1 + 0.65e-5L * ((T - Tr) - 2 * 10 * (std::sqrt(T) - std::sqrt(Tr)));
    const int n = 2000;
    real h = P / n, sum = 0;
    for (int i = 0; i <= n; ++i)
      sum += std::pow(1 + 4 * i * h / kt, -0.25L) * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
    return vmax * q0 * vt * sum * h / 3;
  };
  auto rest = [&](real P, real T) { return gof(1, P, T) - gof(2, P, T) - volpart(P, T); };

  const real P = 4, tcr = tcr0 + vmax * P / smax;  // 943 K
  EXPECT_NEAR(rest(P, 1100), smax * tcr0 * q0 * (1 - q0 * q0 / 3) - 1100 * smax * q0, 1e-9);
  EXPECT_NEAR(rest(0, Tr), 0, 1e-12);
  struct point { real P, T, tcr; };
  for (point pt : {point{0, 400, tcr0}, point{0, 700, tcr0}, point{P, 700, tcr}}) {
    const real dt = 1e-3L;
    real slope = (rest(pt.P, pt.T + dt) - rest(pt.P, pt.T - dt)) / (2 * dt);
    EXPECT_NEAR(slope, -smax * (q0 - std::sqrt(1 - pt.T / pt.tcr)), 1e-8) << (double)pt.P << " " << (double)pt.T;
  }
}

// Fluid, cordierite and aqueous terms at 10 kbar and 973.15 K with Sterner-Pitzer
// fluids, checked with the published volumes and fugacities there:
// H2O V = 19.61220 cm3, ln f = 9.578350; CO2 V = 35.95347 cm3. The program's
// volumes hold to 1e-3 cm3 (its bisection tolerance), hence the tolerances.
TEST(ThermoGibbs, MixingHydrationAndAqueousTermsFollowFluidState) {
  ensuretables();
  dsmode = 4;
  isds6 = true;
  const real P = 10, T = 973.15L, RT = 0.0083144L * T;
  const real vw = 1.961220L, vc = 3.595347L;
  setrow(1, "H2O", {-240.62, 0.1851, 0, 0.0412, 8.2e-6, 470.0, -0.2466});
  // Mixing term only for an H2O-CO2 fluid with 0 < x(CO2) and x(H2O) < 1
  td[1][tdemxco2] = 0.3;
  td[1][tdemxh2o] = 0.7;
  fluidtype = h2oco2;
  real gpure = gof(1, P, T);
  fluidtype = ih2oco2;
  real gmix = gof(1, P, T) - gpure;
  real W = 10.5L * (vw + vc) / (vw * vc), vm = 0.3L * vc + 0.7L * vw;
  EXPECT_NEAR(gmix, 2 * W * 0.09L * vc * vc * vw / (vm * vm * (vw + vc)), 2e-4);
  td[1][tdemxco2] = 0;
  td[1][tdemxh2o] = 1;
  EXPECT_EQ(gof(1, P, T), gpure);

  // Cordierite hydration in pure H2O: -RT ln(1 + f/K1), none in type 1
  setrow(2, "crd", {-9120.0, 0.4100, 23.40, 0.9300, -1.5e-6, -8100.0, -7.0e-4, 5e-6, 1160, 4.9, -0.0043, 500});
  setrow(3, "crx", {-9120.0, 0.4100, 23.40, 0.9300, -1.5e-6, -8100.0, -7.0e-4, 5e-6, 1160, 4.9, -0.0043, 500});
  for (int k : {2, 3}) {
    td[k][tdemxh2o] = 1;
    td[k][tdemxco2] = 0;
  }
  const real Tr = 298.15L;
  real k1 = std::exp((0.0083L * ((T - Tr) - T * std::log(T / Tr)) - (42.84L - 0.109L * T)) / RT);
  real fh2o = std::exp(9.578350L);
  cmode = tablecalc;
  EXPECT_NEAR(gof(2, P, T) - gof(3, P, T), -RT * std::log(1 + fh2o / k1), 1e-4);
  cmode = nlecalc;
  EXPECT_EQ(gof(2, P, T), gof(3, P, T));
  cmode = tablecalc;

  // Aqueous density term above 500 K: aqcp [350.42 (T/500) ln(1.81799456/Vw) + 0.09086 T
  // - 27.091 - 15.8 P] + 0.03354 T; no Debye-Hueckel term at zero ionic strength
  setrow(4, "aqx", {-100, 0.05, 0});
  setrow(5, "aqx", {-100, 0.05, 0});
  td[4][tdaqcp] = 0.02;
  td[4][tddhfactor1] = 1;
  td[4][tddhfactor2] = 1;
  real gaq = 0.02L * (350.42L * (T / 500) * std::log(1.81799456L / vw) + 0.09086L * T - 27.091L - 15.8L * P) +
             0.03354L * T;
  EXPECT_NEAR(gof(4, P, T) - gof(5, P, T), gaq, 1e-3);
  isds6 = false;
  fluidtype = notset;
}

}  // namespace
}  // namespace pg::thermotest
