// The inputs of the least-squares run: the experiments file with its
// calorimetry rows, and the stops of the readers.
#include <algorithm>
#include <cmath>

#include "tests/lsq/lsq_fixture.hpp"

namespace pg::lsqtest {

namespace {

using XpFileTest = RefitTest;

// Heat contents 298.15 K to T (kJ), worked independently:
// b (T^2 - 298.15^2)/2 + a (T - 298.15) - c (1/T - 1/298.15) + 2 d (sqrt T - sqrt 298.15),
// plus for q the Landau part: above Tc 2 Smax Tc/3 (= 2.833333 at 975 K),
// below it Tc Smax ((Q^3 - Q0^3)/3 - (Q - Q0)), Q0 = sqrt(1 - 298.15/Tc), Q = sqrt(1 - T/Tc).
constexpr real hky975 = 117.638529L, hcor975 = 75.006530L, hq975 = 46.994345L;

TEST_F(XpFileTest, HeatContents) {
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(readinputs(xpA), "no stop");
  ::testing::internal::GetCapturedStdout();
  const tdrec &q = lsq.tda[1], &cor = lsq.tda[2], &ky = lsq.tda[3];
  EXPECT_NEAR(heatcontent(ky, 975), hky975, 1e-6L);
  EXPECT_NEAR(heatcontent(cor, 975), hcor975, 1e-6L);
  EXPECT_NEAR(heatcontent(q, 975), hq975, 1e-6L);
  EXPECT_NEAR(heatcontent(q, 700), 25.873024L, 1e-6L);
  tdrec plain = q;
  plain.smax = -1;  // without the Landau part
  EXPECT_NEAR(heatcontent(q, 700) - heatcontent(plain, 700), 1.003017L, 1e-6L);
  EXPECT_NEAR(heatcontent(q, 975) - heatcontent(plain, 975), 2 * 0.005L * 850 / 3, 1e-12L);
  EXPECT_NEAR(heatcontent(ky, 298.15L), 0, 1e-12L);
}

TEST_F(XpFileTest, CalorimetryRowsAndRecordsAsRead) {
  ::testing::internal::CaptureStdout();
  openlog();
  ASSERT_EQ(readinputs(xpA), "no stop");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nnumber of end-members =    8\n"
            " 1)  ky = and  (ky-and pair )\n 2)  and = sill  (and-sill )\n 3)  ky = sill  (not used )\n"
            " 4)  pa = pc  (pa in pp )\n 5)  pb = pc  (pb in pp )\n");
  const std::string log = logtext();
  EXPECT_NE(log.find("reading oxide calorimetry\n  7)  ky = cor + q\n  8)  and = cor + q\n  8)  sill = cor + q\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("  6)  equil: pp pc   (pp loop)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("equilibrium: pp pc   (pp loop), involving next 2 reactions:\n 6)  pa = pc\n 7)  pb = pc\n"),
            std::string::npos);

  EXPECT_EQ(lsq.ncalrows, 6);
  EXPECT_EQ(lsq.nxprow0, 8);
  EXPECT_EQ(lsq.nexp, 7);
  EXPECT_EQ(lsq.nrows, 15);
  EXPECT_EQ(lsq.nrowsmax, 15);
  EXPECT_EQ(nph, 5);  // four working records and pp
  EXPECT_EQ(lsq.lsqphname[5], "pp");
  EXPECT_EQ(prec1[1].name, "blah");
  // direct rows: q, cor, ky, pa, pb, pc as read
  const int16 direct[] = {0, 1, 2, 3, 6, 7, 8};
  for (int16 r = 1; r <= 6; ++r) {
    EXPECT_EQ(lsq.y[r], lsq.tda[direct[r]].enthalpy) << r;
    EXPECT_EQ(lsq.sdy[r], lsq.tda[direct[r]].sdh) << r;
    EXPECT_EQ(lsq.x[r][direct[r]], 1);
    EXPECT_TRUE(lsq.b[r][direct[r]]);
    int16 members = 0;
    for (int k = 1; k <= maxntp; ++k) members = static_cast<int16>(members + lsq.b[r][k]);
    EXPECT_EQ(members, 1);
  }
  // oxide rows: -11.30 - H(ky) + H(cor) + H(q) = -6.937654 brought to 298.15 K;
  // sill at 298 K as measured; the coefficients with their sign turned
  EXPECT_NEAR(lsq.y[7], -11.30L - hky975 + hcor975 + hq975, 2e-6L);
  EXPECT_NEAR(lsq.sdy[7], 1.10L, 1e-15L);
  EXPECT_EQ(lsq.x[7][3], 1);
  EXPECT_EQ(lsq.x[7][2], -1);
  EXPECT_EQ(lsq.x[7][1], -1);
  EXPECT_NEAR(lsq.y[8], 0.70L, 1e-15L);
  EXPECT_EQ(lsq.x[8][5], 1);
  EXPECT_FALSE(lsq.b[8][3]);
  EXPECT_FALSE(lsq.oxcal[2].used);
  // and (code 2): read and brought to 298.15 K, H(and, 975 K) = 116.287047, but no row
  EXPECT_NEAR(lsq.oxcal[2].h298, -10.00L - 116.287047L + hcor975 + hq975, 2e-6L);

  const xprec& e1 = lsq.xp[1];
  EXPECT_TRUE(e1.used);
  EXPECT_EQ(e1.varcode, 1);
  EXPECT_EQ(e1.nr, 2);
  EXPECT_EQ(e1.rem[1], 3);
  EXPECT_EQ(e1.rem[2], 4);
  EXPECT_EQ(e1.rcoef[1], -1);
  EXPECT_EQ(e1.label, "ky-and pair ");
  EXPECT_EQ(e1.xptext, "ky = and");
  EXPECT_EQ(e1.nbr, 4);
  EXPECT_EQ(e1.br[3].tk, 650 + 273);
  EXPECT_TRUE(e1.br[4].used);
  EXPECT_FALSE(e1.br[3].used);
  EXPECT_EQ(e1.br[2].a[2], 1);

  const xprec& e3 = lsq.xp[3];  // code 2: read, not used; its code-2 bracket dropped
  EXPECT_FALSE(e3.used);
  EXPECT_EQ(e3.nbr, 2);
  EXPECT_EQ(e3.br[2].tk, 570 + 273);
  EXPECT_FALSE(e3.br[2].used);

  const xprec& e4 = lsq.xp[4];  // pp on the activity line of pa
  EXPECT_EQ(e4.nlist, 3);
  EXPECT_EQ(e4.kind[1], emkind::firstofss);
  EXPECT_EQ(e4.kind[2], emkind::otherofss);
  EXPECT_EQ(e4.emname[2], "pb");
  EXPECT_EQ(e4.emphase[1], 5);
  EXPECT_EQ(e4.rpos[1], 1);
  EXPECT_EQ(e4.rpos[2], 3);
  EXPECT_EQ(e4.label, "pa in pp ");
  EXPECT_NEAR(e4.rfac, 2, 0);
  EXPECT_NEAR(e4.br[1].xyz[1], 0.56L, 1e-15L);
  EXPECT_NEAR(e4.br[2].xyz[1], 0.52L, 1e-15L);
  EXPECT_EQ(e4.br[1].a[1], -1);
  EXPECT_EQ(e4.br[1].a[2], -2);

  // 6 and 7: one equilibrium of two reactions sharing list and brackets;
  // no compositions on the bracket lines: pp's starting value 0.5
  for (int16 s : {6, 7}) {
    const xprec& e = lsq.xp[s];
    EXPECT_TRUE(e.multi);
    EXPECT_EQ(e.ireac, s - 5);
    EXPECT_EQ(e.nreac, 2);
    EXPECT_TRUE(e.noxyz);
    EXPECT_EQ(e.label, "pp loop");
    EXPECT_EQ(e.nlist, 3);
    EXPECT_EQ(e.emname[3], "pc");
    EXPECT_EQ(e.nbr, 2);
    EXPECT_EQ(e.br[2].tk, 660 + 273);
    EXPECT_EQ(e.br[1].xyz[1], 0.5L);
    EXPECT_EQ(e.rpos[2], 3);
  }
  EXPECT_TRUE(lsq.xp[6].unknowncomps);
  EXPECT_EQ(lsq.xp[6].rem[1], 6);  // pa
  EXPECT_EQ(lsq.xp[7].rem[1], 7);  // pb
  EXPECT_EQ(lsq.xp[7].xptext, "pb = pc");
}

TEST_F(XpFileTest, StopsOfTheReaders) {
  // 270 bracket lines an experiment holds; a line switched off (code 2) is
  // read and dropped, and does not count.
  std::string brackets270 = "0 3.0 460 0\n";
  for (int k = 2; k <= 270; ++k) brackets270 += (k % 2 ? "0 3.0 460 0\n" : "1 3.0 500 0\n");
  const std::string brackets271 = brackets270 + "0 3.0 460 0\n";
  std::string oxcal201;
  for (int k = 1; k <= 201; ++k) oxcal201 += "1 q\n1 0 1 298\n";
  const std::string b4 = "0 8.0 480 0 0.56\n";
  // The 271st bracket line of experiment 1 stands 270 lines after its first;
  // the stop names it.
  const std::size_t firstbracket = xpA.find("0 3.0 460 0\n1 3.0 500 0\n");
  const long line271 = 1 + std::count(xpA.begin(), xpA.begin() + static_cast<long>(firstbracket), '\n') + 270;
  struct row {
    std::string xp, stop;
  } rows[] = {
      {edit(xpA, "1 ky and univariant", "1 ky and show"), "readrc : not recognised \"show\""},
      {edit(xpA, "1 pp pc univariant unknowncomps", "1 pp pc unknowncomps"), "readxy : need univariant keyword"},
      {edit(xpA, "pp 1 pa in pp", "qq 1 pa in pp"), "reading activity : name, qq, not recognised 1"},
      {edit(xpA, b4, "0 8.0 480 0\n"), "readxy : not enough info 1"},
      {edit(xpA, "1 1 ky-and pair", "1 0 ky-and pair"), "readxy : not enough info 2"},
      {edit(xpA, "pb pc\n", "pa zz\n"), "readrc : not recognised \"zz\" 1"},
      {edit(xpA, "1 ky cor q", "1 kyy cor q"), "posinphname : kyy is not an end-member name"},
      {edit(xpA, "1 3.0 500 0", "x 3.0 500 0"), "getinteger : expecting an integer (1); got: x - reading br code"},
      {edit(xpA, "0 3.0 460 0\n1 3.0 500 0\n0 5.0 650 0\n1 5.0 700 0\n", brackets271),
       "readxy : ds-xpr.txt line " + std::to_string(line271) + ": too many bracket lines in one experiment : 271 (max = 270)"},
      {edit(xpA, "0 3.0 460 0\n1 3.0 500 0\n0 5.0 650 0\n1 5.0 700 0\n", brackets270 + "2 3.0 460 0\n"),
       "no stop"},
      {edit(xpA, "-1 1 1.0\n1 1 ky-and", "-1 x 1.0\n1 1 ky-and"), "Runtime error 106"},
      // capacities
      {edit(xpA, "1 ky cor q", "1 ky cor q q q q q q q q q q q q q q"),
       "readxy : more than 15 end-members in oxide-calorimetry datum 1"},
      {oxcal201 + "0\n0\n", "readxy : too many oxide-calorimetry data (at most 200): q"},
      {edit(xpA, "pb pc\n-1 1\n", "pb pc pa pb pc pa pb pc pa pb pc pa pb pc pa pb\n"),
       "readxy : more than 15 names in a reaction of experiment 6"},
      {edit(xpA, "1 pp pc univariant", "1 pp q cor ky and sill pa pb pc q cor ky and sill pa univariant"),
       "readxy : more than 15 end-members in the list of experiment 6 at pa"},
      // a name missing from the phase on its activity word; activities not above 0
      {edit(xpA, "pp 1 pa in pp", "1 pp pa in pp"), "readxy : pc not recognised in pp"},
      {edit(xpA, "1 1 ky-and pair", "-0.5 1 ky-and pair"),
       "reading activity : activity -0.5 of ky in experiment 1 must be above 0"},
      {edit(edit(xpA, "1 1 ky-and pair", "1 0 ky-and pair"), "0 3.0 460 0\n", "0 3.0 460 0 0\n"),
       "readxy : activity 0 of and in experiment 1 must be above 0"},
      {edit(xpA, "2 1.0 pp loop", "0 1.0 pp loop"), "readxy : experiment 6 needs at least one reaction"},
  };
  for (const row& r : rows) EXPECT_EQ(readinputs(r.xp), r.stop) << r.stop;

  // five solution phases: pp and four of its copies
  std::string ax5 = axA.substr(0, axA.size() - 2);
  for (const char* name : {"p2", "p3", "p4", "p5"}) ax5 += edit(axA.substr(0, axA.size() - 2), "pp", name);
  EXPECT_EQ(readinputs(edit(xpA, "1 pp pc univariant", "1 pp p2 p3 p4 p5 univariant"), emA, ax5 + "*\n"),
            "readxy : more than 4 solution phases in experiment 6 at p5");

  // The a-x file of the run holds 76 solution phases (the table's 80 less
  // the 4 working records of an experiment's phases): the 77th is named at
  // its line, 10 lines a phase.
  const std::string one = axA.substr(0, axA.size() - 2);
  std::string ax76 = one;
  for (int k = 2; k <= 76; ++k) ax76 += edit(one, "pp", "p" + std::to_string(k));
  EXPECT_EQ(readinputs(xpA, emA, ax76 + "*\n"), "no stop");
  const std::string ax77 = ax76 + edit(one, "pp", "p77");
  EXPECT_EQ(readinputs(xpA, emA, ax77 + "*\n"), "readxy : ds-axr.txt line 761: too many solution phases : 77 (max = 76)");

  // 270 brackets fill the table
  ASSERT_EQ(readinputs(edit(xpA, "0 3.0 460 0\n1 3.0 500 0\n0 5.0 650 0\n1 5.0 700 0\n", brackets270)),
            "no stop");
  EXPECT_EQ(lsq.xp[1].nbr, 270);
}

// The rows of the fit are one per direct calorimetry datum (emA: q, cor, ky,
// pa, pb, pc; and, sill and zz have sd 100), one per used oxide-calorimetry
// datum (oxcalA: the two of code 1) and one per equilibrium, 1200 in all:
// 6 + 2 + 1192 fill them, one equilibrium more is 1201 rows, and a record
// past the 1200th stops as it is met.
TEST_F(XpFileTest, RowsOfTheFitAtCapacity) {
  const std::string one = "1 and sill univariant\n-1 1 1.0\n1 1 and-sill\n0 3.0 390 0\n1 3.0 440 0\n-1\n";
  auto records = [&](int n, const std::string& last = "") {
    std::string xp = oxcalA;
    for (int k = 1; k <= n; ++k) xp += one;
    return xp + last + "0\n";
  };
  ASSERT_EQ(readinputs(records(1192)), "no stop");
  EXPECT_EQ(lsq.nrows, 1200);
  EXPECT_EQ(readinputs(records(1193)), "readxy : too much data : 1201 rows (max = 1200)");
  EXPECT_EQ(readinputs(records(1201)), "readxy : too many equilibria : more than 1200 (max = 1200)");
  // two reactions of one record that would pass the 1200th: 1199 + 2
  EXPECT_EQ(readinputs(records(1199, xp6to7)), "readxy : too many equilibria : 1201 (max = 1200)");
}

// A coefficient line holds one whole number per name of its names line (and,
// for an experiment of end-members, rfac after them), all on that line: any
// other count stops the reading at that line, which standard error names
// with what it belongs to. In xpA experiment 1 has its names on line 8 and
// coefficients on 9; experiment 6 its reaction lines on 44 and 46 and their
// coefficients on 45 and 47, the brackets from 48.
TEST_F(XpFileTest, CoefficientLineHoldsOneNumberPerName) {
  struct row {
    const char *from, *to;
    int line;              // the coefficient line named
    const char *counted;   // what it holds and should hold
    const char *holds;     // what the line belongs to
  } rows[] = {
      // experiment of end-members: the factor left out, a number over, a name too many or too few
      {"-1 1 1.0\n", "-1 1\n", 9, "2 values for 2 names on line 8 and rfac", "experiment 1"},
      {"-1 1 1.0\n", "-1 1 1.0 2\n", 9, "4 values for 2 names on line 8 and rfac", "experiment 1"},
      {"1 ky and univariant", "1 ky and sill univariant", 9, "3 values for 3 names on line 8 and rfac",
       "experiment 1"},
      {"1 ky and univariant", "1 ky univariant", 9, "3 values for 1 name on line 8 and rfac", "experiment 1"},
      // the words after a comment do not count
      {"-1 1 1.0\n", "-1 1 % 1.0\n", 9, "2 values for 2 names on line 8 and rfac", "experiment 1"},
      // reaction lines: a coefficient short or over, a name too many or too few, the line left out
      {"pa pc\n-1 1\n", "pa pc\n-1\n", 45, "1 value for 2 names on line 44", "reaction 1 of experiment 6"},
      {"pb pc\n-1 1\n", "pb pc\n-1 1 0\n", 47, "3 values for 2 names on line 46", "reaction 2 of experiment 6"},
      {"pa pc\n", "pa pb pc\n", 45, "2 values for 3 names on line 44", "reaction 1 of experiment 6"},
      {"pb pc\n", "pb\n", 47, "2 values for 1 name on line 46", "reaction 2 of experiment 6"},
      {"pb pc\n-1 1\n", "pb pc\n", 47, "4 values for 2 names on line 46", "reaction 2 of experiment 6"},
  };
  for (const row& r : rows) {
    ::testing::internal::CaptureStderr();
    const std::string stop = readinputs(edit(xpA, r.from, r.to));
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string message = std::string("the coefficient line holds ") + r.counted;
    EXPECT_EQ(stop, "readxy : " + message) << r.to;
    EXPECT_EQ(err, "ds-xpr.txt line " + std::to_string(r.line) + ": " + message + " (" + r.holds + ")\n") << r.to;
  }

  // a number that is not whole, on a line of the right count, is a number that cannot be read
  EXPECT_EQ(readinputs(edit(xpA, "pb pc\n-1 1\n", "pb pc\n-1 1.5\n")), "Runtime error 106");

  // blank and comment lines before a coefficient line are passed over, a comment after its numbers is no value
  ASSERT_EQ(readinputs(edit(edit(xpA, "-1 1 1.0\n1 1 ky-and", "\n% ky to and\n-1 1 1.0 % ky = and\n1 1 ky-and"),
                            "pa pc\n-1 1\n", "pa pc\n\n1 -1 % pc = pa\n")),
            "no stop");
  EXPECT_EQ(lsq.xp[1].rcoef[1], -1);
  EXPECT_EQ(lsq.xp[1].rcoef[2], 1);
  EXPECT_EQ(lsq.xp[1].rfac, 1);
  EXPECT_EQ(lsq.xp[1].label, "ky-and pair ");
  EXPECT_EQ(lsq.xp[1].nbr, 4);
  EXPECT_EQ(lsq.xp[6].rcoef[1], 1);
  EXPECT_EQ(lsq.xp[6].rcoef[2], -1);
  EXPECT_EQ(lsq.xp[7].xptext, "pb = pc");
  EXPECT_EQ(lsq.xp[7].nbr, 2);
}

// A bracket line holds code, P, T, x(CO2), then the compositions and
// activities its list takes; a word more stops the reading at that line as
// a word fewer does ("not enough info"), standard error naming it. In xpA
// the brackets of experiment 1 stand on lines 11 to 14, experiment 3's on
// 26 to 28, experiment 4's (one composition of pp) on 33 and 34 and those
// of experiments 6 and 7 (compositions unknown, may be left out) on 48 and 49.
TEST_F(XpFileTest, BracketLineWithAWordTooManyStops) {
  struct row {
    std::string xp;
    int line;
    const char* counted;  // words held, words read
    const char* holds;
  } rows[] = {
      {edit(xpA, "0 5.0 650 0\n", "0 5.0 1 000 0\n"), 13, "5 words for 4", "experiment 1"},  // 1000 as "1 000"
      {edit(xpA, "1 3.0 500 0\n", "1 3.0 500 0 reversed\n"), 12, "5 words for 4", "experiment 1"},
      {edit(edit(xpA, "1 1 ky-and pair", "1 0 ky-and pair"), "0 3.0 460 0\n", "0 3.0 460 0 0.5 0.5\n"), 11,
       "6 words for 5", "experiment 1"},  // one activity given per bracket
      {edit(xpA, "2 6.0 600 0\n", "2 6.0 600 0 1\n"), 27, "5 words for 4", "experiment 3"},  // read, then dropped
      {edit(xpA, "0 8.0 480 0 0.56\n", "0 8.0 480 0 0.56 0.44\n"), 33, "6 words for 5", "experiment 4"},
      {edit(xpA, "0 8.0 600 0\n", "0 8.0 600 0 0.5 0.5\n"), 48, "6 words for 5", "experiment 6"},
  };
  for (const row& r : rows) {
    ::testing::internal::CaptureStderr();
    const std::string stop = readinputs(r.xp);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string message = std::string("the bracket line holds ") + r.counted +
                                " (code, P, T, x(CO2), compositions, activities)";
    EXPECT_EQ(stop, "readxy : " + message) << r.line;
    EXPECT_EQ(err, "ds-xpr.txt line " + std::to_string(r.line) + ": " + message + " (" + r.holds + ")\n");
  }
  // the words the line takes, and a comment after them, read as before
  ASSERT_EQ(readinputs(edit(edit(xpA, "0 8.0 600 0\n", "0 8.0 600 0 0.4\n"), "1 3.0 500 0\n",
                            "1 3.0 500 0 % reversed\n")),
            "no stop");
  EXPECT_EQ(lsq.xp[6].br[1].xyz[1], 0.4L);
  EXPECT_EQ(lsq.xp[1].nbr, 4);
}

// A reaction must balance every element exactly by the end-member file's
// compositions, each amount as what it stands for (ky, and Al2SiO5; cor
// Al2O3; q SiO2; pa, pb, pc MgSiO3; k3 one third of ky written to four
// decimals, so 1/3, 2/3 and 5/3; zq Si 0.3340 O 0.6680 and zh Si 0.4995 O
// 0.9990, taken as written: 167/500 and 999/2000 of q). What is left over,
// products less reactants, is worked by hand from those fractions;
// coefficients that leave no end-member in the reaction cancel. The stop names the coefficient line: experiment 1's
// on line 9, experiment 6's reaction lines' on 45 and 47, the oxide-calorimetry
// data's on 2 and 4.
TEST_F(XpFileTest, ReactionsMustBalance) {
  const std::string em =
      edit(emA, "*\n",
           "k3 Al2SiO5/3\n1 0.3333 3 0.6667 10 1.6667 0\n1 3\n-864.3 100 1\n0.028 0\n1.47\n0 0 0 0\n0\n"
           "0 0 0\n--\n"
           "zq X\n1 0.3340 10 0.6680 0\n1 1\n-304.0 100 1\n0.014 0\n0.76\n0 0 0 0\n0\n0 0 0\n--\n"
           "zh X\n1 0.4995 10 0.9990 0\n1 1\n-454.9 100 1\n0.021 0\n1.13\n0 0 0 0\n0\n0 0 0\n--\n*\n");
  const char* ky = "1 ky and univariant\n-1 1 1.0\n";
  struct row {
    const char *from, *to;
    int line;            // the coefficient line named, 0 when read
    const char* fault;   // what the stop says after the coefficients
    const char* holds;   // what the line belongs to
  } rows[] = {
      // balanced: ky = cor + q; ky = 3 k3 to the rounding of k3's four decimals
      {ky, "1 ky cor q univariant\n-1 1 1 1.0\n1 1 1 ", 0, "", ""},
      {ky, "1 ky k3 univariant\n-1 3 1.0\n", 0, "", ""},
      // an experiment of end-members: a sign slip, a coefficient doubled, one a third short
      {ky, "1 ky and univariant\n1 1 1.0\n", 9,
       "1 1 of ky and do not balance: products less reactants leave Al +4, Si +2, O +10", "experiment 1"},
      {ky, "1 ky and univariant\n-1 2 1.0\n", 9,
       "-1 2 of ky and do not balance: products less reactants leave Al +2, Si +1, O +5", "experiment 1"},
      {ky, "1 ky k3 univariant\n-1 2 1.0\n", 9,
       "-1 2 of ky k3 do not balance: products less reactants leave Al -0.667, Si -0.333, O -1.667", "experiment 1"},
      // k3 is a third: 10000 k3 - 3333 ky leaves a third of ky (as written,
      // 0.3333 ... would have balanced)
      {ky, "1 ky k3 univariant\n-3333 10000 1.0\n", 9,
       "-3333 10000 of ky k3 do not balance: products less reactants leave Al +0.667, Si +0.333, O +1.667",
       "experiment 1"},
      // zq and zh as written: 500 zq = 167 q and 2000 zh = 999 q balance;
      // the simple ratios that a third or a half would give do not
      {ky, "1 q zq univariant\n-167 500 1.0\n", 0, "", ""},
      {ky, "1 q zq univariant\n-1 3 1.0\n", 9,
       "-1 3 of q zq do not balance: products less reactants leave Si +0.002, O +0.004", "experiment 1"},
      {ky, "1 q zh univariant\n-999 2000 1.0\n", 0, "", ""},
      {ky, "1 q zh univariant\n-1 2 1.0\n", 9,
       "-1 2 of q zh do not balance: products less reactants leave Si -0.001, O -0.002", "experiment 1"},
      // reaction lines: a coefficient doubled, a coefficient 0, cancelling
      {"pa pc\n-1 1\n", "pa pc\n-1 2\n", 45,
       "-1 2 of pa pc do not balance: products less reactants leave Mg +1, Si +1, O +3", "reaction 1 of experiment 6"},
      {"pb pc\n-1 1\n", "pb pc\n0 1\n", 47,
       "0 1 of pb pc do not balance: products less reactants leave Mg +1, Si +1, O +3", "reaction 2 of experiment 6"},
      {"pa pc\n-1 1\n", "pa pc\n0 0\n", 45, "0 0 of pa pc cancel: they make no reaction", "reaction 1 of experiment 6"},
      {"pb pc\n-1 1\n", "pb pb\n-1 1\n", 47, "-1 1 of pb pb cancel: they make no reaction", "reaction 2 of experiment 6"},
      // a name twice that still leaves a reaction: pb + pb = 2 pc
      {"pb pc\n-1 1\n", "pb pb pc\n-1 -1 2\n", 0, "", ""},
      // oxide calorimetry, used (code 1) or not (code 2): a sign slip, a
      // coefficient doubled; one end-member alone is its enthalpy of formation
      {"-1 1 1  -11.30", "-1 1 -1  -11.30", 2,
       "-1 1 -1 of ky cor q do not balance: products less reactants leave Si -2, O -4", "oxide-calorimetry datum 1"},
      {"-1 1 1  -10.00", "-1 2 1  -10.00", 4,
       "-1 2 1 of and cor q do not balance: products less reactants leave Al +2, O +3", "oxide-calorimetry datum 2"},
      {"1 sill cor q\n-1 1 1  0.70", "1 sill\n-1  -2585.70", 0, "", ""},
  };
  for (const row& r : rows) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const std::string stop = readinputs(edit(xpA, r.from, r.to), em);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    if (r.line == 0) {
      EXPECT_EQ(stop, "no stop") << r.to;
      continue;
    }
    const std::string message = std::string("the coefficients ") + r.fault;
    EXPECT_EQ(stop, "readxy : " + message) << r.to;
    EXPECT_EQ(err, "ds-xpr.txt line " + std::to_string(r.line) + ": " + message + " (" + r.holds + ")\n") << r.to;
  }
}

// An enthalpy to be fitted (sd 100: and, sill, with H on lines 47 and 57 of
// emA) must have a coefficient in some row: a used experiment or a used
// oxide-calorimetry datum. In xpA, ky = and and and = sill are experiments
// 1 and 2; sill = cor + q is the used datum 3, and = cor + q the datum 2 not used.
TEST_F(XpFileTest, EveryFreeEnthalpyInARow) {
  const std::string off1 = edit(xpA, "1 ky and univariant", "2 ky and univariant");
  const std::string off12 = edit(off1, "1 and sill univariant", "2 and sill univariant");
  const std::string zero =
      edit(edit(off12, "2 ky and univariant\n-1 1 1.0\n1 1 ky", "1 ky and cor q univariant\n-1 0 1 1 1.0\n1 1 1 1 ky"),
           "1 sill cor q", "2 sill cor q");
  const std::string cure =
      " in an experiment or an oxide-calorimetry datum, or give it an sd(H) below 99 to keep its value";
  const std::string and47 = "dorefit : and (ds-emr.txt line 47)";
  struct row {
    const std::string xp;
    std::string stop;
  } rows[] = {
      {xpA, "no stop"},
      {off1, "no stop"},  // and still in experiment 2
      // and only in the datum not used; sill in datum 3
      {off12, and47 + " is to be fitted (sd(H) 99 or more), but no datum uses it: name it" + cure},
      // and with the coefficient 0 in ky = cor + q, the datum of sill not used either
      {zero, and47 + ", sill (ds-emr.txt line 57) are to be fitted (sd(H) 99 or more), but no datum uses them: "
                     "name each" + cure},
  };
  for (const row& r : rows) {
    ::testing::internal::CaptureStdout();
    const std::string read = readinputs(r.xp);
    const std::string stop = stopof(checkfreeenthalpies);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(read, "no stop");
    EXPECT_EQ(stop, r.stop);
  }
}

// Two slips on an experiment's first lines stop naming their own line: a
// phase named twice on the header (line 42 of xpA), and a count of reactions
// (line 43) one over, so that the bracket line 48 is read as reaction 3's names.
TEST_F(XpFileTest, StopsNameTheSlipsLine) {
  struct row {
    const char *from, *to, *stop, *err;
  } rows[] = {
      {"1 pp pc univariant", "1 pp pc pp univariant", "readxy : the phase pp is named twice",
       "ds-xpr.txt line 42: the phase pp is named twice (experiment 6)\n"},
      {"2 1.0 pp loop", "3 1.0 pp loop",
       "readxy : 3 reactions, but line 48, read as the names of reaction 3, is a bracket line",
       "ds-xpr.txt line 43: 3 reactions, but line 48, read as the names of reaction 3, is a bracket line "
       "(experiment 6)\n"},
  };
  for (const row& r : rows) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(readinputs(edit(xpA, r.from, r.to)), r.stop);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), r.err);
    ::testing::internal::GetCapturedStdout();
  }
}

// The experiments end at a 0; what follows is not read. The first line after
// it that holds words gets one line on the console and in the log, naming it
// and the lines up to the last that holds words. xpA's 0 is its line 51.
TEST_F(XpFileTest, LinesAfterTheEndAreNamed) {
  const std::string parked = "1 ky sill univariant\n-1 1 1.0\n1 1 parked\n0 6.0 570 0\n-1\n";
  struct row {
    std::string after;  // what follows xpA's 0
    const char* said;   // "" for none
  } rows[] = {
      {"", ""},
      {"\n% comments only\n   \t\n", ""},
      {"% parked\n" + parked + "0\n\n% end\n",
       "ds-xpr.txt line 53: the 0 on line 51 ended the experiments: lines 53 to 58 (6 lines) are not read"},
      {"\nstray words\n", "ds-xpr.txt line 53: the 0 on line 51 ended the experiments: this line is not read"},
  };
  for (const row& r : rows) {
    openlog();
    outchannels |= mconsole;
    ::testing::internal::CaptureStdout();
    const std::string stop = readinputs(xpA + r.after);
    const std::string console = ::testing::internal::GetCapturedStdout();
    outchannels &= ~mconsole;
    ASSERT_EQ(stop, "no stop") << r.after;
    EXPECT_EQ(lsq.nexp, 7) << r.after;  // the parked experiment is not read
    const std::string log = logtext();
    if (*r.said == 0) {
      EXPECT_EQ(console.find("ended the experiments"), std::string::npos) << console;
      EXPECT_EQ(log.find("ended the experiments"), std::string::npos) << log;
    } else {
      EXPECT_NE(console.find(std::string("\n") + r.said + "\n\n"), std::string::npos) << console;
      EXPECT_TRUE(log.ends_with(std::string("\n\n") + r.said + "\n")) << log;
    }
    logfile.close();
  }
}

TEST_F(XpFileTest, FactorOnTheUncertainty) {
  struct row {
    controlboolean userfac, tighten;
    const char* given;
    real want;
  } rows[] = {
      {no, yes, "2.0", 1},   {no, no, "-1", 1},      {yes, no, "2.0", 2},
      {yes, no, "-1", 1},    {yes, yes, "-1", 0.5L}, {yes, yes, "0", 0.5L},
  };
  for (const row& r : rows) {
    rfp.userfac = r.userfac;
    rfp.tighten = r.tighten;
    std::string xp = edit(xpA, "-1 1 1.0\n1 1 ky-and", std::string("-1 1 ") + r.given + "\n1 1 ky-and");
    xp = edit(xp, "2 1.0 pp loop", std::string("2 ") + r.given + " pp loop");
    ASSERT_EQ(readinputs(xp), "no stop");
    EXPECT_EQ(lsq.xp[1].rfac, r.want) << r.given;
    EXPECT_EQ(lsq.xp[6].rfac, r.want) << r.given;
    EXPECT_EQ(lsq.xp[7].rfac, r.want) << r.given;
  }
}

// Invented end-members that balance reactions of q with H2O (qh, SiO2.H2O)
// and with CO2 (qc, SiO2.CO2).
const std::string hydrate =
    "qh SiO2.H2O\n1 1.0 11 2.0 10 3.0 0\n1 6\n-1200.0 100 1\n0.08 0\n3.0\n0 0 0 0\n0\n0 0 0\n--\n";
const std::string carbonate =
    "qc SiO2.CO2\n1 1.0 12 1.0 10 4.0 0\n1 6\n-1350.0 100 1\n0.09 0\n3.5\n0 0 0 0\n0\n0 0 0\n--\n";

TEST_F(XpFileTest, FluidCordieriteAndPerBracketActivities) {
  const std::string extra =
      "H2O H2O\n11 2.0 10 1.0 0\n1 3\n-241.8 100 1\n0.1888 0\n0\n0.04 0 0 0\n0\n0 0 0\n--\n"
      "CO2 CO2\n12 1.0 10 2.0 0\n1 3\n-393.5 100 1\n0.2137 0\n0\n0.09 0 0 0\n0\n0 0 0\n--\n"
      "crd cordierite\n5 2 3 4 1 5 10 18 0\n1 29\n-9163 100 1\n0.404 0\n23.3\n1 0 0 0\n1e-5\n1000 4 -0.004\n--\n" +
      hydrate + carbonate;
  // q + H2O = qh, q + CO2 = qc, crd = 2 pa + 2 cor + 3 q
  const std::string xp =
      "0\n"
      "1 q H2O qh univariant\n-1 -1 1 1.0\n1 1 1 wet\n0 3.0 500 0.3\n1 3.0 520 0.4\n-1\n"
      "1 q H2O qh univariant\n-1 -1 1 1.0\n1 0.8 1 damp\n0 3.0 500 0.3\n-1\n"
      "1 q CO2 qc univariant\n-1 -1 1 1.0\n1 1 1 dry\n0 3.0 500 0.3\n-1\n"
      "1 crd q pa cor univariant\n-1 3 2 2 1.0\n-1 1 1 1 hydrous\n0 3.0 500 0\n-1\n"
      "1 and sill univariant\n-1 1 1.0\n1 0 per bracket\n0 3.0 390 0 0.9\n1 3.0 440 0 0.8\n3 4.0 400 0 0.7\n-1\n"
      "0\n";
  ASSERT_EQ(readinputs(xp, edit(emA, "*\n", extra + "*\n")), "no stop");
  // a given activity of 1 of H2O is 1 - x(CO2) at each bracket, of CO2 x(CO2); 0.8 stays
  EXPECT_NEAR(lsq.xp[1].br[1].a[2], 0.7L, 1e-15L);
  EXPECT_NEAR(lsq.xp[1].br[2].a[2], 0.6L, 1e-15L);
  EXPECT_FALSE(lsq.xp[1].nofluid);
  EXPECT_NEAR(lsq.xp[2].br[1].a[2], 0.8L, 1e-15L);
  EXPECT_NEAR(lsq.xp[3].br[1].a[2], 0.3L, 1e-15L);
  // a negative activity of crd: the hydration term is on and the activity 1
  EXPECT_TRUE(lsq.xp[4].crdhyd);
  EXPECT_EQ(lsq.xp[4].emact[1], 1);
  EXPECT_EQ(lsq.xp[4].br[1].a[1], 1);
  EXPECT_FALSE(lsq.xp[1].crdhyd);
  // 0 on the activity line: each bracket gives the activity; codes 0 and 3 both "not used"
  const xprec& e5 = lsq.xp[5];
  EXPECT_EQ(e5.kind[2], emkind::perbracket);
  EXPECT_NEAR(e5.br[1].a[2], 0.9L, 1e-15L);
  EXPECT_NEAR(e5.br[3].a[2], 0.7L, 1e-15L);
  EXPECT_EQ(e5.br[1].a[1], 1);
  EXPECT_EQ(e5.nbr, 3);
  EXPECT_FALSE(e5.br[3].used);
  EXPECT_TRUE(e5.br[2].used);
  EXPECT_TRUE(e5.nofluid);
  EXPECT_EQ(e5.label, "per bracket ");
}

// The P and T of every bracket line and the T of the calorimetry are checked
// as they are read: T above 0 K (-273 C typed) and below 1e6 K, P at least 0
// and below 1e6 kbar, and P = 0 only where no end-member uses the equation of
// state of H2O or CO2 (nor hydrated cordierite, which reaches it).
TEST_F(XpFileTest, PressuresAndTemperaturesOfTheBrackets) {
  const std::string extra =
      "H2O H2O\n11 2.0 10 1.0 0\n1 3\n-241.8 100 1\n0.1888 0\n0\n0.04 0 0 0\n0\n0 0 0\n--\n"
      "crd cordierite\n5 2 3 4 1 5 10 18 0\n1 29\n-9163 100 1\n0.404 0\n23.3\n1 0 0 0\n1e-5\n1000 4 -0.004\n--\n" +
      hydrate;
  const std::string em = edit(emA, "*\n", extra + "*\n");
  // each file: the empty calorimetry block, the header, coefficients, activities, the bracket (line 5)
  struct row {
    const char* header;  // the experiment's names, its coefficients, its activity line
    const char* coefficients;
    const char* activities;
    const char* bracket;
    const char* stop;  // "" when the experiment is read
  } rows[] = {
      {"and sill", "-1 1", "1 1", "0 3.0 -272.9 0", ""},
      {"and sill", "-1 1", "1 1", "0 3.0 -273 0",
       "readxy : T of -273 \xA1" "C in experiment 1 (ds-xpr.txt line 5) must be above -273\xA1" "C and below 1e6 K"},
      {"and sill", "-1 1", "1 1", "0 3.0 1e30 0",
       "readxy : T of 1e30 \xA1" "C in experiment 1 (ds-xpr.txt line 5) must be above -273\xA1" "C and below 1e6 K"},
      {"and sill", "-1 1", "1 1", "0 3.0 999727 0",
       "readxy : T of 999727 \xA1" "C in experiment 1 (ds-xpr.txt line 5) must be above -273\xA1" "C and below 1e6 K"},
      {"and sill", "-1 1", "1 1", "0 0 500 0", ""},
      {"and sill", "-1 1", "1 1", "0 -0.1 500 0",
       "readxy : P of -0.1 kbar in experiment 1 (ds-xpr.txt line 5) must be at least 0 and below 1e6 kbar"},
      {"and sill", "-1 1", "1 1", "0 1e6 500 0",
       "readxy : P of 1e6 kbar in experiment 1 (ds-xpr.txt line 5) must be at least 0 and below 1e6 kbar"},
      {"q H2O qh", "-1 -1 1", "1 1 1", "0 0 500 0.3",
       "readxy : P of 0 kbar in experiment 1 (ds-xpr.txt line 5) must be above 0 with H2O or CO2"},
      {"q H2O qh", "-1 -1 1", "1 1 1", "0 0.001 500 0.3", ""},
      {"crd q pa cor", "-1 3 2 2", "-1 1 1 1", "0 0 500 0",
       "readxy : P of 0 kbar in experiment 1 (ds-xpr.txt line 5) must be above 0 with H2O or CO2"},
      {"crd q pa cor", "-1 3 2 2", "1 1 1 1", "0 0 500 0", ""},
  };
  for (const row& r : rows) {
    const std::string xp = std::string("0\n1 ") + r.header + " univariant\n" + r.coefficients + " 1.0\n" +
                           r.activities + " label\n" +
                           r.bracket + "\n-1\n0\n";
    EXPECT_EQ(readinputs(xp, em), *r.stop ? r.stop : "no stop") << r.header << ": " << r.bracket;
  }
  // the temperature of a calorimetry datum is in K
  EXPECT_EQ(readinputs("1 ky cor q\n-1 1 1  -11.30 1.10 0\n0\n0\n"),
            "readxy : T of 0 K in oxide-calorimetry datum 1 (ds-xpr.txt line 2) must be above 0 K and below 1e6 K");
  EXPECT_EQ(readinputs("1 ky cor q\n-1 1 1  -11.30 1.10 1e6\n0\n0\n"),
            "readxy : T of 1.000e+6 K in oxide-calorimetry datum 1 (ds-xpr.txt line 2) must be above 0 K and below 1e6 K");
}

// rfac is shown in the experiment's table as a whole number when it is one
// (to 0.01), which the number conversion prints only below 2147483646: a
// factor the table will show must be printable. Not shown: rfac not in use,
// 0 or below (the default takes its place), a record not used and omitted
// records not printed.
TEST_F(XpFileTest, FactorsTheTableCannotShow) {
  struct row {
    const char* code;  // of the experiment: 1 used, 2 not used
    const char* rfac;
    controlboolean userfac, printomit;
    const char* stop;  // "" when the experiment is read
  } rows[] = {
      {"1", "2147483645", yes, yes, ""},
      {"1", "2147483645.99", yes, yes, ""},
      {"1", "2147483646.5", yes, yes, ""},  // shown with a decimal
      {"1", "2147483646", yes, yes,
       "readxy : rfac of 2147483646 in experiment 1 (ds-xpr.txt line 3) must be below 2147483646: the report "
       "prints it as a whole number"},
      {"1", "1e12", yes, no,
       "readxy : rfac of 1e12 in experiment 1 (ds-xpr.txt line 3) must be below 2147483646: the report prints "
       "it as a whole number"},
      {"1", "-1e12", yes, yes, ""},
      {"1", "1e12", no, yes, ""},
      {"2", "1e12", yes, no, ""},
      {"2", "1e12", yes, yes,
       "readxy : rfac of 1e12 in experiment 1 (ds-xpr.txt line 3) must be below 2147483646: the report prints "
       "it as a whole number"},
  };
  for (const row& r : rows) {
    rfp.userfac = r.userfac;
    rfp.printomit = r.printomit;
    const std::string xp =
        std::string("0\n") + r.code + " and sill univariant\n-1 1 " + r.rfac + "\n1 1 label\n0 3.0 500 0\n-1\n0\n";
    EXPECT_EQ(readinputs(xp), *r.stop ? r.stop : "no stop") << r.code << " " << r.rfac;
  }
  // an experiment with a phase reads its rfac after the number of reactions
  rfp.userfac = yes;
  EXPECT_EQ(readinputs("0\n1 pp pc univariant unknowncomps\n2 3e9 pp loop\npa pc\n-1 1\npb pc\n-1 1\n"
                       "0 8.0 600 0\n1 8.0 660 0\n-1\n0\n"),
            "readxy : rfac of 3e9 in experiment 1 (ds-xpr.txt line 3) must be below 2147483646: the report prints "
            "it as a whole number");
}

}  // namespace

}  // namespace pg::lsqtest
