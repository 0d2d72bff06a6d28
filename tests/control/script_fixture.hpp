// A script file for tests: the text is written to a temporary file, opened as
// the shared input file and read into the settings block.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/settings.hpp"
#include "thermo/dataset.hpp"
#include "control/script.hpp"
#include "tests/common/console_fixture.hpp"

namespace pg::testutil {

class ScriptTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    feed("");
    dsmode = 0;
    nrun = 1;
    cmode = phasecalc;
    pmin = 0.0009L;
    pscale = 1 / (1500 - pmin);
    poffset = -pmin * pscale;
  }
  void TearDown() override {
    datafile.close();
    if (outfile.isopen()) outfile.close();
    ConsoleTest::TearDown();
  }
  keep<decltype(cmode), decltype(dsmode), decltype(nrun), decltype(pmin), decltype(pscale), decltype(poffset)>
      scriptkeep_{cmode, dsmode, nrun, pmin, pscale, poffset};
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string contents(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Opens the text as the script of the calculation.
  void open(const std::string& text) {
    write("pg-t.txt", text);
    ASSERT_TRUE(datafile.openread(path("pg-t.txt")));
  }
  // Reads a script with the main output as the only channel and returns what
  // it received, or "stop: " and the error stop's context and message.
  std::string run(const std::string& text) {
    outfile.rewrite(path("out.txt"));
    outchannels = mout;
    open(text);
    std::string stopped;
    try {
      readscripts();
    } catch (const ProgramEnd& e) {
      stopped = "stop: " + e.what;
    }
    if (outfile.isopen()) outfile.close();
    outchannels = 0;
    return stopped.empty() ? contents("out.txt") : stopped;
  }
};

// The report of a script with one problem line.
inline std::string problem(const std::string& keyword, const std::string& what) {
  return "\nScript problems\n\"" + keyword + "\"" + what + "\n\n";
}
inline const std::string bung = " followed by incorrect info";
inline const std::string nodefault = " not followed by any info (default used)";
inline const std::string unknown = " unrecognised";

}  // namespace pg::testutil
