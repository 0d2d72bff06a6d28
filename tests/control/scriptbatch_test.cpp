// Script keywords for batches and Monte Carlo runs, and the rules applied to
// the batches after the last line.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "common/settings.hpp"
#include "tests/control/script_fixture.hpp"

namespace pg {
namespace {

using testutil::bung;
using testutil::problem;
using ScriptBatches = testutil::ScriptTest;
using ScriptMonteCarlo = testutil::ScriptTest;

const std::string six = "      ";

TEST_F(ScriptBatches, BatchLinesFillTheirRecordsAndAreListed) {
  const std::string out = run(
      "which a b c\n"
      "batchxyzguess startblock\n"
      "batchxyzguess x(a) 0.5\n"
      "batchxyzguess y(a) 0 range 0 0.2\n"
      "batch a b 1 2 1 5 10 600 1 1 0 0\n"
      "batch c 0 1 3 7 400 500 600 2 1 0 1 a 2.5 0.25\n");
  // Number, the phases under the which names, guess block, "b" for a block
  // with a zero guess, no bulk, and the isopleth count.
  EXPECT_EQ(out, "\nbatches\n"
                 " 1 :      a     b" + six + " :  1 b     \n"
                 " 2 : " + six + six + "     c :  1 b      i 1\n");
  ASSERT_EQ(scr.nbatch, 2);
  const batchtype& b1 = batchrec[1];
  EXPECT_TRUE(b1.in[1] && b1.in[2] && !b1.in[3]);
  EXPECT_EQ(b1.variance, 1);
  EXPECT_EQ(b1.npt, 2);
  EXPECT_EQ(b1.p[2], 10.0L);
  EXPECT_EQ(b1.t[1], 873.0L);
  EXPECT_TRUE(b1.calct);
  EXPECT_EQ(b1.zerocount, 1);
  const batchtype& b2 = batchrec[2];
  EXPECT_EQ(b2.npt, 3);
  EXPECT_EQ(b2.t[3], 873.0L);
  EXPECT_FALSE(b2.calct);
  EXPECT_EQ(b2.isophase[1], 1);
  EXPECT_EQ(b2.isocode[1], 2);  // rounded, halves to the even one
  EXPECT_EQ(b2.isovalue[1], 0.25L);
  EXPECT_EQ(bxyzguess[1].n, 2);
  EXPECT_EQ(bxyzguess[1].hi[2], 0.2L);
  // A batch run: no pseudosection, the default windows, no plotix rows.
  EXPECT_EQ(scr.pseudosection, no);
  EXPECT_EQ(scr.setTwindow, yes);
  EXPECT_EQ(tlow, 300.0L);
  EXPECT_EQ(phigh, 20.0L);
  EXPECT_EQ(scr.plotixout, no);
  EXPECT_EQ(batchorder[2], 2);
}

TEST_F(ScriptBatches, BulkCompositionsAndModes) {
  const std::string out = run(
      "which a b\n"
      "batchbulk 1 1 2\n"
      "mcbulk 0 2 2\n"
      "batchxyzguess startblock\n"
      "batchxyzguess x(a) 0.5\n"
      "batch a b 2 1 1 5 600 1 1 1 2 0.25 1 a 10 0\n");
  EXPECT_EQ(out, "\nbatches\n 1 :      a     b :  1    p 1\n");
  const batchtype& b = batchrec[1];
  EXPECT_TRUE(b.bulkgiven);
  EXPECT_EQ(b.npresent, 3);
  // 0.75 x (0, 50, 50) + 0.25 x (25, 25, 50).
  EXPECT_EQ(b.bulk[1], 6.25L);
  EXPECT_EQ(b.bulk[2], 43.75L);
  EXPECT_EQ(b.bulk[3], 50.0L);
  EXPECT_EQ(b.modephase1, 1);
  EXPECT_EQ(b.mode1, 10.0L);
  // A composition that sums to 0 drops them all.
  EXPECT_EQ(run("batchbulk 1 2\nbatchbulk 1 -1\n"), "");
  EXPECT_EQ(scr.nbatchbulk, 0);
  EXPECT_EQ(run("batchbulk 1 2 3\nbatchbulk 1 2\n"), "stop: reading scripts : wrong batchbulk info: only 2 values");
  EXPECT_EQ(run(std::string("batchbulk") + " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n"),
            problem("batchbulk", bung));
  EXPECT_EQ(scr.nbatchbulkox, 19);
  std::string many;
  for (int k = 1; k <= 101; ++k) many += "batchbulk 1 2\n";
  EXPECT_EQ(run(many), problem("batchbulk", bung));
  EXPECT_EQ(scr.nbatchbulk, 100);
  // The batch run's empty line, then the warning.
  EXPECT_EQ(console(), "\n bulk composition is bad\n");
}

TEST_F(ScriptBatches, StopsOfBatchLines) {
  const std::string head = "which a b\nbatchxyzguess startblock\nbatchxyzguess x(a) 0.5\n";
  struct stopcase {
    std::string script;
    std::string stop;
  };
  std::string hundred, guesses = "batchxyzguess startblock\n", blocks;
  for (int k = 1; k <= 100; ++k) hundred += "batch a 1 1 1 5 600 1 1 0 0\n";
  for (int k = 1; k <= 201; ++k) guesses += "batchxyzguess x(a) 0.5\n";
  for (int k = 1; k <= 100; ++k) blocks += "batchxyzguess startblock\n";
  const stopcase cases[] = {
      {head + "batch a zz 1 1 1 5 600 1 1 0 0\n", "unrecognised phase, zz, in batch"},
      {head + "batch a 1 1 1 x 6 7\n", "insufficient info in batch (2)"},
      {head + "batch a 1 1 x 5 6 7\n", "insufficient info in batch (1)"},
      {head + "batch a -1 1 1 5 600 1 1 0 0\n", "batch with negative variance?"},
      {head + "batch a 1 0 1 5 600 1 1 0 0\n", "not enough batch PT"},
      // 20 P-T points a batch: 5 x 5 are too many, 4 x 5 fit
      {head + "batch a 1 5 5 1 2 3 4 5 1 2 3 4 5 1 1 0 0\n",
       "pg-t.txt line 4: too many P-T points in a batch : 25 (max = 20)"},
      {head + "batch a 1 4 5 1 2 3 4 1 2 3 4 5 1 1 0 0\nbatch a 1 3 7 1 2 3 1 2 3 4 5 6 7 1 1 0 0\n",
       "pg-t.txt line 5: too many P-T points in a batch : 21 (max = 20)"},
      {head + "batch a 1 1 1 5 600 1\n", "insufficient info in batch (3a)"},
      {head + "batch a 1 1 1 5 600 1 0 0 0\n", "in batch, no xyz flag"},
      {head + "batch a 1 1 1 5 600 1 2 0 0\n", "in batch, kxyz out of range"},
      {head + "batch a 1 1 1 5 600 1 1\n", "in batch, no bulk flag"},
      {head + "batch a 1 1 1 5 600 1 1 1 0 0 0\n", "in batch, pseudosection wanted but no bulk"},
      {head + "batchbulk 1 2\nbatch a 1 1 1 5 600 1 1 1 1 2 0 0\n", "in batch, bung bulk proportion"},
      {head + "batchbulk 1 2\nbatch a 1 1 1 5 600 1 1 1 0 3 c 1 0\n", "in batch, wrong number of modes set"},
      {head + "batchbulk 1 2\nbatch a 1 1 1 5 600 1 1 1 0 1 c 1 0\n", "in batch, modeset phase1 not in which"},
      {head + "batch a 1 1 1 5 600 1 1 0 3\n", "in batch, wrong number of isopleths set"},
      {head + "batch a 1 1 1 5 600 1 1 0 1 a\n", "in batch, not enough info for isopleths"},
      {head + "batch a 1 1 1 5 600 1 1 0 1 c 1 0.5\n", "in batch, wrong name for isopleths"},
      // temperatures at or below 0 K (273 apart from the C written)
      {head + "batch a 1 1 1 5 -600 1 1 0 0\n", "in batch, T of -600 is at or below -273\xA1" "C"},
      {head + "batch a 1 1 2 5 600 -273 1 1 0 0\n", "in batch, T of -273 is at or below -273\xA1" "C"},
      // an isopleth code, rounded, goes into a 16-bit field
      {head + "batch a 1 1 1 5 600 1 1 0 1 a 1e30 0.5\n",
       "in batch, isopleth code not a whole number from -32767 to 32767"},
      {head + "batch a 1 1 1 5 600 1 1 0 1 a 32767.5 0.5\n",
       "in batch, isopleth code not a whole number from -32767 to 32767"},
      // the 100th batch line, line 103 of the script, is one more than 99
      {head + hundred, "pg-t.txt line 103: too many batch lines : 100 (max = 99)"},
      // 200 guesses a block, 99 blocks: the 201st guess on line 202, the 100th block
      {guesses, "pg-t.txt line 202: too many guesses in a batchxyzguess block : 201 (max = 200)"},
      {blocks, "pg-t.txt line 100: too many batchxyzguess blocks : 100 (max = 99)"},
      {"batchxyzguess\n", "in bxyzguess, not enough info in a line (1)"},
      {"batchxyzguess x\n", "in bxyzguess, not enough info in a line (2)"},
      {"batchxyzguess startblock\nbatchxyzguess x abc\n", "in bxyzguess, no guess"},
      {"batchxyzguess startblock\nbatchxyzguess x 0.1 range 0 z\n", "in bxyzguess, range info fubar"},
      {head + "inexcess b\nwhich a b\nbatch a 1 1 1 5 600 1 1 0 0\n",
       "sorry! in-excess phases not allowed with mcpg"},
  };
  for (const stopcase& c : cases) {
    std::string got = run(c.script);
    EXPECT_NE(got.find(c.stop), std::string::npos) << c.script << " gave " << got;
    EXPECT_EQ(got.rfind("stop: ", 0), 0u) << c.script;
  }
  // A guess before the first block has nowhere to go.
  EXPECT_EQ(run("batchxyzguess x 0.5\n"), problem("batchxyzguess", bung));
  // Batch lines before the which list switch batches off for the script.
  EXPECT_EQ(run("batch a 1 1 1 5 600 1 1 0 0\nwhich a\nbatch a 1 1 1 5 600 1 1 0 0\n"), "");
  EXPECT_EQ(scr.batch, no);
  EXPECT_EQ(scr.nbatch, 1);
}

// Every word of a batch line is read or named. Without a bulk the line has
// no count of modes set; a 0 written there, as a line with a bulk has it,
// is read so when the isopleths then fill the line, or when one or two
// whole isopleths (a phase of the which line, two numbers) are followed by
// more words, which are named; and a path's batch 1
// may end with a 0 where a later batch names the phase of its zero mode.
// Any other word after the last value is named with the line, not used.
TEST_F(ScriptBatches, EveryWordOfABatchLineIsReadOrNamed) {
  const std::string head = "which a b c\nbatchbulk 1 2\nbatchxyzguess startblock\nbatchxyzguess x(a) 0.5\n";
  const std::string path4 = "which a b c\nrbi 1 1\nrbi 1 2 0\nrbi 3 4 0\nfract a 0.1 0 5 500 0.5 10 3\n"
                            "batchxyzguess startblock\nbatchxyzguess x(a) 0.5\n";
  const struct {
    std::string script;
    int niso;           // isopleths of the last batch
    const char* words;  // named as not used; "" for none
  } rows[] = {
      {head + "batch a 1 1 1 5 600 1 1 0 0 1 a 1 0.5\n", 1, ""},
      {head + "batch a 1 1 1 5 600 1 1 0 0 0\n", 0, ""},
      {head + "batch a 1 1 1 5 600 1 1 0 1 a 1 0.5\n", 1, ""},
      {head + "batch a 1 1 1 5 600 1 1 0 1 a 1 0.5 7\n", 1, "7"},
      {head + "batch a 1 1 1 5 600 1 1 0 0 1 a 1\n", 0, "1 a 1"},
      {head + "batch a 1 1 1 5 600 1 1 0 0 2 a 1 0.5\n", 0, "2 a 1 0.5"},
      {head + "batch a 1 1 1 5 600 1 1 0 0 1 a 1 0.5 9\n", 1, "9"},
      {head + "batch a 1 1 1 5 600 1 1 0 0 2 a 1 0.5 b 1 0.4 x y\n", 2, "x y"},
      {head + "batch a 1 1 1 5 600 1 1 0 0 1 z 1 0.5 9\n", 0, "1 z 1 0.5 9"},
      {head + "batch a 1 1 1 5 600 1 1 0 0 1 a x 0.5 9\n", 0, "1 a x 0.5 9"},
      {head + "batch a 1 1 1 5 600 1 1 0 0 0 x\n", 0, "0 x"},
      {head + "batch a 1 1 1 5 600 1 1 1 0 0 0 x\n", 0, "x"},
      {path4 + "batch a b 1 1 0\n", 0, ""},
      {path4 + "batch a b 1 1 0 0\n", 0, "0 0"},
      {path4 + "batch a b 1 1\nbatch a b c 1 1 c q\n", 0, "q"},
  };
  for (const auto& r : rows) {
    const std::string got = run(r.script);
    const std::string problem = std::string(r.words).empty()
                                    ? ""
                                    : "\nScript problems\n\"batch\" followed by incorrect info: \"" +
                                          std::string(r.words) + "\" not used (" + path("pg-t.txt") + " line " +
                                          std::to_string(std::count(r.script.begin(), r.script.end(), '\n')) + ")\n";
    EXPECT_EQ(got.find("stop"), std::string::npos) << r.script << got;
    EXPECT_EQ(batchrec[scr.nbatch].niso, r.niso) << r.script;
    if (problem.empty()) {
      EXPECT_EQ(got.find("Script problems"), std::string::npos) << r.script << got;
    } else {
      EXPECT_NE(got.find(problem), std::string::npos) << r.script << got;
    }
  }
  // The isopleth read: phase a, code 1, value 0.5.
  run(head + "batch a 1 1 1 5 600 1 1 0 0 1 a 1 0.5\n");
  EXPECT_EQ(batchrec[1].isophase[1], 1);
  EXPECT_EQ(batchrec[1].isocode[1], 1);
  EXPECT_EQ(batchrec[1].isovalue[1], 0.5L);
  // An isopleth that is refused says why.
  EXPECT_EQ(run(head + "batch a 1 1 1 5 600 1 1 0 0 1 zz 1 0.5\n"),
            "stop: readscripts : in batch, wrong name for isopleths: zz is not a phase of the which line");
  EXPECT_EQ(run(head + "batch a 1 1 1 5 600 1 1 0 1 a 1 x\n"),
            "stop: readscripts : in batch, wrong name for isopleths: \"x\" is not a number");
  console();
}

// A name that the which list holds only in another case: before the stop
// (or the refusal of a fract line) the which line is listed with both
// spellings; a name missing in every case lists nothing.
TEST_F(ScriptBatches, WhichNameInAnotherCaseIsListed) {
  const std::string head = "which A b\nbatchxyzguess startblock\nbatchxyzguess x(a) 0.5\n";
  const std::string listed = "\nScript problems\n\"which\" followed by incorrect info: A, written a later (case counts)\n";
  struct casecase {
    std::string script;
    std::string then;  // the stop; empty for a fract line refused
    bool whichlisted;
  };
  const casecase cases[] = {
      {head + "batch a b 1 1 1 5 600 1 1 0 0\n", "unrecognised phase, a, in batch", true},
      {head + "batchbulk 1 2\nbatch A 1 1 1 5 600 1 1 1 0 1 a 1 0\n", "in batch, modeset phase1 not in which", true},
      {head + "batch A 1 1 1 5 600 1 1 0 1 a 1 0.5\n", "in batch, wrong name for isopleths", true},
      {head + "batch A zz 1 1 1 5 600 1 1 0 0\n", "unrecognised phase, zz, in batch", false},
      {"which A b\nfract a 0.1 0 5 500 0.5 10 3\n", "", true},
      {"which A b\nfract c 0.1 0 5 500 0.5 10 3\n", "", false},
  };
  for (const casecase& c : cases) {
    const std::string got = run(c.script);
    const std::string out = contents("out.txt");
    EXPECT_EQ(out.rfind(listed, 0) == 0, c.whichlisted) << c.script << " wrote " << out;
    if (c.then.empty()) {
      EXPECT_EQ(scr.fractionation, no) << c.script;  // the fract line refused
      EXPECT_EQ(got.find("stop"), std::string::npos) << c.script;
    } else {
      EXPECT_EQ(got.rfind("stop: ", 0), 0u) << c.script;
      EXPECT_NE(got.find(" : " + c.then), std::string::npos) << c.script << " gave " << got;
    }
  }
}

TEST_F(ScriptBatches, FiltersFollowTheirBatches) {
  const std::string head = "which a\nbatchxyzguess startblock\nbatchxyzguess x(a) 0.5\n";
  const std::string batch6 = "batch a 1 2 3 5 6 400 500 600 1 1 0 0\n";
  std::string six_filters;
  for (int k = 1; k <= 6; ++k) six_filters += "filter 1 2 400 500\n";
  EXPECT_EQ(run(head + batch6 + six_filters).rfind("\nbatches\n", 0), 0u);
  EXPECT_EQ(scr.filterbatch, 1);
  const filtertype& f = batchrec[1].filters[6][1];
  EXPECT_EQ(f.code, 2);
  EXPECT_EQ(f.lo, 673.0L);  // code 2 is a temperature: 273 added
  EXPECT_EQ(run(head + batch6 + six_filters + "filter 0\n"), "stop: reading scripts : too many filter sets");
  // Each batch's points in turn: two filter lines, then one for the next batch.
  const std::string batch2 = "batch a 1 2 1 5 6 400 1 1 0 0\n";
  EXPECT_EQ(run(head + batch2 + "filter 0\nfilter 0\n" + batch2 + "filter 2 1 0 1 3 5 9\n").rfind("\nbatches\n", 0), 0u);
  EXPECT_EQ(scr.filterbatch, 2);
  EXPECT_EQ(batchrec[2].nfilter[1], 2);
  EXPECT_EQ(batchrec[2].filters[1][2].hi, 9.0L);
  EXPECT_EQ(run("filter 0\n"), "stop: reading scripts : filters not interleaved with batches");
  const std::string batch1 = "batch a 1 1 1 5 600 1 1 0 0\n";
  EXPECT_EQ(run(head + batch1 + "filter 0\n" + batch1), "stop: read scripts : flitters don't match batches");
  EXPECT_EQ(run(head + batch1 + batch1 + "filter 0\n"),
            "stop: reading scripts : filters not interleaved with batches");
  EXPECT_EQ(run(head + batch1 + "filter 31\n"),
            "stop: reading scripts : " + path("pg-t.txt") + " line 5: too many filters at a P-T point : 31 (max = 30)");
  EXPECT_EQ(run(head + batch1 + "filter 1 2 400\n"), "stop: reading scripts : wrong flitter info");
  EXPECT_EQ(run(head + batch1 + "filter x\n"), "stop: reading scripts : no flitter info");
  EXPECT_EQ(run(head + batch1 + "filter 1 1e30 0 1\n"),
            "stop: reading scripts : in flitter, code not a whole number from -32767 to 32767");
  EXPECT_EQ(run(head + batch1 + "filter 1 40000 0 1\n"),
            "stop: reading scripts : in flitter, code not a whole number from -32767 to 32767");
  // Thirty filters of three numbers each: more than the 40 values of one read.
  std::string thirty = "filter 30";
  for (int k = 1; k <= 30; ++k) thirty += " \\\n1 " + std::to_string(k) + " 100";
  EXPECT_EQ(run(head + batch1 + thirty + "\n").rfind("\nbatches\n", 0), 0u);
  EXPECT_EQ(batchrec[1].filters[1][30].lo, 30.0L);
  // Each read with filters confirms them, then the batch run's empty line.
  EXPECT_EQ(console(), "\nflittering on\n\n\n\nflittering on\n\n\n"
                       "no of batches =  2; no of filters =  2; no of mc =-1; infolevel =  1\n"
                       "\nflittering on\n\n\n");
  // A code is rounded, halves to the even one.
  for (const auto& [code, want] : {std::pair{"3.5", 4}, {"2.5", 2}, {"-0.5", 0}, {"1.6", 2}}) {
    EXPECT_EQ(run(head + batch1 + "filter 1 " + code + " 0 1\n").rfind("\nbatches\n", 0), 0u) << code;
    EXPECT_EQ(batchrec[1].filters[1][1].code, want) << code;
  }
}

// Words after the last value of a filter or mcfunc line (past its count of
// filters or terms) are named with the line and not used; the values the
// count takes stand.
TEST_F(ScriptBatches, WordsPastTheCountOfFiltersAndTermsAreNamed) {
  const std::string batch1 = "which a\nbatchxyzguess startblock\nbatchxyzguess x(a) 0.5\nbatch a 1 1 1 5 600 1 1 0 0\n";
  std::string thirty = "filter 30", twenty = "mcrange r1 1 2\nmcfunc f 1 20";
  for (int k = 1; k <= 30; ++k) thirty += " \\\n1 " + std::to_string(k) + " 100";
  for (int k = 1; k <= 20; ++k) twenty += " 1 r1";
  const struct {
    std::string script;
    int count;          // filters of the point, or terms of the function
    const char* words;  // named as not used; "" for none
  } rows[] = {
      {batch1 + "filter 2 1 0 1 3 5 9\n", 2, ""},
      {batch1 + "filter 2 1 0 1 3 5 9 7\n", 2, "7"},
      {batch1 + "filter 0 1 0 1\n", 0, "1 0 1"},
      {batch1 + thirty + " \\\n1 31 100\n", 30, "1 31 100"},
      {"mcrange r1 1 2\nmcfunc f 1 1 2 r1\n", 1, ""},
      {"mcrange r1 1 2\nmcfunc f 1 1 2 r1 3 r1\n", 1, "3 r1"},
      {twenty + " 1 r1\n", 20, "1 r1"},
  };
  for (const auto& r : rows) {
    const std::string got = run(r.script);
    const bool filter = r.script.find("filter") != std::string::npos;
    EXPECT_EQ(got.find("stop"), std::string::npos) << r.script << got;
    EXPECT_EQ(filter ? batchrec[1].nfilter[1] : mcfuncrec[1].nterm, r.count) << r.script;
    const std::string keyword = filter ? "filter" : "mcfunc";
    if (std::string(r.words).empty()) {
      EXPECT_EQ(got.find("Script problems"), std::string::npos) << r.script << got;
      continue;
    }
    // the line named is where the filter or mcfunc line starts
    const int start = filter ? 5 : 2;
    EXPECT_NE(got.find("\nScript problems\n\"" + keyword + "\"" + bung + ": \"" + r.words + "\" not used (" +
                       path("pg-t.txt") + " line " + std::to_string(start) + ")\n"),
              std::string::npos)
        << r.script << got;
  }
  console();
}

TEST_F(ScriptBatches, SelectionAndRequestsRenumberTheBatches) {
  std::string five = "which a\nbatchxyzguess startblock\nbatchxyzguess x(a) 0.5\n";
  for (int k = 1; k <= 5; ++k) five += "batch a 1 1 1 " + std::to_string(k) + " 600 1 1 0 0\n";
  EXPECT_EQ(run(five + "batchswitch 2 4\nbatchreq 2 3 4\nbatchreq 5\n").rfind("\nbatches\n", 0), 0u);
  ASSERT_EQ(scr.nbatch, 2);
  EXPECT_EQ(batchorder[1], 2);
  EXPECT_EQ(batchorder[2], 4);
  EXPECT_EQ(batchrec[2].p[1], 4.0L);  // the record moved with its batch
  ASSERT_EQ(scr.nbatchreq, 1);            // the request for batch 5 alone is dropped
  EXPECT_EQ(batchreqrec[1].n, 2);
  EXPECT_EQ(batchreqrec[1].b[2], 2);

  EXPECT_EQ(run(five + "batchreq all except 2 5\n").rfind("\nbatches\n", 0), 0u);
  ASSERT_EQ(scr.nbatchreq, 3);
  EXPECT_EQ(batchreqrec[2].b[1], 3);
  EXPECT_EQ(batchreqrec[3].n, 1);
  EXPECT_EQ(run(five + "batchswitch all except 1\n").rfind("\nbatches\n", 0), 0u);
  EXPECT_EQ(scr.nbatch, 4);
  EXPECT_EQ(batchorder[1], 2);
  EXPECT_EQ(run(five + "batchswitch 6\n"), "stop: reading scripts : batchswitch not in range");
  EXPECT_EQ(run(five + "batchreq 9\n"), "stop: reading scripts : batchreq not in range");
  EXPECT_EQ(run(five + "batchreq x\n"), "stop: reading scripts : batchreq not given an index");
  EXPECT_EQ(console(),
            "\ncaring batches\n  1  2\n\n"
            "no of batches =  2; no of filters = -1; no of mc =-1; infolevel =  1\n"
            "\ncaring batches\n  1\n  3\n  4\n\n"
            "no of batches =  5; no of filters = -1; no of mc =-1; infolevel =  1\n"
            "\nno of batches =  4; no of filters = -1; no of mc =-1; infolevel =  1\n");
}

TEST_F(ScriptBatches, FractionationBatches) {
  const std::string head =
      "which a b c\nrbi 1 1\nrbi 1 2 0\nrbi 3 4 0\nfract a 0.1 0 5 500 0.5 10 3\n"
      "batchxyzguess startblock\nbatchxyzguess x(a) 0.5\nbatch a b 1 1 extra\n";
  // batch 1 is read to its guess block: the word after it is named, not used
  EXPECT_EQ(run(head + "batch a b c 1 1 c\n"),
            "\nbatches\n 1 :      a     b       :  1    p  \n"
            "\nScript problems\n\"batch\" followed by incorrect info: \"extra\" not used (" + path("pg-t.txt") +
                " line 8)\n"
            " 2 :      a     b     c :  1    p 1\n\n");
  EXPECT_EQ(scr.pseudosection, yes);
  const batchtype& b1 = batchrec[1];
  EXPECT_EQ(b1.npresent, 2);  // the third oxide is 0 in every rbi phase
  EXPECT_EQ(b1.t[1], 773.0L);
  EXPECT_TRUE(b1.calct);  // the path steps in T
  EXPECT_TRUE(batchrec[2].odd);
  EXPECT_EQ(batchrec[2].oddpos, 3);
  EXPECT_EQ(run(head + "batch a c 1 1 b\n"), "stop: reading scripts : in batch, modeset phase not odd man out");
  EXPECT_EQ(run("which a b c d\nfract a 0.1 0 5 500 0.5 10 3\nbatchxyzguess startblock\n"
                "batch a 1 1 x y\nbatch a c d 1 1 c\n"),
            "stop: reading scripts : duff in 2nd or later batch for fract");
  // A cooling path steps in T too; with dT 0 the path steps in P.
  EXPECT_EQ(run(head + "fract a 0.1 0 5 500 -0.5 -10 3\nbatch a b 1 1 b\n").find("stop"), std::string::npos);
  EXPECT_TRUE(batchrec[2].calct);
  EXPECT_EQ(run(head + "fract a 0.1 0 5 500 -0.5 0 3\nbatch a b 1 1 b\n").find("stop"), std::string::npos);
  EXPECT_FALSE(batchrec[2].calct);
}

TEST_F(ScriptBatches, ShortPathBatchLinesAreReadAndShortLinesNamed) {
  // A path's batch needs only its phases, variance, guess block and, from
  // the second batch on, the phase of the zero mode: four words or fewer
  // for a rock of two phases. A line too short for its form is named under
  // Script problems and ignored, the last batch listed again.
  const std::string rbi = "which a b c\nrbi 1 1\nrbi 1 2 0\nrbi 3 4 0\n";
  const std::string head = rbi + "fract a 0.1 0 5 500 0.5 10 3\nbatchxyzguess startblock\nbatchxyzguess x(a) 0.5\n";
  EXPECT_EQ(run(head + "batch a b 3 1\nbatch a b c 1 1 c\n"),
            "\nbatches\n 1 :      a     b       :  1    p  \n 2 :      a     b     c :  1    p 1\n");
  ASSERT_EQ(scr.nbatch, 2);
  EXPECT_TRUE(batchrec[1].in[1] && batchrec[1].in[2] && !batchrec[1].in[3]);
  EXPECT_EQ(batchrec[1].variance, 3);
  EXPECT_EQ(batchrec[1].kxyz, 1);
  EXPECT_EQ(batchrec[1].nmodes, 0);
  EXPECT_EQ(batchrec[2].modephase1, 3);
  // A later batch of one phase and its zero mode: four words.
  EXPECT_EQ(run(head + "batch a b 3 1\nbatch a 1 1 a\n").find("Script problems"), std::string::npos);
  ASSERT_EQ(scr.nbatch, 2);
  EXPECT_EQ(batchrec[2].modephase1, 1);
  EXPECT_EQ(batchrec[2].variance, 1);

  const std::string plainhead = "which a b c\nbatchxyzguess startblock\nbatchxyzguess x(a) 0.5\n";
  const std::string one = "\nbatches\n 1 :      a     b       :  1    p  \n";
  const std::string path1 = "too short for a path's batch 1 (phases, variance, guess block)";
  const std::string later = "too short for a path's later batch (phases, variance, guess block, the phase of the zero mode)";
  const std::string plain =
      "too short for a batch (phases, variance, nP, nT, the P and T values, code, guess block, bulk code, isopleths)";
  const struct {
    std::string script, out;
  } rows[] = {
      {head + "batch a b 3\n", problem("batch", bung + ": \"a b 3\" " + path1)},
      {head + "batch 2 1\n", problem("batch", bung + ": \"2 1\" " + path1)},
      {head + "batch a b 3 1\nbatch a b c 1\n", one + one + problem("batch", bung + ": \"a b c 1\" " + later)},
      {head + "batch a b 3 1\nbatch a b 1 1\n", one + one + problem("batch", bung + ": \"a b 1 1\" " + later)},
      // no fract line: the plain form
      {plainhead + "batch a b 1 1\n", problem("batch", bung + ": \"a b 1 1\" " + plain)},
      {plainhead + "batch a\n", problem("batch", bung + ": \"a\" " + plain)},
      // after fract no, a line of three whole numbers is a plain one
      {rbi + "fract no a 0.1 0 5 500 0.5 10 3\n" + plainhead + "batch a 1 1 1\n",
       problem("batch", bung + ": \"a 1 1 1\" " + plain)},
  };
  for (const auto& w : rows) {
    SCOPED_TRACE(w.script);
    EXPECT_EQ(run(w.script), w.out);
    EXPECT_EQ(scr.nbatch, 1);  // the line is not a batch; without one the rules make batch 1
  }
}

TEST_F(ScriptBatches, RbiLinesShortOfBatch1StopThePath) {
  // The rbi lines give the path's rock one phase a line in batch 1's order;
  // fewer phases than batch 1 holds stop where the script is read. With the
  // extraction switch the last rbi phase leaves the rock first but still
  // counts as given.
  const std::string guess = "batchxyzguess startblock\nbatchxyzguess x(a) 0.5\n";
  const std::string two = "which a b c\nrbi 1 1\nrbi 1 2 0\nrbi 3 4 0\n";
  EXPECT_EQ(run(two + "fract c 0.1 0 5 500 0.5 10 3\n" + guess + "batch a b c 2 1\n"),
            "stop: read scripts : the rbi lines give 2 phases, batch 1 holds 3 (a b c): one proportion and one "
            "composition line for each, in that order");
  EXPECT_EQ(run(two + "fract b 0.1 1 5 500 0.5 10 3\n" + guess + "batch a b 2 1\n").find("stop"), std::string::npos);
  EXPECT_EQ(scr.nrbiprop, 1);
  EXPECT_EQ(run(two + "fract b 0.1 0 5 500 0.5 10 3\n" + guess + "batch a b 2 1\n").find("stop"), std::string::npos);
}

TEST_F(ScriptBatches, BatchesAfterAFailedFractLine) {
  // A path's batch lines after a fract line that failed (a value refused,
  // too few values, a phase not on the which line) are read in the path's
  // form, so that none is blamed; the run stops after the last line,
  // naming the fract line, and no path or plain batch run is left to run.
  const std::string rbi = "which a b c\nrbi 1 1\nrbi 1 2 0\nrbi 3 4 0\n";
  const std::string batches = "batchxyzguess startblock\nbatchxyzguess x(a) 0.5\nbatch a b 1 1 x\nbatch a b c 1 1 c\n";
  const std::string stop = "stop: read scripts : batch lines of a fractionation path, but the fract line failed";
  for (const char* fract : {"fract a 5 0 5 500 0.5 10 3", "fract a 0.1 0 5 500 0.5 10 32768",
                            "fract a 0.1 0 5 500 0.5 10 -1", "fract a 0.1 0 5 500", "fract z 0.1 0 5 500 0.5 10 3",
                            "fract"}) {
    EXPECT_EQ(run(rbi + fract + "\n" + batches), stop) << fract;
    EXPECT_EQ(scr.nbatch, 2) << fract;
    EXPECT_EQ(batchrec[2].modephase1, 3) << fract;  // c, read as the phase of the zero mode
  }
  const std::string refusal = problem("fract", bung + ": porosity 5 not from 0 to below 1");
  // Without batch lines the run goes on without a path.
  EXPECT_EQ(run(rbi + "fract a 5 0 5 500 0.5 10 3\n"), refusal);
  EXPECT_EQ(scr.fractionation, no);
  // Plain batch lines before the fract line, and a fract line switched off
  // with "no" before plain batch lines, keep the plain form.
  const std::string plain = "batchxyzguess startblock\nbatchxyzguess x(a) 0.5\nbatch a b 1 1 1 5 500 1 1 0 0\n";
  const std::string out = run(rbi + plain + "fract a 5 0 5 500 0.5 10 3\n");
  EXPECT_NE(out.find(refusal), std::string::npos) << out;
  EXPECT_EQ(out.find("stop"), std::string::npos) << out;
  EXPECT_EQ(batchrec[1].t[1], 773.0L);
  EXPECT_EQ(run(rbi + "fract no a 0.1 0 5 500 0.5 10 3\n" + plain).find("stop"), std::string::npos);
  EXPECT_EQ(scr.nbatch, 1);
  // A later good fract line runs the path of the batch lines read before it.
  EXPECT_EQ(run(rbi + "fract a 5 0 5 500 0.5 10 3\n" + batches + "fract a 0.1 0 5 500 0.5 10 3\n")
                .find("stop"),
            std::string::npos);
  EXPECT_EQ(scr.fractionation, yes);
}

TEST_F(ScriptBatches, PathBatchesAfterASwitchedOffFractLine) {
  // After fract no or fract ask, a batch line without the three whole
  // numbers that a plain batch begins with was written for a path: it is
  // read as a path's batch, never blamed, and the run stops after the last
  // line naming the switch. Plain batch lines keep the plain form.
  const std::string rbi = "which a b c\nrbi 1 1\nrbi 1 2 0\nrbi 3 4 0\n";
  const std::string guess = "batchxyzguess startblock\nbatchxyzguess x(a) 0.5\n";
  const std::string path = guess + "batch a b 1 1 x\nbatch a b c 1 1 c\n";
  const std::string plain = guess + "batch a b 1 1 1 5 500 1 1 0 0\n";
  for (const char* sw : {"no", "ask"}) {
    SCOPED_TRACE(sw);
    const std::string fract = "fract " + std::string(sw) + " a 0.1 0 5 500 0.5 10 3\n";
    EXPECT_EQ(run(rbi + fract + path), "stop: read scripts : batch lines of a fractionation path, but the fract line says " +
                                           std::string(sw) + " (fract yes runs a path)");
    EXPECT_EQ(scr.nbatch, 2);
    EXPECT_EQ(batchrec[2].modephase1, 3);  // c, read as the phase of the zero mode
    EXPECT_EQ(run(rbi + fract + plain).find("stop"), std::string::npos);
    EXPECT_EQ(batchrec[1].np, 1);
    EXPECT_EQ(batchrec[1].t[1], 773.0L);
    // A later fract yes line runs the path.
    EXPECT_EQ(run(rbi + fract + path + "fract a 0.1 0 5 500 0.5 10 3\n").find("stop"), std::string::npos);
    EXPECT_EQ(scr.fractionation, yes);
  }
  // A fract ask line that failed names its switch all the same.
  EXPECT_EQ(run(rbi + "fract ask a 0.1\n" + path),
            "stop: read scripts : batch lines of a fractionation path, but the fract line says ask (fract yes runs a path)");
}

TEST_F(ScriptMonteCarlo, ParametersRangesAndFunctions) {
  const std::string out = run(
      "samecoding g g2\n"
      "mcrange r1 1 2\n"
      "mcrange r2 3 4\n"
      "mcfunc W(x,y)a 3 2 2 r1 -1 r2\n"
      "mc g W(x,y)a f\n"
      "mc h W(x,y)b =r2\n"
      "mc k DQF(q)c 2 0.5\n"
      "mcit 10 4\n");
  // The function's value: 3 + 2 x 1 - 1 x 3 = 2 (first values of its ranges).
  EXPECT_EQ(out,
            "\nmc info\n"
            " 1  g      W(x,y)          2.000:         1 1 f 1\n"
            " 2  h      W(x,y)          3.000:         1 2 r r2\n"
            " 3  k      DQF(q)          2.000   0.500: 3 3\n");
  EXPECT_EQ(mcrec[1].nphname, 2);
  EXPECT_EQ(mcrec[1].phname[2], "g2");
  EXPECT_EQ(mcrec[1].link, -1);
  EXPECT_EQ(mcrec[1].mode, -2);
  EXPECT_EQ(mcrec[2].link, 2);
  EXPECT_EQ(mcrec[3].dqf[3], 2.0L);
  EXPECT_EQ(scr.mcitmax, 10.0L);
  EXPECT_EQ(nmcwant, 4);

  // The count of results wanted is rounded (halves to the even one) and must
  // then lie from 1 to 32767, and at least one iteration is asked for; any
  // other is a script problem and the line is dropped (1 iteration of 1). A
  // count below 1 is named by its word.
  const std::string below = bung + ": ";
  const struct {
    const char* line;
    std::string why;  // "" when the line holds, else the problem's text
    int16 count;
    real mcitmax;
  } counts[] = {
      {"mcit 2 1\n", "", 1, 2},
      {"mcit 2 32767\n", "", 32767, 2},
      {"mcit 2 32768\n", bung, 1, 1},
      {"mcit 2 1e30\n", bung, 1, 1},
      {"mcit 2 2.5\n", "", 2, 2},
      {"mcit 2 3.5\n", "", 4, 2},
      {"mcit 2 0.6\n", "", 1, 2},
      {"mcit 2 32767.4\n", "", 32767, 2},
      {"mcit 2 32767.5\n", bung, 1, 1},
      {"mcit 2 2.51\n", "", 3, 2},
      {"mcit 2 0\n", below + "results 0 below 1", 1, 1},
      {"mcit 2 0.5\n", below + "results 0.5 below 1", 1, 1},  // rounds to 0
      {"mcit 2 -0.4\n", below + "results -0.4 below 1", 1, 1},
      {"mcit 2 -1\n", below + "results -1 below 1", 1, 1},
      {"mcit 2 -2147483648\n", below + "results -2147483648 below 1", 1, 1},
      {"mcit 1 1\n", "", 1, 1},
      {"mcit 1.5 1\n", "", 1, 1.5L},
      {"mcit 0 1\n", below + "iterations 0 below 1", 1, 1},
      {"mcit 0.999 1\n", below + "iterations 0.999 below 1", 1, 1},
      {"mcit -1 1\n", below + "iterations -1 below 1", 1, 1},
      {"mcit 0 0\n", below + "iterations 0 below 1\n\"mcit\"" + below + "results 0 below 1", 1, 1},
  };
  for (const auto& c : counts) {
    EXPECT_EQ(run(c.line), c.why.empty() ? "" : problem("mcit", c.why)) << c.line;
    EXPECT_EQ(nmcwant, c.count) << c.line;
    EXPECT_EQ(scr.mcitmax, c.mcitmax) << c.line;
  }

  // The iteration count, once the whole script is read: where no result is
  // counted (results count only in a batch run at infolevel 0 or with
  // mcdebug) a Monte Carlo run does every iteration asked for, so a count
  // beyond the counter's 327,679,999 is a problem and the default holds.
  const std::string batchrun = "which a\nbatchxyzguess startblock\nbatchxyzguess x(a) 0.5\n"
                               "batch a 1 1 1 5 600 1 1 0 0\nmc a W(x,y)a 1 2\n";
  const struct {
    std::string script;
    bool ok;
    real mcitmax;
  } iterations[] = {
      {batchrun + "mcit 327679999 2\n", true, 327679999},
      {batchrun + "mcit 327679999.2 2\n", false, 1},  // 327,680,000 iterations
      {batchrun + "mcit 1e30 2\ninfolevel 2\n", false, 1},
      {"infolevel 0\nmcit 1e30 2\n" + batchrun, true, 1e30L},
      {batchrun + "mcit 1e30 2\ninfolevel 0\n", true, 1e30L},
      {batchrun + "mcit 1e30 2\nmcdebug\n", true, 5},
      // no batch: no result is listed at any level
      {"infolevel 0\nmcit 1e30 2\nmc a W(x,y)a 1 2\n", false, 1},
      // no mc line: the count is not used
      {"which a\nbatchxyzguess startblock\nbatchxyzguess x(a) 0.5\nbatch a 1 1 1 5 600 1 1 0 0\nmcit 1e30 2\n",
       true, 1e30L},
  };
  for (const auto& c : iterations) {
    const std::string report = run(c.script);
    EXPECT_EQ(report.find("Script problems\n\"mcit\" followed by incorrect info\n\n") != std::string::npos, !c.ok)
        << c.script << report;
    EXPECT_EQ(scr.mcitmax, c.mcitmax) << c.script;
    EXPECT_EQ(nmcwant, c.ok ? (c.mcitmax == 5 ? 3 : 2) : 1) << c.script;
  }
  console();

  struct stopcase {
    std::string script;
    std::string stop;
  };
  // A word that is no parameter is named with its line and the rule.
  const std::string line1 = path("pg-t.txt") + " line 1: ";
  const std::string rule = ": a parameter is W(..), a(..) or DQF(..) followed by its term a, b or c";
  const stopcase cases[] = {
      {"mc g W(x,y) 1 2\n", line1 + "mc g W(x,y): \"W(x,y)\" is not a parameter of g" + rule},
      {"mc g W(x,y)d 1 2\n", line1 + "mc g W(x,y)d: \"W(x,y)d\" is not a parameter of g" + rule},
      {"mc g Q(x,y)a 1 2\n", line1 + "mc g Q(x,y)a: \"Q(x,y)a\" is not a parameter of g" + rule},
      {"mc g W(x,ya 1 2\n", line1 + "mc g W(x,ya: \"W(x,ya\" is not a parameter of g" + rule},
      {"mc g x 1 2\n", line1 + "mc g x: \"x\" is not a parameter of g" + rule},
      {"samecoding g g2\nmc g a()b 1 2\n",
       path("pg-t.txt") + " line 2: mc g a()b: \"a()b\" is not a parameter of g" + rule},
      {"mc g W(x)a 1\n", "in mc, not enough info"},
      {"mc g W(x)a f\n", "in mc, no mcfunc"},
      {"mcrange r1 1 2\nmc g W(x)a =zz\n", "in mc, no match with mcrange"},
      {"mc g W(x)a <1\n", "in mc, >/< not currently implemented"},
      {"mc g W(x)a ?1\n", "in mc, bad range info"},
      {"mcfunc f 1 1 2 rr\n", "wrong mcfunc info (3)"},
      {"mcit 1 x\n", "wrong mcit info: \"x\" is not a number"},
      {"mccorr g W(x,y) h W(x,y)a 0.5\n",
       line1 + "mccorr g W(x,y) h W(x,y)a: \"W(x,y)\" is not a parameter of g" + rule},
      {"mccorr g W(x)a h W(x,ya 0.5\n", line1 + "mccorr g W(x)a h W(x,ya: \"W(x,ya\" is not a parameter of h" + rule},
      // the correlation written where the second parameter stands
      {"mccorr g W(x,y)a h 0.5\n", line1 + "mccorr g W(x,y)a h 0.5: \"0.5\" is not a parameter of h" + rule},
  };
  for (const stopcase& c : cases)
    EXPECT_EQ(run(c.script), "stop: reading scripts : " + c.stop) << c.script;
  // 21 terms, one more than a line holds; 1e10 terms are too many too, not
  // a number too large to round, named as written.
  const std::string line2 = "stop: reading scripts : " + path("pg-t.txt") + " line 2: too many terms in an mcfunc line : ";
  EXPECT_EQ(run("mcrange r1 1 2\nmcfunc f 1 21 1 r1\n"), line2 + "21 (max = 20)");
  EXPECT_EQ(run("mcrange r1 1 2\nmcfunc f 1 1e10 1 r1\n"), line2 + "1e10 (max = 20)");
}

// The restart block that a Monte Carlo run writes in its log (the case
// mc_batch_restart) pasted in place of the first block of guesses of the
// run's script: the script reader takes it without a problem, and batch 1
// starts from the solved values of that run.
TEST_F(ScriptMonteCarlo, RestartBlockOfTheLogReadsBack) {
  std::ifstream saved(std::string(PG_CASES_DIR) + "/mc_batch_restart/expect/files/pg-log.txt", std::ios::binary);
  ASSERT_TRUE(saved.good());
  std::string line, block;
  int rules = 0;
  while (rules < 4 && std::getline(saved, line)) {
    if (line.rfind("% ------", 0) == 0) ++rules;
    if (rules > 0) block += line + "\n";
  }
  ASSERT_EQ(rules, 4);
  EXPECT_NE(block.find("% at P = 8.0, T = 600, for: ss pa\n"), std::string::npos) << block;
  const std::string out = run(
      "which pa ss pb\n"
      "mcit 1 2\n"
      "mc ss W(mo,mf)a 2.5 3\n" +
      block +
      "batchxyzguess startblock\n"
      "batchxyzguess y(ss) 0.45\n"
      "batchxyzguess z(ss) 0.007\n"
      "batch ss pa 2 1 1 8 600 1 1 0 0\n"
      "batch ss pb 2 1 1 10 700 1 2 0 0\n");
  console();  // the report of a failure below reaches the terminal
  EXPECT_EQ(out.find("Script problems"), std::string::npos) << out;
  ASSERT_EQ(scr.nbxyzguess, 2);
  ASSERT_EQ(bxyzguess[1].n, 2);
  EXPECT_EQ(bxyzguess[1].name[1], "y(ss)");
  // read by the program's own decimal conversion, equal to the last bits or so
  EXPECT_NEAR(bxyzguess[1].val[1], 0.267285L, 1e-15L);
  EXPECT_EQ(bxyzguess[1].name[2], "z(ss)");
  EXPECT_NEAR(bxyzguess[1].val[2], 0.00184821L, 1e-17L);
  EXPECT_EQ(batchrec[1].kxyz, 1);  // batch 1 takes the pasted block
}

TEST_F(ScriptMonteCarlo, Correlations) {
  EXPECT_EQ(run("mccorr r1 r2 0.5\n"), "");
  EXPECT_TRUE(scr.mccorron);
  EXPECT_FALSE(mccorrrec[1].pair);
  EXPECT_EQ(run("samecoding g g2\nmccorr g W(x,y)a h DQF(q)b -0.3\n"), "");
  EXPECT_TRUE(mccorrrec[1].pair);
  EXPECT_EQ(mccorrrec[1].side[2].kind, 3);
  EXPECT_EQ(mccorrrec[1].side[2].term, 2);
  // a correlation that is no number is named with its line
  EXPECT_EQ(run("mccorr r1 r2 0.5\nmccorr g W(x,y)a h W(x,y)b zz\nmccorr r1 r2 0.5\n"),
            problem("mccorr", bung + ": \"zz\" is not a number (" + path("pg-t.txt") + " line 2)"));
  EXPECT_EQ(scr.nmccorr, 1);  // the failed line dropped the first; the third starts again
  EXPECT_EQ(console(),
            "\nmc correlations\n"
            " 1     0.500 :      r1  0  0  0\n" + std::string(15, ' ') + "     r2  0  0  0\n"
            "\nmc correlations\n"
            " 1    -0.300 :       g  1  0  1     and also      g2\n" + std::string(15, ' ') +
            "      h  3  0  2\n"
            "\nmc correlations\n"
            " 1     0.500 :      r1  0  0  0\n" + std::string(15, ' ') + "     r2  0  0  0\n"
            "mccorr input attempted and failed\n"
            "\nmc correlations\n"
            " 1     0.500 :      r1  0  0  0\n" + std::string(15, ' ') + "     r2  0  0  0\n");
}

// A quantity correlated with itself (a parameter, a samecoding group by its
// first name, an mcrange line) is named with its line and not used: the
// correlations before and after it stand.
TEST_F(ScriptMonteCarlo, CorrelationWithItselfNotUsed) {
  const std::string self = " correlated with itself, not used (" + path("pg-t.txt") + " line ";
  EXPECT_EQ(run("samecoding g g2\nmccorr r1 r2 0.5\nmccorr g W(x,y)a g W(x,y)a 0.6\nmccorr r2 r2 0.1\n"
                "mccorr g W(x,y)b g W(x,y)a 0.2\nmccorr g DQF(x)a h DQF(x)a 0.3\n"),
            "\nScript problems\n\"mccorr\"" + bung + ": g W(x,y)a" + self + "3)\n\"mccorr\"" + bung + ": r2" + self +
                "4)\n\n");
  ASSERT_EQ(scr.nmccorr, 3);
  EXPECT_EQ(mccorrrec[1].side[2].phname[1], "r2");
  EXPECT_EQ(mccorrrec[2].side[1].term, 2);
  EXPECT_EQ(mccorrrec[2].corr, 0.2L);
  EXPECT_EQ(mccorrrec[3].side[2].phname[1], "h");
  EXPECT_TRUE(scr.mccorron);
  // the one line of the script: no correlation is left
  EXPECT_EQ(run("mccorr ol W(fo,fa)a ol W(fo,fa)a 0.6\n"), problem("mccorr", bung + ": ol W(fo,fa)a" + self + "1)"));
  EXPECT_EQ(scr.nmccorr, 0);
  console();
}

// A correlation lies from -1 to 1, both ends taken; a value beyond is named
// with its line under Script problems, and the correlations are dropped as
// for a word.
TEST_F(ScriptMonteCarlo, CorrelationsBeyondOneRefused) {
  for (const char* corr : {"1", "-1", "0.99999"}) {
    EXPECT_EQ(run(std::string("mccorr r1 r2 0.5\nmccorr r1 r3 ") + corr + "\n"), "") << corr;
    EXPECT_EQ(scr.nmccorr, 2) << corr;
  }
  // no number, or none where the pair's correlation stands
  EXPECT_EQ(run("mccorr r1 r2 0.5\nmccorr g W(x,y)a h W(x,y)b 1e70\n"),
            problem("mccorr", bung + ": \"1e70\" is not a number (" + path("pg-t.txt") + " line 2)"));
  EXPECT_EQ(scr.nmccorr, 0);
  EXPECT_EQ(run("mccorr r1 r2 abc\n"),
            problem("mccorr", bung + ": \"abc\" is not a number (" + path("pg-t.txt") + " line 1)"));
  EXPECT_EQ(scr.nmccorr, 0);
  EXPECT_EQ(run("mccorr g W(x,y)a h W(x,y)b\n"),
            problem("mccorr", bung + ": no correlation (" + path("pg-t.txt") + " line 1)"));
  EXPECT_EQ(scr.nmccorr, 0);
  for (const char* corr : {"1.5", "-1.0001", "1e30"}) {
    EXPECT_EQ(run(std::string("mccorr r1 r2 0.5\nmccorr r1 r3 ") + corr + "\n"),
              problem("mccorr", bung + ": correlation " + corr + " not from -1 to 1 (" + path("pg-t.txt") + " line 2)"))
        << corr;
    EXPECT_EQ(scr.nmccorr, 0) << corr;
  }
  console();
}

// 100 lines of each Monte Carlo list: the 101st stops, naming its line.
TEST_F(ScriptMonteCarlo, ListsOfMoreThanAHundredLines) {
  const struct {
    const char* head;  // a line the list needs before it
    const char* line;
    const char* what;
  } rows[] = {{"", "mc g W(x)a 1 2\n", "mc lines"},
              {"", "mcrange r1 1 2\n", "mcrange lines"},
              {"mcrange r1 1 2\n", "mcfunc f 1 1 1 r1\n", "mcfunc lines"},
              {"", "mccorr r1 r2 0.5\n", "mccorr lines"}};
  for (const auto& r : rows) {
    std::string lines = r.head;
    for (int k = 1; k <= 100; ++k) lines += r.line;
    const int n = r.head[0] == 0 ? 100 : 101;  // lines so far
    EXPECT_EQ(run(lines).find("stop"), std::string::npos) << r.what;
    EXPECT_EQ(run(lines + r.line), "stop: reading scripts : " + path("pg-t.txt") + " line " + std::to_string(n + 1) +
                                       ": too many " + r.what + " : 101 (max = 100)");
  }
  console();
}

// Normal draws hold the mcrange lines and the mc lines with a range of their
// own in one table of 100 quantities: the line that brings the 101st, in the
// order of the script, is named with the count of them all. Uniform draws
// and mc lines that follow a range hold no place in it.
TEST_F(ScriptMonteCarlo, NormalDrawsHoldAHundredQuantities) {
  auto many = [](int n, const std::string& line) {
    std::string s;
    for (int k = 1; k <= n; ++k) s += line;
    return s;
  };
  const std::string range = "mcrange r1 1 2\n", own = "mc g W(x,y)a 1 2\n", linked = "mc g W(x,y)b =r1\n";
  const struct {
    std::string script;
    int line;   // the line named; 0: no stop
    int count;  // the quantities named
  } rows[] = {
      {"gaussmc\n" + many(100, range) + own, 102, 101},
      {"gaussmc\n" + many(50, range) + many(50, own), 0, 0},
      {many(41, own) + many(60, range) + many(7, own) + "mccorr r1 r1 0.5\n", 101, 108},
      {many(100, range) + own, 0, 0},
      {"gaussmc\n" + many(100, range) + many(5, linked), 0, 0},
      {"gaussmc no\n" + many(100, range) + many(100, own), 0, 0},
  };
  for (const auto& r : rows) {
    const std::string got = run(r.script);
    if (r.line == 0) {
      EXPECT_EQ(got.find("stop"), std::string::npos) << got;
      continue;
    }
    EXPECT_EQ(got, "stop: reading scripts : " + path("pg-t.txt") + " line " + std::to_string(r.line) +
                       ": too many normally drawn quantities (mcrange lines and mc lines with a range of their "
                       "own) : " +
                       std::to_string(r.count) + " (max = 100)");
  }
  console();
}

}  // namespace
}  // namespace pg
