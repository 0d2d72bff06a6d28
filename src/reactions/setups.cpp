// The set-up sequences of the rock (type 2) and end-member phase-diagram
// (type 3) calculations: the dataset head, the script, the a-x file, the
// phase choice and the clean-up of the run list.
#include "control/drivers.hpp"
#include "control/script.hpp"
#include "control/windows.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phases.hpp"

namespace pg {

void rockcalcsetup() {
  nexclem = nexclass = 0;  // an earlier calculation's exclusions name end-members of its own run list
  readthermo(1);
  readscripts();
  setupphases();
  extractem();
  clean();
  findspecialems();
}

void phasecalcsetup() {
  nexclem = nexclass = 0;  // an earlier calculation's exclusions name end-members of its own run list
  readthermo(1);
  readscripts();
  setupphases();
  askdiagramtype();
  extractem();
  clean();
  findspecialems();
  inexcess();
}

}  // namespace pg
