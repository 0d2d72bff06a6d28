// Console prompts and reading word lines from text files.
#include "common/io.hpp"

namespace pg {

// A word as a message names it: whole up to 20 characters, longer ones cut
// there and marked with an ellipsis.
std::string shownword(std::string_view w) {
  if (w.size() <= static_cast<std::size_t>(sslen)) return std::string(w);
  return std::string(w.substr(0, sslen)) + "\xC9";
}

// "w" or "w1 ... w2": the first and last of some words left out.
std::string spantext(int count, std::string_view first, std::string_view last) {
  return count == 1 ? shownword(first) : shownword(first) + " ... " + shownword(last);
}

std::string notusedtext(std::string_view given, int use, int total, std::string_view first, std::string_view last) {
  return std::string(given) + ", more than " + wholestring(use) + " : " + wholestring(total - use) + " not used, " +
         spantext(total - use, first, last);
}

namespace {

// Reads one console line, keeping at most 255 characters. False at end of input.
bool readconsole(std::string& line) {
  if (!conreadline(line)) return false;
  if (line.size() > 255) line.resize(255);
  return true;
}

std::string echoof(const strings& words, int n) {
  if (n == 0) return "(nothing input)";
  if (n == 1) return words[1].str();
  std::string e = " ";
  for (int k = 1; k <= n; ++k) {
    e.append(words[k].view());
    e.push_back(' ');
  }
  // The echo is cut at 255 characters; where that would cut the last word
  // (an answer of 255 characters), the leading blank goes instead.
  if (e.size() > linelen + 1) e.erase(0, 1);
  if (e.size() > linelen) e.resize(linelen);
  return e;
}

// The words of s: how many, and the first and the last.
struct wordspan {
  int count = 0;
  std::string_view first, last;
};
wordspan wordsof(std::string_view s) {
  wordspan span;
  std::size_t i = 0;
  while (i < s.size()) {
    if (isblankchar(s[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && !isblankchar(s[j])) ++j;
    if (++span.count == 1) span.first = s.substr(i, j - i);
    span.last = s.substr(i, j - i);
    i = j;
  }
  return span;
}

// The answer of a yes/no question without its blanks; a failed read is a
// run-time error unless the question may go unanswered.
bool yesnoline(std::string_view question, std::string& answer, bool eofok) {
  putstr(0, std::string(question) + " ? ", 0, mconsole | mlog);
  if (!readconsole(answer)) {
    if (eofok) return false;
    runtimeerror(rtreaderror);
  }
  return true;
}

}  // namespace

std::string prstrings(strings& words, int16& n) {
  std::string line;
  if (!conreadline(line)) bombout("read in prstrings", "problems reading", yourfault);
  std::string kept;
  kept.reserve(line.size());
  for (char ch : line) {
    if (ch == '\b') {
      if (!kept.empty()) kept.pop_back();
    } else {
      kept.push_back(ch);
    }
  }
  // An answer holds 255 characters: a longer one is cut before the word that
  // runs past them, so that no number is read cut short.
  std::string dropped;
  if (kept.size() > linelen) {
    std::size_t cut = linelen;
    if (!isblankchar(kept[cut]))
      while (cut > 0 && !isblankchar(kept[cut - 1])) --cut;
    dropped = kept.substr(cut);
    kept.resize(cut);
  }
  string2strings(kept, static_cast<int>(kept.size()), words, n);
  return dropped;
}

void promptstrings(std::string_view prompt, strings& words, int16& n) {
  putstr(0, std::string(prompt) + " : ", 0, mconsole | mlog);
  const std::string dropped = prstrings(words, n);
  putstr(0, echoof(words, n), 1, mlog);
  if (const wordspan lost = wordsof(dropped); lost.count > 0)
    putstr(0,
           "answer longer than 255 characters : " + wholestring(lost.count) +
               (lost.count == 1 ? " word" : " words") + " not read, " + spantext(lost.count, lost.first, lost.last),
           1, mconsole | mlog);
  if (n == 1 && iskill(words[1])) killrun();
}

void promptword(std::string_view prompt, sstring& word) {
  strings words;
  int16 n;
  promptstrings(prompt, words, n);
  if (n > 0)
    word = words[1];
  else
    word.clear();
}

namespace {

// The loop shared by promptreal and promptinteger: ask until convert() accepts
// the first word, showing the conversion's message as the next prompt. An
// empty answer is asked again, or, with `emptyok`, returns false.
template <class Convert>
bool promptnumber(std::string_view prompt, Convert convert, bool emptyok = false) {
  std::string p(prompt);
  strings words;
  int16 n;
  for (;;) {
    promptstrings(p, words, n);
    if (n == 0) {
      if (emptyok) return false;
      p = " ";
      continue;
    }
    if (iskill(words[1])) killrun();
    std::string message;
    if (convert(words[1], message)) return true;
    p = message;
  }
}

}  // namespace

void promptreal(std::string_view prompt, real& x) {
  promptnumber(prompt, [&](std::string_view w, std::string& m) { return word2real(w, x, m); });
}

real prompttemperature(std::string_view prompt) {
  real t;
  promptreal(prompt, t);
  while (!(t + kelvin > 0)) promptreal("T must be above -273\xA1" "C : try again", t);
  return t;
}

real promptpressure(std::string_view prompt, bool fluids) {
  real p;
  promptreal(prompt, p);
  while (fluids && !(p > 0)) promptreal("P must be above 0 for H2O and CO2 : try again", p);
  return p;
}

void promptinteger(std::string_view prompt, int16& i) {
  promptnumber(prompt, [&](std::string_view w, std::string& m) { return word2int(w, i, m); });
}

bool promptintegerorempty(std::string_view prompt, int16& i) {
  return promptnumber(prompt, [&](std::string_view w, std::string& m) { return word2int(w, i, m); }, true);
}

int16 promptcode(std::string_view prompt, int16 lo, int16 hi) {
  int16 code = 0;
  promptnumber(prompt, [&](std::string_view w, std::string& m) {
    if (!word2int(w, code, m)) return false;
    if (code >= lo && code <= hi) return true;
    m = sstring(w).str() + " not from " + wholestring(lo) + " to " + wholestring(hi) + ": replace with";
    return false;
  });
  return code;
}

namespace {

// promptreals; when the caller uses the first `use` values (0: all it
// asked for, without a word), more words typed get a line saying how many
// were typed and which are not used.
void readreals(std::string_view prompt, real* values, int capacity, int16& n, int use) {
  // Words gathered over several lines; at most 220 are kept.
  strings all;
  int16 total = 0;
  strings words;
  int16 m;
  promptstrings(prompt, words, m);
  for (int k = 1; k <= m; ++k) all[++total] = words[k];
  if (n <= 0) n = m;
  while (n > 0 && total < n) {
    promptstrings(" ", words, m);
    for (int k = 1; k <= m && total < maxwords; ++k) all[++total] = words[k];
  }
  if (n == 0) return;
  for (int k = 1; k <= total; ++k)
    if (iskill(all[k])) killrun();
  if (use > 0 && total > use)
    putstr(0, notusedtext(wholestring(total) + " values typed", use, total, all[use + 1].view(), all[total].view()), 1,
           mconsole | mlog);
  // A list longer than the capacity is cut to its first values.
  if (n > capacity) n = static_cast<int16>(capacity);
  for (int e = 1; e <= n; ++e) {
    std::string message;
    real x;
    wordstr w = all[e];
    while (!word2real(w, x, message)) {
      std::string p = message.empty() ? std::string(" ") : message;
      promptstrings(p, words, m);
      if (m == 0) {
        w.clear();
        continue;
      }
      if (iskill(words[1])) killrun();
      w = words[1];
    }
    values[e] = x;
  }
}

}  // namespace

void promptreals(std::string_view prompt, rrvector& values, int16& n) {
  readreals(prompt, values.data(), maxreals, n, 0);
}

void promptreals(std::string_view prompt, real* values, int capacity, int16& n) {
  readreals(prompt, values, capacity, n, 0);
}

void promptreals(std::string_view prompt, rrvector& values, int16& n, int use) {
  readreals(prompt, values.data(), maxreals, n, use);
}

void promptlist(std::string_view prompt, rrvector& values, int16& n) {
  n = 0;
  promptreals(prompt, values, n, maxreals);
}

namespace {

bool queryimpl(std::string_view question, bool eofok) {
  std::string answer;
  if (!yesnoline(question, answer, eofok)) return true;
  if (answer == "?") {
    putstr(1, "you are on your own...", 2, mconsole | mlog);
    if (!yesnoline(question, answer, eofok)) return true;
  }
  std::string a = trimblanks(answer);
  bool y = a.empty() || sameword(a, "yes") || sameword(a, "y") || a == "1";
  putstr(0, y ? "yes" : "no", 1, mlog);
  if (iskill(answer)) killrun();
  return y;
}

}  // namespace

bool query(std::string_view question) { return queryimpl(question, false); }

// The closing question: the answer may be missing at the end of input.
bool queryorend(std::string_view question) { return queryimpl(question, true); }

void promptcontrol(std::string_view question, controlboolean& sw) {
  if (sw != ask) return;
  std::string answer;
  yesnoline(question, answer, false);
  std::string a = trimblanks(answer);
  // The words in any case: "Y" and "OK" are yes too.
  bool y = a.empty() || sameword(a, "yes") || sameword(a, "y") || a == "1" || sameword(a, "ok");
  putstr(0, y ? "yes" : "no", 1, mlog);
  if (iskill(answer)) killrun();
  sw = y ? yes : no;
}

void checkwordlength(const textfile& f, std::string_view word) {
  if (word.size() <= wordstr::capacity()) return;
  bombout("reading",
          lineplace(f.name(), f.lineno()) + ": a word of " + wholestring(static_cast<real>(word.size())) +
              " characters, more than the " + wholestring(static_cast<real>(wordstr::capacity())) +
              " a word holds: " + shownword(word),
          yourfault);
}

void filewords(const textfile& f, std::string_view line, strings& words, int16& n) {
  // A line is read whole, however long: only a word or a count of words
  // that a word list cannot hold stops the run.
  const std::string place = lineplace(f.name(), f.lineno()) + ": ";
  int count = 0;
  for (std::size_t i = 0; i < line.size();) {
    if (isblankchar(line[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < line.size() && !isblankchar(line[j])) ++j;
    const std::string_view word = line.substr(i, j - i);
    checkwordlength(f, word);
    if (++count > maxwords)
      bombout("reading", place + "more than the " + wholestring(maxwords) + " words a line holds: " + shownword(word),
              yourfault);
    i = j;
  }
  string2strings(line, static_cast<int>(line.size()), words, n);
}

void rstrings(textfile& f, strings& words, int16& n) {
  std::string line;
  if (!f.readline(line)) {
    conwrite("\"" + line + "\"\n");
    bombout("read in rstrings", "problems reading", yourfault);
  }
  filewords(f, line, words, n);
}

void readwords(textfile& f, strings& words, int16& n, bool dropcomment) {
  rstrings(f, words, n);
  if (!dropcomment) return;
  for (int k = 1; k <= n; ++k) {
    if (!words[k].empty() && words[k][0] == '%') {
      n = static_cast<int16>(k - 1);
      return;
    }
  }
}

}  // namespace pg
