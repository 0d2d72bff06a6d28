// Fixed capacities of the program's tables. The Mac build differs only in the
// number of end-members of a calculation (PG_MAXEM = 200 instead of 220).
#pragma once

#ifndef PG_MAXEM
#define PG_MAXEM 220
#endif
#ifndef PG_VARIANT
#define PG_VARIANT "linux"
#endif

namespace pg {

constexpr int maxem = PG_MAXEM;    // end-members in one calculation
constexpr int maxdsem = 300;       // end-members in the dataset
constexpr int maxss = 80;          // solution phases
constexpr int maxcomp = 19;        // components (oxides)
constexpr int maxreact = 150;      // reactions
constexpr int maxeq = 74;          // equations (unknowns) of one equilibrium
constexpr int maxgrid = 400;       // points of the Gibbs energy minimisation grid
constexpr int maxexpt = 1200;      // experiments of the least-squares run
constexpr int maxwords = 220;      // words of one input line
constexpr int maxreals = 40;       // values of a list of reals
constexpr int maxtd = 30;          // thermodynamic parameters per end-member
constexpr int maxbit = 30;         // highest element of a bitset
constexpr int sslen = 20;          // names, words, suffixes
constexpr int linelen = 255;       // texts and lines
constexpr int linemark = 250;      // characters in use of a built line

constexpr const char* variantname = PG_VARIANT;

}  // namespace pg
