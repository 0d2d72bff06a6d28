// The script reader: fills the settings block of common/settings.hpp.
#pragma once

#include <string>

#include "common/pstr.hpp"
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
// The report of a script line under "Script problems": the keyword in
// double quotes, what is wrong with the line, and ": " + why when given.
std::string scriptproblemline(std::string_view keyword, failtype fail, std::string_view why);
// Re-opens the script for a calculation after the first.
void getscriptfile();
// The a-x file suffix that the axfile lines of the script file `name` give,
// looked up without reporting anything or changing a setting; empty when the
// script names none (or cannot be opened: its reading reports that).
sstring scriptaxsuffix(const std::string& name);
// Stops the run ("... is an output of this run, not an input file") when the
// a-x file of the script file `name` is one of the run's outputs; called
// before the outputs are created or opened again, and when a later
// calculation opens its script, so that nothing is written over the file.
void refuseaxoutput(const std::string& name);

}  // namespace pg
