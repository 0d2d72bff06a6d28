// The trust-region method of the equation solver. Each iteration takes the
// damped least-squares step d(v) = (J^T J + v I)^-1 J^T e from the singular
// value decomposition J = U diag(w) V^T:
//   q_i = 1/(w_i^2 + v),  p_i = w_i z_i q_i (z = U^T e),  d = V p,
// with the damping v chosen so that |p| is the wanted length h. It tries the
// Gauss-Newton step (v = 0), then the step of the trust length kept from the
// last iteration, and otherwise shortens or interpolates the length until
// the ratio of the actual to the predicted fall of f = 1/2 |e|^2 is above
// 0.25 or f stops falling along the path. A singular value of 0 takes no
// part in the step. The unknowns move by d with multiplier 1 (in nle).
#include <cmath>
#include <memory>

#include "common/io.hpp"
#include "numeric/nlestate.hpp"
#include "numeric/numeric.hpp"

namespace pg::solver {

namespace {

constexpr bitset m13 = mconsole | mout | mlog;

void decompose(trframe& fr, nlework& work, const eqmatrix& J, const eqvector& e, int n) {
  eqmatrix &svdu = work.U, &svdv = work.V;
  eqvector& svdw = work.w;
  fr.n = n;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      svdu[i][j] = J[i][j];
      fr.J0[i][j] = J[i][j];
    }
  svd(svdu, svdw, svdv, static_cast<int16>(n), static_cast<int16>(n));
  for (int j = 1; j <= n; ++j) {
    fr.w[j] = svdw[j];
    real zj = 0;
    for (int i = 1; i <= n; ++i) zj += svdu[i][j] * e[i];
    fr.z[j] = zj;
  }
  // |J^+ e|, the length of the Gauss-Newton step; a singular value of 0.001
  // or less makes it 1000.
  real sum = 0;
  for (int j = 1; j <= n; ++j) {
    if (fr.w[j] <= 0.001L) {
      sum = 1e6L;
      break;
    }
    sum += (fr.z[j] / fr.w[j]) * (fr.z[j] / fr.w[j]);
  }
  fr.gnlen = std::sqrt(sum);
}

// n(v) = |p(v)| and S(v) = sum p_i^2 q_i (dn/dv = -S/n) over w_i > 0.
struct pathpoint {
  real n = 0, S = 0;
};
pathpoint along(const nlestate& s, real v) {
  const trframe& fr = s.fr;
  pathpoint pt;
  real n2 = 0;
  for (int i = 1; i <= fr.n; ++i) {
    if (!(fr.w[i] > 0)) continue;
    const real q = 1 / (fr.w[i] * fr.w[i] + v);
    const real p = fr.w[i] * fr.z[i] * q;
    n2 += p * p;
    pt.S += p * p * q;
  }
  pt.n = std::sqrt(n2);
  return pt;
}

// Newton on 1/n(v) - 1/h from v = 0, whose derivative by v is S/n^3.
real findv(nlestate& s, real h) {
  if (!(along(s, 0).n > 0)) return 0;  // no step in any direction
  real v = 0;
  for (int pass = 1; pass <= 25; ++pass) {
    const pathpoint pt = along(s, v);
    const real phi = 1 / pt.n - 1 / h;
    v -= phi / (pt.S / (pt.n * pt.n * pt.n));
    if (std::fabs(h - pt.n) < 1e-5L) return v;
  }
  bombout("findv in nle", "iteration did not converge", myfault);
}

void dampedstep(nlestate& s, real v) {
  trframe& fr = s.fr;
  for (int k = 1; k <= fr.n; ++k) s.d[k] = 0;
  for (int i = 1; i <= fr.n; ++i) {
    if (!(fr.w[i] > 0)) continue;
    const real p = fr.w[i] * fr.z[i] / (fr.w[i] * fr.w[i] + v);
    for (int k = 1; k <= fr.n; ++k) s.d[k] += fr.V[k][i] * p;
  }
}

// The step of length h (the Gauss-Newton step when h is gnlen) in s.d; its
// step limit, above 1 when the whole step stays inside the limits.
real stepforlength(nlestate& s, real& v, real h) {
  trframe& fr = s.fr;
  v = h == fr.gnlen ? 0 : findv(s, h);
  dampedstep(s, v);
  real slim = 0;
  findlimit(s, slim, s.acc);
  return slim;
}

// Actual over predicted fall of f, -1 when f rose. The predicted fall of
// the linear model, f0 - 1/2 |e - J d|^2, is 1/2 |J d|^2 + v |d|^2.
real stepratio(nlestate& s, real f0, real f1, real v) {
  trframe& fr = s.fr;
  if (f1 > f0) return -1;
  if (!(f0 > 0)) return 0;  // nothing left to fall
  real jd2 = 0, d2 = 0;
  for (int j = 1; j <= fr.n; ++j) {
    real jd = 0;
    for (int k = 1; k <= fr.n; ++k) jd += fr.J0[j][k] * s.d[k];
    jd2 += jd * jd;
    d2 += s.d[j] * s.d[j];
  }
  const real predicted = jd2 / (2 * f0) + v * d2 / f0;
  if (!(predicted > 0)) return 0;  // a zero step
  return (1 - f1 / f0) / predicted;
}

// df/dh along the path at length h: with u = dd/dh = (h/S) V (w q^2 z),
// -u.g, g the gradient J^T e at the start of the call.
real lengthslope(nlestate& s, real v, real h) {
  trframe& fr = s.fr;
  const real S = along(s, v).S;
  if (!(S > 0)) return 0;
  real result = 0;
  for (int k = 1; k <= fr.n; ++k) {
    real u = 0;
    for (int j = 1; j <= fr.n; ++j) {
      if (!(fr.w[j] > 0)) continue;
      const real q = 1 / (fr.w[j] * fr.w[j] + v);
      u += fr.V[k][j] * fr.w[j] * q * q * fr.z[j];
    }
    result -= h / S * u * s.g[k];
  }
  return result;
}

// One line of the iteration table: f, the length and damping (v -1: not
// applicable; v 0: the Gauss-Newton step), a mark and x (a ratio, a step
// limit or a slope).
void printtrline(nlestate& s, char c1, char c2, real x, real v, real h, real f) {
  line1 = s.il() > 2 ? std::string(1, c1) : std::string(" ");
  if (f == 0)
    addtoline("", 10, line1);
  else
    addrealtoline(4, false, 10, line1, f);
  if (v > 0) {
    addrealtoline(4, false, 10, line1, h);
    addrealtoline(4, false, 10, line1, v);
  } else if (v == -1) {
    if (h == 0)
      addtoline("", 10, line1);
    else
      addrealtoline(4, false, 10, line1, h);
    addtoline("", 10, line1);
  } else {
    addtoline("", 10, line1);
    addtoline("G-N", 10, line1);
  }
  addtoline(std::string(1, c2), 3, line1);
  if (x == 0)
    addtoline("", 10, line1);
  else if (x == -1)
    addtoline("inc", 10, line1);
  else
    addrealtoline(4, false, 10, line1, x);
  if (f > 0) {
    addrealtoline(4, false, 10, line1, s.maxe);
    if (s.maxdx == 100)
      addtoline("", 10, line1);
    else
      addrealtoline(4, false, 10, line1, s.maxdx);
  }
  putstr(0, line1, 1, m13);
}
void traceline(nlestate& s, char c1, char c2, real x, real v, real h, real f) {
  if (s.il() > 2) printtrline(s, c1, c2, x, v, h, f);
}

// The working values of one iteration: the current candidate (length h,
// damping v, its f1), and how the iteration has gone.
struct triter {
  real f0 = 0, h = 0, v = 0, f1 = 0, rho = 0, dfdh = 0;
  real slimgn = 0, slimtr = -1;
  bool gntried = false, fulltried = false, accept = false, toomany = false, halvingfailed = false;
};

real evaluate(nlestate& s, int tag) {
  real f = 0, slope = 0;
  s.done = fn(s, f, slope, tag, 1);
  return f;
}

void gaussnewton(nlestate& s, triter& it) {
  trframe& fr = s.fr;
  if (fr.gnlen > 1) {
    traceline(s, '0', ' ', 0, -1, fr.gnlen, it.f0);
    fr.gnlen = 1;
    return;
  }
  it.slimgn = stepforlength(s, it.v, fr.gnlen);
  traceline(s, '0', 's', it.slimgn, -1, fr.gnlen, it.f0);
  if (!(it.slimgn > 1)) return;
  it.gntried = it.fulltried = true;
  it.h = fr.gnlen;
  it.f1 = evaluate(s, 1);
  it.rho = stepratio(s, it.f0, it.f1, 0);
  it.accept = it.rho > 0.25L;
  traceline(s, 'g', ' ', it.rho, 0, fr.gnlen, it.f1);
}

void trustlength(nlestate& s, triter& it, real& delta) {
  trframe& fr = s.fr;
  if (delta > fr.gnlen) {
    delta = fr.gnlen;
    it.slimtr = -1;
    return;
  }
  it.h = delta;
  it.slimtr = stepforlength(s, it.v, it.h);
  if (it.slimtr < 1) traceline(s, 'o', 's', it.slimtr, -1, 0, 0);
  if (!(it.slimtr > 1)) return;
  it.fulltried = true;
  it.f1 = evaluate(s, 0);
  it.rho = stepratio(s, it.f0, it.f1, it.v);
  it.dfdh = lengthslope(s, it.v, it.h);
  it.accept = it.dfdh <= 0 && it.rho > 0.25L;
}

// No whole step fitted: halve the length until one does and evaluate it.
void firstinside(nlestate& s, triter& it) {
  trframe& fr = s.fr;
  if (it.slimtr > 0)
    it.h /= 2;
  else if (it.slimgn > 0)
    it.h = fr.gnlen / 2;
  else
    it.h = 1;
  for (int pass = 1;; ++pass) {
    const real slim = stepforlength(s, it.v, it.h);
    traceline(s, '1', 's', slim, -1, 0, 0);
    if (pass == 10) {
      it.toomany = true;
      return;
    }
    if (slim > 1.001L) break;
    it.h /= 2;
  }
  it.f1 = evaluate(s, 2);
  traceline(s, 'h', ' ', stepratio(s, it.f0, it.f1, it.v), it.v == 0 ? -1 : it.v, it.h, it.f1);
}

// After a step that was not accepted while f still falls along the path.
void halve(nlestate& s, triter& it) {
  for (int pass = 1; pass <= 5; ++pass) {
    it.h /= 2;
    const real slim = stepforlength(s, it.v, it.h);
    if (!(slim > 1.001L)) continue;
    it.f1 = evaluate(s, 3);
    if (s.done) return;
    it.rho = stepratio(s, it.f0, it.f1, it.v);
    it.accept = it.rho > 0.25L;
    it.dfdh = lengthslope(s, it.v, it.h);
    traceline(s, 'q', 'g', it.dfdh, it.v, it.h, it.f1);
    if (it.accept || it.dfdh > 0) return;
  }
  it.halvingfailed = true;
}

// Between the lower end (hb, vb, fb, dfdhb), where f falls along the path,
// and the candidate above it, where it rises: the length of the cubic's
// minimum, kept off the ends; then the better of it and the two ends.
void interpolate(nlestate& s, triter& it, real hb, real vb, real fb, real dfdhb) {
  const cubicroots t = cubicstep(it.h, it.f1, it.dfdh, hb, fb, dfdhb);
  real tnew = 0, fc = 0;
  if (hb <= t.t1 && t.t1 <= it.h)
    tnew = t.t1;
  else if (hb <= t.t2 && t.t2 <= it.h)
    tnew = t.t2;
  if (tnew > 0) {
    const real W = it.h - hb;
    if (it.f1 > fb)
      tnew = std::min(std::max(tnew, hb + 0.1L * W), hb + 0.5L * W);
    else
      tnew = std::min(std::max(tnew, it.h - 0.5L * W), it.h - 0.1L * W);
    real vc = 0;
    if (stepforlength(s, vc, tnew) > 1) {
      fc = evaluate(s, 5);
      it.h = tnew;
      it.v = vc;
      it.f1 = fc;
      traceline(s, 'i', ' ', stepratio(s, it.f0, fc, vc), vc, tnew, fc);
    } else {
      tnew = 0;
    }
  }
  if (tnew > 0 && fc <= fb) return;
  if (fb < it.f1) {
    it.h = hb;
    it.v = vb;
  }
  dampedstep(s, it.v);
  it.f1 = evaluate(s, 6);
}

// f rises along the path at h: shorter lengths until it falls at the lower
// end hb, then a cubic between the two ends.
void bracket(nlestate& s, triter& it) {
  real hb = it.h, vb = 0, fb = 0, dfdhb = 0;
  bool stopped = false, lowerevaluated = false;
  for (int pass = 1; pass <= 5 && !stopped; ++pass) {
    hb /= 2;
    lowerevaluated = false;
    const real slimb = stepforlength(s, vb, hb);
    if (!(slimb > 1)) continue;
    fb = evaluate(s, 4);
    lowerevaluated = true;
    if (s.done) break;
    dfdhb = lengthslope(s, vb, hb);
    traceline(s, 's', 'g', dfdhb, vb, hb, fb);
    if (dfdhb <= 0) {
      stopped = true;
    } else {  // the upper end moves down
      it.f1 = fb;
      it.h = hb;
      it.v = vb;
      it.dfdh = dfdhb;
    }
  }
  if (s.done && lowerevaluated) {
    it.f1 = fb;
    it.v = vb;
    it.h = hb;
  } else if (!stopped) {
    // Five passes without a fall: the last step evaluated, the upper end,
    // rebuilt and evaluated again when a later length was not.
    if (!lowerevaluated) {
      dampedstep(s, it.v);
      it.f1 = evaluate(s, 6);
    }
  } else {
    interpolate(s, it, hb, vb, fb, dfdhb);
  }
}

// Steps after the Gauss-Newton trial; false ends the iteration.
void shorter(nlestate& s, triter& it, real& delta) {
  trustlength(s, it, delta);
  if (it.accept || s.done) return;
  if (it.gntried) it.dfdh = lengthslope(s, it.v, it.h);
  if (!it.fulltried) {
    firstinside(s, it);
    if (it.toomany || s.done) return;
  }
  it.dfdh = lengthslope(s, it.v, it.h);
  if (it.dfdh <= 0) {
    traceline(s, 'z', 'g', it.dfdh, -1, 0, 0);
    it.rho = stepratio(s, it.f0, it.f1, it.v);
    it.accept = it.rho > 0.25L;
    if (it.accept) return;
    halve(s, it);
    if (it.halvingfailed || it.accept || s.done) return;
  }
  bracket(s, it);
}

}  // namespace

bool trustregion(nlestate& s, real& delta, int16& fail) {
  s.done = false;
  if (s.il() > 2) printnleheader(s);
  decompose(s.fr, s.q.work, s.J, s.e, s.nfree);
  triter it;
  it.f0 = it.f1 = s.f;
  gaussnewton(s, it);
  if (!it.accept && !s.done) shorter(s, it, delta);
  delta = it.h;
  s.f = it.f1;
  if (s.il() == 2) printtrline(s, ' ', ' ', stepratio(s, it.f0, it.f1, it.v), it.v, delta, it.f1);
  fail = it.toomany ? 2 : it.halvingfailed ? 1 : 0;
  return s.done;
}

pathpointof interpolatefor(eqproblem& q, eqfunction f, const eqmatrix& J, const eqvector& e, pathpointof lower,
                           pathpointof upper) {
  nlestate s(q, f, nullptr);
  takefree(s);
  s.e = e;
  s.f = 0;
  for (int k = 1; k <= s.nfree; ++k) s.f += e[k] * e[k] / 2;
  decompose(s.fr, q.work, J, e, s.nfree);
  triter it;
  it.f0 = s.f;
  it.h = upper.h;
  it.v = upper.v;
  it.f1 = upper.f;
  it.dfdh = upper.dfdh;
  interpolate(s, it, lower.h, lower.v, lower.f, lower.dfdh);
  return pathpointof{it.h, it.v, it.f1, 0};
}

real findvfor(const eqmatrix& J, const eqvector& e, int n, real h) {
  const auto q = std::make_unique<eqproblem>();
  nlestate s(*q, nullptr, nullptr);
  decompose(s.fr, q->work, J, e, n);
  return findv(s, h);
}

}  // namespace pg::solver
