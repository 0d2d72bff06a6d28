// Phase diagrams with solid solutions: what the rest of the program and the
// tests reach of the set-up dialog, the enumeration of assemblages, the run
// driver and the run's equilibrium problem, `eqtab` (common/eqtables.hpp),
// whose equations (thermo/equations.hpp) the equation solver
// (numeric/nle.hpp) solves.
//
// Units: P in kbar, T in K (shown in degrees C, 273.0 apart), energies in kJ.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/eqtables.hpp"
#include "common/pgglobal.hpp"
#include "common/settings.hpp"
#include "numeric/nle.hpp"
#include "reactions/reactions.hpp"
#include "thermo/equations.hpp"

namespace pg {

using int64 = long long;

// ---- state of a calculation ------------------------------------------------------------------
// Variances the enumeration visits (maxvar down to minvar in a minimisation run).
inline int16 maxvar = 1, minvar = 1;
// The remembered phase choice of the last calculation.
inline sstring lastph[maxem + 1];
// Components carried only by solution phases in excess.
inline bool ssexcomp[maxem + 1];
inline int16 nssexcomp = 0;
// Position along the bulk-composition range (0 for a single bulk).
inline real bulkx = 0;
// Counters of the run loop: assemblages, result tables, stored equilibria,
// the point within an assemblage (the batch being calculated and the Monte
// Carlo results so far, ibatch and nmcdone, live in pgglobal.hpp).
inline int16 nassem = 0, nresults = 0, nstored = 0, igmin = 0;
// Significant digits of the solved variables in the result tables.
inline int16 xdigits = 4;
// Solver scaling of P and T: p * pscale + poffset maps the padded window onto
// 0..1 (pscale, poffset, tscale and toffset live in pgglobal.hpp).
inline real ptyp = 0, ttyp = 0;
// Integer analysis of the assemblage: combinations of the bulk components of
// which the last rankdeficit vanish for every phase of it.
inline int64 projc[maxcomp + 1][maxem + 1];
inline int16 rankdeficit = 0;

// ---- isopleths, bulk compositions, projection plane --------------------------------------------
constexpr int maxiso = 10;      // isopleths of a calculation
constexpr int maxisovalue = 201;
// The values of isopleth k (mode isopleths first, then compositional ones).
inline real isovalue[maxiso + 1][maxisovalue + 1];
inline int16 nisovalue[maxiso + 1];
// An isopleth value as typed: its exact decimals ("0.4999", "1").
std::string valuetext(real v);
// The bulk composition (bulk1, bulk2, nbulks in settings.hpp, per cent over
// the bulk components): the positions of bulk1 and bulk2 in the range the
// script gave, the molar mass of bulk1 and bulk2 as entered (g per mole of
// the composition normalised to 100, 0 when it cannot be formed) and the
// rbi bulk before normalisation.
inline real bulkxlo = 0, bulkxhi = 1, bulkmass1 = 0, bulkmass2 = 0;
inline real rbibulk[maxcomp + 1];
// The bulk of the current point (fractions of 1, bulk-numbered), its
// place in the range and its molar mass (g).
inline real bulkcur[maxcomp + 1];
inline int16 ibulk = 0;
inline real bulkmass = 0;
// The pure phases in excess, appended to the apices of the projection plane
// as its last rows (calcset.nproj counts both).
inline int16 nprojexcess = 0;
// G (kJ), S (kJ/K), V (kJ/kbar) and H (kJ) of the assemblage at the point.
inline real gassemblage = 0, sassemblage = 0, vassemblage = 0, hassemblage = 0;
// The composition of the phase of each mode over the bulk components, per
// atom of the mode basis (its derivatives are in dcompdx).
inline real modecomp[maxeq + 1][maxcomp + 1];

// ---- results of the last evaluation and solution ------------------------------------------------
// Ideal activity and activity coefficient (0 for ideal mixing) of the
// solution end-members.
inline emvector idealact{}, actcoef{};
// The solution as the result writers show it.
inline eqvector xsol{};
// Standard deviation of each unknown from the enthalpy covariance (own
// units; 0 held, or free with a variance of 1e-14 or less: one that no
// enthalpy moves, such as a composition the bulk fixes), and the covariance
// of the unknowns (0 in rows and columns of held ones). A free unknown whose
// sd could not be formed (the equations give no derivatives by the
// enthalpies) holds sdunknown.
inline eqvector xsd{};
inline eqmatrix xcov{};
constexpr real sdunknown = -1;
// An sd of xsd in a field of `width`: with `digits` decimals (fixed) or
// significant digits, whole when digits is 0; "?" for sdunknown.
void addsdtoline(int digits, bool fixed, int width, std::string& line, real sd);

// ---- the set-up dialog (nlesetup is declared with the other drivers) ----------------------------
// Everything nlesetup does before the enumeration of assemblages.
void setupcalculation();
void askinfolevel();      // a script level of -1 is asked
void whichphases();       // the phases of the calculation
void setupexcess();       // phases in excess
void findssexcomp();
int16 calcautovar();      // rank + 2 - phases - chemical-potential variables
void variancedialog();    // variance, maxvar, minvar
void windowsetup();       // window, solver scaling of P and T, P and T lists
// The range the solver holds P (kbar) or T (K) in, which its units map onto
// 0..1: the window padded by 1 + 7.5% of its middle pressure or by 75 K,
// within pmin to 1500 kbar and 283 to 3000 K. A start beyond it cannot be
// solved from.
struct solverrange {
  real lo = 0, hi = 0;
};
solverrange solverwindow(bool temperature);
// The solver's scaling (pscale, poffset, ptyp; tscale, toffset, ttyp) that
// maps P from plo..phi and T from tlo..thi onto 0..1.
void setsolverscaling(real plo, real phi, real tlo, real thi);
void setupacts();         // act, sdact, actpower in run order
void setter();            // the bulk components (inbulk, nbulk)
void printorderstate(int16 phase);
void readmodeiso();       // mode isopleths
void readisopleths();     // compositional isopleths
void variancenote();      // the variance after the isopleths, in the log
void readcomps();         // the bulk composition
// bulkmass1 and bulkmass2 from bulk1 and bulk2 as they stand.
void bulkmasses();
// The bulk of position i of the range (the one composition when nbulks is
// 1) into bulkcur, bulkmass and eqtab.bulkatoms; its share t of the way
// from bulk1 to bulk2.
real pointbulk(int i);
void readprojplane();     // the projection plane

// ---- one equilibrium ------------------------------------------------------------------------------
// Builds eqtab and the end-member list for the chosen phases (solution
// phases 1..nss, then single phase p at nss + p); usebulk: the equations
// take the mass balance of the bulk composition.
void makecrossrefs(const bemvector& phases, bool usebulk = calcset.usebulk == yes);
// Loop counts of the points of the equilibrium (the last loop fastest);
// holds a looped P or T.
struct loopcounts {
  int16 n = 0;
  int16 count[maxeq + 2 * maxlna + 4]{};
};
loopcounts setuploops();

// Activities of the solution end-members at the unscaled unknowns x, with
// the derivatives of RT ln a by P and T (dotp) and by the unknowns (dox):
// calca (thermo/equations.hpp) of the run's problem.
void calca(const eqvector& x, bool dotp, bool dox, real P, real T, emvector& dRTlnadP,
           emvector& dRTlnadT, dRTlnadxtype& dRTlnadx);
// The run's problem takes the run list as its end-member list, the bulk
// composition's mass balance and the calculation's mode.
void userunlist(eqproblem& q);
// The compositions of the phases of the modes of q (modecomp) and their
// derivatives by the phases' variables (dcompdx) at the unscaled unknowns x.
void phasecomps(const eqvector& x, const eqtables& q = eqtab);
// Atoms per formula unit of each phase of the assemblage that takes part in
// the modes, over all components and over the bulk components.
struct atomcounts {
  int16 n = 0;
  eqvector all{}, bulk{};
};
atomcounts phaseatoms(const bemvector& phases);
// Starting guesses of the modes (xguess[nx+1..nx+nmode]).
void setmodeguess();

// ---- the equation solver on the run's problem -------------------------------------------------------
// The equations of eqtab (nlefunc) solved from eqtab.xvec with the options
// of the settings; the result code of nle (numeric/nle.hpp). A start that
// failed at level 0 raises the report level to 1.
int16 nle();
// The same by the steplength method with its steps in the logarithm of each
// unknown's distance from the end of its range it approaches (nleoptions).
int16 nlelogroom();

// ---- uncertainty of a solved equilibrium -----------------------------------------------------------
// The n x n matrix a factorised in place (Crout: L with its diagonal below,
// U with a unit diagonal above, rows scaled for pivoting); false when a
// scaled pivot is below 1e-14 or n < 1.
bool ludecomp(eqmatrix& a, int16* perm, int16 n);
// Solves A X = -R for every end-member column m = 1..nem, R[i][m] = r[i][m]
// for the reaction rows i and 0 below; false (X untouched) when A is singular.
// A itself is not changed.
bool lusolve(const eqmatrix& A, real (*X)[maxem + 1], int16 n);
// xsd and xcov of the last solution from rawjac, r and cov. A singular
// Jacobian gives sdunknown for the free unknowns and a zero xcov.
void propagatesd();

// ---- derived potentials, mol% and the reaction of the assemblage ------------------------------------
// Each through a temporary end-member of one unit of the component at nem +
// 1, with the reactions found anew and the Gibbs energies and activities of
// the solved point; nem, nreact, r and rtext are put back (rdiv is not
// touched in a phase-diagram run). The phases are those of the assemblage.
// a(H2O) that the assemblage fixes, 0 when no reaction takes H2O; stops
// when H2O is not a component (set-up leaves the switch off then).
real docalcah2o(const bemvector& phases, real P, real T);
// mu(O) in kJ, 0 when no reaction takes O; stops when O is not a component
// (set-up leaves the switch off then).
real docalcmuo(const bemvector& phases, real P, real T);
// The position of the component of that name, 0 when it is not one.
int16 componentnumber(std::string_view name);
// The derived potential of the assemblage table and of the drawing file's
// rows, decided at set-up: a(H2O) (calcah2o) or mu(O) (calcmuo), worked
// out with the modes where neither calcsv nor calcg gives the table its G;
// none where it cannot be worked out (a line then says why).
enum class tablepotentialkind { none, ah2o, muo };
inline tablepotentialkind tablepotential = tablepotentialkind::none;
// mu of every component into compmu (0 for one that no reaction takes).
inline real compmu[maxcomp + 1];
void docalcmu(const bemvector& phases, real P, real T);
// The amounts x[1..ncomp] of the components as mol% and, by the species of
// the convliq rows, mol% and wt% (species[s], s = 1..nconvliqrow); writes
// both lines. False, with nothing written, when the amounts sum to 0.
bool calcwt(const real* x, real* species);
// The H2O and CO2 that the non-fluid phases carry per 100 of the bulk
// components, weighted by the modes (two lines); the amounts of the fluid.
struct fluidamounts {
  real co2 = 0, h2o = 0;
};
fluidamounts fificalc(const bemvector& phases, real P, real T);
// The reaction among the phases (a column per phase, two for the split
// fluid of a univariant in x(CO2)), with more H2O + CO2 on the right; its
// line under the result when infolevel is not 0. n = 0 and no text when the
// last Jacobian was singular.
struct assemblagereactiontype {
  int16 n = 0;
  namestrings names;
  emvector coef{};
  std::string text;
};
// With show false nothing is written (the lists and the pseudosection
// need the reaction of points that do not show it).
assemblagereactiontype assemblagereaction(const bemvector& phases, bool show = true);

// ---- fractionation ------------------------------------------------------------------------------------
// The state of a fractionation run of one assemblage: the step, where the
// fractionating phase stands among the phases of batch 1, the fraction lost
// so far, the bulk split between the fractionating phase (fractcomp) and
// the rest (fractrest) per component, and the boundaries met.
struct fractstate {
  int16 fractstep = 0, fractpos = 0, nfractevent = 0;
  int16 fractphase = 0;  // the fractionating phase's number (solution phases, then pure ones)
  int16 passedby = 0;  // the later batch seeking the phase batch 1 lost after step 0
  bool passedfromzero = false;  // that phase was at 0 at the step before (a porosity of 0)
  int16 comingin = 0;  // the later batch seeking the phase batch 1 does not hold at step 0
  bool onpath = false;  // the later batch's point is where the path itself meets its boundary
  bool modesheld = false;  // batch 1's modes at this step hold every phase (and are the rbi proportions)
  bool ended = false;      // a line has said that the path ends
  // Per later batch: the sign of its boundary less the path's value (T, or
  // P on a path in P alone) on the side where its phase's mode is above 0,
  // from a step where batch 1 held that phase; 0 while not known.
  int16 side[maxbatch + 1]{};
  // Batch 1's modes at this step per phase number (the fractionating phase
  // at the porosity held there), while rockmodes says they were solved.
  real rockmode[maxem + 1]{};
  bool rockmodes = false;
  // Where the path meets a later batch's boundary on a path that changes P
  // and T together: the sign of the change of the boundary's T less the
  // path's along the path; 0 while not known.
  int16 hslope = 0;
  int16 fillanswer = 0;  // the answer to the first filling's question: 1 yes, -1 no, 0 not asked
  real fractlost = 0, firstloss = 0;
  real fractcomp[maxcomp + 1]{}, fractrest[maxcomp + 1]{};
  bool fractstop = false, porosityfill = false, fractxyz = false;
  bool startsatzero = false;  // the rock at the path's start holds none of the fractionating phase (rbi mode 0)
};
// Every batch at the path's start, the split of the rbi bulk, the header of
// the step table on the plotix file.
void setupfract(fractstate& fs);
// The start of a step: the fractionating phase brought to the porosity
// (repeating the first step to fill it, when asked), the rest scaled, the
// batches moved along the path, their bulk and the step table's row.
void dofract(fractstate& fs);
// The fractionating phase (number) once the first filling has brought it
// to the porosity (while step 0 is repeated, and at every step after step
// 0), or from step 0 when the rock starts with none of it; 0 before. Its
// mode is the porosity (or 0) but for round-off: one just below 0 is 0.
int16 fractfilled(const fractstate& fs);
// After batch 1, solved at eqp, eqt: whether its modes hold every phase
// of the assemblage. When none were solved, or one lies below zero, that
// phase has run out: the path ends at this step as at a boundary, with a
// line naming the step, its P and T and the phase, then the later batch
// that seeks the phase's zero mode (its boundary, passed in the step just
// taken, then counts as met wherever it is found), or, without one, that
// the path ends there. At step 0 the rock does not hold the phase: a later
// batch seeking it finds where it comes in, when that lies within the
// first step; without one the path ends at its start. The fractionating
// phase is held at the porosity from the step the first filling repeats.
// Batch 1's modes are kept for the words of the boundaries.
bool fractmodesheld(fractstate& fs, const bemvector& phases, real eqp, real eqt);
// After the batches of a step: the path that started without a phase of
// batch 1, whose batch found no place within the first step where it comes
// in, ends at its start, with a line that says so.
void fractendofstep(fractstate& fs);
// After iteration `iteration` (the first 1): a path of one step, whose step
// went to repeating step 0 to fill the porosity, ends at its start with
// no step of its own; a line says so.
void fractonestep(fractstate& fs, int32 iteration);
// After batch 1: its solved modes (nprop of them) and phase compositions
// become the rbi data. A phase of the assemblage without a mode (a script
// line leaves it out) stops the run, naming the phase and that line.
void fractbulk(fractstate& fs, const bemvector& phases, int16 nprop);
// At the start of a step (step 0 too): whether the step's P and T lie in
// the P-T window and its P above 0 kbar. Otherwise the path ends at the
// step, before any batch, with a line naming the step, its P and T and the
// window (and whether the window is the default one for want of a script
// line), as at a boundary.
bool fractstepinwindow(fractstate& fs);
// Whether the path changes P and T together.
bool fractoblique();
// The boundary (T, K) of a later batch at P (kbar), solved; false when not found.
using pathsolver = std::function<bool(real p, real& t)>;
// On a path that changes P and T together, after a later batch solved its
// boundary's T, tb, at the step's P: whether the path itself meets the
// boundary within the coming step (the step behind, for the batch seeking a
// phase batch 1 lost in it), inside the window. Where the boundary's T at
// the path's P equals the path's T is sought along the step by solveat,
// which leaves its last solve, at the meeting, in place; sets fs.onpath
// and fs.hslope.
bool fractpathboundary(fractstate& fs, int16 batch, real tb, const pathsolver& solveat);
// Whether a boundary at eqp, eqt lies within the path's step from step
// `step` to the next, in the path's own direction: from that step's value
// (included) to the next one's (not included), of T when the path steps in
// T, of P otherwise. A boundary behind the step or beyond it is not within.
bool fractwithinstep(int step, real eqp, real eqt);
// A later batch's boundary solved again, from its solution, with its
// sought mode a little above 0: the unknown among P and T that the batch
// solves (kbar or K), every table of the point put back; false when that
// solve fails.
using modeshift = std::function<bool(real& value)>;
// After a later batch, solved at eqp, eqt: whether its boundary lies within
// the coming step (then the run ends after it), with the restart lines and
// the bulk of the boundary. On a path that changes P and T together the
// boundary is within when fractpathboundary found it on the path. A point
// where another phase of batch 1's rock has a mode below 0 is no boundary
// of the rock: a line says so and the path goes on. Where the sought phase
// has a mode of 0 at the step's start (a porosity of 0 just filled) the
// boundary lies at the step's own point: it is one only when the phase is
// known to go along the step, not where it grows. At step 0 before the
// first filling nothing is met (the question of the filling asked here
// when a boundary would be): the repeated step seeks it in the filled
// rock. The event line says `losing` for a phase whose mode (for a phase
// that batch 1 lacks, whose affinity in the rock) falls through 0 along
// the path, `added` for one whose mode grows through 0; shifted tells on
// which side of the boundary a phase that batch 1 lacks is above 0.
// Nothing is met once a line has said that the path ends. A path that ends
// at step 0 books no first filling as lost.
void printfractresults(fractstate& fs, const bemvector& phases, real eqp, real eqt, int16 batch,
                       const modeshift& shifted);
// The bulk of every batch from rbibulk, and a row of the step table.
void updatefractbatches(const fractstate& fs);
// The bulk of batch 1's assemblage from its proportions and phase
// compositions, in the log.
void printrbibulk(const bemvector& phases);
// The split of the bulk, on the plotix file (fractdebug).
void printfractstate(const fractstate& fs, std::string_view text);
// Whether the path goes on after iteration `iteration` (the whole count,
// the first iteration 1): until the count passes nfractstep, and not past
// a boundary met within the step.
bool fractgoeson(int32 iteration, const fractstate& fs);

// ---- a bulk without some components -----------------------------------------------------------
// In a minimisation run (without batches or Monte Carlo) a component of
// which the bulk holds exactly none is held by no phase of the rock: the
// equilibria with the bulk take each solution phase on its face without it
// and leave out the phases that cannot lose it. setupfaces, once the bulk
// is known, makes the faces and writes what it did; usefaces puts the faces
// into the phase records or the whole phases back; leftout: the phases
// hold one that cannot be in the rock (in a run that made faces).
void setupfaces();
void usefaces(bool on);
bool leftout(const bemvector& phases);
void releasefaces();
// Variable m of the a-x model of solution phase p is held on the face in
// use; guess: its starting guess in the whole phase.
bool heldonface(int16 p, int16 m, real& guess);

// ---- what a minimisation keeps of a solved equilibrium ----------------------------------------------
// kind 0: a stable equilibrium; 1: solution phase a lies inside its
// spinodal (it would unmix); 2: phases a and b of one a-x model have one
// composition (they are one phase); 3: the equations of the pair a, b of
// one a-x model have no root there (the solver stopped at the least sum of
// squares of their residuals).
struct unstable {
  int16 kind = 0, a = 0, b = 0;
};
// The verdict on the equilibrium in eqtab (unknowns in own units) at P, T;
// pairsonly: the spinodal of only those phases that share their a-x model
// with another phase of the equilibrium.
unstable judgestability(real P, real T, bool pairsonly = false);
// The first two phases of one a-x model in the equilibrium in eqtab (a
// pair of one phase, on the two sides of a solvus): kind 0 with a and b,
// a = 0 where there is none.
unstable onephasepair();
inline bool pairofonephase() { return onephasepair().a != 0; }
// The check of a solved pair of one phase (eqtab.xvec in solver units):
// Newton steps from it, each halved until the residuals shrink, until the
// steps stop shrinking. root: they settled (the last below 1e-6 and below
// 1e-2 of the gap between the pair) with the residuals below 1e-12 and the
// pair apart; xvec is set to that root. onecomposition: the residuals
// vanish but the steps close the gap (the root of two phases at one
// composition, which holds at any T). noroot: the residuals do not vanish.
// xvec is left as it was but for a root.
enum class pairfinding { root, onecomposition, noroot };
pairfinding pairroot();
// Starting guesses (x in solver units) that set the phases of each a-x model
// with more than one phase in the equilibrium apart, the first lowest
// (reversed: highest): spread 0 at 1/4 and 3/4 of each compositional
// variable's range for two phases, the later spreads (up to copyspreads)
// nearer each end; false when there are none, or they would leave a site
// fraction at or below 0.
constexpr int copyspreads = 6;
bool spreadcopies(eqvector& x, int spread = 0, bool reversed = false);
// "  not an equilibrium at 5.00 kbar, 500.0°C: ol would unmix", with the
// values the point holds by isopleths after T ("..., 629.0°C, x(ol)
// 0.4999: ..."); kind 3 "  no equilibrium of ol with ol2 at ...".
std::string unstabletext(const unstable& u, real P, real T);

// ---- assemblages ------------------------------------------------------------------------------------
// Every legal assemblage of each variance, handed to solvefn.
using assemblagefunction = void (*)(const bemvector& phases);
void solve(const bemvector& phases);
void make(assemblagefunction solvefn = solve);
// Rank of the composition matrix of every end-member of every phase.
int16 systemrank();
// Integer rank of the assemblage's composition over the bulk components;
// sets rankdeficit and projc. ok is false when the bulk cannot be made.
struct rankanalysis {
  int16 rank = 0;
  bool ok = true;
};
rankanalysis calcrankp(const bemvector& phases);

// ---- result writers -----------------------------------------------------------------------------
// What the writers read and keep of the run driver's state.
struct pointstate {
  bemvector phases{};       // the assemblage
  int16 code = 0;           // result code of the point
  int16 ncodes = 0;         // codes on the console line of failure codes
  bool fullinfo = false;    // a heading for every result
  bool pseudoflag = false;  // the pseudosection bookkeeping took the last result
  bool pseudothis = false;  // the pseudosection bookkeeping took this point
  bool pseudonone = false;  // ... looked at this point and found no modes
  bool pseudosides = false;  // ... took this univariant point, a rock on each side
  int16 nsuccess = 0;       // good points of the batch so far
  int16 fractstep = 0;      // step of a fractionation run
  real ah2o = 0, muo = 0;   // a(H2O) and mu(O) of the assemblage (kJ)
  eqvector natoms{};        // atoms per formula unit of the phase of each mode
  bool liqconverted = false;  // the liquid conversion of the point succeeded
  real liqspecies[maxcomp + 1]{};  // ... as wt% of each convliq row
  std::string gridrow;             // the progress row of a minimisation run
};
void printassemblagehead(const pointstate& pt);
// The table of a solved point; mcrun: the restart block is written as the
// batch guesses of a Monte Carlo run's script.
void printresult(real P, real T, pointstate& pt, bool mcrun);
// The phase number of mode m of the equilibrium (solution phases 1..nss,
// single phases after).
int modephasenumber(int m);
void printfailure(pointstate& pt);
// The modes of a solved point as proportions over all components: summing
// to 1 in xvec, over the phases not out of the modes in xsol; pt.natoms set.
void extractmodes(pointstate& pt);
// The drawing-program file: the header block of an assemblage and the row of
// a point (plain numbers with plotix yes, list syntax otherwise).
void printpxheader(const bemvector& phases);
void printrowpx(real P, real T, const pointstate& pt);
void printrowmath(real P, real T, const pointstate& pt);
void addsep(std::string& line);
// What follows the table of a good point: its row on the plotix file and
// the chemical potentials of the components (calcmu).
void printmorestuff(real P, real T, const pointstate& pt);
// The progress grid of a minimisation run that is not verbose: the mark of
// the point (the driver has sent the table of a good point to the log).
void printgridmark(bool ok, pointstate& pt);
// The proportions and phase compositions of the point as "rbi" lines of a
// script, in the log.
void printbulkinfo(const pointstate& pt);
// The "rbi" lines of the compositions of the assemblage's phases under a
// line of the component names: the solution phases (with fluidlast, those
// whose name begins "fluid" after the others), then the single phases
// 1..npurelast of the assemblage.
void rbicompositions(const bemvector& phases, int npurelast, bool fluidlast);
// The list element of a failed point of a minimisation run of one grid point.
void failureelement(const pointstate& pt);
// The chemical potentials of the components at the solved point (compmu),
// on the console, main output and log (with one chemical-potential
// variable, the bulk of the assemblage from its modes too), and a line of
// the plotix file.
void printpotentials(const pointstate& pt, real P, real T);
// Every phase of the assemblage that is not in excess projected from the
// phases in excess onto the plane of the apices; the bulk compositions too
// with projcomp.
void printprojection(const bemvector& phases, const assemblagereactiontype& reaction, real P, real T);


// ---- Gibbs energy minimisation -------------------------------------------------------------------
// One point of the grid: the assemblage of lowest G (kJ) compared there, and
// the gap to the second lowest (100 until a second one is compared).
struct grec {
  real P = 0, T = 0;  // kbar, K
  real G = 0, del = 100;
  bemvector phases{};
  int16 count = 0;    // assemblages compared here
  int16 nassem = 0;   // the assemblage of lowest G
  bool unsolved = false;  // an assemblage whose phases may make the bulk found no equilibrium here
};
inline int16 ngmin = 0;
inline grec* gmin = nullptr;  // [1..ngmin], only between setupgmin and printgmin
// The equilibria stored in a run of one grid point.
constexpr int maxstored = 300;
struct storedequilibrium {
  int16 nassem = 0;
  bemvector phases{};
  eqvector modes{};  // one per phase of the assemblage, in phase order
  real G = 0;
};
inline storedequilibrium storedeq[maxstored + 1];
// The grid of P-T points (at most maxgrid: the window dialogue sees to it).
void setupgmin();
// The grid and the stored equilibria in the output files; the grid released.
void printgmin();
// The G of an assemblage (its phases: those of the rock) compared at the
// grid point of igmin; a G within 1e-9 kJ of the lowest is the same rock,
// and the one found first stays.
void comparegmin(real G, const bemvector& phases);
// An assemblage whose phases may make the bulk found no equilibrium at the
// grid point of igmin: a point where none is compared says so.
void notegminunsolved();
// A mode smaller than this holds nothing of the rock (it is written 0): its
// phase is no part of the assemblage that a minimisation records.
constexpr real nomode = 1e-12L;
// Stores an equilibrium with its modes[1..n]; the 301st ends the run after
// the summary.
void storeequilibrium(const bemvector& phases, real G, const real* modes, int16 n);

// Of the last evaluation, in the order of the equilibrium's end-members (its
// solution phases, then the single phases of the set) and phases: the
// proportion of each end-member in its phase, its G and RT ln a, and the G
// of each phase per formula unit (kJ).
inline emvector emprop{}, emmu0{}, emrtlna{}, phaseg{};
// G of each end-member at P, T and the fluid composition xc, xh.
emvector emgibbs(const bemvector& phases, real P, real T, real xc, real xh);
void emprops(const eqvector& x);
// mu = G + RT ln a of each end-member and G of each phase (returned), at the
// unknowns x in their own units and the activities of the last evaluation.
emvector phasegibbs(const bemvector& phases, const eqvector& x, real P, real T, real xc, real xh);
// S (kJ/K), V (kJ/kbar), G and H of each phase, by one-sided differences.
struct phasegsvhtype {
  emvector s{}, v{}, g{}, h{};
};
phasegsvhtype phasegsvh(const bemvector& phases, const eqvector& x, real P, real T, real xc, real xh);

// ---- the assemblage table and the pseudosection bookkeeping ---------------------------------------
// The composition matrix of the phases of an assemblage over the bulk
// components (rows) per formula unit; per column the phase's name, its
// place among the assemblage's phases and its phase number. Sets ncolc.
// (Filled in place: the matrix is large and is made at every point.)
struct phasecolumns {
  realcmatrix cm{};
  namestrings names;
  iemvector pos{}, phase{};
  int16 n = 0;
};
inline int16 ncolc = 0;
void makec(const bemvector& phases, phasecolumns& pc);
// Whether a composition (per component of the run) holds a component of the bulk.
bool hasbulkcomponent(const std::array<int16, maxcomp + 1>& comp);
// The modes of a solved point with the bulk and the G (G, S, V; a(H2O);
// mu(O)) of the assemblage; the details or the grid comparison.
void dogmin(real P, real T, pointstate& pt);
void dogmininfo(const bemvector& phases, const eqvector& natoms, real P, real T);
// The proportions of the phases at each step of the bulk range with the
// phase compositions of the point: found when some step holds; twosided
// when the point is univariant, its modes those of a rock on each side of
// its reaction (written in its own block, none stored in xsol).
struct pseudoresult {
  bool found = false;
  bool twosided = false;
};
// filled: the phase (number) that a path's first filling has just brought
// to a porosity of 0, whose proportion is 0 but for round-off; 0 for none.
pseudoresult makepseudo(const bemvector& phases, const assemblagereactiontype& reaction, real P, real T,
                        int16 filled = 0);
// Whether some step of the bulk range is made by the phases at the point's
// compositions with proportions all zero or positive (a univariant point:
// by the phases of either side of its reaction), as makepseudo finds it,
// without writing anything.
bool makesrock(const bemvector& phases);
// What the phases of the equilibrium in eqtab can make of the bulk of the
// point (bulkcur) within the ranges of their variables, a linear program:
// known where every end-member proportion is linear in its phase's
// variables (in a minimisation's plain mass balance: every mode free, no
// phase in excess, no buffered fluid, no activity or chemical-potential
// variables); made where some rock of the phases holds the bulk. Of those
// rocks, the one whose least site amount (formula units times a site
// fraction of a limit row, or a variable's distance from an end of its
// range, or a phase's amount) is the largest, margin: its
// compositions (own units) and modes (proportions summing to 1) in own.
struct bulkreach {
  bool known = false;
  bool made = true;
  real margin = 0;
  eqvector own{};
};
bulkreach reachbulk();
// How far below 0 the proportion of such a phase may come out of the mass
// balance (round-off, or the solver's tolerance on a mode) and count as 0.
inline constexpr real fillroundoff = 1e-8L;
// The phase of an assemblage with the lowest proportion (atom fraction)
// in the combination of its phases that makes the bulk (the first of the
// range) at the point's compositions, whatever the signs: a proportion
// below zero is a phase the bulk does not hold. found false when the bulk
// takes no part in any combination of the phases. shares, when given,
// gets the proportion of every phase, by phase number.
struct bulkshare {
  bool found = false;
  sstring name;
  real share = 0;
};
bulkshare lowestshare(const bemvector& phases, real* shares = nullptr);

// ---- batches, Monte Carlo runs and their lists ---------------------------------------------------------
// The iteration counter of a run: the number is 10000 * high + low.
struct runiteration {
  int16 low = 0, high = 0;
  int32 number() const { return 10000 * high + low; }
  void next() {
    if (++low == 10000) {
      low = 0;
      ++high;
    }
  }
};
// The phase flags and isopleth phases of every batch record, from positions
// on the which line to positions among the assemblage's phases.
void setupbatch(const bemvector& phases);
// Loads batch b into the calculation (guesses, isopleths, bulk, P and T
// lists, variance) and returns its phases; first: the run's first
// iteration. fractxyz: the restart lines asked for by the fractionation.
bemvector dobatch(int16 b, bool first, bool fractrun, bool fractxyz);
// Stops the run when a filter of batch b tests no value of its points: a
// code names value 1 (P), 2 (T) or one of the unknowns 3 to n = nx + nmode.
void checkfilters(int16 b, int n);
// Stops the run when batch b, with its bulk composition, cannot be solved
// as it stands (its points set up): its reactions outnumber the free P, T
// and compositions, or its equations (reactions and mass balance) do not
// match its free unknowns. phases: the batch's assemblage.
void checkbatchequations(int16 b, const bemvector& phases);
// "1 reaction", "2 reactions": a count and its noun, plural but for 1.
std::string counted(int n, const char* what);

// The state of the Monte Carlo parameters over the iterations of one
// assemblage: the number of random quantities, per mc line the solution
// phase of each of its names, its base value (from the phase records) and
// current value, its name in the lists and its value as the lists show it;
// the offsets of the mcrange lines.
struct mcstate {
  bool run = false;
  int16 nmcdraw = 0;
  int16 phase[maxmc + 1][maxmcname + 1]{};
  real base[maxmc + 1]{}, current[maxmc + 1]{};
  sstring display[maxmc + 1];
  real mcnwvalue[maxmc + 1]{};
  real mcoffset[maxmc + 1]{};
  int16 nlists = 0;  // Monte Carlo lists written
};
// A normal deviate (Box-Muller on two uniform draws).
real randomgauss(real mean, real sd);
// Names, base values, the covariance of the draws and its Cholesky factor,
// the parameter lists on the drawing-program file.
void setupmontecarlo(mcstate& mc);
// New values of every parameter, shown and written into the phase records.
void domontecarlo(mcstate& mc);
// The base values back into the phase records.
void restoremontecarlo(const mcstate& mc);
// The DQF increment of the term of mc line l moved by its draw (S takes -b,
// so b moves the other way).
real moveddqf(const mcstate& mc, int l);

// The result of one point of an iteration, as the lists write it.
struct listresult {
  int16 batch = 0, n = 0;  // n: nx + nmode, 0 for a failed point
  bool found = false;      // converged in the window and within its filters
  real P = 0, T = 0;       // kbar, K
  eqvector values{};       // unknowns 3..n
  bool hasreaction = false;
  lstring text;
};
// The results of the current iteration and the bookkeeping of the batch
// requirements, over the iterations of one assemblage.
struct liststate {
  std::vector<listresult> results;
  bool converged[maxbatch + 1][maxbatchpt + 1]{}, passed[maxbatch + 1][maxbatchpt + 1]{};
  int32 noconv[maxbatch + 1]{}, nofilter[maxbatch + 1]{};
  // accepted iterations in which some point found its equilibrium (within
  // its filters): the successes of a Monte Carlo run
  int32 nsuccess = 0;
  bool open = false;  // " results = {" written and not yet closed
};
// The end-members, reactions and their G over the P-T grid (rmath).
void printreactionlists();
// The assemblage and variables of every batch.
void printequil();
// Stores point e of batch b and, at the last point of an iteration, writes
// the iteration when it is accepted (true) or counts why not (false); true
// at the other points.
bool printmcresults(liststate& ls, mcstate& mc, const runiteration& it, int16 b, int16 e, bool ok, real P,
                    real T, const assemblagereactiontype& rx);

}  // namespace pg
