// Gibbs energy of a reaction (a row of r): the standard change dG0 with its
// P and T derivatives by forward differences, ln K from the activities and
// the fluid mole fractions, and dG = dG0 + RT ln K.
// P in kbar, T in K, energies in kJ.
#include <cmath>

#include "common/io.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {
constexpr real dP = 1e-5L;   // kbar
constexpr real dT = 0.001L;  // K
}  // namespace

void calcdg0(int16 rxn, real& dGdP, real& dGdT, real P, real T, real& dG0) {
  if (T <= 0) bombout("calcdg0", "T <= 0 !", myfault);
  const int16* nu = r[rxn];
  // S(P, T) = sum nu_i G_i(P, T), and the same at P + dP and at T + dT
  real s0 = 0, sp = 0, st = 0;
  for (int16 i = 1; i <= rl.nem; ++i) {
    if (nu[i] == 0) continue;
    real g;
    calcgem(i, g, P, T);
    s0 += nu[i] * g;
  }
  for (int16 i = 1; i <= rl.nem; ++i) {
    if (nu[i] == 0) continue;
    real g;
    calcgem(i, g, P + dP, T);
    sp += nu[i] * g;
  }
  for (int16 i = 1; i <= rl.nem; ++i) {
    if (nu[i] == 0) continue;
    real g;
    calcgem(i, g, P, T + dT);
    st += nu[i] * g;
  }
  dG0 = s0;
  dGdP = (sp - s0) / dP;
  dGdT = (st - s0) / dT;
}

void calcdg0list(const eqlist& L, calcmodetype mode, real P, real T, dg0result* out) {
  if (T <= 0) bombout("calcdg0", "T <= 0 !", myfault);
  // Each end-member of some reaction once, at the three points of calcdg0.
  real g0[maxem + 1], gp[maxem + 1], gt[maxem + 1];
  for (int16 i = 1; i <= L.nem; ++i) {
    bool used = false;
    for (int16 k = 1; k <= L.nreact && !used; ++k) used = L.r[k][i] != 0;
    if (!used) continue;
    const std::string_view name = L.emname[i].view();
    calcgemrow(L.td[i], name, g0[i], P, T, mode);
    calcgemrow(L.td[i], name, gp[i], P + dP, T, mode);
    calcgemrow(L.td[i], name, gt[i], P, T + dT, mode);
  }
  for (int16 k = 1; k <= L.nreact; ++k) {
    const int16* nu = L.r[k];
    real s0 = 0, sp = 0, st = 0;
    for (int16 i = 1; i <= L.nem; ++i)
      if (nu[i] != 0) s0 += nu[i] * g0[i];
    for (int16 i = 1; i <= L.nem; ++i)
      if (nu[i] != 0) sp += nu[i] * gp[i];
    for (int16 i = 1; i <= L.nem; ++i)
      if (nu[i] != 0) st += nu[i] * gt[i];
    out[k] = dg0result{s0, (sp - s0) / dP, (st - s0) / dT};
  }
}

void calcdg0all(int16 n, real P, real T, dg0result* out) {
  eqlist L;
  L.nem = rl.nem;
  L.nreact = n;
  L.emname = rl.emname;
  L.td = td;
  L.r = r;
  calcdg0list(L, cmode, P, T, out);
}

// ln K = sum nu_i ln a_i, plus nu ln x for H2O and CO2 of a mixed fluid.
void calclnk(int16 rxn, real& lnK, real /*P*/, real /*T*/, real xCO2, real xH2O) {
  const int16* nu = r[rxn];
  lnK = 0;
  for (int16 i = 1; i <= rl.nem; ++i) {
    if (nu[i] == 0) continue;
    if (rl.act[i] <= 0) bombout("calclnk", "ln<=0", myfault);
    lnK += nu[i] * std::log(rl.act[i]);
  }
  if (ico2 > 0 && nu[ico2] != 0 && xCO2 > 0 && xCO2 < 1) lnK += nu[ico2] * std::log(xCO2);
  if (ih2o > 0 && nu[ih2o] != 0 && xH2O > 0 && xH2O < 1) lnK += nu[ih2o] * std::log(xH2O);
}

namespace {
// The fluid terms of gem read the fluid composition from the row.
void setfluid(int16 rxn, real xCO2, real xH2O) {
  const int16* nu = r[rxn];
  for (int16 i = 1; i <= rl.nem; ++i) {
    if (nu[i] == 0) continue;
    td[i][tdemxco2] = xCO2;
    td[i][tdemxh2o] = xH2O;
  }
}
}  // namespace

void reactiondg(int16 rxn, real& dGdP, real& dGdT, real P, real T, real xCO2, real xH2O, real& dG) {
  setfluid(rxn, xCO2, xH2O);
  calcdg0(rxn, dGdP, dGdT, P, T, dG);
  real lnK;
  calclnk(rxn, lnK, P, T, xCO2, xH2O);
  dG += gasconstant * T * lnK;
  dGdT += gasconstant * lnK;
}

dgsize reactiondgsize(int16 rxn, real P, real T, real xCO2, real xH2O) {
  if (T <= 0) bombout("calcdg0", "T <= 0 !", myfault);
  setfluid(rxn, xCO2, xH2O);
  const int16* nu = r[rxn];
  dgsize d{0, 0};
  for (int16 i = 1; i <= rl.nem; ++i) {
    if (nu[i] == 0) continue;
    real g;
    calcgem(i, g, P, T);
    d.dG += nu[i] * g;
    d.size += std::fabs(nu[i] * g);
  }
  real lnK;
  calclnk(rxn, lnK, P, T, xCO2, xH2O);
  d.dG += gasconstant * T * lnK;
  d.size += std::fabs(gasconstant * T * lnK);
  return d;
}

}  // namespace pg
