// Tables of a table calculation: the grid rules of the P-T tables, the
// reduced component amounts of the list-syntax lines, and the numbers of the
// tables on two polymorphs against an independent calculation.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "reactions/tables.hpp"
#include "reactions_fixture.hpp"

namespace pg::reactiontest {
namespace {

constexpr int o = 2, px = 6;

struct gridcase {
  const char* pressures;  // the two answers, pressures then temperatures
  const char* temperatures;
  std::vector<real> p, t;  // kbar, K
};

// The grid from the typed numbers: a list as typed, start-finish-interval
// stepped (ten intervals from start to finish when it would give more than 40
// values, ten steps from the start when it would give one), the first
// pressure 0 of a stepped grid as 0.001 and the first temperature 300 K as
// 298.15, nothing typed as 5 kbar and 5 C.
TEST_F(ReactionTest, GridFromTypedNumbers) {
  std::string fortyone, first40;
  std::vector<real> forty;
  for (int k = 1; k <= 41; ++k) fortyone += std::to_string(k) + " ";
  for (int k = 1; k <= 40; ++k) forty.push_back(k);
  const std::vector<gridcase> cases = {
      {"1 10 1", "500", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {773}},
      {"1 10 20", "500 1000", {1, 10, 20}, {773, 1273}},
      // 100 points exceed 40: ten intervals of 9.9 from 1 to 100
      {"1 100 1", "500", {1, 10.9L, 20.8L, 30.7L, 40.6L, 50.5L, 60.4L, 70.3L, 80.2L, 90.1L, 100}, {773}},
      // (2 - 1)/2 rounds to no interval, one value: ten steps of 0.1 from 1
      {"1 2 2", "500", {1, 1.1L, 1.2L, 1.3L, 1.4L, 1.5L, 1.6L, 1.7L, 1.8L, 1.9L}, {773}},
      {"0 10 2", "500", {0.001L, 2, 4, 6, 8, 10}, {773}},
      {"0", "0", {0}, {273}},
      {"", "", {5}, {278}},
      {fortyone.c_str(), "500", forty, {773}},
      // 23 steps of 25 K from 298 K
      {"5", "25 600 25", {5}, {298, 323, 348, 373, 398, 423, 448, 473, 498, 523, 548, 573, 598, 623, 648, 673,
                                698, 723, 748, 773, 798, 823, 848, 873}},
      // 74 points exceed 40: ten intervals of 7.3 K to 373 K, the first 300 K taken as 298.15 K
      {"5", "27 100 1", {5}, {298.15L, 307.3L, 314.6L, 321.9L, 329.2L, 336.5L, 343.8L, 351.1L, 358.4L, 365.7L, 373}},
      // a list is not changed: 300 K stays
      {"5", "27 35", {5}, {300, 308}},
  };
  for (const gridcase& k : cases) {
    SCOPED_TRACE(std::string(k.pressures) + " / " + k.temperatures);
    feed(std::string(k.pressures) + "\n" + k.temperatures + "\n");
    const ptgrid g = askptgrid();
    ASSERT_EQ(g.p.n, static_cast<int16>(k.p.size()));
    ASSERT_EQ(g.t.n, static_cast<int16>(k.t.size()));
    for (int i = 1; i <= g.p.n; ++i) EXPECT_NEAR(g.p.v[i], k.p[i - 1], 1e-12L) << "P " << i;
    for (int j = 1; j <= g.t.n; ++j) EXPECT_NEAR(g.t.v[j], k.t[j - 1], 1e-12L) << "T " << j;
  }
}

// A grid of more than 40 values gets one line on the console and in the log
// saying how many were asked and which are used; so does a list of more than
// 40, naming those not used. 40 values need no line.
TEST_F(ReactionTest, GridOverFortySaysWhatIsUsed) {
  std::string list45, list40;
  for (int k = 1; k <= 45; ++k) list45 += std::to_string(95 + 5 * k) + " ";  // 100 ... 320
  for (int k = 1; k <= 40; ++k) list40 += std::to_string(k) + " ";
  const std::string asked = "  list of values OR start, finish, interval : ";
  struct linecase {
    std::string answers, line;  // the answers; the line after the pressures', "" for none
  };
  const linecase cases[] = {
      {"0.001 0.1 0.001\n500\n", "100 values asked, more than 40 : 11 used, 0.001 to 0.1 by 0.0099\n"},
      {"1\n100 500 10\n", "41 values asked, more than 40 : 11 used, 100 to 500 by 40\n"},
      {"1\n" + list45 + "\n", "45 values typed, more than 40 : 5 not used, 300 ... 320\n"},
      {"1\n" + list40 + "300\n", "41 values typed, more than 40 : 1 not used, 300\n"},
      {"1\n100 490 10\n", ""},
      {list40 + "\n500\n", ""},
  };
  for (const linecase& k : cases) {
    SCOPED_TRACE(k.answers);
    feed(k.answers);
    askptgrid();
    const std::string out = console(), logged = channel(3);
    if (k.line.empty()) {
      EXPECT_EQ(out.find("more than 40"), std::string::npos) << out;
      continue;
    }
    EXPECT_NE(out.find(asked + k.line), std::string::npos) << out;
    EXPECT_NE(logged.find(" \n" + k.line), std::string::npos) << logged;
  }
}

// A stepped axis whose first temperature, 27 C (300 K), is tabulated at
// 298.15 K says so on the console and in the log; a list that starts at
// 27 C, or a range from another temperature, keeps its values without it.
TEST_F(ReactionTest, FirstTemperatureTakenAsReferenceSaysSo) {
  const std::string asked = "  list of values OR start, finish, interval : ";
  const std::string line = "first T 27 \xA1" "C taken as 298.15 K\n";
  const struct {
    const char* temperatures;
    bool said;
  } cases[] = {{"27 127 50", true}, {"27 35", false}, {"26 127 50", false}, {"", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.temperatures);
    feed(std::string("1\n") + k.temperatures + "\n");
    const ptgrid g = askptgrid();
    EXPECT_EQ(g.t.reference, k.said);
    const std::string out = console(), logged = channel(3);
    if (!k.said) {
      EXPECT_EQ(out.find("taken as"), std::string::npos) << out;
      continue;
    }
    EXPECT_EQ(g.t.v[1], 298.15L);
    EXPECT_NE(out.find(asked + line), std::string::npos) << out;
    EXPECT_NE(logged.find(std::string(" ") + k.temperatures + " \n" + line), std::string::npos) << logged;
  }
}

// An interval of 0 or a start above the finish stops the run, for
// temperatures with the same text.
TEST_F(ReactionTest, OddGridStops) {
  for (const char* answers : {"5 1 1\n", "0 10 0\n", "5\n5 1 1\n", "5\n100 600 0\n"}) {
    SCOPED_TRACE(answers);
    feed(answers);
    EXPECT_EQ(stopwhat([] { askptgrid(); }), "PTgrid : odd P");
  }
  // a finish below the interval is a list, whatever its order
  feed("5 1 10\n500\n");
  EXPECT_EQ(askptgrid().p.n, 3);
}

// A grid kept from the G tables of solids at 0 kbar is refused for the fluid
// tables even when "same PT grid" is answered yes, and asked again.
TEST_F(ReactionTest, KeptGridWithPressureZeroAskedAgainForFluids) {
  readrunlist(tablecalc, "pa pb");
  feed("y\n0\n500\nn\nn\ny\ny\n10\n500\ny\n");
  gridtables();
  const std::string out = console();
  EXPECT_NE(out.find("same PT grid ? table pressures must be above 0 for H2O and CO2 : try again\n"
                     "\nspecifying table pressures\n"),
            std::string::npos)
      << out;
  const std::string o2 = channel(o);
  // G(pa) at 0 kbar, 773 K: H - TS + Hcp - T Scp with no volume term, -2704.52998 by hand
  EXPECT_NE(o2.find("      0     -2704.53\n"), std::string::npos) << o2;
  EXPECT_NE(o2.find("V(H2O)\n\n   kbar \xA1" "C     500\n   10.0 "), std::string::npos) << o2;
}

// Values the tables cannot take are asked again: a temperature at or below
// -273 C always, a pressure at or below 0 where H2O or CO2 are tabulated.
TEST_F(ReactionTest, GridValuesAskedAgain) {
  feed("0 5\n-1\n10 20\n-273\n-272.5 25\n");
  const ptgrid g = askptgrid(true);
  ASSERT_EQ(g.p.n, 2);
  EXPECT_EQ(g.p.v[1], 10);
  ASSERT_EQ(g.t.n, 2);
  EXPECT_EQ(g.t.v[1], 0.5L);  // -272.5 C is 0.5 K
  const std::string asked = "  list of values OR start, finish, interval : ";
  const std::string out = console();
  EXPECT_NE(out.find(asked + "table pressures must be above 0 for H2O and CO2 : try again\n" + asked +
                     "table pressures must be above 0 for H2O and CO2 : try again\n" + asked + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(asked + "table temperatures must be above -273\xA1" "C : try again\n" + asked), std::string::npos)
      << out;
  // solids only: a pressure of 0 is taken, and a stepped grid from below 0 too
  feed("0\n25\n-5 5 5\n25\n");
  EXPECT_EQ(askptgrid().p.v[1], 0);
  EXPECT_EQ(askptgrid().p.n, 3);
}

// The heading of a table of n temperatures from 300 C by 10 in fields of
// `width`: the first line takes `first` of them, the rest go on on the next
// under them (ten blanks, the width of "   kbar" and the degree sign and C).
std::string heading(int n, int width, int first) {
  std::string s = "   kbar \xA1" "C";
  for (int j = 0; j < n; ++j) {
    if (j == first) s += "\n" + std::string(10, ' ');
    const std::string t = std::to_string(300 + 10 * j);
    s += std::string(static_cast<std::size_t>(width) - t.size(), ' ') + t;
  }
  return s + "\n";
}

// The lines of text that follow `start` up to the next empty line.
std::vector<std::string> linesafter(const std::string& text, const std::string& start) {
  std::vector<std::string> lines;
  std::size_t at = text.find(start);
  if (at == std::string::npos) return lines;
  at += start.size();
  for (std::size_t e; (e = text.find('\n', at)) != std::string::npos && e > at; at = e + 1)
    lines.push_back(text.substr(at, e - at));
  return lines;
}

// Tables of up to 40 temperatures show every value: a row (and the heading)
// that does not fit the 250 characters of a line goes on on the next under its
// first values (after 24 values in the G tables, 30 in the fluid tables), and
// a table that fits keeps its one line a row. Every list of the drawing-program
// file closes: one that does not fit a line (flt from 27 values) is broken
// after every 12th value, as the G tables' lists always are.
TEST_F(ReactionTest, LongTablesShowEveryValue) {
  for (int n : {12, 24, 25, 26, 27, 30, 31, 40}) {
    SCOPED_TRACE(n);
    readrunlist(tablecalc, "pa pb");
    const std::string temps = "300 " + std::to_string(300 + 10 * (n - 1)) + " 10\n";
    feed("y\n5\n" + temps + "n\ny\n5\n" + temps + "y\ny\ny\ny\ny\ny\ny\ny\n");
    gridtables();
    const std::string out = channel(o), plot = channel(px);
    EXPECT_EQ(out.find('\xA4'), std::string::npos);
    EXPECT_EQ(plot.find('\xA4'), std::string::npos);
    // G tables: 10 + 24 x 10 characters; the fluid and volume tables: 10 + 30 x 8
    EXPECT_NE(out.find("G(pb)\n\n" + heading(n, 10, 24)), std::string::npos) << out;
    EXPECT_NE(out.find("RT ln f(H2O)\n\n" + heading(n, 8, 30)), std::string::npos) << out;
    EXPECT_NE(out.find("V(CO2)\n\n" + heading(n, 8, 30)), std::string::npos) << out;
    const struct {
      std::string table;
      int width, first, label;  // a value's field, values on a row's first line, the label's width
    } tables[] = {{"G(pa)", 10, 24, 10}, {"RT ln f(H2O)", 8, 30, 11}, {"RT ln f(S2)", 8, 30, 10}, {"V(H2O)", 8, 30, 10}};
    for (const auto& t : tables) {
      std::vector<std::string> rows = linesafter(out, t.table + "\n\n" + heading(n, t.width, t.first));
      ASSERT_EQ(rows.size(), n > t.first ? 2u : 1u) << t.table;
      EXPECT_EQ(rows[0].size(), static_cast<std::size_t>(t.label + t.width * std::min(n, t.first))) << t.table;
      if (n > t.first) {
        EXPECT_EQ(rows[1], std::string(static_cast<std::size_t>(t.label), ' ') + rows[1].substr(t.label));
        EXPECT_EQ(rows[1].size(), static_cast<std::size_t>(t.label + t.width * (n - t.first))) << t.table;
      }
    }
    int depth = 0;
    for (char ch : plot) {
      depth += ch == '{' ? 1 : ch == '}' ? -1 : 0;
      ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
    // flt = {  573.0, ...}; with its 7 characters, 9 a value and the closing "};" fits 26 values
    const std::vector<std::string> flt = linesafter(plot, "\nflt = {");
    EXPECT_EQ(flt.size(), n <= 26 ? 1u : static_cast<std::size_t>((n + 11) / 12));
    EXPECT_EQ(flt.back().substr(flt.back().size() - 2), "};");
  }
}

// The list of end-members on the drawing-program file holds them all: 40
// names of 4 characters make 14 + 40 x 4 + 39 x 2 + 2 = 254 characters, one
// line; 41 are broken after every 12th name and go on under the first; at
// capacity too; names of 20 characters take 11 to a line (14 + 11 x 21 + 10
// = 255).
TEST_F(ReactionTest, EndMemberListHoldsEveryName) {
  auto listof = [&](int n, int width) {
    std::vector<std::pair<std::string, std::vector<int>>> ems;
    for (int e = 1; e <= n; ++e) {
      std::string name = std::to_string(1000 + e - 1).substr(1);
      ems.push_back({"e" + std::string(static_cast<std::size_t>(width - 4), 'x') + name, {1}});
    }
    setlist({"X"}, ems);
    channel(px);
    propertytables();
    const std::string plot = channel(px);
    EXPECT_EQ(plot.rfind("\nendmembers = {", 0), 0u);
    return linesafter(plot, "\n");
  };
  std::vector<std::string> l = listof(40, 4);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].size(), 254u);
  EXPECT_EQ(l[0].substr(l[0].size() - 12), "e038, e039};");
  l = listof(41, 4);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "endmembers = {e000, e001, e002, e003, e004, e005, e006, e007, e008, e009, e010, e011,");
  EXPECT_EQ(l[1], "              e012, e013, e014, e015, e016, e017, e018, e019, e020, e021, e022, e023,");
  EXPECT_EQ(l[3], "              e036, e037, e038, e039, e040};");
  l = listof(maxem, 4);
  ASSERT_EQ(l.size(), static_cast<std::size_t>((maxem + 11) / 12));
  const std::string last = std::to_string(1000 + maxem - 1).substr(1);
  EXPECT_EQ(l.back().substr(l.back().size() - 6), "e" + last + "};");
  l = listof(12, 20);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].size(), 255u);
  EXPECT_EQ(l[1], std::string(14, ' ') + "e" + std::string(16, 'x') + "011};");
}

// P and T labels carry the decimals that the typed values need, all of a
// table's alike as in the lists of the diagrams: at least one for P (two in
// the error matrix), T whole unless a value is not; labels that need no more
// keep their bytes.
TEST_F(ReactionTest, LabelsCarryTheDecimalsTyped) {
  const struct {
    const char *pressures, *temperatures;
    std::vector<std::string> lines;
  } cases[] = {
      {"0.70 0.72 0.74", "500", {"   kbar \xA1" "C       500\n", "\n   0.70     ", "\n   0.72     ", "\n   0.74     "}},
      {"0.7 0.74 0.02", "500", {"\n   0.70     ", "\n   0.72     ", "\n   0.74     "}},
      {"0.002 0.005 0.01 0.1", "500", {"\n  0.002     ", "\n  0.005     ", "\n  0.010     ", "\n  0.100     "}},
      {"1 5 20", "500 700.15", {"   kbar \xA1" "C    500.00    700.15\n", "\n    1.0     ", "\n   20.0     "}},
      {"5", "500 600", {"   kbar \xA1" "C       500       600\n", "\n    5.0     "}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.pressures);
    readrunlist(tablecalc, "pa pb");
    feed(std::string("y\n") + k.pressures + "\n" + k.temperatures + "\nn\nn\nn\n");
    gridtables();
    const std::string out = channel(o);
    for (const std::string& line : k.lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  // the point of the linearisation and the labels of its error matrix
  readrunlist(tablecalc, "pa pb");
  feed("n\ny\n0.005\n600.25\n1\n0.005 2\n600 650\n0\nn\nn\n");
  gridtables();
  const std::string out = channel(o);
  for (const char* line : {"at P = 0.005 kbar and T = 600.25\xA1" "C)\n", "\n          600.00  650.00\n",
                           "\n   0.005 ", "\n   2.000 "})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST(TableAmounts, ReducedFractions) {
  const struct {
    int32 amount, div;
    const char* text;
  } cases[] = {{3, 6, "1/2"}, {3, 3, "1"}, {3, 7, "3/7"}, {0, 6, "0"}, {4, 1, "4"},
               {12, 6, "2"},  {4, 6, "2/3"}, {-3, 6, "-1/2"}};
  for (const auto& k : cases) EXPECT_EQ(amounttext(k.amount, k.div), k.text) << k.amount << "/" << k.div;
}

// The polymorphs pa and pb of the fixture, checked against an independent
// script (40-digit arithmetic) of the new-form Gibbs energy:
//   G = H - TS + Hcp - T Scp + Gv, Cp = a + bT + c/T^2 + d/sqrt(T) from 298.15 K,
//   Gv = V[(1 - A)P + A((1 - B Pth)^(1-C) - (1 + B(P - Pth))^(1-C))/(B(C - 1))],
//   A = (1 + K')/(1 + K' + K0 K''), B = K'/K0 - K''/(1 + K'),
//   C = (1 + K' + K0 K'')/(K'^2 + K' - K0 K''),
//   Pth = (a0 K0 theta/xi0)[1/(e^(theta/T) - 1) - 1/(e^u0 - 1)], u0 = theta/298.15,
//   xi0 = u0^2 e^u0/(e^u0 - 1)^2, theta = round(10636/(1000 S/8 + 6.44)) = 628 (pa), 581 (pb),
// which gives pa -2682.333414 at 5 kbar, 773.15 K. Temperatures are C + 273:
//   G(pa): 5 kbar -2682.29797 (773 K) -2826.75773 (1273 K); 20 kbar -2616.02865 -2759.52283
//   G(pb): 5 kbar -2680.37930 -2830.03981; 20 kbar -2605.42952 -2754.48333
// dG0 = G(pa) - G(pb) by forward differences (1e-5 kbar, 0.001 K) at 10 kbar, 873 K:
//   c = -0.574703, b = 0.0108217, a = dG0 - bT - cP = -7.42795;
// errors dG0 - (a + bT + cP): 5 kbar 0.0176 (773 K) -0.1925 (1273 K); 20 kbar -0.0423 0.1065,
// with dG0 -1.9187, 3.2821, -10.5991, -5.0395.
// Fluids at 10 kbar, 973.15 K: RT ln f = 0.0083144 T ln f with the published check values
// ln f(H2O) = 9.578350 (77.4999), ln f(CO2) = 12.671032 (102.5233), V = 19.61220 and
// 35.95347 cm3/mol (1.961, 3.595 kJ/kbar); the corresponding-states form
//   RT ln f = RT ln(1000 P) + bP + a/(b sqrt T)[ln(RT + bP) - ln(RT + 2bP)] + (2/3)c P^1.5 + (d/2)P^2
// with a, b, c, d from the critical constants gives CH4 104.5170, H2 93.2842, H2S 101.1771,
// S2 97.3027.
TEST_F(ReactionTest, PolymorphTablesMatchAnIndependentCalculation) {
  readrunlist(tablecalc, "pa pb");
  feed("y\n5 20\n500 1000\n"
       "y\n10\n600\n1\n5 20\n500 1000\n0\n"
       "y\n10\n700.15\ny\ny\ny\ny\ny\n"
       "y\ny\ny\n");
  gridtables();
  const std::string out = channel(o), plot = channel(px);
  const std::string deg = "\xA1";
  for (const std::string& line :
       {"   kbar " + deg + "C       500      1000\n", std::string("    5.0     -2682.30  -2826.76\n"),
        std::string("   20.0     -2616.03  -2759.52\n"), std::string("    5.0     -2680.38  -2830.04\n"),
        std::string("   20.0     -2605.43  -2754.48\n"), std::string("no of reactions = 1\n"),
        "(a, b and c includes fluid fugacities, at P = 10.0 kbar and T = 600" + deg + "C)\n",
        std::string("        pa   pb         a         b         c\n"),
        std::string("    1    1   -1    -7.428   0.01082    -0.575\n"),
        std::string("          500.00 1000.00\n"), std::string("    5.00    0.02   -0.19\n"),
        std::string("   20.00   -0.04    0.11\n"), std::string("RT ln f(H2O)\n"),
        std::string("    10.0     77.500\n"), std::string("   10.0    102.523\n"),
        std::string("   10.0    104.517\n"), std::string("   10.0     93.284\n"),
        std::string("   10.0    101.177\n"), std::string("   10.0     97.303\n"),
        std::string("   10.0      1.961\n"), std::string("   10.0      3.595\n")})
    EXPECT_NE(out.find(line), std::string::npos) << line;
  for (const char* line :
       {"lp = {   5.000,  20.000};\n", "lt = {   500.0,  1000.0};\n", "G[pa] ^= {\n\n",
        "    {-2682.29797,-2826.75773},\n    {-2616.02865,-2759.52283}};\n",
        "    {-2680.37930,-2830.03981},\n    {-2605.42952,-2754.48333}};\n",
        "{{   1,    1,   -1,    -7.428,   0.01082,    -0.575}};\n",
        "{    5.00,   20.00};\n{  773.00, 1273.00};\n",
        "{{   -1.9187,    3.2821},\n {  -10.5991,   -5.0395}};\n", "flp = {  10.000};\n",
        // 700.15 + 273 = 973.15 K, with the two decimals the value typed needs
        "flt = {  973.15};\n", "rtlnfh2o = {{  77.500}};\n"})
    EXPECT_NE(plot.find(line), std::string::npos) << line;
  EXPECT_NEAR(curp, 10, 1e-15L);
  EXPECT_NEAR(curt, 873, 1e-15L);
}

}  // namespace
}  // namespace pg::reactiontest
