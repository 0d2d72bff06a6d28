// Average pressure by generalised least squares. Each reaction of the set
// has the residual r_i(P) = dG_i(P, T) + RT ln K_i, and the errors of the
// residuals the covariance C = nu cov(H) nu' + (RT)^2 nu var(ln a) nu'; the
// average is the P that minimises r' C^-1 r, its sd and fit those of that
// least squares. Linearised at a pressure x, reaction i is the datum
// p_i = x - r_i(x)/dV_i(x) = P + its error, with weight g_i = -1/dV_i(x)
// per kJ of enthalpy and h_i = RT g_i per unit of ln K, so the covariance
// of the data is CP = g covh g + h covlnk h and, with W = CP^-1:
// avP = sum(W p) / sum(W), sd = 1/sqrt(sum W), fit^2 = (p - avP)^T W (p - avP) / (n - 1)
// (the MSWD), sd scaled by the fit when the fit exceeds 1. The first
// average takes each reaction at its own pressure (r_i = 0 there); the
// reactions are then linearised again at the average until the average
// formed there is that pressure (Gauss-Newton, kept safe by bracketing).
// Where every dG is linear in P the first average is already the least
// squares; where reactions are curved it also makes the average the same
// for every independent set of the same end-members. A null reaction of
// the set (dG 0 at every P and T) is a datum too: its misclosure, 0, is
// one value its error can take, so it counts among the n data of the fit.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "numeric/numeric.hpp"
#include "reactions/rock.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;
constexpr real R = gasconstant;

// The tables of the average hold the reactions of an independent set, at most 20.
void checkreactioncount(const char* procname) {
  if (rl.nreact > maxindreact) bombout(procname, "more than " + wholestring(maxindreact) + " reactions", myfault);
}

// The reactions at one temperature as data: p_i where the line of dG_i at
// its linearisation meets 0, with their weights.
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

// The reactions linearised at x (kbar): p_i = x - dG_i(x)/dV_i(x), dG
// with its RT ln K, and g_i = -1/dV_i(x); false where a dV_i is 0 there
// (no line to follow). The numbers of the search for each reaction's
// pressure, each end-member's Gibbs energy taken once; that search left
// the fluid's fractions in their rows.
bool linearisedat(real x, real t, real xc, real xh, reactionpressures& ps) {
  dg0result d[maxindreact + 1];
  calcdg0all(ps.n, x, t, d);
  for (int16 i = 1; i <= ps.n; ++i) {
    real lnK;
    calclnk(i, lnK, x, t, xc, xh);
    const real dv = d[i].dGdP, dg = d[i].dG0 + R * t * lnK;
    if (!std::isfinite(dv) || dv == 0 || !std::isfinite(dg)) return false;
    ps.p[i] = x - dg / dv;
    ps.g[i] = -1 / dv;
    ps.h[i] = R * t * ps.g[i];
  }
  return true;
}

// An average of the data as linearised at one pressure: ok is false when
// none can be formed (no weight left).
struct trial {
  bool ok = false;
  avpresult a;
};

// The plain path: CP, its inverse and the weighted mean; false when CP is
// not positive definite. nzero null reactions, whose errors no reaction of
// the set shares, add data of misfit 0.
bool plainaverage(const reactionpressures& ps, const covmatrix& covh, const covmatrix& covlnk, int16 nzero,
                  trial& out) {
  const int16 n = ps.n;
  covmatrix cp{}, w;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) cp[i][j] = ps.g[i] * covh[i][j] * ps.g[j] + ps.h[i] * covlnk[i][j] * ps.h[j];
  if (!posdefinvert(cp, w, n)) return false;
  out = {};
  avpresult& a = out.a;
  real s0 = 0, s1 = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      s0 += w[i][j];
      s1 += w[i][j] * ps.p[j];
    }
  if (!(s0 > 0)) return true;
  out.ok = true;
  a.avp = s1 / s0;
  real q = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) q += (ps.p[i] - a.avp) * w[i][j] * (ps.p[j] - a.avp);
  // Q >= 0 in exact arithmetic; pressures that agree exactly may leave it a
  // rounding below 0.
  q = std::max<real>(q / (n + nzero - 1), 0);
  a.fit = std::sqrt(q);
  a.sd = 1 / std::sqrt(s0);
  if (a.fit > 1) a.sd *= a.fit;
  return true;
}

// The columns of the least squares on the design matrix: each reaction of
// the set is the datum p_i = P + its errors (weights g, h), each null
// reaction in use the datum 0 = its errors, its dG not changing with P (a
// coefficient of 0 for P). A column scaled with its datum leaves the fit as
// it is: the null columns take the mean g of the others, to stand in the
// same units. A null reaction in use whose errors no reaction of the set
// shares would add a column that changes nothing but the degrees of
// freedom: it is counted in nzero instead.
struct lsqcolumns {
  int16 n = 0, nzero = 0;
  real t = 0;  // K
  const int16* nu[maxindreact + 1];
  real g[maxindreact + 1], h[maxindreact + 1], coef[maxindreact + 1], data[maxindreact + 1];
};

// Whether the errors of null reaction nu are correlated with those of some
// reaction 1..n at t: one that is not changes nothing.
bool correlated(const int16* nu, int16 n, real t) {
  for (int i = 1; i <= n; ++i) {
    real c = 0, size = 0;
    for (int e = 1; e <= rl.nem; ++e) {
      if (nu[e] == 0) continue;
      const real k = (R * t) * (R * t) * nu[e] * varlna[e] * r[i][e];
      c += k;
      size += std::fabs(k);
      for (int f = 1; f <= rl.nem; ++f) {
        c += nu[e] * cov[e][f] * r[i][f];
        size += std::fabs(nu[e] * cov[e][f] * r[i][f]);
      }
    }
    if (std::fabs(c) > 1e-12L * size) return true;
  }
  return false;
}

// The weights and data of the columns from the reactions linearised as ps.
void weigh(lsqcolumns& cols, const reactionpressures& ps) {
  real gsum = 0;
  for (int16 i = 1; i <= ps.n; ++i) {
    cols.g[i] = ps.g[i];
    cols.h[i] = ps.h[i];
    cols.data[i] = ps.p[i];
    gsum += std::fabs(ps.g[i]);
  }
  const real gnull = gsum / ps.n, hnull = R * cols.t * gnull;
  for (int16 i = static_cast<int16>(ps.n + 1); i <= cols.n; ++i) {
    cols.g[i] = gnull;
    cols.h[i] = hnull;
  }
}

lsqcolumns columnsof(const reactionpressures& ps, real t) {
  lsqcolumns cols;
  cols.t = t;
  for (int16 i = 1; i <= ps.n; ++i) {
    cols.nu[i] = r[i];
    cols.coef[i] = 1;
  }
  cols.n = ps.n;
  for (int16 k = 1; k <= avnull.n; ++k) {
    if (!nullinuse(avnull.r[k])) continue;
    if (cols.n == maxindreact || !correlated(avnull.r[k], ps.n, t)) {
      ++cols.nzero;
      continue;
    }
    ++cols.n;
    cols.nu[cols.n] = avnull.r[k];
    cols.coef[cols.n] = 0;
    cols.data[cols.n] = 0;
  }
  weigh(cols, ps);
  return cols;
}

// The part of the design matrix that does not change with the
// linearisation: for the m used end-members (those with a non-zero
// coefficient in some column, in order), hrow[a][i] the enthalpy errors of
// column i per unit of its weight g, through the square root S of their
// covariance (S S = cov, from its singular value decomposition), and
// lrow[a][i] its ln a errors per unit of h. With justrelu every reaction's
// enthalpy has the variance 0.001, correlated 1 with every other's: one
// shared datum, spread evenly over the m rows.
struct designbase {
  int16 m = 0;
  int16 used[maxem + 1];
  real hrow[maxem + 1][maxindreact + 1], lrow[maxem + 1][maxindreact + 1];
};

void formbase(const lsqcolumns& cols, designbase& d) {
  d.m = 0;
  for (int e = 1; e <= rl.nem; ++e)
    for (int i = 1; i <= cols.n; ++i)
      if (cols.nu[i][e] != 0) {
        d.used[++d.m] = static_cast<int16>(e);
        break;
      }
  const int16 m = d.m;
  static real s[maxem + 1][maxem + 1];
  const bool shared = scr.justrelu == yes;
  if (!shared) {
    for (int a = 1; a <= m; ++a)
      for (int b = 1; b <= m; ++b) svdu[a][b] = cov[d.used[a]][d.used[b]];
    svd(m, m);
    for (int a = 1; a <= m; ++a)
      for (int b = 1; b <= m; ++b) {
        real sum = 0;
        for (int k = 1; k <= m; ++k) sum += svdu[a][k] * std::sqrt(svdw[k]) * svdv[b][k];
        s[a][b] = sum;
      }
  }
  for (int a = 1; a <= m; ++a)
    for (int i = 1; i <= cols.n; ++i) {
      if (shared) {
        d.hrow[a][i] = std::sqrt(0.001L / m);
      } else {
        real sum = 0;
        for (int b = 1; b <= m; ++b) sum += s[a][b] * cols.nu[i][d.used[b]];
        d.hrow[a][i] = sum;
      }
      d.lrow[a][i] = std::sqrt(varlna[d.used[a]]) * cols.nu[i][d.used[a]];
    }
}

// The design matrix B in svdu: rows 1..m the enthalpies of the used
// end-members, rows m+1..2m their ln a, column i scaled by its weights.
void designmatrix(const lsqcolumns& cols, const designbase& d) {
  for (int a = 1; a <= d.m; ++a)
    for (int i = 1; i <= cols.n; ++i) {
      svdu[a][i] = d.hrow[a][i] * cols.g[i];
      svdu[d.m + a][i] = d.lrow[a][i] * cols.h[i];
    }
}

// A direction the design leaves out (a singular value of 0) is a
// combination of the data with no uncertainty. It does no harm where the
// data agree along it exactly (two reactions that are one, a null reaction
// that carries nothing); where it would fix the pressure or contradict it,
// no average can weigh it: the run stops naming its reactions.
void checkcombinations(const lsqcolumns& cols) {
  real smax = 0;
  for (int k = 1; k <= cols.n; ++k) smax = std::max(smax, svdw[k]);
  for (int k = 1; k <= cols.n; ++k) {
    if (svdw[k] > 1e-12L * smax) continue;
    real ca = 0, na = 0, cb = 0, nb = 0;
    for (int i = 1; i <= cols.n; ++i) {
      ca += svdv[i][k] * cols.coef[i];
      na += std::fabs(svdv[i][k] * cols.coef[i]);
      cb += svdv[i][k] * cols.data[i];
      nb += std::fabs(svdv[i][k] * cols.data[i]);
    }
    if (std::fabs(ca) <= 1e-9L * na && std::fabs(cb) <= 1e-9L * nb) continue;
    std::string names;
    int16 count = 0;
    for (int16 i = 1; i <= cols.n; ++i) {
      if (!(std::fabs(svdv[i][k]) > 1e-6L)) continue;
      const std::string text = reactiontext("", cols.nu[i], rl.emname, rl.nem);
      names += (count++ > 0 ? ", " : "") + (cols.coef[i] != 0 ? wholestring(i) + ") " + text : text + " (dG 0)");
    }
    bombout("average pressure",
            (count == 1 ? "reaction " + names + " has a pressure" : "reactions " + names + " combine to a pressure") +
                " with no uncertainty (the enthalpies and activities give it none): no average can weigh it",
            yourfault);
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
void diagnosticsrows(const lsqfit& f, const int16* used, int16 m) {
  for (int16 a = 1; a <= m; ++a) {
    const int16 k = used[a];
    const int16 j = static_cast<int16>(m + a);
    const avpresult d = doubled(f, j);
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

// The average through the design matrix: on the diagnostics path (print)
// with the table of diagnostics; quietly where the plain path cannot take
// the data (null reactions in use, or a covariance of the pressures that is
// not positive definite).
trial designaverage(const lsqcolumns& cols, const designbase& d, bool print) {
  designmatrix(cols, d);
  static lsqfit f;
  lsqdiagnostics(static_cast<int16>(2 * d.m), cols.n, cols.data, f, cols.coef, cols.nzero);
  checkcombinations(cols);
  if (!f.ok) return {};
  if (print) {
    diagnosticsheader(f, f.ndata, d.m, fitlimit(static_cast<int16>(f.dof + 1)));
    diagnosticsrows(f, d.used, d.m);
    putstr(1, "|e*| >2.5 suspect?  hat >" + realstring(2, true, static_cast<real>(f.ndata) / d.m) + " influential?", 1,
           mcol);
  }
  return {true, {f.avp, f.sd, f.fit}};
}

// The averages of one temperature: the covariances of the reactions and the
// columns of the least squares are formed once, the part of the design
// matrix that does not change with the linearisation when first needed;
// each linearisation then costs an inversion (or a singular value
// decomposition of the design) and nothing is allocated.
class averager {
 public:
  averager(const reactionpressures& ps, real t) : cols_(columnsof(ps, t)) { reactioncov(covh_, covlnk_); }

  // The average of the reactions as linearised in ps.
  trial at(const reactionpressures& ps) {
    weigh(cols_, ps);
    trial out;
    if (cols_.n == ps.n && plainaverage(ps, covh_, covlnk_, cols_.nzero, out)) return out;
    return designaverage(cols_, base(), false);
  }
  // The same through the design matrix, with the table of diagnostics.
  trial printed(const reactionpressures& ps) {
    weigh(cols_, ps);
    return designaverage(cols_, base(), true);
  }

 private:
  const designbase& base() {
    static designbase d;
    if (!based_) formbase(cols_, d);
    based_ = true;
    return d;
  }
  covmatrix covh_, covlnk_;
  lsqcolumns cols_;
  bool based_ = false;
};

// Trials of the least squares at most; the averages found so far have
// settled in a few.
constexpr int maxtrials = 50;

// The highest pressure (kbar) a trial of the least squares takes above the
// P window: the fluids' equations of state give every fluid a volume up to
// it at every temperature a run allows (H2O's Sterner-Pitzer equation finds
// none above about 1340 kbar near 110 C, and stops the run there).
constexpr real trialceiling = 1000;

// The move of the average below which it has settled: 1e-7 kbar, relative
// above 1 kbar, far below the digits it is printed with.
real settledmove(real x) { return 1e-7L * std::max<real>(1, std::fabs(x)); }

// The least squares from the first average: the pressure x whose
// linearisation gives the average x. Its misfit f(x) = (average at x) - x
// is 0 there, and the Gauss-Newton step x + f(x) leads towards it. Once two
// trials have misfits of opposite signs they bracket it, and the steps are
// those of the Illinois false position, inside the bracket; before that a
// secant through the last two trials may take a longer step the same way
// (where the Gauss-Newton steps creep). The least squares is the average
// wherever it lies, inside the P window or beyond it: the window only holds
// the reactions' own pressures, where the first average takes them. The
// trials may leave it, down to the lowest pressure a run allows without
// negP (a window that negP takes lower keeps its own end) and up to
// trialceiling or the window's top; a trial pinned at one of those ends
// whose step points further out is kept. A linearisation or average that
// cannot be formed keeps the last trial.
// ps comes as the first average's data and leaves as those of the trial kept.
trial leastsquares(averager& av, trial best, real t, real xc, real xh, reactionpressures& ps) {
  const real lowest = std::min(plow, defaultpmin), highest = std::max(phigh, trialceiling);
  const auto bounded = [lowest, highest](real x) { return std::min(std::max(x, lowest), highest); };
  reactionpressures next;
  next.n = ps.n;
  real xb = bounded(best.a.avp);
  if (!linearisedat(xb, t, xc, xh, next)) return best;
  trial at = av.at(next);
  if (!at.ok) return best;
  best = at;
  ps = next;
  real fb = best.a.avp - xb, xa = 0, fa = 0;
  bool previous = false, bracket = false;
  for (int k = 2; k <= maxtrials; ++k) {
    if (std::fabs(fb) <= settledmove(xb) || (bracket && std::fabs(xb - xa) <= settledmove(xb))) break;
    real x;
    if (bracket) {
      x = xb - fb * (xb - xa) / (fb - fa);
    } else {
      x = xb + fb;
      if (previous && fa != fb) {
        const real secant = xb - fb * (xb - xa) / (fb - fa);
        if ((secant - xb) * fb > 0 && std::fabs(secant - xb) > std::fabs(fb)) x = secant;
      }
      x = bounded(x);
      if (x == xb) break;
    }
    if (!linearisedat(x, t, xc, xh, next)) break;
    at = av.at(next);
    if (!at.ok) break;
    const real f = at.a.avp - x;
    if (bracket) {
      if ((f < 0) != (fb < 0)) {
        xa = xb;
        fa = fb;
      } else {
        fa /= 2;
      }
    } else {
      bracket = (f < 0) != (fb < 0);
      xa = xb;
      fa = fb;
      previous = true;
    }
    xb = x;
    fb = f;
    best = at;
    ps = next;
  }
  return best;
}

}  // namespace

bool posdefinvert(const covmatrix& a, covmatrix& ainv, int16 n) {
  ainv = a;
  if (!cholfactor(ainv, n)) return false;
  cholinverse(ainv, n);
  return true;
}

bool nullinuse(const int16* nu) {
  if (scr.justrelu == yes) return false;
  real h = 0, size = 0, k = 0;
  for (int e = 1; e <= rl.nem; ++e) {
    if (nu[e] == 0) continue;
    k += static_cast<real>(nu[e]) * nu[e] * varlna[e];
    for (int f = 1; f <= rl.nem; ++f)
      if (nu[f] != 0) {
        h += nu[e] * cov[e][f] * nu[f];
        size += std::fabs(nu[e] * cov[e][f] * nu[f]);
      }
  }
  return k > 0 || h > 1e-9L * size;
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

// sqrt(chi2_0.95(n - 1) / (n - 1)), to the two decimals it is shown with:
// the square root of the MSWD that n - 1 degrees of freedom exceed by chance
// 1 time in 20. A single reaction has no degree of freedom: 1.34.
real fitlimit(int16 n) {
  if (n < 2) return 1.34L;
  const real df = n - 1;
  return std::nearbyint(100 * std::sqrt(chisquarequantile(0.95L, n - 1) / df)) / 100;
}

avpresult calcavP(bool quiet, real xh, real xc, real t, bool sayoutside) {
  checkreactioncount("calcavP");
  reactionpressures ps;
  if (!pressuresat(t, xc, xh, ps)) {
    if (sayoutside) putstr(1, "cannot be calculated - not all in range .. . ", 1, mcl);
    return {};
  }
  calcvarlna();
  averager av(ps, t);
  trial a = av.at(ps);
  if (a.ok) a = leastsquares(av, a, t, xc, xh, ps);
  if (!quiet && std::fabs(t - tlist[ntlist / 2 + 1]) < 1) a = av.printed(ps);
  return a.a;
}

void lsqdiagnostics(int16 nrows, int16 n, const real* p, lsqfit& f, const real* coef, int16 nzero) {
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
      v1[k] += coef != nullptr ? svdv[i][k] * coef[i] : svdv[i][k];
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
  // a datum whose coefficient is 0 says nothing of P but misfits like any
  // other: its error, of which its value 0 is one draw, counts in the fit
  f.ndata = 0;
  for (int k = 1; k <= n; ++k) f.ndata = static_cast<int16>(f.ndata + (keep[k] ? 1 : 0));
  f.dof = static_cast<int16>(std::max(f.ndata + nzero - 1, 0));
  f.ok = szz > 0;
  if (!f.ok) return;
  f.szz = szz;
  f.avp = szy / szz;
  f.q = std::max<real>(syy - szy * f.avp, 0);
  f.fit = f.dof > 0 ? std::sqrt(f.q / f.dof) : 0;
  f.sd = 1 / std::sqrt(szz);
  if (f.fit > 1) f.sd *= f.fit;
  for (int j = 1; j <= nrows; ++j) {
    f.c[j] = z[j] / szz;
    f.hat[j] = f.c[j] * z[j];
    f.e[j] = f.avp * z[j] - y[j];
  }
}

avpresult doubled(const lsqfit& f, int16 j) {
  constexpr real factor = 2;
  const real phi = 1 / (1 / (1 - factor * factor) + f.hat[j] - f.hx[j]);
  avpresult d;
  d.avp = f.avp - phi * f.e[j] * f.c[j];
  d.fit = f.dof > 0 ? std::sqrt(std::max<real>(f.q + phi * f.e[j] * f.e[j], 0) / f.dof) : 0;
  d.sd = std::sqrt(1 / f.szz - phi * f.c[j] * f.c[j]);
  if (d.fit > 1) d.sd *= d.fit;
  return d;
}

}  // namespace pg
