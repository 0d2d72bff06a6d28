// One independent set of reactions among the end-members of a list, from
// the null space of their composition matrix, with the size of each
// reaction and its listing: the run's set (allreactions) and the set of a
// phase's end-members for its state of order.
#include "common/io.hpp"
#include "common/settings.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset mcol = mconsole | mout | mlog;

}  // namespace

std::string reactiontext(std::string text, const int16* row, const sstring* emname, int16 nem) {
  // the names, an activity variable's label in place of its end-member's name
  auto name = [&](int e) {
    const sstring* n = &emname[e];
    for (int v = 1; v <= nlna; ++v)
      if (emname[e] == lnaname[v]) n = &lnalabel[v];
    return n->view();
  };
  for (int side = -1; side <= 1; side += 2) {
    if (side > 0) addtoline(" = ", 0, text);
    bool first = true;
    for (int e = 1; e <= nem; ++e) {
      const int v = row[e] * side;
      if (v <= 0) continue;
      if (!first) addtoline(" + ", 0, text);
      first = false;
      if (v != 1) addwholetoline(0, text, v);
      addtoline(name(e), 0, text);
    }
  }
  return text;
}

std::string reactionrowtext(int16 k, const int16* row, const sstring* emname, int16 nem) {
  return reactiontext(wholestring(k) + ")  ", row, emname, nem);
}

bool formreactionset(const reactionset& s) {
  int16& nreact = *s.nreact;
  intmatrix& m = *s.work;
  nreact = 0;
  for (int i = 1; i <= s.ncomp; ++i)
    for (int k = 1; k <= s.nem; ++k) m[i][k] = s.c[i][k];
  nullspace(m, s.ncomp, s.nem, s.c, s.r, s.maxreact, nreact);
  for (int j = 1; j <= nreact; ++j) {
    // the size of the reaction: half the sum of |coefficient| x n of a = x^n
    real p = 0, q = 0;
    for (int e = 1; e <= s.nem; ++e) {
      if (s.r[j][e] > 0) p += s.actpower[e] * s.r[j][e];
      if (s.r[j][e] < 0) q += s.actpower[e] * s.r[j][e];
    }
    const int32 size = roundtolong((p - q) / 2);
    s.rdiv[j] = static_cast<int16>(size < 1 ? 1 : size);
  }
  if (nreact == 0) {
    if (calcset.dogminflag != yes) {
      putstr(1, "** no reactions", 2, mcol);
      for (int k = 1; k <= s.nem; ++k) {
        line3.clear();
        addtoline(s.emname[k], -6, line3);
        for (int i = 1; i <= s.ncomp; ++i) addwholetoline(4, line3, s.c[i][k]);
        putstr(0, line3, 1, mcol);
      }
    }
    return false;
  }
  if (scr.incnler != yes) return true;
  putstr(0, "", 1, mit);
  for (int16 j = 1; j <= nreact; ++j) {
    s.rtext[j] = reactionrowtext(j, s.r[j], s.emname, s.nem);
    putstr(0, s.rtext[j], 1, mit);
  }
  if (scr.smath != yes) return true;
  putstr(0, "", 2, mpx);
  line3 = "name = {";
  for (int k = 1; k <= s.nem; ++k) addtoline("\"" + s.emname[k] + (k < s.nem ? "\"," : "\"};"), 0, line3);
  putstr(0, line3, 2, mpx);
  // one row per end-member
  sendlist(line3, "c =   {", "       {", s.nem, s.ncomp, mpx, [&](int k, int i) { return s.c[i][k]; });
  line3 = "div =  {";
  for (int i = 1; i <= s.ncomp; ++i) {
    if (i > 1) addtoline(", ", 0, line3);
    addwholetoline(3, line3, s.cdiv[i]);
  }
  addtoline("};", 0, line3);
  putstr(0, line3, 2, mpx);
  line3 = "(*";
  for (int k = 1; k <= s.nem; ++k) addtoline(s.emname[k], 5, line3);
  addtoline("*)", 5, line3);
  putstr(0, line3, 2, mpx);
  sendlist(line3, "re = {", "      {", nreact, s.nem, mpx, [&](int j, int e) { return s.r[j][e]; });
  return true;
}

}  // namespace pg
