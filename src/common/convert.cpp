// The program's own decimal conversion: reals to text and words to numbers.
// Output must be byte-exact, so nothing here goes through printf or strtod.
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/io.hpp"

namespace pg {

namespace {

bool isdigitchar(char ch) { return ch >= '0' && ch <= '9'; }

// A word as the converters' messages show it: its first 20 characters.
std::string shown(std::string_view word) { return std::string(word.substr(0, sslen)); }

}  // namespace

// Adds one digit of a number word to the significand. Each digit after the dot lowers the exponent
// by one, and zeros before the first nonzero digit are dropped, so "0.050" collects the digits
// "50" with exponent -3.
void decimalnumber::digit(char ch, bool afterdot) {
  if (afterdot) --exp;
  if (ch != '0' || !digits.empty()) digits.push_back(ch);
}

// Adds the exponent written after "e", then moves trailing zeros into the exponent, so "0.050"
// ends as digits "5" with exponent -2. When no digits are left the value is zero and the exponent
// is reset to 0, so every zero has the same form.
void decimalnumber::finish(int32 written) {
  exp += written;
  std::size_t n = digits.size();
  while (n > 0 && digits[n - 1] == '0') {
    --n;
    ++exp;
  }
  digits.resize(n);
  if (n == 0) exp = 0;
}

real decimalvalue(const decimalnumber& d) {
  // The first 19 significant digits without the zeros that end them (a whole
  // number the extended reals hold exactly) times the power of ten: written
  // with more zeros or another exponent, a number gives the same two factors.
  std::size_t k = d.digits.size() < 19 ? d.digits.size() : 19;
  // Digits past the nineteenth are dropped, not rounded, and their count raises the exponent.
  // Nineteen digits always fit in the 64-bit m, whose largest value is above 1.8e19.
  int32 e = d.exp + static_cast<int32>(d.digits.size() - k);
  while (k > 0 && d.digits[k - 1] == '0') {
    --k;
    ++e;
  }
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < k; ++i) m = m * 10 + static_cast<unsigned>(d.digits[i] - '0');
  return static_cast<real>(m) * powerten(e);
}

namespace {

const sstring overflowsig("                    ");  // 20 blanks

std::string digitsof(int32 v) { return std::to_string(v); }

}  // namespace

// Builds 10^|n| from the bits of |n| with the factors 10, 10^2, 10^4 up to 10^32, then takes one
// reciprocal for a negative n. For example, n = -12 is 8 + 4, so 1e8 is multiplied by 1e4 and
// 1e-12 is returned.
real powerten(int n) {
  static const real factor[6] = {1e1L, 1e2L, 1e4L, 1e8L, 1e16L, 1e32L};
  int m = n < 0 ? -n : n;
  real p = 1.0L;
  for (int b = 0; b < 6; ++b)
    if (m & (1 << b)) p *= factor[b];
  // Exponents beyond 63 lie outside the supported range: keep multiplying so
  // the result stays the right order of magnitude.
  for (int k = 64; k <= m; k += 64) p *= 1e64L;
  return n < 0 ? 1.0L / p : p;
}

// Rounds half to even, so 2.5 gives 2 and 3.5 gives 4. Here, and in trunctolong, a result outside
// the 32-bit range goes to the runtime error before the cast.
int32 roundtolong(real x) {
  real v = std::nearbyint(x);  // round half to even in the default mode
  if (!(v > -2147483649.0L && v < 2147483648.0L)) runtimeerror(rtinvalidop);
  return static_cast<int32>(v);
}

int32 trunctolong(real x) {
  real v = std::trunc(x);
  if (!(v > -2147483649.0L && v < 2147483648.0L)) runtimeerror(rtinvalidop);
  return static_cast<int32>(v);
}

// Tells only zero from nonzero; no other class is produced here.
NumClass numclassof(real x) { return x == 0 ? ZeroNum : NormalNum; }

// Splits |x| into a whole-number significand d.sig and a power of ten d.exp, with the sign kept
// apart. Below 1e-12 the result is zero. Above 1e20, or when the significand reaches
// printablelimit, d.sig is the 20-blank signature, which decimaltotext prints as "?".
Decimal realtodecimal(DecForm form, real x) {
  Decimal d;
  real ax = std::fabs(x);
  if (ax < 1e-12L) {
    d.sgn = 0;
    d.exp = 0;
    d.sig = "0";
    return d;
  }
  d.sgn = x < 0 ? 1 : 0;
  if (ax > 1e20L) {
    d.sig = overflowsig;
    return d;
  }
  real q;
  int digits = form.digits;
  // Fixed style keeps form.digits decimals: 3.14159 with 2 digits gives q = 314.159, significand
  // "314", exponent -2.
  if (form.style == FixedDecimal) {
    d.exp = static_cast<int16>(-digits);
    q = ax * powerten(digits);
  } else {
    // Float style keeps form.digits significant digits. rr, a little over half a unit in the last
    // kept digit, places a value that will round up to the next decade in that decade.
    real rr = 0.55L * powerten(-digits);
    int i = 1;
    // For |x| of about 1 or more, i becomes the count of whole-number digits. For example, 314.159
    // with 4 digits stops at i = 3, giving exp -1 and q = 3141.59, which rounds to "3142".
    if (ax >= 1 - rr) {
      while (i < 23 && std::trunc(ax / powerten(i) + rr) != 0) ++i;
      d.exp = static_cast<int16>(i - digits);
      q = ax * powerten(digits - i);
    } else {
      while (i < 23 && !(std::trunc(ax * powerten(i) + rr) > 0)) ++i;
      // For smaller |x|, i is one more than the count of zeros after the dot. For example, 0.00314
      // with 3 digits stops at i = 3, giving exp -5 and q = 314.
      d.exp = static_cast<int16>(1 - i - digits);
      q = ax * powerten(digits - 1 + i);
    }
  }
  if (q < printablelimit)
    d.sig = digitsof(roundtolong(q));
  else
    d.sig = overflowsig;
  return d;
}

// Fixed form pads the significand with zeros to form.digits and puts the dot before the last
// form.digits digits: "5" with 3 decimals becomes "005", then ".005", then "0.005". Float form
// puts one digit before the dot with exponent exp + digits - 1, so "3142" with exp -1 and 4 digits
// prints "3.142e+2".
std::string decimaltotext(DecForm form, const Decimal& d) {
  // The 20-blank signature from realtodecimal is 20 characters long, which marks an unprintable
  // value.
  if (d.sig.size() == 20) return "?";
  std::string s = d.sig.str();
  if (form.style == FixedDecimal) {
    int digits = form.digits;
    if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
    if (digits > 0) s.insert(s.size() - static_cast<std::size_t>(digits), ".");
    if (!s.empty() && s[0] == '.') s.insert(0, "0");
  } else {
    int e = d.exp + form.digits - 1;
    s.insert(1, ".");
    if (e >= 1)
      s += "e+" + std::to_string(e);
    else
      s += "e-" + std::to_string(-e);
  }
  if (d.sgn == 1) s.insert(0, "-");
  if (s.size() > 20) s.resize(20);
  return s;
}

namespace {

// A number word by the rules of the program's parser: blanks around it, an
// optional "-", digits with at most one ".", then after "e" or "E" the
// exponent's digits with at most one sign. False for any other word.
bool scandecimal(std::string_view text, bool& neg, decimalnumber& d) {
  const std::string t = trimblanks(text);
  neg = false;
  d = decimalnumber();
  if (t.empty()) return false;
  std::size_t i = 0;
  if (t[0] == '-') {
    neg = true;
    i = 1;
  }
  if (i >= t.size()) return false;  // a lone "-"
  bool dot = false, inexp = false, expsign = false, expneg = false;
  int32 expval = 0;
  for (; i < t.size(); ++i) {
    const char ch = t[i];
    if (inexp) {
      if (isdigitchar(ch)) {
        // The exponent stops growing once it reaches 100000, so a long run of exponent digits
        // cannot overflow int32.
        if (expval < 100000) expval = expval * 10 + (ch - '0');
      } else if ((ch == '-' || ch == '+') && !expsign) {
        expsign = true;
        expneg = ch == '-';
      } else {
        return false;
      }
    } else if (isdigitchar(ch)) {
      // Digits before and after the dot are stored alike; only the dot flag changes the exponent.
      d.digit(ch, dot);
    } else if (ch == '.') {
      if (dot) return false;
      dot = true;
    } else if (ch == 'e' || ch == 'E') {
      inexp = true;
    } else {
      return false;
    }
  }
  d.finish(expneg ? -expval : expval);
  return true;
}

}  // namespace

// Picks the shorter layout. A fixed request whose significand has more than digits + 5 characters
// is redone in float style: 1.5e6 with 2 decimals gives "150000000", and 9 > 7. A float request
// with a small enough exponent is redone in fixed style with -exp decimals, so 314.159 at 4 digits
// prints "314.2" and 0.00314 at 3 digits prints "0.00314".
std::string realstring(int digits, bool fixed, real x) {
  if (x == 0 || std::fabs(x) < 1e-12L) return "0";
  DecForm form{fixed ? FixedDecimal : FloatDecimal, static_cast<int16>(digits)};
  Decimal d = realtodecimal(form, x);
  if (fixed) {
    if (static_cast<int>(d.sig.size()) > digits + 5) {
      form = DecForm{FloatDecimal, static_cast<int16>(digits)};
      d = realtodecimal(form, x);
    }
  } else {
    if (-d.exp < digits + 4 && d.exp < 2) {
      form = DecForm{FixedDecimal, static_cast<int16>(d.exp < 0 ? -d.exp : 0)};
      d = realtodecimal(form, x);
    }
  }
  return decimaltotext(form, d);
}

// Only fixed output with a dot is trimmed: 2.5 at 4 decimals goes from "2.5000" to "2.5", and 3
// goes from "3.0000" to "3". A result that realstring switched to float style keeps its zeros.
std::string trimmedreal(int decimals, real x) {
  std::string s = realstring(decimals, true, x);
  if (s.find('.') == std::string::npos || s.find_first_of("eE") != std::string::npos) return s;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// True only when x is below limit by more than 8 machine epsilons of |limit|, so a value that
// misses the limit by rounding noise counts as reaching it.
bool belowlimit(real x, real limit) {
  const real ulps = 8 * std::numeric_limits<real>::epsilon() * std::fabs(limit);
  return x < limit - ulps;
}

std::string wholestring(real x) {
  if (x == 0 || std::fabs(x) < 1e-12L) return "0";
  DecForm form{FixedDecimal, 0};
  return decimaltotext(form, realtodecimal(form, x));
}

std::string capacitytail(std::string_view count, int limit) {
  return " : " + std::string(count) + " (max = " + wholestring(limit) + ")";
}

// Rounds half to even on the scaled value, then pads so that at least one digit stands before the
// dot. For example, 0.0049 with 3 decimals gives q = 5, then "0005", then "0.005".
std::string fixedstring(int decimals, real x) {
  if (std::fabs(x) < 1e-12L) x = 0;
  const real q = std::nearbyint(std::fabs(x) * powerten(decimals));  // half to even
  // every whole number below 2^64 is exact in the extended format
  if (!(q < 18446744073709551615.0L)) runtimeerror(rtinvalidop);
  std::string s = std::to_string(static_cast<unsigned long long>(q));
  if (static_cast<int>(s.size()) <= decimals) s.insert(0, static_cast<std::size_t>(decimals) + 1 - s.size(), '0');
  if (decimals > 0) s.insert(s.size() - static_cast<std::size_t>(decimals), ".");
  if (x < 0) s.insert(0, "-");
  return s;
}

// A blank word gives false with an empty message. word2int and word2rational rely on that to tell
// a blank word from a bad one. A word with no nonzero digits is zero and skips the magnitude test.
bool word2real(std::string_view word, real& x, std::string& message) {
  x = 0;
  message.clear();
  if (trimblanks(word).empty()) return false;
  bool neg;
  decimalnumber d;
  // Exponents beyond 63 are outside the range the conversion supports: such
  // a word is not a real rather than a different number.
  if (scandecimal(word, neg, d) && (d.digits.empty() || (d.magnitude() >= -63 && d.magnitude() <= 63))) {
    const real v = decimalvalue(d);
    x = neg ? -v : v;
    return true;
  }
  message = shown(word) + " not a real: replace with";
  return false;
}

bool word2int(std::string_view word, int16& i, std::string& message) {
  const std::string w = shown(word);
  i = 0;
  real x;
  if (!word2real(word, x, message)) {
    // An empty message still means a blank word, so no message is added for it.
    if (!message.empty()) message = w + " not an integer: replace with";
    return false;
  }
  // A whole number in any spelling ("4", "4.0", "40e-1", "4.000000e+00")
  // reads exactly as that number: its significant digits and power of ten
  // make it, so only a value with a fraction is refused.
  if (x != std::nearbyint(x)) {
    message = w + " not an integer: replace with";
    return false;
  }
  // Values of magnitude 32767 or more are refused, so the result lies between -32766 and 32766.
  if (std::fabs(x) >= 32767) {
    message = w + " too large: replace with";
    return false;
  }
  i = static_cast<int16>(x);
  return true;
}

bool wholeword(std::string_view word, int16& i) {
  std::string message;
  i = 0;
  return iswholenumber(word) && word2int(word, i, message);
}

// Splits at the first "/". Both sides must read as integers, and neither may be zero. A blank
// side, as in "3/", gets its message here, because word2int leaves the message empty for it.
bool word2rational(std::string_view w, int16& p, int16& q, std::string& message) {
  message.clear();
  p = 0;
  q = 0;
  std::size_t slash = w.find('/');
  if (slash == std::string_view::npos) {
    message = "lstring, not a rational";
    return false;
  }
  if (!word2int(w.substr(0, slash), p, message)) {
    if (message.empty()) message = shown(w) + " not an integer: replace with";
    return false;
  }
  if (!word2int(w.substr(slash + 1), q, message)) {
    if (message.empty()) message = shown(w) + " not an integer: replace with";
    return false;
  }
  if (p == 0 || q == 0) {
    message = "zero in rational";
    return false;
  }
  return true;
}

// Classifies by shape alone, without reading values. "-3/4" is a rational, "1.5e-3" a real and
// "40" an integer. "-.5", "5.", "1.e5", "2e", "3/-4", "1.5/2" and a single non-digit character are
// all strings.
valuetype whatis(std::string_view word) {
  std::string t = trimblanks(word);
  if (t.empty()) return anemptystring;
  if (t.size() == 1) return isdigitchar(t[0]) ? aninteger : astring;
  std::size_t i = t[0] == '-' ? 1 : 0;
  std::size_t start = i;
  bool dot = false, expo = false, slash = false;
  char prev = 0;  // the last character read: '.', 'e', 's' (sign after e), '/', 'd'
  for (; i < t.size(); ++i) {
    char ch = t[i];
    bool first = i == start;
    if (isdigitchar(ch)) {
      prev = 'd';
    } else if (ch == '.') {
      // A dot may not come first, after "e", or after a slash, and only one dot is allowed.
      if (dot || first || expo || slash) return astring;
      dot = true;
      prev = '.';
    } else if (ch == 'e' || ch == 'E') {
      if (expo || first || prev == '.' || slash) return astring;
      expo = true;
      prev = 'e';
    } else if (ch == '+' || ch == '-') {
      // A sign is allowed only right after "e"; a leading "-" was consumed before the loop.
      if (prev != 'e') return astring;
      prev = 's';
    } else if (ch == '/') {
      if (slash || first || dot || expo) return astring;
      slash = true;
      prev = '/';
    } else {
      return astring;
    }
  }
  if (i == start) return astring;  // "-" followed by nothing: already a single character
  if (prev == '.' || prev == 'e' || prev == 's' || prev == '/') return astring;
  if (slash) return arational;
  if (dot || expo) return areal;
  return aninteger;
}

bool isnumber(valuetype v) { return v == aninteger || v == areal || v == arational; }

// A real whose value is whole, such as "4.0" or "40e-1", counts as a whole number.
bool iswholenumber(std::string_view word) {
  const valuetype v = whatis(word);
  if (v == aninteger) return true;
  real x;
  std::string message;
  return v == areal && word2real(word, x, message) && x == std::nearbyint(x);
}

namespace {

// Converts one number word to a real: a rational p/q gives the quotient.
bool numberword(std::string_view w, real& x) {
  std::string msg;
  if (whatis(w) == arational) {
    int16 p, q;
    if (!word2rational(w, p, q, msg)) return false;
    x = static_cast<real>(p) / static_cast<real>(q);
    return true;
  }
  return word2real(w, x, msg);
}

}  // namespace

// With count > 0, exactly count words after start are read, and all of them are checked as numbers
// before any is converted. With count <= 0, -count is the fewest numbers wanted, and count becomes
// the length of the run found. For example, count -2 on "1 2 3 x" reads 3 values and returns true.
// Words are indexed from start + 1, and n is the last index.
bool getreals(const strings& words, int n, int start, int16& count, rrvector& values) {
  if (count > 0) {
    if (count > maxreals || start + count > n) return false;
    for (int k = 1; k <= count; ++k)
      if (!isnumber(whatis(words[start + k]))) return false;
    for (int k = 1; k <= count; ++k)
      if (!numberword(words[start + k], values[static_cast<std::size_t>(k)])) return false;
    return true;
  }
  // The run of numbers after start, at most 40 of them: a script line of 40
  // integers after its keyword is whole (setisr takes exactly that many).
  int need = -count;
  int m = 0;
  while (m < maxreals && start + m + 1 <= n && isnumber(whatis(words[start + m + 1]))) ++m;
  count = static_cast<int16>(m);
  for (int k = 1; k <= m; ++k)
    if (!numberword(words[start + k], values[static_cast<std::size_t>(k)])) return false;
  return m >= need;
}

// Works like getreals but takes whole numbers only, so "4.0" reads as 4 and a rational stops the
// run.
bool getintegers(const strings& words, int n, int start, int16& count, irrvector& values) {
  std::string msg;
  if (count > 0) {
    if (count > maxreals || start + count > n) return false;
    for (int k = 1; k <= count; ++k)
      if (!iswholenumber(words[start + k])) return false;
    for (int k = 1; k <= count; ++k)
      if (!word2int(words[start + k], values[static_cast<std::size_t>(k)], msg)) return false;
    return true;
  }
  int need = -count;
  int m = 0;
  while (m < maxreals && start + m + 1 <= n && iswholenumber(words[start + m + 1])) ++m;
  count = static_cast<int16>(m);
  for (int k = 1; k <= m; ++k)
    if (!word2int(words[start + k], values[static_cast<std::size_t>(k)], msg)) return false;
  return m >= need;
}

// Uses the continued fraction of |x|, stopping when the remainder is under 0.001 or after 20
// terms, then folds the terms back from the last. For example, 0.75 gives the terms 0, 1, 3;
// folding gives 4/3 and then 3/4.
void real2rational(real x, int32& p, int32& q) {
  int32 m = roundtolong(x);
  if (std::fabs(x - m) < 0.001L) {
    p = m;
    q = 1;
    return;
  }
  real ax = std::fabs(x);
  int32 a[21];
  int n = 1;
  a[1] = trunctolong(ax);
  real rem = ax - a[1];
  while (std::fabs(rem) >= 0.001L && n < 20) {
    real y = 1 / rem;
    ++n;
    a[n] = trunctolong(y);
    rem = y - a[n];
  }
  int64_t num = a[n], den = 1;
  for (int k = n - 1; k >= 1; --k) {
    int64_t t = static_cast<int64_t>(a[k]) * num + den;
    den = num;
    num = t;
    if (num > INT32_MAX || den > INT32_MAX) runtimeerror(rtoverflow);
  }
  p = static_cast<int32>(x < 0 ? -num : num);
  q = static_cast<int32>(den);
}

namespace {
std::string gotword(std::string head, std::string_view word, std::string_view context) {
  head.append(word);
  head.append(" - ");
  head.append(context);
  return head;
}
}  // namespace

int16 getinteger(valuetype v, std::string_view word, std::string_view context) {
  // Also accepts a whole-valued real such as "4.0". The second test below catches words that
  // word2int refuses, such as those of magnitude 32767 or more.
  if (v != aninteger && !(v == areal && iswholenumber(word))) bombout("getinteger", gotword("expecting an integer (1); got: ", word, context), yourfault);
  int16 i;
  std::string msg;
  if (!word2int(word, i, msg))
    bombout("getinteger", gotword("expecting an integer (2); got: ", word, context), yourfault);
  return i;
}

void getrational(valuetype v, std::string_view word, int16& p, int16& q, std::string_view context) {
  std::string msg;
  switch (v) {
    case aninteger:
      if (!word2int(word, p, msg))
        bombout("reading", gotword("expecting a rational (1); got: ", word, context), yourfault);
      q = 1;
      return;
    // A real such as "0.75" becomes 3/4 through real2rational, and li2i narrows each part to
    // int16.
    case areal: {
      real x;
      if (!word2real(word, x, msg))
        bombout("reading", gotword("expecting a rational (2); got: ", word, context), yourfault);
      int32 lp, lq;
      real2rational(x, lp, lq);
      p = li2i(lp);
      q = li2i(lq);
      return;
    }
    case arational:
      if (!word2rational(word, p, q, msg))
        bombout("reading", gotword("expecting a rational (3); got: ", word, context), yourfault);
      return;
    default:
      bombout("reading", gotword("expecting a rational (4); got: ", word, context), yourfault);
  }
}

real getreal(valuetype v, std::string_view word, std::string_view context) {
  std::string msg;
  real x;
  if (v == aninteger || v == areal) {
    if (!word2real(word, x, msg))
      bombout("reading", gotword("expecting a single (2); got: ", word, context), yourfault);
    return x;
  }
  if (v == arational) {
    int16 p, q;
    if (!word2rational(word, p, q, msg))
      bombout("reading", gotword("expecting a single (3); got: ", word, context), yourfault);
    return static_cast<real>(p) / static_cast<real>(q);
  }
  bombout("reading", gotword("expecting a single (1); got: ", word, context), yourfault);
}

int16 li2i(int32 n) {
  // The range is symmetric, so -32768 is refused as well as 32768.
  if (n > 32767 || n < -32767) bombout("li2i", "longint -> int conversion failed", yourfault);
  return static_cast<int16>(n);
}

int16 ndecimals(bool exact, int mindigits, real x) {
  if (x == 0) return 1;
  real ax = std::fabs(x);
  // Finds the fewest decimals, from 1 to 9, that bring the fractional part within 0.001 of a whole
  // number. For example, 2.125 has the fraction 0.125, which needs 3.
  if (exact) {
    real f = ax <= 1 ? ax : ax - std::trunc(ax);
    if (f == 0) return 1;
    for (int n = 1; n <= 9; ++n) {
      real v = f * powerten(n);
      if (std::fabs(std::nearbyint(v) - v) < 0.001L) return static_cast<int16>(n);
    }
    return 9;
  }
  if (ax > 1) return static_cast<int16>(mindigits);
  // Measures the distance to the nearer of 0 and 1, then adds one decimal per decade that the
  // distance lies at or below 0.1. For example, 0.003 or 0.998 with mindigits 2 gives 4.
  real y = ax > 0.5L ? 1 - ax : ax;
  real t = 0.1L;
  int k = 0;
  // y = 0 (x = 1) would never exceed t: stop at the precision of the type.
  while (!(y > t) && k < 18) {
    t /= 10;
    ++k;
  }
  return static_cast<int16>(mindigits + k);
}

}  // namespace pg
