// The average pressure at each temperature of the list. The activities of
// the end-members of solution phases depend on P and T, so after the first
// average they are recomputed at it and the average found again, until it
// moves by less than 0.0001 kbar (at most 6 updates). The middle temperature
// gets the least-squares diagnostics; a table of the results ends the run.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "reactions/rock.hpp"
#include "thermo/activity.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

constexpr bitset mcol = mconsole | mout | mlog;
constexpr int maxupdates = 6;
constexpr real settled = 0.0001L;  // kbar

std::string fixed(int width, int decimals, real x) {
  std::string s;
  addrealtoline(decimals, true, width, s, x);
  return s;
}

// On standard output: the activities after an update at p, t.
void debugactivities(real p, real t) {
  std::string names(16, ' ');
  for (int e = 1; e <= rl.nem; ++e) addtoline(rl.emname[e], 8, names);
  std::string values = fixed(8, 3, p) + fixed(8, 1, t - kelvin);
  for (int e = 1; e <= rl.nem; ++e) values += fixed(8, 4, rl.act[e]);
  conwrite("\n" + names + "\n" + values + "\n");
}

// On standard output: the average after update `it` and the first pressure
// of each reaction at curt.
void debugavP(int it, real p) {
  std::string line;
  addwholetoline(2, line, it);
  line += fixed(10, 4, p) + "(";
  for (int16 i = 1; i <= rl.nreact; ++i) {
    rootsd s;
    reactionpsd(i, s, curt, xco2, xh2o);
    line += fixed(8, 2, s.x1);
  }
  conwrite("\n" + line + ")\n\n");
}

// The average at t with its activity updates; the count of updates.
int settle(real t, avpresult& res) {
  res = calcavP(true, xh2o, xco2, t);
  if (scr.avpdebug == yes) debugavP(0, res.avp);
  int it = 0;
  real pold;
  do {
    ++it;
    pold = res.avp;
    updateactivity(pold, t);
    res = calcavP(true, xh2o, xco2, t);
    if (scr.avpdebug == yes) debugavP(it, res.avp);
  } while (it != maxupdates && !(std::fabs(pold - res.avp) < settled));
  return it;
}

void resultheading() {
  line1 = rockname.empty() ? "Average pressures " : "Average pressures for " + rockname;
  if (ntlist == 1) line1 += " at T = " + wholestring(curt - kelvin) + degreechar + "C ";
  addfluidtext(line1);
  putstr(1, line1, 1, mcol);
}

void oneresult(const avpresult& res) {
  line1 = "For T = " + wholestring(tlist[1] - kelvin) + " " + degreechar + "C, av P = ";
  if (res.avp > 0)
    addPfield(0, line1, res.avp);
  else
    line1 += "?";
  line1 += " kbar, sd = ";
  if (res.avp > 0) line1 += realstring(2, true, res.sd);
  line1 += ", sigfit = ";
  if (res.avp > 0) line1 += realstring(1, true, res.fit);
  putstr(0, line1, 1, mcol);
}

void resulttable(const avpresult* res) {
  line1.clear();
  addtoline(std::string("T") + degreechar + "C", -7, line1);
  for (int i = 1; i <= ntlist; ++i) addwholetoline(8, line1, tlist[i] - kelvin);
  putstr(1, line1, 1, mcol);
  struct row {
    const char* label;
    int decimals;
    real avpresult::*value;
    const char* missing;
  };
  const row rows[] = {{"av P", 2, &avpresult::avp, "?"}, {"sd", 3, &avpresult::sd, ""}, {"sigfit", 3, &avpresult::fit, ""}};
  for (const row& w : rows) {
    line1.clear();
    addtoline(w.label, -7, line1);
    for (int i = 1; i <= ntlist; ++i) {
      if (res[i].avp > 0)
        addrealtoline(w.decimals, true, 8, line1, res[i].*w.value);
      else
        addtoline(w.missing, 8, line1);
    }
    putstr(0, line1, 1, mcol);
  }
}

}  // namespace

void avP() {
  if (scr.avpdebug == yes) conwrite("\n");
  if (incompleteset) {
    putstr(1, "an incomplete set of independent reactions has been generated;", 1, mcol);
    putstr(0, "vary the run conditions to try and get a complete set...", 1, mcol);
    bombout("avP", "incomplete set", yourfault);
  }
  putstr(0, "", 1, mcol);
  static avpresult res[maxlist + 1];
  const int middle = ntlist / 2 + 1;
  for (int i = 1; i <= ntlist; ++i) {
    const real t = tlist[i];
    curt = t;
    const int it = settle(t, res[i]);
    if (scr.avpdebug == yes) {
      std::string line;
      addwholetoline(2, line, t - kelvin);
      line += " it = ";
      addwholetoline(2, line, it);
      conwrite(line + "\n");
    }
    if (i == middle) res[i] = calcavP(false, xh2o, xco2, t);
  }
  resultheading();
  if (ntlist == 1)
    oneresult(res[1]);
  else
    resulttable(res);
}

int16 solutionentries() {
  // the single phases close the list, in phase order, less any that were dropped
  int16 n = rl.nem;
  for (int p = npure; p >= 1 && n > 0; --p)
    if (rl.emname[n] == prec0[p].dsemname) --n;
  return n;
}

void updateactivity(real p, real t) {
  int16 k = 0;
  for (int16 i = 1; i <= nss; ++i) {
    const ptype1& ph = prec1[i];
    emvector a, sda;
    presentactivities(i, p, t, a, sda, "couldn't solve for state of order of ");
    for (int j = 1; j <= ph.nend; ++j) {
      if (a[j] <= 0 || a[j] > 1) a[j] = 0.999L;
      // the run list holds the phase's end-members in order, less those left out
      if (k < rl.nem && rl.emname[k + 1] == ph.em[j].name) {
        ++k;
        rl.act[k] = a[j];
        rl.sdact[k] = sda[j];
      }
    }
  }
  if (scr.avpdebug == yes) debugactivities(p, t);
  const int16 expected = solutionentries();
  if (k != expected) {
    std::string line = "\nk = ";
    addwholetoline(3, line, k);
    line += ", ncv = ";
    addwholetoline(3, line, expected);
    conwrite(line + "\n");
    bombout("updateactivity", "does not add up", yourfault);
  }
  calcalllnk();
}

}  // namespace pg
