// Saving and restoring the run's end-member list as one value.
#include "common/pgglobal.hpp"

namespace pg {

// For the first rl.nem end-members, copies columns 1..n of every row of c and r, then the td and
// cov rows, into flat vectors, one row after the other. With nem = 3, row i of c sits at offset
// (i-1)*3.
runlistcopy saverunlist() {
  runlistcopy k;
  k.list = rl;
  const int n = rl.nem;
  k.c.reserve(static_cast<std::size_t>(maxcomp * n));
  for (int i = 1; i <= maxcomp; ++i) k.c.insert(k.c.end(), &c[i][1], &c[i][1] + n);
  k.r.reserve(static_cast<std::size_t>(maxreact * n));
  for (int i = 1; i <= maxreact; ++i) k.r.insert(k.r.end(), &r[i][1], &r[i][1] + n);
  for (int e = 1; e <= n; ++e) {
    k.td.insert(k.td.end(), &td[e][1], &td[e][1] + maxtd);
    k.cov.insert(k.cov.end(), &cov[e][1], &cov[e][1] + n);
  }
  return k;
}

// Reads the vectors back in the order saverunlist wrote them. n comes from the restored list, so
// the layout matches the saved one.
void restorerunlist(const runlistcopy& k) {
  rl = k.list;
  const int n = rl.nem;
  auto ci = k.c.begin(), ri = k.r.begin();
  auto ti = k.td.begin(), vi = k.cov.begin();
  for (int i = 1; i <= maxcomp; ++i, ci += n) std::copy(ci, ci + n, &c[i][1]);
  for (int i = 1; i <= maxreact; ++i, ri += n) std::copy(ri, ri + n, &r[i][1]);
  for (int e = 1; e <= n; ++e, ti += maxtd, vi += n) {
    std::copy(ti, ti + maxtd, &td[e][1]);
    std::copy(vi, vi + n, &cov[e][1]);
  }
}

}  // namespace pg
