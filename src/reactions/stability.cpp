// Schreinemakers analysis around the invariant points of an end-member
// phase diagram: whether a point is stable (no other reaction destroys the
// assemblage of its end-members there), the heading of a point and, for a
// stable one, its reactions in the order of their slopes, each labelled by
// the end-members absent from it and marked "stable" on the side of the point
// where its stable half lies; and the stable or metastable state of the
// reactions that belong to no printed point.
//
// End-member sets hold every end-member of the calculation (longint2).
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/windows.hpp"
#include "reactions/diagram.hpp"
#include "reactions/engine.hpp"
#include "thermo/phases.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset mcol = mconsole | mout | mlog;
constexpr real noslope = 1e20L;  // the second variable does not move the reaction

bool meets(const longint2& a, const longint2& b) {
  for (int k = 0; k < setwords; ++k)
    if ((a.w[k] & b.w[k]) != 0) return true;
  return false;
}

// The end-members 1..nemx of the side of reaction rxn that is unstable at
// the point: the reactants when dG < 0, else the products.
longint2 unstableside(int16 rxn, const ptxpoint& p) {
  const bool reactants = dgat(rxn, p).g < 0;
  bemvector marks{};
  for (int e = 1; e <= rl.nemx; ++e) marks[e] = reactants ? r[rxn][e] < 0 : r[rxn][e] > 0;
  return setof(marks, rl.nemx);
}

// Names of the marked end-members lo..hi, separated by ",".
std::string namelist(const bool* marks, int lo, int hi) {
  std::string s;
  for (int e = lo; e <= hi; ++e) {
    if (!marks[e]) continue;
    if (!s.empty()) s += ",";
    s += rl.emname[e].str();
  }
  return s;
}

// ---- the heading and table of one point -------------------------------------------------------------

// The state that printheader works on: the point, its reactions and what
// each leaves out.
struct pointtable {
  int16 n = 0;
  int16 rxn[maxem + 1] = {};
  bool involved[maxem + 1] = {};
  real slope[maxem + 1] = {};
  bool absent[maxintreact + 1][maxem + 1] = {};
  int nabs[maxintreact + 1] = {};
  std::string label[maxintreact + 1];
};

void headingline(const invariantpoint& pt, const pointtable& t) {
  std::string s = pt.stable ? std::string(1, static_cast<char>(0xA5)) + " stable intersection "
                            : "metastable intersection ";
  s += wholestring(pt.k) + " involving " + namelist(t.involved, 1, rl.nemx);
  if (nexcess > 0) {
    static bool all[maxem + 1];
    for (int e = 1; e <= rl.nem; ++e) all[e] = true;
    s += " + (" + namelist(all, rl.nemx + 1, rl.nem) + ")";
  }
  static bool out[maxem + 1];
  bool anyout = false;
  for (int e = 1; e <= rl.nemx; ++e) {
    out[e] = !t.involved[e];
    anyout = anyout || out[e];
  }
  if (anyout) {
    addtoline(" or [", 6, s);
    s += namelist(out, 1, rl.nemx) + "]";
  }
  putstr(1, s, 1, mcol);
}

// The step of the second variable for a slope, near the ends of x(CO2)
// half the distance to the end.
real slopestep(const ptxpoint& p) {
  switch (diagrammode) {
    case pxcalc:
    case txcalc:
      if (p.xco2 < 0.02L) return p.xco2 / 2;
      if (p.xco2 > 0.98L) return (p.xco2 - 1) / 2;
      return 0.01L;
    case plnacalc:
    case tlnacalc: return 0.01L;
    case pmucalc:
    case tmucalc: return 0.1L;
    default: return 0;
  }
}

// How the second variable moves along the reaction, d(second)/d(calculated):
// in P-T diagrams dP/dT from the derivatives at the point; otherwise from
// the reaction solved at two values of the second variable. In x(CO2)
// diagrams these lie either side of the point (a central difference,
// x(CO2) - dx and x(CO2) + dx, both inside 0..1); for an activity or mu they
// are the point's value and one step above. 1e20 when the second variable
// does not move the reaction, 0 when a solution is missing.
real slopeof(int16 rxn, const ptxpoint& p, real y) {
  if (diagrammode == ptcalc) {
    const dgvalue d = dgat(rxn, p);
    return d.dgdp == 0 ? noslope : -d.dgdt / d.dgdp;
  }
  const real step = slopestep(p);
  ptxpoint p1 = p, p2 = p;
  real span = step;
  switch (diagrammode) {
    case pxcalc:
    case txcalc:
      if ((ih2o <= 0 || r[rxn][ih2o] == 0) && (ico2 <= 0 || r[rxn][ico2] == 0)) return noslope;
      p1.xco2 -= step;
      p1.xh2o += step;
      p2.xco2 += step;
      p2.xh2o -= step;
      span = 2 * step;
      break;
    case plnacalc:
    case tlnacalc:
      if (ilna <= 0 || r[rxn][ilna] == 0) return noslope;
      p2.lna += step;
      break;
    case pmucalc:
    case tmucalc:
      if (imu <= 0 || r[rxn][imu] == 0) return noslope;
      p2.mu += step;
      break;
    default: bombout("printheader", "unknown diagrammode", myfault);
  }
  // the slope belongs to the point, not to the window: a reaction that leaves
  // the window within the step still has one
  enlargewindow(calcvariable);
  const real y1 = solveat(rxn, p1, true, y).x1, y2 = solveat(rxn, p2, true, y).x1;
  restorewindow(calcvariable);
  if (y1 == y2) return noslope;
  if (y1 > 1e20L || y2 > 1e20L) return 0;
  return span / (y2 - y1);
}

// Turns each reaction for the diagram, and finds its slope and what it leaves out.
void orient(const invariantpoint& pt, pointtable& t, int& w2) {
  const ptxpoint p = setiptx(pt.other, pt.calc);
  w2 = 0;
  for (int16 j = 1; j <= t.n; ++j) {
    const int16 rxn = t.rxn[j];
    turnreaction(rxn, p.P, p.T, p.xco2, p.xh2o, p.lna, p.mu);
    t.slope[j] = slopeof(rxn, p, pt.calc);
    std::string names;
    t.nabs[j] = 0;
    for (int e = 1; e <= rl.nemx; ++e) {
      t.absent[j][e] = t.involved[e] && r[rxn][e] == 0;
      if (!t.absent[j][e]) continue;
      ++t.nabs[j];
      if (!names.empty()) names += ",";
      names += rl.emname[e].str();
    }
    t.label[j] = "[" + names + "]";
    const int len = static_cast<int>(t.label[j].size());
    if (len > w2) w2 = len;
  }
  w2 += 2;
}

void sideheadings(std::string& line) {
  const char* h[3];
  const bool isp = diagrammode == pxcalc || diagrammode == plnacalc || diagrammode == pmucalc;
  h[0] = isp ? "low P" : "low T";
  h[1] = isp ? "high P" : "high T";
  switch (diagrammode) {
    case ptcalc: h[2] = "dp/dt"; break;
    case pxcalc: h[2] = "dx/dp"; break;
    case txcalc: h[2] = "dx/dt"; break;
    case plnacalc: h[2] = "dlna/dp"; break;
    case tlnacalc: h[2] = "dlna/dt"; break;
    case pmucalc: h[2] = "dmu/dp"; break;
    case tmucalc: h[2] = "dmu/dt"; break;
    default: bombout("printheader", "unknown diagrammode", myfault);
  }
  addtoline(h[0], 8, line);
  addtoline(h[1], 8, line);
  addtoline(h[2], 9, line);
}

// One line of the table: the reaction, what it leaves out, the side of the
// point where its stable half lies, and its slope.
void tableline(const pointtable& t, int16 j, int16 nb, int w1, int w2) {
  std::string line;
  addtoline(rtext[t.rxn[j]], -w1, line);
  addtoline(t.label[j], w2, line);
  const real sj = t.slope[j], sn = t.slope[nb];
  const bool opposite = (sn > 0 && sn < sj) || (sn < 0 && sn > sj);
  int count = 0;
  for (int e = 1; e <= rl.nemx; ++e) {
    if (!t.absent[j][e]) continue;
    const int16 v = r[t.rxn[nb]][e];
    if (opposite ? v < 0 : v > 0) ++count;
  }
  if (count > 0) {
    addtoline("stable", 8, line);
    addtoline(count != t.nabs[j] ? "stable" : "", 8, line);
  } else {
    addtoline("", 8, line);
    addtoline("stable", 8, line);
  }
  std::string sl;
  if (std::fabs(sj) < 1e-10L)
    sl = "0";
  else if (std::fabs(sj) > 1e19L)
    sl = std::string(1, degreechar);
  else
    sl = realstring(3, false, sj);
  addnumbertoline(sl, 9, line);
  putstr(0, line, 1, mcol);
}

void stabletable(const invariantpoint& pt, pointtable& t) {
  int w1 = 0;
  for (int16 j = 1; j <= t.n; ++j) {
    int16 first, last;
    nonblankbounds(rtext[t.rxn[j]].view(), first, last);
    if (last - first > w1) w1 = last - first;
  }
  w1 += 2;
  int w2;
  orient(pt, t, w2);
  std::string line = blanks(w1 + w2);
  sideheadings(line);
  putstr(0, line, 1, mcol);
  // positions by slope, ascending; equal slopes keep their order
  int16 order[maxintreact + 1];
  bool taken[maxintreact + 1] = {};
  for (int16 k = 1; k <= t.n; ++k) {
    int16 best = 0;
    for (int16 j = 1; j <= t.n; ++j)
      if (!taken[j] && (best == 0 || t.slope[j] < t.slope[best])) best = j;
    taken[best] = true;
    order[k] = best;
  }
  for (int16 k = 1; k <= t.n; ++k) {
    const int16 j = order[k];
    const int16 prev = order[k == 1 ? t.n : k - 1], next = order[k == t.n ? 1 : k + 1];
    tableline(t, j, t.slope[j] < 0 ? prev : next, w1, w2);
  }
}

}  // namespace

bool assemblagestable(int16 k, real other, real calc) {
  const longint2 S = intset[k];
  const ptxpoint p = setiptx(other, calc);
  for (int16 i = 1; i <= rl.nreact; ++i) {
    if (!meets(reactset[i], S) || BSub2(reactset[i], S)) continue;
    if (BSub2(unstableside(i, p), S)) return false;
  }
  return true;
}

void printheader(const invariantpoint& pt) {
  static pointtable t;
  t.n = nrint[pt.k];
  for (int16 j = 1; j <= t.n; ++j) t.rxn[j] = intreact[pt.k][j];
  for (int e = 1; e <= rl.nem; ++e) {
    t.involved[e] = false;
    for (int16 j = 1; j <= t.n && !t.involved[e]; ++j) t.involved[e] = r[t.rxn[j]][e] != 0;
  }
  const sstring own = ilna > 0 ? rl.emname[ilna] : sstring();
  if (ilna > 0) rl.emname[ilna] = lnalabel[1];
  headingline(pt, t);
  if (ilna > 0 && (diagrammode == plnacalc || diagrammode == tlnacalc)) t.involved[ilna] = false;
  if (imu > 0 && (diagrammode == pmucalc || diagrammode == tmucalc)) t.involved[imu] = false;
  if (pt.stable) stabletable(pt, t);
  if (ilna > 0) rl.emname[ilna] = own;
}

void rstable(const bool* involved) {
  bool headed = false;
  for (int16 i = 1; i <= rl.nreact; ++i) {
    if (involved[i]) continue;
    if (!headed) putstr(1, "Stability of reactions not involved in intersections :", 2, mcol);
    headed = true;
    const int16 npts = gridsize("rstable");
    int16 g = 0;
    real y = 0;
    for (int16 gg = 1; gg <= npts && g == 0; ++gg)
      if (inrange(ptxfind, ptxsol1[i][gg])) {
        g = gg;
        y = ptxsol1[i][gg];
      }
    for (int16 gg = 1; gg <= npts && g == 0; ++gg)
      if (inrange(ptxfind, ptxsol2[i][gg])) {
        g = gg;
        y = ptxsol2[i][gg];
      }
    std::string line;
    if (g == 0) {
      addtoline("*not known*", -13, line);
    } else {
      const ptxpoint p = setiptx(gridvalue(g), y);
      bool metastable = false;
      for (int16 m = 1; m <= rl.nreact && !metastable; ++m)
        metastable = m != i && meets(reactset[m], reactset[i]) && BSub2(unstableside(m, p), reactset[i]);
      addtoline(metastable ? "metastable" : "<= stable =>", -13, line);
      turnreaction(i, p.P, p.T, p.xco2, p.xh2o, p.lna, p.mu);
    }
    line += rtext[i].str();
    putstr(0, line, 1, mcol);
  }
}

}  // namespace pg
