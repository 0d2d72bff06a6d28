// The thermodynamic dataset: its file-wide state, the names of its entries,
// the formulae of the run's end-members and the reader that fills the rows of
// `td`, `cov` and the composition matrix.
//
// The dataset file "pg-ds<suffix>.txt" is read in passes: stage 1 reads the
// head and every entry name, stage 2 the formulae of the run's end-members
// (`emname`[1..`nem`]) and the composition matrix, stage 3 their
// thermodynamic parameters and the enthalpy covariance.
#pragma once

#include <string>
#include <string_view>

#include "common/pgglobal.hpp"
#include "common/textread.hpp"
#include "numeric/numeric.hpp"

namespace pg {

// ---- positions in a td row (1..30) ---------------------------------------------------------
// Positions 8 to 13 carry the first name in the new forms (dsmode > 2) and
// the second in the old forms.
enum tdposition : int {
  tdenthalpy = 1,   // H at 298.15 K, 1 bar (kJ)
  tdentropy = 2,    // S (kJ/K)
  tdvolume = 3,     // V (kJ/kbar)
  tdcpa = 4,        // Cp = a + bT + c/T^2 + d/sqrt(T)
  tdcpb = 5,
  tdcpc = 6,
  tdcpd = 7,
  tdalpha0 = 8,     // old: alpha1
  tdkappa0 = 9,     // old: alpha2
  tdkappa0p = 10,   // old: alpha3
  tdkappa0pp = 11,  // old: kappa
  tdtheta = 12,     // old: kappaprime
  tddkappa0dt = 13, // old: dkappadT
  tdlandaut = 14,   // Landau Tcr0 (K)
  tdsmax = 15,      // Landau Smax (kJ/K), -1 when absent
  tdvmax = 16,      // Landau Vmax (kJ/kbar), -1 when absent
  tdaqcp = 17,      // aqueous-species coefficient
  tddhfactor1 = 18,
  tddhfactor2 = 19,
  tdsfdh = 20,      // Bragg-Williams dH, dHv, W, Wv, n, factor
  tdsfdhv = 21,
  tdsfw = 22,
  tdsfwv = 23,
  tdsfn = 24,
  tdsffac = 25,
  tdionicstrength = 26,
  tdemxco2 = 27,    // fluid x(CO2), x(H2O) of the current evaluation
  tdemxh2o = 28,
  tdmakephase = 29, // link of a made end-member to its definition
  tdmakeem = 30,
};
constexpr int tdalpha1 = 8, tdalpha2 = 9, tdalpha3 = 10, tdkappa = 11, tdkappaprime = 12,
              tddkappadT = 13;

constexpr int maxformula = 8;   // element pairs of a formula as read
constexpr int maxdscopies = 4;  // run end-members fed by one dataset entry
constexpr int dsnamelen = 8;    // characters of a dataset name

// ---- file-wide state (until the next stage 1) ------------------------------------------------
inline sstring dssuffix;          // "ds" + the dataset suffix of the preferences
inline sstring dsfilename;        // the file name, cut to 20 characters
inline bool isds6 = false;        // generation 6: Sterner-Pitzer fluids
inline int16 nemds = 0;           // entries in the file
inline int16 dsmode = 0;          // -2, -1, or the integer on line 3
inline int16 dsnparams = 0;       // parameters per entry: 9, 11, 12 or 13
inline bool dsblank2 = false, dsfourlines = false, threealpha = false, dkdtabsolute = false;
inline sstring dsname[maxdsem + 1];  // entry names, each exactly 8 characters (blank padded)
inline std::string dsinfo;        // the description line
inline textfile dsfile;           // the dataset, open from stage 1 to the end of stage 3
// Stops the run, naming the file and the line, when `name` is the whole name
// of an entry whose name runs on past the 8 characters a name holds, or the
// name before a tab that joins the next word to an entry's name.
void checklongdsname(std::string_view name);

// ---- formulae of the run's end-members (stages 2 and 3) ----------------------------------------
// After makeoxides the pairs are in oxide units, with an oxygen pair appended
// in the oxygen case (hence one spare slot).
inline int16 nelem[maxem + 1];
inline int16 elem[maxem + 1][maxformula + 2];
inline real elcoef[maxem + 1][maxformula + 2];
inline real natoms[maxem + 1];    // atoms per formula unit, of what the amounts stand for
// Where each pair of a run end-member's formula was read (in dsfilename) and
// what its amount stands for: the line of the formula's first number, and
// per pair the amount as written (a word longer than 20 bytes spelled short
// by its value, textreader::spelling), its line and its exact
// value (simplefraction: 0.3333 is 1/3, 0.3340 is 167/500). makeoxides
// builds the composition matrix from the exact values.
struct formulasource {
  long line;
  // pairs 1..maxformula, and the oxygen pair makeoxides may add after them
  long wordline[maxformula + 2];
  keptword word[maxformula + 2];
  fraction exact[maxformula + 2];
  std::string_view amount(int16 p) const { return word[p].view(); }
  // Pair p as read from `written` on line `at`.
  void setpair(int16 p, std::string_view written, long at);
};
inline formulasource elsource[maxem + 1];
// The place of pair p of run end-member k's formula and what its amount
// stands for, for a stop: "kx (pg-ds5f.txt line 12: Si 0.1538 is 2/13)".
std::string formulapairplace(int16 k, int16 p);
// The amount with the largest denominator among the formulae of run
// end-members 1..rl.nem, with its place ("the formula of kx (pg-ds5f.txt
// line 12: Si 0.1234 is 617/5000)"), or "" when every amount is whole:
// what a reaction beyond the program's integers comes from. makeoxides
// keeps it as the note of those stops (integersnote).
std::string leastsimpleamount();

// Reads the dataset: stage 1 the head and names (opens the file), stage 2 the
// formulae and composition matrix, any other stage the parameters and the
// covariance (closes the file). Stages 2 and 3 need nem and emname set.
void readthermo(int16 stage);
// Stage 1 on its own: opens the dataset, decides its form (dsmode) and reads
// the names and the description line.
void setuptextread();
// Turns the formulae of the run's end-members into the components and the
// integer composition matrix c with cdiv (also used by the experiment reader).
// A formula with an amount that the matrix can never hold (unheldamount)
// stops the run naming the end-member.
void makeoxides();

// ---- what the composition matrix holds ----------------------------------------------------------
constexpr int16 oxygencode = 10;         // the table code of oxygen
constexpr real matrixlimit = 32767.5L;   // an entry is a whole number below this in size
constexpr int16 unheldoxygen = maxformula + 2;  // unheldamount: the oxygen its oxides leave
// The last pair of run end-member k's formula that gives `code` (0 if none):
// a code given twice keeps its last amount.
int16 lastpair(int16 k, int16 code);
// True when a formula of the run names oxygen: the components are then oxides.
bool formulaeuseoxygen();
// The oxygen of run end-member k's formula (atoms, as read) that its oxides
// do not account for: x = O - sum of oxygens x oxide units (atoms over
// cations), each step in single precision as makeoxides takes it. False when
// a step would leave single precision (far beyond the matrix).
bool oxygenleft(int16 k, float& x);
// The pair of run end-member k's formula (atoms as read, before makeoxides)
// whose amount the composition matrix can never hold, `unheldoxygen` when it
// is the oxygen that the formula's oxides do not account for, or 0. An
// amount is held only below matrixlimit in size, in oxide units (atoms over
// the oxide's cations) when the formulae name oxygen, else in atoms; the
// oxygen left only below matrixlimit. Amounts that pass may still not fit
// once a component's row is made whole over its common divisor; makeoxides
// stops for those. With oxygen and every amount held, `left` (when given)
// takes the oxygen left (oxygenleft).
int16 unheldamount(int16 k, bool oxygencase, float* left = nullptr);
// Einstein temperature (K, whole, at least 10) of a solid of the new forms
// from its row: from the heat capacity at 298.15 K under dsmode 3, else from
// the entropy per atom; 10 when the atom count is 0.
real estimatetheta(const real* row, real atoms);
// Position of a name among dsname[1..nemds] (blanks at the ends ignored), 0 if absent.
int16 dsindex(std::string_view name);

}  // namespace pg
