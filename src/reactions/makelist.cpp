// Calculation type 4: the user names a chemical system; every end-member of
// the dataset whose composition lies in it is listed with its amounts of the
// chosen components. The dataset formulae are read in batches of 25.
#include <cmath>

#include "common/io.hpp"
#include "reactions/makelist.hpp"
#include "thermo/dataset.hpp"

namespace pg {

namespace {
constexpr int16 batchsize = 25;
constexpr int16 headingevery = 31;
constexpr int16 shownoxides = 17;  // CuO and Cr2O3 can be chosen but are not shown
// The component a word of the answer names: its number (1 to 19), its
// oxide name or its element symbol as written, else either of them in
// another case when only one component has it; 0 for none.
int16 componentof(const sstring& word) {
  if (iswholenumber(word.view())) {
    int16 k = 0;
    return wholeword(word.view(), k) && k >= 1 && k <= maxcomp ? k : 0;
  }
  for (int16 i = 1; i <= maxcomp; ++i)
    if (word == oxname[i]) return i;
  for (int16 i = 1; i <= maxcomp; ++i)
    if (word == elname[i]) return i;
  int16 found = 0;
  for (int16 i = 1; i <= maxcomp; ++i) {
    if (!sameword(word, oxname[i]) && !sameword(word, elname[i])) continue;
    if (found > 0) return 0;
    found = i;
  }
  return found;
}

}  // namespace

void domakelist() {
  readthermo(1);

  line2 = "components:";
  for (int16 i = 1; i <= shownoxides; ++i) addtoline(oxname[i] + " ", 0, line2);
  putstr(1, line2, 1, mconsole | mlog);

  strings words;
  int16 nw;
  promptstrings("which system?", words, nw);

  // The chosen components: by number, by oxide name, or by element symbol;
  // a name in another case ("SIO2") is taken when it names one component.
  bool chosen[maxcomp + 1] = {};
  bool any = false;
  std::string unknown;
  for (int16 w = 1; w <= nw; ++w) {
    const int16 k = componentof(words[w]);
    if (k > 0) {
      chosen[k] = true;
      any = true;
    } else {
      unknown += " " + words[w].str();
    }
  }
  if (!unknown.empty()) putstr(0, "not components, ignored :" + unknown, 1, mconsole | mlog);
  if (!any)
    for (int16 i = 1; i <= maxcomp; ++i) chosen[i] = true;

  int16 counter = -1;
  const int16 nbatch = static_cast<int16>((nemds + batchsize - 1) / batchsize);
  for (int16 b = 1; b <= nbatch; ++b) {
    const int16 first = static_cast<int16>(batchsize * (b - 1));
    const int16 n = b < nbatch || nemds % batchsize == 0 ? batchsize
                                                         : static_cast<int16>(nemds - first);
    for (int16 k = 1; k <= n; ++k) rl.emname[k] = dsname[first + k];
    rl.nem = n;
    readthermo(2);

    for (int16 k = 1; k <= n; ++k) {
      bool inside = true;
      for (int16 i = 1; i <= maxcomp && inside; ++i)
        if (!chosen[i] && c[i][k] != 0) inside = false;
      if (!inside) continue;
      ++counter;
      if (counter % headingevery == 0) {
        line1 = blanks(8);
        for (int16 i = 1; i <= maxcomp; ++i)
          if (chosen[i]) addtoline(rl.compname[i], 7, line1);
        putstr(1, line1, 1, mconsole | mout | mlog);
      }
      line1.clear();
      addtoline(rl.emname[k], 8, line1);
      for (int16 i = 1; i <= maxcomp; ++i) {
        if (!chosen[i]) continue;
        real x = static_cast<real>(c[i][k]) / rl.cdiv[i];
        if (std::fabs(x - std::nearbyint(x)) < 0.01L)
          addwholetoline(7, line1, x);
        else
          addrealtoline(1, true, 7, line1, x);
      }
      putstr(0, line1, 1, mconsole | mout | mlog);
    }
  }
}

}  // namespace pg
