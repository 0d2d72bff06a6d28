// A refit goes on from the refined end-member file it wrote: that file, given
// the two head lines of the end-member file (its form code and title), is
// read by a second run as its end-member file. Every amount reads back as
// the number written and what it stands for, so the second run finds the
// reactions of the first and, where the fit did not move, leaves the same
// bytes: console, standard error, status and every file.
#include <map>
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

}  // namespace
