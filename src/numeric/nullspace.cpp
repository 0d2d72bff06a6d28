// Integer row echelon form and null space of composition matrices, by
// elimination without fractions: each pivot row is divided by the greatest
// common divisor of its entries and every other row is scaled by a positive
// whole factor, so the numbers stay small and exact.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "common/io.hpp"
#include "numeric/numeric.hpp"

namespace pg {

namespace {

// Working copy, one elimination at a time (kept out of the stack: 195 kB).
intmatrix work;

struct elimination {
  const char* procname;
  int16 nrows, ncols;
  bool allrows;  // eliminate above the pivot row too (null space)
  int16 pivotcol[maxirows + 1];  // pivot column of each row, 0 when none
  bool ispivot[maxicols + 1];
};

// fp * x - fl * y, refused when it would not fit 32 bits.
int32 combine(const char* procname, std::int64_t fp, int32 x, std::int64_t fl, int32 y) {
  std::int64_t d;
  if (__builtin_sub_overflow(fp * x, fl * y, &d) || d > INT32_MAX || d < INT32_MIN)
    bombout(procname, withintegersnote("numbers in the elimination beyond the 32-bit range"), yourfault);
  return static_cast<int32>(d);
}

[[noreturn]] void beyond16(real coefficient) {
  bombout("nullspace",
          withintegersnote("reaction coefficient " + wholestring(coefficient) + " is beyond the 16-bit range"),
          yourfault);
}

// Subtracts a multiple of the pivot row from row l so that its entry in the
// pivot column cancels; row l is scaled by a positive factor.
void eliminaterow(const elimination& e, int16 row, int16 col, int32 v, int l) {
  int32* al = work[l];
  const int32* ar = work[row];
  int32 o = gcd(v, al[col]);
  std::int64_t fp = v / o;
  std::int64_t fl = al[col] / o;
  if (fp < 0) {
    fp = -fp;
    fl = -fl;
  }
  int first = e.allrows ? 1 : col + 1;
  for (int u = first; u <= e.ncols; ++u)
    if (u != col) al[u] = combine(e.procname, fp, al[u], fl, ar[u]);
}

// The shared elimination; returns the rank.
int16 eliminate(elimination& e) {
  const int16 nrows = e.nrows, ncols = e.ncols;
  const int16 maxrank = std::min(nrows, ncols);
  for (int i = 1; i <= nrows; ++i) e.pivotcol[i] = 0;
  for (int j = 1; j <= ncols; ++j) e.ispivot[j] = false;
  if (maxrank < 1) return 0;
  int16 row = 0, col = 0;
  bool nopivot = false;
  do {
    ++row;
    // First non-zero entry, column by column, in rows row..nrows.
    int p = 0;
    for (int j = col + 1; j <= ncols && p == 0; ++j)
      for (int i = row; i <= nrows; ++i)
        if (work[i][j] != 0) {
          col = static_cast<int16>(j);
          p = i;
          break;
        }
    if (p == 0) {
      nopivot = true;
      break;
    }
    e.pivotcol[row] = col;
    e.ispivot[col] = true;
    if (col == ncols) {
      work[row][ncols] = work[p][ncols];
      break;
    }
    int32 v = work[p][col];
    if (p > row)
      for (int u = col; u <= ncols; ++u) std::swap(work[row][u], work[p][u]);
    int32 g = gcdlist(&work[row][col - 1], static_cast<int16>(ncols - col + 1));
    if (g > 1) {
      v /= g;
      for (int u = col; u <= ncols; ++u) work[row][u] /= g;
    }
    for (int l = e.allrows ? 1 : row + 1; l <= nrows; ++l)
      if (l != row && work[l][col] != 0) eliminaterow(e, row, col, v, l);
    if (e.allrows)
      for (int l = 1; l <= nrows; ++l)
        if (l != row) work[l][col] = 0;
  } while (row < maxrank);
  return nopivot ? static_cast<int16>(row - 1) : row;
}

void copyin(const intmatrix& m, int16 nrows, int16 ncols) {
  for (int i = 1; i <= nrows; ++i) std::copy(&m[i][1], &m[i][1] + ncols, &work[i][1]);
}

void checksize(const char* procname, int16 nrows, int16 ncols, int maxr, int maxc) {
  if (nrows > maxr || ncols > maxc)
    bombout(procname, "matrix of " + wholestring(nrows) + " by " + wholestring(ncols) +
                          " is larger than " + wholestring(maxr) + " by " + wholestring(maxc),
            myfault);
}

}  // namespace

std::string withintegersnote(std::string message) {
  if (!integersnote.empty()) message += "; " + integersnote;
  return message;
}

int16 echelonrank(const intmatrix& m, int16 nrows, int16 ncols) {
  checksize("echelonrank", nrows, ncols, maxirows, maxicols);
  copyin(m, nrows, ncols);
  elimination e{"echelonrank", nrows, ncols, false, {}, {}};
  return eliminate(e);
}

// Elimination modulo primes below 2^31, where products fit 64 bits and no
// number grows. The rank modulo a prime is at most the rank, and falls short
// only when the prime divides every r by r minor of rank r. A minor of 20
// rows of 16-bit entries is below (sqrt(20) 32768)^20 < 2^344 in size, and
// the twelve primes multiply to more than 2^371: they cannot all divide a
// minor that is not 0, so the largest of their ranks is the rank.
int16 smallrank(const int16* const rows[], int nrows, int ncols) {
  constexpr int maxrows = 20, maxcols = 40;
  static constexpr std::int64_t primes[] = {2147483647, 2147483629, 2147483587, 2147483579,
                                            2147483563, 2147483549, 2147483543, 2147483497,
                                            2147483489, 2147483477, 2147483423, 2147483399};
  checksize("smallrank", static_cast<int16>(nrows), static_cast<int16>(ncols), maxrows, maxcols);
  std::int64_t a[maxrows + 1][maxcols + 1];
  int best = 0;
  for (const std::int64_t p : primes) {
    for (int i = 1; i <= nrows; ++i)
      for (int j = 1; j <= ncols; ++j) a[i][j] = (rows[i][j] % p + p) % p;
    int rank = 0;
    for (int col = 1; col <= ncols && rank < nrows; ++col) {
      int piv = 0;
      for (int i = rank + 1; i <= nrows && piv == 0; ++i)
        if (a[i][col] != 0) piv = i;
      if (piv == 0) continue;
      ++rank;
      for (int j = col; j <= ncols; ++j) std::swap(a[rank][j], a[piv][j]);
      // the pivot's inverse, a^(p-2) mod p
      std::int64_t inv = 1;
      for (std::int64_t b = a[rank][col], e = p - 2; e > 0; e >>= 1, b = b * b % p)
        if (e & 1) inv = inv * b % p;
      for (int i = rank + 1; i <= nrows; ++i) {
        if (a[i][col] == 0) continue;
        const std::int64_t f = a[i][col] * inv % p;
        for (int j = col; j <= ncols; ++j) a[i][j] = (a[i][j] + (p - f) * a[rank][j]) % p;
      }
    }
    best = std::max(best, rank);
  }
  return static_cast<int16>(best);
}

int16 nullspace(const intmatrix& m, int16 nrows, int16 ncols, const int16 (*comp)[maxem + 1],
                int16 (*rows)[maxem + 1], int16 maxrows, int16& nreact) {
  // Reactions are checked against the composition matrix and stored in rows.
  checksize("nullspace", nrows, ncols, maxcomp, maxem);
  if (comp == nullptr || rows == nullptr)
    bombout("nullspace", "composition or reaction matrix not allocated", myfault);
  copyin(m, nrows, ncols);
  elimination e{"nullspace", nrows, ncols, true, {}, {}};
  const int16 rank = eliminate(e);
  const int16 maxrank = std::min(nrows, ncols);

  for (int i = 1; i <= nrows; ++i) {
    int32 g = gcdlist(&work[i][0], ncols);
    if (g > 1)
      for (int u = 1; u <= ncols; ++u) work[i][u] /= g;
  }

  // One reaction per non-pivot column f: x[f] = L and, for each pivot row s
  // with pivot column q, x[q] = -a[s][f] L / a[s][q], L the least common
  // multiple of the reduced denominators.
  std::int64_t num[maxirows + 1];
  int32 den[maxirows + 1], used[maxirows + 1];
  std::int64_t x[maxem + 1];
  for (int f = ncols; f >= 1; --f) {
    if (e.ispivot[f]) continue;
    int16 nused = 0;
    for (int s = 1; s <= maxrank; ++s) {
      int q = e.pivotcol[s];
      if (q == 0) continue;
      int32 ef = work[s][f];
      int32 g = (ef != 0 && work[s][q] != 0) ? gcd(ef, work[s][q]) : 1;
      num[s] = -static_cast<std::int64_t>(ef) / g;
      den[s] = work[s][q] / g;
      if (num[s] != 0) used[++nused] = den[s];
    }
    // A column that no pivot row involves (an all-zero column) has no
    // denominators: their common multiple is 0, and so is its reaction.
    // L is the coefficient of column f: beyond 16 bits the reaction is.
    const std::int64_t L = lcmlist(used, nused);
    if (L > 32767 || L < -32768) beyond16(static_cast<real>(L));
    for (int j = 1; j <= ncols; ++j) x[j] = 0;
    x[f] = L;
    for (int s = 1; s <= maxrank; ++s) {
      int q = e.pivotcol[s];
      if (q != 0) x[q] = num[s] * L / den[s];
    }
    // Only the pivot columns and f can be non-zero.
    int nz[maxirows + 2], nnz = 0;
    for (int s = 1; s <= maxrank; ++s)
      if (e.pivotcol[s] != 0 && x[e.pivotcol[s]] != 0) nz[++nnz] = e.pivotcol[s];
    nz[++nnz] = f;
    for (int i = 1; i <= nrows; ++i) {
      std::int64_t sum = 0;
      for (int t = 1; t <= nnz; ++t) sum += static_cast<std::int64_t>(comp[i][nz[t]]) * x[nz[t]];
      if (sum != 0) bombout("nullspace", "reaction doesn't balance", myfault);
    }
    if (nreact >= maxrows)
      bombout("nullspace", "more than " + wholestring(maxrows) +
                               " reactions: the reaction matrix is full", myfault);
    for (int j = 1; j <= ncols; ++j)
      if (x[j] > 32767 || x[j] < -32768) beyond16(static_cast<real>(x[j]));
    ++nreact;
    for (int j = 1; j <= ncols; ++j) rows[nreact][j] = static_cast<int16>(x[j]);
    for (int j = ncols + 1; j <= maxem; ++j) rows[nreact][j] = 0;
  }
  return rank;
}

int16 nullspace(const intmatrix& m, int16 nrows, int16 ncols) {
  return nullspace(m, nrows, ncols, c, r, maxreact, rl.nreact);
}

}  // namespace pg
