// Batch, mc and mccorr lines and the stops they lead to, each named in the
// user's words with the script line. Each row changes the script of the
// case batch_line_read_whole (pg-r.txt), whose lines read:
//    1 "axfile rax"   2 "which ol opx q"   3 "setexcess"
//    4 "setPwindow yes 1 10"   5 "setTwindow yes 500 1200"
//    6-8 the guess block (x(ol) 0.82, x(opx) 0.74)
//   10 "batch ol opx q 2 1 1 5 800 1 1 0 0 1 ol 1 0.82"
//   12 "batch ol opx q 2 1 1 5 800 1 1 0 0 x"
// (lines 9 and 11 are comments), runs the case's answers and looks for
// texts of the console, standard error and the log. Lines put after line 3
// move the batch lines down by their count.
//
// The numbers the rows name:
// - the solver holds T within the T window widened by 75 K at each end
//   (within 283 to 3000 K): 500 to 600 C gives 425 to 675 C, so a batch
//   that solves T from 800 C cannot start; it holds P within the P window
//   widened by 1 + 0.075 (Plow + Phigh)/2 kbar at each end, no lower than
//   0.0009 kbar: 1 to 10 kbar gives 1.4125 kbar, so 0.0009 to 11.4125 kbar,
//   and a batch solving P from 30 kbar cannot start;
// - batch 1 with variance 1 and its isopleth has variance 0: P, T and
//   x(opx) free for the two reactions of ol + opx + q (en = fo + q,
//   fs = fa + q), which cannot hold them: refused in every iteration;
// - gaussmc: a range is two standard deviations, so W(fo,fa)a 4 1 and
//   DQF(fs)a 0 0.5 have sd 0.5 and 0.25; correlated by 0.6 their covariance
//   is [[0.25, 0.075], [0.075, 0.0625]] (0.6 x 0.5 x 0.25 = 0.075), whose
//   Cholesky factor is L11 = 0.5, L21 = 0.075/0.5 = 0.15, L22 =
//   sqrt(0.0625 - 0.15^2) = sqrt(0.04) = 0.2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive.hpp"

namespace {

using namespace e2e;

const char* const casename = "batch_line_read_whole";
const std::string deg = "\xA1" "C";

// Lines put after line 3 of the script.
change after3(const std::string& lines) { return {"pg-r.txt", "setexcess\n", "setexcess\n" + lines}; }
const change window600{"pg-r.txt", "setTwindow yes 500 1200", "setTwindow yes 500 600"};
const change variance1{"pg-r.txt", "batch ol opx q 2 1 1 5 800 1 1 0 0 1", "batch ol opx q 1 1 1 5 800 1 1 0 0 1"};
const std::string mc5 = "infolevel 0\nmcit yes 5 5\nmc ol W(fo,fa)a 4 1\n";

std::string many(int n, const std::string& head, const std::string& tail) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += head + std::to_string(k) + tail;
  return s;
}

struct linerow {
  const char* name;
  std::vector<change> changes;
  int status;
  std::string console;  // a text of the console
  std::string err;      // standard error, whole
  std::string absent = "";  // a text the console must not hold
};

std::vector<linerow> rows() {
  const std::string notcalculated = "batch 1 (ol opx q): cannot calculate this equilibrium (degenerate?), @ ";
  const std::string tstart = "pg-r.txt line 10: batch 1 solves T from 800" + deg + ", outside the T window (500 to 600" +
                             deg + ") and beyond the range a start may lie in, 425 to 675" + deg;
  const std::string tstart13 = "pg-r.txt line 13" + tstart.substr(16);
  const std::string pstart = "pg-r.txt line 10: batch 1 solves P from 30 kbar, outside the P window (1 to 10 kbar) "
                             "and beyond the range a start may lie in, 0.0009 to 11.4125 kbar";
  const std::string code5 =
      "pg-r.txt line 10: isopleth code 5 of batch 1 names no variable of ol: ol has one variable: code 1, x(ol)";
  const std::string zz = "in batch, wrong name for isopleths: zz is not a phase of the which line";
  const std::string mcpair = "gaussmc\nmc ol W(fo,fa)a 4 1\nmc opx DQF(fs)a 0 0.5\n";
  const std::string spelt = "pg-r.txt line 7: mccorr W(fo,fa)a DQF(fs)a 0.6: W(fo,fa)a is no mcrange line; a parameter "
                            "is named after its phase: mccorr ol W(fo,fa)a opx DQF(fs)a 0.6";
  const std::string fx = "pg-r.txt line 7: mccorr ol W(fo,fa)a opx DQF(fx)a: fx is not an end-member of opx (en fs)";
  const std::string over = "pg-r.txt line 105: too many normally drawn quantities (mcrange lines and mc lines with a "
                           "range of their own) : 101 (max = 100)";
  return {
      // isopleths of batch 1 that do not exist
      {"isopleth code 5", {{"pg-r.txt", "1 ol 1 0.82", "1 ol 5 0.82"}}, 1, " BOMBED in dobatch : " + code5,
       code5 + "\n"},
      {"isopleth phase zz", {{"pg-r.txt", "1 ol 1 0.82", "1 zz 1 0.82"}}, 1, " BOMBED in readscripts : " + zz,
       "pg-r.txt line 10: " + zz + "\n"},
      // a start beyond the solver's range of the window, plain and in every
      // Monte Carlo iteration alike
      {"T start outside", {window600}, 1, " BOMBED in dobatch : " + tstart, tstart + "\n", "illegal start"},
      {"T start outside, mc", {window600, after3(mc5)}, 1, " BOMBED in dobatch : " + tstart13, tstart13 + "\n",
       "nothing in range"},
      {"P start outside",
       {{"pg-r.txt", "batch ol opx q 2 1 1 5 800 1 1 0 0 1", "batch ol opx q 2 1 1 30 862 2 1 0 0 1"}}, 1,
       " BOMBED in dobatch : " + pstart, pstart + "\n"},
      // a batch that cannot be calculated, said at level 0 with the count
      {"not calculated, mc", {variance1, after3(mc5)}, 0,
       "@@@@@\n" + notcalculated + "5 times\n\nthe 5 iterations ended with 0 of the 5 results wanted\n", ""},
      {"not calculated, plain", {variance1, after3("infolevel 0\n")}, 0, "@\n" + notcalculated + "once\n", "",
       "results wanted"},
      // names of mc and mccorr lines that match nothing
      {"mc phase", {after3("mc olx W(fo,fa)a 4 1\n")}, 1,
       " BOMBED in read : pg-r.txt line 4: mc olx W(fo,fa)a: olx is not a solution phase of pg-rax.txt",
       "pg-r.txt line 4: mc olx W(fo,fa)a: olx is not a solution phase of pg-rax.txt\n"},
      {"mc end-member", {after3("mc ol W(fo,fx)a 4 1\n")}, 1,
       " BOMBED in read : pg-r.txt line 4: mc ol W(fo,fx)a: fx is not an end-member of ol (fo fa)",
       "pg-r.txt line 4: mc ol W(fo,fx)a: fx is not an end-member of ol (fo fa)\n"},
      {"mccorr as mc spells it", {after3(mcpair + "mccorr W(fo,fa)a DQF(fs)a 0.6\n")}, 1,
       " BOMBED in read : " + spelt, spelt + "\n"},
      {"mccorr end-member", {after3(mcpair + "mccorr ol W(fo,fa)a opx DQF(fx)a 0.6\n")}, 1,
       " BOMBED in read : " + fx, fx + "\n"},
      {"mccorr as it names parameters", {after3(mcpair + "mccorr ol W(fo,fa)a opx DQF(fs)a 0.6\ninfolevel 0\nmcit yes 5 5\n")},
       0,
       "covariance matrix\n   0.250000   0.075000\n   0.075000   0.062500\n\ncorrelation matrix\n  1.0000  0.6000\n"
       "  0.6000  1.0000\n\n 1    0.5000\n 2    0.1500    0.2000\n",
       ""},
      // normal draws hold 100 quantities: at the limit a run draws them all
      {"100 quantities",
       {after3("infolevel 0\nmcit yes 2 2\ngaussmc\n" + many(99, "mcrange r", " 0 0.1\n") +
               "mc ol W(fo,fa)a 4 0.2\nmccorr r1 r2 0.5\n")},
       0, " 99  1 2sd\n", ""},
      {"101 quantities", {after3("gaussmc\n" + many(100, "mcrange r", " 0 0.1\n") + "mc ol W(fo,fa)a 4 0.2\n")}, 1,
       " BOMBED in reading scripts : " + over, over + "\n"},
  };
}

TEST(BatchAndMonteCarloLines, NamedWithTheirScriptLine) {
  for (const linerow& r : rows()) {
    SCOPED_TRACE(r.name);
    const leftby run = runchanged(casename, r.changes);
    EXPECT_EQ(run.status, r.status) << run.out << run.err;
    EXPECT_NE(run.out.find(r.console), std::string::npos) << r.console << "\n---\n" << run.out;
    EXPECT_EQ(run.err, r.err);
    if (!r.absent.empty()) {
      EXPECT_EQ(run.out.find(r.absent), std::string::npos) << run.out;
    }
  }
}

// The reason for a batch refused at level 0 goes to the log too; at level
// 1 each iteration says it, as before, and nothing is added at the end.
TEST(BatchAndMonteCarloLines, RefusedBatchInTheLog) {
  const std::string line = "batch 1 (ol opx q): cannot calculate this equilibrium (degenerate?), @ 5 times\n";
  const leftby quiet = runchanged(casename, {variance1, after3(mc5)});
  EXPECT_NE(quiet.files.at("pg-log.txt").find(line), std::string::npos) << quiet.files.at("pg-log.txt");
  const leftby told = runchanged(casename, {variance1, after3("infolevel 1\nmcit yes 5 5\nmc ol W(fo,fa)a 4 1\n")});
  EXPECT_EQ(told.status, 0);
  EXPECT_EQ(told.out.find(line), std::string::npos);
  std::size_t n = 0;
  for (std::size_t at = told.out.find("  cannot calculate this equilibrium (degenerate?)\n"); at != std::string::npos;
       at = told.out.find("  cannot calculate this equilibrium (degenerate?)\n", at + 1))
    ++n;
  EXPECT_EQ(n, 5u);
}

// A count of results belongs to its own run: a second calculation whose
// batch cannot be calculated does its 5 iterations and says 0 of 5, after
// a first that had its 5 results (which, kept, would end it after one).
TEST(BatchAndMonteCarloLines, ResultsCountedAfreshInEachCalculation) {
  const std::string good = readfile(fs::path(PG_CASES_DIR) / casename / "files" / "pg-r.txt");
  std::string r = good;
  r.replace(r.find("setexcess\n"), 10, "setexcess\n" + mc5);
  std::string s = r;
  s.replace(s.find("batch ol opx q 2 1 1 5 800 1 1 0 0 1"), 36, "batch ol opx q 1 1 1 5 800 1 1 0 0 1");
  const fs::path dir = freshfolder({"olopxq/pg-ds6r.txt", "olopxq/pg-rax.txt"},
                                   {{"pg-prefs.txt", "dataset 6r\n"}, {"pg-r.txt", r}, {"pg-s.txt", s}});
  // type 1 with script r, then again with script s
  const outcome o = runprogram(dir, "1\nr\ny\nn\ns\nn\n", "", 0, [] {});
  fs::remove_all(dir);
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  const std::size_t second = o.out.find("scriptfile pg-s.txt");
  ASSERT_NE(second, std::string::npos) << o.out;
  EXPECT_NE(o.out.find("5 successes in 5 runs."), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("@@@@@\nbatch 1 (ol opx q): cannot calculate this equilibrium (degenerate?), @ 5 times\n\n"
                       "the 5 iterations ended with 0 of the 5 results wanted\n",
                       second),
            std::string::npos)
      << o.out.substr(second);
}

}  // namespace
