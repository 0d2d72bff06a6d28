// The reaction engine: sets of reactions among the end-members of a
// calculation in exact integer arithmetic, the window tests that keep those a
// calculation needs, the one-variable search for the P or T of a reaction
// with its uncertainty, and reaction algebra in reals for phases of variable
// composition. What other folders call and the state the drivers read.
//
// Units: P in kbar, T in K, energies in kJ. A reaction is a row of r:
// negative coefficients on the left (reactants), positive on the right.
#pragma once

#include <array>
#include <string>

#include "common/pgglobal.hpp"

namespace pg {

constexpr int maxreactset = 600;  // end-member sets of formed reactions
constexpr int maxint = 200;       // intersections
constexpr int maxexclass = 32767; // excluded assemblages: every one a run finds, to the reach of their count
constexpr int maxindreact = 20;   // independent reactions of an average-pressure run
constexpr int maxavpem = 90;      // end-members of an average-pressure run

// ---- state of the last reaction set (kept until the next calcre) -----------------------------
// Activity term sum(nu ln a) of each reaction.
inline real lnk[maxreact + 1];
// Size of each reaction from allreactions: divides its residual in the equilibrium equations.
inline int16 rdiv[maxreact + 1];
// Text of each reaction, as "3)  2A + B = C".
inline lstring rtext[maxreact + 1];
// End-member set of every formed reaction; in table and phase-diagram runs
// entry i is that of reaction i.
inline longint2 reactset[maxreactset + 1];
inline int16 nreactset = 0;
// Intersections: sets of end-members within which at least three reactions lie.
inline int16 nint = 0;
inline int16 nrint[maxint + 1];              // reactions of each
inline int16 intreact[maxint + 1][maxem + 1];  // their numbers, increasing
inline longint2 intset[maxint + 1];          // the union of their end-member sets
// Excluded assemblages (nexclass of them); excluded end-members are exclem.
inline longint2 exclass[maxexclass + 1];
// Average pressure: fewer independent reactions than expected were found.
inline bool incompleteset = false;
// Variance of ln a of each end-member (calcvarlna).
inline emvector varlna;
// Average pressure: the reactions of the independent set whose dG is 0 at
// every P and T. They give no pressure, but their enthalpies' uncertainty is
// that of the end-members the other reactions share, so the average keeps
// them (kept until the next set is formed).
struct nullreactionset {
  int16 n = 0;
  int16 r[maxindreact + 1][maxem + 1];
};
inline nullreactionset avnull;

// ---- reaction sets ----------------------------------------------------------------------------
// Forms reactions among end-members 1..nemx into r and nreact: in table runs
// every reaction of a minimal set, in phase-diagram runs those crossing the
// window with the intersections, in average-pressure runs an independent set
// in the P window within maxsd. done: see the generator.
void calcre(bool& done);
// One independent set among all end-members 1..nem from the null space of
// c; rdiv set; listed on the initial-tables and drawing-program files by
// incnler and smath. True when there is at least one reaction.
bool allreactions();
// The same set into r and nreact, and nothing else: no sizes, no listing.
int16 nullreactions();
// The composition matrix on the intermediate-results file, as a table and a list.
void printcmatrix();
// Drops the reactions that hold an excluded end-member or assemblage and
// renumbers reactions and intersections; with maketexts rebuilds rtext.
void purgereactions(bool maketexts);
// rtext[k] from row k of r, activity labels in place of their end-members' names.
void makertext(int16 k);

// ---- window tests ----------------------------------------------------------------------------
// Element k: dG < 0 at corner k of the window.
using g4vector = std::array<bool, 5>;
struct windowtest {
  bool in = false;
  g4vector signs{};
};
// Whether the line of reaction rxn crosses the window of the diagram type.
windowtest inPTXwindow(int16 rxn);
struct rockwindowtest {
  bool in = false;
  real sd = 1000;  // sd of the first pressure at curt (kbar), 1000 when out
};
// Whether the pressure of reaction nreact lies in the P window at both ends of
// the T window (or at curt when that window is one temperature).
rockwindowtest inrockwindow();
// a <= 0 and b <= 0, or a >= 0 and b >= 0.
bool samesign(real a, real b);
// The relative size below which two values of a variable differ by rounding only.
constexpr real roundingscale = 1e-10L;

// ---- one reaction: where dG = 0 inside the window ----------------------------------------------
// Up to two solutions x1 >= x2 with dG/dP and dG/dT at each; outside the
// window they are 1e21 (none or failed), -1e21 (no second), low - 1 or
// high + 1 (beyond that end), with derivatives 0. Accept a solution only
// after inrange.
struct rootpair {
  real x1 = 0, x2 = 0;
  real dgdp1 = 0, dgdp2 = 0, dgdt1 = 0, dgdt2 = 0;
};
// usestart: s.x1 brings the start; a start outside the window gives 1e21 and
// -1e21 and leaves the derivatives as they were.
void reactiont(int16 rxn, bool usestart, rootpair& s, real P, real xCO2, real xH2O);  // T, K
void reactionp(int16 rxn, bool usestart, rootpair& s, real T, real xCO2, real xH2O);  // P, kbar
// The step below which the search for T or P stops at x: 10^(-1-tdec) K, or
// 10^(-1-pdec) kbar, relative above 1 kbar; below 0.1 kbar a tenth of the
// last decimal the pressure prints with (10^-4 kbar below 0.1, 10^-5 below
// 0.01 with pdec 1), so that a P near 0 is found to its printed digits.
real steptolerance(findtype kind, real x);

// ---- uncertainty, ln K, orientation ---------------------------------------------------------------
// Solutions with their standard deviations from the enthalpy covariance and
// varlna, and the slope dT/dP of the line (1e20 where dG does not change with
// T). A solution outside the window has sd 1e31 and leaves its slope as it was.
struct rootsd {
  real x1 = 0, x2 = 0, sd1 = 0, sd2 = 0, dtdp1 = 0, dtdp2 = 0;
};
void reactionpsd(int16 rxn, rootsd& s, real T, real xCO2, real xH2O);
void reactiontsd(int16 rxn, rootsd& s, real P, real xCO2, real xH2O);
// varlna[e] = (sdact/act)^2 for 0 < act < 1, else 0 (all 0 in type 1).
void calcvarlna();
// lnk of every reaction 1..nreact.
void calcalllnk();
// Turns reaction rxn so that its products lie one step up the diagram's
// calculated variable from the given point on its line (type 3 only).
void turnreaction(int16 rxn, real P, real T, real xCO2, real xH2O, real lna, real mu);

// ---- reaction algebra among phases of variable composition ------------------------------------------
// Rows are components, columns phases; at most maxcomp rows.
using realcmatrix = std::array<emvector, maxcomp + 1>;
// Composition (per component, amounts over cdiv) of solution phase `phase`
// whose variables start at position `base` of x.
void phasecomp(int16 phase, int16 base, const real* x, real* comp);
// Coefficients coef[1..ncol] of the vanishing combination of the columns of
// m, the column pivoted last having -1; coef[ncol+1..nem] = 0.
void realreaction(const realcmatrix& m, int16 nrow, int16 ncol, emvector& coef);
// "B + C = 2A": small whole coefficients from the real ones.
std::string reactiontext(const emvector& coef, const namestrings& names, int16 n);

}  // namespace pg
