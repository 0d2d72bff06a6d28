// Shared set-up of the phase-choice tests: a small dataset and a-x file of
// our own written into a temporary working folder, standard input fed from a
// text, standard output captured, and the reading steps that come before the
// phase choice.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/script.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phases.hpp"
#include "tests/common/keep.hpp"
#include "thermo_fixture.hpp"

namespace pg::thermotest {

// Eight entries of the four-line form 4 (H S V / Cp / alpha0 kappa0 K' K''
// marker); element codes Si 1, Al 3, Fe 4, Mg 5, O 10, H 11, C 12; q has
// Landau terms. Then the unused number, the covariance triangle, one line
// and the description.
inline const char* const phasesdataset =
    "8\n"
    "\n"
    "4\n"
    "py 3 5 3 3 2 1 3 10 12 0\n-6281.0 0.2690 11.31\n0.6335 0 -5686.7 -5.6\n2.79e-5 1743 4.05 -0.0023 0\n"
    "alm 3 4 3 3 2 1 3 10 12 0\n-5260.7 0.3420 11.52\n0.6773 0 -3772.7 -5.04\n2.12e-5 1900 2.98 -0.0016 0\n"
    "en 2 5 2 1 2 10 6 0\n-3090.2 0.1320 6.26\n0.3562 -0.00299 -596.9 -3.185\n2.27e-5 1059 8.65 -0.0082 0\n"
    "fs 2 4 2 1 2 10 6 0\n-2388.7 0.1890 6.59\n0.3987 -0.00658 1290.1 -4.058\n3.26e-5 1010 4.08 -0.004 0\n"
    "q 1 1 1 10 2 0\n-910.7 0.04150 2.269\n0.0929 -0.000642 -714.9 -0.7161\n0 730 6 -0.0082 1 847 0.00495 0.1188\n"
    "ky 1 3 2 1 1 10 5 0\n-2592.9 0.0830 4.414\n0.2794 -0.007124 -457.6 -2.0429\n1.92e-5 1601 4.05 -0.0025 0\n"
    "H2O 1 11 2 10 1 0\n-241.81 0.1888 0\n0.0401 0.000008656 487.5 -0.2512\n0 0 0 0 0\n"
    "CO2 1 12 1 10 2 0\n-393.51 0.2137 0\n0.0878 -0.000002644 706.4 -0.9989\n0 0 0 0 0\n"
    "0\n"
    "1.0 0.2 0.1 0.1 0 0 0 0\n0.9 0.1 0.1 0 0 0 0\n0.5 0.2 0 0 0 0\n0.6 0 0 0 0\n0.04 0 0 0\n"
    "0.2 0 0\n0.01 0\n0.02\n"
    "\n"
    "test dataset for the phase set-up\n";

// g: symmetric py-alm binary on x, W = 8 kJ (sd by default 6 kJ);
// opx: ideal en-fs binary on x with sd 0.02; fm: a single phase made of
// en and fs; then q, ky and H2O. `gpy` is the ideal-activity line of py,
// `fsline` that of fs.
inline std::string phasesax(const std::string& gpy = "py 1 1 xMgM 3",
                            const std::string& fsline = "fs 1 1 xFeM1 2", const std::string& gx = "0.4") {
  return "g 2 1\n"
         "x(g) " + gx + "\n"
         "p(py) 1 1 1 1 -1 x\n"
         "p(alm) 1 1 0 1 1 x\n"
         "sf\n"
         "W(py,alm) 8 0 0\n"
         "2\n"
         "xMgM 1 1 1 1 -1 x\n"
         "xFeM 1 1 0 1 1 x\n" +
         gpy + "\n"
         "alm 1 1 xFeM 3\n"
         "opx 2 1\n"
         "x(opx) 0.3 sd 0.02\n"
         "p(en) 1 1 1 1 -1 x\n"
         "p(fs) 1 1 0 1 1 x\n"
         "ideal\n"
         "2\n"
         "xMgM1 1 1 1 1 -1 x\n"
         "xFeM1 1 1 0 1 1 x\n"
         "en 1 1 xMgM1 2\n" +
         fsline + "\n"
         "fm 1 en make 2 en 1/2 fs 1/2 DQF -6.6 0 0\n"
         "q\n"
         "ky 0.5\n"
         "H2O\n";
}

class PhasesFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ensuretables();
    initnthstamp();
    dir_ = std::filesystem::temp_directory_path() /
           ("pg-phases-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    prefs = preferences();
    prefs.dataset = "6t";
    axfilesuffix = "ax";
    scriptname = "pg-t.txt";
    datestamp = "stamp";
    nrun = 2;
    setscriptdefaults();
    write("pg-ds6t.txt", phasesdataset);
  }
  void TearDown() override {
    if (captured_) ::testing::internal::GetCapturedStdout();
    dsfile.close();
    datafile.close();
    outchannels = 0;
    folder_.back();
    std::filesystem::remove_all(dir_);
  }
  static void write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  // Standard input from now on.
  void feed(const std::string& text) {
    write("stdin.txt", text);
    ASSERT_NE(std::freopen("stdin.txt", "r", stdin), nullptr);
  }
  // The dataset head and the a-x file, as the set-up sequences read them
  // before the choice; the console is captured from here on.
  void readinputs(const std::string& ax) {
    write("pg-ax.txt", ax);
    outchannels = 0;
    readthermo(1);
    setupphases();
    outchannels = mconsole;
    ::testing::internal::CaptureStdout();
    captured_ = true;
  }
  std::string console() {
    std::fflush(stdout);
    captured_ = false;
    return ::testing::internal::GetCapturedStdout();
  }
  // Runs f; "no stop" or the stop's "procname : message".
  template <class F>
  std::string run(F f) {
    try {
      f();
    } catch (const ProgramEnd& e) {
      return e.what;
    }
    return "no stop";
  }
  testutil::keepfolder folder_;
  testutil::keep<decltype(cmode), decltype(prefs), decltype(nrun), decltype(nss), decltype(npure), decltype(nph)>
      keep_{cmode, prefs, nrun, nss, npure, nph};
  std::filesystem::path dir_;
  bool captured_ = false;
  static inline int counter_ = 0;
};

}  // namespace pg::thermotest
