// A console test of the windows and value lists: the script defaults, a phase
// calculation of a P-T diagram at variance 1 with T shown in whole degrees
// and P to 1 decimal, no standard input yet; and the degree and mu
// characters that the program's texts use.
#pragma once

#include <string>

#include "common/settings.hpp"
#include "control/script.hpp"
#include "tests/common/console_fixture.hpp"

namespace pg::testutil {

class ControlTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    feed("");
    setscriptdefaults();
    cmode = phasecalc;
    diagrammode = ptcalc;
    variance = 1;
    tdec = 0;
    pdec = 1;
  }
  static inline const std::string deg{static_cast<char>(0xA1)};
  static inline const std::string mu{static_cast<char>(0xB5)};
};

}  // namespace pg::testutil
