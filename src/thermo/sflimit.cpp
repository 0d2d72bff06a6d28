// The step limit that keeps the site fractions that no limit row covers
// positive, for the equation solver: passes that shorten the step, from the
// rate at which the worst site fraction changes along it, until every
// watched one stays above 0; a zero factor of a site fraction's term stops
// the run with a report.
#include <string>

#include "common/io.hpp"
#include "thermo/equations.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

std::string expform(real x) {
  if (x == 0) return "0";
  const DecForm form{FloatDecimal, 10};
  return decimaltotext(form, realtodecimal(form, x));
}

// The report of a zero factor of the worst site fraction, then the stop.
[[noreturn]] void crasher(const eqtables& t, const limitrow& row, int q, real zero, real slim, real slim0,
                          const eqvector& x, const eqvector& dx, const eqvector& xt, const xtermtype& factor) {
  const ptype1& ph = prec1[t.sfcheckph[q]];
  const int b = t.sfcheckx[q];
  std::string out = "\n\n" + std::string(35, '-') + "\n";
  std::string line = "crasher with ";
  addtoline(ph.name, 10, line);
  line += ", sf term = ";
  addwholetoline(5, line, t.sfchecksf[q]);
  out += line + "\n";
  if (row.seen) {
    line = "t1,t2 = ";
    addnumbertoline(expform(row.value), 20, line);
    addnumbertoline(expform(row.rate), 20, line);
    addnumbertoline(expform(zero), 20, line);
    out += line + "\n";
  }
  std::string l0 = "   ", l1 = "x  ", l2 = "1-x", l3 = "d  ", l4 = "sx ";
  for (int k = 1; k <= factor.nf; ++k) {
    const int i = b + factor.fvar[k] - 1;
    addtoline(t.xname[i], 20, l0);
    addrealtoline(6, false, 20, l1, x[i]);
    addrealtoline(6, false, 20, l2, 1 - x[i]);
    addrealtoline(6, false, 20, l3, dx[i]);
    addrealtoline(6, false, 20, l4, xt[i]);
  }
  l1 += ", slim = " + realstring(6, false, slim) + "  " + realstring(6, false, slim0);
  out += l0 + "\n" + l1 + "\n" + l2 + "\n" + l3 + "\n" + l4 + "\n\n";
  out += "I am terribly sorry about this -\nbut someone has miscoded something.\nSo there is nothing else for it...\n\n";
  conwrite(out);
  bombout("findlimit", "zero site-fraction factor", myfault);
}

// Rate of change of watched site fraction q along the step at the trial
// point xt: sum over the factors L of each summand of (P/L) dL, P the
// product of the summand's factors.
real sfrate(const eqtables& t, const limitrow& row, int q, real slim, real slim0, const eqvector& x,
            const eqvector& dx, const eqvector& xt) {
  const termtype& sf = prec1[t.sfcheckph[q]].sf[t.sfchecksf[q]];
  const int b = t.sfcheckx[q];
  real dsf = 0;
  for (int a = 1; a <= sf.n; ++a) {
    const sxtermtype& term = sf.sx[a];
    real L[maxxt + 1];
    real P = 1;
    for (int m = 1; m <= term.n; ++m) {
      const xtermtype& fac = term.x[m];
      real v = static_cast<real>(fac.cnum) / fac.cden;
      for (int k = 1; k <= fac.nf; ++k) v += static_cast<real>(fac.fnum[k]) / fac.fden[k] * xt[b + fac.fvar[k] - 1];
      L[m] = v;
      P *= v;
    }
    for (int m = 1; m <= term.n; ++m) {
      const xtermtype& fac = term.x[m];
      if (L[m] == 0) crasher(t, row, q, L[m], slim, slim0, x, dx, xt, fac);
      if (fac.nf < 1) continue;
      for (int k = 1; k <= fac.nf; ++k)
        dsf += static_cast<real>(fac.fnum[k]) / fac.fden[k] * (P / L[m]) * dx[b + fac.fvar[k] - 1];
    }
  }
  return dsf;
}

// Passes that shorten the step until every watched site fraction stays positive.
void sitefractionpasses(const eqtables& t, const limitrow& row, real& slim, const eqvector& x,
                        const eqvector& dx) {
  const real slim0 = slim;
  eqvector xt{};
  int worst = 0;
  for (int pass = 1;; ++pass) {
    if (pass > 50) bombout("findlimit", "too many iterations handling site fractions", yourfault);
    for (int i = 1; i <= t.nx; ++i) xt[i] = x[i] - 0.999999999L * slim * dx[i];
    real minsf = 100;
    for (int q = 1; q <= t.nsfcheck; ++q) {
      const real v = calcterm(prec1[t.sfcheckph[q]].sf[t.sfchecksf[q]], xt, t.sfcheckx[q]);
      if (v < minsf) {
        minsf = v;
        if (v < 0) worst = q;
      }
    }
    const bool good = pass == 1 ? !(minsf < 0) : minsf > 0;
    if (good) return;
    const real dsf = sfrate(t, row, worst, slim, slim0, x, dx, xt);
    if (dsf == 0) {  // no estimate of where the site fraction vanishes
      slim /= 2;
      continue;
    }
    const real tnew = slim + minsf / dsf;
    if (tnew < 0 || tnew > slim0)
      slim /= 2;
    else if (minsf / dsf > 0)
      slim *= 0.9L;
    else
      slim = 0.99L * tnew;
  }
}

}  // namespace

void sitefractionlimit(const eqproblem& q, real& slim, const eqvector& x, const eqvector& dx, const limitrow& row) {
  sitefractionpasses(q, row, slim, x, dx);
}

}  // namespace pg
