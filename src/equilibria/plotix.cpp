// The file for the drawing program: per assemblage a header block naming
// the assemblage and the kind of line or field it draws, per solved point a
// row of numbers, plain (plotix yes) or in list syntax (with the switches
// cmath, smath, txmath, xinsmath, tabsmath, printsf, modebox). P in kbar, T
// in K (written in degrees C, 273.0 apart).
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

const sstring& phasename(int p) { return p <= nss ? prec1[p].name : prec0[p - nss].name; }

bool hascolour(int p) { return p <= nss ? prec1[p].hasrgb : prec0[p - nss].hasrgb; }
int16 colour(int p, int i) { return p <= nss ? prec1[p].rgbv[i] : prec0[p - nss].rgbv[i]; }

// The phases of the modes, free or held, each followed by `after` (the last
// by `last`).
std::string modephases(bool freemodes, bool skipexcess, std::string_view after, std::string_view last) {
  const eqtables& q = eqtab;
  int count = 0;
  for (int m = 1; m <= q.nmode; ++m)
    if (q.xfree[q.nx + m] == freemodes && !(skipexcess && phexcess[modephasenumber(m)])) ++count;
  std::string s;
  for (int m = 1, k = 0; m <= q.nmode; ++m) {
    const int p = modephasenumber(m);
    if (q.xfree[q.nx + m] != freemodes || (skipexcess && phexcess[p])) continue;
    s += phasename(p) + (++k < count ? after : last);
  }
  return s;
}

// The phases of the assemblage, solution phases then single phases.
std::string assemblagephases(const bemvector& phases, bool skipexcess, std::string_view after,
                             std::string_view last) {
  int count = 0;
  for (int p = 1; p <= nph; ++p)
    if (phases[p] && !(skipexcess && phexcess[p])) ++count;
  std::string s;
  for (int p = 1, k = 0; p <= nph; ++p) {
    if (!phases[p] || (skipexcess && phexcess[p])) continue;
    s += phasename(p) + (++k < count ? after : last);
  }
  return s;
}

// ---- header block ------------------------------------------------------------------------------------
void smathcomment(const bemvector& phases) {
  const eqtables& q = eqtab;
  putstr(0, "(*" + std::string(30, '-') + "*)", 1, mpx);
  std::string line = "(*  ";
  if (calcset.usebulk == yes)
    line += modephases(true, true, " ", " ") + "(" + modephases(false, false, " ", "") + ") ";
  else
    line += assemblagephases(phases, true, " ", " ");
  if (scr.xinsmath != yes) {
    putstr(0, line + " *) ", 2, mpx);
    return;
  }
  if (scr.tabsmath == yes) {
    putstr(0, line + " *) ", 2, mpx);
    line = bulkx != 0 ? "prop\t" : "";
    for (int i = 1; i <= q.nx; ++i) line += q.xname[i] + "\t";
    putstr(0, line, 2, mpx);
    return;
  }
  line += " - ";
  for (int i = 3; i <= q.nx; ++i) line += q.xname[i] + " ";
  if (scr.printsf == yes) {
    putstr(0, line, 1, mpx);
    std::string sfline(7, ' '), emline(7, ' ');
    for (int k = 1; k <= rl.nem; ++k) {
      if (!q.emin[k]) continue;
      const ptype1& ph = prec1[q.emphase[k]];
      sfline += ph.name + " (";
      for (int s = 1; s <= ph.nsf; ++s) sfline += ph.sfname[s] + (s < ph.nsf ? ", " : "");
      sfline += "), ";
      emline += ph.name + " (";
      for (int j = 1; j <= ph.nend; ++j) emline += ph.em[j].name + (j < ph.nend ? ", " : "");
      emline += "), ";
    }
    putstr(0, sfline, 1, mpx);
    line = emline;
  }
  putstr(0, line + " *)", 2, mpx);
}

std::string pxlabel() {
  const eqtables& q = eqtab;
  if (calcset.exbuff == yes) return q.xco2fixed ? "u<k>" : variance == 1 ? "i<k>" : variance == 2 ? "u<k>" : "<name>";
  if (q.ixco2 > 0) return q.xco2fixed ? "u<k>" : variance == 1 ? "i<k>" : "u<k>";
  if (variance == 0) return "i<k>";
  if (variance == 1) return "u<k>";
  if (variance == 2 && maxvar == 2) return "d<k>";
  if (variance == 2 && maxvar == 3) return "t<k>";
  return "<name>";
}

void plotixblock(const bemvector& phases) {
  const eqtables& q = eqtab;
  putstr(1, "% ------------------------------", 1, mpx);
  std::string line = pxlabel() + "   ";
  if (calcset.usebulk == yes)
    line += modephases(true, false, " ", " ") + " - " + modephases(false, false, " ", "");
  else
    line += assemblagephases(phases, false, " ", " ");
  if (maxvar == 0)
    line += "  invariant";
  else if (maxvar == 1 && variance == 1)
    line += "  univariant";
  else if (maxvar == 2 && variance == 2)
    line += "  divariant";
  else if (maxvar == 3 && variance == 2)
    line += "  trivariant";
  putstr(0, line, 2, mpx);
  if (scr.xinsmath == yes) {
    line.clear();
    addtoline(" % ", 11, line);
    for (int i = 3; i <= q.nx; ++i) addtoline(q.xname[i] + " ", 10, line);
    putstr(0, line, 1, mpx);
  }
  if (calcset.calcmu == yes) {
    line.clear();
    addtoline(" % ", 10, line);
    for (int i = 1; i <= rl.ncomp; ++i) addtoline(rl.compname[i] + " ", 12, line);
    putstr(0, line, 1, mpx);
  }
  // The colour of the last held mode's phase.
  int colourof = 0;
  if (calcset.usebulk == yes)
    for (int m = 1; m <= q.nmode; ++m)
      if (!q.xfree[q.nx + m]) colourof = hascolour(modephasenumber(m)) ? modephasenumber(m) : 0;
  bool write = false;
  line = "begin  end";
  if (calcset.exbuff == yes) {
    write = q.xco2fixed || variance == 2;
  } else if (q.ixco2 > 0) {
    write = q.xco2fixed || variance != 1;
  } else if (variance == 1) {
    write = true;
    line += "  ";
    if (colourof > 0) {
      line += "rgb ";
      for (int i = 1; i <= 3; ++i) addwholetoline(4, line, colour(colourof, i));
    }
  } else {
    write = variance == 2 && maxvar == 3;
  }
  if (write) putstr(0, line, 2, mpx);
}

// ---- rows -------------------------------------------------------------------------------------------------
int16 pdigits() { return pdec > 3 ? pdec : 3; }
int16 tdigits() { return tdec <= 2 ? 2 : tdec; }

std::string exact(real x) { return realstring(ndecimals(true, 0, x), true, x); }

// g/cm3 from the bulk's molar mass (g) over V (kJ/kbar = 10 cm3); 0 where
// either is not known (an assemblage without totals has V 0).
real density() { return vassemblage == 0 ? 0 : bulkmass / (10 * vassemblage); }

// S, V, density, G and H (calcsv), or G (calcg), each after a separator.
// A point whose assemblage holds no mix of the bulk (no modes) has no
// totals of its own: each field is 0, never the last point's.
void thermofields(std::string& line, void (*sep)(std::string&), bool nomodes) {
  auto field = [&](int d, real v) {
    sep(line);
    addrealtoline(d, true, 0, line, v);
  };
  // Without a bulk composition there is no rock to give totals for.
  const bool sv = scr.calcsv == yes && calcset.nbulks > 0;
  if (nomodes) {
    const int n = sv ? 5 : calcset.calcg == yes ? 1 : 0;
    for (int k = 1; k <= n; ++k) field(5, 0);
    return;
  }
  if (sv) {
    field(6, sassemblage);
    field(6, vassemblage);
    field(5, density());
    field(5, gassemblage);
    field(5, hassemblage);
  } else if (calcset.calcg == yes) {
    field(5, gassemblage);
  }
}

void blank(std::string& line) { line += " "; }

// The activity variables, a(H2O) or mu(O), each after a separator.
void potentialfields(std::string& line, const pointstate& pt, void (*sep)(std::string&)) {
  for (int k = 1; k <= nlna; ++k) {
    sep(line);
    if (scr.seta == yes)
      addrealtoline(5, true, 10, line, std::exp(lnaval[k]));
    else
      addrealtoline(4, true, 10, line, lnaval[k]);
  }
  if (tablepotential == tablepotentialkind::ah2o) {
    sep(line);
    addrealtoline(4, true, 0, line, pt.ah2o);
  } else if (tablepotential == tablepotentialkind::muo) {
    sep(line);
    addrealtoline(3, true, 0, line, pt.muo);
  }
}

// The list row of txmath: the kind of point, P, T and its phases.
void txrow(real P, real T, const bemvector& phases) {
  const eqtables& q = eqtab;
  std::string line = "{" + wholestring(variance);
  if (calcset.usebulk == yes) {
    line += ",  2, " + realstring(4, true, bulkx) + ", " + realstring(2, true, P) + ", " +
            realstring(1, true, T - kelvin) + ", ";
    for (int i = 1; i <= q.nx; ++i)
      if (!q.xfree[i]) line += exact(q.xvec[i]) + ", ";
    std::string held;
    for (int m = 1; m <= q.nmode; ++m)
      if (!q.xfree[q.nx + m]) held += (held.empty() ? "\"" : ", \"") + phasename(modephasenumber(m)) + "\"";
    std::string freeph;
    for (int m = 1; m <= q.nmode; ++m) {
      const int p = modephasenumber(m);
      if (q.xfree[q.nx + m] && !phexcess[p]) freeph += (freeph.empty() ? "\"" : ", \"") + phasename(p) + "\"";
    }
    line += "{" + freeph + "}," + held + "}, ";
    if (scr.noeinfo != yes) line += "    (* " + realstring(3, true, q.xvec[3]) + "  *) ";
  } else {
    line += ",  1, " + realstring(2, true, P) + ", " + realstring(1, true, T - kelvin) + ",  {";
    std::string names;
    for (int p = 1; p <= nph; ++p)
      if (phases[p] && !phexcess[p]) names += (names.empty() ? "\"" : ", \"") + phasename(p) + "\"";
    line += names + "}},";
  }
  putstr(0, line, 1, mpx);
}

// The site fractions and end-member proportions of the solution phases as
// two lists of the smath row.
void sitefractionlists(std::string& line) {
  const eqtables& q = eqtab;
  const bool tabs = scr.tabsmath == yes;
  if (!tabs) line += "},";
  putstr(0, line, 1, mpx);
  for (int pass = 0; pass < 2; ++pass) {
    line = std::string(7, ' ') + (tabs ? "" : "{");
    bool first = true;
    for (int k = 1; k <= rl.nem; ++k) {
      if (!q.emin[k]) continue;
      const ptype1& ph = prec1[q.emphase[k]];
      const int n = pass == 0 ? ph.nsf : ph.nend;
      for (int s = 1; s <= n; ++s) {
        if (!first) addsep(line);
        first = false;
        const termtype& t = pass == 0 ? ph.sf[s] : ph.p[s];
        addrealtoline(5, false, 0, line, calcterm(t, q.xvec, q.emxbase[k]));
      }
    }
    if (pass == 0) {
      if (!tabs) line += "}, ";
      putstr(0, line, 1, mpx);
    }
  }
}

void smathrow(real P, real T, const pointstate& pt) {
  const eqtables& q = eqtab;
  const bool tabs = scr.tabsmath == yes;
  // The row nests its lists only where printsf adds them (with xinsmath).
  const bool sflists = scr.printsf == yes && scr.xinsmath == yes;
  std::string line = tabs ? "" : sflists ? "{{" : "{";
  if (bulkx != 0) {
    addrealtoline(4, true, 0, line, bulkx);
    addsep(line);
  }
  addrealtoline(pdigits(), true, 0, line, P);
  addsep(line);
  addrealtoline(tdigits(), true, 0, line, T - kelvin);
  thermofields(line, addsep, pt.pseudonone);
  if (scr.xinsmath == yes) {
    // A new line before unknown 18 and every 20 after it keeps the row
    // within the line length.
    for (int i = 3; i <= q.nx; ++i) {
      if (i >= 18 && (i - 18) % 20 == 0 && i != q.nx) {
        putstr(0, line, 1, mpx);
        line = std::string(8, ' ');
      }
      addsep(line);
      addrealtoline(5, true, 0, line, q.xvec[i]);
    }
    if (sflists) sitefractionlists(line);
  } else {
    for (int i = 3; i <= q.nx; ++i)
      if (!q.xfree[i]) {
        addsep(line);
        line += exact(q.xvec[i]);
      }
    potentialfields(line, pt, addsep);
  }
  if (!tabs) line += sflists ? "}}," : "},";
  putstr(0, line, 1, mpx);
}

void moderow(real P, real T) {
  const eqtables& q = eqtab;
  std::string line = "{{" + realstring(3, true, P) + ", " + realstring(2, true, T - kelvin) + ", " +
                     (calcset.nbulks > 1 ? realstring(3, true, bulkx) : std::string("0")) + "}";
  for (int m = 1; m <= q.nmode; ++m) {
    const int i = q.nx + m;
    line += ", {";
    if (!phexcess0[modephasenumber(m)]) line += "\"" + q.xname[i] + "\", " + realstring(5, true, xsol[i]);
    line += "}";
  }
  putstr(1, line + "}, ", 1, mpx);
}

}  // namespace

void addsep(std::string& line) { line += scr.tabsmath == no ? ", " : "\t"; }

void printpxheader(const bemvector& phases) {
  if (scr.cmath == yes && scr.plotixout != yes) putstr(0, "(*" + std::string(57, '-') + "*)", 1, mpx);
  if (scr.smath == yes) smathcomment(phases);
  if (scr.plotixout == yes) plotixblock(phases);
}

void printrowpx(real P, real T, const pointstate& pt) {
  const eqtables& q = eqtab;
  line3.clear();
  if (bulkx != 0 || calcset.nbulks >= 2) {
    addrealtoline(5, true, 0, line3, bulkx);
    line3 += " ";
  }
  addrealtoline(pdigits(), true, 0, line3, P);
  line3 += " ";
  addrealtoline(tdigits(), true, 0, line3, T - kelvin);
  if (scr.xinsmath == yes) {
    for (int i = 3; i <= q.nx; ++i) {
      line3 += " ";
      addrealtoline(4, false, 0, line3, q.xvec[i]);
    }
    putstr(0, line3, 1, mpx);
    return;
  }
  line3 += " ";
  for (int i = 3; i <= q.nx; ++i)
    if (q.xname[i] == "x(CO2)") addrealtoline(4, false, 0, line3, q.xvec[i]);
  thermofields(line3, blank, pt.pseudonone);
  if (!pt.pseudothis) {
    bool first = true;
    for (int i = 3; i <= q.nx + q.nmode; ++i) {
      if (q.xfree[i] || q.xname[i] == "x(CO2)") continue;
      line3 += (first ? " % " : ", ") + q.xname[i] + " = " + exact(q.xvec[i]);
      first = false;
    }
  }
  potentialfields(line3, pt, blank);
  if (pt.liqconverted && scr.convliq == yes)
    for (int k = 1; k <= scr.nconvliqrow; ++k) addrealtoline(2, true, 7, line3, pt.liqspecies[k]);
  putstr(0, line3, 1, mpx);
}

void printrowmath(real P, real T, const pointstate& pt) {
  if (scr.txmath == yes) txrow(P, T, pt.phases);
  if (scr.smath == yes) smathrow(P, T, pt);
  if (scr.modebox == yes && calcset.dogminflag != yes) moderow(P, T);
}

void printmorestuff(real P, real T, const pointstate& pt) {
  // A step of a path whose batch 1, without the bulk in its equations, got
  // no modes from the pseudosection bookkeeping (a phase ran out) has no
  // G, rbi lines or bulk: those left from the step before are not its own.
  const bool nomodes = scr.fractionation == yes && ibatch < 2 && calcset.usebulk != yes && eqtab.nmode == 0;
  if (calcset.dogminflag != yes && !nomodes) {
    if (scr.plotixout == yes)
      printrowpx(P, T, pt);
    else
      printrowmath(P, T, pt);
  }
  if (calcset.calcmu == yes) printpotentials(pt, P, T);
  if (nomodes) return;
  if (calcset.printbulkinfo == yes) printbulkinfo(pt);
  if (scr.fractionation == yes && ibatch < 2) printrbibulk(pt.phases);
}

}  // namespace pg
