// Speed of the table calculation: the Gibbs energy tables of 40 new-form
// end-members on a grid of 40 pressures by 40 temperatures (64,000 Gibbs
// energies with their table and list-syntax lines), written to the main
// output, the log and the drawing-program file as a run writes them.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/run.hpp"
#include "control/script.hpp"
#include "reactions/tables.hpp"
#include "thermo/dataset.hpp"

namespace {

using pg::real;

// 40 aluminosilicate-like rows: H, S, V spread about those of kyanite, with
// heat capacity and the Tait equation of state with an Einstein temperature.
void fortyendmembers() {
  pg::rl.nem = pg::rl.nemx = 40;
  for (int e = 1; e <= 40; ++e) {
    pg::rl.emname[e] = "em" + std::to_string(e);
    real* row = pg::td[e];
    for (int p = 1; p <= pg::maxtd; ++p) row[p] = 0;
    const real x = (e - 1) / 39.0L;
    const real v[] = {0,      -2600 + 10 * x, 0.083 + 0.012 * x, 4.4 + 0.6 * x, 0.28,  -7e-6, -2000 + 600 * x,
                      -2.3,   2e-5 - 8e-6 * x, 1600 + 50 * x,     4 + x,         -0.0025, 628 - 47 * x};
    for (int p = 1; p <= 12; ++p) row[p] = v[p];
    row[pg::tdsmax] = -1;
    row[pg::tdvmax] = -1;
    row[pg::tdsffac] = 1;
  }
}

void BM_GibbsTablesFortyByForty(benchmark::State& state) {
  if (pg::td == nullptr) pg::globalsetup();
  for (int k = 0; k <= pg::maxbit; ++k) pg::bitmask[k] = 1u << k;
  pg::setscriptdefaults();
  pg::cmode = pg::tablecalc;
  pg::dsmode = 4;
  fortyendmembers();
  // 1..40 kbar by 400..790 C
  pg::rrvector p{}, t{};
  p[1] = 1, p[2] = 40, p[3] = 1;
  t[1] = 400, t[2] = 790, t[3] = 10;
  pg::ptgrid g;
  g.p = pg::gridaxisof(p, 3, false);
  g.t = pg::gridaxisof(t, 3, true);

  const auto old = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / ("pg-tables-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  const char* names[] = {"", "", "pg-b-o.txt", "pg-log.txt", "", "", "pg-b-px.txt"};
  for (int ch : {2, 3, 6}) pg::channelfile(ch).rewrite(names[ch]);
  pg::outchannels = pg::mout | pg::mlog | pg::mpx;
  for (auto _ : state) pg::gibbstables(g);
  for (int ch : {2, 3, 6}) pg::channelfile(ch).close();
  pg::outchannels = 0;
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
  state.counters["G"] = static_cast<double>(g.p.n) * g.t.n * pg::rl.nem;
}
BENCHMARK(BM_GibbsTablesFortyByForty)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
