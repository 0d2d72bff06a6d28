// The report after the last iteration, on the main output and the log: the
// refined properties of every end-member, the fit of each calorimetric datum
// and, per experiment record, the enthalpy of reaction with its sd from the
// fit, the equilibrium of each bracket with the refined data and its table;
// the typeset tables go to the log, and the refined dataset ends the report.
#include <cmath>
#include <vector>

#include "common/eqtables.hpp"
#include "common/io.hpp"
#include "control/variables.hpp"
#include "lsq/lsq.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

constexpr bitset mreport = mout | mlog;

void field(std::string& line, int decimals, int width, real v) { addrealtoline(decimals, true, width, line, v); }

// ---- properties ---------------------------------------------------------------------------------
void propertiesheader() {
  std::string line = blanks(8);
  addheads(line, {{"H", 10}, {"sd(H)", 7}, {"S", 8}, {"V", 8}, {"a", 8}, {"b", 9}, {"c", 9}, {"d", 9}});
  if (dsmode > 2)
    addheads(line, {{"a0", 7}, {"K0", 8}, {"K0'", 7}, {"K0''", 8}});
  else if (dsmode == 2)
    addheads(line, {{"a1", 7}, {"a2", 9}, {"a3", 9}, {"K", 7}, {"K'", 7}, {"dK/dT", 9}});
  else
    addheads(line, {{"a1", 7}, {"a2", 7}, {"K", 7}, {"K'", 7}, {"dK/dT", 9}});
  addheads(line, {{"Tc", 7}, {"Smax", 7}, {"Vmax", 7}});
  putstr(0, line, 1, mreport);
}

// A group of fields after what the line holds, set off by a blank when its
// first number fills its field, as each number within it is.
void addfields(std::string& line, const std::string& fields) {
  if (!fields.empty() && !isblankchar(fields.front()) && !line.empty() && !isblankchar(line.back())) line += ' ';
  line += fields;
}

std::string propertiesrow(const tdrec& t) {
  std::string line;
  addtoline(t.name.view(), -8, line);
  addfields(line, propertyfields(t, ""));
  if (dsmode > 2) {
    addfields(line, newformfields(t, ""));
  } else {
    field(line, 2, 7, t.alpha1 * 100000);
    if (dsmode == 2) {
      field(line, 4, 9, t.alpha2 * 1e8L);
      field(line, 4, 9, t.alpha3);
    } else {
      field(line, 2, 7, t.alpha2);
    }
    addwholetoline(7, line, t.kappa);
    field(line, 2, 7, t.kappaprime);
    field(line, 4, 9, dsmode == 2 ? t.dkappadT : t.dkappadT * t.kappa);
  }
  if (t.smax > 0) addfields(line, landaufields(t, ""));
  if (t.sfn >= 1) addfields(line, bwfields(t, ""));
  return line;
}

// ---- calorimetry --------------------------------------------------------------------------------
// Direct calorimetry rows 1..ncalrows, then the used oxide data.
void calorimetry() {
  putstr(2, "Direct calorimetry", 2, mreport);
  std::string line = blanks(6);
  addheads(line, {{"value", 10}, {"sd", 7}, {"e*", 7}, {"hat", 7}});
  putstr(0, line, 1, mreport);
  int16 row = 0;
  for (int16 k = 1; k <= lsq.ntda; ++k) {
    const tdrec& t = lsq.tda[k];
    if (!(t.sdhread < 99)) continue;
    line.clear();
    addtoline(t.name.view(), -6, line);
    field(line, 2, 10, t.hread);
    field(line, 2, 7, t.sdhread);
    // e* = (H read - H refined)/sd read
    if (std::fabs(t.sdhread) >= 0.00001L) field(line, 2, 7, (t.hread - t.enthalpy) / t.sdhread);
    else addtoline("<0>", 7, line);
    field(line, 2, 7, lsq.hat[++row]);
    putstr(0, line, 1, mreport);
  }
  putstr(2, "Oxide calorimetry", 2, mreport);
  line = blanks(6);
  addheads(line, {{"T", 5}, {"H(cal)", 9}, {"sd", 6}, {"H(298)", 9}, {"e*", 7}, {"hat", 7}});
  putstr(0, line, 1, mreport);
  for (int16 d = 1; d <= lsq.noxcal; ++d) {
    const oxcalrec& o = lsq.oxcal[d];
    if (!o.used) continue;
    real hfit = 0;
    for (int16 j = 1; j <= o.nterms; ++j) hfit += o.coef[j] * lsq.tda[o.em[j]].enthalpy;
    line.clear();
    addtoline(lsq.tda[o.em[1]].name.view(), -6, line);
    addwholetoline(5, line, o.tcal - kelvin);
    field(line, 1, 9, o.hcal);
    field(line, 1, 6, o.sdhcal);
    field(line, 1, 9, o.h298);
    if (o.sdhcal == 0) addtoline("***", 7, line);
    else field(line, 1, 7, (o.h298 + hfit) / o.sdhcal);
    field(line, 2, 7, lsq.hat[++row]);
    putstr(0, line, 1, mreport);
  }
}

// ---- experiments --------------------------------------------------------------------------------
// dh from the refined enthalpies; sd(dh)^2 = the variance factor times the
// sum over r, r' of rcoef[r] rcoef[r'] C[rem[r]][rem[r']].
void reactionenthalpy(xprec& e) {
  e.dh = 0;
  real v = 0;
  for (int16 p = 1; p <= e.nr; ++p) {
    e.dh += e.rcoef[p] * lsq.tda[e.rem[p]].enthalpy;
    for (int16 q = 1; q <= e.nr; ++q) v += e.rcoef[p] * e.rcoef[q] * lsq.xx[e.rem[p]][e.rem[q]];
  }
  e.sddh = v < 0 ? 0 : std::sqrt(v * variancefactor());
}

// A single reaction: its equilibrium P and T at each bracket, with sd from sd(dh).
void bracketsolutions(int16 s) {
  xprec& e = lsq.xp[s];
  for (int16 br = 1; br <= e.nbr; ++br) {
    brrec& b = e.br[br];
    b.calcp = xppressure(s, br).value;
    const xpsolution t = xptemperature(s, br);
    b.calct = t.value;
    b.sdpcalc = t.dAdP == 0 || b.calcp < 0.01L ? 0 : std::fabs(e.sddh / t.dAdP);
    b.sdtcalc = t.dAdT == 0 || b.calct <= kelvin ? 0 : std::fabs(e.sddh / t.dAdT);
  }
}

// The compositions of a bracket as the tables show them (4 decimals).
std::string compositionstext(const brrec& b) {
  std::string text;
  for (int16 k = 3; k <= eqtab.nx; ++k) text += " " + eqtab.xname[k] + " " + realstring(4, true, b.xyz[k - 2]);
  return text;
}

// Under the table of an experiment of unknown compositions, a line for each
// bracket the table shows solved whose rows carried other compositions in
// the last iteration, at the table's 4 decimals: the table shows the point
// of the refined data, and the line what the fit used. The rows kept them
// when that iteration's solve failed there or none was made (the
// compositions of the a-x file or the bracket line, or of an earlier
// iteration); they used them when it solved them with the fit before the
// last, which a fit still moving has not come to.
void fitcompositions(int16 s, const std::vector<brrec>& rows) {
  const xprec& e = lsq.xp[s];
  for (int16 br = 1; br <= e.nbr; ++br) {
    const brrec& b = e.br[br];
    // the second line of a pair is not solved apart
    if (!b.xyzsolved || b.tpair || b.ppair) continue;
    const std::string used = compositionstext(rows[br]);
    if (used == compositionstext(b)) continue;
    putstr(0,
           "  the fit's rows at " + pressuretext(b.pkbar) + " kbar, " + wholestring(b.tk - kelvin) + " C " +
               (rows[br].xyzsolved ? "used" : "kept") + used,
           1, mreport);
  }
}

// An experiment with reaction lines: its equilibria solved with the refined
// data, with their table; no sd of P or T.
void experimentequilibrium(int16 s) {
  const xprec& e = lsq.xp[s];
  putstr(1, "--begin" + std::string(63, '-'), 1, mreport);
  std::string head = e.varcode == 1 ? "univariant involving " : "divariant involving ";
  for (int16 l = 1; l <= e.nlist; ++l) {
    if (e.kind[l] == emkind::firstofss) head += prec1[e.emphase[l]].name + " ";
    else if (e.kind[l] == emkind::fixed) head += e.emname[l] + " ";
  }
  if (e.unknowncomps) head += " (unknown comps) ";
  putstr(1, head + " (" + e.label + ")", 1, mreport);
  setupxpphases(s);
  // the brackets as the last iteration's rows had them, before the solve below
  const std::vector<brrec> rows = e.unknowncomps ? std::vector<brrec>(e.br, e.br + e.nbr + 1) : std::vector<brrec>();
  calcass(s, e.unknowncomps || e.varcode != 2 ? 2 : 3, true);
  if (e.unknowncomps) fitcompositions(s, rows);
  for (int16 i = 0; i < e.nreac; ++i) {
    xprec& ei = lsq.xp[s + i];
    for (int16 br = 1; br <= ei.nbr; ++br) ei.br[br].sdtcalc = ei.br[br].sdpcalc = 0;
  }
}

void experiments() {
  putstr(2, "Experimental results", 1, mreport);
  for (int16 s = 1; s <= lsq.nexp; ++s) turnforreport(s);
  for (int16 s = 1; s <= lsq.nexp; ++s) {
    curexpt = s;
    xprec& e = lsq.xp[s];
    reactionenthalpy(e);
    xpcrd = e.crdhyd;
    if (!e.multi) {
      bracketsolutions(s);
      // one reaction among phases of fixed composition: univariant, whatever its word
      if (e.varcode == 2) saykindword(s, 1, 1);
    } else if (e.ireac == 1) {
      experimentequilibrium(s);
    }
    e.xptext = xpreactiontext(e.rcoef, e.rem, e.nr);
    printexperiment(s);
    if (e.multi && e.ireac == e.nreac) putstr(0, "--end" + std::string(65, '-'), 1, mreport);
  }
}

}  // namespace

namespace {

// Fields of the properties tables, each after sep (none in the plain tables,
// whose numbers stay apart where they fill their fields).
struct fieldlist {
  std::string_view sep;
  std::string text;
  fieldlist& operator()(int decimals, int width, real v) {
    text += sep;
    addrealtoline(decimals, true, width, text, v);
    return *this;
  }
};

}  // namespace

void addheads(std::string& line, std::initializer_list<headfield> fields) {
  for (const headfield& f : fields) addtoline(f.text, f.width, line);
}

std::string propertyfields(const tdrec& t, std::string_view sep) {
  return fieldlist{sep, ""}(2, 10, t.enthalpy)(2, 7, t.sdh)(2, 8, t.entropy * 1000)(3, 8, t.volume)(4, 8, t.cpa)(
             4, 9, t.cpb * 100000)(1, 9, t.cpc)(4, 9, t.cpd)
      .text;
}

std::string newformfields(const tdrec& t, std::string_view sep) {
  return fieldlist{sep, ""}(2, 7, t.alpha0 * 100000)(1, 8, t.kappa0)(2, 7, t.kappa0p)(4, 8, t.kappa0pp).text;
}

std::string landaufields(const tdrec& t, std::string_view sep) {
  return fieldlist{sep, ""}(0, 7, t.landaut)(2, 7, t.smax * 1000)(4, 7, t.vmax).text;
}

std::string bwfields(const tdrec& t, std::string_view sep) {
  return fieldlist{sep, ""}(2, 7, t.sfdh)(4, 7, t.sfdhv)(2, 7, t.sfw)(4, 7, t.sfwv)(0, 5, t.sfn)(2, 5, t.sffac).text;
}

void refitresults() {
  putstr(2, "Thermodynamic properties (units : kJ, K, kbar)", 2, mreport);
  propertiesheader();
  for (int16 k = 1; k <= lsq.ntda; ++k) putstr(0, propertiesrow(lsq.tda[k]), 1, mreport);
  if (dsmode > 2) latex();
  calorimetry();
  experiments();
  writeds();
}

}  // namespace pg
