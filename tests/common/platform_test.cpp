// Text files of the run: an output file that is still open when the program ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "common/io.hpp"

namespace pg {
namespace {

// The global files exist before the list of open outputs is first used, so
// they are destroyed after it; one still open at exit unregisters itself as
// it goes. The sanitizer build reports any use of the list after its end.
TEST(PlatformDeathTest, OutputStillOpenAtExitEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no output registered yet
  const std::string name =
      (std::filesystem::temp_directory_path() / ("pg-open-at-exit-" + std::to_string(::getpid()) + ".txt"))
          .string();
  EXPECT_EXIT(
      {
        outfile.rewrite(name);
        outfile.write("left open\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::filesystem::remove(name);
}

// The trap note: nested notes restore the outer one, and the numbers are
// written in the handler's own short form (fixed with at most 3 decimals
// between 0.001 and 1e12, else 4 significant digits with an exponent).
TEST(TrapNote, NestsAndFormatsItsPoint) {
  EXPECT_EQ(trapnoteline(), "");
  {
    trapnote outer("while computing G of h2o", 0, 298);
    EXPECT_EQ(trapnoteline(), "while computing G of h2o at P = 0 kbar, T = 298 K");
    {
      trapnote inner("while computing the activity of mo in ss");
      EXPECT_EQ(trapnoteline(), "while computing the activity of mo in ss");
      inner.at(8.5, 873.15);
      EXPECT_EQ(trapnoteline(), "while computing the activity of mo in ss at P = 8.5 kbar, T = 873.15 K");
      inner.at(-1e30L, 0.0004L);
      EXPECT_EQ(trapnoteline(), "while computing the activity of mo in ss at P = -1.000e+30 kbar, T = 4.000e-4 K");
      inner.at(123456.789012L, 99999.9999L);  // rounds to 3 decimals, carrying
      EXPECT_EQ(trapnoteline(), "while computing the activity of mo in ss at P = 123456.789 kbar, T = 100000 K");
    }
    EXPECT_EQ(trapnoteline(), "while computing G of h2o at P = 0 kbar, T = 298 K");
  }
  EXPECT_EQ(trapnoteline(), "");
}

// The read place of a word-by-word reader: nothing while no line is named,
// then the file, the line and the stop's message; a nested place gives the
// outer one back at its end.
TEST(ReadPlace, NamesTheLineAndNests) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string tag = std::to_string(::getpid());
  const std::string a = (dir / ("pg-place-a-" + tag + ".txt")).string(), b = (dir / ("pg-place-b-" + tag + ".txt")).string();
  for (const std::string& name : {a, b}) {
    textfile f;
    f.rewrite(name);
    f.close();
  }
  textfile fa, fb;
  ASSERT_TRUE(fa.openread(a));
  ASSERT_TRUE(fb.openread(b));
  EXPECT_EQ(readplaceline("not enough in file"), "");
  {
    const readplace outer(fa);
    EXPECT_EQ(readplaceline("not enough in file"), "");
    readplaceat(12);
    EXPECT_EQ(readplaceline("fx not in \"pg-ds6ol.txt\""), a + " line 12: fx not in \"pg-ds6ol.txt\"");
    readplaceat(12, "experiment 2");
    {
      const readplace inner(fb);
      readplaceat(3);
      EXPECT_EQ(readplaceline("m"), b + " line 3: m");
      readplaceat(4, "bracket 1");
      EXPECT_EQ(readplaceline("m"), b + " line 4: m (bracket 1)");
    }
    // the outer place comes back with what its line holds
    EXPECT_EQ(readplaceline("m"), a + " line 12: m (experiment 2)");
    readplaceat(12);
    EXPECT_EQ(readplaceline("m"), a + " line 12: m");
    readplaceat(0);
    EXPECT_EQ(readplaceline("m"), "");
  }
  EXPECT_EQ(readplaceline("m"), "");
  fa.close();
  fb.close();
  std::filesystem::remove(a);
  std::filesystem::remove(b);
}

// A trap ends the process with its code, the note's line first on standard
// error; an integer code of the same kind raised by the program itself
// writes the note the same way.
TEST(TrapNoteDeathTest, TrapReportNamesTheNote) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        enablefptraps();
        trapnote note("while computing G of h2o", 0, 298);
        volatile long double zero = 0;
        volatile long double x = 1 / zero;
        (void)x;
        std::exit(0);
      },
      ::testing::ExitedWithCode(200), "^while computing G of h2o at P = 0 kbar, T = 298 K\nRuntime error 200\n$");
  EXPECT_EXIT(
      {
        trapnote note("while writing the refined end-member file: H of fo");
        try {
          runtimeerror(rtoverflow);
        } catch (const ProgramEnd& e) {
          std::exit(e.status);
        }
      },
      ::testing::ExitedWithCode(205), "^while writing the refined end-member file: H of fo\nRuntime error 205\n$");
  EXPECT_EXIT(
      {
        trapnote note("while computing G of h2o");
        try {
          runtimeerror(rtreaderror);  // not a floating-point code: no note
        } catch (const ProgramEnd& e) {
          std::exit(e.status);
        }
      },
      ::testing::ExitedWithCode(100), "^Runtime error 100\n$");
}

}  // namespace
}  // namespace pg
