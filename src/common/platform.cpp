#include "common/platform.hpp"

#include <cerrno>
#include <cfenv>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pg {

namespace {
// Never destroyed: global files may still be open when the program's static
// objects are torn down, and their destructors unregister themselves here.
std::vector<textfile*>& outputs() {
  static auto* v = new std::vector<textfile*>;
  return *v;
}
bool stdinskiplf = false;
// The temporary file of a file being written whole, for the floating-point
// report, which ends the process at once.
char pendingtemp[1024] = "";
}  // namespace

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
  outputs().clear();
  for (textfile* f : v) {
    try {
      f->close();
    } catch (...) {
    }
  }
}

[[noreturn]] void runtimeerror(int code) {
  std::fflush(stdout);
  std::fprintf(stderr, "Runtime error %d\n", code);
  std::fflush(stderr);
  closeoutputsquietly();
  throw ProgramEnd{code, "Runtime error " + std::to_string(code)};
}

void registeroutput(textfile* f) {
  auto& v = outputs();
  if (std::find(v.begin(), v.end(), f) == v.end()) v.push_back(f);
}
void unregisteroutput(textfile* f) {
  auto& v = outputs();
  v.erase(std::remove(v.begin(), v.end(), f), v.end());
}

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
  pendingtemp[0] = '\0';
}

[[noreturn]] void textfile::fail(int code) {
  if (!temp_.empty()) discardtemp();
  runtimeerror(code);
}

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
  return true;
}

bool textfile::openappend(const std::string& name) {
  if (f_) close();
  name_ = name;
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

void textfile::rewrite(const std::string& name) {
  if (f_) close();
  name_ = name;
  errno = 0;
  std::FILE* f = std::fopen(name.c_str(), "w");
  if (!f) runtimeerror(errnocode(errno, false));
  f_ = f;
  writing_ = true;
  registeroutput(this);
}

void textfile::rewriteatomic(const std::string& name) {
  if (f_) close();
  name_ = name;
  std::string pattern = name + ".XXXXXX";
  if (pattern.size() >= sizeof pendingtemp) runtimeerror(rtpathnotfound);
  errno = 0;
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) runtimeerror(errnocode(errno, false));
  temp_ = pattern;
  std::memcpy(pendingtemp, pattern.c_str(), pattern.size() + 1);
  // the permissions of a file created the ordinary way
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) {
    const int err = errno;
    ::close(fd);
    fail(errnocode(err, false));
  }
  f_ = ::fdopen(fd, "w");
  if (!f_) {
    const int err = errno;
    ::close(fd);
    fail(errnocode(err, false));
  }
  writing_ = true;
  registeroutput(this);
}

void textfile::commit() {
  if (temp_.empty()) {
    close();
    return;
  }
  if (std::fflush(f_) != 0 || ::fsync(::fileno(f_)) != 0) fail(errnocode(errno, false));
  std::FILE* f = f_;
  f_ = nullptr;
  unregisteroutput(this);
  if (std::fclose(f) != 0) fail(errnocode(errno, false));
  if (std::rename(temp_.c_str(), name_.c_str()) != 0) fail(errnocode(errno, false));
  temp_.clear();
  pendingtemp[0] = '\0';
}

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
  return true;
}

bool textfile::eof() {
  if (!f_) runtimeerror(rtfilenotopen);
  int c = getc_unlocked(f_);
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
  if (!s.empty() && std::fwrite(s.data(), 1, s.size(), f_) != s.size()) fail(errnocode(errno, false));
}

void textfile::flush() {
  if (!f_) runtimeerror(rtfilenotopen);
  if (std::fflush(f_) != 0) fail(errnocode(errno, false));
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
  if (std::fclose(f) != 0 && writing_) runtimeerror(errnocode(errno, false));
}

void conwrite(std::string_view s) {
  if (!s.empty() && std::fwrite(s.data(), 1, s.size(), stdout) != s.size())
    runtimeerror(rtwriteerror);
}

void conflush() {
  if (std::fflush(stdout) != 0) runtimeerror(rtwriteerror);
}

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
  return true;
}

namespace {
void fpehandler(int, siginfo_t* info, void*) {
  int code = rtinvalidop;
  switch (info->si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV: code = rtdivbyzero; break;
    case FPE_FLTOVF:
    case FPE_INTOVF: code = rtoverflow; break;
    default: code = rtinvalidop; break;
  }
  // Report and end at once: nothing may return into the faulting code.
  std::fflush(stdout);
  char msg[32];
  int n = std::snprintf(msg, sizeof msg, "Runtime error %d\n", code);
  if (n > 0) (void)!::write(2, msg, static_cast<size_t>(n));
  if (pendingtemp[0] != '\0') ::unlink(pendingtemp);
  std::fflush(nullptr);  // flush every open stream; the system closes them
  ::_exit(code);
}
}  // namespace

void enablefptraps() {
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
  return clockreading{lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_wday,
                      lt.tm_hour,        lt.tm_min,     lt.tm_sec,  static_cast<int>(tv.tv_usec / 1000)};
}

}  // namespace pg
