// The ordered-pyroxene system of the refinement tests, read from the shared
// end-to-end fixtures (tests/e2e/fixtures/opx): ox, a symmetric solution of
// en, fs and the ordered od (made of half en and half fs with DQF
// -4 + 0.01P) on x(ox) and the order variable Q(ox); liq, a symmetric melt of
// fo and fa on x(liq) with W 3; q, per and br (activity 0.8) as single
// phases. Every end-member has only H, S and V, so G = H - TS + PV.
#pragma once

#include <fstream>
#include <sstream>

#include "control/windows.hpp"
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

// The divariant point of ox, liq and q at 8 kbar and 600 degrees C.
inline const char* const pointlines =
    "which ox liq q\nsetexcess\nsetvariance yes 2\nsetPwindow yes 8 8\nsetTwindow yes 600 600\n";

class OpxTest : public EqTest {
 protected:
  void SetUp() override {
    EqTest::SetUp();
    prefs.dataset = "6r";
    prefs.scriptfile = "r";
    scriptsuffix = "r";
    write("pg-ds6r.txt", fixturefile("opx/pg-ds6r.txt"));
    write("pg-axr.txt", fixturefile("opx/pg-axr.txt"));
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
  // The layout of the assemblage of every phase of the calculation (ox,
  // liq and q after pointlines), its reactions and loops.
  static void layout() {
    bemvector all{};
    for (int p = 1; p <= nph; ++p) all[p] = true;
    makecrossrefs(all);
    findspecialems();
    allreactions();
    int k = 0;
    for (int p = 1; p <= nss; ++p)
      for (int j = 1; j <= prec1[p].nend; ++j) rl.act[++k] = 1;
    for (int p = 1; p <= npure; ++p) rl.act[++k] = prec0[p].a;
    setuploops();
  }
  // Solves the point at P (kbar), T (K) from x (own units of unknowns 3..nx);
  // the solver's code, and xvec in own units afterwards.
  static int16 resolve(real P, real T, const eqvector& x) {
    eqtables& q = eqtab;
    q.xvec[1] = P;
    q.xvec[2] = T;
    for (int i = 3; i <= q.nx; ++i) q.xvec[i] = q.xfree[i] ? x[i] * q.xscale[i] + q.xoffset[i] : x[i];
    const int16 code = nle();
    for (int i = 3; i <= q.nx; ++i)
      if (q.xfree[i]) q.xvec[i] = (q.xvec[i] - q.xoffset[i]) / q.xscale[i];
    return code;
  }
  // The point of the refine case set up with the script lines given after
  // pointlines, and solved by the trust region.
  void solvedpoint(const std::string& lines) {
    ASSERT_EQ(setupr(std::string(pointlines) + "oldmethod no\n" + lines), "no stop");
    layout();
    ASSERT_EQ(resolve(8, 873, start()), 0);
    console();
  }
  // The start of the refine case: x(ox) 0.4, Q(ox) its state of order at
  // 8 kbar and 600 degrees C, x(liq) 0.5.
  static eqvector start() {
    eqvector x{};
    x[3] = 0.4L;
    x[4] = 0.137523L;
    x[5] = 0.5L;
    return x;
  }
};

// The independent root of the point at 8 kbar, 873 K (nested bracketing).
constexpr real xox = 0.214759L, qox = 0.0835354L, xliq = 0.513074L;


}  // namespace pg::eqtest
