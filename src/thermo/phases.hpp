// The run end-member list of calculation types 0, 2 and 3: the phases the user
// chooses are taken apart into their end-members, with compositions (c, cdiv),
// thermodynamic rows (td), enthalpy covariances (cov), activities (act, sdact);
// components that do not tell end-members apart are dropped; in end-member
// phase diagrams the fluid and the phases in excess are settled last.
#pragma once

#include "common/pgglobal.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

// Lowest row of td and emname that holds a constituent copied there for a
// made end-member (setupemtd); maxem + 1 when none. Rows of the run list must
// stay below it.
inline int16 firstappended = maxem + 1;

// End-members in excess in an end-member phase diagram (the last nexcess of
// the run list); 0 until inexcess has run.
inline int16 nexcess = 0;

// The phase choice: lists the phases, reads the choice, extracts the
// end-members with their data and covariances, and (types 2 and 3) asks the
// P and T of the a-x relations and sets act and sdact.
void extractem();

// Compacts the phase tables by omit (solution phases 1..nss, then single
// phase p at nss + p; true leaves the phase out) and sets emname[1..nem] to
// the dataset end-members that the kept phases need, each name once.
void makename(const bemvector& omit);

// Drops components carried by no end-member, and end-members that alone carry
// a component (reported "<name> excluded"), until every component has two
// carriers; fewer than 2 end-members left stops the run.
void clean();

// Thermodynamic row (tdv) and covariance row (covrow) of every end-member of
// every phase; rebuilds cov over the phase end-members and sets nem to their
// number. Made end-members are built from their constituents (DQF, ordering).
void setupemtd();

// Fluid, axis variable and phases in excess of an end-member phase diagram:
// moves the excess end-members to the end of the list and projects c.
void inexcess();

// Row k of the run list (emname, column k of c over ncomp, row k of td) from
// a phase end-member's record. A made end-member of the new dataset forms
// keeps H, S, V (its increments) and the link to its definition (solution
// phase `phase`, end-member em; or single phase em with phase 0), which the
// Gibbs energy follows; any other keeps its terms up to the ordering terms.
void setemrow(int16 k, const sstring& name, const icvector& comp, const tdvector& tdv, bool made, int16 phase,
              int16 em);
// The data row of such an end-member (row[1..maxtd]).
void settdrow(real* row, const tdvector& tdv, bool made, int16 phase, int16 em);

// Looks a phase name up in list[1..nph]; unless silent, a missing name may be
// corrected once at the console.
bool checkname(sstring& name, const strings& list, bool silent, int16& pos);

}  // namespace pg
