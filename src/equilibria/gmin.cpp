// Gibbs energy minimisation: the grid of P-T points, each keeping the
// assemblage of lowest G for the bulk composition, the equilibria stored in
// a run of one grid point, the summary that lists both, and the Gibbs
// energies of the phases of a solved equilibrium from which the G, S, V and
// H of an assemblage are summed. P in kbar, T in K, energies in kJ.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "equilibria/equilibria.hpp"
#include "thermo/dataset.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset m13 = mconsole | mout | mlog;
constexpr char degree = static_cast<char>(0xA1);

const sstring& phasename(int p) { return p <= nss ? prec1[p].name : prec0[p - nss].name; }

// The grid point that the point igmin of an assemblage's loops falls on:
// loops beyond P and T (a bulk range) go round the grid again.
int gridpoint() { return (igmin - 1) % ngmin + 1; }

void gridrows() {
  for (int k = 1; k <= ngmin; ++k) {
    const grec& g = gmin[k];
    std::string line;
    addPfield(8, line, g.P);
    addTfield(8, line, g.T - kelvin);
    if (g.count != 0) {
      for (int p = 1; p <= nph; ++p) addtoline(g.phases[p] ? "#" : ".", 5, line);
      addwholetoline(5, line, g.count);
      addrealtoline(5, true, 13, line, g.G);
      if (g.del < 0)
        addtoline("*wrong", 11, line);
      else if (g.del > 99.0L)
        addtoline("-", 11, line);
      else
        addrealtoline(5, true, 11, line, g.del);
      addwholetoline(5, line, g.nassem - 1);
    } else if (g.unsolved) {
      line += "   not solved: the solver found no equilibrium";
    } else {
      line += "   not solved: no assemblage found for the bulk";
    }
    putstr(0, line, 1, m13);
  }
}

void gridlist() {
  for (int k = 1; k <= ngmin; ++k) {
    const grec& g = gmin[k];
    std::string line = "{ {";
    addrealtoline(2, true, 8, line, g.P);
    line += ", ";
    addrealtoline(1, true, 7, line, g.T - kelvin);
    line += "}, {";
    if (g.count == 0) {
      line += "}, 0},";
    } else {
      for (int p = 1; p <= nph; ++p) {
        addwholetoline(1, line, g.phases[p] ? 1 : 0);
        line += p < nph ? ", " : "}, ";
      }
      addrealtoline(6, true, 13, line, g.G);
      line += "}, ";
    }
    putstr(0, line, 1, mic);
  }
}

// The stored equilibria in order of increasing G (of equal G the one stored
// first), up to the first more than 0.1 kJ above the lowest.
void storedtable() {
  std::string line;
  addtoline("#", 3, line);
  for (int p = 1; p <= nph; ++p) addtoline(phasename(p), 7, line);
  addtoline("G", 13, line);
  addtoline("odel", 10, line);
  addtoline("del", 10, line);
  putstr(1, line, 1, m13);
  bool listed[maxstored + 1] = {};
  real first = 0, previous = 0;
  for (int row = 1; row <= nstored; ++row) {
    int best = 0;
    for (int s = 1; s <= nstored; ++s)
      if (!listed[s] && (best == 0 || storedeq[s].G < storedeq[best].G)) best = s;
    listed[best] = true;
    const storedequilibrium& e = storedeq[best];
    line.clear();
    addwholetoline(3, line, e.nassem - 1);
    int mode = 0;
    for (int p = 1; p <= nph; ++p) {
      if (e.phases[p])
        addrealtoline(3, true, 7, line, e.modes[++mode]);
      else
        addtoline("- ", 7, line);
    }
    addrealtoline(5, true, 13, line, e.G);
    if (row == 1) {
      first = e.G;
      addtoline("-", 10, line);
      addtoline("-", 10, line);
    } else {
      addrealtoline(5, true, 10, line, e.G - first);
      addrealtoline(5, true, 10, line, e.G - previous);
    }
    previous = e.G;
    putstr(0, line, 1, m13);
    if (e.G - first > 0.1L) break;
  }
}

}  // namespace

void setupgmin() {
  // The window's dialogue keeps the grid within maxgrid points.
  const int n = nplist * ntlist;
  if (n > maxgrid)
    bombout("setupgmin", "a grid of " + wholestring(n) + " points: at most " + wholestring(maxgrid), myfault);
  ngmin = static_cast<int16>(n);
  gmin = allocblock<grec>(maxgrid + 1, "gmin");
  int k = 0;
  for (int i = 1; i <= nplist; ++i)
    for (int j = 1; j <= ntlist; ++j) {
      grec& g = gmin[++k];
      g.P = plist[i];
      g.T = tlist[j];
      g.G = 0;
      g.del = 100.0L;
      g.count = 0;
      g.nassem = 0;
      g.unsolved = false;
    }
}

void printgmin() {
  putstr(2, "Gibbs energy minimisation info", 2, m13);
  std::string line;
  addtoline("P(kbar)", 8, line);
  addtoline(std::string("T(") + degree + "C)", 8, line);
  for (int p = 1; p <= nph; ++p) addtoline(phasename(p), 5, line);
  addtoline("n", 5, line);
  addtoline("G", 13, line);
  addtoline("del", 11, line);
  addtoline("#", 5, line);
  putstr(0, line, 1, m13);
  gridrows();
  putstr(0, "", 1, m13);
  gridlist();
  releaseblock(gmin, maxgrid + 1, "gmin");
  if (nstored >= 1 && nstored <= maxstored) storedtable();
}

void comparegmin(real G, const bemvector& phases) {
  // Two G that agree within gtie (kJ) are one rock: an assemblage with a
  // phase of no amount and the one without it. The one found first, of
  // fewer phases, stays; unless the later one holds every phase of it and
  // more, each in an amount: a phase of a few millionths of the rock
  // lowers G by less than gtie, and the rock holds it.
  constexpr real gtie = 1e-9L;
  grec& g = gmin[gridpoint()];
  ++g.count;
  bool holdsmore = false;
  if (g.count > 1 && G <= g.G + gtie) {
    bool all = true;
    for (int p = 1; p <= nph; ++p) {
      all = all && (phases[p] || !g.phases[p]);
      holdsmore = holdsmore || (phases[p] && !g.phases[p]);
    }
    holdsmore = holdsmore && all;
  }
  // The first assemblage compared is recorded whatever its G.
  if (g.count == 1 || G < g.G - gtie || holdsmore) {
    if (g.count > 1) g.del = std::max<real>(g.G - G, 0);
    g.G = G;
    g.nassem = nassem;
    for (int p = 1; p <= nph; ++p) g.phases[p] = phases[p];
  } else if (g.del > G - g.G) {
    g.del = std::max<real>(G - g.G, 0);
  }
}

void notegminunsolved() { gmin[gridpoint()].unsolved = true; }

void storeequilibrium(const bemvector& phases, real G, const real* modes, int16 n) {
  if (nstored == maxstored) {
    conwrite(std::string(4, static_cast<char>(0xA5)) + static_cast<char>(0xCA) + "results SO FAR\n");
    printgmin();
    bombout("dogmin", "too many equilibria; use less phases", yourfault);
  }
  storedequilibrium& e = storedeq[++nstored];
  e.nassem = nassem;
  e.phases = phases;
  e.G = G;
  for (int j = 1; j <= n; ++j) e.modes[j] = modes[j];
}

emvector emgibbs(const bemvector& phases, real P, real T, real xc, real xh) {
  const eqtables& q = eqtab;
  emvector g{};
  int k = 0;
  auto one = [&] {
    ++k;
    td[k][tdemxco2] = xc;
    td[k][tdemxh2o] = xh;
    calcgem(static_cast<int16>(k), g[k], P, T);
  };
  for (int i = 1; i <= rl.nem; ++i)
    if (q.emin[i])
      for (int j = 1; j <= prec1[q.emphase[i]].nend; ++j) one();
  for (int p = 1; p <= npure; ++p)
    if (phases[nss + p]) one();
  return g;
}

void emprops(const eqvector& x) {
  const eqtables& q = eqtab;
  int k = 0;
  for (int i = 1; i <= rl.nem; ++i) {
    if (!q.emin[i]) continue;
    const ptype1& ph = prec1[q.emphase[i]];
    for (int j = 1; j <= ph.nend; ++j) emprop[++k] = calcterm(ph.p[j], x, q.emxbase[i]);
  }
}

emvector phasegibbs(const bemvector& phases, const eqvector& x, real P, real T, real xc, real xh) {
  const eqtables& q = eqtab;
  const emvector mu0 = emgibbs(phases, P, T, xc, xh);
  emprops(x);
  emvector gphase{};
  int k = 0, m = 0;
  for (int i = 1; i <= rl.nem; ++i) {
    if (!q.emin[i]) continue;
    ++m;
    for (int j = 1; j <= prec1[q.emphase[i]].nend; ++j) {
      ++k;
      emmu0[k] = mu0[k];
      emrtlna[k] = gasconstant * T * std::log(rl.act[k]);
      gphase[m] += emprop[k] * (emmu0[k] + emrtlna[k]);
    }
  }
  for (int p = 1; p <= npure; ++p) {
    if (!phases[nss + p]) continue;
    ++m;
    ++k;
    emmu0[k] = mu0[k];
    gphase[m] = mu0[k];
    emrtlna[k] = 0;
    if (prec0[p].a != 1.0L) {
      emrtlna[k] = gasconstant * T * std::log(prec0[p].a);
      gphase[m] += emrtlna[k];
    }
  }
  for (int j = 1; j <= m; ++j) phaseg[j] = gphase[j];
  return gphase;
}

phasegsvhtype phasegsvh(const bemvector& phases, const eqvector& x, real P, real T, real xc, real xh) {
  const eqtables& q = eqtab;
  emprops(x);
  // S = -dG/dT by a central difference over 0.01 K either side (exact to
  // the printed digits where Cp is not 0); V = dG/dP over 0.001 kbar above P,
  // one-sided so that no G is taken below the point's P.
  const emvector mu0 = emgibbs(phases, P, T, xc, xh);
  const emvector muP = emgibbs(phases, P + 0.001L, T, xc, xh);
  const emvector muT = emgibbs(phases, P, T + 0.01L, xc, xh);
  const emvector muTlow = emgibbs(phases, P, T - 0.01L, xc, xh);
  emvector dP{}, dT{};
  static dRTlnadxtype dx;
  calca(x, true, false, P, T, dP, dT, dx);
  phasegsvhtype out;
  int k = 0, m = 0;
  for (int i = 1; i <= rl.nem; ++i) {
    if (!q.emin[i]) continue;
    ++m;
    for (int j = 1; j <= prec1[q.emphase[i]].nend; ++j) {
      ++k;
      const real p = emprop[k], rtlna = gasconstant * T * std::log(rl.act[k]);
      const real sk = -(muT[k] - muTlow[k]) / 0.02L - dT[k];
      out.g[m] += p * (mu0[k] + rtlna);
      out.s[m] += p * sk;
      out.v[m] += p * ((muP[k] - mu0[k]) / 0.001L + dP[k]);
      out.h[m] += p * (T * sk + mu0[k] + rtlna);
    }
  }
  for (int p = 1; p <= npure; ++p) {
    if (!phases[nss + p]) continue;
    ++m;
    ++k;
    out.g[m] = mu0[k];
    out.s[m] = -(muT[k] - muTlow[k]) / 0.02L;
    out.v[m] = (muP[k] - mu0[k]) / 0.001L;
    out.h[m] = T * out.s[m] + out.g[m];
  }
  return out;
}

}  // namespace pg
