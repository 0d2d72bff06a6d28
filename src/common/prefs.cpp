// The preferences file and opening files by name.
#include "common/io.hpp"

namespace pg {

// The flag defaults to yes with the keyword as the last word used; a second word naming yes, no or
// ask sets the flag and moves `last` to 2, so a value starts at w[last + 1]. For example, "dataset
// ask" gives ask with last 2, and "dataset ab" gives yes with last 1 and the value "ab".
void controlflag(const strings& words, int n, controlboolean& flag, int16& last) {
  flag = yes;
  last = 1;
  if (n >= 2 && flagword(words[2], flag)) last = 2;
}

// Tries the three flag words in turn; when none matches, it returns false and leaves `flag` as it
// was.
bool flagword(std::string_view word, controlboolean& flag) {
  for (controlboolean f : {yes, no, ask}) {
    if (sameword(word, f == yes ? "yes" : (f == no ? "no" : "ask"))) {
      flag = f;
      return true;
    }
  }
  return false;
}

// An empty result means the suffix is accepted. The length limit holds only for a suffix that
// names output files.
std::string badsuffix(std::string_view suffix, bool outputs) {
  if (suffix.find('/') != std::string_view::npos || suffix.find('\0') != std::string_view::npos)
    return "file name suffix \"" + std::string(suffix) + "\" may not hold \"/\"";
  // The output names are "pg-" + suffix + "-o", "-px", "-ic", "-it", cut to
  // 20 characters after "pg-": from 18 characters on two of them coincide.
  if (outputs && suffix.size() >= 18)
    return "suffix \"" + std::string(suffix) + "\" too long: output file names would clash (17 characters at most)";
  return std::string();
}

std::string filenameof(std::string_view prefix, std::string_view suffix) {
  return cut255(std::string(prefix) + tosstring(suffix).str() + ".txt");
}

// The log file name counts as an output for any suffix; with an empty suffix it is the only one.
bool isoutputname(std::string_view suffix, std::string_view name) {
  if (name == filenameof(bannerprefix() + "log", "")) return true;
  if (suffix.empty()) return false;
  for (std::string_view part : outputparts)
    if (name == filenameof("pg-", std::string(suffix).append(part))) return true;
  return false;
}

// An input named as one of this run's outputs is refused first. Then, only when outputs are
// written, a suffix whose outputs would take the dataset's file name "pg-ds" + dataset is refused.
std::string outputclash(std::string_view suffix, std::string_view name, bool outputs) {
  if (isoutputname(suffix, name))
    return "\"" + std::string(name) + "\" is an output of this run, not an input file";
  std::string dataset = filenameof("pg-", "ds" + prefs.dataset);
  if (outputs && isoutputname(suffix, dataset))
    return "script suffix \"" + std::string(suffix) + "\" would overwrite the dataset \"" + dataset + "\"";
  return std::string();
}

std::string bannerprefix() {
  // The banner's first word, without a word list of a whole line's capacity.
  std::size_t i = 0;
  while (i < banner.size() && isblankchar(banner[i])) ++i;
  std::size_t j = i;
  while (j < banner.size() && !isblankchar(banner[j])) ++j;
  const std::string_view first = std::string_view(banner).substr(i, j - i);
  // An unknown first word gives no prefix, so the preferences file is then "prefs.txt" and the
  // help lines below are skipped.
  if (first == "PARAGENIUM") return "pg-";
  if (first == "plotix") return "px-";
  return "";
}

void readprefs() {
  // Resets the preferences first, so a second read starts from the defaults and not from the last
  // file.
  prefs = preferences();
  axfilesuffix.clear();

  std::string name = bannerprefix() + "prefs.txt";

  textfile f;
  if (!f.openread(name)) {
    textfile ds;
    // When only ds-prefs.txt exists, the defaults stand and no report is written.
    if (ds.openread("ds-prefs.txt")) {
      ds.close();
      return;
    }
    putstr(1, "\xA5\xA5 no prefs file \"" + name + "\"", 2, mconsole | mlog);
    if (name == "prefs.txt") return;
    putstr(0, "on the Mac, if you double-clicked the pg340i icon then that won't work;", 1, mconsole | mlog);
    putstr(0, "you need to have opened Terminal, cd-ed to your pg folder, and used ./pg340i.", 1,
           mconsole | mlog);
    putstr(0, "Try reading the \"getting started\" info on the Vekra PARAGENIUM website.", 1, mconsole | mlog);
    bombout("readprefs", "can't open \"" + name + "\"", yourfault);
  }

  strings w;
  int16 n;
  // Lines left empty once a '%' comment is dropped are skipped. A first word beginning with '*'
  // ends the reading, and an unknown keyword is ignored.
  while (!f.eof()) {
    readwords(f, w, n, true);
    if (n == 0) continue;
    if (w[1][0] == '*') break;
    controlboolean flag;
    int16 last;
    controlflag(w, n, flag, last);
    const wordstr& key = w[1];
    std::string msg;
    int16 iv;
    // The flag word may be written in any case ("NO"); after a switch any
    // other word counts as yes.
    if (key == "dontwrap") {
      prefs.dontwrap = flag == yes;
    } else if (key == "monitorheap") {
      prefs.monitorheap = flag == yes;
    } else if (key == "strictsyntax") {
      prefs.strictsyntax = flag == yes;
    } else if (key == "dataset") {
      if (flag == ask)
        prefs.dataset = "?";
      else if (flag == yes)
        prefs.dataset = n > last ? w[last + 1] : wordstr();
    } else if (key == "scriptfile") {
      if (flag == yes) prefs.scriptfile = n > last ? w[last + 1] : wordstr();
    } else if (key == "setpagewidth") {
      // Reads w[2] whatever the flag is, and clamps it to 80..250: 300 gives 250, 40 gives 80, 120
      // stays. A word that is not a number leaves the width unchanged.
      if (n >= 2 && word2int(w[2], iv, msg)) {
        if (iv >= 250) prefs.pagewidth = 250;
        else if (iv <= 80) prefs.pagewidth = 80;
        else prefs.pagewidth = iv;
      }
    } else if (key == "calcmode") {
      if (n >= 2 && word2int(w[2], iv, msg)) prefs.calcmode = iv;
    }
  }
  f.close();

  std::string why = badsuffix(prefs.scriptfile, true);
  if (why.empty()) why = badsuffix(prefs.dataset, false);
  // With both names given here, a clash is refused before any file is written.
  if (why.empty() && !prefs.scriptfile.empty())
    why = outputclash(prefs.scriptfile, filenameof("pg-", prefs.scriptfile), true);
  if (!why.empty()) bombout("readprefs", why, yourfault);
}

void promptdatafile(std::string_view prefix, sstring& suffix, std::string_view what, textfile& f,
                    std::string& name, bool outputs) {
  // Decided once: only a suffix that is empty on entry is asked on the console, and only such a
  // suffix is asked again after a refusal.
  const bool typed = suffix.empty();
  const std::string q = what.empty() ? std::string("suffix to name for datafile")
                                     : "suffix to name for " + std::string(what) + " datafile";
  for (;;) {
    if (typed) promptword(q, suffix);
    if (suffix.empty()) bombout("promptdatafile", "expecting a suffix for data filename", yourfault);
    name = filenameof(prefix, suffix);
    std::string why = badsuffix(suffix, outputs);
    // A file read beside a run's outputs is checked against the run's own output suffix.
    if (why.empty()) why = outputclash(outputs ? suffix.view() : outputsuffix.view(), name, outputs);
    if (why.empty()) break;
    // A typed suffix is asked again; one from the preferences or a script stops the run.
    if (!typed) bombout("promptdatafile", why, yourfault);
    putstr(0, why, 1, mconsole | mlog);
  }
  // On success the file is left open in `f` for the caller.
  if (!f.openread(name)) {
    putstr(1, "cannot locate file \"" + name + "\"", 1, mconsole | mout | mlog);
    bombout("promptdatafile", "datafile needed", yourfault);
  }
}

void rewritefile(std::string_view prefix, std::string_view suffix, textfile& f, std::string& name) {
  name = filenameof(prefix, suffix);
  f.rewrite(name);
}

}  // namespace pg
