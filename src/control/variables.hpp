// Value lists of the calculation variables (T, P, x(CO2), activities, log or
// ln a, chemical potentials), each made from its window and an interval, at
// most 201 values ending exactly at the high end; and the activity and
// chemical-potential variables that a script names.
#pragma once

#include <string>

#include "common/pgglobal.hpp"

namespace pg {

constexpr int maxlist = 201;

inline real tlist[maxlist + 1];            // K
inline real plist[maxlist + 1];            // kbar
inline real xco2list[maxlist + 1], xh2olist[maxlist + 1];
inline int16 ntlist = 0, nplist = 0, nxlist = 0;
inline real lnalist[maxlna + 1][maxlist + 1];  // counts in nlnalist
inline real mulist[maxlna + 1][maxlist + 1];   // counts in nmulist

// Phases in excess, one flag per phase number (solution phases 1..nss, then
// single phase s as nss + s): in excess; in excess and out of the modes; the
// working copy to which isopleth phases are added. The phase set-up of the
// phase-diagram calculation fills them; activity and chemical-potential
// variables add their phases.
inline bool phexcess[maxem + 1], phexcess0[maxem + 1], phexcesso[maxem + 1];
inline int16 nphexcess = 0, nphexcesso = 0;

// Decimals with which a window end, interval or value of a list is shown:
// none for a whole number (within tol), else as many as it needs.
int16 decimalsof(real x, real tol);
// x as a whole number (dec 0) or with dec decimals.
std::string numtext(real x, int dec);
// Decimals of a pressure label (kbar): as many as p needs, never fewer than
// `least`.
int16 pressuredecimals(real p, int least);
// A pressure (kbar) as headings and the P columns of experiments show it:
// one decimal, and below 0.1 kbar as many as it needs, so that a low
// pressure never reads 0.0.
std::string pressuretext(real p);

// Lists from the windows tlow..thigh, plow..phigh and xco2low..xco2high, with
// the interval asked at the console or taken from the script.
void listT();
void listP();
// The T and P lists of a grid that holds at most `most` points (a
// minimisation): while they give more, a line that says so and both
// intervals asked again at the console.
void limitgrid(int most);
void listxco2();
// List k of an activity variable from low to high (activities), held as ln a;
// lowln is ln(low).
void lista(int16 k, real low, real high, real lowln);
// List k of an activity variable in log a (or ln a when setlna is yes), as typed.
void listlna(int16 k, real low, real high);
// List k of a chemical-potential variable (kJ).
void listmu(int16 k, real low, real high);

// The activity variables of the script that are single phases of the
// calculation: each is held in excess and gets its list of values (asked when
// the script gives none). Sets nlna to their number.
void setupactivities();
// One pseudo-phase per chemical-potential variable of the script that is a
// component: one formula unit of the component, in excess, its enthalpy (kJ)
// the chemical potential. Sets nmu to their number.
void setupmu();

// Range of script activity variable iv, asked at the console, stored as variable q.
void activityrange(int16 iv, int16 q);
void logarange(int16 iv, int16 q);
void murange(int16 iv, int16 q);

}  // namespace pg
