// Expressions of the phase models: evaluation, printing, simplification,
// derivatives, site-fraction positivity and limit rows.
#include <cmath>
#include <fstream>
#include <vector>

#include "ax_fixture.hpp"

namespace pg::thermotest {
namespace {

struct lin {  // one variable term fnum/fden * variable
  int num, den, var;
};
struct fac {  // one factor cnum/cden + terms
  int cnum, cden;
  std::vector<lin> terms;
};

// An expression from summands, each a list of factors (factor 1 unless given).
termtype term(std::initializer_list<std::vector<fac>> summands,
              std::initializer_list<real> factors = {}) {
  termtype t{};
  for (const auto& s : summands) {
    sxtermtype& sx = t.sx[++t.n];
    sx.factor = 1;
    for (const fac& f : s) {
      xtermtype& x = sx.x[++sx.n];
      x.cnum = static_cast<int16>(f.cnum);
      x.cden = static_cast<int16>(f.cden);
      for (const lin& l : f.terms) {
        ++x.nf;
        x.fnum[x.nf] = static_cast<int16>(l.num);
        x.fden[x.nf] = static_cast<int16>(l.den);
        x.fvar[x.nf] = static_cast<int16>(l.var);
      }
    }
  }
  int i = 0;
  for (real f : factors) t.sx[++i].factor = f;
  return t;
}

// Solution phase 1 with variables x(opx), y(opx) and p(py) (short names x, y, py).
void namedphase() {
  ptype1& ph = prec1[1];
  ph.nend = 4;
  ph.nvar = 3;
  ph.vars[1].name = "x(opx)";
  ph.vars[2].name = "y(opx)";
  ph.vars[3].name = "p(py)";
}

class Expr : public AxTest {};

TEST_F(Expr, CalctermSumsProductsOfLinearFactors) {
  // (1/2 + 2x - y/3)(1 - x + 3y) + x at x = 0.2, y = 0.5, by hand:
  // first factor 0.5 + 0.4 - 0.1666.. = 0.73333.., second 1 - 0.2 + 1.5 = 2.3,
  // product 1.686666.., plus 0.2 = 1.886666..
  const termtype t = term({{{1, 2, {{2, 1, 1}, {-1, 3, 2}}}, {1, 1, {{-1, 1, 1}, {3, 1, 2}}}},
                           {{0, 1, {{1, 1, 1}}}}});
  const real x[] = {0, 0.2L, 0.5L};
  EXPECT_NEAR(static_cast<double>(calcterm(t, x, 1)), 1.8866666666666667, 1e-15);
  // offset 3: variable 1 is read from position 3, variable 2 from position 4
  const real xs[] = {0, 9, 9, 0.2L, 0.5L};
  EXPECT_NEAR(static_cast<double>(calcterm(t, xs, 3)), 1.8866666666666667, 1e-15);
}

TEST_F(Expr, CalctermEmptyAndVanishedSummands) {
  const real x[] = {0, 0.4L};
  termtype empty{};
  EXPECT_EQ(calcterm(empty, x, 1), 0);
  // a summand with factor 0 is not evaluated, even with a zero denominator
  termtype t = term({{{1, 0, {}}}, {{0, 1, {{1, 1, 1}}}}}, {0, 1});
  EXPECT_EQ(calcterm(t, x, 1), 0.4L);
}

TEST_F(Expr, ShortVariableNames) {
  EXPECT_EQ(shortvarname("p(py)").view(), "py");
  EXPECT_EQ(shortvarname("x(opx)").view(), "x");
  EXPECT_EQ(shortvarname("z[g]").view(), "z");
  EXPECT_EQ(shortvarname("Q").view(), "Q");
  namedphase();
  varnamelist names;
  shortvarnames(1, names);
  EXPECT_EQ(names[1], "x");
  EXPECT_EQ(names[2], "y");
  EXPECT_EQ(names[3], "py");
}

TEST_F(Expr, PrinttermForms) {
  namedphase();
  struct row {
    termtype t;
    const char* text;
  };
  const row rows[] = {
      {term({{{1, 1, {{-1, 1, 1}, {-1, 1, 2}}}}}), "1 - x - y"},
      {term({{{0, 1, {{1, 1, 1}}}, {0, 1, {{1, 1, 2}}}}}), "x y"},
      // a factor with a constant is bracketed in a product; a constant factor has no blank after it
      {term({{{1, 1, {{-1, 1, 1}}}, {0, 1, {{1, 1, 2}}}}}), "(1 - x) y"},
      {term({{{0, 1, {{1, 1, 1}}}, {-1, 1, {}}}}), "x -1"},
      // coefficients: whole (no blank), fraction (blank after), negative first term of a factor
      {term({{{0, 1, {{2, 1, 1}, {1, 2, 3}}}}}), "2x + 1/2 py"},
      {term({{{0, 1, {{-1, 1, 2}}}}}), "-y"},
      // a second summand with a negative first term is bracketed
      {term({{{0, 1, {{1, 1, 1}}}}, {{0, 1, {{-1, 1, 2}}}}}), "x + (-y)"},
      {term({{{3, 4, {}}}}), "3/4"},
      {term({{{1, 1, {}}}}, {0}), "0"},
      {termtype{}, "0"},
  };
  openit();
  for (const row& r : rows) printterm(r.t, "p(en)", 1, mit);
  std::string expect;
  for (const row& r : rows) expect += std::string("   p(en) = ") + r.text + "\n";
  EXPECT_EQ(ittext(), expect);
}

TEST_F(Expr, SimplifyForRemovedVariables) {
  varflags removed{};
  removed[2] = true;
  const real x[] = {0, 0.3L, 0};
  // 1 - x - y without y is 1 - x
  termtype p = term({{{1, 1, {{-1, 1, 1}, {-1, 1, 2}}}}});
  EXPECT_FALSE(simplifyterm(removed, p));
  ASSERT_EQ(p.n, 1);
  EXPECT_EQ(p.sx[1].x[1].nf, 1);
  EXPECT_EQ(p.sx[1].x[1].fvar[1], 1);
  EXPECT_EQ(calcterm(p, x, 1), 0.7L);
  // y alone vanishes; x y vanishes; (1 + y) x keeps x with the constant 1
  termtype y = term({{{0, 1, {{1, 1, 2}}}}});
  EXPECT_TRUE(simplifyterm(removed, y));
  termtype xy = term({{{0, 1, {{1, 1, 1}}}, {0, 1, {{1, 1, 2}}}}, {{0, 1, {{1, 1, 1}}}}});
  EXPECT_FALSE(simplifyterm(removed, xy));
  EXPECT_EQ(xy.n, 1);  // only the second summand, x, is left
  EXPECT_EQ(calcterm(xy, x, 1), 0.3L);
  termtype c = term({{{1, 1, {{1, 1, 2}}}, {0, 1, {{1, 1, 1}}}}});
  EXPECT_FALSE(simplifyterm(removed, c));
  EXPECT_EQ(c.sx[1].x[1].nf, 0);
  EXPECT_EQ(calcterm(c, x, 1), 0.3L);
}

TEST_F(Expr, SubstituteTheValuesOfHeldVariables) {
  // x (variable 1) held at the value given, y (variable 2) free: the result
  // takes at every y the value of the expression at that x, and holds no
  // term of x; it vanishes where it is 0 for every y.
  const struct {
    const char* name;
    termtype t;
    heldvalue x;
    bool vanishes;
  } rows[] = {
      {"1 - x at x = 1", term({{{1, 1, {{-1, 1, 1}}}}}), {1, 1}, true},
      {"1 - x - y at x = 1", term({{{1, 1, {{-1, 1, 1}, {-1, 1, 2}}}}}), {1, 1}, false},
      {"x at x = 1", term({{{0, 1, {{1, 1, 1}}}}}), {1, 1}, false},
      {"(1 - x) y + x at x = 1", term({{{1, 1, {{-1, 1, 1}}}, {0, 1, {{1, 1, 2}}}}, {{0, 1, {{1, 1, 1}}}}}),
       {1, 1}, false},
      {"(1 - x) y at x = 1", term({{{1, 1, {{-1, 1, 1}}}, {0, 1, {{1, 1, 2}}}}}), {1, 1}, true},
      {"1/2 + 3/4 x at x = 2/3", term({{{1, 2, {{3, 4, 1}}}}}), {2, 3}, false},
      {"1/3 - 1/2 x at x = 2/3", term({{{1, 3, {{-1, 2, 1}}}}}), {2, 3}, true},
  };
  varflags held{};
  held[1] = true;
  for (const auto& r : rows) {
    heldvalues v{};
    v[1] = r.x;
    termtype t = r.t;
    bool vanished = false;
    EXPECT_TRUE(substituteterm(held, v, t, vanished)) << r.name;
    EXPECT_EQ(vanished, r.vanishes) << r.name;
    for (int i = 1; i <= t.n; ++i)
      for (int j = 1; j <= t.sx[i].n; ++j)
        for (int k = 1; k <= t.sx[i].x[j].nf; ++k) EXPECT_EQ(t.sx[i].x[j].fvar[k], 2) << r.name;
    for (const real y : {0.0L, 0.25L, 0.7L}) {
      const real at[] = {0, static_cast<real>(r.x.num) / r.x.den, y};
      EXPECT_NEAR(calcterm(t, at, 1), calcterm(r.t, at, 1), 1e-18L) << r.name << " at y " << static_cast<double>(y);
    }
  }
  // a constant that does not fit 16 bits: 1/30000 + 1/30001 x at x = 1
  termtype big = term({{{1, 30000, {{1, 30001, 1}}}}});
  heldvalues one{};
  one[1] = {1, 1};
  bool vanished = false;
  EXPECT_FALSE(substituteterm(held, one, big, vanished));
}

TEST_F(Expr, DerivativesOfSumsAndProducts) {
  difftermtype d;
  const real x0[] = {0, 0.3L, 0.6L, 0.1L};
  // d(1 - x - y)/dx = -1; d/dz = 0 (one summand, factor 0)
  diffterm(term({{{1, 1, {{-1, 1, 1}, {-1, 1, 2}}}}}), 3, d);
  EXPECT_EQ(d[1].n, 1);
  EXPECT_EQ(d[1].sx[1].x[1].nf, 0);
  EXPECT_EQ(calcterm(d[1], x0, 1), -1);
  EXPECT_EQ(d[3].n, 1);
  EXPECT_EQ(d[3].sx[1].factor, 0);
  EXPECT_EQ(calcterm(d[3], x0, 1), 0);
  // d(x (1 - y))/dy = x (-1): one summand
  diffterm(term({{{0, 1, {{1, 1, 1}}}, {1, 1, {{-1, 1, 2}}}}}), 2, d);
  EXPECT_EQ(d[2].n, 1);
  EXPECT_EQ(calcterm(d[2], x0, 1), -0.3L);

  // a product of two linear forms against central differences (step 1e-6,
  // error of order h^2 times the third derivative, which is 0 here)
  const termtype t = term({{{1, 2, {{2, 1, 1}, {-1, 3, 2}, {5, 4, 3}}},
                            {1, 1, {{-1, 1, 1}, {3, 1, 2}, {1, 1, 1}}}}});
  diffterm(t, 3, d);
  const real points[][4] = {{0, 0.3L, 0.6L, 0.1L}, {0, -1.2L, 2.5L, 0.7L}, {0, 0, 0, 0}};
  for (const auto& pt : points) {
    for (int v = 1; v <= 3; ++v) {
      real up[4], dn[4];
      for (int k = 0; k < 4; ++k) up[k] = dn[k] = pt[k];
      const real h = 1e-6L;
      up[v] += h;
      dn[v] -= h;
      const real fd = (calcterm(t, up, 1) - calcterm(t, dn, 1)) / (2 * h);
      EXPECT_NEAR(static_cast<double>(calcterm(d[v], pt, 1)), static_cast<double>(fd), 1e-9)
          << "variable " << v;
    }
  }
  // x occurs twice in the second factor: two summands for it
  EXPECT_EQ(d[1].n, 3);
}

TEST_F(Expr, SiteFractionsPositive) {
  ptype1& ph = prec1[1];
  ph.nvar = 1;
  ph.nsf = 0;
  EXPECT_TRUE(sfpositive(1));  // no site fractions
  ph.nsf = 2;
  ph.sf[1] = term({{{1, 1, {{-1, 1, 1}}}}});
  ph.sf[2] = term({{{0, 1, {{1, 1, 1}}}}});
  ph.vars[1].val = 0.4L;
  EXPECT_TRUE(sfpositive(1));
  ph.vars[1].val = 0;
  EXPECT_FALSE(sfpositive(1));
  ph.vars[1].val = 1.2L;
  EXPECT_FALSE(sfpositive(1));
}

TEST_F(Expr, LimitRowsAreStoredOnce) {
  int16 nvl = 0;
  varlimtype num{}, den{};
  // 1 - x - 1/2 y: the row (-1/1, -1/2, 1/1) with n = 3
  const termtype t = term({{{1, 1, {{-1, 1, 1}, {-1, 2, 2}}}, {0, 1, {{1, 1, 1}}}}});
  addvarlim(t, 1, 1, nvl, num, den, 3);
  addvarlim(t, 1, 1, nvl, num, den, 3);
  addvarlim(t, 1, 2, nvl, num, den, 3);  // one variable term: no row
  ASSERT_EQ(nvl, 1);
  EXPECT_EQ(num[1][1], -1);
  EXPECT_EQ(num[1][2], -1);
  EXPECT_EQ(den[1][2], 2);
  EXPECT_EQ(num[1][3], 1);
  EXPECT_EQ(den[1][3], 1);
  // 17 different rows: 16 are kept and the log says that space ran out
  logfile.rewrite("log.txt");
  outchannels = mlog;
  for (int k = 2; k <= 17; ++k) {
    const termtype tk = term({{{k, 1, {{-1, 1, 1}, {-1, 1, 2}}}}});
    addvarlim(tk, 1, 1, nvl, num, den, 3);
  }
  logfile.close();
  outchannels = 0;
  EXPECT_EQ(nvl, 16);
  std::ifstream in("log.txt", std::ios::binary);
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(log, "\n\xA5\xA5 insufficient space to store variable limits...\n");
}

}  // namespace
}  // namespace pg::thermotest
