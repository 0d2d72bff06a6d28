// The mass-balance rows of the equilibrium equations (within the folder).
#pragma once

#include "equilibria/equilibria.hpp"

namespace pg {

// Rows nreact+1.. of e and the Jacobian of the run's problem q at the
// unscaled unknowns x, the columns of the reaction rows being 1..ncolx;
// q.neqrows and q.neqcols set.
// failed: a dependent row does not vanish (minimisation runs; otherwise the
// run stops); nonsquare: the rows and columns differ.
balance massbalancerows(eqproblem& q, const eqvector& x, int16 ncolx, eqmatrix& jac, eqvector& e);

}  // namespace pg
