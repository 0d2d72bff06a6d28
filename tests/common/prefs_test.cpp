// The preferences file: each keyword's flag and value rules.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "common/io.hpp"
#include "tests/common/keep.hpp"

namespace pg {
namespace {

// Runs readprefs in a fresh folder holding a preferences file with `text`.
class Prefs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("pg-prefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    banner = "PARAGENIUM 3.46";
    outchannels = 0;
  }
  void TearDown() override {
    folder_.back();
    std::filesystem::remove_all(dir_);
  }
  void read(const std::string& text) {
    std::ofstream("pg-prefs.txt", std::ios::binary) << text;
    readprefs();
  }
  testutil::keepfolder folder_;
  std::filesystem::path dir_;
};

TEST_F(Prefs, PageWidth) {
  const std::pair<const char*, int> cases[] = {
      {"setpagewidth 300", 250}, {"setpagewidth 60", 80}, {"setpagewidth 120", 120},
      {"setpagewidth abc", 80},  {"setpagewidth 250", 250}, {"setpagewidth 81", 81},
  };
  for (const auto& [line, w] : cases) {
    read(std::string(line) + "\n");
    EXPECT_EQ(prefs.pagewidth, w) << line;
  }
}

TEST_F(Prefs, FlagsAndSuffixes) {
  read("dataset ask\n");
  EXPECT_EQ(prefs.dataset, "?");
  read("dataset yes 62\n");
  EXPECT_EQ(prefs.dataset, "62");
  read("dataset 62\n");
  EXPECT_EQ(prefs.dataset, "62");
  read("dataset no 62\n");
  EXPECT_EQ(prefs.dataset, "");
  read("scriptfile yes\n");
  EXPECT_EQ(prefs.scriptfile, "");
  read("scriptfile yes t1\n");
  EXPECT_EQ(prefs.scriptfile, "t1");
  read("scriptfile no t1\n");
  EXPECT_EQ(prefs.scriptfile, "");
  read("dontwrap no\n");
  EXPECT_FALSE(prefs.dontwrap);
  read("dontwrap\n");
  EXPECT_TRUE(prefs.dontwrap);
  read("dontwrap sometimes\n");
  EXPECT_TRUE(prefs.dontwrap);
  read("dontwrap ask\n");
  EXPECT_FALSE(prefs.dontwrap);
  read("monitorheap\nstrictsyntax no\ncalcmode 3\n");
  EXPECT_TRUE(prefs.monitorheap);
  EXPECT_FALSE(prefs.strictsyntax);
  EXPECT_EQ(prefs.calcmode, 3);
  // A comment line is skipped; a line starting with "*" ends the reading;
  // a later line overrides an earlier one; unknown keywords are ignored.
  read("% dontwrap no\ncalcmode 1\nfoo bar\ncalcmode 2\n*\ncalcmode 0\n");
  EXPECT_TRUE(prefs.dontwrap);
  EXPECT_EQ(prefs.calcmode, 2);
}

TEST_F(Prefs, UnsafeSuffixesAreRefused) {
  EXPECT_THROW(read("scriptfile ../x\n"), ProgramEnd);
  EXPECT_THROW(read("dataset a/b\n"), ProgramEnd);
  EXPECT_NO_THROW(read("scriptfile abcdefghijklmnopq\n"));
  EXPECT_THROW(read("scriptfile abcdefghijklmnopqr\n"), ProgramEnd);
  // A long dataset suffix names no output file: accepted.
  EXPECT_NO_THROW(read("dataset abcdefghijklmnopqrst\n"));
}

TEST_F(Prefs, MissingFileFallsBackOnlyWithLeastSquaresPreferences) {
  std::ofstream("ds-prefs.txt") << "";
  prefs.pagewidth = 99;
  readprefs();
  EXPECT_EQ(prefs.pagewidth, 80);  // defaults, silently
  std::filesystem::remove("ds-prefs.txt");
  EXPECT_THROW(readprefs(), ProgramEnd);
}

TEST_F(Prefs, DataFilePrompt) {
  std::ofstream("pg-ax1.txt") << "x\n";
  sstring suffix = "ax1";
  textfile f;
  std::string name;
  promptdatafile("pg-", suffix, "a-x info", f, name);
  EXPECT_EQ(name, "pg-ax1.txt");
  EXPECT_TRUE(f.isopen());
  f.close();
  suffix = "none";
  try {
    promptdatafile("pg-", suffix, "a-x info", f, name);
    FAIL();
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.what, "promptdatafile : datafile needed");
  }
}

}  // namespace
}  // namespace pg
