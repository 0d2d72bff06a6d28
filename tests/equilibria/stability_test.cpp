// What a minimisation keeps of a solved equilibrium: a phase inside its
// spinodal unmixes, two phases of one model at one composition are one
// phase, and the copies of a model are started apart for a second solve.
//
// bb and its copy bb2: mo and sq on one site, W(mo,sq) = 20 kJ, so per
// formula unit G'' = RT/(x(1-x)) - 2W, which is negative between the
// roots of x(1-x) = RT/(2W): at 873 K, RT = 7.2584712 kJ, x(1-x) =
// 0.18146178, x = 0.5 -+ sqrt(0.06853822) = 0.238202 and 0.761798.
#include "tests/equilibria/gm_fixture.hpp"

namespace pg::eqtest {
namespace {

std::string binary(const std::string& name) {
  return name + " 2\nx(" + name +
         ") 0.3\np(mo) 1 1 1 1 -1 x\np(sq) 1 1 0 1 1 x\nsf\nW(mo,sq) 20 0 0\n2\nxA 1 1 1 1 -1 x\n"
         "xB 1 1 0 1 1 x\nmo 1 1 xA 1\nsq 1 1 xB 1\n";
}

class Stability : public GMTest {
 protected:
  void SetUp() override {
    GMTest::SetUp();
    write("pg-ax.txt", binary("bb") + binary("bb2") + "*\n");
    ASSERT_EQ(gmsetup("which bb bb2\ndogmin yes\nsetvariance yes 3\nsetTwindow yes 600 600\n"
                      "setPwindow yes 10 10\nsetbulk yes 50 50\n"),
              "no stop");
    makecrossrefs(phaseset({1, 2}));
    ASSERT_EQ(eqtab.nx, 4);
  }
  void TearDown() override {
    if (gmin != nullptr) releaseblock(gmin, maxgrid + 1, "gmin");
    GMTest::TearDown();
  }
};

TEST_F(Stability, SpinodalAndOnePhase) {
  const struct {
    real a, b;
    int16 kind, phase;
  } rows[] = {
      {0.20L, 0.80L, 0, 0},        // both outside the gap's spinodal
      {0.236L, 0.764L, 0, 0},      // 0.0022 outside each end
      {0.240L, 0.80L, 1, 1},       // bb 0.0018 inside
      {0.20L, 0.74L, 1, 2},        // bb2 inside
      {0.60L, 0.60L, 2, 1},        // one composition: one phase (whichever side)
      {0.10L, 0.10005L, 2, 1},     // within 1e-4
  };
  for (const auto& r : rows) {
    eqtab.xvec[3] = r.a;
    eqtab.xvec[4] = r.b;
    const unstable u = judgestability(10, 873);
    EXPECT_EQ(u.kind, r.kind) << static_cast<double>(r.a) << " " << static_cast<double>(r.b);
    if (r.kind != 0) {
      EXPECT_EQ(u.a, r.phase) << static_cast<double>(r.a);
    }
  }
  eqtab.xvec[3] = 0.240L;
  EXPECT_EQ(unstabletext(judgestability(10, 873), 10, 873),
            "  not an equilibrium at 10.00 kbar, 600.0\xA1" "C: bb would unmix");
  eqtab.xvec[3] = eqtab.xvec[4] = 0.6L;
  EXPECT_EQ(unstabletext(judgestability(10, 873), 10, 873),
            "  not an equilibrium at 10.00 kbar, 600.0\xA1" "C: bb and bb2 are one phase");
}

// A point that holds values by isopleths names them after its T, as
// typed; a pair whose equations have no root there says so (kind 3).
TEST_F(Stability, TheLineNamesTheValuesHeld) {
  eqtab.xvec[3] = 0.240L;
  eqtab.xfree[3] = false;
  eqtab.xiso[3] = 1;
  eqtab.xguess[3] = 0.24L;
  EXPECT_EQ(unstabletext(judgestability(10, 873), 10, 873),
            "  not an equilibrium at 10.00 kbar, 600.0\xA1" "C, x(bb) 0.24: bb would unmix");
  eqtab.xfree[4] = false;
  eqtab.xiso[4] = 2;
  eqtab.xguess[4] = 0.5182L;
  unstable u = onephasepair();
  EXPECT_EQ(u.a, 1);
  EXPECT_EQ(u.b, 2);
  u.kind = 3;
  EXPECT_EQ(unstabletext(u, 10, 873),
            "  no equilibrium of bb with bb2 at 10.00 kbar, 600.0\xA1" "C, x(bb) 0.24, x(bb2) 0.5182");
}

TEST_F(Stability, CopiesStartedApart) {
  // Two of one model: at 1/4 and 3/4 of the range 0..1, in solver units.
  eqvector x = eqtab.xvec;
  ASSERT_TRUE(spreadcopies(x));
  EXPECT_NEAR(static_cast<double>((x[3] - eqtab.xoffset[3]) / eqtab.xscale[3]), 0.25, 1e-15);
  EXPECT_NEAR(static_cast<double>((x[4] - eqtab.xoffset[4]) / eqtab.xscale[4]), 0.75, 1e-15);
  // The later spreads nearer each end, the first copy lowest, or reversed
  // highest; none beyond the last.
  const struct {
    int spread;
    bool reversed;
    double a, b;
  } rows[] = {{0, true, 0.75, 0.25},  {1, false, 0.1, 0.9},     {2, true, 0.97, 0.03},
              {3, false, 0.01, 0.99}, {4, false, 0.003, 0.997}, {5, true, 0.999, 0.001}};
  for (const auto& r : rows) {
    x = eqtab.xvec;
    ASSERT_TRUE(spreadcopies(x, r.spread, r.reversed)) << r.spread;
    EXPECT_NEAR(static_cast<double>((x[3] - eqtab.xoffset[3]) / eqtab.xscale[3]), r.a, 1e-15) << r.spread;
    EXPECT_NEAR(static_cast<double>((x[4] - eqtab.xoffset[4]) / eqtab.xscale[4]), r.b, 1e-15) << r.spread;
  }
  x = eqtab.xvec;
  EXPECT_FALSE(spreadcopies(x, copyspreads));
  // A phase alone has no copy to set apart.
  makecrossrefs(phaseset({1}));
  x = eqtab.xvec;
  EXPECT_FALSE(spreadcopies(x));
}

}  // namespace
}  // namespace pg::eqtest
