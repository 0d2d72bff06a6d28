// Printers of the a-x models: the long listing (initial tables) and the
// compact summary (console, main output, log).
#include <cmath>

#include "common/io.hpp"
#include "thermo/ax.hpp"
#include "thermo/expr.hpp"

namespace pg {

namespace {

// Each helper appends to the shared buffer line1, which every printer below resets before a row
// and hands to putstr once the row is built.
void A(std::string_view text, int width) { addtoline(text, width, line1); }
void Rfix(int d, int width, real x) { addrealtoline(d, true, width, line1, x); }
void Rflt(int d, int width, real x) { addrealtoline(d, false, width, line1, x); }
void W(real x) { addwholetoline(0, line1, x); }

// " + " or " - " by the sign, then |x| with d decimals and the unit letter.
void signedterm(real x, int d, const char* unit) {
  // Callers pass only values whose size is above their print threshold, so the sign is not tested
  // at zero.
  A(x > 0 ? " + " : " - ", 0);
  Rfix(d, 0, std::fabs(x));
  A(unit, 0);
}

// The constituents of a made end-member: "c1/div name1 + c2/div name2".
void makeline(int16 nmk, int16 mkdiv, const depemstype& mkname, const depemitype& mkcoef) {
  // Each constituent is printed as its whole coefficient, "/mkdiv" only when the divisor exceeds
  // 1, then its name; e.g. coefficients 1 and 2 over 3 give "1/3 a + 2/3 b".
  for (int k = 1; k <= nmk; ++k) {
    if (k > 1) A(" + ", 0);
    W(mkcoef[k]);
    if (mkdiv > 1) {
      A("/", 0);
      W(mkdiv);
    }
    A(" ", 0);
    A(mkname[k].view(), 0);
  }
}

}  // namespace

// Writes the long listing of one phase: guesses, site fractions, proportions, activity
// expressions, interaction terms, van Laar sizes, made end-members and DQF increments, each
// section under its own heading.
void printaxmodel(int16 phase) {
  const ptype1& ph = prec1[phase];
  // The output mask depends on the mode: mic in a refit calculation, mit otherwise.
  const bitset m = cmode == refitcalc ? mic : mit;
  const std::string dashes(38, '-');
  putstr(1, dashes, 1, m);
  putstr(0, ph.name.view(), 1, m);
  // A phase with one end-member has no a-x model to show, so the listing stops after its name.
  if (ph.nend == 1) {
    putstr(1, " single end-member phase: " + ph.em[1].name, 1, m);
    putstr(0, "", 1, m);
    return;
  }
  putstr(1, " starting guesses", 1, m);
  for (int v = 1; v <= ph.nvar; ++v) {
    const varrec& x = ph.vars[v];
    line1 = "  ";
    A(x.name.view(), 6);
    A(" = ", 0);
    Rflt(4, 10, x.val);
    // The range is printed only when a variable's bounds differ from the default 0 to 1.
    if (x.lo != 0 || x.hi != 1) {
      A("    range ", 0);
      Rflt(3, 7, x.lo);
      Rflt(3, 7, x.hi);
    }
    putstr(0, line1, 1, m);
  }

  putstr(1, " site fractions", 1, m);
  for (int s = 1; s <= ph.nsf; ++s) printterm(ph.sf[s], ph.sfname[s].view(), phase, m);

  putstr(1, " proportions", 1, m);
  for (int e = 1; e <= ph.nend; ++e) printterm(ph.p[e], ph.em[e].name.view(), phase, m);

  putstr(1, ph.axmodel == ideal ? " activities" : " ideal mixing activities", 1, m);
  for (int e = 1; e <= ph.nend; ++e) {
    const emrec& em = ph.em[e];
    line1 = "  ";
    A(em.name.view(), 4);
    A(" = ", 0);
    const real factor = em.tmfconst;
    // The constant of the activity product is shown in the shortest form that fits: nothing for 1,
    // a whole number when within 0.0001 of one (2.00003 prints as 2), p/q when flagged rational,
    // else three decimals.
    if (factor == 1) {
      A(" ", 0);
    } else if (std::fabs(factor - roundtolong(factor)) < 0.0001L) {
      W(roundtolong(factor));
    } else if (em.tmfrational) {
      int32 p, q;
      real2rational(factor, p, q);
      W(p);
      A("/", 0);
      W(q);
    } else {
      Rfix(3, 0, factor);
    }
    for (int k = 1; k <= em.ntmf; ++k) {
      const tmffactor& f = em.tmf[k];
      A(" ", 0);
      A(ph.sfname[f.sf].view(), 0);
      // A site fraction's power is omitted at 1, written "^2" for a whole power and "^(1/2)" for a
      // fraction.
      if (f.num != 1 || f.den != 1) {
        A("^", 0);
        if (f.den != 1) {
          A("(", 0);
          W(f.num);
          A("/", 0);
          W(f.den);
          A(")", 0);
        } else {
          W(f.num);
        }
      }
    }
    putstr(0, line1, 1, m);
  }

  if (ph.axmodel == symmetric) putstr(1, " non-ideality by symmetric formalism", 1, m);
  if (ph.axmodel == vanlaar) putstr(1, " non-ideality by van laar", 1, m);
  // Symmetric and van Laar models both list W terms; T and P coefficients below 1e-6 and 1e-4 are
  // left out, giving rows like "W(a,b) = 26.0 - 0.010T".
  if (ph.axmodel != ideal) {
    for (int g = 1; g <= ph.ngterm; ++g) {
      const wterm& t = ph.gterm[g];
      line1 = "  W(";
      A(ph.em[t.i].name.view(), 0);
      A(",", 0);
      A(ph.em[t.j].name.view(), 0);
      A(") = ", 0);
      Rfix(1, 0, ph.wa[t.w]);
      if (std::fabs(ph.wb[t.w]) > 0.000001L) signedterm(ph.wb[t.w], 3, "T");
      if (std::fabs(ph.wc[t.w]) > 0.0001L) signedterm(ph.wc[t.w], 2, "P");
      putstr(0, line1, 1, m);
    }
  }
  if (ph.axmodel == vanlaar) {
    for (int e = 1; e <= ph.nend; ++e) {
      line1 = "  v(";
      A(ph.em[e].name.view(), 0);
      A(") = ", 0);
      Rfix(2, 0, ph.va[e]);
      if (std::fabs(ph.vb[e]) > 0.00001L) signedterm(ph.vb[e], 4, "T");
      if (std::fabs(ph.vc[e]) > 0.001L) signedterm(ph.vc[e], 3, "P");
      putstr(0, line1, 1, m);
    }
  }

  // A first scan sets the flags so that the made end-member and DQF headings appear only when at
  // least one end-member has something to list.
  bool anymade = false, anydqf = false;
  for (int e = 1; e <= ph.nend; ++e) {
    const emrec& em = ph.em[e];
    anymade = anymade || em.nmk > 0;
    anydqf = anydqf || em.dqfa != 0 || em.dqfb != 0 || em.dqfc != 0;
  }
  if (anymade) {
    putstr(1, " dependent (\"make\") end-members", 1, m);
    for (int e = 1; e <= ph.nend; ++e) {
      const emrec& em = ph.em[e];
      if (em.nmk <= 0) continue;
      line1 = "  ";
      A(em.name.view(), 0);
      A(" = ", 0);
      makeline(em.nmk, em.mkdiv, em.mkname, em.mkcoef);
      putstr(0, line1, 1, m);
    }
  }
  if (anydqf) {
    putstr(1, " DQF increments", 1, m);
    for (int e = 1; e <= ph.nend; ++e) {
      const emrec& em = ph.em[e];
      if (em.dqfa == 0 && em.dqfb == 0 && em.dqfc == 0) continue;
      line1 = "  ";
      A(em.name.view(), 0);
      A(" = ", 0);
      Rfix(2, 0, em.dqfa);
      if (std::fabs(em.dqfb) > 0.000001L) signedterm(em.dqfb, 3, "T");
      if (std::fabs(em.dqfc) > 0.0001L) signedterm(em.dqfc, 2, "P");
      putstr(0, line1, 1, m);
    }
  }
  putstr(0, "", 1, m);
}

// Writes the compact table of one phase to console, main output and log, whatever the calculation
// mode.
void printaxsummary(int16 phase) {
  const ptype1& ph = prec1[phase];
  const bitset m = mconsole | mout | mlog;
  line1 = ph.name.str();
  // Names shorter than 5 characters are padded to 5 before the dashes so the rules line up.
  A(" ", 5 - static_cast<int>(ph.name.size()));
  A(std::string(40, '-'), 0);
  putstr(0, line1, 1, m);
  if (ph.nend == 1) {
    putstr(0, "        just " + ph.em[1].name, 1, m);
    return;
  }
  line1 = "  var";
  for (int v = 1; v <= ph.nvar; ++v) A(ph.vars[v].name.view(), 10);
  putstr(0, line1, 1, m);
  line1 = "     ";
  for (int v = 1; v <= ph.nvar; ++v) Rflt(3, 10, ph.vars[v].val);
  putstr(0, line1, 1, m);

  if (ph.axmodel != ideal) {
    bool anyb = false, anyc = false;
    for (int g = 1; g <= ph.ngterm; ++g) {
      anyb = anyb || std::fabs(ph.wb[ph.gterm[g].w]) > 0.000001L;
      anyc = anyc || std::fabs(ph.wc[ph.gterm[g].w]) > 0.0001L;
    }
    // W terms go in blocks of 15 columns of width 10; e.g. 20 terms give blocks 1..15 and 16..20,
    // and 0 terms give no block.
    const int nblocks = (ph.ngterm + 14) / 15;
    for (int b = 1; b <= nblocks; ++b) {
      const int g0 = (b - 1) * 15 + 1, g1 = std::min<int>(b * 15, ph.ngterm);
      line1 = b == 1 ? "  W  " : "     ";
      for (int g = g0; g <= g1; ++g) {
        const wterm& t = ph.gterm[g];
        A(ph.em[t.i].name + "-" + ph.em[t.j].name, 10);
      }
      putstr(0, line1, 1, m);
      line1 = "     ";
      for (int g = g0; g <= g1; ++g) Rfix(3, 10, ph.wa[ph.gterm[g].w]);
      putstr(0, line1, 1, m);
      // The T and P rows appear only when some term has such a coefficient; within them a
      // negligible value prints as a blank cell so the columns stay aligned.
      if (anyb) {
        line1 = "     ";
        for (int g = g0; g <= g1; ++g) {
          const real b2 = ph.wb[ph.gterm[g].w];
          if (std::fabs(b2) < 0.000001L)
            A("", 10);
          else
            Rfix(3, 10, b2);
        }
        putstr(0, line1, 1, m);
      }
      if (anyc) {
        line1 = "     ";
        for (int g = g0; g <= g1; ++g) {
          const real c2 = ph.wc[ph.gterm[g].w];
          if (std::fabs(c2) < 0.0001L)
            A("", 10);
          else
            Rfix(2, 10, c2);
        }
        putstr(0, line1, 1, m);
      }
    }
  }

  // In the van Laar case a row of sizes follows, one 10-wide column per end-member.
  if (ph.axmodel == vanlaar) {
    line1 = "  ";
    for (int e = 1; e <= ph.nend; ++e) A("a(" + ph.em[e].name + ")", 10);
    putstr(0, line1, 1, m);
    line1 = "  ";
    for (int e = 1; e <= ph.nend; ++e) Rfix(2, 10, ph.va[e]);
    putstr(0, line1, 1, m);
  }

  // dqfmc[1..3] flag which of H, S and V (tdv[1..3]) an end-member has; only flagged end-members
  // get a column.
  bool anyflag = false, anyb = false, anyc = false;
  for (int e = 1; e <= ph.nend; ++e) {
    const emrec& em = ph.em[e];
    anyflag = anyflag || em.dqfmc[1] || em.dqfmc[2] || em.dqfmc[3];
    anyb = anyb || em.dqfmc[2];
    anyc = anyc || em.dqfmc[3];
  }
  // With no flag set there is no H, S or V table to print.
  if (!anyflag) return;
  auto flagged = [&](int e) {
    const emrec& em = ph.em[e];
    return em.dqfmc[1] || em.dqfmc[2] || em.dqfmc[3];
  };
  line1 = "     ";
  for (int e = 1; e <= ph.nend; ++e)
    if (flagged(e)) A(ph.em[e].name.view(), 10);
  A("      ", 0);
  bool first = true;
  // The definitions of all made end-members, flagged or not, follow the column names on the same
  // line, separated by ";  ".
  for (int e = 1; e <= ph.nend; ++e) {
    const emrec& em = ph.em[e];
    if (em.nmk <= 0) continue;
    if (!first) A(";  ", 0);
    first = false;
    A(em.name.view(), 0);
    A(" = ", 0);
    makeline(em.nmk, em.mkdiv, em.mkname, em.mkcoef);
  }
  putstr(0, line1, 1, m);
  line1 = "  H  ";
  for (int e = 1; e <= ph.nend; ++e)
    if (flagged(e)) Rfix(2, 10, ph.em[e].tdv[1]);
  putstr(0, line1, 1, m);
  if (anyb) {
    line1 = "  S  ";
    for (int e = 1; e <= ph.nend; ++e) {
      if (!flagged(e)) continue;
      // An unflagged S or V of a flagged end-member prints as a blank cell so the values stay
      // under their names.
      if (ph.em[e].dqfmc[2])
        Rfix(4, 10, ph.em[e].tdv[2]);
      else
        A("", 10);
    }
    putstr(0, line1, 1, m);
  }
  if (anyc) {
    line1 = "  V  ";
    for (int e = 1; e <= ph.nend; ++e) {
      if (!flagged(e)) continue;
      if (ph.em[e].dqfmc[3])
        Rfix(4, 10, ph.em[e].tdv[3]);
      else
        A("", 10);
    }
    putstr(0, line1, 1, m);
  }
}

}  // namespace pg
