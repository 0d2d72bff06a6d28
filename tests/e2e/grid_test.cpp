// An invariant point does not depend on where the grid lies: the type-3 run
// of the case diagram_pt_invariant_on_grid (fo, q, en and hen meeting at
// 600 °C, 5.5 kbar) on grids that put the point on a grid value, inside the
// window or on either of its ends, with P calculated at T or T at P, prints
// the "P-T of intersections" block of that case once, and nothing else in
// it: no "finding the intersection" line, no "sorry, none in the window".
// The block differs only in its window line and, where the interval has
// more decimals, in the decimals of the point (as on a grid that misses it).
//
// A point beside a grid value is not moved onto it, even where the two
// reactions' values at that grid value agree within the tolerances of the
// refinement: with hen's H lowered by 2.4 J (worked out as in the case's
// derivation: dH2 = 0.0504, T = 873.6 K, P = 5.488 kbar), T = 601 °C, and on
// grids 0.2 K or 0.0024 kbar beside it, with the decimals of their windows,
// 600.6 °C and 5.4880 kbar.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drive.hpp"

namespace {

using namespace e2e;

const fs::path casedir = fs::path(PG_CASES_DIR) / "diagram_pt_invariant_on_grid";
const std::string deg = "\xA1"
                        "C";

// The lines from "P-T of intersections" up to the question that follows the block.
std::string block(const std::string& console) {
  const std::size_t b = console.find("P-T of intersections");
  const std::size_t e = console.find("more calculations ?", b);
  if (b == std::string::npos || e == std::string::npos) return "<no block>";
  return console.substr(b, e - b);
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  if (at == std::string::npos) return "<no " + from + ">";
  return s.replace(at, from.size(), to);
}

struct gridrow {
  bool tatp;                // T calculated at P
  std::string gridwindow;   // the window of the grid's variable (asked first)
  std::string calcwindow;   // the window of the calculated variable
  std::string interval;
  std::string windowline;   // the block's second line
  std::string pointline;    // the block's point line when not the case's
};

// The block of a run of the case's files with hen's enthalpy line `hen`.
std::string runblock(const gridrow& r, const std::string& hen) {
  char tmpl[] = "/tmp/pg-grid-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  const fs::path dir(tmpl);
  fs::copy(casedir / "files", dir);
  const std::string ds = readfile(dir / "pg-ds6nu.txt");
  std::ofstream(dir / "pg-ds6nu.txt", std::ios::binary) << replaced(ds, "-3083.048 0.1355", hen);
  const std::string input = "3\n1\nfo q en hen\n\n" + std::string(r.tatp ? "y" : "n") + "\n" + r.gridwindow + "\n" +
                            r.calcwindow + "\n" + r.interval + "\n0\nn\n";
  const outcome o = runprogram(dir, input, "", 0, [] {});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  fs::remove_all(dir);
  return block(o.out);
}

const std::string caseblock = block(readfile(casedir / "expect" / "console"));
const std::string casewindow = "window : P 1.0 <-> 10.0 kbars; T 400 <-> 800" + deg;
const std::string casepoint = "P = 5.5 kbar (sd = 11.4), T = 600 " + deg + " (sd = 851), (cor = 0.670)";

std::string expected(const gridrow& r, const std::string& point) {
  return replaced(replaced(caseblock, casewindow, r.windowline), casepoint, point);
}

std::string pwin(const std::string& p1, const std::string& p2, const std::string& t1, const std::string& t2) {
  return "window : P " + p1 + " <-> " + p2 + " kbars; T " + t1 + " <-> " + t2 + deg;
}

TEST(Grid, InvariantPointOnAGridValuePrintedOnce) {
  ASSERT_NE(caseblock.find(casewindow), std::string::npos);
  ASSERT_NE(caseblock.find(casepoint), std::string::npos);
  const std::string all = pwin("1.0", "10.0", "400", "800");
  std::vector<gridrow> rows;
  // P at T over 400-800 °C: 600 is a grid value for every interval but 30
  for (const char* iv : {"10", "20", "25", "30", "40", "50", "100", "200"})
    rows.push_back({false, "400 800", "1 10", iv, all, ""});
  rows.push_back({false, "450 750", "1 10", "50", pwin("1.0", "10.0", "450", "750"), ""});
  rows.push_back({false, "600 800", "1 10", "50", pwin("1.0", "10.0", "600", "800"), ""});  // its first point
  rows.push_back({false, "400 600", "1 10", "50", pwin("1.0", "10.0", "400", "600"), ""});  // its last point
  // T at P over 1-10 kbar: 5.5 is a grid value for 0.1, 0.3, 0.45 and 0.5
  for (const char* iv : {"0.1", "0.3", "0.5", "1"}) rows.push_back({true, "1 10", "400 800", iv, all, ""});
  // two decimals in the interval: P with two, T with one
  rows.push_back({true, "1 10", "400 800", "0.45", all,
                  "P = 5.50 kbar (sd = 11.4), T = 600.0 " + deg + " (sd = 851), (cor = 0.670)"});
  rows.push_back({true, "1 5.5", "400 800", "0.5", pwin("1.0", "5.5", "400", "800"), ""});  // its last point
  for (const gridrow& r : rows) {
    const std::string want = expected(r, r.pointline.empty() ? casepoint : r.pointline);
    EXPECT_EQ(runblock(r, "-3083.048 0.1355"), want) << (r.tatp ? "T at P " : "P at T ") << r.gridwindow << " by "
                                                     << r.interval;
  }
}

TEST(Grid, PointBesideAGridValueNotMoved) {
  const std::string all = pwin("1.0", "10.0", "400", "800");
  auto point = [](const std::string& P, const std::string& T) {
    return "P = " + P + " kbar (sd = 11.4), T = " + T + " " + deg + " (sd = 851), (cor = 0.670)";
  };
  const std::pair<gridrow, std::string> rows[] = {
      {{false, "400 800", "1 10", "50", all, ""}, point("5.5", "601")},
      {{true, "1 10", "400 800", "0.1", all, ""}, point("5.5", "601")},
      // the grid value 873.4 K, 0.2 K away; the two reactions' P there differ by 0.2 x 0.0267 kbar
      {{false, "400.4 800", "1 10", "50", all, ""}, point("5.49", "600.6")},
      // the grid value 5.4904 kbar, 0.0024 away; the two reactions' T there differ by 0.0024 x 200 K
      {{true, "1.4904 10", "400 800", "0.5", pwin("1.5", "10.0", "400", "800"), ""}, point("5.4880", "600.600")},
  };
  for (const auto& [r, want] : rows)
    EXPECT_EQ(runblock(r, "-3083.0504 0.1355"), expected(r, want)) << r.gridwindow << " by " << r.interval;
}

}  // namespace
