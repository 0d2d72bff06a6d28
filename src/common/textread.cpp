// The stream reader of the data files (Pascal's read and readln on text).
#include "common/textread.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>

#include "common/io.hpp"

namespace pg {

// Reopens the file under the name it already holds. errno is read once, straight after the failed
// open, so that later calls cannot change the code that is reported. Clearing have and pos makes
// the next read fetch the first line.
void textreader::rewind() {
  std::string name = f->name();
  f->close();
  if (!f->openread(name)) {
    const int err = errno;
    runtimeerror(errnocode(err, true), filefailline(name, "opened", errnocode(err, true), err));
  }
  have = false;
  pos = 0;
}

// When a line is held, dropping it is enough to reach the next line. Only when none is held is a
// whole line read and thrown away; the result of readline is not checked, so at the end of the
// file this does nothing more.
void textreader::readln() {
  if (!have) f->readline(line);
  have = false;
}

void textreader::skiplines(int n) {
  for (int k = 0; k < n; ++k) readln();
}

// A held line gives its rest from pos, and otherwise the whole next line is returned. At the end
// of the file the result is empty. In every case the reader is then left at the start of a line
// not yet fetched.
std::string textreader::readlinetext() {
  std::string s;
  if (have) {
    s = line.substr(pos);
  } else if (!f->readline(s)) {
    s.clear();
  }
  have = false;
  return s;
}

// The line stays held and pos moves to its end, so a second call returns an empty string until
// readln moves on. For example, with "ab cd" and pos 3 it returns "cd" and leaves pos at 5.
std::string textreader::restofline() {
  if (!have) {
    if (!f->readline(line)) line.clear();
    pos = 0;
    have = true;
  }
  std::string s = line.substr(pos);
  pos = line.size();
  return s;
}

void textreader::wordline(strings& words, int16& n) {
  // A blank line also ends the skip (p reaches the end), so it is held and gives no words. If the
  // file ends first, have stays false and readwords reports the end.
  if (!have && comments) {
    // the next line that is not a comment line, held; none at the end
    while (!have && f->readline(line)) {
      std::size_t p = 0;
      while (p < line.size() && isblankchar(line[p])) ++p;
      have = p == line.size() || line[p] != '%';
      pos = 0;
    }
  }
  if (!have) {
    readwords(*f, words, n, true);
    return;
  }
  const std::string_view s = std::string_view(line).substr(pos);
  filewords(*f, s, words, n);
  have = false;
  // Once n becomes k-1 the loop condition fails, so the first "%" word cuts the list. For example,
  // "a b %c d" with n 4 becomes n 2.
  for (int k = 1; k <= n; ++k)
    if (!words[k].empty() && words[k][0] == '%') n = static_cast<int16>(k - 1);
}

// Words are counted on a copy of pos, so the reader still stands before them. A line with no
// words, or whose first word starts "%", is dropped and the next one is fetched. Here "%" ends the
// count whether or not comments is set: for "  3 4 % x" the result is 2.
int textreader::wordsonline() {
  for (;;) {
    if (!have) {
      if (!f->readline(line)) badnumber(rtreaderror, {}, "the file ends where a number was expected");
      pos = 0;
      have = true;
    }
    int n = 0;
    std::size_t p = pos;
    for (;;) {
      while (p < line.size() && isblankchar(line[p])) ++p;
      if (p == line.size() || line[p] == '%') break;
      ++n;
      while (p < line.size() && !isblankchar(line[p])) ++p;
    }
    if (n > 0) return n;
    have = false;
  }
}

// After blanks are skipped, a line that is used up (or, with comments set, one that reaches a "%")
// is dropped and the loop fetches another. "%" is only seen at the start of a token, so "5%" is
// read as one token. tokstart and toklen hold the span that lastword returns.
std::string_view textreader::token() {
  for (;;) {
    if (!have) {
      if (!f->readline(line)) badnumber(rtreaderror, {}, "the file ends where a number was expected");
      pos = 0;
      have = true;
    }
    while (pos < line.size() && isblankchar(line[pos])) ++pos;
    if (pos < line.size() && !(comments && line[pos] == '%')) break;
    have = false;
  }
  tokstart = pos;
  while (pos < line.size() && !isblankchar(line[pos])) ++pos;
  toklen = pos - tokstart;
  checkwordlength(*f, lastword());
  return lastword();
}

real textreader::readreal() {
  std::string_view t = token();
  real x;
  if (!parsereal(t, x)) badnumber(rtbadnumeric, t, "is not a number");
  return x;
}

// The fraction test comes before the range test, so 1e10 passes the first test and is refused by
// the second.
int16 textreader::readint() {
  std::string_view t = token();
  // A whole number in any spelling: "5", "+5", "5.0" and "5.000000e+00" are 5.
  real x;
  if (!parsereal(t, x) || x != std::nearbyint(x)) badnumber(rtbadnumeric, t, "is not a whole number");
  if (x < -32768 || x > 32767) badnumber(rtbadnumeric, t, "is not a whole number from -32768 to 32767");
  return static_cast<int16>(x);
}

// An empty word stands for the end of the file. The message reads as place, then the quoted word,
// then kind, then what in parentheses when what is set.
void textreader::badnumber(int code, std::string_view word, std::string_view kind) const {
  // At the end of the file the line is the one after the last.
  std::string s = lineplace(f->name(), f->lineno() + (word.empty() ? 1 : 0)) + ": ";
  if (!word.empty()) {
    s += '"';
    s += word;
    s += "\" ";
  }
  s += kind;
  if (!what.empty()) s += " (" + what + ")";
  runtimeerror(code, s);
}

// Only one point is taken; a second point ends the digits and then fails the exponent test, so
// "1.2.3" is false. At least one digit is needed, so "+" and "." are refused. An exponent needs a
// digit after its sign, and a character that trails after the digits fails. The exponent stops
// growing once it reaches 100000, which keeps int32 from overflowing on a long run of digits.
bool textreader::parsedecimal(std::string_view t, bool& neg, decimalnumber& d) {
  std::size_t i = 0, n = t.size();
  neg = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  d = decimalnumber();
  int ndig = 0;
  bool dot = false;
  for (; i < n; ++i) {
    const char ch = t[i];
    if (ch >= '0' && ch <= '9') {
      ++ndig;
      d.digit(ch, dot);
    } else if (ch == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }
  if (ndig == 0) return false;
  int32 e = 0;
  if (i < n) {
    if (t[i] != 'e' && t[i] != 'E') return false;
    ++i;
    bool eneg = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
    if (i >= n) return false;
    for (; i < n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      if (e < 100000) e = e * 10 + (t[i] - '0');
    }
    if (eneg) e = -e;
  }
  d.finish(e);
  return true;
}

bool textreader::parsereal(std::string_view t, real& x) {
  bool neg;
  decimalnumber d;
  if (!parsedecimal(t, neg, d)) return false;
  // A decimalnumber with no digits is taken as zero, with no magnitude check.
  if (d.digits.empty()) {
    x = 0;
    return true;
  }
  // beyond the range of the reals: not a number
  if (d.magnitude() > 4000 || d.magnitude() < -4000) return false;
  x = decimalvalue(d);
  if (neg) x = -x;
  return true;
}

// A word of at most sslen characters is returned unchanged, and a longer non-number is cut to
// sslen. For a number, up to 19 leading digits are kept and trailing zeros are dropped. The result
// is written as d.ddd followed by "e" and the magnitude, with the exponent left out at magnitude
// 0.
std::string textreader::spelling(std::string_view t) {
  bool neg;
  decimalnumber d;
  if (t.size() <= sslen || !parsedecimal(t, neg, d)) return std::string(t.substr(0, sslen));
  if (d.digits.empty()) return "0";
  // the digits that make the value, one before the point, and the power of ten
  std::string digits = d.digits.substr(0, 19);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string s = neg ? "-" : "";
  s += digits[0];
  if (digits.size() > 1) s += "." + digits.substr(1);
  if (d.magnitude() != 0) s += "e" + std::to_string(d.magnitude());
  return s;
}

void keptword::set(std::string_view written) {
  const std::string shown = textreader::spelling(written);
  // copy writes at most 27 characters, and the terminator goes right after them, so a longer
  // spelling is cut.
  text[shown.copy(text, sizeof text - 1)] = '\0';
}

}  // namespace pg
