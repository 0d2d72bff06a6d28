// One end-member phase-diagram calculation: its heading, the rest of the
// window, the activities that are not 1, the variable solved for along the
// reactions, the choice between all reactions and a Schreinemakers analysis,
// then the reactions, their table and the invariant points. Also the small
// services of the diagram: widening the window for a search, turning a point
// of the diagram into conditions, and solving a reaction there.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/drivers.hpp"
#include "control/windows.hpp"
#include "reactions/diagram.hpp"
#include "reactions/engine.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;

std::string heading() {
  std::string h;
  switch (diagrammode) {
    case ptcalc: h = "pressure-temperature calculations"; break;
    case pxcalc: h = "pressure-x(CO2) calculations"; break;
    case txcalc: h = "temperature-x(CO2) calculations"; break;
    case plnacalc: h = "pressure-log a calculations"; break;
    case tlnacalc: h = "temperature-log a calculations"; break;
    case pmucalc: h = std::string("pressure-") + muchar + " calculations"; break;
    case tmucalc: h = std::string("temperature-") + muchar + " calculations"; break;
    default: bombout("phasediagramcalcs", "unknown diagrammode", myfault);
  }
  if (scr.calctype >= 1 && scr.calctype <= 5) h += " (from script)";
  return h;
}

void unitactivity(int16 e) {
  if (e <= 0) return;
  rl.act[e] = 1;
  rl.sdact[e] = 0;
}

// The end-members that carry an axis of the diagram have activity 1.
void axisactivities() {
  switch (diagrammode) {
    case pxcalc:
    case txcalc:
      unitactivity(ih2o);
      unitactivity(ico2);
      break;
    case plnacalc:
    case tlnacalc: unitactivity(ilna); break;
    case pmucalc:
    case tmucalc:
      if (imu > 0) {
        td[rl.nem][tdenthalpy] = (mulow + muhigh) / 2;
        unitactivity(imu);
      }
      break;
    default: break;
  }
}

bool isfluidem(int e) { return e == ih2o || e == ico2; }

std::string activitytext(int e) { return realstring(3, false, rl.act[e]); }
std::string sdlnatext(int e) { return realstring(5, true, std::sqrt(varlna[e])); }

}  // namespace

// Eight end-members to a block in the full table.
void activitytable() {
  int nonunit = 0;
  for (int e = 1; e <= rl.nem; ++e)
    if (!isfluidem(e) && e != ilna && rl.act[e] < 0.999L) ++nonunit;
  if (nonunit == 0) {
    for (int e = 1; e <= rl.nem; ++e) varlna[e] = 0;
    putstr(1, "Unit activities", 1, mcol);
    return;
  }
  calcvarlna();
  std::string line;
  if (nonunit <= 3) {
    putstr(1, "Unit activities except :", 1, mcol);
    addtoline("name", 9, line);
    addtoline("a", 9, line);
    addtoline("sd(ln a)", 9, line);
    putstr(0, line, 1, mcol);
    for (int e = 1; e <= rl.nem; ++e) {
      if (isfluidem(e) || e == ilna || !(rl.act[e] < 0.999L)) continue;
      line.clear();
      addtoline(rl.emname[e], 9, line);
      addnumbertoline(activitytext(e), 9, line);
      addnumbertoline(sdlnatext(e), 9, line);
      putstr(0, line, 1, mcol);
    }
    return;
  }
  int16 shown[maxem + 1];
  int n = 0;
  for (int e = 1; e <= rl.nem; ++e)
    if (!isfluidem(e)) shown[++n] = static_cast<int16>(e);
  for (int first = 1; first <= n; first += 8) {
    const int last = first + 7 < n ? first + 7 : n;
    std::string names = blanks(10), acts, sds;
    addtoline("a", -10, acts);
    addtoline("sd(ln a)", -10, sds);
    for (int k = first; k <= last; ++k) {
      addtoline(rl.emname[shown[k]], 9, names);
      addnumbertoline(activitytext(shown[k]), 9, acts);
      addnumbertoline(sdlnatext(shown[k]), 9, sds);
    }
    putstr(1, names, 1, mcol);
    putstr(0, acts, 1, mcol);
    putstr(0, sds, 1, mcol);
  }
}

namespace {

// All reactions in the window, or only those that can be stable in it.
bool allreactionsasked() {
  switch (scr.doallr) {
    case yes: return true;
    case no: return false;
    default: break;
  }
  putstr(1, "required action:", 1, mcl);
  putstr(0, " 0: do Schreinemakers (reactions which cannot be stable in the ", 1, mcl);
  putstr(0, "     window not calculated)", 1, mcl);
  putstr(0, " 1: calculate all reactions within the window regardless of stability", 1, mcl);
  return promptcode("code", 0, 1) == 1;
}

// H2O and CO2 take their Gibbs energies from equations of state that hold
// above 0 kbar only, and every reaction of a diagram is searched over one
// window: with either among the end-members, the calculation keeps the
// lowest pressure it has without negP (for the window asked and its
// widening for the searches). The first such calculation of the run says
// so; a later one keeps the floor silently. negP's pressure is back when
// the calculation ends, for a later one without them.
bool fluidfloorsaid = false;

class fluidpressurefloor {
 public:
  fluidpressurefloor() : saved(pmin) {
    if (!(pmin < defaultpmin) || !fluideosamong(rl.nem)) return;
    if (!fluidfloorsaid)
      putstr(0, "negP: no pressure below 0 in this run (P must be above 0 for H2O and CO2)", 1, mcl);
    fluidfloorsaid = true;
    pmin = defaultpmin;
  }
  ~fluidpressurefloor() { pmin = saved; }
  fluidpressurefloor(const fluidpressurefloor&) = delete;
  fluidpressurefloor& operator=(const fluidpressurefloor&) = delete;

 private:
  real saved;
};

}  // namespace

void phasediagramcalcs() {
  nexclem = 0;
  nexclass = 0;
  line1.clear();
  putstr(1, heading(), 1, mcol);
  const fluidpressurefloor pfloor;
  variance = 1;
  findspecialems();
  diagramwindowsetup(true);
  axisactivities();
  activitytable();
  minprogress = false;
  switch (calcvariable) {
    case calcpressure: ptxfind = findp; break;
    case calctemperature: ptxfind = findt; break;
    default: bombout("ptxtable", "unknown calcvariable", myfault);
  }
  calcallr = allreactionsasked();
  bool done;
  calcre(done);
  if (rl.nreact <= 0) return;
  ptxtable();
  if (!calcallr && rl.nreact >= 3) intersections();
}

// ---- services of the diagram ------------------------------------------------------------------

void enlargewindow(calcvariabletype cv) {
  switch (cv) {
    case calcpressure:
      saveplow = plow;
      savephigh = phigh;
      plow = plow - 5 < pmin ? pmin : plow - 5;
      phigh = phigh + 5 > 1500 ? 1500 : phigh + 5;
      return;
    case calctemperature:
      savetlow = tlow;
      savethigh = thigh;
      tlow = tlow - 300 < 283 ? 283 : tlow - 300;
      thigh = thigh + 400 > 3000 ? 3000 : thigh + 400;
      return;
  }
  bombout("enlargewindow", "unknown calcvariable", myfault);
}

void restorewindow(calcvariabletype cv) {
  switch (cv) {
    case calcpressure:
      plow = saveplow;
      phigh = savephigh;
      return;
    case calctemperature:
      tlow = savetlow;
      thigh = savethigh;
      return;
  }
  bombout("restorewindow", "unknown calcvariable", myfault);
}

ptxpoint setiptx(real other, real calc) {
  ptxpoint p{curp, curt, xco2, xh2o, 0, 0};
  switch (diagrammode) {
    case ptcalc:
      switch (calcvariable) {
        case calcpressure:
          p.P = calc;
          p.T = other;
          return p;
        case calctemperature:
          p.T = calc;
          p.P = other;
          return p;
      }
      bombout("setiptx", "unknown calcvariable", myfault);
    case pxcalc:
    case txcalc:
      (diagrammode == pxcalc ? p.P : p.T) = calc;
      p.xco2 = other;
      p.xh2o = 1 - other;
      return p;
    case plnacalc:
    case tlnacalc:
      (diagrammode == plnacalc ? p.P : p.T) = calc;
      p.lna = other;
      return p;
    case pmucalc:
    case tmucalc:
      (diagrammode == pmucalc ? p.P : p.T) = calc;
      p.mu = other;
      return p;
  }
  bombout("setiptx", "unknown diagrammode", myfault);
}

void setaxisvalue(const ptxpoint& p) {
  switch (diagrammode) {
    case plnacalc:
    case tlnacalc: setlnavalue(p.lna); break;
    case pmucalc:
    case tmucalc: setmuvalue(p.mu); break;
    default: break;
  }
}

rootpair solveat(int16 rxn, const ptxpoint& p, bool usestart, real start) {
  setaxisvalue(p);
  rootpair s;
  s.x1 = start;
  if (ptxfind == findt)
    reactiont(rxn, usestart, s, p.P, p.xco2, p.xh2o);
  else
    reactionp(rxn, usestart, s, p.T, p.xco2, p.xh2o);
  return s;
}

dgvalue dgat(int16 rxn, const ptxpoint& p) {
  setaxisvalue(p);
  dgvalue d;
  reactiondg(rxn, d.dgdp, d.dgdt, p.P, p.T, p.xco2, p.xh2o, d.g);
  return d;
}

real roundingof(real v) { return roundingscale * std::fabs(v); }

real newtoncorrection(int16 rxn, real other, real y) {
  const dgvalue d = dgat(rxn, setiptx(other, y));
  const real slope = ptxfind == findt ? d.dgdt : d.dgdp;
  return slope == 0 ? 0 : d.g / slope;
}

bool solvedat(int16 rxn, real other, real y, real e) {
  const real dist = std::fabs(y - e);
  if (dist <= roundingof(e)) return true;
  if (dist > steptolerance(ptxfind, e)) return false;
  const real step = newtoncorrection(rxn, other, y);
  return std::fabs(y - step - e) <= std::fabs(step) + roundingof(e);
}

real ontowindowend(int16 rxn, real other, real y, real lo, real hi) {
  if (y < lo && solvedat(rxn, other, y, lo)) return lo;
  if (y > hi && solvedat(rxn, other, y, hi)) return hi;
  return y;
}

int16 gridsize(std::string_view procname) {
  switch (othervariable) {
    case fixedpressure: return nplist;
    case fixedtemperature: return ntlist;
    case fixedmolefractionCO2: return nxlist;
    case fixedlnactivity: return nlnalist[1];
    case fixedchemicalpotential: return nmulist[1];
  }
  bombout(procname, "othervariable", myfault);
}

real gridvalue(int16 g) {
  switch (othervariable) {
    case fixedpressure: return plist[g];
    case fixedtemperature: return tlist[g];
    case fixedmolefractionCO2: return xco2list[g];
    case fixedlnactivity: return lnalist[1][g];
    case fixedchemicalpotential: return mulist[1][g];
  }
  bombout("ptxtable", "othervariable", myfault);
}

}  // namespace pg
