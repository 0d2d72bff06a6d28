// Inside the reaction engine: the state of one run of the reaction-set
// generator and the steps that its files share. Not for other folders.
#pragma once

#include "numeric/numeric.hpp"
#include "reactions/reactions.hpp"

namespace pg {

// The generator's state, reset by every calcre.
struct generatorstate {
  // the current chemical subsystem: its end-members and the rank of their compositions
  int16 nmax = 0, rankc = 0;
  // average pressure: reactions expected in all, found, sought and already
  // present in the subsystem
  int16 nindreact = 0, nfound = 0, ntarget = 0, nhave = 0;
  bool subsysshown = false;
  int16 progcol = 0;  // column of the progress characters
  bool reactlimit = false, intlimit = false;
  bool singletwindow = false;  // average pressure: the T window is one temperature
  // average pressure: the kept reactions reduced against the earlier ones, and
  // the first end-member of each reduced row
  int32 indrow[maxindreact + 2][maxem + 1];
  int16 indpiv[maxindreact + 2];
  // reactions whose dG vanishes: kept while the set is searched (they stand
  // in the independence test and in the stored sets, so that no candidate
  // forms them again) and taken out of it at the end
  bool null[maxreact + 1];
};
inline generatorstate gen;

// The set of the end-members marked in marks[1..n].
longint2 setof(const bemvector& marks, int16 n);

// The diagram's third variable in the row of the last end-member, which
// carries it: an activity value (ln a, or log a with setloga) sets its
// entropy, a chemical potential (kJ) its enthalpy.
void setlnavalue(real a);
void setmuvalue(real mu);

// Whether dG of reaction rxn is 0, within the rounding of its end-members'
// G, at the four corners of the P-T window (at the current fluid and third
// variable): the data of its end-members cancel, so that it has no P or T
// of its own.
bool nullreaction(int16 rxn);
// The line that says reaction rxn is left out, and why.
void reportnull(int16 rxn);
// Average pressure: the reactions marked in null[1..nreact] become the set
// of null reactions (avnull), before they are taken out of r.
void keepnullreactions(const bool* null);
// Takes the reactions marked in drop[1..nreact] out of r and lnk, the
// others keeping their order (newnumber[m], when given, gets the new number
// of each kept m); returns how many were taken out.
int16 dropreactions(const bool* drop, int16* newnumber = nullptr);

// sum(nu ln a) over the end-members of reaction rxn.
real sumlna(int16 rxn);

// One progress character on the console and log, a line end every 80 columns.
void progresschar(char ch);

// Marks in chosen the end-members of subems at the 1-based positions
// pos[1..npos] (counted among the marked ones up to nemx). True when the
// chosen set holds an excluded end-member, contains an excluded assemblage or
// contains `sets`[1..nsets] of an earlier reaction or intersection.
bool skipcandidate(const combvector& pos, int16 npos, const bemvector& subems, bemvector& chosen,
                   const longint2* sets, int16 nsets);

// Forms the reaction among the chosen end-members of the k components marked
// in subcomps, stores it as reaction nreact + 1 and keeps or drops it by the
// calculation type; chosen then marks the end-members of the reaction.
void re(int16 k, const bemvector& subcomps, const bemvector& subems, bemvector& chosen);

// Average pressure: how many reactions the subsystem of the end-members
// marked in subems (of k components) can still add to the independent set;
// sets ntarget, nhave (its kept reactions) and nfound. True when some.
bool calclnir(const bemvector& subems, int16 k);

// Average pressure: whether reaction nreact is independent of the kept ones
// 1..nreact-1 (their rows reduced in indrow); records its reduced row when
// it is. chosen names the candidate in messages.
bool newindr(const bemvector& chosen);

// Records the chosen set as an intersection when three or more reactions lie in it.
void addintersection(const bemvector& chosen);

}  // namespace pg
