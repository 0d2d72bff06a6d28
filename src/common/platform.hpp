// Thin platform layer: text files and the console, the run-time error report,
// floating-point traps, the clock and the end of the process.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace pg {

// Thrown to end the program: the error routine, the kill answer and the
// run-time error report have written their output and closed the files when
// it is thrown; main returns `status`. Unit tests catch it.
struct ProgramEnd {
  int status;
  std::string what;  // the error routine's context and message, for tests
};

// Run-time error codes.
enum runtimecode : int {
  rtfilenotfound = 2,
  rtpathnotfound = 3,
  rttoomanyfiles = 4,
  rtaccessdenied = 5,
  rtreaderror = 100,
  rtwriteerror = 101,
  rtfilenotopen = 103,
  rtnotinput = 104,
  rtnotoutput = 105,
  rtbadnumeric = 106,
  rtdivbyzero = 200,
  rtoutofmemory = 203,
  rtoverflow = 205,
  rtinvalidop = 207,
};

// "Runtime error " + code on standard error, output files flushed and closed,
// then the program ends with the code as exit status. Never returns.
// A floating-point code (200, 205, 207) is preceded by the trap note, when
// one is set, as the trap's own report is.
[[noreturn]] void runtimeerror(int code);
// The same, preceded by one line naming what failed and where, e.g.
// `pg-ds5jd.txt line 14: "-3935,00" is not a number (H of jd)`.
[[noreturn]] void runtimeerror(int code, std::string_view context);

// A zeroed block of `bytes` straight from the system's pages (null if there is
// none): large tables are zero by construction and most of their rows are never
// touched, so the pages cost nothing until used, where a heap block would be
// cleared byte by byte. Given back with `releasezeroedblock` and the same size.
void* zeroedblock(std::size_t bytes);
void releasezeroedblock(void* p, std::size_t bytes);

// A context line on standard error (standard output flushed first): the
// line of every report that says what failed and where.
void contextline(std::string_view line);
// Where in a data file: "pg-ds5jd.txt line 14", the head of the context line
// of a report about a line of a file.
std::string lineplace(const std::string& file, long line);

// What the program is computing, for the report of a floating-point trap:
// one line ("while computing the activities of ss", optionally followed
// by " at P = 8 kbar, T = 873 K") written before "Runtime error N". A note
// is set for its scope and the one it replaced comes back at its end, so
// notes nest; set them at coarse points (a step, a phase, a point, one
// evaluation of the activities), never per Gibbs energy or per term. The text is kept in a fixed buffer, cut at 200 bytes,
// so that the trap handler needs neither the heap nor stdio.
class trapnote {
 public:
  explicit trapnote(std::string_view text);
  trapnote(std::string_view text, long double p, long double t);
  ~trapnote();
  trapnote(const trapnote&) = delete;
  trapnote& operator=(const trapnote&) = delete;
  // The point the note names from now on (P in kbar, T in K).
  void at(long double p, long double t);
  // The text from now on, `lead` followed by `subject`: for a note that names
  // each item of a loop in turn at the cost of two short copies, where a note
  // per item would save and restore the whole state each time.
  void say(std::string_view lead, std::string_view subject);

  struct state {
    char text[208];
    bool haspt;
    long double p, t;
  };

 private:
  state saved_;
};
// The line the trap report writes for the note in force ("" when none),
// without its line end.
std::string trapnoteline();

// The text of a note put together from pieces without the heap, for notes
// set in loops: notetext() << "while computing the activities of " << name.
// Cut at the note's 200 bytes.
class notetext {
 public:
  notetext& operator<<(std::string_view s);
  notetext& operator<<(long n);
  std::string_view view() const { return std::string_view(s_, n_); }
  operator std::string_view() const { return view(); }

 private:
  char s_[200];
  std::size_t n_ = 0;
};
// The code for an errno of a failed open, read (reading = true) or write.
int errnocode(int err, bool reading);

// A sequential text file. Lines may end with LF, CR LF or CR; a UTF-8
// byte-order mark at the start of the file is skipped.
class textfile {
 public:
  textfile() = default;
  textfile(const textfile&) = delete;
  textfile& operator=(const textfile&) = delete;
  ~textfile();

  // Tested operations: false when the file cannot be opened.
  bool openread(const std::string& name);
  bool openappend(const std::string& name);  // never creates the file
  // Checked operation: a failure is a run-time error.
  void rewrite(const std::string& name);
  // A file written whole or not at all: it is written under a temporary name
  // in the current folder, and commit flushes and closes it, checking both,
  // and renames it onto `name`, which replaces an older file in one step.
  // Every failure (create, write, flush, close, rename) removes the
  // temporary file and leaves an older file untouched before the run-time
  // error report; so does close, or the end of the program, before commit.
  void rewriteatomic(const std::string& name);
  void commit();

  bool isopen() const { return f_ != nullptr; }
  const std::string& name() const { return name_; }
  // The number of lines read since the file was opened (the line last read).
  long lineno() const { return lineno_; }

  // Reads one line without its end; false at end of file (nothing read).
  // A read error is a run-time error. Lines are not cut here.
  bool readline(std::string& line);
  bool eof();

  void write(std::string_view s);  // checked
  void newline() { write("\n"); }
  void flush();                    // checked
  void close();                    // checked; closing a closed file does nothing

 private:
  // The error report, after the temporary file of a file written whole is gone.
  // `err` is the errno of the failure.
  [[noreturn]] void fail(int err, std::string_view what = "written");
  void discardtemp();

  std::FILE* f_ = nullptr;
  std::string name_;
  std::string temp_;  // the temporary name while a file written whole is open
  bool skiplf_ = false;  // a CR ended the last line: a following LF belongs to it
  bool writing_ = false;
  long lineno_ = 0;
};

// The place of a reader that takes a data file word by word (the a-x file,
// the words of the experiments file), for the stops of the error routine
// while it reads: such a stop is preceded by the context line
// `pg-axex.txt line 12: ` + the stop's message, followed by what the line
// holds in brackets when the reader names it ("(experiment 2)"). A place is
// in force for its scope and the one it replaced comes back at its end; it
// starts at line 0 (no context line) until readplaceat names a line.
class readplace {
 public:
  explicit readplace(const textfile& f);
  // A place in a file read before and closed, by its name: for a stop of a
  // later calculation whose cause stands on a line of that file.
  explicit readplace(std::string_view filename);
  ~readplace();
  readplace(const readplace&) = delete;
  readplace& operator=(const readplace&) = delete;

 private:
  const textfile* savedfile_;
  std::string savedname_;
  long savedline_;
  std::string savedsubject_;
};
// The line the reader of the place in force stands at from now on (0: none),
// and what that line holds.
void readplaceat(long line);
void readplaceat(long line, std::string_view subject);
// The context line of a stop with `message` at the place in force; "" when
// no place names a line.
std::string readplaceline(std::string_view message);

// The console: standard output (buffered, flushed before every read) and
// standard input.
void conwrite(std::string_view s);
void conflush();
// One line of standard input without its end; false at end of input. A
// UTF-8 byte-order mark at the start of the input is skipped.
bool conreadline(std::string& line);

// Files the run-time error report closes: registered while open for writing.
void registeroutput(textfile* f);
void unregisteroutput(textfile* f);
void closeoutputsquietly();

// The context line of a file that cannot be opened, created or written:
// `pg-log.txt: cannot be created (it is a folder)`; `what` is "opened",
// "created" or "written", `code` the run-time error code and `err` the
// system's errno, which gives the reason where it is known (else the code).
std::string filefailline(const std::string& name, std::string_view what, int code, int err = 0);

// Enables the traps for invalid operation, division by zero and overflow and
// installs the report for them.
void enablefptraps();

struct clockreading {
  int year, month, day, weekday;  // month 1..12, weekday 0 = Sunday
  int hour, minute, second, millisecond;
};
clockreading readclock();

}  // namespace pg
