// The equations of one equilibrium, one per independent reaction of its
// end-member list:
//   e_r = (dG0_r(P, T) + RT sum_j nu_rj ln a_j) / rdiv_r = 0,
// with their Jacobian by the free unknowns in solver units (u = x * xscale +
// xoffset): de_r/du = (dG0_r/dx + sum_j nu_rj d(RT ln a_j)/dx) / (rdiv_r xscale);
// the mass-balance rows follow from the problem's balance function.
// P in kbar, T in K, energies in kJ.
#include <algorithm>
#include <cmath>
#include <memory>

#include "common/io.hpp"
#include "thermo/dataset.hpp"
#include "thermo/equations.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr real R = gasconstant;
constexpr bitset m13 = mconsole | mout | mlog;

using derivatives = eqderivatives;

// Every free unknown inside 0..1 (strictly at an inaccessible end).
bool inrange01(const eqtables& q, const eqvector& x) {
  for (int i = 1; i <= q.nx + q.nmode; ++i) {
    if (!q.xfree[i]) continue;
    const bool lo = q.acclo[i] == inaccessible ? x[i] > 0 : x[i] >= 0;
    const bool hi = q.acchi[i] == inaccessible ? x[i] < 1 : x[i] <= 1;
    if (!lo || !hi) return false;
  }
  return true;
}

void reportoutside(const eqtables& q, const eqvector& x) {
  std::string line;
  for (int i = 1; i <= q.nx + q.nmode; ++i) addtoline(q.xname[i], 10, line);
  putstr(2, "FAILED in nlefunc, at which stage x was:", 1, m13);
  putstr(0, line, 1, m13);
  line.clear();
  addrealtoline(2, true, 10, line, x[1]);
  addrealtoline(1, true, 10, line, x[2] - kelvin);
  for (int i = 3; i <= q.nx + q.nmode; ++i) addrealtoline(4, false, 10, line, x[i]);
  putstr(0, line, 1, m13);
}

// Whether site fraction s of the phase of end-member k is above 0 at x.
bool sfabovezero(const eqproblem& q, const eqvector& x, int k, int s) {
  return calcterm(prec1[q.emphase[k]].sf[s], x, q.emxbase[k]) > 0;
}

// Every site fraction of every solution phase above 0, without a word.
bool sfallabovezero(const eqproblem& q, const eqvector& x) {
  for (int k = 1; k <= q.list.nem; ++k)
    if (q.emin[k])
      for (int s = 1; s <= prec1[q.emphase[k]].nsf; ++s)
        if (!sfabovezero(q, x, k, s)) return false;
  return true;
}

// Every site fraction of every solution phase above 0.
bool sfcheckall(const eqproblem& q, const eqvector& x) {
  bool ok = true;
  for (int k = 1; k <= q.list.nem; ++k) {
    if (!q.emin[k]) continue;
    const ptype1& ph = prec1[q.emphase[k]];
    for (int s = 1; s <= ph.nsf; ++s) {
      if (sfabovezero(q, x, k, s)) continue;
      ok = false;
      if (q.opt.infolevel == 0 || q.opt.quietfailures) continue;
      real sf[maxsf + 1];
      for (int t = 1; t <= ph.nsf; ++t) sf[t] = calcterm(ph.sf[t], x, q.emxbase[k]);
      sitefractionreport(q, ph, x, sf, "      ", 1, 6);
      putstr(1, "sorry - try changing starting guesses!", 1, m13);
      bombout("calca", "negative sf term", yourfault);
    }
  }
  if (!ok) conwrite("*");
  return ok;
}

// ---- traces of information level 4 -------------------------------------------------------------
std::string emnamesline(const eqlist& L, std::string_view head) {
  std::string line(head);
  for (int k = 1; k <= L.nem; ++k) addtoline(L.emname[k], 10, line);
  return line;
}

const char* fdlabel(int j) { return j == 1 ? "dP " : j == 2 ? "dT " : j == 3 ? "dx " : "   "; }

// One pass of finite differences of RT ln a by each unknown 1..nx; with
// compare, 1 - fd/analytic (or "-" where the analytic value is tiny). A
// composition at the edge of its phase is stepped inwards; where neither
// step keeps every site fraction above 0, or an activity is 0, the trace
// shows "-": a trace never stops the calculation it watches.
void fdlines(const eqproblem& q, const eqvector& x0, const derivatives& d, const emvector& act0, bool compare) {
  const eqlist& L = q.list;
  // calca's derivatives are not asked for; a trace of the highest level only
  const auto unused = std::make_unique<derivatives>();
  derivatives& none = *unused;
  for (int j = 1; j <= q.nx; ++j) {
    eqvector x = x0;
    real h = j == 1 ? 0.001L : j == 2 ? 0.01L : 1e-7L;
    x[j] += h;
    if (j >= 3 && !sfallabovezero(q, x)) {
      h = -h;
      x[j] = x0[j] + h;
    }
    std::string line = fdlabel(j);
    if (j >= 3 && !sfallabovezero(q, x)) {
      for (int k = 1; k <= L.nem; ++k) addtoline("-", 10, line);
      putstr(0, line, 1, m13);
      continue;
    }
    calca(q, x, false, false, x[1], x[2], none.dP, none.dT, none.dX);
    for (int k = 1; k <= L.nem; ++k) {
      if (!(act0[k] > 0)) {
        addtoline("-", 10, line);
        continue;
      }
      real fd = (L.act[k] / act0[k] - 1) * R * x[2] / h;
      if (j == 2) fd += R * std::log(act0[k]);
      if (!compare) {
        addrealtoline(4, false, 10, line, fd);
        continue;
      }
      const real an = j == 1 ? d.dP[k] : j == 2 ? d.dT[k] : d.dX[k][j];
      if (std::fabs(an) < 1e-8L)
        addtoline("-", 10, line);
      else
        addrealtoline(4, false, 10, line, 1 - fd / an);
    }
    putstr(0, line, 1, m13);
  }
}

void fdcheck1(const eqproblem& q, const eqvector& x, const derivatives& d) {
  const eqlist& L = q.list;
  putstr(0, "", 1, m13);
  putstr(0, emnamesline(L, "   "), 1, m13);
  std::string line = "dP ";
  for (int k = 1; k <= L.nem; ++k) addrealtoline(4, false, 10, line, d.dP[k]);
  putstr(0, line, 1, m13);
  line = "dT ";
  for (int k = 1; k <= L.nem; ++k) addrealtoline(4, false, 10, line, d.dT[k]);
  putstr(0, line, 1, m13);
  for (int j = 3; j <= q.nx; ++j) {
    line = j == 3 ? "dx " : "   ";
    for (int k = 1; k <= L.nem; ++k) addrealtoline(4, false, 10, line, d.dX[k][j]);
    putstr(0, line, 1, m13);
  }
  putstr(0, "", 1, m13);
  emvector act0{};
  std::copy(L.act, L.act + L.nem + 1, act0.begin());
  putstr(0, emnamesline(L, "fd "), 1, m13);
  fdlines(q, x, d, act0, false);
  putstr(0, "", 1, m13);
  std::copy(act0.begin(), act0.begin() + L.nem + 1, L.act);
  putstr(0, "difference with fd ", 1, m13);
  putstr(0, emnamesline(L, "   "), 1, m13);
  fdlines(q, x, d, act0, true);
  putstr(0, "", 1, m13);
  std::copy(act0.begin(), act0.begin() + L.nem + 1, L.act);
}

void printlnk(const eqlist& L) {
  putstr(1, emnamesline(L, "a"), 1, m13);
  std::string line = " ";
  for (int k = 1; k <= L.nem; ++k) addrealtoline(4, false, 10, line, L.act[k]);
  putstr(0, line, 2, m13);
  line = "ln k";
  for (int rx = 1; rx <= L.nreact; ++rx) addrealtoline(4, true, 10, line, L.lnk[rx]);
  putstr(0, line, 1, m13);
}

std::string bulkname(int b) {
  for (int i = 1, k = 0; i <= rl.ncomp; ++i)
    if (inbulk[i] && ++k == b) return rl.compname[i].str();
  return "";
}

void printjac(const eqproblem& q, const eqvector& x, const eqmatrix& jac, const eqvector& e) {
  const eqlist& L = q.list;
  const int rows = std::min<int>(q.neqrows, maxeq);  // a report of too many rows shows those held
  std::string line = "x ";
  addtoline(q.xname[1], 8, line);
  addtoline(q.xname[2], 8, line);
  for (int i = 3; i <= q.nx; ++i) addtoline(q.xname[i], 12, line);
  putstr(1, line, 1, m13);
  line = "  ";
  addrealtoline(3, true, 8, line, x[1]);
  addrealtoline(2, true, 8, line, x[2] - kelvin);
  for (int i = 3; i <= q.nx; ++i) addrealtoline(6, false, 12, line, x[i]);
  putstr(0, line, 1, m13);
  if (q.nmode > 0) {
    line = "  ";
    for (int i = q.nx + 1; i <= q.nx + q.nmode; ++i) addtoline(q.xname[i], 12, line);
    putstr(1, line, 1, m13);
    line = "  ";
    for (int i = q.nx + 1; i <= q.nx + q.nmode; ++i) addrealtoline(6, false, 12, line, x[i]);
    putstr(0, line, 1, m13);
  }
  line = "e ";
  for (int rx = 1; rx <= L.nreact; ++rx) addwholetoline(10, line, rx);
  putstr(1, line, 1, m13);
  line = "  ";
  for (int rx = 1; rx <= L.nreact; ++rx) addrealtoline(4, false, 10, line, L.rdiv[rx] * e[rx]);
  putstr(0, line, 1, m13);
  if (q.nmode > 0) {
    line = "  ";
    for (int i = 1; i <= rl.ncomp; ++i)
      if (inbulk[i]) addtoline(rl.compname[i], 10, line);
    putstr(0, line, 1, m13);
    line = "  ";
    for (int rw = L.nreact + 1; rw <= rows; ++rw) addrealtoline(4, false, 10, line, e[rw]);
    putstr(0, line, 1, m13);
  }
  real f = 0;
  for (int rw = 1; rw <= rows; ++rw) f += e[rw] * e[rw];
  line = "f ";
  addrealtoline(4, false, 10, line, f / 2);
  putstr(1, line, 2, m13);
  line = std::string(12, ' ');
  for (int i = 1; i <= q.nx + q.nmode; ++i)
    if (q.xfree[i]) addtoline(q.xname[i], 10, line);
  putstr(0, line, 1, m13);
  for (int rw = 1; rw <= rows; ++rw) {
    line.clear();
    addtoline(rw == 1 ? "jac" : "", -5, line);
    if (rw <= L.nreact)
      addwholetoline(7, line, L.rdiv[rw]);
    else
      addtoline(bulkname(rw - L.nreact), 7, line);
    for (int col = 1; col <= std::min<int>(q.neqcols, maxeq); ++col) addrealtoline(4, false, 10, line, jac[rw][col]);
    putstr(0, line, 1, m13);
  }
  putstr(0, "", 1, m13);
}

// The x(CO2) and x(H2O) at which each end-member's Gibbs energy is
// taken: the proportions of CO2 and H2O in an aqueous phase, else 0.
void fluidfractions(const eqproblem& q, const eqvector& x) {
  const eqlist& L = q.list;
  for (int k = 1; k <= L.nem; ++k) {
    if (!q.emin[k]) continue;
    const ptype1& ph = prec1[q.emphase[k]];
    real zc = 0, zw = 0;
    if (ph.isaq) {
      if (ph.ico2em > 0) zc = calcterm(ph.p[ph.ico2em], x, q.emxbase[k]);
      if (ph.ih2oem > 0) zw = calcterm(ph.p[ph.ih2oem], x, q.emxbase[k]);
    }
    for (int v = 0; v < ph.nend; ++v) {
      L.td[k + v][tdemxco2] = zc;
      L.td[k + v][tdemxh2o] = zw;
    }
  }
}

// The reaction rows and their Jacobian.
int16 reactionrows(eqproblem& q, const eqvector& x, const derivatives& d, eqmatrix& jac, eqvector& e) {
  const eqlist& L = q.list;
  const real P = x[1], T = x[2];
  // the columns of the free P, T and compositional unknowns, also when no
  // reaction fills them (an assemblage held by its mass balance alone)
  int16 ncol = 0;
  for (int i = 1; i <= q.nx; ++i)
    if (q.xfree[i]) ++ncol;
  dg0result dg[maxreact + 1];
  calcdg0list(L, q.mode, P, T, dg);
  for (int16 rx = 1; rx <= L.nreact; ++rx) {
    const int16* nu = L.r[rx];
    const real dGdP = dg[rx].dGdP, dGdT = dg[rx].dGdT, dG0 = dg[rx].dG0;
    real lk = 0;
    for (int j = 1; j <= L.nem; ++j)
      if (nu[j] != 0) lk += nu[j] * std::log(L.act[j]);
    L.lnk[rx] = lk;
    e[rx] = (dG0 + R * T * lk) / L.rdiv[rx];
    int16 c = 0;
    auto put = [&](int i, real g) {
      ++c;
      q.rawjac[rx][c] = g;
      jac[rx][c] = g / (L.rdiv[rx] * q.xscale[i]);
    };
    if (q.xfree[1]) {
      real g = dGdP;
      for (int j = 1; j <= L.nem; ++j)
        if (nu[j] != 0) g += nu[j] * d.dP[j];
      put(1, g);
    }
    if (q.xfree[2]) {
      real g = dGdT;
      for (int j = 1; j <= L.nem; ++j)
        if (nu[j] != 0) g += nu[j] * d.dT[j];
      put(2, g);
    }
    for (int i = 3; i <= q.nx; ++i) {
      if (!q.xfree[i]) continue;
      real g = 0;
      for (int j = 1; j <= L.nem; ++j)
        if (nu[j] != 0) g += nu[j] * d.dX[j][i];
      put(i, g);
    }
  }
  return ncol;
}

}  // namespace

bool nlefunc(eqproblem& q, const eqvector& xs, eqmatrix& jac, eqvector& e) {
  const int nall = q.nx + q.nmode;
  const bool inside = inrange01(q, xs);
  eqvector x = xs;
  for (int i = 1; i <= nall; ++i)
    if (q.xfree[i]) x[i] = (x[i] - q.xoffset[i]) / q.xscale[i];
  if (!inside) {
    reportoutside(q, x);
    return false;
  }
  const eqlist& L = q.list;
  derivatives& d = q.deriv;
  for (int k = 1; k <= L.nem; ++k) {
    d.dP[k] = d.dT[k] = 0;
    for (int i = 1; i <= nall; ++i) d.dX[k][i] = 0;
  }
  bool good = sfcheckall(q, x);
  if (!good) {
    conwrite("** NOT OK\n");
  } else {
    calca(q, x, true, true, x[1], x[2], d.dP, d.dT, d.dX);
    if (q.opt.infolevel > 3) {
      fdcheck1(q, x, d);
      // The trace evaluates the activities at other points: the point's own
      // (ideal activities and coefficients with them) are evaluated again.
      calca(q, x, true, true, x[1], x[2], d.dP, d.dT, d.dX);
    }
    if (q.opt.infolevel == 4) printlnk(L);
    for (int k = 1; k <= L.nem && good; ++k) good = L.act[k] > 0;
  }
  if (good) {
    // Only the block that the system uses is cleared: its rows and the
    // columns of the free unknowns.
    const int rows = std::min(std::max(L.nreact + (q.usebulk ? nbulk : 0), nall), maxeq);
    for (int rw = 1; rw <= rows; ++rw)
      for (int col = 1; col <= nall; ++col) jac[rw][col] = q.rawjac[rw][col] = 0;
    fluidfractions(q, x);
    const int16 ncolx = reactionrows(q, x, d, jac, e);
    if (!q.usebulk) {
      q.neqrows = q.neqcols = ncolx;
    } else {
      if (q.balance == nullptr) bombout("nlefunc", "mass balance without its rows", myfault);
      const balance b = q.balance(q, x, ncolx, jac, e);
      if (b == balance::nonsquare) {
        // the system as it stands, whatever the information level, then the stop
        printjac(q, x, jac, e);
        bombout("nlefunc", "non-square jacobian", myfault);
      }
      good = b == balance::ok;
    }
  }
  if (q.opt.infolevel == 4) printjac(q, x, jac, e);
  return good;
}

}  // namespace pg
