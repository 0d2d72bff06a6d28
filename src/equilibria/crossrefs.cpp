// The layout of one equilibrium from its chosen phases: the end-member list
// with compositions, thermodynamic rows and activity exponents, the unknowns
// with their scaling and limits, the limit rows and the site fractions that
// the solver watches; and the loops over which its points are calculated.
#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "thermo/activity.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phaserec.hpp"
#include "thermo/phases.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

[[noreturn]] void stop(std::string_view message, faulttype fault = yourfault) {
  bombout("makecrossrefs", message, fault);
}

// The chosen solution phases, their end-members and variables.
void solutionphases(const bemvector& phases, int16& k) {
  eqtables& q = eqtab;
  // Unknowns 1 and 2 are P and T, so the first phase variable is unknown 3; k comes back past the
  // last solution end-member.
  int16 x = 2;
  for (int16 p = 1; p <= nss; ++p) {
    if (!phases[p]) continue;
    const ptype1& ph = prec1[p];
    // Only each phase's first end-member is marked in emin, with its phase and first unknown, so a
    // loop over end-members that tests emin visits each chosen solution phase once.
    q.emin[k + 1] = true;
    q.emphase[k + 1] = p;
    q.emxbase[k + 1] = static_cast<int16>(x + 1);
    for (int16 j = 1; j <= ph.nend; ++j) {
      if (++k > maxem || k >= firstappended) stop("too many end-members");
      const emrec& e = ph.em[j];
      setemrow(k, e.name, e.comp, e.tdv, e.nmk > 0, p, j);
      // An end-member with nsite below 1 gets an activity exponent of 1.
      rl.actpower[k] = e.nsite < 1 ? 1 : e.nsite;
    }
    for (int v = 1; v <= ph.nvar; ++v) {
      if (++x > maxeq) stop("too many variables");
      const varrec& r0 = ph.vars[v];
      takevariable(q, x, r0);
      q.xfree[x] = !r0.iso;
      q.xiso[x] = r0.isonum;
      if (r0.iso) ++q.nxfixed;
      // ixco2 stays 0 unless an H2O-CO2 fluid has a variable named x(CO2); makecrossrefs reads it
      // for the x(CO2) flags.
      if (fluidtype == h2oco2 && r0.name == "x(CO2)") q.ixco2 = x;
    }
  }
  // Any modes follow the phase variables, at nx + 1 onward.
  q.nx = x;
}

// The limit rows of the chosen phases over the unknowns.
void limitrows(const bemvector& phases) {
  eqtables& q = eqtab;
  q.nvarlim = 0;
  // b advances exactly as x does in solutionphases, so phase variable v sits in column b + v; both
  // must visit phases in the same order.
  int b = 2;
  for (int p = 1; p <= nss; ++p) {
    if (!phases[p]) continue;
    const ptype1& ph = prec1[p];
    for (int m = 1; m <= ph.nvl; ++m) {
      if (++q.nvarlim > maxvarlim) stop("too many varlims");
      const int row = q.nvarlim;
      // Resetting every column to 0/1 makes P, T and other phases' variables zero terms of the
      // row.
      for (int col = 1; col <= q.nx + 1; ++col) {
        q.varlimnum[row][col] = 0;
        q.varlimden[row][col] = 1;
      }
      for (int v = 1; v <= ph.nvar; ++v) {
        q.varlimnum[row][b + v] = ph.vlnum[m][v];
        q.varlimden[row][b + v] = ph.vlden[m][v];
      }
      // Column nx + 1 takes the row's constant from the phase's entry at index nend.
      q.varlimnum[row][q.nx + 1] = ph.vlnum[m][ph.nend];
      q.varlimden[row][q.nx + 1] = ph.vlden[m][ph.nend];
    }
    b += ph.nvar;
  }
}

// The site fractions that no limit row keeps positive.
void sitefractions(const bemvector& phases) {
  eqtables& q = eqtab;
  q.nsfcheck = 0;
  // As in limitrows, b + 1 is the phase's first unknown, the offset sfcheckx keeps for evaluating
  // the site fraction.
  int b = 2;
  for (int16 p = 1; p <= nss; ++p) {
    if (!phases[p]) continue;
    const ptype1& ph = prec1[p];
    if (!ph.allsfcovered)
      for (int16 s = 1; s <= ph.nsf; ++s) {
        if (ph.sfcovered[s]) continue;
        if (++q.nsfcheck > maxsfcheck) stop("no site fractions not handled too big", myfault);
        q.sfcheckph[q.nsfcheck] = p;
        q.sfchecksf[q.nsfcheck] = s;
        q.sfcheckx[q.nsfcheck] = static_cast<int16>(b + 1);
      }
    b += ph.nvar;
  }
}

// The enthalpy covariance of the equilibrium's end-members, from
// each record's row over all end-members of all phases of the calculation.
void covariances(const bemvector& phases) {
  int16 place[maxem + 1];
  const emvector* row[maxem + 1];
  // all counts end-members of every phase of the set, chosen or not, in covariance-row order; k
  // counts only the chosen ones, in the order makecrossrefs lists them.
  int16 k = 0, all = 0;
  for (int p = 1; p <= nss; ++p)
    for (int j = 1; j <= prec1[p].nend; ++j) {
      ++all;
      if (!phases[p]) continue;
      // Example: solution phases of 3 and 2 end-members with only the second chosen give place 4
      // and 5, so cov[1][2] is entry 5 of the first chosen end-member's row.
      place[++k] = all;
      row[k] = &prec1[p].em[j].covrow;
    }
  for (int p = 1; p <= npure; ++p) {
    ++all;
    if (!phases[nss + p]) continue;
    place[++k] = all;
    row[k] = &prec0[p].covrow;
  }
  for (int i = 1; i <= k; ++i)
    for (int j = 1; j <= k; ++j) cov[i][j] = (*row[i])[place[j]];
}

// The modes (phase proportions) of a calculation with the bulk: one per
// solution phase but an externally buffered fluid, then one per single phase
// that is no activity or chemical-potential variable; returns the held ones.
int modes(const bemvector& phases) {
  eqtables& q = eqtab;
  int16 m = 0;
  auto add = [&](int16 record, int16 xbase, const sstring& name) {
    // Mode m is unknown nx + m, so the check keeps every mode within maxeq.
    if (q.nx + ++m > maxeq) stop("too many modes");
    q.modephase[m] = record;
    q.modexbase[m] = xbase;
    q.xname[q.nx + m] = name;
  };
  // Reads rl.nem, so makecrossrefs must set it first; the emin marks give one mode per chosen
  // solution phase.
  for (int k = 1; k <= rl.nem; ++k) {
    if (!q.emin[k]) continue;
    const ptype1& ph = prec1[q.emphase[k]];
    if (calcset.exbuff == yes && ph.isfluid) continue;
    add(q.emphase[k], q.emxbase[k], ph.name);
  }
  // Solution modes are 1..nmodess; single-phase modes follow, with xbase 0 and record p.
  q.nmodess = m;
  for (int16 p = 1; p <= npure; ++p) {
    if (!phases[nss + p]) continue;
    const sstring& name = prec0[p].name;
    bool variable = false;
    // A single phase named as a chemical-potential or activity variable gets no mode.
    for (int l = 1; l <= nmu && !variable; ++l) variable = name == muname[l];
    for (int l = 1; l <= nlna && !variable; ++l) variable = name == lnaname[l];
    if (!variable) add(p, 0, name);
  }
  q.nmode = m;
  int held = 0;
  for (int k = 1; k <= q.nmode; ++k) {
    const int j = q.nx + k;
    const bool solution = k <= q.nmodess;
    const int16 rec = q.modephase[k];
    q.phmodeguess[k] = solution ? prec1[rec].modeg : prec0[rec].modeg;
    const bool iso = solution ? prec1[rec].modeiso : prec0[rec].modeiso;
    q.xfree[j] = !iso;
    q.xiso[j] = solution ? prec1[rec].modeisonum : prec0[rec].modeisonum;
    held += iso ? 1 : 0;
    q.acclo[j] = q.acchi[j] = paccessible;
    q.xtyp[j] = 0.0001L;
  }
  return held;
}

}  // namespace

void makecrossrefs(const bemvector& phases, bool usebulk) {
  eqproblem& q = eqtab;
  q.usebulk = usebulk;
  q.ixco2 = 0;
  // The reset covers the whole range, so no stale mark survives into a smaller equilibrium.
  for (int k = 0; k <= maxem; ++k) {
    q.emin[k] = false;
    q.emphase[k] = q.emxbase[k] = 0;
  }
  q.nxfixed = 0;
  int nheldmodes = 0;
  q.xscale[1] = pscale;
  q.xoffset[1] = poffset;
  q.xtyp[1] = ptyp;
  q.xscale[2] = tscale;
  q.xoffset[2] = toffset;
  q.xtyp[2] = ttyp;
  for (int i = 1; i <= 2; ++i) {
    // P and T start free; setuploops holds whichever it loops over.
    q.acclo[i] = q.acchi[i] = windowlimit;
    q.xfree[i] = true;
    q.xiso[i] = 0;
  }
  int16 k = 0;
  // Order matters: limitrows needs nx, single-phase end-members follow the solution ones as
  // covariances assumes, and modes reads rl.nem set below.
  solutionphases(phases, k);
  limitrows(phases);
  sitefractions(phases);
  for (int16 p = 1; p <= npure; ++p) {
    if (!phases[nss + p]) continue;
    if (++k > maxem || k >= firstappended) stop("too many end-members");
    const ptype0& ph = prec0[p];
    // A single-phase end-member has phase 0, keeps its index p and has activity exponent 1.
    setemrow(k, ph.dsemname, ph.comp, ph.tdv, ph.nmk > 0, 0, p);
    rl.actpower[k] = 1;
  }
  rl.nem = rl.nemx = k;
  q.nmode = q.nmodess = 0;
  if (q.usebulk) nheldmodes = modes(phases);
  q.xname[1] = "P(kbar)";
  q.xname[2] = std::string("T(") + static_cast<char>(0xA1) + "C)";
  // Example: x(CO2) held with one other isopleth gives nxfixed 2, so xco2plusonefixed is true and
  // xco2onlyfixed false.
  q.xco2fixed = q.ixco2 != 0 && !q.xfree[q.ixco2];
  q.xco2onlyfixed = q.xco2fixed && q.nxfixed == 1;
  q.xco2plusonefixed = q.xco2fixed && q.nxfixed == 2;
  q.nonefixed = q.nxfixed == 0;
  q.onefixed = q.nxfixed == 1;
  q.nomodefixed = nheldmodes == 0;
  if (calcset.calcsdnle == yes) covariances(phases);
}

loopcounts setuploops() {
  eqtables& q = eqtab;
  loopcounts L;
  int16& n = L.n;
  // Starts at 3 because P and T are counted last; each held composition or mode loops over its
  // isopleth's values.
  for (int j = 3; j <= q.nx + q.nmode; ++j)
    if (!q.xfree[j]) L.count[++n] = nisovalue[q.xiso[j]];
  if (calcset.usebulk == yes) L.count[++n] = calcset.nbulks;
  // Activity and chemical-potential variables: one loop each of the
  // equilibrium's end-members, a single point when no reaction holds it.
  auto variableloop = [&](const sstring& name, int16 nlist, const std::string& what) {
    int16 em = 0;
    for (int i = 1; i <= rl.nem && em == 0; ++i)
      if (rl.emname[i] == name) em = static_cast<int16>(i);
    // A name that is no end-member of the equilibrium adds no loop at all.
    if (em == 0) return;
    bool holds = false;
    for (int rx = 1; rx <= rl.nreact && !holds; ++rx) holds = r[rx][em] != 0;
    if (holds) {
      L.count[++n] = nlist;
    } else {
      L.count[++n] = 1;
      putstr(0, "equilibrium does not depend on " + what + "(" + name + ")", 1, mconsole | mout | mlog);
    }
  };
  for (int l = 1; l <= nlna; ++l) variableloop(lnaname[l], nlnalist[l], "a");
  for (int l = 1; l <= nmu; ++l)
    variableloop(muname[l], nmulist[l], "mu");
  // P and T take the last two counts: a solved one counts 1, a given one its list and is held;
  // e.g. variance 1 with calcpressure gives 1 and ntlist and holds T.
  if (variance == 0) {
    L.count[n + 1] = 1;
    L.count[n + 2] = 1;
  } else if (variance == 1) {
    if (calcvariable == calcpressure) {
      L.count[n + 1] = 1;
      L.count[n + 2] = ntlist;
      q.xfree[2] = false;
    } else if (calcvariable == calctemperature) {
      L.count[n + 1] = nplist;
      L.count[n + 2] = 1;
      q.xfree[1] = false;
    } else {
      bombout("setuploops", "unknown calcvariable", myfault);
    }
  } else {
    L.count[n + 1] = nplist;
    L.count[n + 2] = ntlist;
    q.xfree[1] = q.xfree[2] = false;
  }
  // n grows only now, after the two counts were written just past it.
  n = static_cast<int16>(n + 2);
  return L;
}

}  // namespace pg
