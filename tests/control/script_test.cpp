// The script reader: logical lines, the problems report, the keyword
// vocabulary, defaults restored before each read, the simple keywords and the
// question whether to use the same script again.
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>
#include <type_traits>

#include "common/settings.hpp"
#include "thermo/dataset.hpp"
#include "control/script.hpp"
#include "tests/common/keep.hpp"
#include "tests/control/script_fixture.hpp"

namespace pg {
namespace {

using testutil::bung;
using testutil::nodefault;
using testutil::problem;
using testutil::unknown;
using ScriptReader = testutil::ScriptTest;

TEST_F(ScriptReader, ProblemsAreReportedOnConsoleMainOutputAndLog) {
  outfile.rewrite(path("out.txt"));
  outchannels = mconsole | mout | mlog;
  tlow = thigh = 0;
  open(
      "% test\n"
      "foo\n"
      "infolevel\n"
      "infolevel 2.5\n"
      "setTwindow 500 700\n"
      "setPwindow ask 5\n"
      "calctype 1\n"
      "bar 1 2 \\\n"
      "3 4\n"
      "* end\n"
      "setbulk 1 2 3\n");
  readscripts();
  outfile.close();
  const std::string report =
      "\nScript problems\n"
      "\"foo\" unrecognised\n"
      "\"infolevel\" not followed by any info (default used)\n"
      "\"setPwindow\" followed by incorrect info\n"
      "\"bar\" unrecognised\n"
      "\n";
  EXPECT_EQ(console(), report);
  EXPECT_EQ(log(), report);
  EXPECT_EQ(contents("out.txt"), report);
  // 500 and 700 degrees C are 773 and 973 K.
  EXPECT_EQ(tlow, 773.0L);
  EXPECT_EQ(thigh, 973.0L);
  EXPECT_EQ(scr.setTwindow, yes);
  EXPECT_EQ(scr.setPwindow, ask);
  EXPECT_EQ(scr.calctype, 1);
  EXPECT_EQ(scr.infolevel, 1);
  EXPECT_EQ(scr.setbulk, no);  // after the "*" line
  EXPECT_FALSE(datafile.isopen());
}

std::string continued(int physical) {
  // "which" and one name per physical line, all but the last ending in "\".
  std::string s;
  for (int k = 1; k <= physical; ++k)
    s += (k == 1 ? "which n1" : "n" + std::to_string(k)) + (k < physical ? " \\\n" : "\n");
  return s;
}

TEST_F(ScriptReader, ContinuationLines) {
  EXPECT_EQ(run(continued(49)), "");
  EXPECT_EQ(scr.nwhich, 49);
  EXPECT_EQ(whichname[49], "n49");

  // 49 physical lines make a line; the 50th stops the read, named with the
  // line where it starts, whether it ends there or continues further.
  EXPECT_EQ(run(continued(50)), "stop: readcontrol : " + path("pg-t.txt") +
                                    " line 1: too many physical lines in one continued line : 50 (max = 49)");
  EXPECT_EQ(run("% a note\n\n" + continued(52)),
            "stop: readcontrol : " + path("pg-t.txt") +
                " line 3: too many physical lines in one continued line : 52 (max = 49)");

  // A "\" glued to a word is part of the word: the next line is a line of its own.
  EXPECT_EQ(run("which a b\\\nc\n"), problem("c", unknown));
  EXPECT_EQ(scr.nwhich, 2);
  EXPECT_EQ(whichname[2], "b\\");
  // A "\" after a comment has been dropped with it.
  EXPECT_EQ(run("which a % b \\\nc\n"), problem("c", unknown));
  EXPECT_EQ(scr.nwhich, 1);
  // An empty physical line ends the logical line, and so does one holding
  // only a comment; one holding "\" alone continues it, as any line whose
  // last word is the mark.
  EXPECT_EQ(run("which a \\\n\nc\n"), problem("c", unknown));
  EXPECT_EQ(scr.nwhich, 1);
  EXPECT_EQ(run("which a \\\n% b\nc\n"), problem("c", unknown));
  EXPECT_EQ(scr.nwhich, 1);
  EXPECT_EQ(run("which a \\\n\\\nc\n"), "");
  EXPECT_EQ(scr.nwhich, 2);
  EXPECT_EQ(whichname[2], "c");
  EXPECT_EQ(run("which a \\\n\\\n\\\nc d\n"), "");
  EXPECT_EQ(scr.nwhich, 3);

  // 221 words over two physical lines (each line within its 255 characters).
  std::string many = "which";
  for (int k = 1; k <= 110; ++k) many += " x";
  many += " \\\n";
  for (int k = 111; k <= 220; ++k) many += " y";
  EXPECT_EQ(run(many + "\n"),
            "stop: readcontrol : " + path("pg-t.txt") + " line 1: more than the 220 words a line holds: y");
}

// A Script problems line longer than the console shows is broken there
// after its last ", " or ": " within the width, the rest indented by four,
// so that the line and file it ends with are not cut; the main output and
// the log hold it whole, and a console that does not cut keeps it whole.
TEST_F(ScriptReader, LongProblemLinesAreWrappedOnTheConsoleOnly) {
  std::string nine;
  for (int k = 1; k <= 9; ++k) nine += "setproject p" + std::to_string(k) + " 1 2\n";
  const std::string head = "\"setproject\" followed by incorrect info: too many apices : 9 (max = 8),";
  const std::string rest = "not used (" + path("pg-t.txt") + " line 9)";
  const std::string whole = head + " " + rest;
  for (const bool cut : {true, false}) {
    outfile.rewrite(path("out.txt"));
    outchannels = mconsole | mout | mlog;
    prefs.dontwrap = cut;
    // one character short of the whole line, whatever the folder's name
    prefs.pagewidth = static_cast<int16>(whole.size() + 1);
    open(nine);
    readscripts();
    outfile.close();
    const std::string report = "\nScript problems\n" + whole + "\n\n";
    EXPECT_EQ(console(), cut ? "\nScript problems\n" + head + "\n    " + rest + "\n\n" : report) << cut;
    EXPECT_EQ(contents("out.txt"), report);
    ::testing::internal::CaptureStdout();
    captured_ = true;
  }
  EXPECT_EQ(log(), "\nScript problems\n" + whole + "\n\n\nScript problems\n" + whole + "\n\n");
}

// A piece of a wrapped line that is itself too long (no ", " or ": " within
// the width) is broken again at its last blank, and a word longer than the
// width inside the word: every console line fits, and the line, without
// its breaks and indentation, is the whole line of the log, its place last.
TEST_F(ScriptReader, LongPiecesOfProblemLinesAreWrappedAgain) {
  std::string sevens, word52 = "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnop", word120;
  for (int k = 1; k <= 40; ++k) sevens += " 7";
  for (int k = 1; k <= 12; ++k) word120 += "0123456789";
  const std::string batch = "which a\nbatchxyzguess startblock\nbatchxyzguess x(a) 0.5\nbatch a 1 1 1 5 600 1 1 0 0";
  const struct {
    std::string script;
    std::string line;  // the place the line ends with
  } rows[] = {
      {batch + sevens + "\n", "line 4)"},
      {"mccorr r1 r2 " + word52 + "\n", "line 1)"},
      {"mccorr r1 r2 " + word120 + "\n", "line 1)"},
  };
  auto squeezed = [](std::string t) {
    std::erase_if(t, [](char c) { return c == ' ' || c == '\n'; });
    return t;
  };
  for (const auto& r : rows) {
    outchannels = mconsole | mlog;
    prefs.dontwrap = true;
    prefs.pagewidth = 80;
    open(r.script);
    readscripts();
    const std::string shown = console();
    std::string logged = log();  // the report of this script is the last
    const std::size_t at = logged.rfind("\nScript problems\n");
    ASSERT_NE(at, std::string::npos) << logged;
    logged = logged.substr(at + 17, logged.find('\n', at + 17) - at - 17);
    EXPECT_TRUE(logged.ends_with(path("pg-t.txt") + " " + r.line)) << logged;
    const std::size_t from = shown.find("\nScript problems\n") + 17;
    ASSERT_GE(from, 17u) << shown;
    const std::string lines = shown.substr(from, shown.find("\n\n", from) - from);
    EXPECT_EQ(lines.find('#'), std::string::npos) << lines;
    std::size_t start = 0, pieces = 0;
    for (std::size_t end; start < lines.size(); start = end + 1, ++pieces) {
      end = std::min(lines.find('\n', start), lines.size());
      EXPECT_LE(end - start, 78u) << lines;
      if (pieces > 0) {
        EXPECT_EQ(lines.substr(start, 4), "    ") << lines;
      }
    }
    EXPECT_GE(pieces, 3u) << lines;
    EXPECT_EQ(squeezed(lines), squeezed(logged)) << lines;
    ::testing::internal::CaptureStdout();
    captured_ = true;
  }
}

// Lines that say more than their keyword can use: a name twice on the which
// line (used once, at its first place, with or without batches), a batchreq
// line past the batches, a setisr line of a word that is no whole number, or
// of a reaction an earlier line holds or earlier lines combine. Each is named
// under Script problems (its words, what it is past, its line) and not used;
// the lines that fit are kept. A setisr row of any count is kept: the rock
// names a row of another count than its end-members when the set is used.
TEST_F(ScriptReader, LinesPastWhatTheyAddressAreNamedAndNotUsed) {
  const std::string at = " (" + path("pg-t.txt") + " line ";
  const std::string two = "which a b\nbatchxyzguess startblock\nbatchxyzguess x(a) 0.5\n"
                          "batch a b 1 1 1 5 600 1 1 0 0\nbatch a b 1 1 1 5 700 1 1 0 0\n";
  const std::string three = two + "batch a b 1 1 1 5 800 1 1 0 0\n";
  struct linecase {
    std::string script;
    std::vector<std::string> named;  // the report lines after "Script problems"
    std::function<void()> check;
  };
  const linecase cases[] = {
      {"which ol ol wd rw\n", {"\"which\"" + bung + ": ol named twice, used once"},
       [] {
         ASSERT_EQ(scr.nwhich, 3);
         EXPECT_EQ(whichname[2], "wd");
         EXPECT_EQ(whichname[3], "rw");
       }},
      {"which a b a a c b\n", {"\"which\"" + bung + ": a named 3 times, used once", "\"which\"" + bung + ": b named twice, used once"},
       [] {
         ASSERT_EQ(scr.nwhich, 3);
         EXPECT_EQ(whichname[3], "c");
         EXPECT_TRUE(whichname[4].empty());
       }},
      // names differ in case: two names (the case-counts line is for a name not found)
      {"which OL ol\n", {}, [] { EXPECT_EQ(scr.nwhich, 2); }},
      // a batch of the phases named twice holds each once
      {"which a a b b\nbatchxyzguess startblock\nbatchxyzguess x(a) 0.5\nbatch a b 1 1 1 5 600 1 1 0 0\n",
       {"\"which\"" + bung + ": a named twice, used once", "\"which\"" + bung + ": b named twice, used once"},
       [] {
         ASSERT_EQ(scr.nwhich, 2);
         EXPECT_TRUE(batchrec[1].in[1] && batchrec[1].in[2]);
         EXPECT_FALSE(batchrec[1].in[3]);
       }},
      // an "all" line past two request lines for two batches
      {two + "batchreq 1\nbatchreq 1\nbatchreq all\n",
       {"\"batchreq\"" + bung + ": batchreq all : not used, 3 lines for 2 batches" + at + "8)"},
       [] {
         ASSERT_EQ(scr.nbatchreq, 2);
         EXPECT_EQ(batchreqrec[2].b[1], 1);
       }},
      {two + "batchreq 1\nbatchreq 2\nbatchreq all except 1\n",
       {"\"batchreq\"" + bung + ": batchreq all except 1 : not used, 3 lines for 2 batches" + at + "8)"},
       [] { EXPECT_EQ(scr.nbatchreq, 2); }},
      // "all" then one line: two lines for two batches; the request for
      // batch 2 is one "all" holds
      {two + "batchreq all\nbatchreq 2\n", {}, [] { EXPECT_EQ(scr.nbatchreq, 2); }},
      {three + "batchreq all\nbatchreq 1 2\nbatchreq 3\n", {}, [] { EXPECT_EQ(scr.nbatchreq, 3); }},
      // after "all except 3" ({1} {2}) and {1}, the table is full, and {3} no request it holds
      {three + "batchreq all except 3\nbatchreq 1\nbatchreq 3\n",
       {"\"batchreq\"" + bung + ": batchreq 3 : not used, 3 requests already for 3 batches" + at + "9)"},
       [] {
         ASSERT_EQ(scr.nbatchreq, 3);
         EXPECT_EQ(batchreqrec[3].b[1], 1);
       }},
      // the reaction of an earlier line, as written, reversed or multiplied
      {"setisr 1 -1 0 0\nsetisr 1 -1 0 0\n", {"\"setisr\"" + bung + ": 1 -1 0 0 : the reaction of line 1 again, not used" + at + "2)"},
       [] { EXPECT_EQ(scr.nisr, 1); }},
      {"setisr 1 -1 0 0\nsetisr 1 0 -1 -1\nsetisr -2 2 0 0\nsetisr 0 0 3 3\n",
       {"\"setisr\"" + bung + ": -2 2 0 0 : the reaction of line 1 again, not used" + at + "3)"},
       [] {
         ASSERT_EQ(scr.nisr, 3);
         EXPECT_EQ(isrcoef[3][4], 3);
       }},
      // rows alike in part, and rows of zeros (no reaction), are kept
      {"setisr 1 2 0\nsetisr 2 4 1\nsetisr 0 0 0\nsetisr 0 0 0\n", {}, [] { EXPECT_EQ(scr.nisr, 4); }},
      // a combination of earlier lines, of two or three, in any multiples;
      // rows of another count are measured apart
      {"setisr 1 -1 0 0\nsetisr 1 0 -1 -1\nsetisr 0 1 -1 -1\n",
       {"\"setisr\"" + bung + ": 0 1 -1 -1 : the reactions of lines 1 and 2 combined, not used" + at + "3)"},
       [] { EXPECT_EQ(scr.nisr, 2); }},
      {"setisr 1 -1 0 0 0\nsetisr 0 0 0 0 0\nsetisr 0 1 -1 0 0\nsetisr 1 -1 0 0\nsetisr 0 0 1 -1 0\n"
       "setisr 2 0 0 -2 0\nsetisr 0 0 0 1 -1\n",
       {"\"setisr\"" + bung + ": 2 0 0 -2 0 : the reactions of lines 1, 3 and 5 combined, not used" + at + "6)"},
       [] {
         ASSERT_EQ(scr.nisr, 6);
         EXPECT_EQ(isrcount[4], 4);
         EXPECT_EQ(isrcoef[6][5], -1);
       }},
      {"setisr 3 -3 0\nsetisr 0 2 -2\nsetisr 3 0 -3\n",
       {"\"setisr\"" + bung + ": 3 0 -3 : the reactions of lines 1 and 2 combined, not used" + at + "3)"},
       [] { EXPECT_EQ(scr.nisr, 2); }},
      // seven numbers beside six: kept, each with its count (the rock of six
      // end-members names the line of seven)
      {"setisr yes 0 0 0 1 -2 1\nsetisr yes 1 -1 0 0 0 0\nsetisr yes 1 0 -1 0 0 0 5\n", {},
       [] {
         ASSERT_EQ(scr.nisr, 3);
         EXPECT_EQ(isrcount[2], 6);
         EXPECT_EQ(isrcount[3], 7);
         EXPECT_EQ(isrwords[3], "1 0 -1 0 0 0 5");
         EXPECT_EQ(isrcoef[3][7], 5);
       }},
      {"setisr 1 -1 0\nsetisr 1 0 -1 x\nsetisr 1 -1 0 0 2.5\n",
       {"\"setisr\"" + bung + ": 1 0 -1 x : \"x\" is not a whole number, not used" + at + "2)",
        "\"setisr\"" + bung + ": 1 -1 0 0 2.5 : \"2.5\" is not a whole number, not used" + at + "3)"},
       [] { EXPECT_EQ(scr.nisr, 1); }},
  };
  for (const linecase& c : cases) {
    std::string report;
    for (const std::string& n : c.named) report += n + "\n";
    const std::string got = run(c.script);
    if (report.empty())
      EXPECT_EQ(got.find("Script problems"), std::string::npos) << c.script << got;
    else if (const std::size_t from = got.find("\nScript problems\n"); from == std::string::npos)
      ADD_FAILURE() << c.script << got;
    else
      EXPECT_EQ(got.substr(from, got.find("\n\n", from + 1) + 2 - from), "\nScript problems\n" + report + "\n")
          << c.script;
    c.check();
  }
}

TEST_F(ScriptReader, LineEndsOfEveryKindReadTheSame) {
  const std::string lf = "setTwindow 400 \\\n600\nfoo\nsetbulk 1 3\n";
  std::string crlf, cr;
  for (char ch : lf) {
    crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    cr += ch == '\n' ? '\r' : ch;
  }
  for (const std::string& text : {lf, crlf, cr}) {
    tlow = thigh = 0;
    EXPECT_EQ(run(text), problem("foo", unknown));
    EXPECT_EQ(tlow, 673.0L);
    EXPECT_EQ(thigh, 873.0L);
    EXPECT_EQ(scr.nbulkox, 2);
    EXPECT_EQ(bulk1[2], 75.0L);  // 3 of 1 + 3, as per cent
  }
}

TEST_F(ScriptReader, EndMarkEmptyLinesCommentsAndCase) {
  EXPECT_EQ(run("*\nsetbulk 1 2\nfoo\n"), "");
  EXPECT_EQ(scr.setbulk, no);
  EXPECT_EQ(run(""), "");
  EXPECT_EQ(run("\n\n% nothing here\n   \t\n"), "");
  // A "%" word cuts the line: one number is left for two.
  EXPECT_EQ(run("setTwindow 500 %700\n"), problem("setTwindow", bung));
  // Keywords are case-sensitive; negp and negP are both keywords.
  EXPECT_EQ(run("SETBULK 1 2\n"), problem("SETBULK", unknown));
  EXPECT_EQ(run("negp\nnegP\n"), "");
  // Two unknown keywords: one heading.
  EXPECT_EQ(run("foo\nbar baz\n"), "\nScript problems\n\"foo\" unrecognised\n\"bar\" unrecognised\n\n");
}

TEST_F(ScriptReader, EveryKeywordOfTheVocabularyIsRecognised) {
  // The vocabulary, synonyms included, as the script syntax defines it.
  const char* words[] = {
      "axfile", "calctype", "redebug", "calctatp", "setTwindow", "setPwindow", "setTinterval",
      "setPinterval", "setdefTwindow", "setdefPwindow", "allphases", "fluidpresent", "fluidexcess",
      "defsdaparams", "usedefsda", "printcov", "printcor", "like6", "latex", "infolevel", "fdaccess",
      "rmath", "gmath", "cmath", "txmath", "ptmath", "smath", "xinsmath", "tabsmath", "plotix",
      "noeinfo", "nlerehelp", "exbuff", "fifi", "seta", "setlna", "setloga", "setmu", "setiso",
      "setmodeiso", "zeromodeiso", "calcsdnle", "project", "setproject", "pseudosection", "pseudo",
      "modebox", "setbulk", "splitbulk", "onebulk", "c8", "oblique", "projcomp", "refit", "calcsv",
      "dogmin", "calcah2o", "calcmu", "calcmuo", "usecalcq", "setexcess", "inexcess", "setexcess0",
      "inexcess0", "nudge", "rgb", "which", "batchreq", "batchxyzguess", "batchswitch", "batch",
      "filter", "flitter", "mcdebug", "batchdebug", "mcit", "mcrange", "mcfunc", "batchbulk",
      "mcbulk", "mc", "gaussmc", "mcoutcurrentway", "mccorr", "fract", "fractionation", "fractdebug",
      "ignore", "omit", "exclude", "setvar", "setvariance", "autovar", "oldmethod",
      "printguessform", "printxyz", "ptguess", "readxyz", "xyzguess", "xyz", "printmode",
      "modeguess", "printsf", "samecoding", "printbulkinfo", "readbulkinfo", "rbi", "convliq",
      "negp", "negP", "incthermo", "incax", "incnler", "progress", "setrockname", "justrelu", "oisr",
      "setisr", "dataok", "avpdebug", "makeinfo", "setfluid", "doallr"};
  ASSERT_EQ(sizeof words / sizeof words[0], 123u);
  for (const char* w : words) {
    // A keyword may report its line or stop on the missing values, but an
    // unknown word only ever gives "unrecognised".
    std::string got = run(std::string(w) + " no\n");
    EXPECT_EQ(got.find("unrecognised"), std::string::npos) << w << ": " << got;
  }
  for (const char* w : {"Setbulk", "setbulks", "mcc", "seta1", "SETA"})
    EXPECT_EQ(run(std::string(w) + "\n"), problem(w, unknown));
}

// A switch keyword, the switch it sets and its default.
struct switchcase {
  const char* keyword;
  controlboolean* sw;
  controlboolean def;
};

TEST_F(ScriptReader, SwitchKeywordsAndTheirDefaultsRestoredBeforeEachRead) {
  const switchcase cases[] = {
      {"allphases", &scriptvalues.allphases, ask},       {"fluidpresent", &scriptvalues.fluidpresent, no},
      {"fluidexcess", &scriptvalues.fluidexcess, no},    {"defsdaparams", &scriptvalues.defsdaparams, yes},
      {"usedefsda", &scriptvalues.usedefsda, yes},       {"printcov", &scriptvalues.printcov, yes},
      {"printcor", &scriptvalues.printcor, no},          {"latex", &scriptvalues.latexflag, no},
      {"redebug", &scriptvalues.redebug, no},            {"calctatp", &scriptvalues.calctatp, ask},
      {"rmath", &scriptvalues.rmath, no},                {"gmath", &scriptvalues.gmath, no},
      {"cmath", &scriptvalues.cmath, no},                {"txmath", &scriptvalues.txmath, no},
      {"ptmath", &scriptvalues.txmath, no},              {"smath", &scriptvalues.smath, no},
      {"xinsmath", &scriptvalues.xinsmath, no},          {"tabsmath", &scriptvalues.tabsmath, no},
      {"plotix", &scriptvalues.plotixout, yes},          {"noeinfo", &scriptvalues.noeinfo, yes},
      {"nlerehelp", &scriptvalues.nlerehelp, no},        {"exbuff", &scriptvalues.exbuff, no},
      {"fifi", &scriptvalues.fifi, no},                  {"calcsdnle", &scriptvalues.calcsdnle, no},
      {"project", &scriptvalues.project, no},            {"pseudosection", &scriptvalues.pseudosection, no},
      {"pseudo", &scriptvalues.pseudosection, no},       {"modebox", &scriptvalues.modebox, no},
      {"splitbulk", &scriptvalues.splitbulk, yes},       {"c8", &scriptvalues.c8, no},
      {"oblique", &scriptvalues.oblique, no},            {"projcomp", &scriptvalues.projcomp, ask},
      {"refit", &scriptvalues.refitflag, no},            {"calcsv", &scriptvalues.calcsv, no},
      {"dogmin", &scriptvalues.dogminflag, no},          {"calcah2o", &scriptvalues.calcah2o, no},
      {"calcmu", &scriptvalues.calcmu, no},              {"calcmuo", &scriptvalues.calcmuo, no},
      {"usecalcq", &scriptvalues.usecalcq, no},          {"mcdebug", &scriptvalues.mcdebug, no},
      {"batchdebug", &scriptvalues.batchdebug, no},      {"mcoutcurrentway", &scriptvalues.mcoutcurrentway, yes},
      {"fractdebug", &scriptvalues.fractdebug, no},      {"autovar", &scriptvalues.autovar, no},
      {"oldmethod", &scriptvalues.oldmethod, yes},       {"printguessform", &scriptvalues.printxyz, no},
      {"printxyz", &scriptvalues.printxyz, no},          {"printmode", &scriptvalues.printmode, no},
      {"printsf", &scriptvalues.printsf, no},            {"printbulkinfo", &scriptvalues.printbulkinfo, no},
      {"incthermo", &scriptvalues.incthermo, no},        {"incax", &scriptvalues.incax, yes},
      {"incnler", &scriptvalues.incnler, no},            {"progress", &scriptvalues.progress, no},
      {"justrelu", &scriptvalues.justrelu, no},          {"oisr", &scriptvalues.oisr, no},
      {"dataok", &scriptvalues.dataok, ask},             {"avpdebug", &scriptvalues.avpdebug, no},
      {"makeinfo", &scriptvalues.makeinfo, no},          {"doallr", &scriptvalues.doallr, ask},
  };
  // Each keyword on its own moves its switch away from the default.
  for (const switchcase& c : cases) {
    const char* value = c.def == ask ? "no" : "ask";
    EXPECT_EQ(run(std::string(c.keyword) + " " + value + "\n"), "") << c.keyword;
    EXPECT_EQ(*c.sw, c.def == ask ? no : ask) << c.keyword;
    // The keyword alone is "yes".
    EXPECT_EQ(run(std::string(c.keyword) + "\n"), "");
    EXPECT_EQ(*c.sw, yes) << c.keyword;
    // A word that is no flag word is listed, and the switch keeps its default.
    EXPECT_EQ(run(std::string(c.keyword) + " 3 4\n"), problem(c.keyword, bung + ": \"3\" is not yes, no or ask"));
    EXPECT_EQ(*c.sw, c.def) << c.keyword;
  }

  // Every switch and value changed at once; then a script with nothing in it.
  std::string all;
  for (const switchcase& c : cases) all += std::string(c.keyword) + (c.def == ask ? " no\n" : " ask\n");
  all +=
      "calctype 3\ninfolevel 4\nfdaccess 2\nsetTinterval 50\nsetPinterval 0.5\n"
      "setdefTwindow 100 200\nsetdefPwindow 1 2\nptguess 5 500\nonebulk 0.4\n"
      "setTwindow 450 650\nsetPwindow 3 7\nsetfluid 0.3 0.7\nsetvar 2\nsetrockname r9\n"
      "axfile ax9\nnegP\nmcit 3 4\n";
  EXPECT_EQ(run(all), "");
  EXPECT_EQ(scr.calctype, 3);
  EXPECT_EQ(scr.defplow, 1.0L);
  EXPECT_EQ(run(""), "");
  for (const switchcase& c : cases) EXPECT_EQ(*c.sw, c.def) << c.keyword;
  EXPECT_EQ(scr.calctype, -1);
  EXPECT_EQ(scr.infolevel, 1);
  EXPECT_EQ(scr.fdaccess, 0);
  EXPECT_EQ(scr.setTinterval, no);
  EXPECT_EQ(scr.tinterval, 0.0L);
  EXPECT_EQ(scr.pinterval, 0.0L);
  EXPECT_EQ(scr.deftlow, 300.0L);
  EXPECT_EQ(scr.defthigh, 1500.0L);
  EXPECT_EQ(scr.defplow, 0.1L);
  EXPECT_EQ(scr.defphigh, 20.0L);
  EXPECT_EQ(scr.ptguess, no);
  EXPECT_EQ(scr.pguess, -101.0L);
  EXPECT_EQ(scr.tguess, -101.0L);
  EXPECT_EQ(scr.onebulkx, 0.0L);  // -1, raised to 0 after the last line
  EXPECT_EQ(scr.setTwindow, no);
  EXPECT_EQ(scr.setfluid, no);
  EXPECT_EQ(scr.setvariance, no);
  EXPECT_EQ(scr.calcg, no);  // pseudosection no switches it off after the last line
  EXPECT_EQ(scr.mcitmax, 1.0L);
  EXPECT_EQ(scr.maxsd, 30.0L);
  EXPECT_EQ(scr.nrbiprop, -1);
  EXPECT_EQ(scr.nxyz, -1);
  EXPECT_EQ(scr.nmc, -1);
  EXPECT_EQ(scr.nnudge, 0);  // -1, raised to 0 after the last line
  EXPECT_EQ(scr.nbatch, 1);  // no batch lines: one batch
  // Values kept outside the block stay for the next calculation.
  EXPECT_EQ(tlow, 723.0L);
  EXPECT_EQ(phigh, 7.0L);
  EXPECT_EQ(xco2, 0.3L);
  EXPECT_EQ(variance, 2);
  EXPECT_EQ(rockname, "r9");
  EXPECT_EQ(axfilesuffix, "ax9");
  EXPECT_EQ(pmin, -50.0L);
  EXPECT_EQ(nmcwant, 4);
}

// The flag word of a switch in every spelling: yes, no and ask in any case
// are that flag; every other word is listed and leaves the switch as it was
// (here its default, no; or the earlier line's value).
TEST_F(ScriptReader, SwitchFlagWordsInEitherCase) {
  struct spelling {
    const char* word;
    controlboolean flag;  // ask here stands for "refused"
    bool refused;
  };
  const spelling cases[] = {
      {"yes", yes, false}, {"YES", yes, false}, {"Yes", yes, false}, {"no", no, false},
      {"NO", no, false},   {"No", no, false},   {"nO", no, false},    {"ask", ask, false},
      {"ASK", ask, false}, {"Ask", ask, false}, {"y", no, true},      {"n", no, true},
      {"off", no, true},   {"on", no, true},    {"1", no, true},      {"0", no, true},
      {"noo", no, true},   {"yes,", no, true},  {"N0", no, true},
  };
  for (const spelling& c : cases) {
    const std::string want =
        c.refused ? problem("dogmin", bung + ": \"" + std::string(c.word) + "\" is not yes, no or ask") : "";
    EXPECT_EQ(run(std::string("dogmin ") + c.word + "\n"), want) << c.word;
    EXPECT_EQ(scr.dogminflag, c.flag) << c.word;
    // After "dogmin yes" a refused line leaves the switch on.
    EXPECT_EQ(run(std::string("dogmin yes\ndogmin ") + c.word + "\n"), want) << c.word;
    EXPECT_EQ(scr.dogminflag, c.refused ? yes : c.flag) << c.word;
  }
  // The two switches with a handler of their own read the flag alike.
  dsmode = 3;
  EXPECT_EQ(run("like6 YES\n"), "");
  EXPECT_EQ(scr.like6, yes);
  EXPECT_EQ(run("like6 on\n"), problem("like6", bung + ": \"on\" is not yes, no or ask"));
  EXPECT_EQ(scr.like6, no);
  EXPECT_EQ(run("gaussmc NO\n"), "");
  EXPECT_FALSE(scr.mccorron);
  EXPECT_EQ(run("gaussmc off\n"), problem("gaussmc", bung + ": \"off\" is not yes, no or ask"));
  EXPECT_FALSE(scr.mccorron);
}

// The reset puts the whole block back: after a script that sets switches,
// values, texts and list counts, every member equals a default-constructed
// block, but for like6, which follows the dataset.
TEST_F(ScriptReader, ResetGivesTheDefaultBlockWhole) {
  dsmode = 6;
  EXPECT_EQ(run("calctype 3\ninfolevel 4\nsetTinterval 50\nsetdefTwindow 100 200\ncalcsdnle\noldmethod no\n"
                "setiso yes x(g) 0.1 0.5 0.1\nsetmodeiso yes g 0.1 0.5 0.1\nwhich g q\n"
                "setisr 1 -1\nmcit 3\nrbi yes 1 1\nusecalcq\n"),
            "");
  EXPECT_FALSE(scr == scriptsettings{});
  EXPECT_EQ(scr.deftlow, 373.0L);
  EXPECT_EQ(scr.setisoname, "x(g)");
  setscriptdefaults();
  scriptsettings expected;
  expected.like6 = yes;
  EXPECT_TRUE(scr == expected);
  dsmode = 3;
  setscriptdefaults();
  EXPECT_TRUE(scr == scriptsettings{});
}

// Outside the script reader the settings are read-only: scr is a const
// view, so a write through it does not compile. The calculation's own
// copy of what it decides starts from the script's values when the script
// is read, and what a calculation decides there leaves the script's values
// alone.
static_assert(std::is_const_v<std::remove_reference_t<decltype(scr)>>);
static_assert(!std::is_assignable_v<decltype((scr.usebulk)), controlboolean>);
static_assert(!std::is_assignable_v<decltype((scr.infolevel)), int16>);

TEST_F(ScriptReader, TheCalculationStartsFromTheScriptsValues) {
  calcset.usebulk = yes;
  calcset.infolevel = 4;
  EXPECT_EQ(run("infolevel 0\noldmethod no\n"), "");
  EXPECT_TRUE(calcset == static_cast<const calcsettings&>(scr));
  EXPECT_EQ(calcset.usebulk, no);
  EXPECT_EQ(calcset.infolevel, 0);
  EXPECT_EQ(calcset.oldmethod, no);
  calcset.infolevel = 1;  // a start that failed at level 0 raises the calculation's level
  calcset.usebulk = yes;
  EXPECT_EQ(scr.infolevel, 0);
  EXPECT_EQ(scr.usebulk, no);
}

TEST_F(ScriptReader, Like6FollowsTheDatasetMode) {
  dsmode = 6;
  prefs.strictsyntax = false;
  EXPECT_EQ(run("like6 no\n"), "");
  EXPECT_EQ(scr.like6, yes);  // a newer dataset cannot be switched back
  EXPECT_TRUE(prefs.strictsyntax);
  dsmode = 2;
  prefs.strictsyntax = false;
  EXPECT_EQ(run(""), "");
  EXPECT_EQ(scr.like6, no);
  EXPECT_FALSE(prefs.strictsyntax);
  EXPECT_EQ(run("like6\n"), "");
  EXPECT_EQ(scr.like6, yes);
}

TEST_F(ScriptReader, KeywordsWithValues) {
  struct valuecase {
    const char* script;
    std::string report;
    bool (*check)();
  };
  tlow = 1;
  thigh = 2;
  const valuecase cases[] = {
      {"calctype\n", problem("calctype", nodefault), [] { return scr.calctype == -1; }},
      {"calctype 2\n", "", [] { return scr.calctype == 2; }},
      {"calctype yes\n", "", [] { return scr.calctype == -1; }},
      {"calctype 40000\n", problem("calctype", bung), [] { return scr.calctype == -1; }},
      {"fdaccess 1\n", "", [] { return scr.fdaccess == 1; }},
      {"infolevel 3\n", "", [] { return scr.infolevel == 3; }},
      {"setTwindow no 500 700\n", "", [] { return scr.setTwindow == no && tlow == 1 && thigh == 2; }},
      {"setTwindow ask 500\n", problem("setTwindow", bung), [] { return scr.setTwindow == ask && tlow == 1; }},
      {"setTwindow x 700\n", problem("setTwindow", bung + ": \"x\" is not yes, no or ask"), [] { return scr.setTwindow == yes && tlow == 1; }},
      {"setPwindow 2 10 99\n", "", [] { return scr.setPwindow == yes && plow == 2 && phigh == 10; }},
      {"setTinterval 50\n", "", [] { return scr.setTinterval == yes && scr.tinterval == 50; }},
      {"setPinterval\n", problem("setPinterval", bung), [] { return scr.setPinterval == yes; }},
      {"setPinterval 1/2\n", "", [] { return scr.pinterval == 0.5L; }},
      {"setdefTwindow 400 800\n", "", [] { return scr.deftlow == 673 && scr.defthigh == 1073; }},
      {"setdefPwindow 1 9\n", "", [] { return scr.defplow == 1 && scr.defphigh == 9; }},
      {"setvariance auto\n", "", [] { return scr.autovar == yes && scr.setvariance == no; }},
      {"setvar 2\n", "", [] { return variance == 2 && scr.setvariance == yes; }},
      {"setvar\n", "", [] { return scr.setvariance == no; }},
      {"setvar x\n", problem("setvar", bung + ": \"x\" is not yes, no, ask, auto or a number"), [] { return scr.setvariance == no; }},
      // the variance goes into a 16-bit field: beyond it the line is a problem, not a stop
      {"setvar 99999\n", problem("setvar", bung + ": \"99999\" is not a whole number from -32766 to 32766"), [] { return scr.setvariance == no; }},
      {"setvar 4e4\n", problem("setvar", bung + ": \"4e4\" is not a whole number from -32766 to 32766"), [] { return scr.setvariance == no; }},
      {"ptguess 8 600\n", "", [] { return scr.ptguess == yes && scr.pguess == 8 && scr.tguess == 873; }},
      {"ptguess 8 5\n", "", [] { return scr.ptguess == no && scr.tguess == 278; }},  // 278 K is below 283 K
      {"ptguess 1600 600\n", "", [] { return scr.ptguess == no && scr.pguess == 1600; }},
      {"ptguess ask 8 600\n", "", [] { return scr.ptguess == no && scr.pguess == -101; }},
      {"setfluid 0.2 0.8\n", "", [] { return scr.setfluid == yes && xco2 == 0.2L && xh2o == 0.8L; }},
      {"setfluid 0.2\n", "", [] { return scr.setfluid == no; }},
      {"setrockname rock1 x\n", "", [] { return rockname == "rock1"; }},
      {"axfile ax5\n", "", [] { return axfilesuffix == "ax5"; }},
      {"axfile no ax7\n", "", [] { return axfilesuffix == "ax5"; }},
      {"axfile yes ax6\n", "", [] { return axfilesuffix == "ax6"; }},
      // an axfile line without a name is reported; the suffix is asked when the file is read
      {"axfile\n", problem("axfile", nodefault), [] { return axfilesuffix.empty(); }},
      {"axfile ax5\naxfile yes\n", problem("axfile", nodefault), [] { return axfilesuffix.empty(); }},
      {"negP no\n", "", [] { return pmin == -50 && pscale == 1 / 1550.0L && std::fabs(poffset - 50 / 1550.0L) < 1e-18L; }},
      {"gaussmc\n", "", [] { return scr.mccorron; }},
      {"gaussmc ask\n", "", [] { return !scr.mccorron; }},
      // Before values too, the flag word is read in any case; a word where
      // the flag of a keyword whose values start with a number stands is
      // quoted, and the values it shifts are not taken.
      {"setTwindow YES 600 900\n", "", [] { return scr.setTwindow == yes && tlow == 873 && thigh == 1173; }},
      {"setTwindow No 600 900\n", "", [] { return scr.setTwindow == no && tlow == 873; }},
      {"ptguess Yes 8 600\n", "", [] { return scr.ptguess == yes && scr.pguess == 8 && scr.tguess == 873; }},
      {"ptguess on 8 600\n", problem("ptguess", bung + ": \"on\" is not yes, no or ask"),
       [] { return scr.ptguess == no; }},
      {"setisr ASK 1 -1 0\n", "", [] { return scr.setisr == ask && scr.nisr == 1 && isrcoef[1][2] == -1; }},
      {"setisr Yes 1.0 -1 0e0\n", "", [] { return scr.setisr == yes && scr.nisr == 1 && isrcoef[1][1] == 1; }},
      {"setisr off 1 -1 0\n", problem("setisr", bung + ": \"off\" is not yes, no or ask"),
       [] { return scr.setisr == no && scr.nisr == 0; }},
      {"setbulk ok 45 15 40\n", problem("setbulk", bung + ": \"ok\" is not yes, no or ask"),
       [] { return scr.setbulk == no; }},
      {"rbi YES 0.5 0.5\nrbi 1 0 0\nrbi 0 1 0\n", "", [] { return scr.rbi == yes && scr.nrbiprop == 2; }},
      {"setexcess YES\n", "", [] { return scr.inexcessflag == yes && scr.ninexcess == 0; }},
      {"setexcess NO q\n", "", [] { return scr.inexcessflag == no; }},
      {"axfile YES ax6\n", "", [] { return axfilesuffix == "ax6"; }},
      {"infolevel 2.0\n", "", [] { return scr.infolevel == 2; }},
      {"setvar 30e-1\n", "", [] { return scr.setvariance == yes && variance == 3; }},
      // A value word that is no number is quoted, where the flag stands too.
      {"setTwindow yes +600 900\n", problem("setTwindow", bung + ": \"+600\" is not a number"),
       [] { return scr.setTwindow == yes && tlow == 873; }},
      {"setTwindow +600 900\n", problem("setTwindow", bung + ": \"+600\" is not a number"),
       [] { return scr.setTwindow == yes && tlow == 873; }},
      {"ptguess +5 700\n", problem("ptguess", bung + ": \"+5\" is not a number"), [] { return scr.ptguess == no; }},
      {"setfluid 0.2 0,8\n", problem("setfluid", bung + ": \"0,8\" is not a number"),
       [] { return scr.setfluid == no; }},
  };
  for (const valuecase& c : cases) {
    EXPECT_EQ(run(c.script), c.report) << c.script;
    EXPECT_TRUE(c.check()) << c.script;
  }
  // A second window line overrides the first.
  EXPECT_EQ(run("setTwindow 500 700\nsetTwindow 600 800\n"), "");
  EXPECT_EQ(tlow, 873.0L);
  EXPECT_EQ(run("axfile ../ax\n").rfind("stop: read scripts : ", 0), 0u);
}

TEST_F(ScriptReader, RulesAfterTheLastLine) {
  EXPECT_EQ(run("dogmin\nc8\nprintbulkinfo\npseudo\n"), "");
  EXPECT_EQ(scr.c8, no);
  EXPECT_EQ(scr.printbulkinfo, no);
  EXPECT_EQ(scr.calcg, yes);
  EXPECT_EQ(run("onebulk 1.5\n"), "");
  EXPECT_EQ(scr.onebulkx, 0.0L);
  EXPECT_EQ(run("onebulk 0.3\n"), "");
  EXPECT_EQ(scr.onebulkx, 0.3L);
}

// The a-x file suffix looked up in a script before anything is read: the
// axfile lines as the reader takes them, nothing written, nothing set.
TEST_F(ScriptReader, AxFileSuffixLookedUpSilently) {
  const struct {
    const char* script;
    const char* suffix;
  } cases[] = {
      {"axfile ax5\n", "ax5"},
      {"axfile yes ax6\n", "ax6"},
      {"axfile YES ax6\n", "ax6"},
      {"axfile NO ax7\n", ""},
      {"axfile no ax7\n", ""},
      {"axfile ask ax7\n", ""},
      {"axfile ax5\naxfile no ax7\n", "ax5"},
      {"axfile ax5\naxfile yes\n", ""},  // the last line names none: the suffix is asked
      {"% a-x file\nfoo 1 2\n\naxfile \\\na-o % continued\n", "a-o"},
      {"axfile ax5\n* end\naxfile ax6\n", "ax5"},
      {"which a b \\\n", ""},
  };
  const sstring before = axfilesuffix;
  axfilesuffix = "kept";
  outchannels = mconsole;
  for (const auto& c : cases) {
    write("pg-v.txt", c.script);
    EXPECT_EQ(scriptaxsuffix(path("pg-v.txt")), c.suffix) << c.script;
  }
  EXPECT_EQ(scriptaxsuffix(path("pg-none.txt")), "");
  EXPECT_EQ(axfilesuffix, "kept");
  axfilesuffix = before;
  EXPECT_EQ(console(), "");
}

class ScriptFileReopen : public ScriptReader {
 protected:
  void SetUp() override {
    ScriptReader::SetUp();
    std::filesystem::current_path(dir_);
    write("pg-t.txt", "setTwindow 100 200\n");
    write("pg-u.txt", "setTwindow 300 400\n");
    nrun = 2;
    scriptsuffix = "t";
    prefs.scriptfile.clear();
    outchannels = mconsole;
  }
  void TearDown() override {
    folder_.back();
    ScriptReader::TearDown();
  }
  testutil::keepfolder folder_;
};

TEST_F(ScriptFileReopen, EmptyAnswerKeepsTheScript) {
  feed("\n");
  readscripts();
  EXPECT_EQ(tlow, 373.0L);
  EXPECT_EQ(scriptname, "pg-t.txt");
  EXPECT_EQ(console(), "use same script file? : ");
}

TEST_F(ScriptFileReopen, OtherAnswersAskForTheSuffix) {
  feed("yes\nu\n");
  readscripts();
  EXPECT_EQ(tlow, 573.0L);
  EXPECT_EQ(scriptsuffix, "u");
  EXPECT_EQ(scriptname, "pg-u.txt");
  EXPECT_EQ(console(), "use same script file? : suffix to name for script info datafile : ");
}

// A later calculation's script whose a-x file is one of the run's outputs
// stops as its script is opened, before the a-x file is read or written to.
TEST_F(ScriptFileReopen, AxFileThatIsAnOutputStopsTheCalculation) {
  write("pg-v.txt", "axfile t-o\n");
  write("pg-t-o.txt", "g 2 1\n");
  const sstring outputs = outputsuffix;
  outputsuffix = "t";
  feed("n\nv\n");
  std::string stop;
  try {
    readscripts();
  } catch (const ProgramEnd& e) {
    stop = e.what;
  }
  outputsuffix = outputs;
  EXPECT_EQ(stop, "promptdatafile : \"pg-t-o.txt\" is an output of this run, not an input file");
  EXPECT_EQ(contents("pg-t-o.txt"), "g 2 1\n");
}

TEST_F(ScriptFileReopen, KeepingAnswersAndThePreferences) {
  for (const char* keep : {"y\n", "Y\n", "1\n", "= x\n"}) {
    scriptsuffix = "t";
    feed(keep);
    readscripts();
    EXPECT_EQ(tlow, 373.0L) << keep;
  }
  // With the script named by the preferences nothing is asked.
  prefs.scriptfile = "u";
  scriptsuffix = "u";
  feed("");
  readscripts();
  EXPECT_EQ(tlow, 573.0L);
  std::string asked;
  for (int k = 0; k < 4; ++k) asked += "use same script file? : ";
  EXPECT_EQ(console(), asked);
}

}  // namespace
}  // namespace pg
