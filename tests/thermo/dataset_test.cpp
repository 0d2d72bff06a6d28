// The dataset reader: every file form with its conversions, copies of one
// entry, single-precision covariances, the composition matrix, and the stops
// on malformed files.
#include <cmath>
#include <string>

#include "common/settings.hpp"
#include "tests/thermo/thermo_fixture.hpp"

namespace pg::thermotest {
namespace {

// n(n+1)/2 covariance values (all 0.001), the line after them and the description.
std::string covtail(int n) {
  std::string s;
  for (int i = 0; i < n * (n + 1) / 2; ++i) s += (i % 6 == 5) ? "0.001\n" : "0.001 ";
  return s + "\nend of covariance\ntest dataset\n";
}

// Values read from the file against decimal constants: to rounding.
void expectvalue(real got, real want, const std::string& what) {
  EXPECT_NEAR(got, want, 1e-12L * std::fabs(want)) << what;
}

void setnames(std::initializer_list<const char*> names) {
  rl.nem = 0;
  for (const char* n : names) rl.emname[++rl.nem] = n;
}

class ThermoDataset : public FolderTest {};

// Four-line form with code 4: 11 parameters; a name ending in L reads dK/dT;
// markers for Landau (1), Bragg-Williams (2) and aqueous (negative) terms.
const char* const form11 =
    "5\n"
    "\n"
    "4\n"
    "pa 1 3 2.0 1 1.0 10 5.0 0\n"
    "-2600.00 0.0840 4.400\n"
    "0.2800 -7.0e-6 -2000.0 -2.300\n"
    "2.0e-5 1600 4.0 -0.0025 0\n"
    "qL 2 1 1 -3 10 2 0\n"
    "-911.00 0.0410 2.270\n"
    "0.0930 -6.4e-7 -700.0 -0.720\n"
    "0 740 6.0 -0.0081 0.05 1 850 0.005 0.12\n"
    "lan 1 1 1 10 2 0\n"
    "-910.7 0.0415 2.269\n"
    "0.0979 -3.35e-6 -636.2 -0.7740\n"
    "0 750 6.0 -0.0080 1 847 0.00495 0.1188\n"
    "bwx 1 3 2 1 1 10 5 0\n"
    "-2592.5 0.095 5.0\n"
    "0.281 -6.8e-6 -1400 -2.4\n"
    "1.2e-5 1650 5.0 -0.003 2 4.0 0.012 4.5 0.008 1 0.25\n"
    "aq 1 0\n"
    "-300 0.02 0\n"
    "0.1 0.001 0 0\n"
    "0 0 0 0 -1 0.5\n"
    "0\n"
    "0.1 0.01 0.02 0.03 0.04\n"
    "0.2 0.05 0.06 0.07\n"
    "0.3 0.08 0.09\n"
    "0.4 0.11\n"
    "0.5\n"
    "\n"
    "a small dataset of four-line entries\n";

TEST_F(ThermoDataset, FourLineElevenParameterFormWithExtraTerms) {
  writedataset("6a", form11);
  readthermo(1);
  EXPECT_TRUE(isds6);
  EXPECT_EQ(dsmode, 4);
  EXPECT_EQ(nemds, 5);
  EXPECT_EQ(dsname[2], "qL      ");
  EXPECT_EQ(dsinfo, "a small dataset of four-line entries");

  setnames({"pa", "bwx", "pa", "aq", "qL", "lan"});
  readthermo(2);
  readthermo(3);
  // pa: 11 parameters, theta = round(10636/(1000 x 0.084/8 + 6.44)) = 628
  const real pa[] = {0, -2600.00, 0.0840, 4.400, 0.2800, -7.0e-6, -2000.0, -2.300, 2.0e-5, 1600, 4.0, -0.0025, 628, 0};
  for (int p = 1; p <= 13; ++p) expectvalue(td[1][p], pa[p], "position " + std::to_string(p));
  EXPECT_EQ(td[1][tdsmax], -1);
  EXPECT_EQ(td[1][tdvmax], -1);
  EXPECT_EQ(td[1][tdsffac], 1);
  EXPECT_EQ(natoms[1], 8);
  // the second copy of pa gets the same row and formula
  for (int p = 1; p <= maxtd; ++p) EXPECT_EQ(td[3][p], td[1][p]);
  EXPECT_EQ(nelem[3], 3);
  // Bragg-Williams values after marker 2
  const real bw[] = {4.0, 0.012, 4.5, 0.008, 1, 0.25};
  for (int p = 0; p < 6; ++p) expectvalue(td[2][tdsfdh + p], bw[p], "Bragg-Williams");
  EXPECT_EQ(td[2][tdtheta], 581);  // 10636/(11.875 + 6.44)
  // aqueous: stored as 0.5 - 298.15 x b; an empty formula gives theta 0, raised to 10
  EXPECT_NEAR(td[4][tdaqcp], 0.5 - 298.15 * 0.001, 1e-15);
  EXPECT_EQ(td[4][tdtheta], 10);
  EXPECT_EQ(natoms[4], 0);
  // liquid: theta 0, dK/dT read before the marker; Landau values after marker 1;
  // the negative element code is skipped without an amount
  EXPECT_EQ(td[5][tdtheta], 0);
  expectvalue(td[5][tddkappa0dt], 0.05, "dK/dT");
  EXPECT_EQ(td[5][tdlandaut], 850);
  expectvalue(td[5][tdsmax], 0.005, "smax");
  EXPECT_EQ(nelem[5], 2);
  EXPECT_EQ(natoms[5], 3);
  EXPECT_EQ(td[6][tdtheta], 525);  // 10636/(1000 x 0.0415/3 + 6.44) = 524.6
  expectvalue(td[6][tdvmax], 0.1188, "vmax");
  // covariances through single precision, in run order; copies share the variance
  auto f = [](double v) { return static_cast<real>(static_cast<float>(v)); };
  EXPECT_EQ(cov[1][1], f(0.1));
  EXPECT_EQ(cov[1][3], f(0.1));
  EXPECT_EQ(cov[1][2], f(0.03));
  EXPECT_EQ(cov[2][1], f(0.03));
  EXPECT_EQ(cov[2][4], f(0.11));
  EXPECT_EQ(cov[5][6], f(0.05));
  EXPECT_EQ(cov[4][4], f(0.5));
  EXPECT_NE(cov[1][1], 0.1L);
}

TEST_F(ThermoDataset, EinsteinTemperatureFromHeatCapacityInFormThree) {
  // Cp298 = 0.28 - 298.15 x 7e-6 - 2000/298.15^2 - 2.3/sqrt(298.15) = 0.1222122,
  // Cv = Cp298 - (2e-5)^2 x 1600 x 4.4 x 298.15 = 0.1213726,
  // theta = 1586 - 55520 x 0.1213726/8 = 743.67 -> 744
  writedataset("6b",
               "1\n\n3\npa 1 3 2 1 1 10 5 0\n-2600 0.084 4.4\n0.28 -7.0e-6 -2000 -2.3\n2e-5 1600 4 -0.0025 0\n0\n" +
                   covtail(1));
  readthermo(1);
  setnames({"pa"});
  readthermo(3);
  EXPECT_EQ(td[1][tdtheta], 744);
}

TEST_F(ThermoDataset, OldFormsAndTheirConversions) {
  struct form {
    const char* suffix;
    std::string text;
    int16 mode;
    real alpha1, alpha2, alpha3, kappa, kprime, dkdt;
  };
  const form forms[] = {
      // line 2 not blank: 9 parameters, two lines; kappa 1500 gives alpha2 10, K' 4, dK/dT -0.225
      {"5a",
       "2\nan 1 7 1 3 2 1 2 10 8 0 -4233.9 0.2 10.079\n0.3705 -1.4e-5 -1800 -2.9 1.41e-5 1500 0\n"
       "qL 1 1 1 10 2 0 -910.8 0.0415 2.269\n0.1107 -5.2e-6 0 -1.128 0.65e-5 750 0\n" + covtail(2),
       -2, 1.41e-5, 10, 0, 1500, 4, -0.225},
      // line 2 blank, line 3 an entry: 12 parameters, two lines; dK/dT -1.5e-4 is relative
      {"5b",
       "2\n\nan 1 7 1 3 2 1 2 10 8 0 -4233.9 0.2 10.079\n0.3705 -1.4e-5 -1800 -2.9 1.41e-5 10 1500 4.2 -1.5e-4 0\n"
       "qL 1 1 1 10 2 0 -910.8 0.0415 2.269\n0.1107 -5.2e-6 0 -1.128 0.65e-5 10 750 4 -1.5e-4 0\n0\n" + covtail(2),
       -1, 1.41e-5, 10, 0, 1500, 4.2, -1.5e-4L * 1500},
      // the same with dK/dT -0.3: absolute
      {"5c",
       "2\n\nan 1 7 1 3 2 1 2 10 8 0 -4233.9 0.2 10.079\n0.3705 -1.4e-5 -1800 -2.9 1.41e-5 10 1500 4.2 -0.3 0\n"
       "qL 1 1 1 10 2 0 -910.8 0.0415 2.269\n0.1107 -5.2e-6 0 -1.128 0.65e-5 10 750 4 -0.3 0\n0\n" + covtail(2),
       -1, 1.41e-5, 10, 0, 1500, 4.2, -0.3},
      // four lines, code 1: 12 parameters, dK/dT relative
      {"5d",
       "2\n\n1\nan 1 7 1 3 2 1 2 10 8 0\n-4233.9 0.2 10.079\n0.3705 -1.4e-5 -1800 -2.9\n1.41e-5 10 1500 4.2 -1.5e-4 0\n"
       "qL 1 1 1 10 2 0\n-910.8 0.0415 2.269\n0.1107 -5.2e-6 0 -1.128\n0.65e-5 10 750 4 -1.5e-4 0\n0\n" + covtail(2),
       1, 1.41e-5, 10, 0, 1500, 4.2, -1.5e-4L * 1500},
      // four lines, code 2: 13 parameters as they stand
      {"5e",
       "2\n\n2\nan 1 7 1 3 2 1 2 10 8 0\n-4233.9 0.2 10.079\n0.3705 -1.4e-5 -1800 -2.9\n1.41e-5 1e-9 0.5 1500 4.2 -0.2 0\n"
       "qL 1 1 1 10 2 0\n-910.8 0.0415 2.269\n0.1107 -5.2e-6 0 -1.128\n0.65e-5 0 0 750 4 -0.1 0\n0\n" + covtail(2),
       2, 1.41e-5, 1e-9, 0.5, 1500, 4.2, -0.2},
  };
  for (const form& f : forms) {
    writedataset(f.suffix, f.text);
    readthermo(1);
    EXPECT_FALSE(isds6);
    EXPECT_EQ(dsmode, f.mode) << f.suffix;
    setnames({"qL", "an"});
    readthermo(3);
    const real want[] = {-4233.9, 0.2, 10.079, 0.3705, -1.4e-5, -1800, -2.9};
    const std::string form = f.suffix;
    for (int p = 1; p <= 7; ++p) expectvalue(td[2][p], want[p - 1], form + " position " + std::to_string(p));
    expectvalue(td[2][tdalpha1], f.alpha1, form + " alpha1");
    expectvalue(td[2][tdalpha2], f.alpha2, form + " alpha2");
    expectvalue(td[2][tdalpha3], f.alpha3, form + " alpha3");
    expectvalue(td[2][tdkappa], f.kappa, form + " kappa");
    expectvalue(td[2][tdkappaprime], f.kprime, form + " K'");
    expectvalue(td[2][tddkappadT], f.dkdt, form + " dK/dT");
    // a name ending in L takes no extra number outside the 11-parameter form
    EXPECT_EQ(td[1][tdkappa], 750) << f.suffix;
    EXPECT_EQ(td[1][tdsmax], -1) << f.suffix;
    EXPECT_EQ(natoms[2], 13) << f.suffix;
  }
}

TEST_F(ThermoDataset, CompositionMatrixFromFormulae) {
  // quartz Si 1 O 2; hematite Fe 2 O 3 (excess oxygen 1); albite Na 1 Al 1 Si 3 O 8
  writedataset("5o",
               "3\nq 1 1 1 10 2 0 -910.8 0.0415 2.269\n0.1107 -5.2e-6 0 -1.128 0.65e-5 750 0\n"
               "hem 1 4 2 10 3 0 -825.6 0.0874 3.027\n0.1639 0 -2257.2 -0.6576 2.79e-5 1996 0\n"
               "ab 1 8 1 3 1 1 3 10 8 0 -3935.5 0.2074 10.067\n0.452 -1.336e-5 -1275.9 -3.9536 2.36e-5 541 0\n" +
                   covtail(3));
  readthermo(1);
  // quartz alone: SiO2 only, the oxygen component is dropped
  setnames({"q"});
  readthermo(2);
  ASSERT_EQ(rl.ncomp, 1);
  EXPECT_EQ(rl.compname[1], "SiO2");
  EXPECT_EQ(c[1][1], 1);
  // with hematite the excess oxygen keeps "O"; albite's half oxide units share a divisor
  setnames({"q", "hem", "ab"});
  readthermo(2);
  ASSERT_EQ(rl.ncomp, 5);
  const char* names[] = {"SiO2", "Al2O3", "FeO", "Na2O", "O"};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(rl.compname[i], names[i - 1]);
  // amounts c/cdiv: SiO2 1 0 3, Al2O3 0 0 1/2, FeO 0 2 0, Na2O 0 0 1/2, O 0 1 0
  const real amount[5][3] = {{1, 0, 3}, {0, 0, 0.5}, {0, 2, 0}, {0, 0, 0.5}, {0, 1, 0}};
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(static_cast<real>(c[i][k]) / rl.cdiv[i], amount[i - 1][k - 1]);
  EXPECT_EQ(rl.cdiv[2], 2);
  // a list calculation has all 19 components in table order
  cmode = makelist;
  readthermo(2);
  ASSERT_EQ(rl.ncomp, 19);
  EXPECT_EQ(rl.compname[12], "CO2");
  EXPECT_EQ(c[3][3] * 2, rl.cdiv[3]);  // Al2O3 of albite is 1/2
}

TEST_F(ThermoDataset, FormulaeWithoutOxygenGiveElements) {
  // pyrite given as Fe 1 S 1 S 2: element components, the last amount of S counts
  writedataset("5s",
               "1\npy 1 4 1 17 1 17 2 0 -171.6 0.0529 2.394\n0.0373 0.0266 -1817 0.779 3.1e-5 1395 0\n" + covtail(1));
  readthermo(1);
  setnames({"py"});
  readthermo(2);
  ASSERT_EQ(rl.ncomp, 2);
  EXPECT_EQ(rl.compname[1], "Fe");
  EXPECT_EQ(rl.compname[2], "S");
  EXPECT_EQ(c[1][1], 1);
  EXPECT_EQ(c[2][1], 2);
}

// An entry of the composition matrix is a whole number below 32767.5 in size:
// an amount in oxide units (atoms over the oxide's cations, with oxygen in
// the formulae), or the oxygen the oxides leave (O - sum of oxygens x units),
// at or beyond it is refused as the dataset is read, naming file, line and
// amount; only the run's end-members are checked.
TEST_F(ThermoDataset, AmountsTheCompositionMatrixCannotHold) {
  const std::string rest = " -100 0.01 1\n0.1 0 0 0 0 0 0\n";
  struct one {
    const char* formulae;  // entries "name sites pairs 0", one a line
    std::initializer_list<const char*> names;
    const char* stop;      // "" when read: then the last component of end-member 1 is clast
    int clast;
  };
  const one cases[] = {
      // Al2O3 65534/2 = 32767 units, O 98301 - 3 x 32767 = 0 left: held
      {"cor 1 3 65534 10 98301 0", {"cor"}, "", 32767},
      {"cor 1 3 65535 10 98302.5 0", {"cor"},
       "readthermo : amount 65535 of Al in the formula of cor must be below 65535 in size (32767.5 Al2O3) for "
       "the composition matrix (pg-ds5a.txt line 2)", 0},
      // SiO2 1, O 32769 - 2 = 32767 left: held as the component O
      {"q 1 1 1 10 32769 0", {"q"}, "", 32767},
      {"q 1 1 1 10 32770 0", {"q"},
       "readthermo : the formula of q leaves 32768 O beyond its oxides, which must be below 32767.5 in size for "
       "the composition matrix (pg-ds5a.txt line 2)", 0},
      {"q 1 1 1 10 -1e70 0", {"q"},
       "readthermo : amount -1e70 of O in the formula of q leaves oxygen beyond its oxides, which must be below "
       "32767.5 in size for the composition matrix (pg-ds5a.txt line 2)", 0},
      {"q 1 1 1e12 10 2 0", {"q"},
       "readthermo : amount 1e12 of Si in the formula of q must be below 32767.5 in size for the composition "
       "matrix (pg-ds5a.txt line 2)", 0},
      // a word of more than 20 characters is quoted by the digits that make its value
      {"q 1 1 1.000000000000000000e+12 10 2 0", {"q"},
       "readthermo : amount 1e12 of Si in the formula of q must be below 32767.5 in size for the composition "
       "matrix (pg-ds5a.txt line 2)", 0},
      {"q 1 1 -0.000000000000000000001234500e28 10 2 0", {"q"},
       "readthermo : amount -1.2345e7 of Si in the formula of q must be below 32767.5 in size for the "
       "composition matrix (pg-ds5a.txt line 2)", 0},
      // without oxygen of its own beside quartz: Si 16384 needs 32768 O it does not give (entry 2, line 4)
      {"q 1 1 1 10 2 0\ns 1 1 16384 0", {"q", "s"},
       "readthermo : the formula of s leaves -32768 O beyond its oxides, which must be below 32767.5 in size "
       "for the composition matrix (pg-ds5a.txt line 4)", 0},
      // Si 16383.7 (and its O -32767.4) pass the reader, but the amount is
      // 163837/10: made whole over 10 it is not held
      {"q 1 1 1 10 2 0\ns 1 1 16383.7 0", {"q", "s"},
       "makeoxides : composition too large for the composition matrix: s (pg-ds5a.txt line 4: Si 16383.7 is "
       "163837/10): SiO2 163837 over its divisor 10, beyond 32767", 0},
      // Si 0.1234567, no fraction of denominator up to sqrt(10^7) rounded to
      // seven decimals, is 1234567/10^7 as written: no divisor of SiO2 holds it
      {"q 1 1 1 10 2 0\nf 1 1 0.1234567 10 0.2469134 0", {"q", "f"},
       "makeoxides : composition too large for the composition matrix: f (pg-ds5a.txt line 4: Si 0.1234567 is "
       "1234567/10000000): the divisor of SiO2 would be 10000000, beyond 32767", 0},
      // an entry the run does not use is not checked
      {"q 1 1 1 10 2 0\nbig 1 1 1e12 0", {"q"}, "", 1},
      // no oxygen anywhere: the components are elements, a code given twice keeps its last amount
      {"py 1 4 1 17 32767 0", {"py"}, "", 32767},
      {"py 1 4 1 17 1e12 17 2 0", {"py"}, "", 2},
      {"py 1 4 1 17 32767.5 0", {"py"},
       "readthermo : amount 32767.5 of S in the formula of py must be below 32767.5 in size for the "
       "composition matrix (pg-ds5a.txt line 2)", 0},
      {"py 1 3 65535 0", {"py"},
       "readthermo : amount 65535 of Al in the formula of py must be below 32767.5 in size for the "
       "composition matrix (pg-ds5a.txt line 2)", 0},
  };
  for (const one& t : cases) {
    std::string text, entries = t.formulae;
    int n = 0;
    for (std::size_t at = 0; at != std::string::npos; ++n) {
      const std::size_t end = entries.find('\n', at);
      text += entries.substr(at, end == std::string::npos ? std::string::npos : end - at) + rest;
      at = end == std::string::npos ? end : end + 1;
    }
    writedataset("5a", std::to_string(n) + "\n" + text + covtail(n));
    const std::string what = stopof([&] {
      readthermo(1);
      setnames(t.names);
      readthermo(2);
    });
    if (*t.stop != '\0') {
      EXPECT_EQ(what, t.stop) << t.formulae;
      continue;
    }
    EXPECT_EQ(what, "no stop") << t.formulae;
    EXPECT_EQ(c[rl.ncomp][1], t.clast) << t.formulae;
  }
}

TEST_F(ThermoDataset, MalformedFilesStop) {
  const std::string entry = "q 1 1 1 10 2 0\n-910.8 0.0415 2.269\n0.1107 -5.2e-6 0 -1.128\n0.65e-5 750 4 -0.005 0\n";
  std::string many = "301\n\n4\n";
  for (int i = 0; i < 301; ++i) many += entry;
  struct bad {
    const char* suffix;
    std::string text;
    std::initializer_list<const char*> names;  // run end-members for stages 2 and 3
    const char* stop;
  };
  const bad cases[] = {
      {"7x", "1\n\n4\n" + entry + "0\n" + covtail(1), {}, "setuptextread : bad dsfile name"},
      {"6m", many, {}, "setuptextread : too many end-members : 301 (max = 300)"},
      {"6b", "1\n\n\n" + entry, {}, "readthermo : not expecting blank line"},
      {"6i", "1\n\nq 1 1 1 10 2 0 -910.8 0.0415 2.269\n0.1107 -5.2e-6 0 -1.128 0.65e-5\n", {},
       "readthermo : insufficient info on 2nd line (pg-ds6i.txt line 4: 5 words where the first entry needs 10 or "
       "more; \"q\" on line 3 is read as its name: a form code stands alone on its line)"},
      // a mistyped form code is read as the first entry's name
      {"6x", "1\n\nx6\n" + entry, {},
       "readthermo : insufficient info on 2nd line (pg-ds6x.txt line 4: 7 words where the first entry needs 10 or "
       "more; \"x6\" on line 3 is read as its name: a form code stands alone on its line)"},
      {"6u", "1\n\n4 5\n" + entry, {}, "readthermo : unrecognised start of info (pg-ds6u.txt line 3: a form code stands alone on its line)"},
      // a whole number in any spelling: the form code and the entry count
      {"6s", "1.0\n\n40e-1\n" + entry + "0\n" + covtail(1), {"q"}, "no stop"},
      {"6h", "1\n\n4.5\n" + entry, {}, "Runtime error 106"},
      {"6z", "1\n\n0\n" + entry + "0\n" + covtail(1), {},
       "readthermo : dataset form code must be 1 or more; got 0"},
      {"6n", "1\n\n-3\n" + entry + "0\n" + covtail(1), {},
       "readthermo : dataset form code must be 1 or more; got -3"},
      {"6c", "1\n\n4\nq 1 1 1 20 2 0\n-910.8 0.0415 2.269\n0.1107 -5.2e-6 0 -1.128\n0.65e-5 750 4 -0.005 0\n0\n" +
                 covtail(1),
       {"q"}, "readthermo : element code 20 not in 1 to 19 in formula of q"},
      {"6e", "1\n\n4\nq 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 10 2 0\n-910.8 0.0415 2.269\n0.1107 -5.2e-6 0 -1.128\n"
             "0.65e-5 750 4 -0.005 0\n0\n" + covtail(1),
       {"q"}, "readthermo : more than 8 elements in formula of q"},
      {"6p", "1\n\n4\n" + entry + "0\n" + covtail(1), {"q", "q", "q", "q", "q"},
       "makep : more than 4 uses of dataset end-member q"},
      {"6r", "1\n\n4\n" + entry + "0\n" + covtail(1), {"qz"}, "makep : stuff up : unrecognised name : qz"},
      {"6w", "1\n\n4\n" + entry + "0\nabc\n\nend\n", {}, "Runtime error 106"},
      {"6f", "1\n\n4\nq 1 1 one 10 2 0\n-910.8 0.0415 2.269\n0.1107 -5.2e-6 0 -1.128\n0.65e-5 750 4 -0.005 0\n0\n" +
                 covtail(1),
       {"q"}, "Runtime error 106"},
      {"6t", "1\n\n4\n" + entry, {}, "Runtime error 100"},
      // A name of 9 characters (line 8) would leave its last one to be read
      // as the sites: used, or asked for by its whole name, it stops naming
      // its line; unused it does not matter.
      {"6l", "2\n\n4\n" + entry + "quartz123" + entry.substr(1) + "0\n" + covtail(2), {"q"}, "no stop"},
      {"6l", "2\n\n4\n" + entry + "quartz123" + entry.substr(1) + "0\n" + covtail(2), {"quartz12"},
       "readthermo : pg-ds6l.txt line 8: dataset name quartz123 too long: dataset names hold at most 8 characters"},
      {"6l", "2\n\n4\n" + entry + "quartz123" + entry.substr(1) + "0\n" + covtail(2), {"quartz123"},
       "readthermo : pg-ds6l.txt line 8: dataset name quartz123 too long: dataset names hold at most 8 characters"},
      // 8 characters and a tab are a name and its sites
      {"6l", "2\n\n4\n" + entry + "quartz12\t" + entry.substr(2) + "0\n" + covtail(2), {"quartz12"}, "no stop"},
      // a shorter name and a tab: the tab and the next word join the name; the
      // name wanted stops naming the line that holds the tab
      {"6g", "2\n\n4\n" + entry + "q2\t" + entry.substr(2) + "0\n" + covtail(2), {"q2"},
       "reading : pg-ds6g.txt line 8: a tab after the dataset name q2 joins the next word to it: write a space "
       "after a dataset name"},
      {"6g", "2\n\n4\n" + entry + "q2\t" + entry.substr(2) + "0\n" + covtail(2), {"q"}, "no stop"},
  };
  ::testing::internal::CaptureStderr();
  for (const bad& b : cases) {
    writedataset(b.suffix, b.text);
    std::string what = stopof([&] {
      readthermo(1);
      if (b.names.size() > 0) {
        setnames(b.names);
        readthermo(2);
      }
    });
    EXPECT_EQ(what, b.stop) << b.suffix;
  }
  ::testing::internal::GetCapturedStderr();
  // 300 entries are accepted
  std::string full = "300\n\n4\n";
  for (int i = 0; i < 300; ++i) full += entry;
  writedataset("6k", full + "0\n" + covtail(300));
  readthermo(1);
  EXPECT_EQ(nemds, 300);
}

// The numbers of an entry are read as a stream, so one too many or too few
// would move every later value of the entry by a place. Each used entry must
// hold what its form and marker take; the stop names the line that departs
// from the layout written by the program (four-line forms: H S V on the
// second line, a b c d on the third) and the count.
TEST_F(ThermoDataset, EntriesHoldTheNumbersTheirFormTakes) {
  const std::string head = "q 1 1 1 10 2 0\n", hsv = "-910.8 0.0415 2.269\n", cp = "0.1107 -5.2e-6 0 -1.128\n",
                    eos = "0.65e-5 750 4 -0.005 ";
  const std::string inform = " in the entry of q";
  const std::string last = "where alpha0, kappa0, kappa0', kappa0'', the marker";
  struct caseof {
    std::string entries;  // the entries after line 3 ("4"), q first
    int16 n;
    std::string stop;
    real h;  // H of q read, where it runs
  };
  const caseof cases[] = {
      // a space inside -910.8: H, S, V and one more on line 5
      {head + "-9 10.8 0.0415 2.269\n" + cp + eos + "0\n", 1,
       "readthermo : pg-ds6c.txt line 5: 4 numbers where H, S, V (3) belong in the entry of q", 0},
      {head + "-910.8 0.0415\n" + cp + eos + "0\n", 1,
       "readthermo : pg-ds6c.txt line 5: 2 numbers where H, S, V (3) belong in the entry of q", 0},
      {head + hsv + "0.1107 -5.2e-6 0\n" + eos + "0\n", 1,
       "readthermo : pg-ds6c.txt line 6: 3 numbers where Cp a, b, c, d (4) belong in the entry of q", 0},
      {head + "-910.8 0.0415 2.269 7\n" + cp + eos + "\n", 1,
       "readthermo : pg-ds6c.txt line 5: 4 numbers where H, S, V (3) belong in the entry of q", 0},
      // the marker missing, a Landau value missing, a number after the marker
      {head + hsv + cp + eos + "\n", 1,
       "readthermo : pg-ds6c.txt line 7: 4 numbers " + last + " (5) belong" + inform, 0},
      {head + hsv + cp + eos + "1 847 0.00495\n", 1,
       "readthermo : pg-ds6c.txt line 7: 7 numbers " + last + " 1 and Tc, Smax, Vmax (8) belong" + inform, 0},
      {head + hsv + cp + eos + "0 7\n", 1,
       "readthermo : pg-ds6c.txt line 7: 6 numbers " + last + " 0 (5) belong" + inform, 0},
      {"q 1 1 1 10 2 0 5\n" + hsv + cp + eos + "0\n", 1,
       "readthermo : pg-ds6c.txt line 4: 1 number after the formula's closing 0, where none belong in the entry of q",
       0},
      // a remark after the last number, a liquid's dK/dT, the same numbers spread
      // over the lines otherwise, a faulty entry that is not used: no stop
      {head + hsv + cp + eos + "0 quartz, 1 bar\n", 1, "no stop", -910.8L},
      {"qL 1 1 1 10 2 0\n" + hsv + cp + eos + "0.05 1 850 0.005 0.12\n", 1, "no stop", -910.8L},
      {head + "-910.8 0.0415 2.269 0.1107 -5.2e-6 0 -1.128\n\n" + eos + "0\n", 1, "no stop", -910.8L},
      {head + hsv + cp + eos + "0\n" + "z 1 1 1 10 2 0\n-9 10.8 0.0415 2.269\n" + cp + eos + "0\n", 2, "no stop",
       -910.8L},
  };
  for (const caseof& t : cases) {
    writedataset("6c", std::to_string(t.n) + "\n\n4\n" + t.entries + "0\n" + covtail(t.n));
    readthermo(1);
    setnames({t.entries[1] == 'L' ? "qL" : "q"});
    std::string what = stopof([] {
      readthermo(2);
      readthermo(3);
    });
    EXPECT_EQ(what, t.stop) << t.entries;
    if (t.h != 0) expectvalue(td[1][tdenthalpy], t.h, t.entries);
  }
  // the two-line forms take the numbers on either line: the entry is named with its lines
  writedataset("5o", "1\noa 1 3 2 1 1 0\n-2594.00 0.0830 4.414 0.2794 -7.124e-6 -2055.6 -2.2894 2.1e-5 1600 0 9\n" +
                         covtail(1));
  readthermo(1);
  setnames({"oa"});
  EXPECT_EQ(stopof([] {
              readthermo(2);
              readthermo(3);
            }),
            "readthermo : pg-ds5o.txt line 2: the entry of oa (lines 2-3) holds 11 numbers after its formula where 10 "
            "belong (H, S, V, Cp a, Cp b, Cp c, Cp d, alpha, kappa, the marker 0)");
}

// An enthalpy covariance is that of some enthalpies only when it is positive
// semi-definite. Where the calculation uses it (types 2 and 3, and type 1
// with uncertainties) one that is not stops as it is read, naming a pair
// whose covariance its variances cannot hold (|correlation| above 1), else a
// smallest set of end-members whose block fails; a covariance of correlation
// 1, or of enthalpies that depend on one another, is one.
TEST_F(ThermoDataset, CovarianceThatNoEnthalpiesCanHave) {
  std::string entries;
  for (const char* name : {"a", "b", "c", "d"})
    entries += std::string(name) + " 1 1 1 10 2 0\n-910.8 0.0415 2.269\n0.1107 -5.2e-6 0 -1.128\n0.65e-5 750 4 -0.005 0\n";
  struct caseof {
    const char* cov;  // the upper triangle of a, b, c, d, one row a line (lines 21-24)
    const char* stop;
  };
  const caseof cases[] = {
      // 0.8/sqrt(0.1 x 0.02) = 17.9
      {"0.1 0.8 0 0\n0.02 0 0\n1 0\n1\n",
       "readthermo : pg-ds6v.txt line 21: the enthalpy covariance of a and b, 0.8000, is more than their variances "
       "0.1000 and 0.02000 allow (a correlation of 17.9; a correlation lies between -1 and 1)"},
      {"1 0 0 0\n-0.5 0 0\n1 0\n1\n", "readthermo : pg-ds6v.txt line 22: the enthalpy variance of b is -0.5000: a "
                                      "variance cannot be negative"},
      // correlations 0.9, 0.9, -0.9: each pair holds, the three do not (a - b - c has variance -2.4)
      {"1 0.9 0.9 0\n1 -0.9 0\n1 0\n1\n",
       "readthermo : pg-ds6v.txt: the enthalpy covariances of a, b and c are not those of any enthalpies (not "
       "positive semi-definite): some combination of these enthalpies would have a negative variance"},
      // a variance of 0 leaves no covariance
      {"0 0.1 0 0\n1 0 0\n1 0\n1\n",
       "readthermo : pg-ds6v.txt line 21: the enthalpy covariance of a and b, 0.1000, is more than their variances 0 "
       "and 1.000 allow (a variance of 0 allows no covariance; a correlation lies between -1 and 1)"},
      // just beyond 1, the values through single precision as read: 0.7349f/sqrt(0.6f x 0.9f) = 1.0000722
      // (1.00 at three figures, 1.0001 at four decimals); -1.0000722; 0.738f: 1.0042908 (1.004);
      // 0.7348475f: 1.00000076 (1.000001), beyond the tolerance 1e-6 of the square 1.0000015
      {"0.6 0.7349 0 0\n0.9 0 0\n1 0\n1\n",
       "readthermo : pg-ds6v.txt line 21: the enthalpy covariance of a and b, 0.7349, is more than their variances "
       "0.6000 and 0.9000 allow (a correlation of 1.0001; a correlation lies between -1 and 1)"},
      {"0.6 -0.7349 0 0\n0.9 0 0\n1 0\n1\n",
       "readthermo : pg-ds6v.txt line 21: the enthalpy covariance of a and b, -0.7349, is more than their variances "
       "0.6000 and 0.9000 allow (a correlation of -1.0001; a correlation lies between -1 and 1)"},
      {"0.6 0.738 0 0\n0.9 0 0\n1 0\n1\n",
       "readthermo : pg-ds6v.txt line 21: the enthalpy covariance of a and b, 0.7380, is more than their variances "
       "0.6000 and 0.9000 allow (a correlation of 1.004; a correlation lies between -1 and 1)"},
      {"0.6 0.7348475 0 0\n0.9 0 0\n1 0\n1\n",
       "readthermo : pg-ds6v.txt line 21: the enthalpy covariance of a and b, 0.7348, is more than their variances "
       "0.6000 and 0.9000 allow (a correlation of 1.000001; a correlation lies between -1 and 1)"},
      // 0.7348472f: 1.00000035, within the tolerance (square 1.0000007)
      {"0.6 0.7348472 0 0\n0.9 0 0\n1 0\n1\n", "no stop"},
      // correlation 1; c = a + b of independent a and b; variances 0 and covariances 0
      {"0.3 0.3 0 0\n0.3 0 0\n1 0\n1\n", "no stop"},
      {"1 0 1 0\n1 1 0\n2 0\n1\n", "no stop"},
      {"0 0 0 0\n0 0 0\n0 0\n0\n", "no stop"},
  };
  testutil::keep<decltype(calcset)> keepset{calcset};
  for (const caseof& t : cases) {
    writedataset("6v", "4\n\n4\n" + entries + "0\n" + t.cov + "\nend of the covariance\ncovariance test\n");
    readthermo(1);
    setnames({"a", "b", "c", "d"});
    cmode = rockcalc;
    EXPECT_EQ(stopof([] {
                readthermo(2);
                readthermo(3);
              }),
              t.stop)
        << t.cov;
  }
  // the first case in each calculation type: it stops only where the covariance is used
  struct usecase {
    calcmodetype mode;
    controlboolean sd;
    bool stops;
  };
  for (const usecase u : {usecase{rockcalc, no, true}, usecase{phasecalc, no, true}, usecase{nlecalc, yes, true},
                          usecase{nlecalc, no, false}, usecase{tablecalc, no, false}}) {
    writedataset("6v", "4\n\n4\n" + entries + "0\n" + cases[0].cov + "\nend of the covariance\ncovariance test\n");
    readthermo(1);
    cmode = u.mode;
    calcset.calcsdnle = u.sd;
    setnames({"a", "b", "c", "d"});
    EXPECT_EQ(stopof([] {
                readthermo(2);
                readthermo(3);
              }) != "no stop",
              u.stops)
        << u.mode;
    // a pair that fails between end-members the run does not use does not matter
    readthermo(1);
    setnames({"a", "c"});
    EXPECT_EQ(stopof([] {
                readthermo(2);
                readthermo(3);
              }),
              "no stop");
  }
}

}  // namespace
}  // namespace pg::thermotest
