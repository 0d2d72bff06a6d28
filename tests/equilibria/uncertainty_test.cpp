// Uncertainties of solved unknowns from the enthalpy covariance:
// xcov = X cov X^T with X = -A^-1 R, A the reaction rows of the Jacobian in
// own units (not divided by the reaction sizes), R the reaction
// coefficients; od's covariance row is that of (en + fs)/2.
#include <cmath>

#include "tests/equilibria/opx_fixture.hpp"

namespace pg::eqtest {
namespace {

class Uncertainty : public OpxTest {
 protected:
  void SetUp() override {
    OpxTest::SetUp();
    solvedpoint("calcsdnle yes\n");
  }
  testutil::keep<decltype(xsd), decltype(xcov)> keepsd_{xsd, xcov};
};

TEST_F(Uncertainty, RefinePointAndItsCovariance) {
  const eqtables& q = eqtab;
  EXPECT_NEAR(q.xvec[3], xox, 1e-6L);
  EXPECT_NEAR(q.xvec[4], qox, 1e-6L);
  EXPECT_NEAR(q.xvec[5], xliq, 1e-6L);
  for (int i = 1; i <= maxeq; ++i) xcov[i][i] = 7;  // stale values must go
  propagatesd();
  EXPECT_EQ(xsd[1], 0);
  EXPECT_EQ(xsd[2], 0);
  EXPECT_NEAR(xsd[3], 0.0507840L, 5e-7L);
  EXPECT_NEAR(xsd[4], 0.0187922L, 5e-7L);
  EXPECT_NEAR(xsd[5], 0.0688693L, 5e-7L);
  EXPECT_NEAR(xcov[3][4], 9.5434e-4L, 5e-8L);
  EXPECT_NEAR(xcov[3][5], 3.2479e-3L, 5e-8L);
  EXPECT_NEAR(xcov[4][5], 1.2019e-3L, 5e-8L);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(xcov[1][i], 0);
    EXPECT_EQ(xcov[i][2], 0);
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(xcov[i][j], xcov[j][i]);
  }
  EXPECT_NEAR(xcov[3][3], xsd[3] * xsd[3], 1e-18L);
}

TEST_F(Uncertainty, SteplengthReachesTheSameRootInFiveIterations) {
  // From x(ox) 0.4, Q(ox) 0.137523, x(liq) 0.5 the steplength method takes
  // five iterations (an independent simulation of the method gives five);
  // at information level 2 each writes one summary line led by its number.
  calcset.oldmethod = yes;
  calcset.infolevel = 2;
  outchannels = mconsole;
  EXPECT_EQ(resolve(8, 873, start()), 0);
  const std::string out = console();
  for (int it = 1; it <= 5; ++it) EXPECT_NE(out.find("\n " + std::to_string(it) + " "), std::string::npos) << it;
  EXPECT_EQ(out.find("\n 6 "), std::string::npos) << out;
  EXPECT_NEAR(eqtab.xvec[3], xox, 1e-6L);
  EXPECT_NEAR(eqtab.xvec[4], qox, 1e-6L);
  EXPECT_NEAR(eqtab.xvec[5], xliq, 1e-6L);
}

TEST_F(Uncertainty, AgreesWithFiniteDifferencesOfTheSolution) {
  // D[i][m] = dx_i/dH_m by re-solving with the dataset enthalpy of m moved
  // by +-0.001 kJ (in every row that takes it: od's constituents too), then
  // D cov D^T with the dataset's covariance (entries in single precision).
  propagatesd();
  const eqvector x0 = eqtab.xvec;
  const char* names[] = {"en", "fs", "fo", "fa", "q"};
  real D[6][5] = {};
  auto move = [](const char* name, real dh) {
    for (int k = 1; k <= maxem; ++k)
      if ((k <= rl.nem || k >= firstappended) && rl.emname[k] == name) td[k][tdenthalpy] += dh;
  };
  for (int m = 0; m < 5; ++m) {
    move(names[m], 0.001L);
    ASSERT_EQ(resolve(8, 873, x0), 0);
    const eqvector up = eqtab.xvec;
    move(names[m], -0.002L);
    ASSERT_EQ(resolve(8, 873, x0), 0);
    const eqvector down = eqtab.xvec;
    move(names[m], 0.001L);
    for (int i = 3; i <= 5; ++i) D[i][m] = (up[i] - down[i]) / 0.002L;
  }
  real C[5][5] = {};
  auto f = [](double v) { return static_cast<real>(static_cast<float>(v)); };
  C[0][0] = f(1.44);
  C[1][1] = f(2.25);
  C[2][2] = f(1.00);
  C[3][3] = f(1.96);
  C[4][4] = f(0.25);
  C[0][1] = C[1][0] = f(0.54);
  C[0][2] = C[2][0] = f(0.72);
  C[1][3] = C[3][1] = f(1.05);
  for (int i = 3; i <= 5; ++i)
    for (int j = 3; j <= 5; ++j) {
      real v = 0;
      for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b) v += D[i][a] * C[a][b] * D[j][b];
      EXPECT_NEAR(xcov[i][j], v, 1e-6L * std::fabs(v)) << i << " " << j;
    }
}

// A hand-made system: unknowns 1 and 3 free, 2 held; two reactions of two
// end-members with r the identity, so X = -A^-1.
class SmallSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    thermotest::ensuretables();
    eqtab = eqtables{};
    eqtab.nx = 3;
    eqtab.xfree[1] = eqtab.xfree[3] = true;
    rl.nem = rl.nreact = 2;
    for (int i = 1; i <= 2; ++i)
      for (int m = 1; m <= 2; ++m) {
        r[i][m] = i == m ? 1 : 0;
        cov[i][m] = 0;
      }
    eqtab.neqrows = eqtab.neqcols = 2;
    for (int i = 1; i <= maxeq; ++i)
      for (int j = 1; j <= maxeq; ++j) xcov[i][j] = 9;
  }
  static void jacobian(real a11, real a12, real a21, real a22) {
    eqtab.rawjac[1][1] = a11;
    eqtab.rawjac[1][2] = a12;
    eqtab.rawjac[2][1] = a21;
    eqtab.rawjac[2][2] = a22;
  }
  testutil::keep<decltype(eqtab), decltype(rl), decltype(xsd), decltype(xcov)> keep_{eqtab, rl, xsd, xcov};
};

TEST_F(SmallSystem, HeldUnknownAndCorrelation) {
  // A = diag(2, 4): X = diag(-1/2, -1/4); cov (4 2; 2 16):
  // var1 = 4/4 = 1, var3 = 16/16 = 1, cov13 = (1/2)(2)(1/4) = 0.25.
  jacobian(2, 0, 0, 4);
  cov[1][1] = 4;
  cov[2][2] = 16;
  cov[1][2] = cov[2][1] = 2;
  propagatesd();
  EXPECT_NEAR(xsd[1], 1, 1e-18L);
  EXPECT_EQ(xsd[2], 0);
  EXPECT_NEAR(xsd[3], 1, 1e-18L);
  EXPECT_NEAR(xcov[1][3], 0.25L, 1e-18L);
  EXPECT_EQ(xcov[3][1], xcov[1][3]);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(xcov[2][i] + xcov[i][2], 0);
}

TEST_F(SmallSystem, PivotingRows) {
  // A = (0 1; 1 0) needs a row exchange; A^-1 = A, so unknown 1 moves with
  // H2 and unknown 3 with H1: sd 2 and 1 with cov diag(1, 4).
  jacobian(0, 1, 1, 0);
  cov[1][1] = 1;
  cov[2][2] = 4;
  propagatesd();
  EXPECT_NEAR(xsd[1], 2, 1e-18L);
  EXPECT_NEAR(xsd[3], 1, 1e-18L);
  EXPECT_EQ(xcov[1][3], 0);
}

TEST_F(SmallSystem, AnUnknownTheBulkFixesHasSdZero) {
  // One reaction row and one bulk row: A = (2 1; 0 4), R = (1 0; 0 0).
  // X = -A^-1 R with A^-1 = (1/2 -1/8; 0 1/4): dx1/dH = (-1/2, 0) and
  // dx3/dH = (0, 0), the bulk row alone fixing unknown 3. With cov
  // diag(4, 16): sd 1 and 0, their covariance 0.
  rl.nreact = 1;
  jacobian(2, 1, 0, 4);
  cov[1][1] = 4;
  cov[2][2] = 16;
  propagatesd();
  EXPECT_NEAR(xsd[1], 1, 1e-18L);
  EXPECT_EQ(xsd[3], 0);
  EXPECT_EQ(xcov[1][3], 0);
  EXPECT_EQ(xcov[3][3], 0);
}

// An sd in the rows of a result: "?" where it cannot be formed, never a
// value below 0.
TEST(SdField, UnknownIsAQuestionMark) {
  struct fcase {
    int digits;
    bool fixed;
    int width;
    real sd;
    const char* shown;
  };
  const fcase cases[] = {
      {3, false, 10, sdunknown, "         ?"}, {0, true, 10, sdunknown, "         ?"}, {1, true, 8, sdunknown, "       ?"},
      {3, false, 9, 0, "        0"},           {0, true, 10, 389.4L, "       389"}, {1, true, 8, 2.34L, "     2.3"},
      {3, false, 10, 0.05312L, "    0.0531"},
  };
  for (const fcase& c : cases) {
    std::string line;
    addsdtoline(c.digits, c.fixed, c.width, line, c.sd);
    EXPECT_EQ(line, c.shown) << c.sd;
  }
}

TEST_F(SmallSystem, NoVarianceAndNoDerivatives) {
  // A zero covariance: no enthalpy moves the unknowns, each sd 0 (never
  // below it).
  jacobian(2, 0, 0, 4);
  propagatesd();
  EXPECT_EQ(xsd[1], 0);
  EXPECT_EQ(xsd[2], 0);
  EXPECT_EQ(xsd[3], 0);
  // A singular Jacobian (and one without rows): the sd of each free unknown
  // cannot be formed, 0 for held ones, and no covariance left over.
  cov[1][1] = cov[2][2] = 1;
  for (int rows : {2, 0}) {
    jacobian(1, 2, 2, 4);
    eqtab.neqrows = eqtab.neqcols = static_cast<int16>(rows);
    for (int i = 1; i <= 3; ++i) xcov[i][i] = 9;
    propagatesd();
    EXPECT_EQ(xsd[1], sdunknown);
    EXPECT_EQ(xsd[2], 0);
    EXPECT_EQ(xsd[3], sdunknown);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(xcov[i][j], 0);
  }
}

}  // namespace
}  // namespace pg::eqtest
