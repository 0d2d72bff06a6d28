// Intersections (sets of end-members within which three or more reactions
// lie, where invariant points are looked for), the purge of reactions that
// hold excluded end-members or assemblages, and the texts of reactions.
#include "common/io.hpp"
#include "control/windows.hpp"
#include "reactions/engine.hpp"
#include "thermo/thermo.hpp"

namespace pg {

// Only reactions whose end-members all lie within the chosen set count. With fewer than three, no
// intersection is recorded; otherwise its reactions and the union of their end-member sets are
// appended.
void addintersection(const bemvector& chosen) {
  const longint2 S = setof(chosen, rl.nemx);
  int16 list[maxreact + 1];
  int16 n = 0;
  for (int m = 1; m <= rl.nreact; ++m)
    if (BSub2(reactset[m], S)) list[++n] = static_cast<int16>(m);
  if (n < 3) return;
  ++nint;
  nrint[nint] = n;
  longint2 u;
  BClear2(u);
  for (int i = 1; i <= n; ++i) {
    intreact[nint][i] = list[i];
    for (int w = 0; w < 3; ++w) u.w[w] |= reactset[list[i]].w[w];
  }
  intset[nint] = u;
}

void keepnullreactions(const bool* null) {
  avnull.n = 0;
  for (int m = 1; m <= rl.nreact; ++m) {
    // Once avnull holds maxindreact rows, further null reactions are skipped rather than stored.
    if (!null[m] || avnull.n == maxindreact) continue;
    ++avnull.n;
    for (int e = 1; e <= maxem; ++e) avnull.r[avnull.n][e] = r[m][e];
  }
}

// Kept reactions move forward in their original order. Because n never exceeds m, each copy reads
// a row not yet overwritten. newnumber is set only for kept reactions.
int16 dropreactions(const bool* drop, int16* newnumber) {
  int16 n = 0;
  for (int m = 1; m <= rl.nreact; ++m) {
    if (drop[m]) continue;
    ++n;
    if (newnumber != nullptr) newnumber[m] = n;
    if (n == m) continue;
    for (int e = 1; e <= maxem; ++e) r[n][e] = r[m][e];
    lnk[n] = lnk[m];
    gen.null[n] = gen.null[m];
  }
  const int16 dropped = static_cast<int16>(rl.nreact - n);
  rl.nreact = n;
  return dropped;
}

void purgereactions(bool maketexts) {
  gen.progcol = 0;
  bool kept[maxreact + 1], drop[maxreact + 1];
  bool dropped = false;
  for (int m = 1; m <= rl.nreact; ++m) {
    kept[m] = !gen.null[m];
    // A reaction is dropped when it is null, contains an excluded assemblage, or holds an excluded
    // end-member.
    for (int p = 1; p <= nexclass && kept[m]; ++p) kept[m] = !BSub2(exclass[p], reactset[m]);
    for (int k = 1; k <= nexclem && kept[m]; ++k) kept[m] = !BTst2(reactset[m], exclem[k]);
    drop[m] = !kept[m];
    dropped = dropped || !kept[m];
  }
  if (dropped) {
    int16 newnumber[maxreact + 1];
    const int16 before = rl.nreact;
    dropreactions(drop, newnumber);
    // dropreactions moves r, lnk and gen.null but not reactset, so reactset is compacted here with
    // the same numbering.
    for (int m = 1; m <= before; ++m)
      if (kept[m]) reactset[newnumber[m]] = reactset[m];
    nreactset = rl.nreact;
    int16 ni = 0;
    // An intersection survives only when every one of its reactions was kept; its reaction numbers
    // are then mapped to the new ones.
    for (int i = 1; i <= nint; ++i) {
      bool all = true;
      for (int j = 1; j <= nrint[i] && all; ++j) all = kept[intreact[i][j]];
      if (!all) continue;
      ++ni;
      nrint[ni] = nrint[i];
      for (int j = 1; j <= nrint[i]; ++j) intreact[ni][j] = newnumber[intreact[i][j]];
      intset[ni] = intset[i];
    }
    nint = ni;
  }
  if (!maketexts) return;
  const sstring own = ilna > 0 ? rl.emname[ilna] : sstring();
  // The texts name end-member ilna by its label, and its own name is put back afterwards.
  if (ilna > 0) rl.emname[ilna] = lnalabel[1];
  for (int16 m = 1; m <= rl.nreact; ++m) makertext(m);
  if (ilna > 0) rl.emname[ilna] = own;
}

void makertext(int16 k) { rtext[k] = reactionrowtext(k, r[k], rl.emname, rl.nem); }

}  // namespace pg
