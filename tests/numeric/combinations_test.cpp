// Subset and tuple generators: order, end state and the first-call corner cases,
// checked against enumerations written out with nested loops.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/numeric.hpp"
#include "tests/common/stops.hpp"

namespace pg {
namespace {

// Every subset or tuple the generator gives, as digit strings (values < 10).
std::vector<std::string> allsubsets(int16 k, int16 n, combvector& c) {
  std::vector<std::string> out;
  bool more = true;
  firstsubset(c, k);
  for (nextsubset(c, k, n, more); more; nextsubset(c, k, n, more)) {
    std::string s;
    for (int i = 1; i <= k; ++i) s += static_cast<char>('0' + c[i]);
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> alltuples(const std::vector<int16>& lim, combvector& c) {
  combvector limits{};
  int16 k = static_cast<int16>(lim.size());
  for (int i = 1; i <= k; ++i) limits[i] = lim[i - 1];
  std::vector<std::string> out;
  bool more = true;
  firsttuple(c, k);
  for (nexttuple(c, limits, k, more); more; nexttuple(c, limits, k, more)) {
    std::string s;
    for (int i = 1; i <= k; ++i) s += static_cast<char>('0' + c[i]);
    out.push_back(s);
  }
  return out;
}

TEST(NumericCombinations, SubsetsInLexicographicOrder) {
  combvector c;
  EXPECT_EQ(allsubsets(2, 4, c),
            (std::vector<std::string>{"12", "13", "14", "23", "24", "34"}));
  // End state: the last position was raised past n and nothing was reset;
  // positions after k still hold -1.
  EXPECT_EQ(c[1], 3);
  EXPECT_EQ(c[2], 5);
  EXPECT_EQ(c[3], -1);
  EXPECT_EQ(c[220], -1);

  EXPECT_EQ(allsubsets(3, 3, c), (std::vector<std::string>{"123"}));
  EXPECT_EQ(allsubsets(1, 4, c), (std::vector<std::string>{"1", "2", "3", "4"}));

  // 3 of 6 against three nested loops.
  std::vector<std::string> want;
  for (int a = 1; a <= 6; ++a)
    for (int b = a + 1; b <= 6; ++b)
      for (int d = b + 1; d <= 6; ++d)
        want.push_back(std::string{char('0' + a), char('0' + b), char('0' + d)});
  EXPECT_EQ(allsubsets(3, 6, c), want);  // 20 = 6!/(3!3!)
}

TEST(NumericCombinations, TuplesWithTheLastPositionFastest) {
  combvector c;
  EXPECT_EQ(alltuples({2, 3}, c),
            (std::vector<std::string>{"11", "12", "13", "21", "22", "23"}));
  EXPECT_EQ(c[1], 2);  // end state: both positions at or past their limits
  EXPECT_EQ(c[2], 4);
  EXPECT_EQ(c[3], -1);

  std::vector<std::string> want;
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 1; ++b)
      for (int d = 1; d <= 2; ++d)
        want.push_back(std::string{char('0' + a), char('0' + b), char('0' + d)});
  EXPECT_EQ(alltuples({3, 1, 2}, c), want);

  // One position with limit 0: the first call already finds nothing.
  EXPECT_TRUE(alltuples({0}, c).empty());
}

TEST(NumericCombinations, PositionsOutsideTheStateAreRefused) {
  combvector c;
  bool more;
  EXPECT_EQ(stopof([&] { firstsubset(c, 221); }), "firstsubset : number of positions 221 outside 1..220");
  EXPECT_EQ(stopof([&] { firsttuple(c, 0); }), "firsttuple : number of positions 0 outside 1..220");
  EXPECT_EQ(stopof([&] { nextsubset(c, -1, 4, more); }),
            "nextsubset : number of positions -1 outside 1..220");
}

}  // namespace
}  // namespace pg
