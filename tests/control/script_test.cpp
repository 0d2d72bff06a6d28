// The script reader: logical lines, the problems report, the keyword
// vocabulary, defaults restored before each read, the simple keywords and the
// question whether to use the same script again.
#include <cmath>
#include <filesystem>

#include "control/settings.hpp"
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
  EXPECT_EQ(setTwindow, yes);
  EXPECT_EQ(setPwindow, ask);
  EXPECT_EQ(calctype, 1);
  EXPECT_EQ(infolevel, 1);
  EXPECT_EQ(setbulk, no);  // after the "*" line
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
  EXPECT_EQ(nwhich, 49);
  EXPECT_EQ(whichname[49], "n49");

  EXPECT_EQ(run(continued(50)), "stop: readcontrol : multiline gone berko");
  // The 50th line stops the read even when it continues further.
  EXPECT_EQ(run(continued(52)), "stop: readcontrol : multiline gone berko");

  // A "\" glued to a word is part of the word: the next line is a line of its own.
  EXPECT_EQ(run("which a b\\\nc\n"), problem("c", unknown));
  EXPECT_EQ(nwhich, 2);
  EXPECT_EQ(whichname[2], "b\\");
  // A "\" after a comment has been dropped with it.
  EXPECT_EQ(run("which a % b \\\nc\n"), problem("c", unknown));
  EXPECT_EQ(nwhich, 1);
  // An empty physical line, or one holding "\" alone, ends the logical line.
  EXPECT_EQ(run("which a \\\n\\\nc\n"), problem("c", unknown));
  EXPECT_EQ(nwhich, 1);

  // 221 words over two physical lines (each line within its 255 characters).
  std::string many = "which";
  for (int k = 1; k <= 110; ++k) many += " x";
  many += " \\\n";
  for (int k = 111; k <= 220; ++k) many += " y";
  EXPECT_EQ(run(many + "\n"), "stop: readcontrol : too many strings in a line");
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
    EXPECT_EQ(nbulkox, 2);
    EXPECT_EQ(bulk1[2], 75.0L);  // 3 of 1 + 3, as per cent
  }
}

TEST_F(ScriptReader, EndMarkEmptyLinesCommentsAndCase) {
  EXPECT_EQ(run("*\nsetbulk 1 2\nfoo\n"), "");
  EXPECT_EQ(setbulk, no);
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
      {"allphases", &allphases, ask},       {"fluidpresent", &fluidpresent, no},
      {"fluidexcess", &fluidexcess, no},    {"defsdaparams", &defsdaparams, yes},
      {"usedefsda", &usedefsda, yes},       {"printcov", &printcov, yes},
      {"printcor", &printcor, no},          {"latex", &latexflag, no},
      {"redebug", &redebug, no},            {"calctatp", &calctatp, ask},
      {"rmath", &rmath, no},                {"gmath", &gmath, no},
      {"cmath", &cmath, no},                {"txmath", &txmath, no},
      {"ptmath", &txmath, no},              {"smath", &smath, no},
      {"xinsmath", &xinsmath, no},          {"tabsmath", &tabsmath, no},
      {"plotix", &plotixout, yes},          {"noeinfo", &noeinfo, yes},
      {"nlerehelp", &nlerehelp, no},        {"exbuff", &exbuff, no},
      {"fifi", &fifi, no},                  {"calcsdnle", &calcsdnle, no},
      {"project", &project, no},            {"pseudosection", &pseudosection, no},
      {"pseudo", &pseudosection, no},       {"modebox", &modebox, no},
      {"splitbulk", &splitbulk, yes},       {"c8", &c8, no},
      {"oblique", &oblique, no},            {"projcomp", &projcomp, ask},
      {"refit", &refitflag, no},            {"calcsv", &calcsv, no},
      {"dogmin", &dogminflag, no},          {"calcah2o", &calcah2o, no},
      {"calcmu", &calcmu, no},              {"calcmuo", &calcmuo, no},
      {"usecalcq", &usecalcq, no},          {"mcdebug", &mcdebug, no},
      {"batchdebug", &batchdebug, no},      {"mcoutcurrentway", &mcoutcurrentway, yes},
      {"fractdebug", &fractdebug, no},      {"autovar", &autovar, no},
      {"oldmethod", &oldmethod, yes},       {"printguessform", &printxyz, no},
      {"printxyz", &printxyz, no},          {"printmode", &printmode, no},
      {"printsf", &printsf, no},            {"printbulkinfo", &printbulkinfo, no},
      {"incthermo", &incthermo, no},        {"incax", &incax, yes},
      {"incnler", &incnler, no},            {"progress", &progress, no},
      {"justrelu", &justrelu, no},          {"oisr", &oisr, no},
      {"dataok", &dataok, ask},             {"avpdebug", &avpdebug, no},
      {"makeinfo", &makeinfo, no},          {"doallr", &doallr, ask},
  };
  // Each keyword on its own moves its switch away from the default.
  for (const switchcase& c : cases) {
    const char* value = c.def == ask ? "no" : "ask";
    EXPECT_EQ(run(std::string(c.keyword) + " " + value + "\n"), "") << c.keyword;
    EXPECT_EQ(*c.sw, c.def == ask ? no : ask) << c.keyword;
    // The keyword alone, or followed by a value word, is "yes".
    EXPECT_EQ(run(std::string(c.keyword) + " 3 4\n"), "");
    EXPECT_EQ(*c.sw, yes) << c.keyword;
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
  EXPECT_EQ(calctype, 3);
  EXPECT_EQ(defplow, 1.0L);
  EXPECT_EQ(run(""), "");
  for (const switchcase& c : cases) EXPECT_EQ(*c.sw, c.def) << c.keyword;
  EXPECT_EQ(calctype, -1);
  EXPECT_EQ(infolevel, 1);
  EXPECT_EQ(fdaccess, 0);
  EXPECT_EQ(setTinterval, no);
  EXPECT_EQ(tinterval, 0.0L);
  EXPECT_EQ(pinterval, 0.0L);
  EXPECT_EQ(deftlow, 300.0L);
  EXPECT_EQ(defthigh, 1500.0L);
  EXPECT_EQ(defplow, 0.1L);
  EXPECT_EQ(defphigh, 20.0L);
  EXPECT_EQ(ptguess, no);
  EXPECT_EQ(pguess, -101.0L);
  EXPECT_EQ(tguess, -101.0L);
  EXPECT_EQ(onebulkx, 0.0L);  // -1, raised to 0 after the last line
  EXPECT_EQ(setTwindow, no);
  EXPECT_EQ(setfluid, no);
  EXPECT_EQ(setvariance, no);
  EXPECT_EQ(calcg, no);  // pseudosection no switches it off after the last line
  EXPECT_EQ(mcitmax, 1.0L);
  EXPECT_EQ(maxsd, 30.0L);
  EXPECT_EQ(nrbiprop, -1);
  EXPECT_EQ(nxyz, -1);
  EXPECT_EQ(nmc, -1);
  EXPECT_EQ(nnudge, 0);  // -1, raised to 0 after the last line
  EXPECT_EQ(nbatch, 1);  // no batch lines: one batch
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

TEST_F(ScriptReader, Like6FollowsTheDatasetMode) {
  dsmode = 6;
  prefs.strictsyntax = false;
  EXPECT_EQ(run("like6 no\n"), "");
  EXPECT_EQ(like6, yes);  // a newer dataset cannot be switched back
  EXPECT_TRUE(prefs.strictsyntax);
  dsmode = 2;
  prefs.strictsyntax = false;
  EXPECT_EQ(run(""), "");
  EXPECT_EQ(like6, no);
  EXPECT_FALSE(prefs.strictsyntax);
  EXPECT_EQ(run("like6\n"), "");
  EXPECT_EQ(like6, yes);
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
      {"calctype\n", problem("calctype", nodefault), [] { return calctype == -1; }},
      {"calctype 2\n", "", [] { return calctype == 2; }},
      {"calctype yes\n", "", [] { return calctype == -1; }},
      {"calctype 40000\n", problem("calctype", bung), [] { return calctype == -1; }},
      {"fdaccess 1\n", "", [] { return fdaccess == 1; }},
      {"infolevel 3\n", "", [] { return infolevel == 3; }},
      {"setTwindow no 500 700\n", "", [] { return setTwindow == no && tlow == 1 && thigh == 2; }},
      {"setTwindow ask 500\n", problem("setTwindow", bung), [] { return setTwindow == ask && tlow == 1; }},
      {"setTwindow x 700\n", problem("setTwindow", bung), [] { return setTwindow == yes && tlow == 1; }},
      {"setPwindow 2 10 99\n", "", [] { return setPwindow == yes && plow == 2 && phigh == 10; }},
      {"setTinterval 50\n", "", [] { return setTinterval == yes && tinterval == 50; }},
      {"setPinterval\n", problem("setPinterval", bung), [] { return setPinterval == yes; }},
      {"setPinterval 1/2\n", "", [] { return pinterval == 0.5L; }},
      {"setdefTwindow 400 800\n", "", [] { return deftlow == 673 && defthigh == 1073; }},
      {"setdefPwindow 1 9\n", "", [] { return defplow == 1 && defphigh == 9; }},
      {"setvariance auto\n", "", [] { return autovar == yes && setvariance == no; }},
      {"setvar 2\n", "", [] { return variance == 2 && setvariance == yes; }},
      {"setvar\n", "", [] { return setvariance == no; }},
      {"setvar x\n", problem("setvar", bung), [] { return setvariance == no; }},
      {"ptguess 8 600\n", "", [] { return ptguess == yes && pguess == 8 && tguess == 873; }},
      {"ptguess 8 5\n", "", [] { return ptguess == no && tguess == 278; }},  // 278 K is below 283 K
      {"ptguess 1600 600\n", "", [] { return ptguess == no && pguess == 1600; }},
      {"ptguess ask 8 600\n", "", [] { return ptguess == no && pguess == -101; }},
      {"setfluid 0.2 0.8\n", "", [] { return setfluid == yes && xco2 == 0.2L && xh2o == 0.8L; }},
      {"setfluid 0.2\n", "", [] { return setfluid == no; }},
      {"setrockname rock1 x\n", "", [] { return rockname == "rock1"; }},
      {"axfile ax5\n", "", [] { return axfilesuffix == "ax5"; }},
      {"axfile no ax7\n", "", [] { return axfilesuffix == "ax5"; }},
      {"axfile yes ax6\n", "", [] { return axfilesuffix == "ax6"; }},
      {"axfile\n", "", [] { return axfilesuffix.empty(); }},
      {"negP no\n", "", [] { return pmin == -50 && pscale == 1 / 1550.0L && std::fabs(poffset - 50 / 1550.0L) < 1e-18L; }},
      {"gaussmc\n", "", [] { return mccorron; }},
      {"gaussmc ask\n", "", [] { return !mccorron; }},
  };
  for (const valuecase& c : cases) {
    EXPECT_EQ(run(c.script), c.report) << c.script;
    EXPECT_TRUE(c.check()) << c.script;
  }
  // A second window line overrides the first.
  EXPECT_EQ(run("setTwindow 500 700\nsetTwindow 600 800\n"), "");
  EXPECT_EQ(tlow, 873.0L);
  EXPECT_EQ(run("setvar 99999\n"), "stop: getinteger : expecting an integer (2); got: 99999 - bad integer in setvar script");
  EXPECT_EQ(run("axfile ../ax\n").rfind("stop: read scripts : ", 0), 0u);
}

TEST_F(ScriptReader, RulesAfterTheLastLine) {
  EXPECT_EQ(run("dogmin\nc8\nprintbulkinfo\npseudo\n"), "");
  EXPECT_EQ(c8, no);
  EXPECT_EQ(printbulkinfo, no);
  EXPECT_EQ(calcg, yes);
  EXPECT_EQ(run("onebulk 1.5\n"), "");
  EXPECT_EQ(onebulkx, 0.0L);
  EXPECT_EQ(run("onebulk 0.3\n"), "");
  EXPECT_EQ(onebulkx, 0.3L);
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

TEST_F(ScriptFileReopen, KeepingAnswersAndThePreferences) {
  for (const char* keep : {"y\n", "1\n", "= x\n"}) {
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
  EXPECT_EQ(console(), "use same script file? : use same script file? : use same script file? : ");
}

}  // namespace
}  // namespace pg
