// Shared set-up of the phase-diagram tests: an invented MgO-FeO system of
// our own in a temporary folder, read by the program's own readers and set
// up by its own dialog with the answers fed on standard input; the console
// captured and the five output files open, so that what each receives can
// be read back.
//
// The system: mw, a symmetric MgO-FeO solution of pc (MgO) and wu (FeO) on
// x(mw) = x(Fe), W = 12 - 0.004T + 0.06P; hp, an ideal solution of mgh
// (MgO) and feh (FeO) on x(hp); mgp, pure MgO. Every end-member has only H,
// S and V, so G = H - TS + PV (kJ, K, kbar).
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/common/runfolder.hpp"

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/run.hpp"
#include "control/script.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "reactions/reactions.hpp"
#include "tests/common/keep.hpp"
#include "tests/common/stops.hpp"
#include "tests/thermo/thermo_fixture.hpp"
#include "thermo/activity.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"

namespace pg::eqtest {

// The equations of the run's problem at x, with the options that a solve of
// it takes from the settings.
inline bool runequations(const eqvector& x, eqmatrix& jac, eqvector& e) {
  eqtab.opt = solveroptions();
  userunlist(eqtab);
  return nlefunc(eqtab, x, jac, e);
}

// A dataset of the four-line form (line 3: the form) whose entries have H, S
// and V only (no heat capacity, kappa0 = 0), then `extra` (nextra entries),
// the covariance the identity and the description.
struct dsentry {
  const char* name;
  const char* formula;  // site count and the element pairs
  const char* hsv;
};
inline std::string datasettext(int form, std::initializer_list<dsentry> entries, const std::string& extra,
                               int nextra, const std::string& description) {
  const int n = static_cast<int>(entries.size()) + nextra;
  std::string s = std::to_string(n) + "\n\n" + std::to_string(form) + "\n";
  for (const dsentry& e : entries)
    s += std::string(e.name) + " " + e.formula + " 0\n" + e.hsv + "\n0 0 0 0\n0 0 0 0 0\n";
  s += extra;
  s += "0\n";
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) s += j == i ? "1.0 " : "0 ";
    s += "\n";
  }
  return s + "\n" + description + "\n";
}

// Five entries of the form 6, site count 1; elements Mg 5, Fe 4, O 10.
inline std::string dataset(const std::string& extra = "", int nextra = 0) {
  return datasettext(6,
                     {{"pc", "1 5 1 10 1", "-601.50 0.0270 1.125"},
                      {"wu", "1 4 1 10 1", "-265.00 0.0600 1.200"},
                      {"mgh", "1 5 1 10 1", "-601.42 0.0290 1.300"},
                      {"feh", "1 4 1 10 1", "-252.68 0.0630 1.140"},
                      {"mgp", "1 5 1 10 1", "-609.13 0.0210 1.225"}},
                     extra, nextra, "invented magnesia-wustite dataset");
}

inline const char* const mwline =
    "mw 2 1  x(mw) 0.25  p(pc) 1 1 1 1 -1 x  p(wu) 1 1 0 1 1 x  sf  W(pc,wu) 12 -0.004 0.06\n"
    "  2  xMgM 1 1 1 1 -1 x  xFeM 1 1 0 1 1 x  pc 1 1 xMgM 1  wu 1 1 xFeM 1\n";
inline const char* const hpline =
    "hp 2 1  x(hp) 0.2  p(mgh) 1 1 1 1 -1 x  p(feh) 1 1 0 1 1 x  ideal\n"
    "  2  xMgH 1 1 1 1 -1 x  xFeH 1 1 0 1 1 x  mgh 1 1 xMgH 1  feh 1 1 xFeH 1\n";
inline std::string axfile(const std::string& more = "") { return std::string(mwline) + hpline + "mgp\n" + more + "*\n"; }

// The answers of the univariant dialog from 2 to 10 kbar every 2 kbar in a
// 400-800 degree window (after the calculation type).
inline const char* const univariantanswers = "\n\n\n\n2 10\n400 800\n2\n";

// G = H - TS + PV of the fixture's end-members (kJ).
inline real gibbs(const std::string& em, real P, real T) {
  struct row { const char* n; real H, S, V; };
  static const row rows[] = {{"pc", -601.50L, 0.0270L, 1.125L},  {"wu", -265.00L, 0.0600L, 1.200L},
                             {"mgh", -601.42L, 0.0290L, 1.300L}, {"feh", -252.68L, 0.0630L, 1.140L},
                             {"mgp", -609.13L, 0.0210L, 1.225L}};
  for (const row& x : rows)
    if (em == x.n) return x.H - T * x.S + P * x.V;
  return 0;
}

class EqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    thermotest::ensuretables();
    initnthstamp();
    setscriptdefaults();
    run_.open("pg-equilibria-");
    prefs = preferences();
    prefs.dataset = "6m";
    prefs.scriptfile = "t";
    prefs.pagewidth = 250;
    scriptsuffix = "t";
    axfilesuffix = "ax";
    datestamp = "stamp";
    nrun = 1;
    write("pg-ds6m.txt", dataset());
    write("pg-ax.txt", axfile());
    write("pg-t.txt", "axfile ax\n*\n");
    resetstate();
    run_.capture();
  }
  void TearDown() override {
    run_.close(HasFailure());
    resetstate();
    prefs = preferences();
    run_.leave();
  }
  static void resetstate() {
    cmode = nlecalc;
    diagrammode = ptcalc;
    nss = npure = nph = nlastph = 0;
    rl.nreact = 0;
    nlna = nmu = 0;
    variance = 1;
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
  // The set-up of a calculation of type 1 (without the enumeration) with
  // the answers given; "no stop" or the stop it made.
  std::string setup(const std::string& answers) {
    feed(answers);
    if (!datafile.openread("pg-t.txt")) return "script missing";
    datafileopen = true;
    return stopwhat([] { setupcalculation(); });
  }
  // The set-up of the univariant fixture, then the layout and reactions
  // of the assemblage of all three phases.
  void univariant() {
    ASSERT_EQ(setup(univariantanswers), "no stop");
    bemvector all{};
    for (int p = 1; p <= nph; ++p) all[p] = true;
    makecrossrefs(all);
    ASSERT_TRUE(allreactions());
    console();
  }
  // What the console received since the last look.
  std::string console() {
    std::fflush(stdout);
    std::string s = ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    return s;
  }
  // What output channel ch (2..6) holds.
  static std::string channel(int ch) {
    channelfile(ch).flush();
    std::ifstream in(channelfile(ch).name(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Position of an end-member in the list, 0 when absent.
  static int em(const std::string& name) {
    for (int k = 1; k <= rl.nem; ++k)
      if (rl.emname[k] == name) return k;
    return 0;
  }
  testutil::runfolder run_;
  // The globals that the set-up and the tests change, put back afterwards.
  testutil::keep<decltype(cmode), decltype(diagrammode), decltype(prefs), decltype(scriptvalues), decltype(calcset), decltype(variance),
                 decltype(maxvar), decltype(minvar), decltype(nlastph), decltype(nss), decltype(npure),
                 decltype(nph), decltype(nlna), decltype(nmu), decltype(fluidtype), decltype(eqtab), decltype(rl),
                 decltype(calcvariable), decltype(othervariable), decltype(pdec), decltype(tdec),
                 decltype(nphexcess), decltype(nphexcesso), decltype(ibatch), decltype(nmcdone),
                 decltype(bulkmass), decltype(bulkmass1), decltype(bulkmass2), decltype(tablepotential)>
      keep_{cmode, diagrammode, prefs, scriptvalues, calcset, variance, maxvar, minvar, nlastph, nss, npure, nph, nlna, nmu,
            fluidtype, eqtab, rl, calcvariable, othervariable, pdec, tdec, nphexcess, nphexcesso, ibatch, nmcdone,
            bulkmass, bulkmass1, bulkmass2, tablepotential};
  testutil::keep<decltype(tlow), decltype(thigh), decltype(plow), decltype(phigh), decltype(curp), decltype(curt),
                 decltype(pscale), decltype(poffset), decltype(tscale), decltype(toffset), decltype(nplist),
                 decltype(ntlist), decltype(scriptsuffix), decltype(axfilesuffix), decltype(nrun),
                 decltype(h2oco2excess)>
      keepwindow_{tlow, thigh, plow, phigh, curp, curt, pscale, poffset, tscale, toffset, nplist, ntlist,
                  scriptsuffix, axfilesuffix, nrun, h2oco2excess};
};

}  // namespace pg::eqtest
