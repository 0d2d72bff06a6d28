// The two files the refinement leaves: the refined dataset "pg-ds" + suffix +
// ".txt", in the layout the dataset reader takes (the fitted enthalpies, the
// other data unchanged, the covariance of the fitted enthalpies and a
// description line), and the refined end-member file "ds-em" + suffix +
// "-i.txt", in the layout of the run's own end-member file. Each file is
// written whole or not at all, so a failure never leaves a file cut short
// where other calculations read it.
//
// Columns: r(w,d) is a real with d decimals right-justified in w characters,
// i(w) a whole number right-justified in w; a longer value takes the room it needs.
#include <cmath>

#include "common/io.hpp"
#include "lsq/lsq.hpp"
#include "thermo/dataset.hpp"

namespace pg {

namespace {

std::string padleft(std::string s, int width) {
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}
std::string rw(real x, int width, int decimals) { return padleft(fixedstring(decimals, x), width); }
std::string iw(real x, int width) { return padleft(wholestring(x), width); }

// A field of an entry, with the trap note that names the file, the quantity
// and the end-member: "while writing the refined end-member file: H of fo".
std::string fieldw(std::string_view file, const tdrec& t, std::string_view what, real x, int width, int decimals) {
  const trapnote note(notetext() << "while writing the " << file << ": " << what << " of " << t.name.view());
  return decimals < 0 ? iw(x, width) : rw(x, width, decimals);
}
constexpr std::string_view emfilename = "refined end-member file", refineddataset = "refined dataset";
std::string emw(const tdrec& t, std::string_view what, real x, int width, int decimals) {
  return fieldw(emfilename, t, what, x, width, decimals);
}
std::string emi(const tdrec& t, std::string_view what, real x, int width) {
  return fieldw(emfilename, t, what, x, width, -1);
}
std::string dsw(const tdrec& t, std::string_view what, real x, int width, int decimals) {
  return fieldw(refineddataset, t, what, x, width, decimals);
}
std::string dsi(const tdrec& t, std::string_view what, real x, int width) {
  return fieldw(refineddataset, t, what, x, width, -1);
}

// A formula amount in its field of `width` with `decimals` decimals, as
// these files have always shown it where that reads back as the amount read
// (its value and what it stands for: 0.5 as 0.50, 1 as 1.00); any other as
// the word read (0.4995 and 0.3340 stay so, where 0.50 and 0.33 would read
// as 1/2 and 1/3).
std::string amountw(std::string_view file, const tdrec& t, const emcomppair& pair, int width, int decimals) {
  const std::string shown = fieldw(file, t, "composition", pair.amount, width, decimals);
  const std::string text = trimblanks(shown);
  real x;
  const bool same = textreader::parsereal(text, x) && x == pair.amount && simplefraction(text) == pair.exact;
  // the reader takes the numbers of the line as a stream: one blank at least before each
  return " " + padleft(same ? text : std::string(pair.word.view()), width - 1);
}

bool lastcharis(const sstring& name, char ch) { return !name.empty() && name[name.size() - 1] == ch; }
bool isliquid(const sstring& name) { return lastcharis(name, 'L'); }
bool ision(const sstring& name) { return lastcharis(name, '+') || lastcharis(name, '-'); }

// ---- the refined dataset ------------------------------------------------------------------------
// The reader takes at most 8 characters of a name and reads a negative
// composition code without an amount: such an entry would not read back.
void checkdatasetentries() {
  for (int16 k = 1; k <= lsq.ntda; ++k) {
    const tdrec& t = lsq.tda[k];
    bool ok = dsname[k].size() <= dsnamelen;
    for (int16 p = 1; p <= t.npairs; ++p) ok = ok && t.comp[p].code >= 0;
    if (!ok) bombout("writeds", dsname[k] + " cannot be written to the dataset", yourfault);
  }
}

// The expansion and compressibility values of an entry, by format code.
std::string eosvalues(const tdrec& t, int16 mode) {
  if (mode > 2) {
    std::string s = dsw(t, "alpha0", t.alpha0, 18, 7) + dsw(t, "kappa0", t.kappa0, 9, 2) +
                    dsw(t, "kappa0'", t.kappa0p, 9, 2) + dsw(t, "kappa0''", t.kappa0pp, 11, 5);
    if (t.dkappa0dt < 0 || isliquid(t.name)) s += dsw(t, "dkappa0/dT", t.dkappa0dt, 11, 5);
    return s;
  }
  if (mode == 2)
    return dsw(t, "alpha1", t.alpha1, 18, 7) + dsw(t, "alpha2", t.alpha2, 20, 14) + dsw(t, "alpha3", t.alpha3, 10, 5) +
           dsw(t, "kappa", t.kappa, 9, 2) + dsw(t, "kappa'", t.kappaprime, 9, 2) +
           dsw(t, "dkappa/dT", t.dkappadT, 11, 5);
  std::string s = dsw(t, "alpha1", t.alpha1, 18, 7) + dsw(t, "alpha2", t.alpha2, 10, 3) +
                  dsw(t, "kappa", t.kappa, 9, 2) + dsw(t, "kappa'", t.kappaprime, 9, 2);
  // dK/dT is held relative to kappa: the two-line form takes the product, the
  // form of code 1 takes the relative value and multiplies by kappa itself.
  if (mode < 0) return s + dsw(t, "dkappa/dT", t.kappa * t.dkappadT, 11, 5);
  return s + " " + dsw(t, "dkappa/dT", t.dkappadT, 11, 8);
}

std::string extraterms(const tdrec& t) {
  if (t.smax > 0)
    return "    1" + dsi(t, "Tc", t.landaut, 7) + dsw(t, "Smax", t.smax, 10, 5) + dsw(t, "Vmax", t.vmax, 10, 4);
  if (t.aqcp != 0 || ision(t.name)) return "   -1" + dsw(t, "aqcp", t.aqcp, 8, 4);
  if (t.sfn > 0.5L)
    return "    2" + dsw(t, "dH", t.sfdh, 7, 2) + dsw(t, "dHv", t.sfdhv, 7, 4) + dsw(t, "W", t.sfw, 7, 2) +
           dsw(t, "Wv", t.sfwv, 7, 4) + dsi(t, "n", t.sfn, 6) + dsw(t, "factor", t.sffac, 7, 2);
  return "    0";
}

// One entry: parts A (name, exponent, composition), B (H, S, V), C (heat
// capacity) and D (equation of state, extra terms); four lines, or two (A
// with B, C with D) in the two-line form.
std::string datasetentry(int16 k, int16 mode) {
  const tdrec& t = lsq.tda[k];
  const std::string sep = mode >= 0 ? "\n" : "";
  std::string s = padleft(dsname[k].str(), 8) + dsi(t, "activity power", t.actpower, 4);
  for (int16 p = 1; p <= t.npairs; ++p)
    s += dsi(t, "composition code", t.comp[p].code, 3) + amountw(refineddataset, t, t.comp[p], 9, 4);
  s += "  0" + sep;
  s += dsw(t, "H", lsq.theta[k], 17, 2) + dsw(t, "S", t.entropy, 10, 5) + dsw(t, "V", t.volume, 9, 4) + "\n";
  s += "    " + dsw(t, "Cp a", t.cpa, 11, 4) + dsw(t, "Cp b", t.cpb, 15, 9) + dsw(t, "Cp c", t.cpc, 10, 1) +
       dsw(t, "Cp d", t.cpd, 10, 4) + sep;
  s += eosvalues(t, mode) + extraterms(t) + "\n";
  return s;
}

// s = -(1/n) sum over the entries of (H - 1000 S + 5 V)/10000
real scalevalue() {
  real sum = 0;
  for (int16 k = 1; k <= lsq.ntda; ++k) {
    const tdrec& t = lsq.tda[k];
    sum += (lsq.theta[k] - 1000 * t.entropy + 5 * t.volume) / 10000;
  }
  return -sum / lsq.ntda;
}

// The upper triangle of the variance factor times C, row by row, each value
// in the width its size needs; a new line once a line holds more than 120
// characters.
void writecovariance(textfile& f) {
  int count = 0;
  for (int16 i = 1; i <= lsq.ntda; ++i) {
    const trapnote note(notetext() << "while writing the " << refineddataset << ": covariances of "
                                   << lsq.tda[i].name.view());
    for (int16 j = i; j <= lsq.ntda; ++j) {
      const real v = variancefactor() * lsq.xx[i][j];
      if (count > 120) {
        f.write("\n");
        count = 0;
      }
      if (std::fabs(v) < 0.00005L) {
        f.write(" 0");
        count += 2;
        continue;
      }
      // |v| at 4 decimals, in units of 0.0001, sets the width
      const real a = std::nearbyint(std::fabs(v) * 10000);
      int width = 16;
      const real limits[6] = {1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L};
      for (int w = 0; w < 6; ++w)
        if (a < limits[w]) {
          width = 7 + w;
          break;
        }
      if (v < 0) ++width;
      f.write(rw(v, width, 4));
      count += width;
    }
  }
}

// ---- the refined end-member file ----------------------------------------------------------------
enum class emlayout { a, b, c };  // a: codes below 2, b: code 2, c: above 2

std::string note(const lstring& text) { return "% " + cleancomment(text.view()); }

std::string bwvalues(const tdrec& t) {
  return emw(t, "dH", t.sfdh, 7, 2) + emw(t, "dHv", t.sfdhv, 7, 4) + emw(t, "W", t.sfw, 7, 2) +
         emw(t, "Wv", t.sfwv, 7, 4) + emi(t, "n", t.sfn, 6) + emw(t, "factor", t.sffac, 7, 2);
}

// The extra values that share the line of the compressibility in layout a.
std::string extrapart(const tdrec& t) {
  switch (t.extracode) {
    case 2:
      return emi(t, "Tc", t.landaut, 6) + emw(t, "Smax", t.smax, 9, 5) + emw(t, "Vmax", t.vmax, 8, 4) + blanks(2);
    case 3:
      return emw(t, "aqcp", t.aqcp, 8, 4) + blanks(18);
    case 4: return bwvalues(t) + blanks(9);
    default: return blanks(25);
  }
}

// The extra line of layouts b and c; none for codes 0 and 1.
std::string extraline(const tdrec& t) {
  switch (t.extracode) {
    case 2:
      return emi(t, "Tc", t.landaut, 6) + emw(t, "Smax", t.smax, 9, 5) + emw(t, "Vmax", t.vmax, 8, 4) + blanks(27) +
             note(t.extracomment) + "\n";
    case 3:
      return emw(t, "aqcp", t.aqcp, 8, 4) + blanks(42) + note(t.extracomment) + "\n";
    case 4: return bwvalues(t) + blanks(9) + note(t.extracomment) + "\n";
    default: return "";
  }
}

std::string eoslines(const tdrec& t, emlayout lay) {
  if (lay == emlayout::a)
    return emw(t, "alpha1", t.alpha1, 12, 7) + emw(t, "alpha2", t.alpha2, 18, 14) + emw(t, "kappa", t.kappa, 9, 2) +
           emw(t, "kappa'", t.kappaprime, 6, 2) + emw(t, "dkappa/dT", t.dkappadT, 10, 5) + extrapart(t) +
           note(t.extracomment) + "\n";
  std::string s;
  if (lay == emlayout::b) {
    s = emw(t, "alpha1", t.alpha1, 12, 7) + emw(t, "alpha2", t.alpha2, 18, 14) + emw(t, "alpha3", t.alpha3, 10, 5) +
        blanks(10) + note(t.alphacomment) + "\n";
    s += emw(t, "kappa", t.kappa, 9, 2) + emw(t, "kappa'", t.kappaprime, 6, 2) +
         emw(t, "dkappa/dT", t.dkappadT, 10, 5) + blanks(25) + note(t.kappacomment) + "\n";
  } else {
    s = emw(t, "alpha0", t.alpha0, 12, 7) + blanks(38) + note(t.alphacomment) + "\n";
    s += emw(t, "kappa0", t.kappa0, 9, 2) + emw(t, "kappa0'", t.kappa0p, 6, 2) + emw(t, "kappa0''", t.kappa0pp, 10, 4);
    s += isliquid(t.name) ? emw(t, "dkappa0/dT", t.dkappa0dt, 10, 5) + blanks(15) : blanks(25);
    s += note(t.kappacomment) + "\n";
  }
  return s + extraline(t);
}

std::string emfileentry(const tdrec& t, emlayout lay) {
  const bool a = lay == emlayout::a;
  std::string name = t.name.str();
  name.resize(name.size() < 8 ? 8 : name.size() + 1, ' ');
  std::string s = name + t.formula.str() + "\n  ";
  for (int16 p = 1; p <= t.npairs; ++p)
    s += emi(t, "composition code", t.comp[p].code, 2) + amountw(emfilename, t, t.comp[p], 8, 2) + "   ";
  s += "  0\n" + emi(t, "activity power", t.actpower, 4) + emi(t, "number of atoms", t.natoms, 4) + "\n";
  // a fitted end-member (sd read above 99) takes its fitted H and sd 100
  s += t.sdhread > 99 ? emw(t, "H", t.enthalpy, 10, 2) + "     100"
                      : emw(t, "H", t.hread, 10, 2) + emw(t, "sd(H)", t.sdhread, 8, 2);
  s += emi(t, "extra code", t.extracode, 4) + blanks(a ? 58 : 28) + note(t.hcomment) + "\n";
  s += emw(t, "S", t.entropy, 10, 5) + emw(t, "sd(S)", t.sds, 10, 5) + blanks(a ? 60 : 30) + note(t.scomment) + "\n";
  s += emw(t, "V", t.volume, 10, 4) + blanks(a ? 70 : 40) + note(t.vcomment) + "\n";
  s += emw(t, "Cp a", t.cpa, 9, 4) + emw(t, "Cp b", t.cpb, 15, 9) + emw(t, "Cp c", t.cpc, 10, 1) +
       emw(t, "Cp d", t.cpd, 10, 4) + blanks(a ? 36 : 6) + note(t.cpcomment) + "\n";
  return s + eoslines(t, lay) + "\n";
}

}  // namespace

std::string cleancomment(std::string_view comment) {
  if (comment.size() <= 1) return std::string();
  std::string s = trimblanks(comment);
  if (s.empty()) return s;
  if (s[0] == '{') {
    s.erase(0, 1);
    if (!s.empty() && s.back() == '}') s.pop_back();
  } else if (s[0] == '%') {
    s.erase(0, s.size() < 2 ? s.size() : 2);
  }
  return s;
}

void writeds() {
  nemds = lsq.ntda;
  checkdatasetentries();
  // Codes below -1 are written as -1: the two-line form without a code line.
  const int16 mode = dsmode < -1 ? static_cast<int16>(-1) : dsmode;
  textfile f;
  const std::string name = filenameof("pg-", "ds" + scriptsuffix.str());
  f.rewriteatomic(name);
  putstr(1, "writing data to \"" + name + "\"", 1, mconsole | mlog);
  f.write(iw(lsq.ntda, 4) + "    don't fiddle with the numbers: you'll BREAK the dataset...\n  \n");
  if (mode >= 0) f.write(wholestring(mode == 0 ? 1 : mode) + "\n");
  for (int16 k = 1; k <= lsq.ntda; ++k) f.write(datasetentry(k, mode));
  f.write("\n" + rw(scalevalue(), 8, 4));
  writecovariance(f);
  f.write("\n\n" + name + " produced at " + datestamp + " (sigfit = " + rw(std::sqrt(lsq.sigfit2), 6, 3) +
          (lsq.nodf ? ", no degree of freedom)\n" : ")\n"));
  f.commit();
}

void writeem() {
  nemds = lsq.ntda;
  const emlayout lay = dsmode < 2 ? emlayout::a : (dsmode == 2 ? emlayout::b : emlayout::c);
  textfile f;
  f.rewriteatomic(filenameof("ds-em", rfp.emsuffix.str() + "-i"));
  for (int16 k = 1; k <= lsq.ntda; ++k) f.write(emfileentry(lsq.tda[k], lay));
  f.write("*\n");
  f.commit();
}

}  // namespace pg
