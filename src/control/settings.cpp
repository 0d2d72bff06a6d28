// Defaults of the settings block, restored before every script is read.
#include <cstring>

#include "common/settings.hpp"
#include "control/script.hpp"
#include "thermo/dataset.hpp"

namespace pg {

namespace {

// Entries 0..mark of a list back to zero bytes; the mark back to 0.
template <class T, std::size_t N>
void zerolist(T (&list)[N], int16& mark) {
  if (mark > 0) std::memset(static_cast<void*>(list), 0, sizeof(T) * (static_cast<std::size_t>(mark) + 1));
  mark = 0;
}

// Entries 0..mark of a list back to their initial values; the mark back to 0.
template <class T, std::size_t N>
void resetlist(T (&list)[N], int16& mark) {
  if (mark > 0)
    for (int k = 0; k <= mark; ++k) list[k] = T{};
  mark = 0;
}

}  // namespace

scriptsettings scriptvalues;
const scriptsettings& scr = scriptvalues;

void setscriptdefaults() {
  scriptvalues = scriptsettings{};
  // A dataset of the newer generation cannot be treated as an older one.
  scriptvalues.like6 = dsmode > 3 ? yes : no;
  calcset = scriptvalues;

  // The activity and chemical-potential variables and the records of the list
  // keywords start empty, so nothing of an earlier script can show through a
  // count: the large lists up to what earlier reads wrote into them.
  nlna = 0;
  nmu = 0;
  for (int k = 1; k <= maxlna; ++k) {
    lnaname[k].clear();
    lnaval[k] = 10;  // "to be set"
    muname[k].clear();
    muval[k] = 0;
  }
  zerolist(batchrec, listsused.batch);
  zerolist(bxyzguess, listsused.bxyzguess);
  zerolist(batchreqrec, listsused.batchreq);
  for (auto& b : batchon) b = false;
  for (auto& b : batchorder) b = 0;
  resetlist(mcrec, listsused.mc);
  resetlist(mccorrrec, listsused.mccorr);
  resetlist(mcrangerec, listsused.mcrange);
  resetlist(mcfuncrec, listsused.mcfunc);
  resetlist(nudgerec, listsused.nudge);
  for (auto& k : nsamecodeitem) k = 0;
}

}  // namespace pg
