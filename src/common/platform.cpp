/*
 * Implements the platform layer: text files over C stdio and POSIX descriptors, console line I/O,
 * runtime errors that print a report and throw ProgramEnd, floating-point traps, zero-filled
 * memory blocks and the local clock. Every file opened for writing joins a list that is never
 * destroyed, so a runtime error can close all output before it throws. trapnote and readplace are
 * scoped: each constructor saves the global note or place in force and its destructor puts it
 * back, so they nest. The floating-point handler writes the current note without the heap, removes
 * a pending temporary file of rewriteatomic and ends the process with the error code.
 */
#include "common/platform.hpp"

#include <cerrno>
#include <cfenv>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace pg {

namespace {
// Never destroyed: global files may still be open when the program's static
// objects are torn down, and their destructors unregister themselves here.
std::vector<textfile*>& outputs() {
  static auto* v = new std::vector<textfile*>;
  return *v;
}
// Set when a console line ended in CR, so that an LF at the start of the next read is taken as the
// rest of that line end.
bool stdinskiplf = false;
bool stdinstarted = false;  // a line of standard input has been read
// Editors that save UTF-8 may begin a file with a byte-order mark; it is
// not part of the first line's text.
void dropbyteordermark(std::string& line) {
  // A line shorter than three bytes simply compares unequal; compare does not throw at position 0.
  if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
}
// The temporary file of a file being written whole, for the floating-point
// report, which ends the process at once.
char pendingtemp[1024] = "";
// The trap note in force (see trapnote).
trapnote::state note{};
// The read place in force (see readplace).
const textfile* placefile = nullptr;
// Read by readplaceline only while placefile is null.
std::string placename;  // the file's name when it is no open textfile
long placeline = 0;
std::string placesubject;

// The longest text a note keeps (the rest of its buffer holds the end).
constexpr std::size_t notecap = 200;
// The terminating NUL that say writes at text + notecap must still lie inside the buffer.
static_assert(notecap < sizeof note.text);

// Appends text, or the decimal digits of u, to [p, end), cut at end. Both
// run in the trap handler: no heap, no stdio.
void appendtext(char*& p, char* end, std::string_view text) {
  for (char ch : text) {
    if (p == end) return;
    *p++ = ch;
  }
}
// Digits are collected least significant first and written in reverse, e.g. 305 gives "503" and
// then "305"; 24 places hold the 20 digits of the largest unsigned long long.
void appendwhole(char*& p, char* end, unsigned long long u) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u > 0);
  while (n > 0 && p < end) *p++ = digits[--n];
}

// Appends v to [p, end) in a short decimal form using only integer and
// long double arithmetic, so that it runs in the trap handler with the traps
// off: fixed with at most 3 decimals for 0.001 <= |v| < 1e12, else d.ddde+N.
void appendnumber(char*& p, char* end, long double v) {
  auto put = [&](char ch) {
    if (p < end) *p++ = ch;
  };
  // Only a NaN compares unequal to itself.
  if (v != v) {
    appendtext(p, end, "nan");
    return;
  }
  if (v < 0) {
    put('-');
    v = -v;
  }
  if (v > 1e4930L) {
    appendtext(p, end, "inf");
    return;
  }
  if (v == 0) {
    put('0');
    return;
  }
  // Rounded to thousandths, e.g. 2.5004 gives milli 2500, written "2" then ".5" after the zeros of
  // "500" are dropped; 12.0 gives frac 0 and just "12".
  if (v >= 1e-3L && v < 1e12L) {
    const auto milli = static_cast<unsigned long long>(v * 1000 + 0.5L);
    appendwhole(p, end, milli / 1000);
    const auto frac = static_cast<unsigned>(milli % 1000);
    if (frac != 0) {
      // three decimals less their trailing zeros
      char decimals[3] = {static_cast<char>('0' + frac / 100), static_cast<char>('0' + frac / 10 % 10),
                          static_cast<char>('0' + frac % 10)};
      std::size_t n = 3;
      while (decimals[n - 1] == '0') --n;
      put('.');
      appendtext(p, end, std::string_view(decimals, n));
    }
    return;
  }
  // Normalised into [1, 10), e.g. 0.000123 becomes 1.23 with e = -4, m = 1230, written "1.230e-4";
  // rounding 9.9996 gives m = 10000, cut to 1000 with e raised, so "1.000e+N".
  int e = 0;
  while (v >= 10) v /= 10, ++e;
  while (v < 1) v *= 10, --e;
  auto m = static_cast<unsigned>(v * 1000 + 0.5L);  // 4 significant digits
  if (m >= 10000) m /= 10, ++e;
  put(static_cast<char>('0' + m / 1000));
  put('.');
  put(static_cast<char>('0' + m / 100 % 10));
  put(static_cast<char>('0' + m / 10 % 10));
  put(static_cast<char>('0' + m % 10));
  put('e');
  put(e < 0 ? '-' : '+');
  appendwhole(p, end, static_cast<unsigned long long>(e < 0 ? -e : e));
}

// The note's line into buf (with its line end), returning its length; 0 when
// no note is set. Safe in the trap handler once the traps are off.
std::size_t formatnote(char* buf, std::size_t size) {
  // With fewer than two bytes there is no room for the text and its newline.
  if (note.text[0] == '\0' || size < 2) return 0;
  char* p = buf;
  // One byte is held back so that the newline always fits; no NUL is written.
  char* end = buf + size - 1;
  appendtext(p, end, note.text);
  if (note.haspt) {
    appendtext(p, end, " at P = ");
    appendnumber(p, end, note.p);
    appendtext(p, end, " kbar, T = ");
    appendnumber(p, end, note.t);
    appendtext(p, end, " K");
  }
  *p++ = '\n';
  return static_cast<std::size_t>(p - buf);
}

// Only these three codes come from floating-point traps; runtimeerror(int) attaches the note for
// them alone.
bool isfloatcode(int code) { return code == rtdivbyzero || code == rtoverflow || code == rtinvalidop; }

// The errno reason wins over the code, e.g. EACCES with rtfilenotfound reads "permission denied";
// with no matching errno the code decides.
const char* codereason(int code, int err) {
  switch (err) {
    case ENOENT: return "no such file";
    case ENOTDIR: return "a part of the path is not a folder";
    case EISDIR: return "it is a folder";
    case EACCES:
    case EPERM: return "permission denied";
    case EROFS: return "read-only file system";
    case ENOSPC: return "no space left on the disk";
    case EDQUOT: return "disk quota exceeded";
    default: break;
  }
  switch (code) {
    case rtfilenotfound: return "file not found";
    case rtpathnotfound: return "path not found";
    case rttoomanyfiles: return "too many open files";
    case rtaccessdenied: return "access denied";
    default: return "i/o error";
  }
}
}  // namespace

// The whole note in force is saved for the destructor, and an outer note's P and T are cleared for
// this one.
trapnote::trapnote(std::string_view text) : saved_(note) {
  say(text, {});
  note.haspt = false;
}
trapnote::trapnote(std::string_view text, long double p, long double t) : saved_(note) {
  say(text, {});
  at(p, t);
}
trapnote::~trapnote() { note = saved_; }
// Lead and subject are joined and cut to notecap (200) characters.
void trapnote::say(std::string_view lead, std::string_view subject) {
  char* p = note.text;
  char* const end = note.text + notecap;
  appendtext(p, end, lead);
  appendtext(p, end, subject);
  *p = '\0';
}

void trapnote::at(long double p, long double t) {
  note.haspt = true;
  note.p = p;
  note.t = t;
}

notetext& notetext::operator<<(std::string_view s) {
  char* p = s_ + n_;
  appendtext(p, s_ + sizeof s_, s);
  n_ = static_cast<std::size_t>(p - s_);
  return *this;
}

notetext& notetext::operator<<(long n) {
  char* p = s_ + n_;
  char* const end = s_ + sizeof s_;
  if (n < 0 && p < end) *p++ = '-';
  // Negating through unsigned arithmetic keeps the most negative long from overflowing, e.g. -42
  // gives "-" then "42".
  appendwhole(p, end, n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n));
  n_ = static_cast<std::size_t>(p - s_);
  return *this;
}

std::string trapnoteline() {
  char buf[320];
  const std::size_t n = formatnote(buf, sizeof buf);
  // The newline of formatnote is dropped; an empty string means no note is set.
  return n == 0 ? std::string() : std::string(buf, n - 1);
}

// Builds, e.g., "out.txt: cannot be created (permission denied)".
std::string filefailline(const std::string& name, std::string_view what, int code, int err) {
  std::string s = name;
  s += ": cannot be ";
  s += what;
  s += " (";
  s += codereason(code, err);
  s += ")";
  return s;
}

// reading only chooses the generic code for errors not listed; EISDIR counts as access denied.
int errnocode(int err, bool reading) {
  switch (err) {
    case ENOENT: return rtfilenotfound;
    case ENOTDIR:
    case ENAMETOOLONG: return rtpathnotfound;
    case EMFILE:
    case ENFILE: return rttoomanyfiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return rtaccessdenied;
    default: return reading ? rtreaderror : rtwriteerror;
  }
}

void closeoutputsquietly() {
  std::fflush(stdout);
  // Copy: closing unregisters.
  std::vector<textfile*> v = outputs();
  // The list is emptied before closing, so a close that fails and calls runtimeerror finds nothing
  // left to close; its ProgramEnd is swallowed below.
  outputs().clear();
  for (textfile* f : v) {
    try {
      f->close();
    } catch (...) {
    }
  }
}

[[noreturn]] void runtimeerror(int code) {
  if (isfloatcode(code)) {
    const std::string line = trapnoteline();
    // The inner call never returns, so the call below runs only when there is no note or the code
    // is not a trap code.
    if (!line.empty()) runtimeerror(code, line);
  }
  runtimeerror(code, std::string_view());
}

void* zeroedblock(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  // Anonymous private pages come zero-filled; a size of zero is mapped as one byte, which
  // releasezeroedblock matches when given the same size.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void releasezeroedblock(void* p, std::size_t bytes) {
  if (p != nullptr) munmap(p, bytes == 0 ? 1 : bytes);
}

void contextline(std::string_view line) {
  // stdout is flushed first so the line follows earlier output on a shared terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

std::string lineplace(const std::string& file, long line) { return file + " line " + std::to_string(line); }

readplace::readplace(const textfile& f)
    : savedfile_(placefile), savedname_(std::move(placename)), savedline_(placeline),
      savedsubject_(std::move(placesubject)) {
  placefile = &f;
  placename.clear();
  placeline = 0;
  placesubject.clear();
}
readplace::readplace(std::string_view filename)
    : savedfile_(placefile), savedname_(std::move(placename)), savedline_(placeline),
      savedsubject_(std::move(placesubject)) {
  placefile = nullptr;
  placename = filename;
  placeline = 0;
  placesubject.clear();
}
readplace::~readplace() {
  placefile = savedfile_;
  placename = std::move(savedname_);
  placeline = savedline_;
  placesubject = std::move(savedsubject_);
}
// Clears any subject of an earlier call.
void readplaceat(long line) { readplaceat(line, ""); }
void readplaceat(long line, std::string_view subject) {
  placeline = line;
  placesubject = subject;
}

std::string readplaceline(std::string_view message) {
  const std::string& name = placefile != nullptr ? placefile->name() : placename;
  if (name.empty() || placeline <= 0) return std::string();
  std::string s = lineplace(name, placeline);
  s += ": ";
  // a message that names its own line of the file is not prefixed again
  if (message.starts_with(name + " line ")) s.clear();
  s += message;
  if (!placesubject.empty()) s += " (" + placesubject + ")";
  return s;
}

// Context line, then the "Runtime error N" line, then all outputs closed, then ProgramEnd thrown
// for the caller to end the run.
[[noreturn]] void runtimeerror(int code, std::string_view context) {
  if (!context.empty()) contextline(context);
  std::fflush(stdout);
  std::fprintf(stderr, "Runtime error %d\n", code);
  std::fflush(stderr);
  closeoutputsquietly();
  throw ProgramEnd{code, "Runtime error " + std::to_string(code)};
}

void registeroutput(textfile* f) {
  auto& v = outputs();
  // A file already listed is not added twice.
  if (std::find(v.begin(), v.end(), f) == v.end()) v.push_back(f);
}
void unregisteroutput(textfile* f) {
  auto& v = outputs();
  v.erase(std::remove(v.begin(), v.end(), f), v.end());
}

// An uncommitted temporary file is removed; an ordinary file is closed without a check of its
// result.
textfile::~textfile() {
  if (!temp_.empty()) {
    discardtemp();
  } else if (f_) {
    std::fclose(f_);
    unregisteroutput(this);
  }
}

void textfile::discardtemp() {
  if (f_) {
    std::fclose(f_);
    f_ = nullptr;
    unregisteroutput(this);
  }
  ::unlink(temp_.c_str());
  temp_.clear();
  // Cleared so the trap handler no longer removes this file.
  pendingtemp[0] = '\0';
}

[[noreturn]] void textfile::fail(int err, std::string_view what) {
  const int code = errnocode(err, false);
  if (!temp_.empty()) discardtemp();
  runtimeerror(code, filefailline(name_, what, code, err));
}

// On failure false is returned rather than an error raised, while name_ still holds the name for
// messages; lineno_ is reset so the byte-order mark is dropped from the first line.
bool textfile::openread(const std::string& name) {
  if (f_) close();
  name_ = name;
  int fd = ::open(name.c_str(), O_RDONLY);
  if (fd < 0) return false;
  std::FILE* f = ::fdopen(fd, "r");
  if (!f) {
    ::close(fd);
    return false;
  }
  // A folder opens for reading on this system but cannot be read as a file.
  char probe;
  if (::read(fd, &probe, 0) < 0 && errno == EISDIR) {
    std::fclose(f);
    return false;
  }
  f_ = f;
  skiplf_ = false;
  writing_ = false;
  lineno_ = 0;
  return true;
}

bool textfile::openappend(const std::string& name) {
  if (f_) close();
  name_ = name;
  // No O_CREAT: a file that does not exist yet makes this return false.
  int fd = ::open(name.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0) return false;
  std::FILE* f = ::fdopen(fd, "a");
  if (!f) {
    ::close(fd);
    return false;
  }
  f_ = f;
  writing_ = true;
  registeroutput(this);
  return true;
}

// Unlike openread and openappend, failure ends the run instead of returning false.
void textfile::rewrite(const std::string& name) {
  if (f_) close();
  name_ = name;
  errno = 0;
  std::FILE* f = std::fopen(name.c_str(), "w");
  if (!f) {
    const int err = errno;
    runtimeerror(errnocode(err, false), filefailline(name, "created", errnocode(err, false), err));
  }
  f_ = f;
  writing_ = true;
  registeroutput(this);
}

// Output goes to name.XXXXXX and replaces name only at commit; a close without commit removes it
// and leaves the older file.
void textfile::rewriteatomic(const std::string& name) {
  if (f_) close();
  name_ = name;
  std::string pattern = name + ".XXXXXX";
  // The pattern is checked against pendingtemp so the copy for the trap handler fits with its NUL.
  if (pattern.size() >= sizeof pendingtemp) runtimeerror(rtpathnotfound, filefailline(name, "created", rtpathnotfound));
  errno = 0;
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    const int err = errno;
    runtimeerror(errnocode(err, false), filefailline(name, "created", errnocode(err, false), err));
  }
  temp_ = pattern;
  std::memcpy(pendingtemp, pattern.c_str(), pattern.size() + 1);
  // the permissions of a file created the ordinary way
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) {
    const int err = errno;
    ::close(fd);
    fail(err, "created");
  }
  f_ = ::fdopen(fd, "w");
  if (!f_) {
    const int err = errno;
    ::close(fd);
    fail(err, "created");
  }
  writing_ = true;
  registeroutput(this);
}

void textfile::commit() {
  if (temp_.empty()) {
    close();
    return;
  }
  // Flushed and synced before the rename so the new contents are on disk before they take the old
  // name.
  if (std::fflush(f_) != 0 || ::fsync(::fileno(f_)) != 0) fail(errno);
  std::FILE* f = f_;
  // Cleared and unregistered before fclose so that a failure here cannot lead to a second close.
  f_ = nullptr;
  unregisteroutput(this);
  if (std::fclose(f) != 0) fail(errno);
  if (std::rename(temp_.c_str(), name_.c_str()) != 0) fail(errno);
  temp_.clear();
  pendingtemp[0] = '\0';
}

// A line ends at LF, CR or CR LF; a CR sets skiplf_ so the following LF is eaten at the next read,
// e.g. "a\r\nb" reads "a" then "b"; a last line without an end is still returned.
bool textfile::readline(std::string& line) {
  line.clear();
  if (!f_) runtimeerror(rtfilenotopen);
  if (writing_) runtimeerror(rtnotinput);
  int c = getc_unlocked(f_);
  if (skiplf_) {
    skiplf_ = false;
    if (c == '\n') c = getc_unlocked(f_);
  }
  if (c == EOF) {
    if (std::ferror(f_)) runtimeerror(rtreaderror);
    return false;
  }
  while (c != EOF && c != '\n' && c != '\r') {
    line.push_back(static_cast<char>(c));
    c = getc_unlocked(f_);
  }
  if (c == EOF && std::ferror(f_)) runtimeerror(rtreaderror);
  if (c == '\r') skiplf_ = true;
  if (lineno_ == 0) dropbyteordermark(line);
  ++lineno_;
  return true;
}

bool textfile::eof() {
  if (!f_) runtimeerror(rtfilenotopen);
  int c = getc_unlocked(f_);
  // A pending LF of a CR LF is consumed so that a file ending in CR LF reports its end after the
  // last line.
  if (skiplf_ && c == '\n') {
    skiplf_ = false;
    c = getc_unlocked(f_);
  }
  if (c == EOF) {
    if (std::ferror(f_)) runtimeerror(rtreaderror);
    return true;
  }
  std::ungetc(c, f_);
  return false;
}

void textfile::write(std::string_view s) {
  if (!f_) runtimeerror(rtfilenotopen);
  if (!writing_) runtimeerror(rtnotoutput);
  // An empty string writes nothing; a short write ends the run.
  if (!s.empty() && std::fwrite(s.data(), 1, s.size(), f_) != s.size()) fail(errno);
}

void textfile::flush() {
  if (!f_) runtimeerror(rtfilenotopen);
  if (std::fflush(f_) != 0) fail(errno);
}

void textfile::close() {
  if (!temp_.empty()) {
    discardtemp();  // not committed: the older file stays
    return;
  }
  if (!f_) return;
  std::FILE* f = f_;
  f_ = nullptr;
  unregisteroutput(this);
  // Close errors are reported only for files that were being written.
  if (std::fclose(f) != 0 && writing_) {
    const int err = errno;
    runtimeerror(errnocode(err, false), filefailline(name_, "written", errnocode(err, false), err));
  }
}

void conwrite(std::string_view s) {
  if (!s.empty() && std::fwrite(s.data(), 1, s.size(), stdout) != s.size())
    runtimeerror(rtwriteerror);
}

void conflush() {
  if (std::fflush(stdout) != 0) runtimeerror(rtwriteerror);
}

// stdout is flushed first so a prompt shows before the wait; line ends are handled as in
// textfile::readline, and the mark is dropped only from the run's first console line.
bool conreadline(std::string& line) {
  conflush();
  line.clear();
  int c = getchar_unlocked();
  if (stdinskiplf) {
    stdinskiplf = false;
    if (c == '\n') c = getchar_unlocked();
  }
  if (c == EOF) {
    if (std::ferror(stdin)) runtimeerror(rtreaderror);
    return false;
  }
  while (c != EOF && c != '\n' && c != '\r') {
    line.push_back(static_cast<char>(c));
    c = getchar_unlocked();
  }
  if (c == '\r') stdinskiplf = true;
  if (!stdinstarted) dropbyteordermark(line);
  stdinstarted = true;
  return true;
}

namespace {
void fpehandler(int, siginfo_t* info, void*) {
  int code = rtinvalidop;
  // Integer division and overflow signals share the codes of their floating-point kinds; any other
  // cause is reported as an invalid operation.
  switch (info->si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV: code = rtdivbyzero; break;
    case FPE_FLTOVF:
    case FPE_INTOVF: code = rtoverflow; break;
    default: code = rtinvalidop; break;
  }
  // Report and end at once: nothing may return into the faulting code. The
  // note is formatted with the traps off and without the heap or stdio.
  fedisableexcept(FE_ALL_EXCEPT);
  std::fflush(stdout);
  char line[320];
  const std::size_t len = formatnote(line, sizeof line);
  if (len > 0) (void)!::write(2, line, len);
  char msg[32];
  int n = std::snprintf(msg, sizeof msg, "Runtime error %d\n", code);
  if (n > 0) (void)!::write(2, msg, static_cast<size_t>(n));
  if (pendingtemp[0] != '\0') ::unlink(pendingtemp);
  std::fflush(nullptr);  // flush every open stream; the system closes them
  ::_exit(code);
}
}  // namespace

void enablefptraps() {
  // Flags raised earlier are cleared; only invalid, divide-by-zero and overflow trap, so underflow
  // and inexact results pass.
  std::feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  struct sigaction sa {};
  sa.sa_sigaction = fpehandler;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGFPE, &sa, nullptr);
}

clockreading readclock() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::time_t t = tv.tv_sec;
  std::tm lt{};
  localtime_r(&t, &lt);
  // struct tm counts years from 1900 and months from 0, so both are shifted; weekday stays 0 for
  // Sunday, and microseconds become milliseconds.
  return clockreading{lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_wday,
                      lt.tm_hour,        lt.tm_min,     lt.tm_sec,  static_cast<int>(tv.tv_usec / 1000)};
}

}  // namespace pg
