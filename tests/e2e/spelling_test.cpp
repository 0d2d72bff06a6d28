// Numbers and lines as a user's tools write them: a run whose input has a
// number written another way (more digits or zeros, an exponent, more than
// 20 characters) or a line padded past 255 characters is, byte for byte,
// the run of the input as the example writes it: exit status, console,
// standard error and every file the run leaves, time stamps masked. A text
// of the run's own shows that the number or the line was used, so that two
// runs that both went wrong cannot pass. Every file the program reads is
// changed in turn: the a-x file, the dataset, the script, the answers, the
// refit's end-member and experiments files.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive.hpp"

namespace {

using namespace e2e;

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
      // the log echoes an answer as it was typed
      std::string& log = b.files["pg-log.txt"];
      const std::string typed = r.changed.to.substr(0, r.changed.to.size() - 1);
      const std::size_t at = log.find(typed);
      ASSERT_NE(at, std::string::npos) << log;
      log.replace(at, typed.size(), r.changed.from.substr(0, r.changed.from.size() - 1));
    }
    EXPECT_EQ(a.status, 0) << a.out << a.err;
    EXPECT_NE(a.out.find(r.shows), std::string::npos) << r.shows << "\n" << a.out;
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(b.err, a.err);
    EXPECT_EQ(b.files, a.files);
    EXPECT_EQ(a.out.find("Script problems"), std::string::npos);
  }
}

}  // namespace
