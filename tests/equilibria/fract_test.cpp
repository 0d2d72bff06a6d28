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
  // ox, liq and q (phases 1, 2 and 3: the solution phases' records, then q,
  // the first single phase).
  static void solved(real x, real y, real mox, real mliq, real mq) {
    eqtables& q = eqtab;
    q.xvec[3] = x;
    q.xvec[4] = 0;
    q.xvec[5] = y;
    q.nmode = 3;
    q.nmodess = 2;
    q.modephase[1] = 1;
    q.modephase[2] = 2;
    q.modephase[3] = 1;
    const char* names[] = {"ox", "liq", "q"};
    const real modes[] = {mox, mliq, mq};
    for (int m = 1; m <= 3; ++m) {
      q.xname[q.nx + m] = names[m - 1];
      xsol[q.nx + m] = modes[m - 1];
    }
  }
  // A later batch's boundary solved again with its mode a little above 0:
  // never needed while batch 1 holds the phase the batch seeks.
  static bool noshift(real&) {
    ADD_FAILURE() << "a boundary solved again for a phase of the rock";
    return false;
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
  // With one step the repeat is the last iteration: the path calculates no
  // step of its own, and lines say so (never with more steps).
  testutil::keep<decltype(nfractstep)> keepsteps{nfractstep};
  const std::string onestep =
      "<-------------------------------------------------->\n"
      "the path ends at its start: its one step repeated step 0\n"
      "to fill the porosity with liq (a path of 2 steps reaches step 1)\n";
  for (int16 steps : {1, 2, 9998, 9999, 10000, 10001}) {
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
      fractonestep(fs, it.number());
    } while (fractgoeson(it.number(), fs) && it.number() <= 2 * steps);
    EXPECT_EQ(it.number(), steps + 1);
    EXPECT_EQ(stepstarts, steps);
    EXPECT_EQ(fs.fractstep, steps - 1);
    EXPECT_EQ(batchrec[1].t[1], 1173 + 20.0L * (steps - 1));
    EXPECT_EQ(batchrec[2].t[1], 1173 + 20.0L * (steps - 1));
    EXPECT_EQ(console().find(onestep) != std::string::npos, steps == 1);
    EXPECT_EQ(fs.ended, steps == 1);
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
  // At a boundary within step 1: liq's solved mode 1.
  rbi(0.60L, 0.25L, 0.15L, {2, 1.6L, 0.4L}, {1, 1, 1});
  setupfract(fs);
  fs.fractstep = 1;
  solved(0.25L, 0.6L, 0, 1, 0);
  EXPECT_EQ(stopof([&] { printfractresults(fs, all(), 8, 1200, 2, noshift); }),
            "printfractresults : fractionating phase liq fills the rock");
}

TEST_F(Fractionation, BoundaryInsideTheStep) {
  // q goes (batch 2) inside the coming step: the run stops after this
  // iteration. liq: 0.25 in the rbi data, brought to 0.01 first (the
  // step's excess, 0.24), then the boundary's own liq brought to 0.01: its
  // excess stands in for the step's. At step 0 the rbi data's excess is the
  // first filling, not counted: only what liq grew beyond it is (a path
  // whose batch 1 lacks a phase at step 0 stops there, its boundary judged
  // without the filling that a path going on makes first). The phases
  // carry no FeO (x = y = 0): the step table's row keeps its FeO column.
  const struct {
    int16 step;
    real eqt, liq;  // the boundary's T (K) and its liq
    real lost;
    const char* t;  // the row's T
  } rows[] = {
      {1, 1200, 0.05L, 0.24L + (0.05L - 0.01L - 0.24L), "    927.000"},  // 1193 to 1213 K
      {0, 1180, 0.05L, 0, "    907.000"},                              // liq shrank: nothing
      {0, 1180, 0.30L, 0.30L - 0.01L - 0.24L, "    907.000"},          // grew by 0.05
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(w.liq);
    startrbi();
    fractstate fs;
    setupfract(fs);
    fs.fractstep = w.step;
    fs.fractstop = w.step == 0;
    console();
    channel(6);
    const real ox = 0.62L, qz = 1 - ox - w.liq;
    solved(0, 0, ox, w.liq, qz);
    printfractresults(fs, all(), 8, w.eqt, 2, noshift);
    EXPECT_TRUE(fs.fractstop);
    EXPECT_EQ(fs.nfractevent, 1);
    EXPECT_NE(console().find("<" + std::string(50, '-') + ">\nlosing q by batch 2\n"), std::string::npos);
    EXPECT_NEAR(fs.firstloss, 0.24L, 1e-15L);
    EXPECT_NEAR(fs.fractlost, w.lost, 1e-15L);
    // Two rows: the rbi bulk with the step's excess gone (lost so far
    // without the boundary's part), then the boundary's bulk: modes ox
    // 0.62 k, liq 0.01, q (1 - 0.62 - liq) k with k = 0.99/(1 - liq); rows
    // ox (2, 2, 0) of 10 atoms, liq (1, 2, 0) of 7, q (1, 0, 0) of 3.
    const std::string px = channel(6);
    const std::size_t second = px.rfind('\n', px.size() - 2) + 1, first = px.rfind('\n', second - 2) + 1;
    std::string booked;
    addrealtoline(5, true, 11, booked, w.step > 0 ? 0.24L : 0.0L);
    EXPECT_EQ(px.substr(second - 12, 12), booked + "\n");
    const real k = 0.99L / (1 - w.liq), wox = ox * k / 10, wliq = 0.01L / 7, wq = qz * k / 3;
    const real si = 2 * wox + wliq + wq, mg = 2 * wox + 2 * wliq, sum = si + mg;
    std::string want;
    for (real v : {100 * si / sum, 100 * mg / sum, 0.0L, w.lost}) addrealtoline(5, true, 11, want, v);
    EXPECT_EQ(px.substr(second), "     8.0000" + std::string(w.t) + want + "\n");
    EXPECT_GT(second, first);
    const std::string log = channel(3);
    EXPECT_NE(log.find("% at P = 8.0000 kbar, and T = " + std::string(w.t).substr(4) + "\n"), std::string::npos);
    EXPECT_NE(log.find("%                 ox          liq            q\nrbi yes"), std::string::npos);
    EXPECT_NE(log.find("    % liq\n"), std::string::npos);
  }
}

TEST_F(Fractionation, APhaseThatRunsOutEndsThePath) {
  // Batch 1 solved at 8 kbar, 900 C with its modes: all zero or above, the
  // step goes on; one below zero, the path ends at this step with a line
  // naming it, its P and T and the phase of the lowest mode, then what
  // follows: the batch seeking that phase's zero mode, or that the path
  // ends. After a step the batch's boundary was passed in the step just
  // taken and counts as met although it lies behind the coming step; at
  // step 0 (where the rock does not hold the phase) it counts only within
  // the first step, 1173 to 1193 K, where the phase comes in ("added"), and
  // without it the path ends at its start when the step's batches are done.
  fractstate fs;
  setupfract(fs);
  console();
  solved(0.25L, 0.6L, 0.62L, 0, 0.38L);
  EXPECT_TRUE(fractmodesheld(fs, all(), 8, 1173));
  EXPECT_FALSE(fs.fractstop);
  EXPECT_EQ(console(), "");
  scriptvalues.batch = yes;
  batchrec[2].nmodes = 1;
  const std::string rule = "<" + std::string(50, '-') + ">\n";
  const struct {
    int16 step;
    int16 seeks;  // the phase whose zero mode batch 2 seeks: 1 ox, 3 q
    real tb;      // batch 2's boundary (K)
    const char* line;
    const char* next;
    const char* event;  // "" when batch 2 meets nothing
    const char* end;    // the line after the step's batches
  } rows[] = {
      {1, 3, 1170, "step 1 (8.250 kbar, 920.00\xA1" "C): q runs out\n", "batch 2 seeking q mode 0 follows\n",
       "losing q by batch 2\n", ""},
      {1, 1, 1170, "step 1 (8.250 kbar, 920.00\xA1" "C): q runs out\n",
       "the path ends here: a batch seeking q mode 0 finds the boundary\n", "", ""},
      {0, 3, 1170, "step 0 (8.250 kbar, 920.00\xA1" "C): the rock does not hold q\n",
       "batch 2 seeking q mode 0 follows\n", "", "the path ends at its start: q does not come in within the first step\n"},
      {0, 3, 1180, "step 0 (8.250 kbar, 920.00\xA1" "C): the rock does not hold q\n",
       "batch 2 seeking q mode 0 follows\n", "added q by batch 2\n", ""},
      {0, 1, 1180, "step 0 (8.250 kbar, 920.00\xA1" "C): q runs out\n",
       "the path ends at its start: the rock does not hold q there\n", "", ""},
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(std::string(w.line) + w.next);
    setupfract(fs);
    fs.fractstep = w.step;
    batchrec[2].modephase1 = w.seeks;
    solved(0.25L, 0.6L, 0.63L, 0.01L, -0.002L);
    EXPECT_FALSE(fractmodesheld(fs, all(), 8.25L, 1193.004L));
    EXPECT_TRUE(fs.fractstop);
    EXPECT_EQ(fs.nfractevent, 0);  // not a boundary: a later batch's still counts as the first
    EXPECT_EQ(console(), rule + w.line + w.next);
    solved(0, 0, 0.62L, 0.05L, 0.33L);
    printfractresults(fs, all(), 8, w.tb, 2, noshift);
    const std::string after = console();
    EXPECT_EQ(fs.nfractevent, *w.event ? 1 : 0);
    EXPECT_EQ(after.substr(0, rule.size() + std::string(w.event).size()), *w.event ? rule + w.event : "");
    fractendofstep(fs);
    EXPECT_EQ(console(), *w.end ? rule + w.end : "");
  }
}

TEST_F(Fractionation, ABoundaryAtTheStepsOwnPointCountsWhereItsPhaseGoes) {
  // Batch 2 seeks q's zero mode on the path heated from 1173 K by 20 K a
  // step. At a step where batch 1 holds q at a mode of 0 (as a porosity of
  // 0 leaves the phase the first filling took out) batch 2's boundary lies
  // at the step's own T, and is met only where q goes along the step. Which
  // side of its boundary q lies on is known from an earlier step where
  // batch 1 held q above 0: there the boundary above the step's T (1200 K,
  // beyond the step) puts q below it, and the heating path leaves q; below
  // (1160 K, behind the step) puts q above it, and the path grows q. Not
  // known, the boundary is not met: a q that goes runs out in batch 1 at
  // the next step, and the batch then finds its boundary behind.
  const struct {
    real earlier;  // batch 2's boundary (K) at a step with q at 0.33; 0: none
    bool met;
  } rows[] = {{0, false}, {1200, true}, {1160, false}};
  for (const auto& w : rows) {
    SCOPED_TRACE(w.earlier);
    startrbi();
    fractstate fs;
    setupfract(fs);
    if (w.earlier > 0) {
      solved(0.25L, 0.6L, 0.62L, 0.05L, 0.33L);
      ASSERT_TRUE(fractmodesheld(fs, all(), 8, 1173));
      fractbulk(fs, all(), 3);
      printfractresults(fs, all(), 8, w.earlier, 2, noshift);
      ASSERT_EQ(fs.nfractevent, 0);
    }
    // a later step (at step 0 the first filling comes first), at 1173 K
    fs.fractstep = 1;
    solved(0.25L, 0.6L, 0.62L, 0.38L, 0);
    ASSERT_TRUE(fractmodesheld(fs, all(), 8, 1173));
    fractbulk(fs, all(), 3);
    console();
    printfractresults(fs, all(), 8, 1173, 2, noshift);
    EXPECT_EQ(fs.nfractevent, w.met ? 1 : 0);
    EXPECT_EQ(fs.fractstop, w.met);
    EXPECT_EQ(console(), w.met ? "<" + std::string(50, '-') + ">\nlosing q by batch 2\n" : "");
  }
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

// A boundary whose T rises with P by 80 K/kbar, T = 1000 + 80 (P - 5) K,
// solved at P as a later batch would; the last P solved, and how many.
real solvedp = 0;
int nsolved = 0;
bool failat = false;  // the solve fails away from the step's P
bool linearboundary(real p, real& t) {
  solvedp = p;
  ++nsolved;
  if (failat) return false;
  t = 1000 + 80 * (p - 5);
  return true;
}

TEST_F(Fractionation, ABoundarySoughtOnAPathThatChangesPAndTTogether) {
  // The step at 5 kbar, T0, by dP and dT: the path's own T exceeds the
  // boundary's, at the path's P, by h(s) = 1000 + 80 s dP - T0 - s dT at
  // share s of the step; the path meets the boundary where h = 0, which
  // counts from this step (s = 0, included) to the next (s = 1, not
  // included), inside the window, or on the step behind (s from -1 to 0)
  // for the batch seeking a phase that batch 1 lost in it.
  testutil::keep<decltype(tlow), decltype(thigh), decltype(plow), decltype(phigh)> keepwindow{tlow, thigh, plow,
                                                                                               phigh};
  plow = 0.1L;
  phigh = 20;
  const struct {
    real t0, dp, dt, thigh;
    bool passed, fails;
    bool onpath;
    real s;  // where the path meets the boundary
  } rows[] = {
      {990, 0.1L, 20, 1500, false, false, true, 10 / 12.0L},   // h = 10 - 12 s
      {990, -0.1L, 5, 1500, false, false, true, 10 / 13.0L},   // decompressed while heated: 10 - 13 s
      {995, -0.2L, -5, 1500, false, false, true, 5 / 11.0L},   // cooled while decompressed: 5 - 11 s
      {1010, 0.1L, -5, 1500, false, false, true, 10 / 13.0L},  // cooled while buried: -10 + 13 s
      {1010, -0.1L, -5, 1500, false, false, false, 0},         // -10 - 3 s: moving away ahead of the path
      {990, 0.1L, 10, 1500, false, false, false, 0},           // 10 - 2 s: five steps ahead
      {1005, 0.1L, 20, 1500, false, false, false, 0},          // -5 - 12 s: behind the path
      {1000, 0.1L, 20, 1500, false, false, true, 0},           // on this step's point
      {988, 0.1L, 20, 1500, false, false, false, 0},           // 12 - 12 s: on the next step's
      {1010, 0.1L, 20, 1500, true, false, true, -10 / 12.0L},  // -10 - 12 s, on the step behind
      {990, 0.1L, 20, 1005, false, false, false, 0},           // the window ends at s = 0.75, before it
      {990, 0.1L, 20, 1010, false, false, true, 10 / 12.0L},   // ... at s = 1
      {990, 0.1L, 20, 1500, false, true, false, 0},            // no boundary found along the step
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(::testing::Message() << (double)w.t0 << " " << (double)w.dp << " " << (double)w.dt << " "
                                      << (double)w.thigh << " " << w.passed);
    fractdp = w.dp;
    fractdt = w.dt;
    tlow = 500;
    thigh = w.thigh;
    batchrec[1].p[1] = 5;
    batchrec[1].t[1] = w.t0;
    fractstate fs;
    fs.passedby = w.passed ? 2 : 0;
    nsolved = 0;
    solvedp = 5;
    failat = w.fails;
    EXPECT_EQ(fractpathboundary(fs, 2, 1000, linearboundary), w.onpath);
    EXPECT_EQ(fs.onpath, w.onpath);
    if (!w.onpath) continue;
    // the last solve is the meeting, to well within the solver's accuracy
    EXPECT_NEAR(solvedp, 5 + w.s * w.dp, 1e-12L);
    // and h's way there along the path, dh/ds = 80 dP - dT (not known on the step's own point)
    EXPECT_EQ(fs.hslope, w.s == 0 ? 0 : 80 * w.dp - w.dt > 0 ? 1 : -1);
    EXPECT_LE(nsolved, 3);
  }
  // The phase lost in the step just taken was at 0 where that step began
  // (a porosity of 0): the step behind starts on its boundary, which the
  // solve there puts a rounding away (h(-1) = 1012 - T0 = -1e-5 K, the sign
  // of h(0)); met there, at 4.9 kbar, and only then.
  fractdp = 0.1L;
  fractdt = 20;
  thigh = 1500;
  batchrec[1].t[1] = 1012.00001L;
  for (const bool fromzero : {false, true}) {
    SCOPED_TRACE(fromzero);
    fractstate fs;
    fs.passedby = 2;
    fs.passedfromzero = fromzero;
    failat = false;
    EXPECT_EQ(fractpathboundary(fs, 2, 1000, linearboundary), fromzero);
    EXPECT_NEAR(solvedp, 4.9L, 1e-12L);
  }
}

TEST_F(Fractionation, ABoundaryWhereAnotherPhaseIsBelowZeroIsNoneOfTheRock) {
  // Batch 2 seeks q's zero mode; its point lies within step 1 (1200 K). A
  // mode of 0 or more of every other phase of batch 1 makes it a boundary
  // of the rock; one below 0 (the rock does not exist there) does not, and
  // a line names the phase. The modes are those of ox, liq and q. liq, the
  // fractionating phase, within round-off (1e-8) below 0 is at a porosity
  // of 0, as at every step after the first filling.
  const struct {
    real ox, liq;
    const char* line;  // the line of a point that is no boundary
  } rows[] = {
      {0.995L, 0.005L, nullptr},
      {1, 0, nullptr},  // liq just at 0: on its own boundary too
      {1.05L, -0.05L, "batch 2 seeking q mode 0: no boundary of the rock (liq mode below 0 there)"},
      {-1e-9L, 1, "batch 2 seeking q mode 0: no boundary of the rock (ox mode below 0 there)"},
      {1 + 1e-9L, -1e-9L, nullptr},
      {1 + 2e-8L, -2e-8L, "batch 2 seeking q mode 0: no boundary of the rock (liq mode below 0 there)"},
  };
  for (const auto& w : rows) {
    SCOPED_TRACE((double)w.liq);
    fractstate fs;
    setupfract(fs);
    fs.fractstep = 1;
    console();
    solved(0.25L, 0.6L, w.ox, w.liq, 0);
    printfractresults(fs, all(), 8, 1200, 2, noshift);
    const std::string out = console();
    EXPECT_EQ(fs.fractstop, w.line == nullptr);
    EXPECT_EQ(fs.nfractevent, w.line == nullptr ? 1 : 0);
    if (w.line != nullptr)
      EXPECT_EQ(out, "<" + std::string(50, '-') + ">\n" + w.line + "\n");
    else
      EXPECT_NE(out.find("losing q by batch 2"), std::string::npos) << out;
  }
}

TEST_F(Fractionation, BoundaryWithinTheComingStepInThePathsDirection) {
  // Within: from this step's value (included) to the next one's (not
  // included), of T on a path with a change of T (up or down), else of P,
  // rising or falling. The old test, next value - boundary > 0, also took
  // every boundary behind a rising path and beyond a falling one.
  struct row {
    bool calct;
    real p0, t0, dp, dt;
    int step;
    real eqp, eqt;
    bool within;
  };
  const row rows[] = {
      // heating from 900 C by 20 K: step 0 spans 1173 to 1193 K
      {true, 8, 1173, 0, 20, 0, 8, 1180, true},
      {true, 8, 1173, 0, 20, 0, 8, 1173, true},    // on this step's value
      {true, 8, 1173, 0, 20, 0, 8, 1193, false},   // on the next one's
      {true, 8, 1173, 0, 20, 0, 8, 1200, false},   // beyond
      {true, 8, 1173, 0, 20, 2, 8, 1180, false},   // behind step 2 (1213 to 1233)
      {true, 8, 1173, 0, 20, 2, 8, 1220, true},
      // cooling from 740 C by 10 K: step 0 spans 1013 down to 1003 K
      {true, 5, 1013, 0, -10, 0, 5, 1010, true},
      {true, 5, 1013, 0, -10, 0, 5, 1013, true},
      {true, 5, 1013, 0, -10, 0, 5, 1003, false},
      {true, 5, 1013, 0, -10, 0, 5, 1022.645L, false},  // behind: 749.645 C
      {true, 5, 1013, 0, -10, 0, 5, 990, false},
      {true, 5, 1013, 0, -10, 1, 5, 1000, true},
      // cooling and decompressing: judged on T, whatever the boundary's P
      // (such a path's later batch ends it where the path itself meets its
      // boundary, found along the step: below)
      {true, 5.2L, 1023, -0.05L, -1, 3, 9, 1019.5L, true},
      {true, 5.2L, 1023, -0.05L, -1, 3, 5.05L, 1018.5L, false},
      // rising P by 0.5 kbar at 600 C: step 0 spans 8 to 8.5 kbar
      {false, 8, 873, 0.5L, 0, 0, 8.2L, 873, true},
      {false, 8, 873, 0.5L, 0, 0, 8.5L, 873, false},
      {false, 8, 873, 0.5L, 0, 0, 7.9L, 873, false},
      // decompressing from 5.5 kbar by 0.125: step 3 spans 5.125 down to 5
      {false, 5.5L, 1023, -0.125L, 0, 3, 5.004L, 1023, true},
      {false, 5.5L, 1023, -0.125L, 0, 3, 5.125L, 1023, true},
      {false, 5.5L, 1023, -0.125L, 0, 3, 5, 1023, false},
      {false, 5.5L, 1023, -0.125L, 0, 0, 5.004L, 1023, false},  // 3.97 steps ahead
      {false, 5.5L, 1023, -0.125L, 0, 3, 5.3L, 1023, false},
      // a path that does not move has no step to be within
      {false, 8, 873, 0, 0, 0, 8, 873, false},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(::testing::Message() << w.calct << " " << (double)w.dp << " " << (double)w.dt << " step " << w.step
                                      << " at " << (double)w.eqp << " " << (double)w.eqt);
    batchrec[1].calct = w.calct;
    fractp = w.p0;
    fractt = w.t0;
    fractdp = w.dp;
    fractdt = w.dt;
    EXPECT_EQ(fractwithinstep(w.step, w.eqp, w.eqt), w.within);
    // and a later batch's boundary there ends the path, or not; on a path
    // that changes P and T together only where the search along the step
    // found the path itself on the boundary, wherever the point lies (liq
    // at the porosity: step 0 needs no first filling)
    testutil::keep<decltype(porosity)> keepporosity{porosity};
    porosity = 0.25L;
    for (const bool onpath : {false, true}) {
      fractstate fs;
      setupfract(fs);
      fs.fractstep = static_cast<int16>(w.step);
      fs.onpath = onpath;
      solved(0.25L, 0.6L, 0.62L, 0.005L, 0.375L);
      printfractresults(fs, all(), w.eqp, w.eqt, 2, noshift);
      const bool ends = w.dp != 0 && w.dt != 0 ? onpath : w.within;
      EXPECT_EQ(fs.fractstop, ends) << onpath;
      EXPECT_EQ(fs.nfractevent, ends ? 1 : 0) << onpath;
      console();
    }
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

TEST_F(Fractionation, TheWordIsTheWayThePhasePassesThroughZero) {
  // Batch 2's boundary (q's zero) within the coming step ends the path;
  // the word says which way q passes through 0 there. A phase of batch
  // 1's rock: by its mode at the step (above 0 it falls, below 0 it came
  // in at step 0 and rises), or lost in the step just taken. A phase the
  // rock lacks: the boundary solved again with q's mode just above 0 moves
  // to where q is above 0; the path going that way adds q, the other way
  // loses it. Along T: 1200 K within step 1 (1193 to 1213 K heating, 1153
  // to 1133 K cooling at 1140 K); along P: 8.2 kbar within step 0 of a path
  // from 8 kbar by 0.5 (or 8.7 down by 0.5); on a path that changes P and
  // T together, the boundary's T less the path's falling (hslope -1) where
  // the path meets it goes towards higher T across it.
  const std::string rule = "<" + std::string(50, '-') + ">\n";
  const struct {
    bool rock;       // batch 1 holds q
    real qmode;      // q's mode in the rock at the step (a phase of the rock)
    bool passed;     // q ran out in the step just taken
    bool calct;      // the batches solve T (else P)
    real dp, dt;     // the path's step
    int16 hslope;    // on a path that changes P and T together
    int step;
    real eqp, eqt;   // the boundary
    real moved;      // where it lies solved with q just above 0; 0: that solve fails
    const char* word;
  } rows[] = {
      {true, 0.33L, false, true, 0, 20, 0, 1, 8, 1200, 0, "losing"},
      {true, -0.11L, false, true, 0, 20, 0, 1, 8, 1200, 0, "added"},
      {true, -0.002L, true, true, 0, 20, 0, 1, 8, 1200, 0, "losing"},
      {false, 0, false, true, 0, 20, 0, 1, 8, 1200, 1201.5L, "added"},
      {false, 0, false, true, 0, 20, 0, 1, 8, 1200, 1198.5L, "losing"},
      {false, 0, false, true, 0, -20, 0, 1, 8, 1140, 1141.5L, "losing"},
      {false, 0, false, true, 0, -20, 0, 1, 8, 1140, 1138.5L, "added"},
      {false, 0, false, true, 0, 20, 0, 1, 8, 1200, 0, "added"},  // not known
      {false, 0, false, false, 0.5L, 0, 0, 0, 8.2L, 1173, 8.25L, "added"},
      {false, 0, false, false, 0.5L, 0, 0, 0, 8.2L, 1173, 8.15L, "losing"},
      {false, 0, false, false, -0.5L, 0, 0, 1, 8.4L, 1173, 8.35L, "added"},
      {false, 0, false, true, 0.1L, 20, -1, 1, 8.1L, 1200, 1201.5L, "added"},
      {false, 0, false, true, 0.1L, 20, -1, 1, 8.1L, 1200, 1198.5L, "losing"},
      {false, 0, false, true, 0.1L, 20, 1, 1, 8.1L, 1200, 1201.5L, "losing"},
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(::testing::Message() << w.rock << " " << (double)w.qmode << " " << w.passed << " " << w.calct << " "
                                      << (double)w.dp << " " << (double)w.dt << " " << w.hslope << " "
                                      << (double)w.moved);
    batchrec[1].in[3] = w.rock;
    batchrec[1].calct = w.calct;
    fractp = w.calct ? 8 : w.dp > 0 ? 8 : 8.9L;
    fractdp = w.dp;
    fractdt = w.dt;
    fractstate fs;
    setupfract(fs);
    fs.fractstep = static_cast<int16>(w.step);
    fs.rockmodes = true;
    fs.rockmode[3] = w.qmode;
    fs.passedby = w.passed ? 2 : 0;
    fs.onpath = true;
    fs.hslope = w.hslope;
    int solves = 0;
    const auto shifted = [&](real& value) {
      ++solves;
      value = w.moved;
      return w.moved != 0;
    };
    console();
    solved(0.25L, 0.6L, 0.62L, 0.005L, 0.375L);
    printfractresults(fs, all(), w.eqp, w.eqt, 2, shifted);
    EXPECT_EQ(fs.nfractevent, 1);
    EXPECT_EQ(console(), rule + w.word + " q by batch 2\n");
    EXPECT_EQ(solves, w.rock ? 0 : 1);
  }
}

TEST_F(Fractionation, TheFirstStepsBoundaryIsSoughtAfterTheFirstFilling) {
  // Batch 2's boundary (q's zero) within the first step (1180 K), at step
  // 0 before the first filling: that rock is none the path holds when the
  // filling follows (liq 0.25 above the porosity 0.01, or below 0.5 with
  // the question answered y): nothing is met, and step 0 is repeated (the
  // question asked once). Answered n, or where the path stops at step 0 (a
  // phase of batch 1 not held), the boundary is the rock's as given.
  const std::string rule = "<" + std::string(50, '-') + ">\n";
  const std::string question = "increase fluid to fill porosity before starting to fractionate ? ";
  const struct {
    real porosity;
    const char* answers;
    bool stopped;  // the path stops at step 0 already
    bool met;
  } rows[] = {
      {0.01L, "", false, false},
      {0.5L, "y\ny\n", false, false},
      {0.5L, "n\ny\n", false, true},
      {0.01L, "", true, true},
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(::testing::Message() << (double)w.porosity << " " << w.answers << w.stopped);
    porosity = w.porosity;
    startrbi();
    feed(w.answers);
    fractstate fs;
    setupfract(fs);
    fs.fractstop = w.stopped;
    console();
    solved(0.25L, 0.6L, 0.62L, 0.005L, 0.375L);
    printfractresults(fs, all(), 8, 1180, 2, noshift);
    const std::string asked = *w.answers ? question : "";
    EXPECT_EQ(console(), asked + (w.met ? rule + "losing q by batch 2\n" : ""));
    EXPECT_EQ(fs.nfractevent, w.met ? 1 : 0);
    EXPECT_EQ(fs.fractstop, w.met || w.stopped);
    if (w.stopped) continue;
    // the next iteration: step 0 repeated with the porosity filled, or step 1; no question again
    rbiprop[0][2] = 0.25L;
    dofract(fs);
    EXPECT_EQ(fs.porosityfill, !w.met);
    EXPECT_EQ(console().find("increase fluid"), std::string::npos);
  }
}

}  // namespace
}  // namespace pg::eqtest
