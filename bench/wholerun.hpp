// Whole runs of the program as a child process: a folder laid out from an
// end-to-end case (its own files and the shared fixtures it names) or from
// the bundled example, and the child's process time (user + system) as the
// iteration time, its minor page faults as a counter. PG_BENCH_EXE, when
// set, names another build of the program to time on the same runs.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace wholerun {

namespace fs = std::filesystem;

// A fresh folder for the runs of one benchmark.
inline fs::path folder(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("pg-bench-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The files of end-to-end case `name` copied into `dir`; returns its answers file.
inline std::string layoutcase(const std::string& name, const fs::path& dir) {
  const fs::path cased = fs::path(PG_CASES_DIR) / name;
  if (fs::exists(cased / "files"))
    fs::copy(cased / "files", dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::ifstream names(cased / "fixtures");
  for (std::string f; std::getline(names, f);)
    if (!f.empty())
      fs::copy_file(fs::path(PG_FIXTURES_DIR) / f, dir / fs::path(f).filename(),
                    fs::copy_options::overwrite_existing);
  return (cased / "stdin").string();
}

// The bundled example copied into `dir`; returns its answers file.
inline std::string layoutexample(const fs::path& dir) {
  fs::copy(PG_EXAMPLES_DIR, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return (dir / "answers.txt").string();
}

// Runs the program in `dir` on the answers in `input` once per iteration.
inline void time(benchmark::State& state, const fs::path& dir, const std::string& input) {
  const char* other = std::getenv("PG_BENCH_EXE");
  const std::string exe = other != nullptr && *other != '\0' ? other : PG_EXE;
  long faults = 0;
  for (auto _ : state) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int in = ::open(input.c_str(), O_RDONLY), out = ::open("/dev/null", O_WRONLY);
      if (in < 0 || out < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the run failed");
      break;
    }
    faults = ru.ru_minflt;
    state.SetIterationTime(static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                           1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec));
  }
  state.counters["minflt"] = static_cast<double>(faults);
  fs::remove_all(dir);
}

}  // namespace wholerun
