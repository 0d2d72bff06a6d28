// The state of one call of the equation solver, shared by nle, its two
// methods (the steplength line search in nle.cpp, the trust region in
// trustregion.cpp), the evaluation of a trial point and the step limit.
// Each call has its own, on its stack; the large arrays are the problem's
// work arrays. Only the solver's own files include this header (and its
// tests).
#pragma once

#include "numeric/nle.hpp"

namespace pg::solver {

// The decomposition of one trust-region iteration and what is read off it.
struct trframe {
  explicit trframe(nlework& work) : V(work.V), J0(work.J0) {}
  int n = 0;
  real w[maxeq + 1], z[maxeq + 1];
  eqmatrix& V;
  eqmatrix& J0;  // the Jacobian at the start of the iteration, for the ratio
  real f0 = 0, gnlen = 0;
};

struct nlestate {
  nlestate(eqproblem& problem, eqfunction equations, sflimitfunction lim)
      : q(problem), func(equations), limits(lim), J(problem.work.J), fr(problem.work) {}
  eqproblem& q;
  eqfunction func;
  sflimitfunction limits;
  int16 method = 0, maxit = 25, nfree = 0;
  int16 idx[maxeq + 1];    // unknown of the k-th free unknown
  eqvector w, e, d;        // 1/xtyp, residuals, direction
  eqvector g;              // J^T e at the start of the call (trust region)
  eqmatrix& J;
  real f = 0, slope = 0, maxe = 1, maxdx = 1;
  bool esize = false, fsize = false, dxconverge = false, dxstop = false, overit = false;
  int16 counter = 0, notgood = 0, linecount = 0;
  acctype acc = inaccessible;
  bool done = false;
  real delta = 1;  // trust length, kept from one iteration to the next
  eqvector trial;
  limitrow row;    // the last limit row that bounded nothing but involved a free unknown
  // With logroom (steplength method, no watched site fractions): per free
  // unknown, 0 a straight step, 1 (-1) its distance from 0 (1), lroom,
  // shrinking along the step t as exp(-t lrate).
  bool logpath = false;
  int16 lside[maxeq + 1];
  eqvector lroom, lrate;
  bool raiseinfolevel = false;
  trframe fr;      // the trust region's iteration

  int il() const { return q.opt.infolevel; }
  bool evaluate(const eqvector& x, eqmatrix& jac, eqvector& res) { return func(q, x, jac, res); }
};

// The trial point xvec - step d: residuals and Jacobian into s.e and s.J,
// f and its slope along d, maxe, maxdx and the convergence flags; true when
// a flag ends the iteration. tag names the caller in a failure report.
// Free unknown k (solver units) at the multiplier t of the step d.
real stepto(const nlestate& s, int k, real t);
bool fn(nlestate& s, real& f, real& slope, int tag, real step);
// The largest multiplier of d that keeps the unknowns in 0..1, the limit
// rows non-negative and the watched site fractions positive; acc the class
// of the limit found.
void findlimit(nlestate& s, real& slim, acctype& acc);
// The header of the iteration table of the current method.
void printnleheader(nlestate& s);
// The free unknowns of the problem (idx, nfree) with their weights 1/xtyp.
void takefree(nlestate& s);

// One iteration of the trust-region method: sets s.d (applied with
// multiplier 1), s.f and fail (1 the halving after a rejected step failed,
// 2 no length inside the limits); returns the stop flag of the last
// evaluation.
bool trustregion(nlestate& s, real& delta, int16& fail);

// The damping v >= 0 at which the damped least-squares step of J and e
// (n free unknowns) has length h; for the tests.
real findvfor(const eqmatrix& J, const eqvector& e, int n, real h);

// A point of the trust region's path of damped steps: its length h,
// damping v, f = 1/2 |e|^2 there and df/dh.
struct pathpointof {
  real h = 0, v = 0, f = 0, dfdh = 0;
};
// The last stage of the trust region's search for a length, for the tests:
// the problem q with equations f at q.xvec, whose Jacobian and residuals
// there are J and e; between the lower end of the path, where f falls, and
// the upper end, where it rises, the length taken with its damping and f.
pathpointof interpolatefor(eqproblem& q, eqfunction f, const eqmatrix& J, const eqvector& e, pathpointof lower,
                           pathpointof upper);

}  // namespace pg::solver
