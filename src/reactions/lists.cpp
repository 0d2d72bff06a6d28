// The composition matrix as a table and a list on the intermediate-results
// file, and one independent set of reactions among all end-members from the
// null space of the composition matrix, with its lists for further
// processing outside the program (a name, " = {", the elements, "};").
#include "common/io.hpp"
#include "common/settings.hpp"
#include "reactions/engine.hpp"

namespace pg {

namespace {

constexpr bitset mcol = mconsole | mout | mlog;

// name = {{a, b}, {c, d}}; over rows of W(3) entries, each row but the last
// sent as its own line; rows and columns counted from 1.
template <class F>
void sendlist(std::string& line, const char* head, const char* indent, int rows, int cols, bitset mask, F entry) {
  line = head;
  for (int i = 1; i <= rows; ++i) {
    addtoline(i == 1 ? "{" : indent, 0, line);
    for (int j = 1; j <= cols; ++j) {
      if (j > 1) addtoline(", ", 0, line);
      addwholetoline(3, line, entry(i, j));
    }
    if (i < rows) {
      addtoline("},", 0, line);
      putstr(0, line, 1, mask);
      line.clear();
    } else {
      addtoline("}", 0, line);
    }
  }
  addtoline("};", 0, line);
  putstr(0, line, 2, mask);
}

}  // namespace

void printcmatrix() {
  line4 = "      ";
  for (int i = 1; i <= rl.ncomp; ++i) addtoline(rl.compname[i], 6, line4);
  putstr(1, line4, 1, mic);
  for (int k = 1; k <= rl.nem; ++k) {
    line4.clear();
    addtoline(rl.emname[k], -6, line4);
    for (int i = 1; i <= rl.ncomp; ++i) addwholetoline(6, line4, c[i][k]);
    putstr(0, line4, 1, mic);
  }
  line4 = "div   ";
  for (int i = 1; i <= rl.ncomp; ++i) addwholetoline(6, line4, rl.cdiv[i]);
  putstr(0, line4, 2, mic);
  // one row per component
  sendlist(line4, "c =   {", "       {", rl.ncomp, rl.nem, mic, [](int i, int k) { return c[i][k]; });
}

int16 nullreactions() {
  rl.nreact = 0;
  static intmatrix m;
  for (int i = 1; i <= rl.ncomp; ++i)
    for (int k = 1; k <= rl.nem; ++k) m[i][k] = c[i][k];
  nullspace(m, rl.ncomp, rl.nem);
  return rl.nreact;
}

bool allreactions() {
  nullreactions();
  for (int j = 1; j <= rl.nreact; ++j) {
    // the size of the reaction: half the sum of |coefficient| x n of a = x^n
    real p = 0, q = 0;
    for (int e = 1; e <= rl.nem; ++e) {
      if (r[j][e] > 0) p += rl.actpower[e] * r[j][e];
      if (r[j][e] < 0) q += rl.actpower[e] * r[j][e];
    }
    const int32 size = roundtolong((p - q) / 2);
    rdiv[j] = static_cast<int16>(size < 1 ? 1 : size);
  }
  if (rl.nreact == 0) {
    if (scr.dogminflag != yes) {
      putstr(1, "** no reactions", 2, mcol);
      for (int k = 1; k <= rl.nem; ++k) {
        line3.clear();
        addtoline(rl.emname[k], -6, line3);
        for (int i = 1; i <= rl.ncomp; ++i) addwholetoline(4, line3, c[i][k]);
        putstr(0, line3, 1, mcol);
      }
    }
    return false;
  }
  if (scr.incnler != yes) return true;
  putstr(0, "", 1, mit);
  for (int16 j = 1; j <= rl.nreact; ++j) {
    makertext(j);
    putstr(0, rtext[j], 1, mit);
  }
  if (scr.smath != yes) return true;
  putstr(0, "", 2, mpx);
  line3 = "name = {";
  for (int k = 1; k <= rl.nem; ++k) addtoline("\"" + rl.emname[k] + (k < rl.nem ? "\"," : "\"};"), 0, line3);
  putstr(0, line3, 2, mpx);
  // one row per end-member
  sendlist(line3, "c =   {", "       {", rl.nem, rl.ncomp, mpx, [](int k, int i) { return c[i][k]; });
  line3 = "div =  {";
  for (int i = 1; i <= rl.ncomp; ++i) {
    if (i > 1) addtoline(", ", 0, line3);
    addwholetoline(3, line3, rl.cdiv[i]);
  }
  addtoline("};", 0, line3);
  putstr(0, line3, 2, mpx);
  line3 = "(*";
  for (int k = 1; k <= rl.nem; ++k) addtoline(rl.emname[k], 5, line3);
  addtoline("*)", 5, line3);
  putstr(0, line3, 2, mpx);
  sendlist(line3, "re = {", "      {", rl.nreact, rl.nem, mpx, [](int j, int e) { return r[j][e]; });
  return true;
}

}  // namespace pg
