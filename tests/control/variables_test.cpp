// Value lists of T, P, x(CO2), activities, log a and chemical potentials, and
// the ranges of the activity and chemical-potential variables.
#include <cmath>
#include <cstdlib>

#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "thermo/phaserec.hpp"
#include "tests/common/keep.hpp"
#include "tests/common/stops.hpp"
#include "tests/control/control_fixture.hpp"

namespace pg {
namespace {

class ValueLists : public testutil::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    calcvariable = calcpressure;
  }
};

TEST_F(ValueLists, TemperaturesFromTheWindowAndAnInterval) {
  tlow = 673;
  thigh = 1073;  // 400 to 800 degrees C
  feed("150\n");
  listT();
  // 400, 550, 700 and then 800 appended: 673, 823, 973, 1073 K.
  ASSERT_EQ(ntlist, 4);
  const real t[] = {0, 673, 823, 973, 1073};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(tlist[i], t[i]);
  EXPECT_EQ(tdec, 0);
  EXPECT_EQ(pdec, 1);

  // Over 300 degrees an interval of 1 gives 301 values: too many. Then too
  // large, negative, zero, and 1e-9 (3e11 values, far too many).
  tlow = 673;
  thigh = 973;
  feed("1\n500\n-5\n0\n1e-9\n100\n");
  listT();
  EXPECT_EQ(ntlist, 4);
  EXPECT_EQ(tlist[4], 973.0L);

  // One temperature: nothing is asked.
  tlow = thigh = 873;
  listT();
  EXPECT_EQ(ntlist, 1);

  // The script's interval, used in a P-T diagram.
  tlow = 673;
  thigh = 1073;
  scriptvalues.setTinterval = yes;
  scriptvalues.tinterval = 50;
  listT();
  EXPECT_EQ(ntlist, 9);
  EXPECT_EQ(console(),
            "T window : 400 <-> 800" + deg + "C :T interval : "
            "T window : 400 <-> 700" + deg + "C :T interval : "
            "T interval too small : max of 201 temperatures\ntry again: T interval : "
            "T interval too large : max T(high) - T(low) = 300\ntry again: T interval : "
            "T interval must be positive - try again: T interval : "
            "T interval too small : max of 201 temperatures\ntry again: T interval : "
            "T interval too small : max of 201 temperatures\ntry again: T interval : "
            "T window : 400 <-> 800" + deg + "C :T interval = 50 (from script)\n");
}

TEST_F(ValueLists, DecimalsFollowTheWindowAndInterval) {
  tlow = 673.5L;
  thigh = 700;
  feed("0.25\n");
  listT();
  EXPECT_EQ(ntlist, 107);  // 26.5 / 0.25 = 106 steps
  EXPECT_EQ(tdec, 2);
  EXPECT_EQ(pdec, 3);
  // Each end of the window line with its own decimals: 427 is whole.
  plow = 0.5L;
  phigh = 2;
  feed("0.5\n");
  listP();
  EXPECT_EQ(nplist, 4);  // 0.5, 1, 1.5, 2
  EXPECT_EQ(console(), "T window : 400.5 <-> 427" + deg + "C :T interval : "
                       "P window :0.5 <-> 2 kbar :P interval : ");
}

// Headings show a pressure with one decimal, and below 0.1 kbar with as many
// as it needs (a whole number within 1e-6 of itself needs none).
TEST(PressureText, OneDecimalAndMoreBelowATenth) {
  const std::pair<real, const char*> cases[] = {
      {0.01L, "0.01"},   {0.03L, "0.03"},    {0.025L, "0.025"}, {0.00095L, "0.00095"}, {0.0012L, "0.0012"},
      {0.001L, "0.001"}, {0.0995L, "0.0995"}, {0.1L, "0.1"},     {0.505L, "0.5"},       {0.12L, "0.1"},
      {1, "1.0"},        {10.0005L, "10.0"},  {20, "20.0"},      {0, "0"}};  // 0 prints as 0 whatever the decimals
  for (const auto& [p, want] : cases) EXPECT_EQ(pressuretext(p), want) << static_cast<double>(p);
}

TEST_F(ValueLists, Pressures) {
  plow = 1;
  phigh = 10;
  feed("2\n");
  listP();
  // 1, 3, 5, 7, 9 and 10 appended.
  ASSERT_EQ(nplist, 6);
  const real p[] = {0, 1, 3, 5, 7, 9, 10};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(plist[i], p[i]);
  EXPECT_EQ(pdec, 1);
  EXPECT_EQ(tdec, 0);

  plow = 1;
  phigh = 2;
  scriptvalues.setPinterval = yes;
  scriptvalues.pinterval = 0.5L;
  tdec = 3;
  variance = 2;  // T decimals are kept when they are more
  listP();
  EXPECT_EQ(nplist, 3);
  EXPECT_EQ(tdec, 3);
  plow = phigh = 0.25L;
  variance = 1;
  listP();
  EXPECT_EQ(nplist, 1);
  EXPECT_EQ(pdec, 2);
  EXPECT_EQ(tdec, 1);
  EXPECT_EQ(console(), "P window :1 <-> 10 kbar :P interval : P window :1 <-> 2 kbar :P interval = 0.5 (from script)\n");
}

TEST_F(ValueLists, PressureIntervalAskedAgain) {
  // 1 <-> 3 kbar: 5 is wider than the window, -1 negative, 0 and 0.001
  // (2 / 0.001 + 1 = 2001 values) give too many; 0.5 gives 1, 1.5, .., 3.
  // The width is shown with 1 decimal for a window of whole numbers.
  plow = 1;
  phigh = 3;
  feed("5\n-1\n0\n0.001\n0.5\n");
  listP();
  ASSERT_EQ(nplist, 5);
  EXPECT_EQ(plist[5], 3.0L);
  // 0.25 <-> 1.75 kbar: the width 1.5 with the window's 2 decimals; 0.75
  // gives 0.25, 1, 1.75.
  plow = 0.25L;
  phigh = 1.75L;
  feed("2\n0.75\n");
  listP();
  ASSERT_EQ(nplist, 3);
  EXPECT_EQ(plist[2], 1.0L);
  EXPECT_EQ(console(),
            "P window :1 <-> 3 kbar :P interval : "
            "P interval too large : max P(high) - P(low) = 2.0\ntry again: P interval : "
            "P interval must be positive - try again: P interval : "
            "P interval too small : max of 201 pressures\ntry again: P interval : "
            "P interval too small : max of 201 pressures\ntry again: P interval : "
            "P window :0.25 <-> 1.75kbar : P interval : "
            "P interval too large : max P(high) - P(low) = 1.50\ntry again: P interval : ");
}

TEST_F(ValueLists, AGridOfAtMost400Points) {
  // the T and P lists from these answers, held to 400 points
  const auto grid = [&](const char* answers) {
    feed(answers);
    listT();
    listP();
    limitgrid(400);
  };
  // The dialogue with its answers, as the log holds it, from `mark` on.
  std::size_t mark = 0;
  auto dialogue = [&] {
    const std::string l = log();
    const std::string d = l.substr(mark);
    mark = l.size();
    return d;
  };
  // 400 <-> 780 C by 20 and 1 <-> 20 kbar by 1: 20 x 20 = 400 points, the
  // most a minimisation holds: nothing more is asked.
  variance = 2;
  tlow = 673;
  thigh = 1053;
  plow = 1;
  phigh = 20;
  grid("20\n1\n");
  EXPECT_EQ(ntlist * nplist, 400);
  EXPECT_EQ(dialogue(),
            "T window : 400 <-> 780" + deg + "C :T interval : 20\nP window :1 <-> 20 kbar :P interval : 1\n");

  // By 19 and 0.95: 21 x 21 = 441 points, named with the limit, and both
  // intervals asked again; 19 (after a refused -1) and 1 give 21 x 20 =
  // 420, again too many; 20 and 1 give 400.
  grid("19\n0.95\n-1\n19\n1\n20\n1\n");
  EXPECT_EQ(ntlist, 20);
  EXPECT_EQ(nplist, 20);
  EXPECT_EQ(tlist[20], 1053.0L);
  EXPECT_EQ(plist[20], 20.0L);
  EXPECT_EQ(dialogue(),
            "T window : 400 <-> 780" + deg + "C :T interval : 19\nP window :1 <-> 20 kbar :P interval : 0.95\n"
            "P-T grid too large : 441 points (21 P x 21 T), max of 400\n"
            "try again: T interval : -1\nT interval must be positive - try again: T interval : 19\n"
            "try again: P interval : 1\n"
            "P-T grid too large : 420 points (20 P x 21 T), max of 400\n"
            "try again: T interval : 20\ntry again: P interval : 1\n");

  // Intervals from the script that give too many are asked at the console.
  scriptvalues.setTinterval = yes;
  scriptvalues.tinterval = 10;
  scriptvalues.setPinterval = yes;
  scriptvalues.pinterval = 0.5L;
  grid("20\n1\n");
  EXPECT_EQ(ntlist * nplist, 400);
  EXPECT_EQ(dialogue(),
            "T window : 400 <-> 780" + deg + "C :T interval = 10 (from script)\n"
            "P window :1 <-> 20 kbar :P interval = 0.5 (from script)\n"
            "P-T grid too large : 1521 points (39 P x 39 T), max of 400\n"
            "try again: T interval : 20\ntry again: P interval : 1\n");
}

TEST_F(ValueLists, MoleFractionsOfCO2) {
  calcvariable = calctemperature;
  tdec = 3;
  xco2low = 0.1L;
  xco2high = 0.9L;
  feed("y\n");
  listxco2();
  ASSERT_EQ(nxlist, 6);
  EXPECT_EQ(xco2list[3], 0.4L);
  EXPECT_EQ(tdec, 0);
  EXPECT_EQ(xdec, 1);
  // Declined: asked; a value not above the one before it is left out.
  feed("n\n0.5 0.3 0.7\n");
  listxco2();
  ASSERT_EQ(nxlist, 4);
  EXPECT_NEAR(static_cast<double>(xco2list[2]), 0.5, 1e-15);
  EXPECT_NEAR(static_cast<double>(xco2list[3]), 0.7, 1e-15);
  EXPECT_NEAR(static_cast<double>(xh2olist[3]), 0.3, 1e-15);
  // Four values on offer: asked at once.
  xco2low = 0.15L;
  xco2high = 0.5L;
  feed("0.2 0.4 0.45\n");
  listxco2();
  EXPECT_EQ(nxlist, 5);
  EXPECT_EQ(xdec, 2);
  EXPECT_EQ(console(),
            "x(CO2) window : 0.1 <-> 0.9\n0.1 0.2 0.4 0.6 0.8 0.9  : use these x(CO2) ? "
            "x(CO2) window : 0.1 <-> 0.9\n0.1 0.2 0.4 0.6 0.8 0.9  : use these x(CO2) ? "
            "x(CO2) in ascending order : "
            "x(CO2) window : 0.15 <-> 0.5\nx(CO2) in ascending order : ");
}

// 45 values typed: the first 40 (0.01 to 0.40) are the list, between the
// window's ends, and the 5 not used are named.
TEST_F(ValueLists, MoleFractionsOfCO2BeyondForty) {
  xco2low = 0.01L;
  xco2high = 0.95L;
  std::string typed;
  for (int k = 1; k <= 40; ++k) typed += "0." + std::string(k < 10 ? "0" : "") + std::to_string(k) + " ";
  feed("n\n" + typed + "0.5 0.6 0.7 0.8 0.9\n");
  listxco2();
  ASSERT_EQ(nxlist, 41);  // 0.01 to 0.40, then 0.95
  EXPECT_NEAR(static_cast<double>(xco2list[40]), 0.40, 1e-15);
  EXPECT_NEAR(static_cast<double>(xco2list[41]), 0.95, 1e-15);
  EXPECT_NE(console().find("x(CO2) in ascending order : 45 values typed, more than 40 : 5 not used, 0.5 ... 0.9\n"),
            std::string::npos);
}

TEST_F(ValueLists, ActivityLogAndChemicalPotentialLists) {
  // Activities 0.1 to 1 in steps of 0.3, held as ln a.
  feed("0\n-1\n0.3\n");
  lista(1, 0.1L, 1, std::log(0.1L));
  ASSERT_EQ(nlnalist[1], 4);
  const double a[] = {0, 0.1, 0.4, 0.7, 1.0};
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(static_cast<double>(lnalist[1][i]), std::log(a[i]), 1e-12) << i;
  EXPECT_EQ(lnadec, 2);
  EXPECT_EQ(pdec, 1);

  calcvariable = calctemperature;
  tdec = 2;
  feed("5\n0.5\n");
  listlna(2, -2, 0);
  ASSERT_EQ(nlnalist[2], 5);
  EXPECT_EQ(lnalist[2][2], -1.5L);
  EXPECT_EQ(tdec, 0);

  feed("3\n");
  listmu(1, -10, 0);
  ASSERT_EQ(nmulist[1], 5);
  EXPECT_EQ(mulist[1][4], -1.0L);
  EXPECT_EQ(mulist[1][5], 0.0L);
  // Ends closer than 0.001: one value, and the T and P decimals stay.
  tdec = 2;
  listmu(1, -10, -10.0005L);
  EXPECT_EQ(nmulist[1], 1);
  EXPECT_EQ(tdec, 2);
  EXPECT_EQ(console(),
            "activity window : 0.1 <-> 1 : \nactivity interval : "
            "activity interval must be positive - try again: activity interval : "
            "activity interval must be positive - try again: activity interval : "
            "log a window : -2 <-> 0 : \nlog a interval : interval too large : \n   max = 2\n"
            "try again: interval : " +
                mu + " window : -10 <-> 0 : \n" + mu + " interval : ");
}

// An interval equal to the window's width as typed spans it in one step,
// giving the two ends, though the difference of the typed ends lies just
// below it in binary (5.6 - 5.3 < 0.3); so does one wider by less than the
// accuracy at which the list's last value reaches the end (0.01 K, 0.0001
// kbar, 1e-5 in log a, 0.0001 in mu). One wider by twice that is refused.
TEST_F(ValueLists, IntervalAsWideAsTheWindow) {
  auto typed = [](const char* word) {
    real x = 0;
    std::string message;
    EXPECT_TRUE(word2real(word, x, message)) << word;
    return x;
  };
  struct caseof {
    char kind;  // T, P, l (log a), m (mu)
    const char *low, *high, *wider, *accepted;
    std::string refusal;
  };
  const std::string tlarge = "T interval too large : max T(high) - T(low) = 0.1\ntry again: T interval : ";
  const std::string plarge = "P interval too large : max P(high) - P(low) = 0.3\ntry again: P interval : ";
  const caseof cases[] = {
      {'T', "550.1", "550.2", "0.12", "0.1", "T window : 550.1 <-> 550.2" + deg + "C : T interval : " + tlarge},
      {'T', "550.1", "550.2", "0.12", "0.105", "T window : 550.1 <-> 550.2" + deg + "C : T interval : " + tlarge},
      {'P', "5.3", "5.6", "0.3002", "0.3", "P window :5.3 <-> 5.6kbar : P interval : " + plarge},
      {'P', "5.3", "5.6", "0.3002", "0.30005", "P window :5.3 <-> 5.6kbar : P interval : " + plarge},
      {'l', "-0.7", "-0.6", "0.10002", "0.1",
       "log a window : -0.7 <-> -0.6 : \nlog a interval : interval too large : \n   max = 0.1\n"
       "try again: interval : "},
      {'m', "-950.7", "-950.4", "0.3002", "0.3",
       mu + " window : -950.7 <-> -950.4 : \n" + mu + " interval : " + mu + " interval too large : max " + mu +
           "(high) - " + mu + "(low) =0.3\ntry again: " + mu + " interval : "},
  };
  std::string expected;
  for (const caseof& t : cases) {
    const real kelvins = t.kind == 'T' ? 273 : 0;
    const real low = typed(t.low) + kelvins, high = typed(t.high) + kelvins;
    feed(std::string(t.wider) + "\n" + t.accepted + "\n");
    const real* list = nullptr;
    int16 n = 0;
    switch (t.kind) {
      case 'T':
        tlow = low;
        thigh = high;
        listT();
        list = tlist;
        n = ntlist;
        break;
      case 'P':
        plow = low;
        phigh = high;
        listP();
        list = plist;
        n = nplist;
        break;
      case 'l':
        listlna(1, low, high);
        list = lnalist[1];
        n = nlnalist[1];
        break;
      default:
        listmu(1, low, high);
        list = mulist[1];
        n = nmulist[1];
        break;
    }
    ASSERT_EQ(n, 2) << t.kind;
    EXPECT_EQ(list[1], low) << t.kind;
    EXPECT_EQ(list[2], high) << t.kind;
    expected += t.refusal;
  }
  EXPECT_EQ(console(), expected);
}

TEST_F(ValueLists, RangesOfTheScriptVariables) {
  lnaname[1] = "H2O";
  xh2o = 0;
  feed("0 1\n0.5 1\n0.5\n");
  activityrange(1, 1);
  EXPECT_EQ(nlnalist[1], 2);
  EXPECT_NEAR(static_cast<double>(lnalow), std::log(0.5), 1e-15);
  EXPECT_EQ(lnahigh, 0.0L);
  EXPECT_EQ(xh2o, 1.0L);

  scriptvalues.setloga = yes;
  lnaname[2] = "q";
  feed("-3 -1\n1\n");
  logarange(2, 2);
  EXPECT_EQ(nlnalist[2], 3);

  // A single number is one value; an empty answer is asked for two.
  muname[1] = "O2";
  feed("-5\n");
  murange(1, 1);
  EXPECT_EQ(nmulist[1], 1);
  EXPECT_EQ(mulist[1][1], -5.0L);
  feed("\n-4\n-2\n1\n");
  murange(1, 1);
  EXPECT_EQ(nmulist[1], 3);
  EXPECT_EQ(console(),
            "activity(H2O): low, high : a(low) must be greater than 0 : try again\nactivity low,high : "
            "activity window : 0.5 <-> 1 : \nactivity interval : "
            "all logs are to the base 10\nlog a(q): low, high : log a window : -3 <-> -1 : \nlog a interval : "
            "mu(O2): low, high : mu(O2): low, high : mu(O2): low, high :   : " +
                mu + " window : -4 <-> -2 : \n" + mu + " interval : ");
}

// Single phases q (SiO2), H2O and ky (SiO2 + Al2O3) after one solution phase;
// components SiO2, Al2O3, H2O, O.
class ScriptVariables : public ValueLists {
 protected:
  void SetUp() override {
    ValueLists::SetUp();
    records_ = static_cast<ptype0*>(std::calloc(maxem + 1, sizeof(ptype0)));
    prec0 = records_;
    nss = 1;
    npure = 3;
    nph = 4;
    rl.nem = 5;
    rl.ncomp = 4;
    const char* comps[] = {"", "SiO2", "Al2O3", "H2O", "O"};
    for (int i = 1; i <= 4; ++i) {
      rl.compname[i] = comps[i];
      rl.cdiv[i] = 1;
    }
    rl.cdiv[4] = 2;
    const char* names[] = {"", "q", "H2O", "ky"};
    for (int k = 1; k <= 3; ++k) {
      prec0[k].name = names[k];
      prec0[k].tdv[2] = 0.01L * k;  // entropy, kJ/K
    }
    prec0[1].comp[1] = 1;
    prec0[2].comp[3] = 1;
    prec0[3].comp[1] = 1;
    prec0[3].comp[2] = 1;
    for (int k = 0; k <= maxem; ++k) phexcess[k] = phexcesso[k] = false;
    nphexcess = nphexcesso = 0;
  }
  void TearDown() override {
    std::free(records_);
    ValueLists::TearDown();
  }
  ptype0* records_ = nullptr;
  testutil::keep<decltype(prec0)> keep_{prec0};
};

TEST_F(ScriptVariables, ActivityVariablesAreSinglePhasesHeldInExcess) {
  // H2O with ln a = -2 from the script, the solution phase g (dropped), ky to be asked.
  nlna = 3;
  lnaname[1] = "H2O";
  lnaval[1] = -2;
  lnaname[2] = "g";
  lnaval[2] = 10;
  lnaname[3] = "ky";
  lnaval[3] = 10;
  scriptvalues.setlna = yes;
  fluidtype = h2o;
  feed("-3 -1\n1\n");
  setupactivities();
  ASSERT_EQ(nlna, 2);
  EXPECT_EQ(lnaname[2], "ky");
  EXPECT_EQ(nlnalist[1], 1);
  EXPECT_EQ(lnalist[1][1], -2.0L);
  EXPECT_EQ(nlnalist[2], 3);
  EXPECT_EQ(fluidtype, absent);  // the fixed activity replaces the fluid
  // Phase numbers: solution phases first, so single phase s is 1 + s.
  EXPECT_TRUE(phexcess[3]);
  EXPECT_TRUE(phexcesso[4]);
  EXPECT_FALSE(phexcess[2]);
  EXPECT_EQ(nphexcess, 2);
  EXPECT_EQ(lnaref[2], 0.03L);
  EXPECT_EQ(lnalabel[1], "H2O");  // one component: its name
  EXPECT_EQ(lnalabel[2], "ky");   // two components: the phase's name
  EXPECT_EQ(console(), "all logs are to the base e (ie natural logs)\nln a(ky): low, high : "
                       "ln a window : -3 <-> -1 : \nln a interval : ");
}

TEST_F(ScriptVariables, ChemicalPotentialsArePseudoPhases) {
  nmu = 2;
  muname[1] = "x";
  muname[2] = "O";
  muval[2] = 0;
  feed("-12\n");
  setupmu();
  ASSERT_EQ(nmu, 1);
  EXPECT_EQ(muname[1], "O");
  EXPECT_EQ(npure, 4);
  EXPECT_EQ(nph, 5);
  EXPECT_EQ(rl.nem, 6);
  EXPECT_TRUE(phexcess[5]);
  EXPECT_EQ(nphexcess, 1);
  const ptype0& ph = prec0[4];
  EXPECT_EQ(ph.name, "O");
  EXPECT_EQ(ph.comp[4], 2);  // one formula unit: the component's divisor
  EXPECT_EQ(ph.a, 1.0L);
  EXPECT_EQ(ph.tdv[1], -12.0L);  // enthalpy = mu, the other data 0
  EXPECT_EQ(ph.tdv[2], 0.0L);
  EXPECT_EQ(rl.emname[6], "O");

  // A component that a single phase already is.
  nmu = 1;
  muname[1] = "H2O";
  muval[1] = -5;
  EXPECT_EQ(stopwhat(setupmu), "setupmu : H2O is same as H2O");
  // No room for another phase.
  nph = maxss;
  muname[1] = "Al2O3";
  EXPECT_EQ(stopwhat(setupmu), "setupmu : with mu 'phase', max no of phases exceeded");
}

}  // namespace
}  // namespace pg
