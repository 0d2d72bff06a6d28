// Singular value decomposition A = U diag(w) V^T by the Golub-Reinsch method:
// Householder reduction to upper bidiagonal form, accumulation of the right-
// and left-hand transformations, implicit-shift QR iteration on the
// bidiagonal form. Works in place on the global work space or on the
// caller's (the equation solver's); the singular values come out
// non-negative and in increasing order.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "common/io.hpp"
#include "numeric/numeric.hpp"

namespace pg {

real svdu[maxsvdrows + 1][maxsvdcols + 1];
real svdw[maxsvdcols + 1];
real svdv[maxsvdcols + 1][maxsvdcols + 1];

namespace {

// |a| with the sign of b.
inline real withsign(real a, real b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }
// Hypotenuse as the plain square root of the sum of squares.
inline real hyp(real a, real b) { return std::sqrt(a * a + b * b); }

// Shared state of one decomposition.
struct svdstate {
  int m, n;
  real e[maxsvdcols + 1];  // super-diagonal of the bidiagonal form, e[1] = 0
  real anorm;
  real tol;
};

// One decomposition on the work space it is given: U, w and V of any
// matrix types indexed [row][column] from 1.
template <class UM, class WV, class VM>
struct svdrun {
  UM& svdu;
  WV& svdw;
  VM& svdv;
  svdstate st;  // each entry written before it is read, so left uninitialised

  svdrun(UM& u, WV& w, VM& v) : svdu(u), svdw(w), svdv(v) {}

  // Householder reduction to bidiagonal form: diagonal in svdw, super-diagonal in
  // e. Each reflection is scaled by the sum of absolute values of the part it
  // acts on, and skipped when that sum is 0.
  void svdbidiag() {
    const int m = st.m, n = st.n;
    real* e = st.e;
    real g = 0, scale = 0;
    st.anorm = 0;
    for (int i = 1; i <= n; ++i) {
      int l = i + 1;
      e[i] = scale * g;
      g = 0;
      scale = 0;
      real s = 0;
      if (i <= m) {
        for (int k = i; k <= m; ++k) scale += std::fabs(svdu[k][i]);
        if (scale != 0) {
          for (int k = i; k <= m; ++k) {
            svdu[k][i] /= scale;
            s += svdu[k][i] * svdu[k][i];
          }
          real f = svdu[i][i];
          g = -withsign(std::sqrt(s), f);
          real h = f * g - s;
          svdu[i][i] = f - g;
          for (int j = l; j <= n; ++j) {
            s = 0;
            for (int k = i; k <= m; ++k) s += svdu[k][i] * svdu[k][j];
            f = s / h;
            for (int k = i; k <= m; ++k) svdu[k][j] += f * svdu[k][i];
          }
          for (int k = i; k <= m; ++k) svdu[k][i] *= scale;
        }
      }
      svdw[i] = scale * g;
      g = 0;
      scale = 0;
      s = 0;
      if (i <= m && i != n) {
        auto& ui = svdu[i];
        for (int k = l; k <= n; ++k) scale += std::fabs(ui[k]);
        if (scale != 0) {
          for (int k = l; k <= n; ++k) {
            ui[k] /= scale;
            s += ui[k] * ui[k];
          }
          real f = ui[l];
          g = -withsign(std::sqrt(s), f);
          real h = f * g - s;
          ui[l] = f - g;
          // e[l..n] serve as scratch here; e[l] is set at the next step.
          for (int k = l; k <= n; ++k) e[k] = ui[k] / h;
          for (int j = l; j <= m; ++j) {
            auto& uj = svdu[j];
            s = 0;
            for (int k = l; k <= n; ++k) s += uj[k] * ui[k];
            for (int k = l; k <= n; ++k) uj[k] += s * e[k];
          }
          for (int k = l; k <= n; ++k) ui[k] *= scale;
        }
      }
      real a = std::fabs(svdw[i]) + std::fabs(e[i]);
      if (a > st.anorm) st.anorm = a;
    }
  }

  // Accumulates the right-hand transformations into svdv.
  void svdright() {
    const int n = st.n;
    const real* e = st.e;
    real g = 0;
    int l = n + 1;
    for (int i = n; i >= 1; --i) {
      if (i < n) {
        if (g != 0) {
          // Double division avoids a possible underflow.
          for (int j = l; j <= n; ++j) svdv[j][i] = (svdu[i][j] / svdu[i][l]) / g;
          for (int j = l; j <= n; ++j) {
            real s = 0;
            for (int k = l; k <= n; ++k) s += svdu[i][k] * svdv[k][j];
            for (int k = l; k <= n; ++k) svdv[k][j] += s * svdv[k][i];
          }
        }
        for (int j = l; j <= n; ++j) {
          svdv[i][j] = 0;
          svdv[j][i] = 0;
        }
      }
      svdv[i][i] = 1;
      g = e[i];
      l = i;
    }
  }

  // Accumulates the left-hand transformations into svdu.
  void svdleft() {
    const int m = st.m, n = st.n;
    for (int i = std::min(m, n); i >= 1; --i) {
      int l = i + 1;
      real g = svdw[i];
      for (int j = l; j <= n; ++j) svdu[i][j] = 0;
      if (g != 0) {
        g = 1 / g;
        for (int j = l; j <= n; ++j) {
          real s = 0;
          for (int k = l; k <= m; ++k) s += svdu[k][i] * svdu[k][j];
          real f = (s / svdu[i][i]) * g;
          for (int k = i; k <= m; ++k) svdu[k][j] += f * svdu[k][i];
        }
        for (int j = i; j <= m; ++j) svdu[j][i] *= g;
      } else {
        for (int j = i; j <= m; ++j) svdu[j][i] = 0;
      }
      svdu[i][i] += 1;
    }
  }

  // Plane rotation of columns a and b of svdu (rows 1..m) or svdv (rows 1..n).
  void rotateu(int a, int b, real c, real s) {
    for (int j = 1; j <= st.m; ++j) {
      real y = svdu[j][a], z = svdu[j][b];
      svdu[j][a] = y * c + z * s;
      svdu[j][b] = z * c - y * s;
    }
  }
  void rotatev(int a, int b, real c, real s) {
    for (int j = 1; j <= st.n; ++j) {
      real x = svdv[j][a], z = svdv[j][b];
      svdv[j][a] = x * c + z * s;
      svdv[j][b] = z * c - x * s;
    }
  }

  // Looks for a split of the bidiagonal form above w[k]: returns l, the start of
  // the unreduced block l..k. When w[l-1] is negligible, e[l] is first
  // cancelled by rotations against the rows l..k.
  int svdsplit(int k) {
    real* e = st.e;
    const real tol = st.tol;
    int l = k;
    bool cancel = false;
    for (; l >= 1; --l) {
      if (l == 1 || std::fabs(e[l]) <= tol) break;  // e[1] is 0
      if (std::fabs(svdw[l - 1]) < tol) {
        cancel = true;
        break;
      }
    }
    if (cancel) {
      int nm = l - 1;
      real c = 0, s = 1;
      for (int i = l; i <= k; ++i) {
        real f = s * e[i];
        e[i] = c * e[i];
        if (std::fabs(f) < tol) break;
        real g = svdw[i];
        real h = hyp(f, g);
        svdw[i] = h;
        h = 1 / h;
        c = g * h;
        s = -f * h;
        rotateu(nm, i, c, s);
      }
    }
    return l;
  }

  // One implicit-shift QR step on the block l..k, the shift taken from the
  // trailing 2 by 2 block.
  void svdqrstep(int l, int k) {
    real* e = st.e;
    real z = svdw[k];
    real x = svdw[l];
    int nm = k - 1;
    real y = svdw[nm];
    real g = e[nm];
    real h = e[k];
    real f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
    g = hyp(f, 1);
    f = ((x - z) * (x + z) + h * ((y / (f + withsign(g, f))) - h)) / x;
    real c = 1, s = 1;
    for (int j = l; j <= nm; ++j) {
      int i = j + 1;
      g = e[i];
      y = svdw[i];
      h = s * g;
      g = c * g;
      z = hyp(f, h);
      e[j] = z;
      // A zero hypotenuse leaves nothing to rotate.
      if (z != 0) {
        c = f / z;
        s = h / z;
      } else {
        c = 1;
        s = 0;
      }
      f = x * c + g * s;
      g = g * c - x * s;
      h = y * s;
      y *= c;
      rotatev(j, i, c, s);
      z = hyp(f, h);
      svdw[j] = z;
      if (z != 0) {
        z = 1 / z;
        c = f * z;
        s = h * z;
      }
      f = c * g + s * y;
      x = c * y - s * g;
      rotateu(j, i, c, s);
    }
    e[l] = 0;
    e[k] = f;
    svdw[k] = x;
  }

  // Selection sort into increasing order, carrying the columns of U and V.
  void svdsort() {
    const int m = st.m, n = st.n;
    for (int i = 1; i <= n - 1; ++i) {
      int jmin = 0;
      for (int j = i; j <= n; ++j)
        if (svdw[j] < 1e35L && (jmin == 0 || svdw[j] < svdw[jmin])) jmin = j;
      if (jmin == 0) break;
      if (jmin == i) continue;
      std::swap(svdw[i], svdw[jmin]);
      for (int r = 1; r <= n; ++r) std::swap(svdv[r][i], svdv[r][jmin]);
      for (int r = 1; r <= m; ++r) std::swap(svdu[r][i], svdu[r][jmin]);
    }
  }

  void run(int16 m, int16 n, int maxtests) {
    st.m = m;
    st.n = n;
    svdbidiag();
    st.tol = 1e-13L * st.anorm;
    svdright();
    svdleft();
    for (int k = n; k >= 1; --k) {
      for (int test = 1; test <= maxtests; ++test) {
        int l = svdsplit(k);
        if (test == maxtests) {
          // Reported on the last allowed test, whatever it found.
          std::string line = "too many iterations (k = ";
          addwholetoline(4, line, k);
          line += ")\n";
          conwrite(line);
        }
        if (l == k) break;  // w[k] has converged
        svdqrstep(l, k);
      }
      // w[k] is accepted as it stands; make it non-negative.
      if (svdw[k] < 0) {
        svdw[k] = -svdw[k];
        for (int j = 1; j <= n; ++j) svdv[j][k] = -svdv[j][k];
      }
    }
    svdsort();
  }
};

void checkspace(int16 m, int16 n, int maxm, int maxn) {
  if (m < 1 || m > maxm || n < 1 || n > maxn)
    bombout("svd", "matrix of " + wholestring(m) + " by " + wholestring(n) + " outside the work space", myfault);
}

}  // namespace

void svdcapped(int16 m, int16 n, int maxtests) {
  checkspace(m, n, maxsvdrows, maxsvdcols);
  svdrun<decltype(svdu), decltype(svdw), decltype(svdv)>{svdu, svdw, svdv}.run(m, n, maxtests);
}

void svd(int16 m, int16 n) { svdcapped(m, n, 31); }

void svd(eqmatrix& u, eqvector& w, eqmatrix& v, int16 m, int16 n) {
  checkspace(m, n, maxeq, maxeq);
  svdrun<eqmatrix, eqvector, eqmatrix>{u, w, v}.run(m, n, 31);
}

}  // namespace pg
