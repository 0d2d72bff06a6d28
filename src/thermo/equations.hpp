// The equations of an equilibrium problem (common/eqtables.hpp) for the
// equation solver (numeric/nle.hpp): one per independent reaction of the
// problem's end-member list, with the mass-balance rows of its balance
// function after them; the activities of its solution phases with their
// derivatives; the solver's limit for the watched site fractions and its
// options from the settings. The phase-diagram run, the refit and the state
// of order of a phase solve their problems with them.
//
// P in kbar, T in K, energies in kJ.
#pragma once

#include <string_view>

#include "common/eqtables.hpp"
#include "numeric/nle.hpp"

namespace pg {

struct ptype1;

// The equations of q at x (free unknowns in solver units): residuals e and
// the Jacobian by the free unknowns in solver units; the unscaled Jacobian
// in q.rawjac and the size of the system in q.neqrows, q.neqcols. False
// when x is outside the unknowns' ranges, a site fraction is not above 0 or
// an activity is not positive (or the balance rows fail).
bool nlefunc(eqproblem& q, const eqvector& x, eqmatrix& jac, eqvector& e);

// Activities of the end-members of the solution phases of q (into its list)
// at the unscaled unknowns x, with the derivatives of RT ln a by P and T
// (dotp) and by the unknowns (dox).
void calca(const eqproblem& q, const eqvector& x, bool dotp, bool dox, real P, real T, emvector& dRTlnadP,
           emvector& dRTlnadT, dRTlnadxtype& dRTlnadx);

// The lines before the stop on a site fraction not above 0: the unknowns
// 3..nx of q at x and the phase's site fractions sf[1..nsf] with `decimals`.
void sitefractionreport(const eqtables& q, const ptype1& ph, const eqvector& x, const real* sf,
                        std::string_view lead, int before, int decimals);

// The equation solver's limit for the site fractions of q that no limit row
// covers (sfcheckph, sfchecksf, sfcheckx): slim shortened until each stays
// positive along the step dx from x (own units). A term with a zero factor
// stops the run with a report that shows row.
void sitefractionlimit(const eqproblem& q, real& slim, const eqvector& x, const eqvector& dx, const limitrow& row);

// The equation solver's options from the settings, with the run's batch and
// Monte Carlo count for the report of an illegal start.
nleoptions solveroptions();

}  // namespace pg
