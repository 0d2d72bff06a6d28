// The dataset reader. The file is read as a stream of numbers (line ends do
// not matter inside an entry), but entries are found by counting lines, so
// each entry keeps to its line count: two lines, or four in the forms whose
// second line is blank and whose third line is the form code.
#include <cmath>
#include <string_view>
#include <vector>

#include "common/io.hpp"
#include "common/settings.hpp"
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

// Reads sites and formula pairs of entry j into run end-member k.
void readentryformula(int16 j, int16 k) {
  expect("formula", j);
  rl.actpower[k] = rd.readint();
  elsource[k].line = rd.f->lineno();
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
    elsource[k].setpair(np, rd.lastword(), rd.f->lineno());
    // the atoms of what the amount stands for: 0.67 a third is 2/3 of an atom
    const fraction& exact = elsource[k].exact[np];
    sum += exact.q != 0 ? exact.value() : amount;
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
    const formulasource& at = elsource[k];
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
    elsource[q] = elsource[k];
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

// ---- the count of numbers in an entry ----------------------------------------------------------
// The numbers of an entry are read as a stream, so one number too many or
// too few (a space inside -2172.20) would move every later value of the
// entry by a place without a word. Before the data are read, the numbers on
// the lines of each used entry are counted against what its form and marker
// take; a count that differs stops naming the line that departs from the
// layout the program writes.

std::vector<std::string_view> wordsof(std::string_view s) {
  std::vector<std::string_view> w;
  std::size_t p = 0;
  for (;;) {
    while (p < s.size() && isblankchar(s[p])) ++p;
    if (p == s.size()) return w;
    const std::size_t start = p;
    while (p < s.size() && !isblankchar(s[p])) ++p;
    w.push_back(s.substr(start, p - start));
  }
}

bool isnumberword(std::string_view w) {
  real x;
  return textreader::parsereal(w, x);
}

// A whole number as readint takes it: [sign] digits, within 16 bits.
bool wholeword(std::string_view w, int& v) {
  std::size_t i = 0;
  bool neg = false;
  if (!w.empty() && (w[0] == '-' || w[0] == '+')) {
    neg = w[0] == '-';
    i = 1;
  }
  if (i >= w.size()) return false;
  long x = 0;
  for (; i < w.size(); ++i) {
    if (w[i] < '0' || w[i] > '9') return false;
    x = x * 10 + (w[i] - '0');
    if (x > 32768) return false;
  }
  v = static_cast<int>(neg ? -x : x);
  return v <= 32767;
}

// The values that follow marker m, and their names.
int markervalues(int m) { return m < 0 ? 1 : m == 1 ? 3 : m == 2 ? 6 : 0; }
std::string markertext(int m) {
  const std::string s = "the marker " + wholestring(m);
  if (m < 0) return s + " and aqcp";
  if (m == 1) return s + " and Tc, Smax, Vmax";
  if (m == 2) return s + " and dH, dHv, W, Wv, n, factor";
  return s;
}

// The names of parameters from..to of the form, with dkappa0/dT for a liquid.
std::string paramlist(int from, int to, bool liquid) {
  std::string s;
  for (int p = from; p <= to; ++p) s += std::string(s.empty() ? "" : ", ") + paramname(p);
  if (liquid) s += ", dkappa0/dT";
  return s;
}

// "line 5: 4 numbers where H, S, V (3) belong in the entry of fo"
[[noreturn]] void countstop(long line, std::size_t count, const std::string& where, int16 j) {
  bombout("readthermo",
          lineplace(dsfilename.str(), line) + ": " + wholestring(static_cast<real>(count)) + " number" +
              (count == 1 ? " " : "s ") + where + " in the entry of " + entrylabel(j),
          yourfault);
}
std::string belong(const std::string& what, std::size_t n) {
  return "where " + what + " (" + wholestring(static_cast<real>(n)) + ") belong";
}

// Counts the numbers of used entry j, whose nlines lines start at line
// `first`. Text the reader would refuse anyway (a word where a number
// belongs, a formula not closed on the first line) is left to it.
void checkentrycount(int16 j, const std::string* lines, int nlines, long first) {
  // the first line: the name as readdsname takes it, the sites, the formula
  std::string_view l0 = lines[0];
  std::size_t p = 0;
  while (p < l0.size() && l0[p] == ' ') ++p;
  const std::size_t start = p;
  while (p < l0.size() && l0[p] != ' ' && p - start < dsnamelen) ++p;
  const std::vector<std::string_view> w0 = wordsof(l0.substr(p));
  std::size_t at = 1;  // past the sites
  int code = 1;
  while (code != 0) {
    if (at >= w0.size() || !wholeword(w0[at++], code)) return;
    if (code > 0) ++at;
  }
  if (at > w0.size()) return;
  // the numbers after the formula, line by line; the last line's end may hold a remark
  std::vector<std::string_view> numbers;
  std::size_t count[4] = {};
  for (int k = 0; k < nlines; ++k) {
    const std::vector<std::string_view> w = k == 0 ? w0 : wordsof(lines[k]);
    for (std::size_t i = k == 0 ? at : 0; i < w.size(); ++i) {
      if (!isnumberword(w[i])) {
        if (k < nlines - 1) return;
        break;
      }
      numbers.push_back(w[i]);
      ++count[k];
    }
  }
  const std::string name = entrylabel(j);
  const bool liquid = dsnparams == 11 && !name.empty() && name.back() == 'L';
  const std::size_t nparams = static_cast<std::size_t>(dsnparams) + (liquid ? 1 : 0);
  int marker = 0;
  const bool known = numbers.size() > nparams && wholeword(numbers[nparams], marker);
  const std::size_t expected = nparams + 1 + static_cast<std::size_t>(known ? markervalues(marker) : 0);
  if (known && numbers.size() == expected) return;
  if (!known && numbers.size() > nparams) {
    // the marker's place holds a number that is not whole: only a line that
    // departs from the layout tells more than the reader will
    if (!dsfourlines || (count[0] == 0 && count[1] == 3 && count[2] == 4)) return;
  }
  const std::string tail = known ? markertext(marker) : "the marker";
  if (dsfourlines) {
    if (count[0] != 0) countstop(first, count[0], "after the formula's closing 0, where none belong", j);
    if (count[1] != 3) countstop(first + 1, count[1], belong("H, S, V", 3), j);
    if (count[2] != 4) countstop(first + 2, count[2], belong("Cp a, b, c, d", 4), j);
    countstop(first + 3, count[3], belong(paramlist(8, dsnparams, liquid) + ", " + tail, expected - 7), j);
  }
  // the two-line forms put the numbers on either line: the entry's count is named
  bombout("readthermo",
          lineplace(dsfilename.str(), first) + ": the entry of " + name + " (lines " + wholestring(first) + "-" +
              wholestring(first + 1) + ") holds " + wholestring(static_cast<real>(numbers.size())) +
              " numbers after its formula where " + wholestring(static_cast<real>(expected)) + " belong (" +
              paramlist(1, dsnparams, false) + ", " + tail + ")",
          yourfault);
}

void checkentrycounts() {
  skiphead();
  const int nlines = linesperentry();
  for (int16 j = 1; j <= nemds; ++j) {
    if (!dsused[j]) {
      rd.skiplines(nlines);
      continue;
    }
    std::string lines[4];
    long first = 0;
    for (int k = 0; k < nlines; ++k) {
      lines[k] = rd.readlinetext();
      if (k == 0) first = dsfile.lineno();
    }
    checkentrycount(j, lines, nlines, first);
  }
}

void readthermodata() {
  checkentrycounts();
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

// The line of each covariance value of the used entries, by the entries'
// first run end-members, for the report of a block that cannot be one.
int32 covline[maxem + 1][maxem + 1];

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
      covline[dsrunem[i][1]][dsrunem[j][1]] = covline[dsrunem[j][1]][dsrunem[i][1]] =
          static_cast<int32>(dsfile.lineno());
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

// ---- a covariance that can be one ----------------------------------------------------------------
// The enthalpy covariance of the used entries must be that of some
// enthalpies: positive semi-definite. Its values pass through single
// precision, so the test is made on the correlations (a diagonal of 1) with
// a tolerance well above that rounding and far below any real fault.

// The used entries, by their first run end-members.
int16 usedentries(int16* em) {
  int16 n = 0;
  for (int16 j = 1; j <= nemds; ++j)
    if (dsused[j]) em[++n] = dsrunem[j][1];
  return n;
}

// The first row at which the correlations of run end-members em[1..n]
// (each of positive variance) stop being positive semi-definite, 0 when
// they are, by a Cholesky factor that lets a pivot within tol of 0 stand
// for 0 when its column is 0 too.
int16 indefiniterow(const int16* em, int16 n) {
  static real L[maxem + 1][maxem + 1];
  const real tol = 1e-6L * (n > 1 ? n : 1);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= i; ++j) {
      real s = cov[em[i]][em[j]] / std::sqrt(cov[em[i]][em[i]] * cov[em[j]][em[j]]);
      for (int k = 1; k < j; ++k) s -= L[i][k] * L[j][k];
      if (j < i) {
        if (L[j][j] > 0) {
          L[i][j] = s / L[j][j];
        } else {
          if (std::fabs(s) > 2 * std::sqrt(tol)) return static_cast<int16>(i);
          L[i][j] = 0;
        }
      } else {
        if (s < -tol) return static_cast<int16>(i);
        L[i][i] = s > tol ? std::sqrt(s) : 0;
      }
    }
  }
  return 0;
}

std::string namelist(const int16* em, int16 n) {
  std::string s;
  for (int16 i = 1; i <= n; ++i)
    s += (i == 1 ? "" : i == n ? " and " : ", ") + trimblanks(rl.emname[em[i]]);
  return s;
}

std::string covtext(real v) { return realstring(4, false, v); }

// A correlation beyond -1 or 1 as a stop gives it: three figures (17.9,
// -4.74, 1.31), or, where those read as 1.00 or -1.00, the fewest decimals
// that show it beyond (1.0001, -1.004).
std::string correlationtext(real r) {
  std::string s = realstring(3, false, r);
  real shown;
  for (int decimals = 2; decimals <= 12; ++decimals) {
    if (!textreader::parsereal(s, shown) || std::fabs(shown) != 1) break;
    s = fixedstring(decimals, r);
  }
  return s;
}

// Stops at the first of: a negative variance, a covariance larger than its
// two variances allow, a block of three or more whose correlations no
// enthalpies can have (named by a smallest such set of end-members).
void checkcovariance() {
  int16 em[maxem + 1];
  const int16 n = usedentries(em);
  const std::string file = dsfilename.str();
  for (int16 i = 1; i <= n; ++i)
    if (cov[em[i]][em[i]] < 0)
      bombout("readthermo",
              lineplace(file, covline[em[i]][em[i]]) + ": the enthalpy variance of " + trimblanks(rl.emname[em[i]]) +
                  " is " + covtext(cov[em[i]][em[i]]) + ": a variance cannot be negative",
              yourfault);
  for (int16 i = 1; i <= n; ++i)
    for (int16 j = i + 1; j <= n; ++j) {
      const real c = cov[em[i]][em[j]], vi = cov[em[i]][em[i]], vj = cov[em[j]][em[j]];
      if (c * c <= vi * vj * (1 + 1e-6L)) continue;
      const std::string a = trimblanks(rl.emname[em[i]]), b = trimblanks(rl.emname[em[j]]);
      std::string why = vi * vj > 0 ? "a correlation of " + correlationtext(c / std::sqrt(vi * vj))
                                    : "a variance of 0 allows no covariance";
      bombout("readthermo",
              lineplace(file, covline[em[i]][em[j]]) + ": the enthalpy covariance of " + a + " and " + b + ", " +
                  covtext(c) + ", is more than their variances " + covtext(vi) + " and " + covtext(vj) +
                  " allow (" + why + "; a correlation lies between -1 and 1)",
              yourfault);
    }
  // end-members of variance 0 have no covariance left (above): they drop out
  int16 m = 0;
  for (int16 i = 1; i <= n; ++i)
    if (cov[em[i]][em[i]] > 0) em[++m] = em[i];
  const int16 k = indefiniterow(em, m);
  if (k == 0) return;
  // the leading block that fails, less each end-member whose removal leaves it failing
  int16 set[maxem + 1];
  for (int16 i = 1; i <= k; ++i) set[i] = em[i];
  int16 size = k;
  for (int16 drop = k - 1; drop >= 1 && size > 3; --drop) {
    int16 trial[maxem + 1], t = 0;
    for (int16 i = 1; i <= size; ++i)
      if (i != drop) trial[++t] = set[i];
    if (indefiniterow(trial, t) != 0) {
      for (int16 i = 1; i <= t; ++i) set[i] = trial[i];
      size = t;
    }
  }
  bombout("readthermo",
          file + ": the enthalpy covariances of " + namelist(set, size) +
              " are not those of any enthalpies (not positive semi-definite): some combination of these enthalpies "
              "would have a negative variance",
          yourfault);
}

// Where the enthalpy covariance is used: the average pressure, the
// uncertainties of reactions and invariant points, and the phase diagrams
// that calculate uncertainties.
bool covarianceused() {
  return cmode == rockcalc || cmode == phasecalc || (cmode == nlecalc && calcset.calcsdnle == yes);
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
      const std::string first(words[1].view());
      const long firstline = dsfile.lineno();
      std::string l4 = rd.readlinetext();
      filewords(dsfile, l4, words, nw);
      // A word on line 3 starts the form without a code: it is the first
      // entry's name, its numbers on the next line. A mistyped form code
      // ("x6") ends here: both lines named.
      if (nw < 10)
        bombout("readthermo",
                "insufficient info on 2nd line (" + lineplace(dsfilename.str(), dsfile.lineno()) + ": " +
                    wholestring(nw) + (nw == 1 ? " word" : " words") + " where the first entry needs 10 or more; \"" +
                    first + "\" on line " + wholestring(firstline) +
                    " is read as its name: a form code stands alone on its line)",
                yourfault);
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
    if (covarianceused()) checkcovariance();
  }
}

}  // namespace pg
