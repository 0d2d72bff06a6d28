// The equations with the bulk composition: the compositions of the phases
// of the modes and their derivatives, the mass-balance rows and their
// Jacobian, the starting guesses of the modes and the modes of a solution.
//
// Independent values: per atom of the mode basis (like6: atoms SiO2 3,
// Al2O3 5, MgO 2, FeO 2), over (SiO2, Al2O3, MgO, FeO),
//   g(x) = (3, 1, 3(1 - x), 3x)/20,  en = (1, 0, 1, 0)/5,  cor = (0, 1, 0, 0)/5,
//   q = (1, 0, 0, 0)/3;
// with the modes v_m (unscaled) and S = sum v_m, the rows of a full-rank
// assemblage are v_c = S sum_m v_m comp_m[c] - bulkcur[c] (projc the
// identity, every cdiv 1), bulkcur = (60, 20, 19.5, 0.5)/100. A row whose
// component is below 0.01 of the bulk is weighed by 0.01/bulkcur[c]: FeO's
// by 2, its residual and Jacobian row (not rawjac's).
#include "common/dcompdx.hpp"
#include "tests/equilibria/q_fixture.hpp"

namespace pg::eqtest {
namespace {

const std::string bulkrun =
    "which g en cor q\nsetexcess q\npseudosection\nsetvariance 3\nsetmodeiso no\ncalctatp\nsetTwindow 400 1000\n"
    "setTinterval 100\nsetPwindow 4 6\nsetPinterval 2\nsetbulk yes 60 20 19.5 0.5\n";

real gcomp(int c, real x) {
  const real v[5] = {0, 3, 1, 3 * (1 - x), 3 * x};
  return v[c] / 20;
}

class Balance : public QTest {
 protected:
  void SetUp() override {
    QTest::SetUp();
    ASSERT_EQ(qsetup(bulkrun), "no stop");
    ASSERT_EQ(calcset.usebulk, yes);
    all_ = phaseset({G, EN, COR, Q});
    makecrossrefs(all_);
    ASSERT_TRUE(calcrankp(all_).ok);
    ASSERT_TRUE(allreactions());
    setuploops();  // P and T held at variance 3
    for (int b = 1; b <= 4; ++b) bulkcur[b] = bulk1[b] / 100;
    eqtab.bulkatoms = 3.2L;  // 0.6 x 3 + 0.2 x 5 + 0.195 x 2 + 0.005 x 2
    console();
  }
  // The unknowns in solver units at x(g) and the modes v (unscaled).
  eqvector point(real x, const real* v) {
    eqtables& q = eqtab;
    const real root = std::sqrt(q.bulkatoms);
    eqvector u{};
    u[1] = 5;
    u[2] = 900;
    u[3] = x * q.xscale[3] + q.xoffset[3];
    for (int m = 1; m <= q.nmode; ++m) {
      const int i = q.nx + m;
      q.xscale[i] = (2.0L / 3) / root;
      q.xoffset[i] = root / 6;
      u[i] = v[m] * q.xscale[i] + q.xoffset[i];
    }
    return u;
  }
  bemvector all_{};
};

TEST_F(Balance, ResidualsAndJacobianAgainstIndependentValuesAndDifferences) {
  const eqtables& q = eqtab;
  ASSERT_EQ(q.nx, 3);
  ASSERT_EQ(q.nmode, 4);
  ASSERT_EQ(rl.nreact, 1);
  // The rank analysis leaves the identity (the divisors, all 1) to combine the rows.
  EXPECT_EQ(rankdeficit, 0);
  for (int r = 1; r <= 4; ++r)
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(projc[r][s], r == s ? 1 : 0);
  const real v[5] = {0, 0.4L, 0.3L, 0.1L, 0.2L};
  const real x = 0.3L;
  eqvector e{};
  eqmatrix jac{};
  ASSERT_TRUE(runequations(point(x, v), jac, e));
  EXPECT_EQ(eqtab.neqrows, 5);
  EXPECT_EQ(eqtab.neqcols, 5);
  const real S = v[1] + v[2] + v[3] + v[4];
  const real en[5] = {0, 0.2L, 0, 0.2L, 0}, cor[5] = {0, 0, 0.2L, 0, 0}, qz[5] = {0, 1.0L / 3, 0, 0, 0};
  const real weight[5] = {0, 1, 1, 1, 2};
  for (int c = 1; c <= 4; ++c) {
    const real want = S * (v[1] * gcomp(c, x) + v[2] * en[c] + v[3] * cor[c] + v[4] * qz[c]) - bulkcur[c];
    EXPECT_NEAR(e[1 + c], weight[c] * want, 1e-15L) << "row " << c;
  }
  // Columns: x(g), then the four modes, all in solver units.
  constexpr real h = 1e-6L;
  const eqvector u0 = point(x, v);
  for (int k = 1; k <= 5; ++k) {
    const int i = k == 1 ? 3 : q.nx + k - 1;
    eqvector up = u0, um = u0;
    up[i] += h;
    um[i] -= h;
    eqvector ep{}, em{};
    eqmatrix jp{}, jm{};
    ASSERT_TRUE(runequations(up, jp, ep));
    ASSERT_TRUE(runequations(um, jm, em));
    ASSERT_TRUE(runequations(u0, jac, e));
    for (int row = 1; row <= 5; ++row) {
      const real fd = (ep[row] - em[row]) / (2 * h);
      EXPECT_NEAR(jac[row][k], fd, 1e-6L * std::fabs(fd) + 1e-12L) << "row " << row << ", column " << k;
      // eqtab.rawjac: by the unscaled unknown; a reaction row without its
      // size, a mass-balance row without its weight.
      const real raw = jac[row][k] * q.xscale[i] * (row == 1 ? rdiv[1] : 1) / (row == 1 ? 1 : weight[row - 1]);
      EXPECT_NEAR(eqtab.rawjac[row][k], raw, 1e-12L * (1 + std::fabs(raw))) << "row " << row << ", column " << k;
    }
  }
}

TEST_F(Balance, RowOfASmallComponentWeighedAtItsOwnScale) {
  // FeO's share of the bulk f (the others as they are): the FeO row is
  // weighed by 0.01/f below 0.01, by 1 from 0.01 up and at 0 (a component
  // the bulk lacks); the other rows keep weight 1 and their bytes.
  const real v[5] = {0, 0.4L, 0.3L, 0.1L, 0.2L};
  const real x = 0.3L, S = 1;
  const struct {
    real share, weight;
  } cases[] = {{0.5L, 1}, {0.01L, 1}, {0.005L, 2}, {1e-4L, 100}, {1e-6L, 1e4L}, {0, 1}};
  eqvector e0{};
  eqmatrix j0{};
  ASSERT_TRUE(runequations(point(x, v), j0, e0));
  for (const auto& c : cases) {
    bulkcur[4] = c.share;
    eqvector e{};
    eqmatrix jac{};
    ASSERT_TRUE(runequations(point(x, v), jac, e));
    const real unweighted = S * v[1] * gcomp(4, x) - c.share;  // only g holds FeO
    EXPECT_NEAR(e[5], c.weight * unweighted, 1e-15L * c.weight) << c.share;
    for (int k = 1; k <= 5; ++k) {
      EXPECT_NEAR(jac[5][k], c.weight * eqtab.rawjac[5][k] / eqtab.xscale[k == 1 ? 3 : eqtab.nx + k - 1],
                  1e-12L * c.weight)
          << c.share << ", column " << k;
      for (int row = 1; row <= 4; ++row) EXPECT_EQ(jac[row][k], j0[row][k]) << c.share << ", row " << row;
    }
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(e[row], e0[row]) << c.share << ", row " << row;
  }
}

TEST_F(Balance, CompositionDerivativesWithAComponentOutsideTheBulk) {
  // FeO left out of the bulk, as external buffering leaves out H2O. The
  // normaliser of py and alm stays 20 (all their atoms), so comp(g) over
  // SiO2, Al2O3, MgO is (3, 1, 3(1 - x))/20 with derivative (0, 0, -3)/20;
  // the atoms of alm over the bulk alone (14) would give another one.
  inbulk[4] = false;
  nbulk = 3;
  eqvector x{};
  x[3] = 0.3L;
  phasecomps(x);
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(modecomp[1][c], gcomp(c, 0.3L), 1e-18L);
  constexpr real h = 1e-6L;
  real plus[4], minus[4];
  x[3] = 0.3L + h;
  phasecomps(x);
  for (int c = 1; c <= 3; ++c) plus[c] = modecomp[1][c];
  x[3] = 0.3L - h;
  phasecomps(x);
  for (int c = 1; c <= 3; ++c) minus[c] = modecomp[1][c];
  x[3] = 0.3L;
  phasecomps(x);
  for (int c = 1; c <= 3; ++c) {
    const real fd = (plus[c] - minus[c]) / (2 * h);
    EXPECT_NEAR(dcompdx[1].d[1][c], fd, 1e-9L) << c;
  }
  EXPECT_NEAR(dcompdx[1].d[1][3], -0.15L, 1e-15L);
}

TEST_F(Balance, ModesScaledToAllAtomsAndNormalised) {
  // x(g) = 0.5 with FeO outside the bulk: g has 20 atoms in all and
  // 20 - 6 x 0.5 = 17 over the bulk, so its mode 0.4 becomes 0.4 x 20/17.
  eqtables& q = eqtab;
  q.xvec[3] = 0.5L;
  const real v[5] = {0, 0.4L, 0.3L, 0.1L, 0.2L};
  for (int m = 1; m <= 4; ++m) q.xvec[q.nx + m] = v[m];
  inbulk[4] = false;
  phexcess0[Q] = true;
  pointstate pt;
  pt.phases = all_;
  extractmodes(pt);
  const real g = 0.4L * 20 / 17, sumall = g + 0.6L, sumsolid = g + 0.4L;
  EXPECT_NEAR(q.xvec[q.nx + 1], g / sumall, 1e-18L);
  EXPECT_NEAR(q.xvec[q.nx + 4], 0.2L / sumall, 1e-18L);
  EXPECT_NEAR(xsol[q.nx + 1], g / sumsolid, 1e-18L);
  EXPECT_NEAR(xsol[q.nx + 2], 0.3L / sumsolid, 1e-18L);
  EXPECT_NEAR(pt.natoms[1], 20, 1e-18L);
  EXPECT_NEAR(pt.natoms[2], 5, 1e-18L);
  // Fewer phases with atoms than modes.
  pt.phases = phaseset({G, EN});
  EXPECT_EQ(stopwhat([&] { extractmodes(pt); }), "extract : dimensions do not match");
  EXPECT_NE(console().find("   2   4\n"), std::string::npos);
}

TEST_F(Balance, PhaseWithoutAtomsOfTheBulk) {
  // Only MgO in the bulk and g at x(g) = 1 (all alm): no bulk atoms.
  makecrossrefs(phaseset({G}));
  ASSERT_EQ(eqtab.nmode, 1);
  for (int c = 1; c <= 4; ++c) inbulk[c] = c == 3;
  eqtab.xvec[3] = 1;
  pointstate pt;
  pt.phases = phaseset({G});
  EXPECT_EQ(stopwhat([&] { extractmodes(pt); }), "extract : atcut = 0");
}

// Starting guesses of three modes: held (a value), stored guess (g, above
// 0) or neither (-).
struct guesscase {
  const char* kind;     // per mode: 'h' held, 'g' guessed, '-' neither
  real value[4];        // the held value or the stored guess
  std::string result;   // the three guesses, or the stop
};

TEST_F(Balance, StartingGuessesOfTheModes) {
  // Unguessed modes share what is left, s (1/u + (2(c - 1)/(u - 1) - 1)/(5 n)):
  // three with s = 1: 1/3 - 1/15, 1/3, 1/3 + 1/15; two with s = 0.5:
  // 0.25 - 1/30, 0.25 + 1/30.
  const guesscase cases[] = {
      {"---", {0, 0, 0, 0}, "0.266667 0.333333 0.400000"},
      {"g--", {0, 0.5L, 0, 0}, "0.500000 0.216667 0.283333"},
      {"gg-", {0, 0.7L, 0.6L, 0}, "0.533077 0.456923 0.010000"},
      {"gg", {0, 0.4L, 0.4L, 0}, "0.500000 0.500000"},
      {"hg-", {0, 0.3L, 0.2L, 0}, "0.300000 0.200000 0.500000"},
      {"hg-", {0, 0.6L, 0.6L, 0}, "setmodeguess : mode isopleths sum to >1"},
      {"hh", {0, 0.6L, 0.3L, 0}, "setmodeguess : mode isopleths not sum to 1"},
      {"hh-", {0, 0.6L, 0.5L, 0}, "mode guess subs : don't sum to 1"},
      {"-", {0, 0, 0, 0}, "1.000000"},
  };
  eqtables& q = eqtab;
  for (const guesscase& c : cases) {
    const int n = static_cast<int>(std::string(c.kind).size());
    q.nmode = static_cast<int16>(n);
    for (int m = 1; m <= n; ++m) {
      const int i = q.nx + m;
      q.xfree[i] = c.kind[m - 1] != 'h';
      q.xguess[i] = c.kind[m - 1] == 'h' ? c.value[m] : 0;
      q.phmodeguess[m] = c.kind[m - 1] == 'g' ? c.value[m] : -1;
    }
    std::string got = stopwhat([] { setmodeguess(); });
    if (got == "no stop") {
      got.clear();
      for (int m = 1; m <= n; ++m) got += (m > 1 ? " " : "") + realstring(6, true, q.xguess[q.nx + m]);
    }
    EXPECT_EQ(got, c.result) << c.kind;
  }
  EXPECT_NE(console().find("mode setup problem: sum =     1.1100\n\nmode guesses: \n"), std::string::npos);
}

}  // namespace
}  // namespace pg::eqtest
