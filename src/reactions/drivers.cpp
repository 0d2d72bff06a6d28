// Calculation drivers that are not built yet: each returns at once, so that
// the main loop, its questions and the end of the run work as they will.
#include "control/drivers.hpp"

namespace pg {

void phasediagramcalcs() {}

}  // namespace pg
