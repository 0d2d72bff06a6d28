// Enumeration of assemblages: every subset of the phases with the number of
// phases that the phase rule gives for each variance (rank + 2 - variance),
// tested for the phases in excess, for an integer rank analysis of its
// composition over the bulk components, and for as many equations as
// unknowns; each legal one is handed to the run driver.
#include <cmath>
#include <numeric>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "numeric/numeric.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

constexpr bitset m13 = mconsole | mout | mlog;

// ---- checked 64-bit arithmetic of the rank analysis ------------------------------------------
int64 mul(int64 a, int64 b) {
  int64 v;
  if (__builtin_mul_overflow(a, b, &v)) bombout("calcrankp", "integer overflow", myfault);
  return v;
}
int64 add(int64 a, int64 b) {
  int64 v;
  if (__builtin_add_overflow(a, b, &v)) bombout("calcrankp", "integer overflow", myfault);
  return v;
}

// The working tables of one rank analysis: A (bulk components by the
// assemblage's end-members), its copy A0, the row permutation, the
// multipliers M of the elimination and their accumulation P.
struct rankwork {
  int nrow = 0, ncol = 0;
  int16 comp[maxcomp + 1]{};  // component of each bulk row
  int64 A[maxcomp + 1][maxem + 1]{}, A0[maxcomp + 1][maxem + 1]{};
  int perm[maxcomp + 1]{};
  int64 M[maxcomp + 1][maxcomp + 1]{}, P[maxcomp + 1][maxcomp + 1]{};
  sstring colname[maxem + 1];
};
rankwork rw;

void fillmatrix(const bemvector& phases) {
  rw.nrow = 0;
  for (int i = 1; i <= rl.ncomp; ++i)
    if (inbulk[i]) rw.comp[++rw.nrow] = static_cast<int16>(i);
  rw.ncol = 0;
  auto column = [&](const icvector& comp, const sstring& name) {
    ++rw.ncol;
    rw.colname[rw.ncol] = name;
    for (int b = 1; b <= rw.nrow; ++b) rw.A[b][rw.ncol] = rw.A0[b][rw.ncol] = comp[rw.comp[b]];
  };
  for (int p = 1; p <= nss; ++p)
    if (phases[p])
      for (int j = 1; j <= prec1[p].nend; ++j) column(prec1[p].em[j].comp, prec1[p].em[j].name);
  for (int p = 1; p <= npure; ++p)
    if (phases[nss + p]) column(prec0[p].comp, prec0[p].name);
}

// Fraction-free elimination with row exchanges; returns the rank.
int16 eliminate() {
  const int nrow = rw.nrow, ncol = rw.ncol;
  for (int i = 1; i <= nrow; ++i) {
    rw.perm[i] = i;
    for (int j = 1; j <= nrow; ++j) rw.M[i][j] = j > i ? 1 : 0;
  }
  int r = 0, s = 0;
  bool nopivot = false;
  do {
    ++r;
    int u = 0;
    if (rw.A[r][s + 1] != 0) {
      u = r;
      ++s;
    } else {
      for (int col = s + 1; col <= ncol && u == 0; ++col)
        for (int row = r; row <= nrow && u == 0; ++row)
          if (rw.A[row][col] != 0) {
            u = row;
            s = col;
          }
    }
    if (u == 0) {
      nopivot = true;
      break;
    }
    if (u > r) {
      for (int col = s; col <= ncol; ++col) std::swap(rw.A[r][col], rw.A[u][col]);
      std::swap(rw.perm[r], rw.perm[u]);
      for (int q = 1; q < r; ++q) {
        std::swap(rw.M[r][q], rw.M[u][q]);
        std::swap(rw.M[q][r], rw.M[q][u]);
      }
    }
    const int64 C = rw.A[r][s];
    for (int p = r + 1; p <= nrow; ++p) {
      const int64 w = rw.A[p][s];
      if (w == 0) continue;
      const int64 g = std::gcd(C, w);
      int64 a = C / g, b = w / g;
      if (a < 0) {
        a = -a;
        b = -b;
      }
      for (int col = s; col <= ncol; ++col) rw.A[p][col] = add(mul(a, rw.A[p][col]), mul(-b, rw.A[r][col]));
      rw.M[r][p] = a;
      rw.M[p][r] = -b;
    }
  } while (!(s == ncol || r == std::min(nrow, ncol)));
  return static_cast<int16>(nopivot ? r - 1 : r);
}

// The row operations accumulated, P A(permuted) = U.
void accumulate() {
  const int n = rw.nrow;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) rw.P[i][j] = i == j ? 1 : 0;
  for (int o = 1; o <= n - 1; ++o)
    for (int r = o + 1; r <= n; ++r) {
      rw.P[r][r] = mul(rw.P[r][r], rw.M[o][r]);
      for (int s = 1; s <= o; ++s) rw.P[r][s] = add(mul(rw.M[r][o], rw.P[o][s]), mul(rw.M[o][r], rw.P[r][s]));
    }
}

// projc in component order, checked against the elimination.
void makeprojc() {
  const int n = rw.nrow;
  for (int s = 1; s <= n; ++s) {
    int q = 0;
    for (int k = 1; k <= n && q == 0; ++k)
      if (rw.perm[k] == s) q = k;
    if (q == 0) bombout("calcrankp", "couldn't rearrange columns", myfault);
    for (int r = 1; r <= n; ++r) projc[r][s] = mul(rw.P[r][q], rl.cdiv[rw.comp[s]]);
  }
  for (int r = 1; r <= n; ++r)
    for (int s = 1; s <= rw.ncol; ++s) {
      int64 sum = 0;
      for (int q = 1; q <= n; ++q) sum = add(sum, mul(projc[r][q] / rl.cdiv[rw.comp[q]], rw.A0[q][s]));
      if (sum != rw.A[r][s]) bombout("calcrankp", "projc check failed", myfault);
    }
}

std::string wholew(int64 v, int w) {
  std::string s;
  addwholetoline(w, s, static_cast<real>(v));
  return s;
}

void printconstraints() {
  putstr(0, rankdeficit == 1 ? "this equation must apply" : "these equations must apply", 1, m13);
  const int n = rw.nrow;
  for (int r = n - rankdeficit + 1; r <= n; ++r) {
    int64 g = 0;
    for (int s = 1; s <= n; ++s) g = std::gcd(g, projc[r][s]);
    std::string line = "   ";
    bool first = true;
    for (int s = 1; s <= n; ++s) {
      const int64 v = g > 1 ? projc[r][s] / g : projc[r][s];
      if (v == 0) continue;
      if (v < 0) {
        line += " - ";
        if (v != -1) line += " " + wholestring(static_cast<real>(-v));
      } else {
        if (!first) line += " + ";
        if (v != 1) line += " " + wholestring(static_cast<real>(v));
      }
      line += rl.compname[rw.comp[s]].str();
      first = false;
    }
    putstr(0, line + " = 0", 1, m13);
  }
}

void matrixblock(const char* title, int rows, int cols, const auto& entry) {
  putstr(0, title, 1, m13);
  for (int i = 1; i <= rows; ++i) {
    std::string line;
    for (int j = 1; j <= cols; ++j) line += wholew(entry(i, j), 4);
    putstr(0, line, 1, m13);
  }
}

// The listing of the analysis of a bulk that the reduced system does not
// hold: diagnostics only, the run goes on as at a quieter level.
void debuglisting() {
  const std::string b3(3, static_cast<char>(0xA5));
  const int n = rw.nrow, m = rw.ncol;
  putstr(2, b3 + " debugging information " + b3, 2, m13);
  if (rankdeficit > 0) putstr(0, "matrix is rank deficient", 1, m13);
  putstr(0, "composition matrix", 1, m13);
  std::string names;
  for (int j = 1; j <= m; ++j) addtoline(rw.colname[j], 5, names);
  putstr(0, names, 1, m13);
  matrixblock("", n, m, [](int i, int j) { return rw.A0[i][j]; });
  putstr(0, "permutation matrix", 1, m13);
  for (int i = 1; i <= n; ++i) {
    std::string line;
    for (int j = 1; j <= n; ++j) line += rw.perm[i] == j ? " 1" : " 0";
    putstr(0, line, 1, m13);
  }
  matrixblock("L info", n, n, [](int i, int j) { return rw.M[i][j]; });
  matrixblock("inv L", n, n, [](int i, int j) { return rw.P[i][j]; });
  matrixblock("projc", n, n, [](int i, int j) { return projc[i][j]; });
  matrixblock("row-reduced matrix, U", n, m, [](int i, int j) { return rw.A[i][j]; });
  matrixblock("alternatively, projc A", n, m, [n](int i, int j) {
    int64 sum = 0;
    for (int q = 1; q <= n; ++q) sum += projc[i][q] / rl.cdiv[rw.comp[q]] * rw.A0[q][j];
    return sum;
  });
}

// The bulk compositions satisfy the vanishing combinations.
bool bulkinsystem() {
  if (calcset.nbulks == 0) return true;
  const int n = rw.nrow;
  bool ok = true;
  for (int r = n - rankdeficit + 1; r <= n; ++r) {
    real s1 = 0, s2 = 0;
    for (int s = 1; s <= n; ++s) {
      s1 += projc[r][s] * bulk1[s];
      s2 += projc[r][s] * bulk2[s];
    }
    ok = ok && std::fabs(s1) < 1e-6L && (calcset.nbulks <= 1 || std::fabs(s2) < 1e-6L);
  }
  return ok;
}

// An assemblage whose bulk cannot be made.
void reportbulk(const bemvector& phases) {
  const bool dogmin = calcset.dogminflag == yes;
  if (!dogmin) putstr(0, "<==================================================>", 1, m13);
  std::string line = "reduced system needed for handling equilibrium involving: ";
  for (int p = 1; p <= nss; ++p)
    if (phases[p]) line += prec1[p].name + " ";
  for (int p = 1; p <= npure; ++p)
    if (phases[nss + p]) line += prec0[p].name + " ";
  putstr(dogmin ? 0 : 1, line, 1, m13);
  putstr(0, "bulk NOT in reduced system", 1, m13);
  printconstraints();
  if (dogmin && nplist * ntlist == 1) {
    line = "{";
    addtoline("0", 3, line);
    line += ", {";
    for (int p = 1; p <= nph; ++p) {
      if (p > 1) line += ", ";
      addtoline(phases[p] ? "1" : "0", 1, line);
    }
    line += "}, {}, ";
    addtoline("0", 4, line);
    putstr(0, line + "},", 1, mic);
  }
}

// ---- candidates ------------------------------------------------------------------------------------
struct candidate {
  bemvector phases{};
  bool illegal = false;
  int16 stage = 0, nir = -1, nv = -1, rank = -1;
};

// Equations (independent reactions, and the mass balance with the bulk) and
// unknowns of the candidate whose rank analysis gave ra.
void countequations(candidate& cd, const rankanalysis& ra) {
  const bemvector& ph = cd.phases;
  int nem = 0, nv = variance < 2 ? 2 - variance : 0;
  for (int p = 1; p <= nss; ++p) {
    if (!ph[p]) continue;
    nem += prec1[p].nend;
    for (int v = 1; v <= prec1[p].nvar; ++v)
      if (!prec1[p].vars[v].iso) ++nv;
  }
  for (int p = 1; p <= npure; ++p)
    if (ph[nss + p]) ++nem;
  int nir = nem + nbulk - rl.ncomp - ra.rank;
  if (calcset.usebulk == yes) {
    nir += nbulk - rankdeficit;
    for (int p = 1; p <= nph; ++p)
      if (ph[p] && !(p <= nss ? prec1[p].modeiso : prec0[p - nss].modeiso)) ++nv;
    nv -= (calcset.exbuff == yes ? 1 : 0) + nlna + nmu;
  }
  cd.nir = static_cast<int16>(nir);
  cd.nv = static_cast<int16>(nv);
  if (calcset.infolevel > 1) {
    std::string line = "nuv = " + wholestring(rl.ncomp) + "; nuvleft = " + wholestring(nbulk) +
                       "; k = " + wholestring(nem + nbulk - rl.ncomp) + "; rank = " + wholestring(ra.rank);
    if (calcset.usebulk == yes) line += "  rank deficit = " + wholestring(rankdeficit);
    putstr(1, line + "; nir = " + wholestring(nir), 1, m13);
  }
}

// With the bulk in use, the candidate holds the bulk when the rank analysis
// found the bulk within the span of its compositions (also a rank-deficient
// span: a rock on a join of its phases, held by its mass balance alone),
// unless one of its phases holds a component that the bulk lacks.
bool bulkcanbemade(const bemvector& ph) { return calcset.usebulk != yes || !leftout(ph); }

// The tests of one subset, each stage the last one passed.
void judge(candidate& cd) {
  const bemvector& ph = cd.phases;
  cd.stage = 2;
  if (nphexcesso != 0)
    for (int p = 1; p <= nph; ++p)
      if (phexcesso[p] && !ph[p]) {
        cd.illegal = true;
        return;
      }
  cd.stage = 4;
  const rankanalysis ra = calcrankp(ph);
  if (!ra.ok) {
    cd.illegal = true;
    return;
  }
  cd.stage = 5;
  cd.rank = ra.rank;
  countequations(cd, ra);
  if (cd.nir == 0 || cd.nir != cd.nv) {
    cd.illegal = true;
    return;
  }
  cd.stage = 6;
  if (!bulkcanbemade(ph)) {
    cd.illegal = true;
    return;
  }
  cd.stage = 7;
}

const char* stagetext(int16 stage) {
  switch (stage) {
    case 1: return "(already)";
    case 2: return "(not in ex)";
    case 3: return "(inc ex)";
    case 4: return "(no calc)";
    case 5: return "(bad bulk)";
    case 6: return "(bulk can't be made, eg in dogmin)";
    case 7: return "";
    default: return "????";
  }
}

void printcandidate(const candidate& cd, int16 rank, int16 k) {
  std::string line;
  addtoline(cd.illegal ? "excluded " : "good one ", -10, line);
  addtoline(stagetext(cd.stage), 10, line);
  line += ": nu = " + wholestring(rl.ncx) + "; rank = " + wholestring(rank) + "; ntake = " + wholestring(k) +
          "; npmax = " + wholestring(nph) + "; nv = " + wholestring(cd.nv) + "; nir = " + wholestring(cd.nir);
  putstr(1, line, 1, m13);
  line = "     ";
  for (int i = 1; i <= rl.ncomp; ++i) line += rl.compname[i] + " ";
  line += " ";
  for (int p = 1; p <= nss; ++p)
    if (cd.phases[p]) line += prec1[p].name + " ";
  for (int p = 1; p <= npure; ++p)
    if (cd.phases[nss + p]) line += prec0[p].name + " ";
  putstr(0, line, 1, m13);
}

}  // namespace

rankanalysis calcrankp(const bemvector& phases) {
  rankanalysis ra;
  fillmatrix(phases);
  ra.rank = eliminate();
  accumulate();
  rankdeficit = static_cast<int16>(rw.nrow - ra.rank);
  if (rankdeficit == 0) {
    // Every bulk component is a row of the mass balance of its own, in the
    // integer units of the composition matrix.
    for (int i = 1; i <= rw.nrow; ++i)
      for (int j = 1; j <= rw.nrow; ++j) projc[i][j] = i == j ? rl.cdiv[rw.comp[i]] : 0;
    return ra;
  }
  makeprojc();
  ra.ok = bulkinsystem();
  if (!ra.ok && (calcset.dogminflag == yes || calcset.infolevel != 0)) reportbulk(phases);
  if (!ra.ok && calcset.infolevel > 1 && calcset.dogminflag != yes) debuglisting();
  return ra;
}

int16 systemrank() {
  static intmatrix m;
  int16 k = 0;
  auto column = [&](const icvector& comp) {
    ++k;
    for (int i = 1; i <= rl.ncomp; ++i) m[i][k] = comp[i];
  };
  for (int p = 1; p <= nss; ++p)
    for (int j = 1; j <= prec1[p].nend; ++j) column(prec1[p].em[j].comp);
  for (int p = 1; p <= npure; ++p) column(prec0[p].comp);
  return echelonrank(m, rl.ncomp, k);
}

namespace {
// Why nothing is calculated when there are fewer phases than an assemblage
// has by the phase rule: k = rank + 2 - variance, the rank that of the
// compositions of all the phases.
void toofewphases(int k) {
  const std::string chosen = wholestring(nph) + (nph == 1 ? " phase is chosen" : " phases are chosen");
  putstr(1, "nothing calculated: variance " + wholestring(maxvar) + " needs " + wholestring(k) + " phases, and " + chosen,
         1, m13);
}
}  // namespace

void make(assemblagefunction solvefn) {
  if (nss == 0 && npure > 1 && calcset.nbulks == 0) {
    if (dsmode <= 2) return;
    conwrite("\nno solid solutions involved: run in mode 3\n\n");
    bombout("make", "not currently implemented", yourfault);
  }
  const bool dogmin = calcset.dogminflag == yes;
  const int16 lowest = dogmin && minvar <= maxvar ? minvar : maxvar;
  if (rl.ncx < 1) bombout("make", "nu < 1", yourfault);
  bool any = false;
  // the rank of the whole phases: the faces of a bulk without some component
  // leave the numbers of phases of each variance as they are
  const int16 rank = systemrank();
  for (int16 v = maxvar; v >= lowest; --v) {
    if (dogmin) {
      variance = v;
      calcset.pseudosection = v == 2 ? yes : no;
      calcset.usebulk = v == 2 ? no : yes;
    }
    usefaces(calcset.usebulk == yes);
    const int k = rank + 2 - v;
    if (k <= 0 || nph < k) continue;
    any = true;
    combvector set;
    firstsubset(set, static_cast<int16>(k));
    for (;;) {
      bool more = false;
      nextsubset(set, static_cast<int16>(k), nph, more);
      if (!more) break;
      candidate cd;
      cd.phases.fill(false);
      for (int i = 1; i <= k; ++i) cd.phases[set[i]] = true;
      judge(cd);
      if (calcset.infolevel > 1) printcandidate(cd, rank, static_cast<int16>(k));
      if (!cd.illegal || scr.batch == yes) solvefn(cd.phases);
    }
  }
  usefaces(false);
  if (!any && nph < rank + 2 - maxvar) toofewphases(rank + 2 - maxvar);
}

}  // namespace pg
