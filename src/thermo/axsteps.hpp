// The steps of setupphases after the phase loop, shared by the files of the
// a-x reader (not for use elsewhere).
#pragma once

#include <string>

#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

// " (max = n) ", the tail of messages about a count that is too large.
std::string axmaxstring(int n);
// Pair number of end-members i < j among n: (1,2) is 1, (1,3) 2, ..., (2,3) n.
int pairnumber(int i, int j, int n);
// Whole number as text.
std::string axwhole(int n);

// A stop from now on names the line of the a-x file where the solution phase
// of that name begins (none for a phase the script made).
void placeatphase(const sstring& name);
// The same at the line of the starting guess of variable `var` of that
// phase, where the file gives it; else where the phase begins.
void placeatguess(const sstring& name, const sstring& var);

// After the whole file, in the order setupphases calls them.
void dqfcompletion();
// A script line that sets a DQF term of a solution end-member whose a-x line
// declares none: the end-member gets the DQF 0 that `DQF 0 0 0` would
// declare, acting at the state of order the dataset gives it, so that the
// term set reaches its G (not in a refit, whose made end-members take no
// DQF).
void declaredqf(emrec& e);
void resolvescriptnames();         // Monte Carlo lines ... starting guesses
void contractphases();             // contraction of phases starting at 0, Monte Carlo re-numbering
void batchphases();                // boiled phases of batches and the two summaries
void derivatives();
void limitsandscaling();
void fluidphases();
void limitrows();
void sfatstartingguesses();
void proportionsatstartingguesses();
void pureendmemberchecks();

// Contracts solution phase `phase` for the variables whose value is 0.
void contractphase(int phase);

// Integer arithmetic of the reader that must stay within 16 bits: stops with
// a message naming `what` when a result does not fit.
int16 fit16(long long v, std::string_view procname, std::string_view what);
// Least common multiple of q[1..n] (all >= 1).
int16 lcm16(const int16* q, int n, std::string_view procname, std::string_view what);

}  // namespace pg
