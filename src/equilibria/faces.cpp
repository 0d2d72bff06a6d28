// A minimisation run whose bulk holds none of some component: no phase of
// the rock holds it either. Every equilibrium with the bulk then takes each
// solution phase on the face of its composition space without that
// component (its end-members that lack it, the variables that would bring it
// in held at their values there), and leaves out the phases that cannot
// lose it. The equilibria without the bulk keep the whole phases.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "equilibria/equilibria.hpp"
#include "numeric/numeric.hpp"
#include "thermo/ax.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

constexpr bitset m13 = mconsole | mout | mlog;

struct facestate {
  bool active = false;                // faces were made for this calculation
  bool inuse = false;                 // the faces stand in prec1
  bool zero[maxcomp + 1]{};           // by component: none of it in the bulk
  bool out[maxem + 1]{};              // by phase number: cannot be in the rock
  int16 nface = 0;
  int16 facephase[maxss + 1]{};       // the solution phase of each face
  ptype1* block = nullptr;            // the whole phases 1..nface, their faces after them
  std::size_t nblock = 0;
};
facestate fs;

// Whether a composition holds a component the bulk lacks.
bool holdszero(const icvector& comp) {
  for (int i = 1; i <= rl.ncomp; ++i)
    if (fs.zero[i] && comp[i] != 0) return true;
  return false;
}

// The components none of which is in the bulk (at either end of a range).
bool findzero() {
  bool any = false;
  for (int i = 1, b = 0; i <= rl.ncomp; ++i) {
    fs.zero[i] = false;
    if (!inbulk[i]) continue;
    ++b;
    fs.zero[i] = bulk1[b] == 0 && (calcset.nbulks <= 1 || bulk2[b] == 0);
    any = any || fs.zero[i];
  }
  return any;
}

// p/q with q up to 100 within 1e-11 of x (the value of a held variable on a
// face is such a fraction but for rounding), p within 16 bits, or false.
bool rational(real x, heldvalue& v) {
  int32 p;
  int16 q;
  if (!simplefraction(x, 1e-11L, 100, p, q) || p < -32767 || p > 32767) return false;
  v.num = static_cast<int16>(p);
  v.den = q;
  return true;
}

// The values of the held variables at which every proportion of a gone
// end-member vanishes: the proportions are linear in the variables, so
// p_j(x) = a_j + sum_v b_jv x_v = 0 is solved by elimination; the answer
// must be unique. (Whether the proportions do vanish there is checked when
// the face is made.)
bool facevalues(const ptype1& ph, const bool* gone, const varflags& held, heldvalues& value) {
  int vars[maxssvar + 1], nh = 0;
  for (int v = 1; v <= ph.nvar; ++v)
    if (held[v]) vars[++nh] = v;
  real a[maxssem + 1][maxssvar + 2];
  int nr = 0;
  eqvector x{};
  for (int j = 1; j <= ph.nend; ++j) {
    if (!gone[j]) continue;
    ++nr;
    x.fill(0);
    const real a0 = calcterm(ph.p[j], x, 1);
    for (int c = 1; c <= nh; ++c) {
      x.fill(0);
      x[vars[c]] = 1;
      a[nr][c] = calcterm(ph.p[j], x, 1) - a0;
    }
    a[nr][nh + 1] = -a0;
  }
  int row = 0;
  for (int c = 1; c <= nh; ++c) {
    int pivot = 0;
    for (int r = row + 1; r <= nr; ++r)
      if (std::fabs(a[r][c]) > 1e-9L && (pivot == 0 || std::fabs(a[r][c]) > std::fabs(a[pivot][c]))) pivot = r;
    if (pivot == 0) return false;  // the variable is not fixed by the face
    ++row;
    for (int k = 1; k <= nh + 1; ++k) std::swap(a[row][k], a[pivot][k]);
    for (int r = 1; r <= nr; ++r) {
      if (r == row || a[r][c] == 0) continue;
      const real f = a[r][c] / a[row][c];
      for (int k = 1; k <= nh + 1; ++k) a[r][k] -= f * a[row][k];
    }
  }
  for (int r = row + 1; r <= nr; ++r)
    if (std::fabs(a[r][nh + 1]) > 1e-9L) return false;  // no face: the proportions cannot all vanish
  for (int c = 1; c <= nh; ++c)
    if (!rational(a[c][nh + 1] / a[c][c], value[vars[c]])) return false;
  return true;
}

// The face of solution phase p without the components the bulk lacks, into
// `face`; false when the phase has none that this model can describe.
bool makeface(int16 p, ptype1& face) {
  const ptype1& ph = prec1[p];
  bool gone[maxssem + 1] = {};
  int ngone = 0;
  varflags held{};
  int nheld = 0;
  for (int j = 1; j <= ph.nend; ++j) {
    gone[j] = holdszero(ph.em[j].comp);
    if (!gone[j]) continue;
    ++ngone;
    const termtype& t = ph.p[j];
    for (int i = 1; i <= t.n; ++i)
      for (int f = 1; f <= t.sx[i].n; ++f)
        for (int k = 1; k <= t.sx[i].x[f].nf; ++k) held[t.sx[i].x[f].fvar[k]] = true;
  }
  for (int v = 1; v <= ph.nvar; ++v) nheld += held[v] ? 1 : 0;
  heldvalues value{};
  if (!facevalues(ph, gone, held, value)) return false;
  if (!contractface(face, ph, held, value)) return false;
  // the end-members kept must be those without the components
  if (face.nend != ph.nend - ngone || face.nvar != ph.nvar - nheld) return false;
  for (int j = 1; j <= face.nend; ++j)
    if (holdszero(face.em[j].comp)) return false;
  return true;
}

void addname(std::string& list, std::string_view name) {
  if (!list.empty()) list += ", ";
  list += name;
}

// The line that says what the calculation does with the phases.
void printfaces(const std::string& whole) {
  std::string names;
  for (int i = 1; i <= rl.ncomp; ++i)
    if (fs.zero[i]) addname(names, rl.compname[i].view());
  putstr(1, "no " + names + " in the bulk: the phases are taken without it", 1, m13);
  for (int k = 1; k <= fs.nface; ++k) {
    const ptype1& face = fs.block[fs.nface + k];
    std::string line = "  " + face.name + " as ";
    for (int j = 1; j <= face.nend; ++j) line += (j > 1 ? " + " : "") + face.em[j].name;
    putstr(0, line, 1, m13);
  }
  std::string out;
  for (int p = 1; p <= nph; ++p)
    if (fs.out[p]) addname(out, p <= nss ? prec1[p].name.view() : prec0[p - nss].name.view());
  if (!out.empty()) putstr(0, "  left out: " + out, 1, m13);
  if (!whole.empty()) putstr(0, "  kept whole (no such face in their models): " + whole, 1, m13);
}

}  // namespace

void setupfaces() {
  fs = facestate{};
  if (calcset.dogminflag != yes || scr.batch == yes || calcset.nmc >= 1 || !findzero()) return;
  fs.active = true;
  int16 with[maxss + 1];
  int16 n = 0;
  for (int16 p = 1; p <= nss; ++p) {
    bool any = false, all = true;
    for (int j = 1; j <= prec1[p].nend; ++j) {
      const bool h = holdszero(prec1[p].em[j].comp);
      any = any || h;
      all = all && h;
    }
    if (all) fs.out[p] = true;
    else if (any) with[++n] = p;
  }
  for (int16 p = 1; p <= npure; ++p) fs.out[nss + p] = holdszero(prec0[p].comp);
  fs.nblock = 2 * static_cast<std::size_t>(n) + 1;
  fs.block = allocblock<ptype1>(fs.nblock, "faces");
  std::string whole;
  for (int k = 1; k <= n; ++k) {
    const int16 p = with[k];
    ptype1& face = fs.block[n + fs.nface + 1];
    if (!makeface(p, face)) {
      addname(whole, prec1[p].name.view());
      continue;
    }
    ++fs.nface;
    fs.facephase[fs.nface] = p;
    copyphase(fs.block[fs.nface], prec1[p]);
  }
  // the faces follow the whole phases without a gap
  for (int k = 1; k <= fs.nface; ++k)
    if (n != fs.nface) copyphase(fs.block[fs.nface + k], fs.block[n + k]);
  printfaces(whole);
}

void usefaces(bool on) {
  if (!fs.active || on == fs.inuse) return;
  fs.inuse = on;
  for (int k = 1; k <= fs.nface; ++k) copyphase(prec1[fs.facephase[k]], fs.block[on ? fs.nface + k : k]);
}

bool leftout(const bemvector& phases) {
  if (!fs.active) return false;
  for (int p = 1; p <= nph; ++p)
    if (phases[p] && fs.out[p]) return true;
  return false;
}

bool heldonface(int16 p, int16 m, real& guess) {
  if (!fs.inuse) return false;
  for (int k = 1; k <= fs.nface; ++k) {
    if (fs.facephase[k] != p) continue;
    const ptype1& whole = fs.block[k];
    if (!whole.varkept[m] || prec1[p].varkept[m]) return false;
    int v = 0;
    for (int i = 1; i <= m; ++i) v += whole.varkept[i] ? 1 : 0;
    guess = whole.vars[v].val;
    return true;
  }
  return false;
}

void releasefaces() {
  usefaces(false);
  if (fs.block != nullptr) releaseblock(fs.block, fs.nblock, "faces");
  fs = facestate{};
}

}  // namespace pg
