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

void firstsubset(combvector& c, int16 k) {
  checkk("firstsubset", k);
  for (int i = 1; i < k; ++i) c[i] = static_cast<int16>(i);
  c[k] = static_cast<int16>(k - 1);
  for (int i = k + 1; i <= maxcomb; ++i) c[i] = -1;
}

void nextsubset(combvector& c, int16 k, int16 n, bool& more) {
  checkk("nextsubset", k);
  c[k] = raised("nextsubset", c[k]);
  if (c[k] <= n) {
    more = true;
    return;
  }
  more = false;
  if (k == 1) return;
  // Rightmost position below its largest possible value n - k + f.
  int f = k - 1;
  while (f >= 1 && c[f] >= n - k + f) --f;
  if (f < 1) return;
  c[f] = static_cast<int16>(c[f] + 1);
  for (int j = f + 1; j <= k; ++j) c[j] = static_cast<int16>(c[f] + (j - f));
  more = true;
}

void firsttuple(combvector& c, int16 k) {
  checkk("firsttuple", k);
  for (int i = 1; i < k; ++i) c[i] = 1;
  c[k] = 0;
  for (int i = k + 1; i <= maxcomb; ++i) c[i] = -1;
}

void nexttuple(combvector& c, const combvector& limits, int16 k, bool& more) {
  checkk("nexttuple", k);
  c[k] = raised("nexttuple", c[k]);
  if (c[k] <= limits[k]) {
    more = true;
    return;
  }
  more = false;
  if (k == 1) return;
  int j = k - 1;
  while (j >= 1 && c[j] >= limits[j]) --j;
  if (j < 1) return;
  c[j] = static_cast<int16>(c[j] + 1);
  for (int i = j + 1; i <= k; ++i) c[i] = 1;
  more = true;
}

}  // namespace pg
