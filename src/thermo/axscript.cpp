// Script names resolved against the a-x models: Monte Carlo parameters and
// their correlations, nudges, samecoding phases, colours and starting guesses;
// the contraction of phases whose variables start at 0 with the re-numbering
// of Monte Carlo lines; boiled phases of batches.
#include <cstring>
#include <vector>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "thermo/ax.hpp"
#include "thermo/axsteps.hpp"
#include "thermo/dataset.hpp"

namespace pg {

namespace {

// Solution phase named exactly `name` (first hit), 0 when none.
int findss(std::string_view name) {
  for (int p = 1; p <= nss; ++p)
    if (prec1[p].name.view() == name) return p;
  return 0;
}

// Position of a parameter of kind 1 (W), 2 (size "a(em)") or 3 ("DQF(em)")
// among those of phase p; 0 when absent, -1 for a bad kind.
int findparam(const ptype1& ph, int kind, std::string_view param) {
  switch (kind) {
    case 1:
      for (int k = 1; k <= ph.npair; ++k)
        if (ph.wname[k].view() == param) return k;
      return 0;
    case 2:
      for (int j = 1; j <= ph.nend; ++j)
        if (sstring("a(" + ph.em[j].name + ")").view() == param) return j;
      return 0;
    case 3:
      for (int j = 1; j <= ph.nend; ++j)
        if (sstring("DQF(" + ph.em[j].name + ")").view() == param) return j;
      return 0;
    default:
      return -1;
  }
}

// The a, b or c of parameter (kind, index) of a phase; null for a bad term.
real* paramterm(ptype1& ph, int kind, int index, int term) {
  if (term < 1 || term > 3) return nullptr;
  switch (kind) {
    case 1:
      return term == 1 ? &ph.wa[index] : term == 2 ? &ph.wb[index] : &ph.wc[index];
    case 2:
      return term == 1 ? &ph.va[index] : term == 2 ? &ph.vb[index] : &ph.vc[index];
    default: {
      emrec& e = ph.em[index];
      return term == 1 ? &e.dqfa : term == 2 ? &e.dqfb : &e.dqfc;
    }
  }
}

// Resolves the phase and parameter of one Monte Carlo or nudge parameter.
int resolve(std::string_view phname, int kind, std::string_view param, const std::string& m1,
            const std::string& m2, const std::string& m3, int& phase) {
  phase = findss(phname);
  if (phase == 0) bombout("read", m1, yourfault);
  const int k = findparam(prec1[phase], kind, param);
  if (k < 0) bombout("read", m2, yourfault);
  if (k == 0) bombout("read", m3, yourfault);
  return k;
}

}  // namespace

std::string mcparamtext(const mcparamtype& p) {
  return p.phname[1] + " " + p.param + static_cast<char>('a' + p.term - 1);
}

void mcnamestop(int32 scriptline, std::string_view line, std::string_view why) {
  // The place text is built before the read position moves to the script line. The stop then
  // reports both the script line as written and the reason after it.
  const std::string place = lineplace(scriptname, scriptline);
  const readplace at(scriptname);
  readplaceat(scriptline);
  bombout("read", place + ": " + std::string(line) + ": " + std::string(why), yourfault);
}

namespace {

// The end-member names of a phase, one blank between them.
std::string emnames(const ptype1& ph) {
  std::string s;
  for (int j = 1; j <= ph.nend; ++j) s += (j > 1 ? " " : "") + ph.em[j].name;
  return s;
}

// Why a parameter word (without its letter of term) names no parameter of
// kind 1 (W(a,b)), 2 (a(e)) or 3 (DQF(e)) of the phase: the name within the
// brackets that is no end-member of it, or a pair written otherwise.
std::string paramfault(const ptype1& ph, int kind, std::string_view param) {
  // The parameter is taken to contain "(" and to end in one closing character. For W(py,alm), open
  // is 1 and inside is the 6 characters from position 2, which are py,alm.
  const std::size_t open = param.find('(');
  const std::string_view inside = param.substr(open + 1, param.size() - open - 2);
  auto isem = [&ph](std::string_view name) {
    for (int j = 1; j <= ph.nend; ++j)
      if (ph.em[j].name.view() == name) return true;
    return false;
  };
  auto noem = [&](std::string_view name) {
    return std::string(name) + " is not an end-member of " + ph.name + " (" + emnames(ph) + ")";
  };
  // For a(e) and DQF(e) the whole bracket content is one end-member name, so a failed lookup can
  // only mean that name is not an end-member.
  if (kind != 1) return noem(inside);
  const std::size_t comma = inside.find(',');
  // A W needs exactly one comma. No comma, or a second comma, gives the pair message before any
  // end-member is checked.
  if (comma == std::string_view::npos || inside.find(',', comma + 1) != std::string_view::npos)
    return std::string(param) + " names no pair of end-members of " + ph.name + " (" + emnames(ph) + ")";
  const std::string_view a = inside.substr(0, comma), b = inside.substr(comma + 1);
  if (!isem(a)) return noem(a);
  if (!isem(b)) return noem(b);
  // Both names are end-members, so the pair may only be written the other way round. W(alm,py) is
  // reported as written W(py,alm) when the phase lists it that way.
  const std::string turned = "W(" + std::string(b) + "," + std::string(a) + ")";
  for (int k = 1; k <= ph.npair; ++k)
    if (ph.wname[k].view() == turned) return std::string(param) + " is written " + turned + " in " + ph.name;
  // Both end-members exist but neither order is among the phase's W names.
  return std::string(param) + " is not a W of " + ph.name;
}

// The phase and parameter of a Monte Carlo or mccorr line: the position of
// the parameter among those of its kind; a name that matches nothing stops
// the run, naming the script line (`line` as the script writes it) and the
// name.
int findmcparam(const mcparamtype& p, const std::string& line, int& phase) {
  // Only the first phase name of the line is looked up. Phase names added later for boiled copies
  // play no part here.
  phase = findss(p.phname[1].view());
  if (phase == 0) mcnamestop(p.scriptline, line, p.phname[1] + " is not a solution phase of " + datafile.name());
  const int k = findparam(prec1[phase], p.kind, p.param.view());
  // A kind outside 1 to 3 is a stop of its own, not one that names the script line. A parameter
  // that is absent gets the reason from paramfault.
  if (k < 0) bombout("read", "finding kp in mc (2a)", yourfault);
  if (k == 0) mcnamestop(p.scriptline, line, paramfault(prec1[phase], p.kind, p.param.view()));
  return k;
}

void montecarlolines() {
  // With no Monte Carlo lines, or no solution phases to look in, the model is left as it is.
  if (calcset.nmc < 1 || nss < 1) return;
  for (int l = 1; l <= calcset.nmc; ++l) {
    mctype& mc = mcrec[l];
    int phase;
    mc.index = static_cast<int16>(findmcparam(mc, "mc " + mcparamtext(mc), phase));
    ptype1& ph = prec1[phase];
    real* t = paramterm(ph, mc.kind, mc.index, mc.term);
    if (t == nullptr)
      bombout("read", "finding kp in mc: bad abc code (" + axwhole(mc.kind) + ")", yourfault);
    *t = mc.val;
    if (mc.kind == 3) {
      // For a DQF, the term is flagged as coming from Monte Carlo before the end-member is
      // declared to carry a DQF.
      ph.em[mc.index].dqfmc[mc.term] = true;
      declaredqf(ph.em[mc.index]);
    }
  }
}

void correlations() {
  if (scr.nmccorr < 1 || nss < 1) return;
  for (int l = 1; l <= scr.nmccorr; ++l) {
    mccorrtype& c = mccorrrec[l];
    // Only correlations that pair two parameters are resolved. The phase number is only needed for
    // the lookup and is thrown away.
    if (!c.pair) continue;
    int phase;
    const std::string line = "mccorr " + mcparamtext(c.side[1]) + " " + mcparamtext(c.side[2]);
    // Both sides share one line text, so a bad name on either side stops with the whole mccorr
    // line.
    for (int s = 1; s <= 2; ++s) c.side[s].index = static_cast<int16>(findmcparam(c.side[s], line, phase));
  }
}

void nudges() {
  if (scr.nnudge < 1) return;
  for (int l = 1; l <= scr.nnudge; ++l) {
    nudgetype& nu = nudgerec[l];
    int phase;
    nu.index = static_cast<int16>(resolve(nu.phase.view(), nu.kind, nu.param.view(),
                                          "finding kp in nudge (1)", "finding kp in nudge (2a)",
                                          "finding kp in nudge (3)", phase));
    ptype1& ph = prec1[phase];
    real* t = paramterm(ph, nu.kind, nu.index, nu.term);
    if (t == nullptr)
      bombout("read", "finding kp in nudge: bad abc code (" + axwhole(nu.kind) + ")", yourfault);
    // The value before the nudge is kept in base. The nudge amount is then added to the term.
    nu.base = *t;
    *t += nu.amount;
    // Only DQF nudges spread to other end-members. W and size nudges end here.
    if (nu.kind != 3) continue;
    declaredqf(ph.em[nu.index]);
    // the made end-members of the phase take their share of a nudged DQF term
    const sstring& nudged = ph.em[nu.index].name;
    // Every other end-member made from the nudged one gets part of the same a, b or c term. A made
    // end-member with coefficient 1 and divisor 2 gets 2 added when the amount is 4.
    for (int j = 1; j <= ph.nend; ++j) {
      if (j == nu.index) continue;
      emrec& e = ph.em[j];
      // Each entry naming the nudged end-member adds its own share, so a name listed twice adds
      // twice.
      for (int k = 1; k <= e.nmk; ++k) {
        if (e.mkname[k] != nudged) continue;
        const real share = e.mkcoef[k] * nu.amount / e.mkdiv;
        (nu.term == 1 ? e.dqfa : nu.term == 2 ? e.dqfb : e.dqfc) += share;
      }
    }
  }
}

// The first variable name of phase m with the phase name and the final ")"
// removed, followed by item and ")": x(opx) of opx gives x(item).
std::string renamevar(std::string_view var, std::string_view phname, std::string_view item) {
  std::string_view s = var;
  // When var does not end in the phase name, only the ")" is removed. x(cpx) with phase opx and
  // item ol gives x(cpxol).
  if (!s.empty() && s.back() == ')') s.remove_suffix(1);
  if (s.size() >= phname.size() && s.substr(s.size() - phname.size()) == phname)
    s.remove_suffix(phname.size());
  return std::string(s) + std::string(item) + ")";
}

strings ssnames() {
  strings l;
  // The list is capped at maxwords, so phases past that position are never found by name.
  for (int p = 1; p <= nss && p <= maxwords; ++p) l[p] = prec1[p].name;
  return l;
}

void samecodingphases() {
  // Samecoding copies are made only in the dataset modes from 4 up, or when the script asks for
  // like6 behaviour.
  if (scr.nsamecoding < 1 || !(dsmode >= 4 || scr.like6 == yes)) return;
  for (int i = 1; i <= scr.nsamecoding; ++i) {
    int16 m;
    // A samecoding line whose first name is not a solution phase is skipped whole. m is its
    // position.
    if (!inlist(sstring(samecodename[i][1].view()).view(), ssnames(), nss, m)) continue;
    for (int it = 2; it <= nsamecodeitem[i]; ++it) {
      const sstring item(samecodename[i][it].view());
      const ptype1& src = prec1[m];
      // An item gets a phase only when its renamed first variable appears among the starting
      // guesses. Otherwise the item is passed over.
      const sstring cand(renamevar(src.vars[1].name.view(), src.name.view(), item.view()));
      bool found = false;
      for (int k = 1; k <= scr.nxyz && !found; ++k) found = xyzname[k] == cand;
      if (!found) continue;
      if (nss + 1 > maxss)
        bombout("setup phases", "too many ss phases (in making samecoding phases)", yourfault);
      // The copy counts both as a phase and as a solution phase.
      ++nph;
      ++nss;
      // Phases from m+1 to the old end move up one, starting from the end so that none is
      // overwritten. Each item is then put directly after m, so the copies of one line end up in
      // reverse order of the items.
      for (int p = nss; p > m + 1; --p) copyphase(prec1[p], prec1[p - 1]);
      ptype1& copy = prec1[m + 1];
      copyphase(copy, prec1[m]);
      copy.name = item;
      // Every variable of the copy is renamed from the source phase's names, not only the first.
      for (int v = 1; v <= copy.nvar; ++v)
        copy.vars[v].name = renamevar(prec1[m].vars[v].name.view(), prec1[m].name.view(), item.view());
    }
  }
}

void colours() {
  // Flags are cleared first so that a phase with no rgb line, or a run with none, has no colour
  // left over.
  for (int p = 1; p <= nss; ++p) prec1[p].hasrgb = false;
  for (int p = 1; p <= npure; ++p) prec0[p].hasrgb = false;
  if (scr.nrgb < 1) return;
  // The first rgb line with the name wins. 0 means none and reads as false in the tests below.
  auto find = [](const sstring& name) {
    for (int k = 1; k <= scr.nrgb; ++k)
      if (rgbname[k] == name) return k;
    return 0;
  };
  for (int p = 1; p <= nss; ++p)
    if (int k = find(prec1[p].name)) {
      prec1[p].hasrgb = true;
      for (int c = 1; c <= 3; ++c) prec1[p].rgbv[c] = rgbval[k][c];
    }
  for (int p = 1; p <= npure; ++p)
    if (int k = find(prec0[p].name)) {
      prec0[p].hasrgb = true;
      for (int c = 1; c <= 3; ++c) prec0[p].rgbv[c] = rgbval[k][c];
    }
}

void startingguesses() {
  if (scr.nxyz < 1) return;
  for (int p = 1; p <= nss; ++p) {
    ptype1& ph = prec1[p];
    int f = 0;
    // The first starting guess naming the phase's first variable marks where its block of guesses
    // starts.
    for (int k = 1; k <= scr.nxyz && f == 0; ++k)
      if (xyzname[k] == ph.vars[1].name) f = k;
    if (f == 0) continue;
    // A phase counts as guessed as soon as its first variable is found, before the rest of its
    // names are checked.
    ph.zeroguess = false;
    // The guesses must name the variables in order and next to one another. With f = 5 and three
    // variables, entries 5, 6 and 7 must be those names, or the run stops.
    for (int v = 1; v <= ph.nvar; ++v) {
      const int k = f + v - 1;
      if (k > scr.nxyz) bombout("setupphases", "xyzguess: wrong no of vars", yourfault);
      if (xyzname[k] != ph.vars[v].name)
        bombout("setupphases",
                "xyzguess names don't match: \"" + ph.vars[v].name + "\" \"" + xyzname[k] + "\"",
                yourfault);
    }
    for (int v = 1; v <= ph.nvar; ++v) {
      const int k = f + v - 1;
      varrec& x = ph.vars[v];
      x.val = xyzval[k];
      // A bound from the guesses replaces the phase's own only when it is not 0 for lo or 1 for
      // hi. A spread replaces it only when it is positive.
      if (xyzsd[k] > 0) x.sdval = xyzsd[k];
      if (xyzlo[k] != 0) x.lo = xyzlo[k];
      if (xyzhi[k] != 1) x.hi = xyzhi[k];
    }
  }
}

// Bookkeeping before a phase may be contracted; true when a variable is 0.
bool preparecontraction(ptype1& ph) {
  // The counts, names and kept flags are recorded as they are before any contraction. Code run
  // after contraction, such as dropmc, reads them there.
  for (int j = 1; j <= ph.nend; ++j) ph.emkept[j] = true;
  ph.nvar0 = ph.nvar;
  ph.nem0 = ph.nend;
  bool anyzero = false;
  for (int v = 1; v <= ph.nvar; ++v) {
    ph.varname0[v] = ph.vars[v].name;
    // A variable whose starting value is exactly 0 is marked as going, and any such variable makes
    // the phase a candidate.
    ph.varkept[v] = ph.vars[v].val != 0;
    anyzero = anyzero || !ph.varkept[v];
  }
  return anyzero;
}

// A Monte Carlo line on a contracted phase whose parameter went with the
// contraction is dropped. The others keep their index in the numbering of
// the a-x model: each phase of a line maps it to its own list when the run
// reads or writes the parameter.
void dropmc(const ptype1& ph) {
  int named = 0;
  for (int l = 1; l <= calcset.nmc; ++l)
    if (mcrec[l].phname[1] == ph.name) ++named;
  // Once 49 Monte Carlo lines name the phase, the run stops before any line is dropped.
  if (named >= 49) bombout("read", "boilover in kp decrease", yourfault);
  // l only advances past a kept line. After a removal the next line has moved into position l and
  // is tested there.
  for (int l = 1; l <= calcset.nmc;) {
    const mctype& mc = mcrec[l];
    if (mc.phname[1] != ph.name) {
      ++l;
      continue;
    }
    bool kept = false;
    if (mc.kind == 1) {
      // A W's index is its pair number among the nem0 end-members from before contraction. The
      // pair is kept only when both of its end-members were kept.
      for (int i = 1; i < ph.nem0; ++i)
        for (int j = i + 1; j <= ph.nem0; ++j)
          if (pairnumber(i, j, ph.nem0) == mc.index) kept = ph.emkept[i] && ph.emkept[j];
    } else {
      // For size and DQF lines the index is an end-member number. One outside 1 to nem0 counts as
      // gone.
      kept = mc.index >= 1 && mc.index <= ph.nem0 && ph.emkept[mc.index];
    }
    if (kept) {
      ++l;
      continue;
    }
    putstr(1,
           "mc line " + axwhole(l) + " on " + mc.param + " of " + ph.name +
               " dropped: its parameter goes with a zero starting guess",
           1, mconsole | mout | mlog);
    // Later lines shift down one, so the remaining lines keep their order.
    for (int k = l; k < calcset.nmc; ++k) mcrec[k] = mcrec[k + 1];
    --calcset.nmc;
  }
}

}  // namespace

// Each samecoding line's names are turned into solution-phase positions. Names that match no
// solution phase are dropped and the rest are packed to the front, names and positions together.
void samecodingnumbers() {
  if (scr.nsamecoding < 1) return;
  const strings names = ssnames();
  for (int i = 1; i <= scr.nsamecoding; ++i) {
    int kept = 0;
    for (int j = 1; j <= nsamecodeitem[i]; ++j) {
      int16 pos;
      inlist(sstring(samecodename[i][j].view()).view(), names, nss, pos);
      samecodeidx[i][j] = pos;
      if (pos == 0) continue;
      ++kept;
      samecodeidx[i][kept] = pos;
      samecodename[i][kept] = samecodename[i][j];
    }
    for (int j = kept + 1; j <= maxsamecodeitem; ++j) samecodeidx[i][j] = 0;
    nsamecodeitem[i] = static_cast<int16>(kept);
  }
}

// The order is needed. Monte Carlo lines and nudges are resolved before the samecoding copies move
// phases up. Samecoding positions, colours and starting guesses come after the copies, so the
// copies are numbered, coloured and guessed by their own names.
void resolvescriptnames() {
  montecarlolines();
  correlations();
  nudges();
  samecodingphases();
  samecodingnumbers();
  colours();
  startingguesses();
}

// Every solution phase with a variable starting at 0 is contracted, with the read place set to
// that phase while contractphase runs.
void contractphases() {
  for (int p = 1; p <= nss; ++p) {
    ptype1& ph = prec1[p];
    ph.contracted = false;
    if (!preparecontraction(ph)) continue;
    placeatphase(ph.name);
    contractphase(p);
    readplaceat(0);
    // With two or more batches, the contracted flag is cleared again after contraction.
    if (scr.nbatch >= 2) ph.contracted = false;
    // Monte Carlo lines are checked only after contraction, because dropmc reads the emkept flags
    // that contraction sets.
    if (calcset.nmc >= 1) dropmc(ph);
  }
}

// ---- boiled phases of batches ----------------------------------------------------------------------
namespace {

// Filled by batchphases. boilbatch sets an entry for each which entry it adds.
int whichss[maxem + 1];  // solution-phase number of each which entry, 0 for a single phase

int whichof(int ss) {
  for (int w = 1; w <= calcset.nwhich; ++w)
    if (whichss[w] == ss) return w;
  return 0;
}

// Names are kept from index 1 up. The count goes up before the store, and the run stops when
// maxmcname names are already held.
void addphname(sstring* names, int16& n, const sstring& name, const char* msg) {
  if (n >= maxmcname) bombout("read", msg, yourfault);
  names[++n] = name;
}

// True when both phases have the same number of variables with the same names in the same order.
bool samevariables(const ptype1& a, const ptype1& b) {
  if (a.nvar != b.nvar) return false;
  for (int v = 1; v <= a.nvar; ++v)
    if (a.vars[v].name != b.vars[v].name) return false;
  return true;
}

// For each original solution phase in batch b, its block of guesses runs from its first to its
// last variable. When any value there is 0, a copy holding those values is contracted. The copy is
// either dropped for an identical earlier boiled copy, or kept as a new which entry that takes the
// source's place in this batch.
void boilbatch(int b, int nss0, int nwhich0) {
  (void)nwhich0;
  batchtype& br = batchrec[b];
  const int kxyz = br.kxyz;
  const bxyzguesstype& blk = bxyzguess[kxyz];
  // Only phases from before any boiling are looked at, so copies made here are never boiled again.
  for (int s = 1; s <= nss0; ++s) {
    const int ws = whichof(s);
    if (ws == 0 || !br.in[ws]) continue;
    const ptype1& src = prec1[s];
    int f = 0;
    for (int k = 1; k <= blk.n && f == 0; ++k)
      if (blk.name[k] == src.vars[1].name) f = k;
    if (f == 0) {
      putstr(2,
             "problem in starting guess block " + axwhole(kxyz) + " - missing phase " + src.name +
                 " for batch " + axwhole(batchorder[b]) + "?",
             1, mconsole | mout | mlog);
      bombout("read", "can't find first var " + src.vars[1].name, yourfault);
    }
    int l = 0;
    // The last variable is searched from the first one on, so the block runs from f to l.
    for (int k = f; k <= blk.n && l == 0; ++k)
      if (blk.name[k] == src.vars[src.nvar].name) l = k;
    if (l == 0) {
      std::string line = "batch ";
      addwholetoline(3, line, b);
      conwrite(line + "\n");
      bombout("read", "no last var for " + src.name, yourfault);
    }
    bool zero = false;
    for (int k = f; k <= l; ++k) zero = zero || blk.val[k] == 0;
    if (!zero) continue;

    if (nss + 1 > maxss) bombout("read", "numbers of phases in boil down", yourfault);
    // A solution phase more: the phases after it, the single ones, move up one.
    ++nph;
    ++nss;
    // Unlike samecoding copies, a boiled copy is added at the end of the solution phases.
    ptype1& copy = prec1[nss];
    copyphase(copy, src);
    // The name is provisional and is replaced once the number of the copy is known.
    copy.name = src.name + "-1";
    for (int v = 1; v <= copy.nvar; ++v) copy.vars[v].val = blk.val[f + v - 1];
    if (preparecontraction(copy)) contractphase(nss);

    // the same boiled phase made before in this step?
    int same = 0, k = 1;
    // Names src-1, src-2 and so on are tried against copies made since boiling began. The loop
    // stops at the first unused number, or at a copy with the same variables after contraction.
    // From number 15 on, the run stops.
    for (;; ++k) {
      if (k >= 15) bombout("setupphases", "too many boils", yourfault);
      const sstring nm(src.name + "-" + axwhole(k));
      int at = 0;
      for (int p = nss0 + 1; p < nss && at == 0; ++p)
        if (prec1[p].name == nm) at = p;
      if (at == 0) break;
      if (samevariables(prec1[at], copy)) {
        same = at;
        break;
      }
    }
    if (ws == 0) bombout("read", "no xref", yourfault);
    // The copy in the last slot is discarded, and this batch uses the earlier identical copy in
    // place of the source.
    if (same != 0) {
      --nph;
      --nss;
      const int wsame = whichof(same);
      if (wsame == 0) bombout("read", "no xref", yourfault);
      br.in[wsame] = true;
      br.in[ws] = false;
      continue;
    }
    copy.name = src.name + "-" + axwhole(k);
    if (calcset.nwhich + 1 > maxem) bombout("read", "number of whichstrings", yourfault);
    ++calcset.nwhich;
    whichname[calcset.nwhich] = copy.name;
    whichorig[calcset.nwhich] = true;
    whichsame[calcset.nwhich] = 0;
    whichss[calcset.nwhich] = static_cast<int16>(nss);
    // The new which entry is off in every batch and then switched on only in this one. The source
    // entry is switched off here.
    for (int bb = 1; bb <= scr.nbatch; ++bb) batchrec[bb].in[calcset.nwhich] = false;
    br.in[calcset.nwhich] = true;
    br.in[ws] = false;
    // A Monte Carlo line that names the source anywhere in its phase list also gets the copy's
    // name, once per line.
    for (int m = 1; m <= calcset.nmc; ++m)
      for (int q = 1; q <= mcrec[m].nphname; ++q)
        if (mcrec[m].phname[q] == src.name) {
          addphname(mcrec[m].phname, mcrec[m].nphname, copy.name, "number of mcphase");
          break;
        }
    for (int m = 1; m <= scr.nmccorr; ++m)
      for (int sd = 1; sd <= 2; ++sd) {
        mcparamtype& side = mccorrrec[m].side[sd];
        for (int q = 1; q <= side.nphname; ++q)
          if (side.phname[q] == src.name) {
            addphname(side.phname, side.nphname, copy.name,
                      sd == 1 ? "number of mcphase1" : "number of mcphase2");
            break;
          }
      }
    if (br.bulkgiven) {
      // Mode and isopleth references to the source's which entry are moved to the new entry, for
      // this batch only.
      if (br.nmodes >= 1 && br.modephase1 == ws) br.modephase1 = static_cast<int16>(calcset.nwhich);
      if (br.nmodes >= 2 && br.modephase2 == ws) br.modephase2 = static_cast<int16>(calcset.nwhich);
    }
    if (br.isoset)
      for (int i = 1; i <= br.niso; ++i)
        if (br.isophase[i] == ws) br.isophase[i] = static_cast<int16>(calcset.nwhich);
  }
}

// One line is printed per batch. Which entries from the script come first, with an entry and its
// samecoding additions forming one group of whichsame entries. Entries added by boiling follow
// after a dash. A group with no member in the batch prints as blank padding.
void batchsummary(int nwhich0) {
  conwrite("\nsummary of batches\n");
  for (int b = 1; b <= scr.nbatch; ++b) {
    const batchtype& br = batchrec[b];
    std::string line;
    addwholetoline(2, line, batchorder[b]);
    addtoline(" : ", 0, line);
    for (int w = 1; w <= calcset.nwhich;) {
      if (w == nwhich0 + 1) addtoline("     -  ", 0, line);
      // a group: an entry as written with the entries its samecoding line added
      int size = 1;
      if (w <= nwhich0 && whichorig[w] && whichsame[w] > 1) size = whichsame[w];
      bool any = false;
      for (int g = w; g < w + size && g <= calcset.nwhich; ++g)
        if (br.in[g]) {
          addtoline(whichname[g].view(), 6, line);
          any = true;
        }
      if (!any) addtoline("", 6, line);
      w += size;
    }
    if (br.bulkgiven) addtoline("   pseudo", 0, line);
    if (br.isoset) addtoline("   isopleth", 0, line);
    conwrite(line + "\n");
  }
  conwrite("\n");
}

void mcsummary() {
  conwrite("\nsummary of mc info\n\n" + blanks(37) + "     value     range\n");
  for (int l = 1; l <= calcset.nmc; ++l) {
    const mctype& mc = mcrec[l];
    std::string line;
    addwholetoline(2, line, l);
    addtoline(" : ", 0, line);
    addtoline(mc.phname[1].view(), 7, line);
    addtoline(mc.param.view(), 16, line);
    addwholetoline(3, line, mc.kind);
    addwholetoline(3, line, mc.index);
    addwholetoline(3, line, mc.term);
    addrealtoline(3, true, 10, line, mc.val);
    // A negative link names a Monte Carlo function by its absolute value, a positive one a named
    // range. A link of 0 prints the second value as the range.
    if (mc.link < 0) {
      addtoline(blanks(10), 0, line);
      addtoline(" through mcfunc", 0, line);
      addwholetoline(3, line, -mc.link);
    } else if (mc.link > 0) {
      addtoline(blanks(10), 0, line);
      addtoline(" by " + mcrangerec[mc.link].name + " in mcrange ", 0, line);
    } else {
      addrealtoline(3, true, 10, line, mc.val2);
    }
    // Phase names after the first are the boiled copies added to the line.
    for (int q = 2; q <= mc.nphname; ++q) {
      if (q == 2) addtoline(";  also ", 0, line);
      addtoline(mc.phname[q].view(), 7, line);
    }
    conwrite(line + "\n");
  }
  conwrite("\n");
}

}  // namespace

// Each which name must be a solution phase, giving its number, or a single phase, giving 0. Any
// other name stops the run.
void batchphases() {
  if (scr.batch != yes) return;
  for (int w = 1; w <= calcset.nwhich; ++w) {
    const int s = findss(whichname[w].view());
    whichss[w] = static_cast<int16>(s);
    if (s == 0) {
      bool single = false;
      for (int p = 1; p <= npure && !single; ++p) single = prec0[p].name == whichname[w];
      if (!single) bombout("read", "name fubar with " + whichname[w], yourfault);
    }
  }
  // The counts from before boiling mark where the original phases and which entries end, for
  // boilbatch and the summary.
  const int nss0 = nss, nwhich0 = calcset.nwhich;
  for (int b = 1; b <= scr.nbatch; ++b)
    if (batchrec[b].zerocount >= 1) boilbatch(b, nss0, nwhich0);
  // The zero entries are removed from the guess blocks only after boiling, because boilbatch finds
  // phases to boil by those zeros.
  for (int k = 1; k <= scr.nbxyzguess; ++k) {
    bxyzguesstype& blk = bxyzguess[k];
    int m = 0;
    for (int i = 1; i <= blk.n; ++i) {
      if (blk.val[i] == 0) continue;
      ++m;
      blk.name[m] = blk.name[i];
      blk.val[m] = blk.val[i];
      blk.lo[m] = blk.lo[i];
      blk.hi[m] = blk.hi[i];
    }
    blk.n = static_cast<int16>(m);
  }
  if (scr.batchdebug == yes) batchsummary(nwhich0);
  if (calcset.nmc >= 1) mcsummary();
}

}  // namespace pg
