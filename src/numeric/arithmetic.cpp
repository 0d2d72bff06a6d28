// Integer and rational arithmetic: greatest common divisors and least common
// multiples of pairs and lists, whole-number vectors with the ratios of a real
// vector, the simple fraction a real stands for, ten to a whole power, and a
// real to a rational power.
//
// Values that would not fit their integer field stop the run with a message
// instead of wrapping.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "common/io.hpp"
#include "common/textread.hpp"
#include "numeric/numeric.hpp"

namespace pg {

namespace {

constexpr std::int64_t int32max = 2147483647;

int32 fitint32(const char* procname, std::int64_t v) {
  if (v > int32max || v < -int32max - 1)
    bombout(procname, "result beyond the 32-bit range", yourfault);
  return static_cast<int32>(v);
}

}  // namespace

int32 gcd(int32 a, int32 b) {
  // Euclid on the absolute values, widened so that |-2^31| is representable.
  std::int64_t x = std::llabs(static_cast<std::int64_t>(a));
  std::int64_t y = std::llabs(static_cast<std::int64_t>(b));
  while (y != 0) {
    std::int64_t t = x % y;
    x = y;
    y = t;
  }
  return fitint32("gcd", x);
}

int32 gcdlist(const int32* v, int16 n) {
  if (n == 1) return v[1];
  if (n == 2) return gcd(v[1], v[2]);
  if (n < 3 || n > maxcomb) return 0;
  int32 g = gcd(v[n], 0);
  for (int i = n - 1; i >= 1 && g != 1; --i) g = gcd(v[i], g);
  return g;
}

int32 lcm(int32 a, int32 b) {
  if (a == 0 || b == 0) return 0;
  if (a == b) return b;
  // b / gcd is a whole number, so the product is exact in 64 bits; that is the
  // rounded quotient of the extended-real formula.
  std::int64_t q = static_cast<std::int64_t>(b) / gcd(a, b) * a;
  return fitint32("lcm", q < 0 ? -q : q);
}

std::int64_t lcmlist(const int32* v, int16 n) {
  if (n < 1) return 0;
  std::int64_t running = v[1];
  for (int i = 2; i <= n && running >= -32768 && running <= 32767; ++i) {
    const std::int64_t b = v[i];
    if (running == 0 || b == 0)
      running = 0;
    else if (running != b)
      running = std::llabs(b / std::gcd(running, b) * running);
    else
      running = b;
  }
  return running;
}

bool simplefraction(real x, real tol, int16 maxden, int32& p, int16& q) {
  for (int16 d = 1; d <= maxden; ++d) {
    const real n = std::nearbyint(x * d);
    if (std::fabs(x - n / d) <= tol && std::fabs(n) <= 2147483647.0L) {
      p = static_cast<int32>(n);
      q = d;
      return true;
    }
  }
  return false;
}

namespace {

using int128 = __int128;
constexpr int128 int64max = INT64_MAX;

int128 gcd128(int128 a, int128 b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    const int128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// p/q in lowest terms, none beyond 64 bits.
fraction reduced(int128 p, int128 q) {
  if (q < 0) {
    p = -p;
    q = -q;
  }
  const int128 g = gcd128(p, q);
  if (g > 1) {
    p /= g;
    q /= g;
  }
  if (q == 0 || q > int64max || p > int64max || p < -int64max) return fraction{0, 0};
  return fraction{static_cast<std::int64_t>(p), static_cast<std::int64_t>(q)};
}

// The fraction of the smallest denominator strictly between a/b and c/d
// (0 <= a/b < c/d; d 0: no upper end), by the continued fractions of the
// ends: the integer after a/b when it lies below c/d, else the integer part
// k plus one over the simplest number between the inverses of the parts
// beyond k (the smallest denominator and numerator go together).
fraction simplestbetween(int128 a, int128 b, int128 c, int128 d) {
  const int128 k = a / b;
  if (d == 0 || (k + 1) * d < c) return reduced(k + 1, 1);
  // k < a/b... or a/b = k: x = k + 1/y with d/(c - k d) < y < b/(a - k b)
  const fraction y = simplestbetween(d, c - k * d, b, a - k * b);
  if (y.q == 0) return y;
  return reduced(k * y.p + y.q, y.p);
}

// floor(sqrt(10^n))
int128 rootpowerten(int n) {
  int128 t = 1;
  for (int i = 0; i < n; ++i) t *= 10;
  int128 r = 1;
  while ((r + 1) * (r + 1) <= t) r *= 2;
  int128 lo = r / 2, hi = r;  // lo^2 <= t < (hi + 1)^2
  while (lo < hi) {
    const int128 mid = (lo + hi + 1) / 2;
    if (mid * mid <= t)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

}  // namespace

fraction addmultiple(const fraction& a, std::int64_t m, const fraction& b) {
  if (a.q == 0 || b.q == 0) return fraction{0, 0};
  return reduced(static_cast<int128>(a.p) * b.q + static_cast<int128>(m) * b.p * a.q,
                 static_cast<int128>(a.q) * b.q);
}

fraction divided(const fraction& a, std::int64_t m) {
  if (a.q == 0) return a;
  return reduced(a.p, static_cast<int128>(a.q) * m);
}

fraction simplefraction(bool neg, const decimalnumber& d) {
  if (d.digits.empty()) return fraction{0, 1};
  const int32 top = d.magnitude();  // the value lies below 10^(top + 1)
  if (top >= 18) return fraction{0, 0};
  // n = value x 10^places: at most 12 decimals, and n below 10^18. The
  // decimals are those of the value, the zeros that end it not counted
  // (finish dropped them), so that 0.2857, 0.28570 and 0.2857000 are one.
  int32 places = d.exp < 0 ? -d.exp : 0;
  places = std::min(places, std::min<int32>(12, 17 - top));
  int128 n = 0;
  const int32 last = d.exp + places;  // the place of the last digit, in units of 10^-places
  const int32 ndigits = static_cast<int32>(d.digits.size());
  const int32 kept = last >= 0 ? ndigits : ndigits + last;  // digits at or above 10^-places
  for (int32 i = 0; i < kept; ++i) n = n * 10 + (d.digits[static_cast<std::size_t>(i)] - '0');
  for (int32 i = 0; i < last; ++i) n *= 10;
  if (kept < ndigits && kept >= 0 && d.digits[static_cast<std::size_t>(kept)] >= '5') ++n;  // cut: half up
  int128 D = 1;
  for (int32 i = 0; i < places; ++i) D *= 10;
  fraction f = reduced(n, D);
  if (places >= 2 && n > 0) {
    // p/q with |n/D - p/q| < 1/(2D): strictly between (2n - 1)/2D and (2n + 1)/2D
    const fraction s = simplestbetween(2 * n - 1, 2 * D, 2 * n + 1, 2 * D);
    if (s.q != 0 && s.q <= rootpowerten(places)) f = s;
  }
  if (neg) f.p = -f.p;
  return f;
}

fraction simplefraction(std::string_view written) {
  bool neg;
  decimalnumber d;
  if (!textreader::parsedecimal(written, neg, d)) return fraction{0, 0};
  return simplefraction(neg, d);
}

real tentopower(int16 n) {
  static constexpr real table[21] = {
      1e-10L, 1e-9L, 1e-8L, 1e-7L, 1e-6L, 1e-5L, 1e-4L, 1e-3L, 1e-2L, 1e-1L, 1.0L,
      1e1L,   1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L};
  if (n < -10 || n > 10) bombout("tentopower", "stuffed", yourfault);
  return table[n + 10];
}

real rationalpower(int16 m, int16 n, real x) {
  if (m == 1 && n == 2) return std::sqrt(x);
  if (m == 1 && n == 1) return x;
  if (n == 1 && m >= 0 && m <= 8) {
    // Multiplications only, so that x may be negative.
    real x2 = x * x;
    switch (m) {
      case 0: return 1;
      case 2: return x2;
      case 3: return x2 * x;
      case 4: return x2 * x2;
      case 5: return x2 * x2 * x;
      case 6: return x2 * x2 * x2;
      case 7: return x2 * x * (x2 * x2);
      default: return (x2 * x2) * (x2 * x2);  // m = 8
    }
  }
  if (n == 0) bombout("rationalpower", "exponent with a zero denominator", myfault);
  if (x > 0) {
    if (n == 1) return std::exp(static_cast<real>(m) * std::log(x));
    return std::exp((static_cast<real>(m) / static_cast<real>(n)) * std::log(x));
  }
  // x <= 0: the logarithm is not defined; give the value where it exists and
  // refuse the rest rather than raise a floating-point stop.
  if (x == 0) {
    if ((m > 0 && n > 0) || (m < 0 && n < 0)) return 0;
    if (m == 0) return 1;
    bombout("rationalpower", "zero raised to a negative power", myfault);
  }
  if (m % n == 0) return std::pow(x, static_cast<real>(m / n));  // whole exponent
  bombout("rationalpower", "negative number raised to a fractional power", myfault);
}

}  // namespace pg
