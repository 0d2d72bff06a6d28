// Tables of a table calculation on a grid of pressures and temperatures:
// Gibbs energies of the end-members, reactions linearised as
// dG0 = a + bT + cP about a chosen P-T with the error of that linearisation,
// RT ln f of the fluids and the volumes of H2O and CO2. The Gibbs energy,
// reaction and H2O fugacity tables are also written in list syntax for the
// drawing program. P in kbar, T in K (shown in degrees C), energies in kJ.
#include <cmath>

#include "common/io.hpp"
#include "reactions/reactions.hpp"
#include "reactions/tables.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;
constexpr int16 perline = 12;  // values on one line of a list-syntax row
const std::string degc = " \xA1" "C";

// ---- the grid ------------------------------------------------------------------------------------
// Why an axis cannot be used, nullptr when it can: no temperature at or below
// 0 K, and with `fluids` no pressure at or below 0, where the equations of
// state of H2O and CO2 divide by P.
const char* unusableaxis(const gridaxis& a, bool temperatures, bool fluids) {
  for (int16 i = 1; i <= a.n; ++i) {
    if (temperatures && !(a.v[i] > 0)) return "table temperatures must be above -273\xA1" "C : try again";
    if (!temperatures && fluids && !(a.v[i] > 0)) return "table pressures must be above 0 for H2O and CO2 : try again";
  }
  return nullptr;
}

gridaxis askaxis(std::string_view heading, bool temperatures, bool fluids) {
  putstr(1, heading, 1, mcl);
  for (;;) {
    rrvector typed{};
    int16 n = 0;
    promptreals("  list of values OR start, finish, interval", typed, n);
    const gridaxis a = gridaxisof(typed, n, temperatures);
    const char* why = unusableaxis(a, temperatures, fluids);
    if (why == nullptr) return a;
    putstr(0, why, 1, mcl);
  }
}

// "same PT grid" unless there is none yet, and the grid asked again on no;
// kept, a grid of pressures that the fluids cannot take is refused and asked again.
void keeporask(ptgrid& g, bool fluids) {
  if (g.p.n == 0 || !query("same PT grid")) {
    g = askptgrid(fluids);
  } else if (const char* why = unusableaxis(g.p, false, fluids)) {
    putstr(0, why, 1, mcl);
    g = askptgrid(fluids);
  }
}

// "   kbar", the degree sign and C, and the temperatures (C) in fields of `width`.
void gridheading(const ptgrid& g, int width) {
  line1.clear();
  addtoline("kbar", 7, line1);
  addtoline(degc, 3, line1);
  for (int16 j = 1; j <= g.t.n; ++j) addwholetoline(width, line1, g.t.v[j] - kelvin);
  putstr(0, line1, 1, mcol);
}

// ---- Gibbs energies --------------------------------------------------------------------------------
// "name = {v1, ...};" with `perline` values a line, continuation lines
// starting with six blanks.
void axislist(std::string_view name, const gridaxis& a, int digits, real offset) {
  line3 = name;
  line3 += " = {";
  for (int16 i = 1; i <= a.n; ++i) {
    addrealtoline(digits, true, 8, line3, a.v[i] - offset);
    addtoline(i < a.n ? "," : "};", 0, line3);
    if (i % perline == 0 && i < a.n) {
      putstr(0, line3, 1, mpx);
      line3 = blanks(6);
    }
  }
  putstr(1, line3, 1, mpx);
}

void gtable(int16 k, const ptgrid& g) {
  const std::string name(rl.emname[k].view());
  putstr(1, "G(" + name + ")", 2, mcol);
  putstr(1, "G[" + name + "] ^= {", 2, mpx);
  gridheading(g, 10);
  td[k][tdemxco2] = 0;
  td[k][tdemxh2o] = 0;
  trapnote note(notetext() << "while computing G of " << rl.emname[k].view());
  for (int16 i = 1; i <= g.p.n; ++i) {
    line1.clear();
    addrealtoline(1, true, 7, line1, g.p.v[i]);
    addtoline(" ", 3, line1);
    line3 = "    {";
    for (int16 j = 1; j <= g.t.n; ++j) {
      real G;
      note.at(g.p.v[i], g.t.v[j]);
      calcgem(k, G, g.p.v[i], g.t.v[j]);
      addrealtoline(2, true, 10, line1, G);
      addrealtoline(5, true, 11, line3, G);
      addtoline(j < g.t.n ? "," : i < g.p.n ? "}," : "}};", 0, line3);
      if (j % perline == 0 && j < g.t.n) {
        putstr(0, line3, 1, mpx);
        line3 = blanks(5);
      }
    }
    putstr(0, line1, 1, mcol);
    putstr(0, line3, 1, mpx);
  }
}

// ---- linearised reactions ---------------------------------------------------------------------------
struct linear {
  real a = 0, b = 0, c = 0;  // dG0 = a + bT + cP
};

// The tangent of dG0 of reaction rxn at P, T (forward differences).
linear linearise(int16 rxn, real P, real T) {
  real dgdp, dgdt, dg;
  calcdg0(rxn, dgdp, dgdt, P, T, dg);
  return {dg - dgdt * T - dgdp * P, dgdt, dgdp};
}

std::string atpt() {
  return realstring(1, true, curp) + " kbar and T = " + wholestring(curt - kelvin) + "\xA1" "C";
}

void reactionrows() {
  line1.clear();
  addtoline("", 5, line1);
  for (int16 e = 1; e <= rl.nem; ++e) addtoline(rl.emname[e], 5, line1);
  addtoline("a", 10, line1);
  addtoline("b", 10, line1);
  addtoline("c", 10, line1);
  putstr(1, line1, 1, mcol);
  putstr(0, "(* reaction thermo linearised at P = " + atpt() + " *)", 2, mpx);
  for (int16 k = 1; k <= rl.nreact; ++k) {
    const trapnote note(notetext() << "while linearising reaction " << k, curp, curt);
    const linear l = linearise(k, curp, curt);
    line1.clear();
    addwholetoline(5, line1, k);
    line3 = k == 1 ? "{{" : " {";
    addwholetoline(4, line3, k);
    addtoline(",", 0, line3);
    for (int16 e = 1; e <= rl.nem; ++e) {
      if (r[k][e] == 0) {
        addtoline(".", 5, line1);
        addtoline("0,", 6, line3);
      } else {
        addwholetoline(5, line1, r[k][e]);
        addwholetoline(5, line3, r[k][e]);
        addtoline(",", 0, line3);
      }
    }
    addrealtoline(4, false, 10, line1, l.a);
    addrealtoline(5, true, 10, line1, l.b);
    addrealtoline(3, true, 10, line1, l.c);
    addrealtoline(4, false, 10, line3, l.a);
    addtoline(",", 0, line3);
    addrealtoline(5, true, 10, line3, l.b);
    addtoline(",", 0, line3);
    addrealtoline(3, true, 10, line3, l.c);
    addtoline(k == rl.nreact ? "}};" : "},", 0, line3);
    putstr(0, line1, 1, mcol);
    putstr(0, line3, 1, mpx);
  }
}

// dG0 - (a + bT + cP) of reaction rxn over the grid.
void errormatrix(int16 rxn, const ptgrid& g) {
  trapnote note(notetext() << "while computing the error of the linearised reaction " << rxn, curp, curt);
  const linear l = linearise(rxn, curp, curt);
  line1.clear();
  addtoline("", 8, line1);
  for (int16 j = 1; j <= g.t.n; ++j) addrealtoline(2, true, 8, line1, g.t.v[j] - kelvin);
  putstr(1, line1, 1, mcol);
  putstr(2, "(* reaction thermo for (" + wholestring(rxn) + ") *)", 1, mpx);
  for (int pass = 0; pass < 2; ++pass) {
    const gridaxis& a = pass == 0 ? g.p : g.t;
    line3 = "{";
    for (int16 i = 1; i <= a.n; ++i) {
      addrealtoline(2, true, 8, line3, a.v[i]);
      addtoline(i < a.n ? "," : "};", 0, line3);
    }
    putstr(pass == 0 ? 1 : 0, line3, pass == 0 ? 1 : 2, mpx);
  }
  for (int16 i = 1; i <= g.p.n; ++i) {
    const real P = g.p.v[i];
    line1.clear();
    addrealtoline(2, true, 8, line1, P);
    line3 = i == 1 ? "{{" : " {";
    for (int16 j = 1; j <= g.t.n; ++j) {
      const real T = g.t.v[j];
      real dgdp, dgdt, dg;
      note.at(P, T);
      calcdg0(rxn, dgdp, dgdt, P, T, dg);
      addrealtoline(2, true, 8, line1, dg - (l.a + l.b * T + l.c * P));
      addrealtoline(4, true, 10, line3, dg);
      addtoline(j < g.t.n ? "," : "}", 0, line3);
    }
    addtoline(i < g.p.n ? "," : "};", 0, line3);
    putstr(0, line1, 1, mcol);
    putstr(0, line3, 1, mpx);
  }
}

void reactiontables(ptgrid& g) {
  calcallr = true;
  bool done = true;
  calcre(done);
  if (rl.nreact == 0) {
    putstr(0, "No reactions...", 1, mcol);
    return;
  }
  putstr(1, "Thermodynamics of reactions (delta G^0 = a + bT + cP)", 1, mcol);
  putstr(1, "PT about which thermodynamics linearised", 1, mcl);
  const bool fluids = fluideosamong(rl.nem);
  curp = promptpressure("  P", fluids);
  curt = prompttemperature("  T\xA1" "C") + kelvin;
  putstr(0, "(a, b and c includes fluid fugacities, at P = " + atpt() + ")", 1, mcol);
  reactionrows();
  putstr(1, "error matrix for linearisation", 1, mcl);
  bool asked = false;  // the grid is asked for the first reaction, then kept
  for (;;) {
    int16 rxn;
    promptinteger("which reaction", rxn);
    if (rxn < 1 || rxn > rl.nreact) break;
    if (!asked) g = askptgrid(fluids);
    asked = true;
    errormatrix(rxn, g);
  }
}

// ---- fluids -------------------------------------------------------------------------------------------
// RT ln f (kJ) or volume (kJ/kbar) of a fluid at P, T.
struct fluidstate {
  real V, rtlnf;
};
enum class fluid { h2o, co2, ch4, h2, h2s, s2 };

fluidstate fluidat(fluid f, real P, real T) {
  fluidstate s{};
  switch (f) {
    case fluid::h2o: h2oeos(s.V, s.rtlnf, P, T); break;
    case fluid::co2: co2eos(s.V, s.rtlnf, P, T); break;
    case fluid::ch4: csfluid(s.V, s.rtlnf, P, T, critch4); break;
    case fluid::h2: csfluid(s.V, s.rtlnf, P, T, crith2); break;
    case fluid::h2s: csfluid(s.V, s.rtlnf, P, T, crith2s); break;
    case fluid::s2: csfluid(s.V, s.rtlnf, P, T, crits2); break;
  }
  return s;
}

// A table of RT ln f (or V) of one fluid, on the console, main output and log.
void fluidtable(std::string_view title, fluid f, bool volume, ptgrid& g) {
  putstr(1, title, 2, mcol);
  keeporask(g, true);
  gridheading(g, 8);
  trapnote note(notetext() << "while computing " << title);
  for (int16 i = 1; i <= g.p.n; ++i) {
    line1.clear();
    addrealtoline(1, true, 7, line1, g.p.v[i]);
    addtoline(" ", 3, line1);
    for (int16 j = 1; j <= g.t.n; ++j) {
      note.at(g.p.v[i], g.t.v[j]);
      const fluidstate s = fluidat(f, g.p.v[i], g.t.v[j]);
      addrealtoline(3, true, 8, line1, volume ? s.V : s.rtlnf);
    }
    putstr(0, line1, 1, mcol);
  }
}

// RT ln f of H2O, also in list syntax with its grid.
void h2otable(ptgrid& g) {
  putstr(1, "RT ln f(H2O)", 2, mcol);
  g = askptgrid(true);
  gridheading(g, 8);
  line3 = "flp = {";
  for (int16 i = 1; i <= g.p.n; ++i) {
    addrealtoline(3, true, 8, line3, g.p.v[i]);
    addtoline(i < g.p.n ? "," : "};", 0, line3);
  }
  putstr(1, line3, 1, mpx);
  line3 = "flt = {";
  for (int16 j = 1; j <= g.t.n; ++j) {
    addrealtoline(1, true, 8, line3, g.t.v[j]);
    addtoline(j < g.t.n ? "," : "};", 0, line3);
  }
  putstr(1, line3, 2, mpx);
  line3 = "rtlnfh2o = {";
  trapnote note("while computing RT ln f(H2O)");
  for (int16 i = 1; i <= g.p.n; ++i) {
    line1.clear();
    addrealtoline(1, true, 8, line1, g.p.v[i]);
    addtoline(" ", 3, line1);
    addtoline("{", 0, line3);
    for (int16 j = 1; j <= g.t.n; ++j) {
      note.at(g.p.v[i], g.t.v[j]);
      const real x = fluidat(fluid::h2o, g.p.v[i], g.t.v[j]).rtlnf;
      addrealtoline(3, true, 8, line1, x);
      addrealtoline(3, true, 8, line3, x);
      addtoline(j < g.t.n ? "," : i < g.p.n ? "}," : "}};", 0, line3);
    }
    putstr(0, line1, 1, mcol);
    putstr(0, line3, 1, mpx);
    line3.clear();
  }
}

void fugacitytables(ptgrid& g) {
  h2otable(g);
  fluidtable("RT ln f(CO2)", fluid::co2, false, g);
  fluidtable("RT ln f(CH4)", fluid::ch4, false, g);
  fluidtable("RT ln f(H2)", fluid::h2, false, g);
  fluidtable("RT ln f(H2S)", fluid::h2s, false, g);
  fluidtable("RT ln f(S2)", fluid::s2, false, g);
}

void volumetables(ptgrid& g) {
  fluidtable("V(H2O)", fluid::h2o, true, g);
  fluidtable("V(CO2)", fluid::co2, true, g);
}

}  // namespace

gridaxis gridaxisof(const rrvector& values, int16 n, bool temperatures) {
  const real offset = temperatures ? kelvin : 0;
  gridaxis a;
  if (n == 0) {
    a.n = 1;
    a.v[1] = 5 + offset;
    return a;
  }
  const real start = values[1], finish = values[2], step = values[3];
  if (n != 3 || finish < step) {
    a.n = n > maxreals ? static_cast<int16>(maxreals) : n;
    for (int16 i = 1; i <= a.n; ++i) a.v[i] = values[i] + offset;
    return a;
  }
  if (step == 0 || start > finish) bombout("PTgrid", "odd P", yourfault);
  // intervals to the finish, nearest whole number; too few or too many give ten steps
  const real intervals = std::nearbyint((finish - start) / step);
  real dx = step;
  if (intervals <= 0 || intervals >= maxreals) {
    a.n = 10;
    dx = (finish - start) / 10;
  } else {
    a.n = static_cast<int16>(intervals + 1);
  }
  for (int16 i = 1; i <= a.n; ++i) a.v[i] = start + (i - 1) * dx + offset;
  if (!temperatures && a.v[1] == 0) a.v[1] = 0.001L;
  if (temperatures && a.v[1] == 300) a.v[1] = 298.15L;
  return a;
}

void gibbstables(const ptgrid& g) {
  axislist("lp", g.p, 3, 0);
  axislist("lt", g.t, 1, kelvin);
  for (int16 k = 1; k <= rl.nem; ++k) gtable(k, g);
}

ptgrid askptgrid(bool fluids) {
  ptgrid g;
  g.p = askaxis("specifying table pressures", false, fluids);
  g.t = askaxis("specifying table temperatures", true, false);
  return g;
}

void gridtables() {
  ptgrid g;
  if (query("G tables")) {
    g = askptgrid(fluideosamong(rl.nem));
    gibbstables(g);
  }
  if (query("linearised reaction thermo")) reactiontables(g);
  if (query("H2O and CO2 fugacity tables")) fugacitytables(g);
  if (query("H2O and CO2 volume tables")) volumetables(g);
}

}  // namespace pg
