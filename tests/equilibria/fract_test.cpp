// Fractionation bookkeeping on the opx system (components SiO2, MgO, FeO
// with 3, 2 and 2 atoms), liq fractionating at a porosity of 0.01 along a
// path from 8 kbar, 900 degrees C in steps of +20 degrees. On the basis of
// one atom of rock, rbi phase p with proportion f_p and composition c_p
// contributes w_p c_p, w_p = f_p / sum_k atoms_k c_p[k].
#include <cmath>

#include "control/variables.hpp"
#include "tests/equilibria/opx_fixture.hpp"

namespace pg::eqtest {
namespace {

class Fractionation : public OpxTest {
 protected:
  void SetUp() override {
    // the tables changed here, put back in TearDown
    for (int b = 1; b <= 2; ++b) batches_[b] = batchrec[b];
    std::copy(&rbiprop[0][0], &rbiprop[0][0] + 4 * (maxrbi + 1), &rbi_[0][0]);
    std::copy(rbibulk, rbibulk + maxcomp + 1, bulk_);
    p1_ = plist[1];
    t1_ = tlist[1];
    OpxTest::SetUp();
    ASSERT_EQ(setupr(std::string(pointlines) + "oldmethod no\n"), "no stop");
    layout();
    console();
    ASSERT_EQ(rl.ncomp, 3);
    rl.compatoms[1] = 3;
    rl.compatoms[2] = rl.compatoms[3] = 2;
    scriptvalues.rbi = yes;
    fractname = "liq";
    porosity = 0.01L;
    fractp = 8;
    fractt = 1173;
    fractdp = 0;
    fractdt = 20;
    scriptvalues.nbatch = 2;
    for (int b = 1; b <= 2; ++b) batchrec[b] = batchtype{};
    for (int p = 1; p <= 3; ++p) batchrec[1].in[p] = batchrec[2].in[p] = true;
    for (int k = 1; k <= 3; ++k) batchrec[1].present[k] = true;
    batchrec[1].calct = true;
    batchrec[2].modephase1 = 3;  // where q goes
    nbulk = 3;
    plist[1] = 8;
    tlist[1] = 1173;
    startrbi();
  }
  // ox, liq and q in proportions 0.60, 0.25, 0.15, and the rbi bulk: the
  // sum over the phases of w_p c_p
  static void startrbi() {
    rbi(0.60L, 0.25L, 0.15L, {2, 1.6L, 0.4L}, {1, 1, 1});
    for (int k = 1; k <= 3; ++k) {
      rbibulk[k] = 0;
      for (int p = 1; p <= 3; ++p) rbibulk[k] += weight(p) * rbiprop[p][k];
    }
  }
  void TearDown() override {
    OpxTest::TearDown();
    for (int b = 1; b <= 2; ++b) batchrec[b] = batches_[b];
    std::copy(&rbi_[0][0], &rbi_[0][0] + 4 * (maxrbi + 1), &rbiprop[0][0]);
    std::copy(bulk_, bulk_ + maxcomp + 1, rbibulk);
    plist[1] = p1_;
    tlist[1] = t1_;
  }
  static void rbi(real fox, real fliq, real fq, std::array<real, 3> ox, std::array<real, 3> liq) {
    calcset.nrbiprop = 3;
    rbiprop[0][1] = fox;
    rbiprop[0][2] = fliq;
    rbiprop[0][3] = fq;
    for (int k = 1; k <= 3; ++k) {
      rbiprop[1][k] = ox[k - 1];
      rbiprop[2][k] = liq[k - 1];
      rbiprop[3][k] = k == 1 ? 1 : 0;
    }
  }
  static real weight(int p) { return rbiprop[0][p] / (3 * rbiprop[p][1] + 2 * rbiprop[p][2] + 2 * rbiprop[p][3]); }
  // A solved batch: ox at x(ox) = x, liq at x(liq) = y, with the modes of
  // ox, liq and q.
  static void solved(real x, real y, real mox, real mliq, real mq) {
    eqtables& q = eqtab;
    q.xvec[3] = x;
    q.xvec[4] = 0;
    q.xvec[5] = y;
    q.nmode = 3;
    const char* names[] = {"ox", "liq", "q"};
    const real modes[] = {mox, mliq, mq};
    for (int m = 1; m <= 3; ++m) {
      q.xname[q.nx + m] = names[m - 1];
      xsol[q.nx + m] = modes[m - 1];
    }
  }
  static bemvector all() {
    bemvector ph{};
    ph[1] = ph[2] = ph[3] = true;
    return ph;
  }
  batchtype batches_[3];
  real rbi_[4][maxrbi + 1], bulk_[maxcomp + 1], p1_ = 0, t1_ = 0;
  testutil::keep<decltype(xsol)> keepxsol_{xsol};
  testutil::keep<decltype(porosity), decltype(fractp), decltype(fractt), decltype(fractdp), decltype(fractdt),
                 decltype(fractname), decltype(nbulk), decltype(tdec), decltype(pdec)>
      keepfract_{porosity, fractp, fractt, fractdp, fractdt, fractname, nbulk, tdec, pdec};
};

TEST_F(Fractionation, StepsOfTheRun) {
  fractstate fs;
  setupfract(fs);
  // w = 0.6/10, 0.25/7, 0.15/3; liq carries 0.25/7 of each component.
  EXPECT_EQ(fs.fractpos, 2);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(fs.fractcomp[k], 0.25L / 7, 1e-15L);
  EXPECT_NEAR(fs.fractrest[1], 0.17L, 1e-15L);
  EXPECT_NEAR(fs.fractrest[2], 0.096L, 1e-15L);
  EXPECT_NEAR(fs.fractrest[3], 0.024L, 1e-15L);
  EXPECT_EQ(channel(6), "          P          T       SiO2        MgO        FeO       lost\n");

  // The first step: liq (0.25) above the porosity, so the step is repeated
  // with it just filled: the rest grows by 0.99/0.75 = 1.32, liq keeps
  // 0.01/0.25 = 0.04 of what it held; nothing counts as lost yet.
  dofract(fs);
  EXPECT_EQ(console(), "\n<--repeating first step----->\nto start with porosity just filled\n");
  EXPECT_EQ(fs.fractstep, 0);
  EXPECT_EQ(fs.fractlost, 0);
  EXPECT_EQ(rbiprop[0][2], 0.01L);
  const real rest[] = {0, 0.17L * 1.32L, 0.096L * 1.32L, 0.024L * 1.32L};
  real s = 0;
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(fs.fractrest[k], rest[k], 1e-15L);
    EXPECT_NEAR(fs.fractcomp[k], 0.04L * 0.25L / 7, 1e-15L);
    s += rest[k] + 0.04L * 0.25L / 7;
  }
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(batchrec[2].bulk[k], 100 * (rest[k] + 0.01L / 7) / s, 1e-12L);
  EXPECT_NEAR(batchrec[1].bulk[1], 58.34071L, 5e-6L);
  EXPECT_NEAR(batchrec[1].bulk[2], 33.10599L, 5e-6L);
  EXPECT_NEAR(batchrec[1].bulk[3], 8.55329L, 5e-6L);
  EXPECT_EQ(batchrec[2].t[1], 1173);
  EXPECT_EQ(channel(6), "          P          T       SiO2        MgO        FeO       lost\n");

  // Batch 1 solved with modes 0.62, 0.05, 0.33: liq (1, 0.8, 1.2) at
  // x(liq) 0.6 carries 0.05/7 of its composition.
  solved(0.25L, 0.6L, 0.62L, 0.05L, 0.33L);
  fractbulk(fs, all(), 3);
  EXPECT_NEAR(fs.fractcomp[1], 0.05L / 7, 1e-15L);
  EXPECT_NEAR(fs.fractcomp[2], 0.04L / 7, 1e-15L);
  EXPECT_NEAR(fs.fractcomp[3], 0.06L / 7, 1e-15L);
  EXPECT_NEAR(rbiprop[1][2], 1.5L, 1e-15L);  // ox at x 0.25
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(fs.fractrest[k] + fs.fractcomp[k], rbibulk[k], 1e-15L);

  // The next step: liq 0.05 down to 0.01, 0.04 lost; the rest grows by
  // 0.99/0.95, liq keeps 0.2 of its part; every batch at 920 degrees.
  const real before[] = {0, fs.fractrest[1], fs.fractrest[2], fs.fractrest[3]};
  dofract(fs);
  EXPECT_EQ(console(), "\n<--for following step----------->\nfractionating\n");
  EXPECT_EQ(fs.fractstep, 1);
  EXPECT_NEAR(fs.fractlost, 0.04L, 1e-15L);
  EXPECT_EQ(batchrec[1].t[1], 1193);
  EXPECT_EQ(batchrec[2].t[1], 1193);
  EXPECT_EQ(batchrec[2].p[1], 8);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(fs.fractrest[k], before[k] * 0.99L / 0.95L, 1e-15L);
  EXPECT_NEAR(fs.fractcomp[2], 0.2L * 0.04L / 7, 1e-15L);
  EXPECT_NEAR(batchrec[1].bulk[1], 59.51179L, 5e-6L);
  EXPECT_NEAR(batchrec[1].bulk[2], 33.40754L, 5e-6L);
  EXPECT_NEAR(batchrec[1].bulk[3], 7.08067L, 5e-6L);
  const std::string px = channel(6);
  const std::string row = px.substr(px.rfind('\n', px.size() - 2) + 1);
  EXPECT_EQ(row.size(), 67u) << row;
  EXPECT_EQ(row.substr(row.size() - 45), "   59.51179   33.40754    7.08067    0.04000\n");
}

TEST_F(Fractionation, PathEndsAfterItsLastStepAtAnyLength) {
  // The run driver's loop: iteration 1 is the start, every later one begins
  // with dofract, and the path goes on while fractgoeson. liq (0.25) is above
  // the porosity, so iteration 2 repeats step 0 to fill it, and iteration k
  // from 3 on is step k - 2. The path ends after iteration nfractstep + 1,
  // at step nfractstep - 1, T = 1173 + 20 (nfractstep - 1) K. With 9998
  // steps the count's part below 10000 gave the same end; from 9999 on it
  // never passed nfractstep, and the step number ran on until it wrapped.
  testutil::keep<decltype(nfractstep)> keepsteps{nfractstep};
  for (int16 steps : {9998, 9999, 10000, 10001}) {
    SCOPED_TRACE(steps);
    nfractstep = steps;
    startrbi();
    fractstate fs;
    setupfract(fs);
    runiteration it;
    int stepstarts = 0;
    do {
      it.next();
      if (it.number() > 1) {
        dofract(fs);
        ++stepstarts;
      }
    } while (fractgoeson(it.number(), fs) && it.number() <= 2 * steps);
    EXPECT_EQ(it.number(), steps + 1);
    EXPECT_EQ(stepstarts, steps);
    EXPECT_EQ(fs.fractstep, steps - 1);
    EXPECT_EQ(batchrec[1].t[1], 1173 + 20.0L * (steps - 1));
    EXPECT_EQ(batchrec[2].t[1], 1173 + 20.0L * (steps - 1));
    console();
  }
  // A boundary met within a step ends the path before its last step.
  nfractstep = 5;
  fractstate fs;
  EXPECT_TRUE(fractgoeson(5, fs));
  EXPECT_FALSE(fractgoeson(6, fs));
  fs.fractstop = true;
  EXPECT_FALSE(fractgoeson(2, fs));
}

TEST_F(Fractionation, NoFluidToStartWith) {
  // liq absent at the start: nothing to fill, no question (standard input
  // is empty), nothing removed; the first step.
  rbi(0.85L, 0, 0.15L, {2, 1.6L, 0.4L}, {1, 1, 1});
  fractstate fs;
  setupfract(fs);
  console();
  const fractstate start = fs;
  dofract(fs);
  EXPECT_EQ(console(), "\n<--fluid consumed ---------------->\nno fractionation at this step\n");
  EXPECT_EQ(fs.fractstep, 1);
  EXPECT_EQ(fs.fractlost, 0);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(fs.fractrest[k], start.fractrest[k]);
    EXPECT_EQ(fs.fractcomp[k], 0);
  }
  EXPECT_EQ(batchrec[1].t[1], 1193);
}

TEST_F(Fractionation, PhaseThatFillsTheRockStops) {
  rbi(0, 1, 0, {2, 1.6L, 0.4L}, {1, 1, 1});
  fractstate fs;
  setupfract(fs);
  EXPECT_EQ(stopof([&] { dofract(fs); }), "dofract : fractionating phase liq fills the rock");
  // At a boundary: liq's solved mode 1.
  rbi(0.60L, 0.25L, 0.15L, {2, 1.6L, 0.4L}, {1, 1, 1});
  setupfract(fs);
  solved(0.25L, 0.6L, 0, 1, 0);
  EXPECT_EQ(stopof([&] { printfractresults(fs, all(), 8, 1180, 2); }),
            "printfractresults : fractionating phase liq fills the rock");
}

TEST_F(Fractionation, BoundaryInsideTheStep) {
  // q goes (batch 2) at 907 degrees, inside the step to 920: the run stops
  // after this iteration. liq: 0.25 in the rbi data and 0.05 at the
  // boundary, both brought to 0.01. The phases carry no FeO (x = y = 0):
  // the step table's row still has its FeO column.
  fractstate fs;
  setupfract(fs);
  console();
  solved(0, 0, 0.62L, 0.05L, 0.33L);
  printfractresults(fs, all(), 8, 1180, 2);
  EXPECT_TRUE(fs.fractstop);
  EXPECT_EQ(fs.nfractevent, 1);
  EXPECT_NE(console().find("<" + std::string(50, '-') + ">\nlosing q by batch 2\n"), std::string::npos);
  // first the rbi data: 0.24 lost; then the boundary's own liq, 0.04 more
  // less what was booked first
  EXPECT_NEAR(fs.firstloss, 0.24L, 1e-15L);
  EXPECT_NEAR(fs.fractlost, 0.24L + (0.05L - 0.01L - 0.24L), 1e-15L);
  // modes ox 0.62 k, liq 0.01, q 0.33 k with k = 0.99/0.95; rows ox (2, 2,
  // 0) of 10 atoms, liq (1, 2, 0) of 7, q (1, 0, 0) of 3
  const real k = 0.99L / 0.95L, wox = 0.62L * k / 10, wliq = 0.01L / 7, wq = 0.33L * k / 3;
  const real si = 2 * wox + wliq + wq, mg = 2 * wox + 2 * wliq, sum = si + mg;
  const std::string px = channel(6);
  const std::string row = px.substr(px.rfind('\n', px.size() - 2) + 1);
  std::string want;
  for (real v : {100 * si / sum, 100 * mg / sum, 0.0L, fs.fractlost}) addrealtoline(5, true, 11, want, v);
  EXPECT_EQ(row, "     8.0000    907.000" + want + "\n");
  const std::string log = channel(3);
  EXPECT_NE(log.find("% at P = 8.0000 kbar, and T = 907.000\n"), std::string::npos);
  EXPECT_NE(log.find("%                 ox          liq            q\nrbi yes"), std::string::npos);
  EXPECT_NE(log.find("    % liq\n"), std::string::npos);
}

TEST_F(Fractionation, APhaseThatRunsOutEndsThePath) {
  // Batch 1 solved at step 0 (8 kbar, 900 C) with its modes: all zero or
  // above, the step goes on; one below zero, the path ends at this step
  // with a line naming it, its P and T and the phase of the lowest mode.
  fractstate fs;
  setupfract(fs);
  console();
  solved(0.25L, 0.6L, 0.62L, 0, 0.38L);
  EXPECT_TRUE(fractmodesheld(fs, all(), 8, 1173));
  EXPECT_FALSE(fs.fractstop);
  EXPECT_EQ(console(), "");
  solved(0.25L, 0.6L, 0.63L, 0.01L, -0.002L);
  ++fs.fractstep;
  EXPECT_FALSE(fractmodesheld(fs, all(), 8.25L, 1193.004L));
  EXPECT_TRUE(fs.fractstop);
  EXPECT_EQ(fs.nfractevent, 0);  // not a boundary: a later batch's still counts as the first
  EXPECT_EQ(console(), "<" + std::string(50, '-') +
                           ">\nstep 1 (8.250 kbar, 920.00\xA1" "C): q runs out; batch seeking q mode 0 follows\n");
}

TEST_F(Fractionation, APhaseWithoutAModeStopsNamingItsScriptLine) {
  // Batch 1's phases (ox, liq, q) and its modes (2) do not pair: the stop
  // names the phase without a mode and the line that leaves it out.
  testutil::keep<decltype(nmu), decltype(nlna), decltype(calcset.usebulk)> keep{nmu, nlna, calcset.usebulk};
  testutil::keepbytes keepinbulk{inbulk}, keepmu{muname}, keeplna{lnaname};
  fractstate fs;
  setupfract(fs);
  const auto stop = [&] { return stopof([&] { fractbulk(fs, all(), 2); }); };
  const std::string head = "fractbulk : fract dimensions mismatch: q has no mode ";
  calcset.usebulk = yes;
  nmu = 1;
  muname[1] = "q";
  EXPECT_EQ(stop(), head + "(named on the setmu line)");
  nmu = 0;
  nlna = 1;
  lnaname[1] = "q";
  EXPECT_EQ(stop(), head + "(named on the seta line)");
  nlna = 0;
  // Modes from the pseudosection: q holds none of the bulk's components.
  calcset.usebulk = no;
  for (int k = 1; k <= 3; ++k) inbulk[k] = k != 1;
  EXPECT_EQ(stop(), head + "(none of its components in the rbi lines)");
  // With every phase in the modes the count of modes is all that is wrong.
  for (int k = 1; k <= 3; ++k) inbulk[k] = true;
  EXPECT_EQ(stop(), "fractbulk : fract dimensions mismatch");
}

TEST_F(Fractionation, BoundaryJudgedOnTheStepsVariable) {
  // T path (calct): the next step's T 1193 K against eqt; P path: the next
  // step's P against eqp.
  struct row {
    bool calct;
    real dp, dt, eqp, eqt;
    bool inside;
  };
  const row rows[] = {{true, 0, 20, 8, 1180, true},   {true, 0, 20, 8, 1200, false},
                      {false, 1, 0, 8.5L, 1173, true}, {false, 1, 0, 9.5L, 1173, false}};
  for (const row& w : rows) {
    batchrec[1].calct = w.calct;
    fractdp = w.dp;
    fractdt = w.dt;
    fractstate fs;
    setupfract(fs);
    solved(0.25L, 0.6L, 0.62L, 0.005L, 0.375L);
    printfractresults(fs, all(), w.eqp, w.eqt, 2);
    EXPECT_EQ(fs.fractstop, w.inside) << w.calct << " " << (double)w.eqp << " " << (double)w.eqt;
    EXPECT_EQ(fs.nfractevent, w.inside ? 1 : 0);
  }
  EXPECT_EQ(stopof([] {
              fractname = "melt";
              fractstate fs;
              setupfract(fs);
            }),
            "setupfract : bad name \"melt\"");
  scriptvalues.rbi = no;
  EXPECT_EQ(stopof([] {
              fractstate fs;
              setupfract(fs);
            }),
            "setupfract : cannot fractionate without rbi");
}

}  // namespace
}  // namespace pg::eqtest
