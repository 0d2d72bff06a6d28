// The window of the experiment equilibria and the lines of their table.
#include "tests/lsq/lsq_fixture.hpp"

namespace pg::lsqtest {

namespace {

class CalcassTest : public RefitTest {
 protected:
  void SetUp() override {
    RefitTest::SetUp();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(readinputs(xpA), "no stop");
    ::testing::internal::GetCapturedStdout();
  }
  // Record 6 (brackets at 8 kbar, 600 C code 0 and 660 C code 1) with the given P and T.
  static xprec& six(real p1, real t1, real p2, real t2, bool pairs) {
    xprec& e = lsq.xp[6];
    e.br[1].pkbar = p1;
    e.br[1].tk = t1 + 273;
    e.br[2].pkbar = p2;
    e.br[2].tk = t2 + 273;
    setbracketpairs(6);
    if (!pairs) e.br[2].tpair = e.br[2].ppair = false;
    return e;
  }
};

TEST_F(CalcassTest, WindowAroundTheBrackets) {
  // dp = 0.05 (8 + 2) + 11 = 11.5: 2 - 11.5 < 0 gives 1e-16; T 600 K below, at least 373 K
  xprec& e = six(2, 427, 8, 627, false);
  asswindow w = calcasswindow(e);
  EXPECT_EQ(w.pmin, 1e-16L);
  EXPECT_NEAR(w.pmax, 19.5L, 1e-15L);
  EXPECT_EQ(w.tmin, 373);
  EXPECT_EQ(w.tmax, 900 + 600);
  six(30, 927, 20, 1027, false);  // dp = 0.05 x 50 + 11 = 13.5
  w = calcasswindow(e);
  EXPECT_NEAR(w.pmin, 6.5L, 1e-15L);
  EXPECT_NEAR(w.pmax, 43.5L, 1e-15L);
  EXPECT_EQ(w.tmin, 1200 - 600);
  EXPECT_EQ(w.tmax, 1300 + 600);
}

TEST_F(CalcassTest, BracketLines) {
  // x(pp) 0.574927 at 900.563 K (627.6 C): the equilibrium at 8 kbar
  real xv[] = {0, 8, 900.563L, 0.574927L};
  six(8, 600, 8, 660, false);  // as in the first iteration: no pairs yet
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "     8.0     600            628    0.5749");
  EXPECT_EQ(printbracket(6, 2, 2, xv, 3), "     8.0          660       628    0.5749");
  EXPECT_EQ(printbracket(6, 1, 3, xv, 3), "     8.0     600              -    0.5749");
  // a single bracket on the wrong side: code 0 says above its T, code 1 below
  xv[2] = 850;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "     8.0     600            577    0.5749     -23");
  xv[2] = 950;
  EXPECT_EQ(printbracket(6, 2, 2, xv, 3), "     8.0          660       677    0.5749      17");

  // a pair in T at 8 kbar: both temperatures on one line, miss outside them
  six(8, 600, 8, 660, true);
  xv[2] = 900.563L;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "     8.0     600  660       628    0.5749");
  xv[2] = 950;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "     8.0     600  660       677    0.5749      17");
  xv[2] = 850;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "     8.0     600  660       577    0.5749     -23");

  // a pair in P at 600 C: P solved for, shown with 1 decimal; reversed swaps the P values
  xprec& e = six(5, 600, 7, 600, true);
  xv[1] = 6.2L;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "  5.0  7.0     600          6.2    0.5749");
  xv[1] = 7.5L;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "  5.0  7.0     600          7.5    0.5749     0.5");
  e.reversed = true;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "  7.0  5.0     600          7.5    0.5749     0.5");
  e.reversed = false;
  // mode 3 with a pair at one T (held at the bracket's T): the P values in
  // columns of their own by code, T wide, no miss
  xv[2] = 873;
  EXPECT_EQ(printbracket(6, 1, 3, xv, 3), "  5.0          600            -    0.5749");
  EXPECT_EQ(printbracket(6, 2, 3, xv, 3), "       7.0     600            -    0.5749");
}

TEST_F(CalcassTest, LinesOfBracketsNotSolved) {
  const asswindow w{1e-16L, 19.5L, 373, 1533};
  EXPECT_EQ(notconvergedline(2, false, 8, 873, w), "      8.00      --    not converged  (?not in T window: 100 - 1260)");
  EXPECT_EQ(notconvergedline(2, true, 8, 873, w), "      --         600  not converged  (?not in P window 0 - 19.5)");
  EXPECT_EQ(notconvergedline(3, false, 8, 873, w), "      8.00       600  not converged");
}

TEST_F(CalcassTest, ReactionsAndHeading) {
  openlog();
  rl.nem = 3;
  rl.emname[1] = "pa";
  rl.emname[2] = "pb";
  rl.emname[3] = "pc";
  rl.nreact = 1;
  r[1][1] = -1;
  r[1][2] = 1;
  r[1][3] = 0;
  sstring names[4] = {"", "P", "T", "x(pp)"};
  printassreactions(names, 3, 2);
  EXPECT_EQ(logtext(),
            "\n   1 reactions:\n"
            "       pa    pb    pc\n"
            "       -1     1     0\n"
            "\n  P(kbar)      T(C)        calc     x(pp)    miss\n");
}

}  // namespace

}  // namespace pg::lsqtest
