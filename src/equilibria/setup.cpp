// The set-up of a phase-diagram calculation with solid solutions: inputs,
// debug level, phases, Gibbs-energy questions, variance, modes and
// isopleths, window and solver scaling, solver options, thermodynamic data,
// states of order, activities, projection and bulk composition; then the
// enumeration of assemblages does the calculation.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/drivers.hpp"
#include "control/script.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "equilibria/equilibria.hpp"
#include "numeric/numeric.hpp"
#include "thermo/activity.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phases.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

// Console and log only; mcol below adds the output file.
constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;
const std::string bullet(1, static_cast<char>(0xA5));

// Whether Gibbs energies are calculated and minimised.
void gibbsquestions() {
  // Gibbs energies are not calculated without solution phases, with several or aqueous fluid
  // types, or with external buffering. A minimisation forces them on; otherwise the user is asked.
  if (nss == 0 || fluidtype == several || fluidtype == h2oaq || fluidtype == h2oco2aq ||
      calcset.exbuff == yes)
    calcset.calcg = no;
  else if (calcset.dogminflag == yes)
    calcset.calcg = yes;
  else
    promptcontrol("calculate Gibbs energy of assemblages", calcset.calcg);
  // Minimisation is offered only when G is calculated.
  if (calcset.calcg == yes)
    promptcontrol("find minimum Gibbs energy assemblage for a bulk composition", calcset.dogminflag);
  else
    calcset.dogminflag = no;
  // Both a minimisation and an autovar still at ask leave automatic variance off.
  if (calcset.dogminflag == yes || calcset.autovar == ask) calcset.autovar = no;
}

// What calcsv, calcah2o and calcmuo can add to this run, with a line for
// a switch that adds nothing here and why. S, V, density, G and H are
// totals over the modes of a rock; a(H2O) or mu(O) is worked out with the
// modes in the assemblage table that no G takes, for a system holding the
// component.
void annotationswitches() {
  // A batch with a bulk of its own solves the modes of its rock.
  bool batchbulk = false;
  // batchbulk becomes true if any batch gives its own bulk. Outside batch runs the loop condition
  // fails at once.
  for (int b = 1; scr.batch == yes && b <= scr.nbatch; ++b) batchbulk = batchbulk || batchrec[b].bulkgiven;
  if (scr.calcsv == yes && calcset.pseudosection != yes && !batchbulk)
    putstr(0, "calcsv: no S, V, density, G or H in this run (no bulk composition)", 1, mcl);
  // Reset before the switches are considered. consider returns as soon as one is set, so calcah2o,
  // checked first, wins over calcmuo.
  tablepotential = tablepotentialkind::none;
  auto consider = [batchbulk](controlboolean sw, const char* word, const std::string& what, const char* comp,
                              tablepotentialkind kind) {
    if (sw != yes || tablepotential != tablepotentialkind::none) return;
    std::string why;
    // The reasons are tested in order and only the first that holds is reported. When none holds,
    // the switch takes effect.
    if (calcset.usebulk != yes && !batchbulk)
      why = "no modes";
    else if (scr.calcsv == yes || calcset.calcg == yes)
      why = "the table gives G";
    else if (componentnumber(comp) == 0)
      why = std::string(comp) + " not a component";
    if (why.empty())
      tablepotential = kind;
    else
      putstr(0, std::string(word) + ": no " + what + " in this run (" + why + ")", 1, mcl);
  };
  consider(scr.calcah2o, "calcah2o", "a(H2O)", "H2O", tablepotentialkind::ah2o);
  consider(scr.calcmuo, "calcmuo", std::string(1, static_cast<char>(0xB5)) + "(O)", "O", tablepotentialkind::muo);
  // c8 marks a mode table whose modes leave 0 to 1: a run of one
  // assemblage without modes has none (a batch, a path or a minimisation may).
  if (scr.c8 == yes && scr.batch != yes && scr.fractionation != yes && calcset.dogminflag != yes &&
      calcset.usebulk != yes)
    putstr(0, "c8: no range mark in this run (no modes)", 1, mcl);
  if (scr.fractdebug == yes && scr.fractionation != yes)
    putstr(0, "fractdebug: no trace in this run (no fractionation path)", 1, mcl);
  // This only reports the change; askinfolevel does the raise.
  if (scr.infolevel == 0 && scr.fractionation == yes)
    putstr(0, "infolevel 0: run at level 1 (a fractionation path keeps its tables and files)", 1, mcl);
}

// Modes as unknowns, and mode isopleths.
void modequestions() {
  // Without a pseudosection there are no mode unknowns and no mode isopleths.
  if (calcset.pseudosection == no) {
    calcset.usebulk = no;
    calcset.setmodeiso = no;
  } else if (calcset.dogminflag == yes) {
    // In a minimisation, modes are unknowns exactly when the variance exceeds 2, and no mode
    // isopleths are asked for.
    calcset.usebulk = variance > 2 ? yes : no;
    calcset.setmodeiso = no;
  } else if (variance > 2) {
    calcset.usebulk = yes;
    promptcontrol("set mode isopleths", calcset.setmodeiso);
    if (calcset.setmodeiso == yes)
      promptcontrol("set modes to zero (to find edges/corners of fields)", calcset.zeromodeiso);
  } else if (variance == 2) {
    promptcontrol("set mode isopleths", calcset.setmodeiso);
    // At variance 2, modes become unknowns only if mode isopleths are set.
    calcset.usebulk = calcset.setmodeiso;
    if (calcset.setmodeiso == yes)
      promptcontrol("set modes to zero (to find edges/corners of fields)", calcset.zeromodeiso);
  } else if (variance == 1) {
    promptcontrol("calculate trivariant points on univariants", calcset.setmodeiso);
    // At variance 1 the question is about trivariant points, and a yes also sets modes to zero.
    calcset.usebulk = calcset.setmodeiso;
    calcset.zeromodeiso = calcset.setmodeiso;
  } else {
    calcset.usebulk = no;
    calcset.setmodeiso = no;
  }
}

// Compositional isopleths.
void isoplethquestions() {
  if (nss <= 0) return;
  // Without Monte Carlo settings or mode unknowns, a variance above 2 needs variance - 2
  // compositional isopleths, for example 2 at variance 4. The h2oco2 note lowers this by one.
  if (calcset.nmc <= 0 && calcset.usebulk != yes && variance > 2) {
    const int need = variance - 2;
    putstr(1,
           "you will have to set at least " + wholestring(need) +
               (variance == 3 ? " compositional variable" : " compositional variables"),
           1, mcl);
    if (fluidtype == h2oco2) {
      if (variance < 4)
        putstr(0, "(or none, if you set fluid composition and nominate external buffering)", 1, mcl);
      else
        putstr(0,
               "(or " + wholestring(variance - 3) +
                   ", if you set fluid composition and nominate external buffering)",
               1, mcl);
    }
    // The isopleths are then always read, whatever setiso held.
    calcset.setiso = yes;
    readisopleths();
  } else if (calcset.dogminflag == yes) {
    calcset.setiso = no;
  } else if (calcset.setiso == yes || calcset.setiso == ask) {
    readisopleths();
  } else if (calcset.exbuff == yes) {
    if (variance == 1)
      variance = 2;
    else if (variance == 0)
      variance = 1;
  }
}

// A legal (or solved) state of order of each order-disorder phase.
void statesoforder() {
  // Batch runs skip this step.
  if (scr.batch == yes) return;
  int count = 0;
  for (int16 p = 1; p <= nss; ++p) {
    ptype1& ph = prec1[p];
    if (!ph.isq) continue;
    bool wasillegal = false;
    // With usecalcq, the state of order is solved and printed, with the heading once before the
    // first such phase. Without it, a legal starting Q is needed, and failing to find one stops
    // the run.
    if (scr.usecalcq == yes) {
      if (++count == 1) putstr(0, "equilibrium state of order (for given P, T and compositions)", 1, mcol);
      if (findlegalq(p, true, wasillegal))
        printorderstate(p);
      else
        putstr(1, "couldn't solve for state of order of " + ph.name, 1, mcol);
    } else if (!findlegalq(p, false, wasillegal)) {
      putstr(1, "state of order for " + ph.name, 0, mcol);
      bombout("nlecalcs", "cannot find legal Q initial guess", yourfault);
    } else if (wasillegal) {
      putstr(1, "illegal Q starting guess for " + ph.name + ": random value used", 0, mcol);
    }
    // count grows only under usecalcq, so only then does each ordered phase get a blank line after
    // it.
    if (count > 0) putstr(0, " ", 1, mcol);
  }
}

// Projection of mineral compositions (at every level of detail: a level
// prints more or fewer lines, it does not change what a run does).
void projectionquestions() {
  // A minimisation never projects. Otherwise, projection is asked about only when project is not
  // no and solution phases exist.
  if (calcset.dogminflag == yes) {
    calcset.project = no;
  } else if (nss == 0) {
    calcset.project = no;
    calcset.setproject = no;
  } else if (calcset.project == no) {
    calcset.setproject = no;
  } else {
    promptcontrol("project mineral compositions onto a compatibility diagram", calcset.project);
  }
  // With 7 components and 2 excess phases, 5 apices remain, so the message asks for projection
  // from at least 3 phases.
  if (calcset.project == yes && rl.ncomp - nphexcess > 4) {
    putstr(1, "projection not useful if the compatibility diagram has more than 4 apices-", 1, mcl);
    putstr(0,
           "you will need to project from at least " + wholestring(rl.ncomp - 4) + " phases, " +
               "instead of just " + wholestring(nphexcess),
           1, mcl);
    calcset.project = no;
  }
  if (calcset.project == yes) readprojplane();
}

// The normalisers of the mode basis.
void modenormalisers() {
  // Each end-member and pure phase gets the normaliser countox returns for its composition; pure
  // phases pass end-member index 0.
  for (int16 p = 1; p <= nss; ++p) {
    ptype1& ph = prec1[p];
    for (int16 j = 1; j <= ph.nend; ++j) ph.em[j].normaliser = countox(p, j, ph.em[j].comp);
  }
  for (int16 p = 1; p <= npure; ++p) prec0[p].normaliser = countox(p, 0, prec0[p].comp);
}

}  // namespace

void askinfolevel() {
  int16& level = calcset.infolevel;
  // Level -1 asks up to three questions, each yes going one level deeper. A no to the first gives
  // 1, a no to the second gives 2, and the third chooses between 3 and 4. Values outside -1..4
  // fall back to 1.
  if (level == -1) {
    if (!query("debug diagnostics"))
      level = 1;
    else if (!query("more detailed debug diagnostics"))
      level = 2;
    else
      level = query("EVEN more detailed debug diagnostics") ? 4 : 3;
  } else if (level < -1 || level > 4) {
    level = 1;
  }
  // A fractionation path keeps its tables and files at every level: level
  // 0, the quiet form of a Monte Carlo run or a minimisation grid, is level 1 there.
  if (level == 0 && scr.fractionation == yes) level = 1;
}

// System rank plus 2 (for P and T), minus the phases and the set potentials. Rank 6 with 5 phases
// and no mu gives 3.
int16 calcautovar() { return static_cast<int16>(systemrank() + 2 - (nss + npure) - nmu); }

void setupacts() {
  // k numbers solution end-members first, then pure phases, in one sequence over rl. End-member
  // activities start at 1 with sd 0, and actpower is the site count, at least 1.
  int k = 0;
  for (int p = 1; p <= nss; ++p)
    for (int j = 1; j <= prec1[p].nend; ++j) {
      ++k;
      rl.act[k] = 1;
      rl.sdact[k] = 0;
      rl.actpower[k] = prec1[p].em[j].nsite < 1 ? 1 : prec1[p].em[j].nsite;
    }
  bool nonunit[maxem + 1] = {};
  int nnonunit = 0;
  for (int p = 1; p <= npure; ++p) {
    ++k;
    rl.act[k] = prec0[p].a;
    rl.sdact[k] = prec0[p].sda;
    rl.actpower[k] = 1;
    // A pure phase with activity below 0.99999 counts as non-unit. Default uncertainties are asked
    // about and the table is printed only if at least one exists.
    if (prec0[p].a < 0.99999L) {
      nonunit[p] = true;
      ++nnonunit;
    }
  }
  if (nnonunit == 0) return;
  promptcontrol("standard default uncertainties on activities", calcset.defsdaparams);
  setdefsdaparams(calcset.defsdaparams == yes);
  calcdefsda();
  putstr(0, "non-unit activities :", 1, mcol);
  std::string line;
  addtoline("name", 9, line);
  addtoline("a", 9, line);
  putstr(0, line, 1, mcol);
  for (int p = 1; p <= npure; ++p) {
    if (!nonunit[p]) continue;
    line.clear();
    addtoline(prec0[p].name, 9, line);
    addrealtoline(3, false, 9, line, prec0[p].a);
    putstr(0, line, 1, mcol);
  }
}

void printorderstate(int16 phase) {
  const ptype1& ph = prec1[phase];
  std::string line = " P(kbar)    T(C)";
  for (int v = 1; v <= ph.nvar; ++v) addtoline(ph.vars[v].name, 10, line);
  putstr(0, line, 1, mcol);
  line.clear();
  // A pressure of exactly 0.001 is written as "0.001" instead of through realstring with one
  // decimal.
  addtoline(curp == 0.001L ? std::string("0.001") : realstring(1, true, curp), 8, line);
  addwholetoline(8, line, curt - kelvin);
  for (int v = 1; v <= ph.nvar; ++v) addrealtoline(4, true, 10, line, ph.vars[v].val);
  putstr(0, line, 1, mcol);
}

void setter() {
  // Components left out of the bulk: H2O and CO2 under exbuff, each component with a set activity,
  // and each with a set mu. nbulk counts the rest.
  bool out[maxcomp + 1] = {};
  // calcg cannot be combined with set activities, set mu or exbuff; the run stops instead.
  if (calcset.calcg == yes) {
    if (nlna > 0 || nmu > 0)
      bombout("setter", "mixing setting activities/mu and calcg not checked out yet", yourfault);
    if (calcset.exbuff == yes) bombout("setter", "mixing exbuff and calcg not possible", yourfault);
  }
  for (int i = 1; i <= rl.ncomp; ++i)
    if (calcset.exbuff == yes && (rl.compname[i] == "H2O" || rl.compname[i] == "CO2")) out[i] = true;
  for (int l = 1; l <= nlna; ++l) {
    int found = 0;
    for (int i = 1; i <= rl.ncomp && found == 0; ++i)
      if (rl.compname[i] == lnalabel[l]) found = i;
    // A set activity must name a component, or the run stops.
    if (found == 0) bombout("setter", "setting non-oxide lna not implemented", yourfault);
    out[found] = true;
  }
  for (int l = 1; l <= nmu; ++l)
    for (int i = 1; i <= rl.ncomp; ++i)
      if (rl.compname[i] == muname[l]) out[i] = true;
  int16 n = 0;
  for (int i = 1; i <= rl.ncomp; ++i) {
    inbulk[i] = !out[i];
    if (inbulk[i]) ++n;
  }
  nbulk = n;
}

void setupcalculation() {
  // readthermo is called in three stages: before the scripts, after the Gibbs questions, and after
  // the solver questions.
  readthermo(1);
  readscripts();
  setupphases();
  askinfolevel();
  whichphases();
  setupexcess();
  findspecialems();
  gibbsquestions();
  readthermo(2);
  makeemc();
  // A Gibbs calculation or a minimisation implies a pseudosection. Otherwise, having no solution
  // phases, or a pseudosection setting still at ask, turns it off.
  if (calcset.calcg == yes || calcset.dogminflag == yes)
    calcset.pseudosection = yes;
  else if (nss == 0 || calcset.pseudosection == ask)
    calcset.pseudosection = no;
  variancedialog();
  modequestions();
  // All isopleth marks are cleared first, so only those readmodeiso sets are in force.
  niso = 0;
  for (int16 p = 1; p <= nss; ++p) {
    prec1[p].modeiso = false;
    for (int16 v = 1; v <= prec1[p].nvar; ++v) prec1[p].vars[v].iso = false;
  }
  for (int16 p = 1; p <= npure; ++p) prec0[p].modeiso = false;
  if (calcset.setmodeiso == yes)
    readmodeiso();
  else
    calcset.zeromodeiso = no;
  // a(H2O) is not calculated without mode unknowns or with calcsv.
  if (calcset.usebulk == no || scr.calcsv == yes) calcset.calcah2o = no;
  annotationswitches();
  isoplethquestions();
  windowsetup();
  promptcontrol("use steplength algorithm in nle (otherwise trust region)", calcset.oldmethod);
  // Uncertainties are off in a minimisation and without solution phases.
  if (calcset.dogminflag == yes || nss == 0)
    calcset.calcsdnle = no;
  else
    promptcontrol("calculate uncertainties", calcset.calcsdnle);
  readthermo(3);
  setupemtd();
  findssexcomp();
  statesoforder();
  setupacts();
  if (scr.setmu == yes) {
    calcset.calcmu = yes;
    setupmu();
  }
  if (scr.seta == yes || scr.setlna == yes || scr.setloga == yes) setupactivities();
  projectionquestions();
  bulkx = 0;
  // A pseudosection reads bulk compositions. Otherwise setter decides which components are in the
  // bulk, and no bulks are kept.
  if (calcset.pseudosection == yes) {
    readcomps();
  } else {
    setter();
    calcset.nbulks = 0;
  }
  // With mode unknowns, pseudosection is turned off once the bulk compositions are read.
  if (calcset.usebulk == yes) calcset.pseudosection = no;
  if (calcset.project != yes)
    calcset.projcomp = no;
  else if (calcset.usebulk == yes || calcset.pseudosection == yes)
    promptcontrol("project bulk compositions onto the compatibility diagram", calcset.projcomp);
  else
    calcset.projcomp = no;
  // The assemblage and result counters start at zero for the enumeration.
  nassem = nresults = nstored = 0;
  if (calcset.dogminflag == yes) setupgmin();
  modenormalisers();
}

// Faces are set up before make enumerates the assemblages and released after it. A minimisation
// then calls printgmin.
void nlesetup() {
  setupcalculation();
  setupfaces();
  make();
  releasefaces();
  if (calcset.dogminflag == yes) printgmin();
}

}  // namespace pg
