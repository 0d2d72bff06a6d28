// The uncertainty of the P or T of a reaction from the covariance of the
// end-member enthalpies and the variances of ln a, the activity term ln K of
// every reaction, and the orientation of a reaction in a diagram.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/windows.hpp"
#include "reactions/engine.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr real R = gasconstant;
constexpr real nosd = 1e31L;
constexpr real noslope = 1e20L;  // dG does not change with T

// Hv = nu^T cov nu (kJ^2) and Lv = sum nu_i^2 varlna_i of reaction rxn.
void variances(int16 rxn, real& Hv, real& Lv) {
  calcvarlna();
  const int16* nu = r[rxn];
  Hv = 0;
  Lv = 0;
  for (int i = 1; i <= rl.nem; ++i) {
    if (nu[i] == 0) continue;
    for (int j = 1; j <= rl.nem; ++j)
      if (nu[j] != 0) Hv += nu[i] * cov[i][j] * nu[j];
    Lv += static_cast<real>(nu[i]) * nu[i] * varlna[i];
  }
}

// dT/dP along the line: -(dG/dP)/(dG/dT).
real slope(real dgdp, real dgdt) { return dgdt == 0 ? noslope : -dgdp / dgdt; }

// sd = sqrt(((R T)^2 Lv + Hv) / g'^2), T the temperature of the solution and
// g' the derivative of dG in the searched variable there.
void spread(findtype kind, const rootpair& p, int16 rxn, real T, rootsd& s) {
  s.x1 = p.x1;
  s.x2 = p.x2;
  s.sd1 = s.sd2 = nosd;
  if (!inrange(kind, p.x1)) return;
  real Hv, Lv;
  variances(rxn, Hv, Lv);
  const bool t = kind == findt;
  const real T1 = t ? p.x1 : T, g1 = t ? p.dgdt1 : p.dgdp1;
  s.sd1 = std::sqrt(((R * T1) * (R * T1) * Lv + Hv) / (g1 * g1));
  s.dtdp1 = slope(p.dgdp1, p.dgdt1);
  if (!inrange(kind, p.x2)) return;
  const real T2 = t ? p.x2 : T, g2 = t ? p.dgdt2 : p.dgdp2;
  s.sd2 = std::sqrt(((R * T2) * (R * T2) * Lv + Hv) / (g2 * g2));
  s.dtdp2 = slope(p.dgdp2, p.dgdt2);
}

}  // namespace

void reactionpsd(int16 rxn, rootsd& s, real T, real xCO2, real xH2O) {
  rootpair p;
  reactionp(rxn, false, p, T, xCO2, xH2O);
  spread(findp, p, rxn, T, s);
}

void reactiontsd(int16 rxn, rootsd& s, real P, real xCO2, real xH2O) {
  rootpair p;
  reactiont(rxn, false, p, P, xCO2, xH2O);
  spread(findt, p, rxn, 0, s);
}

void calcvarlna() {
  for (int e = 1; e <= rl.nem; ++e) {
    varlna[e] = 0;
    if (cmode != nlecalc && rl.act[e] > 0 && rl.act[e] < 1) varlna[e] = (rl.sdact[e] / rl.act[e]) * (rl.sdact[e] / rl.act[e]);
  }
}

void calcalllnk() {
  for (int16 k = 1; k <= rl.nreact; ++k) lnk[k] = sumlna(k);
}

void turnreaction(int16 rxn, real P, real T, real xCO2, real xH2O, real lna, real mu) {
  if (cmode != phasecalc) {
    putstr(1, "call of turnreaction unexpected", 1, mconsole | mlog);
    return;
  }
  switch (diagrammode) {
    case ptcalc:
    case txcalc: T += 5; break;
    case tlnacalc:
      setlnavalue(lna);
      T += 5;
      break;
    case tmucalc:
      setmuvalue(mu);
      T += 5;
      break;
    case pxcalc: P += 0.2L; break;
    case plnacalc:
      setlnavalue(lna);
      P += 0.2L;
      break;
    case pmucalc:
      setmuvalue(mu);
      P += 0.2L;
      break;
    default: bombout("turnreaction", "unknown diagrammode", myfault);
  }
  real dgdp, dgdt, dg;
  reactiondg(rxn, dgdp, dgdt, P, T, xCO2, xH2O, dg);
  if (dg > 0) {
    for (int e = 1; e <= rl.nem; ++e) r[rxn][e] = static_cast<int16>(-r[rxn][e]);
    lnk[rxn] = -lnk[rxn];
  }
}

}  // namespace pg
