// The composition matrix as a table and a list on the intermediate-results
// file, and the run's independent set of reactions among all end-members
// from the null space of the composition matrix (formed and listed by
// formreactionset).
#include "common/io.hpp"
#include "reactions/engine.hpp"
#include "thermo/thermo.hpp"

namespace pg {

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

namespace {

// The null space's work matrix of the run's reactions.
intmatrix m;

}  // namespace

int16 nullreactions() {
  rl.nreact = 0;
  for (int i = 1; i <= rl.ncomp; ++i)
    for (int k = 1; k <= rl.nem; ++k) m[i][k] = c[i][k];
  nullspace(m, rl.ncomp, rl.nem);
  return rl.nreact;
}

bool allreactions() {
  reactionset s;
  s.nem = rl.nem;
  s.ncomp = rl.ncomp;
  s.emname = rl.emname;
  s.c = c;
  s.cdiv = rl.cdiv;
  s.actpower = rl.actpower.data();
  s.r = r;
  s.maxreact = maxreact;
  s.nreact = &rl.nreact;
  s.rdiv = rdiv;
  s.rtext = rtext;
  s.work = &m;
  return formreactionset(s);
}

}  // namespace pg
