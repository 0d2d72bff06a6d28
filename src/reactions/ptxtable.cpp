// The univariant table of an end-member phase diagram: each reaction solved
// for the calculated variable at every point of the grid of the other
// variable (kept in ptxsol1 and ptxsol2 for the invariant points), printed
// at a dozen points at most, with the standard deviation of the reaction
// near the middle of the window. Without an activity or mu axis the
// linearised thermodynamics of every reaction come first:
// 0 = a + bT + cP + RT ln K, with a = dH, b = -dS and c = dV.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "reactions/diagram.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset mcol = mconsole | mout | mlog;
constexpr real R = gasconstant;

// What the table's lines share.
struct tablelayout {
  real lo = 0, hi = 0;  // window of the calculated variable
  int16 npts = 0;
  bool shown[maxlist + 1] = {};
  int w = 6;                 // column width
  int cw[maxlist + 1] = {};  // width of each shown column: w, or wider where a value fills w
  int16 gU = 1;              // grid point of the uncertainties
};

int calcdecimals(calcvariabletype cv) {
  return cv == calctemperature ? tdec + (tdec != 0 ? 1 : 0) : pdec - 1;
}

int otherdecimals() {
  switch (othervariable) {
    case fixedpressure: return pdec - 1;
    case fixedtemperature: return tdec + (tdec != 0 ? 1 : 0);
    case fixedmolefractionCO2: return xdec - 2;
    case fixedlnactivity: return lnadec;
    case fixedchemicalpotential: return mudec + 2;
  }
  bombout("ptxtable", "othervariable", myfault);
}

// The grid point of the uncertainties: the first at or above the current P
// or T, or at or above the middle element of the list.
int16 uncertaintypoint(int16 npts) {
  real target;
  switch (othervariable) {
    case fixedpressure: target = curp; break;
    case fixedtemperature: target = curt; break;
    default: target = gridvalue(npts / 2 >= 1 ? static_cast<int16>(npts / 2) : 1); break;
  }
  for (int16 g = 1; g <= npts; ++g)
    if (gridvalue(g) >= target) return g;
  return npts;
}

tablelayout layout() {
  tablelayout t;
  switch (calcvariable) {
    case calcpressure:
      t.lo = plow;
      t.hi = phigh;
      break;
    case calctemperature:
      t.lo = tlow;
      t.hi = thigh;
      break;
    default: bombout("ptxtable", "unknown calcvariable", myfault);
  }
  t.npts = gridsize("ptxtable");
  // a dozen columns at most: every s-th point and the last
  const int s = t.npts / 12 + (t.npts % 12 != 0 ? 1 : 0);
  for (int g = 1; g <= t.npts; ++g) t.shown[g] = t.npts <= 12 || (g - 1) % s == 0 || g == t.npts;
  const int dc = calcdecimals(calcvariable), dn = otherdecimals();
  t.w = 6 + (dc > dn ? dc : dn);
  t.gU = uncertaintypoint(t.npts);
  return t;
}

// ---- linearised thermodynamics ------------------------------------------------------------------

std::string conditionsline() {
  std::string s = "linearised at T = " + wholestring(curt - kelvin) + ", P = " + pressuretext(curp);
  const bool h2oshown = ih2o > 0 && xh2o > 0;
  if (ico2 > 0 && xco2 > 0) {
    s += ", x(CO2) = " + realstring(3, true, xco2);
    if (h2oshown && std::fabs(xco2 + xh2o - 1) > 0.001L) s += ", x(H2O) = " + realstring(3, true, xh2o);
  } else if (h2oshown) {
    s += ", x(H2O) = " + realstring(3, true, xh2o);
  }
  return s;
}

// sd from a variance, or the variance itself when it is not positive.
std::string sdtext(int decimals, real var) { return realstring(decimals, true, var > 0 ? std::sqrt(var) : var); }

void linearrow(int16 i) {
  const int16* nu = r[i];
  real vara = 0, varlnk = 0;
  for (int e = 1; e <= rl.nem; ++e) {
    if (nu[e] == 0) continue;
    for (int f = 1; f <= rl.nem; ++f)
      if (nu[f] != 0) vara += nu[e] * cov[e][f] * nu[f];
    varlnk += static_cast<real>(nu[e]) * nu[e] * varlna[e];
  }
  const trapnote note(notetext() << "while linearising reaction " << i, curp, curt);
  real dgdp, dgdt, dg;
  reactiondg(i, dgdp, dgdt, curp, curt, xco2, xh2o, dg);
  real lnK = lnk[i];
  if (ico2 > 0 && xco2 > 0 && xco2 < 1 && nu[ico2] != 0) lnK += nu[ico2] * std::log(xco2);
  if (ih2o > 0 && xh2o > 0 && xh2o < 1 && nu[ih2o] != 0) lnK += nu[ih2o] * std::log(xh2o);
  const real alin = dg - curt * dgdt - curp * dgdp;  // dH
  const real blin = dgdt - R * lnK;                  // -dS
  const real clin = dgdp;                            // dV
  std::string line;
  addwholetoline(-4, line, i);
  addrealtoline(3, true, 10, line, alin);
  addnumbertoline(sdtext(2, vara), 8, line);
  addrealtoline(6, true, 11, line, blin);
  addrealtoline(5, true, 11, line, clin);
  addrealtoline(3, true, 9, line, lnK);
  addnumbertoline(sdtext(3, varlnk), 9, line);
  putstr(0, line, 1, mcol);
}

void linearised() {
  putstr(1, "Thermodynamics of reactions (0 = a + bT + cP + RT ln K)", 1, mcol);
  putstr(0, conditionsline(), 1, mcol);
  putstr(0, "(a, b and c includes fluid fugacities; ln K includes x(CO2), x(H2O))", 2, mcol);
  std::string line = blanks(4);
  addtoline("a", 10, line);
  addtoline("sd(a)", 8, line);
  addtoline("b", 11, line);
  addtoline("c", 11, line);
  addtoline("ln_K", 9, line);
  addtoline("sd(ln_K)", 9, line);
  putstr(0, line, 1, mcol);
  calcalllnk();
  calcvarlna();
  for (int16 i = 1; i <= rl.nreact; ++i) linearrow(i);
}

// ---- heading of the table ---------------------------------------------------------------------------

std::string deg() { return std::string(1, degreechar) + "C"; }
std::string mu() { return std::string(1, muchar); }
std::string exacttext(real v) { return realstring(ndecimals(true, 0, v), true, v); }
std::string logname() { return scr.setloga == yes ? "log a" : "ln a"; }

void titleline() {
  std::string s;
  if (calcvariable == calctemperature) {
    s = rockname.empty() ? "Temperatures" : "Temperatures for " + rockname;
    s += " in the range " + wholestring(tlow - kelvin) + " <-> " + wholestring(thigh - kelvin) + deg() + ";  ";
  } else {
    s = rockname.empty() ? "Prsessures" : "Pressures for " + rockname;
    s += " in the range " + pressuretext(plow) + " <-> " + pressuretext(phigh) + "kbar;  ";
  }
  switch (diagrammode) {
    case ptcalc: addfluidtext(s); break;
    case pxcalc:
    case plnacalc:
    case pmucalc: s += "for T = " + wholestring(curt - kelvin) + deg(); break;
    case txcalc:
    case tlnacalc:
    case tmucalc: s += "for P = " + pressuretext(curp) + " kbar"; break;
    default: bombout("ptxtable", "unknown diagrammode", myfault);
  }
  putstr(1, s, 1, mcol);
}

void uncertaintyline() {
  const std::string near = "uncertainties at or near ";
  std::string s;
  switch (othervariable) {
    case fixedpressure: s = near + pressuretext(curp) + " kbars "; break;
    case fixedtemperature: s = near + wholestring(curt - kelvin) + deg() + " "; break;
    case fixedmolefractionCO2: s = near + "x(CO2) = " + exacttext((xco2low + xco2high) / 2); break;
    case fixedlnactivity:
      s = near + logname() + "(" + lnalabel[1] + ") " + exacttext((lnalow + lnahigh) / 2);
      break;
    case fixedchemicalpotential:
      s = near + mu() + "(" + muname[1] + ") " + exacttext((mulow + muhigh) / 2);
      break;
  }
  putstr(0, s, 1, mcol);
}

void columnline(const tablelayout& t) {
  std::string line;
  const char* label = "";
  const std::string degc = "T" + deg(), mus = mu();
  switch (othervariable) {
    case fixedpressure: label = "P(kbar)"; break;
    case fixedtemperature: label = degc.c_str(); break;
    case fixedmolefractionCO2: label = "x(CO2)"; break;
    case fixedlnactivity: label = scr.setloga == yes ? "log a" : "ln a"; break;
    case fixedchemicalpotential: label = mus.c_str(); break;
  }
  addtoline(label, -6, line);
  for (int16 g = 1; g <= t.npts; ++g) {
    if (!t.shown[g]) continue;
    const real v = gridvalue(g);
    switch (othervariable) {
      case fixedpressure: addPfield(t.cw[g], line, v); break;
      case fixedtemperature: addTfield(t.cw[g], line, v - kelvin); break;
      case fixedmolefractionCO2: addxfield(0, t.cw[g], line, v); break;
      case fixedlnactivity: addnumbertoline(exacttext(v), t.cw[g], line); break;
      case fixedchemicalpotential: addnumbertoline(realstring(1, true, v), t.cw[g], line); break;
    }
  }
  if (diagrammode == ptcalc) {
    addtoline("sdT", t.w, line);
    addtoline("sdP", t.w, line);
  } else {
    addtoline(calcvariable == calcpressure ? "sdP" : "sdT", t.w, line);
  }
  putstr(1, line, 2, mcol);
}

// ---- one reaction -------------------------------------------------------------------------------------

// The solutions over the grid, in the widened window; where both exist the
// first is made the smaller. A solution that lies on an end of the window
// within the accuracy it was solved to is that end: rounding must not put a
// reaction that passes through the end outside the window.
void solvegrid(int16 i, const tablelayout& t) {
  const int16 npts = t.npts;
  enlargewindow(calcvariable);
  bool second = false;
  for (int16 g = 1; g <= npts; ++g) {
    const rootpair s = solveat(i, setiptx(gridvalue(g), 0), false, 0);
    ptxsol1[i][g] = s.x1;
    ptxsol2[i][g] = s.x2;
    second = second || s.x2 > -1e10L;
  }
  restorewindow(calcvariable);
  for (int16 g = 1; g <= npts; ++g) {
    ptxsol1[i][g] = ontowindowend(i, gridvalue(g), ptxsol1[i][g], t.lo, t.hi);
    if (second) ptxsol2[i][g] = ontowindowend(i, gridvalue(g), ptxsol2[i][g], t.lo, t.hi);
  }
  if (!second) return;
  for (int16 g = 1; g <= npts; ++g) {
    real& a = ptxsol1[i][g];
    real& b = ptxsol2[i][g];
    if (!(a > 1e10L) && b > -1e10L && b < a) std::swap(a, b);
  }
}

void addvalue(int w, std::string& line, real v) {
  if (calcvariable == calctemperature)
    addTfield(w, line, v - kelvin);
  else
    addPfield(w, line, v);
}

// The grid point whose solution (row sol) in the window is nearest gU; 0 when none.
int16 sdpoint(const real (*sol)[maxlist + 1], int16 i, const tablelayout& t) {
  auto in = [&](int g) { return inrange(ptxfind, sol[i][g]); };
  if (in(t.gU)) return t.gU;
  int16 below = 0, above = 0;
  for (int g = t.gU - 1; g >= 1 && below == 0; --g)
    if (in(g)) below = static_cast<int16>(g);
  for (int g = t.gU + 1; g <= t.npts && above == 0; ++g)
    if (in(g)) above = static_cast<int16>(g);
  if (below > 0 && above > 0) return t.gU - below < above - t.gU ? below : above;
  return below > 0 ? below : above;
}

// The uncertainty columns of one line: at the grid point found for it, the
// solution in the window nearest the stored one, with its sd.
void uncertaintycolumns(int16 i, const real (*sol)[maxlist + 1], const tablelayout& t, std::string& line) {
  const int16 gS = sdpoint(sol, i, t);
  if (gS == 0) return;
  const real other = gridvalue(gS);
  const ptxpoint p = setiptx(other, 0);
  setaxisvalue(p);
  const bool tsd = calcvariable == calctemperature;
  const trapnote note(notetext() << "while computing the uncertainty of " << (tsd ? "T" : "P") << " of reaction " << i);
  auto solve = [&] {
    rootsd s;
    if (tsd)
      reactiontsd(i, s, p.P, p.xco2, p.xh2o);
    else
      reactionpsd(i, s, p.T, p.xco2, p.xh2o);
    return s;
  };
  const real stored = sol[i][gS];
  rootsd s = solve();
  bool in1 = inrange(ptxfind, s.x1), in2 = inrange(ptxfind, s.x2);
  if (!in1 && !in2 && (solvedat(i, other, stored, t.lo) || solvedat(i, other, stored, t.hi))) {
    // a solution on an end of the window (within the accuracy it was solved
    // to, on either side in the last bits) is not found inside it: solve in
    // the widened window and take what lies on the end as on it
    enlargewindow(calcvariable);
    s = solve();
    restorewindow(calcvariable);
    s.x1 = ontowindowend(i, other, s.x1, t.lo, t.hi);
    s.x2 = ontowindowend(i, other, s.x2, t.lo, t.hi);
    in1 = inrange(ptxfind, s.x1);
    in2 = inrange(ptxfind, s.x2);
  }
  if (!in1 && !in2) return;
  const bool first = in1 && (!in2 || std::fabs(s.x1 - stored) < std::fabs(s.x2 - stored));
  const real x = first ? s.x1 : s.x2, sd = std::fabs(first ? s.sd1 : s.sd2);
  if (calcvariable == calctemperature) {
    addnumbertoline(sd < 32767 ? wholestring(sd) : "+", t.w, line);
    if (othervariable != fixedpressure) return;
    real dgdp, dgdt, dg;
    reactiondg(i, dgdp, dgdt, p.P, x, p.xco2, p.xh2o, dg);
    const real num = dgdt * sd;
    const bool big = std::fabs(num) > std::fabs(100 * dgdp);
    addnumbertoline(big ? "+" : realstring(2, false, num == 0 ? 0 : std::fabs(num / dgdp)), t.w, line);
  } else {
    if (othervariable == fixedtemperature) {
      real dgdp, dgdt, dg;
      reactiondg(i, dgdp, dgdt, x, p.T, p.xco2, p.xh2o, dg);
      const real num = dgdp * sd;
      const bool big = std::fabs(num) > std::fabs(1000 * dgdt);
      addnumbertoline(big ? "+" : wholestring(num == 0 ? 0 : std::fabs(num / dgdt)), t.w, line);
    }
    addrealtoline(2, true, t.w, line, sd);
  }
}

// Each shown column one wider than its widest value where a value fills the
// column width (a pressure below 0.01 kbar prints six characters with pdec
// 1), so that no two fields run together.
void fitcolumns(tablelayout& t) {
  for (int16 g = 1; g <= t.npts; ++g) {
    t.cw[g] = t.w;
    if (!t.shown[g]) continue;
    for (int16 i = 1; i <= rl.nreact; ++i)
      for (const real v : {ptxsol1[i][g], ptxsol2[i][g]}) {
        std::string s;
        addvalue(0, s, v);
        if (static_cast<int>(s.size()) >= t.cw[g]) t.cw[g] = static_cast<int>(s.size()) + 1;
      }
  }
}

void reactionlines(int16 i, const tablelayout& t) {
  std::string line;
  addwholetoline(-6, line, i);
  for (int16 g = 1; g <= t.npts; ++g) {
    if (!t.shown[g]) continue;
    const real a = ptxsol1[i][g], b = ptxsol2[i][g];
    if (a > 0 && b > 0 && a < t.lo && b < t.lo)
      addtoline("", t.cw[g], line);
    else
      addvalue(t.cw[g], line, a);
  }
  uncertaintycolumns(i, ptxsol1, t, line);
  putstr(0, line, 1, mcol);

  line = blanks(6);
  for (int16 g = 1; g <= t.npts; ++g) {
    if (!t.shown[g]) continue;
    const real a = ptxsol1[i][g], b = ptxsol2[i][g];
    if (a > t.hi && b > t.hi && a < 1e10L && b < 1e10L)
      addtoline("", t.cw[g], line);
    else
      addvalue(t.cw[g], line, b);
  }
  uncertaintycolumns(i, ptxsol2, t, line);
  putstr(0, line, 1, mcol);
}

}  // namespace

void ptxtable() {
  tablelayout t = layout();
  for (int16 i = 1; i <= rl.nreact; ++i) putstr(i == 1 ? 1 : 0, rtext[i], 1, mcol);
  if (ilna <= 0 && imu <= 0) linearised();
  titleline();
  uncertaintyline();
  calcalllnk();
  for (int16 i = 1; i <= rl.nreact; ++i) {
    const trapnote note(notetext() << "while solving reaction " << i << " across the table");
    solvegrid(i, t);
  }
  fitcolumns(t);
  columnline(t);
  for (int16 i = 1; i <= rl.nreact; ++i) reactionlines(i, t);
}

}  // namespace pg
