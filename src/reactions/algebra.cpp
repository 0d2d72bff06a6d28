// Reaction algebra in reals for phases of variable composition: the
// composition of a solution phase at given values of its variables, the
// reaction among phases by Gauss elimination with row and column pivoting,
// and a readable text of such a reaction with small whole coefficients.
#include <algorithm>
#include <cmath>
#include <utility>

#include "common/io.hpp"
#include "reactions/reactions.hpp"
#include "thermo/expr.hpp"

namespace pg {

namespace {
constexpr real negligible = 1e-5L;  // a pivot or entry smaller than this counts as 0
}

void phasecomp(int16 phase, int16 base, const real* x, real* comp) {
  const ptype1& ph = prec1[phase];
  for (int i = 1; i <= rl.ncomp; ++i) comp[i] = 0;
  for (int j = 1; j <= ph.nend; ++j) {
    const real y = calcterm(ph.p[j], x, base);  // proportion of end-member j
    for (int i = 1; i <= rl.ncomp; ++i) comp[i] += y * ph.em[j].comp[i] / rl.cdiv[i];
  }
}

void realreaction(const realcmatrix& m, int16 nrow, int16 ncol, emvector& coef) {
  if (nrow > maxcomp || ncol > maxem) bombout("realreaction", "matrix too large", myfault);
  static realcmatrix A;
  int16 perm[maxem + 1];
  for (int j = 1; j <= ncol; ++j) perm[j] = static_cast<int16>(j);
  for (int i = 1; i <= nrow; ++i)
    for (int j = 1; j <= ncol; ++j) A[i][j] = m[i][j];
  for (int pos = 1; pos <= ncol; ++pos) {
    int pi = 0, pj = 0;
    for (int j = pos; j <= ncol && pi == 0; ++j)
      for (int i = pos; i <= nrow; ++i)
        if (std::fabs(A[i][j]) >= negligible) {
          pi = i;
          pj = j;
          break;
        }
    if (pi == 0) break;
    if (pj != pos) {
      for (int i = 1; i <= nrow; ++i) std::swap(A[i][pj], A[i][pos]);
      std::swap(perm[pj], perm[pos]);
    }
    if (pi != pos) std::swap(A[pi], A[pos]);
    for (int o = pos + 1; o <= nrow; ++o) {
      if (A[o][pos] == 0) continue;
      for (int s = pos + 1; s <= ncol; ++s) {
        A[o][s] -= A[pos][s] * A[o][pos] / A[pos][pos];
        if (std::fabs(A[o][s]) < negligible) A[o][s] = 0;
      }
      A[o][pos] = 0;
    }
  }
  // the last diagonal entry (0 when there are fewer rows than columns)
  const real last = ncol <= nrow ? A[ncol][ncol] : 0;
  if (!(ncol == nrow + 1 || std::fabs(last) < negligible))
    bombout("realreaction", "no reaction - WHY", myfault);
  real x[maxem + 1];
  for (int o = ncol - 1; o >= 1; --o) {
    const real d = o <= nrow ? A[o][o] : 0;
    if (std::fabs(d) < negligible) {
      x[o] = 0;
      continue;
    }
    real sum = A[o][ncol];
    for (int e = o + 1; e <= ncol - 1; ++e) sum -= x[e] * A[o][e];
    x[o] = sum / d;
  }
  for (int e = 1; e <= rl.nem; ++e) coef[e] = 0;
  for (int o = 1; o <= ncol - 1; ++o) coef[perm[o]] = x[o];
  coef[perm[ncol]] = -1;
}

std::string reactiontext(const emvector& coef, const namestrings& names, int16 n) {
  real amax = 0;
  for (int i = 1; i <= n; ++i) amax = std::max(amax, std::fabs(coef[i]));
  // large terms set the scale; significant ones too small to show get "0"
  real amin = 10000;
  for (int i = 1; i <= n; ++i)
    if (amax > 0 && std::fabs(coef[i]) / amax > 0.001L) amin = std::min(amin, std::fabs(coef[i]));
  int32 w[maxem + 1];
  for (int i = 1; i <= n; ++i) {
    const real rel = amax > 0 ? std::fabs(coef[i]) / amax : 0;
    if (rel > 0.001L)
      w[i] = roundtolong(10 * coef[i] / amin);
    else if (rel > 1e-7L)
      w[i] = coef[i] > 0 ? 1 : -1;
    else
      w[i] = 0;
  }
  bool tens = true;
  for (int i = 1; i <= n && tens; ++i) tens = w[i] % 10 == 0;
  std::string text;
  for (int side = -1; side <= 1; side += 2) {
    if (side > 0) text += " = ";
    bool first = true;
    for (int i = 1; i <= n; ++i) {
      const int32 m = w[i] * side;
      if (m <= 0) continue;
      if (!first) text += " + ";
      first = false;
      if (m < 10)
        text += "0";
      else if (const int32 shown = tens ? m / 10 : m; shown != 1)
        text += wholestring(shown);
      text += names[i].view();
    }
  }
  return cut255(text);
}

}  // namespace pg
