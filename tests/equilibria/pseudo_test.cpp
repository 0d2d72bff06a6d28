// Pseudosection bookkeeping: the proportions of the phases that make each
// bulk of the range with the phase compositions of the point held fixed,
// for a divariant assemblage and, on both sides of its reaction, for a
// univariant one; the cases that write nothing or stop.
//
// Expected values: at y = 0.3, z = 0.002 the composition of ss per formula
// is SiO2 s = y + z = 0.302, MgO m = 1 + y - z = 1.298 (1.6 oxides), and
// G(ss) = sum p_k (G_k + RT ln p_k) = -1095.648616 kJ at 10 kbar, 873 K.
// A step solves f = a c_ss + b c_other on the SiO2 fraction of one oxide
// (ss 0.18875, pa 1/3, qz 1); G of the rock = a G(ss)/1.6 + b G(other)/n.
#include "tests/equilibria/gm_fixture.hpp"

namespace pg::eqtest {
namespace {

class Pseudo : public GMTest {
 protected:
  void SetUp() override {
    GMTest::SetUp();
    ASSERT_EQ(gmsetup("which ss pa pb qz\npseudosection yes\nsetvariance yes 2\nsetmodeiso no\n"
                      "setTwindow yes 600 600\nsetPwindow yes 10 10\nsetbulk yes 26 74\n"),
              "no stop");
    console();
    out_ = channel(2).size();
    log_ = channel(3).size();
  }
  // The assemblage laid out at y, z with its activities.
  void at(const bemvector& phases) {
    makecrossrefs(phases);
    rankdeficit = 0;
    eqtab.xvec[3] = 0.3L;
    eqtab.xvec[4] = 0.002L;
    emvector dP, dT;
    static dRTlnadxtype dx;
    calca(eqtab.xvec, false, false, 10, 873, dP, dT, dx);
  }
  std::string newout() { return channel(2).substr(out_); }
  std::string newlog() { return channel(3).substr(log_); }
  static constexpr int QZ4 = 4;  // qz is the fourth phase here
  std::size_t out_ = 0, log_ = 0;
  assemblagereactiontype none_;
  testutil::keep<decltype(xsd), decltype(xcov)> sdkeep_{xsd, xcov};
};

TEST_F(Pseudo, DivariantAlongABulkRange) {
  // Steps 16/84, 24.5/75.5, 33/67: the first needs a negative pa
  // (-0.19885) and writes nothing; then ss 0.610951, pa 0.389049 with G
  // -705.13204, and ss 0.0230548, pa 0.976945 with G -735.88564.
  const bemvector ph = phaseset({SS, PA});
  at(ph);
  calcset.nbulks = 3;
  bulk1[1] = 16;
  bulk1[2] = 84;
  bulk2[1] = 33;
  bulk2[2] = 67;
  const pseudoresult r = makepseudo(ph, none_, 10, 873);
  EXPECT_TRUE(r.found);
  EXPECT_FALSE(r.twosided);  // one rock: its modes are the point's own
  EXPECT_EQ(newout(),
            "\nmode            ss        pa          G\n"
            " 0.50000    0.6110    0.3890 -705.13204\n"
            " 1.00000   0.02305    0.9769 -735.88564\n");
  // The modes of the last step stay for the writers of the point.
  EXPECT_EQ(eqtab.nmode, 2);
  EXPECT_NEAR(xsol[eqtab.nx + 1], 0.023054755L, 1e-8);
  EXPECT_NEAR(xsol[eqtab.nx + 2], 0.976945245L, 1e-8);
}

TEST_F(Pseudo, CasesThatWriteNothingOrStop) {
  // No bulk at all: the combination has proportions that sum to nothing,
  // so the step fails; four phases in two components are invariant; ss
  // alone is trivariant.
  at(phaseset({SS, PA}));
  calcset.nbulks = 1;
  bulk1[1] = bulk1[2] = 0;
  EXPECT_FALSE(makepseudo(phaseset({SS, PA}), none_, 10, 873).found);
  bulk1[1] = 26;
  bulk1[2] = 74;
  at(phaseset({SS, PA, PB, QZ4}));
  EXPECT_FALSE(makepseudo(phaseset({SS, PA, PB, QZ4}), none_, 10, 873).found);
  EXPECT_EQ(newout(), "");
  at(phaseset({SS}));
  EXPECT_EQ(stopwhat([&] { makepseudo(phaseset({SS}), none_, 10, 873); }), "makepseudo : bogus trivariant call");
}

TEST_F(Pseudo, UnivariantOnBothSidesOfItsReaction) {
  // ss = 0.649 pa - 0.347 qz (alpha = m/2, beta = s - m/2): one positive
  // coefficient against two, so the signs turn (ss +, pa -, qz +). Side
  // one leaves pa out: ss 0.912173, qz 0.087827, G -705.81146; side two
  // leaves ss out (pa, qz would need qz < 0) and then qz: pa 0.492795,
  // ss 0.507205, G -710.55914.
  const bemvector ph = phaseset({SS, PA, QZ4});
  at(ph);
  calcset.nbulks = 1;
  calcset.printbulkinfo = yes;
  assemblagereactiontype rx;
  rx.n = 3;
  rx.names[1] = "ss";
  rx.names[2] = "pa";
  rx.names[3] = "qz";
  rx.coef[1] = -1;
  rx.coef[2] = 0.649L;
  rx.coef[3] = -0.347L;
  const pseudoresult r = makepseudo(ph, rx, 10, 873);
  EXPECT_TRUE(r.found);
  EXPECT_TRUE(r.twosided);  // two rocks, so no modes of the point's own
  const std::string lines =
      "\n    mode      ss      pa      qz          G\n"
      "         0.91217         0.08783 -705.81146\n"
      "         0.50720 0.49280         -710.55914\n";
  EXPECT_EQ(console(), lines);
  EXPECT_EQ(newout(), lines);
  // With bulk information the lines stay out of the log, which has the
  // rbi lines of both sides instead.
  const std::string log = newlog();
  EXPECT_EQ(log.find("0.91217         0.08783"), std::string::npos);
  EXPECT_NE(log.find("\n%              ss        pa        qz\nrbi yes  0.912173         0  0.087827\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\n         0.507205  0.492795         0  %  YOU make linear combination...\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("\nrbi      1.000000         0    % qz\n"), std::string::npos) << log;
}

TEST_F(Pseudo, UncertaintyOfTheProportions) {
  // a_pa(y, z) = (0.26 - c)/(1/3 - c), c = (y + z)/(1 + 2y), by steps of
  // 0.005: da/dy = -1.374753, da/dz = -2.240963; with var(y) 1e-2,
  // cov(y, z) 1e-3, var(z) 4e-4: sd^2 = 0.018900 + 0.006162 + 0.002009,
  // sd = 0.16453 for pa and for ss alike. Without a propagated covariance
  // (a singular Jacobian leaves the sd of a free unknown unknown) no sd line.
  const bemvector ph = phaseset({SS, PA});
  at(ph);
  calcset.nbulks = 1;
  calcset.calcsdnle = yes;
  xsd[3] = 0.1L;
  xsd[4] = 0.02L;
  xcov[3][3] = 1e-2L;
  xcov[3][4] = xcov[4][3] = 1e-3L;
  xcov[4][4] = 4e-4L;
  EXPECT_TRUE(makepseudo(ph, none_, 10, 873).found);
  EXPECT_EQ(console(), "\nmode            ss        pa          G\n            0.5072    0.4928 -710.55914\n sd    0.165   0.165\n");
  at(ph);
  xsd[3] = sdunknown;
  EXPECT_TRUE(makepseudo(ph, none_, 10, 873).found);
  EXPECT_EQ(console(), "\nmode            ss        pa          G\n            0.5072    0.4928 -710.55914\n");
}

}  // namespace
}  // namespace pg::eqtest
