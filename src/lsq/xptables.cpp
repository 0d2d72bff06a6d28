// The table of one experiment record after the refinement: each bracket (or
// pair of brackets) set against the enthalpy of reaction cH of the refined
// data, with the miss, the calculated equilibrium and a summary of the
// record's interval and verdict. Pairs are formed here by their own rule:
// neighbouring brackets of opposite code at the same P (or T, or P and T),
// x(CO2) and ln K.
#include <cmath>
#include <string>

#include "common/io.hpp"
#include "control/variables.hpp"
#include "lsq/lsq.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

constexpr const char* sumsign = "\xE2\x88\x91";  // the summation sign in UTF-8

bool secondofpair(const brrec& b) { return b.tpair || b.ppair || b.ptpair; }

// How a bracket stands to the next: a pair in T (same P), in P (same T only)
// or in x (same P and T, ln K different), or single.
enum class rowkind { single, tpair, ppair, xpair };

rowkind kindof(const xprec& e, int16 br) {
  if (br >= e.nbr) return rowkind::single;
  const brrec& n = e.br[br + 1];
  if (n.ptpair) return rowkind::xpair;  // also a T pair when ln K is equal too
  if (n.tpair) return rowkind::tpair;
  if (n.ppair) return rowkind::ppair;
  return rowkind::single;
}

std::string r2(real v) { return realstring(2, true, v); }
std::string rounded(real v) { return wholestring(roundtolong(v)); }

// One row of the table: its bracket b, the next bracket n and the kind.
struct tablerow {
  const xprec& e;
  const brrec& b;  // the row's first line, which holds the calculated values
  const brrec* n;
  rowkind kind;
  bool pair() const { return kind != rowkind::single; }
  // A pair in T of an equilibrium with reaction lines shows its code-0 line
  // first, as the T column places a single bracket, whichever comes first.
  bool codeorder() const { return kind == rowkind::tpair && e.multi && b.used; }
  const brrec& left() const { return codeorder() ? *n : b; }
  const brrec& right() const { return codeorder() ? b : *n; }
  // A pair in P or T of an equilibrium with reaction lines whose lines'
  // compositions give different ln K: both are shown.
  bool twolnk() const {
    return e.multi && (kind == rowkind::tpair || kind == rowkind::ppair) &&
           realstring(2, true, b.lnq) != realstring(2, true, n->lnq);
  }
  bool xsameh() const { return kind == rowkind::xpair && n->hstar == b.hstar; }
  // ln K at which cH is at equilibrium, along an x pair
  real lnkc() const { return b.lnq + (n->lnq - b.lnq) * (e.dh - b.hstar) / (n->hstar - b.hstar); }
};

void conditionparts(const tablerow& w, std::string& line) {
  const brrec& b = w.b;
  if (w.twolnk()) {
    addrealtoline(2, true, 6, line, w.left().lnq);
    addrealtoline(2, true, 6, line, w.right().lnq);
  } else if (std::fabs(b.lnq) < 1e-6L) {
    addtoline("0", 9, line);
    line += "   ";
  } else if (w.kind == rowkind::xpair) {
    addrealtoline(2, true, 6, line, b.lnq);
    addrealtoline(2, true, 6, line, w.n->lnq);
  } else {
    addrealtoline(2, true, 9, line, b.lnq);
    line += "   ";
  }
  std::string x;
  if (w.e.nofluid) x = "-";
  else if (b.xco2br == 0) x = "0";
  else if (b.xco2br == 1) x = "1";
  else x = r2(b.xco2br);
  addnumbertoline(x, 6, line);
  line += " ";
  // One decimal at every pressure, 100 kbar and above too; a value that
  // fills its field is set apart from the one before.
  if (w.kind == rowkind::ppair) {
    for (real p : {b.pkbar, w.n->pkbar}) addnumbertoline(pressuretext(p), 6, line);
  } else {
    addnumbertoline(pressuretext(b.pkbar), 9, line);
    line += "    ";
  }
}

void temperaturepart(const tablerow& w, std::string& line) {
  const brrec& b = w.b;
  if (w.kind == rowkind::ppair || w.kind == rowkind::xpair) {
    addwholetoline(8, line, b.tk - kelvin);
    line += "   ";
    addrealtoline(2, true, 9, line, b.hstar);
    addrealtoline(2, true, 8, line, w.n->hstar);
  } else if (b.used && !w.codeorder()) {
    line += blanks(5);
    addwholetoline(5, line, b.tk - kelvin);
    line += blanks(9);
    addrealtoline(2, true, 8, line, b.hstar);
  } else {
    const bool tp = w.kind == rowkind::tpair;
    const brrec& first = tp ? w.left() : b;
    addwholetoline(5, line, first.tk - kelvin);
    tp ? addwholetoline(5, line, w.right().tk - kelvin) : addtoline("", 5, line);
    addrealtoline(2, true, 9, line, first.hstar);
    tp ? addrealtoline(2, true, 8, line, w.right().hstar) : addtoline("", 8, line);
  }
}

// The miss of an equilibrium with solution phases: cH beyond the bracket.
std::string phasemiss(const tablerow& w) {
  const real ch = w.e.dh, hb = w.b.hstar;
  if (w.pair()) {
    // the code-1 bracket bounds cH from above, the other from below,
    // whichever line comes first
    const real below = w.b.used ? w.n->hstar : hb, above = w.b.used ? hb : w.n->hstar;
    if (below > ch) return r2(ch - below);
    if (above < ch) return r2(ch - above);
    return "";
  }
  if (w.b.used ? hb < ch : hb > ch) return r2(ch - hb);
  return "";
}

// The miss of a single reaction: how far the calculated equilibrium lies
// outside the bracket.
std::string reactionmiss(const tablerow& w) {
  const brrec& b = w.b;
  const real ch = w.e.dh;
  if (w.kind == rowkind::xpair) {
    if (w.xsameh()) return "";
    const brrec& high = w.n->hstar > b.hstar ? *w.n : b;
    const brrec& low = w.n->hstar > b.hstar ? b : *w.n;
    if (ch > high.hstar) return r2(w.lnkc() - high.lnq);
    if (ch < low.hstar) return r2(low.lnq - w.lnkc());
    return "";
  }
  if (w.pair() && w.n->hstar < b.hstar) return "<>";
  if (w.kind == rowkind::ppair) {
    if (b.hstar > ch) return r2(b.calcp - b.pkbar);
    if (w.n->hstar < ch) return r2(b.calcp - w.n->pkbar);
    return "";
  }
  if (b.used) {
    if (b.calct < 274) return "*";
    const int32 d = roundtolong(b.calct - b.tk);
    return b.hstar < ch && d != 0 ? wholestring(d) : "";
  }
  const int32 d = roundtolong(b.calct - b.tk);
  if (b.hstar > ch && d != 0) return wholestring(d);
  if (w.kind != rowkind::tpair) return "";
  if (b.calct < 274) return "*";
  const int32 dn = roundtolong(b.calct - w.n->tk);
  return w.n->hstar < ch && dn != 0 ? wholestring(dn) : "";
}

void calcparts(const tablerow& w, std::string& line) {
  const brrec& b = w.b;
  const bool divariant = w.e.varcode == 2, phases = w.e.hasphase;
  std::string calc, sd2;
  if (w.kind == rowkind::ppair) {
    // a calculated P below 0.01 kbar is a calculation that failed
    if (!divariant) calc = b.calcp < 0.01L ? "*" : r2(b.calcp);
    sd2 = b.sdpcalc > 0 ? r2(2 * b.sdpcalc) : (phases ? "" : "*");
  } else if (w.xsameh()) {
    calc = sd2 = "*";  // no ln K along two brackets of one H
  } else if (w.kind == rowkind::xpair) {
    if (!divariant) calc = r2(phases ? 0 : w.lnkc());
    if (!phases) sd2 = r2(std::fabs((w.n->lnq - b.lnq) / (w.n->hstar - b.hstar)) * 2 * w.e.sddh);
  } else {
    // a calculated T of 273 K or below is a calculation that failed
    if (!divariant) calc = b.calct <= kelvin ? "*" : rounded(b.calct - kelvin);
    const real s2 = 2 * static_cast<real>(roundtolong(b.sdtcalc));  // twice 2^31 - 1 needs more than 32 bits
    sd2 = s2 > 0 ? wholestring(s2) : (phases ? "" : "*");
  }
  // a divariant experiment shows no calculated value, nor an uncertainty of one
  if (divariant && calc.empty()) sd2.clear();
  addnumbertoline(calc, 7, line);
  addnumbertoline(sd2, 6, line);
}

// ---- the summary items --------------------------------------------------------------------------
bool wholefactor(real rfac) { return std::fabs(rfac - std::nearbyint(rfac)) < 0.01L; }

// rfac after cH: none near 1, whole near a whole number, else with decimals.
std::string factortext(real rfac, int decimals, bool mark) {
  if (std::fabs(rfac - 1) < 0.01L) return "";
  if (wholefactor(rfac)) return wholestring(rfac);
  return (mark ? std::string(sumsign) : std::string()) + realstring(decimals, true, rfac);
}

std::string cHtext(const xprec& e) { return "cH = " + r2(e.dh) + " (sd  " + r2(e.sddh) + ")"; }

std::string verdict(const xprec& e) {
  // "but OK" within two sd of cH; without an sd there is none
  const real sd = e.sddh;
  if (e.dh < e.hlow) return "too low " + std::string(sd > 0 && (e.hlow - e.dh) / sd < 2 ? "but OK" : "");
  if (e.dh > e.hhigh) return "too high " + std::string(sd > 0 && (e.dh - e.hhigh) / sd < 2 ? "but OK" : "");
  return "within bracket";
}

// The summary items 1..4 of a used record (1..2 of one not used); `own` is
// false for an item that stands on a line of its own.
std::string summaryitem(const xprec& e, int item, bool own) {
  if (!e.used) {
    if (item == 1) return " ** NOT USED **";
    return own ? cHtext(e) : cHtext(e) + " " + factortext(e.rfac, 1, false);
  }
  switch (item) {
    case 1: {
      std::string s = rfp.mark456 == yes && e.hclass > 3 ? sumsign : "";
      addnumbertoline(wholestring(e.hclass), -2, s);
      s += "(" + r2(e.hlow) + " <-> " + r2(e.hhigh) + ")";
      const real mid = (e.hlow + e.hhigh) / 2, width = e.hhigh - e.hlow;
      if (e.wsum == 0) return s + "  (" + r2(mid) + ", " + r2(width * e.rfac / 2) + ")@";
      return s + "  (" + r2(mid) + ", " + r2(e.rfac / e.wsum) + ", " + r2(width * e.wsum / 2) + ")";
    }
    case 2:
      return own ? cHtext(e) + " " + factortext(e.rfac, 2, rfp.tighten == yes)
                 : cHtext(e) + " " + factortext(e.rfac, 1, false);
    case 3: return verdict(e);
    default:
      return "uH = " + r2(e.sdmean) + ", d/s = " + realstring(1, true, e.gap) +
             ", h = " + r2(lsq.hat[lsq.nxprow0 + e.row]);
  }
}

void tableheader() {
  std::string line;
  addheads(line, {{"ln_K", 9}, {"x(CO2)", 11}, {"P(kbar)", 11}});
  line += " ";
  addtoline("T(C)", 9, line);
  line += "  ";
  addheads(line, {{"H(low)", 9}, {"H(high)", 8}, {"miss", 6}, {"calc", 7}, {"2sd", 6}, {"summary", 15}});
  putstr(0, line, 1, mout | mlog);
}

}  // namespace

bool rfacprintable(real rfac) { return !wholefactor(rfac) || std::fabs(rfac) < printablelimit; }

void printexperiment(int16 s) {
  setbracketflags(s);
  const xprec& e = lsq.xp[s];
  if (!e.used && rfp.printomit == no) return;
  const std::string mark = e.used ? (e.hasphase ? "    " : "") : "*  ";
  putstr(1, mark + wholestring(s) + ")  " + trimblanks(e.xptext) + "   (" + trimblanks(e.label) + ")", 2,
         mout | mlog);
  tableheader();
  const int items = e.used ? 4 : 2;
  int rows = 0;
  trapnote note(notetext() << "while printing the table of experiment " << s);
  for (int16 br = 1; br <= e.nbr; ++br) {
    const brrec& b = e.br[br];
    if (secondofpair(b)) continue;
    note.at(b.pkbar, b.tk);
    const tablerow w{e, b, br < e.nbr ? &e.br[br + 1] : nullptr, kindof(e, br)};
    std::string line;
    conditionparts(w, line);
    temperaturepart(w, line);
    addnumbertoline(e.hasphase ? phasemiss(w) : reactionmiss(w), 7, line);
    calcparts(w, line);
    ++rows;
    line += "   ";
    if (rows <= items) line += summaryitem(e, rows, true);
    putstr(0, line, 1, mout | mlog);
  }
  for (int item = rows + 1; item <= items; ++item)
    putstr(0, blanks(82) + summaryitem(e, item, false), 1, mout | mlog);
}

}  // namespace pg
