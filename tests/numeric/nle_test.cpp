// The equation solver on small analytic systems of a problem of their own,
// in solver units (scale 1, offset 0, typical step 1e-4), information level
// 0, the steplength method.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/io.hpp"
#include "numeric/nle.hpp"
#include "numeric/nlestate.hpp"
#include "tests/common/keep.hpp"
#include "tests/common/stops.hpp"

namespace pg {
namespace {

int calls = 0;

// A circle and a line through the origin: roots at u1 = u2 = +-0.5.
bool circleline(eqproblem&, const eqvector& x, eqmatrix& J, eqvector& e) {
  ++calls;
  e[1] = x[1] * x[1] + x[2] * x[2] - 0.5L;
  e[2] = x[1] - x[2];
  J[1][1] = 2 * x[1];
  J[1][2] = 2 * x[2];
  J[2][1] = 1;
  J[2][2] = -1;
  return true;
}
// Constant residuals with a Jacobian that is zero throughout.
bool flat(eqproblem&, const eqvector&, eqmatrix& J, eqvector& e) {
  ++calls;
  e[1] = 0.3L;
  e[2] = -0.2L;
  J[1][1] = J[1][2] = J[2][1] = J[2][2] = 0;
  return true;
}
bool nowhere(eqproblem&, const eqvector&, eqmatrix&, eqvector&) {
  ++calls;
  return false;
}
// One unknown: its root at -0.5, outside 0..1.
bool outside(eqproblem&, const eqvector& x, eqmatrix& J, eqvector& e) {
  ++calls;
  e[1] = x[1] + 0.5L;
  J[1][1] = 1;
  return true;
}
// Newton on (u - 0.5)^9 steps 1/9 of the way: u - 0.5 shrinks by 8/9 each time.
bool ninth(eqproblem&, const eqvector& x, eqmatrix& J, eqvector& e) {
  ++calls;
  const real w = x[1] - 0.5L;
  e[1] = 1e12L * std::pow(w, 9);
  J[1][1] = 9e12L * std::pow(w, 8);
  return true;
}
// e = 1000 sqrt(u): the Newton step d = 2u always overshoots the root at
// the lower end u = 0, so every step stops short of that accessible end
// without meeting the slope condition.
bool sqroot(eqproblem&, const eqvector& x, eqmatrix& J, eqvector& e) {
  ++calls;
  e[1] = 1000 * std::sqrt(x[1]);
  J[1][1] = 500 / std::sqrt(x[1]);
  return true;
}

// e = 20 ln(u/7e-7), as the chemical potential of an end-member of mole
// fraction u near 0: Newton from below multiplies u by 1 - ln(u/7e-7).
bool lognear0(eqproblem&, const eqvector& x, eqmatrix& J, eqvector& e) {
  ++calls;
  e[1] = 20 * std::log(x[1] / 7e-7L);
  J[1][1] = 20 / x[1];
  return true;
}

// e1 = 20 ln(u1/1e-14), as the chemical potential of an end-member of mole
// fraction 1e-14, and e2 = u2 - 0.3: J = diag(20/u1, 1), whose singular
// values part by more than 1e12 once u1 is below 2e-11.
bool lognear0andline(eqproblem&, const eqvector& x, eqmatrix& J, eqvector& e) {
  ++calls;
  e[1] = 20 * std::log(x[1] / 1e-14L);
  e[2] = x[2] - 0.3L;
  J[1][1] = 20 / x[1];
  J[1][2] = J[2][1] = 0;
  J[2][2] = 1;
  return true;
}
// e1 = u1 - u2 - 1/8, e2 = u1 + u2 - 3/4: from u1 + u2 = 3/4 every Newton
// step keeps u1 + u2 (d1 = -d2), so it moves along the limit row
// 1 - u1 - u2 >= 0 without changing it.
bool alongarow(eqproblem&, const eqvector& x, eqmatrix& J, eqvector& e) {
  ++calls;
  e[1] = x[1] - x[2] - 0.125L;
  e[2] = x[1] + x[2] - 0.75L;
  J[1][1] = 1;
  J[1][2] = -1;
  J[2][1] = J[2][2] = 1;
  return true;
}
// e = ln(u/2e-11) from u = 0.5: Newton, d = u ln(u/c), crosses 0, so the
// step limit is slim = 1/ln(u/c) (the lower end, inaccessible); the trials
// beyond the first at 0.9 slim go to 1 - 10^-k of it, u = 0.5 10^-(k+1),
// and f falls (its slope < 0, far steeper than the slope condition) down
// to u = 5e-11 (k = 9); the tenth, u = 5e-12, lies below the root, where
// f rises again.
bool rootbeforetenthtrial(eqproblem&, const eqvector& x, eqmatrix& J, eqvector& e) {
  ++calls;
  e[1] = std::log(x[1] / 2e-11L);
  J[1][1] = 1 / x[1];
  return true;
}

// A phase beside an end-member, as the mass balance and the reaction
// mf = 2 mo + sq of a solution near sq hold it, with P and T held (unknowns
// 1 and 2) and compositions u3, the fraction of mf, and u4, that of mo:
// e1 = ln u3 - 2 ln u4 - ln 281 and e2 = (u4 + 2 u3 - m)/m, the mass
// balance of the minor oxide as a fraction of it. The root:
// u4 + 562 u4^2 = m, u3 = 281 u4^2.
real cornerm = 1e-11L;
bool besidecorner(eqproblem&, const eqvector& x, eqmatrix& J, eqvector& e) {
  ++calls;
  e[1] = std::log(x[3]) - 2 * std::log(x[4]) - std::log(281.0L);
  e[2] = (x[4] + 2 * x[3] - cornerm) / cornerm;
  J[1][1] = 1 / x[3];
  J[1][2] = -2 / x[4];
  J[2][1] = 2 / cornerm;
  J[2][2] = 1 / cornerm;
  return true;
}

class Solver : public ::testing::Test {
 protected:
  void SetUp() override {
    q.opt = nleoptions{};
    q.opt.infolevel = 0;
    calls = 0;
  }
  testutil::keep<decltype(outchannels)> keep_{outchannels};
  std::unique_ptr<eqproblem> problem_ = std::make_unique<eqproblem>();
  eqproblem& q = *problem_;
  // Unknowns 1 and 2 in solver units (the second held unless two are free).
  void unknowns(real u1, real u2, bool twofree, acctype limit, real xtyp = 1e-4L) {
    q = eqtables{};
    q.nx = 2;
    for (int i = 1; i <= 2; ++i) {
      q.xscale[i] = 1;
      q.xtyp[i] = xtyp;
      q.acclo[i] = q.acchi[i] = limit;
      q.xname[i] = i == 1 ? "u1" : "u2";
    }
    q.xfree[1] = true;
    q.xfree[2] = twofree;
    q.xvec[1] = u1;
    q.xvec[2] = u2;
  }
  // P and T held, unknowns 3 and 4 free at u, scale 1, typical step 1e-4.
  void besideend(real u) {
    unknowns(10, 873, false, inaccessible);
    q.xfree[1] = false;
    q.nx = 4;
    for (int i = 3; i <= 4; ++i) {
      q.xscale[i] = 1;
      q.xtyp[i] = 1e-4L;
      q.acclo[i] = q.acchi[i] = inaccessible;
      q.xname[i] = i == 3 ? "u3" : "u4";
      q.xfree[i] = true;
      q.xvec[i] = u;
    }
  }
  int16 nle(eqfunction f) { return pg::nle(q, f, nullptr).code; }
  // The solve of f with what it writes on the console (no line cut); its
  // result code in code.
  std::string console(eqfunction f, int16& code) {
    outchannels = mconsole;
    testutil::keep<decltype(prefs)> keepprefs{prefs};
    prefs.pagewidth = 250;
    ::testing::internal::CaptureStdout();
    code = nle(f);
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(Solver, ConvergesOnTheCircleAndLine) {
  unknowns(0.9L, 0.2L, true, inaccessible);
  EXPECT_EQ(nle(circleline), 0);
  EXPECT_NEAR(q.xvec[1], 0.5L, 1e-6L);
  EXPECT_NEAR(q.xvec[2], 0.5L, 1e-6L);
}

TEST_F(Solver, ZeroJacobianGivesNoStepAndCode1) {
  unknowns(0.4L, 0.6L, true, inaccessible);
  q.jacsingular = false;
  EXPECT_EQ(nle(flat), 1);
  EXPECT_EQ(q.xvec[1], 0.4L);
  EXPECT_EQ(q.xvec[2], 0.6L);
  EXPECT_TRUE(q.jacsingular);
}

// A root 7e-7 from its bound, started at 6.7e-7. Newton, u := u(1 - ln(u/c)):
//   u  6.7e-7  6.9934776e-7  6.99999696034e-7
//   e  -0.876  -0.0186       -8.7e-6
// The first step (3e-8) is far below 0.05 of the typical step 1e-4 while e
// is still above 1e-4, but it cut f = e^2/2 from 0.38 to 1.7e-4: progress,
// not a stall, so the solve goes on, and the second step converges (code
// 0) where it used to stop after the first with code 1. A small step that
// cuts nothing still stops: ZeroJacobianGivesNoStepAndCode1.
TEST_F(Solver, ConvergesOnARootCloseToItsBound) {
  unknowns(6.7e-7L, 500, false, inaccessible);
  EXPECT_EQ(nle(lognear0), 0);
  EXPECT_NEAR(q.xvec[1], 6.999996960336511e-7L, 1e-18L);
}

// Scaled, the columns of u1 (its room u1 to the end 0) and u2 (room 0.3)
// give J the singular values 20 and 1: the Newton step holds both parts and
// the solve reaches u1 = 1e-14, u2 = 0.3 without a singular Jacobian. Taken
// as it stands, J loses u2's part once u1 is below 2e-11.
TEST_F(Solver, ColumnsScaledByTheirRoomKeepAStepBesideALogTerm) {
  unknowns(1e-9L, 0.6L, true, inaccessible, 1e-16L);
  EXPECT_EQ(nle(lognear0andline), 0);
  EXPECT_NEAR(q.xvec[1], 1e-14L, 1e-20L);
  EXPECT_NEAR(q.xvec[2], 0.3L, 1e-12L);
  EXPECT_FALSE(q.jacsingular);
}

// A limit row that the step leaves as it is sets no limit: u1 = 7/16,
// u2 = 5/16 in one Newton step (code 0), not "slim too small" (code 7).
TEST_F(Solver, AStepAlongALimitRowIsNotLimitedByIt) {
  testutil::keep<real> keepeps{macheps};
  macheps = std::ldexp(1.0L, -64);  // as a run sets it
  unknowns(0.5L, 0.25L, true, inaccessible);
  q.nvarlim = 1;
  q.varlimnum[1][1] = q.varlimnum[1][2] = -1;
  q.varlimnum[1][3] = 1;
  q.varlimden[1][1] = q.varlimden[1][2] = q.varlimden[1][3] = 1;
  EXPECT_EQ(nle(alongarow), 0);
  EXPECT_NEAR(q.xvec[1], 0.4375L, 1e-15L);
  EXPECT_NEAR(q.xvec[2], 0.3125L, 1e-15L);
}

// The root found between the ninth and the tenth trial towards the step
// limit is searched for in that interval, and the solve converges on
// u = 2e-11 (to the tolerance f < 1e-12), where it used to end at once with "too many iterations in
// finding interval" (code 4) and u still at its start.
TEST_F(Solver, ABracketOnTheTenthTrialIsSearched) {
  unknowns(0.5L, 500, false, inaccessible, 1e-16L);
  EXPECT_EQ(nle(rootbeforetenthtrial), 0);
  EXPECT_NEAR(q.xvec[1], 2e-11L, 2e-11L * 1.5e-6L);  // f < 1e-12: |ln(u/c)| < 1.4e-6
}

// With logroom, the steps of the steplength method in the logarithm of
// each unknown's distance from the end it approaches reach the root beside
// the end-member at every amount m of the minor oxide, from the rock with
// u3 = u4 = m/3 (the mass balance held), within the solver's tolerance
// (a residual below 1e-4, a fraction of m).
TEST_F(Solver, StepsInTheLogarithmOfTheRoomReachARootBesideAnEnd) {
  for (const real m : {1e-3L, 1e-7L, 1e-11L, 1e-15L}) {
    cornerm = m;
    const real u4 = (std::sqrt(1 + 4 * 562 * m) - 1) / (2 * 562), u3 = 281 * u4 * u4;
    besideend(m / 3);
    q.opt.logroom = true;
    EXPECT_EQ(nle(besidecorner), 0) << static_cast<double>(m);
    EXPECT_NEAR(q.xvec[3] / u3, 1, 1e-3L) << static_cast<double>(m);
    EXPECT_NEAR(q.xvec[4] / u4, 1, 1e-3L) << static_cast<double>(m);
  }
}

TEST_F(Solver, NoStartGivesCode9AndTheIllegalStartLines) {
  unknowns(0.4L, 0.6L, true, inaccessible);
  q.opt.batch = 1;
  q.opt.mcdone = 0;
  outchannels = mconsole;
  ::testing::internal::CaptureStdout();
  const nleresult res = pg::nle(q, nowhere, nullptr);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(res.code, 9);
  EXPECT_EQ(calls, 1);
  // own units: u1 as P with 1 decimal, u2 as T - 273 rounded
  EXPECT_EQ(out, "\nillegal start   1  0\n        u1        u2\n       0.4      -272\n");
  // Reported once: the caller reports at level 1 from now on, and then a
  // start that fails stops the run.
  EXPECT_TRUE(res.raiseinfolevel);
  q.opt.infolevel = 1;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(stopof([&] { nle(nowhere); }), "nle : illegal start");
  ::testing::internal::GetCapturedStdout();
}

TEST_F(Solver, RootBeyondAnAccessibleEndGivesCode7) {
  unknowns(0, 500, false, xaccessible);
  EXPECT_EQ(nle(outside), 7);
  EXPECT_EQ(q.xvec[1], 0);
}

TEST_F(Solver, TwentySixIterationsGiveCode2) {
  unknowns(0.95L, 500, false, inaccessible);
  EXPECT_EQ(nle(ninth), 2);
  // one evaluation at the start, then per call of the method one at its
  // start and one for its accepted full step: 26 calls
  EXPECT_EQ(calls, 1 + 26 * 2);
  EXPECT_NEAR(q.xvec[1], 0.5L + 0.45L * std::pow(8.0L / 9.0L, 26), 1e-6L);
  EXPECT_NEAR(q.xvec[1], 0.521050L, 1e-6L);
}

TEST_F(Solver, ThreeStepsWithoutAGoodStepGiveCode6) {
  // Each iteration: the first trial (0.9 of the limit 1/2) fails the slope
  // condition (its slope stays -2 f0), the second goes to 0.99999 of the
  // limit at the accessible end and is taken because f fell; u shrinks by
  // 1e-5 each time, but the third such step is not applied.
  unknowns(0.5L, 500, false, xaccessible, 1e-12L);
  EXPECT_EQ(nle(sqroot), 6);
  EXPECT_EQ(calls, 1 + 3 * 3);
  EXPECT_NEAR(q.xvec[1], 0.5e-10L, 1e-16L);
}

// The badly scaled system F1 = x1, F2 = 10 x1/(x1 + 0.1) + 2 x2^2, root
// (0, 0), with x1 in -0.05..10 and x2 in -10..10 mapped onto 0..1.
constexpr real lo1 = -0.05L, hi1 = 10, lo2 = -10, hi2 = 10;
bool badlyscaled(eqproblem& q, const eqvector& u, eqmatrix& J, eqvector& e) {
  ++calls;
  const real s1 = 1 / (hi1 - lo1), s2 = 1 / (hi2 - lo2);
  const real x1 = (u[1] - q.xoffset[1]) / s1, x2 = (u[2] - q.xoffset[2]) / s2;
  e[1] = x1;
  e[2] = 10 * x1 / (x1 + 0.1L) + 2 * x2 * x2;
  J[1][1] = 1 / s1;
  J[1][2] = 0;
  J[2][1] = 1 / ((x1 + 0.1L) * (x1 + 0.1L)) / s1;
  J[2][2] = 4 * x2 / s2;
  return true;
}
// F = (u1 - 0.5, 0): the second singular value of J is 0.
bool halfzero(eqproblem&, const eqvector& x, eqmatrix& J, eqvector& e) {
  ++calls;
  e[1] = x[1] - 0.5L;
  e[2] = 0;
  J[1][1] = 1;
  J[1][2] = J[2][1] = J[2][2] = 0;
  return true;
}

TEST_F(Solver, BadlyScaledSystemNeedsTheTrustRegion) {
  auto start = [&] {
    unknowns(0, 0, true, inaccessible);
    q.xscale[1] = 1 / (hi1 - lo1);
    q.xoffset[1] = -lo1 / (hi1 - lo1);
    q.xscale[2] = 1 / (hi2 - lo2);
    q.xoffset[2] = -lo2 / (hi2 - lo2);
    q.xvec[1] = 3 * q.xscale[1] + q.xoffset[1];
    q.xvec[2] = 1 * q.xscale[2] + q.xoffset[2];
  };
  q.opt.trustregion = true;
  start();
  EXPECT_EQ(nle(badlyscaled), 0);
  const real x1 = (q.xvec[1] - q.xoffset[1]) / q.xscale[1];
  const real x2 = (q.xvec[2] - q.xoffset[2]) / q.xscale[2];
  EXPECT_LT(std::fabs(x1), 1e-9L);
  EXPECT_LT(std::fabs(x2), 1e-3L);
  q.opt.trustregion = false;
  start();
  EXPECT_NE(nle(badlyscaled), 0);
}

TEST_F(Solver, ZeroSingularValueTakesNoPartInTheTrustRegionStep) {
  unknowns(0.2L, 0.3L, true, inaccessible);
  q.opt.trustregion = true;
  EXPECT_EQ(nle(halfzero), 0);
  EXPECT_NEAR(q.xvec[1], 0.5L, 1e-12L);
  EXPECT_EQ(q.xvec[2], 0.3L);
}

// The Freudenstein-Roth system on -10..10 in both unknowns, with a check
// that every iteration starts from the point evaluated last: the residuals
// and Jacobian of an iteration are those of the last evaluation.
eqvector lasttrial{}, lastiterate{};
bool seen = false;
int strays = 0;
bool freudensteinroth(eqproblem& q, const eqvector& u, eqmatrix& J, eqvector& e) {
  ++calls;
  // A new iterate of the trust region must be the trial point evaluated
  // last (the steplength method that follows a failed solve starts afresh).
  const bool moved = q.xvec[1] != lastiterate[1] || q.xvec[2] != lastiterate[2];
  if (seen && moved && q.opt.trustregion && (lasttrial[1] != q.xvec[1] || lasttrial[2] != q.xvec[2])) ++strays;
  seen = true;
  lasttrial = u;
  lastiterate = q.xvec;
  const real s = 1.0L / 20;
  const real x1 = (u[1] - 0.5L) / s, x2 = (u[2] - 0.5L) / s;
  e[1] = -13 + x1 + ((5 - x2) * x2 - 2) * x2;
  e[2] = -29 + x1 + ((x2 + 1) * x2 - 14) * x2;
  J[1][1] = J[2][1] = 1 / s;
  J[1][2] = (10 * x2 - 3 * x2 * x2 - 2) / s;
  J[2][2] = (3 * x2 * x2 + 2 * x2 - 14) / s;
  return true;
}

TEST_F(Solver, TrustRegionIterationStartsWhereItLastEvaluated) {
  // From (0.198, 1.662) an iteration's search for a shorter length ends on
  // a lower end whose step leaves the limits and was never evaluated (seen
  // by tracing the method): the iteration takes the last step evaluated,
  // built and evaluated again, so the next one starts from a point whose
  // residuals it has.
  unknowns(0, 0, true, inaccessible);
  for (int i = 1; i <= 2; ++i) {
    q.xscale[i] = 1.0L / 20;
    q.xoffset[i] = 0.5L;
  }
  q.xvec[1] = 0.198L / 20 + 0.5L;
  q.xvec[2] = 1.662L / 20 + 0.5L;
  q.opt.trustregion = true;
  seen = false;
  strays = 0;
  nle(freudensteinroth);
  EXPECT_GT(calls, 10);
  EXPECT_EQ(strays, 0);
}

// The evaluations of a solve: the method and the point.
struct evaluation {
  bool trustregion;
  real u1, u2;
};
std::vector<evaluation> evaluations;
// The circle and line for the steplength method; for the trust region the
// constant residuals and zero Jacobian of `flat`, which get it nowhere.
bool stallsintrustregion(eqproblem& q, const eqvector& x, eqmatrix& J, eqvector& e) {
  evaluations.push_back({q.opt.trustregion, x[1], x[2]});
  return q.opt.trustregion ? flat(q, x, J, e) : circleline(q, x, J, e);
}
// `flat` for the trust region, `outside` (its root beyond the end 0) for
// the steplength method: neither solves it, and they stop in other places.
bool stallsinboth(eqproblem& q, const eqvector& x, eqmatrix& J, eqvector& e) {
  evaluations.push_back({q.opt.trustregion, x[1], x[2]});
  return q.opt.trustregion ? flat(q, x, J, e) : outside(q, x, J, e);
}
bool flatforboth(eqproblem& q, const eqvector& x, eqmatrix& J, eqvector& e) {
  evaluations.push_back({q.opt.trustregion, x[1], x[2]});
  return flat(q, x, J, e);
}

TEST_F(Solver, WhatTheTrustRegionCannotSolveTheSteplengthMethodTriesFromTheSameStart) {
  // From (0.9, 0.2) the trust region gets nowhere; the steplength method
  // then starts where it started and reaches the root (0.5, 0.5). The
  // problem's options are as they were.
  unknowns(0.9L, 0.2L, true, inaccessible);
  q.opt.trustregion = true;
  q.opt.infolevel = 2;
  evaluations.clear();
  int16 code = 9;
  const std::string out = console(stallsintrustregion, code);
  EXPECT_EQ(code, 0);
  EXPECT_NEAR(q.xvec[1], 0.5L, 1e-6L);
  EXPECT_NEAR(q.xvec[2], 0.5L, 1e-6L);
  EXPECT_TRUE(q.opt.trustregion);
  ASSERT_FALSE(evaluations.empty());
  EXPECT_TRUE(evaluations.front().trustregion);
  const auto first = std::find_if(evaluations.begin(), evaluations.end(), [](const evaluation& v) { return !v.trustregion; });
  ASSERT_NE(first, evaluations.end());
  EXPECT_EQ(first->u1, 0.9L);
  EXPECT_EQ(first->u2, 0.2L);
  EXPECT_TRUE(std::none_of(first, evaluations.end(), [](const evaluation& v) { return v.trustregion; }));
  const std::size_t failed = out.find("No solution (");
  const std::size_t again = out.find("\ntrust region found no solution: the steplength method from the same start\n");
  ASSERT_NE(failed, std::string::npos) << out;
  EXPECT_GT(again, failed) << out;
  EXPECT_NE(out.find("size of sum of squares of residual (fsize)", again), std::string::npos) << out;

  // Neither method solves it: the trust region's own code and last point
  // are returned (those of flat for both), not where the steplength method
  // went (towards the end 0).
  q.opt.infolevel = 0;
  unknowns(0.4L, 500, false, xaccessible);
  q.opt.trustregion = true;
  evaluations.clear();
  const int16 alone = nle(flatforboth);
  const real stopped = q.xvec[1];
  unknowns(0.4L, 500, false, xaccessible);
  q.opt.trustregion = true;
  evaluations.clear();
  EXPECT_NE(alone, 0);
  EXPECT_EQ(nle(stallsinboth), alone);
  EXPECT_EQ(q.xvec[1], stopped);
  EXPECT_TRUE(std::any_of(evaluations.begin(), evaluations.end(), [](const evaluation& v) { return !v.trustregion && v.u1 < 0.01L; }));
}

// The circle and line, whose evaluation fails left of u1 = 0.7.
bool circlelineleft(eqproblem& q, const eqvector& x, eqmatrix& J, eqvector& e) {
  if (x[1] < 0.7L) {
    ++calls;
    return false;
  }
  return circleline(q, x, J, e);
}

TEST_F(Solver, AnEvaluationThatFailsAfterTheStart) {
  // From (0.9, 0.2) the Newton step d solves J d = e with J = (1.8 0.4;
  // 1 -1) and e = (0.35, 0.7): d2 = -0.91/2.2, d1 = d2 + 0.7; its limit is
  // above 1, so the first trial is the whole step, (0.6136, 0.6136), where
  // the evaluation fails. Where a failure is tolerated (information level
  // 0, a Monte Carlo run, a minimisation) it ends the iteration as done:
  // the step is taken and no convergence flag is set (code 10). Otherwise
  // the run stops, naming the first trial (1).
  const real d2 = -0.91L / 2.2L, d1 = d2 + 0.7L;
  struct row {
    int16 level;
    bool keepgoing, quiet;
  };
  for (const row& w : {row{0, false, false}, row{1, true, false}, row{1, false, true}}) {
    unknowns(0.9L, 0.2L, true, inaccessible);
    q.opt.infolevel = w.level;
    q.opt.keepgoing = w.keepgoing;
    q.opt.quietfailures = w.quiet;
    EXPECT_EQ(nle(circlelineleft), 10) << w.level << w.keepgoing << w.quiet;
    EXPECT_NEAR(q.xvec[1], 0.9L - d1, 1e-15L);
    EXPECT_NEAR(q.xvec[2], 0.2L - d2, 1e-15L);
  }
  unknowns(0.9L, 0.2L, true, inaccessible);
  q.opt = nleoptions{};
  EXPECT_EQ(stopof([&] { nle(circlelineleft); }), "fn : not ok (1)");
}

// The circle and line with the first row of its Jacobian three times too large.
bool circlelinewrongrow(eqproblem& q, const eqvector& x, eqmatrix& J, eqvector& e) {
  circleline(q, x, J, e);
  J[1][1] *= 3;
  J[1][2] *= 3;
  return true;
}

TEST_F(Solver, JacobianChecks) {
  // fdaccess 2: forward differences (step 1e-8) stand in for the analytic
  // Jacobian, and the iteration reaches the root (0.5, 0.5).
  unknowns(0.9L, 0.2L, true, inaccessible);
  q.opt.fdaccess = 2;
  EXPECT_EQ(nle(circlelinewrongrow), 0);
  EXPECT_NEAR(q.xvec[1], 0.5L, 1e-6L);
  EXPECT_NEAR(q.xvec[2], 0.5L, 1e-6L);
  // fdaccess 1: the analytic Jacobian against forward differences (step
  // 1e-7) at the start of each iteration, as 100 (1 - J/fd): at (0.9, 0.2)
  // the first row has fd = 2u + 1e-7 against J = 3 (2u); the second row is
  // linear, so its difference vanishes ("--").
  unknowns(0.9L, 0.2L, true, inaccessible);
  q.opt.fdaccess = 1;
  int16 code = 0;
  const std::string out = console(circlelinewrongrow, code);
  std::string row1, row2;
  addtoline(realstring(4, false, 100 * (1 - 5.4L / (1.8L + 1e-7L))), 10, row1);
  addtoline(realstring(4, false, 100 * (1 - 1.2L / (0.4L + 1e-7L))), 10, row1);
  addtoline("--", 10, row2);
  addtoline("--", 10, row2);
  EXPECT_NE(out.find("% difference\n" + row1 + "\n" + row2 + "\n"), std::string::npos) << out.substr(0, 600);
}

// e = 10 cbrt(u - 0.2): the Gauss-Newton step, 3 (u - 0.2), overshoots the
// root to where f is 2^(2/3) times larger.
bool cuberoot(eqproblem&, const eqvector& x, eqmatrix& J, eqvector& e) {
  ++calls;
  const real w = x[1] - 0.2L;
  e[1] = 10 * std::cbrt(w);
  J[1][1] = 10 / (3 * std::cbrt(w * w));
  return true;
}

TEST_F(Solver, TrustRegionHalvesTheLengthAfterAStepThatMadeFWorse) {
  // From u = 0.25 (w = 0.05) the Gauss-Newton step of length 0.15 fits the
  // limits but makes f worse, while f falls along the path at that length:
  // the length is halved to 0.075 (u = 0.175), where f = 50 (0.025)^(2/3);
  // in one dimension the damping of that length is v = J^2, J = 10 / (3
  // 0.05^(2/3)), and df/dh along the path is -f0/h, f0 = 50 (0.05)^(2/3).
  // The actual fall 1 - (1/2)^(2/3) over the predicted 3/4 is 0.49 > 0.25,
  // so that length is taken: the table at level 3 shows it as a "q" line.
  unknowns(0.25L, 500, false, inaccessible);
  q.opt.trustregion = true;
  q.opt.infolevel = 3;
  int16 code = 0;
  const std::string out = console(cuberoot, code);
  const real f0 = 50 * std::pow(0.05L, 2.0L / 3), f = 50 * std::pow(0.025L, 2.0L / 3);
  const real J = 10 / (3 * std::pow(0.05L, 2.0L / 3));
  std::string line = "q";
  addrealtoline(4, false, 10, line, f);
  addrealtoline(4, false, 10, line, 0.075L);
  addrealtoline(4, false, 10, line, J * J);
  addtoline("g", 3, line);
  addrealtoline(4, false, 10, line, -f0 / 0.075L);
  EXPECT_NE(out.find("\n" + line), std::string::npos) << line << "\n" << out.substr(0, 1500);
}

TEST_F(Solver, TrustRegionTableAtLevelThree) {
  // F = (u1 - 0.5, 0) from (0.2, 0.3): a singular value of 0 makes the
  // Gauss-Newton length 1000 (no trial, written with its f0 = 0.045 and the
  // start's maxe and maxdx 1); the trust length 1 then takes the whole step
  // (not written), and nle writes the last line again with the unknowns
  // (u2 shown as a temperature, 0.3 - 273).
  unknowns(0.2L, 0.3L, true, inaccessible);
  q.opt.trustregion = true;
  q.opt.infolevel = 3;
  int16 code = 9;
  const std::string out = console(halfzero, code);
  EXPECT_EQ(code, 0);
  std::string head;
  addtoline(std::string(1, static_cast<char>(0xA5)) + "       f", 10, head);
  for (auto [text, w] : {std::pair<const char*, int>{"h", 10}, {"v", 10}, {"r", 13}, {"maxe", 10}, {"maxd", 10}})
    addtoline(text, w, head);
  std::string zero = "0";
  addrealtoline(4, false, 10, zero, 0.045L);
  addrealtoline(4, false, 10, zero, 1000);
  zero += std::string(10 + 3 + 10, ' ');
  addrealtoline(4, false, 10, zero, 1);
  addrealtoline(4, false, 10, zero, 1);
  std::string again = zero;
  addrealtoline(6, false, 12, again, 0.5L);
  addrealtoline(6, false, 12, again, 0.3L - 273);
  EXPECT_EQ(out, std::string(58, '-') + "\n" + head + "\n" + zero + "\n" + again +
                     "\n\nsize of max residual (esize)\n");
}

// e = u - 0.2 from u = 0.5: the damped step of length h goes to 0.5 - h
// (damping v = 0.3/h - 1), where f = (0.3 - h)^2 / 2.
bool linear(eqproblem&, const eqvector& x, eqmatrix& J, eqvector& e) {
  ++calls;
  e[1] = x[1] - 0.2L;
  J[1][1] = 1;
  return true;
}

TEST_F(Solver, InterpolationBetweenTheEndsOfTheLengthSearch) {
  // The ends of the search are given as (h, v, f, df/dh), lower then upper;
  // the stationary points of the cubic through them were worked out apart
  // (the Hermite cubic's derivative set to 0, in exact fractions):
  //   A: minimum 0.208480472899575 inside the window [h - 0.5W, h - 0.1W]
  //      = [0.175, 0.235] (f falls to the upper end): f = (0.3 - h)^2 / 2;
  //   B: minimum 0.169498743710662 inside [hb + 0.1W, hb + 0.5W] =
  //      [0.115, 0.175] (f rises to the upper end): f = (0.3 - h)^2 / 2;
  //   C: minimum 0.156779118055909 below the window [0.175, 0.235]: its end
  //      0.175 is taken, f = 0.125^2 / 2;
  //   D: minimum 0.133245629823736, where f = 0.0139 is above the lower
  //      end's 0.001: the lower end is taken and evaluated again, h 0.1,
  //      v 2, f = 0.2^2 / 2;
  //   E: stationary points 0.0615 and 0.2671, neither between the ends:
  //      the upper end, whose f is the lower, is evaluated again;
  //   F: minimum 0.104541158397431 below the window [0.115, 0.175] (f rises
  //      to the upper end): its end hb + 0.1W = 0.115 is taken, f = 0.185^2 / 2;
  //   G: minimum 0.199068652667751 above [0.115, 0.175]: its end
  //      hb + 0.5W = 0.175 is taken, f = 0.125^2 / 2;
  //   H: minimum 0.247465013137642 above [0.175, 0.235] (f falls to the
  //      upper end): its end h - 0.1W = 0.235 is taken, f = 0.065^2 / 2.
  // The stationary points, in Python with the ends' numbers as Fractions:
  //   W = h - hb; p = dfdhb W; A = 3(f - fb) - (2 dfdhb + dfdh) W;
  //   B = (dfdhb + dfdh) W - 2(f - fb); D = 4A^2 - 12pB;
  //   t = (-2A -+ sqrt(D)) / (6B), the root in 40-digit Decimal; s = hb + W t,
  //   a minimum where 2A + 6Bt > 0. Each row has one of them between the ends.
  struct row {
    solver::pathpointof lower, upper;
    real h, v, f;
  };
  const real hA = 0.208480472899575L, hB = 0.169498743710662L;
  const row rows[] = {
      {{0.1L, 2, 0.02L, -0.01L}, {0.25L, 0.2L, 0.015L, 0.3L}, hA, 0.3L / hA - 1, (0.3L - hA) * (0.3L - hA) / 2},
      {{0.1L, 2, 0.02L, -0.2L}, {0.25L, 0.2L, 0.03L, 0.5L}, hB, 0.3L / hB - 1, (0.3L - hB) * (0.3L - hB) / 2},
      {{0.1L, 2, 0.02L, -0.5L}, {0.25L, 0.2L, 0.019L, 0.1L}, 0.175L, 0.3L / 0.175L - 1, 0.0078125L},
      {{0.1L, 2, 0.001L, -0.2L}, {0.25L, 0.2L, 0.03L, 0.5L}, 0.1L, 2, 0.02L},
      {{0.1L, 2, 0.05L, -0.2L}, {0.25L, 0.2L, 0.01L, -0.1L}, 0.25L, 0.2L, 0.00125L},
      {{0.1L, 2, 0.02L, -0.1L}, {0.25L, 0.2L, 0.1L, 0.1L}, 0.115L, 0.3L / 0.115L - 1, 0.0171125L},
      {{0.1L, 2, 0.02L, -0.01L}, {0.25L, 0.2L, 0.021L, 1}, 0.175L, 0.3L / 0.175L - 1, 0.0078125L},
      {{0.1L, 2, 0.02L, -0.1L}, {0.25L, 0.2L, 0.001L, 0.01L}, 0.235L, 0.3L / 0.235L - 1, 0.0021125L},
  };
  char name = 'A';
  for (const row& w : rows) {
    SCOPED_TRACE(std::string("row ") + name++);
    unknowns(0.5L, 500, false, inaccessible);
    eqmatrix J{};
    eqvector e{};
    J[1][1] = 1;
    e[1] = 0.3L;
    const solver::pathpointof got = solver::interpolatefor(q, linear, J, e, w.lower, w.upper);
    EXPECT_NEAR(got.h, w.h, 1e-12L);
    EXPECT_NEAR(got.v, w.v, 1e-9L);
    EXPECT_NEAR(got.f, w.f, 1e-12L);
    EXPECT_EQ(q.xvec[1], 0.5L);  // the point itself is not moved
  }
}

TEST(TrustRegion, DampingForALength) {
  // J = diag(2, 1), e = (2, 1): p(v) = (4/(4 + v), 1/(1 + v)), and |p| = 1
  // where 16/(4 + v)^2 + 1/(1 + v)^2 = 1, at v = 0.804896 (bisection).
  eqmatrix J{};
  eqvector e{};
  J[1][1] = 2;
  J[2][2] = 1;
  e[1] = 2;
  e[2] = 1;
  EXPECT_NEAR(solver::findvfor(J, e, 2, 1), 0.804896L, 1e-6L);
}

TEST(CubicStep, TheFourCases) {
  // The cubic through (stepa, fa, slopea) and (stepb, fb, slopeb) on
  // t = (step - stepa)/h is fa + p t + A t^2 + B t^3, p = slopea h,
  // A = 3(fb - fa) - (2 slopea + slopeb) h, B = (slopea + slopeb) h - 2(fb - fa).
  // A = B = 0 (a straight line): both -stepa.
  cubicroots t = cubicstep(0.2L, 1, -1, 1.2L, 0, -1);
  EXPECT_EQ(t.t1, -0.2L);
  EXPECT_EQ(t.t2, -0.2L);
  // B = 0: the parabola f = (s - 0.5)^2 through 0 and 2: its minimum 0.5.
  t = cubicstep(0, 0.25L, -1, 2, 2.25L, 3);
  EXPECT_NEAR(t.t1, 0.5L, 1e-18L);
  EXPECT_EQ(t.t1, t.t2);
  // D < 0: f = t^3 + t over t = 0..1 has no stationary point: -stepa.
  t = cubicstep(0.5L, 0, 1, 1.5L, 2, 4);
  EXPECT_EQ(t.t1, -0.5L);
  EXPECT_EQ(t.t2, -0.5L);
  // Two stationary points: f = s^3 - 3s on 0..2 has them at s = -1 and 1.
  t = cubicstep(0, 0, -3, 2, 2, 9);
  EXPECT_NEAR(t.t1, -1, 1e-15L);
  EXPECT_NEAR(t.t2, 1, 1e-15L);
}

}  // namespace
}  // namespace pg
