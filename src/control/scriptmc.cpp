// Script keywords for Monte Carlo runs: iterations, ranges, linear functions
// of ranges, the varied parameters of the phase models and their correlations.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/io.hpp"
#include "control/scriptkw.hpp"
#include "common/settings.hpp"
#include "thermo/ax.hpp"

namespace pg::script {

namespace {

constexpr bitset mboth = mconsole | mout | mlog;

// The phase names of a parameter: a name that begins a samecoding line stands
// for every item of that line.
void phasenames(std::string_view name, mcparamtype& p) {
  for (int s = 1; s <= scr.nsamecoding; ++s)
    if (samecodename[s][1] == name) {
      p.nphname = nsamecodeitem[s];
      for (int j = 1; j <= p.nphname; ++j) p.phname[j] = samecodename[s][j].view();
      return;
    }
  p.nphname = 1;
  p.phname[1] = name;
}

// The parameter word: "W(..)", "a(..)" or "DQF(..)" followed by the letter a,
// b or c of the term. Any other word stops the run, naming the line (`text`,
// its words up to the parameter), the word and how a parameter is written.
void paramword(const line& l, std::string_view text, std::string_view word, mcparamtype& p) {
  const bool term = !word.empty() && (word.back() == 'a' || word.back() == 'b' || word.back() == 'c');
  const int16 kind = term ? paramkindof(word.substr(0, word.size() - 1)) : 0;
  if (kind == 0)
    stop(l.place + ": " + std::string(text) + ": \"" + std::string(word) + "\" is not a parameter of " +
         p.phname[1].str() + ": a parameter is W(..), a(..) or DQF(..) followed by its term a, b or c");
  p.term = static_cast<int16>(word.back() - 'a' + 1);
  p.param = word.substr(0, word.size() - 1);
  p.kind = kind;
}

// The words of a line from its keyword to word `upto` after the flag word.
std::string linewords(const line& l, int upto) {
  std::string s(l.word(1));
  for (int k = l.last + 1; k <= l.last + upto; ++k) s += " " + std::string(l.word(k));
  return s;
}

// Whether the two sides of a correlation name one quantity: one parameter
// (phase, parameter and term) or one mcrange line.
bool sameside(const mccorrtype& m) {
  const mcparamtype &a = m.side[1], &b = m.side[2];
  return a.phname[1] == b.phname[1] && (!m.pair || (a.param == b.param && a.term == b.term));
}

// A side of a correlation as the line writes it: the phase and parameter,
// or the mcrange line.
std::string sidetext(const mccorrtype& m, int s) {
  const mcparamtype& p = m.side[s];
  return m.pair ? mcparamtext(p) : p.phname[1].str();
}

void echomc() {
  if (scr.nmc < 1) return;
  if (scr.nmc == 1) putstr(1, "mc info", 1, mboth);
  const mctype& m = mcrec[scr.nmc];
  std::string s = wholew(scr.nmc, 2) + "  " + textw(m.phname[1].view(), -7) + textw(m.param.view(), -12) +
                  fixedw(m.val, 3, 9);
  if (m.link == 0)
    s += fixedw(m.val2, 3, 8) + ":";
  else
    s += textw(":", -9);
  s += wholew(m.kind, 2) + wholew(m.term, 2);
  if (m.link < 0)
    s += " f" + wholew(-m.link, 2);
  else if (m.link > 0)
    s += " r " + mcrangerec[m.link].name;
  putstr(0, s, 1, mboth);
}

std::string echoside(const mcparamtype& p) {
  std::string s = textw(p.phname[1].view(), 7) + wholew(p.kind, 3) + wholew(p.index, 3) + wholew(p.term, 3);
  if (p.nphname > 1) {
    s += "     and also ";
    for (int j = 2; j <= p.nphname; ++j) s += textw(p.phname[j].view(), 7);
  }
  return s + "\n";
}

void echomccorr() {
  if (scr.nmccorr > 0) {
    std::string s;
    if (scr.nmccorr == 1) s = "\nmc correlations\n";
    const mccorrtype& m = mccorrrec[scr.nmccorr];
    s += wholew(scr.nmccorr, 2) + fixedw(m.corr, 3, 10) + " : " + echoside(m.side[1]);
    s += blanks(15) + echoside(m.side[2]);
    conwrite(s);
  } else if (scr.nmccorr == 0) {
    conwrite("mccorr input attempted and failed\n");
  }
}

}  // namespace

void kwmcit(line& l) {
  scr.mcitmax = 1;
  nmcwant = 1;
  if (l.flag == no || l.after() < 2) return;
  rrvector v;
  int16 got;
  if (!reals(l, l.last, 2, v, got)) stop("wrong mcit info: " + nonumber(l, l.last, 2));
  // At least one iteration and one result: a count below 1 would run
  // nothing, or stop the run later, without naming the line. Each is named
  // by its word; the line is refused and the defaults hold.
  auto below = [&l](int k, std::string_view what) {
    l.fail = bunginfo;
    l.why.push_back(std::string(what) + " " + std::string(l.word(l.last + k)) + " below 1");
  };
  if (v[1] < 1) below(1, "iterations");
  // The count of results wanted, rounded, lies in its 16-bit field.
  int16 count = 0;
  if (std::nearbyint(v[2]) < 1)
    below(2, "results");
  else if (!wholein(v[2], 1, 32767, count))
    l.fail = bunginfo;
  if (l.fail != notfail) return;
  scr.mcitmax = v[1];
  nmcwant = count;
}

failtype mcitrule() {
  // Results count only in a batch run at infolevel 0 or with mcdebug (which
  // sets its own 5 iterations); elsewhere a Monte Carlo run does every
  // iteration asked for, and its counter reaches no further than maxiteration.
  const bool counted = scr.batch == yes && (scr.infolevel == 0 || scr.mcdebug == yes);
  if (counted || scr.nmc < 1 || !(scr.mcitmax > maxiteration)) return notfail;
  scr.mcitmax = 1;
  nmcwant = 1;
  return bunginfo;
}

void mcdrawrule(const std::string& scriptfile) {
  if (!scr.mccorron) return;
  // The script lines of the quantities drawn, in the order of the script.
  std::vector<int32> lines;
  for (int r = 1; r <= scr.nmcrange; ++r) lines.push_back(mcrangerec[r].scriptline);
  for (int k = 1; k <= scr.nmc; ++k)
    if (mcrec[k].link == 0) lines.push_back(mcrec[k].scriptline);
  const int count = static_cast<int>(lines.size());
  if (count <= maxmc) return;
  std::sort(lines.begin(), lines.end());
  const long past = lines[maxmc];
  const readplace place(scriptfile);
  readplaceat(past);
  stop(lineplace(scriptfile, past) +
       ": too many normally drawn quantities (mcrange lines and mc lines with a range of their own)" +
       capacitytail(wholestring(count), maxmc));
}

void kwmcrange(line& l) {
  if (l.flag == no || l.after() < 3) return;
  rrvector v;
  int16 got;
  if (!reals(l, l.last + 1, 2, v, got)) stop("wrong mcrange info: " + nonumber(l, l.last + 1, 2));
  nextentry(l, scr.nmcrange, maxmc, "mcrange lines");
  raisemark(listsused.mcrange, scr.nmcrange);
  mcrangerec[scr.nmcrange] = mcrangetype{l.word(l.last + 1), v[1], v[2], static_cast<int32>(l.start)};
}

void kwmcfunc(line& l) {
  if (l.flag == no || l.after() < 5) return;
  rrvector v;
  int16 got;
  if (!reals(l, l.last + 1, 2, v, got)) stop("wrong mcfunc info (1)");
  nextentry(l, scr.nmcfunc, maxmc, "mcfunc lines");
  raisemark(listsused.mcfunc, scr.nmcfunc);
  mcfunctype& f = mcfuncrec[scr.nmcfunc];
  f = mcfunctype{};
  f.name = l.word(l.last + 1);
  f.constant = v[1];
  // The number of terms, rounded; a count far beyond the limit is refused
  // before it is rounded into an integer.
  if (v[2] > maxmcterm + 1) capacitystop(l, "terms in an mcfunc line", l.word(l.last + 3), maxmcterm);
  const int32 nt = v[2] < 0 ? 0 : roundtolong(v[2]);
  if (nt > maxmcterm) capacitystop(l, "terms in an mcfunc line", nt, maxmcterm);
  f.nterm = static_cast<int16>(nt);
  int k = l.last + 4;
  for (int t = 1; t <= f.nterm; ++t, k += 2) {
    if (!realword(l.word(k), f.coef[t])) stop("wrong mcfunc info (2)");
    int16 r = 0;
    for (int j = 1; j <= scr.nmcrange && r == 0; ++j)
      if (mcrangerec[j].name == l.word(k + 1)) r = static_cast<int16>(j);
    if (r == 0) stop("wrong mcfunc info (3)");
    f.range[t] = r;
  }
  leftover(l, k);
}

void kwmc(line& l) {
  if (l.flag == no || l.after() < 3) {
    echomc();
    return;
  }
  nextentry(l, scr.nmc, maxmc, "mc lines");
  raisemark(listsused.mc, scr.nmc);
  mctype& m = mcrec[scr.nmc];
  m = mctype{};
  m.scriptline = static_cast<int32>(l.start);
  phasenames(l.word(l.last + 1), m);
  const std::string_view pw = l.word(l.last + 2);
  paramword(l, linewords(l, 2), pw, m);
  const std::string_view next = l.word(l.last + 3);
  if (isnumber(whatis(next))) {
    rrvector v;
    int16 got;
    if (!reals(l, l.last + 2, 2, v, got)) stop("in mc, not enough info");
    m.val = v[1];
    m.val2 = v[2];
    m.link = 0;
    m.mode = 0;
  } else {
    const char first = next.empty() ? ' ' : next[0];
    if (first == 'f') {
      if (scr.nmcfunc < 1) stop("in mc, no mcfunc");
      int f = 0;
      for (int j = 1; j <= scr.nmcfunc && f == 0; ++j)
        if (mcfuncrec[j].name == pw) f = j;
      if (f == 0) stop("in mc, no match with mcfunc");
      const mcfunctype& fn = mcfuncrec[f];
      m.val = fn.constant;
      for (int t = 1; t <= fn.nterm; ++t) m.val += fn.coef[t] * mcrangerec[fn.range[t]].val1;
      m.link = static_cast<int16>(-f);
      m.mode = -2;
    } else if (first == '=') {
      if (scr.nmcrange < 1) stop("in mc, no mcrange");
      int r = 0;
      for (int j = 1; j <= scr.nmcrange && r == 0; ++j)
        if (mcrangerec[j].name == next.substr(1)) r = j;
      if (r == 0) stop("in mc, no match with mcrange");
      m.val = mcrangerec[r].val1;
      m.link = static_cast<int16>(r);
      m.mode = 0;
    } else if (first == '<' || first == '>') {
      stop("in mc, >/< not currently implemented");
    } else {
      stop("in mc, bad range info");
    }
  }
  if (m.kind == 3) m.dqf[m.term] = m.val;
  echomc();
}

void kwmccorr(line& l) {
  if (l.flag == no || l.after() < 3) {
    echomccorr();
    return;
  }
  scr.mccorron = true;
  nextentry(l, scr.nmccorr, maxmc, "mccorr lines");
  raisemark(listsused.mccorr, scr.nmccorr);
  mccorrtype& m = mccorrrec[scr.nmccorr];
  m = mccorrtype{};
  m.side[1].scriptline = m.side[2].scriptline = static_cast<int32>(l.start);
  const std::string_view third = l.word(l.last + 3);
  // A number third (0, 1 or -1 written whole too) ends a line of two ranges;
  // a pair of phase parameters has a phase name there, and more words after
  // it: the third of three words is the correlation of two ranges.
  const valuetype v = whatis(third);
  m.pair = !(v == areal || v == aninteger) && l.after() > 3;
  std::string_view corrword;
  if (m.pair) {
    phasenames(l.word(l.last + 1), m.side[1]);
    paramword(l, linewords(l, 4), l.word(l.last + 2), m.side[1]);
    phasenames(l.word(l.last + 3), m.side[2]);
    paramword(l, linewords(l, 4), l.word(l.last + 4), m.side[2]);
    corrword = l.word(l.last + 5);
  } else {
    m.side[1].nphname = 1;
    m.side[1].phname[1] = l.word(l.last + 1);
    m.side[2].nphname = 1;
    m.side[2].phname[1] = l.word(l.last + 2);
    corrword = third;
  }
  // A correlation is a number from -1 to 1: a word that is none (or no
  // word), or a value beyond, is refused, named with its line, and all the
  // correlations are dropped.
  if (!realword(corrword, m.corr)) {
    l.fail = bunginfo;
    const std::string what =
        corrword.empty() ? std::string("no correlation") : "\"" + std::string(corrword) + "\" is not a number";
    l.why.push_back(what + " (" + l.place + ")");
    scr.nmccorr = 0;
  } else if (!(m.corr >= -1 && m.corr <= 1)) {
    l.fail = bunginfo;
    l.why.push_back("correlation " + std::string(corrword) + " not from -1 to 1 (" + l.place + ")");
    scr.nmccorr = 0;
  } else if (sameside(m)) {
    // A quantity correlated with itself would overwrite its own variance:
    // the line is named and not used; the others stand.
    l.fail = bunginfo;
    l.why.push_back(sidetext(m, 1) + " correlated with itself, not used (" + l.place + ")");
    --scr.nmccorr;
    return;
  }
  echomccorr();
}

}  // namespace pg::script
