// The equilibrium state of order of ox, solved by the equation solver on
// its own reactions (2 od = en + fs) with x held: against the minimum of
//   G(Q) = sum p_i G_i + RT sum over M1, M2 of (xMg ln xMg + xFe ln xFe)
//          + 6 p_en p_fs + 4 p_en p_od + 4 p_fs p_od,
// p_en = 1 - x - Q, p_fs = x - Q, p_od = 2Q, G_od = (G_en + G_fs)/2 - 4 + 0.01P,
// found here by golden-section search.
#include <cmath>

#include "tests/equilibria/opx_fixture.hpp"

namespace pg::eqtest {
namespace {

constexpr real R = 0.0083144L;

real gofq(real x, real Q, real P, real T) {
  const real ge = gibbsr("en", P, T), gf = gibbsr("fs", P, T), go = (ge + gf) / 2 - 4 + 0.01L * P;
  const real pe = 1 - x - Q, pf = x - Q, po = 2 * Q;
  real g = pe * ge + pf * gf + po * go + 6 * pe * pf + 4 * pe * po + 4 * pf * po;
  for (real s : {1 - x + Q, x - Q, 1 - x - Q, x + Q}) g += R * T * s * std::log(s);
  return g;
}

real qofmin(real x, real P, real T) {
  real a = -std::min(x, 1 - x) + 1e-12L, b = std::min(x, 1 - x) - 1e-12L;
  const real ratio = (std::sqrt(5.0L) - 1) / 2;
  for (int i = 0; i < 200; ++i) {
    const real c = b - ratio * (b - a), d = a + ratio * (b - a);
    if (gofq(x, c, P, T) < gofq(x, d, P, T))
      b = d;
    else
      a = c;
  }
  return (a + b) / 2;
}

class StateOfOrder : public OpxTest {
 protected:
  void SetUp() override {
    OpxTest::SetUp();
    ASSERT_EQ(setupr(pointlines), "no stop");
    console();
  }
  static real solveq(real x, real Q0, real P, real T) {
    prec1[1].vars[1].val = x;
    prec1[1].vars[2].val = Q0;
    EXPECT_TRUE(calcq(1, P, T)) << (double)x << " " << (double)Q0 << " " << (double)T;
    return prec1[1].vars[2].val;
  }
};

TEST_F(StateOfOrder, SolvedAtTheMinimumOfG) {
  struct row { real x, T, Q; };
  for (const row& w : {row{0.4L, 873, 0.137523L}, row{0.4L, 1073, 0.104814L}, row{0.5L, 873, 0.146644L}}) {
    const real Q = solveq(w.x, 0.1L, 8, w.T);
    EXPECT_NEAR(Q, w.Q, 1e-6L) << (double)w.x << " " << (double)w.T;
    EXPECT_NEAR(Q, qofmin(w.x, 8, w.T), 1e-6L);
    EXPECT_EQ(prec1[1].vars[1].val, w.x);  // x is held
  }
}

TEST_F(StateOfOrder, BothMethodsFromSeveralStarts) {
  for (controlboolean method : {yes, no})
    for (real Q0 : {0.1L, -0.3L, 0.35L}) {
      scr.oldmethod = method;
      EXPECT_NEAR(solveq(0.4L, Q0, 8, 873), 0.137523L, 1e-6L) << method << " " << (double)Q0;
    }
}

TEST_F(StateOfOrder, CallerStateIsPutBack) {
  const runlistcopy before = saverunlist();
  static real top[maxem + 1][maxtd + 1];
  for (int k = firstappended; k <= maxem; ++k) std::copy(&td[k][1], &td[k][1] + maxtd, &top[k][1]);
  const calcmodetype mode = cmode;
  scr.usebulk = yes;
  scr.pseudosection = ask;
  rdiv[1] = 99;
  solveq(0.4L, 0.1L, 8, 873);
  const runlistcopy after = saverunlist();
  EXPECT_TRUE(after.list == before.list);
  EXPECT_EQ(after.c, before.c);
  EXPECT_EQ(after.r, before.r);
  EXPECT_EQ(after.td, before.td);
  EXPECT_EQ(after.cov, before.cov);
  for (int k = firstappended; k <= maxem; ++k)
    for (int t = 1; t <= maxtd; ++t) EXPECT_EQ(td[k][t], top[k][t]) << k << " " << t;
  EXPECT_EQ(cmode, mode);
  EXPECT_EQ(scr.usebulk, yes);
  EXPECT_EQ(scr.pseudosection, ask);
  // What stays as the one-phase problem left it: its reaction's size
  // (2 od = en + fs, half of 2 + 2), its layout and its solution.
  EXPECT_EQ(rdiv[1], 2);
  const eqtables& q = eqtab;
  EXPECT_EQ(q.nx, 4);
  EXPECT_EQ(q.nmode, 0);
  EXPECT_TRUE(q.emin[1]);
  EXPECT_FALSE(q.emin[4]);
  EXPECT_EQ(q.emphase[1], 1);
  EXPECT_EQ(q.emxbase[1], 3);
  EXPECT_FALSE(q.xfree[1] || q.xfree[2] || q.xfree[3]);
  EXPECT_TRUE(q.xfree[4]);
  EXPECT_EQ(q.xvec[1], 8);
  EXPECT_EQ(q.xvec[2], 873);
  EXPECT_NEAR(q.xvec[4], 0.137523L, 1e-6L);
  EXPECT_EQ(curp, 8);
  EXPECT_EQ(curt, 873);
}

int solvercalls = 0;

TEST_F(StateOfOrder, SolverThatNeverConvergesIsTriedFromEveryLegalStart) {
  // From the legal start, then after each failure from a random Q drawn in
  // its range, 201 passes in all; a drawn Q is tried only when the site
  // fractions are positive (|Q| < 0.4 at x = 0.4).
  ordersolver.solve = [] {
    ++solvercalls;
    return static_cast<int16>(2);
  };
  varrec& Q = prec1[1].vars[2];
  for (real range : {0.3L, 1.0L}) {
    Q.lo = -range;
    Q.hi = range;
    Q.val = 0.1L;
    seedrandom(true);
    int legal = 0;
    for (int n = 1; n <= 200; ++n)
      if (std::fabs(-range + randomuniform() * 2 * range) < 0.4L) ++legal;
    solvercalls = 0;
    seedrandom(true);
    bool wasillegal = true;
    EXPECT_FALSE(findlegalq(1, true, wasillegal));
    EXPECT_FALSE(wasillegal);
    EXPECT_EQ(solvercalls, 1 + legal) << (double)range;
    if (range < 0.4L) {
      EXPECT_EQ(solvercalls, 201);
    }
  }
}

TEST_F(StateOfOrder, StopsOfTheOnePhaseProblem) {
  // Two order variables but one reaction among the three end-members.
  prec1[1].vars[1].isq = true;
  EXPECT_EQ(stopof([] { calcq(1, 8, 873); }), "calcq : no of reactions not equal to no of Qs");
  prec1[1].vars[1].isq = false;
  EXPECT_EQ(stopof([] { calcq(2, 8, 873); }), "calcq : not an OD phase");
  ordersolver = orderservices{};
  EXPECT_EQ(stopof([] { calcq(1, 8, 873); }), "calcq : no equation solver installed");
}

}  // namespace
}  // namespace pg::eqtest
