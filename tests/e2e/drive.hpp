// Running the built program as a child process for the end-to-end tests: a
// folder's files, standard input fed from a text (optionally in two parts,
// the second after a trigger text appears on the console), the console,
// standard error and exit status collected; the masking of the time stamp
// and the build variant in what it writes; and a case run with its inputs
// changed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace e2e {

namespace fs = std::filesystem;

inline std::string readfile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The time stamp the program writes, "h.mm on Www d Mmm,yyyy" (one or two
// digits of hour and day), at s[at]: its length, or 0 where none starts.
inline std::size_t stamplength(const std::string& s, std::size_t at) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::size_t i = at;
  auto digits = [&](std::size_t least, std::size_t most) {
    std::size_t n = 0;
    while (n < most && i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++n;
    return n >= least;
  };
  auto text = [&](std::string_view t) {
    if (s.compare(i, t.size(), t) != 0) return false;
    i += t.size();
    return true;
  };
  auto oneof = [&](const char* const* list, int n) {
    for (int k = 0; k < n; ++k)
      if (text(list[k])) return true;
    return false;
  };
  if (!digits(1, 2) || !text(".") || !digits(2, 2) || !text(" on ") || !oneof(days, 7) || !text(" ") ||
      !digits(1, 2) || !text(" ") || !oneof(months, 12) || !text(",") || !digits(4, 4))
    return 0;
  return i - at;
}

inline std::string mask(std::string s) {
  std::string masked;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = s[i] >= '0' && s[i] <= '9' ? stamplength(s, i) : 0;
    if (n != 0) {
      masked += "<stamp>";
      i += n;
    } else {
      masked += s[i++];
    }
  }
  s = std::move(masked);
  const std::string variant = std::string("(") + PG_VARIANT + " version)";
  for (std::size_t at = s.find(variant); at != std::string::npos; at = s.find(variant, at))
    s.replace(at, variant.size(), "(<variant> version)");
  return s;
}

// A run that goes on past its guard is killed: the guard catches endless
// runs only, so it is minutes long, far beyond what a run takes on a loaded
// machine under the sanitizers (ten times slower than a quiet release run).
inline constexpr std::chrono::seconds defaultguard = std::chrono::minutes(5);

struct outcome {
  int status = -1;
  std::string out, err;
  std::size_t triggeredat = 0;
};

// Runs the program in `dir`; with a trigger, feeds `firstlines` lines of input,
// waits for the trigger text on the console, calls `ontrigger`, then feeds the
// rest. `triggeredat` is the length of the console output when it was seen.
// A run still going after `guard` is killed (status 128 + 9).
inline outcome runprogram(const fs::path& dir, const std::string& input, const std::string& trigger,
                          int firstlines, const std::function<void()>& ontrigger,
                          std::chrono::seconds guard = defaultguard) {
  int pin[2], pout[2], perr[2];
  if (pipe(pin) || pipe(pout) || pipe(perr)) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(pin[0], 0);
    dup2(pout[1], 1);
    dup2(perr[1], 2);
    close(pin[1]);
    close(pout[0]);
    close(perr[0]);
    execl(PG_EXE, PG_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pin[0]);
  close(pout[1]);
  close(perr[1]);
  signal(SIGPIPE, SIG_IGN);

  std::string first = input, rest;
  if (!trigger.empty()) {
    std::size_t at = 0;
    for (int k = 0; k < firstlines && at != std::string::npos; ++k) {
      at = input.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) at = input.size();
    first = input.substr(0, at);
    rest = input.substr(at);
  }
  auto feed = [&](const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
      ssize_t w = write(pin[1], s.data() + done, s.size() - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
  };
  feed(first);
  bool waiting = !trigger.empty();
  if (!waiting) close(pin[1]);

  outcome o;
  auto start = std::chrono::steady_clock::now();
  bool outopen = true, erropen = true;
  while (outopen || erropen) {
    pollfd fds[2] = {{pout[0], POLLIN, 0}, {perr[0], POLLIN, 0}};
    poll(fds, 2, 200);
    char buf[4096];
    for (int k = 0; k < 2; ++k) {
      if (!(fds[k].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n <= 0) {
        (k == 0 ? outopen : erropen) = false;
      } else {
        (k == 0 ? o.out : o.err).append(buf, static_cast<std::size_t>(n));
      }
    }
    if (waiting && o.out.find(trigger) != std::string::npos) {
      o.triggeredat = o.out.size();
      ontrigger();
      feed(rest);
      close(pin[1]);
      waiting = false;
    }
    if (std::chrono::steady_clock::now() - start > guard) {
      kill(pid, SIGKILL);
      break;
    }
  }
  if (waiting) close(pin[1]);
  close(pout[0]);
  close(perr[0]);
  int ws = 0;
  waitpid(pid, &ws, 0);
  o.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return o;
}

// What a run leaves: exit status, console, standard error and the files it
// wrote (not those it was given), all masked.
struct leftby {
  int status = -1;
  std::string out, err;
  std::map<std::string, std::string> files;
};

// A fresh folder under /tmp holding the named shared fixture files (under
// their own names) and the given files.
inline fs::path freshfolder(const std::vector<std::string>& fixtures, const std::map<std::string, std::string>& files) {
  char tmpl[] = "/tmp/pg-twice-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  const fs::path dir(tmpl);
  for (const std::string& f : fixtures) fs::copy_file(fs::path(PG_FIXTURES_DIR) / f, dir / fs::path(f).filename());
  for (const auto& [name, text] : files) std::ofstream(dir / name, std::ios::binary) << text;
  return dir;
}

// The shared fixture files that a case names, as paths under the fixtures folder.
inline std::vector<std::string> sharedfixtures(const fs::path& cased) {
  std::vector<std::string> v;
  if (!fs::exists(cased / "fixtures")) return v;
  std::istringstream in(readfile(cased / "fixtures"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) v.push_back(line);
  return v;
}

// The case's files in dir: its own, then the shared fixtures it names.
inline void copycase(const fs::path& cased, const fs::path& dir) {
  if (fs::exists(cased / "files")) fs::copy(cased / "files", dir, fs::copy_options::recursive);
  for (const std::string& name : sharedfixtures(cased)) {
    const fs::path from = fs::path(PG_FIXTURES_DIR) / name;
    fs::copy_file(from, dir / from.filename());
  }
}

// A text of an input ("stdin" the answers) and what replaces it.
struct change {
  std::string file, from, to;
};

// A case run in a fresh folder, its own files and the shared fixtures
// copied in (both may be changed), the changes made in order (an empty
// `from` puts `to` at the start of the file).
inline leftby runchanged(const std::string& casename, const std::vector<change>& changes) {
  const fs::path cased = fs::path(PG_CASES_DIR) / casename;
  std::map<std::string, std::string> inputs;
  if (fs::exists(cased / "files"))
    for (const auto& e : fs::directory_iterator(cased / "files")) inputs[e.path().filename().string()] = readfile(e.path());
  for (const std::string& f : sharedfixtures(cased))
    inputs[fs::path(f).filename().string()] = readfile(fs::path(PG_FIXTURES_DIR) / f);
  std::string answers = readfile(cased / "stdin");
  for (const change& c : changes) {
    std::string& text = c.file == "stdin" ? answers : inputs.at(c.file);
    const std::size_t at = text.find(c.from);
    EXPECT_NE(at, std::string::npos) << casename << ": " << c.file << " has no " << c.from;
    if (at != std::string::npos) text.replace(at, c.from.size(), c.to);
  }
  const fs::path dir = freshfolder({}, inputs);
  const outcome o = runprogram(dir, answers, "", 0, [] {});
  leftby r{o.status, mask(o.out), mask(o.err), {}};
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string f = e.path().filename().string();
    if (inputs.count(f) == 0) r.files[f] = mask(readfile(e.path()));
  }
  fs::remove_all(dir);
  return r;
}

// Replaces line n (1-based) of the file, or keeps lines 1..n only.
inline void changefile(const fs::path& p, int n, const std::string& text, bool cut) {
  std::istringstream in(readfile(p));
  std::string out, line;
  for (int k = 1; std::getline(in, line); ++k) {
    if (cut && k > n) break;
    out += (k == n && !cut ? text : line) + "\n";
  }
  std::ofstream(p, std::ios::binary | std::ios::trunc) << out;
}

}  // namespace e2e
