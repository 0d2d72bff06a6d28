// The program run: start-up, the calculation type, the large tables, the
// run's files, the calculation loop and the end.
#include "control/run.hpp"

#include "common/io.hpp"
#include "control/drivers.hpp"
#include "control/script.hpp"
#include "common/dcompdx.hpp"
#include "numeric/numeric.hpp"
#include "thermo/phaserec.hpp"

namespace pg {

namespace {

// weekdays is indexed by the clock's weekday from 0, and months by month - 1.
const char* const weekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

using crow = int16[maxem + 1];
using covrow = real[maxem + 1];
using tdrow = real[maxtd + 1];

// A row holds the element symbol, the oxide formula, the mass, the cations and oxygens per
// formula, and order. globalsetup copies row k-1 into the 1-based arrays at index k, so the order
// of the rows fixes each component's index.
struct oxiderow {
  const char* el;
  const char* ox;
  real mass;
  int16 cations, oxygens, order;
};
const oxiderow oxides[maxcomp] = {
    {"Si", "SiO2", 60.08L, 1, 2, 3},   {"Ti", "TiO2", 79.88L, 1, 2, 10},
    {"Al", "Al2O3", 101.96L, 2, 3, 4}, {"Fe", "FeO", 71.85L, 1, 1, 7},
    {"Mg", "MgO", 40.3L, 1, 1, 6},     {"Mn", "MnO", 70.94L, 1, 1, 11},
    {"Ca", "CaO", 56.08L, 1, 1, 5},    {"Na", "Na2O", 61.98L, 2, 1, 9},
    {"K", "K2O", 94.2L, 2, 1, 8},      {"O", "O", 16.0L, 0, 1, 12},
    {"H", "H2O", 18.015L, 2, 1, 1},    {"C", "CO2", 44.01L, 1, 2, 2},
    {"Cl", "Cl2O", 86.9L, 2, 1, 13},   {"e", "O2-", 16.0L, 2, 1, 15},
    {"Ni", "NiO", 74.69L, 1, 1, 16},   {"Zr", "ZrO2", 123.22L, 1, 2, 17},
    {"S", "SO2", 64.06L, 1, 2, 14},    {"Cu", "CuO", 79.55L, 1, 1, 18},
    {"Cr", "Cr2O3", 151.99L, 2, 3, 19},
};

}  // namespace

// volatile makes each halved value be stored, so 1 + x is compared at the precision of real. The
// loop stops at the first x for which 1 + x equals 1, or after 100 halvings.
real findmacheps() {
  // The first power of two that no longer changes 1, at most 100 halvings.
  volatile real x = 1;
  int count = 0;
  do {
    ++count;
    x = x / 2;
  } while (!(1 + x == 1) && count < 100);
  return x;
}

// Until the log file is created only the console takes output. BSet(outchannels, 3) then adds the
// log, so the lines that follow reach both.
void startup(std::string_view bannertext) {
  banner = std::string(bannertext);
  macheps = findmacheps();
  // bitmask[k] is the set that holds only bit k.
  for (int k = 0; k <= maxbit; ++k) bitmask[k] = static_cast<bitset>(1u << k);
  datafileopen = false;
  outchannels = mconsole;
  conwrite(banner + " (" + variantname + " version)\n");
  readprefs();

  rewritefile(bannerprefix() + "log", "", logfile, lastfilename);
  BSet(outchannels, 3);
  putstr(0, "[display/print with fixed width font (eg Monaco)]", 2, mlog);
  putstr(0, "", 1, mconsole | mlog);
  line1.clear();
  line2.clear();
  line3.clear();
  line4.clear();
  initnthstamp();
}

// Only 1, 2 and 3 get their own endings; every other n up to maxem gets "th". Minutes below 10 are
// padded, so minute 5 is written ".05".
void initnthstamp() {
  nth[1] = "1st";
  nth[2] = "2nd";
  nth[3] = "3rd";
  for (int n = 4; n <= maxem; ++n) nth[n] = std::to_string(n) + "th";
  clockreading t = readclock();
  std::string s = std::to_string(t.hour);
  s += t.minute < 10 ? ".0" : ".";
  s += std::to_string(t.minute);
  s += " on ";
  s += weekdays[t.weekday];
  s += " " + std::to_string(t.day) + " " + months[t.month - 1] + "," + std::to_string(t.year);
  datestamp = s;
}

int16 askcalctype() {
  // A calcmode from 0 to 3 in the preferences skips the menu. Type 4 and refit are reached only
  // through the prompt.
  if (prefs.calcmode >= 0 && prefs.calcmode <= 3) return prefs.calcmode;
  static const char* const menu[6] = {
      "calculation type :",
      "     0 = table of thermodynamic data of end-members",
      "     1 = phase diagram calculations",
      "     2 = average pressure-temperature calculations",
      "     3 = calculations on all reactions between end-members",
      "     4 = list end-member names and compositions",
  };
  for (const char* line : menu) putstr(0, line, 1, mconsole | mlog);
  std::string prompt = "control code ";
  strings words;
  int16 n;
  for (;;) {
    promptstrings(prompt, words, n);
    // An empty answer asks again with a blank prompt. "refit" returns 9, which modeofcode maps to
    // refitcalc through its default case.
    if (n == 0) {
      prompt = " ";
      continue;
    }
    if (words[1] == "refit") return 9;
    int16 code;
    std::string message;
    if (word2int(words[1], code, message)) {
      if (code >= 0 && code <= 4) return code;
      prompt = "not in range  - try again";
    } else {
      prompt = "not an integer  - try again";
    }
  }
}

void globalsetup() {
  if (prefs.monitorheap) {
    std::string s = "size each: ptype0 = ";
    addrealtoline(1, true, 4, s, static_cast<real>(sizeof(ptype0)) / 1024);
    s += " k, size: ptype1 = ";
    addwholetoline(5, s, static_cast<real>(sizeof(ptype1)) / 1024);
    s += " k\n";
    conwrite(s);
  }
  // Each block is allocated with one more row than its maximum, so that 1-based indices up to that
  // maximum fit. The same counts are given back in globalrelease.
  c = allocblock<crow>(maxcomp + 1, "c");
  cov = allocblock<covrow>(maxem + 1, "cov");
  r = allocblock<crow>(maxreact + 1, "r");
  prec0 = allocblock<ptype0>(maxem + 1, "prec0");
  prec1 = allocblock<ptype1>(maxss + 1, "prec1");
  td = allocblock<tdrow>(maxem + 1, "td");
  dcompdx = allocblock<dcompdxtype>(maxem + 1, "compdx");

  npure = nss = nph = nlastph = nbulk = nmadecomp = 0;
  nexclem = nexclass = rl.nreact = niso = 0;
  rockname.clear();
  xco2 = xh2o = 0;
  minprogress = false;
  h2oco2excess = false;
  xpcrd = false;

  pmin = defaultpmin;
  // A value x maps to x*tscale + toffset = (x-283)/(3000-283), so 283 becomes 0 and 3000 becomes
  // 1. Pressure maps the same way, with pmin becoming 0 and 1500 becoming 1.
  tscale = 1 / (3000.0L - 283.0L);
  toffset = -283 * tscale;
  pscale = 1 / (1500 - pmin);
  poffset = -pmin * pscale;

  for (int k = 1; k <= maxcomp; ++k) {
    const oxiderow& o = oxides[k - 1];
    elname[k] = o.el;
    oxname[k] = o.ox;
    oxmass[k] = o.mass;
    oxcations[k] = o.cations;
    oxoxygens[k] = o.oxygens;
    oxorder[k] = o.order;
    inbulk[k] = true;
  }
  for (int k = 1; k <= maxem; ++k) rl.actpower[static_cast<std::size_t>(k)] = 1;
  calcallr = true;

  pdec = 1;
  tdec = 0;
  xdec = 2;
  lnadec = 2;
  mudec = 1;

  ico2 = ih2o = icrd = ifcrd = ilna = imu = 0;
  nlna = nmu = 0;
  for (int k = 1; k <= maxlna; ++k) {
    lnaname[k].clear();
    lnalabel[k].clear();
    muname[k].clear();
    lnaval[k] = 10.0L;
    nlnalist[k] = 0;
    muval[k] = 0;
    nmulist[k] = 0;
  }

  curexpt = 1;
  scriptsuffix.clear();
  variance = 1;
  fracprinted = false;
  seedrandom(false);
  // The composition matrix came zeroed from the heap.
}

// Each block is released with the same count it was allocated with. This pairs with a single
// globalsetup.
void globalrelease() {
  releaseblock(cov, maxem + 1, "cov");
  releaseblock(c, maxcomp + 1, "c");
  releaseblock(r, maxreact + 1, "r");
  releaseblock(prec0, maxem + 1, "prec0");
  releaseblock(prec1, maxss + 1, "prec1");
  releaseblock(td, maxem + 1, "td");
  releaseblock(dcompdx, maxem + 1, "dcompdx");
}

namespace {

// The file is named "pg-" + scriptsuffix + part. Its channel bit is set once it is created, so
// later output on that channel reaches it, and the message names the file on the console and in
// the log.
void createoutput(std::string_view part, textfile& f, int channel, std::string_view message) {
  std::string name;
  rewritefile("pg-", scriptsuffix + part, f, name);
  BSet(outchannels, channel);
  putstr(0, std::string(message) + "\"" + name + "\"", 1, mconsole | mlog);
}

}  // namespace

void startout() {
  if (cmode == refitcalc) {
    // The least-squares run's suffix comes from its own preferences. Without
    // it the script's file prompt would take an answer meant for another
    // prompt, and the run stop all the same: it stops here, before any prompt.
    if (pgdssuffix.empty()) {
      contextline("ds-prefs.txt: no pgdssuffix line gives the suffix of the refit's files");
      bombout("startout", "blank datafilenamesuffix?", yourfault);
    }
    sstring lsqsuffix = pgdssuffix;
    // scriptsuffix is set to the refit suffix both before and after promptdatafile, so that the
    // ds-o and ds-ic files take that suffix.
    scriptsuffix = lsqsuffix;
    promptdatafile("ds-scr", scriptsuffix, "script info", datafile, lastfilename);
    datafileopen = true;
    scriptname = lastfilename;
    scriptsuffix = lsqsuffix;
    std::string icname;
    rewritefile("ds-o", scriptsuffix, outfile, lastfilename);
    BSet(outchannels, 2);
    rewritefile("ds-ic", scriptsuffix, icfile, icname);
    BSet(outchannels, 4);
    putstr(0, "intermediate/auxiliary calc results are in the file, \"" + icname + "\"", 1, mconsole | mlog);
    putstr(1, "running REFIT from within " + banner, 1, mconsole | mout | mlog);
    putstr(0, "at " + datestamp, 1, mconsole | mout | mlog);
    if (scriptsuffix.empty()) bombout("startout", "blank datafilenamesuffix?", yourfault);
    return;
  }
  putstr(1, banner + "  running at " + datestamp, 1, mout | mlog);
  scriptsuffix = prefs.scriptfile;
  // The banner goes to the log here. The four output files are created only after the script file
  // is open, so their names carry the script's suffix.
  promptdatafile("pg-", scriptsuffix, "script info", datafile, lastfilename, true);
  if (scriptsuffix.empty()) bombout("startout", "no script file specified", yourfault);
  datafileopen = true;
  scriptname = lastfilename;
  outputsuffix = scriptsuffix;
  refuseaxoutput(scriptname);
  createoutput(outputparts[0], outfile, 2, "the main output is in the file, ");
  createoutput(outputparts[1], pxfile, 6, "other (eg plotix) output is in the file, ");
  createoutput(outputparts[2], icfile, 4, "intermediate/auxiliary calc results are in the file, ");
  createoutput(outputparts[3], itfile, 5, "initial tables are in the file, ");
  putstr(0, " ", 1, mconsole | mlog);
}

void closeall() {
  // A final empty line goes to every channel still set. Only channels 2 to 6 are files and get
  // closed. Clearing outchannels stops any later writing to them.
  putstr(0, "", 1, outchannels);
  for (int ch = 2; ch <= 6; ++ch)
    if (outchannels & (1u << ch)) channelfile(ch).close();
  outchannels = 0;
}

namespace {

// Any code other than 0 to 4 (from askcalctype, only 9) means the refit.
calcmodetype modeofcode(int16 code) {
  switch (code) {
    case 0: return tablecalc;
    case 1: return nlecalc;
    case 2: return rockcalc;
    case 3: return phasecalc;
    case 4: return makelist;
    default: return refitcalc;
  }
}

// In phase-diagram calculations the five files are closed between
// calculations; they are opened again for appending, never created anew. Each
// rejoins its channel as soon as it is open, so that a stop on a later one
// reports to it and closes it like any other open file.
void reopenfiles() {
  struct {
    textfile* f;
    int channel;
    const char* what;
  } order[5] = {{&outfile, 2, "outfile not now available"},
                {&pxfile, 6, "pxfile not now available"},
                {&logfile, 3, "logfile not now available"},
                {&icfile, 4, "icfile not now available"},
                {&itfile, 5, "itfile not now available"}};
  for (auto& o : order) {
    std::string name = o.f->name();
    if (!o.f->openappend(name)) bombout("new calc", o.what, yourfault);
    BSet(outchannels, o.channel);
  }
}

}  // namespace

const char* morequestion(calcmodetype m) {
  switch (m) {
    case tablecalc: return "more tables";
    case nlecalc: return "more phase diagram calculations";
    case rockcalc: return "more rock calculations";
    case phasecalc: return "more calculations";
    case makelist: return "more lists";
    // The refit never asks for more, so it has no question.
    default: return "";
  }
}

int runprogram() {
  startup("PARAGENIUM 3.46");
  int16 code = askcalctype();
  cmode = modeofcode(code);
  // globalsetup comes before setuprefit and startout, so that the tables exist when they run.
  // startout needs cmode to choose the refit's files.
  globalsetup();
  if (cmode == refitcalc) setuprefit();
  startout();
  nrun = 0;

  for (;;) {
    ++nrun;
    switch (cmode) {
      case tablecalc: dotablecalc(); break;
      case nlecalc:
        // The first phase-diagram run uses the files that startout created. Later runs open them
        // again for appending, after the files were closed at the end of the previous run.
        if (nrun > 1) {
          refuseaxoutput(scriptname);
          reopenfiles();
        }
        diagrammode = ptcalc;
        nlesetup();
        break;
      case rockcalc:
        rockcalcsetup();
        rockcalcs();
        break;
      case phasecalc:
        phasecalcsetup();
        phasediagramcalcs();
        break;
      case makelist: domakelist(); break;
      case refitcalc: dorefit(); break;
    }
    putstr(0, "", 1, mconsole | mlog);
    for (int ch = 2; ch <= 6; ++ch)
      if (outchannels & (1u << ch)) channelfile(ch).flush();
    // After a phase-diagram calculation the five files are closed and their bits cleared. Output
    // until reopenfiles then goes to the console only.
    if (cmode == nlecalc) {
      textfile* order[5] = {&outfile, &pxfile, &logfile, &icfile, &itfile};
      for (textfile* f : order) f->close();
      outchannels &= ~(mout | mlog | mic | mit | mpx);
    }
    // The refit does exactly one run and ends without asking.
    if (cmode == refitcalc) break;
    if (!query(morequestion(cmode))) break;
  }

  putstr(0, std::string(47, '='), 1, mconsole | mout | mlog);
  queryorend("all done - hit return to exit");
  // The tables are released before closerefit, and the files are closed after it.
  globalrelease();
  if (cmode == refitcalc) closerefit();
  closeall();
  conflush();
  return 0;
}

}  // namespace pg
