// The assemblage table of a point with the modes as unknowns: the mark of a
// mode outside 0..1, G, S and V of the assemblage (S and V only added to
// what the run gives without them), and the list element of a run of one
// point.
//
// ss alone at y = 0.3, z = 0.002, mode 1, 1.6 oxides per formula, 10 kbar,
// 873 K: G = G(ss)/1.6 = -1095.648616/1.6 = -684.780385 kJ;
// S = (sum p_k S_k - R sum p_k ln p_k)/1.6 = 0.037671 kJ/K;
// V = sum p_k V_k / 1.6 = 1.368531 kJ/kbar.
#include "tests/equilibria/gm_fixture.hpp"

namespace pg::eqtest {
namespace {

// The set-up with the bulk at 10 kbar, 600 C, and the equilibrium of the
// phases given with ss at y = 0.3, z = 0.002 (1.6 oxides per formula),
// its activities evaluated.
class SsPoint : public GMTest {
 protected:
  void atpoint(std::initializer_list<int> phases) {
    ASSERT_EQ(gmsetup("which ss pa\npseudosection yes\nsetvariance yes 3\nsetmodeiso no\n"
                      "setTwindow yes 600 600\nsetPwindow yes 10 10\nsetbulk yes 26 74\n"),
              "no stop");
    ASSERT_EQ(calcset.usebulk, yes);
    pt_.phases = phaseset(phases);
    makecrossrefs(pt_.phases);
    ASSERT_EQ(eqtab.nmode, static_cast<int16>(phases.size()));
    eqtab.xvec[3] = 0.3L;
    eqtab.xvec[4] = 0.002L;
    pt_.natoms[1] = 1.6L;
    eqtab.bulkatoms = 1;
    emvector dP, dT;
    static dRTlnadxtype dx;
    calca(eqtab.xvec, false, false, 10, 873, dP, dT, dx);
  }
  pointstate pt_;
};

class AssemblageTable : public SsPoint {
 protected:
  void SetUp() override {
    SsPoint::SetUp();
    atpoint({SS});
    eqtab.xvec[eqtab.nx + 1] = 1;
    xsol = eqtab.xvec;
    console();
  }
};

TEST_F(AssemblageTable, GibbsEnergyAndTheMarkOfAModeOutsideItsRange) {
  dogmin(10, 873, pt_);
  EXPECT_NEAR(gassemblage, -684.780385L, 1e-6);
  EXPECT_EQ(console(), "\n    mode        ss          G\n             1.000 -684.78039\n");
  scriptvalues.c8 = yes;
  xsol[eqtab.nx + 1] = 1.2L;
  dogmin(10, 873, pt_);
  EXPECT_EQ(console(), "\n\xA5   mode        ss          G\n             1.200 -684.78039\n");
}

// calcsv adds S and V beside the G of the table, which keeps its five
// decimals, and the grid point and the stored equilibrium are those of the
// run without it.
TEST_F(AssemblageTable, EntropyAndVolumeOnlyAddColumns) {
  calcset.dogminflag = yes;
  nplist = ntlist = 1;
  for (const controlboolean sv : {no, yes}) {
    scriptvalues.calcsv = sv;
    setupgmin();
    igmin = 1;
    nstored = 0;
    dogmin(10, 873, pt_);
    EXPECT_NEAR(gassemblage, -684.780385L, 1e-6);
    EXPECT_EQ(gmin[1].count, 1);
    EXPECT_EQ(nstored, 1);
    releaseblock(gmin, maxgrid + 1, "gmin");
  }
  EXPECT_NEAR(sassemblage, 0.037671L, 1e-6);
  EXPECT_NEAR(vassemblage, 1.368531L, 1e-6);
  EXPECT_EQ(console(),
            "\n    mode        ss          G\n             1.000 -684.78039\n"
            "\n    mode        ss          G          S          V\n             1.000 -684.78039   0.037671    1.36853\n");
}

TEST_F(AssemblageTable, ListElementOfARunOfOnePoint) {
  // One entry per phase of the calculation, the absent last one "0".
  calcset.dogminflag = yes;
  nplist = ntlist = 1;
  setupgmin();
  igmin = 1;
  nassem = 4;
  const std::size_t before = channel(4).size();
  dogmin(10, 873, pt_);
  EXPECT_EQ(channel(4).substr(before), "{  4, {1, 0}, {1.000, 0},  -684.780385},\n");
  EXPECT_EQ(gmin[1].count, 1);
  EXPECT_EQ(nstored, 1);
  EXPECT_EQ(storedeq[1].modes[1], 1);
  releaseblock(gmin, maxgrid + 1, "gmin");
}

// ss with pa: a phase of negative amount makes no rock, and is not
// compared; a phase of mode 0 is no part of the rock that a grid point
// records.
class RockOfAnAssemblage : public SsPoint {
 protected:
  void SetUp() override {
    SsPoint::SetUp();
    atpoint({SS, PA});
    pt_.natoms[2] = 3;
    calcset.dogminflag = yes;
    nplist = ntlist = 1;
    setupgmin();
    igmin = 1;
    console();
  }
  void TearDown() override {
    if (gmin != nullptr) releaseblock(gmin, maxgrid + 1, "gmin");
    GMTest::TearDown();
  }
  void modes(real ss, real pa) {
    const int nx = eqtab.nx;
    eqtab.xvec[nx + 1] = xsol[nx + 1] = ss;
    eqtab.xvec[nx + 2] = xsol[nx + 2] = pa;
  }
};

TEST_F(RockOfAnAssemblage, NegativeAndZeroModes) {
  modes(1.1L, -0.1L);
  dogmin(10, 873, pt_);
  EXPECT_EQ(gmin[1].count, 0);
  EXPECT_EQ(nstored, 0);
  modes(1, 0);
  dogmin(10, 873, pt_);
  EXPECT_EQ(gmin[1].count, 1);
  EXPECT_TRUE(gmin[1].phases[SS]);
  EXPECT_FALSE(gmin[1].phases[PA]);
  EXPECT_EQ(nstored, 1);  // the stored equilibrium keeps both, with their modes
  EXPECT_TRUE(storedeq[1].phases[PA]);
  modes(0.5L, 0.5L);
  dogmin(10, 873, pt_);
  EXPECT_EQ(gmin[1].count, 2);
}

}  // namespace
}  // namespace pg::eqtest
