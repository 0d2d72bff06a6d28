// Speed of the refinements of a solved point, on the ordered pyroxene
// system of the end-to-end fixtures (tests/e2e/fixtures/opx):
// - calcq: the state of order of ox (x 0.4, 8 kbar, 600 degrees C) solved
//   from Q 0.1 by each method, with the caller's end-member list saved and
//   put back;
// - propagatesd: the uncertainties of the divariant point of ox, liq and q.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/run.hpp"
#include "control/script.hpp"
#include "control/windows.hpp"
#include "equilibria/equilibria.hpp"
#include "reactions/reactions.hpp"
#include "thermo/activity.hpp"
#include "thermo/phaserec.hpp"

namespace {

using pg::real;

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(PG_FIXTURES_DIR) + "/opx/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The set-up of ox, liq and q at 8 kbar, 600 degrees C, read by the
// program's own readers in a folder of its own; then the layout of the
// assemblage and its reactions. False when the set-up stopped.
bool setupopx(bool uncertainties) {
  if (pg::td == nullptr) pg::globalsetup();
  for (int k = 0; k <= pg::maxbit; ++k) pg::bitmask[k] = 1u << k;
  pg::initnthstamp();
  pg::installordersolver();
  const auto old = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / ("pg-bench-opx-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::ofstream("pg-ds6r.txt", std::ios::binary) << fixture("pg-ds6r.txt");
  std::ofstream("pg-axr.txt", std::ios::binary) << fixture("pg-axr.txt");
  std::ofstream("pg-r.txt", std::ios::binary)
      << "axfile axr\nwhich ox liq q\nsetexcess\nsetvariance yes 2\nsetPwindow yes 8 8\nsetTwindow yes 600 600\n"
      << "oldmethod no\n" << (uncertainties ? "calcsdnle yes\n" : "") << "*\n";
  bool ok = true;
  pg::prefs = pg::preferences();
  pg::prefs.dataset = "6r";
  pg::scriptsuffix = "r";
  pg::axfilesuffix = "axr";
  pg::cmode = pg::nlecalc;
  pg::nrun = 1;
  pg::nlastph = 0;
  pg::outchannels = 0;
  ok = pg::datafile.openread("pg-r.txt");
  pg::datafileopen = true;
  try {
    pg::setupcalculation();
    pg::bemvector all{};
    for (int p = 1; p <= pg::nph; ++p) all[p] = true;
    pg::makecrossrefs(all);
    pg::findspecialems();
    ok = ok && pg::allreactions();
    for (int k = 1; k <= pg::rl.nem; ++k) pg::rl.act[k] = 1;
    pg::setuploops();
  } catch (const pg::ProgramEnd& e) {
    std::fprintf(stderr, "set-up stopped: %s\n", e.what.c_str());
    ok = false;
  }
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
  pg::scr.infolevel = 0;
  return ok;
}

void BM_CalcqOfOx(benchmark::State& state) {
  if (!setupopx(false)) {
    state.SkipWithError("set-up failed");
    return;
  }
  pg::scr.oldmethod = state.range(0) == 0 ? pg::yes : pg::no;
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
