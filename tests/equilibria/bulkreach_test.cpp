// What the phases of an equilibrium can make of the bulk, whatever their
// compositions: the linear program of reachbulk on the system of the
// minimisation tests (ss of mo, mf, sq on y and z, each within 0..1, the
// site fractions xA = 1 - y - z, xB = y, xC = z at or above 0; pa Mg2SiO4,
// qz SiO2; the atoms of a phase are its oxide units), against rocks worked
// by hand. In amounts (formula units times a fraction) of ss, P of mo, Y of
// mf and Z of sq: SiO2 = Y + Z, MgO = P + 2Y; the program makes the least
// of P, Y, Z (and of each phase's amount) the largest.
#include "tests/equilibria/gm_fixture.hpp"

namespace pg::eqtest {
namespace {

class Reach : public GMTest {
 protected:
  bulkreach of(const std::string& bulk, std::initializer_list<int> phases) {
    EXPECT_EQ(gmsetup("which ss pa pb pc qz\npseudosection yes\nsetvariance yes 3\nsetmodeiso no\n"
                      "setTwindow yes 600 600\nsetPwindow yes 10 10\nsetbulk yes " + bulk + "\n"),
              "no stop");
    EXPECT_EQ(calcset.usebulk, yes);
    pointbulk(1);
    makecrossrefs(phaseset(phases));
    return reachbulk();
  }
};

TEST_F(Reach, RocksOfTheLargestLeastSiteAmount) {
  const struct {
    const char* name;
    const char* bulk;
    std::initializer_list<int> phases;
    real margin, y, z, mode1, mode2;
  } cases[] = {
      // Y + Z = 0.26 holds the least of Y and Z at 0.13: Y = Z = 0.13,
      // P = 0.74 - 2(0.13) = 0.48, 0.74 formula units.
      {"ss_26_74", "26 74", {SS}, 0.13L, 0.13L / 0.74L, 0.13L / 0.74L, 1, 0},
      // SiO2 0.9999, MgO 0.0001 = P + 2Y: P = Y = 0.0001/3, Z = 0.9999 - Y,
      // 0.9999 + 0.0001/3 formula units.
      {"ss_beside_sq", "99.99 0.01", {SS}, 1e-4L / 3, 1e-4L / 3 / (0.9999L + 1e-4L / 3),
       (0.9999L - 1e-4L / 3) / (0.9999L + 1e-4L / 3), 1, 0},
      // pa (3 oxides) and qz (1): MgO 0.5 = 2 pa, SiO2 0.5 = pa + qz, 0.25
      // of each; as atoms 0.75 and 0.25.
      {"pa_qz_50_50", "50 50", {PA, QZ}, 0.25L, 0, 0, 0.75L, 0.25L},
  };
  for (const auto& c : cases) {
    const bulkreach r = of(c.bulk, c.phases);
    EXPECT_TRUE(r.known) << c.name;
    EXPECT_TRUE(r.made) << c.name;
    EXPECT_NEAR(r.margin, c.margin, 1e-15L) << c.name;
    const eqtables& q = eqtab;
    if (q.nx >= 4) {
      EXPECT_NEAR(r.own[3], c.y, 1e-15L) << c.name;
      EXPECT_NEAR(r.own[4], c.z, 1e-15L) << c.name;
    }
    EXPECT_NEAR(r.own[q.nx + 1], c.mode1, 1e-15L) << c.name;
    if (q.nmode > 1) {
      EXPECT_NEAR(r.own[q.nx + 2], c.mode2, 1e-15L) << c.name;
    }
  }
}

TEST_F(Reach, ABulkThePhasesCannotMake) {
  // SiO2 is 1/3 of pa's oxides and all of qz's: no rock of them has less
  // than 1/3; 26 74 has 0.26. ss holds it (above), pa alone does not.
  for (const auto& phases : {std::initializer_list<int>{PA, QZ}, std::initializer_list<int>{PA}}) {
    const bulkreach r = of("26 74", phases);
    EXPECT_TRUE(r.known);
    EXPECT_FALSE(r.made);
  }
  // 33.3 66.7 lies 0.0003 of SiO2 below pa's 1/3: beyond round-off.
  const bulkreach r = of("33.3 66.7", {PA, QZ});
  EXPECT_TRUE(r.known);
  EXPECT_FALSE(r.made);
}

}  // namespace
}  // namespace pg::eqtest
