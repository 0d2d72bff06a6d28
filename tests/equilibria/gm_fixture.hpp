// The invented system of the minimisation, pseudosection, batch and Monte
// Carlo tests, of our own: ss, a solution of mo (MgO), mf (Mg2SiO4) and sq
// (SiO2) on y(ss) and z(ss) with p(mo) = 1 - y - z, p(mf) = y, p(sq) = z,
// one site (a = p) and three W terms of 0; the Mg2SiO4 polymorphs pa, pb,
// pc, and qz (SiO2). Every end-member has H, S and V only (G = H - TS + PV,
// kJ, K, kbar). The dataset form is 3: one oxide a component (SiO2, MgO),
// so the atoms of a phase are its oxide units and bulkatoms is 1.
#pragma once

#include <cmath>
#include <map>
#include <vector>

#include "tests/equilibria/q_fixture.hpp"

namespace pg::eqtest {

// Elements Si 1, Mg 5, O 10.
inline std::string gmdataset() {
  return datasettext(3,
                     {{"mo", "1 5 1 10 1", "-601.60 0.02700 1.125"},
                      {"mf", "1 5 2 1 1 10 4", "-2143.90 0.12050 4.666"},
                      {"sq", "1 1 1 10 2", "-920.00 0.04200 2.300"},
                      {"pa", "1 5 2 1 1 10 4", "-2172.00 0.09500 4.366"},
                      {"pb", "1 5 2 1 1 10 4", "-2165.70 0.10200 4.390"},
                      {"pc", "1 5 2 1 1 10 4", "-2170.40 0.09400 4.166"},
                      {"qz", "1 1 1 10 2", "-910.70 0.04150 2.269"}},
                     "", 0, "invented forsterite-polymorph dataset");
}

inline const char* const ssmodel =
    "ss 3\ny(ss) 0.3\nz(ss) 0.005\np(mo) 1 1 1 2 -1 y -1 z\np(mf) 1 1 0 1 1 y\np(sq) 1 1 0 1 1 z\nsf\n"
    "W(mo,mf) 0 0 0\nW(mo,sq) 0 0 0\nW(mf,sq) 0 0 0\n3\nxA 1 1 1 2 -1 y -1 z\nxB 1 1 0 1 1 y\n"
    "xC 1 1 0 1 1 z\nmo 1 1 xA 1\nmf 1 1 xB 1\nsq 1 1 xC 1\n";
inline std::string gmaxfile() { return std::string(ssmodel) + "pa\npb\npc\nqz\n*\n"; }

// H, S, V of the end-members and G = H - TS + PV (kJ).
inline real gmgibbs(const std::string& em, real P, real T) {
  struct row { const char* n; real H, S, V; };
  static const row rows[] = {{"mo", -601.60L, 0.02700L, 1.125L},  {"mf", -2143.90L, 0.12050L, 4.666L},
                             {"sq", -920.00L, 0.04200L, 2.300L},  {"pa", -2172.00L, 0.09500L, 4.366L},
                             {"pb", -2165.70L, 0.10200L, 4.390L}, {"pc", -2170.40L, 0.09400L, 4.166L},
                             {"qz", -910.70L, 0.04150L, 2.269L}};
  for (const row& x : rows)
    if (em == x.n) return x.H - T * x.S + P * x.V;
  return 0;
}

class GMTest : public QTest {
 protected:
  void SetUp() override {
    QTest::SetUp();
    prefs.dataset = "6gm";
    write("pg-ds6gm.txt", gmdataset());
    write("pg-ax.txt", gmaxfile());
  }
  // The set-up with the script lines given (after the a-x file and no
  // phases in excess) and the answers.
  std::string gmsetup(const std::string& lines, const std::string& answers = "") {
    write("pg-t.txt", "axfile ax\nsetexcess\n" + lines + "*\n");
    return setup(answers);
  }
  // Phase numbers when every phase is chosen.
  static constexpr int SS = 1, PA = 2, PB = 3, PC = 4, QZ = 5;

  testutil::keep<decltype(ngmin), decltype(gmin), decltype(nstored), decltype(igmin), decltype(ncolc),
                 decltype(nmcwant), decltype(niso), decltype(bulkx)>
      gmkeep_{ngmin, gmin, nstored, igmin, ncolc, nmcwant, niso, bulkx};
  testutil::keepbytes g1_{storedeq}, g2_{emprop}, g3_{emmu0}, g4_{emrtlna}, g5_{phaseg}, g6_{batchrec},
      g7_{bxyzguess}, g8_{batchreqrec}, g9_{mcrec}, g10_{mcrangerec}, g11_{mcfuncrec}, g12_{mccorrrec},
      g13_{whichname}, g14_{plist}, g15_{tlist};
};

}  // namespace pg::eqtest
