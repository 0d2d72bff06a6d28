// Components and the integer composition matrix from the formulae of the run's
// end-members: atoms become oxide formula units when the formulae carry
// oxygen, oxygen that the oxides do not account for is kept as the component
// "O", and each component row becomes whole numbers over one divisor.
#include <cmath>
#include <numeric>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "common/textread.hpp"
#include "numeric/numeric.hpp"
#include "thermo/dataset.hpp"
#if __has_include("thermo/phases.hpp")
#include "thermo/phases.hpp"  // nexcess
#define PG_HAVE_NEXCESS 1
#endif

namespace pg {

namespace {
constexpr int16 oxygenposition = 12;

// Largest |value| taken into single precision here: the steps below stay
// finite, and an oxygen amount this large leaves far more than the matrix holds.
constexpr real singlelimit = 1e38L;
}  // namespace

int16 lastpair(int16 k, int16 code) {
  int16 last = 0;
  for (int16 p = 1; p <= nelem[k]; ++p)
    if (elem[k][p] == code) last = p;
  return last;
}

bool oxygenleft(int16 k, float& x) {
  const int16 o = lastpair(k, oxygencode);
  const real start = o > 0 ? elcoef[k][o] : 0;
  if (!(std::fabs(start) < singlelimit)) return false;
  x = static_cast<float>(start);
  for (int16 p = 1; p <= nelem[k]; ++p) {
    const int16 code = elem[k][p];
    if (code == oxygencode) continue;  // oxygen has no cations to divide by
    const real next = static_cast<real>(x) - oxoxygens[code] * (elcoef[k][p] / oxcations[code]);
    if (!(std::fabs(next) < singlelimit)) return false;
    x = static_cast<float>(next);
  }
  return true;
}

bool formulaeuseoxygen() {
  for (int16 k = 1; k <= rl.nem; ++k)
    if (lastpair(k, oxygencode) > 0) return true;
  return false;
}

int16 unheldamount(int16 k, bool oxygencase, float* left) {
  // An entry of the matrix is a whole number of at most 32767 in size; a
  // value that rounds beyond it stays beyond it once a row is made whole
  // over its common divisor (a multiple of 1), so it can never be held.
  for (int16 p = 1; p <= nelem[k]; ++p) {
    const int16 code = elem[k][p];
    if (code == oxygencode) continue;
    // with oxygen every pair is taken off the oxygen, else only the last one counts
    if (!oxygencase && lastpair(k, code) != p) continue;
    const real units = oxygencase ? elcoef[k][p] / oxcations[code] : elcoef[k][p];
    if (!(std::fabs(units) < matrixlimit)) return p;
  }
  if (!oxygencase) return 0;
  float x;
  if (!oxygenleft(k, x) || !(std::fabs(x) < matrixlimit)) return unheldoxygen;
  if (left != nullptr) *left = x;
  return 0;
}

void formulasource::setpair(int16 p, std::string_view written, long at) {
  word[p].set(written);
  wordline[p] = at;
  exact[p] = simplefraction(written);
}

namespace {

std::string fractiontext(const fraction& f) {
  std::string s = std::to_string(f.p);
  if (f.q != 1) s += "/" + std::to_string(f.q);
  return s;
}

// The pair of run end-member k's formula whose exact amount has the largest
// denominator (the first of them), 0 when it has no pair.
int16 finestpair(int16 k) {
  int16 best = 0;
  for (int16 p = 1; p <= nelem[k]; ++p)
    if (best == 0 || elsource[k].exact[p].q > elsource[k].exact[best].q) best = p;
  return best;
}

// "line 12: Si 0.1538 is 2/13" (the file named by the caller); the oxygen
// pair that makeoxides adds to a formula without one has no word
std::string pairtext(int16 k, int16 p) {
  const formulasource& at = elsource[k];
  std::string s = "line " + wholestring(at.wordline[p]) + ": " + elname[elem[k][p]] + " ";
  s += at.amount(p).empty() ? std::string("left beyond its oxides") : std::string(at.amount(p));
  if (at.exact[p].q > 1) s += " is " + fractiontext(at.exact[p]);
  return s;
}

[[noreturn]] void unheld(int16 k, int16 p, const std::string& why) {
  bombout("makeoxides", "composition too large for the composition matrix: " + formulapairplace(k, p) + why,
          yourfault);
}

}  // namespace

std::string formulapairplace(int16 k, int16 p) {
  if (p < 1 || p > nelem[k]) return std::string(rl.emname[k].view());
  return rl.emname[k] + " (" + dsfilename + " " + pairtext(k, p) + ")";
}

std::string leastsimpleamount() {
  int16 bestk = 0, bestp = 0;
  for (int16 k = 1; k <= rl.nem; ++k) {
    const int16 p = finestpair(k);
    if (p > 0 && elsource[k].exact[p].q > 1 &&
        (bestk == 0 || elsource[k].exact[p].q > elsource[bestk].exact[bestp].q)) {
      bestk = k;
      bestp = p;
    }
  }
  if (bestk == 0) return std::string();
  return "the formula of " + formulapairplace(bestk, bestp);
}

void makeoxides() {
  integersnote = leastsimpleamount();
  for (int i = 1; i <= maxcomp; ++i) rl.cdiv[i] = 1;
  const bool oxygencase = formulaeuseoxygen();
  // The dataset reader names the file, line and amount of one that cannot
  // be held; here (as for the experiment reader's end-members) the place.
  for (int16 k = 1; k <= rl.nem; ++k) {
    const int16 p = unheldamount(k, oxygencase);
    if (p == unheldoxygen) unheld(k, lastpair(k, oxygencode), ": the oxygen it leaves beyond its oxides");
    if (p != 0) unheld(k, p, "");
  }

  // Atoms to oxide units, and the oxygen each formula leaves beyond its
  // oxides (exact: the amounts as they stand for fractions)
  static fraction amount[maxem + 1][maxformula + 2];
  bool oxygenexcess = false;
  for (int16 k = 1; k <= rl.nem; ++k) {
    for (int16 p = 1; p <= nelem[k]; ++p) amount[k][p] = elsource[k].exact[p];
    if (!oxygencase) continue;
    const int16 last = lastpair(k, oxygencode);
    fraction x = last > 0 ? amount[k][last] : fraction{};
    for (int16 p = 1; p <= nelem[k]; ++p) {
      const int16 code = elem[k][p];
      if (code == oxygencode) continue;  // oxygen has no cations to divide by
      amount[k][p] = divided(amount[k][p], oxcations[code]);
      x = addmultiple(x, -oxoxygens[code], amount[k][p]);
    }
    int16 o = last;
    if (o == 0) {
      o = ++nelem[k];
      elem[k][o] = oxygencode;
      elsource[k].wordline[o] = elsource[k].line;
      elsource[k].word[o].clear();
      elsource[k].exact[o] = fraction{};
    }
    amount[k][o] = x;
    if (x.q == 0) unheld(k, finestpair(k), ": the oxygen it leaves beyond its oxides");
    oxygenexcess = oxygenexcess || x.p != 0;
  }
  for (int16 k = 1; k <= rl.nem; ++k)
    for (int16 p = 1; p <= nelem[k]; ++p) elcoef[k][p] = amount[k][p].value();
  const bool keepoxygen = !oxygencase || oxygenexcess;

  // The components: compof[code] is the component index of a table code
  int16 compof[maxcomp + 1] = {};
  int16 codeof[maxcomp + 1] = {};
  if (cmode == makelist) {
    rl.ncomp = maxcomp;
    for (int16 code = 1; code <= maxcomp; ++code) {
      compof[code] = code;
      codeof[code] = code;
    }
  } else {
    bool atposition[maxcomp + 1] = {};
    int16 codeatposition[maxcomp + 1] = {};
    for (int16 k = 1; k <= rl.nem; ++k)
      for (int16 p = 1; p <= nelem[k]; ++p) {
        int16 code = elem[k][p];
        atposition[oxorder[code]] = true;
        codeatposition[oxorder[code]] = code;
      }
    if (oxygencase && !oxygenexcess) atposition[oxygenposition] = false;
    rl.ncomp = 0;
    for (int16 pos = 1; pos <= maxcomp; ++pos) {
      if (!atposition[pos]) continue;
      ++rl.ncomp;
      compof[codeatposition[pos]] = rl.ncomp;
      codeof[rl.ncomp] = codeatposition[pos];
    }
  }

  // Amounts of each component (a code given twice keeps its last amount),
  // and the pair each comes from
  static fraction w[maxcomp + 1][maxem + 1];
  static int16 from[maxcomp + 1][maxem + 1];
  for (int16 i = 1; i <= rl.ncomp; ++i)
    for (int16 k = 1; k <= rl.nem; ++k) {
      w[i][k] = fraction{};
      from[i][k] = 0;
    }
  for (int16 k = 1; k <= rl.nem; ++k)
    for (int16 p = 1; p <= nelem[k]; ++p) {
      int16 code = elem[k][p];
      if (code == oxygencode && !keepoxygen) continue;
      if (compof[code] == 0) continue;
      w[compof[code]][k] = amount[k][p];
      from[compof[code]][k] = p;
    }

  // Whole numbers over one divisor per component: the least common multiple
  // of the row's denominators
  for (int16 i = 1; i <= rl.ncomp; ++i) {
    std::int64_t lcd = 1;
    int16 finest = 0;
    for (int16 k = 1; k <= rl.nem; ++k) {
      const std::int64_t q = w[i][k].q;
      if (finest == 0 || q > w[i][finest].q) finest = k;
      const __int128 next = static_cast<__int128>(lcd / std::gcd(lcd, q)) * q;
      if (next > 32767) {
        const std::string comp(oxygencase ? oxname[codeof[i]].view() : elname[codeof[i]].view());
        unheld(finest, from[i][finest] > 0 ? from[i][finest] : finestpair(finest),
               ": the divisor of " + comp + " would be " + wholestring(static_cast<real>(next)) +
                   ", beyond 32767");
      }
      lcd = static_cast<std::int64_t>(next);
    }
    rl.cdiv[i] = static_cast<int32>(lcd);
    for (int16 k = 1; k <= rl.nem; ++k) {
      const fraction& a = w[i][k];
      const __int128 v = static_cast<__int128>(a.p) * (lcd / a.q);
      if (v > 32767 || v < -32767) {
        const std::string comp(oxygencase ? oxname[codeof[i]].view() : elname[codeof[i]].view());
        std::string why = ": " + comp + " " + wholestring(static_cast<real>(v)) + " over its divisor " +
                          std::to_string(lcd) + ", beyond 32767";
        if (finest != k && lcd > 1)
          why += "; the divisor from " + formulapairplace(finest, from[i][finest] > 0 ? from[i][finest] : finestpair(finest));
        unheld(k, from[i][k] > 0 ? from[i][k] : finestpair(k), why);
      }
      c[i][k] = static_cast<int16>(v);
    }
  }

  for (int16 i = 1; i <= rl.ncomp; ++i)
    rl.compname[i] = oxygencase ? oxname[codeof[i]] : elname[codeof[i]];
  rl.ncx = rl.ncomp;
  rl.nemx = rl.nem;
#ifdef PG_HAVE_NEXCESS
  nexcess = 0;  // the phases in excess are taken out later
#endif
  for (int16 i = 1; i <= rl.ncomp; ++i) {
    int16 found = 0;
    for (int16 code = 1; code <= maxcomp && found == 0; ++code)
      if (rl.compname[i] == oxname[code] || rl.compname[i] == elname[code]) found = code;
    if (found == 0) bombout("makeoxides", "cannot find oxide name", yourfault);
    rl.compatoms[i] = scr.like6 == yes ? oxcations[found] + oxoxygens[found] : 1;
  }
}

}  // namespace pg
