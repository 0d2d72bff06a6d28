// The equation solver of one equilibrium problem: Newton steps from the
// singular value decomposition of the Jacobian, limited so that the unknowns
// stay in 0..1 (solver units), the limit rows stay non-negative and the
// watched site fractions stay positive (through the limit function given),
// with a line search that brackets and interpolates with cubics until
// f = 1/2 sum e^2 decreases enough and its slope flattens (the steplength
// method); the trust-region method is in trustregion.cpp. The iteration
// table and the reports of each call go to the console, main output and log
// at the problem's information levels 2 to 4.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "numeric/nlestate.hpp"
#include "numeric/numeric.hpp"

namespace pg {

namespace solver {

namespace {

constexpr bitset m13 = mconsole | mout | mlog;
constexpr char bulletc = static_cast<char>(0xA5);

real own(const eqtables& t, int i, const eqvector& x) {
  return t.xfree[i] ? (x[i] - t.xoffset[i]) / t.xscale[i] : x[i];
}

real half2(const eqvector& e, int n) {
  real sum = 0;
  for (int k = 1; k <= n; ++k) sum += e[k] * e[k];
  return sum / 2;
}

// ---- the iteration table ---------------------------------------------------------------------
// Appends the free unknowns (names or values in own units, T in degrees C,
// modes per root of the bulk atoms) to line1 and writes it, in several lines
// when they do not fit.
void printfree(const eqtables& q, int width, bool names) {
  const int n = (240 - width) / 12;
  auto add = [&](int i) {
    if (!q.xfree[i]) return;
    if (names) {
      addtoline(q.xname[i], 12, line1);
      return;
    }
    real v = own(q, i, q.xvec);
    if (i == 2) v -= kelvin;
    if (i > q.nx) v /= std::sqrt(q.bulkatoms);
    addrealtoline(6, false, 12, line1, v);
  };
  if (q.nx + q.nmode <= n) {
    for (int i = 1; i <= q.nx + q.nmode; ++i) add(i);
    putstr(0, line1, 1, m13);
    return;
  }
  for (int i = 1; i <= std::min<int>(n, q.nx); ++i) add(i);
  putstr(0, line1, 1, m13);
  if (q.nx > n) {
    line1 = std::string(static_cast<std::size_t>(width), ' ');
    for (int i = n + 1; i <= q.nx; ++i) add(i);
    putstr(0, line1, 1, m13);
  }
  line1 = std::string(static_cast<std::size_t>(width), ' ');
  for (int i = q.nx + 1; i <= q.nx + q.nmode; ++i) add(i);
  putstr(0, line1, 1, m13);
}
void printnlex(const nlestate& s, int width) { printfree(s.q, width, false); }
void printnlenames(const nlestate& s, int width) { printfree(s.q, width, true); }

}  // namespace

void printnleheader(nlestate& s) {
  putstr(0, s.il() > 2 ? std::string(58, '-') : std::string(), 1, m13);
  if (s.method == 1) {
    line1.clear();
    addtoline(std::string(1, bulletc) + "       f", 10, line1);
    addtoline("h", 10, line1);
    addtoline("v", 10, line1);
    addtoline("r", 13, line1);
    addtoline("maxe", 10, line1);
    addtoline("maxd", 10, line1);
    putstr(0, line1, 1, m13);
    return;
  }
  if (s.il() > 1 && s.counter <= 1 && s.linecount <= 1) {
    line1 = "starting guesses:";
    printnlenames(s, 17);
    line1 = std::string(17, ' ');
    printnlex(s, 17);
    putstr(0, "", 1, m13);
  }
  line1 = std::string(1, bulletc);
  if (s.il() == 2) {
    addtoline(" ", 6, line1);
  } else if (s.il() == 3) {
    addwholetoline(4, line1, s.counter);
  } else {
    addwholetoline(2, line1, s.counter);
    addwholetoline(2, line1, s.linecount);
  }
  addtoline("f", 7, line1);
  addtoline("slope", 10, line1);
  addtoline("step", s.il() == 2 ? 10 : 14, line1);
  addtoline("maxe", 13, line1);
  addtoline("maxdx", 10, line1);
  if (s.il() == 2 || (s.il() == 3 && s.counter == 1))
    printnlenames(s, s.il() == 2 ? 54 : 58);
  else
    putstr(0, line1, 1, m13);
}

namespace {

void printstepline(nlestate& s, char c1, char c2, real step, real slope, real f) {
  ++s.linecount;
  if (s.il() > 3) printnleheader(s);
  line1 = s.q.jacsingular ? "@" : " ";
  if (s.il() == 2) addwholetoline(-2, line1, s.counter);
  line1 += s.il() > 2 ? c1 : ' ';
  addrealtoline(4, false, 10, line1, f);
  addrealtoline(4, false, 10, line1, slope);
  if (s.il() == 2)
    addnumbertoline(step == 1 ? std::string("1") : realstring(4, false, step), 10, line1);
  else
    addnumbertoline(step == 1 ? std::string("1") : realstring(8, false, step), 14, line1);
  addtoline(std::string(1, c2), 2, line1);
  addrealtoline(4, false, 11, line1, s.maxe);
  if (s.maxdx == 100 || s.maxdx == 0)
    addtoline("", 10, line1);
  else
    addrealtoline(4, false, 10, line1, s.maxdx);
  if (s.il() == 2)
    printnlex(s, 54);
  else
    putstr(0, line1, 1, m13);
}

char accmark(acctype a) {
  switch (a) {
    case windowlimit: return 'w';
    case xaccessible: return 'x';
    case paccessible: return 'p';
    case mulimit: return 'm';
    default: return 'i';
  }
}

// ---- evaluation of a trial point and the step limit ---------------------------------------------
}  // namespace

// On a path of logroom, an unknown that the step takes towards the nearer
// end of its range keeps its distance from that end at exp(-t lrate) of
// what it was: it never reaches the end, and leaves along -d as a straight
// step does. A step shrinks no such distance beyond exp(-maxlogstep).
constexpr real maxlogstep = 23;

real stepfactor(const nlestate& s, int k, real t) { return std::exp(-t * s.lrate[k]); }

real stepto(const nlestate& s, int k, real t) {
  const real u = s.q.xvec[s.idx[k]];
  if (!s.logpath || s.lside[k] == 0) return u - t * s.d[k];
  const real room = s.lroom[k] * stepfactor(s, k, t);
  return s.lside[k] > 0 ? room : 1 - room;
}

bool fn(nlestate& s, real& f, real& slope, int tag, real step) {
  if (!(step > 0)) bombout("fn", "called with step <= 0", myfault);
  s.trial = s.q.xvec;
  for (int k = 1; k <= s.nfree; ++k) s.trial[s.idx[k]] = stepto(s, k, step);
  if (s.evaluate(s.trial, s.J, s.e)) {
    f = half2(s.e, s.nfree);
    slope = 0;
    real maxe = 0, maxdx = 0;
    for (int j = 1; j <= s.nfree; ++j) {
      real jd = 0;
      if (!s.logpath) {
        for (int k = 1; k <= s.nfree; ++k) jd += s.J[j][k] * s.d[k];
      } else {
        // the path's direction at the trial point
        for (int k = 1; k <= s.nfree; ++k) jd += s.J[j][k] * s.d[k] * (s.lside[k] == 0 ? 1 : stepfactor(s, k, step));
      }
      slope -= s.e[j] * jd;
      maxe = std::max(maxe, std::fabs(s.e[j]));
      // a distance on a logarithmic path counts by the factor it changes
      const real dx = s.logpath && s.lside[j] != 0 ? step * s.lrate[j] : step * s.d[j] * s.w[j];
      maxdx = std::max(maxdx, std::fabs(dx));
    }
    s.maxe = maxe;
    s.maxdx = maxdx;
    s.fsize = f < 1e-12L;
    s.esize = maxe <= 1e-8L;
    // A small step with residuals still large is a stall, unless it cut f
    // tenfold from the start of the iteration: an unknown close to its bound
    // (a composition of 1e-6) converges in steps small beside its typical
    // step, and stopping it there loses an equilibrium that exists.
    const bool smallstep = maxdx < 0.05L;
    s.dxconverge = smallstep && maxe < 1e-4L;
    s.dxstop = smallstep && (s.dxconverge || !(f < 0.1L * s.f));
    return s.esize || s.fsize || s.dxstop;
  }
  if (s.q.opt.keepgoing || s.il() == 0 || s.q.opt.quietfailures) {
    f = 1;
    slope = 0;
    s.maxe = s.maxdx = 1;
    return true;
  }
  bombout("fn", "not ok (" + wholestring(tag) + ")", myfault);
}

void findlimit(nlestate& s, real& slim, acctype& acc) {
  const eqtables& t = s.q;
  const real eps2 = 2 * macheps;
  slim = 1e20L;
  bool onlog[maxeq + 1] = {};  // unknowns (1..nx) on a logarithmic path
  for (int k = 1; k <= s.nfree; ++k) {
    const int i = s.idx[k];
    const real u = t.xvec[i], dk = s.d[k];
    if (s.logpath && s.lside[k] != 0) {
      onlog[i] = true;
      if (slim * s.lrate[k] > maxlogstep) {
        slim = maxlogstep / s.lrate[k];
        acc = inaccessible;
      }
      continue;
    }
    if (dk < 0 && -dk * slim > 1 - u) {
      slim = (1 - u - eps2) / -dk;
      acc = t.acchi[i];
    } else if (dk > 0 && slim * dk > u) {
      slim = (u - eps2) / dk;
      acc = t.acclo[i];
    }
  }
  eqvector x{}, dx{};
  for (int k = 1, i = 1; i <= t.nx; ++i) {
    x[i] = own(t, i, t.xvec);
    if (t.xfree[i]) dx[i] = s.d[k++] / t.xscale[i];
  }
  s.row.seen = false;
  for (int rw = 1; rw <= t.nvarlim; ++rw) {
    bool counts = false;
    for (int j = 1; j <= t.nx && !counts; ++j) counts = t.xfree[j] && t.varlimnum[rw][j] != 0;
    if (!counts) continue;
    real sr = static_cast<real>(t.varlimnum[rw][t.nx + 1]) / t.varlimden[rw][t.nx + 1], tr = 0;
    for (int j = 1; j <= t.nx; ++j) {
      const real cj = static_cast<real>(t.varlimnum[rw][j]) / t.varlimden[rw][j];
      sr += cj * x[j];
      // An unknown on a logarithmic path moves less than the straight step,
      // the same way: the row falls no faster than by its part that lowers it.
      tr += onlog[j] ? std::max<real>(cj * dx[j], 0) : cj * dx[j];
    }
    s.row.seen = true;
    s.row.value = sr;
    s.row.rate = tr;
    // A row that the step leaves as it is (its rate within round-off of 0:
    // an exchange of two unknowns of one row near the end of a solve) sets
    // no limit; neither does one the step moves away from its limit.
    if (tr < 5 * macheps) continue;
    if (slim > (sr - eps2) / tr) {
      slim = (sr - eps2) / tr;
      acc = inaccessible;
    }
  }
  if (slim > 0 && t.nsfcheck > 0) {
    if (s.limits == nullptr) bombout("findlimit", "site fractions to watch but no limit function", myfault);
    s.limits(s.q, slim, x, dx, s.row);
    acc = inaccessible;
  }
}

namespace {

// ---- the Jacobian checks of fdaccess ------------------------------------------------------------
// Forward differences of the residuals by each free unknown (step h) into F;
// the unknowns, activities and residuals are as before afterwards.
void forwarddifferences(nlestate& s, real h, eqmatrix& F) {
  const eqvector x0 = s.q.xvec, e0 = s.e;
  // the activities that the equations write, put back afterwards
  const eqlist& L = s.q.list;
  emvector act0{};
  if (L.act != nullptr) std::copy(L.act, L.act + L.nem + 1, act0.begin());
  eqvector e1{};
  for (int k = 1; k <= s.nfree; ++k) {
    eqvector x = x0;
    x[s.idx[k]] += h;
    s.evaluate(x, s.q.work.fdwork, e1);
    for (int j = 1; j <= s.nfree; ++j) F[j][k] = (e1[j] - e0[j]) / h;
  }
  s.q.xvec = x0;
  if (L.act != nullptr) std::copy(act0.begin(), act0.begin() + L.nem + 1, L.act);
  s.e = e0;
}

void matrixlines(const nlestate& s, const eqmatrix& M) {
  for (int j = 1; j <= s.nfree; ++j) {
    std::string line;
    for (int k = 1; k <= s.nfree; ++k) addrealtoline(4, false, 10, line, M[j][k]);
    putstr(0, line, 1, m13);
  }
}

void comparejacobian(nlestate& s) {
  const eqtables& t = s.q;
  eqmatrix& fdJ = s.q.work.fdJ;
  forwarddifferences(s, 1e-7L, fdJ);
  putstr(2, "x", 1, m13);
  std::string names, values;
  for (int i = 1; i <= t.nx; ++i) {
    if (!t.xfree[i]) continue;
    addtoline(t.xname[i], 10, names);
    if (i == 2)
      addrealtoline(1, true, 10, values, own(t, i, t.xvec) - kelvin);
    else
      addrealtoline(4, false, 10, values, own(t, i, t.xvec));
  }
  putstr(0, names, 1, m13);
  putstr(0, values, 1, m13);
  names = values = std::string(20, ' ');
  for (int i = t.nx + 1; i <= t.nx + t.nmode; ++i) {
    if (!t.xfree[i]) continue;
    addtoline(t.xname[i], 10, names);
    addrealtoline(4, false, 10, values, own(t, i, t.xvec));
  }
  putstr(0, names, 1, m13);
  putstr(0, values, 1, m13);
  std::string e = "\ne ";
  for (int j = 1; j <= s.nfree; ++j) addrealtoline(6, true, 12, e, s.e[j]);
  conwrite(e + "\n\n");
  putstr(1, "analytical jacobian", 1, m13);
  matrixlines(s, s.J);
  putstr(0, "fd jacobian", 1, m13);
  matrixlines(s, fdJ);
  putstr(0, "% difference", 1, m13);
  for (int j = 1; j <= s.nfree; ++j) {
    std::string line;
    for (int k = 1; k <= s.nfree; ++k) {
      if (std::fabs(fdJ[j][k]) < 1e-9L) {
        addtoline("-", 10, line);
        continue;
      }
      const real v = 100 * (1 - s.J[j][k] / fdJ[j][k]);
      addnumbertoline(std::fabs(v) > 0.001L ? realstring(4, false, v) : std::string("--"), 10, line);
    }
    putstr(0, line, 1, m13);
  }
  putstr(0, "", 1, m13);
}

void checkjacobian(nlestate& s) {
  if (s.q.opt.fdaccess != 0) comparejacobian(s);
  if (s.q.opt.fdaccess == 2) forwarddifferences(s, 1e-8L, s.J);
}

void checkstep(const nlestate& s) {
  const eqtables& t = s.q;
  std::string line = "  ";
  for (int k = 1; k <= s.nfree; ++k) addtoline(t.xname[s.idx[k]], 10, line);
  putstr(1, line, 1, m13);
  line = "x ";
  for (int k = 1; k <= s.nfree; ++k) addrealtoline(6, false, 12, line, t.xvec[s.idx[k]]);
  putstr(0, line, 1, m13);
  line = "d ";
  for (int k = 1; k <= s.nfree; ++k) addrealtoline(6, false, 12, line, s.d[k]);
  putstr(0, line, 1, m13);
  line = "z ";
  for (int k = 1; k <= s.nfree; ++k) {
    real z = 0;
    for (int j = 1; j <= s.nfree; ++j) z += s.J[k][j] * s.d[j];
    addrealtoline(6, false, 12, line, z - s.e[k]);
  }
  putstr(0, line, 2, m13);
}

// ---- the steplength method -----------------------------------------------------------------------
// The Newton direction d = V diag(1/w) U^T e over the singular values kept,
// of J with its columns multiplied by col (all 1: J itself).
void svddirection(nlestate& s, const eqvector& col) {
  const int n = s.nfree;
  eqmatrix &svdu = s.q.work.U, &svdv = s.q.work.V;
  eqvector& svdw = s.q.work.w;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) svdu[i][j] = s.J[i][j] * col[j];
  svd(svdu, svdw, svdv, static_cast<int16>(n), static_cast<int16>(n));
  for (int k = 1; k <= n; ++k) s.d[k] = 0;
  // A Jacobian that is zero throughout gives no direction.
  if (!(svdw[n] > 0)) {
    s.q.jacsingular = true;
    return;
  }
  int first = n;
  for (int rr = 1; rr <= n - 1; ++rr)
    if (svdw[rr] > 1e-12L * svdw[n]) {
      first = rr;
      break;
    }
  if (n == 1) first = 1;
  s.q.jacsingular = first > 1;
  for (int j = first; j <= n; ++j) {
    real ute = 0;
    for (int i = 1; i <= n; ++i) ute += svdu[i][j] * s.e[i];
    const real c = ute / svdw[j];
    for (int k = 1; k <= n; ++k) s.d[k] += svdv[k][j] * c;
  }
  for (int k = 1; k <= n; ++k) s.d[k] *= col[k];
}

// The Newton direction. A Jacobian that is singular only through the scale
// of its columns is solved once more in units of each unknown's room, the
// distance (solver units) to the nearer end of its range: an unknown 1e-12
// from its end has ln terms whose derivatives are 1e12 and more, beside
// which the columns of unknowns with room (modes, P, T) fall below the cut
// of the singular values, and their part of the step is lost. The scaled
// direction solves the same equations; where the scaled Jacobian is
// singular too, the first direction stands.
void newtondirection(nlestate& s) {
  eqvector c;
  for (int k = 1; k <= s.nfree; ++k) c[k] = 1;
  svddirection(s, c);
  if (!s.q.jacsingular) return;
  bool scaled = false;
  for (int k = 1; k <= s.nfree; ++k) {
    const real u = s.q.xvec[s.idx[k]];
    const real room = std::min(u, 1 - u);
    if (room > 0) {
      c[k] = room;
      scaled = true;
    }
  }
  if (!scaled) return;
  const eqvector first = s.d;
  svddirection(s, c);
  if (!s.q.jacsingular) return;
  s.d = first;
}

// The path of a step of logroom: each composition or mode (not P or T)
// that the direction takes towards the nearer end of its range.
void logpath(nlestate& s) {
  for (int k = 1; k <= s.nfree; ++k) {
    s.lside[k] = 0;
    const int i = s.idx[k];
    if (i <= 2) continue;
    const real u = s.q.xvec[i];
    const bool low = u <= 0.5L;
    const real room = low ? u : 1 - u, toward = low ? s.d[k] : -s.d[k];
    if (!(toward > 0 && room > 0)) continue;
    s.lside[k] = low ? 1 : -1;
    s.lroom[k] = room;
    s.lrate[k] = toward / room;
  }
}

struct iterstart {
  real f0 = 0, slope0 = 0, slim = 0;
};

iterstart startup(nlestate& s, int16& fail) {
  iterstart st;
  s.maxdx = 0;
  if (!s.evaluate(s.q.xvec, s.J, s.e)) bombout("startup", "bad start to iteration", yourfault);
  checkjacobian(s);
  st.f0 = half2(s.e, s.nfree);
  newtondirection(s);
  if (s.logpath) logpath(s);
  if (s.il() == 4) checkstep(s);
  st.slope0 = -2 * st.f0;
  findlimit(s, st.slim, s.acc);
  fail = st.slim < 1e-8L ? 5 : 0;
  return st;
}

struct trialpoint {
  real step = 0, f = 0, slope = 0;
};

// Neither candidate lies in the interval: the report, then the stop.
[[noreturn]] void neitherininterval(const trialpoint& a, const trialpoint& b, const cubicroots& t) {
  putstr(0, "neither in interval: info", 1, m13);
  auto three = [](std::string head, real x1, real x2, real x3) {
    addrealtoline(4, false, 10, head, x1);
    addrealtoline(4, false, 10, head, x2);
    addrealtoline(4, false, 10, head, x3);
    return head;
  };
  putstr(0, three("1: ", a.f, a.slope, a.step), 1, m13);
  putstr(0, three("2: ", b.f, b.slope, b.step), 1, m13);
  std::string line = "a,b:";
  addrealtoline(4, false, 10, line, t.t1);
  addrealtoline(4, false, 10, line, t.t2);
  putstr(0, line, 1, m13);
  bombout("steplength", "neither in interval", myfault);
}

// One line-search evaluation with its two conditions.
struct judged {
  bool cond1 = false, cond2 = false;
};
judged judge(const trialpoint& p, real f0, real slope0, real sigma) {
  judged j;
  j.cond1 = p.f < f0 + 0.01L * p.step * slope0;
  j.cond2 = std::fabs(p.slope) < -sigma * slope0;
  return j;
}

// Cubic interpolation inside [a, b]; returns the chosen point.
trialpoint interval(nlestate& s, trialpoint a, trialpoint b, real f0, real slope0, judged& last, int16& fail) {
  trialpoint c;
  for (int count = 1;; ++count) {
    const cubicroots t = cubicstep(a.step, a.f, a.slope, b.step, b.f, b.slope);
    real m;
    if (a.step <= t.t1 && t.t1 <= b.step)
      m = t.t1;
    else if (a.step <= t.t2 && t.t2 <= b.step)
      m = t.t2;
    else
      neitherininterval(a, b, t);
    const real W = b.step - a.step;
    const real lo = a.step + (a.f > b.f ? 0.5L : 0.1L) * W;
    const real hi = a.step + (a.f > b.f ? 0.9L : 0.5L) * W;
    m = std::min(std::max(m, lo), hi);
    c.step = m;
    s.done = fn(s, c.f, c.slope, 5, m);
    last = judge(c, f0, slope0, 0.2L);
    bool accept = s.done || (last.cond1 && last.cond2);
    const bool toomany = count == 10;
    if (toomany) accept = last.cond1;
    if (s.il() > 2) {
      char mark = ' ';
      if (c.slope < 0 && c.f > f0)
        mark = bulletc;
      else if (last.cond1 && last.cond2)
        mark = 'g';
      else if (last.cond2)
        mark = 'p';
      else if (last.cond1)
        mark = 'f';
      else if (s.done)
        mark = '*';
      printstepline(s, 'b', mark, m, c.slope, c.f);
    }
    if (accept || toomany) {
      if (!accept) fail = 3;
      return c;
    }
    if (c.slope > 0 || (c.slope < 0 && c.f > a.f))
      b = c;
    else
      a = c;
  }
}

// Beyond the first trial, towards the step limit. Returns true when
// a point was accepted (in chosen); false to interpolate between a and b.
// Ten trials that neither bracket nor pass take the better point; a bracket
// found on the tenth (f falling towards an unknown's end until just before
// it) is searched like one found earlier.
bool extrapolate(nlestate& s, trialpoint& a, trialpoint& b, real f0, real slope0, real slim, judged& last,
                 trialpoint& chosen) {
  bool accept = false, bracketed = false, toomany = false;
  if (s.acc == inaccessible) {
    b.step = a.step;
    for (int count = 1; !accept && !bracketed && !toomany; ++count) {
      b.step = std::min(b.step + 0.9L * (slim - b.step), 5 * b.step);
      s.done = fn(s, b.f, b.slope, 4, b.step);
      if (s.il() > 2) printstepline(s, 'i', ' ', b.step, b.slope, b.f);
      last = judge(b, f0, slope0, 0.2L);
      accept = s.done || (last.cond1 && last.cond2);
      bracketed = b.slope >= 0;
      toomany = count == 10;
      if (!accept && !bracketed) {
        if (toomany)
          accept = true;
        else if (b.f <= a.f)
          a = b;
      }
    }
  } else {
    b.step = (s.acc == xaccessible ? 0.99999L : 0.9999999999L) * slim;
    s.done = fn(s, b.f, b.slope, 2, b.step);
    if (s.il() > 2) printstepline(s, 'a', ' ', b.step, b.slope, b.f);
    last = judge(b, f0, slope0, 0.2L);
    accept = s.done || (last.cond1 && last.cond2);
    bracketed = b.slope >= 0;
    if (!accept && !bracketed) accept = b.f < a.f;
  }
  if (accept) {
    chosen = a.f > b.f ? b : a;
    return true;
  }
  return false;
}

// One iteration of the steplength method; returns done.
bool steplength(nlestate& s, real& step, int16& fail) {
  const int il = s.il();
  s.linecount = 0;
  if (il == 3) printnleheader(s);
  iterstart st = startup(s, fail);
  if (st.slim > 50) {
    st.slim = 50;
    s.acc = mulimit;
  }
  if (fail != 0) return s.done;
  const real f0 = st.f0, slope0 = st.slope0;
  if (il > 2) printstepline(s, '0', ' ', 0, slope0, f0);
  trialpoint a, b, chosen;
  a.step = st.slim > 1 ? 1 : 0.9L * st.slim;
  s.done = fn(s, a.f, a.slope, 1, a.step);
  if (il > 2) printstepline(s, 's', accmark(s.acc), a.step, a.slope, a.f);
  judged last = judge(a, f0, slope0, 0.5L);
  if (!last.cond1) last = judge(a, f0, slope0, 0.2L);
  const bool accept = s.done || (last.cond1 && last.cond2);
  const bool bracketed = a.slope >= 0 || a.f > f0;
  if (accept) {
    chosen = a;
  } else if (bracketed) {
    b = a;
    a = trialpoint{0, f0, slope0};
    chosen = interval(s, a, b, f0, slope0, last, fail);
  } else if (!extrapolate(s, a, b, f0, slope0, st.slim, last, chosen)) {
    chosen = interval(s, a, b, f0, slope0, last, fail);
  }
  step = chosen.step;
  s.slope = chosen.slope;
  s.f = chosen.f;
  const bool good = (last.cond1 && last.cond2) || s.done;
  if (good) {
    s.notgood = 0;
  } else if (++s.notgood >= 3) {
    fail = 4;
  }
  if (il == 2) printstepline(s, '*', good ? ' ' : '#', step, s.slope, s.f);
  return s.done;
}

}  // namespace

void takefree(nlestate& s) {
  const eqtables& t = s.q;
  s.nfree = 0;
  for (int i = 1; i <= t.nx + t.nmode; ++i)
    if (t.xfree[i]) {
      s.idx[++s.nfree] = static_cast<int16>(i);
      s.w[s.nfree] = 1 / t.xtyp[i];
    }
}

namespace {

// ---- start, loop and reports --------------------------------------------------------------------
// The residuals cannot be evaluated at the start.
void startfailure(nlestate& s) {
  const eqtables& t = s.q;
  if (s.q.opt.quietfailures) {
    conwrite("solver could not start\n");
    return;
  }
  std::string names, values;
  for (int i = 1; i <= t.nx; ++i) {
    addtoline(t.xname[i], 10, names);
    const real v = own(t, i, t.xvec);
    if (i == 1)
      addrealtoline(1, true, 10, values, v);
    else if (i == 2)
      addwholetoline(10, values, v - kelvin);
    else
      addrealtoline(4, true, 10, values, v);
  }
  if (s.il() == 0) {
    std::string head = "illegal start ";
    addwholetoline(3, head, s.q.opt.batch);
    addwholetoline(3, head, s.q.opt.mcdone);
    conwrite("\n" + head + "\n" + names + "\n" + values + "\n");
    s.raiseinfolevel = true;
    return;
  }
  conwrite("\n" + names + "\n" + values + "\n");
  bombout("nle", "illegal start", yourfault);
}

bool nlestart(nlestate& s) {
  const eqtables& t = s.q;
  s.method = s.q.opt.trustregion ? 1 : 0;
  s.logpath = s.q.opt.logroom && s.method == 0 && s.q.nsfcheck == 0;
  s.maxit = s.method == 0 ? 25 : 100;
  takefree(s);
  s.counter = s.linecount = 0;
  if (s.il() == 2) printnleheader(s);
  s.maxe = s.maxdx = 1;
  s.notgood = 0;
  s.done = false;
  s.esize = s.fsize = s.dxconverge = s.dxstop = s.overit = false;
  s.acc = inaccessible;
  if (!s.evaluate(t.xvec, s.J, s.e)) {
    startfailure(s);
    return false;
  }
  s.f = half2(s.e, s.nfree);
  if (s.method == 1)
    for (int k = 1; k <= s.nfree; ++k) {
      real gk = 0;
      for (int j = 1; j <= s.nfree; ++j) gk += s.e[j] * s.J[j][k];
      s.g[k] = gk;
    }
  s.delta = 1;
  return true;
}

int16 resultcode(const nlestate& s, int16 fail) {
  if (s.esize || s.fsize || s.dxconverge) return 0;
  if (s.dxstop) return 1;
  if (s.overit) return 2;
  if (fail > 0) return static_cast<int16>(fail + 2);
  return 10;
}

void report(const nlestate& s, int16 code, int16 fail) {
  const eqtables& t = s.q;
  if (code == 0) {
    const char* why = s.esize   ? "size of max residual (esize)"
                      : s.fsize ? "size of sum of squares of residual (fsize)"
                                : "step too small near solution (dxconverge)";
    putstr(1, why, 1, m13);
    return;
  }
  putstr(1, "No solution (" + wholestring(code) + "):", 1, m13);
  const char* reason;
  if (s.dxstop) {
    reason = "   step too small distant from solution (dxstop)";
  } else if (s.overit) {
    reason = "   too many iterations (overit)";
  } else {
    switch (fail) {
      case 1: reason = "   jacobian singular in steplength"; break;
      case 2: reason = "   too many iterations in finding interval in steplength"; break;
      case 3: reason = "   too many iterations in finding value in interval in steplength"; break;
      case 4: reason = "   sequence of not reduced (at accessible boundary) in steplength"; break;
      case 5: reason = "   slim too small (on edge looking out?)"; break;
      default: reason = "   shouldn't get here"; break;
    }
  }
  putstr(0, reason, 1, m13);
  putstr(0, "at which stage x was:", 1, m13);
  std::string names, values;
  for (int i = 1; i <= t.nx; ++i) {
    addtoline(t.xname[i], 10, names);
    addrealtoline(4, false, 10, values, own(t, i, t.xvec) - (i == 2 ? kelvin : 0));
  }
  putstr(0, names, 1, m13);
  putstr(0, values, 1, m13);
  if (t.nmode > 0) {
    names = values = std::string(20, ' ');
    for (int i = t.nx + 1; i <= t.nx + t.nmode; ++i) {
      addtoline(t.xname[i], 10, names);
      addrealtoline(4, false, 10, values, own(t, i, t.xvec) / std::sqrt(t.bulkatoms));
    }
    putstr(0, names, 1, m13);
    putstr(0, values, 1, m13);
  }
  putstr(0, std::string(54, '_'), 2, m13);
}

}  // namespace

}  // namespace solver

using namespace solver;

cubicroots cubicstep(real stepa, real fa, real slopea, real stepb, real fb, real slopeb) {
  // The cubic fa + p t + A t^2 + B t^3 on t = 0..1 through both points with
  // their slopes; its stationary points t map to stepa + h t.
  const real h = stepb - stepa;
  const real p = slopea * h;
  const real A = 3 * (fb - fa) - (2 * slopea + slopeb) * h;
  const real B = (slopea + slopeb) * h - 2 * (fb - fa);
  cubicroots t;
  if (A == 0 && B == 0) {
    t.t1 = t.t2 = -stepa;
  } else if (B == 0) {
    t.t1 = t.t2 = stepa - p * h / (2 * A);
  } else {
    const real D = 4 * A * A - 12 * p * B;
    if (D < 0) {
      t.t1 = t.t2 = -stepa;
    } else {
      t.t1 = stepa + h * (-2 * A - std::sqrt(D)) / (6 * B);
      t.t2 = stepa + h * (-2 * A + std::sqrt(D)) / (6 * B);
    }
  }
  return t;
}

namespace {

// One solve by the method the problem's options name.
nleresult solveonce(eqproblem& q, eqfunction f, sflimitfunction limits) {
  nlestate s(q, f, limits);
  if (!nlestart(s)) return nleresult{9, s.raiseinfolevel};
  eqtables& t = q;
  int16 fail = 0;
  for (bool finished = false; !finished && !s.overit;) {
    ++s.counter;
    s.overit = s.counter > s.maxit;
    real step = 0;
    fail = 0;
    bool done;
    if (s.method == 0) {
      done = steplength(s, step, fail);
    } else {
      done = trustregion(s, s.delta, fail);
      step = 1;
    }
    finished = fail > 0 || done;
    if (fail == 0) {
      if (!s.logpath) {
        for (int k = 1; k <= s.nfree; ++k) t.xvec[s.idx[k]] -= step * s.d[k];
      } else {
        s.trial = t.xvec;
        for (int k = 1; k <= s.nfree; ++k) s.trial[s.idx[k]] = stepto(s, k, step);
        t.xvec = s.trial;
      }
    }
    if (s.il() == 3) printnlex(s, 54);
  }
  const int16 code = resultcode(s, fail);
  if (s.il() >= 2) report(s, code, fail);
  return nleresult{code, false};
}

}  // namespace

nleresult nle(eqproblem& q, eqfunction f, sflimitfunction limits) {
  if (!q.opt.trustregion) return solveonce(q, f, limits);
  const eqvector start = q.xvec;
  const nleresult first = solveonce(q, f, limits);
  // The trust region can stall at a least f that is no solution (against a
  // limit, far from the root) where the line search of the steplength
  // method, from the same start, reaches the root: it gets that chance
  // before the solve counts as failed. A start that cannot be evaluated
  // fails alike for both.
  if (first.code == 0 || first.code == 9) return first;
  const eqvector reached = q.xvec;
  if (q.opt.infolevel >= 2)
    putstr(0, "trust region found no solution: the steplength method from the same start", 1, m13);
  q.xvec = start;
  q.opt.trustregion = false;
  const nleresult second = solveonce(q, f, limits);
  q.opt.trustregion = true;
  if (second.code == 0) return second;
  // Neither method solved it: the trust region's own result stands.
  q.xvec = reached;
  return first;
}

}  // namespace pg
