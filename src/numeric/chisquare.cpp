// The chi-square distribution: its quantiles, from the regularised lower
// incomplete gamma function P(a, x) = gamma(a, x) / Gamma(a), since the
// chi-square distribution of k degrees of freedom has F(x) = P(k/2, x/2).

#include <cmath>

#include "common/io.hpp"
#include "numeric/numeric.hpp"

namespace pg {

namespace {

// P(a, x) for a > 0, x >= 0: the series sum x^n / (a (a+1) ... (a+n)) below
// x = a + 1, above it 1 - Q(a, x) with Q by its continued fraction (modified
// Lentz), each to the precision of a long double.
real lowergammaratio(real a, real x) {
  if (x <= 0) return 0;
  const real front = std::exp(a * std::log(x) - x - std::lgamma(a));
  constexpr real tiny = 1e-4000L;
  constexpr real eps = 1e-19L;
  if (x < a + 1) {
    real term = 1 / a, sum = term;
    for (int n = 1; n < 10000 && std::fabs(term) > eps * std::fabs(sum); ++n) {
      term *= x / (a + n);
      sum += term;
    }
    return sum * front;
  }
  real b = x + 1 - a, c = 1 / tiny, d = 1 / b, h = d;
  for (int n = 1; n < 10000; ++n) {
    const real an = -n * (n - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < tiny) d = tiny;
    c = b + an / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    const real step = d * c;
    h *= step;
    if (std::fabs(step - 1) < eps) break;
  }
  return 1 - front * h;
}

}  // namespace

real chisquarequantile(real p, int k) {
  if (!(p > 0 && p < 1) || k < 1) bombout("chisquarequantile", "p not in 0 to 1, or k below 1", myfault);
  const real a = k / 2.0L;
  // F rises from 0 to 1: a bracket [lo, hi] of the quantile, then halving.
  real lo = 0, hi = k + 10.0L;
  while (lowergammaratio(a, hi / 2) < p) hi *= 2;
  for (int i = 0; i < 200 && hi - lo > 1e-18L * hi; ++i) {
    const real mid = (lo + hi) / 2;
    (lowergammaratio(a, mid / 2) < p ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

}  // namespace pg
