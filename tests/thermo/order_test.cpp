// Order-disorder terms: the Landau term above its critical temperature and at
// the reference state, and the end points of the Bragg-Williams order parameter.
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/platform.hpp"
#include "tests/thermo/thermo_fixture.hpp"

namespace pg::thermotest {
namespace {

TEST(ThermoOrder, LandauTermAboveCriticalTemperatureAndAtReference) {
  const real tcr0 = 850, smax = 0.005L, vmax = 0.12L;
  const real q0 = std::sqrt(1 - 298.15L / tcr0);
  // Above Tcr = Tcr0 + vmax P/smax (874 K at 1 kbar) q = 0 and the term is
  // smax Tcr0 (q0 - q0^3/3) + vmax P q0 - T smax q0.
  for (real T : {900.0L, 1300.0L})
    EXPECT_NEAR(landaunew(1, T, tcr0, smax, vmax),
                smax * tcr0 * (q0 - q0 * q0 * q0 / 3) + vmax * q0 - T * smax * q0, 1e-12);
  // At P = 0 and 298.15 K the state is the reference one: no term
  EXPECT_NEAR(landaunew(0, 298.15L, tcr0, smax, vmax), 0, 1e-12);
}

TEST(ThermoOrder, BraggWilliamsOrderParameterEndPoints) {
  // n = 1, f = 1, W = 0, dH = 0: g < 0 at both ends, so the lower end
  EXPECT_EQ(findbwq(1, 800, 0, 0, 1), 1e-7L);
  // a large positive dH makes g > 0 at the upper end
  EXPECT_EQ(findbwq(1, 800, 500, 0, 1), 0.9999999L);
  // otherwise the bisection result lies inside and near the zero of g
  // g(Q) = RT n f/(n+1) ln(n (1-Q)^2/((1+nQ)(n+Q))) + dH + W (2Q - 1)
  const real T = 773.15L, dH = 8.06, W = 4.54, f = 0.25;
  real Q = findbwq(1, T, dH, W, f);
  real g = 0.0083144L * T * f / 2 * std::log((1 - Q) * (1 - Q) / ((1 + Q) * (1 + Q))) + dH + W * (2 * Q - 1);
  EXPECT_GT(Q, 1e-7L);
  EXPECT_LT(Q, 0.9999999L);
  EXPECT_LT(std::fabs(g), 0.01);
}

// A Landau Tc0 of 0 or below gives the order q = Q^2 = sqrt((Tcr - T)/Tcr0)
// no value where the phase would order, below Tcr = Tcr0 + vmax P/smax
// (Tcr0 + 960 K at 40 kbar with smax 0.005 kJ/K and vmax 0.12 kJ/kbar,
// Tcr0 + 120 K at 5 kbar; T 673 K): there the arithmetic stops the run (division by zero at Tcr0 = 0,
// the root of a negative number below it); above Tcr, q = 0 and, with q0 = 0
// for a Tcr0 below 298.15 K, the term is 0.
TEST(ThermoOrderDeathTest, LandauTcOfZeroOrBelowStopsOnlyWhereThePhaseOrders) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const real smax = 0.005L, vmax = 0.12L;
  struct tccase {
    real tcr0;
    int code;
  };
  for (const tccase c : {tccase{0, 200}, tccase{-100, 207}}) {
    SCOPED_TRACE(static_cast<double>(c.tcr0));
    EXPECT_EQ(landaunew(5, 673, c.tcr0, smax, vmax), 0);
    EXPECT_EXIT(
        {
          enablefptraps();
          volatile real g = landaunew(40, 673, c.tcr0, smax, vmax);
          (void)g;
          std::exit(0);
        },
        ::testing::ExitedWithCode(c.code), "Runtime error " + std::to_string(c.code) + "\n");
  }
}

}  // namespace
}  // namespace pg::thermotest
