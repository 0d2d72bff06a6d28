// Value lists of the calculation variables, and the ranges of the activity
// and chemical-potential variables asked at the console.
#include "control/variables.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/script.hpp"
#include "control/windows.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;

// Number of values from low in steps of interval, with the high end appended
// when the last step falls short of it by more than tol.
int listcount(real low, real high, real interval, real tol, int& n) {
  // An interval that gives far too many values is counted as too many without
  // dividing by it: the quotient of a tiny interval does not fit an integer.
  if (high - low > interval * (maxlist + 1)) {
    n = maxlist + 2;
    return n;
  }
  n = trunctolong((high - low) / interval) + 1;
  return n + (low + (n - 1) * interval < high - tol ? 1 : 0);
}

// Whether an interval fits the window low..high, at the accuracy tol at
// which the list's last value reaches the high end: 5.6 - 5.3 is a little
// below 0.3 in binary, and an interval of 0.3 spans that window in one step.
bool fitswindow(real interval, real low, real high, real tol) { return interval <= high - low + tol; }

// Fills list[1..] from low in steps of interval; returns the count.
int filllist(real* list, real low, real high, real interval, real tol) {
  int n;
  listcount(low, high, interval, tol, n);
  list[1] = low;
  for (int i = 2; i <= n; ++i) list[i] = list[i - 1] + interval;
  if (list[n] > high) list[n] = high;  // only rounding of the steps takes it past the end
  if (list[n] < high - tol) list[++n] = high;
  return n;
}

// The messages of the interval loop of the activity, log a and mu lists.
struct intervaltexts {
  std::string prompt;      // first question
  std::string large1;      // "too large" line
  std::string large2;      // its second line ("" when none), followed by the difference
  std::string small;       // "too small" line
  std::string again;       // question after a refusal
  std::string negative;    // question after an interval of 0 or below
};

// Asks an interval until it gives at most 201 values over low..high.
real askinterval(real low, real high, real tol, int dec, const intervaltexts& t) {
  real interval;
  promptreal(t.prompt, interval);
  for (;;) {
    const real width = high - low;
    int n;
    const bool fits = fitswindow(interval, low, high, tol);
    if (interval > 0 && fits && listcount(low, high, interval, tol, n) <= maxlist) return interval;
    if (!fits && width >= 0) {
      if (t.large2.empty()) {
        putstr(0, t.large1 + numtext(width, dec), 1, mcl);
      } else {
        putstr(0, t.large1, 1, mcl);
        putstr(0, t.large2 + numtext(width, dec), 1, mcl);
      }
      promptreal(t.again, interval);
    } else if (interval <= 0 && !t.negative.empty()) {
      promptreal(t.negative, interval);
    } else {
      putstr(0, t.small, 1, mcl);
      promptreal(t.again, interval);
    }
  }
}

// After an activity or mu list: the decimals of the variable solved for.
void calcvariabledecimals(std::string_view context) {
  switch (calcvariable) {
    case calctemperature: tdec = 0; break;
    case calcpressure: pdec = 1; break;
    default: bombout(context, "unknown calcvariable", myfault);
  }
}

// Writes the window of an activity, log a or mu list, each end with its own
// decimals, and returns the window's decimals: the larger of the two.
int16 showwindow(const std::string& what, real low, real high) {
  const int16 lowdec = decimalsof(low, 1e-5L), highdec = decimalsof(high, 1e-5L);
  putstr(0, what + " window : " + numtext(low, lowdec) + " <-> " + numtext(high, highdec) + " : ", 1, mcl);
  return std::max(lowdec, highdec);
}

// Whether the T or P interval is taken from the script: only a P-T diagram
// of a phase or nle calculation takes it.
bool scriptinterval(std::string_view question, controlboolean& set) {
  promptcontrol(question, set);
  return set == yes && (cmode == phasecalc || cmode == nlecalc) && diagrammode == ptcalc;
}

// Asks the T or P interval (`v` names the variable, `plural` its values) again
// until it gives at most maxlist values over low..high; `maxwidth` is the
// width of the window as the "too large" message shows it.
void checkinterval(char v, std::string_view plural, real low, real high, real tol,
                   const std::string& maxwidth, real& interval) {
  const std::string name = std::string(1, v) + " interval";
  for (;;) {
    const bool fits = fitswindow(interval, low, high, tol);
    int n;
    if (interval > 0 && fits && listcount(low, high, interval, tol, n) <= maxlist) return;
    if (!fits) {
      putstr(0, name + " too large : max " + v + "(high) - " + v + "(low) = " + maxwidth, 1, mcl);
      promptreal("try again: " + name, interval);
    } else if (interval < 0) {
      promptreal(name + " must be positive - try again: " + name, interval);
    } else {
      putstr(0, name + " too small : max of " + wholestring(maxlist) + " " + std::string(plural), 1, mcl);
      promptreal("try again: " + name, interval);
    }
  }
}

}  // namespace

int16 decimalsof(real x, real tol) {
  return std::fabs(x - std::nearbyint(x)) < tol ? 0 : ndecimals(true, 0, x);
}

std::string numtext(real x, int dec) { return dec <= 0 ? wholestring(x) : realstring(dec, true, x); }

int16 pressuredecimals(real p, int least) { return static_cast<int16>(std::max<int>(least, decimalsof(p, 1e-6L))); }

std::string pressuretext(real p) { return realstring(p < 0.1L ? pressuredecimals(p, 1) : 1, true, p); }

namespace {

// The T list; `again`: the interval asked once more at the console (a grid
// too large), without the script's.
void askT(bool again) {
  const bool script = !again && scriptinterval("use the T interval in the datafile script", scriptvalues.setTinterval);
  tdec = 0;
  pdec = 1;
  if (thigh - tlow < 1e-5L) {
    ntlist = 1;
    tlist[1] = tlow;
    tdec = ndecimals(true, 0, tlow);
    return;
  }
  auto enddec = [](real x) -> int16 {
    int16 d = decimalsof(x, 1e-5L);
    return d > 4 ? 4 : d;
  };
  // Each end is shown with its own decimals; the window's are the larger.
  const int16 lowdec = enddec(tlow), highdec = enddec(thigh);
  const int16 wdec = std::max(lowdec, highdec);
  line2 = "T window : " + numtext(tlow - kelvin, lowdec) + " <-> " + numtext(thigh - kelvin, highdec) +
          degreechar + (highdec == 0 ? "C :" : "C : ");
  real interval;
  if (again) {
    promptreal("try again: T interval", interval);
  } else if (script) {
    interval = scr.tinterval;
    const int16 idec = std::fabs(interval - std::nearbyint(interval)) < 1e-4L ? 0 : ndecimals(true, 0, interval);
    line2 += "T interval = " + numtext(interval, idec) + " (from script)";
    putstr(0, line2, 1, mcl);
  } else {
    putstr(0, line2, 0, mcl);
    promptreal("T interval", interval);
  }
  checkinterval('T', "temperatures", tlow, thigh, 0.01L, numtext(thigh - tlow, wdec), interval);
  ntlist = static_cast<int16>(filllist(tlist, tlow, thigh, interval, 0.01L));
  int16 d = std::max(wdec, decimalsof(interval, 1e-5L));
  tdec = d > 4 ? 4 : d;
  pdec = static_cast<int16>(std::clamp(tdec + 1, 1, 4));
}

// The P list, as askT.
void askP(bool again) {
  const bool script = !again && scriptinterval("use the P interval in the datafile script", scriptvalues.setPinterval);
  pdec = 1;
  auto settdec = [] {
    if (variance == 2)
      tdec = std::max<int16>(tdec, static_cast<int16>(pdec - 1));
    else
      tdec = static_cast<int16>(std::clamp(pdec - 1, 0, 4));
  };
  if (std::fabs(phigh - plow) < 1e-6L) {
    nplist = 1;
    plist[1] = plow;
    pdec = std::max<int16>(ndecimals(true, 0, plow), 1);
    settdec();
    return;
  }
  const int16 lowdec = decimalsof(plow, 1e-6L), highdec = decimalsof(phigh, 1e-6L);
  const int16 wdec = std::max(lowdec, highdec);
  line2 = "P window :" + numtext(plow, lowdec) + " <-> " + numtext(phigh, highdec) +
          (highdec == 0 ? " kbar :" : "kbar : ");
  real interval;
  if (again) {
    promptreal("try again: P interval", interval);
  } else if (script) {
    interval = scr.pinterval;
    line2 += "P interval = " + realstring(ndecimals(true, 0, interval), true, interval) + " (from script)";
    putstr(0, line2, 1, mcl);
  } else {
    putstr(0, line2, 0, mcl);
    promptreal("P interval", interval);
  }
  checkinterval('P', "pressures", plow, phigh, 0.0001L, realstring(wdec == 0 ? 1 : wdec, true, phigh - plow),
                interval);
  nplist = static_cast<int16>(filllist(plist, plow, phigh, interval, 0.0001L));
  pdec = std::max<int16>(std::max(wdec, decimalsof(interval, 1e-6L)), 1);
  settdec();
}

}  // namespace

void listT() { askT(false); }
void listP() { askP(false); }

void limitgrid(int most) {
  while (ntlist * nplist > most) {
    putstr(0,
           "P-T grid too large : " + wholestring(ntlist * nplist) + " points (" + wholestring(nplist) + " P x " +
               wholestring(ntlist) + " T), max of " + wholestring(most),
           1, mcl);
    // a list holds at most 201 values: over 400 points both have more than one
    askT(true);
    askP(true);
  }
}

void lista(int16 k, real low, real high, real lowln) {
  if (std::fabs(high - low) < 1e-5L) {
    nlnalist[k] = 1;
    lnalist[k][1] = lowln;
    lnadec = std::max<int16>(ndecimals(true, 0, low), 2);
    return;
  }
  const int16 wdec = showwindow("activity", low, high);
  const real interval = askinterval(
      low, high, 1e-5L, wdec,
      {"activity interval", "activity interval too large : ", "   max a(high) - a(low) =",
       "activity interval too small : max of " + wholestring(maxlist) + " values",
       "try again: activity interval", "activity interval must be positive - try again: activity interval"});
  real a[maxlist + 2];
  const int n = filllist(a, low, high, interval, 1e-5L);
  for (int i = 1; i <= n; ++i) lnalist[k][i] = std::log(a[i]);
  nlnalist[k] = static_cast<int16>(n);
  lnadec = std::max<int16>(std::max(wdec, decimalsof(interval, 1e-5L)), 2);
  calcvariabledecimals("rstable");
}

void listlna(int16 k, real low, real high) {
  if (std::fabs(high - low) < 1e-5L) {
    nlnalist[k] = 1;
    lnalist[k][1] = low;
    lnadec = std::max<int16>(ndecimals(true, 0, low), 2);
    return;
  }
  const bool ln = scr.setlna == yes;
  const std::string what = ln ? "ln a" : "log a";
  const int16 wdec = showwindow(what, low, high);
  const real interval =
      askinterval(low, high, 1e-5L, wdec,
                  {what + " interval", "interval too large : ", "   max = ",
                   "interval too small : max of " + wholestring(maxlist) + " values", "try again: interval",
                   "interval must be positive - try again: interval"});
  nlnalist[k] = static_cast<int16>(filllist(lnalist[k], low, high, interval, 1e-5L));
  lnadec = std::max<int16>(std::max(wdec, decimalsof(interval, 1e-5L)), 2);
  calcvariabledecimals("listlna");
}

void listmu(int16 k, real low, real high) {
  if (std::fabs(high - low) < 0.001L) {
    nmulist[k] = 1;
    mulist[k][1] = low;
    mudec = std::max<int16>(ndecimals(true, 0, low), 1);
    return;
  }
  const std::string m(1, muchar);
  const int16 wdec = showwindow(m, low, high);
  const real interval = askinterval(
      low, high, 0.0001L, wdec,
      {m + " interval", m + " interval too large : max " + m + "(high) - " + m + "(low) =", "",
       m + " interval too small : max of " + wholestring(maxlist) + " values", "try again: " + m + " interval",
       m + " interval must be positive - try again: " + m + " interval"});
  nmulist[k] = static_cast<int16>(filllist(mulist[k], low, high, interval, 0.0001L));
  mudec = std::max<int16>(std::max(wdec, decimalsof(interval, 1e-5L)), 1);
  calcvariabledecimals("listmu");
}

void listxco2() {
  static const real builtin[] = {0,    0.001L, 0.01L, 0.05L, 0.1L,  0.2L, 0.4L,
                                 0.6L, 0.8L,   0.9L,  0.95L, 0.99L, 0.999L};
  constexpr int nbuiltin = 12;
  auto same = [](real a, real b) { return std::fabs(a - b) < 1e-12L; };

  putstr(0, "x(CO2) window : " + realstring(ndecimals(true, 0, xco2low), true, xco2low) + " <-> " +
                realstring(ndecimals(true, 0, xco2high), true, xco2high),
         1, mcl);
  bool taken = false;
  if (builtin[1] <= xco2low && xco2high <= builtin[nbuiltin]) {
    int first = 1, last = nbuiltin;
    while (first <= nbuiltin && builtin[first] < xco2low && !same(builtin[first], xco2low)) ++first;
    while (last >= 1 && builtin[last] > xco2high && !same(builtin[last], xco2high)) --last;
    real offer[nbuiltin + 3];
    int m = 0;
    if (!same(builtin[first], xco2low)) offer[++m] = xco2low;
    for (int i = first; i <= last; ++i) offer[++m] = builtin[i];
    if (!same(builtin[last], xco2high)) offer[++m] = xco2high;
    if (m > 5) {
      std::string s;
      for (int i = 1; i <= m; ++i) s += realstring(ndecimals(true, 0, offer[i]), true, offer[i]) + " ";
      putstr(0, s, 0, mcl);
      if (query(" : use these x(CO2)")) {
        for (int i = 1; i <= m; ++i) xco2list[i] = offer[i];
        nxlist = static_cast<int16>(m);
        taken = true;
      }
    }
  }
  if (!taken) {
    rrvector v;
    int16 n = 0;
    for (int attempt = 1;; ++attempt) {
      promptlist("x(CO2) in ascending order", v, n);
      int count = n + (n == 0 || !same(v[1], xco2low) ? 1 : 0) + (n == 0 || !same(v[n], xco2high) ? 1 : 0);
      if (count <= maxlist) break;
      if (attempt == 2) bombout("listxco2", "too many x(CO2)'s " + maxstring(maxlist), yourfault);
      putstr(0, "too many x(CO2)'s " + maxstring(maxlist), 1, mcl);
    }
    // The window's ends, and between them the typed values that keep the list ascending.
    int m = 1;
    xco2list[1] = xco2low;
    for (int i = 1; i <= n; ++i)
      if (v[i] > xco2low && v[i] < xco2high && v[i] > xco2list[m]) xco2list[++m] = v[i];
    xco2list[++m] = xco2high;
    nxlist = static_cast<int16>(m);
  }
  xdec = 0;
  for (int i = 1; i <= nxlist; ++i) {
    xh2olist[i] = 1 - xco2list[i];
    xdec = std::max(xdec, ndecimals(true, 0, xco2list[i]));
  }
  switch (calcvariable) {
    case calcpressure: pdec = 1; break;
    case calctemperature: tdec = 0; break;
    default: bombout("listxco2", "unknown calcvariable", myfault);
  }
}

// ---- activity and chemical-potential variables -----------------------------------------------------

void setupactivities() {
  int16 q = 0;
  for (int iv = 1; iv <= nlna; ++iv) {
    int s = 0;
    for (int k = 1; k <= npure && s == 0; ++k)
      if (prec0[k].name == lnaname[iv]) s = k;
    if (s == 0) continue;  // not a single phase of the calculation
    ++q;
    const sstring name = lnaname[iv];
    lnaname[q] = name;
    lnaval[q] = lnaval[iv];
    // The phase is held in excess: its activity is the variable.
    const int ph = nss + s;
    phexcess[ph] = true;
    phexcesso[ph] = true;
    ++nphexcess;
    ++nphexcesso;
    if ((name == "H2O" && fluidtype == h2o) || (name == "CO2" && fluidtype == co2)) fluidtype = absent;
    if (lnaval[iv] < 9.9L) {
      nlnalist[q] = 1;
      lnalist[q][1] = lnaval[iv];
    } else if (scr.seta == yes) {
      activityrange(static_cast<int16>(iv), q);
    } else {
      logarange(static_cast<int16>(iv), q);
    }
    lnaref[q] = prec0[s].tdv[2];
    int nonzero = 0, comp = 0;
    for (int i = 1; i <= rl.ncomp; ++i)
      if (prec0[s].comp[i] != 0) {
        ++nonzero;
        comp = i;
      }
    lnalabel[q] = nonzero == 1 ? rl.compname[comp] : name;
  }
  nlna = q;
}

void setupmu() {
  const int16 npure0 = npure;
  int16 q = 0;
  for (int iv = 1; iv <= nmu; ++iv) {
    int s = 0;
    for (int i = 1; i <= rl.ncomp && s == 0; ++i)
      if (rl.compname[i] == muname[iv]) s = i;
    if (s == 0) continue;  // not a component of the system
    ++q;
    const sstring name = muname[iv];
    if (npure + 1 > maxem || nph + 1 > maxss || rl.nem + 1 > maxem)
      bombout("setupmu", "with mu 'phase', max no of phases exceeded", yourfault);
    ++rl.nem;
    ++npure;
    ++nph;
    phexcess[nph] = true;
    phexcesso[nph] = true;
    ++nphexcess;
    ++nphexcesso;

    // One formula unit of the component.
    ptype0& ph = prec0[npure];
    std::memset(static_cast<void*>(&ph), 0, sizeof ph);
    ph.name = name;
    ph.dsemname = name;
    ph.comp[s] = static_cast<int16>(rl.cdiv[s]);
    ph.dqfaction = notrelevant;
    ph.a = 1;
    ph.mkdiv = 1;
    for (int k = 1; k < npure; ++k) {
      bool same = true;
      for (int i = 1; i <= maxcomp && same; ++i) same = prec0[k].comp[i] == ph.comp[i];
      if (same) {
        conwrite("i = " + wholestring(k) + ", j = " + wholestring(npure) + ", k = " + wholestring(s) +
                 ", ii = " + wholestring(iv) + "\n");
        conwrite("np00 = " + wholestring(npure0) + ", nuv = " + wholestring(q) + "\n");
        bombout("setupmu", name + " is same as " + prec0[k].name, yourfault);
      }
    }
    if (muval[iv] != 0) {
      nmulist[q] = 1;
      mulist[q][1] = muval[iv];
    } else {
      murange(static_cast<int16>(iv), q);
    }
    // The pseudo-phase's Gibbs energy is the chemical potential.
    ph.tdv[1] = mulist[q][1];
    muname[q] = name;
    muval[q] = muval[iv];
    rl.emname[rl.nem] = name;
    rl.act[rl.nem] = 1;
    if (c)
      for (int i = 1; i <= maxcomp; ++i) c[i][rl.nem] = ph.comp[i];
    if (td)
      for (int k = 1; k <= maxtd; ++k) td[rl.nem][k] = ph.tdv[k];
  }
  nmu = q;
  markrecords(0);  // single-phase records only
}

// ---- ranges of the activity and chemical-potential variables -----------------------------------------

void activityrange(int16 iv, int16 q) {
  rrvector v;
  int16 n = 2;
  promptreals("activity(" + lnaname[iv] + "): low, high", v, n, 2);
  real low = v[1], high = v[2];
  checkalowhigh(low, high, canbesame);
  lista(q, low, high, std::log(low));
  lnalow = std::log(low);
  lnahigh = std::log(high);
  if (lnaname[iv] == "CO2") xco2 = 1;
  if (lnaname[iv] == "H2O") xh2o = 1;
}

void logarange(int16 iv, int16 q) {
  const bool ten = scr.setloga == yes;
  putstr(0, ten ? "all logs are to the base 10" : "all logs are to the base e (ie natural logs)", 1, mcol);
  rrvector v;
  int16 n = 2;
  promptreals(std::string(ten ? "log a(" : "ln a(") + lnaname[iv] + "): low, high", v, n, 2);
  real low = v[1], high = v[2];
  checklogalowhigh(low, high, canbesame);
  listlna(q, low, high);
  if (lnaname[iv] == "CO2") xco2 = 1;
  if (lnaname[iv] == "H2O") xh2o = 1;
}

void murange(int16 iv, int16 q) {
  const std::string prompt = "mu(" + muname[iv] + "): low, high";
  rrvector v;
  int16 n = 0;
  promptreals(prompt, v, n, 2);
  if (n == 0) {
    n = 2;
    promptreals(prompt, v, n, 2);
  }
  real low = v[1], high = n >= 2 ? v[2] : v[1];
  checkmulowhigh(low, high, canbesame);
  listmu(q, low, high);
}

}  // namespace pg
