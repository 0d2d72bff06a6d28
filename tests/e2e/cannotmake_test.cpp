// A minimisation of an assemblage whose phases cannot make the bulk: ol
// (Mg,Mn)2SiO4 holds SiO2 at 1/3 of its oxides and px (Mg,Mn)SiO3 at 1/2,
// whatever x, so no rock of the two holds the bulk SiO2:MgO:MnO 56:16:28
// (SiO2 at 0.56). Every solve of ol + px stops without a root, with either
// solver (the trust region's code 1, the steplength method's 7 in the
// progress grid); the assemblage is solved once a point, and each row of
// the grid says that no assemblage holds the bulk, not that the solver
// failed, for both, whose summaries in the main output are alike. Our own invented
// end-members (H, S, V only) and ideal a-x models.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "drive.hpp"

namespace {

using namespace e2e;

const char* const dataset =
    "4\n\n3\n"
    "fo 1 5 2 1 1 10 4 0\n-2171.00 0.09600 4.380\n0 0 0 0\n0 0 0 0 0\n"
    "te 1 6 2 1 1 10 4 0\n-1731.00 0.15500 4.890\n0 0 0 0\n0 0 0 0 0\n"
    "en 1 5 1 1 1 10 3 0\n-1546.00 0.06700 3.140\n0 0 0 0\n0 0 0 0 0\n"
    "rh 1 6 1 1 1 10 3 0\n-1322.00 0.10100 3.490\n0 0 0 0\n0 0 0 0 0\n"
    "0\n0.1 0 0 0\n0.1 0 0\n0.1 0\n0.1\n\ninvented SiO2-MgO-MnO dataset\n";
const char* const axfile =
    "ol 2\nx(ol) 0.4\np(fo) 1 1 1 1 -1 x\np(te) 1 1 0 1 1 x\nideal\n2\n"
    "xMgM 1 1 1 1 -1 x\nxMnM 1 1 0 1 1 x\nfo 1 1 xMgM 2\nte 1 1 xMnM 2\n"
    "px 2\nx(px) 0.4\np(en) 1 1 1 1 -1 x\np(rh) 1 1 0 1 1 x\nideal\n2\n"
    "xMgP 1 1 1 1 -1 x\nxMnP 1 1 0 1 1 x\nen 1 1 xMgP 1\nrh 1 1 xMnP 1\n*\n";

// A 3 x 3 grid, 4 to 5 kbar and 400 to 420 C, variance 3 only (ol + px).
leftby rungrid(const char* method) {
  const fs::path dir = freshfolder({}, {{"pg-ds6mx.txt", dataset},
                                        {"pg-mxax.txt", axfile},
                                        {"pg-mx.txt", std::string("axfile mxax\nwhich ol px\ndogmin yes\ninfolevel 0\noldmethod ") +
                                                          method + "\n"},
                                        {"pg-prefs.txt", "scriptfile mx\ndataset 6mx\n"}});
  const outcome o = runprogram(dir, "1\n\n3\n3\n4 5\n400 420\n10\n0.5\n0\n56 16 28\nn\n\n", "", 0, [] {});
  leftby r{o.status, mask(o.out), mask(o.err), {}};
  r.files["o"] = mask(readfile(dir / "pg-mx-o.txt"));
  fs::remove_all(dir);
  return r;
}

TEST(CannotMakeTheBulk, EveryRowBlamesTheBulkWithEitherSolver) {
  const leftby tr = rungrid("no"), sl = rungrid("yes");
  for (const leftby* r : {&tr, &sl}) {
    ASSERT_EQ(r->status, 0) << r->out;
    int rows = 0;
    for (std::size_t at = r->out.find("   not solved: "); at != std::string::npos;
         at = r->out.find("   not solved: ", at + 1)) {
      ++rows;
      EXPECT_EQ(r->out.compare(at, 48, "   not solved: no assemblage found for the bulk\n"), 0) << r->out;
    }
    EXPECT_EQ(rows, 9) << r->out;
  }
  // the summary in the main output alike (the progress grid above it shows
  // each solver's code)
  auto summary = [](const leftby& r) {
    const std::string& o = r.files.at("o");
    return o.substr(std::min(o.size(), o.find("Gibbs energy minimisation info")));
  };
  EXPECT_NE(summary(tr), "");
  EXPECT_EQ(summary(tr), summary(sl));
}

}  // namespace
