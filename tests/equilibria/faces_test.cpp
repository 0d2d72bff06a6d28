// A minimisation whose bulk lacks a component: the faces of the solution
// phases without it, the phases left out, a phase whose model has no such
// face, and the faces standing in the phase records only while in use.
#include "tests/equilibria/gm_fixture.hpp"

namespace pg::eqtest {
namespace {

// tt: mo, sq and qz on y and z (p(mo) = 1 - y - z): without MgO only mo
// goes, on the line y + z = 1, which holds neither variable at one value.
const char* const ttmodel =
    "tt 3\ny(tt) 0.3\nz(tt) 0.3\np(mo) 1 1 1 2 -1 y -1 z\np(sq) 1 1 0 1 1 y\np(qz) 1 1 0 1 1 z\nsf\n"
    "W(mo,sq) 0 0 0\nW(mo,qz) 0 0 0\nW(sq,qz) 0 0 0\n3\nxA 1 1 1 2 -1 y -1 z\nxB 1 1 0 1 1 y\n"
    "xC 1 1 0 1 1 z\nmo 1 1 xA 1\nsq 1 1 xB 1\nqz 1 1 xC 1\n";

class Faces : public GMTest {
 protected:
  void SetUp() override {
    GMTest::SetUp();
    write("pg-ax.txt", std::string(ssmodel) + ttmodel + "pa\nqz\n*\n");
  }
  void TearDown() override {
    releasefaces();
    if (gmin != nullptr) releaseblock(gmin, maxgrid + 1, "gmin");
    GMTest::TearDown();
  }
  // The set-up of a minimisation with this bulk, then the faces (of a run
  // that is no minimisation when `minimise` is false).
  std::string run(const std::string& bulk, bool minimise = true) {
    releasefaces();
    if (gmin != nullptr) releaseblock(gmin, maxgrid + 1, "gmin");
    const std::string stop = gmsetup(
        "which ss tt pa qz\ndogmin yes\nsetvariance yes 3\nsetTwindow yes 600 600\nsetPwindow yes 10 10\n"
        "setbulk yes " + bulk + "\n");
    if (stop != "no stop") return stop;
    console();
    if (!minimise) calcset.dogminflag = no;
    setupfaces();
    return console();
  }
  static constexpr int TT = 2, PAP = 3, QZP = 4;  // phase numbers of this choice
};

TEST_F(Faces, ABulkWithoutMgO) {
  EXPECT_EQ(run("100 0"),
            "\nno MgO in the bulk: the phases are taken without it\n"
            "  ss as sq\n"
            "  left out: pa\n"
            "  kept whole (no such face in their models): tt\n");
  // The whole phases stand until the faces are put in, and again after;
  // pa cannot be in the rock either way (the equilibria without the bulk
  // keep the whole phases, and with pa make the rock only with pa at 0).
  EXPECT_EQ(prec1[SS].nend, 3);
  EXPECT_TRUE(leftout(phaseset({SS, PAP})));
  usefaces(true);
  ASSERT_EQ(prec1[SS].nend, 1);
  EXPECT_EQ(prec1[SS].em[1].name.view(), "sq");
  EXPECT_EQ(prec1[SS].nvar, 0);
  EXPECT_EQ(prec1[TT].nend, 3);
  EXPECT_TRUE(leftout(phaseset({SS, PAP})));
  EXPECT_FALSE(leftout(phaseset({SS, TT, QZP})));
  usefaces(false);
  EXPECT_EQ(prec1[SS].nend, 3);
  EXPECT_EQ(prec1[SS].vars[2].name.view(), "z(ss)");
  EXPECT_TRUE(leftout(phaseset({SS, PAP})));
  EXPECT_FALSE(leftout(phaseset({SS, TT, QZP})));
}

TEST_F(Faces, OnlyAMinimisationWithAZero) {
  // A bulk with both components, or a run that is no minimisation, leaves
  // the phases whole and writes nothing.
  EXPECT_EQ(run("26 74"), "");
  usefaces(true);
  EXPECT_EQ(prec1[SS].nend, 3);
  usefaces(false);
  EXPECT_EQ(run("0 100", false), "");
  usefaces(true);
  EXPECT_EQ(prec1[SS].nend, 3);
  EXPECT_FALSE(leftout(phaseset({SS, PAP})));
}

}  // namespace
}  // namespace pg::eqtest
