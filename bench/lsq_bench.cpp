// Speed of the least-squares refinement: one assembly of the rows on 50
// end-members of the new form and 100 experiments of two end-members with 3
// brackets each (300 brackets, each H* from three reaction Gibbs energies of
// two end-members); one whole iteration of that problem with its 80
// calorimetric rows (assembly, QR with hat values, update); and each solver
// at full capacity (1200 dense rows, 300 end-members).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "control/drivers.hpp"
#include "control/run.hpp"
#include "lsq/lsq.hpp"
#include "thermo/dataset.hpp"

namespace {

void setupproblem() {
  if (pg::td == nullptr) pg::globalsetup();
  pg::outchannels = 0;
  pg::cmode = pg::refitcalc;
  if (pg::lsq.tda == nullptr) {
    auto dir = std::filesystem::temp_directory_path() / ("pg-bench-lsq-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::ofstream("ds-prefs.txt") << "infolevel 1\n";
    pg::setuprefit();
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
  pg::dsmode = 6;
  pg::isds6 = true;
  const int nem = 50;
  for (int k = 1; k <= nem; ++k) {
    pg::tdrec& t = pg::lsq.tda[k];
    t = pg::tdrec{};
    t.name = "e" + std::to_string(k);
    pg::dsname[k] = t.name;
    t.enthalpy = -2600 + 0.7L * k;
    t.entropy = 0.084L + 0.0003L * k;
    t.volume = 4.4L + 0.01L * k;
    t.cpa = 0.28L;
    t.cpb = -7.0e-6L;
    t.cpc = -2000;
    t.cpd = -2.3L;
    t.alpha0 = 2.0e-5L;
    t.kappa0 = 1600;
    t.kappa0p = 4;
    t.kappa0pp = -0.0025L;
    t.theta = 628;
    t.smax = t.vmax = -1;
    t.sffac = 1;
    t.sdh = t.sdhread = 100;
  }
  pg::lsq.ntda = nem;
  pg::nemds = nem;
  pg::lsq.ncalrows = pg::lsq.nxprow0 = 0;
  const int nexp = 100;
  for (int s = 1; s <= nexp; ++s) {
    pg::xprec& e = pg::lsq.xp[s];
    e.used = true;
    e.nreac = e.ireac = 1;
    e.nr = e.nlist = 2;
    e.rfac = 1;
    for (int j = 1; j <= 2; ++j) {
      const pg::int16 em = static_cast<pg::int16>((s + j - 2) % nem + 1);
      e.rem[j] = e.emidx[j] = em;
      e.rpos[j] = static_cast<pg::int16>(j);
      e.rcoef[j] = static_cast<pg::int16>(j == 1 ? -1 : 1);
      e.emname[j] = pg::lsq.tda[em].name;
      e.kind[j] = pg::emkind::fixed;
      e.emact[j] = 1;
    }
    e.nbr = 3;
    const pg::real pk[] = {0, 5, 5, 7}, tk[] = {0, 900, 950, 1000};
    for (int i = 1; i <= 3; ++i) {
      pg::brrec& b = e.br[i];
      b = pg::brrec{};
      b.used = i == 2;
      b.pkbar = pk[i];
      b.tk = tk[i];
      b.a[1] = b.a[2] = 1;
    }
  }
  pg::lsq.nexp = nexp;
  pg::lsq.nrowsmax = nexp;
  pg::rfp.lsqinfolevel = 1;
}

void BM_Assemble300Brackets(benchmark::State& state) {
  setupproblem();
  for (auto _ : state) {
    pg::assemble(1);
    benchmark::DoNotOptimize(pg::lsq.y[1]);
    benchmark::ClobberMemory();
  }
  if (pg::lsq.nrows != 100) state.SkipWithError("not every experiment made its row");
}
BENCHMARK(BM_Assemble300Brackets)->Unit(benchmark::kMillisecond);

// The calorimetric rows before the experiment rows: one direct row per
// end-member and 30 oxide rows of three end-members (180 rows in all).
void calorimetryrows() {
  pg::int16 q = 0;
  for (pg::int16 k = 1; k <= 50; ++k) {
    pg::tdrec& t = pg::lsq.tda[k];
    t.sdh = t.sdhread = 2;
    t.hread = t.enthalpy;
    pg::clearrow(++q);
    pg::lsq.b[q][k] = true;
    pg::lsq.x[q][k] = 1;
    pg::lsq.y[q] = t.enthalpy;
    pg::lsq.sdy[q] = 2;
  }
  for (pg::int16 d = 1; d <= 30; ++d) {
    pg::clearrow(++q);
    for (pg::int16 j = 0; j < 3; ++j) {
      const pg::int16 k = static_cast<pg::int16>((d + 7 * j) % 50 + 1);
      pg::lsq.b[q][k] = true;
      pg::lsq.x[q][k] = static_cast<pg::int16>(j == 0 ? -1 : 1);
    }
    pg::lsq.y[q] = 5;
    pg::lsq.sdy[q] = 1;
  }
  pg::lsq.ncalrows = 50;
  pg::lsq.nxprow0 = q;
  pg::lsq.nrowsmax = static_cast<pg::int16>(q + 100);
}

void BM_IterationOf180Rows(benchmark::State& state) {
  setupproblem();
  calorimetryrows();
  for (auto _ : state) {
    pg::assemble(1);
    pg::qr();
    pg::updateendmembers(false);
    benchmark::DoNotOptimize(pg::lsq.theta[1]);
    benchmark::ClobberMemory();
  }
  if (pg::lsq.nrows != 180) state.SkipWithError("not 180 rows");
}
BENCHMARK(BM_IterationOf180Rows)->Unit(benchmark::kMillisecond);

// 1200 rows of all 300 end-members, coefficients -3..3 and weights from a
// fixed sequence: the solvers' full capacity.
void fullproblem() {
  setupproblem();
  pg::lsq.nrows = 1200;
  pg::nemds = 300;
  unsigned v = 12345;
  auto next = [&v] { return v = v * 1103515245u + 12345u, (v >> 16) & 0x7fff; };
  for (pg::int16 i = 1; i <= 1200; ++i) {
    for (pg::int16 j = 1; j <= 300; ++j) {
      pg::lsq.x[i][j] = static_cast<pg::int16>(static_cast<int>(next() % 7) - 3);
      pg::lsq.b[i][j] = true;
    }
    pg::lsq.y[i] = static_cast<pg::real>(next() % 2000) - 1000;
    pg::lsq.sdy[i] = 1 + static_cast<pg::real>(next() % 100) / 100;
  }
}

void BM_QrFullCapacity(benchmark::State& state) {
  fullproblem();
  for (auto _ : state) {
    pg::qr();
    benchmark::DoNotOptimize(pg::lsq.hat[1200]);
  }
}
BENCHMARK(BM_QrFullCapacity)->Unit(benchmark::kMillisecond);

void BM_CholeskiFullCapacity(benchmark::State& state) {
  fullproblem();
  for (auto _ : state) {
    pg::choleski();
    benchmark::DoNotOptimize(pg::lsq.hat[1200]);
  }
}
BENCHMARK(BM_CholeskiFullCapacity)->Unit(benchmark::kMillisecond);

}  // namespace
