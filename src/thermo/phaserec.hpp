// Phase records: single phases (ptype0), solution phases (ptype1) with their
// end-member and variable records, and the expression type in which site
// fractions, proportions and their derivatives are held.
//
// All records are plain data (fixed arrays, capped strings, no owning
// members): the 220 single-phase and 80 solution-phase records are large
// zeroed blocks allocated once with calloc. Arrays of these records are
// counted from 1 (arr1<T, N>: element 1..N, nothing stored for 0).
#pragma once

#include <array>
#include <type_traits>

#include "common/pgglobal.hpp"

namespace pg {

// A fixed array counted 1..N without a wasted element 0; the derivative
// tables of a solution phase make the saving worth it.
template <class T, int N>
struct arr1 {
  T a[N];
  T& operator[](int i) { return a[i - 1]; }
  const T& operator[](int i) const { return a[i - 1]; }
  static constexpr int size() { return N; }
};

// Capacities of the phase models.
constexpr int maxssem = 15;     // end-members of a solution phase
constexpr int maxssvar = 15;    // variables (14 used plus one spare slot)
constexpr int maxsf = 18;       // site fractions
constexpr int maxpair = maxssem * (maxssem - 1) / 2;  // interaction terms, one per pair (105)
constexpr int maxsx = 24;       // summands of an expression
constexpr int maxxt = 4;        // factors of a summand
constexpr int maxft = 12;       // variable terms of a factor
constexpr int maxtmf = 9;       // site-fraction factors of an ideal activity
constexpr int maxmake = 6;      // constituents of a made end-member
constexpr int maxvl = 16;       // variable-limit rows
constexpr int maxphases = maxem;  // all phases of an a-x file

using icvector = std::array<int16, maxcomp + 1>;  // composition, 1..19
using depemstype = arr1<sstring, maxmake>;
using depemitype = arr1<int16, maxmake>;

// One linear factor: cnum/cden + sum fnum[k]/fden[k] * variable fvar[k].
struct xtermtype {
  int16 cnum, cden;
  int16 nf;
  arr1<int16, maxft> fnum, fden, fvar;
};

// One summand: factor * product of the factors x[1..n].
struct sxtermtype {
  real factor;
  int16 n;
  arr1<xtermtype, maxxt> x;
};

// One expression: sum of the summands sx[1..n].
struct termtype {
  int16 n;
  arr1<sxtermtype, maxsx> sx;
};

// Derivatives of one expression by each variable of the phase.
using difftermtype = arr1<termtype, maxssvar>;

using varlimtype = arr1<arr1<int16, maxssvar>, maxvl>;

// A single phase made of one end-member.
struct ptype0 {
  sstring name;
  sstring dsemname;
  bool modeiso;
  int16 modeisonum;
  icvector comp;
  real normaliser;
  dqfactiontype dqfaction;
  real dqfa, dqfb, dqfc;  // DQF increment a + bT + cP (kJ, K, kbar)
  tdvector tdv;
  real a, sda;            // fixed activity and its uncertainty
  int16 nmk;              // 0 plain, 1..6 made, -1 "thermo"
  int16 mkdiv;
  depemstype mkname;
  depemitype mkcoef;
  depemitype mkidx;
  emvector covrow;
  real setxa, setxb;
  real modeg;
  bool hasrgb;
  arr1<int16, 3> rgbv;
};

// One site-fraction factor of an ideal activity: sf[sf]^(num/den).
struct tmffactor {
  int16 sf, num, den;
};

// One end-member of a solution phase.
struct emrec {
  sstring name;
  real tmfconst;
  bool tmfrational;
  int16 ntmf;
  arr1<tmffactor, maxtmf> tmf;
  int16 nmk;
  int16 mkdiv;
  depemstype mkname;
  depemitype mkcoef;
  depemitype mkidx;
  int16 checkdiv;                     // 0: no pure end-member values
  arr1<int16, maxssvar> checkcoef;    // variable k = checkcoef[k]/checkdiv
  icvector comp;
  real normaliser;
  dqfactiontype dqfaction;
  real dqfa, dqfb, dqfc;
  arr1<bool, 3> dqfmc;
  tdvector tdv;
  emvector covrow;
  int16 nsite;
  int16 fluidpos;
  bool absent;
};

// One compositional variable of a solution phase.
struct varrec {
  sstring name;
  real val, sdval;
  real lo, hi;
  bool isq;
  real scale, shift, tol;
  acctype loacc, hiacc;
  bool iso;
  int16 isonum;
};

// One entry of the list of interaction terms: W number w between end-members i, j.
struct wterm {
  int16 w, i, j;
};

// A solution phase.
struct ptype1 {
  sstring name;
  int16 nend;
  bool modeiso;
  int16 modeisonum;
  arr1<emrec, maxssem> em;
  axtype axmodel;
  int16 ngterm;
  arr1<wterm, maxpair> gterm;
  arr1<termtype, maxssem> p;
  int16 npair;
  arr1<real, maxpair> wa, wb, wc;   // W = a + bT + cP of each pair
  arr1<sstring, maxpair> wname;
  arr1<real, maxpair> sdw;
  arr1<bool, maxpair> sdwdefault;
  arr1<real, maxssem> va, vb, vc;   // van Laar sizes
  int16 nsf;
  arr1<sstring, maxsf> sfname;
  arr1<termtype, maxsf> sf;
  int16 nvar;
  arr1<varrec, maxssvar> vars;
  arr1<difftermtype, maxsf> dsfdx;
  arr1<difftermtype, maxssem> dpdx;
  int16 nvl;
  varlimtype vlnum, vlden;
  arr1<bool, maxsf> sfcovered;
  bool allsfcovered;
  real setxa, setxb, modeg;
  bool contracted;
  int16 nem0, nvar0;
  arr1<bool, maxssem> emkept;
  arr1<bool, maxssvar> varkept;
  arr1<sstring, maxssvar> varname0;
  bool isq;
  bool isfluid, isaq;
  int16 ih2oem, ico2em;
  bool hasrgb;
  arr1<int16, 3> rgbv;
  bool zeroguess;
};

static_assert(std::is_trivially_copyable_v<ptype0>);
static_assert(std::is_trivially_copyable_v<ptype1>);
static_assert(std::is_trivially_copyable_v<termtype>);

// prec0 and prec1 (pgglobal.hpp) point at blocks of maxem + 1 and maxss + 1
// records: prec0[i] is single phase i, prec1[i] solution phase i (element 0
// unused, as every table of the program).

// Solution phase `to` becomes a copy of `from` as far as anything reads it:
// every field, the large tables (end-members, proportions, site fractions
// and their derivatives) only up to their counts. What lies beyond the counts
// in `to` stays as it was. A whole record is about 4 MB; a used part is a few
// tens of kB.
void copyphase(ptype1& to, const ptype1& from);

// Expression `to` becomes a copy of `from`: its count and summands 1..n.
void copyterm(termtype& to, const termtype& from);

// The records written since the program started: single-phase records
// 1..pure, solution-phase records 1..ss, and end-members 1..nend[i] of
// solution-phase record i (the most it has held at a mark). Set-up puts
// records back up to these marks only (the a-x reader's start, setupemtd):
// above them a record or end-member was never written, or holds only what the
// a-x reader gave an end-member that contraction then dropped (a zero row but
// for its charges). markrecords raises the marks to records 1..lastss and
// 1..npure with their present end-member counts; it is called after each step
// that fills records (the a-x reader, the chemical-potential phases, the
// refit's records) and as setupemtd starts.
struct recordmarks {
  int16 pure = 0, ss = 0;
  int16 nend[maxss + 1]{};
};
inline recordmarks recordsused;
void markrecords(int lastss);

}  // namespace pg
