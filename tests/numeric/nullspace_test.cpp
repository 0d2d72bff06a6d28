// Integer rank and null space. Expected reactions are worked by hand through
// the fraction-free elimination; every appended reaction is also checked
// against the composition matrix here.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/numeric.hpp"
#include "tests/common/keep.hpp"
#include "tests/common/stops.hpp"

namespace pg {
namespace {

using rows = std::vector<std::vector<int32>>;

intmatrix m;  // argument matrix (large: kept out of the stack)

void fill(const rows& a) {
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < a[i].size(); ++j) m[i + 1][j + 1] = a[i][j];
}

int16 rankof(const rows& a) {
  fill(a);
  return echelonrank(m, static_cast<int16>(a.size()), static_cast<int16>(a[0].size()));
}

// Composition and reaction matrices of a calculation, with one guard row
// beyond the 150 reactions that nothing may touch. The program's own c and r
// are put back afterwards.
struct NumericNullspace : ::testing::Test {
  testutil::keep<decltype(c), decltype(r), decltype(rl.nreact), decltype(outchannels)> keep_{c, r, rl.nreact, outchannels};
  int16 cblock[maxcomp + 1][maxem + 1] = {};
  int16 rblock[maxreact + 2][maxem + 1] = {};
  void SetUp() override {
    c = cblock;
    r = rblock;
    rl.nreact = 0;
    integersnote.clear();
    outchannels = 0;
    for (int j = 0; j <= maxem; ++j) rblock[maxreact + 1][j] = 777;
  }
  void TearDown() override {
    for (int j = 0; j <= maxem; ++j) EXPECT_EQ(rblock[maxreact + 1][j], 777);
  }
  // Puts a into both c and the argument matrix; returns the rank.
  int16 run(const rows& a) {
    for (std::size_t i = 0; i < a.size(); ++i)
      for (std::size_t j = 0; j < a[i].size(); ++j) cblock[i + 1][j + 1] = static_cast<int16>(a[i][j]);
    fill(a);
    return nullspace(m, static_cast<int16>(a.size()), static_cast<int16>(a[0].size()));
  }
  std::vector<int> reaction(int k, int ncols) const {
    return std::vector<int>(&rblock[k][1], &rblock[k][1] + ncols);
  }
};

TEST(NumericEchelon, RankOfSmallMatrices) {
  struct rcase { rows a; int16 rank; };
  const rcase cases[] = {
      {{{0, 0, 0}, {0, 0, 0}}, 0},
      {{{1, 2, 3}, {2, 4, 6}}, 1},
      {{{0, 1}, {1, 0}}, 2},
      {{{2, 4, 0, 2, 6}, {1, 3, 1, 0, 2}, {3, 7, 1, 2, 8}}, 2},  // row 3 = row 1 + row 2
      {{{0, 0, 5}, {0, 0, 7}}, 1},                                // pivot in the last column
      {{{1, 1}, {1, 2}, {2, 3}, {5, 7}}, 2},                      // more rows than columns
      {{{6, 10, 15}, {10, 15, 6}, {15, 6, 10}}, 3},
  };
  for (const rcase& rc : cases) EXPECT_EQ(rankof(rc.a), rc.rank);

  // The caller's matrix is left as it was.
  fill({{2, 4}, {3, 5}});
  echelonrank(m, 2, 2);
  EXPECT_EQ(m[1][1], 2);
  EXPECT_EQ(m[2][2], 5);
}

TEST(NumericEchelon, NumbersBeyondThirtyTwoBitsAreRefused) {
  // Pivot 2 against (3, 2e9): 2 * 2000000000 - 3 * 1 does not fit 32 bits.
  outchannels = 0;
  integersnote.clear();  // no formulae read: no note
  EXPECT_EQ(stopof([] { rankof({{2, 1}, {3, 2000000000}}); }),
            "echelonrank : numbers in the elimination beyond the 32-bit range");
}

TEST_F(NumericNullspace, ReactionsOfSmallCompositions) {
  struct ncase {
    rows a;
    int16 rank;
    std::vector<std::vector<int>> reactions;  // in the order they are appended
  };
  const ncase cases[] = {
      // One component in three end-members: columns 3 then 2.
      {{{1, 1, 2}}, 1, {{-2, 0, 1}, {-1, 1, 0}}},
      // Column 3: -1/2 and -1/2 over the pivots, common multiple 2.
      {{{2, 0, 1}, {0, 2, 1}}, 2, {{-1, -1, 2}}},
      // Pivots 2 and 3: column 4 gives -1/2, -2/3 (L = 6), column 3 -1/2, -1/3.
      {{{2, 0, 1, 1}, {0, 3, 1, 2}}, 2, {{-3, -4, 0, 6}, {-3, -2, 6, 0}}},
      // First pivot found in row 2 (rows swap), negative pivot -2. Column 4:
      // -3/-2 and -1/1, L = lcm(-2, 1) = 2; column 2: only -1/-2 counts, and the
      // least common multiple of the single value -2 keeps its sign.
      {{{0, 0, 1, 1}, {-2, 1, 0, 3}}, 2, {{3, 0, -2, 2}, {-1, -2, 0, 0}}},
      // Rank 2 of 3 components, the pivot rows cleared above and below:
      // reduced rows (1, 0, -2, 3, 5) and (0, 1, 1, -1, -1).
      {{{2, 4, 0, 2, 6}, {1, 3, 1, 0, 2}, {3, 7, 1, 2, 8}},
       2,
       {{-5, 1, 0, 0, 1}, {-3, 1, 0, 1, 0}, {2, -1, 1, 0, 0}}},
      // Full column rank: nothing appended.
      {{{1, 0}, {0, 1}, {1, 1}}, 2, {}},
      // An end-member of no component: column 2 has a zero in the pivot row,
      // so no row gives a denominator, L = the multiple of no values = 0, and the
      // reaction appended for it is all zeros.
      {{{1, 0, 2}}, 1, {{-2, 0, 1}, {0, 0, 0}}},
  };
  for (const ncase& nc : cases) {
    SetUp();
    const int ncols = static_cast<int>(nc.a[0].size());
    EXPECT_EQ(run(nc.a), nc.rank);
    ASSERT_EQ(rl.nreact, static_cast<int16>(nc.reactions.size()));
    for (int k = 1; k <= rl.nreact; ++k) {
      EXPECT_EQ(reaction(k, ncols), nc.reactions[static_cast<std::size_t>(k - 1)]) << "reaction " << k;
      for (int j = ncols + 1; j <= maxem; ++j) ASSERT_EQ(rblock[k][j], 0);
    }
  }
}

TEST_F(NumericNullspace, ReactionsOfAMineralSystemBalance) {
  // Components MgO, SiO2, H2O, Al2O3 (rows) over quartz, forsterite,
  // enstatite (Mg2Si2O6), talc, brucite, chrysotile, periclase, corundum,
  // pyrope, kyanite, clinochlore (Mg5Al2Si3O10(OH)8) and water (columns).
  const rows a = {
      {0, 2, 2, 3, 1, 3, 1, 0, 3, 0, 5, 0},
      {1, 1, 2, 4, 0, 2, 0, 0, 3, 1, 3, 0},
      {0, 0, 0, 1, 1, 2, 0, 0, 0, 0, 4, 1},
      {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0},
  };
  const int ncols = 12;
  // Pivots: quartz (first non-zero of column 1 is in row 2), forsterite, talc,
  // corundum.
  EXPECT_EQ(run(a), 4);
  ASSERT_EQ(rl.nreact, 8);
  for (int k = 1; k <= rl.nreact; ++k) {
    std::vector<int> x = reaction(k, ncols);
    for (const auto& row : a) {
      long sum = 0;
      for (int j = 0; j < ncols; ++j) sum += long(row[static_cast<std::size_t>(j)]) * x[static_cast<std::size_t>(j)];
      EXPECT_EQ(sum, 0) << "reaction " << k;
    }
  }
  // Each reaction carries its own non-pivot column (12, 11, 10, 9, 7, 6, 5, 3
  // in that order) and none of the others, so the set is independent.
  const int free[] = {12, 11, 10, 9, 7, 6, 5, 3};
  for (int k = 1; k <= 8; ++k)
    for (int f : free) {
      bool own = f == free[k - 1];
      EXPECT_EQ(rblock[k][f] != 0, own) << "reaction " << k << " column " << f;
    }
}

TEST_F(NumericNullspace, FailuresStopTheRun) {
  // The argument matrix must be the composition matrix: (1, 1, 3) against
  // c = (1, 1, 2) gives (-3, 0, 1), which does not balance c.
  cblock[1][1] = 1;
  cblock[1][2] = 1;
  cblock[1][3] = 2;
  fill({{1, 1, 3}});
  EXPECT_EQ(stopof([] { nullspace(m, 1, 3); }), "nullspace : reaction doesn't balance");
  EXPECT_EQ(rl.nreact, 0);

  // Pivots 2 and 3 with 30001 in column 3: -30001/2 and -1/3, L = 6, so the
  // coefficient of end-member 1 is -90003.
  SetUp();
  EXPECT_EQ(stopof([&] { run({{2, 0, 30001}, {0, 3, 1}}); }),
            "nullspace : reaction coefficient -90003 is beyond the 16-bit range");

  // Pivots 200 and 199: their common multiple 39800, the coefficient of
  // end-member 3, does not fit 16 bits.
  SetUp();
  EXPECT_EQ(stopof([&] { run({{200, 0, 1}, {0, 199, 1}}); }),
            "nullspace : reaction coefficient 39800 is beyond the 16-bit range");

  // The note of the formulae the matrix was built from follows such a stop.
  SetUp();
  integersnote = "the formula of kx (pg-ds5f.txt line 12: Si 0.1234 is 617/5000)";
  EXPECT_EQ(stopof([&] { run({{200, 0, 1}, {0, 199, 1}}); }),
            "nullspace : reaction coefficient 39800 is beyond the 16-bit range; the formula of kx (pg-ds5f.txt "
            "line 12: Si 0.1234 is 617/5000)");
  integersnote.clear();
}

TEST_F(NumericNullspace, AFullReactionMatrixStopsTheRun) {
  // Two reactions with room for one: the first fills row 150, the second
  // stops the run; the guard row 151 stays untouched (checked in TearDown).
  rl.nreact = maxreact - 1;
  cblock[1][1] = 1;
  cblock[1][2] = 1;
  cblock[1][3] = 2;
  fill({{1, 1, 2}});
  EXPECT_EQ(stopof([] { nullspace(m, 1, 3); }),
            "nullspace : more than 150 reactions: the reaction matrix is full");
  EXPECT_EQ(rl.nreact, maxreact);
  EXPECT_EQ(reaction(maxreact, 3), (std::vector<int>{-2, 0, 1}));
}

}  // namespace
}  // namespace pg
