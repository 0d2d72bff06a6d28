// The iterations of the refinement on experiments 1 to 5 of the invented
// fixture (12 rows: 6 direct, 2 oxide-calorimetry and 4 experiment rows).
// The expected enthalpies and sd are the weighted least-squares solution of
// those rows worked independently (exact rational arithmetic on the rows of
// the Gibbs energy formulas; tests/lsq/refit_reference.py): sigfit2 =
// 0.0265284871 with 4 degrees of freedom, H = theta, sd = sqrt(sigfit2 C_kk).
#include <cmath>

#include "tests/lsq/lsq_fixture.hpp"

namespace pg::lsqtest {

namespace {

const real refinedH[9] = {0,           -910.803489L,  -1675.406202L, -2592.873081L, -2588.553365L,
                          -2585.657513L, -1503.060138L, -1503.391296L, -1499.848566L};
const real refinedsd[9] = {0, 0.139778L, 0.178989L, 0.222910L, 0.222953L, 0.222979L, 0.201644L, 0.195464L, 0.192479L};

class IterationTest : public RefitTest {
 protected:
  void SetUp() override {
    RefitTest::SetUp();
    reload();
  }
  // The inputs read afresh (the iterations change the end-members in use).
  void reload() {
    ::testing::internal::CaptureStdout();
    const std::string stop = readinputs(xp1to5only);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(stop, "no stop");
    rfp.lsqinfolevel = 1;
  }
  // The iterations with the console open; returns what they wrote on it.
  std::string iterate(int16 answer) {
    outchannels = mconsole;
    ::testing::internal::CaptureStdout();
    refititerations(iterationsasked(answer));
    outchannels = 0;
    return ::testing::internal::GetCapturedStdout();
  }
};

// An answer outside 1..10 is held to it and says so before the iterations;
// one inside runs as typed without a word.
TEST_F(IterationTest, AnswerHeldToOneToTen) {
  const struct {
    int16 answer;
    int lines;
    std::string note;
  } cases[] = {{0, 1, "number of iterations 0 taken as 1 (1 to 10)\n"},
               {-3, 1, "number of iterations -3 taken as 1 (1 to 10)\n"},
               {25, 10, "number of iterations 25 taken as 10 (1 to 10)\n"},
               {1, 1, ""},
               {3, 3, ""},
               {10, 10, ""}};
  // An iteration's line: its number, then the fit ("3: 0.163").
  const auto fitline = [](const std::string& line) {
    const std::size_t colon = line.find(": ");
    return colon != std::string::npos && colon > 0 &&
           line.find_first_not_of("0123456789") == colon && line.substr(colon) == ": 0.163";
  };
  for (const auto& t : cases) {
    reload();
    const std::string out = iterate(t.answer);
    std::istringstream in(out);
    int lines = 0;
    for (std::string line; std::getline(in, line);) lines += fitline(line);
    EXPECT_EQ(lines, t.lines) << t.answer << "\n" << out;
    EXPECT_EQ(out.rfind(t.note + "\n1: 0.163\n", 0), 0u) << t.answer << "\n" << out;
  }
}

TEST_F(IterationTest, LastIterationTakesTheFit) {
  for (int16 n : {1, 2}) {
    reload();
    iterate(n);
    EXPECT_EQ(lsq.nrows, 12);
    EXPECT_NEAR(lsq.sigfit2, 0.0265284871L, 1e-10L) << n;
    for (int16 k = 1; k <= 8; ++k) {
      const tdrec& t = lsq.tda[k];
      EXPECT_EQ(t.enthalpy, lsq.theta[k]) << t.name;
      EXPECT_EQ(t.sdh, std::sqrt(lsq.sigfit2 * lsq.xx[k][k])) << t.name;
      EXPECT_NEAR(t.enthalpy, refinedH[k], 1e-6L) << n << " " << t.name;
      EXPECT_NEAR(t.sdh, refinedsd[k], 1e-6L) << n << " " << t.name;
    }
  }
}

TEST_F(IterationTest, EarlierUpdateKeepsCalorimetry) {
  assemble(1);
  qr();
  lsq.tda[3].sdhread = 0;  // ky as if read with sd 0
  updateendmembers(false);
  // q, calorimetric: as read (the words of the end-member file, each to
  // the last digit of the value it converts to)
  auto asread = [](const char* word) {
    real x = 0;
    std::string m;
    EXPECT_TRUE(word2real(word, x, m)) << word;
    return x;
  };
  EXPECT_EQ(lsq.tda[1].enthalpy, asread("-910.80"));
  EXPECT_EQ(lsq.tda[1].sdh, asread("0.90"));
  // sill, read with sd 100: the fit and sqrt(C_kk) unscaled, 1.369013 independently
  EXPECT_EQ(lsq.tda[5].enthalpy, lsq.theta[5]);
  EXPECT_NEAR(lsq.tda[5].sdh, 1.369013L, 1e-6L);
  // an sd read below 0.0001 is held at 0.0001
  EXPECT_EQ(lsq.tda[3].sdh, 0.0001L);
  EXPECT_EQ(lsq.tda[3].enthalpy, asread("-2592.90"));
}

}  // namespace

}  // namespace pg::lsqtest
