// Thermodynamics of end-members, fluids and reactions: what the rest of the
// program calls. Units throughout: P in kbar, T in K, energies in kJ,
// volumes in kJ/kbar. Every routine takes P before T.
#pragma once

#include <string_view>

#include <string>

#include "common/eqtables.hpp"
#include "common/pgglobal.hpp"
#include "numeric/numeric.hpp"

namespace pg {

// The fluid of the calculation (set by the fluid set-up of a calculation);
// gem adds the H2O-CO2 mixing term only when it is ih2oco2.
inline ftype fluidtype = notset;

// ---- fluid equations of state ------------------------------------------------------------------
// Volume V (kJ/kbar) and RT ln f (kJ) of pure H2O and CO2: Sterner-Pitzer for
// a generation-6 dataset (isds6), compensated Redlich-Kwong otherwise.
void h2oeos(real& V, real& RTlnf, real P, real T);
void co2eos(real& V, real& RTlnf, real P, real T);
// Corresponding-states fluid from its critical pressure Pcr (kbar) and temperature Tcr (K).
void csfluid(real& V, real& RTlnf, real P, real T, real Pcr, real Tcr);
// Critical pressure (kbar) and temperature (K) of the fluids that follow the
// corresponding-states equation.
struct criticalpoint {
  real Pcr, Tcr;
};
inline constexpr criticalpoint critch4{0.046L, 190.6L}, critco{0.035L, 132.9L}, crith2{0.0211L, 41.2L},
    crith2s{0.0893L, 373.2L}, crits2{0.08L, 259.6L};
// csfluid of one of those fluids.
inline void csfluid(real& V, real& RTlnf, real P, real T, criticalpoint cp) { csfluid(V, RTlnf, P, T, cp.Pcr, cp.Tcr); }
// Compensated Redlich-Kwong volume (kJ/kbar, on entry the starting volume) and
// ln fugacity coefficient; X = P - P0 above the virial onset, else 0.
void findVs(real& V, real& lnphi, real P, real T, real X, real Ps, real cv, real d, real e, real a,
            real b);
// Sterner-Pitzer solution at P (bar) and T (K) with coefficients cf[1..10]
// already evaluated at T; on entry V is the upper end of the volume search
// (cm3/mol); on exit V in kJ/kbar and RTlnf in kJ. Ps (bar) chooses the root:
// the largest below it, the smallest above. Below `loop` (kbar, K), where the
// equation can have a liquid and a vapour root in one step of the scan, both
// are looked for.
void doSP(real& V, real& RTlnf, real P, real T, const real* cf, real Ps, criticalpoint loop = {0, 0});

// ---- aqueous species ------------------------------------------------------------------------------
real solventvolume(real P, real T, real xc, real xh);
real dielectricwater(real P, real T, real xc, real xh, real V);
real dielectricmix(real P, real T, real xc, real xh, real V);
// Debye-Hueckel term (a log10 activity coefficient) of a solute of charge
// product zz at ionic strength I.
real dhsolute(real P, real T, real fco2, real fh2o, real I, real zz);

// The Murnaghan integral K/(K' - 1) [(1 + K'P/K)^(1-1/K') - (1 + K'P0/K)^(1-1/K')]
// (kbar, times V for kJ) at K' = 1 or 0, where the formula has no value but
// the integral of V dP from P0 to P has: K ln((1 + P/K)/(1 + P0/K)) and
// K (e^(-P0/K) - e^(-P/K)).
real murnaghanlimit(real kt, real kp, real P0, real P);

// ---- order-disorder ------------------------------------------------------------------------------
// Landau term (kJ) of the new forms and of the old forms.
real landaunew(real P, real T, real tcr0, real smax, real vmax);
real landauold(real P, real T, real tcr0, real smax, real vmax, real alpha1, real alpha2, real kappa,
               real kprime, real dkdt);
// Equilibrium Bragg-Williams order parameter, 1e-7 <= Q <= 0.9999999.
real findbwq(int16 n, real T, real dH, real W, real f);
// Bragg-Williams term (kJ) at P and T.
real braggwilliams(real P, real T, real dh, real dhv, real w, real wv, int16 n, real f);

// ---- end-members ----------------------------------------------------------------------------------
// Apparent Gibbs energy (kJ) of a td row whose end-member has the given
// name, in calculation mode `mode` (the hydration of cordierite and the
// aqueous terms depend on it).
void gemrow(const real* row, std::string_view name, real& G, real P, real T, calcmodetype mode);
// As gemrow, with a made end-member built from its constituents (their
// rows in td): every caller of a run's end-member uses it.
void calcgemrow(const real* row, std::string_view name, real& G, real P, real T, calcmodetype mode);
// gemrow and calcgemrow of run end-member em (row em of td, name
// emname[em]) in the mode of the calculation (cmode).
void gem(int16 em, real& G, real P, real T);
void calcgem(int16 em, real& G, real P, real T);
// Whether the end-member of this (dataset) name is the fluid H2O or CO2, whose
// Gibbs energy comes from their equations of state: they divide by P, so
// that a pressure at or below 0 is no pressure for it.
bool fluideosname(std::string_view name);
// Whether one of run end-members 1..nem is such a fluid.
bool fluideosamong(int16 nem);

// ---- reactions (rows of r) ----------------------------------------------------------------------
void calcdg0(int16 rxn, real& dGdP, real& dGdT, real P, real T, real& dG0);
// calcdg0 of reactions 1..n at once, each end-member's Gibbs energies taken
// once: the same numbers, out[1..n].
struct dg0result {
  real dG0, dGdP, dGdT;
};
void calcdg0all(int16 n, real P, real T, dg0result* out);
// The same for the reactions of list L (its end-members' rows and names),
// in calculation mode `mode`.
void calcdg0list(const eqlist& L, calcmodetype mode, real P, real T, dg0result* out);
void calclnk(int16 rxn, real& lnK, real P, real T, real xCO2, real xH2O);
void reactiondg(int16 rxn, real& dGdP, real& dGdT, real P, real T, real xCO2, real xH2O, real& dG);
// dG of reaction rxn at (P, T) as reactiondg gives it, without derivatives,
// and its size, sum |nu_i G_i| + |RT ln K| (kJ): the scale of its rounding.
struct dgsize {
  real dG, size;
};
dgsize reactiondgsize(int16 rxn, real P, real T, real xCO2, real xH2O);

// ---- an independent set of reactions among the end-members of a list -------------------------
// Where the set is found from and put: the end-members' names, their
// compositions over the components (c[component][end-member]) with the
// components' divisors, the power n of each activity a = x^n; the reactions
// (at most maxreact), their count, sizes and texts, and the work matrix of
// the null space.
struct reactionset {
  int16 nem = 0, ncomp = 0;
  const sstring* emname = nullptr;
  const int16 (*c)[maxem + 1] = nullptr;
  const int32* cdiv = nullptr;
  const real* actpower = nullptr;
  int16 (*r)[maxem + 1] = nullptr;
  int16 maxreact = 0;
  int16* nreact = nullptr;
  int16* rdiv = nullptr;
  lstring* rtext = nullptr;
  intmatrix* work = nullptr;
};
// One independent set from the null space of the compositions, with the
// size of each reaction (half the sum of |nu| n, at least 1) in rdiv;
// "** no reactions" with the compositions when there is none (not in a
// minimisation run); with incnler the reactions' texts on the
// initial-tables file and, with smath, the names, compositions, divisors
// and reactions as lists on the drawing-program file. True when there is
// at least one reaction.
bool formreactionset(const reactionset& s);
// "k)  2A + B = C" of reaction row `row` among nem end-members, an activity
// variable's label in place of its end-member's name; reactiontext writes
// the reaction after the text given (a line of at most 250 characters).
std::string reactionrowtext(int16 k, const int16* row, const sstring* emname, int16 nem);
std::string reactiontext(std::string text, const int16* row, const sstring* emname, int16 nem);

}  // namespace pg
