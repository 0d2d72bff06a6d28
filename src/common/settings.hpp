// The settings block: every switch, count, number, text and list that a script
// file can preset, named after its script keyword. The switches and values are
// the members of `scr`; the lists stay beside it, each guarded by its count in
// `scr`. `setscriptdefaults` puts them back to their defaults before each
// script is read, so a calculation sees only what its own script says.
//
// Switches are controlboolean: `ask` makes the consumer ask on the console,
// `no` skips the feature (or asks for the values), `yes` uses the script's
// values. A count of -1 means that no line of its kind has been read.
// Temperatures are held in K, pressures in kbar.
#pragma once

#include "common/pgglobal.hpp"

namespace pg {

// ---- capacities of the script lists ----------------------------------------------------------
constexpr int maxproj = 8;         // setproject lines
constexpr int maxbulkox = 19;      // values of a bulk composition
constexpr int maxrbi = 80;         // rbi phases
constexpr int maxconvrow = 11, maxconvcol = 13;
constexpr int maxinexcess = 8;
constexpr int maxexclude = 30;
constexpr int maxsamecode = 8, maxsamecodeitem = 10;
constexpr int maxxyz = 200;
constexpr int maxmodeguess = 74;   // 72 usable; the 73rd line stops the run
constexpr int maxnudge = 10;
constexpr int maxrgb = maxem;
constexpr int maxisr = 20, maxisrcoef = 40;
constexpr int maxbatch = 99;
constexpr int maxbatchpt = 20;     // P-T points of a batch
constexpr int maxfilter = 30;      // filters per P-T point
constexpr int maxbatchiso = 6;
constexpr int maxbguess = 200;     // guesses of a batch guess block
constexpr int maxbatchreqn = 99;   // batch numbers of a batchreq record
constexpr int maxbatchbulk = 100;
constexpr int maxmc = 100;         // mc, mcrange, mcfunc, mccorr lines each
constexpr int maxmcterm = 20;
constexpr int maxmcname = 20;
// The reach of a run's iteration counter: 32767 ten-thousands and 9999.
constexpr int32 maxiteration = 32767 * 10000 + 9999;

// ---- what a calculation decides ----------------------------------------------------------------
// The settings that a calculation's set-up dialog and run may decide
// otherwise than its script: whether the bulk composition takes part, a
// pseudosection, the projection, isopleths, the bulk steps, the report
// level and the like. The script gives their values (with the defaults
// below); the calculation works on its own copy, `calcset`.
struct calcsettings {
  int16 infolevel = 1;
  controlboolean calctatp = ask, oldmethod = yes, dogminflag = no, calcg = yes, autovar = no;
  controlboolean setvariance = no, inexcessflag = no, exbuff = no;
  int16 nwhich = 0;
  // Bulk compositions and the pseudosection.
  controlboolean usebulk = no, pseudosection = no, setbulk = no, onebulk = no, splitbulk = yes;
  real onebulkx = -1;
  int16 nbulks = 0;
  int16 nrbiprop = -1;
  bool rbiextracted = false;  // the fract line took the last rbi phase out (nrbiprop one less)
  int16 nrbicomps = 0;        // composition lines the rbi lines gave after their proportions
  controlboolean printbulkinfo = no, printxyz = no;
  // Isopleths.
  controlboolean setiso = no, setmodeiso = ask, zeromodeiso = ask;
  real setisostep = 0, modeisostep = 0;
  // The projection plane.
  controlboolean project = no, setproject = no, projcomp = ask;
  int16 nproj = 0;
  // What is worked out at a point, and the default uncertainties of activities.
  controlboolean calcsdnle = no, calcah2o = no, calcmu = no, defsdaparams = yes, printcov = yes;
  // Monte Carlo runs; the independent reactions and the uncertainty limit of
  // an average-pressure run.
  int16 nmc = -1;
  real mcitmax = 1;
  controlboolean oisr = no, setisr = no;
  real maxsd = 30;  // kbar

  bool operator==(const calcsettings&) const = default;
};

// ---- switches and values of simple keywords ---------------------------------------------
// One value holds them all, each member with its default as initialiser, so
// that a new script read starts from `scriptsettings{}`. Only the script
// reader (src/control) writes them: every other part of the program reads
// them through the const view `scr`, and what a calculation decides through
// `calcset`.
struct scriptsettings : calcsettings {
  controlboolean usedefsda = yes, justrelu = no;
  controlboolean setTwindow = no, setPwindow = no;
  // The T or P window is the default one because the script set none (a
  // batch, Monte Carlo or fractionation run, which asks for no window).
  bool defaultTwindow = false, defaultPwindow = false;
  controlboolean setTinterval = no, setPinterval = no;
  real tinterval = 0, pinterval = 0;            // K, kbar
  controlboolean setdefTwindow = no, setdefPwindow = no;
  real deftlow = 300, defthigh = 1500;          // K
  real defplow = 0.1L, defphigh = 20;           // kbar
  int16 calctype = -1;                          // diagram type given in advance
  controlboolean printcor = no, redebug = no, like6 = no;
  int16 fdaccess = 0;
  controlboolean latexflag = no;

  // Activity and chemical-potential variables (names and values in pgglobal.hpp).
  controlboolean seta = no, setlna = no, setloga = no, setmu = no;

  // Isopleths.
  sstring setisoname;
  real setisolow = 0, setisohigh = 0;
  sstring modeisoname;
  real modeisolow = 0, modeisohigh = 0;
  // The range's line as its words stand and where it stands
  // ("setmodeiso pa 0.5 1.5 0.5 (pg-b.txt line 5)"), for a refusal of its values.
  std::string setisoline, modeisoline;
  sstring zeromodename[3];  // 1..2

  controlboolean fractionation = no, fractdebug = no;
  controlboolean allphases = ask, fluidpresent = no, fluidexcess = no;
  controlboolean inexcess0 = no;
  int16 ninexcess = 0, ninexcess0 = 0;
  controlboolean which = no;
  controlboolean exclude = no;
  int16 nexclude = 0;
  controlboolean fifi = no;
  int16 nprojox = 0, projmode = 0;
  int16 nbulkox = 0;
  std::string bulkline;  // the line that set nbulkox (setbulk or rbi), as its words stand
  controlboolean c8 = no, modebox = no;
  controlboolean refitflag = no;
  controlboolean calcsv = no, calcmuo = no;
  controlboolean incthermo = no, incax = yes, incnler = no, usecalcq = no;
  controlboolean rmath = no, gmath = no, cmath = no, txmath = no, smath = no;
  controlboolean xinsmath = no, tabsmath = no;
  controlboolean plotixout = yes, noeinfo = yes;
  controlboolean xyzguess = no;
  int16 nxyz = -1;
  controlboolean ptguess = no;
  real pguess = -101, tguess = -101;            // kbar, K
  controlboolean printmode = no;
  controlboolean modeguess = no;
  int16 nmodeguess = -1;
  controlboolean printsf = no;
  controlboolean rbi = no;
  controlboolean convliq = no;
  int16 nconvliqrow = -1, nconvliqcol = -1;
  controlboolean nlerehelp = no;
  controlboolean samecoding = no;
  int16 nsamecoding = -1;
  controlboolean allowpure = no, oblique = no;
  int16 nnudge = -1, nrgb = -1;
  controlboolean batch = no, batchdebug = no, mcdebug = no, mcoutcurrentway = yes;
  bool flittering = false, mccorron = false;
  int16 nmccorr = -1, nmcrange = -1, nmcfunc = -1;
  int16 nbatch = -1, nbxyzguess = -1, nbatchreq = -1, filterbatch = -1;
  int16 filterset = 0;  // P-T point reached by the filter lines
  int16 nbatchswitch = 0, nbatchbulk = 0, nbatchbulkox = 0;
  controlboolean dataok = ask;
  controlboolean setrockname = no, setfluid = no;
  controlboolean progress = no, makeinfo = no, avpdebug = no;
  int16 nisr = 0;
  controlboolean doallr = ask;
  int16 nwhichwritten = 0;  // names on the which line before the in-excess names were added
  // The batch lines take the form of a fractionation path's batches after a
  // fract line with the flag yes, also one that failed (fractrefused), so
  // that they are never read as plain batches; fractbatches: one was read so.
  // After a fract line switched off (fractswitch no or ask) a batch line
  // that cannot be a plain one is read as a path's batch too.
  bool fractrefused = false, fractbatches = false;
  controlboolean fractswitch = yes;  // the flag of the last fract line

  bool operator==(const scriptsettings&) const = default;
};
// The settings as the script left them (defined with the script reader).
extern const scriptsettings& scr;
// The calculation's own copy of what it decides, taken from the script's
// values when the script has been read (readscripts), so reset at the start
// of each calculation.
inline calcsettings calcset;

// Values that keywords set outside the block; a new script read does not
// restore them (tlow..phigh, xco2, xh2o, variance, pmin, rockname and
// axfilesuffix live in pgglobal.hpp).
inline int16 nmcwant = 0;

// ---- lists --------------------------------------------------------------------------------
// Projection apices.
inline sstring projname[maxproj + 1];
inline real projapex[maxproj + 1][maxbulkox + 1];

// Bulk compositions, per cent of the oxides.
inline real bulk1[maxbulkox + 1], bulk2[maxbulkox + 1];

// Rock bulk information: row 0 the phase proportions, row k the oxides of phase k.
inline real rbiprop[maxrbi + 1][maxrbi + 1];

inline real convliqmat[maxconvrow + 1][maxconvcol + 1];

inline sstring inexcessname[maxinexcess + 1], inexcess0name[maxinexcess + 1];
inline sstring excludename[maxexclude + 1];

// The phases to use. whichorig: the name was written on the which line (not
// added from a samecoding group); whichsame: size of the samecoding group that
// starts at that position. nwhichwritten: the number of names before the
// in-excess names were appended.
inline strings whichname;
inline bool whichorig[maxem + 1];
inline int16 whichsame[maxem + 1];

inline lstring samecodename[maxsamecode + 1][maxsamecodeitem + 1];
inline int16 nsamecodeitem[maxsamecode + 1];

// Starting guesses.
inline sstring xyzname[maxxyz + 1];
inline real xyzval[maxxyz + 1], xyzsd[maxxyz + 1], xyzlo[maxxyz + 1], xyzhi[maxxyz + 1];
inline sstring modeguessname[maxmodeguess + 1];
inline real modeguessval[maxmodeguess + 1];

// A nudged parameter of a phase model. kind: 1 W, 2 a, 3 DQF; term: 1, 2, 3
// for the a, b, c of a + bT + cP. index and base are filled when the a-x
// models are read.
struct nudgetype {
  sstring phase;
  int16 kind = 0;
  int16 index = 0;
  int16 term = 0;
  sstring param;
  real base = 0;
  real amount = 0;
};
inline nudgetype nudgerec[maxnudge + 1]{};  // zero, so constant-initialised

inline sstring rgbname[maxrgb + 1];
inline int16 rgbval[maxrgb + 1][4];

// Independent set of reactions: rows of coefficients, each with its count
// (one per end-member of the rock it is written for: a row of another count
// is named when the set is used), the line's values as written and its
// place ("pg-t.txt line 4").
inline int16 isrcoef[maxisr + 1][maxisrcoef + 1];
inline int16 isrcount[maxisr + 1];
inline std::string isrwords[maxisr + 1], isrplace[maxisr + 1];

// Fractionation path. fractextract: the second value of the line; above 0 the
// last rbi phase is the fractionated one and is taken out of the rbi data.
inline sstring fractname;
inline real porosity = 0, fractextract = 0;
inline real fractp = 0, fractt = 0, fractdp = 0, fractdt = 0;  // kbar, K
inline int16 nfractstep = 0;

// ---- batches ----------------------------------------------------------------------------
struct filtertype {
  int16 code = 0;
  real lo = 0, hi = 0;
};

struct batchtype {
  bool in[maxem + 1];                 // per which-list position
  int16 variance;
  bool present[maxbulkox + 2];        // per oxide
  int16 npresent;
  int16 np, nt;
  real p[maxbatchpt + 1];             // kbar
  real t[maxbatchpt + 1];             // K
  int16 npt;
  int16 nfilter[maxbatchpt + 1];
  filtertype filters[maxbatchpt + 1][maxfilter + 1];
  int16 zerocount;
  int16 kxyz;
  bool bulkgiven;
  int16 noxides;
  int16 comp1, comp2;
  real prop;
  real bulk[maxbulkox + 1];
  int16 nmodes;
  int16 modephase1, modephase2;
  real mode1, mode2;
  bool isoset;
  int16 niso;
  int16 isophase[maxbatchiso + 1];
  int16 isocode[maxbatchiso + 1];
  real isovalue[maxbatchiso + 1];
  bool calct;
  bool ptcalct[maxbatchpt + 1];       // filled by the batch run
  bool ptdone[maxbatchpt + 1];        // filled by the batch run
  bool odd;
  int16 oddpos;
  int32 scriptline;                   // the script line the batch was read from
};
inline batchtype batchrec[maxbatch + 1]{};  // zero, so constant-initialised

struct bxyzguesstype {
  real val[maxbguess + 1], lo[maxbguess + 1], hi[maxbguess + 1];
  sstring name[maxbguess + 1];
  int16 n;
  int16 nzero;
};
inline bxyzguesstype bxyzguess[maxbatch + 1]{};  // zero, so constant-initialised

struct batchreqtype {
  int16 b[maxbatchreqn + 1];
  int16 n;
};
inline batchreqtype batchreqrec[maxbatch + 1]{};  // zero, so constant-initialised

inline bool batchon[maxbatch + 1];
inline int16 batchorder[maxbatch + 1];
inline real batchbulkcomp[maxbatchbulk + 1][maxbulkox + 1];
// An oxide of a batch's bulk counts when its amount in comp1 (of 100) is
// above this.
constexpr real batchbulkpresent = 1e-4L;
// Oxide i of the bulk of batch b: its comp2 and comp1 mixed by its proportion.
inline real batchbulkoxide(const batchtype& b, int i) {
  return (1 - b.prop) * batchbulkcomp[b.comp2][i] + b.prop * batchbulkcomp[b.comp1][i];
}

// ---- Monte Carlo ------------------------------------------------------------------------
struct mcrangetype {
  sstring name;
  real val1 = 0, val2 = 0;
  int32 scriptline = 0;  // the script line it was read from
};
struct mcfunctype {
  sstring name;
  real constant = 0;
  int16 nterm = 0;
  real coef[maxmcterm + 1];
  int16 range[maxmcterm + 1];  // mcrange line of each term
};
// The parameter part shared by an mc line and each side of an mccorr line.
// kind: 1 W, 2 a, 3 DQF; term 1, 2, 3 for a, b, c; index and phnum are filled
// later, from the a-x models and the phases of the calculation.
struct mcparamtype {
  sstring phname[maxmcname + 1];
  int16 nphname = 0;
  int16 phnum[maxmcname + 1];
  int16 kind = 0;
  int16 index = 0;
  int16 term = 0;
  sstring param;
  int32 scriptline = 0;  // the script line it was read from (mc, mccorr)
};
// link: 0 values on the line, k mcrange line k, -k mcfunc line k;
// mode: 0 values or "=", -2 "f".
struct mctype : mcparamtype {
  real val2 = 0;
  int16 link = 0;
  int16 mode = 0;
  real val = 0;
  real saved = 0;
  real dqf[4];  // 1..3: the DQF terms a, b, c
};
struct mccorrtype {
  bool pair = false;
  mcparamtype side[3];  // 1..2
  real corr = 0;
};
inline mcrangetype mcrangerec[maxmc + 1]{};  // zero, so constant-initialised
inline mcfunctype mcfuncrec[maxmc + 1]{};  // zero, so constant-initialised
inline mctype mcrec[maxmc + 1]{};  // zero, so constant-initialised
inline mccorrtype mccorrrec[maxmc + 1]{};  // zero, so constant-initialised

// ---- what a script read wrote ------------------------------------------------------------
// The highest entry of each large list written since the lists were last
// cleared. setscriptdefaults clears entries 0..mark only: the rest were never
// written and are still zero, so a script read costs what the scripts used,
// not the lists' capacity. A mark is raised where an entry is written, never
// set from a count, since counts fall again (batch selection, "batch no").
struct listmarks {
  int16 batch = 0, bxyzguess = 0, batchreq = 0;
  int16 mc = 0, mccorr = 0, mcrange = 0, mcfunc = 0, nudge = 0;
};
inline listmarks listsused;
inline void raisemark(int16& mark, int entry) {
  if (entry > mark) mark = static_cast<int16>(entry);
}

}  // namespace pg
