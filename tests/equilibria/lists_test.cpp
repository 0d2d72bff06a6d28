// Lists of equilibria and results: the reactions of an assemblage with
// their G over the grid, and the results of the iterations of a batch run
// with a batch requirement and filters (the rejected iteration, the
// accepted one with its deviation, a failed point, the progress report).
#include "tests/equilibria/gm_fixture.hpp"

namespace pg::eqtest {
namespace {

TEST_F(GMTest, ReactionListsOfAnAssemblage) {
  ASSERT_EQ(gmsetup("which ss pa\nsetvariance yes 2\nsetTwindow yes 600 600\nsetPwindow yes 10 10\nrmath\n"), "no stop");
  makecrossrefs(phaseset({SS, PA}));
  ASSERT_TRUE(allreactions());
  ASSERT_EQ(rl.nreact, 2);
  const std::size_t before = channel(6).size();
  printreactionlists();
  // The G of each reaction from the dataset, all activities 1:
  // dG = sum over its end-members of coefficient x (H - TS + PV). The
  // second is 40.9285 exactly, half-way between two printed values, so its
  // last digit goes with the last digits of the data as read: it is
  // compared within half a unit of the third decimal.
  const char* names[] = {"", "mo", "mf", "sq", "pa"};
  std::string rows;
  real dg[3] = {};
  for (int rx = 1; rx <= 2; ++rx) {
    std::string row;
    for (int j = 1; j <= 4; ++j) {
      row += (j > 1 ? "," : "") + std::to_string(r[rx][j]);
      dg[rx] += r[rx][j] * gmgibbs(names[j], 10, 873);
    }
    rows += (rx == 1 ? "{{" : "{") + row + (rx == 1 ? "},\n" : "}}\n\n");
  }
  const std::string head = "\n{\"mo\",\"mf\",\"sq\",\"pa\"}\n" + rows + "{873.000}\n{10.000}\n{{{";
  const std::string out = channel(6).substr(before);
  ASSERT_EQ(out.substr(0, head.size()), head);
  const std::size_t mid = out.find("}},\n{{", head.size());
  ASSERT_NE(mid, std::string::npos) << out;
  const std::string g1 = out.substr(head.size(), mid - head.size());
  const std::string g2 = out.substr(mid + 6, out.size() - mid - 6 - 4);
  EXPECT_EQ(out.substr(out.size() - 4), "}}}\n");
  EXPECT_EQ(g1, realstring(3, true, dg[1]));
  EXPECT_NEAR(std::stold(g2), dg[2], 0.0005L + 1e-9L) << g2;
  EXPECT_EQ(g2.size(), 6u) << g2;  // three decimals
  EXPECT_NEAR(dg[2], 40.9285L, 1e-9L);
}

// Two batches: ss + pa at one point, ss + pb at three points with a filter
// on y(ss) at the first, one without width at the second, none at the
// third; batch 1 is required.
const char* const listscript =
    "which pa ss pb\ninfolevel 0\n"
    "batchxyzguess startblock\nbatchxyzguess y(ss) 0.30\nbatchxyzguess z(ss) 0.002\n"
    "batch ss pa 2 1 1 8 600 1 1 0 0\nfilter 0\n"
    "batch ss pb 2 3 1 10 11 12 700 1 1 0 0\nfilter 1 3 0.40 0.50\nfilter 1 3 0.40 0.40\nfilter 0\n"
    "batchreq 1\n";

class Lists : public GMTest {
 protected:
  void SetUp() override {
    GMTest::SetUp();
    ASSERT_EQ(gmsetup(listscript), "no stop");
    setupbatch(phaseset({SS, PA, PB}));
    makecrossrefs(phaseset({SS, PB}));
    eqtab.xvec[3] = 0.46L;
    eqtab.xvec[4] = 0.007L;
    console();
    px_ = channel(6).size();
    out_ = channel(2).size();
  }
  // Point e of batch b, converged or not, at P (kbar) and 700 C (600 C in batch 1).
  bool pointof(int16 b, int16 e, bool ok, real P) {
    return printmcresults(ls_, mc_, it_, b, e, ok, P, b == 1 ? 873 : 973, rx_);
  }
  std::string newpx() {
    const std::string s = channel(6).substr(px_);
    px_ = channel(6).size();
    return s;
  }
  std::string newout() { return channel(2).substr(out_); }
  liststate ls_;
  mcstate mc_;
  runiteration it_;
  assemblagereactiontype rx_;
  std::size_t px_ = 0, out_ = 0;
};

TEST_F(Lists, IterationWithoutTheRequiredBatchIsNotWritten) {
  it_.next();
  EXPECT_TRUE(pointof(1, 1, false, 0));
  EXPECT_TRUE(pointof(2, 1, true, 10));
  EXPECT_TRUE(pointof(2, 2, true, 11));
  EXPECT_FALSE(pointof(2, 3, true, 12));
  EXPECT_EQ(newpx(), "\n results = {\n");
  EXPECT_EQ(ls_.noconv[1], 1);
  EXPECT_EQ(ls_.nofilter[1], 1);
  EXPECT_EQ(nmcdone, 0);
  EXPECT_TRUE(ls_.open);
}

TEST_F(Lists, AcceptedIterationWithAFailedPoint) {
  // The deviation comes from the first filter only: (2 x 0.46 - 0.40 -
  // 0.50)/(0.50 - 0.40) = 0.2; the filter without width and the failed
  // point are passed over.
  it_.next();
  pointof(1, 1, false, 0);
  pointof(2, 1, false, 0);
  pointof(2, 2, false, 0);
  pointof(2, 3, false, 0);
  newpx();
  it_.next();
  EXPECT_TRUE(pointof(1, 1, true, 8));
  EXPECT_TRUE(pointof(2, 1, true, 10));
  EXPECT_TRUE(pointof(2, 2, true, 11));
  EXPECT_TRUE(pointof(2, 3, false, 0));
  EXPECT_EQ(newpx(),
            "{{(* cw *) \n"
            "  (* nw     *)},  (* 2 *)\n"
            " {{ (* 1 *) { 8.00, 600.0}, {0.4600, 0.0070}}},\n"
            " {{ (* 2 *) { 10.00, 700.0}, {0.4600, 0.0070}},\n"
            "  {         {11.00, 700.0}, {0.4600, 0.0070}},\n"
            "  {         {0, 0}, {} (* failed *)}},     0.200}};\n\n");
  EXPECT_EQ(newout(),
            "\n"
            "1 1 4 8.00 600.0 0.4600 0.0070 \n"
            "2 3 4 10.00 700.0 0.4600 0.0070 \n"
            "    4 11.00 700.0 0.4600 0.0070 \n"
            "    0 \n\n");
  EXPECT_EQ(nmcdone, 1);
  EXPECT_EQ(ls_.nsuccess, 1);
  EXPECT_FALSE(ls_.open);
}

// Without a batch requirement every iteration is accepted and listed; the
// successes are those in which some point found its equilibrium within its
// filters: not the first (every point failed), nor the second (its one
// converged point lies outside its filter, one without width), but the
// third (a converged point without filters).
TEST_F(Lists, SuccessesAreIterationsThatFoundAnEquilibrium) {
  scriptvalues.nbatchreq = 0;
  const bool points[3][4] = {{false, false, false, false}, {false, false, true, false}, {false, false, false, true}};
  const real P[4] = {8, 10, 11, 12};
  const int16 b[4] = {1, 2, 2, 2}, e[4] = {1, 1, 2, 3};
  for (const auto& it : points) {
    it_.next();
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(pointof(b[k], e[k], it[k], it[k] ? P[k] : 0));
  }
  EXPECT_EQ(nmcdone, 3);
  EXPECT_EQ(ls_.nsuccess, 1);
  const std::string px = newpx();
  std::size_t failed = 0;
  for (std::size_t at = px.find("0, 0}, {} (* failed *)}"); at != std::string::npos;
       at = px.find("0, 0}, {} (* failed *)}", at + 1))
    ++failed;
  EXPECT_EQ(failed, 4u + 3u + 3u) << px;
}

TEST_F(Lists, ProgressOnStandardOutput) {
  it_.low = 250;
  nmcdone = 7;
  pointof(1, 1, true, 8);
  EXPECT_EQ(console(), "(250, 7) ");
  // The ten-thousandth iteration also reports the requirements' counters
  // (both kinds, with filters) and resets them.
  it_.low = 0;
  it_.high = 1;
  ls_.noconv[1] = 2;
  ls_.nofilter[1] = 3;
  pointof(1, 1, true, 8);
  EXPECT_EQ(console(), "(10000, 7) \n\n1:5(2/3) \n\n");
  EXPECT_EQ(ls_.noconv[1], 0);
  EXPECT_EQ(ls_.nofilter[1], 0);
}

}  // namespace
}  // namespace pg::eqtest
