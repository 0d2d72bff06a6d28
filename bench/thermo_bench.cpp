// Speed of the Gibbs energy of a new-form solid and of reading a full dataset
// (300 entries with their 45,150 covariance values).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "control/run.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"

namespace {

void tables() {
  if (pg::td == nullptr) pg::globalsetup();
  pg::outchannels = 0;
}

// A kyanite-like solid of the 11-parameter form as row 1.
void kyaniterow() {
  tables();
  pg::dsmode = 4;
  pg::rl.emname[1] = "ky";
  pg::real* row = pg::td[1];
  for (int p = 1; p <= pg::maxtd; ++p) row[p] = 0;
  const pg::real v[] = {0, -2600.00, 0.084, 4.400, 0.2800, -7.0e-6, -2000.0, -2.300, 2.0e-5, 1600, 4.0, -0.0025, 628};
  for (int p = 1; p <= 12; ++p) row[p] = v[p];
  row[pg::tdsmax] = -1;
  row[pg::tdvmax] = -1;
  row[pg::tdsffac] = 1;
}

// The solid at 10 kbar and 900 K, again and again: what depends on T alone
// or on the row and T is reused from the call before.
void BM_CalcgemNewFormSolid(benchmark::State& state) {
  kyaniterow();
  pg::real P = 10, T = 900, G;
  for (auto _ : state) {
    pg::calcgem(1, G, P, T);
    benchmark::DoNotOptimize(G);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CalcgemNewFormSolid);

// The same solid at a new T on every call (900 K and up in steps of 1 mK),
// as in an equation solver's iterations: only what depends on the row alone
// is reused.
void BM_CalcgemNewFormSolidNewT(benchmark::State& state) {
  kyaniterow();
  pg::real P = 10, G;
  int k = 0;
  for (auto _ : state) {
    pg::calcgem(1, G, P, 900 + 0.001L * (k = (k + 1) % 100000));
    benchmark::DoNotOptimize(G);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CalcgemNewFormSolidNewT);

// Stage 1 and stage 3 of the reader on a 300-entry four-line dataset, all
// entries in use (220, the calculation's capacity).
void BM_ReadDataset300(benchmark::State& state) {
  tables();
  auto dir = std::filesystem::temp_directory_path() / ("pg-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  {
    std::ostringstream s;
    s << "300\n\n4\n";
    for (int k = 1; k <= 300; ++k)
      s << "e" << k << " 1 3 2 1 1 10 5 0\n-2600.00 0.0840 4.400\n0.2800 -7.0e-6 -2000.0 -2.300\n"
        << "2.0e-5 1600 4.0 -0.0025 0\n";
    s << "0\n";
    for (int i = 1; i <= 300; ++i) {
      for (int j = i; j <= 300; ++j) s << (i == j ? "0.6561" : "0.0123") << (j == 300 ? "\n" : " ");
    }
    s << "\nbenchmark dataset\n";
    std::ofstream("pg-ds6b.txt") << s.str();
  }
  pg::prefs.dataset = "6b";
  for (auto _ : state) {
    pg::readthermo(1);
    pg::rl.nem = pg::maxem;
    for (int k = 1; k <= pg::rl.nem; ++k) pg::rl.emname[k] = pg::dsname[k];
    pg::readthermo(3);
    benchmark::DoNotOptimize(pg::cov[1][1]);
  }
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadDataset300)->Unit(benchmark::kMillisecond);

}  // namespace
