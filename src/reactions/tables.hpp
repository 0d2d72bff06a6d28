// Calculation type 0: thermodynamic tables of the chosen end-members. The
// table of their properties (with the same data as list-syntax assignments on
// the drawing-program file), then on request Gibbs energies on a P-T grid,
// every reaction among them linearised as dG0 = a + bT + cP with the error of
// that linearisation, and RT ln f and volumes of the fluids.
//
// Units: P in kbar, T in K (typed and shown in degrees C, 273.0 apart),
// energies in kJ, volumes in kJ/kbar.
#pragma once

#include <array>
#include <string>

#include "common/pgglobal.hpp"

namespace pg {

// Items on one line of a list on the drawing-program file that does not fit
// one line.
constexpr int16 pxperline = 12;

// One axis of the table grid: values 1..n (kbar or K).
struct gridaxis {
  int16 n = 0;
  std::array<real, maxreals + 1> v{};
  bool reference = false;  // a stepped axis's first temperature, 300 K, taken as 298.15 K
};

// The grid of the P-T tables; no grid yet while p.n is 0.
struct ptgrid {
  gridaxis p, t;
};

// The axis from the numbers typed at the grid prompt (values[1..n]): none
// gives the single value 5 (kbar, or degrees C); start, finish, interval
// (three numbers with finish >= interval) gives its stepped axis; one that
// would hold more than 40 values gives ten intervals from start to finish,
// one that would hold a single value ten steps of a tenth of start to finish
// from the start; anything else is taken as typed.
// Temperatures are typed in degrees C and returned in K; a stepped axis
// starting at 300 K starts at the reference temperature 298.15 K instead
// (reference set), one of pressures starting at 0 at 0.001 kbar. An
// interval of 0 or a start above the finish stops the run ("odd P").
gridaxis gridaxisof(const rrvector& values, int16 n, bool temperatures);

// Asks the pressures, then the temperatures, of the table grid, each again
// while it holds a temperature at or below 0 K or, with `fluids` (H2O or CO2
// tabulated), a pressure at or below 0.
ptgrid askptgrid(bool fluids = false);

// "1/2", "1", "3/7": amount c/cdiv of a component, reduced.
std::string amounttext(int32 amount, int32 div);

// Gibbs energy of every end-member on the grid, with the grid and the tables
// in list syntax.
void gibbstables(const ptgrid& g);

// The table of properties of end-members 1..nem with its list-syntax lines.
void propertytables();

// The four tables on a P-T grid, each after its question.
void gridtables();

// All the tables of one calculation.
void thermotables();

}  // namespace pg
