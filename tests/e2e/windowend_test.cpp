// An invariant point at the edge of a window is printed as any other: the
// type-3 runs of the cases below, on other grids and windows and with the
// other variable solved for, print the point once, with no "finding the
// intersection" line and no "sorry, none in the window". Where the point lies
// on an end of the window of the calculated variable, the block of
// intersections is byte for byte that of the same grid with that window a
// little wider (the block's window line aside); where it lies on a grid
// value, that of the case, whose derivation works the point, its
// uncertainty and its Schreinemakers table by hand.
//
// The cases' four phases meet at round values: lm, cs2, cs and qz at 550 °C
// (823 K) and 6 kbar, with straight reactions (diagram_pt_point_on_p_low),
// reactions curved in T (diagram_pt_grid_value_next_to_gap) and curved in P
// (diagram_pt_point_once_curved_in_p); ma, mc, md and mb at 510 °C, 10 kbar
// (diagram_pt_last_grid_value_curved) and mb, ma, md and mc at 750 °C, 2 kbar
// (diagram_pt_point_once_no_second_refinement), both curved in P; pc, mc and
// bc with CO2 and H2O at x(CO2) = 0.4, 2 kbar, 600 °C in P-x(CO2) and T-x(CO2)
// diagrams; lm, cs2 and cs at 6 kbar in a P-mu(SiO2) diagram at 550 °C.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive.hpp"

namespace {

using namespace e2e;

const std::string deg = "\xA1"
                        "C";

// The lines from the heading of the intersections up to the question that
// follows them, with the window line (the heading's second line) taken out.
std::string block(const std::string& console) {
  const std::size_t w = console.find("\nwindow : ");
  if (w == std::string::npos) return "<no window line>";
  const std::size_t b = console.rfind('\n', w - 1) + 1, e = console.find("more calculations ?", w);
  if (e == std::string::npos) return "<no end>";
  return console.substr(b, w + 1 - b) + console.substr(console.find('\n', w + 1) + 1, e - console.find('\n', w + 1) - 1);
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  if (at == std::string::npos) return "<no " + from + ">";
  return s.replace(at, from.size(), to);
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

struct edit {
  std::string file, from, to;
};

// The console of a run of a case's files with the answers given, the dataset
// edited as given.
std::string run(const std::string& casename, const std::string& answers, const std::vector<edit>& edits = {}) {
  char tmpl[] = "/tmp/pg-windowend-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  const fs::path dir(tmpl);
  fs::copy(fs::path(PG_CASES_DIR) / casename / "files", dir);
  for (const edit& e : edits) {
    const std::string text = readfile(dir / e.file);
    std::ofstream(dir / e.file, std::ios::binary) << replaced(text, e.from, e.to);
  }
  const outcome o = runprogram(dir, answers, "", 0, [] {});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  fs::remove_all(dir);
  return o.out;
}

std::string caseblock(const std::string& casename) {
  return block(readfile(fs::path(PG_CASES_DIR) / casename / "expect" / "console"));
}

// A P-T run of phases `phases`: P at T (tatp false) or T at P, the window
// of the grid's variable first, then that of the calculated variable.
std::string pt(const std::string& phases, bool tatp, const std::string& gridwindow, const std::string& calcwindow,
               const std::string& interval) {
  return "3\n1\n" + phases + "\n\n" + (tatp ? "y" : "n") + "\n" + gridwindow + "\n" + calcwindow + "\n" + interval +
         "\n0\nn\n";
}

struct endrow {
  std::string answers;  // the calculated variable's window ends at the point
  std::string wider;    // the same grid with that window a little wider
};

// Each row prints the point once, as the run with the wider window does.
void expectasbesidewider(const std::string& casename, const std::vector<endrow>& rows) {
  for (const endrow& r : rows) {
    const std::string got = block(run(casename, r.answers)), want = block(run(casename, r.wider));
    EXPECT_EQ(count(got, "intersection 1 involving"), 1u) << got;
    EXPECT_EQ(got.find("finding the intersection"), std::string::npos) << got;
    EXPECT_EQ(got, want) << r.answers;
  }
}

// Each row prints the case's block.
void expectascase(const std::string& casename, const std::vector<std::string>& answers) {
  const std::string want = caseblock(casename);
  ASSERT_EQ(count(want, "intersection 1 involving"), 1u) << want;
  for (const std::string& a : answers) EXPECT_EQ(block(run(casename, a)), want) << a;
}

const std::string lmphases = "lm cs2 cs qz";

// Straight reactions: P at T with the P window ending at 6 kbar, either
// end, on grids that hold 550 °C and grids that miss it; T at P with the T
// window ending at 550 °C.
TEST(WindowEnd, PointOnAnEndOfTheCalculatedVariableStraight) {
  const std::string c = "diagram_pt_point_on_p_low";
  std::vector<endrow> rows;
  for (const char* iv : {"50", "40", "30", "25", "13", "7"}) {
    rows.push_back({pt(lmphases, false, "400 800", "6 10", iv), pt(lmphases, false, "400 800", "5.9 10", iv)});
    rows.push_back({pt(lmphases, false, "400 800", "1 6", iv), pt(lmphases, false, "400 800", "1 6.1", iv)});
  }
  for (const char* iv : {"1", "0.5", "0.4", "0.3", "0.7"}) {
    rows.push_back({pt(lmphases, true, "1 10", "550 800", iv), pt(lmphases, true, "1 10", "549 800", iv)});
    rows.push_back({pt(lmphases, true, "1 10", "300 550", iv), pt(lmphases, true, "1 10", "300 551", iv)});
  }
  expectasbesidewider(c, rows);
  expectascase(c, {pt(lmphases, false, "400 800", "5.9 10", "50"), pt(lmphases, false, "400 800", "1 6", "50"),
                   pt(lmphases, true, "1 10", "550 800", "1"), pt(lmphases, true, "2 6", "300 800", "0.4")});
}

// Reactions curved in T, then in P: the point on an inner grid value, on
// the first and the last value of the grid (and of a run of values beside a
// gap), off the grid, with P and with T calculated, and on either end of
// the calculated variable's window.
TEST(WindowEnd, CurvedReactionsOnAndBesideGridValues) {
  for (const char* c : {"diagram_pt_grid_value_next_to_gap", "diagram_pt_point_once_curved_in_p"}) {
    SCOPED_TRACE(c);
    std::vector<std::string> ongrid;
    for (const char* tw : {"400 800", "550 800", "400 550", "70 790"})
      ongrid.push_back(pt(lmphases, false, tw, "1 10", tw == std::string("70 790") ? "60" : "50"));
    for (const char* pw : {"1 10", "6 10", "1 6"}) ongrid.push_back(pt(lmphases, true, pw, "400 800", "0.5"));
    expectascase(c, ongrid);
    std::vector<endrow> rows;
    for (const char* iv : {"50", "40", "30", "13", "7"}) {
      rows.push_back({pt(lmphases, false, "400 800", "6 10", iv), pt(lmphases, false, "400 800", "5.9 10", iv)});
      rows.push_back({pt(lmphases, false, "400 800", "1 6", iv), pt(lmphases, false, "400 800", "1 6.1", iv)});
    }
    for (const char* iv : {"0.5", "0.4", "0.7"}) {
      rows.push_back({pt(lmphases, true, "1 10", "550 800", iv), pt(lmphases, true, "1 10", "549 800", iv)});
      rows.push_back({pt(lmphases, true, "1 10", "300 550", iv), pt(lmphases, true, "1 10", "300 551", iv)});
    }
    expectasbesidewider(c, rows);
  }
}

// The two binaries curved in P, their points on the last grid value, on the
// first, on an inner one, and on the ends of the P window.
TEST(WindowEnd, CurvedInPOtherBinaries) {
  const std::string ma = "ma mc md mb", mb = "mb ma md mc";
  expectascase("diagram_pt_last_grid_value_curved",
               {pt(ma, false, "450 570", "8 15", "60"), pt(ma, false, "510 600", "8 15", "10"),
                pt(ma, false, "400 510", "8 15", "10"), pt(ma, true, "8 12", "400 600", "1"),
                pt(ma, true, "10 15", "400 600", "1"), pt(ma, true, "6 10", "400 600", "1")});
  expectasbesidewider("diagram_pt_last_grid_value_curved",
                      {{pt(ma, false, "450 570", "10 15", "60"), pt(ma, false, "450 570", "9.9 15", "60")},
                       {pt(ma, false, "450 570", "8 10", "60"), pt(ma, false, "450 570", "8 10.1", "60")},
                       {pt(ma, false, "450 570", "10 15", "25"), pt(ma, false, "450 570", "9.9 15", "25")},
                       {pt(ma, true, "8 12", "510 600", "1"), pt(ma, true, "8 12", "509 600", "1")}});
  expectascase("diagram_pt_point_once_no_second_refinement",
               {pt(mb, false, "740 760", "1.5 3", "5"), pt(mb, false, "745 750", "1.5 3", "5"),
                pt(mb, false, "750 755", "1.5 3", "1"), pt(mb, false, "700 800", "1.5 3", "50")});
  expectasbesidewider("diagram_pt_point_once_no_second_refinement",
                      {{pt(mb, false, "710 755", "2 3", "5"), pt(mb, false, "710 755", "1.9 3", "5")},
                       {pt(mb, false, "710 755", "1.5 2", "5"), pt(mb, false, "710 755", "1.5 2.1", "5")},
                       {pt(mb, false, "710 755", "2 3", "7"), pt(mb, false, "710 755", "1.9 3", "7")}});
}

// x(CO2) diagrams: the P window's ends in P-x(CO2) at 600 °C and the T
// window's ends in T-x(CO2) at 2 kbar, on the grid of the case and on lists
// that miss x(CO2) = 0.4; the slopes at the point belong to the point, so the
// table is that of the point inside the window.
TEST(WindowEnd, XCO2Diagrams) {
  const std::string phases = "pc mc bc CO2 H2O";
  auto px = [&](const std::string& pw, const std::string& list) {
    return "3\n3\n" + phases + "\n\n" + pw + " 0.1 0.9\n" + (list.empty() ? "y" : "n\n" + list) + "\n600\n0\nn\n";
  };
  auto tx = [&](const std::string& tw, const std::string& list) {
    return "3\n2\n" + phases + "\n\n" + tw + " 0.1 0.9\n" + (list.empty() ? "y" : "n\n" + list) + "\n2\n0\nn\n";
  };
  expectascase("diagram_px_point_on_p_low_slopes", {px("0.5 8", ""), px("0.5 2", ""), px("2 8", "0.1 0.4 0.7 0.9")});
  expectascase("diagram_tx_point_on_t_high", {tx("400 900", ""), tx("600 900", ""), tx("400 600", "0.1 0.4 0.9")});
  std::vector<endrow> rows;
  for (const char* list : {"0.1 0.3 0.5 0.7 0.9", "0.1 0.25 0.55 0.9"}) {
    rows.push_back({px("2 8", list), px("1.9 8", list)});
    rows.push_back({px("0.5 2", list), px("0.5 2.1", list)});
  }
  expectasbesidewider("diagram_px_point_on_p_low_slopes", rows);
  rows.clear();
  for (const char* list : {"0.1 0.3 0.5 0.7 0.9", "0.1 0.25 0.55 0.9"}) {
    rows.push_back({tx("400 600", list), tx("400 601", list)});
    rows.push_back({tx("600 900", list), tx("599 900", list)});
  }
  expectasbesidewider("diagram_tx_point_on_t_high", rows);
}

// A chemical-potential diagram: P-mu(SiO2) at 550 °C, the P window ending at
// 6 kbar either way, on several mu grids.
TEST(WindowEnd, ChemicalPotentialDiagram) {
  auto pmu = [](const std::string& pw, const std::string& muw, const std::string& iv) {
    return "3\n7\nlm cs2 cs qz\nSiO2\nn\n\n" + pw + " " + muw + "\n" + iv + "\n550\n0\nn\n";
  };
  expectascase("diagram_pmu_point_on_p_low", {pmu("5.9 10", "-960 -940", "2"), pmu("1 6", "-960 -940", "2")});
  std::vector<endrow> rows;
  for (const auto& [muw, iv] : {std::pair<std::string, std::string>{"-960 -940", "3"}, {"-955 -945", "1"},
                                {"-951 -947", "0.5"}, {"-960 -930", "7"}}) {
    rows.push_back({pmu("6 10", muw, iv), pmu("5.9 10", muw, iv)});
    rows.push_back({pmu("1 6", muw, iv), pmu("1 6.1", muw, iv)});
  }
  expectasbesidewider("diagram_pmu_point_on_p_low", rows);
}

// A point on a corner of the window: the reactions through it that leave
// the window there touch it only at the corner, and are kept, as with the
// calculated variable's window a little wider (the point then on the first
// or last grid value).
TEST(WindowEnd, PointOnACorner) {
  std::vector<endrow> rows;
  for (const char* iv : {"50", "25"}) {
    rows.push_back({pt(lmphases, false, "550 800", "6 10", iv), pt(lmphases, false, "550 800", "5.9 10", iv)});
    rows.push_back({pt(lmphases, false, "300 550", "6 10", iv), pt(lmphases, false, "300 550", "5.9 10", iv)});
    rows.push_back({pt(lmphases, false, "550 800", "1 6", iv), pt(lmphases, false, "550 800", "1 6.1", iv)});
    rows.push_back({pt(lmphases, false, "300 550", "1 6", iv), pt(lmphases, false, "300 550", "1 6.1", iv)});
  }
  rows.push_back({pt(lmphases, true, "6 10", "550 800", "0.5"), pt(lmphases, true, "6 10", "549 800", "0.5")});
  rows.push_back({pt(lmphases, true, "1 6", "300 550", "0.5"), pt(lmphases, true, "1 6", "300 551", "0.5")});
  for (const char* c : {"diagram_pt_point_on_p_low", "diagram_pt_grid_value_next_to_gap", "diagram_pt_point_once_curved_in_p"}) {
    SCOPED_TRACE(c);
    expectasbesidewider(c, rows);
  }
  // P-x(CO2): the P window's low end and the x(CO2) window's low or high end
  auto px = [](const std::string& w, const std::string& list) {
    return "3\n3\npc mc bc CO2 H2O\n\n" + w + "\nn\n" + list + "\n600\n0\nn\n";
  };
  expectasbesidewider("diagram_px_point_on_p_low_slopes",
                      {{px("2 8 0.4 0.9", "0.4 0.5 0.7 0.9"), px("1.9 8 0.4 0.9", "0.4 0.5 0.7 0.9")},
                       {px("2 8 0.1 0.4", "0.1 0.25 0.4"), px("1.9 8 0.1 0.4", "0.1 0.25 0.4")}});
}

// A point beside an end or a grid value is not moved onto it. Raising
// H(qz) by d moves the point along lm + cs = cs2, which holds no qz (worked
// in 60-digit arithmetic: with the straight reactions P = 6 - 9.375 d and
// T = 823 + 437.5 d; with those curved in P the point of reactions 1 and 2
// by Newton on their Tait volume terms):
//   P = 6 (1 - 1e-9): straight H(qz) -910.69999999936, curved -910.6999999992736864411049900;
//   P = 6 (1 + 1e-9): straight -910.70000000064;
//   T = 823.01 K: straight -910.6999771428571428571428571 (P 5.99979),
//                 curved -910.6999703875346297845600125 (P 5.99976);
//   T = 822.99 K: straight -910.7000228571428571428571429 (P 6.00021).
// Straight reactions are solved exactly, so 1e-9 relative outside the P
// window is outside: "sorry, none in the window", and at 550 C the table
// shows "-" for 2lm + qz = cs2 (P = 6 - 5d) and lm + qz = cs (P = 6 - d/0.06)
// while lm + cs = cs2 stays on 6.0 and cs2 + qz = 2cs (P = 6 + d/0.08) is
// inside. A point 0.01 K from the T window's end or from a grid value prints
// its own T, with the two decimals of a P interval of 0.125 (T at P) or a T
// interval of 6.25 (P at T).
TEST(WindowEnd, PointBesideAnEndOrAGridValueNotMoved) {
  const std::string straight = "diagram_pt_point_on_p_low", curved = "diagram_pt_point_once_curved_in_p";
  auto qz = [](const std::string& from, const std::string& h) { return std::vector<edit>{{"pg-ds6cs.txt", from, h}}; };
  const std::string sqz = "-910.700 0.0415", cqz = sqz;
  auto point = [](const std::string& P, const std::string& T, const std::string& sd) {
    return "P = " + P + " kbar (sd = " + sd + "), T = " + T + " " + deg;
  };
  const std::string ssd = "11.7", csd = "10.3";
  const std::string sline = point("6.0", "550", ssd), cline = point("6.0", "550", csd);

  // 1e-9 relative below and above the P window
  const std::string below = run(straight, pt(lmphases, false, "400 800", "6 10", "50"), qz(sqz, "-910.69999999936 0.0415"));
  EXPECT_NE(below.find("\nsorry, none in the window\n"), std::string::npos) << block(below);
  EXPECT_NE(below.find("\n1        9.2   8.1   7.1   6.0     -"), std::string::npos) << below;
  EXPECT_NE(below.find("\n2        7.5   7.0   6.5     -     -"), std::string::npos) << below;
  EXPECT_NE(below.find("\n3          -     -     -     -   6.8"), std::string::npos) << below;
  EXPECT_NE(below.find("\n4          +     +   8.5   6.0     -"), std::string::npos) << below;
  EXPECT_EQ(block(run(straight, pt(lmphases, false, "400 800", "5.9 10", "50"), qz(sqz, "-910.69999999936 0.0415"))),
            caseblock(straight));
  const std::string above = run(straight, pt(lmphases, false, "400 800", "1 6", "50"), qz(sqz, "-910.70000000064 0.0415"));
  EXPECT_NE(above.find("\nsorry, none in the window\n"), std::string::npos) << block(above);
  EXPECT_EQ(block(run(straight, pt(lmphases, false, "400 800", "1 6.1", "50"), qz(sqz, "-910.70000000064 0.0415"))),
            caseblock(straight));

  // 0.01 K from the T window's low end, T at P
  const std::string s01 = "-910.6999771428571428571428571 0.0415", s99 = "-910.7000228571428571428571429 0.0415";
  EXPECT_EQ(block(run(straight, pt(lmphases, true, "1 10", "550 800", "0.125"), qz(sqz, s01))),
            replaced(caseblock(straight), sline, point("6.000", "550.01", ssd)));
  EXPECT_EQ(block(run(straight, pt(lmphases, true, "1 10", "550 800", "0.125"))),
            replaced(caseblock(straight), sline, point("6.000", "550.00", ssd)));
  const std::string out99 = run(straight, pt(lmphases, true, "1 10", "550 800", "0.125"), qz(sqz, s99));
  EXPECT_NE(out99.find("\nsorry, none in the window\n"), std::string::npos) << block(out99);
  EXPECT_EQ(block(run(straight, pt(lmphases, true, "1 10", "549 800", "0.125"), qz(sqz, s99))),
            replaced(caseblock(straight), sline, point("6.000", "549.99", ssd)));

  // 0.01 K beside the grid value 550 C, P at T, straight and curved in P
  EXPECT_EQ(block(run(straight, pt(lmphases, false, "400 800", "1 10", "6.25"), qz(sqz, s01))),
            replaced(caseblock(straight), sline, point("6.000", "550.01", ssd)));
  EXPECT_EQ(block(run(straight, pt(lmphases, false, "400 800", "1 10", "6.25"))),
            replaced(caseblock(straight), sline, point("6.000", "550.00", ssd)));
  EXPECT_EQ(block(run(curved, pt(lmphases, false, "400 800", "1 10", "6.25"),
                      qz(cqz, "-910.6999703875346297845600125 0.0415"))),
            replaced(caseblock(curved), cline, point("6.000", "550.01", csd)));
  EXPECT_EQ(block(run(curved, pt(lmphases, false, "400 800", "1 10", "6.25"))),
            replaced(caseblock(curved), cline, point("6.000", "550.00", csd)));
}

}  // namespace
