// The writers of a phase-diagram run and the refusals of the run driver:
// the assemblage heading, the result table split into blocks on a narrow
// page, the line of failure codes, and an assemblage that cannot be
// calculated.
#include "tests/equilibria/eq_fixture.hpp"

namespace pg::eqtest {
namespace {

class Writers : public EqTest {
 protected:
  void SetUp() override {
    EqTest::SetUp();
    ASSERT_EQ(setup(univariantanswers), "no stop");
    console();
  }
  static bemvector phases(std::initializer_list<int> list) {
    bemvector b{};
    for (int p : list) b[p] = true;
    return b;
  }
};

TEST_F(Writers, AssemblageHeadingWithPhasesInExcessAndAbsent) {
  phexcess[3] = true;  // mgp
  nphexcess = 1;
  const struct {
    bemvector phases;
    const char* line;
  } cases[] = {
      {phases({1, 2, 3}), "phases : mw hp (mgp) \n"},
      {phases({1, 3}), "phases : mw (mgp) or [hp] \n"},
      {phases({3}), "phases :  - (mgp) or [mw,hp] \n"},
  };
  for (const auto& c : cases) {
    pointstate pt;
    pt.phases = c.phases;
    printassemblagehead(pt);
    EXPECT_EQ(console(), std::string("<==================================================>\n") + c.line);
  }
}

TEST_F(Writers, WideTableInBlocksAndHeldValues) {
  // Twelve unknowns on a page of 80: 10 x 12 + 2 > 80, so blocks of
  // trunc((80 - 20)/10) = 6 columns: 3..8 behind P and T, then 9..12.
  prefs.pagewidth = 80;
  eqtab.nx = 12;
  for (int i = 3; i <= 12; ++i) {
    eqtab.xname[i] = "v" + std::to_string(i) + (i == 3 ? "abcdefghijk" : "");
    eqtab.xfree[i] = true;
    eqtab.xvec[i] = 0.1L * i;
  }
  eqtab.xfree[4] = eqtab.xfree[5] = false;  // held: shown with exact decimals, at most 6
  eqtab.xvec[4] = 2.5L;
  eqtab.xvec[5] = 0.123456789L;
  pointstate pt;
  pt.nsuccess = 1;
  printresult(6, 873, pt, false);
  EXPECT_EQ(console(),
            " P(kbar)     T(\xA1" "C) v3abcdefg        v4        v5        v6        v7        v8\n"
            "  6.0000   600.000    0.3000       2.5  0.123457    0.6000    0.7000    0.8000\n"
            "                          v9       v10       v11       v12\n"
            "                      0.9000     1.000     1.100     1.200\n");
  // A wide table has its headings at every point; a narrow one only at the
  // first good point of the batch.
  pt.nsuccess = 2;
  printresult(6, 873, pt, false);
  EXPECT_EQ(console().find(" P(kbar)"), 0u);
  eqtab.nx = 4;
  printresult(6, 873, pt, false);
  EXPECT_EQ(console(), "  6.0000   600.000    0.3000       2.5\n");
}

TEST_F(Writers, AtLeastOneColumnPerBlock) {
  // Six activity columns on a page of 80 leave no room: one column a block.
  prefs.pagewidth = 80;
  nlna = 6;
  for (int l = 1; l <= 6; ++l) {
    lnalabel[l] = "c" + std::to_string(l);
    lnaval[l] = -l;
  }
  eqtab.nx = 4;
  eqtab.xname[3] = "x(mw)";
  eqtab.xname[4] = "x(hp)";
  eqtab.xfree[3] = eqtab.xfree[4] = true;
  eqtab.xvec[3] = 0.3L;
  eqtab.xvec[4] = 0.2L;
  pointstate pt;
  pt.nsuccess = 1;
  printresult(6, 873, pt, false);
  // the main output: the console cuts lines at the page width
  const std::string out = channel(2);
  EXPECT_NE(out.find("ln a(c6)     x(mw)\n  6.0000   600.000   -1.0000"), std::string::npos) << out;
  EXPECT_NE(out.find("-6.0000    0.3000\n                       x(hp)\n                      0.2000\n"),
            std::string::npos)
      << out;
  nlna = 0;
}

TEST_F(Writers, LineOfFailureCodesBreaksEvery79) {
  pointstate pt;
  pt.code = 2;
  for (int k = 1; k <= 200; ++k) printfailure(pt);
  EXPECT_EQ(console(), std::string(79, '2') + "\n" + std::string(79, '2') + "\n" + std::string(42, '2'));
  // a result table first ends that line
  eqtab.nx = 4;
  pt.nsuccess = 2;
  printresult(6, 873, pt, false);
  EXPECT_EQ(console().substr(0, 2), "\n ");
  EXPECT_EQ(pt.ncodes, 0);
}

TEST_F(Writers, AnAssemblageThatCannotBeCalculated) {
  // mw with mgp at variance 1: one reaction (pc = mgp) for two free
  // unknowns (T, x(mw)); mw alone has no reaction.
  const struct {
    bemvector phases;
    int16 infolevel;
    const char* console;
  } cases[] = {
      {phases({1, 3}), 1, "  cannot calculate this equilibrium (degenerate?)\n<== nothing found ==>\n"},
      {phases({1}), 1, "  cannot calculate this equilibrium (no reactions)\n<== nothing found ==>\n"},
      {phases({1, 3}), 0, "@"},
      {phases({1}), 0, "#"},
  };
  for (const auto& c : cases) {
    calcset.infolevel = c.infolevel;
    const int16 before = nassem;
    solve(c.phases);
    const std::string out = console();
    EXPECT_EQ(out.substr(out.size() - std::string(c.console).size()), c.console) << out;
    EXPECT_EQ(nassem, before);  // no point loop
  }
}

}  // namespace
}  // namespace pg::eqtest
