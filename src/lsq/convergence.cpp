// Whether the iterations of a refit have come to rest. The rows of an
// experiment with unknown compositions depend on the enthalpies in use (the
// compositions are solved from them), so each iteration moves the fit; a fit
// that moves by a steady fraction r of its last step has about
// step / (1 - r) still to go, however small the step. Steps and distances
// are measured against the fitted enthalpies' own uncertainties, taken
// together: the length of a change d in the covariance of the fit,
// sqrt(d' C^-1 d) with C^-1 = X'WX / f (f the variance factor), which for a
// single enthalpy is |d| / sd and weighs a combination as well determined as
// an enthalpy of reaction by its own, smaller, sd.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "lsq/lsq.hpp"
#include "thermo/dataset.hpp"

namespace pg {

namespace {

// d' X'WX e over the rows of the last solve, divided by the variance factor
// (1 where the fit has none: the data's own sds).
real covarianceproduct(const real* d, const real* e) {
  real f = variancefactor();
  if (!(f > 0)) f = 1;
  real sum = 0;
  for (int16 i = 1; i <= lsq.nrows; ++i) {
    real xd = 0, xe = 0;
    for (int16 j = 1; j <= nemds; ++j) {
      if (!lsq.b[i][j] || lsq.x[i][j] == 0) continue;
      xd += lsq.x[i][j] * d[j];
      xe += lsq.x[i][j] * e[j];
    }
    sum += xd * xe / (lsq.sdy[i] * lsq.sdy[i]);
  }
  return sum / f;
}

}  // namespace

void fittrack::add(const real* theta, real sigfit) {
  ++count;
  for (int16 j = 1; j <= nemds; ++j) {
    older[j] = before[j];
    before[j] = now[j];
    now[j] = theta[j];
  }
  sigfitbefore = sigfitnow;
  sigfitnow = sigfit;
}

bool rowsfollowfit() {
  for (int16 s = 1; s <= lsq.nexp; ++s) {
    const xprec& e = lsq.xp[s];
    if (e.multi && e.unknowncomps && e.used && e.row != 0) return true;
  }
  return false;
}

void fitchange(const real* dy, real* d) {
  real g[maxntp + 1];  // X'W dy
  for (int16 k = 1; k <= nemds; ++k) {
    g[k] = 0;
    for (int16 i = 1; i <= lsq.nrows; ++i)
      if (lsq.b[i][k] && lsq.x[i][k] != 0) g[k] += lsq.x[i][k] * dy[i] / (lsq.sdy[i] * lsq.sdy[i]);
  }
  for (int16 j = 1; j <= nemds; ++j) {
    d[j] = 0;
    for (int16 k = 1; k <= nemds; ++k) d[j] += lsq.xx[j][k] * g[k];
  }
}

fitrest judgefit(const fittrack& t) {
  fitrest res;
  // one iteration: the change a second would make, when its rows follow
  // the fit; else its rows are those of every later iteration
  if (t.count < 2 && !t.nextknown) return res;
  real d[maxntp + 1], e[maxntp + 1];
  real largest = 0;  // kJ
  for (int16 j = 1; j <= nemds; ++j) {
    d[j] = t.count < 2 ? t.next[j] : t.now[j] - t.before[j];
    e[j] = t.before[j] - t.older[j];
    largest = std::max(largest, std::fabs(d[j]));
  }
  if (t.count >= 2) res.dsigfit = t.sigfitnow - t.sigfitbefore;
  res.step = std::sqrt(covarianceproduct(d, d));
  if (!(largest > kjnoise)) return res;  // nothing moved
  if (t.count >= 3) {
    const real ee = covarianceproduct(e, e);
    res.ratioknown = ee > 0;
    if (res.ratioknown) res.ratio = covarianceproduct(d, e) / ee;
  }
  if (res.ratioknown && res.ratio < 1) {
    res.togo = res.step / (1 - res.ratio);
    res.converged = !(res.togo > togotolerance);
  } else {
    // one change, or changes that do not shrink: only the rounding of the
    // solves is at rest
    res.converged = !(res.step > stepnoise);
  }
  return res;
}

void saynotconverged(const fitrest& fit, int16 iterations) {
  if (fit.converged) return;
  const bitset where = mconsole | mout | mlog;
  const std::string goon = "go on from " + filenameof("ds-em", rfp.emsuffix.str() + "-i");
  if (iterations < 2) {
    putstr(0, "not converged after 1 iteration: the compositions of its rows", 1, where);
    putstr(0, "  were not solved with its fit; " + goon, 1, where);
    return;
  }
  std::string verdict;
  if (iterations < 3)
    verdict = "one change does not show how far it goes";
  else if (fit.ratioknown && fit.ratio < 1)
    verdict = "about " + realstring(2, false, fit.togo) + " sd still to go";
  else
    verdict = "the changes do not shrink";
  std::string onward = "  ";
  if (fit.ratioknown) onward += "(" + realstring(2, false, fit.ratio) + " of the change before); ";
  onward += goon;
  putstr(0, "not converged after " + wholestring(iterations) + " iterations: " + verdict, 1, where);
  putstr(0,
         "  the last changed sigfit by " + realstring(2, false, fit.dsigfit) + " and the fitted enthalpies by " +
             realstring(2, false, fit.step) + " sd",
         1, where);
  putstr(0, onward, 1, where);
}

}  // namespace pg
