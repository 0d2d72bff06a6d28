// A small dense linear program: maximise c.z over z >= 0 with equality rows
// and rows at or above their right-hand side, by the simplex method on a
// tableau, in two phases (the least sum of artificial variables, then the
// objective) with Bland's rule of the smallest index, which cannot cycle.
#include <algorithm>
#include <cmath>

#include "numeric/numeric.hpp"

namespace pg {

namespace {

// Entries and reduced costs smaller than this count as 0 (the problems
// solved are scaled so that their entries are of order 1).
constexpr real lpeps = 1e-14L;

struct tableau {
  lpwork& w;
  int m, ncol;  // rows; columns (structural, slacks, artificials)
  int nstruct, nslack;
  real& at(int i, int j) { return w.t[static_cast<std::size_t>(i) * (ncol + 1) + j]; }
  real& rhs(int i) { return at(i, 0); }
  bool artificial(int j) const { return j > nstruct + nslack; }
};

void pivot(tableau& T, int pr, int pc) {
  const real p = T.at(pr, pc);
  for (int j = 0; j <= T.ncol; ++j) T.at(pr, j) /= p;
  for (int i = 0; i <= T.m; ++i) {
    if (i == pr) continue;
    const real f = T.at(i, pc);
    if (f == 0) continue;
    for (int j = 0; j <= T.ncol; ++j) T.at(i, j) -= f * T.at(pr, j);
  }
  T.w.basis[static_cast<std::size_t>(pr)] = pc;
}

// Iterations on the objective in row 0 (reduced costs, the value in column
// 0 negated) until no column improves it: true at the optimum, false when
// the objective grows without bound or the iterations run out.
bool iterate(tableau& T, bool allowartificial, int& left) {
  for (;;) {
    int pc = 0;
    for (int j = 1; j <= T.ncol && pc == 0; ++j)
      if (T.at(0, j) > lpeps && (allowartificial || !T.artificial(j))) pc = j;
    if (pc == 0) return true;
    if (--left < 0) return false;
    int pr = 0;
    real best = 0;
    for (int i = 1; i <= T.m; ++i) {
      const real a = T.at(i, pc);
      if (a <= lpeps) continue;
      const real ratio = T.rhs(i) / a;
      if (pr == 0 || ratio < best ||
          (ratio == best && T.w.basis[static_cast<std::size_t>(i)] < T.w.basis[static_cast<std::size_t>(pr)])) {
        pr = i;
        best = ratio;
      }
    }
    if (pr == 0) return false;
    pivot(T, pr, pc);
  }
}

}  // namespace

lpresult lpsolve(const lpproblem& p, lpwork& w) {
  const int m = p.neq + p.nge, n = p.n;
  // Each row is made to have a right-hand side >= 0. A row at or above a
  // right-hand side <= 0 starts with its slack in the basis; every other
  // row with an artificial variable.
  int nart = 0;
  for (int i = 1; i <= m; ++i)
    if (i <= p.neq || p.b(i) > 0) ++nart;
  tableau T{w, m, n + p.nge + nart, n, p.nge};
  w.t.assign(static_cast<std::size_t>(m + 1) * (T.ncol + 1), 0);
  w.basis.assign(static_cast<std::size_t>(m + 1), 0);
  int art = n + p.nge;
  for (int i = 1; i <= m; ++i) {
    const bool ge = i > p.neq;
    const real sign = ge && p.b(i) <= 0 ? -1 : (p.b(i) < 0 ? -1 : 1);
    for (int j = 1; j <= n; ++j) T.at(i, j) = sign * p.a(i, j);
    T.rhs(i) = sign * p.b(i);
    if (ge) T.at(i, n + i - p.neq) = -sign;
    if (ge && p.b(i) <= 0) {
      w.basis[static_cast<std::size_t>(i)] = n + i - p.neq;
    } else {
      T.at(i, ++art) = 1;
      w.basis[static_cast<std::size_t>(i)] = art;
    }
  }
  // Phase 1: maximise minus the sum of the artificial variables.
  for (int i = 1; i <= m; ++i) {
    if (!T.artificial(w.basis[static_cast<std::size_t>(i)])) continue;
    for (int j = 0; j <= T.ncol; ++j)
      if (!T.artificial(j)) T.at(0, j) += T.at(i, j);
  }
  lpresult out;
  int left = 50 * (m + T.ncol);
  if (!iterate(T, true, left)) return out;  // phase 1 is bounded: only the iterations ran out
  out.infeasibility = std::max<real>(T.rhs(0), 0);
  if (out.infeasibility > p.feastol) {
    out.status = lpstatus::infeasible;
    return out;
  }
  // Artificial variables left in the basis at 0 leave it where a column can
  // take their row; a row where none can is redundant.
  for (int i = 1; i <= m; ++i) {
    if (!T.artificial(w.basis[static_cast<std::size_t>(i)])) continue;
    T.rhs(i) = 0;  // within feastol of it
    for (int j = 1; j <= n + p.nge; ++j)
      if (std::fabs(T.at(i, j)) > lpeps) {
        pivot(T, i, j);
        break;
      }
  }
  // Phase 2: the reduced costs of c.
  for (int j = 0; j <= T.ncol; ++j) T.at(0, j) = j >= 1 && j <= n ? p.c(j) : 0;
  for (int i = 1; i <= m; ++i) {
    const int b = w.basis[static_cast<std::size_t>(i)];
    const real cb = b <= n ? p.c(b) : 0;
    if (cb == 0) continue;
    for (int j = 0; j <= T.ncol; ++j) T.at(0, j) -= cb * T.at(i, j);
  }
  if (!iterate(T, false, left)) {
    out.status = left < 0 ? lpstatus::failed : lpstatus::unbounded;
    return out;
  }
  out.status = lpstatus::optimal;
  out.z.assign(static_cast<std::size_t>(n + 1), 0);
  for (int i = 1; i <= m; ++i) {
    const int b = w.basis[static_cast<std::size_t>(i)];
    if (b <= n) out.z[static_cast<std::size_t>(b)] = T.rhs(i);
  }
  for (int j = 1; j <= n; ++j) out.value += p.c(j) * out.z[static_cast<std::size_t>(j)];
  return out;
}

}  // namespace pg
