// The equilibrium state of order of ox, solved by the equation solver on
// its own reactions (2 od = en + fs) with x held: against the minimum of
//   G(Q) = sum p_i G_i + RT sum over M1, M2 of (xMg ln xMg + xFe ln xFe)
//          + 6 p_en p_fs + 4 p_en p_od + 4 p_fs p_od,
// p_en = 1 - x - Q, p_fs = x - Q, p_od = 2Q, G_od = (G_en + G_fs)/2 - 4 + 0.01P,
// found here by golden-section search.
#include <cmath>
#include <vector>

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
      calcset.oldmethod = method;
      EXPECT_NEAR(solveq(0.4L, Q0, 8, 873), 0.137523L, 1e-6L) << method << " " << (double)Q0;
    }
}

TEST_F(StateOfOrder, NothingOfTheCallerChanges) {
  const runlistcopy before = saverunlist();
  static real top[maxem + 1][maxtd + 1];
  for (int k = firstappended; k <= maxem; ++k) std::copy(&td[k][1], &td[k][1] + maxtd, &top[k][1]);
  const calcmodetype mode = cmode;
  calcset.usebulk = yes;
  calcset.pseudosection = ask;
  rdiv[1] = 99;
  curp = 5;
  curt = 700;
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
  EXPECT_EQ(calcset.usebulk, yes);
  EXPECT_EQ(calcset.pseudosection, ask);
  // The one-phase problem is its own: the run's reaction sizes and its P
  // and T are as they were.
  EXPECT_EQ(rdiv[1], 99);
  EXPECT_EQ(curp, 5);
  EXPECT_EQ(curt, 700);
}

// The bytes of an object, or of n rows of a table.
template <class T>
std::vector<unsigned char> bytesof(const T& v, std::size_t n = 1) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  return std::vector<unsigned char>(p, p + n * sizeof(T));
}

TEST_F(StateOfOrder, InTheMiddleOfAPointTheRunsTablesStay) {
  // The point of ox, liq and q at 8 kbar, 873 K, laid out and solved: every
  // table of its problem and of the run list is copied byte for byte, a
  // state of order of ox is solved (from another composition, at another
  // P and T), and each copy is compared.
  layout();
  ASSERT_EQ(resolve(8, 873, start()), 0);
  const eqvector solved = eqtab.xvec;
  const auto problem = bytesof(eqtab);
  const auto list = bytesof(rl);
  const auto crows = bytesof(c[0], maxcomp + 1), rrows = bytesof(r[0], maxreact + 1);
  const auto tdrows = bytesof(td[0], maxem + 1), covrows = bytesof(cov[0], maxem + 1);
  const auto sizes = bytesof(rdiv), lnks = bytesof(lnk), texts = bytesof(rtext);
  const auto ideal = bytesof(idealact), coef = bytesof(actcoef);
  const auto settings = bytesof(scr), decided = bytesof(calcset);
  const real p0 = curp, t0 = curt;
  const calcmodetype mode = cmode;
  EXPECT_NEAR(solveq(0.3L, 0.05L, 6, 1000), qofmin(0.3L, 6, 1000), 1e-6L);
  EXPECT_TRUE(bytesof(eqtab) == problem);
  EXPECT_TRUE(bytesof(rl) == list);
  EXPECT_TRUE(bytesof(c[0], maxcomp + 1) == crows);
  EXPECT_TRUE(bytesof(r[0], maxreact + 1) == rrows);
  EXPECT_TRUE(bytesof(td[0], maxem + 1) == tdrows);
  EXPECT_TRUE(bytesof(cov[0], maxem + 1) == covrows);
  EXPECT_TRUE(bytesof(rdiv) == sizes);
  EXPECT_TRUE(bytesof(lnk) == lnks);
  EXPECT_TRUE(bytesof(rtext) == texts);
  EXPECT_TRUE(bytesof(idealact) == ideal);
  EXPECT_TRUE(bytesof(actcoef) == coef);
  EXPECT_TRUE(bytesof(scr) == settings);
  EXPECT_TRUE(bytesof(calcset) == decided);
  EXPECT_EQ(curp, p0);
  EXPECT_EQ(curt, t0);
  EXPECT_EQ(cmode, mode);
  // The point solved again from its start reaches the same bytes.
  prec1[1].vars[1].val = 0.4L;
  ASSERT_EQ(resolve(8, 873, start()), 0);
  EXPECT_TRUE(bytesof(eqtab.xvec) == bytesof(solved));
}

int solvercalls = 0;
bool neverconverges(int16, real, real) {
  ++solvercalls;
  return false;
}

TEST_F(StateOfOrder, SolverThatNeverConvergesIsTriedFromEveryLegalStart) {
  // From the legal start, then after each failure from a random Q drawn in
  // its range, 201 passes in all; a drawn Q is tried only when the site
  // fractions are positive (|Q| < 0.4 at x = 0.4).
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
    EXPECT_FALSE(findlegalq(1, true, wasillegal, neverconverges));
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
}

}  // namespace
}  // namespace pg::eqtest
