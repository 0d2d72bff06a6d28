// The preferences file: each keyword's flag and value rules.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "common/io.hpp"
#include "tests/common/stops.hpp"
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
  // The flag word in any case, before a suffix too.
  const std::pair<const char*, bool> wraps[] = {{"NO", false}, {"No", false}, {"ASK", false},
                                                {"YES", true}, {"N", true},   {"off", true}};
  for (const auto& [word, on] : wraps) {
    read(std::string("dontwrap ") + word + "\nmonitorheap " + word + "\nstrictsyntax " + word + "\n");
    EXPECT_EQ(prefs.dontwrap, on) << word;
    EXPECT_EQ(prefs.monitorheap, on) << word;
    EXPECT_EQ(prefs.strictsyntax, on) << word;
  }
  read("dataset 6x\nscriptfile t1\ndataset NO 6y\nscriptfile Yes t2\n");
  EXPECT_EQ(prefs.dataset, "6x");
  EXPECT_EQ(prefs.scriptfile, "t2");
  read("dataset ASK\nscriptfile YES\n");
  EXPECT_EQ(prefs.dataset, "?");
  EXPECT_EQ(prefs.scriptfile, "");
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

// The log and the four output files belong to the run: the full names are
// compared, so a suffix that merely looks like an output's is fine.
TEST(OutputNames, TheRunsOwnOutputsAreRecognisedByFullName) {
  banner = "PARAGENIUM 3.46";
  struct row {
    const char* scriptsuffix;
    const char* name;
    bool refused;
  } rows[] = {
      {"t", "pg-log.txt", true},
      {"t", "pg-t-o.txt", true},
      {"t", "pg-t-px.txt", true},
      {"t", "pg-t-ic.txt", true},
      {"t", "pg-t-it.txt", true},
      {"ds5x", "pg-ds5x-px.txt", true},
      {"", "pg-log.txt", true},
      // 18 characters and "-px" make 21: the name keeps the first 20.
      {"abcdefghijklmnopqr", "pg-abcdefghijklmnopqr-p.txt", true},
      {"t", "pg-t.txt", false},
      {"t", "pg-prefs.txt", false},
      {"t", "pg-ds5t.txt", false},
      {"t-o", "pg-t-o.txt", false},
      {"t", "pg-t-o", false},
      {"", "pg--o.txt", false},
  };
  for (const row& r : rows)
    EXPECT_EQ(isoutputname(r.scriptsuffix, r.name), r.refused) << r.scriptsuffix << " / " << r.name;
}

TEST_F(Prefs, ScriptOrDatasetNamedLikeAnOutputStopsBeforeAnythingIsWritten) {
  const std::pair<const char*, const char*> cases[] = {
      {"scriptfile log\n", "readprefs : \"pg-log.txt\" is an output of this run, not an input file"},
      {"scriptfile ds5x\ndataset 5x-o\n",
       "readprefs : script suffix \"ds5x\" would overwrite the dataset \"pg-ds5x-o.txt\""},
      {"dataset 5x-it\nscriptfile ds5x\n",
       "readprefs : script suffix \"ds5x\" would overwrite the dataset \"pg-ds5x-it.txt\""},
      {"scriptfile t-o\n", "no stop"},
      {"scriptfile ds5x\ndataset 5x\n", "no stop"},
      {"scriptfile t\ndataset 5x-o\n", "no stop"},
      {"dataset 5x-o\n", "no stop"},  // the script suffix is still to be asked
  };
  for (const auto& [text, stop] : cases) EXPECT_EQ(stopof([&] { read(text); }), stop) << text;
}

// An a-x suffix from a script that names an output of the run stops the run
// before the file is opened.
TEST_F(Prefs, DataFileFromAScriptNamedLikeAnOutputIsNotOpened) {
  std::ofstream("pg-t-o.txt") << "axfile t-o\n";
  outputsuffix = "t";
  sstring suffix = "t-o";
  textfile f;
  std::string name;
  EXPECT_EQ(stopof([&] { promptdatafile("pg-", suffix, "a-x info", f, name); }),
            "promptdatafile : \"pg-t-o.txt\" is an output of this run, not an input file");
  EXPECT_FALSE(f.isopen());
  outputsuffix = "t-o";  // outputs pg-t-o-o.txt and so on: the same file may be read
  promptdatafile("pg-", suffix, "a-x info", f, name);
  EXPECT_TRUE(f.isopen());
  f.close();
  outputsuffix.clear();
}

// The dataset of the preferences is known before the script suffix is typed:
// a suffix whose outputs would be created over it is asked again.
TEST_F(Prefs, TypedScriptSuffixWhoseOutputsWouldOverwriteTheDatasetIsAskedAgain) {
  read("dataset 5x-o\n");
  std::ofstream("pg-ds5x.txt") << "axfile ax\n";
  std::ofstream("pg-t.txt") << "axfile ax\n";
  std::ofstream("answers.txt") << "ds5x\nt\n";
  ASSERT_NE(std::freopen("answers.txt", "r", stdin), nullptr);
  outchannels = mconsole;
  sstring suffix;
  textfile f;
  std::string name;
  ::testing::internal::CaptureStdout();
  promptdatafile("pg-", suffix, "script info", f, name, true);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "suffix to name for script info datafile : "
            "script suffix \"ds5x\" would overwrite the dataset \"pg-ds5x-o.txt\"\n"
            "suffix to name for script info datafile : ");
  EXPECT_EQ(name, "pg-t.txt");
  EXPECT_EQ(suffix, "t");
  f.close();
  outchannels = 0;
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
