// Uncertainty of a solved equilibrium from the covariance of the end-member
// enthalpies. By the implicit-function rule the unknowns x move with the
// enthalpies H as dx/dH = -A^-1 R, where A is the Jacobian of the equations
// by the free unknowns in their own units (reaction rows not divided by
// their size) and R[i][m] = r[i][m], since H_m enters reaction i with its
// coefficient (rows below the reactions, bulk and isopleths, have none).
// Then cov(x) = (dx/dH) cov (dx/dH)^T. Units: kbar, K, the variables'.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "equilibria/equilibria.hpp"

namespace pg {

namespace {

// d[k][m]: the derivative of the k-th free unknown by the enthalpy of
// end-member m, and (d cov)[k][m].
real dxdh[maxeq + 1][maxem + 1], dcov[maxeq + 1][maxem + 1];

}  // namespace

bool ludecomp(eqmatrix& a, int16* perm, int16 n) {
  if (n < 1) return false;
  real s[maxeq + 1];
  for (int i = 1; i <= n; ++i) {
    real sum = 0;
    for (int j = 1; j <= n; ++j) sum += a[i][j] * a[i][j];
    s[i] = sum < 1e-14L ? 0 : 1 / std::sqrt(sum);
  }
  for (int j = 1; j <= n; ++j) {
    real big = 0;
    int p = j;
    for (int i = j; i <= n; ++i) {
      real sum = a[i][j];
      for (int k = 1; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      if (std::fabs(s[i] * sum) > big) {
        big = std::fabs(s[i] * sum);
        p = i;
      }
    }
    if (p != j) {
      std::swap(a[p], a[j]);
      s[p] = s[j];
    }
    perm[j] = static_cast<int16>(p);
    if (big < 1e-14L) return false;
    for (int i = j + 1; i <= n; ++i) {
      real sum = a[j][i];
      for (int k = 1; k < j; ++k) sum -= a[j][k] * a[k][i];
      a[j][i] = sum / a[j][j];
    }
  }
  return true;
}

bool lusolve(const eqmatrix& A0, real (*X)[maxem + 1], int16 n) {
  // The factorisation works on a copy of the n x n block.
  static eqmatrix A;
  for (int i = 1; i <= n; ++i) std::copy(&A0[i][1], &A0[i][1] + n, &A[i][1]);
  int16 perm[maxeq + 1];
  if (!ludecomp(A, perm, n)) return false;
  const int rows = std::min<int>(n, rl.nreact);
  real b[maxeq + 1];
  for (int m = 1; m <= rl.nem; ++m) {
    for (int i = 1; i <= n; ++i) b[i] = i <= rows ? -static_cast<real>(r[i][m]) : 0;
    for (int i = 1; i <= n; ++i)
      if (perm[i] != i) std::swap(b[i], b[perm[i]]);
    for (int i = 1; i <= n; ++i) {  // L y = b
      real sum = b[i];
      for (int k = 1; k < i; ++k) sum -= A[i][k] * b[k];
      b[i] = sum / A[i][i];
    }
    for (int i = n; i >= 1; --i) {  // U x = y, U with a unit diagonal
      real sum = b[i];
      for (int k = i + 1; k <= n; ++k) sum -= A[i][k] * b[k];
      b[i] = sum;
    }
    for (int i = 1; i <= n; ++i) X[i][m] = b[i];
  }
  return true;
}

void propagatesd() {
  const eqproblem& q = eqtab;
  const int nall = q.nx + q.nmode;
  if (!lusolve(q.rawjac, dxdh, q.neqrows)) {
    // No derivatives: the sd of every free unknown is unknown, none exact.
    for (int i = 1; i <= nall; ++i) {
      xsd[i] = q.xfree[i] ? sdunknown : 0;
      for (int j = 1; j <= nall; ++j) xcov[i][j] = 0;
    }
    return;
  }
  const int nem = rl.nem;
  int nfree = 0;
  for (int i = 1; i <= nall; ++i) nfree += q.xfree[i] ? 1 : 0;
  for (int k = 1; k <= nfree; ++k)
    for (int m2 = 1; m2 <= nem; ++m2) {
      real sum = 0;
      for (int m1 = 1; m1 <= nem; ++m1) sum += dxdh[k][m1] * cov[m1][m2];
      dcov[k][m2] = sum;
    }
  for (int i = 1, k = 0; i <= nall; ++i) {
    if (!q.xfree[i]) {
      xsd[i] = 0;
      for (int j = 1; j <= i; ++j) xcov[i][j] = xcov[j][i] = 0;
      continue;
    }
    ++k;
    for (int j = 1, l = 0; j <= i; ++j) {
      if (!q.xfree[j]) {
        xcov[i][j] = xcov[j][i] = 0;
        continue;
      }
      ++l;
      real v = 0;
      for (int m = 1; m <= nem; ++m) v += dcov[k][m] * dxdh[l][m];
      xcov[i][j] = xcov[j][i] = v;
      // a variance within the rounding of the sum above 0: the unknown does
      // not move with the enthalpies (as a composition that the bulk fixes)
      if (j == i) xsd[i] = v > 1e-14L ? std::sqrt(v) : 0;
    }
  }
}

void addsdtoline(int digits, bool fixed, int width, std::string& line, real sd) {
  if (sd == sdunknown)
    addtoline("?", width, line);
  else if (digits == 0)
    addwholetoline(width, line, sd);
  else
    addrealtoline(digits, fixed, width, line, sd);
}

}  // namespace pg
