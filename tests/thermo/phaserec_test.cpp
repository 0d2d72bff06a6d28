// Copies of solution-phase records by their used part: what the program reads
// of a copy is what it reads of a whole-record copy, whatever the destination
// held before; and a record used to every capacity is copied whole.
#include <cstring>
#include <memory>

#include "ax_fixture.hpp"

namespace pg::thermotest {
namespace {

template <class T>
bool samebytes(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The parts of an expression that its evaluation reads: the count, and of
// each summand the factor and its linear factors with their variable terms.
bool sameterm(const termtype& a, const termtype& b) {
  if (a.n != b.n) return false;
  for (int i = 1; i <= a.n; ++i) {
    const sxtermtype &s = a.sx[i], &t = b.sx[i];
    if (!samebytes(s.factor, t.factor) || s.n != t.n) return false;
    for (int j = 1; j <= s.n; ++j) {
      const xtermtype &f = s.x[j], &g = t.x[j];
      if (f.cnum != g.cnum || f.cden != g.cden || f.nf != g.nf) return false;
      for (int k = 1; k <= f.nf; ++k)
        if (f.fnum[k] != g.fnum[k] || f.fden[k] != g.fden[k] || f.fvar[k] != g.fvar[k]) return false;
    }
  }
  return true;
}

// Every field of a solution-phase record that the program reads, each list
// up to the count that its readers loop to. Returns the first field that
// differs, or "".
std::string firstdifference(const ptype1& a, const ptype1& b) {
#define SAME(field) \
  if (!samebytes(a.field, b.field)) return #field
  SAME(name);
  SAME(nend);
  SAME(modeiso);
  SAME(modeisonum);
  for (int j = 1; j <= a.nend; ++j) SAME(em[j]);
  SAME(axmodel);
  SAME(ngterm);
  for (int g = 1; g <= a.ngterm; ++g) SAME(gterm[g]);
  for (int j = 1; j <= a.nend; ++j)
    if (!sameterm(a.p[j], b.p[j])) return "p";
  SAME(npair);
  for (int k = 1; k <= a.npair; ++k) {
    SAME(wa[k]);
    SAME(wb[k]);
    SAME(wc[k]);
    SAME(wname[k]);
    SAME(sdw[k]);
    SAME(sdwdefault[k]);
  }
  for (int j = 1; j <= a.nend; ++j) {
    SAME(va[j]);
    SAME(vb[j]);
    SAME(vc[j]);
  }
  SAME(nsf);
  for (int i = 1; i <= a.nsf; ++i) {
    SAME(sfname[i]);
    SAME(sfcovered[i]);
    if (!sameterm(a.sf[i], b.sf[i])) return "sf";
  }
  SAME(nvar);
  for (int v = 1; v <= a.nvar; ++v) SAME(vars[v]);
  for (int v = 1; v <= a.nvar; ++v) {
    for (int i = 1; i <= a.nsf; ++i)
      if (!sameterm(a.dsfdx[i][v], b.dsfdx[i][v])) return "dsfdx";
    for (int j = 1; j <= a.nend; ++j)
      if (!sameterm(a.dpdx[j][v], b.dpdx[j][v])) return "dpdx";
  }
  SAME(nvl);
  for (int m = 1; m <= a.nvl; ++m)
    for (int j = 1; j <= a.nend; ++j) {
      SAME(vlnum[m][j]);
      SAME(vlden[m][j]);
    }
  SAME(allsfcovered);
  SAME(setxa);
  SAME(setxb);
  SAME(modeg);
  SAME(contracted);
  SAME(nem0);
  SAME(nvar0);
  for (int j = 1; j <= a.nem0; ++j) SAME(emkept[j]);
  for (int v = 1; v <= a.nvar0; ++v) {
    SAME(varkept[v]);
    SAME(varname0[v]);
  }
  SAME(isq);
  SAME(isfluid);
  SAME(isaq);
  SAME(ih2oem);
  SAME(ico2em);
  SAME(hasrgb);
  SAME(rgbv);
  SAME(zeroguess);
#undef SAME
  return "";
}

std::unique_ptr<ptype1> filled(unsigned char byte) {
  auto r = std::make_unique<ptype1>();
  std::memset(static_cast<void*>(r.get()), byte, sizeof(ptype1));
  return r;
}

class PhaseCopy : public AxTest {};

// A py-gr-alm ternary named `ph` on y and x (3 end-members, 2 variables, 3
// site fractions); a zero guess of y contracts it to a binary.
std::string ternary(const std::string& ph, const std::string& y) {
  return ph + " 3 1\ny(" + ph + ") " + y + "\nx(" + ph + ") 0.3\n" +
         "p(py) 1 1 1 2 -1 x -1 y\np(gr) 1 1 0 1 1 y\np(alm) 1 1 0 1 1 x\n"
         "sf\nW(py,gr) 30 0 0\nW(py,alm) 2.5 0 0\nW(gr,alm) 5 0.01 0.2\n"
         "3\nxMg 1 1 1 2 -1 x -1 y\nxCa 1 1 0 1 1 y\nxFe 1 1 0 1 1 x\n"
         "py 1 1 xMg 3\ngr 1 1 xCa 3\nalm 1 1 xFe 3 check 0 1\n";
}

// Three phases read by the a-x reader: the ternary, the same contracted (its
// counts fall, the counts before contraction kept) and a garnet binary.
TEST_F(PhaseCopy, UsedPartReadsAsTheWholeRecord) {
  ASSERT_EQ(read(ternary("sp", "0.2") + ternary("sq", "0") + garnetbinary()), "no stop");
  ASSERT_EQ(nss, 3);
  ASSERT_TRUE(prec1[2].contracted);
  ASSERT_EQ(prec1[2].nend, 2);
  ASSERT_EQ(prec1[3].nend, 2);

  for (int p = 1; p <= nss; ++p) {
    const ptype1& from = prec1[p];
    auto whole = filled(0);
    std::memcpy(static_cast<void*>(whole.get()), &from, sizeof(ptype1));
    // into poison, and into a record that held the larger ternary
    auto poisoned = filled(0xFF);
    copyphase(*poisoned, from);
    EXPECT_EQ(firstdifference(*whole, *poisoned), "") << from.name;
    auto stale = filled(0);
    std::memcpy(static_cast<void*>(stale.get()), &prec1[1], sizeof(ptype1));
    copyphase(*stale, from);
    EXPECT_EQ(firstdifference(*whole, *stale), "") << from.name;
  }
  // the comparison sees a difference in a used part
  auto other = filled(0);
  copyphase(*other, prec1[1]);
  other->dsfdx[3][2].sx[1].x[1].cnum += 1;
  EXPECT_EQ(firstdifference(prec1[1], *other), "dsfdx");
}

// A record filled to every capacity (15 end-members and variables, 18 site
// fractions, 24 summands in every expression) is copied byte for byte.
TEST(PhaseCopyFull, EveryByteOfARecordUsedToCapacity) {
  auto from = filled(0);
  auto* bytes = reinterpret_cast<unsigned char*>(from.get());
  for (std::size_t i = 0; i < sizeof(ptype1); ++i) bytes[i] = static_cast<unsigned char>(1 + (i * 131) % 251);
  from->nend = maxssem;
  from->nsf = maxsf;
  from->nvar = maxssvar;
  std::vector<termtype*> terms;
  for (int j = 1; j <= maxssem; ++j) {
    terms.push_back(&from->p[j]);
    for (int v = 1; v <= maxssvar; ++v) terms.push_back(&from->dpdx[j][v]);
  }
  for (int i = 1; i <= maxsf; ++i) {
    terms.push_back(&from->sf[i]);
    for (int v = 1; v <= maxssvar; ++v) terms.push_back(&from->dsfdx[i][v]);
  }
  for (termtype* t : terms) t->n = maxsx;

  auto to = filled(0);
  copyphase(*to, *from);
  EXPECT_EQ(std::memcmp(to.get(), from.get(), sizeof(ptype1)), 0);
}

}  // namespace
}  // namespace pg::thermotest
