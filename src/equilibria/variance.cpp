// The variance of the equilibria of a phase-diagram calculation, and its
// window: the P-T window dialog, the scaling of P and T for the solver and
// the lists of pressures and temperatures.
#include <algorithm>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "equilibria/equilibria.hpp"

namespace pg {

namespace {

constexpr bitset mcl = mconsole | mlog;
const std::string bullet(1, static_cast<char>(0xA5));

std::string whole(int n) { return wholestring(n); }

// The variance given by the script, raised to the phase-rule variance a.
int16 scriptvariance(int16 a) {
  int16 v = variance;
  const int16 asgiven = variance;
  if (v < a) {
    putstr(0, bullet + " variance too low: reset to " + whole(a), 1, mcl);
    v = a;
  }
  std::string line = calcset.dogminflag == yes ? "max variance of equilibria " : "required equilibria are ";
  switch (asgiven) {
    case 0: line += "invariant"; break;
    case 1: line += "univariant"; break;
    case 2: line += "divariant"; break;
    default: line += whole(v) + "-variant"; break;
  }
  putstr(1, line + " (from script)", 1, mcl);
  return v;
}

// The variance asked at the console; sets minvar when the minimum is asked.
// Each answer is a whole number in any spelling (as at every prompt) or
// nothing; any other word is asked again with the word shown, so that
// later answers stay in step.
int16 askedvariance(int16 a, bool& minasked) {
  std::string prompt;
  if (calcset.dogminflag == yes)
    prompt = "max variance of equilibria to be looked at";
  else if (nmu > 0)
    prompt = "variance of required equilibrium";
  else
    prompt = "variance of required equilibrium (" + whole(a) + "?)";
  int16 typed = 0;
  const bool given = promptintegerorempty(prompt, typed);
  if (a < 0) a = 0;
  int16 v = a;
  if (given) {
    v = typed;
    if (nmu <= 0) {
      if (v < a) {
        putstr(0, "variance too low: reset to " + whole(a), 1, mcl);
        v = a;
      } else if (v > a + 2 && calcset.dogminflag != yes) {
        putstr(0, bullet + " variance looks awry: reset to " + whole(a), 1, mcl);
        v = a;
      }
    }
    if (calcset.dogminflag == yes) {
      int16 least = 0;
      minvar = promptintegerorempty("min variance of equilibria to be looked at", least) ? least : 2;
      if (minvar > v) minvar = v;
      minasked = true;
    }
  } else if (calcset.dogminflag == yes) {  // an empty answer
    putstr(0, bullet + " garbage info for variance: set to 2", 1, mcl);
    v = 2;
  } else {
    v = a;
  }
  if (nmu <= 0 && v < a) {
    putstr(0, "variance too low: reset to " + whole(a), 1, mcl);
    v = a;
  }
  return v;
}

// The window prompts and range checks of each variance.
void windowdialog(int16 v) {
  if (v == 0) {
    PTwindow("PT window within which invariant points expected to lie",
             "P window within which invariant points expected to lie",
             "T window within which invariant points expected to lie", true);
    calcvariable = calctemperature;
    othervariable = fixedpressure;
    checkTlowhigh(tlow, thigh, mustbedifferent);
    checkPlowhigh(plow, phigh, mustbedifferent);
  } else if (v == 1) {
    promptcontrol("calculate T at  P (rather than P at T)", calcset.calctatp);
    const bool tatp = calcset.calctatp == yes;
    PTwindow("", tatp ? "P range over which T of reactions to be calculated" : "P window within which reactions expected to lie",
             tatp ? "T window within which reactions expected to lie" : "T range over which P of reactions to be calculated",
             tatp);
    calcvariable = tatp ? calctemperature : calcpressure;
    othervariable = tatp ? fixedpressure : fixedtemperature;
    checkTlowhigh(tlow, thigh, tatp ? mustbedifferent : canbesame);
    checkPlowhigh(plow, phigh, tatp ? canbesame : mustbedifferent);
  } else {
    PTwindow("", "P range over which equilibria to be calculated",
             "T range over which equilibria to be calculated", true);
    checkTlowhigh(tlow, thigh, canbesame);
    checkPlowhigh(plow, phigh, canbesame);
  }
}

}  // namespace

void variancedialog() {
  const int16 a = calcautovar();
  if (nlastph > 0 && a < 0 && calcset.autovar == yes && calcset.pseudosection == yes)
    bombout("nlesetup", "negative variance - something wrong", yourfault);
  int16 v;
  bool minasked = false;
  if (nss == 0) {
    v = 1;
  } else if (scr.batch == yes) {
    v = a;
  } else if (calcset.autovar == yes && calcset.pseudosection == yes) {
    v = a;
    putstr(1, "using autovar (from script), with var = " + whole(a), 1, mcl);
  } else {
    promptcontrol("use the variance specified in the datafile", calcset.setvariance);
    v = calcset.setvariance == yes ? scriptvariance(a) : askedvariance(a, minasked);
  }
  variance = v;
  maxvar = v;
  // Without the question the smallest variance of a minimisation run is the
  // divariant one, or the maximum when that is lower.
  if (!minasked) minvar = std::min<int16>(2, maxvar);
}

void setsolverscaling(real plo, real phi, real tlo, real thi) {
  pscale = 1 / (phi - plo);
  poffset = -plo * pscale;
  ptyp = 0.01L / (phi - plo);
  tscale = 1 / (thi - tlo);
  toffset = -tlo * tscale;
  ttyp = 0.1L / (thi - tlo);
}

solverrange solverwindow(bool temperature) {
  if (temperature)
    return {std::max(tlow - 75, static_cast<real>(283)), std::min(thigh + 75, static_cast<real>(3000))};
  const real m = 1 + 0.075L * (plow + phigh) / 2;
  return {std::max(plow - m, pmin), std::min(phigh + m, static_cast<real>(1500))};
}

void windowsetup() {
  const int16 v = scr.batch == yes ? 0 : variance;
  windowdialog(v);
  curt = (tlow + thigh) / 2;
  curp = (plow + phigh) / 2;
  if (scr.ptguess == yes) {
    if (tlow <= scr.tguess && scr.tguess <= thigh)
      curt = scr.tguess;
    else if (plow <= scr.pguess && scr.pguess <= phigh)
      curp = scr.pguess;
  }
  // The solver works on P and T mapped onto 0..1 over their ranges.
  const solverrange pr = solverwindow(false), tr = solverwindow(true);
  setsolverscaling(pr.lo, pr.hi, tr.lo, tr.hi);

  ntlist = 1;
  nplist = 1;
  plist[1] = curp;
  tlist[1] = curt;
  for (int k = 1; k <= maxlna; ++k) nmulist[k] = nlnalist[k] = 0;
  if (v == 0) {
    pdec = std::max(ndecimals(true, 0, plow), ndecimals(true, 0, phigh));
    tdec = static_cast<int16>(pdec - 1);
  } else if (v == 1) {
    if (calcvariable == calcpressure)
      listT();
    else
      listP();
  } else if (v == 2 || calcset.usebulk == yes) {
    listT();
    listP();
    if (calcset.dogminflag == yes) limitgrid(maxgrid);
  } else {
    bombout("windowsetup", "very weird variance", myfault);
  }
  pdec = std::max<int16>(pdec, 2);
  tdec = std::max<int16>(tdec, 1);
  xdigits = 4;
}

}  // namespace pg
