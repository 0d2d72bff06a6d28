// Speed of the reaction engine: the pressure of one reaction of four
// new-form end-members, a whole reaction set with its window tests and
// intersections for ten end-members in four components, and the whole
// end-member phase diagram of those ten. Speed of the average pressure of a
// rock: twenty reactions at one temperature, and a whole run of the program
// on a rock of four single phases.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/wholerun.hpp"
#include "common/settings.hpp"
#include "control/run.hpp"
#include "control/script.hpp"
#include "control/windows.hpp"
#include "reactions/diagram.hpp"
#include "reactions/reactions.hpp"
#include "reactions/rock.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"

namespace {

using pg::real;

void tables() {
  if (pg::td == nullptr) pg::globalsetup();
  for (int k = 0; k <= pg::maxbit; ++k) pg::bitmask[k] = 1u << k;
  pg::outchannels = 0;
  pg::dsmode = 4;
  pg::setscriptdefaults();
}

void setrow(int e, const char* name, std::initializer_list<real> v) {
  pg::rl.emname[e] = name;
  real* row = pg::td[e];
  for (int p = 1; p <= pg::maxtd; ++p) row[p] = 0;
  row[pg::tdsmax] = -1;
  row[pg::tdvmax] = -1;
  row[pg::tdsffac] = 1;
  int p = 1;
  for (real x : v) row[p++] = x;
  pg::rl.act[e] = 1;
  pg::rl.sdact[e] = 0;
}

// Two polymorphs of the new form with heat capacity and the Tait equation of
// state (Einstein temperatures 10636/(1000 S/8 + 6.44) as the dataset reader
// estimates them); dh shifts the enthalpy of pb.
std::initializer_list<real> pa = {-2600.00, 0.0840, 4.400, 0.2800, -7.0e-6, -2000.0, -2.300,
                                  2.0e-5,   1600,   4.0,   -0.0025, 628};
void setpb(int e, const char* name, real dh) {
  setrow(e, name, {-2592.50L + dh, 0.0950, 5.000, 0.2810, -6.8e-6, -1400.0, -2.400, 1.2e-5, 1650, 5.0, -0.0030, 581});
}

// pb - pa + pb' - pa' (copies): about 4 kbar at 900 K.
void BM_ReactionpFourEndMembers(benchmark::State& state) {
  tables();
  setrow(1, "pa", pa);
  setpb(2, "pb", 0);
  setrow(3, "pa2", pa);
  setpb(4, "pb2", 0);
  pg::rl.nem = 4;
  pg::ih2o = pg::ico2 = 0;
  for (int e = 1; e <= pg::maxem; ++e) pg::r[1][e] = 0;
  pg::r[1][1] = pg::r[1][3] = -1;
  pg::r[1][2] = pg::r[1][4] = 1;
  pg::plow = 1;
  pg::phigh = 20;
  pg::pdec = 1;
  pg::rootpair s;
  for (auto _ : state) {
    pg::reactionp(1, false, s, 900, 0, 1);
    benchmark::DoNotOptimize(s.x1);
  }
  if (!pg::inrange(pg::findp, s.x1)) state.SkipWithError("no pressure found");
  state.counters["P"] = static_cast<double>(s.x1);
}
BENCHMARK(BM_ReactionpFourEndMembers)->Unit(benchmark::kMicrosecond);

// ky sill q cor fo en sp py wo an in SiO2, Al2O3, MgO, CaO, with
// G = H - TS + PV, in 673-1273 K and 1-30 kbar, Schreinemakers analysis.
// With newform, each end-member also gets the heat capacity and the Tait
// equation of state of pa (scaled by its volume), so that its Gibbs energy
// costs what a dataset end-member's does.
void tenendmembers(bool newform) {
  tables();
  struct em {
    const char* name;
    int comp[4];
    real H, S, V;
  };
  const em ems[] = {
      {"ky", {1, 1, 0, 0}, -2594.0, 0.0830, 4.414},   {"sill", {1, 1, 0, 0}, -2586.4, 0.0955, 4.986},
      {"q", {1, 0, 0, 0}, -910.7, 0.0415, 2.269},     {"cor", {0, 1, 0, 0}, -1675.3, 0.0505, 2.558},
      {"fo", {1, 0, 2, 0}, -2172.2, 0.0951, 4.366},   {"en", {1, 0, 1, 0}, -1545.0, 0.0660, 3.131},
      {"sp", {0, 1, 1, 0}, -2300.2, 0.0820, 3.978},   {"py", {3, 1, 3, 0}, -6284.4, 0.2660, 11.318},
      {"wo", {1, 0, 0, 1}, -1634.1, 0.0820, 3.993},   {"an", {2, 1, 0, 1}, -4232.7, 0.2000, 10.079},
  };
  const char* comps[] = {"SiO2", "Al2O3", "MgO", "CaO"};
  pg::rl.ncomp = pg::rl.ncx = 4;
  pg::rl.nem = pg::rl.nemx = 10;
  for (int i = 1; i <= 4; ++i) {
    pg::rl.compname[i] = comps[i - 1];
    pg::rl.cdiv[i] = 1;
  }
  for (int e = 1; e <= 10; ++e) {
    const em& m = ems[e - 1];
    if (newform)
      setrow(e, m.name, {m.H, m.S, m.V, 0.0636 * m.V, -1.6e-6 * m.V, -450.0 * m.V, -0.52 * m.V, 2.0e-5, 1600,
                         4.0, -0.0025, 628});
    else
      setrow(e, m.name, {m.H, m.S, m.V});
    for (int i = 1; i <= 4; ++i) pg::c[i][e] = static_cast<pg::int16>(m.comp[i - 1]);
    for (int f = 1; f <= 10; ++f) pg::cov[e][f] = e == f ? 1 : 0;
  }
  pg::ih2o = pg::ico2 = pg::ilna = pg::imu = 0;
  pg::nlna = 0;
  pg::cmode = pg::phasecalc;
  pg::diagrammode = pg::ptcalc;
  pg::calcallr = false;
  pg::tlow = 673;
  pg::thigh = 1273;
  pg::plow = 1;
  pg::phigh = 30;
  pg::tdec = 0;
  pg::pdec = 1;
  pg::xco2 = 0;
  pg::xh2o = 1;
}

void BM_CalcrePhaseDiagramTenEndMembers(benchmark::State& state) {
  tenendmembers(false);
  bool done = false;
  for (auto _ : state) {
    pg::nexclem = pg::nexclass = 0;
    pg::calcre(done);
    benchmark::DoNotOptimize(pg::rl.nreact);
  }
  state.counters["reactions"] = pg::rl.nreact;
  state.counters["intersections"] = pg::nint;
  state.counters["excluded"] = pg::nexclem + pg::nexclass;
  pg::cmode = pg::tablecalc;
  pg::calcallr = true;
}
BENCHMARK(BM_CalcrePhaseDiagramTenEndMembers)->Unit(benchmark::kMillisecond);

// The whole type-3 calculation after the set-up on the ten end-members of new
// form: the reactions with their window tests, the univariant table of P at
// 13 temperatures (400-1000 C by 50) with its uncertainties, and the
// invariant points with the stability around them (output channels shut).
void BM_PhaseDiagramTenEndMembers(benchmark::State& state) {
  tenendmembers(true);
  pg::calcvariable = pg::calcpressure;
  pg::othervariable = pg::fixedtemperature;
  pg::ptxfind = pg::findp;
  pg::ntlist = 13;
  for (int g = 1; g <= 13; ++g) pg::tlist[g] = 673 + 50 * (g - 1);
  pg::curt = (pg::tlow + pg::thigh) / 2;
  pg::curp = (pg::plow + pg::phigh) / 2;
  bool done = false;
  for (auto _ : state) {
    pg::nexclem = pg::nexclass = 0;
    pg::calcre(done);
    if (pg::rl.nreact > 0) pg::ptxtable();
    if (pg::rl.nreact >= 3) pg::intersections();
    benchmark::DoNotOptimize(pg::ptxsol1[1][1]);
  }
  state.counters["reactions"] = pg::rl.nreact;
  state.counters["intersections"] = pg::nint;
  pg::cmode = pg::tablecalc;
  pg::calcallr = true;
}
BENCHMARK(BM_PhaseDiagramTenEndMembers)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Average pressure at 900 K from twenty reactions of four new-form
// end-members each: reaction k is pb_k - pa_k + pb_k+1 - pa_k+1 over 21 pairs
// whose pb enthalpies differ by up to 0.4 kJ, so that the pressures spread
// about 4 kbar; unit variances, unit activities.
void BM_CalcavPTwentyReactions(benchmark::State& state) {
  tables();
  constexpr int pairs = 21, n = 20;
  for (int k = 1; k <= pairs; ++k) {
    setrow(2 * k - 1, ("pa" + std::to_string(k)).c_str(), pa);
    setpb(2 * k, ("pb" + std::to_string(k)).c_str(), 0.02L * k);
  }
  pg::rl.nem = 2 * pairs;
  for (int e = 1; e <= pg::rl.nem; ++e)
    for (int f = 1; f <= pg::rl.nem; ++f) pg::cov[e][f] = e == f ? 1 : 0;
  pg::ih2o = pg::ico2 = 0;
  pg::rl.nreact = n;
  for (int k = 1; k <= n; ++k) {
    for (int e = 1; e <= pg::maxem; ++e) pg::r[k][e] = 0;
    pg::r[k][2 * k - 1] = pg::r[k][2 * k + 1] = -1;
    pg::r[k][2 * k] = pg::r[k][2 * k + 2] = 1;
  }
  pg::calcalllnk();
  pg::cmode = pg::rockcalc;
  pg::plow = 1;
  pg::phigh = 20;
  pg::curp = 10.5L;
  pg::pdec = 1;
  pg::avpresult a;
  for (auto _ : state) {
    a = pg::calcavP(true, 0, 0, 900);
    benchmark::DoNotOptimize(a.avp);
  }
  if (!(a.avp > 0)) state.SkipWithError("no average pressure");
  state.counters["avP"] = static_cast<double>(a.avp);
  state.counters["sd"] = static_cast<double>(a.sd);
  pg::cmode = pg::tablecalc;
}
BENCHMARK(BM_CalcavPTwentyReactions)->Unit(benchmark::kMillisecond);

// The whole program on the rock of single phases of the end-to-end case
// avp_single_phases (three temperatures, diagnostics, every printout): the
// process time of the child, start-up and the large tables included.
void BM_RockRunSinglePhases(benchmark::State& state) {
  const auto dir = wholerun::folder("rock");
  wholerun::time(state, dir, wholerun::layoutcase("avp_single_phases", dir));
}
BENCHMARK(BM_RockRunSinglePhases)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
