// Activities of the solution end-members of an equilibrium and their
// derivatives, against formulas written out here:
//   mw (symmetric, x = x(Fe)): a(pc) = (1 - x) exp(W x^2/RT),
//     a(wu) = x exp(W (1 - x)^2/RT), W = 12 - 0.004T + 0.06P;
//   hp (ideal, y): a(mgh) = 1 - y, a(feh) = y, activity coefficient 0;
//   vl (van Laar, z = x(Fe), sizes a(pc) = 1, a(wu) = 2 + 0.001T + 0.01P):
//     phi = z a2/((1 - z) + z a2), RT ln gamma(pc) = W 2/(1 + a2) phi^2,
//     RT ln gamma(wu) = W 2 a2/(1 + a2) (1 - phi)^2.
// The derivatives by P, T and the variables are compared with central
// differences of RT ln a as calca gives it at shifted points.
#include "tests/equilibria/eq_fixture.hpp"

namespace pg::eqtest {
namespace {

constexpr real R = 0.0083144L;

const char* const vlline =
    "vl 2 1  x(vl) 0.3  p(pc) 1 1 1 1 -1 x  p(wu) 1 1 0 1 1 x  asf  W(pc,wu) 12 -0.004 0.06\n"
    "  a(pc) 1 0 0  a(wu) 2 0.001 0.01\n"
    "  2  xMgV 1 1 1 1 -1 x  xFeV 1 1 0 1 1 x  pc 1 1 xMgV 1  wu 1 1 xFeV 1\n";

struct derivs {
  emvector dP{}, dT{};
  dRTlnadxtype dX{};
};

class Activities : public EqTest {
 protected:
  void SetUp() override {
    EqTest::SetUp();
    write("pg-ax.txt", axfile(vlline));
  }
  // The solution phases mw, hp, vl as one equilibrium (unknowns 3, 4, 5).
  void layout() {
    ASSERT_EQ(setup("omit mgp\n\n\n\n2 10\n400 800\n2\n"), "no stop");
    bemvector ph{};
    ph[1] = ph[2] = ph[3] = true;
    makecrossrefs(ph);
    ASSERT_EQ(rl.nem, 6);
  }
  static eqvector at(real P, real T, real x, real y, real z) {
    eqvector v{};
    v[1] = P;
    v[2] = T;
    v[3] = x;
    v[4] = y;
    v[5] = z;
    return v;
  }
  // RT ln a of each end-member at v.
  static emvector rtlna(const eqvector& v) {
    static derivs d;
    calca(v, false, false, v[1], v[2], d.dP, d.dT, d.dX);
    emvector g{};
    for (int k = 1; k <= rl.nem; ++k) g[k] = R * v[2] * std::log(rl.act[k]);
    return g;
  }
};

TEST_F(Activities, ValuesAgainstTheModels) {
  layout();
  const real P = 7, T = 900, x = 0.3L, y = 0.2L, z = 0.4L;
  static derivs d;
  calca(at(P, T, x, y, z), true, true, P, T, d.dP, d.dT, d.dX);
  const real RT = R * T, W = 12 - 0.004L * T + 0.06L * P;
  // mw: end-members 1, 2
  EXPECT_NEAR(idealact[1], 1 - x, 1e-15L);
  EXPECT_NEAR(actcoef[1], std::exp(W * x * x / RT), 1e-15L);
  EXPECT_NEAR(rl.act[2], x * std::exp(W * (1 - x) * (1 - x) / RT), 1e-15L);
  // hp: ideal, coefficient reported as 0
  EXPECT_NEAR(rl.act[3], 1 - y, 1e-15L);
  EXPECT_EQ(actcoef[3], 0);
  EXPECT_NEAR(idealact[4], y, 1e-15L);
  // vl: van Laar
  const real a2 = 2 + 0.001L * T + 0.01L * P;
  const real phi = z * a2 / ((1 - z) + z * a2);
  EXPECT_NEAR(R * T * std::log(actcoef[5]), W * 2 / (1 + a2) * phi * phi, 1e-12L);
  EXPECT_NEAR(R * T * std::log(actcoef[6]), W * 2 * a2 / (1 + a2) * (1 - phi) * (1 - phi), 1e-12L);
  // the symmetric derivatives written out: d(RT ln a(pc))/dx, /dT, /dP
  EXPECT_NEAR(d.dX[1][3], -RT / (1 - x) + 2 * W * x, 1e-12L);
  EXPECT_NEAR(d.dT[1], R * std::log(1 - x) - 0.004L * x * x, 1e-15L);
  EXPECT_NEAR(d.dP[1], 0.06L * x * x, 1e-15L);
  // ideal: R T L for the variable, R ln a for T, nothing for P
  EXPECT_NEAR(d.dX[4][4], RT / y, 1e-12L);
  EXPECT_NEAR(d.dT[4], R * std::log(y), 1e-15L);
  EXPECT_EQ(d.dP[4], 0);
}

TEST_F(Activities, DerivativesMatchCentralDifferences) {
  layout();
  const eqvector v0 = at(7, 900, 0.3L, 0.2L, 0.4L);
  static derivs d;
  calca(v0, true, true, v0[1], v0[2], d.dP, d.dT, d.dX);
  const derivs a = d;
  const real steps[6] = {0, 1e-4L, 1e-3L, 1e-7L, 1e-7L, 1e-7L};
  for (int j = 1; j <= 5; ++j) {
    eqvector up = v0, down = v0;
    up[j] += steps[j];
    down[j] -= steps[j];
    const emvector gu = rtlna(up), gd = rtlna(down);
    for (int k = 1; k <= rl.nem; ++k) {
      const real fd = (gu[k] - gd[k]) / (2 * steps[j]);
      const real an = j == 1 ? a.dP[k] : j == 2 ? a.dT[k] : a.dX[k][j];
      EXPECT_NEAR(an, fd, 1e-6L * std::fabs(fd) + 1e-7L) << "end-member " << k << ", unknown " << j;
    }
  }
}

TEST_F(Activities, ASiteFractionAtZeroStops) {
  layout();
  static derivs d;
  EXPECT_EQ(stopwhat([&] { calca(at(7, 900, 0, 0.2L, 0.4L), false, false, 7, 900, d.dP, d.dT, d.dX); }),
            "calca : negative sf term");
  const std::string out = console();
  // a value below 1e-12 is written "0"
  EXPECT_NE(out.find("\n             xMgM        xFeM\nsf =      1.00000           0\n"
                     "phase = mw, end-member = wu, tmf term no = 1, sf term no = 2, sf = 0\n"
                     "\nsorry - try changing starting guesses!\n"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace pg::eqtest
