// Integer and rational arithmetic: greatest common divisors and least common
// multiples of pairs and lists, whole-number vectors with the ratios of a real
// vector, the simple fraction a real stands for, ten to a whole power, and a
// real to a rational power.
//
// Values that would not fit their integer field stop the run with a message
// instead of wrapping.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/io.hpp"
#include "numeric/numeric.hpp"

namespace pg {

namespace {

constexpr std::int64_t int32max = 2147483647;

int32 fitint32(const char* procname, std::int64_t v) {
  if (v > int32max || v < -int32max - 1)
    bombout(procname, "result beyond the 32-bit range", yourfault);
  return static_cast<int32>(v);
}

// The running value of lcmlist is a 16-bit integer.
int16 fitint16(int32 v) {
  if (v > 32767 || v < -32768)
    bombout("lcmlist", "common multiple " + wholestring(v) + " is beyond the 16-bit range",
            yourfault);
  return static_cast<int16>(v);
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

int16 lcmlist(const int32* v, int16 n) {
  if (n < 1) return 0;
  int16 running = fitint16(v[1]);
  for (int i = 2; i <= n; ++i) running = fitint16(lcm(running, v[i]));
  return running;
}

void rationalise(real* x, int16 n, int32& lcd) {
  if (n > maxcomb) bombout("rationalise", "more than 220 values", myfault);
  int32 p[maxcomb + 1], q[maxcomb + 1];
  for (int i = 1; i <= n; ++i) real2rational(x[i], p[i], q[i]);
  lcd = lcmlist(q, n);
  // Integer division first; the product is widened so that it cannot wrap.
  for (int i = 1; i <= n; ++i)
    x[i] = static_cast<real>(static_cast<std::int64_t>(lcd / q[i]) * p[i]);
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

std::optional<real> simplefraction(real x, real tol) {
  int32 p;
  int16 q;
  if (!simplefraction(x, tol, maxsimpledenominator, p, q)) return std::nullopt;
  return static_cast<real>(p) / q;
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
