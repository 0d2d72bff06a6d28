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

}  // namespace
}  // namespace pg
