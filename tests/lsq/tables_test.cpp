// The experiment tables of the report: pairing of the brackets, the rows and
// the summary items, on small records made by hand. Columns (right-justified):
// ln K 9 + 3 blanks, x(CO2) 6 + 1, P 9 + 4, then T and H, miss 7, calc 7,
// 2sd 6, 3 blanks and the summary item; left-over items on lines of 82 blanks.
#include <sstream>
#include <vector>

#include "tests/lsq/lsq_fixture.hpp"

namespace pg::lsqtest {

namespace {

struct bracketdata {
  int code;
  real P, tc, lnq, h;  // kbar, degrees C, ln K, H* (kJ)
  real calct = 0;      // K
  real sdt = 0;
};

class TableTest : public RefitTest {
 protected:
  // Record s, used, a single reaction without fluid, with the given brackets.
  xprec& record(int16 s, const std::vector<bracketdata>& brs) {
    xprec& e = lsq.xp[s];
    e = xprec{};
    e.used = true;
    e.nofluid = true;
    e.varcode = 1;
    e.rfac = 1;
    e.xptext = "a = b";
    e.label = "lab ";
    e.nbr = static_cast<int16>(brs.size());
    for (int16 i = 1; i <= e.nbr; ++i) {
      const bracketdata& w = brs[static_cast<std::size_t>(i - 1)];
      brrec& b = e.br[i];
      b.used = w.code == 1;
      b.pkbar = w.P;
      b.tk = w.tc + 273;
      b.lnq = w.lnq;
      b.hstar = w.h;
      b.calct = w.calct;
      b.sdtcalc = w.sdt;
    }
    e.hclass = 1;
    e.hlow = 4;
    e.hhigh = 5;
    e.dh = 4.5L;
    e.sddh = 0.1L;
    e.sdmean = 0.06L;
    e.gap = 2.5L;
    e.row = 1;
    return e;
  }
  // The table of record s as the log gets it, as lines (title first, without the
  // empty lines before and after it).
  std::vector<std::string> table(int16 s) {
    openlog();
    printexperiment(s);
    logfile.close();
    outchannels = 0;
    std::istringstream in(logtext());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    std::filesystem::remove(dir_ / "log.txt");
    return lines;
  }
  static std::string item(const std::string& text) { return std::string(82, ' ') + text; }
};

TEST_F(TableTest, Pairs) {
  // same P (tpair), same T (ppair), same P and T (ptpair) with the bracket before
  struct flags {
    bool p, t, pt;
  };
  const struct {
    std::vector<bracketdata> brs;
    std::vector<flags> want;  // brackets 2..
  } cases[] = {
      {{{0, 3, 460, 0, 1}, {1, 3, 500, 0, 2}}, {{true, false, false}}},           // a T pair
      {{{0, 3, 460, 0, 1}, {1, 4, 460, 0, 2}}, {{false, true, false}}},           // a P pair
      {{{0, 3, 460, 0.5L, 1}, {1, 3, 460, 0.6L, 2}}, {{false, false, true}}},     // an x pair
      {{{0, 3, 460, 0, 1}, {1, 3, 460, 0, 2}}, {{true, true, true}}},             // all agree
      {{{1, 3, 460, 0, 1}, {1, 3, 500, 0, 2}}, {{false, false, false}}},          // both code 1
      {{{0, 3, 460, 0.5L, 1}, {1, 3, 500, 0.6L, 2}}, {{false, false, false}}},    // ln K differs
      {{{0, 3, 460, 0, 1}, {1, 3, 500, 0, 2}, {0, 3, 520, 0, 3}},
       {{true, false, false}, {false, false, false}}},  // no overlap
  };
  for (const auto& t : cases) {
    xprec& e = record(1, t.brs);
    setbracketflags(1);
    EXPECT_FALSE(e.br[1].tpair || e.br[1].ppair || e.br[1].ptpair);
    for (std::size_t i = 0; i < t.want.size(); ++i) {
      const brrec& b = e.br[i + 2];
      EXPECT_EQ(b.tpair, t.want[i].p) << "case " << &t - cases << " bracket " << i + 2;
      EXPECT_EQ(b.ppair, t.want[i].t) << "case " << &t - cases << " bracket " << i + 2;
      EXPECT_EQ(b.ptpair, t.want[i].pt) << "case " << &t - cases << " bracket " << i + 2;
    }
  }
}

TEST_F(TableTest, OneRowGetsItsItemsOnLinesOfTheirOwn) {
  // a T pair: one row, then items 2 (factor with one decimal), 3 and 4
  xprec& e = record(1, {{0, 3, 460, 0, 4.16L, 753.4L, 2.2L}, {1, 3, 500, 0, 4.47L}});
  e.rfac = 1.5L;
  e.wsum = 10;
  e.dh = 4.3L;
  lsq.nxprow0 = 0;
  lsq.hat[1] = 0.42L;
  const std::vector<std::string> t = table(1);
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0], "1)  a = b   (lab)");
  // ln K 0, no fluid, 3 kbar, 460 and 500 C, H 4.16 and 4.47, no miss (cH within),
  // calc 753.4 - 273 = 480, 2sd 2 x 2; then category 1, Hlow and Hhigh,
  // (Hlow + Hhigh)/2 = 4.50, rfac/t = 0.15, (Hhigh - Hlow) t/2 = 5.00
  EXPECT_EQ(t[2], std::string("        0   ") + "     - " + "      3.0    " + "  460  500" + "     4.16    4.47" +
                      "       " + "    480" + "     4" + "   1 (4.00 <-> 5.00)  (4.50, 0.15, 5.00)");
  EXPECT_EQ(t[3], item("cH = 4.30 (sd  0.10) 1.5"));
  EXPECT_EQ(t[4], item("within bracket"));
  EXPECT_EQ(t[5], item("uH = 0.06, d/s = 2.5, h = 0.42"));
}

TEST_F(TableTest, FactorsAndVerdicts) {
  const struct {
    real rfac;
    bool tighten;
    const char* factor;
  } factors[] = {{1.005L, false, ""}, {2.004L, false, "2"}, {1.5L, false, "1.50"}, {1.5L, true, "\xE2\x88\x91" "1.50"}};
  for (const auto& f : factors) {
    xprec& e = record(1, {{0, 3, 460, 0, 4.16L, 753, 2}, {1, 5, 500, 0, 4.47L, 780, 2}});
    e.rfac = f.rfac;
    rfp.tighten = f.tighten ? yes : no;
    const std::vector<std::string> t = table(1);
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(t[3].substr(t[3].find("cH")), "cH = 4.50 (sd  0.10) " + std::string(f.factor));
  }
  rfp.tighten = no;
  // cH beyond the interval: "but OK" within two sd of cH; none without an sd
  const struct {
    real dh, sd;
    const char* verdict;
  } verdicts[] = {{-6, 6, "too low but OK"},   {-6, 4, "too low "},   {15, 6, "too high but OK"},
                  {15, 4, "too high "},        {-6, 0, "too low "},   {4.5L, 0, "within bracket"}};
  for (const auto& v : verdicts) {
    xprec& e = record(1, {{0, 3, 460, 0, 4.16L, 753, 2}, {1, 5, 500, 0, 4.47L, 780, 2}});
    e.hlow = 4;
    e.hhigh = 5;
    e.dh = v.dh;
    e.sddh = v.sd;
    const std::vector<std::string> t = table(1);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[4], item(v.verdict)) << v.dh << " " << v.sd;
  }
}

TEST_F(TableTest, NotUsed) {
  xprec& e = record(3, {{1, 6, 640, 0, 7.59L, 879, 2}});
  e.used = false;
  e.rfac = 2;
  const std::vector<std::string> t = table(3);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], "*  3)  a = b   (lab)");
  // calc 879 - 273 = 606, 2sd 4; the one row's item, then item 2 with its factor
  EXPECT_NE(t[2].find("    606     4    ** NOT USED **"), std::string::npos) << t[2];
  EXPECT_EQ(t[3], item("cH = 4.50 (sd  0.10) 2"));
  rfp.printomit = no;
  EXPECT_TRUE(table(3).empty());
  rfp.printomit = yes;
}

// The leverage shown is that of the record's own row: after a record without
// a row, record s is not row s.
TEST_F(TableTest, LeverageOfTheRecordsRow) {
  lsq.nxprow0 = 8;
  for (int16 q = 1; q <= 12; ++q) lsq.hat[q] = q / 100.0L;
  record(1, {{0, 3, 460, 0, 4.16L, 753, 2}, {1, 5, 500, 0, 4.47L, 780, 2}}).used = false;
  xprec& e = record(2, {{0, 3, 460, 0, 4.16L, 753, 2}, {1, 5, 500, 0, 4.47L, 780, 2}});
  e.row = 1;
  const std::vector<std::string> t = table(2);
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[5], item("uH = 0.06, d/s = 2.5, h = 0.09"));
}

// A bracket whose equilibrium could not be found stands at 273 K (or below):
// its calc and 2sd columns show "*", never a temperature of 0 C. A solved T
// whose sd rounds to 0 K (half to even: 0.5 too) shows "*" for 2sd beside
// its calc; 2sd is twice the sd rounded to a whole K.
TEST_F(TableTest, FailedEquilibriumShownAsFailed) {
  const struct {
    real calct, sdt;
    const char* calc2sd;
  } cases[] = {{273, 0, "      *     *"},    {136.5L, 0, "      *     *"}, {274, 2.2L, "      1     4"},
               {274, 0.15L, "      1     *"}, {274, 0.5L, "      1     *"}, {274, 0.51L, "      1     2"},
               {274, 1.5L, "      1     4"}};
  // code 1 and cH 4.5 above H 4.47: the miss is 274 - 773 = -499 K, or "*" below 274 K
  for (const auto& c : cases) {
    record(1, {{1, 3, 500, 0, 4.47L, c.calct, c.sdt}, {0, 5, 460, 0, 4.16L, 780, 2}});
    const std::vector<std::string> t = table(1);
    ASSERT_GE(t.size(), 3u);
    // code 1, single: 5 blanks, T, 9 blanks, H (8), then the miss (7)
    const std::string cols = t[2].substr(9 + 3 + 7 + 13 + 5 + 5 + 9 + 8);
    EXPECT_EQ(cols.substr(0, 7 + 13), std::string(c.calct < 274 ? "      *" : "   -499") + c.calc2sd)
        << c.calct << " " << c.sdt;
  }
}

// An x pair (same P, T and x(CO2), ln K different) whose two H are equal has
// no ln K of equilibrium: "*" for calc and 2sd and no miss.
TEST_F(TableTest, XPairWithEqualH) {
  record(1, {{0, 3, 460, 0.5L, 4.2L, 700, 2}, {1, 3, 460, 0.6L, 4.2L}});
  std::vector<std::string> t = table(1);
  ASSERT_EQ(t.size(), 6u);
  // ln K of both (6 each), no fluid, P 3.0, T 460 C (8), 3 blanks, both H (9, 8)
  const std::string front = std::string("  0.50  0.60") + "     - " + "      3.0    " + "     460" + "   " + "     4.20";
  EXPECT_EQ(t[2].substr(0, 80), front + "    4.20" + "       " + "      *" + "     *");
  // with two H: lnKc = 0.5 + 0.1 (4.5 - 4.2)/(4.4 - 4.2) = 0.65, above the high bracket's
  // 0.6 by 0.05; 2sd = |0.1/0.2| x 2 x 0.1 = 0.10
  record(1, {{0, 3, 460, 0.5L, 4.2L, 700, 2}, {1, 3, 460, 0.6L, 4.4L}});
  t = table(1);
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[2].substr(0, 80), front + "    4.40" + "   0.05" + "   0.65" + "  0.10");
}

// An equilibrium with solution phases: the miss of a pair is cH minus the
// H* of the bracket it passes, the code-0 one (H* 4.0, bounding cH from
// below) or the code-1 one (5.0, from above), whichever line comes first.
TEST_F(TableTest, PhaseMissOfAPairInEitherOrder) {
  const bracketdata b0{0, 3, 460, 0, 4.0L}, b1{1, 4, 460, 0, 5.0L};
  const struct {
    real dh;
    const char* miss;
  } cases[] = {{3.7L, "  -0.30"}, {4.5L, "       "}, {5.4L, "   0.40"}};
  for (bool code1first : {false, true}) {
    for (const auto& c : cases) {
      xprec& e = record(1, code1first ? std::vector<bracketdata>{b1, b0} : std::vector<bracketdata>{b0, b1});
      e.hasphase = true;
      e.dh = c.dh;
      const std::vector<std::string> t = table(1);
      ASSERT_GE(t.size(), 3u);
      // a pair in P: ln K 9 + 3, x(CO2) 6 + 1, both P (6 each), T 8 + 3, both H (9, 8), then the miss (7)
      EXPECT_EQ(t[2].substr(9 + 3 + 7 + 12 + 8 + 3 + 9 + 8, 7), c.miss) << c.dh << (code1first ? " code 1 first" : "");
    }
  }
}

// An equilibrium with reaction lines (solution phases) shows each pair that
// its equilibrium was solved for as that pair, whatever the ln K that the
// lines' measured compositions give: both ln K when they differ, calc the
// pair's solved value from its first line; a pair in T shows its code-0 line
// first, as the T column places a single bracket. An experiment of
// end-members keeps the pairing and rows it had.
TEST_F(TableTest, EquilibriumShowsThePairsItWasSolvedFor) {
  const struct {
    bool multi;
    std::vector<bracketdata> brs;
    real calcp;
    std::string row;  // up to the summary
  } cases[] = {
      // a pair in T, code 1 first, ln K 0.50 and 0.60: code 0's line first
      {true, {{1, 3, 500, 0.5L, 4.47L, 753.4L}, {0, 3, 460, 0.6L, 4.16L}}, 0,
       std::string("  0.60  0.50") + "     - " + "      3.0    " + "  460  500" + "     4.16    4.47" + "       " +
           "    480" + "      "},
      // the same ln K on both lines: one value
      {true, {{1, 3, 500, 0.5L, 4.47L, 753.4L}, {0, 3, 460, 0.5L, 4.16L}}, 0,
       std::string("     0.50   ") + "     - " + "      3.0    " + "  460  500" + "     4.16    4.47" + "       " +
           "    480" + "      "},
      // code 0 first: the lines in their order
      {true, {{0, 3, 460, 0.6L, 4.16L, 753.4L}, {1, 3, 500, 0.5L, 4.47L}}, 0,
       std::string("  0.60  0.50") + "     - " + "      3.0    " + "  460  500" + "     4.16    4.47" + "       " +
           "    480" + "      "},
      // a pair in P solved for P (20.000263 kbar), ln K 0.66 and 0.77
      {true, {{0, 18, 1000, 0.657L, -4.57L}, {1, 22, 1000, 0.771L, -4.26L}}, 20.000263L,
       std::string("  0.66  0.77") + "     - " + "  18.0  22.0" + "    1000   " + "    -4.57   -4.26" + "       " +
           "  20.00" + "      "},
      // an experiment of end-members: ln K that differ make two single brackets
      {false, {{0, 18, 1000, 0.657L, -4.57L, 1200}, {1, 22, 1000, 0.771L, -4.26L, 1280}}, 0,
       std::string("     0.66   ") + "     - " + "     18.0    " + " 1000     " + "    -4.57        " + "       " +
           "    927" + "     *"},
  };
  for (const auto& c : cases) {
    xprec& e = record(1, c.brs);
    e.multi = e.hasphase = c.multi;
    e.dh = -4.4L;
    if (c.brs[0].P == 3) e.dh = 4.3L;  // within both brackets: no miss
    e.br[1].calcp = c.calcp;
    const std::vector<std::string> t = table(1);
    ASSERT_EQ(t.size(), 6u) << c.row;  // title, header, one row or two, items left over
    EXPECT_EQ(t[0], std::string(c.multi ? "    " : "") + "1)  a = b   (lab)");
    EXPECT_EQ(t[2].substr(0, c.row.size()), c.row);
  }
}

// A divariant experiment has no calculated value: calc and its 2sd are empty.
TEST_F(TableTest, DivariantShowsNoCalculatedValue) {
  xprec& e = record(1, {{0, 30, 1000, 0, -65.78L, 1300, 2.2L}, {1, 33, 1000, 0, -64.58L}});
  e.varcode = 2;
  e.dh = -65.17L;
  e.br[1].calcp = 31.53L;
  e.br[1].sdpcalc = 0.115L;
  std::vector<std::string> t = table(1);
  ASSERT_GE(t.size(), 3u);
  // a pair in P: ln K, x(CO2), both P, T, both H, no miss, then calc and 2sd empty
  EXPECT_EQ(t[2].substr(0, 79), std::string("        0   ") + "     - " + "  30.0  33.0" + "    1000   " +
                                    "   -65.78  -64.58" + "       " + "       " + "      ");
  record(1, {{0, 30, 1000, 0, -65.78L, 1300, 2.2L}}).varcode = 2;
  t = table(1);
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[2].substr(9 + 3 + 7 + 13 + 10 + 17 + 7, 13), std::string(13, ' '));
}

// Pressures below 0.1 kbar show the decimals they need, not 0.0; one wider
// than its field stands after a blank without running into its neighbour.
TEST_F(TableTest, LowPressuresKeepTheirDigits) {
  const struct {
    std::vector<bracketdata> brs;
    std::string front;  // ln K, x(CO2), P and T columns
  } cases[] = {
      // a pair in T at 0.02 kbar: P in 9 + 4
      {{{0, 0.02L, 460, 0, 4.16L, 753.4L, 2.2L}, {1, 0.02L, 500, 0, 4.47L}},
       std::string("        0   ") + "     - " + "     0.02    " + "  460  500"},
      // a pair in P at 0.04 and 0.05 kbar: both in 6
      {{{0, 0.04L, 460, 0, 4.16L}, {1, 0.05L, 460, 0, 4.47L}},
       std::string("        0   ") + "     - " + "  0.04  0.05" + "     460   "},
      // 0.00095 is 7 characters in its 6: the row grows by one, 0.001 keeps its field
      {{{0, 0.00095L, 460, 0, 4.16L}, {1, 0.001L, 460, 0, 4.47L}},
       std::string("        0   ") + "     - " + "0.00095 0.001" + "     460   "},
  };
  for (const auto& c : cases) {
    record(1, c.brs);
    const std::vector<std::string> t = table(1);
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[2].substr(0, c.front.size()), c.front);
  }
}

TEST_F(TableTest, PressuresOf100KbarAndAboveKeepTheirDecimal) {
  const struct {
    std::vector<bracketdata> brs;
    std::string front;  // ln K, x(CO2), P and T columns
  } cases[] = {
      // a pair in P at 101.18 and 103.23 kbar: one decimal in 6 each
      {{{0, 101.18L, 1460, 0, 4.16L}, {1, 103.23L, 1460, 0, 4.47L}},
       std::string("        0   ") + "     - " + " 101.2 103.2" + "    1460   "},
      // a pair in T at 150 kbar: P in 9 + 4, as below 100 kbar
      {{{0, 150, 460, 0, 4.16L, 753.4L, 2.2L}, {1, 150, 500, 0, 4.47L}},
       std::string("        0   ") + "     - " + "    150.0    " + "  460  500"},
      // 1000.0 fills its 6: the second is set apart from the first by a blank
      {{{0, 1000, 460, 0, 4.16L}, {1, 1002, 460, 0, 4.47L}},
       std::string("        0   ") + "     - " + "1000.0 1002.0" + "     460   "},
  };
  for (const auto& c : cases) {
    record(1, c.brs);
    const std::vector<std::string> t = table(1);
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[2].substr(0, c.front.size()), c.front);
  }
}

TEST_F(TableTest, ReactionText) {
  dsname[1] = "a";
  dsname[2] = "b";
  dsname[3] = "c";
  dsname[4] = "d";
  const int16 coef[] = {0, -2, -1, 1, 2, 0}, pos[] = {0, 1, 2, 3, 4, 1};
  EXPECT_EQ(xpreactiontext(coef, pos, 5), "2a + b = c + 2d");
}

}  // namespace

}  // namespace pg::lsqtest
