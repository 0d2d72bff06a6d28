// Shared set-up of the a-x reader tests: the program's tables, a small set of
// dataset names, a temporary working folder in which the a-x file is written,
// and helpers that run the reader and return its stop.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/io.hpp"
#include "control/run.hpp"
#include "common/settings.hpp"
#include "control/script.hpp"
#include "tests/common/keep.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/expr.hpp"
#include "tests/common/stops.hpp"

namespace pg::thermotest {

class AxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (prec1 == nullptr) globalsetup();
    for (int k = 0; k <= maxbit; ++k) bitmask[k] = 1u << k;
    initnthstamp();
    outchannels = 0;
    cmode = rockcalc;
    prefs = preferences();
    setscriptdefaults();
    dsmode = 4;
    setdsnames({"q", "ky", "sill", "and", "py", "alm", "gr", "en", "fs", "mgts", "di", "hed",
                "ab", "an", "H2O", "CO2", "CH4", "O2", "H+", "Cl-", "Na+", "ta", "fo", "fa"});
    dsfilename = "pg-ds62t.txt";
    dsinfo = "test dataset";
    datestamp = "stamp";
    scriptname = "pg-t.txt";
    dir_ = std::filesystem::temp_directory_path() /
           ("pg-ax-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    datafile.close();
    itfile.close();
    outchannels = 0;
    folder_.back();
    std::filesystem::remove_all(dir_);
  }

  // The dataset names the reader checks against (8 characters, blank padded).
  static void setdsnames(std::initializer_list<const char*> names) {
    nemds = 0;
    for (const char* n : names) {
      std::string s(n);
      s.resize(8, ' ');
      dsname[++nemds] = s;
    }
  }

  // Writes pg-t.txt and reads it; returns "no stop" or "procname : message".
  std::string read(const std::string& text) {
    std::ofstream("pg-t.txt", std::ios::binary) << text;
    axfilesuffix = "t";
    return stopof([] { setupphases(); });
  }

  // Sends channel 5 (initial tables) to a file; text() returns what it holds.
  void openit() {
    itfile.rewrite("it.txt");
    outchannels = mit;
  }
  std::string ittext() {
    itfile.close();
    outchannels = 0;
    std::ifstream in("it.txt", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testutil::keepfolder folder_;
  testutil::keep<decltype(cmode), decltype(prefs), decltype(dsmode), decltype(nemds)> keep_{cmode, prefs, dsmode,
                                                                                            nemds};
  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

// Words of a two-end-member symmetric binary (py, alm) on one variable x(g)
// with site fractions xMg(M) = 1 - x, xFe(M) = x and ideal activities
// xMg^3, xFe^3. `extra` follows the last end-member.
inline std::string garnetbinary(const std::string& guess = "0.3", const std::string& w = "2.5 0 0.1",
                                const std::string& extra = "") {
  return "g 2 1\n"
         "x(g) " + guess + "\n"
         "p(py) 1 1 1 1 -1 x\n"
         "p(alm) 1 1 0 1 1 x\n"
         "sf\n"
         "W(py,alm) " + w + "\n"
         "2\n"
         "xMgM 1 1 1 1 -1 x\n"
         "xFeM 1 1 0 1 1 x\n"
         "py 1 1 xMgM 3\n"
         "alm 1 1 xFeM 3 " + extra + "\n";
}

}  // namespace pg::thermotest
