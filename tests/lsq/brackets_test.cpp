// Pairs of brackets and the interval rule, on records filled by hand.
#include <cstring>
#include <string>
#include <vector>

#include "tests/lsq/lsq_fixture.hpp"

namespace pg::lsqtest {

namespace {

struct bracket {
  bool used;
  real h, p, t;
  real sd = 0.1L;  // twice the sd of H*
};

class BracketTest : public RefitTest {
 protected:
  // Record 1 with the given brackets (x(CO2) 0) and rfac.
  static xprec& record(const std::vector<bracket>& brs, real rfac = 1, bool used = true, bool multi = false) {
    xprec& e = lsq.xp[1];
    std::memset(static_cast<void*>(&e), 0, sizeof e);
    e.used = used;
    e.multi = multi;
    e.rfac = rfac;
    for (const bracket& b : brs) {
      brrec& br = e.br[++e.nbr];
      br.used = b.used;
      br.hstar = b.h;
      br.sdhstar = b.sd;
      br.pkbar = b.p;
      br.tk = b.t;
    }
    setbracketpairs(1);
    return e;
  }
  // Brackets at distinct P and T (no pairs): the used H*, then the others.
  static xprec& unpaired(const std::vector<real>& used, const std::vector<real>& other) {
    std::vector<bracket> brs;
    int k = 0;
    for (real h : used) brs.push_back({true, h, real(++k), 500 + 10.0L * k});
    for (real h : other) brs.push_back({false, h, real(++k), 500 + 10.0L * k});
    return record(brs);
  }
};

// f(g) = 0.887 + 0.194 g + 0.0973 g^2; sd of the row (no pairs) = sdmean f(g)
// with sdmean 0.1 here. Case 3: d1 = nmax - hlow, d2 = hhigh - umin,
// c = (2 sdmean tmin + nmax - umin)/(d1 + d2), m = ((d2 - d1) c + umin + nmax)/2.
TEST_F(BracketTest, IntervalRuleCases) {
  struct row {
    std::vector<real> used, other;
    int16 hclass;
    real y, sd;
  } rows[] = {
      {{3.0L, 3.4L}, {2.0L, 2.2L}, 1, 2.600000L, 0.321980L},  // g = 4: f(4) = 3.2198
      {{2.3L, 3.0L}, {2.0L, 2.2L}, 2, 2.250000L, 0.139692L},  // g = 0.5, two each: g = tmin 1.5
      {{1.0L, 3.0L, 3.2L}, {0.5L, 2.0L, 0.6L}, 3, 1.614706L, 0.139692L},  // medians 0.6, 3.0
      {{1.0L, 3.0L, 3.2L}, {2.0L, 4.0L, 1.5L}, 4, 2.500000L, 0.166420L},  // g = 2
      {{0.4L, 3.0L, 3.2L}, {0.5L, 2.0L, 0.6L}, 5, 1.800000L, 1.722620L},  // g2 = 12
      {{0.4L, 0.95L, 1.0L}, {0.5L, 0.9L, 0.85L}, 6, 0.900000L, 0.139692L},
  };
  for (const row& r : rows) {
    xprec& e = unpaired(r.used, r.other);
    ASSERT_TRUE(bracketinterval(1));
    EXPECT_EQ(e.hclass, r.hclass);
    EXPECT_EQ(e.wsum, 0);
    EXPECT_EQ(e.tmin, 1.5L);
    EXPECT_NEAR(e.sdmean, 0.1L, 1e-15L);
    const rowval v = xprowvalue(e);
    EXPECT_NEAR(v.y, r.y, 1e-6L) << "case " << r.hclass;
    EXPECT_NEAR(v.sd, r.sd, 1e-6L) << "case " << r.hclass;
  }
  // the gap before the case rule: (umin - nmax)/(2 sdmean) = (1.0 - 2.0)/0.2
  xprec& e = unpaired({1.0L, 3.0L, 3.2L}, {0.5L, 2.0L, 0.6L});
  bracketinterval(1);
  EXPECT_NEAR(e.gap, -5, 1e-12L);
}

TEST_F(BracketTest, PairsOfNeighbours) {
  // P, T; code 1 marked u
  xprec& e = record({{false, 0, 10, 973},
                     {true, 0, 10, 923},    // same P: a pair in T
                     {false, 0, 10, 873},   // after a pair: none
                     {true, 0, 12, 873},    // same T: a pair in P
                     {true, 0, 12, 823},    // after a pair: none
                     {false, 0, 12, 823},   // same P and T: both flags
                     {true, 0, 14, 800}});  // after a pair: none
  const bool tpair[] = {false, false, true, false, false, false, true, false};
  const bool ppair[] = {false, false, false, false, true, false, true, false};
  for (int16 i = 1; i <= 7; ++i) {
    EXPECT_EQ(e.br[i].tpair, tpair[i]) << i;
    EXPECT_EQ(e.br[i].ppair, ppair[i]) << i;
  }
  // two brackets of code 1 never pair, nor two of another x(CO2)
  xprec& both = record({{true, 0, 10, 973}, {true, 0, 10, 923}});
  EXPECT_FALSE(both.br[2].tpair || both.br[2].ppair);
  xprec& wet = record({{false, 0, 10, 973}, {true, 0, 10, 923}});
  wet.br[2].xco2br = 0.1L;
  setbracketpairs(1);
  EXPECT_FALSE(wet.br[2].tpair || wet.br[2].ppair);
}

TEST_F(BracketTest, TemperaturePairSpread) {
  // other 2.0 then used 2.5 at one P: t = 0.5/0.2 = 2.5, f = 1.980125,
  // w = f 0.2/2 = 0.1980125, wsum = 1/w = 5.050186; sd = rfac/wsum = 2/5.050186
  xprec& e = record({{false, 2.0L, 5, 900}, {true, 2.5L, 5, 950}}, 2);
  ASSERT_TRUE(e.br[2].tpair);
  ASSERT_TRUE(bracketinterval(1));
  EXPECT_NEAR(e.wsum, 5.050186L, 1e-6L);
  EXPECT_EQ(e.tmin, 1.5L);  // t = 2.5 held at 1.5
  EXPECT_EQ(e.hclass, 1);
  const rowval v = xprowvalue(e);
  EXPECT_NEAR(v.sd, 0.396025L, 1e-6L);
  EXPECT_NEAR(v.y, 2.25L, 1e-15L);
  // a small t sets tmin: t = 0.05/0.2 = 0.25, held at 1
  xprec& f = record({{false, 2.0L, 5, 900}, {true, 2.05L, 5, 950}});
  bracketinterval(1);
  EXPECT_EQ(f.tmin, 1);
}

TEST_F(BracketTest, PairSpreadWhicheverLineComesFirst) {
  // t runs from the bracket bounding H from below (not used) to the used
  // one bounding it from above, in either line order; 2sd 0.1 each, sum 0.2.
  // other 2.0, used 2.5: t = 0.5/0.2 = 2.5, f = 0.887 + 0.485 + 0.608125 =
  // 1.980125, w = f 0.1 = 0.1980125, wsum = 1/w = 5.050186, tmin 1.5 (held);
  // used 2.0 below other 2.5: t = -2.5, f = 0.887 - 0.485 + 0.608125 =
  // 1.010125, w = 0.1010125, wsum = 9.899765, tmin 1 (held).
  struct row {
    real used, other, wsum, tmin;
  } rows[] = {{2.5L, 2.0L, 5.050186L, 1.5L}, {2.0L, 2.5L, 9.899765L, 1}};
  for (const row& r : rows) {
    for (bool usedfirst : {false, true}) {
      SCOPED_TRACE(usedfirst ? "used bracket first" : "other bracket first");
      const bracket u{true, r.used, 5, 950}, o{false, r.other, 5, 900};
      xprec& e = record(usedfirst ? std::vector<bracket>{u, o} : std::vector<bracket>{o, u});
      ASSERT_TRUE(e.br[2].tpair);
      ASSERT_TRUE(bracketinterval(1));
      EXPECT_NEAR(e.wsum, r.wsum, 1e-6L);
      EXPECT_EQ(e.tmin, r.tmin);
      const rowval v = xprowvalue(e);
      EXPECT_NEAR(v.sd, 1 / r.wsum, 1e-6L);
      EXPECT_NEAR(v.y, 2.25L, 1e-15L);
    }
  }
}

// Two pairs in T (at 5 and 7 kbar): the reactants' bracket (code 0) at
// 900 K and the products' (code 1) at 950 K, 2sd 0.1 each. Written with the
// codes: H* 2.0 and 2.5 at 5 kbar, 2.1 and 2.9 at 7 kbar. Used {2.5, 2.9},
// others {2.0, 2.1}: g = (2.5 - 2.1)/0.2 = 2, case 1, m = 2.3, f(2) =
// 0.887 + 0.388 + 0.3892 = 1.6642, interval 2.3 -+ 0.16642; t = 0.5/0.2 =
// 2.5 and 0.8/0.2 = 4, f = 1.980125 and 3.2198, w = 0.1980125 and 0.32198,
// wsum = sqrt(1/w1^2 + 1/w2^2) = 5.928766, sd = 1/wsum = 0.168669, tmin 1.5.
// Written against the codes every H* changes sign: each pair's code-1
// bracket then has the lower H*, the codes are read inverted, and the row
// is the same with y = -2.3.
TEST_F(BracketTest, DirectionOfARecordFromItsCodes) {
  enum order { code0first, code1first, mixed };
  for (order o : {code0first, code1first, mixed}) {
    for (bool against : {false, true}) {
      SCOPED_TRACE(std::string(o == code0first ? "code 0 first" : o == code1first ? "code 1 first" : "mixed") +
                   (against ? ", reaction against the codes" : ", reaction with the codes"));
      const real sign = against ? -1 : 1;
      const bracket a0{false, sign * 2.0L, 5, 900}, a1{true, sign * 2.5L, 5, 950};
      const bracket b0{false, sign * 2.1L, 7, 900}, b1{true, sign * 2.9L, 7, 950};
      std::vector<bracket> brs;
      if (o == code0first) brs = {a0, a1, b0, b1};
      else if (o == code1first) brs = {a1, a0, b1, b0};
      else brs = {a0, a1, b1, b0};
      xprec& e = record(brs, 1, true, true);
      ASSERT_TRUE(e.br[2].tpair && e.br[4].tpair);
      ASSERT_TRUE(bracketinterval(1));
      EXPECT_EQ(e.inverted, against);
      EXPECT_FALSE(e.reversed);
      EXPECT_EQ(e.hclass, 1);
      EXPECT_NEAR(e.gap, 2, 1e-15L);
      EXPECT_NEAR(e.wsum, 5.928766L, 1e-6L);
      EXPECT_EQ(e.tmin, 1.5L);
      const rowval v = xprowvalue(e);
      EXPECT_NEAR(v.y, sign * 2.3L, 1e-15L);
      EXPECT_NEAR(v.sd, 0.168669L, 1e-6L);
      EXPECT_NEAR(e.hhigh - e.hlow, 2 * 0.16642L, 1e-15L);
      // the brackets stay as read, codes included
      for (int16 i = 1; i <= 4; ++i) {
        EXPECT_EQ(e.br[i].hstar, brs[static_cast<std::size_t>(i - 1)].h) << i;
        EXPECT_EQ(e.br[i].used, brs[static_cast<std::size_t>(i - 1)].used) << i;
      }
    }
  }
}

TEST_F(BracketTest, CodesReadInvertedOnlyWhenMostPairsPointTheWrongWay) {
  // wrong: the code-1 bracket of a pair has the lower H*, in either line order
  struct row {
    std::vector<bracket> brs;
    bool multi, inverted;
    const char* what;
  } rows[] = {
      {{{false, 3.0L, 5, 900}, {true, 2.0L, 5, 950}, {true, 2.2L, 7, 950}, {false, 3.2L, 7, 900}}, true, true,
       "two of two wrong"},
      {{{false, 3.0L, 5, 900}, {true, 2.0L, 5, 950}, {true, 3.2L, 7, 950}, {false, 2.2L, 7, 900}}, true, false,
       "one of two: half is not more than half"},
      {{{true, 2.0L, 5, 950},
        {false, 3.0L, 5, 900},
        {false, 2.2L, 7, 900},
        {true, 3.2L, 7, 950},
        {false, 3.4L, 9, 900},
        {true, 2.4L, 9, 950}},
       true, true, "two of three"},
      {{{false, 3.0L, 5, 900}, {true, 2.0L, 5, 950}, {true, 2.2L, 7, 950}, {false, 3.2L, 7, 900}}, false, false,
       "not an equilibrium record: codes as read"},
      {{{false, 3.0L, 5, 900}, {true, 2.0L, 6, 950}}, true, false, "no pair"},
  };
  for (const row& r : rows) {
    xprec& e = record(r.brs, 1, true, r.multi);
    bracketinterval(1);
    EXPECT_EQ(e.inverted, r.inverted) << r.what;
  }
}

TEST_F(BracketTest, RecordTurnedForTheReport) {
  // two of two pairs wrong: used {2.0, 2.2} read as bounding from below,
  // others {3.0, 3.2} from above: g = (3.0 - 2.2)/0.2 = 4, case 1, m = 2.6
  xprec& e = record({{false, 3.0L, 5, 900}, {true, 2.0L, 5, 950}, {true, 2.2L, 7, 950}, {false, 3.2L, 7, 900}},
                    1, true, true);
  ASSERT_TRUE(bracketinterval(1));
  ASSERT_TRUE(e.inverted);
  EXPECT_NEAR(xprowvalue(e).y, 2.6L, 1e-15L);
  turnforreport(1);
  EXPECT_TRUE(e.reversed);
  EXPECT_FALSE(e.inverted);
  // each pair swapped and every code inverted
  const real h[] = {0, 2.0L, 3.0L, 3.2L, 2.2L};
  const bool used[] = {false, false, true, true, false};
  const real t[] = {0, 950, 900, 900, 950};
  for (int16 i = 1; i <= 4; ++i) {
    EXPECT_EQ(e.br[i].hstar, h[i]) << i;
    EXPECT_EQ(e.br[i].used, used[i]) << i;
    EXPECT_EQ(e.br[i].tk, t[i]) << i;
  }
  EXPECT_TRUE(e.br[2].tpair && e.br[4].tpair);
  // read again as it now stands, the record gives the same row
  ASSERT_TRUE(bracketinterval(1));
  EXPECT_FALSE(e.inverted);
  EXPECT_NEAR(xprowvalue(e).y, 2.6L, 1e-15L);
  EXPECT_EQ(e.hclass, 1);
  // a record read as written is left as it is
  xprec& f = record({{false, 2.0L, 5, 900}, {true, 3.0L, 5, 950}}, 1, true, true);
  bracketinterval(1);
  turnforreport(1);
  EXPECT_FALSE(f.reversed);
  EXPECT_EQ(f.br[1].hstar, 2.0L);
  EXPECT_FALSE(f.br[1].used);
}

TEST_F(BracketTest, BracketsThatMakeNoInterval) {
  struct row {
    std::vector<bracket> brs;
    std::string why;
  } rows[] = {
      {{{true, 1, 5, 900}, {true, 2, 6, 950}}, "needs brackets of code 1 and of another code"},
      {{{false, 1, 5, 900}}, "needs brackets of code 1 and of another code"},
      {{{false, 1, 5, 900, 0}, {true, 2, 6, 950, 0}}, "has brackets without uncertainty"},
      {{{false, 1, 5, 900, 0}, {true, 2, 5, 950, 0}}, "has paired brackets without uncertainty"},
      // three others at 1.0 (median 1.0 = nmax) and a used 1.1: case 3 with d1 = d2 = 0
      {{{false, 1, 5, 900}, {false, 1, 6, 910}, {false, 1, 7, 920}, {true, 1.1L, 8, 930}},
       "has brackets that give no interval (d1 + d2 = 0)"},
  };
  for (const row& r : rows) {
    record(r.brs, 1, true);
    EXPECT_EQ(stopof([] { bracketinterval(1); }), "assemble : experiment 1 " + r.why);
    record(r.brs, 1, false);  // not used: no interval, no stop
    EXPECT_FALSE(bracketinterval(1)) << r.why;
  }
}

}  // namespace

}  // namespace pg::lsqtest
