// Filter codes and iteration counts of a Monte Carlo batch run (then the
// isopleth codes of a plain batch run, and last batch lines with a bulk
// composition, each on a case named below), tried on the
// files of the case mc_batch_lists, whose script (pg-c.txt) reads:
//    4 "infolevel 0"   5 "mcit 1 2"   ...   16 "batch ss pa 2 1 1 8 600 1 1 0 0"
//   17 "filter 0"   18 "batch ss pb 2 1 1 10 700 1 2 0 0"   19 "filter 1 3 0.40 0.50"
// Each row replaces some of these lines and runs the case's answers.
//
// Filters: the point of batch 2 is held at P = 10 kbar and T = 700 °C (973
// K) and solves y(ss) and z(ss), shown as 0.3977 and 0.0050 in the case's
// results: it has n = nx + nmode = 4 values, so a code is 1 (P), 2 (T), 3
// (y) or 4 (z). At infolevel 0 the iteration's results end with the
// largest deviation D = (2 v - low - high) / (high - low) over the filters
// (batch 1 has none), printed with 3 decimals; a code 2 filter has 273 added
// to its bounds.
//
// Iterations: results are counted only at infolevel 0 (or with mcdebug, which
// sets 5 iterations and 3 results); each run of this case is accepted, so at
// infolevel 0 the run ends when the results wanted are there. At infolevel 1
// none is counted and the run does its iteration count rounded up to a whole
// one; every iteration after the first opens with the header line of the
// drawn values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "drive.hpp"

namespace {

using namespace e2e;

struct edit {
  int line;
  const char* text;
};

struct mcrun {
  outcome o;
  std::string px;  // the drawing-program file
};

mcrun runcase(std::initializer_list<edit> edits, const char* name = "mc_batch_lists", const std::string& script = "c") {
  const fs::path cased = fs::path(PG_CASES_DIR) / name;
  char tmpl[] = "/tmp/pg-mcvalues-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  const fs::path dir(tmpl);
  copycase(cased, dir);
  for (const edit& e : edits) changefile(dir / ("pg-" + script + ".txt"), e.line, e.text, false);
  mcrun r;
  r.o = runprogram(dir, readfile(cased / "stdin"), "", 0, {});
  r.px = readfile(dir / ("pg-" + script + "-px.txt"));
  fs::remove_all(dir);
  return r;
}

const std::string stopwords = " BOMBED in dobatch : filter code ";

struct filterrow {
  const char* name;
  int line;          // 17: the filter of batch 1, 19: of batch 2
  const char* text;
  double D;          // the largest deviation, when the run goes on
  double tolerance;  // from the 4 decimals of the value tested
  const char* stop;  // the rest of the stop's message, when it stops
};

const char* const values = ": a code is 1 (P), 2 (T) or 3 to 4 (its unknowns)";

const filterrow filterrows[] = {
    // P = 10 in 5..25: (20 - 30) / 20
    {"code_1_pressure", 19, "filter 1 1 5 25", -0.5, 0.0005, nullptr},
    // T = 973 K in 873..1023 K: (1946 - 1896) / 150
    {"code_2_temperature", 19, "filter 1 2 600 750", 0.3333, 0.0005, nullptr},
    // y = 0.3977 +- 0.00005 in 0..1: 2y - 1
    {"code_3_first_unknown", 19, "filter 1 3 0 1", -0.2046, 0.0006, nullptr},
    // z = 0.0050 +- 0.00005 in 0..0.02: 100z - 1
    {"code_4_last_unknown", 19, "filter 1 4 0 0.02", -0.5, 0.0056, nullptr},
    // 4.5 rounds to 4, the even one
    {"code_4_5_rounds_to_4", 19, "filter 1 4.5 0 0.02", -0.5, 0.0056, nullptr},
    {"code_0", 19, "filter 1 0 0.4 0.5", 0, 0, "0 at point 1 of batch 2 tests no value of the point"},
    {"code_0_4_rounds_to_0", 19, "filter 1 0.4 0.4 0.5", 0, 0, "0 at point 1 of batch 2 tests no value of the point"},
    {"code_minus_1", 19, "filter 1 -1 0.4 0.5", 0, 0, "-1 at point 1 of batch 2 tests no value of the point"},
    {"code_n_plus_1", 19, "filter 1 5 0.4 0.5", 0, 0, "5 at point 1 of batch 2 tests no value of the point"},
    {"code_75", 19, "filter 1 75 0.4 0.5", 0, 0, "75 at point 1 of batch 2 tests no value of the point"},
    {"code_32767", 19, "filter 1 32767 0.4 0.5", 0, 0, "32767 at point 1 of batch 2 tests no value of the point"},
    // the second of two filters, on batch 1
    {"second_filter_of_batch_1", 17, "filter 2 1 5 25 9 0 1", 0, 0,
     "9 at point 1 of batch 1 tests no value of the point"},
};

class FilterCodes : public ::testing::TestWithParam<filterrow> {};

TEST_P(FilterCodes, TestAValueOfThePointOrStopTheRun) {
  const filterrow& r = GetParam();
  const mcrun m = runcase({{r.line, r.text}});
  if (r.stop == nullptr) {
    EXPECT_EQ(m.o.status, 0) << m.o.out;
    EXPECT_EQ(m.o.out.find("BOMBED"), std::string::npos);
    // the value D of the list: "}}},     D},", D with 3 decimals
    const std::size_t at = m.px.find("}}},     ");
    ASSERT_NE(at, std::string::npos) << m.px;
    const std::string d = m.px.substr(at + 9, m.px.find("},", at + 9) - at - 9);
    const std::size_t point = d.find('.');
    ASSERT_TRUE(point != std::string::npos && d.size() - point == 4) << d;
    EXPECT_NEAR(std::stod(d), r.D, r.tolerance) << d;
  } else {
    EXPECT_EQ(m.o.status, 1);
    EXPECT_NE(m.o.out.find(stopwords + r.stop + values + "\n"), std::string::npos) << m.o.out;
    // Stopped before the iteration's results: the list is opened, never filled.
    EXPECT_EQ(m.px.find("(* cw"), std::string::npos) << m.px;
    EXPECT_EQ(m.o.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FilterCodes, ::testing::ValuesIn(filterrows),
                         [](const ::testing::TestParamInfo<filterrow>& i) { return std::string(i.param.name); });

// At infolevel 1 every point shows its result: a bad code on batch 2 stops
// the run after batch 1's point and before anything of batch 2.
TEST(FilterCodesAtLevel1, ABadCodeOnBatch2StopsBeforeItsFirstPoint) {
  const mcrun m = runcase({{4, "infolevel 1"}, {19, "filter 1 5 0.4 0.5"}});
  EXPECT_EQ(m.o.status, 1);
  const std::size_t batch1 = m.o.out.find("phases : ss pa"), stop = m.o.out.find(stopwords + "5 at point 1 of batch 2");
  ASSERT_NE(batch1, std::string::npos) << m.o.out;
  ASSERT_NE(stop, std::string::npos) << m.o.out;
  EXPECT_LT(batch1, stop);
  EXPECT_EQ(m.o.out.find("phases : ss pb"), std::string::npos) << m.o.out;
}

// Compositional isopleth codes, on the case batch_two, whose first batch
// (line 10, "batch ss pa 2 1 1 8 600 1 1 0 0") becomes one with an isopleth:
// a code names a variable of the phase, and ss has two, y (1) and z (2). A
// stop names the script line of the batch.
struct isorow {
  const char* name;
  const char* batch;
  const char* stop;  // the stop's message, when it stops
};

const isorow isorows[] = {
    {"code_2_z", "batch ss pa 2 1 1 8 600 1 1 0 1 ss 2 0.002", nullptr},
    {"code_0", "batch ss pa 2 1 1 8 600 1 1 0 1 ss 0 0.002",
     "pg-c.txt line 10: isopleth code 0 of batch 1 names no variable of ss: ss has 2 variables: codes 1 to 2, y(ss) "
     "to z(ss)"},
    {"code_3", "batch ss pa 2 1 1 8 600 1 1 0 1 ss 3 0.002",
     "pg-c.txt line 10: isopleth code 3 of batch 1 names no variable of ss: ss has 2 variables: codes 1 to 2, y(ss) "
     "to z(ss)"},
    {"code_500", "batch ss pa 2 1 1 8 600 1 1 0 1 ss 500 0.002",
     "pg-c.txt line 10: isopleth code 500 of batch 1 names no variable of ss: ss has 2 variables: codes 1 to 2, "
     "y(ss) to z(ss)"},
    {"pure_phase", "batch ss pa 2 1 1 8 600 1 1 0 1 pa 1 0.002",
     "pg-c.txt line 10: isopleth of batch 1 on pa, which is not a solution phase"},
};

class IsoplethCodes : public ::testing::TestWithParam<isorow> {};

TEST_P(IsoplethCodes, NameAVariableOfASolutionPhaseOrStopTheRun) {
  const isorow& r = GetParam();
  const mcrun m = runcase({{10, r.batch}}, "batch_two");
  if (r.stop == nullptr) {
    EXPECT_EQ(m.o.status, 0) << m.o.out;
    EXPECT_EQ(m.o.out.find("BOMBED"), std::string::npos) << m.o.out;
  } else {
    EXPECT_EQ(m.o.status, 1);
    EXPECT_NE(m.o.out.find(std::string(" BOMBED in dobatch : ") + r.stop + "\n"), std::string::npos) << m.o.out;
    EXPECT_EQ(m.o.err, std::string(r.stop) + "\n");
    EXPECT_EQ(m.o.out.find("phases : ss pa"), std::string::npos) << m.o.out;  // before the batch's first point
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, IsoplethCodes, ::testing::ValuesIn(isorows),
                         [](const ::testing::TestParamInfo<isorow>& i) { return std::string(i.param.name); });

struct mcitrow {
  const char* name;
  const char* level;  // line 4
  const char* mcit;   // line 5
  bool problem;       // reported under "Script problems"
  int iterations;     // at infolevel 1: the iterations done
  const char* tally;  // at infolevel 0 or with mcdebug: the last line of the run
};

const mcitrow mcitrows[] = {
    {"counted_level_0_huge", "infolevel 0", "mcit 1e30 2", false, 0, "2 successes in 2 runs."},
    {"counted_level_0_beyond_int32", "infolevel 0", "mcit 2147483648 2", false, 0, "2 successes in 2 runs."},
    {"counted_mcdebug_huge", "mcdebug", "mcit 1e30 2", false, 0, "3 successes in 3 runs."},
    {"uncounted_level_1_huge", "infolevel 1", "mcit 1e30 2", true, 1, nullptr},
    {"uncounted_level_2_beyond_int32", "infolevel 2", "mcit 2147483648 2", true, 1, nullptr},
    {"uncounted_level_1_three", "infolevel 1", "mcit 3 2", false, 3, nullptr},
    {"uncounted_level_1_two_and_a_half", "infolevel 1", "mcit 2.5 2", false, 3, nullptr},
};

class IterationCounts : public ::testing::TestWithParam<mcitrow> {};

TEST_P(IterationCounts, BeyondTheCounterOnlyWhereResultsEndTheRun) {
  const mcitrow& r = GetParam();
  const mcrun m = runcase({{4, r.level}, {5, r.mcit}});
  EXPECT_EQ(m.o.status, 0) << m.o.out;
  const bool problem = m.o.out.find("\nScript problems\n\"mcit\" followed by incorrect info\n\n") != std::string::npos;
  EXPECT_EQ(problem, r.problem) << m.o.out;
  if (r.tally != nullptr) {
    EXPECT_NE(m.o.out.find(std::string("\n\n") + r.tally + "\n"), std::string::npos) << m.o.out;
  } else {
    int headers = 0;
    const std::string header = "                      original     this mc  difference";
    for (std::size_t at = m.o.out.find(header); at != std::string::npos; at = m.o.out.find(header, at + 1)) ++headers;
    EXPECT_EQ(headers + 1, r.iterations);
    EXPECT_EQ(m.o.out.find("successes in"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, IterationCounts, ::testing::ValuesIn(mcitrows),
                         [](const ::testing::TestParamInfo<mcitrow>& i) { return std::string(i.param.name); });

// Batch lines with a bulk composition, on the case
// batch_bulk_univariant_without_mode (ss + pa + qz, T at 10 kbar; line 5
// the bulk, line 10 the batch). ss has the end-members mo, mf, sq and the
// unknowns y, z; with pa and qz there are 5 end-members in SiO2 and MgO, so
// 3 reactions, and the bulk adds 2 rows of mass balance and the 3 modes.
// A batch is refused unless its reactions leave no more than P, T and the
// compositions free and its 5 equations match its free unknowns.
//
// Solved: with qz's mode 0 (variance 1) at 10 kbar, mf = pa, sq = qz and
// 2 mo + sq = mf fix T = 540.514 C, y = 0.2163, z = 0.7547 (a(mf) = y,
// a(sq) = z, the data of pg-ds6gq.txt, T in K = T(C) + 273.0, bisection on
// T); ss holds SiO2 y + z, MgO 1 + y - z, an SiO2 fraction of 0.67781, so
// the bulk 50 50 is ss 0.4838 + pa 0.5162 (pa 1/3 SiO2), as the same
// calculation without batches gives.
struct bulkrow {
  const char* name;
  const char* bulk;   // line 5
  const char* batch;  // line 10
  const char* stop;   // the stop's message after "batch 1 (ss pa qz) with a bulk composition: "
};

const bulkrow bulkrows[] = {
    {"variance_0", "batchbulk yes 20 80", "batch ss pa qz 0 1 1 10 540 1 1 1 0 0 0",
     "5 equations (3 reactions, 2 of mass balance) for 7 unknowns (P, T, 2 compositions, 3 modes): 2 unknowns too "
     "many, to be held by modes set (a zero mode finds where a phase comes in or goes)"},
    {"variance_2", "batchbulk yes 20 80", "batch ss pa qz 2 1 1 10 540 1 1 1 0 0 0",
     "3 reactions need as many unknowns among P, T and the compositions, and variance 2 leaves 2 (P and T given, 2 "
     "compositions): these phases have variance 1"},
    {"variance_3", "batchbulk yes 20 80", "batch ss pa qz 3 1 1 10 540 1 1 1 0 0 0",
     "3 reactions need as many unknowns among P, T and the compositions, and variance 3 leaves 2 (P and T given, 2 "
     "compositions): these phases have variance 1"},
    {"zero_mode_of_qz", "batchbulk yes 50 50", "batch ss pa qz 1 1 1 10 540 1 1 1 0 1 qz 0 0", nullptr},
};

class BatchBulk : public ::testing::TestWithParam<bulkrow> {};

TEST_P(BatchBulk, RefusedUnlessItsEquationsMatchItsUnknowns) {
  const bulkrow& r = GetParam();
  const mcrun m = runcase({{5, r.bulk}, {6, "infolevel 1"}, {10, r.batch}}, "batch_bulk_univariant_without_mode");
  EXPECT_EQ(m.o.out.find("Please notify"), std::string::npos) << m.o.out;
  if (r.stop != nullptr) {
    EXPECT_EQ(m.o.status, 1);
    EXPECT_NE(m.o.out.find(std::string(" BOMBED in dobatch : batch 1 (ss pa qz) with a bulk composition: ") + r.stop +
                           "\n"),
              std::string::npos)
        << m.o.out;
  } else {
    EXPECT_EQ(m.o.status, 0) << m.o.out;
    EXPECT_NE(m.o.out.find(" 10.0000   540.514    0.2163    0.7547\n"), std::string::npos) << m.o.out;
    EXPECT_NE(m.o.out.find("    0.4838    0.5162         0\n"), std::string::npos) << m.o.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, BatchBulk, ::testing::ValuesIn(bulkrows),
                         [](const ::testing::TestParamInfo<bulkrow>& i) { return std::string(i.param.name); });

// Correlations of exactly 1 and -1, on the case mc_correlation_one_drawn
// (line 7 "mcit 1 1", line 10 "mccorr ol W(fo,fa)a ol W(fo,fa)c 1"): with
// sds 1 and 0.005 (ranges 2 and 0.01) the factor of the covariances is
// [[1, 0], [c 0.005, 0]], so in every iteration, drawn from the clock,
// W(fo,fa)c - 0.02 = c 0.005 (W(fo,fa)a - 8): the two values move together.
// Checked to the 5 decimals of the list on the drawing-program file.
TEST(Correlations, OfOneMoveTogether) {
  for (const double c : {1.0, -1.0}) {
    const std::string corr = c > 0 ? "1" : "-1";
    const mcrun m = runcase({{7, "mcit 6 6"}, {10, ("mccorr ol W(fo,fa)a ol W(fo,fa)c " + corr).c_str()}},
                            "mc_correlation_one_drawn", "ol");
    EXPECT_EQ(m.o.status, 0) << m.o.out;
    EXPECT_NE(m.o.out.find("\n 2 " + std::string(c > 0 ? "   " : "  -") + "0.0050         0\n"), std::string::npos)
        << m.o.out;
    // each drawn iteration: "(* cw *) a, c" with the two values
    int n = 0, moved = 0;
    for (std::size_t at = m.px.find("(* cw *) "); at != std::string::npos; at = m.px.find("(* cw *) ", at + 1), ++n) {
      const char* text = m.px.c_str() + at + 9;
      char* end = nullptr;
      const double a = std::strtod(text, &end);
      ASSERT_EQ(std::string(end, 2), ", ") << text;
      const double cterm = std::strtod(end + 2, nullptr);
      EXPECT_NEAR(cterm - 0.02, c * 0.005 * (a - 8), 1e-5) << std::string(text, 40);
      if (std::fabs(a - 8) > 1e-4) ++moved;
    }
    EXPECT_EQ(n, 6) << m.px;
    EXPECT_GE(moved, 1) << m.px;  // iterations 2 to 6 are drawn, not the base values
  }
}

}  // namespace
