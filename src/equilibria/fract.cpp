// Fractionation along a path in P and T: at every step the fractionating
// phase (a melt or fluid) is brought back to the porosity, and what it
// held beyond that leaves the bulk before the next step. The bulk is carried
// as the rbi data (phase proportions, phase compositions); on the basis of
// one atom (or oxide) of rock, phase p contributes w_p c_p[k] of component
// k, with w_p = f_p / sum_k compatoms[k] c_p[k]. Batch 1 is the assemblage
// at the step's P and T, the later batches the boundaries where one phase
// appears or goes; a boundary within the coming step, in the direction the
// path takes, ends the run.
#include <algorithm>
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "equilibria/equilibria.hpp"
#include "reactions/reactions.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

constexpr bitset m13 = mconsole | mout | mlog;

const sstring& phasename(int p) { return p <= nss ? prec1[p].name : prec0[p - nss].name; }

bool inbatch1(int k) { return batchrec[1].present[k]; }

// w_p of rbi phase p (proportion over the atoms of its composition row).
real rbiweight(int p) {
  real atoms = 0;
  for (int k = 1; k <= rl.ncomp; ++k) atoms += rl.compatoms[k] * rbiprop[p][k];
  return rbiprop[0][p] / atoms;
}

// fractcomp and fractrest from the rbi data and the present rbibulk.
void splitbulk(fractstate& fs) {
  const real w = rbiweight(fs.fractpos);
  for (int k = 1, kk = 0; k <= rl.ncomp; ++k) {
    fs.fractcomp[k] = w * rbiprop[fs.fractpos][k];
    fs.fractrest[k] = 0;
    if (inbatch1(k)) fs.fractrest[k] = rbibulk[++kk] - fs.fractcomp[k];
  }
}

// Every batch at step n of the path.
void moveto(int n) {
  for (int b = 1; b <= scr.nbatch; ++b) {
    batchrec[b].p[1] = fractp + n * fractdp;
    batchrec[b].t[1] = fractt + n * fractdt;
  }
}

// Batch 1's mode of phase p (a phase number) at this step, as the rbi data
// hold it; false when batch 1 lacks p or its modes did not hold.
bool stepmode(const fractstate& fs, int p, real& mode) {
  if (!fs.modesheld || !batchrec[1].in[p]) return false;
  int n = 0;
  for (int k = 1; k <= p; ++k)
    if (batchrec[1].in[k]) ++n;
  mode = rbiprop[0][n];
  return true;
}

int16 sign(real x) { return static_cast<int16>((x > 0) - (x < 0)); }

// A phase within 1e-12 of the porosity is at it: what the solve finds
// beyond that (the first step repeated with the porosity just filled comes
// back at it to the last digits) is rounding, not an excess to remove.
constexpr real atporosity = 1e-12L;

// Whether the phase that later batch b seeks has a mode of 0 (but for
// round-off) at the step's start, so that its boundary lies at the step's
// own point: a porosity of 0 just filled.
bool seekatzero(const fractstate& fs, int16 b) {
  real m = 0;
  return stepmode(fs, batchrec[b].modephase1, m) && std::fabs(m) <= fillroundoff;
}

// The side of later batch b's boundary where its phase is above 0, from a
// step where batch 1 held that phase: gap is the boundary's value less the
// step's (T, or P on a path in P alone).
void noteside(fractstate& fs, int16 b, real gap) {
  real m = 0;
  if (stepmode(fs, batchrec[b].modephase1, m) && m > fillroundoff && gap != 0) fs.side[b] = sign(gap);
}

// From a boundary at the step's own point, its phase at mode 0 there:
// whether the phase grows along the step, endgap being the boundary's value
// less the path's at the step's end. Not known counts as growing: a phase
// that goes instead runs out in batch 1 at the next step, and the batch
// then finds its boundary on the step behind.
bool growsalong(const fractstate& fs, int16 b, real endgap) {
  return fs.side[b] == 0 || sign(endgap) == fs.side[b];
}

// "step 6 (5.060 kbar, 760.00°C)", the start of the lines that end a path at a step.
std::string steptext(int step, real p, real t) {
  return "step " + wholestring(step) + " (" + realstring(3, true, p) + " kbar, " + realstring(2, true, t - kelvin) +
         "\xA1" "C)";
}

// Whether the fractionating phase is held where the path keeps it: at the
// porosity once the first filling has brought it there (and at every step
// after step 0), or at 0 from a start whose rock holds none of it (its rbi
// mode 0, or within atporosity of it), where no filling is needed.
bool fractheld(const fractstate& fs) { return fs.porosityfill || fs.fractstep > 0 || fs.startsatzero; }

// A held fractionating phase stays where it is held: at 0 the mass balance
// leaves its mode at 0 but for round-off, and a mode just below 0 is 0. A
// rock whose other phases make the whole bulk (a two-phase rock rid of one
// phase, or given without it) keeps it there at every P and T.
bool filledzero(const fractstate& fs, const sstring& name, real mode) {
  return fractheld(fs) && name == fractname && mode < 0 && mode >= -fillroundoff;
}

// At step 0, before the path moves: whether step 0 is repeated with the
// fractionating phase brought to the porosity. So when the phase lies
// beyond it; below it, when the user asks for it (asked once, when first
// needed).
bool firstfilling(fractstate& fs) {
  const real f = rbiprop[0][fs.fractpos], d = f - porosity;
  if (std::fabs(d) < porosity / 1000 || f == 0) return false;  // nothing there to bring to the porosity
  if (f > porosity) return true;
  if (fs.fillanswer == 0)
    fs.fillanswer = query("increase fluid to fill porosity before starting to fractionate") ? 1 : -1;
  return fs.fillanswer > 0;
}

[[noreturn]] void fills(std::string_view routine) {
  bombout(routine, "fractionating phase " + fractname + " fills the rock", yourfault);
}

// The phases' composition rows, in the order of the modes: the solution
// phases of the equilibrium, then the single phases of the assemblage
// (the last `skip` of them, chemical-potential phases, left out).
int phaserows(const bemvector& phases, int skip, real (*rows)[maxcomp + 1], int maxrows) {
  const eqtables& q = eqtab;
  int n = 0;
  for (int i = 1; i <= rl.nem; ++i) {
    if (!q.emin[i]) continue;
    if (++n <= maxrows) phasecomp(q.emphase[i], q.emxbase[i], q.xvec.data(), rows[n]);
  }
  for (int p = 1; p <= npure - skip; ++p) {
    if (!phases[nss + p]) continue;
    if (++n <= maxrows)
      for (int k = 1; k <= rl.ncomp; ++k) rows[n][k] = static_cast<real>(prec0[p].comp[k]) / rl.cdiv[k];
  }
  return n;
}

}  // namespace

void printfractstate(const fractstate& fs, std::string_view text) {
  putstr(0, "<" + std::string(44, '-') + ">", 1, mpx);
  putstr(0, text, 1, mpx);
  std::string names = " ", m = "m", f = "f", a = "a";
  real t = 0;
  for (int k = 1; k <= rl.ncomp; ++k) t += fs.fractrest[k] + fs.fractcomp[k];
  for (int k = 1; k <= rl.ncomp; ++k) {
    if (!inbatch1(k)) continue;
    addtoline(rl.compname[k], 12, names);
    addrealtoline(8, true, 12, m, fs.fractrest[k]);
    addrealtoline(8, true, 12, f, fs.fractcomp[k]);
    // A bulk of no atoms (the run stops on it when the step is set up) has no shares.
    if (t != 0)
      addrealtoline(8, true, 12, a, (fs.fractrest[k] + fs.fractcomp[k]) / t);
    else
      addtoline("-", 12, a);
  }
  addrealtoline(8, true, 12, a, t);
  for (const std::string* s : {&names, &m, &f, &a}) putstr(0, *s, 1, mpx);
}

void updatefractbatches(const fractstate& fs) {
  real s = 0;
  for (int kk = 1; kk <= nbulk; ++kk) s += rbibulk[kk];
  for (int b = 1; b <= scr.nbatch; ++b)
    for (int kk = 1; kk <= nbulk; ++kk) batchrec[b].bulk[kk] = 100 * rbibulk[kk] / s;
  if (fs.porosityfill) return;
  std::string line;
  addrealtoline(4, true, 11, line, plist[1]);
  addrealtoline(3, true, 11, line, tlist[1] - kelvin);
  for (int kk = 1; kk <= nbulk; ++kk) addrealtoline(5, true, 11, line, batchrec[1].bulk[kk]);
  addrealtoline(5, true, 11, line, fs.fractlost);
  putstr(0, line, 1, mpx);
}

void setupfract(fractstate& fs) {
  if (scr.rbi != yes) bombout("setupfract", "cannot fractionate without rbi", yourfault);
  fs = fractstate{};
  calcset.nmc = 0;
  fs.fractxyz = calcset.printxyz == yes;
  moveto(0);
  tdec = 2;
  pdec = 3;
  // The path runs on batch 1, whose phases and variance a batch line gives.
  bool any = false;
  for (int p = 1; p <= nph && !any; ++p) any = batchrec[1].in[p];
  if (!any)
    bombout("setupfract", "a fractionation path (fract yes) needs its batch line: batch 1's phases and variance",
            yourfault);
  for (int p = 1, n = 0; p <= nph && fs.fractpos == 0; ++p)
    if (batchrec[1].in[p] && (++n, phasename(p) == fractname)) {
      fs.fractpos = static_cast<int16>(n);
      fs.fractphase = static_cast<int16>(p);
    }
  if (fs.fractpos == 0) bombout("setupfract", "bad name \"" + fractname + "\"", yourfault);
  fs.startsatzero = std::fabs(rbiprop[0][fs.fractpos]) <= atporosity;
  splitbulk(fs);
  if (scr.fractdebug == yes) printfractstate(fs, "right at start");
  std::string line;
  addtoline("P", 11, line);
  addtoline("T", 11, line);
  for (int k = 1; k <= rl.ncomp; ++k)
    if (inbatch1(k)) addtoline(rl.compname[k], 11, line);
  addtoline("lost", 11, line);
  putstr(0, line, 1, mpx);
}

void dofract(fractstate& fs) {
  fs.modesheld = false;
  real& f = rbiprop[0][fs.fractpos];
  const real d = f - porosity;
  const bool nothing = !(d > atporosity);
  fs.porosityfill = fs.fractstep == 0 && !fs.porosityfill && firstfilling(fs);
  real rest = 1, kept = 1;  // factors of fractrest and fractcomp
  if (fs.porosityfill || !nothing) {
    if (f >= 1) fills("dofract");
    rest = (1 - porosity) / (1 - f);
    kept = porosity / f;
  }
  if (fs.porosityfill) {
    putstr(1, "<--repeating first step----->", 1, m13);
    putstr(0, "to start with porosity just filled", 1, m13);
    f = porosity;
  } else if (nothing) {
    ++fs.fractstep;
    // At a porosity of 0 (or nearly) a phase at it but for rounding meets it.
    if (fs.fractstep == 1 && std::fabs(d) <= std::max(porosity / 1000, atporosity))
      putstr(1, "<--------------------------------->", 1, m13);
    else if (std::fabs(d) <= std::max(porosity / 1000000, atporosity))
      putstr(1, "<--fluid not gained or consumed -->", 1, m13);
    else
      putstr(1, "<--fluid consumed ---------------->", 1, m13);
    putstr(0, "no fractionation at this step", 1, m13);
    moveto(fs.fractstep);
  } else {
    ++fs.fractstep;
    putstr(1, "<--for following step----------->", 1, m13);
    putstr(0, "fractionating", 1, m13);
    moveto(fs.fractstep);
    fs.fractlost += f - porosity;
    f = porosity;
  }
  for (int k = 1, kk = 0; k <= rl.ncomp; ++k) {
    if (!inbatch1(k)) continue;
    fs.fractrest[k] *= rest;
    fs.fractcomp[k] *= kept;
    rbibulk[++kk] = fs.fractcomp[k] + fs.fractrest[k];
  }
  if (scr.fractdebug == yes) printfractstate(fs, "step " + wholestring(fs.fractstep) + " in dofract");
  updatefractbatches(fs);
}

bool fractstepinwindow(fractstate& fs) {
  const real p = batchrec[1].p[1], t = batchrec[1].t[1];
  // A step's P and T are sums of the typed values: one that lies on a
  // window's end, or at 0 kbar, but for their rounding is taken to lie there.
  auto in = [](real x, real low, real high) {
    const real e = 1e-12L * (std::fabs(x) + 1);
    return low - e <= x && x <= high + e;
  };
  const bool inside = in(p, plow, phigh) && in(t, tlow, thigh);
  if (inside && p > 1e-12L) return true;
  auto value = [](real x) { return realstring(ndecimals(true, 0, x), true, x); };
  // Three lines, each short enough for the console's width.
  putstr(0, "<" + std::string(50, '-') + ">", 1, m13);
  putstr(0, steptext(fs.fractstep, p, t) + (inside ? ": at or below 0 kbar" : ": outside the P-T window"), 1, m13);
  putstr(0,
         "the path ends here; the window is " + value(plow) + " to " + value(phigh) + " kbar, " +
             value(tlow - kelvin) + " to " + value(thigh - kelvin) + "\xA1" "C",
         1, m13);
  if (scr.defaultPwindow && scr.defaultTwindow)
    putstr(0, "the default window: no setPwindow or setTwindow line sets one", 1, m13);
  else if (scr.defaultPwindow)
    putstr(0, "the default P window: no setPwindow line sets one", 1, m13);
  else if (scr.defaultTwindow)
    putstr(0, "the default T window: no setTwindow line sets one", 1, m13);
  fs.fractstop = true;
  return false;
}

bool fractoblique() { return fractdp != 0 && fractdt != 0; }

namespace {

// How near (K) the path's T comes to a boundary's to lie on it.
constexpr real onboundary = 1e-7L;

// How far along the step (as a share of it, towards `to`: 1 the next step,
// -1 the one before) the path stays inside the P-T window and above 0 kbar,
// from the step at p, t (inside).
real windowshare(real p, real t, real to) {
  real s = 1;
  auto limit = [&s](real x, real dx, real low, real high) {
    if (dx > 0) s = std::min(s, (high - x) / dx);
    if (dx < 0) s = std::min(s, (low - x) / dx);
  };
  limit(p, to * fractdp, std::max<real>(plow, 0), phigh);
  limit(t, to * fractdt, tlow, thigh);
  return to * std::max<real>(s, 0);
}

}  // namespace

bool fractpathboundary(fractstate& fs, int16 batch, real tb, const pathsolver& solveat) {
  fs.onpath = false;
  const real p0 = batchrec[1].p[1], t0 = batchrec[1].t[1];
  // A boundary passed in the step just taken lies on the step behind.
  const real to = batch == fs.passedby ? -1 : 1;
  // h(s): the boundary's T at the path's P less the path's T, at share s of the step.
  auto h = [&](real s, real& value) {
    real t = 0;
    if (!solveat(p0 + s * fractdp, t)) return false;
    value = t - (t0 + s * fractdt);
    return true;
  };
  if (to > 0 && seekatzero(fs, batch)) {
    // The boundary lies at the step's own point: one only where the phase
    // goes along the step, judged at the step's end (or the window's).
    const real end = windowshare(p0, t0, 1);
    real fb = 0, f0 = 0;
    if (end == 0 || !h(end, fb) || growsalong(fs, batch, fb) || !h(0, f0)) return false;
    fs.onpath = true;
    fs.hslope = sign(fb);
    return true;
  }
  real a = 0, fa = tb - t0, s = 0;
  // h is fa at the step's point and 0 at the meeting: it falls along the
  // path to a meeting ahead, and rises from one behind.
  fs.hslope = static_cast<int16>(-to * sign(fa));
  if (fa != 0) {
    const real end = windowshare(p0, t0, to);
    real b = end, fb = 0;
    if (end == 0 || !h(end, fb)) return false;
    // A phase at 0 where the step behind begins (a porosity of 0) went
    // from that point: its boundary, to the solver's accuracy, is met there.
    if (to < 0 && fs.passedfromzero) fb = 0;
    // The next step's own value is not within the step, a window's end is.
    if (fb == 0 && to > 0 && end == 1) return false;
    if (fb != 0 && (fa < 0) == (fb < 0)) return false;
    s = end;
    // Regula falsi, halving the value kept at one end when the other moves
    // twice (h is smooth and nearly linear in s: a few solves).
    for (int side = 0, n = 1; fb != 0 && n <= 100; ++n) {
      s = (a * fb - b * fa) / (fb - fa);
      real fc = 0;
      if (!h(s, fc)) return false;
      if (std::fabs(fc) <= onboundary || std::fabs(b - a) <= 1e-12L) break;
      if ((fc < 0) == (fb < 0)) {
        b = s;
        fb = fc;
        if (side < 0) fa /= 2;
        side = -1;
      } else {
        a = s;
        fa = fc;
        if (side > 0) fb /= 2;
        side = 1;
      }
    }
  }
  fs.onpath = to < 0 || s < 1;
  return fs.onpath;
}

namespace {

// Why phase p (a phase number) of batch 1 takes no part in the modes, as
// the script line that made it so; empty when it takes part.
std::string nomode(int p) {
  if (p <= nss) return calcset.exbuff == yes && prec1[p].isfluid ? "a fluid of the exbuff line" : "";
  const ptype0& ph = prec0[p - nss];
  for (int l = 1; l <= nmu; ++l)
    if (ph.name == muname[l]) return "named on the setmu line";
  const char* lna = scr.setloga == yes ? "setloga" : scr.setlna == yes ? "setlna" : "seta";
  for (int l = 1; l <= nlna; ++l)
    if (ph.name == lnaname[l]) return std::string("named on the ") + lna + " line";
  if (calcset.usebulk != yes && !hasbulkcomponent(ph.comp)) return "none of its components in the rbi lines";
  return "";
}

// The stop of a batch 1 whose phases and modes do not pair: the first
// phase without a mode and the script line that leaves it out.
[[noreturn]] void mismatch(const bemvector& phases) {
  std::string why = "fract dimensions mismatch";
  for (int p = 1; p <= nph; ++p) {
    if (!phases[p]) continue;
    if (const std::string line = nomode(p); !line.empty()) {
      why += ": " + std::string(phasename(p).view()) + " has no mode (" + line + ")";
      break;
    }
  }
  bombout("fractbulk", why, yourfault);
}

// The first later batch that seeks the zero mode of the phase `name`; 0 when none does.
int16 seekerof(const sstring& name) {
  const int16 n = scr.batch == yes ? scr.nbatch : 1;
  for (int16 b = 2; b <= n; ++b)
    if (batchrec[b].nmodes > 0 && phasename(batchrec[b].modephase1) == name) return b;
  return 0;
}

}  // namespace

int16 fractfilled(const fractstate& fs) { return fractheld(fs) ? fs.fractphase : 0; }

bool fractmodesheld(fractstate& fs, const bemvector& phases, real eqp, real eqt) {
  const eqtables& q = eqtab;
  bulkshare low;
  // The modes of the step before, for a phase that runs out here.
  real before[maxem + 1];
  std::copy(fs.rockmode, fs.rockmode + maxem + 1, before);
  const bool known = fs.rockmodes;
  fs.rockmodes = q.nmode > 0;
  if (q.nmode > 0) {
    // Modes solved with the bulk, or by the pseudosection bookkeeping.
    for (int m = 1; m <= q.nmode; ++m) {
      const real mode = filledzero(fs, q.xname[q.nx + m], xsol[q.nx + m]) ? 0 : xsol[q.nx + m];
      fs.rockmode[modephasenumber(m)] = mode;
      if (!low.found || mode < low.share) low = {true, q.xname[q.nx + m], mode};
    }
  } else if (calcset.usebulk != yes) {
    // No modes: the bookkeeping found no combination of the phases, all
    // zero or above, that makes the bulk.
    low = lowestshare(phases, fs.rockmode);
    fs.rockmodes = low.found;
  }
  fs.modesheld = low.found && !(low.share < 0);
  if (fs.modesheld) return true;
  std::string line = steptext(fs.fractstep, eqp, eqt) + ": ";
  // What follows on a line of its own, so that the console does not cut it.
  std::string next;
  fs.ended = true;
  if (low.found) {
    // The batch seeking the phase finds its boundary: after a step, passed
    // in it; at step 0, where no step was taken, where the phase comes in.
    const int16 seeker = seekerof(low.name);
    fs.passedby = fs.fractstep > 0 ? seeker : 0;
    fs.passedfromzero = false;
    for (int p = 1; p <= nph && fs.passedby > 0 && known; ++p)
      if (batchrec[1].in[p] && phasename(p) == low.name) fs.passedfromzero = std::fabs(before[p]) <= fillroundoff;
    fs.comingin = fs.fractstep == 0 ? seeker : 0;
    line += fs.comingin > 0 ? "the rock does not hold " + low.name : low.name + " runs out";
    if (seeker > 0)
      next = "batch " + wholestring(seeker) + " seeking " + low.name + " mode 0 follows";
    else if (fs.fractstep == 0)
      next = "the path ends at its start: the rock does not hold " + low.name + " there";
    else
      next = "the path ends here: a batch seeking " + low.name + " mode 0 finds the boundary";
    fs.ended = seeker == 0;
  } else {
    line += "no modes of its phases make the bulk";
  }
  putstr(0, "<" + std::string(50, '-') + ">", 1, m13);
  putstr(0, line, 1, m13);
  if (!next.empty()) putstr(0, next, 1, m13);
  fs.fractstop = true;
  return false;
}

void fractendofstep(fractstate& fs) {
  if (fs.comingin == 0 || fs.nfractevent > 0 || fs.ended) return;
  putstr(0, "<" + std::string(50, '-') + ">", 1, m13);
  putstr(0,
         "the path ends at its start: " + phasename(batchrec[fs.comingin].modephase1) +
             " does not come in within the first step",
         1, m13);
  fs.ended = true;
}

void fractonestep(fractstate& fs, int32 iteration) {
  if (!fs.porosityfill || fs.fractstop || fs.ended || iteration <= nfractstep) return;
  putstr(0, "<" + std::string(50, '-') + ">", 1, m13);
  putstr(0, "the path ends at its start: its one step repeated step 0", 1, m13);
  putstr(0, "to fill the porosity with " + std::string(fractname.view()) + " (a path of 2 steps reaches step 1)", 1,
         m13);
  fs.ended = true;
}

void fractbulk(fractstate& fs, const bemvector& phases, int16 nprop) {
  const eqtables& q = eqtab;
  for (int m = 1; m <= q.nmode; ++m)
    rbiprop[0][m] = filledzero(fs, q.xname[q.nx + m], xsol[q.nx + m]) ? 0 : xsol[q.nx + m];
  calcset.nrbiprop = nprop;
  static real rows[maxrbi + 1][maxcomp + 1];
  const int n = phaserows(phases, 0, rows, maxrbi);
  if (n != calcset.nrbiprop) mismatch(phases);
  for (int p = 1; p <= n; ++p)
    for (int k = 1; k <= rl.ncomp; ++k) rbiprop[p][k] = rows[p][k];
  splitbulk(fs);
  if (scr.fractdebug == yes) printfractstate(fs, "step " + wholestring(fs.fractstep) + " in fractbulk");
}

namespace {

// The log lines to restart a fractionation from this equilibrium.
void restartblock(real eqp, real eqt, const real* mode, int nrows, const real (*rows)[maxcomp + 1],
                  const bemvector& phases) {
  const eqtables& q = eqtab;
  const std::string rule(56, '-'), double_(56, '=');
  putstr(1, "% " + rule, 1, mlog);
  putstr(0, "% rbi with extra precision for restarting fractcalcs with new equilibrium", 1, mlog);
  putstr(0, "% at P = " + realstring(4, true, eqp) + " kbar, and T = " + realstring(3, true, eqt - kelvin), 1,
         mlog);
  putstr(0, "% " + double_, 1, mlog);
  putstr(0, scr.like6 == yes ? "% 1-element-based modes" : "% 1-oxide-based modes", 1, mlog);
  std::string names = "%      ", values = "rbi yes";
  for (int m = 1; m <= q.nmode; ++m) {
    addtoline(q.xname[q.nx + m], 13, names);
    addrealtoline(6, false, 13, values, mode[m]);
  }
  putstr(0, names, 1, mlog);
  putstr(0, values, 1, mlog);
  names = "%      ";
  for (int k = 1; k <= rl.ncomp; ++k) addtoline(rl.compname[k], 13, names);
  putstr(1, names, 1, mlog);
  int row = 0;
  auto rbiline = [&](const sstring& name) {
    std::string line = "rbi    ";
    ++row;
    for (int k = 1; k <= rl.ncomp; ++k) addrealtoline(6, false, 13, line, rows[row][k]);
    putstr(0, line + "    % " + name, 1, mlog);
  };
  for (int i = 1; i <= rl.nem; ++i)
    if (q.emin[i]) rbiline(prec1[q.emphase[i]].name);
  for (int p = 1; p <= npure - nmu; ++p)
    if (phases[nss + p]) rbiline(prec0[p].name);
  putstr(0, "% " + double_, 1, mlog);
  if (nrows != q.nmode) bombout("printfractresults", "mismatch", yourfault);
}

// The bulk of the new equilibrium, in per cent of the components.
void newbulk(const real* mode, int nrows, const real (*rows)[maxcomp + 1], real* bulk) {
  real sum = 0;
  for (int k = 1; k <= rl.ncomp; ++k) bulk[k] = 0;
  for (int m = 1; m <= nrows; ++m) {
    real atoms = 0;
    for (int k = 1; k <= rl.ncomp; ++k) atoms += rl.compatoms[k] * rows[m][k];
    const real w = mode[m] / atoms;
    for (int k = 1; k <= rl.ncomp; ++k) bulk[k] += w * rows[m][k];
  }
  for (int k = 1; k <= rl.ncomp; ++k) sum += bulk[k];
  for (int k = 1; k <= rl.ncomp; ++k) bulk[k] = 100 * bulk[k] / sum;
}

}  // namespace

bool fractwithinstep(int step, real eqp, real eqt) {
  const bool t = batchrec[1].calct;
  const real start = t ? fractt : fractp, by = t ? fractdt : fractdp, at = t ? eqt : eqp;
  // Each end as the batches are moved to it, so that a boundary on a step's value is judged on that value.
  const real from = start + step * by, to = start + (step + 1) * by;
  if (by > 0) return at >= from && at < to;
  if (by < 0) return at <= from && at > to;
  return false;
}

namespace {

// A phase of batch 1's rock, other than the one whose zero mode the batch
// seeks, whose mode lies below 0 at the batch's point: there the rock does
// not exist, and the point is none of its boundaries. 0 when there is none.
// The fractionating phase at its porosity of 0 is there, as at every step.
int lostphase(const fractstate& fs, int16 batch) {
  const eqtables& q = eqtab;
  for (int m = 1; m <= q.nmode; ++m) {
    const int p = modephasenumber(m);
    const real mode = xsol[q.nx + m];
    if (p != batchrec[batch].modephase1 && batchrec[1].in[p] && mode < 0 && !filledzero(fs, q.xname[q.nx + m], mode))
      return p;
  }
  return 0;
}

// Whether the sought phase's mode falls through 0 where the path passes
// later batch b's boundary at eqp, eqt (losing), rather than growing
// through it (added). A phase of batch 1's rock: one lost in the step just
// taken falls; otherwise its mode at the step's start is the side the path
// comes from: above 0 it falls, below 0 (the rock did not hold it at step
// 0) it grows, at 0 (a porosity of 0) the boundary is met only where it
// goes. A phase the rock lacks: its affinity in the rock has the sign of
// its mode in the batch's assemblage, which grows towards where the
// boundary lies when solved with that mode a little above 0 (shifted):
// the sign of that move in the unknown the batch solves (T, or P on a path
// in P alone) times the path's own move across the boundary in it (on a
// path that changes P and T together, the fall of the boundary's T less the
// path's where they meet). Not known: a phase of the rock falls unless it
// came in at step 0, one it lacks grows.
bool fallsthrough(const fractstate& fs, int16 b, real eqp, real eqt, const modeshift& shifted) {
  const int16 seek = batchrec[b].modephase1;
  if (batchrec[1].in[seek]) {
    if (b == fs.passedby || !fs.rockmodes) return b != fs.comingin;
    return !(fs.rockmode[seek] < -fillroundoff);
  }
  const bool t = batchrec[1].calct;
  const int16 along = fractoblique() ? static_cast<int16>(-fs.hslope) : sign(t ? fractdt : fractdp);
  real moved = 0;
  if (along == 0 || !shifted(moved)) return false;
  return sign(moved - (t ? eqt : eqp)) * along < 0;
}

}  // namespace

void printfractresults(fractstate& fs, const bemvector& phases, real eqp, real eqt, int16 batch,
                       const modeshift& shifted) {
  const eqtables& q = eqtab;
  const int16 seek = batchrec[batch].modephase1;
  const bool t = batchrec[1].calct;
  // The boundary's value less the step's, at the step's P (T on a path in P alone).
  const real gap = t ? eqt - batchrec[1].t[1] : eqp - batchrec[1].p[1];
  if (!(fractoblique() && fs.onpath)) noteside(fs, batch, gap);
  // The path passed the boundary of a phase that batch 1 lost at this step
  // in the step just taken: the batch seeking it meets it wherever found.
  // On a path that changes P and T together the boundary counts where the
  // path itself meets it. None counts at or below 0 kbar.
  bool inside = batch == fs.passedby || (fractoblique() ? fs.onpath : fractwithinstep(fs.fractstep, eqp, eqt));
  // A boundary at the step's own point, its phase at 0 there: met where the phase goes along the step.
  if (!fractoblique() && batch != fs.passedby && seekatzero(fs, batch))
    inside = !growsalong(fs, batch, gap - (t ? fractdt : fractdp));
  inside = inside && eqp > 0 && !fs.ended;
  // Before the first filling the rock is none that the path holds: step 0
  // is repeated with the porosity filled, and its boundaries sought then.
  if (inside && fs.fractstep == 0 && !fs.porosityfill && !fs.fractstop && firstfilling(fs)) inside = false;
  if (inside) {
    if (const int p = lostphase(fs, batch); p > 0) {
      putstr(0, "<" + std::string(50, '-') + ">", 1, m13);
      putstr(0,
             "batch " + wholestring(batch) + " seeking " + phasename(seek) + " mode 0: no boundary of the rock (" +
                 phasename(p) + " mode below 0 there)",
             1, m13);
      inside = false;
    }
  }
  if (!fs.fractstop) fs.fractstop = inside;
  if (!inside) return;
  ++fs.nfractevent;
  putstr(0, "<" + std::string(50, '-') + ">", 1, m13);
  const bool losing = fallsthrough(fs, batch, eqp, eqt, shifted);
  putstr(0, (losing ? "losing " : "added ") + phasename(seek) + " by batch " + wholestring(batch), 1, m13);
  if (fs.nfractevent == 1) {
    fs.firstloss = 0;
    const real f = rbiprop[0][fs.fractpos];
    if (f - porosity > atporosity) {
      if (f >= 1) fills("printfractresults");
      for (int p = 1; p <= calcset.nrbiprop; ++p)
        if (p != fs.fractpos) rbiprop[0][p] *= (1 - porosity) / (1 - f);
      fs.firstloss = f - porosity;
      // At step 0 the excess is the first filling, which is not counted.
      if (fs.fractstep > 0) fs.fractlost += fs.firstloss;
      rbiprop[0][fs.fractpos] = porosity;
      updatefractbatches(fs);
    }
  }
  real mode[maxeq + 1];
  int at = 0;
  for (int m = 1; m <= q.nmode; ++m) {
    mode[m] = xsol[q.nx + m];
    if (at == 0 && q.xname[q.nx + m] == fractname) at = m;
  }
  if (at == 0) bombout("printfractresults", "bad name \"" + fractname + "\"", yourfault);
  if (mode[at] - porosity > atporosity) {
    if (mode[at] >= 1) fills("printfractresults");
    for (int m = 1; m <= q.nmode; ++m)
      if (m != at) mode[m] *= (1 - porosity) / (1 - mode[at]);
    // The boundary's excess stands in for the step's; at step 0, where the
    // first filling is not counted, only what the phase grew beyond it.
    const real more = mode[at] - porosity - fs.firstloss;
    fs.fractlost += fs.fractstep > 0 || more > 0 ? more : 0;
    mode[at] = porosity;
  }
  static real rows[maxeq + 1][maxcomp + 1];
  const int nrows = phaserows(phases, nmu, rows, maxeq);
  restartblock(eqp, eqt, mode, nrows, rows, phases);
  real bulk[maxcomp + 1];
  newbulk(mode, nrows, rows, bulk);
  // Every bulk component of batch 1, so that the columns keep to the header.
  std::string line;
  addrealtoline(4, true, 11, line, eqp);
  addrealtoline(3, true, 11, line, eqt - kelvin);
  for (int k = 1; k <= rl.ncomp; ++k)
    if (inbatch1(k)) addrealtoline(5, true, 11, line, bulk[k]);
  addrealtoline(5, true, 11, line, fs.fractlost);
  putstr(0, line, 1, mpx);
  line = "% bulk ";
  for (int k = 1; k <= rl.ncomp; ++k) addrealtoline(6, false, 13, line, bulk[k]);
  putstr(0, line, 1, mlog);
  putstr(0, "% " + std::string(56, '-'), 1, mlog);
}

// The whole count, not its part below 10000 (which never passes 9999 or
// more steps); the step number then never passes nfractstep either.
bool fractgoeson(int32 iteration, const fractstate& fs) { return iteration <= nfractstep && !fs.fractstop; }

void printrbibulk(const bemvector& phases) {
  const eqtables& q = eqtab;
  const int n = calcset.usebulk == yes ? q.nmode : ncolc;
  static real rows[maxeq + 1][maxcomp + 1];
  const int nrows = phaserows(phases, nmu, rows, maxeq);
  if (nrows != n) {
    conwrite("nxp = " + wholestring(q.nmode) + ", npleft = " + wholestring(ncolc) + "k = " + wholestring(nrows) +
             ", lnrbimode = " + wholestring(n) + "\n");
    bombout("printmorestuff", "mismatch", yourfault);
  }
  real bulk[maxcomp + 1];
  newbulk(xsol.data() + q.nx, nrows, rows, bulk);
  std::string line = "% bulk ";
  for (int k = 1; k <= rl.ncomp; ++k) addrealtoline(5, true, 10, line, bulk[k]);
  putstr(0, line + "    from rbi", 2, mlog);
}

}  // namespace pg
