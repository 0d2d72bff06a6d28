// The a-x file reader and what it sets up: the single-phase and solution-phase
// records (phaserec.hpp), the built-in fluid species, the compositions of the
// phases' end-members and the printers of the models.
#pragma once

#include <string>
#include <string_view>

#include "common/settings.hpp"

#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

// ---- reading the a-x file ---------------------------------------------------------------
// Reads "pg-" + axfilesuffix + ".txt" ("ds-ax" + lsqaxsuffix + ".txt" in the
// least-squares run) into prec0[1..npure] and prec1[1..nss], checks and sets
// up every model, resolves the script's names against the models, contracts
// phases whose variables start at 0 and builds derivatives and limit rows.
// Any error stops the run through bombout.
void setupphases();
// The starting guess that the a-x file gives variable `var` of the solution
// phase of that name (a script's guesses replace the phase's own); false
// where the file gives none (a phase or variable the script made).
bool axguess(const sstring& phase, const sstring& var, real& value);
// The line of the a-x file where the solution phase of that name starts; 0
// for a phase the file does not give.
long axphaseline(const sstring& name);

// `face` becomes solution phase `from` on a face of its composition space:
// the held variables take the given values, the end-members and site
// fractions that vanish there go, and the derivatives and limit rows are
// made for what is left. False when that is no consistent model (one
// variable fewer than end-members, every kept activity on kept site
// fractions, constants within 16 bits); `face` is then unusable.
bool contractface(ptype1& face, const ptype1& from, const varflags& held, const heldvalues& value);

// Position of a name among the dataset names dsname[1..nemds]; false and
// pos = 0 when absent.
bool finddsname(std::string_view name, int16& pos);
// Stops the run when the name is not a dataset end-member.
void checkdsname(std::string_view name);
// The option code of a word of the a-x file ("gamma" 1 ... "exclude" 7), 0
// for any other word.
int16 infocode(std::string_view word);

// Stops the run: the van Laar size of end-member j of ph has come to `size`,
// 0 or below, at P (kbar) and T (K); a size is a volume and must be above 0.
[[noreturn]] void badvanlaarsize(const ptype1& ph, int16 j, real size, real P, real T);

// The a-x suffix of the least-squares preferences (set by that run).
inline sstring lsqaxsuffix;

// Default uncertainty of activities: the reader sets the three parameters to
// 0; the phase choice gives them their values.
inline real defsdafactor = 0, defsdafloor = 0, defsdarel = 0;
// Default uncertainty of an interaction parameter W (kJ) before the per-phase
// scaling by the number of mixing sites.
inline real sdwdefaultvalue = 2.0L;

// ---- the mixed-fluid model --------------------------------------------------------------
constexpr int maxfluidsp = 12;
inline int16 nfluidsp = 8;
inline sstring fluidsp[maxfluidsp + 1];               // H2O CO2 CH4 CO H2 O2 H2S S2
inline real fluidpc[maxfluidsp + 1], fluidtc[maxfluidsp + 1];  // kbar, K
inline real fluidw[maxfluidsp + 1][maxfluidsp + 1];  // kJ
// Fills the table above with its built-in values.
void setfluidtables();

// The built-in fluid and aqueous species, and the single phases without oxygen.
constexpr int nfluidspecies = 33;
extern const char* const fluidspecies[nfluidspecies + 1];
constexpr int nnooxygen = 13;
extern const char* const nooxygenphases[nnooxygen + 1];
bool isfluidspecies(std::string_view name);

// ---- Monte Carlo names ------------------------------------------------------------------
// A parameter of a Monte Carlo or mccorr line as the script writes it:
// its (first) phase, the parameter and its letter of term ("ol W(fo,fa)a").
std::string mcparamtext(const mcparamtype& p);
// Stops the run for a name of a Monte Carlo or mccorr line that matches
// nothing: the script and its line (on standard error too), the line as
// written (`line`) and why (`why`).
[[noreturn]] void mcnamestop(int32 scriptline, std::string_view line, std::string_view why);

// The solution-phase numbers of the items of each samecoding line.
inline int16 samecodeidx[8 + 1][10 + 1];
// Fills samecodeidx from the solution phases now in the tables, each line
// compacted to its items that are among them.
void samecodingnumbers();

// ---- compositions of the phases' end-members ------------------------------------------------
// The component counts of the whole system, kept for the equilibrium
// calculation when later steps project components away.
inline int16 ncx0 = 0, ncomp0 = 0;
// Gives every end-member of every phase its composition from the columns of c
// (plain end-members) or as the combination of its constituents' columns
// (made end-members), rebuilds c with one column per phase end-member
// (solution phases first, in phase order, then single phases), drops the
// components no end-member carries and rescales rows so that made end-members
// stay whole numbers in units of 1/cdiv.
void makeemc();
// Atoms (like6) or bulk oxide units of an end-member: em > 0 end-member em of
// solution phase `phase`, em <= 0 single phase `phase`.
real countox(int16 phase, int16 em, const icvector& comp);

// ---- printers --------------------------------------------------------------------------------
// The long listing of a solution phase's model (initial tables; intermediate
// results in the least-squares run).
void printaxmodel(int16 phase);
// The compact listing on console, main output and log.
void printaxsummary(int16 phase);

}  // namespace pg
