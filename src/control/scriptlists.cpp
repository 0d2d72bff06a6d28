// Script keywords that give lists: activity and chemical-potential variables,
// isopleths, projection apices, bulk compositions, rock bulk information, the
// liquid conversion matrix, phase lists, starting guesses, nudges, colours,
// an independent set of reactions and the fractionation path.
//
// Where a line would fill a table past its end, the line is reported as
// followed by incorrect info and the entries that do not fit are ignored.
#include <cmath>

#include "common/io.hpp"
#include "control/scriptkw.hpp"
#include "common/settings.hpp"
#include "control/script.hpp"
#include "numeric/numeric.hpp"

namespace pg::script {

namespace {

// A line of more names than its list holds: the names from word k on are
// not used, and the line names them (`valued`: a number after a name is its
// value, no name).
void namesnotused(line& l, int k, int cap, bool valued) {
  int total = cap, first = 0, last = 0;
  for (; k <= l.n; ++k) {
    const valuetype v = whatis(l.word(k));
    if (valued && (v == aninteger || v == areal)) continue;
    ++total;
    if (first == 0) first = k;
    last = k;
  }
  l.fail = bunginfo;
  l.why.push_back(notusedtext(wholestring(total) + " names", cap, total, l.word(first), l.word(last)));
}

// Names with an optional value each; activities (mu false) or chemical
// potentials (mu true). The value of a name without one is the mark "to be
// set": 10 for an activity, 0 for a chemical potential.
void namevalues(line& l, controlboolean& sw, bool mu) {
  sw = l.flag;
  if (l.flag == no || l.after() < 1) return;
  sstring* names = mu ? muname : lnaname;
  real* vals = mu ? muval : lnaval;
  int16& count = mu ? nmu : nlna;
  const real mark = mu ? 0 : 10;
  const char* head = mu ? "mu(" : "ln a(";
  auto failed = [&] {
    if (mu) {
      scr.setmu = no;
      nmu = 0;
    } else {
      scr.seta = scr.setlna = scr.setloga = no;
      nlna = 0;
    }
  };

  if (l.after() == 1) {
    names[1] = l.word(l.last + 1);
    vals[1] = mark;
    count = 1;
    return;
  }
  int16 q = 0;
  int k = l.last + 1;
  while (k <= l.n) {
    if (q == maxlna) {  // more names than variables
      namesnotused(l, k, maxlna, true);
      break;
    }
    ++q;
    names[q] = l.word(k);
    vals[q] = mark;
    valuetype v = whatis(l.word(k + 1));
    if (k + 1 <= l.n && (v == aninteger || v == areal)) {
      real x;
      std::string message;
      if (!word2real(l.word(k + 1), x, message)) {
        failed();
        return;
      }
      if (!mu && scr.seta == yes) {
        // An activity is taken as its logarithm: it must be positive.
        if (x <= 0) {
          l.fail = bunginfo;
          failed();
          return;
        }
        x = std::log(x);
      }
      vals[q] = x;
      conwrite(head + names[q] + ") = " + fixedw(x, 2, 10) + "\n");
      k += 2;
    } else {
      conwrite(head + names[q] + ") - to be set \n");
      k += 1;
    }
  }
  count = q;
}

// The phase-name lists: at most `cap` names fill the list; more are named
// as not used. Each holds the name its word gives (its first 20 characters).
template <class T>
void namelist(line& l, controlboolean& sw, T* list, int16& count, int cap) {
  sw = l.flag;
  if (l.flag == no) return;
  int16 m = 0;
  int k = l.last + 1;
  for (; k <= l.n && m < cap; ++k) list[++m] = sstring(l.word(k));
  count = m;
  if (k <= l.n) namesnotused(l, k, cap, false);
}

// The parameter word of a nudge: "W(..)", "a(..)" or "DQF(..)", optionally
// followed by the letter of the term a, b or c. Any other word stops the
// run, naming the line, the word and how a parameter is written.
void nudgeword(const line& l, std::string_view word, nudgetype& rec) {
  std::string s(word);
  rec.term = 1;
  if (!s.empty()) {
    char e = s.back();
    if (e == 'a' || e == 'b' || e == 'c') {
      rec.term = static_cast<int16>(e - 'a' + 1);
      s.pop_back();
    }
  }
  rec.param = s;
  rec.kind = paramkindof(rec.param.view());
  if (rec.kind == 0)
    stop(l.place + ": nudge " + rec.phase.str() + " " + std::string(word) + ": \"" + std::string(word) +
         "\" is not a parameter of " + rec.phase.str() +
         ": a parameter is W(..), a(..) or DQF(..), with or without its term a, b or c");
}

// Guess lines "name value [sd s] [range lo hi]" (xyzguess) or "name value"
// (modeguess). A line switched off or without a value switches its list off
// for the rest of the script; so does one whose value is not a number, which
// is also reported. `store` takes the value of a good line.
template <class Store>
void guessline(line& l, controlboolean& sw, int16& count, Store store) {
  sw = l.flag;
  if (count != 0) {
    real val;
    if (l.flag != yes || l.after() < 2) {
      sw = no;
    } else if (!realword(l.word(l.last + 2), val)) {
      sw = no;
      l.fail = bunginfo;
      l.why.push_back(nonumber(l, l.last + 1, 1));
    } else {
      store(val);
    }
  }
  if (sw == no) count = 0;
}

}  // namespace

void kwseta(line& l) { namevalues(l, scr.seta, false); }
void kwsetlna(line& l) { namevalues(l, scr.setlna, false); }
void kwsetloga(line& l) { namevalues(l, scr.setloga, false); }
void kwsetmu(line& l) { namevalues(l, scr.setmu, true); }

// Isopleths: a name (`what`: a variable or a phase) and low, high and
// interval. A word alone after the keyword stands where the switch's word
// stands (a name whose values are asked follows a flag word: "setiso yes
// x(g)"), and a number is never a name: either is listed, and the switch
// keeps its value. The script sets one isopleth: a second line that names
// one is listed and the first is kept. Values after the name that are not
// the three numbers are listed, quoted, and the values are asked; a range
// keeps its line (`where`) for the refusal of a value it gives.
static void isopleth(line& l, controlboolean& sw, sstring& name, real& lo, real& hi, real& step,
                     std::string& where, std::string_view what) {
  if (l.flag != no && l.after() >= 1) {
    const std::string_view word = l.word(l.last + 1);
    const std::string quoted = "\"" + std::string(word) + "\"";
    std::string why;
    if (isnumber(whatis(word)))
      why = quoted + (l.last == 1 ? " is not yes, no, ask or a " : " is not a ") + std::string(what);
    else if (l.last == 1 && l.after() == 1)
      why = quoted + " is not yes, no or ask";
    else if (!name.empty())
      why = std::string(word) + ": a second isopleth, " + name.str() + " is kept";
    if (!why.empty()) {
      l.fail = bunginfo;
      l.why.push_back(why);
      return;
    }
  }
  sw = l.flag;
  if (l.flag == no || l.after() < 1) return;
  const int at = l.last + 1;  // the name's word
  name = l.word(at);
  // the line as the isopleth prompts name it: its name, and its range once read
  where = std::string(l.word(1)) + " " + name.str() + " (" + l.place + ")";
  if (l.n == at) return;
  rrvector v;
  int16 got;
  if (reals(l, at, 3, v, got)) {
    lo = v[1];
    hi = v[2];
    step = v[3];
    where = std::string(l.word(1)) + " " + name.str();
    for (int k = at + 1; k <= at + 3; ++k) where += " " + std::string(l.word(k));
    where += " (" + l.place + ")";
    return;
  }
  if (listnotanumber(l, at, 3)) return;
  std::string given;
  for (int k = at + 1; k <= l.n; ++k) given += (given.empty() ? "" : " ") + std::string(l.word(k));
  l.fail = bunginfo;
  l.why.push_back(name.str() + " \"" + given + "\": not low, high and interval");
}
void kwsetiso(line& l) {
  isopleth(l, scr.setiso, scr.setisoname, scr.setisolow, scr.setisohigh, scr.setisostep, scr.setisoline,
           "variable name");
}
void kwsetmodeiso(line& l) {
  isopleth(l, scr.setmodeiso, scr.modeisoname, scr.modeisolow, scr.modeisohigh, scr.modeisostep, scr.modeisoline,
           "phase name");
}

void kwzeromodeiso(line& l) {
  scr.zeromodeiso = l.flag;
  if (l.flag != yes || l.after() < 1) return;
  scr.zeromodename[1] = l.word(l.last + 1);
  if (l.after() >= 2) scr.zeromodename[2] = l.word(l.last + 2);
}

void kwsetproject(line& l) {
  static int over = 0;  // lines past the last apex of the table
  if (scr.nproj < maxproj) over = 0;
  scr.setproject = l.flag;
  if (l.flag == no || l.after() < 1) return;
  if (scr.nproj >= maxproj) {
    capacityline(l, "apices", maxproj + ++over, maxproj);
    return;
  }
  const bool first = scr.nproj == 0;
  rrvector v;
  int16 got;
  if (!reals(l, l.last + 1, first ? -2 : scr.nprojox, v, got)) {
    l.fail = bunginfo;
    scr.setproject = no;
    return;
  }
  if (got > maxbulkox) {
    l.fail = bunginfo;
    got = maxbulkox;
  }
  if (first) scr.nprojox = got;
  ++scr.nproj;
  scr.projmode = scr.nproj == 1 ? 1 : 2;
  projname[scr.nproj] = l.word(l.last + 1);
  for (int i = 1; i <= got; ++i) projapex[scr.nproj][i] = v[i];
}

void kwsetbulk(line& l) {
  scr.setbulk = l.flag;
  if (l.flag == no) {
    scr.nbulkox = 0;
    return;
  }
  const bool first = scr.nbulks == 0;
  rrvector v;
  int16 got;
  bool ok = reals(l, l.last, first ? -2 : scr.nbulkox, v, got);
  if (ok && got > maxbulkox) {
    l.fail = bunginfo;
    got = maxbulkox;
  }
  real sum = 0;
  if (ok)
    for (int i = 1; i <= got; ++i) sum += v[i];
  if (!ok || sum <= 0) {
    scr.nbulkox = 0;
    scr.setbulk = no;
    l.fail = bunginfo;
    return;
  }
  if (first) {
    scr.nbulkox = got;
    // Kept to be quoted when the chosen phases need another number of values.
    scr.bulkline = l.text();
  }
  ++scr.nbulks;
  real* bulk = first ? bulk1 : bulk2;
  for (int i = 1; i <= got; ++i) bulk[i] = 100 * v[i] / sum;
  // Two compositions: a range of 100 increments between them.
  if (scr.nbulks > 1) scr.nbulks = 101;
}

void kwonebulk(line& l) {
  scr.onebulk = l.flag;
  if (l.flag == no) return;
  rrvector v;
  int16 got;
  if (reals(l, l.last, 1, v, got) && v[1] >= 0 && v[1] <= 1) scr.onebulkx = v[1];
}

void kwrbi(line& l) {
  scr.rbi = l.flag;
  // After a failed line (nrbiprop 0) nothing more is read; the switch still
  // takes the line's flag.
  if (scr.nrbiprop != 0 && l.flag != yes) scr.rbi = no;
  if (scr.nrbiprop != 0 && scr.rbi == yes) {
    scr.setbulk = no;
    const int16 before = scr.nbulks;
    rrvector v;
    int16 got;
    bool ok = reals(l, l.last, before < 2 ? -2 : scr.nbulkox, v, got);
    // a proportion or an amount below 0 (a slipped sign) makes no rock
    for (int k = 1; ok && k <= got; ++k)
      if (v[k] < 0) {
        l.why.push_back(l.text() + " : " + std::string(l.word(l.last + k)) + " is below 0");
        ok = false;
      }
    if (ok && before == 0) {
      // The phase proportions.
      real sum = 0;
      if (got > maxrbi || numberrun(l, l.last, false) > got) {
        l.fail = bunginfo;
        if (got > maxrbi) got = maxrbi;
      }
      for (int k = 1; k <= got; ++k)
        if (v[k] > 0) sum += v[k];
      if (sum > 0) {
        scr.nrbiprop = got;
        for (int k = 1; k <= got; ++k) rbiprop[0][k] = v[k] > 0 ? v[k] / sum : 0;
        for (int i = 1; i <= maxbulkox; ++i) bulk1[i] = 0;
      } else {
        ok = false;
      }
    } else if (ok) {
      // The oxides of phase `before`, in the order of the proportions.
      if (before > scr.nrbiprop || before > maxrbi) {
        ok = false;
      } else {
        if (got > maxbulkox) {
          l.fail = bunginfo;
          got = maxbulkox;
        }
        if (before == 1) {
          scr.nbulkox = got;
          scr.bulkline = l.text();
        }
        ++scr.nrbicomps;
        for (int i = 1; i <= got; ++i) rbiprop[before][i] = v[i];
        if (scr.like6 != yes) {
          real sum = 0;
          for (int i = 1; i <= got; ++i) sum += v[i];
          if (sum > 0) {
            for (int i = 1; i <= got; ++i) bulk1[i] += 100 * rbiprop[0][before] * v[i] / sum;
          } else {
            ok = false;
          }
        }
      }
    }
    if (ok) {
      scr.nbulks = static_cast<int16>(before + 1);
      if (scr.nbulks == scr.nrbiprop + 1) {
        scr.nbulks = 1;
        scr.setbulk = yes;
        if (scr.nbulkox > 0) {
          std::string s = "\nread bulk info" + wholew(scr.nrbiprop, 10) + "\n";
          for (int k = 1; k <= scr.nrbiprop; ++k) s += fixedw(rbiprop[0][k], 5, 11);
          s += "\n\n";
          for (int k = 1; k <= scr.nrbiprop; ++k) {
            for (int i = 1; i <= scr.nbulkox; ++i) s += fixedw(rbiprop[k][i], 5, 11);
            s += "\n";
          }
          s += "\n";
          conwrite(s);
        }
      }
    } else {
      scr.rbi = no;
      if (l.why.empty()) listnotanumber(l, l.last, l.n - l.last);
      l.fail = bunginfo;
    }
  }
  if (scr.rbi == no) scr.nrbiprop = 0;
}

// Each coefficient fits the field of 8 that the row is shown in with 2
// decimals, a blank before it: -999.99 to 9999.99.
static bool convliqfits(const rrvector& v, int n) {
  for (int j = 1; j <= n; ++j)
    if (!(v[j] > -999.995L && v[j] < 9999.995L)) return false;
  return true;
}

void kwconvliq(line& l) {
  scr.convliq = l.flag;
  bool ignored = scr.nconvliqrow == 0 || (scr.nconvliqrow > 0 && l.after() != scr.nconvliqcol);
  if (!ignored) {
    if (l.flag != yes || l.after() < 2) {
      scr.convliq = no;
    } else {
      if (scr.nconvliqrow < 0) {
        scr.nconvliqrow = 0;
        scr.nconvliqcol = static_cast<int16>(l.after());
        if (scr.nconvliqcol > maxconvcol)
          capacitystop(l, "columns in a convliq row", scr.nconvliqcol, maxconvcol);
      }
      rrvector v;
      int16 got;
      if (reals(l, l.last, scr.nconvliqcol, v, got) && convliqfits(v, scr.nconvliqcol)) {
        if (++scr.nconvliqrow > maxconvrow) capacitystop(l, "convliq rows", scr.nconvliqrow, maxconvrow);
        for (int j = 1; j <= scr.nconvliqcol; ++j) convliqmat[scr.nconvliqrow][j] = v[j];
      } else {
        scr.convliq = no;
        l.fail = bunginfo;
      }
    }
  }
  std::string s;
  if (scr.nconvliqrow > 0)
    for (int j = 1; j <= scr.nconvliqcol; ++j) s += fixedw(convliqmat[scr.nconvliqrow][j], 2, 8);
  conwrite(s + "\n");
  if (scr.convliq == no) scr.nconvliqrow = 0;
}

void kwinexcess(line& l) { namelist(l, scr.inexcessflag, inexcessname, scr.ninexcess, maxinexcess); }
void kwinexcess0(line& l) { namelist(l, scr.inexcess0, inexcess0name, scr.ninexcess0, maxinexcess); }
void kwexclude(line& l) { namelist(l, scr.exclude, excludename, scr.nexclude, maxexclude); }

// A name written more than once on the which line: listed, and used once
// (at its first place).
static void whichonce(line& l) {
  int16 kept = 0;
  for (int k = 1; k <= scr.nwhich; ++k) {
    int times = 1;
    for (int j = 1; j <= kept; ++j)
      if (whichname[j] == whichname[k]) times = 0;
    if (times == 0) continue;
    for (int j = k + 1; j <= scr.nwhich; ++j)
      if (whichname[j] == whichname[k]) ++times;
    if (times > 1) {
      l.fail = bunginfo;
      l.why.push_back(whichname[k].str() + " named " + (times == 2 ? std::string("twice") : wholestring(times) + " times") +
                      ", used once");
    }
    whichname[++kept] = whichname[k];
  }
  for (int k = kept + 1; k <= scr.nwhich; ++k) whichname[k] = sstring();
  scr.nwhich = kept;
}

void kwwhich(line& l) {
  namelist(l, scr.which, &whichname[0], scr.nwhich, maxem);
  if (l.flag == no) return;
  whichonce(l);
  for (int k = 1; k <= maxem; ++k) {
    whichorig[k] = true;
    whichsame[k] = 0;
  }
  // Each samecoding group whose first item is named brings its other items in
  // after it.
  if (scr.nwhich > 0)
    for (int s = 1; s <= scr.nsamecoding; ++s) {
      int16 p = whichpos(samecodename[s][1].view());
      if (p == 0) continue;
      const int items = nsamecodeitem[s];
      if (items + scr.nwhich - 1 > maxem) bombout("readscripts", "too many in augmented which 2", yourfault);
      const int shift = items - 1;
      for (int k = scr.nwhich; k > p; --k) {
        whichname[k + shift] = whichname[k];
        whichorig[k + shift] = whichorig[k];
        whichsame[k + shift] = whichsame[k];
      }
      for (int j = 2; j <= items; ++j) {
        whichname[p + j - 1] = samecodename[s][j].view();
        whichorig[p + j - 1] = false;
        whichsame[p + j - 1] = 0;
      }
      whichsame[p] = static_cast<int16>(items);
      scr.nwhich = static_cast<int16>(scr.nwhich + shift);
    }
  scr.nwhichwritten = scr.nwhich;
  for (int k = 1; k <= scr.ninexcess; ++k)
    if (whichpos(inexcessname[k].view()) == 0) {
      if (scr.nwhich >= maxem) bombout("readscripts", "too many in augmented which 1", yourfault);
      ++scr.nwhich;
      whichname[scr.nwhich] = inexcessname[k];
      whichorig[scr.nwhich] = true;
      whichsame[scr.nwhich] = 0;
    }
}

void kwsamecoding(line& l) {
  scr.samecoding = l.flag;
  if (scr.nsamecoding != 0) {
    if (l.flag != yes || l.after() < 1) {
      scr.samecoding = no;
    } else {
      if (scr.nsamecoding >= maxsamecode) capacitystop(l, "samecoding lines", scr.nsamecoding + 1, maxsamecode);
      if (l.after() > maxsamecodeitem) capacitystop(l, "items in a samecoding line", l.after(), maxsamecodeitem);
      scr.nsamecoding = static_cast<int16>(scr.nsamecoding < 0 ? 1 : scr.nsamecoding + 1);
      nsamecodeitem[scr.nsamecoding] = static_cast<int16>(l.after());
      for (int j = 1; j <= l.after(); ++j) samecodename[scr.nsamecoding][j] = l.word(l.last + j);
    }
  }
  if (scr.samecoding == no) scr.nsamecoding = 0;
}

void kwxyzguess(line& l) {
  guessline(l, scr.xyzguess, scr.nxyz, [&l](real val) {
    nextentry(l, scr.nxyz, maxxyz, "xyzguess lines");
    xyzname[scr.nxyz] = l.word(l.last + 1);
    xyzval[scr.nxyz] = val;
    xyzsd[scr.nxyz] = 0;
    xyzlo[scr.nxyz] = 0;
    xyzhi[scr.nxyz] = 1;
    // Optional "sd s" and "range lo hi"; numbers that do not read are ignored.
    int k = l.last + 3;
    if (l.n >= k + 1) {
      real x, y;
      if (l.word(k) == "sd") {
        if (realword(l.word(k + 1), x)) xyzsd[scr.nxyz] = x < 0 ? 0 : x;
        k += 2;
      }
      if (l.word(k) == "range" && realword(l.word(k + 1), x) && realword(l.word(k + 2), y)) {
        xyzlo[scr.nxyz] = x;
        xyzhi[scr.nxyz] = y;
      }
    }
  });
}

void kwmodeguess(line& l) {
  guessline(l, scr.modeguess, scr.nmodeguess, [&l](real val) {
    nextentry(l, scr.nmodeguess, maxmodeguess - 2, "modeguess lines");
    modeguessname[scr.nmodeguess] = l.word(l.last + 1);
    modeguessval[scr.nmodeguess] = val;
  });
}

void kwnudge(line& l) {
  if (l.flag == no || l.after() < 2) return;
  nextentry(l, scr.nnudge, maxnudge, "nudges");
  raisemark(listsused.nudge, scr.nnudge);
  nudgetype& rec = nudgerec[scr.nnudge];
  rec = nudgetype{};
  rec.phase = l.word(l.last + 1);
  nudgeword(l, l.word(l.last + 2), rec);
  if (!realword(l.word(l.last + 3), rec.amount))
    stop(l.n < l.last + 3 ? std::string("in nudge, no amount") : "in nudge, no amount: " + nonumber(l, l.last + 2, 1));
}

void kwrgb(line& l) {
  static int over = 0;  // lines past the last colour of the table
  if (scr.nrgb < maxrgb) over = 0;
  if (l.flag == no || scr.nrgb == 0 || l.after() < 3) return;
  if (scr.nrgb >= maxrgb) {
    capacityline(l, "rgb lines", maxrgb + ++over, maxrgb);
    return;
  }
  scr.nrgb = static_cast<int16>(scr.nrgb < 0 ? 1 : scr.nrgb + 1);
  rgbname[scr.nrgb] = l.word(l.last + 1);
  for (int j = 1; j <= 3; ++j) {
    int16 i;
    if (!intword(l.word(l.last + 1 + j), i) || i < 0 || i > 255) {
      // A bad colour switches the colours off for the rest of the script.
      scr.nrgb = 0;
      break;
    }
    rgbval[scr.nrgb][j] = i;
  }
  if (scr.nrgb > 0)
    conwrite("rgb = " + wholestring(scr.nrgb) + ") " + textw(rgbname[scr.nrgb].view(), 5) + wholew(rgbval[scr.nrgb][1], 4) + wholew(rgbval[scr.nrgb][2], 4) +
             wholew(rgbval[scr.nrgb][3], 4) + "\n");
  else
    conwrite("rgb = -\n");
}

namespace {

// The words after the flag word of a line, one blank between them.
std::string valuestext(const line& l) {
  std::string t;
  for (int k = l.last + 1; k <= l.n; ++k) t.append(k > l.last + 1 ? " " : "").append(l.word(k));
  return t;
}

// "line 7" of a setisr row's place "pg-t.txt line 7".
std::string isrline(int i) {
  const std::size_t at = isrplace[i].rfind("line ");
  return at == std::string::npos ? isrplace[i] : isrplace[i].substr(at);
}

// Whether the reaction v of n coefficients lies in the span of the earlier
// rows of n coefficients, row `skip` left out: the rank, worked exactly,
// grows by none when v joins them.
bool inspan(const irrvector& v, int n, int skip) {
  const int16* rows[maxisr + 1];
  int k = 0;
  for (int i = 1; i <= scr.nisr; ++i)
    if (i != skip && isrcount[i] == n) rows[++k] = isrcoef[i];
  const int16 without = smallrank(rows, k, n);
  rows[++k] = v.data();
  return smallrank(rows, k, n) == without;
}

// The earlier rows (of n coefficients, as v) whose reactions v's is made
// of, in `lines`, and how many: one for the reaction of a line again (as
// written, reversed or a multiple), more for a combination; none when v is
// independent of them. The rows kept are independent, so v is made of them
// in one way only: a row belongs to it when v leaves their span without it.
// A row of zeros is no reaction and is made of none.
int madeof(const irrvector& v, int n, int lines[]) {
  bool zero = true;
  for (int j = 1; j <= n && zero; ++j) zero = v[j] == 0;
  if (zero || !inspan(v, n, 0)) return 0;
  int m = 0;
  for (int i = 1; i <= scr.nisr; ++i)
    if (isrcount[i] == n && !inspan(v, n, i)) lines[++m] = i;
  return m;
}

}  // namespace

// A line stores its row whatever its count: the rock, and so the count
// wanted, is known only when the set is used (each row then has one
// coefficient per end-member of the rock, or is named and not used).
void kwsetisr(line& l) {
  static int over = 0;  // lines past the last row of the table
  if (scr.nisr < maxisr) over = 0;
  scr.setisr = l.flag;
  if (l.flag == no) return;
  const int run = numberrun(l, l.last, true);
  if (run > maxisrcoef) capacitystop(l, "coefficients in a setisr line", run, maxisrcoef);
  irrvector v;
  int16 got;
  if (run == 0 || !integers(l, l.last, -1, v, got)) {
    scr.setisr = no;
    conwrite("setisr aborted - wrong number of coeffs?\n");
    return;
  }
  if (scr.nisr >= maxisr) {
    capacityline(l, "setisr lines", maxisr + ++over, maxisr);
    return;
  }
  // A word that is no whole number: no coefficient of a reaction.
  if (run < l.after()) {
    l.fail = bunginfo;
    l.why.push_back(valuestext(l) + " : \"" + std::string(l.word(l.last + run + 1)) + "\" is not a whole number, not used (" +
                    l.place + ")");
    return;
  }
  // The reaction of an earlier line again, or a combination of earlier
  // lines: such rows are no independent set.
  int lines[maxisr + 1];
  if (const int m = madeof(v, got, lines); m > 0) {
    std::string which = m == 1 ? "the reaction of " + isrline(lines[1]) + " again" : "the reactions of lines ";
    for (int k = 1; k <= m && m > 1; ++k) {
      const std::string at = isrline(lines[k]);
      which += (k == 1 ? "" : k == m ? " and " : ", ") + at.substr(at.rfind(' ') + 1);
    }
    l.fail = bunginfo;
    l.why.push_back(valuestext(l) + " : " + which + (m > 1 ? " combined" : "") + ", not used (" + l.place + ")");
    return;
  }
  ++scr.nisr;
  isrcount[scr.nisr] = got;
  isrwords[scr.nisr] = valuestext(l);
  isrplace[scr.nisr] = l.place;
  for (int j = 1; j <= got; ++j) isrcoef[scr.nisr][j] = v[j];
  if (scr.setisr == yes) {
    if (scr.nisr == 1) conwrite("isr input " + wholew(got, 5) + "\n");
    std::string s;
    for (int j = 1; j <= got; ++j) s += wholew(isrcoef[scr.nisr][j], 4);
    conwrite(s + "\n");
  }
}

void kwfract(line& l) {
  scr.fractionation = l.flag;
  rrvector v;
  int16 got;
  int16 steps = 0;
  const bool read = l.flag != no && l.after() >= 8 && reals(l, l.last + 1, 7, v, got);
  // Values that cannot be meant, each named by its word: the porosity is a
  // fraction of the rock below 1; the extraction value a switch (1: the
  // last rbi phase leaves the bulk); the starting T (the T of the batches)
  // above -273 C; the number of steps, rounded, from 1 to the top of its
  // 16-bit field.
  auto refuse = [&l](int k, std::string_view what, std::string_view rule) {
    l.fail = bunginfo;
    l.why.push_back(std::string(what) + " " + std::string(l.word(l.last + 1 + k)) + " " + std::string(rule));
  };
  if (read) {
    if (!(v[1] >= 0 && v[1] < 1)) refuse(1, "porosity", "not from 0 to below 1");
    if (v[2] != 0 && v[2] != 1) refuse(2, "extract", "not 0 or 1");
    if (!(v[4] + kelvin > 0)) refuse(4, "T", "at or below -273\xA1" "C");
    if (!wholein(v[7], 1, 32767, steps)) refuse(7, "steps", "not from 1 to 32767");
  }
  scr.fractrefused = false;
  scr.fractswitch = l.flag;
  // Switched off, the line has nothing to read and nothing to say.
  if (l.flag == no) return;
  if (read && l.fail == notfail && whichpos(l.word(l.last + 1)) > 0) {
    fractname = l.word(l.last + 1);
    porosity = v[1];
    fractextract = v[2];
    fractp = v[3];
    fractt = v[4] + kelvin;
    fractdp = v[5];
    fractdt = v[6];
    nfractstep = steps;
    std::string s = "\nfractionation info:" + textw(fractname.view(), 6) + fixedw(porosity, 4, 10) + fixedw(fractextract, 4, 10) + " {" +
                    fixedw(fractp, 1, 6) + "," + fixedw(fractt - kelvin, 2, 8) + "}" +
                    fixedw(fractdp, 2, 8) + fixedw(fractdt, 2, 8) + wholew(nfractstep, 8) + "\n\n";
    conwrite(s);
    // The fractionated phase is the last rbi phase; the proportions of the
    // others are brought back to a whole rock (summing to 1), so that the
    // bulk they make and the modes solved from it share one basis.
    if (fractextract > 0) {
      scr.rbiextracted = scr.nrbiprop > 0;
      --scr.nrbiprop;
      real rest = 0;
      for (int k = 1; k <= scr.nrbiprop; ++k) rest += rbiprop[0][k];
      if (rest > 0)
        for (int k = 1; k <= scr.nrbiprop; ++k) rbiprop[0][k] /= rest;
    }
  } else {
    if (read && l.fail == notfail) whichcase(l.word(l.last + 1));
    // A line that cannot be read names its word: one more word than a
    // path has, first, stands where the flag stands ("fract off q ...").
    if (!read && l.flag != no && l.why.empty()) {
      if (l.last == 1 && l.after() == 9 && !isnumber(whatis(l.word(2))))
        l.why.push_back("\"" + std::string(l.word(2)) + "\" is not yes, no or ask");
      else
        listnotanumber(l, l.last + 1, 7);
      if (!l.why.empty()) l.fail = bunginfo;
    }
    conwrite("fractionation info input attempted, but failed\n");
    scr.fractionation = no;
    scr.fractrefused = l.flag == yes;
  }
}

}  // namespace pg::script
