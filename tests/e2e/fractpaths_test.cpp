// Fractionation paths end to end, from the case fract_path (ss and pa from
// 10 kbar and 600 C, the fractionating pa above its porosity at the start)
// with its fract line replaced.
//
// Paths of 9999 steps and more: such a run writes some 25 MB, too much for
// a case folder, so the run is checked here by what the issue claims: it
// ends with status 0 after its last step, its step numbers count up from 0
// without a gap or a negative one, and its last point lies where the path
// puts it. The first step is repeated to fill the porosity (two "<== step
// 0" lines), so a path of n steps shows steps 0, 0, 1, ..., n - 1: n + 1
// step lines, the last at step n - 1, at P = 10 + (n - 1) dP kbar and
// T = 600 + (n - 1) dT C (as 100 steps of 0.01 end at step 99, 600.990 C).
//
// Paths that step to 0 K or below end at that step as nothing in range
// (the case fract_path_below_zero_kelvin shows one whole).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "drive.hpp"

namespace {

using namespace e2e;

struct longpath {
  const char* name;
  const char* fract;  // the fract line
  int steps;          // its number of steps
  const char* last;   // the P and T columns of the last point's row
};

const longpath paths[] = {
    // 600 + 10000 x 0.0001 = 601.000 C
    {"t_10001", "fract pa 0.05 0 10 600 0 0.0001 10001", 10001, " 10.0000   601.000 "},
    // 600 + 9998 x 0.001 = 609.998 C: from 9999 steps on the path once never ended
    {"t_9999", "fract pa 0.05 0 10 600 0 0.001 9999", 9999, " 10.0000   609.998 "},
    // 10 + 11999 x 0.0005 = 15.9995 kbar
    {"p_12000", "fract pa 0.05 0 10 600 0.0005 0 12000", 12000, " 15.9995   600.000 "},
};

// The run of fract_path with its fract line (line 9, "fract pa 0.05 0 10
// 600 0 20 2") replaced; status 0 and nothing on standard error.
outcome runpath(const std::string& fract) {
  const fs::path cased = fs::path(PG_CASES_DIR) / "fract_path";
  char tmpl[] = "/tmp/pg-fractpath-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  const fs::path dir(tmpl);
  copycase(cased, dir);
  changefile(dir / "pg-f.txt", 9, fract, false);
  EXPECT_NE(readfile(dir / "pg-f.txt").find("\nrbi 1 2\n" + fract + "\nbatchxyzguess"), std::string::npos);
  const outcome o = runprogram(dir, readfile(cased / "stdin"), "", 0, {});
  fs::remove_all(dir);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  return o;
}

class LongPath : public ::testing::TestWithParam<longpath> {};

TEST_P(LongPath, EndsAfterItsLastStep) {
  const longpath& w = GetParam();
  const outcome o = runpath(w.fract);

  // the step lines: 0 twice, then 1 to steps - 1, each once and in order
  const std::string head = "\n<== step ";
  int lines = 0;
  std::string number;
  std::size_t last = 0;
  for (std::size_t at = o.out.find(head); at != std::string::npos; at = o.out.find(head, at + 1)) {
    const std::size_t from = at + head.size();
    number = o.out.substr(from, o.out.find(' ', from) - from);
    ++lines;
    ASSERT_EQ(number, std::to_string(lines == 1 ? 0 : lines - 2)) << "step line " << lines;
    last = at;
  }
  EXPECT_EQ(lines, w.steps + 1);
  EXPECT_EQ(number, std::to_string(w.steps - 1));

  // the last step's point, then the end of the run
  const std::string tail = o.out.substr(last);
  EXPECT_NE(tail.find("\n P(kbar)     T(\xA1" "C)     y(ss)     z(ss)\n" + std::string(w.last)), std::string::npos)
      << tail;
  EXPECT_NE(tail.find("\nmore phase diagram calculations ? "), std::string::npos) << tail;
  EXPECT_EQ(o.out.find("increase fluid to fill porosity"), std::string::npos);
  EXPECT_EQ(o.out.find("more phase diagram calculations"), o.out.rfind("more phase diagram calculations"));
}

INSTANTIATE_TEST_SUITE_P(Paths, LongPath, ::testing::ValuesIn(paths),
                         [](const ::testing::TestParamInfo<longpath>& i) { return std::string(i.param.name); });

TEST(FractPath, EndsAtAStepAtOrBelowZeroKelvin) {
  // 600 C is 873 K; step k lies at 873 + k dT K. Steps 0 and the repeated
  // 0 are solved; the first step at or below 0 K shows its assemblage and
  // then, without a solver code, "<== nothing in range ==>", and the run
  // ends. A step just above 0 K is handed to the solver, which finds nothing
  // there (code 7 before the same line).
  const struct {
    const char* fract;
    int last;            // the last step
    const char* before;  // what stands between the empty line after the phases and the end line
  } rows[] = {
      {"fract pa 0.05 0 10 600 0 -873 2", 1, ""},       // 873 - 873 = 0 K
      {"fract pa 0.05 0 10 600 0 -873.15 2", 1, ""},    // -0.15 K
      {"fract pa 0.05 0 10 600 0 -1e30 2", 1, ""},      // far below
      {"fract pa 0.05 0 10 600 0 -300 5", 3, ""},       // 573 K, 273 K (0 C) solved; 873 - 900 = -27 K
      {"fract pa 0.05 0 10 600 0 -872.9 2", 1, "7"},    // 0.1 K: solved, and not found
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(w.fract);
    const outcome o = runpath(w.fract);
    const std::string last = "\n<== step " + std::to_string(w.last) + " =";
    const std::size_t at = o.out.rfind("\n<== step ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(o.out.find(last), at);
    EXPECT_NE(o.out.find("\nphases : ss pa  \n\n" + std::string(w.before) + "<== nothing in range ==>\n\nmore phase "
                         "diagram calculations ? ",
                         at),
              std::string::npos)
        << o.out.substr(at);
    EXPECT_EQ(o.out.find("BOMBED"), std::string::npos);
  }
}

}  // namespace
