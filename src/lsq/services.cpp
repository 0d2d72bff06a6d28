// The least-squares refinement of the dataset is not built yet: its set-up and
// run do nothing; closerefit does nothing by design.
#include "control/drivers.hpp"

namespace pg {

void setuprefit() {}
void dorefit() {}
void closerefit() {}

}  // namespace pg
