// The rock calculation: average pressure over a temperature list, in passes
// on the same rock. Each pass shows the activities, lets the user exclude
// end-members and edit activities, sets the fluid, the P window and the
// temperatures, obtains an independent set of reactions (generated, or the
// script's), prints the data and the average pressures. Exclusions and edits
// carry over to the next pass unless the user undoes them.
#include <algorithm>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/drivers.hpp"
#include "control/script.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "reactions/engine.hpp"
#include "reactions/rock.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;

// What the driver keeps over the passes of one rock.
struct rockstate {
  emvector act0{}, sdact0{};  // the activities as the calculation began
  bemvector excluded{};
  bool changed = false;  // the user excluded an end-member or altered an activity
  int pass = 0;
};

// Position of name in the run list, 0 when it is none of its end-members.
int16 runposition(const sstring& name) {
  static strings names;
  for (int e = 1; e <= rl.nem; ++e) names[e] = rl.emname[e];
  int16 pos = 0;
  inlist(name.view(), names, rl.nem, pos);
  return pos;
}

// Marks end-member e excluded; it enters exclem once however often it is named.
void exclude(rockstate& st, int16 e) {
  st.excluded[e] = true;
  for (int k = 1; k <= nexclem; ++k)
    if (exclem[k] == e) return;
  exclem[++nexclem] = e;
}

void undochanges(rockstate& st) {
  for (int e = 1; e <= rl.nem; ++e) {
    rl.act[e] = st.act0[e];
    rl.sdact[e] = st.sdact0[e];
  }
  st.excluded.fill(false);
  nexclem = 0;
  st.changed = false;
}

// The activities of the end-members not excluded, in blocks of 10.
void activitytable(const rockstate& st) {
  const int nem = rl.nem;
  const int nblocks = nem / 10 + (nem % 10 != 0 ? 1 : 0);
  for (int b = 1; b <= nblocks; ++b) {
    const int first = 10 * (b - 1) + 1, last = std::min(10 * b, nem);
    line2.clear();
    addtoline(b == 1 && !rockname.empty() ? rockname : std::string(" "), 6, line2);
    for (int e = first; e <= last; ++e)
      if (!st.excluded[e]) addtoline(rl.emname[e], 9, line2);
    putstr(b == 1 ? 1 : 0, line2, 1, mcl);
    line2.clear();
    addtoline("a", 6, line2);
    for (int e = first; e <= last; ++e) {
      if (st.excluded[e]) continue;
      if (e == ih2o || e == ico2)
        addtoline("", 9, line2);
      else
        addrealtoline(3, false, 9, line2, rl.act[e]);
    }
    putstr(0, line2, 1, mcl);
    line2.clear();
    addtoline("sd(a)", 6, line2);
    for (int e = first; e <= last; ++e) {
      if (st.excluded[e]) continue;
      if (e == ih2o || e == ico2)
        addtoline("", 9, line2);
      else if (rl.sdact[e] <= 0)
        addtoline("0", 9, line2);
      else
        addrealtoline(3, false, 9, line2, rl.sdact[e]);
    }
    putstr(0, line2, 2, mcl);
  }
}

// The names typed for exclusion; a lone "*" at the end is ignored, a bad
// name may be replaced once. Returns the number of words typed.
int16 exclusions(rockstate& st) {
  strings words;
  int16 n = 0;
  promptstrings("names of end-members to be excluded", words, n);
  for (int i = 1; i <= n; ++i) {
    if (i == n && words[i] == "*") continue;
    sstring name = words[i];
    int16 e = runposition(name);
    if (e == 0) {
      promptword("bad name : replace " + name + " with ", name);
      e = runposition(name);
    }
    if (e == 0) {
      putstr(0, "forget it!  (check the name\xC9)", 1, mcl);
      continue;
    }
    exclude(st, e);
    st.changed = true;
  }
  return n;
}

// Activities and their uncertainties typed by end-member name, until an
// empty answer, "*" or a name that is no end-member.
void editactivities(rockstate& st) {
  for (;;) {
    sstring name;
    promptword("name of end-member", name);
    if (name.empty() || name == "*") return;
    const int16 e = runposition(name);
    if (e == 0) return;
    real a, sd;
    promptreal("     activity(" + name + ")", a);
    while (!(a > 0 && a <= 1)) promptreal("should be 0 < activity <= 1 : try again", a);
    promptreal("     sd activity(" + name + ")", sd);
    if (a != rl.act[e] || sd != rl.sdact[e]) st.changed = true;
    rl.act[e] = a;
    rl.sdact[e] = sd;
  }
}

// An end-member that alone carries a component takes part in no reaction: it is excluded.
void singlecarriers(rockstate& st) {
  for (int i = 1; i <= rl.ncomp; ++i) {
    int count = 0;
    int16 carrier = 0;
    for (int e = 1; e <= rl.nem && count < 2; ++e)
      if (!st.excluded[e] && c[i][e] != 0) {
        ++count;
        carrier = static_cast<int16>(e);
      }
    if (count == 1) exclude(st, carrier);
  }
}

void checkdata(rockstate& st) {
  activitytable(st);
  if (query("these data ok")) return;
  const int16 n = exclusions(st);
  const bool edit = n > 0 ? !query("these are the only changes you want to make")
                          : query("do you want to change anything else");
  if (edit) editactivities(st);
  singlecarriers(st);
}

void fluid() {
  if (ico2 == 0 && ih2o == 0) {
    fluidtype = absent;
  } else if (scr.fluidpresent != yes && !query("rock was fluid-bearing")) {
    fluidtype = absent;
  } else if (fluidtype == absent) {
    fluidtype = notset;  // fluid-absent in an earlier pass
  }
}

void window(const rockstate& st) {
  if (st.pass > 1 && scr.calctype == 1 && query("same PT window")) return;
  PTwindow("", "P window within which average P expected to lie", "T range over which average P to be calculated",
           false);
  checkPlowhigh(plow, phigh, mustbedifferent);
  checkTlowhigh(tlow, thigh, canbesame);
  listT();
  nplist = 0;
  nxlist = 0;
  curt = (tlow + thigh) / 2;
  curp = (plow + phigh) / 2;
  promptcontrol("independent set of reactions for rereading (put into log)", calcset.oisr);
  promptcontrol("use independent set of reactions in script", calcset.setisr);
}

// The script's reaction set: its rows of a coefficient for every end-member
// of the rock. A row of another count is no reaction of the rock: it is
// named under Script problems and not used; with none left the set is
// generated.
bool scriptset() {
  if (calcset.setisr != yes) return false;
  int16 rows[maxisr + 1];
  int16 n = 0;
  bool named = false;
  for (int i = 1; i <= scr.nisr; ++i) {
    if (isrcount[i] == rl.nem) {
      rows[++n] = static_cast<int16>(i);
      continue;
    }
    if (!named) putstr(1, "Script problems", 1, mcol);
    named = true;
    putuncut(scriptproblemline("setisr", bunginfo,
                               isrwords[i] + " : " + wholestring(isrcount[i]) +
                                   (isrcount[i] == 1 ? " coefficient for " : " coefficients for ") +
                                   wholestring(rl.nem) + (rl.nem == 1 ? " end-member" : " end-members") + ", not used (" +
                                   isrplace[i] + ")"),
             mcol);
  }
  if (named) putstr(0, "", 1, mcol);
  if (n == 0) return false;
  rl.nreact = n;
  for (int i = 1; i <= rl.nreact; ++i)
    for (int k = 1; k <= maxem; ++k) r[i][k] = k <= rl.nem ? isrcoef[rows[i]][k] : 0;
  calcalllnk();
  // a set of the user's own is taken as complete, whatever an earlier generation found
  incompleteset = false;
  // a reaction whose dG vanishes gives no pressure: the others go on without it
  bool null[maxreact + 1];
  for (int16 i = 1; i <= rl.nreact; ++i) {
    null[i] = nullreaction(i);
    if (null[i]) reportnull(i);
  }
  keepnullreactions(null);
  dropreactions(null);
  return true;
}

void generatedset() {
  promptcontrol("show thermo covariances and correlations", calcset.printcov);
  promptreal("max allowed sd(avP)", calcset.maxsd);
  if (belowlimit(calcset.maxsd, 0.05L) || calcset.maxsd > 20) {
    calcset.maxsd = 20;
    putstr(0, "max sd(avP) reset to 20 kbar", 1, mcol);
  }
  if (scr.progress == yes)
    minprogress = true;
  else if (scr.progress == no)
    minprogress = false;
  else
    minprogress = !query("minimal progress info in generating independent set of reactions");
  bool done;
  calcre(done);
}

// The reaction set on the log as script lines that read it back, its null
// reactions last (read back, they are named again and weigh as before).
void logreactionset() {
  putstr(0, "", 2, mlog);
  line3 = "%          ";
  for (int e = 1; e <= rl.nem; ++e) addtoline(rl.emname[e], 5, line3);
  putstr(0, line3, 1, mlog);
  for (int i = 1; i <= rl.nreact + avnull.n; ++i) {
    const int16* row = i <= rl.nreact ? r[i] : avnull.r[i - rl.nreact];
    line3 = "setisr     ";
    for (int e = 1; e <= rl.nem; ++e) addwholetoline(5, line3, row[e]);
    putstr(0, line3, 1, mlog);
  }
  putstr(0, "", 1, mlog);
}

void onepass(rockstate& st) {
  ++st.pass;
  if (st.pass > 1) putstr(1, std::string(38, '*'), 2, mcol);
  putstr(0, "type of rock calculation: average P", 1, mcl);
  avmode = avpmode;
  if (st.changed && !query("continue with/add to data changes in last calculation")) undochanges(st);
  if (!(st.pass == 1 && scr.dataok == yes)) checkdata(st);
  findspecialems();
  fluid();
  window(st);
  setupfluid();
  if (!scriptset()) generatedset();
  revealnullreactions();
  if (calcset.oisr == yes) logreactionset();
  if (rl.nreact == 0) {
    putstr(1, "** no reactions", 1, mcol);
    return;
  }
  printrockdata();
  if (rl.nreact == 1) {
    putstr(1, "** insufficient reactions for average P/T calculations", 1, mcol);
    return;
  }
  if (scr.makeinfo == yes) printrocklists();
  avP();
}

}  // namespace

void rockcalcs() {
  static rockstate st;
  st = rockstate{};
  for (int e = 1; e <= rl.nem; ++e) {
    st.act0[e] = rl.act[e];
    st.sdact0[e] = rl.sdact[e];
  }
  // exclusions belong to this rock only
  nexclem = 0;
  nexclass = 0;
  do {
    onepass(st);
    putstr(0, "", 2, mcl);
  } while (query("more calculations with this rock"));
}

}  // namespace pg
