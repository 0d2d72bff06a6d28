// Combination generators: k-subsets of 1..n in lexicographic order and
// k-tuples under per-position limits with the last position fastest. The
// caller keeps the state in c; positions after k hold -1.

#include "common/io.hpp"
#include "numeric/numeric.hpp"

namespace pg {

namespace {

// Positions 1..k must lie inside the state vector.
void checkk(const char* procname, int16 k) {
  if (k < 1 || k > maxcomb)
    bombout(procname, "number of positions " + wholestring(k) + " outside 1.." +
                          wholestring(maxcomb), myfault);
}

// c[k] + 1, refused when it would not fit its 16-bit field.
int16 raised(const char* procname, int16 v) {
  if (v >= 32767) bombout(procname, "value beyond the 16-bit range", myfault);
  return static_cast<int16>(v + 1);
}

}  // namespace

void firstsubset(combvector& set, int16 k) {
  checkk("firstsubset", k);
  for (int i = 1; i < k; ++i) set[i] = static_cast<int16>(i);
  set[k] = static_cast<int16>(k - 1);
  for (int i = k + 1; i <= maxcomb; ++i) set[i] = -1;
}

void nextsubset(combvector& set, int16 k, int16 n, bool& more) {
  checkk("nextsubset", k);
  set[k] = raised("nextsubset", set[k]);
  if (set[k] <= n) {
    more = true;
    return;
  }
  more = false;
  if (k == 1) return;
  // Rightmost position below its largest possible value n - k + f.
  int f = k - 1;
  while (f >= 1 && set[f] >= n - k + f) --f;
  if (f < 1) return;
  set[f] = static_cast<int16>(set[f] + 1);
  for (int j = f + 1; j <= k; ++j) set[j] = static_cast<int16>(set[f] + (j - f));
  more = true;
}

void firsttuple(combvector& set, int16 k) {
  checkk("firsttuple", k);
  for (int i = 1; i < k; ++i) set[i] = 1;
  set[k] = 0;
  for (int i = k + 1; i <= maxcomb; ++i) set[i] = -1;
}

void nexttuple(combvector& set, const combvector& limits, int16 k, bool& more) {
  checkk("nexttuple", k);
  set[k] = raised("nexttuple", set[k]);
  if (set[k] <= limits[k]) {
    more = true;
    return;
  }
  more = false;
  if (k == 1) return;
  int j = k - 1;
  while (j >= 1 && set[j] >= limits[j]) --j;
  if (j < 1) return;
  set[j] = static_cast<int16>(set[j] + 1);
  for (int i = j + 1; i <= k; ++i) set[i] = 1;
  more = true;
}

}  // namespace pg
