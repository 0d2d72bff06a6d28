// A refit goes on from the refined end-member file it wrote: that file, given
// the two head lines of the end-member file (its form code and title), is
// read by a second run as its end-member file. Every amount reads back as
// the number written and what it stands for, so the second run finds the
// reactions of the first and, where the fit did not move, leaves the same
// bytes: console, standard error, status and every file.
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "drive.hpp"

namespace {

using namespace e2e;

// The console, standard error, status and the files the run leaves (the
// inputs left out), time stamps masked.
leftby runin(const fs::path& dir, const std::string& answers, const std::map<std::string, std::string>& inputs) {
  for (const auto& [name, text] : inputs) std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << text;
  const outcome o = runprogram(dir, answers, "", 0, [] {});
  leftby r{o.status, mask(o.out), mask(o.err), {}};
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string f = e.path().filename().string();
    if (inputs.count(f) == 0) r.files[f] = mask(readfile(e.path()));
  }
  return r;
}

// refit_formula_amounts_as_written: pZ (Si 0.3340, O 0.6680) with the typed
// reaction -500 167 and pH (Si 0.4995, O 0.9990) with -2000 999. Read as 1/3
// and 1/2 (the two decimals 0.33 and 0.50), the typed reactions would not
// balance (500/3 - 167 = -1/3 Si) and the second run would stop. Every
// enthalpy is calorimetric (sd 1), so the fit does not move H: the second
// run is the first, byte for byte.
TEST(RefitAgain, FromTheRefinedEndMemberFile) {
  const std::string name = "refit_formula_amounts_as_written";
  const fs::path cased = fs::path(PG_CASES_DIR) / name;
  std::map<std::string, std::string> inputs;
  for (const auto& e : fs::directory_iterator(cased / "files")) inputs[e.path().filename().string()] = readfile(e.path());
  const std::string answers = readfile(cased / "stdin");
  const fs::path dir = freshfolder({}, {});
  const leftby first = runin(dir, answers, inputs);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  const std::string refined = first.files.at("ds-emt-i.txt");
  EXPECT_NE(refined.find("\npZ      X\n   1  0.3340   10  0.6680     0\n"), std::string::npos) << refined;
  EXPECT_NE(refined.find("\npH      X\n   1  0.4995   10  0.9990     0\n"), std::string::npos) << refined;
  for (const char* reaction : {"2)  500pZ = 167sA", "4)  2000pH = 999sA"})
    EXPECT_NE(first.files.at("ds-o6t.txt").find(reaction), std::string::npos) << reaction;

  // the head lines of the end-member file, then the refined entries
  const std::string& em = inputs.at("ds-emt.txt");
  const std::size_t head = em.find('\n', em.find('\n') + 1) + 1;
  inputs["ds-emt.txt"] = em.substr(0, head) + refined;
  const leftby again = runin(dir, answers, inputs);
  fs::remove_all(dir);
  EXPECT_EQ(again.status, first.status);
  EXPECT_EQ(again.out, first.out);
  EXPECT_EQ(again.err, first.err);
  for (const auto& [file, text] : first.files) EXPECT_EQ(again.files.at(file), text) << file;
}

// refit_unknowncomps_solve_fails_ten_iterations: per, wu and wuB are
// calorimetric, perB is fitted, fp's composition is solved. The refined
// file keeps the measured enthalpies, and the first iteration of any run
// solves with its end-member file's: with them the pair lies outside its
// window, as in the first run, so a continuation is that run's first
// iteration over again, byte for byte. Written on the bracket lines, the
// refined data's composition is taken as read in the first iteration: the
// continuation is then the next iteration of the run, its sigfit as one
// run of one iteration more.
TEST(RefitAgain, UnknownCompositionsFromTheRefinedEndMemberFile) {
  const std::string name = "refit_unknowncomps_solve_fails_ten_iterations";
  const fs::path cased = fs::path(PG_CASES_DIR) / name;
  std::map<std::string, std::string> inputs;
  for (const auto& e : fs::directory_iterator(cased / "files")) inputs[e.path().filename().string()] = readfile(e.path());
  const std::string em = inputs.at("ds-emnp.txt"), xp = inputs.at("ds-xpnp.txt");
  const std::string head = em.substr(0, em.find('\n', em.find('\n') + 1) + 1);
  const fs::path dir = freshfolder({}, {});
  const auto iterations = [](int n) { return "refit\n" + std::to_string(n) + "\n\n"; };
  const auto sigfit = [](const leftby& r, int i) {
    const std::string at = "\n" + std::to_string(i) + ": ";
    const std::size_t k = r.out.find(at);
    return k == std::string::npos ? std::string("none") : r.out.substr(k + at.size(), 5);
  };
  const std::string unsolved = "iteration 1: experiment 1 (fp-perB-wuB at 1000 C) not solved\n";

  const leftby ten = runin(dir, iterations(10), inputs);
  const leftby one = runin(dir, iterations(1), inputs);
  ASSERT_EQ(ten.status, 0) << ten.out;
  EXPECT_EQ(sigfit(ten, 10), "7.685");
  inputs["ds-emnp.txt"] = head + ten.files.at("ds-emnp-i.txt");
  const leftby again = runin(dir, iterations(1), inputs);
  EXPECT_NE(again.out.find(unsolved), std::string::npos) << again.out;
  EXPECT_EQ(again.status, one.status);
  EXPECT_EQ(again.out, one.out);
  EXPECT_EQ(again.err, one.err);
  for (const auto& [file, text] : one.files) EXPECT_EQ(again.files.at(file), text) << file;

  inputs["ds-emnp.txt"] = em;
  const leftby five = runin(dir, iterations(5), inputs);
  const leftby six = runin(dir, iterations(6), inputs);
  // the refined data's point: the report's last block of the pair
  const std::string& report = five.files.at("ds-o6np.txt");
  const std::size_t block = report.rfind("  P(kbar)      T(C)        calc     x(fp)    miss\n");
  ASSERT_NE(block, std::string::npos) << report;
  std::istringstream row(report.substr(report.find('\n', block) + 1));
  std::string plow, phigh, t, calc, x;
  ASSERT_TRUE(row >> plow >> phigh >> t >> calc >> x) << report;
  inputs["ds-emnp.txt"] = head + five.files.at("ds-emnp-i.txt");
  std::string written = xp;
  for (const char* line : {"0 33.0 1000 0", "1 36.0 1000 0"}) {
    const std::size_t at = written.find(std::string(line) + "\n");
    ASSERT_NE(at, std::string::npos) << written;
    written.insert(at + std::string(line).size(), " " + x);
  }
  inputs["ds-xpnp.txt"] = written;
  const leftby on = runin(dir, iterations(1), inputs);
  fs::remove_all(dir);
  EXPECT_EQ(on.out.find(unsolved), std::string::npos) << on.out;
  EXPECT_EQ(sigfit(on, 1), sigfit(six, 6)) << on.out;
  EXPECT_NE(sigfit(on, 1), sigfit(again, 1));
}

}  // namespace
