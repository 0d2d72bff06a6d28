// Average pressure of a rock: at each temperature of a list, the pressure at
// which an independent set of reactions among the end-members of its
// assemblage fits best, by generalised least squares of the reactions' dG,
// the covariance coming from that of the reaction enthalpies and of their
// activity terms; the activities of solution-phase end-members are
// recomputed at the result until it settles.
//
// Units: P in kbar, T in K, energies in kJ.
#pragma once

#include <array>

#include "common/pgglobal.hpp"
#include "reactions/reactions.hpp"

namespace pg {

// The kind of average calculation; average pressure is the only one.
inline avtype avmode = avpmode;

// A matrix over the reactions of the set, rows and columns 1..maxindreact.
using covmatrix = std::array<std::array<real, maxindreact + 1>, maxindreact + 1>;

// ainv := the inverse of the symmetric positive-definite n by n matrix a, by
// Cholesky factorisation of its lower triangle; false at a pivot that is not
// positive (ainv then of no use).
bool posdefinvert(const covmatrix& a, covmatrix& ainv, int16 n);

// Whether a null reaction (dG 0 at every P and T) of coefficients nu enters
// the average: its enthalpy or ln K has a variance, whose correlation with
// the other reactions' it carries (not with justrelu, whose enthalpy
// uncertainty belongs to no end-member).
bool nullinuse(const int16* nu);

// For the reactions 1..nreact: covh[i][j] = nu_i^T cov nu_j (kJ^2; 0.001
// everywhere with justrelu) and covlnk[i][j] = sum_k nu_ik varlna_k nu_jk.
void reactioncov(covmatrix& covh, covmatrix& covlnk);

// 95% limit of the fit (sqrt of the MSWD) for n reactions.
real fitlimit(int16 n);

struct avpresult {
  real avp = 0, sd = 0, fit = 0;  // kbar, kbar, sqrt(MSWD); all 0 when none was found
};

// Average pressure at temperature t (K) and fluid x(H2O) xh, x(CO2) xc from
// the reactions 1..nreact and the null reactions in use (avnull), with the
// current activities: the least squares of the reactions' dG + RT ln K at
// one pressure, each reaction linearised at the average (first at its own
// pressure, then again at the average until it settles), so that every
// independent set of the same reactions gives it. Unless quiet, at the
// middle temperature of tlist it takes the path through the singular value
// decomposition and prints the diagnostics of each end-member (of the
// reactions as linearised at the average); that path also takes null
// reactions and a covariance of the pressures that is not positive
// definite. A combination of the data with no uncertainty that would fix
// the pressure stops the run naming its reactions.
// A reaction without a pressure in the P window gives no average, with a
// line saying so unless sayoutside is false (the trials of an activity update).
avpresult calcavP(bool quiet, real xh, real xc, real t, bool sayoutside = true);

// Least squares of the data p[1..n] = coef[i] P + errors (coef all 1 when
// not given: p the pressures) on the design matrix B (rows 1..nrows, columns
// 1..n) in svdu, with B^T B the covariance of the data: the average, its sd
// and fit, and per row j its normalised residual e*, hat value, leverage hx
// in the column space of B and weight c. Singular values of B below 1e-12 of
// the largest count as 0. The data of the design, ndata, are as many as the
// singular values kept, those of coefficient 0 among them (a null reaction
// says nothing of P, but its misclosure is a draw of its error like any
// datum's); with nzero data of misfit 0 outside the design the fit takes
// dof = ndata + nzero - 1 degrees of freedom (0 with one datum). ok is false
// when the average cannot be formed (no weight left).
constexpr int maxlsqrows = 2 * maxem;
struct lsqfit {
  bool ok = false;
  int16 ndata = 0, dof = 0;
  real avp = 0, sd = 0, fit = 0;
  real q = 0, szz = 0;  // sum of squared residuals, sum of z^2
  real e[maxlsqrows + 1], hat[maxlsqrows + 1], hx[maxlsqrows + 1], c[maxlsqrows + 1];
};
void lsqdiagnostics(int16 nrows, int16 n, const real* p, lsqfit& f, const real* coef = nullptr,
                    int16 nzero = 0);
// The average, sd and fit when the uncertainty of the datum of row j is
// doubled.
avpresult doubled(const lsqfit& f, int16 j);

// Makes explicit each null reaction (dG 0 at every P and T) that a
// combination of reactions 1..nreact forms: it joins avnull, named like the
// ones the generator meets, and the last reaction of the combination leaves
// the set, which spans what it spanned.
void revealnullreactions();

// The average pressures over tlist with the activity updates, and their table.
void avP();
// The end-members of an activity update whose a-x model puts their
// activity outside 0 < a <= 1, which the update replaces by 0.999: their
// places in the run list and the model's activities.
struct replacedactivities {
  int16 n = 0;
  int16 em[maxem + 1];
  real a[maxem + 1];
};
// act, sdact of the run's solution-phase end-members at p (kbar) and t (K)
// from their phases' a-x relations, then lnk of every reaction; the
// activities that were replaced.
replacedactivities updateactivity(real p, real t);
// Entries of the run list that are end-members of solution phases.
int16 solutionentries();

// The data of the calculation: activities, covariances, the reaction set
// and each reaction's linearised thermodynamics at (curp, curt).
void printrockdata();
// The same as lists on the drawing-program file.
void printrocklists();

}  // namespace pg
