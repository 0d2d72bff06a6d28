// Writers of a point beside the result table: the progress grid of a quiet
// minimisation run, the list element of a failed point of a run of one grid
// point, and the "rbi" lines of the proportions and phase compositions.
#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "reactions/reactions.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

const std::string bullet(1, static_cast<char>(0xA5));

const sstring& phasename(int p) { return p <= nss ? prec1[p].name : prec0[p - nss].name; }

// The phase flags of an assemblage as a list: 1 in it, 0 not.
std::string flaglist(const bemvector& phases) {
  std::string s;
  for (int p = 1; p <= nph; ++p) {
    addwholetoline(1, s, phases[p] ? 1 : 0);
    if (p < nph) s += ", ";
  }
  return s;
}

bool fluidname(const sstring& name) { return name.view().substr(0, 5) == "fluid"; }

// The names and proportions of the rbi lines with the modes as unknowns.
void modeproportions(std::string& names, std::string& values) {
  const eqtables& q = eqtab;
  const bool eb = calcset.exbuff == yes;
  for (int i = q.nx + 1; i <= q.nx + q.nmode; ++i) {
    const int16 ph = q.emphase[i - q.nx];
    if (eb && ph > 0 && fluidname(prec1[ph].name)) {
      addtoline(prec1[ph].name, 10, names);
      addrealtoline(6, true, 10, values, 0.01L);
    }
    if (!eb && h2oco2excess && (q.xname[i] == "H2O" || q.xname[i] == "CO2")) continue;
    addtoline(q.xname[i], 10, names);
    addrealtoline(6, true, 10, values, eb ? xsol[i] / 1.01L : xsol[i]);
  }
}

}  // namespace

void printgridmark(bool ok, pointstate& pt) {
  if (igmin == 1) {
    if (nassem % 40 == 1) {
      std::string line;
      for (int p = 1; p <= nph; ++p) addtoline(phasename(p), 4, line);
      putstr(1, line + "   (" + bullet + " = OK; X = 8)", 1, mconsole | mout);
    }
    pt.gridrow.clear();
    for (int p = 1; p <= nph; ++p) {
      const char* mark = !pt.phases[p] ? "-" : (ok || pt.code == 8) && ngmin == 1 ? bullet.c_str() : "o";
      addtoline(mark, 4, pt.gridrow);
    }
    pt.gridrow += "  ";
  }
  std::string& row = pt.gridrow;
  if (ngmin > 1) {
    if (ok)
      addtoline(bullet, 2, row);
    else if (pt.code == 8)
      addtoline("X", 2, row);
    else
      addwholetoline(2, row, pt.code);
  } else {
    addwholetoline(2, row, pt.code);
    if (ok && gassemblage != 0)
      addrealtoline(5, true, 12, row, gassemblage);
    else if (ok)
      addtoline("-", 12, row);
    else if (pt.code == 8)
      addtoline("----", 12, row);
  }
  // Loops beyond P and T go round the grid again, a row for each round.
  if ((igmin - 1) % ngmin + 1 == ngmin) {
    putstr(0, row, 1, mconsole | mout);
    row.clear();
  }
}

void failureelement(const pointstate& pt) {
  const eqtables& q = eqtab;
  std::string line = "{";
  addtoline("0", 3, line);
  line += ", {" + flaglist(pt.phases) + "}, {";
  if (pt.code == 8) {
    for (int p = 1, k = q.nx; p <= nph; ++p) {
      line += pt.phases[p] ? realstring(3, true, xsol[++k]) : std::string("0");
      line += p < nph ? ", " : "}, ";
    }
  } else {
    line += "}, ";
  }
  addwholetoline(2, line, pt.code);
  putstr(0, line + "},", 1, mic);
}

void rbicompositions(const bemvector& phases, int npurelast, bool fluidlast) {
  const eqtables& q = eqtab;
  std::string line = "%      ";
  for (int ci = 1; ci <= rl.ncomp; ++ci) addtoline(rl.compname[ci], 10, line);
  putstr(1, line, 1, mlog);
  real comp[maxcomp + 1];
  auto row = [&](const sstring& name) {
    std::string l = "rbi    ";
    for (int ci = 1; ci <= rl.ncomp; ++ci) addrealtoline(6, true, 10, l, comp[ci]);
    putstr(0, l + "    % " + name, 1, mlog);
  };
  for (int pass = 0; pass < (fluidlast ? 2 : 1); ++pass)
    for (int i = 1; i <= rl.nem; ++i) {
      if (!q.emin[i]) continue;
      const int16 p = q.emphase[i];
      if (!phases[p] || (fluidlast && prec1[p].isfluid != (pass == 1))) continue;
      phasecomp(p, q.emxbase[i], q.xvec.data(), comp);
      row(prec1[p].name);
    }
  for (int p = 1; p <= npurelast; ++p) {
    if (!phases[nss + p]) continue;
    for (int ci = 1; ci <= rl.ncomp; ++ci) comp[ci] = static_cast<real>(prec0[p].comp[ci]) / rl.cdiv[ci];
    row(prec0[p].name);
  }
}

void printbulkinfo(const pointstate& pt) {
  const eqtables& q = eqtab;
  const std::string rule = "% " + std::string(56, '=');
  putstr(1, rule, 1, mlog);
  putstr(0, scr.like6 == yes ? "% 1-element-based modes" : "% 1-oxide-based modes", 1, mlog);
  std::string names = "%      ", values = "rbi yes";
  if (calcset.usebulk == yes) {
    modeproportions(names, values);
  } else {
    for (int i = 1; i <= rl.nem; ++i)
      if (q.emin[i]) addtoline(prec1[q.emphase[i]].name, 10, names);
    for (int p = 1; p <= npure - nmu; ++p)
      if (pt.phases[nss + p]) addtoline(prec0[p].name, 10, names);
    if (pt.pseudonone) {
      // The modes left in xsol belong to another point.
      values = "% no modes: no mix of these phases makes the bulk (no rbi yes line)";
    } else if (pt.pseudosides) {
      // A univariant point stores no modes in xsol: its two rocks, one on
      // each side of the reaction, are in the log's block of that point.
      values = "% no modes: a univariant point has a rock on each side of its reaction (no rbi yes line)";
    } else {
      for (int j = 1; j <= ncolc; ++j) addrealtoline(6, true, 10, values, xsol[q.nx + j]);
      values += "      % 2";
    }
  }
  putstr(0, names, 1, mlog);
  putstr(0, values, 1, mlog);
  rbicompositions(pt.phases, npure - nmu, false);
  putstr(0, rule, 1, mlog);
}

}  // namespace pg
