// The ordered-pyroxene system of the refinement tests, read from the shared
// end-to-end fixtures (tests/e2e/fixtures/opx): ox, a symmetric solution of
// en, fs and the ordered od (made of half en and half fs with DQF
// -4 + 0.01P) on x(ox) and the order variable Q(ox); liq, a symmetric melt of
// fo and fa on x(liq) with W 3; q, per and br (activity 0.8) as single
// phases. Every end-member has only H, S and V, so G = H - TS + PV.
#pragma once

#include <fstream>
#include <sstream>

#include "tests/equilibria/eq_fixture.hpp"
#include "numeric/numeric.hpp"
#include "thermo/activity.hpp"
#include "thermo/phases.hpp"

namespace pg::eqtest {

// H (kJ), S (kJ/K), V (kJ/kbar) of the dataset's end-members.
inline real gibbsr(const std::string& em, real P, real T) {
  struct row { const char* n; real H, S, V; };
  static const row rows[] = {{"en", -3090.0L, 0.1320L, 6.26L}, {"fs", -2378.0L, 0.1890L, 6.59L},
                             {"fo", -2172.0L, 0.0950L, 4.37L}, {"fa", -1477.5L, 0.1510L, 4.63L},
                             {"q", -910.7L, 0.0415L, 2.27L},   {"per", -601.5L, 0.0270L, 1.125L},
                             {"br", -935.0L, 0.0630L, 2.463L}};
  for (const row& x : rows)
    if (em == x.n) return x.H - T * x.S + P * x.V;
  return 0;
}

inline std::string fixturefile(const std::string& name) {
  std::ifstream in(std::string(PG_FIXTURES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class OpxTest : public EqTest {
 protected:
  void SetUp() override {
    EqTest::SetUp();
    prefs.dataset = "6r";
    prefs.scriptfile = "r";
    scriptsuffix = "r";
    write("pg-ds6r.txt", fixturefile("opx/pg-ds6r.txt"));
    write("pg-axr.txt", fixturefile("opx/pg-axr.txt"));
    installordersolver();
  }
  // The set-up of the fixture with the script lines given (after the a-x
  // file line), no questions asked.
  std::string setupr(const std::string& lines) {
    write("pg-r.txt", "axfile axr\n" + lines + "*\n");
    feed("");
    if (!datafile.openread("pg-r.txt")) return "script missing";
    datafileopen = true;
    return stopwhat([] { setupcalculation(); });
  }
  testutil::keep<decltype(ordersolver)> keepsolver_{ordersolver};
};

// The divariant point of ox, liq and q at 8 kbar and 600 degrees C.
inline const char* const pointlines =
    "which ox liq q\nsetexcess\nsetvariance yes 2\nsetPwindow yes 8 8\nsetTwindow yes 600 600\n";

}  // namespace pg::eqtest
