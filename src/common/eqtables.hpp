// The layout of one equilibrium, as the equation solver and the equilibrium
// equations read it: the unknowns with their scaling, limits and held/free
// state, the cross references from the end-member list to the phases, the
// linear limit rows of the compositional variables and the site fractions
// that the solver watches one by one. Whoever sets up a problem for the
// solver fills it (the phase-diagram run, and later the state-of-order and
// experiment problems); every reader takes it as the last one left it.
//
// Unknown 1 is P (kbar), 2 is T (K), 3..nx the compositional variables of
// the solution phases, nx+1..nx+nmode the modes. A free unknown is held in
// solver units, u = x * xscale + xoffset, so that its range is 0..1; a held
// unknown in its own units.
#pragma once

#include "common/pgglobal.hpp"

namespace pg {

constexpr int maxvarlim = 36;   // limit rows of one equilibrium
constexpr int maxsfcheck = 50;  // site fractions checked one by one

struct eqtables {
  int16 nx = 2, nmode = 0, nmodess = 0;
  eqvector xvec{}, xguess{}, xscale{}, xoffset{}, xtyp{};
  sstring xname[maxeq + 1];
  bool xfree[maxeq + 1]{};
  acctype acclo[maxeq + 1]{}, acchi[maxeq + 1]{};
  int16 xiso[maxeq + 1]{};  // isopleth of a held unknown, 0 for none
  int16 nxfixed = 0;        // held compositional variables
  int16 ixco2 = 0;          // the unknown x(CO2) of an H2O-CO2 fluid, else 0

  // What is held, in summary.
  bool xco2fixed = false, xco2onlyfixed = false, xco2plusonefixed = false;
  bool nonefixed = true, onefixed = false, nomodefixed = true;

  // At the first end-member of each solution phase of the equilibrium: the
  // phase's record and the unknown of its first variable.
  bool emin[maxem + 1]{};
  int16 emphase[maxem + 1]{}, emxbase[maxem + 1]{};

  // Modes: the phase of each (solution-phase records up to nmodess, single
  // phases after), the first variable of a solution phase, the stored guess.
  int16 modephase[maxeq + 1]{}, modexbase[maxeq + 1]{};
  real phmodeguess[maxeq + 1]{};

  // Limit rows: coefficient of unknown j = varlimnum[r][j]/varlimden[r][j],
  // j = 1..nx, and the constant in column nx+1; each row stays >= 0.
  int16 nvarlim = 0;
  int16 varlimnum[maxvarlim + 1][maxeq + 2]{}, varlimden[maxvarlim + 1][maxeq + 2]{};

  // Site fractions not covered by a limit row: phase record, site fraction,
  // unknown of the phase's first variable.
  int16 nsfcheck = 0;
  int16 sfcheckph[maxsfcheck + 1]{}, sfchecksf[maxsfcheck + 1]{}, sfcheckx[maxsfcheck + 1]{};

  // Atoms of the bulk composition; modes are scaled by its square root.
  real bulkatoms = 1;
};
inline eqtables eqtab;

}  // namespace pg
