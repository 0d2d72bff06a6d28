// The end-member file of the least-squares run ("ds-em" + suffix + ".txt"),
// the a-x models of the run, name lookups among the run's end-members and the
// special end-members of a list.
//
// An entry of the end-member file, as lines: name and formula; composition
// pairs (code, amount) ended by the code 0, then the activity exponent and
// the atom count; H, sd(H), extra code; S, sd(S); V; Cp a, b, c, d; the
// expansion; the compressibility; an extra line for codes 2 to 4; a
// separator line. Numbers are read as a stream; text after the numbers of a
// line is that line's comment.
#include <string>

#include "common/io.hpp"
#include "common/textread.hpp"
#include "lsq/lsq.hpp"
#include "thermo/activity.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"

namespace pg {

namespace {

bool isliquid(const sstring& name) { return !name.empty() && name[name.size() - 1] == 'L'; }

// The name line; false at the end line "*".
bool readnameline(int16 k, tdrec& t) {
  strings words;
  int16 n;
  readwords(datafile, words, n, true);
  if (n >= 1 && words[1] == "*") return false;
  if (k > maxntp)
    bombout("readth", "too many end-members" + capacitytail("more than " + wholestring(maxntp), maxntp), yourfault);
  t.name = words[1];
  dsname[k] = t.name;
  putstr(0, "  " + wholestring(k) + ")  " + t.name, 1, mlog);
  // one word: no formula; two: the second; more: the second and third
  if (n == 2) t.formula = words[2];
  else if (n >= 3) t.formula = words[2] + " " + words[3];
  return true;
}

// Composition pairs up to the code 0, the activity exponent and the atoms.
void readcomposition(textreader& rd, tdrec& t) {
  rd.what = "composition of " + t.name;
  for (;;) {
    const int16 code = rd.readint();
    if (t.npairs == 0) t.compline = static_cast<int32>(rd.f->lineno());
    if (code == 0) break;
    const real amount = rd.readreal();
    if (code > maxcomp)
      bombout("readth", "element code " + wholestring(code) + " not in 1 to 19 in formula of " + t.name,
              yourfault);
    if (t.npairs == maxempairs)
      bombout("readth", "more than 8 composition pairs in formula of " + t.name, yourfault);
    emcomppair& pair = t.comp[++t.npairs];
    pair.code = code;
    pair.amount = amount;
    pair.word.set(rd.lastword());
    pair.line = static_cast<int32>(rd.f->lineno());
    pair.exact = simplefraction(rd.lastword());
  }
  t.actpower = rd.readint();
  t.natoms = rd.readint();
  rd.readln();
}

// Enthalpy, entropy, volume and heat-capacity lines.
void readhsvcp(textreader& rd, tdrec& t) {
  rd.what = "H, sd(H) and code of " + t.name;
  t.enthalpy = rd.readreal();
  t.hline = static_cast<int32>(rd.f->lineno());
  t.sdh = rd.readreal();
  t.extracode = rd.readint();
  t.hcomment = rd.restofline();
  rd.readln();
  t.hread = t.enthalpy;
  t.sdhread = t.sdh;
  rd.what = "S and sd(S) of " + t.name;
  t.entropy = rd.readreal();
  t.sds = rd.readreal();
  t.scomment = rd.restofline();
  rd.readln();
  if (t.sds <= 0) t.sds = 0.001L * t.entropy;
  rd.what = "V of " + t.name;
  t.volume = rd.readreal();
  t.vcomment = rd.restofline();
  rd.readln();
  rd.what = "Cp of " + t.name;
  t.cpa = rd.readreal();
  t.cpb = rd.readreal();
  t.cpc = rd.readreal();
  t.cpd = rd.readreal();
  t.cpcomment = rd.restofline();
  rd.readln();
}

// Expansion and compressibility lines, by format code; the Einstein
// temperature of a solid of the new forms.
void readeos(textreader& rd, tdrec& t) {
  rd.what = "expansion and compressibility of " + t.name;
  if (dsmode == 2) {
    t.alpha1 = rd.readreal();
    t.alpha2 = rd.readreal();
    t.alpha3 = rd.readreal();
    t.alphacomment = rd.restofline();
  } else if (dsmode > 2) {
    t.alpha0 = rd.readreal();
    t.alphacomment = rd.restofline();
  } else {
    t.alpha1 = rd.readreal();
    t.alpha2 = rd.readreal();  // the compressibility follows on the same line
  }
  if (dsmode > 2) {
    t.kappa0 = rd.readreal();
    t.kappa0p = rd.readreal();
    t.kappa0pp = rd.readreal();
    if (isliquid(t.name)) {
      t.dkappa0dt = rd.readreal();
    } else {
      real row[maxtd + 1] = {};
      tdrowof(t, row);
      t.theta = estimatetheta(row, t.natoms);
    }
  } else {
    t.kappa = rd.readreal();
    t.kappaprime = rd.readreal();
    t.dkappadT = rd.readreal();
  }
  if (dsmode > 1)
    t.kappacomment = rd.restofline();
  else if (t.extracode == 1)
    t.extracomment = rd.restofline();
}

// The extra line of codes 2 (Landau), 4 (Bragg-Williams) and 3 (aqueous).
void readextra(textreader& rd, tdrec& t) {
  t.smax = -1;
  t.vmax = -1;
  t.sffac = 1;
  rd.what = "the extra line of " + t.name;
  if (t.extracode == 2) {
    t.landaut = rd.readreal();
    t.smax = rd.readreal();
    t.vmax = rd.readreal();
    t.extracomment = rd.restofline();
  } else if (t.extracode == 4) {
    t.sfdh = rd.readreal();
    t.sfdhv = rd.readreal();
    t.sfw = rd.readreal();
    t.sfwv = rd.readreal();
    t.sfn = rd.readint();
    t.sffac = rd.readreal();
    t.extracomment = rd.restofline();
  } else if (t.extracode == 3) {
    t.aqcp = rd.readreal();
    t.extracomment = rd.restofline();
  }
}

}  // namespace

void tdrowof(const tdrec& t, real* row) {
  row[tdenthalpy] = t.enthalpy;
  row[tdentropy] = t.entropy;
  row[tdvolume] = t.volume;
  row[tdcpa] = t.cpa;
  row[tdcpb] = t.cpb;
  row[tdcpc] = t.cpc;
  row[tdcpd] = t.cpd;
  if (dsmode > 2) {
    row[tdalpha0] = t.alpha0;
    row[tdkappa0] = t.kappa0;
    row[tdkappa0p] = t.kappa0p;
    row[tdkappa0pp] = t.kappa0pp;
    row[tdtheta] = t.theta;
    row[tddkappa0dt] = t.dkappa0dt;
  } else {
    row[tdalpha1] = t.alpha1;
    row[tdalpha2] = t.alpha2;
    row[tdalpha3] = t.alpha3;
    row[tdkappa] = t.kappa;
    row[tdkappaprime] = t.kappaprime;
    // the old forms below 2 give dK/dT relative to kappa
    row[tddkappadT] = dsmode < 2 ? t.dkappadT * t.kappa : t.dkappadT;
  }
  row[tdlandaut] = t.landaut;
  row[tdsmax] = t.smax;
  row[tdvmax] = t.vmax;
  row[tdaqcp] = t.aqcp;
  row[tdsfdh] = t.sfdh;
  row[tdsfdhv] = t.sfdhv;
  row[tdsfw] = t.sfw;
  row[tdsfwv] = t.sfwv;
  row[tdsfn] = t.sfn;
  row[tdsffac] = t.sffac;
}

void readth() {
  textreader rd(datafile);
  putstr(1, "reading thermodynamic data", 1, mlog);
  rd.what = "the form code";
  dsmode = rd.readint();
  rd.readln();
  rd.readln();
  int16 k = 0;
  for (;;) {
    ++k;
    tdrec t{};
    if (!readnameline(k, t)) break;
    readcomposition(rd, t);
    readhsvcp(rd, t);
    readeos(rd, t);
    readextra(rd, t);
    rd.readln();
    rd.readln();
    // An entry of extra code 0 is dropped: the next one takes its number.
    if (t.extracode == 0) --k;
    else lsq.tda[k] = t;
  }
  --k;
  if (k == 0) bombout("readth", "no end-members in " + lastfilename, yourfault);
  lsq.ntda = k;
  nemds = k;
  dsfilename = lastfilename;
  std::string line = "\nnumber of end-members = ";
  addwholetoline(4, line, k);
  conwrite(line + "\n");
}

void readax() {
  putstr(1, "reading a-x relationships", 1, mlog);
  setupphases();
  for (int16 p = 1; p <= nph; ++p) {
    bool wasillegal;
    if (prec1[p].isq && !findlegalq(p, false, wasillegal))
      bombout("readax", "cannot find legal Q guess", yourfault);
  }
  // The working records of an experiment's phases come first: the file's
  // phases take the rest of the table.
  if (nph + maxxpss > maxss) {
    const int limit = maxss - maxxpss;
    const readplace place(lastfilename);
    const long line = axphaseline(prec1[limit + 1].name);
    readplaceat(line);
    bombout("readxy",
            lineplace(lastfilename, line) + ": too many solution phases" + capacitytail(wholestring(nph), limit),
            yourfault);
  }
  for (int16 p = 1; p <= nss; ++p) printaxmodel(p);
  // Records 1..4 become the working records of one experiment's phases.
  for (int16 p = nph; p >= 1; --p) copyphase(prec1[p + maxxpss], prec1[p]);
  for (int16 p = 1; p <= maxxpss; ++p) prec1[p].name = "blah";
  nph = static_cast<int16>(nph + maxxpss);
  markrecords(nph);
  for (int16 p = 1; p <= nph; ++p) lsq.lsqphname[p] = prec1[p].name;
}

int16 posinphname(std::string_view name, bool mustfind) {
  int16 pos;
  if (finddsname(tosstring(name).view(), pos)) return pos;
  if (mustfind) bombout("posinphname", tosstring(name) + " is not an end-member name", yourfault);
  return 0;
}

void setspecialems(const int16* list, int16 n) {
  ih2o = icrd = ico2 = ifcrd = io2 = is2 = 0;
  static const char* const names[6] = {"H2O", "crd", "CO2", "fcrd", "O2", "S2"};
  int16* const where[6] = {&ih2o, &icrd, &ico2, &ifcrd, &io2, &is2};
  for (int16 i = 1; i <= n; ++i) {
    if (list[i] <= 0) continue;
    for (int s = 0; s < 6; ++s)
      if (samestring(dsname[list[i]].view(), names[s])) *where[s] = i;
  }
}

}  // namespace pg
