// Speed of the runs of many equilibria:
// - a Gibbs energy minimisation on a 20 x 20 P-T grid at information level
//   0: ss (mo, mf, sq on one site) alone, then with each of the Mg2SiO4
//   polymorphs pa and pb, every point solved and compared (process time);
// - a Monte Carlo run of two batches with three perturbed W terms of ss,
//   one through a shared range: the time of one iteration.
// Each calculation is read and set up by the program's own readers and
// dialog from invented files (output channels shut).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/setup.hpp"
#include "common/io.hpp"
#include "common/settings.hpp"
#include "equilibria/equilibria.hpp"

namespace {

std::string gmdataset() {
  std::string s = "5\n\n3\n";
  const char* rows[] = {"mo 1 5 1 10 1 0\n-601.60 0.02700 1.125", "mf 1 5 2 1 1 10 4 0\n-2143.90 0.12050 4.666",
                        "sq 1 1 1 10 2 0\n-920.00 0.04200 2.300", "pa 1 5 2 1 1 10 4 0\n-2172.00 0.09500 4.366",
                        "pb 1 5 2 1 1 10 4 0\n-2165.70 0.10200 4.390"};
  for (const char* r : rows) s += std::string(r) + "\n0 0 0 0\n0 0 0 0 0\n";
  return s + "0\n0.1 0 0 0 0\n0.1 0 0 0\n0.1 0 0\n0.1 0\n0.1\n\nbench\n";
}
const char* const gmax =
    "ss 3\ny(ss) 0.3\nz(ss) 0.005\np(mo) 1 1 1 2 -1 y -1 z\np(mf) 1 1 0 1 1 y\np(sq) 1 1 0 1 1 z\nsf\n"
    "W(mo,mf) 0 0 0\nW(mo,sq) 0 0 0\nW(mf,sq) 0 0 0\n3\nxA 1 1 1 2 -1 y -1 z\nxB 1 1 0 1 1 y\n"
    "xC 1 1 0 1 1 z\nmo 1 1 xA 1\nmf 1 1 xB 1\nsq 1 1 xC 1\npa\npb\n*\n";

bool setupsystem(const std::string& script) {
  return benchsetup::setupsystem({"6gm", gmdataset(), "axgm", gmax, "g", "axfile axgm\nsetexcess\n" + script, ""});
}

void BM_MinimisationGrid20x20(benchmark::State& state) {
  // 500..690 C by 10 and 5..24 kbar by 1; variances 3 and 2.
  if (!setupsystem("which ss pa pb\ndogmin yes\ninfolevel 0\nsetvariance yes 3\nsetTwindow yes 500 690\n"
                   "setTinterval yes 10\nsetPwindow yes 5 24\nsetPinterval yes 1\nsetbulk yes 26 74\n*\n")) {
    state.SkipWithError("set-up failed");
    return;
  }
  if (pg::gmin != nullptr) pg::releaseblock(pg::gmin, pg::maxgrid + 1, "gmin");
  for (auto _ : state) {
    pg::nassem = pg::nstored = 0;
    pg::setupgmin();
    pg::make();
    benchmark::DoNotOptimize(pg::gmin[pg::ngmin].G);
    pg::releaseblock(pg::gmin, pg::maxgrid + 1, "gmin");
  }
  state.counters["points"] = pg::ngmin;
  pg::calcset.dogminflag = pg::no;
}
BENCHMARK(BM_MinimisationGrid20x20)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MonteCarloIteration(benchmark::State& state) {
  if (!setupsystem("which pa ss pb\ninfolevel 0\nmcit 10 10\nmcrange r1 1.0 2\nmc ss W(mo,mf)a 2.5 3\n"
                   "mc ss W(mo,sq)a =r1\nmc ss W(mf,sq)b 0.001 0.002\n"
                   "batchxyzguess startblock\nbatchxyzguess y(ss) 0.30\nbatchxyzguess z(ss) 0.002\n"
                   "batchxyzguess startblock\nbatchxyzguess y(ss) 0.45\nbatchxyzguess z(ss) 0.007\n"
                   "batch ss pa 2 1 1 8 600 1 1 0 0\nfilter 0\nbatch ss pb 2 1 1 10 700 1 2 0 0\n"
                   "filter 1 3 0.40 0.50\n*\n")) {
    state.SkipWithError("set-up failed");
    return;
  }
  pg::bemvector all{};
  for (int p = 1; p <= pg::nph; ++p) all[p] = true;
  // The run re-indexes the batch records from the script's once.
  static pg::batchtype records[pg::maxbatch + 1];
  std::memcpy(static_cast<void*>(records), static_cast<const void*>(pg::batchrec), sizeof records);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(static_cast<void*>(pg::batchrec), static_cast<const void*>(records), sizeof records);
    state.ResumeTiming();
    pg::solve(all);
    benchmark::DoNotOptimize(pg::nmcdone);
  }
  state.counters["accepted"] = pg::nmcdone;
  state.counters["per_iteration"] =
      benchmark::Counter(10, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MonteCarloIteration)->Unit(benchmark::kMillisecond);

}  // namespace
