// Quantiles of the chi-square distribution, against closed forms and the
// printed table of the 95 % points.
#include <cmath>

#include <gtest/gtest.h>

#include "numeric/numeric.hpp"

namespace pg {
namespace {

// Two degrees of freedom: F(x) = 1 - exp(-x/2), so x = -2 ln(1 - p). One:
// F(x) = erf(sqrt(x/2)), so x = z^2 with z the (1 + p)/2 normal quantile,
// 1.959963984540054 for p = 0.95.
TEST(ChiSquare, QuantilesOfClosedForm) {
  for (real p : {0.05L, 0.5L, 0.95L, 0.999L})
    EXPECT_NEAR(static_cast<double>(chisquarequantile(p, 2)), static_cast<double>(-2 * std::log(1 - p)), 1e-12) << p;
  const double z = 1.959963984540054;
  EXPECT_NEAR(static_cast<double>(chisquarequantile(0.95L, 1)), z * z, 1e-12);
  // k = 4: F(x) = 1 - exp(-x/2)(1 + x/2); at x = 9.487729036781154 it is 0.95.
  const double x4 = 9.487729036781154;
  EXPECT_NEAR(1 - std::exp(-x4 / 2) * (1 + x4 / 2), 0.95, 1e-15);
  EXPECT_NEAR(static_cast<double>(chisquarequantile(0.95L, 4)), x4, 1e-11);
}

// The 95 % points as printed in statistical tables (three decimals), for
// both branches of the incomplete gamma function (series below x = a + 1,
// continued fraction above), up to the 19 degrees of freedom of 20 reactions.
TEST(ChiSquare, NinetyFivePercentPointsOfTheTables) {
  const double table[] = {3.841,  5.991,  7.815,  9.488,  11.070, 12.592, 14.067, 15.507, 16.919, 18.307,
                          19.675, 21.026, 22.362, 23.685, 24.996, 26.296, 27.587, 28.869, 30.144};
  for (int k = 1; k <= 19; ++k)
    EXPECT_NEAR(static_cast<double>(chisquarequantile(0.95L, k)), table[k - 1], 0.0005) << k;
}

}  // namespace
}  // namespace pg
