// The linear programs of the numeric library, against optima worked by hand.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "numeric/numeric.hpp"

namespace {

using pg::lpstatus;
using pg::real;

// A program from its rows: the first neq are equalities, the rest at or
// above their right-hand side (the last entry of each row).
pg::lpproblem program(int neq, std::initializer_list<std::vector<real>> rows, std::vector<real> c) {
  pg::lpproblem p;
  const int n = static_cast<int>(c.size());
  p.reset(neq, static_cast<int>(rows.size()) - neq, n);
  p.feastol = 1e-12L;
  int i = 0;
  for (const std::vector<real>& row : rows) {
    ++i;
    for (int j = 1; j <= n; ++j) p.a(i, j) = row[static_cast<std::size_t>(j - 1)];
    p.b(i) = row.back();
  }
  for (int j = 1; j <= n; ++j) p.c(j) = c[static_cast<std::size_t>(j - 1)];
  return p;
}

TEST(LinearProgram, OptimumAtAVertex) {
  // max 3x + 2y with x + y <= 4, x + 3y <= 6: the vertices (0,0), (4,0),
  // (3,1), (0,2) give 0, 12, 11, 4: the optimum is x 4, y 0, value 12.
  pg::lpwork w;
  const pg::lpresult r = pg::lpsolve(program(0, {{-1, -1, -4}, {-1, -3, -6}}, {3, 2}), w);
  ASSERT_EQ(r.status, lpstatus::optimal);
  EXPECT_NEAR(static_cast<double>(r.value), 12, 1e-15);
  EXPECT_NEAR(static_cast<double>(r.z[1]), 4, 1e-15);
  EXPECT_NEAR(static_cast<double>(r.z[2]), 0, 1e-15);
}

TEST(LinearProgram, EqualityRowsAndTheirMisfit) {
  pg::lpwork w;
  // x + y = 1 with x - y >= 0.5: max y is at x - y = 0.5, y 0.25.
  pg::lpresult r = pg::lpsolve(program(1, {{1, 1, 1}, {1, -1, 0.5}}, {0, 1}), w);
  ASSERT_EQ(r.status, lpstatus::optimal);
  EXPECT_NEAR(static_cast<double>(r.z[2]), 0.25, 1e-15);
  EXPECT_NEAR(static_cast<double>(r.infeasibility), 0, 1e-15);
  // x + y = 1 with x - y >= 2 cannot hold: the least misfit of the two rows,
  // (1 - x - y) + (2 - x + y) at y 0 and x up to 1, is 1.
  r = pg::lpsolve(program(1, {{1, 1, 1}, {1, -1, 2}}, {0, 1}), w);
  EXPECT_EQ(r.status, lpstatus::infeasible);
  EXPECT_NEAR(static_cast<double>(r.infeasibility), 1, 1e-15);
  // max x with x - y >= 0 has no bound.
  r = pg::lpsolve(program(0, {{1, -1, 0}}, {1, 0}), w);
  EXPECT_EQ(r.status, lpstatus::unbounded);
}

TEST(LinearProgram, BulkOutsideTheConeOfTwoPhases) {
  // Oxides SiO2, MgO, MnO. (Mg,Mn)2SiO4 as t (SiO2 t, MgO 2t - 2s, MnO 2s)
  // and (Mg,Mn)SiO3 as u (SiO2 u, MgO u - v, MnO v), with 0 <= s <= t and
  // 0 <= v <= u: every rock of the two has SiO2 at most half of its oxides.
  // The bulk 0.52 0.18 0.30 needs 0.04 less SiO2 (the least misfit); with
  // SiO2 0.48 it is the second phase alone, v/u = 0.30/0.48.
  pg::lpwork w;
  auto rock = [&](real si) {
    return pg::lpsolve(program(3,
                               {{1, 0, 1, 0, si},
                                {2, -2, 1, -1, 0.18L},
                                {0, 2, 0, 1, 0.30L},
                                {1, -1, 0, 0, 0},
                                {0, 0, 1, -1, 0}},
                               {0, 0, 0, 0}),
                       w);
  };
  pg::lpresult r = rock(0.52L);
  EXPECT_EQ(r.status, lpstatus::infeasible);
  EXPECT_NEAR(static_cast<double>(r.infeasibility), 0.04, 1e-15);
  r = rock(0.48L);
  ASSERT_EQ(r.status, lpstatus::optimal);
  EXPECT_NEAR(static_cast<double>(r.z[1]), 0, 1e-15);
  EXPECT_NEAR(static_cast<double>(r.z[3]), 0.48, 1e-15);
  EXPECT_NEAR(static_cast<double>(r.z[4]), 0.30, 1e-15);
}

TEST(LinearProgram, DegenerateProgramEnds) {
  // Beale's program, on which the rule of the largest reduced cost cycles
  // for ever: max 3/4 x1 - 150 x2 + 1/50 x3 - 6 x4 with
  // 1/4 x1 - 60 x2 - 1/25 x3 + 9 x4 <= 0, 1/2 x1 - 90 x2 - 1/50 x3 + 3 x4 <= 0
  // and x3 <= 1. Its optimum 1/20 lies at x1 1/25, x3 1.
  pg::lpwork w;
  const pg::lpresult r = pg::lpsolve(
      program(0, {{-0.25L, 60, 0.04L, -9, 0}, {-0.5L, 90, 0.02L, -3, 0}, {0, 0, -1, 0, -1}}, {0.75L, -150, 0.02L, -6}),
      w);
  ASSERT_EQ(r.status, lpstatus::optimal);
  EXPECT_NEAR(static_cast<double>(r.value), 0.05, 1e-15);
  EXPECT_NEAR(static_cast<double>(r.z[1]), 0.04, 1e-15);
  EXPECT_NEAR(static_cast<double>(r.z[3]), 1, 1e-15);
}

}  // namespace
