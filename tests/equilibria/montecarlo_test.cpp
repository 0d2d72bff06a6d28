// Monte Carlo parameters: the draws from the fixed start of the random
// numbers (uniform, normal, correlated through the Cholesky factor), the
// parameters that follow a shared range or a function of ranges, the
// mapping of an index onto a contracted phase, the stops, the lists on the
// drawing-program file, and the base values put back after the run.
#include "tests/equilibria/gm_fixture.hpp"
#include "numeric/numeric.hpp"
#include "thermo/dataset.hpp"

namespace pg::eqtest {
namespace {

const char* const pointscript =
    "which ss pa\nsetvariance yes 2\nsetTwindow yes 600 600\nsetPwindow yes 10 10\n";

class MonteCarlo : public GMTest {
 protected:
  std::string mcsetup(const std::string& lines) {
    const std::string s = gmsetup(std::string(pointscript) + lines);
    console();
    return s;
  }
  // The first random numbers after seedrandom(true) (three-component
  // generator from the seeds 131, 137, 141):
  // u1 = 0.30806330585, u2 = 0.66584637891, u3 = 0.20833442454.
  static constexpr real u1 = 0.30806330585L, u2 = 0.66584637891L, u3 = 0.20833442454L;
  testutil::keep<int32, int32, int32> seeds_{seedx, seedy, seedz};
  mcstate mc_;
};

TEST_F(MonteCarlo, FirstDrawsOfTheFixedStart) {
  seedrandom(true);
  EXPECT_NEAR(randomuniform(), u1, 1e-11);
  EXPECT_NEAR(randomuniform(), u2, 1e-11);
  EXPECT_NEAR(randomuniform(), u3, 1e-11);
}

TEST_F(MonteCarlo, UniformDrawsWithASharedRange) {
  ASSERT_EQ(mcsetup("mcrange r1 1.0 2\nmc ss W(mo,mf)a 2.5 3\nmc ss W(mo,sq)a =r1\nmc ss W(mf,sq)b 0.001 0.002\n"),
            "no stop");
  seedrandom(true);
  setupmontecarlo(mc_);
  EXPECT_EQ(mc_.base[2], 1.0L);
  domontecarlo(mc_);
  // The offset of r1 first: (2 u1 - 1) 2 = -0.7677467766; then each line of
  // its own range: 2.5 + (2 u2 - 1) 3 = 3.4950782734 and
  // 0.001 + (2 u3 - 1) 0.002 = -0.000166662302; W(mo,sq)a follows r1:
  // 1.0 - 0.7677467766 = 0.2322532234.
  EXPECT_NEAR(mc_.mcoffset[1], -0.7677467766L, 1e-9);
  EXPECT_NEAR(mc_.current[1], 3.4950782734L, 1e-9);
  EXPECT_NEAR(mc_.current[2], 0.2322532234L, 1e-9);
  EXPECT_NEAR(mc_.current[3], -0.000166662302L, 1e-11);
  const ptype1& ss = prec1[SS];
  EXPECT_EQ(ss.wa[1], mc_.current[1]);
  EXPECT_EQ(ss.wa[2], mc_.current[2]);
  EXPECT_EQ(ss.wb[3], mc_.current[3]);
  const std::string out = console();
  EXPECT_NE(out.find("\n\"w(mo,mf)a\"             2.5000      3.4951      0.9951\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n\"w(mf,sq)b\"             0.0010     -0.0002     -0.0012\n\n"), std::string::npos) << out;
  restoremontecarlo(mc_);
  EXPECT_EQ(ss.wa[1], 2.5L);
  EXPECT_EQ(ss.wa[2], 1.0L);
  EXPECT_EQ(ss.wb[3], 0.001L);
}

TEST_F(MonteCarlo, NormalDrawsCorrelatedThroughTheCholeskyFactor) {
  // Two standard deviations 4 and 2, correlation 0.5: covariance
  // [[4, 1], [1, 1]], factor [[2, 0], [0.5, 0.8660]].
  // z1 = sqrt(-2 ln u1) cos(6.28319 u2) = -0.774119368, z2 from u3, u4 =
  // -1.052717789; new values 2.5 + 2 z1 = 0.951761265 and
  // 1.0 + 0.5 z1 + 0.8660254 z2 = -0.298740032.
  ASSERT_EQ(mcsetup("gaussmc yes\nmc ss W(mo,mf)a 2.5 4\nmc ss W(mo,sq)a 1.0 2\n"
                    "mccorr ss W(mo,mf)a ss W(mo,sq)a 0.5\n"),
            "no stop");
  seedrandom(true);
  setupmontecarlo(mc_);
  EXPECT_EQ(console(),
            "\n  0  2 2sd\n    ss      4.00\n    ss      2.00\n"
            "\ncovariance matrix\n   4.000000   1.000000\n   1.000000   1.000000\n"
            "\ncorrelation matrix\n  1.0000  0.5000\n  0.5000  1.0000\n\n"
            " 1    2.0000\n 2    0.5000    0.8660\n");
  domontecarlo(mc_);
  EXPECT_NEAR(mc_.current[1], 0.951761265L, 1e-8);
  EXPECT_NEAR(mc_.current[2], -0.298740032L, 1e-8);
  // Without the correlation each draw is its own deviate times its sd.
  ASSERT_EQ(mcsetup("gaussmc yes\nmc ss W(mo,mf)a 2.5 4\nmc ss W(mo,sq)a 1.0 2\n"), "no stop");
  seedrandom(true);
  mc_ = mcstate{};
  setupmontecarlo(mc_);
  domontecarlo(mc_);
  EXPECT_NEAR(mc_.current[1], 0.951761265L, 1e-8);
  EXPECT_NEAR(mc_.current[2], -0.052717789L, 1e-8);
}

// A correlation of exactly 1 or -1 makes the two draws move together: the
// covariance [[4, 2c], [2c, 1]] (sds 2 and 1) has the factor [[2, 0], [c, 0]],
// so W(mo,sq)a - 1.0 = c (W(mo,mf)a - 2.5) / 2: from the fixed start z1 =
// -0.774119368, 2.5 + 2 z1 = 0.951761265 and 1.0 + c z1 = 0.225880632 (c = 1)
// or 1.774119368 (c = -1).
TEST_F(MonteCarlo, CorrelationsOfOneMoveTogether) {
  const struct {
    const char* corr;
    real second;
    const char* factor;
  } rows[] = {{"1", 0.225880632L, " 1    2.0000\n 2    1.0000         0\n"},
              {"-1", 1.774119368L, " 1    2.0000\n 2   -1.0000         0\n"}};
  for (const auto& r : rows) {
    ASSERT_EQ(mcsetup("gaussmc yes\nmc ss W(mo,mf)a 2.5 4\nmc ss W(mo,sq)a 1.0 2\n"
                      "mccorr ss W(mo,mf)a ss W(mo,sq)a " + std::string(r.corr) + "\n"),
              "no stop");
    seedrandom(true);
    mc_ = mcstate{};
    setupmontecarlo(mc_);
    const std::string out = console();
    EXPECT_NE(out.find(r.factor), std::string::npos) << out;
    domontecarlo(mc_);
    EXPECT_NEAR(mc_.current[1], 0.951761265L, 1e-8) << r.corr;
    EXPECT_NEAR(mc_.current[2], r.second, 1e-8) << r.corr;
    restoremontecarlo(mc_);
  }
}

TEST_F(MonteCarlo, RefusedCorrelations) {
  // A correlation beyond -1 to 1 is refused with its line: no correlation is drawn.
  for (const char* corr : {"1.5", "-1.0001"}) {
    ASSERT_EQ(gmsetup(std::string(pointscript) + "gaussmc yes\nmc ss W(mo,mf)a 2.5 4\nmc ss W(mo,sq)a 1.0 2\n"
                      "mccorr ss W(mo,mf)a ss W(mo,sq)a " + corr + "\n"),
              "no stop");
    const std::string out = console();
    EXPECT_NE(out.find("\nScript problems\n\"mccorr\" followed by incorrect info: correlation " + std::string(corr) +
                       " not from -1 to 1 (pg-t.txt line 10)\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(scriptvalues.nmccorr, 0);
  }
  // Three quantities whose correlations 0.9, 0.9 and -0.9 no draws can have:
  // L21 = 0.9, L22 = sqrt(1 - 0.81) = 0.4359, L31 = 0.9, L32 = (-0.9 - 0.81) /
  // 0.4359 = -3.9230, and 1 - 0.81 - 15.39 < 0 is left for the third.
  ASSERT_EQ(mcsetup("gaussmc yes\nmc ss W(mo,mf)a 2.5 2\nmc ss W(mo,sq)a 1.0 2\nmc ss W(mf,sq)a 1.0 2\n"
                    "mccorr ss W(mo,mf)a ss W(mo,sq)a 0.9\nmccorr ss W(mo,mf)a ss W(mf,sq)a 0.9\n"
                    "mccorr ss W(mo,sq)a ss W(mf,sq)a -0.9\n"),
            "no stop");
  mc_ = mcstate{};
  EXPECT_EQ(stopwhat([&] { setupmontecarlo(mc_); }),
            "setupmc : the correlations of the mccorr lines contradict one another (quantity 3 of the correlation "
            "matrix): no draws can have them all");
  const std::string out = console();
  EXPECT_NE(out.find(" 3    0.9000   -3.9230"), std::string::npos) << out;
  // A correlation of a parameter that no mc line varies, on one side or on
  // both, is named with its line and passed over: the variances 4 and 1
  // stand alone.
  ASSERT_EQ(mcsetup("gaussmc yes\nmc ss W(mo,mf)a 2.5 4\nmc ss W(mo,sq)a 1.0 2\n"
                    "mccorr ss W(mo,mf)a ss W(mf,sq)a 0.5\nmccorr ss W(mo,sq)b ss W(mf,sq)c 0.2\n"),
            "no stop");
  mc_ = mcstate{};
  {
    // the lines under Script problems go to the console too
    testutil::keep<bitset, std::string> kept{outchannels, scriptname};
    outchannels = mconsole;
    scriptname = "pg-t.txt";
    setupmontecarlo(mc_);
  }
  const std::string undrawn = " varied by no mc line, not used (pg-t.txt line ";
  EXPECT_EQ(console(),
            "\nScript problems\n\"mccorr\" followed by incorrect info: ss W(mf,sq)a is" + undrawn + "10)\n"
            "\"mccorr\" followed by incorrect info: ss W(mo,sq)b and ss W(mf,sq)c are" + undrawn + "11)\n\n"
            "\n  0  2 2sd\n    ss      4.00\n    ss      2.00\n"
            "\ncovariance matrix\n   4.000000          0\n          0   1.000000\n"
            "\ncorrelation matrix\n  1.0000       0\n       0  1.0000\n\n"
            " 1    2.0000\n 2         0    1.0000\n");
  // A line that follows a range has no draw of its own to correlate.
  ASSERT_EQ(mcsetup("gaussmc yes\nmcrange r1 1.0 2\nmc ss W(mo,mf)a 2.5 4\nmc ss W(mo,sq)a =r1\n"
                    "mccorr ss W(mo,mf)a ss W(mo,sq)a 0.5\n"),
            "no stop");
  mc_ = mcstate{};
  EXPECT_EQ(stopwhat([&] { setupmontecarlo(mc_); }), "setupmontecarlo : mccorr on a linked mc line");
}

TEST_F(MonteCarlo, FunctionOfTwoRanges) {
  // The parameter moves by 2 off1 - off2, off = (2u - 1) x range:
  // 2 (2 u1 - 1) - (2 u2 - 1) = -0.7677467766 - 0.3316927578 = -1.0994395344.
  ASSERT_EQ(mcsetup("mcrange r1 0 1\nmcrange r2 0 1\nmcfunc W(mo,mf)a 0 2 2.0 r1 -1.0 r2\nmc ss W(mo,mf)a f\n"),
            "no stop");
  seedrandom(true);
  setupmontecarlo(mc_);
  domontecarlo(mc_);
  EXPECT_NEAR(mc_.current[1], -1.0994395344L, 1e-9);
  EXPECT_EQ(prec1[SS].wa[1], mc_.current[1]);
}

TEST_F(MonteCarlo, IndexMappedOntoAContractedPhase) {
  // y(ss) starts at 0: mf goes, and the phase keeps mo and sq. W(mo,sq),
  // pair 2 of the model, is pair 1 of the phase; sq, end-member 3, is its 2.
  ASSERT_EQ(mcsetup("xyzguess y(ss) 0\nxyzguess z(ss) 0.005\nmc ss W(mo,sq)a 1.5 1\nmc ss DQF(sq)a 0.5 1\n"),
            "no stop");
  const ptype1& ss = prec1[SS];
  ASSERT_EQ(ss.nend, 2);
  ASSERT_EQ(ss.em[2].name, "sq");
  EXPECT_EQ(mcrec[1].index, 2);
  EXPECT_EQ(mcrec[2].index, 3);
  seedrandom(true);
  setupmontecarlo(mc_);
  EXPECT_EQ(mc_.display[1], "\"w(mo,sq)a\"");
  EXPECT_EQ(mc_.display[2], "\"DQF(sq)a\"");
  EXPECT_EQ(mc_.base[1], 1.5L);
  EXPECT_EQ(mc_.base[2], ss.em[2].tdv[tdenthalpy]);
  domontecarlo(mc_);
  EXPECT_EQ(ss.wa[1], mc_.current[1]);
  EXPECT_EQ(ss.em[2].tdv[tdenthalpy], mc_.current[2]);
  // The DQF line shows the increment moved by the draw: term a goes up.
  const std::string out = console();
  EXPECT_NE(out.find("\"DQF(sq)a\""), std::string::npos);
  EXPECT_NE(out.find(realstring(4, true, 0.5L + mc_.current[2] - mc_.base[2])), std::string::npos) << out;
}

TEST_F(MonteCarlo, ParameterListsOnTheDrawingProgramFile) {
  // Nine terms of one range: the range's line breaks after the eighth
  // entry, the function's after term 8.
  std::string func = "mcfunc W(mo,mf)a 1.5 9";
  for (int t = 1; t <= 9; ++t) func += " 0.5 r1";
  ASSERT_EQ(mcsetup("infolevel 0\nmcrange r1 0 1\n" + func + "\nmc ss W(mo,mf)a f\nmc ss W(mo,sq)a 1.0 2\n"),
            "no stop");
  const std::size_t before = channel(6).size();
  setupmontecarlo(mc_);
  std::string terms;
  for (int t = 1; t <= 8; ++t) terms += "{\"func1\", \"term" + std::to_string(t) + "\"}, ";
  std::string coefs;
  for (int t = 1; t <= 8; ++t) coefs += "0.5000, \"r1\", ";
  EXPECT_EQ(channel(6).substr(before),
            " mcinfo = {{\"w(mo,sq)a\", 1.0000, 2.0000}};\n\n"
            " mcrange = {{{\"r1\", 0, 1.0000}, {" + terms + "\n" + std::string(38, ' ') +
                "{\"func1\", \"term9\"}}}};\n\n"
                " mcfunc = {{(* 1 *) \"W(mo,mf)a\", 1.5000, " + coefs + "\n" + std::string(13, ' ') +
                "0.5000, \"r1\"}};\n\n"
                " filter = {{}};\n");
  // The function's value at the start: 1.5 + 9 x 0.5 x 0 = 1.5.
  EXPECT_EQ(mc_.mcnwvalue[1], 1.5L);
}

TEST_F(MonteCarlo, FilterBoundsOnTheDrawingProgramFile) {
  // T bounds (code 2) in C as whole numbers, rounded first: -0.3 is 0, and
  // 2147483645.4 is 2147483645. From 2147483646 (printablelimit) in size the
  // number conversion writes "?", as it does for the P bound 1e30 (code 1)
  // and the composition bound -1e30 (code 3); T bounds of 2147483647.5 and
  // 1e30, past what the 32-bit rounding holds, no longer trap.
  ASSERT_EQ(gmsetup("which ss pa\ninfolevel 0\nmc ss W(mo,sq)a 1.0 2\nbatchxyzguess startblock\n"
                    "batchxyzguess y(ss) 0.3\nbatch ss pa 2 1 1 8 600 1 1 0 0\n"
                    "filter 5 2 -0.3 2147483645.4 2 -2147483646 2147483647.5 2 -1e30 1e30 1 0 1e30 3 -1e30 1\n"),
            "no stop");
  const std::size_t before = channel(6).size();
  setupmontecarlo(mc_);
  const std::string px = channel(6).substr(before);
  EXPECT_NE(
      px.find("\n filter = {{ (* 1 *) { {2, 0, 2147483645}, {2, ?, ?}, {2, ?, ?}, {1, 0, ?}, {3, ?, 1.0000} }}};\n"),
      std::string::npos)
      << px;
}

}  // namespace
}  // namespace pg::eqtest
