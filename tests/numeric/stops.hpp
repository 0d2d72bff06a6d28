// Runs f with every output channel shut and returns the context and message of
// the error stop it makes ("procname : message"), or "no stop".
#pragma once

#include <string>

#include "common/io.hpp"

namespace pg {

template <class F>
std::string stopof(F f) {
  outchannels = 0;
  try {
    f();
  } catch (const ProgramEnd& e) {
    return e.what;
  }
  return "no stop";
}

}  // namespace pg
