// The a-x file reader: the file is a stream of words (line breaks do not
// matter; "%" starts a comment, a line whose first word begins with "*" ends
// it) holding one entry per phase, a single phase or a solution phase.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "thermo/ax.hpp"
#include "thermo/axsteps.hpp"
#include "thermo/dataset.hpp"

namespace pg {

// Capacity tail for stops, such as " (max = 20) " for a limit of 20.
std::string axmaxstring(int n) { return " (max = " + wholestring(static_cast<real>(n)) + ") "; }

// Default names a(j) and W(i,j) are built for every pair of every phase, so the texts of
// 0..maxpair are made once and reused.
std::string axwhole(int n) {
  // the small numbers of default names are made once
  static const auto small = [] {
    std::array<std::string, maxpair + 1> t;
    for (int k = 0; k <= maxpair; ++k) t[k] = wholestring(static_cast<real>(k));
    return t;
  }();
  return n >= 0 && n <= maxpair ? small[n] : wholestring(static_cast<real>(n));
}

// 1-based position of the pair (i,j), i<j, when the pairs of n items are listed row by row.
// Example with n=4: (1,2)→1, (1,4)→3, (2,3)→4, (3,4)→6 = n(n-1)/2.
int pairnumber(int i, int j, int n) { return (i - 1) * n - i * (i - 1) / 2 + (j - i); }

// The range is symmetric, so -32768 is refused as well.
int16 fit16(long long v, std::string_view procname, std::string_view what) {
  if (v > 32767 || v < -32767)
    bombout(procname, "integer too large (over 32767) in " + std::string(what), yourfault);
  return static_cast<int16>(v);
}

// lcm of the |q[k]|, checked after each step so an overflowing intermediate stops at once.
// Example: q = 2,3 gives 6.
int16 lcm16(const int16* q, int n, std::string_view procname, std::string_view what) {
  long long l = 1;
  for (int k = 1; k <= n; ++k) {
    l = std::lcm(l, static_cast<long long>(q[k] < 0 ? -q[k] : q[k]));
    fit16(l, procname, std::string("common denominator of ") + std::string(what));
  }
  return static_cast<int16>(l);
}

namespace {
// The text without the blanks around it (as samestring compares), no copy.
std::string_view trimmed(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && isblankchar(s[a])) ++a;
  while (b > a && isblankchar(s[b - 1])) --b;
  return s.substr(a, b - a);
}
}  // namespace

// Names are compared without surrounding blanks. pos is 0 when the name is missing.
bool finddsname(std::string_view name, int16& pos) {
  const std::string_view n = trimmed(name);
  for (int k = 1; k <= nemds; ++k) {
    if (trimmed(dsname[k].view()) == n) {
      pos = static_cast<int16>(k);
      return true;
    }
  }
  pos = 0;
  return false;
}

// Before the stop for a name missing from the dataset file, checklongdsname gets the name.
void checkdsname(std::string_view name) {
  int16 pos;
  if (!finddsname(name, pos)) {
    checklongdsname(name);
    bombout("reading", std::string(name) + " not in \"" + dsfilename.str() + "\"", yourfault);
  }
}

// Option words map to codes 1..7 in list order; any other word gives 0.
int16 infocode(std::string_view word) {
  static const char* const words[] = {"gamma", "bulk", "DQF", "make", "check", "thermo", "exclude"};
  sstring w(word);
  for (int k = 0; k < 7; ++k)
    if (w.view() == words[k]) return static_cast<int16>(k + 1);
  return 0;
}

namespace {

// ---- the token stream ---------------------------------------------------------------------
struct tokenstate {
  // A one-word look-ahead: w holds the words of the current line, and pos is the look-ahead's
  // index in it.
  strings w;        // words of the current line
  int16 nw = 0;
  int16 pos = 0;    // position of the look-ahead on the line
  wordstr look;     // the look-ahead word (whole) and its kind
  valuetype lookv = anemptystring;
  wordstr prev;     // the word just taken and its kind
  valuetype prevv = anemptystring;
  long lookline = 0;  // the file's lines of the look-ahead and of the word just taken
  long prevline = 0;
  // Kept for stops at end of input, so they can name the line where the input ran out.
  long endline = 0;   // the line that ended the input: the "*" line, or the one after the last
  bool ended = false;

  // Back to the state before the first line, leaving the word list's storage
  // as it is: the words past nw are never read.
  void reset() {
    nw = 0;
    pos = 0;
    look.clear();
    lookv = anemptystring;
    prev.clear();
    prevv = anemptystring;
    lookline = prevline = endline = 0;
    ended = false;
  }
};
// The single stream state shared by every reader below; setupphases primes it and initialise
// resets it.
tokenstate ts;

// The line of each solution phase's name, for the stops of the checks made
// once a phase, or the whole file, has been read.
struct phaseline {
  sstring name;
  long line = 0;
  int16 nguess = 0;  // the starting guesses of its variables, with their lines
  sstring var[maxssvar + 1];
  long guessline[maxssvar + 1] = {};
  real guess[maxssvar + 1] = {};
};
// One entry per solution phase, 1..nphaselines, filled in file order.
phaseline phaselines[maxss + 1];
int nphaselines = 0;

// Every phase's name as written and its line: two phases may not share the
// name they are known by, its first 20 characters.
struct writtenname {
  // The full written name is kept so that an exact duplicate can be told apart from names that
  // only agree in their first sslen characters.
  std::string name;
  long line = 0;
};
writtenname writtennames[maxphases + 1];

// Compares the newest name with every earlier one, as cut to sstring. The first clash stops, with
// a message that says whether the names are identical or only alike once cut.
void checknewname(int nphase) {
  const writtenname& now = writtennames[nphase];
  for (int k = 1; k < nphase; ++k) {
    const writtenname& before = writtennames[k];
    if (sstring(before.name) != sstring(now.name)) continue;
    const std::string first = std::to_string(before.line), second = std::to_string(now.line);
    if (before.name == now.name)
      bombout("setup phases", "two phases named " + now.name + " (lines " + first + " and " + second + ")", yourfault);
    bombout("setup phases",
            "phase names " + before.name + " (line " + first + ") and " + now.name + " (line " + second +
                ") are alike in the " + std::to_string(sslen) + " characters a name holds",
            yourfault);
  }
}

// Reads lines until one has a word; false at the end of the file or at a
// line whose first word begins with "*".
bool readwordline() {
  // Skips lines without words. A "*" line ends the input and records its own line. At the end of
  // the file, endline is one past the last line.
  while (!datafile.eof()) {
    readwords(datafile, ts.w, ts.nw, true);
    if (ts.nw > 0 && ts.w[1][0] != '*') return true;
    if (ts.nw > 0) {
      ts.endline = datafile.lineno();
      return false;
    }
  }
  ts.endline = datafile.lineno() + 1;
  return false;
}

// Moves to the next word on the line, or else to the first word of the next line with words. Once
// ended, it stays ended: the look-ahead is empty and its kind is anemptystring. lookline changes
// only when a new line is read.
void advance() {
  if (!ts.ended && ts.pos < ts.nw) {
    ++ts.pos;
    ts.look = ts.w[ts.pos];
  } else if (!ts.ended && readwordline()) {
    ts.pos = 1;
    ts.look = ts.w[1];
    ts.lookline = datafile.lineno();
  } else {
    ts.ended = true;
    ts.look.clear();
    ts.lookline = ts.endline;
  }
  ts.lookv = whatis(ts.look.view());
}

// Takes the look-ahead word. A stop from here on names the word's line (at
// the end of the input, the line that ended it).
void nextaxword(std::string_view context) {
  // readplaceat is set before the end-of-input check, so that stop names the line where the input
  // ran out.
  ts.prev = ts.look;
  ts.prevv = ts.lookv;
  ts.prevline = ts.lookline;
  readplaceat(ts.prevline);
  if (ts.prev.empty())
    bombout("reading", "unexpected end of input: " + std::string(context), yourfault);
  advance();
}

// Any word that is not a plain string, such as a number, is refused as a name.
void getname(valuetype v, std::string_view word, std::string_view context, sstring& name) {
  if (v != astring)
    bombout("reading",
            "expecting a name; got: " + std::string(word) + " - " + std::string(context),
            yourfault);
  name = word;
}

// Convenience: take the next word and convert it.
sstring takename(const std::string& ctx) {
  nextaxword(ctx);
  sstring s;
  getname(ts.prevv, ts.prev.view(), ctx, s);
  return s;
}
int16 takeinteger(const std::string& ctx) {
  nextaxword(ctx);
  return getinteger(ts.prevv, ts.prev.view(), ctx);
}
real takereal(const std::string& ctx) {
  nextaxword(ctx);
  return getreal(ts.prevv, ts.prev.view(), ctx);
}
void takerational(const std::string& ctx, int16& p, int16& q) {
  nextaxword(ctx);
  getrational(ts.prevv, ts.prev.view(), p, q, ctx);
}

// Compares the whole look-ahead word exactly.
bool lookis(const char* word) { return ts.look.view() == word; }

// A stop about the look-ahead word itself (a word not among those wanted
// there): it names that word's line, which may follow the line of the word
// taken before it.
[[noreturn]] void stopatlook(std::string_view routine, std::string_view message) {
  readplaceat(ts.lookline);
  bombout(routine, message, yourfault);
}

// The look-ahead integer, not taken; a stop names its line.
int16 peekinteger(const std::string& ctx) {
  readplaceat(ts.lookline);
  const int16 i = getinteger(ts.lookv, ts.look.view(), ctx);
  readplaceat(ts.prevline);
  return i;
}

// The option code of the look-ahead: its value when an integer, the infocode
// of a word, 0 otherwise.
int16 peekcode(const std::string& ctx) {
  if (ts.lookv == aninteger) return peekinteger(ctx);
  if (ts.lookv == astring) return infocode(ts.look.view());
  return 0;
}

// ---- per-phase name lists (rebuilt for every solution phase) ---------------------------------
strings varshort, pvarname, emnames, sfnames, sizenames;

// ---- pieces shared by single phases and end-members ---------------------------------------------
// The DQF option: action word (optional) and the three terms a + bT + cP.
void readdqf(const sstring& emname, dqfactiontype& action, real& a, real& b, real& c) {
  // The action word is optional and is read only when the look-ahead is a string. Which words are
  // accepted depends on whether dsmode is below 3. The three numbers always follow.
  if (ts.lookv != astring) {
    action = notspecified;
  } else {
    const std::string_view w = ts.look.view();
    if (dsmode < 3) {
      if (w == "unlandau")
        action = disordered;
      else if (w == "makeordered")
        stopatlook("setup phases", "makeordered not implemented (for ds55)");
      else
        stopatlook("setup phases", "unrecognised DQF action");
    } else {
      if (w == "unlandau" || w == "makeordered") {
        putstr(2, "unlandau and makeordered, now replaced by disordered and ordered,", 1,
               mconsole | mout | mlog);
        putstr(0, "respectively, each applying to both landau and sf end-members", 1,
               mconsole | mout | mlog);
        stopatlook("setup phases", "no longer supported (for ds6x)");
      } else if (w == "disordered") {
        action = disordered;
      } else if (w == "ordered") {
        action = ordered;
      } else if (w == "equilibrium") {
        action = equilibrium;
      } else {
        stopatlook("setup phases", "unrecognised DQF action");
      }
    }
    nextaxword("DQF action for " + emname);
  }
  a = takereal("a in a+bT+cP in DQF term for " + emname);
  b = takereal("b in a+bT+cP in DQF term for " + emname);
  c = takereal("c in a+bT+cP in DQF term for " + emname);
}

// The make option: count, then names and rational coefficients.
void readmake(const sstring& emname, const char* fewmsg, const char* manymsg, int16& nmk,
              int16& mkdiv, depemstype& mkname, depemitype& mkcoef) {
  // At least 1 and at most maxmake constituents, each a dataset name with a rational coefficient
  // p/q.
  nmk = takeinteger("no of end-members to construct " + emname);
  if (nmk < 1) bombout("setup phases", fewmsg + emname.str(), yourfault);
  if (nmk > maxmake)
    bombout("setup phases", manymsg + emname.str() + axmaxstring(maxmake), yourfault);
  mkdiv = 1;
  int16 p[maxmake + 1], q[maxmake + 1];
  for (int k = 1; k <= nmk; ++k) {
    mkname[k] = takename("names of end-members to construct " + emname);
    checkdsname(mkname[k].view());
    takerational("coeffs of end-members to construct " + emname, p[k], q[k]);
  }
  const std::string what = "the make coefficients of " + emname.str();
  // mkdiv is the lcm of the denominators and mkcoef[k] = p*mkdiv/q. Example: 1/2 and 1/3 give
  // mkdiv 6 and mkcoef 3,2.
  mkdiv = lcm16(q, nmk, "setup phases", what);
  for (int k = 1; k <= nmk; ++k)
    mkcoef[k] = fit16(static_cast<long long>(mkdiv / q[k]) * p[k], "setup phases", what);
}

bool endscharged(std::string_view name) {
  return !name.empty() && (name.back() == '-' || name.back() == '+');
}

// Number of "+" and "-" characters at the end of a species' name.
int chargeof(std::string_view name) {
  int n = 0;
  for (std::size_t k = name.size(); k > 0 && (name[k - 1] == '+' || name[k - 1] == '-'); --k) ++n;
  return n;
}

// Charge checks of a made end-member; mean: the two coefficients of a compound
// must be equal (single phase) or add up to 1 (solution-phase end-member).
void chargechecks(int16 nmk, int16 mkdiv, const depemstype& mkname, const depemitype& mkcoef,
                  bool addtoone, tdvector& tdv) {
  // Cleared first, so a compound with no charged species leaves both at 0.
  tdv[18] = 0;
  tdv[19] = 0;
  bool anycharged = false;
  // Once any constituent is charged, the compound must be exactly two species, both charged.
  for (int k = 1; k <= nmk; ++k) anycharged = anycharged || endscharged(mkname[k].view());
  if (!anycharged) return;
  if (nmk != 2) bombout("setupphases", "must be just 2 charged species in a compound", yourfault);
  if (!endscharged(mkname[1].view()) || !endscharged(mkname[2].view()))
    bombout("setupphases", "all species in a compound must be charged", yourfault);
  // Example with addtoone: "ca++" 1/3 and "cl-" 2/3 give mkdiv 3 and coefficients 1,2, which sum
  // to 3 = mkdiv. The balance test below is 2*1 == 1*2.
  const bool mean = addtoone ? (mkcoef[1] + mkcoef[2] == mkdiv) : (mkcoef[1] == mkcoef[2]);
  if (!mean) bombout("setupphases", "compound not in mean form", yourfault);
  const int z1 = chargeof(mkname[1].view()), z2 = chargeof(mkname[2].view());
  if (z1 * mkcoef[1] != z2 * mkcoef[2])
    bombout("setupphases", "compound not charged-balanced", yourfault);
  tdv[18] = z1;
  tdv[19] = z2;
}

// The first entry with this name decides. A value of 0 or below counts as no guess, and -1 is
// returned as when the name is absent.
real modeguessfor(const sstring& name) {
  if (scr.nmodeguess >= 1) {
    for (int k = 1; k <= scr.nmodeguess; ++k) {
      if (modeguessname[k] == name) {
        if (modeguessval[k] > 0) return modeguessval[k];
        break;
      }
    }
  }
  return -1.0L;
}

// ---- single phases ------------------------------------------------------------------------------
void fixedactivity(ptype0& ph, const sstring& name) {
  // The activity must lie in (0,1]. An sd follows only if the next word is a real or the word "0",
  // since "0" reads as an integer and not a real.
  ph.a = takereal("fixed activity for" + name);
  if (!(ph.a > 0 && ph.a <= 1))
    bombout("setupphases", "activity for " + name.str() + " not 0 > a \xB3 1", yourfault);
  if (ts.lookv == areal || lookis("0")) {
    ph.sda = takereal("sd of fixed activity for" + name);
    // the uncertainty rules work in single precision: an sd beyond it is no uncertainty
    if (!(std::fabs(ph.sda) <= std::numeric_limits<float>::max()))
      bombout("setupphases",
              "sd " + ts.prev + " of the activity of " + name.str() +
                  " is beyond the largest uncertainty the calculation holds (3.4e38)",
              yourfault);
  }
}

// The record is zeroed and then given defaults: activity 1, no make, and a dataset name equal to
// the phase name.
void singlephase(const sstring& name) {
  long nameline = ts.prevline;  // of the dataset name, for the checks at the end
  ++npure;
  ptype0& ph = prec0[npure];
  std::memset(static_cast<void*>(&ph), 0, sizeof ph);
  ph.name = name;
  ph.dsemname = name;
  ph.modeiso = false;
  ph.dqfaction = notrelevant;
  ph.a = 1;
  ph.sda = 0;
  ph.nmk = 0;
  ph.mkdiv = 1;

  bool options = false;
  // At the end of input, or when the next word is a string such as the next phase's name, the
  // phase is just its dataset end-member.
  if (ts.lookv == anemptystring || ts.lookv == astring) {
    // nothing more belongs to this phase
  } else {
    // A real after the name is an activity. A 1 after a name that is also in the dataset is
    // ambiguous, so the user is asked.
    bool activity = ts.lookv == areal;
    if (!activity) {
      int16 pos;
      if (finddsname(name.view(), pos)) {
        putstr(1, "datafile appears to be ambiguous: a 1 immediately follows " + name + ";", 1,
               mconsole | mlog);
        putstr(0, "this means either an activity of 1, or it's a 1 end-member phase.", 1,
               mconsole | mlog);
        activity = query("the '1' its activity");
      }
    }
    if (activity) {
      fixedactivity(ph, name);
    } else {
      // one-end-member phase: its count, then optionally the dataset end-member
      takeinteger("no of end-members of " + name);
      if (ts.lookv == anemptystring) {
        readplaceat(ts.lookline);
        bombout("read", "unexpected end of input", yourfault);
      }
      // After the count, a string is always taken as the dataset end-member's name, and it may be
      // followed by an activity.
      if (ts.lookv == astring) {
        ph.dsemname = takename("name for end-member of " + name);
        nameline = ts.prevline;
        if (ts.lookv == areal || lookis("1")) fixedactivity(ph, name);
      }
      options = true;
    }
  }

  if (options) {
    const std::string ctx = "option for " + name;
    // Options repeat until the look-ahead gives code 0. Accepted codes are 3 (DQF), 4 (make) and 6
    // (thermo); any other code stops.
    for (int16 code = peekcode(ctx); code != 0; code = peekcode(ctx)) {
      nextaxword(ctx);
      switch (code) {
        case 3:
          readdqf(ph.dsemname, ph.dqfaction, ph.dqfa, ph.dqfb, ph.dqfc);
          break;
        case 4:
          readmake(ph.dsemname, "too few end-members to construct ",
                   "too many end-members to construct ", ph.nmk, ph.mkdiv, ph.mkname, ph.mkcoef);
          // Unless a DQF was already read, a made phase gets notspecified instead of notrelevant.
          if (ph.dqfaction == notrelevant) ph.dqfaction = notspecified;
          break;
        case 6:
          // nmk -1 skips both the dataset-name check and the charge checks at the end. makeemc
          // still uses the column of dsemname.
          ph.nmk = -1;
          break;
        default:
          bombout("reading", "wrong code for additional info for " + ph.dsemname, yourfault);
      }
    }
  }

  ph.setxa = 2.0L / 3.0L;
  ph.setxb = 1.0L / 6.0L;
  ph.modeg = modeguessfor(ph.name);
  // The final checks name the line of the dataset name: the phase name, or the end-member name
  // written after the count.
  readplaceat(nameline);
  if (ph.nmk == 0) {
    checkdsname(ph.dsemname.view());
    if (endscharged(ph.dsemname.view()))
      bombout("setupphases", "charged species not allowed as end-members", yourfault);
  } else if (ph.nmk >= 1) {
    chargechecks(ph.nmk, ph.mkdiv, ph.mkname, ph.mkcoef, false, ph.tdv);
  }
}

// ---- expressions ----------------------------------------------------------------------------------
void readterm(termtype& t, const std::string& context, int nvar) {
  const int ns = takeinteger("no of sxterms" + context);
  if (ns < 1) bombout("setup phases", "too few sxterms" + context, yourfault);
  if (ns > maxsx) bombout("setup phases", "too many sxterms" + context + axmaxstring(maxsx), yourfault);
  t.n = static_cast<int16>(ns);
  for (int i = 1; i <= ns; ++i) {
    sxtermtype& s = t.sx[i];
    s.factor = 1;
    const int nx = takeinteger("no of xterms" + context);
    if (nx < 1) bombout("setup phases", "too few x terms" + context, yourfault);
    if (nx > maxxt) bombout("setup phases", "too many x terms" + context + axmaxstring(maxxt), yourfault);
    s.n = static_cast<int16>(nx);
    for (int j = 1; j <= nx; ++j) {
      xtermtype& f = s.x[j];
      const std::string jterm = nth[j] + " term" + context;
      takerational("constant in " + jterm, f.cnum, f.cden);
      const int nf = takeinteger("no of terms in " + jterm);
      if (nf < 0) bombout("setup phases", "too few terms in x" + context, yourfault);
      if (nf > maxft) bombout("setup phases", "too many terms in x" + context + axmaxstring(maxft), yourfault);
      f.nf = static_cast<int16>(nf);
      // nf may be 0 only when the term is a nonzero constant.
      if (nf == 0 && f.cnum == 0) bombout("setup phases", "zero term" + context, yourfault);
      for (int k = 1; k <= nf; ++k) {
        takerational("mult in " + nth[k] + " of " + jterm, f.fnum[k], f.fden[k]);
        const std::string ctx = "index/name in " + nth[k] + " of " + jterm;
        nextaxword(ctx);
        int16 v = 0;
        if (ts.prevv == aninteger) {
          v = getinteger(ts.prevv, ts.prev.view(), ctx);
        } else if (ts.prevv == astring) {
          if (!inlist(ts.prev.view(), varshort, nvar, v))
            bombout("setup phases", ts.prev + " not a variable name: " + ctx, yourfault);
        } else {
          bombout("setup phases", ts.prev + " not a " + ctx, yourfault);
        }
        // Whether given by name or by number, the variable must lie in 1..nvar.
        if (v < 1 || v > nvar) bombout("setup phases", "illegal " + ctx, yourfault);
        f.fvar[k] = v;
      }
    }
  }
}

// ---- solution phases ------------------------------------------------------------------------------
// The text of a name of the form "h(xyz)" between "h(" and its last
// character, cut to 20; the whole name when it does not begin so.
sstring innername(const sstring& name, const char* head) {
  // Checks only the first character of head and the "(". The last character is dropped whatever it
  // is. Example: "p(di)" with "p" gives "di".
  const std::string_view v = name.view();
  if (v.size() >= 3 && v[0] == head[0] && v[1] == '(') return sstring(v.substr(2, v.size() - 3));
  return name;
}

// Only with strictsyntax. Variable names must be short name plus "(...)", proportion names
// p(end-member), van Laar sizes a(end-member), and W names W(a,b) in either order.
void strictsyntaxchecks(const ptype1& ph) {
  for (int i = 1; i <= ph.nvar; ++i) {
    const std::string_view v = ph.vars[i].name.view();
    const std::size_t s = varshort[i].size();
    if (!(v.size() > s && v[s] == '(' && v.back() == ')'))
      bombout("setupphases", "name in varname not of form xyz(min)", yourfault);
  }
  for (int j = 1; j <= ph.nend; ++j) {
    const sstring inner = innername(pvarname[j], "p");
    if (inner.view() != ph.em[j].name.view())
      bombout("setupphases",
              "name in propname, \"" + inner + "\" does not match " + ph.em[j].name + " in " + ph.name,
              yourfault);
  }
  if (ph.axmodel == vanlaar) {
    for (int j = 1; j <= ph.nend; ++j) {
      const sstring inner = innername(sizenames[j], "a");
      if (inner.view() != ph.em[j].name.view())
        bombout("setupphases",
                "name in alphaname, \"" + inner + "\" does not match \"" + ph.em[j].name + "\" in " +
                    ph.name,
                yourfault);
    }
  }
  if (ph.axmodel != ideal) {
    for (int i = 1; i < ph.nend; ++i) {
      for (int j = i + 1; j <= ph.nend; ++j) {
        const sstring& wn = ph.wname[pairnumber(i, j, ph.nend)];
        std::string_view rest = wn.view();
        // Without the "W(" prefix, the whole name is searched for the comma.
        if (rest.size() >= 2 && rest[0] == 'W' && rest[1] == '(') rest = rest.substr(2, rest.size() - 3);
        const std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos) bombout("setupphases", "W not strictsyntax?", yourfault);
        const sstring a(rest.substr(0, comma)), b(rest.substr(comma + 1));
        const std::string_view ei = ph.em[i].name.view(), ej = ph.em[j].name.view();
        const bool ok = (samestring(a.view(), ei) && samestring(b.view(), ej)) ||
                        (samestring(a.view(), ej) && samestring(b.view(), ei));
        if (!ok)
          bombout("setupphases",
                  "names in  W name, \"" + wn + "\" do not match \"" + ph.em[i].name + "\" and \"" +
                      ph.em[j].name + "\" in " + ph.name,
                  yourfault);
      }
    }
  }
}

// Steps at the end of each solution phase: default uncertainties of W, strict
// syntax, the list of interaction terms.
void endofsolutionphase(ptype1& ph) {
  // Stops from here on name the phase's line.
  placeatphase(ph.name);
  // nbar is the mean of the end-members' nsite. Only W's still flagged default have sdw scaled, by
  // nbar*(va_i+va_j)/2. Example: nsite 1 and 2 give nbar 1.5, so a default 2 with sizes 1,1
  // becomes 3.
  real nbar = 0;
  for (int j = 1; j <= ph.nend; ++j) nbar += ph.em[j].nsite;
  nbar /= ph.nend;
  for (int i = 1; i < ph.nend; ++i)
    for (int j = i + 1; j <= ph.nend; ++j) {
      const int k = pairnumber(i, j, ph.nend);
      if (ph.sdwdefault[k]) ph.sdw[k] = nbar * ph.sdw[k] * (ph.va[i] + ph.va[j]) / 2;
    }
  if (prefs.strictsyntax) strictsyntaxchecks(ph);
  if (ph.axmodel == ideal) {
    ph.ngterm = 0;
  } else {
    // Interaction terms are listed pair by pair in the same order as pairnumber, so gterm[k]
    // belongs to W number k.
    ph.ngterm = 0;
    for (int i = 1; i < ph.nend; ++i)
      for (int j = i + 1; j <= ph.nend; ++j) {
        ++ph.ngterm;
        ph.gterm[ph.ngterm] = wterm{ph.ngterm, static_cast<int16>(i), static_cast<int16>(j)};
      }
    if (ph.ngterm == 0) ph.axmodel = ideal;
  }
}

// Read in order: end-member count, ds6 flag, variables, proportion terms, model word with W's (and
// van Laar sizes), site-fraction terms, then end-members with their options.
void solutionphase(const sstring& name) {
  ++nss;
  if (nss > maxss) bombout("setup phases", "too many ss phases" + axmaxstring(maxss), yourfault);
  ptype1& ph = prec1[nss];
  ph.name = name;
  phaselines[++nphaselines] = phaseline{};
  phaselines[nphaselines].name = name;
  phaselines[nphaselines].line = ts.prevline;
  const int n = takeinteger("no of end-members in " + name);
  // A phase of n end-members has n-1 variables.
  ph.nvar = static_cast<int16>(n - 1);
  // Each pair of end-members has its interaction term.
  if (n * (n - 1) / 2 > maxpair)
    bombout("setup phases",
            "phase too big for auto gammas" + capacitytail(wholestring(n) + " end-members in " + name.str(), maxssem),
            yourfault);

  // Outside refits: with dsmode 4 or more the flag must be 1, and 0 or a missing flag stops.
  // Otherwise an optional 0 is taken, and anything but a name after it stops.
  if (cmode != refitcalc) {
    if (dsmode >= 4) {
      int16 flag = -1;
      std::string msg;
      if (ts.lookv == aninteger) word2int(ts.look.view(), flag, msg);
      if (ts.lookv == aninteger && flag == 1) {
        nextaxword("ds6 flag for " + name);
      } else if (ts.lookv == astring || (ts.lookv == aninteger && flag == 0)) {
        putstr(2, std::string(37, '-'), 1, mconsole | mout | mlog);
        putstr(0, "running ds6: no ds6 axe flag for " + name + ".", 1, mconsole | mout | mlog);
        putstr(0, "<== ds55 axe codings are likely to give wrong results under ds6 ==>", 1,
               mconsole | mout | mlog);
        bombout("setupphases", "no ds6 flag for " + name, yourfault);
      }
    } else {
      int16 flag = -1;
      std::string msg;
      if (ts.lookv == aninteger) word2int(ts.look.view(), flag, msg);
      if (ts.lookv == aninteger && flag == 0)
        nextaxword("ds6 flag for " + name);
      else if (ts.lookv != astring)
        bombout("setupphases", "incorrect info after no of end-members for " + name, yourfault);
    }
  }

  ph.isq = false;
  ph.contracted = false;
  ph.zeroguess = false;
  ph.modeiso = false;
  ph.hasrgb = false;
  ph.nvl = 0;
  for (int i = 1; i <= ph.nvar && i <= maxssvar; ++i) {
    varrec& v = ph.vars[i];
    v.isq = false;
    v.sdval = 0.01L;
    v.iso = false;
    v.isonum = 0;
    v.loacc = v.hiacc = xaccessible;
    v.name = takename(nth[i] + " variable name");
    v.val = takereal("guess for " + v.name);
    phaseline& pl = phaselines[nphaselines];
    pl.var[++pl.nguess] = v.name;
    pl.guessline[pl.nguess] = ts.prevline;
    pl.guess[pl.nguess] = v.val;
    // zeroguess is set if any starting guess is exactly 0.
    if (v.val == 0) ph.zeroguess = true;
    if (lookis("sd")) {
      nextaxword("sd of " + v.name);
      v.sdval = takereal("sd of " + v.name);
      // An sd outside [0,1] is set to 0.
      if (v.sdval < 0 || v.sdval > 1) v.sdval = 0;
    }
    if (lookis("range")) {
      nextaxword("lower limit of " + v.name);
      v.lo = takereal("lower limit of " + v.name);
      v.hi = takereal("upper limit of " + v.name);
      if (v.hi < v.lo) bombout("read", "lower limit > upper limit (1)", yourfault);
    } else {
      // Without "range", the limits are ±1e20.
      v.lo = -1e20L;
      v.hi = 1e20L;
    }
    if (lookis("isQ")) {
      nextaxword("isQ for " + v.name);
      v.isq = true;
    }
    varshort[i] = shortvarname(v.name.view());
    // Names starting with Q or N are order variables even without "isQ".
    if (!v.name.empty() && (v.name[0] == 'Q' || v.name[0] == 'N')) v.isq = true;
    if (v.isq) ph.isq = true;
  }

  ph.nsf = 0;
  ph.npair = 0;
  for (int j = 1; j <= n; ++j) {
    pvarname[j] = takename("name of " + nth[j] + " p var");
    readterm(ph.p[j], " in " + pvarname[j], ph.nvar);
  }

  // One W per pair: n(n-1)/2, for example 6 for 4 end-members.
  ph.npair = static_cast<int16>(n >= 2 ? n * (n - 1) / 2 : 0);
  for (int j = 1; j <= n; ++j) {
    ph.va[j] = 1;
    ph.vb[j] = 0;
    ph.vc[j] = 0;
    // Default a(j) and W(i,j) names serve as read contexts until the file's own names replace
    // them.
    sizenames[j] = "a(" + axwhole(j) + ")";
  }
  for (int i = 1; i < n; ++i)
    for (int j = i + 1; j <= n; ++j) {
      const int k = pairnumber(i, j, n);
      ph.wname[k] = "W(" + axwhole(i) + "," + axwhole(j) + ")";
      ph.wa[k] = ph.wb[k] = ph.wc[k] = 0;
      ph.sdw[k] = sdwdefaultvalue;
      ph.sdwdefault[k] = true;
    }
  if (lookis("ideal")) {
    ph.axmodel = ideal;
    nextaxword("start of entering w's");
  } else {
    if (lookis("sf") || lookis("regular"))
      ph.axmodel = symmetric;
    else if (lookis("asf") || lookis("vanlaar"))
      ph.axmodel = vanlaar;
    else
      stopatlook("setupphases", "not recognised (should be ideal, sf or asf)");
    nextaxword("start of entering w's");
    // W's are read in pairnumber order. The name is taken as written and is checked only under
    // strictsyntax.
    for (int k = 1; k <= ph.npair; ++k) {
      const sstring def = ph.wname[k];
      ph.wname[k] = takename(def.str());
      ph.wa[k] = takereal("a in w=a+bT+cP in " + def);
      ph.wb[k] = takereal("b in w=a+bT+cP in " + def);
      ph.wc[k] = takereal("c in w=a+bT+cP in " + def);
      if (lookis("sd")) {
        nextaxword("expecting to enter sd(w)");
        ph.sdw[k] = takereal("sd for " + def);
        ph.sdwdefault[k] = false;
      }
    }
    if (ph.axmodel == vanlaar) {
      for (int j = 1; j <= n; ++j) {
        const sstring def = sizenames[j];
        sizenames[j] = takename(def.str());
        ph.va[j] = takereal("value of " + def + "a, in a + bT + cP");
        const long aline = ts.prevline;
        const std::string aword(ts.prev.view());
        ph.vb[j] = takereal("value of " + def + "b, in a + bT + cP");
        ph.vc[j] = takereal("value of " + def + "c, in a + bT + cP");
        // a size is a volume: 0 or below it has no fraction of the phase
        if (ph.va[j] <= 0 && ph.vb[j] == 0 && ph.vc[j] == 0) {
          readplaceat(aline);
          bombout("setupphases",
                  "van Laar size " + sizenames[j] + " of " + name + " is " + aword + ": a size must be above 0",
                  yourfault);
        }
      }
    }
  }

  // Between 2 and maxsf site fractions, each named and given as a term in the variables.
  const int nsf = takeinteger("no of sf vars for " + name);
  if (nsf < 2) bombout("setup phases", "less than 2 sf vars for " + name, yourfault);
  if (nsf > maxsf)
    bombout("setup phases", "too many  sf vars for " + name + axmaxstring(maxsf), yourfault);
  ph.nsf = static_cast<int16>(nsf);
  for (int i = 1; i <= nsf; ++i) {
    ph.sfname[i] = takename("name of " + nth[i] + " sf var");
    sfnames[i] = ph.sfname[i];
    readterm(ph.sf[i], " in " + ph.sfname[i], ph.nvar);
  }

  // nend is set only here, once the body is read. endofsolutionphase depends on it.
  ph.nend = static_cast<int16>(n);
  ph.modeiso = false;
  if (n < 2) bombout("setup phases", "less than 2 end-members in " + name, yourfault);

  for (int j = 1; j <= n; ++j) {
    emrec& e = ph.em[j];
    e.absent = false;
    e.name = takename("end-member name in " + name);
    const long nameline = ts.prevline;
    emnames[j] = e.name;
    e.tmfconst = takereal("normalisation constant in tmf for " + e.name);
    // The factor of the ideal activity: its logarithm is taken, and the
    // model's listing rounds it to a 32-bit whole number.
    auto refusefactor = [&](std::string_view bound) {
      bombout("setup phases",
              "activity factor " + ts.prev + " of " + e.name + " in " + name + " must be " + std::string(bound) +
                  " (" + datafile.name() + " line " + wholestring(ts.prevline) + ")",
              yourfault);
    };
    // NaN fails both tests, since each is written as a negated comparison.
    if (!(e.tmfconst > 0)) refusefactor("above 0");
    if (!(e.tmfconst < 2147483647.5L)) refusefactor("below 2147483647.5");
    // Records whether the factor was written as a rational.
    e.tmfrational = ts.prevv == arational;
    const int ntmf = takeinteger("no of sf terms in tmf for " + e.name);
    if (ntmf < 1) bombout("setup phases", "too few terms in tmf for " + e.name, yourfault);
    if (ntmf > maxtmf)
      bombout("setup phases", "too many terms in tmf for " + e.name + axmaxstring(maxtmf), yourfault);
    e.ntmf = static_cast<int16>(ntmf);
    real maxpower = 0;
    // Each ideal-activity term is a site-fraction name with a rational power. nsite is the largest
    // power rounded, at least 1. Example: powers 2 and 1/2 give nsite 2.
    for (int k = 1; k <= ntmf; ++k) {
      const std::string ctx = "name for " + nth[k] + " sf term in tmf for " + e.name;
      nextaxword(ctx);
      if (ts.prevv != astring) bombout("setup phases", ts.prev + " not a " + ctx, yourfault);
      int16 s;
      if (!inlist(ts.prev.view(), sfnames, nsf, s))
        bombout("setup phases", ts.prev + " not a sf name: " + ctx, yourfault);
      e.tmf[k].sf = s;
      takerational(" power for " + nth[k] + " sf term in tmf for " + e.name, e.tmf[k].num,
                   e.tmf[k].den);
      const real pw = static_cast<real>(e.tmf[k].num) / e.tmf[k].den;
      if (pw > maxpower) maxpower = pw;
    }
    e.nsite = static_cast<int16>(roundtolong(maxpower));
    if (e.nsite < 1) e.nsite = 1;
    e.dqfaction = notrelevant;
    e.dqfa = e.dqfb = e.dqfc = 0;
    e.dqfmc[1] = e.dqfmc[2] = e.dqfmc[3] = false;
    e.nmk = 0;
    e.mkdiv = 1;
    e.checkdiv = 0;
    std::memset(static_cast<void*>(&e.tdv), 0, sizeof e.tdv);
    e.fluidpos = 0;
    ph.ngterm = 0;

    const std::string ctx = "code for additional end-member info for " + e.name;
    // Codes 1, 2 and 6 are taken with no data, 3 reads a DQF, 4 a make, 5 one rational per
    // variable, and 7 marks the end-member absent.
    for (int16 code = peekcode(ctx); code != 0; code = peekcode(ctx)) {
      nextaxword(ctx);
      switch (code) {
        case 1:
        case 2:
        case 6:
          break;
        case 3:
          readdqf(e.name, e.dqfaction, e.dqfa, e.dqfb, e.dqfc);
          e.dqfmc[1] = e.dqfmc[2] = e.dqfmc[3] = false;
          break;
        case 4:
          readmake(e.name, "too few  end-members to construct ", "too many  end-members to construct ",
                   e.nmk, e.mkdiv, e.mkname, e.mkcoef);
          if (e.dqfaction == notrelevant) e.dqfaction = notspecified;
          break;
        case 5: {
          e.checkdiv = 1;
          int16 p[maxssvar + 1], q[maxssvar + 1];
          for (int k = 1; k <= ph.nvar; ++k)
            takerational("coeffs in x defining pure end-members for " + e.name, p[k], q[k]);
          const std::string what = "the pure end-member values of " + e.name.str();
          // The values of code 5 are scaled to their common denominator. Example: 1/2 and 1/3 give
          // checkdiv 6 and checkcoef 3,2.
          e.checkdiv = lcm16(q, ph.nvar, "setup phases", what);
          for (int k = 1; k <= ph.nvar; ++k)
            e.checkcoef[k] =
                fit16(static_cast<long long>(e.checkdiv / q[k]) * p[k], "setup phases", what);
          break;
        }
        case 7:
          e.absent = true;
          break;
        default:
          bombout("setup phases", "wrong code in info for " + e.name, yourfault);
      }
    }
    // The closing checks name the end-member's line, not that of its last option.
    readplaceat(nameline);
    if (e.nmk >= 1) {
      chargechecks(e.nmk, e.mkdiv, e.mkname, e.mkcoef, true, e.tdv);
    } else {
      checkdsname(e.name.view());
      if (endscharged(e.name.view()))
        bombout("setupphases", "charged species not allowed as end-members", yourfault);
    }
  }
  endofsolutionphase(ph);
}

// Records of earlier calculations back to unset; the records above the marks
// were never written.
void initialise() {
  // Only the records counted as used by the earlier calculation are reset. In a refit, the
  // single-phase records are left as they are.
  defsdafactor = defsdafloor = defsdarel = 0;
  sdwdefaultvalue = 2.0L;
  for (int k = 1; k <= recordsused.ss; ++k) {
    prec1[k].name = "unset";
    prec1[k].nend = 0;
  }
  if (cmode != refitcalc) {
    for (int k = 1; k <= recordsused.pure; ++k) {
      ptype0& ph = prec0[k];
      ph.name = "unset";
      ph.dsemname.clear();
      ph.a = 1;
      ph.sda = 0;
      ph.nmk = 0;
    }
  }
  ts.reset();
  nphaselines = 0;
}

// Reads phases until the look-ahead is empty. A phase is a solution phase only when its name is
// followed by an integer other than 1.
void phaseloop() {
  nph = npure = nss = 0;
  while (ts.lookv != anemptystring) {
    ++nph;
    if (nph > maxphases) bombout("setup phases", "too many phases" + axmaxstring(maxphases), yourfault);
    const sstring name = takename("name for " + nth[nph] + " phase");
    writtennames[nph] = {ts.prev.str(), ts.prevline};
    checknewname(nph);
    const trapnote note(notetext() << "while reading " << name.view() << " in " << datafile.name());
    if (cmode == refitcalc)
      putstr(0, "  " + axwhole(nph) + ")  " + name, 1, mlog);
    else
      putstr(0, name + "  ", nph % 16 == 0 ? 1 : 0, mconsole | mlog);
    bool single = true;
    if (ts.lookv == aninteger) single = peekinteger("no of end-members in " + name) == 1;
    if (single) {
      // In a refit every entry must be a solution phase.
      if (cmode == refitcalc) bombout("setup phases", "inappropriate ax info", yourfault);
      singlephase(name);
    } else {
      solutionphase(name);
    }
  }
  if (npure + nss != nph) bombout("read", "numbers of phases do not add up", myfault);
  putstr(0, "", 1, mconsole | mlog);
}

}  // namespace

namespace {
// The first phase with this name, or nullptr.
const phaseline* phaselineof(const sstring& name) {
  for (int k = 1; k <= nphaselines; ++k)
    if (phaselines[k].name == name) return &phaselines[k];
  return nullptr;
}
}  // namespace

void placeatphase(const sstring& name) {
  const phaseline* pl = phaselineof(name);
  readplaceat(pl ? pl->line : 0);
}

// The line of the variable's starting guess, falling back to the phase line when the variable is
// not found. If the name repeats, its last entry wins.
void placeatguess(const sstring& name, const sstring& var) {
  const phaseline* pl = phaselineof(name);
  long line = pl ? pl->line : 0;
  for (int j = 1; pl && j <= pl->nguess; ++j)
    if (pl->var[j] == var) line = pl->guessline[j];
  readplaceat(line);
}

long axphaseline(const sstring& name) {
  const phaseline* pl = phaselineof(name);
  return pl ? pl->line : 0;
}

// The starting guess as written in the file; false when the phase or the variable is unknown.
bool axguess(const sstring& phase, const sstring& var, real& value) {
  const phaseline* pl = phaselineof(phase);
  for (int j = 1; pl && j <= pl->nguess; ++j)
    if (pl->var[j] == var) {
      value = pl->guess[j];
      return true;
    }
  return false;
}

void setupphases() {
  initialise();
  if (cmode == refitcalc) {
    sstring suffix("ax" + lsqaxsuffix);
    promptdatafile("ds-", suffix, "a-x info", datafile, lastfilename);
  } else {
    putstr(1, std::string(74, '^'), 2, mconsole | mout | mlog);
    putstr(0, "PARAGENIUM running at " + datestamp, 1, mconsole | mout | mlog);
    putstr(0, "using " + dsinfo, 1, mconsole | mout | mlog);
    promptdatafile("pg-", axfilesuffix, "a-x info", datafile, lastfilename);
    putstr(0, "with axfile " + lastfilename + " and scriptfile " + scriptname, 2,
           mconsole | mout | mlog);
  }
  datafileopen = true;

  // A stop while the file is read, or while its models are checked, names
  // the line; the steps that match the script's names against the models
  // name none (readplaceat 0).
  const readplace place(datafile);
  // The look-ahead is primed from the first line with words. An empty file, or one starting with a
  // "*" line, stops.
  if (!readwordline()) {
    readplaceat(ts.endline);
    bombout("setup phases", "not enough in file", yourfault);
  }
  ts.pos = 1;
  ts.look = ts.w[1];
  ts.lookline = datafile.lineno();
  ts.lookv = whatis(ts.look.view());

  phaseloop();

  // The checks after reading name no line unless they point to one themselves.
  readplaceat(0);
  dqfcompletion();
  resolvescriptnames();
  contractphases();
  readplaceat(0);
  batchphases();
  derivatives();
  limitsandscaling();
  fluidphases();
  limitrows();
  sfatstartingguesses();
  proportionsatstartingguesses();
  pureendmemberchecks();
  markrecords(nss);

  // The file stays open through all the steps above and is closed only after them.
  datafile.close();
  datafileopen = false;
}

}  // namespace pg
