// The drawing-program file: the header block of an assemblage (label, kind,
// begin line with its colour), the plain row and the list rows of a point,
// and the banners of the assemblage heading.
#include <functional>

#include "tests/equilibria/q_fixture.hpp"

namespace pg::eqtest {
namespace {

class Plotix : public QTest {
 protected:
  void SetUp() override {
    QTest::SetUp();
    ASSERT_EQ(qsetup(isoplethscript), "no stop");
    all_ = phaseset({G, EN, COR, Q});
    makecrossrefs(all_);
    eqtab.xvec[3] = 0.2L;  // x(g), held
    pt_.phases = all_;
    console();
    mark();
  }
  std::string px() { return channel(6).substr(pxbefore_); }
  void mark() { pxbefore_ = channel(6).size(); }
  std::size_t pxbefore_ = 0;
  bemvector all_{};
  pointstate pt_;
};

struct headcase {
  bool exbuff;
  int16 ixco2;
  bool xco2fixed;
  int16 variance, maxvar;
  const char* label;
  const char* kind;
  const char* begin;  // "" for none
};

TEST_F(Plotix, LabelKindAndBeginLine) {
  const headcase cases[] = {
      {false, 0, false, 0, 0, "i<k>", "  invariant", ""},
      {false, 0, false, 1, 1, "u<k>", "  univariant", "begin  end  "},
      {false, 0, false, 1, 2, "u<k>", "", "begin  end  "},
      {false, 0, false, 2, 2, "d<k>", "  divariant", ""},
      {false, 0, false, 2, 3, "t<k>", "  trivariant", "begin  end"},
      {false, 0, false, 3, 3, "<name>", "", ""},
      {false, 3, true, 1, 1, "u<k>", "  univariant", "begin  end"},
      {false, 3, false, 1, 1, "i<k>", "  univariant", ""},
      {false, 3, false, 2, 2, "u<k>", "  divariant", "begin  end"},
      {true, 3, false, 1, 1, "i<k>", "  univariant", ""},
      {true, 3, false, 2, 2, "u<k>", "  divariant", "begin  end"},
      {true, 3, false, 3, 3, "<name>", "", ""},
      {true, 3, true, 0, 0, "u<k>", "  invariant", "begin  end"},
  };
  for (const headcase& c : cases) {
    calcset.exbuff = c.exbuff ? yes : no;
    eqtab.ixco2 = c.ixco2;
    eqtab.xco2fixed = c.xco2fixed;
    variance = c.variance;
    maxvar = c.maxvar;
    mark();
    printpxheader(all_);
    const std::string begin = *c.begin ? std::string(c.begin) + "\n\n" : "";
    EXPECT_EQ(px(), "\n% ------------------------------\n" + std::string(c.label) + "   g en cor q " + c.kind + "\n\n" + begin)
        << c.exbuff << " " << c.ixco2 << " " << c.xco2fixed << " " << c.variance << " " << c.maxvar;
  }
}

TEST_F(Plotix, ModesAndTheColourOfTheLastHeldMode) {
  // Modes g, en, cor, q; cor held: its colour goes on the begin line.
  calcset.usebulk = yes;
  makecrossrefs(all_);
  const int nx = eqtab.nx;
  eqtab.xfree[nx + 3] = false;
  prec0[2].hasrgb = true;  // cor
  prec0[2].rgbv[1] = 10;
  prec0[2].rgbv[2] = 200;
  prec0[2].rgbv[3] = 30;
  variance = maxvar = 1;
  printpxheader(all_);
  EXPECT_EQ(px(), "\n% ------------------------------\nu<k>   g en q  - cor  univariant\n\nbegin  end  rgb   10 200  30\n\n");
  // A later held mode without a colour clears it.
  eqtab.xfree[nx + 4] = false;
  mark();
  printpxheader(all_);
  EXPECT_EQ(px(), "\n% ------------------------------\nu<k>   g en  - cor q  univariant\n\nbegin  end  \n\n");
  // The comment block of smath names the free modes not in excess, then the held ones.
  scriptvalues.smath = yes;
  scriptvalues.plotixout = no;
  mark();
  printpxheader(all_);
  EXPECT_EQ(px(), "(*------------------------------*)\n(*  g en (cor q)  *) \n\n");
  prec0[2].hasrgb = false;
}

// S 0.5 kJ/K, V 4.5 kJ/kbar, G -10 kJ, H -5 kJ; density 64.65775/(10 x 4.5)
// = 1.43684; the plain row that shows them.
void settotals() {
  scriptvalues.calcsv = yes;
  calcset.nbulks = 1;
  sassemblage = 0.5L;
  vassemblage = 4.5L;
  gassemblage = -10;
  hassemblage = -5;
  bulkmass = 64.65775L;
}
const char* const totalsrow = "4.000 759.75  0.500000 4.500000 1.43684 -10.00000 -5.00000 % x(g) = 0.2\n";

// calcsv annotates a row, never stops it: a volume of 0 (no totals of a
// rock) gives a density of 0; a run without a bulk composition has no rock,
// and its rows are those of the run without calcsv.
TEST_F(Plotix, PlainRows) {
  settotals();
  printrowpx(4, 1032.75L, pt_);
  EXPECT_EQ(px(), totalsrow);
  vassemblage = 0;
  mark();
  EXPECT_EQ(stopwhat([&] { printrowpx(4, 1032.75L, pt_); }), "no stop");
  EXPECT_EQ(px(), "4.000 759.75  0.500000 0 0 -10.00000 -5.00000 % x(g) = 0.2\n");
  scriptvalues.smath = yes;
  scriptvalues.plotixout = no;
  mark();
  EXPECT_EQ(stopwhat([&] { printrowmath(4, 1032.75L, pt_); }), "no stop");
  EXPECT_EQ(px().substr(0, 45), "{4.000, 759.75, 0.500000, 0, 0, -10.00000, -5");
  calcset.nbulks = 0;
  calcset.calcg = no;
  scriptvalues.smath = no;
  scriptvalues.plotixout = yes;
  vassemblage = 4.5L;
  mark();
  printrowpx(4, 1032.75L, pt_);
  EXPECT_EQ(px(), "4.000 759.75  % x(g) = 0.2\n");
}

// A point whose assemblage holds no mix of the bulk (no modes) has no totals
// of its own: with totals left from an earlier point, or a volume of 0, its
// rows give 0 in every field of them, and no stop.
TEST_F(Plotix, RowsOfAPointWithoutModesGiveZeroTotals) {
  settotals();
  pt_.pseudonone = true;
  printrowpx(4, 1032.75L, pt_);
  EXPECT_EQ(px(), "4.000 759.75  0 0 0 0 0 % x(g) = 0.2\n");
  vassemblage = 0;
  mark();
  EXPECT_EQ(stopwhat([&] { printrowpx(4, 1032.75L, pt_); }), "no stop");
  EXPECT_EQ(px(), "4.000 759.75  0 0 0 0 0 % x(g) = 0.2\n");
  scriptvalues.smath = yes;
  scriptvalues.plotixout = no;
  mark();
  EXPECT_EQ(stopwhat([&] { printrowmath(4, 1032.75L, pt_); }), "no stop");
  EXPECT_EQ(px().substr(0, 34), "{4.000, 759.75, 0, 0, 0, 0, 0, 0.2");
  // G alone (calcg, no calcsv)
  scriptvalues.calcsv = no;
  scriptvalues.smath = no;
  calcset.calcg = yes;
  mark();
  printrowpx(4, 1032.75L, pt_);
  EXPECT_EQ(px(), "4.000 759.75  0 % x(g) = 0.2\n");
  pt_.pseudonone = false;
  mark();
  printrowpx(4, 1032.75L, pt_);
  EXPECT_EQ(px(), "4.000 759.75  -10.00000 % x(g) = 0.2\n");
}

TEST_F(Plotix, PlainRowFields) {
  const struct {
    const char* name;
    std::function<void(pointstate&)> set;
    const char* row;
  } cases[] = {
      {"defaults", [](pointstate&) {}, "4.000 759.75  % x(g) = 0.2\n"},
      {"taken_by_the_pseudosection", [](pointstate& p) { p.pseudothis = true; }, "4.000 759.75 \n"},
      {"two_held",
       [](pointstate&) {
         eqtab.nx = 4;
         eqtab.xname[3] = "a";
         eqtab.xvec[3] = 0.3L;
         eqtab.xname[4] = "b";
         eqtab.xfree[4] = false;
         eqtab.xvec[4] = 0.25L;
       },
       "4.000 759.75  % a = 0.3, b = 0.25\n"},
      {"x_co2_free_and_held",
       [](pointstate&) {
         eqtab.nx = 4;
         eqtab.xname[4] = "x(CO2)";
         eqtab.xfree[4] = false;
         eqtab.xvec[4] = 0.35L;
       },
       "4.000 759.75 0.3500 % x(g) = 0.2\n"},
      {"bulk_position_and_decimals",
       [](pointstate&) {
         bulkx = 0.25L;
         pdec = 4;
         tdec = 3;
       },
       "0.25000 4.0000 759.750  % x(g) = 0.2\n"},
      {"activity_as_ln_a",
       [](pointstate&) {
         nlna = 1;
         lnaval[1] = -1.2L;
       },
       "4.000 759.75  % x(g) = 0.2    -1.2000\n"},
      {"activity_as_a",
       [](pointstate&) {
         nlna = 1;
         lnaval[1] = -1.2L;
         scriptvalues.seta = yes;
       },
       "4.000 759.75  % x(g) = 0.2    0.30119\n"},
      {"water_activity",
       [](pointstate& p) {
         tablepotential = tablepotentialkind::ah2o;
         p.ah2o = 0.81234L;
         p.muo = -250.1254L;
       },
       "4.000 759.75  % x(g) = 0.2 0.8123\n"},
      {"mu_of_oxygen",
       [](pointstate& p) {
         tablepotential = tablepotentialkind::muo;
         p.muo = -250.1254L;
       },
       "4.000 759.75  % x(g) = 0.2 -250.125\n"},
      // The switches alone, where set-up found nothing to work out: no column.
      {"potential_switches_without_a_potential",
       [](pointstate& p) {
         calcset.calcah2o = yes;
         scriptvalues.calcmuo = yes;
         p.ah2o = p.muo = 0;
       },
       "4.000 759.75  % x(g) = 0.2\n"},
      {"unknowns_only",
       [](pointstate&) {
         scriptvalues.xinsmath = yes;
         eqtab.nx = 4;
         eqtab.xvec[4] = 0.123456L;
       },
       "4.000 759.75 0.2000 0.1235\n"},
  };
  const eqtables layout = eqtab;
  const scriptsettings settings = scr;
  const calcsettings calculation = calcset;
  for (const auto& c : cases) {
    eqtab = layout;
    scriptvalues = settings;
    calcset = calculation;
    bulkx = 0;
    pdec = tdec = 1;
    nlna = 0;
    tablepotential = tablepotentialkind::none;
    pointstate p = pt_;
    c.set(p);
    mark();
    printrowpx(4, 1032.75L, p);
    EXPECT_EQ(px(), c.row) << c.name;
  }
  nlna = 0;
  tablepotential = tablepotentialkind::none;
}

TEST_F(Plotix, ListRows) {
  scriptvalues.plotixout = no;
  scriptvalues.txmath = yes;
  variance = 2;
  printrowmath(4, 1032.75L, pt_);
  // At variance 2 the list row takes the form of the lines with its own variance.
  EXPECT_EQ(px(), "{2,  1, 4.00, 759.8,  {\"g\", \"en\", \"cor\"}},\n");
  scriptvalues.txmath = no;
  scriptvalues.smath = yes;
  scriptvalues.tabsmath = yes;
  mark();
  printrowmath(4, 1032.75L, pt_);
  EXPECT_EQ(px(), "4.000\t759.75\t0.2\n");
  // printsf adds the site fractions and proportions as two lists after the
  // unknowns of xinsmath, nesting the row; without them it leaves the row.
  scriptvalues.tabsmath = no;
  mark();
  printrowmath(4, 1032.75L, pt_);
  const std::string plain = px();
  EXPECT_EQ(plain, "{4.000, 759.75, 0.2},\n");
  scriptvalues.printsf = yes;
  mark();
  printrowmath(4, 1032.75L, pt_);
  EXPECT_EQ(px(), plain);
  // g at x 0.2: site fractions 1 - x and x, proportions the same.
  scriptvalues.xinsmath = yes;
  mark();
  printrowmath(4, 1032.75L, pt_);
  EXPECT_EQ(px(), "{{4.000, 759.75, 0.20000},\n       {0.80000, 0.20000}, \n       {0.80000, 0.20000}},\n");
}

TEST_F(Plotix, ListRowsWithModes) {
  calcset.usebulk = yes;
  makecrossrefs(all_);
  const int nx = eqtab.nx;
  eqtab.xfree[nx + 3] = false;  // cor held
  eqtab.xvec[1] = 4;
  eqtab.xfree[1] = false;
  const real modes[] = {0, 0.4L, 0.25L, 0.1L, 0.25L};
  for (int m = 1; m <= 4; ++m) xsol[nx + m] = modes[m];
  phexcess0[Q] = true;
  scriptvalues.plotixout = no;
  scriptvalues.txmath = yes;
  scriptvalues.modebox = yes;
  calcset.nbulks = 1;
  variance = 1;
  printrowmath(4, 1032.75L, pt_);
  EXPECT_EQ(px(),
            "{1,  2, 0, 4.00, 759.8, 4.0, 0.2, {\"g\", \"en\"},\"cor\"}, \n"
            "\n{{4.000, 759.75, 0}, {\"g\", 0.40000}, {\"en\", 0.25000}, {\"cor\", 0.10000}, {}}, \n");
}

TEST_F(Plotix, LongRowOfUnknownsIsSplit) {
  // Unknowns 3..42: new lines before unknowns 18 and 38 keep every line
  // well within the line length.
  scriptvalues.plotixout = no;
  scriptvalues.smath = yes;
  scriptvalues.xinsmath = yes;
  eqtab.nx = 42;
  for (int i = 3; i <= 42; ++i) eqtab.xvec[i] = 0.123456L;
  printrowmath(4, 1032.75L, pt_);
  const std::string out = px();
  std::string expect = "{4.000, 759.75";
  for (int i = 3; i <= 42; ++i) {
    if (i == 18 || i == 38) expect += "\n        ";
    expect += ", 0.12346";
  }
  EXPECT_EQ(out, expect + "},\n");
}

TEST_F(Plotix, BannersAndNudgeLines) {
  scriptvalues.batch = yes;
  ibatch = 2;
  batchorder[2] = 7;
  scriptvalues.nnudge = 2;
  nudgerec[1].param = "W(py,alm)";
  nudgerec[1].amount = 0;
  nudgerec[1].base = 2.25L;
  nudgerec[2].param = "a";
  nudgerec[2].amount = 1.5L;
  nudgerec[2].base = -0.5L;
  printassemblagehead(pt_);
  EXPECT_EQ(console(),
            "<== 7 ==============================================>\nphases : g en cor (q) \n"
            "> W(py,alm) not nudged (is 2.250)\n> nudge a by 1.50 (was -0.50)\n");
  scriptvalues.batch = no;
  scriptvalues.nnudge = 0;
  scriptvalues.fractionation = yes;
  pt_.fractstep = 3;
  printassemblagehead(pt_);
  EXPECT_TRUE(console().starts_with("<--2----------------------------------------------->\nphases : "));
  ibatch = 1;
  nbulk = 4;
  for (int b = 1; b <= 4; ++b) bulk1[b] = 25;
  const std::size_t before = channel(3).size();
  printassemblagehead(pt_);
  EXPECT_TRUE(console().starts_with(
      "<== step 3 =======================================>\n\n<--1----------------------------------------------->\nphases : "));
  EXPECT_TRUE(channel(3).substr(before).starts_with(
            "<== step 3 =======================================>\n\n"
            "           SiO2     Al2O3       MgO       FeO\n"
            "bulk   25.00000  25.00000  25.00000  25.00000    step start\n"
            "\n<--1----------------------------------------------->\nphases : "));
}

TEST_F(Plotix, MoreStuffWritesTheRowOutsideMinimisation) {
  // The totals of the assemblage reach the row; a minimisation run writes
  // no rows.
  settotals();
  printmorestuff(4, 1032.75L, pt_);
  EXPECT_EQ(px(), totalsrow);
  mark();
  calcset.dogminflag = yes;
  printmorestuff(4, 1032.75L, pt_);
  EXPECT_EQ(px(), "");
}

}  // namespace
}  // namespace pg::eqtest
