// Shared set-up of the least-squares tests: the program's tables and the
// run's arrays, a temporary working folder, and the invented input files of
// the refit scenarios (all values made up): eight end-members (q, cor, ky,
// and, sill, pa, pb, pc; zz is dropped by its extra code 0), the binary
// ideal phase pp of pa and pb, three oxide-calorimetry data and experiments
// 1 to 7 (6 and 7 one equilibrium of pp and pc with two reactions).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/drivers.hpp"
#include "control/run.hpp"
#include "control/script.hpp"
#include "lsq/lsq.hpp"
#include "tests/common/keep.hpp"
#include "tests/common/stops.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"

namespace pg::lsqtest {

inline const std::string prefsA =
    "pgdssuffix 6r\nemsuffix r\naxsuffix r\nxpsuffix r\ninfolevel 3\n";

// One entry: name line, pairs, exponent and atoms, H sd code, S sdS, V,
// Cp, alpha0, kappa0 K' K'', (Landau), separator.
inline const std::string emA =
    "6\n"
    "end-members of an invented system\n"
    "q SiO2\n1 1.0 10 2.0 0\n1 3\n-910.80 0.90 2 % H q\n0.04150 0.0001\n2.2700\n"
    "0.0980 -3.4e-6 -500 -0.7\n6.5e-6\n730 6.00 -0.0082\n850 0.00500 0.1190\n-----\n"
    "cor Al2O3\n3 2.0 10 3.0 0\n1 5\n-1675.40 1.20 1 {from calorimetry}\n0.05090 0\n2.5580\n"
    "0.14 6.0e-6 -2400 -0.6\n1.8e-5\n2540 4.30 -0.0017\n-----\n"
    "ky Al2SiO5\n1 1.0 3 2.0 10 5.0 0\n1 8\n-2592.90 2.50 1\n0.08320 0.0005 x\n4.4140\n"
    "0.28 -7.0e-6 -2000 -2.3\n1.9e-5\n1600 4.00 -0.0025\n-----\n"
    "zz Al2SiO5\n1 1.0 3 2.0 10 5.0 0\n1 8\n-2590.00 100 0\n0.09000 0.0005\n5.0000\n"
    "0.28 -7.0e-6 -2000 -2.3\n1.5e-5\n1500 4.00 -0.0026\n-----\n"
    "and Al2SiO5\n1 1.0 3 2.0 10 5.0 0\n1 8\n-2588.60 100 1\n0.09220 0.0005\n5.1530\n"
    "0.28 -6.9e-6 -1400 -2.4\n1.5e-5\n1400 4.50 -0.0032\n-----\n"
    "sill Al2SiO5\n1 1.0 3 2.0 10 5.0 0\n1 8\n-2585.70 100 1\n0.09560 0.0005\n4.9860\n"
    "0.281 -6.9e-6 -1380 -2.42\n1.1e-5\n1630 5.00 -0.0031\n-----\n"
    "pa MgSiO3\n5 1.0 1 1.0 10 3.0 0\n1 5\n-1503.00 2.00 1\n0.070 0.0005\n3.00\n0 0 0 0\n0\n0 0 0\n-----\n"
    "pb MgSiO3\n5 1.0 1 1.0 10 3.0 0\n1 5\n-1503.30 2.00 1\n0.072 0.0005\n2.98\n0 0 0 0\n0\n0 0 0\n-----\n"
    "pc MgSiO3\n5 1.0 1 1.0 10 3.0 0\n1 5\n-1500.00 2.00 1\n0.080 0.0005\n2.95\n0 0 0 0\n0\n0 0 0\n-----\n"
    "*\n";

inline const std::string axA =
    "pp 2\n x(pp) 0.5\n p(pa) 1 1 1 1 -1 x\n p(pb) 1 1 0 1 1 x\n ideal\n 2\n"
    " xA 1 1 1 1 -1 x\n xB 1 1 0 1 1 x\n pa 1 1 xA 1\n pb 1 1 xB 1\n*\n";

inline const std::string oxcalA =
    "1 ky cor q\n-1 1 1  -11.30 1.10 975\n"
    "2 and cor q\n-1 1 1  -10.00 1.50 975\n"
    "1 sill cor q\n-1 1 1  0.70 0.80 298\n"
    "0\n";

// Experiments 1 to 5, of end-members only (4 and 5 with pp on the activity line).
inline const std::string xp1to5 =
    "1 ky and univariant\n-1 1 1.0\n1 1 ky-and pair\n"
    "0 3.0 460 0\n1 3.0 500 0\n0 5.0 650 0\n1 5.0 700 0\n-1\n"
    "1 and sill univariant\n-1 1 1.0\n1 1 and-sill\n0 3.0 390 0\n1 3.0 440 0\n1 4.0 400 0\n-1\n"
    "2 ky sill univariant\n-1 1 1.0\n1 1 not used\n1 6.0 640 0\n2 6.0 600 0\n0 6.0 570 0\n-1\n"
    "1 pa pc univariant\n-1 1 2.0\npp 1 pa in pp\n0 8.0 480 0 0.56\n1 8.0 560 0 0.52\n-1\n"
    "1 pb pc univariant\n-1 1 1.0\npp 1 pb in pp\n0 8.0 480 0 0.60\n1 8.0 560 0 0.66\n-1\n";

// Experiments 6 and 7: one equilibrium of pp and pc, its compositions unknown.
inline const std::string xp6to7 =
    "1 pp pc univariant unknowncomps\n2 1.0 pp loop\npa pc\n-1 1\npb pc\n-1 1\n"
    "0 8.0 600 0\n1 8.0 660 0\n-1\n";

inline const std::string xpA = oxcalA + xp1to5 + xp6to7 + "0\n";
inline const std::string xp1to5only = oxcalA + xp1to5 + "0\n";

// text with its first `from` replaced by `to` (the test fails when absent).
inline std::string edit(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "no \"" << from << "\" to replace";
  if (at == std::string::npos) return text;
  return text.substr(0, at) + to + text.substr(at + from.size());
}

class RefitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (td == nullptr) globalsetup();
    for (int k = 0; k <= maxbit; ++k) bitmask[k] = 1u << k;
    initnthstamp();
    outchannels = 0;
    prefs = preferences();
    setscriptdefaults();
    dir_ = std::filesystem::temp_directory_path() /
           ("pg-lsq-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    cmode = refitcalc;
    write("ds-prefs.txt", prefsA);
    if (lsq.tda == nullptr)
      setuprefit();
    else
      readrefitprefs();
    lsq.nrows = lsq.ntda = lsq.ncalrows = lsq.nxprow0 = lsq.nrowsmax = lsq.noxcal = lsq.nexp = 0;
    dsmode = 3;
    isds6 = true;
    fluidtype = notset;
  }
  void TearDown() override {
    datafile.close();
    datafileopen = false;
    logfile.close();
    outchannels = 0;
    folder_.back();
    std::filesystem::remove_all(dir_);
  }

  static void write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  // The log goes to a file of the folder; logtext() returns what it holds.
  void openlog() {
    logfile.rewrite("log.txt");
    outchannels |= mlog;
  }
  std::string logtext() {
    if (logfile.isopen()) logfile.flush();
    std::ifstream in(dir_ / "log.txt", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Writes the three input files and reads them; returns the stop, or "no stop".
  std::string readinputs(const std::string& xp, const std::string& em = emA, const std::string& ax = axA) {
    write("ds-emr.txt", em);
    write("ds-axr.txt", ax);
    write("ds-xpr.txt", xp);
    return stopwhat([] { readxy(); });
  }

  std::filesystem::path dir_;
  static inline int counter_ = 0;
  // What the run changes of the shared state (its own arrays excepted, which
  // are taken once and cleared as every read starts).
  testutil::keepfolder folder_;
  testutil::keep<decltype(cmode), decltype(prefs), decltype(dsmode), decltype(isds6), decltype(nemds),
                 decltype(fluidtype), decltype(rfp), decltype(pgdssuffix), decltype(lsqaxsuffix), decltype(nss),
                 decltype(npure), decltype(nph), decltype(xpcrd), decltype(curexpt), decltype(curp), decltype(curt),
                 decltype(rl), decltype(dsfilename), decltype(ih2o), decltype(ico2), decltype(icrd), decltype(ifcrd)>
      keep_{cmode, prefs, dsmode, isds6, nemds, fluidtype, rfp, pgdssuffix, lsqaxsuffix, nss, npure, nph,
            xpcrd, curexpt, curp, curt, rl, dsfilename, ih2o, ico2, icrd, ifcrd};
};

}  // namespace pg::lsqtest
