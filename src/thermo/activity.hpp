// Activities of the end-members of solution phases with their uncertainties,
// the state of order of order-disorder phases, and the default model of
// activity uncertainties. P in kbar, T in K, energies in kJ.
#pragma once

#include <string_view>

#include "common/pgglobal.hpp"

namespace pg {

// a[j] and sda[j], j = 1..nend, of solution phase `phase` at the variables
// x[1..nvar]: ideal (site-fraction) activity times exp(g/RT) of the
// symmetric or van Laar excess; sd(a) from the sd of each variable and,
// only when justrelu is no, of each W.
void phaseactivities(int16 phase, const eqvector& x, emvector& a, real P, real T, emvector& sda);

// a and sda of solution phase `phase` at its present composition, its state
// of order solved first (at curp, curt); a state that cannot be solved stops
// the run ("extractem", stopmessage + the phase's name).
void presentactivities(int16 phase, real P, real T, emvector& a, emvector& sda, std::string_view stopmessage);

// Makes the phase's variables give positive site fractions and, with solveq,
// brings its order variables to equilibrium at curp, curt (calcq). False when
// no legal state was found after 201 tries.
bool findlegalq(int16 phase, bool solveq, bool& wasillegal);

// Equilibrium state of order of the phase at P, T.
bool calcq(int16 phase, real P, real T);

// The unknowns of the one-phase state-of-order problem that calcq hands to
// the equation solver: P and T fixed, the phase's variables, the order
// variables free; limit rows and the site fractions checked one by one.
struct qproblem {
  int16 nx = 0, nxfixed = 0;
  real xvec[maxeq + 1]{}, xguess[maxeq + 1]{}, xscale[maxeq + 1]{}, xoffset[maxeq + 1]{};
  real xtyp[maxeq + 1]{};
  sstring xname[maxeq + 1];
  bool xfree[maxeq + 1]{};
  acctype acclo[maxeq + 1]{}, acchi[maxeq + 1]{};
  int16 xiso[maxeq + 1]{};
  static constexpr int maxvarlim = 36;
  int16 nvarlim = 0;
  int16 xlimnum[maxvarlim + 1][maxeq + 1]{}, xlimden[maxvarlim + 1][maxeq + 1]{};
  static constexpr int maxsfcheck = 50;
  int16 nsfcheck = 0;
  int16 sfcheckph[maxsfcheck + 1]{}, sfchecksf[maxsfcheck + 1]{}, sfcheckx[maxsfcheck + 1]{};
};
// Fills q for phase `phase` at P, T (stops when the tables would overflow).
void setupq(int16 phase, real P, real T, qproblem& q);

// Parameters of the default uncertainty model (defsdafactor, defsdafloor,
// defsdarel, declared with the a-x reader).
void setdefsdaparams(bool usedefaults);
// Raises sdact[1..nem] to the default uncertainty of each activity.
void calcdefsda();

}  // namespace pg
