// The run driver of one assemblage: its layout and reactions, whether it can
// be calculated at all, then every point of its loops: starting guesses and
// looped values, the solution (with the Debye-Hueckel rounds of aqueous
// phases), back to physical units, the window test and the writers.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "equilibria/equilibria.hpp"
#include "reactions/reactions.hpp"
#include "numeric/numeric.hpp"
#include "thermo/activity.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/equations.hpp"
#include "thermo/expr.hpp"

namespace pg {

namespace {

constexpr bitset m13 = mconsole | mout | mlog;

// State of one call of solve that outlives a point.
struct driver {
  pointstate pt;
  bool inrange = true;           // the last point lay in the window
  bool lastgood = false;         // the last point was good (or its iteration accepted)
  real eqp = 0, eqt = 0;         // kbar, K
  bool eqok = false, eqgood = false;
  pairfinding pair = pairfinding::root;  // what Newton steps from a solved pair of one phase show
  bool showreaction = false, doproject = false, dopseudo = false;
  bool reactionwanted = false;   // the assemblage has a reaction to show
  bool reactiondone = false;     // the reaction of this point is worked out
  bool fractrun = false;
  int16 npoint = 0;              // points of the batch so far
  int16 nmode = 0;               // modes of the batch's equilibrium
  runiteration it;
  fractstate fract;              // of a fractionation run
  eqvector boundaryx{};          // a later batch's solution (solver units) on a fractionation path
  assemblagereactiontype reaction;  // the reaction of the assemblage at the point
  mcstate mc;
  liststate lists;
  // Batches refused as they cannot be calculated, in a batch run at level
  // 0 (which marks each with @ or #): how often, and the line said once at
  // the end of the run.
  int32 refusals[maxbatch + 1]{};
  std::string refused[maxbatch + 1];
  // What the phases of the batch's assemblage can make of the bulk, taken
  // at the bulk and the held compositions of reachbulkcur and reachheld.
  bulkreach reach;
  bool reachtaken = false;
  real reachbulkcur[maxcomp + 1]{};
  eqvector reachheld{};
};

// The end-members of the solution phases of the equilibrium.
void solutionmembers(bool* isss) {
  for (int k = 1; k <= rl.nem; ++k) isss[k] = false;
  for (int k = 1; k <= rl.nem; ++k)
    if (eqtab.emin[k])
      for (int v = 0; v < prec1[eqtab.emphase[k]].nend; ++v) isss[k + v] = true;
}

// With the bulk, an assemblage without reactions is held by its mass
// balance alone when that gives as many equations as it has free unknowns
// (a single phase; phases of fixed composition).
bool massbalancealone() {
  const eqtables& q = eqtab;
  if (calcset.usebulk != yes) return false;
  int nfree = variance == 0 ? 2 : variance == 1 ? 1 : 0;
  for (int i = 3; i <= q.nx + q.nmode; ++i)
    if (q.xfree[i]) ++nfree;
  return nbulk - rankdeficit == nfree;
}

// Status 0 when the assemblage can be calculated, 1 without reactions, 2
// when its reactions do not hold every free unknown (degenerate).
int16 calcstatus(bool fractrun) {
  const eqtables& q = eqtab;
  if (rl.nreact == 0) return massbalancealone() ? 0 : 1;
  bool isss[maxem + 1];
  solutionmembers(isss);
  bool marked[maxeq + 1] = {};
  bool inreaction[maxem + 1] = {};
  int pureonly = 0;
  for (int rx = 1; rx <= rl.nreact; ++rx) {
    bool withss = false;
    for (int j = 1; j <= rl.nem; ++j)
      if (r[rx][j] != 0) {
        inreaction[j] = true;
        withss = withss || isss[j];
      }
    if (!withss) ++pureonly;
  }
  for (int k = 1; k <= rl.nem; ++k) {
    if (!q.emin[k]) continue;
    const ptype1& ph = prec1[q.emphase[k]];
    for (int v = 1; v <= ph.nend; ++v) {
      if (!inreaction[k + v - 1]) continue;
      const emrec& e = ph.em[v];
      for (int t = 1; t <= e.ntmf; ++t) {
        const termtype& sf = ph.sf[e.tmf[t].sf];
        for (int a = 1; a <= sf.n; ++a)
          for (int m = 1; m <= sf.sx[a].n; ++m)
            for (int f = 1; f <= sf.sx[a].x[m].nf; ++f) marked[q.emxbase[k] + sf.sx[a].x[m].fvar[f] - 1] = true;
      }
    }
  }
  bool regular = pureonly <= 2 - variance;
  int nfree = variance == 0 ? 2 : variance == 1 ? 1 : 0;
  for (int i = 3; i <= q.nx + q.nmode; ++i)
    if (q.xfree[i]) {
      regular = regular && marked[i];
      if (i <= q.nx) ++nfree;
    }
  if (calcset.usebulk == yes) regular = true;
  // Without the bulk the reactions are the whole system: as many as the
  // unknowns the points will have free, or the equations are not square.
  if (calcset.usebulk != yes && rl.nreact != nfree) regular = false;
  // A path's batch is taken as it stands, unless its reactions are fewer
  // than its free unknowns without the bulk: rows of its equations would be
  // left unset (batch 1 of variance 1, without a zero mode).
  if (fractrun) return calcset.usebulk != yes && rl.nreact < nfree ? 2 : 0;
  return regular ? 0 : 2;
}

const char* cannotcalculate(int16 status) {
  return status == 1 ? "cannot calculate this equilibrium (no reactions)"
                     : "cannot calculate this equilibrium (degenerate?)";
}

// Whether the assemblage can be calculated; its status (0 when it can).
bool cancalc(bool fractrun, int16& status) {
  status = calcstatus(fractrun);
  if (status == 0) return true;
  const std::string message = std::string("  ") + cannotcalculate(status);
  if (calcset.infolevel == 0 && calcset.dogminflag == yes)
    putstr(0, message, 1, mlog);
  else if (calcset.infolevel == 0)
    conwrite(status == 1 ? "#" : "@");
  else
    putstr(0, message, 1, m13);
  return false;
}

// A batch of a run at level 0 that cannot be calculated is marked with @
// (or #) alone: why is said once, at the end of the run.
void refusedbatch(driver& dv, int16 status) {
  if (scr.batch != yes || calcset.infolevel != 0 || calcset.dogminflag == yes) return;
  if (dv.refusals[ibatch]++ > 0) return;
  std::string names;
  for (int p = 1; p <= nss + npure; ++p)
    if (dv.pt.phases[p]) names += (names.empty() ? "" : " ") + (p <= nss ? prec1[p].name : prec0[p - nss].name);
  dv.refused[ibatch] = "batch " + wholestring(batchorder[ibatch]) + " (" + names + "): " + cannotcalculate(status) +
                       (status == 1 ? ", #" : ", @");
}

// The refused batches of the run, each once, with the count of its marks.
void saidrefused(const driver& dv) {
  for (int b = 1; b <= maxbatch; ++b) {
    if (dv.refusals[b] == 0) continue;
    putstr(1, "", 0, mconsole | mlog);
    putwrapped(dv.refused[b] + (dv.refusals[b] > 1 ? " " + wholestring(dv.refusals[b]) + " times" : " once"),
               mconsole | mlog);
  }
}

// A batch solves P or T from its own values, which the solver holds in its
// range of the window: from a value beyond that range no point can be
// solved. Such a batch stops the run before its first point, naming its
// script line, the value and the window.
void checkbatchstart(int16 b) {
  const eqtables& q = eqtab;
  const batchtype& R = batchrec[b];
  for (int i = 1; i <= 2; ++i) {
    if (!q.xfree[i]) continue;
    const bool t = i == 2;
    for (int k = 1; k <= (t ? ntlist : nplist); ++k) {
      const real x = t ? tlist[k] : plist[k];
      const real u = x * q.xscale[i] + q.xoffset[i];
      if (u >= 0 && u <= 1) continue;
      const real shift = t ? kelvin : 0;
      auto value = [shift](real v) { return trimmedreal(4, v - shift); };
      const std::string unit = t ? "\xA1" "C" : " kbar", name = t ? "T" : "P";
      const solverrange r = solverwindow(t);
      const std::string place = lineplace(scriptname, R.scriptline);
      const bool fromdefault = t ? scr.defaultTwindow : scr.defaultPwindow;
      std::string why = place + ": batch " + wholestring(batchorder[b]) + " solves " + name + " from " + value(x) +
                        unit + ", outside the " + name + " window (" + value(t ? tlow : plow) + " to " +
                        value(t ? thigh : phigh) + unit + (fromdefault ? ", the default" : "") +
                        ") and beyond the range a start may lie in, " + value(r.lo) + " to " + value(r.hi) + unit;
      const readplace at(scriptname);
      readplaceat(R.scriptline);
      bombout("dobatch", why, yourfault);
    }
  }
}

// A legal state of order of each phase with order variables that holds a
// variable at an isopleth value.
void legalorder(const bemvector& phases) {
  for (int16 p = 1; p <= nss; ++p) {
    ptype1& ph = prec1[p];
    if (!phases[p] || !ph.isq) continue;
    bool marked = false;
    for (int v = 1; v <= ph.nvar; ++v) {
      if (!ph.vars[v].iso) continue;
      const bool positive = sfpositive(p);
      if (ph.vars[v].isq && !positive)
        bombout("setx", "illegal starting guess in isopleth-ing Q in " + ph.name, yourfault);
      if (!ph.vars[v].isq && !positive) marked = true;
    }
    if (!marked) continue;
    bool wasillegal = false;
    if (!findlegalq(p, false, wasillegal)) bombout("setx", "cannot find legal Q for isopleth in " + ph.name, yourfault);
    if (wasillegal)
      putstr(0, "illegal Q starting guess in isopleth-ing involving " + ph.name + ": random value used", 1, m13);
  }
}

// The bulk of the point, from its place in the bulk range.
void setbulkpoint(int16 i) {
  const real t = pointbulk(i);
  if (calcset.nbulks == 1) {
    bulkx = calcset.onebulk == yes || calcset.splitbulk == yes ? calcset.onebulkx : 0;
  } else {
    ibulk = i;
    bulkx = bulkxlo + (bulkxhi - bulkxlo) * t;
  }
  // The modes are scaled by the root of the atoms.
  if (!(eqtab.bulkatoms > 0))
    bombout("setx", "the bulk composition has no atoms in the components of the run", yourfault);
}

// The modes, their scaling by the root of the bulk atoms and the bulk of
// the point; j counts the tuple positions used.
void setmodes(const combvector& tuple, int& j) {
  eqtables& q = eqtab;
  for (int m = 1; m <= q.nmode; ++m) {
    const int i = q.nx + m;
    if (!q.xfree[i]) q.xguess[i] = isovalue[q.xiso[i]][tuple[++j]];
  }
  setmodeguess();
  setbulkpoint(static_cast<int16>(tuple[++j]));
  const real root = std::sqrt(q.bulkatoms);
  for (int m = 1; m <= q.nmode; ++m) {
    const int i = q.nx + m;
    const bool solution = m <= q.nmodess;
    const real a = solution ? prec1[q.modephase[m]].setxa : prec0[q.modephase[m]].setxa;
    const real b = solution ? prec1[q.modephase[m]].setxb : prec0[q.modephase[m]].setxb;
    q.xscale[i] = a / root;
    q.xoffset[i] = b * root;
    q.xvec[i] = q.xfree[i] ? root * q.xguess[i] * q.xscale[i] + q.xoffset[i] : root * q.xguess[i];
  }
}

// The values of the looped quantities and the starting guesses of a point.
void setx(const combvector& tuple, const bemvector& phases) {
  eqtables& q = eqtab;
  int j = 0;
  for (int k = 1; k <= rl.nem; ++k) {
    if (!q.emin[k]) continue;
    ptype1& ph = prec1[q.emphase[k]];
    for (int v = 1; v <= ph.nvar; ++v)
      if (ph.vars[v].iso) ph.vars[v].val = isovalue[ph.vars[v].isonum][tuple[++j]];
  }
  legalorder(phases);
  for (int k = 1; k <= rl.nem; ++k) {
    if (!q.emin[k]) continue;
    const ptype1& ph = prec1[q.emphase[k]];
    for (int v = 1; v <= ph.nvar; ++v) {
      const int i = q.emxbase[k] + v - 1;
      q.xguess[i] = ph.vars[v].val;
      q.xvec[i] = q.xfree[i] ? q.xguess[i] * q.xscale[i] + q.xoffset[i] : q.xguess[i];
    }
  }
  if (calcset.usebulk == yes) setmodes(tuple, j);
  for (int l = 1; l <= nlna; ++l) {
    lnaval[l] = lnalist[l][tuple[++j]];
    int em = 0;
    for (int k = 1; k <= rl.nem && em == 0; ++k)
      if (rl.emname[k] == lnaname[l]) em = k;
    if (em == 0) bombout("setx", "lna name not recognised", yourfault);
    const real k = scr.setloga == yes ? 0.019144654296L : gasconstant;
    td[em][tdentropy] = lnaref[l] - k * lnaval[l];
  }
  for (int l = 1; l <= nmu; ++l) {
    muval[l] = mulist[l][tuple[++j]];
    td[rl.nem - nmu + l][tdenthalpy] = muval[l];
  }
  curp = plist[tuple[++j]];
  q.xvec[1] = q.xfree[1] ? curp * pscale + poffset : curp;
  curt = tlist[tuple[++j]];
  q.xvec[2] = q.xfree[2] ? curt * tscale + toffset : curt;
}

// The solver, with the rounds of the ionic strength of aqueous phases.
bool donle(int16& code) {
  eqtables& q = eqtab;
  int16 aq[6];
  int naq = 0;
  for (int k = 1; k <= rl.nem; ++k)
    if (q.emin[k] && prec1[q.emphase[k]].isaq) {
      if (naq == 5) bombout("donle", "no of aq", yourfault);
      aq[++naq] = static_cast<int16>(k);
    }
  if (naq == 0) {
    code = nle();
    return code == 0;
  }
  auto setterm = [](int k, int n, real I) {
    for (int v = 0; v < n; ++v) td[k + v][tdionicstrength] = I;
  };
  for (int a = 1; a <= naq; ++a) setterm(aq[a], prec1[q.emphase[aq[a]]].nend, 0.00018L);
  code = nle();
  if (code != 0) return false;
  for (int round = 1;; ++round) {
    bool converged = true;
    for (int a = 1; a <= naq; ++a) {
      const int k = aq[a];
      const ptype1& ph = prec1[q.emphase[k]];
      const real before = td[k][tdionicstrength];
      // I = 1/2 sum_v p_v z-terms of v
      real I = 0;
      for (int v = 1; v <= ph.nend; ++v)
        I += calcterm(ph.p[v], q.xvec, q.emxbase[k]) * td[k + v - 1][tddhfactor1] * td[k + v - 1][tddhfactor2];
      I /= 2;
      if (I > 0.0018L) I = 0.0018L;
      setterm(k, ph.nend, I);
      converged = converged && std::fabs(I - before) < 1e-5L;
    }
    code = nle();
    if (round == 11) bombout("solve", "debye-huckel loop", yourfault);
    if (converged || code != 0) return code == 0;
  }
}

// Back to physical units; eqp and eqt as shown (window end +- 1 beyond it,
// 1e21 for a failed point).
void extract(driver& dv) {
  eqtables& q = eqtab;
  auto unscale = [&](int i, real offset, real scale, real low, real high, real& shown) {
    if (!q.xfree[i]) {
      shown = q.xvec[i];
    } else if (dv.eqok) {
      q.xvec[i] = (q.xvec[i] - offset) / scale;
      shown = q.xvec[i];
      if (shown > high)
        shown = high + 1;
      else if (shown < low)
        shown = low - 1;
    } else {
      shown = 1e21L;
    }
  };
  unscale(1, poffset, pscale, plow, phigh, dv.eqp);
  unscale(2, toffset, tscale, tlow, thigh, dv.eqt);
  for (int i = 3; i <= q.nx + q.nmode; ++i)
    if (q.xfree[i]) q.xvec[i] = (q.xvec[i] - q.xoffset[i]) / q.xscale[i];
  for (int i = 1; i <= q.nx; ++i) xsol[i] = q.xvec[i];
  if (calcset.usebulk == yes) extractmodes(dv.pt);
}

// Whether a good point also gets its reaction, pseudosection and projection.
// The reaction is worked out at every level for the lists and the
// pseudosection; it is shown only above level 0.
void extradecisions(driver& dv, int ibatch0) {
  const eqtables& q = eqtab;
  dv.showreaction = dv.doproject = dv.dopseudo = dv.reactionwanted = dv.reactiondone = false;
  dv.reaction.n = 0;
  dv.reaction.text.clear();
  if (!dv.eqgood) return;
  if (calcset.usebulk != yes)
    dv.reactionwanted = (variance == 1 && (q.nonefixed || q.xco2onlyfixed) && q.nomodefixed) ||
                        (variance == 0 && q.onefixed && q.nomodefixed);
  dv.showreaction = dv.reactionwanted && calcset.infolevel != 0;
  dv.doproject = calcset.project == yes;
  if (calcset.nbulks == 0 || calcset.pseudosection == no)
    dv.dopseudo = false;
  else if (calcset.exbuff == yes && variance == 2)
    dv.dopseudo = q.onefixed || q.xco2plusonefixed;
  else if (dv.fractrun && ibatch0 > 1)
    dv.dopseudo = false;
  else
    dv.dopseudo = variance + q.nxfixed > 0;
}

// The reaction of the assemblage at this point, worked out once; its line
// is written only when the point shows it.
void pointreaction(driver& dv) {
  if (dv.reactiondone) return;
  dv.reactiondone = true;
  dv.reaction = assemblagereaction(dv.pt.phases, dv.showreaction);
}

// The pseudosection bookkeeping of a good point; a univariant assemblage
// needs its reaction.
void pseudosection(driver& dv) {
  if (variance == 1) pointreaction(dv);
  const int16 filled = dv.fractrun && ibatch == 1 ? fractfilled(dv.fract) : 0;
  const pseudoresult r = makepseudo(dv.pt.phases, dv.reaction, dv.eqp, dv.eqt, filled);
  dv.pt.pseudoflag = dv.pt.pseudothis = r.found;
  dv.pt.pseudonone = !r.found;
  dv.pt.pseudosides = r.twosided;
}

// Whether the points of a batch run go into the lists: at level 0 (the
// quiet form of a Monte Carlo run) or with mcdebug. A fractionation path
// keeps its tables and files at every level.
bool listing(const driver& dv) {
  return scr.batch == yes && (scr.mcdebug == yes || (calcset.infolevel == 0 && !dv.fractrun));
}

// The point in the lists of a batch run; whether the batches go on.
void listpoint(driver& dv) {
  if (dv.eqgood && dv.reactionwanted) pointreaction(dv);
  if (!dv.eqgood) dv.reaction.n = 0;
  dv.lastgood = printmcresults(dv.lists, dv.mc, dv.it, ibatch, dv.npoint, dv.eqgood, dv.eqp, dv.eqt,
                               dv.reaction);
}

// A quiet minimisation run: the table of a good point in the log, its
// bookkeeping, and its mark in the progress grid; a failed assemblage of a
// run of one point is in the -ic file's list as at the other levels.
void gridpoint(driver& dv, bool failed) {
  if (dv.eqgood) {
    ++nresults;
    printresult(dv.eqp, dv.eqt, dv.pt, dv.mc.run);
    if (dv.dopseudo) pseudosection(dv);
  } else if (failed && nplist * ntlist == 1) {
    failureelement(dv.pt);
  }
  printgridmark(dv.eqgood, dv.pt);
}

void goodpoint(driver& dv) {
  ++dv.pt.nsuccess;
  if (calcset.calcsdnle == yes && nlna == 0 && nmu == 0) propagatesd();
  ++nresults;
  printresult(dv.eqp, dv.eqt, dv.pt, dv.mc.run);
  if (dv.showreaction) pointreaction(dv);
  if (dv.dopseudo) pseudosection(dv);
  if (dv.doproject) printprojection(dv.pt.phases, dv.reaction, dv.eqp, dv.eqt);
  printmorestuff(dv.eqp, dv.eqt, dv.pt);
}

// The trap note of a point: "while solving the equilibrium of g opx q".
notetext pointnote(const bemvector& phases) {
  notetext t;
  t << "while solving the equilibrium of";
  for (int16 i = 1; i <= nss; ++i)
    if (phases[i]) t << " " << prec1[i].name.view();
  for (int16 p = 1; p <= npure; ++p)
    if (phases[nss + p]) t << " " << prec0[p].name.view();
  return t;
}

// A solve without the solver's reports above level 1: the further solves
// of a point whose own solve has already been reported.
template <class F>
bool atlevelone(F solve) {
  const int16 level = calcset.infolevel;
  if (level > 1) calcset.infolevel = 1;
  const bool ok = solve();
  if (level > 1 && calcset.infolevel == 1) calcset.infolevel = level;
  return ok;
}
bool quietsolve(int16& code) {
  return atlevelone([&code] { return donle(code); });
}

// A later batch of a path that changes P and T together, its boundary's T
// solved at the step's P from `start`: the point becomes where the path
// itself meets the boundary within the step, when it does. Otherwise the
// boundary at the step's P is solved again from `start`, so that every
// table holds that solve, as without the search.
void pathpoint(driver& dv, const eqvector& start) {
  eqtables& q = eqtab;
  // each solve along the step starts from the last boundary solved
  eqvector last = q.xvec;
  auto boundaryat = [&last](real p, real& t) {
    eqtables& e = eqtab;
    e.xvec = last;
    e.xvec[1] = curp = p;
    int16 code = 0;
    if (!quietsolve(code)) return false;
    last = e.xvec;
    t = (e.xvec[2] - toffset) / tscale;
    return true;
  };
  if (fractpathboundary(dv.fract, ibatch, (q.xvec[2] - toffset) / tscale, boundaryat)) return;
  q.xvec = start;
  curp = start[1];
  dv.eqok = quietsolve(dv.pt.code);
}

// How far above 0 a later batch's sought mode is set to tell on which side
// of its boundary the phase is there: well beyond the solver's tolerance,
// close enough for the boundary's slope.
constexpr real modeshiftvalue = 0.01L;

// The later batch's boundary solved again from its solution with its
// sought mode (its first mode isopleth) at modeshiftvalue: the unknown
// among P and T that it solves (kbar or K). The point's unknowns and modes
// are put back; what else the solve leaves is read by nothing before the
// next solve.
bool shiftedboundary(const driver& dv, real& value) {
  eqtables& q = eqtab;
  int held = 0;
  for (int i = q.nx + 1; i <= q.nx + q.nmode && held == 0; ++i)
    if (!q.xfree[i] && q.xiso[i] == 1) held = i;
  if (held == 0 || q.xfree[1] == q.xfree[2]) return false;
  const eqvector x = q.xvec, modes = xsol;
  q.xvec = dv.boundaryx;
  q.xvec[held] = std::sqrt(q.bulkatoms) * modeshiftvalue;
  int16 code = 0;
  bool ok = false;
  {
    const trapnote note(pointnote(dv.pt.phases), curp, curt);
    ok = quietsolve(code);
  }
  value = q.xfree[2] ? (q.xvec[2] - toffset) / tscale : (q.xvec[1] - poffset) / pscale;
  q.xvec = x;
  xsol = modes;
  return ok;
}

// The further solves of a point after a stall: at most this many.
constexpr int stallrounds = 25;

// A solve of a minimisation that stalled with a small step far from its
// solution (code 1) goes on from where it stopped, quietly, for up to
// stallrounds more solves: a phase near an end-member comes down to it by
// a few halvings of its composition a step, each a small step that the
// solver's test takes for a stall. Kept when one converges; otherwise the
// first stall stands.
void goonafterstall(driver& dv) {
  const eqvector stalled = eqtab.xvec;
  int16 code = dv.pt.code;
  for (int round = 1; round <= stallrounds && (code == 1 || code == 2); ++round)
    if (quietsolve(code)) {
      dv.eqok = true;
      dv.pt.code = code;
      return;
    }
  eqtab.xvec = stalled;
}

// What the phases of the point can make of its bulk: worked out once for
// the batch's assemblage, its bulk and its held compositions.
const bulkreach& reachofpoint(driver& dv) {
  const eqtables& q = eqtab;
  bool same = dv.reachtaken;
  for (int k = 1; same && k <= nbulk; ++k) same = dv.reachbulkcur[k] == bulkcur[k];
  for (int i = 3; same && i <= q.nx; ++i) same = q.xfree[i] || dv.reachheld[i] == q.xvec[i];
  if (!same) {
    dv.reach = reachbulk();
    dv.reachtaken = true;
    for (int k = 1; k <= nbulk; ++k) dv.reachbulkcur[k] = bulkcur[k];
    for (int i = 3; i <= q.nx; ++i) dv.reachheld[i] = q.xvec[i];
  }
  return dv.reach;
}

// A minimisation's assemblage whose phases cannot make the bulk of the
// point, whatever their compositions: no solve of it can give a rock.
bool cannotmake(driver& dv) {
  if (calcset.usebulk != yes) return false;
  const bulkreach& b = reachofpoint(dv);
  return b.known && !b.made;
}

// The unknowns (solver units) strictly within their ranges, and the limit
// rows and watched site fractions above 0.
bool startinside(const eqvector& x) {
  const eqtables& q = eqtab;
  eqvector own = x;
  for (int i = 1; i <= q.nx + q.nmode; ++i) {
    if (!q.xfree[i]) continue;
    if (!(x[i] > 0 && x[i] < 1)) return false;
    own[i] = (x[i] - q.xoffset[i]) / q.xscale[i];
  }
  for (int rw = 1; rw <= q.nvarlim; ++rw) {
    real v = static_cast<real>(q.varlimnum[rw][q.nx + 1]) / q.varlimden[rw][q.nx + 1];
    for (int j = 1; j <= q.nx; ++j) v += static_cast<real>(q.varlimnum[rw][j]) / q.varlimden[rw][j] * own[j];
    if (!(v > 0)) return false;
  }
  for (int k = 1; k <= q.nsfcheck; ++k)
    if (!(calcterm(prec1[q.sfcheckph[k]].sf[q.sfchecksf[k]], own, q.sfcheckx[k]) > 0)) return false;
  return true;
}

// The same in steps of the logarithm of each unknown's distance from the
// end of its range it approaches.
bool quietlogsolve(int16& code) {
  return atlevelone([&code] { return (code = nlelogroom()) == 0; });
}

// A minimisation's assemblage whose solves from the a-x file's guesses
// failed, at a point of held P and T, though its phases can make the bulk:
// solved once more, quietly, from the rock of its phases that holds the
// bulk with the least site amount largest (reachbulk), in steps of the
// logarithm of each unknown's distance from the end of its range it
// approaches, and on after a stall as above. Beside an end-member the
// bulk's own composition is such a start, and the ln terms that make the
// straight steps stall are near linear in those logarithms. Kept when it
// converges to a rock (no mode below 0), true; otherwise the first failure
// stands.
bool frombulk(driver& dv) {
  eqtables& q = eqtab;
  if (q.xfree[1] || q.xfree[2]) return false;
  for (int k = 1; k <= rl.nem; ++k)
    if (q.emin[k] && prec1[q.emphase[k]].isaq) return false;
  const bulkreach& b = reachofpoint(dv);
  if (!b.known || !b.made || !(b.margin > 0)) return false;
  eqvector x = q.xvec;
  for (int i = 3; i <= q.nx; ++i)
    if (q.xfree[i]) x[i] = b.own[i] * q.xscale[i] + q.xoffset[i];
  const real root = std::sqrt(q.bulkatoms);
  for (int i = q.nx + 1; i <= q.nx + q.nmode; ++i) x[i] = root * b.own[i] * q.xscale[i] + q.xoffset[i];
  if (!startinside(x)) return false;
  const eqvector failed = q.xvec;
  q.xvec = x;
  int16 code = 0;
  bool ok = quietlogsolve(code);
  for (int round = 1; !ok && round <= stallrounds && (code == 1 || code == 2); ++round) ok = quietlogsolve(code);
  for (int i = q.nx + 1; ok && i <= q.nx + q.nmode; ++i) ok = (q.xvec[i] - q.xoffset[i]) / q.xscale[i] >= -nomode * root;
  if (ok) {
    dv.eqok = true;
    dv.pt.code = code;
    return true;
  }
  q.xvec = failed;
  return false;
}

// The residuals of the equations of eqtab at its unknowns (solver units),
// evaluated without traces: the largest and half their sum of squares
// (the solver's f); 0 where they cannot be evaluated.
struct residualsize {
  real largest = 0, f = 0;
};
residualsize residuals() {
  static eqmatrix jac;
  static eqvector e;
  eqproblem& q = eqtab;
  const int16 level = q.opt.infolevel;
  q.opt.infolevel = std::min<int16>(level, 1);
  const bool ok = nlefunc(q, q.xvec, jac, e);
  q.opt.infolevel = level;
  residualsize r;
  for (int j = 1; ok && j <= q.neqrows; ++j) {
    r.largest = std::max(r.largest, std::fabs(e[j]));
    r.f += e[j] * e[j] / 2;
  }
  return r;
}

// A solved pair of one phase outside a minimisation, taken onto its root,
// or what keeps it from one.
void checkpair(driver& dv) {
  dv.pair = dv.eqok && pairofonephase() ? pairroot() : pairfinding::root;
}

// A solved equilibrium with the bulk of a minimisation, taken once more
// from where it converged: the solver stops once the sum of squares of the
// residuals is below 1e-12, with a mass balance up to 1e-6 of the bulk
// out, and a rock that does not balance has a G that is not the rock's.
// Unless its residuals are at round-off already, one more solve (a Newton
// step) brings them there, by the method that found it (logroom: in the
// logarithms of the rooms, as from the bulk); where it does not converge (a
// mode at the end of its range) the first solve stands.
void polish(bool logroom) {
  if (residuals().largest < 1e-10L) return;
  const eqvector solved = eqtab.xvec;
  int16 code = 0;
  if (!(logroom ? quietlogsolve(code) : quietsolve(code))) eqtab.xvec = solved;
}

// The solve of a point from the guesses in eqtab. A minimisation compares
// every assemblage: a solve that ran out of iterations (on its way to a
// phase near an end-member) goes on once from where it stopped, one that
// stalled goes on as above, one that still failed is solved from the bulk,
// and one with the bulk is polished. An assemblage whose phases cannot
// make the bulk is solved once: no other solve of it can give a rock.
void solvepoint(driver& dv) {
  dv.eqok = donle(dv.pt.code);
  if (calcset.dogminflag != yes) {
    checkpair(dv);
    return;
  }
  if (!dv.eqok && cannotmake(dv)) return;
  if (!dv.eqok && dv.pt.code == 2) dv.eqok = donle(dv.pt.code);
  if (!dv.eqok && dv.pt.code == 1) goonafterstall(dv);
  if (!dv.eqok && calcset.usebulk == yes && frombulk(dv)) {
    polish(true);
    return;
  }
  if (dv.eqok && calcset.usebulk == yes) polish(false);
}

// The window (and with c8 the modes) of a solved point. A fractionation
// path judges its points' modes itself (a phase of the rock that runs out,
// a boundary where the rock does not exist): c8 only marks their tables.
void judgepoint(driver& dv) {
  if (!dv.eqok) {
    dv.eqgood = false;
    dv.inrange = false;
    return;
  }
  const eqtables& q = eqtab;
  bool in = !q.xfree[1] || inrange(findp, dv.eqp);
  if (in) in = !q.xfree[2] || inrange(findt, dv.eqt);
  if (in && scr.c8 == yes && calcset.usebulk == yes && !dv.fractrun)
    for (int i = q.nx + 1; i <= q.nx + q.nmode && in; ++i)
      if (q.xvec[i] < 0 || q.xvec[i] > 1) {
        in = false;
        dv.pt.code = 8;
      }
  dv.inrange = in;
  dv.eqgood = in;
}

// What a solve leaves of a point: its unknowns, how it ended and where.
struct solvedpoint {
  eqvector xvec{}, xsol{}, natoms{};
  real eqp = 0, eqt = 0;
  bool eqok = false, eqgood = false, inrange = false;
  int16 code = 0;
  pairfinding pair = pairfinding::root;
};
solvedpoint solved(const driver& dv) {
  return {eqtab.xvec, xsol, dv.pt.natoms, dv.eqp, dv.eqt, dv.eqok, dv.eqgood, dv.inrange, dv.pt.code, dv.pair};
}
void putback(driver& dv, const solvedpoint& s) {
  eqtab.xvec = s.xvec;
  xsol = s.xsol;
  dv.pt.natoms = s.natoms;
  dv.eqp = s.eqp;
  dv.eqt = s.eqt;
  dv.eqok = s.eqok;
  dv.eqgood = s.eqgood;
  dv.inrange = s.inrange;
  dv.pt.code = s.code;
  dv.pair = s.pair;
}

// The search for a pair of one phase outside a minimisation goes on where
// the first spread of its copies found none: from copies nearer the ends of
// the range (a solvus at low T, an isopleth near an end of the range), and
// where the trust region solves, from every spread again by the steplength
// method, which reaches a pair next to a crest where the trust region stops
// by the one composition. These solves are quiet (no solver reports above
// level 1). Whether one passes.
template <class Attempt>
bool widersearch(Attempt&& passes) {
  // the run's method, set again however the search ends
  struct methodkept {
    const controlboolean method = calcset.oldmethod;
    ~methodkept() { calcset.oldmethod = method; }
  } const kept;
  return atlevelone([&passes, &kept] {
    for (int pass = 0; pass < (kept.method == yes ? 1 : 2); ++pass) {
      calcset.oldmethod = pass == 0 ? kept.method : yes;
      for (int spread = pass == 0 ? 1 : 0; spread < copyspreads; ++spread)
        for (int order = 0; order < 2; ++order)
          if (passes(spread, order)) return true;
    }
    return false;
  });
}

// A minimisation keeps a point only as a stable equilibrium; so does every
// calculation with a pair of one phase (two phases of one a-x model), whose
// two phases must lie outside their spinodal and apart, at a root of their
// equations. Phases of one model that came out as one phase, at no root,
// on both sides of nothing, or not at all, are solved once more from
// compositions set apart. Outside a minimisation a pair that was not solved,
// or lay outside the window, is tried so too, and stays as it was unless
// that finds the pair in the window; there the search goes on from
// compositions nearer the ends of the range, and by the steplength method
// where the trust region solves, until a solve passes. A solved point that
// stays unstable is not good and says so when `say` (true then).
bool unstablepoint(driver& dv, const eqvector& start, bool say) {
  // P (kbar) and T (K) as solved, or held
  real P = eqtab.xvec[1], T = eqtab.xvec[2];
  const bool pairsonly = calcset.dogminflag != yes;
  // the verdict on a good point: stable, or why not
  auto verdict = [&dv, &P, &T, pairsonly] {
    unstable v = judgestability(P, T, pairsonly);
    if (v.kind == 0 && pairsonly && dv.pair != pairfinding::root) {
      v = onephasepair();
      v.kind = dv.pair == pairfinding::onecomposition ? 2 : 3;
    }
    return v;
  };
  const bool good = dv.eqgood;
  unstable u = good ? verdict() : unstable{};
  if (good && u.kind == 0) return false;
  // outside a minimisation, a pair not solved or outside the window: kept
  // as it is unless the search finds the pair in the window
  const bool keepfirst = !good && pairsonly;
  if (keepfirst && dv.fractrun) return false;
  solvedpoint first;
  if (keepfirst) first = solved(dv);
  // The point solved from the copies of each model at `spread`, the first
  // lowest (order 0) or highest (order 1): whether it passes. A phase held
  // by an isopleth keeps its composition: its partner is set apart on the
  // one side and, that failing, on the other.
  auto passes = [&](int spread, int order) {
    eqvector x = start;
    if (!spreadcopies(x, spread, order == 1)) return false;
    eqtab.xvec = x;
    solvepoint(dv);
    // Near a solvus crest the pair's equations are nearly singular: the
    // solver stops within its tolerance of the pair, and a second solve from
    // there brings it onto it.
    if (dv.eqok && pairsonly) solvepoint(dv);
    extract(dv);
    judgepoint(dv);
    if (dv.eqgood) {
      P = eqtab.xvec[1];
      T = eqtab.xvec[2];
      u = verdict();
    }
    return dv.eqgood && u.kind == 0;
  };
  for (int order = 0; order < (pairsonly ? 2 : 1); ++order)
    if (passes(0, order)) return false;
  if (pairsonly) {
    // Where none passes, the point stands as the first spread left it.
    const solvedpoint spread0 = solved(dv);
    const unstable u0 = u;
    const real P0 = P, T0 = T;
    if (widersearch(passes)) return false;
    putback(dv, spread0);
    u = u0;
    P = P0;
    T = T0;
  }
  if (keepfirst) {
    putback(dv, first);
    return false;
  }
  if (u.kind == 0) return false;
  dv.eqgood = false;
  if (say) putwrapped(unstabletext(u, P, T), calcset.infolevel == 0 ? mlog : m13);
  return true;
}

// The start of the point with the free variables of its solution phases
// at the a-x file's guesses; false when that is the start it had, or the
// file gives a variable no guess, or one outside the range the script set.
bool axstart(eqvector& x) {
  const eqtables& q = eqtab;
  bool other = false;
  for (int k = 1; k <= rl.nem; ++k) {
    if (!q.emin[k]) continue;
    const ptype1& ph = prec1[q.emphase[k]];
    for (int v = 1; v <= ph.nvar; ++v) {
      const int i = q.emxbase[k] + v - 1;
      if (!q.xfree[i]) continue;
      const varrec& var = ph.vars[v];
      real guess = 0;
      if (!axguess(ph.name, var.name, guess) || guess < var.lo || guess > var.hi) return false;
      const real u = guess * q.xscale[i] + q.xoffset[i];
      other = other || u != x[i];
      x[i] = u;
    }
  }
  return other;
}

// A pseudosection point whose phases make no rock of the bulk range,
// solved from guesses other than the a-x file's, is solved again from
// those: where its equations have more than one root (two compositions of
// a solution phase in equilibrium with the same phases), the rock's may be
// the other. When that makes no rock either, the first solve stands.
void rockroot(driver& dv, const eqvector& start) {
  if (!dv.dopseudo || dv.fractrun || calcset.dogminflag == yes || makesrock(dv.pt.phases)) return;
  eqvector x = start;
  if (!axstart(x)) return;
  const trapnote note(pointnote(dv.pt.phases), curp, curt);
  auto solvefrom = [&dv](const eqvector& from) {
    eqtab.xvec = from;
    solvepoint(dv);
    extract(dv);
    judgepoint(dv);
    if (pairofonephase()) unstablepoint(dv, from, false);
    extradecisions(dv, ibatch);
  };
  solvefrom(x);
  if (dv.eqgood && dv.dopseudo && makesrock(dv.pt.phases)) return;
  solvefrom(start);
}

void point(driver& dv, const combvector& tuple) {
  // The pseudosection bookkeeping leaves the modes of its last step for
  // the writers of its point; the next point solves the batch's equations.
  eqtab.nmode = dv.nmode;
  ++dv.npoint;
  ++igmin;
  if (calcset.dogminflag == yes && (igmin - 1) % ngmin + 1 > maxgrid)
    bombout("solve", "PT grid in dogmin too big", yourfault);
  setx(tuple, dv.pt.phases);
  const eqvector start = eqtab.xvec;
  // A held T at or below 0 K (a fractionation path stepped past it) lies
  // outside every window: the point is not solved and shows no solver code.
  const bool belowzero = !eqtab.xfree[2] && curt <= 0;
  if (belowzero) {
    dv.eqok = false;
    dv.pt.code = 0;
  } else {
    const trapnote note(pointnote(dv.pt.phases), curp, curt);
    // A later batch of a path that changes P and T together: T solved at the step's P, then sought along the path.
    const bool alongpath = dv.fractrun && ibatch > 1 && fractoblique() && eqtab.xfree[2] && !eqtab.xfree[1];
    if (alongpath) {
      dv.eqok = donle(dv.pt.code);
      if (dv.eqok) pathpoint(dv, start);
      checkpair(dv);
    } else {
      solvepoint(dv);
    }
    if (dv.fractrun && ibatch > 1) dv.boundaryx = eqtab.xvec;
  }
  extract(dv);
  judgepoint(dv);
  bool told = false;
  if (!belowzero && (calcset.dogminflag == yes || pairofonephase())) {
    const trapnote note(pointnote(dv.pt.phases), curp, curt);
    told = unstablepoint(dv, start, true);
  }
  // A minimisation's point left without an equilibrium by the solver, not
  // by the bulk: its row of the grid says so when nothing else holds there.
  if (!belowzero && calcset.dogminflag == yes && calcset.usebulk == yes && !dv.eqok && !cannotmake(dv))
    notegminunsolved();
  extradecisions(dv, ibatch);
  if (!belowzero) rockroot(dv, start);
  dv.lastgood = dv.eqgood;
  dv.pt.pseudothis = dv.pt.pseudonone = dv.pt.pseudosides = false;
  if (listing(dv)) {
    listpoint(dv);
    if (scr.mcdebug != yes) return;
  }
  if (calcset.dogminflag == yes && calcset.infolevel == 0)
    gridpoint(dv, !belowzero && !told);
  else if (dv.eqgood)
    goodpoint(dv);
  else if (!belowzero && !told)
    printfailure(dv.pt);
}

// The activities of the batch's end-members: 1 in the solution phases,
// those of their records in the single phases.
void batchactivities(const bemvector& phases) {
  bool isss[maxem + 1];
  solutionmembers(isss);
  int k = 0;
  for (; k < rl.nem && isss[k + 1]; ++k) {
    rl.act[k + 1] = 1;
    rl.sdact[k + 1] = 0;
  }
  for (int p = 1; p <= npure; ++p)
    if (phases[nss + p]) {
      ++k;
      rl.act[k] = prec0[p].a;
      rl.sdact[k] = prec0[p].sda;
    }
}

// Steps a to l of a batch, then its points (none when the assemblage is refused).
void batch(driver& dv) {
  const bool first = dv.it.number() == 1;
  dv.npoint = 0;
  if (scr.batch == yes) {
    dv.pt.phases = dobatch(ibatch, first, dv.fractrun, dv.fract.fractxyz);
    dv.reaction.n = 0;
  }
  const bemvector& phases = dv.pt.phases;
  makecrossrefs(phases);
  dv.reachtaken = false;
  dv.nmode = eqtab.nmode;
  if (scr.batch == yes) checkfilters(ibatch, eqtab.nx + eqtab.nmode);
  if (scr.mcdebug == yes && ibatch == 1)
    for (int16 p = 1; p <= nss; ++p) printaxsummary(p);
  findspecialems();
  if (first && ibatch == 1 && listing(dv)) printequil();
  dv.pt.fractstep = dv.fract.fractstep;
  if (calcset.infolevel > 0 || calcset.dogminflag == yes) printassemblagehead(dv.pt);
  allreactions();
  // Each batch starts afresh, also when its assemblage is refused below.
  dv.pt.nsuccess = 0;
  dv.pt.pseudoflag = false;
  dv.pt.ncodes = 0;
  dv.inrange = true;
  dv.lastgood = false;
  if (int16 status; !cancalc(dv.fractrun, status)) {
    refusedbatch(dv, status);
    return;
  }
  batchactivities(phases);
  if (scr.rmath == yes) printreactionlists();
  const eqtables& q = eqtab;
  if (calcset.infolevel > 1 || calcset.usebulk == yes || calcset.project == yes || calcset.calcmu == yes)
    dv.pt.fullinfo = true;
  else
    dv.pt.fullinfo = calcset.pseudosection != yes && q.onefixed && variance != 0;
  if (calcset.infolevel > 0) putstr(0, "", 1, mconsole | mlog);
  const loopcounts L = setuploops();
  if (scr.batch == yes && calcset.usebulk == yes) checkbatchequations(ibatch, phases);
  if (scr.batch == yes && !dv.fractrun) checkbatchstart(ibatch);
  ++nassem;
  igmin = 0;
  combvector tuple, limits;
  for (int i = 1; i <= L.n; ++i) limits[i] = L.count[i];
  firsttuple(tuple, L.n);
  for (;;) {
    bool more = false;
    nexttuple(tuple, limits, L.n, more);
    if (!more) break;
    point(dv, tuple);
  }
}

// Every batch of one iteration, until one whose last point was not good;
// the fractionation's bookkeeping after each.
void batches(driver& dv) {
  const int16 nbatches = scr.batch == yes ? scr.nbatch : 1;
  for (ibatch = 1;; ++ibatch) {
    batch(dv);
    if (calcset.infolevel != 0 && dv.pt.nsuccess == 0)
      putstr(0, dv.inrange ? "<== nothing found ==>" : "<== nothing in range ==>", 1, m13);
    if (dv.fractrun && dv.lastgood) {
      if (ibatch == 1) {  // the modes of batch 1 are the rbi proportions
        if (fractmodesheld(dv.fract, dv.pt.phases, dv.eqp, dv.eqt))
          fractbulk(dv.fract, dv.pt.phases, eqtab.nmode);
      } else {
        printfractresults(dv.fract, dv.pt.phases, dv.eqp, dv.eqt, ibatch,
                          [&dv](real& value) { return shiftedboundary(dv, value); });
      }
    }
    if (ibatch >= nbatches) return;
    // Once a line has said that the path ends, nothing of the path follows.
    if (dv.fractrun && dv.fract.ended) return;
    if (!(dv.fractrun && ibatch > 1) && !dv.lastgood) return;
  }
}

// Whether another iteration follows: a Monte Carlo run until its
// iterations or its accepted ones are done; a fractionation run along its
// path until its last step or a boundary within the step, and past a
// failed point only when later batches ran. No run goes past the reach of
// its iteration counter.
bool moreiterations(const driver& dv) {
  if (dv.it.number() >= maxiteration) return false;
  if (dv.mc.run) return dv.it.number() < calcset.mcitmax && nmcdone != nmcwant;
  if (!dv.fractrun) return false;
  if (!fractgoeson(dv.it.number(), dv.fract)) return false;
  return ibatch > 1 || dv.lastgood;
}

// The end of the run of an assemblage: the tally of a Monte Carlo run (the
// iterations that found an equilibrium), the list of results closed, the
// parameters back at their base values.
void endofrun(driver& dv) {
  saidrefused(dv);
  if (nmcwant > 0 && nmcdone == nmcwant)
    conwrite("\n" + wholestring(dv.lists.nsuccess) + " successes in " + wholestring(dv.it.number()) + " runs.\n");
  // The results of a Monte Carlo run were counted (its list opened), or
  // were to be, though no point of an iteration was listed.
  const bool counted = dv.mc.run && (dv.lists.open || listing(dv));
  if (dv.lists.open) {
    putstr(0, "{}};", 1, mpx);
    dv.lists.open = false;
  }
  if (dv.mc.run && calcset.infolevel == 0) {
    putstr(0, wholestring(nmcdone), 1, mout);
    putstr(0, wholestring(dv.mc.nlists), 1, mpx);
  }
  // A counted Monte Carlo run whose iterations ran out before its results.
  if (counted && nmcdone < nmcwant)
    putstr(1,
           "the " + wholestring(dv.it.number()) + (dv.it.number() == 1 ? " iteration" : " iterations") +
               " ended with " + wholestring(nmcdone) + " of the " + wholestring(nmcwant) + " results wanted",
           1, mconsole | mout | mlog);
  if (dv.mc.run) restoremontecarlo(dv.mc);
}

}  // namespace

// The starting guesses of the modes: held ones at their isopleth values,
// free ones at their stored guesses (above 0) scaled to leave room, the
// rest sharing what is left, spread a little about equal shares.
void setmodeguess() {
  eqtables& q = eqtab;
  const int nm = q.nmode;
  eqvector& g = q.xguess;
  if (nm == 1) {
    g[q.nx + 1] = 1;
    return;
  }
  real sumg = 0, sumset = 0;
  int nset = 0;
  bool held = false;
  for (int m = 1; m <= nm; ++m) {
    const int i = q.nx + m;
    if (q.xfree[i] && q.phmodeguess[m] > 0) {
      g[i] = q.phmodeguess[m];
      sumg += g[i];
    }
    if (!q.xfree[i] || q.phmodeguess[m] > 0) {
      ++nset;
      sumset += g[i];
    }
    held = held || !q.xfree[i];
  }
  auto guessed = [&](int m) { return q.xfree[q.nx + m] && q.phmodeguess[m] > 0; };
  real share = 1;
  if (nset == nm) {
    if (sumg > 0)
      for (int m = 1; m <= nm; ++m)
        if (guessed(m)) g[q.nx + m] *= 1 + (1 - sumset) / sumg;
    if (held && sumset != 1) bombout("setmodeguess", "mode isopleths not sum to 1", yourfault);
    share = 0;
  } else if (nset > 0 && sumset >= 1) {
    const real target = 1 - 0.01L * (nm - nset);
    if (sumg > 0) {
      if (held) bombout("setmodeguess", "mode isopleths sum to >1", yourfault);
      for (int m = 1; m <= nm; ++m)
        if (guessed(m)) g[q.nx + m] *= target / sumg;
    }
    share = 1 - target;
  } else if (nset > 0) {
    share = 1 - sumset;
  }
  if (nset < nm) {
    const int u = nm - nset;
    int nth0 = 0;
    for (int m = 1; m <= nm; ++m) {
      const int i = q.nx + m;
      if (!q.xfree[i] || q.phmodeguess[m] > 0) continue;
      ++nth0;
      g[i] = u == 1 ? share : share * (1.0L / u + (2.0L * (nth0 - 1) / (u - 1) - 1) / (5 * nm));
    }
  }
  real sum = 0;
  for (int m = 1; m <= nm; ++m) sum += g[q.nx + m];
  if (std::fabs(sum - 1) < 1e-5L) return;
  std::string s = "mode setup problem: sum = ";
  addrealtoline(4, true, 10, s, sum);
  s += "\n\nmode guesses: \n";
  for (int m = 1; m <= nm; ++m) {
    addtoline(q.xname[q.nx + m], 7, s);
    addrealtoline(5, true, 10, s, g[q.nx + m]);
    s += "\n";
  }
  conwrite(s + "\n");
  bombout("mode guess subs", "don't sum to 1", yourfault);
}

// The modes as proportions on the basis of all components: summing to 1
// in xvec, and over the phases that are not out of the modes in xsol.
void extractmodes(pointstate& pt) {
  eqtables& q = eqtab;
  const atomcounts a = phaseatoms(pt.phases);
  if (a.n != q.nmode) {
    std::string s;
    addwholetoline(4, s, a.n);
    addwholetoline(4, s, q.nmode);
    conwrite(s + "\n");
    bombout("extract", "dimensions do not match", yourfault);
  }
  real sumall = 0, sumsolid = 0;
  for (int m = 1; m <= q.nmode; ++m) {
    real& mode = q.xvec[q.nx + m];
    if (a.all[m] != a.bulk[m]) {
      if (a.bulk[m] == 0) bombout("extract", "atcut = 0", myfault);
      mode *= a.all[m] / a.bulk[m];
    }
    pt.natoms[m] = a.all[m];
    sumall += mode;
    const int p = m <= q.nmodess ? q.modephase[m] : nss + q.modephase[m];
    if (!phexcess0[p]) sumsolid += mode;
  }
  // Modes that sum to 0 (a point that failed) are left as they are.
  for (int m = 1; m <= q.nmode; ++m) {
    real& mode = q.xvec[q.nx + m];
    xsol[q.nx + m] = sumsolid != 0 ? mode / sumsolid : mode;
    if (sumall != 0) mode /= sumall;
  }
}

void solve(const bemvector& phases) {
  static driver dv;
  dv = driver{};
  dv.pt.phases = phases;
  minprogress = scr.nlerehelp == yes;
  dv.fractrun = scr.fractionation == yes;
  if (scr.batch == yes) setupbatch(phases);
  if (dv.fractrun) setupfract(dv.fract);
  // No result of an earlier run counts in this one, also where none of its
  // points is listed.
  nmcdone = 0;
  if (calcset.nmc < 1)
    calcset.mcitmax = 1;
  else
    setupmontecarlo(dv.mc);
  for (;;) {
    dv.it.next();
    if (dv.it.number() > 1) {
      if (dv.fractrun)
        dofract(dv.fract);
      else
        domontecarlo(dv.mc);
    }
    if (dv.fractrun && !fractstepinwindow(dv.fract)) break;
    batches(dv);
    if (dv.fractrun) {
      fractendofstep(dv.fract);
      fractonestep(dv.fract, dv.it.number());
    }
    if (!moreiterations(dv)) break;
  }
  endofrun(dv);
}

}  // namespace pg
