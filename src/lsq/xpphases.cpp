// The phases of one experiment and their activities at its brackets: the
// experiment's solution phases are copied into the working records 1..4 and
// its pure phases into single-phase records, with formulae and td rows from
// the run's end-member records, as the phase-diagram calculation would hold
// them; activities come from the a-x models at each bracket's P and T.
#include <cmath>

#include "common/io.hpp"
#include "lsq/lsq.hpp"
#include "numeric/numeric.hpp"
#include "thermo/activity.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phases.hpp"

namespace pg {

namespace {

// Run end-member k takes the formula and td row of end-member record t; the
// composition matrix takes each amount as what it stands for (0.3333 1/3,
// 0.3340 as written: simplefraction), so that it and its reactions hold the
// ratios meant.
void fillendmember(int16 k, const tdrec& t) {
  int16 np = 0;
  real atoms = 0;
  elsource[k].line = t.compline;
  for (int16 i = 1; i <= t.npairs; ++i) {
    const emcomppair& pair = t.comp[i];
    if (pair.code <= 0) continue;
    ++np;
    elem[k][np] = pair.code;
    elcoef[k][np] = pair.exact.q != 0 ? pair.exact.value() : pair.amount;
    elsource[k].setpair(np, pair.word.view(), pair.line);
    atoms += elcoef[k][np];
  }
  nelem[k] = np;
  natoms[k] = atoms;
  tdrowof(t, td[k]);
}

void addpurephase(int16 npur, int16 k, const xprec& e, int16 l) {
  const tdrec& t = lsq.tda[e.emidx[l]];
  ptype0& ph = prec0[npur];
  ph.name = t.name;
  ph.dsemname = t.name;
  rl.emname[k] = t.name;
  fillendmember(k, t);
  for (int m = 1; m <= maxem; ++m) ph.covrow[m] = 0;
  ph.dqfaction = equilibrium;
  ph.dqfa = ph.dqfb = ph.dqfc = 0;
  ph.nmk = 0;
  ph.a = e.kind[l] == emkind::dependent ? 0 : 1;
  ph.sda = 0;
}

// The working record nssc becomes a copy of the entry's phase; its
// end-members follow from the list entries l, l + 1, ...
int16 addsolutionphase(int16 nssc, int16 k, const xprec& e, int16 l) {
  copyphase(prec1[nssc], prec1[e.emphase[l]]);
  ptype1& ph = prec1[nssc];
  for (int16 j = 1; j <= ph.nend; ++j) {
    ++k;
    const int16 idx = e.emidx[l + j - 1];
    if (idx == 0) {
      rl.emname[k] = "###";
      nelem[k] = 0;
      natoms[k] = 0;
    } else {
      rl.emname[k] = ph.em[j].name;
      fillendmember(k, lsq.tda[idx]);
    }
    for (int m = 1; m <= maxem; ++m) ph.em[j].covrow[m] = 0;
  }
  return k;
}

}  // namespace

void setupxpphases(int16 s) {
  const modeguard mode(nlecalc);
  const xprec& e = lsq.xp[s];
  for (int k = 1; k <= maxem; ++k) rl.act[k] = 1;
  int16 k = 0, npur = 0, nssc = 0;
  for (int16 l = 1; l <= e.nlist; ++l) {
    if (e.kind[l] == emkind::otherofss) continue;
    if (e.kind[l] == emkind::firstofss) {
      k = addsolutionphase(++nssc, k, e, l);
    } else {
      addpurephase(++npur, ++k, e, l);
    }
  }
  npure = npur;
  nss = nssc;
  nph = static_cast<int16>(npure + nss);
  rl.nem = k;
  // The run's end-members carry no enthalpy covariance.
  for (int16 i = 1; i <= k; ++i)
    for (int16 j = 1; j <= k; ++j) cov[i][j] = 0;
  makeoxides();
  makeemc();
  setupemtd();
}

emvector bracketaxp(int16 phase, const eqvector& x, real P, real T) {
  ptype1& ph = prec1[phase];
  for (int16 v = 1; v < ph.nend; ++v) ph.vars[v].val = x[v];
  emvector a{}, sda{};
  phaseactivities(phase, x, a, P, T, sda);
  return a;
}

namespace {

// The state of order of every working phase with order variables, from and
// back into the bracket's list of compositions.
void solveorder(int16 s, int16 br) {
  brrec& b = lsq.xp[s].br[br];
  int pos = 0;
  for (int16 p = 1; p <= nss; ++p) {
    ptype1& ph = prec1[p];
    const int nv = ph.nend - 1;
    if (ph.isq) {
      for (int v = 1; v <= nv; ++v) ph.vars[v].val = b.xyz[pos + v];
      bool wasillegal;
      if (!findlegalq(p, true, wasillegal)) {
        std::string line = "xp = ";
        addwholetoline(4, line, s);
        line += ", br = ";
        addwholetoline(3, line, br);
        line += ", ";
        addtoline(ph.name.view(), 5, line);
        conwrite(line + "\n");
        bombout("calca", "couldn't solve for state of order for " + ph.name, yourfault);
      }
      for (int v = 1; v <= nv; ++v) b.xyz[pos + v] = ph.vars[v].val;
    }
    pos += nv;
  }
}

// The activity of a constituent of a made end-member, from the made one's:
// a(l) = a(m)^(d/c) for a constituent of coefficient c/d.
void dependentactivity(int16 s, brrec& b, int16 l) {
  const xprec& e = lsq.xp[s];
  const emrec& made = prec1[e.emphase[l]].em[e.emem[l]];
  int16 k = 1;
  while (k < made.nmk && made.mkname[k] != e.emname[l]) ++k;
  int16 m = 1;
  while (m < e.nlist && e.emname[m] != made.name) ++m;
  const real am = b.a[m];
  const real c = made.mkcoef[k], d = made.mkdiv;
  if (am > 0 && am < 1) {
    b.a[l] = std::exp(d / c * std::log(am));
    return;
  }
  std::string line = "\ndependent end-member activity not between 0 and 1\n";
  addtoline(e.emname[l].view(), 6, line);
  addtoline(prec1[e.emphase[l]].name.view(), 6, line);
  addtoline(made.name.view(), 6, line);
  addtoline(made.mkname[k].view(), 6, line);
  line += "; mult = ";
  addrealtoline(2, true, 8, line, c / d);
  line += "; a(" + e.emname[m] + ") = ";
  addrealtoline(4, true, 10, line, am);
  if (am > 0) {
    line += "; giving a(" + e.emname[l] + ") = ";
    addrealtoline(4, true, 10, line, std::exp(d / c * std::log(am)));
  }
  conwrite(line + "\n");
  bombout("calca", "messed up make a", yourfault);
}

}  // namespace

void calcaxp(int16 s, int16 br) {
  const modeguard mode(nlecalc);
  xprec& e = lsq.xp[s];
  brrec& b = e.br[br];
  curp = b.pkbar;
  curt = b.tk;
  solveorder(s, br);
  int pos = 0;
  int16 p = 0;
  for (int16 l = 1; l <= e.nlist; ++l) {
    if (e.kind[l] == emkind::dependent) {
      dependentactivity(s, b, l);
    } else if (e.kind[l] == emkind::firstofss) {
      const int n = prec1[++p].nend;
      eqvector x{};
      for (int v = 1; v < n; ++v) x[v] = b.xyz[pos + v];
      pos += n - 1;
      emvector a{}, sda{};
      phaseactivities(p, x, a, b.pkbar, b.tk, sda);
      for (int j = 1; j <= n; ++j) b.a[l + j - 1] = a[j];
    }
  }
  for (int16 i = 2; i <= e.nreac; ++i)
    for (int16 l = 1; l <= e.nlist; ++l) lsq.xp[s + i - 1].br[br].a[l] = b.a[l];
}

}  // namespace pg
