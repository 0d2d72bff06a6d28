// Average pressure of a rock: the inverse of a positive-definite matrix, the
// covariances of the reactions, the least squares with its diagnostics, the
// activity updates, the lists of the data and the driver's exclusions.
#include <cfenv>
#include <cmath>

#include "control/drivers.hpp"
#include "numeric/numeric.hpp"
#include "reactions/rock.hpp"
#include "reactions_fixture.hpp"
#include "tests/common/keep.hpp"
#include "thermo/phaserec.hpp"

namespace pg::reactiontest {
namespace {

// The state the average-pressure run changes is put back after each test.
// kyrock: the rock of ky, sill, cor (a = 0.5, sd 0.05) and q with its set
// sill = ky, cor + q = ky.
class RockTest : public ReactionTest {
 protected:
  testutil::keep<decltype(scriptvalues), decltype(calcset), decltype(incompleteset), decltype(fluidtype), decltype(ntlist), decltype(nplist),
                 decltype(nxlist), decltype(curp), decltype(curt), decltype(tlow), decltype(thigh), decltype(plow),
                 decltype(phigh), decltype(avmode), decltype(minprogress), decltype(rockname)>
      keep_{scriptvalues, calcset, incompleteset, fluidtype, ntlist, nplist, nxlist, curp, curt, tlow, thigh, plow, phigh, avmode,
            minprogress, rockname};
  void SetUp() override {
    ReactionTest::SetUp();
    rockname.clear();
    avnull.n = 0;  // no null reactions unless a test forms them
  }
  void kyrock() {
    readrunlist(rockcalc, "ky sill cor q");
    rl.nreact = 2;
    setreaction(1, {1, -1, 0, 0});
    setreaction(2, {1, 0, -1, -1});
  }
  // A = B and A = C of three one-component end-members, both at 4 kbar at
  // 500 C: the rock at that one temperature, the window 1-10 kbar.
  void twoagreeing() {
    setlist({"X"}, {{"A", {1}}, {"B", {1}}, {"C", {1}}});
    setthermo(1, 0, 0.125L, 1);
    setthermo(2, -2, 0.125L, 1.5L);
    setthermo(3, -4, 0.125L, 2);
    cmode = rockcalc;
    rl.nreact = 2;
    setreaction(1, {-1, 1, 0});
    setreaction(2, {-1, 0, 1});
    calcalllnk();
    window(773, 773, 1, 10);
    curp = 5.5L;
    ntlist = 1;
    tlist[1] = 773;
  }
};

constexpr real R = 0.0083144L;

covmatrix matrixof(std::initializer_list<std::initializer_list<real>> rows) {
  covmatrix m{};
  int i = 0;
  for (auto row : rows) {
    ++i;
    int j = 0;
    for (real x : row) m[i][++j] = x;
  }
  return m;
}

// The least squares of pressures p on the three-row, two-column design B.
void fitdesign(const real (&B)[3][2], const real (&p)[2], lsqfit& f) {
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 2; ++i) svdu[j][i] = B[j - 1][i - 1];
  const real pressures[3] = {0, p[0], p[1]};
  lsqdiagnostics(3, 2, pressures, f);
}

// Inverses worked by hand; the upper triangle holds rubbish that must not be read.
TEST(RockLeastSquares, PosdefinvertUsesTheLowerTriangle) {
  struct caseof {
    covmatrix a, inverse;
    int16 n;
  };
  const caseof cases[] = {
      // [[4, 2], [2, 3]]^-1 = [[3, -2], [-2, 4]]/8
      {matrixof({{4, 99}, {2, 3}}), matrixof({{0.375L, -0.25L}, {-0.25L, 0.5L}}), 2},
      // the second-difference matrix: [[3, 2, 1], [2, 4, 2], [1, 2, 3]]/4
      {matrixof({{2, 7, 7}, {-1, 2, 7}, {0, -1, 2}}),
       matrixof({{0.75L, 0.5L, 0.25L}, {0.5L, 1, 0.5L}, {0.25L, 0.5L, 0.75L}}), 3},
  };
  for (const caseof& t : cases) {
    covmatrix inv{};
    EXPECT_TRUE(posdefinvert(t.a, inv, t.n)) << t.n;
    for (int i = 1; i <= t.n; ++i)
      for (int j = 1; j <= t.n; ++j) EXPECT_NEAR(inv[i][j], t.inverse[i][j], 1e-17L) << t.n << " " << i << j;
  }
}

TEST(RockLeastSquares, PosdefinvertFailsWhenAPivotIsNotPositive) {
  struct caseof {
    covmatrix a;
    int16 n;
  };
  const caseof cases[] = {
      {matrixof({{1, 0}, {2, 1}}), 2},  // indefinite: 1 - 4 < 0
      {matrixof({{4, 0}, {2, 1}}), 2},  // singular: 1 - 1 = 0
      {matrixof({{0}}), 1},
  };
  for (const caseof& t : cases) {
    covmatrix inv{};
    EXPECT_FALSE(posdefinvert(t.a, inv, t.n)) << t.n;
  }
}

// B = [[2, 0], [0, 1], [1, 1]], p = (1, 2): B^T B = [[5, 1], [1, 2]],
// W = [[2, -1], [-1, 5]]/9, sum W = 5/9, avP = (W p summed)/(sum W) = 1.8,
// MSWD = (p - avP)^T W (p - avP)/(n - 1) = 0.2, sd = 1/sqrt(5/9).
// Per row b: e* = -b^T W (p - avP), hat = (b^T W 1)^2/sum W, hx = b^T W b.
// Doubling the uncertainty of row 1 is the same least squares with
// CP = B^T B + 3 b b^T = [[17, 1], [1, 2]]: avP = 33/17, MSWD = 1/17,
// sd = sqrt(33/17).
TEST(RockLeastSquares, DiagnosticsOfAFullRankDesign) {
  static lsqfit f;
  fitdesign({{2, 0}, {0, 1}, {1, 1}}, {1, 2}, f);
  ASSERT_TRUE(f.ok);
  EXPECT_NEAR(f.avp, 1.8L, 1e-15L);
  EXPECT_NEAR(f.fit, std::sqrt(0.2L), 1e-15L);
  EXPECT_NEAR(f.sd, 1 / std::sqrt(5.0L / 9), 1e-15L);
  struct rowcase {
    real e, hat, hx;
  };
  const rowcase rows[] = {{}, {0.4L, 4.0L / 45, 8.0L / 9}, {-0.2L, 16.0L / 45, 5.0L / 9}, {0, 5.0L / 9, 5.0L / 9}};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(f.e[j], rows[j].e, 1e-15L) << j;
    EXPECT_NEAR(f.hat[j], rows[j].hat, 1e-15L) << j;
    EXPECT_NEAR(f.hx[j], rows[j].hx, 1e-15L) << j;
  }
  const avpresult d = doubled(f, 1);
  EXPECT_NEAR(d.avp, 33.0L / 17, 1e-15L);
  EXPECT_NEAR(d.fit, std::sqrt(1.0L / 17), 1e-15L);
  EXPECT_NEAR(d.sd, std::sqrt(33.0L / 17), 1e-15L);
}

// B = [[1, 2], [0, 0], [1, 2]] has rank 1: B = s u v^T with u = (1, 0, 1)/sqrt 2,
// v = (1, 2)/sqrt 5, s = sqrt 10, and a zero singular value that is left out.
// Then z = u (v^T 1)/s, y = u (v^T p)/s: avP = (p1 + 2 p2)/3 = 5 for p = (3, 6),
// sum z^2 = 9/50, sd = sqrt(50)/3, and the fit is 0.
TEST(RockLeastSquares, ASingularValueOfZeroIsLeftOut) {
  static lsqfit f;
  std::feclearexcept(FE_ALL_EXCEPT);
  fitdesign({{1, 2}, {0, 0}, {1, 2}}, {3, 6}, f);
  EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
  ASSERT_TRUE(f.ok);
  EXPECT_NEAR(f.avp, 5, 1e-14L);
  EXPECT_NEAR(f.sd, std::sqrt(50.0L) / 3, 1e-14L);
  EXPECT_NEAR(f.fit, 0, 1e-7L);
  EXPECT_NEAR(f.hx[1], 0.5L, 1e-15L);
  EXPECT_NEAR(f.hx[2], 0, 1e-15L);
  EXPECT_NEAR(f.hat[3], 0.5L, 1e-15L);
}

// ky sill cor q with sill = ky and cor + q = ky: covh = nu_i^T cov nu_j,
// cov = diag(1, 1, 0.64, 0.25) (through single precision), so
// [[2, 1], [1, 1.89]]; covlnk from var ln a(cor) = (0.05/0.5)^2 only.
TEST_F(RockTest, CovariancesOfTheReactions) {
  kyrock();
  calcvarlna();
  const real v = (static_cast<real>(0.05f) / 0.5L) * (static_cast<real>(0.05f) / 0.5L);
  struct caseof {
    controlboolean justrelu;
    real h11, h12, h22;
  };
  const caseof cases[] = {{no, 2, 1, 1 + static_cast<real>(0.64f) + 0.25L}, {yes, 0.001L, 0.001L, 0.001L}};
  for (const caseof& t : cases) {
    scriptvalues.justrelu = t.justrelu;
    covmatrix covh, covlnk;
    reactioncov(covh, covlnk);
    EXPECT_EQ(covh[1][1], t.h11);
    EXPECT_EQ(covh[1][2], t.h12);
    EXPECT_EQ(covh[2][1], t.h12);
    EXPECT_NEAR(covh[2][2], t.h22, 1e-18L);
    EXPECT_EQ(covlnk[1][1], 0);
    EXPECT_EQ(covlnk[1][2], 0);
    EXPECT_EQ(covlnk[2][2], v);
  }
}

// A = B and A = C both at P = -dH/dV = 4 kbar (equal entropies, no ln K):
// g = -1/dV = (-2, -1), covh = [[2, 1], [1, 2]] from unit variances, so
// CP = g covh g = [[8, 2], [2, 2]], W = [[2, -2], [-2, 8]]/12, sum W = 1/2:
// avP = 4, fit 0, sd = 1/sqrt(1/2), unscaled. The diagnostics path gives the same.
TEST_F(RockTest, ReactionsThatAgreeExactly) {
  twoagreeing();
  for (int e = 1; e <= 3; ++e) cov[e][e] = 1;
  for (bool quiet : {true, false}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const avpresult a = calcavP(quiet, 1, 0, 773);
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW)) << quiet;
    EXPECT_NEAR(a.avp, 4, 1e-12L) << quiet;
    EXPECT_NEAR(a.fit, 0, 1e-6L) << quiet;
    EXPECT_NEAR(a.sd, std::sqrt(2.0L), 1e-12L) << quiet;
  }
  const std::string out = console();
  EXPECT_NE(out.find("lsq     4.00   1.41"), std::string::npos) << out;
  EXPECT_NE(out.find("|e*| >2.5 suspect?  hat >0.67 influential?"), std::string::npos) << out;
}

// The same two reactions with justrelu: each reaction-enthalpy covariance is
// 0.001 and no activity has an uncertainty, so CP = 0.001 g g^T has rank 1:
// the combination 1 x (A = C) - 2 x (A = B) of their pressures (g = -2, -1)
// has no uncertainty and would fix P. No average weighs it: the stop names
// both reactions, on either path.
TEST_F(RockTest, ACombinationOfPressuresWithNoUncertaintyStops) {
  twoagreeing();
  scriptvalues.justrelu = yes;
  for (bool quiet : {true, false})
    EXPECT_EQ(stopof([&] { calcavP(quiet, 1, 0, 773); }),
              "average pressure : reactions 1) A = B, 2) A = C combine to a pressure with no uncertainty (the "
              "enthalpies and activities give it none): no average can weigh it")
        << quiet;
}

// The rock of ky sill cor q over 450, 500, 550 C with a P window of 1-5 kbar:
// cor + q = ky lies at (T dS - dH - RT ln K)/dV = 6.29 kbar at 550 C, outside,
// so that temperature has no average (each calcavP there says so: the first
// and its repeat, no pressure to update at); at 450 and 500 C the averages
// are 2.61 and 3.82 kbar. The rock has no solution phase, so no activity is
// updated and no line speaks of updates.
TEST_F(RockTest, TemperatureWithoutAnAverage) {
  kyrock();
  ASSERT_EQ(solutionentries(), 0);
  calcalllnk();
  window(723, 823, 1, 5);
  curp = 3;
  xh2o = 0;
  ntlist = 3;
  tlist[1] = 723;
  tlist[2] = 773;
  tlist[3] = 823;
  incompleteset = false;
  ASSERT_EQ(stopwhat([] { avP(); }), "no stop");
  EXPECT_EQ(curt, 823);
  const std::string out = channel(3);
  const std::string cannot = "\ncannot be calculated - not all in range .. . \n";
  const std::size_t first = out.find(cannot);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(cannot, first + 1), std::string::npos) << out;
  EXPECT_EQ(out.find("activity updates"), std::string::npos) << out;
  EXPECT_NE(out.find("\nAverage pressures \n\nT\xA1" "C         450     500     550\n"
                     "av P       2.61    3.82       ?\n"
                     "sd        2.406   2.407        \n"
                     "sigfit    0.038   0.245        \n"),
            std::string::npos)
      << out;
}

// An incomplete set stops before anything is calculated.
TEST_F(RockTest, IncompleteSetStopsTheAverage) {
  incompleteset = true;
  ntlist = 1;
  EXPECT_EQ(stopwhat([] { avP(); }), "avP : incomplete set");
  EXPECT_NE(console().find("\nan incomplete set of independent reactions has been generated;\n"
                            "vary the run conditions to try and get a complete set...\n"),
            std::string::npos);
  incompleteset = false;
}

// An ideal Al2SiO5 solution (a(ky) = 1 - x, a(sill) = x, sd(x) = 0.02) and
// andalusite (a = 0.5). The update reads x from the phase; an activity above
// 1 or not above 0 becomes 0.999, and the update names it with the model's
// value; the single phase keeps its own. ln K of sill = ky follows: ln a(ky)
// - ln a(sill).
TEST_F(RockTest, ActivityUpdateOfTheSolutionPhases) {
  write("pg-ax.txt",
        "als 2 1 x(als) 0.45 sd 0.02 p(ky) 1 1 1 1 -1 x p(sill) 1 1 0 1 1 x ideal 2 "
        "xAlK 1 1 1 1 -1 x xAlS 1 1 0 1 1 x ky 1 1 xAlK 1 sill 1 1 xAlS 1 and 0.5 0.05\n");
  readrunlist(rockcalc, "als and\n5\n500");
  ASSERT_EQ(rl.nem, 3);
  ASSERT_EQ(rl.emname[3].view(), "and");
  EXPECT_EQ(solutionentries(), 2);
  rl.nreact = 1;
  setreaction(1, {1, -1, 0});
  struct caseof {
    real x, aky, asill, sdky;  // sdky < 0: not looked at
    int16 nreplaced;
    int16 em[2];
    real model[2];  // the model's activities of the end-members replaced
  };
  const caseof cases[] = {{0.3L, 0.7L, 0.3L, 0.02L, 0, {}, {}},
                          {-0.2L, 0.999L, 0.999L, -1, 2, {1, 2}, {1.2L, -0.2L}},
                          {1, 0.999L, 1, -1, 1, {1}, {0}}};
  for (const caseof& t : cases) {
    prec1[1].vars[1].val = t.x;
    rl.act[3] = 0.5L;
    const replacedactivities replaced = updateactivity(5, 773);
    ASSERT_EQ(replaced.n, t.nreplaced) << t.x;
    for (int i = 1; i <= replaced.n; ++i) {
      EXPECT_EQ(replaced.em[i], t.em[i - 1]) << t.x;
      EXPECT_NEAR(replaced.a[i], t.model[i - 1], 1e-15L) << t.x;
    }
    EXPECT_NEAR(rl.act[1], t.aky, 1e-15L) << t.x;
    EXPECT_NEAR(rl.act[2], t.asill, 1e-15L) << t.x;
    if (t.sdky >= 0) {
      EXPECT_NEAR(rl.sdact[1], t.sdky, 1e-12L) << t.x;
    }
    EXPECT_EQ(rl.act[3], 0.5L) << t.x;
    EXPECT_NEAR(lnk[1], std::log(rl.act[1]) - std::log(rl.act[2]), 1e-15L) << t.x;
  }
  rl.emname[2] = "xx";  // the list no longer follows the phase
  EXPECT_EQ(stopwhat([] { updateactivity(5, 773); }), "updateactivity : does not add up");
  EXPECT_NE(console().find("\nk =   1, ncv =   2\n"), std::string::npos);
}

// The lists of ky sill cor q at (5.5 kbar, 500 C): ln a and its sd (0.1 for
// cor); the reactions; a = dH, b = -dS, c = dV, ln K and sd(ln K) of sill =
// ky (dH -7.5567, dS -0.0125, dV -0.572) and cor + q = ky (-9.5534, -0.009,
// -0.413, ln K = -ln 0.5); covh = [[2, 1], [1, 1.89]].
TEST_F(RockTest, DataAsLists) {
  kyrock();
  calcalllnk();
  window(723, 823, 1, 10);
  curp = 5.5L;
  curt = 773;
  channel(6);
  printrocklists();
  EXPECT_EQ(channel(6),
            "\n\n{name,lna,sdlna}=Transpose[{\n"
            "  {    ky,        0,        0},\n"
            "  {  sill,        0,        0},\n"
            "  {   cor,   -0.693,    0.100},\n"
            "  {     q,        0,        0}}];\n\n"
            "r = {\n"
            "  {  1,  -1,   0,   0},\n"
            "  {  1,   0,  -1,  -1}};\n"
            "\n{a,b,c,lnK,sdlnK}=Transpose[{\n"
            "  {  -7.56,   0.01250,   -0.572,        0,    0.000},\n"
            "  {  -9.55,   0.00900,   -0.413,    0.693,    0.100}}];\n\n"
            "cova = {\n"
            "  {    2.0000,     1.0000},\n"
            "  {    1.0000,     1.8900}};\n");
}

// A dataset covariance that is not positive (here -0.01 for ky and sill)
// gives sill = ky a variance of -0.02: it is reported on the console alone,
// in exponent form with 4 digits, and its sd and that of its pressure are
// taken as 1e-8 (0.00).
TEST_F(RockTest, NonPositiveVariancesAreReported) {
  kyrock();
  cov[1][1] = cov[2][2] = -0.01L;
  window(723, 823, 1, 10);
  curp = 5.5L;
  curt = 773;
  xh2o = 0;
  printrockdata();
  const std::string out = console();
  EXPECT_NE(out.find("\nActivities and their uncertainties\n"
                     "covh(1)       -2.000e-2\n"
                     "covlnk(1)               0\n\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\n1        3.7    0.00   -7.56    0.00   0.01250"), std::string::npos) << out;
  EXPECT_EQ(channel(2).find("covh("), std::string::npos);
}

// The matrices come with printcov or an infolevel above 1. With a P window
// of 1-4 kbar, cor + q = ky (4.50 kbar at 500 C) lies above it: its pressure
// field is "+" and its sd(P) blank.
TEST_F(RockTest, MatricesAndAPressureOutsideTheWindow) {
  kyrock();
  window(723, 823, 1, 4);
  curp = 2.5L;
  curt = 773;
  xh2o = 0;
  struct caseof {
    controlboolean printcov;
    int16 infolevel;
    bool matrices;
  };
  const caseof cases[] = {{no, 1, false}, {no, 2, true}, {yes, 1, true}};
  for (const caseof& t : cases) {
    calcset.printcov = t.printcov;
    calcset.infolevel = t.infolevel;
    printrockdata();
    const std::string out = channel(2);
    EXPECT_EQ(out.find("Covariance matrix: enthalpy of end-members") != std::string::npos, t.matrices) << t.infolevel;
    EXPECT_EQ(out.find("Correlation matrix:  calculated pressures") != std::string::npos, t.matrices) << t.infolevel;
    EXPECT_NE(out.find("\n2          +           -9.55    1.37   0.00900"), std::string::npos) << out;
  }
}

// Exclusions: a name given twice in one answer, and again in the next pass,
// enters the list once; an exclusion left from an earlier calculation is
// cleared when the rock calculation starts (sill takes part again). With
// calctype 1 the second pass may keep the window.
TEST_F(RockTest, AnExcludedEndMemberIsListedOnce) {
  readrunlist(rockcalc, "ky sill cor q");
  nexclem = 1;
  exclem[1] = 2;
  scriptvalues.calctype = 1;
  feed(
      "n\nq q\ny\n500\n1 10\n10\n"  // pass 1: exclude q twice
      "y\ny\nn\nq\ny\ny\n10\n"  // pass 2: keep the changes, exclude q again, keep the window
      "n\n");
  ASSERT_EQ(stopwhat([] { rockcalcs(); }), "no stop");
  EXPECT_EQ(nexclem, 1);
  EXPECT_EQ(exclem[1], 4);
  const std::string out = console();
  EXPECT_NE(out.find("\nIndependent set of reactions\n1)  sill = ky\n"), std::string::npos) << out;
  const std::size_t second = out.find("continue with/add to data changes in last calculation ? \n"
                                      "             ky     sill      cor\n");
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_NE(out.find("same PT window ? max allowed sd(avP) : ", second), std::string::npos) << out;
  EXPECT_EQ(out.find("specification of PT window", second), std::string::npos) << out;
}

// A rock of ky, sill and H2O with the script's set sill = ky: declared
// fluid-absent in the first pass, H2O is asked as an activity; declared
// fluid-bearing in the second, the fluid is asked as a fluid.
TEST_F(RockTest, FluidAnswerOfALaterPassCounts) {
  setlist({"SiO2", "Al2O3", "H2O"}, {{"ky", {1, 1, 0}}, {"sill", {1, 1, 0}}, {"H2O", {0, 0, 1}}});
  setthermo(1, -2594.0L, 0.0830L, 4.414L);
  setthermo(2, -2586.4433L, 0.0955L, 4.986L);
  cmode = rockcalc;
  scriptvalues.dataok = yes;
  calcset.setisr = yes;
  scriptvalues.nisr = 1;
  isrcount[1] = 3;
  isrcoef[1][1] = 1;
  isrcoef[1][2] = -1;
  isrcoef[1][3] = 0;
  feed(
      "n\n500\n1 10\n1\ny\n"  // pass 1: fluid-absent, a(H2O) = 1
      "y\ny\n500\n1 10\nkill\n");  // pass 2: fluid-bearing
  EXPECT_EQ(stopwhat([] { rockcalcs(); }), "run killed");
  const std::string out = console();
  const std::size_t second = out.find("*****");
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_NE(out.find("fixed a(H2O) : "), std::string::npos) << out;
  EXPECT_NE(out.find("fluid just H2O ? ", second), std::string::npos) << out;
}

// The script's rows are measured against the rock's end-members when the set
// is used: a row of another count, more or fewer, is named under Script
// problems with its count and the count wanted, and the rows of one
// coefficient per end-member make the set (here one reaction, so that the
// run asks for more at once); with none of them left the set is generated.
class ScriptRows : public RockTest {
 protected:
  // The console of a rock of A, B and C with these script rows, killed at
  // "more calculations with this rock" (or the generator's first question).
  std::string runrows(const std::vector<std::vector<int16>>& rows) {
    setlist({"X"}, {{"A", {1}}, {"B", {1}}, {"C", {1}}});
    setthermo(1, 0, 0.125L, 1);
    setthermo(2, -2, 0.125L, 1.5L);
    setthermo(3, -5, 0.125L, 2);
    cmode = rockcalc;
    scriptvalues.dataok = yes;
    calcset.setisr = yes;
    scriptvalues.nisr = static_cast<int16>(rows.size());
    for (int i = 1; i <= scr.nisr; ++i) {
      const std::vector<int16>& row = rows[static_cast<std::size_t>(i - 1)];
      isrcount[i] = static_cast<int16>(row.size());
      isrwords[i].clear();
      for (std::size_t j = 0; j < row.size(); ++j) {
        isrcoef[i][j + 1] = row[j];
        isrwords[i] += (j > 0 ? " " : "") + std::to_string(row[j]);
      }
      isrplace[i] = "pg-t.txt line " + std::to_string(i);
    }
    feed("500\n1 10\nkill\n");
    EXPECT_EQ(stopwhat([] { rockcalcs(); }), "run killed");
    return console();
  }
  static std::string named(const std::string& why) { return "\"setisr\" followed by incorrect info: " + why + "\n"; }
  static constexpr const char* scriptset = "\nIndependent set of reactions\n1)  A = B\n\n";
};

TEST_F(ScriptRows, MoreAndFewerCoefficientsThanEndMembersAreNamed) {
  const std::string out = runrows({{-1, 1, 0, 0}, {-1, 1, 0}, {-1, 1}});
  EXPECT_NE(out.find("\nScript problems\n" +
                     named("-1 1 0 0 : 4 coefficients for 3 end-members, not used (pg-t.txt line 1)") +
                     named("-1 1 : 2 coefficients for 3 end-members, not used (pg-t.txt line 3)") + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(scriptset), std::string::npos) << out;
}

TEST_F(ScriptRows, RowsOfOneCoefficientPerEndMemberSayNothing) {
  const std::string out = runrows({{-1, 1, 0}});
  EXPECT_EQ(out.find("Script problems"), std::string::npos) << out;
  EXPECT_NE(out.find(scriptset), std::string::npos) << out;
}

TEST_F(ScriptRows, NoRowLeftGeneratesTheSet) {
  const std::string out = runrows({{-1, 1, 0, 0}});
  EXPECT_NE(out.find("\nScript problems\n" +
                     named("-1 1 0 0 : 4 coefficients for 3 end-members, not used (pg-t.txt line 1)") + "\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Independent set of reactions"), std::string::npos) << out;
  EXPECT_NE(out.find("max allowed sd(avP)"), std::string::npos) << out;
}

// The limit of the fit for n reactions, sqrt(chi2_0.95(n - 1) / (n - 1)),
// worked with an independent quantile (mpmath's regularised incomplete gamma
// and a root finder, 40 digits): 2 1.959964, 3 1.730818, ..., 12 1.337404,
// 13 1.323697, 14 1.311547, 15 1.300681, 16 1.290886, 17 1.281996,
// 18 1.273880, 19 1.266432, 20 1.259564; none lies within 0.001 of a
// rounding boundary. A single reaction, without a degree of freedom, keeps 1.34.
TEST(FitLimit, ForEveryNumberOfReactions) {
  const double limit[] = {1.34, 1.96, 1.73, 1.61, 1.54, 1.49, 1.45, 1.42, 1.39, 1.37,
                          1.35, 1.34, 1.32, 1.31, 1.30, 1.29, 1.28, 1.27, 1.27, 1.26};
  for (int n = 1; n <= 20; ++n)
    EXPECT_EQ(std::round(100 * static_cast<double>(fitlimit(static_cast<int16>(n)))), std::round(100 * limit[n - 1]))
        << n;
}

}  // namespace
}  // namespace pg::reactiontest
