// Reaction algebra in reals: compositions of solution phases, the reaction
// among phases of given compositions, and its text.
#include <cstring>

#include "reactions_fixture.hpp"
#include "thermo/phaserec.hpp"

namespace pg::reactiontest {
namespace {

namestrings namesof(std::initializer_list<const char*> list) {
  namestrings s;
  int i = 0;
  for (const char* n : list) s[++i] = n;
  return s;
}

// Integers round(10 c/amin) for the large coefficients, the sign for those
// between 1e-7 and 0.001 of the largest: (20, -10, -10), all tens;
// (15, -10), not all tens; (-10, 1), the small one shown as "0".
TEST(ReactionText, WholeCoefficientsFromReals) {
  struct caseof {
    std::vector<real> coef;
    const char* text;
  };
  const caseof cases[] = {
      {{2, -1, -1}, "B + C = 2A"},
      {{1.5L, -1}, "10B = 15A"},
      {{-1, 0.0005L}, "10A = 0B"},
      {{-0.5L, 0, 1e-9L, 0.25L}, "2A = D"},  // 1e-9 is not significant, 0 is absent
  };
  const namestrings names = namesof({"A", "B", "C", "D"});
  for (const caseof& t : cases) {
    emvector coef{};
    for (std::size_t i = 0; i < t.coef.size(); ++i) coef[i + 1] = t.coef[i];
    EXPECT_EQ(reactiontext(coef, names, static_cast<int16>(t.coef.size())), t.text);
  }
}

class RealReaction : public ReactionTest {
 protected:
  emvector solve(std::vector<std::vector<real>> rows) {
    realcmatrix m{};
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t j = 0; j < rows[i].size(); ++j) m[i + 1][j + 1] = rows[i][j];
    emvector coef;
    coef.fill(9);
    realreaction(m, static_cast<int16>(rows.size()), static_cast<int16>(rows[0].size()), coef);
    return coef;
  }
};

TEST_F(RealReaction, ThreePhasesOfTwoComponents) {
  rl.nem = 5;
  // X, Y, XY2: the third column is never exchanged and gets -1: XY2 = X + 2Y
  emvector coef = solve({{1, 0, 1}, {0, 1, 2}});
  EXPECT_NEAR(coef[1], 1, 1e-15L);
  EXPECT_NEAR(coef[2], 2, 1e-15L);
  EXPECT_EQ(coef[3], -1);
  EXPECT_EQ(coef[4], 0);
  EXPECT_EQ(coef[5], 0);
  // columns (1, 1), (2, 2), (1, 0): after the first pivot the second column
  // is 0 below it, so the third takes its place and the second is pivoted
  // last: 2 (1, 1) = (2, 2) with the third phase not involved
  coef = solve({{1, 2, 1}, {1, 2, 0}});
  EXPECT_NEAR(coef[1], 2, 1e-15L);
  EXPECT_EQ(coef[2], -1);
  EXPECT_NEAR(coef[3], 0, 1e-15L);
  // two independent phases of two components
  EXPECT_EQ(stopof([&] { solve({{1, 0}, {0, 1}}); }), "realreaction : no reaction - WHY");
}

// A binary phase with p(1) = 1 - x and p(2) = x, its variable at position 3
// of the unknowns (after P and T): composition (1 - x) c1 + x c2, amounts
// over the divisors.
TEST_F(ReactionTest, CompositionOfASolutionPhase) {
  setlist({"MgO", "FeO", "SiO2"}, {}, {1, 1, 2});
  ptype1& ph = prec1[1];
  std::memset(static_cast<void*>(&ph), 0, sizeof ph);
  ph.nend = 2;
  const int16 comp1[] = {2, 0, 4}, comp2[] = {0, 2, 4};  // en, fs with SiO2 over 2
  for (int i = 1; i <= 3; ++i) {
    ph.em[1].comp[i] = comp1[i - 1];
    ph.em[2].comp[i] = comp2[i - 1];
  }
  for (int j = 1; j <= 2; ++j) {
    termtype& t = ph.p[j];
    t.n = 1;
    t.sx[1].factor = 1;
    t.sx[1].n = 1;
    xtermtype& f = t.sx[1].x[1];
    f.cnum = j == 1 ? 1 : 0;
    f.cden = 1;
    f.nf = 1;
    f.fnum[1] = j == 1 ? -1 : 1;
    f.fden[1] = 1;
    f.fvar[1] = 1;
  }
  real x[6] = {0, 10, 900, 0.3L, 0, 0};
  real comp[maxcomp + 1];
  phasecomp(1, 3, x, comp);
  EXPECT_NEAR(comp[1], 0.7L * 2, 1e-18L);
  EXPECT_NEAR(comp[2], 0.3L * 2, 1e-18L);
  EXPECT_NEAR(comp[3], 2, 1e-18L);
  std::memset(static_cast<void*>(&ph), 0, sizeof ph);
}

}  // namespace
}  // namespace pg::reactiontest
