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

// Beyond 16 bits the running multiple comes back as it stands (200 x 199 =
// 39800; 40000 at once), for the caller to refuse naming what it computes.
TEST(NumericArithmetic, LcmlistBeyondSixteenBitsComesBack) {
  auto over = list1({200, 199, 7});
  EXPECT_EQ(lcmlist(over.data(), 3), 39800);
  auto first = list1({40000, 3});
  EXPECT_EQ(lcmlist(first.data(), 2), 40000);
  auto wide = list1({30000, 2147483647});  // 64-bit arithmetic: no 32-bit stop
  EXPECT_EQ(lcmlist(wide.data(), 2), 64424509410000LL);
}

// A formula amount of d decimals (d >= 2, the zeros that end it not
// counted) stands for the fraction p/q of the smallest q up to sqrt(10^d)
// within half a unit of its last decimal; any other is taken as written.
// Expected values by brute force over q = 1 .. isqrt(10^d) in exact
// rationals (Python's fractions), d counted on the spelling without its
// ending zeros: 0.3340 is 0.334, 1/3 less 0.00067, beyond 0.0005, so
// 167/500; 0.4995 999/2000; 0.0769 is 1/13 = 0.076923 rounded (q 13 <=
// 100); 0.12 is 3/25, 1/8 = 0.125 lying half a unit away, not within; one
// decimal (0.3) tells no third. Padded with zeros an amount stands for what
// it stands for unpadded: 0.2857000 and 0.28570 2/7 as 0.2857, 0.3330 1/3
// as 0.333, 0.3300 1/3 as 0.33, 0.1400 1/7 as 0.14.
TEST(NumericArithmetic, SimpleFraction) {
  struct fcase {
    const char* word;
    std::int64_t p, q;
  };
  const fcase cases[] = {
      {"0.3333", 1, 3},     {"1.3333", 4, 3},      {"0.1667", 1, 6},         {"-1.8333", -11, 6},
      {"0.2857", 2, 7},     {"0.1429", 1, 7},      {"0.0833", 1, 12},        {"0.0769", 1, 13},
      {"0.1538", 2, 13},    {"0.3846", 5, 13},     {"0.0714", 1, 14},        {"0.333333", 1, 3},
      {"0.142857", 1, 7},   {"0.14285714", 1, 7},  {"3.333e-1", 1, 3},       {"0.67", 2, 3},
      {"0.33", 1, 3},       {"1.67", 5, 3},        {"0.667", 2, 3},          {"1.667", 5, 3},
      {"0.22", 2, 9},       {"0.3340", 167, 500},  {"0.334", 167, 500},      {"0.4995", 999, 2000},
      {"0.3330", 1, 3},     {"2.0004", 5001, 2500}, {"0.0004", 1, 2500},    {"0.335", 67, 200},
      {"0.1234", 617, 5000}, {"0.12345", 2469, 20000}, {"0.09", 9, 100},     {"0.12", 3, 25},
      {"0.125", 1, 8},      {"0.3", 3, 10},        {"0.30", 3, 10},          {"0.5", 1, 2},
      {"+0.25", 1, 4},      {"2", 2, 1},           {"1.5e2", 150, 1},        {"0.0000", 0, 1},
      {"0.2857000", 2, 7},  {"0.28570", 2, 7},     {"0.1429000", 1, 7},      {"0.7143000", 5, 7},
      {"0.3300", 1, 3},     {"0.1400", 1, 7},      {"0.14", 1, 7},           {"2.0004000", 5001, 2500},
      {"0.50000", 1, 2},    {"28.570e-2", 2, 7},   {"0.33400", 167, 500},
  };
  for (const fcase& c : cases) {
    const fraction f = simplefraction(c.word);
    EXPECT_EQ(f.p, c.p) << c.word;
    EXPECT_EQ(f.q, c.q) << c.word;
  }
  // beyond 12 decimals the amount is read to 12; from 10^18 on none is held
  EXPECT_EQ(simplefraction("0.33333333333333333333"), (fraction{1, 3}));
  EXPECT_EQ(simplefraction("0.0000000000001"), (fraction{0, 1}));
  EXPECT_EQ(simplefraction("1e18").q, 0);
  EXPECT_EQ(simplefraction("x").q, 0);
}

// Exact sums of fractions, as the composition matrix and the balance of a
// typed reaction take them: 500 x 167/500 - 167 = 0; 1/3 - 3 x 1/9 = 0;
// 2/3 over 2 cations is 1/3; a sum beyond 64 bits is none.
TEST(NumericArithmetic, FractionSums) {
  EXPECT_EQ(addmultiple(fraction{-167, 1}, 500, fraction{167, 500}), (fraction{0, 1}));
  EXPECT_EQ(addmultiple(fraction{1, 3}, -3, fraction{1, 9}), (fraction{0, 1}));
  EXPECT_EQ(addmultiple(fraction{5, 3}, -2, fraction{1, 3}), (fraction{1, 1}));
  EXPECT_EQ(divided(fraction{2, 3}, 2), (fraction{1, 3}));
  EXPECT_EQ(addmultiple(fraction{1, 3000000000000LL}, 1, fraction{1, 7000000000001LL}).q, 0);
  EXPECT_EQ(addmultiple(fraction{0, 0}, 1, fraction{1, 2}).q, 0);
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
