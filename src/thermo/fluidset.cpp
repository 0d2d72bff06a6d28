// The last step of the set-up of an end-member phase diagram: whether a fluid
// takes part, the end-member or component of a log a or mu axis, and the
// phases in excess. Each excess end-member takes one component as its pivot,
// which is eliminated from every other column of c; then the excess
// end-members and their pivot components move to the end of the lists, so
// that reactions are found among the others in the remaining components.
#include <cstdlib>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "numeric/numeric.hpp"
#include "thermo/dataset.hpp"
#include "thermo/phases.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset mcl = mconsole | mlog;
constexpr bitset mclo = mconsole | mout | mlog;

int16 emposition(std::string_view name) {
  for (int k = 1; k <= rl.nem; ++k)
    if (rl.emname[k] == name) return static_cast<int16>(k);
  return 0;
}

bool isfluidname(std::string_view w) { return w == "H2O" || w == "CO2"; }

// The names in excess, each once.
struct excessnames {
  sstring name[maxwords + 8];
  int n = 0;
  bool has(std::string_view s) const {
    for (int k = 1; k <= n; ++k)
      if (name[k] == s) return true;
    return false;
  }
  void add(std::string_view s) {
    if (!has(s)) name[++n] = s;
  }
};

bool askexcess() { return scr.fluidexcess == yes || query("fluid in excess"); }

void fluidpresence() {
  if (ih2o == 0 && ico2 == 0) {
    fluidtype = absent;
  } else {
    if (scr.fluidpresent != yes && !query("fluid may be present")) fluidtype = absent;
    if (fluidtype != absent && fluidtype != ih2oco2) fluidtype = ico2 != 0 ? co2 : h2o;
  }
}

bool lnasetup() {
  sstring w;
  promptword("name of end-member to be used in log a", w);
  if (emposition(w) == 0) {
    sstring again;
    promptword("bad name : replace " + w + " with ", again);
    w = again;
    if (emposition(w) == 0) bombout("inexcess", "log a setup", yourfault);
  }
  if (isfluidname(w) && ih2o != 0 && ico2 != 0) {
    putstr(0, "Cannot handle H2O or CO2 in lna in system with H2O and CO2", 1, mcl);
    sstring again;
    promptword("replace " + w + " with ", again);
    w = again;
    if (emposition(w) == 0 || isfluidname(w)) bombout("inexcess", "log a setup", yourfault);
  }
  ilna = emposition(w);
  nlna = 1;
  lnaname[1] = rl.emname[ilna];
  if (isfluidname(w))
    fluidtype = absent;
  else if (scr.fluidpresent != yes && !query("fluid may be present"))
    fluidtype = absent;
  return fluidtype != absent && askexcess();
}

bool musetup() {
  sstring w;
  promptword("name of component to be used in mu", w);
  int k = 0;
  for (int i = 1; i <= rl.ncomp && k == 0; ++i)
    if (rl.compname[i] == w) k = i;
  if (k == 0) {
    putstr(0, "Cannot handle mu variable not a component in system", 1, mcl);
    bombout("inexcess", "mu setup problems", yourfault);
  }
  muname[1] = w;
  // a pseudo end-member of one unit of the component
  if (rl.nem + 1 > maxem || rl.nem + 1 >= firstappended)
    bombout("inexcess", "too many end-members for the mu end-member", yourfault);
  if (rl.cdiv[k] > 32767) bombout("inexcess", "divisor of " + w + " too large for the mu end-member", yourfault);
  ++rl.nem;
  ++rl.nemx;
  rl.emname[rl.nem] = w;
  for (int t = 1; t <= maxtd; ++t) td[rl.nem][t] = 0;
  for (int i = 1; i <= rl.ncomp; ++i) c[i][rl.nem] = 0;
  c[k][rl.nem] = static_cast<int16>(rl.cdiv[k]);
  for (int i = 1; i <= rl.nem; ++i) {
    cov[i][rl.nem] = 0;
    cov[rl.nem][i] = 0;
  }
  cov[rl.nem][rl.nem] = 0.001L;
  rl.act[rl.nem] = 1;
  rl.sdact[rl.nem] = 0;
  nmu = 1;
  imu = rl.nem;
  return askexcess();
}

int16 fitc(long long v, const sstring& name) {
  if (v > 32767 || v < -32768)
    bombout("in excess", "composition too large after projection from " + name, yourfault);
  return static_cast<int16>(v);
}

// Projection from the excess end-members xs[1..n] (positions in the list).
void projectexcess(const int16* xs, int n) {
  int16 pivot[maxem + 1] = {};
  bool taken[maxcomp + 1] = {};
  // an end-member of a single component takes that component
  for (int m = 1; m <= n; ++m) {
    int count = 0, k = 0;
    for (int i = 1; i <= rl.ncomp; ++i)
      if (c[i][xs[m]] != 0) {
        ++count;
        k = i;
      }
    if (count == 1 && !taken[k]) {
      pivot[m] = static_cast<int16>(k);
      taken[k] = true;
    }
  }
  for (int m = 1; m <= n; ++m) {
    const int e = xs[m];
    if (pivot[m] == 0) {
      for (int i = 1; i <= rl.ncomp && pivot[m] == 0; ++i)
        if (c[i][e] != 0 && !taken[i]) pivot[m] = static_cast<int16>(i);
      if (pivot[m] == 0) bombout("in excess", "projection does not work", yourfault);
      taken[pivot[m]] = true;
    }
    // row j := row j mp - row k mj makes c[j][e] zero: g = gcd(p, c[j][e]), mp = p/g, mj = c[j][e]/g
    const int k = pivot[m];
    const int32 p = c[k][e];
    for (int j = 1; j <= rl.ncomp; ++j) {
      if (j == k) continue;
      const int32 g = gcd(p, c[j][e]);
      const int32 mp = p / g, mj = c[j][e] / g;
      for (int i = 1; i <= rl.nem; ++i)
        if (i != e)
          c[j][i] = fitc(static_cast<long long>(c[j][i]) * mp - static_cast<long long>(c[k][i]) * mj,
                          rl.emname[e]);
      long long d = static_cast<long long>(rl.cdiv[j]) * mp;
      if (d < 0) {
        d = -d;
        for (int i = 1; i <= rl.nem; ++i) c[j][i] = static_cast<int16>(-c[j][i]);
      }
      if (d > 2147483647LL) bombout("in excess", "divisor too large after projection from " + rl.emname[e], yourfault);
      rl.cdiv[j] = static_cast<int32>(d);
    }
    for (int j = 1; j <= rl.ncomp; ++j)
      if (j != k) c[j][e] = 0;
  }

  nexcess = static_cast<int16>(n);
  rl.nemx = static_cast<int16>(rl.nem - n);
  rl.ncx = static_cast<int16>(rl.ncomp - n);

  // Reorder from a copy: components not pivots, then one per excess end-member;
  // end-members not in excess, then the excess ones in list order.
  static int16 c0[maxcomp + 1][maxem + 1];
  static real td0[maxem + 1][maxtd + 1];
  static real cov0[maxem + 1][maxem + 1];
  static sstring name0[maxem + 1], compname0[maxcomp + 1];
  static int32 cdiv0[maxcomp + 1];
  static real compatoms0[maxcomp + 1];
  static emvector act0, sdact0;
  for (int i = 1; i <= rl.ncomp; ++i) {
    compname0[i] = rl.compname[i];
    cdiv0[i] = rl.cdiv[i];
    compatoms0[i] = rl.compatoms[i];
    for (int k = 1; k <= rl.nem; ++k) c0[i][k] = c[i][k];
  }
  for (int k = 1; k <= rl.nem; ++k) {
    name0[k] = rl.emname[k];
    act0[k] = rl.act[k];
    sdact0[k] = rl.sdact[k];
    for (int t = 1; t <= maxtd; ++t) td0[k][t] = td[k][t];
    for (int m = 1; m <= rl.nem; ++m) cov0[k][m] = cov[k][m];
  }
  int16 comporder[maxcomp + 1], emorder[maxem + 1];  // new index -> old index
  int nc = 0;
  for (int i = 1; i <= rl.ncomp; ++i)
    if (!taken[i]) comporder[++nc] = static_cast<int16>(i);
  int ne = 0;
  for (int k = 1; k <= rl.nem; ++k) {
    bool isexcess = false;
    for (int m = 1; m <= n && !isexcess; ++m) isexcess = xs[m] == k;
    if (!isexcess) emorder[++ne] = static_cast<int16>(k);
  }
  for (int m = 1; m <= n; ++m) emorder[ne + m] = xs[m];

  for (int i = 1; i <= rl.ncx; ++i) {
    rl.compname[i] = compname0[comporder[i]];
    rl.cdiv[i] = cdiv0[comporder[i]];
    rl.compatoms[i] = compatoms0[comporder[i]];
  }
  for (int m = 1; m <= n; ++m) {
    rl.compname[rl.ncx + m] = name0[xs[m]];
    rl.cdiv[rl.ncx + m] = c0[pivot[m]][xs[m]];
    rl.compatoms[rl.ncx + m] = compatoms0[pivot[m]];
  }
  for (int k = 1; k <= rl.nem; ++k) {
    const int old = emorder[k];
    rl.emname[k] = name0[old];
    rl.act[k] = act0[old];
    rl.sdact[k] = sdact0[old];
    for (int t = 1; t <= maxtd; ++t) td[k][t] = td0[old][t];
    for (int m = 1; m <= rl.nem; ++m) cov[k][m] = cov0[old][emorder[m]];
    if (k <= rl.nemx) {
      for (int i = 1; i <= rl.ncx; ++i) c[i][k] = c0[comporder[i]][old];
      for (int m = 1; m <= n; ++m) c[rl.ncx + m][k] = c0[pivot[m]][old];
    } else {
      const int m = k - rl.nemx;
      for (int i = 1; i <= rl.ncomp; ++i) c[i][k] = 0;
      c[rl.ncx + m][k] = c0[pivot[m]][old];
    }
  }
}

}  // namespace

void inexcess() {
  fluidpresence();

  line2.clear();
  for (int k = 1; k <= rl.nem; ++k) addtoline(rl.emname[k] + "  ", 0, line2);
  putstr(1, line2, 1, mcl);
  line2.clear();

  muname[1].clear();
  bool excess = false;
  switch (diagrammode) {
    case ptcalc:
      excess = fluidtype != absent && askexcess();
      break;
    case pxcalc:
    case txcalc:
      if (ih2o == 0 && ico2 == 0) bombout("inexcess", "no H2O or CO2 in P-x/T-x?", yourfault);
      excess = true;
      putstr(0, "fluid in excess", 1, mcl);
      break;
    case plnacalc:
    case tlnacalc:
      excess = lnasetup();
      break;
    case pmucalc:
    case tmucalc:
      excess = musetup();
      break;
    default:
      bombout("inexcess", "unknown diagrammode", myfault);
  }
  if (excess) putstr(0, "additionally ", 0, mcl);

  // The names in excess: from the script, or typed.
  static excessnames names;
  names.n = 0;
  promptcontrol("use in excess phases specified in datafile", calcset.inexcessflag);
  if (calcset.inexcessflag == yes) {
    if (scr.ninexcess <= 0) {
      putstr(0, "no phases in excess (from script)", 1, mclo);
    } else {
      line1 = "phases in excess: ";
      for (int k = 1; k <= scr.ninexcess; ++k) line1 += inexcessname[k] + " ";
      line1 += " (from script)";
      putstr(0, line1, 1, mclo);
    }
    for (int k = 1; k <= scr.ninexcess; ++k) names.add(inexcessname[k]);
  } else {
    strings words;
    int16 n;
    promptstrings("in excess: names", words, n);
    for (int k = 1; k <= n; ++k) names.add(words[k]);
  }
  if (names.n > 0 && names.name[names.n] == "*") --names.n;
  if (excess) {
    if (ico2 != 0) names.add("CO2");
    if (ih2o != 0) names.add("H2O");
  }
  if (ilna != 0) names.add(lnaname[1]);
  if (imu > 0) names.add(muname[1]);

  // Every name is looked up before the projection is decided, so that one
  // that is no end-member is reported, and only the end-members found count
  // against the components.
  int16 xs[maxem + 1];
  int n = 0;
  for (int k = 1; k <= names.n; ++k) {
    sstring name = names.name[k];
    int16 e = emposition(name);
    if (e == 0) {
      promptword(name + " not recognised : replace with", name);
      e = emposition(name);
      if (e == 0) {
        putstr(0, "forget it!  (name still unrecognised)", 1, mcl);
        continue;
      }
    }
    bool listed = false;
    for (int m = 1; m <= n && !listed; ++m) listed = xs[m] == e;
    if (!listed) xs[++n] = e;
  }
  if (n >= rl.ncx && n > 0)
    putstr(0, "phases in excess not projected : they leave no component to project onto", 1, mclo);
  else if (n > 0)
    projectexcess(xs, n);

  if (nlna >= 1) {
    ilna = emposition(lnaname[1]);
    if (ilna != 0) lnaref[1] = td[ilna][tdentropy];
  }
}

}  // namespace pg
