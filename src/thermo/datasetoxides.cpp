// Components and the integer composition matrix from the formulae of the run's
// end-members: atoms become oxide formula units when the formulae carry
// oxygen, oxygen that the oxides do not account for is kept as the component
// "O", and each component row becomes whole numbers over one divisor.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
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

void makeoxides() {
  for (int i = 1; i <= maxcomp; ++i) rl.cdiv[i] = 1;
  const bool oxygencase = formulaeuseoxygen();
  // The dataset reader names the file, line and amount of one that cannot
  // be held; here (as for the experiment reader's end-members) the name.
  float left[maxem + 1];  // the oxygen each formula leaves (with oxygen)
  for (int16 k = 1; k <= rl.nem; ++k)
    if (unheldamount(k, oxygencase, &left[k]) != 0)
      bombout("makeoxides", "composition too large for the composition matrix: " + rl.emname[k], yourfault);

  // Atoms to oxide units, and the excess oxygen of each end-member
  bool oxygenexcess = false;
  if (oxygencase) {
    for (int16 k = 1; k <= rl.nem; ++k) {
      const float x = left[k];
      for (int16 p = 1; p <= nelem[k]; ++p) {
        const int16 code = elem[k][p];
        if (code != oxygencode) elcoef[k][p] = elcoef[k][p] / oxcations[code];
      }
      int16 o = lastpair(k, oxygencode);
      if (o == 0) {
        o = ++nelem[k];
        elem[k][o] = oxygencode;
      }
      elcoef[k][o] = x;
      if (std::fabs(x) > 0.001f) oxygenexcess = true;
    }
  }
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

  // Amounts of each component (a code given twice keeps its last amount)
  static real w[maxcomp + 1][maxem + 1];
  for (int16 i = 1; i <= rl.ncomp; ++i)
    for (int16 k = 1; k <= rl.nem; ++k) w[i][k] = 0;
  for (int16 k = 1; k <= rl.nem; ++k)
    for (int16 p = 1; p <= nelem[k]; ++p) {
      int16 code = elem[k][p];
      if (code == oxygencode && !keepoxygen) continue;
      if (compof[code] > 0) w[compof[code]][k] = elcoef[k][p];
    }

  // Whole numbers over one divisor per component
  for (int16 i = 1; i <= rl.ncomp; ++i) {
    int32 lcd = 1;
    if (rl.nem > 0) rationalise(w[i], rl.nem, lcd);
    rl.cdiv[i] = lcd;
    for (int16 k = 1; k <= rl.nem; ++k) {
      real v = std::nearbyint(w[i][k]);
      if (std::fabs(v) > 32767)
        bombout("makeoxides", "composition too large for the composition matrix: " + rl.emname[k],
                yourfault);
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
