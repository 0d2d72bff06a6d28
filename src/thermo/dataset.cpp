// The dataset reader. The file is read as a stream of numbers (line ends do
// not matter inside an entry), but entries are found by counting lines, so
// each entry keeps to its line count: two lines, or four in the forms whose
// second line is blank and whose third line is the form code.
#include <cmath>

#include "common/io.hpp"
#include "common/textread.hpp"
#include "thermo/dataset.hpp"

namespace pg {

namespace {

// The dataset is read as a stream (common/textread.hpp); only its names are
// read by columns.
struct dsreader : textreader {
  dsreader() : textreader(dsfile) {}

  // A dataset name: leading spaces skipped, then up to 8 characters ended by a
  // space or the line end; kept padded with spaces to 8. `wholename` is the
  // name up to the first blank, longer than 8 characters where the name runs
  // on past them.
  std::string wholename;
  sstring readdsname() {
    if (!have) {
      if (!dsfile.readline(line)) line.clear();
      pos = 0;
      have = true;
    }
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::size_t start = pos;
    std::size_t end = start;
    while (end < line.size() && !isblankchar(line[end])) ++end;
    wholename = line.substr(start, end - start);
    while (pos < line.size() && line[pos] != ' ' && pos - start < dsnamelen) ++pos;
    std::string s = line.substr(start, pos - start);
    s.resize(dsnamelen, ' ');
    return sstring(s);
  }
};

dsreader rd;

// The entries whose names run on past 8 characters: the whole name and its
// line. Such an entry stops the run where it is used or asked for by its
// whole name; unused, it does not matter.
struct longdsname {
  std::string name;
  long line = 0;
};
longdsname dslong[maxdsem + 1];
// The line of each entry whose name holds a tab (0 for none): the tab, read
// as part of the name, joins the next word to it.
long dstabline[maxdsem + 1];

[[noreturn]] void stoplong(int j) {
  bombout("readthermo",
          lineplace(dsfilename.str(), dslong[j].line) + ": dataset name " + dslong[j].name +
              " too long: dataset names hold at most 8 characters",
          yourfault);
}

// The name of used entry j, which must not run on past 8 characters (its end
// would be read as the numbers that follow).
void readusedname(int j) {
  rd.readdsname();
  if (dslong[j].line != 0) stoplong(j);
}

// Per dataset entry: the run end-members that take their data from it.
bool dsused[maxdsem + 1];
int16 dscopies[maxdsem + 1];
int16 dsrunem[maxdsem + 1][maxdscopies + 1];

int linesperentry() { return dsfourlines ? 4 : 2; }

// Positions the reader at the first entry: skips line 1, a blank line 2 and
// the form line of the four-line forms.
void skiphead() {
  rd.rewind();
  rd.readln();
  if (dsblank2) rd.readln();
  if (dsfourlines) rd.readln();
}

std::string entrylabel(int16 j) { return trimblanks(dsname[j]); }

// What the numbers of the H, S, V and further lines of an entry are, in the
// order of the form (for the report of a number that cannot be read).
const char* paramname(int p) {
  static const char* const common[] = {"", "H", "S", "V", "Cp a", "Cp b", "Cp c", "Cp d"};
  if (p <= 7) return common[p];
  static const char* const form9[] = {"alpha", "kappa"};
  static const char* const form11[] = {"alpha0", "kappa0", "kappa0'", "kappa0''"};
  static const char* const form12[] = {"alpha1", "alpha2", "kappa", "kappa'", "dkappa/dT"};
  static const char* const form13[] = {"alpha1", "alpha2", "alpha3", "kappa", "kappa'", "dkappa/dT"};
  switch (dsnparams) {
    case 9: return form9[p - 8];
    case 11: return form11[p - 8];
    case 12: return form12[p - 8];
    default: return form13[p - 8];
  }
}

// A dataset name without the blanks that pad it.
std::string_view unpadded(const sstring& name) {
  std::string_view v = name.view();
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

// Names the next numbers for the report of one that cannot be read.
void expect(std::string_view item, int16 j) {
  rd.what = item;
  rd.what += " of ";
  rd.what += unpadded(dsname[j]);
}

// Where the formula of each run end-member was read, for the report of an
// amount the composition matrix cannot hold: the line of its first number
// and, per pair, the amount as written (a longer word than 20 bytes spelled
// short by its value, textreader::spelling) and its line.
// Plain data, so that the table costs nothing at start-up.
struct formulasource {
  long line;
  long wordline[maxformula + 1];
  char word[maxformula + 1][28];
  std::string_view amount(int16 p) const { return word[p]; }
};
formulasource source[maxem + 1];

// Reads sites and formula pairs of entry j into run end-member k.
void readentryformula(int16 j, int16 k) {
  expect("formula", j);
  rl.actpower[k] = rd.readint();
  source[k].line = rd.f->lineno();
  int16 np = 0;
  real sum = 0;
  for (;;) {
    int16 code = rd.readint();
    if (code == 0) break;
    if (code < 0) continue;  // a negative code stands alone
    if (code > maxcomp)
      bombout("readthermo", "element code " + wholestring(code) + " not in 1 to 19 in formula of " +
                                entrylabel(j), yourfault);
    real amount = rd.readreal();
    if (np == maxformula)
      bombout("readthermo", "more than 8 elements in formula of " + entrylabel(j), yourfault);
    ++np;
    elem[k][np] = code;
    elcoef[k][np] = amount;
    const std::string written = textreader::spelling(rd.lastword());
    const std::size_t kept = written.copy(source[k].word[np], sizeof source[k].word[np] - 1);
    source[k].word[np][kept] = '\0';
    source[k].wordline[np] = rd.f->lineno();
    sum += amount;
  }
  nelem[k] = np;
  natoms[k] = sum;
}

// An amount of the composition matrix as written: 65535, 32767.5, -49147.5.
std::string boundtext(real v) {
  if (v == std::floor(v)) return wholestring(v);
  std::string s = fixedstring(3, v);
  while (s.back() == '0') s.pop_back();
  return s;
}

// Stops at the first entry (in file order) with an amount that the
// composition matrix can never hold, naming the file, the line and the amount.
void checkformulae() {
  const bool oxygencase = formulaeuseoxygen();
  for (int16 j = 1; j <= nemds; ++j) {
    if (!dsused[j]) continue;
    const int16 k = dsrunem[j][1];
    const int16 p = unheldamount(k, oxygencase);
    if (p == 0) continue;
    const formulasource& at = source[k];
    const std::string name = entrylabel(j);
    if (p != unheldoxygen) {
      const int16 code = elem[k][p];
      const real cations = oxygencase ? oxcations[code] : 1;
      bombout("readthermo",
              "amount " + std::string(at.amount(p)) + " of " + elname[code] + " in the formula of " + name +
                  " must be below " + boundtext(matrixlimit * cations) + " in size" +
                  (cations != 1 ? " (" + boundtext(matrixlimit) + " " + oxname[code] + ")" : std::string()) +
                  " for the composition matrix (" + dsfile.name() + " line " + wholestring(at.wordline[p]) + ")",
              yourfault);
    }
    // the oxygen that the oxides leave; an oxygen amount too large for that
    // (only a huge one, as every other amount passed) is named itself
    const int16 o = lastpair(k, oxygencode);
    float x;
    const bool known = oxygenleft(k, x) && std::fabs(x) < 1e15f;
    const std::string what = known ? "the formula of " + name + " leaves " + boundtext(x) + " O"
                                   : "amount " + std::string(at.amount(o)) + " of O in the formula of " + name +
                                         " leaves oxygen";
    bombout("readthermo",
            what + " beyond its oxides, which must be below " + boundtext(matrixlimit) +
                " in size for the composition matrix (" + dsfile.name() + " line " +
                wholestring(o > 0 ? at.wordline[o] : at.line) + ")",
            yourfault);
  }
}

// Copies sites and formula of run end-member k to the entry's other copies.
void copyformula(int16 j, int16 k) {
  for (int16 m = 2; m <= dscopies[j]; ++m) {
    int16 q = dsrunem[j][m];
    rl.actpower[q] = rl.actpower[k];
    nelem[q] = nelem[k];
    for (int p = 1; p <= maxformula + 1; ++p) {
      elem[q][p] = elem[k][p];
      elcoef[q][p] = elcoef[k][p];
    }
    natoms[q] = natoms[k];
  }
}

// A name without the blanks at its ends.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isblankchar(s.front())) s.remove_prefix(1);
  while (!s.empty() && isblankchar(s.back())) s.remove_suffix(1);
  return s;
}

// Maps the run end-members onto dataset entries (the first entry of the name).
void makep() {
  int16 entry[maxem + 1];
  for (int16 i = 1; i <= rl.nem; ++i) {
    std::string_view name = trimmed(rl.emname[i]);
    entry[i] = 0;
    for (int16 j = 1; j <= nemds && entry[i] == 0; ++j)
      if (trimmed(dsname[j]) == name) entry[i] = j;
    if (entry[i] == 0) {
      checklongdsname(name);
      bombout("makep", "stuff up : unrecognised name : " + rl.emname[i], yourfault);
    }
  }
  for (int16 j = 1; j <= nemds; ++j) {
    dsused[j] = false;
    dscopies[j] = 0;
  }
  for (int16 i = 1; i <= rl.nem; ++i) {
    int16 j = entry[i];
    if (dscopies[j] == maxdscopies)
      bombout("makep", "more than 4 uses of dataset end-member " + entrylabel(j), yourfault);
    dsused[j] = true;
    dsrunem[j][++dscopies[j]] = i;
  }
}

void readformulae() {
  skiphead();
  const int more = linesperentry() - 1;
  for (int16 j = 1; j <= nemds; ++j) {
    if (!dsused[j]) {
      rd.skiplines(more + 1);
      continue;
    }
    int16 k = dsrunem[j][1];
    readusedname(j);
    readentryformula(j, k);
    copyformula(j, k);
    rd.readln();
    rd.skiplines(more);
  }
  checkformulae();
}

void readthermodata() {
  skiphead();
  for (int k = 1; k <= maxem; ++k)
    for (int p = 1; p <= maxtd; ++p) td[k][p] = 0;
  const int nlines = linesperentry();
  for (int16 j = 1; j <= nemds; ++j) {
    if (!dsused[j]) {
      rd.skiplines(nlines);
      continue;
    }
    int16 k = dsrunem[j][1];
    real* row = td[k];
    const trapnote note(notetext() << "while reading the data of " << unpadded(dsname[j]) << " from "
                                   << dsfilename.view());
    readusedname(j);
    readentryformula(j, k);
    for (int p = 1; p <= dsnparams; ++p) {
      expect(paramname(p), j);
      row[p] = rd.readreal();
    }
    switch (dsnparams) {
      case 9: {  // H S V a b c d alpha1 kappa
        real kappa = row[9];
        row[tdkappa] = kappa;
        row[tdalpha2] = 10.0L;
        row[tdalpha3] = 0;
        row[tdkappaprime] = 4.0L;
        row[tddkappadT] = -0.00015L * kappa;
        break;
      }
      case 12: {  // H S V a b c d alpha1 alpha2 kappa kappaprime dkappadT
        real kappa = row[10], kp = row[11], dkdt = row[12];
        row[tdkappa] = kappa;
        row[tdkappaprime] = kp;
        row[tddkappadT] = dkdtabsolute ? dkdt : dkdt * kappa;
        row[tdalpha3] = 0;
        break;
      }
      case 13:  // H S V a b c d alpha1 alpha2 alpha3 kappa kappaprime dkappadT
        break;
      default: {  // 11: H S V a b c d alpha0 kappa0 kappa0p kappa0pp
        std::string nm = trimblanks(dsname[j]);
        if (!nm.empty() && nm.back() == 'L') {
          row[tdtheta] = 0;
          expect("dkappa0/dT", j);
          row[tddkappa0dt] = rd.readreal();
        } else {
          row[tddkappa0dt] = 0;
          row[tdtheta] = estimatetheta(row, natoms[k]);
        }
        break;
      }
    }
    row[tdlandaut] = 0;
    row[tdsmax] = -1;
    row[tdvmax] = -1;
    row[tdaqcp] = 0;
    for (int p = tdsfdh; p <= tdsfn; ++p) row[p] = 0;
    row[tdsffac] = 1;
    expect("the ordering flag", j);
    int16 marker = rd.readint();
    expect("the values after the ordering flag", j);
    if (marker < 0) {
      real v = rd.readreal();
      if (v != 0) row[tdaqcp] = v - 298.15L * row[tdcpb];
    } else if (marker == 1) {
      row[tdlandaut] = rd.readreal();
      row[tdsmax] = rd.readreal();
      row[tdvmax] = rd.readreal();
    } else if (marker == 2) {
      for (int p = tdsfdh; p <= tdsffac; ++p) row[p] = rd.readreal();
    }
    copyformula(j, k);
    for (int16 m = 2; m <= dscopies[j]; ++m) {
      int16 q = dsrunem[j][m];
      for (int p = 1; p <= maxtd; ++p) td[q][p] = row[p];
    }
    rd.readln();
  }
}

void readcovariance() {
  rd.what = "the covariance block";
  if (dsblank2) rd.readreal();
  for (int16 i = 1; i <= nemds; ++i) {
    const trapnote note(notetext() << "while reading the covariances of " << unpadded(dsname[i]) << " from "
                                   << dsfilename.view());
    for (int16 j = i; j <= nemds; ++j) {
      // the covariances are held in single precision
      real v = static_cast<real>(static_cast<float>(rd.readreal()));
      if (!dsused[i] || !dsused[j]) continue;
      for (int16 a = 1; a <= dscopies[i]; ++a) {
        for (int16 b = 1; b <= dscopies[j]; ++b) {
          int16 p = dsrunem[i][a], q = dsrunem[j][b];
          cov[p][q] = v;
          cov[q][p] = v;
        }
      }
    }
  }
  dsfile.close();
}

}  // namespace

// Einstein temperature of a solid of the 11-parameter form, from its heat
// capacity at 298.15 K (dsmode 3) or its entropy per atom (other modes).
real estimatetheta(const real* row, real atoms) {
  real theta;
  if (atoms == 0) {
    theta = 0;
  } else if (dsmode == 3) {
    // Cp298 = a + 298.15 b + c/298.15^2 + d/sqrt(298.15)
    real cp = row[tdcpa] + 298.15L * row[tdcpb] + row[tdcpc] / 88893.4225L +
              row[tdcpd] / 17.267020588393354L;
    // Cv = Cp298 - alpha0^2 kappa0 V 298.15
    real cv = cp - row[tdalpha0] * row[tdalpha0] * row[tdkappa0] * row[tdvolume] * 298.15L;
    theta = 1586 - 55520 * cv / atoms;
  } else {
    // theta = 10636/(1000 S/natoms + 6.44)
    theta = 10636 / (1000 * row[tdentropy] / atoms + 6.44L);
  }
  theta = roundtolong(theta);
  return theta < 10 ? 10 : theta;
}

void checklongdsname(std::string_view name) {
  const std::string t = trimblanks(name);
  for (int16 j = 1; j <= nemds; ++j) {
    if (dslong[j].line != 0 && dslong[j].name == t) stoplong(j);
    // "fo", a tab and "1" on the entry's line is the name fo<tab>1
    const std::string_view held = dsname[j].view();
    if (dstabline[j] != 0 && held.substr(0, held.find('\t')) == t)
      bombout("reading",
              lineplace(dsfilename.str(), dstabline[j]) + ": a tab after the dataset name " + t +
                  " joins the next word to it: write a space after a dataset name",
              yourfault);
  }
}

int16 dsindex(std::string_view name) {
  for (int16 j = 1; j <= nemds; ++j)
    if (samestring(name, dsname[j])) return j;
  return 0;
}

void setuptextread() {
  std::string name;
  dssuffix = "ds" + prefs.dataset;
  dsfile.close();
  promptdatafile("pg-", dssuffix, "thermo dataset", dsfile, name);
  rd = dsreader();
  dsfilename = name;
  rd.what = "the number of end-members";
  char gen = dsfilename.size() >= 6 ? dsfilename[5] : ' ';
  if (gen != '5' && gen != '6') bombout("setuptextread", "bad dsfile name", yourfault);
  isds6 = gen == '6';

  int16 n = rd.readint();
  rd.readln();
  if (n > maxdsem) bombout("setuptextread", "too many end-members" + capacitytail(wholestring(n), maxdsem), yourfault);
  nemds = n;

  // The form, from lines 2 and 3
  strings words;
  int16 nw;
  std::string l2 = rd.readlinetext();
  filewords(dsfile, l2, words, nw);
  dsblank2 = nw == 0;
  dsfourlines = false;
  threealpha = false;
  dkdtabsolute = false;
  if (!dsblank2) {
    dsmode = -2;
    dsnparams = 9;
  } else {
    std::string l3 = rd.readlinetext();
    filewords(dsfile, l3, words, nw);
    if (nw == 0) bombout("readthermo", "not expecting blank line", yourfault);
    valuetype v = whatis(words[1]);
    if (nw == 1 && isnumber(v)) {
      // the form code, a whole number in any spelling ("4", "4.0")
      rd.what = "the form code";
      if (!iswholenumber(words[1])) rd.badnumber(rtbadnumeric, words[1], "is not a whole number");
      dsmode = getinteger(v, words[1], "dsmode");
      // a form code of 0 or less names no form that the Gibbs energy knows
      if (dsmode < 1)
        bombout("readthermo", "dataset form code must be 1 or more; got " + words[1], yourfault);
      dsfourlines = true;
      if (dsmode == 1) {
        dsnparams = 12;
      } else if (dsmode == 2) {
        dsnparams = 13;
        threealpha = true;
      } else {
        dsnparams = 11;
      }
    } else if (!isnumber(v)) {
      dsmode = -1;
      dsnparams = 12;
      std::string l4 = rd.readlinetext();
      filewords(dsfile, l4, words, nw);
      if (nw < 10) bombout("readthermo", "insufficient info on 2nd line", yourfault);
      real dkdt = getreal(whatis(words[9]), words[9], "dk/dt");
      dkdtabsolute = std::fabs(dkdt) > 0.0002L;
    } else {
      bombout("readthermo",
              "unrecognised start of info (" + lineplace(dsfilename.str(), dsfile.lineno()) +
                  ": a form code stands alone on its line)",
              yourfault);
    }
  }

  skiphead();
  const int more = linesperentry() - 1;
  for (int16 j = 1; j <= nemds; ++j) {
    dsname[j] = rd.readdsname();
    dslong[j] = rd.wholename.size() > dsnamelen ? longdsname{rd.wholename, dsfile.lineno()} : longdsname{};
    dstabline[j] = dsname[j].view().find('\t') != std::string_view::npos ? dsfile.lineno() : 0;
    rd.readln();
    rd.skiplines(more);
  }
  rd.what = "the covariance block";
  if (dsblank2) rd.readreal();
  const int32 ncov = static_cast<int32>(nemds) * (nemds + 1) / 2;
  for (int32 k = 0; k < ncov; ++k) rd.readreal();
  rd.readln();
  rd.readln();
  std::string info = rd.readlinetext();
  if (info.size() > 255) info.resize(255);
  dsinfo = info;
}

void readthermo(int16 stage) {
  if (stage == 1) {
    setuptextread();
  } else if (stage == 2) {
    makep();
    readformulae();
    makeoxides();
  } else {
    makep();
    readthermodata();
    readcovariance();
  }
}

}  // namespace pg
