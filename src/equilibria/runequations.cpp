// The run's problem (eqtab) as the phase-diagram run and the refit solve
// it: its end-member list is the run list (names, data rows, activities,
// the reactions r with their sizes rdiv), its mass balance the bulk
// composition's, its options the settings'.
#include "common/settings.hpp"
#include "equilibria/equilibria.hpp"
#include "equilibria/massbalance.hpp"
#include "thermo/equations.hpp"

namespace pg {

void userunlist(eqproblem& q) {
  eqlist& L = q.list;
  L.nem = rl.nem;
  L.nreact = rl.nreact;
  L.emname = rl.emname;
  L.td = td;
  L.act = rl.act.data();
  L.idealact = idealact.data();
  L.actcoef = actcoef.data();
  L.r = r;
  L.rdiv = rdiv;
  L.lnk = lnk;
  q.balance = massbalancerows;
  q.mode = cmode;
}

namespace {

int16 solverun(bool logroom) {
  eqtab.opt = solveroptions();
  if (logroom) {
    eqtab.opt.logroom = true;
    eqtab.opt.trustregion = false;
  }
  userunlist(eqtab);
  const nleresult res = nle(eqtab, nlefunc, sitefractionlimit);
  if (res.raiseinfolevel) calcset.infolevel = 1;
  return res.code;
}

}  // namespace

int16 nle() { return solverun(false); }

int16 nlelogroom() { return solverun(true); }

void calca(const eqvector& x, bool dotp, bool dox, real P, real T, emvector& dRTlnadP, emvector& dRTlnadT,
           dRTlnadxtype& dRTlnadx) {
  userunlist(eqtab);
  calca(eqtab, x, dotp, dox, P, T, dRTlnadP, dRTlnadT, dRTlnadx);
}

}  // namespace pg
