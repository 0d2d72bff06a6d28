// The numeric library: combination generators, integer and rational
// arithmetic, random numbers, integer row echelon and null space, singular
// value decomposition, sorting and robust statistics.
//
// Every table is counted from 1; element 0 is unused.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/pgglobal.hpp"

namespace pg {

struct decimalnumber;

// ---- combination generators ------------------------------------------------------
constexpr int maxcomb = 220;  // positions of a subset or tuple
using combvector = std::array<int16, maxcomb + 1>;

// Subsets of k elements of 1..n in lexicographic order: firstsubset, then
// nextsubset until more is false. Tuples with 1 <= c[i] <= limits[i], the last
// position changing fastest: firsttuple, then nexttuple.
void firstsubset(combvector& set, int16 k);
void nextsubset(combvector& set, int16 k, int16 n, bool& more);
void firsttuple(combvector& set, int16 k);
void nexttuple(combvector& set, const combvector& limits, int16 k, bool& more);

// ---- integer and rational arithmetic ---------------------------------------------------
// Lists are read from v[1..n].
int32 gcd(int32 a, int32 b);
int32 gcdlist(const int32* v, int16 n);
int32 lcm(int32 a, int32 b);
// The common multiple of v[1..n] as lcm takes it pair by pair (the second
// of two equal values, else the size of their multiple; a 0 gives 0, no
// values 0); once beyond 16 bits the running value is returned as it stands,
// for the caller to refuse.
std::int64_t lcmlist(const int32* v, int16 n);
// The fraction p/q nearest x among those of the smallest denominator q from 1
// to maxden within tol of x; false when no such fraction is that close.
bool simplefraction(real x, real tol, int16 maxden, int32& p, int16& q);
// A rational number p/q in lowest terms with q > 0; q 0 stands for none.
struct fraction {
  std::int64_t p = 0, q = 1;
  real value() const { return static_cast<real>(p) / static_cast<real>(q); }
  bool operator==(const fraction&) const = default;
};
// a + m b (m whole) in lowest terms; none when either is none or the result
// leaves 64 bits.
fraction addmultiple(const fraction& a, std::int64_t m, const fraction& b);
// a / m (m whole, above 0) in lowest terms; none when a is or q leaves 64 bits.
fraction divided(const fraction& a, std::int64_t m);
// What a formula amount written as the decimal number d (negative when neg)
// stands for. Its decimals d are those of its value, zeros that end it not
// counted, so that one number stands for one thing however it is spelled
// (0.2857, 0.28570 and 0.2857000 are all 2/7; 0.3330 is 0.333). With d at
// least 2 (at most 12 are taken, and fewer for an amount of 10^6 or more so
// that it stays within 64 bits), the fraction p/q of the smallest q that
// lies within half a unit of the last decimal of it, when q is at most
// sqrt(10^d) - a fraction written rounded to its decimals: 0.3333 1/3, 0.67
// 2/3, 0.1538 2/13, 0.333333 1/3 (up to that q no two fractions round to
// one written value). Any other amount is taken as written, n/10^d in
// lowest terms: 0.3340 167/500, 0.4995 999/2000, 0.3 3/10 (one decimal
// tells no third from 0.3), 0.12 3/25 (1/8 = 0.125 lies half a unit away,
// not within). None for an amount of 10^18 or more.
fraction simplefraction(bool neg, const decimalnumber& d);
// The same for a word as the data files' reader takes a number ("0.3333",
// "+2", "3.333e-1"); none for a word that is no number.
fraction simplefraction(std::string_view written);
real tentopower(int16 n);          // 10^n for -10 <= n <= 10
real rationalpower(int16 m, int16 n, real x);  // x^(m/n)

// ---- random numbers --------------------------------------------------------------------
// State of the three-component generator, shared by every caller of a run.
inline int32 seedx = 1, seedy = 1, seedz = 1;
void seedrandom(bool fixed);  // fixed: a reproducible start; else from the clock
real randomuniform();         // in [0, 1)

// What the stops of numbers beyond the program's integers among reactions
// add about their cause, after "; ": set by the builder of the composition
// matrix (the amount of the formulae it was built from least like a whole
// number, and where it was read); nothing when empty.
inline std::string integersnote;
// The stop's message with that note.
std::string withintegersnote(std::string message);

// ---- integer row echelon and null space --------------------------------------------------
constexpr int maxirows = 220, maxicols = 220;
using intmatrix = int32[maxirows + 1][maxicols + 1];

// Rank of the nrows by ncols matrix m, by elimination in whole numbers.
int16 echelonrank(const intmatrix& m, int16 nrows, int16 ncols);
// Rank of rows[1..nrows] (entries 1..ncols of each, 16-bit whole numbers),
// exact for any such entries: at most 20 rows of 40 entries.
int16 smallrank(const int16* const rows[], int nrows, int ncols);
// m holds components 1..nrows by end-members 1..ncols of the composition matrix
// c. Appends one balanced reaction to r per non-pivot column (nreact grows by
// ncols minus the rank) and returns the rank.
int16 nullspace(const intmatrix& m, int16 nrows, int16 ncols);
// The same for another list: checked against comp (components by
// end-members), appended to rows[nreact + 1..] (at most maxrows).
int16 nullspace(const intmatrix& m, int16 nrows, int16 ncols, const int16 (*comp)[maxem + 1],
                int16 (*rows)[maxem + 1], int16 maxrows, int16& nreact);

// ---- singular value decomposition -----------------------------------------------------------
constexpr int maxsvdrows = 440, maxsvdcols = 220;
// Global work space: A in svdu[1..m][1..n] before the call; afterwards
// A = U diag(w) V^T with U in svdu, w in svdw (>= 0, increasing), V in svdv.
extern real svdu[maxsvdrows + 1][maxsvdcols + 1];
extern real svdw[maxsvdcols + 1];
extern real svdv[maxsvdcols + 1][maxsvdcols + 1];
void svd(int16 m, int16 n);
// The same on the caller's work space, for up to maxeq rows and columns.
void svd(eqmatrix& u, eqvector& w, eqmatrix& v, int16 m, int16 n);
// The same with a different cap on the splitting tests made for one singular
// value (svd makes at most 31); lets the tests reach the non-convergence report.
void svdcapped(int16 m, int16 n, int maxtests);

// ---- Cholesky factor and inverse ------------------------------------------------------------
// Both work in place on rows and columns 1..n of a symmetric positive definite
// matrix `a` (anything indexed a[i][j]). cholfactor: a = L L', L into the lower
// triangle, row by row from the lower triangle of a; false at a pivot that is
// not positive, and then nothing in a is of use.
template <class M>
bool cholfactor(M& a, int n) {
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j < i; ++j) {
      real s = a[i][j];
      for (int k = 1; k < j; ++k) s -= a[i][k] * a[j][k];
      a[i][j] = s / a[j][j];
    }
    real d = a[i][i];
    for (int k = 1; k < i; ++k) d -= a[i][k] * a[i][k];
    if (!(d > 0)) return false;
    a[i][i] = std::sqrt(d);
  }
  return true;
}
// From L in the lower triangle, (L L')^-1 in the whole block: M = L^-1 in
// place column by column, then M'M into the upper triangle (the strictly
// lower part still holds M while it is formed), then copied below.
template <class M>
void cholinverse(M& a, int n) {
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= n; ++i) {
      real s = i == j ? 1 : 0;
      for (int k = j; k < i; ++k) s -= a[i][k] * a[k][j];
      a[i][j] = s / a[i][i];
    }
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) {
      real s = 0;
      for (int k = j; k <= n; ++k) s += a[k][i] * a[k][j];
      a[i][j] = s;
    }
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) a[j][i] = a[i][j];
}

// ---- linear programs ------------------------------------------------------------------
// Maximise c.z over z >= 0 (columns 1..n) with rows 1..neq of A z equal to b
// and rows neq+1..neq+nge at or above b. Phase 1 finds the least sum of
// the equality rows' (and the unmet rows') misfits; above feastol the
// program is infeasible and phase 2 is not made.
enum class lpstatus { failed, optimal, infeasible, unbounded };
struct lpproblem {
  int neq = 0, nge = 0, n = 0;
  real feastol = 0;
  std::vector<real> A, B, C;
  // Rows and columns of zeros; the capacity of earlier calls is kept.
  void reset(int eqrows, int gerows, int cols) {
    neq = eqrows;
    nge = gerows;
    n = cols;
    A.assign(static_cast<std::size_t>(neq + nge + 1) * (n + 1), 0);
    B.assign(static_cast<std::size_t>(neq + nge + 1), 0);
    C.assign(static_cast<std::size_t>(n + 1), 0);
  }
  real& a(int row, int col) { return A[static_cast<std::size_t>(row) * (n + 1) + col]; }
  real a(int row, int col) const { return A[static_cast<std::size_t>(row) * (n + 1) + col]; }
  real& b(int row) { return B[static_cast<std::size_t>(row)]; }
  real b(int row) const { return B[static_cast<std::size_t>(row)]; }
  real& c(int col) { return C[static_cast<std::size_t>(col)]; }
  real c(int col) const { return C[static_cast<std::size_t>(col)]; }
};
// The tableau, kept by the caller from one program to the next.
struct lpwork {
  std::vector<real> t;
  std::vector<int> basis;
};
struct lpresult {
  lpstatus status = lpstatus::failed;  // failed: the iterations ran out
  real infeasibility = 0;              // phase 1's least sum of misfits
  real value = 0;                      // c.z at the optimum
  std::vector<real> z;                 // 1..n at the optimum
};
lpresult lpsolve(const lpproblem& p, lpwork& w);

// ---- sorting and robust statistics -----------------------------------------------------------
constexpr int maxsort = 300;
using sortvector = std::array<real, maxsort + 1>;
void shellsort(sortvector& a, int16 n);             // ascending, in place
real quantile(const sortvector& a, int16 n, real p);  // a[1..n] sorted
// Median and the median absolute deviation scaled to a standard deviation.
void medianmad(const sortvector& a, int16 n, real& median, real& robustsd);

// ---- the chi-square distribution -----------------------------------------------------------
// The p quantile (0 < p < 1) of the chi-square distribution of k >= 1
// degrees of freedom: the x where P(k/2, x/2), the regularised lower
// incomplete gamma function, reaches p.
real chisquarequantile(real p, int k);

}  // namespace pg
