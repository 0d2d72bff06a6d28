// The working folder of a fixture that runs a calculation: a fresh temporary
// folder made the current one, the five output files of script suffix "t"
// open on their channels, standard output captured. `close` undoes all of it
// and, when the test failed, shows what was captured (gtest writes its
// failure messages on standard output).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/io.hpp"
#include "thermo/dataset.hpp"

namespace pg::testutil {

class runfolder {
 public:
  void open(const std::string& prefix) {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           (prefix + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    const char* names[] = {"", "", "pg-t-o.txt", "pg-log.txt", "pg-t-ic.txt", "pg-t-it.txt", "pg-t-px.txt"};
    for (int ch = 2; ch <= 6; ++ch) channelfile(ch).rewrite(names[ch]);
    outchannels = mconsole | mout | mlog | mic | mit | mpx;
  }
  void capture() {
    ::testing::internal::CaptureStdout();
    captured_ = true;
  }
  void close(bool failed) {
    if (captured_) {
      const std::string rest = ::testing::internal::GetCapturedStdout();
      if (failed) std::fputs(rest.c_str(), stderr);
      captured_ = false;
    }
    for (int ch = 2; ch <= 6; ++ch) channelfile(ch).close();
    dsfile.close();
    datafile.close();
    outchannels = 0;
  }
  // Back to the folder of the test program, the run's folder removed.
  void leave() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path old_, dir_;
  bool captured_ = false;
  static inline int counter_ = 0;
};

}  // namespace pg::testutil
