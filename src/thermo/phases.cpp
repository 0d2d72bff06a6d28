// The phase choice of calculation types 0, 2 and 3: the chosen phases become
// one flat list of end-members
// with compositions, data, covariances and activities; components that do
// not tell end-members apart are removed.
#include "thermo/phases.hpp"

#include "common/io.hpp"
#include "common/settings.hpp"
#include "thermo/activity.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset mcl = mconsole | mlog;
constexpr int maxnames = 2 * maxem;  // makename's working list

// ---- makename's list of names --------------------------------------------------------------
// Each name once, in the order of its first occurrence. The list holds twice
// the end-members a calculation can take, so that a list that is too long is
// counted up to there.
struct namelist {
  sstring name[maxnames + 1];
  int n = 0;
  void add(const sstring& s) {
    for (int k = 1; k <= n; ++k)
      if (name[k] == s) return;
    // This check runs after the search for a duplicate, so a repeated name is accepted even when
    // the list is full.
    if (n == maxnames)
      bombout("makename", "too many end-members" + capacitytail("more than " + wholestring(maxnames), maxem),
              yourfault);
    name[++n] = s;
  }
};

// ---- positions of the phase end-members ------------------------------------------------------
// Solution-phase end-members in phase order, then the single phases.
struct position {
  int16 phase;  // solution phase, or single phase when em is 0
  int16 em;
  bool absent;
};

// Fills list from element 1 and returns the count. Absent end-members are kept in the list,
// because covariance rows are indexed over every position, absent ones included.
int positions(position* list) {
  int n = 0;
  for (int i = 1; i <= nss; ++i)
    for (int j = 1; j <= prec1[i].nend; ++j)
      list[++n] = position{static_cast<int16>(i), static_cast<int16>(j), prec1[i].em[j].absent};
  for (int p = 1; p <= npure; ++p) list[++n] = position{static_cast<int16>(p), 0, false};
  return n;
}

// ---- the list of phases and the choice ------------------------------------------------------
bool shown(int p) {
  // Solution phases are hidden only when a phase calculation takes all phases without asking.
  if (p <= nss) return !(cmode == phasecalc && scr.allphases == yes);
  const ptype0& ph = prec0[p - nss];
  if (cmode != phasecalc) return true;
  if (scr.allphases == yes) return false;
  switch (diagrammode) {
    case ptcalc:
    case pmucalc:
    case tmucalc: return true;
    case pxcalc:
    // In P-x and T-x diagrams, the H2O and CO2 single phases are left off the list.
    case txcalc: return !(ph.dsemname == "H2O" || ph.dsemname == "CO2");
    case plnacalc:
    case tlnacalc: return !(ph.dsemname == lnaname[1]);
    default: bombout("extractem", "unknown diagrammode", myfault);
  }
}

const sstring& phasename(int p) { return p <= nss ? prec1[p].name : prec0[p - nss].name; }

void listphases() {
  line2.clear();
  for (int p = 1; p <= nss + npure; ++p) {
    if (!shown(p)) continue;
    // Lines break by position p, hidden phases included, so a line can show fewer than 11 names.
    // At p = 1 the still-empty line is written first.
    if ((p - 1) % 11 == 0) {
      putstr(0, line2, 1, mcl);
      line2.clear();
    }
    addtoline(phasename(p) + "  ", 0, line2);
  }
  putstr(0, line2, 1, mcl);
  line2.clear();
}

// Reads the choice into omit (combined order).
void choosephases(bemvector& omit) {
  strings words;
  int16 n = 0;
  // Without a prompt, n stays 0 and every phase is kept.
  const bool noprompt = cmode == phasecalc && scr.allphases == yes;
  if (!noprompt) {
    const char* prompt = (cmode == rockcalc && nss == 0) ? "which end-members" : "which phases";
    promptstrings(prompt, words, n);
  }
  omit.fill(false);
  // With fewer than two words, nothing is omitted.
  if (n < 2) return;
  // If the first word is omit, the named phases are dropped, as in "omit q ru". Otherwise only the
  // named phases are kept, as in "g opx ru".
  const bool omitting = words[1] == "omit" || words[1] == "0mit";
  if (!omitting) omit.fill(true);
  strings list;
  for (int p = 1; p <= nss + npure; ++p) list[p] = phasename(p);
  for (int k = omitting ? 2 : 1; k <= n; ++k) {
    sstring name = words[k];
    int16 pos;
    // An unknown name may be replaced at the prompt. If it is still unknown, it is ignored.
    if (checkname(name, list, false, pos)) omit[pos] = omitting;
  }
}

// ---- activities of the solution phases -------------------------------------------------------
void solutionactivities() {
  putstr(1, "activities of end-members in solid solutions are", 1, mcl);
  putstr(0, "calculated with input values of compositional variables", 1, mcl);
  if (cmode == rockcalc)
    putstr(0, "(the following PT are the initial values used in a-x calcs)", 1, mcl);
  const real P = promptpressure("P for a-x", fluideosamong(rl.nem));
  const real T = prompttemperature("T for a-x") + kelvin;
  conwrite("\n");
  // The P and T asked for here become the current state for rock and phase calculations.
  if (cmode == rockcalc || cmode == phasecalc) {
    curp = P;
    curt = T;
  }
  // k numbers only the present end-members, in the same order rebuildlist uses for its list.
  int k = 0;
  for (int16 i = 1; i <= nss; ++i) {
    ptype1& ph = prec1[i];
    emvector a, sda;
    presentactivities(i, P, T, a, sda, "couldn't solve for state of order for ");
    for (int j = 1; j <= ph.nend; ++j) {
      const emrec& e = ph.em[j];
      std::string line;
      addtoline(e.name, 5, line);
      if (e.absent) {
        addtoline("---", 10, line);
      } else {
        addtoline(": a = ", 0, line);
        addrealtoline(3, true, 6, line, a[j]);
        addtoline(", sd(a) = ", 0, line);
        addrealtoline(4, true, 7, line, sda[j]);
        // The order variables of the phase are shown only on the line of its first end-member.
        if (j == 1)
          for (int v = 1; v <= ph.nvar; ++v) {
            if (!ph.vars[v].isq) continue;
            addtoline(",  ", 0, line);
            addtoline(ph.vars[v].name, 4, line);
            addrealtoline(4, true, 7, line, ph.vars[v].val);
          }
      }
      conwrite(line + "\n");
      if (e.absent) continue;
      if (!(a[j] > 0)) {
        conwrite("\n");
        bombout("extractem",
                "activity of " + e.name + " in " + ph.name + " is " + realstring(4, false, a[j]) +
                    ": it must be above 0",
                yourfault);
      }
      // An activity above 1 stops the run unless the user accepts 0.99 in its place.
      if (a[j] > 1) {
        conwrite("\n");
        if (!query("oops, activity is >1: continue with a = 0.99"))
          bombout("extractem", "a > 1", yourfault);
        a[j] = 0.99L;
        conwrite("\n");
      }
      ++k;
      rl.act[k] = a[j];
      rl.sdact[k] = sda[j];
    }
  }
}

// ---- the run list from the phase records -----------------------------------------------------
void rebuildlist() {
  // Kept static because the array holds maxem+1 entries.
  static position pos[maxem + 1];
  const int np = positions(pos);
  int k = 0, nabsent = 0;
  for (int q = 1; q <= np; ++q) {
    const position& at = pos[q];
    if (at.absent) {
      ++nabsent;
      continue;
    }
    ++k;
    const bool single = at.em == 0;
    const icvector& comp = single ? prec0[at.phase].comp : prec1[at.phase].em[at.em].comp;
    const tdvector& tdv = single ? prec0[at.phase].tdv : prec1[at.phase].em[at.em].tdv;
    const emvector& covrow = single ? prec0[at.phase].covrow : prec1[at.phase].em[at.em].covrow;
    const int16 nmk = single ? prec0[at.phase].nmk : prec1[at.phase].em[at.em].nmk;
    for (int i = 1; i <= rl.ncomp; ++i) c[i][k] = comp[i];
    if (single)
      rl.emname[k] = cmode == tablecalc ? prec0[at.phase].name : prec0[at.phase].dsemname;
    else
      rl.emname[k] = prec1[at.phase].em[at.em].name;
    // Columns 1 to 25 come from the record and columns 26 to 30 start at 0. For a made end-member
    // under dsmode above 2, columns 29 and 30 store the phase and end-member (or 0 and the single
    // phase) of its definition.
    for (int t = 1; t <= 25; ++t) td[k][t] = tdv[t];
    for (int t = 26; t <= 30; ++t) td[k][t] = 0;
    // The link through which the Gibbs energy of a made end-member finds its definition.
    if (nmk > 0 && dsmode > 2) {
      td[k][29] = single ? 0 : at.phase;
      td[k][30] = single ? at.phase : at.em;
    }
    // Builds covariance row k from the record's row, skipping absent positions so that the columns
    // line up with the present end-members.
    int m = 0;
    for (int q2 = 1; q2 <= np; ++q2)
      if (!pos[q2].absent) cov[k][++m] = covrow[q2];
  }
  rl.nem = static_cast<int16>(np - nabsent);
  rl.nemx = rl.nem;
}

// ---- clean -------------------------------------------------------------------------------------
void removecomponent(int k) {
  for (int i = k; i < rl.ncomp; ++i) {
    rl.compname[i] = rl.compname[i + 1];
    rl.cdiv[i] = rl.cdiv[i + 1];
    rl.compatoms[i] = rl.compatoms[i + 1];
    for (int j = 1; j <= rl.nem; ++j) c[i][j] = c[i + 1][j];
  }
  // Both ncx and ncomp drop by one for each removed component.
  --rl.ncx;
  --rl.ncomp;
}

void removeendmember(int e) {
  for (int j = e; j < rl.nem; ++j) {
    rl.emname[j] = rl.emname[j + 1];
    rl.act[j] = rl.act[j + 1];
    rl.sdact[j] = rl.sdact[j + 1];
    for (int t = 1; t <= maxtd; ++t) td[j][t] = td[j + 1][t];
    for (int i = 1; i <= rl.ncomp; ++i) c[i][j] = c[i][j + 1];
  }
  // cov loses row and column e
  for (int i = 1; i <= rl.nem; ++i)
    for (int j = e; j < rl.nem; ++j) cov[i][j] = cov[i][j + 1];
  for (int i = e; i < rl.nem; ++i)
    for (int j = 1; j < rl.nem; ++j) cov[i][j] = cov[i + 1][j];
  // Clears the name in the freed last slot so no stale name is left there.
  rl.emname[rl.nem].clear();
  --rl.nem;
  --rl.nemx;
}

}  // namespace

void setemrow(int16 k, const sstring& name, const icvector& comp, const tdvector& tdv, bool made, int16 phase,
              int16 em) {
  rl.emname[k] = name;
  for (int i = 1; i <= rl.ncomp; ++i) c[i][k] = comp[i];
  settdrow(td[k], tdv, made, phase, em);
}

void settdrow(real* row, const tdvector& tdv, bool made, int16 phase, int16 em) {
  // A made end-member under dataset mode 3 or above keeps only its terms up to tdvolume, plus its
  // link. Any other end-member keeps its terms up to tdsffac. The rest of the row is zeroed in
  // both cases.
  if (made && dsmode >= 3) {
    for (int t = 1; t <= maxtd; ++t) row[t] = t <= tdvolume ? tdv[t] : 0;
    row[tdmakephase] = phase;
    row[tdmakeem] = em;
  } else {
    for (int t = 1; t <= maxtd; ++t) row[t] = t <= tdsffac ? tdv[t] : 0;
  }
}

// Builds the run's end-member names from the phases not omitted, compacting the kept phase records
// to the front, and sets rl.nem. Plain end-members are listed first in phase order. The
// constituents of made end-members are added after them, and each name appears only once.
void makename(const bemvector& omit) {
  // Kept static because it holds 2*maxem+1 names, and n is reset on every call. makename runs
  // twice per extractem: once with nothing omitted and once after the choice.
  static namelist list;
  list.n = 0;
  const int nss0 = nss;
  int kept = 0;
  for (int i = 1; i <= nss; ++i) {
    if (omit[i]) continue;
    ++kept;
    // Records move only downwards (kept <= i), so a source is read before any later step
    // overwrites it. copyphase copies only the used part of the large tables.
    if (kept != i) copyphase(prec1[kept], prec1[i]);
    const ptype1& ph = prec1[kept];
    for (int j = 1; j <= ph.nend; ++j)
      if (ph.em[j].nmk == 0) list.add(ph.em[j].name);
  }
  const int nsskept = kept;
  kept = 0;
  for (int p = 1; p <= npure; ++p) {
    // omit is in combined order, with single phase p at nss0 + p. nss still holds its old value
    // here and is only changed below.
    if (omit[nss0 + p]) continue;
    ++kept;
    if (kept != p) prec0[kept] = prec0[p];
    // Made single phases contribute their constituents in the loop below, not their own name.
    if (prec0[kept].nmk == 0) list.add(prec0[kept].dsemname);
  }
  nss = static_cast<int16>(nsskept);
  npure = static_cast<int16>(kept);
  nph = static_cast<int16>(nss + npure);
  for (int i = 1; i <= nss; ++i)
    for (int j = 1; j <= prec1[i].nend; ++j) {
      const emrec& e = prec1[i].em[j];
      for (int m = 1; m <= e.nmk; ++m) list.add(e.mkname[m]);
    }
  for (int p = 1; p <= npure; ++p)
    for (int m = 1; m <= prec0[p].nmk; ++m) list.add(prec0[p].mkname[m]);

  const int n = list.n;
  // The name list accepts up to 2*maxem distinct names, so this message can report the true count
  // for lists a little over maxem.
  if (n > maxem) bombout("makename", "too many end-members" + capacitytail(wholestring(n), maxem), yourfault);
  rl.nem = static_cast<int16>(n);
  // Names past n are cleared, so nothing from a longer earlier list remains.
  for (int k = 1; k <= maxem; ++k) {
    if (k <= n)
      rl.emname[k] = list.name[k];
    else
      rl.emname[k].clear();
  }
}

// Resets the positions of the list first, then builds the run list of end-members. The steps run
// in this order: list phases, take the choice, rebuild names, read data, make compositions, set up
// thermodynamic rows, set activities, then rebuild the tables.
void extractem() {
  // positions in the list about to be rebuilt
  ilna = imu = 0;
  nexcess = 0;
  if (nss > 0)
    putstr(1, "(solid) solutions will be taken apart into their constituent end-members", 1, mcl);
  bemvector omit;
  omit.fill(false);
  makename(omit);
  listphases();
  choosephases(omit);
  makename(omit);
  readthermo(2);
  makeemc();
  readthermo(3);
  setupemtd();

  // Every activity defaults to 1 with sd 0. The table calculation keeps these defaults.
  for (int k = 1; k <= maxem; ++k) {
    rl.act[k] = 1;
    rl.sdact[k] = 0;
  }
  if (cmode != tablecalc) {
    if (nss > 0) solutionactivities();
    // single phases follow the present solution-phase end-members
    int k = 0;
    // Counts the present solution-phase end-members first, so each single phase's fixed activity
    // lands at the slot rebuildlist gives it. With 2 phases of 3 present end-members each, the
    // first single phase goes to slot 7.
    for (int i = 1; i <= nss; ++i)
      for (int j = 1; j <= prec1[i].nend; ++j)
        if (!prec1[i].em[j].absent) ++k;
    for (int p = 1; p <= npure; ++p) {
      ++k;
      rl.act[k] = prec0[p].a;
      rl.sdact[k] = prec0[p].sda;
    }
    if (nss == 0) {
      promptcontrol("standard default uncertainties on activities", calcset.defsdaparams);
      setdefsdaparams(calcset.defsdaparams == yes);
      calcdefsda();
    }
  }
  // Runs last and overwrites rl.nem with the count of present end-members, replacing makename's
  // count of names.
  rebuildlist();
}

void clean() {
  bool first = true;
  // The outer loop repeats until a full pass removes nothing, because excluding an end-member can
  // leave another component with fewer than two carriers.
  for (bool removed = true; removed;) {
    removed = false;
    // Runs from the last component down, so the shift done by removecomponent never skips a
    // component that is still to be checked.
    for (int k = rl.ncomp; k >= 1; --k) {
      int count = 0, carrier = 0;
      // Counting stops at two carriers, since two are enough to keep the component.
      for (int j = 1; j <= rl.nem && count < 2; ++j)
        if (c[k][j] != 0) {
          ++count;
          carrier = j;
        }
      if (count >= 2) continue;
      removed = true;
      // A component that no end-member has is dropped silently. A component that only one
      // end-member has is dropped together with that end-member, which is reported.
      if (count == 1) {
        putstr(first ? 1 : 0, rl.emname[carrier] + " excluded", 1, mcl);
        first = false;
      }
      removecomponent(k);
      if (count == 1) removeendmember(carrier);
    }
  }
  // Fewer than two end-members after cleaning stops the run.
  if (rl.nem < 2) bombout("clean", "insufficient end-members", yourfault);
}

// Looks the name up among the first nph entries of the list. If it is not found and silent is
// false, the user gets one chance to replace it. An empty answer, or a replacement that is also
// unknown, returns false with pos set to 0.
bool checkname(sstring& name, const strings& list, bool silent, int16& pos) {
  if (inlist(name.view(), list, nph, pos)) return true;
  pos = 0;
  if (silent) return false;
  sstring answer;
  promptword("bad name : replace " + name + " with ", answer);
  if (answer.empty()) return false;
  name = answer;
  if (inlist(name.view(), list, nph, pos)) return true;
  putstr(0, " still a bad name: name ignored", 1, mcl);
  pos = 0;
  return false;
}

}  // namespace pg
