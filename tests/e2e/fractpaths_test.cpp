// Fractionation paths end to end, from the case fract_path (ss and pa from
// 10 kbar and 600 C, the fractionating pa above its porosity at the start)
// with its fract line replaced, and from the fractionation example (q kept
// at 0.02 of an ol-opx-q rock heated from 700 C).
//
// Paths of 9999 steps and more: such a run writes some 25 MB, too much for
// a case folder, so the run is checked here by what the issue claims: it
// ends with status 0 after its last step, its step numbers count up from 0
// without a gap or a negative one, and its last point lies where the path
// puts it. The first step is repeated to fill the porosity (two "<== step
// 0" lines), so a path of n steps shows steps 0, 0, 1, ..., n - 1: n + 1
// step lines, the last at step n - 1, at P = 10 + (n - 1) dP kbar and
// T = 600 + (n - 1) dT C (as 100 steps of 0.01 end at step 99, 600.990 C).
// These runs take seconds on a quiet machine and a minute or more under the
// sanitizers on a loaded one: their guard against an endless run is 20
// minutes.
//
// Paths that step to 0 K or below end at that step as nothing in range
// (the case fract_path_below_zero_kelvin shows one whole).
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

// A case's files in a fresh folder, lines of its script replaced (an empty
// replacement drops the line), run with the case's answers.
outcome runcase(const std::string& casename, const std::string& script,
                const std::vector<std::pair<std::string, std::string>>& edits,
                std::chrono::seconds guard = defaultguard) {
  const fs::path cased = fs::path(PG_CASES_DIR) / casename;
  char tmpl[] = "/tmp/pg-fractpath-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  const fs::path dir(tmpl);
  copycase(cased, dir);
  std::string text = readfile(dir / script);
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find("\n" + from + "\n");
    EXPECT_NE(at, std::string::npos) << casename << ": no line " << from;
    if (at != std::string::npos) text.replace(at + 1, from.size() + (to.empty() ? 1 : 0), to);
  }
  fs::remove(dir / script);
  std::ofstream(dir / script, std::ios::binary) << text;
  const outcome o = runprogram(dir, readfile(cased / "stdin"), "", 0, {}, guard);
  fs::remove_all(dir);
  return o;
}

// The run of fract_path with its fract line ("fract pa 0.05 0 10 600 0 20
// 2") replaced; status 0 and nothing on standard error.
outcome runpath(const std::string& fract, std::chrono::seconds guard = defaultguard) {
  const outcome o = runcase("fract_path", "pg-f.txt", {{"fract pa 0.05 0 10 600 0 20 2", fract}}, guard);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  return o;
}

class LongPath : public ::testing::TestWithParam<longpath> {};

TEST_P(LongPath, EndsAfterItsLastStep) {
  const longpath& w = GetParam();
  const outcome o = runpath(w.fract, std::chrono::minutes(20));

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

TEST(FractPath, ValuesThatCannotBeMeantRunNoPath) {
  // Each fract line is refused where the script is read, a Script problems
  // line naming the value; fract_path's batch line after it is read as a
  // path's batch, not blamed, and the run stops on the fract line: no step.
  const struct {
    const char* fract;
    const char* why;
  } rows[] = {
      {"fract pa 5 0 10 600 0 20 2", "porosity 5 not from 0 to below 1"},
      {"fract pa -0.5 0 10 600 0 20 2", "porosity -0.5 not from 0 to below 1"},
      {"fract pa 1 0 10 600 0 20 2", "porosity 1 not from 0 to below 1"},
      {"fract pa 1.0000001 0 10 600 0 20 2", "porosity 1.0000001 not from 0 to below 1"},
      {"fract pa 1e20 0 10 600 0 20 2", "porosity 1e20 not from 0 to below 1"},
      {"fract pa 0.05 5 10 600 0 20 2", "extract 5 not 0 or 1"},
      {"fract pa 0.05 0 10 600 0 20 -1", "steps -1 not from 1 to 32767"},
      {"fract pa 0.05 0 10 600 0 20 0", "steps 0 not from 1 to 32767"},
      {"fract pa 0.05 0 10 600 0 20 32768", "steps 32768 not from 1 to 32767"},
      {"fract pa 0.05 0 10 600 0 20 65536", "steps 65536 not from 1 to 32767"},
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(w.fract);
    const outcome o = runcase("fract_path", "pg-f.txt", {{"fract pa 0.05 0 10 600 0 20 2", w.fract}});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("\nScript problems\n\"fract\" followed by incorrect info: " + std::string(w.why) + "\n"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("\n BOMBED in read scripts : batch lines of a fractionation path, but the fract line "
                         "failed\n"),
              std::string::npos);
    EXPECT_EQ(o.out.find("not enough batch PT"), std::string::npos);
    EXPECT_EQ(o.out.find("<== step"), std::string::npos);
  }
}

TEST(FractPath, ASwitchedOffPathStopsNamingItsSwitch) {
  // The fractionation example with its fract line switched off, its batch
  // lines kept: they were written for a path and are read as a path's
  // batches; the run stops after the last line, naming the switch, and
  // blames no batch line.
  for (const char* sw : {"no", "ask"}) {
    SCOPED_TRACE(sw);
    const std::string fract = "fract " + std::string(sw) + " q 0.02 0 5 700 0.01 10 20";
    const outcome o =
        runcase("example_fractionation", "pg-fr.txt", {{"fract yes q 0.02 0 5 700 0.01 10 20", fract}});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("\n BOMBED in read scripts : batch lines of a fractionation path, but the fract line says " +
                         std::string(sw) + " (fract yes runs a path)\n"),
              std::string::npos)
        << o.out;
    EXPECT_EQ(o.out.find("insufficient info in batch"), std::string::npos);
    EXPECT_EQ(o.out.find("<== step"), std::string::npos);
  }
}

TEST(FractPath, APhaseRunsOutWhereItsBoundaryBatchWouldEndIt) {
  // The fractionation example at 1 K and 0.001 kbar a step (300 steps at
  // most), q kept at 0.02. Worked independently from the models (the
  // derivation of example_fractionation, with these steps): x(ol) and
  // x(opx) from the two reactions with q, the modes from the mass balance
  // of the bulk carried from step to step. Step 54 (5.054 kbar, 754 C):
  // modes ol 0.973048, opx 0.00434427, q 0.0226079; step 55 (755 C): opx
  // -0.00437 with x(ol) 0.7270, x(opx) 0.6477. opx's boundary, where x(ol)
  // reaches FeO/(MgO + FeO) = 8/11 of the bulk, lies at 754.4548 C at
  // 5.054 kbar (754.3657 C at 5.053, beyond step 53's next step).
  const std::pair<std::string, std::string> path = {"fract yes q 0.02 0 5 700 0.01 10 20",
                                                    "fract yes q 0.02 0 5 700 0.001 1 300"};
  const std::string step54 = "\n<== step 54 =";
  const std::string mode54 = "\nmode            ol       opx         q          G\n            0.9730  0.004344   0.02261 ";

  // Batch 1 alone: the path ends at step 55 with the line naming opx.
  const outcome one = runcase("example_fractionation", "pg-fr.txt", {path, {"batch ol opx q 1 1 opx", ""}});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out.find("BOMBED"), std::string::npos);
  const std::size_t at = one.out.find(step54);
  ASSERT_NE(at, std::string::npos) << one.out;
  EXPECT_NE(one.out.find(mode54, at), std::string::npos) << one.out.substr(at);
  const std::size_t last = one.out.rfind("\n<== step ");
  EXPECT_EQ(one.out.find("\n<== step 55 =", at), last);
  EXPECT_NE(one.out.find("\n  5.0550   755.000    0.7270    0.6477\n<" + std::string(50, '-') +
                             ">\nstep 55 (5.055 kbar, 755.00\xA1" "C): opx runs out\nthe path ends here: a batch "
                             "seeking opx mode 0 finds the boundary\n\nmore phase diagram calculations ? ",
                         last),
            std::string::npos)
      << one.out.substr(last);

  // With the second batch, seeking opx's zero mode: the path ends at step
  // 54, whose boundary lies within the coming step, losing opx there.
  const outcome two = runcase("example_fractionation", "pg-fr.txt", {path});
  EXPECT_EQ(two.status, 0) << two.err;
  const std::size_t at2 = two.out.find(step54);
  ASSERT_NE(at2, std::string::npos);
  EXPECT_EQ(two.out.rfind("\n<== step "), at2);
  EXPECT_NE(two.out.find(mode54, at2), std::string::npos);
  EXPECT_NE(two.out.find("\n  5.0540   754.45", at2), std::string::npos) << two.out.substr(at2);
  EXPECT_NE(two.out.find("\nlosing opx by batch 2\n\nmore phase diagram calculations ? ", at2), std::string::npos);
  EXPECT_EQ(two.out.find("runs out"), std::string::npos);
}

TEST(FractPath, ABatch1WithTooFewReactionsIsNotSolved) {
  // The example with batch 1 written as a boundary without its zero mode
  // (variance 1): two reactions for three free unknowns, T, x(ol) and
  // x(opx). The third row of its equations would never be set; the step is
  // not solved, and the run ends as for any assemblage it cannot calculate.
  const outcome o = runcase("example_fractionation", "pg-fr.txt", {{"batch ol opx q 2 1", "batch ol opx q 1 1"}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_NE(o.out.find("\nphases : ol opx q  \n  cannot calculate this equilibrium (degenerate?)\n<== nothing found ==>\n"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(o.out.find("<== step 1 "), std::string::npos);
}

}  // namespace

