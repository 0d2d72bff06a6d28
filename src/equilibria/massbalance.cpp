// The mass balance of an equilibrium with the bulk composition. The phase of
// mode m has the composition comp[m][k] over the bulk components k per atom
// of the mode basis (a solution phase: sum_v p_v c_v[k] / sum_v p_v n_v, p_v
// the proportion, c_v the composition and n_v the normaliser of end-member
// v). With S the sum of the modes, each combination c of the bulk
// components gives the row
//   v_c = S sum_m mode_m sum_k projc[c][k] comp[m][k] - sum_k projc[c][k] bulkcur[k];
// the last rankdeficit combinations vanish for every phase of the
// assemblage and must vanish for the bulk too. A row whose share of the bulk
// is small is weighed up to that of a minor component (rowweight), so that
// the phases that hold it are balanced at their own scale.
#include <cmath>
#include <memory>

#include "common/dcompdx.hpp"
#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "equilibria/massbalance.hpp"
#include "reactions/reactions.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

constexpr bitset m13 = mconsole | mout | mlog;

// The components of the bulk numbers 1..nbulk.
int bulkcomponents(int16* comp) {
  int n = 0;
  for (int16 i = 1; i <= rl.ncomp; ++i)
    if (inbulk[i]) comp[++n] = i;
  return n;
}

std::string namesline(int lead, int width) {
  int16 comp[maxcomp + 1];
  const int nb = bulkcomponents(comp);
  std::string line(static_cast<std::size_t>(lead), ' ');
  for (int k = 1; k <= nb; ++k) addtoline(rl.compname[comp[k]], width, line);
  return line;
}

// One line per variable of each solution-phase mode, from value(m, w, k).
template <class F>
void variablelines(const F& value) {
  const eqtables& q = eqtab;
  putstr(0, namesline(7, 9), 1, m13);
  for (int m = 1; m <= q.nmodess; ++m) {
    const ptype1& ph = prec1[q.modephase[m]];
    for (int w = 1; w <= ph.nvar; ++w) {
      std::string line;
      addtoline(w == 1 ? ph.name.view() : "", 7, line);
      for (int k = 1; k <= nbulk; ++k) value(m, w, k, line);
      putstr(0, line, 1, m13);
    }
  }
}

// The compositions and their derivatives against finite differences (a
// trace of the highest information level).
void compcalc(const eqtables& q, const eqvector& x) {
  // a trace of the highest level: its copies on the heap
  const auto comp0 = std::make_unique<real[][maxcomp + 1]>(maxeq + 1);
  const auto d0 = std::make_unique<dcompdxtype[]>(maxeq + 1);
  putstr(1, "compcalc", 1, m13);
  putstr(0, namesline(7, 9), 1, m13);
  for (int m = 1; m <= q.nmode; ++m) {
    std::string line;
    addtoline(q.xname[q.nx + m], 7, line);
    for (int k = 1; k <= nbulk; ++k) addrealtoline(3, false, 9, line, modecomp[m][k]);
    putstr(0, line, 1, m13);
  }
  for (int m = 1; m <= q.nmode; ++m) {
    for (int k = 1; k <= nbulk; ++k) comp0[m][k] = modecomp[m][k];
    d0[m] = dcompdx[m];
  }
  putstr(1, "dcompdx", 1, m13);
  variablelines([](int m, int w, int k, std::string& line) { addrealtoline(3, false, 9, line, dcompdx[m].d[w][k]); });
  constexpr real h = 1e-5L;
  for (int pass = 0; pass < 2; ++pass) {
    putstr(1, pass == 0 ? "fd" : "difference with fd", 1, m13);
    variablelines([&](int m, int w, int k, std::string& line) {
      eqvector xs = x;
      xs[q.modexbase[m] + w - 1] += h;
      phasecomps(xs, q);
      const real fd = (modecomp[m][k] - comp0[m][k]) / h;
      const real an = dcompdx[m].d[w][k];
      if (pass == 0)
        addrealtoline(3, false, 9, line, fd);
      else if (std::fabs(an) < 1e-8L)
        addtoline("-", 9, line);
      else
        addrealtoline(3, false, 9, line, 1 - fd / an);
    });
  }
  phasecomps(x, q);
  putstr(1, "projc  (rankdeficit = " + wholestring(rankdeficit) + ")", 1, m13);
  putstr(0, namesline(0, 7), 1, m13);
  for (int r = 1; r <= nbulk; ++r) {
    std::string line;
    for (int k = 1; k <= nbulk; ++k) addwholetoline(7, line, static_cast<real>(projc[r][k]));
    putstr(0, line, 1, m13);
  }
}

std::string expform12(real v) {
  const DecForm form{FloatDecimal, 5};
  std::string s;
  addtoline(decimaltotext(form, realtodecimal(form, v)), 12, s);
  return s;
}

// The weight of mass-balance row cb: 1 when the bulk it combines, s = sum_k
// |projc[cb][k] bulkcur[k]|, is at least minorshare of the bulk, else
// minorshare / s. The residuals are fractions of the bulk and the solver's
// tolerances absolute: unweighted, a row of a component at 1e-4 of the rock
// would be met by phases whose own balance is 1% out, and a rock of nearly
// one phase would stop far from its boundary. A component absent from the
// bulk (s = 0) keeps weight 1.
real rowweight(int cb) {
  constexpr real minorshare = 0.01L;
  real s = 0;
  for (int k = 1; k <= nbulk; ++k) s += std::fabs(projc[cb][k] * bulkcur[k]);
  return s > 0 && s < minorshare ? minorshare / s : 1;
}

// The free-unknown column of each compositional unknown.
void freecolumns(const eqtables& q, int16* col) {
  int16 n = 0;
  for (int i = 1; i <= q.nx; ++i) col[i] = q.xfree[i] ? ++n : 0;
}

// The rows and columns that do not match, on standard output.
balance nonsquare(const eqproblem& q, int16 ncolx, int16 nfreemodes) {
  std::string s = "\nrow " + wholestring(q.neqrows) + " (";
  addwholetoline(3, s, rl.nreact);
  addwholetoline(3, s, nbulk);
  addwholetoline(3, s, rankdeficit);
  s += ")\ncol " + wholestring(q.neqcols) + " (";
  addwholetoline(3, s, ncolx);
  addwholetoline(3, s, nfreemodes);
  conwrite(s + ")\n\n");
  return balance::nonsquare;
}

}  // namespace

void phasecomps(const eqvector& x, const eqtables& q) {
  int16 comp[maxcomp + 1];
  const int nb = bulkcomponents(comp);
  for (int m = 1; m <= q.nmodess; ++m) {
    const ptype1& ph = prec1[q.modephase[m]];
    const int b = q.modexbase[m];
    real p[maxssem + 1], cv[maxssem + 1][maxcomp + 1];
    real Sn = 0;
    for (int v = 1; v <= ph.nend; ++v) {
      p[v] = calcterm(ph.p[v], x, b);
      for (int k = 1; k <= nb; ++k) cv[v][k] = static_cast<real>(ph.em[v].comp[comp[k]]) / rl.cdiv[comp[k]];
      Sn += p[v] * ph.em[v].normaliser;
    }
    for (int k = 1; k <= nb; ++k) {
      real sum = 0;
      for (int v = 1; v <= ph.nend; ++v) sum += p[v] * cv[v][k];
      modecomp[m][k] = sum / Sn;
    }
    // d comp / dx_w = (sum_v c_v dp_v/dx_w - comp dSn/dx_w) / Sn, where Sn
    // sums the same normalisers as above.
    for (int w = 1; w <= ph.nvar; ++w) {
      real dp[maxssem + 1];
      real dSn = 0;
      for (int v = 1; v <= ph.nend; ++v) {
        dp[v] = calcterm(ph.dpdx[v][w], x, b);
        dSn += ph.em[v].normaliser * dp[v];
      }
      for (int k = 1; k <= nb; ++k) {
        real sum = 0;
        for (int v = 1; v <= ph.nend; ++v) sum += cv[v][k] * dp[v];
        dcompdx[m].d[w][k] = (sum - dSn * modecomp[m][k]) / Sn;
      }
    }
  }
  for (int m = q.nmodess + 1; m <= q.nmode; ++m) {
    const ptype0& ph = prec0[q.modephase[m]];
    for (int k = 1; k <= nb; ++k)
      modecomp[m][k] = static_cast<real>(ph.comp[comp[k]]) / rl.cdiv[comp[k]] / ph.normaliser;
  }
}

balance massbalancerows(eqproblem& q, const eqvector& x, int16 ncolx, eqmatrix& jac, eqvector& e) {
  phasecomps(x, q);
  if (q.opt.infolevel > 3) compcalc(q, x);
  real S = 0;
  for (int m = 1; m <= q.nmode; ++m) S += x[q.nx + m];
  int16 col[maxeq + 1];
  freecolumns(q, col);
  int16 nfreemodes = 0;
  for (int m = 1; m <= q.nmode; ++m) nfreemodes += q.xfree[q.nx + m] ? 1 : 0;
  const int nrows = nbulk - rankdeficit;
  q.neqrows = static_cast<int16>(rl.nreact + nrows);
  q.neqcols = static_cast<int16>(ncolx + nfreemodes);
  // More rows than the Jacobian holds cannot match the columns either.
  if (q.neqrows > maxeq) return nonsquare(q, ncolx, nfreemodes);
  balance result = balance::ok;
  for (int cb = 1; cb <= nbulk; ++cb) {
    real Q = 0, B = 0;
    for (int k = 1; k <= nbulk; ++k) B += projc[cb][k] * bulkcur[k];
    for (int m = 1; m <= q.nmode; ++m) {
      real sum = 0;
      for (int k = 1; k <= nbulk; ++k) sum += projc[cb][k] * modecomp[m][k];
      Q += x[q.nx + m] * sum;
    }
    const real v = S * Q - B;
    if (cb > nrows) {
      if (std::fabs(v) < 1e-5L) continue;
      conwrite("residual (" + expform12(v) + ") should be zero in rank-deficient case\n");
      if (!q.opt.quietfailures) bombout("nlefunc", "residuals not in reduced system", yourfault);
      conwrite("residuals not in reduced system - shouldn't have happened?\n");
      result = balance::failed;
      continue;
    }
    const int row = rl.nreact + cb;
    const real rw = rowweight(cb);
    e[row] = rw * v;
    for (int m = 1; m <= q.nmodess; ++m) {
      const ptype1& ph = prec1[q.modephase[m]];
      for (int w = 1; w <= ph.nvar; ++w) {
        const int i = q.modexbase[m] + w - 1;
        if (!q.xfree[i]) continue;
        real sum = 0;
        for (int k = 1; k <= nbulk; ++k) sum += projc[cb][k] * dcompdx[m].d[w][k];
        const real g = S * x[q.nx + m] * sum;
        q.rawjac[row][col[i]] = g;
        jac[row][col[i]] = rw * g / q.xscale[i];
      }
    }
    int16 rank = 0;
    for (int m = 1; m <= q.nmode; ++m) {
      const int i = q.nx + m;
      if (!q.xfree[i]) continue;
      real sum = 0;
      for (int k = 1; k <= nbulk; ++k) sum += projc[cb][k] * modecomp[m][k];
      const real g = S * sum + Q;
      const int column = ncolx + ++rank;
      q.rawjac[row][column] = g;
      jac[row][column] = rw * g / q.xscale[i];
    }
  }
  return q.neqrows != q.neqcols ? nonsquare(q, ncolx, nfreemodes) : result;
}

atomcounts phaseatoms(const bemvector& phases) {
  const eqtables& q = eqtab;
  atomcounts a;
  for (int k = 1; k <= rl.nem; ++k) {
    if (!q.emin[k]) continue;
    const int16 p = q.emphase[k];
    if (!phases[p] || (calcset.exbuff == yes && prec1[p].isfluid)) continue;
    real comp[maxcomp + 1];
    phasecomp(p, q.emxbase[k], q.xvec.data(), comp);
    ++a.n;
    for (int i = 1; i <= rl.ncomp; ++i) {
      a.all[a.n] += rl.compatoms[i] * comp[i];
      if (inbulk[i]) a.bulk[a.n] += rl.compatoms[i] * comp[i];
    }
  }
  for (int16 j = 1; j <= npure; ++j) {
    if (!phases[nss + j]) continue;
    const ptype0& ph = prec0[j];
    bool variable = false;
    for (int l = 1; l <= nmu && !variable; ++l) variable = ph.name == muname[l];
    for (int l = 1; l <= nlna && !variable; ++l) variable = ph.name == lnaname[l];
    bool inthebulk = false;
    for (int i = 1; i <= rl.ncomp && !inthebulk; ++i) inthebulk = inbulk[i] && ph.comp[i] != 0;
    if (variable || !inthebulk) continue;
    ++a.n;
    for (int i = 1; i <= rl.ncomp; ++i) {
      const real n = ph.comp[i] * rl.compatoms[i] / rl.cdiv[i];
      a.all[a.n] += n;
      if (inbulk[i]) a.bulk[a.n] += n;
    }
  }
  return a;
}

}  // namespace pg
