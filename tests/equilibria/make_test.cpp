// The enumeration of assemblages of the mw-hp-mgp system with the run
// driver replaced by a recorder. Rank 2 (MgO, FeO): an assemblage has
// 4 - variance phases; equations nir = end-members - rank, unknowns
// nv = max(2 - variance, 0) + free compositional variables.
#include <vector>

#include "tests/equilibria/eq_fixture.hpp"

namespace pg::eqtest {
namespace {

std::vector<std::string> seen;

void recorder(const bemvector& phases) {
  std::string s;
  for (int p = 1; p <= nph; ++p)
    if (phases[p]) s += (s.empty() ? "" : " ") + std::string(p <= nss ? prec1[p].name.view() : prec0[p - nss].name.view());
  seen.push_back(s);
}

class Enumeration : public EqTest {
 protected:
  // Set-up of the fixture, then the enumeration at the given variance.
  std::string enumerate(int16 v, int16 level = 1) {
    EXPECT_EQ(setup(univariantanswers), "no stop");
    calcset.infolevel = level;
    variance = maxvar = minvar = v;
    seen.clear();
    console();
    make(recorder);
    return console();
  }
};

TEST_F(Enumeration, AssemblagesOfEachVariance) {
  const struct {
    int16 variance;
    std::vector<std::string> assemblages;
  } cases[] = {
      {2, {"mw hp", "mw mgp", "hp mgp"}},
      {1, {"mw hp mgp"}},
      {0, {}},  // four phases of three
  };
  for (const auto& c : cases) {
    enumerate(c.variance);
    EXPECT_EQ(seen, c.assemblages) << "variance " << c.variance;
    TearDown();
    SetUp();
  }
}

TEST_F(Enumeration, CandidateLinesAtInformationLevel2) {
  const std::string out = enumerate(2, 2);
  EXPECT_NE(out.find("\nnuv = 2; nuvleft = 2; k = 4; rank = 2; nir = 2\n"
                     "\ngood one            : nu = 2; rank = 2; ntake = 2; npmax = 3; nv = 2; nir = 2\n"
                     "     MgO FeO  mw hp \n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nnuv = 2; nuvleft = 2; k = 3; rank = 2; nir = 1\n"
                     "\ngood one            : nu = 2; rank = 2; ntake = 2; npmax = 3; nv = 1; nir = 1\n"
                     "     MgO FeO  mw mgp \n"),
            std::string::npos)
      << out;
  const std::string three = enumerate(1, 2);
  EXPECT_NE(three.find("; nv = 3; nir = 3\n     MgO FeO  mw hp mgp \n"), std::string::npos) << three;
}

TEST_F(Enumeration, AnAssemblageWithoutThePhaseInExcessIsExcluded) {
  ASSERT_EQ(setup(univariantanswers), "no stop");
  calcset.infolevel = 2;
  variance = maxvar = 2;
  phexcesso[3] = true;  // mgp
  nphexcesso = 1;
  seen.clear();
  console();
  make(recorder);
  const std::string out = console();
  EXPECT_EQ(seen, (std::vector<std::string>{"mw mgp", "hp mgp"}));
  EXPECT_NE(out.find("\nexcluded  (not in ex): nu = 2; rank = 2; ntake = 2; npmax = 3; nv = -1; nir = -1\n"
                     "     MgO FeO  mw hp \n"),
            std::string::npos)
      << out;
}

TEST_F(Enumeration, TwoPurePhasesOfOneCompositionHaveNoUnknown) {
  // mgq: a second pure MgO phase. With mgp it has 2 end-members of rank 1:
  // one reaction (nir 1) and nothing to solve for at variance 2 (nv 0).
  write("pg-ds6m.txt", dataset("mgq 1 5 1 10 1 0\n-610.00 0.0200 1.200\n0 0 0 0\n0 0 0 0 0\n", 1));
  write("pg-ax.txt", axfile("mgq\n"));
  const std::string out = enumerate(2, 2);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "mgp mgq"), 0);
  EXPECT_NE(out.find("excluded  (bad bulk): nu = 2; rank = 2; ntake = 2; npmax = 4; nv = 0; nir = 1\n"
                     "     MgO FeO  mgp mgq \n"),
            std::string::npos)
      << out;
}

TEST_F(Enumeration, RankDeficitAndTheBulkConstraint) {
  // fem: a pure phase MgFeO2. Alone it spans one combination of MgO and
  // FeO; the other, -MgO + FeO, vanishes for it and must for the bulk.
  write("pg-ds6m.txt", dataset("fem 1 5 1 4 1 10 2 0\n-870.00 0.0900 2.400\n0 0 0 0\n0 0 0 0 0\n", 1));
  write("pg-ax.txt", axfile("fem\n"));
  ASSERT_EQ(setup(univariantanswers), "no stop");
  bemvector fem{};
  fem[4] = true;
  calcset.nbulks = 1;
  const struct {
    real feo;
    bool ok;
  } cases[] = {{0.5L + 3e-7L, true}, {0.5L + 2e-6L, false}};
  for (const auto& c : cases) {
    bulk1[1] = 0.5L;  // MgO
    bulk1[2] = c.feo;
    console();
    const rankanalysis ra = calcrankp(fem);
    EXPECT_EQ(ra.rank, 1);
    EXPECT_EQ(rankdeficit, 1);
    EXPECT_EQ(projc[2][1], -1);
    EXPECT_EQ(projc[2][2], 1);
    EXPECT_EQ(ra.ok, c.ok);
    const std::string out = console();
    if (c.ok)
      EXPECT_EQ(out, "");
    else
      EXPECT_EQ(out,
                "<==================================================>\n"
                "\nreduced system needed for handling equilibrium involving: fem \n"
                "bulk NOT in reduced system\n"
                "this equation must apply\n"
                "    - MgO + FeO = 0\n");
  }
  calcset.nbulks = 0;
}

}  // namespace
}  // namespace pg::eqtest
