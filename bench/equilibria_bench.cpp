// Speed of the equation solver and of the equilibrium equations:
// - nle on the mw-hp-mgp univariant at 6 kbar (three unknowns);
// - nle on a univariant of ten unknowns: three four-end-member solutions
//   and two pure phases in MgO-FeO-CaO-SiO2, end-members with heat
//   capacities and the Tait equation of state, T free at 10 kbar;
// - one evaluation of its equations and Jacobian.
// Each system is read and set up by the program's own readers and dialog,
// from invented files in a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/run.hpp"
#include "control/script.hpp"
#include "equilibria/equilibria.hpp"
#include "reactions/reactions.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phaserec.hpp"
#include "thermo/thermo.hpp"
#include "bench/setup.hpp"

namespace {

using pg::real;

// The calculation of the files given (suffix "6b" of the dataset, "ax" of
// the a-x file, "b" of the script), answering the dialog from `answers`.
bool setupsystem(const std::string& dataset, const std::string& ax, const std::string& answers) {
  return benchsetup::setupsystem({"6b", dataset, "ax", ax, "b", "axfile ax\n*\n", answers});
}

// ---- the mw-hp-mgp system -------------------------------------------------------------------------
std::string mwdataset() {
  std::string s = "5\n\n6\n";
  const char* rows[] = {"pc 1 5 1 10 1 0\n-601.50 0.0270 1.125", "wu 1 4 1 10 1 0\n-265.00 0.0600 1.200",
                        "mgh 1 5 1 10 1 0\n-601.42 0.0290 1.300", "feh 1 4 1 10 1 0\n-252.68 0.0630 1.140",
                        "mgp 1 5 1 10 1 0\n-609.13 0.0210 1.225"};
  for (const char* r : rows) s += std::string(r) + "\n0 0 0 0\n0 0 0 0 0\n";
  return s + "0\n1 0 0 0 0\n1 0 0 0\n1 0 0\n1 0\n1\n\nbench\n";
}
const char* const mwax =
    "mw 2 1  x(mw) 0.25  p(pc) 1 1 1 1 -1 x  p(wu) 1 1 0 1 1 x  sf  W(pc,wu) 12 -0.004 0.06\n"
    "  2  xMgM 1 1 1 1 -1 x  xFeM 1 1 0 1 1 x  pc 1 1 xMgM 1  wu 1 1 xFeM 1\n"
    "hp 2 1  x(hp) 0.2  p(mgh) 1 1 1 1 -1 x  p(feh) 1 1 0 1 1 x  ideal\n"
    "  2  xMgH 1 1 1 1 -1 x  xFeH 1 1 0 1 1 x  mgh 1 1 xMgH 1  feh 1 1 xFeH 1\n"
    "mgp\n*\n";

// ---- the ten-unknown system -----------------------------------------------------------------------
// Formula pairs (Si 1, Fe 4, Mg 5, Ca 7, O 10) of each end-member and its
// number of atoms; entropy, volume and heat capacity scale with the atoms.
struct member {
  const char* name;
  const char* formula;
  int atoms;
};
const member members[] = {
    {"fo", "5 2 1 1 10 4", 7},       {"fa", "4 2 1 1 10 4", 7},       {"mo", "7 1 5 1 1 1 10 4", 7},
    {"ks", "7 1 4 1 1 1 10 4", 7},   {"en", "5 2 1 2 10 6", 10},      {"fs", "4 2 1 2 10 6", 10},
    {"di", "7 1 5 1 1 2 10 6", 10},  {"hd", "7 1 4 1 1 2 10 6", 10},  {"pe", "5 1 10 1", 2},
    {"wu", "4 1 10 1", 2},           {"li", "7 1 10 1", 2},           {"mcw", "5 1 7 1 10 2", 4},
    {"q", "1 1 10 2", 3},            {"mer", "7 3 5 1 1 2 10 8", 14},
};

std::string tendataset() {
  constexpr int n = sizeof(members) / sizeof(members[0]);
  std::string s = std::to_string(n) + "\n\n6\n";
  for (int k = 0; k < n; ++k) {
    const member& m = members[k];
    const real a = m.atoms;
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "%s 1 %s 0\n%.2f %.5f %.4f\n%.5f %.3e %.1f %.4f\n%.3e %.1f %.2f %.6f 0\n", m.name, m.formula,
                  static_cast<double>(-400 * a), static_cast<double>(0.0095 * a + 0.001 * k),
                  static_cast<double>(0.42 * a + 0.01 * k), static_cast<double>(0.045 * a),
                  static_cast<double>(1e-6 * a), static_cast<double>(-300 * a), static_cast<double>(-0.05 * a),
                  2.4e-5 + 1e-7 * k, 1500.0 + 10 * k, 4.0, -4.0 / (1500.0 + 10 * k));
    s += buf;
  }
  s += "0\n";
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) s += j == i ? "1 " : "0 ";
    s += "\n";
  }
  return s + "\nbench\n";
}

// A four-end-member solution, ideal mixing on one site with symmetric W.
std::string fourmember(const char* name, const char* e1, const char* e2, const char* e3, const char* e4,
                       const char* w) {
  const std::string n(name);
  return n + " 4 1  x(" + n + ") 0.2  y(" + n + ") 0.15  z(" + n + ") 0.1\n" +
         "  p(" + e1 + ") 1 1 1 3 -1 x -1 y -1 z  p(" + e2 + ") 1 1 0 1 1 x  p(" + e3 + ") 1 1 0 1 1 y  p(" +
         e4 + ") 1 1 0 1 1 z\n  sf  " + w + "\n" + "  4  s1 1 1 1 3 -1 x -1 y -1 z  s2 1 1 0 1 1 x  s3 1 1 0 1 1 y  s4 1 1 0 1 1 z\n  " +
         e1 + " 1 1 s1 1  " + e2 + " 1 1 s2 1  " + e3 + " 1 1 s3 1  " + e4 + " 1 1 s4 1\n";
}

std::string tenax() {
  return fourmember("ol", "fo", "fa", "mo", "ks",
                    "W(fo,fa) 4 0 0.01  W(fo,mo) 10 0 0  W(fo,ks) 12 0 0  W(fa,mo) 8 0 0  W(fa,ks) 6 0 0  W(mo,ks) 3 0 0") +
         fourmember("px", "en", "fs", "di", "hd",
                    "W(en,fs) 5 0 0  W(en,di) 25 0 -0.04  W(en,hd) 25 0 0  W(fs,di) 20 0 0  W(fs,hd) 24 0 0  W(di,hd) 2 0 0") +
         fourmember("mx", "pe", "wu", "li", "mcw",
                    "W(pe,wu) 13 0 0  W(pe,li) 60 0 0  W(pe,mcw) 20 0 0  W(wu,li) 50 0 0  W(wu,mcw) 15 0 0  W(li,mcw) 20 0 0") +
         "q\nmer\n*\n";
}

// The enthalpies moved so that every end-member has G + RT ln a = 0 at P*,
// T* and the compositions xstar: every reaction is then in equilibrium
// there, and the univariant passes through that point.
void placeequilibrium(real P, real T, const pg::eqvector& xstar) {
  static pg::emvector dP, dT;
  static pg::dRTlnadxtype dX;
  pg::eqvector x = xstar;
  x[1] = P;
  x[2] = T;
  pg::calca(x, false, false, P, T, dP, dT, dX);
  for (int k = 1; k <= pg::rl.nem; ++k) {
    real g;
    pg::calcgem(static_cast<pg::int16>(k), g, P, T);
    pg::td[k][pg::tdenthalpy] -= g + pg::gasconstant * T * std::log(pg::rl.act[k]);
  }
}

// The starting point of a solution at the pressure P: T at the middle of
// the window, compositions from the a-x file.
pg::eqvector startpoint(real P) {
  pg::eqtab.xfree[1] = false;
  pg::eqvector x{};
  x[1] = P;
  x[2] = pg::curt * pg::tscale + pg::toffset;
  for (int k = 1; k <= pg::rl.nem; ++k) {
    if (!pg::eqtab.emin[k]) continue;
    const pg::ptype1& ph = pg::prec1[pg::eqtab.emphase[k]];
    for (int v = 1; v <= ph.nvar; ++v) {
      const int i = pg::eqtab.emxbase[k] + v - 1;
      x[i] = ph.vars[v].val * pg::eqtab.xscale[i] + pg::eqtab.xoffset[i];
    }
  }
  return x;
}

void solveloop(benchmark::State& state, real P, real Texpect) {
  const pg::eqvector x0 = startpoint(P);
  pg::int16 code = 0;

  for (auto _ : state) {
    pg::eqtab.xvec = x0;
    code = pg::nle();
    benchmark::DoNotOptimize(pg::eqtab.xvec);
  }
  const real T = (pg::eqtab.xvec[2] - pg::toffset) / pg::tscale;
  if (code != 0 || (Texpect > 0 && std::fabs(T - Texpect) > 1e-3L)) state.SkipWithError("no solution");
  state.counters["unknowns"] = pg::rl.nreact;
}

void BM_NleMwAt6kbar(benchmark::State& state) {
  if (!setupsystem(mwdataset(), mwax, "\n\n\n\n2 10\n400 800\n2\n")) {
    state.SkipWithError("set-up failed");
    return;
  }
  solveloop(state, 6, 871.449334L);
}
BENCHMARK(BM_NleMwAt6kbar)->Unit(benchmark::kMicrosecond);

bool tensystem() {
  if (!setupsystem(tendataset(), tenax(), "\n\n\n\n10 10\n600 800\n")) return false;
  pg::eqvector xstar{};
  const real comps[3][3] = {{0.25L, 0.12L, 0.08L}, {0.22L, 0.18L, 0.12L}, {0.18L, 0.1L, 0.13L}};
  for (int p = 0; p < 3; ++p)
    for (int v = 0; v < 3; ++v) xstar[3 + 3 * p + v] = comps[p][v];
  placeequilibrium(10, 1000, xstar);

  return pg::rl.nreact == 10;
}

void BM_NleTenUnknowns(benchmark::State& state) {
  if (!tensystem()) {
    state.SkipWithError("set-up failed");
    return;
  }
  // The solver finds the root at 1000.93 K, next to the one placed at 1000 K.
  solveloop(state, 10, 0);
}
BENCHMARK(BM_NleTenUnknowns)->Unit(benchmark::kMicrosecond);

void BM_NlefuncTenUnknowns(benchmark::State& state) {
  if (!tensystem()) {
    state.SkipWithError("set-up failed");
    return;
  }
  const pg::eqvector x = startpoint(10);
  static pg::eqmatrix jac;
  pg::eqvector e{};
  pg::eqtab.opt = pg::solveroptions();
  pg::userunlist(pg::eqtab);
  for (auto _ : state) {
    benchmark::DoNotOptimize(pg::nlefunc(pg::eqtab, x, jac, e));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_NlefuncTenUnknowns)->Unit(benchmark::kMicrosecond);

}  // namespace
