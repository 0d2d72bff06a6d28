// Internal to the script reader: one logical script line as the keyword
// handlers see it, the handlers, and small helpers they share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/script.hpp"

namespace pg::script {

// The script reader writes the settings block: within it, `scr` is the block
// itself rather than the read-only view of the rest of the program.
inline scriptsettings& scr = scriptvalues;

// One logical line: its words 1..n (words beyond n are empty), the switch
// value of its flag word and the position `last` of that word; values start
// at word last + 1. A handler sets `fail` when the line must be reported.
struct line {
  const strings& w;
  int16 n;
  controlboolean flag;
  int16 last;
  failtype fail = notfail;
  std::vector<std::string> why{};  // what was refused: one report line each
  std::string place{};             // "pg-a.txt line 7": where the line starts
  long start = 0;                  // the number of that line

  // Word k, empty beyond the end of the line.
  std::string_view word(int k) const {
    return (k >= 1 && k <= n) ? w[k].view() : std::string_view();
  }
  // Number of words after the flag word.
  int after() const { return n - last; }
  // The line's words, one blank between them.
  std::string text() const {
    std::string t;
    for (int k = 1; k <= n; ++k) t.append(k > 1 ? " " : "").append(w[k].view());
    return t;
  }
};

using handler = void (*)(line&);

// The keyword vocabulary in the order of comparison, each with its handler.
// A switch keyword has no handler: its flag is stored in `sw`.
struct keyword {
  const char* name;
  handler run;
  controlboolean* sw;
};
const keyword* vocabulary(int& count);

// Lists a line under "Script problems" (the heading before the first):
// the keyword and how it failed, once for each refused item named in `why`.
void reportproblem(std::string_view keyword, failtype fail, const std::vector<std::string>& why);
// Before a stop or a refusal for a name that the which list lacks: when the
// list holds it in another case ("OL" for "ol"), the which line is listed,
// naming both spellings.
void whichcase(std::string_view name);

// Stops for script faults.
[[noreturn]] inline void stop(std::string_view message) {
  bombout("reading scripts", message, yourfault);
}

// Number of consecutive number words (integers only when `integers`) after
// position start, not limited to the 40 values that getreals takes.
int numberrun(const line& l, int start, bool integers);

// Reads `count` reals after position start (count <= 0: all that follow, at
// least -count). True on success; `got` is the number read.
bool reals(const line& l, int start, int count, rrvector& v, int16& got);
bool integers(const line& l, int start, int count, irrvector& v, int16& got);

// One real word (integer, real or rational) into x; false when it is none.
bool realword(std::string_view word, real& x);
// Why `count` numbers (count <= 0: at least -count) do not follow word
// `start`, for a stop: the first word there that is no number, quoted
// ("\"+0.30\" is not a number"), or how few values there are.
std::string nonumber(const line& l, int start, int count);
// The first word after word `start` among the next `count` that is no
// number, as ": \"+600\" is not a number" to end a stop's message; "" when
// there is none (a line too short says nothing more here).
std::string notanumber(const line& l, int start, int count);
// Lists that word under Script problems; false when there is none.
bool listnotanumber(line& l, int start, int count);
// One whole-number word in any spelling ("2", "2.0") into i; false when it is none.
bool intword(std::string_view word, int16& i);
// A count or code that goes into a 16-bit field: x rounded to the nearest
// whole number (halves to the even one); true, with i, when that lies from
// lo to hi. A value outside the field is refused, never wrapped.
bool wholein(real x, int lo, int hi, int16& i);

// Stops for a line that would fill a table of the script past its end,
// naming the file and line, what is too many, the count and the limit.
[[noreturn]] void capacitystop(const line& l, std::string_view what, int count, int limit);
// The same with the count as written on the line ("1e10").
[[noreturn]] void capacitystop(const line& l, std::string_view what, std::string_view count, int limit);
// Words from word k on, after the last value a line reads, named under
// Script problems with the line, and not used (the rest of the line is).
void leftover(line& l, int k);
// Lists a line that would fill a table of the script past its end under
// Script problems, naming what is too many, the count, the limit and the
// line; the line is not used.
void capacityline(line& l, std::string_view what, int count, int limit);

// Counts one more line of a list whose count is -1 until its first line;
// stops naming `what` ("nudges") when the count passes `cap`.
void nextentry(const line& l, int16& count, int cap, std::string_view what);

// The kind of a phase-model parameter name: 1 for "W(..)", 2 for "a(..)",
// 3 for "DQF(..)", 0 for any other name.
int16 paramkindof(std::string_view name);

// The a-x file suffix of an axfile line: the word after the flag word
// (word `last`); empty when the line names none.
sstring axfileword(const strings& words, int16 n, int16 last);

// Position of a name in the which list, 0 when absent.
int16 whichpos(std::string_view name);

// Formatting helpers for the confirmations written to standard output.
std::string fixedw(real x, int decimals, int width);
std::string wholew(real x, int width);
std::string textw(std::string_view text, int width);

// Lists, compositions and guesses.
void kwseta(line& l);
void kwsetlna(line& l);
void kwsetloga(line& l);
void kwsetmu(line& l);
void kwsetiso(line& l);
void kwsetmodeiso(line& l);
void kwzeromodeiso(line& l);
void kwsetproject(line& l);
void kwsetbulk(line& l);
void kwonebulk(line& l);
void kwrbi(line& l);
void kwconvliq(line& l);
void kwinexcess(line& l);
void kwinexcess0(line& l);
void kwexclude(line& l);
void kwwhich(line& l);
void kwsamecoding(line& l);
void kwxyzguess(line& l);
void kwmodeguess(line& l);
void kwnudge(line& l);
void kwrgb(line& l);
void kwsetisr(line& l);
void kwfract(line& l);

// Batches.
void kwbatch(line& l);
void kwfilter(line& l);
void kwbatchxyzguess(line& l);
void kwbatchreq(line& l);
void kwbatchswitch(line& l);
void kwbatchbulk(line& l);
void batchrules();

// Monte Carlo.
void kwmcit(line& l);
// The iteration count of mcit once the whole script is read: a count beyond
// the iteration counter's reach in a run whose results are not counted is
// dropped (1 iteration of 1) and reported as the line's problem.
failtype mcitrule();
// Normal draws (gaussmc or an mccorr line) hold the mcrange lines and the mc
// lines with a range of their own together in one table of maxmc: once the
// whole script is read, more stop the run, naming the line that passes the
// limit and the count.
void mcdrawrule(const std::string& scriptfile);
void kwmcrange(line& l);
void kwmcfunc(line& l);
void kwmc(line& l);
void kwmccorr(line& l);

}  // namespace pg::script
