// Expressions in the compositional variables of a solution phase (termtype):
// evaluation, printing, simplification for removed variables, derivatives and
// the linear limit rows that keep multi-variable factors non-negative.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "thermo/phaserec.hpp"

namespace pg {

// Value of t. Variable k of t is read from x[k + offset - 1]; x is counted
// from 1 as every vector of the program (x[0] unused when offset is 1).
real calcterm(const termtype& t, const real* x, int offset);
template <std::size_t N>
inline real calcterm(const termtype& t, const std::array<real, N>& x, int offset) {
  return calcterm(t, x.data(), offset);
}

// True when every site fraction of solution phase `phase`, at the current
// values of its variables, is above 0 (also when it has none).
bool sfpositive(int phase);

// Short name of a variable as used in expressions: p(py) -> py, x(opx) -> x,
// a name without brackets is its own short name. Cut to 20 characters.
sstring shortvarname(std::string_view name);

// The short name of each variable 1..nvar of a phase (filled only when the
// phase has more than one end-member). Element 0 unused.
using varnamelist = std::array<std::string, maxssvar + 1>;
void shortvarnames(int phase, varnamelist& names);

// Writes "   name = expression" as one line (through line1) to the channels
// of mask.
void printterm(const termtype& t, std::string_view name, int phase, bitset mask);

// Flags by variable number, 1..15.
using varflags = arr1<bool, maxssvar>;

// Simplifies t in place for the removed variables; true when no summand is
// left.
bool simplifyterm(const varflags& removed, termtype& t);

// The value num/den of a variable held on a face of a phase (den > 0).
struct heldvalue {
  int16 num = 0, den = 1;
};
using heldvalues = arr1<heldvalue, maxssvar>;

// Puts the values of the held variables into t in place: their terms join
// the constants of their factors; a factor left without variables becomes its
// constant, and with a constant of 0 its summand vanishes. vanished: no
// summand is left. False when a constant does not fit 16 bits (t is then
// not usable).
bool substituteterm(const varflags& held, const heldvalues& value, termtype& t, bool& vanished);

// d[v] := dt/d(variable v), v = 1..n, by the product rule on the linear
// factors.
void diffterm(const termtype& t, int n, difftermtype& d);

// Adds the limit row of factor j of summand s of t (n entries: n-1 variable
// coefficients and the constant) when that row is new.
void addvarlim(const termtype& t, int s, int j, int16& nvl, varlimtype& num, varlimtype& den,
               int n);

}  // namespace pg
