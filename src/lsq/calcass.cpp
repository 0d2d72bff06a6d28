// The equilibrium of every bracket of an experiment whose compositions were
// not measured: its window and scaling, and the lines of its table (the
// reactions, one line per bracket, and the line of a bracket not solved).
//
// In mode 2 a bracket is solved for T (for P when it and the next bracket
// form a pair at one T); in mode 3 only the compositions at its own P and T.
#include <algorithm>

#include "common/eqtables.hpp"
#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "equilibria/equilibria.hpp"
#include "lsq/lsq.hpp"
#include "reactions/reactions.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

asswindow calcasswindow(const xprec& e) {
  asswindow w{e.br[1].pkbar, e.br[1].pkbar, e.br[1].tk, e.br[1].tk};
  for (int16 i = 2; i <= e.nbr; ++i) {
    const brrec& b = e.br[i];
    w.pmin = std::min(w.pmin, b.pkbar);
    w.pmax = std::max(w.pmax, b.pkbar);
    w.tmin = std::min(w.tmin, b.tk);
    w.tmax = std::max(w.tmax, b.tk);
  }
  // dp = 0.05 (pmax + pmin) + 11 kbar each way, at least 1e-16 kbar; 600 K each way, at least 373 K
  const real dp = 0.05L * (w.pmax + w.pmin) + 11;
  w.pmin -= dp;
  if (w.pmin < 0) w.pmin = 1e-16L;
  w.pmax += dp;
  w.tmin -= 600;
  if (w.tmin < 373) w.tmin = 373;
  w.tmax += 600;
  return w;
}

namespace {

void blankfield(int width, std::string& line) { addtoline("", width, line); }
void pfield(int width, std::string& line, real p) { addnumbertoline(pressuretext(p), width, line); }
void tfield(int width, std::string& line, real tk) { addwholetoline(width, line, tk - kelvin); }

// How a bracket stands to the next one: the kinds of pair the table shows.
struct bracketshape {
  const brrec* next = nullptr;
  bool samept = false;  // next at the same P and T
  bool pbr = false;     // mode 2, next at the same T only: a bracket in P
  bool tbr = false;     // next at the same P (mode 2), or the same P and T (mode 3)
};

bracketshape shapeof(const xprec& e, int16 br, int16 mode) {
  bracketshape s;
  if (br >= e.nbr) return s;
  s.next = &e.br[br + 1];
  s.samept = s.next->tpair && s.next->ppair;
  s.pbr = mode == 2 && s.next->ppair && !s.next->tpair;
  s.tbr = mode == 2 ? s.next->tpair : s.samept;
  return s;
}

void pressurepart(const xprec& e, const brrec& b, const bracketshape& s, int16 mode, std::string& line) {
  if (s.pbr) {
    pfield(5, line, e.reversed ? s.next->pkbar : b.pkbar);
    pfield(5, line, e.reversed ? b.pkbar : s.next->pkbar);
  } else if (mode == 3 && (b.ppair || (s.next && s.next->ppair)) && !s.samept) {
    if (b.used) blankfield(5, line);
    pfield(5, line, b.pkbar);
    if (!b.used) blankfield(5, line);
  } else {
    pfield(8, line, b.pkbar);
    line += "   ";
  }
}

void temperaturepart(const xprec& e, const brrec& b, const bracketshape& s, int16 mode, std::string& line) {
  if (s.pbr || s.samept || (mode == 3 && (b.ppair || (s.next && s.next->ppair)))) {
    tfield(8, line, b.tk);
    line += s.samept ? "  " : "   ";
  } else if (s.tbr) {
    // a pair in T: the code-0 line's T, then the code-1 line's, whichever comes first
    tfield(5, line, b.used ? s.next->tk : b.tk);
    tfield(5, line, b.used ? b.tk : s.next->tk);
  } else if (b.used != e.reversed) {
    // a single bracket: code 1 in the right-hand place (the left-hand one when reversed)
    blankfield(5, line);
    tfield(5, line, b.tk);
  } else {
    tfield(5, line, b.tk);
    blankfield(5, line);
  }
}

// The calculated value minus the bracket's, when it lies outside the bracket.
void misspart(const xprec& e, const brrec& b, const bracketshape& s, real calcp, real calct, std::string& line) {
  if (s.samept) {
    line += "        ";
  } else if (s.pbr || s.tbr) {
    const real v0 = s.pbr ? b.pkbar : b.tk, v1 = s.pbr ? s.next->pkbar : s.next->tk;
    const real lo = std::min(v0, v1), hi = std::max(v0, v1), v = s.pbr ? calcp : calct;
    const int digits = s.pbr ? 1 : 0;
    if (v > hi) addrealtoline(digits, true, 8, line, v - hi);
    else if (v < lo) addrealtoline(digits, true, 8, line, v - lo);
  } else {
    // the bracket puts the equilibrium below its T when (code 1) differs from (reversed)
    const bool below = b.used != e.reversed;
    if (below ? calct > b.tk : calct < b.tk) addrealtoline(0, true, 8, line, calct - b.tk);
  }
}

}  // namespace

std::string printbracket(int16 s, int16 br, int16 mode, const real* xv, int16 n) {
  const xprec& e = lsq.xp[s];
  const brrec& b = e.br[br];
  const bracketshape shape = shapeof(e, br, mode);
  std::string line;
  pressurepart(e, b, shape, mode, line);
  temperaturepart(e, b, shape, mode, line);
  if (mode == 3) addtoline("-", 10, line);
  else if (shape.pbr) pfield(10, line, xv[1]);
  else tfield(10, line, xv[2]);
  for (int16 k = 3; k <= n; ++k) addrealtoline(4, true, 10, line, xv[k]);
  misspart(e, b, shape, xv[1], xv[2], line);
  return line;
}

std::string notconvergedline(int16 mode, bool solvep, real P, real T, const asswindow& w) {
  std::string line;
  if (mode == 3) {
    addrealtoline(2, true, 10, line, P);
    addwholetoline(10, line, T - kelvin);
  } else if (!solvep) {
    addrealtoline(2, true, 10, line, P);
    line += "      --  ";
  } else {
    line += "      --  ";
    addwholetoline(10, line, T - kelvin);
  }
  line += "  not converged";
  if (mode == 2 && !solvep)
    line += "  (?not in T window: " + wholestring(w.tmin - kelvin) + " - " + wholestring(w.tmax - kelvin) + ")";
  else if (mode == 2)
    line += "  (?not in P window " + realstring(1, true, w.pmin) + " - " + realstring(1, true, w.pmax) + ")";
  return line;
}

void printassreactions(const sstring* unknowns, int16 n, int16 mode) {
  std::string line = "  ";
  addwholetoline(2, line, rl.nreact);
  putstr(1, line + " reactions:", 1, mout | mlog);
  line = "   ";
  for (int16 k = 1; k <= rl.nem; ++k) addtoline(rl.emname[k].view(), 6, line);
  putstr(0, line, 1, mout | mlog);
  for (int16 j = 1; j <= rl.nreact; ++j) {
    line = "   ";
    for (int16 k = 1; k <= rl.nem; ++k) addwholetoline(6, line, r[j][k]);
    putstr(0, line, 1, mout | mlog);
  }
  line.clear();
  addtoline("P(kbar)", 9, line);
  line += " ";
  addtoline("T(C)", 9, line);
  line += "  ";
  addtoline("calc", 10, line);
  for (int16 k = 3; k <= n; ++k) addtoline(unknowns[k].view(), 10, line);
  if (mode == 2) addtoline("miss", 8, line);
  putstr(1, line, 1, mout | mlog);
}

namespace {

// Calculated P and T (and, unknown compositions, the solved ones) of bracket
// br in every record of the equilibrium.
void storebracket(int16 s, int16 br, real P, real T, bool compositions) {
  const xprec& e = lsq.xp[s];
  for (int16 i = 0; i < e.nreac; ++i) {
    brrec& b = lsq.xp[s + i].br[br];
    b.calcp = P;
    b.calct = T;
    b.xyzsolved = compositions;
    if (compositions)
      for (int16 k = 3; k <= eqtab.nx; ++k) b.xyz[k - 2] = eqtab.xvec[k];
  }
}

// The compositions of bracket from, in every record of the equilibrium, to bracket to.
void sharecompositions(int16 s, int16 from, int16 to) {
  for (int16 i = 0; i < lsq.xp[s].nreac; ++i) {
    brrec* br = lsq.xp[s + i].br;
    for (int16 k = 1; k <= eqtab.nx - 2; ++k) br[to].xyz[k] = br[from].xyz[k];
    br[to].xyzsolved = br[from].xyzsolved;
  }
}

// One bracket: P and T held, the one solved for freed; true when solved.
bool solvebracket(int16 s, int16 br, int16 mode, bool solvep, int16 (*solve)()) {
  eqtables& q = eqtab;
  const brrec& b = lsq.xp[s].br[br];
  for (int16 k = 3; k <= q.nx; ++k) {
    q.xguess[k] = b.xyz[k - 2];
    q.xvec[k] = q.xfree[k] ? q.xguess[k] * q.xscale[k] + q.xoffset[k] : q.xguess[k];
  }
  q.xvec[1] = curp = b.pkbar;
  q.xvec[2] = curt = b.tk;
  q.xfree[1] = mode == 2 && solvep;
  q.xfree[2] = mode == 2 && !solvep;
  if (q.xfree[1]) q.xvec[1] = b.pkbar * pscale + poffset;
  if (q.xfree[2]) q.xvec[2] = b.tk * tscale + toffset;
  if (solve() != 0) return false;
  if (q.xfree[1]) q.xvec[1] = (q.xvec[1] - poffset) / pscale;
  if (q.xfree[2]) q.xvec[2] = (q.xvec[2] - toffset) / tscale;
  for (int16 k = 3; k <= q.nx; ++k)
    if (q.xfree[k]) q.xvec[k] = (q.xvec[k] - q.xoffset[k]) / q.xscale[k];
  return true;
}

// The variance of the equilibrium as set up: P, T and the free compositions,
// less one for each independent reaction among its end-members.
int equilibriumvariance() {
  int v = 2 - rl.nreact;
  for (int16 k = 3; k <= eqtab.nx; ++k) v += eqtab.xfree[k];
  return v;
}

}  // namespace

std::string kindwordline(int16 s, int v) {
  const xprec& e = lsq.xp[s];
  std::string line = "experiment " + wholestring(s) + " (" + trimblanks(e.label) + "): its phases leave it ";
  if (v == 2)
    line += e.unknowncomps ? "divariant, so it needs the word divariant and its compositions on the bracket lines"
                           : "divariant, so it needs the word divariant";
  else if (v == 1)
    line += "univariant, so it needs the word univariant";
  else if (v > 2)
    line += "with variance " + wholestring(v) + ", more than a refit can solve";
  else if (e.varcode == 2)
    line += "with variance " + wholestring(v) + ", less than the word divariant needs";
  else if (v == 0)
    line += "invariant, less than the word univariant needs";  // no P or T left free at a bracket
  else
    line += "with variance " + wholestring(v) + ", less than the word univariant needs";
  return line + "; its brackets are left unsolved";
}

void saykindword(int16 s, int v, int before) {
  // whole on the console too, where a long line would otherwise be cut
  const std::string line = kindwordline(s, v);
  if (outchannels & mconsole) conwrite(line + "\n");
  putstr(before, line, 1, mout | mlog);
}

namespace {

// calcass, with saykind the line of a variance its mode does not solve.
assunsolved solveass(int16 s, int16 mode, bool print, bool saykind, int16 (*solve)()) {
  const modeguard guard(nlecalc);
  xprec& e = lsq.xp[s];
  // the solution phases and the pure phases of positive activity
  bemvector phases{};
  for (int16 p = 1; p <= nss; ++p) phases[p] = true;
  for (int16 p = 1; p <= npure; ++p) phases[nss + p] = prec0[p].a > 0;
  const asswindow w = calcasswindow(e);
  setsolverscaling(w.pmin, w.pmax, w.tmin, w.tmax);
  makecrossrefs(phases, false);  // its own problem: no mass balance
  findspecialems();
  allreactions();
  if (print) printassreactions(eqtab.xname, eqtab.nx, mode);
  // mode 2 solves a univariant equilibrium (T or P and the compositions),
  // mode 3 a divariant one (the compositions at the bracket's P and T): more
  // unknowns than reactions have no solution to find, fewer (an invariant set
  // solved as univariant) give a point that leaves a reaction off equilibrium
  if (const int v = equilibriumvariance(); v != (mode == 2 ? 1 : 2)) {
    if (saykind) saykindword(s, v, 0);
    for (int16 br = 1; br <= e.nbr; ++br) storebracket(s, br, 0, kelvin, false);
    return {};
  }
  assunsolved unsolved;
  brrec& slot = e.br[e.nbr + 1];
  slot = brrec{};
  slot.pkbar = e.br[e.nbr].pkbar;
  slot.tk = e.br[e.nbr].tk;
  trapnote note(notetext() << "while solving the equilibrium of experiment " << s);
  bool solvedlast = false;  // the bracket before was solved
  for (int16 br = 1; br <= e.nbr; ++br) {
    const brrec& b = e.br[br];
    const bool skip = mode == 2 ? (b.tpair || b.ppair) : (b.tpair && b.ppair);
    if (skip) {
      storebracket(s, br, 0, kelvin, false);
      // the second line of a pair shares the first's P (a pair in T) or T (in
      // P), where the univariant equilibrium is one point: the same compositions
      if (mode == 2 && solvedlast && e.unknowncomps) sharecompositions(s, br - 1, br);
      solvedlast = false;
      continue;
    }
    const brrec& next = e.br[br + 1];
    const bool solvep = mode == 2 && br < e.nbr && next.ppair && !next.tpair;
    note.at(b.pkbar, b.tk);  // the bracket's own P and T
    solvedlast = solvebracket(s, br, mode, solvep, solve);
    if (solvedlast) {
      storebracket(s, br, eqtab.xvec[1], eqtab.xvec[2], e.unknowncomps);
      if (print) putstr(0, printbracket(s, br, mode, eqtab.xvec.data(), eqtab.nx), 1, mout | mlog);
    } else {
      storebracket(s, br, 0, kelvin, false);
      if (print) putstr(0, notconvergedline(mode, solvep, b.pkbar, b.tk, w), 1, mout | mlog);
      ++unsolved.count;
      unsolved.br[unsolved.count] = br;
      unsolved.solvep[unsolved.count] = solvep;
    }
  }
  return unsolved;
}

}  // namespace

assunsolved calcass(int16 s, int16 mode, bool print) { return solveass(s, mode, print, true, nle); }

assunsolved calcass(int16 s, int16 mode, bool print, int16 (*solve)()) { return solveass(s, mode, print, true, solve); }

assunsolved calcassquietly(int16 s) { return solveass(s, 2, false, false, nle); }

}  // namespace pg
