// Temporary: the independent reactions of the end-member list until the
// reaction engine is merged (it replaces this weak definition).
#include "equilibria/equilibria.hpp"
#include "numeric/numeric.hpp"

namespace pg {

[[gnu::weak]] bool allreactions() {
  static intmatrix m;
  for (int i = 1; i <= rl.ncomp; ++i)
    for (int j = 1; j <= rl.nem; ++j) m[i][j] = c[i][j];
  rl.nreact = 0;
  nullspace(m, rl.ncomp, rl.nem);
  for (int k = 1; k <= rl.nreact; ++k) rdiv[k] = 1;
  return rl.nreact > 0;
}

}  // namespace pg
