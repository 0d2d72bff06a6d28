// The refined dataset and end-member file: their layouts, what the dataset
// reader makes of the dataset, and the write that leaves an older file
// untouched when it fails.
#include <sys/resource.h>

#include <algorithm>

#include <csignal>
#include <cmath>
#include <sstream>
#include <vector>

#include "tests/lsq/lsq_fixture.hpp"

namespace pg::lsqtest {

namespace {

// A composition pair of an end-member record as the reader makes it of the
// amount written `word`.
emcomppair pairof(int16 code, std::string_view word) {
  emcomppair p{};
  p.code = code;
  EXPECT_TRUE(textreader::parsereal(word, p.amount)) << word;
  p.word.set(word);
  p.exact = simplefraction(word);
  return p;
}

std::vector<std::string> linesof(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) v.push_back(line);
  return v;
}

std::string readall(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Files of the working folder other than the inputs of the fixture.
std::vector<std::string> folderfiles() {
  std::vector<std::string> v;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
    v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

class WriterTest : public RefitTest {
 protected:
  void SetUp() override {
    RefitTest::SetUp();
    scriptsuffix = "6r";
    datestamp = "9.05 on Mon 1 Jun,2026";
  }
  void TearDown() override {
    dsfile.close();
    RefitTest::TearDown();
  }
  // n plain entries named e1, e2, ...: H -1000 k, S 0.05, V 2.5, one pair (1, 1.0),
  // the new form; C = 0.01 on the diagonal, sigfit2 1.
  void entries(int16 n, int16 mode = 6) {
    dsmode = mode;
    lsq.ntda = n;
    lsq.sigfit2 = 1;
    for (int16 k = 1; k <= n; ++k) {
      tdrec& t = lsq.tda[k];
      t = tdrec{};
      t.name = "e" + std::to_string(k);
      dsname[k] = t.name;
      t.formula = "SiO2";
      t.actpower = 1;
      t.natoms = 1;
      t.npairs = 1;
      t.comp[1] = pairof(1, "1");
      t.enthalpy = t.hread = lsq.theta[k] = -1000.0L * k;
      t.sdh = t.sdhread = 1;
      t.extracode = 1;
      t.entropy = 0.05L;
      t.sds = 0.0005L;
      t.volume = 2.5L;
      t.smax = t.vmax = -1;
      t.sffac = 1;
      for (int16 j = 1; j <= n; ++j) lsq.xx[k][j] = j == k ? 0.01L : 0;
    }
  }
  std::string dataset() {
    writeds();
    return readall("pg-ds6r.txt");
  }
  testutil::keep<decltype(scriptsuffix), decltype(datestamp), decltype(prefs)> keepw_{scriptsuffix, datestamp,
                                                                                      prefs};
};

TEST_F(WriterTest, CleanComment) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"%note", "ote"},      {"{old value}", "old value"}, {"x", ""},   {" x", "x"},
               {" % H q", "H q"},     {" {open", "open"},           {"", ""},    {"   ", ""},
               {"  plain words ", "plain words"}};
  for (const auto& c : cases) EXPECT_EQ(cleancomment(c.in), c.out) << "\"" << c.in << "\"";
}

TEST_F(WriterTest, HeadLinesAndEntryLinesByFormatCode) {
  // code 0 is written as 1; codes -1 and below have no code line and two lines an entry
  const struct {
    int16 mode;
    const char* third;
    int lines;  // in the whole file: 2 head (+ code), entries, empty, covariance, empty, description
  } cases[] = {{6, "6", 3 + 8 + 4}, {2, "2", 3 + 8 + 4}, {0, "1", 3 + 8 + 4}, {-1, nullptr, 2 + 4 + 4}, {-2, nullptr, 2 + 4 + 4}};
  for (const auto& c : cases) {
    entries(2, c.mode);
    const std::vector<std::string> v = linesof(dataset());
    ASSERT_EQ(static_cast<int>(v.size()), c.lines) << c.mode;
    EXPECT_EQ(v[0], "   2    don't fiddle with the numbers: you'll BREAK the dataset...");
    EXPECT_EQ(v[1], "  ");
    if (c.third) {
      EXPECT_EQ(v[2], c.third);
      EXPECT_EQ(v[3], "      e1   1  1   1.0000  0");
      EXPECT_EQ(v[4], "         -1000.00   0.05000   2.5000");
    } else {
      EXPECT_EQ(v[2], "      e1   1  1   1.0000  0         -1000.00   0.05000   2.5000") << c.mode;
    }
  }
}

TEST_F(WriterTest, ExtraTermsNamesAndLiquids) {
  entries(4);
  lsq.tda[1].name = dsname[1] = "abcdefgh";   // 8 characters: no leading blank
  lsq.tda[2].name = dsname[2] = "na+";        // an ion with aqcp 0
  lsq.tda[3].smax = 0.005L;                   // Landau wins over aqcp
  lsq.tda[3].landaut = 850;
  lsq.tda[3].vmax = 0.119L;
  lsq.tda[3].aqcp = 0.5L;
  lsq.tda[4].name = dsname[4] = "qL";         // a liquid gets dK/dT even when 0
  lsq.tda[1].dkappa0dt = -0.001L;             // another end-member only when negative
  lsq.tda[2].kappa0 = 1000;
  const std::vector<std::string> v = linesof(dataset());
  EXPECT_EQ(v[3].substr(0, 12), "abcdefgh   1");
  // D: alpha0 r(18,7), kappa0, K' r(9,2), K'' r(11,5), [dK/dT r(11,5)], code and values
  const std::string eos0 = "         0.0000000     0.00     0.00    0.00000";
  EXPECT_EQ(v[6], eos0 + "   -0.00100    0");
  EXPECT_EQ(v[10], "         0.0000000  1000.00     0.00    0.00000   -1  0.0000");
  EXPECT_EQ(v[14], eos0 + "    1    850   0.00500    0.1190");
  EXPECT_EQ(v[18], eos0 + "    0.00000    0");
}

TEST_F(WriterTest, CovarianceBlock) {
  // sigfit2 C in the width its size at 4 decimals needs (one more when negative):
  // 0.00004 -> " 0"; -0.5 -> 8; 9.99996 rounds to 10 -> 9; 123456.7 -> 16; 1 -> 8; -0.00004 -> " 0"
  entries(3);
  for (int16 k = 1; k <= 3; ++k) lsq.tda[k].volume = 2.4L;
  const real c[3][3] = {{0.00004L, -0.5L, 9.99996L}, {-0.5L, 123456.7L, 1}, {9.99996L, 1, -0.00004L}};
  lsq.sigfit2 = 1.234L * 1.234L;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) lsq.xx[i + 1][j + 1] = c[i][j] / lsq.sigfit2;
  std::vector<std::string> v = linesof(dataset());
  ASSERT_EQ(v.size(), 3u + 12u + 4u);
  EXPECT_EQ(v[15], "");
  // s = -(1/3) sum (H - 1000 S + 5 V)/10000 = -(1/3)(-6000 - 150 + 36)/10000 = 0.2038
  EXPECT_EQ(v[16], "  0.2038 0 -0.5000  10.0000     123456.7000  1.0000 0");
  EXPECT_EQ(v[17], "");
  EXPECT_EQ(v[18], "pg-ds6r.txt produced at 9.05 on Mon 1 Jun,2026 (sigfit =  1.234)");

  // 16 entries, every value 0: a new line once a line holds more than 120
  // characters, the scale value not counted: 61, 61 and 14 of the 136 values
  entries(16);
  for (int16 k = 1; k <= 16; ++k) lsq.tda[k].volume = 2.4L;
  lsq.sigfit2 = 0;
  v = linesof(dataset());
  ASSERT_EQ(v.size(), 3u + 64u + 1u + 3u + 2u);
  std::string zeros;
  for (int k = 0; k < 61; ++k) zeros += " 0";
  // s = (136000 + 16 x 38)/10000/16 = 0.8538
  EXPECT_EQ(v[68], "  0.8538" + zeros);
  EXPECT_EQ(v[69], zeros);
  EXPECT_EQ(v[70], zeros.substr(0, 28));
}

// The dataset reader takes at most 8 characters of a name and no negative
// composition code: such an entry stops the writer before it makes its file.
TEST_F(WriterTest, EntriesTheReaderCannotTake) {
  write("pg-ds6r.txt", "older\n");
  entries(2);
  lsq.tda[2].name = dsname[2] = "abcdefghi";
  EXPECT_EQ(stopof([] { writeds(); }), "writeds : abcdefghi cannot be written to the dataset");
  entries(2);
  lsq.tda[1].npairs = 2;
  lsq.tda[1].comp[2] = pairof(-1, "0.5");
  EXPECT_EQ(stopof([] { writeds(); }), "writeds : e1 cannot be written to the dataset");
  EXPECT_EQ(readall("pg-ds6r.txt"), "older\n");
}

// A dataset of format code 1 holds dK/dT relative to kappa and the reader
// multiplies by kappa: kappa 1000 and -0.00015 read back as -0.15 kbar/K.
TEST_F(WriterTest, FormOneDkDtReadsBack) {
  entries(1, 1);
  tdrec& t = lsq.tda[1];
  t.alpha1 = 3.0e-5L;
  t.alpha2 = 10;
  t.kappa = 1000;
  t.kappaprime = 4;
  t.dkappadT = -0.00015L;
  const std::vector<std::string> v = linesof(dataset());
  // alpha1 r(18,7), alpha2 r(10,3), kappa and K' r(9,2), a blank and dK/dT itself r(11,8)
  EXPECT_EQ(v[6], "         0.0000300    10.000  1000.00     4.00 -0.00015000    0");
  prefs.dataset = "6r";
  readthermo(1);
  rl.nem = 1;
  rl.emname[1] = "e1";
  readthermo(3);
  EXPECT_NEAR(td[1][tddkappadT], -0.15L, 1e-15L);
  EXPECT_NEAR(td[1][tdkappa], 1000, 1e-15L);
}

// The refinement of experiments 1 to 5 (two iterations) read back by the
// dataset reader: H to 2 decimals, the other values as in the end-member
// file, the covariances as written through single precision.
TEST_F(WriterTest, RefinedDatasetReadsBack) {
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(readinputs(xp1to5only), "no stop");
  rfp.lsqinfolevel = 1;
  refititerations(2);
  refitresults();
  ::testing::internal::GetCapturedStdout();
  prefs.dataset = "6r";
  readthermo(1);
  EXPECT_EQ(nemds, 8);
  EXPECT_EQ(dsmode, 6);
  EXPECT_EQ(dsinfo.substr(0, 24), "pg-ds6r.txt produced at ");
  const char* names[] = {"q", "cor", "ky", "and", "sill", "pa", "pb", "pc"};
  rl.nem = 8;
  for (int16 k = 1; k <= 8; ++k) rl.emname[k] = names[k - 1];
  readthermo(2);
  readthermo(3);
  // refined H to 2 decimals (independent values of the fit), and what ds-emr.txt holds
  const real H[] = {0, -910.80L, -1675.41L, -2592.87L, -2588.55L, -2585.66L, -1503.06L, -1503.39L, -1499.85L};
  const real S[] = {0, 0.04150L, 0.05090L, 0.08320L, 0.09220L, 0.09560L, 0.070L, 0.072L, 0.080L};
  const real V[] = {0, 2.27L, 2.558L, 4.414L, 5.153L, 4.986L, 3.00L, 2.98L, 2.95L};
  const real alpha0[] = {0, 6.5e-6L, 1.8e-5L, 1.9e-5L, 1.5e-5L, 1.1e-5L, 0, 0, 0};
  for (int16 k = 1; k <= 8; ++k) {
    EXPECT_NEAR(td[k][tdenthalpy], H[k], 1e-12L) << names[k - 1];
    EXPECT_NEAR(td[k][tdentropy], S[k], 1e-15L) << names[k - 1];
    EXPECT_NEAR(td[k][tdvolume], V[k], 1e-15L) << names[k - 1];
    EXPECT_NEAR(td[k][tdalpha0], alpha0[k], 1e-19L) << names[k - 1];
  }
  const real ky[] = {0.28L, -7.0e-6L, -2000, -2.3L, 1.9e-5L, 1600, 4.00L, -0.0025L};
  for (int p = 0; p < 8; ++p) EXPECT_NEAR(td[3][tdcpa + p], ky[p], 1e-15L) << p;
  EXPECT_EQ(td[1][tdlandaut], 850);
  EXPECT_NEAR(td[1][tdsmax], 0.005L, 1e-18L);
  EXPECT_NEAR(td[1][tdvmax], 0.119L, 1e-18L);
  EXPECT_EQ(td[2][tdsmax], -1);
  // the covariance as written (sigfit2 C to 4 decimals), through single precision
  auto f = [](double v) { return static_cast<real>(static_cast<float>(v)); };
  EXPECT_EQ(cov[1][1], f(0.0195));
  EXPECT_EQ(cov[1][2], f(-0.0035));
  EXPECT_EQ(cov[2][1], f(-0.0035));
  EXPECT_EQ(cov[1][7], 0);
  EXPECT_EQ(cov[8][8], f(0.0370));
}

// The write fails part-way (the file may not grow past 1500 bytes, as on a
// full disk): the older dataset stays as it was and no temporary file is left;
// the run ends with the write-error report. A folder in the way is not replaced.
TEST_F(WriterTest, FailedWriteLeavesTheOlderFile) {
  entries(40);
  const std::string older = "   2    an older dataset\n  \n6\n";
  write("pg-ds6r.txt", older);
  const std::vector<std::string> before = folderfiles();
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1500;
  void (*oldhandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string stop = stopof([] { writeds(); });
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldhandler);
  EXPECT_EQ(stop, "Runtime error 101");
  EXPECT_EQ(readall("pg-ds6r.txt"), older);
  EXPECT_EQ(folderfiles(), before);

  std::filesystem::remove("pg-ds6r.txt");
  std::filesystem::create_directory("pg-ds6r.txt");
  std::ofstream("pg-ds6r.txt/inside") << "kept";
  const std::vector<std::string> withfolder = folderfiles();
  EXPECT_EQ(stopof([] { writeds(); }), "Runtime error 5");
  EXPECT_TRUE(std::filesystem::is_directory("pg-ds6r.txt"));
  EXPECT_EQ(readall("pg-ds6r.txt/inside"), "kept");
  EXPECT_EQ(folderfiles(), withfolder);

  // and a write that succeeds replaces an older file whole
  std::filesystem::remove_all("pg-ds6r.txt");
  write("pg-ds6r.txt", older + std::string(20000, '#'));
  EXPECT_EQ(dataset().substr(0, 8), "  40    ");
  EXPECT_EQ(readall("pg-ds6r.txt").find('#'), std::string::npos);
}

}  // namespace

}  // namespace pg::lsqtest

namespace pg::lsqtest {

namespace {

// The refined end-member file read back by the end-member reader, after the
// two head lines it expects (the writer writes none): layouts a (codes
// below 2), b (code 2) and c (above 2), with every extra code.
class RefinedEmFileTest : public WriterTest {
 protected:
  tdrec make(const char* name, int16 extracode, real sdread) {
    tdrec t{};
    t.name = name;
    t.formula = "Ab2";
    t.npairs = 2;
    t.comp[1] = pairof(1, "1");
    t.comp[2] = pairof(10, "2.5");
    t.actpower = 1;
    t.natoms = 3;
    t.hread = -100.5L;
    t.sdhread = sdread;
    t.enthalpy = -101.2546L;
    t.extracode = extracode;
    t.entropy = 0.05L;
    t.sds = 0.0005L;
    t.volume = 2.5L;
    t.cpa = 0.1L;
    t.cpb = 1e-5L;
    t.cpc = -500;
    t.cpd = -0.5L;
    t.alpha0 = 2e-5L;
    t.kappa0 = 1000;
    t.kappa0p = 4;
    t.kappa0pp = -0.004L;
    t.alpha1 = 3e-5L;
    t.alpha2 = 10;
    t.alpha3 = 0.5L;
    t.kappa = 900;
    t.kappaprime = 4.5L;
    t.dkappadT = -0.00015L;
    t.smax = t.vmax = -1;
    t.sffac = 1;
    if (extracode == 2) {
      t.landaut = 850;
      t.smax = 0.005L;
      t.vmax = 0.119L;
    } else if (extracode == 4) {
      t.sfdh = 4;
      t.sfdhv = 0.012L;
      t.sfw = 4.5L;
      t.sfwv = 0.008L;
      t.sfn = 1;
      t.sffac = 0.25L;
    } else if (extracode == 3) {
      t.aqcp = 0.5L;
    }
    t.hcomment = " {h}";
    t.scomment = " x";
    t.extracomment = " % ex";
    if (dsmode > 1) {
      t.alphacomment = " al";
      t.kappacomment = " ka";
    }
    return t;
  }
  void load(const std::vector<tdrec>& v) {
    lsq.ntda = static_cast<int16>(v.size());
    for (int16 k = 1; k <= lsq.ntda; ++k) {
      lsq.tda[k] = v[static_cast<std::size_t>(k - 1)];
      dsname[k] = lsq.tda[k].name;
    }
  }
  // writeem, then the end-member reader on the file with the head lines of code `mode`.
  std::vector<tdrec> roundtrip() {
    writeem();
    write("back.txt", wholestring(dsmode) + "\nhead line\n" + readall("ds-emr-i.txt"));
    EXPECT_TRUE(datafile.openread("back.txt"));
    lastfilename = "back.txt";
    ::testing::internal::CaptureStdout();
    readth();
    ::testing::internal::GetCapturedStdout();
    datafile.close();
    return std::vector<tdrec>(lsq.tda + 1, lsq.tda + 1 + lsq.ntda);
  }
};

TEST_F(RefinedEmFileTest, LayoutsReadBack) {
  for (int16 mode : {6, 2, 1, 0, -1}) {
    dsmode = mode;
    std::vector<tdrec> in;
    for (int16 code : {1, 2, 3, 4}) in.push_back(make(("e" + std::to_string(code)).c_str(), code, code == 2 ? 99.5L : 99));
    if (mode > 2) in.push_back(make("qL", 1, 1));
    in.back().dkappa0dt = mode > 2 ? -0.0012L : 0;
    load(in);
    const std::vector<tdrec> out = roundtrip();
    ASSERT_EQ(out.size(), in.size()) << mode;
    for (std::size_t k = 0; k < in.size(); ++k) {
      const tdrec &a = in[k], &b = out[k];
      SCOPED_TRACE(std::to_string(mode) + " " + a.name.str());
      EXPECT_EQ(b.name, a.name);
      EXPECT_EQ(b.formula, a.formula);
      EXPECT_EQ(b.npairs, 2);
      EXPECT_EQ(b.comp[2].code, 10);
      EXPECT_NEAR(b.comp[2].amount, 2.5L, 1e-15L);
      EXPECT_EQ(b.actpower, 1);
      EXPECT_EQ(b.natoms, 3);
      EXPECT_EQ(b.extracode, a.extracode);
      // sd read above 99: the fitted H to 2 decimals and sd 100; else H and sd as read
      EXPECT_NEAR(b.hread, a.sdhread > 99 ? -101.25L : -100.5L, 1e-12L);
      EXPECT_EQ(b.sdhread, a.sdhread > 99 ? 100 : a.sdhread);
      EXPECT_NEAR(b.entropy, a.entropy, 1e-15L);
      EXPECT_NEAR(b.sds, a.sds, 1e-15L);
      EXPECT_NEAR(b.volume, a.volume, 1e-15L);
      EXPECT_NEAR(b.cpb, a.cpb, 1e-18L);
      EXPECT_NEAR(b.cpc, a.cpc, 1e-12L);
      if (mode > 2) {
        EXPECT_NEAR(b.alpha0, a.alpha0, 1e-18L);
        EXPECT_NEAR(b.kappa0pp, a.kappa0pp, 1e-15L);
        EXPECT_NEAR(b.dkappa0dt, a.name == "qL" ? a.dkappa0dt : 0, 1e-15L);
      } else {
        EXPECT_NEAR(b.alpha1, a.alpha1, 1e-18L);
        EXPECT_NEAR(b.alpha2, a.alpha2, 1e-15L);
        EXPECT_NEAR(b.alpha3, mode == 2 ? a.alpha3 : 0, 1e-15L);
        EXPECT_NEAR(b.kappaprime, a.kappaprime, 1e-15L);
        EXPECT_NEAR(b.dkappadT, a.dkappadT, 1e-18L);
      }
      EXPECT_NEAR(b.smax, a.smax, 1e-18L);
      EXPECT_NEAR(b.vmax, a.vmax, 1e-15L);
      EXPECT_EQ(b.landaut, a.landaut);
      EXPECT_NEAR(b.sfwv, a.sfwv, 1e-15L);
      EXPECT_EQ(b.sfn, a.sfn);
      EXPECT_NEAR(b.sffac, a.sffac, 1e-15L);
      EXPECT_NEAR(b.aqcp, a.aqcp, 1e-15L);
      // comments come back as written, "% " and the cleaned text, so they clean the same
      auto clean = [](const lstring& text) { return cleancomment(text.view()); };
      EXPECT_EQ(clean(b.hcomment), "h");
      EXPECT_EQ(clean(b.scomment), "x");
      if (a.extracode != 1 || mode < 2) {
        EXPECT_EQ(clean(b.extracomment), "ex");
      }
      if (mode > 1) {
        EXPECT_EQ(clean(b.alphacomment), "al");
        EXPECT_EQ(clean(b.kappacomment), "ka");
      }
    }
  }
}

// Both refined files write each formula amount as the end-member file had
// it: in the two (dataset: four) decimals of their column where that is the
// same number standing for the same fraction, else the word read after a
// blank, one longer than 20 characters spelled by the 19 digits that make
// its value. What they stand for (written to d decimals: the fraction of
// the smallest q up to sqrt(10^d) within half a unit of the last decimal,
// else the decimal): 0.4995 999/2000 and 0.3340 167/500 (0.50, 0.33 would
// be 1/2 and 1/3); 0.3300 1/3 as 0.33 (the zeros that end an amount count
// no decimal), so 0.33 in the two-decimal column; 0.333333 1/3 (at two
// decimals the same fraction but not the number); 0.12345 2469/20000;
// 0.333999... (27 decimals, taken to 12: 0.334000000000) 167/500.
TEST_F(RefinedEmFileTest, FormulaAmountsAsWritten) {
  dsmode = 6;
  tdrec a = make("e1", 1, 1), b = make("e2", 1, 1);
  a.npairs = b.npairs = 5;
  const char* const wa[] = {"1", "5e-1", "2.50", "0.4995", "0.3340"};
  const char* const wb[] = {"0.3333", "0.3300", "0.333333", "0.12345", "0.333999999999999999999999999"};
  const int16 cb[] = {6, 7, 8, 9, 11};
  for (int16 p = 1; p <= 5; ++p) {
    a.comp[p] = pairof(p, wa[p - 1]);
    b.comp[p] = pairof(cb[p - 1], wb[p - 1]);
  }
  load({a, b});
  writeem();
  const std::vector<std::string> em = linesof(readall("ds-emr-i.txt"));
  EXPECT_EQ(em[1], "   1    1.00    2    0.50    3    2.50    4  0.4995    5  0.3340     0");
  EXPECT_EQ(em[11], "   6  0.3333    7    0.33    8 0.333333    9 0.12345   11 3.339999999999999999e-1     0");
  const std::vector<tdrec> back = roundtrip();
  ASSERT_EQ(back.size(), 2u);
  const std::vector<std::string> ds = linesof(dataset());
  EXPECT_EQ(ds[3], "      e1   1  1   1.0000  2   0.5000  3   2.5000  4   0.4995  5   0.3340  0");
  EXPECT_EQ(ds[7], "      e2   1  6   0.3333  7   0.3300  8 0.333333  9  0.12345 11 3.339999999999999999e-1  0");
  prefs.dataset = "6r";
  readthermo(1);
  rl.nem = 2;
  rl.emname[1] = "e1";
  rl.emname[2] = "e2";
  readthermo(2);
  const fraction want[2][5] = {{{1, 1}, {1, 2}, {5, 2}, {999, 2000}, {167, 500}},
                               {{1, 3}, {1, 3}, {1, 3}, {2469, 20000}, {167, 500}}};
  for (int16 k = 1; k <= 2; ++k)
    for (int16 p = 1; p <= 5; ++p) {
      const emcomppair &in = (k == 1 ? a : b).comp[p], &out = back[static_cast<std::size_t>(k - 1)].comp[p];
      SCOPED_TRACE(std::string(in.word.view()));
      EXPECT_EQ(in.exact, want[k - 1][p - 1]);
      // the end-member file: the same number, standing for the same fraction
      EXPECT_EQ(out.amount, in.amount);
      EXPECT_EQ(out.exact, in.exact);
      // the dataset: the same fraction
      EXPECT_EQ(elsource[k].exact[p], in.exact);
    }
}

TEST_F(RefinedEmFileTest, LayoutLines) {
  // layout c with a Landau line, sd 99 kept as read
  dsmode = 6;
  load({make("xy", 2, 99)});
  writeem();
  EXPECT_EQ(readall("ds-emr-i.txt"),
            "xy      Ab2\n"
            "   1    1.00   10    2.50     0\n"
            "   1   3\n"
            "   -100.50   99.00   2" + std::string(28, ' ') + "% h\n" +
            "   0.05000   0.00050" + std::string(30, ' ') + "% x\n" +
            "    2.5000" + std::string(40, ' ') + "% \n" +
            "   0.1000    0.000010000    -500.0   -0.5000" + std::string(6, ' ') + "% \n" +
            "   0.0000200" + std::string(38, ' ') + "% al\n" +
            "  1000.00  4.00   -0.0040" + std::string(25, ' ') + "% ka\n" +
            "   850  0.00500  0.1190" + std::string(27, ' ') + "% ex\n" +
            "\n*\n");
  // layout a: the Bragg-Williams values on the one line, before the extra comment
  dsmode = -1;
  load({make("abcdefgh", 4, 100)});
  writeem();
  const std::vector<std::string> v = linesof(readall("ds-emr-i.txt"));
  ASSERT_EQ(v.size(), 10u);
  EXPECT_EQ(v[0], "abcdefgh Ab2");
  EXPECT_EQ(v[3], "   -101.25     100   4" + std::string(58, ' ') + "% h");
  EXPECT_EQ(v[7], "   0.0000300 10.00000000000000   900.00  4.50  -0.00015   4.00 0.0120   4.50 0.0080     1   0.25" +
                      std::string(9, ' ') + "% ex");
  EXPECT_EQ(v[9], "*");
}

}  // namespace

}  // namespace pg::lsqtest
