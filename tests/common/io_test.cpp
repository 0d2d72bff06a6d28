// Line building, word splitting, small sets, the kill word and start-up tables.
#include <cmath>

#include <gtest/gtest.h>

#include "common/io.hpp"
#include "control/run.hpp"

namespace pg {
namespace {

void fillmasks() {
  for (int k = 0; k <= maxbit; ++k) bitmask[k] = 1u << k;
}

TEST(Io, AddtolineWidthsAndTheFullMark) {
  std::string l;
  addtoline("ab", 5, l);
  EXPECT_EQ(l, "   ab");
  l.clear();
  addtoline("ab", -5, l);
  EXPECT_EQ(l, "ab   ");
  l.clear();
  addtoline("abcdef", 3, l);  // longer than its field: appended whole
  EXPECT_EQ(l, "abcdef");

  // 245 characters take a 5-character text even with width 10 (255 in all)...
  l = std::string(245, 'x');
  addtoline("12345", 10, l);
  EXPECT_EQ(l.size(), 255u);
  EXPECT_EQ(l.substr(245), "     12345");
  // ...but not a 6-character one: the line ends in 0xA4 and takes nothing more.
  l = std::string(245, 'x');
  addtoline("123456", 0, l);
  ASSERT_EQ(l.size(), 246u);
  EXPECT_EQ(static_cast<unsigned char>(l.back()), 0xA4);
  addtoline("a", 0, l);
  EXPECT_EQ(l.size(), 246u);

  // The first field of an empty line always goes in, cut to 255.
  l.clear();
  addtoline(std::string(255, 'y'), 0, l);
  EXPECT_EQ(l.size(), 255u);
  l.clear();
  addtoline(std::string(250, 'y'), 260, l);
  EXPECT_EQ(l.size(), 255u);
  EXPECT_EQ(l[0], ' ');

  l.clear();
  addrealtoline(3, false, 8, l, 12345);
  addwholetoline(-5, l, 122.5L);
  EXPECT_EQ(l, " 1.23e+4122  ");
}

// A number that fills its field is set off by a blank from a word or number
// that ends the line, so that a row splits on blanks into its values; one
// that fits, or that follows a blank or list punctuation, keeps its bytes.
TEST(Io, NumbersThatFillTheirFieldsStayApart) {
  const struct {
    const char* line;
    const char* text;
    int width;
    const char* want;
  } cases[] = {
      {"0.00095   3220.685", "3673.250", 8, "0.00095   3220.685 3673.250"},  // after a digit
      {"stable", "-1.44e+11", 9, "stable -1.44e+11"},                       // after a word
      {"P(kbar)", "0.0100", 6, "P(kbar) 0.0100"},                           // after ")"
      {"     <>", "1234567", 7, "     <> 1234567"},                          // after a mark
      {"12.5", "123", -3, "12.5 123"},                                      // left-justified
      {"1.5", "12.5", 3, "1.5 12.5"},                                       // wider than its field
      {"0.00095", "1.874", 8, "0.00095   1.874"},                            // fits: padded as ever
      {"abc ", "12345", 5, "abc 12345"},                                    // after a blank
      {"    {", "-2704.52998", 11, "    {-2704.52998"},                      // list syntax
      {"lp = {0.0012,", "0.0014", 6, "lp = {0.0012,0.0014"},
      {"T=", "700.0", 5, "T=700.0"},
      {"P = ", "0.005", 0, "P = 0.005"},  // no field
      {"x", "7", 0, "x7"},
      {"", "123", 3, "123"},
  };
  for (const auto& k : cases) {
    std::string l = k.line;
    addnumbertoline(k.text, k.width, l);
    EXPECT_EQ(l, k.want) << k.line << " + " << k.text;
  }
  // Reals and whole numbers go the same way; bits of width 1 after ", " stay as they are.
  std::string l = "x";
  addrealtoline(3, true, 8, l, 3673.25L);
  addwholetoline(5, l, -1234);
  addrealtoline(2, true, 8, l, 1.5L);
  EXPECT_EQ(l, "x 3673.250 -1234    1.50");
  l = "{1,";
  addwholetoline(1, l, 0);
  EXPECT_EQ(l, "{1,0");
}

TEST(Io, StringSplittingAndComparison) {
  strings w;
  int16 n;
  string2strings("  one\ttwo\xCAthree  ", 18, w, n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(w[1], "one");
  EXPECT_EQ(w[2], "two");
  EXPECT_EQ(w[3], "three");
  EXPECT_TRUE(w[4].empty());

  string2strings("abcdefghijklmnopqrstuvwxy next", 30, w, n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(w[1].view(), "abcdefghijklmnopqrstuvwxy");  // whole
  EXPECT_EQ(w[1], sstring("abcdefghijklmnopqrst"));       // as a name: its first 20
  string2strings("abc def", 5, w, n);        // only the first len characters
  ASSERT_EQ(n, 2);
  EXPECT_EQ(w[2], "d");

  std::string many;
  for (int k = 1; k <= 220; ++k) many += "a ";
  string2strings(many, static_cast<int>(many.size()), w, n);
  EXPECT_EQ(n, 220);
  outchannels = 0;
  many += "z";
  try {
    string2strings(many, static_cast<int>(many.size()), w, n);
    FAIL();
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.what, "string2strings : too many \"z\"");
  }

  int16 f, l;
  nonblankbounds("   ", f, l);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(l, 0);
  nonblankbounds("\ta ", f, l);
  EXPECT_EQ(f, 2);
  EXPECT_EQ(l, 2);
  EXPECT_TRUE(samestring("  word\t", "word"));
  EXPECT_FALSE(samestring("word", "WORD"));
  EXPECT_TRUE(samestring("", "   "));
  EXPECT_FALSE(samestring("", "a"));

  string2strings("py alm gr", 9, w, n);
  int16 pos;
  EXPECT_TRUE(inlist("gr", w, n, pos));
  EXPECT_EQ(pos, 3);
  EXPECT_FALSE(inlist("GR", w, n, pos));
  EXPECT_EQ(pos, 0);
  EXPECT_FALSE(inlist("py", w, 0, pos));
}

TEST(Io, KillWord) {
  const std::pair<const char*, bool> cases[] = {
      {"kill", true}, {" kill", true}, {"\tkill  ", true}, {"\xCAkill", true},
      {"Kill", false}, {"KILL", false}, {"kills", false}, {"kil", false}, {"", false},
      {"kill it", false},
  };
  for (const auto& [a, k] : cases) EXPECT_EQ(iskill(a), k) << a;
}

TEST(Io, BitSets) {
  fillmasks();
  outchannels = 0;
  bitset s = 0;
  BSet(s, 0);
  BSet(s, 30);
  BSet(s, 30);
  EXPECT_EQ(s, 0x40000001u);
  EXPECT_TRUE(BTst(s, 30));
  EXPECT_FALSE(BTst(s, 1));
  EXPECT_THROW(BSet(s, 31), ProgramEnd);
  EXPECT_THROW(BSet(s, -1), ProgramEnd);
  EXPECT_TRUE(BSub(0, 5));
  EXPECT_TRUE(BSub(5, 5));
  EXPECT_TRUE(BSub(4, 6));
  EXPECT_FALSE(BSub(3, 5));
  EXPECT_FALSE(BSub(5, 0));
  EXPECT_FALSE(BSub(6, 4));

  longint2 a, b;
  BClear2(a);
  BClear2(b);
  BSet2(a, 31);
  BSet2(a, 61);
  EXPECT_EQ(a.w[0], 0u);
  EXPECT_EQ(a.w[1], 2u);
  EXPECT_EQ(a.w[2], 2u);
  EXPECT_TRUE(BTst2(a, 61));
  EXPECT_FALSE(BTst2(a, 60));
  BSet2(b, 90);
  BSet2(b, 31);
  BSet2(b, 61);
  EXPECT_TRUE(BSub2(a, b));
  EXPECT_FALSE(BSub2(b, a));
  longint2 e;
  BClear2(e);
  EXPECT_TRUE(BSub2(e, a));
  EXPECT_FALSE(BSub2(a, e));
  // Every end-member of a calculation has its element: 91 is bit 1 of the
  // fourth word, maxem lies in the last word, and one past the last word's
  // bit 30 is out of range.
  longint2 h;
  BClear2(h);
  BSet2(h, 91);
  BSet2(h, maxem);
  EXPECT_EQ(h.w[3], 2u);
  EXPECT_TRUE(BTst2(h, maxem));
  EXPECT_FALSE(BTst2(h, maxem - 1));
  EXPECT_FALSE(BSub2(h, b));
  BSet2(b, maxem);
  BSet2(b, 91);
  EXPECT_TRUE(BSub2(h, b));
  EXPECT_THROW(BTst2(a, maxsetelement + 1), ProgramEnd);
  EXPECT_THROW(BSet2(a, maxsetelement + 1), ProgramEnd);
  try {
    BSet2(a, -1);
    FAIL();
  } catch (const ProgramEnd& x) {
    EXPECT_EQ(x.what, "BSet : out of range");
  }
}

TEST(Io, OrdinalsAndMachineEpsilon) {
  initnthstamp();
  EXPECT_EQ(nth[1], "1st");
  EXPECT_EQ(nth[2], "2nd");
  EXPECT_EQ(nth[3], "3rd");
  EXPECT_EQ(nth[21], "21th");
  EXPECT_EQ(nth[22], "22th");
  for (int k = 100; k <= maxem; ++k) EXPECT_EQ(nth[k].size(), 5u) << k;
  // Extended reals have a 64-bit significand: 1 + 2^-63 still differs from 1
  // (the last bit), 1 + 2^-64 rounds back to 1 (a tie, to even).
  EXPECT_EQ(findmacheps(), std::ldexp(1.0L, -64));
}

}  // namespace
}  // namespace pg
