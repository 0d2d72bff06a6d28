// The three-component generator: fixed and clock seeding, the first draws
// worked out exactly, and the range of the draws.
#include <cmath>

#include <gtest/gtest.h>

#include "numeric/numeric.hpp"

namespace pg {
namespace {

TEST(NumericRandom, FixedSeedsAndTheFirstDraws) {
  seedrandom(true);
  EXPECT_EQ(seedx, 131);
  EXPECT_EQ(seedy, 137);
  EXPECT_EQ(seedz, 141);
  // Each draw: x := 171x mod 30269, y := 172y mod 30307, z := 170z mod 30323,
  // u := frac(x/30269 + y/30307 + z/30323). By hand, 171*131 = 22401,
  // 172*137 = 23564, 170*141 = 23970 (all below their moduli); the next seeds
  // are 171*22401 - 126*30269 = 16677, 172*23564 - 133*30307 = 22177,
  // 170*23970 - 134*30323 = 11618, then 6481, 26069, 4065. The fractions were
  // summed exactly with python's fractions.Fraction and the first 20 decimals
  // taken by integer division:
  //   F(22401,30269)+F(23564,30307)+F(23970,30323) - 2 = 0.30806330585052267886...
  struct draw { int32 x, y, z; real u; };
  const draw want[] = {
      {22401, 23564, 23970, 0.30806330585052267886L},
      {16677, 22177, 11618, 0.66584637890584689319L},
      {6481, 26069, 4065, 0.20833442454121911472L},
  };
  for (const draw& d : want) {
    real u = randomuniform();
    EXPECT_EQ(seedx, d.x);
    EXPECT_EQ(seedy, d.y);
    EXPECT_EQ(seedz, d.z);
    // Three rounded quotients near 1 and their sum: a few units of 2^-63.
    // Compared in extended precision (EXPECT_NEAR would compare doubles).
    EXPECT_LT(std::fabs(u - d.u), 1e-18L) << static_cast<double>(u);
  }
}

TEST(NumericRandom, ClockSeedsAreHourSecondAndMillisecondPlusOne) {
  // Retry until the clock reads the same before and after the seeding.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    clockreading before = readclock();
    seedrandom(false);
    clockreading after = readclock();
    if (before.hour != after.hour || before.second != after.second ||
        before.millisecond != after.millisecond)
      continue;
    EXPECT_EQ(seedx, before.hour + 1);
    EXPECT_EQ(seedy, before.second + 1);
    EXPECT_EQ(seedz, before.millisecond + 1);
    return;
  }
  FAIL() << "the clock never held still for one seeding";
}

TEST(NumericRandom, DrawsStayInTheHalfOpenUnitInterval) {
  seedrandom(true);
  real sum = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    real u = randomuniform();
    ASSERT_GE(u, 0);
    ASSERT_LT(u, 1);
    ASSERT_TRUE(seedx > 0 && seedy > 0 && seedz > 0);
    sum += u;
  }
  // The mean of n uniform draws has standard deviation 1/sqrt(12 n) ~ 6.5e-4.
  EXPECT_NEAR(sum / n, 0.5L, 0.004L);
}

}  // namespace
}  // namespace pg
