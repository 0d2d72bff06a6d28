// The result report: the LaTeX formulae and tables, and what the report shows
// for other format codes and for a calorimetric sd of 0.
#include <sstream>

#include "tests/lsq/lsq_fixture.hpp"

namespace pg::lsqtest {

namespace {

struct codeamount {
  int16 code;
  real amount;
};

tdrec withpairs(const char* name, std::initializer_list<codeamount> pairs) {
  tdrec t{};
  t.name = name;
  for (const codeamount& p : pairs) {
    emcomppair& c = t.comp[++t.npairs];
    c.code = p.code;
    c.amount = p.amount;
  }
  t.smax = t.vmax = -1;
  return t;
}

class ReportTest : public RefitTest {
 protected:
  std::string logof(void (*f)()) {
    openlog();
    f();
    logfile.close();
    outchannels = 0;
    return logtext();
  }
  testutil::keep<decltype(scriptsuffix)> keepr_{scriptsuffix};
};

TEST_F(ReportTest, LatexFormulae) {
  // codes: Si 1, Al 3, Fe 4, Mg 5, Ca 7, Na 8, O 10, H 11, Cl 13, e 14
  const struct {
    tdrec t;
    const char* latex;
  } cases[] = {
      {withpairs("py", {{10, 12}, {1, 3}, {3, 2}, {5, 3}}), "Mg$_{3}$Al$_{2}$Si$_{3}$O$_{12}$"},
      {withpairs("q", {{1, 1}, {10, 2}}), "Si$_{}$O$_{2}$"},
      {withpairs("ta", {{5, 3}, {1, 4}, {11, 2}, {10, 12}}), "Mg$_{3}$Si$_{4}$O$_{10}$(OH)$_{2}$"},
      {withpairs("br", {{5, 1}, {11, 2}, {10, 2}}), "Mg$_{}$(OH)$_{2}$"},
      {withpairs("H2O", {{11, 2}, {10, 1}}), "H$_{2}$O$_{}$"},
      {withpairs("fa", {{4, 1.5L}, {1, 0.75L}, {10, 3}}), "Fe$_{1.5}$Si$_{0.8}$O$_{3}$"},
      {withpairs("Na+", {{8, 1}, {14, -1}}), "Na$^{+}$"},
      {withpairs("Ca++", {{7, 1}, {14, -2}}), "Ca$^{2+}$"},
      {withpairs("Cl-", {{13, 1}, {14, 1}}), "Cl$^{-}$"},
      {withpairs("Al3", {{3, 2}, {14, -6}}), "Al$_{2}^{6+}$"},
  };
  for (const auto& c : cases) EXPECT_EQ(latexformula(c.t), c.latex) << c.t.name;
  EXPECT_EQ(stopof([] { latexformula(withpairs("none", {})); }), "latex : no ox");
}

// 42 end-members: the formulae table holds 41 a page, the properties table 40.
TEST_F(ReportTest, LatexPages) {
  lsq.ntda = 42;
  for (int16 k = 1; k <= 42; ++k) {
    lsq.tda[k] = withpairs(("e" + std::to_string(k)).c_str(), {{1, 1}, {10, 2}});
    lsq.tda[k].formula = "SiO2";
  }
  const std::string log = logof(latex);
  const std::size_t formulae = log.find("% end-member formulae"), props = log.find("% thermodynamic properties");
  ASSERT_NE(props, std::string::npos);
  const std::size_t page1 = log.find("\\newpage", formulae), page2 = log.find("\\newpage", page1 + 1);
  ASSERT_LT(page1, props);
  ASSERT_GT(page2, props);
  EXPECT_EQ(log.find("\\newpage", page2 + 1), std::string::npos);
  // the page breaks fall before e42's formula and before e41's properties
  EXPECT_LT(log.find("e41 & SiO2"), page1);
  EXPECT_GT(log.find("e42 & SiO2"), page1);
  EXPECT_LT(log.find("\ne40 ", props), page2);
  EXPECT_GT(log.find("\ne41 ", props), page2);
  // the side tables stand even when empty: their head and closing lines
  EXPECT_NE(log.find("sf & $\\Delta H$ &$\\Delta V$ &  $W$ &$W_V$ &$n$ &  fac  \\\\ \\hline\n\\hline \\end{tabular}"),
            std::string::npos);
}

// Experiments 1 to 5 refined once, then reported under format code 2 with a
// calorimetric sd read as 0: the old columns, no LaTeX, and "<0>" for e*.
TEST_F(ReportTest, FormatCodeTwoAndZeroSd) {
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(readinputs(xp1to5only), "no stop");
  rfp.lsqinfolevel = 1;
  refititerations(1);
  ::testing::internal::GetCapturedStdout();
  lsq.tda[2].sdhread = 0;  // cor
  dsmode = 2;
  scriptsuffix = "6r";
  const std::string log = logof(refitresults);
  EXPECT_NE(log.find("       d     a1       a2       a3      K     K'    dK/dT     Tc   Smax   Vmax\n"),
            std::string::npos);
  EXPECT_EQ(log.find("% end-member formulae"), std::string::npos);
  // an sd of 0 shows as "0" (the real text of 0), e* as "<0>"
  EXPECT_NE(log.find("\ncor     -1675.40      0    <0>   0.84\n"), std::string::npos);
}

}  // namespace

}  // namespace pg::lsqtest
