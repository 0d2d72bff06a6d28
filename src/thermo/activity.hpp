// Activities of the end-members of solution phases with their uncertainties,
// the state of order of order-disorder phases, and the default model of
// activity uncertainties. P in kbar, T in K, energies in kJ.
#pragma once

#include <string_view>

#include "common/pgglobal.hpp"
#include "numeric/nle.hpp"

namespace pg {
struct varrec;
}  // namespace pg

namespace pg {

// a[j] and sda[j], j = 1..nend, of solution phase `phase` at the variables
// x[1..nvar]: ideal (site-fraction) activity times exp(g/RT) of the
// symmetric or van Laar excess; sd(a) from the sd of each variable and,
// only when justrelu is no, of each W.
void phaseactivities(int16 phase, const eqvector& x, emvector& a, real P, real T, emvector& sda);

// a and sda of solution phase `phase` at its present composition, its state
// of order solved first (at curp, curt); a state that cannot be solved stops
// the run ("extractem", stopmessage + the phase's name). A floating-point
// stop on the way names the phase, P and T.
void presentactivities(int16 phase, real P, real T, emvector& a, emvector& sda, std::string_view stopmessage);

// Makes the phase's variables give positive site fractions and, with solveq,
// brings its order variables to equilibrium at curp, curt (calcq). False when
// no legal state was found after 201 tries.
bool findlegalq(int16 phase, bool solveq, bool& wasillegal);
// The same with the state of order solved by `solve` in place of calcq.
bool findlegalq(int16 phase, bool solveq, bool& wasillegal, bool (*solve)(int16 phase, real P, real T));

// Equilibrium state of order of the phase at P, T: a problem of its own,
// whose end-member list is the phase's end-members, whose equations are
// their independent reactions and whose unknowns are the phase's order
// variables (P, T and the other variables held), solved by the equation
// solver. On success the phase's variable values hold the result; nothing
// else of the program's state changes (the reactions are listed as the
// run's are, with incnler).
bool calcq(int16 phase, real P, real T);

// The one-phase problem in q's tables (P and T held at unknowns 1 and 2,
// the phase's variables from 3, only the order variables free, in solver
// units; its limit rows and the site fractions they leave to watch). Stops
// when the reactions of q's list are not as many as the order variables,
// or a table would overflow.
void setupq(eqproblem& q, int16 phase, real P, real T);

// Parameters of the default uncertainty model (defsdafactor, defsdafloor,
// defsdarel, declared with the a-x reader).
void setdefsdaparams(bool usedefaults);
// Raises sdact[1..nem] to the default uncertainty of each activity.
void calcdefsda();

// Unknown i of an equilibrium takes the name, scaling onto the solver's 0..1,
// typical size and access limits of a phase model's variable.
void takevariable(eqtables& q, int i, const varrec& v);

}  // namespace pg
