// Records and arrays of the least-squares refinement of enthalpies ("refit"):
// the run's end-members (tdrec), the oxide-calorimetry data (oxcalrec), the
// experiments (xprec) with their brackets (brrec), the rows of the weighted
// least-squares problem, and the preferences of "ds-prefs.txt".
//
// Units: kJ, K, kbar. Tables count from 1; element 0 is unused.
#pragma once

#include "common/pgglobal.hpp"
#include "common/textread.hpp"
#include "numeric/numeric.hpp"

namespace pg {

constexpr int maxntp = maxdsem;   // end-members of the run (300)
constexpr int maxoxcal = 200;     // oxide-calorimetry data
constexpr int maxnexp = maxexpt;  // experiment records, and rows (1200)
constexpr int maxnb = 270;        // brackets of one experiment
constexpr int maxxpem = 15;       // names of a datum, a reaction or an experiment's list
constexpr int maxempairs = 8;     // composition pairs of an end-member
constexpr int maxxpss = 4;        // solution phases of one experiment (working records 1..4)

// ---- the run's end-members ("ds-em" file) ---------------------------------------------------
struct emcomppair {
  int16 code;   // component of the built-in oxide table, 1..19
  real amount;  // atoms of its element in the formula
  keptword word;   // the amount as written (the refined end-member file writes it back)
  int32 line;      // and its line in the file
  fraction exact;  // what it stands for (simplefraction)
};

struct tdrec {
  sstring name;
  sstring formula;
  int16 actpower, natoms, npairs;
  emcomppair comp[maxempairs + 1];
  real enthalpy, entropy, volume;  // H in use (kJ), S (kJ/K), V (kJ/kbar)
  real cpa, cpb, cpc, cpd;         // Cp = a + bT + c/T^2 + d/sqrt(T)
  real alpha1, alpha2, alpha3, kappa, kappaprime, dkappadT;  // format codes 2 and below
  real alpha0, kappa0, kappa0p, kappa0pp;                    // format codes above 2
  real theta, dkappa0dt;           // Einstein temperature (solids); dK/dT (liquids)
  real smax, vmax, landaut;        // Landau (extra code 2)
  real sfdh, sfdhv, sfw, sfwv, sffac;  // Bragg-Williams (extra code 4)
  real aqcp;                       // extra code 3
  real emxco2;                     // x(CO2) of the next evaluation
  int16 sfn;
  lstring hcomment, scomment, vcomment, cpcomment, alphacomment, kappacomment, extracomment;
  int16 extracode;
  real sdh, sds;                   // sd of H in use, sd of S
  real hread, sdhread;             // H and its sd as read
  int32 compline, hline;           // lines of the composition and of H in the file
};

// ---- oxide calorimetry ---------------------------------------------------------------------
struct oxcalrec {
  bool used;  // code 1: makes a row
  int16 nterms;
  int16 coef[maxxpem + 1], em[maxxpem + 1];  // coefficients, end-members (numbers in tda)
  real hcal, sdhcal, tcal;  // kJ, kJ, K
  real h298;                // hcal brought to 298.15 K
};

// ---- experiments ---------------------------------------------------------------------------
// What an entry of an experiment's end-member list stands for.
enum class emkind : std::uint8_t {
  fixed,       // a pure phase with the activity emact
  firstofss,   // first end-member of a solution phase: the phase's activities start here
  otherofss,   // a further end-member of that solution phase
  perbracket,  // a pure phase whose activity each bracket line gives
  dependent,   // constituent of a made end-member of one of the experiment's phases
};

struct brrec {
  real xyz[maxxpem + 1];  // starting compositions of the solution phases, in list order
  real a[maxxpem + 1];    // activity of each list entry at this bracket
  // Pairing with the bracket before: tpair at the same P and x(CO2) (a bracket
  // in T; the "same P" flag of the tables), ppair at the same T and x(CO2)
  // (the "same T" flag), ptpair at the same P, T and x(CO2).
  bool tpair, ppair, ptpair;
  bool used;               // code 1
  real pkbar, tk, xco2br;  // kbar, K
  real lnq;                // sum of coefficient x ln a
  real hstar;              // enthalpy of reaction at equilibrium here (kJ)
  real sdhstar;            // twice its sd
  real calct, calcp;       // equilibrium T (K) and P (kbar) with the refined data; T 273 K or
                           // below marks a calculation that failed
  real sdtcalc, sdpcalc;   // their sd from sd(dh)
  // Unknown compositions: xyz was solved at this bracket by the last solve
  // of its experiment (the first line's, for the second line of a pair),
  // not kept from before (the a-x file, the bracket line, an earlier solve).
  bool xyzsolved;
};

struct xprec {
  bool used;  // code 1: makes a row
  int16 row;  // its row among the experiment rows
  bool hasphase, unknowncomps, noxyz, multi;
  int16 nreac, ireac, varcode, nr;
  int16 rem[maxxpem + 1], rcoef[maxxpem + 1], rpos[maxxpem + 1];  // the reaction
  int16 nlist;                                                     // the end-member list
  sstring emname[maxxpem + 1];
  real emact[maxxpem + 1];
  emkind kind[maxxpem + 1];
  int16 emidx[maxxpem + 1], emphase[maxxpem + 1], emem[maxxpem + 1];
  real rfac;
  lstring xptext, label;
  bool nofluid, crdhyd;
  // From the assembly of each iteration: inverted, the record's codes are
  // read the other way round (its reaction line runs against them); the
  // brackets themselves stay as read.
  bool inverted;
  // For the report: the brackets of each pair swapped and their codes
  // inverted, so that its tables show the record the other way round.
  bool reversed;
  real dh, sddh;  // enthalpy of reaction (kJ) and, in the report, its sd from the fit
  int16 hclass;
  real sdmean, gap, hlow, hhigh, sdrow, tmin, wsum;
  // The brackets last: a record is cleared up to them, each bracket as it is read.
  int16 nbr;
  brrec br[maxnb + 2];  // 1..nbr, and the slot after the last
};

// ---- the arrays and counts of the run --------------------------------------------------------
struct refitstate {
  // Blocks taken from the heap once by setuprefit, never given back.
  tdrec* tda = nullptr;      // [1..maxntp]
  oxcalrec* oxcal = nullptr; // [1..maxoxcal]
  xprec* xp = nullptr;       // [1..maxnexp]
  real* y = nullptr;         // observed value of each row (kJ)
  real* yy = nullptr;        // work vector of the solvers
  real* theta = nullptr;     // fitted enthalpy of each end-member
  real (*xx)[maxntp + 1] = nullptr;   // work matrix of the solvers, rows by end-members
  real* hat = nullptr;       // per row, from the solvers
  int16 (*x)[maxntp + 1] = nullptr;   // coefficient of end-member j in row i
  bool (*b)[maxntp + 1] = nullptr;    // end-member j takes part in row i

  real sdy[maxnexp + 1]{};     // sd of each row
  int32 rowtemp[maxnexp + 1]{};  // mean bracket T (K) of an experiment row
  int16 nrows = 0, ntda = 0, ncalrows = 0, nxprow0 = 0, nrowsmax = 0, noxcal = 0, nexp = 0;
  real sigfit2 = 0;
  // The last solution had no more rows than enthalpies: no degree of freedom.
  bool nodf = false;
  sstring lsqphname[maxss + 1];  // phase names of the run, 1..nph
};
inline refitstate lsq;

// What the covariance C of the fit is scaled by for the uncertainties:
// sigfit2, or 1 with no degree of freedom, where the residuals (0) say
// nothing of the variance and the data's own sds stand.
inline real variancefactor() { return lsq.nodf ? 1 : lsq.sigfit2; }

// Positions of O2 and S2 in the list last given to setspecialems (H2O, CO2,
// crd and fcrd go to the shared ih2o, ico2, icrd, ifcrd).
inline int16 io2 = 0, is2 = 0;

// ---- the preferences of "ds-prefs.txt" (pgdssuffix and lsqaxsuffix are shared) ---------------
struct refitprefs {
  sstring xpsuffix, emsuffix;
  int16 lsqinfolevel = 1;
  controlboolean moreinputlines = yes, printomit = yes, useqr = yes, mark456 = no, userfac = yes,
                 tighten = no;
};
inline refitprefs rfp;

}  // namespace pg
