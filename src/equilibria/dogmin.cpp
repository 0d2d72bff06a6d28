// The assemblage table of a solved equilibrium with the bulk: the modes of
// its phases with its G (or G, S and V, or a derived potential); on the G
// path the details of the equilibrium on the intermediate-results file, or,
// in a minimisation run, the comparison at the grid point. Also the
// composition matrix of the phases of an assemblage over the bulk
// components. The G of an assemblage is that of the rock holding bulkatoms
// atoms of the bulk: phase j gives bulkatoms * mode_j / natoms_j formula
// units. P in kbar, T in K, energies in kJ.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "reactions/reactions.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

constexpr bitset m13 = mconsole | mout | mlog;
constexpr char degree = static_cast<char>(0xA1);
constexpr char micro = static_cast<char>(0xB5);

bool modeshown(int m) { return !phexcess0[modephasenumber(m)]; }

// The composition of one formula unit of single phase p.
void purecomp(int p, real* comp) {
  for (int i = 1; i <= rl.ncomp; ++i) comp[i] = static_cast<real>(prec0[p].comp[i]) / rl.cdiv[i];
}

std::string tablehead(bool marked) {
  const eqtables& q = eqtab;
  std::string line = marked ? std::string(1, static_cast<char>(0xA5)) : " ";
  addtoline("mode", 7, line);
  for (int m = 1; m <= q.nmode; ++m)
    if (modeshown(m)) addtoline(q.xname[q.nx + m], 10, line);
  if (scr.calcsv == yes) {
    for (const char* s : {"G", "S", "V"}) addtoline(s, 11, line);
  } else if (calcset.calcg == yes) {
    addtoline("G", 11, line);
  } else if (tablepotential == tablepotentialkind::ah2o) {
    addtoline("a(H2O)", 10, line);
  } else if (tablepotential == tablepotentialkind::muo) {
    addtoline(std::string(1, micro) + "(O)", 10, line);
  }
  return line;
}

// The phases of the assemblage with their modes, as a list element of a run
// of one grid point.
void listelement(const pointstate& pt) {
  const eqtables& q = eqtab;
  std::string line = "{";
  addwholetoline(3, line, nassem);
  line += ", {";
  for (int p = 1; p <= nph; ++p) {
    addwholetoline(1, line, pt.phases[p] ? 1 : 0);
    line += p < nph ? ", " : "}, {";
  }
  for (int p = 1, k = q.nx; p <= nph; ++p) {
    line += pt.phases[p] ? realstring(3, true, xsol[++k]) : std::string("0");
    line += p < nph ? ", " : "}, ";
  }
  addrealtoline(6, true, 12, line, gassemblage);
  putstr(0, line + "},", 1, mic);
}

// The G path: the assemblage's G, then the details, the list element or
// the grid comparison.
void gpath(real P, real T, pointstate& pt) {
  const eqtables& q = eqtab;
  const emvector g = phasegibbs(pt.phases, q.xvec, P, T, xco2, xh2o);
  real sum = 0;
  for (int j = 1; j <= q.nmode; ++j) sum += q.xvec[q.nx + j] * g[j] / pt.natoms[j];
  gassemblage = q.bulkatoms * sum;
  if (calcset.dogminflag != yes) {
    dogmininfo(pt.phases, pt.natoms, P, T);
    return;
  }
  const bool onepoint = nplist * ntlist == 1;
  if (onepoint) listelement(pt);
  // A phase of negative amount makes no rock: its G is no candidate. A
  // phase of no amount is not in the rock.
  bemvector rock = pt.phases;
  for (int j = 1; j <= q.nmode; ++j) {
    const real mode = q.xvec[q.nx + j];
    if (mode < -nomode) return;
    if (mode < nomode) rock[modephasenumber(j)] = false;
  }
  comparegmin(gassemblage, rock);
  if (onepoint) storeequilibrium(pt.phases, gassemblage, xsol.data() + q.nx, q.nmode);
}

// S, V and H of the assemblage, and its G where the G path does not give
// it: an annotation of the point that changes nothing else.
void svpath(real P, real T, const pointstate& pt) {
  const eqtables& q = eqtab;
  const phasegsvhtype t = phasegsvh(pt.phases, q.xvec, P, T, xco2, xh2o);
  real g = 0;
  for (int j = 1; j <= q.nmode; ++j) {
    const real f = q.xvec[q.nx + j] / pt.natoms[j];
    g += f * t.g[j];
    sassemblage += f * t.s[j];
    vassemblage += f * t.v[j];
    hassemblage += f * t.h[j];
  }
  if (calcset.calcg != yes) gassemblage = q.bulkatoms * g;
  sassemblage *= q.bulkatoms;
  vassemblage *= q.bulkatoms;
  hassemblage *= q.bulkatoms;
}

// The uncertainty of every mode (held ones blank).
void sdline(bitset m) {
  const eqtables& q = eqtab;
  std::string line;
  addtoline("sd", -6, line);
  for (int k = q.nx + 1; k <= q.nx + q.nmode; ++k) {
    if (q.xfree[k])
      addsdtoline(3, false, 9, line, xsd[k]);
    else
      addtoline(" ", 9, line);
  }
  putstr(0, line, 1, m);
}

void batchbulk() {
  std::string s = "\nwith bulk";
  for (int i = 1; i <= rl.ncomp; ++i)
    if (inbulk[i]) addtoline(rl.compname[i], 8, s);
  s += "\n" + std::string(9, ' ');
  for (int b = 1; b <= nbulk; ++b) addrealtoline(2, true, 8, s, bulk1[b]);
  conwrite(s + "\n");
}

// ---- the details of an equilibrium ----------------------------------------------------------------
void infounknowns(real P, real T) {
  const eqtables& q = eqtab;
  putstr(1, std::string(59, '='), 1, mic);
  std::string line;
  addtoline("P(kbar)", -12, line);
  addrealtoline(4, true, 12, line, P);
  putstr(1, line, 1, mic);
  line.clear();
  addtoline(std::string("T(") + degree + "C)", -12, line);
  addrealtoline(3, true, 12, line, T - kelvin);
  putstr(0, line, 2, mic);
  for (int k = 3; k <= q.nx; ++k) {
    line.clear();
    addtoline(q.xname[k], -12, line);
    addrealtoline(5, true, 12, line, q.xvec[k]);
    putstr(0, line, 1, mic);
  }
  putstr(0, "", 1, mic);
  for (int i = 1; i <= rl.nem; ++i) {
    if (!q.emin[i]) continue;
    const ptype1& ph = prec1[q.emphase[i]];
    for (int s = 1; s <= ph.nsf; ++s) {
      line.clear();
      addtoline(s == 1 ? ph.name.view() : "", -5, line);
      addtoline(ph.sfname[s], -7, line);
      addrealtoline(5, false, 12, line, calcterm(ph.sf[s], q.xvec, q.emxbase[i]));
      putstr(0, line, 1, mic);
    }
    putstr(0, "", 1, mic);
  }
}

void infocompositions(const bemvector& phases) {
  const eqtables& q = eqtab;
  std::string line(12, ' ');
  for (int ci = 1; ci <= rl.ncomp; ++ci) addtoline(rl.compname[ci], 12, line);
  putstr(0, line, 1, mic);
  line.clear();
  addtoline("bulk", -12, line);
  // bulkcur holds the bulk components only; the others show 0.
  for (int ci = 1, b = 0; ci <= rl.ncomp; ++ci) addrealtoline(4, true, 12, line, inbulk[ci] ? 100 * bulkcur[++b] : 0);
  putstr(0, line, 2, mic);
  auto row = [](const sstring& name, const real* comp) {
    std::string l;
    addtoline(name, -12, l);
    for (int ci = 1; ci <= rl.ncomp; ++ci) addrealtoline(6, true, 12, l, comp[ci]);
    putstr(0, l, 1, mic);
  };
  real comp[maxcomp + 1];
  for (int i = 1; i <= rl.nem; ++i) {
    if (!q.emin[i]) continue;
    phasecomp(q.emphase[i], q.emxbase[i], q.xvec.data(), comp);
    row(prec1[q.emphase[i]].name, comp);
  }
  for (int p = 1; p <= npure; ++p) {
    if (!phases[nss + p]) continue;
    purecomp(p, comp);
    row(prec0[p].name, comp);
  }
}

void infomodes(const eqvector& natoms) {
  const eqtables& q = eqtab;
  std::string line(12, ' ');
  for (const char* s : {"mode", "G", "f"}) addtoline(s, 12, line);
  putstr(1, line, 1, mic);
  real sum = 0;
  for (int j = 1; j <= q.nmode; ++j) {
    const int k = q.nx + j;
    line.clear();
    addtoline(q.xname[k], -12, line);
    addrealtoline(5, true, 12, line, q.xvec[k]);
    addrealtoline(4, true, 12, line, phaseg[j]);
    addrealtoline(5, true, 12, line, q.bulkatoms / natoms[j]);
    putstr(0, line, 1, mic);
    sum += q.xvec[k] * phaseg[j] * q.bulkatoms / natoms[j];
  }
  line.clear();
  addtoline("G", 6, line);
  line += std::string(30, ' ');
  addrealtoline(4, true, 12, line, sum);
  putstr(0, line, 1, mic);
}

void infoactivities() {
  const eqtables& q = eqtab;
  std::string line(12, ' ');
  const std::string mu0 = std::string(1, micro) + "0";
  for (std::string_view s : {std::string_view("ideal"), std::string_view("gamma"), std::string_view("activity"),
                             std::string_view("prop"), std::string_view(mu0), std::string_view("RT ln a")})
    addtoline(s, 12, line);
  putstr(1, line, 1, mic);
  int k = 0;
  for (int i = 1; i <= rl.nem; ++i) {
    if (!q.emin[i]) continue;
    const ptype1& ph = prec1[q.emphase[i]];
    for (int j = 1; j <= ph.nend; ++j) {
      ++k;
      line.clear();
      addtoline(j == 1 ? ph.name.view() : "", -5, line);
      addtoline(ph.em[j].name, -7, line);
      addrealtoline(6, false, 12, line, idealact[k]);
      addrealtoline(6, false, 12, line, actcoef[k]);
      addrealtoline(6, false, 12, line, rl.act[k]);
      addrealtoline(5, false, 12, line, emprop[k]);
      addrealtoline(4, true, 12, line, emmu0[k]);
      addrealtoline(4, true, 12, line, emrtlna[k]);
      putstr(0, line, j == ph.nend ? 2 : 1, mic);
    }
  }
  putstr(0, "", 1, mic);
}

// The list form of the phases with their modes, G and the mu of their
// end-members (per bulkatoms of rock), one element a line, the last closing
// the list; and the check sum.
void infolist(const bemvector& phases, const eqvector& natoms) {
  const eqtables& q = eqtab;
  const real ba = q.bulkatoms;
  real check = 0;
  int j = 0, k = 0;
  std::string element, separator;  // the element waiting for its separator
  auto next = [&](const std::string& e, const char* sep) {
    if (!element.empty()) putstr(0, element + separator, 1, mic);
    element = (j == 1 ? "{" : "") + e;
    separator = sep;
  };
  for (int i = 1; i <= rl.nem; ++i) {
    if (!q.emin[i]) continue;
    const ptype1& ph = prec1[q.emphase[i]];
    ++j;
    const real mode = q.xvec[q.nx + j];
    std::string e = "{\"" + q.xname[q.nx + j] + "\", ";
    e += mode == 0 ? std::string("      0") : realstring(6, true, mode);
    e += ", " + realstring(6, true, phaseg[j] * ba / natoms[j]) + ", {";
    real gph = 0;
    for (int v = 1; v <= ph.nend; ++v) {
      ++k;
      const real mu = (emmu0[k] + emrtlna[k]) * ba / natoms[j];
      gph += emprop[k] * mu;
      e += "{" + realstring(6, false, emprop[k]) + ", " + realstring(6, true, mu) + (v < ph.nend ? "}, " : "}");
    }
    check += gph * mode;
    next(e + "}}", ",");
  }
  for (int p = 1; p <= npure; ++p) {
    if (!phases[nss + p]) continue;
    ++j;
    ++k;
    const real mode = q.xvec[q.nx + j], mu = phaseg[j] * ba / natoms[j];
    const std::string m6 = realstring(6, true, mu);
    check += mu * mode;
    next("{\"" + q.xname[q.nx + j] + "\", " + realstring(6, true, mode) + ", " + m6 + ", {{1, " + m6 + "}}}", ", ");
  }
  if (!element.empty()) putstr(0, element + "}", 1, mic);
  putstr(1, "check = " + realstring(6, true, check), 1, mic);
}

}  // namespace

void dogmin(real P, real T, pointstate& pt) {
  const eqtables& q = eqtab;
  const bitset m = calcset.dogminflag == yes && calcset.infolevel == 0 ? mlog : m13;
  bool marked = false;
  if (scr.c8 == yes)
    for (int k = q.nx + 1; k <= q.nx + q.nmode && !marked; ++k) marked = xsol[k] < 0 || xsol[k] > 1;
  putstr(1, tablehead(marked), 1, m);
  std::string line;
  if (calcset.nbulks > 1)
    addrealtoline(5, true, 8, line, bulkx);
  else
    line = std::string(8, ' ');
  for (int j = 1; j <= q.nmode; ++j)
    if (modeshown(j)) addrealtoline(xdigits, false, 10, line, xsol[q.nx + j]);
  pt.ah2o = pt.muo = 0;
  gassemblage = sassemblage = vassemblage = hassemblage = 0;
  if (scr.calcsv == yes || calcset.calcg == yes) {
    // calcsv adds S and V beside G: the G path (the details, the grid
    // comparison) runs as without it.
    if (calcset.calcg == yes) gpath(P, T, pt);
    if (scr.calcsv == yes) svpath(P, T, pt);
    addrealtoline(5, true, 11, line, gassemblage);
    if (scr.calcsv == yes) {
      addrealtoline(6, true, 11, line, sassemblage);
      addrealtoline(5, true, 11, line, vassemblage);
    }
  } else if (tablepotential == tablepotentialkind::ah2o) {
    pt.ah2o = docalcah2o(pt.phases, P, T);
    addrealtoline(3, true, 10, line, pt.ah2o);
  } else if (tablepotential == tablepotentialkind::muo) {
    pt.muo = docalcmuo(pt.phases, P, T);
    addrealtoline(2, true, 10, line, pt.muo);
  }
  putstr(0, line, 1, m);
  if (scr.mcdebug == yes && batchrec[ibatch].bulkgiven) batchbulk();
  if (calcset.exbuff == yes && scr.fifi == yes) fificalc(pt.phases, P, T);
  if (calcset.calcsdnle == yes) sdline(m);
}

void dogmininfo(const bemvector& phases, const eqvector& natoms, real P, real T) {
  infounknowns(P, T);
  infocompositions(phases);
  infomodes(natoms);
  infoactivities();
  infolist(phases, natoms);
}

void makec(const bemvector& phases, phasecolumns& pc) {
  const eqtables& q = eqtab;
  pc.n = 0;
  int16 rows[maxcomp + 1];
  int nrow = 0;
  for (int16 i = 1; i <= rl.ncomp; ++i)
    if (inbulk[i]) rows[++nrow] = i;
  real comp[maxcomp + 1];
  auto column = [&](int pos, int phase, const sstring& name) {
    ++pc.n;
    pc.pos[pc.n] = static_cast<int16>(pos);
    pc.phase[pc.n] = static_cast<int16>(phase);
    pc.names[pc.n] = name;
    for (int k = 1; k <= nrow; ++k) pc.cm[k][pc.n] = comp[rows[k]];
  };
  for (int i = 1; i <= rl.nem; ++i) {
    if (!q.emin[i]) continue;
    const int16 p = q.emphase[i];
    if (!phases[p] || (calcset.exbuff == yes && prec1[p].isfluid)) continue;
    phasecomp(p, q.emxbase[i], q.xvec.data(), comp);
    column(pc.n + 1, p, prec1[p].name);
  }
  int pos = pc.n;
  for (int p = 1; p <= npure; ++p) {
    if (!phases[nss + p]) continue;
    ++pos;
    if (!hasbulkcomponent(prec0[p].comp)) continue;
    purecomp(p, comp);
    column(pos, nss + p, prec0[p].name);
  }
  if (nrow != nbulk) bombout("makec", "nuvleft has changed", yourfault);
  ncolc = pc.n;
}

}  // namespace pg
