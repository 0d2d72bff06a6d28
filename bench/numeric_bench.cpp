// Timing of the integer null space and the singular value decomposition at the
// sizes the reaction generator and the least-squares runs use.
#include <random>

#include <benchmark/benchmark.h>

#include "numeric/numeric.hpp"

namespace {

using namespace pg;

intmatrix m;
int16 cblock[maxcomp + 1][maxem + 1];
int16 rblock[maxreact + 1][maxem + 1];

// A dense 19-component composition matrix M = T [I | B]: T is unimodular (a
// product of unit lower and unit upper triangular matrices with entries 0 or 1)
// and B holds small whole numbers, so the elimination has real work to do while
// the reactions -B[:, j] + e_j keep small coefficients.
void makecomposition(int ncols) {
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> bit(0, 1), small(0, 3);
  const int n = maxcomp;
  int lo[maxcomp + 1][maxcomp + 1] = {}, up[maxcomp + 1][maxcomp + 1] = {},
      t[maxcomp + 1][maxcomp + 1] = {};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      lo[i][j] = i == j ? 1 : (j < i ? bit(gen) : 0);
      up[i][j] = i == j ? 1 : (j > i ? bit(gen) * bit(gen) : 0);
    }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= n; ++k) t[i][j] += lo[i][k] * up[k][j];
  static int b[maxcomp + 1][maxem + 1];
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= ncols; ++j) b[i][j] = j <= n ? (i == j) : small(gen);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= ncols; ++j) {
      int s = 0;
      for (int k = 1; k <= n; ++k) s += t[i][k] * b[k][j];
      m[i][j] = s;
      cblock[i][j] = static_cast<int16>(s);
    }
  c = cblock;
  r = rblock;
}

// 19 components by 220 end-members: the rank.
void BM_EchelonRank19x220(benchmark::State& state) {
  makecomposition(maxem);
  for (auto _ : state) benchmark::DoNotOptimize(echelonrank(m, maxcomp, maxem));
}
BENCHMARK(BM_EchelonRank19x220)->Unit(benchmark::kMicrosecond);

// The null space of 19 components by 169 end-members fills the reaction
// matrix: 169 - 19 = 150 reactions. (220 end-members would need 201 rows.)
void BM_Nullspace19x169(benchmark::State& state) {
  makecomposition(maxreact + maxcomp);
  for (auto _ : state) {
    rl.nreact = 0;
    benchmark::DoNotOptimize(nullspace(m, maxcomp, maxreact + maxcomp));
  }
}
BENCHMARK(BM_Nullspace19x169)->Unit(benchmark::kMicrosecond);

// A 40 by 20 matrix of uniform reals, copied into the work space each time.
void BM_Svd40x20(benchmark::State& state) {
  std::mt19937 gen(54321);
  std::uniform_real_distribution<double> u(-1, 1);
  static real a[41][21];
  for (int i = 1; i <= 40; ++i)
    for (int j = 1; j <= 20; ++j) a[i][j] = u(gen);
  for (auto _ : state) {
    for (int i = 1; i <= 40; ++i)
      for (int j = 1; j <= 20; ++j) svdu[i][j] = a[i][j];
    svd(40, 20);
    benchmark::DoNotOptimize(svdw[1]);
  }
}
BENCHMARK(BM_Svd40x20)->Unit(benchmark::kMicrosecond);

}  // namespace
