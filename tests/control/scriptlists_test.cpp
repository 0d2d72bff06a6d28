// Script keywords that give lists: activities and chemical potentials,
// isopleths, projections, bulk compositions, rock bulk information, the liquid
// conversion matrix, phase lists, guesses, nudges, colours, reaction sets and
// the fractionation path, with the limits of their tables.
#include <cmath>
#include <tuple>

#include "common/settings.hpp"
#include "thermo/dataset.hpp"
#include "control/script.hpp"
#include "tests/control/script_fixture.hpp"

namespace pg {
namespace {

using testutil::bung;
using testutil::problem;
using ScriptLists = testutil::ScriptTest;

// n words "<prefix>1 <prefix>2 ..." spread over physical lines of 20 words.
std::string names(const std::string& keyword, const std::string& prefix, int n) {
  std::string s = keyword;
  for (int k = 1; k <= n; ++k) s += " " + prefix + std::to_string(k) + (k % 20 == 0 && k < n ? " \\\n" : "");
  return s + "\n";
}

std::string numbers(const std::string& keyword, int n) {
  std::string s = keyword;
  for (int k = 1; k <= n; ++k) s += " " + std::to_string(k);
  return s + "\n";
}

TEST_F(ScriptLists, ActivityAndChemicalPotentialVariables) {
  EXPECT_EQ(run("seta H2O\n"), "");
  EXPECT_EQ(nlna, 1);
  EXPECT_EQ(lnaval[1], 10.0L);  // "to be set"

  EXPECT_EQ(run("seta H2O 0.5 CO2\n"), "");
  EXPECT_EQ(nlna, 2);
  EXPECT_EQ(lnaname[2], "CO2");
  EXPECT_NEAR(static_cast<double>(lnaval[1]), -0.6931471805599453, 1e-15);  // ln 0.5
  EXPECT_EQ(lnaval[2], 10.0L);

  // Given as ln a; but after a seta line the value is an activity.
  EXPECT_EQ(run("setlna q -2\n"), "");
  EXPECT_EQ(lnaval[1], -2.0L);
  EXPECT_EQ(run("seta\nsetlna q 0.5\n"), "");
  EXPECT_NEAR(static_cast<double>(lnaval[1]), -0.6931471805599453, 1e-15);

  EXPECT_EQ(run("setmu O2 -10.5 H2O\n"), "");
  EXPECT_EQ(nmu, 2);
  EXPECT_EQ(muval[1], -10.5L);
  EXPECT_EQ(muval[2], 0.0L);

  // An activity must be positive; a number out of range does not read.
  EXPECT_EQ(run("seta H2O 0\n"), problem("seta", bung));
  EXPECT_EQ(nlna, 0);
  EXPECT_EQ(scr.seta, no);
  EXPECT_EQ(run("setlna H2O 1e70\n"), "");
  EXPECT_EQ(nlna, 0);
  EXPECT_EQ(scr.setlna, no);
  // Six variables at most: the names past them are named, not used.
  EXPECT_EQ(run("setlna a 1 b c 2 d e f g 3 h\n"), problem("setlna", bung + ": 8 names, more than 6 : 2 not used, g ... h"));
  EXPECT_EQ(nlna, 6);
  EXPECT_EQ(lnaname[6], "f");
  EXPECT_EQ(lnaval[3], 2.0L);
  EXPECT_EQ(console(),
            "ln a(H2O) =      -0.69\nln a(CO2) - to be set \n"
            "ln a(q) =      -2.00\nln a(q) =      -0.69\n"
            "mu(O2) =     -10.50\nmu(H2O) - to be set \n"
            "ln a(a) =       1.00\nln a(b) - to be set \nln a(c) =       2.00\n"
            "ln a(d) - to be set \nln a(e) - to be set \nln a(f) - to be set \n");
}

TEST_F(ScriptLists, IsoplethsAndProjections) {
  EXPECT_EQ(run("setiso x(g) 0.1 0.5 0.05\nsetmodeiso no g 0 1 0.1\nzeromodeiso g1 g2\n"), "");
  EXPECT_EQ(scr.setisoname, "x(g)");
  EXPECT_NEAR(static_cast<double>(scr.setisostep), 0.05, 1e-15);
  EXPECT_EQ(scr.setmodeiso, no);
  EXPECT_TRUE(scr.modeisoname.empty());
  EXPECT_EQ(scr.zeromodename[2], "g2");

  // The flag word in any case; a word alone after the keyword is its flag
  // word, a number never a name: either is listed and the switch keeps its
  // value. A name whose values are asked follows a flag word. One isopleth
  // comes from the script: a second line is listed and the first kept.
  struct isocase {
    const char* script;
    std::string report;
    controlboolean setiso, setmodeiso;
    const char* name;
  };
  const isocase isocases[] = {
      {"setiso NO\nsetmodeiso No\n", "", no, no, ""},
      {"setiso Ask x(g)\n", "", ask, ask, "x(g)"},
      {"setiso yes x(g)\n", "", yes, ask, "x(g)"},
      {"setiso off\n", problem("setiso", bung + ": \"off\" is not yes, no or ask"), no, ask, ""},
      {"setiso ask\nsetiso x(g)\n", problem("setiso", bung + ": \"x(g)\" is not yes, no or ask"), ask, ask, ""},
      {"setiso 1\n", problem("setiso", bung + ": \"1\" is not yes, no, ask or a variable name"), no, ask, ""},
      {"setiso 1 0.2 0.4 0.1\n", problem("setiso", bung + ": \"1\" is not yes, no, ask or a variable name"), no,
       ask, ""},
      {"setiso yes 1 0.2 0.4 0.1\n", problem("setiso", bung + ": \"1\" is not a variable name"), no, ask, ""},
      {"setmodeiso on\n", problem("setmodeiso", bung + ": \"on\" is not yes, no or ask"), no, ask, ""},
      {"setmodeiso 2 0 1 0.1\n", problem("setmodeiso", bung + ": \"2\" is not yes, no, ask or a phase name"), no,
       ask, ""},
      // values that are not low, high and interval are named; the name
      // stays and its values are asked
      {"setiso yes x(g) 0.2 0.4\n", problem("setiso", bung + ": x(g) \"0.2 0.4\": not low, high and interval"), yes,
       ask, "x(g)"},
      {"setmodeiso yes pa 1\n", problem("setmodeiso", bung + ": pa \"1\": not low, high and interval"), no, yes, ""},
      {"setmodeiso yes pa 0.1 abc 0.1\n", problem("setmodeiso", bung + ": \"abc\" is not a number"), no, yes, ""},
      {"setiso x(g) 0.2 0.4 0.1\nsetiso x(en) 0.5 0.5 0.1\n",
       problem("setiso", bung + ": x(en): a second isopleth, x(g) is kept"), yes, ask, "x(g)"},
  };
  for (const isocase& c : isocases) {
    EXPECT_EQ(run(c.script), c.report) << c.script;
    EXPECT_EQ(scr.setiso, c.setiso) << c.script;
    EXPECT_EQ(scr.setmodeiso, c.setmodeiso) << c.script;
    EXPECT_EQ(scr.setisoname, c.name) << c.script;
  }
  EXPECT_EQ(scr.setisolow, 0.2L);
  // A range keeps its line as written, to name it where a value is refused;
  // a line without one leaves its values to be asked.
  EXPECT_EQ(run("setmodeiso yes pa 0.5 1.5 5e-1\n"), "");
  EXPECT_EQ(scr.modeisohigh, 1.5L);
  const std::string& where = scr.modeisoline;  // the fixture's script is read by its path
  EXPECT_EQ(where.substr(0, 29), "setmodeiso pa 0.5 1.5 5e-1 (/") << where;
  EXPECT_EQ(where.substr(where.size() - 17), "/pg-t.txt line 1)") << where;
  EXPECT_EQ(run("setmodeiso yes pa 1\n"), problem("setmodeiso", bung + ": pa \"1\": not low, high and interval"));
  EXPECT_EQ(scr.modeisohigh, 0.0L);
  EXPECT_EQ(where.substr(0, 15), "setmodeiso pa (") << where;  // the name alone, to name it if not held

  EXPECT_EQ(run("setproject a 1 2 3\nsetproject b 4 5 6\nsetproject c 1 2\n"), problem("setproject", bung));
  EXPECT_EQ(scr.nproj, 2);
  EXPECT_EQ(scr.nprojox, 3);
  EXPECT_EQ(scr.projmode, 2);
  EXPECT_EQ(projname[2], "b");
  EXPECT_EQ(projapex[2][3], 6.0L);
  EXPECT_EQ(scr.setproject, no);

  std::string nine;
  for (int k = 1; k <= 9; ++k) nine += "setproject p" + std::to_string(k) + " 1 2\n";
  EXPECT_EQ(run(nine), problem("setproject", bung + ": too many apices : 9 (max = 8), not used (" + path("pg-t.txt") +
                                                " line 9)"));
  EXPECT_EQ(scr.nproj, 8);
  EXPECT_EQ(projname[8], "p8");
  EXPECT_EQ(run(numbers("setproject a", 20)), problem("setproject", bung));
  EXPECT_EQ(scr.nprojox, 19);
  EXPECT_EQ(projapex[1][19], 19.0L);
}

TEST_F(ScriptLists, BulkCompositions) {
  EXPECT_EQ(run("setbulk 1 3\nsetbulk 2 2\nsetbulk 1 1\n"), "");
  EXPECT_EQ(scr.nbulks, 101);
  EXPECT_EQ(bulk1[1], 25.0L);  // 1 of 4, as per cent
  EXPECT_EQ(bulk1[2], 75.0L);
  EXPECT_EQ(bulk2[1], 50.0L);
  EXPECT_EQ(run("setbulk 1 2\nsetbulk 1 2 3\n"), "");  // later lines read as many as the first
  EXPECT_EQ(run("setbulk 1 2\nsetbulk 1\n"), problem("setbulk", bung));
  EXPECT_EQ(scr.setbulk, no);
  EXPECT_EQ(scr.nbulkox, 0);
  EXPECT_EQ(run("setbulk 1 -1\n"), problem("setbulk", bung));
  EXPECT_EQ(run("setbulk no 1 2\n"), "");
  EXPECT_EQ(scr.nbulks, 0);
  // 20 values: the 19 oxides are taken, scaled to their own sum 190.
  EXPECT_EQ(run(numbers("setbulk", 20)), problem("setbulk", bung));
  EXPECT_EQ(scr.nbulkox, 19);
  EXPECT_EQ(bulk1[19], 1900.0L / 190);
}

TEST_F(ScriptLists, RockBulkInformation) {
  EXPECT_EQ(run("rbi 1 3\nrbi 10 20 70\nrbi 30 30 40\n"), "");
  EXPECT_EQ(scr.nrbiprop, 2);
  EXPECT_EQ(rbiprop[0][1], 0.25L);
  EXPECT_EQ(scr.nbulks, 1);
  EXPECT_EQ(scr.setbulk, yes);
  // Per oxide: 100 x (0.25 x 10/100 + 0.75 x 30/100), and so on.
  EXPECT_NEAR(static_cast<double>(bulk1[1]), 25.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(bulk1[2]), 27.5, 1e-12);
  EXPECT_NEAR(static_cast<double>(bulk1[3]), 47.5, 1e-12);

  // A failed line switches the set off; later rbi lines are not read, but
  // the switch still takes their flag.
  EXPECT_EQ(run("rbi 1 3\nrbi 10 20 70\nrbi 5\n"), problem("rbi", bung));
  EXPECT_EQ(scr.rbi, no);
  EXPECT_EQ(run("rbi 1 3\nrbi 10 20 70\nrbi 5\nrbi 1 3\n"), problem("rbi", bung));
  EXPECT_EQ(scr.rbi, yes);
  EXPECT_EQ(scr.nrbiprop, 0);
  EXPECT_EQ(scr.setbulk, no);
  // A word that is no number is quoted, a signed one too.
  EXPECT_EQ(run("rbi yes +1 3\n"), problem("rbi", bung + ": \"+1\" is not a number"));
  EXPECT_EQ(run("rbi 1 3\nrbi +10 20 70\n"), problem("rbi", bung + ": \"+10\" is not a number"));
  EXPECT_EQ(scr.rbi, no);

  // A proportion or an amount below 0 (a sign slipped) makes no rock: the
  // line is named with the value, in either dataset form (the newer does not
  // sum the amounts), and the set is off.
  for (const int16 mode : {0, 6}) {
    dsmode = mode;
    EXPECT_EQ(run("rbi 1 3\nrbi 10 20 70\nrbi 30 -30 40\n"), problem("rbi", bung + ": rbi 30 -30 40 : -30 is below 0"))
        << mode;
    EXPECT_EQ(scr.rbi, no);
    EXPECT_EQ(scr.setbulk, no);
    EXPECT_EQ(run("rbi -1 3\nrbi 10 20 70\nrbi 30 30 40\n"), problem("rbi", bung + ": rbi -1 3 : -1 is below 0"))
        << mode;
    EXPECT_EQ(scr.nrbiprop, 0);
  }

  // With the newer dataset the phases' oxides are kept but not summed.
  dsmode = 6;
  EXPECT_EQ(run("rbi 1 1\nrbi 1 2\nrbi 3 4\n"), "");
  EXPECT_EQ(bulk1[1], 0.0L);
  EXPECT_EQ(rbiprop[2][2], 4.0L);
  dsmode = 0;

  // More numbers than a line hands over.
  EXPECT_EQ(run(numbers("rbi", 45)), problem("rbi", bung));
  EXPECT_EQ(scr.nrbiprop, 40);
  EXPECT_EQ(console(),
            "\nread bulk info         2\n    0.25000    0.75000\n\n"
            "   10.00000   20.00000   70.00000\n   30.00000   30.00000   40.00000\n\n"
            "\nread bulk info         2\n    0.50000    0.50000\n\n"
            "    1.00000    2.00000\n    3.00000    4.00000\n\n");
}

TEST_F(ScriptLists, LiquidConversionMatrix) {
  EXPECT_EQ(run("convliq 1 2 3\nconvliq 4 5 6\nconvliq 7 8\n"), "");
  EXPECT_EQ(scr.nconvliqrow, 2);
  EXPECT_EQ(scr.nconvliqcol, 3);
  EXPECT_EQ(convliqmat[2][1], 4.0L);
  EXPECT_EQ(run("convliq 1 x 3\n"), problem("convliq", bung));
  EXPECT_EQ(scr.nconvliqrow, 0);
  // A coefficient must fit the field of 8 it is shown in with 2 decimals and
  // a blank before it; one that does not drops the matrix like a word does.
  EXPECT_EQ(run("convliq yes 9999.99 -999.99\n"), "");
  EXPECT_EQ(scr.nconvliqrow, 1);
  for (const char* line : {"convliq yes 1 2147483648 2\n", "convliq yes 1 -2147483648 2\n",
                           "convliq 1 2\nconvliq 10000 0\n", "convliq -1000 0\n"}) {
    EXPECT_EQ(run(line), problem("convliq", bung)) << line;
    EXPECT_EQ(scr.nconvliqrow, 0) << line;
    EXPECT_EQ(scr.convliq, no) << line;
  }
  EXPECT_EQ(run(numbers("convliq", 14)),
            "stop: reading scripts : " + path("pg-t.txt") + " line 1: too many columns in a convliq row : 14 (max = 13)");
  std::string rows;
  for (int k = 1; k <= 12; ++k) rows += "convliq 1 2\n";
  EXPECT_EQ(run(rows), "stop: reading scripts : " + path("pg-t.txt") + " line 12: too many convliq rows : 12 (max = 11)");
  // the rows confirmed, an empty line for the failed one, then the widest coefficients
  const std::string confirmed =
      "    1.00    2.00    3.00\n    4.00    5.00    6.00\n    4.00    5.00    6.00\n\n 9999.99 -999.99\n";
  EXPECT_EQ(console().substr(0, confirmed.size()), confirmed);
}

TEST_F(ScriptLists, PhaseListsWithSamecodingAndInExcess) {
  EXPECT_EQ(run("samecoding g1 g2 g3\ninexcess q a\nwhich a g1 b\nsamecoding b b2\n"), "");
  const char* expect[] = {"", "a", "g1", "g2", "g3", "b", "q"};
  ASSERT_EQ(scr.nwhich, 6);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(whichname[k], expect[k]) << k;
  EXPECT_EQ(whichsame[2], 3);
  EXPECT_EQ(whichsame[5], 0);  // the samecoding line after the which line does nothing to it
  EXPECT_FALSE(whichorig[3]);
  EXPECT_TRUE(whichorig[5]);
  EXPECT_EQ(scr.nwhichwritten, 5);

  // Lists take what fits; the names past their end are named, not used:
  // 30 of exclude (ignore, omit), 8 of inexcess (setexcess, inexcess0).
  EXPECT_EQ(run(names("exclude", "e", 31) + names("inexcess", "x", 9)),
            "\nScript problems\n\"exclude\"" + bung + ": 31 names, more than 30 : 1 not used, e31\n\"inexcess\"" + bung +
                ": 9 names, more than 8 : 1 not used, x9\n\n");
  EXPECT_EQ(scr.nexclude, 30);
  EXPECT_EQ(scr.ninexcess, 8);
  EXPECT_EQ(run(names("omit", "e", 30) + names("inexcess0", "x", 8)), "");
  EXPECT_EQ(scr.nexclude, 30);
  EXPECT_EQ(scr.ninexcess0, 8);
  EXPECT_EQ(run(names("ignore", "e", 33) + names("setexcess", "x", 10)),
            "\nScript problems\n\"ignore\"" + bung + ": 33 names, more than 30 : 3 not used, e31 ... e33\n\"setexcess\"" +
                bung + ": 10 names, more than 8 : 2 not used, x9 ... x10\n\n");
  EXPECT_EQ(excludename[30], "e30");
  EXPECT_EQ(inexcessname[8], "x8");
  EXPECT_EQ(run("inexcess w5 p1\n" + names("which", "w", 219)), "");
  EXPECT_EQ(scr.nwhich, 220);
  EXPECT_EQ(run("inexcess p1 p2\n" + names("which", "w", 219)),
            "stop: readscripts : too many in augmented which 1");
  EXPECT_EQ(run(numbers("samecoding", 10)), "");
  EXPECT_EQ(run(numbers("samecoding", 11)),
            "stop: reading scripts : " + path("pg-t.txt") + " line 1: too many items in a samecoding line : 11 (max = 10)");
  std::string nine;
  for (int k = 1; k <= 9; ++k) nine += "samecoding s" + std::to_string(k) + " t\n";
  EXPECT_EQ(run(nine), "stop: reading scripts : " + path("pg-t.txt") + " line 9: too many samecoding lines : 9 (max = 8)");
  // A "no" line turns samecoding off; later lines are ignored.
  EXPECT_EQ(run("samecoding no\nsamecoding a b\nwhich a\n"), "");
  EXPECT_EQ(scr.nsamecoding, 0);
  EXPECT_EQ(scr.nwhich, 1);
}

TEST_F(ScriptLists, StartingGuessesAndNudges) {
  EXPECT_EQ(run("xyz x(g) 0.3 sd -1 range 0.1 0.5\nreadxyz y(g) 0.4 range 0.2 0.6\nxyzguess z(g) 0.5 sd x\n"),
            "");
  EXPECT_EQ(scr.nxyz, 3);
  EXPECT_EQ(xyzsd[1], 0.0L);  // a negative sd becomes 0
  EXPECT_EQ(xyzhi[1], 0.5L);
  EXPECT_EQ(xyzlo[2], 0.2L);
  EXPECT_EQ(xyzhi[3], 1.0L);
  EXPECT_EQ(run("xyz x(g) 0.3\nxyz no\nxyz y(g) 0.4\n"), "");
  EXPECT_EQ(scr.nxyz, 0);
  EXPECT_EQ(scr.xyzguess, yes);
  EXPECT_EQ(run("xyz x(g) abc\n"), problem("xyz", bung + ": \"abc\" is not a number"));
  EXPECT_EQ(scr.xyzguess, no);
  // 200 xyzguess lines and 72 modeguess lines at most: one more stops, named.
  std::string many;
  for (int k = 1; k <= 201; ++k) many += "xyzguess x(g) 0.1\n";
  EXPECT_EQ(run(many), "stop: reading scripts : " + path("pg-t.txt") + " line 201: too many xyzguess lines : 201 (max = 200)");
  many.clear();
  for (int k = 1; k <= 73; ++k) many += "modeguess g 0.1\n";
  EXPECT_EQ(run(many), "stop: reading scripts : " + path("pg-t.txt") + " line 73: too many modeguess lines : 73 (max = 72)");
  EXPECT_EQ(run("modeguess g q\n"), problem("modeguess", bung + ": \"q\" is not a number"));

  EXPECT_EQ(run("nudge g W(py,gr)b 1.5\nnudge h a(x) -2\nnudge k DQF(q)c 3\n"), "");
  EXPECT_EQ(scr.nnudge, 3);
  EXPECT_EQ(nudgerec[1].kind, 1);
  EXPECT_EQ(nudgerec[1].term, 2);
  EXPECT_EQ(nudgerec[1].param, "W(py,gr)");
  EXPECT_EQ(nudgerec[2].kind, 2);
  EXPECT_EQ(nudgerec[2].term, 1);
  EXPECT_EQ(nudgerec[2].param, "a(x)");
  EXPECT_EQ(nudgerec[2].amount, -2.0L);
  EXPECT_EQ(nudgerec[3].kind, 3);
  EXPECT_EQ(nudgerec[3].term, 3);
  // A wrong parameter names the script, the line and the word; the amount's
  // stop gets the script and line on standard error.
  const std::string place = path("pg-t.txt") + " line 1: ";
  const std::string rule = ": a parameter is W(..), a(..) or DQF(..), with or without its term a, b or c";
  const std::pair<const char*, std::string> stops[] = {
      {"nudge g abc 1\n", place + "nudge g abc: \"abc\" is not a parameter of g" + rule},
      {"nudge g W(xy 1\n", place + "nudge g W(xy: \"W(xy\" is not a parameter of g" + rule},
      {"nudge g b(x) 1\n", place + "nudge g b(x): \"b(x)\" is not a parameter of g" + rule},
      {"nudge g W(x)\n", "in nudge, no amount"},
      {"nudge g W(x)b one\n", "in nudge, no amount: \"one\" is not a number"},
  };
  for (const auto& [text, stopped] : stops) EXPECT_EQ(run(text), "stop: reading scripts : " + stopped) << text;
  std::string eleven;
  for (int k = 1; k <= 11; ++k) eleven += "nudge g W(x) 1\n";
  EXPECT_EQ(run(eleven), "stop: reading scripts : " + path("pg-t.txt") + " line 11: too many nudges : 11 (max = 10)");
}

TEST_F(ScriptLists, ColoursAndReactionSets) {
  EXPECT_EQ(run("rgb g 1 2 3\nrgb h 1 256 3\nrgb k 1 2 3\n"), "");
  EXPECT_EQ(scr.nrgb, 0);
  // Rows of any count are kept (the rock says which count is wanted); a
  // line without coefficients switches the set off.
  EXPECT_EQ(run("setisr 1 -1 0\nsetisr 0 2 -2\nsetisr 1 2\nsetisr yes\n"), "");
  EXPECT_EQ(scr.nisr, 3);
  EXPECT_EQ(isrcount[1], 3);
  EXPECT_EQ(isrcount[3], 2);
  EXPECT_EQ(isrcoef[2][3], -2);
  EXPECT_EQ(isrcoef[3][2], 2);
  EXPECT_EQ(isrplace[3], path("pg-t.txt") + " line 3");
  EXPECT_EQ(scr.setisr, no);
  EXPECT_EQ(run(numbers("setisr", 40)), "");
  EXPECT_EQ(isrcoef[1][40], 40);
  EXPECT_EQ(run(numbers("setisr", 41)),
            "stop: reading scripts : " + path("pg-t.txt") + " line 1: too many coefficients in a setisr line : 41 (max = 40)");
  // 21 independent reactions (row k: 1 at place k of 22), one more than the
  // table holds; then 22.
  const auto unit = [](int k) {
    std::string row = "setisr";
    for (int j = 1; j <= 22; ++j) row += j == k ? " 1" : " 0";
    return row + "\n";
  };
  std::string rows;
  for (int k = 1; k <= 21; ++k) rows += unit(k);
  EXPECT_EQ(run(rows), problem("setisr", bung + ": too many setisr lines : 21 (max = 20), not used (" +
                                            path("pg-t.txt") + " line 21)"));
  EXPECT_EQ(scr.nisr, 20);
  EXPECT_EQ(isrcoef[20][20], 1);
  const auto past = [this](int count, int line) {
    return "\"setisr\"" + bung + ": too many setisr lines : " + std::to_string(count) + " (max = 20), not used (" +
           path("pg-t.txt") + " line " + std::to_string(line) + ")\n";
  };
  EXPECT_EQ(run(rows + unit(22)), "\nScript problems\n" + past(21, 21) + past(22, 22) + "\n");
  std::string colours;
  for (int k = 1; k <= maxem + 1; ++k) colours += "rgb g 1 2 3\n";
  EXPECT_EQ(run(colours), problem("rgb", bung + ": too many rgb lines : " + std::to_string(maxem + 1) + " (max = " +
                                           std::to_string(maxem) + "), not used (" + path("pg-t.txt") + " line " +
                                           std::to_string(maxem + 1) + ")"));
  EXPECT_EQ(scr.nrgb, maxem);
  const std::string echo =
      "rgb = 1)     g   1   2   3\nrgb = -\n"
      "isr input     3\n   1  -1   0\n   0   2  -2\n   1   2\nsetisr aborted - wrong number of coeffs?\n"
      "isr input    40\n";
  EXPECT_EQ(console().rfind(echo, 0), 0u);
}

TEST_F(ScriptLists, FractionationPath) {
  EXPECT_EQ(run("which a b\nrbi 1 1\nrbi 1 2\nrbi 3 4\nfract a 0.1 1 5 500 0.5 10 2\n"), "");
  EXPECT_EQ(scr.fractionation, yes);
  EXPECT_EQ(fractname, "a");
  EXPECT_EQ(fractt, 773.0L);
  EXPECT_EQ(nfractstep, 2);
  EXPECT_EQ(scr.nrbiprop, 1);    // the fractionated phase leaves the rbi data
  EXPECT_EQ(rbiprop[0][1], 1);   // and the phase left is the whole rock (0.5 of it as written)
  // The proportions left, divided by their sum: 0.3 and 0.2 of 0.5.
  EXPECT_EQ(run("which a b c\nrbi 0.3 0.2 0.5\nrbi 1 2\nrbi 3 4\nrbi 5 6\nfract c 0.1 1 5 500 0.5 10 2\n"), "");
  EXPECT_EQ(scr.nrbiprop, 2);
  EXPECT_NEAR(rbiprop[0][1], 0.6L, 1e-18L);
  EXPECT_NEAR(rbiprop[0][2], 0.4L, 1e-18L);
  // The number of steps is rounded, halves to the even one.
  for (const auto& [steps, want] : {std::pair{"2.5", 2}, {"3.5", 4}, {"2.4", 2}}) {
    EXPECT_EQ(run(std::string("which a b\nfract a 0.1 0 5 500 0.5 10 ") + steps + "\n"), "") << steps;
    EXPECT_EQ(nfractstep, want) << steps;
  }
  // Values that cannot be meant fail the line as a problem that names each
  // by its word: a porosity outside 0 to below 1, an extraction value other
  // than 0 or 1, a starting T at or below -273 C, a number of steps that,
  // rounded, lies outside 1 to 32767.
  const struct {
    const char* values;  // porosity, extract, P, T, dP, dT, steps
    const char* why;
  } refused[] = {
      {"5 0 5 500 0.5 10 3", "porosity 5 not from 0 to below 1"},
      {"-0.5 0 5 500 0.5 10 3", "porosity -0.5 not from 0 to below 1"},
      {"1 0 5 500 0.5 10 3", "porosity 1 not from 0 to below 1"},
      {"1.0000001 0 5 500 0.5 10 3", "porosity 1.0000001 not from 0 to below 1"},
      {"1e20 0 5 500 0.5 10 3", "porosity 1e20 not from 0 to below 1"},
      {"0.1 0.5 5 500 0.5 10 3", "extract 0.5 not 0 or 1"},
      {"0.1 2 5 500 0.5 10 3", "extract 2 not 0 or 1"},
      {"0.1 -1 5 500 0.5 10 3", "extract -1 not 0 or 1"},
      {"0.1 0 5 -273 0.5 10 3", "T -273 at or below -273\xA1" "C"},
      {"0.1 0 5 500 0.5 10 -1", "steps -1 not from 1 to 32767"},
      {"0.1 0 5 500 0.5 10 0", "steps 0 not from 1 to 32767"},
      {"0.1 0 5 500 0.5 10 0.5", "steps 0.5 not from 1 to 32767"},
      {"0.1 0 5 500 0.5 10 32768", "steps 32768 not from 1 to 32767"},
      {"0.1 0 5 500 0.5 10 32767.5", "steps 32767.5 not from 1 to 32767"},
      {"0.1 0 5 500 0.5 10 1e30", "steps 1e30 not from 1 to 32767"},
      // a word that is no number, a sign before a number too
      {"+0.1 0 5 500 0.5 10 3", "\"+0.1\" is not a number"},
      {"0.1 0 5 500 0.5 10 x", "\"x\" is not a number"},
  };
  for (const auto& w : refused) {
    EXPECT_EQ(run(std::string("which a b\nfract a ") + w.values + "\n"), problem("fract", bung + ": " + w.why))
        << w.values;
    EXPECT_EQ(scr.fractionation, no) << w.values;
  }
  // A switch word in any case; any other word where it stands is quoted.
  EXPECT_EQ(run("which a b\nfract YES a 0.1 0 5 500 0.5 10 3\n"), "");
  EXPECT_EQ(scr.fractionation, yes);
  EXPECT_EQ(run("which a b\nfract off a 0.1 0 5 500 0.5 10 3\n"),
            problem("fract", bung + ": \"off\" is not yes, no or ask"));
  EXPECT_EQ(scr.fractionation, no);
  // Several refused values: a report line for each.
  EXPECT_EQ(run("which a b\nfract a 1 2 5 500 0.5 10 0\n"),
            "\nScript problems\n\"fract\"" + bung + ": porosity 1 not from 0 to below 1\n\"fract\"" + bung +
                ": extract 2 not 0 or 1\n\"fract\"" + bung + ": steps 0 not from 1 to 32767\n\n");
  // The ends that are meant: porosity 0 (all of the phase leaves at every
  // step) and just below 1, extraction 0 and 1, one step and the most.
  for (const auto& [values, pore, steps] : {std::tuple{"0 0 5 500 0.5 10 1", 0.0L, 1},
                                            {"0.999 1 5 500 0.5 10 32767.4", 0.999L, 32767},
                                            {"0.5 0 5 500 0.5 10 1.5", 0.5L, 2}}) {
    EXPECT_EQ(run(std::string("which a b\nfract a ") + values + "\n"), "") << values;
    EXPECT_EQ(scr.fractionation, yes) << values;
    EXPECT_EQ(porosity, pore) << values;
    EXPECT_EQ(nfractstep, steps) << values;
  }
  EXPECT_EQ(run("which a b\nfract c 0.1 0 5 500 0.5 10 20\n"), "");
  EXPECT_EQ(scr.fractionation, no);
  EXPECT_EQ(run("which a\nfract a 0.1 0 5 500 0.5 10\n"), "");
  EXPECT_EQ(scr.fractionation, no);
  const std::string out = console();
  EXPECT_NE(out.find("\nfractionation info:     a    0.1000    1.0000 {   5.0,  500.00}    0.50   10.00"
                     "       2\n\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("fractionation info input attempted, but failed\nfractionation info input attempted, "
                     "but failed\n"),
            std::string::npos);
}

}  // namespace
}  // namespace pg
