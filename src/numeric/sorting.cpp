// Sorting and robust statistics on vectors of at most 300 reals: an ascending
// Shell sort, a quantile of a sorted vector, and the median with the median
// absolute deviation scaled to a standard deviation.

#include <cmath>

#include "common/io.hpp"
#include "numeric/numeric.hpp"

namespace pg {

namespace {

void checkcount(const char* procname, int16 n) {
  if (n > maxsort) bombout(procname, "more than 300 values", myfault);
}

}  // namespace

void shellsort(sortvector& a, int16 n) {
  checkcount("shellsort", n);
  for (int gap = n / 2; gap > 0; gap /= 2)
    for (int i = 1; i <= n - gap; ++i)
      // Equal values are never swapped.
      for (int j = i; j > 0 && a[j + gap] < a[j]; j -= gap) {
        real t = a[j];
        a[j] = a[j + gap];
        a[j + gap] = t;
      }
}

real quantile(const sortvector& a, int16 n, real p) {
  checkcount("quantile", n);
  if (n <= 0) return 0;
  if (n == 1 || p <= 0) return a[1];
  if (p >= 1) return a[n];
  real t = n * p;
  int32 k = trunctolong(t);
  int32 near = roundtolong(t);
  if (k == n) return a[n];
  if (near == t) return (a[near] + a[near + 1]) / 2;  // t whole: mean of the two neighbours
  return a[k + 1];
}

void medianmad(const sortvector& a, int16 n, real& median, real& robustsd) {
  checkcount("medianmad", n);
  sortvector b;
  for (int i = 1; i <= n; ++i) b[i] = a[i];
  shellsort(b, n);
  median = quantile(b, n, 0.5L);
  sortvector d;
  for (int i = 1; i <= n; ++i) d[i] = std::fabs(b[i] - median);
  shellsort(d, n);
  // 0.6745 is the median of |z| for a standard normal z.
  robustsd = quantile(d, n, 0.5L) / 0.6745L;
}

}  // namespace pg
