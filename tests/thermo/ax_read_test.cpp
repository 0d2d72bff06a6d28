// The a-x file reader: the grammar of single and solution phases, the stops
// of malformed files, strict syntax and the listing of the phase names.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "ax_fixture.hpp"

namespace pg::thermotest {
namespace {

// Tests of the a-x file reader: each test hands a text to the fixture's read(), which writes it to
// pg-t.txt in a fresh temporary folder and runs setupphases, returning "no stop" or the reader's
// stop. After a good read the tests check the tables the reader fills: npure, nss and nph, the
// single-phase records prec0 and the solution-phase records prec1 with their variables, limits,
// interaction terms and site-fraction factors. Bad files are checked only by the exact stop text,
// which names the procedure, the fault and often the phase and line. Some tests change dsmode,
// cmode, prefs or stdin first, to reach the reader's other branches.
class AxRead : public AxTest {};

TEST_F(AxRead, SinglePhasesOfEveryKind) {
  // Single phases in every form: a bare dataset name, activity with and without sd (ky and sill
  // share one line), a count of 1 followed by a dataset end-member, DQF terms, made phases and the
  // thermo keyword.
  const std::string file =
      "% single phases\n"
      "q\n"
      "ky 0.8   sill 0.8 0.05\n"
      "kyanite 1 ky DQF 1.5 0.001 -0.02\n"   // one-end-member phase with a DQF term
      "mkq 1 q make 2 ky 1/2 sill 1/3\n"     // made: coefficients 3/6 and 2/6
      "fsx 1 fs 0.5 0.1 DQF equilibrium 1 0 0\n"
      "th 1 en thermo\n";
  // ASSERT, because everything below indexes prec0[1..7].
  ASSERT_EQ(read(file), "no stop");
  // One phase per name: q, ky, sill, kyanite, mkq, fsx and th; no solution phases, so nph equals
  // npure.
  ASSERT_EQ(npure, 7);
  EXPECT_EQ(nss, 0);
  EXPECT_EQ(nph, 7);
  const ptype0& q = prec0[1];
  EXPECT_EQ(q.name.view(), "q");
  EXPECT_EQ(q.dsemname.view(), "q");
  EXPECT_EQ(q.a, 1);
  EXPECT_EQ(q.nmk, 0);
  // A bare name takes activity 1, is not made, has no DQF to act on, and keeps the mode guess -1.
  EXPECT_EQ(q.dqfaction, notrelevant);
  EXPECT_EQ(q.modeg, -1);
  EXPECT_NEAR(static_cast<double>(prec0[2].a), 0.8, 1e-15);
  // No sd after the activity 0.8 leaves sd 0.
  EXPECT_EQ(prec0[2].sda, 0);
  EXPECT_NEAR(static_cast<double>(prec0[3].sda), 0.05, 1e-15);

  const ptype0& k = prec0[4];
  EXPECT_EQ(k.dsemname.view(), "ky");
  // DQF without an action word is "not specified"; completion makes it made from itself
  EXPECT_EQ(k.dqfaction, notspecified);
  EXPECT_NEAR(static_cast<double>(k.dqfa), 1.5, 1e-15);
  EXPECT_NEAR(static_cast<double>(k.dqfb), 0.001, 1e-15);
  EXPECT_NEAR(static_cast<double>(k.dqfc), -0.02, 1e-15);
  EXPECT_EQ(k.nmk, 1);
  EXPECT_EQ(k.mkname[1].view(), "ky");
  EXPECT_EQ(k.mkcoef[1], 1);
  EXPECT_EQ(k.mkdiv, 1);

  const ptype0& m = prec0[5];
  EXPECT_EQ(m.nmk, 2);
  EXPECT_EQ(m.mkdiv, 6);  // lcm(2, 3)
  EXPECT_EQ(m.mkcoef[1], 3);
  EXPECT_EQ(m.mkcoef[2], 2);
  EXPECT_EQ(m.mkname[2].view(), "sill");
  EXPECT_EQ(m.dqfaction, notspecified);  // a made phase gets "not specified"
  // The uncharged made phase leaves tdv entries 18 and 19 at 0; the charged compound in the next
  // test sets both to 1.
  EXPECT_EQ(m.tdv[18], 0);
  EXPECT_EQ(m.tdv[19], 0);

  const ptype0& f = prec0[6];
  EXPECT_NEAR(static_cast<double>(f.a), 0.5, 1e-15);
  EXPECT_NEAR(static_cast<double>(f.sda), 0.1, 1e-15);
  EXPECT_EQ(f.dqfaction, equilibrium);
  EXPECT_EQ(prec0[7].nmk, -1);  // "thermo"
}

// Mode guesses are matched to phases by name. The guess for salt is taken; q's guess of 0 is
// ignored, so q keeps -1.
TEST_F(AxRead, ChargedCompoundAndModeGuess) {
  scriptvalues.nmodeguess = 2;
  modeguessname[1] = "salt";
  modeguessval[1] = 0.25L;
  modeguessname[2] = "q";
  modeguessval[2] = 0;
  // Na+ and Cl- in equal halves: the mean form of a charged compound, which the malformed-file
  // rows reject with 1/2 and 1/3, and again when an uncharged q is mixed in.
  ASSERT_EQ(read("salt 1 Na+ make 2 Na+ 1/2 Cl- 1/2\nq\n"), "no stop");
  EXPECT_EQ(prec0[1].tdv[18], 1);
  EXPECT_EQ(prec0[1].tdv[19], 1);
  EXPECT_NEAR(static_cast<double>(prec0[1].modeg), 0.25, 1e-15);
  EXPECT_EQ(prec0[2].modeg, -1);  // a mode guess of 0 is not taken
}

TEST_F(AxRead, SymmetricBinary) {
  // The sd 0.7 is given after the W terms, so the W is not flagged as defaulted, unlike the next
  // test.
  ASSERT_EQ(read(garnetbinary("0.3", "2.5 -0.01 0.1 sd 0.7")), "no stop");
  ASSERT_EQ(nss, 1);
  const ptype1& g = prec1[1];
  EXPECT_EQ(g.name.view(), "g");
  EXPECT_EQ(g.nend, 2);
  EXPECT_EQ(g.nvar, 1);
  EXPECT_EQ(g.axmodel, symmetric);
  EXPECT_EQ(g.vars[1].name.view(), "x(g)");
  EXPECT_NEAR(static_cast<double>(g.vars[1].val), 0.3, 1e-15);
  // No sd after the guess 0.3, so the variable gets 0.01.
  EXPECT_NEAR(static_cast<double>(g.vars[1].sdval), 0.01, 1e-15);
  EXPECT_EQ(g.wname[1].view(), "W(py,alm)");
  EXPECT_NEAR(static_cast<double>(g.wa[1]), 2.5, 1e-15);
  EXPECT_NEAR(static_cast<double>(g.wb[1]), -0.01, 1e-15);
  EXPECT_NEAR(static_cast<double>(g.wc[1]), 0.1, 1e-15);
  EXPECT_NEAR(static_cast<double>(g.sdw[1]), 0.7, 1e-15);
  EXPECT_FALSE(g.sdwdefault[1]);
  // A symmetric binary has one interaction term, linking W number 1 to end-members 1 and 2.
  ASSERT_EQ(g.ngterm, 1);
  EXPECT_EQ(g.gterm[1].w, 1);
  EXPECT_EQ(g.gterm[1].i, 1);
  EXPECT_EQ(g.gterm[1].j, 2);
  EXPECT_EQ(g.nsf, 2);
  // py's ideal factor uses site fraction 1 (xMgM); alm's exponent 3 is held as num and as the
  // count of sites.
  EXPECT_EQ(g.em[1].tmf[1].sf, 1);
  EXPECT_EQ(g.em[2].tmf[1].num, 3);
  EXPECT_EQ(g.em[2].nsite, 3);
  // the site fraction 1 - x gives the upper limit 1 (inaccessible), x the lower limit 0
  EXPECT_EQ(g.vars[1].lo, 0);
  EXPECT_EQ(g.vars[1].hi, 1);
  EXPECT_EQ(g.vars[1].loacc, inaccessible);
  EXPECT_EQ(g.vars[1].hiacc, inaccessible);
  EXPECT_EQ(g.vars[1].scale, 1);
  // Variables with no scale given get scale 1 and tolerance 0.0001.
  EXPECT_NEAR(static_cast<double>(g.vars[1].tol), 0.0001, 1e-15);
  // single-product site fractions are covered by limits; one-variable factors add no rows
  EXPECT_TRUE(g.allsfcovered);
  EXPECT_EQ(g.nvl, 0);
  // derivatives: d(1 - x)/dx = -1, d(x)/dx = 1
  const real x[] = {0, 0.3L};
  EXPECT_EQ(calcterm(g.dsfdx[1][1], x, 1), -1);
  EXPECT_EQ(calcterm(g.dpdx[2][1], x, 1), 1);
}

TEST_F(AxRead, DefaultUncertaintyOfW) {
  // nbar = mean of the sites (3 and 3) = 3; default sd = 3 * 2.0 * (1 + 1)/2 = 6
  ASSERT_EQ(read(garnetbinary()), "no stop");
  // Exactly 6: W "2.5 0 0.1" has no sd, so the nbar rule gives 3 * 2.0 * 1.
  EXPECT_EQ(prec1[1].sdw[1], 6);
  EXPECT_TRUE(prec1[1].sdwdefault[1]);
}

// One file, two solution phases. opx is van Laar (asf) with an order variable Q, sizes a(...) and
// an fm end-member made from en and fs with a DQF. ab is written on a single line, with an
// excluded an.
TEST_F(AxRead, VanLaarIdealAndOptions) {
  const std::string file =
      "opx 3 1\n"
      "x(opx) 0.2 sd 0.05 range 0 0.9\n"
      "Q(opx) 0.1 range -1 1 isQ\n"
      "p(en) 1 1 1 2 -1 x -1 Q\n"
      "p(fs) 1 1 0 1 1 x\n"
      "p(fm) 1 1 0 1 1 Q\n"
      "asf\n"
      "W(en,fs) 7 0 0\nW(en,fm) 4 0 0\nW(fs,fm) 4 0 0\n"
      "a(en) 1 0 0  a(fs) 1 0 0  a(fm) 0.5 0.001 0.02\n"
      "3\n"
      "xMg 1 1 1 2 -1 x -1 Q\n"
      "xFe 1 1 0 1 1 x\n"
      "xQ 1 1 0 1 1 Q\n"
      "en 1 1 xMg 1\n"
      "fs 1 1 xFe 1\n"
      "fm 1 2 xMg 1/2 xFe 1/2 make 2 en 1/2 fs 1/2 DQF -6.6 0 0\n"
      "ab 2 1 y(ab) 0.5 p(ab) 1 1 1 1 -1 y p(an) 1 1 0 1 1 y ideal 2\n"
      "xNa 1 1 1 1 -1 y xCa 1 1 0 1 1 y ab 1 1 xNa 1 an 1 1 xCa 1 exclude\n";
  ASSERT_EQ(read(file), "no stop");
  ASSERT_EQ(nss, 2);
  const ptype1& o = prec1[1];
  EXPECT_EQ(o.axmodel, vanlaar);
  EXPECT_TRUE(o.isq);
  EXPECT_TRUE(o.vars[2].isq);
  EXPECT_NEAR(static_cast<double>(o.vars[1].sdval), 0.05, 1e-15);
  // The range 0 0.9 written after sd sets the upper limit directly.
  EXPECT_NEAR(static_cast<double>(o.vars[1].hi), 0.9, 1e-15);
  // the site fraction xQ = Q raises the lower limit -1 to 0
  EXPECT_EQ(o.vars[2].lo, 0);
  EXPECT_EQ(o.vars[2].loacc, inaccessible);
  // Size a(fm) = 0.5 + 0.001 T + 0.02 P is stored by end-member index 3.
  EXPECT_NEAR(static_cast<double>(o.va[3]), 0.5, 1e-15);
  EXPECT_NEAR(static_cast<double>(o.vb[3]), 0.001, 1e-15);
  EXPECT_NEAR(static_cast<double>(o.vc[3]), 0.02, 1e-15);
  // Three end-members give the three pairs en-fs, en-fm and fs-fm.
  EXPECT_EQ(o.ngterm, 3);
  // sd of W(en,fm): nbar = (1 + 1 + 1)/3 = 1, 1 * 2.0 * (1 + 0.5)/2 = 1.5
  EXPECT_NEAR(static_cast<double>(o.sdw[2]), 1.5, 1e-15);
  const emrec& fm = o.em[3];
  EXPECT_EQ(fm.nmk, 2);
  EXPECT_EQ(fm.mkdiv, 2);
  EXPECT_NEAR(static_cast<double>(fm.dqfa), -6.6, 1e-15);
  EXPECT_EQ(fm.dqfaction, notspecified);
  // fm's ideal activity has two factors, xMg^(1/2) and xFe^(1/2); the fraction 1/2 is stored as
  // num over den 2.
  EXPECT_EQ(fm.ntmf, 2);
  EXPECT_EQ(fm.tmf[2].den, 2);
  EXPECT_EQ(fm.nsite, 1);
  // the two-variable factor 1 - x - Q gives one limit row (-1, -1, 1)
  ASSERT_EQ(o.nvl, 1);
  EXPECT_EQ(o.vlnum[1][1], -1);
  EXPECT_EQ(o.vlnum[1][2], -1);
  EXPECT_EQ(o.vlnum[1][3], 1);

  const ptype1& pl = prec1[2];
  EXPECT_EQ(pl.axmodel, ideal);
  EXPECT_EQ(pl.ngterm, 0);
  // "exclude" after an marks that end-member absent.
  EXPECT_TRUE(pl.em[2].absent);
  EXPECT_EQ(pl.vars[1].name.view(), "y(ab)");
}

TEST_F(AxRead, AmbiguousOneAfterADatasetName) {
  // yes: the 1 is the activity; no: a one-end-member phase, and an option
  // right after the count is given by its number
  std::ofstream("answers.txt") << "y\nn\n";
  // stdin now reads from the answers file, so the reader's two questions get "y" and then "n" in
  // order.
  ASSERT_NE(std::freopen("answers.txt", "r", stdin), nullptr);
  ASSERT_EQ(read("and 1\nq 1 3 1 0 0\n"), "no stop");
  // With "n", "q 1 3 1 0 0" is the single phase q: the option number 3 carries the DQF a = 1 of "1
  // 0 0", and the dataset end-member is the phase's own name.
  EXPECT_EQ(npure, 2);
  EXPECT_EQ(prec0[1].a, 1);
  EXPECT_EQ(prec0[1].nmk, 0);
  EXPECT_EQ(prec0[2].dsemname.view(), "q");
  EXPECT_EQ(prec0[2].dqfa, 1);
  EXPECT_EQ(prec0[2].nmk, 1);  // completed: made from itself
}

TEST_F(AxRead, OptionWordAsNextPhaseName) {
  // a single phase followed directly by the word DQF ends there: DQF is the next name
  EXPECT_EQ(read("q DQF\n"), "reading : DQF not in \"pg-ds62t.txt\"");
  // after the count 1 the word DQF is the dataset end-member
  EXPECT_EQ(read("qz 1 DQF\n"), "reading : DQF not in \"pg-ds62t.txt\"");
}

// 20 names, so the listing is one full row of 16 and a row of 4, each name followed by two spaces.
TEST_F(AxRead, NamesListedSixteenToARow) {
  logfile.rewrite("log.txt");
  std::string file, names1, names2;
  const char* names[] = {"q",  "ky",  "sill", "and", "py",  "alm", "gr",  "en",  "fs",  "mgts",
                         "di", "hed", "ab",   "an",  "H2O", "CO2", "CH4", "O2",  "ta",  "fo"};
  // Builds the file one name per line, plus the two rows the log should show.
  for (int k = 0; k < 20; ++k) {
    file += std::string(names[k]) + "\n";
    (k < 16 ? names1 : names2) += std::string(names[k]) + "  ";
  }
  std::ofstream("pg-t.txt", std::ios::binary) << file;
  axfilesuffix = "t";
  outchannels = mlog;
  // Called directly rather than through stopof; a stop here would end the test.
  setupphases();
  logfile.close();
  outchannels = 0;
  std::ifstream in("log.txt", std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The log head: a blank line, a rule of 74 carets, then run stamp, dataset info and both file
  // names; the names follow it.
  EXPECT_EQ(log, "\n" + std::string(74, '^') +
                     "\n\n"
                     "PARAGENIUM running at stamp\n"
                     "using test dataset\n"
                     "with axfile pg-t.txt and scriptfile pg-t.txt\n\n" +
                     names1 + "\n" + names2 + "\n");
}

// One edit of a good file each, and the stop it gives.
TEST_F(AxRead, MalformedFiles) {
  const std::string good = garnetbinary();
  struct row {
    std::string file, stop;
  };
  // One edit of the good file per row. The first rows show that "*" ends the input and "%" starts
  // a comment, that an activity must lie in (0, 1], and that under dsmode 4 the count of
  // end-members needs the flag 1 after it. Limits are checked before the guess: a guess at an
  // inaccessible limit is out of range, as garnetbinary("1") shows. Factors and sizes must be
  // above 0, and numbers that would overflow 16 bits or single precision stop instead of wrapping.
  const std::vector<row> rows = {
      {"* nothing\ng 2 1\n", "setup phases : not enough in file"},
      {"% only a comment\n\n", "setup phases : not enough in file"},
      {"xyz\n", "reading : xyz not in \"pg-ds62t.txt\""},
      {"q 1.5\n", "setupphases : activity for q not 0 > a \xB3 1"},
      {"q 0.0\n", "setupphases : activity for q not 0 > a \xB3 1"},
      {"H+\n", "setupphases : charged species not allowed as end-members"},
      {"g 2 x(g) 0.3\n", "setupphases : no ds6 flag for g"},
      {"g 2 0 x(g) 0.3\n", "setupphases : no ds6 flag for g"},
      {"g 16 1\n", "setup phases : phase too big for auto gammas : 16 end-members in g (max = 15)"},
      {"g 2 1 x(g) 0.3 range 0.5 0.4\n", "read : lower limit > upper limit (1)"},
      // "sd" takes the next number, here the count of site fractions
      {garnetbinary("0.3", "2.5 0 0.1 sd"),
       "getinteger : expecting an integer (1); got: xMgM - no of sf vars for g"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nsf\nW(py,alm) 2.5 0\n",
       "reading : unexpected end of input: c in w=a+bT+cP in W(1,2)"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\n*\np(alm) 1 1 0 1 1 x\n",
       "reading : unexpected end of input: name of 2nd p var"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nsfx\n",
       "setupphases : not recognised (should be ideal, sf or asf)"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 0 0\n", "setup phases : zero term in p(py)"},
      {"g 2 1\nx(g) 0.3\np(py) 0\n", "setup phases : too few sxterms in p(py)"},
      {"g 2 1\nx(g) 0.3\np(py) 1 5\n", "setup phases : too many x terms in p(py) (max = 4) "},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 2\n",
       "setup phases : illegal index/name in 1st of 1st term in p(py)"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 y\n",
       "setup phases : y not a variable name: index/name in 1st of 1st term in p(py)"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nideal 1\n",
       "setup phases : less than 2 sf vars for g"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nideal 2\n"
       "xMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 1 xCaM 3\n",
       "setup phases : xCaM not a sf name: name for 1st sf term in tmf for py"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nideal 2\n"
       "xMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 0\n",
       "setup phases : too few terms in tmf for py"},
      {garnetbinary("0.3", "2.5 0 0.1", "9"), "setup phases : wrong code in info for alm"},
      // the factor of the ideal activity must be above 0; the line is the factor's own
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nideal 2\n"
       "xMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 0e0 1 xMgM 3 alm 1 1 xFeM 3\n",
       "setup phases : activity factor 0e0 of py in g must be above 0 (pg-t.txt line 8)"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nideal 2\n"
       "xMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 1 xMgM 3 alm\n-1/2 1 xFeM 3\n",
       "setup phases : activity factor -1/2 of alm in g must be above 0 (pg-t.txt line 9)"},
      // the model's listing rounds the factor to a 32-bit whole number: 2147483647.5 rounds (to even) beyond
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nideal 2\n"
       "xMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 1 xMgM 3 alm\n2147483647.5 1 xFeM 3\n",
       "setup phases : activity factor 2147483647.5 of alm in g must be below 2147483647.5 (pg-t.txt line 9)"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nideal 2\n"
       "xMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1e20 1 xMgM 3 alm 1 1 xFeM 3\n",
       "setup phases : activity factor 1e20 of py in g must be below 2147483647.5 (pg-t.txt line 8)"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nideal 2\n"
       "xMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 1 xMgM 3 gr 1 1 xFeM 3\n",
       "setupphases : name in propname, \"alm\" does not match gr in g"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nsf\nW(py,gr) 2.5 0 0\n2\n"
       "xMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 1 xMgM 3 alm 1 1 xFeM 3\n",
       "setupphases : names in  W name, \"W(py,gr)\" do not match \"py\" and \"alm\" in g"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nsf\nW(py,alm) 2.5 0 0\n2\n"
       "xMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 1 xMgM 3 almx 1 1 xFeM 3 make 1 alm 1\n",
       "setupphases : name in propname, \"alm\" does not match almx in g"},
      {"g 2 1\nx(g) 0.3 range 0 0.2\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nsf\nW(py,alm) 2.5 0 0\n2\n"
       "xMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 1 xMgM 3 alm 1 1 xFeM 3\n",
       "setupphases : guess too large for x(g)"},
      {garnetbinary("-0.1"), "setupphases : guess too small for x(g)"},
      {garnetbinary("1"), "setupphases : guess too large for x(g)"},  // 1 - x = 0 is inaccessible
      {garnetbinary("0.3", "2.5 0 0.1", "check 1/2"),
       "setupphases :  ideal mixing terms not equal to 1 for pure end-members (also check coding OK?)"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nideal 2\n"
       "xMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 1 xMgM 1 alm 2 1 xFeM 1 check 1\n",
       "setupphases :  ideal mixing terms not equal to 1 for pure end-members (also check coding OK?)"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 0 1 1 x\np(alm) 1 1 1 1 -1 x\nideal 2\n"
       "xMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 1 xMgM 1 check 0 alm 1 1 xFeM 1\n",
       "setupphases : proportions not equal to 1 for pure end-members (also check coding OK?)"},
      {garnetbinary("0.3", "2.5 0 0.1", "check 0"),
       "setupphases : ideal mixing term = 0 for alm in g (check coding wrong?)"},
      // a coefficient 0 where 1 belongs: p(py) = -x, and the proportions sum to 0
      {"g 2 1\nx(g) 0.3\np(py) 1 1 0 1 -1 x\np(alm) 1 1 0 1 1 x\nsf\nW(py,alm) 2.5 0 0.1\n2\n"
       "xMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 1 xMgM 3\nalm 1 1 xFeM 3\n",
       "setupphases : the proportions of g sum to 0, not 1, at its starting guess x(g) = 0.3000: p(py) = -0.3000, "
       "p(alm) = 0.3000"},
      // van Laar sizes are volumes: 0 or below they give no fraction of the phase
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nasf\nW(py,alm) 2.5 0 0.1\na(py) 1 0 0\n"
       "a(alm) 0 0 0\n2\nxMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 1 xMgM 3\nalm 1 1 xFeM 3\n",
       "setupphases : van Laar size a(alm) of g is 0: a size must be above 0"},
      {"g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nasf\nW(py,alm) 2.5 0 0.1\na(py) -0.5 0 0\n"
       "a(alm) 1 0 0\n2\nxMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 1 xMgM 3\nalm 1 1 xFeM 3\n",
       "setupphases : van Laar size a(py) of g is -0.5: a size must be above 0"},
      // an sd beyond single precision, where the uncertainty rules work
      {"q 0.9 1e63\n", "setupphases : sd 1e63 of the activity of q is beyond the largest uncertainty the calculation "
                       "holds (3.4e38)"},
      {"qq 1 q DQF unlandau 1 0 0\n", "setup phases : no longer supported (for ds6x)"},
      {"qq 1 q DQF ordre 1 0 0\n", "setup phases : unrecognised DQF action"},
      {"qx 1 q make 0\n", "setup phases : too few end-members to construct q"},
      {"qx 1 q make 7\n", "setup phases : too many end-members to construct q (max = 6) "},
      {"qx 1 q 5\n", "reading : wrong code for additional info for q"},
      {"qx 1 q make 1 qq 1\n", "reading : qq not in \"pg-ds62t.txt\""},
      {"salt 1 Na+ make 2 Na+ 1/2 Cl- 1/3\n", "setupphases : compound not in mean form"},
      {"salt 1 Na+ make 2 Na+ 1/2 q 1/2\n", "setupphases : all species in a compound must be charged"},
      // 16-bit overflow of the common denominator 181 * 183 = 33123 stops instead of wrapping
      {"qx 1 q make 2 ky 1/181 sill 1/183\n",
       "setup phases : integer too large (over 32767) in common denominator of the make "
       "coefficients of q"},
      {"fluid 2 1 x(fl) 0.5 p(H2O) 1 1 1 1 -1 x p(O2) 1 1 0 1 1 x ideal 2 "
       "xH 1 1 1 1 -1 x xO 1 1 0 1 1 x H2O 1 1 xH 1 O2 1 1 xO 1\n",
       "read : O2 not implemented in fluid coding"},
      {"g 2 1 x(g) 0.5 p(py) 1 1 1 1 -1 x p(H2O) 1 1 0 1 1 x ideal 2 "
       "xH 1 1 1 1 -1 x xO 1 1 0 1 1 x py 1 1 xH 1 H2O 1 1 xO 1\n",
       "read : H2O not in fluid/aq"},
  };
  // The file is streamed with a failing row, so a stop can be traced to its edit.
  for (const row& r : rows) EXPECT_EQ(read(r.file), r.stop) << r.file;
  // The unedited file still reads cleanly, so each stop above comes from its own edit.
  EXPECT_EQ(read(good), "no stop");
  // a size that depends on T or P is judged where it is used; an sd of 1e30 is held
  EXPECT_EQ(read("g 2 1\nx(g) 0.3\np(py) 1 1 1 1 -1 x\np(alm) 1 1 0 1 1 x\nasf\nW(py,alm) 2.5 0 0.1\n"
                 "a(py) 1 0 0\na(alm) 0 0.001 0\n2\nxMgM 1 1 1 1 -1 x\nxFeM 1 1 0 1 1 x\npy 1 1 xMgM 3\nalm 1 1 xFeM 3\n"),
            "no stop");
  // 1e30 lies below the 3.4e38 limit that stops the 1e63 row.
  EXPECT_EQ(read("q 0.9 1e30\n"), "no stop");

  // p(py) = seven summands of x x x x: 28 occurrences of x, more summands
  // than a derivative can hold
  std::string big = good;
  std::string p = "p(py) 7";
  // Each summand "4 0 1 1 x ..." is a product of four factors, each with a zero constant and the
  // single term 1 x.
  for (int i = 0; i < 7; ++i) p += " 4 0 1 1 x 0 1 1 x 0 1 1 x 0 1 1 x";
  // 18 is the length of "p(py) 1 1 1 1 -1 x", the whole proportion of py in garnetbinary.
  big.replace(big.find("p(py) 1 1 1 1 -1 x"), 18, p);
  EXPECT_EQ(read(big), "setupphases : derivative of py in g by variable 1 has more than 24 terms");
}

TEST_F(AxRead, DatasetModeAndFlag) {
  // Under dsmode 2 a flag after the count is an error, makeordered is refused, and unlandau is
  // read as the action disordered, whereas dsmode 4 refuses it.
  dsmode = 2;
  EXPECT_EQ(read("g 2 1 x(g) 0.3\n"), "setupphases : incorrect info after no of end-members for g");
  EXPECT_EQ(read("qq 1 q DQF makeordered 1 0 0\n"),
            "setup phases : makeordered not implemented (for ds55)");
  ASSERT_EQ(read("qq 1 q DQF unlandau 1 0 0\n"), "no stop");
  EXPECT_EQ(prec0[1].dqfaction, disordered);
  // the old flag 0 is taken, and a variable name may follow the count directly
  std::string noflag = garnetbinary();
  // The first 6 characters are "g 2 1\n"; the count then stands alone, with no flag.
  noflag.replace(0, 6, "g 2\n");
  EXPECT_EQ(read(noflag), "no stop");
  std::string zero = garnetbinary();
  zero.replace(0, 6, "g 2 0\n");
  EXPECT_EQ(read(zero), "no stop");
}

TEST_F(AxRead, LeastSquaresRun) {
  // "ds-ax" + suffix, no ds6 flag after the count, names listed on the log only
  cmode = refitcalc;
  lsqaxsuffix = "t";
  std::string file = garnetbinary();
  file.replace(0, 6, "g 2\n");
  std::ofstream("ds-axt.txt", std::ios::binary) << file;
  logfile.rewrite("log.txt");
  outchannels = mlog;
  setupphases();
  logfile.close();
  outchannels = 0;
  EXPECT_EQ(nss, 1);
  std::ifstream in("log.txt", std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(log, "  1)  g\n\n");
  // A file holding only a single phase is not accepted in a refit run.
  std::ofstream("ds-axt.txt", std::ios::binary) << "q\n";
  EXPECT_EQ(stopof([] { setupphases(); }), "setup phases : inappropriate ax info");
}

TEST_F(AxRead, StrictSyntax) {
  // Loose names: x without "(g)", proportions named py and alm instead of p(py) and p(alm), and W
  // without brackets.
  const std::string loose =
      "g 2 1\n"
      "x 0.3\n"
      "py 1 1 1 1 -1 x\n"
      "alm 1 1 0 1 1 x\n"
      "sf\n"
      "Wpyalm 2.5 0 0\n"
      "2\n"
      "xMgM 1 1 1 1 -1 x\n"
      "xFeM 1 1 0 1 1 x\n"
      "py 1 1 xMgM 3\n"
      "alm 1 1 xFeM 3\n";
  // With strictsyntax on, the variable name is checked first, then the W name.
  EXPECT_EQ(read(loose), "setupphases : name in varname not of form xyz(min)");
  std::string badw = loose;
  badw.replace(badw.find("x 0.3"), 5, "x(g) 0.3");
  EXPECT_EQ(read(badw), "setupphases : W not strictsyntax?");
  std::string spaced = badw;
  spaced.replace(spaced.find("Wpyalm"), 6, "W(alm, py)");
  // "W(alm," and "py)" are two words: the second is read as the a of W
  EXPECT_EQ(read(spaced), "reading : expecting a single (1); got: py) - a in w=a+bT+cP in W(1,2)");
  std::string swapped = badw;
  swapped.replace(swapped.find("Wpyalm"), 6, "W(alm,py)");
  // The order of the end-members inside W(...) is free.
  EXPECT_EQ(read(swapped), "no stop");
  std::string pvar = swapped;
  // The first proportion is now named for gr, while the end-member in that place is py.
  pvar.replace(pvar.find("py 1 1 1 1"), 2, "p(gr)");
  EXPECT_EQ(read(pvar), "setupphases : name in propname, \"gr\" does not match py in g");

  // With strictsyntax off, the loose file and the wrong proportion name pass, and the W name is
  // kept as written.
  prefs.strictsyntax = false;
  EXPECT_EQ(read(loose), "no stop");
  EXPECT_EQ(prec1[1].wname[1].view(), "Wpyalm");
  EXPECT_EQ(read(pvar), "no stop");
}

}  // namespace
}  // namespace pg::thermotest
