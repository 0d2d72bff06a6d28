// Isopleths: mode isopleths of a pseudosection run (from the script or typed,
// as a list or a range), compositional isopleths with the variance that
// follows, and the log line of the variance.
#include "tests/equilibria/q_fixture.hpp"

namespace pg::eqtest {
namespace {

// A pseudosection run at variance 2 with its bulk from the script; the mode
// isopleth line and the answers vary.
const std::string modescript =
    "which g en cor q\nsetexcess q\npseudosection\nsetvariance 2\ncalctatp\nsetTwindow 400 1000\n"
    "setTinterval 100\nsetPwindow 4 6\nsetPinterval 2\nsetbulk yes 60 20 19.5 0.5\nzeromodeiso no\n";

std::string values(int k) {
  std::string s;
  for (int i = 1; i <= nisovalue[k]; ++i) s += (i > 1 ? " " : "") + realstring(4, false, isovalue[k][i]);
  return s;
}

TEST_F(QTest, ModeIsoplethFromTheScriptHoldsTheModeOfItsPhase) {
  ASSERT_EQ(qsetup(modescript + "setmodeiso yes g 0.1 0.5 0.15\n"), "no stop");
  const std::string out = console();
  EXPECT_NE(out.find("isopleths to be set for g (from script)\nisopleth (low,high,interval) set in script\n"),
            std::string::npos)
      << out;
  // 0.1 + 0.15 i up to 0.4, then 0.5 appended.
  EXPECT_EQ(niso, 1);
  EXPECT_EQ(values(1), "0.1000 0.2500 0.4000 0.5000");
  EXPECT_EQ(variance, 1);
  EXPECT_TRUE(prec1[G].modeiso);
  EXPECT_TRUE(phexcesso[G]);
  EXPECT_EQ(calcset.usebulk, yes);
  EXPECT_NE(channel(3).find("equilibia now effectively univariant (eg a line in PT)\n"), std::string::npos);
  makecrossrefs(phaseset({G, EN, COR, Q}));
  const eqtables& q = eqtab;
  ASSERT_EQ(q.nmode, 4);  // g, then en, cor and q
  EXPECT_EQ(q.xname[q.nx + 1], "g");
  EXPECT_FALSE(q.xfree[q.nx + 1]);
  EXPECT_EQ(q.xiso[q.nx + 1], 1);
  for (int m = 2; m <= 4; ++m) EXPECT_TRUE(q.xfree[q.nx + m]);
  EXPECT_FALSE(q.nomodefixed);
}

struct modecase {
  const char* name;
  std::string line;     // the setmodeiso line
  std::string answers;
  std::string stop;
  std::string values;   // of the isopleth kept, "" when none
  std::string console;  // a piece of the console, or one that must be absent (leading "!")
};

std::ostream& operator<<(std::ostream& os, const modecase& c) { return os << c.name; }

const std::string zeroattempts = "isopleth: low,high : ";

const modecase modecases[] = {
    {"range_interval_01", "setmodeiso yes g 0.1 0.5 0.1\n", "", "no stop", "0.1000 0.2000 0.3000 0.4000 0.5000", ""},
    {"range_interval_0", "setmodeiso yes g 0.1 0.5 0\n", "", "no stop", "0.1000",
     "did you mean inc=0?;  one isopleth at low will be used...\n"},
    {"range_of_one_value", "setmodeiso yes g 0.3 0.3 0.1\n", "", "no stop", "0.3000", "!did you mean"},
    {"typed_three_values_a_list", "setmodeiso yes\n", "g\n0.2 0.4 0.6\n", "no stop", "0.2000 0.4000 0.6000",
     "you may set modal proportions, from:g en cor q \nwhich to set : \nspecifying mode isopleths for g:\n"},
    {"typed_three_values_a_range", "setmodeiso yes\n", "1\n0.2 0.4 0.1\n", "no stop", "0.2000 0.3000 0.4000", ""},
    {"typed_nothing_is_zero", "setmodeiso yes\n", "g\n\n", "no stop", "0", "zero mode isopleth assumed\n"},
    // A mode lies from 0 to below 1: values outside (1 among them) are named,
    // and when none is left the values are asked again, so that the run stays
    // the calculation it was set up as.
    {"typed_values_outside_dropped", "setmodeiso yes\n", "g\n0.5 1.2 1 -0.1\n", "no stop", "0.5000",
     "some of the values are not legal and have been ignored: 1.2 1 -0.1\n"},
    {"typed_one_asked_again", "setmodeiso yes\n", "g\n1\n1.5 2\n0.3\n", "no stop", "0.3000",
     "no values are legal: 1\nthe mode of g must be at least 0 and below 1 : try again\n"
     "  list of values OR start, finish, interval : no values are legal: 1.5 2\n"},
    {"typed_outside_five_times", "setmodeiso yes\n", "g\n1\n1\n1\n1\n1\n0.3\n", "readisopleth : too many tries",
     "", ""},
    {"name_replaced", "setmodeiso yes\n", "gt\ng\n0.3\n", "no stop", "0.3000",
     "gt doesn't match; replace with : "},
    {"name_still_wrong", "setmodeiso yes\n", "gt\nzz\n", "no stop", "",
     "name still doesn't match; name ignored...\n"},
    {"interval_too_small", "setmodeiso yes g 0 0.5 0.001\n", "0.1\n", "no stop",
     "0 0.1000 0.2000 0.3000 0.4000 0.5000",
     "isopleth interval too small  (max = 201)  values\ntry again: interval : "},
    {"interval_negative", "setmodeiso yes\n", "g\n0.2 0.4 -0.1\n0.1\n", "no stop", "0.2000 0.3000 0.4000",
     "isopleth interval must be positive\ntry again: interval : "},
    {"low_asked_again", "setmodeiso yes g -0.1 0.5 0.2\n", "0.1 0.5\n", "no stop", "0.1000 0.3000 0.5000",
     "low must be greater than 0 : try again\nisopleth: low,high : "},
    {"high_and_order_asked_again", "setmodeiso yes g 0.2 1.5 0.1\n", "0.5 0.2\n0.2 0.3\n", "no stop",
     "0.2000 0.3000",
     "high must be less than 1 : try again\nisopleth: low,high : low must be less than or equal to high : try again\n"},
    {"five_bad_ranges", "setmodeiso yes g -1 0.5 0.1\n", "-1 0.5\n-1 0.5\n-1 0.5\n-1 0.5\n", "readisopleth : too many tries",
     "", ""},
    // Two modes at most are set: three names typed are said, with the limit,
    // and the question is asked again; two are taken.
    {"two_modes_too_many_with_three", "setmodeiso yes\n", "g en cor\ng\n0.1\n", "no stop", "0.1000",
     "which to set : too many mode isopleths : 3 (max = 2)\ntry again: which to set : \nspecifying mode isopleths for g:\n"},
    {"three_typed_twice_then_one", "setmodeiso yes\n", "g en cor\n1 2 3 4\ng\n0.1\n", "no stop", "0.1000",
     "too many mode isopleths : 3 (max = 2)\ntry again: which to set : too many mode isopleths : 4 (max = 2)\n"
     "try again: which to set : \nspecifying"},
};

class ModeIsopleths : public QTest, public ::testing::WithParamInterface<modecase> {};

TEST_P(ModeIsopleths, Case) {
  const modecase& c = GetParam();
  EXPECT_EQ(qsetup(modescript + c.line, c.answers), c.stop);
  const std::string out = console();
  if (c.stop != "no stop") return;
  EXPECT_EQ(niso, c.values.empty() ? 0 : 1);
  if (niso == 1) {
    EXPECT_EQ(values(1), c.values);
  }
  EXPECT_EQ(prec1[G].modeiso, niso == 1);
  if (niso == 0) {
    EXPECT_EQ(calcset.usebulk, no);  // variance 2 without a mode isopleth: no modes
  }
  if (c.console.empty()) return;
  if (c.console[0] == '!')
    EXPECT_EQ(out.find(c.console.substr(1)), std::string::npos) << out;
  else
    EXPECT_NE(out.find(c.console), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeIsopleths, ::testing::ValuesIn(modecases),
                         [](const ::testing::TestParamInfo<modecase>& i) { return std::string(i.param.name); });

// The variance after the compositional isopleth x(g) (one value), by the
// mode isopleths there were, the kind of run and external buffering.
struct variancecase {
  int16 modes, variance;
  bool pseudosection, exbuff;
  std::string result;  // the variance, or the stop
};

TEST_F(QTest, VarianceAfterTheCompositionalIsopleths) {
  ASSERT_EQ(qsetup(isoplethscript), "no stop");
  const variancecase cases[] = {
      {0, 2, true, false, "1"},  {0, 2, true, true, "1"},  {0, 3, true, true, "2"},
      {1, 1, true, false, "0"},  {1, 1, true, true, "1"},  {2, 0, true, true, "0"},
      {2, 0, true, false, "readisopleths : too many things set"},
      {0, 3, false, false, "2"}, {0, 4, false, false, "readisopleths : too few things set"},
      {0, 0, false, false, "readisopleths : too many things set"},
  };
  for (const variancecase& c : cases) {
    prec1[G].vars[1].iso = false;
    niso = c.modes;
    variance = c.variance;
    calcset.pseudosection = c.pseudosection ? yes : no;
    calcset.exbuff = c.exbuff ? yes : no;
    calcset.setiso = yes;
    scriptvalues.setisoname = "x(g)";
    scriptvalues.setisolow = scriptvalues.setisohigh = 0.25L;
    const std::string stop = stopwhat([] { readisopleths(); });
    EXPECT_EQ(stop == "no stop" ? wholestring(variance) : stop, c.result)
        << c.modes << " modes, variance " << c.variance << ", pseudosection " << c.pseudosection << ", exbuff "
        << c.exbuff;
  }
  // A pseudosection run that reaches the isopleths and sets none keeps
  // variance 4, which is too high.
  prec1[G].vars[1].iso = false;
  niso = 0;
  variance = 4;
  calcset.pseudosection = yes;
  calcset.exbuff = no;
  calcset.setiso = ask;
  feed("n\n");
  EXPECT_EQ(stopwhat([] { readisopleths(); }), "readisopleths : variance must be 0<->2");
}

TEST_F(QTest, VarianceNoteInTheLog) {
  ASSERT_EQ(qsetup(isoplethscript), "no stop");
  const struct {
    int16 variance;
    bool exbuff;
    const char* line;
  } cases[] = {
      {0, false, "equilibia now effectively invariant (eg a point in PT)\n"},
      {0, true, "equilibia now effectively invariant (eg a point in T-x(CO2))\n"},
      {1, true, "equilibia now effectively univariant (eg a line in T-x(CO2))\n"},
      {2, false, "equilibia now effectively divariant \n"},
      {3, false, "equilibia now effectively trivariant \n"},
      {20, false, "equilibia now effectively 20-variant \n"},
      {21, false, "readisopleths : unknown variance"},
      {-1, false, "readisopleths : unknown variance"},
  };
  for (const auto& c : cases) {
    variance = c.variance;
    calcset.exbuff = c.exbuff ? yes : no;
    // (a stop closes the files: those cases come last)
    const bool stops = std::string(c.line).starts_with("readisopleths");
    const std::string before = stops ? "" : channel(3);
    const std::string stop = stopwhat([] { variancenote(); });
    const std::string got = stops ? stop : channel(3).substr(before.size());
    EXPECT_EQ(got, c.line) << c.variance;
  }
}

TEST_F(QTest, FluidIsoplethBecomesTheListOfXCO2) {
  // An H2O-CO2 fluid with quartz: rank 3 (H2O, CO2, SiO2), two phases,
  // variance 3 asked by the script, so x(CO2) must be set. External
  // buffering stays off as the script (by default) has it.
  write("pg-ds6q.txt", qdataset("H2O 1 11 2 10 1 0\n-241.81 0.1888 0\n0.0401 0.000008656 487.5 -0.2512\n0 0 0 0 0\n"
                                "CO2 1 12 1 10 2 0\n-393.51 0.2137 0\n0.0878 -0.000002644 706.4 -0.9989\n0 0 0 0 0\n",
                                2));
  write("pg-ax.txt", qaxfile("fluid 2 1 x(CO2) 0.5 p(H2O) 1 1 1 1 -1 x p(CO2) 1 1 0 1 1 x ideal 2 "
                             "xH 1 1 1 1 -1 x xC 1 1 0 1 1 x H2O 1 1 xH 1 CO2 1 1 xC 1\n"));
  ASSERT_EQ(qsetup("which fluid q\nsetvariance 3\n", "\n\n0 0.5 1\n2 10\n400 800\n100\n2\n"), "no stop");
  const std::string out = console();
  EXPECT_NE(out.find("(or none, if you set fluid composition and nominate external buffering)\n"
                           "only x(CO2) available to be set\ndo you want to set this variable ? \n"
                           "specifying isopleths for x(CO2):\n  list of values OR start, finish, interval : \n"
                           "with fluid isopleth(s) specified and with fluid in excess,\n\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(fluidtype, h2oco2);
  // The ends of the list move inside 0..1.
  EXPECT_EQ(values(1), "0.0001000 0.5000 0.9999");
  EXPECT_EQ(nxlist, 3);
  EXPECT_EQ(xco2, 0.5L);
  EXPECT_EQ(xdec, 4);
  EXPECT_EQ(variance, 2);
  EXPECT_EQ(calcset.exbuff, no);
}

// Two compositional variables on the mw-hp system without mgp: phase-rule
// variance 2, the script asks for 4, so two isopleths must be set.
struct compcase {
  const char* name;
  std::string answers;  // after the variance
  std::string stop;
  int16 variance;
  std::string console;
};

std::ostream& operator<<(std::ostream& os, const compcase& c) { return os << c.name; }

const std::string window2 = "2 10\n400 800\n100\n2\n";

const compcase compcases[] = {
    {"two_set", "x(mw) x(hp)\n0.3\n0.2\n" + window2, "no stop", 2,
     "you will have to set at least 2 compositional variables\n"
     "you may set compositional variables, from:x(mw) x(hp) \nwhich to set : \n"
     "specifying isopleths for x(mw):\n  list of values OR start, finish, interval : \n"},
    {"integers_for_names", "2 1\n0.2\n0.3\n" + window2, "no stop", 2, "specifying isopleths for x(hp):\n"},
    {"some_values_illegal", "x(mw) x(hp)\n0 1.5 0.3 1\n0.2\n" + window2, "no stop", 2,
     "some of the values are not legal and have been ignored: 0 1.5 1\n"},
    {"one_set_too_few", "x(mw)\n0.3\n", "readisopleths : too few things set", 4, ""},
    // Values on the ends or beyond are named and asked again; the isopleth
    // is not dropped, so the run stays the calculation it was set up as.
    {"no_value_legal_asked_again", "x(mw) x(hp)\n0 1\n-0.25\n0.3\n0.2\n" + window2, "no stop", 2,
     "no values are legal: 0 1\nx(mw) must lie in 0 <-> 1, every site fraction of mw above 0 : try again\n"
     "  list of values OR start, finish, interval : no values are legal: -0.25\n"},
    {"no_value_legal_five_times", "x(mw) x(hp)\n0\n1\n0\n1\n0\n0.2\n", "readisopleth : too many tries", 4,
     "no values are legal: 0\n"},
    {"nothing_typed_withdraws", "x(mw) x(hp)\n\n0.2\n", "readisopleths : too few things set", 4,
     "no values are legal - all ignored\n"},
};

class CompositionalIsopleths : public EqTest, public ::testing::WithParamInterface<compcase> {};

TEST_P(CompositionalIsopleths, Case) {
  const compcase& c = GetParam();
  write("pg-t.txt", "axfile ax\nsetvariance 4\n*\n");
  EXPECT_EQ(setup("omit mgp\n\n" + c.answers), c.stop);
  const std::string out = console();
  if (c.stop == "no stop") {
    EXPECT_EQ(variance, c.variance);
  }
  EXPECT_NE(out.find(c.console), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Cases, CompositionalIsopleths, ::testing::ValuesIn(compcases),
                         [](const ::testing::TestParamInfo<compcase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace pg::eqtest
