// The bulk composition of a phase-diagram calculation: one composition, or a
// range between two divided into increments, over the bulk components (per
// cent, summing to 100). It comes from the script (setbulk lines, or rbi
// lines of phase proportions and compositions) or is typed: in components,
// as two compositions, or built from chosen phases. Typed input is written
// to the log as script lines for re-use. With H2O (or CO2) in excess the
// composition is entered without it and given 120 units before the whole is
// scaled back to 100.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/script.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "equilibria/equilibria.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;
constexpr int maxincrements = 100;
const std::string rule = "% ------------------------------------------------";

using bulkvector = real[maxcomp + 1];  // bulk-numbered, 1..nbulk

// How the composition was reached.
struct bulkstate {
  int16 nbulk0 = 0;            // the bulk components of setter
  bool inbulk0[maxcomp + 1]{};
  int16 removed = 0;           // the component entered by the auto-add
  bool autoadd = false;
  bool fromscript = false;     // the script's composition was used
  bool onepos = false;         // one position within the script's range
  bool part = false;           // a part of the script's range
  bool range = false;          // two compositions
  bool askincrements = false;  // the script's range gets its increments asked
  bulkvector first{}, second{};
};

// Component of bulk number b.
int16 componentof(int b) {
  int16 k = 0;
  for (int16 i = 1; i <= rl.ncomp; ++i)
    if (inbulk[i] && ++k == b) return i;
  return 0;
}


void normalise(real* v, int n) {
  real sum = 0;
  for (int i = 1; i <= n; ++i) sum += v[i];
  if (!(sum > 0)) bombout("readcomps", "comp sum not positive", yourfault);
  for (int i = 1; i <= n; ++i) v[i] = 100 * v[i] / sum;
}

std::string names(int width) {
  std::string line;
  for (int b = 1; b <= nbulk; ++b) addtoline(rl.compname[componentof(b)], width, line);
  return line;
}

bool iswhole(real v) { return std::fabs(v - std::nearbyint(v)) < 0.005L; }

bool allwhole(const real* v) {
  for (int b = 1; b <= nbulk; ++b)
    if (!iswhole(v[b])) return false;
  return true;
}

// ---- fractionation runs: diagnostics and the batches' bulks ------------------------------------
void fractionationreport() {
  std::string s = "\nin readcomps: ";
  addwholetoline(4, s, nbulk);
  addwholetoline(4, s, scr.nbulkox);
  addwholetoline(8, s, calcset.nrbiprop);
  s += "\n";
  for (int b = 1; b <= nbulk; ++b) addtoline(rl.compname[componentof(b)], 6, s);
  s += "\n";
  for (int b = 1; b <= nbulk; ++b) addtoline(batchrec[1].present[b] ? "TRUE" : "FALSE", 6, s);
  conwrite(s + "\n\n\n");
}

void fractionationbulks() {
  for (int bt = 1; bt <= scr.nbatch; ++bt) {
    int k = 0;
    for (int b = 1; b <= nbulk; ++b)
      if (batchrec[bt].present[b]) batchrec[bt].bulk[++k] = bulk1[b];
  }
  int k = 0;
  for (int b = 1; b <= nbulk; ++b)
    if (batchrec[1].present[b]) rbibulk[++k] = rbibulk[b];
}

// ---- the bulk from rbi lines -----------------------------------------------------------------------
// Each phase's proportion is on an atom basis: it is divided by the atoms of
// its composition before the compositions are summed.
void rbicomposition() {
  // One composition line for each proportion, the phase taken out first too.
  const int given = scr.nrbiprop + (scr.rbiextracted ? 1 : 0);
  if (given <= 0)
    bombout("readcomps", "the rbi lines failed (under Script problems): no proportions to make the bulk from",
            yourfault);
  if (scr.nrbicomps != given)
    bombout("readcomps",
            "the rbi lines give " + counted(given, "proportion") + " and " +
                counted(scr.nrbicomps, "composition line") + ": one composition line for each proportion, in order",
            yourfault);
  if (nbulk > scr.nbulkox) bombout("readcomps", "rbi has too few oxides", yourfault);
  if (nbulk < scr.nbulkox) bombout("readcomps", "rbi has too many oxides", yourfault);
  for (int b = 1; b <= nbulk; ++b) bulk1[b] = 0;
  for (int k = 1; k <= calcset.nrbiprop; ++k) {
    real atoms = 0;
    for (int b = 1; b <= nbulk; ++b) atoms += rl.compatoms[componentof(b)] * rbiprop[k][b];
    if (!(atoms > 0)) bombout("readcomps", "comp sum not positive", yourfault);
    const real w = rbiprop[0][k] / atoms;
    for (int b = 1; b <= nbulk; ++b) bulk1[b] += w * rbiprop[k][b];
  }
  for (int b = 1; b <= nbulk; ++b) rbibulk[b] = bulk1[b];
  normalise(bulk1, nbulk);
  if (scr.fractionation == yes) fractionationbulks();
  std::string s = "bulk made in readcomps\n";
  for (int b = 1; b <= nbulk; ++b) addtoline(rl.compname[componentof(b)], 10, s);
  s += "\n";
  for (int b = 1; b <= nbulk; ++b) addrealtoline(5, true, 10, s, bulk1[b]);
  conwrite(s + "\n\n\n");
}

// ---- the script's composition ------------------------------------------------------------------------
void interpolate(real x, real* out) {
  for (int b = 1; b <= nbulk; ++b) out[b] = (1 - x) * bulk1[b] + x * bulk2[b];
}

// The increments of a range: 2 to 100 typed give that many, anything else 100.
void askincrements() {
  calcset.nbulks = maxincrements + 1;
  strings w;
  int16 n = 0;
  promptstrings("how many increments" + std::string(" (max = ") + wholestring(maxincrements) + ")", w, n);
  int16 k = 0;
  std::string message;
  if (n > 0 && word2int(w[1].view(), k, message) && k > 1 && k < maxincrements + 1)
    calcset.nbulks = static_cast<int16>(k + 1);
}

// A part of the script's range: the start and finish proportions.
void splitrange(bulkstate& bs) {
  strings w;
  int16 n = 0;
  promptstrings("start and finish proportions across bulk composition range", w, n);
  if (n == 0) {
    askincrements();
    return;
  }
  const valuetype v1 = whatis(w[1].view());
  if (n == 1) {
    if (!isnumber(v1)) return;
    const real x1 = getreal(v1, w[1].view(), "first proportion");
    if (x1 >= 0 && x1 < 1) {
      calcset.onebulkx = x1;
      bs.onepos = true;
      interpolate(x1, bs.first);
    }
    return;
  }
  const valuetype v2 = whatis(w[2].view());
  if (!isnumber(v1) || !isnumber(v2)) return;
  real x1 = getreal(v1, w[1].view(), "first proportion");
  real x2 = getreal(v2, w[2].view(), "second proportion");
  // A pair of percentages narrows the range as a pair of proportions does.
  if (!(x1 >= 0 && x1 < 1 && x1 < x2 && x2 <= 1)) {
    if (!(x1 >= 0 && x1 < 100 && x1 < x2 && x2 <= 100))
      bombout("readcomps", "entered bulk composition range is not 0<->1", yourfault);
    x1 /= 100;
    x2 /= 100;
  }
  bulkxlo = x1;
  bulkxhi = x2;
  bs.part = true;
  bulkvector lo, hi;
  interpolate(x1, lo);
  interpolate(x2, hi);
  for (int b = 1; b <= nbulk; ++b) {
    bulk1[b] = lo[b];
    bulk2[b] = hi[b];
  }
  askincrements();
}

void scriptcomposition(bulkstate& bs) {
  bs.fromscript = true;
  for (int b = 1; b <= nbulk; ++b) {
    bs.first[b] = bulk1[b];
    bs.second[b] = bulk2[b];
  }
  if (calcset.nbulks == 1) return;
  promptcontrol("select one bulk composition within the range specified", calcset.onebulk);
  if (calcset.onebulk == yes) {
    bs.onepos = true;
    interpolate(calcset.onebulkx, bs.first);
    return;
  }
  const bool wasask = calcset.splitbulk == ask;
  promptcontrol("select a bulk composition range within the range specified", calcset.splitbulk);
  if (calcset.splitbulk == yes) {
    if (!wasask) putstr(0, "making a bulk composition range within the range specified,", 1, mcl);
    splitrange(bs);
  }
  bs.range = !bs.onepos;
  if (bs.range)
    for (int b = 1; b <= nbulk; ++b) {
      bs.first[b] = bulk1[b];
      bs.second[b] = bulk2[b];
    }
}

// ---- typed compositions ---------------------------------------------------------------------------
void readpoint(const std::string& prompt, real* v) {
  rrvector r0;
  int16 n = nbulk;
  promptreals(prompt, r0, n);
  for (int b = 1; b <= nbulk; ++b) v[b] = r0[b];
  normalise(v, nbulk);
}

// The phases whose compositions can make a bulk: numbers as in an
// assemblage (solution phases, then nss + pure phase).
int16 relevantphases(int16* rel) {
  int16 n = 0;
  for (int16 p = 1; p <= nss; ++p) {
    const ptype1& ph = prec1[p];
    if (calcset.exbuff == yes && ph.isfluid) continue;
    bool any = false;
    for (int j = 1; j <= ph.nend && !any; ++j) any = hasbulkcomponent(ph.em[j].comp);
    if (any) rel[++n] = p;
  }
  for (int16 p = 1; p <= npure; ++p)
    if (hasbulkcomponent(prec0[p].comp)) rel[++n] = static_cast<int16>(nss + p);
  return n;
}

const sstring& phasename(int p) { return p <= nss ? prec1[p].name : prec0[p - nss].name; }

// The chosen phases (positions among the relevant ones).
int16 choosephases(const int16* rel, int16 nrel, int16* chosen) {
  strings names0;
  for (int i = 1; i <= nrel; ++i) names0[i] = phasename(rel[i]);
  strings w;
  int16 n = 0;
  promptstrings("which phases to define composition (divariant = " + wholestring(nbulk) + " phases)", w, n);
  int16 m = 0;
  if (n == 0) {
    for (int16 i = 1; i <= nrel; ++i) chosen[++m] = i;
    return m;
  }
  for (int i = 1; i <= n; ++i) {
    const wordstr& word = w[i];
    int16 pos = 0;
    if (int16 k = 0; wholeword(word.view(), k) && k >= 1 && k <= nrel) pos = k;
    if (pos == 0 && !inlist(word.view(), names0, nrel, pos)) {
      putstr(0, sstring(word) + " not recognised", 1, mcl);
      sstring other;
      promptword("replace with", other);
      if (!inlist(other.view(), names0, nrel, pos)) {
        putstr(0, "unknown name - ignored", 1, mcl);
        continue;
      }
    }
    chosen[++m] = pos;
  }
  return m;
}

// The composition of one phase per formula unit over all components: a
// solution phase at the values of its variables typed now.
void phasecomposition(int p, bool& first, real* comp) {
  for (int i = 1; i <= rl.ncomp; ++i) comp[i] = 0;
  if (p > nss) {
    for (int i = 1; i <= rl.ncomp; ++i) comp[i] = static_cast<real>(prec0[p - nss].comp[i]) / rl.cdiv[i];
    return;
  }
  const ptype1& ph = prec1[p];
  if (first) putstr(0, "specifying compositions of (solid) solutions:", 1, mcl);
  first = false;
  putstr(0, "for " + ph.name + " ", 1, mcl);
  real x[maxssvar + 1];
  for (int v = 1; v <= ph.nvar; ++v) promptreal("value for " + ph.vars[v].name, x[v]);
  for (int j = 1; j <= ph.nend; ++j) {
    const real pj = calcterm(ph.p[j], x, 1);
    for (int i = 1; i <= rl.ncomp; ++i) comp[i] += pj * ph.em[j].comp[i] / rl.cdiv[i];
  }
}

void compositionfromphases(real* v) {
  int16 rel[maxem + 1];
  const int16 nrel = relevantphases(rel);
  putstr(0, "", 1, mcl);
  std::string line = "relevant phases : ";
  for (int i = 1; i <= nrel; ++i) {
    if (i % 15 == 0) {
      putstr(0, line, 1, mcl);
      line.clear();
    }
    line += phasename(rel[i]) + " ";
  }
  putstr(0, line, 2, mcl);
  int16 chosen[maxwords + 1];
  const int16 m = choosephases(rel, nrel, chosen);
  if (m == 0) bombout("readcomps", "insufficient phases to specify composition", yourfault);
  line = "using : ";
  for (int i = 1; i <= m; ++i) line += phasename(rel[chosen[i]]) + " ";
  putstr(1, line, 1, mcl);
  static real comp[maxwords + 1][maxcomp + 1];
  bool first = true;
  for (int i = 1; i <= m; ++i) phasecomposition(rel[chosen[i]], first, comp[i]);
  putstr(0, "", 1, mcl);
  real prop[maxwords + 1];
  int16 n = m;
  promptreals("proportions (the resulting composition will be normalised to 100)", prop, maxwords, n);
  real all[maxcomp + 1] = {};
  for (int i = 1; i <= m; ++i) {
    real sum = 0;
    for (int c = 1; c <= rl.ncomp; ++c) sum += comp[i][c];
    if (!(sum > 0)) bombout("readcomps", "comp sum not positive", yourfault);
    for (int c = 1; c <= rl.ncomp; ++c) all[c] += prop[i] * comp[i][c] / sum;
  }
  for (int b = 1; b <= nbulk; ++b) v[b] = all[componentof(b)];
  normalise(v, nbulk);
}

void typedcomposition(bulkstate& bs) {
  putstr(1, "specifying bulk compositions", 2, mcl);
  putstr(0, "how to specify bulk compositions:", 1, mcl);
  putstr(0, " 0: one composition - in terms of components (oxides)", 1, mcl);
  putstr(0, " 1: two compositions - in terms of components (oxides)", 1, mcl);
  putstr(0, " 2: one composition - in terms of 'single' phase compositions", 1, mcl);
  const int16 code = promptcode("code", 0, 2);
  if (calcset.exbuff == yes && code == 2)
    putstr(1, "(for external buffering, the CO2 and H2O in solids will be ignored)", 2, mcl);
  std::string line = "components to be specified : ";
  for (int b = 1; b <= nbulk; ++b) line += rl.compname[componentof(b)] + " ";
  putstr(1, line, 1, mcl);
  if (code == 0) {
    readpoint("the composition (will be normalised to a 100)", bs.first);
  } else if (code == 1) {
    readpoint("first point (will be normalised to a 100)", bs.first);
    readpoint("second point (will be normalised to a 100)", bs.second);
    bs.range = true;
  } else {
    compositionfromphases(bs.first);
  }
}

// ---- storing and reporting -------------------------------------------------------------------------
std::string scriptvalue(real v) {
  std::string s;
  if (v > 10)
    addrealtoline(2, true, 8, s, v);
  else if (v > 1)
    addrealtoline(3, true, 8, s, v);
  else
    addrealtoline(3, false, 8, s, v);
  return s;
}

// The molar mass of the composition from the oxide table, 0 when a bulk
// component is not an oxide of the table.
real molarmass(const real* v) {
  real mass = 0;
  for (int b = 1; b <= nbulk; ++b) {
    const sstring& name = rl.compname[componentof(b)];
    int ox = 0;
    for (int k = 1; k <= maxcomp && ox == 0; ++k)
      if (oxname[k] == name) ox = k;
    if (ox == 0) return 0;
    mass += v[b] * oxmass[ox] / 100;
  }
  return mass;
}

// A composition: all whole, as integers in 4; otherwise whole values as
// integers and the others with their decimals, in width.
std::string valuesline(const real* v, bool whole, int width, int decimals) {
  std::string line;
  for (int b = 1; b <= nbulk; ++b) {
    if (whole)
      addwholetoline(4, line, v[b]);
    else if (iswhole(v[b]))
      addwholetoline(width, line, v[b]);
    else
      addrealtoline(decimals, true, width, line, v[b]);
  }
  return line;
}

void storeone(const bulkstate& bs) {
  calcset.nbulks = 1;
  for (int b = 1; b <= nbulk; ++b) bulk1[b] = bulk2[b] = bs.first[b];
  if (!bs.fromscript) {
    putstr(1, "% [script to enter the bulk composition info]", 1, mlog);
    putstr(0, rule, 1, mlog);
    putstr(0, "%           " + names(8), 1, mlog);
    std::string line = "setbulk ask ";
    for (int b = 1; b <= nbulk; ++b) line += scriptvalue(bulk1[b]);
    putstr(0, line, 1, mlog);
    putstr(0, rule, 2, mlog);
    putstr(0, "[script for entering the bulk composition info in log file]", 1, mconsole);
  }
  const bool whole = allwhole(bulk1);
  putstr(0, std::string("composition") + (bs.fromscript && !bs.onepos ? " (from script)" : ""), 1, mcol);
  putstr(0, names(whole ? 4 : 7), 1, mcol);
  std::string line = valuesline(bulk1, whole, 7, 3);
  if (bs.onepos) line += " (" + realstring(3, true, calcset.onebulkx) + " across original range)";
  putstr(0, line, 1, mcol);
  bulkmasses();
}

int16 increments(const bulkstate& bs) {
  int16 n = 0;
  if (bs.fromscript)
    n = static_cast<int16>(calcset.nbulks - 1);
  else
    promptinteger("how many increments (max = " + wholestring(maxincrements) + ")", n);
  if (n > maxincrements) {
    putstr(0, "max no = " + wholestring(maxincrements) + " - try again", 1, mcl);
    promptinteger("how many increments", n);
  } else if (n < 1) {
    putstr(0, "must be greater than 0 - try again", 1, mcl);
    promptinteger("how many increments", n);
  }
  return n >= 1 && n <= maxincrements ? n : 10;
}

// The range at a few of its positions, on the main output and the log.
void rangetable(const bulkstate& bs) {
  const int n = calcset.nbulks;
  const int s = n <= 11 ? 1 : n <= 21 ? 2 : n <= 51 ? 5 : 10;
  const int m = (n - 1) / s;
  const bool extra = s * m + 1 != n;
  const bitset mol = mout | mlog;
  std::string line;
  addtoline("pos", -6, line);
  for (int i = 0; i <= m; ++i) addwholetoline(6, line, s * i + 1);
  if (extra) addwholetoline(6, line, n);
  if (bs.part) line += "   (in this range)";
  putstr(0, line, 1, mol);
  line.clear();
  addtoline("prop", -6, line);
  for (int i = 0; i <= m; ++i)
    addrealtoline(3, true, 6, line, bulkxlo + (static_cast<real>(s * i) / (n - 1)) * (bulkxhi - bulkxlo));
  if (extra) addrealtoline(3, true, 6, line, bulkxhi);
  if (bs.part) line += "   (of overall range)";
  putstr(0, line, 1, mol);
  for (int b = 1; b <= nbulk; ++b) {
    line.clear();
    addtoline(rl.compname[componentof(b)], 6, line);
    auto at = [&](real f) { addrealtoline(2, true, 6, line, (1 - f) * bulk1[b] + f * bulk2[b]); };
    for (int i = 0; i <= m; ++i) at(static_cast<real>(s * i) / (n - 1));
    if (extra) at(1);
    putstr(0, line, 1, mol);
  }
}

void storerange(const bulkstate& bs) {
  const int16 inc = increments(bs);
  calcset.nbulks = static_cast<int16>(inc + 1);
  for (int b = 1; b <= nbulk; ++b) {
    bulk1[b] = bs.first[b];
    bulk2[b] = bs.second[b];
  }
  if (!bs.fromscript) {
    putstr(1, "% [script to enter the bulk composition info]", 1, mlog);
    putstr(0, rule, 1, mlog);
    std::string line = "setbulk     ";
    for (int b = 1; b <= nbulk; ++b) addrealtoline(2, true, 7, line, bulk1[b]);
    putstr(0, line, 1, mlog);
    line = "setbulk ask ";
    for (int b = 1; b <= nbulk; ++b) addrealtoline(2, true, 7, line, bulk2[b]);
    addwholetoline(5, line, inc);
    putstr(0, line, 1, mlog);
    putstr(0, rule, 2, mlog);
    putstr(0, "[script for entering the bulk composition info in log file]", 1, mconsole);
  }
  const bool whole = allwhole(bulk1) && allwhole(bulk2);
  putstr(1, std::string("composition") + (bs.fromscript && !bs.part ? " (from script)" : ""), 1, mcol);
  putstr(0, names(whole ? 4 : 6), 1, mconsole);
  putstr(0, valuesline(bulk1, whole, 6, 2), 1, mconsole);
  std::string line = valuesline(bulk2, whole, 6, 2) + "      (" + wholestring(inc) + " increments";
  if (bs.part)
    line += " across " + realstring(3, true, bulkxlo) + " to " + realstring(3, true, bulkxhi) + " of original range";
  putstr(0, line + ")", 1, mconsole);
  rangetable(bs);
  bulkmasses();
}

// A setbulk (or rbi) line whose values do not match the bulk components of
// the chosen phases: reported under "Script problems", quoting the line with
// the count it gives and the count needed (with the auto-add, also the count
// without the component that is added), before the composition is asked.
void bulkcountproblem(const bulkstate& bs) {
  const std::string& quoted = scr.bulkline;
  std::string why = quoted + " : " + wholestring(scr.nbulkox) + (scr.nbulkox == 1 ? " value" : " values") +
                    " given, " + wholestring(nbulk) + " needed for the chosen phases";
  if (bs.autoadd) why += " (or " + wholestring(nbulk - 1) + " without " + rl.compname[bs.removed].str() + ")";
  putstr(1, "Script problems", 1, mcol);
  putuncut(scriptproblemline(quoted.substr(0, quoted.find(' ')), bunginfo, why), mcol);
  putstr(0, "", 1, mcol);
}

// H2O (or CO2) put back at its place with 120 units, the whole scaled by 100/220.
void autoadd(const bulkstate& bs) {
  for (real* v : {bulk1, bulk2}) {
    if (v == bulk2 && calcset.nbulks <= 1) continue;
    bulkvector entered;
    for (int b = 1; b <= nbulk; ++b) entered[b] = v[b];
    int next = nbulk, place = 0;
    for (int16 i = 1; i <= rl.ncomp; ++i) place += bs.inbulk0[i] ? 1 : 0;
    for (int16 i = rl.ncomp; i >= 1; --i) {
      if (!bs.inbulk0[i]) continue;
      v[place--] = i == bs.removed ? 120.0L : entered[next--];
    }
    if (next != 0 || place != 0) bombout("readcomps", "mess in auto-add H2O and CO2", myfault);
    for (int b = 1; b <= bs.nbulk0; ++b) v[b] *= 100.0L / 220.0L;
  }
}

}  // namespace

void readcomps() {
  bulkxlo = 0;
  bulkxhi = 1;
  bulkmass1 = bulkmass2 = 0;
  setter();
  bulkstate bs;
  bs.nbulk0 = nbulk;
  for (int i = 1; i <= rl.ncomp; ++i) bs.inbulk0[i] = inbulk[i];
  const int16 ch2o = componentnumber("H2O"), cco2 = componentnumber("CO2");
  if (h2oco2excess && scr.nbulkox != 0) h2oco2excess = scr.nbulkox != nbulk;
  bs.removed = ch2o > 0 ? ch2o : cco2;
  bs.autoadd = h2oco2excess && bs.removed > 0 && inbulk[bs.removed];
  if (scr.fractionation == yes) fractionationreport();
  if (scr.like6 != no && scr.rbi != no) {
    rbicomposition();
    bs.autoadd = false;
  }
  const bool qualifies =
      calcset.setbulk != no && (scr.nbulkox == nbulk || (bs.autoadd && scr.nbulkox == nbulk - 1));
  if (calcset.setbulk != no && !qualifies) bulkcountproblem(bs);
  if (bs.autoadd) {
    inbulk[bs.removed] = false;
    --nbulk;
  }
  if (qualifies) {
    promptcontrol("use bulk compositions specified in datafile for pseudosection", calcset.setbulk);
    if (calcset.setbulk == yes) scriptcomposition(bs);
  }
  if (!bs.fromscript) typedcomposition(bs);
  if (bs.range)
    storerange(bs);
  else
    storeone(bs);
  if (bs.autoadd) autoadd(bs);
  nbulk = bs.nbulk0;
  for (int i = 1; i <= rl.ncomp; ++i) inbulk[i] = bs.inbulk0[i];
}

void bulkmasses() {
  bulkmass1 = molarmass(bulk1);
  bulkmass2 = calcset.nbulks > 1 ? molarmass(bulk2) : bulkmass1;
}

real pointbulk(int i) {
  const bool one = calcset.nbulks <= 1;
  const real t = one ? 0 : static_cast<real>(i - 1) / (calcset.nbulks - 1);
  real atoms = 0;
  for (int ci = 1, b = 0; ci <= rl.ncomp; ++ci) {
    if (!inbulk[ci]) continue;
    ++b;
    bulkcur[b] = one ? bulk1[b] / 100 : ((1 - t) * bulk1[b] + t * bulk2[b]) / 100;
    atoms += rl.compatoms[ci] * bulkcur[b];
  }
  if (std::fabs(atoms - 1) < 1e-6L) atoms = 1;
  eqtab.bulkatoms = atoms;
  // The mass is linear in the composition: that of the ends as entered.
  bulkmass = one ? bulkmass1 : (1 - t) * bulkmass1 + t * bulkmass2;
  return t;
}

bool hasbulkcomponent(const icvector& comp) {
  for (int i = 1; i <= rl.ncomp; ++i)
    if (inbulk[i] && comp[i] != 0) return true;
  return false;
}

}  // namespace pg
