// Switches that annotate a run change nothing else. Each row runs a case as
// it stands and with one script line more, and compares what the two runs
// leave: the same exit status and standard error, the same intermediate
// results (-ic) file, and in the main output and the drawing-program file
// every line of the run without the switch, in order, in a line of the run
// with it that holds its words in order (the switch adds lines and
// columns; at level 0 the comparison runs the other way). A text that only
// the run with the switch writes (at level 0: only the run without it)
// shows that the line took effect, so that two runs that both lost their
// results cannot pass. A switch that cannot apply to a run says so in one
// line, on the console and in the log, and leaves every file as it was.
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drive.hpp"

namespace {

using namespace e2e;

enum class relation {
  adds,       // more lines or columns, the results as they were
  quieter,    // fewer lines, the results as they were
  quietgrid,  // a quiet minimisation: fewer -px lines, its progress grid for the tables
  identical,  // everything alike: the line says and does nothing
  says,       // one line saying what the switch cannot do here; every file alike but for it in the log
};

struct switchrun {
  const char* casename;
  const char* script;  // the script the line goes at the top of
  const char* line;
  relation rel;
  const char* shows;
};

// Whether the words of `a` appear in order among those of `b`.
bool wordsamong(const std::string& a, const std::string& b) {
  std::istringstream wa(a), wb(b);
  std::string x, y;
  if (!(wa >> x)) return a == b;
  while (wb >> y)
    if (y == x && !(wa >> x)) return true;
  return false;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The first line of `less` that `more` does not hold, in order, with its
// words; empty when every line is there.
std::string firstmissing(const std::string& less, const std::string& more) {
  const std::vector<std::string> a = lines(less), b = lines(more);
  std::size_t i = 0;
  for (std::size_t j = 0; j < b.size() && i < a.size(); ++j)
    if (a[i] == b[j] || wordsamong(a[i], b[j])) ++i;
  return i == a.size() ? std::string() : "line " + std::to_string(i + 1) + ": " + a[i];
}

bool endswith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Every text the run leaves, for the search of what a switch shows.
std::string alltext(const leftby& r) {
  std::string s = r.out;
  for (const auto& [name, text] : r.files) s += text;
  return s;
}

const switchrun runs[] = {
    // calcsv: S, V, density, G and H beside a result; nothing where there is no rock
    {"example_solutions", "pg-ol.txt", "calcsv yes", relation::adds,
     "calcsv: no S, V, density, G or H in this run (no bulk composition)"},
    {"example_fractionation", "pg-fr.txt", "calcsv yes", relation::adds, "G          S          V"},
    {"pseudo_bulk_range", "pg-b.txt", "calcsv yes", relation::adds, "G          S          V"},
    {"example_minimisation", "pg-mn.txt", "calcsv yes", relation::adds, "G          S          V"},
    {"gmin_grid", "pg-a.txt", "calcsv yes", relation::adds, "G          S          V"},
    // infolevel: more or fewer lines
    {"example_fractionation", "pg-fr.txt", "infolevel 2", relation::adds, "starting guesses:"},
    {"example_fractionation", "pg-fr.txt", "infolevel 4", relation::adds, "difference with fd"},
    {"pseudo_modes_info", "pg-b.txt", "infolevel 2", relation::adds, "debugging information"},
    {"pseudo_modes_info", "pg-b.txt", "infolevel 3", relation::adds, "debugging information"},
    {"pseudo_modes_info", "pg-b.txt", "infolevel 4", relation::adds, "difference with fd"},
    {"example_minimisation", "pg-mn.txt", "infolevel 4", relation::adds, "difference with fd"},
    {"gmin_one_phase_field", "pg-mn.txt", "infolevel 0", relation::quietgrid, "(\xA5 = OK; X = 8)"},
    {"nle_isopleth_projection", "pg-t.txt", "infolevel 2", relation::adds, "starting guesses:"},
    // the other switches that annotate
    {"example_solutions", "pg-ol.txt", "calcsdnle yes", relation::adds, "\nsd              47     0.149     0.102\n"},
    // where opx runs out, the modes of ol and q follow from the bulk alone
    // (and x(ol) is its Fe/(Fe + Mg)): no enthalpy moves them, their sd 0
    {"example_fractionation", "pg-fr.txt", "calcsdnle yes", relation::adds, "\nsd            0                 0\n"},
    {"example_solutions", "pg-ol.txt", "printsf yes", relation::adds, "      xMgM      xFeM"},
    {"example_solutions", "pg-ol.txt", "calcah2o yes", relation::adds, "calcah2o: no a(H2O) in this run (no modes)"},
    {"example_minimisation", "pg-mn.txt", "calcmuo yes", relation::adds,
     "calcmuo: no \xB5(O) in this run (the table gives G)"},
    {"batch_two", "pg-c.txt", "dogmin yes", relation::adds,
     "\"dogmin\" followed by incorrect info: not with batch lines, left out"},
    // a script's isopleth name the run does not hold is said before it is asked
    {"isopleth_mode_at_one_asked_again", "pg-b.txt", "setmodeiso yes pz", relation::adds,
     "pg-b.txt line 1): pz is not a phase of the run, asked\n"},
    // the default written out
    {"example_solutions", "pg-ol.txt", "fract no", relation::identical, ""},
    {"example_minimisation", "pg-mn.txt", "fract no", relation::identical, ""},
    // fractionation paths: fractdebug adds its traces (also before a stop
    // on a bulk of no atoms), c8 marks a table whose modes leave 0 to 1
    // (a phase that runs out, a point that is no boundary of the rock) and
    // the path still judges those points; level 0 runs a path as level 1
    {"example_fractionation", "pg-fr.txt", "fractdebug", relation::adds, "right at start"},
    {"fract_modes_bulk_without_atoms", "pg-f.txt", "fractdebug", relation::adds, "right at start"},
    {"fract_path", "pg-f.txt", "c8", relation::adds, "\xA5   mode        ss        pa          G"},
    {"fract_boundary_of_no_rock", "pg-fr.txt", "c8", relation::adds, "\xA5   mode        ol       opx         q"},
    {"example_fractionation", "pg-fr.txt", "infolevel 0", relation::says,
     "infolevel 0: run at level 1 (a fractionation path keeps its tables and files)"},
    {"fract_boundary_of_no_rock", "pg-fr.txt", "infolevel 0", relation::says,
     "infolevel 0: run at level 1 (a fractionation path keeps its tables and files)"},
    // switches that cannot apply
    {"example_minimisation", "pg-mn.txt", "fractdebug", relation::says,
     "fractdebug: no trace in this run (no fractionation path)"},
    {"example_solutions", "pg-ol.txt", "c8", relation::says, "c8: no range mark in this run (no modes)"},
};

// The text without its first line `line`.
std::string withoutline(std::string text, const std::string& line) {
  const std::size_t at = text.find(line + "\n");
  if (at != std::string::npos) text.erase(at, line.size() + 1);
  return text;
}

TEST(Switches, AnAnnotationChangesNoResult) {
  for (const switchrun& r : runs) {
    SCOPED_TRACE(std::string(r.casename) + " with " + r.line);
    const leftby a = runchanged(r.casename, {});
    const leftby b = runchanged(r.casename, {{r.script, "", std::string(r.line) + "\n"}});
    EXPECT_EQ(b.status, a.status) << b.out;
    EXPECT_EQ(b.err, a.err);
    if (r.rel == relation::identical) {
      EXPECT_EQ(b.out, a.out);
      EXPECT_EQ(b.files, a.files);
      continue;
    }
    if (r.rel == relation::says) {
      const std::string line = r.shows;
      const std::size_t at = b.out.find(line + "\n");
      EXPECT_NE(at, std::string::npos) << b.out;
      EXPECT_EQ(b.out.rfind(line), at);
      EXPECT_EQ(alltext(a).find(line), std::string::npos);
      ASSERT_EQ(b.files.size(), a.files.size());
      for (const auto& [name, text] : a.files) {
        SCOPED_TRACE(name);
        ASSERT_EQ(b.files.count(name), 1u);
        EXPECT_EQ(name == "pg-log.txt" ? withoutline(b.files.at(name), line) : b.files.at(name), text);
      }
      continue;
    }
    // The text that shows the line took effect: where the switch adds it,
    // in the run with the line only; where it leaves it out, without it.
    const bool fewer = r.rel != relation::adds;
    const leftby& shown = r.rel == relation::quieter ? a : b;
    const leftby& notshown = r.rel == relation::quieter ? b : a;
    EXPECT_NE(alltext(shown).find(r.shows), std::string::npos) << r.shows;
    EXPECT_EQ(alltext(notshown).find(r.shows), std::string::npos) << r.shows;
    for (const auto& [name, text] : a.files) {
      SCOPED_TRACE(name);
      ASSERT_EQ(b.files.count(name), 1u);
      const std::string& other = b.files.at(name);
      const bool compared = endswith(name, "-px.txt") || (endswith(name, "-o.txt") && r.rel != relation::quietgrid);
      if (endswith(name, "-ic.txt")) {
        EXPECT_EQ(other, text);
      } else if (compared) {
        EXPECT_EQ(fewer ? firstmissing(other, text) : firstmissing(text, other), "");
      }
    }
  }
}

// The totals that calcsv adds, worked out independently: ss (mo MgO, mf
// Mg2SiO4, sq SiO2, ideal on one site) with pa (Mg2SiO4) at 10 kbar and
// 873 K, G = H - TS + PV, R = 0.0083144 kJ/K:
//   mu(mf in ss) = G(pa): y = exp((G(pa) - G(mf))/RT) = 0.295916;
//   mf = 2 mo + sq: z (1 - y - z)^2 = y exp((G(mf) - 2G(mo) - G(sq))/RT),
//     its small root z = 0.0021364;
//   per 100 mol of oxides, a ss + b pa make the bulk (SiO2 a (y + z) + b,
//   MgO a (1 - y - z + 2y) + 2b); S(ss) = sum p S - R sum p ln p, V(ss) =
//   sum p V, G(ss) = sum p (G + RT ln p), H = G + TS;
//   at 33:67 (the range's end): a 1.43335, b 32.5728: S 0.031802 kJ/K,
//   V 1.453308 kJ/kbar, G -735.88565, H -708.12224 kJ per mol of oxides;
//   the mass 0.33 x 60.08 + 0.67 x 40.30 = 46.8274 g, density 46.8274 /
//   14.53308 = 3.22212 g/cm3; at 24.5:75.5 (half way) S 0.035261, V
//   1.401664, G -705.13216 and 45.1461 / 14.01664 = 3.22089.
TEST(Switches, TotalsOfARangeOfBulkCompositions) {
  const leftby r = runchanged("pseudo_bulk_range", {{"pg-b.txt", "", "calcsv yes\n"}});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string& px = r.files.at("pg-b-px.txt");
  std::istringstream row(px.substr(px.find("\n1.00000 ") + 1));
  long double x, P, T, S, V, rho, G, H;
  ASSERT_TRUE(row >> x >> P >> T >> S >> V >> rho >> G >> H) << px;
  EXPECT_NEAR(S, 0.031802L, 1e-6);
  EXPECT_NEAR(V, 1.453308L, 1e-6);
  EXPECT_NEAR(rho, 3.22212L, 1e-5);
  EXPECT_NEAR(G, -735.88565L, 1e-5);
  EXPECT_NEAR(H, -708.12224L, 1e-5);
  // The mode table: G with its five decimals, S and V beside it.
  EXPECT_NE(r.out.find(" 0.50000    0.6046    0.3954 -705.13216   0.035261    1.40166\n"), std::string::npos) << r.out;
}

// A path of perfect fractional melting (porosity 0) whose melt comes back
// at its solidus a rounding's width from 0 (a model nudged by 1e-7 kJ): the
// step fractionates nothing and says so as without the nudge, never that
// melt was consumed, for there is none.
TEST(Switches, NoFluidConsumedWhereThereIsNone) {
  for (const char* nudge : {"nudge ol W(fo,fa)a 1e-7\n", "nudge ol W(fo,fa)a -1e-7\n"}) {
    SCOPED_TRACE(nudge);
    const leftby r = runchanged("fract_perfect_melting", {{"pg-mg.txt", "", nudge}});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("consumed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("<--------------------------------->\nno fractionation at this step\n<== step 1 ="),
              std::string::npos)
        << r.out;
  }
}

// ---- negP beside a fluid -------------------------------------------------------------------
// negP lowers the lowest pressure of a run to -50 kbar. H2O and CO2 have no
// pressure at or below 0, so in a diagram holding either the switch cannot
// apply: the run is the run without it, every file alike, but for one line
// on the console and in the log that says so, once in a run of any number
// of such calculations (five rows calculate twice). The six
// diagrams below stopped with negP where the search of a reaction went 5
// kbar below the window's low end; the last row first types a P window
// that reaches below 0, refused alike with and without the switch.

const std::string negpnote = "negP: no pressure below 0 in this run (P must be above 0 for H2O and CO2)\n";

// The text with every note taken out, and how many there were.
std::pair<std::string, int> withoutnote(std::string text) {
  int n = 0;
  for (std::size_t at; (at = text.find(negpnote)) != std::string::npos; ++n) text.erase(at, negpnote.size());
  return {text, n};
}

struct fluidrun {
  const char* casename;
  const char* script;
  std::vector<change> typed;  // answers changed in both runs
};

TEST(Switches, NegPLeavesADiagramWithAFluidAsItIs) {
  const fluidrun fluidruns[] = {
      {"diagram_pt_table_lower_branch", "pg-n.txt", {}},
      {"diagram_pt_table_near_zero", "pg-n.txt", {}},
      {"diagram_low_pressure_headings", "pg-lw.txt", {}},
      {"diagram_px_points_many_values", "pg-a.txt", {}},
      {"diagram_px_points_none_spurious", "pg-a.txt", {}},
      {"diagram_px_table_window_ends", "pg-a.txt", {}},
      {"diagram_pt_table_near_zero", "pg-n.txt", {{"stdin", "0.001 20\n", "-2 20\n0.001 20\n"}}},
  };
  for (const fluidrun& r : fluidruns) {
    SCOPED_TRACE(std::string(r.casename) + (r.typed.empty() ? "" : " with a window below 0 typed"));
    std::vector<change> withnegp = r.typed;
    withnegp.push_back({r.script, "", "negP\n"});
    const leftby a = runchanged(r.casename, r.typed);
    const leftby b = runchanged(r.casename, withnegp);
    ASSERT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(b.status, a.status) << b.out;
    EXPECT_EQ(b.err, a.err);
    const auto [out, said] = withoutnote(b.out);
    EXPECT_EQ(out, a.out);
    EXPECT_EQ(said, 1);
    ASSERT_EQ(b.files.size(), a.files.size());
    for (const auto& [name, text] : a.files) {
      SCOPED_TRACE(name);
      ASSERT_EQ(b.files.count(name), 1u);
      const auto [other, logged] = withoutnote(b.files.at(name));
      EXPECT_EQ(other, text);
      EXPECT_EQ(logged, name == "pg-log.txt" ? 1 : 0);
    }
    if (!r.typed.empty()) {
      EXPECT_NE(b.out.find("P(low) must be greater than 0.001 : try again"), std::string::npos) << b.out;
    }
  }
}

// Without a fluid negP applies, in a run of its own or after a diagram
// with a fluid, whose floor ends with its calculation. Three Al2SiO5
// polymorphs without heat capacity or compressibility have G = H - TS + VP
// (kJ, K, kbar), so and = ky lies at P = (T dS - dH)/dV with dH =
// -2589.8351 + 2594.0 = 4.1649 kJ, dS = 0.0920 - 0.0830 = 0.0090 kJ/K, dV =
// 5.153 - 4.414 = 0.739 kJ/kbar: at 100 C (373 K) -1.0932 kbar, at 150 C
// (423 K) -0.4843. Without negP the window below 0 is refused.
TEST(Switches, NegPReachesBelowZeroWithoutAFluid) {
  const change window{"stdin", "400 700\n1 10\n", "100 200\n-5 5\n"};
  const leftby with = runchanged("diagram_pt_polymorphs", {window, {"pg-t.txt", "", "negP\n"}});
  EXPECT_EQ(with.status, 0) << with.out;
  EXPECT_NE(with.out.find("\n1      -1.0932 -0.4843"), std::string::npos) << with.out;
  EXPECT_EQ(with.out.find("negP:"), std::string::npos) << with.out;
  const leftby without = runchanged("diagram_pt_polymorphs", {window});
  EXPECT_NE(without.out.find("P(low) must be greater than 0.001 : try again"), std::string::npos) << without.out;

  // The dehydration's dataset with the polymorphs added (their variances
  // 1 kJ^2, apart from the others'), its first diagram as it stands, its
  // second the polymorphs' in the window below 0.
  const std::string polymorphs =
      "ky 1 3 2 1 1 10 5 0\n-2594.0 0.0830 4.414\n0 0 0 0\n0 0 0 0 0\n"
      "and 1 3 2 1 1 10 5 0\n-2589.8351 0.0920 5.153\n0 0 0 0\n0 0 0 0 0\n"
      "sill 1 3 2 1 1 10 5 0\n-2586.4433 0.0955 4.986\n0 0 0 0\n0 0 0 0 0\n";
  const leftby after = runchanged(
      "diagram_pt_table_near_zero",
      {{"pg-ds6n.txt", "3\n\n4\n", "6\n\n4\n"},
       {"pg-ds6n.txt", "0\n0.3 0 0\n0.3 0\n0.3\n",
        polymorphs + "0\n0.3 0 0 0 0 0\n0.3 0 0 0 0\n0.3 0 0 0\n1 0 0\n1 0\n1\n"},
       {"pg-nax.txt", "ha hb H2O", "ha hb H2O ky and sill"},
       {"stdin", "ha hb H2O\ny\ny\n\nn\n300 340\n0.02 0.03\n40\ny\n1\n", "ky and sill\n\nn\n100 200\n-5 5\n50\n0\n"},
       {"pg-n.txt", "", "negP\n"}});
  EXPECT_EQ(after.status, 0) << after.out;
  EXPECT_EQ(withoutnote(after.out).second, 1) << after.out;
  const std::size_t said = after.out.find(negpnote), polymorphstable = after.out.find("\n1      -1.0932 -0.4843");
  EXPECT_NE(polymorphstable, std::string::npos) << after.out;
  EXPECT_LT(said, polymorphstable) << after.out;
}

}  // namespace
