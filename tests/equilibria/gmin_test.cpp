// Gibbs energy minimisation: the grid and its summary, the comparison at a
// grid point, the stored equilibria and their limit, and the G, S, V and H
// of the phases of an equilibrium against their values from the dataset.
#include "tests/equilibria/gm_fixture.hpp"
#include "tests/equilibria/q_fixture.hpp"

namespace pg::eqtest {
namespace {

// A minimisation run on the 3 x 3 grid of 5, 10, 15 kbar and 500, 600, 700 C.
const char* const gridscript =
    "which ss pa pb pc\ndogmin yes\nsetvariance yes 3\nsetTwindow yes 500 700\nsetTinterval yes 100\n"
    "setPwindow yes 5 15\nsetPinterval yes 5\nsetbulk yes 26 74\n";

class Gmin : public GMTest {
 protected:
  void SetUp() override {
    GMTest::SetUp();
    ASSERT_EQ(gmsetup(gridscript), "no stop");
    ASSERT_EQ(ngmin, 9);
    ASSERT_NE(gmin, nullptr);
    console();
    out_ = channel(2).size();
    ic_ = channel(4).size();
  }
  void TearDown() override {
    if (gmin != nullptr) releaseblock(gmin, maxgrid + 1, "gmin");
    GMTest::TearDown();
  }
  std::string newout() { return channel(2).substr(out_); }
  std::string newic() { return channel(4).substr(ic_); }
  std::size_t out_ = 0, ic_ = 0;
};

TEST_F(Gmin, GridPointsAreSetUpInPressureOrder) {
  // Point k is pressure i with temperature j, k = (i - 1) * 3 + j.
  EXPECT_EQ(gmin[4].P, 10);
  EXPECT_EQ(gmin[4].T, 773);
  EXPECT_EQ(gmin[9].P, 15);
  EXPECT_EQ(gmin[9].T, 973);
  EXPECT_EQ(gmin[2].G, 0);
  EXPECT_EQ(gmin[2].del, 100);
  EXPECT_EQ(gmin[2].count, 0);
}

TEST_F(Gmin, SummaryRowsAndListLines) {
  // Point 1 was never compared (it says so); point 2 holds one assemblage whose G is
  // exactly 0 (shown: it was compared; 0 is written "0"); point 3 a
  // negative gap; point 4 a gap.
  ngmin = 4;
  gmin[2].count = 1;
  gmin[2].nassem = 3;
  gmin[2].phases = phaseset({SS, PB});
  gmin[3] = gmin[2];
  gmin[3].P = 5;
  gmin[3].T = 973;
  gmin[3].count = 2;
  gmin[3].G = -1.5L;
  gmin[3].del = -0.25L;
  gmin[4].count = 3;
  gmin[4].G = -710.559244L;
  gmin[4].del = 0.5L;
  gmin[4].nassem = 2;
  gmin[4].phases = phaseset({SS, PA});
  printgmin();
  const std::string head =
      "\n\nGibbs energy minimisation info\n\n P(kbar)   T(\xA1" "C)   ss   pa   pb   pc    n            G        del    #\n";
  EXPECT_EQ(newout(), head +
                          "    5.00   500.0   not solved: no assemblage found for the bulk\n"
                          "    5.00   600.0    #    .    #    .    1            0          -    2\n"
                          "    5.00   700.0    #    .    #    .    2     -1.50000     *wrong    2\n"
                          "   10.00   500.0    #    #    .    .    3   -710.55924    0.50000    1\n\n");
  EXPECT_EQ(newic(),
            "{ {    5.00,   500.0}, {}, 0},\n"
            "{ {    5.00,   600.0}, {1, 0, 1, 0},             0}, \n"
            "{ {    5.00,   700.0}, {1, 0, 1, 0},     -1.500000}, \n"
            "{ {   10.00,   500.0}, {1, 1, 0, 0},   -710.559244}, \n");
  EXPECT_EQ(gmin, nullptr);
}

TEST_F(Gmin, APointTheSolverLeftUnsolvedSaysSo) {
  // Point 1: nothing compared, no solve failed (the bulk's fault); point 2:
  // nothing compared, a solve of phases that may make the bulk failed (the
  // solver's); point 3: such a failure beside an assemblage compared there,
  // whose row it leaves as it is.
  ngmin = 3;
  for (int k : {2, 3}) {
    igmin = static_cast<int16>(k);
    notegminunsolved();
  }
  igmin = 3;
  nassem = 2;
  comparegmin(-710.559244L, phaseset({SS, PA}));
  printgmin();
  const std::string out = newout();
  EXPECT_EQ(out.substr(out.find("\n    5.00")),
            "\n    5.00   500.0   not solved: no assemblage found for the bulk\n"
            "    5.00   600.0   not solved: the solver found no equilibrium\n"
            "    5.00   700.0    #    #    .    .    1   -710.55924          -    1\n\n");
}

TEST_F(Gmin, ComparisonAtAGridPoint) {
  // The lowest G wins; an equal G keeps the first (gap 0), also a G lower
  // by less than 1e-9 kJ (the same rock: 2^-31, 4.7e-10), but not one
  // lower by 2^-26 (1.5e-8; both exact in binary, so the gap is too); the
  // gap is that between the lowest and the second lowest; the first
  // assemblage is recorded whatever its G.
  const struct {
    const char* name;
    std::vector<real> g;
    real G, del;
    int16 nassem;
  } cases[] = {
      {"first_positive", {0.5L}, 0.5L, 100, 1},
      {"equal", {-3, -3}, -3, 0, 1},
      {"lower_within_1e-9", {-3, -3 - 0x1p-31L}, -3, 0, 1},
      {"lower_by_1.5e-8", {-3, -3 - 0x1p-26L}, -3 - 0x1p-26L, 0x1p-26L, 2},
      {"lower", {-3, -5}, -5, 2, 2},
      {"between", {-3, -5, -4}, -5, 1, 2},
      {"higher", {-3, -2}, -3, 1, 1},
  };
  for (const auto& c : cases) {
    gmin[5].count = 0;
    gmin[5].G = 0;
    gmin[5].del = 100;
    igmin = 5;
    for (std::size_t i = 0; i < c.g.size(); ++i) {
      nassem = static_cast<int16>(i + 1);
      comparegmin(c.g[i], phaseset({SS, static_cast<int>(PA + i)}));
    }
    EXPECT_EQ(gmin[5].G, c.G) << c.name;
    EXPECT_EQ(gmin[5].del, c.del) << c.name;
    EXPECT_EQ(gmin[5].count, static_cast<int16>(c.g.size())) << c.name;
    EXPECT_EQ(gmin[5].nassem, c.nassem) << c.name;
    EXPECT_TRUE(gmin[5].phases[PA - 1 + c.nassem]) << c.name;
  }
}

TEST_F(Gmin, ATieGoesToTheAssemblageThatHoldsMorePhases) {
  // Within 1e-9 kJ the first stays, unless the later one holds each of its
  // phases and more (each in an amount, as the callers leave out phases of
  // no amount): the rock holds the extra phase. Higher by 1.5e-8 it loses.
  const struct {
    const char* name;
    std::vector<int> first, later;
    real dG;
    int16 winner;
  } cases[] = {
      {"more_within_1e-9_above", {SS, PA}, {SS, PA, PB}, 0x1p-31L, 2},
      {"more_equal", {SS}, {SS, PA}, 0, 2},
      {"other_phases", {SS, PA}, {SS, PB}, 0, 1},
      {"fewer", {SS, PA, PB}, {SS, PA}, 0, 1},
      {"more_but_higher", {SS, PA}, {SS, PA, PB}, 0x1p-26L, 1},
  };
  auto set = [](const std::vector<int>& v) {
    bemvector b{};
    for (int p : v) b[p] = true;
    return b;
  };
  for (const auto& c : cases) {
    gmin[5].count = 0;
    gmin[5].del = 100;
    igmin = 5;
    nassem = 1;
    comparegmin(-3, set(c.first));
    nassem = 2;
    comparegmin(-3 + c.dG, set(c.later));
    EXPECT_EQ(gmin[5].nassem, c.winner) << c.name;
    EXPECT_EQ(gmin[5].G, c.winner == 2 ? -3 + c.dG : -3) << c.name;
    EXPECT_EQ(gmin[5].del, c.winner == 2 ? 0 : c.dG) << c.name;
    EXPECT_EQ(gmin[5].phases[PB], c.winner == 2 ? c.later.size() == 3 : c.first.size() == 3) << c.name;
  }
}

TEST_F(Gmin, PointsBeyondTheGridGoRoundItAgain) {
  // A bulk loop of two steps over the nine points: point 10 is point 1.
  igmin = 10;
  nassem = 1;
  comparegmin(-7, phaseset({SS}));
  EXPECT_EQ(gmin[1].count, 1);
  EXPECT_EQ(gmin[1].G, -7);
  igmin = 18;
  comparegmin(-8, phaseset({SS}));
  EXPECT_EQ(gmin[9].G, -8);
}

TEST_F(Gmin, StoredEquilibriaInOrderOfG) {
  // Equal G: the one stored first comes first, with gaps 0; the table
  // stops after the first row more than 0.1 kJ above the lowest.
  real modes[3] = {0, 0.25L, 0.75L};
  nassem = 3;
  storeequilibrium(phaseset({SS, PA}), -10.0L, modes, 2);
  nassem = 2;
  storeequilibrium(phaseset({SS, PB}), -10.05L, modes, 2);
  nassem = 4;
  storeequilibrium(phaseset({SS, PC}), -10.05L, modes, 2);
  nassem = 1;
  real one[2] = {0, 1};
  storeequilibrium(phaseset({SS}), -9.9L, one, 1);
  nassem = 5;
  storeequilibrium(phaseset({SS, PA}), -9.0L, modes, 2);
  ngmin = 0;  // no grid rows
  printgmin();
  const std::string out = newout();
  EXPECT_EQ(out.substr(out.find("\n  #")),
            "\n  #     ss     pa     pb     pc            G      odel       del\n"
            "  1  0.250     -   0.750     -     -10.05000         -         -\n"
            "  3  0.250     -      -   0.750    -10.05000         0         0\n"
            "  2  0.250  0.750     -      -     -10.00000   0.05000   0.05000\n"
            "  0  1.000     -      -      -      -9.90000   0.15000   0.10000\n");
}

TEST_F(Gmin, ThreeHundredStoredAreListedTheNextEndsTheRun) {
  real modes[2] = {0, 1};
  nassem = 1;  // listed as 0
  for (int i = 1; i <= maxstored; ++i) storeequilibrium(phaseset({SS}), -10 + 1e-4L * i, modes, 1);
  EXPECT_EQ(nstored, 300);
  EXPECT_EQ(console(), "");
  EXPECT_EQ(stopwhat([&] { storeequilibrium(phaseset({SS}), -9, modes, 1); }),
            "dogmin : too many equilibria; use less phases");
  const std::string con = console();
  EXPECT_EQ(con.substr(0, 20), "\xA5\xA5\xA5\xA5\xCAresults SO FAR\n");
  // The grid of nine points, then all 300 stored equilibria (the stop has
  // closed the files).
  std::ifstream in("pg-t-o.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string out = text.str().substr(out_);
  EXPECT_NE(out.find("   15.00   700.0   not solved: no assemblage found for the bulk\n"), std::string::npos);
  const std::size_t table = out.find("\n  #");
  ASSERT_NE(table, std::string::npos);
  int rows = 0;
  for (std::size_t at = out.find('\n', table + 1); at != std::string::npos && at + 1 < out.size();
       at = out.find('\n', at + 1))
    if (out.compare(at + 1, 3, "  0") == 0) ++rows;
  EXPECT_EQ(rows, 300);
  EXPECT_EQ(gmin, nullptr);
}

TEST_F(Gmin, GridOfAtMost400Points) {
  // 400 points are set up, every one; more never come from the window
  // dialogue, and a grid that did would stop rather than run without the
  // minimisation (201 x 201 passes the 16-bit range of the count).
  releaseblock(gmin, maxgrid + 1, "gmin");
  for (const auto& [np, nt] : {std::pair{20, 20}, std::pair{1, 201}, std::pair{21, 20}, std::pair{201, 201}}) {
    nplist = static_cast<int16>(np);
    ntlist = static_cast<int16>(nt);
    plist[np] = 21;
    tlist[nt] = 1073;
    calcset.dogminflag = yes;
    const std::string stop = stopof([] { setupgmin(); });
    if (np * nt <= 400) {
      EXPECT_EQ(stop, "no stop") << np;
      EXPECT_EQ(ngmin, np * nt) << np;
      EXPECT_EQ(gmin[np * nt].P, 21) << np;
      EXPECT_EQ(gmin[np * nt].T, 1073) << np;
      releaseblock(gmin, maxgrid + 1, "gmin");
    } else {
      EXPECT_EQ(stop, "setupgmin : a grid of " + std::to_string(np * nt) + " points: at most 400") << np;
    }
    EXPECT_EQ(calcset.dogminflag, yes) << np;
  }
}

// ---- G, S, V and H of the phases -------------------------------------------------------------------
class PhaseEnergies : public GMTest {
 protected:
  void SetUp() override {
    GMTest::SetUp();
    ASSERT_EQ(gmsetup("which ss pa\npseudosection yes\nsetvariance yes 2\nsetmodeiso no\nsetTwindow yes 600 600\n"
                      "setPwindow yes 10 10\nsetbulk yes 26 74\n"),
              "no stop");
    makecrossrefs(phaseset({SS, PA}));
    eqtab.xvec[3] = y_;
    eqtab.xvec[4] = z_;
    emvector dP, dT;
    static dRTlnadxtype dx;
    calca(eqtab.xvec, false, false, P_, T_, dP, dT, dx);
  }
  const real y_ = 0.3L, z_ = 0.01L, P_ = 10, T_ = 1000;
  // The proportions and names of ss's end-members.
  std::vector<std::pair<std::string, real>> members() const { return {{"mo", 1 - y_ - z_}, {"mf", y_}, {"sq", z_}}; }
};

TEST_F(PhaseEnergies, GibbsEnergyOfEachPhaseWithTheActivityOfASinglePhase) {
  // G(ss) = sum p_k (G_k + RT ln p_k), ideal on one site; G(pa) from the
  // dataset, plus RT ln a for an activity other than 1:
  // 0.0083144 x 1000 x ln 0.5 = -5.763103 kJ.
  real gss = 0;
  for (const auto& [em, p] : members()) gss += p * (gmgibbs(em, P_, T_) + 0.0083144L * T_ * std::log(p));
  const bemvector ph = phaseset({SS, PA});
  emvector g = phasegibbs(ph, eqtab.xvec, P_, T_, 0, 1);
  EXPECT_NEAR(g[1], gss, 1e-9);
  EXPECT_NEAR(g[2], gmgibbs("pa", P_, T_), 1e-9);
  EXPECT_NEAR(emprop[2], y_, 1e-15);
  prec0[1].a = 0.5L;
  g = phasegibbs(ph, eqtab.xvec, P_, T_, 0, 1);
  EXPECT_NEAR(g[2] - gmgibbs("pa", P_, T_), -5.763103L, 1e-6);
  EXPECT_NEAR(emrtlna[4], -5.763103L, 1e-6);
  const phasegsvhtype t = phasegsvh(ph, eqtab.xvec, P_, T_, 0, 1);
  EXPECT_NEAR(t.g[2], gmgibbs("pa", P_, T_), 1e-9);
}

TEST_F(PhaseEnergies, EntropyVolumeAndEnthalpyOfEachPhase) {
  // Ideal mixing: S = sum p_k (S_k - R ln p_k), V = sum p_k V_k, and the
  // enthalpy at P, H = G + TS = sum p_k (H_k + P V_k).
  struct hsv { real H, S, V; };
  const std::map<std::string, hsv> data = {
      {"mo", {-601.60L, 0.02700L, 1.125L}}, {"mf", {-2143.90L, 0.12050L, 4.666L}}, {"sq", {-920.00L, 0.04200L, 2.300L}}};
  real s = 0, v = 0, h = 0;
  for (const auto& [em, p] : members()) {
    const hsv& d = data.at(em);
    s += p * (d.S - 0.0083144L * std::log(p));
    v += p * d.V;
    h += p * (d.H + P_ * d.V);
  }
  const phasegsvhtype t = phasegsvh(phaseset({SS, PA}), eqtab.xvec, P_, T_, 0, 1);
  EXPECT_NEAR(t.s[1], s, 1e-8);
  EXPECT_NEAR(t.v[1], v, 1e-8);
  EXPECT_NEAR(t.h[1], h, 1e-6);
  EXPECT_NEAR(t.s[2], 0.095L, 1e-8);
  EXPECT_NEAR(t.v[2], 4.366L, 1e-8);
  EXPECT_NEAR(t.h[2], -2172.00L + 10 * 4.366L, 1e-6);
}

// A phase with a heat capacity, Cp = a + bT + c/T^2 + d/sqrt(T) (no
// thermal expansion or compressibility): S at T is the integral from
// 298.15 K, S0 + a ln(T/Tr) + b(T - Tr) - (c/2)(1/T^2 - 1/Tr^2) -
// 2d(1/sqrt(T) - 1/sqrt(Tr)), and V its V0. A difference of G on one side
// of T misses S by about Cp/T x 0.005 K (some 2e-6 kJ/K here), which the
// sixth decimal that calcsv prints would show.
TEST_F(QTest, EntropyOfAPhaseWithAHeatCapacity) {
  const real H0 = -601.6L, S0 = 0.027L, V0 = 1.125L, a = 0.0605L, b = 0.000362L, c = -535.8L, d = -0.2992L;
  write("pg-ds6q.txt", qdataset("pcp 1 5 1 10 1 0\n-601.6 0.027 1.125\n0.0605 0.000362 -535.8 -0.2992\n0 0 0 0 0\n", 1));
  write("pg-ax.txt", qaxfile("pcp\n"));
  ASSERT_EQ(qsetup("which en cor q pcp\ninexcess\ncalctatp\nsetTwindow 400 1000\nsetPwindow 4 6\nsetPinterval 2\n"),
            "no stop");
  const bemvector ph = phaseset({nss + 4});
  makecrossrefs(ph);
  const real Tr = 298.15L, T = 1000, P = 10;
  const real S = S0 + a * std::log(T / Tr) + b * (T - Tr) - c / 2 * (1 / (T * T) - 1 / (Tr * Tr)) -
                 2 * d * (1 / std::sqrt(T) - 1 / std::sqrt(Tr));
  const real H = H0 + a * (T - Tr) + b / 2 * (T * T - Tr * Tr) - c * (1 / T - 1 / Tr) +
                 2 * d * (std::sqrt(T) - std::sqrt(Tr)) + P * V0;
  const phasegsvhtype t = phasegsvh(ph, eqtab.xvec, P, T, 0, 1);
  EXPECT_NEAR(t.s[1], S, 1e-9);
  EXPECT_NEAR(t.v[1], V0, 1e-9);
  EXPECT_NEAR(t.g[1], H - T * S, 1e-9);
  EXPECT_NEAR(t.h[1], H, 1e-6);
}

}  // namespace
}  // namespace pg::eqtest
