// Average pressure by weighted least squares. Each reaction of the set gives
// one pressure p_i at T; its uncertainty comes from the reaction's enthalpy
// (weight g_i = -1/dV_i) and activity term (h_i = R T g_i), so the
// covariance of the pressures is CP = g covh g + h covlnk h. With W = CP^-1:
// avP = sum(W p) / sum(W), sd = 1/sqrt(sum W), fit^2 = (p - avP)^T W (p - avP) / (n - 1)
// (the MSWD), sd scaled by the fit when the fit exceeds 1.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "numeric/numeric.hpp"
#include "reactions/rock.hpp"

namespace pg {

namespace {

constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;
constexpr real R = gasconstant;

// The tables of the average hold the reactions of an independent set, at most 20.
void checkreactioncount(const char* procname) {
  if (rl.nreact > maxindreact) bombout(procname, "more than " + wholestring(maxindreact) + " reactions", myfault);
}

// The pressures of the reactions at one temperature with their weights.
struct reactionpressures {
  int16 n = 0;
  real p[maxindreact + 1], g[maxindreact + 1], h[maxindreact + 1];
};

// p, g, h of every reaction at t; false when a reaction has no pressure in
// the P window. A reaction that crosses the window twice takes the crossing
// nearer the start value: the mean pressure of the reactions that cross once,
// or the middle of the window when all or none do.
bool pressuresat(real t, real xc, real xh, reactionpressures& ps) {
  ps.n = rl.nreact;
  rootpair s[maxindreact + 1];
  for (int16 i = 1; i <= ps.n; ++i) {
    reactionp(i, false, s[i], t, xc, xh);
    if (!inrange(findp, s[i].x1)) return false;
  }
  int nsingle = 0;
  real sum = 0;
  for (int i = 1; i <= ps.n; ++i)
    if (!inrange(findp, s[i].x2)) {
      ++nsingle;
      sum += s[i].x1;
    }
  const real p0 = nsingle > 0 && nsingle < ps.n ? sum / nsingle : curp;
  for (int i = 1; i <= ps.n; ++i) {
    real p = s[i].x1, dv = s[i].dgdp1;
    if (inrange(findp, s[i].x2) && std::fabs(s[i].x2 - p0) < std::fabs(p - p0)) {
      p = s[i].x2;
      dv = s[i].dgdp2;
    }
    ps.p[i] = p;
    ps.g[i] = -1 / dv;
    ps.h[i] = R * t * ps.g[i];
  }
  return true;
}

// The plain path: CP, its inverse and the weighted mean.
avpresult plainaverage(const reactionpressures& ps, const covmatrix& covh, const covmatrix& covlnk) {
  const int16 n = ps.n;
  covmatrix cp{}, w;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) cp[i][j] = ps.g[i] * covh[i][j] * ps.g[j] + ps.h[i] * covlnk[i][j] * ps.h[j];
  posdefinvert(cp, w, n);
  real s0 = 0, s1 = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      s0 += w[i][j];
      s1 += w[i][j] * ps.p[j];
    }
  if (!(s0 > 0)) return {};
  avpresult a;
  a.avp = s1 / s0;
  real q = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) q += (ps.p[i] - a.avp) * w[i][j] * (ps.p[j] - a.avp);
  // Q >= 0 in exact arithmetic; pressures that agree exactly may leave it a
  // rounding below 0.
  q = std::max<real>(q / (n - 1), 0);
  a.fit = std::sqrt(q);
  a.sd = 1 / std::sqrt(s0);
  if (a.fit > 1) a.sd *= a.fit;
  return a;
}

// The end-members with a non-zero coefficient in some reaction, in order.
int16 usedendmembers(int16* used) {
  int16 m = 0;
  for (int e = 1; e <= rl.nem; ++e)
    for (int i = 1; i <= rl.nreact; ++i)
      if (r[i][e] != 0) {
        used[++m] = static_cast<int16>(e);
        break;
      }
  return m;
}

// The design matrix B in svdu: rows 1..m the enthalpies of the used
// end-members, through the square root S of their covariance (S S = cov,
// from its singular value decomposition); rows m+1..2m their ln a.
void designmatrix(const reactionpressures& ps, const int16* used, int16 m) {
  static real s[maxem + 1][maxem + 1];
  for (int a = 1; a <= m; ++a)
    for (int b = 1; b <= m; ++b) svdu[a][b] = cov[used[a]][used[b]];
  svd(m, m);
  for (int a = 1; a <= m; ++a)
    for (int b = 1; b <= m; ++b) {
      real sum = 0;
      for (int k = 1; k <= m; ++k) sum += svdu[a][k] * std::sqrt(svdw[k]) * svdv[b][k];
      s[a][b] = sum;
    }
  for (int a = 1; a <= m; ++a)
    for (int i = 1; i <= ps.n; ++i) {
      real sum = 0;
      for (int b = 1; b <= m; ++b) sum += s[a][b] * r[i][used[b]];
      svdu[a][i] = sum * ps.g[i];
      svdu[m + a][i] = std::sqrt(varlna[used[a]]) * r[i][used[a]] * ps.h[i];
    }
}

void diagnosticsheader(const lsqfit& f, int16 n, int16 m, real limit) {
  putstr(0, "corresponding average P", 1, mcol);
  line1 = "     ";
  addtoline("avP", 7, line1);
  addtoline("sd", 7, line1);
  addtoline("fit", 6, line1);
  putstr(1, line1, 1, mcol);
  line1.clear();
  addtoline("lsq", -5, line1);
  addrealtoline(2, true, 7, line1, f.avp);
  addrealtoline(2, true, 7, line1, f.sd);
  addrealtoline(2, true, 6, line1, f.fit);
  putstr(0, line1, 2, mcol);
  putstr(0, "diagnostics on this average P", 2, mcol);
  putstr(0, "for 95% confidence, fit (= sd(fit) = sqrt(MSWD)) < " + realstring(2, true, limit) + " (but larger may be OK)",
         2, mcol);
  const std::string influential = realstring(2, true, static_cast<real>(n) / m);
  putstr(0, "column:", 1, mcol);
  putstr(0, "1-3: result of doubling the uncertainty on ln a.", 1, mcol);
  putstr(0, "4-5: e* and hat for ln(activity) of end-members", 0, mcol);
  putstr(0, "hat >" + influential + " influential.", 1, mcol);
  putstr(0, "6-7: observed and calculated activities of endmembers.", 1, mcol);
  putstr(0, "8-9: e* and hat for enthalpies of end-members", 1, mcol);
  line1.clear();
  addtoline("", 8, line1);
  const char* heads[] = {"P", "sd", "fit", "e*", "hat", "a(obs)", "a(calc)", "e*", "hat"};
  const int widths[] = {7, 7, 7, 7, 6, 10, 10, 7, 6};
  for (int k = 0; k < 9; ++k) addtoline(heads[k], widths[k], line1);
  putstr(1, line1, 1, mcol);
}

// One row per used end-member: doubling its ln a uncertainty, the e* and hat
// of its ln a and of its enthalpy, and its activity as observed and as the
// fit would have it.
void diagnosticsrows(const lsqfit& f, const int16* used, int16 n, int16 m) {
  for (int16 a = 1; a <= m; ++a) {
    const int16 k = used[a];
    const int16 j = static_cast<int16>(m + a);
    const avpresult d = doubled(f, j, n);
    const real acalc = std::exp(std::log(rl.act[k]) + std::sqrt(varlna[k]) * f.e[j]);
    line1.clear();
    addtoline(rl.emname[k], 8, line1);
    addrealtoline(2, true, 7, line1, d.avp);
    addrealtoline(2, true, 7, line1, d.sd);
    addrealtoline(2, true, 7, line1, d.fit);
    addrealtoline(1, true, 7, line1, f.e[j]);
    addrealtoline(2, true, 6, line1, f.hat[j]);
    addrealtoline(3, false, 10, line1, rl.act[k]);
    addrealtoline(3, false, 10, line1, acalc);
    addrealtoline(2, true, 7, line1, f.e[a]);
    addrealtoline(2, true, 6, line1, f.hat[a]);
    putstr(0, line1, 1, mcol);
  }
}

// The diagnostics path: the same average through the design matrix, with
// the table of diagnostics.
avpresult diagnosedaverage(const reactionpressures& ps, real limit) {
  static int16 used[maxem + 1];
  const int16 m = usedendmembers(used);
  designmatrix(ps, used, m);
  static lsqfit f;
  lsqdiagnostics(static_cast<int16>(2 * m), ps.n, ps.p, f);
  if (!f.ok) return {};
  diagnosticsheader(f, ps.n, m, limit);
  diagnosticsrows(f, used, ps.n, m);
  putstr(1, "|e*| >2.5 suspect?  hat >" + realstring(2, true, static_cast<real>(ps.n) / m) + " influential?", 1, mcol);
  return {f.avp, f.sd, f.fit};
}

}  // namespace

void posdefinvert(const covmatrix& a, covmatrix& ainv, int16 n) {
  ainv = a;
  if (!cholfactor(ainv, n)) bombout("posdefinvert", "sqrt negative", yourfault);
  cholinverse(ainv, n);
}

void reactioncov(covmatrix& covh, covmatrix& covlnk) {
  const int16 n = rl.nreact;
  checkreactioncount("reactioncov");
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) {
      real h = 0, k = 0;
      for (int e = 1; e <= rl.nem; ++e) {
        if (r[i][e] == 0) continue;
        k += r[i][e] * varlna[e] * r[j][e];
        for (int f = 1; f <= rl.nem; ++f)
          if (r[j][f] != 0) h += r[i][e] * cov[e][f] * r[j][f];
      }
      if (scr.justrelu == yes) h = 0.001L;
      covh[i][j] = covh[j][i] = h;
      covlnk[i][j] = covlnk[j][i] = k;
    }
}

real fitlimit(int16 n) {
  static const real limits[] = {1.96L, 1.73L, 1.61L, 1.54L, 1.49L, 1.45L, 1.42L, 1.39L, 1.37L, 1.35L};
  return n >= 2 && n <= 11 ? limits[n - 2] : 1.34L;
}

avpresult calcavP(bool quiet, real xh, real xc, real t, bool sayoutside) {
  checkreactioncount("calcavP");
  const real limit = fitlimit(rl.nreact);
  reactionpressures ps;
  if (!pressuresat(t, xc, xh, ps)) {
    if (sayoutside) putstr(1, "cannot be calculated - not all in range .. . ", 1, mcl);
    return {};
  }
  calcvarlna();
  covmatrix covh, covlnk;
  reactioncov(covh, covlnk);
  if (!quiet && std::fabs(t - tlist[ntlist / 2 + 1]) < 1) return diagnosedaverage(ps, limit);
  return plainaverage(ps, covh, covlnk);
}

void lsqdiagnostics(int16 nrows, int16 n, const real* p, lsqfit& f) {
  svd(nrows, n);
  real smax = 0;
  for (int k = 1; k <= n; ++k) smax = std::max(smax, svdw[k]);
  // Per kept singular value s_k: (sum_i Y_ik)/s_k and (sum_i Y_ik p_i)/s_k,
  // so that z = (B+)^T 1 and y = (B+)^T p with B+ = Y diag(1/s) X^T.
  bool keep[maxindreact + 1];
  real v1[maxindreact + 1], vp[maxindreact + 1];
  for (int k = 1; k <= n; ++k) {
    keep[k] = svdw[k] > 1e-12L * smax;
    v1[k] = vp[k] = 0;
    if (!keep[k]) continue;
    for (int i = 1; i <= n; ++i) {
      v1[k] += svdv[i][k];
      vp[k] += svdv[i][k] * p[i];
    }
    v1[k] /= svdw[k];
    vp[k] /= svdw[k];
  }
  static real z[maxlsqrows + 1], y[maxlsqrows + 1];
  real szz = 0, szy = 0, syy = 0;
  for (int j = 1; j <= nrows; ++j) {
    z[j] = y[j] = f.hx[j] = 0;
    for (int k = 1; k <= n; ++k) {
      if (!keep[k]) continue;
      z[j] += svdu[j][k] * v1[k];
      y[j] += svdu[j][k] * vp[k];
      f.hx[j] += svdu[j][k] * svdu[j][k];
    }
    szz += z[j] * z[j];
    szy += z[j] * y[j];
    syy += y[j] * y[j];
  }
  f.ok = szz > 0;
  if (!f.ok) return;
  f.szz = szz;
  f.avp = szy / szz;
  f.q = std::max<real>(syy - szy * f.avp, 0);
  f.fit = std::sqrt(f.q / (n - 1));
  f.sd = 1 / std::sqrt(szz);
  if (f.fit > 1) f.sd *= f.fit;
  for (int j = 1; j <= nrows; ++j) {
    f.c[j] = z[j] / szz;
    f.hat[j] = f.c[j] * z[j];
    f.e[j] = f.avp * z[j] - y[j];
  }
}

avpresult doubled(const lsqfit& f, int16 j, int16 n) {
  constexpr real factor = 2;
  const real phi = 1 / (1 / (1 - factor * factor) + f.hat[j] - f.hx[j]);
  avpresult d;
  d.avp = f.avp - phi * f.e[j] * f.c[j];
  d.fit = std::sqrt(std::max<real>(f.q + phi * f.e[j] * f.e[j], 0) / (n - 1));
  d.sd = std::sqrt(1 / f.szz - phi * f.c[j] * f.c[j]);
  if (d.fit > 1) d.sd *= d.fit;
  return d;
}

}  // namespace pg
