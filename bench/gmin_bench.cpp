// Speed of the runs of many equilibria:
// - a Gibbs energy minimisation on a 20 x 20 P-T grid at information level
//   0: ss (mo, mf, sq on one site) alone, then with each of the Mg2SiO4
//   polymorphs pa and pb, every point solved and compared (process time);
// - a Monte Carlo run of two batches with three perturbed W terms of ss,
//   one through a shared range: the time of one iteration;
// - a minimisation on a 20 x 20 grid of ol (Mg,Mn)2SiO4 + px (Mg,Mn)SiO3
//   (ideal, end-members with H, S and V only) with a bulk that no rock of
//   the two holds (SiO2 at 0.56 of the oxides, the phases at 1/3 and 1/2),
//   by the steplength method (0) and the trust region (1): every solve
//   fails, and the assemblage is solved once a point with either (no
//   further solve can give a rock), so each grid costs what its method's
//   one failed solve a point does.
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

// The minimisation of the calculation set up, over and over.
void minimisations(benchmark::State& state) {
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

void BM_MinimisationGrid20x20(benchmark::State& state) {
  // 500..690 C by 10 and 5..24 kbar by 1; variances 3 and 2.
  if (!setupsystem("which ss pa pb\ndogmin yes\ninfolevel 0\nsetvariance yes 3\nsetTwindow yes 500 690\n"
                   "setTinterval yes 10\nsetPwindow yes 5 24\nsetPinterval yes 1\nsetbulk yes 26 74\n*\n")) {
    state.SkipWithError("set-up failed");
    return;
  }
  minimisations(state);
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

const char* const mxdataset =
    "4\n\n3\n"
    "fo 1 5 2 1 1 10 4 0\n-2171.00 0.09600 4.380\n0 0 0 0\n0 0 0 0 0\n"
    "te 1 6 2 1 1 10 4 0\n-1731.00 0.15500 4.890\n0 0 0 0\n0 0 0 0 0\n"
    "en 1 5 1 1 1 10 3 0\n-1546.00 0.06700 3.140\n0 0 0 0\n0 0 0 0 0\n"
    "rh 1 6 1 1 1 10 3 0\n-1322.00 0.10100 3.490\n0 0 0 0\n0 0 0 0 0\n"
    "0\n0.1 0 0 0\n0.1 0 0\n0.1 0\n0.1\n\nbench\n";
const char* const mxax =
    "ol 2\nx(ol) 0.4\np(fo) 1 1 1 1 -1 x\np(te) 1 1 0 1 1 x\nideal\n2\n"
    "xMgM 1 1 1 1 -1 x\nxMnM 1 1 0 1 1 x\nfo 1 1 xMgM 2\nte 1 1 xMnM 2\n"
    "px 2\nx(px) 0.4\np(en) 1 1 1 1 -1 x\np(rh) 1 1 0 1 1 x\nideal\n2\n"
    "xMgP 1 1 1 1 -1 x\nxMnP 1 1 0 1 1 x\nen 1 1 xMgP 1\nrh 1 1 xMnP 1\n*\n";

void BM_GridOfAPairThatCannotMakeTheBulk(benchmark::State& state) {
  // 400..590 C by 10 and 4..13.5 kbar by 0.5; variance 3 (ol + px) only.
  const std::string method = state.range(0) == 1 ? "no" : "yes";
  if (!benchsetup::setupsystem({"6mx", mxdataset, "mxax", mxax, "mx",
                                "axfile mxax\nsetexcess\nwhich ol px\ndogmin yes\ninfolevel 0\noldmethod " + method +
                                    "\nsetvariance yes 3\nsetTwindow yes 400 590\nsetTinterval yes 10\n"
                                    "setPwindow yes 4 13.5\nsetPinterval yes 0.5\nsetbulk yes 56 16 28\n*\n",
                                ""})) {
    state.SkipWithError("set-up failed");
    return;
  }
  minimisations(state);
  pg::calcset.oldmethod = pg::yes;
}
BENCHMARK(BM_GridOfAPairThatCannotMakeTheBulk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
