// The data an average pressure rests on: activities with their relative
// uncertainties, the enthalpy covariance of the end-members, the reaction
// set, and each reaction linearised at (curp, curt) as
// dG = a + bT + cP + RT ln K with the uncertainties of a and ln K, and of its
// pressure at its own P(T); also as lists for further processing on the
// drawing-program file.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/windows.hpp"
#include "reactions/rock.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset mcol = mconsole | mout | mlog;
constexpr real R = gasconstant;
constexpr real nosd = 1e-8L;  // stands in for an uncertainty whose variance is not positive

// Reaction i linearised at (curp, curt): a = dG - T dG/dT - P c (kJ),
// b = dG/dT - R ln K (kJ/K), c = dG/dP (kJ/kbar). The weights of its
// pressure, g = -1/dV and h = R T g, take dV = dG/dP at the reaction's own
// pressure at curt, where its uncertainty belongs (dV of a dehydration
// changes several-fold across a window); at c when it has none in the P
// window; 0 where dG does not change with P.
struct linearised {
  real a = 0, b = 0, c = 0, g = 0, h = 0;
};
linearised linearise(int16 i, const rootpair& at) {
  real dgdp, dgdt, dg;
  reactiondg(i, dgdp, dgdt, curp, curt, xco2, xh2o, dg);
  linearised l;
  l.c = dgdp;
  l.b = dgdt - R * lnk[i];
  l.a = dg - curt * dgdt - curp * l.c;
  const real dv = inrange(findp, at.x1) ? at.dgdp1 : l.c;
  if (dv != 0) {
    l.g = -1 / dv;
    l.h = R * curt * l.g;
  }
  return l;
}

// The uncertainties of the reactions: sd(a), sd(ln K), sd(P), their
// covariances and the covariance CP of the pressures; the pressures at curt.
struct rockdata {
  covmatrix covh, covlnk, cp;
  rootpair at[maxindreact + 1];
  linearised lin[maxindreact + 1];
  real sda[maxindreact + 1], sdlnk[maxindreact + 1], sdp[maxindreact + 1];
};

// "0", or x with 4 significant digits in exponent form.
std::string exponentform(real x) {
  if (std::fabs(x) < 1e-12L) return "0";
  const DecForm form{FloatDecimal, 4};
  return decimaltotext(form, realtodecimal(form, x));
}

// sqrt(v); a v that is not positive gives 1e-8, with a line on standard
// output when a label is given.
real sdof(real v, const char* label, int16 i) {
  if (v > 0) return std::sqrt(v);
  if (label != nullptr) {
    std::string line = std::string(label) + wholestring(i) + ")  ";
    addtoline(exponentform(v), 14, line);
    conwrite(line + "\n");
  }
  return nosd;
}

void fillrockdata(rockdata& d, bool report) {
  reactioncov(d.covh, d.covlnk);
  const int16 n = rl.nreact;
  for (int16 i = 1; i <= n; ++i) {
    d.sda[i] = sdof(d.covh[i][i], report ? "covh(" : nullptr, i);
    d.sdlnk[i] = sdof(d.covlnk[i][i], report ? "covlnk(" : nullptr, i);
    reactionp(i, false, d.at[i], curt, xco2, xh2o);
    d.lin[i] = linearise(i, d.at[i]);
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const linearised &li = d.lin[i], &lj = d.lin[j];
      d.cp[i][j] = li.g * d.covh[i][j] * lj.g + li.h * d.covlnk[i][j] * lj.h;
    }
  for (int16 i = 1; i <= n; ++i) d.sdp[i] = sdof(d.cp[i][i], nullptr, i);
}

// The activities of the end-members not excluded, in blocks of 7.
void activityblocks() {
  const int nem = rl.nem;
  const int nblocks = nem / 7 + (nem % 7 != 0 ? 1 : 0);
  for (int b = 1; b <= nblocks; ++b) {
    const int first = 7 * (b - 1) + 1, last = std::min(7 * b, nem);
    line1.clear();
    addtoline("", 10, line1);
    for (int e = first; e <= last; ++e)
      if (emindex(rl.emname[e].view()) > 0) addtoline(rl.emname[e], 9, line1);
    putstr(1, line1, 1, mcol);
    line1.clear();
    addtoline("a", -10, line1);
    for (int e = first; e <= last; ++e) {
      if (emindex(rl.emname[e].view()) == 0) continue;
      const real a = e == ico2 ? xco2 : e == ih2o ? xh2o : rl.act[e];
      addrealtoline(3, false, 9, line1, a);
    }
    putstr(0, line1, 1, mcol);
    line1.clear();
    addtoline("sd(a)/a", -10, line1);
    for (int e = first; e <= last; ++e) {
      if (emindex(rl.emname[e].view()) == 0) continue;
      if (e == ico2 || e == ih2o)
        addtoline("", 9, line1);
      else
        addrealtoline(5, true, 9, line1, std::sqrt(varlna[e]));
    }
    putstr(0, line1, 1, mcol);
  }
}

void endmembercovariance() {
  putstr(1, "Covariance matrix: enthalpy of end-members", 2, mcol);
  line1 = "      ";
  for (int e = 1; e <= rl.nem; ++e) addtoline(rl.emname[e], 9, line1);
  putstr(0, line1, 1, mcol);
  for (int k = 1; k <= rl.nem; ++k) {
    line1.clear();
    addtoline(rl.emname[k], -6, line1);
    for (int l = 1; l <= rl.nem; ++l) addrealtoline(4, true, 9, line1, cov[k][l]);
    putstr(0, line1, 1, mcol);
  }
  putstr(0, "", 1, mcol);
}

void reactiontable(const rockdata& d) {
  putstr(1, incompleteset ? "\xA5\xA5INCOMPLETE\xA5\xA5 independent set of reactions" : "Independent set of reactions", 1,
         mcol);
  for (int16 i = 1; i <= rl.nreact; ++i) {
    makertext(i);
    putstr(0, rtext[i], 1, mcol);
  }
  line1 = "Calculations for the set of reactions at T = " + wholestring(curt - kelvin) + degreechar + "C ";
  addfluidtext(line1);
  putstr(1, line1, 1, mcol);
  line1.clear();
  addtoline("", 4, line1);
  const char* heads[] = {"P(T)", "sd(P)", "a", "sd(a)", "b", "c", "ln_K", "sd(ln_K)"};
  const int widths[] = {8, 8, 8, 8, 10, 9, 9, 9};
  for (int k = 0; k < 8; ++k) addtoline(heads[k], widths[k], line1);
  putstr(0, line1, 1, mcol);
  for (int16 i = 1; i <= rl.nreact; ++i) {
    const rootpair& s = d.at[i];
    line1.clear();
    addwholetoline(-4, line1, i);
    addPfield(8, line1, s.x1);
    if (inrange(findp, s.x1))
      addrealtoline(2, true, 8, line1, d.sdp[i]);
    else
      addtoline("", 8, line1);
    addrealtoline(2, true, 8, line1, d.lin[i].a);
    addrealtoline(2, true, 8, line1, d.sda[i]);
    addrealtoline(5, true, 10, line1, d.lin[i].b);
    addrealtoline(3, true, 9, line1, d.lin[i].c);
    addrealtoline(3, true, 9, line1, lnk[i]);
    addrealtoline(3, true, 9, line1, d.sdlnk[i]);
    putstr(0, line1, 1, mcol);
  }
}

void correlation(const char* heading, const covmatrix& m, const real* sd) {
  putstr(1, heading, 2, mcol);
  for (int i = 1; i <= rl.nreact; ++i) {
    line1.clear();
    for (int j = 1; j <= rl.nreact; ++j) addrealtoline(4, true, 8, line1, m[i][j] / (sd[i] * sd[j]));
    putstr(0, line1, 1, mcol);
  }
}

// Rows of a list: "  {" + row + "}," for all but the last, which closes
// with "}" + close.
template <class F>
void listrows(int n, const std::string& close, int lastafter, F row) {
  for (int i = 1; i <= n; ++i) {
    line1 = "  {";
    row(i, line1);
    addtoline(i < n ? "}," : "}" + close, 0, line1);
    putstr(0, line1, i < n ? 1 : lastafter, mpx);
  }
}

}  // namespace

void printrockdata() {
  putstr(1, rockname.empty() ? "Activities and their uncertainties" : "Activities and their uncertainties for " + rockname,
         1, mcol);
  calcalllnk();
  calcvarlna();
  static rockdata d;
  fillrockdata(d, true);
  activityblocks();
  const bool matrices = calcset.printcov == yes || calcset.infolevel > 1;
  if (matrices) endmembercovariance();
  reactiontable(d);
  if (!matrices) return;
  correlation("Correlation matrix: enthalpy of reaction", d.covh, d.sda);
  correlation("Correlation matrix: ln K", d.covlnk, d.sdlnk);
  correlation("Correlation matrix:  calculated pressures", d.cp, d.sdp);
}

void printrocklists() {
  calcvarlna();
  static rockdata d;
  fillrockdata(d, false);
  putstr(2, "{name,lna,sdlna}=Transpose[{", 1, mpx);
  listrows(rl.nem, "}];", 2, [](int k, std::string& line) {
    const bool fluid = k == ico2 || k == ih2o;
    const real x = k == ico2 ? xco2 : k == ih2o ? xh2o : rl.act[k];
    addtoline(rl.emname[k], 6, line);
    addtoline(", ", 0, line);
    addrealtoline(3, true, 8, line, x > 0 ? std::log(x) : 0);
    addtoline(", ", 0, line);
    addrealtoline(3, true, 8, line, fluid ? 0 : std::sqrt(varlna[k]));
  });
  putstr(0, "r = {", 1, mpx);
  listrows(rl.nreact, "};", 1, [](int i, std::string& line) {
    for (int e = 1; e <= rl.nem; ++e) {
      if (e > 1) addtoline(", ", 0, line);
      addwholetoline(3, line, r[i][e]);
    }
  });
  putstr(1, "{a,b,c,lnK,sdlnK}=Transpose[{", 1, mpx);
  listrows(rl.nreact, "}];", 2, [](int i, std::string& line) {
    const linearised& l = d.lin[i];
    addrealtoline(2, true, 7, line, l.a);
    addtoline(", ", 0, line);
    addrealtoline(5, true, 9, line, l.b);
    addtoline(", ", 0, line);
    addrealtoline(3, true, 8, line, l.c);
    addtoline(", ", 0, line);
    addrealtoline(3, true, 8, line, lnk[i]);
    addtoline(", ", 0, line);
    addrealtoline(3, true, 8, line, d.sdlnk[i]);
  });
  putstr(0, "cova = {", 1, mpx);
  listrows(rl.nreact, "};", 1, [](int i, std::string& line) {
    for (int j = 1; j <= rl.nreact; ++j) {
      if (j > 1) addtoline(", ", 0, line);
      addrealtoline(4, true, 10, line, d.covh[i][j]);
    }
  });
}

}  // namespace pg
