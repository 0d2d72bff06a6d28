// What a solved assemblage fixes besides its unknowns: chemical potentials
// through a temporary end-member, a(H2O), the liquid in species, the H2O
// and CO2 of the solids, and the reaction among the phases.
#include <cmath>

#include "tests/equilibria/opx_fixture.hpp"

namespace pg::eqtest {
namespace {

constexpr real R = 0.0083144L;

class Potentials : public OpxTest {
 protected:
  void SetUp() override {
    OpxTest::SetUp();
    solvedpoint("");
  }
  static bemvector all() {
    bemvector ph{};
    for (int p = 1; p <= nph; ++p) ph[p] = true;
    return ph;
  }
};

TEST_F(Potentials, ChemicalPotentialsOfTheComponents) {
  // With y = x(liq): mu(SiO2) = G(q); SiO2 + 2 MgO = fo in the liquid,
  // mu(fo) = G(fo) + 2RT ln(1 - y) + W y^2 (W 3), so
  // mu(MgO) = (G(fo) + 2RT ln(1 - y) + 3y^2 - G(q))/2; FeO likewise with fa.
  const real T = 873, RT = R * T, y = eqtab.xvec[5];
  const real gq = gibbsr("q", 8, T);
  const real mgo = (gibbsr("fo", 8, T) + 2 * RT * std::log(1 - y) + 3 * y * y - gq) / 2;
  const real feo = (gibbsr("fa", 8, T) + 2 * RT * std::log(y) + 3 * (1 - y) * (1 - y) - gq) / 2;
  const runlistcopy before = saverunlist();
  int16 rdiv0[maxreact + 1];
  lstring rtext0[maxreact + 1];
  for (int i = 1; i <= maxreact; ++i) {
    rdiv0[i] = rdiv[i];
    rtext0[i] = rtext[i];
  }
  docalcmu(all(), 8, T);
  ASSERT_EQ(rl.ncomp, 3);
  // (to the solver's tolerance: the first reaction that takes a component
  // need not be the one through the liquid)
  EXPECT_NEAR(compmu[1], gq, 1e-6L);
  EXPECT_NEAR(compmu[2], mgo, 1e-6L);
  EXPECT_NEAR(compmu[3], feo, 1e-6L);
  EXPECT_NEAR(compmu[1], -928.7695L, 5e-5L);
  EXPECT_NEAR(compmu[2], -650.4314L, 5e-5L);
  EXPECT_NEAR(compmu[3], -326.2449L, 5e-5L);
  // The end-member list and its reactions are as before (the reaction sizes
  // of the equations too); only the temporary column is left beyond nem.
  const runlistcopy after = saverunlist();
  EXPECT_TRUE(after.list.nem == before.list.nem && after.list.nreact == before.list.nreact);
  EXPECT_EQ(after.r, before.r);
  EXPECT_EQ(after.c, before.c);
  for (int i = 1; i <= maxreact; ++i) {
    EXPECT_EQ(rdiv[i], rdiv0[i]) << i;
    EXPECT_EQ(rtext[i], rtext0[i]) << i;
  }
  EXPECT_EQ(rl.nemx, rl.nem);
  EXPECT_EQ(console(), "");  // nothing written
}

TEST_F(Potentials, BulkOfTheAssemblageWithOneChemicalPotential) {
  // With one chemical-potential variable (its phase the last single phase,
  // left out) and the bulk in the equations, the potentials are followed by
  // the bulk from the modes 0.5, 0.3, 0.2 of ox (2, 2(1 - x), 2x; 10 atoms
  // with 3, 2, 2 atoms in SiO2, MgO, FeO), liq (1, 2(1 - y), 2y; 7) and q
  // (1; 3): b = sum of composition * mode / atoms, shown as 100 b / sum(b).
  const sstring mu1 = muname[1];
  eqtables& q = eqtab;
  const real x = q.xvec[3], y = q.xvec[5];
  q.nmode = 3;
  q.xvec[q.nx + 1] = 0.5L;
  q.xvec[q.nx + 2] = 0.3L;
  q.xvec[q.nx + 3] = 0.2L;
  nmu = 1;
  muname[1] = "mux";
  npure = 2;
  prec0[2].name = "mux";
  prec0[2].comp = icvector{};
  for (int k = 1; k <= 3; ++k) inbulk[k] = true;
  calcset.usebulk = yes;
  rl.compatoms[1] = 3;
  rl.compatoms[2] = rl.compatoms[3] = 2;
  pointstate pt;
  pt.phases = all();
  pt.phases[nss + 2] = true;
  outchannels = mconsole;
  printpotentials(pt, 8, 873);
  const real si = 0.5L * 2 / 10 + 0.3L / 7 + 0.2L / 3, mg = 0.5L * 2 * (1 - x) / 10 + 0.3L * 2 * (1 - y) / 7;
  const real fe = 0.5L * 2 * x / 10 + 0.3L * 2 * y / 7, sum = si + mg + fe;
  std::string values(6, ' ');
  for (real v : {si, mg, fe}) addrealtoline(4, true, 9, values, 100 * v / sum);
  const std::string out = console();
  EXPECT_NE(out.find("\n  bulk     SiO2      MgO      FeO\n" + values + "\n"), std::string::npos) << out;
  // Without the bulk in the equations, no bulk line.
  calcset.usebulk = no;
  printpotentials(pt, 8, 873);
  EXPECT_EQ(console().find("bulk"), std::string::npos);
  npure = 1;
  nmu = 0;
  muname[1] = mu1;
}

TEST_F(Potentials, StopsWithoutTheComponent) {
  EXPECT_EQ(stopof([] { docalcah2o(all(), 8, 873); }), "docalcah2o : H2O is not a component");
  EXPECT_EQ(stopof([] { docalcmuo(all(), 8, 873); }), "docalcmuo : O is not a component");
}

TEST_F(Potentials, LiquidInSpecies) {
  // liq (1, 2(1 - y), 2y) of SiO2, MgO, FeO with the species fo = SiO2 +
  // 2MgO (140.68 g), fa = SiO2 + 2FeO (203.78 g) and q (SiO2), which the
  // reduction never needs: mol% fo 100(1 - y), fa 100y; wt% by the masses.
  real saved[maxconvrow + 1][maxconvcol + 1];
  std::copy(&convliqmat[0][0], &convliqmat[0][0] + (maxconvrow + 1) * (maxconvcol + 1), &saved[0][0]);
  scriptvalues.nconvliqrow = 3;
  scriptvalues.nconvliqcol = 3;
  const real rows[4][4] = {{}, {0, 1, 2, 0}, {0, 1, 0, 2}, {0, 1, 0, 0}};
  for (int s = 1; s <= 3; ++s)
    for (int k = 1; k <= 3; ++k) convliqmat[s][k] = rows[s][k];
  const real y = 0.513074L;
  const real x[4] = {0, 1, 2 * (1 - y), 2 * y};
  real species[maxconvrow + 1] = {};
  outchannels = mconsole;
  EXPECT_TRUE(calcwt(x, species));
  const real m1 = 140.68L * (1 - y), m2 = 203.78L * y;
  EXPECT_NEAR(species[1], 100 * m1 / (m1 + m2), 1e-12L);
  EXPECT_NEAR(species[2], 100 * m2 / (m1 + m2), 1e-12L);
  EXPECT_EQ(species[3], 0);
  EXPECT_EQ(console(),
            "                SiO2    MgO    FeO          1      2      3          1      2      3\n"
            "              33.333 32.462 34.205 ==>  48.69  51.31      0 ==>  39.58  60.42      0\n");
  // Amounts that sum to 0: false, nothing written, species untouched.
  const real zero[4] = {0, 1, -1, 0};
  species[1] = 7;
  EXPECT_FALSE(calcwt(zero, species));
  EXPECT_EQ(species[1], 7);
  EXPECT_EQ(console(), "");
  // Only q as a species: after its one pass MgO and FeO are left over (a
  // component that no unused row takes ends the reduction as complete, but
  // here every row is used): the residual line, then the stop.
  scriptvalues.nconvliqrow = 1;
  convliqmat[1][2] = 0;
  EXPECT_EQ(stopwhat([&] { calcwt(x, species); }), "calcwt : couldn't make mol%");
  EXPECT_NE(console().find("residual mol = {   MgO    0.97} {   FeO    1.03} \n"), std::string::npos);
  std::copy(&saved[0][0], &saved[0][0] + (maxconvrow + 1) * (maxconvcol + 1), &convliqmat[0][0]);
}

TEST_F(Potentials, WaterAndCarbonDioxideOfTheSolids) {
  // Modes 0.5, 0.3, 0.2 of ox (2, 2(1 - x), 2x; 4 in all), liq (1, 2(1 - y),
  // 2y; 3) and q (1): each phase adds mode * composition / its sum. Neither
  // H2O nor CO2 is a component: their fluid amounts are 0, no values.
  eqtables& q = eqtab;
  const real x = q.xvec[3], y = q.xvec[5];
  q.xvec[q.nx + 1] = 0.5L;
  q.xvec[q.nx + 2] = 0.3L;
  q.xvec[q.nx + 3] = 0.2L;
  for (int k = 1; k <= 3; ++k) inbulk[k] = true;
  outchannels = mconsole;
  const fluidamounts fl = fificalc(all(), 8, 873);
  EXPECT_EQ(fl.h2o, 0);
  EXPECT_EQ(fl.co2, 0);
  const real si = 0.5L * 2 / 4 + 0.3L / 3 + 0.2L, mg = 0.5L * 2 * (1 - x) / 4 + 0.3L * 2 * (1 - y) / 3;
  const real fe = 0.5L * 2 * x / 4 + 0.3L * 2 * y / 3;
  std::string values;
  for (real v : {si, mg, fe}) addrealtoline(2, true, 8, values, 100 * v);
  EXPECT_EQ(console(), "\n\n       H2O       CO2    SiO2     MgO     FeO\n" + values + "\n");
  // No modes at all: nothing to share, the values are 0.
  q.xvec[q.nx + 1] = q.xvec[q.nx + 2] = q.xvec[q.nx + 3] = 0;
  fificalc(all(), 8, 873);
  EXPECT_EQ(console(), "\n\n       H2O       CO2    SiO2     MgO     FeO\n       0       0       0\n");
}

}  // namespace

// The reaction among phases, and a(H2O), on small systems set by hand.
class ByHand : public ::testing::Test {
 protected:
  void SetUp() override {
    thermotest::ensuretables();
    eqtab = eqtables{};
    scriptvalues = scriptsettings{};
    calcset = scr;
    eqtab.jacsingular = false;
  }
  // Components MgO and, as named, a second one; single phases with their
  // compositions.
  static void components(const char* second) {
    rl.ncomp = 2;
    rl.compname[1] = "MgO";
    rl.compname[2] = second;
    rl.cdiv[1] = rl.cdiv[2] = 1;
  }
  static void single(int p, const char* name, int16 mgo, int16 other) {
    prec0[p].name = name;
    prec0[p].comp[1] = mgo;
    prec0[p].comp[2] = other;
  }
  testutil::keep<decltype(eqtab), decltype(rl), decltype(scriptvalues), decltype(calcset), decltype(nss), decltype(npure), decltype(nph),
                 decltype(outchannels), decltype(dsmode), decltype(isds6),
                 decltype(variance), decltype(cmode)>
      keep_{eqtab, rl, scriptvalues, calcset, nss, npure, nph, outchannels, dsmode, isds6, variance, cmode};
};

TEST_F(ByHand, ReactionOfTheAssemblage) {
  // br (MgO + H2O), per (MgO) and H2O: the elimination leaves H2O, the last
  // column, with -1; the sign rule turns it so that H2O is made.
  components("H2O");
  nss = 0;
  npure = nph = 3;
  single(1, "br", 1, 1);
  single(2, "per", 1, 0);
  single(3, "H2O", 0, 1);
  rl.nem = 3;
  bemvector ph{};
  ph[1] = ph[2] = ph[3] = true;
  calcset.infolevel = 1;
  outchannels = mconsole;
  ::testing::internal::CaptureStdout();
  assemblagereactiontype ar = assemblagereaction(ph);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "        br = per + H2O\n");
  ASSERT_EQ(ar.n, 3);
  EXPECT_EQ(ar.text, "br = per + H2O");
  EXPECT_GT(ar.coef[3], 0);
  for (int k = 1; k <= 2; ++k) {
    real sum = 0;
    for (int j = 1; j <= 3; ++j) sum += ar.coef[j] * prec0[j].comp[k];
    EXPECT_NEAR(sum, 0, 1e-15L) << k;
  }
  // A singular last Jacobian: no reaction, nothing written.
  eqtab.jacsingular = true;
  ::testing::internal::CaptureStdout();
  ar = assemblagereaction(ph);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ar.n, 0);
  EXPECT_EQ(ar.text, "");
}

TEST_F(ByHand, ActivityOfWaterOverPericlaseAndBrucite) {
  // br (a 0.8) = per + H2O at 2 kbar, 773 K, G = H - TS + PV; pure H2O:
  // G* = -243.84051 - 243.75/T - 1.0048 sqrt(T) + 0.1087083 T
  //      - 4.328e-6 T^2 - 0.0401 T ln T + RT ln f, RT ln f = 42.2946 kJ, so
  // a(H2O) = exp(-(G(per) - G(br) - RT ln 0.8 + G*)/RT).
  const real P = 2, T = 773, RT = R * T;
  dsmode = 6;
  isds6 = true;
  components("H2O");
  rl.nem = rl.nemx = 2;
  thermotest::setrow(1, "per", {-601.5L, 0.0270L, 1.125L});
  thermotest::setrow(2, "br", {-935.0L, 0.0630L, 2.463L});
  c[1][1] = 1;
  c[2][1] = 0;
  c[1][2] = 1;
  c[2][2] = 1;
  rl.act[1] = 1;
  rl.act[2] = 0.8L;
  // a reaction row, its text and size that must survive the call
  rl.nreact = 1;
  r[1][1] = 5;
  r[1][2] = -7;
  r[1][3] = 9;  // beyond the list: the new reactions clear it
  rtext[1] = "kept";
  rdiv[1] = 3;
  cmode = nlecalc;
  real V = 0, rtlnf = 0;
  h2oeos(V, rtlnf, P, T);
  EXPECT_NEAR(rtlnf, 42.2946L, 1e-4L);
  const real gstar = -243.84051L - 243.75L / T - 1.0048L * std::sqrt(T) + 0.1087083L * T - 4.328e-6L * T * T -
                     0.0401L * T * std::log(T) + 42.2946L;
  EXPECT_NEAR(gstar, -354.4929L, 1e-4L);
  const real gper = -601.5L - T * 0.0270L + P * 1.125L, gbr = -935.0L - T * 0.0630L + P * 2.463L;
  const real want = std::exp(-(gper - gbr - RT * std::log(0.8L) + gstar) / RT);
  EXPECT_NEAR(want, 0.4188L, 0.0005L);
  bemvector ph{};
  // RT ln f given to 1e-4 kJ moves a by up to 1e-4/RT relative
  const real a = docalcah2o(ph, P, T);
  EXPECT_NEAR(a, want, 1e-5L * want);
  EXPECT_EQ(rl.nem, 2);
  EXPECT_EQ(rl.nemx, 2);
  EXPECT_EQ(rl.nreact, 1);
  EXPECT_EQ(r[1][1], 5);
  EXPECT_EQ(r[1][2], -7);
  EXPECT_EQ(r[1][3], 9);
  EXPECT_EQ(rtext[1], "kept");
  EXPECT_EQ(rdiv[1], 3);
  // Without a reaction that takes H2O (per alone, with a second component
  // it has none of): 0.
  rl.nem = rl.nemx = 1;
  EXPECT_EQ(docalcah2o(ph, P, T), 0);
  EXPECT_EQ(rl.nem, 1);
}

}  // namespace pg::eqtest
