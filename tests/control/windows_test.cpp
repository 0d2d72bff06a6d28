// Diagram type, fluid condition, range checks, the P-T window dialog, the
// window set-up of the diagram kinds, table fields and name lookups.
#include <cmath>

#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "thermo/phases.hpp"
#include "tests/common/stops.hpp"
#include "tests/control/control_fixture.hpp"

namespace pg {
namespace {

// Drives the window, range and diagram set-up dialogs by queuing typed answers with feed, running
// the routine, and then checking the shared globals it sets and the exact prompt text gathered by
// console. ControlWindows resets, before each test, the special end-member indices, fluid state,
// counts and pmin, so that no test depends on what an earlier one left behind. A routine that ends
// the run is wrapped in stopwhat, which returns its stop message so the test can go on.
class ControlWindows : public testutil::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    pmin = 0.0009L;
    ih2o = ico2 = icrd = ifcrd = 0;
    fluidtype = notset;
    xco2 = xh2o = 0;
    rl.nem = nph = nexclem = 0;
  }
};

TEST_F(ControlWindows, TemperatureCheckAsksAgainAndStopsAfterFiveFailures) {
  // Held 273 K and 1073 K: typed 0 and 800 degrees C.
  real lo = 273, hi = 1073;
  // The held 273 K fails the low bound, so the check asks once; the typed ends 10 and 2727 °C are
  // the bounds its messages name, and both are accepted.
  feed("10 2727\n");
  checkTlowhigh(lo, hi, canbesame);
  EXPECT_EQ(lo, 283.0L);
  EXPECT_EQ(hi, 3000.0L);  // both ends are allowed

  // Four more failures, and a fifth answer that passes.
  lo = 273;
  // The held 273 K, "0 800", "800 0" and "0 3000" each fail once: low bound, order, then high
  // bound. The fifth answer passes, so this call prompts four times.
  feed("0 800\n800 0\n0 3000\n10 2727\n");
  checkTlowhigh(lo, hi, canbesame);
  EXPECT_EQ(lo, 283.0L);

  lo = 273;
  feed("0 800\n0 800\n0 800\n0 800\n10 20\n");
  // The held value and four answers make five failures, and the check stops before reading "10
  // 20".
  EXPECT_EQ(stopwhat([&] { checkTlowhigh(lo, hi, canbesame); }), "*OK : too many tries");
  const std::string out = console();
  const std::string first = "T(low) must be greater than 10 : try again\n T low,high : ";
  EXPECT_EQ(out.rfind(first + first + first +
                          "T(low) must be less than or equal to T(high) : try again\n T low,high : "
                              "T(high) must be less than 2727 : try again\n T low,high : ",
                      0),
            0u)
      << out;
  std::size_t asks = 0;
  // Counts every prompt: 1 from the first call, 4 from the second and 5 from the stopped third.
  for (std::size_t p = out.find(" T low,high : "); p != std::string::npos; p = out.find(" T low,high : ", p + 1)) ++asks;
  EXPECT_EQ(asks, 1u + 4u + 5u);
}

TEST_F(ControlWindows, OrderAndBoundTestsOfTheOtherChecks) {
  real lo = 5, hi = 5;
  // Equal ends pass under canbesame; under mustbedifferent the same 5, 5 fails the order test
  // first.
  checkPlowhigh(lo, hi, canbesame);  // passes silently
  // "2000 1" fails order, "1 2000" the 1500 kbar bound, "0 5" the low bound; "1 5" passes.
  feed("2000 1\n1 2000\n0 5\n1 5\n");
  checkPlowhigh(lo, hi, mustbedifferent);
  EXPECT_EQ(lo, 1.0L);
  // x(CO2) 0 and 1: the high end fails first, then the low end.
  lo = 0;
  hi = 1;
  // The held high end 1 fails; then 0 in "0 0.9" fails the low end.
  feed("0 0.9\n0.1 0.9\n");
  checkxCO2lowhigh(lo, hi, canbesame);
  EXPECT_NEAR(static_cast<double>(hi), 0.9, 1e-15);
  // An activity is used through its logarithm.
  lo = 0;
  hi = 1;
  // A held low activity of 0 fails because it must be above 0; "0.5 1" passes.
  feed("0.5 1\n");
  checkalowhigh(lo, hi, canbesame);
  lo = 2;
  hi = 1;
  // Held ends 2 and 1 are out of order for mu; "1 2" is accepted.
  feed("1 2\n");
  checkmulowhigh(lo, hi, mustbedifferent);
  lo = 1;
  hi = 1;
  // Equal log a ends fail under mustbedifferent; "0 1" passes.
  feed("0 1\n");
  checklogalowhigh(lo, hi, mustbedifferent);
  EXPECT_EQ(console(),
            "P(low) must be less than P(high) : try again\nP low,high : "
            "P(low) must be less than P(high) : try again\nP low,high : "
            "P(high) must be less than 1500 : try again\nP low,high : "
            "P(low) must be greater than 0.001 : try again\nP low,high : "
            "x(CO2) high must be less than 1 : try again\nx(CO2) low,high : "
            "x(CO2) low must be greater than 0 : try again\nx(CO2) low,high : "
            "a(low) must be greater than 0 : try again\nactivity low,high : " +
                mu + "(low) must be less than " + mu + "(high) : try again\n" + mu + " low,high : "
                "log a(low) must be less than log a(high) : try again\nlog a low,high : ");
}

TEST_F(ControlWindows, DiagramType) {
  // A script code from 1 to 5 is used without a prompt: 4 gives tlnacalc.
  scriptvalues.calctype = 4;
  askdiagramtype();
  EXPECT_EQ(diagrammode, tlnacalc);
  cmode = rockcalc;
  // Under cmode rockcalc, the script's 3 gives ptcalc, not the menu's third entry.
  scriptvalues.calctype = 3;
  askdiagramtype();
  EXPECT_EQ(diagrammode, ptcalc);
  cmode = phasecalc;
  // A script code outside 1..5 asks; a code outside the menu is shown and
  // asked again, so that the answers after it stay in step.
  scriptvalues.calctype = 7;
  // The 7 from the script is outside 1..5, so the menu is shown; 9 and 0 are each refused with a
  // replace prompt, and 7 is taken without a second menu.
  feed("9\n0\n7\n");
  askdiagramtype();
  EXPECT_EQ(diagrammode, pmucalc);
  scriptvalues.calctype = -1;
  // The negative code also shows the menu; choosing 2 (T-x) marks the fluid present as H2O-CO2.
  feed("2\n");
  askdiagramtype();
  EXPECT_EQ(diagrammode, txcalc);
  EXPECT_EQ(scr.fluidpresent, yes);
  EXPECT_EQ(fluidtype, ih2oco2);
  const std::string menu =
      "\ncode for type of phase diagram :\n"
      "        1 : pressure-temperature\n        2 : temperature-x(CO2)\n        3 : pressure-x(CO2)\n"
      "        4 : temperature-log a\n        5 : pressure-log a\n        6 : temperature-mu\n"
      "        7 : pressure-mu\ncode : ";
  EXPECT_EQ(console(), menu + "9 not from 1 to 7: replace with : 0 not from 1 to 7: replace with : " + menu);
}

TEST_F(ControlWindows, FluidFromTheScriptOrAsked) {
  // x(CO2) + x(H2O) from the script is 1.2, so it is refused; the typed 0.3 sets x(H2O) to 1 - 0.3
  // = 0.7, and the fluid becomes H2O-CO2.
  ih2o = 1;
  ico2 = 2;
  fluidtype = co2;
  scriptvalues.setfluid = yes;
  xco2 = 0.6L;
  xh2o = 0.6L;
  feed("0.3\n");
  setupfluid();
  EXPECT_EQ(fluidtype, ih2oco2);
  EXPECT_NEAR(static_cast<double>(xh2o), 0.7, 1e-15);

  scriptvalues.setfluid = yes;
  xco2 = 0.25L;
  xh2o = 0.75L;
  // 0.25 and 0.75 are valid: they are only echoed "from script", and no answer is read.
  setupfluid();

  // Fluid absent with H2O alone: a(H2O) must be positive.
  ico2 = 0;
  fluidtype = absent;
  scriptvalues.setfluid = no;
  // -1 and 0 are refused as activities, and 0.5 is kept.
  feed("-1\n0\n0.5\n");
  setupfluid();
  EXPECT_EQ(xh2o, 0.5L);

  // Cordierite alone: two activities, which need not sum to 1 or less.
  ih2o = 0;
  icrd = 3;
  // Only cordierite is present, so a pair of activities is asked on one line.
  feed("0.2 0.9\n");
  setupfluid();
  EXPECT_NEAR(static_cast<double>(xco2), 0.2, 1e-15);
  EXPECT_NEAR(static_cast<double>(xh2o), 0.9, 1e-15);

  // Nothing to ask for: values from the script that are not valid stop the run.
  icrd = 0;
  scriptvalues.setfluid = no;
  // With no H2O, CO2 or crd and no script values, nothing is printed and x(CO2) stays 0.
  setupfluid();
  EXPECT_EQ(xco2, 0.0L);
  scriptvalues.setfluid = yes;
  xco2 = xh2o = 0.8L;
  // Invalid script values with nothing to ask end the run.
  EXPECT_EQ(stopwhat(setupfluid),
            "setupfluid : x(CO2), x(H2O) from script not valid, and no H2O, CO2 or crd to ask them for");
  const std::string out = console();
  EXPECT_EQ(out.rfind("x(CO2), x(H2O) from script not valid : \nfluid is just H2O-CO2\nfixed x(CO2) : "
                      "x(CO2) = 0.2500, x(H2O) = 0.7500 ( from script ) \n"
                      "fixed a(H2O) : not valid : \nfixed a(H2O) : not valid : \nfixed a(H2O) : "
                      "for cordierite activity calculation\nfixed a(CO2), a(H2O) : "
                      "x(CO2), x(H2O) from script not valid : \n",
                      0),
            0u)
      << out;
}

TEST_F(ControlWindows, FluidTextAndMaxString) {
  struct fluidcase {
    ftype f;
    real c, h;
    const char* text;
  };
  // With the fluid absent, only the nonzero activities are named; x(H2O) = 1 alone is written with
  // one decimal and no leading space; two zero fractions add nothing.
  const fluidcase cases[] = {
      {absent, 0, 0.5L, " (for a(H2O) = 0.5)"},
      {absent, 0.25L, 0.5L, " (for a(CO2) = 0.25 and a(H2O) = 0.5)"},
      {absent, 0.25L, 0, " (for a(CO2) = 0.25)"},
      {ih2oco2, 0, 1, "(for x(H2O) = 1.0)"},
      {ih2oco2, 0.2L, 0.8L, " (for x(CO2) = 0.2 and x(H2O) = 0.8)"},
      {ih2oco2, 0, 0, ""},
  };
  for (const fluidcase& c : cases) {
    fluidtype = c.f;
    xco2 = c.c;
    xh2o = c.h;
    std::string line = "at";
    addfluidtext(line);
    EXPECT_EQ(line, "at" + std::string(c.text));
  }
  EXPECT_EQ("too many x(CO2)'s " + maxstring(201), "too many x(CO2)'s  (max = 201) ");
}

TEST_F(ControlWindows, TableFieldsMarkValuesOutsideTheWindow) {
  tlow = 673;
  thigh = 1073;  // 400 to 800 degrees C
  plow = 0.001L;
  phigh = 200;
  xco2low = 0.1L;
  xco2high = 0.9L;
  struct fieldcase {
    char kind;
    real v;
    const char* text;
  };
  // In a width of 6, a value inside the window is right-aligned, one below it shows "-" and one
  // above "+". 1e21 or more shows "*", and -1e21 leaves the field blank. The P decimals grow as
  // the value shrinks: 150 has none and 0.005 has four.
  const fieldcase cases[] = {
      {'T', 700, "   700"},    {'T', 350, "     -"},    {'T', 900, "     +"},
      {'T', 1e21L, "     *"},  {'T', -1e21L, "      "}, {'P', 150, "   150"},
      {'P', 5.25L, "   5.2"},  // 52.5 rounds to the even 52
      {'P', 0.5L, "  0.50"},   {'P', 0.05L, " 0.050"},  {'P', 0.005L, "0.0050"},
      {'P', -1e21L, "      "}, {'P', 300, "     +"},   {'x', 0.25L, "  0.25"},
      {'x', 0.05L, "     -"},  {'x', 1e20L, "     *"},
  };
  for (const fieldcase& c : cases) {
    std::string line;
    if (c.kind == 'T') addTfield(6, line, c.v);
    if (c.kind == 'P') addPfield(6, line, c.v);
    if (c.kind == 'x') addxfield(0, 6, line, c.v);
    EXPECT_EQ(line, c.text) << c.kind << " " << static_cast<double>(c.v);
  }
  tdec = 1;
  std::string line;
  // Width 0 gives no padding; tdec 1 adds one decimal.
  addTfield(0, line, 700);
  EXPECT_EQ(line, "700.0");
  // Each end of a window counts as inside it: 1073 = thigh and 0.1 = xco2low pass, 200.5 > phigh
  // fails.
  EXPECT_TRUE(inrange(findt, 1073));
  EXPECT_FALSE(inrange(findp, 200.5L));
  EXPECT_TRUE(inrange(findxco2, 0.1L));
}

TEST_F(ControlWindows, NameLookups) {
  rl.nem = 4;
  const char* names[] = {"", "q", "H2O", "crd", "CO2"};
  for (int i = 1; i <= 4; ++i) rl.emname[i] = names[i];
  nexclem = 1;
  exclem[1] = 4;  // CO2 is excluded from the reactions
  nlna = 1;
  lnaname[1] = "q";
  // Indices come from the end-member names: H2O is 2 and crd is 3. CO2 at 4 is in exclem, and ico2
  // stays 0.
  findspecialems();
  EXPECT_EQ(ih2o, 2);
  EXPECT_EQ(icrd, 3);
  EXPECT_EQ(ico2, 0);
  EXPECT_EQ(ifcrd, 0);
  EXPECT_EQ(ilna, 1);
  nexclem = 0;

  strings list;
  list[1] = "g";
  list[2] = "grt";
  nph = 2;
  int16 pos = 0;
  sstring name = "gt";
  // "gt" is not in the list; one replace prompt for it is all the console holds across this call
  // and the next.
  EXPECT_FALSE(checkname(name, list, true, pos));
  feed("grt\n\nzz\n");
  // "grt" is found at position 2 of the list, and name is replaced by it.
  EXPECT_TRUE(checkname(name, list, false, pos));
  EXPECT_EQ(name, "grt");
  EXPECT_EQ(pos, 2);
  name = "x";
  EXPECT_FALSE(checkname(name, list, false, pos));  // an empty answer
  // "zz" is not in the list either: it is reported as still bad and ignored, and pos is 0.
  EXPECT_FALSE(checkname(name, list, false, pos));
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(console(), "bad name : replace gt with  : bad name : replace x with  : "
                       "bad name : replace x with  :  still a bad name: name ignored\n");
}

TEST_F(ControlWindows, PTWindowFromTheScript) {
  scriptvalues.setTwindow = yes;
  scriptvalues.setPwindow = yes;
  tlow = 673;
  thigh = 1073;
  plow = phigh = 2;
  // Both windows come from the script: equal P ends are shown as a fixed P of 2.0 kbar.
  PTwindow("", "p?", "t?", false);
  plow = phigh = 0.001L;
  tlow = thigh = 873;
  // Equal ends on both windows print a single fixed point, with 0.001 kbar shown as 1 bar.
  PTwindow("", "p?", "t?", false);
  scriptvalues.setPwindow = no;
  scriptvalues.setTwindow = ask;
  // "y" keeps the T window from the data file; the empty P answer leaves the default 0.1 to 20
  // kbar.
  feed("y\n\n");
  PTwindow("", "p?", "t?", false);
  EXPECT_EQ(plow, 0.1L);  // the default P window
  EXPECT_EQ(phigh, 20.0L);
  EXPECT_EQ(console(),
            "\nspecification of PT window:\nT window: 400 <=> 800" + deg + "C at fixed P = 2.0 kbar (from script)\n"
            "\nspecification of PT window:\nat fixed P = 1 bar and T = 600" + deg + "C (from script)\n"
            "\nspecification of PT window:\nuse T window given in datafile ? T window: 600" + deg +
                "C (from script)\np?\nP window: P low,high : ");
}

TEST_F(ControlWindows, PTWindowAskedInOneLine) {
  // Two numbers are taken as one T (in °C) and one P: 600 °C gives 873 K for both T ends.
  feed("600 5\n");
  PTwindow("window please", "", "", false);
  EXPECT_EQ(tlow, 873.0L);
  EXPECT_EQ(thigh, 873.0L);
  EXPECT_EQ(plow, 5.0L);
  // One number is refused; four set both windows.
  feed("1\n400 800 2 10\n");
  PTwindow("window please", "", "", false);
  EXPECT_EQ(tlow, 673.0L);
  EXPECT_EQ(thigh, 1073.0L);
  EXPECT_EQ(phigh, 10.0L);
  // An empty answer gives the defaults: 300 K for T low and 20 kbar for P high.
  feed("\n");
  PTwindow("window please", "", "", false);
  EXPECT_EQ(tlow, 300.0L);
  EXPECT_EQ(phigh, 20.0L);
  // A count of 1 and a count of 3, each typed twice, are all refused, and the run stops.
  feed("1\n1 2 3\n1\n1 2 3\n");
  EXPECT_EQ(stopwhat([] { PTwindow("window please", "", "", false); }), "PT window : no sensible input");
  const std::string out = console();
  EXPECT_EQ(out.rfind("\nspecification of PT window:\nwindow please\nT low,high, P low,high : "
                      "\nspecification of PT window:\nwindow please\nT low,high, P low,high : "
                      "1 number input (0, 2 or 4 numbers expected): try again\nT low,high, P low,high : ",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("3 numbers input (0, 2 or 4 numbers expected): try again"), std::string::npos);
}

// The window prompts use two or four values: more typed are named.
TEST_F(ControlWindows, ValuesBeyondAWindowAreNamed) {
  // The fifth value, 20, is named as not used; P high is 10.
  feed("400 800 2 10 20\n");
  PTwindow("window please", "", "", false);
  EXPECT_EQ(phigh, 10.0L);
  // The third T value, 900, is not used, so T high is 700 °C = 973 K; a single 2 answers the P
  // prompt.
  feed("500 700 900\n2\n");
  PTwindow("", "p?", "t?", false);
  EXPECT_EQ(thigh, 973.0L);
  EXPECT_EQ(console(),
            "\nspecification of PT window:\nwindow please\nT low,high, P low,high : "
            "5 values typed, more than 4 : 1 not used, 20\n"
            "\nspecification of PT window:\nt?\nT window: T low,high : 3 values typed, more than 2 : 1 not used, 900\n"
            "p?\nP window: P low,high : ");
}

TEST_F(ControlWindows, PTDiagramCalculatingTAtP) {
  scriptvalues.setTwindow = yes;
  tlow = 673;
  thigh = 1073;
  calcset.calctatp = yes;
  // P window 2 to 10 by 2 gives 2, 4, 6, 8, 10. T is the single middle value (400 + 800) / 2 = 600
  // °C = 873 K, and curp is the middle of P, 6.
  feed("2 10\n2\n");
  try {
    diagramwindowsetup(true);
  } catch (const ProgramEnd& e) {
    FAIL() << e.what;
  }
  EXPECT_EQ(calcvariable, calctemperature);
  EXPECT_EQ(othervariable, fixedpressure);
  ASSERT_EQ(nplist, 5);
  EXPECT_EQ(plist[5], 10.0L);
  ASSERT_EQ(ntlist, 1);
  EXPECT_EQ(tlist[1], 873.0L);  // the middle of the T window
  EXPECT_EQ(curp, 6.0L);
  EXPECT_EQ(console(),
            "\nspecification of PT window:\nT window: 400 <=> 800" + deg +
                "C (from script)\nP range over which T of reactions to be calculated\n"
                "P window: P low,high : P window :2 <-> 10 kbar :P interval : ");
}

TEST_F(ControlWindows, TxDiagramChecksByVariance) {
  // "500 500" fails because the T ends must differ, and "400 600" is asked again. "y" takes the
  // offered x(CO2) list of 6 values, and 5 is the fixed P, so both P ends are 5. curt is the
  // middle, 500 °C = 773 K, and x(CO2) is (0.1 + 0.9) / 2.
  feed("500 500 0.1 0.9\n400 600\ny\n5\n");
  diagrammode = txcalc;
  diagramwindowsetup(true);
  EXPECT_EQ(curt, 773.0L);
  EXPECT_NEAR(static_cast<double>(xco2), 0.5, 1e-15);
  EXPECT_NEAR(static_cast<double>(xh2o), 0.5, 1e-15);
  EXPECT_EQ(nxlist, 6);
  EXPECT_EQ(plow, 5.0L);
  EXPECT_EQ(phigh, 5.0L);
  EXPECT_EQ(console(),
            "\nT-x(CO2) window in which the phase diagram to be drawn\n"
            "T low, high , x(CO2) low, high : "
            "T(low) must be less than T(high) : try again\n T low,high : "
            "x(CO2) window : 0.1 <-> 0.9\n0.1 0.2 0.4 0.6 0.8 0.9  : use these x(CO2) ? "
            "fixed P (in kbar) : ");
}

TEST_F(ControlWindows, ActivityAndChemicalPotentialDiagrams) {
  nlna = 1;
  lnaname[1] = "H2O";
  diagrammode = tlnacalc;
  // "y" chooses base-10 logs. Window -2 to 0 by 1 gives -2, -1, 0, and lnaval is its middle, -1. 5
  // is the fixed P.
  feed("y\n400 600 -2 0\n1\n5\n");
  diagramwindowsetup(true);
  EXPECT_EQ(scr.setloga, yes);
  ASSERT_EQ(nlnalist[1], 3);
  EXPECT_EQ(lnalist[1][2], -1.0L);
  EXPECT_EQ(lnaval[1], -1.0L);
  EXPECT_EQ(xh2o, 1.0L);
  EXPECT_EQ(lnalabel[1], "H2O");  // no label asked for H2O

  nmu = 1;
  muname[1] = "O2";
  diagrammode = pmucalc;
  variance = 2;
  // Interval 3 from -10 reaches -1, and the end 0 is appended. muval is the window's middle, -5.
  // The fixed T of 500 °C sets curt to 773 K, and no T list is built.
  feed("2 10 -10 0\n3\n500\n");
  diagramwindowsetup(true);
  ASSERT_EQ(nmulist[1], 5);
  const real expect[] = {0, -10, -7, -4, -1, 0};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(mulist[1][i], expect[i]) << i;
  EXPECT_EQ(curt, 773.0L);
  EXPECT_EQ(muval[1], -5.0L);
  EXPECT_EQ(ntlist, 0);
  EXPECT_EQ(console(),
            "for T-log a, are logs to be to the base 10 ? logs are to the base 10\n"
            "\nT-log a window in which the phase diagram to be drawn\nT low, high , log a low, high : "
            "log a window : -2 <-> 0 : \nlog a interval : fixed P (in kbar) : "
            "\nP-" + mu + " window in which the phase diagram to be drawn\nP low, high , " + mu +
                "(O2) low, high : " + mu + " window : -10 <-> 0 : \n" + mu + " interval : fixed T (in " + deg +
                "C) : ");
}

}  // namespace
}  // namespace pg
