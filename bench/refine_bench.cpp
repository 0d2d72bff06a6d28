// Speed of the refinements of a solved point, on the ordered pyroxene
// system of the end-to-end fixtures (tests/e2e/fixtures/opx):
// - calcq: the state of order of ox (x 0.4, 8 kbar, 600 degrees C) solved
//   from Q 0.1 by each method, with the caller's end-member list saved and
//   put back;
// - propagatesd: the uncertainties of the divariant point of ox, liq and q.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/setup.hpp"
#include "control/windows.hpp"
#include "thermo/phaserec.hpp"

namespace {

using pg::real;

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(PG_FIXTURES_DIR) + "/opx/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The set-up of ox, liq and q at 8 kbar, 600 degrees C, then the layout
// of the assemblage, its reactions and loops. False when the set-up stopped.
bool setupopx(bool uncertainties) {
  const std::string script =
      std::string("axfile axr\nwhich ox liq q\nsetexcess\nsetvariance yes 2\nsetPwindow yes 8 8\n") +
      "setTwindow yes 600 600\noldmethod no\n" + (uncertainties ? "calcsdnle yes\n" : "") + "*\n";
  if (!benchsetup::setupsystem({"6r", fixture("pg-ds6r.txt"), "axr", fixture("pg-axr.txt"), "r", script, ""}))
    return false;
  pg::findspecialems();
  for (int k = 1; k <= pg::rl.nem; ++k) pg::rl.act[k] = 1;
  pg::setuploops();
  return true;
}

void BM_CalcqOfOx(benchmark::State& state) {
  if (!setupopx(false)) {
    state.SkipWithError("set-up failed");
    return;
  }
  pg::calcset.oldmethod = state.range(0) == 0 ? pg::yes : pg::no;
  pg::ptype1& ox = pg::prec1[1];
  bool ok = true;
  for (auto _ : state) {
    ox.vars[1].val = 0.4L;
    ox.vars[2].val = 0.1L;
    ok = ok && pg::calcq(1, 8, 873);
    benchmark::DoNotOptimize(ox.vars[2].val);
  }
  if (!ok || std::abs(static_cast<double>(ox.vars[2].val) - 0.137523) > 1e-6) state.SkipWithError("no solution");
}
// 0: the steplength method, 1: the trust region.
BENCHMARK(BM_CalcqOfOx)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PropagatesdRefinePoint(benchmark::State& state) {
  if (!setupopx(true)) {
    state.SkipWithError("set-up failed");
    return;
  }
  pg::eqtables& q = pg::eqtab;
  q.xvec[1] = 8;
  q.xvec[2] = 873;
  const real start[] = {0, 0, 0, 0.4L, 0.137523L, 0.5L};
  for (int i = 3; i <= 5; ++i) q.xvec[i] = start[i] * q.xscale[i] + q.xoffset[i];
  if (pg::nle() != 0) {
    state.SkipWithError("no solution");
    return;
  }
  for (auto _ : state) {
    pg::propagatesd();
    benchmark::DoNotOptimize(pg::xsd);
  }
  if (std::abs(static_cast<double>(pg::xsd[3]) - 0.0507840) > 1e-6) state.SkipWithError("wrong sd");
}
BENCHMARK(BM_PropagatesdRefinePoint)->Unit(benchmark::kMicrosecond);

}  // namespace
