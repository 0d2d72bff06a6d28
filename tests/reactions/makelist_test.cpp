// End-member lists: the choice of system by oxide name, element symbol or
// number, batches of 25 names, the heading before every 31st listed line, and
// the amounts shown as whole numbers or with one decimal.
#include <sstream>
#include <string>
#include <vector>

#include "reactions/makelist.hpp"
#include "tests/common/console_fixture.hpp"
#include "tests/common/keep.hpp"
#include "tests/thermo/thermo_fixture.hpp"

namespace pg::thermotest {
namespace {

class ReactionsMakeList : public testutil::ConsoleTest {
 protected:
  void SetUp() override {
    testutil::ConsoleTest::SetUp();
    ensuretables();
    outchannels = mconsole | mlog;
    std::filesystem::current_path(dir_);
    cmode = makelist;
  }
  void TearDown() override {
    dsfile.close();
    folder_.back();
    testutil::ConsoleTest::TearDown();
  }
  // A two-line dataset of the given entry lines (name, sites, formula ... marker 0).
  void writedataset(const std::vector<std::string>& entries) {
    std::ostringstream s;
    s << entries.size() << "\n\n";
    for (const std::string& e : entries) s << e << " -900 0.04 2.2\n0.1 0 0 -1 1e-5 10 800 4 -1e-4 0\n";
    s << "0\n";
    std::size_t n = entries.size() * (entries.size() + 1) / 2;
    for (std::size_t i = 0; i < n; ++i) s << "0.01\n";
    s << "\ntest entries\n";
    std::ofstream("pg-ds5l.txt", std::ios::binary) << s.str();
    prefs.dataset = "5l";
  }
  // The log lines after the answer to "which system?".
  std::vector<std::string> listing() {
    std::istringstream in(log());
    std::vector<std::string> lines;
    std::string l;
    bool after = false;
    while (std::getline(in, l)) {
      if (after) lines.push_back(l);
      if (l.rfind("which system? : ", 0) == 0) after = true;
    }
    return lines;
  }
  static std::string row(const std::string& name, std::initializer_list<const char*> cols) {
    std::string s = name + std::string(8 - name.size(), ' ');
    for (const char* c : cols) s += std::string(7 - std::string(c).size(), ' ') + c;
    return s;
  }
  testutil::keepfolder folder_;
  testutil::keep<decltype(cmode), decltype(integersnote)> keep_{cmode, integersnote};
};

TEST_F(ReactionsMakeList, BatchesAndRepeatedHeading) {
  // 60 entries: every tenth is periclase (Mg 1 O 1), the others quartz (Si 1 O 2)
  std::vector<std::string> entries;
  for (int k = 1; k <= 60; ++k) entries.push_back("e" + std::to_string(k) + (k % 10 ? " 1 1 1 10 2 0" : " 1 5 1 10 1 0"));
  writedataset(entries);
  feed("SiO2\n");
  domakelist();
  console();
  // 54 listed, in three batches of 25, 25 and 10; the 32nd listed (e35) gets a new heading
  std::vector<std::string> want;
  int listed = 0;
  for (int k = 1; k <= 60; ++k) {
    if (k % 10 == 0) continue;
    if (listed++ % 31 == 0) {
      want.push_back("");
      want.push_back("           SiO2");
    }
    want.push_back(row("e" + std::to_string(k), {"1"}));
  }
  EXPECT_EQ(listing(), want);
}

TEST_F(ReactionsMakeList, SystemChosenBySymbolNumberOrNothing) {
  writedataset({"q 1 1 1 10 2 0", "fo 1 5 2 1 1 10 4 0", "ab 1 8 1 3 1 1 3 10 8 0", "qq 1 1 2.004 10 4.008 0",
                "dsp 1 3 1 10 2 11 1 0"});
  // forsterite Mg2SiO4; albite: Na2O 1/2, Al2O3 1/2, SiO2 3; qq: SiO2 2.004 shows as 2;
  // diaspore AlO(OH): Al2O3 1/2 and H2O 1/2, outside Si-Al-Mg
  const std::vector<std::string> siamg = {"", "           SiO2  Al2O3    MgO", row("q", {"1", "0", "0"}),
                                          row("fo", {"1", "0", "2"}), row("qq", {"2", "0", "0"})};
  // Each spelling of Si-Al-Mg, with the line naming the words it ignores.
  const std::pair<const char*, const char*> answers[] = {
      {"SiO2 Al2O3 MgO", nullptr},
      {"Si Al Mg", nullptr},
      {"1 3 5", nullptr},
      {"SIO2 AL2O3 MGO", nullptr},  // another case: each names one component
      {"sio2 al2o3 mgo", nullptr},
      {"SI aL mg", nullptr},
      {"1 3 5 20", "not components, ignored : 20"},
      {"SiO2 Al2O3 MgO SiO3 Mg2", "not components, ignored : SiO3 Mg2"},
  };
  for (const auto& [answer, ignored] : answers) {
    logfile.close();
    logfile.rewrite((dir_ / "log.txt").string());
    feed(std::string(answer) + "\n");
    domakelist();
    std::vector<std::string> want = siamg;
    if (ignored) want.insert(want.begin(), ignored);
    EXPECT_EQ(listing(), want) << answer;
  }
  // nothing chosen (a number out of range, a word that names no component): all 19 columns
  logfile.close();
  logfile.rewrite((dir_ / "log.txt").string());
  feed("20 xyz\n");
  domakelist();
  std::vector<std::string> l = listing();
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0], "not components, ignored : 20 xyz");
  l.erase(l.begin());
  EXPECT_EQ(l[1],
            "           SiO2   TiO2  Al2O3    FeO    MgO    MnO    CaO   Na2O    K2O      O    H2O    CO2   Cl2O"
            "    O2-    NiO   ZrO2    SO2    CuO  Cr2O3");
  EXPECT_EQ(l[4], row("ab", {"3", "0", "0.5", "0", "0", "0", "0", "0.5", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                             "0", "0"}));
  std::string out = console();
  // the console line is cut after 78 characters (page width 80 less 2) with "#"
  EXPECT_NE(out.find("\n           SiO2   TiO2  Al2O3    FeO    MgO    MnO    CaO   Na2O    K2O      O#\n"),
            std::string::npos);
}

}  // namespace
}  // namespace pg::thermotest
