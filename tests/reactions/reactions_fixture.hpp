// Shared set-up of the reaction-engine tests. Two ways to a run list:
// - from files: a small dataset of Al2SiO5 polymorphs, corundum, quartz and
//   two polymorphs with heat capacities and equations of state, an a-x file of
//   single phases and a script, read by the program's own readers with the
//   phase choice answered on standard input;
// - directly: components, compositions and G = H - TS + PV rows set in the
//   tables.
// The console is captured and the five output files are open in a temporary
// folder, so that what each channel receives can be read back.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/runfolder.hpp"

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/run.hpp"
#include "control/script.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "reactions/engine.hpp"
#include "reactions/reactions.hpp"
#include "tests/common/stops.hpp"
#include "tests/thermo/thermo_fixture.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phases.hpp"

namespace pg::reactiontest {

// Seven entries of the four-line form, site count 1, formulae with oxygen
// (Si 1, Al 3, O 10), so the components are SiO2 and Al2O3. ky, and, sill,
// cor and q have no heat capacity and kappa0 = 0, so G = H - TS + PV exactly;
// the three polymorphs meet at 783 K, 3.9 kbar. Variances 1 (ky, and, sill,
// pa, pb), 0.64 (cor), 0.25 (q), no covariances.
inline const char* const dataset =
    "7\n"
    "\n"
    "4\n"
    "ky 1 3 2 1 1 10 5 0\n-2594.0 0.0830 4.414\n0 0 0 0\n0 0 0 0 0\n"
    "and 1 3 2 1 1 10 5 0\n-2589.8351 0.0920 5.153\n0 0 0 0\n0 0 0 0 0\n"
    "sill 1 3 2 1 1 10 5 0\n-2586.4433 0.0955 4.986\n0 0 0 0\n0 0 0 0 0\n"
    "cor 1 3 2 10 3 0\n-1673.7466 0.0505 2.558\n0 0 0 0\n0 0 0 0 0\n"
    "q 1 1 1 10 2 0\n-910.7 0.0415 2.269\n0 0 0 0\n0 0 0 0 0\n"
    "pa 1 3 2 1 1 10 5 0\n-2600.00 0.0840 4.400\n0.2800 -7.0e-6 -2000.0 -2.300\n"
    "2.0e-5 1600 4.0 -0.0025 0\n"
    "pb 1 3 2 1 1 10 5 0\n-2592.50 0.0950 5.000\n0.2810 -6.8e-6 -1400.0 -2.400\n"
    "1.2e-5 1650 5.0 -0.0030 0\n"
    "0\n"
    "1 0 0 0 0 0 0\n"
    "1 0 0 0 0 0\n"
    "1 0 0 0 0\n"
    "0.64 0 0 0\n"
    "0.25 0 0\n"
    "1 0\n"
    "1\n"
    "\n"
    "test dataset for the reaction engine\n";

// Single phases only; a(cor) = 0.5 with sd 0.05.
inline const char* const axfile = "ky and sill cor 0.5 0.05 q pa pb\n";
inline const char* const script = "axfile ax\n";

// The polymorph reactions: dH (kJ), dS (kJ/K), dV (kJ/kbar) of B - A.
struct linear {
  real dH, dS, dV;
  real g(real P, real T) const { return dH - T * dS + P * dV; }
  real P(real T) const { return (T * dS - dH) / dV; }  // where dG = 0
};
constexpr linear andky{-2594.0L + 2589.8351L, 0.0830L - 0.0920L, 4.414L - 5.153L};   // and = ky
constexpr linear sillky{-2594.0L + 2586.4433L, 0.0830L - 0.0955L, 4.414L - 4.986L};  // sill = ky
constexpr linear silland{-2589.8351L + 2586.4433L, 0.0920L - 0.0955L, 5.153L - 4.986L};

class ReactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    thermotest::ensuretables();
    initnthstamp();
    setscriptdefaults();
    run_.open("pg-reactions-");
    prefs = preferences();
    prefs.dataset = "6t";
    prefs.scriptfile = "t";
    prefs.pagewidth = 250;
    scriptsuffix = "t";
    axfilesuffix = "ax";
    nrun = 1;
    write("pg-ds6t.txt", dataset);
    write("pg-ax.txt", axfile);
    write("pg-t.txt", script);
    write("pg-prefs.txt", "scriptfile t\ndataset 6t\n");
    for (int ch = 2; ch <= 6; ++ch) seen_[ch] = 0;
    resetstate();
    run_.capture();
  }
  void TearDown() override {
    run_.close(HasFailure());
    resetstate();
    prefs = preferences();
    run_.leave();
  }
  // The state every test starts from, and leaves behind.
  static void resetstate() {
    cmode = tablecalc;
    diagrammode = ptcalc;
    calcallr = true;
    minprogress = false;
    nss = npure = nph = 0;
    nexclem = nexclass = 0;
    rl.nreact = nreactset = nint = 0;
    integersnote.clear();  // no formulae read: the stops of large numbers add no note
    for (bool& b : gen.null) b = false;  // no reaction marked as having a dG of 0
    ih2o = ico2 = ilna = imu = 0;
    nlna = nmu = 0;
    tdec = 0;
    pdec = 1;
    xco2 = 0;
    xh2o = 1;
    for (int k = 1; k <= maxem; ++k) {
      rl.act[k] = 1;
      rl.sdact[k] = 0;
      rl.actpower[k] = 1;
    }
  }
  static void write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  void feed(const std::string& text) {
    write("stdin.txt", text);
    ASSERT_NE(std::freopen("stdin.txt", "r", stdin), nullptr);
  }
  // The run list of a calculation of type mode from the files, the phases
  // chosen by `answer`; what the set-up writes is dropped.
  void readrunlist(calcmodetype mode, const std::string& answer) {
    cmode = mode;
    feed(answer + "\n");
    ASSERT_TRUE(datafile.openread("pg-t.txt"));
    datafileopen = true;
    ASSERT_EQ(stopwhat([] {
                readthermo(1);
                readscripts();
                setupphases();
                extractem();
                findspecialems();
              }),
              "no stop");
    rl.ncx = rl.ncomp;
    rl.nemx = rl.nem;
    drain();
  }
  // A run list set directly: compositions amounts[e][i] (over divisors
  // divs, 1 when not given), and rows of td with G = H.
  void setlist(const std::vector<std::string>& comps,
               const std::vector<std::pair<std::string, std::vector<int>>>& ems,
               const std::vector<int>& divs = {}) {
    dsmode = 4;
    rl.ncomp = rl.ncx = static_cast<int16>(comps.size());
    rl.nem = rl.nemx = static_cast<int16>(ems.size());
    for (int i = 1; i <= rl.ncomp; ++i) {
      rl.compname[i] = comps[i - 1];
      rl.cdiv[i] = divs.empty() ? 1 : divs[i - 1];
    }
    for (int e = 1; e <= rl.nem; ++e) {
      thermotest::setrow(e, ems[e - 1].first, {});
      for (int i = 1; i <= rl.ncomp; ++i) c[i][e] = static_cast<int16>(ems[e - 1].second[i - 1]);
      for (int j = 1; j <= rl.nem; ++j) cov[e][j] = 0;
    }
  }
  // G = H - TS + PV for end-member e, plus a Cp = a term when given. (An
  // entropy below 1e-8 makes G = H whatever the rest.)
  static void setthermo(int e, real H, real S, real V, real cpa = 0) {
    td[e][tdenthalpy] = H;
    td[e][tdentropy] = S;
    td[e][tdvolume] = V;
    td[e][tdcpa] = cpa;
  }
  // Row k of r from coefficients of end-members 1.. .
  static void setreaction(int k, const std::vector<int>& nu) {
    for (int e = 1; e <= maxem; ++e) r[k][e] = 0;
    for (std::size_t e = 0; e < nu.size(); ++e) r[k][e + 1] = static_cast<int16>(nu[e]);
  }
  static void window(real tl, real th, real pl, real ph) {
    tlow = tl;
    thigh = th;
    plow = pl;
    phigh = ph;
  }
  // What the console received since the last look.
  std::string console() {
    std::fflush(stdout);
    std::string s = ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    return s;
  }
  // What output channel ch (2..6) received since the last look.
  std::string channel(int ch) {
    channelfile(ch).flush();
    std::ifstream in(channelfile(ch).name(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string all = s.str();
    std::string fresh = all.substr(seen_[ch]);
    seen_[ch] = all.size();
    return fresh;
  }
  void drain() {
    console();
    for (int ch = 2; ch <= 6; ++ch) channel(ch);
  }
  static std::vector<int> row(int k) {
    std::vector<int> v;
    for (int e = 1; e <= rl.nem; ++e) v.push_back(r[k][e]);
    return v;
  }
  testutil::runfolder run_;
  std::size_t seen_[7] = {};
};

}  // namespace pg::reactiontest
