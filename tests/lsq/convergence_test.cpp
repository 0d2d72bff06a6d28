// Whether the iterations of a refit have come to rest: the last changes of
// the fitted enthalpies measured against their covariance, and the lines
// that say a fit has not converged.
//
// Rows (kJ): H1 = y1 +- 10, H2 = y2 +- 10, H2 - H1 = y3 +- 0.1, so
// X'WX = [[100.01, -100], [-100, 100.01]]: each enthalpy alone has an sd of
// about sqrt(C11) = 7.07 kJ, their difference one of about 0.1. With the
// variance factor 1 the length of a change d is sqrt(d' X'WX d); for
// d = (0, a) it is a sqrt(100.01), so 0.02 kJ on H2 alone is 0.2 sd though
// it is only 0.0028 of H2's own sd.
#include <cmath>
#include <vector>

#include "tests/lsq/lsq_fixture.hpp"

namespace pg::lsqtest {

namespace {

class ConvergenceTest : public RefitTest {
 protected:
  void SetUp() override {
    RefitTest::SetUp();
    nemds = 2;
    lsq.nrows = 3;
    const int16 coef[4][3] = {{}, {0, 1, 0}, {0, 0, 1}, {0, -1, 1}};
    const real sd[4] = {0, 10, 10, 0.1L};
    for (int16 i = 1; i <= 3; ++i) {
      clearrow(i);
      for (int16 j = 1; j <= 2; ++j) {
        lsq.x[i][j] = coef[i][j];
        lsq.b[i][j] = coef[i][j] != 0;
      }
      lsq.sdy[i] = sd[i];
    }
    lsq.sigfit2 = 1;
    lsq.nodf = false;
  }
  // The fit after each iteration: H2 = -1000 + moves[0] + ... (H1 fixed).
  static fitrest judge(const std::vector<real>& moves) {
    fittrack t;
    real h[3] = {0, -2000, -1000};
    t.add(h, 1);
    for (real m : moves) {
      h[2] += m;
      t.add(h, 1 - m);
    }
    return judgefit(t);
  }
  // One iteration (H1 -2000, H2 -1000) whose rows follow the fit, a second
  // moving H2 by next.
  static fitrest judgenext(real next) {
    fittrack t;
    const real h[3] = {0, -2000, -1000};
    t.add(h, 1);
    t.nextknown = true;
    t.next[2] = next;
    return judgefit(t);
  }
};

const real unit = std::sqrt(100.01L);  // sd units per kJ of H2 alone

TEST_F(ConvergenceTest, DistanceStillToGo) {
  struct jcase {
    const char* what;
    std::vector<real> moves;
    bool converged, ratioknown;
    real step, ratio, togo;
  };
  const jcase cases[] = {
      {"one iteration: nothing to judge", {}, true, false, 0, 0, 0},
      {"no change", {0}, true, false, 0, 0, 0},
      // one change: its length alone, against the rounding of the solves (1e-3 sd)
      {"one change of 0.2 sd", {0.02L}, false, false, 0.02L * unit, 0, 0},
      {"one change within the rounding", {5e-5L}, true, false, 5e-5L * unit, 0, 0},
      // steady fraction 0.9: togo = step / (1 - 0.9) = 10 steps
      {"creeping at 0.9", {0.02L, 0.018L}, false, true, 0.018L * unit, 0.9L, 0.18L * unit},
      {"creeping at 0.9, small", {0.0001L, 0.00009L}, true, true, 0.00009L * unit, 0.9L, 0.0009L * unit},
      // at most a tenth of an sd still to go is at rest, more is not:
      // halving, togo = step / (1 - 0.5) = 2 step
      {"halving, 0.098 sd to go", {0.098L / unit, 0.049L / unit}, true, true, 0.049L, 0.5L, 0.098L},
      {"halving, 0.12 sd to go", {0.12L / unit, 0.06L / unit}, false, true, 0.06L, 0.5L, 0.12L},
      // turning back and forth: ratio -0.5, togo = step / 1.5
      {"oscillating", {0.04L, -0.02L}, false, true, 0.02L * unit, -0.5L, 0.02L * unit / 1.5L},
      // changes that do not shrink say nothing of the distance
      {"growing", {0.01L, 0.012L}, false, true, 0.012L * unit, 1.2L, 0},
      {"growing within the rounding", {1e-6L, 2e-6L}, true, true, 2e-6L * unit, 2, 0},
      {"moving from rest", {0, 0.01L}, false, false, 0.01L * unit, 0, 0},
  };
  for (const jcase& c : cases) {
    const fitrest r = judge(c.moves);
    EXPECT_EQ(r.converged, c.converged) << c.what;
    EXPECT_EQ(r.ratioknown, c.ratioknown) << c.what;
    // H2 near -1000 kJ holds its moves to about 1e-16 kJ
    EXPECT_NEAR(r.step, c.step, 1e-9L) << c.what;
    if (c.ratioknown) {
      EXPECT_NEAR(r.ratio, c.ratio, 1e-9L) << c.what;
    }
    if (c.ratioknown && c.ratio < 1) {
      EXPECT_NEAR(r.togo, c.togo, 1e-9L) << c.what;
    }
  }
}

// One iteration is judged by the change a second would make, as one change
// of two iterations: its fit is the answer when its rows are those of every
// later iteration (nothing known of a next), or when the next moves within
// the rounding of the solves or not at all; not when the next moves more.
// From two iterations on the change made is measured, not the next.
TEST_F(ConvergenceTest, OneIterationJudgedByTheNext) {
  {
    fittrack t;
    const real h[3] = {0, -2000, -1000};
    t.add(h, 1);
    const fitrest r = judgefit(t);
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.step, 0);
  }
  const struct {
    real next;
    bool converged;
  } cases[] = {{0, true}, {5e-5L, true}, {0.02L, false}, {-0.02L, false}};
  for (const auto& c : cases) {
    const fitrest r = judgenext(c.next);
    EXPECT_EQ(r.converged, c.converged) << c.next;
    EXPECT_FALSE(r.ratioknown) << c.next;
    EXPECT_NEAR(r.step, std::fabs(c.next) * unit, 1e-12L) << c.next;
    EXPECT_EQ(r.dsigfit, 0) << c.next;
  }
  for (real next : {0.0L, 0.02L}) {
    fittrack t;
    real h[3] = {0, -2000, -1000};
    t.add(h, 1);
    t.nextknown = true;
    t.next[2] = next;
    h[2] += 0.02L;
    t.add(h, 1);
    const fitrest r = judgefit(t);
    EXPECT_FALSE(r.converged) << next;
    EXPECT_NEAR(r.step, 0.02L * unit, 1e-9L) << next;
  }
}

// The change a second iteration would make from changes dy of the rows'
// values, their sds held: the weighted least squares of the changes, C X'W
// dy, with C = (X'WX)^-1 = [[100.01, 100], [100, 100.01]] / 2.0001 (det
// 100.01^2 - 100^2). dy3 = 0.1 on the tight difference row: X'W dy = (-10,
// 10), d = (-0.1, 0.1) / 2.0001, the difference moving 0.2 / 2.0001 =
// 0.099995 of its 0.1. dy1 = 0.5 on H1 (sd 10): X'W dy = (0.005, 0), d =
// (0.50005, 0.5) / 2.0001, H2 following H1 through the tight row.
TEST_F(ConvergenceTest, ChangeOfTheFitFromTheRows) {
  const real det = 100.01L * 100.01L - 100 * 100;
  const real c[3][3] = {{}, {0, 100.01L / det, 100 / det}, {0, 100 / det, 100.01L / det}};
  for (int16 j = 1; j <= 2; ++j)
    for (int16 k = 1; k <= 2; ++k) lsq.xx[j][k] = c[j][k];
  const struct {
    real dy[4];
    real d1, d2;
  } cases[] = {
      {{0, 0, 0, 0.1L}, -0.1L / 2.0001L, 0.1L / 2.0001L},
      {{0, 0.5L, 0, 0}, 0.50005L / 2.0001L, 0.5L / 2.0001L},
      {{0, 0, 0, 0}, 0, 0},
  };
  for (const auto& t : cases) {
    real d[3] = {};
    fitchange(t.dy, d);
    EXPECT_NEAR(d[1], t.d1, 1e-15L) << t.dy[1] << " " << t.dy[3];
    EXPECT_NEAR(d[2], t.d2, 1e-15L) << t.dy[1] << " " << t.dy[3];
  }
}

// Data fitted exactly: sigfit2 is 0 but for rounding (1e-32 as an exact fit
// of five enthalpies left it), so the fit's sds are 0 and a change of the
// rounding of the solves (1e-15 kJ) measures 1e-15 sqrt(100.01) / 1e-16 = 100
// sd. No enthalpy moved by more than kjnoise (1e-6 kJ): the fit is at rest,
// whatever the sds; a change beyond it is measured as before.
TEST_F(ConvergenceTest, NoMoveInKilojoules) {
  struct kcase {
    real sigfit2, move;
    bool converged;
  } cases[] = {
      {1.2326e-32L, 1e-15L, true},
      {1.2326e-32L, 0.9e-6L, true},
      {1.2326e-32L, 2e-6L, false},
      {1e-12L, 5e-7L, true},
      // sds that measure: 0.9e-6 kJ on H2 is 0.9e-6 x 10.0005 sd, within stepnoise either way
      {1, 0.9e-6L, true},
      {1, 0.02L, false},
  };
  for (const kcase& c : cases) {
    lsq.sigfit2 = c.sigfit2;
    for (int16 iterations : {1, 2, 3}) {
      // one iteration: the move a second would make
      std::vector<real> moves(static_cast<std::size_t>(iterations - 1), c.move);
      const fitrest r = iterations == 1 ? judgenext(c.move) : judge(moves);
      EXPECT_EQ(r.converged, c.converged) << c.sigfit2 << " " << c.move << " " << iterations;
      // the step in sd stands as measured (to 1 %: 1e-15 kJ on -1000 kJ is a few units of the last place)
      const real step = c.move * unit / std::sqrt(c.sigfit2);
      EXPECT_NEAR(r.step, step, 0.01L * step) << c.sigfit2 << " " << c.move;
    }
  }
}

// The length of a change is taken in the covariance of the fit: scaled by
// the variance factor sigfit2 (sd of 2 units, half the length), by 1 without
// a degree of freedom; and a change along a well determined combination
// counts by that combination's sd.
TEST_F(ConvergenceTest, MeasuredAgainstTheCovariance) {
  lsq.sigfit2 = 4;
  EXPECT_NEAR(judge({0.02L}).step, 0.01L * unit, 1e-12L);
  lsq.nodf = true;
  EXPECT_NEAR(judge({0.02L}).step, 0.02L * unit, 1e-12L);
  lsq.nodf = false;
  lsq.sigfit2 = 1;
  // both enthalpies moved by 0.1 kJ: their difference stands, only the two
  // rows of sd 10 see it, sqrt(2 (0.1/10)^2) = 0.0141 sd
  fittrack t;
  real h[3] = {0, -2000, -1000};
  t.add(h, 1);
  h[1] += 0.1L;
  h[2] += 0.1L;
  t.add(h, 1);
  EXPECT_NEAR(judgefit(t).step, std::sqrt(2 * 0.0001L), 1e-15L);
}

TEST_F(ConvergenceTest, Lines) {
  struct lcase {
    std::vector<real> moves;
    int16 iterations;
    std::string lines;
  };
  // sigfit of each iteration 1 - move (the fixture's), so its change is the
  // difference of the last two moves
  const lcase cases[] = {
      {{0.02L}, 2,
       "not converged after 2 iterations: one change does not show how far it goes\n"
       "  the last changed sigfit by -0.020 and the fitted enthalpies by 0.20 sd\n"
       "  go on from ds-emr-i.txt\n"},
      {{0.02L, 0.018L}, 3,
       "not converged after 3 iterations: about 1.8 sd still to go\n"
       "  the last changed sigfit by 0.0020 and the fitted enthalpies by 0.18 sd\n"
       "  (0.90 of the change before); go on from ds-emr-i.txt\n"},
      {{0.01L, 0.012L}, 3,
       "not converged after 3 iterations: the changes do not shrink\n"
       "  the last changed sigfit by -0.0020 and the fitted enthalpies by 0.12 sd\n"
       "  (1.2 of the change before); go on from ds-emr-i.txt\n"},
      {{0.0001L, 0.00009L}, 3, ""},
  };
  for (const lcase& c : cases) {
    outchannels = mconsole;
    ::testing::internal::CaptureStdout();
    saynotconverged(judge(c.moves), c.iterations);
    outchannels = 0;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.lines);
  }
  // one iteration whose next would move the fit: no change to give, only
  // why; none when the next moves within the rounding
  for (real next : {0.02L, 5e-5L}) {
    outchannels = mconsole;
    ::testing::internal::CaptureStdout();
    saynotconverged(judgenext(next), 1);
    outchannels = 0;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              next > 0.001L ? "not converged after 1 iteration: the compositions of its rows\n"
                              "  were not solved with its fit; go on from ds-emr-i.txt\n"
                            : "")
        << next;
  }
}

}  // namespace

}  // namespace pg::lsqtest
