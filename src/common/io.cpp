// Output channels, line building, the error routine and the kill answer.
#include "common/io.hpp"

#include <algorithm>
#include <cctype>

namespace pg {

namespace {

// Any count other than 0 or 1, including a negative one, gives two line ends.
const char* lineends(int n) {
  if (n == 0) return "";
  if (n == 1) return "\n";
  return "\n\n";
}

// A text of n characters would take the line past its characters in use.
bool pastmark(const std::string& line, std::size_t n) {
  // An empty line is never past the mark, so the first text always goes in. A line of 240
  // characters taking 11 more passes a mark of 250.
  return !line.empty() && line.size() + n > static_cast<std::size_t>(linemark);
}

}  // namespace

// Channels 2 to 5 have their own files. Channel 6 and any other number fall to pxfile, which
// matches mpx being bit 6.
textfile& channelfile(int channel) {
  switch (channel) {
    case 2: return outfile;
    case 3: return logfile;
    case 4: return icfile;
    case 5: return itfile;
    default: return pxfile;
  }
}

// Text longer than 255 characters is cut to 255. Masking with outchannels means a channel that is
// not open is skipped silently.
void putstr(int before, std::string_view text, int after, bitset mask) {
  std::string_view t = text.size() > 255 ? text.substr(0, 255) : text;
  bitset eff = mask & outchannels;
  if (eff == 0) return;
  const char* pre = lineends(before);
  const char* post = lineends(after);
  if (eff & mconsole) {
    conwrite(pre);
    // With dontwrap, an over-long line is cut and "#" marks the cut. For example, pagewidth 80
    // gives w = 78, so a 100-character text shows 78 characters and then "#".
    int w = prefs.pagewidth - 2;
    if (prefs.dontwrap && static_cast<int>(t.size()) > w) {
      conwrite(t.substr(0, static_cast<std::size_t>(w)));
      conwrite("#");
    } else {
      conwrite(t);
    }
    conwrite(post);
  }
  if (eff & mtext) bombout("putstr", "TE not impemented yet", yourfault);
  // Bit ch of the mask is channel ch, so mout (4) through mpx (64) are channels 2 to 6. Files from
  // channel 3 up are flushed after each write; outfile is not.
  for (int ch = 2; ch <= 6; ++ch) {
    if (!(eff & (1u << ch))) continue;
    textfile& f = channelfile(ch);
    f.write(pre);
    f.write(t);
    f.write(post);
    if (ch >= 3) f.flush();
  }
}

void putwrapped(std::string text, bitset mask, bool whole) {
  const std::size_t width = static_cast<std::size_t>(prefs.pagewidth - 2);
  while (text.size() > width) {
    std::size_t cut = 0;
    // Takes the last ", " or ": " that starts at index 5 or later and lies inside the width. The
    // cut falls after the mark, and the blank that follows is skipped. With width 78 and ", " at
    // index 60, the first line is 61 characters and the rest resumes at index 62.
    for (std::size_t i = 5; i < width && i + 1 < text.size(); ++i)
      if ((text[i] == ',' || text[i] == ':') && text[i + 1] == ' ') cut = i + 1;
    std::size_t skip = 1;  // the blank after the break
    if (cut == 0 && whole) {
      // past the indentation of a continued piece, so that each piece is shorter
      const std::size_t blank = text.rfind(' ', width);
      // If no blank lies at position 5 or later, the piece is cut hard at the width and no
      // character is skipped.
      cut = blank != std::string::npos && blank >= 5 ? blank : width;
      skip = blank != std::string::npos && blank >= 5 ? 1 : 0;
    }
    // Without `whole`, a piece with no ", " or ": " break is written as one line even if it is too
    // long.
    if (cut == 0) break;
    putstr(0, text.substr(0, cut), 1, mask);
    // The four-blank indent counts towards the width of the next round.
    text = "    " + text.substr(cut + skip);
  }
  putstr(0, text, 1, mask);
}

// The files always get the line unchanged; only the console copy may be wrapped.
void putuncut(const std::string& text, bitset mask) {
  putstr(0, text, 1, mask & ~mconsole);
  if (!(mask & mconsole)) return;
  if (prefs.dontwrap)
    putwrapped(text, mconsole, true);
  else
    putstr(0, text, 1, mconsole);
}

bool lineclosed(const std::string& line) { return !line.empty() && static_cast<unsigned char>(line.back()) == 0xA4; }

bool linetakes(const std::string& line, std::size_t n, int width) {
  const std::size_t w = static_cast<std::size_t>(width < 0 ? -width : width);
  // A negative width means left-justified, so its size is used. The field takes whichever is
  // wider, the text or the width.
  return !lineclosed(line) && !pastmark(line, n) && line.size() + std::max(n, w) <= static_cast<std::size_t>(linelen);
}

void addtoline(std::string_view text, int width, std::string& line) {
  if (lineclosed(line)) return;
  // Once the mark would be passed, 0xA4 is appended instead of the text. That closes the line, and
  // every later call returns at once.
  if (pastmark(line, text.size())) {
    line.push_back(static_cast<char>(0xA4));
  } else {
    std::size_t w = static_cast<std::size_t>(width < 0 ? -width : width);
    // A positive width pads on the left and a negative width pads on the right. For example, "12"
    // in width 5 gives "   12", and in width -5 gives "12   ".
    if (width > 0 && text.size() < w) line.append(w - text.size(), ' ');
    line.append(text);
    if (width < 0 && text.size() < w) line.append(w - text.size(), ' ');
  }
  // Keeps the line at no more than linelen characters, whatever was appended.
  if (line.size() > static_cast<std::size_t>(linelen)) line.resize(linelen);
}

namespace {
// Whether a character ends a word, a number or a mark (such as "-", "+",
// "*", "<>") that a value written next to it would run into.
bool endsvalue(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) != 0 || std::string_view(".)]+-*?%<>").find(c) != std::string_view::npos;
}
}  // namespace

bool setapart(const std::string& line, std::size_t n, int width) {
  const std::size_t w = static_cast<std::size_t>(width < 0 ? -width : width);
  // A width of 0 never sets a number off. When n < w the field's own padding already separates the
  // values. For example, "-12.5" in width 5 after "abc" is added as " -12.5".
  return w > 0 && n >= w && !line.empty() && endsvalue(line.back());
}

void addnumbertoline(std::string_view text, int width, std::string& line) {
  // A text that starts with a blank is already set off.
  if (!text.empty() && !isblankchar(text.front()) && setapart(line, text.size(), width)) {
    std::string spaced(" ");
    spaced.append(text);
    addtoline(spaced, width, line);
    return;
  }
  addtoline(text, width, line);
}

void addrealtoline(int digits, bool fixed, int width, std::string& line, real x) {
  addnumbertoline(realstring(digits, fixed, x), width, line);
}

void addwholetoline(int width, std::string& line, real x) { addnumbertoline(wholestring(x), width, line); }

// ---- error routine ---------------------------------------------------------------

[[noreturn]] void bombout(std::string_view procname, std::string_view message, faulttype fault) {
  // A stop while a data file is read word by word says first where the reader stood.
  if (const std::string place = readplaceline(message); !place.empty()) contextline(place);
  // The message sits between blank lines. For myfault it also asks for a report to
  // maintainercontact.
  std::string block = "\n\n BOMBED in ";
  block.append(procname);
  block.append(" : ");
  block.append(message);
  block.append("\n\n");
  if (fault == myfault) {
    block.append("\n===This shouldn't have happened...===\nPlease notify KW at \"");
    block.append(maintainercontact);
    block.append("\"\nwith full details, relevant files etc etc\n\n");
  }
  // outchannels is copied before it is cleared. The console waits for return before the files are
  // closed.
  bitset open = outchannels;
  if (open & mconsole) {
    conwrite(block);
    conwrite("\nhit return to exit program\n");
    std::string answer;
    conreadline(answer);  // the answer is ignored; end of input simply ends
  }
  if (open & mout) outfile.write(block);
  if (open & mlog) logfile.write(block);
  for (int ch = 2; ch <= 6; ++ch)
    if (open & (1u << ch)) channelfile(ch).close();
  // After this, putstr writes nothing, even from code that catches the throw.
  outchannels = 0;
  conflush();
  std::string what(procname);
  what.append(" : ");
  what.append(message);
  // Ends the run with status 1 through the ProgramEnd exception, which carries procname : message.
  throw ProgramEnd{1, what};
}

bool iskill(std::string_view answer) {
  if (answer.size() < 4) return false;
  int16 first, last;
  nonblankbounds(answer, first, last);
  if (last < 4) return false;
  // The trimmed answer must be exactly "kill" in lower case. For example, "  kill " gives first 3
  // and last 6, so the substring is "kill"; "KILL" does not match.
  return answer.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1)) ==
         "kill";
}

[[noreturn]] void killrun() {
  bitset open = outchannels;
  if (open & mconsole) conwrite("\nrun killed\n");
  for (int ch = 2; ch <= 6; ++ch) {
    if (!(open & (1u << ch))) continue;
    textfile& f = channelfile(ch);
    f.write("\r\r***\xCArun killed ***");
    f.close();
  }
  outchannels = 0;
  conflush();
  // A kill ends with status 0, unlike bombout.
  throw ProgramEnd{0, "run killed"};
}

// ---- strings, small sets, heap reports --------------------------------------------------

void nonblankbounds(std::string_view s, int16& first, int16& last) {
  first = 0;
  last = 0;
  // Positions are 1-based. For example, "  ab " gives first 3 and last 4; an all-blank string
  // gives 0 and 0.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!isblankchar(s[i])) {
      if (first == 0) first = static_cast<int16>(i + 1);
      last = static_cast<int16>(i + 1);
    }
  }
}

std::string trimblanks(std::string_view s) {
  int16 first, last;
  nonblankbounds(s, first, last);
  if (first == 0) return std::string();
  return std::string(s.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1)));
}

sstring tosstring(std::string_view s) { return sstring(s); }

std::string blanks(int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string(); }

// Blanks at either end are ignored; inner blanks and letter case must match.
bool samestring(std::string_view a, std::string_view b) { return trimblanks(a) == trimblanks(b); }

bool sameword(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool inlist(std::string_view word, const strings& list, int n, int16& pos) {
  // Both as names: their first 20 characters.
  const sstring w(word);
  // The first match wins, and at most maxwords entries are scanned even if n is larger.
  for (int i = 1; i <= n && i <= maxwords; ++i) {
    if (sstring(list[i]) == w) {
      pos = static_cast<int16>(i);
      return true;
    }
  }
  pos = 0;
  return false;
}

void string2strings(std::string_view s, int len, strings& words, int16& n) {
  // len is clipped to the string's length, and a negative len yields no words. Words are stored
  // from index 1, and the entries after n are cleared.
  if (len > static_cast<int>(s.size())) len = static_cast<int>(s.size());
  n = 0;
  std::size_t i = 0, end = static_cast<std::size_t>(len < 0 ? 0 : len);
  while (i < end) {
    if (isblankchar(s[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < end && !isblankchar(s[j])) ++j;
    std::string_view word = s.substr(i, j - i);
    // A word beyond maxwords stops the run, naming its first 20 characters.
    if (n == maxwords) {
      std::string msg = "too many \"";
      msg.append(word.substr(0, 20));
      msg.append("\"");
      bombout("string2strings", msg, yourfault);
    }
    ++n;
    words[n] = word;
    i = j;
  }
  for (int k = n + 1; k <= maxwords; ++k) words[k].clear();
}

void BSet(bitset& s, int k) {
  // BSet checks k against 0..maxbit, while BTst does no check.
  if (k < 0 || k > maxbit) bombout("BSet", "out of range", yourfault);
  s |= bitmask[k];
}

bool BTst(bitset s, int k) { return (s & bitmask[k]) == bitmask[k]; }

bitset BAnd(bitset a, bitset b) { return a & b; }
bitset BOr(bitset a, bitset b) { return a | b; }

bool BSub(bitset a, bitset b) {
  if (a == b || a == 0) return true;
  // If a is a subset of b, then a is no larger than b as an unsigned number. So b < a rules out a
  // subset: for example, a = 5 and b = 3 gives false.
  if (b == 0 || b < a) return false;
  return (a & b) == a;
}

namespace {
// The word of element e of a set, and its bit there.
int setword(int e) { return e <= 30 ? 0 : (e - 1) / 30; }
}  // namespace

void BSet2(longint2& s, int e) {
  if (e > maxsetelement) bombout("BSet2", "out of range", yourfault);
  // Elements 1 to 30 go to word 0 as bits 1 to 30, and 31 to 60 go to word 1 as bits 1 to 30.
  // Element 30 stays in word 0 and element 31 becomes bit 1 of word 1.
  const int k = setword(e);
  BSet(s.w[k], e - 30 * k);
}

bool BTst2(const longint2& s, int e) {
  if (e > maxsetelement) bombout("BTst2", "out of range", yourfault);
  const int k = setword(e);
  return BTst(s.w[k], e - 30 * k);
}

// a is a subset of b word by word (so an empty a, or one equal to b, is one,
// and a non-empty a is not a subset of an empty b).
bool BSub2(const longint2& a, const longint2& b) {
  for (int k = 0; k < setwords; ++k)
    if ((a.w[k] & b.w[k]) != a.w[k]) return false;
  return true;
}

void BClear2(longint2& s) {
  for (std::uint32_t& w : s.w) w = 0;
}

namespace {
// The kilobytes are rounded half to even: 1536 bytes gives 2, and 2560 bytes also gives 2.
std::string kbytes(int32 bytes) { return std::to_string(roundtolong(static_cast<real>(bytes) / 1024.0L)); }
}  // namespace

void heapallocated(std::string_view name, int32 bytes) {
  // heaptotal is kept even when monitoring is off, so a later report shows the true total.
  heaptotal += bytes;
  if (!prefs.monitorheap) return;
  std::string s = "space allocated for ";
  s.append(name);
  s += " is " + kbytes(bytes) + "k; " + ", heap now " + kbytes(heaptotal) + "k\n";
  conwrite(s);
}

void heapdisposed(std::string_view name, int32 bytes) {
  heaptotal -= bytes;
  if (!prefs.monitorheap) return;
  std::string s = "space disposed for ";
  s.append(name);
  s += "; heap size now " + kbytes(heaptotal) + "k\n";
  conwrite(s);
}

}  // namespace pg
