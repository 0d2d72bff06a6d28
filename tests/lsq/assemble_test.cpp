// One iteration's rows from the invented experiments 1 to 5 (end-members
// only), the log of what went in, and the equilibrium T or P of a record.
#include <cmath>

#include "tests/lsq/lsq_fixture.hpp"

namespace pg::lsqtest {

namespace {

constexpr real R = 0.0083144L;

class AssembleTest : public RefitTest {
 protected:
  // Reads the inputs and assembles iteration 1; returns the stop.
  std::string assemblewith(const std::string& xp, const std::string& em = emA) {
    ::testing::internal::CaptureStdout();
    std::string stop = readinputs(xp, em);
    if (stop == "no stop") stop = stopwhat([] { assemble(1); });
    ::testing::internal::GetCapturedStdout();
    return stop;
  }
};

TEST_F(AssembleTest, RowsOfTheExperiments) {
  ASSERT_EQ(assemblewith(xp1to5only), "no stop");
  EXPECT_EQ(lsq.nrows, 12);  // 6 direct, 2 oxide, 4 experiment rows (3 is not used)

  // Record 1, ky = and, two T pairs; H* and twice its sd worked independently
  const xprec& e1 = lsq.xp[1];
  const real h1[] = {0, 4.164948L, 4.470546L, 4.117393L, 4.472311L};
  const real s1[] = {0, 0.058396L, 0.057936L, 0.081012L, 0.080657L};
  for (int16 i = 1; i <= 4; ++i) {
    EXPECT_NEAR(e1.br[i].hstar, h1[i], 1e-5L) << i;
    EXPECT_NEAR(e1.br[i].sdhstar, s1[i], 1e-5L) << i;
    EXPECT_EQ(e1.br[i].lnq, 0);
  }
  EXPECT_TRUE(e1.br[2].tpair && e1.br[4].tpair);
  EXPECT_FALSE(e1.br[3].tpair || e1.br[3].ppair);
  EXPECT_EQ(e1.hclass, 1);
  EXPECT_NEAR(e1.wsum, 10.831010L, 1e-5L);
  EXPECT_NEAR(e1.dh, -2588.60L + 2592.90L, 1e-12L);
  EXPECT_EQ(e1.row, 1);
  EXPECT_NEAR(lsq.y[9], (4.470546L + 4.164948L) / 2, 1e-5L);  // case 1: middle of umin and nmax
  EXPECT_NEAR(lsq.sdy[9], 1 / 10.831010L, 1e-6L);
  EXPECT_EQ(lsq.x[9][3], -1);
  EXPECT_EQ(lsq.x[9][4], 1);
  EXPECT_TRUE(lsq.b[9][4]);
  EXPECT_FALSE(lsq.b[9][5]);
  EXPECT_EQ(lsq.rowtemp[9], 850);  // mean 850.5 K, the half to the even

  // Record 4, pa = pc with a(pa) from pp at x = 0.56 and 0.52: lnq = -ln 0.44, -ln 0.48;
  // H* = dh - (dH - T dS + P dV + RT lnq) with dh = dH = 3, dS = 0.01, dV = -0.05;
  // (2 sd)^2/4 = (2.5 dH*/dT)^2 + (0.08 x 0.05)^2 + (0.01 R T)^2 (pa below 1; pc at 1 adds none)
  const xprec& e4 = lsq.xp[4];
  for (int16 i = 1; i <= 2; ++i) {
    const brrec& b = e4.br[i];
    const real lnq = -std::log(i == 1 ? 0.44L : 0.48L);
    const real T = b.tk;
    EXPECT_NEAR(b.lnq, lnq, 1e-15L);
    EXPECT_NEAR(b.hstar, 3 - (3 - 0.01L * T - 0.4L + R * T * lnq), 1e-9L);
    const real dhdT = 0.01L - R * lnq;
    const real var = (2.5L * dhdT) * (2.5L * dhdT) + 0.004L * 0.004L + (0.01L * R * T) * (0.01L * R * T);
    EXPECT_NEAR(b.sdhstar, 2 * std::sqrt(var), 1e-7L);
  }
  EXPECT_NEAR(e4.br[1].lnq, 0.820981L, 1e-6L);
  EXPECT_NEAR(e4.br[2].lnq, 0.733969L, 1e-6L);
  EXPECT_NEAR(e4.br[1].hstar, 2.790052L, 1e-6L);
  EXPECT_NEAR(e4.br[2].hstar, 3.646606L, 1e-6L);
  EXPECT_NEAR(e4.br[1].sdhstar, 0.126470L, 1e-6L);
  EXPECT_NEAR(e4.br[2].sdhstar, 0.140111L, 1e-6L);
  EXPECT_NEAR(lsq.sdy[11], 2 / 2.983210L, 1e-6L);  // rfac 2
  EXPECT_NEAR(lsq.y[11], 3.2183L, 5e-5L);
  EXPECT_NEAR(lsq.y[10], 2.8946L, 5e-5L);
  EXPECT_NEAR(lsq.sdy[10], 0.0744L, 5e-5L);
  EXPECT_NEAR(lsq.y[12], 3.5460L, 5e-5L);
  EXPECT_NEAR(lsq.sdy[12], 0.3796L, 5e-5L);
  EXPECT_EQ(lsq.xp[3].row, 0);  // not used
  EXPECT_EQ(lsq.xp[5].row, 4);
  EXPECT_EQ(lsq.x[12][7], -1);  // pb = pc
}

TEST_F(AssembleTest, LogOfTheRowsAndActivities) {
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(readinputs(xp1to5only), "no stop");
  ::testing::internal::GetCapturedStdout();
  openlog();
  ASSERT_EQ(stopwhat([] { assemble(1); }), "no stop");
  const std::string log = logtext();
  EXPECT_NE(log.find(" 4)  activities for pp pc for the given brackets  (pa in pp )\n"
                     "      P      T        pa        pb        pc\n"
                     "    8.0    480   0.44000   0.56000   1.00000\n"
                     "    8.0    560   0.48000   0.52000   1.00000\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\nLSQ input:\n"
                     "simple calorimetry\n"
                     "  1)    -910.80    0.90     q\n"
                     "  2)   -1675.40    1.20   cor\n"
                     "  3)   -2592.90    2.50    ky\n"
                     "  4)   -1503.00    2.00    pa\n"
                     "  5)   -1503.30    2.00    pb\n"
                     "  6)   -1500.00    2.00    pc\n"
                     "\n\noxide calorimetry\n"
                     "  7)      -6.94    1.10    ky   cor     q\n"
                     "  8)       0.70    0.80  sill   cor     q\n"
                     "\n\nexperimental brackets\n"
                     "  9)     4.3177    0.0923    ky  =  and                           (ky-and pair )\n"
                     " 10)     2.8946    0.0744    and  =  sill                         (and-sill )\n"
                     " 11)     3.2183    0.6704    pa  =  pc                            (pa in pp )\n"
                     " 12)     3.5460    0.3796    pb  =  pc                            (pb in pp )\n\n"),
            std::string::npos)
      << log;

  // at information level 2 the rows of single reactions are not listed
  rfp.lsqinfolevel = 2;
  logfile.close();
  openlog();
  assemble(1);
  EXPECT_NE(logtext().find("\n\nexperimental brackets\n\n"), std::string::npos) << logtext();
}

TEST_F(AssembleTest, UncertaintyOfHStarFromPressureAndActivity) {
  // pa = pc at fixed activities: lnq = ln(a(pc)/a(pa)); dH*/dP = 0.05, dH*/dT = 0.01 - R lnq.
  // sd(P) 0.12 kbar at 12 kbar, 0.05 kbar at 5; an activity below 1 adds (0.01 R T)^2,
  // except for O2 (pa renamed O2 here)
  const std::string xp = oxcalA +
                         "1 pa pc univariant\n-1 1 1\n1 1 dry\n0 12 600 0\n0 5 600 0\n1 5 700 0\n-1\n"
                         "1 O2 pc univariant\n-1 1 1\n0.5 1 oxygen\n0 5 600 0\n1 5 700 0\n-1\n"
                         "1 pa pc univariant\n-1 1 1\n1 0.5 half\n0 5 600 0\n1 5 700 0\n-1\n0\n";
  const std::string o2 = "O2 MgSiO3\n5 1.0 1 1.0 10 3.0 0\n1 5\n-1503.00 100 1\n0.070 0.0005\n3.00\n"
                         "0 0 0 0\n0\n0 0 0\n-----\n";
  ASSERT_EQ(assemblewith(xp, edit(emA, "*\n", o2 + "*\n")), "no stop");
  auto twosd = [](real sdp, real lnq, real T, bool activityterm) {
    const real dhdT = 0.01L - R * lnq;
    real var = (2.5L * dhdT) * (2.5L * dhdT) + (sdp * 0.05L) * (sdp * 0.05L);
    if (activityterm) var += (0.01L * R * T) * (0.01L * R * T);
    return 2 * std::sqrt(var);
  };
  EXPECT_NEAR(lsq.xp[1].br[1].sdhstar, twosd(0.12L, 0, 873, false), 1e-9L);
  EXPECT_NEAR(lsq.xp[1].br[2].sdhstar, twosd(0.05L, 0, 873, false), 1e-9L);
  EXPECT_NEAR(lsq.xp[2].br[1].sdhstar, twosd(0.05L, -std::log(0.5L), 873, false), 1e-9L);
  EXPECT_NEAR(lsq.xp[3].br[1].sdhstar, twosd(0.05L, std::log(0.5L), 873, true), 1e-9L);
}

TEST_F(AssembleTest, StopsOfTheAssembly) {
  struct row {
    std::string xp, stop;
  } rows[] = {
      {edit(xp1to5only, "0 8.0 480 0 0.56", "0 8.0 480 0 1.0"),
       "assemble : experiment 4, bracket 1: activity of pa is 0, not above 0"},
      {edit(edit(xp1to5only, "0 3.0 460 0", "1 3.0 460 0"), "0 5.0 650 0", "1 5.0 650 0"),
       "assemble : experiment 1 needs brackets of code 1 and of another code"},
      // experiment 3 is not used: brackets of one code make no row and no stop
      {edit(xp1to5only, "0 6.0 570 0", "1 6.0 570 0"), "no stop"},
  };
  for (const row& r : rows) EXPECT_EQ(assemblewith(r.xp), r.stop);
  EXPECT_EQ(lsq.nrows, 12);
}

TEST_F(AssembleTest, EquilibriumTemperatureAndPressureOfARecord) {
  ASSERT_EQ(assemblewith(xp1to5only), "no stop");
  // pa = pc at 8 kbar: A = 3 - 0.01 T - 0.4 + R T lnq = 0 at T = 2.6/(0.01 - R lnq);
  // at 753 K: A = 3 - 7.53 - 0.05 P + R 753 lnq = 0 at P = (3 - 7.53 + R 753 lnq)/0.05
  const real lnq = -std::log(0.44L);
  const xpsolution t = xptemperature(4, 1);
  EXPECT_NEAR(t.value, 2.6L / (0.01L - R * lnq), 1e-6L);
  EXPECT_NEAR(t.dAdT, -0.01L + R * lnq, 1e-9L);
  EXPECT_NEAR(t.dAdP, -0.05L, 1e-9L);
  const xpsolution p = xppressure(4, 1);
  EXPECT_NEAR(p.value, (3 - 7.53L + R * 753 * lnq) / 0.05L, 1e-6L);
  EXPECT_EQ(lsq.xp[4].br[1].tk, 753);  // the bracket keeps its own T
  EXPECT_NEAR(xpreactiondg(4, 8, 753, 0), 3 - 7.53L - 0.4L, 1e-9L);

  // no solution inside 273-3000 K (or 0.01-1500 kbar): the failure values
  lsq.xp[4].br[1].lnq = 10;  // T = 2.6/(0.01 - 0.083) < 0
  const xpsolution tf = xptemperature(4, 1);
  EXPECT_EQ(tf.value, 136.5L);
  EXPECT_EQ(tf.dAdT, 0);
  EXPECT_EQ(tf.dAdP, 0);
  lsq.xp[4].br[1].lnq = 0;
  lsq.xp[4].br[1].tk = 1000;  // P = (3 - 10)/0.05 < 0
  EXPECT_EQ(xppressure(4, 1).value, 0.005L);
}

TEST_F(AssembleTest, RowsOfAnEquilibriumOfUnknownCompositions) {
  // experiments 6 and 7: pp and pc at 8 kbar, solved for T at both brackets
  // (900.563 K, x(pp) = 0.574927 = a(pb), a(pa) = 1 - x); then per reaction
  // H* = dh - (dG0 + RT lnq), two brackets at one P: case 2 (g < tmin = 1,
  // two of each), the middle of the two H*
  ASSERT_EQ(assemblewith(xpA), "no stop");
  EXPECT_EQ(lsq.nrows, 14);
  const real x = 0.574927L;
  struct reaction {
    int16 s;
    real dh, dS, dV, lnq;
  } rows[] = {{6, 3, 0.010L, -0.05L, -std::log(1 - x)}, {7, 3.3L, 0.008L, -0.03L, -std::log(x)}};
  for (const reaction& rx : rows) {
    const xprec& e = lsq.xp[rx.s];
    real h[3];
    for (int16 i = 1; i <= 2; ++i) {
      const brrec& b = e.br[i];
      EXPECT_NEAR(b.a[1], 1 - x, 1e-6L);
      EXPECT_NEAR(b.a[2], x, 1e-6L);
      EXPECT_NEAR(b.lnq, rx.lnq, 1e-5L);
      h[i] = rx.dh - (rx.dh - b.tk * rx.dS + 8 * rx.dV + R * b.tk * rx.lnq);
      EXPECT_NEAR(b.hstar, h[i], 1e-4L);
    }
    EXPECT_EQ(e.hclass, 2);
    EXPECT_NEAR(lsq.y[lsq.nxprow0 + e.row], (h[1] + h[2]) / 2, 1e-4L);
  }
  EXPECT_NEAR(lsq.y[13], 3.0070L, 5e-5L);
  EXPECT_NEAR(lsq.sdy[13], 0.1556L, 5e-5L);
  EXPECT_NEAR(lsq.y[14], 3.3083L, 5e-5L);
  EXPECT_NEAR(lsq.sdy[14], 0.1606L, 5e-5L);
  EXPECT_EQ(lsq.x[14][7], -1);
  EXPECT_EQ(lsq.x[14][8], 1);
}

// From the second iteration the compositions of experiments 6 and 7 are
// solved with the fit of the iteration before, every enthalpy as fitted,
// though pa, pb and pc are calorimetric and in use as measured: the pair at
// 8 kbar is solved once for T, where e^(-(G_pa - G_pc)/RT) + e^(-(G_pb -
// G_pc)/RT) = 1 with G_pa - G_pc = dHa + 0.01 T + 0.05 P and G_pb - G_pc =
// dHb + 0.008 T + 0.03 P (kJ), x(pp) = a(pb) (bisection in T, independently
// of the program). The enthalpies in use and the calorimetry rows stay as
// measured.
TEST_F(AssembleTest, CompositionsSolvedWithTheLastFit) {
  const struct {
    real pa, pb, pc;  // the last fit (kJ)
    real T, x;
  } cases[] = {
      {-1503.00L, -1503.30L, -1500.00L, 900.563019L, 0.574927L},  // as measured: dHa -3, dHb -3.3
      {-1502.60L, -1503.80L, -1500.00L, 941.254753L, 0.602125L},  // dHa -2.6, dHb -3.8
      {-1503.00L, -1503.30L, -1500.30L, 806.258949L, 0.576682L},  // dHa -2.7, dHb -3.0
  };
  ASSERT_EQ(assemblewith(xpA), "no stop");
  qr();
  updateendmembers(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pc);
    lsq.theta[6] = c.pa;
    lsq.theta[7] = c.pb;
    lsq.theta[8] = c.pc;
    assemble(2);
    EXPECT_NEAR(lsq.xp[6].br[1].calct, c.T, 1e-3L);
    for (int16 s : {6, 7})
      for (int16 i = 1; i <= 2; ++i) {
        const brrec& b = lsq.xp[s].br[i];
        EXPECT_NEAR(b.xyz[1], c.x, 1e-6L) << s << " " << i;
        EXPECT_NEAR(b.a[2], c.x, 1e-6L) << s << " " << i;
        EXPECT_NEAR(b.a[1], 1 - c.x, 1e-6L) << s << " " << i;
      }
    const char* read[] = {"-1503.00", "-1503.30", "-1500.00"};
    for (int16 k = 6; k <= 8; ++k) {
      real h = 0;
      std::string m;
      ASSERT_TRUE(word2real(read[k - 6], h, m));
      EXPECT_EQ(lsq.tda[k].enthalpy, h) << lsq.tda[k].name;
      EXPECT_EQ(lsq.y[k - 2], h) << lsq.tda[k].name;  // rows 4 to 6: pa, pb, pc
    }
  }
}

// A composition solve that fails is said with its experiment and iteration,
// per bracket its P and T, the range searched and what its rows keep: here
// the pp loop at 1600 and 1700 C, whose window (1000 - 2300 C) misses the
// equilibrium at 627.6 C; in the first iteration each line is solved apart.
TEST_F(AssembleTest, FailedSolveSaid) {
  ::testing::internal::CaptureStdout();
  const std::string stop = readinputs(oxcalA +
                                      "1 pp pc univariant unknowncomps\n2 1.0 pp hot\npa pc\n-1 1\npb pc\n-1 1\n"
                                      "0 8.0 1600 0\n1 8.0 1700 0\n-1\n0\n");
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(stop, "no stop");
  openlog();
  outchannels |= mconsole;
  ::testing::internal::CaptureStdout();
  assemble(1);
  const std::string console = ::testing::internal::GetCapturedStdout();
  outchannels = 0;
  const std::string want =
      "\niteration 1: experiment 1 (pp hot) not solved\n"
      "  8.0 kbar, 1600 C: no T in 1000 - 2300 C; its rows keep x(pp) 0.5000\n"
      "  8.0 kbar, 1700 C: no T in 1000 - 2300 C; its rows keep x(pp) 0.5000\n";
  EXPECT_EQ(console, want);
  EXPECT_NE(logtext().find(want), std::string::npos) << logtext();
  for (int16 i = 1; i <= 2; ++i) EXPECT_FALSE(lsq.xp[1].br[i].xyzsolved) << i;
}

}  // namespace

}  // namespace pg::lsqtest
