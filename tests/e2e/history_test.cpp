// Nothing of an earlier script or calculation shows through a later one: two
// runs of the program that differ only in what came first must give the later
// part byte for byte the same.
//
// Scripts: a run of two phase-diagram calculations, the first reading a script
// of six batches with six guess blocks, filters and batch requests, the second
// a script of two batches that shows its starting guesses; against a run whose first calculation is a
// minimisation grid without batches or guesses, then the same second script.
// The second calculation's console and its part of every output file and of
// the log must be the same.
//
// Experiments: a refit whose second experiment uses a ternary solution phase
// in the first working record, before the third puts a binary phase there and
// solves its equilibrium of unknown compositions; against a refit whose second
// experiment uses end-members only, so that the third is numbered the same.
// The third experiment's lines in the log must be the same.
//
// Exclusions: a diagram that excludes an end-member, then a dehydration in the
// same run; against the dehydration alone. The dehydration's console and its
// part of every file must be the same.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive.hpp"

namespace {

using namespace e2e;

// ---- two scripts in one run ---------------------------------------------------------------------
const char* const manybatches =
    "axfile axgm\nsetexcess\nwhich pa ss pb pc\n"
    "batchxyzguess startblock\nbatchxyzguess y(ss) 0.25\nbatchxyzguess z(ss) 0.001\n"
    "batchxyzguess startblock\nbatchxyzguess y(ss) 0.35\nbatchxyzguess z(ss) 0.003\n"
    "batchxyzguess startblock\nbatchxyzguess y(ss) 0.40\nbatchxyzguess z(ss) 0.005\n"
    "batchxyzguess startblock\nbatchxyzguess y(ss) 0.45\nbatchxyzguess z(ss) 0.006\n"
    "batchxyzguess startblock\nbatchxyzguess y(ss) 0.50\nbatchxyzguess z(ss) 0.008\n"
    "batchxyzguess startblock\nbatchxyzguess y(ss) 0.30\nbatchxyzguess z(ss) 0.004\n"
    "batch ss pa 2 1 1 7 550 1 1 0 0\nfilter 1 3 0.30 0.50\n"
    "batch ss pb 2 1 1 9 650 1 2 0 0\nfilter 1 3 0.35 0.55\n"
    "batch ss pc 2 1 1 11 750 1 3 0 0\nfilter 1 3 0.40 0.60\n"
    "batch ss pa 2 1 1 8 600 1 4 0 0\nfilter 0\n"
    "batch ss pb 2 1 1 10 700 1 5 0 0\nfilter 2 3 0.40 0.50 2 650 750\n"
    "batch ss pc 2 1 1 12 800 1 6 0 0\nfilter 0\n"
    "batchreq 1 3 5\nbatchreq 2 4 6\n*\n";

const char* const nobatches =
    "axfile axgm\nsetexcess\nwhich ss pa pb pc\ndogmin yes\n"
    "setTwindow yes 500 700\nsetTinterval yes 100\nsetPwindow yes 5 15\nsetPinterval yes 5\n"
    "setbulk yes 26 74\n*\n";

// At information level 2 each batch shows its starting guesses and iterations.
const char* const fewerbatches =
    "axfile axgm\nsetexcess\ninfolevel 2\nwhich pa ss pb\n"
    "batchxyzguess startblock\nbatchxyzguess y(ss) 0.30\nbatchxyzguess z(ss) 0.002\n"
    "batchxyzguess startblock\nbatchxyzguess y(ss) 0.45\nbatchxyzguess z(ss) 0.007\n"
    "batch ss pa 2 1 1 8 600 1 1 0 0\nfilter 0\n"
    "batch ss pb 2 1 1 10 700 1 2 0 0\nfilter 1 3 0.40 0.50\n*\n";

// What the second calculation wrote: the console after the question that
// ends the first, and each file past the size it had then (the files are
// closed between calculations).
struct secondpart {
  std::string first, console;
  std::map<std::string, std::string> files;
};

// Script "a" first (answers `firstanswers`, its lines counted), then script "c".
secondpart twocalculations(const std::string& firstscript, const std::string& firstanswers) {
  const fs::path dir = freshfolder({"pg-ds6gm.txt", "pg-axgm.txt"},
                                   {{"pg-prefs.txt", "dataset 6gm\n"}, {"pg-a.txt", firstscript}, {"pg-c.txt", fewerbatches}});
  std::map<std::string, std::uintmax_t> sizes;
  const std::string input = "1\na\n" + firstanswers + "y\nn\nc\nn\n\n";
  const int firstlines = 2 + static_cast<int>(std::count(firstanswers.begin(), firstanswers.end(), '\n'));
  const outcome o = runprogram(dir, input, "more phase diagram calculations ?", firstlines, [&] {
    for (const auto& e : fs::directory_iterator(dir)) sizes[e.path().filename().string()] = e.file_size();
  });
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  secondpart s;
  s.first = mask(o.out.substr(0, o.triggeredat));
  s.console = mask(o.out.substr(o.triggeredat));
  for (const char* f : {"pg-a-o.txt", "pg-a-px.txt", "pg-a-ic.txt", "pg-a-it.txt", "pg-log.txt"}) {
    EXPECT_TRUE(sizes.count(f) == 1) << f;
    s.files[f] = mask(readfile(dir / f).substr(sizes[f]));
  }
  fs::remove_all(dir);
  return s;
}

TEST(History, SecondScriptSeesNothingOfTheFirst) {
  const secondpart after = twocalculations(manybatches, "");
  const secondpart fresh = twocalculations(nobatches, "3\n2\n");
  // the first calculations were what they should be: six batches, and a grid
  EXPECT_NE(after.first.find("<== 6 ==="), std::string::npos);
  EXPECT_NE(after.first.find("caring batches"), std::string::npos);
  EXPECT_EQ(fresh.first.find("batches"), std::string::npos);
  // the second ran its two batches
  EXPECT_NE(fresh.console.find("<== 2 ==="), std::string::npos);
  EXPECT_EQ(fresh.console.find("<== 3 ==="), std::string::npos);
  EXPECT_EQ(after.console, fresh.console);
  EXPECT_NE(fresh.files.at("pg-a-o.txt").find("<== 2 ==="), std::string::npos);
  EXPECT_NE(fresh.files.at("pg-log.txt").find("<== 2 ==="), std::string::npos);
  for (const auto& [name, text] : fresh.files) EXPECT_EQ(after.files.at(name), text) << name;
}

// ---- experiments using different phases in one refit ----------------------------------------
// pp: the binary pa-pb of the shared a-x file; qq: an ideal-site ternary of
// pa, pb and pc with three W terms.
const char* const axfile =
    "pp 2\n x(pp) 0.5\n p(pa) 1 1 1 1 -1 x\n p(pb) 1 1 0 1 1 x\n ideal\n 2\n"
    " xA 1 1 1 1 -1 x\n xB 1 1 0 1 1 x\n pa 1 1 xA 1\n pb 1 1 xB 1\n"
    "qq 3\n x(qq) 0.3\n y(qq) 0.2\n p(pa) 1 1 1 2 -1 x -1 y\n p(pb) 1 1 0 1 1 x\n p(pc) 1 1 0 1 1 y\n sf\n"
    " W(pa,pb) 3 0 0\n W(pa,pc) 5 0 0\n W(pb,pc) 1 0 0\n 3\n"
    " xA 1 1 1 2 -1 x -1 y\n xB 1 1 0 1 1 x\n xC 1 1 0 1 1 y\n pa 1 1 xA 1\n pb 1 1 xB 1\n pc 1 1 xC 1\n*\n";

const char* const calorimetry =
    "% oxide calorimetry\n1 ky cor q\n-1 1 1  -11.30 1.10 975\n2 and cor q\n-1 1 1  -10.00 1.50 975\n"
    "1 sill cor q\n-1 1 1  0.70 0.80 298\n0\n% experiments\n"
    "1 ky and univariant\n-1 1 1.0\n1 1 ky-and pair\n0 3.0 460 0\n1 3.0 500 0\n0 5.0 650 0\n1 5.0 700 0\n-1\n";
const char* const withternary = "1 pa pc univariant\n-1 1 1.0\nqq 1 pa in qq\n0 8.0 480 0 0.30 0.20\n1 8.0 560 0 0.25 0.30\n-1\n";
const char* const endmembersonly = "1 and sill univariant\n-1 1 1.0\n1 1 and-sill\n0 3.0 390 0\n1 3.0 440 0\n1 4.0 400 0\n-1\n";
const char* const binaryloop =
    "1 pp pc univariant unknowncomps\n2 1.0 pp loop\npa pc\n-1 1\npb pc\n-1 1\n0 8.0 600 0\n1 8.0 660 0\n-1\n0\n";

// The lines of the log from the first line holding `from` up to the line
// before the next one holding `to` ("" when either is missing).
std::string lines(const std::string& log, const std::string& from, const std::string& to) {
  const std::size_t at = log.find(from);
  if (at == std::string::npos) return "";
  const std::size_t b = log.rfind('\n', at) + 1, end = log.find(to, at);
  if (end == std::string::npos) return "";
  return log.substr(b, log.rfind('\n', end) + 1 - b);
}

std::string refitlog(const std::string& second) {
  const fs::path dir = freshfolder({"ds-emr.txt", "ds-scr6r.txt"},
                                   {{"ds-prefs.txt", "pgdssuffix 6r\nemsuffix r\naxsuffix r\nxpsuffix r\ninfolevel 3\n"},
                                    {"ds-axr.txt", axfile},
                                    {"ds-xpr.txt", std::string(calorimetry) + second + binaryloop}});
  const outcome o = runprogram(dir, "refit\n1\n", "", 0, [] {});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  const std::string log = readfile(dir / "pg-log.txt");
  fs::remove_all(dir);
  return log;
}

TEST(History, ExperimentSeesOnlyItsOwnPhases) {
  const std::string after = refitlog(withternary), fresh = refitlog(endmembersonly);
  // the ternary was set up before the binary's experiment
  EXPECT_NE(lines(after, " 2)  activities for qq pc", "equilibrium  (pp loop)").find("0.57638"), std::string::npos);
  // reading, and the activities and compositions of the binary's equilibrium
  for (const auto& [from, to] : {std::pair{"equilibrium: pp pc   (pp loop)", "+++"},
                                 std::pair{"equilibrium  (pp loop)", "LSQ input:"},
                                 std::pair{"in:  pp pc   (pp loop)", "\n\n"}}) {
    const std::string want = lines(fresh, from, to);
    EXPECT_NE(want.find("pp"), std::string::npos) << from;
    EXPECT_EQ(lines(after, from, to), want) << from;
  }
}

// ---- an end-member excluded by one diagram, then a diagram with H2O ------------------------------
// The dehydration's dataset with three Al2SiO5 polymorphs added (as in the
// negP test). Calculated by Schreinemakers at 100-200 C and 0.001-5 kbar,
// sill is metastable throughout the window and is excluded, the third
// end-member of that diagram's run list; H2O is the third of the
// dehydration's. The exclusion belongs to its own diagram: the dehydration
// calculated after it must be the dehydration calculated alone, the console
// and every file from the heading of the last calculation on.
const std::vector<change> withpolymorphs = {
    {"pg-ds6n.txt", "3\n\n4\n", "6\n\n4\n"},
    {"pg-ds6n.txt", "0\n0.3 0 0\n0.3 0\n0.3\n",
     "ky 1 3 2 1 1 10 5 0\n-2594.0 0.0830 4.414\n0 0 0 0\n0 0 0 0 0\n"
     "and 1 3 2 1 1 10 5 0\n-2589.8351 0.0920 5.153\n0 0 0 0\n0 0 0 0 0\n"
     "sill 1 3 2 1 1 10 5 0\n-2586.4433 0.0955 4.986\n0 0 0 0\n0 0 0 0 0\n"
     "0\n0.3 0 0 0 0 0\n0.3 0 0 0 0\n0.3 0 0 0\n1 0 0\n1 0\n1\n"},
    {"pg-nax.txt", "ha hb H2O", "ha hb H2O ky and sill"}};

// The text from the heading of its last calculation on (all of it where there is none).
std::string lastcalculation(const std::string& text) {
  const std::size_t at = text.rfind(std::string(74, '^'));
  return at == std::string::npos ? text : text.substr(at);
}

TEST(History, ExcludedEndMemberStaysWithItsDiagram) {
  // the case's first dehydration: the polymorphs in its place, or nothing
  const std::string dehydration = "ha hb H2O\ny\ny\n\nn\n300 700\n0.001 20\n40\ny\n1\n";
  std::vector<change> after = withpolymorphs, alone = withpolymorphs;
  after.push_back({"stdin", dehydration, "ky and sill\n\nn\n100 200\n0.001 5\n50\n0\n"});
  alone.push_back({"stdin", dehydration + "y\n1\n", ""});
  const leftby a = runchanged("diagram_pt_table_near_zero", after);
  const leftby b = runchanged("diagram_pt_table_near_zero", alone);
  ASSERT_EQ(b.status, 0) << b.out;
  EXPECT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(a.err, b.err);
  EXPECT_NE(a.out.find("excluded assemblages | sill |"), std::string::npos) << a.out;
  EXPECT_NE(lastcalculation(a.out).find("1)  hb = ha + H2O"), std::string::npos) << a.out;
  EXPECT_NE(b.out.find("fluid may be present ?"), std::string::npos) << b.out;
  EXPECT_EQ(lastcalculation(a.out), lastcalculation(b.out));
  ASSERT_EQ(a.files.size(), b.files.size());
  for (const auto& [name, text] : b.files) {
    SCOPED_TRACE(name);
    ASSERT_EQ(a.files.count(name), 1u);
    EXPECT_EQ(lastcalculation(a.files.at(name)), lastcalculation(text));
  }
}

}  // namespace
