// The utility unit: output channels and line building, the error routine and
// the kill answer, console prompts, text and number conversion, strings, small
// sets, heap reports, the preferences file and opening files by name.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/pgglobal.hpp"

namespace pg {

// ---- output channels and line building -------------------------------------------
// Channel masks.
constexpr bitset mconsole = 1, mtext = 2, mout = 4, mlog = 8, mic = 16, mit = 32, mpx = 64;

// Writes text to every channel of mask & outchannels: `before` line ends, the
// text, `after` line ends (0 none, 1 one, anything else two).
void putstr(int before, std::string_view text, int after, bitset mask);
// putstr of a message in lines no wider than the console shows: broken
// after the last ", " or ": " that leaves its start within the width, the
// rest on lines of their own indented by four, so that no value it names is
// cut off there. One line end after each line. With `whole`, a piece with
// no such break is broken at its last blank within the width, or a word
// longer than the width inside the word, so that every line fits and
// nothing is cut.
void putwrapped(std::string text, bitset mask, bool whole = false);
// putstr of a line (one line end after it) that must not lose its end, such
// as the place a report names there: whole in the files; on a console that
// cuts long lines (dontwrap), wrapped whole by putwrapped instead.
void putuncut(const std::string& text, bitset mask);
void addtoline(std::string_view text, int width, std::string& line);
// A line that could not take a field ends in 0xA4 and takes nothing more.
bool lineclosed(const std::string& line);
// Whether addtoline would append a text of n characters in a field of
// `width` whole: the line is not closed, the text keeps it within its 250
// characters in use and the padded field within the buffer.
bool linetakes(const std::string& line, std::size_t n, int width);
// A number's text in a field of `width` (right-justified, left with a
// negative width). A number as wide as its field or wider is set off by a
// blank when the line ends in a word, a number or a mark (a letter, digit,
// ".", ")", "]", "+", "-", "*", "?", "%", "<" or ">"), so that no two values
// of a table run together; a number that fits, or that follows a blank or
// punctuation such as "{", "," or "=", keeps its bytes. Width 0 is no field:
// the text is appended as it is.
void addnumbertoline(std::string_view text, int width, std::string& line);
// Whether addnumbertoline sets a number of n characters in a field of
// `width` off by a blank at the end of line.
bool setapart(const std::string& line, std::size_t n, int width);
// realstring and wholestring of x, set as addnumbertoline sets them.
void addrealtoline(int digits, bool fixed, int width, std::string& line, real x);
void addwholetoline(int width, std::string& line, real x);
// The file of an output channel 2..6.
textfile& channelfile(int channel);
// name = {{a, b}, {c, d}}; of entry(i, j) over rows 1..rows and columns
// 1..cols, each entry in W(3), built in line; every row but the last sent
// as its own line.
template <class F>
void sendlist(std::string& line, const char* head, const char* indent, int rows, int cols, bitset mask, F entry) {
  line = head;
  for (int i = 1; i <= rows; ++i) {
    addtoline(i == 1 ? "{" : indent, 0, line);
    for (int j = 1; j <= cols; ++j) {
      if (j > 1) addtoline(", ", 0, line);
      addwholetoline(3, line, entry(i, j));
    }
    if (i < rows) {
      addtoline("},", 0, line);
      putstr(0, line, 1, mask);
      line.clear();
    } else {
      addtoline("}", 0, line);
    }
  }
  addtoline("};", 0, line);
  putstr(0, line, 2, mask);
}

// ---- error routine and kill ----------------------------------------------------------
[[noreturn]] void bombout(std::string_view procname, std::string_view message, faulttype fault);
bool iskill(std::string_view answer);
[[noreturn]] void killrun();
// The maintainer's contact, a setting of the build.
inline const char* maintainercontact = "paragenium-maintainer@example.org";

// ---- console prompts ------------------------------------------------------------------
// A word as a message names it: whole up to 20 characters, longer ones cut.
std::string shownword(std::string_view w);
// "w" or "w1 ... w2": the first and last of `count` words left out.
std::string spantext(int count, std::string_view first, std::string_view last);
// What a list that holds `use` items leaves out of `total` given, whose
// first and last are named: `given` says what was given ("45 values
// typed"), e.g. "45 values typed, more than 40 : 5 not used, 0.5 ... 0.9".
std::string notusedtext(std::string_view given, int use, int total, std::string_view first, std::string_view last);
// Reads one answer line into words; a line of more than 255 characters is
// cut before the first word that runs past them, and the rest, not read, is
// returned ("" when nothing was cut).
std::string prstrings(strings& words, int16& n);
void promptstrings(std::string_view prompt, strings& words, int16& n);
void promptword(std::string_view prompt, sstring& word);
void promptreal(std::string_view prompt, real& x);
// A temperature typed in degrees C, asked again ("T must be above -273 C :
// try again") while it is at or below 0 K; returned as typed.
real prompttemperature(std::string_view prompt);
// A pressure (kbar), asked again while it is at or below 0 when `fluids`: the
// equations of state of H2O and CO2 divide by P.
real promptpressure(std::string_view prompt, bool fluids);
void promptinteger(std::string_view prompt, int16& i);
// As promptinteger, but an empty answer is taken: false (i is then not
// a value read).
bool promptintegerorempty(std::string_view prompt, int16& i);
// A code of a menu, from lo to hi: a word that is no integer, or one outside
// the menu, is asked again as promptinteger asks ("7 not from 0 to 2:
// replace with").
int16 promptcode(std::string_view prompt, int16 lo, int16 hi);
void promptreals(std::string_view prompt, rrvector& values, int16& n);
// The same into values[1..capacity].
void promptreals(std::string_view prompt, real* values, int capacity, int16& n);
// The same, for a caller that uses only the first `use` values (the ends of
// a window): more typed get a line naming those not used.
void promptreals(std::string_view prompt, rrvector& values, int16& n, int use);
// A list of as many values as typed (at most 40): more are cut to the first
// 40 with a line naming those not used.
void promptlist(std::string_view prompt, rrvector& values, int16& n);
// Yes for an empty answer, "yes" or "y" in any case, or "1"; no for any
// other answer.
bool query(std::string_view question);
// As query, but a missing answer at the end of input counts as yes (the
// closing questions, whose answers are not used).
bool queryorend(std::string_view question);
// Asks when the switch is `ask`: yes as for query, and "ok" in any case.
void promptcontrol(std::string_view question, controlboolean& sw);
void rstrings(textfile& f, strings& words, int16& n);
// The words of a line of f just read, whole; a word longer than a word list
// holds (255 characters), or more than 220 words, stops the run naming the
// file and the line.
void filewords(const textfile& f, std::string_view line, strings& words, int16& n);
// Stops the run naming the file's line where a word is longer than a word
// holds (255 characters), as every file reader does.
void checkwordlength(const textfile& f, std::string_view word);
void readwords(textfile& f, strings& words, int16& n, bool dropcomment);

// ---- text and number conversion ---------------------------------------------------------
enum DecStyle { FloatDecimal = 0, FixedDecimal = 1 };
struct DecForm {
  DecStyle style;
  int16 digits;
};
struct Decimal {
  int sgn = 0;      // 0 positive, 1 negative
  int16 exp = 0;
  sstring sig;      // at most 20 digits; 20 blanks mark an overflow
};
enum NumClass { SNaN, QNaN, Infinite, ZeroNum, NormalNum, DenormalNum };

// A decimal number as read: its significant digits (no zeros before the
// first or after the last; none for 0) and the power of ten of the last
// (0.3340 digits 334, exp -3; 1.5e2 digits 15, exp 1).
struct decimalnumber {
  std::string digits;
  int32 exp = 0;
  // The next digit of the number as written, after the point or before it.
  void digit(char ch, bool afterdot);
  // Adds the exponent written after the digits and drops the trailing zeros.
  void finish(int32 written);
  // The power of ten of the first digit.
  int32 magnitude() const { return exp + static_cast<int32>(digits.size()) - 1; }
};
// The size of the number (the sign is the caller's): its first 19
// significant digits as a whole number times powerten of the place of the
// last of them, so one value however the number is written (-910.70,
// -910.7, -9.107e2 and -0910.700 give the same).
real decimalvalue(const decimalnumber& d);

real powerten(int n);
Decimal realtodecimal(DecForm form, real x);
std::string decimaltotext(DecForm form, const Decimal& d);
int32 roundtolong(real x);  // half to even
int32 trunctolong(real x);  // toward zero
NumClass numclassof(real x);
std::string realstring(int digits, bool fixed, real x);
std::string wholestring(real x);
// x in fixed notation with at most `decimals` decimals, the trailing zeros
// (and a point left bare) dropped: 0.6, 800, 11.4125 as a message names them.
std::string trimmedreal(int decimals, real x);
// The tail of a stop at a fixed capacity, naming what was met and the limit:
// " : " + count + " (max = " + limit + ")", count being a number and what it
// counts ("1201 rows") or "more than n".
std::string capacitytail(std::string_view count, int limit);
// The size from which a number's significant digits no longer fit the
// conversion's 32-bit field: wholestring gives "?" from here on.
constexpr real printablelimit = 2147483646.0L;
// x with `decimals` decimals in fixed notation whatever its size: no "0" for a
// tiny value and no exponent form (the columns of the data files written).
// The last digit is rounded half to even; a value below 0 keeps its sign
// when it rounds to 0, one below 1e-12 in size is 0.
std::string fixedstring(int decimals, real x);
bool word2real(std::string_view word, real& x, std::string& message);
// Whether a value read from text lies below `limit` by more than the
// rounding of its reading (a few units in the last place): "0.05", read as
// 5 x 10^-2, is the limit 0.05 and not below it.
bool belowlimit(real x, real limit);
// A word that reads as a whole number, however it is spelled ("4", "4.0",
// "40e-1", "4.000000e+00" are all 4); a value with a fraction is refused,
// as is one of 32767 or more in size ("too large").
bool word2int(std::string_view word, int16& i, std::string& message);
// Whether a number word of a file (an integer or a real, as whatis reads
// it) is a whole number: "2", "2.0" and "0.000000000000000000e+00" are.
bool iswholenumber(std::string_view word);
// iswholenumber and, within word2int's range, its value in i.
bool wholeword(std::string_view word, int16& i);
bool word2rational(std::string_view word, int16& p, int16& q, std::string& message);
valuetype whatis(std::string_view word);
bool isnumber(valuetype v);
bool getreals(const strings& words, int n, int start, int16& count, rrvector& values);
bool getintegers(const strings& words, int n, int start, int16& count, irrvector& values);
void real2rational(real x, int32& p, int32& q);
int16 getinteger(valuetype v, std::string_view word, std::string_view context);
void getrational(valuetype v, std::string_view word, int16& p, int16& q, std::string_view context);
real getreal(valuetype v, std::string_view word, std::string_view context);
int16 li2i(int32 n);
int16 ndecimals(bool exact, int mindigits, real x);

// ---- strings, small sets, heap reports -----------------------------------------------------
inline bool isblankchar(char ch) {
  return ch == ' ' || ch == '\t' || static_cast<unsigned char>(ch) == 0xCA;
}
// 1-based positions of the first and last non-blank characters; 0, 0 when none.
void nonblankbounds(std::string_view s, int16& first, int16& last);
std::string trimblanks(std::string_view s);
sstring tosstring(std::string_view s);
std::string blanks(int n);
bool samestring(std::string_view a, std::string_view b);
// Whether a and b hold the same letters, upper and lower case alike (ASCII
// letters only; every other byte must be equal): for the words of a yes/no
// answer and the flag words of a switch, never for names.
bool sameword(std::string_view a, std::string_view b);
bool inlist(std::string_view word, const strings& list, int n, int16& pos);
void string2strings(std::string_view s, int len, strings& words, int16& n);

void BSet(bitset& s, int k);
bool BTst(bitset s, int k);
bitset BAnd(bitset a, bitset b);
bitset BOr(bitset a, bitset b);
bool BSub(bitset a, bitset b);
void BSet2(longint2& s, int e);
bool BTst2(const longint2& s, int e);
bool BSub2(const longint2& a, const longint2& b);
void BClear2(longint2& s);

inline int32 heaptotal = 0;
void heapallocated(std::string_view name, int32 bytes);
void heapdisposed(std::string_view name, int32 bytes);

// Takes one zeroed block of `count` plain records from the heap, reported to
// the heap monitor under `name`; a failure is the out-of-memory report.
template <class T>
T* allocblock(std::size_t count, const char* name) {
  static_assert(std::is_trivially_copyable_v<T>, "large tables are plain records");
  void* p = zeroedblock(count * sizeof(T));
  if (!p) runtimeerror(rtoutofmemory);
  heapallocated(name, static_cast<int32>(count * sizeof(T)));
  return static_cast<T*>(p);
}

template <class T>
void releaseblock(T*& p, std::size_t count, const char* name) {
  releasezeroedblock(p, count * sizeof(T));
  p = nullptr;
  heapdisposed(name, static_cast<int32>(count * sizeof(T)));
}

// ---- preferences and files by name ----------------------------------------------------------
// "pg-" for this program's banner, "px-" for the drawing program's, else "":
// the prefix of the preferences file and of the log.
std::string bannerprefix();
void readprefs();
// The flag of a keyword line: word 2 when it is "yes", "no" or "ask" in any
// case (last 2), else yes (last 1); values start at word last + 1.
void controlflag(const strings& words, int n, controlboolean& flag, int16& last);
// The flag that a word names: "yes", "no" or "ask" in any case. False for
// any other word.
bool flagword(std::string_view word, controlboolean& flag);
// `outputs`: the suffix also names the run's output files (the script suffix).
void promptdatafile(std::string_view prefix, sstring& suffix, std::string_view what, textfile& f,
                    std::string& name, bool outputs = false);
void rewritefile(std::string_view prefix, std::string_view suffix, textfile& f, std::string& name);
// Refuses a file-name suffix that would leave the current folder or make two of
// the run's output names equal; returns the reason, empty when it is fine.
std::string badsuffix(std::string_view suffix, bool outputs);
// prefix + suffix (cut to 20 characters) + ".txt": every file the run opens or
// creates by name is named so.
std::string filenameof(std::string_view prefix, std::string_view suffix);
// What follows the script suffix in the names of the run's four output files,
// in the order they are created.
inline constexpr std::string_view outputparts[4] = {"-o", "-px", "-ic", "-it"};
// The script suffix that named the output files; empty until they are created
// (and in the least-squares run, whose outputs are named otherwise).
inline sstring outputsuffix;
// Whether `name` is one of the run's own outputs: the log, or an output file
// named after `suffix` (none when it is empty). Such a name is never read.
bool isoutputname(std::string_view suffix, std::string_view name);
// Why the data file `name` may not be read while the outputs are named after
// `suffix`; empty when it may. With `outputs` the suffix is the script's
// own and the outputs are still to be created: they must also miss the
// dataset that the preferences name, which is read only later.
std::string outputclash(std::string_view suffix, std::string_view name, bool outputs);

}  // namespace pg
