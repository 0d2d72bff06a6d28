// The equation solver of one equilibrium problem: Newton steps on the free
// unknowns of the problem's tables (common/eqtables.hpp), kept inside 0..1
// in solver units, inside the limit rows and, through the limit function
// given, with the watched site fractions positive; the steplength method or
// the trust region, as the problem's options say. It reads nothing but the
// problem, the equations and the limit function it is given.
#pragma once

#include "common/eqtables.hpp"

namespace pg {

// The equations of problem q at x (free unknowns in solver units): the
// residuals e and the Jacobian by the free unknowns in solver units; false
// when they cannot be evaluated there.
using eqfunction = bool (*)(eqproblem& q, const eqvector& x, eqmatrix& jac, eqvector& e);

// The last limit row that bounded nothing but involved a free unknown: its
// value and its rate of change along the step (for the report of a site
// fraction that cannot be kept positive).
struct limitrow {
  bool seen = false;
  real value = 0, rate = 0;
};
// Shortens the multiplier slim of the step dx (own units, from the
// unknowns x) until every watched site fraction of q (nsfcheck of them)
// stays positive.
using sflimitfunction = void (*)(const eqproblem& q, real& slim, const eqvector& x, const eqvector& dx,
                                 const limitrow& row);

struct nleresult {
  // 0 converged; 1 small step far from the solution; 2 too many
  // iterations; 3..7 failures of the method; 9 no start.
  int16 code = 0;
  // A start that failed was reported at information level 0: from now on
  // the calculation reports at level 1.
  bool raiseinfolevel = false;
};
// Solves the equations f = 0 for the free unknowns of q from q.xvec; xvec
// holds the last point reached. With the trust region, a solve that ends
// without a solution is made again from the same start by the steplength
// method; when that fails too, the trust region's code and last point are
// returned.
nleresult nle(eqproblem& q, eqfunction f, sflimitfunction limits);

// The two candidate multipliers of the cubic through two points of a line
// search with their values and slopes.
struct cubicroots {
  real t1 = 0, t2 = 0;
};
cubicroots cubicstep(real stepa, real fa, real slopea, real stepb, real fb, real slopeb);

}  // namespace pg
