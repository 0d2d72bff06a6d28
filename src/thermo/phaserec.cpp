// Copies of solution-phase records by their used part, and the marks of the
// records written so far.
#include "thermo/phaserec.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pg {

namespace {

// The five large tables of a solution-phase record (99.7% of its bytes), in
// the order in which they lie; copyphase copies every other byte whole.
struct span {
  std::size_t at, size;
};
constexpr span large[] = {
    {offsetof(ptype1, em), sizeof(ptype1::em)},       {offsetof(ptype1, p), sizeof(ptype1::p)},
    {offsetof(ptype1, sf), sizeof(ptype1::sf)},       {offsetof(ptype1, dsfdx), sizeof(ptype1::dsfdx)},
    {offsetof(ptype1, dpdx), sizeof(ptype1::dpdx)},
};
static_assert(std::is_standard_layout_v<ptype1>, "copyphase copies the record by its byte layout");
constexpr bool inorder() {
  std::size_t end = 0;
  for (const span& s : large) {
    if (s.at < end) return false;
    end = s.at + s.size;
  }
  return end <= sizeof(ptype1);
}
static_assert(inorder(), "the large tables of ptype1 are listed in the order they lie");

int upto(int count, int capacity) { return std::clamp(count, 0, capacity); }

}  // namespace

void copyterm(termtype& to, const termtype& from) {
  // the count and summands 1..n lie at the front of the expression
  std::memcpy(static_cast<void*>(&to), &from, offsetof(termtype, sx) + sizeof(sxtermtype) * upto(from.n, maxsx));
}

void copyphase(ptype1& to, const ptype1& from) {
  if (&to == &from) return;
  auto* d = reinterpret_cast<unsigned char*>(&to);
  const auto* s = reinterpret_cast<const unsigned char*>(&from);
  std::size_t at = 0;
  for (const span& t : large) {
    std::memcpy(d + at, s + at, t.at - at);
    at = t.at + t.size;
  }
  std::memcpy(d + at, s + at, sizeof(ptype1) - at);

  const int nend = upto(from.nend, maxssem), nsf = upto(from.nsf, maxsf), nvar = upto(from.nvar, maxssvar);
  std::memcpy(static_cast<void*>(&to.em[1]), &from.em[1], sizeof(emrec) * nend);
  for (int j = 1; j <= nend; ++j) {
    copyterm(to.p[j], from.p[j]);
    for (int v = 1; v <= nvar; ++v) copyterm(to.dpdx[j][v], from.dpdx[j][v]);
  }
  for (int i = 1; i <= nsf; ++i) {
    copyterm(to.sf[i], from.sf[i]);
    for (int v = 1; v <= nvar; ++v) copyterm(to.dsfdx[i][v], from.dsfdx[i][v]);
  }
}

void markrecords(int lastss) {
  recordmarks& m = recordsused;
  lastss = upto(lastss, maxss);
  m.pure = static_cast<int16>(std::max<int>(m.pure, upto(npure, maxem)));
  m.ss = static_cast<int16>(std::max<int>(m.ss, lastss));
  for (int i = 1; i <= lastss; ++i)
    m.nend[i] = static_cast<int16>(std::max<int>(m.nend[i], upto(prec1[i].nend, maxssem)));
}

}  // namespace pg
