// The weighted linear least-squares problem of one iteration: row i says
// y[i] = sum over j of x[i][j] theta[j] with standard deviation sdy[i] (a
// coefficient counts only where b[i][j]); m = nrows rows, n = nemds enthalpies.
// Two solvers give the same results: theta, sigfit2 = S/(m - n) (S itself
// when m <= n, S the weighted sum of squares), C = (X'WX)^-1 in xx (before
// scaling by the variance factor: sigfit2, or 1 when m <= n) and the hat
// value of every row. qr factors the weighted
// design matrix by Householder reflections; choleski factors the normal
// equations.
#include <cmath>

#include "common/io.hpp"
#include "lsq/lsq.hpp"
#include "numeric/numeric.hpp"
#include "thermo/dataset.hpp"

namespace pg {

namespace {

using matrix = real (*)[maxntp + 1];

// A row's weight must be 1/sdy^2 for a positive sdy.
void checkweights(const char* solver) {
  for (int16 i = 1; i <= lsq.nrows; ++i)
    if (!(lsq.sdy[i] > 0))
      bombout(solver, "row " + wholestring(i) + " has no positive standard deviation (" +
                          realstring(4, false, lsq.sdy[i]) + ")", yourfault);
}

// The coefficients that take part in row i: their columns and values.
int16 rowentries(int16 i, int16 n, int16* col, int32* val) {
  int16 k = 0;
  for (int16 j = 1; j <= n; ++j) {
    if (!lsq.b[i][j] || lsq.x[i][j] == 0) continue;
    col[++k] = j;
    val[k] = lsq.x[i][j];
  }
  return k;
}

// C from its upper triangle into the lower one.
void symmetrise(matrix a, int16 n) {
  for (int16 k = 1; k <= n; ++k)
    for (int16 j = k + 1; j <= n; ++j) a[j][k] = a[k][j];
}

// hat[i] = (sum over j, k of x[i][j] C[j][k] x[i][k]) / sdy[i]^2
void hatvalues(int16 m, int16 n) {
  int16 col[maxntp + 1];
  int32 val[maxntp + 1];
  for (int16 i = 1; i <= m; ++i) {
    const int16 k = rowentries(i, n, col, val);
    real h = 0;
    for (int16 p = 1; p <= k; ++p) {
      real s = 0;
      for (int16 q = 1; q <= k; ++q) s += lsq.xx[col[p]][col[q]] * val[q];
      h += val[p] * s;
    }
    lsq.hat[i] = h / (lsq.sdy[i] * lsq.sdy[i]);
  }
}

void setfit(real sum, int16 m, int16 n) {
  lsq.sigfit2 = m > n ? sum / (m - n) : sum;
  lsq.nodf = m <= n;
}

// ---- qr -----------------------------------------------------------------------------------------
// Step 1: A = X/sdy in xx, c = y/sdy in yy.
void weightedproblem(int16 m, int16 n) {
  for (int16 i = 1; i <= m; ++i) {
    const real s = lsq.sdy[i];
    for (int16 j = 1; j <= n; ++j) lsq.xx[i][j] = lsq.b[i][j] ? lsq.x[i][j] / s : 0;
    lsq.yy[i] = lsq.y[i] / s;
  }
}

// Step 2: the Householder reflection of column k applied to the columns
// after it and to c. Sums run over rows k..m in order; the columns are
// taken row by row so that the matrix is read along its rows.
void householder(int16 k, int16 m, int16 n, real* v, real* f) {
  matrix A = lsq.xx;
  real s = 0;
  for (int16 i = k; i <= m; ++i) s += std::fabs(A[i][k]);
  if (s == 0) bombout("qr", "matrix is singular", yourfault);
  real sigma = 0;
  for (int16 i = k; i <= m; ++i) {
    v[i] = A[i][k] / s;
    sigma += v[i] * v[i];
  }
  const real alpha = v[k] < 0 ? std::sqrt(sigma) : -std::sqrt(sigma);
  const real h = alpha * v[k] - sigma;
  v[k] -= alpha;
  A[k][k] = alpha * s;
  for (int16 j = k + 1; j <= n; ++j) f[j] = 0;
  real fc = 0;
  for (int16 i = k; i <= m; ++i) {
    const real vi = v[i];
    const real* row = A[i];
    for (int16 j = k + 1; j <= n; ++j) f[j] += vi * row[j];
    fc += vi * lsq.yy[i];
  }
  for (int16 j = k + 1; j <= n; ++j) f[j] /= h;
  fc /= h;
  for (int16 i = k; i <= m; ++i) {
    const real vi = v[i];
    real* row = A[i];
    for (int16 j = k + 1; j <= n; ++j) row[j] += f[j] * vi;
    lsq.yy[i] += fc * vi;
  }
}

// Step 3: R theta = c by back substitution.
void backsubstitute(int16 n) {
  matrix A = lsq.xx;
  for (int16 k = n; k >= 1; --k) {
    real s = lsq.yy[k];
    for (int16 j = k + 1; j <= n; ++j) s -= A[k][j] * lsq.theta[j];
    lsq.theta[k] = s / A[k][k];
  }
}

// Step 5: C = (R'R)^-1 into the upper triangle, from the last row up:
// C[k][j] = -(1/R[k][k]) sum over i > k of R[k][i] C[i][j], and
// C[k][k] = (1/R[k][k])^2 (1 + sum over j > k of R[k][j] s_j).
void qrcovariance(int16 n, real* w) {
  matrix A = lsq.xx;
  A[n][n] = (1 / A[n][n]) * (1 / A[n][n]);
  for (int16 k = static_cast<int16>(n - 1); k >= 1; --k) {
    const real g = -1 / A[k][k];
    for (int16 i = k + 1; i <= n; ++i) w[i] = A[k][i];
    real alpha = 0;
    for (int16 j = k + 1; j <= n; ++j) {
      real s = 0;
      for (int16 i = k + 1; i <= n; ++i) s += w[i] * (i <= j ? A[i][j] : A[j][i]);
      alpha += s * w[j];
      A[k][j] = s * g;
    }
    A[k][k] = g * g * (1 + alpha);
  }
}

// ---- choleski -----------------------------------------------------------------------------------
// Steps 2 and 3: N = X'WX (upper triangle) and r = X'Wy, row by row.
void normalequations(int16 m, int16 n) {
  matrix N = lsq.xx;
  for (int16 k = 1; k <= n; ++k) {
    for (int16 j = k; j <= n; ++j) N[k][j] = 0;
    lsq.yy[k] = 0;
  }
  int16 col[maxntp + 1];
  int32 val[maxntp + 1];
  for (int16 i = 1; i <= m; ++i) {
    const int16 nk = rowentries(i, n, col, val);
    const real w = lsq.sdy[i] * lsq.sdy[i];
    for (int16 p = 1; p <= nk; ++p) {
      real* row = N[col[p]];
      for (int16 q = p; q <= nk; ++q) row[col[q]] += static_cast<real>(val[p] * val[q]) / w;
      lsq.yy[col[p]] += val[p] * lsq.y[i] / w;
    }
  }
  symmetrise(N, n);
}

// Steps 5 and 6: L z = r, then L' theta = z.
void cholsolve(int16 n) {
  matrix L = lsq.xx;
  real* z = lsq.yy;
  for (int16 k = 1; k <= n; ++k) {
    real s = z[k];
    for (int16 l = 1; l < k; ++l) s -= L[k][l] * z[l];
    z[k] = s / L[k][k];
  }
  for (int16 k = n; k >= 1; --k) {
    real s = z[k];
    for (int16 j = k + 1; j <= n; ++j) s -= L[j][k] * lsq.theta[j];
    lsq.theta[k] = s / L[k][k];
  }
}

// Step 7: S from the residuals of every row.
real residualsum(int16 m, int16 n) {
  real sum = 0;
  for (int16 i = 1; i <= m; ++i) {
    real model = 0;
    for (int16 j = 1; j <= n; ++j)
      if (lsq.b[i][j]) model += lsq.x[i][j] * lsq.theta[j];
    const real e = (lsq.y[i] - model) / lsq.sdy[i];
    sum += e * e;
  }
  return sum;
}

}  // namespace

void qr() {
  const int16 m = lsq.nrows, n = nemds;
  checkweights("qr");
  real v[maxnexp + 1], f[maxntp + 1];
  weightedproblem(m, n);
  for (int16 k = 1; k <= n; ++k) householder(k, m, n, v, f);
  backsubstitute(n);
  real sum = 0;
  for (int16 i = static_cast<int16>(n + 1); i <= m; ++i) sum += lsq.yy[i] * lsq.yy[i];
  setfit(sum, m, n);
  qrcovariance(n, f);
  symmetrise(lsq.xx, n);
  hatvalues(m, n);
}

void choleski() {
  const int16 m = lsq.nrows, n = nemds;
  putstr(1, "constructing LSQ for choleski...", 1, mconsole | mlog);
  checkweights("choleski");
  normalequations(m, n);
  // N = L L' in the lower triangle
  if (!cholfactor(lsq.xx, n)) bombout("choleski", "sqrt", yourfault);
  cholsolve(n);
  setfit(residualsum(m, n), m, n);
  putstr(1,
         "lsq (choleski) gives sigfit = " + realstring(3, true, std::sqrt(lsq.sigfit2)) + "     (ndf = " +
             wholestring(m - n) + ")",
         1, mconsole | mout | mlog);
  cholinverse(lsq.xx, n);  // C = (L L')^-1
  hatvalues(m, n);
}

}  // namespace pg
