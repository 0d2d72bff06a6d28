// Printers of the a-x models: the long listing on the initial-tables file and
// the compact summary on console, main output and log.
#include <fstream>
#include <sstream>

#include "ax_fixture.hpp"

namespace pg::thermotest {
namespace {

// A van Laar ternary with every feature of the listing: a ranged variable, a
// fractional ideal-activity constant with a square-root factor, W and size
// terms in T and P, a made end-member with DQF terms, and an end-member with
// a DQF c term only (which the DQF completion makes from itself).
const char* const vanlaarfile =
    "sp 3 1\n"
    "x(sp) 0.25 range 0 0.5\n"
    "y(sp) 0.1\n"
    "p(py) 1 1 1 2 -1 x -1 y\n"
    "p(alm) 1 1 0 1 1 x\n"
    "p(mgts) 1 1 0 1 1 y\n"
    "asf\n"
    "W(py,alm) 22 -0.01 0.2\n"
    "W(py,mgts) 3 0.0000005 0\n"
    "W(alm,mgts) -1.26 0 -0.05\n"
    "a(py) 1 0 0\n"
    "a(alm) 1.5 -0.0002 0.01\n"
    "a(mgts) 2 0 0\n"
    "3\n"
    "xMg 1 1 1 2 -1 x -1 y\n"
    "xFe 1 1 0 1 1 x\n"
    "xAl 1 1 0 1 1 y\n"
    "py 1 1 xMg 3\n"
    "alm 1/4 2 xFe 2 xMg 1/2 DQF 0 0 0.5\n"
    "mgts 4.00001 1 xAl 1 make 2 py 1/2 alm 1/2 DQF 1.5 0.002 -0.03\n";

class PrintAx : public AxTest {};

TEST_F(PrintAx, LongListing) {
  ASSERT_EQ(read(vanlaarfile), "no stop");
  openit();
  printaxmodel(1);
  // Each line by the rules of the listing: names right-justified in 6 (variables)
  // or 4 (activities); guesses with 4 significant digits in 10, limits with 3 in
  // 7; W a with 1 decimal (-1.26 gives -1.3), b with 3, c with 2;
  // size a with 2 decimals, b with 4, c with 3; DQF a with 2 (0 prints as 0).
  const std::string expect = std::string("\n") + std::string(38, '-') +
                             "\n"
                             "sp\n"
                             "\n starting guesses\n"
                             "   x(sp) =     0.2500    range       0  0.500\n"
                             "   y(sp) =     0.1000\n"
                             "\n site fractions\n"
                             "   xMg = 1 - x - y\n"
                             "   xFe = x\n"
                             "   xAl = y\n"
                             "\n proportions\n"
                             "   py = 1 - x - y\n"
                             "   alm = x\n"
                             "   mgts = y\n"
                             "\n ideal mixing activities\n"
                             "    py =   xMg^3\n"
                             "   alm = 1/4 xFe^2 xMg^(1/2)\n"
                             "  mgts = 4 xAl\n"
                             "\n non-ideality by van laar\n"
                             "  W(py,alm) = 22.0 - 0.010T + 0.20P\n"
                             "  W(py,mgts) = 3.0\n"
                             "  W(alm,mgts) = -1.3 - 0.05P\n"
                             "  v(py) = 1.00\n"
                             "  v(alm) = 1.50 - 0.0002T + 0.010P\n"
                             "  v(mgts) = 2.00\n"
                             "\n dependent (\"make\") end-members\n"
                             "  alm = 1 alm\n"
                             "  mgts = 1/2 py + 1/2 alm\n"
                             "\n DQF increments\n"
                             "  alm = 0 + 0.50P\n"
                             "  mgts = 1.50 + 0.002T - 0.03P\n"
                             "\n";
  EXPECT_EQ(ittext(), expect);
}

TEST_F(PrintAx, IdealListingAndChannel) {
  std::string file = garnetbinary();
  const std::string w = "sf\nW(py,alm) 2.5 0 0.1";
  file.replace(file.find(w), w.size(), "ideal");
  ASSERT_EQ(read(file), "no stop");
  openit();
  printaxmodel(1);
  const std::string text = ittext();
  EXPECT_NE(text.find("\n activities\n    py =   xMgM^3\n   alm =   xFeM^3\n\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("non-ideality"), std::string::npos);
  // a whole factor lists as a whole number up to 2147483645; the largest the
  // reader takes, 2^31 - 1, beyond the number conversion's digits, as "?"
  for (const char* factor : {"2147483645", "2147483647"}) {
    std::string big = file;
    big.replace(big.find("alm 1 1"), 7, std::string("alm ") + factor + " 1");
    ASSERT_EQ(read(big), "no stop");
    openit();
    printaxmodel(1);
    const std::string want = factor[9] == '5' ? "\n   alm = 2147483645 xFeM^3\n" : "\n   alm = ? xFeM^3\n";
    EXPECT_NE(ittext().find(want), std::string::npos) << ittext();
  }
  // the least-squares run lists on the intermediate-results file instead
  cmode = refitcalc;
  openit();
  printaxmodel(1);
  EXPECT_EQ(ittext(), "");
}

TEST_F(PrintAx, Summary) {
  ASSERT_EQ(read(vanlaarfile), "no stop");
  logfile.rewrite("log.txt");
  outchannels = mlog;
  printaxsummary(1);
  logfile.close();
  outchannels = 0;
  std::ifstream in("log.txt", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  // name, max(1, 5 - 2) = 3 blanks, 40 dashes; fields of 10: variables with 3
  // significant digits, W with 3 decimals (b under 1e-6 and c under 1e-4 left
  // blank), sizes with 2 decimals
  const std::string blank10(10, ' ');
  EXPECT_EQ(s.str(), "sp   " + std::string(40, '-') +
                         "\n"
                         "  var     x(sp)     y(sp)\n"
                         "          0.250     0.100\n"
                         "  W      py-alm   py-mgts  alm-mgts\n"
                         "         22.000     3.000    -1.260\n"
                         "         -0.010" + blank10 + blank10 + "\n" +
                         "           0.20" + blank10 + "     -0.05\n" +
                         "       a(py)    a(alm)   a(mgts)\n"
                         "        1.00      1.50      2.00\n");
}

TEST_F(PrintAx, SummaryBlocksAndMonteCarloDqf) {
  // seven end-members e1..e7 with the first 16 of their 21 pairs as terms
  ptype1& ph = prec1[1];
  ph.name = "abcdefgh";
  ph.nend = 7;
  ph.nvar = 0;
  ph.axmodel = symmetric;
  ph.ngterm = 16;
  int g = 0;
  std::string names1 = "  W  ", names2 = "     ", wa1 = "     ", wa2 = "     ";
  for (int i = 1; i <= 7; ++i) {
    ph.em[i].name = "e" + std::to_string(i);
    ph.em[i].nmk = 0;
    ph.em[i].dqfmc[1] = ph.em[i].dqfmc[2] = ph.em[i].dqfmc[3] = false;
  }
  for (int i = 1; i < 7 && g < 16; ++i)
    for (int j = i + 1; j <= 7 && g < 16; ++j) {
      ++g;
      ph.gterm[g] = wterm{static_cast<int16>(g), static_cast<int16>(i), static_cast<int16>(j)};
      ph.wa[g] = g;
      ph.wb[g] = ph.wc[g] = 0;
      std::string n = "e" + std::to_string(i) + "-e" + std::to_string(j);
      std::string v = std::to_string(g) + ".000";
      (g <= 15 ? names1 : names2) += std::string(10 - n.size(), ' ') + n;
      (g <= 15 ? wa1 : wa2) += std::string(10 - v.size(), ' ') + v;
    }
  ph.em[2].dqfmc[1] = true;
  ph.em[3].dqfmc[2] = true;
  ph.em[2].tdv[1] = -100.5L;
  ph.em[3].tdv[1] = 12;
  ph.em[3].tdv[2] = 0.25L;
  ph.em[4].nmk = 2;
  ph.em[4].mkdiv = 1;
  ph.em[4].mkname[1] = "e2";
  ph.em[4].mkcoef[1] = 1;
  ph.em[4].mkname[2] = "e3";
  ph.em[4].mkcoef[2] = -1;
  logfile.rewrite("log.txt");
  outchannels = mlog;
  printaxsummary(1);
  logfile.close();
  outchannels = 0;
  std::ifstream in("log.txt", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "abcdefgh   " + std::string(40, '-') + "\n  var\n     \n" + names1 + "\n" + wa1 +
                         "\n" + names2 + "\n" + wa2 +
                         "\n"
                         "             e2        e3      e4 = 1 e2 + -1 e3\n"
                         "  H     -100.50     12.00\n"
                         "  S  " + std::string(10, ' ') + "    0.2500\n");
}

}  // namespace
}  // namespace pg::thermotest
