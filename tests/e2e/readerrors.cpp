// Read and write errors that say where: a number that cannot be read from a
// data file, a data file that ends too soon, or an output that cannot be
// created or written ends the run with one line naming the file, the line
// and the word (or the file and the reason) before the unchanged
// "Runtime error" line, whose code is the exit status. A stop (status 1)
// while the a-x file is read is preceded by the same kind of line, naming
// the file and the line where the reader stood, with the stop's message; so
// is a stop on the words of a line of the experiments file (a header's or a
// reaction line's names, a coefficient line, an activity line, a bracket
// line, the names of an oxide-calorimetry datum), followed by what the line
// holds.
//
// Each row takes the files of an end-to-end case, changes one line of one
// file (or cuts the file after a line), runs the program on the case's
// answers and compares standard error whole. The expected lines are worked
// out from the files shown in each row's comment: the line number counts
// every line of the file, blank ones too.
#include <gtest/gtest.h>

#include <cstdlib>

#include "drive.hpp"

namespace {

using namespace e2e;

enum class change { replace, cutafter, folder, fullfile };

struct readerror {
  const char* name;
  const char* casename;  // the end-to-end case whose files and answers are used
  const char* file;      // the file changed
  int line;              // the line replaced, or the last line kept
  const char* text;      // the new line
  change how;
  const char* stderrwant;
  int status;
  const char* holds = "";  // what the line holds, named after the message on standard error
};

// dataset engine/pg-ds6t.txt (form 4: H S V, then Cp a b c d, then alpha0
// kappa0 kappa0' kappa0'' and the ordering flag; 7 entries, then 28
// covariances on lines 33-39):
//   4 ky 1 3 2 1 1 10 5 0 / 5 -2594.0 0.0830 4.414 / 6 0 0 0 0 / 7 0 0 0 0 0
//   33 "1 0 0 0 0 0 0" ... 36 "0.64 0 0 0" ... 39 "1", 40 blank, 41 title
// experiments file ds-xpr.txt: 2 "1 ky cor q" / 3 "-1 1 1  -11.30 1.10 975"
//   (coefficients, H, sd(H), T of oxide-calorimetry datum 1); 4 "2 and cor q"
//   (datum 2); 10 "1 ky and univariant" / 11 "-1 1 1.0" (coefficients and
//   factor of experiment 1) / 12 activities / 13 "0 3.0 460 0" (its first
//   bracket); 18 "1 and sill univariant" / 21 "0 3.0 390 0" (experiment 2);
//   32 "1 pa pc univariant" / 34 "pp 1 pa in pp" / 35 "0 8.0 480 0 0.56"
//   (experiment 4, x(pp) after x(CO2)); 44 "1 pp pc univariant unknowncomps"
//   / 46 "pa pc" / 47 "-1 1" / 48 "pb pc" / 49 "-1 1" (experiment 6, reactions
//   1 and 2 of the list pa pb pc, each with its coefficient line)
// end-member file ds-emr.txt: 3 "q SiO2" / 4 "1 1.0 10 2.0 0" / 5 "1 3" /
//   6 "-910.80 0.90 2 % H q" / 7 "0.04150 0.0001" / 8 "2.2700"
const readerror rows[] = {
    {"dataset_decimal_comma", "diagram_pt_polymorphs", "pg-ds6t.txt", 5, "-2594,0 0.0830 4.414", change::replace,
     "pg-ds6t.txt line 5: \"-2594,0\" is not a number (H of ky)\nRuntime error 106\n", 106},
    {"dataset_word", "diagram_pt_polymorphs", "pg-ds6t.txt", 6, "zero 0 0 0", change::replace,
     "pg-ds6t.txt line 6: \"zero\" is not a number (Cp a of ky)\nRuntime error 106\n", 106},
    {"dataset_word_in_count", "diagram_pt_polymorphs", "pg-ds6t.txt", 1, "seven", change::replace,
     "pg-ds6t.txt line 1: \"seven\" is not a whole number (the number of end-members)\nRuntime error 106\n", 106},
    // a whole number in any spelling: 7.5 and 4.5 are none
    {"dataset_fraction_in_count", "diagram_pt_polymorphs", "pg-ds6t.txt", 1, "7.5", change::replace,
     "pg-ds6t.txt line 1: \"7.5\" is not a whole number (the number of end-members)\nRuntime error 106\n", 106},
    {"dataset_fraction_in_form_code", "diagram_pt_polymorphs", "pg-ds6t.txt", 3, "4.5", change::replace,
     "pg-ds6t.txt line 3: \"4.5\" is not a whole number (the form code)\nRuntime error 106\n", 106},
    {"covariance_decimal_comma", "diagram_pt_polymorphs", "pg-ds6t.txt", 36, "0,64 0 0 0", change::replace,
     "pg-ds6t.txt line 36: \"0,64\" is not a number (the covariance block)\nRuntime error 106\n", 106},
    {"covariance_word", "diagram_pt_polymorphs", "pg-ds6t.txt", 33, "one 0 0 0 0 0 0", change::replace,
     "pg-ds6t.txt line 33: \"one\" is not a number (the covariance block)\nRuntime error 106\n", 106},
    // the last covariance line missing and the file ending there: line 39 is the one after the last
    {"covariance_missing_line", "diagram_pt_polymorphs", "pg-ds6t.txt", 38, "", change::cutafter,
     "pg-ds6t.txt line 39: the file ends where a number was expected (the covariance block)\n"
     "Runtime error 100\n",
     100},
    {"experiments_decimal_comma", "refit_assembly", "ds-xpr.txt", 3, "-1 1 1  -11,30 1.10 975", change::replace,
     "ds-xpr.txt line 3: \"-11,30\" is not a number (H, sd(H) and T of oxide-calorimetry datum 1)\n"
     "Runtime error 106\n",
     106},
    {"experiments_word", "refit_assembly", "ds-xpr.txt", 11, "-1 1 one", change::replace,
     "ds-xpr.txt line 11: \"one\" is not a number (reaction coefficients and the factor of experiment 1)\n"
     "Runtime error 106\n",
     106},
    {"experiments_missing_line", "refit_assembly", "ds-xpr.txt", 10, "", change::cutafter,
     "ds-xpr.txt line 11: the file ends where a number was expected (reaction coefficients and the factor of "
     "experiment 1)\nRuntime error 100\n",
     100},
    // stops on the words of a line: the line, the Part's message and what the line holds
    {"experiments_bracket_decimal_comma", "refit_assembly", "ds-xpr.txt", 13, "0 3,0 460 0", change::replace,
     "ds-xpr.txt line 13: expecting a single (1); got: 3,0 - reading P (experiment 1)\n", 1, "experiment 1"},
    {"experiments_bracket_without_xco2", "refit_assembly", "ds-xpr.txt", 13, "0 3.0 460", change::replace,
     "ds-xpr.txt line 13: expecting a single (1); got:  - reading x(CO2) (experiment 1)\n", 1, "experiment 1"},
    {"experiments_bracket_code_word", "refit_assembly", "ds-xpr.txt", 21, "o 3.0 390 0", change::replace,
     "ds-xpr.txt line 21: expecting an integer (1); got: o - reading br code (experiment 2)\n", 1, "experiment 2"},
    {"experiments_bracket_without_composition", "refit_assembly", "ds-xpr.txt", 35, "0 8.0 480 0", change::replace,
     "ds-xpr.txt line 35: not enough info 1 (experiment 4)\n", 1, "experiment 4"},
    {"experiments_misspelt_name", "refit_assembly", "ds-xpr.txt", 18, "1 and sil univariant", change::replace,
     "ds-xpr.txt line 18: not recognised \"sil\" (experiment 2)\n", 1, "experiment 2"},
    {"experiments_unknowncomps_divariant", "refit_assembly", "ds-xpr.txt", 44, "1 pp pc divariant unknowncomps",
     change::replace, "ds-xpr.txt line 44: need univariant keyword (experiment 6)\n", 1, "experiment 6"},
    {"experiments_activity_phase_unknown", "refit_assembly", "ds-xpr.txt", 34, "qq 1 pa in pp", change::replace,
     "ds-xpr.txt line 34: name, qq, not recognised 1 (experiment 4)\n", 1, "experiment 4"},
    {"experiments_reaction_line_name", "refit_assembly", "ds-xpr.txt", 48, "pb pd", change::replace,
     "ds-xpr.txt line 48: not recognised \"pd\" 1 (reaction 2 of experiment 6)\n", 1, "reaction 2 of experiment 6"},
    // a coefficient line that does not hold one number per name (and rfac, in an experiment of end-members)
    {"experiments_factor_left_out", "refit_assembly", "ds-xpr.txt", 11, "-1 1", change::replace,
     "ds-xpr.txt line 11: the coefficient line holds 2 values for 2 names on line 10 and rfac (experiment 1)\n", 1,
     "experiment 1"},
    {"experiments_reaction_coefficient_short", "refit_assembly", "ds-xpr.txt", 49, "-1", change::replace,
     "ds-xpr.txt line 49: the coefficient line holds 1 value for 2 names on line 48 (reaction 2 of experiment 6)\n",
     1, "reaction 2 of experiment 6"},
    {"experiments_reaction_name_too_many", "refit_assembly", "ds-xpr.txt", 46, "pa pb pc", change::replace,
     "ds-xpr.txt line 47: the coefficient line holds 2 values for 3 names on line 46 (reaction 1 of experiment 6)\n",
     1, "reaction 1 of experiment 6"},
    {"experiments_oxcal_name", "refit_assembly", "ds-xpr.txt", 4, "2 and cor qz", change::replace,
     "ds-xpr.txt line 4: qz is not an end-member name (oxide-calorimetry datum 2)\n", 1, "oxide-calorimetry datum 2"},
    {"endmembers_decimal_comma", "refit_assembly", "ds-emr.txt", 6, "-910,80 0.90 2 % H q", change::replace,
     "ds-emr.txt line 6: \"-910,80\" is not a number (H, sd(H) and code of q)\nRuntime error 106\n", 106},
    {"endmembers_word", "refit_assembly", "ds-emr.txt", 8, "x", change::replace,
     "ds-emr.txt line 8: \"x\" is not a number (V of q)\nRuntime error 106\n", 106},
    {"endmembers_missing_line", "refit_assembly", "ds-emr.txt", 5, "", change::cutafter,
     "ds-emr.txt line 6: the file ends where a number was expected (H, sd(H) and code of q)\nRuntime error 100\n",
     100},
    // outputs: the main output of script t as a folder, and as a file on a full disk
    {"output_is_folder", "diagram_pt_polymorphs", "pg-t-o.txt", 0, "", change::folder,
     "pg-t-o.txt: cannot be created (it is a folder)\nRuntime error 5\n", 5},
    {"output_disk_full", "diagram_pt_polymorphs", "pg-t-o.txt", 0, "", change::fullfile,
     "pg-t-o.txt: cannot be written (no space left on the disk)\nRuntime error 101\n", 101},
    // a-x file examples/solutions/pg-olax.txt (lines 1-3 comments):
    //   4 "ol 2 1" / 5 "  x(ol) 0.25" / 6 "  p(fo) 1 1 1 1 -1 x" / 7 "  p(fa) 1 1 0 1 1 x" /
    //   8 "  sf" / 9 "  W(fo,fa) 8 -0.002 0.02" / 10 "  2" / 11 "  xMgM 1 1 1 1 -1 x" /
    //   12 "  xFeM 1 1 0 1 1 x" / 13 "  fo 1 1 xMgM 2" / 14 "  fa 1 1 xFeM 2" / 15 "wd 2 1" ...
    // A count of 3 end-members means 2 variables: the second is named "p(fo)" with the
    // guess 1, and the first p var name is then the "1" after them, on line 6.
    {"ax_count_not_matching", "example_solutions", "pg-olax.txt", 4, "ol 3 1", change::replace,
     "pg-olax.txt line 6: expecting a name; got: 1 - name of 1st p var\n", 1},
    {"ax_decimal_comma", "example_solutions", "pg-olax.txt", 5, "  x(ol) 0,25", change::replace,
     "pg-olax.txt line 5: expecting a single (1); got: 0,25 - guess for x(ol)\n", 1},
    // a "*" line ends the input where the second site fraction's name is wanted
    {"ax_phase_cut_short", "example_solutions", "pg-olax.txt", 12, "*", change::replace,
     "pg-olax.txt line 12: unexpected end of input: name of 2nd sf var\n", 1},
    {"ax_misspelt_endmember", "example_solutions", "pg-olax.txt", 14, "  fx 1 1 xFeM 2", change::replace,
     "pg-olax.txt line 14: fx not in \"pg-ds6ol.txt\"\n", 1},
    {"ax_empty_file", "example_solutions", "pg-olax.txt", 0, "", change::cutafter,
     "pg-olax.txt line 1: not enough in file\n", 1},
    // a mixing-model word that is none of ideal, sf and asf names its own
    // line (the stop comes before the word is taken): misspelt, missing (the
    // next word, "W(fo,fa)" on line 9, stands in its place), or in the second
    // phase ("  ideal" on line 19)
    {"ax_misspelt_model_word", "example_solutions", "pg-olax.txt", 8, "  sff", change::replace,
     "pg-olax.txt line 8: not recognised (should be ideal, sf or asf)\n", 1},
    {"ax_missing_model_word", "example_solutions", "pg-olax.txt", 8, "", change::replace,
     "pg-olax.txt line 9: not recognised (should be ideal, sf or asf)\n", 1},
    {"ax_misspelt_model_word_second_phase", "example_solutions", "pg-olax.txt", 19, "  idael", change::replace,
     "pg-olax.txt line 19: not recognised (should be ideal, sf or asf)\n", 1},
    // a DQF action word that is not known, on the line after its code (line
    // 25 "rw" becomes a one-end-member phase rx of rw with a DQF term)
    {"ax_misspelt_dqf_action", "example_solutions", "pg-olax.txt", 25, "rx 1 rw DQF\n  ordre 1 0 0", change::replace,
     "pg-olax.txt line 26: unrecognised DQF action\n", 1},
    // a starting guess outside its variable's range, checked once the file
    // is read, names the guess's line: below 0, or exactly 1 where 1 - x(ol)
    // is a site fraction (here on the line after the variable's name)
    {"ax_guess_out_of_range", "example_solutions", "pg-olax.txt", 5, "  x(ol) -0.25", change::replace,
     "pg-olax.txt line 5: guess too small for x(ol)\n", 1},
    {"ax_guess_on_its_end", "example_solutions", "pg-olax.txt", 5, "  x(ol)\n  1", change::replace,
     "pg-olax.txt line 6: guess too large for x(ol)\n", 1},
    // a stop on a script line names the script and the line, and a number
    // that does not read is quoted (a "+" is no part of a number there).
    // Script cases/mc_batch_lists/files/pg-c.txt: 5 "mcit 1 2" / 6 "mcrange
    // r1 1.0 2" / 11 "batchxyzguess y(ss) 0.30" / 13 "batchxyzguess
    // startblock"; batch_bulk_mode_set_p_and_t_given: 5 "batchbulk yes 20 80"
    {"script_guess_with_plus", "mc_batch_lists", "pg-c.txt", 11, "batchxyzguess y(ss) +0.30", change::replace,
     "pg-c.txt line 11: in bxyzguess, no guess: \"+0.30\" is not a number\n", 1},
    {"script_guess_range_word", "mc_batch_lists", "pg-c.txt", 11, "batchxyzguess y(ss) 0.30 range 0 one",
     change::replace, "pg-c.txt line 11: in bxyzguess, range info fubar: \"one\" is not a number\n", 1},
    {"script_mcit_with_plus", "mc_batch_lists", "pg-c.txt", 5, "mcit 1 +1", change::replace,
     "pg-c.txt line 5: wrong mcit info: \"+1\" is not a number\n", 1},
    {"script_mcrange_with_plus", "mc_batch_lists", "pg-c.txt", 6, "mcrange r1 +1.0 2", change::replace,
     "pg-c.txt line 6: wrong mcrange info: \"+1.0\" is not a number\n", 1},
    {"script_batchbulk_with_plus", "batch_bulk_mode_set_p_and_t_given", "pg-c.txt", 5, "batchbulk yes +20 80",
     change::replace, "pg-c.txt line 5: wrong batchbulk info: \"+20\" is not a number\n", 1},
    {"script_batch_value_with_plus", "mc_batch_lists", "pg-c.txt", 16, "batch ss pa 2 1 1 8 +600 1 1 0 0",
     change::replace, "pg-c.txt line 16: insufficient info in batch (2): \"+600\" is not a number\n", 1},
    {"script_filter_value_with_plus", "mc_batch_lists", "pg-c.txt", 19, "filter 1 3 +0.40 0.50", change::replace,
     "pg-c.txt line 19: wrong flitter info: \"+0.40\" is not a number\n", 1},
    {"script_batchbulk_one_value", "batch_bulk_mode_set_p_and_t_given", "pg-c.txt", 5, "batchbulk yes 20",
     change::replace, "pg-c.txt line 5: wrong batchbulk info: only 1 value\n", 1},
    // a continued line is named by its first line
    {"script_continued_line", "mc_batch_lists", "pg-c.txt", 5, "mcit \\\n1 \\\nx", change::replace,
     "pg-c.txt line 5: wrong mcit info: \"x\" is not a number\n", 1},
    // a tab after a dataset name joins the next word to it: the a-x line
    // that names it and the dataset line that holds it (examples/solutions:
    // pg-ds6ol.txt line 4 "fo 1 5 2 ...", pg-olax.txt line 13 "  fo 1 1 xMgM 2")
    {"dataset_tab_after_name", "example_solutions", "pg-ds6ol.txt", 4, "fo\t1 5 2 1 1 10 4 0", change::replace,
     "pg-olax.txt line 13: pg-ds6ol.txt line 4: a tab after the dataset name fo joins the next word to it: write "
     "a space after a dataset name\n",
     1},
};

class ReadErrors : public ::testing::TestWithParam<readerror> {};

TEST_P(ReadErrors, NameTheFileTheLineAndTheWord) {
  const readerror& r = GetParam();
  const fs::path cased = fs::path(PG_CASES_DIR) / r.casename;
  char tmpl[] = "/tmp/pg-readerr-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir(tmpl);
  copycase(cased, dir);
  switch (r.how) {
    case change::replace:
    case change::cutafter:
      ASSERT_TRUE(fs::is_regular_file(dir / r.file));
      changefile(dir / r.file, r.line, r.text, r.how == change::cutafter);
      break;
    case change::folder: fs::create_directory(dir / r.file); break;
    case change::fullfile: fs::create_symlink("/dev/full", dir / r.file); break;
  }
  const outcome o = runprogram(dir, readfile(cased / "stdin"), "", 0, {});
  EXPECT_EQ(o.err, r.stderrwant);
  EXPECT_EQ(o.status, r.status) << o.out.substr(o.out.size() > 600 ? o.out.size() - 600 : 0);
  if (r.status == 1) {
    // The stop keeps its own message on the console; the line on standard
    // error repeats it after the place (and before what the line holds).
    const std::string err = r.stderrwant, holds = *r.holds ? " (" + std::string(r.holds) + ")" : "";
    const std::size_t from = err.find(": ") + 2;
    const std::string message = err.substr(from, err.size() - 1 - holds.size() - from);
    EXPECT_NE(o.out.find(" : " + message + "\n\n\nhit return to exit program\n"), std::string::npos) << o.out;
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadErrors, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<readerror>& i) { return std::string(i.param.name); });

}  // namespace
