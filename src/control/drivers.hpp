// The calculation drivers that the main loop calls once per calculation, and
// the least-squares run's set-up and end, each defined by the part of the
// program that carries that calculation type.
#pragma once

namespace pg {

void dotablecalc();        // type 0: thermodynamic tables
void domakelist();         // type 4: end-member lists
void rockcalcsetup();      // type 2: phases of the rock
void rockcalcs();          // type 2: average pressure
void phasecalcsetup();     // type 3: phases of the diagram
void phasediagramcalcs();  // type 3: reactions and invariant points
void nlesetup();           // type 1: phase diagrams with solid solutions
void setuprefit();         // "refit": arrays and its own preferences
void dorefit();            // "refit": the single refinement run
void closerefit();         // "refit": end of the run

}  // namespace pg
