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

}  // namespace

