// The writers of a phase-diagram run: the heading of each assemblage, the
// result table of a solved point (split into blocks of columns on a narrow
// page) with its site fractions and restart lines, and the line of codes of
// failed points.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/variables.hpp"
#include "equilibria/equilibria.hpp"
#include "reactions/reactions.hpp"
#include "thermo/ax.hpp"
#include "thermo/expr.hpp"
#include "thermo/phaserec.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

// Sends a line to the console, the output file and the log together; resultmask narrows it to the
// log alone.
constexpr bitset m13 = mconsole | mout | mlog;
constexpr char degree = static_cast<char>(0xA1);

// In a Gibbs-minimisation run at infolevel 0, results go only to the log. Otherwise they go to all
// three streams.
bitset resultmask() { return calcset.dogminflag == yes && calcset.infolevel == 0 ? mlog : m13; }

// Phase numbers 1..nss index the solution records in prec1. Higher numbers are pure phases, offset
// by nss into prec0: with nss = 5, phase 7 is prec0[2].
const sstring& phasename(int p) { return p <= nss ? prec1[p].name : prec0[p - nss].name; }

// The phases in excess of the assemblage, as the heading lists them.
void excesslist(const bemvector& phases, bool listed, std::string& line) {
  // When no phase was listed before the excess group, the group is set off with " - (" instead of
  // " (".
  line += listed ? " (" : " - (";
  bool first = true, fluid = false;
  for (int p = 1; p <= nph; ++p) {
    if (!phases[p] || !phexcess[p]) continue;
    const int pure = p - nss;
    // The last nmu pure phases stand for set chemical potentials and print as mu(name). With npure
    // = 10 and nmu = 2, pure phases 9 and 10 map to muname[1] and muname[2].
    if (p > nss && pure > npure - nmu) {
      line += (first ? "mu(" : ", mu(") + muname[pure - npure + nmu] + ")";
      first = false;
      continue;
    }
    const sstring& name = phasename(p);
    // H2O and CO2 in excess collapse into the one word "fluid". It is written once however many of
    // them are present, and not at all when the fluid type is absent.
    if (p > nss && (name == "H2O" || name == "CO2")) {
      if (fluid || fluidtype == absent) continue;
      fluid = true;
      if (!first) addtoline(",", -2, line);
      line += "fluid";
      first = false;
      continue;
    }
    if (!first) addtoline(",", -2, line);
    line += name.str();
    first = false;
  }
  addtoline(")", -2, line);
}

// ---- column blocks of the result table ----------------------------------------------------------
struct blocks {
  // Count of blocks. Blocks are numbered from 1, so index 0 of first and last is never written.
  int n = 0;
  // first[i]..last[i] is the inclusive range of unknown columns (end-member columns in a refit)
  // printed in block i.
  int first[maxeq + maxem + 2]{}, last[maxeq + maxem + 2]{};
  void add(int f, int l) {
    ++n;
    first[n] = f;
    last[n] = l;
  }
};

// For each same-coding set with at least one item, gathers the phases of that set present in the
// assemblage. Groups are numbered from 1, and a group can end with zero members when none of its
// phases is present. Returns the number of groups.
int samecodinggroups(const bemvector& phases, int16 members[][maxsamecodeitem + 1], int16* nmembers) {
  int ngroups = 0;
  for (int s = 1; s <= scr.nsamecoding; ++s) {
    if (nsamecodeitem[s] < 1) continue;
    ++ngroups;
    nmembers[ngroups] = 0;
    for (int j = 1; j <= nsamecodeitem[s]; ++j) {
      const int16 p = samecodeidx[s][j];
      if (p > 0 && phases[p]) members[ngroups][++nmembers[ngroups]] = p;
    }
  }
  return ngroups;
}

blocks columnblocks(const bemvector& phases, bool& wide) {
  // Being static, the table persists between calls; only the entries samecodinggroups writes in
  // this call are read.
  static int16 members[maxsamecode + 1][maxsamecodeitem + 1];
  int16 nmembers[maxsamecode + 1] = {};
  const int ngroups = samecodinggroups(phases, members, nmembers);
  const bool refit = scr.refitflag == yes;
  const int N = refit ? rl.nem : eqtab.nx;
  // The table is split when a row of 10-character columns plus two would exceed the page width,
  // or, outside a refit, whenever there is more than one same-coding group. With pagewidth 80,
  // nlna 1 and nx 7 the row needs 82 characters, so it is split.
  wide = refit ? 10 * rl.nem + 2 > prefs.pagewidth
               : ngroups > 1 || 10 * (nlna + eqtab.nx) + 2 > prefs.pagewidth;
  blocks b;
  // Outside a refit, unknowns 1 and 2 are P and T, which the lead columns of block 1 print, so
  // value columns begin at 3.
  const int start = refit ? 1 : 3;
  if (!wide) {
    b.add(start, N);
    return b;
  }
  int next = start;
  for (int g = 1; g <= ngroups; ++g)
    for (int m = 1; m <= nmembers[g]; ++m) {
      const ptype1& ph = prec1[members[g][m]];
      const int size = refit ? ph.nend : ph.nvar;
      // One block per present phase of each group, sized by its variables (by its end-members in a
      // refit), packed one after another from start.
      b.add(next, next + size - 1);
      next += size;
    }
  // At least one column in a block, however many activity columns lead it.
  int k = (prefs.pagewidth - 20 - 10 * nlna) / 10;
  if (k < 1) k = 1;
  // L is the last column the phase blocks took, or start - 1 if there were none. Whole blocks of k
  // follow it, and the next statement takes the rest. With N = 12, L = 4 and k = 5, this gives one
  // block 5..9, then 10..12.
  const int L = b.n > 0 ? b.last[b.n] : start - 1;
  for (int i = 1; i <= (N - L) / k; ++i) {
    b.add(next, next + k - 1);
    next += k;
  }
  // This also makes the only block when neither phase blocks nor full blocks of k were made.
  if (b.n == 0 || b.last[b.n] < N) b.add(next, N);
  return b;
}

// The label follows the activity setting: a with seta, log a with setloga, ln a otherwise.
std::string activitylabel(int k) {
  if (scr.seta == yes) return "a(" + lnalabel[k] + ")";
  if (scr.setloga == yes) return "log a(" + lnalabel[k] + ")";
  return "ln a(" + lnalabel[k] + ")";
}

void heading(int block, const blocks& b, bitset m) {
  // A singular Jacobian puts '#' at the front of the first value row, so the heading and the other
  // rows get one leading space to stay aligned.
  std::string line = eqtab.jacsingular ? " " : "";
  // Only block 1 carries P, T and the activity columns. Later blocks are indented by 18 spaces,
  // the 8 + 10 width of the P and T columns.
  if (block == 1) {
    addtoline("P(kbar)", 8, line);
    addtoline(std::string("T(") + degree + "C)", 10, line);
    for (int k = 1; k <= nlna; ++k) addtoline(activitylabel(k), 10, line);
  } else {
    line += std::string(18, ' ');
  }
  // In a refit, columns are headed by end-member names. Otherwise they are headed by unknown names
  // cut to 9 characters for the 10-wide columns.
  for (int c = b.first[block]; c <= b.last[block]; ++c) {
    if (scr.refitflag == yes)
      addtoline(rl.emname[c], 10, line);
    else
      addtoline(eqtab.xname[c].view().substr(0, 9), 10, line);
  }
  putstr(0, line, 1, m);
}

void valuerow(int block, const blocks& b, real P, real T, bitset m) {
  std::string line;
  if (eqtab.jacsingular) line = block == 1 ? "#" : " ";
  if (block == 1) {
    addrealtoline(4, true, 8, line, P);
    // T is held in kelvin and printed in degrees Celsius.
    addrealtoline(3, true, 10, line, T - kelvin);
    // Only seta exponentiates the stored lnaval; every other setting prints the stored value as it
    // is.
    for (int k = 1; k <= nlna; ++k) {
      if (scr.seta == yes)
        addrealtoline(3, true, 10, line, std::exp(lnaval[k]));
      else
        addrealtoline(4, true, 10, line, lnaval[k]);
    }
  } else {
    line += std::string(18, ' ');
  }
  // Free unknowns print with xdigits decimals. Fixed ones print with the decimals ndecimals finds
  // for their value, at most 6.
  for (int c = b.first[block]; c <= b.last[block]; ++c) {
    if (scr.refitflag == yes) {
      addrealtoline(3, false, 10, line, rl.act[c]);
    } else if (eqtab.xfree[c]) {
      addrealtoline(xdigits, false, 10, line, eqtab.xvec[c]);
    } else {
      int16 d = ndecimals(true, 0, eqtab.xvec[c]);
      if (d > 6) d = 6;
      addrealtoline(d, true, 10, line, eqtab.xvec[c]);
    }
  }
  putstr(0, line, 1, m);
}

// The site fractions of each solution phase, in the log.
void sitefractionlines() {
  putstr(0, "", 1, mlog);
  // For each k with emin set, writes two rows: the phase's site-fraction names, then their values.
  // calcterm works each value out from the solved unknowns, with emxbase[k] as the base.
  for (int k = 1; k <= rl.nem; ++k) {
    if (!eqtab.emin[k]) continue;
    const ptype1& ph = prec1[eqtab.emphase[k]];
    std::string line;
    addtoline(ph.name, -6, line);
    for (int s = 1; s <= ph.nsf; ++s) addtoline(ph.sfname[s], 10, line);
    putstr(0, line, 1, mlog);
    line = "      ";
    for (int s = 1; s <= ph.nsf; ++s) addrealtoline(4, false, 10, line, calcterm(ph.sf[s], eqtab.xvec, eqtab.emxbase[k]));
    putstr(0, line, 1, mlog);
  }
}

// The uncertainty of each solved unknown of the block, under the value it
// belongs to in the same columns, "sd" in the blank start of the row.
void sdrow(int block, const blocks& b, bitset m) {
  const eqtables& q = eqtab;
  std::string line = eqtab.jacsingular ? " " : "";
  if (block == 1) {
    // P and T get an sd only when they are free unknowns. Otherwise a blank of the same width
    // keeps the columns under their values.
    if (q.xfree[1])
      addsdtoline(1, true, 8, line, xsd[1]);
    else
      addtoline(" ", 8, line);
    if (q.xfree[2])
      addsdtoline(0, true, 10, line, xsd[2]);
    else
      addtoline(" ", 10, line);
    // The activity columns have no sd and are padded with spaces.
    line += std::string(static_cast<std::size_t>(10 * nlna), ' ');
  } else {
    line += std::string(18, ' ');
  }
  for (int c = b.first[block]; c <= b.last[block]; ++c) {
    if (q.xfree[c])
      addsdtoline(3, false, 10, line, xsd[c]);
    else
      addtoline(" ", 10, line);
  }
  // When the row starts with two blanks, as every later block does, "sd" overwrites them.
  // Otherwise "sd " is put in front.
  if (line.compare(0, 2, "  ") == 0)
    line.replace(0, 2, "sd");
  else
    line = "sd " + line;
  putstr(0, line, 1, m);
}

// The first liquid of the assemblage ("liq..."), as mol% and wt% of the
// species of the convliq rows.
void convertliquid(pointstate& pt) {
  const eqtables& q = eqtab;
  // Nothing is converted when convliq is off, when there are no solution phases, or when the
  // number of convliq columns differs from the number of components.
  if (scr.convliq == no || nss <= 0 || scr.nconvliqcol != rl.ncomp) return;
  for (int k = 1; k <= rl.nem; ++k) {
    if (!q.emin[k]) continue;
    const int16 p = q.emphase[k];
    // Only the first present phase whose name starts with "liq" is converted; the return ends the
    // search after it.
    if (prec1[p].name.view().substr(0, 3) != "liq") continue;
    real comp[maxcomp + 1];
    phasecomp(p, q.emxbase[k], q.xvec.data(), comp);
    // calcwt's result decides whether the point counts as converted. The mol% and wt% values land
    // in pt.liqspecies.
    pt.liqconverted = calcwt(comp, pt.liqspecies);
    return;
  }
}

// The names of the restart heading: with modes among the unknowns, the modes
// of the phases not in excess, the held modes that are exactly 0 and the
// position in a bulk range; otherwise the phases of the assemblage.
std::string restartnames(const bemvector& phases) {
  const eqtables& q = eqtab;
  std::string names;
  // With no modes among the unknowns, the names are just the present phases, separated by spaces.
  if (q.nmode == 0) {
    for (int p = 1; p <= nph; ++p)
      if (phases[p]) names += (names.empty() ? "" : " ") + phasename(p);
    return names;
  }
  for (int m = 1; m <= q.nmode; ++m)
    if (!phexcess0[modephasenumber(m)]) names += " " + q.xname[q.nx + m].str();
  bool first = true;
  for (int m = 1; m <= q.nmode; ++m) {
    const int i = q.nx + m;
    // A held mode whose value is exactly 0 is written as a condition, giving " with A = 0, B = 0"
    // for two such modes.
    if (q.xfree[i] || q.xvec[i] != 0) continue;
    names += (first ? " with " : ", ") + q.xname[i].str() + " = 0";
    first = false;
  }
  if (bulkx != 0) names += ", and x = " + realstring(4, true, bulkx);
  return names;
}

// Lines to paste into a script to start from this result; a Monte Carlo
// run's script takes them as a block of batch guesses.
void restartlines(real P, real T, const bemvector& phases, bool mcrun) {
  const eqtables& q = eqtab;
  const std::string rule = "% --------------------------------------------------------";
  putstr(1, rule, 1, mlog);
  // P is written to one decimal and T in whole degrees Celsius, the same values ptguess repeats
  // below.
  std::string line = "% at P = " + realstring(1, true, P) + ", T = " + wholestring(T - kelvin) + ", for: ";
  putstr(0, line + restartnames(phases), 1, mlog);
  putstr(0, rule, 1, mlog);
  if (mcrun)
    putstr(0, "batchxyzguess startblock", 1, mlog);
  else
    putstr(0, "ptguess " + realstring(1, true, P) + " " + wholestring(T - kelvin), 1, mlog);
  putstr(0, rule, 1, mlog);
  // Index in xvec of the first solution variable, after P and T. It advances only on kept
  // variables, which follow in that order.
  int next = 3;
  for (int k = 1; k <= rl.nem; ++k) {
    if (!q.emin[k]) continue;
    const ptype1& ph = prec1[q.emphase[k]];
    int kept = 0;
    // Walks every variable the phase had as read (nvar0), so a guess line is written even for
    // variables the calculation dropped. Kept variables are matched in order to vars through kept.
    for (int j = 1; j <= ph.nvar0; ++j) {
      line = mcrun ? "batchxyzguess " : "xyzguess ";
      addtoline(ph.varname0[j], -10, line);
      // a variable held on the face of a bulk without some component: the
      // guess of the whole phase, from which a later run makes the face again
      real guess = 0;
      if (!ph.varkept[j] && heldonface(q.emphase[k], static_cast<int16>(j), guess)) {
        addrealtoline(6, false, 12, line, guess);
        putstr(0, line, 1, mlog);
        continue;
      }
      // A dropped variable with no face guess is written as 0 and tagged "boiler".
      if (!ph.varkept[j]) {
        addtoline("0", 12, line);
        putstr(0, line + "  % boiler", 1, mlog);
        continue;
      }
      const varrec& v = ph.vars[++kept];
      addrealtoline(6, false, 12, line, q.xvec[next++]);
      // A range is written only when the bounds differ from 0 and 1. A lower bound of exactly 0 is
      // written literally as 0.000 in its 7-wide field.
      if (v.lo != 0 || v.hi != 1) {
        line += "  range";
        if (v.lo == 0)
          line += "  0.000";
        else
          addrealtoline(3, true, 7, line, v.lo);
        addrealtoline(3, true, 6, line, v.hi);
      }
      putstr(0, line, 1, mlog);
    }
  }
  putstr(0, rule, 1, mlog);
}

// The first line of an assemblage: with the batch number in a batch run,
// with the step and the bulk composition in a fractionation run.
void assemblagebanner(const pointstate& pt, bitset m) {
  // Outside fractionation, the banner carries the batch number taken from batchorder in a batch
  // run.
  if (scr.fractionation != yes) {
    if (scr.batch == yes)
      putstr(0, "<== " + wholestring(batchorder[ibatch]) + " ==============================================>", 1, m);
    else
      putstr(0, "<==================================================>", 1, m);
    return;
  }
  // Batches after the first in a fractionation step get only a short numbered separator. The first
  // batch gets the step banner, the bulk table in the log and a "<--1" separator.
  if (ibatch > 1) {
    putstr(0, "<--" + wholestring(ibatch) + "----------------------------------------------->", 1, m);
    return;
  }
  putstr(0, "<== step " + wholestring(pt.fractstep) + " =======================================>", 1, m);
  std::string line = "     ";
  // Only components in the bulk head the columns, matching the nbulk values of bulk1 below.
  for (int i = 1; i <= rl.ncomp; ++i)
    if (inbulk[i]) addtoline(rl.compname[i], 10, line);
  putstr(1, line, 1, mlog);
  line = "bulk ";
  for (int b = 1; b <= nbulk; ++b) addrealtoline(5, true, 10, line, bulk1[b]);
  putstr(0, line + "    step start", 1, mlog);
  putstr(1, "<--1----------------------------------------------->", 1, m);
}

}  // namespace

void printassemblagehead(const pointstate& pt) {
  const bitset m = resultmask();
  assemblagebanner(pt, m);
  // line1 is a shared buffer, rebuilt here for each assemblage.
  line1 = "phases : ";
  bool listed = false, absentphase = false;
  // Present phases not in excess are listed first, separated by spaces. absentphase records
  // whether any phase is missing from the assemblage.
  for (int p = 1; p <= nph; ++p) {
    if (!pt.phases[p]) absentphase = true;
    if (!pt.phases[p] || phexcess[p]) continue;
    if (listed) line1 += " ";
    line1 += phasename(p).str();
    listed = true;
  }
  if (nphexcess == 0)
    addtoline("", 2, line1);
  else
    excesslist(pt.phases, listed, line1);
  // Outside batches, absent phases that are not in excess follow as "or [a,b]". A minimisation
  // appends the assemblage count nassem.
  if (absentphase && scr.batch != yes) {
    std::string absentnames;
    for (int p = 1; p <= nph; ++p)
      if (!pt.phases[p] && !phexcess[p]) absentnames += (absentnames.empty() ? "" : ",") + phasename(p);
    line1 += "or [" + absentnames;
    addtoline("]", -2, line1);
    if (calcset.dogminflag == yes) line1 += " #" + wholestring(nassem);
  }
  putstr(0, line1, 1, m);
  if (rankdeficit > 0 && calcset.infolevel > 1) putstr(0, "composition matrix is rank deficient", 1, m);
  for (int l = 1; l <= scr.nnudge; ++l) {
    const nudgetype& nu = nudgerec[l];
    // A nudge of zero prints the base value unchanged; any other nudge prints both its amount and
    // the base.
    if (nu.amount == 0)
      putstr(0, "> " + nu.param + " not nudged (is " + realstring(3, true, nu.base) + ")", 1, m);
    else
      putstr(0, "> nudge " + nu.param + " by " + realstring(2, true, nu.amount) + " (was " +
                    realstring(2, true, nu.base) + ")",
             1, m);
  }
  if (calcset.infolevel != 0) printpxheader(pt.phases);
}

// Mode numbers up to nmodess hold solution phase numbers directly. Higher ones hold pure-phase
// numbers and are shifted by nss into the numbering phasename uses.
int modephasenumber(int m) {
  const eqtables& q = eqtab;
  return m <= q.nmodess ? q.modephase[m] : nss + q.modephase[m];
}

void printresult(real P, real T, pointstate& pt, bool mcrun) {
  const bitset m = resultmask();
  if (scr.fractionation != yes && (pt.fullinfo || pt.pseudoflag)) putstr(0, std::string(68, '-'), 1, m);
  bool wide = false;
  const blocks b = columnblocks(pt.phases, wide);
  // Headings are printed when pt.fullinfo or pt.pseudoflag is set, on the first success, in a
  // split table, or with liquid conversion. Otherwise a point prints only its value rows.
  const bool wanted = pt.fullinfo || pt.pseudoflag || pt.nsuccess == 1 || wide || scr.convliq == yes;
  for (int block = 1; block <= b.n; ++block) {
    // A pending line of failure codes from printfailure is ended before the table. The count is
    // reset so the next failure starts a new line.
    if (pt.ncodes > 0) putstr(0, "", 1, mconsole | mlog);
    pt.ncodes = 0;
    if (wanted) heading(block, b, m);
    valuerow(block, b, P, T, m);
    pt.liqconverted = false;
    // liqconverted is cleared in each block, and the liquid is converted only after the last one.
    if (block == b.n) convertliquid(pt);
    if (calcset.calcsdnle == yes) sdrow(block, b, m);
  }
  if (calcset.usebulk == yes) dogmin(P, T, pt);
  if (scr.printsf == yes) sitefractionlines();
  // Restart lines are written only outside a refit.
  if (calcset.printxyz == yes && scr.refitflag == no) restartlines(P, T, pt.phases, mcrun);
}

void printfailure(pointstate& pt) {
  const bitset m = calcset.dogminflag == yes && calcset.infolevel == 0 ? mlog : mconsole | mlog;
  // Failure codes share a line. When the count reaches 80, a line break is written and the count
  // restarts at 1, so each line holds 79 codes.
  if (++pt.ncodes % 80 == 0) {
    putstr(0, "", 1, m);
    pt.ncodes = 1;
  }
  putstr(0, wholestring(pt.code), 0, m);
  // With a single P-T point in a minimisation, each failure is also passed to failureelement.
  if (calcset.dogminflag == yes && nplist * ntlist == 1) failureelement(pt);
}

}  // namespace pg
