// Apparent Gibbs energy of an end-member at P (kbar) and T (K), in kJ:
// G = H - T S + Gcp + Gv + Gf + Gmix + Gord + Gcrd + Gaq from the 30
// parameters of its td row (dataset units: H kJ, S kJ/K, V kJ/kbar).
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phaserec.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr real R = gasconstant;
constexpr real Tr = 298.15L;
constexpr real Tr2 = 88893.4225L;                // 298.15^2
constexpr real sqTr = 17.267020588393354L;       // sqrt(298.15)
constexpr real invTr = 0.00335401643468053L;     // 1/298.15
constexpr real invTr2 = 1.1249426244107093e-05L; // 1/298.15^2
constexpr real invsqTr = 0.05791387083143839L;   // 1/sqrt(298.15)

// x^y for x > 0 as exp(y ln x): the library's long double pow is several
// times slower and no more accurate over the range of these arguments.
inline real powpos(real x, real y) { return std::exp(y * std::log(x)); }

// Names that carry a fluid or cordierite term.
enum class special { none, h2o, co2, ch4, h2, co, h2s, s2, crd, fcrd };

special classify(std::string_view s) {
  switch (s.size()) {
    case 2:
      if (s == "H2") return special::h2;
      if (s == "CO") return special::co;
      if (s == "S2") return special::s2;
      break;
    case 3:
      if (s == "H2O") return special::h2o;
      if (s == "CO2") return special::co2;
      if (s == "CH4") return special::ch4;
      if (s == "H2S") return special::h2s;
      if (s == "crd") return special::crd;
      break;
    case 4:
      if (s == "fcrd") return special::fcrd;
      break;
  }
  return special::none;
}

// Writes the state that makes the thermal pressure unusable, then stops.
[[noreturn]] void duffstop(std::string_view name, real P, real T, real pth, real a, real b, real c) {
  std::string line;
  addwholetoline(4, line, curexpt);
  addtoline(name, 6, line);
  addrealtoline(6, true, 12, line, P);
  addwholetoline(10, line, T - kelvin);
  addrealtoline(6, true, 12, line, pth);
  addrealtoline(6, true, 12, line, a);
  addrealtoline(6, true, 12, line, b);
  addrealtoline(6, true, 12, line, c);
  conwrite(line + "\n");
  bombout("gem", "duff: b Pth > 1, so log(-ve)", yourfault);
}

// Values of T that several terms use, worked out once for each new
// temperature: a calculation evaluates every end-member at one T, and a
// derivative by T at T + dT as well, so the last two temperatures are kept.
constexpr real notemperature = std::numeric_limits<real>::quiet_NaN();  // unequal to every T: an empty slot

struct tvalues {
  real T = notemperature;  // K
  real sqT = 0;    // sqrt(T)
  real lnTTr = 0;  // ln(T/Tr)
  real invT = 0;   // 1/T
  real invT2 = 0;  // 1/T^2
  real invsqT = 0; // 1/sqrt(T)
};

const tvalues& attemperature(real T) {
  static tvalues kept[2];
  static int last = 0;
  if (kept[last].T != T) {
    last = 1 - last;
    tvalues& t = kept[last];
    if (t.T != T) {
      t.T = T;
      t.sqT = std::sqrt(T);
      t.lnTTr = std::log(T / Tr);
      t.invT = 1 / T;
      t.invT2 = 1 / (T * T);
      t.invsqT = 1 / t.sqT;
    }
  }
  return kept[last];
}

// Gcp = Hcp - T Scp (kJ): Cp = a + bT + c/T^2 + d/sqrt(T) (kJ/K) integrated from Tr to T.
real gcpterm(const real* row, const tvalues& t) {
  const real a = row[tdcpa], b = row[tdcpb], c = row[tdcpc], d = row[tdcpd], T = t.T;
  // Hcp = a(T - Tr) + (b/2)(T^2 - Tr^2) - c(1/T - 1/Tr) + 2d(sqrt(T) - sqrt(Tr))
  real Hcp = a * (T - Tr) + b / 2 * (T * T - Tr2) - c * (t.invT - invTr) + 2 * d * (t.sqT - sqTr);
  // Scp = a ln(T/Tr) + b(T - Tr) - (c/2)(1/T^2 - 1/Tr^2) - 2d(1/sqrt(T) - 1/sqrt(Tr))
  real Scp = a * t.lnTTr + b * (T - Tr) - c / 2 * (t.invT2 - invTr2) - 2 * d * (t.invsqT - invsqTr);
  return Hcp - T * Scp;
}

// The modified Tait constants a, b, c from kappa0 (kbar), K' and K''
// (1/kbar). Where one of them has no finite value the volume still has one,
// of another form, and the products that stay finite are kept:
//   power      V/V0 = 1 - a + a (1 + b P')^-c, the ordinary case
//   log        c = 1 (K' = 1 with K'' = 0, or K'' = (K'^2 - 1)/(2 kappa0))
//   exp        b = 0, c infinite, bc = beta finite (K' = 0 with K'' = 0, or
//              K'' = (K'^2 + K')/kappa0): V/V0 = 1 - a + a e^(-beta P')
//   logvolume  a infinite, c = 0, ac finite (K'' = -(1 + K')/kappa0):
//              V/V0 = 1 - ac ln(1 + b P')
//   constant   a = 0 (K' = -1 with K'' not 0): V = V0
// with P' = P - Pth.
enum class taitkind { power, log, exp, logvolume, constant };

struct taitabc {
  real a, b, c;
  taitkind kind = taitkind::power;
  real ac = 0, bc = 0;
};

taitabc taitconstants(real kappa0, real kp, real kpp) {
  if (kpp == 0) {
    if (kp == 0) return {1, 0, 0, taitkind::exp, 0, 1 / kappa0};
    return {1, kp / kappa0, 1 / kp, kp == 1 ? taitkind::log : taitkind::power};
  }
  // a = (1 + K')/(1 + K' + kappa0 K'')
  // b = K'/kappa0 - K''/(1 + K')
  // c = (1 + K' + kappa0 K'')/(K'^2 + K' - kappa0 K'')
  const real adenominator = 1 + kp + kappa0 * kpp, cdenominator = kp * kp + kp - kappa0 * kpp,
             bdenominator = kappa0 * (1 + kp);
  if (bdenominator == 0) return {0, 0, 0, taitkind::constant};
  const real b = (kp + kp * kp - kappa0 * kpp) / bdenominator;
  if (adenominator == 0) return {0, b, 0, taitkind::logvolume, (1 + kp) / cdenominator};
  const real a = (1 + kp) / adenominator;
  if (cdenominator == 0) return {a, 0, 0, taitkind::exp, 0, adenominator / bdenominator};
  if (adenominator == cdenominator) return {a, b, 1, taitkind::log};
  return {a, b, adenominator / cdenominator};
}

// The integral of V/V0 from 0 to P (kbar) in the forms other than power,
// with x = 1 - b Pth and y = 1 + b (P - Pth):
//   log        (1 - a) P + a (ln y - ln x)/b
//   exp        (1 - a) P + a (e^(beta Pth) - e^(-beta (P - Pth)))/beta
//   logvolume  P - ac (y ln y - y - x ln x + x)/b
//   constant   P
real taitlimit(const taitabc& k, real P, real pth) {
  const real x = 1 - k.b * pth, y = 1 + k.b * (P - pth);
  switch (k.kind) {
    case taitkind::log: return (1 - k.a) * P + k.a * (std::log(y) - std::log(x)) / k.b;
    case taitkind::exp: return (1 - k.a) * P + k.a * (std::exp(k.bc * pth) - std::exp(-k.bc * (P - pth))) / k.bc;
    case taitkind::logvolume:
      return P - k.ac * (y * std::log(y) - y - x * std::log(x) + x) / k.b;
    default: return P;
  }
}

// Gv = V e^(alpha0 (T - Tr)) [(1 - a)P + a(1 - (1 + bP)^(1-c))/(b(c - 1))] (kJ): a liquid's Tait volume.
real taitliquid(real P, real T, real V, real alpha0, real kappa0, real kp, real kpp, real dkdt) {
  kappa0 += dkdt * (T - Tr);
  const taitabc k = taitconstants(kappa0, kp, kpp);
  if (k.kind != taitkind::power) return V * std::exp(alpha0 * (T - Tr)) * taitlimit(k, P, 0);
  return V * std::exp(alpha0 * (T - Tr)) *
         ((1 - k.a) * P + k.a * (1 - powpos(1 + k.b * P, 1 - k.c)) / (k.b * (k.c - 1)));
}

// What the Tait volume of a solid takes from its row alone (a, b, c and the
// Einstein terms at Tr), and from its row and T (the thermal pressure Pth and
// (1 - b Pth)^(1-c), at the last two temperatures). Kept per row between
// calls: a calculation comes back to the same end-members at the same T as P
// changes, and at T + dT for a derivative. An entry is used only while the
// parameters it was made from are unchanged.
struct taitsolid {
  bool used = false;
  real alpha0 = 0, kappa0 = 0, kp = 0, kpp = 0, theta = 0;  // the row's parameters
  taitabc k{0, 0, 0};          // a, b, c and the form
  real onemc = 0, bcm1 = 0;   // 1 - c, b(c - 1)
  real pthscale = 0, e0 = 0;  // alpha0 kappa0 theta/xi0, 1/(e^u0 - 1)
  struct thermal {
    real T = notemperature, pth = 0, gth = 0;  // at T: Pth and (1 - b Pth)^(1-c)
  } at[2];
  int last = 0;
};

struct taitsolidat {
  const taitsolid& row;
  const taitsolid::thermal& at;
};

taitsolidat taitsolidof(const real* row, real alpha0, real kappa0, real kp, real kpp, real theta, real T) {
  static taitsolid cache[256];
  // Fibonacci hashing of the row's address spreads the rows of td over the entries.
  taitsolid& e = cache[(reinterpret_cast<std::uintptr_t>(row) * 0x9E3779B97F4A7C15ull) >> 56];
  if (!e.used || e.alpha0 != alpha0 || e.kappa0 != kappa0 || e.kp != kp || e.kpp != kpp || e.theta != theta) {
    e.used = true;
    e.alpha0 = alpha0;
    e.kappa0 = kappa0;
    e.kp = kp;
    e.kpp = kpp;
    e.theta = theta;
    const taitabc k = taitconstants(kappa0, kp, kpp);
    e.k = k;
    e.onemc = 1 - k.c;
    e.bcm1 = k.b * (k.c - 1);
    // u0 = theta/Tr, xi0 = u0^2 e^u0/(e^u0 - 1)^2
    real u0 = theta / Tr;
    real eu0 = std::exp(u0);
    real xi0 = u0 * u0 * eu0 / ((eu0 - 1) * (eu0 - 1));
    e.pthscale = alpha0 * kappa0 * theta / xi0;
    e.e0 = 1 / (eu0 - 1);
    e.at[0].T = e.at[1].T = notemperature;
  }
  if (e.at[e.last].T != T) {
    e.last = 1 - e.last;
    taitsolid::thermal& t = e.at[e.last];
    if (t.T != T) {
      t.T = T;
      // Pth = (alpha0 kappa0 theta/xi0) [1/(e^(theta/T) - 1) - 1/(e^u0 - 1)]
      t.pth = e.pthscale * (1 / (std::exp(theta / T) - 1) - e.e0);
      t.gth = e.k.b * t.pth > 1 || e.k.kind != taitkind::power ? 0 : powpos(1 - e.k.b * t.pth, e.onemc);
    }
  }
  return {e, e.at[e.last]};
}

// Gv = V [(1 - a)P + a((1 - b Pth)^(1-c) - (1 + b(P - Pth))^(1-c))/(b(c - 1))] (kJ): a solid's Tait volume.
real taitsolidvolume(const real* row, std::string_view name, real P, real T, real V, real alpha0, real kappa0,
                     real kp, real kpp, real theta) {
  const auto [e, t] = taitsolidof(row, alpha0, kappa0, kp, kpp, theta, T);
  if (e.k.b * t.pth > 1) duffstop(name, P, T, t.pth, e.k.a, e.k.b, e.k.c);
  if (e.k.kind != taitkind::power) return V * taitlimit(e.k, P, t.pth);
  return V * ((1 - e.k.a) * P + e.k.a * (t.gth - powpos(1 + e.k.b * (P - t.pth), e.onemc)) / e.bcm1);
}

}  // namespace

real murnaghanlimit(real kt, real kp, real P0, real P) {
  // K' = 1: V = V0/(1 + P/K), K' = 0: V = V0 e^(-P/K)
  if (kp == 1) return kt * (std::log(1 + P / kt) - std::log(1 + P0 / kt));
  return kt * (std::exp(-P0 / kt) - std::exp(-P / kt));
}

namespace {

// Gv = V(T) K(T)/(K' - 1) [(1 + K'P/K(T))^(1-1/K') - (1 + 0.001 K'/K(T))^(1-1/K')] (kJ): Murnaghan from 1 bar.
real murnaghanvolume(real P, const tvalues& t, real V, real alpha1, real alpha2, real alpha3, real kappa,
                     real kp, real dkdt) {
  const real T = t.T;
  // K(T) = kappa + dK/dT (T - Tr)
  real kt = kappa + dkdt * (T - Tr);
  real vt;
  if (dsmode == 2) {
    // V(T) = V exp(alpha1 (T - Tr) + (alpha2/2)(T^2 - Tr^2) - alpha3 (1/T - 1/Tr))
    vt = V * std::exp(alpha1 * (T - Tr) + alpha2 / 2 * (T * T - Tr2) - alpha3 * (t.invT - invTr));
  } else {
    // V(T) = V [1 + alpha1 ((T - Tr) - 2 alpha2 (sqrt(T) - sqrt(Tr)))]
    vt = V * (1 + alpha1 * ((T - Tr) - 2 * alpha2 * (t.sqT - sqTr)));
  }
  if (kp == 1 || kp == 0) return vt * murnaghanlimit(kt, kp, 0.001L, P);
  real ex = 1 - 1 / kp;
  return vt * kt / (kp - 1) * (powpos(1 + kp * P / kt, ex) - powpos(1 + kp * 0.001L / kt, ex));
}

// Gv = integral of V dP to P (kJ): Tait (new forms) or Murnaghan (old forms), V P without a bulk modulus.
real gvterm(const real* row, std::string_view name, bool newform, real P, const tvalues& t) {
  const real V = row[tdvolume];
  if (V == 0) return 0;
  if (newform) {
    const real kappa0 = row[tdkappa0];
    if (kappa0 == 0) return V * P;
    if (!name.empty() && name.back() == 'L')
      return taitliquid(P, t.T, V, row[tdalpha0], kappa0, row[tdkappa0p], row[tdkappa0pp], row[tddkappa0dt]);
    return taitsolidvolume(row, name, P, t.T, V, row[tdalpha0], kappa0, row[tdkappa0p], row[tdkappa0pp],
                           row[tdtheta]);
  }
  const real kappa = row[tdkappa];
  if (kappa == 0) return V * P;
  return murnaghanvolume(P, t, V, row[tdalpha1], row[tdalpha2], dsmode == 2 ? row[tdalpha3] : 0, kappa,
                         row[tdkappaprime], row[tddkappadT]);
}

// A pure fluid at P and T: Gf = RT ln f (kJ) and its volume V (kJ/kbar).
struct fluidterm {
  real Gf = 0, V = 0;
};

// Gf = RT ln f (kJ) of the fluid end-members, from their equations of state; 0 for any other.
fluidterm gfterm(special sp, real P, real T) {
  fluidterm f;
  switch (sp) {
    case special::h2o: h2oeos(f.V, f.Gf, P, T); break;
    case special::co2: co2eos(f.V, f.Gf, P, T); break;
    case special::ch4: csfluid(f.V, f.Gf, P, T, critch4); break;
    case special::h2: csfluid(f.V, f.Gf, P, T, crith2); break;
    case special::co: csfluid(f.V, f.Gf, P, T, critco); break;
    case special::h2s: csfluid(f.V, f.Gf, P, T, crith2s); break;
    case special::s2: csfluid(f.V, f.Gf, P, T, crits2); break;
    default: break;
  }
  return f;
}

// Gmix = 2 W xo^2 Vo^2 Vs/(Vm^2 (Vw + Vc)), W = 10.5 (Vw + Vc)/(Vw Vc) (kJ): H2O or CO2 in an H2O-CO2 fluid.
real gmixterm(special sp, real xco2, real xh2o, real Vs, real P, real T) {
  if (fluidtype != ih2oco2) return 0;
  real Vw, Vc, xo, Vo, unused;
  if (sp == special::h2o && xco2 > 0 && xh2o < 1) {
    Vw = Vs;
    co2eos(Vc, unused, P, T);
    xo = xco2;
    Vo = Vc;
  } else if (sp == special::co2 && xco2 < 1 && xh2o > 0) {
    Vc = Vs;
    h2oeos(Vw, unused, P, T);
    xo = xh2o;
    Vo = Vw;
  } else {
    return 0;
  }
  real W = 10.5L * (Vw + Vc) / (Vw * Vc);
  real Vm = xco2 * Vc + xh2o * Vw;
  return 2 * W * xo * xo * Vo * Vo * Vs / (Vm * Vm * (Vw + Vc));
}

// Gord (kJ): Bragg-Williams order-disorder (new forms, n > 0) in place of a Landau transition (Smax > 0).
real gordterm(const real* row, bool newform, real P, real T) {
  const real sfn = row[tdsfn];
  const int16 bwn = newform && sfn != 0 ? static_cast<int16>(roundtolong(sfn)) : 0;
  if (bwn > 0) return braggwilliams(P, T, row[tdsfdh], row[tdsfdhv], row[tdsfw], row[tdsfwv], bwn, row[tdsffac]);
  if (!(row[tdsmax] > 0)) return 0;
  if (newform) return landaunew(P, T, row[tdlandaut], row[tdsmax], row[tdvmax]);
  return landauold(P, T, row[tdlandaut], row[tdsmax], row[tdvmax], row[tdalpha1], row[tdalpha2], row[tdkappa],
                   row[tdkappaprime], row[tddkappadT]);
}

// Gcrd = -RT ln(1 + x(H2O) f(H2O)/K1 + x(CO2) f(CO2)/K2) (kJ): hydration of cordierite by the fluid.
real gcrdterm(special sp, bool newform, real xco2, real xh2o, real P, const tvalues& t, calcmodetype mode) {
  if (sp != special::crd && sp != special::fcrd) return 0;
  if (mode == nlecalc || (mode == refitcalc && !xpcrd)) return 0;
  const real T = t.T, RT = R * T;
  real s = 1;
  if (xh2o > 0) {
    real h1 = newform ? 42.84L : 41.79L;
    // K1 = exp([0.0083((T - Tr) - T ln(T/Tr)) - (h1 - 0.109 T)]/RT)
    real K1 = std::exp((0.0083L * ((T - Tr) - T * t.lnTTr) - (h1 - 0.109L * T)) / RT);
    real V, RTlnf;
    h2oeos(V, RTlnf, P, T);
    s += xh2o * std::exp(RTlnf / RT) / K1;
  }
  if (xco2 > 0) {
    // K2 = exp(12.73 - 1930/T)
    real K2 = std::exp(12.73L - 1930 / T);
    real V, RTlnf;
    co2eos(V, RTlnf, P, T);
    s += xco2 * std::exp(RTlnf / RT) / K2;
  }
  return -RT * std::log(s);
}

// Gaq = aqcp [350.42 (T/T') ln(1.81799456/Vw) + 0.09086 T - 27.091 - 15.8 P] + 0.03354 T + Gdh (kJ).
real gaqterm(const real* row, real xco2, real xh2o, real P, real T, calcmodetype mode) {
  const real aqcp = row[tdaqcp];
  if (aqcp == 0) return 0;
  real Tp = T < 500 ? T : 500;  // T' = min(T, 500 K)
  real Vw, RTlnf;
  h2oeos(Vw, RTlnf, P, T);
  real Gaq = aqcp * (350.42L * (T / Tp) * std::log(1.81799456L / Vw) + 0.09086L * T - 27.091L - 15.8L * P);
  if (mode != refitcalc) {
    Gaq += 0.03354L * T;
    // Gdh = R ln(10) T DH, the Debye-Hueckel term of a solute (0.019144612724 = R ln 10)
    if (row[tddhfactor1] != 0 && row[tdionicstrength] > 0)
      Gaq += 0.019144612724L * T *
             dhsolute(P, T, xco2, xh2o, row[tdionicstrength], row[tddhfactor1] * row[tddhfactor2]);
  }
  return Gaq;
}

}  // namespace

void gemrow(const real* row, std::string_view name, real& G, real P, real T, calcmodetype mode) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);  // dataset names are padded
  const real H = row[tdenthalpy], S = row[tdentropy];
  if (std::fabs(S) < 1e-8L) {
    G = H;
    return;
  }
  const bool newform = dsmode > 2;
  const tvalues& t = attemperature(T);
  const special sp = classify(name);
  const real emxco2 = row[tdemxco2], emxh2o = row[tdemxh2o];
  // The terms in this order: the fluid and aqueous terms may write trace lines.
  const real Gcp = gcpterm(row, t);
  const real Gv = gvterm(row, name, newform, P, t);
  const fluidterm f = gfterm(sp, P, T);
  const real Gmix = gmixterm(sp, emxco2, emxh2o, f.V, P, T);
  const real Gord = gordterm(row, newform, P, T);
  const real Gcrd = gcrdterm(sp, newform, emxco2, emxh2o, P, t, mode);
  const real Gaq = gaqterm(row, emxco2, emxh2o, P, T, mode);
  G = H - T * S + Gcp + Gv + f.Gf + Gmix + Gord + Gcrd + Gaq;
}

bool fluideosname(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  const special sp = classify(name);
  return sp == special::h2o || sp == special::co2;
}

bool fluideosamong(int16 nem) {
  for (int16 k = 1; k <= nem; ++k)
    if (fluideosname(rl.emname[k].view())) return true;
  return false;
}

void gem(int16 em, real& G, real P, real T) { gemrow(td[em], rl.emname[em].view(), G, P, T, cmode); }

void calcgemrow(const real* row, std::string_view name, real& G, real P, real T, calcmodetype mode) {
  if (row[tdmakeem] != 0 && dsmode > 2) {
    int32 ph = static_cast<int32>(row[tdmakephase]);  // whole numbers held as reals
    int32 k = static_cast<int32>(row[tdmakeem]);
    int16 nmk, mkdiv;
    const int16 *mkidx, *mkcoef;
    if (ph > 0) {
      const emrec& e = prec1[ph].em[k];
      nmk = e.nmk;
      mkdiv = e.mkdiv;
      mkidx = e.mkidx.a;
      mkcoef = e.mkcoef.a;
    } else {
      const ptype0& p = prec0[k];
      nmk = p.nmk;
      mkdiv = p.mkdiv;
      mkidx = p.mkidx.a;
      mkcoef = p.mkcoef.a;
    }
    // G = a - T b + P c of its own row, plus the constituents' combination
    G = row[tdenthalpy] - T * row[tdentropy] + P * row[tdvolume];
    for (int i = 0; i < nmk; ++i) {
      real g;
      gemrow(td[mkidx[i]], rl.emname[mkidx[i]].view(), g, P, T, mode);
      G += mkcoef[i] * g / mkdiv;
    }
    return;
  }
  gemrow(row, name, G, P, T, mode);
}

void calcgem(int16 em, real& G, real P, real T) { calcgemrow(td[em], rl.emname[em].view(), G, P, T, cmode); }

}  // namespace pg
