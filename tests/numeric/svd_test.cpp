// Singular value decomposition: matrices whose singular values are known by
// construction, the properties of U, w and V, and the report of the
// iteration cap.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/numeric.hpp"

namespace pg {
namespace {

using matrix = std::vector<std::vector<real>>;

void load(const matrix& a) {
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < a[0].size(); ++j) svdu[i + 1][j + 1] = a[i][j];
}

real maxabs(const matrix& a) {
  real big = 0;
  for (const auto& row : a)
    for (real v : row) big = std::max(big, std::fabs(v));
  return big;
}

// Checks A = U diag(w) V^T to `rel` of the largest entry, w >= 0 and
// increasing, and orthonormal columns of V and of U (those with w > 0).
void checkdecomposition(const matrix& a, real rel) {
  const int m = static_cast<int>(a.size()), n = static_cast<int>(a[0].size());
  const real scale = maxabs(a);
  for (int k = 1; k <= n; ++k) {
    EXPECT_GE(svdw[k], 0) << k;
    if (k > 1) {
      EXPECT_LE(svdw[k - 1], svdw[k]) << k;
    }
  }
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) {
      real s = 0;
      for (int k = 1; k <= n; ++k) s += svdu[i][k] * svdw[k] * svdv[j][k];
      EXPECT_NEAR(s, a[i - 1][j - 1], rel * scale) << i << "," << j;
    }
  for (int p = 1; p <= n; ++p)
    for (int q = 1; q <= n; ++q) {
      real vv = 0, uu = 0;
      for (int k = 1; k <= n; ++k) vv += svdv[k][p] * svdv[k][q];
      for (int k = 1; k <= m; ++k) uu += svdu[k][p] * svdu[k][q];
      EXPECT_NEAR(vv, p == q ? 1 : 0, 1e-17L) << "V " << p << "," << q;
      if (svdw[p] > rel * scale && svdw[q] > rel * scale) {
        EXPECT_NEAR(uu, p == q ? 1 : 0, 1e-17L) << "U " << p << "," << q;
      }
    }
}

// Off-diagonal entries up to 1e-13 x the norm of the bidiagonal form count as
// converged, so a general matrix is reproduced to about that; a diagonal one
// exactly.
constexpr real splitrel = 1e-12L;

std::string captured(void (*f)()) {
  testing::internal::CaptureStdout();
  f();
  conflush();
  return testing::internal::GetCapturedStdout();
}

TEST(NumericSvd, DiagonalMatrixGivesSortedNonNegativeValues) {
  const matrix a = {{3, 0, 0}, {0, -1, 0}, {0, 0, 2}};
  load(a);
  EXPECT_EQ(captured([] { svd(3, 3); }), "");
  EXPECT_NEAR(svdw[1], 1, 1e-18L);
  EXPECT_NEAR(svdw[2], 2, 1e-18L);
  EXPECT_NEAR(svdw[3], 3, 1e-18L);
  checkdecomposition(a, 1e-15L);
  // w = 1 belongs to the entry -1 at (2, 2): its columns of U and V have
  // opposite signs there.
  EXPECT_LT(svdu[2][1] * svdv[2][1], 0);
}

TEST(NumericSvd, OneByOne) {
  load({{-5}});
  svd(1, 1);
  EXPECT_EQ(svdw[1], 5);
  EXPECT_EQ(svdu[1][1] * 5 * svdv[1][1], -5);
}

TEST(NumericSvd, KnownSingularValuesOfAGeneralMatrix) {
  // A = P S Q^T with P = I - v v^T / 2, v = (1, 1, 1, 1, 0) (orthogonal and
  // symmetric), Q = (1/3) [[1, 2, 2], [2, 1, -2], [2, -2, 1]] (orthogonal:
  // its rows have length 9/9 and are pairwise orthogonal), and S 5 x 3 with
  // the diagonal (s1, s2, s3). The singular values of A are then s1, s2, s3.
  struct vcase { real s1, s2, s3; };
  const vcase cases[] = {{4, 2, 0}, {7, 0.5L, 3}, {1e-3L, 1e3L, 1}};
  const real q[3][3] = {{1.0L / 3, 2.0L / 3, 2.0L / 3},
                        {2.0L / 3, 1.0L / 3, -2.0L / 3},
                        {2.0L / 3, -2.0L / 3, 1.0L / 3}};
  const real v[5] = {1, 1, 1, 1, 0};
  for (const vcase& vc : cases) {
    const real s[3] = {vc.s1, vc.s2, vc.s3};
    matrix a(5, std::vector<real>(3, 0));
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) {
          real p = (i == k ? 1 : 0) - v[i] * v[k] / 2;
          a[i][j] += p * s[k] * q[j][k];
        }
    load(a);
    svd(5, 3);
    std::vector<real> want(s, s + 3);
    std::sort(want.begin(), want.end());
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(svdw[k], want[k - 1], 1e-16L * want[2]) << k;
    checkdecomposition(a, splitrel);
  }
}

TEST(NumericSvd, RankDeficientMatricesGiveZeroFirst) {
  // Integer 5 x 3 with column 3 = column 1 + column 2: rank 2, exactly.
  const matrix a = {{1, 2, 3}, {4, -1, 3}, {0, 5, 5}, {-2, 7, 5}, {3, 3, 6}};
  load(a);
  svd(5, 3);
  EXPECT_LT(svdw[1], 1e-15L * svdw[3]);
  EXPECT_GT(svdw[2], 1e-3L * svdw[3]);
  checkdecomposition(a, splitrel);

  // A zero column: w[1] = 0 comes first.
  const matrix z = {{0, 1, 2}, {0, 3, -1}, {0, 2, 2}, {0, -4, 1}};
  load(z);
  svd(4, 3);
  EXPECT_EQ(svdw[1], 0);
  EXPECT_GT(svdw[2], 1);
  checkdecomposition(z, splitrel);
  // ...also when the zero column is not the first.
  const matrix z2 = {{1, 0, 2}, {3, 0, -1}, {2, 0, 2}, {-4, 0, 1}};
  load(z2);
  svd(4, 3);
  EXPECT_LT(svdw[1], 1e-15L * svdw[3]);
  checkdecomposition(z2, splitrel);
}

TEST(NumericSvd, WiderThanTallAndZeroMatrices) {
  // 2 x 3: A A^T = [[2, 1], [1, 2]] for rows (1, 1, 0), (0, 1, 1), so the
  // non-zero singular values are sqrt(1) and sqrt(3); the third is 0.
  const matrix a = {{1, 1, 0}, {0, 1, 1}};
  load(a);
  svd(2, 3);
  EXPECT_NEAR(svdw[1], 0, 1e-17L);
  EXPECT_NEAR(svdw[2], 1, 1e-17L);
  EXPECT_NEAR(svdw[3], std::sqrt(3.0L), 1e-17L);
  checkdecomposition(a, splitrel);

  load({{0, 0}, {0, 0}});
  svd(2, 2);
  EXPECT_EQ(svdw[1], 0);
  EXPECT_EQ(svdw[2], 0);
}

TEST(NumericSvd, IterationCapIsReportedOnStandardOutput) {
  // With one test allowed per singular value the cap is reached at every k,
  // whatever the test finds; a diagonal matrix is still decomposed exactly.
  const matrix d = {{3, 0, 0}, {0, -1, 0}, {0, 0, 2}};
  load(d);
  EXPECT_EQ(captured([] { svdcapped(3, 3, 1); }),
            "too many iterations (k =    3)\n"
            "too many iterations (k =    2)\n"
            "too many iterations (k =    1)\n");
  checkdecomposition(d, 1e-15L);

  // Two tests on a full matrix: k = 3 and k = 2 cannot converge after one QR
  // step; w[k] is accepted as it stands, non-negative, and sorted.
  load({{4, 1, 2}, {1, 5, 3}, {2, 3, 6}, {1, 1, 1}});
  std::string out = captured([] { svdcapped(4, 3, 2); });
  EXPECT_NE(out.find("too many iterations (k =    3)\n"), std::string::npos) << out;
  for (int k = 1; k <= 3; ++k) {
    EXPECT_GE(svdw[k], 0);
    if (k > 1) {
      EXPECT_LE(svdw[k - 1], svdw[k]);
    }
  }
}

}  // namespace
}  // namespace pg
