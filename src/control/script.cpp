// The script reader: joins continued physical lines into logical lines,
// hands each line to the handler of its keyword, reports the lines it cannot
// use under "Script problems" and applies the rules that follow the last line.
// Also the handlers of the keywords that set a switch or a few values.
#include <cmath>

#include "common/io.hpp"
#include "control/scriptkw.hpp"
#include "common/settings.hpp"
#include "thermo/dataset.hpp"
#include "control/script.hpp"

namespace pg {
namespace script {

// ---- helpers shared by the handlers ------------------------------------------------------

int numberrun(const line& l, int start, bool ints) {
  int k = start + 1;
  while (k <= l.n) {
    if (ints ? !iswholenumber(l.w[k].view()) : !isnumber(whatis(l.w[k].view()))) break;
    ++k;
  }
  return k - start - 1;
}

bool reals(const line& l, int start, int count, rrvector& v, int16& got) {
  got = static_cast<int16>(count);
  bool ok = getreals(l.w, l.n, start, got, v);
  if (count > 0) got = ok ? static_cast<int16>(count) : 0;
  return ok;
}

bool integers(const line& l, int start, int count, irrvector& v, int16& got) {
  got = static_cast<int16>(count);
  bool ok = getintegers(l.w, l.n, start, got, v);
  if (count > 0) got = ok ? static_cast<int16>(count) : 0;
  return ok;
}

bool realword(std::string_view word, real& x) {
  valuetype v = whatis(word);
  std::string message;
  x = 0;
  if (v == arational) {
    int16 p, q;
    if (!word2rational(word, p, q, message)) return false;
    x = static_cast<real>(p) / q;
    return true;
  }
  if (v != aninteger && v != areal) return false;
  return word2real(word, x, message);
}

namespace {

// The first of words start+1 .. start+count (those the line has) that is
// no number; 0 when every one is.
int firstnonumber(const line& l, int start, int count) {
  real x;
  for (int k = start + 1; k <= start + count && k <= l.n; ++k)
    if (!realword(l.word(k), x)) return k;
  return 0;
}

std::string nonumbertext(const line& l, int k) { return "\"" + std::string(l.word(k)) + "\" is not a number"; }

}  // namespace

std::string nonumber(const line& l, int start, int count) {
  const int need = count > 0 ? count : -count;
  if (const int k = firstnonumber(l, start, need); k > 0) return nonumbertext(l, k);
  if (start + need <= l.n) return "";
  const int given = l.n - start;
  return "only " + wholestring(given) + (given == 1 ? " value" : " values");
}

// A word meant as a number: a sign, a point or a digit first ("+600").
bool numberlike(std::string_view word) {
  return !word.empty() && std::string_view("+-.0123456789").find(word.front()) != std::string_view::npos;
}

std::string notanumber(const line& l, int start, int count) {
  const int k = firstnonumber(l, start, count);
  return k > 0 ? ": " + nonumbertext(l, k) : "";
}

bool listnotanumber(line& l, int start, int count) {
  const int k = firstnonumber(l, start, count);
  // a word where the flag stands that is no number is mistypedflag's to name
  if (k == 0 || (k == 2 && l.last == 1 && !numberlike(l.word(2)))) return false;
  l.fail = bunginfo;
  l.why.push_back(nonumbertext(l, k));
  return true;
}

bool intword(std::string_view word, int16& i) { return wholeword(word, i); }

bool wholein(real x, int lo, int hi, int16& i) {
  i = 0;
  const real whole = std::nearbyint(x);  // halves to the even one
  if (!(whole >= lo && whole <= hi)) return false;
  i = static_cast<int16>(whole);
  return true;
}

void capacitystop(const line& l, std::string_view what, std::string_view count, int limit) {
  stop(l.place + ": too many " + std::string(what) + capacitytail(count, limit));
}

void capacitystop(const line& l, std::string_view what, int count, int limit) {
  capacitystop(l, what, wholestring(count), limit);
}

void leftover(line& l, int k) {
  if (k > l.n) return;
  std::string words;
  for (int i = k; i <= l.n; ++i) words += (i > k ? " " : "") + std::string(l.word(i));
  l.fail = bunginfo;
  l.why.push_back("\"" + words + "\" not used (" + l.place + ")");
}

void capacityline(line& l, std::string_view what, int count, int limit) {
  l.fail = bunginfo;
  l.why.push_back("too many " + std::string(what) + capacitytail(wholestring(count), limit) + ", not used (" +
                  l.place + ")");
}

void nextentry(const line& l, int16& count, int cap, std::string_view what) {
  count = static_cast<int16>(count < 0 ? 1 : count + 1);
  if (count > cap) capacitystop(l, what, count, cap);
}

int16 paramkindof(std::string_view name) {
  if (name.size() < 4 || name.back() != ')') return 0;
  if (name.substr(0, 2) == "W(") return 1;
  if (name.substr(0, 2) == "a(") return 2;
  if (name.substr(0, 4) == "DQF(") return 3;
  return 0;
}

sstring axfileword(const strings& words, int16 n, int16 last) {
  return n > last ? sstring(words[last + 1]) : sstring();
}

int16 whichpos(std::string_view name) {
  int16 pos = 0;
  inlist(name, whichname, scr.nwhich, pos);
  return pos;
}

std::string fixedw(real x, int decimals, int width) {
  std::string s;
  addrealtoline(decimals, true, width, s, x);
  return s;
}

std::string wholew(real x, int width) {
  std::string s;
  addwholetoline(width, s, x);
  return s;
}

std::string textw(std::string_view text, int width) {
  std::string s;
  addtoline(text, width, s);
  return s;
}

namespace {

// ---- handlers of this file -----------------------------------------------------------------

void kwaxfile(line& l) {
  if (l.flag != yes) return;
  const sstring suffix = axfileword(l.w, l.n, l.last);
  // No name ("axfile" or "axfile yes" alone): the suffix is asked when the file is read.
  if (suffix.empty()) l.fail = defaultused;
  // The a-x file is read from the current folder only.
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (suffix[i] == '/' || suffix[i] == '\0')
      bombout("read scripts", "the a-x file suffix \"" + suffix.str() + "\" is not a plain name",
              yourfault);
  axfilesuffix = suffix;
}

// calctype, infolevel and fdaccess read word 2 as it stands.
void wordtwoint(line& l, int16& target) {
  if (l.n < 2) {
    l.fail = defaultused;
    return;
  }
  if (!iswholenumber(l.word(2))) return;
  int16 i;
  std::string message;
  if (word2int(l.word(2), i, message))
    target = i;
  else
    l.fail = bunginfo;
}
void kwcalctype(line& l) { wordtwoint(l, scr.calctype); }
void kwinfolevel(line& l) { wordtwoint(l, scr.infolevel); }
void kwfdaccess(line& l) { wordtwoint(l, scr.fdaccess); }

// The flag of a line that sets a switch alone: a flag word in any case
// ("NO") is that flag; any other word after the keyword is refused, and the
// switch keeps its value.
bool switchflag(line& l) {
  if (l.last == 2 || l.n < 2) return true;
  if (flagword(l.word(2), l.flag)) {
    l.last = 2;
    return true;
  }
  l.fail = bunginfo;
  l.why.push_back("\"" + std::string(l.word(2)) + "\" is not yes, no or ask");
  return false;
}

// Keywords whose values start with a number: a word straight after such a
// keyword that is no number stands where the flag word stands.
constexpr std::string_view numbersfirst[] = {
    "setTwindow", "setPwindow", "setTinterval", "setPinterval", "setdefTwindow", "setdefPwindow", "setbulk",
    "onebulk",    "readbulkinfo", "rbi",        "convliq",      "setisr",        "ptguess",       "setfluid"};

// Lists a line of such a keyword whose second word is neither a flag word
// nor a number ("setTwindow off 600 900"), quoting the word; the handler
// has already refused or ignored its values.
void mistypedflag(line& l) {
  if (l.last != 1 || l.n < 2 || isnumber(whatis(l.word(2)))) return;
  // a word meant as a number ("+600") is named by the handler as no number
  if (numberlike(l.word(2))) return;
  bool listed = false;
  for (std::string_view k : numbersfirst) listed = listed || l.word(1) == k;
  if (!listed) return;
  if (l.fail == notfail) l.fail = bunginfo;
  l.why.push_back("\"" + std::string(l.word(2)) + "\" is not yes, no or ask");
}

void kwlike6(line& l) {
  if (switchflag(l) && scr.like6 != yes) scr.like6 = l.flag;
}

// The six window keywords: kinds 1 setTwindow, 2 setPwindow, 3 setTinterval,
// 4 setPinterval, 5 setdefTwindow, 6 setdefPwindow.
void scriptwindow(int kind, line& l) {
  controlboolean* sw;
  switch (kind) {
    case 1: sw = &scr.setTwindow; break;
    case 2: sw = &scr.setPwindow; break;
    case 3: sw = &scr.setTinterval; break;
    case 4: sw = &scr.setPinterval; break;
    case 5: sw = &scr.setdefTwindow; break;
    case 6: sw = &scr.setdefPwindow; break;
    default: bombout("script", "unknown", yourfault);
  }
  *sw = l.flag;
  if (l.flag == no) return;
  const int count = (kind == 3 || kind == 4) ? 1 : 2;
  rrvector v;
  int16 got;
  if (!reals(l, l.last, count, v, got)) {
    listnotanumber(l, l.last, count);
    l.fail = bunginfo;
    return;
  }
  switch (kind) {
    case 1: tlow = v[1] + kelvin; thigh = v[2] + kelvin; break;
    case 2: plow = v[1]; phigh = v[2]; break;
    case 3: scr.tinterval = v[1]; break;
    case 4: scr.pinterval = v[1]; break;
    case 5: scr.deftlow = v[1] + kelvin; scr.defthigh = v[2] + kelvin; break;
    case 6: scr.defplow = v[1]; scr.defphigh = v[2]; break;
  }
}
void kwsetTwindow(line& l) { scriptwindow(1, l); }
void kwsetPwindow(line& l) { scriptwindow(2, l); }
void kwsetTinterval(line& l) { scriptwindow(3, l); }
void kwsetPinterval(line& l) { scriptwindow(4, l); }
void kwsetdefTwindow(line& l) { scriptwindow(5, l); }
void kwsetdefPwindow(line& l) { scriptwindow(6, l); }

void kwsetvariance(line& l) {
  scr.setvariance = l.flag;
  if (l.after() < 1 || l.flag == no) {
    scr.setvariance = no;
    return;
  }
  std::string_view w = l.word(l.last + 1);
  if (w == "auto") {
    scr.autovar = yes;
    scr.setvariance = no;
  } else if (int16 v; intword(w, v)) {
    variance = v;
  } else {
    l.fail = bunginfo;
    const std::string quoted = "\"" + std::string(w) + "\"";
    l.why.push_back(isnumber(whatis(w)) ? quoted + " is not a whole number from -32766 to 32766"
                    : quoted + (l.last == 1 ? " is not yes, no, ask, auto or a number" : " is not auto or a number"));
    scr.setvariance = no;
  }
}

void kwptguess(line& l) {
  scr.ptguess = l.flag;
  if (l.flag == yes && l.after() >= 2) {
    rrvector v;
    int16 got;
    if (reals(l, l.last, 2, v, got)) {
      scr.pguess = v[1];
      scr.tguess = v[2] + kelvin;
      if (scr.pguess >= pmin && scr.pguess <= 1500 && scr.tguess >= 283 && scr.tguess <= 3000) return;
    } else {
      listnotanumber(l, l.last, 2);
    }
  }
  scr.ptguess = no;
}

void kwsetfluid(line& l) {
  scr.setfluid = l.flag;
  if (l.flag == no) return;
  rrvector v;
  int16 got;
  if (reals(l, l.last, 2, v, got)) {
    xco2 = v[1];
    xh2o = v[2];
  } else {
    listnotanumber(l, l.last, 2);
    scr.setfluid = no;
  }
}

void kwsetrockname(line& l) {
  scr.setrockname = l.flag;
  if (l.flag != no && l.after() >= 1) rockname = std::string(l.word(l.last + 1));
}

void kwnegp(line&) {
  pmin = -50;
  pscale = 1 / (1500 - pmin);
  poffset = -pmin * pscale;
}

void kwgaussmc(line& l) {
  if (switchflag(l)) scr.mccorron = (l.flag == yes);
}

// The vocabulary in the order of comparison.
const keyword table[] = {
    {"axfile", kwaxfile, nullptr},
    {"calctype", kwcalctype, nullptr},
    {"redebug", nullptr, &scr.redebug},
    {"calctatp", nullptr, &scr.calctatp},
    {"setTwindow", kwsetTwindow, nullptr},
    {"setPwindow", kwsetPwindow, nullptr},
    {"setTinterval", kwsetTinterval, nullptr},
    {"setPinterval", kwsetPinterval, nullptr},
    {"setdefTwindow", kwsetdefTwindow, nullptr},
    {"setdefPwindow", kwsetdefPwindow, nullptr},
    {"allphases", nullptr, &scr.allphases},
    {"fluidpresent", nullptr, &scr.fluidpresent},
    {"fluidexcess", nullptr, &scr.fluidexcess},
    {"defsdaparams", nullptr, &scr.defsdaparams},
    {"usedefsda", nullptr, &scr.usedefsda},
    {"printcov", nullptr, &scr.printcov},
    {"printcor", nullptr, &scr.printcor},
    {"like6", kwlike6, nullptr},
    {"latex", nullptr, &scr.latexflag},
    {"infolevel", kwinfolevel, nullptr},
    {"fdaccess", kwfdaccess, nullptr},
    {"rmath", nullptr, &scr.rmath},
    {"gmath", nullptr, &scr.gmath},
    {"cmath", nullptr, &scr.cmath},
    {"txmath", nullptr, &scr.txmath},
    {"ptmath", nullptr, &scr.txmath},
    {"smath", nullptr, &scr.smath},
    {"xinsmath", nullptr, &scr.xinsmath},
    {"tabsmath", nullptr, &scr.tabsmath},
    {"plotix", nullptr, &scr.plotixout},
    {"noeinfo", nullptr, &scr.noeinfo},
    {"nlerehelp", nullptr, &scr.nlerehelp},
    {"exbuff", nullptr, &scr.exbuff},
    {"fifi", nullptr, &scr.fifi},
    {"seta", kwseta, nullptr},
    {"setlna", kwsetlna, nullptr},
    {"setloga", kwsetloga, nullptr},
    {"setmu", kwsetmu, nullptr},
    {"setiso", kwsetiso, nullptr},
    {"setmodeiso", kwsetmodeiso, nullptr},
    {"zeromodeiso", kwzeromodeiso, nullptr},
    {"calcsdnle", nullptr, &scr.calcsdnle},
    {"project", nullptr, &scr.project},
    {"setproject", kwsetproject, nullptr},
    {"pseudosection", nullptr, &scr.pseudosection},
    {"pseudo", nullptr, &scr.pseudosection},
    {"modebox", nullptr, &scr.modebox},
    {"setbulk", kwsetbulk, nullptr},
    {"splitbulk", nullptr, &scr.splitbulk},
    {"onebulk", kwonebulk, nullptr},
    {"c8", nullptr, &scr.c8},
    {"oblique", nullptr, &scr.oblique},
    {"projcomp", nullptr, &scr.projcomp},
    {"refit", nullptr, &scr.refitflag},
    {"calcsv", nullptr, &scr.calcsv},
    {"dogmin", nullptr, &scr.dogminflag},
    {"calcah2o", nullptr, &scr.calcah2o},
    {"calcmu", nullptr, &scr.calcmu},
    {"calcmuo", nullptr, &scr.calcmuo},
    {"usecalcq", nullptr, &scr.usecalcq},
    {"setexcess", kwinexcess, nullptr},
    {"inexcess", kwinexcess, nullptr},
    {"setexcess0", kwinexcess0, nullptr},
    {"inexcess0", kwinexcess0, nullptr},
    {"nudge", kwnudge, nullptr},
    {"rgb", kwrgb, nullptr},
    {"which", kwwhich, nullptr},
    {"batchreq", kwbatchreq, nullptr},
    {"batchxyzguess", kwbatchxyzguess, nullptr},
    {"batchswitch", kwbatchswitch, nullptr},
    {"batch", kwbatch, nullptr},
    {"filter", kwfilter, nullptr},
    {"flitter", kwfilter, nullptr},
    {"mcdebug", nullptr, &scr.mcdebug},
    {"batchdebug", nullptr, &scr.batchdebug},
    {"mcit", kwmcit, nullptr},
    {"mcrange", kwmcrange, nullptr},
    {"mcfunc", kwmcfunc, nullptr},
    {"batchbulk", kwbatchbulk, nullptr},
    {"mcbulk", kwbatchbulk, nullptr},
    {"mc", kwmc, nullptr},
    {"gaussmc", kwgaussmc, nullptr},
    {"mcoutcurrentway", nullptr, &scr.mcoutcurrentway},
    {"mccorr", kwmccorr, nullptr},
    {"fract", kwfract, nullptr},
    {"fractionation", kwfract, nullptr},
    {"fractdebug", nullptr, &scr.fractdebug},
    {"ignore", kwexclude, nullptr},
    {"omit", kwexclude, nullptr},
    {"exclude", kwexclude, nullptr},
    {"setvar", kwsetvariance, nullptr},
    {"setvariance", kwsetvariance, nullptr},
    {"autovar", nullptr, &scr.autovar},
    {"oldmethod", nullptr, &scr.oldmethod},
    {"printguessform", nullptr, &scr.printxyz},
    {"printxyz", nullptr, &scr.printxyz},
    {"ptguess", kwptguess, nullptr},
    {"readxyz", kwxyzguess, nullptr},
    {"xyzguess", kwxyzguess, nullptr},
    {"xyz", kwxyzguess, nullptr},
    {"printmode", nullptr, &scr.printmode},
    {"modeguess", kwmodeguess, nullptr},
    {"printsf", nullptr, &scr.printsf},
    {"samecoding", kwsamecoding, nullptr},
    {"printbulkinfo", nullptr, &scr.printbulkinfo},
    {"readbulkinfo", kwrbi, nullptr},
    {"rbi", kwrbi, nullptr},
    {"convliq", kwconvliq, nullptr},
    {"negp", kwnegp, nullptr},
    {"negP", kwnegp, nullptr},
    {"incthermo", nullptr, &scr.incthermo},
    {"incax", nullptr, &scr.incax},
    {"incnler", nullptr, &scr.incnler},
    {"progress", nullptr, &scr.progress},
    {"setrockname", kwsetrockname, nullptr},
    {"justrelu", nullptr, &scr.justrelu},
    {"oisr", nullptr, &scr.oisr},
    {"setisr", kwsetisr, nullptr},
    {"dataok", nullptr, &scr.dataok},
    {"avpdebug", nullptr, &scr.avpdebug},
    {"makeinfo", nullptr, &scr.makeinfo},
    {"setfluid", kwsetfluid, nullptr},
    {"doallr", nullptr, &scr.doallr},
};

// Reads one logical line of f: physical lines whose last word is a lone
// "\" (a line holding only "\" too) continue it, at most 49 of them.
// Returns why the line cannot be read, naming the file and the line where
// it starts, empty when it can; `start` is that line.
std::string readcontrol(textfile& f, strings& words, int16& n, long& start) {
  constexpr int maxphysical = 49;
  n = 0;
  start = 0;
  int nlines = 0;
  bool more;
  do {
    strings phys;
    int16 pn = 0;
    readwords(f, phys, pn, true);
    if (++nlines == 1) start = f.lineno();
    const bool continued = pn >= 1 && phys[pn] == "\\";
    if (continued) --pn;
    if (pn > 0 && nlines <= maxphysical) {
      if (n + pn > maxwords)
        return lineplace(f.name(), start) + ": more than the " + wholestring(maxwords) +
               " words a line holds: " + shownword(phys[maxwords - n + 1].view());
      for (int k = 1; k <= pn; ++k) words[n + k] = phys[k];
      n = static_cast<int16>(n + pn);
    }
    // A continuation on the last line of the file has nothing to join; a
    // line holding only the mark continues too. A line continued too long
    // is read to its end, to be counted.
    more = continued && !f.eof();
  } while (more);
  if (nlines > maxphysical)
    return lineplace(f.name(), start) + ": too many physical lines in one continued line" +
           capacitytail(wholestring(nlines), maxphysical);
  for (int k = n + 1; k <= maxwords; ++k) words[k].clear();
  return {};
}

}  // namespace

const keyword* vocabulary(int& count) {
  count = static_cast<int>(sizeof table / sizeof table[0]);
  return table;
}

}  // namespace script

void getscriptfile() {
  const char* prefix = (cmode == refitcalc) ? "ds-scr" : "pg-";
  std::string name;
  if (prefs.scriptfile.empty()) {
    strings w;
    int16 n = 0;
    promptstrings("use same script file?", w, n);
    // Only an empty answer, "y" (or "Y"), "1" or "=" keeps the script of the last calculation.
    if (n >= 1 && !sameword(w[1], "y") && w[1] != "1" && w[1] != "=") scriptsuffix.clear();
  }
  promptdatafile(prefix, scriptsuffix, "script info", datafile, name);
  if (scriptsuffix.empty()) bombout("getscriptfile", "no script file specified", yourfault);
  lastfilename = name;
  scriptname = lastfilename;
  datafileopen = true;
  if (cmode != refitcalc) refuseaxoutput(scriptname);
}

std::string scriptproblemline(std::string_view keyword, failtype fail, std::string_view why) {
  std::string text = "\"" + std::string(keyword) + "\"";
  switch (fail) {
    case unrecognised: text += " unrecognised"; break;
    case defaultused: text += " not followed by any info (default used)"; break;
    default: text += " followed by incorrect info"; break;
  }
  if (!why.empty()) text.append(": ").append(why);
  return text;
}

sstring scriptaxsuffix(const std::string& name) {
  using namespace script;
  textfile f;
  sstring suffix;
  if (!f.openread(name)) return suffix;
  strings words;
  while (!f.eof()) {
    int16 n = 0;
    // A line the reader would refuse ends the look: the reading reports it.
    long start;
    if (!readcontrol(f, words, n, start).empty()) break;
    if (n == 0) continue;
    if (words[1].size() > 0 && words[1][0] == '*') break;
    if (words[1] != "axfile") continue;
    controlboolean flag;
    int16 last;
    controlflag(words, n, flag, last);
    if (flag == yes) suffix = axfileword(words, n, last);
  }
  f.close();
  return suffix;
}

void refuseaxoutput(const std::string& name) {
  const sstring ax = scriptaxsuffix(name);
  if (ax.empty()) return;
  const std::string why = outputclash(outputsuffix, filenameof("pg-", ax), false);
  if (!why.empty()) bombout("promptdatafile", why, yourfault);
}

namespace script {

namespace {
int16 problemcount = 0;  // lines listed in this read
}  // namespace

void reportproblem(std::string_view keyword, failtype fail, const std::vector<std::string>& why) {
  constexpr bitset mask = mconsole | mout | mlog;
  if (++problemcount == 1) putstr(1, "Script problems", 1, mask);
  // a line ends with the place it names: wrapped on the console, never cut
  if (why.empty()) putuncut(scriptproblemline(keyword, fail, ""), mask);
  for (const std::string& w : why) putuncut(scriptproblemline(keyword, fail, w), mask);
}

void whichcase(std::string_view name) {
  for (int k = 1; k <= scr.nwhich; ++k)
    if (sameword(whichname[k].view(), name))
      reportproblem("which", bunginfo,
                    {whichname[k].str() + ", written " + std::string(name) + " later (case counts)"});
}

void readall() {
  if (nrun > 1) getscriptfile();
  setscriptdefaults();

  int count;
  const keyword* vocab = vocabulary(count);
  problemcount = 0;
  strings words;
  if (!datafile.eof()) {
    // A stop on a line names the script and the line (on standard error).
    const readplace place(datafile);
    for (;;) {
      int16 n = 0;
      long start;
      readplaceat(datafile.lineno() + 1);
      if (const std::string why = readcontrol(datafile, words, n, start); !why.empty())
        bombout("readcontrol", why, yourfault);
      bool finished = false;
      if (n > 0) {
        if (words[1].size() > 0 && words[1][0] == '*') {
          finished = true;
        } else {
          controlboolean flag;
          int16 last;
          controlflag(words, n, flag, last);
          line l{words, n, flag, last, notfail, {}, lineplace(datafile.name(), start), start};
          const keyword* kw = nullptr;
          for (int k = 0; k < count && !kw; ++k)
            if (words[1] == vocab[k].name) kw = &vocab[k];
          if (!kw)
            l.fail = unrecognised;
          else if (kw->run)
            kw->run(l);
          else if (switchflag(l))
            *kw->sw = l.flag;
          if (kw && kw->run) mistypedflag(l);
          if (l.fail != notfail) reportproblem(words[1].view(), l.fail, l.why);
        }
      }
      if (finished || datafile.eof()) break;
    }
  }
  if (const failtype fail = mcitrule(); fail != notfail) reportproblem("mcit", fail, {});
  // A minimisation compares the assemblages of the which line over a grid;
  // a batch line sets its own assemblage and points: the two do not mix,
  // and the run goes on as without the dogmin line.
  if (scr.dogminflag == yes && scr.batch == yes) {
    scr.dogminflag = no;
    reportproblem("dogmin", bunginfo, {"not with batch lines, left out"});
  }
  if (problemcount > 0) putstr(0, "", 1, mconsole | mout | mlog);
  mcdrawrule(datafile.name());
  datafile.close();
  datafileopen = false;

  // Rules that join the settings of different lines.
  if (scr.onebulkx < 0) scr.onebulkx = 0;
  if (scr.dogminflag == yes) {
    scr.c8 = no;
    scr.printbulkinfo = no;
  }
  if (scr.flittering) {
    if (scr.filterbatch != scr.nbatch) bombout("read scripts", "flitters don't match batches", yourfault);
    conwrite("\nflittering on\n\n");
  }
  if (scr.nnudge < 0) scr.nnudge = 0;
  batchrules();
  if (scr.pseudosection == no) scr.calcg = no;
  if (dsmode > 3) prefs.strictsyntax = true;
}

}  // namespace script

void readscripts() {
  script::readall();
  calcset = scr;
}

}  // namespace pg
