// The reaction-set generator. The search runs over chemical subsystems,
// small ones first: every k-subset of the components, with the end-members
// that hold no other component; within a subsystem of composition rank m,
// every set of m + 1 end-members gives at most one reaction, and in
// phase-diagram runs every set of m + 2 end-members may be an intersection.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/windows.hpp"
#include "reactions/engine.hpp"

namespace pg {

namespace {

constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;
constexpr int16 triesbeforequestion = 400;

bool isexcluded(int e) {
  for (int k = 1; k <= nexclem; ++k)
    if (exclem[k] == e) return true;
  return false;
}

// Rank of components 1..ncx over the marked end-members e <= nemx.
int16 subsetrank(const bemvector& marks) {
  static intmatrix m;
  int16 n = 0;
  for (int e = 1; e <= rl.nemx; ++e) {
    if (!marks[e]) continue;
    ++n;
    for (int i = 1; i <= rl.ncx; ++i) m[i][n] = c[i][e];
  }
  return echelonrank(m, rl.ncx, n);
}

// The subsystem of the components compset[1..k]: they are marked in
// subcomps; subems marks the end-members e <= nemx, not excluded, with none
// of the other components. Returns their number.
int16 subsystemems(const combvector& compset, int16 k, bemvector& subcomps, bemvector& subems) {
  subcomps.fill(false);
  for (int i = 1; i <= k; ++i) subcomps[compset[i]] = true;
  subems.fill(false);
  int16 n = 0;
  for (int e = 1; e <= rl.nemx; ++e) {
    bool inside = !isexcluded(e);
    for (int i = 1; i <= rl.ncx && inside; ++i)
      if (!subcomps[i] && c[i][e] != 0) inside = false;
    if (inside) {
      subems[e] = true;
      ++n;
    }
  }
  return n;
}

// Whether end-member e has coefficient 0 in every reaction 1..nreact.
bool unused(int e) {
  for (int m = 1; m <= rl.nreact; ++m)
    if (r[m][e] != 0) return false;
  return true;
}

// Whether every end-member of reaction m lies in the subsystem. (The stored
// sets cannot tell: in average-pressure runs they include those of rejected
// reactions, so their numbers run ahead of the reactions'.)
bool within(int m, const bemvector& subems) {
  for (int e = 1; e <= rl.nemx; ++e)
    if (r[m][e] != 0 && !subems[e]) return false;
  return true;
}

}  // namespace

bool calclnir(const bemvector& subems, int16 k) {
  const bool full = k == rl.ncx;
  gen.ntarget = static_cast<int16>(gen.nmax - gen.rankc);
  if (rl.nemx > maxavpem) bombout("calclnir", "too many end-members" + capacitytail(wholestring(rl.nemx), maxavpem), yourfault);
  gen.nhave = 0;
  for (int m = 1; m <= rl.nreact; ++m)
    if (within(m, subems)) ++gen.nhave;
  gen.nfound = gen.nhave;
  int need = gen.ntarget - gen.nhave;
  if (need != 0 && rl.nreact != 0 && !full) {
    int newin = 0, newout = 0;
    for (int e = 1; e <= rl.nemx; ++e) {
      if (!unused(e)) continue;
      if (subems[e])
        ++newin;
      else
        ++newout;
    }
    if (newout > 0) {
      if (gen.nindreact - rl.nreact == 1)
        need = 0;
      else if (gen.nindreact - rl.nreact <= 2 && newin < need)
        need = newin;
    }
  }
  gen.ntarget = static_cast<int16>(gen.nhave + need);
  return need > 0;
}

namespace {

// The heading of a subsystem in the average-pressure run.
void subsystemline(const bemvector& subcomps, const bemvector& subems) {
  gen.subsysshown = true;
  if (!minprogress) {
    progresschar('|');
    return;
  }
  gen.progcol = -1;
  std::string line = "   ";
  for (int i = 1; i <= rl.ncx; ++i)
    if (subcomps[i]) line += rl.compname[i] + " ";
  line += "- max " + wholestring(gen.ntarget - gen.nhave) + " (" + wholestring(gen.nindreact - rl.nreact) + ")";
  std::string fresh;
  for (int e = 1; e <= rl.nemx; ++e)
    if (subems[e] && unused(e)) fresh += rl.emname[e] + " ";
  line += fresh.empty() ? ", no new phases in this system" : ", " + fresh + " in this system";
  putstr(1, line, 1, mcl);
}

// The intersections of the subsystem: sets of rankc + 2 of its end-members.
void intersections(const bemvector& subems) {
  if (gen.nmax < 3) {
    putstr(1, "no intersections with less than 3 phases?!", 1, mcl);
    putstr(0, "REALLY should not have got to here  (A) ...", 1, mcl);
    return;
  }
  if (gen.rankc < 1) {
    putstr(1, "no reactions with less than 3 phases?!", 1, mcl);
    putstr(0, "REALLY should not have got to here  (B) ...", 1, mcl);
    return;
  }
  const int16 size = static_cast<int16>(gen.rankc + 2);
  combvector pos;
  bool more;
  firstsubset(pos, size);
  for (nextsubset(pos, size, gen.nmax, more); more; nextsubset(pos, size, gen.nmax, more)) {
    bemvector chosen;
    const bool skip = skipcandidate(pos, size, subems, chosen, intset, nint);
    gen.intlimit = nint == maxint;
    if (!skip && !gen.intlimit) addintersection(chosen);
  }
}

// Every (rankc + 1)-set of the subsystem's end-members; true when the whole
// search is finished.
bool reactionsof(int16 k, const bemvector& subcomps, const bemvector& subems, int& tries) {
  const int16 size = static_cast<int16>(gen.rankc + 1);
  combvector pos;
  bool more, finished = false;
  firstsubset(pos, size);
  for (nextsubset(pos, size, gen.nmax, more); more && !finished; nextsubset(pos, size, gen.nmax, more)) {
    bemvector chosen;
    if (skipcandidate(pos, size, subems, chosen, reactset, nreactset)) continue;
    if (cmode == rockcalc && gen.nfound == gen.nhave && !gen.subsysshown) subsystemline(subcomps, subems);
    ++tries;
    re(k, subcomps, subems, chosen);
    if (rl.nreact == maxreact) purgereactions(false);
    gen.reactlimit = rl.nreact == maxreact;
    if (cmode != rockcalc) {
      finished = gen.reactlimit;
    } else {
      finished = rl.nreact == gen.nindreact;
      if (tries == triesbeforequestion && rl.nreact == 0) finished = query("not much progress : exitt");
      if (gen.nfound >= gen.ntarget) break;
    }
  }
  return finished;
}

// The search over the subsystems; true when it was finished early.
bool search() {
  int tries = 0;
  bool finished = false;
  for (int16 k = 1; k <= rl.ncx && !finished; ++k) {
    combvector compset;
    bool more;
    firstsubset(compset, k);
    for (nextsubset(compset, k, rl.ncx, more); more && !finished; nextsubset(compset, k, rl.ncx, more)) {
      bemvector subcomps, subems;
      gen.nmax = subsystemems(compset, k, subcomps, subems);
      if (gen.nmax <= 1) continue;
      gen.rankc = subsetrank(subems);
      if (gen.rankc + 1 > gen.nmax) continue;
      if (cmode == rockcalc && !calclnir(subems, k)) continue;
      gen.subsysshown = false;
      if (gen.nmax < 2 || gen.rankc < 1) {
        putstr(1, "no reactions with less than 2 phases?!", 1, mcl);
        putstr(0, "REALLY should not have got to here...", 1, mcl);
      } else {
        finished = reactionsof(k, subcomps, subems, tries);
      }
      if (cmode == phasecalc && !finished && !gen.intlimit && gen.nmax >= gen.rankc + 2)
        intersections(subems);
    }
  }
  return finished;
}

// The excluded end-members and assemblages, wrapped after more than 9 names.
void exclusionsline() {
  line1.clear();
  if (nexclass > 0 || nexclem > 0) {
    addtoline("excluded assemblages |", 22, line1);
    for (int k = 1; k <= nexclem; ++k) addtoline(" " + rl.emname[exclem[k]] + " |", 0, line1);
    int count = nexclem;
    for (int p = 1; p <= nexclass; ++p) {
      for (int e = 1; e <= rl.nemx; ++e)
        if (BTst2(exclass[p], e)) {
          addtoline(" " + rl.emname[e], 0, line1);
          ++count;
        }
      addtoline(" |", 0, line1);
      if (count > 9 && p < nexclass) {
        putstr(0, line1, 1, mcol);
        line1.clear();
        addtoline("|", 22, line1);
        count = 0;
      }
    }
  } else if (!calcallr) {
    line1 = "no excluded assemblages";
  }
  putstr(1, line1, 1, mcol);
}

}  // namespace

longint2 setof(const bemvector& marks, int16 n) {
  longint2 s;
  BClear2(s);
  for (int e = 1; e <= n; ++e)
    if (marks[e]) BSet2(s, e);
  return s;
}

void progresschar(char ch) {
  ++gen.progcol;
  putstr(0, std::string(1, ch), gen.progcol > 0 && gen.progcol % 80 == 0 ? 1 : 0, mcl);
}

void calcre(bool& done) {
  if (cmode == nlecalc) bombout("calcre", "mode 1 sent to the wrong place", myfault);
  gen.singletwindow = false;
  if (cmode == rockcalc) {
    putstr(0, "reactions : ", 0, mcl);
    if (!minprogress) putstr(0, "", 1, mcl);
    bemvector all{};
    gen.nmax = 0;
    for (int e = 1; e <= rl.nemx; ++e)
      if (!isexcluded(e)) {
        all[e] = true;
        ++gen.nmax;
      }
    gen.rankc = subsetrank(all);
    gen.nindreact = static_cast<int16>(gen.nmax - gen.rankc);
    printcmatrix();
    gen.singletwindow = std::fabs(curt - tlow) < 0.1L;
  }
  gen.reactlimit = gen.intlimit = false;
  gen.progcol = 12;
  gen.nfound = 0;
  rl.nreact = nreactset = nint = 0;
  if (rl.ncx < 1) {
    putstr(1, "no reactions in a system with no components?!", 1, mcl);
    putstr(0, "should not have got to here...", 1, mcl);
    return;
  }
  const bool finished = search();
  if (cmode == rockcalc) {
    done = finished;
    // a reaction whose dG vanishes is one of the independent set, but no
    // pressure of the rock comes from it
    keepnullreactions(gen.null);
    gen.nindreact = static_cast<int16>(gen.nindreact - dropreactions(gen.null));
    incompleteset = rl.nreact < gen.nindreact;
    const char* message = rl.nreact == 0      ? "no reactions"
                          : incompleteset ? "an INCOMPLETE independent set of reactions has been calculated"
                                          : "an independent set of reactions has been calculated";
    putstr(2, message, 1, mcol);
    return;
  }
  exclusionsline();
  done = !(gen.reactlimit || gen.intlimit);
  purgereactions(true);
  if (gen.reactlimit)
    putstr(2, calcallr ? "*** INCOMPLETE set of reactions ***" : "*** INCOMPLETE set of reactions and intersections ***",
           1, mcol);
  if (!calcallr && gen.intlimit) putstr(2, "*** INCOMPLETE set of  intersections ***", 1, mcol);
  line1 = "no of reactions = " + wholestring(rl.nreact);
  if (!calcallr) line1 += ", no of intersections = " + wholestring(nint);
  putstr(1, line1, 1, mcol);
}

}  // namespace pg
