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

constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;
const std::string bullet(1, static_cast<char>(0xA5));

// What a later version of the program brings stops the run here.
[[noreturn]] void notavailable(std::string_view procedure, std::string_view what) {
  bombout(procedure, std::string(what) + " not available in this version", yourfault);
}

// Whether Gibbs energies are calculated and minimised.
void gibbsquestions() {
  if (nss == 0 || fluidtype == several || fluidtype == h2oaq || fluidtype == h2oco2aq ||
      scr.exbuff == yes)
    scr.calcg = no;
  else if (scr.dogminflag == yes)
    scr.calcg = yes;
  else
    promptcontrol("calculate Gibbs energy of assemblages", scr.calcg);
  if (scr.calcg == yes)
    promptcontrol("find minimum Gibbs energy assemblage for a bulk composition", scr.dogminflag);
  else
    scr.dogminflag = no;
  if (scr.dogminflag == yes || scr.autovar == ask) scr.autovar = no;
}

// Modes as unknowns, and mode isopleths.
void modequestions() {
  if (scr.pseudosection == no) {
    scr.usebulk = no;
    scr.setmodeiso = no;
  } else if (scr.dogminflag == yes) {
    scr.usebulk = variance > 2 ? yes : no;
    scr.setmodeiso = no;
  } else if (variance > 2) {
    scr.usebulk = yes;
    promptcontrol("set mode isopleths", scr.setmodeiso);
    if (scr.setmodeiso == yes)
      promptcontrol("set modes to zero (to find edges/corners of fields)", scr.zeromodeiso);
  } else if (variance == 2) {
    promptcontrol("set mode isopleths", scr.setmodeiso);
    scr.usebulk = scr.setmodeiso;
    if (scr.setmodeiso == yes)
      promptcontrol("set modes to zero (to find edges/corners of fields)", scr.zeromodeiso);
  } else if (variance == 1) {
    promptcontrol("calculate trivariant points on univariants", scr.setmodeiso);
    scr.usebulk = scr.setmodeiso;
    scr.zeromodeiso = scr.setmodeiso;
  } else {
    scr.usebulk = no;
    scr.setmodeiso = no;
  }
}

// Compositional isopleths.
void isoplethquestions() {
  if (nss <= 0) return;
  if (scr.nmc <= 0 && scr.usebulk != yes && variance > 2) {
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
    scr.setiso = yes;
    readisopleths();
  } else if (scr.dogminflag == yes) {
    scr.setiso = no;
  } else if (scr.setiso == yes || scr.setiso == ask) {
    readisopleths();
  } else if (scr.exbuff == yes) {
    if (variance == 1)
      variance = 2;
    else if (variance == 0)
      variance = 1;
  }
}

// A legal (or solved) state of order of each order-disorder phase.
void statesoforder() {
  if (scr.batch == yes) return;
  int count = 0;
  for (int16 p = 1; p <= nss; ++p) {
    ptype1& ph = prec1[p];
    if (!ph.isq) continue;
    bool wasillegal = false;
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
    if (count > 0) putstr(0, " ", 1, mcol);
  }
}

// Projection of mineral compositions.
void projectionquestions() {
  if (scr.dogminflag == yes) {
    scr.project = no;
  } else if (nss == 0) {
    scr.project = no;
    scr.setproject = no;
  } else if (scr.project == no) {
    scr.setproject = no;
  } else if (scr.infolevel > 1) {
    scr.project = no;
    scr.setproject = no;
  } else {
    promptcontrol("project mineral compositions onto a compatibility diagram", scr.project);
  }
  if (scr.project == yes && rl.ncomp - nphexcess > 4) {
    putstr(1, "projection not useful if the compatibility diagram has more than 4 apices-", 1, mcl);
    putstr(0,
           "you will need to project from at least " + wholestring(rl.ncomp - 4) + " phases, " +
               "instead of just " + wholestring(nphexcess),
           1, mcl);
    scr.project = no;
  }
  if (scr.project == yes) readprojplane();
}

// The normalisers of the mode basis.
void modenormalisers() {
  for (int16 p = 1; p <= nss; ++p) {
    ptype1& ph = prec1[p];
    for (int16 j = 1; j <= ph.nend; ++j) ph.em[j].normaliser = countox(p, j, ph.em[j].comp);
  }
  for (int16 p = 1; p <= npure; ++p) prec0[p].normaliser = countox(p, 0, prec0[p].comp);
}

}  // namespace

void askinfolevel() {
  int16& level = scr.infolevel;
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
}

int16 calcautovar() { return static_cast<int16>(systemrank() + 2 - (nss + npure) - nmu); }

void setupacts() {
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
    if (prec0[p].a < 0.99999L) {
      nonunit[p] = true;
      ++nnonunit;
    }
  }
  if (nnonunit == 0) return;
  promptcontrol("standard default uncertainties on activities", scr.defsdaparams);
  setdefsdaparams(scr.defsdaparams == yes);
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
  addtoline(curp == 0.001L ? std::string("0.001") : realstring(1, true, curp), 8, line);
  addwholetoline(8, line, curt - kelvin);
  for (int v = 1; v <= ph.nvar; ++v) addrealtoline(4, true, 10, line, ph.vars[v].val);
  putstr(0, line, 1, mcol);
}

void setter() {
  bool out[maxcomp + 1] = {};
  if (scr.calcg == yes) {
    if (nlna > 0 || nmu > 0)
      bombout("setter", "mixing setting activities/mu and calcg not checked out yet", yourfault);
    if (scr.exbuff == yes) bombout("setter", "mixing exbuff and calcg not possible", yourfault);
  }
  for (int i = 1; i <= rl.ncomp; ++i)
    if (scr.exbuff == yes && (rl.compname[i] == "H2O" || rl.compname[i] == "CO2")) out[i] = true;
  for (int l = 1; l <= nlna; ++l) {
    int found = 0;
    for (int i = 1; i <= rl.ncomp && found == 0; ++i)
      if (rl.compname[i] == lnalabel[l]) found = i;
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
  if (scr.calcg == yes || scr.dogminflag == yes)
    scr.pseudosection = yes;
  else if (nss == 0 || scr.pseudosection == ask)
    scr.pseudosection = no;
  variancedialog();
  modequestions();
  niso = 0;
  for (int16 p = 1; p <= nss; ++p) {
    prec1[p].modeiso = false;
    for (int16 v = 1; v <= prec1[p].nvar; ++v) prec1[p].vars[v].iso = false;
  }
  for (int16 p = 1; p <= npure; ++p) prec0[p].modeiso = false;
  if (scr.setmodeiso == yes)
    readmodeiso();
  else
    scr.zeromodeiso = no;
  if (scr.usebulk == no || scr.calcsv == yes) scr.calcah2o = no;
  isoplethquestions();
  windowsetup();
  promptcontrol("use steplength algorithm in nle (otherwise trust region)", scr.oldmethod);
  if (scr.dogminflag == yes || nss == 0)
    scr.calcsdnle = no;
  else
    promptcontrol("calculate uncertainties", scr.calcsdnle);
  readthermo(3);
  setupemtd();
  findssexcomp();
  statesoforder();
  setupacts();
  if (scr.setmu == yes) {
    scr.calcmu = yes;
    setupmu();
  }
  if (scr.seta == yes || scr.setlna == yes || scr.setloga == yes) setupactivities();
  projectionquestions();
  bulkx = 0;
  if (scr.pseudosection == yes) {
    readcomps();
  } else {
    setter();
    scr.nbulks = 0;
  }
  if (scr.usebulk == yes) scr.pseudosection = no;
  if (scr.project != yes)
    scr.projcomp = no;
  else if (scr.usebulk == yes || scr.pseudosection == yes)
    promptcontrol("project bulk compositions onto the compatibility diagram", scr.projcomp);
  else
    scr.projcomp = no;
  nassem = nresults = nstored = 0;
  if (scr.dogminflag == yes) notavailable("setupgmin", "Gibbs energy minimisation");
  modenormalisers();
  if (scr.printbulkinfo == yes) notavailable("nlesetup", "bulk information lines");
}

void nlesetup() {
  setupcalculation();
  if (scr.usebulk == yes || scr.pseudosection == yes)
    notavailable("nlesetup", "calculations with a bulk composition");
  make();
}

}  // namespace pg
