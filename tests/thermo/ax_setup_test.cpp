// Set-up of the a-x models after reading: contraction, limits and scaling,
// fluid and aqueous phases, the checks at the starting guesses, and the script
// names resolved against the models (Monte Carlo lines, nudges, starting
// guesses, samecoding phases, colours, boiled phases of batches).
#include <cmath>
#include <fstream>

#include "ax_fixture.hpp"

namespace pg::thermotest {
namespace {

// A ternary py-gr-alm on the variables y(sp), x(sp) (in that order):
// p(py) = 1 - x - y, p(gr) = y, p(alm) = x; W(py,gr) 30, W(py,alm) 2.5,
// W(gr,alm) 5; site fractions xMg = 1 - x - y, xCa = y, xFe = x.
std::string ternary(const std::string& y, const std::string& x) {
  return "sp 3 1\n"
         "y(sp) " + y + "\n"
         "x(sp) " + x + "\n"
         "p(py) 1 1 1 2 -1 x -1 y\n"
         "p(gr) 1 1 0 1 1 y\n"
         "p(alm) 1 1 0 1 1 x\n"
         "sf\n"
         "W(py,gr) 30 0 0\n"
         "W(py,alm) 2.5 0 0\n"
         "W(gr,alm) 5 0 0\n"
         "3\n"
         "xMg 1 1 1 2 -1 x -1 y\n"
         "xCa 1 1 0 1 1 y\n"
         "xFe 1 1 0 1 1 x\n"
         "py 1 1 xMg 3\n"
         "gr 1 1 xCa 3\n"
         "alm 1 1 xFe 3 check 0 1\n";
}

// Independent activity of end-member k of a phase record at the variables x:
// ideal part tmfconst * prod sf^power, and the symmetric formalism
// RT ln gamma_k = -sum over terms (i, j) of (d_ik - p_i)(d_jk - p_j) W_ij,
// with W = a + bT + cP at T = 800 K, P = 10 kbar and R = 0.0083144 kJ/K.
double activity(const ptype1& ph, int k, const real* x) {
  double ideal = static_cast<double>(ph.em[k].tmfconst);
  for (int f = 1; f <= ph.em[k].ntmf; ++f) {
    const tmffactor& t = ph.em[k].tmf[f];
    ideal *= std::pow(static_cast<double>(calcterm(ph.sf[t.sf], x, 1)),
                      static_cast<double>(t.num) / t.den);
  }
  double rtlng = 0;
  for (int g = 1; g <= ph.ngterm; ++g) {
    const wterm& w = ph.gterm[g];
    const double W = static_cast<double>(ph.wa[w.w] + ph.wb[w.w] * 800 + ph.wc[w.w] * 10);
    const double pi = static_cast<double>(calcterm(ph.p[w.i], x, 1));
    const double pj = static_cast<double>(calcterm(ph.p[w.j], x, 1));
    rtlng -= ((k == w.i) - pi) * ((k == w.j) - pj) * W;
  }
  return ideal * std::exp(rtlng / (0.0083144 * 800));
}

class AxSetup : public AxTest {};

TEST_F(AxSetup, ContractionRemovesAZeroVariable) {
  ASSERT_EQ(read(ternary("0", "0.3")), "no stop");
  const ptype1& ph = prec1[1];
  EXPECT_TRUE(ph.contracted);
  EXPECT_EQ(ph.nem0, 3);
  EXPECT_EQ(ph.nvar0, 2);
  EXPECT_FALSE(ph.varkept[1]);
  EXPECT_TRUE(ph.varkept[2]);
  EXPECT_EQ(ph.varname0[1].view(), "y(sp)");
  EXPECT_TRUE(ph.emkept[1]);
  EXPECT_FALSE(ph.emkept[2]);
  EXPECT_TRUE(ph.emkept[3]);
  // gr, its pairs and its site fraction are gone; alm and xFe moved down
  ASSERT_EQ(ph.nend, 2);
  ASSERT_EQ(ph.nvar, 1);
  EXPECT_EQ(ph.vars[1].name.view(), "x(sp)");
  EXPECT_EQ(ph.em[2].name.view(), "alm");
  EXPECT_EQ(ph.npair, 1);
  EXPECT_EQ(ph.wname[1].view(), "W(py,alm)");
  EXPECT_EQ(ph.wa[1], 2.5L);
  ASSERT_EQ(ph.ngterm, 1);
  EXPECT_EQ(ph.gterm[1].w, 1);
  EXPECT_EQ(ph.gterm[1].i, 1);
  EXPECT_EQ(ph.gterm[1].j, 2);
  ASSERT_EQ(ph.nsf, 2);
  EXPECT_EQ(ph.sfname[2].view(), "xFe");
  EXPECT_EQ(ph.em[2].tmf[1].sf, 2);
  EXPECT_EQ(ph.em[2].checkdiv, 0);
  // the proportions now read variable 1 (x)
  const real x[] = {0, 0.3L};
  EXPECT_NEAR(static_cast<double>(calcterm(ph.p[1], x, 1)), 0.7, 1e-18);
  EXPECT_NEAR(static_cast<double>(calcterm(ph.p[2], x, 1)), 0.3, 1e-18);
  EXPECT_NEAR(static_cast<double>(calcterm(ph.dpdx[1][1], x, 1)), -1, 0);

  // the same activities as the full model at that composition: by hand,
  // ideal a(py) = 0.7^3 = 0.343 and a(alm) = 0.3^3 = 0.027;
  // RT ln g(py) = 0.3 * 0.3 * 2.5 = 0.225 kJ, RT ln g(alm) = 0.7 * 0.7 * 2.5 = 1.225 kJ
  const double rt = 0.0083144 * 800;
  const double apy = 0.343 * std::exp(0.225 / rt), aalm = 0.027 * std::exp(1.225 / rt);
  const double cpy = activity(ph, 1, x), calm = activity(ph, 2, x);
  EXPECT_NEAR(cpy, apy, 1e-14);
  EXPECT_NEAR(calm, aalm, 1e-14);

  ASSERT_EQ(read(ternary("0.2", "0.3")), "no stop");
  const ptype1& full = prec1[1];
  EXPECT_FALSE(full.contracted);
  EXPECT_EQ(full.nend, 3);
  const real xf[] = {0, 0, 0.3L};  // y = 0, x = 0.3
  EXPECT_NEAR(activity(full, 1, xf), cpy, 1e-15);
  EXPECT_NEAR(activity(full, 3, xf), calm, 1e-15);
}

TEST_F(AxSetup, FacesOfAPhase) {
  // The ternary's faces: y held at 0 is the model that a guess of y = 0
  // contracts to; y at 0 and x at 1 leave alm alone, its activity 1; x at 1
  // with y free is no model (p(py) = -y, three end-members on one variable).
  ASSERT_EQ(read(ternary("0", "0.3")), "no stop");
  static ptype1 contracted, face;
  copyphase(contracted, prec1[1]);
  ASSERT_EQ(read(ternary("0.2", "0.3")), "no stop");
  const ptype1& whole = prec1[1];
  varflags held{};
  heldvalues value{};
  held[1] = true;  // y(sp)
  ASSERT_TRUE(contractface(face, whole, held, value));
  ASSERT_EQ(face.nend, contracted.nend);
  ASSERT_EQ(face.nvar, 1);
  EXPECT_FALSE(face.varkept[1]);
  EXPECT_TRUE(face.varkept[2]);
  EXPECT_FALSE(face.emkept[2]);
  for (const real xv : {0.1L, 0.3L, 0.8L}) {
    const real x[] = {0, xv};
    for (int k = 1; k <= face.nend; ++k) {
      EXPECT_EQ(face.em[k].name, contracted.em[k].name);
      EXPECT_EQ(activity(face, k, x), activity(contracted, k, x)) << k;
      EXPECT_EQ(calcterm(face.dpdx[k][1], x, 1), calcterm(contracted.dpdx[k][1], x, 1)) << k;
    }
  }
  EXPECT_EQ(face.nvl, contracted.nvl);

  held[2] = true;  // x(sp) at 1
  value[2] = {1, 1};
  ASSERT_TRUE(contractface(face, whole, held, value));
  ASSERT_EQ(face.nend, 1);
  EXPECT_EQ(face.nvar, 0);
  EXPECT_EQ(face.em[1].name.view(), "alm");
  ASSERT_EQ(face.nsf, 1);
  EXPECT_EQ(face.sfname[1].view(), "xFe");
  const real none[] = {0};
  EXPECT_EQ(calcterm(face.p[1], none, 1), 1);
  EXPECT_EQ(activity(face, 1, none), 1);
  EXPECT_FALSE(face.varkept[2]);
  EXPECT_FALSE(face.emkept[1]);
  EXPECT_TRUE(face.emkept[3]);

  held[1] = false;
  EXPECT_FALSE(contractface(face, whole, held, value));
}

TEST_F(AxSetup, ContractionKeptOffInBatchRuns) {
  scriptvalues.nbatch = 2;
  ASSERT_EQ(read(ternary("0", "0.3")), "no stop");
  EXPECT_FALSE(prec1[1].contracted);
  EXPECT_EQ(prec1[1].nend, 2);
}

// A binary whose site fractions are sums of two summands, so that they set no
// limits: only the range and the defaults do. Variable 1 is named by its number.
std::string looseBinary(const std::string& var) {
  return "b 2 1\n" + var +
         "\np(py) 1 1 1 1 -1 1\np(alm) 1 1 0 1 1 1\nideal 2\n"
         "xMg 2 1 1 0 1 0 1 -1 1\n"
         "xFe 2 1 0 1 1/2 1 1 0 1 1/2 1\n"
         "py 1 1 xMg 1\nalm 1 1 xFe 1\n";
}

TEST_F(AxSetup, LimitsAndTheirDefaults) {
  struct row {
    std::string var;
    double lo, hi;
  };
  const row rows[] = {
      {"x(b) 0.3", 0, 1},                    // no range: 0 and 1
      {"x(b) 0.3 range 0 3", 0, 2},          // cut to 2
      {"x(b) 0.3 range 0.1 0.5", 0.1, 0.5},
      {"Q(b) 1.5 range 0 1", 0, 1},          // an order parameter may start outside
  };
  for (const row& r : rows) {
    ASSERT_EQ(read(looseBinary(r.var)), "no stop") << r.var;
    const varrec& v = prec1[1].vars[1];
    EXPECT_NEAR(static_cast<double>(v.lo), r.lo, 1e-15) << r.var;
    EXPECT_NEAR(static_cast<double>(v.hi), r.hi, 1e-15) << r.var;
    EXPECT_EQ(v.loacc, xaccessible);
    EXPECT_EQ(v.hiacc, xaccessible);
    EXPECT_NEAR(static_cast<double>(v.scale), 1 / (r.hi - r.lo), 1e-15);
    EXPECT_NEAR(static_cast<double>(v.shift), -r.lo / (r.hi - r.lo), 1e-15);
  }
  // the upper limit 3 becomes 2, below the lower limit 2.5: the check comes
  // after the defaults and stops
  EXPECT_EQ(read(looseBinary("x(b) 2.7 range 2.5 3")), "read : lower limit > upper limit");
  // an order parameter has no guess check that would catch it otherwise
  EXPECT_EQ(read(looseBinary("Q(b) 2.7 range 2.5 3")), "read : lower limit > upper limit");
  EXPECT_EQ(read(looseBinary("x(b) 0.6 range 0.1 0.5")), "setupphases : guess too large for x(b)");
  // a guess on an accessible limit is allowed
  EXPECT_EQ(read(looseBinary("x(b) 0.1 range 0.1 0.5")), "no stop");
}

TEST_F(AxSetup, NegativeSiteFractionAtTheGuess) {
  logfile.rewrite("log.txt");
  std::ofstream("pg-t.txt", std::ios::binary) << ternary("0.6", "0.6");
  axfilesuffix = "t";
  outchannels = mlog;
  std::string stop;
  try {
    setupphases();
  } catch (const ProgramEnd& e) {
    stop = e.what;
  }
  outchannels = 0;
  std::ifstream in("log.txt", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stop, "setupphases : inconsistent initial guesses");
  // xMg = 1 - 0.6 - 0.6 = -0.2; xCa = xFe = 0.6; fixed 6 decimals in 12 columns
  EXPECT_NE(log.find("sp  \n\nfor sp, site fractions are:\n"
                     "xMg =    -0.200000\n"
                     "xCa =     0.600000\n"
                     "xFe =     0.600000\n"
                     "site fractions must be positive (starting guess problems)\n"),
            std::string::npos)
      << log;
}

TEST_F(AxSetup, FluidAndAqueousPhases) {
  const std::string aq =
      "aq 2 1 x(aq) 0.1 p(H2O) 1 1 1 1 -1 x p(CO2) 1 1 0 1 1 x sf W(H2O,CO2) 0 0 0 2 "
      "xw 1 1 1 1 -1 x xc 1 1 0 1 1 x H2O 1 1 xw 1 CO2 1 1 xc 1\n";
  ASSERT_EQ(read(aq), "no stop");
  const ptype1& a = prec1[1];
  EXPECT_TRUE(a.isaq);
  EXPECT_FALSE(a.isfluid);
  EXPECT_EQ(a.axmodel, vanlaar);
  EXPECT_EQ(a.ih2oem, 1);
  EXPECT_EQ(a.ico2em, 2);
  // (1, 1, 2) is put in front of the list of the sf model
  ASSERT_EQ(a.ngterm, 2);
  EXPECT_EQ(a.gterm[1].w, 1);
  EXPECT_EQ(a.gterm[1].i, 1);
  EXPECT_EQ(a.gterm[1].j, 2);
  std::string wrong = aq;
  wrong.replace(wrong.find("W(H2O,CO2) 0"), 12, "W(H2O,CO2) 1");
  EXPECT_EQ(read(wrong), "read : set W(H2O-CO2) = 0 (its value is then hard-wired)");

  const std::string fluid =
      "fluid 3 1 x(fl) 0.1 y(fl) 0.1 p(H2O) 1 1 1 2 -1 x -1 y p(CO2) 1 1 0 1 1 x "
      "p(CH4) 1 1 0 1 1 y ideal 3 xw 1 1 1 2 -1 x -1 y xc 1 1 0 1 1 x xm 1 1 0 1 1 y "
      "H2O 1 1 xw 1 CO2 1 1 xc 1 CH4 1 1 xm 1\n";
  ASSERT_EQ(read(fluid), "no stop");
  const ptype1& f = prec1[1];
  EXPECT_TRUE(f.isfluid);
  EXPECT_EQ(f.axmodel, vanlaar);
  EXPECT_EQ(f.em[2].fluidpos, 2);
  EXPECT_EQ(f.em[3].fluidpos, 3);
  ASSERT_EQ(f.ngterm, 3);
  EXPECT_EQ(f.gterm[3].w, 3);
  EXPECT_EQ(f.gterm[3].i, 2);
  EXPECT_EQ(f.gterm[3].j, 3);
  EXPECT_EQ(fluidw[1][3], 17.5L);
  EXPECT_EQ(fluidw[3][1], 17.5L);
  EXPECT_EQ(fluidw[3][4], 0);
  EXPECT_EQ(fluidsp[7].view(), "H2S");
  EXPECT_EQ(fluidtc[8], 259.6L);

  std::string aqch4 = aq;
  aqch4.replace(aqch4.find("CO2 1 1 xc 1"), 3, "CH4");
  aqch4.replace(aqch4.find("p(CO2)"), 6, "p(CH4)");
  aqch4.replace(aqch4.find("W(H2O,CO2)"), 10, "W(H2O,CH4)");
  EXPECT_EQ(read(aqch4), "read : fluid name in aq not just H2O and CO2");
}

// ---- Monte Carlo lines, nudges and starting guesses from the script --------------------------------

void mcline(int l, const char* phase, int kind, const char* param, int term, real value) {
  mctype& m = mcrec[l];
  m = mctype{};
  m.phname[1] = phase;
  m.nphname = 1;
  m.kind = static_cast<int16>(kind);
  m.param = param;
  m.term = static_cast<int16>(term);
  m.val = value;
}

TEST_F(AxSetup, MonteCarloLinesFollowContraction) {
  // The index stays in the a-x model's numbering; the value is where the
  // contraction moved the parameter.
  calcset.nmc = 3;
  mcline(1, "sp", 1, "W(py,gr)", 1, 9.9L);    // pair removed with gr: dropped
  mcline(2, "sp", 1, "W(gr,alm)", 2, 0.5L);   // removed too
  mcline(3, "sp", 3, "DQF(alm)", 1, 1.25L);   // alm moves from 3 to 2
  std::string file = ternary("0", "0.3");
  ASSERT_EQ(read(file), "no stop");
  ASSERT_EQ(calcset.nmc, 1);
  EXPECT_EQ(mcrec[1].param.view(), "DQF(alm)");
  EXPECT_EQ(mcrec[1].index, 3);
  const ptype1& ph = prec1[1];
  EXPECT_EQ(ph.em[2].dqfa, 1.25L);
  EXPECT_TRUE(ph.em[2].dqfmc[1]);
  EXPECT_FALSE(ph.em[2].dqfmc[2]);

  calcset.nmc = 2;
  mcline(1, "sp", 1, "W(gr,alm)", 3, 0.5L);
  mcline(2, "sp", 1, "W(py,alm)", 2, -0.003L);  // pair 2 of 3 becomes pair 1 of 1
  ASSERT_EQ(read(file), "no stop");
  ASSERT_EQ(calcset.nmc, 1);
  EXPECT_EQ(mcrec[1].index, 2);
  EXPECT_EQ(prec1[1].wb[1], -0.003L);

  // without contraction the index is the position among the W names
  calcset.nmc = 1;
  mcline(1, "sp", 1, "W(gr,alm)", 3, 0.5L);
  ASSERT_EQ(read(ternary("0.1", "0.3")), "no stop");
  EXPECT_EQ(mcrec[1].index, 3);
  EXPECT_EQ(prec1[1].wc[3], 0.5L);

  struct row {
    const char *phase, *param;
    int kind, term;
    const char* stop;
  };
  // A name that matches nothing is named with the script line (here line
  // 7) as written, and what it lacks.
  const std::string line7 = "read : " + scriptname + " line 7: mc ";
  const row rows[] = {
      {"spx", "W(py,gr)", 1, 1, "spx W(py,gr)a: spx is not a solution phase of pg-t.txt"},
      {"sp", "W(py,gr)", 4, 1, "read : finding kp in mc (2a)"},
      {"sp", "W(py,sp)", 1, 1, "sp W(py,sp)a: sp is not an end-member of sp (py gr alm)"},
      {"sp", "W(gr,py)", 1, 2, "sp W(gr,py)b: W(gr,py) is written W(py,gr) in sp"},
      {"sp", "W(py,py)", 1, 1, "sp W(py,py)a: W(py,py) is not a W of sp"},
      {"sp", "W(py)", 1, 3, "sp W(py)c: W(py) names no pair of end-members of sp (py gr alm)"},
      {"sp", "DQF(an)", 3, 1, "sp DQF(an)a: an is not an end-member of sp (py gr alm)"},
      {"sp", "a(py)", 2, 1, "no stop"},
      {"sp", "a(py)", 2, 4, "read : finding kp in mc: bad abc code (2)"},
  };
  for (const row& r : rows) {
    calcset.nmc = 1;
    mcline(1, r.phase, r.kind, r.param, r.term, 1);
    mcrec[1].scriptline = 7;
    const std::string stop = r.stop;
    const std::string want = stop == "no stop" || stop.starts_with("read") ? stop : line7 + stop;
    EXPECT_EQ(read(ternary("0.1", "0.3")), want) << r.param;
  }
}

TEST_F(AxSetup, NudgeOfADqfTermReachesMadeEndMembers) {
  // fo is made of 2/3 fa and 1/3 fo: a nudge of 1 on DQF(fa), term a, adds 1
  // to fa and 2 * 1 / 3 to fo
  scriptvalues.nnudge = 1;
  nudgerec[1] = nudgetype{};
  nudgerec[1].phase = "ol";
  nudgerec[1].kind = 3;
  nudgerec[1].term = 1;
  nudgerec[1].param = "DQF(fa)";
  nudgerec[1].amount = 1;
  const std::string ol =
      "ol 2 1 x(ol) 0.3 p(fo) 1 1 1 1 -1 x p(fa) 1 1 0 1 1 x ideal 2 "
      "xMg 1 1 1 1 -1 x xFe 1 1 0 1 1 x fo 1 1 xMg 2 make 2 fa 2/3 fo 1/3 fa 1 1 xFe 2 DQF 0.5 0 0\n";
  ASSERT_EQ(read(ol), "no stop");
  const ptype1& ph = prec1[1];
  EXPECT_EQ(nudgerec[1].index, 2);
  EXPECT_EQ(nudgerec[1].base, 0.5L);
  EXPECT_EQ(ph.em[2].dqfa, 1.5L);
  EXPECT_NEAR(static_cast<double>(ph.em[1].dqfa), 2.0 / 3.0, 1e-15);
}

TEST_F(AxSetup, StartingGuessesFromTheScript) {
  auto xyz = [](int k, const char* name, real val, real sd, real lo, real hi) {
    xyzname[k] = name;
    xyzval[k] = val;
    xyzsd[k] = sd;
    xyzlo[k] = lo;
    xyzhi[k] = hi;
  };
  scriptvalues.nxyz = 3;
  xyz(1, "q(other)", 0.5L, 0, 0, 1);
  xyz(2, "y(sp)", 0.15L, 0.02L, 0, 1);
  xyz(3, "x(sp)", 0.25L, 0, 0.1L, 0.9L);
  ASSERT_EQ(read(ternary("0", "0.3")), "no stop");
  const ptype1& ph = prec1[1];
  EXPECT_FALSE(ph.contracted);  // the script's guess of y is not 0
  EXPECT_FALSE(ph.zeroguess);
  EXPECT_EQ(ph.vars[1].val, 0.15L);
  EXPECT_EQ(ph.vars[1].sdval, 0.02L);
  EXPECT_EQ(ph.vars[2].val, 0.25L);
  EXPECT_NEAR(static_cast<double>(ph.vars[2].sdval), 0.01, 1e-15);  // kept from the file
  EXPECT_EQ(ph.vars[2].lo, 0.1L);
  EXPECT_EQ(ph.vars[2].hi, 0.9L);

  xyz(2, "x(sp)", 0.25L, 0, 0, 1);
  xyz(3, "y(sp)", 0.15L, 0, 0, 1);
  EXPECT_EQ(read(ternary("0.1", "0.3")), "setupphases : xyzguess: wrong no of vars");
  scriptvalues.nxyz = 2;
  xyz(1, "y(sp)", 0.15L, 0, 0, 1);
  xyz(2, "z(sp)", 0.25L, 0, 0, 1);
  EXPECT_EQ(read(ternary("0.1", "0.3")),
            "setupphases : xyzguess names don't match: \"x(sp)\" \"z(sp)\"");
}

TEST_F(AxSetup, SamecodingPhasesAndColours) {
  scriptvalues.nsamecoding = 1;
  samecodename[1][1] = "sp";
  samecodename[1][2] = "sp2";
  samecodename[1][3] = "nowhere";
  nsamecodeitem[1] = 3;
  scriptvalues.nxyz = 2;
  xyzname[1] = "y(sp2)";
  xyzval[1] = 0.1L;
  xyzname[2] = "x(sp2)";
  xyzval[2] = 0.2L;
  xyzhi[1] = xyzhi[2] = 1;
  xyzlo[1] = xyzlo[2] = 0;
  xyzsd[1] = xyzsd[2] = 0;
  scriptvalues.nrgb = 1;
  rgbname[1] = "sp2";
  rgbval[1][1] = 10;
  rgbval[1][2] = 20;
  rgbval[1][3] = 30;
  ASSERT_EQ(read(ternary("0.1", "0.3") + garnetbinary()), "no stop");
  ASSERT_EQ(nss, 3);
  EXPECT_EQ(nph, 3);
  EXPECT_EQ(prec1[1].name.view(), "sp");
  EXPECT_EQ(prec1[2].name.view(), "sp2");
  EXPECT_EQ(prec1[3].name.view(), "g");
  EXPECT_EQ(prec1[2].vars[1].name.view(), "y(sp2)");
  EXPECT_EQ(prec1[2].vars[2].name.view(), "x(sp2)");
  EXPECT_EQ(prec1[2].vars[2].val, 0.2L);
  EXPECT_EQ(prec1[1].vars[2].val, 0.3L);
  // the items that are solution phases, with their numbers
  EXPECT_EQ(nsamecodeitem[1], 2);
  EXPECT_EQ(samecodeidx[1][1], 1);
  EXPECT_EQ(samecodeidx[1][2], 2);
  EXPECT_TRUE(prec1[2].hasrgb);
  EXPECT_EQ(prec1[2].rgbv[3], 30);
  EXPECT_FALSE(prec1[1].hasrgb);
}

// Three batches of the phase sp: y = 0 twice (one boiled phase sp-1 without
// y, shared), then x = 0 (a second one, sp-2, without x).
void threebatches() {
  scriptvalues.batch = yes;
  calcset.nwhich = 1;
  whichname[1] = "sp";
  whichorig[1] = true;
  whichsame[1] = 0;
  scriptvalues.nbatch = 3;
  scriptvalues.nbxyzguess = 3;
  const real vals[4][2] = {{0, 0}, {0, 0.2L}, {0, 0.3L}, {0.3L, 0}};
  for (int b = 1; b <= 3; ++b) {
    batchrec[b] = batchtype{};
    batchrec[b].in[1] = true;
    batchrec[b].kxyz = static_cast<int16>(b);
    batchrec[b].zerocount = 1;
    batchorder[b] = static_cast<int16>(b);
    bxyzguess[b].n = 2;
    bxyzguess[b].name[1] = "y(sp)";
    bxyzguess[b].name[2] = "x(sp)";
    bxyzguess[b].val[1] = vals[b][0];
    bxyzguess[b].val[2] = vals[b][1];
  }
}

TEST_F(AxSetup, BoiledPhasesOfBatches) {
  threebatches();
  ASSERT_EQ(read(ternary("0.1", "0.3")), "no stop");
  ASSERT_EQ(nss, 3);
  EXPECT_EQ(prec1[2].name.view(), "sp-1");
  EXPECT_EQ(prec1[2].nvar, 1);
  EXPECT_EQ(prec1[2].vars[1].name.view(), "x(sp)");
  EXPECT_EQ(prec1[2].em[2].name.view(), "alm");
  EXPECT_EQ(prec1[3].name.view(), "sp-2");
  EXPECT_EQ(prec1[3].vars[1].name.view(), "y(sp)");
  EXPECT_EQ(prec1[3].em[2].name.view(), "gr");
  ASSERT_EQ(calcset.nwhich, 3);
  EXPECT_EQ(whichname[2].view(), "sp-1");
  EXPECT_EQ(whichname[3].view(), "sp-2");
  const bool in[4][4] = {{}, {false, false, true, false}, {false, false, true, false},
                         {false, false, false, true}};
  for (int b = 1; b <= 3; ++b)
    for (int w = 1; w <= 3; ++w) EXPECT_EQ(batchrec[b].in[w], in[b][w]) << b << " " << w;
  // zero guesses are taken out of the blocks
  EXPECT_EQ(bxyzguess[1].n, 1);
  EXPECT_EQ(bxyzguess[1].name[1].view(), "x(sp)");
  EXPECT_EQ(bxyzguess[3].n, 1);

  bxyzguess[1].name[1] = "q(sp)";
  bxyzguess[1].n = 2;
  bxyzguess[1].name[2] = "x(sp)";
  for (int b = 1; b <= 3; ++b) {
    batchrec[b].in[1] = true;
    batchrec[b].in[2] = batchrec[b].in[3] = false;
  }
  calcset.nwhich = 1;
  EXPECT_EQ(read(ternary("0.1", "0.3")), "read : can't find first var y(sp)");
  calcset.nwhich = 1;
  whichname[1] = "spx";
  EXPECT_EQ(read(ternary("0.1", "0.3")), "read : name fubar with spx");
}

TEST_F(AxSetup, BatchAndMonteCarloSummaries) {
  threebatches();
  scriptvalues.batchdebug = yes;
  calcset.nmc = 1;
  mcline(1, "sp", 1, "W(py,alm)", 1, 3.5L);
  mcrec[1].val2 = 0.5L;
  ::testing::internal::CaptureStdout();
  const std::string stop = read(ternary("0.1", "0.3"));
  conflush();
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(stop, "no stop");
  // batches: number in 2, " : ", a blank field of 6 for sp (in no batch now),
  // "     -  " before the entries added here, names right-justified in 6
  const std::string none(6, ' ');
  // mc line: number in 2, phase in 7, parameter in 16, kind, index (pair 2)
  // and term in 3, value and second value with 3 decimals in 10, then the
  // boiled phases that now share the line, each in 7
  EXPECT_EQ(out, "\nsummary of batches\n"
                 " 1 : " + none + "     -    sp-1" + none + "\n"
                 " 2 : " + none + "     -    sp-1" + none + "\n"
                 " 3 : " + none + "     -  " + none + "  sp-2\n"
                 "\n"
                 "\nsummary of mc info\n\n" + std::string(37, ' ') + "     value     range\n"
                 " 1 :      sp       W(py,alm)  1  2  1     3.500     0.500;  also    sp-1   sp-2\n"
                 "\n");
}

}  // namespace
}  // namespace pg::thermotest
