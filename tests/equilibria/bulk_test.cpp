// The bulk composition of a pseudosection run: typed in components, as a
// range or from phases, taken from the script (one composition, a range, a
// position or a part of it), made from rbi lines, and with H2O in excess
// added back after the rest is entered.
#include "tests/equilibria/q_fixture.hpp"

namespace pg::eqtest {
namespace {

// Variance 3 with the modes as unknowns; nothing asked before the bulk.
const std::string bulkscript =
    "which g en cor q\nsetexcess q\npseudosection\nsetvariance 3\nsetmodeiso no\ncalctatp\nsetTwindow 400 1000\n"
    "setTinterval 100\nsetPwindow 4 6\nsetPinterval 2\n";
// A script range from (50, 50, 0, 0) to (0, 0, 50, 50).
const std::string scriptrange = "setbulk yes 50 50 0 0\nsetbulk yes 0 0 50 50\n";

struct bulkcase {
  const char* name;
  std::string lines;    // script lines after bulkscript
  std::string answers;
  std::string stop;
  int16 nbulks;
  std::string first, second;  // bulk1 and bulk2, 4 significant digits
  real xlo, xhi;              // bulkxlo, bulkxhi
  std::string console;        // a piece of the console ("!" first: must be absent)
  std::string out;            // a piece of the main output
};

std::ostream& operator<<(std::ostream& os, const bulkcase& c) { return os << c.name; }

std::string vec(const real* v) {
  std::string s;
  for (int b = 1; b <= nbulk; ++b) s += (b > 1 ? " " : "") + realstring(4, false, v[b]);
  return s;
}

const bulkcase bulkcases[] = {
    {"typed_components", "", "0\n12 4 3.9 0.1\n", "no stop", 1, "60.00 20.00 19.50 0.5000", "60.00 20.00 19.50 0.5000",
     0, 1, "composition\n   SiO2  Al2O3    MgO    FeO\n     60     20 19.500  0.500\n", ""},
    {"typed_whole", "", "0\n2 1 1 0\n", "no stop", 1, "50.00 25.00 25.00 0", "50.00 25.00 25.00 0", 0, 1,
     "composition\nSiO2Al2O3 MgO FeO\n  50  25  25   0\n", ""},
    // A code outside the menu is asked again, showing it.
    {"typed_code_out_of_range_asked_again", "", "7\n-1\n1\n1 1 1 1\n1 2 3 4\n2\n", "no stop", 3,
     "25.00 25.00 25.00 25.00", "10.00 20.00 30.00 40.00", 0, 1,
     "code : 7 not from 0 to 2: replace with : -1 not from 0 to 2: replace with : \ncomponents to be specified", ""},
    {"typed_code_word_asked_again", "", "two\n0\n1 1 1 1\n", "no stop", 1, "25.00 25.00 25.00 25.00",
     "25.00 25.00 25.00 25.00", 0, 1, "code : two not an integer: replace with : \ncomponents", ""},
    {"typed_sum_zero", "", "0\n0 0 0 0\n", "readcomps : comp sum not positive", 0, "", "", 0, 1, "", ""},
    {"typed_increments_250_twice", "", "1\n1 1 1 1\n1 2 3 4\n250\n250\n", "no stop", 11,
     "25.00 25.00 25.00 25.00", "10.00 20.00 30.00 40.00", 0, 1,
     "how many increments (max = 100) : max no = 100 - try again\nhow many increments : ", ""},
    {"typed_increments_0_then_2", "", "1\n1 1 1 1\n1 2 3 4\n0\n2\n", "no stop", 3, "25.00 25.00 25.00 25.00",
     "10.00 20.00 30.00 40.00", 0, 1, "must be greater than 0 - try again\nhow many increments : ",
     "pos        1     2     3\nprop       0 0.500 1.000\n  SiO2 25.00 17.50 10.00\n"},
    {"typed_40_increments_step_5", "", "1\n1 1 1 1\n1 2 3 4\n40\n", "no stop", 41, "25.00 25.00 25.00 25.00",
     "10.00 20.00 30.00 40.00", 0, 1, "",
     "pos        1     6    11    16    21    26    31    36    41\n"
     "prop       0 0.125 0.250 0.375 0.500 0.625 0.750 0.875 1.000\n"},
    {"from_unknown_phases", "", "2\nzz\nyy\n", "readcomps : insufficient phases to specify composition", 0, "", "", 0,
     1, "zz not recognised\nreplace with : unknown name - ignored\n", ""},
    {"from_phases_by_number", "", "2\n2 3\n1 1\n", "no stop", 1, "25.00 50.00 25.00 0", "25.00 50.00 25.00 0", 0,
     1, "using : en cor \n", ""},
    {"script_asked", "setbulk ask 1 2 3 4\n", "\n", "no stop", 1, "10.00 20.00 30.00 40.00",
     "10.00 20.00 30.00 40.00", 0, 1,
     "use bulk compositions specified in datafile for pseudosection ? composition (from script)\n", ""},
    // A line of another count than the bulk components is reported, quoted,
    // and the composition typed: no question about the script's.
    {"script_one_value_too_many", "setbulk ask 1 2 3 4 5\n", "0\n1 1 1 1\n", "no stop", 1, "25.00 25.00 25.00 25.00",
     "25.00 25.00 25.00 25.00", 0, 1,
     "\nScript problems\n\"setbulk\" followed by incorrect info: setbulk ask 1 2 3 4 5 : 5 values given, 4 needed for "
     "the chosen phases\n\n\nspecifying bulk compositions\n",
     "\"setbulk\" followed by incorrect info: setbulk ask 1 2 3 4 5 : 5 values given, 4 needed"},
    {"script_one_value_too_few", "setbulk yes 1 2 3\n", "0\n1 1 1 1\n", "no stop", 1, "25.00 25.00 25.00 25.00",
     "25.00 25.00 25.00 25.00", 0, 1,
     "\"setbulk\" followed by incorrect info: setbulk yes 1 2 3 : 3 values given, 4 needed for the chosen phases\n",
     ""},
    {"script_range_position_0", scriptrange + "onebulk\n", "", "no stop", 1, "50.00 50.00 0 0", "50.00 50.00 0 0", 0,
     1, "composition\nSiO2Al2O3 MgO FeO\n  50  50   0   0 (0 across original range)\n", ""},
    {"script_range_whole", scriptrange + "splitbulk no\n", "", "no stop", 101, "50.00 50.00 0 0", "0 0 50.00 50.00",
     0, 1, "composition (from script)\n", ""},
    {"script_range_part", scriptrange + "splitbulk ask\n", "\n0.2 0.6\n10\n", "no stop", 11,
     "40.00 40.00 10.00 10.00", "20.00 20.00 30.00 30.00", 0.2L, 0.6L, "      (10 increments across 0.200 to 0.600 of original range)\n",
     "pos        1     2     3     4     5     6     7     8     9    10    11   (in this range)\n"
     "prop   0.200 0.240 0.280 0.320 0.360 0.400 0.440 0.480 0.520 0.560 0.600   (of overall range)\n"},
    {"script_range_part_in_percent", scriptrange + "splitbulk ask\n", "\n20 60\n10\n", "no stop", 11,
     "40.00 40.00 10.00 10.00", "20.00 20.00 30.00 30.00", 0.2L, 0.6L, "", ""},
    {"script_range_part_told", scriptrange, "0.2 0.6\n10\n", "no stop", 11, "40.00 40.00 10.00 10.00",
     "20.00 20.00 30.00 30.00", 0.2L, 0.6L, "making a bulk composition range within the range specified,\n", ""},
    {"script_range_one_proportion", scriptrange + "splitbulk ask\n", "\n0.25\n", "no stop", 1,
     "37.50 37.50 12.50 12.50", "37.50 37.50 12.50 12.50", 0, 1, " (0.250 across original range)\n", ""},
    {"script_range_proportion_too_large", scriptrange + "splitbulk ask\n", "\n1.5\n", "no stop", 101,
     "50.00 50.00 0 0", "0 0 50.00 50.00", 0, 1, "!how many increments", ""},
    {"script_range_not_a_number", scriptrange + "splitbulk ask\n", "\nabc\n", "no stop", 101, "50.00 50.00 0 0",
     "0 0 50.00 50.00", 0, 1, "!how many increments", ""},
    {"script_range_pair_reversed", scriptrange + "splitbulk ask\n", "\n0.6 0.2\n",
     "readcomps : entered bulk composition range is not 0<->1", 0, "", "", 0, 1, "", ""},
};

class Bulk : public QTest, public ::testing::WithParamInterface<bulkcase> {};

TEST_P(Bulk, Case) {
  const bulkcase& c = GetParam();
  EXPECT_EQ(qsetup(bulkscript + c.lines, c.answers), c.stop);
  const std::string out = console();
  if (c.stop == "no stop") {
    EXPECT_EQ(calcset.nbulks, c.nbulks);
    EXPECT_EQ(vec(bulk1), c.first);
    EXPECT_EQ(vec(bulk2), c.second);
    EXPECT_NEAR(bulkxlo, c.xlo, 1e-12L);
    EXPECT_NEAR(bulkxhi, c.xhi, 1e-12L);
    EXPECT_EQ(nbulk, 4);
  }
  if (!c.console.empty() && c.console[0] == '!')
    EXPECT_EQ(out.find(c.console.substr(1)), std::string::npos) << out;
  else
    EXPECT_NE(out.find(c.console), std::string::npos) << out;
  if (c.stop == "no stop") {
    EXPECT_NE(channel(2).find(c.out), std::string::npos) << channel(2);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Bulk, ::testing::ValuesIn(bulkcases),
                         [](const ::testing::TestParamInfo<bulkcase>& i) { return std::string(i.param.name); });

TEST_F(QTest, MolarMassOfTheBulk) {
  // 60 SiO2, 20 Al2O3, 19.5 MgO, 0.5 FeO with the molar masses of the oxide
  // table (60.08, 101.96, 40.3, 71.85 g/mol):
  //   (60 x 60.08 + 20 x 101.96 + 19.5 x 40.3 + 0.5 x 71.85) / 100 = 64.65775.
  ASSERT_EQ(qsetup(bulkscript, "0\n12 4 3.9 0.1\n"), "no stop");
  EXPECT_NEAR(bulkmass1, 64.65775L, 1e-10L);
  EXPECT_EQ(bulkmass2, bulkmass1);
  pointbulk(1);
  EXPECT_EQ(bulkmass, bulkmass1);
  // A range: 25 of each oxide, (25 x (60.08 + 101.96 + 40.3 + 71.85))/100 =
  // 68.5475, to 10 20 30 40, (600.8 + 2039.2 + 1209 + 2874)/100 = 67.23;
  // the mass is linear in the composition, so at the second of four
  // positions (a third of the way) 68.5475 - (68.5475 - 67.23)/3 = 68.10833.
  ASSERT_EQ(qsetup(bulkscript, "1\n1 1 1 1\n1 2 3 4\n3\n"), "no stop");
  EXPECT_NEAR(bulkmass1, 68.5475L, 1e-10L);
  EXPECT_NEAR(bulkmass2, 67.23L, 1e-10L);
  pointbulk(2);
  EXPECT_NEAR(bulkmass, 68.5475L - 1.3175L / 3, 1e-10L);
  EXPECT_NEAR(100 * bulkcur[2], 20 + 2.0L / 3 * 5, 1e-10L);  // Al2O3: 25 to 20
  pointbulk(4);
  EXPECT_NEAR(bulkmass, 67.23L, 1e-10L);
}

TEST_F(QTest, BulkFromRbiLinesOnAnAtomBasis) {
  // Two phases in proportions 1:1 on an atom basis: SiO2 + MgO (3 + 2 = 5
  // atoms) and Al2O3 (5 atoms): 0.5/5 of each, so SiO2, Al2O3 and MgO in
  // equal amounts.
  ASSERT_EQ(qsetup(bulkscript + "rbi yes 1 1\nrbi 1 0 1 0\nrbi 0 1 0 0\n"), "no stop");
  const std::string out = console();
  EXPECT_NE(out.find("bulk made in readcomps\n      SiO2     Al2O3       MgO       FeO\n"
                     "  33.33333  33.33333  33.33333         0\n\n\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("composition (from script)\n"), std::string::npos) << out;
  EXPECT_EQ(vec(bulk1), "33.33 33.33 33.33 0");
  EXPECT_NEAR(rbibulk[1], 0.1L, 1e-15L);  // before normalisation
  // A phase of no atoms cannot be weighed.
  EXPECT_EQ(qsetup(bulkscript + "rbi yes 1 1\nrbi 1 0 1 0\nrbi 0 0 0 0\n"), "readcomps : comp sum not positive");
}

TEST_F(QTest, WaterInExcessIsAddedBackToTheBulk) {
  // H2O SiO2 Al2O3 MgO with pure H2O in excess: the script's 60 20 20 are
  // SiO2, Al2O3 and MgO; H2O gets 120 and the whole is scaled by 100/220:
  //   120, 60, 20, 20 -> 54.5455, 27.2727, 9.0909, 9.0909.
  write("pg-ds6q.txt",
        qdataset("H2O 1 11 2 10 1 0\n-241.81 0.1888 0\n0.0401 0.000008656 487.5 -0.2512\n0 0 0 0 0\n", 1));
  write("pg-ax.txt", qaxfile("H2O\n"));
  ASSERT_EQ(qsetup("which en cor q H2O\ninexcess H2O\ncalctatp\nsetTwindow 400 1000\nsetPwindow 4 6\n"
                   "setPinterval 2\nsetbulk yes 60 20 20\n"),
            "no stop");
  ASSERT_EQ(rl.ncomp, 4);
  EXPECT_EQ(rl.compname[1], "H2O");
  EXPECT_TRUE(h2oco2excess);
  calcset.nbulks = 1;  // as the script left it
  console();
  ASSERT_EQ(stopwhat([] { readcomps(); }), "no stop");
  EXPECT_EQ(nbulk, 4);
  EXPECT_EQ(vec(bulk1), "54.55 27.27 9.091 9.091");
  EXPECT_NEAR(bulk1[1], 12000.0L / 220, 1e-12L);
  // The molar mass of what was entered, though H2O (out of the bulk while
  // it is entered) comes first: (60 x 60.08 + 20 x 101.96 + 20 x 40.3)/100.
  EXPECT_NEAR(bulkmass1, 64.5L, 1e-12L);
  EXPECT_NE(console().find("composition (from script)\nSiO2Al2O3 MgO\n  60  20  20\n"), std::string::npos);
  // Two values fit neither count: the problem names both, and the three
  // typed values are those of the components other than H2O.
  ASSERT_EQ(qsetup("which en cor q H2O\ninexcess H2O\ncalctatp\nsetTwindow 400 1000\nsetPwindow 4 6\n"
                   "setPinterval 2\nsetbulk yes 60 20\n",
                   "0\n60 20 20\n"),
            "no stop");
  calcset.nbulks = 1;
  console();
  ASSERT_EQ(stopwhat([] { readcomps(); }), "no stop");
  EXPECT_NE(console().find("\"setbulk\" followed by incorrect info: setbulk yes 60 20 : 2 values given, 4 needed for "
                           "the chosen phases (or 3 without H2O)\n"),
            std::string::npos);
  EXPECT_EQ(vec(bulk1), "54.55 27.27 9.091 9.091");
}

}  // namespace
}  // namespace pg::eqtest
