// Activities of solution-phase end-members and their uncertainties, legal
// states of order, the state-of-order problem handed to the solver, and the
// default uncertainties of activities.
#include <cmath>
#include <memory>

#include "ax_fixture.hpp"
#include "thermo_fixture.hpp"
#include "common/eqtables.hpp"
#include "numeric/numeric.hpp"
#include "thermo/activity.hpp"
#include "thermo/phases.hpp"

namespace pg::thermotest {
namespace {

constexpr real R = 0.0083144L;

class Activity : public AxTest {
 protected:
  // Activities of phase 1 at its starting values.
  void activities(real P, real T) {
    x_.fill(0);
    for (int v = 1; v <= prec1[1].nvar; ++v) x_[v] = prec1[1].vars[v].val;
    phaseactivities(1, x_, a_, P, T, sda_);
  }
  eqvector x_{};
  emvector a_{}, sda_{};
};

// A binary on one variable x with p1 = 1 - x, p2 = x; the ideal activities
// are xMg^3 = (1 - x)^3 and xFe^3 = x^3 (three mixing sites).
TEST_F(Activity, SymmetricBinaryWithUncertainties) {
  // W = 8 kJ with its default sd: nbar * 2.0 * (1 + 1)/2 = 6 kJ.
  ASSERT_EQ(read(garnetbinary("0.4", "8 0 0")), "no stop");
  const real P = 10, T = 873, x = 0.4L, RT = R * T, W = 8, sdW = 6, sdx = 0.01L, h = 0.001L;
  struct mode { controlboolean justrelu; bool withw; };
  for (mode m : {mode{no, true}, mode{yes, false}, mode{ask, false}}) {
    scriptvalues.justrelu = m.justrelu;
    activities(P, T);
    // Independent formulas: RT ln gamma_py = W x^2, RT ln gamma_alm = W (1 - x)^2.
    // sd(a) = a sqrt((dA/dx sdx / A)^2 + (sdW p_other^2 / RT)^2), dA/dx by the
    // forward difference of step 0.001 that the model prescribes.
    const real Apy = std::pow(1 - x, 3), Aalm = std::pow(x, 3);
    const real apy = Apy * std::exp(W * x * x / RT), aalm = Aalm * std::exp(W * (1 - x) * (1 - x) / RT);
    const real dpy = (std::pow(1 - x - h, 3) - Apy) / h * sdx;
    const real dalm = (std::pow(x + h, 3) - Aalm) / h * sdx;
    const real qpy = m.withw ? std::pow(sdW * x * x / RT, 2) : 0;
    const real qalm = m.withw ? std::pow(sdW * (1 - x) * (1 - x) / RT, 2) : 0;
    EXPECT_NEAR(a_[1], apy, 1e-15) << m.justrelu;
    EXPECT_NEAR(a_[2], aalm, 1e-15);
    EXPECT_NEAR(sda_[1], apy * std::sqrt(std::pow(dpy / Apy, 2) + qpy), 1e-14) << m.justrelu;
    EXPECT_NEAR(sda_[2], aalm * std::sqrt(std::pow(dalm / Aalm, 2) + qalm), 1e-14);
  }
  // The rounded values the phase choice shows: py a = 0.258, sd 0.0364; alm 0.095, 0.0292.
  scriptvalues.justrelu = no;
  activities(P, T);
  EXPECT_EQ(realstring(3, true, a_[1]), "0.258");
  EXPECT_EQ(realstring(4, true, sda_[1]), "0.0364");
  EXPECT_EQ(realstring(3, true, a_[2]), "0.095");
  EXPECT_EQ(realstring(4, true, sda_[2]), "0.0292");
}

TEST_F(Activity, InteractionEnergyDependsOnPAndT) {
  // W = 2.5 - 0.01 T + 0.1 P, with sd 0.7
  ASSERT_EQ(read(garnetbinary("0.3", "2.5 -0.01 0.1 sd 0.7")), "no stop");
  scriptvalues.justrelu = no;
  const real P = 12, T = 700, x = 0.3L, RT = R * T;
  activities(P, T);
  const real W = 2.5L - 0.01L * T + 0.1L * P;
  EXPECT_NEAR(a_[1], std::pow(1 - x, 3) * std::exp(W * x * x / RT), 1e-15);
  EXPECT_NEAR(a_[2], std::pow(x, 3) * std::exp(W * (1 - x) * (1 - x) / RT), 1e-15);
}

TEST_F(Activity, IdealVanLaarAbsentAndExactVariables) {
  const std::string file =
      // van Laar binary with sizes 1 and 2 at x = 0.25, variable sd 0
      "m 2 1\n"
      "x(m) 0.25 sd 0\n"
      "p(ab) 1 1 1 1 -1 x\n"
      "p(an) 1 1 0 1 1 x\n"
      "asf\n"
      "W(ab,an) 9 0 0 sd 1\n"
      "a(ab) 1 0 0  a(an) 2 0 0\n"
      "2\n"
      "xNa 1 1 1 1 -1 x\n"
      "xCa 1 1 0 1 1 x\n"
      "ab 1 1 xNa 1\n"
      "an 1 1 xCa 1\n"
      // ideal binary with one absent end-member
      "n 2 1\n"
      "y(n) 0.2 sd 0.05\n"
      "p(en) 1 1 1 1 -1 y\n"
      "p(fs) 1 1 0 1 1 y\n"
      "ideal\n"
      "2\n"
      "xMg 1 1 1 1 -1 y\n"
      "xFe 1 1 0 1 1 y\n"
      "en 1 1 xMg 2\n"
      "fs 1 1 xFe 2 exclude\n";
  ASSERT_EQ(read(file), "no stop");
  scriptvalues.justrelu = no;
  const real P = 5, T = 900, RT = R * T;
  activities(P, T);
  // Van Laar: phi_ab = 0.75*1/(0.75*1 + 0.25*2) = 0.6, phi_an = 0.4;
  // RT ln gamma_ab = W phi_an^2 * 2 a_ab/(a_ab + a_an) = 9 * 0.16 * 2/3,
  // RT ln gamma_an = W phi_ab^2 * 2 a_an/(a_ab + a_an) = 9 * 0.36 * 4/3.
  const real gab = 9 * 0.16L * 2 / 3, gan = 9 * 0.36L * 4 / 3;
  EXPECT_NEAR(a_[1], 0.75L * std::exp(gab / RT), 1e-15);
  EXPECT_NEAR(a_[2], 0.25L * std::exp(gan / RT), 1e-15);
  // sd of x is 0: only sd(W) = 1 enters, sd(a) = a * |F| sdW / RT with F = -(RT ln gamma)/W
  EXPECT_NEAR(sda_[1], a_[1] * (gab / 9) / RT, 1e-15);
  EXPECT_NEAR(sda_[2], a_[2] * (gan / 9) / RT, 1e-15);

  x_.fill(0);
  x_[1] = prec1[2].vars[1].val;
  phaseactivities(2, x_, a_, P, T, sda_);
  // a_en = (1 - y)^2, sd = |((0.799)^2 - 0.64)/0.001| * 0.05; fs is absent: 0 and 0
  EXPECT_NEAR(a_[1], 0.64L, 1e-18);
  EXPECT_NEAR(sda_[1], std::fabs(0.799L * 0.799L - 0.64L) / 0.001L * 0.05L, 1e-15);
  EXPECT_EQ(a_[2], 0);
  EXPECT_EQ(sda_[2], 0);
}

// A van Laar size a + bT + cP is a volume: where its T term takes it to 0
// or below (0.5 - 0.001 T is -0.273 at 773 K) no activity has a value, and
// the run stops naming the end-member, the size and the P and T; at 473 K
// (0.027) the activities are those of the model.
TEST_F(Activity, VanLaarSizeThatComesToZero) {
  ASSERT_EQ(read("m 2 1\nx(m) 0.25 sd 0\np(ab) 1 1 1 1 -1 x\np(an) 1 1 0 1 1 x\nasf\nW(ab,an) 9 0 0 sd 1\n"
                 "a(ab) 1 0 0  a(an) 0.5 -0.001 0\n2\nxNa 1 1 1 1 -1 x\nxCa 1 1 0 1 1 x\nab 1 1 xNa 1\nan 1 1 xCa 1\n"),
            "no stop");
  EXPECT_EQ(stopof([this] { activities(5, 773); }),
            "activities : the van Laar size of an in m is -0.2730 at P = 5.000 kbar, T = 500.00 \xA1" "C: a size must "
            "be above 0");
  EXPECT_EQ(stopof([this] { activities(5, 473); }), "no stop");
  // phi_an = 0.25 x 0.027/(0.75 + 0.25 x 0.027), RT ln gamma_ab = W phi_an^2 2 v_ab/(v_ab + v_an)
  const real van = 0.5L - 0.001L * 473, phian = 0.25L * van / (0.75L + 0.25L * van);
  EXPECT_NEAR(a_[1], 0.75L * std::exp(9 * phian * phian * 2 / (1 + van) / (R * 473)), 1e-15);
}

TEST_F(Activity, ZeroIdealActivityGivesFiniteUncertainty) {
  // At x = 1 xMgM = 0, so a_py = 0; its sd comes from the perturbed point
  // only, where the factor (1 - 1.001)^3 is left out: A_k = 1.
  ASSERT_EQ(read(garnetbinary("0.4", "8 0 0")), "no stop");
  scriptvalues.justrelu = yes;
  x_.fill(0);
  x_[1] = 1;
  phaseactivities(1, x_, a_, 10, 873, sda_);
  EXPECT_EQ(a_[1], 0);
  EXPECT_NEAR(sda_[1], std::exp(8 * 1.0L / (R * 873)) * (1 - 0) / 0.001L * 0.01L, 1e-12);
}

// An order-disorder phase: x and Q with the site fraction xMg = 1 - x - Q.
const char* const odphase =
    "o 3 1\n"
    "x(o) 0.2 range 0 1\n"
    "Q(o) 0.1 range -1 1 isQ\n"
    "p(en) 1 1 1 2 -1 x -1 Q\n"
    "p(fs) 1 1 0 1 1 x\n"
    "p(di) 1 1 0 1 1 Q\n"
    "ideal\n"
    "3\n"
    "xMg 1 1 1 2 -1 x -1 Q\n"
    "xFe 1 1 0 1 1 x\n"
    "xQ 1 1 0 1 1 Q\n"
    "en 1 1 xMg 1\n"
    "fs 1 1 xFe 1\n"
    "di 1 1 xQ 1\n";

TEST_F(Activity, LegalStatesOfOrder) {
  ASSERT_EQ(read(odphase), "no stop");
  ptype1& o = prec1[1];
  bool was = true;
  // legal values without solving: true at once, nothing changed
  EXPECT_TRUE(findlegalq(1, false, was));
  EXPECT_FALSE(was);
  EXPECT_EQ(o.vars[2].val, 0.1L);
  // illegal values (xQ < 0): random order values until every site fraction is positive
  o.vars[2].val = -0.5L;
  seedrandom(true);
  EXPECT_TRUE(findlegalq(1, false, was));
  EXPECT_TRUE(was);
  EXPECT_TRUE(sfpositive(1));
  EXPECT_GE(o.vars[2].val, o.vars[2].lo);
  EXPECT_LE(o.vars[2].val, o.vars[2].hi);
  EXPECT_EQ(o.vars[1].val, 0.2L);  // only order variables are drawn

  ASSERT_EQ(read(garnetbinary()), "no stop");
  EXPECT_EQ(stopof([&] { findlegalq(1, false, was); }), "findlegalq : not an odd phase");
  EXPECT_EQ(stopof([&] { calcq(1, 10, 900); }), "calcq : not an OD phase");
}

TEST_F(Activity, StateOfOrderProblemStaysInsideItsTables) {
  ASSERT_EQ(read(odphase), "no stop");
  const ptype1& o = prec1[1];
  const auto problem = std::make_unique<eqproblem>();
  eqproblem& q = *problem;
  // guard values after the last unknown: only 3..nx are the phase's variables
  for (int i = 0; i <= maxeq; ++i) {
    q.xfree[i] = true;
    q.acclo[i] = inaccessible;
  }
  nph = 200;  // nx + nph far beyond the 74 unknowns of the table
  q.list.nreact = 1;
  setupq(q, 1, 10, 900);
  EXPECT_EQ(q.nx, 4);
  EXPECT_EQ(q.nxfixed, 2);  // 3 end-members less 1 order variable
  EXPECT_EQ(q.xvec[1], 10);
  EXPECT_EQ(q.xvec[2], 900);
  EXPECT_EQ(q.xname[1].view(), "P(kbar)");
  EXPECT_FALSE(q.xfree[1]);
  EXPECT_FALSE(q.xfree[3]);
  EXPECT_TRUE(q.xfree[4]);
  EXPECT_EQ(q.xname[4].view(), "Q(o)");
  // the free unknown in scaled form, the fixed one as it is
  EXPECT_EQ(q.xvec[3], 0.2L);
  EXPECT_EQ(q.xvec[4], 0.1L * o.vars[2].scale + o.vars[2].shift);
  for (int i = 5; i <= maxeq; ++i) EXPECT_FALSE(q.xfree[i]) << i;
  // nothing past the end of xfree was written (the next table is untouched)
  for (int i : {0, 1, 2, 5, maxeq}) EXPECT_EQ(q.acclo[i], inaccessible) << i;
  // the limit row 1 - x - Q >= 0: columns 3, 4 the variables, 5 the constant
  ASSERT_EQ(q.nvarlim, 1);
  EXPECT_EQ(q.varlimnum[1][3], -1);
  EXPECT_EQ(q.varlimnum[1][4], -1);
  EXPECT_EQ(q.varlimnum[1][5], 1);
  EXPECT_EQ(q.varlimnum[1][1], 0);
  EXPECT_EQ(q.varlimden[1][1], 1);
  // one order variable wants one reaction
  q.list.nreact = 2;
  EXPECT_EQ(stopof([&] { setupq(q, 1, 10, 900); }), "calcq : no of reactions not equal to no of Qs");
  nph = 0;
}

// Default uncertainties: x = a^(1/n); d = factor x (1 - x)^2, or the floor
// when the factor is 0 or x < floor/factor; d raised to rel x when d/x < rel;
// sd(a) = n a d / x, never lowering an sd already given. Single precision.
TEST_F(Activity, DefaultUncertaintiesOfActivities) {
  struct row {
    calcmodetype mode;
    controlboolean relu;
    real a, sd0;
    int n;
    real want;
  };
  const row rows[] = {
      // normal: factor 0.3, floor 0.01, rel 0.05
      {rockcalc, no, 1, 0.3L, 1, 0},          // a = 1: sd 0 whatever before
      {rockcalc, no, 0.5L, 0, 1, 0.0375L},    // 0.3*0.5*0.25 = 0.0375, d/x = 0.075
      {rockcalc, no, 0.9L, 0, 1, 0.045L},     // 0.0027 raised to 0.05*0.9
      {rockcalc, no, 0.02L, 0, 1, 0.01L},     // x < 0.01/0.3: floor 0.01, d/x = 0.5
      {rockcalc, no, 0.125L, 0, 3, 0.028125L},  // x = 0.5, d = 0.0375: 3*0.125*0.0375/0.5
      {rockcalc, no, 0.5L, 0.2L, 1, 0.2L},    // a larger sd stays
      {rockcalc, no, 0.5L, -0.2L, 1, 0.0375L},  // a negative sd becomes 0 first
      // justrelu: factor 0, so d = floor 0.01 always
      {rockcalc, yes, 0.5L, 0, 1, 0.025L},    // 0.01/0.5 < 0.05: d = 0.025
      {rockcalc, yes, 0.9L, 0, 1, 0.045L},
      {rockcalc, yes, 0.02L, 0, 1, 0.01L},
      {rockcalc, yes, 1, 0.1L, 1, 0},
      // least-squares run: factor 0.1
      {refitcalc, no, 0.5L, 0, 1, 0.025L},    // 0.1*0.5*0.25 = 0.0125 raised to 0.025
      {refitcalc, no, 0.9L, 0, 1, 0.045L},
      {refitcalc, no, 0.02L, 0, 1, 0.01L},    // x < 0.01/0.1
      {refitcalc, no, 0.3L, 0, 1, 0.015L},    // 0.1*0.3*0.49 = 0.0147, d/x = 0.049: d = 0.015
      {refitcalc, no, 1, 0, 1, 0},
  };
  for (const row& r : rows) {
    cmode = r.mode;
    scriptvalues.justrelu = r.relu;
    scriptvalues.usedefsda = yes;
    setdefsdaparams(true);
    rl.nem = 1;
    rl.emname[1] = "e";
    rl.act[1] = r.a;
    rl.sdact[1] = r.sd0;
    rl.actpower[1] = r.n;
    calcdefsda();
    EXPECT_NEAR(rl.sdact[1], r.want, 2e-8) << r.mode << " " << r.relu << " a " << (double)r.a;
    EXPECT_EQ(rl.sdact[1], static_cast<real>(static_cast<float>(rl.sdact[1])));  // held in single precision
  }
  // asked not to use the standard parameters: a note, and the standard values all the same
  cmode = rockcalc;
  scriptvalues.justrelu = no;
  ::testing::internal::CaptureStdout();
  setdefsdaparams(false);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "**resetting default uncertainty parameters not currently available\n");
  EXPECT_EQ(defsdafactor, 0.3L);
  EXPECT_EQ(defsdafloor, 0.01L);
  EXPECT_EQ(defsdarel, 0.05L);
  // usedefsda no: the given sd stays (a negative one becomes 0)
  scriptvalues.usedefsda = no;
  setdefsdaparams(true);
  rl.nem = 2;
  rl.act[1] = 0.5L;
  rl.sdact[1] = 0.001L;
  rl.act[2] = 1;
  rl.sdact[2] = -1;
  rl.actpower[1] = rl.actpower[2] = 1;
  calcdefsda();
  EXPECT_EQ(rl.sdact[1], static_cast<real>(0.001f));
  EXPECT_EQ(rl.sdact[2], 0);
  // an activity of 0 has no default: the run stops naming it
  scriptvalues.usedefsda = yes;
  rl.nem = 1;
  rl.emname[1] = "py";
  rl.act[1] = 0;
  EXPECT_EQ(stopof([] { calcdefsda(); }), "calcdefsda : activity of py is 0: it must be above 0");
  rl.actpower[1] = 1;
}

}  // namespace
}  // namespace pg::thermotest
