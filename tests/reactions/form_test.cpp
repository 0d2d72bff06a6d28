// Forming reactions in table runs (every reaction kept, no window): the
// coefficients, their orientation, the balance of the phases in excess, the
// texts, and numbers too large for 32 or 16 bits.
#include "reactions_fixture.hpp"

namespace pg::reactiontest {
namespace {

using nu = std::vector<int>;

bool balanced(int k) {
  for (int i = 1; i <= rl.ncomp; ++i) {
    long long s = 0;
    for (int e = 1; e <= rl.nem; ++e) s += static_cast<long long>(c[i][e]) * r[k][e];
    if (s != 0) return false;
  }
  return true;
}

TEST_F(ReactionTest, PolymorphsFromTheFilesInSubsetOrder) {
  readrunlist(tablecalc, "ky and sill");
  ASSERT_EQ(rl.nem, 3);
  bool done = false;
  calcre(done);
  EXPECT_TRUE(done);
  ASSERT_EQ(rl.nreact, 3);
  EXPECT_EQ(rtext[1].view(), "1)  and = ky");
  EXPECT_EQ(rtext[2].view(), "2)  sill = ky");
  EXPECT_EQ(rtext[3].view(), "3)  sill = and");
  // a table run has no exclusions line (calcallr) and no progress
  EXPECT_EQ(console(), "\n\n\nno of reactions = 3\n");
  EXPECT_EQ(channel(4), "");  // nothing on the intermediate-results file
}

// Each reaction worked by hand: the smallest whole coefficients that balance
// every component, written with the end-member of the last column of the
// candidate (the highest numbered) on the left.
TEST_F(ReactionTest, CoefficientsOrientationAndExcess) {
  struct caseof {
    const char* what;
    std::vector<std::string> comps;
    std::vector<std::pair<std::string, std::vector<int>>> ems;
    std::vector<int> divs;
    int excess;  // end-members in excess, the last ones, each taking up the last components
    const char* water;
    nu reaction;
    const char* text;
  };
  const caseof cases[] = {
      // A = X, B = Y, C = XY2: C = A + 2B
      {"X, Y, XY2", {"X", "Y"}, {{"A", {1, 0}}, {"B", {0, 1}}, {"C", {1, 2}}}, {}, 0, "", {1, 2, -1},
       "1)  C = A + 2B"},
      // per + H2O = br comes out with H2O on the left (its column is last): turned
      {"hydration", {"MgO", "H2O"}, {{"per", {1, 0}}, {"br", {1, 1}}, {"H2O", {0, 1}}}, {}, 0, "H2O",
       {1, -1, 1}, "1)  br = per + H2O"},
      // q + 2p = f in Si and Mg (f = 1/2 f, -1/2 q, -1 p scaled by 2); f holds half a W
      // (divisor 2), w one W: the W of 1 f is taken up by 1/2 w, so all scale by 2:
      // 2q + 4p + w = 2f
      {"excess", {"Si", "Mg", "W"}, {{"f", {1, 2, 1}}, {"q", {1, 0, 0}}, {"p", {0, 1, 0}}, {"w", {0, 0, 2}}},
       {1, 1, 2}, 1, "", {2, -2, -4, -1}, "1)  2q + 4p + w = 2f"},
      // the same with an excess end-member of two units of W: 1 f needs 1/4 of it
      {"excess of two units", {"Si", "Mg", "W"},
       {{"f", {1, 2, 1}}, {"q", {1, 0, 0}}, {"p", {0, 1, 0}}, {"w2", {0, 0, 4}}}, {1, 1, 2}, 1, "",
       {4, -4, -8, -1}, "1)  4q + 8p + w2 = 4f"},
  };
  for (const caseof& t : cases) {
    setlist(t.comps, t.ems, t.divs);
    rl.ncx = static_cast<int16>(rl.ncomp - t.excess);
    rl.nemx = static_cast<int16>(rl.nem - t.excess);
    ih2o = static_cast<int16>(std::string(t.water).empty() ? 0 : emindex(t.water));
    bool done = false;
    calcre(done);
    ASSERT_EQ(rl.nreact, 1) << t.what;
    EXPECT_EQ(row(1), t.reaction) << t.what;
    EXPECT_TRUE(balanced(1)) << t.what;
    EXPECT_EQ(rtext[1].view(), t.text) << t.what;
    ih2o = 0;
  }
}

TEST_F(ReactionTest, TextsAndActivityLabels) {
  setlist({"X"}, {{"A", {1}}, {"B", {1}}, {"C", {3}}, {"D", {1}}});
  setreaction(7, {-2, -1, 1, 0});
  makertext(7);
  EXPECT_EQ(rtext[7].view(), "7)  2A + B = C");
  // B carries an activity variable labelled "aB"
  nlna = 1;
  lnaname[1] = "B";
  lnalabel[1] = "aB";
  setreaction(1, {0, 1, 0, -1});
  makertext(1);
  makertext(7);
  EXPECT_EQ(rtext[1].view(), "1)  D = aB");
  EXPECT_EQ(rtext[7].view(), "7)  2A + aB = C");
  EXPECT_EQ(rl.emname[2].view(), "B");
  // a text that would pass 250 characters ends in the overflow mark
  setlist({"X"}, {{"abcdefghijklmnopqrst", {1}}, {"bcdefghijklmnopqrstu", {1}}});
  for (int e = 3; e <= 16; ++e) {
    rl.emname[e] = "e" + std::to_string(e) + "efghijklmnopqrstu";
    c[1][e] = 1;
  }
  rl.nem = 16;
  std::vector<int> many(16, 1);
  many[0] = -15;
  setreaction(2, many);
  makertext(2);
  const std::string text(rtext[2].view());
  EXPECT_LE(text.size(), 251u);
  EXPECT_EQ(static_cast<unsigned char>(text.back()), 0xA4);
  EXPECT_EQ(text.rfind("2)  15abcdefghijklmnopqrst = bcdefghijklmnopqrstu + e3efghijklmnopqrstu", 0), 0u);
}

// Compositions whose reaction coefficients are 2 by 2 minors of the matrix:
// with A = (1000, 1), B = (1, 1001), C = (1, 1) the reaction is
// 1000 A + 999 B = 1000999 C (1000*1000 + 999*1 = 1000999 and 1000 + 999*1001
// = 1000999), beyond 16 bits; with A = (30000, 1), B = (1, 30001) the back
// substitution multiplies 30000 by 30000*30001 - 1, beyond 32 bits.
TEST_F(ReactionTest, NumbersTooLargeStopNamingTheCandidate) {
  struct caseof {
    int a, b;
    const char* stop;
  };
  const caseof cases[] = {
      {1000, 1001, "re : coefficient -1000999 beyond the 16-bit range in the reaction among A B C"},
      {30000, 30001, "re : numbers beyond the 32-bit range in the reaction among A B C"},
  };
  for (const caseof& t : cases) {
    setlist({"X", "Y"}, {{"A", {t.a, 1}}, {"B", {1, t.b}}, {"C", {1, 1}}});
    bool done = false;
    EXPECT_EQ(stopof([&] { calcre(done); }), t.stop);
    outchannels = mconsole | mout | mlog | mic | mit | mpx;
  }
}

// Independence in the average-pressure run, against kept rows already
// reduced: (1, -1, 0, 0) with pivot 1 and (0, 1, -1, 0) with pivot 2.
// (1, 0, -1, 0) is their sum; (0, 0, 2, -2) is new and is kept halved.
TEST_F(ReactionTest, IndependenceOfANewReaction) {
  setlist({"X"}, {{"A", {1}}, {"B", {1}}, {"C", {1}}, {"D", {1}}});
  const int kept[3][5] = {{}, {0, 1, -1, 0, 0}, {0, 0, 1, -1, 0}};
  for (int m = 1; m <= 2; ++m) {
    for (int e = 1; e <= 4; ++e) gen.indrow[m][e] = kept[m][e];
    gen.indpiv[m] = static_cast<int16>(m);
  }
  bemvector chosen{};
  rl.nreact = 3;
  setreaction(3, {1, 0, -1, 0});
  EXPECT_FALSE(newindr(chosen));
  setreaction(3, {0, 0, 2, -2});
  EXPECT_TRUE(newindr(chosen));
  EXPECT_EQ(gen.indpiv[3], 3);
  EXPECT_EQ((std::vector<int>{gen.indrow[3][1], gen.indrow[3][2], gen.indrow[3][3], gen.indrow[3][4]}),
            (std::vector<int>{0, 0, 1, -1}));
  // a 21st independent reaction is one more than the run takes (kept rows
  // 3..20 of zeros pivoting on A leave it as it is)
  for (int m = 3; m <= 20; ++m) {
    for (int e = 1; e <= 4; ++e) gen.indrow[m][e] = 0;
    gen.indpiv[m] = 1;
  }
  rl.nreact = 21;
  setreaction(21, {0, 1, 0, -1});
  EXPECT_EQ(stopof([&] { newindr(chosen); }), "newindr : too many independent reactions : more than 20 (max = 20)");
}

// Reducing (32766, 32767, 1) against (32767, 1, 0) gives
// (0, 32767^2 - 32766, 32767) = (0, 1073643523, 32767); against (0, 32767, 1)
// the next step multiplies 1073643523 by 32767, beyond 32 bits.
TEST_F(ReactionTest, IndependenceTestBeyond32Bits) {
  setlist({"X"}, {{"A", {1}}, {"B", {1}}, {"C", {1}}});
  const int kept[3][4] = {{}, {0, 32767, 1, 0}, {0, 0, 32767, 1}};
  for (int m = 1; m <= 2; ++m) {
    for (int e = 1; e <= 3; ++e) gen.indrow[m][e] = kept[m][e];
    gen.indpiv[m] = static_cast<int16>(m);
  }
  rl.nreact = 3;
  setreaction(3, {32766, 32767, 1});
  bemvector chosen{};
  chosen[1] = chosen[2] = chosen[3] = true;
  EXPECT_EQ(stopof([&] { newindr(chosen); }), "newindr : numbers beyond the 32-bit range in the reaction among A B C");
}

}  // namespace
}  // namespace pg::reactiontest
