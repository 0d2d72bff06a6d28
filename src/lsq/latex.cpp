// The typeset (LaTeX) tables of the refined data, written to the log: the
// end-member formulae, the properties, and side tables of the Landau,
// Bragg-Williams, liquid and aqueous terms.
#include <cmath>

#include "common/io.hpp"
#include "lsq/lsq.hpp"

namespace pg {

namespace {

void logline(int before, const std::string& text, int after) { putstr(before, text, after, mlog); }
void field(std::string& line, int decimals, int width, real v) {
  line += " & ";
  addrealtoline(decimals, true, width, line, v);
}
std::string rule(int n) { return "% " + std::string(static_cast<std::size_t>(n), '-'); }

constexpr int16 hcode = 11, ocode = 10, ecode = 14;

// A subscript: one decimal when x is not near a whole number, nothing for 1,
// else the whole number.
std::string num(real x) {
  const real whole = std::nearbyint(x);
  if (std::fabs(x - whole) > 0.01L) return realstring(1, true, x);
  return whole == 1 ? std::string() : wholestring(whole);
}
std::string sub(const std::string& s) { return "$_{" + s + "}$"; }

}  // namespace

// The formula in LaTeX: each element with its amount as a subscript; H and O
// as the last two become O and (OH), a last e the charge of the element before.
std::string latexformula(const tdrec& t) {
  struct pair {
    int16 code;
    real amount;
  } p[maxempairs + 1];
  int16 n = 0;
  for (int16 code : formulaorder)
    for (int16 k = 1; k <= t.npairs; ++k)
      if (t.comp[k].code == code && n < maxempairs) p[++n] = pair{code, t.comp[k].amount};
  if (n == 0) bombout("latex", "no ox", yourfault);
  const bool water = t.name == "H2O" || t.name == "h2oL";
  std::string s;
  for (int16 j = 1; j <= n; ++j) {
    const real a = p[j].amount;
    if (j >= n - 1 && j < n && !water && p[j].code == hcode && p[j + 1].code == ocode) {
      const real rest = p[j + 1].amount - a;  // oxygen beyond the hydroxyl
      if (std::fabs(rest) >= 0.001L) s += "O" + sub(num(rest));
      return s + "(OH)" + sub(num(a));
    }
    if (j >= n - 1 && j < n && !water && p[j + 1].code == ecode) {
      s += elname[p[j].code].str();
      s += a != 1 ? "$_{" + wholestring(a) + "}" : "$";
      const real charge = std::nearbyint(p[j + 1].amount);
      return s + "^{" + (std::fabs(charge) != 1 ? wholestring(std::fabs(charge)) : "") +
             (charge > 0 ? "-}$" : "+}$");
    }
    s += elname[p[j].code].str() + sub(num(a));
  }
  return s;
}

namespace {

// Before row k of a table of `perpage` rows a page: the table before it closed.
bool newpage(int16 k, int perpage) {
  if (k % perpage != 1) return false;
  if (k > 1) {
    logline(0, "\\hline \\end{tabular}", 1);
    logline(0, "\\newpage", 2);
  }
  return true;
}

void formulae() {
  logline(2, rule(46), 1);
  logline(0, "% end-member formulae", 2);
  for (int16 k = 1; k <= lsq.ntda; ++k) {
    if (newpage(k, 41)) logline(0, "\\begin{tabular}{|p{1.5cm}p{3.5cm}p{4.5cm}|} \\hline", 1);
    const tdrec& t = lsq.tda[k];
    logline(0, t.name.str() + " & " + t.formula.str() + "  & " + latexformula(t) + " \\\\", 1);
  }
  logline(0, "\\hline \\end{tabular}", 1);
  logline(1, rule(48), 1);
}

void propertiesheads() {
  logline(0, "\\scriptsize", 1);
  logline(0, "\\begin{tabular}{|l|rr|rr|rrrr|rrrr|r|} \\hline", 1);
  std::string line = blanks(8);
  addtoline("& $\\Delta_{\\rm f}H$ &", 10, line);
  addtoline("$\\sigma(\\Delta_{\\rm f}H)$ &", 7, line);
  addtoline("$S$ &", 8, line);
  addtoline("$V$ &", 8, line);
  addtoline("$C_P$ & & & &", -35, line);
  addtoline("$\\alpha\\, \\kappa$ &", 7, line);
  addtoline(" & & & $\\ell$", -23, line);
  logline(0, line + "  \\\\", 1);
  line = blanks(41);
  addtoline("& & & & & a &", 8, line);
  for (const char* h : {"b &", "c &", "d &"}) addtoline(h, 9, line);
  addtoline("$\\alpha_0$ &", 7, line);
  addtoline("$\\kappa_0$ &", 8, line);
  addtoline("$\\kappa_0'$ &", 7, line);
  addtoline("$\\kappa_0''$ &", 8, line);
  logline(0, line + "  \\\\ \\hline", 1);
}

void properties() {
  logline(2, rule(46), 1);
  logline(0, "% thermodynamic properties (units : kJ, K, kbar)", 2);
  for (int16 k = 1; k <= lsq.ntda; ++k) {
    if (newpage(k, 40)) propertiesheads();
    const tdrec& t = lsq.tda[k];
    std::string line;
    addtoline(t.name.view(), -8, line);
    line += propertyfields(t, " & ") + newformfields(t, " & ");
    const bool liquid = !t.name.empty() && t.name[t.name.size() - 1] == 'L';
    if (t.smax > 0) line += " &  1";
    else if (t.sfn >= 1) line += " &  2";
    else if (t.extracode == 3) line += " &  3";
    else if (liquid) line += " &  4";
    else line += " & ";
    logline(0, line + "  \\\\", 1);
  }
  logline(0, "\\hline \\end{tabular}", 1);
  logline(1, rule(48), 1);
}

// A side table: its tabular line, its head and a row per end-member that has the term.
template <class Row>
void sidetable(const char* tabular, const std::string& head, Row row) {
  logline(0, "\\scriptsize", 1);
  logline(0, tabular, 1);
  logline(0, head + "  \\\\ \\hline", 1);
  for (int16 k = 1; k <= lsq.ntda; ++k) {
    std::string line;
    if (!row(lsq.tda[k], line)) continue;
    logline(0, line + "  \\\\", 1);
  }
  logline(0, "\\hline \\end{tabular}", 1);
  logline(1, rule(46), 1);
}

void sidetables() {
  std::string head;
  for (const char* h : {"landau & $Tc$ &", "$S_{\\rm max}$ &", "$V_{\\rm max}$"}) addtoline(h, 7, head);
  sidetable("\\begin{tabular}{|l|rrr|} \\hline", head, [](const tdrec& t, std::string& line) {
    if (!(t.smax > 0)) return false;
    addtoline(t.name.view(), -8, line);
    line += landaufields(t, " & ");
    return true;
  });
  head.clear();
  for (const char* h : {"sf & $\\Delta H$ &", "$\\Delta V$ &", "$W$ &", "$W_V$ &"}) addtoline(h, 7, head);
  addtoline("$n$ &", 5, head);
  addtoline("fac", 5, head);
  sidetable("\\begin{tabular}{|l|rrrrrr|} \\hline", head, [](const tdrec& t, std::string& line) {
    if (!(t.sfn >= 1)) return false;
    addtoline(t.name.view(), -8, line);
    line += bwfields(t, " & ");
    return true;
  });
  head.clear();
  addtoline("melt & $d\\kappa_0/dT$", 7, head);
  sidetable("\\begin{tabular}{|l|r|} \\hline", head, [](const tdrec& t, std::string& line) {
    if (t.name.empty() || t.name[t.name.size() - 1] != 'L') return false;
    addtoline(t.name.view(), -8, line);
    field(line, 5, 10, t.dkappa0dt);
    return true;
  });
  head.clear();
  addtoline("aq & $C_{P,\\rm aq}$", 7, head);
  sidetable("\\begin{tabular}{|l|r|} \\hline", head, [](const tdrec& t, std::string& line) {
    if (!(t.aqcp > 0)) return false;
    addtoline(t.name.view(), -8, line);
    field(line, 4, 8, t.aqcp);
    return true;
  });
}

}  // namespace

void latex() {
  formulae();
  properties();
  sidetables();
}

}  // namespace pg
