// Script counts and codes that are rounded (the mcit count of results, filter
// codes, batch isopleth codes, fract steps): a run of a case's script with
// a half in one line is, byte for byte, the run of the same script with the
// whole number that the half rounds to (halves to the even one): exit
// status, console, standard error and every file the run leaves, time stamps
// masked. A text of each run's own says that the line did what the number
// asks, so that two runs that both went wrong cannot pass. Values whose
// rounding lies outside the field are refused as before.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive.hpp"

namespace {

using namespace e2e;

using run = leftby;

using edit = std::pair<std::string, std::string>;  // a line of a script and its replacement

// The Monte Carlo draws come from a generator seeded by the clock: half-widths
// of 0 hold every iteration of mc_batch_lists at its base values, so that
// two runs of more than one iteration can be compared.
const std::vector<edit> steady = {{"mcrange r1 1.0 2", "mcrange r1 1.0 0"},
                                  {"mc ss W(mo,mf)a 2.5 3", "mc ss W(mo,mf)a 2.5 0"},
                                  {"mc ss W(mf,sq)b 0.001 0.002", "mc ss W(mf,sq)b 0.001 0"}};

// The case's own files and shared fixtures in a fresh folder, lines of its
// script replaced (for mc_batch_lists, its ranges too: `steady`), run with
// the case's answers.
run runcase(const std::string& name, const std::string& script, std::vector<edit> edits) {
  const fs::path cased = fs::path(PG_CASES_DIR) / name;
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(cased / "files"))
    files[e.path().filename().string()] = readfile(e.path());
  std::string& text = files.at(script);
  if (name == "mc_batch_lists") edits.insert(edits.end(), steady.begin(), steady.end());
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from + "\n");
    EXPECT_TRUE(at != std::string::npos && (at == 0 || text[at - 1] == '\n')) << name << ": no line " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  const std::vector<std::string> shared = sharedfixtures(cased);
  const fs::path dir = freshfolder(shared, files);
  const outcome o = runprogram(dir, readfile(cased / "stdin"), "", 0, [] {});
  run r{o.status, mask(o.out), mask(o.err), {}};
  for (const std::string& f : shared) files[fs::path(f).filename().string()];
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string f = e.path().filename().string();
    if (files.count(f) == 0) r.files[f] = mask(readfile(e.path()));
  }
  fs::remove_all(dir);
  return r;
}

// Whether `text` shows `pattern` from `from` on: its pieces in order, "@@"
// between two standing for any text, "@~" for any text within one line;
// `oneline`: the first piece on the line where `from` stands.
bool shownin(const std::string& text, const std::string& pattern, std::size_t from = 0, bool oneline = false) {
  const std::size_t next = std::min(pattern.find("@@"), pattern.find("@~"));
  const std::string piece = pattern.substr(0, next);
  for (std::size_t at = text.find(piece, from); at != std::string::npos; at = text.find(piece, at + 1)) {
    if (oneline && text.find('\n', from) < at) return false;
    if (next == std::string::npos) return true;
    if (shownin(text, pattern.substr(next + 2), at + piece.size(), pattern[next + 1] == '~')) return true;
  }
  return false;
}

struct rounded {
  const char *casename, *script, *line;  // the case and the line of its script replaced
  const char *half, *whole;              // by a line with a half, and with its whole number
  const char *file, *shows;              // a text of the run (see shownin), "" the console
  const char* lacks;                     // a text of the console that is not there, or ""
};

// From the runs of mc_batch_lists (a Monte Carlo run of two batches, held at
// its base values, whose every iteration is a success), batch_two (two batches, the first with
// ss and pa at 8 kbar and 600 C) and fract_path (a fractionation path of two
// steps from 600 C that reaches step 1).
const rounded table[] = {
    // mcit: the count of results wanted; the run stops when it has them.
    {"mc_batch_lists", "pg-c.txt", "mcit 1 2", "mcit 10 2.5", "mcit 10 2", "",  //
     "\n2 successes in 2 runs.\n", ""},
    {"mc_batch_lists", "pg-c.txt", "mcit 1 2", "mcit 10 3.5", "mcit 10 4", "",  //
     "\n4 successes in 4 runs.\n", ""},
    // filter: code 4 is the second composition variable, z(ss); code 2 is T,
    // its ends in C on the drawing-program file.
    {"mc_batch_lists", "pg-c.txt", "filter 1 3 0.40 0.50", "filter 1 3.5 0.004 0.006", "filter 1 4 0.004 0.006",
     "pg-c-px.txt", "{ (* 2 *) { {4, 0.0040, 0.0060} }}};\n", ""},
    {"mc_batch_lists", "pg-c.txt", "filter 1 3 0.40 0.50", "filter 1 2.5 650 750", "filter 1 2 650 750",
     "pg-c-px.txt", "{ (* 2 *) { {2, 650, 750} }}};\n", ""},
    // An isopleth of code 2 holds z(ss) at 0.002: the batch is one isopleth
    // ("i 1"), T is calculated at 8 kbar and z(ss) in its row is 0.002.
    {"batch_two", "pg-c.txt", "batch ss pa 2 1 1 8 600 1 1 0 0", "batch ss pa 2 1 1 8 600 1 1 0 1 ss 2.5 0.002",
     "batch ss pa 2 1 1 8 600 1 1 0 1 ss 2 0.002", "",
     "\n 1 :     pa    ss       :  1        i 1\n@@\n  8.0000 @~ 0.002\n<== 2 ", ""},
    // fract: the echo gives the number of steps; with two the path ends at
    // step 1, with four it goes on to step 2 (in steps of 2 K, where pa is
    // not used up as it is by 620 C).
    {"fract_path", "pg-f.txt", "fract pa 0.05 0 10 600 0 20 2", "fract pa 0.05 0 10 600 0 20 2.5",
     "fract pa 0.05 0 10 600 0 20 2", "", "\nfractionation info: @~pa @~0.0500 @~ 20.00       2\n", "<== step 2 "},
    {"fract_path", "pg-f.txt", "fract pa 0.05 0 10 600 0 20 2", "fract pa 0.05 0 10 600 0 2 3.5",
     "fract pa 0.05 0 10 600 0 2 4", "",
     "\nfractionation info: @~pa @~0.0500 @~  2.00       4\n@@\n<== step 2 ", "runs out"},
};

TEST(ScriptRounding, AHalfRunsAsTheEvenWholeNumber) {
  for (const rounded& w : table) {
    SCOPED_TRACE(std::string(w.half) + " as " + w.whole);
    const run half = runcase(w.casename, w.script, {{w.line, w.half}});
    const run whole = runcase(w.casename, w.script, {{w.line, w.whole}});
    EXPECT_EQ(half.status, 0) << half.out << half.err;
    EXPECT_EQ(half.status, whole.status);
    EXPECT_EQ(half.out, whole.out);
    EXPECT_EQ(half.err, whole.err);
    EXPECT_EQ(half.files, whole.files);
    EXPECT_EQ(half.files.size(), 5u);  // the four output files and the log
    const std::string& shown = *w.file != 0 ? half.files.at(w.file) : half.out;
    EXPECT_TRUE(shownin(shown, w.shows)) << w.shows << "\n" << shown;
    EXPECT_EQ(half.out.find("Script problems"), std::string::npos);
    if (*w.lacks != 0) {
      EXPECT_EQ(half.out.find(w.lacks), std::string::npos) << w.lacks;
    }
  }
}

TEST(ScriptRounding, OutsideTheFieldAfterRoundingIsRefused) {
  // A count of results that does not fit its field, before or after
  // rounding, is a script problem, and the line leaves mcit at its defaults:
  // from the banner on, the console is that of "mcit 1 1" (one iteration for
  // one result), and so are the lists on the drawing-program file.
  const run one = runcase("mc_batch_lists", "pg-c.txt", {{"mcit 1 2", "mcit 1 1"}});
  const auto calculation = [](const std::string& out) {
    const std::size_t at = out.find("\nPARAGENIUM running at");
    return at == std::string::npos ? std::string() : out.substr(at);
  };
  EXPECT_NE(one.out.find("\n1 successes in 1 runs.\n"), std::string::npos);
  for (const char* mcit : {"mcit 10 1e30", "mcit 10 32767.5"}) {
    SCOPED_TRACE(mcit);
    const run r = runcase("mc_batch_lists", "pg-c.txt", {{"mcit 1 2", mcit}});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\nScript problems\n\"mcit\" followed by incorrect info\n"), std::string::npos);
    EXPECT_EQ(calculation(r.out), calculation(one.out));
    EXPECT_EQ(r.files.at("pg-c-px.txt"), one.files.at("pg-c-px.txt"));
  }
  // 32767.4 rounds into the field: no problem, and the run is that of 32767.
  const run last = runcase("mc_batch_lists", "pg-c.txt", {{"mcit 1 2", "mcit 10 32767.4"}});
  EXPECT_EQ(last.out.find("Script problems"), std::string::npos);
  EXPECT_EQ(last.out, runcase("mc_batch_lists", "pg-c.txt", {{"mcit 1 2", "mcit 10 32767"}}).out);
  // A filter code outside the field stops the run while the script is read.
  const run filter = runcase("mc_batch_lists", "pg-c.txt", {{"filter 1 3 0.40 0.50", "filter 1 40000 0.40 0.50"}});
  EXPECT_EQ(filter.status, 1);
  EXPECT_NE(filter.out.find("\n BOMBED in reading scripts : in flitter, code not a whole number from -32767 to 32767\n"),
            std::string::npos)
      << filter.out;
  EXPECT_EQ(filter.out.find("PARAGENIUM running at"), std::string::npos);
}

}  // namespace
