// Null reactions hidden in an independent set of the average pressure. Where
// end-members have data that are linear in their composition (a made
// end-member, or data written so), a reaction among them has dG = 0 at
// every P and T. The generator names such a reaction when it forms it, but
// an order of the end-members may instead give two reactions whose
// combination is that reaction (m2 = per + m1 and m3 = 2per + m1 combine to
// m1 + m3 = 2m2). Both sets span the same reactions and must give one
// average: the hidden reaction is made explicit, the last reaction of the
// combination giving way to it, so that every order ends with the same set.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "control/windows.hpp"
#include "numeric/numeric.hpp"
#include "reactions/engine.hpp"
#include "reactions/rock.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

// Points spread over the window, where the average evaluates the reactions:
// dG of a null combination vanishes at all of them, that of any other
// combination of the set's reactions at no more than some. A window of one
// temperature (an average at one T) would sample each reaction's dG along P
// alone, a few smooth curves so nearly dependent that they blur the null
// combination beyond its whole numbers. The points span at least 100 K up
// from the window's low T (down from 3000 K at most, not below 10 C: the
// limits of every window), for a null reaction's dG vanishes at any T; the
// reaction found is still tested on the window itself.
constexpr int npoints = 25;
constexpr real minspan = 100;

struct samplepoint {
  real P, T;
};

samplepoint pointof(int j) {
  const real u = (j - 0.5L) / npoints, v = std::fmod(0.5L + j * 0.6180339887498949L, 1.0L);
  real tl = tlow, th = thigh;
  if (th - tl < minspan) {
    th = std::min(tl + minspan, 3000.0L);
    tl = std::max(th - minspan, 283.0L);
  }
  return {plow + (phigh - plow) * u, tl + (th - tl) * v};
}

// The combination coefficients of singular vector k of the sampled dG as
// small whole numbers, w[1..n]; false when none with a denominator up to
// 120 fits them (no combination of the set's whole reactions).
bool wholecombination(int16 n, int k, const real* scale, int32* w) {
  real c[maxindreact + 1], big = 0;
  for (int i = 1; i <= n; ++i) {
    c[i] = svdv[i][k] / scale[i];
    big = std::max(big, std::fabs(c[i]));
  }
  for (int d = 1; d <= 120; ++d) {
    bool whole = true;
    for (int i = 1; i <= n && whole; ++i) {
      const real x = c[i] / big * d;
      whole = std::fabs(x - std::nearbyint(x)) <= 1e-7L * d;
    }
    if (!whole) continue;
    for (int i = 1; i <= n; ++i) w[i] = static_cast<int32>(std::nearbyint(c[i] / big * d));
    return true;
  }
  return false;
}

// Row `row` of r := sum of w[i] times reaction i, over the gcd of its
// coefficients; false beyond 16 bits.
bool combinedrow(int16 n, const int32* w, int16 row) {
  int32 v[maxem + 1];
  for (int e = 1; e <= rl.nem; ++e) {
    long long s = 0;
    for (int i = 1; i <= n; ++i) s += static_cast<long long>(w[i]) * r[i][e];
    if (s > 32767 || s < -32768) return false;
    v[e] = static_cast<int32>(s);
  }
  const int32 g = gcdlist(v, rl.nem);
  if (g == 0) return false;
  for (int e = 1; e <= maxem; ++e) r[row][e] = e <= rl.nem ? static_cast<int16>(v[e] / g) : 0;
  return true;
}

// One null reaction hidden in reactions 1..nreact: it goes to row nreact + 1
// and the return is the reaction that gives way to it, 0 when there is none.
int16 hiddennull() {
  const int16 n = rl.nreact;
  if (n < 2 || n + 1 > maxreact) return 0;
  real scale[maxindreact + 1];
  for (int16 i = 1; i <= n; ++i) {
    scale[i] = 0;
    for (int j = 1; j <= npoints; ++j) {
      const samplepoint p = pointof(j);
      scale[i] = std::max(scale[i], reactiondgsize(i, p.P, p.T, xco2, xh2o).size);
    }
    if (!(scale[i] > 0)) return 0;
  }
  for (int j = 1; j <= npoints; ++j) {
    const samplepoint p = pointof(j);
    for (int16 i = 1; i <= n; ++i) svdu[j][i] = reactiondgsize(i, p.P, p.T, xco2, xh2o).dG / scale[i];
  }
  svd(npoints, n);
  real smax = 0;
  for (int k = 1; k <= n; ++k) smax = std::max(smax, svdw[k]);
  for (int k = 1; k <= n; ++k) {
    if (svdw[k] > 1e-10L * smax) continue;
    int32 w[maxindreact + 1];
    const int16 row = static_cast<int16>(n + 1);
    if (!wholecombination(n, k, scale, w) || !combinedrow(n, w, row)) continue;
    if (!nullreaction(row)) continue;
    for (int16 i = n; i >= 1; --i)
      if (w[i] != 0) return i;
  }
  return 0;
}

}  // namespace

void revealnullreactions() {
  for (;;) {
    const int16 k = hiddennull();
    if (k == 0) return;
    const int16 row = static_cast<int16>(rl.nreact + 1);
    reportnull(row);
    if (avnull.n < maxindreact) {
      ++avnull.n;
      for (int e = 1; e <= maxem; ++e) avnull.r[avnull.n][e] = r[row][e];
    }
    bool drop[maxreact + 1] = {};
    drop[k] = true;
    dropreactions(drop);
  }
}

}  // namespace pg
