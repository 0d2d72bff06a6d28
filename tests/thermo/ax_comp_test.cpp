// Compositions of the phases' end-members (makeemc) and the normaliser of an
// end-member (countox).
#include <cstring>

#include "ax_fixture.hpp"

namespace pg::thermotest {
namespace {

class AxComp : public AxTest {
 protected:
  // Dataset columns: a = SiO2 + MgO, b = 2 SiO2 + MgO, q = SiO2, ky = SiO2 + Al2O3;
  // components SiO2, Al2O3, CaO (carried by none), MgO.
  // Phases: solution phase ab with a, b and m = 1/2 a + 1/2 b; single phases q
  // and mk = 1/3 ky + 2/3 q.
  void SetUp() override {
    AxTest::SetUp();
    init();
  }
  static void init() {
    rl.nem = 4;
    const char* names[] = {"", "a", "b", "q", "ky"};
    for (int k = 1; k <= 4; ++k) rl.emname[k] = names[k];
    rl.ncomp = 4;
    const char* comps[] = {"", "SiO2", "Al2O3", "CaO", "MgO"};
    const int16 cols[5][5] = {{}, {0, 1, 2, 1, 1}, {0, 0, 0, 0, 1}, {}, {0, 1, 1, 0, 0}};
    for (int i = 1; i <= 4; ++i) {
      rl.compname[i] = comps[i];
      rl.cdiv[i] = 1;
      rl.compatoms[i] = i + 1;  // 2, 3, 4, 5: moves with the rows
      for (int k = 1; k <= 4; ++k) c[i][k] = cols[i][k];
    }
    nss = 1;
    npure = 2;
    ptype1& ab = prec1[1];
    ab.name = "ab";
    ab.nend = 3;
    ab.isfluid = ab.isaq = false;
    plain(ab.em[1], "a");
    plain(ab.em[2], "b");
    made(ab.em[3], "m", {{"a", 1}, {"b", 1}}, 2);
    std::memset(static_cast<void*>(&prec0[1]), 0, sizeof(ptype0));
    std::memset(static_cast<void*>(&prec0[2]), 0, sizeof(ptype0));
    prec0[1].name = prec0[1].dsemname = "q";
    prec0[2].name = "mk";
    prec0[2].dsemname = "ky";
    prec0[2].nmk = 2;
    prec0[2].mkdiv = 3;
    prec0[2].mkname[1] = "ky";
    prec0[2].mkcoef[1] = 1;
    prec0[2].mkname[2] = "q";
    prec0[2].mkcoef[2] = 2;
  }
  static void plain(emrec& e, const char* name) {
    e.name = name;
    e.nmk = 0;
    e.mkdiv = 1;
  }
  static void made(emrec& e, const char* name, std::initializer_list<std::pair<const char*, int>> parts,
                   int div) {
    e.name = name;
    e.nmk = 0;
    for (const auto& p : parts) {
      ++e.nmk;
      e.mkname[e.nmk] = p.first;
      e.mkcoef[e.nmk] = static_cast<int16>(p.second);
    }
    e.mkdiv = static_cast<int16>(div);
  }
  // Runs f on freshly set tables; its stop or "no stop".
  static std::string stop(void (*f)()) {
    init();
    return stopwhat(f);
  }
};

TEST_F(AxComp, MadeEndMembersStayWholeNumbers) {
  makeemc();
  // CaO is carried by no phase end-member and goes
  ASSERT_EQ(rl.ncomp, 3);
  EXPECT_EQ(rl.ncx, 3);
  EXPECT_EQ(nbulk, 3);
  EXPECT_EQ(ncx0, 3);
  EXPECT_EQ(ncomp0, 3);
  EXPECT_EQ(rl.compname[3].view(), "MgO");
  EXPECT_EQ(rl.compatoms[3], 5);
  // By hand, raw integer sums: m = a + b = (3 SiO2, 2 MgO) / 2, mk = ky + 2 q =
  // (3 SiO2, 1 Al2O3) / 3. SiO2 row: m gives 2 / gcd(3, 2) = 2, mk 3 / gcd(3, 3)
  // = 1, L = 2: plain entries double, m = 3 * 2 / 2 = 3, mk = 3 * 2 / 3 = 2,
  // cdiv 2. Al2O3 row: m 0 gives 1, mk 3 / gcd(1, 3) = 3, L = 3: mk = 1 * 3 / 3
  // = 1, cdiv 3. MgO row: m 2 / gcd(2, 2) = 1, L = 1: m = 2 / 2 = 1.
  const int16 expect[4][6] = {{},
                              {0, 2, 4, 3, 2, 2},   // SiO2 of a, b, m, q, mk
                              {0, 0, 0, 0, 0, 1},   // Al2O3
                              {0, 1, 1, 1, 0, 0}};  // MgO
  const int32 div[4] = {0, 2, 3, 1};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(rl.cdiv[i], div[i]) << i;
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(c[i][k], expect[i][k]) << i << " " << k;
  }
  // so the amount of SiO2 in m reads 3/2 = 1.5 and of Al2O3 in mk 1/3
  EXPECT_EQ(prec1[1].em[3].comp[1], 3);
  EXPECT_EQ(prec1[1].em[3].comp[3], 1);
  EXPECT_EQ(prec1[1].em[3].comp[4], 0);
  EXPECT_EQ(prec0[2].comp[2], 1);
  EXPECT_EQ(prec0[1].comp[1], 2);
}

TEST_F(AxComp, NoRescaleWithoutFractions) {
  prec1[1].em[3].mkdiv = 1;  // m = a + b
  prec0[2].nmk = 0;          // mk is plain ky
  makeemc();
  EXPECT_EQ(rl.cdiv[1], 1);
  EXPECT_EQ(c[1][3], 3);  // 1 + 2 SiO2
  EXPECT_EQ(c[1][5], 1);  // ky
  EXPECT_EQ(c[2][5], 1);
}

TEST_F(AxComp, Stops) {
  EXPECT_EQ(stop([] { prec1[1].em[1].name = "x"; makeemc(); }), "make emc : x not found 1");
  EXPECT_EQ(stop([] { prec1[1].em[3].mkname[2] = "y"; makeemc(); }), "make emc : y not found 2");
  EXPECT_EQ(stop([] { prec0[1].dsemname = "z"; makeemc(); }), "make emc : z not found 3");
  EXPECT_EQ(stop([] { prec0[2].mkname[1] = "w"; makeemc(); }), "make emc : w not found 4");
  // a sum of coefficient times amount beyond 16 bits stops instead of wrapping
  EXPECT_EQ(stop([] {
              c[1][1] = 20000;
              prec1[1].em[3].mkcoef[1] = 2;
              makeemc();
            }),
            "make emc : integer too large (over 32767) in the composition of m");
}

TEST_F(AxComp, Countox) {
  makeemc();
  for (int i = 1; i <= rl.ncomp; ++i) inbulk[i] = true;
  const icvector& m = prec1[1].em[3].comp;  // 1.5 SiO2, 1 MgO
  scriptvalues.like6 = no;
  EXPECT_NEAR(static_cast<double>(countox(1, 3, m)), 2.5, 1e-18);
  inbulk[3] = false;  // MgO projected out of the bulk
  EXPECT_NEAR(static_cast<double>(countox(1, 3, m)), 1.5, 1e-18);
  // with like6 every component counts with its atoms: 1.5 * 2 + 1 * 5
  scriptvalues.like6 = yes;
  EXPECT_NEAR(static_cast<double>(countox(1, 3, m)), 8.0, 1e-18);

  prec0[1].name = "gph";
  EXPECT_NEAR(static_cast<double>(countox(1, 0, prec0[1].comp)), 2.0, 1e-18);  // 1 SiO2 * 2
  scriptvalues.like6 = no;
  EXPECT_EQ(stopwhat([] { countox(1, 0, prec0[1].comp); }), "countox : special");
  prec1[1].isfluid = true;
  EXPECT_EQ(stopwhat([] { countox(1, 3, prec1[1].em[3].comp); }), "countox : special");
  prec1[1].isfluid = false;
  EXPECT_EQ(stopwhat([] {
              icvector none{};
              countox(1, 1, none);
            }),
            "countox : t <= 0");
  rl.compname[2] = "SO2";  // an end-member carrying SO2 is special
  EXPECT_EQ(stopwhat([] { countox(1, 3, prec0[2].comp); }), "countox : special");
}

}  // namespace
}  // namespace pg::thermotest
