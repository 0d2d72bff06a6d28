// Fluid, axis variable and phases in excess of end-member phase diagrams: the
// fluid kind, the log a and mu set-ups, the excess list and the projection of
// the composition matrix from the excess end-members.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/settings.hpp"
#include "control/script.hpp"
#include "control/variables.hpp"
#include "thermo/phases.hpp"
#include "thermo_fixture.hpp"

namespace pg::thermotest {
namespace {

using column = std::pair<const char*, std::vector<int>>;

class InExcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ensuretables();
    setscriptdefaults();
    fluidtype = notset;
    diagrammode = ptcalc;
    ilna = imu = 0;
    nlna = nmu = 0;
    nexcess = 0;
    firstappended = maxem + 1;
    calcset.inexcessflag = yes;
    scriptvalues.ninexcess = 0;
  }
  void TearDown() override {
    std::fclose(std::fopen(answers().c_str(), "w"));
    std::remove(answers().c_str());
  }
  testutil::keep<decltype(diagrammode), decltype(fluidtype), decltype(calcset.inexcessflag)> keep_{diagrammode, fluidtype,
                                                                                         calcset.inexcessflag};
  static std::string answers() {
    return (std::filesystem::temp_directory_path() / ("pg-inexcess-" + std::to_string(::getpid()) + ".txt"))
        .string();
  }
  void feed(const std::string& text) {
    std::ofstream(answers(), std::ios::binary) << text;
    ASSERT_NE(std::freopen(answers().c_str(), "r", stdin), nullptr);
  }
  // The run list: component names with divisors, and per end-member its
  // column; act, sdact, td and cov carry the end-member's number to follow it.
  void setlist(std::vector<std::pair<const char*, int>> comps, std::vector<column> ems) {
    rl.ncomp = rl.ncx = static_cast<int16>(comps.size());
    for (int i = 1; i <= rl.ncomp; ++i) {
      rl.compname[i] = comps[i - 1].first;
      rl.cdiv[i] = comps[i - 1].second;
    }
    rl.nem = rl.nemx = static_cast<int16>(ems.size());
    for (int j = 1; j <= rl.nem; ++j) {
      rl.emname[j] = ems[j - 1].first;
      for (int i = 1; i <= rl.ncomp; ++i) c[i][j] = static_cast<int16>(ems[j - 1].second[i - 1]);
      rl.act[j] = j / 10.0L;
      rl.sdact[j] = j / 100.0L;
      for (int t = 1; t <= maxtd; ++t) td[j][t] = 0;
      td[j][tdentropy] = j;
      for (int k = 1; k <= rl.nem; ++k) cov[j][k] = 10 * j + k;
    }
    ih2o = ico2 = 0;
    for (int j = 1; j <= rl.nem; ++j) {
      if (rl.emname[j] == "H2O") ih2o = static_cast<int16>(j);
      if (rl.emname[j] == "CO2") ico2 = static_cast<int16>(j);
    }
  }
  void excessnames(std::vector<const char*> names) {
    scriptvalues.ninexcess = static_cast<int16>(names.size());
    for (int k = 1; k <= scr.ninexcess; ++k) inexcessname[k] = names[k - 1];
  }
  static std::vector<std::string> names() {
    std::vector<std::string> v;
    for (int k = 1; k <= rl.nem; ++k) v.push_back(rl.emname[k].str());
    return v;
  }
  static std::vector<std::string> comps() {
    std::vector<std::string> v;
    for (int k = 1; k <= rl.ncomp; ++k) v.push_back(rl.compname[k].str() + "/" + std::to_string(rl.cdiv[k]));
    return v;
  }
  // Column j of c over all components.
  static std::vector<int> col(int j) {
    std::vector<int> v;
    for (int i = 1; i <= rl.ncomp; ++i) v.push_back(c[i][j]);
    return v;
  }
};

// x = 2 SiO2 + Al2O3 takes SiO2 as its pivot (its first component); with
// p = 2 each Al2O3 entry becomes 2 Al2O3 - SiO2 over a divisor 2 times as
// large, so that x's column of Al2O3 is 2*1 - 2 = 0; MgO is untouched.
TEST_F(InExcess, ProjectionFromAnExcessEndMember) {
  setlist({{"SiO2", 1}, {"Al2O3", 1}, {"MgO", 1}},
          {{"a", {2, 1, 0}}, {"x", {2, 1, 0}}, {"b", {1, 3, 2}}, {"d", {0, 1, 1}}});
  excessnames({"x"});
  inexcess();
  EXPECT_EQ(nexcess, 1);
  EXPECT_EQ(rl.nemx, 3);
  EXPECT_EQ(rl.ncx, 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "d", "x"}));
  EXPECT_EQ(comps(), (std::vector<std::string>{"Al2O3/2", "MgO/1", "x/2"}));
  // rows Al2O3 (2 Al2O3 - SiO2), MgO, and x's component holding each SiO2 entry
  EXPECT_EQ(col(1), (std::vector<int>{2 * 1 - 2, 0, 2}));
  EXPECT_EQ(col(2), (std::vector<int>{2 * 3 - 1, 2, 1}));
  EXPECT_EQ(col(3), (std::vector<int>{2 * 1 - 0, 1, 0}));
  EXPECT_EQ(col(4), (std::vector<int>{0, 0, 2}));  // one unit of x
  // the data move with their end-members: x was number 2
  EXPECT_EQ(rl.act[4], 0.2L);
  EXPECT_EQ(rl.sdact[2], 0.03L);
  EXPECT_EQ(td[4][tdentropy], 2);
  EXPECT_EQ(cov[4][4], 22);
  EXPECT_EQ(cov[1][4], 12);
  EXPECT_EQ(cov[4][2], 23);
  EXPECT_EQ(cov[2][3], 34);
}

TEST_F(InExcess, FluidInExcessPutsCO2BeforeH2O) {
  setlist({{"H2O", 1}, {"CO2", 1}, {"SiO2", 1}, {"CaO", 1}},
          {{"H2O", {1, 0, 0, 0}}, {"cc", {0, 1, 0, 1}}, {"wo", {0, 0, 1, 1}}, {"q", {0, 0, 1, 0}},
           {"CO2", {0, 1, 0, 0}}, {"port", {1, 0, 0, 1}}});
  scriptvalues.fluidpresent = yes;
  scriptvalues.fluidexcess = yes;
  inexcess();
  EXPECT_EQ(fluidtype, co2);
  EXPECT_EQ(nexcess, 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"cc", "wo", "q", "port", "CO2", "H2O"}));
  EXPECT_EQ(comps(), (std::vector<std::string>{"SiO2/1", "CaO/1", "CO2/1", "H2O/1"}));
  EXPECT_EQ(col(1), (std::vector<int>{0, 1, 1, 0}));  // cc
  EXPECT_EQ(col(4), (std::vector<int>{0, 1, 0, 1}));  // port
  EXPECT_EQ(col(5), (std::vector<int>{0, 0, 1, 0}));
  EXPECT_EQ(col(6), (std::vector<int>{0, 0, 0, 1}));

  // without the fluid in excess, and with as many names as components, nothing moves
  SetUp();
  setlist({{"H2O", 1}, {"MgO", 1}}, {{"H2O", {1, 0}}, {"per", {0, 1}}, {"br", {1, 1}}});
  scriptvalues.fluidpresent = yes;
  feed("n\n");  // fluid in excess?
  excessnames({"per", "br"});
  inexcess();
  EXPECT_EQ(fluidtype, h2o);
  EXPECT_EQ(nexcess, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"H2O", "per", "br"}));
  EXPECT_EQ(col(3), (std::vector<int>{1, 1}));
}

TEST_F(InExcess, ANameGivenTwiceCountsOnce) {
  // two components: "q q" is one name, fewer than ncx, so q is projected out
  setlist({{"SiO2", 1}, {"MgO", 1}}, {{"q", {1, 0}}, {"fo", {1, 2}}, {"per", {0, 1}}});
  excessnames({"q", "q"});
  inexcess();
  EXPECT_EQ(nexcess, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"fo", "per", "q"}));
  EXPECT_EQ(comps(), (std::vector<std::string>{"MgO/1", "q/1"}));
  EXPECT_EQ(col(1), (std::vector<int>{2, 1}));
  EXPECT_EQ(col(3), (std::vector<int>{0, 1}));
}

TEST_F(InExcess, NamesTypedAndReplaced) {
  // typed: "zz q *"; zz is replaced by "ww", still unknown, and dropped
  setlist({{"SiO2", 1}, {"MgO", 1}, {"FeO", 1}},
          {{"q", {1, 0, 0}}, {"fo", {1, 2, 0}}, {"fa", {1, 0, 2}}, {"per", {0, 1, 0}}});
  calcset.inexcessflag = ask;
  feed("n\nzz q *\nww\n");
  inexcess();
  EXPECT_EQ(nexcess, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"fo", "fa", "per", "q"}));

  // two excess end-members of the same single component cannot both be pivots
  SetUp();
  setlist({{"SiO2", 1}, {"MgO", 1}, {"FeO", 1}},
          {{"q", {1, 0, 0}}, {"coe", {1, 0, 0}}, {"fo", {1, 2, 0}}, {"fa", {1, 0, 2}}});
  excessnames({"q", "coe"});
  EXPECT_EQ(stopof([] { inexcess(); }), "in excess : projection does not work");
}

// In an x(CO2) diagram the fluid is in excess, so CO2 and H2O join the typed
// names. Every name is looked up before the projection is decided: an
// unknown one is asked for again and dropped when still unknown, and only
// the end-members found count against the four components.
TEST_F(InExcess, TypedNamesLookedUpBeforeTheyAreCounted) {
  struct row {
    const char* answers;  // typed names, then the replacements asked for
    std::string console;  // what follows the names prompt
    int nexcess;
    std::vector<std::string> order;
  };
  const std::string notprojected =
      "phases in excess not projected : they leave no component to project onto\n";
  const std::vector<std::string> fluidout{"cc", "lm", "pt", "per", "mc", "CO2", "H2O"};
  const std::vector<std::string> perout{"cc", "lm", "pt", "mc", "per", "CO2", "H2O"};
  const std::vector<std::string> none{"cc", "lm", "pt", "per", "mc", "H2O", "CO2"};
  const row rows[] = {
      {"per\n", "", 3, perout},
      {"zz\nper\n", "zz not recognised : replace with : ", 3, perout},
      {"zz\nyy\n", "zz not recognised : replace with : forget it!  (name still unrecognised)\n", 2, fluidout},
      // zz, ww, CO2 and H2O were four names, as many as the components
      {"zz ww\n\n\n",
       "zz not recognised : replace with : forget it!  (name still unrecognised)\n"
       "ww not recognised : replace with : forget it!  (name still unrecognised)\n",
       2, fluidout},
      {"per lm\n", notprojected, 0, none},
  };
  for (const row& r : rows) {
    SetUp();
    setlist({{"CaO", 1}, {"MgO", 1}, {"CO2", 1}, {"H2O", 1}},
            {{"cc", {1, 0, 1, 0}}, {"lm", {1, 0, 0, 0}}, {"pt", {1, 0, 0, 1}}, {"per", {0, 1, 0, 0}},
             {"mc", {0, 1, 1, 0}}, {"H2O", {0, 0, 0, 1}}, {"CO2", {0, 0, 1, 0}}});
    diagrammode = txcalc;
    fluidtype = ih2oco2;
    scriptvalues.fluidpresent = yes;
    calcset.inexcessflag = no;
    feed(r.answers);
    outchannels = mconsole;
    ::testing::internal::CaptureStdout();
    inexcess();
    const std::string out = ::testing::internal::GetCapturedStdout();
    outchannels = 0;
    const std::string prompt = "in excess: names : ";
    ASSERT_NE(out.find(prompt), std::string::npos) << r.answers;
    EXPECT_EQ(out.substr(out.find(prompt) + prompt.size()), r.console) << r.answers;
    EXPECT_EQ(nexcess, r.nexcess) << r.answers;
    EXPECT_EQ(names(), r.order) << r.answers;
  }
}

TEST_F(InExcess, ExcessListFromTheScriptOnTheConsole) {
  // The list line ("phases in excess: " + each name and one blank + " (from
  // script)"), then zz is asked for once more and dropped with a note.
  setlist({{"SiO2", 1}, {"MgO", 1}, {"FeO", 1}},
          {{"q", {1, 0, 0}}, {"fo", {1, 2, 0}}, {"fa", {1, 0, 2}}, {"per", {0, 1, 0}}});
  excessnames({"q", "zz"});
  feed("ww\n");
  outchannels = mconsole;
  ::testing::internal::CaptureStdout();
  inexcess();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nq  fo  fa  per  \n"
            "phases in excess: q zz  (from script)\n"
            "zz not recognised : replace with : "
            "forget it!  (name still unrecognised)\n");
  outchannels = 0;
  EXPECT_EQ(names(), (std::vector<std::string>{"fo", "fa", "per", "q"}));

  // an empty script list says so and projects nothing
  SetUp();
  setlist({{"SiO2", 1}, {"MgO", 1}}, {{"q", {1, 0}}, {"fo", {1, 2}}, {"per", {0, 1}}});
  outchannels = mconsole;
  ::testing::internal::CaptureStdout();
  inexcess();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nq  fo  per  \nno phases in excess (from script)\n");
  outchannels = 0;
  EXPECT_EQ(nexcess, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"q", "fo", "per"}));
}

TEST_F(InExcess, ChemicalPotentialAxis) {
  // mu of MgO (divisor 2): a pseudo end-member of one unit of MgO, in excess
  setlist({{"SiO2", 1}, {"MgO", 2}}, {{"q", {1, 0}}, {"fo", {1, 4}}, {"en", {2, 4}}});
  diagrammode = pmucalc;
  feed("MgO\nn\n");  // the component, fluid in excess?
  inexcess();
  EXPECT_EQ(imu, 4);
  EXPECT_EQ(nmu, 1);
  EXPECT_EQ(muname[1].view(), "MgO");
  EXPECT_EQ(names(), (std::vector<std::string>{"q", "fo", "en", "MgO"}));
  EXPECT_EQ(comps(), (std::vector<std::string>{"SiO2/1", "MgO/2"}));
  EXPECT_EQ(col(4), (std::vector<int>{0, 2}));
  EXPECT_EQ(col(2), (std::vector<int>{1, 4}));
  EXPECT_EQ(cov[4][4], 0.001L);
  EXPECT_EQ(cov[2][4], 0);
  EXPECT_EQ(rl.act[4], 1);
  EXPECT_EQ(rl.sdact[4], 0);
  EXPECT_EQ(td[4][tdentropy], 0);

  SetUp();
  setlist({{"SiO2", 1}, {"MgO", 1}}, {{"q", {1, 0}}, {"fo", {1, 2}}});
  diagrammode = tmucalc;
  feed("CaO\n\n");
  EXPECT_EQ(stopof([] { inexcess(); }), "inexcess : mu setup problems");
}

TEST_F(InExcess, ActivityAxis) {
  // log a of q: q goes into excess and its entropy becomes the reference
  setlist({{"SiO2", 1}, {"MgO", 1}, {"FeO", 1}},
          {{"q", {1, 0, 0}}, {"fo", {1, 2, 0}}, {"fa", {1, 0, 2}}, {"per", {0, 1, 0}}});
  diagrammode = plnacalc;
  scriptvalues.fluidpresent = yes;
  feed("q\n");
  inexcess();
  EXPECT_EQ(fluidtype, absent);  // no H2O or CO2 in the list
  EXPECT_EQ(lnaname[1].view(), "q");
  EXPECT_EQ(ilna, 4);
  EXPECT_EQ(names(), (std::vector<std::string>{"fo", "fa", "per", "q"}));
  EXPECT_EQ(lnaref[1], 1);  // td entropy of q, which was number 1

  struct row {
    diagramtype mode;
    std::vector<column> ems;
    const char* answers;
    const char* stop;
  };
  const std::vector<column> fluids = {{"q", {1, 0, 0}}, {"H2O", {0, 1, 0}}, {"CO2", {0, 0, 1}}};
  const row rows[] = {
      {plnacalc, {{"q", {1, 0, 0}}, {"fo", {1, 0, 2}}}, "zz\nyy\n\n", "inexcess : log a setup"},
      {tlnacalc, fluids, "H2O\nCO2\n\n", "inexcess : log a setup"},
      {txcalc, {{"q", {1, 0, 0}}, {"fo", {1, 0, 2}}}, "\n", "inexcess : no H2O or CO2 in P-x/T-x?"},
  };
  for (const row& r : rows) {
    SetUp();
    setlist({{"SiO2", 1}, {"H2O", 1}, {"CO2", 1}}, r.ems);
    diagrammode = r.mode;
    scriptvalues.fluidpresent = yes;
    feed(r.answers);
    EXPECT_EQ(stopof([] { inexcess(); }), r.stop) << r.mode;
  }
}

}  // namespace
}  // namespace pg::thermotest
