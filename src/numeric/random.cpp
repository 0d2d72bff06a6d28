// Uniform random numbers from a three-component multiplicative congruential
// generator (multipliers 171, 172, 170; prime moduli 30269, 30307, 30323);
// the sum of the three scaled seeds, reduced to its fractional part, is the
// draw. One state serves the whole program run.

#include <cmath>

#include "numeric/numeric.hpp"

namespace pg {

void seedrandom(bool fixed) {
  if (fixed) {
    seedx = 130;
    seedy = 136;
    seedz = 140;
  } else {
    clockreading t = readclock();  // the minute is not used
    seedx = t.hour;
    seedy = t.second;
    seedz = t.millisecond;
  }
  // No seed may be 0, or its component would stay 0 for ever.
  ++seedx;
  ++seedy;
  ++seedz;
}

real randomuniform() {
  seedx = (171 * seedx) % 30269;
  seedy = (172 * seedy) % 30307;
  seedz = (170 * seedz) % 30323;
  real s = static_cast<real>(seedx) / 30269 + static_cast<real>(seedy) / 30307 +
           static_cast<real>(seedz) / 30323;
  return s - std::trunc(s);
}

}  // namespace pg
