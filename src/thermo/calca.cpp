// Activities of the end-members of the solution phases of an equilibrium,
// a = a_ideal * gamma, with the derivatives of RT ln a by P, T and the
// compositional unknowns:
//   a_ideal = k prod_f sf_f^(m_f/d_f) (site fractions sf from the unknowns);
//   RT ln gamma_v = -sum_W q_i q_j W with q_i = delta_vi - p_i (symmetric),
//   or with the volume fractions phi in place of p and W' = W 2 alpha_v /
//   (alpha_i + alpha_j) (van Laar, sizes alpha = a + bT + cP);
// fluid and aqueous phases take their sizes and W from the fluid volumes.
// P in kbar, T in K, energies in kJ.
#include <cmath>

#include "common/io.hpp"
#include "numeric/numeric.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/equations.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr real R = gasconstant;

// The working values of one phase at one call.
struct phasework {
  const eqproblem* q = nullptr;  // the problem, whose list takes the activities
  const ptype1* ph = nullptr;
  int16 n = 0, nv = 0, b = 0;
  real sf[maxsf + 1], dsf[maxsf + 1][maxssvar + 1];
  real p[maxssem + 1], dp[maxssem + 1][maxssvar + 1];
  real wa[maxpair + 1], wb[maxpair + 1], wc[maxpair + 1];
  real va[maxssem + 1], vb[maxssem + 1], vc[maxssem + 1];
  real alpha[maxssem + 1], phi[maxssem + 1];
  real dphidT[maxssem + 1], dphidP[maxssem + 1], dphidx[maxssem + 1][maxssvar + 1];
};

// Volume (kJ/kbar) of a fluid end-member at P and T.
real fluidvolume(const ptype1& ph, int16 k, real P, real T) {
  real V, rtlnf;
  if (k == ph.ih2oem)
    h2oeos(V, rtlnf, P, T);
  else if (k == ph.ico2em)
    co2eos(V, rtlnf, P, T);
  else
    csfluid(V, rtlnf, P, T, fluidpc[ph.em[k].fluidpos], fluidtc[ph.em[k].fluidpos]);
  return V;
}

struct volumes {
  real V = 0, VT = 0, VP = 0;  // at (P, T), (P, T + 0.01), (P + 0.001, T)
};

// Size coefficients a + bT + cP that equal Vk/V1 at P and T with the same
// T and P slopes (finite steps 0.01 K, 0.001 kbar).
void sizeratio(const volumes& k, const volumes& one, real P, real T, real& a, real& b, real& c) {
  b = (k.VT / k.V - one.VT / one.V) * (k.V / one.V) / 0.01L;
  c = (k.VP / k.V - one.VP / one.V) * (k.V / one.V) / 0.001L;
  a = k.V / one.V - T * b - P * c;
}

// W = (1/Vi + 1/Vj) F as a + bT + cP with its T and P slopes.
void fluidw3(const volumes& i, const volumes& j, real F, real P, real T, real& a, real& b, real& c) {
  const real W = (1 / i.V + 1 / j.V) * F;
  b = -F * ((1 / i.V) * (i.VT / i.V - 1) + (1 / j.V) * (j.VT / j.V - 1)) / 0.01L;
  c = -F * ((1 / i.V) * (i.VP / i.V - 1) + (1 / j.V) * (j.VP / j.V - 1)) / 0.001L;
  a = W - T * b - P * c;
}

volumes threevolumes(const ptype1& ph, int16 k, real P, real T) {
  return volumes{fluidvolume(ph, k, P, T), fluidvolume(ph, k, P, T + 0.01L),
                 fluidvolume(ph, k, P + 0.001L, T)};
}

real fluidwentry(const ptype1& ph, int16 i, int16 j) {
  int16 fi = ph.em[i].fluidpos, fj = ph.em[j].fluidpos;
  if (fi > fj) std::swap(fi, fj);
  return fluidw[fi][fj];
}

// A fluid phase's sizes and W from the volumes of its species.
void fluidphase(phasework& w, real P, real T) {
  const ptype1& ph = *w.ph;
  volumes v[maxssem + 1];
  for (int16 k = 1; k <= w.n; ++k) v[k] = threevolumes(ph, k, P, T);
  w.va[1] = 1;
  w.vb[1] = w.vc[1] = 0;
  for (int k = 2; k <= w.n; ++k) sizeratio(v[k], v[1], P, T, w.va[k], w.vb[k], w.vc[k]);
  for (int t = 1; t <= ph.ngterm; ++t) {
    const wterm& g = ph.gterm[t];
    fluidw3(v[g.i], v[g.j], fluidwentry(ph, g.i, g.j), P, T, w.wa[g.w], w.wb[g.w], w.wc[g.w]);
  }
}

// An aqueous phase's sizes relative to water (and W of H2O-CO2).
void aqueousphase(phasework& w, real P, real T) {
  const ptype1& ph = *w.ph;
  volumes water;
  real dummy;
  h2oeos(water.V, dummy, P, T);
  h2oeos(water.VT, dummy, P, T + 0.01L);
  h2oeos(water.VP, dummy, P + 0.001L, T);
  w.va[1] = 1;
  w.vb[1] = w.vc[1] = 0;
  int16 first = 2;
  if (ph.ico2em > 0) {
    volumes co2v;
    co2eos(co2v.V, dummy, P, T);
    co2eos(co2v.VT, dummy, P, T + 0.01L);
    co2eos(co2v.VP, dummy, P + 0.001L, T);
    sizeratio(co2v, water, P, T, w.va[2], w.vb[2], w.vc[2]);
    fluidw3(water, co2v, fluidw[1][2], P, T, w.wa[1], w.wb[1], w.wc[1]);
    first = 3;
  }
  for (int k = first; k <= w.n; ++k) {
    const volumes s{w.va[k] + w.vb[k] * T + w.vc[k] * P, w.va[k] + w.vb[k] * (T + 0.01L) + w.vc[k] * P,
                    w.va[k] + w.vb[k] * T + w.vc[k] * (P + 0.001L)};
    sizeratio(s, water, P, T, w.va[k], w.vb[k], w.vc[k]);
  }
}

// Volume fractions phi = p alpha / sum p alpha and their derivatives.
void vanlaarfractions(phasework& w, bool dotp, bool dox, real P, real T) {
  real S = 0, sb = 0, sc = 0;
  for (int k = 1; k <= w.n; ++k) {
    w.alpha[k] = w.va[k] + w.vb[k] * T + w.vc[k] * P;
    if (!(w.alpha[k] > 0)) badvanlaarsize(*w.ph, static_cast<int16>(k), w.alpha[k], P, T);
    S += w.p[k] * w.alpha[k];
    sb += w.p[k] * w.vb[k];
    sc += w.p[k] * w.vc[k];
  }
  for (int k = 1; k <= w.n; ++k) w.phi[k] = w.p[k] * w.alpha[k] / S;
  if (dotp)
    for (int k = 1; k <= w.n; ++k) {
      w.dphidT[k] = (w.vb[k] * w.p[k] - w.phi[k] * sb) / S;
      w.dphidP[k] = (w.vc[k] * w.p[k] - w.phi[k] * sc) / S;
    }
  if (dox)
    for (int v = 1; v <= w.nv; ++v) {
      real sd = 0;
      for (int l = 1; l <= w.n; ++l) sd += w.alpha[l] * w.dp[l][v];
      for (int k = 1; k <= w.n; ++k) w.dphidx[k][v] = (w.alpha[k] * w.dp[k][v] - w.phi[k] * sd) / S;
    }
}

// The report of a site fraction at or below zero, then the stop.
[[noreturn]] void negativesf(const phasework& w, const eqvector& x, int16 v, int t, int f) {
  const ptype1& ph = *w.ph;
  constexpr bitset m = mconsole | mout | mlog;
  sitefractionreport(*w.q, ph, x, w.sf, "    ", 2, 5);
  putstr(0,
         "phase = " + ph.name + ", end-member = " + ph.em[v].name + ", tmf term no = " + wholestring(t) +
             ", sf term no = " + wholestring(f) + ", sf = " + realstring(4, true, w.sf[f]),
         1, m);
  putstr(1, "sorry - try changing starting guesses!", 1, m);
  bombout("calca", "negative sf term", yourfault);
}

// The ideal activity k prod sf^(m/d).
real idealactivity(const phasework& w, const eqvector& x, int16 v) {
  const emrec& e = w.ph->em[v];
  real a = e.tmfconst;
  for (int t = 1; t <= e.ntmf; ++t) {
    const tmffactor& f = e.tmf[t];
    const real s = w.sf[f.sf];
    if (!(s > 0)) negativesf(w, x, v, t, f.sf);
    if (f.den != 1)
      a *= rationalpower(f.num, f.den, s);
    else if (f.num == 1)
      a *= s;
    else
      a *= rationalpower(f.num, 1, s);
  }
  if (!(a > 0)) bombout("calca", "ln <= 0", myfault);
  return a;
}

// RT ln gamma of end-member v and its derivatives by the variables (dG),
// T and P (gT, gP, added to).
struct excessparts {
  real G = 0, gT = 0, gP = 0;
  real dG[maxssvar + 1] = {};
};

void excess(const phasework& w, int16 v, bool solute, bool dotp, bool dox, real P, real T, excessparts& x) {
  const ptype1& ph = *w.ph;
  const bool vl = ph.axmodel == vanlaar;
  for (int t = 1; t <= ph.ngterm; ++t) {
    const wterm& g = ph.gterm[t];
    const real* f = vl ? w.phi : w.p;
    const real qi = (v == g.i ? 1 : 0) - f[g.i], qj = (v == g.j ? 1 : 0) - f[g.j];
    const bool soluteterm = solute && g.i == 1 && g.j == v;
    if (soluteterm && !vl) bombout("calca", "symmetric aq??", myfault);
    const real W = w.wa[g.w] + w.wb[g.w] * T + w.wc[g.w] * P;
    if (!vl) {
      x.G -= qi * qj * W;
      if (dox)
        for (int c = 1; c <= w.nv; ++c) x.dG[c] += (w.dp[g.i][c] * qj + w.dp[g.j][c] * qi) * W;
      x.gT -= qi * qj * w.wb[g.w];
      x.gP -= qi * qj * w.wc[g.w];
      continue;
    }
    const real sa = w.alpha[g.i] + w.alpha[g.j];
    const real Wp = W * 2 * w.alpha[v] / sa;
    const real q2 = soluteterm ? qi * qj + 1 : qi * qj;
    x.G -= q2 * Wp;
    if (dox)
      for (int c = 1; c <= w.nv; ++c) x.dG[c] += (w.dphidx[g.i][c] * qj + w.dphidx[g.j][c] * qi) * Wp;
    if (dotp) {
      x.gT += (w.dphidT[g.j] * qi + w.dphidT[g.i] * qj) * Wp;
      x.gP += (w.dphidP[g.j] * qi + w.dphidP[g.i] * qj) * Wp;
      // dW'/dT = W'(b_v/alpha_v - (b_i + b_j)/(alpha_i + alpha_j)) + 2 b_m alpha_v/(alpha_i + alpha_j)
      const real dWT = Wp * (w.vb[v] / w.alpha[v] - (w.vb[g.i] + w.vb[g.j]) / sa) + 2 * w.wb[g.w] * w.alpha[v] / sa;
      const real dWP = Wp * (w.vc[v] / w.alpha[v] - (w.vc[g.i] + w.vc[g.j]) / sa) + 2 * w.wc[g.w] * w.alpha[v] / sa;
      x.gT -= q2 * dWT;
      x.gP -= q2 * dWP;
    }
  }
}

// The activity of end-member v of the phase (list position k) and the
// derivatives of RT ln a.
void endmember(const phasework& w, const eqvector& x, int16 v, int16 k, bool dotp, bool dox, real P, real T,
               emvector& dP, emvector& dT, dRTlnadxtype& dX) {
  const eqlist& list = w.q->list;
  const ptype1& ph = *w.ph;
  const bool solute = ph.isaq && ph.em[v].tdv[tdaqcp] != 0;
  const real aid = idealactivity(w, x, v);
  excessparts ex;
  ex.gT = R * std::log(aid);
  if (ph.axmodel != ideal) excess(w, v, solute, dotp, dox, P, T, ex);
  list.idealact[k] = aid;
  if (ph.axmodel == ideal) {
    list.act[k] = aid;
    list.actcoef[k] = 0;
  } else {
    list.actcoef[k] = std::exp(ex.G / (R * T));
    list.act[k] = aid * list.actcoef[k];
  }
  if (dox)
    for (int c = 1; c <= w.nv; ++c) {
      // L = sum_f (m/d) dsf_f/dx / sf_f
      real L = 0;
      const emrec& e = ph.em[v];
      for (int t = 1; t <= e.ntmf; ++t) {
        const tmffactor& f = e.tmf[t];
        L += static_cast<real>(f.num) / f.den * w.dsf[f.sf][c] / w.sf[f.sf];
      }
      dX[k][w.b + c - 1] = R * T * L + ex.dG[c];
    }
  if (dotp) {
    dT[k] = ex.gT;
    dP[k] = ex.gP;
  }
}

void phaseacts(phasework& w, const eqvector& x, int16 k0, bool dotp, bool dox, real P, real T,
                     emvector& dP, emvector& dT, dRTlnadxtype& dX) {
  const ptype1& ph = *w.ph;
  for (int s = 1; s <= ph.nsf; ++s) {
    w.sf[s] = calcterm(ph.sf[s], x, w.b);
    if (dox)
      for (int c = 1; c <= w.nv; ++c) w.dsf[s][c] = calcterm(ph.dsfdx[s][c], x, w.b);
  }
  if (ph.axmodel != ideal) {
    for (int v = 1; v <= w.n; ++v) {
      w.p[v] = calcterm(ph.p[v], x, w.b);
      if (dox)
        for (int c = 1; c <= w.nv; ++c) w.dp[v][c] = calcterm(ph.dpdx[v][c], x, w.b);
    }
    const int npair = w.n * (w.n - 1) / 2;
    for (int m = 1; m <= npair; ++m) {
      w.wa[m] = ph.wa[m];
      w.wb[m] = ph.wb[m];
      w.wc[m] = ph.wc[m];
    }
    for (int v = 1; v <= w.n; ++v) {
      w.va[v] = ph.va[v];
      w.vb[v] = ph.vb[v];
      w.vc[v] = ph.vc[v];
    }
    if (ph.isfluid)
      fluidphase(w, P, T);
    else if (ph.isaq)
      aqueousphase(w, P, T);
    if (ph.axmodel == vanlaar) vanlaarfractions(w, dotp, dox, P, T);
  }
  for (int16 v = 1; v <= w.n; ++v) endmember(w, x, v, static_cast<int16>(k0 + v - 1), dotp, dox, P, T, dP, dT, dX);
}

}  // namespace

void sitefractionreport(const eqtables& q, const ptype1& ph, const eqvector& x, const real* sf,
                        std::string_view lead, int before, int decimals) {
  constexpr bitset m = mconsole | mout | mlog;
  std::string line(lead);
  for (int i = 3; i <= q.nx; ++i) addtoline(q.xname[i], 12, line);
  putstr(before, line, 1, m);
  line = "x =  ";
  for (int i = 3; i <= q.nx; ++i) addrealtoline(5, true, 12, line, x[i]);
  putstr(0, line, 1, m);
  line = "     ";
  for (int s = 1; s <= ph.nsf; ++s) addtoline(ph.sfname[s], 12, line);
  putstr(1, line, 1, m);
  line = "sf = ";
  for (int s = 1; s <= ph.nsf; ++s) addrealtoline(decimals, true, 12, line, sf[s]);
  putstr(0, line, 1, m);
}

void calca(const eqproblem& q, const eqvector& x, bool dotp, bool dox, real P, real T, emvector& dRTlnadP,
           emvector& dRTlnadT, dRTlnadxtype& dRTlnadx) {
  phasework w;
  w.q = &q;
  trapnote note("", P, T);
  for (int16 k = 1; k <= q.list.nem; ++k) {
    if (!q.emin[k]) continue;
    w.ph = &prec1[q.emphase[k]];
    note.say("while computing the activities of ", w.ph->name.view());
    w.n = w.ph->nend;
    w.nv = w.ph->nvar;
    w.b = q.emxbase[k];
    phaseacts(w, x, k, dotp, dox, P, T, dRTlnadP, dRTlnadT, dRTlnadx);
  }
}

}  // namespace pg
