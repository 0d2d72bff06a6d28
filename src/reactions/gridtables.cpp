// Tables of a table calculation on a grid of pressures and temperatures:
// Gibbs energies of the end-members, reactions linearised as
// dG0 = a + bT + cP about a chosen P-T with the error of that linearisation,
// RT ln f of the fluids and the volumes of H2O and CO2. The Gibbs energy,
// reaction and H2O fugacity tables are also written in list syntax for the
// drawing program. P in kbar, T in K (shown in degrees C), energies in kJ.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "control/variables.hpp"
#include "reactions/reactions.hpp"
#include "reactions/tables.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;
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

int16 tdecimals(real tc, int least);

// Whether the numbers typed at the grid prompt are a range start, finish,
// interval (three numbers with finish >= interval) rather than a list.
bool isrange(const rrvector& values, int16 n) { return n == 3 && values[2] >= values[3]; }

// The count of values a range asks for: its intervals to the finish (the
// nearest whole number) plus 1; 0 for a list, a range of fewer than two
// values or an interval of 0.
real rangecount(const rrvector& values, int16 n) {
  if (!isrange(values, n) || values[3] == 0) return 0;
  const real intervals = std::nearbyint((values[2] - values[1]) / values[3]);
  return intervals >= 1 ? intervals + 1 : 0;
}

gridaxis askaxis(std::string_view heading, bool temperatures, bool fluids) {
  putstr(1, heading, 1, mcl);
  for (;;) {
    rrvector typed{};
    int16 n = 0;
    promptlist("  list of values OR start, finish, interval", typed, n);
    const gridaxis a = gridaxisof(typed, n, temperatures);
    if (const real asked = rangecount(typed, n); asked > maxreals) {
      // the range used, in the unit typed (kbar, or degrees C)
      auto text = [&](real x) { return numtext(x, temperatures ? tdecimals(x, 0) : pressuredecimals(x, 0)); };
      putstr(0,
             (asked < printablelimit ? wholestring(asked) : realstring(3, false, asked)) + " values asked, more than " +
                 wholestring(maxreals) + " : " + wholestring(a.n) + " used, " + text(typed[1]) + " to " +
                 text(typed[2]) + " by " + text((typed[2] - typed[1]) / (a.n - 1)),
             1, mcl);
    }
    if (a.reference) putstr(0, "first T " + wholestring(300 - kelvin) + degc + " taken as 298.15 K", 1, mcl);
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

// ---- labels ----------------------------------------------------------------------------------------
// Decimals of the T labels of a table: as many as the values need (none for
// a whole number), as the T lists of the diagrams are shown, at most 4, and
// never fewer than `least`; pressures take pressuredecimals.
int16 tdecimals(real tc, int least) {
  return static_cast<int16>(std::max<int>(least, std::min<int>(4, decimalsof(tc, 1e-5L))));
}

// The decimals of the labels of a grid: the most that any of its pressures
// (temperatures, in C) needs.
struct labelform {
  int16 p, t;
};
labelform labeldecimals(const ptgrid& g, int pleast, int tleast) {
  labelform d{static_cast<int16>(pleast), static_cast<int16>(tleast)};
  for (int16 i = 1; i <= g.p.n; ++i) d.p = std::max(d.p, pressuredecimals(g.p.v[i], pleast));
  for (int16 j = 1; j <= g.t.n; ++j) d.t = std::max(d.t, tdecimals(g.t.v[j] - kelvin, tleast));
  return d;
}

// The decimals of the P and T lists of a grid on the drawing-program file:
// 3 for P and 1 for T, or more where the grid's values need them.
labelform listdecimals(const ptgrid& g) { return labeldecimals(g, 3, 1); }

// ---- rows longer than a line ---------------------------------------------------------------------------
// Appends a number to the table row in line1, set off by a blank where it
// fills its field. A field that the line cannot take whole sends the line
// (console, main output and log) and starts the next with `indent` blanks,
// the width of the row's label, so that a row of up to 40 values goes on
// under its own first values.
void rowfield(std::string_view text, int width, int indent) {
  if (!linetakes(line1, text.size() + (setapart(line1, text.size(), width) ? 1 : 0), width)) {
    putstr(0, line1, 1, mcol);
    line1 = blanks(indent);
  }
  addnumbertoline(text, width, line1);
}

// "   kbar", the degree sign and C, and the temperatures (C) in fields of
// `width` with `tdec` decimals.
void gridheading(const ptgrid& g, int width, int16 tdec) {
  line1.clear();
  addtoline("kbar", 7, line1);
  addtoline(degc, 3, line1);
  for (int16 j = 1; j <= g.t.n; ++j) rowfield(numtext(g.t.v[j] - kelvin, tdec), width, 10);
  putstr(0, line1, 1, mcol);
}

// The start of a row of a table: its pressure with `pdec` decimals in
// `width`, then three blanks.
void rowlabel(real P, int width, int16 pdec) {
  line1.clear();
  addtoline(numtext(P, pdec), width, line1);
  addtoline(" ", 3, line1);
}

// ---- list-syntax lists --------------------------------------------------------------------------------
// The values of a list on the drawing-program file: realstring(digits) in
// fields of `width`; a list broken over lines goes on with `indent` blanks.
struct listform {
  int digits, width, indent;
};

// `head`, then x[1..n], each followed by "," or, after the last, by `tail`.
// When `broken`, or when the list would not fit one line, the line is sent
// after the 12th, 24th, ... value while more follow, and goes on on the next;
// the last line is sent with `before` and `after` line ends. Returns whether
// the list was broken, so that the rows of a table are broken alike.
bool pxlist(std::string_view head, const real* x, int16 n, std::string_view tail, const listform& f, bool broken,
            int before, int after) {
  const auto build = [&](bool breaking) {
    line3 = head;
    for (int16 j = 1; j <= n; ++j) {
      addrealtoline(f.digits, true, f.width, line3, x[j]);
      addtoline(j < n ? "," : tail, 0, line3);
      if (breaking && j % pxperline == 0 && j < n) {
        putstr(0, line3, 1, mpx);
        line3 = blanks(f.indent);
      }
    }
  };
  if (!broken) {
    build(false);
    broken = lineclosed(line3);
  }
  if (broken) build(true);
  putstr(before, line3, after, mpx);
  return broken;
}

// "name = {v1, ...};" of a grid axis (values less `offset`, with `digits`
// decimals) after an empty line. The lists of the G tables are broken after every 12th value whether
// or not they fit, the empty line then standing before their last line; the
// others are broken only when they would not fit one line, and start after
// the empty line.
void axislist(std::string_view name, const gridaxis& a, int digits, real offset, bool gtables, int after) {
  std::array<real, maxreals + 1> x{};
  for (int16 i = 1; i <= a.n; ++i) x[i] = a.v[i] - offset;
  if (!gtables) putstr(1, "", 0, mpx);
  pxlist(std::string(name) + " = {", x.data(), a.n, "};", {digits, 8, 6}, gtables, gtables ? 1 : 0, after);
}

// The tail of row i of np of a list-syntax table.
const char* rowtail(int16 i, int16 np) { return i < np ? "}," : "}};"; }

// ---- Gibbs energies --------------------------------------------------------------------------------
void gtable(int16 k, const ptgrid& g, const labelform& dec) {
  const std::string name(rl.emname[k].view());
  putstr(1, "G(" + name + ")", 2, mcol);
  putstr(1, "G[" + name + "] ^= {", 2, mpx);
  gridheading(g, 10, dec.t);
  td[k][tdemxco2] = 0;
  td[k][tdemxh2o] = 0;
  trapnote note(notetext() << "while computing G of " << rl.emname[k].view());
  std::array<real, maxreals + 1> row{};
  for (int16 i = 1; i <= g.p.n; ++i) {
    rowlabel(g.p.v[i], 7, dec.p);
    for (int16 j = 1; j <= g.t.n; ++j) {
      note.at(g.p.v[i], g.t.v[j]);
      calcgem(k, row[j], g.p.v[i], g.t.v[j]);
      rowfield(realstring(2, true, row[j]), 10, 10);
    }
    putstr(0, line1, 1, mcol);
    pxlist("    {", row.data(), g.t.n, rowtail(i, g.p.n), {5, 11, 5}, true, 0, 1);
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
  return numtext(curp, pressuredecimals(curp, 1)) + " kbar and T = " + numtext(curt - kelvin, tdecimals(curt - kelvin, 0)) +
         "\xA1" "C";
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
  const labelform dec = labeldecimals(g, 2, 2);
  putstr(1, "", 0, mcol);  // the empty line before the heading, however many lines it takes
  line1.clear();
  addtoline("", 8, line1);
  for (int16 j = 1; j <= g.t.n; ++j) rowfield(numtext(g.t.v[j] - kelvin, dec.t), 8, 8);
  putstr(0, line1, 1, mcol);
  putstr(2, "(* reaction thermo for (" + wholestring(rxn) + ") *)", 1, mpx);
  putstr(1, "", 0, mpx);
  pxlist("{", g.p.v.data(), g.p.n, "};", {dec.p, 8, 6}, false, 0, 1);
  pxlist("{", g.t.v.data(), g.t.n, "};", {dec.t, 8, 6}, false, 0, 2);
  std::array<real, maxreals + 1> row{};
  bool broken = false;
  for (int16 i = 1; i <= g.p.n; ++i) {
    const real P = g.p.v[i];
    line1.clear();
    addtoline(numtext(P, dec.p), 8, line1);
    for (int16 j = 1; j <= g.t.n; ++j) {
      const real T = g.t.v[j];
      real dgdp, dgdt;
      note.at(P, T);
      calcdg0(rxn, dgdp, dgdt, P, T, row[j]);
      rowfield(realstring(2, true, row[j] - (l.a + l.b * T + l.c * P)), 8, 8);
    }
    putstr(0, line1, 1, mcol);
    broken = pxlist(i == 1 ? "{{" : " {", row.data(), g.t.n, rowtail(i, g.p.n), {4, 10, 5}, broken, 0, 1);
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
  const labelform dec = labeldecimals(g, 1, 0);
  gridheading(g, 8, dec.t);
  trapnote note(notetext() << "while computing " << title);
  for (int16 i = 1; i <= g.p.n; ++i) {
    rowlabel(g.p.v[i], 7, dec.p);
    for (int16 j = 1; j <= g.t.n; ++j) {
      note.at(g.p.v[i], g.t.v[j]);
      const fluidstate s = fluidat(f, g.p.v[i], g.t.v[j]);
      rowfield(realstring(3, true, volume ? s.V : s.rtlnf), 8, 10);
    }
    putstr(0, line1, 1, mcol);
  }
}

// RT ln f of H2O, also in list syntax with its grid.
void h2otable(ptgrid& g) {
  putstr(1, "RT ln f(H2O)", 2, mcol);
  g = askptgrid(true);
  const labelform dec = labeldecimals(g, 1, 0);
  gridheading(g, 8, dec.t);
  const labelform digits = listdecimals(g);
  axislist("flp", g.p, digits.p, 0, false, 1);
  axislist("flt", g.t, digits.t, 0, false, 2);
  trapnote note("while computing RT ln f(H2O)");
  std::array<real, maxreals + 1> row{};
  bool broken = false;
  for (int16 i = 1; i <= g.p.n; ++i) {
    rowlabel(g.p.v[i], 8, dec.p);
    for (int16 j = 1; j <= g.t.n; ++j) {
      note.at(g.p.v[i], g.t.v[j]);
      row[j] = fluidat(fluid::h2o, g.p.v[i], g.t.v[j]).rtlnf;
      rowfield(realstring(3, true, row[j]), 8, 11);
    }
    putstr(0, line1, 1, mcol);
    broken = pxlist(i == 1 ? "rtlnfh2o = {{" : "{", row.data(), g.t.n, rowtail(i, g.p.n), {3, 8, 5}, broken, 0, 1);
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
  if (!isrange(values, n)) {
    a.n = n > maxreals ? static_cast<int16>(maxreals) : n;
    for (int16 i = 1; i <= a.n; ++i) a.v[i] = values[i] + offset;
    return a;
  }
  if (step == 0 || start > finish) bombout("PTgrid", "odd P", yourfault);
  // too few values give ten steps from the start, too many ten intervals
  // from the start to the finish
  const real count = rangecount(values, n);
  const bool toomany = count > maxreals;
  real dx = step;
  if (count == 0 || toomany) {
    a.n = toomany ? 11 : 10;
    dx = (finish - start) / 10;
  } else {
    a.n = static_cast<int16>(count);
  }
  for (int16 i = 1; i <= a.n; ++i) a.v[i] = start + (i - 1) * dx + offset;
  if (toomany) a.v[a.n] = finish + offset;
  if (!temperatures && a.v[1] == 0) a.v[1] = 0.001L;
  a.reference = temperatures && a.v[1] == 300;
  if (a.reference) a.v[1] = 298.15L;
  return a;
}

void gibbstables(const ptgrid& g) {
  const labelform digits = listdecimals(g);
  axislist("lp", g.p, digits.p, 0, true, 1);
  axislist("lt", g.t, digits.t, kelvin, true, 1);
  const labelform dec = labeldecimals(g, 1, 0);
  for (int16 k = 1; k <= rl.nem; ++k) gtable(k, g, dec);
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
