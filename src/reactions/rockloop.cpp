// The average pressure at each temperature of the list. The activities of
// the end-members of solution phases depend on P and T, so after the first
// average they are recomputed at it and the average found again, until it
// moves by less than 0.0001 kbar. An update whose average cannot be formed
// (a reaction outside the P window) is taken part way, and a temperature
// whose updates do not settle says so. An average whose activities the
// a-x model puts above 1 (each replaced by 0.999 in the update) is not the
// rock's: that temperature has none, and the lines say which and where. The
// middle temperature gets the least-squares diagnostics; a table of the
// results ends the run.
#include <algorithm>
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
// The updates stop when the average moves by less than `settled`: then the
// activities it was found at are those of its own pressure. The first
// plainupdates are made at the average just found; later ones at the
// secant estimate of where the average equals the pressure of its
// activities, which also settles where those plain updates swing about
// it or creep towards it. One still moving after maxupdates is said to be.
constexpr int plainupdates = 6;
constexpr int maxupdates = 100;
constexpr real settled = 0.0001L;  // kbar
// Steps back towards the activities before an update whose average failed.
constexpr int maxhalvings = 10;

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

// How the updates at one temperature ended.
struct settling {
  int updates = 0;
  bool settled = false;
  real lastmove = 0;   // kbar, of the last update
  real lostat = 0;     // kbar: the update whose average could not be formed, even part way
  bool nostart = false;  // no average at the activities in hand: nothing to update at
  real lastat = 0;     // kbar: the pressure of the last update
  replacedactivities replaced;  // by the last update, whose activities the average rests on
};

// An update at p (kbar), t (K): the average at the activities of p. When
// it cannot be formed, the activities are moved back by halves towards
// those before the update until one is; false (and no average) when none
// is within maxhalvings, the activities then those of p.
bool updateat(real p, real t, avpresult& res, bool& full, replacedactivities& replaced) {
  const emvector act0 = rl.act, sdact0 = rl.sdact;
  replaced = updateactivity(p, t);
  const emvector act1 = rl.act, sdact1 = rl.sdact;
  // Its trials are quiet about the window: the lines after the loop say
  // what became of them.
  res = calcavP(true, xh2o, xco2, t, false);
  full = true;
  for (int h = 1; h <= maxhalvings && !(res.avp > 0); ++h) {
    full = false;
    for (int e = 1; e <= rl.nem; ++e) {
      rl.act[e] = (rl.act[e] + act0[e]) / 2;
      rl.sdact[e] = (rl.sdact[e] + sdact0[e]) / 2;
    }
    calcalllnk();
    res = calcavP(true, xh2o, xco2, t, false);
  }
  if (res.avp > 0) return true;
  rl.act = act1;
  rl.sdact = sdact1;
  calcalllnk();
  return false;
}

// The pressure of the next update: the average just found, or after the
// plain updates the secant through the last two full updates (pressure p,
// misfit h = average - p), kept inside the P window.
struct updatehistory {
  int nfull = 0;
  real p[2] = {}, h[2] = {};
  void add(real pressure, real average) {
    p[0] = p[1];
    h[0] = h[1];
    p[1] = pressure;
    h[1] = average - pressure;
    ++nfull;
  }
  real next(int updates, real average) const {
    if (updates <= plainupdates || nfull < 2 || h[1] == h[0]) return average;
    const real secant = p[1] - h[1] * (p[1] - p[0]) / (h[1] - h[0]);
    return std::min(std::max(secant, plow), phigh);
  }
};

// The average at t with its activity updates. A failed first average gives
// no pressure to update at: the activities stay as they are, and the lines
// after the loop say so.
settling settle(real t, avpresult& res) {
  settling s;
  updatehistory hist;
  res = calcavP(true, xh2o, xco2, t);
  if (scr.avpdebug == yes) debugavP(0, res.avp);
  for (;;) {
    ++s.updates;
    const real pold = res.avp > 0 ? hist.next(s.updates, res.avp) : res.avp;
    bool full = true;
    if (!(pold > 0)) {
      res = calcavP(true, xh2o, xco2, t);
      if (!(res.avp > 0)) {
        s.nostart = true;
        return s;
      }
    } else if (!updateat(pold, t, res, full, s.replaced)) {
      s.lostat = pold;
      res = avpresult{};
      return s;
    } else {
      s.lastat = pold;
    }
    if (scr.avpdebug == yes) debugavP(s.updates, res.avp);
    if (full && res.avp > 0) hist.add(pold, res.avp);
    s.lastmove = std::fabs(pold - res.avp);
    s.settled = full && s.lastmove < settled;
    if (s.settled || s.updates == maxupdates) return s;
  }
}

// Whether the average that ended the updates rests on activities that the
// a-x model puts outside 0 < a <= 1: then it is no average of the rock.
bool restsonreplaced(const settling& s) { return !s.nostart && !(s.lostat > 0) && s.replaced.n > 0; }

// "(at 7.97 kbar the a-x model puts a(ky) at 1.610 and a(sill) at 2.238,
// above 1)": the activities of the last update that were replaced.
std::string replacedtext(const settling& s) {
  std::string text = "(at " + realstring(2, true, s.lastat) + " kbar the a-x model puts ";
  bool above = false, below = false;
  for (int i = 1; i <= s.replaced.n; ++i) {
    const real a = s.replaced.a[i];
    (a > 1 ? above : below) = true;
    text += i == 1 ? "" : i == s.replaced.n ? " and " : ", ";
    text += "a(" + std::string(rl.emname[s.replaced.em[i]].view()) + ") at " + realstring(3, true, a);
  }
  return text + (below ? above ? ", outside 0 to 1)" : ", not above 0)" : ", above 1)");
}

// Two lines for a temperature whose updates did not settle, or whose
// average rests on replaced activities. A rock without solution phases
// updates nothing: its lines of calcavP say all there is.
void unsettledlines(real t, const settling& s) {
  if ((s.settled && !restsonreplaced(s)) || solutionentries() == 0) return;
  std::string line = "activity updates at " + wholestring(t - kelvin) + degreechar + "C: ";
  std::string why;
  if (restsonreplaced(s)) {
    line += "no average found";
    why = replacedtext(s);
  } else if (s.nostart) {
    line += "no average found";
    why = "(at the activities in hand a reaction lies outside the P window)";
  } else if (s.lostat > 0) {
    line += "no average found";
    why = "(at the activities of " + realstring(2, true, s.lostat) + " kbar a reaction lies outside the P window)";
  } else {
    line += "the average did not settle in " + wholestring(maxupdates);
    why = "(the last update moved it by " + realstring(4, true, s.lastmove) + " kbar)";
  }
  putstr(1, line, 1, mcol);
  putwrapped(why, mcol);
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
    const settling s = settle(t, res[i]);
    if (scr.avpdebug == yes) {
      std::string line;
      addwholetoline(2, line, t - kelvin);
      line += " it = ";
      addwholetoline(2, line, s.updates);
      conwrite(line + "\n");
    }
    unsettledlines(t, s);
    if (restsonreplaced(s))
      res[i] = avpresult{};
    else if (i == middle)
      res[i] = calcavP(false, xh2o, xco2, t);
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

replacedactivities updateactivity(real p, real t) {
  replacedactivities replaced;
  int16 k = 0;
  for (int16 i = 1; i <= nss; ++i) {
    const ptype1& ph = prec1[i];
    emvector a, sda;
    presentactivities(i, p, t, a, sda, "couldn't solve for state of order of ");
    for (int j = 1; j <= ph.nend; ++j) {
      // the run list holds the phase's end-members in order, less those left out
      if (!(k < rl.nem && rl.emname[k + 1] == ph.em[j].name)) continue;
      ++k;
      rl.act[k] = a[j];
      rl.sdact[k] = sda[j];
      if (a[j] > 0 && a[j] <= 1) continue;
      rl.act[k] = 0.999L;
      ++replaced.n;
      replaced.em[replaced.n] = k;
      replaced.a[replaced.n] = a[j];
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
  return replaced;
}

}  // namespace pg
