// The phase choice: the names the chosen phases need, the choice on the
// console, the activities shown and taken, and the removal of components and
// end-members that do not tell end-members apart.
#include <cmath>
#include <cstring>
#include <vector>

#include "phases_fixture.hpp"
#include "thermo/activity.hpp"

namespace pg::thermotest {
namespace {

std::vector<std::string> runnames() {
  std::vector<std::string> v;
  for (int k = 1; k <= rl.nem; ++k) v.push_back(rl.emname[k].str());
  return v;
}

// ---- makename on records ----------------------------------------------------------------------

class MakeName : public ::testing::Test {
 protected:
  void SetUp() override {
    ensuretables();
    nss = npure = 0;
  }
  testutil::keep<decltype(nss), decltype(npure), decltype(nph)> keep_{nss, npure, nph};
  ptype1& solution(const char* name, std::initializer_list<const char*> ems) {
    ptype1& ph = prec1[++nss];
    std::memset(static_cast<void*>(&ph), 0, sizeof ph);
    ph.name = name;
    for (const char* e : ems) ph.em[++ph.nend].name = e;
    return ph;
  }
  ptype0& single(const std::string& name, int nmk = 0) {
    ptype0& ph = prec0[++npure];
    std::memset(static_cast<void*>(&ph), 0, sizeof ph);
    ph.name = name;
    ph.dsemname = name;
    ph.nmk = static_cast<int16>(nmk);
    return ph;
  }
};

TEST_F(MakeName, KeptPhasesMoveDownAndEachNameComesOnce) {
  solution("opx", {"en", "fs"});
  ptype1& g = solution("g", {"py", "alm", "fm"});
  g.em[3].nmk = 2;
  g.em[3].mkname[1] = "en";
  g.em[3].mkname[2] = "fs";
  single("ky");
  single("q");
  ptype0& mk = single("mk", 2);
  mk.mkname[1] = "ky";
  mk.mkname[2] = "q";
  single("th", -1);  // takes no name of its own
  bemvector omit{};
  omit[1] = true;          // opx
  omit[nss + 1] = true;    // ky, at nss + 1 in the combined order
  makename(omit);
  ASSERT_EQ(nss, 1);
  EXPECT_EQ(prec1[1].name.view(), "g");
  ASSERT_EQ(npure, 3);
  EXPECT_EQ(prec0[1].name.view(), "q");
  EXPECT_EQ(prec0[2].name.view(), "mk");
  EXPECT_EQ(prec0[3].name.view(), "th");
  EXPECT_EQ(nph, 4);
  // plain names first (solution phases, then single phases), then constituents;
  // en and fs of fm, ky and q of mk, q already listed
  EXPECT_EQ(runnames(), (std::vector<std::string>{"py", "alm", "q", "en", "fs", "ky"}));
  EXPECT_TRUE(rl.emname[7].empty());
}

// The list counts each name once: 5 phases of the same 15 made end-members,
// each made of the same 6 constituents, give 6 names (450 collected). Names
// of more end-members than a calculation takes stop the run with their
// count, or, past twice the capacity, with that bound.
TEST_F(MakeName, TooManyNames) {
  for (int p = 1; p <= 5; ++p) {
    ptype1& ph = solution("s", {});
    ph.nend = 15;
    for (int j = 1; j <= 15; ++j) {
      ph.em[j].name = "e" + std::to_string(j);
      ph.em[j].nmk = 6;
      for (int m = 1; m <= 6; ++m) ph.em[j].mkname[m] = "c" + std::to_string(m);
    }
  }
  bemvector omit{};
  ASSERT_EQ(stopof([&] { makename(omit); }), "no stop");
  EXPECT_EQ(rl.nem, 6);
  EXPECT_EQ(rl.emname[1].view(), "c1");
  EXPECT_EQ(rl.emname[6].view(), "c6");
  // one name more than the capacity: maxem - 1 single phases and a binary
  nss = npure = 0;
  for (int p = 1; p <= maxem - 1; ++p) single("s" + std::to_string(p));
  solution("extra", {"x", "y"});
  EXPECT_EQ(stopof([&] { makename(omit); }),
            "makename : too many end-members : " + std::to_string(maxem + 1) + " (max = " + std::to_string(maxem) +
                ")");
  // 30 phases of 15 different end-members: 450 names, more than 2 maxem
  nss = npure = 0;
  for (int p = 1; p <= 30; ++p) {
    ptype1& ph = solution("t", {});
    ph.nend = 15;
    for (int j = 1; j <= 15; ++j) ph.em[j].name = "t" + std::to_string(p) + "_" + std::to_string(j);
  }
  EXPECT_EQ(stopof([&] { makename(omit); }), "makename : too many end-members : more than " +
                                                 std::to_string(2 * maxem) + " (max = " + std::to_string(maxem) + ")");
}

// ---- clean on a run list -------------------------------------------------------------------------

TEST(Clean, DropsUncarriedComponentsAndLoneCarriersPassByPass) {
  ensuretables();
  // components MgO, CaO, CO2, SiO2; end-members di, q, wo, coe
  const char* comps[] = {"", "MgO", "CaO", "CO2", "SiO2"};
  const int amounts[5][5] = {{}, {0, 1, 0, 0, 0}, {0, 1, 0, 1, 0}, {0, 0, 0, 0, 0}, {0, 2, 1, 1, 1}};
  rl.ncomp = rl.ncx = 4;
  rl.nem = rl.nemx = 4;
  const char* ems[] = {"", "di", "q", "wo", "coe"};
  for (int i = 1; i <= 4; ++i) {
    rl.compname[i] = comps[i];
    rl.cdiv[i] = i;
    for (int j = 1; j <= 4; ++j) c[i][j] = static_cast<int16>(amounts[i][j]);
  }
  for (int j = 1; j <= 4; ++j) {
    rl.emname[j] = ems[j];
    rl.act[j] = j / 10.0L;
    rl.sdact[j] = j / 100.0L;
    td[j][tdenthalpy] = -j;
    for (int k = 1; k <= 4; ++k) cov[j][k] = 10 * j + k;
  }
  const std::string logname =
      (std::filesystem::temp_directory_path() / ("pg-clean-log-" + std::to_string(::getpid()) + ".txt"))
          .string();
  logfile.rewrite(logname);
  outchannels = mlog;
  clean();
  logfile.close();
  outchannels = 0;
  std::ifstream in(logname, std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(logname.c_str());
  // pass 1: CO2 (no carrier) goes silently; MgO has di alone: di goes;
  // pass 2: CaO now has wo alone: wo goes. The first report follows an empty line.
  EXPECT_EQ(log, "\ndi excluded\nwo excluded\n");
  ASSERT_EQ(rl.nem, 2);
  EXPECT_EQ(rl.nemx, 2);
  ASSERT_EQ(rl.ncomp, 1);
  EXPECT_EQ(rl.ncx, 1);
  EXPECT_EQ(rl.compname[1].view(), "SiO2");
  EXPECT_EQ(rl.cdiv[1], 4);
  EXPECT_EQ(runnames(), (std::vector<std::string>{"q", "coe"}));
  EXPECT_EQ(c[1][1], 1);
  EXPECT_EQ(c[1][2], 1);
  EXPECT_EQ(rl.act[2], 0.4L);
  EXPECT_EQ(rl.sdact[1], 0.02L);
  EXPECT_EQ(td[2][tdenthalpy], -4);
  // cov keeps rows and columns of q (2) and coe (4)
  EXPECT_EQ(cov[1][1], 22);
  EXPECT_EQ(cov[1][2], 24);
  EXPECT_EQ(cov[2][1], 42);
  EXPECT_EQ(cov[2][2], 44);
  EXPECT_TRUE(rl.emname[3].empty());

  // two end-members each alone in its component: nothing is left
  rl.ncomp = rl.ncx = 2;
  rl.nem = rl.nemx = 2;
  c[1][1] = 1;
  c[1][2] = 0;
  c[2][1] = 0;
  c[2][2] = 1;
  EXPECT_EQ(stopof([] { clean(); }), "clean : insufficient end-members");
}

// ---- the choice with files ----------------------------------------------------------------------

TEST_F(PhasesFiles, ChoiceOfPhases) {
  struct row {
    const char* answer;
    std::vector<std::string> names;  // the run list (type 0: single phases by their own name)
  };
  const row rows[] = {
      {"\n", {"py", "alm", "en", "fs", "fm", "q", "ky", "H2O"}},
      {"q\n", {"py", "alm", "en", "fs", "fm", "q", "ky", "H2O"}},  // one word: all phases
      {"g q\n", {"py", "alm", "q"}},
      {"0mit g opx H2O\n", {"fm", "q", "ky"}},
      {"omit zz\nky\n", {"py", "alm", "en", "fs", "fm", "q", "H2O"}},  // zz replaced by ky
      {"opx zz\n\n", {"en", "fs"}},  // still unknown: ignored
  };
  for (const row& r : rows) {
    cmode = tablecalc;
    feed(r.answer);
    readinputs(phasesax());
    ASSERT_EQ(run([] { extractem(); }), "no stop") << r.answer;
    console();
    EXPECT_EQ(runnames(), r.names) << r.answer;
  }
  // the made single phase fm: its row holds the DQF, its link names the phase
  cmode = tablecalc;
  feed("fm\n");
  readinputs(phasesax());
  ASSERT_EQ(run([] { extractem(); }), "no stop");
  console();
  const int fm = 5;
  EXPECT_EQ(rl.emname[fm].view(), "fm");
  EXPECT_EQ(td[fm][tdenthalpy], -6.6L);
  EXPECT_EQ(td[fm][tdmakephase], 0);
  EXPECT_EQ(td[fm][tdmakeem], 1);
  // its covariance with py: (cov(en,py) + cov(fs,py))/2 = (0.1 + 0.1)/2, in
  // both rows; its variance (cov(en,en) + 2 cov(en,fs) + cov(fs,fs))/4
  EXPECT_NEAR(cov[fm][1], 0.1L, 1e-7);
  EXPECT_NEAR(cov[1][fm], 0.1L, 1e-7);
  EXPECT_NEAR(cov[fm][fm], 1.5L / 4, 1e-7);
}

TEST_F(PhasesFiles, FluidsAreHiddenInPxDiagramsButCanBeChosen) {
  cmode = phasecalc;
  diagrammode = pxcalc;
  scriptvalues.allphases = no;
  feed("g H2O\n10\n600\n");
  readinputs(phasesax());
  ASSERT_EQ(run([] { extractem(); }), "no stop");
  const std::string out = console();
  EXPECT_NE(out.find("\ng  opx  fm  q  ky  \nwhich phases : "), std::string::npos) << out;
  EXPECT_EQ(runnames(), (std::vector<std::string>{"py", "alm", "H2O"}));
  EXPECT_EQ(curp, 10);
  EXPECT_EQ(curt, 873);
  diagrammode = ptcalc;
}

// py: a = (1-x)^3 exp(W x^2/RT) at x = 0.4, W = 8, P = 10 kbar, T = 873 K
// (values and their uncertainties checked against the formulas in
// activity_test.cpp). opx: a_en = 0.7^2 = 0.49, sd = |0.699^2 - 0.49|/0.001 * 0.02.
TEST_F(PhasesFiles, ActivitiesShownAndTaken) {
  cmode = rockcalc;
  feed("g opx ky\n10\n600\n");
  readinputs(phasesax("py 1 1 xMgM 3", "fs 1 1 xFeM1 2 exclude"));
  ASSERT_EQ(run([] { extractem(); }), "no stop");
  const std::string out = console();
  const std::string lines =
      "activities of end-members in solid solutions are\n"
      "calculated with input values of compositional variables\n"
      "(the following PT are the initial values used in a-x calcs)\n"
      "P for a-x : T for a-x : \n"
      "   py: a =  0.258, sd(a) =  0.0364\n"
      "  alm: a =  0.095, sd(a) =  0.0292\n"
      "   en: a =  0.490, sd(a) =  0.0280\n"
      "   fs       ---\n";
  EXPECT_NE(out.find(lines), std::string::npos) << out;
  // the absent fs leaves the list: py alm en ky
  EXPECT_EQ(runnames(), (std::vector<std::string>{"py", "alm", "en", "ky"}));
  EXPECT_NEAR(rl.act[3], 0.49L, 1e-15);
  EXPECT_NEAR(rl.sdact[3], std::fabs(0.699L * 0.699L - 0.49L) / 0.001L * 0.02L, 1e-15);
  EXPECT_EQ(rl.act[4], 0.5L);  // ky's fixed activity, its sd as given (0)
  EXPECT_EQ(rl.sdact[4], 0);
  EXPECT_EQ(curt, 873);
  // covariances compacted past the absent fs: ky's variance is the dataset's 0.2
  EXPECT_NEAR(cov[4][4], 0.2L, 1e-7);
}

TEST_F(PhasesFiles, ActivitiesOutsideZeroToOne) {
  // 2 (1 - x)^3 at x = 0.1 (W = 8 kJ adds a little): above 1
  struct row {
    const char* answers;
    const char* pyline;
    const char* x;
    const char* stop;
  };
  const row rows[] = {
      {"g q\n10\n600\ny\n", "py 2 1 xMgM 3", "0.1", "no stop"},
      {"g q\n10\n600\nn\n\n", "py 2 1 xMgM 3", "0.1", "extractem : a > 1"},
  };
  for (const row& r : rows) {
    cmode = rockcalc;
    feed(r.answers);
    readinputs(phasesax(r.pyline, "fs 1 1 xFeM1 2", r.x));
    EXPECT_EQ(run([] { extractem(); }), r.stop) << r.answers;
    const std::string out = console();
    if (std::string(r.stop) == "no stop") {
      EXPECT_NE(out.find("\noops, activity is >1: continue with a = 0.99 ? \n"), std::string::npos) << out;
      EXPECT_EQ(rl.act[1], 0.99L);
      // its sd(a) stays as calculated, near 2*3*0.9^2*0.01*exp(8*0.01/RT)
      EXPECT_NEAR(rl.sdact[1], 2 * 3 * 0.81L * 0.01L, 0.003L);
    }
  }
  // An activity factor of 0 never gets this far: the a-x file is refused (line 10 holds py).
  EXPECT_EQ(run([this] { readinputs(phasesax("py 0 1 xMgM 3", "fs 1 1 xFeM1 2", "0.4")); }),
            "setup phases : activity factor 0 of py in g must be above 0 (pg-ax.txt line 10)");
}

TEST_F(PhasesFiles, SinglePhasesAloneGetDefaultUncertainties) {
  cmode = rockcalc;
  feed("q ky\n");
  readinputs("q\nky 0.5\nH2O\n");
  ASSERT_EQ(run([] { extractem(); }), "no stop");
  EXPECT_NE(console().find("\nq  ky  H2O  \nwhich end-members : "), std::string::npos);
  EXPECT_EQ(runnames(), (std::vector<std::string>{"q", "ky"}));
  // q: a = 1, sd 0; ky: a = 0.5 gives 0.3 * 0.5 * 0.25 = 0.0375
  EXPECT_EQ(rl.sdact[1], 0);
  EXPECT_NEAR(rl.sdact[2], 0.0375L, 1e-8);
  EXPECT_EQ(defsdafactor, 0.3L);
}

// The run list saved as one value survives a second set-up on other phases:
// names, counts, activities, compositions, data, covariances and reactions of
// the first run all come back.
TEST_F(PhasesFiles, RunListSavedAndRestoredAroundAnotherSetUp) {
  cmode = rockcalc;
  feed("g opx ky\n10\n600\n");
  readinputs(phasesax());
  ASSERT_EQ(run([] {
              extractem();
              clean();
            }),
            "no stop");
  console();
  rl.nreact = 2;
  for (int k = 1; k <= rl.nem; ++k) {
    r[1][k] = static_cast<int16>(k);
    r[2][k] = static_cast<int16>(-k);
  }
  // an independent copy of the first run's view of the tables
  const runlist first = rl;
  const int n = rl.nem;
  std::vector<real> firsttables;
  for (int e = 1; e <= n; ++e) {
    for (int i = 1; i <= maxcomp; ++i) firsttables.push_back(c[i][e]);
    for (int i = 1; i <= maxreact; ++i) firsttables.push_back(r[i][e]);
    for (int t = 1; t <= maxtd; ++t) firsttables.push_back(td[e][t]);
    for (int m = 1; m <= n; ++m) firsttables.push_back(cov[e][m]);
  }
  const runlistcopy keep = saverunlist();

  feed("q ky\n");
  readinputs("q\nky 0.5\nH2O\n");
  ASSERT_EQ(run([] { extractem(); }), "no stop");
  console();
  r[1][1] = 99;
  rl.nreact = 7;
  ASSERT_NE(rl.nem, first.nem);
  ASSERT_FALSE(rl == first);

  restorerunlist(keep);
  EXPECT_TRUE(rl == first);
  std::vector<real> now;
  for (int e = 1; e <= n; ++e) {
    for (int i = 1; i <= maxcomp; ++i) now.push_back(c[i][e]);
    for (int i = 1; i <= maxreact; ++i) now.push_back(r[i][e]);
    for (int t = 1; t <= maxtd; ++t) now.push_back(td[e][t]);
    for (int m = 1; m <= n; ++m) now.push_back(cov[e][m]);
  }
  EXPECT_EQ(now, firsttables);
}

}  // namespace
}  // namespace pg::thermotest
