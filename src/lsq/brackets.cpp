// From the brackets of an experiment record to an interval of its enthalpy of
// reaction: the enthalpy H* that puts the reaction at equilibrium at each
// bracket, with twice its sd; pairs of neighbouring brackets of opposite
// code; and the interval rule, whose middle and width make the row.
//
// Units: kJ, K, kbar. R = 0.0083144 kJ/K.
#include <algorithm>
#include <cmath>
#include <utility>

#include "common/io.hpp"
#include "lsq/lsq.hpp"
#include "numeric/numeric.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr real R = gasconstant;

// f(t) = 0.887 + 0.194 t + 0.0973 t^2: the width factor of a separation t
real spread(real t) { return 0.887L + 0.194L * t + 0.0973L * t * t; }

bool paired(const brrec& br) { return br.tpair || br.ppair; }

// The brackets cannot make an interval: a used record stops the run.
bool nointerval(const xprec& e, int16 s, const std::string& why) {
  if (e.used) bombout("assemble", "experiment " + wholestring(s) + " " + why, yourfault);
  return false;
}

// Whether a bracket bounds the enthalpy of reaction from above: one of code
// 1, or of another code when the record's codes are read inverted.
bool boundsabove(const xprec& e, const brrec& b) { return b.used != e.inverted; }

// Step 1: a pair points the wrong way when its code-1 bracket has the lower
// H* of the two, whichever line comes first; a record of an equilibrium
// whose pairs mostly do has its reaction line written against the codes,
// which are then read inverted. Decided afresh in every iteration on the
// brackets as read, which never move.
void decidedirection(xprec& e) {
  e.inverted = false;
  if (!e.multi) return;
  int npairs = 0, nwrong = 0;
  for (int16 i = 2; i <= e.nbr; ++i) {
    if (!paired(e.br[i])) continue;
    ++npairs;
    const brrec &u = e.br[e.br[i].used ? i : i - 1], &o = e.br[e.br[i].used ? i - 1 : i];
    if (u.hstar < o.hstar) ++nwrong;
  }
  e.inverted = 2 * nwrong > npairs;
}

// Step 2: wsum and tmin from the pairs; false when a pair has no uncertainty.
bool pairstatistics(xprec& e) {
  e.wsum = 0;
  real tsmall = 0;
  bool any = false;
  for (int16 i = 2; i <= e.nbr; ++i) {
    if (!paired(e.br[i])) continue;
    const real sum = e.br[i].sdhstar + e.br[i - 1].sdhstar;
    if (sum == 0) return false;
    // t = (H*_above - H*_below)/(s_i + s_i-1); w = f(t)(s_i + s_i-1)/2, from
    // the bracket bounding H from below to the one bounding it from above,
    // whichever line comes first: the same pair weighs the same either way
    // round. (A pair holds one bracket of each.)
    const bool abovefirst = boundsabove(e, e.br[i - 1]);
    const real above = e.br[abovefirst ? i - 1 : i].hstar, below = e.br[abovefirst ? i : i - 1].hstar;
    const real t = (above - below) / sum;
    const real w = spread(t) * sum / 2;
    e.wsum += 1 / (w * w);
    tsmall = any ? std::min(tsmall, t) : t;
    any = true;
  }
  if (!any) {
    e.tmin = 1.5L;
    return true;
  }
  e.wsum = std::sqrt(e.wsum);
  e.tmin = tsmall < 1 ? 1 : (tsmall > 1.5L ? 1.5L : tsmall);
  return true;
}

real median(sortvector& v, int16 n) {
  shellsort(v, n);
  return quantile(v, n, 0.5L);
}

}  // namespace

namespace {

// Pairs of neighbouring brackets of opposite code, never overlapping. The
// assembly pairs at the same P (tpair) or T (ppair) and x(CO2); the tables
// ask ln K to agree too, but for an equilibrium with reaction lines, whose
// table shows the pairs its equilibrium was solved for, and mark a pair at
// the same P, T and x(CO2) (ptpair).
void pairbrackets(int16 s, bool table) {
  xprec& e = lsq.xp[s];
  for (int16 i = 1; i <= e.nbr; ++i) {
    brrec& br = e.br[i];
    br.tpair = br.ppair = br.ptpair = false;
    if (i == 1) continue;
    const brrec& prev = e.br[i - 1];
    if (prev.tpair || prev.ppair || prev.ptpair || br.used == prev.used) continue;
    const bool same = br.xco2br == prev.xco2br && (!table || e.multi || br.lnq == prev.lnq);
    br.tpair = br.pkbar == prev.pkbar && same;
    br.ppair = br.tk == prev.tk && same;
    br.ptpair = table && br.pkbar == prev.pkbar && br.tk == prev.tk && br.xco2br == prev.xco2br;
  }
}

}  // namespace

void setbracketpairs(int16 s) { pairbrackets(s, false); }
void setbracketpairsinP(int16 s) {
  pairbrackets(s, false);
  for (int16 i = 1; i <= lsq.xp[s].nbr; ++i) {
    brrec& br = lsq.xp[s].br[i];
    br.ppair = br.ppair && !br.tpair;
    br.tpair = false;
  }
}
void setbracketflags(int16 s) { pairbrackets(s, true); }

real xpreactiondg(int16 s, real P, real T, real xco2br) {
  const xprec& e = lsq.xp[s];
  real dg = 0;
  real row[maxtd + 1] = {};
  for (int16 j = 1; j <= e.nr; ++j) {
    tdrec& t = lsq.tda[e.rem[j]];
    t.emxco2 = xco2br;
    tdrowof(t, row);
    row[tdaqcp] = 0;  // no aqueous terms here
    row[tdemxco2] = xco2br;
    row[tdemxh2o] = 1 - xco2br;
    real g;
    gemrow(row, t.name.view(), g, P, T, cmode);
    dg += e.rcoef[j] * g;
  }
  return dg;
}

affinityval xpaffinity(int16 s, int16 br, real P, real T) {
  const brrec& b = lsq.xp[s].br[br];
  const real g = xpreactiondg(s, P, T, b.xco2br);
  affinityval v;
  v.A = g + R * T * b.lnq;
  v.dAdT = (xpreactiondg(s, P, T + 0.1L, b.xco2br) - g) / 0.1L + R * b.lnq;
  v.dAdP = (xpreactiondg(s, P + 0.001L, T, b.xco2br) - g) / 0.001L;
  return v;
}

hstarval brackethstar(int16 s, int16 br) {
  const brrec& b = lsq.xp[s].br[br];
  const affinityval v = xpaffinity(s, br, b.pkbar, b.tk);
  return hstarval{lsq.xp[s].dh - v.A, -v.dAdP, -v.dAdT};
}

void bracketshstar(int16 s) {
  setbracketpairs(s);
  xprec& e = lsq.xp[s];
  for (int16 i = 1; i <= e.nbr; ++i) {
    brrec& b = e.br[i];
    const hstarval h = brackethstar(s, i);
    b.hstar = h.h;
    // sd(T) 2.5 K; sd(P) 1 % below 10 kbar, 0.1 + 1 % of P - 10 above
    const real sdp = b.pkbar < 10 ? 0.01L * b.pkbar : 0.1L + 0.01L * (b.pkbar - 10);
    real var = (2.5L * h.dhdT) * (2.5L * h.dhdT) + (sdp * h.dhdP) * (sdp * h.dhdP);
    // 1 % on the activity of each reaction end-member below 1 (not O2, S2):
    // (0.01 n R T)^2, taken from the end-member's own list entry
    for (int16 j = 1; j <= e.nr; ++j) {
      const int16 l = e.rpos[j];
      if (b.a[l] < 1 && l != io2 && l != is2) {
        const real term = 0.01L * e.rcoef[j] * R * b.tk;
        var += term * term;
      }
    }
    b.sdhstar = 2 * std::sqrt(var);
  }
}

bool bracketinterval(int16 s) {
  xprec& e = lsq.xp[s];
  decidedirection(e);
  if (!pairstatistics(e)) return nointerval(e, s, "has paired brackets without uncertainty");

  // Step 3: the used brackets bound the enthalpy from above, the others from
  // below (the other way round when the codes are read inverted).
  sortvector usedh, otherh;
  int16 nu = 0, nn = 0, iu = 0, in = 0;
  for (int16 i = 1; i <= e.nbr; ++i) {
    const brrec& b = e.br[i];
    if (boundsabove(e, b)) {
      usedh[++nu] = b.hstar;
      if (iu == 0 || b.hstar < e.br[iu].hstar) iu = i;
    } else {
      otherh[++nn] = b.hstar;
      if (in == 0 || b.hstar > e.br[in].hstar) in = i;
    }
  }
  if (nu == 0 || nn == 0) return nointerval(e, s, "needs brackets of code 1 and of another code");
  const real umin = e.br[iu].hstar, nmax = e.br[in].hstar;
  e.sdmean = (e.br[in].sdhstar + e.br[iu].sdhstar) / 2;
  if (e.sdmean == 0) return nointerval(e, s, "has brackets without uncertainty");
  real g = (umin - nmax) / (2 * e.sdmean);
  e.gap = g;
  e.hlow = nmax;
  e.hhigh = umin;

  // Step 4: the cases
  real m;
  if (g >= e.tmin) {
    e.hclass = 1;
    m = (umin + nmax) / 2;
  } else if (nn <= 2 && nu <= 2) {
    e.hclass = 2;
    g = e.tmin;
    m = (umin + nmax) / 2;
  } else {
    if (nn > 2) e.hlow = median(otherh, nn);
    if (nu > 2) e.hhigh = median(usedh, nu);
    const real g2 = (e.hhigh - e.hlow) / (2 * e.sdmean);
    m = (e.hhigh + e.hlow) / 2;
    if (g > 0 || (umin >= e.hlow && e.hhigh >= nmax)) {
      e.hclass = 3;
      g = e.tmin;
      const real d1 = nmax - e.hlow, d2 = e.hhigh - umin;
      if (d1 + d2 == 0) return nointerval(e, s, "has brackets that give no interval (d1 + d2 = 0)");
      const real c3 = (2 * e.sdmean * e.tmin + nmax - umin) / (d1 + d2);
      m = ((d2 - d1) * c3 + umin + nmax) / 2;
    } else if (umin < e.hlow && e.hhigh < nmax) {
      e.hclass = 4;
      g = 2;
    } else if (g2 > e.tmin) {
      e.hclass = 5;
      g = g2;
    } else {
      e.hclass = 6;
      g = e.tmin;
    }
  }
  // Step 5
  e.hlow = m - e.sdmean * spread(g);
  e.hhigh = m + e.sdmean * spread(g);
  return true;
}

void turnforreport(int16 s) {
  xprec& e = lsq.xp[s];
  if (!e.inverted) return;
  bool pair[maxnb + 2] = {};
  for (int16 i = 2; i <= e.nbr; ++i) pair[i] = paired(e.br[i]);
  for (int16 i = 2; i <= e.nbr; ++i)
    if (pair[i]) std::swap(e.br[i - 1], e.br[i]);
  for (int16 i = 1; i <= e.nbr; ++i) e.br[i].used = !e.br[i].used;
  e.inverted = false;  // the codes as they now stand are the ones to read
  e.reversed = true;
  setbracketpairs(s);
}

rowval xprowvalue(const xprec& e) {
  const real y = (e.hlow + e.hhigh) / 2;
  return rowval{y, e.wsum > 0 ? e.rfac / e.wsum : (e.hhigh - e.hlow) * e.rfac / 2};
}

namespace {

// Newton steps on A in T (bypressure false) or P from the bracket's value.
xpsolution xpsolve(int16 s, int16 br, bool bypressure) {
  const brrec& b = lsq.xp[s].br[br];
  const real lo = bypressure ? 0.01L : 273, hi = bypressure ? 1500 : 3000;
  const real tol = bypressure ? 0.001L : 0.01L;
  real v = bypressure ? b.pkbar : b.tk;
  for (int step = 1; step <= 13; ++step) {
    const affinityval a = bypressure ? xpaffinity(s, br, v, b.tk) : xpaffinity(s, br, b.pkbar, v);
    const real slope = bypressure ? a.dAdP : a.dAdT;
    const real dv = slope == 0 ? 0 : -a.A / slope;
    v += dv;
    if (std::fabs(dv) < tol) return xpsolution{v, a.dAdP, a.dAdT};
    if (v < lo || v > hi) break;
  }
  return xpsolution{bypressure ? 0.005L : 136.5L, 0, 0};
}

}  // namespace

xpsolution xptemperature(int16 s, int16 br) { return xpsolve(s, br, false); }
xpsolution xppressure(int16 s, int16 br) { return xpsolve(s, br, true); }

}  // namespace pg
