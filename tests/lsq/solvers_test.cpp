// The two least-squares solvers on small problems with independently known
// answers: both must give the same parameters, fit, covariance and hat values.
#include <cmath>
#include <vector>

#include "tests/lsq/lsq_fixture.hpp"

namespace pg::lsqtest {

namespace {

struct lsqrow {
  std::vector<int> coef;  // by parameter 1..n
  real y, sd;
};

using solver = void (*)();
struct namedsolver {
  const char* name;
  solver run;
};
const namedsolver solvers[] = {{"qr", qr}, {"choleski", choleski}};

class SolverTest : public RefitTest {
 protected:
  void load(const std::vector<lsqrow>& rows, int16 n) {
    lsq.nrows = static_cast<int16>(rows.size());
    nemds = n;
    for (int16 i = 1; i <= lsq.nrows; ++i) {
      clearrow(i);
      const lsqrow& w = rows[static_cast<std::size_t>(i - 1)];
      for (int16 j = 1; j <= n; ++j) {
        lsq.x[i][j] = static_cast<int16>(w.coef[static_cast<std::size_t>(j - 1)]);
        lsq.b[i][j] = w.coef[static_cast<std::size_t>(j - 1)] != 0;
      }
      lsq.y[i] = w.y;
      lsq.sdy[i] = w.sd;
    }
  }
  // Runs a solver with the console as the only channel; returns what it wrote.
  std::string solve(solver run) {
    outchannels = mconsole;
    ::testing::internal::CaptureStdout();
    run();
    std::string out = ::testing::internal::GetCapturedStdout();
    outchannels = 0;
    return out;
  }
};

// Three parameters, six rows; the values are numpy's lstsq on the weighted
// problem (rows divided by sd), confirmed in exact rational arithmetic:
// theta = C X'Wy, C = (X'WX)^-1, sigfit2 = S/(m - n), hat_i = x_i C x_i' / sd_i^2.
const std::vector<lsqrow> sixrows = {{{1, 0, 0}, -100.0L, 1.0L},  {{0, 1, 0}, -50.0L, 2.0L},
                                     {{1, -1, 0}, -49.0L, 0.5L},  {{0, 1, -1}, -9.0L, 1.0L},
                                     {{1, 0, -2}, -20.5L, 0.5L},  {{0, 0, 1}, -41.0L, 4.0L}};

TEST_F(SolverTest, ThreeParametersSixRows) {
  const real theta[] = {0, -99.327462574L, -49.965781859L, -39.510504466L};
  const real cdiag[] = {0, 0.713171468L, 0.721096993L, 0.251603975L};
  const real hat[] = {0, 0.713171468L, 0.180274248L, 0.825764247L, 0.312492137L, 0.952572651L, 0.015725248L};
  for (const namedsolver& s : solvers) {
    SCOPED_TRACE(s.name);
    load(sixrows, 3);
    const std::string out = solve(s.run);
    for (int16 k = 1; k <= 3; ++k) {
      EXPECT_NEAR(lsq.theta[k], theta[k], 1e-9L) << k;
      EXPECT_NEAR(lsq.xx[k][k], cdiag[k], 1e-9L) << k;
    }
    EXPECT_NEAR(lsq.sigfit2, 1.127395480L, 1e-9L);
    EXPECT_NEAR(lsq.xx[1][2], 0.613913700L, 1e-9L);
    EXPECT_NEAR(lsq.xx[1][3], 0.370361052L, 1e-9L);
    EXPECT_NEAR(lsq.xx[2][3], 0.330104416L, 1e-9L);
    for (int16 j = 1; j <= 3; ++j)
      for (int16 k = 1; k <= 3; ++k) EXPECT_EQ(lsq.xx[j][k], lsq.xx[k][j]) << j << k;
    for (int16 i = 1; i <= 6; ++i) EXPECT_NEAR(lsq.hat[i], hat[i], 1e-9L) << i;
    // only the Cholesky solver writes, to the console (and main output and log)
    const std::string written =
        s.run == choleski ? "\nconstructing LSQ for choleski...\n\nlsq (choleski) gives sigfit = 1.062     (ndf = 3)\n" : "";
    EXPECT_EQ(out, written);
  }
}

TEST_F(SolverTest, SmallCases) {
  for (const namedsolver& s : solvers) {
    SCOPED_TRACE(s.name);
    // Two rows of one parameter, y 10 and 20, sd 1 and 2: weights 1 and 1/4,
    // theta = (10 + 20/4)/(1 + 1/4) = 12, C = 1/1.25 = 0.8, hat = w_i C = 0.8 and 0.2,
    // sigfit2 = ((10 - 12)/1)^2 + ((20 - 12)/2)^2 = 20 over one degree of freedom.
    load({{{1}, 10, 1}, {{1}, 20, 2}}, 1);
    solve(s.run);
    EXPECT_NEAR(lsq.theta[1], 12, 1e-15L);
    EXPECT_NEAR(lsq.xx[1][1], 0.8L, 1e-15L);
    EXPECT_NEAR(lsq.hat[1], 0.8L, 1e-15L);
    EXPECT_NEAR(lsq.hat[2], 0.2L, 1e-15L);
    EXPECT_NEAR(lsq.sigfit2, 20, 1e-13L);
    EXPECT_FALSE(lsq.nodf);
    EXPECT_EQ(variancefactor(), lsq.sigfit2);  // the uncertainties scale with the fit

    // As many rows as parameters: an exact solution (a = 3, b = -1) with nothing left over,
    // and no degree of freedom: the uncertainties are the rows' own (factor 1, not sigfit2),
    // C = (X'WX)^-1 = [[5, -3], [-3, 5]]^-1 = [[5, 3], [3, 5]]/16 with W = diag(1, 4).
    load({{{1, 1}, 2, 1}, {{1, -1}, 4, 0.5L}}, 2);
    const std::string out = solve(s.run);
    EXPECT_NEAR(lsq.theta[1], 3, 1e-15L);
    EXPECT_NEAR(lsq.theta[2], -1, 1e-15L);
    EXPECT_LT(lsq.sigfit2, 1e-25L);
    EXPECT_TRUE(lsq.nodf);
    EXPECT_EQ(variancefactor(), 1);
    EXPECT_NEAR(lsq.xx[1][1], 5.0L / 16, 1e-15L);
    EXPECT_NEAR(lsq.xx[1][2], 3.0L / 16, 1e-15L);
    EXPECT_NEAR(lsq.hat[1] + lsq.hat[2], 2, 1e-15L);  // the trace of the hat matrix is n
    if (s.run == choleski) {
      EXPECT_NE(out.find("sigfit = 0     (ndf = 0)"), std::string::npos) << out;
    }

    // A coefficient whose flag is false plays no part.
    load(sixrows, 3);
    lsq.x[2][3] = 7;
    lsq.x[6][1] = -5;
    solve(s.run);
    const real t1 = lsq.theta[1], c23 = lsq.xx[2][3], h2 = lsq.hat[2], h6 = lsq.hat[6], s2 = lsq.sigfit2;
    load(sixrows, 3);
    solve(s.run);
    EXPECT_EQ(lsq.theta[1], t1);
    EXPECT_EQ(lsq.xx[2][3], c23);
    EXPECT_EQ(lsq.hat[2], h2);
    EXPECT_EQ(lsq.hat[6], h6);
    EXPECT_EQ(lsq.sigfit2, s2);
  }
}

TEST_F(SolverTest, Stops) {
  struct stopcase {
    solver run;
    std::vector<lsqrow> rows;
    int16 n;
    const char* stop;
  } cases[] = {
      // parameter 2 in no row
      {qr, {{{1, 0}, 1, 1}, {{1, 0}, 2, 1}}, 2, "qr : matrix is singular"},
      {choleski, {{{1, 0}, 1, 1}, {{1, 0}, 2, 1}}, 2, "choleski : sqrt"},
      // fewer rows than parameters
      {qr, {{{1, 1, 0}, 1, 1}, {{0, 1, 1}, 2, 1}}, 3, "qr : matrix is singular"},
      // a row without a positive sd would divide by zero
      {qr, {{{1}, 1, 1}, {{1}, 2, 0}}, 1, "qr : row 2 has no positive standard deviation (0)"},
      {choleski, {{{1}, 1, 1}, {{1}, 2, 0}}, 1, "choleski : row 2 has no positive standard deviation (0)"},
  };
  for (const stopcase& t : cases) {
    load(t.rows, t.n);
    EXPECT_EQ(stopof(t.run), t.stop);
  }
}

}  // namespace

}  // namespace pg::lsqtest
