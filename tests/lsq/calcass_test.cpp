// The window of the experiment equilibria and the lines of their table.
#include "tests/lsq/lsq_fixture.hpp"

namespace pg::lsqtest {

namespace {

class CalcassTest : public RefitTest {
 protected:
  void SetUp() override {
    RefitTest::SetUp();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(readinputs(xpA), "no stop");
    ::testing::internal::GetCapturedStdout();
  }
  // Record 6 (brackets at 8 kbar, 600 C code 0 and 660 C code 1) with the given P and T.
  static xprec& six(real p1, real t1, real p2, real t2, bool pairs) {
    xprec& e = lsq.xp[6];
    e.br[1].pkbar = p1;
    e.br[1].tk = t1 + 273;
    e.br[2].pkbar = p2;
    e.br[2].tk = t2 + 273;
    setbracketpairs(6);
    if (!pairs) e.br[2].tpair = e.br[2].ppair = false;
    return e;
  }
};

TEST_F(CalcassTest, WindowAroundTheBrackets) {
  // dp = 0.05 (8 + 2) + 11 = 11.5: 2 - 11.5 < 0 gives 1e-16; T 600 K below, at least 373 K
  xprec& e = six(2, 427, 8, 627, false);
  asswindow w = calcasswindow(e);
  EXPECT_EQ(w.pmin, 1e-16L);
  EXPECT_NEAR(w.pmax, 19.5L, 1e-15L);
  EXPECT_EQ(w.tmin, 373);
  EXPECT_EQ(w.tmax, 900 + 600);
  six(30, 927, 20, 1027, false);  // dp = 0.05 x 50 + 11 = 13.5
  w = calcasswindow(e);
  EXPECT_NEAR(w.pmin, 6.5L, 1e-15L);
  EXPECT_NEAR(w.pmax, 43.5L, 1e-15L);
  EXPECT_EQ(w.tmin, 1200 - 600);
  EXPECT_EQ(w.tmax, 1300 + 600);
}

TEST_F(CalcassTest, BracketLines) {
  // x(pp) 0.574927 at 900.563 K (627.6 C): the equilibrium at 8 kbar
  real xv[] = {0, 8, 900.563L, 0.574927L};
  six(8, 600, 8, 660, false);  // as in the first iteration: no pairs yet
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "     8.0     600            628    0.5749");
  EXPECT_EQ(printbracket(6, 2, 2, xv, 3), "     8.0          660       628    0.5749");
  EXPECT_EQ(printbracket(6, 1, 3, xv, 3), "     8.0     600              -    0.5749");
  // a single bracket on the wrong side: code 0 says above its T, code 1 below
  xv[2] = 850;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "     8.0     600            577    0.5749     -23");
  xv[2] = 950;
  EXPECT_EQ(printbracket(6, 2, 2, xv, 3), "     8.0          660       677    0.5749      17");

  // a pair in T at 8 kbar: both temperatures on one line, miss outside them
  six(8, 600, 8, 660, true);
  xv[2] = 900.563L;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "     8.0     600  660       628    0.5749");
  xv[2] = 950;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "     8.0     600  660       677    0.5749      17");
  xv[2] = 850;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "     8.0     600  660       577    0.5749     -23");
  // the code-0 line's T first, whichever line comes first, and reversed too
  xprec& t = six(8, 660, 8, 600, true);
  t.br[1].used = true;
  t.br[2].used = false;
  xv[2] = 900.563L;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "     8.0     600  660       628    0.5749");
  for (bool code1first : {false, true}) {
    t.br[1].used = code1first;
    t.br[2].used = !code1first;
    t.reversed = true;
    EXPECT_EQ(printbracket(6, 1, 2, xv, 3), code1first ? "     8.0     600  660       628    0.5749"
                                                       : "     8.0     660  600       628    0.5749");
    t.reversed = false;
  }
  t.br[1].used = false;
  t.br[2].used = true;

  // a pair in P at 600 C: P solved for, shown with 1 decimal; reversed swaps the P values
  xprec& e = six(5, 600, 7, 600, true);
  xv[1] = 6.2L;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "  5.0  7.0     600          6.2    0.5749");
  xv[1] = 7.5L;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "  5.0  7.0     600          7.5    0.5749     0.5");
  e.reversed = true;
  EXPECT_EQ(printbracket(6, 1, 2, xv, 3), "  7.0  5.0     600          7.5    0.5749     0.5");
  e.reversed = false;
  // mode 3 with a pair at one T (held at the bracket's T): the P values in
  // columns of their own by code, T wide, no miss
  xv[2] = 873;
  EXPECT_EQ(printbracket(6, 1, 3, xv, 3), "  5.0          600            -    0.5749");
  EXPECT_EQ(printbracket(6, 2, 3, xv, 3), "       7.0     600            -    0.5749");
}

TEST_F(CalcassTest, LinesOfBracketsNotSolved) {
  const asswindow w{1e-16L, 19.5L, 373, 1533};
  EXPECT_EQ(notconvergedline(2, false, 8, 873, w), "      8.00      --    not converged  (?not in T window: 100 - 1260)");
  EXPECT_EQ(notconvergedline(2, true, 8, 873, w), "      --         600  not converged  (?not in P window 0 - 19.5)");
  EXPECT_EQ(notconvergedline(3, false, 8, 873, w), "      8.00       600  not converged");
}

TEST_F(CalcassTest, ReactionsAndHeading) {
  openlog();
  rl.nem = 3;
  rl.emname[1] = "pa";
  rl.emname[2] = "pb";
  rl.emname[3] = "pc";
  rl.nreact = 1;
  r[1][1] = -1;
  r[1][2] = 1;
  r[1][3] = 0;
  sstring names[4] = {"", "P", "T", "x(pp)"};
  printassreactions(names, 3, 2);
  EXPECT_EQ(logtext(),
            "\n   1 reactions:\n"
            "       pa    pb    pc\n"
            "       -1     1     0\n"
            "\n  P(kbar)      T(C)        calc     x(pp)    miss\n");
}

// The equilibrium pp + pc at 8 kbar: x(pa) = e^(-(G_pa - G_pc)/RT), x(pb) = e^(-(G_pb - G_pc)/RT)
// sum to 1, with G_pa - G_pc = -3 + 0.01 T + 0.05 P and G_pb - G_pc = -3.3 + 0.008 T + 0.03 P
// (kJ; G = H - TS + PV): solved by bisection, T = 900.563 K with x(pp) = x(pb) = 0.574927;
// at 873 K, P = 10.278640 kbar with x(pp) = 0.576934.
TEST_F(CalcassTest, BracketsSolvedForTemperatureOrPressure) {
  openlog();
  setupxpphases(6);
  // a pair in T is first paired by the assembly: in the first solve each of
  // its lines is solved for T at its own P, which gives the pair's point
  for (int16 s : {6, 7}) ASSERT_FALSE(lsq.xp[s].br[2].tpair) << s;
  calcass(6, 2, true);
  EXPECT_EQ(cmode, refitcalc);
  for (int16 s : {6, 7})
    for (int16 i = 1; i <= 2; ++i) {
      const brrec& b = lsq.xp[s].br[i];
      EXPECT_NEAR(b.calct, 900.563L, 1e-3L) << s << " " << i;
      EXPECT_EQ(b.calcp, 8);
      EXPECT_NEAR(b.xyz[1], 0.574927L, 1e-6L);
    }
  EXPECT_NE(logtext().find("\n   2 reactions:\n       pa    pb    pc\n       -1     0     1\n       -1     1     0\n"
                           "\n  P(kbar)      T(C)        calc     x(pp)    miss\n"
                           "     8.0     600            628    0.5749\n"
                           "     8.0          660       628    0.5749\n"),
            std::string::npos)
      << logtext();

  // paired at one P: the second bracket is skipped, the first solved for T;
  // the second shares the solved composition (the pair's one point at 8
  // kbar), in every record, whichever line comes first
  for (bool code1first : {false, true}) {
    SCOPED_TRACE(code1first ? "code 1 first" : "code 0 first");
    six(8, code1first ? 660 : 600, 8, code1first ? 600 : 660, true);
    for (int16 s : {6, 7}) {
      lsq.xp[s].br[1].used = code1first;
      lsq.xp[s].br[2].used = !code1first;
    }
    setbracketpairs(6);
    lsq.xp[6].br[1].xyz[1] = 0.5L;
    for (int16 s : {6, 7}) lsq.xp[s].br[2].xyz[1] = code1first ? 0.33L : 0.37L;  // as written
    calcass(6, 2, false);
    EXPECT_NEAR(lsq.xp[7].br[1].calct, 900.563L, 1e-3L);
    EXPECT_EQ(lsq.xp[7].br[2].calct, 273);
    EXPECT_EQ(lsq.xp[6].br[2].calcp, 0);
    for (int16 s : {6, 7})
      for (int16 i = 1; i <= 2; ++i) EXPECT_NEAR(lsq.xp[s].br[i].xyz[1], 0.574927L, 1e-6L) << s << " " << i;
  }
  // a paired line after a line the solver could not solve keeps its own
  six(8, 600, 8, 660, true);
  for (int16 s : {6, 7}) lsq.xp[s].br[2].xyz[1] = 0.37L;
  calcass(6, 2, false, [] { return int16{1}; });
  EXPECT_EQ(lsq.xp[7].br[2].xyz[1], 0.37L);

  // paired at one T: solved for P
  xprec& e = six(8, 600, 12, 600, true);
  ASSERT_TRUE(e.br[2].ppair);
  logfile.close();
  openlog();
  calcass(6, 2, true);
  EXPECT_NEAR(lsq.xp[6].br[1].calcp, 10.278640L, 1e-5L);
  EXPECT_NEAR(lsq.xp[7].br[1].xyz[1], 0.576934L, 1e-6L);
  EXPECT_NE(logtext().find("\n  8.0 12.0     600         10.3    0.5769\n"), std::string::npos) << logtext();
  EXPECT_NEAR(lsq.xp[7].br[2].xyz[1], 0.576934L, 1e-6L);  // the pair's second line shares it
}

TEST_F(CalcassTest, BracketOutsideTheWindowIsNotSolved) {
  // brackets at 1600 and 1700 C: the window 1000 to 2300 C misses 627.6 C
  openlog();
  setupxpphases(6);
  six(8, 1600, 8, 1700, false);
  calcass(6, 2, true);
  EXPECT_EQ(lsq.xp[6].br[1].calct, 273);
  EXPECT_EQ(lsq.xp[7].br[2].calcp, 0);
  EXPECT_NE(logtext().find("\n      8.00      --    not converged  (?not in T window: 1000 - 2300)\n"),
            std::string::npos)
      << logtext();
}

TEST_F(CalcassTest, CompositionsOnlyAtTheBracketsOfADivariantEquilibrium) {
  // pa = pb in pp alone: x/(1 - x) = exp(-(G_pb - G_pa)/RT), G_pb - G_pa = -0.3 - 0.002 T - 0.02 P:
  // x = 0.575401 at 873 K and 0.574405 at 933 K, 8 kbar
  ::testing::internal::CaptureStdout();
  const std::string stop =
      readinputs(oxcalA + "1 pp univariant unknowncomps\n1 1.0 alone\npa pb\n-1 1\n0 8.0 600 0\n1 8.0 660 0\n-1\n0\n");
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(stop, "no stop");
  openlog();
  setupxpphases(1);
  calcass(1, 3, true);
  const xprec& e = lsq.xp[1];
  EXPECT_NEAR(e.br[1].xyz[1], 0.575401L, 1e-6L);
  EXPECT_NEAR(e.br[2].xyz[1], 0.574405L, 1e-6L);
  EXPECT_EQ(e.br[1].calct, 873);
  EXPECT_NE(logtext().find("\n  P(kbar)      T(C)        calc     x(pp)\n"
                           "     8.0     600              -    0.5754\n"
                           "     8.0          660         -    0.5744\n"),
            std::string::npos)
      << logtext();
}
// An equilibrium with more unknowns than reactions is not given to the
// solver: pp alone has one reaction (pa = pb) for T and x(pp) when solved
// as univariant (variance 2), and pp with a binary of q and cor the same one
// for T and two x (variance 3). Nor is one with more reactions than divariant allows: pp
// with pc has two (pa = pc, pb = pc) for x(pp) alone at a bracket's P and T
// (variance 1). Nor one with more reactions than univariant allows: pp with
// pc and pd (a third pure MgSiO3) has three for P or T and x(pp) (variance
// 0, invariant). Its brackets are left unsolved (P 0, T 273 K) and one line
// says why, on the console, the main output and the log.
TEST_F(CalcassTest, EquilibriumOfTooFewReactionsIsLeftUnsolved) {
  const std::string empd = edit(emA, "*\n",
                                "pd MgSiO3\n5 1.0 1 1.0 10 3.0 0\n1 5\n-1501.00 2.00 1\n0.075 0.0005\n2.90\n"
                                "0 0 0 0\n0\n0 0 0\n-----\n*\n");
  const std::string axqc = axA.substr(0, axA.size() - 2) +
                           "qc 2\n x(qc) 0.5\n p(q) 1 1 1 1 -1 x\n p(cor) 1 1 0 1 1 x\n ideal\n 2\n"
                           " xA 1 1 1 1 -1 x\n xB 1 1 0 1 1 x\n q 1 1 xA 1\n cor 1 1 xB 1\n*\n";
  const std::string pab = "1 1.0 alone\npa pb\n-1 1\n";
  const struct {
    std::string header, reactions;
    int16 mode;
    const char* line;
  } cases[] = {
      {"1 pp univariant", pab, 2,
       "experiment 1 (alone): its phases leave it divariant, so it needs the word divariant; its brackets are left "
       "unsolved"},
      {"1 pp", pab, 2,
       "experiment 1 (alone): its phases leave it divariant, so it needs the word divariant; its brackets are left "
       "unsolved"},
      {"1 pp univariant unknowncomps", pab, 2,
       "experiment 1 (alone): its phases leave it divariant, so it needs the word divariant and its compositions on "
       "the bracket lines; its brackets are left unsolved"},
      {"1 qc pp univariant", pab, 2,
       "experiment 1 (alone): its phases leave it with variance 3, more than a refit can solve; its brackets are "
       "left unsolved"},
      {"1 qc pp divariant", pab, 3,
       "experiment 1 (alone): its phases leave it with variance 3, more than a refit can solve; its brackets are "
       "left unsolved"},
      {"1 pp pc divariant", "2 1.0 alone\npa pc\n-1 1\npb pc\n-1 1\n", 3,
       "experiment 1 (alone): its phases leave it univariant, so it needs the word univariant; its brackets are "
       "left unsolved"},
      {"1 pp pc pd univariant", "3 1.0 alone\npa pc\n-1 1\npb pc\n-1 1\npa pd\n-1 1\n", 2,
       "experiment 1 (alone): its phases leave it invariant, less than the word univariant needs; its brackets are "
       "left unsolved"},
      {"1 pp pc pd", "3 1.0 alone\npa pc\n-1 1\npb pc\n-1 1\npa pd\n-1 1\n", 2,
       "experiment 1 (alone): its phases leave it invariant, less than the word univariant needs; its brackets are "
       "left unsolved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    ::testing::internal::CaptureStdout();
    // a starting x for each phase: pp, and qc where it is named
    const std::string x = c.header.find("qc") != std::string::npos ? " 0.5 0.5" : " 0.5";
    const std::string stop = readinputs(
        oxcalA + c.header + "\n" + c.reactions + "0 8.0 600 0" + x + "\n1 8.0 660 0" + x + "\n-1\n0\n", empd, axqc);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(stop, "no stop");
    openlog();
    outchannels |= mconsole;
    setupxpphases(1);
    lsq.xp[1].br[1].calct = lsq.xp[1].br[2].calct = 900;  // as a solution would leave them
    ::testing::internal::CaptureStdout();
    calcass(1, c.mode, false);
    const std::string console = ::testing::internal::GetCapturedStdout();
    outchannels &= ~mconsole;
    const std::string want = std::string(c.line) + "\n", log = logtext();
    EXPECT_TRUE(console.ends_with(want)) << console;
    EXPECT_TRUE(log.ends_with(want)) << log;
    EXPECT_EQ(log.find(want), log.size() - want.size()) << "one line only";
    for (int16 i = 1; i <= 2; ++i) {
      EXPECT_EQ(lsq.xp[1].br[i].calct, 273) << i;
      EXPECT_EQ(lsq.xp[1].br[i].calcp, 0) << i;
    }
    logfile.close();
    outchannels = 0;
  }
}

// A floating-point stop while a bracket is solved names the experiment and
// the bracket's P and T, whatever stops inside the solver (here a solver that
// divides by zero at the second bracket solved: bracket 2 of record 6,
// unpaired, at 8 kbar and 660 C = 933 K as six() sets it).
int16 solves = 0;
int16 trapsatsecond() {
  if (++solves < 2) return 1;  // the first bracket is not solved
  volatile long double zero = 0;
  volatile long double x = 1 / zero;
  return static_cast<int16>(x);
}

using CalcassDeathTest = CalcassTest;

TEST_F(CalcassDeathTest, StopWhileSolvingNamesTheExperimentAndBracket) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setupxpphases(6);
  six(8, 600, 8, 660, false);
  EXPECT_EXIT(
      {
        enablefptraps();
        calcass(6, 2, false, trapsatsecond);
        std::exit(0);
      },
      ::testing::ExitedWithCode(200),
      "^while solving the equilibrium of experiment 6 at P = 8 kbar, T = 933 K\nRuntime error 200\n$");
}
}  // namespace

}  // namespace pg::lsqtest
