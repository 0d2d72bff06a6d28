// Apparent Gibbs energy of an end-member at P (kbar) and T (K), in kJ:
// G = H - T S + Gcp + Gv + Gf + Gmix + Gord + Gcrd + Gaq from the 30
// parameters of its td row (dataset units: H kJ, S kJ/K, V kJ/kbar).
#include <cmath>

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

// Volume integral of the new forms: modified Tait equation of state, for a
// solid with an Einstein thermal pressure, for a liquid with exp(alpha0 (T - Tr)).
real taitvolume(std::string_view name, bool liquid, real P, real T, real V, real alpha0, real kappa0,
                real kp, real kpp, real theta, real dkdt) {
  if (liquid) kappa0 += dkdt * (T - Tr);
  real a, b, c;
  if (kpp == 0) {
    a = 1;
    b = kp / kappa0;
    c = 1 / kp;
  } else {
    // a = (1 + K')/(1 + K' + kappa0 K'')
    a = (1 + kp) / (1 + kp + kappa0 * kpp);
    // b = K'/kappa0 - K''/(1 + K')
    b = (kp + kp * kp - kappa0 * kpp) / (kappa0 * (1 + kp));
    // c = (1 + K' + kappa0 K'')/(K'^2 + K' - kappa0 K'')
    c = (1 + kp + kappa0 * kpp) / (kp * kp + kp - kappa0 * kpp);
  }
  if (liquid) {
    // Gv = V e^(alpha0 (T - Tr)) [(1 - a)P + a(1 - (1 + bP)^(1-c))/(b(c - 1))]
    return V * std::exp(alpha0 * (T - Tr)) *
           ((1 - a) * P + a * (1 - powpos(1 + b * P, 1 - c)) / (b * (c - 1)));
  }
  // u0 = theta/Tr, xi0 = u0^2 e^u0/(e^u0 - 1)^2
  real u0 = theta / Tr;
  real eu0 = std::exp(u0);
  real xi0 = u0 * u0 * eu0 / ((eu0 - 1) * (eu0 - 1));
  // Pth = (alpha0 kappa0 theta/xi0) [1/(e^(theta/T) - 1) - 1/(e^u0 - 1)]
  real pth = alpha0 * kappa0 * theta / xi0 * (1 / (std::exp(theta / T) - 1) - 1 / (eu0 - 1));
  if (b * pth > 1) duffstop(name, P, T, pth, a, b, c);
  // Gv = V [(1 - a)P + a((1 - b Pth)^(1-c) - (1 + b(P - Pth))^(1-c))/(b(c - 1))]
  return V * ((1 - a) * P +
              a * (powpos(1 - b * pth, 1 - c) - powpos(1 + b * (P - pth), 1 - c)) / (b * (c - 1)));
}

// Volume integral of the old forms: Murnaghan from 1 bar with the volume at T.
real murnaghanvolume(real P, real T, real V, real alpha1, real alpha2, real alpha3, real kappa, real kp,
                     real dkdt) {
  // K(T) = kappa + dK/dT (T - Tr)
  real kt = kappa + dkdt * (T - Tr);
  real vt;
  if (dsmode == 2) {
    // V(T) = V exp(alpha1 (T - Tr) + (alpha2/2)(T^2 - Tr^2) - alpha3 (1/T - 1/Tr))
    vt = V * std::exp(alpha1 * (T - Tr) + alpha2 / 2 * (T * T - Tr2) - alpha3 * (1 / T - invTr));
  } else {
    // V(T) = V [1 + alpha1 ((T - Tr) - 2 alpha2 (sqrt(T) - sqrt(Tr)))]
    vt = V * (1 + alpha1 * ((T - Tr) - 2 * alpha2 * (std::sqrt(T) - sqTr)));
  }
  // Gv = V(T) K(T)/(K' - 1) [(1 + K'P/K(T))^(1-1/K') - (1 + K' 0.001/K(T))^(1-1/K')]
  real ex = 1 - 1 / kp;
  return vt * kt / (kp - 1) * (powpos(1 + kp * P / kt, ex) - powpos(1 + kp * 0.001L / kt, ex));
}

// H2O-CO2 mixing term of one species: 2 W x^2 Vo^2 Vs/(Vm^2 (Vw + Vc)) where
// x and Vo belong to the other species, W = 10.5 (Vw + Vc)/(Vw Vc).
real fluidmix(real xother, real vother, real vself, real vw, real vc, real xco2v, real xh2ov) {
  real W = 10.5L * (vw + vc) / (vw * vc);
  real vm = xco2v * vc + xh2ov * vw;
  return 2 * W * xother * xother * vother * vother * vself / (vm * vm * (vw + vc));
}

}  // namespace

void gemrow(const real* row, std::string_view name, real& G, real P, real T) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);  // dataset names are padded
  const real H = row[tdenthalpy], S = row[tdentropy], V = row[tdvolume];
  if (std::fabs(S) < 1e-8L) {
    G = H;
    return;
  }
  const bool newform = dsmode > 2;
  const bool liquid = !name.empty() && name.back() == 'L';
  const real a = row[tdcpa], b = row[tdcpb], c = row[tdcpc], d = row[tdcpd];

  // Heat capacity Cp = a + bT + c/T^2 + d/sqrt(T) from Tr to T
  real sqT = std::sqrt(T);
  // Hcp = a(T - Tr) + (b/2)(T^2 - Tr^2) - c(1/T - 1/Tr) + 2d(sqrt(T) - sqrt(Tr))
  real hcp = a * (T - Tr) + b / 2 * (T * T - Tr2) - c * (1 / T - invTr) + 2 * d * (sqT - sqTr);
  // Scp = a ln(T/Tr) + b(T - Tr) - (c/2)(1/T^2 - 1/Tr^2) - 2d(1/sqrt(T) - 1/sqrt(Tr))
  real scp = a * std::log(T / Tr) + b * (T - Tr) - c / 2 * (1 / (T * T) - invTr2) -
             2 * d * (1 / sqT - invsqTr);
  real gcp = hcp - T * scp;

  // Volume integral
  real gv = 0;
  if (V != 0) {
    if (newform) {
      real kappa0 = row[tdkappa0];
      if (kappa0 == 0)
        gv = V * P;
      else
        gv = taitvolume(name, liquid, P, T, V, row[tdalpha0], kappa0, row[tdkappa0p], row[tdkappa0pp],
                        row[tdtheta], row[tddkappa0dt]);
    } else {
      real kappa = row[tdkappa];
      if (kappa == 0)
        gv = V * P;
      else
        gv = murnaghanvolume(P, T, V, row[tdalpha1], row[tdalpha2], dsmode == 2 ? row[tdalpha3] : 0,
                             kappa, row[tdkappaprime], row[tddkappadT]);
    }
  }

  // Fluid and mixing terms
  const real xco2v = row[tdemxco2], xh2ov = row[tdemxh2o];
  const special sp = classify(name);
  real gf = 0, gmix = 0;
  switch (sp) {
    case special::h2o: {
      real vw, vc, dummy;
      h2oeos(vw, gf, P, T);
      if (fluidtype == ih2oco2 && xco2v > 0 && xh2ov < 1) {
        co2eos(vc, dummy, P, T);
        gmix = fluidmix(xco2v, vc, vw, vw, vc, xco2v, xh2ov);
      }
      break;
    }
    case special::co2: {
      real vw, vc, dummy;
      co2eos(vc, gf, P, T);
      if (fluidtype == ih2oco2 && xco2v < 1 && xh2ov > 0) {
        h2oeos(vw, dummy, P, T);
        gmix = fluidmix(xh2ov, vw, vc, vw, vc, xco2v, xh2ov);
      }
      break;
    }
    case special::ch4: { real v; csfluid(v, gf, P, T, 0.046L, 190.6L); break; }
    case special::h2: { real v; csfluid(v, gf, P, T, 0.0211L, 41.2L); break; }
    case special::co: { real v; csfluid(v, gf, P, T, 0.035L, 132.9L); break; }
    case special::h2s: { real v; csfluid(v, gf, P, T, 0.0893L, 373.2L); break; }
    case special::s2: { real v; csfluid(v, gf, P, T, 0.08L, 259.6L); break; }
    default: break;
  }

  // Order-disorder: Bragg-Williams (new forms only) replaces Landau
  real gord = 0;
  const real sfn = row[tdsfn];
  const int16 bwn = newform && sfn != 0 ? static_cast<int16>(roundtolong(sfn)) : 0;
  if (bwn > 0) {
    gord = braggwilliams(P, T, row[tdsfdh], row[tdsfdhv], row[tdsfw], row[tdsfwv], bwn, row[tdsffac]);
  } else if (row[tdsmax] > 0) {
    if (newform)
      gord = landaunew(P, T, row[tdlandaut], row[tdsmax], row[tdvmax]);
    else
      gord = landauold(P, T, row[tdlandaut], row[tdsmax], row[tdvmax], row[tdalpha1], row[tdalpha2],
                       row[tdkappa], row[tdkappaprime], row[tddkappadT]);
  }

  // Cordierite hydration: Gcrd = -RT ln(1 + x(H2O) f(H2O)/K1 + x(CO2) f(CO2)/K2)
  real gcrd = 0;
  if ((sp == special::crd || sp == special::fcrd) && cmode != nlecalc &&
      (cmode != refitcalc || xpcrd)) {
    real RT = R * T;
    real s = 1;
    if (xh2ov > 0) {
      real h1 = newform ? 42.84L : 41.79L;
      // K1 = exp([0.0083((T - Tr) - T ln(T/Tr)) - (h1 - 0.109 T)]/RT)
      real k1 = std::exp((0.0083L * ((T - Tr) - T * std::log(T / Tr)) - (h1 - 0.109L * T)) / RT);
      real v, rtlnf;
      h2oeos(v, rtlnf, P, T);
      s += xh2ov * std::exp(rtlnf / RT) / k1;
    }
    if (xco2v > 0) {
      // K2 = exp(12.73 - 1930/T)
      real k2 = std::exp(12.73L - 1930 / T);
      real v, rtlnf;
      co2eos(v, rtlnf, P, T);
      s += xco2v * std::exp(rtlnf / RT) / k2;
    }
    gcrd = -RT * std::log(s);
  }

  // Aqueous species: density term of water, and the Debye-Hueckel term of a solute
  real gaq = 0;
  const real aqcp = row[tdaqcp];
  if (aqcp != 0) {
    real tp = T < 500 ? T : 500;
    real vw, rtlnf;
    h2oeos(vw, rtlnf, P, T);
    // Gaq = aqcp [350.42 (T/T') ln(1.81799456/Vw) + 0.09086 T - 27.091 - 15.8 P]
    gaq = aqcp * (350.42L * (T / tp) * std::log(1.81799456L / vw) + 0.09086L * T - 27.091L - 15.8L * P);
    if (cmode != refitcalc) {
      gaq += 0.03354L * T;
      if (row[tddhfactor1] != 0 && row[tdionicstrength] > 0)
        gaq += 0.019144612724L * T *
               dhsolute(P, T, xco2v, xh2ov, row[tdionicstrength], row[tddhfactor1] * row[tddhfactor2]);
    }
  }

  G = H - T * S + gcp + gv + gf + gmix + gord + gcrd + gaq;
}

void gem(int16 em, real& G, real P, real T) { gemrow(td[em], rl.emname[em].view(), G, P, T); }

void calcgem(int16 em, real& G, real P, real T) {
  const real* row = td[em];
  if (row[tdmakeem] != 0 && dsmode > 2) {
    int32 ph = roundtolong(row[tdmakephase]);
    int32 k = roundtolong(row[tdmakeem]);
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
      gem(mkidx[i], g, P, T);
      G += mkcoef[i] * g / mkdiv;
    }
    return;
  }
  gem(em, G, P, T);
}

}  // namespace pg
