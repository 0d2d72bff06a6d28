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
// the run ("extractem", stopmessage + the phase's name).
void presentactivities(int16 phase, real P, real T, emvector& a, emvector& sda, std::string_view stopmessage);

// Makes the phase's variables give positive site fractions and, with solveq,
// brings its order variables to equilibrium at curp, curt (calcq). False when
// no legal state was found after 201 tries.
bool findlegalq(int16 phase, bool solveq, bool& wasillegal);

// Equilibrium state of order of the phase at P, T: the phase's end-members
// become the run list, their independent reactions the equations, its order
// variables the unknowns (P, T and the other variables held), solved by the
// equation solver of the phase-diagram calculation. On success the phase's
// variable values hold the result. The caller's run list, reactions and
// settings are as before; actpower, rdiv and the equilibrium tables (eqtab)
// keep the one-phase problem.
bool calcq(int16 phase, real P, real T);

// The reaction engine and the equation solver lie above thermo: calcq
// reaches them through these services, which the phase-diagram code
// installs at start-up (installordersolver).
struct orderservices {
  bool (*reactions)() = nullptr;  // independent reactions among end-members 1..nem into r
  int16 (*solve)() = nullptr;     // the equations of eqtab solved; the result code (0 converged)
};
inline orderservices ordersolver;

// The one-phase problem in eqtab (P and T held at unknowns 1 and 2, the
// phase's variables from 3, only the order variables free, in solver units;
// its limit rows and the site fractions they leave to watch). Stops when the
// reactions in r are not as many as the order variables, or a table would
// overflow.
void setupq(int16 phase, real P, real T);

// The equation solver's options from the settings, with the run's batch and
// Monte Carlo count for the report of an illegal start.
nleoptions solveroptions();

// The equation solver's limit for the site fractions of q that no limit row
// covers (sfcheckph, sfchecksf, sfcheckx): slim shortened until each stays
// positive along the step dx from x (own units). A term with a zero factor
// stops the run with a report that shows row.
void sitefractionlimit(const eqproblem& q, real& slim, const eqvector& x, const eqvector& dx, const limitrow& row);

// Parameters of the default uncertainty model (defsdafactor, defsdafloor,
// defsdarel, declared with the a-x reader).
void setdefsdaparams(bool usedefaults);
// Raises sdact[1..nem] to the default uncertainty of each activity.
void calcdefsda();

// Unknown i of an equilibrium takes the name, scaling onto the solver's 0..1,
// typical size and access limits of a phase model's variable.
void takevariable(eqtables& q, int i, const varrec& v);

}  // namespace pg
