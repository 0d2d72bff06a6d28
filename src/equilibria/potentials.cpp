// What a solved assemblage fixes besides its unknowns: the chemical
// potential of each component (and of O, and the activity of H2O), found
// through a temporary end-member made of one unit of the component: in the
// first reaction that takes it with the other end-members,
//   nu* mu* + sum_j nu_j (G_j + RT ln a_j) = 0,
// so mu* = -sum/nu*, and a(H2O) = exp(-(sum + nu* G*(H2O))/(nu* RT)) with
// G* the Gibbs energy of pure H2O. Also the liquid in mol% and wt% of
// species, the H2O and CO2 that the solids carry, and the reaction among the
// phases of the assemblage. kJ, K, kbar.
#include <algorithm>
#include <cmath>
#include <memory>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "equilibria/equilibria.hpp"
#include "reactions/reactions.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phaserec.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr real R = gasconstant;
constexpr bitset m13 = mconsole | mout | mlog;

// The first reaction that takes the temporary end-member: its coefficient
// nu* and the sum over the others of nu_j (G_j + RT ln a_j).
struct onereaction {
  bool found = false;
  real nustar = 0, sum = 0;
};

// The end-member list with a temporary end-member at nem + 1, one unit of
// a component, and the reactions among them. A phase-diagram run finds them
// from the null space of the compositions into rows of their own, leaving
// the run's list and reactions alone; other runs form them anew (calcre) in
// the run's list, whose length and reactions (rows kept whole, with one row
// more for a set that may have one reaction more) are put back when the
// list is done with. On the heap: its tables are large.
class temporarylist {
 public:
  explicit temporarylist(std::string_view routine) : n_(static_cast<int16>(rl.nem + 1)), own_(cmode == nlecalc) {
    if (rl.nem + 1 > maxem) bombout(routine, "too many end-members", yourfault);
    if (own_) return;
    saved_ = std::make_unique<savedreactions>();
    savedreactions& s = *saved_;
    s.nem = rl.nem;
    s.nreact = rl.nreact;
    s.rows = static_cast<int16>(std::min<int>(rl.nreact + 1, maxreact));
    for (int i = 1; i <= s.rows; ++i) {
      std::copy(&r[i][1], &r[i][1] + maxem, &s.r[i][1]);
      s.rtext[i] = rtext[i];
    }
    rl.nem = rl.nemx = n_;
  }
  ~temporarylist() {
    if (own_) return;
    const savedreactions& s = *saved_;
    rl.nem = rl.nemx = s.nem;
    rl.nreact = s.nreact;
    for (int i = 1; i <= s.rows; ++i) {
      std::copy(&s.r[i][1], &s.r[i][1] + maxem, &r[i][1]);
      rtext[i] = s.rtext[i];
    }
  }
  temporarylist(const temporarylist&) = delete;
  temporarylist& operator=(const temporarylist&) = delete;

  // The temporary end-member as one unit of component k; the first reaction
  // that takes it, with sum over the others of nu_j (G_j + RT ln a_j) at P,
  // T (the others as pure H2O fluid, if fluid). found is false when no
  // reaction takes it.
  onereaction through(int k, const sstring& name, real P, real T) {
    const int n = n_;
    const int16(*rows)[maxem + 1] = r;
    int16 nreact = 0;
    if (own_) {
      for (int i = 1; i <= rl.ncomp; ++i) {
        for (int j = 1; j < n; ++j) c_[i][j] = c[i][j];
        c_[i][n] = 0;
      }
      c_[k][n] = static_cast<int16>(rl.cdiv[k]);
      for (int i = 1; i <= rl.ncomp; ++i)
        for (int j = 1; j <= n; ++j) m_[i][j] = c_[i][j];
      nullspace(m_, rl.ncomp, n_, c_, r_, maxreact, nreact);
      rows = r_;
    } else {
      rl.emname[n] = name;
      for (int i = 1; i <= maxcomp; ++i) c[i][n] = 0;
      c[k][n] = static_cast<int16>(rl.cdiv[k]);
      bool done = false;
      calcre(done);
      nreact = rl.nreact;
    }
    onereaction o;
    int rx = 0;
    for (int i = 1; i <= nreact && rx == 0; ++i)
      if (rows[i][n] != 0) rx = i;
    if (rx == 0) return o;
    o.found = true;
    o.nustar = rows[rx][n];
    for (int16 j = 1; j <= n - 1; ++j) {
      if (rows[rx][j] == 0) continue;
      td[j][tdemxco2] = 0;
      td[j][tdemxh2o] = 1;
      real g = 0;
      calcgem(j, g, P, T);
      o.sum += rows[rx][j] * (g + R * T * std::log(rl.act[j]));
    }
    return o;
  }

 private:
  struct savedreactions {
    int16 nem = 0, nreact = 0, rows = 0;
    int16 r[maxreact + 1][maxem + 1];
    lstring rtext[maxreact + 1];
  };
  int16 n_;
  bool own_;
  std::unique_ptr<savedreactions> saved_;
  int16 c_[maxcomp + 1][maxem + 1];
  int16 r_[maxreact + 1][maxem + 1];
  intmatrix m_;
};

}  // namespace

int16 componentnumber(std::string_view name) {
  for (int16 k = 1; k <= rl.ncomp; ++k)
    if (rl.compname[k] == name) return k;
  return 0;
}

real docalcah2o(const bemvector&, real P, real T) {
  const int16 k = componentnumber("H2O");
  if (k == 0) bombout("docalcah2o", "H2O is not a component", yourfault);
  const auto list = std::make_unique<temporarylist>("docalcah2o");
  const onereaction o = list->through(k, sstring("H2O"), P, T);
  real a = 0;
  if (o.found) {
    real V = 0, rtlnf = 0;
    h2oeos(V, rtlnf, P, T);
    // G of pure H2O at P, T (kJ)
    const real gstar = -243.84051L - 243.75L / T - 1.0048L * std::sqrt(T) + 0.1087083L * T - 4.328e-6L * T * T -
                       0.0401L * T * std::log(T) + rtlnf;
    a = std::exp(-(o.sum + o.nustar * gstar) / (o.nustar * R * T));
  }
  return a;
}

real docalcmuo(const bemvector&, real P, real T) {
  const int16 k = componentnumber("O");
  if (k == 0) bombout("docalcmuo", "O is not a component", yourfault);
  const onereaction o = std::make_unique<temporarylist>("docalcmuo")->through(k, rl.compname[k], P, T);
  return o.found ? -o.sum / o.nustar : 0;
}

void docalcmu(const bemvector&, real P, real T) {
  const auto list = std::make_unique<temporarylist>("docalcmu");
  for (int16 k = 1; k <= rl.ncomp; ++k) {
    const onereaction o = list->through(k, rl.compname[k], P, T);
    compmu[k] = o.found ? -o.sum / o.nustar : 0;
  }
}

namespace {

// The bulk composition of the assemblage from its modes, each per atom of
// its phase's formula: 100 b/sum(b), b[c] = sum over the modes of
// (composition)[c] mode / atoms.
void bulkline(const bemvector& phases) {
  const eqtables& q = eqtab;
  const atomcounts atoms = phaseatoms(phases);
  real bulk[maxcomp + 1] = {}, comp[maxcomp + 1];
  int m = 0;
  auto add = [&](const real* amounts) {
    ++m;
    for (int c1 = 1; c1 <= rl.ncomp; ++c1) bulk[c1] += amounts[c1] * q.xvec[q.nx + m] / atoms.all[m];
  };
  for (int i = 1; i <= rl.nem; ++i) {
    if (!q.emin[i] || !phases[q.emphase[i]]) continue;
    phasecomp(q.emphase[i], q.emxbase[i], q.xvec.data(), comp);
    add(comp);
  }
  for (int p = 1; p <= npure - nmu; ++p) {
    if (!phases[nss + p]) continue;
    for (int c1 = 1; c1 <= rl.ncomp; ++c1) comp[c1] = static_cast<real>(prec0[p].comp[c1]) / rl.cdiv[c1];
    add(comp);
  }
  real sum = 0;
  std::string names = "  bulk", values(6, ' ');
  for (int c1 = 1; c1 <= rl.ncomp; ++c1) sum += bulk[c1];
  for (int c1 = 1; c1 <= rl.ncomp; ++c1) {
    addtoline(rl.compname[c1], 9, names);
    addrealtoline(4, true, 9, values, 100 * bulk[c1] / sum);
  }
  putstr(1, names, 1, m13);
  putstr(0, values, 1, m13);
}

}  // namespace

void printpotentials(const pointstate& pt, real P, real T) {
  docalcmu(pt.phases, P, T);
  std::string names = "  mu  ", values(6, ' ');
  for (int k = 1; k <= rl.ncomp; ++k) {
    addtoline(rl.compname[k], 9, names);
    addrealtoline(2, true, 9, values, compmu[k]);
  }
  putstr(1, names, 1, m13);
  putstr(0, values, 1, m13);
  if (nmu == 1 && (calcset.usebulk == yes || (calcset.pseudosection == yes && variance == 2 && pt.pseudothis)))
    bulkline(pt.phases);
  line1.clear();
  addtoline(" ", 10, line1);
  for (int k = 1; k <= rl.ncomp; ++k) addrealtoline(4, true, 12, line1, compmu[k]);
  putstr(0, line1, 1, mpx);
}

namespace {

// Species amounts m[s] from the component amounts x by taking, column by
// column, the component that only one unused species row carries.
struct speciesreduction {
  real m[maxconvrow + 1]{}, w[maxcomp + 1]{};
  bool complete = true;
};
speciesreduction reducespecies(const real* x) {
  speciesreduction sr;
  const int R0 = scr.nconvliqrow, nc = rl.ncomp;
  bool used[maxconvrow + 1] = {};
  for (int k = 1; k <= nc; ++k) sr.w[k] = x[k];
  sr.complete = false;
  for (int pass = 1; pass <= R0; ++pass) {
    int col = 0, row = 0;
    for (int j = 1; j <= nc && col == 0; ++j) {
      if (!(std::fabs(sr.w[j]) > 1e-6L)) continue;
      int carriers = 0, s1 = 0;
      for (int s = 1; s <= R0; ++s)
        if (!used[s] && convliqmat[s][j] != 0) {
          ++carriers;
          s1 = s;
        }
      if (carriers == 1) {
        col = j;
        row = s1;
      }
    }
    if (col == 0) {
      sr.complete = true;
      return sr;
    }
    used[row] = true;
    sr.m[row] = sr.w[col] / convliqmat[row][col];
    for (int k = 1; k <= nc; ++k) sr.w[k] -= sr.m[row] * convliqmat[row][k];
    sr.complete = true;
    for (int k = 1; k <= nc; ++k) sr.complete = sr.complete && !(std::fabs(sr.w[k]) > 1e-6L);
    if (sr.complete) return sr;
  }
  return sr;
}

}  // namespace

bool calcwt(const real* x, real* species) {
  const int R0 = scr.nconvliqrow, nc = rl.ncomp;
  real mass[maxconvrow + 1] = {};
  for (int s = 1; s <= R0; ++s)
    for (int k = 1; k <= nc; ++k)
      for (int o = 1; o <= maxcomp; ++o)
        if (oxname[o] == rl.compname[k]) {
          mass[s] += oxmass[o] * convliqmat[s][k];
          break;
        }
  speciesreduction sr = reducespecies(x);
  if (!sr.complete) {
    std::string line = "residual mol = ";
    for (int k = 1; k <= nc; ++k) {
      if (sr.w[k] == 0) continue;
      line += "{";
      addtoline(rl.compname[k], 6, line);
      addrealtoline(2, true, 8, line, sr.w[k]);
      line += "} ";
    }
    conwrite(line + "\n");
    bombout("calcwt", "couldn't make mol%", yourfault);
  }
  real t = 0;
  for (int k = 1; k <= nc; ++k) t += x[k];
  if (t == 0) return false;
  real s1 = 0, s2 = 0;
  for (int s = 1; s <= R0; ++s) s1 += sr.m[s];
  if (s1 == 0) bombout("calcwt", "sum of mol% = 0 2", yourfault);
  for (int s = 1; s <= R0; ++s) {
    sr.m[s] = 100 * sr.m[s] / s1;
    s2 += sr.m[s] * mass[s];
  }
  if (s2 == 0) bombout("calcwt", "sum of mol% = 0 3", yourfault);
  for (int s = 1; s <= R0; ++s) species[s] = 100 * mass[s] * sr.m[s] / s2;
  std::string head(13, ' '), values(13, ' ');
  for (int k = 1; k <= nc; ++k) {
    addtoline(rl.compname[k], 7, head);
    addrealtoline(3, true, 7, values, 100 * x[k] / t);
  }
  head += "    ";
  values += " ==>";
  for (int s = 1; s <= R0; ++s) {
    addwholetoline(7, head, s);
    addrealtoline(2, true, 7, values, sr.m[s]);
  }
  head += "    ";
  values += " ==>";
  for (int s = 1; s <= R0; ++s) {
    addwholetoline(7, head, s);
    addrealtoline(2, true, 7, values, species[s]);
  }
  putstr(0, head, 1, m13);
  putstr(0, values, 1, m13);
  return true;
}

namespace {

// Adds the phase's composition per unit sum of its amounts, weighted by
// its proportion wt, to sum[k].
void addweighted(const real* comp, real wt, real* sum) {
  real t = 0;
  for (int k = 1; k <= rl.ncomp; ++k) t += comp[k];
  if (t == 0) bombout("fificalc", "t=0", yourfault);
  for (int k = 1; k <= rl.ncomp; ++k) sum[k] += wt * comp[k] / t;
}

}  // namespace

fluidamounts fificalc(const bemvector& phases, real, real) {
  const eqtables& q = eqtab;
  const int16 h = componentnumber("H2O"), cc = componentnumber("CO2");
  fluidamounts fl;
  real sum[maxcomp + 1] = {}, comp[maxcomp + 1];
  int counter = 0;
  for (int i = 1; i <= rl.nem; ++i) {
    if (!q.emin[i] || !phases[q.emphase[i]]) continue;
    const ptype1& ph = prec1[q.emphase[i]];
    phasecomp(q.emphase[i], q.emxbase[i], q.xvec.data(), comp);
    if (ph.isfluid) {
      fl.h2o = h > 0 ? comp[h] : 0;
      fl.co2 = cc > 0 ? comp[cc] : 0;
      continue;
    }
    addweighted(comp, q.xvec[q.nx + ++counter], sum);
  }
  for (int p = 1; p <= npure; ++p) {
    if (!phases[nss + p]) continue;
    bool carries = false;
    for (int k = 1; k <= rl.ncomp; ++k) carries = carries || (inbulk[k] && prec0[p].comp[k] != 0);
    if (!carries) continue;
    for (int k = 1; k <= rl.ncomp; ++k) comp[k] = static_cast<real>(prec0[p].comp[k]) / rl.cdiv[k];
    addweighted(comp, q.xvec[q.nx + ++counter], sum);
  }
  real S = 0;
  for (int k = 1; k <= rl.ncomp; ++k)
    if (inbulk[k]) S += sum[k];
  // With nothing in the bulk components (fluid phases only) there is
  // nothing to share: the amounts stay 0.
  if (S != 0)
    for (int k = 1; k <= rl.ncomp; ++k) sum[k] /= S;
  line1.clear();
  addtoline("H2O", 10, line1);
  addtoline("CO2", 10, line1);
  for (int k = 1; k <= rl.ncomp; ++k)
    if (inbulk[k]) addtoline(rl.compname[k], 8, line1);
  putstr(2, line1, 1, m13);
  line1.clear();
  for (int k = 1; k <= rl.ncomp; ++k) {
    if (inbulk[k])
      addrealtoline(2, true, 8, line1, 100 * sum[k]);
    else if (k == h || k == cc)
      addrealtoline(6, true, 10, line1, 100 * sum[k]);
  }
  putstr(0, line1, 1, m13);
  return fl;
}

assemblagereactiontype assemblagereaction(const bemvector& phases, bool show) {
  const eqtables& q = eqtab;
  assemblagereactiontype ar;
  static realcmatrix m;
  int16& n = ar.n;
  real comp[maxcomp + 1];
  auto column = [&](const sstring& name, const real* amounts) {
    ++n;
    ar.names[n] = name;
    for (int k = 1; k <= rl.ncomp; ++k) m[k][n] = amounts[k];
  };
  auto rowof = [&](const icvector& ic) {
    for (int k = 1; k <= rl.ncomp; ++k) comp[k] = static_cast<real>(ic[k]) / rl.cdiv[k];
    return comp;
  };
  for (int i = 1; i <= rl.nem; ++i) {
    if (!q.emin[i] || !phases[q.emphase[i]]) continue;
    const ptype1& ph = prec1[q.emphase[i]];
    if (q.xco2onlyfixed && ph.isfluid && variance == 1) {
      column(ph.em[1].name, rowof(ph.em[1].comp));
      column(ph.em[2].name, rowof(ph.em[2].comp));
    } else {
      phasecomp(q.emphase[i], q.emxbase[i], q.xvec.data(), comp);
      column(ph.name, comp);
    }
  }
  for (int p = 1; p <= npure; ++p)
    if (phases[nss + p]) column(prec0[p].name, rowof(prec0[p].comp));
  if (eqtab.jacsingular) {
    n = 0;
    return ar;
  }
  realreaction(m, rl.ncomp, n, ar.coef);
  real ch = 0, cc = 0;
  bool seenh = false, seenc = false;
  for (int j = 1; j <= n; ++j) {
    if (!seenh && ar.names[j] == "H2O") {
      ch = ar.coef[j];
      seenh = true;
    }
    if (!seenc && ar.names[j] == "CO2") {
      cc = ar.coef[j];
      seenc = true;
    }
  }
  if (ch + cc < 0)
    for (int j = 1; j <= n; ++j) ar.coef[j] = -ar.coef[j];
  ar.text = reactiontext(ar.coef, ar.names, n);
  if (show && calcset.infolevel != 0) {
    putstr(0, "        " + ar.text, 1, m13);
    if (calcset.nmc < 1) putstr(0, "               %  " + ar.text, 1, mpx);
  }
  return ar;
}

}  // namespace pg
