// The projection plane (from the script, as an oxide list, apex by apex) and
// the projection of the phases of a point and of the bulk compositions.
//
// Independent values: with the apices Al2O3, FeO, MgO and q (SiO2) in
// excess, a composition (SiO2 s, Al2O3 a, MgO m, FeO f) is the combination
// a Al2O3 + f FeO + m MgO + s q of the plane, so its position is (a, f, m,
// s)/(a + f + m) and its own coefficient -1/(a + f + m). For g at x(g) = 0.2,
// (3, 1, 2.4, 0.6): 0.25, 0.15, 0.6, 0.75, -0.25.
#include "tests/equilibria/q_fixture.hpp"

namespace pg::eqtest {
namespace {

// The isopleth run without its plane.
const std::string planescript =
    "which g en cor q\nsetexcess q\nsetvariance 2\nsetiso yes x(g) 0.2 0.4 0.2\ncalctatp\nsetTwindow 400 1000\n"
    "setPwindow 4 6\nsetPinterval 2\nproject\n";

struct planecase {
  const char* name;
  std::string lines, answers;
  std::string stop;
  bool project;           // projection still on
  std::string apices;     // name and row of each apex, ";" between
  std::string console;
};

std::ostream& operator<<(std::ostream& os, const planecase& c) { return os << c.name; }

const planecase planecases[] = {
    {"one_line_of_component_numbers", "setproject p 2 4 3\n", "", "no stop", true,
     "Al2O3 0 1 0 0;FeO 0 0 0 1;MgO 0 0 1 0", "projection plane (from script) \n"},
    {"one_line_number_outside", "setproject p 2 4 9\n", "0\n3 2 4\n", "no stop", true,
     "MgO 0 0 1 0;Al2O3 0 1 0 0;FeO 0 0 0 1", "compositions of the 3 apices are needed in terms of: SiO2 Al2O3 MgO FeO \n"},
    {"three_lines", "setproject A 0 1 0 0\nsetproject F 0 0 0 1\nsetproject M 0 0 1 0\n", "", "no stop", true,
     "A 0 1 0 0;F 0 0 0 1;M 0 0 1 0", "to be represented by q and the projection plane\nprojection plane (from script) \n"},
    // a code outside the menu is shown and asked again
    {"two_lines_too_few", "setproject A 0 1 0 0\nsetproject F 0 0 0 1\n", "5\n-1\n0\n2 4 3\n", "no stop", true,
     "Al2O3 0 1 0 0;FeO 0 0 0 1;MgO 0 0 1 0",
     "code : 5 not from 0 to 1: replace with : -1 not from 0 to 1: replace with : oxide list (3 indices) : "},
    // a whole number in any spelling, the code and the indices alike
    {"oxide_list_other_spellings", "", "0.0\n2.0 40e-1 3.000000e+00\n", "no stop", true,
     "Al2O3 0 1 0 0;FeO 0 0 0 1;MgO 0 0 1 0", "code : oxide list (3 indices) : [script"},
    {"apex_code_other_spelling", "", "1e0\nAl2O3\nb 0 0.5 0 0.5\nc\n0 0 1 0\n", "no stop", true,
     "Al2O3 0 1 0 0;b 0 0.500 0 0.500;c 0 0 1 0", "code : 1st apex name : "},
    {"oxide_list_short_twice", "", "0\n2 4\n2 4\n", "no stop", false, "",
     "oxide list (3 indices) : 3 needed: try again : still not correct: no projection will be undertaken\n"},
    {"oxide_list_short_once", "", "0\n2 4\n2 4 3\n", "no stop", true, "Al2O3 0 1 0 0;FeO 0 0 0 1;MgO 0 0 1 0", ""},
    {"oxide_list_not_integers", "", "0\n2 4 x\n", "no stop", false, "",
     "not all integers: no projection will be undertaken\n"},
    {"oxide_list_fraction", "", "0\n2.5 4 3\n", "no stop", false, "",
     "not all integers: no projection will be undertaken\n"},
    // whole numbers that are no component of the four (1 to 4) are named as such
    {"oxide_list_index_outside", "", "0\n2 4 7\n", "no stop", false, "",
     "7 is not a component number (1 to 4): no projection will be undertaken\n"},
    {"oxide_list_index_zero", "", "0\n0 4 3\n", "no stop", false, "",
     "0 is not a component number (1 to 4): no projection will be undertaken\n"},
    {"oxide_list_index_beyond_16_bits", "", "0\n2 4 99999\n", "no stop", false, "",
     "99999 is not a component number (1 to 4): no projection will be undertaken\n"},
    // a component twice (in any spelling) is named and the list asked again
    {"oxide_list_index_twice", "", "0\n3 2 3.0\n2 2 2\n3 2 4\n", "no stop", true,
     "MgO 0 0 1 0;Al2O3 0 1 0 0;FeO 0 0 0 1",
     "oxide list (3 indices) : 3.0 is named twice (the 3 apices are different components): try again : "
     "2 is named twice (the 3 apices are different components): try again : "},
    {"oxide_list_index_twice_then_short_twice", "", "0\n2 4 4\n2 4\n2\n", "no stop", false, "",
     "4 is named twice (the 3 apices are different components): try again : 3 needed: try again : still not "
     "correct: no projection will be undertaken\n"},
    {"apex_by_apex", "", "1\nAl2O3\nb 0 0.5 0 0.5\nc\n0 0 1 0\n", "no stop", true,
     "Al2O3 0 1 0 0;b 0 0.500 0 0.500;c 0 0 1 0", "3rd apex name : apex composition : "},
    {"apex_by_apex_not_a_number", "", "1\nb x 0 0 1\n", "readprojplane : short-cutting A", false, "", ""},
};

class Plane : public QTest, public ::testing::WithParamInterface<planecase> {};

std::string apices() {
  std::string s;
  for (int a = 1; a <= calcset.nproj - nprojexcess; ++a) {
    s += (a > 1 ? ";" : "") + projname[a].str();
    for (int b = 1; b <= nbulk; ++b) {
      const real v = projapex[a][b];
      s += " " + (v == std::nearbyint(v) ? wholestring(v) : realstring(3, true, v));
    }
  }
  return s;
}

// The last line of a text (with its line end).
std::string lastline(const std::string& s) {
  const std::size_t at = s.rfind('\n', s.size() - 2);
  return at == std::string::npos ? s : s.substr(at + 1);
}

TEST_P(Plane, Case) {
  const planecase& c = GetParam();
  EXPECT_EQ(qsetup(planescript + c.lines, c.answers), c.stop);
  const std::string out = console();
  EXPECT_NE(out.find(c.console), std::string::npos) << out;
  if (c.stop != "no stop") return;
  EXPECT_EQ(calcset.project == yes, c.project);
  if (!c.project) return;
  EXPECT_EQ(apices(), c.apices);
  // q in excess follows the apices.
  EXPECT_EQ(nprojexcess, 1);
  EXPECT_EQ(calcset.nproj, 4);
  EXPECT_EQ(projname[4], "q");
  EXPECT_EQ(projapex[4][1], 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, Plane, ::testing::ValuesIn(planecases),
                         [](const ::testing::TestParamInfo<planecase>& i) { return std::string(i.param.name); });

TEST_F(QTest, AskedPlaneIsLoggedAsScriptLines) {
  ASSERT_EQ(qsetup(planescript, "1\nAl2O3\nb 0 0.5 0 0.5\nc\n0 0 1 0\n"), "no stop");
  EXPECT_NE(channel(3).find("% [script to enter the projection plane info]\n"
                            "% ------------------------------------------------\n"
                            "%                       SiO2 Al2O3   MgO   FeO\n"
                            "setproject     Al2O3      0     1     0     0\n"
                            "setproject     b          0 0.500     0 0.500\n"
                            "setproject ask c          0     0     1     0\n"
                            "% ------------------------------------------------\n\n"),
            std::string::npos)
      << channel(3);
}

TEST_F(QTest, PlaneThatDoesNotSpanTheBulkIsAbandoned) {
  // With external buffering one apex fewer is asked for: 2 apices and q
  // cannot span four bulk components.
  ASSERT_EQ(qsetup(planescript + "setproject p 2 4 3\n"), "no stop");
  calcset.exbuff = yes;
  calcset.setproject = no;
  console();
  feed("0\n2 3\n");
  ASSERT_EQ(stopwhat([] { readprojplane(); }), "no stop");
  EXPECT_NE(console().find("projection plane has 2 apices, leaving SiO2 Al2O3 MgO FeO \n"
                           "to be represented by q and the projection plane\n"),
            std::string::npos);
  EXPECT_NE(channel(3).find("projection plane does not match the bulk components: no projection will be undertaken\n"),
            std::string::npos);
  EXPECT_EQ(calcset.project, no);
}

// ---- projecting a point -------------------------------------------------------------------------
class Projection : public QTest {
 protected:
  void SetUp() override {
    QTest::SetUp();
    ASSERT_EQ(qsetup(isoplethscript), "no stop");
    makecrossrefs(phaseset({G, EN, COR, Q}));
    eqtab.xvec[3] = 0.2L;  // x(g)
    console();
  }
  std::string px() { return channel(6).substr(pxbefore_); }
  void mark() { pxbefore_ = channel(6).size(); }
  std::size_t pxbefore_ = 0;
};

TEST_F(Projection, TableOfThePhasesAndTheirMarkers) {
  const assemblagereactiontype none;
  scriptvalues.cmath = no;
  mark();
  printprojection(phaseset({G, EN, COR, Q}), none, 4, 1032.75L);
  EXPECT_EQ(console(),
            "\nproj    Al2O3     FeO     MgO       q   phase\n"
            "g       0.250   0.150   0.600   0.750  -0.250\n"
            "en                      1.000   1.000  -1.000\n"
            "cor     1.000                          -1.000\n");
  EXPECT_EQ(px(), "");  // cmath no: nothing on the drawing-program file
  // Apices pointing the other way: the apex coefficients add up to -4 and
  // the positions keep the sign of the coefficients, with the bullet.
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 4; ++b) projapex[a][b] = -projapex[a][b];
  printprojection(phaseset({G}), none, 4, 1032.75L);
  EXPECT_EQ(lastline(console()), "g      -0.250  -0.150  -0.600   0.750  -0.250  \xA5\n");
  // Apices 10^7 times an oxide: the coefficients of g on them are 1e-7,
  // 6e-8 and 2.4e-7, too small to show, and their sum too small to scale:
  // the row stays unscaled with "  #", and the list keeps the values.
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 4; ++b) projapex[a][b] = -1e7L * projapex[a][b];
  scriptvalues.cmath = yes;
  scriptvalues.plotixout = no;
  niso = 0;
  printprojection(phaseset({G}), none, 4, 1032.75L);
  EXPECT_EQ(lastline(console()), "g    " + std::string(24, ' ') + "   3.000  -1.000  #\n");
  EXPECT_NE(px().find("         {{\"g\",     0.000000,  0.000000,  0.000000,     3.000000}} },\n"), std::string::npos)
      << px();
}

TEST_F(Projection, ListFormWithTheReactionOfAUnivariant) {
  scriptvalues.cmath = yes;
  scriptvalues.plotixout = no;
  niso = 0;
  variance = 1;
  eqtab.nxfixed = 0;
  scriptvalues.nnudge = 2;
  nudgerec[1].param = "W(py,alm)";
  nudgerec[1].amount = 1.5L;
  nudgerec[1].base = 2.25L;
  nudgerec[2].param = "a";
  nudgerec[2].amount = -0.5L;
  nudgerec[2].base = 0;
  assemblagereactiontype rx;
  rx.n = 4;
  const char* names[] = {"", "g", "en", "cor", "q"};
  const real coef[] = {0, -1, 3, 1, 0};
  for (int j = 1; j <= 4; ++j) {
    rx.names[j] = names[j];
    rx.coef[j] = coef[j];
  }
  mark();
  printprojection(phaseset({G, EN, COR, Q}), rx, 4, 1032.75L);
  EXPECT_EQ(px(),
            "{{4.000, 759.75},   (* {W(py,alm),1.50,2.25} {a,-0.50,0} *)\n"
            " {\"g\", }, {\"en\",\"cor\",}, \n"
            "         {{\"g\",     0.250000,  0.150000,  0.600000,     0.750000}, \n"
            "          {\"en\",           0,         0,  1.000000,     1.000000}, \n"
            "          {\"cor\",   1.000000,         0,         0,            0}} },\n");
  // The reaction not worked out: empty braces.
  mark();
  scriptvalues.nnudge = 0;
  printprojection(phaseset({G, EN, COR, Q}), assemblagereactiontype{}, 4, 1032.75L);
  EXPECT_NE(px().find("{{4.000, 759.75}, \n {}, {}, \n"), std::string::npos) << px();
}

TEST_F(Projection, ListFormWithNoPhaseToProject) {
  scriptvalues.cmath = yes;
  scriptvalues.plotixout = no;
  const assemblagereactiontype none;
  niso = 0;
  mark();
  printprojection(phaseset({Q}), none, 4, 1032.75L);
  EXPECT_EQ(px(), "{{4.000, 759.75}, \n         {} },\n");
  // With one isopleth the held value closes the point.
  niso = 1;
  mark();
  printprojection(phaseset({Q}), none, 4, 1032.75L);
  EXPECT_EQ(px(), "{{4.000, 759.75}, \n         {}, 0.200},   (* x(g)   *) \n");
}

TEST_F(Projection, BulkCompositions) {
  // Bulks (SiO2, Al2O3, MgO, FeO) from (50, 20, 25, 5) to (40, 20, 20, 20)
  // at f = 0, 0.5, 1: apex sums 50, 55, 60, positions (20, FeO, MgO, SiO2)/sum.
  const real first[] = {0, 50, 20, 25, 5}, second[] = {0, 40, 20, 20, 20};
  for (int b = 1; b <= 4; ++b) {
    bulk1[b] = first[b];
    bulk2[b] = second[b];
  }
  calcset.nbulks = 3;
  calcset.projcomp = yes;
  scriptvalues.cmath = no;
  bulkxlo = 0;
  bulkxhi = 1;
  printprojection(phaseset({Q}), assemblagereactiontype{}, 4, 1032.75L);
  EXPECT_EQ(console(),
            "\nproj    Al2O3     FeO     MgO       q   phase\n"
            "\nprojcomp   Al2O3     FeO     MgO       q    bulk\n"
            "       0   0.400   0.100   0.500   1.000  -0.020\n"
            " 0.50000   0.364   0.227   0.409   0.818  -0.018\n"
            " 1.00000   0.333   0.333   0.333   0.667  -0.017\n");
  // Pure SiO2: nothing on the apices, so nothing to scale by.
  bulk1[1] = 100;
  bulk1[2] = bulk1[3] = bulk1[4] = 0;
  calcset.nbulks = 1;
  printprojection(phaseset({Q}), assemblagereactiontype{}, 4, 1032.75L);
  EXPECT_EQ(lastline(console()), "       0" + std::string(24, ' ') + " 100.000  -1.000  #\n");
}

}  // namespace
}  // namespace pg::eqtest
