// Forming one reaction among a candidate set of end-members in exact
// integer arithmetic (elimination without fractions, then back substitution
// with whole numerators and denominators), balancing the components of the
// phases in excess, and keeping or dropping it by the calculation type.
// Every product, common multiple and coefficient is formed in 64 bits and
// must fit 32, and every coefficient the 16 bits of r: a number that does
// not stops the run with the candidate's end-members named, it never wraps.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/windows.hpp"
#include "reactions/engine.hpp"

namespace pg {

namespace {

using int64 = std::int64_t;
constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;
constexpr int maxcols = maxcomp + 1;  // rank + 1 end-members

// The end-members of the candidate, for messages.
std::string candidatenames(const bemvector& chosen) {
  std::string s;
  for (int e = 1; e <= rl.nemx; ++e)
    if (chosen[e]) s += (s.empty() ? "" : " ") + rl.emname[e];
  return s;
}

[[noreturn]] void toolarge(const char* procname, std::string_view what, const bemvector& chosen) {
  bombout(procname, withintegersnote(std::string(what) + " in the reaction among " + candidatenames(chosen)),
          yourfault);
}

// v, refused beyond 32 bits (and at -2^31, whose size does not fit).
int32 fit32(int64 v, const char* procname, const bemvector& chosen) {
  if (v > INT32_MAX || v < -INT32_MAX) toolarge(procname, "numbers beyond the 32-bit range", chosen);
  return static_cast<int32>(v);
}

// fa a - fb b of 32-bit numbers: each product and the difference must fit 32 bits.
int32 combine(int32 fa, int32 a, int32 fb, int32 b, const char* procname, const bemvector& chosen) {
  const int32 p = fit32(static_cast<int64>(fa) * a, procname, chosen);
  const int32 q = fit32(static_cast<int64>(fb) * b, procname, chosen);
  return fit32(static_cast<int64>(p) - q, procname, chosen);
}

int32 lcm32(int32 a, int32 b, const bemvector& chosen) {
  if (a == 0 || b == 0) return 0;
  return fit32(std::llabs(static_cast<int64>(a) / gcd(a, b) * b), "re", chosen);
}

// The work of re: the matrix of the subsystem's components (rows) by the
// chosen end-members (columns) and its reduction.
struct former {
  const bemvector& chosen;
  int16 k = 0, ncol = 0, rankc = 0;
  int32 M[maxcomp + 2][maxcols + 1] = {};
  int16 idx[maxcols + 1] = {};
  int32 num[maxcols + 1] = {}, den[maxcols + 1] = {};

  void build(const bemvector& subcomps, const bemvector& subems);
  void dividerow(int L, int from);
  void eliminate();
  void backsubstitute(int32* v);
  void showmatrix(bool algebra) const;
};

void former::build(const bemvector& subcomps, const bemvector& subems) {
  int16 rows = 0;
  for (int i = 1; i <= rl.ncx; ++i)
    if (subcomps[i]) ++rows;
  for (int e = 1; e <= rl.nemx; ++e)
    if (chosen[e] && ++ncol <= maxcols) idx[ncol] = static_cast<int16>(e);
  if (rows != k) bombout("calca", "wrong no of components " + wholestring(rows) + " " + wholestring(k), myfault);
  if (ncol != rankc + 1) {
    putstr(0, "ix = " + wholestring(rows) + ", no = " + wholestring(k) + ", iy = " + wholestring(ncol) +
                  ", rankc+1 = " + wholestring(rankc + 1), 1, mcol);
    // the subsystem's components, and its end-members with the chosen ones starred
    std::string comps = "components:", ems = "end-members:";
    for (int i = 1; i <= rl.ncx; ++i)
      if (subcomps[i]) comps += " " + rl.compname[i];
    for (int e = 1; e <= rl.nemx; ++e)
      if (subems[e] || chosen[e]) ems += " " + rl.emname[e] + (chosen[e] ? "*" : "");
    putstr(0, comps, 1, mcol);
    putstr(0, ems, 1, mcol);
    bombout("calca", "wrong no of phases ", myfault);
  }
  int16 row = 0;
  for (int i = 1; i <= rl.ncx; ++i) {
    if (!subcomps[i]) continue;
    ++row;
    for (int j = 1; j <= ncol; ++j) M[row][j] = c[i][idx[j]];
    dividerow(row, 1);
  }
}

// Divides entries from..ncol of row L by their greatest common divisor.
void former::dividerow(int L, int from) {
  const int32 g = gcdlist(&M[L][from - 1], static_cast<int16>(ncol - from + 1));
  if (g != 0)
    for (int s = from; s <= ncol; ++s) M[L][s] /= g;
}

// Row echelon form without fractions, pivoting on the first non-zero entry
// column by column.
void former::eliminate() {
  if (scr.redebug == yes || scr.redebug == ask) {
    conwrite("\nstart =========================================\n\n");
    showmatrix(false);
  }
  for (int pos = 1; pos <= ncol; ++pos) {
    int pi = 0, pj = 0;
    if (pos <= k && M[pos][pos] != 0) {
      pi = pj = pos;
    } else {
      for (int j = pos; j <= ncol && pi == 0; ++j)
        for (int i = pos; i <= k; ++i)
          if (M[i][j] != 0) {
            pi = i;
            pj = j;
            break;
          }
    }
    if (pi == 0) break;
    if (scr.redebug == yes) {
      std::string line = "i = " + wholestring(pos) + "; k1 = " + wholestring(pi) + "; k2 = " + wholestring(pj) +
                         "; pivot = ";
      addwholetoline(6, line, M[pi][pj]);
      conwrite("\n-------------------------------------------------\n" + line + "\n");
    }
    if (pj != pos) {
      for (int i = 1; i <= k; ++i) std::swap(M[i][pj], M[i][pos]);
      std::swap(idx[pj], idx[pos]);
    }
    if (pi != pos)
      for (int s = pos; s <= ncol; ++s) std::swap(M[pi][s], M[pos][s]);
    for (int L = pos; L <= k; ++L) dividerow(L, pos);
    const int32 pivot = M[pos][pos];
    for (int L = pos + 1; L <= k; ++L) {
      if (M[L][pos] == 0) continue;
      const int32 g = gcd(pivot, M[L][pos]);
      const int32 fl = pivot / g, fp = M[L][pos] / g;
      for (int s = pos + 1; s <= ncol; ++s) M[L][s] = combine(fl, M[L][s], fp, M[pos][s], "re", chosen);
      M[L][pos] = 0;
    }
    if (scr.redebug == yes) {
      conwrite("\n");
      showmatrix(true);
    }
  }
}

// v[idx[p]] = D num[p] / den[p] for the pivot columns, -D for the last, D
// the least common multiple of the denominators.
void former::backsubstitute(int32* v) {
  for (int L = rankc; L >= 1; --L) {
    const int32 W = M[L][L], U = M[L][ncol];
    if (W == 0) {
      num[L] = 0;
      den[L] = 1;
    } else {
      const int32 g = gcd(W, U);
      num[L] = U / g;
      den[L] = W / g;
      if (W < 0) {
        num[L] = -num[L];
        den[L] = -den[L];
      }
    }
    for (int p = 1; p < L; ++p) {
      const int32 g2 = gcd(M[p][L], den[L]);
      const int32 z = den[L] / g2;
      M[p][ncol] = combine(z, M[p][ncol], M[p][L] / g2, num[L], "re", chosen);
      if (z > 1)
        for (int s = p; s <= rankc; ++s)
          if (s != L) M[p][s] = fit32(static_cast<int64>(z) * M[p][s], "re", chosen);
    }
  }
  int32 D = 1;
  for (int p = 1; p <= rankc; ++p) D = lcm32(D, den[p], chosen);
  for (int p = 1; p <= rankc; ++p) v[idx[p]] = fit32(static_cast<int64>(D / den[p]) * num[p], "re", chosen);
  v[idx[ncol]] = -D;
}

void former::showmatrix(bool algebra) const {
  for (int i = 1; i <= k; ++i) {
    std::string line = algebra ? (i == 1 ? "{{" : " {") : "";
    for (int j = 1; j <= ncol; ++j) {
      if (algebra && j > 1) line += ",";
      addwholetoline(6, line, M[i][j]);
    }
    if (algebra) line += i < k ? "}," : "}};";
    conwrite(line + "\n");
  }
}

// The components of the phases in excess: component ncx + i is taken up by
// end-member nemx + i in proportion to its amount of that component; the
// other coefficients are scaled by the common denominator.
void balanceexcess(int32* v, const bemvector& chosen) {
  if (rl.ncx >= rl.ncomp) return;
  int32 n[maxcomp + 1], d[maxcomp + 1];
  int32 D2 = 1;
  for (int q = rl.ncx + 1; q <= rl.ncomp; ++q) {
    const int ex = rl.nemx + (q - rl.ncx);
    int64 Wq = 0;
    for (int e = 1; e <= rl.nem; ++e) Wq += static_cast<int64>(c[q][e]) * v[e];
    const int32 W = fit32(Wq, "re", chosen), amount = c[q][ex];
    if (amount == 0) {  // nothing can take it up: left for the balance check
      n[q] = 0;
      d[q] = 1;
      continue;
    }
    const int32 g = gcd(W, amount);
    n[q] = W / g;
    d[q] = amount / g;
    if (d[q] < 0) {
      n[q] = -n[q];
      d[q] = -d[q];
    }
    D2 = lcm32(D2, d[q], chosen);
  }
  if (D2 > 1)
    for (int e = 1; e <= rl.nemx; ++e) v[e] = fit32(static_cast<int64>(D2) * v[e], "re", chosen);
  for (int q = rl.ncx + 1; q <= rl.ncomp; ++q)
    v[rl.nemx + (q - rl.ncx)] = fit32(-static_cast<int64>(n[q]) * (D2 / d[q]), "re", chosen);
}

// Every component sums to 0; otherwise the candidate and the compositions
// are shown and the run stops.
void check(const int32* v, const bemvector& subcomps, const bemvector& chosen) {
  for (int q = 1; q <= rl.ncomp; ++q) {
    int64 sum = 0;
    for (int e = 1; e <= rl.nem; ++e) sum += static_cast<int64>(c[q][e]) * v[e];
    if (sum == 0) continue;
    std::string out = "\n\n";
    for (int e = 1; e <= rl.nem; ++e)
      if (v[e] != 0 || (e <= rl.nemx && chosen[e])) {
        std::string line;
        addtoline(rl.emname[e], 8, line);
        addwholetoline(8, line, v[e]);
        out += line + "\n";
      }
    std::string head;
    addtoline("", 8, head);
    for (int i = 1; i <= rl.ncomp; ++i) addtoline(rl.compname[i], 8, head);
    out += "\n" + head + "\n";
    for (int e = 1; e <= rl.nem; ++e) {
      std::string line;
      addtoline(rl.emname[e], 8, line);
      for (int i = 1; i <= rl.ncomp; ++i) addwholetoline(8, line, c[i][e]);
      if (e <= rl.nemx && chosen[e]) line += std::string(" ") + static_cast<char>(0xA5);
      out += line + "\n";
    }
    std::string marks;
    addtoline("", 8, marks);
    for (int i = 1; i <= rl.ncomp; ++i) addtoline(i <= rl.ncx && subcomps[i] ? std::string(1, static_cast<char>(0xA5)) : "", 8, marks);
    conwrite(out + marks + "\n\n");
    query("in check");
    bombout("check", "unbalanced", myfault);
  }
}

}  // namespace

bool newindr(const bemvector& chosen) {
  static int32 w[maxem + 1];
  for (int e = 1; e <= rl.nem; ++e) w[e] = r[rl.nreact][e];
  for (int m = 1; m < rl.nreact; ++m) {
    const int p = gen.indpiv[m];
    if (w[p] == 0) continue;
    const int32* row = gen.indrow[m];
    const int32 g = gcd(row[p], w[p]);
    const int32 fw = row[p] / g, fr = w[p] / g;
    for (int e = 1; e <= rl.nem; ++e) w[e] = combine(fw, w[e], fr, row[e], "newindr", chosen);
    const int32 h = gcdlist(w, rl.nem);
    if (h > 1)
      for (int e = 1; e <= rl.nem; ++e) w[e] /= h;
  }
  int first = 0;
  for (int e = 1; e <= rl.nem && first == 0; ++e)
    if (w[e] != 0) first = e;
  if (first == 0) return false;
  if (rl.nreact > maxindreact)
    bombout("newindr",
            "too many independent reactions" + capacitytail("more than " + wholestring(maxindreact), maxindreact),
            yourfault);
  const int32 h = gcdlist(w, rl.nem);
  gen.indpiv[rl.nreact] = static_cast<int16>(first);
  for (int e = 1; e <= rl.nem; ++e) gen.indrow[rl.nreact][e] = h > 1 ? w[e] / h : w[e];
  return true;
}

namespace {

void newlnk() { lnk[rl.nreact] = sumlna(rl.nreact); }

// A reaction outside the window in a Schreinemakers run: the side that is
// metastable throughout the window (one end-member or an assemblage) is
// excluded from later candidates.
void excludeside(bool side, const int32* v) {
  --rl.nreact;
  --nreactset;
  bemvector marks{};
  int members = 0, one = 0;
  for (int e = 1; e <= rl.nemx; ++e)
    if (side ? v[e] < 0 : v[e] > 0) {
      marks[e] = true;
      ++members;
      one = e;
    }
  bool changed = false;
  if (members == 1) {
    bool listed = false;
    for (int k = 1; k <= nexclem && !listed; ++k) listed = exclem[k] == one;
    if (!listed) {
      exclem[++nexclem] = static_cast<int16>(one);
      changed = true;
    }
    int kept = 0;
    for (int p = 1; p <= nexclass; ++p)
      if (!BTst2(exclass[p], one)) exclass[++kept] = exclass[p];
    nexclass = static_cast<int16>(kept);
  } else {
    const longint2 S = setof(marks, rl.nemx);
    if (nexclass == 0) {
      bool holdsexcluded = false;
      for (int k = 1; k <= nexclem; ++k) holdsexcluded = holdsexcluded || marks[exclem[k]];
      if (!holdsexcluded) {
        exclass[1] = S;
        nexclass = 1;
        changed = true;
      }
    } else {
      bool contained = false;
      for (int p = 1; p <= nexclass && !contained; ++p) contained = BSub2(S, exclass[p]);
      if (!contained) {
        int kept = 0;
        for (int p = 1; p <= nexclass; ++p)
          if (!BSub2(exclass[p], S)) exclass[++kept] = exclass[p];
        // Every assemblage found is kept: one left out would let reactions
        // of a metastable assemblage through.
        if (kept == maxexclass)
          bombout("excludeside", "too many excluded assemblages" + capacitytail(wholestring(kept + 1), maxexclass),
                  yourfault);
        exclass[++kept] = S;
        nexclass = static_cast<int16>(kept);
        changed = true;
      }
    }
  }
  progresschar(changed ? '+' : '-');
}

// The trap note of the reaction being placed: "while computing the reaction
// 2ky = and + sill", the terms of negative coefficient first.
notetext reactionnote(const int32* v) {
  notetext t;
  t << "while computing the reaction ";
  for (int side = -1; side <= 1; side += 2) {
    if (side > 0) t << " = ";
    bool first = true;
    for (int e = 1; e <= rl.nem; ++e) {
      const long m = static_cast<long>(v[e]) * side;
      if (m <= 0) continue;
      if (!first) t << " + ";
      first = false;
      if (m != 1) t << m;
      t << rl.emname[e].view();
    }
  }
  return t;
}

// Reaction nreact, whose dG vanishes, stays in the set while it is searched
// (counted in the average-pressure run as one of its independent
// reactions), marked to be taken out at the end.
void markednull() {
  gen.null[rl.nreact] = true;
  if (cmode == rockcalc) ++gen.nfound;
  reportnull(rl.nreact);
}

// Keeps or drops reaction nreact by the calculation type.
void judge(const int32* v, const bemvector& chosen) {
  switch (cmode) {
    case tablecalc: break;
    case rockcalc: {
      char ch = '-';
      if (newindr(chosen)) {
        newlnk();
        if (nullreaction(rl.nreact)) {
          markednull();
          break;
        }
        const rockwindowtest t = inrockwindow();
        ch = !t.in ? '0' : t.sd > calcset.maxsd ? ':' : 'X';
      }
      if (ch == 'X')
        ++gen.nfound;
      else
        --rl.nreact;
      progresschar(ch);
      break;
    }
    case phasecalc: {
      if (nullreaction(rl.nreact)) {
        markednull();
        break;
      }
      const windowtest t = inPTXwindow(rl.nreact);
      if (t.in) {
        progresschar('X');
      } else if (calcallr) {
        --rl.nreact;
        --nreactset;
        progresschar('+');
      } else {
        excludeside(t.signs[1], v);
      }
      break;
    }
    default: break;
  }
}

}  // namespace

real sumlna(int16 rxn) {
  real s = 0;
  for (int e = 1; e <= rl.nem; ++e)
    if (r[rxn][e] != 0) s += r[rxn][e] * std::log(rl.act[e]);
  return s;
}

bool skipcandidate(const combvector& pos, int16 npos, const bemvector& subems, bemvector& chosen,
                   const longint2* sets, int16 nsets) {
  chosen.fill(false);
  int16 at[maxem + 1];
  int16 n = 0;
  for (int e = 1; e <= rl.nemx; ++e)
    if (subems[e]) at[++n] = static_cast<int16>(e);
  for (int i = 1; i <= npos; ++i) chosen[at[pos[i]]] = true;
  const longint2 S = setof(chosen, rl.nemx);
  for (int k = 1; k <= nexclem; ++k)
    if (chosen[exclem[k]]) return true;
  for (int m = 1; m <= nexclass; ++m)
    if (BSub2(exclass[m], S)) return true;
  for (int m = 1; m <= nsets; ++m)
    if (BSub2(sets[m], S)) return true;
  return false;
}

void re(int16 k, const bemvector& subcomps, const bemvector& subems, bemvector& chosen) {
  former f{chosen};
  f.k = k;
  f.rankc = gen.rankc;
  f.build(subcomps, subems);
  f.eliminate();
  if (!(k == f.rankc || f.M[f.rankc + 1][f.rankc + 1] == 0)) {
    putstr(1, "   no =" + wholestring(k) + ",  nmax =" + wholestring(gen.nmax) + ", rank =" + wholestring(f.rankc),
           1, mcl);
    bombout("re", "no reaction - WHY", myfault);
  }
  int32 v[maxem + 1] = {};
  f.backsubstitute(v);
  balanceexcess(v, chosen);
  check(v, subcomps, chosen);
  int64 s = 0;
  if (ih2o > 0) s += v[ih2o];
  if (ico2 > 0) s += v[ico2];
  if (s < 0)  // H2O and CO2 together on the right
    for (int e = 1; e <= rl.nem; ++e) v[e] = -v[e];
  if (rl.nreact >= maxreact) bombout("re", "reaction matrix full", myfault);
  for (int e = 1; e <= rl.nem; ++e)
    if (v[e] > 32767 || v[e] < -32768)
      toolarge("re", "coefficient " + wholestring(v[e]) + " beyond the 16-bit range", chosen);
  ++rl.nreact;
  gen.null[rl.nreact] = false;
  for (int e = 1; e <= rl.nem; ++e) r[rl.nreact][e] = static_cast<int16>(v[e]);
  for (int e = rl.nem + 1; e <= maxem; ++e) r[rl.nreact][e] = 0;
  const bemvector candidate = chosen;
  for (int e = 1; e <= maxem; ++e) chosen[e] = e <= rl.nemx && v[e] != 0;
  if (nreactset < maxreactset) reactset[++nreactset] = setof(chosen, rl.nemx);
  const trapnote note(reactionnote(v));
  if (cmode == tablecalc || cmode == phasecalc) newlnk();
  judge(v, candidate);
}

}  // namespace pg
