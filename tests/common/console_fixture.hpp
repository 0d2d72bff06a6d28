// A console for tests: standard input read from a text, standard output
// captured, the log written to a temporary file.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/io.hpp"
#include "tests/common/keep.hpp"

namespace pg::testutil {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sets bit masks 0 through maxbit inclusive, so bitmask[k] is 1u << k.
    for (int k = 0; k <= maxbit; ++k) bitmask[k] = 1u << k;
    prefs = preferences();
    // The process id and the static counter give each test its own folder: in process 4321 the
    // second test gets pg-console-4321-1.
    dir_ = std::filesystem::temp_directory_path() /
           ("pg-console-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    logfile.rewrite((dir_ / "log.txt").string());
    outchannels = mconsole | mlog;
    ::testing::internal::CaptureStdout();
    captured_ = true;
  }
  void TearDown() override {
    // Ends the capture begun in SetUp unless console() already ended it.
    if (captured_) ::testing::internal::GetCapturedStdout();
    logfile.close();
    outchannels = 0;
    std::filesystem::remove_all(dir_);
  }
  // Standard input is the given text from now on.
  void feed(const std::string& text) {
    std::string p = (dir_ / "stdin.txt").string();
    std::ofstream(p, std::ios::binary) << text;
    ASSERT_NE(std::freopen(p.c_str(), "r", stdin), nullptr);
  }
  std::string console() {
    // Flushes buffered C output so it reaches the capture before it is read.
    std::fflush(stdout);
    captured_ = false;
    return ::testing::internal::GetCapturedStdout();
  }
  std::string log() {
    // Flushes pending log writes so the file holds them before it is read back.
    if (logfile.isopen()) logfile.flush();
    std::ifstream in(dir_ / "log.txt", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
  bool captured_ = false;
  // Restores prefs when the fixture is destroyed, although SetUp reset them.
  keep<decltype(prefs)> consolekeep_{prefs};
  static inline int counter_ = 0;
};

}  // namespace pg::testutil
