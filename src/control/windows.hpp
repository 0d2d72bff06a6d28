// Windows of the calculation variables and the small dialogs that fix them:
// the kind of phase diagram, the fluid condition, range checks of low and
// high bounds, the P-T window dialog, the window set-up of each diagram kind,
// table fields that mark values outside the window, and name lookups.
//
// Units: T in K (typed and shown in degrees C, 273.0 apart), P in kbar.
#pragma once

#include <string>
#include <string_view>

#include "common/pgglobal.hpp"
#include "thermo/thermo.hpp"  // fluidtype

namespace pg {

// Windows of x(CO2), of the activity axis (as ln a or log a, as typed) and of
// the chemical potential axis; T and P windows are tlow..thigh, plow..phigh.
inline real xco2low = 0, xco2high = 0;
inline real lnalow = 0, lnahigh = 0;
inline real mulow = 0, muhigh = 0;

// End-members excluded from the reaction calculations (1..nexclem); the
// reaction generator extends the list.
inline int16 exclem[maxem + 1];

// The mu character of the Mac Roman set, and the degree sign.
constexpr char muchar = static_cast<char>(0xB5);
constexpr char degreechar = static_cast<char>(0xA1);

// ---- diagram type, fluid and range checks ------------------------------------------------------
void askdiagramtype();
void setupfluid();
bool inrange(findtype kind, real x);
void readlowhigh(std::string_view prompt, real& low, real& high);
// Each checks low and high at most five times, asking again after each
// failure; the fifth failure stops the run ("too many tries"). T is typed in
// degrees C and held in K.
void checkTlowhigh(real& low, real& high, xOKtype xok);
void checkPlowhigh(real& low, real& high, xOKtype xok);
void checkxCO2lowhigh(real& low, real& high, xOKtype xok);
void checkxH2Olowhigh(real& low, real& high, xOKtype xok);
void checkalowhigh(real& low, real& high, xOKtype xok);
void checklogalowhigh(real& low, real& high, xOKtype xok);
void checkmulowhigh(real& low, real& high, xOKtype xok);
// Appends the fluid condition in words, e.g. " (for x(CO2) = 0.2 and x(H2O) = 0.8)".
void addfluidtext(std::string& line);
// " (max = n) ", the tail of messages about a count that is too large.
std::string maxstring(int n);

// ---- windows of diagrams, table fields, name lookups ---------------------------------------------
void PTwindow(std::string_view ptprompt, std::string_view pprompt, std::string_view tprompt,
              bool pfirst);
void univariantsetup();
void diagramwindowsetup(bool ask);
// A field of a table: the value, or "-" / "+" below / above the window, "*"
// beyond every window (1e20 or more), blank for a missing value (below -1e20).
void addTfield(int width, std::string& line, real t);  // t in degrees C
void addPfield(int width, std::string& line, real p);  // p in kbar
// The decimals a pressure inside the window prints with in addPfield: pdec,
// at least 2 below 1 kbar, 3 below 0.1 and 4 below 0.01; -1 (a whole
// number) above 99.9 kbar.
int pfielddecimals(real p);
void addxfield(int mindigits, int width, std::string& line, real x);
// Position of an end-member of the calculation, 0 when absent or excluded.
int16 emindex(std::string_view name);
void findspecialems();

}  // namespace pg
