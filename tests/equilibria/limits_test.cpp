// The step limit of the equation solver at a watched site fraction: a
// phase t2 of pc, wu and mgh on x and y whose site fraction of pc,
// s3 = (1 - x) + (-y), is a sum of two summands, so no limit row keeps it
// positive and the solver checks it along each step. The residuals, given
// through the seam, pull x and y to 0.8 each, beyond s3 = 0.
#include "tests/equilibria/eq_fixture.hpp"
#include "thermo/activity.hpp"

namespace pg::eqtest {
namespace {

const char* const t2 =
    "t2 3 1  x(t2) 0.2  y(t2) 0.2\n"
    "  p(pc) 1 1 1 2 -1 x -1 y  p(wu) 1 1 0 1 1 x  p(mgh) 1 1 0 1 1 y  ideal\n"
    "  3  s1 1 1 0 1 1 x  s2 1 1 0 1 1 y  s3 2 1 1 1 -1 x 1 0 1 -1 y\n"
    "  pc 1 1 s3 1  wu 1 1 s1 1  mgh 1 1 s2 1\n";

bool towards08(eqproblem&, const eqvector& x, eqmatrix& J, eqvector& e) {
  e[1] = x[3] - 0.8L;
  e[2] = x[4] - 0.8L;
  J[1][1] = J[2][2] = 1;
  J[1][2] = J[2][1] = 0;
  return true;
}

class T2Test : public EqTest {
 protected:
  // The layout of t2 alone, P and T held.
  void layout() {
    write("pg-ax.txt", axfile(t2));
    ASSERT_EQ(setup("t2 mgp\n\n\n2 10\n400 800\n100\n2\n"), "no stop");
    bemvector ph{};
    ph[1] = true;
    makecrossrefs(ph);
    eqtab.xfree[1] = eqtab.xfree[2] = false;
  }
};

TEST_F(T2Test, TheSolverStaysInsideAWatchedSiteFraction) {
  layout();
  ASSERT_EQ(eqtab.nx, 4);
  ASSERT_EQ(eqtab.nsfcheck, 1);
  EXPECT_EQ(eqtab.sfchecksf[1], 3);
  eqtab.xvec[1] = 6;
  eqtab.xvec[2] = 873;
  eqtab.xvec[3] = eqtab.xvec[4] = 0.2L;
  eqtab.opt = nleoptions{};
  eqtab.opt.infolevel = 0;
  // Each step stops just short of s3 = 0 (at 0.99 of the estimated zero)
  // without meeting the slope condition: three such steps end with code 6.
  EXPECT_EQ(nle(eqtab, towards08, sitefractionlimit).code, 6);
  const real s3 = 1 - eqtab.xvec[3] - eqtab.xvec[4];
  EXPECT_GT(s3, 0);
  EXPECT_LT(s3, 1e-3L);
  EXPECT_NEAR(eqtab.xvec[3], eqtab.xvec[4], 1e-15L);
}

TEST_F(T2Test, ANegativeWatchedSiteFraction) {
  // At x = y = 0.6 (inside their ranges) s3 = 1 - x - y = -0.2: the
  // equations cannot be evaluated. At level 0 (or in a minimisation) that
  // is a quiet failure marked "*"; above it the site fractions are shown
  // and the run stops.
  layout();
  allreactions();
  eqvector x{};
  x[1] = 6;
  x[2] = 873;
  x[3] = x[4] = 0.6L;
  eqmatrix jac{};
  eqvector e{};
  console();
  calcset.infolevel = 0;
  EXPECT_FALSE(runequations(x, jac, e));
  EXPECT_EQ(console(), "*** NOT OK\n");
  calcset.infolevel = 1;
  calcset.dogminflag = yes;
  EXPECT_FALSE(runequations(x, jac, e));
  EXPECT_EQ(console(), "*** NOT OK\n");
  calcset.dogminflag = no;
  EXPECT_EQ(stopwhat([&] { runequations(x, jac, e); }), "calca : negative sf term");
  const std::string out = console();
  EXPECT_NE(out.find("sf = "), std::string::npos) << out;
  EXPECT_NE(out.find("sorry - try changing starting guesses!"), std::string::npos) << out;
}

}  // namespace
}  // namespace pg::eqtest
