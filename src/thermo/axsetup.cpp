// Set-up of the a-x models after the whole file is read: DQF completion,
// contraction, derivatives, limits and scaling of the variables, the fluid
// and aqueous phases, limit rows and the consistency checks at the starting
// guesses and at the pure end-members.
#include <cmath>
#include <cstring>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "numeric/numeric.hpp"
#include "thermo/ax.hpp"
#include "thermo/axsteps.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"

namespace pg {

// ---- the built-in fluid species ----------------------------------------------------------------
const char* const fluidspecies[nfluidspecies + 1] = {
    "",      "H2O",   "CO2",    "CO",    "CH4",   "O2",    "H2",    "H2S",   "S2",
    "H+",    "Cl-",   "OH-",    "Na+",   "K+",    "Ca++",  "Mg++",  "Fe++",  "Al+++",
    "CO3--", "AlOH3", "AlOH4-", "KOH",   "HCl",   "KCl",   "NaCl",  "CaCl2", "CaCl+",
    "MgCl2", "MgCl+", "FeCl2",  "HS-",   "HSO3-", "SO42-", "HSO4-"};
// Entry 0 is an empty placeholder, so the names run from 1 to nnooxygen, as in fluidspecies.
const char* const nooxygenphases[nnooxygen + 1] = {"",    "iron", "hlt", "syv", "Ni",
                                                   "pyr", "trot", "tro", "lot", "trov",
                                                   "Cu",  "gph",  "diam", "S"};

// A linear, exact and case-sensitive search over entries 1..nfluidspecies; the empty entry 0 is
// never compared, so an empty name answers false.
bool isfluidspecies(std::string_view name) {
  for (int k = 1; k <= nfluidspecies; ++k)
    if (name == fluidspecies[k]) return true;
  return false;
}

// The fluid positions here run H2O, CO2, CH4, CO, H2, O2, H2S, S2, which is not the order of
// fluidspecies. fluidphases looks names up by this order, and calca indexes the critical constants
// and W by it. Every slot up to maxfluidsp is cleared first, so only the entries set below are
// nonzero.
void setfluidtables() {
  static const char* const sp[9] = {"", "H2O", "CO2", "CH4", "CO", "H2", "O2", "H2S", "S2"};
  // Name lookups in fluidphases stop at 8, so slots 9..maxfluidsp stay empty strings that match no
  // end-member.
  nfluidsp = 8;
  for (int i = 1; i <= maxfluidsp; ++i) {
    fluidsp[i] = i <= 8 ? sp[i] : "";
    fluidpc[i] = fluidtc[i] = 0;
    for (int j = 1; j <= maxfluidsp; ++j) fluidw[i][j] = 0;
  }
  // critical pressure (kbar) and temperature (K) by fluid position: CH4, CO, H2, H2S, S2
  fluidpc[3] = critch4.Pcr;  fluidtc[3] = critch4.Tcr;
  // H2O, CO2 (positions 1, 2) and O2 (6) keep Pc = Tc = 0. calca takes the volumes of a phase's
  // H2O and CO2 end-members from h2oeos and co2eos instead, and fluidphases refuses O2.
  fluidpc[4] = critco.Pcr;   fluidtc[4] = critco.Tcr;
  fluidpc[5] = crith2.Pcr;   fluidtc[5] = crith2.Tcr;
  fluidpc[7] = crith2s.Pcr;  fluidtc[7] = crith2s.Tcr;
  fluidpc[8] = crits2.Pcr;   fluidtc[8] = crits2.Tcr;
  // interaction energies W (kJ), symmetric
  struct { int i, j; real w; } const ws[] = {
      {1, 2, 10.5L}, {1, 3, 17.5L}, {1, 4, 16.8L}, {1, 5, 14.9L}, {1, 7, 6.7L},
      {1, 8, 13.0L}, {2, 3, 0.6L},  {2, 4, 1.2L},  {2, 5, 2.2L},  {2, 7, 0.045L},
      {2, 8, 1.0L},  {3, 4, 0.0L},  {3, 5, 0.8L},  {3, 7, 4.15L}, {4, 5, 0.3L}};
  // Each pair is written both ways, so the table is symmetric. Pairs not listed, such as any pair
  // with O2 or H2S-S2, stay 0.
  for (const auto& e : ws) fluidw[e.i][e.j] = fluidw[e.j][e.i] = e.w;
}

// ---- DQF completion -----------------------------------------------------------------------------
namespace {
// A plain end-member becomes made from itself, so that its DQF terms are added.
void madefromitself(int16& nmk, int16& mkdiv, depemstype& mkname, depemitype& mkcoef, const sstring& self) {
  // One unit of the end-member itself with divisor 1: mkname[1] = self, mkcoef[1] = 1.
  nmk = 1;
  mkname[1] = self;
  mkdiv = 1;
  mkcoef[1] = 1;
}

// This acts only when nmk is 0 or 1 and the action is relevant; nmk >= 2 or negative is left
// alone. With nmk = 1 and dsmode < 3 the action becomes disordered. With nmk = 0 the end-member
// becomes made from itself, and a notspecified action becomes equilibrium when dsmode < 3.
void completedqf(int16& nmk, int16& mkdiv, depemstype& mkname, depemitype& mkcoef,
                 dqfactiontype& action, const sstring& self) {
  if (nmk < 0 || nmk >= 2 || action == notrelevant) return;
  if (dsmode < 3 && nmk == 1) {
    action = disordered;
  } else if (nmk == 0) {
    madefromitself(nmk, mkdiv, mkname, mkcoef, self);
    if (dsmode < 3 && action == notspecified) action = equilibrium;
  }
}
}  // namespace

void declaredqf(emrec& e) {
  // A second call for the same end-member does nothing, because dqfaction is then equilibrium and
  // nmk is 1.
  if (e.dqfaction != notrelevant || e.nmk != 0 || cmode == refitcalc) return;
  madefromitself(e.nmk, e.mkdiv, e.mkname, e.mkcoef, e.name);
  e.dqfaction = equilibrium;
}

// Solution end-members are completed first, then pure phases; a pure phase is made from its
// dataset end-member name, dsemname.
void dqfcompletion() {
  for (int p = 1; p <= nss; ++p) {
    ptype1& ph = prec1[p];
    for (int j = 1; j <= ph.nend; ++j) {
      emrec& e = ph.em[j];
      completedqf(e.nmk, e.mkdiv, e.mkname, e.mkcoef, e.dqfaction, e.name);
    }
  }
  for (int p = 1; p <= npure; ++p) {
    ptype0& ph = prec0[p];
    completedqf(ph.nmk, ph.mkdiv, ph.mkname, ph.mkcoef, ph.dqfaction, ph.dsemname);
  }
}

// ---- contraction --------------------------------------------------------------------------------
namespace {

// A derivative has one summand per occurrence of its variable: more than the
// 24 an expression holds stops the run, naming the expression.
void checkdiffsize(const termtype& t, int nvar, const sstring& name, const sstring& phase) {
  // For each variable v, n counts every factor of every product whose fvar equals v. For example,
  // v appearing once in each of 30 products gives n = 30, above maxsx.
  for (int v = 1; v <= nvar; ++v) {
    int n = 0;
    for (int i = 1; i <= t.n; ++i)
      for (int j = 1; j <= t.sx[i].n; ++j)
        for (int k = 1; k <= t.sx[i].x[j].nf; ++k) n += t.sx[i].x[j].fvar[k] == v;
    if (n > maxsx)
      bombout("setupphases",
              "derivative of " + name + " in " + phase + " by variable " + axwhole(v) +
                  " has more than " + axwhole(maxsx) + " terms",
              yourfault);
  }
}

// Contracts ph for the removed variables: `reduce` simplifies a proportion or
// site fraction in place and answers whether it vanished. kept[j] tells
// whether end-member j (numbered before the contraction) stays. A model that
// is not consistent afterwards stops the run as the a-x set-up does, or,
// with `soft`, makes the answer false (ph is then unusable).
template <class Reduce>
bool contractmodel(ptype1& ph, const varflags& removed, const Reduce& reduce, bool soft, bool* kept) {
  // These are kept before any count shrinks, so pairnumber and the loops below still use the
  // numbering from before the contraction.
  const int nend0 = ph.nend, nvarold = ph.nvar;

  // end-members whose proportion vanishes go, the rest move down
  int newem[maxssem + 1] = {};
  int ne = 0;
  for (int j = 1; j <= nend0; ++j) {
    // reduce simplifies ph.p[j] in place, so a kept proportion is moved already simplified.
    kept[j] = !reduce(ph.p[j]);
    if (!kept[j]) continue;
    ++ne;
    newem[j] = ne;
    // ne <= j always holds, so copying down in place only overwrites slots that were already read.
    if (ne != j) {
      ph.em[ne] = ph.em[j];
      ph.p[ne] = ph.p[j];
      ph.va[ne] = ph.va[j];
      ph.vb[ne] = ph.vb[j];
      ph.vc[ne] = ph.vc[j];
    }
    // pureendmemberchecks skips checkdiv < 1, so after a contraction the kept end-members are left
    // out of the pure end-member checks.
    ph.em[ne].checkdiv = 0;
  }

  // pairs of kept end-members, in pair order
  int newpair[maxpair + 1] = {};
  int np = 0;
  for (int i = 1; i < nend0; ++i)
    for (int j = i + 1; j <= nend0; ++j) {
      // k is taken before the skip, so it indexes the old pair arrays. np <= k keeps the in-place
      // copy sound. For example, with nend0 = 3 and end-member 2 dropped, only (1,3) = old pair 2
      // stays; it becomes pair 1, which is pairnumber(1,2,2) in the new numbering.
      const int k = pairnumber(i, j, nend0);
      if (!kept[i] || !kept[j]) continue;
      ++np;
      newpair[k] = np;
      ph.wa[np] = ph.wa[k];
      ph.wb[np] = ph.wb[k];
      ph.wc[np] = ph.wc[k];
      ph.sdw[np] = ph.sdw[k];
      ph.sdwdefault[np] = ph.sdwdefault[k];
      ph.wname[np] = ph.wname[k];
    }
  ph.npair = static_cast<int16>(np);

  // interaction list
  int ng = 0;
  for (int g = 1; g <= ph.ngterm; ++g) {
    // A term naming a dropped end-member goes. For a kept term both ends are kept, so newpair[t.w]
    // and newem are nonzero.
    const wterm t = ph.gterm[g];
    if (!kept[t.i] || !kept[t.j]) continue;
    ++ng;
    ph.gterm[ng] = wterm{static_cast<int16>(newpair[t.w]), static_cast<int16>(newem[t.i]),
                         static_cast<int16>(newem[t.j])};
  }
  ph.ngterm = static_cast<int16>(ng);

  // variables
  int newvar[maxssvar + 1] = {};
  int nv = 0;
  // newvar maps old variable numbers to new ones; a removed variable maps to 0.
  for (int v = 1; v <= nvarold; ++v) {
    if (removed[v]) continue;
    ++nv;
    newvar[v] = nv;
    if (nv != v) ph.vars[nv] = ph.vars[v];
  }
  // checkcoef is compacted in the same order as vars for each kept end-member; m <= v keeps this
  // in place.
  for (int j = 1; j <= ne; ++j) {
    emrec& e = ph.em[j];
    int m = 0;
    for (int v = 1; v <= nvarold; ++v)
      if (!removed[v]) e.checkcoef[++m] = e.checkcoef[v];
  }
  ph.nvar = static_cast<int16>(nv);
  ph.isq = false;
  // isq is recomputed because only the surviving variables count.
  for (int v = 1; v <= nv; ++v) ph.isq = ph.isq || ph.vars[v].isq;
  ph.nend = static_cast<int16>(ne);

  // Each removed variable must take exactly one end-member with it, so that nvar + 1 = nend holds
  // again. For example, 4 end-members and 3 variables with 1 removed must leave 3 end-members.
  if (ph.nvar + 1 != ph.nend) {
    if (soft) return false;
    std::string line = "problem in ";
    addtoline(ph.name.view(), 6, line);
    addwholetoline(3, line, ph.nend);
    addwholetoline(3, line, ph.nvar);
    std::string ems, vars;
    for (int j = 1; j <= ph.nend; ++j) ems += ph.em[j].name + "  ";
    for (int v = 1; v <= ph.nvar; ++v) vars += ph.vars[v].name + "  ";
    conwrite("\n\n" + line + "\n" + ems + "\n" + vars + "\n");
    bombout("setupphases", "contraction wrong size", yourfault);
  }

  // Every variable reference in a term is rewritten through newvar; it is applied to the
  // proportions and, after their compaction, to the site fractions.
  auto renumber = [&](termtype& t) {
    for (int i = 1; i <= t.n; ++i)
      for (int j = 1; j <= t.sx[i].n; ++j) {
        xtermtype& f = t.sx[i].x[j];
        for (int k = 1; k <= f.nf; ++k) f.fvar[k] = static_cast<int16>(newvar[f.fvar[k]]);
      }
  };
  for (int j = 1; j <= ph.nend; ++j) renumber(ph.p[j]);

  // site fractions
  int newsf[maxsf + 1] = {};
  int ns = 0;
  for (int i = 1; i <= ph.nsf; ++i) {
    // A site fraction that vanishes is dropped, and its name moves down with it.
    if (reduce(ph.sf[i])) continue;
    ++ns;
    newsf[i] = ns;
    if (ns != i) {
      ph.sf[ns] = ph.sf[i];
      ph.sfname[ns] = ph.sfname[i];
    }
  }
  ph.nsf = static_cast<int16>(ns);
  for (int j = 1; j <= ph.nend; ++j) {
    emrec& e = ph.em[j];
    for (int k = 1; k <= e.ntmf; ++k) {
      // tmf still names site fractions by their old numbers; newsf is 0 for one that was dropped.
      const int s = newsf[e.tmf[k].sf];
      if (s == 0) {
        if (soft) return false;
        bombout("setupphases",
                "ideal activity of " + e.name + " in " + ph.name + " uses a site fraction removed by contraction",
                yourfault);
      }
      e.tmf[k].sf = static_cast<int16>(s);
    }
  }
  for (int i = 1; i <= ph.nsf; ++i) renumber(ph.sf[i]);
  return true;
}

// The derivatives of the site fractions and proportions of one phase.
void phasederivatives(ptype1& ph) {
  // dsfdx and dpdx hold one derivative term per variable; calca evaluates them when it needs
  // derivatives by the composition.
  for (int i = 1; i <= ph.nsf; ++i) {
    checkdiffsize(ph.sf[i], ph.nvar, ph.sfname[i], ph.name);
    diffterm(ph.sf[i], ph.nvar, ph.dsfdx[i]);
  }
  for (int j = 1; j <= ph.nend; ++j) {
    checkdiffsize(ph.p[j], ph.nvar, ph.em[j].name, ph.name);
    diffterm(ph.p[j], ph.nvar, ph.dpdx[j]);
  }
}

// The limit rows of one phase.
void phaselimitrows(ptype1& ph) {
  // Only a site fraction that is a single product (t.n == 1) yields limit rows, one addvarlim call
  // per factor. A site fraction that is a sum of products clears allsfcovered.
  ph.nvl = 0;
  ph.allsfcovered = true;
  for (int i = 1; i <= ph.nsf; ++i) {
    const termtype& t = ph.sf[i];
    ph.sfcovered[i] = t.n == 1;
    if (ph.sfcovered[i]) {
      for (int j = 1; j <= t.sx[1].n; ++j) addvarlim(t, 1, j, ph.nvl, ph.vlnum, ph.vlden, ph.nend);
    } else {
      ph.allsfcovered = false;
    }
  }
}

}  // namespace

void contractphase(int phase) {
  ptype1& ph = prec1[phase];
  varflags removed{};
  // A variable whose starting value is exactly 0 is removed.
  for (int v = 1; v <= ph.nvar; ++v) removed[v] = ph.vars[v].val == 0;
  ph.contracted = true;
  // nem0 and emkept keep the end-member count and survivors from before the contraction;
  // contractface maps its own survivors back through them.
  ph.nem0 = ph.nend;
  bool kept[maxssem + 1] = {};
  // soft is false, so an inconsistent result stops the run rather than returning false.
  contractmodel(ph, removed, [&removed](termtype& t) { return simplifyterm(removed, t); }, false, kept);
  for (int j = 1; j <= ph.nem0; ++j) ph.emkept[j] = kept[j];
}

bool contractface(ptype1& face, const ptype1& from, const varflags& held, const heldvalues& value) {
  // The face is built on a copy, so `from` is never changed.
  copyphase(face, from);
  bool fits = true;
  auto reduce = [&](termtype& t) {
    bool vanished = false;
    // fits is placed after the call, so every term is still substituted after one has failed.
    fits = substituteterm(held, value, t, vanished) && fits;
    return vanished;
  };
  bool kept[maxssem + 1] = {};
  // With soft true a failed contraction returns false; the face is then not to be used.
  if (!contractmodel(face, held, reduce, true, kept) || !fits) return false;
  // The model's bookkeeping: its end-members and variables before any
  // contraction, those of `from` that the face keeps.
  int j = 0;
  // j walks the survivors of `from`, which are the face's end-members before its own contraction.
  // For example, with from.nem0 = 4 and emkept = {1,0,1,1}, the face's kept[1..3] land at m = 1,
  // 3, 4.
  for (int m = 1; m <= from.nem0; ++m)
    if (from.emkept[m]) face.emkept[m] = kept[++j];
  int v = 0;
  // v counts the variables `from` still has, the numbering that held uses. A held one is marked
  // not kept in the original numbering, and the rest keep the flags copied from `from`.
  for (int m = 1; m <= from.nvar0; ++m) {
    if (!from.varkept[m]) continue;
    ++v;
    if (!held[v]) continue;
    face.varkept[m] = false;
  }
  face.contracted = true;
  // The site fractions and proportions have changed, so their derivatives and limit rows are
  // rebuilt for the face.
  phasederivatives(face);
  phaselimitrows(face);
  return true;
}

// ---- derivatives ----------------------------------------------------------------------------------
void derivatives() {
  for (int p = 1; p <= nss; ++p) {
    // This is set first, so a stop in checkdiffsize names the line where this phase begins.
    placeatphase(prec1[p].name);
    phasederivatives(prec1[p]);
  }
}

// ---- limits and scaling -------------------------------------------------------------------------------
void limitsandscaling() {
  for (int p = 1; p <= nss; ++p) {
    ptype1& ph = prec1[p];
    placeatphase(ph.name);
    for (int v = 1; v <= ph.nvar; ++v) {
      varrec& x = ph.vars[v];
      const trapnote note(notetext() << "while setting up the range of " << x.name.view() << " in " << ph.name.view());
      x.iso = false;
      x.isonum = 0;
      // A limit becomes inaccessible when a site fraction is zero there. The limits found below
      // only ever tighten lo and hi.
      x.loacc = x.hiacc = xaccessible;
      // limits where a single-product site fraction vanishes
      for (int s = 1; s <= ph.nsf; ++s) {
        const termtype& t = ph.sf[s];
        if (t.n != 1) continue;
        for (int j = 1; j <= t.sx[1].n; ++j) {
          const xtermtype& f = t.sx[1].x[j];
          // Only a factor that is this variable alone is used. t0 is the x at which cnum/cden +
          // (fnum/fden)·x is 0. For example, sf = 1 - x gives t0 = 1, and since fnum < 0 it caps
          // hi at 1.
          if (f.nf != 1 || f.fvar[1] != v) continue;
          if (f.cnum == 0) {
            // A factor with no constant is proportional to x, so x = 0 makes it vanish.
            if (x.lo < 0) {
              x.lo = 0;
              x.loacc = inaccessible;
            }
          } else {
            const real t0 = -(static_cast<real>(f.cnum) * f.fden[1]) /
                            (static_cast<real>(f.cden) * f.fnum[1]);
            if (f.fnum[1] > 0) {
              // <= also marks a limit equal to t0 as inaccessible.
              if (x.lo <= t0) {
                x.lo = t0;
                x.loacc = inaccessible;
              }
            } else if (x.hi >= t0) {
              x.hi = t0;
              x.hiacc = inaccessible;
            }
          }
        }
      }
      // defaults first, then the check, so that a default cannot slip under
      // the lower limit unnoticed
      if (x.lo < -5e19L) x.lo = 0;
      if (x.hi >= 5e19L) x.hi = 1;
      if (x.hi > 2) x.hi = 2;
      // Equal limits are refused as well; they would make the scale below divide by zero.
      if (x.hi <= x.lo) bombout("read", "lower limit > upper limit", yourfault);
      if (!x.isq) {
        // a guess on an end its site fractions cannot reach (1 where 1 - x is
        // a site fraction) is refused: the activities have no start there
        placeatguess(ph.name, x.name);
        // An inaccessible limit needs the guess strictly inside it, while an accessible one allows
        // equality. For example, lo = 0 inaccessible with val = 0 is too small.
        const bool toosmall = x.loacc == inaccessible ? !(x.val > x.lo) : x.val < x.lo;
        if (toosmall) bombout("setupphases", "guess too small for " + x.name, yourfault);
        const bool toolarge = x.hiacc == inaccessible ? !(x.val < x.hi) : x.val > x.hi;
        if (toolarge) bombout("setupphases", "guess too large for " + x.name, yourfault);
        // After the guess checks, stops are located at the phase line again.
        placeatphase(ph.name);
      }
      // x·scale + shift maps [lo, hi] onto [0, 1]. For example, lo = -1, hi = 1 gives scale 0.5,
      // shift 0.5, tol 0.00005.
      x.scale = 1 / (x.hi - x.lo);
      x.shift = -x.lo * x.scale;
      x.tol = 0.0001L / (x.hi - x.lo);
    }
    ph.setxa = 2.0L / 3.0L;
    ph.setxb = 1.0L / 6.0L;
    // modeg stays -1 unless the first mode guess with this name is positive; a later guess with
    // the same name is never read.
    ph.modeg = -1.0L;
    if (scr.nmodeguess >= 1) {
      for (int k = 1; k <= scr.nmodeguess; ++k)
        if (modeguessname[k] == ph.name) {
          if (modeguessval[k] > 0) ph.modeg = modeguessval[k];
          break;
        }
    }
  }
}

// ---- fluid and aqueous phases -----------------------------------------------------------------------
void fluidphases() {
  for (int p = 1; p <= nss; ++p) {
    ptype1& ph = prec1[p];
    placeatphase(ph.name);
    const std::string_view name = ph.name.view();
    // substr on a shorter name gives a shorter view, so the comparison is false and nothing
    // throws.
    ph.isfluid = name.substr(0, 5) == "fluid";
    ph.isaq = !ph.isfluid && name.substr(0, 2) == "aq";
    // When an end-member name occurs twice, the last match is kept.
    ph.ih2oem = ph.ico2em = 0;
    for (int j = 1; j <= ph.nend; ++j) {
      if (ph.em[j].name == "H2O") ph.ih2oem = static_cast<int16>(j);
      if (ph.em[j].name == "CO2") ph.ico2em = static_cast<int16>(j);
    }
    // The "fl" test also covers names beginning "fluid". Fluid species names are refused in any
    // other phase.
    if (!ph.isfluid && !ph.isaq && name.substr(0, 2) != "fl")
      for (int j = 1; j <= ph.nend; ++j)
        if (isfluidspecies(ph.em[j].name.view()))
          bombout("read", ph.em[j].name + " not in fluid/aq", yourfault);
  }
  // The tables are rebuilt here, before end-member names are looked up in fluidsp.
  setfluidtables();
  fluidtype = notset;
  for (int p = 1; p <= nss; ++p) {
    ptype1& ph = prec1[p];
    placeatphase(ph.name);
    for (int j = 1; j <= ph.nend; ++j) {
      emrec& e = ph.em[j];
      e.fluidpos = 0;
      int pos = 0;
      for (int k = 1; k <= nfluidsp; ++k)
        if (e.name == fluidsp[k]) {
          pos = k;
          break;
        }
      if (ph.isfluid) {
        if (pos == 0) bombout("read", "end-member name in fluid not recognised", yourfault);
        if (pos == 6) bombout("read", "O2 not implemented in fluid coding", yourfault);
        e.fluidpos = static_cast<int16>(pos);
      } else if (ph.isaq && pos >= 3) {
        bombout("read", "fluid name in aq not just H2O and CO2", yourfault);
      }
    }
    if (ph.isfluid) {
      // A fluid phase is always van Laar, and its interaction list is rebuilt to hold every pair
      // in pair order: n(n-1)/2 terms, whose W calca takes from the fluid tables.
      ph.axmodel = vanlaar;
      ph.ngterm = 0;
      for (int i = 1; i < ph.nend; ++i)
        for (int j = i + 1; j <= ph.nend; ++j) {
          ++ph.ngterm;
          ph.gterm[ph.ngterm] = wterm{static_cast<int16>(pairnumber(i, j, ph.nend)),
                                      static_cast<int16>(i), static_cast<int16>(j)};
        }
    } else if (ph.isaq) {
      if (ph.em[1].name != "H2O")
        bombout("read", "1st H2O-CO2 aq end-member must be \"H2O\"", yourfault);
      ph.axmodel = vanlaar;
      if (ph.ico2em > 0) {
        if (ph.nend < 2 || ph.em[2].name != "CO2")
          bombout("read", "2nd H2O-CO2 aq end-member must be \"CO2\"", yourfault);
        // Pair 1 is H2O-CO2 because both are end-members 1 and 2; calca overwrites its W from the
        // fluid volumes.
        if (ph.wa[1] != 0)
          bombout("read", "set W(H2O-CO2) = 0 (its value is then hard-wired)", yourfault);
        if (ph.ngterm >= maxpair)
          bombout("read", "too many interaction terms in " + ph.name + axmaxstring(maxpair),
                  yourfault);
        // Terms shift up one slot so that H2O-CO2 is term 1; the count check above keeps g + 1
        // within maxpair.
        for (int g = ph.ngterm; g >= 1; --g) ph.gterm[g + 1] = ph.gterm[g];
        ph.gterm[1] = wterm{1, 1, 2};
        ++ph.ngterm;
      }
    }
  }
}

// ---- limit rows ---------------------------------------------------------------------------------------
void limitrows() {
  for (int p = 1; p <= nss; ++p) {
    placeatphase(prec1[p].name);
    phaselimitrows(prec1[p]);
  }
}

// ---- checks at the starting guesses and the pure end-members -------------------------------------------
void sfatstartingguesses() {
  for (int p = 1; p <= nss; ++p) {
    const ptype1& ph = prec1[p];
    // q phases and phases whose site fractions sfpositive accepts are skipped; the first failing
    // phase prints all its site fractions, then stops.
    if (ph.isq || sfpositive(p)) continue;
    placeatphase(ph.name);
    std::array<real, maxssvar + 1> x{};
    for (int v = 1; v <= ph.nvar; ++v) x[v] = ph.vars[v].val;
    putstr(1, "for " + ph.name + ", site fractions are:", 1, mconsole | mout | mlog);
    for (int i = 1; i <= ph.nsf; ++i) {
      line1.clear();
      addtoline(ph.sfname[i].view(), 0, line1);
      addtoline(" = ", 0, line1);
      // Base 1, because x holds the variables at 1..nvar.
      addrealtoline(6, true, 12, line1, calcterm(ph.sf[i], x, 1));
      putstr(0, line1, 1, mconsole | mout | mlog);
    }
    putstr(0, "site fractions must be positive (starting guess problems)", 1, mconsole | mout | mlog);
    bombout("setupphases", "inconsistent initial guesses", yourfault);
  }
}

// The proportions of a solution are those of its end-members: they sum to 1
// at every composition. A sum that is not 1 at the starting guess (a
// coefficient written 0 where 1 belongs) would give the phase a composition
// of another size, or none.
void proportionsatstartingguesses() {
  for (int p = 1; p <= nss; ++p) {
    const ptype1& ph = prec1[p];
    std::array<real, maxssvar + 1> x{};
    for (int v = 1; v <= ph.nvar; ++v) x[v] = ph.vars[v].val;
    real sum = 0;
    std::string values;
    for (int j = 1; j <= ph.nend; ++j) {
      const real pj = calcterm(ph.p[j], x, 1);
      sum += pj;
      values += (j > 1 ? ", p(" : "p(") + ph.em[j].name + ") = " + realstring(4, true, pj);
    }
    // The tolerance is 0.001, so a sum of 0.9995 passes while 0.998 stops the run.
    if (std::fabs(sum - 1) <= 0.001L) continue;
    std::string guess;
    for (int v = 1; v <= ph.nvar; ++v)
      guess += (v > 1 ? ", " : "") + ph.vars[v].name + " = " + realstring(4, true, x[v]);
    placeatphase(ph.name);
    bombout("setupphases",
            "the proportions of " + ph.name + " sum to " + realstring(4, true, sum) + ", not 1, at its starting guess " +
                guess + ": " + values,
            yourfault);
  }
}

void pureendmemberchecks() {
  std::string idealline = "\xA5 inconsistent ideal mixing activities: ";
  std::string pline = "\xA5 inconsistent p coding: ";
  bool anyideal = false, anyp = false;
  sstring idealphase, pphase;  // the first phase listed in each
  // Failures from all phases are gathered into two lines before any stop. The location points at
  // the first phase listed.
  for (int p = 1; p <= nss; ++p) {
    const ptype1& ph = prec1[p];
    placeatphase(ph.name);
    for (int j = 1; j <= ph.nend; ++j) {
      const emrec& e = ph.em[j];
      if (e.checkdiv < 1) continue;
      std::array<real, maxssvar + 1> x{};
      // For example, checkcoef {1, 0} with checkdiv 2 gives x = (0.5, 0).
      for (int k = 1; k <= ph.nvar; ++k) x[k] = static_cast<real>(e.checkcoef[k]) / e.checkdiv;
      if (e.ntmf >= 1) {
        real product = e.tmfconst;
        for (int k = 1; k <= e.ntmf; ++k) {
          const real s = calcterm(ph.sf[e.tmf[k].sf], x, 1);
          if (e.tmf[k].num == 1 && e.tmf[k].den == 1) {
            // A plain power multiplies s directly, so a zero s only shows up as a product of 0.
            // Other powers must have s > 0 for rationalpower.
            product *= s;
          } else {
            if (s <= 0)
              bombout("setupphases",
                      "ideal mixing term = 0 for " + e.name + " in " + ph.name + " (check coding wrong?)",
                      yourfault);
            product *= rationalpower(e.tmf[k].num, e.tmf[k].den, s);
          }
        }
        if (std::fabs(product - 1) > 0.001L) {
          if (anyideal) addtoline(", ", 0, idealline);
          addtoline(e.name + " in " + ph.name + " = " + realstring(4, true, product), 0, idealline);
          if (!anyideal) idealphase = ph.name;
          anyideal = true;
        }
      }
      // At its own pure composition an end-member's proportion must be 1.
      const real pj = calcterm(ph.p[j], x, 1);
      if (std::fabs(pj - 1) > 0.001L) {
        if (anyp) addtoline(", ", 0, pline);
        addtoline(e.name + " = " + realstring(3, true, pj), 0, pline);
        if (!anyp) pphase = ph.name;
        anyp = true;
      }
    }
  }
  // An ideal-mixing failure stops first, so the p line is then never printed.
  if (anyideal) {
    putstr(2, idealline, 1, mconsole | mout | mlog);
    placeatphase(idealphase);
    bombout("setupphases",
            " ideal mixing terms not equal to 1 for pure end-members (also check coding OK?)",
            yourfault);
  }
  if (anyp) {
    putstr(2, pline, 1, mconsole | mout | mlog);
    placeatphase(pphase);
    bombout("setupphases", "proportions not equal to 1 for pure end-members (also check coding OK?)",
            yourfault);
  }
}

}  // namespace pg
