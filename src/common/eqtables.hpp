// One equilibrium problem as the equation solver and the equilibrium
// equations read it. Its tables: the unknowns with their scaling, limits and
// held/free state, the cross references from the end-member list to the
// phases, the linear limit rows of the compositional variables and the site
// fractions that the solver watches one by one. Around them: the switches
// the equations read, the solver's options, what the last evaluation and
// solve leave, and the solver's large work arrays. Whoever sets up a problem
// fills it: the phase-diagram run and the refit fill the run's problem
// `eqtab`; a state of order is solved in a problem of its own.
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

// What the solver is told besides the equations and the tables.
struct nleoptions {
  bool trustregion = false;  // the trust-region method, else the steplength method
  int16 infolevel = 1;       // its reports and the equations' traces: 0 none .. 4 every trace
  int16 fdaccess = 0;        // 1: the Jacobian compared with forward differences; 2: those used
  // A minimisation run: an evaluation that fails is neither reported nor
  // stops the run, and a start that fails is one line.
  bool quietfailures = false;
  // A Monte Carlo run: an evaluation that fails after the start ends the
  // iteration instead of the run (as it always does at level 0).
  bool keepgoing = false;
  // The steplength method moves each composition or mode that a step takes
  // towards the nearer end of its range along the logarithm of its distance
  // from that end: Newton's step in that logarithm, where the ln terms of a
  // phase beside an end-member make the equations nearly linear. Not where
  // site fractions are watched apart from the limit rows.
  bool logroom = false;
  int16 batch = 1, mcdone = 0;  // shown in the report of an illegal start at level 0
};

// The solver's work arrays for up to maxeq unknowns. They are kept with the
// problem so that a call neither zeroes nor puts on the stack half a
// megabyte; nothing in them outlives a call.
struct nlework {
  eqmatrix J;            // Jacobian at the current trial point
  eqmatrix U, V;         // singular value decomposition of J: U (in place of J) and V
  eqvector w;            // ... and its singular values
  eqmatrix J0;           // Jacobian at the start of a trust-region iteration
  eqmatrix fdJ, fdwork;  // Jacobian checks: forward differences and the Jacobian of each trial
};

// The derivatives of RT ln a of each end-member by P, T and the unknowns,
// as the equations compute them.
using dRTlnadxtype = std::array<eqvector, maxem + 1>;  // [end-member][unknown]
struct eqderivatives {
  emvector dP, dT;
  dRTlnadxtype dX;
};

// The end-members and reactions whose equations a problem holds: their
// counts, and where their names, data rows, activities and reactions are.
// The run's problem points into the run list; a state of order into its own.
struct eqlist {
  int16 nem = 0, nreact = 0;
  const sstring* emname = nullptr;        // [1..nem]
  real (*td)[maxtd + 1] = nullptr;        // data rows [1..nem]; the equations write the fluid fractions
  real* act = nullptr;                    // activities [1..nem], written by the equations
  real* idealact = nullptr;               // ideal activities and activity coefficients, written
  real* actcoef = nullptr;
  const int16 (*r)[maxem + 1] = nullptr;  // reactions [1..nreact]
  const int16* rdiv = nullptr;            // the size that divides each residual
  real* lnk = nullptr;                    // sum nu ln a of each reaction, written
};

// Rows of the mass balance after the reaction rows: their result.
enum class balance { ok, failed, nonsquare };
struct eqproblem;
// The mass-balance rows of q at the unscaled unknowns x, the reaction rows'
// columns being 1..ncolx; q.neqrows and q.neqcols set.
using balancefunction = balance (*)(eqproblem& q, const eqvector& x, int16 ncolx, eqmatrix& jac, eqvector& e);

struct eqproblem : eqtables {
  eqproblem() = default;
  // The tables replaced; the rest as it was.
  eqproblem& operator=(const eqtables& t) {
    static_cast<eqtables&>(*this) = t;
    return *this;
  }

  // What the equations read besides the tables: the end-members and
  // reactions, whether the mass balance of the bulk composition takes part
  // (its rows from `balance`), and the calculation mode of the end-members'
  // Gibbs energies.
  eqlist list;
  bool usebulk = false;
  balancefunction balance = nullptr;
  calcmodetype mode = nlecalc;
  nleoptions opt;

  // Left by the last evaluation: the Jacobian by the unscaled unknowns, its
  // reaction rows not divided by rdiv, and the size of the system; by the
  // last Newton step of the steplength method: whether it dropped singular
  // values.
  eqmatrix rawjac;
  int16 neqrows = 0, neqcols = 0;
  bool jacsingular = false;

  nlework work;
  eqderivatives deriv;  // the equations' work array
};

// The problem of the phase-diagram run and the refit.
inline eqproblem eqtab;

}  // namespace pg
