// Thermodynamic rows and enthalpy covariance rows of the phases' end-members.
// A plain end-member copies its dataset row; a made end-member (a rational
// combination of dataset end-members with a DQF increment a + bT + cP and an
// ordering action) is built from its constituents: one constituent gives a
// full row of its own; several give, in the old dataset forms, a combined
// row, and in the new forms a row of increments only, with the constituents
// copied to rows at the top of td that the Gibbs energy adds in.
//
// Units: H kJ, S kJ/K, V kJ/kbar, T_L K. DQF: H += a, S -= b, V += c.
#include <cmath>

#include "common/io.hpp"
#include "thermo/ax.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phases.hpp"

namespace pg {

namespace {

constexpr real R = gasconstant;  // kJ/K/mol
constexpr real Tr = 298.15L;

// ---- working tables of one setupemtd call -------------------------------------------------------
// A position is the running number of a phase end-member: solution-phase
// end-members in phase order, then the single phases.
struct worktables {
  int16 npos = 0, nsspos = 0;
  int16 posphase[maxem + 1];        // phase of each position
  int16 posem[maxem + 1];           // end-member within it, 0 for a single phase
  int16 dsrow[maxem + 1];           // dataset row (emname, td, cov) of a plain position, else 0
  int16 nmade = 0;
  int16 madepos[maxem + 1];         // position of each made end-member
  int16 crow[maxem + 1][maxmake + 1];  // constituent rows of each position
  real ccoef[maxem + 1][maxmake + 1];  // their coefficients (mkcoef / mkdiv)
  int16 first = maxem + 1;          // lowest appended row
  int16 snapfirst = maxem + 1;      // first when the snapshot was taken
  sstring snap[maxem + 2];          // emname[snapfirst..maxem]
};
worktables w;

// The fields of the end-member record at a position.
struct emview {
  const sstring* name;    // end-member (or single phase) name
  const sstring* dsname;  // its dataset name when plain
  int16* nmk;
  int16 mkdiv;
  const depemstype* mkname;
  const depemitype* mkcoef;
  depemitype* mkidx;
  dqfactiontype action;
  real a, b, c;
  tdvector* tdv;
  emvector* covrow;
};

emview viewof(int p) {
  if (w.posem[p] == 0) {
    ptype0& s = prec0[w.posphase[p]];
    return emview{&s.name, &s.dsemname, &s.nmk, s.mkdiv, &s.mkname, &s.mkcoef, &s.mkidx,
                  s.dqfaction, s.dqfa, s.dqfb, s.dqfc, &s.tdv, &s.covrow};
  }
  emrec& e = prec1[w.posphase[p]].em[w.posem[p]];
  return emview{&e.name, &e.name, &e.nmk, e.mkdiv, &e.mkname, &e.mkcoef, &e.mkidx,
                e.dqfaction, e.dqfa, e.dqfb, e.dqfc, &e.tdv, &e.covrow};
}

int16 rowof(const sstring& name) {
  for (int k = 1; k <= rl.nem; ++k)
    if (rl.emname[k] == name) return static_cast<int16>(k);
  return 0;
}

void adddqf(tdvector& t, real a, real b, real c) {
  t[tdenthalpy] += a;
  t[tdentropy] -= b;
  t[tdvolume] += c;
}

// Landau order at 298.15 K: Q0 = sqrt(1 - 298.15/T_L); 0 when T_L is not above 298.15 K.
real landauq0(real tl) { return tl > Tr ? std::sqrt(1 - Tr / tl) : 0; }

// Entropy of disordering of a Bragg-Williams end-member:
// L = n ln(n/(1+n)) + ln(1/(1+n)); dS = R fac L (1/fac - n)/(1+n) for fac < 0, else R fac L.
real bwentropy(real n, real fac) {
  const real L = n * std::log(n / (1 + n)) + std::log(1 / (1 + n));
  return fac < 0 ? R * fac * L * (1 / fac - n) / (1 + n) : R * fac * L;
}

void zero(tdvector& t, int from, int to) {
  for (int k = from; k <= to; ++k) t[k] = 0;
}

// ---- the nested steps ------------------------------------------------------------------------
void findems() {
  for (int p = 1; p <= maxem; ++p)
    for (int s = 1; s <= maxmake; ++s) w.ccoef[p][s] = 1.0L;
  w.npos = 0;
  w.nmade = 0;
  auto add = [](int phase, int em) {
    const int p = ++w.npos;
    w.posphase[p] = static_cast<int16>(phase);
    w.posem[p] = static_cast<int16>(em);
    const emview v = viewof(p);
    if (*v.nmk <= 0) {
      w.dsrow[p] = rowof(*v.dsname);
      if (w.dsrow[p] == 0) bombout("make emtd", *v.dsname + " not found", yourfault);
      return;
    }
    w.dsrow[p] = 0;
    w.madepos[++w.nmade] = static_cast<int16>(p);
    for (int s = 1; s <= *v.nmk; ++s) {
      w.ccoef[p][s] = static_cast<real>((*v.mkcoef)[s]) / v.mkdiv;
      w.crow[p][s] = rowof((*v.mkname)[s]);
      if (w.crow[p][s] == 0) bombout("make emtd", (*v.mkname)[s] + " not found", yourfault);
    }
  };
  for (int i = 1; i <= nss; ++i)
    for (int j = 1; j <= prec1[i].nend; ++j) add(i, j);
  w.nsspos = w.npos;
  for (int p = 1; p <= npure; ++p) add(p, 0);
}

void snapshot() {
  w.snapfirst = w.first;
  for (int k = w.first; k <= maxem; ++k) w.snap[k - w.first + 1] = rl.emname[k];
}

// One-constituent made end-member from dataset row j: DQF, then the ordering action.
void orderemtd(int16 j, const std::string& name, tdvector& t, dqfactiontype action, real a, real b,
               real c) {
  adddqf(t, a, b, c);
  const real* row = td[j];
  const bool landau = row[tdsmax] > 0, bw = row[tdsfn] > 0;
  if (!landau && !bw) return;
  if (dsmode > 2 && action == notspecified)
    bombout("make emtd", "DQF action not specified for " + name, yourfault);
  if (action != disordered && action != ordered) return;  // equilibrium: ordering stays in the row
  const real tl = row[tdlandaut], smax = row[tdsmax], vmax = row[tdvmax];
  const real q0 = landau ? landauq0(tl) : 0;
  if (action == disordered) {
    if (landau) {
      // the fully disordered state: H += T_L Smax Q0 (1 - Q0^2/3), S += Q0 Smax, V += Q0 Vmax
      t[tdenthalpy] += tl * smax * q0 * (1 - q0 * q0 / 3);
      t[tdentropy] += q0 * smax;
      t[tdvolume] += q0 * vmax;
      zero(t, tdlandaut, tdvmax);
    } else {
      t[tdenthalpy] += row[tdsfdh];
      t[tdvolume] += row[tdsfdhv];
      t[tdentropy] -= bwentropy(row[tdsfn], row[tdsffac]);
      zero(t, tdsfdh, tdsffac);
    }
  } else if (landau) {
    // the fully ordered state: H += T_L Smax (Q0 (1 - Q0^2/3) - 2/3), S += (Q0 - 1) Smax, V += (Q0 - 1) Vmax
    t[tdenthalpy] += tl * smax * (q0 * (1 - q0 * q0 / 3) - 2.0L / 3.0L);
    t[tdentropy] += (q0 - 1) * smax;
    t[tdvolume] += (q0 - 1) * vmax;
    zero(t, tdlandaut, tdvmax);
  } else {
    zero(t, tdsfdh, tdsffac);
  }
}

// Old dataset forms, two or more constituents: one combined row.
void makeemtd(int p, int m, tdvector& t, real a, real b, real c) {
  const int16* j = w.crow[p];
  const real* r = w.ccoef[p];
  for (int k = 1; k <= 7; ++k) {
    t[k] = 0;
    for (int i = 1; i <= m; ++i) t[k] += r[i] * td[j[i]][k];
  }
  adddqf(t, a, b, c);
  for (int i = 1; i <= m; ++i) {
    const real* row = td[j[i]];
    if (!(row[tdsmax] > 0)) continue;
    const real q0 = landauq0(row[tdlandaut]);
    t[tdenthalpy] += r[i] * row[tdsmax] * row[tdlandaut] * q0 * (1 - q0 * q0 / 3);
    t[tdentropy] += r[i] * row[tdsmax] * q0;
    t[tdvolume] += r[i] * row[tdvmax] * q0;
  }
  if (r[m] == 0) bombout("makeemtd", "coeff=0 no longer implemented", yourfault);
  // alpha1 = sum r_i V_i alpha1_i / V; kappa = V / sum r_i V_i / kappa_i
  const real V = t[tdvolume];
  real sa = 0, sk = 0;
  for (int i = 1; i <= m; ++i) {
    const real* row = td[j[i]];
    sa += r[i] * row[tdvolume] * row[tdalpha1];
    if (row[tdkappa] != 0) sk += r[i] * row[tdvolume] / row[tdkappa];
  }
  t[tdalpha1] = V != 0 ? sa / V : 0;
  if (threealpha) {
    t[tdalpha2] = td[j[1]][tdalpha2];
    t[tdalpha3] = td[j[1]][tdalpha3];
  } else {
    t[tdalpha2] = 10;
    t[tdalpha3] = 0;
  }
  t[tdkappa] = sk != 0 ? V / sk : 0;
  t[tdkappaprime] = td[j[1]][tdkappaprime];
  t[tddkappadT] = td[j[1]][tddkappadT];
  zero(t, tdlandaut, tdvmax);
  t[tdaqcp] = 0;
  for (int i = 1; i <= m; ++i) t[tdaqcp] += r[i] * td[j[i]][tdaqcp];
  zero(t, tdsfdh, tdsffac);
}

// Least-squares run: a made end-member gets a full row of its own.
void refitmake(int p, int m, tdvector& t, real a, real b, real c) {
  conwrite("in REFITMAKE" + rl.emname[p] + "\n");
  const int16* j = w.crow[p];
  const real* r = w.ccoef[p];
  if (m == 1) {
    const real* row = td[j[1]];
    for (int k = 1; k <= 7; ++k) t[k] = r[1] * row[k];
    for (int k = 8; k <= 13; ++k) t[k] = row[k];
    if (row[tdsmax] > 0 || row[tdaqcp] > 0 || row[tdsfn] > 0)
      bombout("makeemtd", "wrong type of end-member to make", yourfault);
    return;
  }
  for (int k = 1; k <= 7; ++k) {
    t[k] = 0;
    for (int i = 1; i <= m; ++i) t[k] += r[i] * td[j[i]][k];
  }
  // alpha0 = sum r_i V_i alpha0_i / V; kappa0 = V / sum r_i V_i / kappa0_i
  const real V = t[tdvolume];
  real sa = 0, sk = 0;
  for (int i = 1; i <= m; ++i) {
    const real* row = td[j[i]];
    sa += r[i] * row[tdvolume] * row[tdalpha0];
    if (row[tdkappa0] != 0) sk += r[i] * row[tdvolume] / row[tdkappa0];
  }
  t[tdalpha0] = V != 0 ? sa / V : 0;
  t[tdkappa0] = sk != 0 ? V / sk : 0;
  t[tdkappa0p] = td[j[1]][tdkappa0p];
  t[tdkappa0pp] = td[j[1]][tdkappa0pp];
  t[tdtheta] = 0;
  const std::string name = trimblanks(rl.emname[p]);
  if (!name.empty() && name.back() == 'L') {
    t[tddkappa0dt] = td[j[1]][tddkappa0dt];
  } else {
    // Einstein temperature from Cp at 298.15 K (dsmode 3) or from S per atom
    const real N = natoms[j[1]];
    real theta = 0;
    if (N != 0) {
      if (dsmode == 3) {
        const real cp = t[tdcpa] + Tr * t[tdcpb] + t[tdcpc] / (Tr * Tr) + t[tdcpd] / std::sqrt(Tr);
        theta = 1586 - 55520 * (cp - t[tdalpha0] * t[tdalpha0] * t[tdkappa0] * V * Tr) / N;
      } else {
        theta = 10636 / (1000 * t[tdentropy] / N + 6.44L);
      }
    }
    t[tdtheta] = roundtolong(theta);
  }
  adddqf(t, a, b, c);
}

// New dataset forms, two or more constituents: the row holds the DQF and the
// disordering terms; the constituents' own energies come from copies of their
// rows (without ordering terms) placed at the top of td, linked by mkidx.
void finddep(int p, int m, depemitype& mkidx, tdvector& t, real a, real b, real c) {
  const int16* j = w.crow[p];
  const real* r = w.ccoef[p];
  adddqf(t, a, b, c);
  for (int i = 1; i <= m; ++i) {
    const real* row = td[j[i]];
    if (row[tdsmax] > 0) {
      const real q0 = landauq0(row[tdlandaut]);
      t[tdenthalpy] += r[i] * row[tdsmax] * row[tdlandaut] * q0 * (1 - q0 * q0 / 3);
      t[tdentropy] += r[i] * row[tdsmax] * q0;
      t[tdvolume] += r[i] * row[tdvmax] * q0;
    } else if (row[tdsfn] > 0) {
      t[tdenthalpy] += row[tdsfdh];
      t[tdvolume] += row[tdsfdhv];
      t[tdentropy] -= bwentropy(row[tdsfn], row[tdsffac]);
    }
  }
  const int16 top = rl.nem > w.npos ? rl.nem : w.npos;  // rows below stay for the run list
  for (int i = 1; i <= m; ++i) {
    const sstring& name = rl.emname[j[i]];
    int16 slot = 0;
    for (int k = 1; k <= maxem + 1 - w.snapfirst && slot == 0; ++k)
      if (w.snap[k] == name) slot = static_cast<int16>(w.snapfirst + k - 1);
    if (slot == 0) {
      --w.first;
      if (w.first <= top) bombout("finddep", "too many end-members", yourfault);
      const int16 row = rowof(name);
      if (row == 0) bombout("finddep", "can't find \"" + name + "\"", yourfault);
      rl.emname[w.first] = name;
      for (int k = 1; k <= 28; ++k) td[w.first][k] = td[row][k];
      slot = w.first;
    }
    mkidx[i] = slot;
  }
  // the ordering of every constituent is in the made row already
  for (int i = 1; i <= m; ++i) {
    real* row = td[mkidx[i]];
    for (int k = tdlandaut; k <= tdvmax; ++k) row[k] = 0;
    for (int k = tdsfdh; k <= tdsffac; ++k) row[k] = 0;
  }
}

// Covariance row of the made end-member at position p with m constituents.
void madecovrow(int p, int m, emvector& row) {
  const int16* j = w.crow[p];
  const real* r = w.ccoef[p];
  // var = sum_i sum_k r_i r_k cov(j_i, j_k)
  real s = 0;
  for (int i = 1; i <= m; ++i)
    for (int k = 1; k <= m; ++k) s += r[i] * r[k] * cov[j[i]][j[k]];
  row[p] = s;
  for (int n = 1; n <= w.nmade; ++n) {
    const int q = w.madepos[n];
    if (q == p) continue;
    const int mq = std::abs(*viewof(q).nmk);
    s = 0;
    for (int i = 1; i <= mq; ++i)
      for (int k = 1; k <= m; ++k) s += w.ccoef[q][i] * r[k] * cov[w.crow[q][i]][j[k]];
    row[q] = s;
  }
  for (int k = 1; k <= w.npos; ++k) {
    if (w.dsrow[k] == 0) continue;
    s = 0;
    for (int i = 1; i <= m; ++i) s += r[i] * cov[w.dsrow[k]][j[i]];
    row[k] = s;
  }
}

void finishcov() {
  if (w.nmade > 0) {
    for (int k = 1; k <= w.npos; ++k) {
      const emview vk = viewof(k);
      if (*vk.nmk != 0) continue;
      for (int n = 1; n <= w.nmade; ++n) {
        const int q = w.madepos[n];
        (*vk.covrow)[q] = (*viewof(q).covrow)[k];
      }
    }
    for (int k = 1; k <= w.npos; ++k) {
      int16* nmk = viewof(k).nmk;
      if (*nmk == -1) *nmk = 0;
    }
  }
  for (int k = 1; k <= w.npos; ++k) {
    const emvector& row = *viewof(k).covrow;
    for (int m = 1; m <= w.npos; ++m) cov[k][m] = row[m];
  }
  for (int i = 1; i <= w.npos; ++i)
    for (int j = i + 1; j <= w.npos; ++j)
      if (std::fabs(cov[j][i] - cov[i][j]) > 0.00001L) bombout("finishcov", "matrix not symmetric", myfault);
}

// Row and covariance row of the end-member at position p of the named phase.
void emdata(int p, const std::string& phasename, bool single) {
  const emview v = viewof(p);
  tdvector& t = *v.tdv;
  const int m = *v.nmk;
  if (m <= 0) {
    const real* row = td[w.dsrow[p]];
    const int last = single ? 30 : 28;
    for (int k = 1; k <= last; ++k)
      if (k != tddhfactor1 && k != tddhfactor2) t[k] = row[k];
    for (int k = 1; k <= w.npos; ++k)
      if (w.dsrow[k] != 0) (*v.covrow)[k] = cov[w.dsrow[p]][w.dsrow[k]];
    return;
  }
  if (cmode == refitcalc) {
    if (single) bombout("refit", "make not allowed", yourfault);
    refitmake(p, m, t, v.a, v.b, v.c);
  } else if (m == 1) {
    *v.nmk = -1;
    const real r = w.ccoef[p][1];
    const real* row = td[w.crow[p][1]];
    for (int k = 1; k <= 25; ++k) {
      const bool scaled = k <= 7 || k == tdaqcp;
      t[k] = scaled ? r * row[k] : row[k];
    }
    if (v.action != notrelevant)
      orderemtd(w.crow[p][1], single ? phasename : *v.name + " in " + phasename, t, v.action, v.a, v.b,
                v.c);
  } else if (dsmode < 3) {
    makeemtd(p, m, t, v.a, v.b, v.c);
  } else if (td[w.crow[p][1]][tddhfactor1] != 0 && td[w.crow[p][2]][tddhfactor1] != 0) {
    // a charged compound: the combination of its two ions, treated as plain from now on
    *v.nmk = 0;
    const real* r = w.ccoef[p];
    const real* row1 = td[w.crow[p][1]];
    const real* row2 = td[w.crow[p][2]];
    for (int k = 1; k <= 17; ++k)
      if (k <= 7 || k == tdaqcp) t[k] = r[1] * row1[k] + r[2] * row2[k];
  } else {
    finddep(p, m, *v.mkidx, t, v.a, v.b, v.c);
  }
  madecovrow(p, m, *v.covrow);
}

}  // namespace

void setupemtd() {
  // Every row written so far, these phases' included, starts from zero but
  // for the charges of compound end-members, which the a-x reader set.
  markrecords(nss);
  auto clear = [](tdvector& t) {
    for (int k = 1; k <= maxtd; ++k)
      if (k != tddhfactor1 && k != tddhfactor2) t[k] = 0;
  };
  for (int i = 1; i <= recordsused.ss; ++i)
    for (int j = 1; j <= recordsused.nend[i]; ++j) clear(prec1[i].em[j].tdv);
  for (int p = 1; p <= recordsused.pure; ++p) clear(prec0[p].tdv);
  w.first = maxem + 1;
  findems();
  int p = 0;
  for (int i = 1; i <= nss; ++i) {
    snapshot();
    for (int j = 1; j <= prec1[i].nend; ++j) emdata(++p, prec1[i].name.str(), false);
  }
  for (int q = 1; q <= npure; ++q) {
    snapshot();
    emdata(++p, prec0[q].name.str(), true);
  }
  rl.nem = w.npos;
  rl.nemx = rl.nem;
  firstappended = w.first;
  finishcov();
  if (nrun == 1)
    for (int16 i = 1; i <= nss; ++i) printaxmodel(i);
}

}  // namespace pg
