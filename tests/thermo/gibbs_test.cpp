// Gibbs energy of end-members (gem): the new-form solid and liquid with the
// modified Tait equation of state, Landau and Bragg-Williams terms, the old
// Murnaghan forms, fluid mixing, cordierite hydration and aqueous terms.
#include <cfenv>
#include <cmath>
#include <functional>
#include <vector>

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
    EXPECT_NEAR(gof(c.em, c.P, c.T), c.G, 1e-6) << rl.emname[c.em] << " at " << (double)c.P << " kbar";
}

// The Einstein temperature is rounded to a whole kelvin; how far that moves
// G grows with P and T. Expected differences G(theta 565) - G(theta
// 10636/(1000 S/8 + 6.44) = 565.29365) of pc (S 0.0990, V 5.050, alpha0
// 1.5e-5, kappa0 1620, K' 4.5, K'' -0.0028) from a short independent
// script with the Tait volume term and thermal pressure written in the
// comment of the reference test above (T = C + 273).
TEST(ThermoGibbs, RoundingTheEinsteinTemperatureMovesG) {
  setnewformrows();
  const real exact = 10636 / (1000 * 0.0990L / 8 + 6.44L);
  setrow(6, "pc", {-2589.35, 0.0990, 5.050, 0.2830, -7.2e-6, -1500.0, -2.350, 1.5e-5, 1620, 4.5, -0.0028, 565});
  setrow(7, "pc", {-2589.35, 0.0990, 5.050, 0.2830, -7.2e-6, -1500.0, -2.350, 1.5e-5, 1620, 4.5, -0.0028, exact});
  struct point { real P, T, dG; };
  const point cases[] = {{10, 1273, -0.000228407}, {40, 1273, -0.000866926}, {40, 1473, -0.001123348}};
  for (const point& c : cases)
    EXPECT_NEAR(gof(6, c.P, c.T) - gof(7, c.P, c.T), c.dG, 1e-9) << (double)c.P << " kbar " << (double)c.T << " K";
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
  rl.emname[6] = "pa";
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
    rl.emname[6] = "pa";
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

// Simpson's rule over [p0, p1] with 2000 steps.
real simpson(const std::function<real(real)>& f, real p0, real p1) {
  const int n = 2000;
  const real h = (p1 - p0) / n;
  real sum = 0;
  for (int i = 0; i <= n; ++i) sum += f(p0 + i * h) * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
  return sum * h / 3;
}

// Where a Tait constant has no finite value the volume still has one, and so
// has G: K' = 1 (c = 1) gives V0/(1 + bP'), K' = 0 the constant modulus
// V0 e^(-P'/kappa0), K'' = -(1 + K')/kappa0 (a infinite, ac = 0.2 finite)
// V0 (1 - ac ln(1 + bP')), K'' = (K'^2 - 1)/(2 kappa0) c = 1 again with
// a = 0.4, K'' = (K'^2 + K')/kappa0 (b = 0, c infinite) V0 (1 - a + a e^(-beta P')),
// K' = -1 (a = 0) V0; P' = P - Pth, Pth the Einstein thermal pressure of a
// solid (0 for a liquid, whose V0 is V e^(alpha0 (T - Tr))). Gv is the
// integral of V from 0 to P, here by Simpson's rule, with kappa0 1600 kbar,
// alpha0 2e-5, theta 628 K, at 400 C and 5 kbar.
TEST(ThermoGibbs, TaitVolumeAtItsSingularPoints) {
  ensuretables();
  dsmode = 4;
  cmode = tablecalc;
  fluidtype = notset;
  const real k0 = 1600, alpha0 = 2e-5L, theta = 628, V = 4.4L, T = 673.15L, P = 5, Tr = 298.15L;
  // Pth = alpha0 kappa0 theta/xi0 [1/(e^(theta/T) - 1) - 1/(e^(theta/Tr) - 1)], xi0 = u0^2 e^u0/(e^u0 - 1)^2
  const real u0 = theta / Tr, xi0 = u0 * u0 * std::exp(u0) / ((std::exp(u0) - 1) * (std::exp(u0) - 1));
  const real pth = alpha0 * k0 * theta / xi0 * (1 / (std::exp(theta / T) - 1) - 1 / (std::exp(u0) - 1));
  struct caseof {
    real kp, kpp;
    std::function<real(real)> v;  // V/V0 at P' = P - Pth
  };
  const caseof cases[] = {
      {1, 0, [&](real q) { return 1 / (1 + q / k0); }},
      {0, 0, [&](real q) { return std::exp(-q / k0); }},
      {4, -5 / k0, [&](real q) { return 1 - 0.2L * std::log(1 + q / 320); }},
      {4, 15 / (2 * k0), [&](real q) { return 0.6L + 0.4L / (1 + q / 640); }},
      {4, 20 / k0, [&](real q) { return 0.8L + 0.2L * std::exp(-q / 320); }},
      {-1, 0.001L, [&](real) { return 1; }},
  };
  for (const caseof& t : cases)
    for (const bool liquid : {false, true}) {
      const char* name = liquid ? "kL" : "k";
      setrow(1, name, {-2600, 0.084, V, 0, 0, 0, 0, alpha0, k0, t.kp, t.kpp, liquid ? 0 : theta, 0});
      setrow(2, name, {-2600, 0.084, 0, 0, 0, 0, 0, alpha0, k0, t.kp, t.kpp, liquid ? 0 : theta, 0});
      const real shift = liquid ? 0 : pth, v0 = liquid ? V * std::exp(alpha0 * (T - Tr)) : V;
      const real want = v0 * simpson([&](real p) { return t.v(p - shift); }, 0, P);
      std::feclearexcept(FE_ALL_EXCEPT);
      EXPECT_NEAR(gof(1, P, T) - gof(2, P, T), want, 1e-9) << (double)t.kp << " " << (double)t.kpp << " " << name;
      EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW)) << (double)t.kp << " " << name;
    }
}

// The Murnaghan volume of the old forms at K' = 1, V(T)/(1 + P/K), and at
// K' = 0, V(T) e^(-P/K), integrated from 0.001 kbar by Simpson's rule.
TEST(ThermoGibbs, OldMurnaghanFormAtKPrimeOneAndZero) {
  ensuretables();
  dsmode = -2;
  cmode = tablecalc;
  const real T = 900, P = 12, Tr = 298.15L, K = 1500 - 0.225L * (T - Tr);
  const real vt = 4.0L * (1 + 3e-5L * ((T - Tr) - 2 * 10 * (std::sqrt(T) - std::sqrt(Tr))));
  struct caseof {
    real kp;
    std::function<real(real)> v;
  };
  const caseof cases[] = {{1, [&](real p) { return 1 / (1 + p / K); }}, {0, [&](real p) { return std::exp(-p / K); }}};
  for (const caseof& t : cases) {
    // H S V a b c d alpha1 alpha2 alpha3 kappa K' dK/dT
    setrow(7, "old", {-1500, 0.09, 4.0, 0.3, 1e-6, -1000, -2.0, 3e-5, 10, 0, 1500, t.kp, -0.225});
    setrow(8, "old", {-1500, 0.09, 0.0, 0.3, 1e-6, -1000, -2.0, 3e-5, 10, 0, 1500, t.kp, -0.225});
    EXPECT_NEAR(gof(7, P, T) - gof(8, P, T), vt * simpson(t.v, 0.001L, P), 1e-9) << (double)t.kp;
  }
}

// A Landau critical temperature below 298.15 K: the phase is disordered at
// the reference (q0 = 0), so that the term is the Landau free energy itself,
// Smax [(T - Tc) q + Tc0 q^3/3] with q = Q^2 = sqrt((Tc - T)/Tc0) below
// Tc = Tc0 + Vmax P/Smax and 0 above: Tc0 250 K, Smax 0.005 kJ/K, Vmax 0.12
// kJ/kbar give Tc 490 K at 10 kbar.
TEST(ThermoGibbs, LandauTermWithTcBelowTheReference) {
  setnewformrows();
  const real tc0 = 250, smax = 0.005L, vmax = 0.12L;
  setrow(6, "l250", {-911, 0.041, 2.27, 0.093, -6.4e-7, -700, -0.72, 0, 740, 6, -0.0081, 529});
  setrow(7, "l250", {-911, 0.041, 2.27, 0.093, -6.4e-7, -700, -0.72, 0, 740, 6, -0.0081, 529});
  td[6][tdlandaut] = tc0;
  td[6][tdsmax] = smax;
  td[6][tdvmax] = vmax;
  for (const real P : {0.001L, 1.0L, 10.0L})
    for (const real T : {298.15L, 373.15L, 480.0L, 873.15L}) {
      const real tc = tc0 + vmax * P / smax, q = T < tc ? std::sqrt((tc - T) / tc0) : 0;
      EXPECT_NEAR(gof(6, P, T) - gof(7, P, T), smax * ((T - tc) * q + tc0 * q * q * q / 3), 1e-12)
          << (double)P << " " << (double)T;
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
  // The mode is an argument of a row's G, whatever the calculation's mode.
  real gcrd = 0;
  gemrow(td[2], "crd", gcrd, P, T, nlecalc);
  EXPECT_EQ(gcrd, gof(3, P, T));
  cmode = nlecalc;
  gemrow(td[2], "crd", gcrd, P, T, tablecalc);
  EXPECT_NEAR(gcrd - gof(3, P, T), -RT * std::log(1 + fh2o / k1), 1e-4);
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
  // In a refit the term is without 0.03354 T (and without Debye-Hueckel).
  real grefit = 0;
  gemrow(td[4], "aqx", grefit, P, T, refitcalc);
  EXPECT_NEAR(grefit - gof(5, P, T), gaq - 0.03354L * T, 1e-3);
  isds6 = false;
  fluidtype = notset;
}

// ---- S = -dG/dT and V = dG/dP, branch by branch ------------------------------------------------
// Central differences of gem (steps 1e-3 kbar and 1e-2 K, errors far below
// the tolerances) against the entropy and volume of each branch worked out
// here from its own equations: the heat capacity gives S0 + Scp(T); a volume
// V(P, T) gives S = S0 + Scp(T) - integral of dV/dT dp from the reference
// pressure (Simpson's rule, dV/dT by central differences); an order term at
// its equilibrium state adds its own S and V. Quantities already checked
// above (the volume integrals of the liquid and of the old forms, the slope
// of the old Landau term) are not repeated.

constexpr real Rgas = 0.0083144L, Tref = 298.15L;

// A row as a table indexed by td position: v[2] = S0, v[3] = V0, v[4..7] = a b c d.
// S0 + Scp(T): Scp = a ln(T/Tr) + b(T - Tr) - (c/2)(1/T^2 - 1/Tr^2) - 2d(1/sqrt T - 1/sqrt Tr).
real scpof(const std::vector<real>& v, real T) {
  const real a = v[4], b = v[5], c = v[6], d = v[7];
  return v[2] + a * std::log(T / Tref) + b * (T - Tref) - c / 2 * (1 / (T * T) - 1 / (Tref * Tref)) -
         2 * d * (1 / std::sqrt(T) - 1 / std::sqrt(Tref));
}

using volumefn = std::function<real(real, real)>;

// S0 + Scp(T) - integral from p0 to P of dV/dT dp.
real sofvolume(const std::vector<real>& v, const volumefn& V, real p0, real P, real T) {
  const int n = 400;
  const real h = (P - p0) / n, dT = 1e-2L;
  real sum = 0;
  for (int i = 0; i <= n; ++i) {
    real p = p0 + i * h;
    real dvdt = (V(p, T + dT) - V(p, T - dT)) / (2 * dT);
    sum += dvdt * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
  }
  return scpof(v, T) - sum * h / 3;
}

// Modified Tait constants from kappa0, K', K''.
struct tait {
  real a, b, c;
};
tait taitof(real k, real kp, real kpp) {
  if (kpp == 0) return {1, kp / k, 1 / kp};
  return {(1 + kp) / (1 + kp + k * kpp), kp / k - kpp / (1 + kp), (1 + kp + k * kpp) / (kp * kp + kp - k * kpp)};
}

// Einstein function xi(u) = u^2 e^u/(e^u - 1)^2 and the thermal pressure
// Pth = alpha0 kappa0 theta/xi0 [1/(e^(theta/T) - 1) - 1/(e^(theta/Tr) - 1)].
real xiof(real u) { return u * u * std::exp(u) / ((std::exp(u) - 1) * (std::exp(u) - 1)); }
real pthof(real alpha0, real k, real theta, real T) {
  return alpha0 * k * theta / xiof(theta / Tref) * (1 / (std::exp(theta / T) - 1) - 1 / (std::exp(theta / Tref) - 1));
}

// A solid with a thermal pressure: V = V0 [1 - a(1 - (1 + b(P - Pth))^-c)];
// Gv depends on T through Pth alone, dPth/dT = alpha0 kappa0 xi(theta/T)/xi(theta/Tr),
// so S = S0 + Scp - V0 a [(1 - b Pth)^-c - (1 + b(P - Pth))^-c] dPth/dT.
real taitsolidV(const std::vector<real>& v, real P, real T) {
  const tait t = taitof(v[9], v[10], v[11]);
  const real pth = pthof(v[8], v[9], v[12], T);
  return v[3] * (1 - t.a * (1 - std::pow(1 + t.b * (P - pth), -t.c)));
}
real taitsolidS(const std::vector<real>& v, real P, real T) {
  const tait t = taitof(v[9], v[10], v[11]);
  const real pth = pthof(v[8], v[9], v[12], T);
  const real dpthdt = v[8] * v[9] * xiof(v[12] / T) / xiof(v[12] / Tref);
  return scpof(v, T) - v[3] * t.a * (std::pow(1 - t.b * pth, -t.c) - std::pow(1 + t.b * (P - pth), -t.c)) * dpthdt;
}

// Bragg-Williams order of one site pair (n = 1, f = 0.25): Q solved here by
// bisection to full precision, Sord = -R f (A1 + A2 + B1 + B2)/(n + 1) and
// Vord = dH/dP (1 - Q) + dW/dP Q(1 - Q) at the equilibrium Q.
struct bworder {
  real dh, dhv, w, wv;
  real Q(real P, real T) const {
    const real k = Rgas * T / 2 * 0.25L, dH = dh + dhv * P, W = w + wv * P;
    auto g = [&](real q) { return k * std::log((1 - q) * (1 - q) / ((1 + q) * (1 + q))) + dH + W * (2 * q - 1); };
    if (g(0.9999999L) > 0) return 0.9999999L;
    if (g(1e-7L) < 0) return 1e-7L;
    real lo = 1e-7L, hi = 0.9999999L;
    for (int i = 0; i < 100; ++i) (g((lo + hi) / 2) > 0 ? lo : hi) = (lo + hi) / 2;
    return (lo + hi) / 2;
  }
  real S(real P, real T) const {
    const real q = Q(P, T);
    const real A1 = (1 + q) * std::log((1 + q) / 2), A2 = (1 - q) * std::log((1 - q) / 2);
    const real B1 = (1 - q) * std::log((1 - q) / 2), B2 = (1 + q) * std::log((1 + q) / 2);
    return -Rgas * 0.25L * (A1 + A2 + B1 + B2) / 2;
  }
  real V(real P, real T) const {
    const real q = Q(P, T);
    return dhv * (1 - q) + wv * q * (1 - q);
  }
};

TEST(ThermoGibbs, EntropyAndVolumeAreTheDerivativesOfGOnEveryBranch) {
  ensuretables();
  cmode = tablecalc;
  fluidtype = notset;
  // H S V a b c d, then positions 8 to 13 (new forms: alpha0 kappa0 K' K'' theta dK/dT;
  // old forms: alpha1 alpha2 alpha3 kappa K' dK/dT)
  const std::vector<real> solid = {0, -2600.00, 0.0840, 4.400, 0.2800, -7.0e-6, -2000.0, -2.300, 2.0e-5, 1600, 4.0,
                                   -0.0025, 628};
  std::vector<real> solidk = solid, nokappa = solid, novolume = solid;
  solidk[11] = 0;    // K'' = 0: a = 1, b = K'/kappa0, c = 1/K'
  nokappa[9] = 0;    // no bulk modulus: Gv = V P
  novolume[3] = 0;   // the heat capacity alone
  const std::vector<real> liquid = {0, -900, 0.05, 2.7, 0.08, 0, 0, 0, 5e-5, 220, 6.0, -0.03, 0, -0.02};
  const std::vector<real> oldexp = {0, -1500, 0.09, 4.0, 0.3, 1e-6, -1000, -2.0, 2.5e-5, 8e-9, 0.5, 1500, 4.0, -0.225};
  const std::vector<real> oldsqrt = {0, -1500, 0.09, 4.0, 0.3, 1e-6, -1000, -2.0, 3.0e-5, 10.0, 0, 1500, 4.0, -0.225};
  const bworder lower{4, 0.012L, 4.5L, 0.008L}, inside{8, 0.012L, 4.5L, 0.008L}, upper{500, 0.012L, 4.5L, 0.008L};
  // Landau term with Tcr0 850 K, Smax 0.005 kJ/K, Vmax 0.12 kJ/kbar: q0 = sqrt(1 - Tr/Tcr0),
  // q = sqrt((Tcr - T)/Tcr0) below Tcr = Tcr0 + Vmax P/Smax, Sord = Smax (q0 - q), Vord = Vmax (q0 - q).
  auto landauq = [](real P, real T) {
    const real tcr = 850 + 0.12L * P / 0.005L;
    return T > tcr ? 0 : std::sqrt((tcr - T) / 850);
  };
  const real q0 = std::sqrt(1 - Tref / 850);

  // The liquid's volume: V0 e^(alpha0 (T - Tr)) [1 - a(1 - (1 + bP)^-c)] with kappa0 + dK/dT (T - Tr).
  auto liquidV = [&](real P, real T) {
    const tait t = taitof(220 - 0.02L * (T - Tref), 6.0L, -0.03L);
    return 2.7L * std::exp(5e-5L * (T - Tref)) * (1 - t.a * (1 - std::pow(1 + t.b * P, -t.c)));
  };
  // The old forms' volume from 1 bar: V(T) (1 + K'P/K(T))^(-1/K'), K(T) = kappa + dK/dT (T - Tr),
  // V(T) = V0 exp(alpha1 (T - Tr) + alpha2/2 (T^2 - Tr^2) - alpha3 (1/T - 1/Tr)) (mode 2) or
  // V0 [1 + alpha1 ((T - Tr) - 2 alpha2 (sqrt T - sqrt Tr))] (the other old forms).
  auto oldV = [](const std::vector<real>& v, bool expform) {
    return [v, expform](real P, real T) {
      const real kt = v[11] + v[13] * (T - Tref);
      const real vt = expform ? v[3] * std::exp(v[8] * (T - Tref) + v[9] / 2 * (T * T - Tref * Tref) -
                                                v[10] * (1 / T - 1 / Tref))
                              : v[3] * (1 + v[8] * ((T - Tref) - 2 * v[9] * (std::sqrt(T) - std::sqrt(Tref))));
      return vt * std::pow(1 + v[12] * P / kt, -1 / v[12]);
    };
  };

  struct branch {
    const char* what;
    int16 mode;
    const char* name;
    std::vector<real> row;
    std::function<void(real*)> extra;  // order terms and the like
    volumefn V, S;                     // empty: checked elsewhere
    real vtol, stol;
  };
  auto none = [](real*) {};
  auto landau = [](real* row) {
    row[tdlandaut] = 850;
    row[tdsmax] = 0.005L;
    row[tdvmax] = 0.12L;
  };
  auto bw = [](const bworder& o) {
    return [o](real* row) {
      row[tdsfdh] = o.dh;
      row[tdsfdhv] = o.dhv;
      row[tdsfw] = o.w;
      row[tdsfwv] = o.wv;
      row[tdsfn] = 1;
      row[tdsffac] = 0.25L;
    };
  };
  const branch branches[] = {
      {"heat capacity alone", 4, "cp", novolume, none, [](real, real) { return real(0); },
       [&](real, real T) { return scpof(novolume, T); }, 1e-10L, 1e-10L},
      {"Tait solid", 4, "pa", solid, none, [&](real P, real T) { return taitsolidV(solid, P, T); },
       [&](real P, real T) { return taitsolidS(solid, P, T); }, 1e-9L, 1e-10L},
      {"Tait solid, K'' = 0", 4, "pk", solidk, none, [&](real P, real T) { return taitsolidV(solidk, P, T); },
       [&](real P, real T) { return taitsolidS(solidk, P, T); }, 1e-9L, 1e-10L},
      {"no bulk modulus", 4, "pn", nokappa, none, [&](real, real) { return nokappa[3]; },
       [&](real, real T) { return scpof(nokappa, T); }, 1e-9L, 1e-10L},
      {"Tait liquid", 4, "silL", liquid, none, nullptr,
       [&](real P, real T) { return sofvolume(liquid, liquidV, 0, P, T); }, 0, 1e-9L},
      {"old form, exponential expansion", 2, "old", oldexp, none, nullptr,
       [&](real P, real T) { return sofvolume(oldexp, oldV(oldexp, true), 0.001L, P, T); }, 0, 1e-9L},
      {"old form, square-root expansion", -2, "old", oldsqrt, none, nullptr,
       [&](real P, real T) { return sofvolume(oldsqrt, oldV(oldsqrt, false), 0.001L, P, T); }, 0, 1e-9L},
      {"Landau, new form", 4, "ld", novolume, landau,
       [&](real P, real T) { return 0.12L * (q0 - landauq(P, T)); },
       [&](real P, real T) { return scpof(novolume, T) + 0.005L * (q0 - landauq(P, T)); }, 1e-9L, 1e-10L},
      {"Bragg-Williams, Q at its lower end", 4, "bw", novolume, bw(lower),
       [&](real P, real T) { return lower.V(P, T); },
       [&](real P, real T) { return scpof(novolume, T) + lower.S(P, T); }, 1e-9L, 1e-10L},
      {"Bragg-Williams, Q at its upper end", 4, "bw", novolume, bw(upper),
       [&](real P, real T) { return upper.V(P, T); },
       [&](real P, real T) { return scpof(novolume, T) + upper.S(P, T); }, 1e-9L, 1e-10L},
      // the program's bisection stops where |g| < 0.001 kJ or after 20 halvings, so its Q
      // differs a little from the zero: S and V differ by up to 6e-8 here
      {"Bragg-Williams, Q inside", 4, "bw", novolume, bw(inside),
       [&](real P, real T) { return inside.V(P, T); },
       [&](real P, real T) { return scpof(novolume, T) + inside.S(P, T); }, 2e-7L, 2e-7L},
  };
  struct pt {
    real P, T;
  };
  // below and above the Landau Tcr (874 K at 1 kbar, 898 K at 2, 1330 K at 20)
  const pt points[] = {{1, 500}, {2, 1000}, {5, 773.15L}, {20, 1273.15L}};
  const real dP = 1e-3L, dT = 1e-2L;
  for (const branch& b : branches) {
    dsmode = b.mode;
    setrow(6, b.name, {});
    for (std::size_t p = 1; p < b.row.size(); ++p) td[6][p] = b.row[p];
    b.extra(td[6]);
    for (const pt& x : points) {
      const real V = (gof(6, x.P + dP, x.T) - gof(6, x.P - dP, x.T)) / (2 * dP);
      const real S = -(gof(6, x.P, x.T + dT) - gof(6, x.P, x.T - dT)) / (2 * dT);
      if (b.V) {
        EXPECT_NEAR(V, b.V(x.P, x.T), b.vtol) << b.what << " at " << double(x.P) << " kbar, " << double(x.T) << " K";
      }
      if (b.S) {
        EXPECT_NEAR(S, b.S(x.P, x.T), b.stol) << b.what << " at " << double(x.P) << " kbar, " << double(x.T) << " K";
      }
    }
  }

  // Fluids: dG/dP = d(RT ln f)/dP is the fluid's volume. H2O and CO2: the
  // volume their equations of state return. Sterner-Pitzer's is bisected to
  // 1e-3 cm3, which leaves RT ln f uneven on that scale (tolerance 2e-4
  // kJ/kbar); the compensated Redlich-Kwong volume ends its Newton steps once
  // a step is below 0.1% of V (5e-5 kJ/kbar). The corresponding-states fluids,
  // from Pcr (kbar) and Tcr (K): V = RT/P + b - R a sqrt(T)/((RT + bP)(RT + 2bP))
  // + c sqrt(P) + d P with a = (5.45963e-5 Tcr - 8.6392e-6 T) Tcr^(3/2)/Pcr,
  // b = 9.18301e-4 Tcr/Pcr, c = (-3.30558e-5 Tcr + 2.30524e-6 T)/Pcr^(3/2),
  // d = (6.93054e-7 Tcr - 8.38293e-8 T)/Pcr^2. A gas bends more than a solid:
  // steps of 1e-5 kbar keep the difference error below 1e-9.
  struct fluid {
    const char* name;
    bool ds6;
    real Pcr, Tcr, h, vtol;
  };
  const fluid fluids[] = {
      {"H2O", true, 0, 0, 1e-3L, 2e-4L},           {"CO2", true, 0, 0, 1e-3L, 2e-4L},
      {"H2O", false, 0, 0, 1e-5L, 5e-5L},          {"CO2", false, 0, 0, 1e-5L, 5e-5L},
      {"CH4", false, 0.046L, 190.6L, 1e-5L, 1e-9L}, {"H2", false, 0.0211L, 41.2L, 1e-5L, 1e-9L},
      {"CO", false, 0.035L, 132.9L, 1e-5L, 1e-9L},  {"H2S", false, 0.0893L, 373.2L, 1e-5L, 1e-9L},
      {"S2", false, 0.08L, 259.6L, 1e-5L, 1e-9L}};
  dsmode = 4;
  for (const fluid& f : fluids) {
    isds6 = f.ds6;
    setrow(6, f.name, {-241.81, 0.1888, 0, 0.0401, 8.656e-6, 487.5, -0.2512});
    for (const pt& x : points) {
      const real P = x.P, T = x.T, RT = Rgas * T;
      real v, rtlnf;
      if (f.Pcr == 0) {
        (std::string_view(f.name) == "H2O" ? h2oeos : co2eos)(v, rtlnf, P, T);
      } else {
        const real a = (5.45963e-5L * f.Tcr - 8.6392e-6L * T) * f.Tcr * std::sqrt(f.Tcr) / f.Pcr;
        const real b = 9.18301e-4L * f.Tcr / f.Pcr;
        const real c = (-3.30558e-5L * f.Tcr + 2.30524e-6L * T) / (f.Pcr * std::sqrt(f.Pcr));
        const real d = (6.93054e-7L * f.Tcr - 8.38293e-8L * T) / (f.Pcr * f.Pcr);
        v = RT / P + b - Rgas * a * std::sqrt(T) / ((RT + b * P) * (RT + 2 * b * P)) + c * std::sqrt(P) + d * P;
      }
      const real V = (gof(6, P + f.h, T) - gof(6, P - f.h, T)) / (2 * f.h);
      EXPECT_NEAR(V, v, f.vtol) << f.name << (f.ds6 ? " (Sterner-Pitzer)" : "") << " at " << double(P) << " kbar, "
                                << double(T) << " K";
    }
  }
  isds6 = false;
}

}  // namespace
}  // namespace pg::thermotest
