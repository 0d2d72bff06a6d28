// The phases of one experiment in the working records, and their activities
// at its brackets.
#include "tests/lsq/lsq_fixture.hpp"
#include "equilibria/equilibria.hpp"
#include "thermo/activity.hpp"
#include "thermo/phaserec.hpp"

namespace pg::lsqtest {

namespace {

class XpPhasesTest : public RefitTest {
 protected:
  std::string read(const std::string& xp, const std::string& ax = axA) {
    ::testing::internal::CaptureStdout();
    const std::string stop = readinputs(xp, emA, ax);
    ::testing::internal::GetCapturedStdout();
    return stop;
  }
};

TEST_F(XpPhasesTest, EquilibriumExperimentInTheWorkingRecords) {
  ASSERT_EQ(read(xpA), "no stop");
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) cov[i][j] = i + 2 * j;  // left over from another calculation
  ASSERT_EQ(stopwhat([] { setupxpphases(6); }), "no stop");
  EXPECT_EQ(cmode, refitcalc);  // restored
  EXPECT_EQ(nss, 1);
  EXPECT_EQ(npure, 1);
  EXPECT_EQ(nph, 2);
  EXPECT_EQ(rl.nem, 3);
  EXPECT_EQ(prec1[1].name, "pp");
  EXPECT_EQ(prec1[1].nend, 2);
  EXPECT_EQ(prec0[1].name, "pc");
  EXPECT_EQ(prec0[1].a, 1);
  const char* names[] = {"", "pa", "pb", "pc"};
  const real h[] = {0, -1503.00L, -1503.30L, -1500.00L};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(rl.emname[k], names[k]);
    EXPECT_NEAR(td[k][tdenthalpy], h[k], 1e-12L);
    EXPECT_EQ(nelem[k], 3);
    EXPECT_NEAR(natoms[k], 5, 1e-15L);
    EXPECT_EQ(rl.act[k], 1);
  }
  EXPECT_NEAR(td[3][tdentropy], 0.080L, 1e-15L);
  EXPECT_NEAR(td[2][tdvolume], 2.98L, 1e-15L);
  EXPECT_NEAR(prec1[1].em[2].tdv[tdenthalpy], -1503.30L, 1e-12L);  // the phase records' rows
  EXPECT_NEAR(prec0[1].tdv[tdvolume], 2.95L, 1e-15L);
  EXPECT_EQ(rl.ncomp, 2);  // MgSiO3 as MgO + SiO2
  EXPECT_EQ(prec1[1].em[1].covrow[3], 0);  // no covariance among the run's end-members
  EXPECT_EQ(cov[2][3], 0);
}

TEST_F(XpPhasesTest, ActivitiesAtABracketGoToEveryReactionOfTheEquilibrium) {
  ASSERT_EQ(read(xpA), "no stop");
  setupxpphases(6);
  lsq.xp[6].br[2].xyz[1] = 0.574927L;
  calcaxp(6, 2);
  // ideal one-site model: a(pa) = 1 - x, a(pb) = x; pc pure
  for (int16 s : {6, 7}) {
    const brrec& b = lsq.xp[s].br[2];
    EXPECT_NEAR(b.a[1], 0.425073L, 1e-15L) << s;
    EXPECT_NEAR(b.a[2], 0.574927L, 1e-15L) << s;
    EXPECT_EQ(b.a[3], 1) << s;
  }
  EXPECT_EQ(curt, 660 + 273);
  EXPECT_EQ(curp, 8);
  EXPECT_EQ(lsq.xp[7].br[1].a[1], -1);  // the other bracket is left alone
}

// pp2 of pa and pm, pm made from pc (not in the end-member file): the
// experiment's list holds pa, pm and pc as the constituent of pm.
const std::string axmade =
    "pp2 2\n x(pp2) 0.5\n p(pa) 1 1 1 1 -1 x\n p(pm) 1 1 0 1 1 x\n ideal\n 2\n"
    " xA 1 1 1 1 -1 x\n xB 1 1 0 1 1 x\n pa 1 1 xA 1\n pm 1 1 xB 1 make 1 pc 1\n*\n";
const std::string xpmade = oxcalA +
                           "1 pp2 univariant\n1 1.0 made\npa pc\n-1 1\n"
                           "0 8.0 600 0 0.3\n1 8.0 660 0 1.0\n-1\n0\n";

TEST_F(XpPhasesTest, ConstituentOfAMadeEndMember) {
  ASSERT_EQ(read(xpmade, axmade), "no stop");
  const xprec& e = lsq.xp[1];
  ASSERT_EQ(e.nlist, 3);
  EXPECT_EQ(e.kind[3], emkind::dependent);
  EXPECT_EQ(e.emname[3], "pc");
  EXPECT_EQ(e.emidx[2], 0);  // pm has no entry of its own
  EXPECT_EQ(e.emem[3], 2);
  setupxpphases(1);
  EXPECT_EQ(rl.emname[2], "###");
  EXPECT_EQ(prec0[1].name, "pc");
  EXPECT_EQ(prec0[1].a, 0);  // a dependent end-member is no phase of the equilibrium
  // a(pc) = a(pm)^(d/c) with c/d = 1: x
  calcaxp(1, 1);
  EXPECT_NEAR(e.br[1].a[3], 0.3L, 1e-15L);
  EXPECT_NEAR(e.br[1].a[1], 0.7L, 1e-15L);
  // a(pm) = 1 at x = 1 is not strictly between 0 and 1
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(stopof([] { calcaxp(1, 2); }), "calca : messed up make a");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("dependent end-member activity not between 0 and 1\n    pc   pp2    pm    pc; mult =     1.00;"
                     " a(pm) =     1.0000; giving a(pc) =     1.0000\n"),
            std::string::npos)
      << out;
  // a made end-member without data of its own cannot be in a reaction
  EXPECT_EQ(read(edit(xpmade, "pa pc\n", "pa pm\n"), axmade),
            "readrc : pm has no entry in the end-member file and cannot be in a reaction");
}

// Formulae written to four decimals: pE is a q-th of pF (Mg Al3, or Mg2SiO4),
// its amounts rounded to four decimals, and the reaction line q pE = pF. An
// amount that is a fraction rounded to its decimals stands for it (0.0769
// 1/13, 0.0714 1/14: q up to 100 at four decimals), so that the composition
// matrix holds pF = q pE exactly and the experiment's equilibrium is solved.
const std::string emfour =
    "6\nfour-decimal formulae\n"
    "sA X\n1 1 10 2 0\n1 3\n-910.00 1.0 1\n0.0410 0\n2.270\n0 0 0 0\n0\n0 0 0\n-----\n"
    "sB X\n1 1 10 2 0\n1 3\n-905.00 1.0 1\n0.0450 0\n2.200\n0 0 0 0\n0\n0 0 0\n-----\n"
    "pE X\nPE\n1 3\n-500.00 1.0 1\n0.0500 0\n2.000\n0 0 0 0\n0\n0 0 0\n-----\n"
    "pF X\nPF\n1 3\n-1520.00 1.0 1\n0.1200 0\n5.500\n0 0 0 0\n0\n0 0 0\n-----\n*\n";
const std::string axfour =
    "ss 2\n x(ss) 0.5\n p(sA) 1 1 1 1 -1 x\n p(sB) 1 1 0 1 1 x\n ideal\n 2\n"
    " x1 1 1 1 1 -1 x\n x2 1 1 0 1 1 x\n sA 1 1 x1 1\n sB 1 1 x2 1\n*\n";

TEST_F(XpPhasesTest, FormulaeWrittenToFourDecimals) {
  const char* mgal = "5 1 3 3 0";
  const char* fo = "5 2 1 1 10 4 0";
  struct row {
    const char *pE, *pF;  // their composition lines
    int q;
  } rows[] = {
      {"5 0.3333 3 1 0", mgal, 3},   {"5 0.1667 3 0.5 0", mgal, 6},
      {"5 0.1429 3 0.4286 0", mgal, 7}, {"5 0.2857 1 0.1429 10 0.5714 0", fo, 7},
      {"5 0.0833 3 0.25 0", mgal, 12}, {"5 0.0769 3 0.2308 0", mgal, 13},
      {"5 0.1429 1 0.0714 10 0.2857 0", fo, 14},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.pE);
    const std::string xp = "0\n1 ss pE pF univariant\n1 1 lines\npE pF\n-" + std::to_string(r.q) +
                           " 1\n0 10 600 0 0.4\n1 10 700 0 0.45\n-1\n0\n";
    ::testing::internal::CaptureStdout();
    const std::string read = readinputs(xp, edit(edit(emfour, "PE", r.pE), "PF", r.pF), axfour);
    ::testing::internal::CaptureStderr();
    std::string stop = stopof([] { setupxpphases(1); });
    // run order: sA, sB of ss, then pE, pF
    int16 off = 0;  // components where pF is not q pE
    for (int i = 1; i <= rl.ncomp; ++i) off = static_cast<int16>(off + (r.q * c[i][3] != c[i][4]));
    if (stop == "no stop") stop = stopof([] { calcass(1, 2, false); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(read, "no stop");
    EXPECT_EQ(stop, "no stop");
    EXPECT_EQ(err, "");
    EXPECT_EQ(off, 0);
    EXPECT_EQ(rl.nreact, 2);  // sA = sB and q pE = pF: univariant with x(ss), as the word says
  }
}

// An amount taken as written that the composition matrix cannot hold stops
// the run naming the end-member, the file, the line and the amount (pE's
// formula on line 24 of ds-emr.txt, pF's on 34): Mg 0.1234567 is
// 1234567/10^7 (no fraction of denominator up to sqrt(10^7) = 3162 lies
// within 5e-8 of it; 10/81 is 9e-8 away), a divisor of 10^7 for MgO; Mg
// 0.12345 is 2469/20000, whose divisor makes pF's Mg 2 40000.
TEST_F(XpPhasesTest, FormulaeTheMatrixCannotHold) {
  struct row {
    const char *pE, *pF, *stop;
  } rows[] = {
      {"5 0.1234567 3 3 0", "5 1 3 3 0",
       "makeoxides : composition too large for the composition matrix: pE (ds-emr.txt line 24: Mg 0.1234567 is "
       "1234567/10000000): the divisor of MgO would be 10000000, beyond 32767"},
      {"5 0.12345 3 3 0", "5 2 3 3 0",
       "makeoxides : composition too large for the composition matrix: pF (ds-emr.txt line 34: Mg 2): MgO 40000 "
       "over its divisor 20000, beyond 32767; the divisor from pE (ds-emr.txt line 24: Mg 0.12345 is 2469/20000)"},
  };
  const std::string xp = "0\n1 ss pE pF univariant\n1 1 lines\nsA sB\n-1 1\n0 10 600 0 0.4\n1 10 700 0 0.45\n-1\n0\n";
  for (const row& r : rows) {
    ::testing::internal::CaptureStdout();
    const std::string read = readinputs(xp, edit(edit(emfour, "PE", r.pE), "PF", r.pF), axfour);
    const std::string stop = stopof([] { setupxpphases(1); });
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(read, "no stop");
    EXPECT_EQ(stop, r.stop);
  }
}

// ox, the ordered pyroxene of the state-of-order tests: a symmetric solution of
// en, fs and od (made of half en and half fs, DQF -4 + 0.01P) on x(ox) and the
// order variable Q(ox); en and fs with H, S and V only. Its equilibrium Q at
// x = 0.4 and 8 kbar, the minimum of
//   G(Q) = sum p_i G_i + RT sum over M1, M2 of (xMg ln xMg + xFe ln xFe)
//          + 6 p_en p_fs + 4 p_en p_od + 4 p_fs p_od,
// found by golden-section search: 0.137523 at 873 K, 0.104814 at 1073 K.
// The experiment's reaction is en = cen, a pure polymorph of en.
const std::string emox =
    "6\nordered pyroxene\n"
    "en MgSiO3\n5 2.0 1 2.0 10 6.0 0\n1 10\n-3090.0 2.0 1\n0.1320 0.0005\n6.26\n0 0 0 0\n0\n0 0 0\n-----\n"
    "fs FeSiO3\n4 2.0 1 2.0 10 6.0 0\n1 10\n-2378.0 2.0 1\n0.1890 0.0005\n6.59\n0 0 0 0\n0\n0 0 0\n-----\n"
    "cen MgSiO3\n5 2.0 1 2.0 10 6.0 0\n1 10\n-3091.0 2.0 1\n0.1300 0.0005\n6.25\n0 0 0 0\n0\n0 0 0\n-----\n*\n";
const std::string axox =
    "ox 3\nx(ox) 0.4 range 0 1\nQ(ox) 0.1 range -1 1 isQ\np(en) 1 1 1 2 -1 x -1 Q\np(fs) 1 1 0 2 1 x -1 Q\n"
    "p(od) 1 1 0 1 2 Q\nsf\nW(en,fs) 6 0 0\nW(en,od) 4 0 0\nW(fs,od) 4 0 0\n4\nxMgM1 1 1 1 2 -1 x 1 Q\n"
    "xFeM1 1 1 0 2 1 x -1 Q\nxMgM2 1 1 1 2 -1 x -1 Q\nxFeM2 1 1 0 2 1 x 1 Q\nen 1 2 xMgM1 1 xMgM2 1\n"
    "fs 1 2 xFeM1 1 xFeM2 1\nod 1 2 xMgM1 1 xFeM2 1 make 2 en 1/2 fs 1/2 DQF -4 0 0.01\n*\n";
const std::string xpox =
    "0\n1 ox cen univariant\n1 1.0 ox order\nen cen\n-1 1\n0 8.0 600 0 0.4 0.1\n1 8.0 800 0 0.4 0.1\n-1\n0\n";

TEST_F(XpPhasesTest, StateOfOrderSolvedAtEachBracket) {
  ::testing::internal::CaptureStdout();
  const std::string stop = readinputs(xpox, emox, axox);
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(stop, "no stop");
  setupxpphases(1);
  const real Q[] = {0, 0.137523L, 0.104814L};
  for (int16 br = 1; br <= 2; ++br) {
    ASSERT_EQ(stopwhat([br] { calcaxp(1, br); }), "no stop");
    const brrec& b = lsq.xp[1].br[br];
    EXPECT_EQ(b.xyz[1], 0.4L);
    EXPECT_NEAR(b.xyz[2], Q[br], 1e-6L) << br;
    // ideal part of a(en) = xMgM1 xMgM2 = (0.6 + Q)(0.6 - Q), times its non-ideal factor
    EXPECT_GT(b.a[1], 0);
    EXPECT_LT(b.a[1], (0.6L + Q[br]) * (0.6L - Q[br]) * 2);
  }
}

}  // namespace

}  // namespace pg::lsqtest
