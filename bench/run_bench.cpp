// Whole small runs of the program, where the fixed cost of a run (start-up,
// reading the script, setting up the phases) is most of what a user waits
// for: the bundled example and the 3 x 3 minimisation grid of the end-to-end
// case gmin_grid, each as a child process.
#include <benchmark/benchmark.h>

#include "bench/wholerun.hpp"

namespace {

void BM_ExampleRun(benchmark::State& state) {
  const auto dir = wholerun::folder("example");
  wholerun::time(state, dir, wholerun::layoutexample(dir));
}
BENCHMARK(BM_ExampleRun)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GminGridRun(benchmark::State& state) {
  const auto dir = wholerun::folder("gmin");
  wholerun::time(state, dir, wholerun::layoutcase("gmin_grid", dir));
}
BENCHMARK(BM_GminGridRun)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RefitAssemblyRun(benchmark::State& state) {
  const auto dir = wholerun::folder("refit");
  wholerun::time(state, dir, wholerun::layoutcase("refit_assembly", dir));
}
BENCHMARK(BM_RefitAssemblyRun)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
