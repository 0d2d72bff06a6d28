// Batches: the phase flags of the script's batch lines re-indexed from the
// which line to the assemblage, and each batch loaded into the calculation
// (starting guesses and their limits, isopleths, bulk, variance and the
// variable solved for), with the stops on bad batches.
#include "tests/equilibria/gm_fixture.hpp"

namespace pg::eqtest {
namespace {

// The which line puts the single phase pa first: ss is phase 1 of the
// assemblage but the second name on the line.
const char* const batchscript =
    "which pa ss pb\n"
    "batchbulk 26 74\nbatchbulk 100 0\n"
    "batchxyzguess startblock\nbatchxyzguess y(ss) 0.30 range 0.1 0.6\nbatchxyzguess z(ss) 0.002\n"
    "batchxyzguess startblock\nbatchxyzguess y(ss) 0.45 range 0 1\nbatchxyzguess z(ss) 0.007\n"
    "batchxyzguess startblock\nbatchxyzguess y(ss) 0.7\nbatchxyzguess z(ss) 0.4\n"
    "batch ss pa 2 1 1 8 600 1 1 0 0\n"
    "batch ss pb 2 1 1 10 700 1 2 0 1 ss 1 0.4\n"
    "batch ss pa 5 1 1 10 700 1 1 1 0 0 2 ss 1 0.3 ss 2 0.002\n"
    "batch ss pa 2 3 1 8 10 12 700 1 1 1 0 1 pa 0.4 0\n"
    "batch ss pa 2 1 1 10 700 1 1 2 0 0 0\n"
    "batch ss pa 0 1 1 10 700 1 1 0 1 ss 1 0.3\n"
    "batch ss pa 2 1 1 10 700 1 3 0 0\n";

class Batches : public GMTest {
 protected:
  void SetUp() override {
    GMTest::SetUp();
    ASSERT_EQ(gmsetup(batchscript), "no stop");
    ASSERT_EQ(scr.nbatch, 7);
    all_ = phaseset({SS, PA, PB});
    console();
  }
  bemvector all_{};
  testutil::keepbytes k1_{isovalue}, k2_{nisovalue};
};

TEST_F(Batches, FlagsMoveToTheAssemblagePlacesAllAtOnce) {
  setupbatch(all_);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(batchrec[1].in[p], p == SS || p == PA) << p;
    EXPECT_EQ(batchrec[2].in[p], p == SS || p == PB) << p;
  }
  EXPECT_EQ(batchrec[2].isophase[1], SS);
  EXPECT_EQ(batchrec[4].modephase1, PA);
}

TEST_F(Batches, AssemblageWithoutAWhichPhaseIsRefused) {
  EXPECT_EQ(stopwhat([&] { setupbatch(phaseset({SS, PA})); }), "setupbatch : name fubar");
}

TEST_F(Batches, EachBatchLoaded) {
  setupbatch(all_);
  const ptype1& ss = prec1[SS];
  const struct {
    int16 b;
    int16 variance, maxvar;
    calcvariabletype solvefor;
    bool usebulk;
  } cases[] = {
      {1, 2, 2, calcpressure, false},
      {2, 1, 2, calctemperature, false},  // one isopleth: 2 - 1; calculate T set
      {3, 0, 5, calcpressure, true},      // bulk and two isopleths: 2 - 2
      {4, 1, 2, calctemperature, true},   // one mode isopleth; three P at one T
  };
  for (const auto& c : cases) {
    const bemvector ph = dobatch(c.b, true, false, false);
    EXPECT_EQ(variance, c.variance) << c.b;
    EXPECT_EQ(maxvar, c.maxvar) << c.b;
    EXPECT_EQ(calcvariable, c.solvefor) << c.b;
    EXPECT_EQ(calcset.usebulk == yes, c.usebulk) << c.b;
    for (int p = 1; p <= 3; ++p) EXPECT_EQ(ph[p], batchrec[c.b].in[p]) << c.b << " " << p;
    EXPECT_EQ(nplist, batchrec[c.b].np) << c.b;
    EXPECT_EQ(tlist[1], batchrec[c.b].t[1]) << c.b;
  }
  // Batch 4 holds the mode of pa at 0.4 as isopleth 1, with the bulk 26/74.
  EXPECT_TRUE(prec0[1].modeiso);
  EXPECT_EQ(prec0[1].modeisonum, 1);
  EXPECT_NEAR(isovalue[1][1], 0.4L, 1e-15);
  EXPECT_EQ(nbulk, 2);
  EXPECT_EQ(calcset.nbulks, 1);
  EXPECT_EQ(bulk1[1], 26);
  EXPECT_EQ(bulk1[2], 74);
  // The batch's bulk weighs (26 x 60.08 + 74 x 40.3)/100 = 45.4428 g/mol:
  // the density of its points is that of its own rock.
  EXPECT_NEAR(bulkmass1, 45.4428L, 1e-10L);
  EXPECT_EQ(plist[3], 12);
  // Guess block 1 narrowed y(ss) to 0.1..0.6; block 2's range 0..1 leaves
  // the limits as they were.
  dobatch(1, false, false, false);
  EXPECT_NEAR(ss.vars[1].val, 0.30L, 1e-15);
  EXPECT_NEAR(ss.vars[1].lo, 0.1L, 1e-15);
  EXPECT_NEAR(ss.vars[1].hi, 0.6L, 1e-15);
  dobatch(2, false, false, false);
  EXPECT_NEAR(ss.vars[1].val, 0.45L, 1e-15);
  EXPECT_NEAR(ss.vars[1].lo, 0.1L, 1e-15);
  EXPECT_NEAR(ss.vars[1].hi, 0.6L, 1e-15);
  EXPECT_TRUE(ss.vars[1].iso);
  EXPECT_NEAR(isovalue[1][1], 0.4L, 1e-15);
  EXPECT_FALSE(prec0[1].modeiso);
}

TEST_F(Batches, BadBatchesStop) {
  setupbatch(all_);
  const struct {
    int16 b;
    const char* stop;
  } cases[] = {
      {5, "dobatch : mismatch in making bcomps"},  // a bulk of SiO2 alone for ss and pa
      {6, "dobatch : negative variance (2)"},
      {7, "setupbatch : starting guess not legal for ss in batch 7"},  // 1 - 0.7 - 0.4 < 0
  };
  for (const auto& c : cases) EXPECT_EQ(stopwhat([&] { dobatch(c.b, true, false, false); }), c.stop) << c.b;
  // A guess block without a variable of a phase of the batch.
  bxyzguess[1].n = 1;
  EXPECT_EQ(stopwhat([&] { dobatch(1, false, false, false); }), "dobatch : xyzguess: can't find z(ss)");
}

// Oxides of a batch bulk at most 1e-4 of its 100 count as absent where the
// batch line is read. When the batch is loaded, such a trace (not 0) that a
// phase of the batch holds is taken into its bulk; one that none holds is
// left out, named on a line. pa holds SiO2 and MgO, qz SiO2 alone.
const char* const tracescript =
    "which ss pa pb pc qz\n"
    "batchbulk 99.99995 0.00005\nbatchbulk 100 0\nbatchbulk 99.9 0.1\n"
    "batchxyzguess startblock\nbatchxyzguess y(ss) 0.3\n"
    "batch qz 2 1 1 10 700 1 1 1 0 0 0\n"
    "batch qz pa 2 1 1 10 700 1 1 1 0 0 0\n"
    "batch qz 2 1 1 10 700 1 1 2 0 0 0\n"
    "batch qz 2 1 1 10 700 1 1 3 0 0 0\n";

TEST_F(GMTest, TraceOxideOfABatchBulkTakenInOrNamed) {
  ASSERT_EQ(gmsetup(tracescript), "no stop");
  ASSERT_EQ(scr.nbatch, 4);
  setupbatch(phaseset({SS, PA, PB, PC, QZ}));
  console();
  const struct {
    int16 b;
    int16 nbulk;
    real bulk1, bulk2;
    const char* line;
  } cases[] = {
      {1, 1, 99.99995L, 0, "batch 1: MgO left out, 5.000e-5 of 100 (below 0.0001), held by no phase\n"},
      {2, 2, 99.99995L, 0.00005L, ""},
      {3, 1, 100, 0, ""},  // MgO 0: absent, nothing to say
  };
  for (const auto& c : cases) {
    dobatch(c.b, true, false, false);
    EXPECT_EQ(nbulk, c.nbulk) << c.b;
    EXPECT_NEAR(bulk1[1], c.bulk1, 1e-12L) << c.b;
    if (c.nbulk == 2) {
      EXPECT_NEAR(bulk1[2], c.bulk2, 1e-15L) << c.b;
    }
    EXPECT_EQ(console(), c.line) << c.b;
    // The line goes to the main output and the log as well.
    if (*c.line != 0) {
      EXPECT_NE(channel(2).find(c.line), std::string::npos) << c.b;
    }
  }
  // Above the threshold, MgO held by no phase of the batch is no trace.
  EXPECT_EQ(stopwhat([&] { dobatch(4, true, false, false); }), "dobatch : mismatch in making bcomps");
}

}  // namespace
}  // namespace pg::eqtest
