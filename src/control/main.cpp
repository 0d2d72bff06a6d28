// pg340i: the program's entry point. Stops (the error routine, the kill
// answer, run-time errors) end the run by throwing ProgramEnd once their
// output is written and the files are closed.
#include <cstdio>

#include "common/platform.hpp"
#include "control/run.hpp"

int main() {
  pg::enablefptraps();
  int status = 0;
  try {
    status = pg::runprogram();
  } catch (const pg::ProgramEnd& e) {
    status = e.status;
  }
  std::fflush(stdout);
  return status;
}
