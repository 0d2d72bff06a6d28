// Error stops in tests: run some code and return the context and message
// of the stop it makes ("procname : message"), or "no stop".
#pragma once

#include <string>

#include "common/io.hpp"

namespace pg {

// The output channels stay as they are, so a test can look at what the stop
// wrote.
template <class F>
std::string stopwhat(F f) {
  try {
    f();
  } catch (const ProgramEnd& e) {
    return e.what;
  }
  return "no stop";
}

// With every output channel shut first.
template <class F>
std::string stopof(F f) {
  outchannels = 0;
  return stopwhat(f);
}

}  // namespace pg
