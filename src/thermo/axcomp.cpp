// Compositions of the phases' end-members: plain end-members take their
// dataset column of c, made end-members the integer combination of their
// constituents' columns; c is rebuilt with one column per phase end-member.
#include <numeric>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "numeric/numeric.hpp"
#include "thermo/ax.hpp"
#include "thermo/axsteps.hpp"
#include "thermo/dataset.hpp"

namespace pg {

namespace {

// Linear search of the dataset end-member names; returns the 1-based column of c, or 0 when the
// name is absent, which callers treat as a stop.
int16 column(const sstring& name) {
  for (int k = 1; k <= rl.nem; ++k)
    if (rl.emname[k] == name) return static_cast<int16>(k);
  return 0;
}

// Composition of one phase end-member from the dataset columns; returns its
// divisor (1 for a plain end-member).
int16 composition(std::string_view what, int16 nmk, int16 mkdiv, const depemstype& mkname,
                  const depemitype& mkcoef, const sstring& plainname, const char* miss1,
                  const char* miss2, int16* out) {
  // nmk of 0 or below is a plain end-member: 0 by default, or -1 when a single phase gave option
  // 6. Either way its dataset column under plainname is copied unchanged.
  if (nmk <= 0) {
    const int16 k = column(plainname);
    if (k == 0) bombout("make emc", plainname + miss1, yourfault);
    for (int i = 1; i <= rl.ncomp; ++i) out[i] = c[i][k];
    return 1;
  }
  // nmk is at most maxmake, which readmake enforces, so pos is large enough.
  int16 pos[maxmake + 1];
  for (int j = 1; j <= nmk; ++j) {
    pos[j] = column(mkname[j]);
    if (pos[j] == 0) bombout("make emc", mkname[j] + miss2, yourfault);
  }
  // Each row is summed in long long and checked by fit16, so an integer combination too big for
  // int16 stops instead of wrapping. Example: constituents A and B at 1/2 each have mkdiv 2 and
  // mkcoef 1,1, so the row is cA+cB, twice the true amount, and the divisor 2 is returned.
  for (int i = 1; i <= rl.ncomp; ++i) {
    long long sum = 0;
    for (int j = 1; j <= nmk; ++j)
      if (mkcoef[j] != 0) sum += static_cast<long long>(c[i][pos[j]]) * mkcoef[j];
    out[i] = fit16(sum, "make emc", "the composition of " + std::string(what));
  }
  // A divisor below 1 is taken as 1, so later divisions by it stay defined.
  return mkdiv < 1 ? 1 : mkdiv;
}

}  // namespace

// Numbers every solution-phase end-member first, then every single phase, as n = 1,2,... The
// write-back at the end walks the records in this same order, so both loops must stay in step.
// comp and div are static, so their size stays off the stack.
void makeemc() {
  static int16 comp[maxem + 1][maxcomp + 1];
  static int16 div[maxem + 1];
  int n = 0;
  bool rescale = false;
  for (int p = 1; p <= nss; ++p) {
    ptype1& ph = prec1[p];
    for (int j = 1; j <= ph.nend; ++j) {
      // The bound is checked before n grows, so comp[n] and div[n] are always within maxem.
      if (n + 1 > maxem) bombout("make emc", "too many end-members1", yourfault);
      ++n;
      const emrec& e = ph.em[j];
      div[n] = composition(e.name.view(), e.nmk, e.mkdiv, e.mkname, e.mkcoef, e.name,
                           " not found 1", " not found 2", comp[n]);
      // Rescaling is needed only if some made end-member has a divisor above 1.
      rescale = rescale || div[n] > 1;
    }
  }
  for (int p = 1; p <= npure; ++p) {
    if (n + 1 > maxem) bombout("make emc", "too many end-members2", yourfault);
    ++n;
    const ptype0& ph = prec0[p];
    div[n] = composition(ph.name.view(), ph.nmk, ph.mkdiv, ph.mkname, ph.mkcoef, ph.dsemname,
                         " not found 3", " not found 4", comp[n]);
    rescale = rescale || div[n] > 1;
  }
  // Columns 1..n of c are overwritten with one column per phase end-member, so the dataset columns
  // are no longer there after this.
  for (int k = 1; k <= n; ++k)
    for (int i = 1; i <= rl.ncomp; ++i) c[i][k] = comp[k][i];

  // keep the components that some phase end-member carries
  int kept = 0;
  // Drops every component row that is zero for all end-members, moving its name, cdiv and atom
  // count with it. Because kept never exceeds i, a row is only copied downward onto one already
  // handled.
  for (int i = 1; i <= rl.ncomp; ++i) {
    bool any = false;
    for (int k = 1; k <= n && !any; ++k) any = c[i][k] != 0;
    if (!any) continue;
    ++kept;
    if (kept != i) {
      rl.compname[kept] = rl.compname[i];
      rl.cdiv[kept] = rl.cdiv[i];
      rl.compatoms[kept] = rl.compatoms[i];
      for (int k = 1; k <= n; ++k) c[kept][k] = c[i][k];
    }
  }
  // Every component count is set to the number of rows kept.
  rl.ncomp = rl.ncx = nbulk = ncx0 = ncomp0 = static_cast<int16>(kept);

  // rows in units of 1/cdiv that keep fractional made end-members whole
  if (rescale) {
    // For each row, L is the lcm over made end-members of div/gcd(|c|,div): the smallest factor
    // that makes every c*L/div whole. Example: c=3, div=2 gives L=2, so the entry becomes 3 and
    // cdiv doubles. With c=4, div=2 the factor is 1. Since cdiv grows by the same L, each amount
    // c/cdiv keeps its value.
    for (int i = 1; i <= rl.ncomp; ++i) {
      long long L = 1;
      for (int k = 1; k <= n; ++k) {
        if (div[k] <= 1) continue;
        const long long g = std::gcd(static_cast<long long>(c[i][k] < 0 ? -c[i][k] : c[i][k]),
                                     static_cast<long long>(div[k]));
        L = std::lcm(L, div[k] / g);
      }
      const std::string what = "the rescaled composition row of " + rl.compname[i];
      for (int k = 1; k <= n; ++k)
        c[i][k] = fit16(static_cast<long long>(c[i][k]) * L / div[k], "make emc", what);
      const long long d = static_cast<long long>(rl.cdiv[i]) * L;
      // cdiv is stored as int32, so a product above its range stops.
      if (d > 2147483647LL) bombout("make emc", "divisor too large in " + what, yourfault);
      rl.cdiv[i] = static_cast<int32>(d);
    }
  }

  // write back
  int k = 0;
  // k advances once per call, matching the numbering above. Entries past ncomp are zeroed so no
  // stale rows remain.
  auto store = [&](icvector& v) {
    ++k;
    for (int i = 1; i <= maxcomp; ++i) v[i] = i <= rl.ncomp ? c[i][k] : 0;
  };
  for (int p = 1; p <= nss; ++p)
    for (int j = 1; j <= prec1[p].nend; ++j) store(prec1[p].em[j].comp);
  for (int p = 1; p <= npure; ++p) store(prec0[p].comp);
}

// Amounts are comp/cdiv per component. em above 0 means a solution-phase end-member of
// prec1[phase]. Otherwise phase indexes a single phase in prec0.
real countox(int16 phase, int16 em, const icvector& comp) {
  real x[maxcomp + 1] = {};
  for (int i = 1; i <= rl.ncomp; ++i) x[i] = static_cast<real>(comp[i]) / rl.cdiv[i];
  real t = 0;
  // With like6 set, the result is the atom-weighted sum over the components present, and the
  // checks below are skipped.
  if (scr.like6 == yes) {
    for (int i = 1; i <= rl.ncomp; ++i)
      if (comp[i] != 0) t += x[i] * rl.compatoms[i];
    return t;
  }
  // Stops for fluid or aqueous solution phases, for end-members whose SO2 row is nonzero, and for
  // single phases that are fluid species or on the no-oxygen list. Since special is reassigned on
  // each SO2 match, the last match decides.
  bool special = false;
  if (em > 0) {
    const ptype1& ph = prec1[phase];
    if (ph.isfluid || ph.isaq) {
      special = true;
    } else {
      for (int i = 1; i <= rl.ncomp; ++i)
        if (rl.compname[i] == "SO2") special = comp[i] != 0;
    }
  } else {
    const std::string_view name = prec0[phase].name.view();
    special = isfluidspecies(name);
    for (int k = 1; k <= nnooxygen && !special; ++k) special = name == nooxygenphases[k];
  }
  if (special) bombout("countox", "special", yourfault);
  // Otherwise the total is the plain sum of the amounts of the components marked inbulk, and it
  // must be positive.
  for (int i = 1; i <= rl.ncomp; ++i)
    if (inbulk[i]) t += x[i];
  if (!(t > 0)) bombout("countox", "t <= 0", yourfault);
  return t;
}

}  // namespace pg
