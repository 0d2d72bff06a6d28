// The phases of a phase-diagram calculation: which of the a-x file's phases
// take part (from the script, the console or the last calculation's choice),
// the fluid coding that follows from them, and the phases in excess.
#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "equilibria/equilibria.hpp"
#include "thermo/ax.hpp"
#include "thermo/phases.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

// mcl sends a message to the console and the log; mcol also sends it to mout.
constexpr bitset mcl = mconsole | mlog;
constexpr bitset mcol = mconsole | mout | mlog;
const std::string bullet(1, static_cast<char>(0xA5));

// Phase numbers 1..nss are the solution phases in prec1; nss+1..nph are the single phases in prec0
// at p - nss.
const sstring& phasename(int p) { return p <= nss ? prec1[p].name : prec0[p - nss].name; }

strings phasenames() {
  strings list;
  // The list is indexed by phase number, so the pos that checkname returns can index omit
  // directly.
  for (int p = 1; p <= nph; ++p) list[p] = phasename(p);
  return list;
}

// Returns 0 when no phase has the name, so callers can use the result as a condition.
int16 phaseofname(std::string_view name) {
  for (int p = 1; p <= nph; ++p)
    if (phasename(p) == name) return static_cast<int16>(p);
  return 0;
}

// Phases the script excludes.
void excludedphases(bemvector& omit) {
  // Nothing is done unless the script's exclude is on with at least one name.
  if (scr.exclude != yes || scr.nexclude <= 0) return;
  std::string line = "phases ignored this run: ";
  bool any = false;
  for (int k = 1; k <= scr.nexclude; ++k)
    if (int16 p = phaseofname(excludename[k])) {
      omit[p] = true;
      line += excludename[k] + " ";
      any = true;
    }
  // When no name matched, there is no message and omit is left as it was.
  if (!any) return;
  putstr(1, line + " (from script)", 1, mcol);
  makename(omit);
  // makename closed the gaps; nothing is left to omit
  omit.fill(false);
}

// The console question of the choice, with the phases the script adds and the
// last calculation's choice; returns the words typed.
void askphases(strings& words, int16& n) {
  std::string line = "choose from: ";
  for (int p = 1; p <= nph; ++p) line += phasename(p) + "  ";
  putstr(0, line, 1, mcl);
  // marked[q] flags each entry of the last choice that the script's excess lists already add, so
  // that entry is shown after "+" instead of with the rest.
  bool marked[maxem + 1] = {};
  line.clear();
  // Appends each excess-list name that is a phase and marks it in the last choice; unknown names
  // are skipped.
  auto auto_ = [&](const sstring* names, int16 count) {
    for (int k = 1; k <= count; ++k) {
      if (phaseofname(names[k]) == 0) continue;
      line += names[k] + "  ";
      for (int q = 1; q <= nlastph; ++q)
        if (lastph[q] == names[k]) marked[q] = true;
    }
  };
  if (calcset.inexcessflag == yes) auto_(inexcessname, scr.ninexcess);
  if (scr.inexcess0 == yes) auto_(inexcess0name, scr.ninexcess0);
  if (!line.empty()) putstr(0, line + "- automatically included (from script)", 1, mcl);
  // Example: last choice g bi q with q in the excess list prints "last time was: g  bi  +  q  ".
  if (nlastph > 0) {
    line = "last time was: ";
    bool anymarked = false;
    for (int q = 1; q <= nlastph; ++q) {
      if (marked[q])
        anymarked = true;
      else
        line += lastph[q] + "  ";
    }
    if (anymarked) {
      line += "+  ";
      for (int q = 1; q <= nlastph; ++q)
        if (marked[q]) line += lastph[q] + "  ";
    }
    putstr(0, line, 1, mcl);
  }
  promptstrings("which phases", words, n);
}

// Marks the named phases as used (use true) or omitted, asking a bad name
// to be replaced once.
void markwords(const strings& words, int16 first, int16 n, bemvector& omit, bool use) {
  const strings list = phasenames();
  for (int k = first; k <= n; ++k) {
    sstring name = words[k];
    int16 pos;
    if (checkname(name, list, false, pos)) omit[pos] = !use;
  }
}

// The script's in-excess phases are used too (matched silently).
void useexcessnames(bemvector& omit) {
  auto use = [&](const sstring* names, int16 count) {
    for (int k = 1; k <= count; ++k)
      if (int16 p = phaseofname(names[k])) omit[p] = false;
  };
  if (calcset.inexcessflag == yes) use(inexcessname, scr.ninexcess);
  if (scr.inexcess0 == yes) use(inexcess0name, scr.ninexcess0);
}

// The words of the choice; true when the remembered choice was used.
bool readchoice(strings& words, int16 n, bemvector& omit) {
  // An empty answer becomes "=", reusing the last choice, when there is one and the script does
  // not ask for all phases.
  if (n == 0 && scr.allphases != yes && nlastph > 0) {
    words[1] = "=";
    n = 1;
  }
  // A sign glued to a name is split off: words {"+ky", "sill"} become {"+", "ky", "sill"} and n
  // goes from 2 to 3.
  if (nlastph > 0 && n >= 1 && words[1].size() > 1 && (words[1][0] == '+' || words[1][0] == '-')) {
    for (int k = n; k >= 2; --k) words[k + 1] = words[k];
    words[2] = sstring(words[1].view().substr(1));
    words[1] = sstring(words[1].view().substr(0, 1));
    ++n;
  }
  // "all" or an empty answer leaves omit as excludedphases set it, and the current list is
  // remembered.
  if (n == 0 || words[1] == "all") return false;
  // With "omit", only the names after it are omitted; every other phase stays in.
  if (words[1] == "omit" || words[1] == "0mit") {
    markwords(words, 2, n, omit, false);
    return false;
  }
  const bool remembered = words[1] == "=" || words[1] == "+" || words[1] == "-";
  // Each phase starts omitted unless its name is in lastph.
  if (remembered && nlastph > 0) {
    for (int p = 1; p <= nph; ++p) {
      omit[p] = true;
      for (int q = 1; q <= nlastph; ++q)
        if (lastph[q] == phasename(p)) omit[p] = false;
    }
    putstr(0, "", 1, mcl);
    if (words[1] == "=") return true;
    const bool add = words[1] == "+";
    // "+" or "-" with no names asks for them; if the new answer starts with a name, first becomes
    // 1 and that name is used too.
    if (n < 2) promptstrings(add ? "add to these" : "of these, omit", words, n);
    const int16 first = words[1] == "+" || words[1] == "-" ? 2 : 1;
    markwords(words, first, n, omit, add);
    return true;
  }
  // For an explicit list, every phase is omitted, then the named ones and the script's excess
  // phases are put back.
  omit.fill(true);
  markwords(words, 1, n, omit, true);
  useexcessnames(omit);
  return false;
}

// An omitted fluid phase takes the pure H2O and CO2 with it, and
// pure H2O excludes pure CO2.
void fluidconsistency(bemvector& omit) {
  bool fluidomitted = false;
  // Only solution phases flagged isfluid count here.
  for (int p = 1; p <= nss; ++p) fluidomitted = fluidomitted || (omit[p] && prec1[p].isfluid);
  const int16 ph2o = phaseofname("H2O"), pco2 = phaseofname("CO2");
  if (fluidomitted) {
    if (ph2o) omit[ph2o] = true;
    if (pco2) omit[pco2] = true;
  }
  if (ph2o && !omit[ph2o] && pco2) omit[pco2] = true;
}

// The fluid coding of the phases left.
ftype fluidcoding() {
  // The counts come from the phases in prec1 and prec0 after makename has been called in
  // whichphases. Each phase adds to at most one of nboth, nh2o and nco2.
  int nboth = 0, nh2o = 0, nco2 = 0, nfluid = 0, naq = 0, fluidph = 0;
  for (int p = 1; p <= nss; ++p) {
    const ptype1& ph = prec1[p];
    if (ph.ih2oem > 0 && ph.ico2em > 0)
      ++nboth;
    else if (ph.ih2oem > 0)
      ++nh2o;
    else if (ph.ico2em > 0)
      ++nco2;
    if (ph.isfluid) {
      ++nfluid;
      fluidph = p;
    }
    if (ph.isaq) ++naq;
  }
  bool purewater = false, pureco2 = false;
  for (int p = 1; p <= npure; ++p) {
    purewater = purewater || prec0[p].dsemname == "H2O";
    pureco2 = pureco2 || prec0[p].dsemname == "CO2";
  }
  // With no fluid or aq phase, pure H2O alone gives h2o, CO2 alone gives co2, and both give
  // notset.
  if (nfluid == 0 && naq == 0) {
    if (!purewater && !pureco2) return absent;
    if (pureco2 && !purewater) return co2;
    if (purewater && !pureco2) return h2o;
    return notset;
  }
  if (nfluid > 0 && naq > 0) return several;
  // A pure H2O or CO2 beside a fluid or aq phase is not coded.
  if (purewater || pureco2) return notset;
  if (nfluid > 0) {
    if (nfluid > 1) return several;
    // Example: a single fluid with two end-members that is the only phase carrying both H2O and
    // CO2 gives h2oco2; anything else gives chos.
    return prec1[fluidph].nend == 2 && nboth == 1 ? h2oco2 : chos;
  }
  if (naq > 1) return several;
  if (nboth == 1) return h2oco2aq;
  return nh2o == 1 ? h2oaq : notset;
}

}  // namespace

void whichphases() {
  bemvector omit;
  omit.fill(false);
  excludedphases(omit);
  if (scr.fluidpresent == yes)
    putstr(1, bullet + " fluidpresent script now defunct (in mode 1)", 1, mcol);
  if (scr.fluidexcess == yes || scr.fluidexcess == ask) {
    putstr(1, bullet + " fluidexcess script now disabled (in mode 1),", 1, mcol);
    putstr(0, "  instead add fluid/aq name(s) to setexcess script list", 1, mcol);
    bombout("whichphases", "sorry: script change", yourfault);
  }
  strings words;
  int16 n = 0;
  // The words come from the script's which list (more than one name), the console, or none at all
  // when allphases is on (n stays 0).
  if (scr.allphases == yes && rl.nem <= maxem) {
    putstr(1, "all phases will be used (from script)", 1, mcl);
  } else if (scr.which == yes && calcset.nwhich > 1 && rl.nem <= maxem) {
    for (int k = 1; k <= calcset.nwhich; ++k) words[k] = whichname[k];
    n = calcset.nwhich;
  } else {
    askphases(words, n);
  }
  const bool remembered = readchoice(words, n, omit);
  // fluidconsistency must run before makename, because makename rebuilds the phase lists from
  // omit.
  fluidconsistency(omit);
  makename(omit);

  bool anyzero = false;
  for (int p = 1; p <= nss; ++p) {
    if (!prec1[p].zeroguess) continue;
    // Only the first message is preceded by a newline; every offending phase is listed before the
    // run stops.
    conwrite((anyzero ? "" : "\n") + std::string("zero xyz guess in axfile for ") + prec1[p].name + "\n");
    anyzero = true;
  }
  if (anyzero) bombout("input", "stuffed", yourfault);

  fluidtype = fluidcoding();
  if (fluidtype == notset) bombout("whichphases", "facility not implemented yet (fluidtype not set)", yourfault);
  // exbuff is switched off unless the coding is h2oco2.
  if (fluidtype != h2oco2) calcset.exbuff = no;
  if (rl.nem > maxem) bombout("whichphases", "too many end-members" + maxstring(maxem), yourfault);
  // A fresh choice is remembered as the phase list left after makename; a remembered choice leaves
  // lastph unchanged.
  if (!remembered) {
    for (int p = 1; p <= nph; ++p) lastph[p] = phasename(p);
    nlastph = nph;
  }
  samecodingnumbers();
}

void setupexcess() {
  nphexcess = nphexcesso = 0;
  for (int p = 0; p <= maxem; ++p) phexcess[p] = phexcess0[p] = phexcesso[p] = false;
  // With one phase or none, nothing is put in excess.
  if (nph <= 1) return;
  promptcontrol("use in excess phases specified in datafile", calcset.inexcessflag);
  strings words;
  int16 n = 0;
  // zero[k] flags words taken from the inexcess0 list, so their phases also get phexcess0.
  bool zero[maxwords + 1] = {};
  if (calcset.inexcessflag == yes) {
    for (int k = 1; k <= scr.ninexcess; ++k) words[++n] = inexcessname[k];
    if (scr.ninexcess == 0 && calcset.nmc <= 0) putstr(0, "no phases in excess (from script)", 1, mcol);
  } else {
    std::string line;
    for (int p = 1; p <= nph; ++p) line += phasename(p) + "  ";
    putstr(0, line, 1, mcl);
    promptstrings("in excess: names", words, n);
  }
  // The inexcess0 names are appended after the other words, up to maxwords in total.
  if (scr.inexcess0 == yes)
    for (int k = 1; k <= scr.ninexcess0 && n < maxwords; ++k) {
      words[++n] = inexcess0name[k];
      zero[n] = true;
    }
  const strings list = phasenames();
  for (int k = 1; k <= n; ++k) {
    sstring name = words[k];
    int16 pos;
    if (!checkname(name, list, false, pos)) continue;
    phexcess[pos] = true;
    if (zero[k]) phexcess0[pos] = true;
  }
  for (int p = 1; p <= nph; ++p)
    if (phexcess[p]) ++nphexcess;
  // phexcesso and nphexcesso keep a copy of the choice.
  for (int p = 1; p <= nph; ++p) phexcesso[p] = phexcess[p];
  nphexcesso = nphexcess;
  h2oco2excess = false;
  if (nphexcess == 0) return;
  // When H2O or CO2 is already flagged zero, h2oco2excess stays false.
  for (int p = 1; p <= nph; ++p)
    if (phexcess0[p] && (phasename(p) == "H2O" || phasename(p) == "CO2")) return;
  // Otherwise the first H2O or CO2 in excess is given the zero flag and sets h2oco2excess; any
  // later one is not flagged.
  for (int p = 1; p <= nph; ++p)
    if (phexcess[p] && (phasename(p) == "H2O" || phasename(p) == "CO2")) {
      phexcess0[p] = true;
      h2oco2excess = true;
      return;
    }
}

void findssexcomp() {
  // A component is flagged when an end-member of a solution phase in excess carries it, then
  // unflagged when a single phase in excess carries it. Example: with excess mu and H2O, K is
  // flagged but H is cleared.
  for (int i = 0; i <= maxem; ++i) ssexcomp[i] = false;
  for (int p = 1; p <= nss; ++p) {
    if (!phexcess[p]) continue;
    for (int j = 1; j <= prec1[p].nend; ++j)
      for (int i = 1; i <= rl.ncomp; ++i)
        if (prec1[p].em[j].comp[i] != 0) ssexcomp[i] = true;
  }
  for (int q = 1; q <= npure; ++q) {
    if (!phexcess[nss + q]) continue;
    for (int i = 1; i <= rl.ncomp; ++i)
      if (prec0[q].comp[i] != 0) ssexcomp[i] = false;
  }
  nssexcomp = 0;
  for (int i = 1; i <= rl.ncomp; ++i)
    if (ssexcomp[i]) ++nssexcomp;
}

}  // namespace pg
