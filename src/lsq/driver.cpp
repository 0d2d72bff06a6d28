// The least-squares run: its arrays, its preferences file "ds-prefs.txt", and
// the run itself (options, script, inputs, iterations).
#include <cmath>
#include <vector>

#include "common/io.hpp"
#include "control/drivers.hpp"
#include "control/script.hpp"
#include "lsq/lsq.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"

namespace pg {

namespace {

using ntprow = real[maxntp + 1];
using ntpint = int16[maxntp + 1];
using ntpbool = bool[maxntp + 1];

// The value of a suffix keyword line, when its flag is yes: the word after
// the flag word (empty when there is none).
void setsuffix(const strings& words, int16 n, controlboolean flag, int16 last, sstring& suffix) {
  // With any flag other than yes the suffix keeps its value; otherwise it takes the word just
  // after the flag word (index last + 1), or an empty word when the line ends at the flag, which
  // clears it.
  if (flag == yes) suffix = n > last ? words[last + 1] : wordstr();
}

// Handles one line of the preferences file, keyed by its first word; unknown keys are ignored, and
// when a key repeats, the later line wins.
void prefsline(const strings& words, int16 n) {
  controlboolean flag;
  int16 last;
  // The flag word may be written in any case ("NO").
  controlflag(words, n, flag, last);
  const wordstr& key = words[1];
  if (key == "pgdssuffix") {
    setsuffix(words, n, flag, last, pgdssuffix);
  } else if (key == "xpsuffix") {
    setsuffix(words, n, flag, last, rfp.xpsuffix);
  } else if (key == "emsuffix") {
    setsuffix(words, n, flag, last, rfp.emsuffix);
  } else if (key == "axsuffix") {
    setsuffix(words, n, flag, last, lsqaxsuffix);
  } else if (key == "infolevel") {
    int16 level;
    std::string message;
    // The level changes only when a second word converts to a whole number; it is then capped at 3
    // whatever was read, so 5 gives 3, with no lower bound.
    if (n >= 2 && iswholenumber(words[2]) && word2int(words[2], level, message))
      rfp.lsqinfolevel = level;
    if (rfp.lsqinfolevel > 3) rfp.lsqinfolevel = 3;
  } else if (key == "moreinputlines") {
    rfp.moreinputlines = flag;
  } else if (key == "printomit") {
    rfp.printomit = flag;
  } else if (key == "useqr") {
    rfp.useqr = flag;
  } else if (key == "mark456") {
    rfp.mark456 = flag;
  } else if (key == "userfac") {
    rfp.userfac = flag;
  } else if (key == "tighten") {
    rfp.tighten = flag;
  }
}

}  // namespace

void updateendmembers(bool last) {
  for (int16 k = 1; k <= nemds; ++k) {
    tdrec& t = lsq.tda[k];
    // From the second-to-last iteration, an enthalpy read with sd below 99 stays fixed at its read
    // value and sd, the sd floored at 0.0001 (0.00005 gives 0.0001). Any other takes the fitted
    // theta with sd sqrt(xx[k][k]) unscaled. The last iteration gives every end-member the fitted
    // theta and scales the sd by the variance factor.
    const real h0 = t.hread, s0 = t.sdhread, ckk = lsq.xx[k][k];
    if (last) {
      t.enthalpy = lsq.theta[k];
      t.sdh = std::sqrt(variancefactor() * ckk);
    } else {
      t.enthalpy = s0 < 99 ? h0 : lsq.theta[k];
      t.sdh = s0 < 0.0001L ? 0.0001L : (s0 < 99 ? s0 : std::sqrt(ckk));
    }
  }
}

// Clamps to 1..10: 0 gives 1, 12 gives 10.
int16 iterationcount(int16 answer) {
  if (answer < 1) return 1;
  if (answer > 10) return 10;
  return answer;
}

int16 iterationsasked(int16 answer) {
  const int16 n = iterationcount(answer);
  if (n != answer)
    putstr(0, "number of iterations " + wholestring(answer) + " taken as " + wholestring(n) + " (1 to 10)", 1,
           mconsole | mout | mlog);
  return n;
}

// Each pass rebuilds the rows for iteration i before solving, because the rows can depend on the
// enthalpies left by the pass before. The last pass is the one that stores the fitted values.
// After a single iteration whose rows follow the fit, the change a second pass would make is
// estimated, giving judgefit two fits to compare.
void refititerations(int16 n) {
  fittrack track;
  for (int16 i = 1; i <= n; ++i) {
    assemble(i);
    if (rfp.useqr == yes)
      qr();
    else
      choleski();
    putstr(i == 1 ? 1 : 0,
           wholestring(i) + ": " + realstring(3, true, std::sqrt(lsq.sigfit2)) +
               (lsq.nodf ? " (no degree of freedom)" : ""),
           1, mconsole | mout | mlog);
    track.add(lsq.theta, std::sqrt(lsq.sigfit2));
    updateendmembers(i == n);
  }
  if (n == 1 && rowsfollowfit()) {
    // Rows are numbered from 1, so slot 0 is unused.
    std::vector<real> dy(static_cast<std::size_t>(lsq.nrows) + 1);
    nextrowchanges(dy.data());
    fitchange(dy.data(), track.next);
    track.nextknown = true;
  }
  saynotconverged(judgefit(track), n);
}

// Resets every preference and suffix first, so anything the file leaves out keeps its default.
// Reading stops at end of file or at a line whose first word starts with '*'; blank lines are
// skipped.
void readrefitprefs() {
  rfp = refitprefs();
  pgdssuffix.clear();
  lsqaxsuffix.clear();
  sstring suffix("prefs");
  promptdatafile("ds-", suffix, "prefs info", datafile, lastfilename);
  datafileopen = true;
  strings words;
  int16 n;
  while (!datafile.eof()) {
    readwords(datafile, words, n, true);
    if (n == 0) continue;
    if (words[1][0] == '*') break;
    prefsline(words, n);
  }
  prefs.strictsyntax = false;
  datafile.close();
  datafileopen = false;
}

// Blocks indexed by end-member take maxntp + 1 entries, the rest maxnexp + 1 entries for rows
// counted from 1. dorefit relies on these blocks and on the preferences read here.
void setuprefit() {
  lsq.tda = allocblock<tdrec>(maxntp + 1, "tda");
  lsq.oxcal = allocblock<oxcalrec>(maxoxcal + 1, "oxcal");
  lsq.xp = allocblock<xprec>(maxnexp + 1, "xp");
  lsq.y = allocblock<real>(maxnexp + 1, "y");
  lsq.yy = allocblock<real>(maxnexp + 1, "yy");
  lsq.theta = allocblock<real>(maxnexp + 1, "theta");
  lsq.xx = allocblock<ntprow>(maxnexp + 1, "xx");
  lsq.hat = allocblock<real>(maxnexp + 1, "hat");
  lsq.x = allocblock<ntpint>(maxnexp + 1, "x");
  lsq.b = allocblock<ntpbool>(maxnexp + 1, "b");
  // The blocks come zeroed from the heap: b false, x and xx zero.
  readrefitprefs();
}

void dorefit() {
  dsmode = 3;
  isds6 = true;
  promptcontrol("QR or Choleski to do LSQ: use QR", rfp.useqr);
  promptcontrol("bullet \"pathological\" experiments", rfp.mark456);
  promptcontrol("print omitted experiments", rfp.printomit);
  promptcontrol("use \"rfac\"", rfp.userfac);
  // Whether to tighten is asked only when rfac is in use.
  if (rfp.userfac == yes) promptcontrol("effectively fix \"good\" equilibria", rfp.tighten);
  readscripts();
  readxy();
  checkfreeenthalpies();
  putstr(0, std::string(47, '+'), 2, mlog);
  int16 answer;
  promptinteger("number of iterations ", answer);
  refititerations(iterationsasked(answer));
  writeem();
  refitresults();
}

void closerefit() {}

}  // namespace pg
