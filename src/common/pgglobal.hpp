// Shared declarations: types, enumerations and the state of the program run
// that every part of the program reads.
//
// Indexing: tables are counted from 1 as the program's algorithms count them;
// element 0 of such an array is unused. Counts and indices are 16-bit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/limits.hpp"
#include "common/platform.hpp"
#include "common/pstr.hpp"

namespace pg {

using int16 = std::int16_t;
using int32 = std::int32_t;
using real = long double;

// ---- enumerations ---------------------------------------------------------
enum calcmodetype { tablecalc, rockcalc, phasecalc, nlecalc, makelist, refitcalc };
enum diagramtype { ptcalc, pxcalc, txcalc, plnacalc, tlnacalc, pmucalc, tmucalc };
enum calcvariabletype { calcpressure, calctemperature };
enum othervariabletype {
  fixedpressure,
  fixedtemperature,
  fixedmolefractionCO2,
  fixedlnactivity,
  fixedchemicalpotential
};
enum findtype { findt, findp, findxco2, findlna, findmu };
enum avtype {
  avpmode, avtmode, avptmode, avpxmode, avtxmode, avptxmode, avplnamode, avtlnamode, avptlnamode
};
enum ftype { notset, several, absent, h2o, co2, h2oco2, ih2oco2, chos, h2oaq, h2oco2aq };
enum axtype { ideal, symmetric, vanlaar };
enum acctype { windowlimit, xaccessible, paccessible, mulimit, inaccessible };
enum dqfactiontype { equilibrium, disordered, ordered, notspecified, notrelevant };
enum failtype { notfail, unrecognised, defaultused, bunginfo };
enum xOKtype { canbesame, mustbedifferent };
enum controlboolean { yes = 0, no = 1, ask = 2 };
enum valuetype { anemptystring, aninteger, areal, arational, astring };
enum faulttype { yourfault = 0, myfault = 1 };

// ---- small sets ---------------------------------------------------------------
using bitset = std::uint32_t;  // elements 0..30
// Sets of end-members, elements 0..maxsetelement: element e <= 30 is bit e
// of the first word, 31..60 bits 1..30 of the second, and so on, so that
// every end-member of a calculation has its element.
constexpr int setwords = (maxem + 29) / 30;
constexpr int maxsetelement = 30 * setwords;
struct longint2 {
  std::uint32_t w[setwords];
};

// ---- word lists ---------------------------------------------------------------
// Up to 220 words, counted from 1, each whole as read (a name taken from
// one is cut to the 20 characters of an sstring where it is stored).
struct strings {
  wordstr w[maxwords + 1];
  wordstr& operator[](int i) { return w[i]; }
  const wordstr& operator[](int i) const { return w[i]; }
};
// Up to 220 names of at most 20 characters, counted from 1: the lists a
// calculation makes at every point, a twelfth of the size of `strings`.
struct namestrings {
  sstring w[maxwords + 1];
  sstring& operator[](int i) { return w[i]; }
  const sstring& operator[](int i) const { return w[i]; }
};
using rrvector = std::array<real, maxreals + 1>;    // 1..40
using irrvector = std::array<int16, maxreals + 1>;  // 1..40

// ---- vectors and matrices over end-members -------------------------------------
using emvector = std::array<real, maxem + 1>;
using iemvector = std::array<int16, maxem + 1>;
using bemvector = std::array<bool, maxem + 1>;
using tdvector = std::array<real, maxtd + 1>;
using icmatrix = int16[maxcomp + 1][maxem + 1];   // composition: component x end-member
using emmatrix = real[maxem + 1][maxem + 1];      // enthalpy covariance
using rmatrix = int16[maxreact + 1][maxem + 1];   // reaction coefficients
using tdmatrix = real[maxem + 1][maxtd + 1];      // thermodynamic parameters
using eqvector = std::array<real, maxeq + 1>;
using eqmatrix = std::array<eqvector, maxeq + 1>;  // [row][column], 1-based

// ---- preferences -------------------------------------------------------------------
struct preferences {
  bool dontwrap = true;
  bool monitorheap = false;
  sstring dataset;     // dataset suffix
  sstring scriptfile;  // script suffix
  int16 pagewidth = 80;
  int16 calcmode = -1;
  bool strictsyntax = true;
};
inline preferences prefs;

// ---- state of the program run ---------------------------------------------------------
inline calcmodetype cmode = tablecalc;
inline int16 nrun = 0;
inline bitset outchannels = 0;
inline std::string banner;
inline std::string datestamp;
inline sstring nth[maxem + 1];
inline std::string line1, line2, line3, line4;
inline std::string lastfilename;
inline real macheps = 0;
inline bitset bitmask[maxbit + 1];

// Output channels 2..6 and the shared input file.
inline textfile outfile;  // channel 2, main output
inline textfile logfile;  // channel 3
inline textfile icfile;   // channel 4, intermediate results
inline textfile itfile;   // channel 5, initial tables
inline textfile pxfile;   // channel 6, drawing program
inline textfile datafile;  // the shared input file (script, dataset, a-x file)
inline bool datafileopen = false;

inline diagramtype diagrammode = ptcalc;
inline calcvariabletype calcvariable = calctemperature;
inline othervariabletype othervariable = fixedpressure;

inline sstring scriptsuffix;
inline std::string scriptname;
inline sstring axfilesuffix;
// The dataset suffix of the least-squares run, from its own preferences file.
inline sstring pgdssuffix;

// ---- large tables (allocated by globalsetup) ----------------------------------------
struct ptype0;
struct ptype1;
struct dcompdxtype;
inline int16 (*c)[maxem + 1] = nullptr;     // [1..19][1..maxem]
inline real (*cov)[maxem + 1] = nullptr;    // [1..maxem][1..maxem]
inline int16 (*r)[maxem + 1] = nullptr;     // [1..150][1..maxem]
inline ptype0* prec0 = nullptr;             // [1..maxem]
inline ptype1* prec1 = nullptr;             // [1..80]
inline real (*td)[maxtd + 1] = nullptr;     // [1..maxem][1..30]
inline dcompdxtype* dcompdx = nullptr;      // [1..maxem]

// ---- counts and state of a calculation -------------------------------------------------
inline int16 nph = 0, npure = 0, nss = 0;
inline int16 nlastph = 0, nbulk = 0, nmadecomp = 0, nexclem = 0, nexclass = 0;
inline int16 niso = 0;
inline int16 variance = 1;
inline int16 curexpt = 1;
// The batch of the phase-diagram run being calculated and its Monte Carlo
// results so far.
inline int16 ibatch = 1, nmcdone = 0;
inline std::string rockname;
inline real tlow = 0, thigh = 0, plow = 0, phigh = 0, curp = 0, curt = 0;
inline real xco2 = 0, xh2o = 0;
inline bool minprogress = false;
inline bool h2oco2excess = false;
inline bool xpcrd = false;
inline bool fracprinted = false;
inline bool calcallr = true;

// The lowest pressure (kbar) a run allows unless negP lowers it.
constexpr real defaultpmin = 0.0009L;
// Scaling of the solver variables (283 to 3000 K and pmin to 1500 kbar onto 0..1).
inline real pmin = 0, tscale = 0, toffset = 0, pscale = 0, poffset = 0;

// Print decimals of the calculation variables.
inline int16 pdec = 1, tdec = 0, xdec = 2, lnadec = 2, mudec = 1;

// The run's end-member list: its end-members (nem, of which the first nemx
// are not in excess) with their names and activities, its components (ncomp,
// of which the first ncx are not projected away) with their divisors and atom
// counts, and the number of reactions among them. Columns 1..nem of c and r and
// rows 1..nem of td and cov belong to it too; `saverunlist` takes all of it as
// one value so that a caller can work on another problem and put it back with
// `restorerunlist`.
struct runlist {
  int16 nem = 0, nemx = 0, ncomp = 0, ncx = 0, nreact = 0;
  sstring emname[maxem + 1];
  sstring compname[maxcomp + 1];
  int32 cdiv[maxcomp + 1]{};
  real compatoms[maxcomp + 1]{};  // atoms of a formula unit of each component
  emvector act{}, sdact{}, actpower{};

  bool operator==(const runlist&) const = default;
};
inline runlist rl;

struct runlistcopy {
  runlist list;
  std::vector<int16> c, r;     // c by component, r by reaction, columns 1..nem
  std::vector<real> td, cov;   // rows 1..nem
};
runlistcopy saverunlist();
void restorerunlist(const runlistcopy& copy);

// Special end-members and the activity / chemical-potential axes.
constexpr int maxlna = 6;
inline int16 ico2 = 0, ih2o = 0, icrd = 0, ifcrd = 0, ilna = 0, imu = 0;
inline int16 nlna = 0, nmu = 0;
inline sstring lnaname[maxlna + 1], lnalabel[maxlna + 1], muname[maxlna + 1];
inline real lnaval[maxlna + 1], muval[maxlna + 1];
inline int16 nlnalist[maxlna + 1], nmulist[maxlna + 1];
// Per activity variable: the entropy (kJ/K) of its phase's thermodynamic data.
inline real lnaref[maxlna + 1];

// The built-in oxide table, rows 1..19.
inline sstring elname[maxcomp + 1], oxname[maxcomp + 1];
inline real oxmass[maxcomp + 1];
inline int16 oxcations[maxcomp + 1], oxoxygens[maxcomp + 1], oxorder[maxcomp + 1];
inline bool inbulk[maxcomp + 1];

constexpr real gasconstant = 0.0083144L;  // kJ/K/mol
constexpr real kelvin = 273.0L;           // degrees Celsius = K - 273

}  // namespace pg
