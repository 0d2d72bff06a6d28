// The end-member file of the least-squares run, name lookups among its
// end-members and the special end-members of a list.
#include <cmath>

#include "tests/lsq/lsq_fixture.hpp"

namespace pg::lsqtest {

namespace {

class EmFileTest : public RefitTest {
 protected:
  // Writes ds-emt.txt and reads it as readxy opens it; returns the stop.
  std::string readem(const std::string& text) {
    write("ds-emt.txt", text);
    return stopwhat([] {
      sstring suffix("emt");
      promptdatafile("ds-", suffix, "thermo", datafile, lastfilename);
      readth();
      datafile.close();
    });
  }
};

// A solid of format code 6 with no extra line: name line, pairs, exponent
// and atoms, H sd code, S sdS, V, Cp, alpha0, kappas, separator.
std::string solid(const std::string& name, const std::string& pairs = "1 1.0 10 2.0 0\n1 3") {
  return name + " SiO2\n" + pairs + "\n-900 1 1\n0.04 0.001\n2.2\n0.1 0 0 0\n1e-5\n700 4 -0.006\n--\n";
}

TEST_F(EmFileTest, FixtureEntriesAsRead) {
  ::testing::internal::CaptureStdout();
  openlog();
  ASSERT_EQ(readem(emA), "no stop");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "\nnumber of end-members =    8\n");
  EXPECT_EQ(lsq.ntda, 8);
  EXPECT_EQ(nemds, 8);
  EXPECT_EQ(dsmode, 6);
  EXPECT_EQ(dsfilename, "ds-emt.txt");
  const char* names[] = {"", "q", "cor", "ky", "and", "sill", "pa", "pb", "pc"};
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(lsq.tda[k].name, names[k]);
    EXPECT_EQ(dsname[k], names[k]);
  }
  // zz (extra code 0) is logged with its number and then replaced by and
  EXPECT_NE(logtext().find("  3)  ky\n  4)  zz\n  4)  and\n  5)  sill\n"), std::string::npos) << logtext();

  const tdrec& q = lsq.tda[1];
  EXPECT_EQ(q.formula, "SiO2");
  EXPECT_EQ(q.npairs, 2);
  EXPECT_EQ(q.comp[2].code, 10);
  EXPECT_NEAR(q.comp[2].amount, 2.0L, 1e-12L);
  EXPECT_EQ(q.actpower, 1);
  EXPECT_EQ(q.natoms, 3);
  EXPECT_NEAR(q.enthalpy, -910.80L, 1e-12L);
  EXPECT_NEAR(q.hread, -910.80L, 1e-12L);
  EXPECT_NEAR(q.sdh, 0.90L, 1e-12L);
  EXPECT_NEAR(q.sdhread, 0.90L, 1e-12L);
  EXPECT_EQ(q.extracode, 2);
  EXPECT_EQ(q.hcomment, " % H q");
  EXPECT_NEAR(q.cpd, -0.7L, 1e-12L);
  EXPECT_NEAR(q.alpha0, 6.5e-6L, 1e-20L);
  EXPECT_NEAR(q.kappa0pp, -0.0082L, 1e-12L);
  EXPECT_EQ(q.landaut, 850);
  EXPECT_NEAR(q.smax, 0.005L, 1e-12L);
  EXPECT_NEAR(q.vmax, 0.119L, 1e-12L);
  EXPECT_EQ(q.sffac, 1);
  // theta = round(10636/(1000 S/natoms + 6.44)): q 10636/20.27333 = 524.63;
  // ky 10636/(83.2/8 + 6.44) = 631.59
  EXPECT_EQ(q.theta, 525);
  EXPECT_EQ(lsq.tda[3].theta, 632);
  EXPECT_EQ(lsq.tda[3].scomment, " x");
  EXPECT_EQ(lsq.tda[3].formula, "Al2SiO5");
  const tdrec& cor = lsq.tda[2];
  EXPECT_EQ(cor.hcomment, " {from calorimetry}");
  EXPECT_NEAR(cor.sds, 0.001L * 0.0509L, 1e-18L);  // sd(S) 0 becomes a thousandth of S
  EXPECT_EQ(cor.smax, -1);               // no Landau line
  EXPECT_EQ(cor.vmax, -1);
  EXPECT_NEAR(lsq.tda[4].enthalpy, -2588.60L, 1e-12L);  // and, in the slot zz left
  EXPECT_EQ(lsq.tda[4].sdh, 100);
}

TEST_F(EmFileTest, LayoutsOfTheEntries) {
  // A liquid under a new form has four compressibility numbers and no theta;
  // a line of four words takes words 2 and 3 as formula, of one word none;
  // the composition may run over several lines.
  const std::string liquid =
      "qL silica liquid form\n1 1.0 10 2.0\n0 2 3\n-900 1 1\n0.05 -1\n2.3\n0.08 0 0 0\n0\n"
      "220 9 -0.04 0.01 liquid comment\n--\n";
  ASSERT_EQ(readem("6\n\n" + liquid + "one\n4 1.0\n0\n3\n5\n-10 1 1\n0.01 0\n1\n0 0 0 0\n0\n0 0 0\n--\n*\n"),
            "no stop");
  const tdrec& l = lsq.tda[1];
  EXPECT_EQ(l.formula, "silica liquid");
  EXPECT_EQ(l.kappa0, 220);
  EXPECT_NEAR(l.dkappa0dt, 0.01L, 1e-12L);
  EXPECT_EQ(l.theta, 0);
  EXPECT_EQ(l.kappacomment, " liquid comment");
  EXPECT_NEAR(l.sds, 0.001L * 0.05L, 1e-18L);  // a negative sd(S) likewise
  const tdrec& one = lsq.tda[2];
  EXPECT_EQ(one.formula, "");
  EXPECT_EQ(one.npairs, 1);
  EXPECT_EQ(one.comp[1].code, 4);
  EXPECT_EQ(one.actpower, 3);
  EXPECT_EQ(one.natoms, 5);
  EXPECT_EQ(one.dkappa0dt, 0);
  // theta = 10636/(1000 x 0.01/5 + 6.44) = 1260.19
  EXPECT_EQ(one.theta, 1260);

  // Format code 3: theta = 1586 - 55520 (Cp298 - alpha0^2 kappa0 V 298.15)/natoms,
  // with Cp298 = 1 kJ/K and one atom far below 10: held at 10.
  ASSERT_EQ(readem("3\n\nbig X\n1 1 0 1 1\n-1 1 1\n0.1 0\n1\n1 0 0 0\n0\n100 4 -0.04\n--\n*\n"), "no stop");
  EXPECT_EQ(lsq.tda[1].theta, 10);

  // The old forms: code 2 reads three expansions with a comment; code 1 reads
  // alpha1, alpha2, kappa, K', dK/dT as numbers and, with extra code 1, the
  // rest of that line as the extra comment.
  ASSERT_EQ(readem("2\n\nold O\n10 1 0 1 1\n-1 1 1\n0.1 0\n1\n1 0 0 0\n"
                   "1e-5 2e-9 3 expansion\n1000 4 -0.1 bulk\n--\n*\n"),
            "no stop");
  EXPECT_EQ(lsq.tda[1].alpha3, 3);
  EXPECT_EQ(lsq.tda[1].alphacomment, " expansion");
  EXPECT_EQ(lsq.tda[1].kappacomment, " bulk");
  EXPECT_NEAR(lsq.tda[1].dkappadT, -0.1L, 1e-12L);
  ASSERT_EQ(readem("1\n\nolder O\n10 1 0 1 1\n-1 1 1\n0.1 0\n1\n1 0 0 0\n1e-5 2e-9 1000 4 -0.1 extra\n--\n*\n"),
            "no stop");
  EXPECT_NEAR(lsq.tda[1].alpha2, 2e-9L, 1e-22L);
  EXPECT_EQ(lsq.tda[1].kappa, 1000);
  EXPECT_EQ(lsq.tda[1].extracomment, " extra");
  EXPECT_EQ(lsq.tda[1].alphacomment, "");
}

TEST_F(EmFileTest, ExtraLines) {
  const std::string bw =
      "bw X\n1 1 0 1 1\n-1 1 4\n0.1 0\n1\n1 0 0 0\n1e-5\n100 4 -0.04\n10 0.1 6 0.2 1 0.5 bw\n--\n";
  const std::string aq = "aq X\n1 1 0 1 1\n-1 1 3\n0.1 0\n1\n1 0 0 0\n1e-5\n100 4 -0.04\n0.7 aq\n--\n";
  ASSERT_EQ(readem("6\n\n" + bw + aq + "*\n"), "no stop");
  const tdrec& b = lsq.tda[1];
  EXPECT_EQ(b.sfdh, 10);
  EXPECT_NEAR(b.sfwv, 0.2L, 1e-12L);
  EXPECT_EQ(b.sfn, 1);
  EXPECT_NEAR(b.sffac, 0.5L, 1e-12L);
  EXPECT_EQ(b.extracomment, " bw");
  EXPECT_EQ(b.smax, -1);
  EXPECT_NEAR(lsq.tda[2].aqcp, 0.7L, 1e-12L);
  EXPECT_EQ(lsq.tda[2].sffac, 1);
}

TEST_F(EmFileTest, StopsNamingTheTableAndEntry) {
  std::string many = "6\n\n";
  for (int k = 1; k <= 301; ++k) many += solid("e" + std::to_string(k));
  struct row {
    std::string file, stop;
  } rows[] = {
      {many + "*\n", "readth : too many end-members : more than 300 (max = 300)"},
      {"6\n\n*\n", "readth : no end-members in ds-emt.txt"},
      {"6\n\n" + solid("nine", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0\n1 9") + "*\n",
       "readth : more than 8 composition pairs in formula of nine"},
      {"6\n\n" + solid("odd", "20 1 0\n1 1") + "*\n", "readth : element code 20 not in 1 to 19 in formula of odd"},
      {"6\n\n" + edit(solid("w"), "-900 1 1", "-900 x 1") + "*\n", "Runtime error 106"},
      {"6\n\n" + solid("cut").substr(0, 30), "Runtime error 100"},
  };
  for (const row& r : rows) EXPECT_EQ(readem(r.file), r.stop) << r.file.substr(0, 60);
  // 300 entries fill the table
  std::string full = "6\n\n";
  for (int k = 1; k <= 300; ++k) full += solid("e" + std::to_string(k));
  EXPECT_EQ(readem(full + "*\n"), "no stop");
  EXPECT_EQ(lsq.ntda, 300);
  EXPECT_EQ(lsq.tda[300].name, "e300");
}

TEST_F(EmFileTest, NamesAndSpecialPositions) {
  nemds = 0;
  for (const char* n : {"H2O", "crd", "q", "crd", "CO2", "fcrd", "O2", "S2"}) dsname[++nemds] = n;
  EXPECT_EQ(posinphname("crd", true), 2);  // a name given twice: the first
  EXPECT_EQ(posinphname(" q ", false), 3);
  EXPECT_EQ(posinphname("Q", false), 0);  // case counts
  EXPECT_EQ(stopof([] { posinphname("kyy", true); }), "posinphname : kyy is not an end-member name");

  // list positions, not end-member numbers; entries not above 0 are skipped
  const int16 list[] = {0, 3, 0, 8, 7, 6, 5, 1, 4};
  setspecialems(list, 8);
  EXPECT_EQ(is2, 3);
  EXPECT_EQ(io2, 4);
  EXPECT_EQ(ifcrd, 5);
  EXPECT_EQ(ico2, 6);
  EXPECT_EQ(ih2o, 7);
  EXPECT_EQ(icrd, 8);
  setspecialems(list, 2);
  EXPECT_EQ(ih2o + icrd + ico2 + ifcrd + io2, 0);
  EXPECT_EQ(is2, 0);
}

}  // namespace

}  // namespace pg::lsqtest
