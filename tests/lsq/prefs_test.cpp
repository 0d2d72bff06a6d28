// The preferences file of the least-squares run, "ds-prefs.txt".
#include "tests/lsq/lsq_fixture.hpp"

namespace pg::lsqtest {

namespace {

const char* word(controlboolean c) { return c == yes ? "yes" : (c == no ? "no" : "ask"); }

// Every preference in one line, so that a case also shows what it left alone.
std::string summary() {
  return "ds=" + pgdssuffix + " xp=" + rfp.xpsuffix + " em=" + rfp.emsuffix + " ax=" + lsqaxsuffix +
         " level=" + std::to_string(rfp.lsqinfolevel) + " more=" + word(rfp.moreinputlines) +
         " omit=" + word(rfp.printomit) + " qr=" + word(rfp.useqr) + " mark=" + word(rfp.mark456) +
         " rfac=" + word(rfp.userfac) + " tighten=" + word(rfp.tighten);
}

const std::string defaults =
    "ds= xp= em= ax= level=1 more=yes omit=yes qr=yes mark=no rfac=yes tighten=no";

using PrefsTest = RefitTest;

TEST_F(PrefsTest, EachLineSetsOnlyItsOwnPreference) {
  struct row {
    const char* file;
    std::string want;
  } rows[] = {
      {"", defaults},
      {"infolevel 7\n", edit(defaults, "level=1", "level=3")},
      {"infolevel 2\n", edit(defaults, "level=1", "level=2")},
      {"infolevel x\n", defaults},           // not an integer: the level stays
      {"infolevel 2.5\n", defaults},
      {"xpsuffix no x\n", defaults},         // no and ask leave the suffix as it is
      {"xpsuffix ask\n", defaults},
      {"xpsuffix yes r1\n", edit(defaults, "xp=", "xp=r1")},
      {"xpsuffix r2\n", edit(defaults, "xp=", "xp=r2")},
      {"xpsuffix r2\nxpsuffix yes\n", defaults},  // yes alone, or the keyword alone: empty
      {"xpsuffix r2\nxpsuffix\n", defaults},
      {"pgdssuffix 6r\nemsuffix e % comment\naxsuffix a\n",
       edit(edit(edit(defaults, "ds=", "ds=6r"), "em=", "em=e"), "ax=", "ax=a")},
      {"moreinputlines no\n", edit(defaults, "more=yes", "more=no")},
      {"useqr no\nmark456\nprintomit ask\n",
       edit(edit(edit(defaults, "qr=yes", "qr=no"), "mark=no", "mark=yes"), "omit=yes", "omit=ask")},
      {"userfac no\ntighten yes\n", edit(edit(defaults, "rfac=yes", "rfac=no"), "tighten=no", "tighten=yes")},
      {"tighten maybe\n", edit(defaults, "tighten=no", "tighten=yes")},  // any other word: yes
      // The flag word in any case, before a suffix too.
      {"useqr NO\nmark456 Yes\nprintomit ASK\n",
       edit(edit(edit(defaults, "qr=yes", "qr=no"), "mark=no", "mark=yes"), "omit=yes", "omit=ask")},
      {"xpsuffix NO r1\n", defaults},
      {"xpsuffix YES r1\n", edit(defaults, "xp=", "xp=r1")},
      {"infolevel 2.0\n", edit(defaults, "level=1", "level=2")},  // a whole number in any spelling
      {"infolevel 20e-1\n", edit(defaults, "level=1", "level=2")},
      {"\n% a comment line\nunknownkey 3\n*\nuseqr no\n", defaults},  // "*" ends the file
  };
  for (const row& r : rows) {
    write("ds-prefs.txt", r.file);
    prefs.strictsyntax = true;
    readrefitprefs();
    EXPECT_EQ(summary(), r.want) << "file: " << r.file;
    EXPECT_FALSE(prefs.strictsyntax);
    EXPECT_FALSE(datafile.isopen());
  }
}

TEST_F(PrefsTest, MissingFileStopsTheRun) {
  std::filesystem::remove("ds-prefs.txt");
  EXPECT_EQ(stopof([] { readrefitprefs(); }), "promptdatafile : datafile needed");
}

}  // namespace

}  // namespace pg::lsqtest
