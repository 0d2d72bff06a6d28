// The reaction-set generator in phase-diagram and average-pressure runs:
// what is kept, excluded and recorded as intersections, what each output
// channel receives, and the purge of the list.
#include <cmath>

#include "reactions_fixture.hpp"

namespace pg::reactiontest {
namespace {

constexpr int o = 2, lg = 3, ic = 4;

// The polymorph reactions cross the window 673-973 K, 1-10 kbar: dG of
// and = ky is 1.153 at (673 K, 1 kbar) and -5.498 at (673 K, 10 kbar),
// sill = ky 0.284 and -4.864 there, sill = and -0.869 at (673 K, 1 kbar) and
// +0.181 at (973 K, 1 kbar). All three meet in one intersection.
TEST_F(ReactionTest, PhaseDiagramKeepsTheReactionsInTheWindow) {
  readrunlist(phasecalc, "ky and sill");
  calcallr = false;
  window(673, 973, 1, 10);
  bool done = false;
  calcre(done);
  EXPECT_TRUE(done);
  const std::string tail = "no excluded assemblages\n\nno of reactions = 3, no of intersections = 1\n";
  EXPECT_EQ(console(), "XXX\n" + tail);
  EXPECT_EQ(channel(lg), "XXX\n" + tail);
  EXPECT_EQ(channel(o), "\n" + tail);
  EXPECT_EQ(channel(ic), "");
  ASSERT_EQ(rl.nreact, 3);
  EXPECT_EQ(rtext[3].view(), "3)  sill = and");
  ASSERT_EQ(nint, 1);
  EXPECT_EQ(nrint[1], 3);
  EXPECT_EQ((std::vector<int>{intreact[1][1], intreact[1][2], intreact[1][3]}), (std::vector<int>{1, 2, 3}));
  for (int e = 1; e <= 3; ++e) EXPECT_TRUE(BTst2(intset[1], e));
  EXPECT_EQ(nexclem + nexclass, 0);
}

// In 673-773 K, 6-10 kbar dG of and = ky is at most -1.64 (773 K, 6 kbar) and
// of sill = ky at most -1.33: ky is stable throughout, and and sill are
// excluded in turn; the third candidate and the intersection hold them and
// are skipped.
TEST_F(ReactionTest, PhaseDiagramExcludesWhatIsMetastableThroughout) {
  readrunlist(phasecalc, "ky and sill");
  calcallr = false;
  window(673, 773, 6, 10);
  EXPECT_LT(andky.g(6, 773), 0);
  EXPECT_LT(sillky.g(6, 773), 0);
  bool done = false;
  calcre(done);
  EXPECT_TRUE(done);
  const std::string tail = "excluded assemblages | and | sill |\n\nno of reactions = 0, no of intersections = 0\n";
  EXPECT_EQ(console(), "++\n" + tail);
  EXPECT_EQ(channel(o), "\n" + tail);
  EXPECT_EQ(channel(ic), "");
  EXPECT_EQ(rl.nreact, 0);
  EXPECT_EQ(nint, 0);
  ASSERT_EQ(nexclem, 2);
  EXPECT_EQ(exclem[1], 2);
  EXPECT_EQ(exclem[2], 3);
  EXPECT_EQ(nreactset, 0);
}

// With every pair of C..F an excluded assemblage and A, B excluded, no
// candidate is formed; the exclusions line wraps after the fourth
// assemblage (2 end-members + 4 x 2 names > 9) because two more follow.
TEST_F(ReactionTest, ExclusionsLineWraps) {
  setlist({"X"}, {{"A", {1}}, {"B", {1}}, {"C", {1}}, {"D", {1}}, {"E", {1}}, {"F", {1}}});
  cmode = phasecalc;
  calcallr = false;
  window(673, 973, 1, 10);
  nexclem = 2;
  exclem[1] = 1;
  exclem[2] = 2;
  const int pairs[6][2] = {{3, 4}, {3, 5}, {3, 6}, {4, 5}, {4, 6}, {5, 6}};
  nexclass = 6;
  for (int p = 0; p < 6; ++p) {
    BClear2(exclass[p + 1]);
    BSet2(exclass[p + 1], pairs[p][0]);
    BSet2(exclass[p + 1], pairs[p][1]);
  }
  bool done = false;
  calcre(done);
  EXPECT_EQ(console(),
            "excluded assemblages | A | B | C D | C E | C F | D E |\n"
            "\n                     | D F | E F |\n"
            "\nno of reactions = 0, no of intersections = 0\n");
  EXPECT_EQ(nreactset, 0);
}

// Reaction 2 of 4 holds the excluded E: 3 and 4 become 2 and 3, the
// intersections that used 2 go, and the one of 1, 3, 4 now lists 1, 2, 3.
TEST_F(ReactionTest, PurgeRenumbersReactionsAndIntersections) {
  setlist({"X"}, {{"A", {1}}, {"B", {1}}, {"C", {1}}, {"D", {1}}, {"E", {1}}});
  const std::vector<std::vector<int>> rows = {{-1, 1, 0, 0, 0}, {0, -1, 0, 0, 1}, {0, 0, -1, 1, 0}, {1, 0, 0, -1, 0}};
  rl.nreact = nreactset = 4;
  for (int k = 1; k <= 4; ++k) {
    setreaction(k, rows[k - 1]);
    BClear2(reactset[k]);
    for (int e = 1; e <= 5; ++e)
      if (rows[k - 1][e - 1] != 0) BSet2(reactset[k], e);
  }
  const std::vector<std::vector<int16>> ints = {{1, 2, 3}, {1, 3, 4}, {2, 3, 4}};
  nint = 3;
  for (int i = 1; i <= 3; ++i) {
    nrint[i] = 3;
    BClear2(intset[i]);
    for (int j = 1; j <= 3; ++j) intreact[i][j] = ints[i - 1][j - 1];
  }
  BSet2(intset[2], 4);  // marks the set that should travel with intersection 2
  nexclem = 1;
  exclem[1] = 5;
  purgereactions(true);
  ASSERT_EQ(rl.nreact, 3);
  EXPECT_EQ(nreactset, 3);
  EXPECT_EQ(row(1), rows[0]);
  EXPECT_EQ(row(2), rows[2]);
  EXPECT_EQ(row(3), rows[3]);
  EXPECT_TRUE(BTst2(reactset[2], 3) && BTst2(reactset[2], 4) && !BTst2(reactset[2], 2));
  ASSERT_EQ(nint, 1);
  EXPECT_EQ((std::vector<int>{intreact[1][1], intreact[1][2], intreact[1][3]}), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(BTst2(intset[1], 4));
  EXPECT_EQ(rtext[2].view(), "2)  C = D");
  EXPECT_EQ(rtext[3].view(), "3)  D = A");
}

// Average pressure with ky, sill, cor, q (a(cor) = 0.5, sd 0.05) in 723-823 K,
// 1-10 kbar at 773 K. sill = ky lies at 2.59 and 4.77 kbar at the ends of the
// T window, sd(P) at 773 K sqrt(2)/0.572 = 2.47; cor + q = ky at 2.71 and 6.29
// kbar, sd sqrt(1.89 + (773 R)^2 0.01)/0.413 = 3.67; cor + q = sill at
// 823 K lies at (1.9967 + 823*0.0035 - 823 R ln 2)/0.159 = 0.84 kbar.
TEST_F(ReactionTest, AveragePressureIndependentSetWithinMaxsd) {
  struct caseof {
    real maxsd;
    const char* progress;
    const char* message;
    int kept;
  };
  const caseof cases[] = {
      {10, "|XX", "an independent set of reactions has been calculated", 2},
      {3, "|X:0", "an INCOMPLETE independent set of reactions has been calculated", 1},
  };
  for (const caseof& t : cases) {
    readrunlist(rockcalc, "ky sill cor q");
    ASSERT_EQ(rl.nem, 4);
    ASSERT_EQ(rl.compname[1].view(), "SiO2");
    window(723, 823, 1, 10);
    curt = 773;
    calcset.maxsd = t.maxsd;
    bool done = false;
    calcre(done);
    EXPECT_EQ(done, t.kept == 2) << t.maxsd;
    EXPECT_EQ(incompleteset, t.kept < 2);
    EXPECT_EQ(console(), "reactions : \n" + std::string(t.progress) + "\n\n" + t.message + "\n") << t.maxsd;
    EXPECT_EQ(channel(o), std::string("\n\n") + t.message + "\n");
    EXPECT_EQ(channel(ic),
              "\n        SiO2 Al2O3\n"
              "ky         1     1\n"
              "sill       1     1\n"
              "cor        0     1\n"
              "q          1     0\n"
              "div        1     1\n\n"
              "c =   {{  1,   1,   0,   1},\n"
              "       {  1,   1,   1,   0}};\n\n");
    ASSERT_EQ(rl.nreact, t.kept);
    EXPECT_EQ(row(1), (std::vector<int>{1, -1, 0, 0}));  // sill = ky
    if (t.kept == 2) {
      EXPECT_EQ(row(2), (std::vector<int>{1, 0, -1, -1}));  // cor + q = ky
      EXPECT_NEAR(lnk[2], -std::log(0.5L), 1e-15L);        // its ln K: -ln a(cor)
    }
  }
}

// 400 candidates formed without one kept ask whether to stop; "y" ends with
// no reactions. 30 end-members of one component, each with its own G = H at
// every P and T, so that dG of every reaction has one sign across the window
// and it fails the test.
TEST_F(ReactionTest, AveragePressureAsksAfter400FruitlessTries) {
  std::vector<std::pair<std::string, std::vector<int>>> ems;
  for (int e = 1; e <= 30; ++e) ems.push_back({"e" + std::to_string(e), {1}});
  setlist({"X"}, ems);
  for (int e = 1; e <= 30; ++e) setthermo(e, -e, 0, 0);
  cmode = rockcalc;
  window(723, 823, 1, 10);
  curt = 773;
  feed("y\n");
  bool done = false;
  calcre(done);
  EXPECT_TRUE(done);
  EXPECT_TRUE(incompleteset);
  const std::string out = console();
  EXPECT_NE(out.find("not much progress : exitt ? "), std::string::npos);
  EXPECT_NE(out.find("\n\nno reactions\n"), std::string::npos);
  EXPECT_EQ(rl.nreact, 0);
  // the sets of all 29 x 30 / 2 = 435 pairs would not all be formed: 400 were
  EXPECT_EQ(nreactset, 400);
}

// In an average-pressure run the stored end-member sets include those of
// rejected candidates: here {A, B} was formed and rejected before D = E was
// kept as reaction 1. The subsystem of A, B, C (rank 1) holds no kept
// reaction, so it can still give 2; with D, E added it holds one.
TEST_F(ReactionTest, ReactionsPresentInASubsystemAreTheKeptOnes) {
  setlist({"X", "Y", "Z"}, {{"A", {1, 0, 0}}, {"B", {1, 0, 0}}, {"C", {1, 0, 0}}, {"D", {0, 1, 0}}, {"E", {0, 1, 0}}});
  cmode = rockcalc;
  rl.nreact = 1;
  setreaction(1, {0, 0, 0, -1, 1});
  nreactset = 2;
  BClear2(reactset[1]);
  BSet2(reactset[1], 1);
  BSet2(reactset[1], 2);
  BClear2(reactset[2]);
  BSet2(reactset[2], 4);
  BSet2(reactset[2], 5);
  gen.nindreact = 5 - 2;
  bemvector subems{};
  subems[1] = subems[2] = subems[3] = true;
  gen.nmax = 3;
  gen.rankc = 1;
  EXPECT_TRUE(calclnir(subems, 1));
  EXPECT_EQ(gen.nhave, 0);
  EXPECT_EQ(gen.ntarget, 2);
  subems[4] = subems[5] = true;
  gen.nmax = 5;
  gen.rankc = 2;
  EXPECT_TRUE(calclnir(subems, 2));
  EXPECT_EQ(gen.nhave, 1);
  EXPECT_EQ(gen.nfound, 1);
  EXPECT_EQ(gen.ntarget, 3);
}

// 18 end-members of one component pair up in 153 reactions: the list stops
// at 150, after a purge that finds nothing to drop.
TEST_F(ReactionTest, TableRunStopsAtTheReactionLimit) {
  std::vector<std::pair<std::string, std::vector<int>>> ems;
  for (int e = 1; e <= 18; ++e) ems.push_back({"e" + std::to_string(e), {1}});
  setlist({"X"}, ems);
  bool done = true;
  calcre(done);
  EXPECT_FALSE(done);
  EXPECT_EQ(rl.nreact, 150);
  // pairs in order, 17 + 16 + ... + 4 = 150 of them up to 15-18; the later one on the left
  EXPECT_EQ(rtext[150].view(), "150)  e18 = e15");
  EXPECT_EQ(console(), "\n\n\n\n*** INCOMPLETE set of reactions ***\n\nno of reactions = 150\n");
}

// An average-pressure run takes 90 end-members: 90 go on, 91 stop naming
// the count and the limit.
TEST_F(ReactionTest, AveragePressureEndMemberLimit) {
  cmode = rockcalc;
  bemvector subems{};
  for (int n : {90, 91}) {
    std::vector<std::pair<std::string, std::vector<int>>> ems;
    for (int e = 1; e <= n; ++e) ems.push_back({"e" + std::to_string(e), {1}});
    setlist({"X"}, ems);
    gen.nmax = 2;
    gen.rankc = 1;
    EXPECT_EQ(stopof([&] { calclnir(subems, 1); }),
              n == 90 ? "no stop" : "calclnir : too many end-members : 91 (max = 90)");
  }
}

// A calculation at capacity: the reactions of its last end-members are
// formed and their sets hold them. The first maxem - 3 end-members (of X) are
// excluded; the last three (of Y) pair up in three reactions, later one on
// the left.
TEST_F(ReactionTest, TableRunFormsReactionsOfTheLastEndMembers) {
  std::vector<std::pair<std::string, std::vector<int>>> ems;
  for (int e = 1; e <= maxem - 3; ++e) ems.push_back({"f" + std::to_string(e), {1, 0}});
  for (const char* name : {"A", "B", "C"}) ems.push_back({name, {0, 1}});
  setlist({"X", "Y"}, ems);
  nexclem = static_cast<int16>(maxem - 3);
  for (int k = 1; k <= nexclem; ++k) exclem[k] = static_cast<int16>(k);
  bool done = false;
  calcre(done);
  EXPECT_TRUE(done);
  ASSERT_EQ(rl.nreact, 3);
  EXPECT_EQ(rtext[1].view(), "1)  B = A");
  EXPECT_EQ(rtext[2].view(), "2)  C = A");
  EXPECT_EQ(rtext[3].view(), "3)  C = B");
  EXPECT_TRUE(BTst2(reactset[3], maxem) && BTst2(reactset[3], maxem - 1) && !BTst2(reactset[3], maxem - 2));
}

TEST_F(ReactionTest, WrongModeAndNoComponents) {
  cmode = nlecalc;
  bool done = true;
  EXPECT_EQ(stopof([&] { calcre(done); }), "calcre : mode 1 sent to the wrong place");
  outchannels = mconsole;
  setlist({}, {{"A", {}}, {"B", {}}});
  cmode = tablecalc;
  done = false;
  calcre(done);
  EXPECT_FALSE(done);  // left as it was
  EXPECT_EQ(console(), "\nno reactions in a system with no components?!\nshould not have got to here...\n");
}

}  // namespace
}  // namespace pg::reactiontest
