// The equations of the mw-hp-mgp univariant and their Jacobian at one point,
// against values worked out independently and against central differences.
//
// Independent values (a short script from these formulas, not the program):
// the reactions are pc = mgp, wu = feh and pc = mgh (rdiv 1), and
//   e_r = sum_j nu_j G_j(P, T) + RT sum_j nu_j ln a_j, G = H - TS + PV,
//   a(pc) = (1 - x) gamma_pc, RT ln gamma_pc = W x^2,
//   a(wu) = x gamma_wu, RT ln gamma_wu = W (1 - x)^2, W = 12 - 0.004T + 0.06P,
//   a(mgh) = 1 - y, a(feh) = y, a(mgp) = 1, R = 0.0083144 kJ/K,
// with x = x(mw), y = x(hp). At P = 6 kbar, T = 850 K, x = 0.3, y = 0.2:
//   e = (-0.2156926, 2.154081, -0.4327016);
// the Jacobian by (u_T, x, y), u_T = (T - 598)/550 over the padded window
// 598..1148 K, by central differences of these e with step 1e-6:
//   (5.129046, 4.720057, 0), (-2.426160, -11.01347, 35.33620),
//   (-0.2913716, 4.720057, -8.834050);
// with T held and u_P = (P - 0.55)/10.9 free the P column is
//   (1.031140, -0.9744600, 1.848640).
#include "tests/equilibria/eq_fixture.hpp"

namespace pg::eqtest {
namespace {

// The row of the reaction in which the named end-member is a product.
int rowof(int product) {
  for (int rx = 1; rx <= rl.nreact; ++rx)
    if (r[rx][product] > 0) return rx;
  return 0;
}

struct point {
  eqvector x{};
  eqmatrix jac{};
  eqvector e{};
  bool ok = false;
};

class Equations : public EqTest {
 protected:
  // The point of the independent values with T free (or P free).
  point evaluate(bool pfree, real dP = 0, real dT = 0, real dx = 0, real dy = 0) {
    eqtab.xfree[1] = pfree;
    eqtab.xfree[2] = !pfree;
    point p;
    p.x[1] = pfree ? (6 - 0.55L) / 10.9L + dP : 6;
    p.x[2] = pfree ? 850 : (850 - 598.0L) / 550 + dT;
    p.x[3] = 0.3L + dx;
    p.x[4] = 0.2L + dy;
    p.ok = runequations(p.x, p.jac, p.e);
    return p;
  }
};

TEST_F(Equations, ResidualsAndJacobianAgainstIndependentValues) {
  univariant();
  ASSERT_EQ(rl.nreact, 3);
  // pc = mgp, wu = feh, pc = mgh, each reactant -1 and product +1.
  const int rows[3] = {rowof(em("mgp")), rowof(em("feh")), rowof(em("mgh"))};
  const int reactant[3] = {em("pc"), em("wu"), em("pc")};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(rows[i], 0);
    EXPECT_EQ(r[rows[i]][reactant[i]], -1);
    EXPECT_EQ(rdiv[rows[i]], 1);
  }
  EXPECT_DOUBLE_EQ(static_cast<double>(eqtab.xscale[2]), 1.0 / 550);  // padded window 598..1148 K
  const point p = evaluate(false);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(eqtab.neqrows, 3);
  EXPECT_EQ(eqtab.neqcols, 3);
  const real e[3] = {-0.2156926L, 2.154081L, -0.4327016L};
  const real jac[3][3] = {{5.129046L, 4.720057L, 0},
                          {-2.426160L, -11.01347L, 35.33620L},
                          {-0.2913716L, 4.720057L, -8.834050L}};
  const real scale[3] = {1.0L / 550, 1, 1};  // d(unscaled)/d(solver units) of T, x, y
  for (int i = 0; i < 3; ++i) {
    const int rw = rows[i];
    EXPECT_NEAR(p.e[rw], e[i], 1e-6L * std::fabs(e[i])) << "reaction " << i + 1;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(p.jac[rw][k + 1], jac[i][k], 1e-6L * std::fabs(jac[i][k]) + 1e-12L) << i << "," << k;
      EXPECT_NEAR(eqtab.rawjac[rw][k + 1], p.jac[rw][k + 1] * rdiv[rw] * scale[k], 1e-12L);
    }
  }
  const point q = evaluate(true);
  ASSERT_TRUE(q.ok);
  const real pcol[3] = {1.031140L, -0.9744600L, 1.848640L};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(q.jac[rows[i]][1], pcol[i], 1e-6L * std::fabs(pcol[i]));
}

TEST_F(Equations, TheTraceOfLevelFourShowsTheResidualsAndLnK) {
  // At level 4 the equations write ln K of each reaction and, in their
  // Jacobian report, the residuals times the reaction sizes (1 here), in
  // the order of the reactions: the independent values above. The ln K
  // line comes before the reaction rows are formed, so it shows those of
  // the evaluation before: the point is evaluated twice.
  univariant();
  const int rows[3] = {rowof(em("mgp")), rowof(em("feh")), rowof(em("mgh"))};
  const real eof[3] = {-0.2156926L, 2.154081L, -0.4327016L};
  real e[4] = {};
  for (int i = 0; i < 3; ++i) e[rows[i]] = eof[i];
  calcset.infolevel = 4;
  ASSERT_TRUE(evaluate(false).ok);
  console();
  ASSERT_TRUE(evaluate(false).ok);
  const std::string out = console();
  std::string line = "  ";
  for (int rx = 1; rx <= 3; ++rx) addrealtoline(4, false, 10, line, e[rx]);
  EXPECT_NE(out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << out.substr(0, 2000);
  // ln K = sum nu ln a: pc = mgp has ln(1/a(pc)), a(pc) = 0.7 exp(W 0.09/RT),
  // W = 12 - 0.004 850 + 0.06 6 = 8.96 kJ.
  const real lnkmgp = -(std::log(0.7L) + 8.96L * 0.09L / (0.0083144L * 850));
  std::string lnk;
  addrealtoline(4, true, 10, lnk, lnkmgp);
  EXPECT_NE(out.find("ln k"), std::string::npos);
  EXPECT_NE(out.find(lnk), std::string::npos) << lnk;
}

TEST_F(Equations, JacobianMatchesCentralDifferencesOfTheResiduals) {
  univariant();
  constexpr real h = 1e-6L;
  for (bool pfree : {false, true}) {
    const point p = evaluate(pfree);
    ASSERT_TRUE(p.ok);
    for (int k = 1; k <= 3; ++k) {
      const real d[4] = {k == 1 ? h : 0, 0, k == 2 ? h : 0, k == 3 ? h : 0};
      const point plus = pfree ? evaluate(true, d[0], 0, d[2], d[3]) : evaluate(false, 0, d[0], d[2], d[3]);
      const point minus = pfree ? evaluate(true, -d[0], 0, -d[2], -d[3]) : evaluate(false, 0, -d[0], -d[2], -d[3]);
      for (int rw = 1; rw <= 3; ++rw) {
        const real fd = (plus.e[rw] - minus.e[rw]) / (2 * h);
        EXPECT_NEAR(p.jac[rw][k], fd, 1e-6L * std::fabs(fd) + 1e-7L) << "P free " << pfree << ", row " << rw << ", column " << k;
      }
    }
  }
}

TEST_F(Equations, RangeTestOfTheFreeUnknowns) {
  univariant();
  // x(mw) exactly 0: its lower limit is inaccessible (the site fraction xFeM
  // would vanish), so the point cannot be evaluated and is reported.
  point p = evaluate(false, 0, 0, -0.3L);
  EXPECT_FALSE(p.ok);
  EXPECT_NE(console().find("FAILED in nlefunc, at which stage x was:"), std::string::npos);
  // T at the end of the padded window: its limit is a window limit, which
  // may be reached.
  eqtab.xfree[1] = false;
  eqtab.xfree[2] = true;
  eqvector x{};
  eqmatrix jac{};
  eqvector e{};
  x[1] = 6;
  x[2] = 1;
  x[3] = 0.3L;
  x[4] = 0.2L;
  EXPECT_TRUE(runequations(x, jac, e));
  x[2] = 1.0000001L;
  EXPECT_FALSE(runequations(x, jac, e));
}

}  // namespace
}  // namespace pg::eqtest
