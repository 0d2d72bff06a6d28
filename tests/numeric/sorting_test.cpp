// Shell sort, quantiles of a sorted vector and the median with its robust
// spread; expected values worked by hand.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/numeric.hpp"
#include "tests/common/stops.hpp"

namespace pg {
namespace {

sortvector make(const std::vector<real>& v) {
  sortvector a;
  a.fill(-99);  // marks positions the routines must not touch
  for (std::size_t i = 0; i < v.size(); ++i) a[i + 1] = v[i];
  return a;
}

TEST(NumericSorting, ShellsortAscending) {
  sortvector a = make({3, 1, 2});
  shellsort(a, 3);
  EXPECT_EQ(a[1], 1);
  EXPECT_EQ(a[2], 2);
  EXPECT_EQ(a[3], 3);
  EXPECT_EQ(a[4], -99);

  a = make({5});
  shellsort(a, 1);
  EXPECT_EQ(a[1], 5);
  a = make({2, 1});
  shellsort(a, 0);  // nothing to do
  EXPECT_EQ(a[1], 2);

  // Equal values are never swapped: +0 and -0 compare equal and keep their order.
  a = make({0.0L, -0.0L, -1});
  shellsort(a, 3);
  EXPECT_EQ(a[1], -1);
  EXPECT_FALSE(std::signbit(a[2]));
  EXPECT_TRUE(std::signbit(a[3]));

  // 300 values with repeats against the standard library's sort.
  std::vector<real> v;
  for (int i = 0; i < 300; ++i) v.push_back(static_cast<real>((i * 7919) % 101) - 50.5L);
  a = make(v);
  shellsort(a, 300);
  std::sort(v.begin(), v.end());
  for (int i = 1; i <= 300; ++i) ASSERT_EQ(a[i], v[static_cast<std::size_t>(i - 1)]) << i;

  EXPECT_EQ(stopof([&] { shellsort(a, 301); }), "shellsort : more than 300 values");
}

TEST(NumericSorting, Quantile) {
  struct qcase { std::vector<real> a; real p, want; };
  const qcase cases[] = {
      {{1, 2, 3, 4}, 0.5L, 2.5L},   // t = 2 whole: (a[2] + a[3]) / 2
      {{1, 2, 3}, 0.5L, 2},         // t = 1.5: a[2]
      {{1, 2, 3, 4}, 0.25L, 1.5L},  // t = 1 whole
      {{1, 2, 3, 4}, 0.3L, 2},      // t = 1.2: a[2]
      {{1, 2, 3, 4}, 0.9L, 4},      // t = 3.6: a[4]
      {{1, 2, 3, 4}, 0.1L, 1},      // t = 0.4: a[1]
      {{1, 2, 3, 4}, 0, 1},
      {{1, 2, 3, 4}, -1, 1},
      {{1, 2, 3, 4}, 1, 4},
      {{7}, 0.5L, 7},
      {{}, 0.5L, 0},
  };
  for (const qcase& q : cases) {
    sortvector a = make(q.a);
    EXPECT_EQ(quantile(a, static_cast<int16>(q.a.size()), q.p), q.want)
        << q.a.size() << " values at " << static_cast<double>(q.p);
  }
}

TEST(NumericSorting, MedianAndRobustSpread) {
  struct mcase { std::vector<real> a; real median, robustsd; };
  const mcase cases[] = {
      // Deviations from 3: 2, 1, 0, 1, 97; their median is 1.
      {{100, 2, 4, 1, 3}, 3, 1 / 0.6745L},
      // Median 2.5; deviations 1.5, 0.5, 0.5, 1.5, whose median is 1.
      {{4, 1, 3, 2}, 2.5L, 1 / 0.6745L},
      {{-8}, -8, 0},
      {{2, 2, 2}, 2, 0},
  };
  for (const mcase& mc : cases) {
    sortvector a = make(mc.a);
    const sortvector before = a;
    real median = -1, robustsd = -1;
    medianmad(a, static_cast<int16>(mc.a.size()), median, robustsd);
    EXPECT_EQ(median, mc.median);
    EXPECT_NEAR(robustsd, mc.robustsd, 1e-18L);
    EXPECT_EQ(a, before);  // the argument is not sorted in place
  }
}

}  // namespace
}  // namespace pg
