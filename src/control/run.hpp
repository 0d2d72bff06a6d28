// The program run: start-up, the calculation type, the large tables and the
// run's files, and the calculation loop.
#pragma once

#include <string_view>

#include "common/pgglobal.hpp"

namespace pg {

real findmacheps();
void startup(std::string_view bannertext);
void initnthstamp();
int16 askcalctype();  // 0..4, or 9 for "refit"
void globalsetup();
void globalrelease();
void startout();
void closeall();
// The question asked after each calculation of a type ("" for the refit run).
const char* morequestion(calcmodetype m);
// The whole program run; returns the exit status of a normal end.
int runprogram();

}  // namespace pg
