// The script reader: fills the settings block of common/settings.hpp.
#pragma once

#include "common/settings.hpp"

namespace pg {

// The settings block itself, which only the script reader and the control of
// the run write; the rest of the program reads it as `scr`.
extern scriptsettings scriptvalues;

// Puts every setting of the block back to its default.
void setscriptdefaults();
// Reads the script of the calculation (re-opened first from the second
// calculation on) into the settings block, reports the lines it cannot use
// under "Script problems", closes the file and applies the rules that follow
// the last line; the calculation's own settings (calcset) start from it.
void readscripts();
// Re-opens the script for a calculation after the first.
void getscriptfile();

}  // namespace pg
