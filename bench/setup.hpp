// Shared set-up of the phase-diagram benchmarks: a calculation read and set
// up by the program's own readers and dialog from files written into a
// folder of its own, then the layout and reactions of the assemblage of all
// its phases.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/run.hpp"
#include "control/script.hpp"
#include "equilibria/equilibria.hpp"
#include "reactions/reactions.hpp"
#include "thermo/activity.hpp"

namespace benchsetup {

// The files of a calculation: dataset "pg-ds<dssuffix>.txt", a-x file
// "pg-<axsuffix>.txt", script "pg-<scriptsuffix>.txt" (which names the a-x
// file), and the answers to the dialog.
struct files {
  std::string dssuffix, dataset, axsuffix, ax, scriptsuffix, script, answers;
};

inline void write(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// False when the set-up stopped.
inline bool setupsystem(const files& f) {
  if (pg::td == nullptr) pg::globalsetup();
  for (int k = 0; k <= pg::maxbit; ++k) pg::bitmask[k] = 1u << k;
  pg::initnthstamp();
  const auto old = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / ("pg-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  write("pg-ds" + f.dssuffix + ".txt", f.dataset);
  write("pg-" + f.axsuffix + ".txt", f.ax);
  write("pg-" + f.scriptsuffix + ".txt", f.script);
  write("stdin.txt", f.answers);
  bool ok = std::freopen("stdin.txt", "r", stdin) != nullptr;
  pg::prefs = pg::preferences();
  pg::prefs.dataset = f.dssuffix;
  pg::scriptsuffix = f.scriptsuffix;
  pg::axfilesuffix = f.axsuffix;
  pg::cmode = pg::nlecalc;
  pg::nrun = 1;
  pg::nlastph = 0;
  pg::outchannels = 0;
  ok = ok && pg::datafile.openread("pg-" + f.scriptsuffix + ".txt");
  pg::datafileopen = true;
  try {
    pg::setupcalculation();
    pg::bemvector all{};
    for (int p = 1; p <= pg::nph; ++p) all[p] = true;
    pg::makecrossrefs(all);
    ok = ok && pg::allreactions();
  } catch (const pg::ProgramEnd& e) {
    std::fprintf(stderr, "set-up stopped: %s\n", e.what.c_str());
    ok = false;
  }
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
  pg::calcset.infolevel = 0;
  return ok;
}

}  // namespace benchsetup
