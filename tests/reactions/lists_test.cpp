// One independent set of reactions among all end-members, their sizes, and
// what is written of them on each channel.
#include "reactions_fixture.hpp"

namespace pg::reactiontest {
namespace {

constexpr int o = 2, lg = 3, it = 5, px = 6;

// rdiv = round-half-even((sum over products of n v - sum over reactants of n v)/2)
// for a = x^n: with amounts 1 and 2 the reaction is 2a = b (or b = 2a), 3/2
// rounds to 2; with equal amounts a = b gives 2/2 = 1, and with n = 2 for
// both (2 + 2)/2 = 2.
TEST_F(ReactionTest, AllReactionsSizes) {
  struct caseof {
    int amountb;
    real power;
    std::vector<int> reaction;  // up to sign
    int rdiv;
  };
  const caseof cases[] = {{2, 1, {2, -1}, 2}, {1, 1, {1, -1}, 1}, {1, 2, {1, -1}, 2}};
  for (const caseof& t : cases) {
    setlist({"X"}, {{"a", {1}}, {"b", {t.amountb}}});
    rl.actpower[1] = rl.actpower[2] = t.power;
    ASSERT_TRUE(allreactions());
    ASSERT_EQ(rl.nreact, 1);
    const std::vector<int> neg = {-t.reaction[0], -t.reaction[1]};
    EXPECT_TRUE(row(1) == t.reaction || row(1) == neg) << t.amountb;
    EXPECT_EQ(rdiv[1], t.rdiv) << t.amountb << " " << static_cast<double>(t.power);
  }
  // nothing more is written without incnler
  EXPECT_EQ(console(), "");
  for (int ch = 2; ch <= 6; ++ch) EXPECT_EQ(channel(ch), "") << ch;
}

TEST_F(ReactionTest, AllReactionsNoneAmongIndependentEndMembers) {
  setlist({"SiO2", "Al2O3"}, {{"cor", {0, 1}}, {"q", {1, 0}}});
  scriptvalues.smath = scriptvalues.incnler = yes;
  EXPECT_FALSE(allreactions());
  EXPECT_EQ(rl.nreact, 0);
  const std::string block = "\n** no reactions\n\ncor      0   1\nq        1   0\n";
  EXPECT_EQ(console(), block);
  EXPECT_EQ(channel(o), block);
  EXPECT_EQ(channel(lg), block);
  EXPECT_EQ(channel(it) + channel(px), "");
  calcset.dogminflag = yes;
  EXPECT_FALSE(allreactions());
  EXPECT_EQ(console(), "");
}

// ky = cor + q is the one reaction among ky, cor and q. The texts go to the
// initial-tables file with incnler, the lists to the drawing-program file
// with smath as well.
TEST_F(ReactionTest, AllReactionsListings) {
  struct caseof {
    controlboolean incnler, smath;
    bool texts, lists;
  };
  const caseof cases[] = {{no, yes, false, false}, {yes, no, true, false}, {yes, yes, true, true}};
  for (const caseof& t : cases) {
    setlist({"SiO2", "Al2O3"}, {{"ky", {1, 1}}, {"cor", {0, 1}}, {"q", {1, 0}}});
    scriptvalues.incnler = t.incnler;
    scriptvalues.smath = t.smath;
    ASSERT_TRUE(allreactions());
    EXPECT_EQ(row(1), (std::vector<int>{-1, 1, 1}));
    EXPECT_EQ(channel(it), t.texts ? "\n1)  ky = cor + q\n" : "");
    EXPECT_EQ(channel(px), t.lists ? "\n\n"
                                     "name = {\"ky\",\"cor\",\"q\"};\n\n"
                                     "c =   {{  1,   1},\n"
                                     "       {  0,   1},\n"
                                     "       {  1,   0}};\n\n"
                                     "div =  {  1,   1};\n\n"
                                     "(*   ky  cor    q   *)\n\n"
                                     "re = {{ -1,   1,   1}};\n\n"
                                   : "");
    EXPECT_EQ(console() + channel(o) + channel(lg), "");
  }
}

// 152 end-members of one component have 151 independent reactions, one more
// than the reaction matrix holds; 151 of them fill it exactly.
TEST_F(ReactionTest, AllReactionsBeyondTheReactionMatrix) {
  std::vector<std::pair<std::string, std::vector<int>>> ems;
  for (int e = 1; e <= 151; ++e) ems.push_back({"e" + std::to_string(e), {1}});
  setlist({"X"}, ems);
  EXPECT_EQ(stopof([] { allreactions(); }), "no stop");
  EXPECT_EQ(rl.nreact, 150);
  ems.push_back({"e152", {1}});
  setlist({"X"}, ems);
  EXPECT_EQ(stopof([] { allreactions(); }), "nullspace : more than 150 reactions: the reaction matrix is full");
}

}  // namespace
}  // namespace pg::reactiontest
