// Order-disorder terms of end-members: the Landau term (new and old dataset
// forms) and the Bragg-Williams term with its equilibrium order parameter.
// P in kbar, T in K, results in kJ.
#include <cmath>

#include "thermo/thermo.hpp"

namespace pg {

namespace {
constexpr real R = gasconstant;
constexpr real Tr = 298.15L;
}  // namespace

// Landau term, new forms: Gord = Hord - T Sord with
// Hord = smax Tcr0 [(q0 - q) - (q0^3 - q^3)/3] + vmax P (q0 - q), Sord = smax (q0 - q).
real landaunew(real P, real T, real tcr0, real smax, real vmax) {
  // q0 = sqrt(1 - Tr/Tcr0), the state at 298.15 K: 0 when Tcr0 lies below
  // it, the phase disordered at the reference
  real q0 = tcr0 > Tr ? std::sqrt(1 - Tr / tcr0) : 0;
  // Tcr = Tcr0 + vmax P/smax
  real tcr = tcr0 + vmax * P / smax;
  // q = sqrt((Tcr - T)/Tcr0) below Tcr, else 0
  real q = T > tcr ? 0 : std::sqrt((tcr - T) / tcr0);
  real sord = smax * (q0 - q);
  real hord = smax * tcr0 * ((q0 - q) - (q0 * q0 * q0 - q * q * q) / 3) + vmax * P * (q0 - q);
  return hord - T * sord;
}

// Landau term, old forms: q = sqrt(1 - T/Tcr); the volume part follows the
// Murnaghan volume of the old forms: Hord = vmax q0 v(T) K(T) M/(K' - 1)
// + smax [Tcr0 q0 (1 - q0^2/3) - Tcr q (1 - q^2/3)].
real landauold(real P, real T, real tcr0, real smax, real vmax, real alpha1, real alpha2, real kappa,
               real kprime, real dkdt) {
  real q0 = tcr0 > Tr ? std::sqrt(1 - Tr / tcr0) : 0;
  real tcr = tcr0 + vmax * P / smax;
  real q = T > tcr ? 0 : std::sqrt(1 - T / tcr);
  real sord = smax * (q0 - q);
  // K(T) = kappa + dK/dT (T - Tr)
  real kt = kappa + dkdt * (T - Tr);
  // v(T) = 1 + alpha1 [(T - Tr) - 2 alpha2 (sqrt(T) - sqrt(Tr))]
  real vt = 1 + alpha1 * ((T - Tr) - 2 * alpha2 * (std::sqrt(T) - std::sqrt(Tr)));
  // M = (1 + K' P/K(T))^(1 - 1/K') - 1; K' of 1 or 0 takes the limit of K(T) M/(K' - 1)
  const real smaxpart = smax * (tcr0 * q0 * (1 - q0 * q0 / 3) - tcr * q * (1 - q * q / 3));
  if (kprime == 1 || kprime == 0) return vmax * q0 * vt * murnaghanlimit(kt, kprime, 0, P) + smaxpart - T * sord;
  real m = std::pow(1 + kprime * P / kt, 1 - 1 / kprime) - 1;
  real hord = vmax * q0 * vt * kt * m / (kprime - 1) + smaxpart;
  return hord - T * sord;
}

// Zero of g(Q) by bisection on [1e-7, 0.9999999], or an end point when g
// does not change sign there.
real findbwq(int16 n, real T, real dH, real W, real f) {
  const real rn = n;
  const real k = R * T * rn / (rn + 1);
  auto g = [&](real Q) -> real {
    if (f < 0) {
      // g = RT n/(n+1) [ln(n(1-Q)/(1+nQ)) - f ln((1-Q)/(n+Q))] + dH + W(2Q - 1)
      return k * (std::log(rn * (1 - Q) / (1 + rn * Q)) - f * std::log((1 - Q) / (rn + Q))) + dH +
             W * (2 * Q - 1);
    }
    // g = RT n f/(n+1) ln(n(1-Q)^2/((1+nQ)(n+Q))) + dH + W(2Q - 1)
    return k * f * std::log(rn * (1 - Q) * (1 - Q) / ((1 + rn * Q) * (rn + Q))) + dH + W * (2 * Q - 1);
  };
  constexpr real qlo = 1e-7L, qhi = 0.9999999L;
  if (g(qhi) > 0) return qhi;
  if (g(qlo) < 0) return qlo;
  real lo = qlo, hi = qhi, Q = 0.5L;
  real gq = g(Q);
  for (int step = 1; step <= 20; ++step) {
    if (gq > 0)
      lo = Q;
    else
      hi = Q;
    Q = (lo + hi) / 2;
    gq = g(Q);
    if (std::fabs(gq) < 0.001L) break;
  }
  return Q;
}

// Bragg-Williams term: Gord = Hord - T Sord with Hord = dH (1 - Q) + W Q (1 - Q)
// and the configurational entropy of n-site disorder scaled by the factor f.
real braggwilliams(real P, real T, real dh, real dhv, real w, real wv, int16 n, real f) {
  real dH = dh + dhv * P;
  real W = w + wv * P;
  real Q = findbwq(n, T, dH, W, f);
  const real rn = n;
  real hord = dH * (1 - Q) + W * Q * (1 - Q);
  // A1 = (1 + nQ) ln((1 + nQ)/(n + 1)), A2 = n(1 - Q) ln(n(1 - Q)/(n + 1))
  real A1 = (1 + rn * Q) * std::log((1 + rn * Q) / (rn + 1));
  real A2 = rn * (1 - Q) * std::log(rn * (1 - Q) / (rn + 1));
  // B1 = n(1 - Q) ln((1 - Q)/(n + 1)), B2 = n(n + Q) ln((n + Q)/(n + 1))
  real B1 = rn * (1 - Q) * std::log((1 - Q) / (rn + 1));
  real B2 = rn * (rn + Q) * std::log((rn + Q) / (rn + 1));
  real sord;
  if (f < 0)
    sord = -R * (A1 + A2 - f * (B1 + B2)) / (rn + 1);
  else
    sord = -R * f * (A1 + A2 + B1 + B2) / (rn + 1);
  return hord - T * sord;
}

}  // namespace pg
