// Number and text conversion. Expected texts follow from the conversion
// rules worked by hand: a float-style conversion with d significant digits
// scales x so that d digits stand before the point, rounds half to even and
// prints in plain decimals when the exponent is moderate.
#include <vector>

#include <gtest/gtest.h>

#include "common/io.hpp"
#include "common/textread.hpp"

namespace pg {
namespace {

struct RealCase {
  int digits;
  bool fixed;
  real x;
  const char* text;
};

TEST(Convert, RealstringAndWholestring) {
  const RealCase cases[] = {
      {3, false, 12345, "1.23e+4"},       // 1.2345e4 -> 123 x 10^2 -> exponent form
      {3, false, 123.4L, "123"},          // 123 x 10^0 -> plain, 0 decimals
      {3, false, 0.001234L, "0.00123"},   // 123 x 10^-5 -> plain, 5 decimals
      {3, false, 1.234e-5L, "1.23e-5"},   // 123 x 10^-7: 7 is not < 3 + 4 -> exponent form
      {3, false, 999.7L, "1000"},         // rounds up into the next power of ten
      {2, true, 1234567, "1.2e+6"},       // significand 123456700 is longer than 2 + 5
      {1, true, -0.25L, "-0.2"},          // 2.5 rounds half to even to 2
      {2, true, 3.14159L, "3.14"},
      {3, false, 0, "0"},
      {3, false, 5e-13L, "0"},            // below 1e-12 prints as 0
      {3, false, 2e20L, "?"},             // above 1e20 prints as ?
      {2, true, -1.5e21L, "?"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(realstring(c.digits, c.fixed, c.x), c.text) << static_cast<double>(c.x);

  const std::pair<real, const char*> whole[] = {
      {122.5L, "122"}, {123.5L, "124"}, {-7.4L, "-7"}, {0, "0"}, {2147483647.0L, "?"}, {3e20L, "?"},
  };
  for (const auto& [x, t] : whole) EXPECT_EQ(wholestring(x), t) << static_cast<double>(x);
}

TEST(Convert, WordConverters) {
  real x;
  int16 i;
  std::string m;
  EXPECT_TRUE(word2real("1e+5", x, m));
  EXPECT_EQ(x, 100000.0L);
  EXPECT_TRUE(word2real("1e-5", x, m));
  EXPECT_EQ(x, 1e-5L);
  EXPECT_TRUE(word2real("-2.50", x, m));
  EXPECT_EQ(x, -2.5L);
  EXPECT_FALSE(word2real("1e70", x, m));  // beyond the supported exponents: not a real
  EXPECT_EQ(m, "1e70 not a real: replace with");
  EXPECT_FALSE(word2real("abc", x, m));
  EXPECT_EQ(m, "abc not a real: replace with");
  EXPECT_FALSE(word2real("  ", x, m));
  EXPECT_EQ(m, "");

  EXPECT_TRUE(word2int("32766", i, m));
  EXPECT_EQ(i, 32766);
  EXPECT_TRUE(word2int("-12", i, m));
  EXPECT_EQ(i, -12);
  EXPECT_FALSE(word2int("32767", i, m));
  EXPECT_EQ(m, "32767 too large: replace with");
  EXPECT_FALSE(word2int("1.5", i, m));
  EXPECT_EQ(m, "1.5 not an integer: replace with");
  EXPECT_FALSE(word2int("x", i, m));
  EXPECT_EQ(m, "x not an integer: replace with");
  // One whole number, one value, however it is spelled; a fraction, however
  // small, is none. A file's word must also be a number word (whatis): "4."
  // reads at a prompt, not in a file.
  const struct {
    const char* word;
    int whole;       // -99999: not a whole number
    bool fileword;   // iswholenumber
  } spellings[] = {
      {"4", 4, true},           {"4.0", 4, true},          {"4e0", 4, true},
      {"40e-1", 4, true},       {"4.000000e+00", 4, true}, {"0.4E1", 4, true},
      {"1.000000000000000000e+01", 10, true},            {"20.00000000000000000e-01", 2, true},
      {"0.000000000000000000e+00", 0, true},             {"-3.0", -3, true},
      {"4.", 4, false},         {"4.000000001", -99999, false}, {"4.5", -99999, false},
      {"4e-1", -99999, false},  {"8/2", -99999, false},   {"+4", -99999, false},
  };
  for (const auto& s : spellings) {
    int16 w = -1;
    EXPECT_EQ(word2int(s.word, w, m), s.whole != -99999) << s.word;
    if (s.whole != -99999) {
      EXPECT_EQ(w, s.whole) << s.word;
    }
    EXPECT_EQ(iswholenumber(s.word), s.fileword) << s.word;
    EXPECT_EQ(wholeword(s.word, w), s.fileword) << s.word;
  }
  EXPECT_FALSE(wholeword("4e4", i));  // whole, but beyond the 16-bit field
  EXPECT_TRUE(iswholenumber("4e4"));

  int16 p, q;
  EXPECT_TRUE(word2rational("3/4", p, q, m));
  EXPECT_EQ(p, 3);
  EXPECT_EQ(q, 4);
  EXPECT_FALSE(word2rational("3", p, q, m));
  EXPECT_EQ(m, "lstring, not a rational");
  EXPECT_FALSE(word2rational("0/4", p, q, m));
  EXPECT_EQ(m, "zero in rational");
}

// A limit typed as a number is the limit however its reading rounds:
// "0.05" reads as 5 x 10^-2, a few units in the last place below 0.05L. A
// value below it by more than the rounding of a reading is below it.
TEST(Convert, BelowLimitBeyondTheRoundingOfAReading) {
  const struct {
    const char* word;
    bool below;
  } cases[] = {{"0.05", false},  {"0.050", false},        {"5e-2", false},   {"50e-3", false},
               {"0.0500001", false}, {"0.0499999999999", true}, {"0.049", true}, {"-0.05", true}};
  for (const auto& c : cases) {
    real x;
    std::string m;
    ASSERT_TRUE(word2real(c.word, x, m)) << c.word;
    EXPECT_EQ(belowlimit(x, 0.05L), c.below) << c.word;
  }
  EXPECT_FALSE(belowlimit(20, 20));
  EXPECT_TRUE(belowlimit(0, 1e-30L));
}

// One number, one value: every spelling of a number converts to the same
// real, through the word converter (a-x file, script, answers, refit files)
// and the dataset's stream reader alike. Exact values by hand: 8, 44.5 =
// 89/2, 1536 and -0.5 are binary fractions, and their digits times the
// power of ten (445 x 10^-1, 5 x 10^-1) round to them; -910.7 has no exact
// form, so its spellings must agree with each other and lie within 1e-16
// of it.
TEST(Convert, OneNumberOneValue) {
  struct spellings {
    std::vector<const char*> words;
    real value;
    bool exact;
  };
  const spellings cases[] = {
      {{"-910.70", "-910.7", "-9.107e2", "-0910.700", "-9107e-1", "-0.9107E+3", "-910.7000000000000000000000",
        "-91070000000000000000000000e-23"},
       -910.7L, false},
      {{"8", "8.0", "8.000000000000000000e+00", "0.8e1", "80e-1", "00008"}, 8.0L, true},
      {{"44.5", "44.50", "4.450000000000000000e+01", "445e-1", "0.0445e3"}, 44.5L, true},
      {{"1536", "1.536e3", "1.5360000000000000000000000e+3", "153600e-2"}, 1536.0L, true},
      {{"-0.5", "-.5", "-5e-1", "-0.50000000000000000000000000000"}, -0.5L, true},
  };
  for (const spellings& c : cases) {
    real first = 0;
    for (std::size_t k = 0; k < c.words.size(); ++k) {
      const char* w = c.words[k];
      real x = 0, y = 0;
      std::string m;
      ASSERT_TRUE(word2real(w, x, m)) << w;
      ASSERT_TRUE(textreader::parsereal(w, y)) << w;
      EXPECT_EQ(x, y) << w;
      if (k == 0) first = x;
      EXPECT_EQ(x, first) << w << " and " << c.words[0];
      if (c.exact)
        EXPECT_EQ(x, c.value) << w;
      else
        EXPECT_NEAR(x, c.value, 1e-16L) << w;
    }
  }
  // A number of more than 19 significant digits keeps its first 19:
  // numpy's -2.000000000000000042e-03 lies within 1e-19 of -0.002.
  real x = 0;
  std::string m;
  ASSERT_TRUE(word2real("-2.000000000000000042e-03", x, m));
  EXPECT_NEAR(x, -0.002L, 1e-19L);
  EXPECT_NE(x, -0.002L);
}

TEST(Convert, Whatis) {
  const std::pair<const char*, valuetype> cases[] = {
      {"", anemptystring}, {"  ", anemptystring}, {"7", aninteger}, {"x", astring},
      {"-2", aninteger},   {"3/4", arational},    {"1.5", areal},   {"1e-5", areal},
      {"2E+3", areal},     {"5.", astring},       {"5e", astring},  {".5", astring},
      {"+5", astring},     {"1/2/3", astring},    {"1.5/2", astring}, {"3/", astring},
      {"1e5.0", astring},  {"1.e5", astring},     {"-x", astring},  {"12a", astring},
  };
  for (const auto& [w, v] : cases) EXPECT_EQ(whatis(w), v) << w;
}

TEST(Convert, Real2rationalAndNdecimals) {
  const struct {
    real x;
    int32 p, q;
  } cases[] = {{0.3333333L, 1, 3}, {-2.5L, -5, 2}, {2.0004L, 2, 1}, {0.125L, 1, 8}, {-0.6666667L, -2, 3}};
  for (const auto& c : cases) {
    int32 p, q;
    real2rational(c.x, p, q);
    EXPECT_EQ(p, c.p) << static_cast<double>(c.x);
    EXPECT_EQ(q, c.q) << static_cast<double>(c.x);
  }
  EXPECT_EQ(ndecimals(true, 1, 2.25L), 2);
  EXPECT_EQ(ndecimals(true, 1, 3.0L), 1);
  EXPECT_EQ(ndecimals(false, 1, 0.05L), 2);
  EXPECT_EQ(ndecimals(false, 1, 0.005L), 3);
  EXPECT_EQ(ndecimals(false, 1, 12.0L), 1);
  EXPECT_EQ(ndecimals(false, 2, 1.0L), 20);  // 1 - |x| = 0 never exceeds the step: capped
}

TEST(Convert, FileReadersStopOnBadWords) {
  outchannels = 0;
  EXPECT_EQ(getinteger(aninteger, "12", "ctx"), 12);
  try {
    getinteger(areal, "1.5", "reading phases");
    FAIL();
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.what, "getinteger : expecting an integer (1); got: 1.5 - reading phases");
  }
  int16 p, q;
  getrational(areal, "0.5", p, q, "ctx");
  EXPECT_EQ(p, 1);
  EXPECT_EQ(q, 2);
  EXPECT_EQ(getreal(arational, "1/4", "ctx"), 0.25L);
  EXPECT_THROW(getreal(astring, "a", "ctx"), ProgramEnd);
  EXPECT_EQ(li2i(-32767), -32767);
  EXPECT_THROW(li2i(32768), ProgramEnd);
}

TEST(Convert, Getreals) {
  strings w;
  int16 n;
  string2strings("bulk 1 2.5 3/4 x 5", 18, w, n);
  rrvector v{};
  int16 count = 3;
  ASSERT_TRUE(getreals(w, n, 1, count, v));
  EXPECT_EQ(v[1], 1.0L);
  EXPECT_EQ(v[2], 2.5L);
  EXPECT_EQ(v[3], 0.75L);
  count = 4;  // the fourth word is not a number
  EXPECT_FALSE(getreals(w, n, 1, count, v));
  count = -2;  // take the run of numbers, at least 2
  ASSERT_TRUE(getreals(w, n, 1, count, v));
  EXPECT_EQ(count, 3);
  count = -4;
  EXPECT_FALSE(getreals(w, n, 1, count, v));
}

}  // namespace
}  // namespace pg
