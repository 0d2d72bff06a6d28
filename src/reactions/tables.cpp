// Calculation type 0: the inputs of a table calculation, and the table of the
// end-members' properties as the program holds them, followed by the same
// data as list-syntax assignments for the drawing program.
#include "reactions/tables.hpp"

#include <initializer_list>

#include "common/io.hpp"
#include "control/drivers.hpp"
#include "control/script.hpp"
#include "control/windows.hpp"
#include "numeric/numeric.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phaserec.hpp"
#include "thermo/phases.hpp"

namespace pg {

namespace {

// The console, output file and log receive every table line; the list-syntax lines further down go
// to mpx alone.
constexpr bitset mcol = mconsole | mout | mlog;

// ---- the table ---------------------------------------------------------------------------------
struct column {
  const char* text;
  int width;
};
// Appends each column's text at its width, in the order given, so one heading row can be built
// from several calls on the same line.
void addcolumns(std::initializer_list<column> columns, std::string& line) {
  for (const column& col : columns) addtoline(col.text, col.width, line);
}

void headings() {
  putstr(2, "Thermodynamic properties (units : kJ, K, kbar)", 1, mcol);
  // A dsmode above 2 gives the newer equation-of-state columns and a second heading row; otherwise
  // threealpha chooses between three and two expansion columns.
  const bool newform = dsmode > 2;
  if (newform) putstr(0, "(for \"make\": DQF and the thermo of what they are made from)", 2, mcol);
  line1.clear();
  addcolumns({{" ", 7}, {"H", 12}, {"S", 8}, {"V", 7}, {"a", 9}, {"b", 9}, {"c", 10}, {"d", 9}}, line1);
  if (newform)
    addcolumns({{"a0", 7}, {"theta", 7}, {"K0", 7}, {"K0'", 7}, {"K0''", 9}, {"dK/dT", 9}}, line1);
  else if (threealpha)
    addcolumns({{"a1", 7}, {"a2", 9}, {"a3", 9}, {"K", 7}, {"K'", 7}, {"dK/dT", 9}}, line1);
  else
    addcolumns({{"a1", 7}, {"a2", 7}, {"K", 7}, {"K'", 7}, {"dK/dT", 9}}, line1);
  addcolumns({{"Tc", 7}, {"Smax", 7}, {"Vmax", 7}}, line1);
  putstr(0, line1, 1, mcol);
  if (!newform) return;
  // the aqueous and Bragg-Williams columns, under dK/dT and the Landau columns
  line1.clear();
  // The blank field of 108 covers the eight leading columns (71) and the five equation-of-state
  // columns (37), so aqcp falls under dK/dT, the column where restofrow writes the aqueous heat
  // capacity.
  addcolumns({{"", 108}, {"aqcp", 9}, {"dh", 7}, {"dhv", 7}, {"w", 7}, {"wv", 7}, {"fac", 7}, {"n", 4}},
             line1);
  putstr(0, line1, 1, mcol);
}

// H, S (in J/K) and V of a row.
void hsv(const real* row, std::string& line) {
  addrealtoline(2, true, 11, line, row[tdenthalpy]);
  // Entropy is held in kJ/K, and times 1000 it prints in J/K: 0.0821 prints as 82.10.
  addrealtoline(2, true, 8, line, 1000 * row[tdentropy]);
  addrealtoline(3, true, 8, line, row[tdvolume]);
}

// Heat capacity, equation of state and ordering columns of a row.
void restofrow(const real* row, std::string& line) {
  addrealtoline(4, true, 8, line, row[tdcpa]);
  // The cp b coefficient is scaled by 1e5 so that it shows 4 decimals; the list syntax writes the
  // same scaled value tagged " 10^-5".
  addrealtoline(4, true, 9, line, 100000 * row[tdcpb]);
  addrealtoline(1, true, 10, line, row[tdcpc]);
  addrealtoline(4, true, 9, line, row[tdcpd]);
  if (dsmode > 2) {
    const real dkdt = row[tddkappa0dt];
    addrealtoline(3, false, 7, line, 100000 * row[tdalpha0]);
    if (dkdt < 0)
      addtoline("", 7, line);  // a liquid has no Einstein temperature
    else
      addwholetoline(7, line, row[tdtheta]);
    addwholetoline(7, line, row[tdkappa0]);
    addrealtoline(2, true, 7, line, row[tdkappa0p]);
    addrealtoline(4, true, 9, line, row[tdkappa0pp]);
    // The dK/dT column is shared: it holds dK/dT when that is negative, else the aqueous heat
    // capacity when it is nonzero, else a blank.
    if (dkdt < 0)
      addrealtoline(4, true, 9, line, dkdt);
    else if (row[tdaqcp] != 0)
      addrealtoline(2, true, 9, line, row[tdaqcp]);
    else
      addtoline("", 9, line);
  } else {
    addrealtoline(3, false, 7, line, 100000 * row[tdalpha1]);
    if (threealpha) {
      addrealtoline(4, true, 9, line, 100000000 * row[tdalpha2]);
      addrealtoline(4, true, 9, line, row[tdalpha3]);
    } else {
      addrealtoline(2, true, 7, line, row[tdalpha2]);
    }
    addwholetoline(7, line, row[tdkappa]);
    addrealtoline(2, true, 7, line, row[tdkappaprime]);
    addrealtoline(4, true, 9, line, row[tddkappadT]);
  }
  // Landau terms are written when Smax is positive; otherwise Bragg-Williams terms are written
  // when their n is positive; otherwise nothing is written, so the row ends early.
  if (row[tdsmax] > 0) {
    addrealtoline(0, true, 7, line, row[tdlandaut]);
    addrealtoline(1, true, 7, line, 1000 * row[tdsmax]);
    addrealtoline(4, true, 7, line, row[tdvmax]);
  } else if (row[tdsfn] > 0) {
    addrealtoline(2, true, 7, line, row[tdsfdh]);
    addrealtoline(3, true, 7, line, row[tdsfdhv]);
    addrealtoline(2, true, 7, line, row[tdsfw]);
    addrealtoline(3, true, 7, line, row[tdsfwv]);
    addrealtoline(2, true, 7, line, row[tdsffac]);
    addwholetoline(4, line, row[tdsfn]);
  }
}

// The definition of made end-member k: its constituents' rows of td.
struct madeview {
  int16 nmk = 0;
  const int16* idx = nullptr;  // 1-based rows of td
};
// Both td fields are reals and are rounded first. A positive phase index takes the definition from
// that phase's record in prec1, otherwise it comes from prec0 at m. idx points at mkidx[1], so
// idx[0..nmk-1] are the constituents.
madeview madeof(int16 k) {
  const int32 ph = roundtolong(td[k][tdmakephase]);
  const int32 m = roundtolong(td[k][tdmakeem]);
  if (ph > 0) return {prec1[ph].em[m].nmk, &prec1[ph].em[m].mkidx[1]};
  return {prec0[m].nmk, &prec0[m].mkidx[1]};
}

void propertyrows() {
  for (int16 k = 1; k <= rl.nem; ++k) {
    line1.clear();
    addtoline(rl.emname[k], -8, line1);
    hsv(td[k], line1);
    // A tdmakeem of 0 marks an ordinary end-member, whose whole row goes on one line.
    if (td[k][tdmakeem] == 0) {
      restofrow(td[k], line1);
      putstr(0, line1, 1, mcol);
      continue;
    }
    // a made end-member: its own terms, then each constituent's whole row
    putstr(0, line1, 1, mcol);
    const madeview mv = madeof(k);
    for (int16 j = 0; j < mv.nmk; ++j) {
      const int16 row = mv.idx[j];
      line1 = "   ";
      // The three-blank indent plus a width of 5 equals the width of 8 used for the end-member's
      // own name, so the constituent's row lines up under the same columns.
      addtoline(rl.emname[row], 5, line1);
      hsv(td[row], line1);
      restofrow(td[row], line1);
      putstr(0, line1, 1, mcol);
    }
  }
}

// ---- list syntax ---------------------------------------------------------------------------------
// "name[em] ^= " for the assignment of a list-syntax line.
std::string assign(std::string_view name, std::string_view em) {
  std::string s(name);
  s += '[';
  s += em;
  s += "] ^= ";
  return s;
}

void namecomp(int16 k, const std::string& em) {
  // Each amount goes through amounttext with the component's divisor, so a ratio that is a whole
  // number prints as an integer and any other as a reduced fraction.
  line3 = assign("name", em) + '"' + em + "\";  " + assign("comp", em) + "{";
  for (int16 i = 1; i <= rl.ncomp; ++i) {
    line3 += amounttext(c[i][k], rl.cdiv[i]);
    line3 += i < rl.ncomp ? ", " : "};";
  }
  putstr(0, line3, 1, mpx);
}

void thermolines(const real* row, const std::string& em) {
  line3 = assign("enthalpy", em) + realstring(2, true, row[tdenthalpy]) + ";  " + assign("entropy", em) +
          realstring(5, true, row[tdentropy]) + ";  " + assign("volume", em) +
          realstring(4, true, row[tdvolume]) + ";";
  putstr(0, line3, 1, mpx);
  line3 = assign("cpa", em) + realstring(4, true, row[tdcpa]) + ";  " + assign("cpb", em) +
          realstring(4, true, 100000 * row[tdcpb]) + " 10^-5;  " + assign("cpc", em) +
          realstring(1, true, row[tdcpc]) + ";  " + assign("cpd", em) + realstring(4, true, row[tdcpd]) +
          ";  ";
  putstr(0, line3, 1, mpx);
}

void eoslines(const real* row, const std::string& em) {
  if (dsmode > 2) {
    const real dkdt = row[tddkappa0dt];
    // Here theta is written only when dkdt is 0, and dkappa0dt only when dkdt is negative.
    line3 = assign("alpha0", em) + realstring(3, false, 100000 * row[tdalpha0]) + " 10^-5;   ";
    if (dkdt == 0) line3 += assign("theta", em) + realstring(2, true, row[tdtheta]) + ";  ";
    putstr(0, line3, 1, mpx);
    line3 = assign("kappa0", em) + realstring(2, true, row[tdkappa0]) + ";  " + assign("kappa0p", em) +
            realstring(3, false, row[tdkappa0p]) + ";  " + assign("kappa0pp", em) +
            realstring(4, false, row[tdkappa0pp]) + ";  ";
    if (dkdt < 0) line3 += assign("dkappa0dt", em) + realstring(4, false, dkdt) + ";";
    putstr(0, line3, 1, mpx);
    return;
  }
  line3 = assign("alpha1", em) + realstring(3, false, 100000 * row[tdalpha1]) + " 10^-5;  ";
  if (threealpha)
    line3 += assign("alpha2", em) + realstring(4, true, 100000000 * row[tdalpha2]) + " 10^-8;  " +
             assign("alpha3", em) + realstring(4, true, row[tdalpha3]) + ";";
  else
    line3 += assign("alpha2", em) + realstring(2, true, row[tdalpha2]) + ";";
  putstr(0, line3, 1, mpx);
  line3 = assign("kappa", em) + wholestring(row[tdkappa]) + ";  " + assign("kappaprime", em) +
          realstring(2, false, row[tdkappaprime]) + ";  " + assign("dkappadT", em) +
          realstring(4, false, row[tddkappadT]) + ";";
  putstr(0, line3, 1, mpx);
}

void orderlines(const real* row, const std::string& em) {
  // Without Landau terms, fixed values are written instead (smax as -0.001), so every end-member
  // still gets all three assignments.
  if (row[tdsmax] > 0)
    line3 = assign("landaut", em) + wholestring(row[tdlandaut]) + ";  " + assign("smax", em) +
            realstring(5, true, row[tdsmax]) + ";  " + assign("vmax", em) + realstring(4, true, row[tdvmax]) +
            ";";
  else
    line3 = assign("landaut", em) + "0;  " + assign("smax", em) + "-0.001;  " + assign("vmax", em) + "0;";
  putstr(0, line3, 1, mpx);
  // Bragg-Williams: only an n of at least 1 (rounded) gives values here
  static const char* const bwnames[6] = {"sfdh", "sfdhv", "sfw", "sfwv", "sfn", "sffac"};
  line3.clear();
  if (row[tdsfn] > 0.5L) {
    const std::string values[6] = {realstring(2, true, row[tdsfdh]), realstring(4, true, row[tdsfdhv]),
                                   realstring(2, true, row[tdsfw]),  realstring(4, true, row[tdsfwv]),
                                   wholestring(row[tdsfn]),          realstring(4, true, row[tdsffac])};
    // In the list, sfn comes before sffac, the reverse of their order in the table row.
    for (int q = 0; q < 6; ++q) line3 += assign(bwnames[q], em) + values[q] + ";  ";
  } else {
    for (int q = 0; q < 6; ++q) line3 += assign(bwnames[q], em) + "0;  ";
  }
  putstr(0, line3, 2, mpx);
}

// "endmembers = {", the names of end-members 1..nem with ", " between and
// "};" after the last. A list longer than a line is broken as the file's
// other lists, after every 12th name (or before a name the line cannot
// hold), and goes on under its first name.
void endmemberlist() {
  const std::string head = "endmembers = {";
  line3 = head;
  for (int16 k = 1; k <= rl.nem; ++k) {
    line3 += rl.emname[k].view();
    line3 += k < rl.nem ? ", " : "};";
  }
  // A list that fits goes out as one line; the broken form below writes "," and then one blank
  // before the next name, which is the same ", " separator.
  if (line3.size() <= static_cast<std::size_t>(linelen)) {
    putstr(1, line3, 2, mpx);
    return;
  }
  line3 = head;
  // before holds the blank lines ahead of the next line written, 1 for the first line and 0
  // afterwards; online counts the names already on the current line.
  int before = 1, online = 0;
  for (int16 k = 1; k <= rl.nem; ++k) {
    const std::string item = rl.emname[k].str() + (k < rl.nem ? "," : "};");
    if (online > 0 && (online == pxperline || line3.size() + 1 + item.size() > static_cast<std::size_t>(linelen))) {
      putstr(before, line3, 1, mpx);
      before = 0;
      // Continuation lines start with as many blanks as the head has characters (14), which puts
      // their names under the first name.
      line3 = blanks(static_cast<int>(head.size()));
      online = 0;
    }
    if (online > 0) line3 += ' ';
    line3 += item;
    ++online;
  }
  putstr(before, line3, 2, mpx);
}

void listsyntax() {
  endmemberlist();
  for (int16 k = 1; k <= rl.nem; ++k) {
    const std::string em(rl.emname[k].view());
    namecomp(k, em);
    thermolines(td[k], em);
    eoslines(td[k], em);
    orderlines(td[k], em);
  }
}

}  // namespace

// Writes amount/div in lowest terms. For example, 4 over 6 gives g = 2 and "2/3", while 6 over 3
// gives g = 3 = div and so "2". A zero amount or a div of 1 is written as a whole number.
std::string amounttext(int32 amount, int32 div) {
  if (amount == 0 || div == 1) return wholestring(amount);
  const int32 g = gcd(amount, div);
  if (g == div) return wholestring(amount / g);
  if (g > 1) return wholestring(amount / g) + "/" + wholestring(div / g);
  return wholestring(amount) + "/" + wholestring(div);
}

// Prints the heading rows, then one row per end-member (with constituent rows for made ones), then
// the same data in list syntax.
void propertytables() {
  headings();
  propertyrows();
  listsyntax();
}

void thermotables() {
  propertytables();
  gridtables();
}

// Runs the same reading steps as the rock set-up, but without clean, before printing the property
// and grid tables.
void dotablecalc() {
  readthermo(1);
  readscripts();
  setupphases();
  extractem();
  findspecialems();
  thermotables();
}

}  // namespace pg
