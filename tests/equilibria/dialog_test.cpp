// The set-up dialog of a phase-diagram calculation on the mw-hp-mgp system
// (phase-rule variance 1 with all three phases): debug level, phase choice
// (all, omit, a remembered choice with =, +name, -name), phases in excess and
// the variance question, each from the script or answered on the console.
#include "tests/equilibria/eq_fixture.hpp"

namespace pg::eqtest {
namespace {

const std::string bullet = "\xA5";
// The window of the univariant dialog after the variance: calculate T at P,
// P 2..10 kbar, T 400..800 degrees C, P every 2 kbar.
const std::string window1 = "\n2 10\n400 800\n2\n";
// The divariant window: both ranges, T every 100 degrees, P every 2 kbar.
const std::string window2 = "2 10\n400 800\n100\n2\n";

struct dialogcase {
  const char* name;
  std::string script;   // script lines before "*"
  std::string answers;  // standard input
  bool remembered;      // the last calculation chose mw and mgp
  std::string stop;     // "no stop" or the stop
  int16 infolevel, variance;
  std::string phases;   // the phases of the calculation
  std::string excess;   // phases in excess, "0" after one also out of the modes
  std::string lastph;   // the remembered choice afterwards
  std::string console;  // a piece of the console
};

std::ostream& operator<<(std::ostream& os, const dialogcase& c) { return os << c.name; }

const dialogcase cases[] = {
    {"debug_asked_yes_yes_yes", "infolevel -1\n", "\n\n\n\n\n\n" + window1, false, "no stop", 4, 1, "mw hp mgp", "",
     "mw hp mgp",
     "debug diagnostics ? more detailed debug diagnostics ? EVEN more detailed debug diagnostics ? "},
    {"debug_asked_no", "infolevel -1\n", "n\n\n\n\n" + window1, false, "no stop", 1, 1, "mw hp mgp", "", "mw hp mgp",
     "debug diagnostics ? choose from: mw  hp  mgp  \n"},
    {"debug_asked_yes_no", "infolevel -1\n", "y\nn\n\n\n\n" + window1, false, "no stop", 2, 1, "mw hp mgp", "",
     "mw hp mgp", ""},
    {"debug_asked_yes_yes_no", "infolevel -1\n", "y\ny\nn\n\n\n\n" + window1, false, "no stop", 3, 1,
     "mw hp mgp", "", "mw hp mgp", ""},
    {"debug_5_is_1", "infolevel 5\n", "\n\n\n" + window1, false, "no stop", 1, 1, "mw hp mgp", "", "mw hp mgp", ""},
    {"debug_minus2_is_1", "infolevel -2\n", "\n\n\n" + window1, false, "no stop", 1, 1, "mw hp mgp", "",
     "mw hp mgp", ""},
    {"variance_empty", "", "\n\n\n" + window1, false, "no stop", 1, 1, "mw hp mgp", "", "mw hp mgp",
     "in excess: names : variance of required equilibrium (1?) : calculate T at  P (rather than P at T) ? "},
    {"variance_awry", "", "\n\n5\n" + window1, false, "no stop", 1, 1, "mw hp mgp", "", "mw hp mgp",
     "(1?) : " + bullet + " variance looks awry: reset to 1\n"},
    {"variance_too_low", "", "\n\n0\n" + window1, false, "no stop", 1, 1, "mw hp mgp", "", "mw hp mgp",
     "(1?) : variance too low: reset to 1\n"},
    // A word that is no whole number is asked again with the word shown, so the
    // answers after it stay in step; one written with zero decimals is that number.
    {"variance_garbage", "", "\n\nx\n1\n" + window1, false, "no stop", 1, 1, "mw hp mgp", "", "mw hp mgp",
     "(1?) : x not an integer: replace with : calculate T at  P"},
    {"variance_half_then_2", "", "omit mgp\n\n1.5\n2\n" + window2, false, "no stop", 1, 2, "mw hp", "", "mw hp",
     "(2?) : 1.5 not an integer: replace with : \nspecification of PT window:"},
    {"variance_2_point_00", "", "omit mgp\n\n2.00\n" + window2, false, "no stop", 1, 2, "mw hp", "", "mw hp",
     "(2?) : \nspecification of PT window:"},
    {"variance_1_point_0_then_awry", "", "\n\n5.0\n" + window1, false, "no stop", 1, 1, "mw hp mgp", "",
     "mw hp mgp", "(1?) : " + bullet + " variance looks awry: reset to 1\n"},
    {"variance_script_too_low", "setvariance 0\n", "\n\n" + window1, false, "no stop", 1, 1, "mw hp mgp", "",
     "mw hp mgp",
     "in excess: names : " + bullet + " variance too low: reset to 1\n\nrequired equilibria are invariant (from script)\n"},
    {"variance_script_divariant", "setvariance 2\n", "omit mgp\n\n" + window2, false, "no stop", 1, 2, "mw hp",
     "", "mw hp", "\nrequired equilibria are divariant (from script)\n"},
    {"omit", "", "omit hp\n\n\n" + window2, false, "no stop", 1, 2, "mw mgp", "", "mw mgp",
     "variance of required equilibrium (2?) : "},
    {"bad_name_replaced", "", "mw q\nmgp\n\n\n" + window2, false, "no stop", 1, 2, "mw mgp", "", "mw mgp",
     "which phases : bad name : replace q with  : "},
    {"remembered_empty_answer", "", "\n\n\n" + window2, true, "no stop", 1, 2, "mw mgp", "", "mw mgp",
     "choose from: mw  hp  mgp  \nlast time was: mw  mgp  \nwhich phases : \n"},
    {"remembered_plus_hp", "", "+hp\n\n\n" + window1, true, "no stop", 1, 1, "mw hp mgp", "", "mw mgp", ""},
    {"remembered_minus_mgp", "", "-mgp\n\n\n0.2 0.3\n" + window2, true, "no stop", 1, 2, "mw", "", "mw mgp",
     "\nyou will have to set at least 1 compositional variable\nonly x(mw) available to be set\n"
     "do you want to set this variable ? "},
    {"pseudosection_needs_a_bulk", "pseudosection\n", "\n\n\nn\n" + window1 + "0\n1 3\n", false, "no stop", 1, 1,
     "mw hp mgp", "", "mw hp mgp",
     "calculate trivariant points on univariants ? "},
    {"excess_asked", "", "\nmgp\n\n" + window1, false, "no stop", 1, 1, "mw hp mgp", "mgp", "mw hp mgp", ""},
    {"excess_from_script", "inexcess mgp\n", "mw hp\n\n" + window1, false, "no stop", 1, 1, "mw hp mgp", "mgp",
     "mw hp mgp", "choose from: mw  hp  mgp  \nmgp  - automatically included (from script)\n"},
    {"excess0_from_script", "inexcess0 mgp\n", "mw\n\n" + window2, false, "no stop", 1, 2, "mw mgp", "mgp0", "mw mgp",
     ""},
};

class Dialog : public EqTest, public ::testing::WithParamInterface<dialogcase> {};

std::string phaselist(bool excess) {
  std::string s;
  for (int p = 1; p <= nph; ++p) {
    if (excess && !phexcess[p]) continue;
    s += (s.empty() ? "" : " ") + std::string(p <= nss ? prec1[p].name.view() : prec0[p - nss].name.view());
    if (excess && phexcess0[p]) s += "0";
  }
  return s;
}

TEST_P(Dialog, Case) {
  const dialogcase& c = GetParam();
  write("pg-t.txt", "axfile ax\n" + c.script + "*\n");
  if (c.remembered) {
    lastph[1] = "mw";
    lastph[2] = "mgp";
    nlastph = 2;
  }
  EXPECT_EQ(setup(c.answers), c.stop);
  const std::string out = console();
  EXPECT_EQ(calcset.infolevel, c.infolevel);
  EXPECT_EQ(variance, c.variance);
  EXPECT_EQ(phaselist(false), c.phases);
  EXPECT_EQ(phaselist(true), c.excess);
  std::string last;
  for (int q = 1; q <= nlastph; ++q) last += (q > 1 ? " " : "") + lastph[q].str();
  EXPECT_EQ(last, c.lastph);
  EXPECT_NE(out.find(c.console), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Cases, Dialog, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<dialogcase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace pg::eqtest

namespace pg::eqtest {
namespace {

TEST_F(EqTest, WaterInExcessIsAlsoOutOfTheModes) {
  // Pure H2O added to the system and named on the inexcess line only: in
  // excess, out of the modes too, and so marked as the fluid in excess.
  write("pg-ds6m.txt", dataset("H2O 1 11 2 10 1 0\n-241.81 0.1888 0\n0.0401 0.000008656 487.5 -0.2512\n0 0 0 0 0\n", 1));
  write("pg-ax.txt", axfile("H2O\n"));
  write("pg-t.txt", "axfile ax\ninexcess H2O\n*\n");
  EXPECT_EQ(setup("\n\n" + window1), "no stop");
  EXPECT_EQ(fluidtype, h2o);
  EXPECT_EQ(nph, 4);
  EXPECT_TRUE(phexcess[4]);
  EXPECT_TRUE(phexcess0[4]);
  EXPECT_TRUE(h2oco2excess);
  EXPECT_EQ(variance, 1);  // rank 3 (MgO, FeO, H2O), four phases
}

}  // namespace
}  // namespace pg::eqtest
