// Window tests: whether the univariant line of a reaction passes through the
// rectangular window of the diagram. dG of opposite signs at two corners puts
// it inside; with one sign at all four corners, each edge along which the
// derivative of dG changes sign is searched for a root inside the window.
// The average-pressure test also gives the uncertainty of the pressure.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "control/windows.hpp"
#include "reactions/engine.hpp"
#include "reactions/rock.hpp"
#include "thermo/dataset.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr real rln10 = 0.019144654296L;  // kJ/K: R ln 10, for log a

struct dgpoint {
  real g = 0, dgdp = 0, dgdt = 0;
};

dgpoint dgat(int16 rxn, real P, real T, real xc, real xh) {
  dgpoint d;
  reactiondg(rxn, d.dgdp, d.dgdt, P, T, xc, xh, d.g);
  return d;
}

// dG at (P, T) is 0 within rounding.
bool nearzero(const dgpoint& d, real P, real T) {
  return std::fabs(d.g) <= roundingscale * (std::fabs(P * d.dgdp) + std::fabs(T * d.dgdt));
}

// A line through one corner passes through the window there, whichever sign
// rounding gives dG at it (a point of the diagram on that corner keeps its
// reactions). A line through two corners lies along an edge: the signs
// decide, 0 counting as not negative.
bool throughonecorner(bool c1, bool c2, bool c3, bool c4) { return c1 + c2 + c3 + c4 == 1; }
// The same for a window of corners 1 (a low, b low), 2 (a high, b low), 3
// (a high, b high), 4 (a low, b high) whose axis a or b may have no width:
// corners that coincide count as one.
bool throughonecorner(bool c1, bool c2, bool c3, bool c4, bool aflat, bool bflat) {
  if (aflat) c2 = c3 = false;  // 2 is 1, 3 is 4
  if (bflat) c3 = c4 = false;  // 4 is 1, 3 is 2
  return throughonecorner(c1, c2, c3, c4);
}

// Whether the first root in T at P, or in P at T, lies in the window.
bool trootin(int16 rxn, real P, real xc, real xh) {
  rootpair s;
  reactiont(rxn, false, s, P, xc, xh);
  return inrange(findt, s.x1);
}
bool prootin(int16 rxn, real T, real xc, real xh) {
  rootpair s;
  reactionp(rxn, false, s, T, xc, xh);
  return inrange(findp, s.x1);
}

// A diagram other than P-T as two axes: u (x(CO2), the activity or mu),
// held along the searched edges, and w (P or T), the variable searched.
struct axes {
  int16 rxn;
  diagramtype mode;
  bool searchp;  // w is P (else T)
  real ulow, uhigh, wlow, whigh;

  // Sets u: the fluid, or the third variable in the last end-member's row.
  void setu(real u, real& xc, real& xh) const {
    xc = xco2;
    xh = xh2o;
    switch (mode) {
      case pxcalc:
      case txcalc:
        xc = u;
        xh = 1 - u;
        break;
      case plnacalc:
      case tlnacalc: setlnavalue(u); break;
      case pmucalc:
      case tmucalc: setmuvalue(u); break;
      default: break;
    }
  }
  dgpoint at(real u, real w) const {
    real xc, xh;
    setu(u, xc, xh);
    return searchp ? dgat(rxn, w, curt, xc, xh) : dgat(rxn, curp, w, xc, xh);
  }
  real wslope(const dgpoint& d) const { return searchp ? d.dgdp : d.dgdt; }
  bool nearzero(const dgpoint& d, real w) const {
    return pg::nearzero(d, searchp ? w : curp, searchp ? curt : w);
  }
  // Whether a root in w along the edge at u lies in the window.
  bool rootalong(real u) const {
    real xc, xh;
    setu(u, xc, xh);
    return searchp ? prootin(rxn, curt, xc, xh) : trootin(rxn, curp, xc, xh);
  }
};

// Whether dG of reaction rxn depends on x(CO2): H2O or CO2 (their ideal and
// mixing terms), cordierite (its hydration term) or an aqueous species.
bool xdependent(int16 rxn) {
  for (int16 i = 1; i <= rl.nem; ++i) {
    if (r[rxn][i] == 0) continue;
    if (i == ih2o || i == ico2 || i == icrd || i == ifcrd || td[i][tdaqcp] != 0) return true;
  }
  return false;
}

// x* = nu(CO2)/(nu(CO2) + nu(H2O)) when H2O and CO2 are on one side of the
// reaction, else 0: where the ideal fluid terms have their extremum in x.
real xstar(int16 rxn) {
  if (ih2o <= 0 || ico2 <= 0) return 0;
  const int16 nc = r[rxn][ico2], nh = r[rxn][ih2o];
  if (nc == 0 || nh == 0 || (nc > 0) != (nh > 0)) return 0;
  return static_cast<real>(nc) / (nc + nh);
}

// Along the edge of constant w (T in T-x, P in P-x) of an x(CO2) diagram,
// with dG of one sign at both its corners: whether dG takes the other sign
// (or is 0 within rounding) somewhere between. A reaction releasing both H2O
// and CO2 has a maximum or minimum in T or P, so its curve may enter and
// leave the window through one such edge, crossing no x edge.
class edgecrossing {
 public:
  edgecrossing(const axes& a, real w, bool negative) : a_(a), w_(w), sgn_(negative ? 1 : -1) {}

  // corners: dG at (ulow, w) and (uhigh, w). Looks at the diagram's x values
  // and x*, then seeks the extremum of dG in x about the best of them (the
  // mixing term or an x-dependent solid can move it from x*).
  bool found(const dgpoint& lo, const dgpoint& hi) {
    n_ = 0;
    add(a_.ulow, sgn_ * lo.g);
    const real xs = xstar(a_.rxn);
    bool xsdone = !(xs > a_.ulow && xs < a_.uhigh);
    for (int16 i = 1; i <= nxlist && !found_; ++i) {
      const real x = xco2list[i];
      if (!(x > a_.ulow && x < a_.uhigh)) continue;
      if (!xsdone && xs <= x) {
        if (xs < x) sample(xs);
        xsdone = true;
      }
      sample(x);
    }
    if (!xsdone && !found_) sample(xs);
    add(a_.uhigh, sgn_ * hi.g);
    if (found_) return true;
    int k = 0;
    for (int i = 1; i < n_; ++i)
      if (h_[i] > h_[k]) k = i;
    // a best end is a local maximum when dG moves away from the other sign just inside it
    if (k == 0 || k == n_ - 1) {
      const int j = k == 0 ? 1 : n_ - 2;
      const real inside = h(x_[k] + 1e-4L * (x_[j] - x_[k]));
      if (found_) return true;
      if (inside <= h_[k]) return false;
    }
    maximum(x_[k > 0 ? k - 1 : 0], x_[k < n_ - 1 ? k + 1 : n_ - 1]);
    return found_;
  }

 private:
  const axes& a_;
  real w_, sgn_;  // sgn_ * dG is positive on the side sought
  bool found_ = false;
  int n_ = 0;
  real x_[maxlist + 3], h_[maxlist + 3];

  real h(real x) {
    const dgpoint d = a_.at(x, w_);
    // the other sign, or 0 within rounding: the curve touches the edge there
    if (sgn_ * d.g > 0 || a_.nearzero(d, w_)) found_ = true;
    return sgn_ * d.g;
  }
  void add(real x, real hx) {
    x_[n_] = x;
    h_[n_++] = hx;
  }
  void sample(real x) { add(x, h(x)); }
  // Golden-section search for the largest sgn_ * dG on [lo, hi], until the
  // other sign is met or the bracket is 1e-10 wide.
  void maximum(real lo, real hi) {
    constexpr real phi = 0.6180339887498948482L;
    real c = hi - phi * (hi - lo), d = lo + phi * (hi - lo);
    real hc = h(c), hd = h(d);
    for (int it = 0; it < 100 && !found_ && hi - lo > 1e-10L; ++it) {
      if (hc > hd) {
        hi = d;
        d = c;
        hd = hc;
        c = hi - phi * (hi - lo);
        hc = h(c);
      } else {
        lo = c;
        c = d;
        hc = hd;
        d = lo + phi * (hi - lo);
        hd = h(d);
      }
    }
  }
};

bool allsame(const g4vector& s) {
  return (s[1] && s[2] && s[3] && s[4]) || (!s[1] && !s[2] && !s[3] && !s[4]);
}

// Fluid test of the x(CO2) diagrams: with H2O and CO2 both among the
// products, dG at x* = nu(CO2)/(nu(CO2) + nu(H2O)) at both ends of w.
bool fluidsame(const axes& a) {
  const real xs = xstar(a.rxn);
  if (xs == 0 || r[a.rxn][ico2] < 0) return true;
  const dgpoint lo = a.at(xs, a.wlow), hi = a.at(xs, a.whigh);
  return (lo.g >= 0 && hi.g >= 0) || (lo.g < 0 && hi.g < 0);
}

windowtest ptwindow(int16 rxn) {
  windowtest t;
  // corners (T, P): (low, low), (low, high), (high, high), (high, low)
  const dgpoint d1 = dgat(rxn, plow, tlow, xco2, xh2o), d2 = dgat(rxn, phigh, tlow, xco2, xh2o),
                d3 = dgat(rxn, phigh, thigh, xco2, xh2o), d4 = dgat(rxn, plow, thigh, xco2, xh2o);
  t.signs = {false, d1.g < 0, d2.g < 0, d3.g < 0, d4.g < 0};
  bool same = allsame(t.signs);
  // corners along (P, T): 1 (low, low), 2 (high, low), 3 (high, high), 4 (low, high)
  if (same && throughonecorner(nearzero(d1, plow, tlow), nearzero(d2, phigh, tlow), nearzero(d3, phigh, thigh),
                               nearzero(d4, plow, thigh), plow == phigh, tlow == thigh))
    same = false;
  if (same && !samesign(d1.dgdt, d4.dgdt)) same = !trootin(rxn, plow, xco2, xh2o);
  if (same && !samesign(d2.dgdt, d3.dgdt)) same = !trootin(rxn, phigh, xco2, xh2o);
  if (same && !samesign(d1.dgdp, d2.dgdp)) same = !prootin(rxn, tlow, xco2, xh2o);
  if (same && !samesign(d3.dgdp, d4.dgdp)) same = !prootin(rxn, thigh, xco2, xh2o);
  t.in = !same;
  return t;
}

// The diagrams of P or T against x(CO2), an activity or a chemical potential:
// corners (u, w) = (low, low), (high, low), (high, high), (low, high).
windowtest axiswindow(const axes& a) {
  windowtest t;
  const dgpoint d1 = a.at(a.ulow, a.wlow), d2 = a.at(a.uhigh, a.wlow), d3 = a.at(a.uhigh, a.whigh),
                d4 = a.at(a.ulow, a.whigh);
  t.signs = {false, d1.g < 0, d2.g < 0, d3.g < 0, d4.g < 0};
  bool same = allsame(t.signs);
  if (same && throughonecorner(a.nearzero(d1, a.wlow), a.nearzero(d2, a.wlow), a.nearzero(d3, a.whigh),
                               a.nearzero(d4, a.whigh), a.ulow == a.uhigh, a.wlow == a.whigh))
    same = false;
  if (same && (a.mode == pxcalc || a.mode == txcalc)) {
    const bool trigger = a.mode == pxcalc ? !samesign(d3.dgdp, d4.dgdp) : !samesign(d1.dgdt, d2.dgdt);
    if (trigger) same = fluidsame(a);
  }
  if (same && !samesign(a.wslope(d1), a.wslope(d4))) same = !a.rootalong(a.ulow);
  if (same && !samesign(a.wslope(d2), a.wslope(d3))) same = !a.rootalong(a.uhigh);
  if (same && (a.mode == pxcalc || a.mode == txcalc) && xdependent(a.rxn)) {
    const bool negative = t.signs[1];
    same = !edgecrossing(a, a.wlow, negative).found(d1, d2) && !edgecrossing(a, a.whigh, negative).found(d4, d3);
  }
  t.in = !same;
  return t;
}

}  // namespace

bool nullreaction(int16 rxn) {
  const real ps[] = {plow, phigh}, ts[] = {tlow, thigh};
  for (real P : ps)
    for (real T : ts) {
      const dgsize d = reactiondgsize(rxn, P, T, xco2, xh2o);
      if (std::fabs(d.dG) > roundingscale * d.size) return false;
    }
  return true;
}

void reportnull(int16 rxn) {
  std::string line = reactiontext("reaction ", r[rxn], rl.emname, rl.nem);
  // the average pressure keeps one whose uncertainty is correlated with the others'
  calcvarlna();
  const bool kept = cmode == rockcalc && nullinuse(r[rxn]);
  addtoline(kept ? " gives no pressure: its dG is 0 at every P and T" : " left out: its dG is 0 at every P and T", 0,
            line);
  putstr(1, line, 1, mconsole | mout | mlog);
  if (kept)
    putstr(0, "its uncertainty counts through its correlation with the other reactions'", 1, mconsole | mout | mlog);
  gen.progcol = -1;
}

void setlnavalue(real a) { td[rl.nem][tdentropy] = lnaref[1] - (scr.setloga == yes ? rln10 : gasconstant) * a; }

void setmuvalue(real mu) { td[rl.nem][tdenthalpy] = mu; }

windowtest inPTXwindow(int16 rxn) {
  switch (diagrammode) {
    case ptcalc: return ptwindow(rxn);
    case pxcalc: return axiswindow({rxn, pxcalc, true, xco2low, xco2high, plow, phigh});
    case txcalc: return axiswindow({rxn, txcalc, false, xco2low, xco2high, tlow, thigh});
    case plnacalc: return axiswindow({rxn, plnacalc, true, lnalow, lnahigh, plow, phigh});
    case tlnacalc: return axiswindow({rxn, tlnacalc, false, lnalow, lnahigh, tlow, thigh});
    case pmucalc: return axiswindow({rxn, pmucalc, true, mulow, muhigh, plow, phigh});
    case tmucalc: return axiswindow({rxn, tmucalc, false, mulow, muhigh, tlow, thigh});
  }
  bombout("inPTXwindow", "unknown diagrammode", myfault);
}

rockwindowtest inrockwindow() {
  rockwindowtest t;
  const int16 rxn = rl.nreact;
  if (gen.singletwindow) {
    const bool lo = dgat(rxn, plow, curt, xco2, xh2o).g > 0, hi = dgat(rxn, phigh, curt, xco2, xh2o).g > 0;
    t.in = lo != hi;
  } else {
    // the pressure lies in the P window, crossed the same way, at both ends of the T window
    const bool d1 = dgat(rxn, plow, tlow, xco2, xh2o).g > 0, d2 = dgat(rxn, phigh, tlow, xco2, xh2o).g > 0,
               d3 = dgat(rxn, plow, thigh, xco2, xh2o).g > 0, d4 = dgat(rxn, phigh, thigh, xco2, xh2o).g > 0;
    t.in = (d1 && !d2 && d3 && !d4) || (!d1 && d2 && !d3 && d4);
  }
  if (t.in) {
    rootsd s;
    reactionpsd(rxn, s, curt, xco2, xh2o);
    t.sd = s.sd1;
  }
  return t;
}

}  // namespace pg
