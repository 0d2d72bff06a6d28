// Phase diagrams with solid solutions are not built yet: one calculation does
// nothing, so that the loop around it runs as it will.
#include "control/drivers.hpp"
#include "common/dcompdx.hpp"

namespace pg {

void nlesetup() {}

}  // namespace pg
