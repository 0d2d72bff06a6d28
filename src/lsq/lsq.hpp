// The procedures of the least-squares refinement ("refit") that its parts
// call across files; the records and arrays are in lsq/refit.hpp. The main
// program's calls (setuprefit, dorefit, closerefit) are in control/drivers.hpp.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "lsq/refit.hpp"

namespace pg {

// ---- preferences ------------------------------------------------------------------------------
// Defaults, then "ds-prefs.txt".
void readrefitprefs();

// ---- the end-member file and the a-x models -----------------------------------------------------
// Reads the open end-member file (datafile, named lastfilename) into tda;
// sets ntda, nemds, dsname, dsmode and dsfilename.
void readth();
// Reads the a-x file into solution-phase records 5.., keeping 1..4 as working records.
void readax();
// Number of a name among the run's end-members dsname[1..nemds], 0 when absent;
// with mustfind an absent name stops the run.
int16 posinphname(std::string_view name, bool mustfind);
// The six special positions (H2O, crd, CO2, fcrd, O2, S2) in list[1..n], a list
// of end-member numbers (entries not above 0 are skipped).
void setspecialems(const int16* list, int16 n);
// The td row (1..30) of an end-member record, as the Gibbs energy reads it
// under the current dsmode; positions 18, 19 and 26 to 30 are left alone.
void tdrowof(const tdrec& t, real* row);

// ---- the experiments file -----------------------------------------------------------------------
// Reads the end-member, a-x and experiments files and makes the calorimetry rows.
void readxy();
// An enthalpy to be fitted (sd 99 or more) that no row uses leaves the least
// squares without a solution: the run stops before any solve, naming each
// such end-member, where its enthalpy is written, and the cure.
void checkfreeenthalpies();
// Row q of the problem starts with no end-member in it.
void clearrow(int16 q);
// Heat content (kJ) of an end-member from 298.15 K to T (K): the heat
// capacity integral plus its Bragg-Williams or Landau ordering term.
real heatcontent(const tdrec& t, real T);
// The reaction as text: terms of negative coefficient, " = ", the others;
// a coefficient of magnitude 1 is left out; names are dsname[pos[i]].
std::string xpreactiontext(const int16* coef, const int16* pos, int16 n);
// What is wrong with the coefficients coef[1..n] of the end-members em[1..n]
// (numbers in tda) as a reaction: "" when they balance exactly every element
// of the end-member file's compositions, each amount as what it stands for
// (simplefraction: 0.3333 a third, 0.3340 as written); otherwise that they
// cancel (no end-member is left with a coefficient) or which elements they
// leave over, products less reactants ("the coefficients -1 2 of fo rw do
// not balance: ...").
std::string reactionfault(const int16* coef, const int16* em, int16 n);
// The order of the elements of a formula, by element code: Na K Ca Mg Fe Mn
// Ni Zr Cu Cr Al Ti Si C H S Cl O e.
inline constexpr int16 formulaorder[maxcomp] = {8, 9, 7, 5, 4, 6, 15, 16, 18, 19, 3, 2, 1, 12, 11, 17, 13, 10, 14};

// ---- brackets of one record --------------------------------------------------------------------------
// tpair and ppair of every bracket.
void setbracketpairs(int16 s);
// The pairs in P alone, as the bracket lines are read: a pair in P is solved
// once for P at its T from the first solve on. A pair in T, solved at each
// of its lines, gives the pair's point at both (they share its P), so it is
// first paired by the assembly.
void setbracketpairsinP(int16 s);
// Gibbs energy of reaction of record s (kJ) at P (kbar), T (K) and fluid x(CO2).
real xpreactiondg(int16 s, real P, real T, real xco2br);
// A = dG + RT lnq at a bracket's x(CO2) and lnq, with forward differences by P and T.
struct affinityval {
  real A, dAdP, dAdT;
};
affinityval xpaffinity(int16 s, int16 br, real P, real T);
// H* = dh - A at the bracket, with its derivatives.
struct hstarval {
  real h, dhdP, dhdT;
};
hstarval brackethstar(int16 s, int16 br);
// setbracketpairs, then hstar and sdhstar of every bracket.
void bracketshstar(int16 s);
// The interval of enthalpy of reaction of the record (inverted, wsum, tmin,
// hlow, hhigh, hclass, gap, sdmean). False when the brackets cannot make one
// (all of one code, or without uncertainty): a used record stops the run, an
// unused one is left without interval.
bool bracketinterval(int16 s);
// For the report: a record whose codes are read inverted is taken the other
// way round (reversed): the brackets of each pair swapped and every code
// inverted, as its tables show it.
void turnforreport(int16 s);
// The row value y and its sd from the interval.
struct rowval {
  real y, sd;
};
rowval xprowvalue(const xprec& e);
// Equilibrium T (K) or P (kbar) of the record's reaction at the bracket's
// other conditions, by Newton steps; 136.5 K or 0.005 kbar and zero
// derivatives when it fails.
struct xpsolution {
  real value, dAdP, dAdT;
};
xpsolution xptemperature(int16 s, int16 br);
xpsolution xppressure(int16 s, int16 br);

// ---- experiment equilibria ----------------------------------------------------------------------
// Sets the calculation mode for the borrowed phase-diagram machinery and
// puts the old one back.
struct modeguard {
  calcmodetype saved = cmode;
  explicit modeguard(calcmodetype m) { cmode = m; }
  ~modeguard() { cmode = saved; }
  modeguard(const modeguard&) = delete;
  modeguard& operator=(const modeguard&) = delete;
};
// The phases of experiment s in the working records, with its end-members'
// compositions (each amount as what it stands for: simplefraction), the
// composition matrix and the td rows.
void setupxpphases(int16 s);
emvector bracketaxp(int16 phase, const eqvector& x, real P, real T);
void calcaxp(int16 s, int16 br);
// What calcass left unsolved: the brackets it gave the solver in vain
// (their calculated P 0 and T 273 K, their compositions as they were), each
// with whether P was sought (a pair at one T) or T. None when the phases
// leave the equilibrium a variance its word does not fit: that is said
// apart (saykindword) and no bracket goes to the solver.
struct assunsolved {
  int16 count = 0;
  int16 br[maxnb + 1]{};
  bool solvep[maxnb + 1]{};
};
// Solves the brackets of record s: mode 2 for T (or P for a pair at one T),
// mode 3 the compositions at the brackets' P and T; with print its table.
// A floating-point stop names the experiment and the P and T of the bracket
// being solved.
assunsolved calcass(int16 s, int16 mode, bool print);
// The same with the solver of the run's problem given (nle's result code;
// the run's own is the equilibria's nle).
assunsolved calcass(int16 s, int16 mode, bool print, int16 (*solve)());
// Mode 2 without a line: no table, and no line for phases that leave the
// equilibrium a variance it does not solve (its brackets left unsolved all
// the same).
assunsolved calcassquietly(int16 s);
// The window of calcass from the brackets (P kbar, T K).
struct asswindow {
  real pmin, pmax, tmin, tmax;
};
asswindow calcasswindow(const xprec& e);
// The table line of bracket br with the solver's unknowns xv[1..n] (P, T, then
// the compositions) as they stand.
std::string printbracket(int16 s, int16 br, int16 mode, const real* xv, int16 n);
// The table line of a bracket the solver did not solve (solving for P or T).
std::string notconvergedline(int16 mode, bool solvep, real P, real T, const asswindow& w);
// The line of an experiment whose phases leave it a variance v that its kind
// word does not fit (an invariant set under univariant among them), and its
// brackets left unsolved: what the word should be, when a word can mend it.
// saykindword writes it whole on the console, and on the main output and the
// log after `before` line ends.
std::string kindwordline(int16 s, int v);
void saykindword(int16 s, int v, int before);
// The reactions of the equilibrium and the heading of the table (main output
// and log); unknowns[3..n] name the compositional unknowns.
void printassreactions(const sstring* unknowns, int16 n, int16 mode);

// ---- one iteration ------------------------------------------------------------------------------
void assemble(int16 iteration);
// The weighted least-squares problem of the rows: theta, sigfit2, the
// unscaled covariance C in xx (rows and columns 1..nemds) and the hat values.
// qr by Householder reflections, choleski by the normal equations (it
// writes its progress and the fit).
void qr();
void choleski();
// The answer to "number of iterations" held to 1..10.
int16 iterationcount(int16 answer);
// The same, with a line on the console, main output and log when the answer
// lies outside 1..10 and is held.
int16 iterationsasked(int16 answer);
// Iterations 1..n: rows, solution, the line of the fit, and the enthalpies
// and sd in use of every end-member; after the last, the lines of a fit not
// at rest (saynotconverged).
void refititerations(int16 n);
// The fitted enthalpies (1..nemds) and sigfit of the last three solves;
// after one iteration whose rows follow the fit (rowsfollowfit), nextknown
// and next: the change of the fitted enthalpies that a second iteration
// would make (nextrowchanges, fitchange).
struct fittrack {
  int16 count = 0;
  real older[maxntp + 1]{}, before[maxntp + 1]{}, now[maxntp + 1]{};
  real sigfitbefore = 0, sigfitnow = 0;
  bool nextknown = false;
  real next[maxntp + 1]{};
  void add(const real* theta, real sigfit);
};
// Whether a row of the last assembly comes from an experiment whose
// compositions are unknown: its rows change with the enthalpies, so the
// next iteration may make other rows.
bool rowsfollowfit();
// The change of every row (dy[1..nrows], kJ) that the next iteration would
// make: the compositions of every experiment of unknown compositions with a
// used row solved once more with the enthalpies in use (after the last
// iteration, the fit), as that iteration solves them, without a line, and
// the values of its rows taken from them; 0 for every other row. The
// experiments are left as the rows had them.
void nextrowchanges(real* dy);
// The change of the fitted enthalpies (d[1..nemds]) that changes dy of the
// rows' values make, their sds held: C X'W dy, C the unscaled covariance
// of the last solve.
void fitchange(const real* dy, real* d);
// A change of the fitted enthalpies below this many sd that does not shrink
// is the rounding of the solves (the compositions are solved to a
// tolerance), not a move of the fit.
constexpr real stepnoise = 1e-3L;
// Nor is a change of no fitted enthalpy by more than this many kJ, whatever
// their sds: far below what any table or file shows (0.01 kJ), far above
// the rounding of the solves. It is the measure where the sds are 0 (data
// fitted exactly), and a change divided by them none.
constexpr real kjnoise = 1e-6L;
// A fit has come to rest when it has at most this many sd still to go.
constexpr real togotolerance = 0.1L;
// What the last two changes say, each measured against the fitted
// enthalpies' sds taken together (sqrt(d' C^-1 d), C their covariance, from
// the rows of the last solve): step the last change, ratio its projection
// on the change before over that one's length squared, togo =
// step / (1 - ratio) when ratio < 1. One iteration is judged by the change
// a second would make (none when its rows do not follow the fit), as one
// change. Converged: no enthalpy changed by more than kjnoise, togo within
// togotolerance, or, where one change alone (one or two iterations) or
// changes that do not shrink say nothing of the distance, a step within
// stepnoise.
struct fitrest {
  bool converged = true;
  bool ratioknown = false;
  real dsigfit = 0, step = 0, ratio = 0, togo = 0;
};
fitrest judgefit(const fittrack& t);
// The lines on the console, the main output and the log when the fit has
// not converged: after one iteration that its rows' compositions are not
// those of its fit; after more, the last change of sigfit and of the fitted
// enthalpies and how far the fit still has to go; and how to go on
// (another run from the refined end-member file).
void saynotconverged(const fitrest& r, int16 iterations);
// The enthalpies and sd in use after an iteration: a calorimetric end-member
// (sd read below 99) keeps what was read until the last iteration; the last
// gives every end-member the fit, its sd scaled by sigfit (by 1 with no
// degree of freedom).
void updateendmembers(bool last);

// ---- the results ---------------------------------------------------------------------------------
// The pairing flags of the tables: with the bracket before, same P (tpair),
// same T (ppair), same P and T (ptpair).
void setbracketflags(int16 s);
// The table of record s on the main output and the log.
void printexperiment(int16 s);
// Whether the table can show rfac: one within 0.01 of a whole number is
// shown as that whole number, which must be below printablelimit.
bool rfacprintable(real rfac);
// The report after the last iteration: properties, calorimetry, experiments
// (their equilibria with the refined data), the typeset tables in the log
// (format codes above 2), then the refined dataset.
void refitresults();
void latex();
// Heads right-justified in their widths, appended to line.
struct headfield {
  std::string_view text;
  int width;
};
void addheads(std::string& line, std::initializer_list<headfield> fields);
// The fields of the properties tables, each after sep: H, sd(H), S, V and the
// heat capacity; alpha0 and the kappas of the new forms; the Landau and the
// Bragg-Williams terms.
std::string propertyfields(const tdrec& t, std::string_view sep);
std::string newformfields(const tdrec& t, std::string_view sep);
std::string landaufields(const tdrec& t, std::string_view sep);
std::string bwfields(const tdrec& t, std::string_view sep);
// A formula in LaTeX, elements in a fixed order with their amounts as subscripts.
std::string latexformula(const tdrec& t);
// The refined dataset and end-member file, each written whole or not at all.
void writeds();
void writeem();
// A comment of the end-member file as written after "% ".
std::string cleancomment(std::string_view comment);

}  // namespace pg
