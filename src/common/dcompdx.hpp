// Derivatives of the phase compositions by the variables of an equilibrium,
// one record per end-member of a calculation.
#pragma once

#include "common/pgglobal.hpp"

namespace pg {

constexpr int maxdcompvar = 15;  // variables of one phase

struct dcompdxtype {
  real d[maxdcompvar + 1][maxcomp + 1];
};

}  // namespace pg
