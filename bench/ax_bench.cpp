// Speed of reading an a-x file of 30 solution phases of 15 end-members each
// (105 W terms, 15 site fractions), with contraction of every third phase, the
// derivatives of every site fraction and proportion, and the limit rows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "control/run.hpp"
#include "common/settings.hpp"
#include "control/script.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"

namespace {

// One linear factor over the variables first..last, each with coefficient c:
// the words "const n c x<first> ... c x<last>".
std::string factor(const std::string& constant, int first, int last, const std::string& c) {
  std::string s = constant + " " + std::to_string(last - first + 1);
  for (int k = first; k <= last; ++k) s += " " + c + " x" + std::to_string(k);
  return s;
}

// Phase n: end-members e1..e15 on x1..x14; p(e1) = 1 - sum x (two summands,
// as a factor holds at most 12 terms), p(e(k+1)) = x(k); the site fractions
// are the proportions and the ideal activity of e(j) is site fraction j.
std::string phase(int n, bool zero) {
  const std::string ph = "s" + std::to_string(n);
  std::string s = ph + " 15 1\n";
  for (int k = 1; k <= 14; ++k)
    s += "x" + std::to_string(k) + "(" + ph + ") " + (zero && k == 14 ? "0" : "0.0625") + "\n";
  const std::string first = "2 1 " + factor("1", 1, 7, "-1") + " 1 " + factor("0", 8, 14, "-1");
  auto single = [](int k) { return "1 1 0 1 1 x" + std::to_string(k); };
  s += "p(e1) " + first + "\n";
  for (int k = 1; k <= 14; ++k) s += "p(e" + std::to_string(k + 1) + ") " + single(k) + "\n";
  s += "sf\n";
  for (int i = 1; i < 15; ++i)
    for (int j = i + 1; j <= 15; ++j)
      s += "W(e" + std::to_string(i) + ",e" + std::to_string(j) + ") " + std::to_string(i + j) +
           " 0.001 0.01\n";
  s += "15\nz1 " + first + "\n";
  for (int k = 1; k <= 14; ++k) s += "z" + std::to_string(k + 1) + " " + single(k) + "\n";
  for (int j = 1; j <= 15; ++j)
    s += "e" + std::to_string(j) + " 1 1 z" + std::to_string(j) + " 1\n";
  return s;
}

void BM_SetupPhases30x15(benchmark::State& state) {
  if (pg::prec1 == nullptr) pg::globalsetup();
  pg::initnthstamp();
  pg::outchannels = 0;
  pg::cmode = pg::rockcalc;
  pg::setscriptdefaults();
  pg::dsmode = 4;
  pg::nemds = 15;
  for (int k = 1; k <= 15; ++k) {
    std::string name = "e" + std::to_string(k);
    name.resize(8, ' ');
    pg::dsname[k] = name;
  }
  const auto old = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / ("pg-axbench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  {
    std::ofstream f("pg-bench.txt", std::ios::binary);
    for (int n = 1; n <= 30; ++n) f << phase(n, n % 3 == 0);
  }
  for (auto _ : state) {
    pg::axfilesuffix = "bench";
    pg::setupphases();
    benchmark::DoNotOptimize(pg::prec1[30].dsfdx[15][14].n);
  }
  if (pg::nss != 30 || pg::prec1[3].nend != 14) state.SkipWithError("phases not read as expected");
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SetupPhases30x15)->Unit(benchmark::kMillisecond);

}  // namespace
