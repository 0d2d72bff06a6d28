// Aqueous solutes: the Debye-Hueckel term normalises the H2O-CO2 solvent and
// writes its trace line at information level 5; with a pure-water solvent the
// solvent volume is the H2O volume.
#include <cmath>

#include "common/settings.hpp"
#include "tests/common/console_fixture.hpp"
#include "tests/thermo/thermo_fixture.hpp"

namespace pg::thermotest {
namespace {

class ThermoAqueous : public testutil::ConsoleTest {
 protected:
  void SetUp() override {
    testutil::ConsoleTest::SetUp();
    ensuretables();
    outchannels = mconsole | mlog;
    isds6 = false;
  }
  testutil::keep<decltype(isds6), decltype(calcset.infolevel)> keep_{isds6, calcset.infolevel};
};

TEST_F(ThermoAqueous, SolventAndTraceLine) {
  const real P = 5, T = 773.15L;
  real vw, vc, g;
  h2oeos(vw, g, P, T);
  co2eos(vc, g, P, T);
  EXPECT_EQ(solventvolume(P, T, 0, 1), vw);
  // a mixed solvent: the ideal mean volume plus the non-ideal term
  EXPECT_NE(solventvolume(P, T, 0.25L, 0.75L), 0.25L * vc + 0.75L * vw);

  // x(CO2) 0.25 and x(H2O) 0.5 are normalised to 1/3 and 2/3 (4 significant
  // digits in the line); I with 5 decimals; one line, no empty line before it
  // (the log has it whole, the console cut to the page width)
  calcset.infolevel = 5;
  real dh = dhsolute(P, T, 0.25L, 0.5L, 0.1L, 1);
  std::string out = log();
  EXPECT_EQ(console(), out.substr(0, 78) + "#\n");
  const std::string head = "xco2 = 0.3333, xh2o = 0.6667, I = 0.10000, A = ";
  ASSERT_EQ(out.compare(0, head.size(), head), 0) << out;
  EXPECT_NE(out.find(", B x 10^-10 = "), std::string::npos);
  const std::string tail = ", DH(solute) = " + realstring(5, true, dh) + "\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  // the term is the same for the same normalised solvent, and linear in the charge product
  calcset.infolevel = 1;
  EXPECT_EQ(dhsolute(P, T, 0.5L, 1.0L, 0.1L, 1), dh);
  EXPECT_NEAR(dhsolute(P, T, 0.5L, 1.0L, 0.1L, 4), 4 * dh, 1e-15);
  EXPECT_LT(dh, 0);
}

TEST_F(ThermoAqueous, NoDebyeHueckelTermWithoutIonicStrengthOrFactor) {
  // gem adds the Debye-Hueckel term only for dhfactor1 != 0 and I > 0; else
  // no term and no trace line, whatever the information level
  dsmode = 4;
  cmode = tablecalc;
  fluidtype = notset;
  calcset.infolevel = 5;
  const real P = 5, T = 773.15L;
  setrow(1, "aqx", {-100, 0.05, 0});
  td[1][tdaqcp] = 0.02;
  td[1][tdemxh2o] = 1;
  real g0, g1, g2;
  gem(1, g0, P, T);
  td[1][tddhfactor1] = 1;
  td[1][tddhfactor2] = 1;
  gem(1, g1, P, T);  // I = 0
  td[1][tdionicstrength] = 0.1L;
  td[1][tddhfactor1] = 0;
  gem(1, g2, P, T);  // factor 0
  EXPECT_EQ(console(), "");
  EXPECT_EQ(log(), "");
  EXPECT_EQ(g1, g0);
  EXPECT_EQ(g2, g0);
}

}  // namespace
}  // namespace pg::thermotest
