// Reading a text file as a stream of numbers, the way the data files are
// laid out: a number may stand anywhere after blanks and line ends, while
// texts (the rest of a line, a line of words) are taken line by line.
//
// The reader is either inside a line it has fetched (`have`, the next
// character at `pos`) or at the start of a line not yet fetched.
#pragma once

#include <string>
#include <string_view>

#include "common/pgglobal.hpp"

namespace pg {

struct decimalnumber;

struct textreader {
  textfile* f = nullptr;
  std::string line;
  std::size_t pos = 0;
  bool have = false;

  // What the next numbers are ("H of jd"), named by the report of a number
  // that cannot be read; empty when the caller does not say.
  std::string what;

  // A word starting "%" and the rest of its line are a comment: token
  // passes over it, and wordline over a line that holds only a comment.
  bool comments = false;

  explicit textreader(textfile& file) : f(&file) {}

  // Opens the file again by its name and starts at its first line.
  void rewind();
  // Moves to the start of the next line (past the current one, or past the
  // next whole line when none is fetched).
  void readln();
  void skiplines(int n);
  // The rest of the current line (or the next whole line); then the next line.
  std::string readlinetext();
  // The rest of the current line (or of the next line when none is fetched);
  // the reader stays at its end, so a readln follows to leave it.
  std::string restofline();
  // The rest of the current line (or the next line) as words, a word starting
  // "%" dropping itself and the rest; then the next line. The end of the file
  // stops the run as a failed word-line read does.
  void wordline(strings& words, int16& n);
  // The number of words on the next line that holds any (the rest of the
  // current line, or the lines that follow, blank and comment lines passed
  // over), counted up to a word starting "%"; the reader stands before the
  // first of them, so that numbers read next come from that line alone. The
  // end of the file is a read error, as where a number is expected.
  int wordsonline();
  // The next blank-delimited token, across line ends; the end of the file is
  // a read error.
  std::string_view token();
  // A real or an integer; a token of any other form is an invalid numeric
  // format (run-time error).
  real readreal();
  // A whole number however it is written ("5", "5.0", "5e0"), from -32768
  // to 32767; a value with a fraction is an invalid numeric format.
  int16 readint();
  // The token last read (by token, readreal or readint), as written; valid
  // until the reader moves to another line.
  std::string_view lastword() const { return std::string_view(line).substr(tokstart, toklen); }

  // A real: [sign] digits [. digits] [e [sign] digits], of any length; its
  // value is the number's however it is written (decimalvalue), as every
  // word the program reads gives it.
  static bool parsereal(std::string_view t, real& x);
  // The same word as written: its sign and decimal number (digits, power of
  // ten and decimals written); false where parsereal is.
  static bool parsedecimal(std::string_view t, bool& neg, decimalnumber& d);
  // A number word as a message quotes it: as written when it holds at most
  // 20 characters, else spelled short by the digits that make its value
  // ("1.000000000000000000e+12" is "1e12"), at most 27 characters.
  static std::string spelling(std::string_view t);

  // The run-time error report of a number that cannot be read: the context
  // line names the file, the line and the word (or the end of the file).
  [[noreturn]] void badnumber(int code, std::string_view word, std::string_view kind) const;

 private:
  std::size_t tokstart = 0, toklen = 0;
};

// A number word kept as it was read, for a file that writes it back: the word
// itself, or one of more than 20 characters spelled short by the digits that
// make its value (textreader::spelling), which reads back as the same value.
struct keptword {
  char text[28];
  void set(std::string_view written);
  void clear() { text[0] = '\0'; }
  std::string_view view() const { return text; }
};

}  // namespace pg
