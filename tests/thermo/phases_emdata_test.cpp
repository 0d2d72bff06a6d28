// Thermodynamic rows and covariance rows of the phases' end-members: plain
// copies, DQF increments, ordering states, made end-members from their
// constituents in the new and old dataset forms and in the least-squares run.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "numeric/numeric.hpp"
#include "thermo/ax.hpp"
#include "thermo/phases.hpp"
#include "thermo_fixture.hpp"

namespace pg::thermotest {
namespace {

constexpr real R = 0.0083144L;

class EmData : public ::testing::Test {
 protected:
  void SetUp() override {
    ensuretables();
    cmode = rockcalc;
    dsmode = 4;
    threealpha = false;
    nrun = 2;  // the models are listed on the first calculation only
    nss = npure = nph = 0;
    rl.nem = 0;
  }
  testutil::keep<decltype(cmode), decltype(dsmode), decltype(threealpha), decltype(nrun), decltype(nss),
                 decltype(npure), decltype(nph), decltype(rl.nem)>
      keep_{cmode, dsmode, threealpha, nrun, nss, npure, nph, rl.nem};

  // Dataset row k (emname[k]) and its variance.
  void dsrow(int k, const char* name, std::initializer_list<real> values, real var = 1) {
    setrow(k, name, values);
    if (k > rl.nem) rl.nem = static_cast<int16>(k);
    for (int m = 1; m <= maxem; ++m) cov[k][m] = cov[m][k] = 0;
    cov[k][k] = var;
  }
  // A row with heat capacity and a Tait equation of state, so that gem has work to do.
  void solid(int k, const char* name, real H, real S, real V, real var) {
    dsrow(k, name, {H, S, V, 0.2L, -0.003L, -1000, -1.5L, 2.5e-5L, 1200, 4, -0.0033L, 500}, var);
  }
  void landau(int k, real tl, real smax, real vmax) {
    td[k][tdlandaut] = tl;
    td[k][tdsmax] = smax;
    td[k][tdvmax] = vmax;
  }
  ptype1& solution(const char* name, std::initializer_list<const char*> ems) {
    ptype1& ph = prec1[++nss];
    std::memset(static_cast<void*>(&ph), 0, sizeof ph);
    ph.name = name;
    for (const char* e : ems) {
      emrec& em = ph.em[++ph.nend];
      em.name = e;
      em.mkdiv = 1;
      em.dqfaction = notrelevant;
    }
    nph = static_cast<int16>(nss + npure);
    return ph;
  }
  ptype0& single(const char* name, const char* dsname) {
    ptype0& ph = prec0[++npure];
    std::memset(static_cast<void*>(&ph), 0, sizeof ph);
    ph.name = name;
    ph.dsemname = dsname;
    ph.mkdiv = 1;
    ph.dqfaction = notrelevant;
    nph = static_cast<int16>(nss + npure);
    return ph;
  }
  // A make definition: constituents with integer coefficients over div.
  template <class Rec>
  void make(Rec& e, std::initializer_list<std::pair<const char*, int>> parts, int div,
            dqfactiontype action, real a = 0, real b = 0, real c = 0) {
    e.nmk = 0;
    for (auto [name, coef] : parts) {
      ++e.nmk;
      e.mkname[e.nmk] = name;
      e.mkcoef[e.nmk] = static_cast<int16>(coef);
    }
    e.mkdiv = static_cast<int16>(div);
    e.dqfaction = action;
    e.dqfa = a;
    e.dqfb = b;
    e.dqfc = c;
  }
};

TEST_F(EmData, PlainEndMembersTakeTheirRowsAndCovariancesInPhaseOrder) {
  dsrow(1, "A", {-100, 0.1L, 2}, 0.5L);
  dsrow(2, "B", {-200, 0.2L, 3}, 0.7L);
  dsrow(3, "C", {-300, 0.3L, 4}, 0.9L);
  cov[1][2] = cov[2][1] = 0.11L;
  cov[1][3] = cov[3][1] = 0.13L;
  cov[2][3] = cov[3][2] = 0.23L;
  ptype1& s = solution("s", {"C", "A"});
  s.em[1].tdv[tddhfactor1] = 5;  // the charge factors of the a-x reader are kept
  single("b", "B");
  setupemtd();
  ASSERT_EQ(rl.nem, 3);
  EXPECT_EQ(rl.nemx, 3);
  EXPECT_EQ(s.em[1].tdv[tdenthalpy], -300);
  EXPECT_EQ(s.em[1].tdv[tddhfactor1], 5);
  EXPECT_EQ(s.em[2].tdv[tdvolume], 2);
  EXPECT_EQ(prec0[1].tdv[tdentropy], 0.2L);
  // positions C, A, B
  const real want[4][4] = {{}, {0, 0.9L, 0.13L, 0.23L}, {0, 0.13L, 0.5L, 0.11L}, {0, 0.23L, 0.11L, 0.7L}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(cov[i][j], want[i][j]) << i << "," << j;
  EXPECT_EQ(firstappended, maxem + 1);
}

TEST_F(EmData, OneConstituentMadeEndMemberWithDQF) {
  dsrow(1, "ky", {-2593, 0.083L, 4.414L, 0.28L, -0.007L, -457.6L, -2.04L, 1.9e-5L, 1601, 4.05L, -0.0025L}, 0.64L);
  dsrow(2, "C", {-300, 0.3L, 4}, 0.9L);
  cov[1][2] = cov[2][1] = 0.2L;
  td[1][tdaqcp] = 0.5L;
  ptype0& k2 = single("k2", "ky");
  make(k2, {{"ky", 2}}, 1, notspecified, 1, 0.001L, 0.01L);
  single("c", "C");
  setupemtd();
  const tdvector& t = k2.tdv;
  // 2 ky plus the DQF: H + 1, S - 0.001, V + 0.01
  EXPECT_NEAR(t[tdenthalpy], 2 * -2593 + 1, 1e-12);
  EXPECT_NEAR(t[tdentropy], 2 * 0.083L - 0.001L, 1e-15);
  EXPECT_NEAR(t[tdvolume], 2 * 4.414L + 0.01L, 1e-15);
  EXPECT_EQ(t[tdcpd], 2 * -2.04L);
  EXPECT_EQ(t[tdaqcp], 1);
  EXPECT_EQ(t[tdalpha0], 1.9e-5L);  // not scaled
  EXPECT_EQ(t[tdkappa0], 1601);
  EXPECT_EQ(k2.nmk, 0);  // plain from now on
  // var = 2^2 * 0.64; cov with C = 2 * 0.2, in both rows
  EXPECT_NEAR(cov[1][1], 2.56L, 1e-15);
  EXPECT_NEAR(cov[1][2], 0.4L, 1e-15);
  EXPECT_NEAR(cov[2][1], 0.4L, 1e-15);
  EXPECT_EQ(cov[2][2], 0.9L);
}

// Landau row: T_L = 848 K, Smax = 0.00495 kJ/K, Vmax = 0.1188 kJ/kbar;
// Q0 = sqrt(1 - 298.15/848).
TEST_F(EmData, OrderingStatesOfOneConstituentEndMembers) {
  const real tl = 848, smax = 0.00495L, vmax = 0.1188L;
  const real q0 = std::sqrt(1 - 298.15L / 848);
  struct row {
    dqfactiontype action;
    real dH, dS, dV;
    bool cleared;
  };
  const row rows[] = {
      // disordered: H += T_L Smax Q0 (1 - Q0^2/3), S += Q0 Smax, V += Q0 Vmax
      {disordered, tl * smax * q0 * (1 - q0 * q0 / 3), q0 * smax, q0 * vmax, true},
      // ordered: H += T_L Smax (Q0 (1 - Q0^2/3) - 2/3), S += (Q0 - 1) Smax, V += (Q0 - 1) Vmax
      {ordered, tl * smax * (q0 * (1 - q0 * q0 / 3) - 2.0L / 3), (q0 - 1) * smax, (q0 - 1) * vmax, true},
      // equilibrium: the Landau terms stay in the row
      {equilibrium, 0, 0, 0, false},
  };
  for (const row& r : rows) {
    SetUp();
    dsrow(1, "q", {-910, 0.0415L, 2.269L});
    landau(1, tl, smax, vmax);
    ptype0& q = single("qd", "q");
    make(q, {{"q", 1}}, 1, r.action);
    setupemtd();
    EXPECT_NEAR(q.tdv[tdenthalpy], -910 + r.dH, 1e-12) << r.action;
    EXPECT_NEAR(q.tdv[tdentropy], 0.0415L + r.dS, 1e-15) << r.action;
    EXPECT_NEAR(q.tdv[tdvolume], 2.269L + r.dV, 1e-15) << r.action;
    EXPECT_EQ(q.tdv[tdsmax], r.cleared ? 0 : smax) << r.action;
    EXPECT_EQ(q.tdv[tdlandaut], r.cleared ? 0 : tl) << r.action;
  }
  // Bragg-Williams row dh = 10, dhv = 0.1, n = 1: L = 2 ln(1/2);
  // fac = 1: dS = R L; fac = -0.5: dS = R fac L (1/fac - n)/(1 + n); disordered: S -= dS.
  const real L = 2 * std::log(0.5L);
  for (real fac : {1.0L, -0.5L}) {
    SetUp();
    dsrow(1, "sp", {-2300, 0.08L, 4});
    const real bw[6] = {10, 0.1L, 8, 0, 1, fac};  // dh, dhv, w, wv, n, fac
    for (int k = tdsfdh; k <= tdsffac; ++k) td[1][k] = bw[k - tdsfdh];
    ptype1& s = solution("spl", {"sp", "spd"});
    make(s.em[2], {{"sp", 1}}, 1, disordered);
    setupemtd();
    const real dS = fac < 0 ? R * fac * L * (1 / fac - 1) / 2 : R * fac * L;
    const tdvector& t = s.em[2].tdv;
    EXPECT_NEAR(t[tdenthalpy], -2300 + 10, 1e-12);
    EXPECT_NEAR(t[tdvolume], 4.1L, 1e-15);
    EXPECT_NEAR(t[tdentropy], 0.08L - dS, 1e-15) << (double)fac;
    EXPECT_EQ(t[tdsfn], 0);
  }
  // A new-form ordering end-member needs its action
  SetUp();
  dsrow(1, "q", {-910, 0.0415L, 2.269L});
  landau(1, tl, smax, vmax);
  ptype1& s = solution("ss", {"q", "qz"});
  make(s.em[2], {{"q", 1}}, 1, notspecified);
  EXPECT_EQ(stopof([] { setupemtd(); }), "make emtd : DQF action not specified for qz in ss");
}

// fm = 1/2 q + 1/2 q2 + DQF, both constituents with Landau terms, beside a plain ky.
TEST_F(EmData, MadeEndMemberFromTwoConstituents) {
  solid(1, "ky", -2593, 0.083L, 4.414L, 0.64L);
  solid(2, "q", -910, 0.0415L, 2.269L, 0.36L);
  solid(3, "q2", -905, 0.043L, 2.3L, 0.25L);
  landau(2, 848, 0.00495L, 0.1188L);
  landau(3, 900, 0.004L, 0.1L);
  cov[2][3] = cov[3][2] = 0.1L;
  cov[1][2] = cov[2][1] = 0.05L;
  cov[1][3] = cov[3][1] = 0.07L;
  real dsrows[4][maxtd + 1];
  for (int k = 1; k <= 3; ++k) std::memcpy(dsrows[k], td[k], sizeof dsrows[k]);
  ptype1& s = solution("ss", {"ky", "fm"});
  make(s.em[2], {{"q", 1}, {"q2", 1}}, 2, notspecified, -6.6L, 0.002L, 0.05L);
  setupemtd();
  const emrec& fm = s.em[2];
  EXPECT_EQ(fm.nmk, 2);
  // its row: DQF plus r_i Smax_i T_L Q0_i (1 - Q0_i^2/3), r_i Smax_i Q0_i, r_i Vmax_i Q0_i
  const real q1 = std::sqrt(1 - 298.15L / 848), q2 = std::sqrt(1 - 298.15L / 900);
  EXPECT_NEAR(fm.tdv[tdenthalpy],
              -6.6L + 0.5L * 0.00495L * 848 * q1 * (1 - q1 * q1 / 3) + 0.5L * 0.004L * 900 * q2 * (1 - q2 * q2 / 3),
              1e-13);
  EXPECT_NEAR(fm.tdv[tdentropy], -0.002L + 0.5L * 0.00495L * q1 + 0.5L * 0.004L * q2, 1e-16);
  EXPECT_NEAR(fm.tdv[tdvolume], 0.05L + 0.5L * 0.1188L * q1 + 0.5L * 0.1L * q2, 1e-15);
  // the constituents are copied to the top rows, both without their ordering terms
  EXPECT_EQ(firstappended, maxem - 1);
  EXPECT_EQ(fm.mkidx[1], maxem);
  EXPECT_EQ(fm.mkidx[2], maxem - 1);
  EXPECT_EQ(rl.emname[maxem].view(), "q");
  EXPECT_EQ(rl.emname[maxem - 1].view(), "q2");
  for (int row : {maxem, maxem - 1}) {
    EXPECT_EQ(td[row][tdsmax], 0) << row;
    EXPECT_EQ(td[row][tdlandaut], 0) << row;
    EXPECT_EQ(td[row][tdenthalpy], dsrows[row == maxem ? 2 : 3][tdenthalpy]);
  }
  // covariances: var = (0.36 + 2*0.1 + 0.25)/4; with ky (0.05 + 0.07)/2 in both rows
  EXPECT_NEAR(cov[2][2], (0.36L + 0.2L + 0.25L) / 4, 1e-15);
  EXPECT_NEAR(cov[1][2], 0.06L, 1e-15);
  EXPECT_NEAR(cov[2][1], 0.06L, 1e-15);
  EXPECT_EQ(cov[1][1], 0.64L);

  // Its Gibbs energy through the run list's link: own a - bT + cP terms plus
  // half of each constituent without ordering (gem of the dataset rows with
  // the Landau terms removed, computed here independently).
  const real P = 10, T = 900;
  for (int k = 1; k <= 25; ++k) td[2][k] = fm.tdv[k];
  for (int k = 26; k <= 30; ++k) td[2][k] = 0;
  td[2][tdmakephase] = 1;
  td[2][tdmakeem] = 2;
  rl.emname[2] = "fm";
  real G, g1, g2;
  calcgem(2, G, P, T);
  for (int k : {2, 3}) {
    dsrows[k][tdsmax] = dsrows[k][tdvmax] = dsrows[k][tdlandaut] = 0;
    dsrows[k][tdsfn] = dsrows[k][tdsffac] = 0;
  }
  gemrow(dsrows[2], "q", g1, P, T, cmode);
  gemrow(dsrows[3], "q2", g2, P, T, cmode);
  const real own = fm.tdv[tdenthalpy] - T * fm.tdv[tdentropy] + P * fm.tdv[tdvolume];
  EXPECT_NEAR(G, own + 0.5L * g1 + 0.5L * g2, 1e-9);
}

TEST_F(EmData, ConstituentRowsNeverMeetTheRunList) {
  // Appended rows grow down from the top; the run list fills rows 1..positions.
  for (int plain : {217, 218}) {
    SetUp();
    dsrow(1, "A", {-100, 0.1L, 2});
    dsrow(2, "B", {-200, 0.2L, 3});
    for (int k = 1; k <= plain; ++k) single("a", "A");
    ptype0& m = single("m", "A");
    make(m, {{"A", 1}, {"B", 1}}, 2, notspecified);
    if (plain == 217) {
      // 218 positions, constituents at rows 220 and 219
      EXPECT_EQ(stopof([] { setupemtd(); }), "no stop");
      EXPECT_EQ(firstappended, maxem - 1);
    } else {
      // 219 positions: row 219 is a position
      EXPECT_EQ(stopof([] { setupemtd(); }), "finddep : too many end-members");
    }
  }
}

TEST_F(EmData, OldFormCombinedRow) {
  // 12-parameter rows: H S V a b c d alpha1 alpha2 kappa kappaprime dkappadT
  for (bool three : {false, true}) {
    SetUp();
    dsmode = three ? 2 : 1;
    threealpha = three;
    dsrow(1, "A", {-100, 0.1L, 2, 0.1L, 0.001L, -10, -1, 3e-5L, 7e-6L, 5, 1500, 4, -0.3L});
    dsrow(2, "B", {-200, 0.2L, 6, 0.3L, 0.002L, -20, -2, 2e-5L, 8e-6L, 6, 900, 5, -0.2L});
    landau(2, 848, 0.00495L, 0.1188L);
    td[2][tdaqcp] = 0.4L;
    ptype0& m = single("m", "A");
    make(m, {{"A", 1}, {"B", 2}}, 4, notspecified, 1, 0, 0);
    setupemtd();
    const tdvector& t = m.tdv;
    const real q0 = std::sqrt(1 - 298.15L / 848);
    // V = 1/4*2 + 1/2*6 + 1/2 * Vmax Q0; alpha1 = (1/4*2*3e-5 + 1/2*6*2e-5)/V;
    // kappa = V/(1/4*2/1500 + 1/2*6/900)
    const real V = 0.5L + 3 + 0.5L * 0.1188L * q0;
    EXPECT_NEAR(t[tdvolume], V, 1e-15);
    EXPECT_NEAR(t[tdenthalpy], -25 - 100 + 1 + 0.5L * 0.00495L * 848 * q0 * (1 - q0 * q0 / 3), 1e-12);
    EXPECT_NEAR(t[tdalpha1], (0.5L * 3e-5L + 3 * 2e-5L) / V, 1e-18);
    EXPECT_NEAR(t[tdkappa], V / (0.5L / 1500 + 3.0L / 900), 1e-9);
    EXPECT_EQ(t[tdalpha2], three ? 7e-6L : 10);
    EXPECT_EQ(t[tdalpha3], three ? 5 : 0);
    EXPECT_EQ(t[tdkappaprime], 4);
    EXPECT_EQ(t[tdsmax], 0);
    EXPECT_NEAR(t[tdaqcp], 0.2L, 1e-18);
    EXPECT_EQ(m.nmk, 2);
  }
  SetUp();
  dsmode = 1;
  dsrow(1, "A", {-100, 0.1L, 2});
  dsrow(2, "B", {-200, 0.2L, 6});
  ptype0& m = single("m", "A");
  make(m, {{"A", 1}, {"B", 0}}, 1, notspecified);
  EXPECT_EQ(stopof([] { setupemtd(); }), "makeemtd : coeff=0 no longer implemented");
}

TEST_F(EmData, LeastSquaresRunGivesMadeEndMembersRowsOfTheirOwn) {
  // 11-parameter rows; natoms of the first constituent is 3.
  dsrow(1, "A", {-100, 0.06L, 2, 0.1L, 0.001L, -10, -1, 3e-5L, 1500, 4, -0.003L});
  dsrow(2, "B", {-200, 0.02L, 6, 0.3L, 0.002L, -20, -2, 2e-5L, 900, 5, -0.004L});
  natoms[1] = 3;
  cmode = refitcalc;
  ptype1& s = solution("ss", {"A", "m"});
  make(s.em[2], {{"A", 1}, {"B", 1}}, 2, notspecified, 1, 0.001L, 0);
  ::testing::internal::CaptureStdout();
  setupemtd();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "in REFITMAKEB\n");
  const tdvector& t = s.em[2].tdv;
  // S = 0.04 before the DQF: theta = round(10636/(1000*0.04/3 + 6.44)) = 538
  EXPECT_EQ(t[tdtheta], 538);
  EXPECT_NEAR(t[tdentropy], 0.04L - 0.001L, 1e-16);
  EXPECT_NEAR(t[tdalpha0], (1 * 3e-5L + 3 * 2e-5L) / 4, 1e-18);
  EXPECT_NEAR(t[tdkappa0], 4 / (1.0L / 1500 + 3.0L / 900), 1e-9);
  EXPECT_EQ(t[tdkappa0p], 4);
  EXPECT_EQ(t[tddkappa0dt], 0);

  SetUp();
  cmode = refitcalc;
  dsrow(1, "A", {-100, 0.06L, 2});
  ptype0& m = single("m", "A");
  make(m, {{"A", 1}}, 1, notspecified);
  EXPECT_EQ(stopof([] { setupemtd(); }), "refit : make not allowed");
}

TEST_F(EmData, UnknownNamesStop) {
  dsrow(1, "A", {-100, 0.1L, 2});
  single("x", "X");
  EXPECT_EQ(stopof([] { setupemtd(); }), "make emtd : X not found");
  SetUp();
  dsrow(1, "A", {-100, 0.1L, 2});
  ptype0& m = single("m", "A");
  make(m, {{"A", 1}, {"Z", 1}}, 2, notspecified);
  EXPECT_EQ(stopof([] { setupemtd(); }), "make emtd : Z not found");
}

}  // namespace
}  // namespace pg::thermotest
