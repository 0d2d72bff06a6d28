// Activities of solution-phase end-members with their uncertainties, legal
// and solved states of order, and the default uncertainties of activities.
#include "thermo/activity.hpp"

#include <algorithm>
#include <cmath>

#include <memory>

#include "common/eqtables.hpp"
#include "common/io.hpp"
#include "common/settings.hpp"
#include "numeric/numeric.hpp"
#include "thermo/ax.hpp"
#include "thermo/equations.hpp"
#include "thermo/expr.hpp"
#include "thermo/phases.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr real R = gasconstant;  // kJ/K/mol
constexpr real dx = 0.001L;      // finite-difference step of a compositional variable

// Ideal activity of end-member e: tmfconst * prod sf_t^(num_t/den_t). With
// skipnonpositive a factor whose site fraction is 0 or below is left out.
real idealactivity(const ptype1& ph, const emrec& e, const real* x, bool skipnonpositive) {
  real A = e.tmfconst;
  for (int t = 1; t <= e.ntmf; ++t) {
    const tmffactor& f = e.tmf[t];
    const real s = calcterm(ph.sf[f.sf], x, 1);
    if (skipnonpositive && s <= 0) continue;
    A *= rationalpower(f.num, f.den, s);
  }
  return A;
}

}  // namespace

void badvanlaarsize(const ptype1& ph, int16 j, real size, real P, real T) {
  bombout("activities",
          "the van Laar size of " + ph.em[j].name + " in " + ph.name + " is " + realstring(4, false, size) +
              " at P = " + realstring(3, true, P) + " kbar, T = " + realstring(2, true, T - kelvin) +
              " \xA1" "C: a size must be above 0",
          yourfault);
}

void phaseactivities(int16 phase, const eqvector& x, emvector& a, real P, real T, emvector& sda) {
  const ptype1& ph = prec1[phase];
  const int n = ph.nend;
  const real RT = R * T;
  // Proportions p_j, sizes v_j = va + vb T + vc P, volume fractions phi_j = p_j v_j / sum p v.
  real p[maxssem + 1], v[maxssem + 1], phi[maxssem + 1];
  real S = 0;
  for (int j = 1; j <= n; ++j) {
    p[j] = calcterm(ph.p[j], x, 1);
    v[j] = ph.va[j] + ph.vb[j] * T + ph.vc[j] * P;
    if (ph.axmodel != ideal && !(v[j] > 0)) badvanlaarsize(ph, static_cast<int16>(j), v[j], P, T);
    S += p[j] * v[j];
  }
  if (ph.axmodel != ideal)
    for (int j = 1; j <= n; ++j) phi[j] = p[j] * v[j] / S;

  eqvector xk;
  for (int j = 1; j <= n; ++j) {
    const emrec& e = ph.em[j];
    if (e.absent) {
      a[j] = 0;
      sda[j] = 0;
      continue;
    }
    const real A = idealactivity(ph, e, x.data(), false);
    // U = sum over variables with sd > 0 of ((A_k - A) sd_k / dx)^2, A_k at x_k + dx
    real U = 0;
    for (int k = 1; k <= ph.nvar; ++k) {
      const real sd = ph.vars[k].sdval;
      if (!(sd > 0)) continue;
      xk = x;
      xk[k] += dx;
      const real d = (idealactivity(ph, e, xk.data(), true) - A) * sd / dx;
      U += d * d;
    }
    if (ph.axmodel == ideal) {
      a[j] = A;
      sda[j] = std::sqrt(U);
      continue;
    }
    // RT ln gamma_j = -sum_t W_t F_t, F_t = (d_ji - phi_i)(d_jk - phi_k) 2 v_j / (v_i + v_k)
    real g = 0, Q = 0;
    for (int t = 1; t <= ph.ngterm; ++t) {
      const wterm& w = ph.gterm[t];
      const real F = ((j == w.i ? 1 : 0) - phi[w.i]) * ((j == w.j ? 1 : 0) - phi[w.j]) * 2 * v[j] /
                     (v[w.i] + v[w.j]);
      g -= (ph.wa[w.w] + ph.wb[w.w] * T + ph.wc[w.w] * P) * F;
      if (scr.justrelu == no) Q += (ph.sdw[w.w] * F) * (ph.sdw[w.w] * F);
    }
    const real gamma = std::exp(g / RT);
    a[j] = A * gamma;
    // sd(a) = a sqrt(U/A^2 + Q/(RT)^2); with A = 0 the same as sqrt(gamma^2 U + a^2 Q/(RT)^2)
    if (A != 0)
      sda[j] = a[j] * std::sqrt(U / (A * A) + Q / (RT * RT));
    else
      sda[j] = std::sqrt(gamma * gamma * U);
  }
}

void presentactivities(int16 phase, real P, real T, emvector& a, emvector& sda, std::string_view stopmessage) {
  const ptype1& ph = prec1[phase];
  trapnote note(notetext() << "while computing the activities of " << ph.name.view(), P, T);
  if (ph.isq) {
    bool wasillegal;
    if (!findlegalq(phase, true, wasillegal)) bombout("extractem", std::string(stopmessage) + ph.name, yourfault);
  }
  eqvector x{};
  for (int v = 1; v <= ph.nvar; ++v) x[v] = ph.vars[v].val;
  phaseactivities(phase, x, a, P, T, sda);
}

bool findlegalq(int16 phase, bool solveq, bool& wasillegal) { return findlegalq(phase, solveq, wasillegal, calcq); }

bool findlegalq(int16 phase, bool solveq, bool& wasillegal, bool (*solve)(int16 phase, real P, real T)) {
  wasillegal = false;
  ptype1& ph = prec1[phase];
  if (!ph.isq) bombout("findlegalq", "not an odd phase", yourfault);
  bool ok = sfpositive(phase);
  wasillegal = !ok;
  // A random state of order within each order variable's range.
  auto randomorder = [&] {
    for (int k = 1; k <= ph.nvar; ++k) {
      varrec& v = ph.vars[k];
      if (v.isq) v.val = v.lo + randomuniform() * (v.hi - v.lo);
    }
  };
  if (solveq) {
    for (int n = 1;; ++n) {
      if (ok) {
        ok = solve(phase, curp, curt);
      } else {
        randomorder();
        ok = sfpositive(phase);
        if (ok) ok = solve(phase, curp, curt);
      }
      if (ok || n > 200) break;
    }
  } else if (!ok) {
    for (int n = 1;; ++n) {
      randomorder();
      ok = sfpositive(phase);
      if (ok || n > 200) break;
    }
  }
  return ok;
}

void setupq(eqproblem& q, int16 phase, real P, real T) {
  const ptype1& ph = prec1[phase];
  for (int k = 0; k <= maxem; ++k) {
    q.emin[k] = false;
    q.emphase[k] = q.emxbase[k] = 0;
  }
  q.emin[1] = true;
  q.emphase[1] = phase;
  q.emxbase[1] = 3;
  // Unknowns 1 and 2: P and T, held.
  q.xvec[1] = P;
  q.xfree[1] = false;
  q.xname[1] = "P(kbar)";
  q.xvec[2] = T;
  q.xfree[2] = false;
  q.xname[2] = std::string("T(") + static_cast<char>(0xA1) + "C)";
  // The phase's variables at 3..nvar + 2; only the order variables are free.
  int nq = 0;
  for (int k = 1; k <= ph.nvar; ++k) {
    const varrec& v = ph.vars[k];
    const int i = k + 2;
    q.xguess[i] = v.val;
    takevariable(q, i, v);
    q.xfree[i] = v.isq;
    q.xiso[i] = 0;
    if (v.isq) ++nq;
  }
  q.nxfixed = static_cast<int16>(ph.nend - nq);
  q.nx = static_cast<int16>(ph.nvar + 2);
  // The mode unknowns that would follow are not free; the table ends at maxeq.
  const int last = q.nx + nph < maxeq ? q.nx + nph : maxeq;
  for (int i = q.nx + 1; i <= last; ++i) q.xfree[i] = false;
  if (q.list.nreact != nq) bombout("calcq", "no of reactions not equal to no of Qs", yourfault);

  // Limit rows: column k + 2 holds variable k's coefficient, column nx + 1 the constant.
  q.nvarlim = 0;
  for (int m = 1; m <= ph.nvl; ++m) {
    if (q.nvarlim + 1 > maxvarlim) bombout("calcq", "too many varlims", yourfault);
    const int row = ++q.nvarlim;
    for (int col = 1; col <= q.nx + 1; ++col) {
      q.varlimnum[row][col] = 0;
      q.varlimden[row][col] = 1;
    }
    for (int k = 1; k <= ph.nvar; ++k) {
      q.varlimnum[row][k + 2] = ph.vlnum[m][k];
      q.varlimden[row][k + 2] = ph.vlden[m][k];
    }
    q.varlimnum[row][q.nx + 1] = ph.vlnum[m][ph.nend];
    q.varlimden[row][q.nx + 1] = ph.vlden[m][ph.nend];
  }

  // Site fractions that no limit row keeps positive are checked one by one.
  q.nsfcheck = 0;
  if (!ph.allsfcovered) {
    for (int s = 1; s <= ph.nsf; ++s) {
      if (ph.sfcovered[s]) continue;
      if (q.nsfcheck + 1 > maxsfcheck) bombout("calcq", "no site fractions not handled too big", myfault);
      const int k = ++q.nsfcheck;
      q.sfcheckph[k] = phase;
      q.sfchecksf[k] = static_cast<int16>(s);
      q.sfcheckx[k] = 3;
    }
  }
  q.nmode = q.nmodess = 0;

  // Starting point: free unknowns in the solver's scaled form.
  for (int i = 3; i <= q.nx; ++i)
    q.xvec[i] = q.xfree[i] ? q.xguess[i] * q.xscale[i] + q.xoffset[i] : q.xguess[i];
}

namespace {

// The problem of a phase's state of order: its tables and, as its
// end-member list, the phase's end-members with their data rows,
// compositions, activities and independent reactions. It lives on the heap
// for the call (the solver's work arrays make it large) and is filled
// before it is read, so none of it is cleared.
struct orderproblem : eqproblem {
  sstring emname[maxssem + 1];
  real tdrows[maxssem + 1][maxtd + 1];
  int16 comp[maxcomp + 1][maxem + 1];
  real actpower[maxssem + 1];
  real act[maxssem + 1], idealact[maxssem + 1], actcoef[maxssem + 1];
  int16 r[maxssem + 1][maxem + 1];
  int16 nreact;
  int16 rdiv[maxssem + 1];
  real lnk[maxssem + 1];
  lstring rtext[maxssem + 1];
  intmatrix work;
};

// The phase's end-members as the list, over the components of the
// calculation before any is projected away, with their site counts (which
// size the reactions); then their independent reactions.
void orderlist(orderproblem& q, int16 phase) {
  const ptype1& ph = prec1[phase];
  for (int16 j = 1; j <= ph.nend; ++j) {
    const emrec& e = ph.em[j];
    q.emname[j] = e.name;
    for (int i = 1; i <= ncomp0; ++i) q.comp[i][j] = e.comp[i];
    settdrow(q.tdrows[j], e.tdv, e.nmk > 0, phase, j);
    q.actpower[j] = e.nsite < 1 ? 1 : e.nsite;
  }
  reactionset set;
  set.nem = ph.nend;
  set.ncomp = ncomp0;
  set.emname = q.emname;
  set.c = q.comp;
  set.cdiv = rl.cdiv;
  set.actpower = q.actpower;
  set.r = q.r;
  set.maxreact = maxssem;
  set.nreact = &q.nreact;
  set.rdiv = q.rdiv;
  set.rtext = q.rtext;
  set.work = &q.work;
  formreactionset(set);
  eqlist& L = q.list;
  L.nem = ph.nend;
  L.nreact = q.nreact;
  L.emname = q.emname;
  L.td = q.tdrows;
  L.act = q.act;
  L.idealact = q.idealact;
  L.actcoef = q.actcoef;
  L.r = q.r;
  L.rdiv = q.rdiv;
  L.lnk = q.lnk;
}

}  // namespace

bool calcq(int16 phase, real P, real T) {
  ptype1& ph = prec1[phase];
  if (!ph.isq) bombout("calcq", "not an OD phase", yourfault);
  const std::unique_ptr<orderproblem> problem(new orderproblem);
  orderproblem& q = *problem;
  orderlist(q, phase);
  setupq(q, phase, P, T);
  q.usebulk = false;
  q.balance = nullptr;
  q.mode = nlecalc;
  q.opt = solveroptions();
  const nleresult res = nle(q, nlefunc, sitefractionlimit);
  if (res.raiseinfolevel) calcset.infolevel = 1;
  const bool ok = res.code == 0;
  if (ok) {
    for (int i = 3; i <= q.nx; ++i)
      if (q.xfree[i]) q.xvec[i] = (q.xvec[i] - q.xoffset[i]) / q.xscale[i];
    for (int k = 1; k <= ph.nvar; ++k) ph.vars[k].val = q.xvec[k + 2];
  }
  return ok;
}

nleoptions solveroptions() {
  nleoptions o;
  o.trustregion = calcset.oldmethod != yes;
  o.infolevel = calcset.infolevel;
  o.fdaccess = scr.fdaccess;
  o.quietfailures = calcset.dogminflag == yes;
  o.keepgoing = calcset.mcitmax > 1.01L;
  o.batch = ibatch;
  o.mcdone = nmcdone;
  return o;
}

void setdefsdaparams(bool usedefaults) {
  if (cmode == refitcalc)
    defsdafactor = 0.1L;
  else
    defsdafactor = scr.justrelu == yes ? 0 : 0.3L;
  defsdafloor = 0.01L;
  defsdarel = 0.05L;
  if (!usedefaults) conwrite("**resetting default uncertainty parameters not currently available\n");
}

void calcdefsda() {
  // In single precision throughout, as the parameters were fitted.
  const float factor = static_cast<float>(defsdafactor);
  const float floor = static_cast<float>(defsdafloor);
  const float rel = static_cast<float>(defsdarel);
  for (int i = 1; i <= rl.nem; ++i) {
    const float a = static_cast<float>(rl.act[i]);
    float s = static_cast<float>(rl.sdact[i]);
    int n = static_cast<int>(roundtolong(rl.actpower[i]));
    if (n == 0) n = 1;
    if (s < 0) s = 0;
    if (scr.usedefsda != no) {
      if (a == 1.0f) {
        s = 0;
      } else {
        if (!(a > 0))
          bombout("calcdefsda", "activity of " + rl.emname[i] + " is " + realstring(4, false, rl.act[i]) +
                                    ": it must be above 0",
                  yourfault);
        // x: the site fraction of a = x^n; d its default sd
        const float x = std::exp(std::log(a) / static_cast<float>(n));
        float d;
        if (factor == 0 || x < floor / factor)
          d = floor;
        else
          d = factor * x * ((1 - x) * (1 - x));
        if (d / x < rel) d = rel * x;
        // sd(a) = n a sd(x) / x
        const float sda = static_cast<float>(n) * a * d / x;
        if (s < sda) s = sda;
      }
    }
    rl.sdact[i] = s;
  }
}

void takevariable(eqtables& q, int i, const varrec& v) {
  q.xname[i] = v.name;
  q.xscale[i] = v.scale;
  q.xoffset[i] = v.shift;
  q.xtyp[i] = v.tol;
  q.acclo[i] = v.loacc;
  q.acchi[i] = v.hiacc;
}

}  // namespace pg
