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
// Paths that step out of their P-T window (to 0 K or below, too) end at
// that step (the case fract_path_below_zero_kelvin shows one whole).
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
// replacement drops the line), run with the case's answers (or those
// given); `left`, when given, receives the file of that name the run leaves.
outcome runcase(const std::string& casename, const std::string& script,
                const std::vector<std::pair<std::string, std::string>>& edits,
                std::chrono::seconds guard = defaultguard, const std::string& leftname = "",
                std::string* left = nullptr, const std::string* answers = nullptr) {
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
  const outcome o = runprogram(dir, answers != nullptr ? *answers : readfile(cased / "stdin"), "", 0, {}, guard);
  if (left != nullptr) *left = readfile(dir / leftname);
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

TEST(FractPath, EndsAtAStepOutsideItsWindow) {
  // fract_path's script sets no window, so the path runs in the default
  // one, 0.1 to 20 kbar and 27 to 1227 C. Step k lies at P + k dP and
  // T + k dT; the first step outside the window (its ends belong to it), or
  // at or below 0 kbar, is not calculated: the path ends there, after the
  // steps before it (0, the repeated 0 for the porosity, 1, ...), with a
  // line naming the step, its P and T, and the window. A step at or below
  // 0 K lies outside every window.
  const std::string rule = "\n<" + std::string(50, '-') + ">\n";
  const std::string deflt = "the default window: no setPwindow or setTwindow line sets one\n";
  const std::string window = "the path ends here; the window is 0.1 to 20.0 kbar, 27.0 to 1227.0\xA1" "C\n";
  const struct {
    const char* lines;  // in place of the fract line
    int last;           // the last step calculated (-1: none)
    std::string end;    // what ends the path
  } rows[] = {
      // the start itself, 1300 C, above the window: the path ends there
      {"fract pa 0.05 0 10 1300 0 20 2", -1,
       "step 0 (10.000 kbar, 1300.00\xA1" "C): outside the P-T window\n" + window + deflt},
      // 873 - 873 = 0 K, -0.15 K, far below, 0.1 K (-272.90 C)
      {"fract pa 0.05 0 10 600 0 -873 2", 0,
       "step 1 (10.000 kbar, -273.00\xA1" "C): outside the P-T window\n" + window + deflt},
      {"fract pa 0.05 0 10 600 0 -873.15 2", 0,
       "step 1 (10.000 kbar, -273.15\xA1" "C): outside the P-T window\n" + window + deflt},
      {"fract pa 0.05 0 10 600 0 -872.9 2", 0,
       "step 1 (10.000 kbar, -272.90\xA1" "C): outside the P-T window\n" + window + deflt},
      {"fract pa 0.05 0 10 600 0 -1e30 2", 0, "step 1 (10.000 kbar, ?\xA1" "C): outside the P-T window\n" + window + deflt},
      // 600 - 300 = 300 C in it, 0 C below 27 C
      {"fract pa 0.05 0 10 600 0 -300 5", 1, "step 2 (10.000 kbar, 0\xA1" "C): outside the P-T window\n" + window + deflt},
      // 300 C on the T window's lower end is in it
      {"setTwindow yes 300 1227\nfract pa 0.05 0 10 600 0 -300 5", 1,
       "step 2 (10.000 kbar, 0\xA1" "C): outside the P-T window\nthe path ends here; the window is 0.1 to 20.0 kbar, "
       "300.0 to 1227.0\xA1" "C\nthe default P window: no setPwindow line sets one\n"},
      // 19.3 + 7 x 0.1 = 20 kbar, on the upper end but for the rounding of 0.1, in it
      {"fract pa 0.05 0 19.3 600 0.1 0 9", 7, "step 8 (20.100 kbar, 600.00\xA1" "C): outside the P-T window\n" + window + deflt},
      // 10, 15, 20 kbar (the upper end), 25
      {"fract pa 0.05 0 10 600 5 0 4", 2, "step 3 (25.000 kbar, 600.00\xA1" "C): outside the P-T window\n" + window + deflt},
      // a window reaching below 0 kbar: 1, 0.5, then 0 kbar, in it
      {"negP\nsetPwindow yes -1 20\nfract pa 0.05 0 1 600 -0.5 0 4", 1,
       "step 2 (0 kbar, 600.00\xA1" "C): at or below 0 kbar\nthe path ends here; the window is -1.0 to 20.0 kbar, 27.0 to "
       "1227.0\xA1" "C\nthe default T window: no setTwindow line sets one\n"},
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(w.lines);
    const outcome o = runpath(w.lines);
    std::size_t at = o.out.rfind("\n<== step ");
    if (w.last < 0) {
      EXPECT_EQ(at, std::string::npos);
      at = 0;
    } else {
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(o.out.find("\n<== step " + std::to_string(w.last) + " =", at), at) << o.out.substr(at);
    }
    EXPECT_NE(o.out.find(rule + w.end + "\nmore phase diagram calculations ? ", at), std::string::npos)
        << o.out.substr(at);
    EXPECT_EQ(o.out.find("nothing in range"), std::string::npos);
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
  // 5.054 kbar (754.3657 C at 5.053, beyond step 53's next step); the path
  // itself, P = 5 + 0.001 (T - 700), meets it at 5.054499 kbar, 754.4993 C,
  // 0.4993 of the way from step 54 to 55 (opx's amount in the mass balance
  // along the path, zero by bisection).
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
  // 54, whose coming step meets the boundary, losing opx where it does.
  const outcome two = runcase("example_fractionation", "pg-fr.txt", {path});
  EXPECT_EQ(two.status, 0) << two.err;
  const std::size_t at2 = two.out.find(step54);
  ASSERT_NE(at2, std::string::npos);
  EXPECT_EQ(two.out.rfind("\n<== step "), at2);
  EXPECT_NE(two.out.find(mode54, at2), std::string::npos);
  EXPECT_NE(two.out.find("\n  5.0545   754.499    0.7273 ", at2), std::string::npos) << two.out.substr(at2);
  EXPECT_NE(two.out.find("\nlosing opx by batch 2\n\nmore phase diagram calculations ? ", at2), std::string::npos);
  EXPECT_EQ(two.out.find("runs out"), std::string::npos);
}

TEST(FractPath, TheWindowBoundsAPathsBoundaries) {
  // The case fract_oblique_heating_burial (its derivation: the path meets
  // opx's boundary at 5.2449 kbar, 771.490 C, within step 19 to 20) over 25
  // steps in T windows that end just above that point and just below it.
  // Below it the boundary is not sought beyond the window's end: batch 2
  // shows it at the step's P, step 20 (772 C) lies outside the window and
  // ends the path, and no boundary is met.
  const std::string fract = "fract yes q 0.02 0 5.05 752 0.01 1 20";
  const std::string rule = "<" + std::string(50, '-') + ">\n";
  const outcome in = runcase("fract_oblique_heating_burial", "pg-fr.txt",
                             {{fract, "setTwindow yes 700 771.6\nfract yes q 0.02 0 5.05 752 0.01 1 25"}});
  EXPECT_NE(in.out.find("\n  5.2449   771.490    0.7273 "), std::string::npos) << in.out;
  EXPECT_NE(in.out.find(rule + "losing opx by batch 2\n\nmore phase "), std::string::npos);
  EXPECT_EQ(in.out.find("<== step 20"), std::string::npos);

  const outcome out = runcase("fract_oblique_heating_burial", "pg-fr.txt",
                              {{fract, "setTwindow yes 700 771.49\nfract yes q 0.02 0 5.05 752 0.01 1 25"}});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out.find("losing"), std::string::npos);
  EXPECT_EQ(out.out.find("<== step 20"), std::string::npos);
  EXPECT_NE(out.out.find(rule + "step 20 (5.250 kbar, 772.00\xA1" "C): outside the P-T window\nthe path ends here; the "
                                "window is 0.1 to 20.0 kbar, 700.0 to 771.49\xA1" "C\n"),
            std::string::npos)
      << out.out;
}

TEST(FractPath, APointWhereTheRockDoesNotExistIsNoBoundaryOfIt) {
  // The case fract_boundary_of_no_rock (opx crystals leaving a rock cooled
  // at 5 kbar from 700 C by 100 K a step; batches seeking q's and ol's zero
  // modes), worked out in its derivation. In either order of the batch
  // lines q's boundary at 594.641 C ends the path, and ol's point within
  // the same step, 586.959 C, where q is -0.01429, is none of the rock's.
  const std::string rule = "<" + std::string(50, '-') + ">\n";
  const std::string seekq = "batch ol opx q 1 1 q", seekol = "batch ol opx q 1 1 ol";
  const outcome o = runcase("fract_boundary_of_no_rock", "pg-fr.txt", {{seekq + "\n" + seekol, seekol + "\n" + seekq}});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::size_t at = o.out.find("\n<== step 1 =");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(o.out.rfind("\n<== step "), at);
  const std::size_t none = o.out.find("\n  5.0000   586.959 ", at), lost = o.out.find("\n  5.0000   594.641 ", at);
  ASSERT_NE(none, std::string::npos) << o.out.substr(at);
  ASSERT_NE(lost, std::string::npos);
  EXPECT_LT(none, lost);
  EXPECT_NE(o.out.find(rule + "batch 2 seeking ol mode 0: no boundary of the rock (q mode below 0 there)\n", none),
            std::string::npos)
      << o.out.substr(at);
  EXPECT_NE(o.out.find(rule + "losing q by batch 3\n\nmore phase diagram calculations ? ", lost), std::string::npos);
  for (const char* never : {"losing ol", "fills the rock", "BOMBED"}) EXPECT_EQ(o.out.find(never), std::string::npos);

  // One later batch, seeking ol, in steps of 60 K: ol's point is no
  // boundary of the rock at steps 1 to 3, and q runs out at step 4.
  const outcome one = runcase("fract_boundary_of_no_rock", "pg-fr.txt",
                              {{"fract yes opx 0.3 0 5 700 0 -100 5", "fract yes opx 0.3 0 5 700 0 -60 30"},
                               {seekq, ""}});
  EXPECT_EQ(one.status, 0) << one.err;
  std::size_t lines = 0;
  for (std::size_t k = one.out.find("no boundary of the rock"); k != std::string::npos;
       k = one.out.find("no boundary of the rock", k + 1))
    ++lines;
  EXPECT_EQ(lines, 3u);
  EXPECT_NE(one.out.find("\n<== step 4 ="), std::string::npos);
  EXPECT_NE(one.out.find(rule + "step 4 (5.000 kbar, 460.00\xA1" "C): q runs out\nthe path ends here: a batch seeking q "
                                "mode 0 finds the boundary\n"),
            std::string::npos)
      << one.out;
  for (const char* never : {"losing", "fills the rock", "BOMBED", "<== step 5"})
    EXPECT_EQ(one.out.find(never), std::string::npos) << never;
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

// Whether a word is a number written with d decimals (-12.345 for d 3).
bool fixedword(const std::string& w, std::size_t d) {
  const std::size_t start = !w.empty() && w[0] == '-' ? 1 : 0, dot = w.find('.');
  if (dot == std::string::npos || dot == start || w.size() - dot - 1 != d) return false;
  for (std::size_t i = start; i < w.size(); ++i)
    if (i != dot && (w[i] < '0' || w[i] > '9')) return false;
  return true;
}

// The lines that begin with a blank and then P with 4 decimals and T with 3,
// split into their words: the rows of the step table (P, T, the bulk, lost)
// of a drawing-program file, or the console's rows of a point.
std::vector<std::vector<std::string>> ptrows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != ' ') continue;
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    if (row.size() >= 3 && fixedword(row[0], 4) && fixedword(row[1], 3)) rows.push_back(row);
  }
  return rows;
}

// The step table of a drawing-program file as numbers.
std::vector<std::vector<double>> steptable(const std::string& px) {
  std::vector<std::vector<double>> rows;
  for (const auto& words : ptrows(px)) {
    rows.emplace_back();
    for (const std::string& w : words) rows.back().push_back(std::stod(w));
  }
  return rows;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(FractPath, TheRockLeftByTheExtractionSwitchIsAWholeRock) {
  // The case fract_extract_first (its derivation: a melt, x(liq) 0.255040,
  // cooled at 5 kbar from 1840 C by 20 K, olivine crystals leaving) with
  // its first rbi line, porosity and extraction switch varied. With the
  // olivine taken out first the melt is the whole rock left, whatever the
  // proportions written, as the melt written alone with the switch at 0.
  // The step table after the first filling, from the derivation's mass
  // balance: at porosity p the rock after a step is (1 - p) melt at x(T)
  // and p olivine at y(T), xb = (1 - p) x + p y, FeO = 200 xb / 3; at
  // porosity 0 the melt alone, FeO = 200 x(T) / 3 (x 0.369000, 0.467017,
  // 0.551116, 0.623078 at 1840, 1820, 1800, 1780 C); lost adds olivine's
  // mode less p at each step after the filling (0.258554, 0.202245,
  // 0.165768 at p 0.05; 0.218924, 0.159728, 0.121373 at p 0).
  const std::string rbi = "rbi yes  0.9  0.1", fract = "fract yes ol 0.05 1 5 1840 0 -20 5";
  const double feo5[] = {23.41709, 29.64205, 34.98600, 39.56264}, lost5[] = {0, 0.20855, 0.36080, 0.47657};
  const double feo0[] = {24.60000, 31.13446, 36.74105, 41.53928}, lost0[] = {0, 0.21892, 0.37865, 0.50002};
  const struct {
    const char* rbi;
    const char* fract;
    const double* feo;
    const double* lost;
    const char* filled;  // the row of the modes of liq and ol after the first filling
  } rows[] = {
      {"rbi yes  0.9  0.1", "fract yes ol 0.05 1 5 1840 0 -20 5", feo5, lost5, "            0.9500   0.05000"},
      {"rbi yes  0.5  0.5", "fract yes ol 0.05 1 5 1840 0 -20 5", feo5, lost5, "            0.9500   0.05000"},
      {"rbi yes  1.0  0.0", "fract yes ol 0.05 0 5 1840 0 -20 5", feo5, lost5, "            0.9500   0.05000"},
      {"rbi yes  0.9  0.1", "fract yes ol 0 1 5 1840 0 -20 5", feo0, lost0, "             1.000         0"},
      {"rbi yes  1.0  0.0", "fract yes ol 0 0 5 1840 0 -20 5", feo0, lost0, "             1.000         0"},
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(std::string(w.rbi) + ", " + w.fract);
    std::string px;
    const outcome o = runcase("fract_extract_first", "pg-mg.txt", {{rbi, w.rbi}, {fract, w.fract}}, defaultguard,
                              "pg-mg-px.txt", &px);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(count(o.out, "\n<== step "), 6u);  // 0, 0 again after the filling, 1 to 4
    const std::size_t at = o.out.find("<--repeating first step");
    ASSERT_NE(at, std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nmode           liq        ol          G\n" + std::string(w.filled), at),
              std::string::npos)
        << o.out.substr(at);
    const auto table = steptable(px);
    ASSERT_EQ(table.size(), 4u) << px;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(table[k][1], 1840 - 20 * k);
      EXPECT_NEAR(table[k][4], w.feo[k], 6e-6) << k;
      EXPECT_NEAR(table[k][5], w.lost[k], 6e-6) << k;
    }
    for (const char* never : {"runs out", "BOMBED", "nothing in range"}) EXPECT_EQ(o.out.find(never), std::string::npos);
  }
}

TEST(FractPath, PerfectMeltingRunsAsAtAPorosityJustAbove0) {
  // The case fract_perfect_melting (olivine with 1 % melt heated at 5 kbar
  // by 20 K a step, every drop of melt leaving: porosity 0) from every start
  // 1480 to 1860 C by 10 K, beside the same path at a porosity of 1e-7.
  // After the first filling the olivine left sits on its solidus, the melt
  // at 0 but for round-off: present, so the path goes on. Both paths show
  // the same points, to the printed digits, and end alike: after their last
  // step, or at the first step above 1896.284 C, where olivine of any
  // composition melts at 5 kbar (G(foL) = G(fo) there, from the derivation's
  // data) and batch 1 has nothing in range. Their step tables agree but for
  // the melt that 1e-7 keeps: by less than 2e-5 in the bulk and in lost.
  const std::string fract = "fract yes liq 0 0 5 1540 0 20 10";
  for (int start = 1480; start <= 1860; start += 10) {
    SCOPED_TRACE(start);
    const std::string at = " 5 " + std::to_string(start) + " 0 20 10";
    std::string px0, px1;
    const outcome zero = runcase("fract_perfect_melting", "pg-mg.txt", {{fract, "fract yes liq 0 0" + at}}, defaultguard,
                                 "pg-mg-px.txt", &px0);
    const outcome above = runcase("fract_perfect_melting", "pg-mg.txt", {{fract, "fract yes liq 1e-7 0" + at}},
                                  defaultguard, "pg-mg-px.txt", &px1);
    EXPECT_EQ(zero.status, 0) << zero.err;
    EXPECT_EQ(zero.out.find("runs out"), std::string::npos);
    EXPECT_NE(zero.out.find("<--repeating first step"), std::string::npos);
    int steps = 0;  // step lines: 0 twice, then 1 to 9, or up to the first step above 1896.284 C
    for (int k = 0; k <= 9; ++k) {
      steps += k == 0 ? 2 : 1;
      if (start + 20 * k > 1896.284) break;
    }
    const bool melted = start + 180 > 1896.284;
    for (const outcome* o : {&zero, &above}) {
      EXPECT_EQ(count(o->out, "\n<== step "), static_cast<std::size_t>(steps));
      EXPECT_EQ(o->out.find("nothing in range") != std::string::npos, melted);
    }
    // step 0 twice at least: the rows compared are never none
    const auto rows = ptrows(zero.out);
    EXPECT_GE(rows.size(), 2u);
    EXPECT_EQ(rows, ptrows(above.out));
    const auto t0 = steptable(px0), t1 = steptable(px1);
    ASSERT_EQ(t0.size(), t1.size());
    EXPECT_EQ(t0.size(), static_cast<std::size_t>(steps - 2));
    for (std::size_t r = 0; r < t0.size(); ++r)
      for (std::size_t c = 0; c < t0[r].size(); ++c) EXPECT_NEAR(t0[r][c], t1[r][c], 2e-5) << r << " " << c;
  }
}

TEST(FractPath, ABoundaryAtAStepsStartCountsOnlyWhereItsPhaseGoes) {
  // The case fract_cooling_from_above_liquidus (the melt x(liq) 0.2, olivine
  // crystals leaving at a porosity of 0, batch 2 seeking olivine's zero
  // mode) along other paths. After the first filling the melt sits on its
  // liquidus at the step's own point, olivine at mode 0: batch 2's boundary
  // lies there. Where the path cools (olivine grows along the step) it is no
  // boundary: the path runs all its steps, its step table that of the path
  // without batch 2 (cooling and decompressing, and cooling at 10 kbar from
  // the starts where round-off once ended it). Where the path heats
  // (olivine goes: the liquidus of the melt before the filling, 1868.688 C
  // at 5 kbar and 1874.905 C at 10 kbar, lay ahead beyond the first step)
  // the path ends there, losing olivine at the point of the derivation's
  // equilibria: x(liq) 0.3690 at 5 kbar and 1840 C, 0.4008 at 10 kbar.
  const std::string fract = "fract yes ol 0 0 5 1880 0 -20 10", seek = "batch liq ol 1 1 ol";
  const std::string rule = "<" + std::string(50, '-') + ">\n";
  const struct {
    const char* fract;
    const char* last;  // P and T of batch 1's last point; "" when olivine is lost at the filled step
    const char* lost;  // the point where olivine is lost
  } rows[] = {
      {"fract yes ol 0 0 10 1870 -0.5 -20 18", "1.5000 1530.000", ""},
      {"fract yes ol 0 0 10 1820 0 -20 18", "10.0000 1480.000", ""},
      {"fract yes ol 0 0 10 1830 0 -20 18", "10.0000 1490.000", ""},
      {"fract yes ol 0 0 10 1840 0 -20 18", "10.0000 1500.000", ""},
      {"fract yes ol 0 0 10 1850 0 -20 18", "10.0000 1510.000", ""},
      {"fract yes ol 0 0 10 1870 0 -20 18", "10.0000 1530.000", ""},
      {"fract yes ol 0 0 5 1840 0 10 18", "", "  5.0000  1840.000    0.3690 "},
      {"fract yes ol 0 0 10 1840 -0.5 20 18", "", " 10.0000  1840.000    0.4008 "},
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(w.fract);
    std::string with, without;
    const outcome o =
        runcase("fract_cooling_from_above_liquidus", "pg-mg.txt", {{fract, w.fract}}, defaultguard, "pg-mg-px.txt", &with);
    EXPECT_EQ(o.status, 0) << o.err;
    for (const char* never : {"runs out", "added", "BOMBED", "nothing in range"})
      EXPECT_EQ(o.out.find(never), std::string::npos) << never;
    const std::size_t filled = o.out.find("<--repeating first step");
    ASSERT_NE(filled, std::string::npos) << o.out;
    if (*w.lost) {
      EXPECT_EQ(count(o.out, "\n<== step "), 2u);
      EXPECT_NE(o.out.find("\n" + std::string(w.lost), filled), std::string::npos) << o.out.substr(filled);
      EXPECT_NE(o.out.find(rule + "losing ol by batch 2\n\nmore phase diagram calculations ? ", filled),
                std::string::npos)
          << o.out.substr(filled);
      continue;
    }
    EXPECT_EQ(o.out.find("losing"), std::string::npos);
    EXPECT_EQ(count(o.out, "\n<== step "), 19u);  // 0 twice, then 1 to 17
    // batch 1's point at the last step, then batch 2's
    const auto points = ptrows(o.out);
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points[points.size() - 2][0] + " " + points[points.size() - 2][1], w.last);
    const outcome alone = runcase("fract_cooling_from_above_liquidus", "pg-mg.txt", {{fract, w.fract}, {seek, ""}},
                                  defaultguard, "pg-mg-px.txt", &without);
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(steptable(with), steptable(without));
    EXPECT_EQ(steptable(with).size(), 17u);
  }
}

TEST(FractPath, APhaseThatComesInAtThePathsStartIsAdded) {
  // A rock that does not hold a phase of batch 1 at step 0, cooled, with a
  // later batch seeking that phase's zero mode: the phase comes in where
  // that batch finds it within the first step ("added", never "losing"),
  // and the path ends there; found beyond the first step, the path ends at
  // its start, with a last line that says so. The melt of
  // fract_cooling_from_above_liquidus (x(liq) 0.2) above its liquidus,
  // 1863.712 C at 1 kbar, 1874.905 C at 10 kbar, 1868.688 C at 5 kbar
  // (beyond the first step from 1876 C by -5 K), from its derivation; the
  // fractionation example's rock at 760 C, which holds no opx: opx comes in
  // at 749.645 C (its derivation).
  const std::string rule = "<" + std::string(50, '-') + ">\n";
  const struct {
    const char* casename;
    const char* script;
    const char* from;
    const char* to;
    const char* phase;
    const char* point;  // batch 2's point
    const char* end;    // the last line of the path
  } rows[] = {
      {"fract_cooling_from_above_liquidus", "pg-mg.txt", "fract yes ol 0 0 5 1880 0 -20 10",
       "fract yes ol 0 0 1 1870 0 -20 10", "ol", "  1.0000  1863.712    0.2000 ", "added ol by batch 2"},
      {"fract_cooling_from_above_liquidus", "pg-mg.txt", "fract yes ol 0 0 5 1880 0 -20 10",
       "fract yes ol 0 0 10 1880 0 -20 10", "ol", " 10.0000  1874.905    0.2000 ", "added ol by batch 2"},
      {"fract_cooling_from_above_liquidus", "pg-mg.txt", "fract yes ol 0 0 5 1880 0 -20 10",
       "fract yes ol 0 0 5 1876 0 -5 10", "ol", "  5.0000  1868.688    0.2000 ",
       "the path ends at its start: ol does not come in within the first step"},
      {"example_fractionation", "pg-fr.txt", "fract yes q 0.02 0 5 700 0.01 10 20", "fract yes q 0.02 0 5 760 0 -20 8",
       "opx", "  5.0000   749.645    0.7273 ", "added opx by batch 2"},
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(w.to);
    const outcome o = runcase(w.casename, w.script, {{w.from, w.to}});
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string phase = w.phase;
    EXPECT_NE(o.out.find("): the rock does not hold " + phase + "\nbatch 2 seeking " + phase + " mode 0 follows\n"),
              std::string::npos)
        << o.out;
    const std::size_t point = o.out.find("\n" + std::string(w.point));
    ASSERT_NE(point, std::string::npos) << o.out;
    EXPECT_EQ(o.out.find(rule + w.end + "\n\nmore phase diagram calculations ? ", point),
              o.out.find(rule, point) + 0)
        << o.out.substr(point);
    EXPECT_NE(o.out.find(rule + w.end + "\n\nmore phase diagram calculations ? ", point), std::string::npos);
    EXPECT_EQ(count(o.out, "\n<== step "), 1u);
    for (const char* never : {"losing", "runs out", "BOMBED"}) EXPECT_EQ(o.out.find(never), std::string::npos) << never;
  }
}

// What a run writes but for its lines that hold the fract line's values,
// with its time stamp masked (two runs may straddle a minute).
std::string withoutfract(const std::string& text) {
  std::istringstream in(mask(text));
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.find("fract") == std::string::npos) kept += line + "\n";
  return kept;
}

TEST(FractPath, TheWordFollowsThePhaseThroughZeroBothWays) {
  // A later batch's boundary ends the path with `losing` where the sought
  // phase's mode (for a phase that batch 1 lacks, its affinity in the rock)
  // falls through 0 along the path, `added` where it rises; a path walked
  // back along the same line, with a rock that nothing leaves, meets the
  // same point with the other word. From the derivations of the cases:
  // fract_three_phase_rock_quartz_comes_in (q, a phase of batch 1 below 0
  // at the start beside ol, rises through 0 at 9.9386 kbar, 1130.336 C;
  // walked back from s = 1, opx kept up to 0.4, it falls there) and
  // fract_quartz_leaves_on_cooling (an ol-opx rock with 0.418 ol heated and
  // buried by 0.0319432 kbar and 1.05084 K a step: q's affinity falls
  // through 0 at 9.8703 kbar, 1198.583 C within step 1, +0.0073 kJ at the
  // start, -0.0065 kJ at step 2; walked back from step 2 it rises there).
  // Walked back, the boundary lies within the first step while the
  // fractionating phase lies below its porosity: the question of the first
  // filling is asked right after the batch's point, and answered n.
  const std::string rule = "<" + std::string(50, '-') + ">\n";
  const std::string three = "fract yes opx 0.289 0 10.162 1122.3791 -0.6291188 22.406314 24";
  const std::string two = "fract yes ol 0.7 0 5 800 0 -10 20";
  const struct {
    const char* casename;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* point;  // batch 2's point
    const char* word;
    bool asked;  // the question of the first filling right after the point
    std::size_t questions;
    const char* answers;  // in place of the case's
  } rows[] = {
      // the rock does not hold ol at step 0: the path goes no further, and fills nothing
      {"fract_three_phase_rock_quartz_comes_in", {}, "  9.9386  1130.336    0.7667    0.7171", "added", false, 0, nullptr},
      {"fract_three_phase_rock_quartz_comes_in",
       {{three, "fract yes opx 0.4 0 9.5328812 1144.785414 0.6291188 -22.406314 24"}},
       "  9.9386  1130.336    0.7667    0.7171", "losing", true, 1, "1\nn\nn\n"},
      {"fract_quartz_leaves_on_cooling",
       {{"rbi yes  0.6  0.4", "rbi yes 0.418 0.582"}, {two, "fract yes opx 0.589 0 9.8366 1197.4759 0.0319432 1.05084 10"}},
       "  9.8703  1198.583    0.7256    0.6748", "losing", false, 1, nullptr},
      {"fract_quartz_leaves_on_cooling",
       {{"rbi yes  0.6  0.4", "rbi yes 0.418 0.582"},
        {two, "fract yes opx 0.589 0 9.9004864 1199.57758 -0.0319432 -1.05084 10"}},
       "  9.8703  1198.583    0.7256    0.6748", "added", true, 1, nullptr},
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(std::string(w.casename) + (w.edits.empty() ? "" : ": " + w.edits.back().second));
    const std::string answers = w.answers != nullptr ? w.answers : "";
    const outcome o = runcase(w.casename, "pg-fr.txt", w.edits, defaultguard, "", nullptr,
                              w.answers != nullptr ? &answers : nullptr);
    EXPECT_EQ(o.status, 0) << o.err;
    const std::size_t point = o.out.find("\n" + std::string(w.point) + "\n");
    ASSERT_NE(point, std::string::npos) << o.out;
    const std::string question = w.asked ? "increase fluid to fill porosity before starting to fractionate ? " : "";
    // the point's modes, then (the question and) the line that ends the path
    const std::size_t modes = o.out.find("\n    mode ", point);
    ASSERT_NE(modes, std::string::npos);
    const std::size_t end = o.out.find('\n', o.out.find('\n', modes + 1) + 1) + 1;
    const std::string want = question + rule + w.word + " q by batch 2\n";
    EXPECT_EQ(o.out.substr(end, want.size()), want) << o.out.substr(point);
    EXPECT_EQ(count(o.out, " q by batch 2\n"), 1u);
    EXPECT_EQ(count(o.out, "increase fluid to fill porosity"), w.questions);
    EXPECT_EQ(count(o.out, "more phase diagram calculations"), 1u);
    for (const char* never : {"BOMBED", "runs out", "<--repeating first step"})
      EXPECT_EQ(o.out.find(never), std::string::npos) << never;
  }
}

TEST(FractPath, APorosityOf0InATwoPhaseRockRunsAsJustAbove0) {
  // Every crystal of one phase of an ol + opx rock leaving (porosity 0):
  // after the first filling the rock is the other phase alone, and the
  // removed phase's mode in ol + opx is 0 at every P and T. At its porosity
  // it is present at every step, so the path runs as at a porosity of
  // 1e-13, to the printed digits (all the console and the step table but
  // the fract values), and no line names a batch the script does not hold.
  // From the derivation of fract_porosity_0_two_phase_rock (q's zero where
  // the three-phase composition of the phase kept equals the rock's): its
  // decompression at 1029.1054 C, added q at 8.2348 kbar in step 6; the
  // same rock compressed from 7.9 kbar (the rock x 0.677365), losing q at
  // 8.2422 kbar in step 4; an ol-opx rock with 0.384 ol buried while
  // cooled (x 0.666185), losing q at 6.7159 kbar, 893.086 C in step 9, and
  // that line walked back from its step 12 (x 0.665988), added q at 6.7125
  // kbar, 893.097 C in step 2; opx leaving at 5 kbar, cooled from 700 C and
  // heated from 660 C by 10 K (the rock the start's olivine, x 0.740950
  // and 0.742386), all five steps, with G -592.29230, -591.80561,
  // -591.31892, -590.83224, -590.34555 and -590.02978, -590.51665,
  // -591.00352, -591.49039, -591.97726.
  const std::string rule = "<" + std::string(50, '-') + ">\n";
  const std::string rbi = "rbi yes 0.728000 0.272000", fract = "fract yes ol 0 0 8.7225 1029.1054 -0.0730909 0 8",
                    seek = "batch ol opx q 1 1 q";
  const struct {
    const char* rbi;
    const char* phase;  // the fractionating phase
    const char* path;   // the fract line's P, T, dP, dT and steps
    bool seeks;         // with batch 2, seeking q's zero mode
    int last;           // the last step
    const char* point;  // batch 2's point that ends the path
    const char* word;
    std::vector<const char*> g;  // batch 1's modes and G at each step
  } rows[] = {
      {"rbi yes 0.728000 0.272000", "ol", "8.7225 1029.1054 -0.0730909 0 8", true, 6, "  8.2348  1029.105    0.7353    0.6769",
       "added", {}},
      {"rbi yes 0.728000 0.272000", "ol", "7.9 1029.1054 0.0730909 0 8", true, 4, "  8.2422  1029.105    0.7357    0.6774",
       "losing", {}},
      {"rbi yes 0.384000 0.616000", "ol", "6.3548 894.2396 0.0373941 -0.119471 16", true, 9,
       "  6.7159   893.086    0.7334    0.6662", "losing", {}},
      {"rbi yes 0.384000 0.616000", "ol", "6.8035292 892.805948 -0.0373941 0.119471 16", true, 2,
       "  6.7125   893.097    0.7332    0.6660", "added", {}},
      {"rbi yes 0.6 0.4", "opx", "5 700 0 -10 5", false, 4, "", "",
       {"-592.29230", "-591.80561", "-591.31892", "-590.83224", "-590.34555"}},
      {"rbi yes 0.6 0.4", "opx", "5 660 0 10 5", false, 4, "", "",
       {"-590.02978", "-590.51665", "-591.00352", "-591.49039", "-591.97726"}},
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(std::string(w.phase) + " " + w.path);
    std::string px[2];
    outcome o[2];
    for (int k = 0; k < 2; ++k) {
      const std::string line = "fract yes " + std::string(w.phase) + (k == 0 ? " 0 0 " : " 1e-13 0 ") + w.path;
      o[k] = runcase("fract_porosity_0_two_phase_rock", "pg-fr.txt", {{rbi, w.rbi}, {fract, line}, {seek, w.seeks ? seek : ""}},
                     defaultguard, "pg-fr-px.txt", &px[k]);
      EXPECT_EQ(o[k].status, 0) << o[k].err;
    }
    EXPECT_EQ(withoutfract(o[0].out), withoutfract(o[1].out));
    EXPECT_EQ(withoutfract(px[0]), withoutfract(px[1]));
    const std::string& out = o[0].out;
    for (const char* never : {"runs out", "seeking ol mode 0", "seeking opx mode 0", "no boundary of the rock", "BOMBED"})
      EXPECT_EQ(out.find(never), std::string::npos) << never;
    EXPECT_EQ(count(out, "<== step "), static_cast<std::size_t>(w.last + 2));  // 0 twice, then 1 to the last
    EXPECT_NE(out.find("<== step " + std::to_string(w.last) + " ="), std::string::npos);
    if (*w.point) {
      // the last step's batch 2, where the path ends (the point is the same at every step)
      const std::size_t at = out.rfind("\n" + std::string(w.point) + "\n");
      ASSERT_NE(at, std::string::npos) << out;
      EXPECT_GT(at, out.rfind("<== step "));
      EXPECT_NE(out.find(rule + w.word + " q by batch 2\n\nmore phase diagram calculations ? ", at), std::string::npos)
          << out.substr(at);
      EXPECT_EQ(count(out, " q by batch 2\n"), 1u);
    }
    // after the first filling: the phase kept alone, the other at 0, at every step
    const std::size_t filled = out.find("<--repeating first step");
    ASSERT_NE(filled, std::string::npos);
    const std::string modes = std::string(w.phase) == "ol" ? "                 0     1.000 " : "             1.000         0 ";
    std::size_t from = filled;
    for (const char* g : w.g) {
      from = out.find("\n" + modes + g + "\n", from);
      EXPECT_NE(from, std::string::npos) << g;
      if (from == std::string::npos) break;
      ++from;
    }
  }
}

TEST(FractPath, ARockStartingWithoutItsFractionatingPhaseRunsAsJustAbove0) {
  // The rock of fract_porosity_0_two_phase_rock given as its orthopyroxene
  // alone (`rbi yes 0 1`: ol at mode 0 exactly, opx x 0.66), decompressed at
  // 1029.1054 C by 0.1 kbar a step, every olivine crystal leaving. From the
  // case's derivation ("A rock that starts without olivine"): the mass
  // balance of ol + opx gives ol 0 moles at every P (n_ol = (MgO + FeO)/2 -
  // n_opx, n_opx = SiO2 - (MgO + FeO)/2), so ol is present at 0 from the
  // start and nothing runs out; batch 1 is opx alone (x(ol) in exchange
  // with it, G per mole of oxides opx's own: -700.88369 at 9 kbar); q's
  // affinity mu(en) - mu(fo) - G(q) (-0.348 kJ at 9 kbar) reaches 0 where
  // the three-phase opx is the rock's, 7.933995 kbar, x(ol) 0.719948, G
  // -702.61056: from every start the path runs to the step that holds that
  // point and adds q there. The same rock at 1e-13 ol runs the same path
  // after its first filling (step 0 repeated).
  const std::string rule = "<" + std::string(50, '-') + ">\n";
  const std::string rbi = "rbi yes 0.728000 0.272000", fract = "fract yes ol 0 0 8.7225 1029.1054 -0.0730909 0 8";
  const std::string boundary = "\n  7.9340  1029.105    0.7199    0.6600\n\n    mode        ol       opx         q          G\n"
                               "                 0     1.000         0 -702.61056\n" +
                               rule + "added q by batch 2\n\nmore phase diagram calculations ? ";
  const struct {
    const char* start;  // P (kbar)
    int last;           // the step that holds q's boundary
    const char* first;  // batch 1's row and G at step 0
  } rows[] = {
      {"10", 20, "10.0000  1029.105    0.7212    0.6600\n\n    mode        ol       opx          G\n"
                 "                 0     1.000 -699.26374\n"},
      {"9.5", 15, "  9.5000  1029.105    0.7209    0.6600\n\n    mode        ol       opx          G\n"
                  "                 0     1.000 -700.07371\n"},
      {"9.25", 13, "  9.2500  1029.105    0.7207    0.6600\n\n    mode        ol       opx          G\n"
                   "                 0     1.000 -700.47870\n"},
      {"9", 10, "  9.0000  1029.105    0.7206    0.6600\n\n    mode        ol       opx          G\n"
                "                 0     1.000 -700.88369\n"},
      {"8.7225", 7, "  8.7225  1029.105    0.7204    0.6600\n\n    mode        ol       opx          G\n"
                    "                 0     1.000 -701.33322\n"},
      {"8.5", 5, "  8.5000  1029.105    0.7203    0.6600\n\n    mode        ol       opx          G\n"
                 "                 0     1.000 -701.69366\n"},
      {"8", 0, "  8.0000  1029.105    0.7200    0.6600\n\n    mode        ol       opx          G\n"
               "                 0     1.000 -702.50364\n"},
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(w.start);
    const std::string path = std::string(w.start) + " 1029.1054 -0.1 0 30";
    std::string px[2];
    outcome o[2];
    for (int k = 0; k < 2; ++k) {
      o[k] = runcase("fract_porosity_0_two_phase_rock", "pg-fr.txt",
                     {{rbi, k == 0 ? "rbi yes 0 1" : "rbi yes 1e-13 1"}, {fract, "fract yes ol 0 0 " + path}}, defaultguard,
                     "pg-fr-px.txt", &px[k]);
      EXPECT_EQ(o[k].status, 0) << o[k].err;
    }
    const std::string& out = o[0].out;
    for (const char* never : {"runs out", "the path ends", "does not hold", "<--repeating", "losing", "BOMBED"})
      EXPECT_EQ(out.find(never), std::string::npos) << never;
    EXPECT_EQ(count(out, "<== step "), static_cast<std::size_t>(w.last + 1));
    EXPECT_NE(out.find("<== step " + std::to_string(w.last) + " ="), std::string::npos);
    const std::size_t step0 = out.find("<== step 0 =");
    ASSERT_NE(step0, std::string::npos) << out;
    EXPECT_NE(out.find(w.first, step0), std::string::npos) << out.substr(step0);
    // batch 1 is opx alone at every step: ol's mode 0 beside opx's 1
    EXPECT_EQ(count(out, "\n                 0     1.000 -"), static_cast<std::size_t>(w.last + 1));
    const std::size_t end = out.rfind(boundary);
    ASSERT_NE(end, std::string::npos) << out.substr(out.rfind("<== step "));
    EXPECT_GT(end, out.rfind("<== step "));
    EXPECT_EQ(count(out, "added q by batch 2"), 1u);
    // at 1e-13: the same path after the repeated step 0
    const std::size_t again = o[1].out.find("<--repeating first step");
    ASSERT_NE(again, std::string::npos) << o[1].out;
    EXPECT_EQ(withoutfract(out.substr(step0)), withoutfract(o[1].out.substr(o[1].out.find("<== step 0 =", again))));
    EXPECT_EQ(steptable(px[0]), steptable(px[1]));
  }

  // At a porosity of 0.05 the rock's olivine, 0, lies below the porosity:
  // nothing leaves at any step (the bulk stays the opx's, 50 / 17 / 33,
  // lost 0), and the path from 9 kbar runs as at a porosity of 0: a row for
  // each of steps 0 to 9, then q's boundary at step 10.
  std::string px;
  const outcome o = runcase("fract_porosity_0_two_phase_rock", "pg-fr.txt",
                            {{rbi, "rbi yes 0 1"}, {fract, "fract yes ol 0.05 0 9 1029.1054 -0.1 0 30"}}, defaultguard,
                            "pg-fr-px.txt", &px);
  EXPECT_EQ(o.status, 0) << o.err;
  for (const char* never : {"runs out", "the path ends", "does not hold", "<--repeating", "losing", "BOMBED"})
    EXPECT_EQ(o.out.find(never), std::string::npos) << never;
  EXPECT_EQ(count(o.out, "<== step "), 11u);
  EXPECT_NE(o.out.rfind(boundary), std::string::npos) << o.out;
  const auto table = steptable(px);
  ASSERT_EQ(table.size(), 11u) << px;
  for (std::size_t k = 0; k < table.size(); ++k) {
    EXPECT_NEAR(table[k][0], k < 10 ? 9 - 0.1 * k : 7.934, 1e-9) << k;
    EXPECT_EQ(std::vector<double>(table[k].begin() + 2, table[k].end()), (std::vector<double>{50, 17, 33, 0})) << k;
  }
}

TEST(FractPath, TheFirstBoundaryIsThatOfTheRockAfterTheFirstFilling) {
  // The case fract_heated_melt_boundary_after_filling (a melt with olivine
  // heated at 8 kbar from 1850 C, olivine crystals leaving), worked out in
  // its derivation. Batch 2's point at step 0, the liquidus of the rock
  // before the first filling (1860.836 C), meets nothing when a filling
  // follows; the repeated step 0 seeks the boundary in the filled rock:
  // the melt alone at a porosity of 0, on its own liquidus at 1850.000 C,
  // loses olivine at once, with steps of 5, 15 or 30 K alike; at a porosity
  // of 0.05 the filled rock's liquidus lies at 1852.880 C. Cooled, olivine
  // grows along every step and the path runs its ten steps. With olivine
  // below the porosity (0.3; it holds 0.1894) the question of the first
  // filling is asked right after batch 2's point at step 0: n keeps the
  // rock as given (olivine lost at 1860.836 C, no repeated step), y fills
  // it to 0.3 olivine (x 0.153443: liquidus 1867.074 C within the 30 K
  // step).
  const std::string rule = "<" + std::string(50, '-') + ">\n";
  const std::string question = "increase fluid to fill porosity before starting to fractionate ? ";
  const std::string fract = "fract yes ol 0 0 8 1850 0 15 10";
  const struct {
    const char* fract;
    const char* answers;  // in place of the case's
    bool filled;          // step 0 repeated after the first filling
    const char* point;    // where olivine is lost ("" for none)
    bool asked;           // the question right after batch 2's point at step 0
  } rows[] = {
      {"fract yes ol 0 0 8 1850 0 15 10", nullptr, true, "  8.0000  1850.000    0.1937", false},
      {"fract yes ol 0 0 8 1850 0 5 10", nullptr, true, "  8.0000  1850.000    0.1937", false},
      {"fract yes ol 0 0 8 1850 0 30 10", nullptr, true, "  8.0000  1850.000    0.1937", false},
      {"fract yes ol 0.05 0 8 1850 0 15 10", nullptr, true, "  8.0000  1852.880    0.1870", false},
      {"fract yes ol 0.05 0 8 1850 0 5 10", nullptr, true, "  8.0000  1852.880    0.1870", false},
      {"fract yes ol 0 0 8 1850 0 -15 10", nullptr, true, "", false},
      {"fract yes ol 0.3 0 8 1850 0 30 10", "1\nn\nn\n", false, "  8.0000  1860.836    0.1683", true},
      {"fract yes ol 0.3 0 8 1850 0 30 10", "1\ny\nn\n", true, "  8.0000  1867.074    0.1534", true},
  };
  std::string afterfilling;  // at a porosity of 0, the same whatever the step
  for (const auto& w : rows) {
    SCOPED_TRACE(w.fract);
    const std::string answers = w.answers != nullptr ? w.answers : "";
    const outcome o = runcase("fract_heated_melt_boundary_after_filling", "pg-fx.txt", {{fract, w.fract}}, defaultguard, "",
                              nullptr, w.answers != nullptr ? &answers : nullptr);
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string& out = o.out;
    const std::size_t before = out.find("\n  8.0000  1860.836    0.1683 ");  // batch 2 at step 0, before the filling
    ASSERT_NE(before, std::string::npos) << out;
    const std::size_t filled = out.find("<--repeating first step");
    EXPECT_EQ(filled != std::string::npos, w.filled);
    EXPECT_EQ(count(out, "increase fluid to fill porosity"), w.asked ? 1u : 0u);
    if (w.asked) {
      EXPECT_NE(out.find("-753.74747\n" + question), std::string::npos) << out.substr(before);
    }
    for (const char* never : {"added", "runs out", "BOMBED", "nothing in range"}) EXPECT_EQ(out.find(never), std::string::npos);
    if (!*w.point) {
      EXPECT_EQ(out.find("losing"), std::string::npos);
      EXPECT_EQ(count(out, "<== step "), 11u);  // 0 twice, then 1 to 9
      continue;
    }
    EXPECT_EQ(count(out, "losing ol by batch 2\n"), 1u);
    const std::size_t lost = out.rfind("\n" + std::string(w.point) + " ");
    ASSERT_NE(lost, std::string::npos) << out;
    EXPECT_GT(lost, w.filled ? filled : before - 1);
    EXPECT_NE(out.find(rule + "losing ol by batch 2\n\nmore phase diagram calculations ? ", lost), std::string::npos);
    if (std::string(w.fract).find(" ol 0 0 ") != std::string::npos) {
      if (afterfilling.empty()) afterfilling = out.substr(filled);
      EXPECT_EQ(out.substr(filled), afterfilling);
    }
  }
}

TEST(FractPath, APhaseThatWentFromAStepsStartIsMetThere) {
  // The melt of fract_cooling_from_above_liquidus heated while
  // decompressed, every olivine crystal leaving (its derivation, "Another
  // path"): the path met the liquidus of the rock before the filling
  // within the first step (5.7984 kbar, 1869.681 C), which tells nothing
  // of the filled melt; that melt lies on its own liquidus at step 0's
  // point, and olivine runs out at step 1. Batch 2 meets the boundary at
  // the point olivine went from, step 0's (x(liq) 0.2962), not at the
  // boundary's T at step 1's P, off the path.
  const std::string rule = "<" + std::string(50, '-') + ">\n";
  const outcome o = runcase("fract_cooling_from_above_liquidus", "pg-mg.txt",
                            {{"fract yes ol 0 0 5 1880 0 -20 10", "fract yes ol 0 0 5.869 1854.19 -0.1773 38.908 2"}});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::size_t before = o.out.find("\n  5.7984  1869.681    0.2000 ");
  ASSERT_NE(before, std::string::npos) << o.out;
  const std::size_t filled = o.out.find("<--repeating first step", before);
  ASSERT_NE(filled, std::string::npos) << o.out.substr(before);
  const std::size_t out = o.out.find(rule + "step 1 (5.692 kbar, 1893.10\xA1" "C): ol runs out\nbatch 2 seeking ol mode 0 follows\n", filled);
  ASSERT_NE(out, std::string::npos) << o.out.substr(filled);
  const std::size_t point = o.out.find("\n  5.8690  1854.190    0.2962 ", out);
  ASSERT_NE(point, std::string::npos) << o.out.substr(out);
  EXPECT_NE(o.out.find(rule + "losing ol by batch 2\n\nmore phase diagram calculations ? ", point), std::string::npos);
  EXPECT_EQ(count(o.out, "losing ol by batch 2"), 1u);
}

}  // namespace

