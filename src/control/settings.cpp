// Defaults of the settings block, restored before every script is read.
#include <cstring>

#include "common/settings.hpp"
#include "control/script.hpp"
#include "thermo/dataset.hpp"

namespace pg {

scriptsettings scriptvalues;
const scriptsettings& scr = scriptvalues;

void setscriptdefaults() {
  scriptvalues = scriptsettings{};
  // A dataset of the newer generation cannot be treated as an older one.
  scriptvalues.like6 = dsmode > 3 ? yes : no;
  calcset = scriptvalues;

  // The activity and chemical-potential variables and the records of the list
  // keywords start empty, so nothing of an earlier script can show through a
  // count.
  nlna = 0;
  nmu = 0;
  for (int k = 1; k <= maxlna; ++k) {
    lnaname[k].clear();
    lnaval[k] = 10;  // "to be set"
    muname[k].clear();
    muval[k] = 0;
  }
  std::memset(static_cast<void*>(batchrec), 0, sizeof batchrec);
  std::memset(static_cast<void*>(bxyzguess), 0, sizeof bxyzguess);
  std::memset(static_cast<void*>(batchreqrec), 0, sizeof batchreqrec);
  for (auto& b : batchon) b = false;
  for (auto& b : batchorder) b = 0;
  for (auto& m : mcrec) m = mctype{};
  for (auto& m : mccorrrec) m = mccorrtype{};
  for (auto& m : mcrangerec) m = mcrangetype{};
  for (auto& m : mcfuncrec) m = mcfunctype{};
  for (auto& m : nudgerec) m = nudgetype{};
  for (auto& k : nsamecodeitem) k = 0;
}

}  // namespace pg
