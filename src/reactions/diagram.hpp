// Inside the reaction engine: the end-member phase diagram (calculation type
// 3). Every reaction among the chosen end-members is solved for the
// calculated variable (P or T) over the grid of the other variable (P, T,
// x(CO2), an activity or a chemical potential), tabulated with its
// uncertainty, and, in a Schreinemakers analysis, intersected with the
// others to give the invariant points and the stable side of each reaction
// around them. Not for other folders.
//
// Units: P in kbar, T in K, energies in kJ.
#pragma once

#include <string_view>

#include "control/variables.hpp"
#include "reactions/reactions.hpp"

namespace pg {

// Most reactions an intersection may hold for the invariant-point search.
constexpr int maxintreact = 21;

// The variable solved for along each reaction: findp or findt.
inline findtype ptxfind = findp;
// The window of the calculated variable as it was before enlargewindow.
inline real savetlow = 0, savethigh = 0, saveplow = 0, savephigh = 0;
// First and second solution of each reaction at each grid point, in the
// unit of the calculated variable; a missing second solution is -1e21.
// Where both exist the first is the smaller.
inline real ptxsol1[maxreact + 1][maxlist + 1];
inline real ptxsol2[maxreact + 1][maxlist + 1];

// Widens the window of the calculated variable for a search (P by 5 kbar
// each way within pmin..1500, T by 300 K down and 400 K up within
// 283..3000) and puts it back. Every enlargewindow is paired with a
// restorewindow of the same variable.
void enlargewindow(calcvariabletype cv);
void restorewindow(calcvariabletype cv);

// The conditions at a point of the diagram.
struct ptxpoint {
  real P = 0, T = 0, xco2 = 0, xh2o = 0, lna = 0, mu = 0;
};
// The point where the other variable (held along a reaction line) has the
// value `other` and the calculated one `calc`; the rest from curp, curt,
// xco2 and xh2o, and lna and mu 0 in diagrams without that axis.
ptxpoint setiptx(real other, real calc);
// The diagram's third variable of the point into the last end-member's row
// (activity and chemical-potential diagrams only).
void setaxisvalue(const ptxpoint& p);
// The reaction solved for the calculated variable at the point's conditions
// (the axis value set first); with usestart the search starts from `start`.
rootpair solveat(int16 rxn, const ptxpoint& p, bool usestart, real start);
// dG of the reaction at the point (axis value set first), with its derivatives.
struct dgvalue {
  real g = 0, dgdp = 0, dgdt = 0;
};
dgvalue dgat(int16 rxn, const ptxpoint& p);

real roundingof(real v);  // roundingscale of |v|
// How far one more Newton step would move y, a value of the calculated
// variable solved for reaction rxn where the other variable is `other`: the
// accuracy y was solved to (0 where dG does not change along the calculated
// variable). Units of the calculated variable.
real newtoncorrection(int16 rxn, real other, real y);
// Whether y, solved for reaction rxn at `other`, lies on the value e (a
// window's end) within the accuracy it was solved to: y one Newton step
// further on is within that step, or within rounding, of e. A value farther
// from e than the search's step tolerance is not looked at.
bool solvedat(int16 rxn, real other, real y, real e);
// The end of the calculated variable's window [lo, hi] that y lies on by
// solvedat when it lies just outside it; y itself otherwise.
real ontowindowend(int16 rxn, real other, real y, real lo, real hi);

// The grid of the other variable: its size and its value at point g.
int16 gridsize(std::string_view procname);
real gridvalue(int16 g);

// The activities that are not 1 (all but those of H2O, CO2 and the activity
// axis): "Unit activities" when there are none, a list of up to three, else
// the table of every end-member but H2O and CO2. Refreshes varlna.
void activitytable();

// The univariant table: every reaction solved over the grid into ptxsol1 and
// ptxsol2, printed at a dozen points at most with its uncertainty; in
// diagrams without an activity or mu axis the linearised thermodynamics first.
void ptxtable();

// Convergence tolerances of the invariant-point refinement.
struct tolerances {
  real other = 0, calc = 0;
};
tolerances setlim();
// Uncertainties of an invariant point of a P-T diagram from the first two
// reactions that fixed it.
struct pointsd {
  real sdP = 0, sdT = 0, cor = 0;
};
pointsd intersectionptx(int16 ra, int16 rb, real other, real calc);
// The invariant points of the intersections, with the stability around
// them and the reactions that belong to no printed point.
void intersections();

// Whether intersection k is stable at the point: no other reaction has its
// unstable side inside the end-members of the intersection.
bool assemblagestable(int16 k, real other, real calc);
// The state of one printed invariant point, for its heading and table.
struct invariantpoint {
  int16 k = 0;  // intersection
  real other = 0, calc = 0;
  bool stable = false;
};
void printheader(const invariantpoint& pt);
// Stable or metastable, at its first point in the window, of every reaction
// whose involved flag is false.
void rstable(const bool* involved);

}  // namespace pg
