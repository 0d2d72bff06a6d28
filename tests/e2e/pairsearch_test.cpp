// A pair of one phase found wherever it lies in the window, from any start
// and by either solver (oldmethod yes and no): the olivine of W 30 kJ written
// twice (ol, ol2) of the cases pseudo_pair_script_guesses,
// pseudo_pair_trust_region_near_crest and isopleth_pair_trust_region_binodal,
// run at low T, next to the crest and with isopleths near the Mg end, where
// the solves from the copies at 1/4 and 3/4 of the range end on the one
// composition (inside the spinodal, which reaches x 0.198 at 300 C) and the
// search goes on from copies nearer the ends, and by the steplength method.
//
// Every expected number comes from the closed forms, worked in the test.
// Per formula unit (three oxides) G = (1-x) G(fo) + x G(fa) + 2RT (x ln x +
// (1-x) ln(1-x)) + W x(1-x), W = 30 kJ, R = 0.0083144 kJ/K, T in K = T(C) +
// 273.0, G = H - TS + PV of the dataset (fo -2172.20, 0.0950, 4.366; fa
// -1477.72, 0.1510, 4.631). Equal mu(fo) and mu(fa) in two olivines hold,
// besides one composition for both, only for x and 1 - x with
//     2RT ln((1-x)/x) = W (1 - 2x)                          (the binodal),
// solved for x at a held T by bisection, or for T at an isopleth x:
//     T = W (1 - 2x) / (2R ln((1-x)/x)).
// The crest lies at T = W/(4R), 629.049456 C. For the bulk SiO2:MgO:FeO
// 1:1.8:0.2 (x 0.1) inside the gap, the share of the olivine of 1 - x is
// f = (0.1 - x)/(1 - 2x) and the rock's G per mole of oxides is
// ((1-f) G(x) + f G(1-x))/3.
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive.hpp"

namespace {

using namespace e2e;

constexpr double W = 30.0, R = 0.0083144, kelvin = 273.0;

// x below 1/2 of the pair at T (C), by bisection of the binodal
double binodalx(double tc) {
  const double T = tc + kelvin;
  double lo = 1e-12, hi = 0.5;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (2 * R * T * std::log((1 - mid) / mid) - W * (1 - 2 * mid) > 0 ? lo : hi) = mid;
  }
  return lo;
}

// T (C) of the pair of x and 1 - x
double binodalt(double x) { return W * (1 - 2 * x) / (2 * R * std::log((1 - x) / x)) - kelvin; }

// G of one olivine of x per formula unit (kJ) at 5 kbar, T (C)
double olivineg(double x, double tc) {
  const double T = tc + kelvin, P = 5;
  const double gfo = -2172.20 - T * 0.0950 + P * 4.366, gfa = -1477.72 - T * 0.1510 + P * 4.631;
  return (1 - x) * gfo + x * gfa + 2 * R * T * (x * std::log(x) + (1 - x) * std::log(1 - x)) + W * x * (1 - x);
}

// A printed number holds v where v rounds to it: within half a unit of its
// last digit (and the round-off of the comparison).
::testing::AssertionResult shows(const std::string& printed, double v) {
  const std::size_t dot = printed.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(printed.size() - dot - 1);
  const double half = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9);
  if (std::fabs(std::stod(printed) - v) <= half) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << printed << " does not show " << std::to_string(v);
}

// The words of a line.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> v;
  for (std::string w; in >> w;) v.push_back(w);
  return v;
}

// The rows "P T x(ol) x(ol2)" of the console (four numbers, P 5.0000).
std::vector<std::vector<std::string>> rows(const std::string& console) {
  std::istringstream in(console);
  std::vector<std::vector<std::string>> v;
  for (std::string line; std::getline(in, line);) {
    const auto w = words(line);
    if (w.size() == 4 && w[0] == "5.0000" && w[1].find_first_not_of("0123456789.") == std::string::npos) v.push_back(w);
  }
  return v;
}

const std::string guessed = "xyzguess x(ol) 0.45\nxyzguess x(ol2) 0.55\n";

// The point of a pseudosection at a held T: the case's script with T, the
// method and the olivines' start (the script's guess lines) changed.
struct held {
  const char* casename;
  const char* methodline;  // the case's oldmethod line ("" for none)
  const char* window;      // the case's T window line
  const char* guesses;     // the case's guess lines, as typed
  double tc;
  const char* method;  // oldmethod
  const char* start;   // the guess lines in their place ("" for the a-x file's)
};

void PrintTo(const held& h, std::ostream* os) {
  *os << h.casename << " " << h.tc << " C oldmethod " << h.method
      << (*h.start ? " from the script's guesses" : " from the a-x file's guesses");
}

class HeldT : public ::testing::TestWithParam<held> {};

// The pair printed at the held T is the binodal (either olivine on either
// side); the bulk inside the gap makes a rock of the two with its modes and G.
TEST_P(HeldT, PrintsTheBinodal) {
  const held& h = GetParam();
  char window[64];
  std::snprintf(window, sizeof window, "setTwindow yes %g %g", h.tc, h.tc);
  const leftby r = runchanged(h.casename, {{"pg-sp.txt", h.methodline, std::string("oldmethod ") + h.method + "\n"},
                                           {"pg-sp.txt", h.guesses, h.start},
                                           {"pg-sp.txt", h.window, window}});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("equilibrium"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("nothing found"), std::string::npos) << r.out;
  const auto found = rows(r.out);
  ASSERT_EQ(found.size(), 1u) << r.out;
  const auto& p = found[0];
  EXPECT_TRUE(shows(p[1], h.tc));
  const double x = binodalx(h.tc);
  const bool olfirst = std::stod(p[2]) < 0.5;
  EXPECT_TRUE(shows(p[olfirst ? 2 : 3], x)) << r.out;
  EXPECT_TRUE(shows(p[olfirst ? 3 : 2], 1 - x)) << r.out;
  const std::size_t m = r.out.find("\nmode            ol       ol2          G\n");
  if (x >= 0.1) {
    EXPECT_EQ(m, std::string::npos) << "no rock of bulk x 0.1 outside the gap\n" << r.out;
    return;
  }
  ASSERT_NE(m, std::string::npos) << r.out;
  // the line after the heading: the modes of ol and ol2 and G
  const std::size_t from = r.out.find('\n', m + 1) + 1;
  const auto s = words(r.out.substr(from, r.out.find('\n', from) - from));
  ASSERT_EQ(s.size(), 3u) << r.out;
  const double f = (0.1 - x) / (1 - 2 * x);
  EXPECT_TRUE(shows(s[olfirst ? 0 : 1], 1 - f));
  EXPECT_TRUE(shows(s[olfirst ? 1 : 0], f));
  EXPECT_TRUE(shows(s[2], ((1 - f) * olivineg(x, h.tc) + f * olivineg(1 - x, h.tc)) / 3));
}

// Below 403.5 C (the spinodal T of x 1/4, W (3/16)/R) the copies at 1/4
// and 3/4 of the range lie inside the spinodal and reach the one
// composition: 0.0262/0.9738 at 200 C (G -709.52059), 0.0584/0.9416 at 300
// C, 0.1100/0.8900 at 400 C, from the script's start 0.45/0.55 and from the
// a-x file's 0.5/0.5.
std::vector<held> lowt() {
  std::vector<held> v;
  for (double tc : {11.0, 100.0, 200.0, 300.0, 400.0})
    for (const char* method : {"yes", "no"})
      for (const char* start : {guessed.c_str(), ""})
        v.push_back({"pseudo_pair_script_guesses", "", "setTwindow yes 600 600", guessed.c_str(), tc, method, start});
  return v;
}
INSTANTIATE_TEST_SUITE_P(LowT, HeldT, ::testing::ValuesIn(lowt()));

// Just below the crest the trust region stops by the one composition from
// the script's 0.45/0.55, the a-x file's 0.5/0.5 and the copies set apart
// at 1/4 and 3/4 or nearer the ends (it said "ol would unmix" at 629.02-629.045 C and "ol
// and ol2 are one phase" at 629.048-629.049 C); the steplength method from
// the same starts reaches the pair: 0.4951/0.5049 at 629.02 C ... 0.4994/0.5006
// at 629.049 C.
std::vector<held> nearcrest() {
  static const std::string caseguesses = "xyzguess x(ol) 0.49\nxyzguess x(ol2) 0.51\n";
  std::vector<held> v;
  for (double tc : {629.02, 629.045, 629.048, 629.049})
    for (const char* method : {"no", "yes"})
      for (const char* start : {guessed.c_str(), ""})
        v.push_back({"pseudo_pair_trust_region_near_crest", "oldmethod no\n", "setTwindow yes 625 625",
                     caseguesses.c_str(), tc, method, start});
  return v;
}
INSTANTIATE_TEST_SUITE_P(NearCrest, HeldT, ::testing::ValuesIn(nearcrest()));

// Isopleths of x(ol) near the Mg end over a window from 11 C, by either
// method from starts of either olivine near the isopleths: each with its
// partner 1 - x at the binodal T (0.005 at 64.418 C, 0.01 at 111.760 C, 0.03
// at 214.861 C, 0.05 at 278.443 C, 0.08 at 347.486 C). The trust region
// ended 0.005 and 0.05 with a code 1 or with "not an equilibrium ... ol and
// ol2 are one phase".
struct iso {
  const char* method;  // oldmethod
  double ol, ol2;      // the olivines' start
};

void PrintTo(const iso& i, std::ostream* os) { *os << "oldmethod " << i.method << " start " << i.ol << " " << i.ol2; }

class NearMgEnd : public ::testing::TestWithParam<iso> {};

TEST_P(NearMgEnd, EachIsoplethWithItsPartner) {
  const iso& i = GetParam();
  char start[96];
  std::snprintf(start, sizeof start, "xyzguess x(ol) %g\nxyzguess x(ol2) %g\n", i.ol, i.ol2);
  const leftby r = runchanged("isopleth_pair_trust_region_binodal",
                              {{"pg-sv30.txt", "oldmethod no", std::string("oldmethod ") + i.method},
                               {"pg-sv30.txt", "xyzguess x(ol) 0.499\nxyzguess x(ol2) 0.501\n", start},
                               {"stdin", "0.17 0.3 0.49 0.499 0.4999", "0.005 0.01 0.03 0.05 0.08"},
                               {"stdin", "300 1300", "11 1300"}});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("equilibrium"), std::string::npos) << r.out;
  const auto found = rows(r.out);
  const double isopleths[] = {0.005, 0.01, 0.03, 0.05, 0.08};
  ASSERT_EQ(found.size(), std::size(isopleths)) << r.out;
  for (std::size_t k = 0; k < found.size(); ++k) {
    EXPECT_TRUE(shows(found[k][1], binodalt(isopleths[k]))) << r.out;
    EXPECT_TRUE(shows(found[k][2], isopleths[k])) << r.out;
    EXPECT_TRUE(shows(found[k][3], 1 - isopleths[k])) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, NearMgEnd,
                         ::testing::Values(iso{"no", 0.2, 0.3}, iso{"no", 0.05, 0.06}, iso{"no", 0.01, 0.02},
                                           iso{"yes", 0.2, 0.3}, iso{"yes", 0.05, 0.06}, iso{"yes", 0.01, 0.02}));

}  // namespace
