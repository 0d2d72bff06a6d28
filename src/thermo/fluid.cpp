// Fluid equations of state: pure H2O and CO2 (Sterner-Pitzer for generation-6
// datasets, compensated Redlich-Kwong otherwise) and a corresponding-states
// Redlich-Kwong form for the other fluid species.
// Results: V in kJ/kbar, RT ln f in kJ, from P in kbar and T in K.
#include <cmath>

#include "common/io.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr real R = gasconstant;  // kJ/K/mol
constexpr real Rsp = 83.144L;    // cm3 bar/K/mol, inside the Sterner-Pitzer equation

// ---- compensated Redlich-Kwong constants (kJ, kbar, K) ----
constexpr real bh2o = 1.465L, bco2 = 3.057L;
constexpr real ch2o = 0.0019853L, dh2o = -0.08909L, eh2o = 0.080331L, p0h2o = 2.01L;
constexpr real p0co2 = 5.01L;

// a(T) of H2O above 673 K and of its liquid side below.
real ah2o(real T) {
  if (T >= 673) return 1037.2L + 0.53013L * T - 0.00073907L * T * T + 1.7782e-07L * T * T * T;
  return -1451.88L + 12.718L * T - 0.02212L * T * T + 1.3204e-05L * T * T * T;
}
// a(T) of the vapour side of H2O below 673 K.
real ah2ovap(real T) {
  return 16137.46L - 69.656L * T + 0.11618L * T * T - 6.8128e-05L * T * T * T;
}

// Saturation pressure polynomial of H2O (kbar) with constant term k0.
real psatpoly(real T, real k0) {
  real T2 = T * T;
  return k0 + 7.29395e-07L * T2 - 2.34622e-09L * T2 * T + 4.83607e-15L * T2 * T2 * T;
}

// ---- Sterner-Pitzer coefficients c_ij, columns T^-4, T^-2, T^-1, 1, T, T^2 ----
constexpr real sph2o[10][6] = {
    {0, 0, 0.24657688e+6L, 0.51359951e+2L, 0, 0},
    {0, 0, 0.58638965e+0L, -0.28646939e-2L, 0.31375577e-4L, 0},
    {0, 0, -0.62783840e+1L, 0.14791599e-1L, 0.35779579e-3L, 0.15432925e-7L},
    {0, 0, 0, -0.42719875e+0L, -0.16325155e-4L, 0},
    {0, 0, 0.56654978e+4L, -0.16580167e+2L, 0.76560762e-1L, 0},
    {0, 0, 0, 0.10917883e+0L, 0, 0},
    {0.38878656e+13L, -0.13494878e+9L, 0.30916564e+6L, 0.75591105e+1L, 0, 0},
    {0, 0, -0.65537898e+5L, 0.18810675e+3L, 0, 0},
    {-0.14182435e+14L, 0.18165390e+9L, -0.19769068e+6L, -0.23530318e+2L, 0, 0},
    {0, 0, 0.92093375e+5L, 0.12246777e+3L, 0, 0},
};
constexpr real spco2[10][6] = {
    {0, 0, 0.18261340e+7L, 0.79224365e+2L, 0, 0},
    {0, 0, 0, 0.66560660e-4L, 0.57152798e-5L, 0.30222363e-9L},
    {0, 0, 0, 0.59957845e-2L, 0.71669631e-4L, 0.62416103e-8L},
    {0, 0, -0.13270279e+1L, -0.15210731e+0L, 0.53654244e-3L, -0.71115142e-7L},
    {0, 0, 0.12456776e+0L, 0.49045367e+1L, 0.98220560e-2L, 0.55962121e-5L},
    {0, 0, 0, 0.75522299e+0L, 0, 0},
    {-0.39344644e+12L, 0.90918237e+8L, 0.42776716e+6L, -0.22347856e+2L, 0, 0},
    {0, 0, 0.40282608e+3L, 0.11971627e+3L, 0, 0},
    {0, 0.22995650e+8L, -0.78971817e+5L, -0.63376456e+2L, 0, 0},
    {0, 0, 0.95029765e+5L, 0.18038071e+2L, 0, 0},
};

// Where the liquid-vapour loop of the H2O equation closes, just above its
// critical point (647.193 K, 0.22080 kbar, where the two turning points of
// P(V) meet): at lower T and P it can have a liquid and a vapour root.
constexpr criticalpoint sph2oloop{0.2209L, 647.2L};

// c_i(T) = c_i1 T^-4 + c_i2 T^-2 + c_i3 T^-1 + c_i4 + c_i5 T + c_i6 T^2, into cf[1..10].
void spcoefficients(const real tab[10][6], real T, real* cf) {
  real Ti = 1 / T, Ti2 = Ti * Ti;
  for (int i = 0; i < 10; ++i) {
    const real* k = tab[i];
    cf[i + 1] = k[0] * Ti2 * Ti2 + k[1] * Ti2 + k[2] * Ti + k[3] + k[4] * T + k[5] * T * T;
  }
}

// Writes the P (kbar), T line that goes before a stop of the equation's solution.
void writeptline(real P, real T) {
  std::string line;
  addtoline("P = ", 0, line);
  addrealtoline(2, true, 8, line, P);
  addtoline(", T = ", 0, line);
  addrealtoline(1, true, 10, line, T - kelvin);
  conwrite(line + "\n");
}

// Sterner-Pitzer residual r(V) = P_SP(1/V) - P (bar), V in cm3/mol.
struct spsolver {
  const real* c;  // c[1..10]
  real P, T;

  real residual(real V) const {
    if (V == 0) {
      writeptline(P / 1000, T);
      bombout("doSP", "V = 0 in funcx", myfault);
    }
    real rho = 1 / V;
    real rho2 = rho * rho;
    // pole = c2 + c3 rho + c4 rho^2 + c5 rho^3 + c6 rho^4
    real pole = c[2] + rho * (c[3] + rho * (c[4] + rho * (c[5] + rho * c[6])));
    // dpole = c3 + 2 c4 rho + 3 c5 rho^2 + 4 c6 rho^3
    real dpole = c[3] + rho * (2 * c[4] + rho * (3 * c[5] + rho * 4 * c[6]));
    // P_SP = RT [rho + c1 rho^2 - rho^2 dpole/pole^2 + c7 rho^2 e^(-c8 rho) + c9 rho^2 e^(-c10 rho)]
    real psp = Rsp * T *
               (rho + c[1] * rho2 - rho2 * dpole / (pole * pole) + c[7] * rho2 * std::exp(-c[8] * rho) +
                c[9] * rho2 * std::exp(-c[10] * rho));
    return psp - P;
  }

  // ln f (f in bar) at the root V (cm3/mol).
  real lnf(real V) const {
    if (V == 0) {
      writeptline(P / 1000, T);
      bombout("doSP", "V = 0 in calclnf", myfault);
    }
    real rho = 1 / V;
    real pole = c[2] + rho * (c[3] + rho * (c[4] + rho * (c[5] + rho * c[6])));
    // A_res/RT = c1 rho + 1/pole - 1/c2 - (c7/c8)(e^(-c8 rho) - 1) - (c9/c10)(e^(-c10 rho) - 1)
    real ares = c[1] * rho + 1 / pole - 1 / c[2] - (c[7] / c[8]) * (std::exp(-c[8] * rho) - 1) -
                (c[9] / c[10]) * (std::exp(-c[10] * rho) - 1);
    // ln f = ln rho + A_res/RT + P/(rho R T) + ln(RT) - 1
    return std::log(rho) + ares + P / (rho * Rsp * T) + std::log(Rsp * T) - 1;
  }

  // dP_SP/drho (bar cm3/mol) at the density rho:
  // RT [1 + 2 c1 rho - (2 rho dpole + rho^2 d2pole)/pole^2 + 2 rho^2 dpole^2/pole^3
  //     + c7 (2 rho - c8 rho^2) e^(-c8 rho) + c9 (2 rho - c10 rho^2) e^(-c10 rho)]
  real dpdrho(real rho) const {
    real pole = c[2] + rho * (c[3] + rho * (c[4] + rho * (c[5] + rho * c[6])));
    real dpole = c[3] + rho * (2 * c[4] + rho * (3 * c[5] + rho * 4 * c[6]));
    real d2pole = 2 * c[4] + rho * (6 * c[5] + rho * 12 * c[6]);
    real pole2 = pole * pole;
    return Rsp * T *
           (1 + 2 * c[1] * rho - (2 * rho * dpole + rho * rho * d2pole) / pole2 +
            2 * rho * rho * dpole * dpole / (pole2 * pole) +
            c[7] * (2 * rho - c[8] * rho * rho) * std::exp(-c[8] * rho) +
            c[9] * (2 * rho - c[10] * rho * rho) * std::exp(-c[10] * rho));
  }

  // The smallest root in [vlow, vhigh] (cm3/mol), by Newton steps in V from
  // vlow. Up to the liquid spinodal P_SP(V) falls and is convex, so the steps
  // rise to the liquid root without passing it; where P_SP stops falling
  // first there is no liquid root. False when no root is found that way.
  bool smallestroot(real vlow, real vhigh, real& root) const {
    real V = vlow;
    for (int k = 1; k <= 60; ++k) {
      const real rho = 1 / V;
      const real fall = rho * rho * dpdrho(rho);  // -dP_SP/dV
      if (!(fall > 0)) return false;
      const real step = residual(V) / fall;
      if (std::fabs(step) <= 1e-12L * V) {
        root = V + step;
        return true;
      }
      if (step < 0) return false;  // beyond a root: not on the convex branch
      V += step;
      if (V > vhigh) return false;
    }
    return false;
  }

  // The largest root in [vlow, vhigh] (cm3/mol), by Newton steps in the
  // density from 1/vhigh. Up to the vapour spinodal P_SP(rho) rises and is
  // concave, so the steps rise to the vapour root without passing it; where
  // P_SP stops rising first there is no vapour root. False when no root is
  // found that way.
  bool largestroot(real vlow, real vhigh, real& root) const {
    real rho = 1 / vhigh;
    real f = residual(vhigh);
    for (int k = 1; k <= 60; ++k) {
      const real rise = dpdrho(rho);
      if (!(rise > 0)) return false;
      const real step = -f / rise;
      if (std::fabs(step) <= 1e-12L * rho) {
        root = 1 / (rho + step);
        return true;
      }
      if (step < 0) return false;  // beyond a root: not on the concave branch
      rho += step;
      if (rho > 1 / vlow) return false;
      f = residual(1 / rho);
    }
    return false;
  }

  // A bracket of the root: x with r(x) < 0 and xo with r(xo) > 0.
  struct bracket {
    real x, rx, xo, ro;
    void take(real xn, real rn) {
      if (rn < 0) {
        x = xn;
        rx = rn;
      } else {
        xo = xn;
        ro = rn;
      }
    }
  };

  // Root between lo and hi (cm3/mol): moves from the end with r < 0 towards the
  // other, halving the step, to the midpoint whenever r(midpoint) <= 0, until
  // the step is below tol; then two chord (regula falsi) steps inside the last
  // bracket take the volume to full precision. A volume good to tol only
  // would make the mixing term of H2O-CO2 fluids a staircase in P, and dG/dP,
  // a difference over 1e-5 kbar, jump by kJ/kbar where a step falls between.
  real bisect(real lo, real hi, real tol) const {
    real rlo = residual(lo), rhi = residual(hi);
    if (!((rlo < 0 && rhi > 0) || (rlo > 0 && rhi < 0))) {
      writeptline(P / 1000, T);
      bombout("sterner-pitzer", "no bracket", yourfault);
    }
    bracket b = rlo < 0 ? bracket{lo, rlo, hi, rhi} : bracket{hi, rhi, lo, rlo};
    real h = b.xo - b.x;
    for (int k = 1; k <= 40; ++k) {
      h /= 2;
      const real xm = b.x + h, rm = residual(xm);
      if (rm == 0) return xm;
      b.take(xm, rm);
      if (std::fabs(h) < tol) {
        real xn = xm;
        for (int step = 1; step <= 2; ++step) {
          xn = b.x - b.rx * (b.xo - b.x) / (b.ro - b.rx);
          const real rn = residual(xn);
          if (rn == 0) break;
          b.take(xn, rn);
        }
        return xn;
      }
    }
    writeptline(P / 1000, T);
    bombout("sterner-pitzer", "did not converge", yourfault);
  }
};

}  // namespace

// Compensated Redlich-Kwong: Newton on P V^3 - RT V^2 - (b RT + b^2 P - a/sqrt(T)) V
// - a b/sqrt(T) = 0 from the given V, then ln phi and the virial terms above P0.
void findVs(real& V, real& lnphi, real P, real T, real X, real Ps, real cv, real d, real e, real a,
            real b) {
  real RT = R * T;
  real sqT = std::sqrt(T);
  // cubic coefficients: f(V) = P V^3 + k2 V^2 + k1 V + k0
  real k2 = -RT;
  real k1 = -(b * RT + b * b * P - a / sqT);
  real k0 = -a * b / sqT;
  int nstep = 0;
  for (;;) {
    real f = ((P * V + k2) * V + k1) * V + k0;
    real df = (3 * P * V + 2 * k2) * V + k1;
    real step = f / df;
    V -= step;
    ++nstep;
    if (V < b) V = P > Ps ? 1.001L * b : RT / P;
    if (std::fabs(step) < 0.001L * V) break;
    if (nstep >= 21) bombout("findVs", "did not converge", yourfault);
  }
  // z = PV/RT, B = bP/RT, A/B = a/(b RT sqrt(T))
  real z = P * V / RT;
  real B = b * P / RT;
  real AoverB = a / (b * RT * sqT);
  // ln phi = z - 1 - ln(z - B) - (A/B) ln(1 + B/z)
  lnphi = z - 1 - std::log(z - B) - AoverB * std::log(1 + B / z);
  if (X > 0) {
    real sqX = std::sqrt(X);
    real qX = std::sqrt(sqX);
    // V += cv X + d X^(1/2) + e X^(1/4)
    V += cv * X + d * sqX + e * qX;
    // ln phi += [(2/3) d X^(3/2) + cv X^2/2 + (4/5) e X^(5/4)]/RT
    lnphi += ((2.0L / 3.0L) * d * X * sqX + cv * X * X / 2 + 0.8L * e * X * qX) / RT;
  }
}

// Sterner-Pitzer: scan 4 cm3/mol .. V in 20 steps for sign changes of the
// residual, then bisect (the whole range when there is one change, else each
// bracket, keeping the largest root below Ps and the smallest above).
void doSP(real& V, real& RTlnf, real P, real T, const real* cf, real Ps, criticalpoint loop) {
  spsolver sp{cf, P, T};
  constexpr real vlow = 4.0L;
  real vhigh = V;
  real dv = (vhigh - vlow) / 20;
  real blo[4], bhi[4];
  int nb = 0;
  real va = vlow, ra = sp.residual(va);
  for (int k = 1; k <= 20; ++k) {
    real vb = vlow + k * dv;
    real rb = sp.residual(vb);
    if (((ra < 0 && rb > 0) || (ra > 0 && rb < 0)) && nb < 3) {
      ++nb;
      blo[nb] = va;
      bhi[nb] = vb;
    }
    va = vb;
    ra = rb;
  }
  real root;
  if (nb == 0) {
    // no sign change: no root in the range
    writeptline(P / 1000, T);
    bombout("sterner-pitzer", "no bracket", yourfault);
  } else if (nb == 1) {
    root = sp.bisect(vlow, vhigh, 0.001L);
    // Below the critical point one step of the scan can hold the liquid and
    // the vapour root together (at low P both lie in its first step), and the
    // bisection finds either: look for the other one, and keep the largest
    // below Ps and the smallest above as when the scan sees both.
    if (T < loop.Tcr && P < 1000 * loop.Pcr) {
      real other;
      if (P < Ps ? sp.largestroot(vlow, vhigh, other) && other > root + 0.01L
                 : sp.smallestroot(vlow, vhigh, other) && other < root - 0.01L)
        root = other;
    }
  } else {
    root = 0;
    for (int k = 1; k <= nb; ++k) {
      real v = sp.bisect(blo[k], bhi[k], 1e-6L * (blo[k] + bhi[k]) / 2);
      if (k == 1 || (P < Ps ? v > root : v < root)) root = v;
    }
  }
  V = root / 10;
  RTlnf = R * T * sp.lnf(root);
}

void h2oeos(real& V, real& RTlnf, real P, real T) {
  if (isds6) {
    real cf[11];
    spcoefficients(sph2o, T, cf);
    V = 8.3144L * T / P + 20;
    doSP(V, RTlnf, 1000 * P, T, cf, 1000 * psatpoly(T, -0.013627L), sph2oloop);
    return;
  }
  real RT = R * T;
  // X = P - P0 above the virial onset
  real X = P > p0h2o ? P - p0h2o : 0;
  real a1 = ah2o(T);
  real a2 = T < 673 ? ah2ovap(T) : a1;
  real psat;
  if (T < 695) {
    psat = psatpoly(T, -0.013628L);
    if (psat < 0.001L) psat = 0.001L;
  } else {
    psat = 100;
  }
  bool liquid = T < 695 && P > psat;
  real lnphivap = 0, lnphiliq = 0;
  if (liquid) {
    // saturation corrections: vapour and liquid at Psat
    real v = RT / psat + 5 * bh2o;
    findVs(v, lnphivap, psat, T, X, psat, ch2o, dh2o, eh2o, a2, bh2o);
    v = bh2o;
    findVs(v, lnphiliq, psat, T, X, psat, ch2o, dh2o, eh2o, a1, bh2o);
  }
  real lnphi;
  if (liquid) {
    V = bh2o;
    findVs(V, lnphi, P, T, X, psat, ch2o, dh2o, eh2o, a1, bh2o);
  } else {
    V = RT / P + 3 * bh2o;
    findVs(V, lnphi, P, T, X, psat, ch2o, dh2o, eh2o, T < 695 ? a2 : a1, bh2o);
  }
  // RT ln f = RT [ln(1000 P) + ln phi - ln phi(liq,sat) + ln phi(vap)]
  RTlnf = RT * (std::log(1000 * P) + lnphi - lnphiliq + lnphivap);
}

void co2eos(real& V, real& RTlnf, real P, real T) {
  if (isds6) {
    real cf[11];
    spcoefficients(spco2, T, cf);
    V = 8.3144L * T / P + 60;
    doSP(V, RTlnf, 1000 * P, T, cf, 0);
    return;
  }
  real RT = R * T;
  real X = P > p0co2 ? P - p0co2 : 0;
  real a = 659.8L + 0.21078L * T - 0.00063976L * T * T;
  real cv = 0.00540776L - 1.59046e-06L * T;
  real d = -0.178198L + 2.45317e-05L * T;
  real lnphi;
  V = RT / P + 3 * bco2;
  findVs(V, lnphi, P, T, X, 100, cv, d, 0, a, bco2);
  // RT ln f = RT [ln(1000 P) + ln phi]
  RTlnf = RT * (std::log(1000 * P) + lnphi);
}

// Corresponding-states compensated Redlich-Kwong with virial terms.
void csfluid(real& V, real& RTlnf, real P, real T, real Pcr, real Tcr) {
  real RT = R * T;
  real sqT = std::sqrt(T);
  // a = (5.45963e-5 Tcr - 8.6392e-6 T) Tcr^(3/2)/Pcr
  real a = (5.45963e-05L * Tcr - 8.6392e-06L * T) * Tcr * std::sqrt(Tcr) / Pcr;
  // b = 9.18301e-4 Tcr/Pcr
  real b = 9.18301e-04L * Tcr / Pcr;
  // cv = (-3.30558e-5 Tcr + 2.30524e-6 T)/Pcr^(3/2)
  real cv = (-3.30558e-05L * Tcr + 2.30524e-06L * T) / (Pcr * std::sqrt(Pcr));
  // d = (6.93054e-7 Tcr - 8.38293e-8 T)/Pcr^2
  real d = (6.93054e-07L * Tcr - 8.38293e-08L * T) / (Pcr * Pcr);
  real sqP = std::sqrt(P);
  // V = RT/P + b - R a sqrt(T)/((RT + bP)(RT + 2bP)) + cv sqrt(P) + d P
  V = RT / P + b - R * a * sqT / ((RT + b * P) * (RT + 2 * b * P)) + cv * sqP + d * P;
  // RT ln f = RT ln(1000P) + bP + a/(b sqrt(T)) [ln(RT + bP) - ln(RT + 2bP)] + (2/3) cv P^(3/2) + (d/2) P^2
  RTlnf = RT * std::log(1000 * P) + b * P +
          a / (b * sqT) * (std::log(RT + b * P) - std::log(RT + 2 * b * P)) +
          (2.0L / 3.0L) * cv * P * sqP + d / 2 * P * P;
}

}  // namespace pg
