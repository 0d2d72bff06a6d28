// Expressions of the phase models: a sum of summands, each a factor times a
// product of linear forms with rational coefficients.
#include "thermo/expr.hpp"

#include <cmath>
#include <numeric>

#include "common/io.hpp"

namespace pg {

// sum_i factor_i * prod_j (cnum/cden + sum_k fnum_k/fden_k * x[fvar_k + offset - 1])
real calcterm(const termtype& t, const real* x, int offset) {
  real sum = 0;
  for (int i = 1; i <= t.n; ++i) {
    const sxtermtype& s = t.sx[i];
    if (s.factor == 0) continue;  // a vanished summand is not evaluated at all
    real product = 1;
    for (int j = 1; j <= s.n; ++j) {
      const xtermtype& f = s.x[j];
      // The constant comes first, then each variable term is added; e.g. cnum 1, cden 2 and one
      // term -1/2 on variable 3 with offset 1 give 0.5 - 0.5*x[3].
      real v = static_cast<real>(f.cnum) / f.cden;
      for (int k = 1; k <= f.nf; ++k)
        v += static_cast<real>(f.fnum[k]) / f.fden[k] * x[f.fvar[k] + offset - 1];
      product *= v;
    }
    sum += s.factor * product;
  }
  return sum;
}

bool sfpositive(int phase) {
  const ptype1& ph = prec1[phase];
  // Element 0 stays unused so that variable v sits at x[v], which calcterm reads with offset 1.
  std::array<real, maxssvar + 1> x{};
  for (int v = 1; v <= ph.nvar; ++v) x[v] = ph.vars[v].val;
  // Stops at the first site fraction at or below 0; a phase with nsf 0 passes.
  for (int i = 1; i <= ph.nsf; ++i)
    if (calcterm(ph.sf[i], x, 1) <= 0) return false;
  return true;
}

sstring shortvarname(std::string_view name) {
  // For p(...) the result is the text after "p(" without the final character; a name of three
  // characters or fewer gives an empty name.
  if (name.size() >= 2 && name[0] == 'p' && name[1] == '(') {
    // p(py): the text between "p(" and the last character
    if (name.size() <= 3) return sstring(std::string_view());
    return sstring(name.substr(2, name.size() - 3));
  }
  // Otherwise the name is cut before its first '(' or '['; x(opx) gives x, and a name with neither
  // is kept whole.
  std::size_t k = name.find_first_of("([");
  return sstring(k == std::string_view::npos ? name : name.substr(0, k));
}

void shortvarnames(int phase, varnamelist& names) {
  const ptype1& ph = prec1[phase];
  // A phase with at most one end-member leaves names untouched, so printterm's fresh list then
  // holds empty names.
  if (ph.nend <= 1) return;
  for (int v = 1; v <= ph.nvar; ++v) names[v] = shortvarname(ph.vars[v].name.view()).str();
}

namespace {

std::string whole(int n) { return wholestring(static_cast<real>(n)); }

// The constant of a factor: cnum, or cnum/cden.
std::string constanttext(const xtermtype& f) {
  std::string s = whole(f.cnum);
  if (f.cden != 1) s += "/" + whole(f.cden);
  return s;
}

}  // namespace

void printterm(const termtype& t, std::string_view name, int phase, bitset mask) {
  varnamelist vn;
  shortvarnames(phase, vn);
  // Variable numbers outside 1..maxssvar print as nothing rather than indexing past vn.
  auto varname = [&](int k) -> std::string {
    return (k >= 1 && k <= maxssvar) ? vn[k] : std::string();
  };
  line1 = "   ";
  addtoline(name, 0, line1);
  addtoline(" = ", 0, line1);
  // An empty term, or a single summand with factor 0, prints as 0.
  if (t.n == 0 || (t.n == 1 && t.sx[1].factor == 0)) {
    addtoline("0", 0, line1);
  } else {
    for (int i = 1; i <= t.n; ++i) {
      const sxtermtype& s = t.sx[i];
      // A factor of 1 prints no number, only the joining plus after the first summand; factors 1,
      // -2, -1 print as "a - 2 b - c".
      if (s.factor == 1) {
        if (i > 1) addtoline(" + ", 0, line1);
      } else {
        const real mag = std::fabs(s.factor);
        if (t.n == 1) {
          // a single summand: the factor alone, in parentheses when negative
          std::string f = realstring(2, true, s.factor);
          addtoline(s.factor < 0 ? "(" + f + ") " : f + " ", 0, line1);
        } else {
          if (i == 1) {
            if (s.factor < 0) addtoline("-", 0, line1);
          } else {
            addtoline(s.factor < 0 ? " - " : " + ", 0, line1);
          }
          if (mag != 1) addtoline(realstring(2, true, mag) + " ", 0, line1);
        }
      }
      for (int j = 1; j <= s.n; ++j) {
        const xtermtype& f = s.x[j];
        if (f.nf == 0) {
          addtoline(constanttext(f), 0, line1);
          continue;  // no blank after a constant
        }
        // A factor inside a product is bracketed unless it is one positive variable term without a
        // constant, so (1 - x) and (-y) get brackets and x does not; a lone negative term after
        // the first summand is bracketed as well.
        const bool paren = (s.n > 1 && (f.cnum != 0 || f.nf != 1 || f.fnum[1] <= 0)) ||
                           (i >= 2 && f.cnum == 0 && f.fnum[1] < 0);
        if (paren) addtoline("(", 0, line1);
        if (f.cnum != 0) addtoline(constanttext(f), 0, line1);
        for (int k = 1; k <= f.nf; ++k) {
          const int num = f.fnum[k], den = f.fden[k];
          if (k == 1 && f.cnum == 0) {
            if (num < 0) addtoline("-", 0, line1);
          } else {
            addtoline(num < 0 ? " - " : " + ", 0, line1);
          }
          const int mag = num < 0 ? -num : num;
          // A whole coefficient other than ±1 goes before the name without a space; a fraction
          // prints as num/den followed by a blank.
          if (den == 1) {
            if (mag != 1) addtoline(whole(mag), 0, line1);
          } else {
            addtoline(whole(mag) + "/" + whole(den) + " ", 0, line1);
          }
          addtoline(varname(f.fvar[k]), 0, line1);
        }
        if (paren) addtoline(")", 0, line1);
        if (j < s.n) addtoline(" ", 0, line1);
      }
    }
  }
  putstr(0, line1, 1, mask);
}

namespace {

// Closes up the summands that have been emptied; true when none is left.
bool dropemptysummands(termtype& t) {
  // Survivors are shifted down in their original order.
  int m = 0;
  for (int i = 1; i <= t.n; ++i) {
    if (t.sx[i].n == 0) continue;
    ++m;
    if (m != i) t.sx[m] = t.sx[i];
  }
  t.n = static_cast<int16>(m);
  return m == 0;
}

}  // namespace

bool simplifyterm(const varflags& removed, termtype& t) {
  for (int i = 1; i <= t.n; ++i) {
    sxtermtype& s = t.sx[i];
    // Each summand starts at factor 1; only a factor that vanishes sets it to 0 below.
    s.factor = 1;
    for (int j = 1; j <= s.n; ++j) {
      xtermtype& f = s.x[j];
      if (f.nf == 0) continue;
      int nmarked = 0;
      for (int k = 1; k <= f.nf; ++k)
        if (removed[f.fvar[k]]) ++nmarked;
      if (nmarked == 0) continue;
      if (nmarked == f.nf) {
        if (f.cnum != 0)
          f.nf = 0;  // the factor is its constant
        else
          s.factor = 0;  // the factor, and so the summand, vanishes
      } else {
        // The terms of variables that are not removed are kept, in order, at the front.
        int m = 0;
        for (int k = 1; k <= f.nf; ++k) {
          if (removed[f.fvar[k]]) continue;
          ++m;
          f.fnum[m] = f.fnum[k];
          f.fden[m] = f.fden[k];
          f.fvar[m] = f.fvar[k];
        }
        f.nf = static_cast<int16>(m);
      }
    }
    // A zeroed summand is emptied so that dropemptysummands removes it.
    if (s.factor <= 0) s.n = 0;
  }
  return dropemptysummands(t);
}

bool substituteterm(const varflags& held, const heldvalues& value, termtype& t, bool& vanished) {
  bool fits = true;
  // a + b with a = an/ad and b = bn/bd, reduced, into the 16-bit constant
  auto addto = [&fits](int16& cnum, int16& cden, long long bn, long long bd) {
    // The sum is formed in 64 bits as (an*bd + bn*ad)/(ad*bd), then divided by the gcd and given a
    // positive denominator; e.g. 1/2 plus 1/3 gives 5/6.
    long long n = static_cast<long long>(cnum) * bd + bn * cden, d = static_cast<long long>(cden) * bd;
    const long long g = std::gcd(n, d);
    if (g > 1) {
      n /= g;
      d /= g;
    }
    if (d < 0) {
      n = -n;
      d = -d;
    }
    // On overflow fits is cleared and the constant is left as it was.
    if (n < -32767 || n > 32767 || d > 32767) {
      fits = false;
      return;
    }
    cnum = static_cast<int16>(n);
    cden = static_cast<int16>(d);
  };
  for (int i = 1; i <= t.n; ++i) {
    sxtermtype& s = t.sx[i];
    // Once a factor has become 0, the summand's remaining factors are skipped, since the summand
    // is emptied below.
    for (int j = 1; j <= s.n && s.factor != 0; ++j) {
      xtermtype& f = s.x[j];
      int m = 0;
      for (int k = 1; k <= f.nf; ++k) {
        const int v = f.fvar[k];
        if (held[v]) {
          // The held variable's term fnum/fden times num/den joins the constant; e.g. 1/2 x with x
          // held at 2/3 adds 2/6.
          addto(f.cnum, f.cden, static_cast<long long>(f.fnum[k]) * value[v].num,
                static_cast<long long>(f.fden[k]) * value[v].den);
          continue;
        }
        ++m;
        f.fnum[m] = f.fnum[k];
        f.fden[m] = f.fden[k];
        f.fvar[m] = f.fvar[k];
      }
      f.nf = static_cast<int16>(m);
      if (m == 0 && f.cnum == 0) s.factor = 0;  // a factor of 0: the summand vanishes
    }
    if (s.factor == 0) s.n = 0;
  }
  vanished = dropemptysummands(t);
  return fits;
}

void diffterm(const termtype& t, int n, difftermtype& d) {
  for (int v = 1; v <= n; ++v) {
    termtype& dv = d[v];
    dv.n = 0;
    for (int i = 1; i <= t.n; ++i) {
      const sxtermtype& s = t.sx[i];
      for (int j = 1; j <= s.n; ++j) {
        const xtermtype& f = s.x[j];
        for (int k = 1; k <= f.nf; ++k) {
          // Each occurrence of v adds a copy of the summand with that factor replaced by its
          // coefficient (the product rule for linear factors); e.g. (1 - x)(x) by x gives (-1)(x)
          // + (1 - x)(1).
          if (f.fvar[k] != v) continue;
          // More than maxsx summands in one derivative stops the run.
          if (dv.n >= maxsx)
            bombout("setupphases", "derivative with more than " + whole(maxsx) + " terms",
                    yourfault);
          ++dv.n;
          sxtermtype& sum = dv.sx[dv.n];
          sum = s;
          sum.x[j].cnum = f.fnum[k];
          sum.x[j].cden = f.fden[k];
          sum.x[j].nf = 0;
        }
      }
    }
    if (dv.n == 0) {
      // v occurs nowhere: one summand with factor 0
      dv.n = 1;
      sxtermtype& sum = dv.sx[1];
      sum.factor = 0;
      sum.n = 1;
      sum.x[1].cnum = 0;
      sum.x[1].cden = 1;
      sum.x[1].nf = 0;
    }
  }
}

void addvarlim(const termtype& t, int s, int j, int16& nvl, varlimtype& num, varlimtype& den,
               int n) {
  const xtermtype& f = t.sx[s].x[j];
  // A factor with fewer than two variables gets no limit row.
  if (f.nf < 2) return;
  arr1<int16, maxssvar> rn, rd;
  // Entries 1..n-1 start at 0/1, so a variable absent from the factor has coefficient 0; entry n
  // takes the constant.
  for (int e = 1; e < n; ++e) {
    rn[e] = 0;
    rd[e] = 1;
  }
  for (int k = 1; k <= f.nf; ++k) {
    rn[f.fvar[k]] = f.fnum[k];
    rd[f.fvar[k]] = f.fden[k];
  }
  rn[n] = f.cnum;
  rd[n] = f.cden;
  // A row is skipped only when every numerator and denominator matches a stored row, so 1/2 and
  // 2/4 count as different.
  for (int row = 1; row <= nvl; ++row) {
    bool same = true;
    for (int e = 1; e <= n && same; ++e)
      same = num[row][e] == rn[e] && den[row][e] == rd[e];
    if (same) return;
  }
  // With maxvl rows already stored, a message goes to the log and the new row is dropped.
  if (nvl >= maxvl) {
    putstr(1, "\xA5\xA5 insufficient space to store variable limits...", 1, mlog);
    return;
  }
  ++nvl;
  for (int e = 1; e <= n; ++e) {
    num[nvl][e] = rn[e];
    den[nvl][e] = rd[e];
  }
}

}  // namespace pg
