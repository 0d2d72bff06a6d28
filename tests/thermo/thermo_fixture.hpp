// Shared set-up of the thermodynamics tests: the program's large tables and
// oxide table, a td row filler, and a temporary working folder in which a
// dataset file can be written and read.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "common/io.hpp"
#include "control/run.hpp"
#include "tests/common/keep.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"
#include "tests/common/stops.hpp"

namespace pg::thermotest {

// The large tables and the oxide table, as the program sets them up.
inline void ensuretables() {
  if (td == nullptr) globalsetup();
  for (int k = 0; k <= maxbit; ++k) bitmask[k] = 1u << k;
  outchannels = 0;
}

// Row k of td: positions 1.. from the values given, the rest as the reader
// leaves an entry without extra terms (smax, vmax -1, Bragg-Williams factor 1).
inline void setrow(int k, std::string_view name, std::initializer_list<real> values) {
  rl.emname[k] = name;
  real* row = td[k];
  for (int p = 1; p <= maxtd; ++p) row[p] = 0;
  row[tdsmax] = -1;
  row[tdvmax] = -1;
  row[tdsffac] = 1;
  int p = 1;
  for (real v : values) row[p++] = v;
}

// A test with its own working folder (the dataset is opened by plain name).
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensuretables();
    dir_ = std::filesystem::temp_directory_path() /
           ("pg-thermo-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    cmode = tablecalc;
  }
  void TearDown() override {
    dsfile.close();
    folder_.back();
    std::filesystem::remove_all(dir_);
  }
  // Writes pg-ds<suffix>.txt and points the preferences at it.
  void writedataset(const std::string& suffix, const std::string& text) {
    std::ofstream("pg-ds" + suffix + ".txt", std::ios::binary) << text;
    prefs.dataset = suffix;
  }
  testutil::keepfolder folder_;
  testutil::keep<decltype(cmode), decltype(prefs)> keep_{cmode, prefs};
  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

}  // namespace pg::thermotest
