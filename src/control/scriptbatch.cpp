// Script keywords for batches: the batch lines with their phases, P-T points,
// bulk compositions, modes and isopleths; filters per P-T point; blocks of
// starting guesses; batch requests and selection; batch bulk compositions;
// and the rules applied to the batches after the last script line.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/io.hpp"
#include "control/scriptkw.hpp"
#include "common/settings.hpp"
#include "control/script.hpp"

namespace pg::script {

namespace {

constexpr bitset mboth = mconsole | mout | mlog;

// Cursor over the words of a batch line.
struct cursor {
  const line& l;
  int k;  // next word
  std::string_view peek() const { return l.word(k); }
  int left() const { return l.n - k + 1; }
  int16 integer(std::string_view message) {
    int16 i;
    if (!intword(l.word(k), i)) stop(message);
    ++k;
    return i;
  }
  real realnum(std::string_view message) {
    real x;
    if (!realword(l.word(k), x)) stop(message);
    ++k;
    return x;
  }
};

// The line that a batch line writes: the phases of the batch under the
// names of the which line, its guess block, bulk and isopleth marks.
void echobatch() {
  if (scr.nbatch == 1) putstr(1, "batches", 1, mboth);
  const batchtype& b = batchrec[scr.nbatch];
  std::string s = wholew(scr.nbatch, 2) + " : ";
  int j = 1;
  while (j <= scr.nwhich) {
    const int g = whichsame[j] > 0 ? whichsame[j] : 1;
    bool any = false;
    for (int k = j; k < j + g && k <= scr.nwhich; ++k)
      if (b.in[k]) {
        s += textw(whichname[k].view(), 6);
        any = true;
      }
    if (!any) s += blanks(6);
    j += g;
  }
  s += " : " + wholew(b.kxyz, 2);
  s += b.zerocount > 0 ? " b " : "   ";
  if (b.bulkgiven)
    s += " p" + (b.nmodes != 0 ? wholew(b.nmodes, 2) : std::string("  "));
  else
    s += "    ";
  if (b.isoset) s += " i" + wholew(b.niso, 2);
  putstr(0, s, 1, mboth);
}

// A T or P window the script did not set becomes the default one: batch,
// Monte Carlo and fractionation runs need both windows without asking.
void defaultwindows() {
  if (scr.setTwindow != yes) {
    scr.setTwindow = yes;
    scr.defaultTwindow = true;
    tlow = scr.deftlow;
    thigh = scr.defthigh;
  }
  if (scr.setPwindow != yes) {
    scr.setPwindow = yes;
    scr.defaultPwindow = true;
    plow = scr.defplow;
    phigh = scr.defphigh;
  }
}

// Position of the first word after the phase names of a batch line.
int afterphases(const line& l) {
  int k = l.last + 1;
  while (k <= l.n && whichpos(l.word(k)) > 0) ++k;
  return k;
}

// Whether a batch line is a path's (phases, variance, guess block and, for
// a later batch, the phase of the zero mode): after a fract line with the
// flag yes, one that failed included; after one switched off (no or ask),
// a line without the three whole numbers that a plain batch begins with.
bool pathform(const line& l, int k) {
  if (scr.fractionation == yes || scr.fractrefused) return true;
  if (scr.fractswitch == yes) return false;
  irrvector iv;
  int16 got;
  return !integers(l, k - 1, 3, iv, got);
}

// Why a line of fewer than five words cannot be a batch of its form, or
// empty when it can: only a path's batch is that short, and it needs a
// phase and then its variance, guess block and, for a later batch, the
// phase of the zero mode. A longer line is read, its stops naming what is
// missing.
std::string tooshort(const line& l) {
  if (l.after() >= 5) return "";
  const int k = afterphases(l);
  std::string words;
  for (int i = l.last + 1; i <= l.n; ++i) words += (i > l.last + 1 ? " " : "") + std::string(l.word(i));
  const std::string written = "\"" + words + "\" too short for ";
  if (!pathform(l, k))
    return written + "a batch (phases, variance, nP, nT, the P and T values, code, guess block, bulk code, isopleths)";
  const bool later = scr.nbatch > 0;
  if (k > l.last + 1 && l.n - k + 1 >= (later ? 3 : 2)) return "";
  return written + (later ? "a path's later batch (phases, variance, guess block, the phase of the zero mode)"
                          : "a path's batch 1 (phases, variance, guess block)");
}

// A batch without a bulk has no count of modes set; the line may hold one
// all the same, 0, where a batch with a bulk has it (before the count of
// isopleths): it is read so when the isopleths that follow fill the line,
// the count and three words for each; or when one or two isopleths follow,
// each a phase of the which line and two numbers, and words after them,
// which are then named as left over (read otherwise, the count would be
// the 0 and the isopleths left over).
bool nomodeswritten(const line& l, int k) {
  int16 zero, niso;
  if (!intword(l.word(k), zero) || zero != 0 || !intword(l.word(k + 1), niso)) return false;
  if (niso < 0 || niso > maxbatchiso) return false;
  if (l.n == k + 1 + 3 * niso) return true;
  if (niso < 1 || niso > 2 || l.n < k + 1 + 3 * niso) return false;
  for (int w = k + 2; w < k + 2 + 3 * niso; w += 3) {
    real x;
    if (whichpos(l.word(w)) == 0 || !realword(l.word(w + 1), x) || !realword(l.word(w + 2), x)) return false;
  }
  return true;
}

// Why the isopleth at word k is refused: its phase not on the which line,
// or its code or value not a number.
std::string isoplethfault(const line& l, int k) {
  const std::string_view name = l.word(k);
  if (name.empty()) return "";
  if (whichpos(name) == 0) return ": " + std::string(name) + " is not a phase of the which line";
  return notanumber(l, k, 2);
}


// Checks the number of the guess block of a batch.
int16 checkkxyz(int16 k) {
  if (k < 1) stop("in batch, no xyz flag");
  if (k > scr.nbxyzguess) stop("in batch, kxyz out of range");
  return k;
}

}  // namespace

void kwbatch(line& l) {
  if (scr.nbatch == 0) return;  // batches were switched off by an earlier line
  scr.batch = scr.nwhich < 1 ? no : l.flag;
  if (scr.batch == no) {
    scr.nbatch = 0;
    return;
  }
  if (const std::string why = tooshort(l); !why.empty()) {
    l.fail = bunginfo;
    l.why.push_back(why);
    if (scr.nbatch > 0) echobatch();
    return;
  }
  scr.nbatch = static_cast<int16>(scr.nbatch < 0 ? 1 : scr.nbatch + 1);
  if (scr.nbatch > maxbatch) capacitystop(l, "batch lines", scr.nbatch, maxbatch);
  raisemark(listsused.batch, scr.nbatch);
  batchtype& b = batchrec[scr.nbatch];
  std::memset(static_cast<void*>(&b), 0, sizeof b);
  b.scriptline = static_cast<int32>(l.start);

  // Phases: the words found in the which list.
  cursor c{l, afterphases(l)};
  for (int k = l.last + 1; k < c.k; ++k) b.in[whichpos(l.word(k))] = true;
  for (int k = scr.nwhichwritten + 1; k <= scr.nwhich; ++k) b.in[k] = true;
  if (c.k <= l.n && whatis(c.peek()) == astring) {
    whichcase(c.peek());
    stop("unrecognised phase, " + std::string(c.peek()) + ", in batch");
  }

  irrvector iv;
  int16 got;
  const bool fract = pathform(l, c.k);
  if (fract) scr.fractbatches = true;

  // In a fractionation run each later batch may add one phase to batch 1.
  if (fract && scr.nbatch > 1) {
    int odd = 0;
    for (int k = 1; k <= scr.nwhich; ++k)
      if (b.in[k] && !batchrec[1].in[k]) {
        if (odd > 0) stop("duff in 2nd or later batch for fract");
        odd = k;
      }
    if (odd > 0) {
      b.odd = true;
      b.oddpos = static_cast<int16>(odd);
    }
  }

  if (!integers(l, c.k - 1, fract ? 1 : 3, iv, got)) stop("insufficient info in batch (1)");
  b.variance = iv[1];
  if (b.variance < 0) stop("batch with negative variance?");
  c.k += fract ? 1 : 3;

  if (fract) {
    b.np = b.nt = 1;
    b.p[1] = fractp;
    b.t[1] = fractt;
    b.calct = fractdt != 0;  // a path with a change of T, up or down, steps in T
    b.kxyz = checkkxyz(c.integer("insufficient info in batch (3b)"));
  } else {
    b.np = iv[2];
    b.nt = iv[3];
    if (b.np < 1 || b.nt < 1) stop("not enough batch PT");
    if (b.np * b.nt > maxbatchpt) capacitystop(l, "P-T points in a batch", b.np * b.nt, maxbatchpt);
    rrvector v;
    if (!reals(l, c.k - 1, b.np + b.nt, v, got)) stop("insufficient info in batch (2)" + notanumber(l, c.k - 1, b.np + b.nt));
    for (int i = 1; i <= b.np; ++i) b.p[i] = v[i];
    for (int i = 1; i <= b.nt; ++i) {
      b.t[i] = v[b.np + i] + kelvin;
      if (!(b.t[i] > 0)) stop("in batch, T of " + realstring(2, false, v[b.np + i]) + " is at or below -273\xA1" "C");
    }
    c.k += b.np + b.nt;
    if (!integers(l, c.k - 1, 2, iv, got)) stop("insufficient info in batch (3a)");
    b.calct = iv[1] < 2;
    b.kxyz = checkkxyz(iv[2]);
    c.k += 2;
  }
  b.npt = static_cast<int16>(b.np * b.nt);
  b.zerocount = bxyzguess[b.kxyz].nzero;

  if (fract) {
    b.bulkgiven = true;
    b.comp1 = 0;
    b.noxides = scr.nbulkox;
    scr.nbatchbulkox = scr.nbulkox;
    for (int i = 1; i <= scr.nbulkox && i <= maxbulkox; ++i) {
      for (int k = 1; k <= scr.nrbiprop && k <= maxrbi; ++k)
        if (std::fabs(rbiprop[k][i]) > 1e-8L) b.present[i] = true;
      if (b.present[i]) ++b.npresent;
    }
    if (scr.nbatch > 1) {
      b.nmodes = 1;
      int16 p = whichpos(c.peek());
      if (p == 0) {
        whichcase(c.peek());
        stop("in batch, modeset phase not in which");
      }
      if (b.odd && p != b.oddpos) stop("in batch, modeset phase not odd man out");
      b.modephase1 = p;
      b.mode1 = 0;
      ++c.k;
    } else if (int16 none; c.k == l.n && intword(c.peek(), none) && none == 0) {
      ++c.k;  // batch 1 seeks no zero mode: a 0 where a later batch names its phase says so
    }
    b.niso = 0;
  } else {
    int16 code = c.integer("in batch, no bulk flag");
    b.bulkgiven = code > 0;
    b.comp1 = code;
    if (b.bulkgiven) {
      if (scr.nbatchbulk < 1) stop("in batch, pseudosection wanted but no bulk");
      if (b.comp1 > scr.nbatchbulk) stop("in batch, comp1 code out of range");
      b.comp2 = c.integer("in batch, comp2 not accessed");
      if (b.comp2 == 0) {
        b.comp2 = 1;
        b.prop = 1;
      } else {
        if (b.comp2 < 1 || b.comp2 > scr.nbatchbulk) stop("in batch, comp2 code out of range");
        b.prop = c.realnum("in batch, no bulk proportion");
        if (b.prop < 0 || b.prop > 1) stop("in batch, bung bulk proportion");
      }
      // The batch's bulk: comp1 and comp2 mixed over the oxides present in comp1.
      int m = 0;
      for (int i = 1; i <= scr.nbatchbulkox; ++i) {
        b.present[i] = std::fabs(batchbulkcomp[b.comp1][i]) > batchbulkpresent;
        if (b.present[i]) b.bulk[++m] = batchbulkoxide(b, i);
      }
      b.npresent = static_cast<int16>(m);
      b.noxides = scr.nbatchbulkox;
      b.nmodes = c.integer("in batch, no mode setting code");
      if (b.nmodes < 0 || b.nmodes > 2) stop("in batch, wrong number of modes set");
      if (c.left() < 2 * b.nmodes) stop("in batch, not enough pseudosection info");
      for (int m2 = 1; m2 <= b.nmodes; ++m2) {
        const bool one = m2 == 1;
        int16 p = whichpos(c.peek());
        if (p == 0) {
          whichcase(c.peek());
          stop(one ? "in batch, modeset phase1 not in which" : "in batch, modeset phase2 not in which");
        }
        ++c.k;
        real x = c.realnum(one ? "in batch, modeset phase1 mode stuffed" : "in batch, modeset phase2 mode stuffed");
        (one ? b.modephase1 : b.modephase2) = p;
        (one ? b.mode1 : b.mode2) = x;
      }
    }
    if (!b.bulkgiven && nomodeswritten(l, c.k)) ++c.k;
    b.niso = c.integer("in batch, no isopleth flag");
    b.isoset = b.niso > 0;
    if (b.niso > 2 || b.nmodes + b.niso > 2) stop("in batch, wrong number of isopleths set");
    if (b.niso > maxbatchiso) stop("in batch, too many isopleths");
    if (b.niso > 0 && c.left() < 3 * b.niso)
      bombout("readscripts", "in batch, not enough info for isopleths", yourfault);
    for (int i = 1; i <= b.niso; ++i) {
      int16 p = whichpos(c.peek());
      real isocode, value;
      if (p == 0) whichcase(c.peek());
      if (p == 0 || !realword(l.word(c.k + 1), isocode) || !realword(l.word(c.k + 2), value))
        bombout("readscripts", "in batch, wrong name for isopleths" + isoplethfault(l, c.k), yourfault);
      b.isophase[i] = p;
      if (!wholein(isocode, -32767, 32767, b.isocode[i]))
        stop("in batch, isopleth code not a whole number from -32767 to 32767");
      b.isovalue[i] = value;
      c.k += 3;
    }
  }
  leftover(l, c.k);
  echobatch();
}

void kwfilter(line& l) {
  if (scr.nbatch == 0) {  // after "batch no"
    scr.filterbatch = 0;
    return;
  }
  scr.flittering = true;
  irrvector iv;
  int16 got;
  if (!integers(l, l.last, 1, iv, got)) stop("no flitter info");
  const int16 f = iv[1];
  // The next P-T point: the first of the next batch once this batch's points
  // are done and a later batch has been read.
  if (scr.filterbatch < 1) {
    scr.filterbatch = 1;
    scr.filterset = 1;
  } else if (scr.filterbatch < scr.nbatch && scr.filterbatch <= maxbatch &&
             scr.filterset >= batchrec[scr.filterbatch].npt) {
    ++scr.filterbatch;
    scr.filterset = 1;
  } else {
    ++scr.filterset;
  }
  if (scr.filterbatch != scr.nbatch) stop("filters not interleaved with batches");
  raisemark(listsused.batch, scr.nbatch);
  batchtype& b = batchrec[scr.nbatch];
  if (scr.filterset > b.npt) stop("too many filter sets");
  if (f > maxfilter) capacitystop(l, "filters at a P-T point", f, maxfilter);
  b.nfilter[scr.filterset] = f;
  // Three values per filter: a code and a low and a high end.
  for (int i = 1; i <= f; ++i) {
    rrvector v;
    if (!reals(l, l.last + 1 + 3 * (i - 1), 3, v, got)) stop("wrong flitter info" + notanumber(l, l.last + 1 + 3 * (i - 1), 3));
    filtertype& ft = b.filters[scr.filterset][i];
    if (!wholein(v[1], -32767, 32767, ft.code)) stop("in flitter, code not a whole number from -32767 to 32767");
    ft.lo = v[2];
    ft.hi = v[3];
    if (ft.code == 2) {
      ft.lo += kelvin;
      ft.hi += kelvin;
    }
  }
  leftover(l, l.last + 2 + 3 * std::max<int>(f, 0));
}

void kwbatchxyzguess(line& l) {
  if (l.after() < 1) stop("in bxyzguess, not enough info in a line (1)");
  if (l.word(l.last + 1) == "startblock") {
    scr.nbxyzguess = static_cast<int16>(scr.nbxyzguess < 0 ? 1 : scr.nbxyzguess + 1);
    if (scr.nbxyzguess > maxbatch) capacitystop(l, "batchxyzguess blocks", scr.nbxyzguess, maxbatch);
    raisemark(listsused.bxyzguess, scr.nbxyzguess);
    bxyzguess[scr.nbxyzguess].n = 0;
    bxyzguess[scr.nbxyzguess].nzero = 0;
    return;
  }
  if (l.after() < 2) stop("in bxyzguess, not enough info in a line (2)");
  // A guess before the first block has no block to go to.
  if (scr.nbxyzguess < 1) {
    l.fail = bunginfo;
    return;
  }
  bxyzguesstype& g = bxyzguess[scr.nbxyzguess];
  if (g.n >= maxbguess) capacitystop(l, "guesses in a batchxyzguess block", g.n + 1, maxbguess);
  real val;
  if (!realword(l.word(l.last + 2), val)) stop("in bxyzguess, no guess: " + nonumber(l, l.last + 1, 1));
  ++g.n;
  g.name[g.n] = l.word(l.last + 1);
  g.val[g.n] = val;
  g.lo[g.n] = 0;
  g.hi[g.n] = 1;
  if (val == 0) ++g.nzero;
  if (l.after() >= 5 && l.word(l.last + 3) == "range") {
    real lo, hi;
    if (!realword(l.word(l.last + 4), lo) || !realword(l.word(l.last + 5), hi))
      stop("in bxyzguess, range info fubar: " + nonumber(l, l.last + 3, 2));
    g.lo[g.n] = lo;
    g.hi[g.n] = hi;
  }
}

namespace {

// Batch numbers after word `start` of a batchreq or batchswitch line.
int batchnumbers(line& l, int start, irrvector& iv, std::string_view none, std::string_view range) {
  int16 got;
  if (!integers(l, start, -1, iv, got)) {
    if (none.empty()) return 0;
    stop(none);
  }
  for (int i = 1; i <= got; ++i)
    if (iv[i] < 1 || iv[i] > scr.nbatch) stop(range);
  // Numbers beyond the 40 that a line hands over are ignored.
  if (numberrun(l, start, true) > got) l.fail = bunginfo;
  return got;
}

// A request line holds one place per batch: a line past the batches is
// named, and not used; the lines that fit are kept.
bool linepast(line& l, int lines) {
  if (scr.nbatch < 1 || lines <= scr.nbatch) return false;
  l.fail = bunginfo;
  l.why.push_back(l.text() + " : not used, " + wholestring(lines) + " lines for " + wholestring(scr.nbatch) +
                  (scr.nbatch == 1 ? " batch" : " batches") + " (" + l.place + ")");
  return true;
}

// Whether a request for any of batches iv[1..m] is implied by one held:
// some request whose batches are all among them.
bool implied(const irrvector& iv, int m) {
  for (int r = 1; r <= scr.nbatchreq; ++r) {
    bool within = true;
    for (int i = 1; i <= batchreqrec[r].n && within; ++i) {
      bool named = false;
      for (int j = 1; j <= m && !named; ++j) named = iv[j] == batchreqrec[r].b[i];
      within = named;
    }
    if (within) return true;
  }
  return false;
}

}  // namespace

void kwbatchreq(line& l) {
  static int lines = 0;  // request lines read
  if (scr.nbatchreq < 0) lines = 0;
  if (l.n < 2) {
    if (scr.nbatchreq != 0) stop("in batchreq, not enough info in a line");
    return;
  }
  irrvector iv;
  if (l.word(2) == "all" && l.word(3) == "except") {
    int m = batchnumbers(l, 3, iv, "batchreq not given an index", "batchreq not in range");
    if (linepast(l, ++lines)) return;
    int16 k = 0;
    for (int b = 1; b <= scr.nbatch; ++b) {
      bool named = false;
      for (int i = 1; i <= m; ++i) named = named || iv[i] == b;
      if (!named) {
        ++k;
        raisemark(listsused.batchreq, k);
        batchreqrec[k].n = 1;
        batchreqrec[k].b[1] = static_cast<int16>(b);
      }
    }
    scr.nbatchreq = k;
  } else if (l.word(2) == "all") {
    if (linepast(l, ++lines)) return;
    scr.nbatchreq = scr.nbatch;
    raisemark(listsused.batchreq, scr.nbatch);
    for (int b = 1; b <= scr.nbatch; ++b) {
      batchreqrec[b].n = 1;
      batchreqrec[b].b[1] = static_cast<int16>(b);
    }
  } else {
    int m = batchnumbers(l, 1, iv, "batchreq not given an index", "batchreq not in range");
    if (linepast(l, ++lines)) return;
    const int k = scr.nbatchreq < 0 ? 1 : scr.nbatchreq + 1;
    // After an "all" line the requests can fill the table with fewer
    // lines than batches: a request they imply adds nothing.
    if (k > scr.nbatch) {
      if (implied(iv, m)) return;
      l.fail = bunginfo;
      l.why.push_back(l.text() + " : not used, " + wholestring(scr.nbatchreq) + " requests already for " +
                      wholestring(scr.nbatch) + (scr.nbatch == 1 ? " batch" : " batches") + " (" + l.place + ")");
      return;
    }
    scr.nbatchreq = static_cast<int16>(k);
    raisemark(listsused.batchreq, k);
    batchreqrec[k].n = static_cast<int16>(m);
    for (int i = 1; i <= m; ++i) batchreqrec[k].b[i] = iv[i];
  }
}

void kwbatchswitch(line& l) {
  irrvector iv;
  const int top = scr.nbatch < 0 ? 0 : (scr.nbatch > maxbatch ? maxbatch : scr.nbatch);
  if (l.word(2) == "all" && l.word(3) == "except") {
    int m = batchnumbers(l, 3, iv, "", "batchswitch not in range");
    for (int b = 1; b <= top; ++b) batchon[b] = true;
    for (int i = 1; i <= m; ++i) batchon[iv[i]] = false;
    scr.nbatchswitch = static_cast<int16>(scr.nbatch - m);
  } else if (l.word(2) == "all") {
    for (int b = 1; b <= top; ++b) batchon[b] = true;
    scr.nbatchswitch = scr.nbatch;
  } else {
    int m = batchnumbers(l, 1, iv, "", "batchswitch not in range");
    for (int b = 1; b <= top; ++b) batchon[b] = false;
    for (int i = 1; i <= m; ++i) batchon[iv[i]] = true;
    scr.nbatchswitch = static_cast<int16>(m);
  }
  if (scr.nbatchswitch > scr.nbatch) scr.nbatchswitch = 0;
}

void kwbatchbulk(line& l) {
  if (l.flag != no) {
    const bool first = scr.nbatchbulk == 0;
    rrvector v;
    int16 got;
    const int count = first ? -2 : scr.nbatchbulkox;
    if (!reals(l, l.last, count, v, got)) stop("wrong batchbulk info: " + nonumber(l, l.last, count));
    if (scr.nbatchbulk >= maxbatchbulk) {
      l.fail = bunginfo;
    } else {
      if (got > maxbulkox) {
        l.fail = bunginfo;
        got = maxbulkox;
      }
      if (first) scr.nbatchbulkox = got;
      ++scr.nbatchbulk;
      real sum = 0;
      for (int i = 1; i <= got; ++i) sum += v[i];
      if (sum <= 0) {
        scr.nbatchbulk = 0;  // a bad composition drops them all
      } else {
        for (int i = 1; i <= got; ++i) batchbulkcomp[scr.nbatchbulk][i] = 100 * v[i] / sum;
      }
    }
  }
  if (scr.nbatchbulk == 0) conwrite(" bulk composition is bad\n");
}

namespace {

// The rbi lines give the rock of a path one phase at a time, in the order of
// batch 1's phases: fewer phases than batch 1 holds leave a phase of the
// rock without its proportion and composition.
void rbicoversbatch1() {
  if (scr.rbi != yes || scr.nrbiprop < 1) return;
  const int given = scr.nrbiprop + (scr.rbiextracted ? 1 : 0);
  int held = 0;
  std::string names;
  for (int k = 1; k <= scr.nwhichwritten; ++k)
    if (batchrec[1].in[k]) {
      ++held;
      names += (held > 1 ? " " : "") + std::string(whichname[k].view());
    }
  if (given >= held) return;
  bombout("read scripts",
          "the rbi lines give " + wholestring(given) + " phases, batch 1 holds " + wholestring(held) + " (" + names +
              "): one proportion and one composition line for each, in that order",
          yourfault);
}

}  // namespace

void batchrules() {
  // Batch lines of a path without a fract line to run it: none runs.
  if (scr.fractbatches && scr.fractionation != yes) {
    const std::string why = scr.fractrefused         ? "failed"
                            : scr.fractswitch == no ? "says no (fract yes runs a path)"
                                                    : "says ask (fract yes runs a path)";
    bombout("read scripts", "batch lines of a fractionation path, but the fract line " + why, yourfault);
  }
  if (scr.nbatch < 1) {
    // Without batch lines the calculation is batch 1, whose record the run fills.
    scr.nbatch = 1;
    raisemark(listsused.batch, 1);
  } else if (scr.fractionation == yes) {
    rbicoversbatch1();
    scr.pseudosection = yes;
    defaultwindows();
  } else {
    if (scr.ninexcess > 0 || scr.ninexcess0 > 0)
      bombout("read scripts", "sorry! in-excess phases not allowed with mcpg", yourfault);
    if (scr.nmccorr < 0) scr.nmccorr = 0;
    if (scr.nmcrange < 0) scr.nmcrange = 0;
    if (scr.nmcfunc < 0) scr.nmcfunc = 0;
    scr.pseudosection = no;
    scr.usebulk = no;
    scr.setproject = no;
    defaultwindows();
    if (scr.mcdebug == yes) {
      scr.infolevel = 1;
      scr.mcitmax = 5;
      nmcwant = 3;
    }
    if (scr.infolevel == 0) scr.printxyz = no;
    prefs.strictsyntax = true;
    scr.plotixout = no;
    scr.smath = no;
    conwrite("\n");
  }

  // Selection of the batches switched on.
  if (scr.nbatchswitch < 1) {
    scr.nbatchswitch = scr.nbatch;
    for (int b = 1; b <= scr.nbatch; ++b) batchon[b] = true;
  }
  if (scr.nbatchswitch == scr.nbatch) {
    for (int b = 1; b <= scr.nbatch; ++b) batchorder[b] = static_cast<int16>(b);
  } else {
    int k = 0;
    for (int b = 1; b <= scr.nbatch; ++b)
      if (batchon[b]) {
        ++k;
        batchorder[k] = static_cast<int16>(b);
        if (k != b) batchrec[k] = batchrec[b];
      }
    scr.nbatch = static_cast<int16>(k);
  }

  // Requests: batch numbers become positions among the batches kept.
  if (scr.nbatchreq < 0) scr.nbatchreq = 0;
  int kept = 0;
  for (int r = 1; r <= scr.nbatchreq; ++r) {
    batchreqtype req = batchreqrec[r];
    int m = 0;
    for (int i = 1; i <= req.n; ++i)
      for (int k = 1; k <= scr.nbatch; ++k)
        if (batchorder[k] == req.b[i]) {
          req.b[++m] = static_cast<int16>(k);
          break;
        }
    req.n = static_cast<int16>(m);
    if (m > 0) batchreqrec[++kept] = req;
  }
  scr.nbatchreq = static_cast<int16>(kept);
  if (kept > 0) {
    std::string s = "caring batches\n";
    for (int r = 1; r <= kept; ++r) {
      for (int i = 1; i <= batchreqrec[r].n; ++i) s += wholew(batchreqrec[r].b[i], 3);
      s += "\n";
    }
    conwrite(s + "\n");
  }
  if (scr.nbatch > 1)
    conwrite("no of batches = " + wholew(scr.nbatch, 2) + "; no of filters = " + wholew(scr.filterbatch, 2) +
             "; no of mc =" + wholew(scr.nmc, 2) + "; infolevel = " + wholew(scr.infolevel, 2) + "\n");
}

}  // namespace pg::script
