// Large tables and the heap monitor; floating-point traps.
#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "common/io.hpp"
#include "control/run.hpp"
#include "common/dcompdx.hpp"
#include "tests/common/keep.hpp"
#include "thermo/phaserec.hpp"

namespace pg {
namespace {

// Splits captured text at each "\n", dropping the line ends; text after the last "\n" is not
// returned, so "a\nb\n" gives {"a", "b"} and "a\nb" gives {"a"}.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  std::size_t b = 0;
  for (std::size_t e = s.find('\n'); e != std::string::npos; b = e + 1, e = s.find('\n', b))
    v.push_back(s.substr(b, e - b));
  return v;
}

// The tests allocate and release the large tables themselves; the tables that
// other tests set up before them are put back afterwards, with the
// preferences and the heap count.
class Run : public ::testing::Test {
 protected:
  testutil::keep<decltype(c), decltype(cov), decltype(r), decltype(prec0), decltype(prec1), decltype(td),
                 decltype(dcompdx), decltype(prefs), decltype(heaptotal), decltype(outchannels)>
      keep_{c, cov, r, prec0, prec1, td, dcompdx, prefs, heaptotal, outchannels};
};

TEST_F(Run, HeapMonitorReportsEveryBlockAndReturnsToItsStart) {
  for (int k = 0; k <= maxbit; ++k) bitmask[k] = 1u << k;
  // With every output channel shut, only the heap reports, which go to standard output, reach the
  // capture.
  outchannels = 0;
  prefs = preferences();
  prefs.monitorheap = true;
  heaptotal = 0;
  ::testing::internal::CaptureStdout();
  globalsetup();
  globalrelease();
  std::fflush(stdout);
  std::vector<std::string> v = lines(::testing::internal::GetCapturedStdout());
  prefs.monitorheap = false;
  // The expected count is one size line, then seven "allocated" lines (v[1] to v[7]), then seven
  // "disposed" lines (v[8] to v[14]).
  ASSERT_EQ(v.size(), 15u);
  EXPECT_EQ(v[0].rfind("size each: ptype0 = ", 0), 0u);
  // Block sizes: 20 x 221 16-bit entries for c, and so on, rounded to kilobytes.
  auto kb = [](double bytes) { return std::to_string(std::lround(bytes / 1024)); };
  // Taking 221 for maxem + 1 as the comment above does, 20 x 221 x 2 = 8840 bytes, and 8840 / 1024
  // = 8.63 rounds to 9k. The heap total shows the same figure because c is the first block and
  // heaptotal starts at 0.
  const double csize = 20.0 * (maxem + 1) * 2;
  EXPECT_EQ(v[1], "space allocated for c is " + kb(csize) + "k; , heap now " + kb(csize) + "k");
  const char* allocated[7] = {"c", "cov", "r", "prec0", "prec1", "td", "compdx"};
  // The disposal order differs from the allocation order, with cov before c. The last block is
  // reported as compdx when allocated and as dcompdx when disposed, and the prefixes are checked
  // as printed.
  const char* disposed[7] = {"cov", "c", "r", "prec0", "prec1", "td", "dcompdx"};
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(v[1 + k].rfind(std::string("space allocated for ") + allocated[k] + " is ", 0), 0u) << v[1 + k];
    EXPECT_EQ(v[8 + k].rfind(std::string("space disposed for ") + disposed[k] + "; heap size now ", 0), 0u)
        << v[8 + k];
  }
  EXPECT_EQ(v[14], "space disposed for dcompdx; heap size now 0k");
  EXPECT_EQ(heaptotal, 0);
}

TEST_F(Run, HeapReportRounding) {
  prefs.monitorheap = true;
  heaptotal = 0;
  ::testing::internal::CaptureStdout();
  heapallocated("c", 8360);  // 8360 / 1024 = 8.16 -> 8
  // Disposing subtracts the same 8360 bytes, so the running total reported falls back to 0k.
  heapdisposed("c", 8360);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "space allocated for c is 8k; , heap now 8k\nspace disposed for c; heap size now 0k\n");
  prefs.monitorheap = false;
}

TEST_F(Run, GlobalSetupState) {
  outchannels = 0;
  globalsetup();
  EXPECT_EQ(oxname[14], "O2-");
  EXPECT_EQ(oxorder[11], 1);
  EXPECT_EQ(oxmass[19], 151.99L);
  EXPECT_EQ(c[19][maxem], 0);
  EXPECT_EQ(lnaval[6], 10.0L);
  // pmin and 1500 kbar map onto 0 and 1; 283 and 3000 K likewise.
  EXPECT_NEAR(static_cast<double>(pmin * pscale + poffset), 0.0, 1e-18);
  EXPECT_NEAR(static_cast<double>(1500 * pscale + poffset), 1.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(3000 * tscale + toffset), 1.0, 1e-15);
  globalrelease();
}

// Each calculation mode maps to its own question text, which is compared as a C string.
TEST_F(Run, QuestionAfterEachCalculationType) {
  EXPECT_STREQ(morequestion(tablecalc), "more tables");
  EXPECT_STREQ(morequestion(nlecalc), "more phase diagram calculations");
  EXPECT_STREQ(morequestion(rockcalc), "more rock calculations");
  EXPECT_STREQ(morequestion(phasecalc), "more calculations");
  EXPECT_STREQ(morequestion(makelist), "more lists");
}

// EXPECT_EXIT runs each block in a child process, so the traps are enabled only there. The
// volatile operands make the operation happen at run time, where the trap can catch it: LDBL_MAX x
// 2 must end the child with status 205 and that message.
TEST(RunDeathTest, FloatingPointOverflowIsARuntimeError) {
  EXPECT_EXIT(
      {
        enablefptraps();
        volatile long double x = LDBL_MAX;
        x = x * 2;
      },
      ::testing::ExitedWithCode(205), "Runtime error 205");
  // Dividing 1 by a zero held in a volatile must instead end with status 200 and its message.
  EXPECT_EXIT(
      {
        enablefptraps();
        volatile long double z = 0;
        volatile long double y = 1 / z;
        (void)y;
      },
      ::testing::ExitedWithCode(200), "Runtime error 200");
}

}  // namespace
}  // namespace pg
