// Console prompts: what the console shows, what the log echoes, and what the
// caller gets, for answers fed on standard input.
#include "tests/common/console_fixture.hpp"

namespace pg {
namespace {

using Prompts = pg::testutil::ConsoleTest;

TEST_F(Prompts, IntegerIsAskedAgainWithTheMessageOfTheBadWord) {
  feed("1.5 2\n40000\n\n7 8\n");
  int16 i = 0;
  promptinteger("n", i);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(console(),
            "n : 1.5 not an integer: replace with : 40000 too large: replace with :   : ");
  EXPECT_EQ(log(),
            "n :  1.5 2 \n1.5 not an integer: replace with : 40000\n"
            "40000 too large: replace with : (nothing input)\n  :  7 8 \n");
}

TEST_F(Prompts, RealAndKillAmongWords) {
  feed("x\n-2.5e1\n");
  real x = 0;
  promptreal("T", x);
  EXPECT_EQ(x, -25.0L);
  EXPECT_EQ(console(), "T : x not a real: replace with : ");

  feed("kill 3\n");
  try {
    int16 j = 0;
    promptinteger("n", j);
    FAIL();
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, 0);
  }
}

// A typed temperature (C) at or below -273 C, and a pressure at or below 0
// where the fluids need it, are asked again; what is taken is returned as typed.
TEST_F(Prompts, TemperaturesAndPressuresAskedAgain) {
  feed("-600\n-273\n-272.9\n");
  EXPECT_EQ(prompttemperature("fixed T"), -272.9L);
  feed("0\n-1\n0.5\n0\n");
  EXPECT_EQ(promptpressure("fixed P", true), 0.5L);
  EXPECT_EQ(promptpressure("fixed P", false), 0);
  EXPECT_EQ(log(), "fixed T : -600\nT must be above -273\xA1" "C : try again : -273\n"
                   "T must be above -273\xA1" "C : try again : -272.9\n"
                   "fixed P : 0\nP must be above 0 for H2O and CO2 : try again : -1\n"
                   "P must be above 0 for H2O and CO2 : try again : 0.5\nfixed P : 0\n");
}

TEST_F(Prompts, WordsWithBackspacesAndTheKillRule) {
  feed("ab\bc\n\bx\nkill now\n");
  strings w;
  int16 n;
  promptstrings("w", w, n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(w[1], "ac");
  promptstrings("w", w, n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(w[1], "x");
  promptstrings("w", w, n);  // a kill word among several words is not a kill
  EXPECT_EQ(n, 2);
}

TEST_F(Prompts, ListOfReals) {
  feed("1 2\n3\n");
  rrvector v{};
  int16 n = 3;
  promptreals("P", v, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(v[1], 1.0L);
  EXPECT_EQ(v[3], 3.0L);
  EXPECT_EQ(console(), "P :   : ");

  feed("1 2 3 4\n");
  n = 0;
  promptreals("P", v, n);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(v[4], 4.0L);

  feed("1 x 3\n\n5\n");
  n = 3;
  promptreals("P", v, n);
  EXPECT_EQ(v[2], 5.0L);
  EXPECT_EQ(v[3], 3.0L);

  // More than 40 numbers: the list is cut to 40, nothing is written beyond.
  std::string many;
  for (int k = 1; k <= 45; ++k) many += std::to_string(k) + " ";
  feed(many + "\n");
  n = 0;
  promptreals("P", v, n);
  EXPECT_EQ(n, 40);
  EXPECT_EQ(v[40], 40.0L);
}

// A caller that uses the first `use` values of an answer has the words
// typed beyond them named, with their count; a list cut to its 40 values
// likewise. Words on a further line count with the first.
TEST_F(Prompts, ValuesTypedBeyondThoseUsedAreNamed) {
  std::string many;
  for (int k = 1; k <= 45; ++k) many += std::to_string(k) + " ";
  struct row {
    const char* name;
    std::string typed;
    int16 n;
    int use;
    std::string console;
  } rows[] = {
      {"window, one more", "400 900 1000\n", 2, 2, "W : 3 values typed, more than 2 : 1 not used, 1000\n"},
      {"window, as many", "400 900\n", 0, 2, "W : "},
      {"window, fewer", "400\n", 0, 2, "W : "},
      {"four, two more", "1 2 3 4 5 6\n", 0, 4, "W : 6 values typed, more than 4 : 2 not used, 5 ... 6\n"},
      {"four over two lines", "1 2\n3 4 5\n", 4, 4, "W :   : 5 values typed, more than 4 : 1 not used, 5\n"},
      {"list of 45", many + "\n", 0, 40, "W : 45 values typed, more than 40 : 5 not used, 41 ... 45\n"},
      {"not told", "400 900 1000\n", 2, 0, "W : "},
  };
  std::string expected;
  for (const row& r : rows) {
    feed(r.typed);
    rrvector v{};
    int16 n = r.n;
    promptreals("W", v, n, r.use);
    expected += r.console;
    EXPECT_EQ(v[1], r.typed[0] == '4' ? 400.0L : 1.0L) << r.name;
  }
  EXPECT_EQ(console(), expected);
}

// An answer holds 255 characters: a longer one is cut before the word that
// runs past them, never inside a number, with a line naming the words not
// read; the answer after it is read at its own prompt.
TEST_F(Prompts, LongAnswerCutBetweenWords) {
  // 40 values 1.0001 ... 1.0040, six characters one blank apart: 279
  // characters; the 37th takes characters 253 to 258, so 36 are read
  std::string line, echo = " ";
  for (int k = 1; k <= 40; ++k) {
    const std::string w = "1.00" + std::string(k < 10 ? "0" : "") + std::to_string(k);
    line += (k > 1 ? " " : "") + w;
    if (k <= 36) echo += w + " ";
  }
  feed(line + "\n7\n");
  rrvector v{};
  int16 n = 0;
  promptreals("P", v, n);
  ASSERT_EQ(n, 36);
  EXPECT_EQ(v[36], 1.0036L);
  real x = 0;
  promptreal("T", x);
  EXPECT_EQ(x, 7);
  const std::string said = "answer longer than 255 characters : 4 words not read, 1.0037 ... 1.0040\n";
  EXPECT_EQ(console(), "P : " + said + "T : ");
  EXPECT_EQ(log(), "P : " + echo + "\n" + said + "T : 7\n");
}

// Where the cut falls: a word that ends at the 255th character is read (its
// echo, 257 characters with its blanks, drops the leading blank rather than a
// digit), one that runs past it is not; blanks past it are no loss; a single
// word longer than the line is named by its first 20 characters.
TEST_F(Prompts, LongAnswerCutPositions) {
  std::string fits = "abcde";  // 5 + 50 x 5 = 255 characters
  for (int k = 1; k <= 50; ++k) fits += " abcd";
  const struct {
    std::string answer;
    int n;
    std::string echo, said;  // the log's echo and the line after it ("" for none)
  } cases[] = {
      {fits + " more", 51, fits, "answer longer than 255 characters : 1 word not read, more\n"},
      {fits + "x more", 50, " " + fits.substr(0, 250) + " ",
       "answer longer than 255 characters : 2 words not read, abcdx ... more\n"},
      {fits, 51, fits, ""},
      {"1 2 3" + std::string(300, ' '), 3, " 1 2 3 ", ""},
      {std::string(300, 'x'), 0, "(nothing input)",
       "answer longer than 255 characters : 1 word not read, " + std::string(20, 'x') + "\xC9\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.size());
    feed(c.answer + "\n");
    const std::size_t before = log().size();
    strings w;
    int16 n;
    promptstrings("w", w, n);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(log().substr(before), "w : " + c.echo + "\n" + c.said);
  }
}

// Each spelling with what query and promptcontrol make of it: yes and y in
// any case, 1 and an empty answer are yes for both; ok (any case) only for
// promptcontrol; every other word is no.
TEST_F(Prompts, YesNoAnswersInEitherCase) {
  struct spelling {
    const char* answer;
    bool query, control;
  };
  const spelling cases[] = {
      {"", true, true},     {"y", true, true},     {"Y", true, true},      {" yes ", true, true},
      {"YES", true, true},  {"Yes", true, true},   {"yEs", true, true},    {"1", true, true},
      {"ok", false, true},  {"OK", false, true},   {"Ok", false, true},    {"n", false, false},
      {"N", false, false},  {"no", false, false},  {"NO", false, false},   {"0", false, false},
      {"yes!", false, false}, {"ye", false, false}, {"y y", false, false}, {"11", false, false},
  };
  std::string input, want;
  for (const auto& c : cases) {
    input += std::string(c.answer) + "\n" + c.answer + "\n";
    want += std::string("go ? ") + (c.query ? "yes" : "no") + "\nset ? " + (c.control ? "yes" : "no") + "\n";
  }
  feed(input);
  for (const auto& c : cases) {
    EXPECT_EQ(query("go"), c.query) << "'" << c.answer << "'";
    controlboolean sw = ask;
    promptcontrol("set", sw);
    EXPECT_EQ(sw, c.control ? yes : no) << "'" << c.answer << "'";
  }
  EXPECT_EQ(log(), want);
}

TEST_F(Prompts, QueryHelpThenAnswer) {
  feed("?\n?\n");
  EXPECT_FALSE(query("go"));  // a second "?" is simply not a yes
  EXPECT_EQ(console(), "go ? \nyou are on your own...\n\ngo ? ");
}

TEST_F(Prompts, QueryEndOfInputIsAReadError) {
  feed("");
  try {
    query("go");
    FAIL();
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, 100);
  }
}

TEST_F(Prompts, ControlSwitch) {
  feed("ok\nx\n");
  controlboolean a = ask, b = ask, c = no;
  promptcontrol("first", a);
  promptcontrol("second", b);
  promptcontrol("never", c);
  promptcontrol("first", a);  // settled: not asked again
  EXPECT_EQ(a, yes);
  EXPECT_EQ(b, no);
  EXPECT_EQ(c, no);
  EXPECT_EQ(console(), "first ? second ? ");
  EXPECT_EQ(log(), "first ? yes\nsecond ? no\n");
}

TEST_F(Prompts, FileWordLinesAndComments) {
  std::string p = (dir_ / "words.txt").string();
  std::ofstream(p, std::ios::binary) << "a b %c d\r\nsecond line\rthird";
  textfile f;
  ASSERT_TRUE(f.openread(p));
  strings w;
  int16 n;
  readwords(f, w, n, true);
  EXPECT_EQ(n, 2);
  readwords(f, w, n, false);  // CR LF and CR both end a line
  EXPECT_EQ(n, 2);
  EXPECT_EQ(w[2], "line");
  readwords(f, w, n, false);
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(f.eof());
  outchannels = 0;
  EXPECT_THROW(readwords(f, w, n, false), ProgramEnd);
}

// A byte-order mark is skipped at the start of the file only, on every
// opening; the same bytes further on are text.
TEST_F(Prompts, FileByteOrderMarkAtTheStartOnly) {
  std::string p = (dir_ / "bom.txt").string();
  std::ofstream(p, std::ios::binary) << "\xEF\xBB\xBFscriptfile ol\r\n\xEF\xBB\xBFol";
  textfile f;
  for (int opening = 1; opening <= 2; ++opening) {
    ASSERT_TRUE(f.openread(p));
    std::string line;
    ASSERT_TRUE(f.readline(line));
    EXPECT_EQ(line, "scriptfile ol");
    ASSERT_TRUE(f.readline(line));
    EXPECT_EQ(line, "\xEF\xBB\xBFol");
    f.close();
  }
  std::ofstream(p, std::ios::binary) << "\xEF\xBB\xBF";  // a mark alone is one empty line
  ASSERT_TRUE(f.openread(p));
  std::string line = "x";
  EXPECT_TRUE(f.readline(line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(f.readline(line));
}

}  // namespace
}  // namespace pg

namespace pg {
namespace {

using Channels = pg::testutil::ConsoleTest;

TEST_F(Channels, PutstrLineEndsMasksAndPageWidth) {
  putstr(0, "", 1, mconsole | mlog);
  putstr(1, "text", 2, mlog);
  putstr(-1, "x", 3, mlog);        // any count but 0 and 1 gives two line ends
  putstr(0, "nowhere", 1, mout | mic);  // channels that are not open: nothing, no error
  putstr(0, std::string(79, 'a'), 1, mconsole | mlog);
  putstr(0, std::string(78, 'b'), 0, mconsole);
  EXPECT_EQ(console(), "\n" + std::string(78, 'a') + "#\n" + std::string(78, 'b'));
  EXPECT_EQ(log(), "\n\ntext\n\n\n\nx\n\n" + std::string(79, 'a') + "\n");
}

TEST_F(Channels, BombReportForBothFaults) {
  feed("\n\n");
  try {
    bombout("setup phases", "no phases", yourfault);
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(log(), "\n\n BOMBED in setup phases : no phases\n\n");
  EXPECT_FALSE(logfile.isopen());  // closed by the stop

  logfile.rewrite((dir_ / "log.txt").string());
  outchannels = mconsole | mlog;
  try {
    bombout("calcq", "lost", myfault);
  } catch (const ProgramEnd&) {
  }
  const std::string block = std::string("\n\n BOMBED in calcq : lost\n\n\n===This shouldn't have happened...===\n") +
                            "Please notify KW at \"" + maintainercontact +
                            "\"\nwith full details, relevant files etc etc\n\n";
  EXPECT_EQ(log(), block);
  EXPECT_EQ(console(), "\n\n BOMBED in setup phases : no phases\n\n\nhit return to exit program\n" + block +
                           "\nhit return to exit program\n");
}

}  // namespace
}  // namespace pg
