// Whole-number and rational arithmetic: tables of cases worked by hand, and the
// refusals where a value would not fit its integer field.
#include <cmath>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/numeric.hpp"
#include "tests/common/console_fixture.hpp"
#include "tests/common/stops.hpp"

namespace pg {
namespace {

// 1-based list from the given values.
std::vector<int32> list1(std::vector<int32> v) {
  v.insert(v.begin(), 0);
  return v;
}

TEST(NumericArithmetic, GcdAndLcmOfPairs) {
  struct pair { int32 a, b, gcd, lcm; };
  const pair cases[] = {
      {0, -6, 6, 0},    {-12, 18, 6, 36}, {5, 0, 5, 0},   {0, 7, 7, 0},
      {4, 6, 2, 12},    {-4, 6, 2, 12},   {3, 3, 3, 3},   {-3, -3, 3, -3},  // a = b: b itself
      {17, 5, 1, 85},   {-6, -4, 2, 12},  {INT_MIN, 6, 2, 0},
  };
  for (const pair& p : cases) {
    SCOPED_TRACE(std::to_string(p.a) + ", " + std::to_string(p.b));
    EXPECT_EQ(gcd(p.a, p.b), p.gcd);
    if (p.a != INT_MIN) {
      EXPECT_EQ(lcm(p.a, p.b), p.lcm);
    }
  }
  // 2^31 and 65536 x 65535 do not fit 32 bits.
  EXPECT_EQ(stopof([] { gcd(INT_MIN, 0); }), "gcd : result beyond the 32-bit range");
  EXPECT_EQ(stopof([] { lcm(65536, 65535); }), "lcm : result beyond the 32-bit range");
}

TEST(NumericArithmetic, GcdAndLcmOfLists) {
  auto one = list1({-4});
  EXPECT_EQ(gcdlist(one.data(), 1), -4);  // a single value keeps its sign
  auto two = list1({6, -9});
  EXPECT_EQ(gcdlist(two.data(), 2), 3);
  auto three = list1({4, 6, 8});
  EXPECT_EQ(gcdlist(three.data(), 3), 2);
  auto mixed = list1({0, -12, 18, 30});
  EXPECT_EQ(gcdlist(mixed.data(), 4), 6);
  std::vector<int32> many(222, 2);
  EXPECT_EQ(gcdlist(many.data(), 220), 2);
  EXPECT_EQ(gcdlist(many.data(), 221), 0);  // beyond a list
  EXPECT_EQ(gcdlist(many.data(), 0), 0);

  auto l = list1({2, 3, 4});
  EXPECT_EQ(lcmlist(l.data(), 3), 12);
  auto neg = list1({-2});
  EXPECT_EQ(lcmlist(neg.data(), 1), -2);
  auto signs = list1({-2, 3});
  EXPECT_EQ(lcmlist(signs.data(), 2), 6);
  EXPECT_EQ(lcmlist(l.data(), 0), 0);
  auto big = list1({128, 255});  // 32640 still fits 16 bits
  EXPECT_EQ(lcmlist(big.data(), 2), 32640);
}

TEST(NumericArithmetic, LcmlistRefusesValuesBeyondSixteenBits) {
  auto over = list1({200, 199});  // 39800
  EXPECT_EQ(stopof([&] { lcmlist(over.data(), 2); }),
            "lcmlist : common multiple 39800 is beyond the 16-bit range");
  auto first = list1({40000, 1});
  EXPECT_EQ(stopof([&] { lcmlist(first.data(), 2); }),
            "lcmlist : common multiple 40000 is beyond the 16-bit range");
}

TEST(NumericArithmetic, Rationalise) {
  struct rcase { std::vector<real> x, want; int32 lcd; };
  const rcase cases[] = {
      {{0.5L, 0.25L, 1}, {2, 1, 4}, 4},
      {{1.0L / 3, 2.0L / 3}, {1, 2}, 3},
      {{-2.5L, 1, 0}, {-5, 2, 0}, 2},
      {{0.1L, 1.5L, 7}, {1, 15, 70}, 10},
  };
  for (const rcase& rc : cases) {
    std::vector<real> x(rc.x);
    x.insert(x.begin(), 0);
    int32 lcd = -1;
    rationalise(x.data(), static_cast<int16>(rc.x.size()), lcd);
    EXPECT_EQ(lcd, rc.lcd);
    for (std::size_t i = 0; i < rc.want.size(); ++i) EXPECT_EQ(x[i + 1], rc.want[i]) << i;
  }
}

// Amounts written to four decimals (and fewer) stand for the fraction of
// denominator 12 or less within the tolerance 0.001 of them; fractions
// worked by hand, e.g. 11/6 = 1.833333, 0.0833 is 1/12 less 3.3e-5, 1/13 =
// 0.0769 lies 0.0064 from 1/12, 0.335 lies 0.0017 from 1/3.
TEST(NumericArithmetic, SimpleFraction) {
  struct fcase { real x; real p, q; };  // q 0: no simple fraction
  const fcase cases[] = {
      {0.3333L, 1, 3},  {1.3333L, 4, 3}, {0.1667L, 1, 6},   {-1.8333L, -11, 6}, {0.2857L, 2, 7},
      {0.1429L, 1, 7},  {0.5714L, 4, 7}, {0.0833L, 1, 12},  {2.0004L, 2, 1},    {0.0004L, 0, 1},
      {0.334L, 1, 3},   {0.5L, 1, 2},    {0.0769L, 0, 0},   {0.335L, 0, 0},     {0.1234L, 0, 0},
  };
  for (const fcase& c : cases) {
    const std::optional<real> f = simplefraction(c.x, 1e-3L);
    if (c.q == 0) {
      EXPECT_FALSE(f.has_value()) << c.x;
      continue;
    }
    ASSERT_TRUE(f.has_value()) << c.x;
    EXPECT_EQ(*f, c.p / c.q) << c.x;
  }
}

TEST(NumericArithmetic, TenToAWholePower) {
  for (int n = -10; n <= 10; ++n) {
    // Independent reference: 10^n by the library's power function.
    real want = std::pow(10.0L, static_cast<real>(n));
    EXPECT_NEAR(tentopower(static_cast<int16>(n)), want, want * 1e-18L) << n;
  }
  EXPECT_EQ(tentopower(-10), 1e-10L);
  EXPECT_EQ(tentopower(0), 1);
  EXPECT_EQ(stopof([] { tentopower(11); }), "tentopower : stuffed");
  EXPECT_EQ(stopof([] { tentopower(-11); }), "tentopower : stuffed");
}

// The stop as the user sees it on the console.
struct NumericArithmeticConsole : testutil::ConsoleTest {};

TEST_F(NumericArithmeticConsole, TenToAPowerBeyondTheTableBombs) {
  feed("\n");
  EXPECT_THROW(tentopower(11), ProgramEnd);
  EXPECT_EQ(console(), "\n\n BOMBED in tentopower : stuffed\n\n\nhit return to exit program\n");
}

TEST(NumericArithmetic, RationalPower) {
  struct pcase { int16 m, n; real x, want; };
  const pcase cases[] = {
      {2, 1, -3, 9},      // by multiplication, so x may be negative
      {1, 2, 4, 2},       {3, 2, 4, 8},      {1, 1, -7, -7},    {0, 1, -2, 1},
      {3, 1, -2, -8},     {7, 1, -1.5L, -17.0859375L},          {8, 1, 2, 256},
      {5, 1, 3, 243},     {6, 1, -2, 64},    {4, 1, 1.5L, 5.0625L},
      {-1, 1, 4, 0.25L},  {9, 1, 2, 512},    {1, 3, 8, 2},      {-2, 3, 8, 0.25L},
      {2, 4, 9, 3},
      // x <= 0 where the value exists.
      {1, 3, 0, 0},       {0, 3, 0, 1},      {4, 2, -3, 9},     {-1, 1, -4, -0.25L},
  };
  for (const pcase& p : cases)
    EXPECT_NEAR(rationalpower(p.m, p.n, p.x), p.want, 1e-17L * std::fabs(p.want) + 1e-18L)
        << p.m << "/" << p.n << " of " << static_cast<double>(p.x);

  EXPECT_EQ(stopof([] { rationalpower(1, 3, -8); }),
            "rationalpower : negative number raised to a fractional power");
  EXPECT_EQ(stopof([] { rationalpower(-1, 2, 0); }),
            "rationalpower : zero raised to a negative power");
  EXPECT_EQ(stopof([] { rationalpower(1, 0, 2); }),
            "rationalpower : exponent with a zero denominator");
}

}  // namespace
}  // namespace pg
