// Compositional projection: the phases of every calculated assemblage are
// projected from the phases in excess onto a plane of at most four apices.
// The plane (the composition of each apex over the bulk components) comes
// from the script's setproject lines or is asked; the pure phases in excess
// follow the apices as further points. The projection of a composition is
// the combination of the apices, the phases in excess and itself that
// vanishes; its apex coefficients scaled to add up to 1 in size are its
// position in the plane.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "reactions/reactions.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

// Console-and-log messages use mcl; the table rows use m13, which also goes to mout.
constexpr bitset mcl = mconsole | mlog;
constexpr bitset m13 = mconsole | mout | mlog;
// Mark appended to a projected row whose apex coefficients sum to a negative value.
const std::string bullet(1, static_cast<char>(0xA5));

// Gives the component number of the b-th component flagged in inbulk, counting in component order.
// For example, with components 1, 3 and 4 in the bulk, b = 2 gives 3. A b of 0 or above nbulk
// gives 0.
int16 componentof(int b) {
  int16 k = 0;
  for (int16 i = 1; i <= rl.ncomp; ++i)
    if (inbulk[i] && ++k == b) return i;
  return 0;
}

std::string bulknames(const std::string& after) {
  std::string s;
  for (int b = 1; b <= nbulk; ++b) s += rl.compname[componentof(b)] + after;
  return s;
}

// Makes row a of projapex the unit vector on bulk column b, over all maxbulkox columns. With b =
// 0, no column matches, so the row is cleared; readprojplane relies on this.
void unitrow(int a, int b) {
  for (int j = 1; j <= maxbulkox; ++j) projapex[a][j] = j == b ? 1 : 0;
}

// The component numbers of a one-line setproject, last apex first so that
// the line (in row 1) is read before row 1 is written; false at the first
// number that is no bulk component.
bool oxidelistfromscript(int n) {
  for (int a = n; a >= 1; --a) {
    // The script's numbers sit as reals in row 1, one per apex column.
    const int32 b = roundtolong(projapex[1][a]);
    // On false, readprojplane asks for the plane instead, after clearing every row. The rows
    // already written here are therefore not kept.
    if (b < 1 || b > nbulk) return false;
    unitrow(a, b);
    projname[a] = rl.compname[componentof(b)];
  }
  return true;
}

// An oxide list typed: false when the projection is abandoned. A component
// named twice would leave the plane without one of its apices: it is named
// and the list asked again.
bool askoxidelist(int n) {
  // Starts as the count request and is replaced by the repeated-component message, so only a
  // duplicate makes the loop ask again.
  std::string prompt = "oxide list (" + wholestring(n) + " indices)";
  for (;;) {
    strings w;
    int16 m = 0;
    promptstrings(prompt, w, m);
    // A wrong count gets one retry; a second wrong count abandons the projection.
    if (m != n) {
      promptstrings(wholestring(n) + " needed: try again", w, m);
      if (m != n) {
        putstr(0, "still not correct: no projection will be undertaken", 1, mcl);
        return false;
      }
    }
    // Index 0 is unused; the numbers sit at 1..n, as in w.
    int16 b[maxwords + 1] = {};
    for (int a = 1; a <= n; ++a) {
      if (!iswholenumber(w[a].view())) {
        putstr(0, "not all integers: no projection will be undertaken", 1, mcl);
        return false;
      }
      if (!wholeword(w[a].view(), b[a]) || b[a] < 1 || b[a] > nbulk) {
        putstr(0, std::string(w[a].view()) + " is not a component number (1 to " + wholestring(nbulk) +
                      "): no projection will be undertaken", 1, mcl);
        return false;
      }
    }
    // Holds the later position of the first repeated pair found. For example, "3 1 3" sets twice =
    // 3, and the prompt names w[3].
    int twice = 0;
    for (int a = 2; a <= n && twice == 0; ++a)
      for (int e = 1; e < a; ++e)
        if (b[e] == b[a]) twice = a;
    if (twice != 0) {
      prompt = std::string(w[twice].view()) + " is named twice (the " + wholestring(n) +
               " apices are different components): try again";
      continue;
    }
    // Rows and names are written only after every check passes, so an abandoned list leaves the
    // rows as cleared by readprojplane.
    for (int a = 1; a <= n; ++a) {
      projname[a] = rl.compname[componentof(b[a])];
      unitrow(a, b[a]);
    }
    return true;
  }
}

// Each apex can be given in three ways. A bulk component name gives a unit row. A name followed on
// the same line by exactly nbulk numbers gives the row directly. Anything else leads to a separate
// request for nbulk reals. The name typed is kept as the apex name in every case.
void askapices(int n) {
  for (int a = 1; a <= n; ++a) {
    strings w;
    int16 m = 0;
    promptstrings(nth[a] + " apex name", w, m);
    projname[a] = w[1];
    int b = 0;
    // b is the bulk position of the first component whose name matches, or 0.
    for (int k = 1; k <= nbulk && b == 0; ++k)
      if (rl.compname[componentof(k)] == w[1]) b = k;
    if (m >= 1 && b > 0) {
      unitrow(a, b);
    } else if (m == nbulk + 1) {
      for (int k = 1; k <= nbulk; ++k) {
        if (!isnumber(whatis(w[k + 1].view()))) bombout("readprojplane", "short-cutting A", yourfault);
        std::string message;
        if (!word2real(w[k + 1].view(), projapex[a][k], message))
          bombout("readprojplane", "short-cutting B", yourfault);
      }
    } else {
      rrvector v;
      int16 count = nbulk;
      promptreals("apex composition", v, count);
      for (int k = 1; k <= nbulk; ++k) projapex[a][k] = v[k];
    }
  }
}

// The plane asked at the console: false when it is abandoned.
bool askplane(int n) {
  putstr(0, "compositions of the " + wholestring(n) + " apices are needed in terms of: " + bulknames(" "), 1, mcl);
  putstr(1, "specify apices:", 1, mcl);
  putstr(0, "    0: by oxide list (when each apex just an oxide)", 1, mcl);
  putstr(0, "    1: apex by apex (when some apices are composite)", 1, mcl);
  // Code 0 can abandon the projection; the apex-by-apex route has no way out, so it returns true.
  if (promptcode("code", 0, 1) == 0) return askoxidelist(n);
  askapices(n);
  return true;
}

// Fills a 6-wide field. Zero prints as "0"; a value within 0.0001 of a whole number prints as that
// whole number, for example 2.00003 prints as 2. Any other value prints as a real.
std::string apexvalue(real v) {
  std::string s;
  if (v == 0)
    addtoline("0", 6, s);
  else if (std::fabs(v - std::nearbyint(v)) < 0.0001L)
    addwholetoline(6, s, v);
  else
    addrealtoline(3, true, 6, s, v);
  return s;
}

// The asked plane as setproject lines in the log.
void logplane(int n) {
  const std::string rule = "% ------------------------------------------------";
  putstr(1, "% [script to enter the projection plane info]", 1, mlog);
  putstr(0, rule, 1, mlog);
  // 21 = the 15 characters of "setproject     " or "setproject ask " plus the 6-wide name, so each
  // component name stands over its column.
  std::string line = "%" + std::string(21, ' ');
  for (int b = 1; b <= nbulk; ++b) addtoline(rl.compname[componentof(b)], 6, line);
  putstr(0, line, 1, mlog);
  for (int a = 1; a <= n; ++a) {
    line = a == n ? "setproject ask " : "setproject     ";
    addtoline(projname[a], -6, line);
    for (int b = 1; b <= nbulk; ++b) line += apexvalue(projapex[a][b]);
    putstr(0, line, 1, mlog);
  }
  putstr(0, rule, 2, mlog);
  putstr(0, "[script for entering the projection plane info in log file]", 1, mconsole);
}

// Counts the solution phases in excess, skipping fluids when exbuff is on. This is the same test
// makeplane applies per end-member.
int16 solutionexcess() {
  int16 k = 0;
  for (int16 p = 1; p <= nss; ++p)
    if (phexcess[p] && !(calcset.exbuff == yes && prec1[p].isfluid)) ++k;
  return k;
}

// ---- projecting -------------------------------------------------------------------------------------
struct projected {
  int16 n = 0;
  sstring name[maxem + 1];
  real coef[maxem + 1][maxcomp + 1];
};

// Columns of M, per bulk row: 1..S are the true apices and S+1..nproj the pure phases in excess.
// After those come the k solution end-members in excess, and column ncol holds the composition
// being projected.
struct plane {
  realcmatrix M;
  int16 k = 0;              // solution phases in excess, columns nproj+1..nproj+k
  int16 pos[maxem + 1]{};   // their end-member positions
  int16 S = 0, ncol = 0;    // true apices, columns in use
};

// comp is indexed by full component number; only the bulk components are copied.
void bulkcolumn(plane& pl, int col, const real* comp) {
  for (int b = 1; b <= nbulk; ++b) pl.M[b][col] = comp[componentof(b)];
}

plane makeplane() {
  plane pl;
  const eqtables& q = eqtab;
  for (int i = 1; i <= rl.nem; ++i)
    if (q.emin[i] && phexcess[q.emphase[i]] && !(calcset.exbuff == yes && prec1[q.emphase[i]].isfluid))
      pl.pos[++pl.k] = static_cast<int16>(i);
  // nproj includes the pure phases in excess appended by readprojplane. For example, 3 apices plus
  // 1 pure phase give nproj 4 and S 3.
  pl.S = static_cast<int16>(calcset.nproj - nprojexcess);
  pl.ncol = static_cast<int16>(calcset.nproj + pl.k + 1);
  for (int a = 1; a <= calcset.nproj; ++a)
    for (int b = 1; b <= nbulk; ++b) pl.M[b][a] = projapex[a][b];
  for (int j = 1; j <= pl.k; ++j) {
    real comp[maxcomp + 1];
    phasecomp(q.emphase[pl.pos[j]], q.emxbase[pl.pos[j]], q.xvec.data(), comp);
    bulkcolumn(pl, calcset.nproj + j, comp);
  }
  return pl;
}

// Labels nbulk - k columns from projname, then k excess end-member phases, then last. When nproj +
// k equals nbulk, these stand over the nbulk + 1 coefficients of each row, the last being the
// phase's own.
void heading(const plane& pl, std::string_view first, int width, std::string_view last) {
  line1.clear();
  addtoline(first, width, line1);
  for (int a = 1; a <= nbulk - pl.k; ++a) addtoline(projname[a], 8, line1);
  for (int j = 1; j <= pl.k; ++j) addtoline(prec1[eqtab.emphase[pl.pos[j]]].name, 8, line1);
  addtoline(last, 8, line1);
  putstr(1, line1, 1, m13);
}

// One phase: its row in the table and its place in the list.
void projectphase(plane& pl, const sstring& name, const real* comp, projected& list) {
  bulkcolumn(pl, pl.ncol, comp);
  emvector coef;
  // realreaction fills coef with the vanishing combination of all ncol columns over the nbulk
  // rows.
  realreaction(pl.M, nbulk, pl.ncol, coef);
  real sum = 0;
  // Only the true apices enter the sum. Dividing by its size makes their coefficients add to plus
  // or minus 1; for example, 2, 1, 1 become 0.5, 0.25, 0.25.
  for (int j = 1; j <= pl.S; ++j) sum += coef[j];
  // A near-zero sum cannot be scaled: the coefficients stay as they are and the row is marked "#".
  const bool small = std::fabs(sum) < 0.0001L;
  const int16 r = ++list.n;
  list.name[r] = name;
  line1.clear();
  addtoline(name, -5, line1);
  for (int j = 1; j <= nbulk + 1; ++j) {
    const real scaled = small ? coef[j] : coef[j] / std::fabs(sum);
    // Only the first nbulk coefficients are stored; the phase's own coefficient is printed only.
    if (j <= nbulk) list.coef[r][j] = scaled;
    // The blank test uses the unscaled coefficient, and the stored value is kept even when it
    // prints blank.
    if (std::fabs(coef[j]) < 0.000001L)
      addtoline("", 8, line1);
    else
      addrealtoline(3, true, 8, line1, scaled);
  }
  if (small)
    line1 += "  #";
  else if (sum < 0)
    line1 += "  " + bullet;
  putstr(0, line1, 1, m13);
}

void plainlines(const plane& pl, const projected& list) {
  for (int r = 1; r <= list.n; ++r) {
    line3.clear();
    // Only the S plane coordinates are written, followed by the name after a "%".
    for (int j = 1; j <= pl.S; ++j) addrealtoline(4, true, 9, line3, list.coef[r][j]);
    line3 += "   %  ";
    addtoline(list.name[r], -8, line3);
    putstr(0, line3, 1, mpx);
  }
}

// The reacting phases of a univariant line, split by the sign of their coefficients.
void reactinglines(const projected& list, const assemblagereactiontype& rx) {
  strings names;
  for (int r = 1; r <= list.n; ++r) names[r] = list.name[r];
  auto side = [&](int sign, const char* after) {
    for (int j = 1; j <= rx.n; ++j) {
      int16 pos = 0;
      // Only reacting phases that are also projected rows are named. Phases in excess, which have
      // no row, are left out.
      if (rx.coef[j] * sign > 0 && inlist(rx.names[j].view(), names, list.n, pos))
        line3 += "\"" + rx.names[j] + "\"" + after;
    }
  };
  line3 = " {";
  side(-1, ", ");
  line3 += "}, {";
  side(1, ",");
  line3 += "}, ";
  putstr(0, line3, 1, mpx);
}

// The held value of the one isopleth that closes a point.
void heldtail() {
  const eqtables& q = eqtab;
  // Every unknown from the third on that is not free adds its value and name. The caller uses this
  // only when niso is 1.
  for (int j = 3; j <= q.nx; ++j)
    if (!q.xfree[j]) line3 += "}, " + realstring(3, true, q.xvec[j]) + "},   (* " + q.xname[j] + "   *) ";
}

void listlines(const plane& pl, const projected& list, const assemblagereactiontype& rx, real P, real T) {
  // T is written less kelvin, with P first.
  line3 = "{{" + realstring(3, true, P) + ", " + realstring(2, true, T - kelvin) + "}, ";
  if (scr.nnudge > 0) {
    line3 += "  (*";
    for (int l = 1; l <= scr.nnudge; ++l)
      line3 += " {" + nudgerec[l].param + "," + realstring(2, true, nudgerec[l].amount) + "," +
               realstring(2, true, nudgerec[l].base) + "}";
    line3 += " *)";
  }
  putstr(0, line3, 1, mpx);
  // The reacting sides are written only for a univariant point with no fixed unknown.
  if (variance == 1 && eqtab.nxfixed == 0) reactinglines(list, rx);
  // An empty list still closes the entry, so the output stays balanced.
  if (list.n == 0) {
    line3 = "         {";
    if (niso == 1)
      heldtail();
    else
      line3 += "} },";
    putstr(0, line3, 1, mpx);
  }
  for (int r = 1; r <= list.n; ++r) {
    line3 = std::string(r == 1 ? 9 : 10, ' ');
    if (r == 1) line3 += "{";
    addtoline("{\"" + list.name[r] + "\", ", -9, line3);
    for (int j = 1; j <= nbulk; ++j) {
      addrealtoline(6, true, 9, line3, list.coef[r][j]);
      // A wider gap after column S separates the plane coordinates from the coefficients of the
      // phases in excess.
      line3 += j == nbulk ? "}" : j == pl.S ? ",    " : ", ";
    }
    if (r < list.n)
      line3 += ", ";
    else if (niso == 1)
      heldtail();
    else
      line3 += "} },";
    putstr(0, line3, 1, mpx);
  }
}

void bulkrows(plane& pl) {
  heading(pl, "projcomp", 0, "bulk");
  for (int i = 1; i <= calcset.nbulks; ++i) {
    // The steps run linearly from bulk1 to bulk2. For example, with nbulks = 5, f takes the values
    // 0, 0.25, 0.5, 0.75 and 1; a single bulk uses bulk1 alone.
    const real f = calcset.nbulks == 1 ? 0 : static_cast<real>(i - 1) / (calcset.nbulks - 1);
    for (int b = 1; b <= nbulk; ++b) pl.M[b][pl.ncol] = (1 - f) * bulk1[b] + f * bulk2[b];
    emvector coef;
    realreaction(pl.M, nbulk, pl.ncol, coef);
    real sum = 0;
    for (int j = 1; j <= pl.S; ++j) sum += coef[j];
    line1.clear();
    addrealtoline(5, true, 8, line1, bulkxlo + f * (bulkxhi - bulkxlo));
    // A sum of exactly 0 cannot scale: the coefficients stand as they are, marked.
    for (int j = 1; j <= nbulk + 1; ++j) {
      if (coef[j] == 0)
        addtoline("", 8, line1);
      else
        addrealtoline(3, true, 8, line1, sum == 0 ? coef[j] : coef[j] / sum);
    }
    if (sum == 0) line1 += "  #";
    putstr(0, line1, 1, m13);
  }
}

}  // namespace

void readprojplane() {
  setter();
  promptcontrol("use projection plane specified in datafile", calcset.setproject);
  // The true apices: components less phases in excess, and less 1 for the buffer. For example, 6
  // components with 2 phases in excess give 4 apices.
  const int n = rl.ncomp - nphexcess - (calcset.exbuff == yes ? 1 : 0);
  bool script = false;
  if (calcset.setproject == yes)
    script = scr.projmode == 1 ? scr.nprojox == n : calcset.nproj == n && scr.nprojox == nbulk;
  if (n > maxproj) bombout("readprojplane", "too big", yourfault);
  if (n < 1) bombout("readprojplane", "no projection plane", yourfault);
  // A script number that is not a bulk component drops back to asking.
  if (script && scr.projmode == 1) script = oxidelistfromscript(n);
  std::string line = "projection plane has " + wholestring(n) + " apices";
  if (nphexcess > 0) line += ", leaving " + bulknames(" ");
  putstr(0, line, 1, mcl);
  if (nphexcess > 0) {
    line = "to be represented by ";
    for (int p = 1; p <= nph; ++p)
      if (phexcess[p]) line += (p <= nss ? prec1[p].name : prec0[p - nss].name) + " ";
    putstr(0, line + "and the projection plane", 1, mcl);
  }
  if (!script) {
    // Clears every row first, so the parts that asking leaves unwritten are zero.
    for (int a = 1; a <= maxproj; ++a) unitrow(a, 0);
    if (!askplane(n)) {
      calcset.project = no;
      return;
    }
  }
  int16 pure = 0;
  for (int p = 1; p <= npure; ++p) pure += phexcess[nss + p] ? 1 : 0;
  // The table and the list are laid out for a plane that, with the phases
  // in excess, spans the bulk components.
  if (n + pure + solutionexcess() != nbulk) {
    putstr(0, "projection plane does not match the bulk components: no projection will be undertaken", 1, mcl);
    calcset.project = no;
    return;
  }
  if (!script) logplane(n);
  // The count restarts so that a repeated call does not append the pure phases twice.
  nprojexcess = 0;
  for (int p = 1; p <= npure; ++p) {
    if (!phexcess[nss + p]) continue;
    // The pure phases in excess follow the n apices as further rows, each giving its composition
    // per bulk component divided by cdiv.
    const int a = n + ++nprojexcess;
    if (a > maxproj) bombout("readprojplane", "system too big", yourfault);
    projname[a] = prec0[p].name;
    for (int b = 1; b <= nbulk; ++b) {
      const int16 i = componentof(b);
      projapex[a][b] = static_cast<real>(prec0[p].comp[i]) / rl.cdiv[i];
    }
  }
  // makeplane recovers the true apex count as nproj - nprojexcess.
  calcset.nproj = static_cast<int16>(n + nprojexcess);
  putstr(0, std::string("projection plane ") + (script ? "(from script) " : ""), 1, m13);
  line = "      ";
  for (int b = 1; b <= nbulk; ++b) addtoline(rl.compname[componentof(b)], 8, line);
  putstr(0, line, 1, m13);
  for (int a = 1; a <= n; ++a) {
    line.clear();
    addtoline(projname[a], -6, line);
    for (int b = 1; b <= nbulk; ++b) addrealtoline(3, true, 8, line, projapex[a][b]);
    putstr(0, line, 1, m13);
  }
}

void printprojection(const bemvector& phases, const assemblagereactiontype& reaction, real P, real T) {
  const eqtables& q = eqtab;
  plane pl = makeplane();
  heading(pl, "proj", -5, "phase");
  // Rows come from the end-members of each present solution phase not in excess, then from each
  // present pure phase not in excess.
  static projected list;
  list.n = 0;
  real comp[maxcomp + 1];
  for (int i = 1; i <= rl.nem; ++i) {
    if (!q.emin[i]) continue;
    const int16 p = q.emphase[i];
    if (!phases[p] || phexcess[p]) continue;
    phasecomp(p, q.emxbase[i], q.xvec.data(), comp);
    projectphase(pl, prec1[p].name, comp, list);
  }
  for (int j = 1; j <= npure; ++j) {
    if (!phases[nss + j] || phexcess[nss + j]) continue;
    // The composition covers all components; bulkcolumn later keeps the bulk ones.
    for (int i = 1; i <= rl.ncomp; ++i) comp[i] = static_cast<real>(prec0[j].comp[i]) / rl.cdiv[i];
    projectphase(pl, prec0[j].name, comp, list);
  }
  // The drawing-program lines are written only with cmath; plotixout picks the plain coordinates
  // over the full list.
  if (scr.cmath == yes) {
    if (scr.plotixout == yes)
      plainlines(pl, list);
    else
      listlines(pl, list, reaction, P, T);
  }
  if (calcset.nbulks > 0 && calcset.projcomp == yes) bulkrows(pl);
}

}  // namespace pg
