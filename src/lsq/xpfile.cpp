// The inputs of the least-squares run: the end-member file, the a-x file and
// the experiments file ("ds-xp" + suffix + ".txt"), and the calorimetry rows.
//
// The experiments file holds a block of oxide-calorimetry data (a line of
// the code and the end-member names, then the coefficients, H, sd(H) and T
// in K; code 0 ends it) and a block of experiments (a header line of the
// code, the names and optional keywords; the coefficients and rfac and an
// activity line, or nreac, rfac and a label and a pair of lines per
// reaction; then bracket lines ended by a negative code; code 0 ends it).
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "common/io.hpp"
#include "common/textread.hpp"
#include "lsq/lsq.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr real Tr = 298.15L;

// A word line with words (blank lines and comment lines skipped); no stop
// while it is read names a line of the file.
void nonemptyline(textreader& rd, strings& words, int16& n) {
  readplaceat(0);
  do rd.wordline(words, n);
  while (n == 0);
}

std::string xpnumber(int16 s) { return "experiment " + wholestring(s); }

// The stops on the words of the line just read name it on standard error,
// with what it holds ("ds-xpr.txt line 10: ... (experiment 1)").
void placeline(const textreader& rd, const std::string& subject) { readplaceat(rd.f->lineno(), subject); }

// Where a line of the experiments file is, for a stop: "ds-xpr.txt line 22".
std::string fileline(const textreader& rd) { return lineplace(rd.f->name(), rd.f->lineno()); }

// A temperature (K) or pressure (kbar) at or beyond 1e6 is no experiment's.
constexpr real ptlimit = 1e6L;

// A record starts empty; its brackets are cleared one by one as they are read.
void clearrecord(xprec& e) {
  static_assert(std::is_trivially_copyable_v<xprec>);
  std::memset(static_cast<void*>(&e), 0, offsetof(xprec, nbr));
}

// The coefficients just read on the reader's line, of the end-members em:
// a reaction that does not balance, or none at all, stops the run naming
// that line, before anything is fitted to it.
void checkbalance(const textreader& rd, const int16* coef, const int16* em, int16 n, const std::string& subject) {
  const std::string fault = reactionfault(coef, em, n);
  if (fault.empty()) return;
  placeline(rd, subject);
  bombout("readxy", fault, yourfault);
}

// ---- calorimetry --------------------------------------------------------------------------------
void directcalorimetry() {
  putstr(1, "reading direct calorimetry", 1, mlog);
  for (int16 k = 1; k <= lsq.ntda; ++k) {
    const tdrec& t = lsq.tda[k];
    if (!(t.sdh < 99)) continue;
    const int16 q = ++lsq.nrows;
    putstr(0, "  " + wholestring(q) + ")  " + t.name, 1, mlog);
    clearrow(q);
    lsq.b[q][k] = true;
    lsq.x[q][k] = 1;
    lsq.y[q] = t.enthalpy;
    lsq.sdy[q] = t.sdh < 0.0001L ? 0.0001L : t.sdh;
  }
  lsq.ncalrows = lsq.nrows;
}

void oxidecalorimetry(textreader& rd) {
  putstr(1, "reading oxide calorimetry", 1, mlog);
  lsq.noxcal = 0;
  strings w;
  int16 n;
  for (;;) {
    nonemptyline(rd, w, n);
    placeline(rd, "oxide-calorimetry datum " + wholestring(lsq.noxcal + 1));
    const int16 code = getinteger(whatis(w[1]), w[1], "reading oxcal code");
    if (code == 0) {
      // A 0 written as a datum's code, to switch it off, would end the block
      // here and leave the datum's numbers to be read as an experiment.
      if (n > 1 && posinphname(w[2], false) > 0) {
        std::string names;
        for (int16 j = 2; j <= n; ++j) names += (j > 2 ? " " : "") + std::string(w[j]);
        bombout("readxy",
                "the 0 that ends the oxide calorimetry is followed by end-members (" + names +
                    "): a datum is switched off with the code 2",
                yourfault);
      }
      break;
    }
    if (lsq.noxcal == maxoxcal)
      bombout("readxy", "too many oxide-calorimetry data (at most 200): " + w[2], yourfault);
    oxcalrec& o = lsq.oxcal[++lsq.noxcal];
    o = oxcalrec{};
    o.used = code == 1;
    if (n - 1 > maxxpem)
      bombout("readxy", "more than 15 end-members in oxide-calorimetry datum " + wholestring(lsq.noxcal),
              yourfault);
    o.nterms = static_cast<int16>(n - 1);
    for (int16 j = 1; j <= o.nterms; ++j) o.em[j] = posinphname(w[j + 1], true);
    setspecialems(o.em, o.nterms);
    readplaceat(0);  // the numbers' stops name their own place
    rd.what = "coefficients of oxide-calorimetry datum " + wholestring(lsq.noxcal);
    for (int16 j = 1; j <= o.nterms; ++j) o.coef[j] = rd.readint();
    // A datum of end-members is a reaction among them and must balance; one
    // end-member alone is a measurement of its enthalpy of formation.
    if (o.nterms > 1) checkbalance(rd, o.coef, o.em, o.nterms, "oxide-calorimetry datum " + wholestring(lsq.noxcal));
    putstr(0, "  " + wholestring(lsq.nrows + 1) + ")  " + xpreactiontext(o.coef, o.em, o.nterms), 1, mlog);
    rd.what = "H, sd(H) and T of oxide-calorimetry datum " + wholestring(lsq.noxcal);
    o.hcal = rd.readreal();
    o.sdhcal = rd.readreal();
    const std::string sdword(rd.lastword());
    const std::string sdplace = fileline(rd);
    o.tcal = rd.readreal();
    // a datum in use weighs 1/sd(H)^2: it needs an sd above 0
    if (o.used && !(o.sdhcal > 0))
      bombout("readxy",
              "sd(H) of " + sdword + " kJ in oxide-calorimetry datum " + wholestring(lsq.noxcal) + ", " +
                  xpreactiontext(o.coef, o.em, o.nterms) + " (" + sdplace + "), must be above 0",
              yourfault);
    if (!(o.tcal > 0 && o.tcal < ptlimit))
      bombout("readxy",
              "T of " + realstring(4, false, o.tcal) + " K in oxide-calorimetry datum " + wholestring(lsq.noxcal) +
                  " (" + fileline(rd) + ") must be above 0 K and below 1e6 K",
              yourfault);
    o.h298 = o.hcal;
    if (o.tcal > 298.2L)
      for (int16 j = 1; j <= o.nterms; ++j) o.h298 += o.coef[j] * heatcontent(lsq.tda[o.em[j]], o.tcal);
    if (!o.used) continue;
    const int16 q = ++lsq.nrows;
    clearrow(q);
    for (int16 j = 1; j <= o.nterms; ++j) {
      lsq.b[q][o.em[j]] = true;
      lsq.x[q][o.em[j]] = static_cast<int16>(-o.coef[j]);
    }
    lsq.y[q] = o.h298;
    lsq.sdy[q] = o.sdhcal;
  }
  lsq.nxprow0 = lsq.nrows;
}

// ---- the header line of an experiment ----------------------------------------------------------
struct headerinfo {
  strings names;
  int16 nnames = 0;
};

// Keywords at the end of the header; the names are the words between.
headerinfo readheader(int16 s, const strings& w, int16 n) {
  xprec& e = lsq.xp[s];
  auto word = [&](int i) { return i >= 2 ? w[i] : wordstr(); };  // names start at word 2
  const int end = word(n) == "show" ? n - 1 : n;
  int lastname = n;
  e.varcode = -1;
  if (word(end) == "unknowncomps") {
    if (word(end - 1) != "univariant") bombout("readxy", "need univariant keyword", yourfault);
    e.varcode = 1;
    e.unknowncomps = true;
    lastname = end - 2;
  } else if (word(end) == "univariant" || word(end) == "divariant") {
    e.varcode = word(end) == "univariant" ? 1 : 2;
    lastname = end - 1;
  }
  headerinfo h;
  if (lastname - 1 > maxxpem)
    bombout("readxy", "more than 15 names in the header of " + xpnumber(s), yourfault);
  for (int i = 2; i <= lastname; ++i) h.names[++h.nnames] = w[i];
  e.nr = h.nnames;
  return h;
}

// A phase of the run by its exact name (records 5.., past the working ones), 0 when none.
int16 phasenumber(const sstring& name) {
  for (int16 p = maxxpss + 1; p <= nph; ++p)
    if (lsq.lsqphname[p] == name) return p;
  return 0;
}

// Each header name as an end-member (its number) or a phase (minus its number).
void resolvenames(xprec& e, const headerinfo& h) {
  for (int16 i = 1; i <= h.nnames; ++i) {
    const int16 pos = posinphname(h.names[i], false);
    if (pos > 0) {
      e.rem[i] = pos;
      continue;
    }
    const int16 p = phasenumber(h.names[i]);
    if (p == 0) bombout("readrc", "not recognised \"" + h.names[i] + "\"", yourfault);
    // its end-members would stand twice in the list, the second time unreachable
    for (int16 j = 1; j < i; ++j)
      if (e.rem[j] == -p) bombout("readxy", "the phase " + h.names[i] + " is named twice", yourfault);
    e.rem[i] = static_cast<int16>(-p);
    e.hasphase = true;
  }
}

// ---- the end-member list ------------------------------------------------------------------------
void addentry(int16 s, const sstring& name, int16 idx, emkind kind, real act, int16 phase, int16 em) {
  xprec& e = lsq.xp[s];
  if (e.nlist == maxxpem)
    bombout("readxy", "more than 15 end-members in the list of " + xpnumber(s) + " at " + name, yourfault);
  if (kind == emkind::firstofss) {
    int16 nss0 = 0;
    for (int16 l = 1; l <= e.nlist; ++l) nss0 = static_cast<int16>(nss0 + (e.kind[l] == emkind::firstofss));
    if (nss0 == maxxpss)
      bombout("readxy", "more than 4 solution phases in " + xpnumber(s) + " at " + prec1[phase].name,
              yourfault);
  }
  const int16 l = ++e.nlist;
  e.emname[l] = name;
  e.emidx[l] = idx;
  e.kind[l] = kind;
  e.emact[l] = act;
  e.emphase[l] = phase;
  e.emem[l] = em;
}

// All end-members of phase p, the first marked -1 and the others -2; with
// mustfind every one must be in the end-member file, else only the plain ones.
void addphase(int16 s, int16 p, bool mustfind) {
  const ptype1& ph = prec1[p];
  for (int16 k = 1; k <= ph.nend; ++k) {
    const sstring& name = ph.em[k].name;
    const int16 idx = posinphname(name, mustfind);
    if (idx == 0 && ph.em[k].nmk <= 0) bombout("readrc", "not recognised \"" + name + "\"", yourfault);
    addentry(s, name, idx, k == 1 ? emkind::firstofss : emkind::otherofss, k == 1 ? -1 : -2, p, k);
  }
}

void finishlist(xprec& e) {
  setspecialems(e.emidx, e.nlist);
  e.nofluid = ih2o == 0 && ico2 == 0;
}

// The factor on experiment s's uncertainty. One the report will show (rfac
// in use, above 0, the record fitted or omitted ones printed) must be one
// its table can print.
real readrfac(textreader& rd, int16 s) {
  const real v = rd.readreal();
  const bool shown = rfp.userfac == yes && v > 0 && (lsq.xp[s].used || rfp.printomit == yes);
  if (shown && !rfacprintable(v))
    bombout("readxy",
            "rfac of " + std::string(rd.lastword()) + " in " + xpnumber(s) + " (" + fileline(rd) +
                ") must be below " + std::to_string(static_cast<long long>(printablelimit)) +
                ": the report prints it as a whole number",
            yourfault);
  return v;
}

// The coefficient line of a reaction whose names stand on line `namesline`:
// one whole number per name and, for an experiment of end-members, rfac
// after them, all on this line. Read across the line's end, a number short
// or over would take a word of the next line and shift every line after it,
// so any other count stops the run, naming the coefficient line.
void coefficientline(textreader& rd, int16 nnames, bool withrfac, long namesline, const std::string& subject) {
  const int got = rd.wordsonline();
  if (got == nnames + (withrfac ? 1 : 0)) return;
  placeline(rd, subject);
  bombout("readxy",
          "the coefficient line holds " + wholestring(got) + (got == 1 ? " value" : " values") + " for " +
              wholestring(nnames) + (nnames == 1 ? " name" : " names") + " on line " + wholestring(namesline) +
              (withrfac ? " and rfac" : ""),
          yourfault);
}

// ---- an experiment with a phase on its header line --------------------------------------------
// The names line of reaction i holds a word that is not in the list. When it
// reads as a bracket line (a number first), the count of reactions on line
// countline ran past the reaction lines: the stop names that line.
void unknownreactionname(int16 s, int16 i, long countline, const strings& w, const sstring& name, long line) {
  if (isnumber(whatis(w[1]))) {
    readplaceat(countline, xpnumber(s));
    bombout("readxy",
            wholestring(lsq.xp[s].nreac) + " reactions, but line " + wholestring(line) +
                ", read as the names of reaction " + wholestring(i) + ", is a bracket line",
            yourfault);
  }
  bombout("readrc", "not recognised \"" + name + "\" 1", yourfault);
}

void readreactions(textreader& rd, int16 s, long countline) {
  const xprec& first = lsq.xp[s];
  strings w;
  int16 n;
  for (int16 i = 1; i <= first.nreac; ++i) {
    const int16 si = static_cast<int16>(s + i - 1);
    xprec& e = lsq.xp[si];
    if (i > 1) {
      e.nreac = first.nreac;
      e.varcode = first.varcode;
      e.used = first.used;
      e.hasphase = first.hasphase;
      e.unknowncomps = first.unknowncomps;
      e.rfac = first.rfac;
      e.label = first.label;
      e.nlist = first.nlist;
      for (int16 l = 1; l <= first.nlist; ++l) {
        e.emname[l] = first.emname[l];
        e.emidx[l] = first.emidx[l];
        e.emact[l] = first.emact[l];
        e.kind[l] = first.kind[l];
        e.emphase[l] = first.emphase[l];
        e.emem[l] = first.emem[l];
      }
    }
    nonemptyline(rd, w, n);
    placeline(rd, "reaction " + wholestring(i) + " of " + xpnumber(s));
    if (n > maxxpem) bombout("readxy", "more than 15 names in a reaction of " + xpnumber(s), yourfault);
    e.nr = n;
    for (int16 j = 1; j <= n; ++j) {
      int16 pos = 0;
      for (int16 l = 1; l <= e.nlist && pos == 0; ++l)
        if (e.emname[l] == w[j]) pos = l;
      if (pos == 0) unknownreactionname(s, i, countline, w, w[j], rd.f->lineno());
      if (e.emidx[pos] == 0)
        bombout("readrc", w[j] + " has no entry in the end-member file and cannot be in a reaction",
                yourfault);
      e.rpos[j] = pos;
      e.rem[j] = e.emidx[pos];
    }
    readplaceat(0);
    rd.what = "reaction coefficients of " + xpnumber(si);
    coefficientline(rd, n, false, rd.f->lineno(), "reaction " + wholestring(i) + " of " + xpnumber(s));
    for (int16 j = 1; j <= n; ++j) e.rcoef[j] = rd.readint();
    checkbalance(rd, e.rcoef, e.rem, n, "reaction " + wholestring(i) + " of " + xpnumber(s));
    rd.readln();
    e.multi = true;
    e.ireac = i;
    finishlist(e);
    e.crdhyd = false;
  }
}

// Reads the experiment's count and its reaction lines; returns the line of the count.
long phaseexperiment(textreader& rd, int16 s, const headerinfo& h) {
  xprec& e = lsq.xp[s];
  for (int16 i = 1; i <= h.nnames; ++i) {
    if (e.rem[i] > 0) {
      addentry(s, h.names[i], e.rem[i], emkind::fixed, 1, 0, 0);
      continue;
    }
    const int16 p = static_cast<int16>(-e.rem[i]);
    addphase(s, p, false);
    const ptype1& ph = prec1[p];
    for (int16 k = 1; k <= ph.nend; ++k)
      for (int16 m = 1; m <= ph.em[k].nmk; ++m)
        addentry(s, ph.em[k].mkname[m], posinphname(ph.em[k].mkname[m], true), emkind::dependent, 0.5L,
                 p, k);
  }
  // The names make the experiment's list: an end-member named twice would
  // stand twice in it and add a variable that no reaction fixes.
  for (int16 i = 2; i <= h.nnames; ++i)
    for (int16 j = 1; j < i; ++j)
      if (e.rem[i] > 0 && e.rem[j] == e.rem[i])
        bombout("readxy", "the end-member " + h.names[i] + " is named twice", yourfault);
  readplaceat(0);
  rd.what = "the number of reactions and the factor of " + xpnumber(s);
  e.nreac = rd.readint();
  const long countline = rd.f->lineno();
  e.rfac = readrfac(rd, s);
  e.label = trimblanks(rd.restofline());
  rd.readln();
  if (e.nreac < 1) bombout("readxy", xpnumber(s) + " needs at least one reaction", yourfault);
  if (s + e.nreac - 1 > maxnexp)
    bombout("readxy", "too many equilibria" + capacitytail(wholestring(s + e.nreac - 1), maxnexp), yourfault);
  for (int16 i = 2; i <= e.nreac; ++i) clearrecord(lsq.xp[s + i - 1]);
  readreactions(rd, s, countline);
  return countline;
}

// ---- an experiment of end-members only ----------------------------------------------------------
bool iscrd(std::string_view name) { return samestring(name, "crd") || samestring(name, "fcrd"); }

// The activity word of header name j: a phase of the run, or a number.
void activityword(int16 s, int16 j, const sstring& name, std::string_view word) {
  xprec& e = lsq.xp[s];
  const valuetype v = whatis(word);
  if (v == astring) {
    const int16 p = phasenumber(word);
    if (p == 0) bombout("reading activity", "name, " + std::string(word) + ", not recognised 1", yourfault);
    const int16 from = static_cast<int16>(e.nlist + 1);
    addphase(s, p, true);
    for (int16 l = from; l <= e.nlist && e.rpos[j] == 0; ++l)
      if (e.emname[l] == name) e.rpos[j] = l;
    if (e.rpos[j] == 0) bombout("readxy", name + " not recognised in " + prec1[p].name, yourfault);
    return;
  }
  const real a = getreal(v, word, "reading a(" + name + ")");
  // 0 marks an activity given on each bracket line; below 0 the hydration of cordierite
  if (a < 0 && iscrd(name.view())) {
    e.crdhyd = true;
  } else if (a < 0) {
    bombout("reading activity",
            "activity " + std::string(word) + " of " + name + " in " + xpnumber(s) + " must be above 0", yourfault);
  }
  addentry(s, name, e.rem[j], a == 0 ? emkind::perbracket : emkind::fixed, a, 0, 0);
  e.rpos[j] = e.nlist;
}

void endmemberexperiment(textreader& rd, int16 s, const headerinfo& h) {
  xprec& e = lsq.xp[s];
  e.multi = false;
  e.nreac = 1;
  e.ireac = 1;
  readplaceat(0);
  rd.what = "reaction coefficients and the factor of " + xpnumber(s);
  coefficientline(rd, e.nr, true, rd.f->lineno(), xpnumber(s));
  for (int16 j = 1; j <= e.nr; ++j) e.rcoef[j] = rd.readint();
  e.rfac = readrfac(rd, s);
  checkbalance(rd, e.rcoef, e.rem, e.nr, xpnumber(s));
  rd.readln();
  strings w;
  int16 n;
  rd.wordline(w, n);
  placeline(rd, xpnumber(s));
  for (int16 j = 1; j <= e.nr; ++j) activityword(s, j, h.names[j], j <= n ? w[j] : wordstr());
  std::string label;
  for (int16 j = static_cast<int16>(e.nr + 1); j <= n; ++j) label += w[j] + " ";
  e.label = cut255(label);
  finishlist(e);
  if (e.crdhyd) {
    for (int16 l = 1; l <= e.nlist; ++l)
      if (iscrd(e.emname[l].view())) {
        e.emact[l] = 1;
        e.kind[l] = emkind::fixed;
      }
  }
}

// ---- the factor on the uncertainty, and the log --------------------------------------------------
void applyrfac(int16 s) {
  xprec& first = lsq.xp[s];
  if (rfp.userfac == no)
    first.rfac = 1;
  else if (first.rfac <= 0)
    first.rfac = rfp.tighten == yes ? 0.5L : 1;
  for (int16 i = 2; i <= first.nreac; ++i) lsq.xp[s + i - 1].rfac = first.rfac;
}

void logexperiment(int16 s, const headerinfo& h) {
  xprec& e = lsq.xp[s];
  std::string names;
  for (int16 i = 1; i <= h.nnames; ++i) names += h.names[i] + " ";
  const int16 level = rfp.lsqinfolevel;
  if (level > 1 && s == 1) putstr(2, "READING experimental work", 1, mlog);
  for (int16 i = 1; i <= e.nreac; ++i) {
    xprec& ei = lsq.xp[s + i - 1];
    ei.xptext = xpreactiontext(ei.rcoef, ei.rem, ei.nr);
  }
  if (e.multi) {
    if (level > 1) {
      const std::string next = e.nreac == 1 ? "), involving next reaction:"
                                            : "), involving next " + wholestring(e.nreac) + " reactions:";
      putstr(1, "equilibrium: " + names + "  (" + e.label + next, 1, mlog);
      for (int16 i = 1; i <= e.nreac; ++i) {
        std::string line;
        addwholetoline(2, line, s + i - 1);
        putstr(0, line + ")  " + lsq.xp[s + i - 1].xptext, 1, mlog);
      }
    }
    putstr(0, "  " + wholestring(s) + ")  equil: " + names + "  (" + e.label + ")", 1, mlog);
    return;
  }
  if (level > 2) {
    std::string line;
    addwholetoline(2, line, s);
    conwrite(line + ")  " + e.xptext + "  (" + e.label + ")\n");
  }
  putstr(0, "  " + wholestring(s) + ")  " + e.xptext + "  (" + e.label + ")", 1, mlog);
}

// ---- bracket lines ------------------------------------------------------------------------------
// The starting compositions of the solution phases and the activities of the
// list entries from the words after P, T and x(CO2).
void bracketlist(int16 s, brrec& br, const strings& w, int16 n) {
  xprec& e = lsq.xp[s];
  int w0 = 5, pos = 0;
  for (int16 l = 1; l <= e.nlist; ++l) {
    switch (e.kind[l]) {
      case emkind::firstofss: {
        const ptype1& ph = prec1[e.emphase[l]];
        const int nv = ph.nend - 1;
        if (!e.noxyz && w0 + nv - 1 > n) {
          if (!e.unknowncomps) bombout("readxy", "not enough info 1", yourfault);
          e.noxyz = true;
        }
        for (int k = 1; k <= nv; ++k)
          br.xyz[++pos] = e.noxyz ? ph.vars[k].val : getreal(whatis(w[w0 + k - 1]), w[w0 + k - 1], "reading xyz");
        w0 += nv;
        br.a[l] = -1;
        break;
      }
      case emkind::otherofss: br.a[l] = -2; break;
      case emkind::perbracket: {
        if (w0 > n) bombout("readxy", "not enough info 2", yourfault);
        br.a[l] = getreal(whatis(w[w0]), w[w0], "reading a");
        if (!(br.a[l] > 0))
          bombout("readxy",
                  "activity " + w[w0] + " of " + e.emname[l] + " in " + xpnumber(s) + " must be above 0",
                  yourfault);
        ++w0;
        break;
      }
      default: br.a[l] = e.emact[l]; break;
    }
  }
  // A word more than the line takes means a number written as two words
  // ("1 000") or one out of place: every value after it may be another's.
  if (n >= w0)
    bombout("readxy",
            "the bracket line holds " + wholestring(n) + " words for " + wholestring(w0 - 1) +
                " (code, P, T, x(CO2), compositions, activities)",
            yourfault);
  // a fluid of activity 1 or more takes its activity from x(CO2)
  if (ih2o > 0 && br.a[ih2o] >= 1) br.a[ih2o] = 1 - br.xco2br;
  if (ico2 > 0 && br.a[ico2] >= 1) br.a[ico2] = br.xco2br;
}

// The P and T of a bracket line: T above 0 K and P not below 0, both below
// 1e6 (K, kbar); P = 0 only when no end-member of the experiment uses the H2O
// or CO2 equation of state, which divides by P.
void checkbracketpt(const textreader& rd, int16 s, const brrec& br, const strings& w, bool eos) {
  const std::string where = " in " + xpnumber(s) + " (" + fileline(rd) + ")";
  if (!(br.tk > 0 && br.tk < ptlimit))
    bombout("readxy", "T of " + w[3] + " \xA1" "C" + where + " must be above -273\xA1" "C and below 1e6 K", yourfault);
  if (!(br.pkbar >= 0 && br.pkbar < ptlimit))
    bombout("readxy", "P of " + w[2] + " kbar" + where + " must be at least 0 and below 1e6 kbar", yourfault);
  if (br.pkbar == 0 && eos)
    bombout("readxy", "P of " + w[2] + " kbar" + where + " must be above 0 with H2O or CO2", yourfault);
}

// The first bracket line of an experiment with reaction lines holds names of
// its list: the count of reactions on line countline fell short of the
// reaction lines, and the stop names that line.
void countshort(int16 s, long countline, const strings& w, int16 n, long line) {
  const xprec& e = lsq.xp[s];
  bool listed = false;
  for (int16 l = 1; l <= e.nlist && !listed; ++l) listed = e.emname[l] == w[1];
  if (!listed) return;
  std::string names;
  for (int16 j = 1; j <= n; ++j) names += (j > 1 ? " " : "") + std::string(w[j]);
  readplaceat(countline, xpnumber(s));
  bombout("readxy",
          wholestring(e.nreac) + (e.nreac == 1 ? " reaction" : " reactions") + ", but line " + wholestring(line) +
              ", read as a bracket line, holds the names of another (" + names + ")",
          yourfault);
}

// countline: the line of the count of reactions (0 for an experiment of end-members only).
void readbrackets(textreader& rd, int16 s, long countline) {
  xprec& e = lsq.xp[s];
  finishlist(e);  // the special positions of this list
  const bool eos = ih2o > 0 || ico2 > 0 || (e.crdhyd && (icrd > 0 || ifcrd > 0));
  strings w;
  int16 n;
  e.nbr = 0;
  for (;;) {
    nonemptyline(rd, w, n);
    placeline(rd, xpnumber(s));
    if (countline > 0 && e.nbr == 0 && !isnumber(whatis(w[1]))) countshort(s, countline, w, n, rd.f->lineno());
    const int16 code = getinteger(whatis(w[1]), w[1], "reading br code");
    if (code < 0) break;
    // A line switched off (code 2) is read and dropped: only those kept count.
    if (e.nbr == maxnb && code != 2)
      bombout("readxy",
              fileline(rd) + ": too many bracket lines in one experiment" +
                  capacitytail(wholestring(maxnb + 1), maxnb),
              yourfault);
    brrec& br = e.br[++e.nbr];
    br = brrec{};
    br.used = code == 1;
    br.pkbar = getreal(whatis(w[2]), w[2], "reading P");
    br.tk = getreal(whatis(w[3]), w[3], "reading T") + kelvin;
    br.xco2br = getreal(whatis(w[4]), w[4], "reading x(CO2)");
    readplaceat(0);  // these stops name the line themselves
    checkbracketpt(rd, s, br, w, eos);
    placeline(rd, xpnumber(s));
    bracketlist(s, br, w, n);
    if (code == 2) {
      --e.nbr;  // read and discarded
      continue;
    }
    for (int16 i = 2; i <= e.nreac; ++i) lsq.xp[s + i - 1].br[e.nbr] = br;
  }
  for (int16 i = 2; i <= e.nreac; ++i) {
    lsq.xp[s + i - 1].nbr = e.nbr;
    lsq.xp[s + i - 1].noxyz = e.noxyz;
  }
  for (int16 i = 0; i < e.nreac; ++i) setbracketpairsinP(static_cast<int16>(s + i));
}

// Nothing after the 0 that ends the experiments is read. A 0 written to
// switch an experiment off ends the file there, so the first line after it
// that holds words gets a line (console, main output, log) naming it and how
// many lines, up to the last that holds words, are left unread.
void saylinesnotread(textreader& rd) {
  const long zeroline = rd.f->lineno();
  long first = 0, last = 0;
  std::string line;
  while (rd.f->readline(line)) {
    std::size_t p = 0;
    while (p < line.size() && isblankchar(line[p])) ++p;
    if (p == line.size() || line[p] == '%') continue;
    last = rd.f->lineno();
    if (first == 0) first = last;
  }
  if (first == 0) return;
  const long count = last - first + 1;
  const std::string said = lineplace(rd.f->name(), first) + ": the 0 on line " + wholestring(zeroline) +
                           " ended the experiments: " +
                           (count == 1 ? "this line is not read"
                                       : "lines " + wholestring(first) + " to " + wholestring(last) + " (" +
                                             wholestring(count) + " lines) are not read");
  if (outchannels & mconsole) conwrite(said + "\n\n");  // whole, where putstr would cut it
  putstr(1, said, 1, mout | mlog);
}

void readexperiments(textreader& rd) {
  putstr(1, "reading experimental data", 1, mlog);
  fluidtype = ih2oco2;
  lsq.nexp = 0;
  strings w;
  int16 n;
  for (;;) {
    nonemptyline(rd, w, n);
    placeline(rd, xpnumber(static_cast<int16>(lsq.nexp + 1)));
    const int16 code = getinteger(whatis(w[1]), w[1], "reading xp code");
    if (code == 0) {
      saylinesnotread(rd);
      break;
    }
    if (lsq.nexp == maxnexp)
      bombout("readxy", "too many equilibria" + capacitytail("more than " + wholestring(maxnexp), maxnexp), yourfault);
    const int16 s = ++lsq.nexp;
    xprec& e = lsq.xp[s];
    clearrecord(e);
    e.used = code == 1;
    const headerinfo h = readheader(s, w, n);
    resolvenames(e, h);
    const long countline = e.hasphase ? phaseexperiment(rd, s, h) : 0;
    if (!e.hasphase) endmemberexperiment(rd, s, h);
    applyrfac(s);
    logexperiment(s, h);
    readbrackets(rd, s, countline);
    lsq.nexp = static_cast<int16>(lsq.nexp + e.nreac - 1);
  }
  readplaceat(0);
  lsq.nrows = static_cast<int16>(lsq.nrows + lsq.nexp);
  lsq.nrowsmax = lsq.nrows;
  if (lsq.nrows > maxnexp)
    bombout("readxy", "too much data" + capacitytail(wholestring(lsq.nrows) + " rows", maxnexp), yourfault);
}

// ---- the free enthalpies -------------------------------------------------------------------------
// Whether end-member k has a coefficient in a row: a calorimetry row as made,
// or the row a used experiment record makes in each iteration (an end-member
// named twice takes its last coefficient there).
bool inarow(int16 k) {
  for (int16 i = 1; i <= lsq.nxprow0; ++i)
    if (lsq.b[i][k] && lsq.x[i][k] != 0) return true;
  for (int16 s = 1; s <= lsq.nexp; ++s) {
    const xprec& e = lsq.xp[s];
    if (!e.used) continue;
    int16 coef = 0;
    for (int16 j = 1; j <= e.nr; ++j)
      if (e.rem[j] == k) coef = e.rcoef[j];
    if (coef != 0) return true;
  }
  return false;
}

}  // namespace

void checkfreeenthalpies() {
  std::string names;
  int16 count = 0;
  for (int16 k = 1; k <= lsq.ntda; ++k) {
    const tdrec& t = lsq.tda[k];
    if (t.sdhread < 99 || inarow(k)) continue;
    names += (count++ == 0 ? "" : ", ") + t.name + " (" + lineplace(dsfilename.str(), t.hline) + ")";
  }
  if (count == 0) return;
  const bool one = count == 1;
  bombout("dorefit",
          names + (one ? " is" : " are") + " to be fitted (sd(H) 99 or more), but no datum uses " +
              (one ? "it: name it" : "them: name each") +
              " in an experiment or an oxide-calorimetry datum, or give it an sd(H) below 99 to keep its value",
          yourfault);
}

void clearrow(int16 q) {
  for (int16 k = 1; k <= maxntp; ++k) {
    lsq.b[q][k] = false;
    lsq.x[q][k] = 0;
  }
}

real heatcontent(const tdrec& t, real T) {
  // Hcp = b (T^2 - Tr^2)/2 + a (T - Tr) - c (1/T - 1/Tr) + 2 d (sqrt(T) - sqrt(Tr))
  real h = t.cpb * (T * T - 88893.4225L) / 2 + t.cpa * (T - Tr) - t.cpc * (1 / T - 0.00335401643468053L) +
           2 * t.cpd * (std::sqrt(T) - 17.267020588393354L);
  if (t.sfn > 0) {
    // Bragg-Williams: dH + (W - dH) Q - W Q^2 at the equilibrium Q of T
    const real Q = findbwq(t.sfn, T, t.sfdh, t.sfw, t.sffac);
    h += t.sfdh + (t.sfw - t.sfdh) * Q - t.sfw * Q * Q;
  } else if (t.smax >= 0) {
    // Landau: above Tc 2 Smax Tc/3, else Tc Smax ((Q^3 - Q0^3)/3 - (Q - Q0))
    if (T > t.landaut) {
      h += 2 * t.smax * t.landaut / 3;
    } else {
      const real Q0 = std::sqrt(1 - Tr / t.landaut), Q = std::sqrt(1 - T / t.landaut);
      h += t.landaut * t.smax * ((Q * Q * Q - Q0 * Q0 * Q0) / 3 - (Q - Q0));
    }
  }
  return h;
}

void readxy() {
  xpcrd = false;
  sstring suffix("em" + rfp.emsuffix);
  promptdatafile("ds-", suffix, "thermo", datafile, lastfilename);
  datafileopen = true;
  readth();
  datafile.close();
  datafileopen = false;
  readax();
  suffix = "xp" + rfp.xpsuffix;
  promptdatafile("ds-", suffix, "xp info", datafile, lastfilename);
  datafileopen = true;
  lsq.nrows = 0;
  nemds = lsq.ntda;
  textreader rd(datafile);
  rd.comments = true;
  {
    const readplace place(datafile);
    directcalorimetry();
    oxidecalorimetry(rd);
    readexperiments(rd);
  }
  datafile.close();
  datafileopen = false;
  for (int16 p = maxxpss + 1; p <= nph; ++p) printaxmodel(p);
}

std::string xpreactiontext(const int16* coef, const int16* pos, int16 n) {
  auto side = [&](bool negative) {
    std::string s;
    for (int16 i = 1; i <= n; ++i) {
      if (coef[i] == 0 || (coef[i] < 0) != negative) continue;
      if (!s.empty()) s += " + ";
      const int mag = coef[i] < 0 ? -coef[i] : coef[i];
      if (mag != 1) s += std::to_string(mag);
      s += dsname[pos[i]].view();
    }
    return s;
  };
  return cut255(side(true) + " = " + side(false));
}

std::string reactionfault(const int16* coef, const int16* em, int16 n) {
  // an end-member named twice takes the sum of its coefficients
  bool reacts = false;
  for (int16 j = 1; j <= n && !reacts; ++j) {
    int net = 0;
    for (int16 k = 1; k <= n; ++k)
      if (em[k] == em[j]) net += coef[k];
    reacts = net != 0;
  }
  // products less reactants, element by element, in what the amounts stand
  // for (0.3333 for 1/3, 0.3340 as written): a reaction balances exactly the
  // compositions its equilibrium is solved with
  fraction left[maxcomp + 1];
  for (int16 j = 1; j <= n; ++j) {
    const tdrec& t = lsq.tda[em[j]];
    for (int16 i = 1; i <= t.npairs; ++i)
      if (t.comp[i].code > 0) left[t.comp[i].code] = addmultiple(left[t.comp[i].code], coef[j], t.comp[i].exact);
  }
  bool balances = true;
  for (int16 code = 1; code <= maxcomp; ++code) balances = balances && left[code] == fraction{};
  if (reacts && balances) return std::string();

  std::string typed = "the coefficients";
  for (int16 j = 1; j <= n; ++j) typed += " " + wholestring(coef[j]);
  typed += " of";
  for (int16 j = 1; j <= n; ++j) typed += " " + dsname[em[j]];
  if (!reacts) return typed + " cancel: they make no reaction";
  std::string over;
  for (const int16 code : formulaorder) {
    const fraction& f = left[code];
    if (f == fraction{}) continue;
    const real a = f.value();
    std::string amount;
    if (f.q == 0)
      amount = "beyond the program's numbers";
    else if (f.q == 1)
      amount = (a > 0 ? "+" : "") + wholestring(a);
    else
      amount = (a > 0 ? "+" : "") + (std::fabs(a) < 0.001L ? realstring(2, false, a) : realstring(3, true, a));
    over += (over.empty() ? " " : ", ") + elname[code] + " " + amount;
  }
  return typed + " do not balance: products less reactants leave" + over;
}

}  // namespace pg
