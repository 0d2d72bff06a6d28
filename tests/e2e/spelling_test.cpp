// Numbers and lines as a user's tools write them: a run whose input has a
// number written another way (more digits or zeros, an exponent, more than
// 20 characters, a whole number with a point or an exponent), a switch word
// in capitals, a comment line between the lines of the refit's experiments
// or a line padded past 255 characters is, byte for byte,
// the run of the input as the example writes it: exit status, console,
// standard error and every file the run leaves, time stamps masked. A text
// of the run's own shows that the number or the line was used, so that two
// runs that both went wrong cannot pass. Every file the program reads is
// changed in turn: the a-x file, the dataset, the script, the answers, the
// refit's end-member and experiments files.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive.hpp"

namespace {

using namespace e2e;

// Run b is run a, which ran to its end and shows the text `shows`.
void expectsamerun(const leftby& a, const leftby& b, const char* shows) {
  EXPECT_EQ(a.status, 0) << a.out << a.err;
  EXPECT_NE(a.out.find(shows), std::string::npos) << shows << "\n" << a.out;
  EXPECT_EQ(b.status, a.status);
  EXPECT_EQ(b.out, a.out);
  EXPECT_EQ(b.err, a.err);
  EXPECT_EQ(b.files, a.files);
}

// head, blanks, then last ending at character `length`, and the line end.
std::string padded(const std::string& head, const std::string& last, std::size_t length) {
  return head + std::string(length - head.size() - last.size(), ' ') + last + "\n";
}

struct respelled {
  const char* casename;
  change base;     // the example's run, with this change made first ("" none)
  change changed;  // and the same run with this one made after it
  const char* shows;    // a text of the console that the run must show
};

// The minimisation example's bulk given by the script, not typed; its
// first point shows the modes of that bulk.
const change scriptbulk{"pg-mn.txt", "dogmin yes\n", "dogmin yes\nsetbulk yes 45 15 40\n"};
const char* const bulkshows = "0.2857    0.7143 -646.23953";
// The answers of the minimisation example without the typed bulk.
const change nobulktyped{"stdin", "0\n45 15 40\n", ""};

std::vector<respelled> table() {
  const char* w = "  W(fo,fa) 8 -0.002 0.02\n";
  const char* fo = "-2172.20 0.0950 4.366\n";
  std::vector<respelled> t = {
      // a-x file: numbers of 20, 21 and 30 characters
      {"example_solutions", {}, {"pg-olax.txt", w, "  W(fo,fa) 8.000000000000000000 -0.002000000000000000 2.0000000000000000000000000e-2\n"},
       "20.0000   827.764"},
      // dataset: of 21, 20 and 30 characters
      {"example_solutions", {}, {"pg-ds6ol.txt", fo, "-2172.200000000000000 0.09500000000000000000 4.366000000000000000000000000\n"},
       "20.0000   827.764"},
      // answers: of 20, 21 and 30 characters
      {"example_minimisation", {}, {"stdin", "45 15 40\n", "45.00000000000000000 15.000000000000000000 4.00000000000000000000000000e1\n"},
       bulkshows},
      // script: of 20, 21 and 30 characters
      {"example_minimisation", scriptbulk,
       {"pg-mn.txt", "setbulk yes 45 15 40\n", "setbulk yes 45.00000000000000000 15.000000000000000000 4.00000000000000000000000000e1\n"},
       bulkshows},
      // refit: a bracket's P and T of 21 and 30 characters, an H and its sd of 21 and 20
      {"example_refit", {}, {"ds-xprf.txt", "0 30.0 1000 0\n", "0 30.000000000000000000 1.00000000000000000000000000e3 0\n"},
       "1: 0.087"},
      {"example_refit", {}, {"ds-emrf.txt", "-2172.20 1.00 1 %", "-2172.200000000000000 1.000000000000000000 1 %"},
       "1: 0.087"},
      // one number however written: q's H in the fractionation example
      {"example_fractionation", {}, {"pg-ds6mn.txt", "-910.70 0.0415", "-910.7 0.0415"}, "no fractionation at this step"},
      {"example_fractionation", {}, {"pg-ds6mn.txt", "-910.70 0.0415", "-9.107e2 0.0415"}, "no fractionation at this step"},
      {"example_fractionation", {}, {"pg-ds6mn.txt", "-910.70 0.0415", "-0910.700 0.0415"}, "no fractionation at this step"},
      // a formula amount that stands for a fraction stands for it with zeros
      // after it, or with an exponent: kx is pa/7, ky pa/13 and kt pa/3
      {"reactions_formula_fractions_rounded", {},
       {"pg-ds5n.txt", "kx 1 3 0.2857 1 0.1429 10 0.7143 0", "kx 1 3 0.2857000 1 0.14290 10 0.714300 0"},
       "4)  3kt = 7kx"},
      {"reactions_formula_fractions_rounded", {},
       {"pg-ds5n.txt", "kx 1 3 0.2857 1 0.1429 10 0.7143 0", "kx 1 3 2.857000e-1 1 14.290e-2 10 7143.0e-4 0"},
       "4)  3kt = 7kx"},
      {"reactions_formula_fractions_rounded", {},
       {"pg-ds5n.txt", "ky 1 3 0.1538 1 0.0769 10 0.3846 0", "ky 1 3 0.15380 1 0.076900 10 0.3846000 0"},
       "5)  3kt = 13ky"},
      {"reactions_formula_fractions_rounded", {},
       {"pg-ds5n.txt", "kt 1 3 0.67 1 0.33 10 1.67 0", "kt 1 3 0.6700 1 0.330 10 1.670000 0"}, "3)  3kt = pa"},
      // a whole number however written: the variance answers of a minimisation
      // and of a univariant line, numpy's "%.18e" and "%e" among them
      {"example_minimisation", {}, {"stdin", "4\n", "4e0\n"}, bulkshows},
      {"example_minimisation", {}, {"stdin", "4\n", "40e-1\n"}, bulkshows},
      {"example_minimisation", {}, {"stdin", "4\n", "4.000000e+00\n"}, bulkshows},
      {"example_minimisation", {"stdin", "4\n", "10\n"}, {"stdin", "10\n", "1.000000000000000000e+01\n"}, bulkshows},
      {"example_minimisation", {}, {"stdin", "2\n", "20.00000000000000000e-01\n"}, bulkshows},
      {"example_solutions", {"stdin", "1\n\n\n\n", "1\n\n\n1\n"}, {"stdin", "1\n\n\n1\n", "1\n\n\n1.0e+00\n"},
       "20.0000   827.764"},
      {"example_solutions", {"stdin", "1\n\n\n\n", "1\n\n\n1\n"},
       {"stdin", "1\n\n\n1\n", "1\n\n\n10.00000000000000000e-01\n"}, "20.0000   827.764"},
      // the projection's apex code and its oxide list
      {"nle_isopleth_projection", {}, {"stdin", "0\n2 4 3\n", "0e0\n2.0 4e0 3.000000e+00\n"}, "g       0.250   0.150"},
      // the dataset's entry count and form code, a refit bracket code, a
      // script's variance of a path batch
      {"example_solutions", {}, {"pg-ds6ol.txt", "5\n\n6\n", "5.0\n\n6.000000000000000000e+00\n"}, "20.0000   827.764"},
      {"example_refit", {}, {"ds-xprf.txt", "0 30.0 1000 0\n", "0.000000000000000000e+00 30.0 1000 0\n"}, "1: 0.087"},
      {"example_fractionation", {}, {"pg-fr.txt", "batch ol opx q 2 1\n", "batch ol opx q 2.0 10e-1\n"},
       "no fractionation at this step"},
      // switch words in capitals, before values too
      {"example_fractionation", {}, {"pg-fr.txt", "fract yes", "fract YES"}, "no fractionation at this step"},
      {"example_fractionation", {}, {"pg-fr.txt", "rbi yes", "rbi Yes"}, "no fractionation at this step"},
      {"example_fractionation", {}, {"pg-fr.txt", "setexcess\n", "setexcess YES\n"}, "no fractionation at this step"},
      {"example_fractionation", {}, {"pg-fr.txt", "setmodeiso no\n", "setmodeiso NO\n"}, "no fractionation at this step"},
      {"example_fractionation", {"pg-fr.txt", "setmodeiso no\n", "setmodeiso no\nsetiso no\n"},
       {"pg-fr.txt", "setiso no\n", "setiso NO\n"}, "no fractionation at this step"},
      {"example_fractionation", {"pg-fr.txt", "setexcess\n", "setexcess\nsetTwindow 600 900\n"},
       {"pg-fr.txt", "setTwindow 600 900\n", "setTwindow YES 600 900\n"}, "no fractionation at this step"},
      // comment lines in the refit's experiments: before the coefficients of
      // an oxide-calorimetry datum, an activity line, the count of reactions
      {"example_refit", {}, {"ds-xprf.txt", "1 rw fo\n", "1 rw fo\n% note\n"}, "1: 0.087"},
      {"example_refit", {}, {"ds-xprf.txt", "-1 1 1.0\n1 1 fo-rw", "-1 1 1.0\n  % note\n1 1 fo-rw"}, "1: 0.087"},
      {"refit_assembly", {}, {"ds-xpr.txt", "2 1.0 pp loop\n", "% note\n2 1.0 pp loop\n"}, "1: 0.296"},
  };
  // Lines of 255, 256 and 400 characters, their last word ending there.
  for (std::size_t length : {255u, 256u, 400u}) {
    t.push_back({"example_solutions", {}, {"pg-olax.txt", w, padded("  W(fo,fa) 8 -0.002", "0.02", length)}, "20.0000   827.764"});
    t.push_back({"example_solutions", {}, {"pg-ds6ol.txt", fo, padded("-2172.20 0.0950", "4.366", length)}, "20.0000   827.764"});
    t.push_back({"example_reactions", {}, {"pg-axex.txt", "pa pb pc qz ah H2O\n", padded("pa pb pc qz ah", "H2O", length)},
                 "no of reactions = 3"});
    t.push_back({"example_minimisation", scriptbulk, {"pg-mn.txt", "setbulk yes 45 15 40\n", padded("setbulk yes 45 15", "40", length)},
                 bulkshows});
    t.push_back({"example_refit", {}, {"ds-xprf.txt", "0 30.0 1000 0\n", padded("0 30.0 1000", "0", length)}, "1: 0.087"});
  }
  return t;
}

TEST(Spelling, ANumberOrALineWrittenAnotherWayRunsAsWritten) {
  for (const respelled& r : table()) {
    SCOPED_TRACE(std::string(r.casename) + " " + r.changed.file + ": " + r.changed.to.substr(0, 90));
    std::vector<change> base, changed;
    if (!r.base.file.empty()) base.push_back(r.base);
    if (r.base.file == scriptbulk.file) base.push_back(nobulktyped);
    changed = base;
    changed.push_back(r.changed);
    const leftby a = runchanged(r.casename, base);
    leftby b = runchanged(r.casename, changed);
    if (r.changed.file == "stdin") {
      // the log echoes each answer as it was typed
      std::string& log = b.files["pg-log.txt"];
      std::istringstream from(r.changed.from), to(r.changed.to);
      std::size_t at = 0;
      for (std::string was, typed; std::getline(from, was) && std::getline(to, typed);) {
        if (was == typed) continue;
        at = log.find(typed, at);
        ASSERT_NE(at, std::string::npos) << typed << "\n" << log;
        log.replace(at, typed.size(), was);
      }
    }
    expectsamerun(a, b, r.shows);
    EXPECT_EQ(a.out.find("Script problems"), std::string::npos);
  }
}

// One rock gives one average however its end-members are ordered or its
// set of reactions is written: a null reaction (dG 0 at every P and T)
// that the set holds, hides, or weaves into another reaction is a datum of
// misfit 0 in each, and the fit counts it; and the average is the least
// squares of the reactions' dG at one pressure, which every set of the
// same reactions shares where they are curved in P (each reaction weighed
// at its own pressure gave each order and window an average of its own).
// Every order names the null reaction once, whether the set holds it or
// hides it in a combination of its reactions, at one T as over a range.
// Expected tables from the derivations of avp_null_reaction_hidden (m1 +
// m3 = 2m2 among pa, pb, pc, per, m1, m2, m3: 4 data, 3 degrees of
// freedom), avp_null_reaction_left_out (m1 + m3 = 2m2 beside pb = pa and
// pc = pa: 3 data, 2 degrees of freedom) and avp_least_squares_curved
// (nine end-members with Tait volumes, the null among 7 data, a basis of
// the script's own).
TEST(Spelling, ARockInAnyOrderGivesOneAverage) {
  const char* const hidden = "av P       8.94   13.38   18.35\n"
                             "sd        1.584   2.172   2.908\n"
                             "sigfit    2.074   2.835   3.784\n";
  const char* const leftout = "av P       4.06    6.60    9.17\n"
                              "sd        1.556   1.581   1.608\n"
                              "sigfit    0.049   0.330   0.704\n";
  const char* const curved = "av P      21.81   19.68   18.25\n"
                             "sd        7.451   2.805   8.365\n"
                             "sigfit    3.231   1.210   3.589\n";
  const char* const curved800 = "lsq    19.68   2.80  1.21\n";
  const char* const ax = "pa\npb 0.95 0.05\npc 0.9 0.05\nper\nm1\nm2\nm3\n";
  const char* const cvax = "A\nB\nC\nD\nE\nF\nm1\nm2\nm3\n";
  const change window{"stdin", "\n8 35\n", "\n5 40\n"};
  const change at800{"stdin", "750 850\n8 35\n50\n", "800\n5 40\n"};
  struct ordered {
    const char* casename;
    std::vector<change> how;
    const char* table;
  };
  const ordered rows[] = {
      {"avp_null_reaction_hidden", {}, hidden},
      {"avp_null_reaction_hidden", {{"pg-nmax.txt", ax, "m3\nm2\nm1\nper\npc 0.9 0.05\npb 0.95 0.05\npa\n"}}, hidden},
      {"avp_null_reaction_hidden", {{"pg-nmax.txt", ax, "per\nm2\npa\nm3\npb 0.95 0.05\nm1\npc 0.9 0.05\n"}}, hidden},
      {"avp_null_reaction_hidden", {{"pg-nmax.txt", ax, "m2\npa\nm1\npb 0.95 0.05\nm3\npc 0.9 0.05\nper\n"}}, hidden},
      {"avp_null_reaction_hidden", {{"pg-nmax.txt", ax, "pc 0.9 0.05\nm1\nper\npb 0.95 0.05\nm2\npa\nm3\n"}}, hidden},
      {"avp_null_reaction_correlated", {}, hidden},
      {"avp_null_reaction_left_out", {}, leftout},
      {"avp_null_reaction_script_set", {}, leftout},
      // pb = pa written with the null reaction added: the same datum, its
      // error now shared with the null's
      {"avp_null_reaction_script_set", {{"pg-n.txt", "setisr yes 1 -1 0 0 0 0", "setisr yes 1 -1 0 1 -2 1"}}, leftout},
      // the activities are typed at the prompt, so the a-x file is the order alone
      {"avp_least_squares_curved", {}, curved},
      {"avp_least_squares_curved", {window}, curved},
      {"avp_least_squares_curved", {{"pg-cvax.txt", cvax, "m3\nm2\nm1\nF\nE\nD\nC\nB\nA\n"}}, curved},
      {"avp_least_squares_curved", {{"pg-cvax.txt", cvax, "E\nF\nm1\nm2\nm3\nA\nB\nD\nC\n"}, window}, curved},
      {"avp_least_squares_curved", {{"pg-cvax.txt", cvax, "C\nB\nm3\nD\nm2\nF\nm1\nA\nE\n"}}, curved},
      {"avp_least_squares_curved", {{"pg-cvax.txt", cvax, "A\nD\nm2\nC\nB\nm1\nm3\nF\nE\n"}, window}, curved},
      {"avp_least_squares_curved", {{"pg-cvax.txt", cvax, "m2\nF\nB\nD\nm3\nm1\nA\nE\nC\n"}}, curved},
      // at one T, 800 C, the middle column at two decimals: orders whose set
      // hides the null among four and six of its seven reactions
      {"avp_least_squares_curved", {at800}, curved800},
      {"avp_least_squares_curved", {{"pg-cvax.txt", cvax, "D\nC\nm2\nE\nm3\nA\nm1\nF\nB\n"}, at800}, curved800},
      {"avp_least_squares_curved", {{"pg-cvax.txt", cvax, "F\nA\nE\nC\nm1\nB\nm3\nD\nm2\n"}, at800}, curved800},
  };
  for (const ordered& o : rows) {
    std::string what = o.casename;
    for (const change& c : o.how)
      for (char ch : c.to) what += ch == '\n' ? ' ' : ch;
    SCOPED_TRACE(what);
    const leftby r = runchanged(o.casename, o.how);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(o.table), std::string::npos) << r.out;
    const std::string named = " gives no pressure: its dG is 0 at every P and T\n";
    const std::size_t first = r.out.find(named);
    EXPECT_NE(first, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(named, first + 1), std::string::npos) << r.out;
  }
}

// A code outside its menu, typed where a code is asked, is shown and asked
// again: the run is the run of the code typed next, but for the prompts
// between, which the console shows and the log echoes with the answers.
struct reasked {
  const char* casename;
  change typed;          // the answers with the codes outside the menu
  std::string console;   // what the console shows more
  std::string log;       // what the log holds more
  const char* shows;
};

TEST(Spelling, ACodeOutsideAMenuIsShownAndAskedAgain) {
  const reasked rows[] = {
      // type 3: the diagram type (1 to 7), then its required action (0 or 1)
      {"example_reactions", {"stdin", "3\n1\n", "3\n9\n0\n1\n"},
       "9 not from 1 to 7: replace with : 0 not from 1 to 7: replace with : ",
       "9\n9 not from 1 to 7: replace with : 0\n0 not from 1 to 7: replace with : ", "no of reactions = 3"},
      {"example_reactions", {"stdin", "y\n0\nn\n", "y\n2\n-1\n0\nn\n"},
       "2 not from 0 to 1: replace with : -1 not from 0 to 1: replace with : ",
       "2\n2 not from 0 to 1: replace with : -1\n-1 not from 0 to 1: replace with : ", "no of reactions = 3"},
      // the projection's apices: 0 by an oxide list, 1 apex by apex
      {"nle_isopleth_projection", {"stdin", "0.2 0.4\n0\n", "0.2 0.4\n5\n0\n"}, "5 not from 0 to 1: replace with : ",
       "5\n5 not from 0 to 1: replace with : ", "g       0.250   0.150"},
  };
  for (const reasked& r : rows) {
    SCOPED_TRACE(std::string(r.casename) + ": " + r.typed.to);
    const leftby a = runchanged(r.casename, {});
    leftby b = runchanged(r.casename, {r.typed});
    for (auto [text, part] : {std::pair{&b.out, &r.console}, std::pair{&b.files["pg-log.txt"], &r.log}}) {
      const std::size_t at = text->find(*part);
      EXPECT_NE(at, std::string::npos) << *part << "\n" << *text;
      if (at != std::string::npos) text->erase(at, part->size());
    }
    expectsamerun(a, b, r.shows);
  }
}

}  // namespace
