// Diagram type, fluid condition, range checks, the P-T window dialog, the
// window set-up of each kind of diagram, table fields and name lookups.
#include "control/windows.hpp"

#include <algorithm>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "control/script.hpp"
#include "control/variables.hpp"
#include "thermo/thermo.hpp"

namespace pg {

namespace {

constexpr bitset mcl = mconsole | mlog;           // console and log
constexpr bitset mcol = mconsole | mout | mlog;   // and the main output

std::string mustr() { return std::string(1, muchar); }

// A value with its own exact decimals.
std::string exact(real x) { return realstring(ndecimals(true, 0, x), true, x); }

// The common loop of the range checks: at most five tests; after each failure
// its message is written and new values are read.
template <class Test>
void checkloop(real& low, real& high, std::string_view prompt, bool celsius, Test firstfailure) {
  // Each pass tests the current values and returns at the first pass that finds no fault. Every
  // failure writes its message and reads both ends again. After five failures the loop ends in
  // bombout, and the pair read after the fifth message is never tested.
  for (int tries = 1; tries <= 5; ++tries) {
    std::string message = firstfailure(low, high);
    if (message.empty()) return;
    putstr(0, message, 1, mcl);
    readlowhigh(prompt, low, high);
    // Temperatures are typed in degrees C, but the tests and the stored window are in kelvin, so
    // the offset goes onto both ends before the next test.
    if (celsius) {
      low += kelvin;
      high += kelvin;
    }
  }
  bombout("*OK", "too many tries", yourfault);
}

// The order test of a check: low <= high or low < high.
bool inorder(real low, real high, xOKtype xok) {
  // With canbesame a single value passes (5, 5 is accepted); any other xok also refuses equal
  // ends.
  return xok == canbesame ? low <= high : low < high;
}

}  // namespace

// ---- diagram type, fluid and range checks ------------------------------------------------------

void askdiagramtype() {
  // Only a phase calculation has a choice of diagram; every other mode gets the P-T set-up.
  if (cmode != phasecalc) {
    diagrammode = ptcalc;
    return;
  }
  int16 code;
  // The script can pick only codes 1 to 5; any other script value, including 6 or 7 for the mu
  // diagrams, falls through to the menu.
  if (scr.calctype >= 1 && scr.calctype <= 5) {
    code = scr.calctype;
  } else {
    putstr(1, "code for type of phase diagram :", 1, mcl);
    static const char* menu[] = {"        1 : pressure-temperature", "        2 : temperature-x(CO2)",
                                 "        3 : pressure-x(CO2)",      "        4 : temperature-log a",
                                 "        5 : pressure-log a",       "        6 : temperature-mu",
                                 "        7 : pressure-mu"};
    for (const char* m : menu) putstr(0, m, 1, mcl);
    code = promptcode("code", 1, 7);
  }
  static const diagramtype kinds[] = {ptcalc, txcalc, pxcalc, tlnacalc, plnacalc, tmucalc, pmucalc};
  // The table follows the menu order, so code 4 gives kinds[3], tlnacalc.
  diagrammode = kinds[code - 1];
  // T-x(CO2) and P-x(CO2) diagrams vary the fluid composition, so a mixed H2O-CO2 fluid is forced
  // present whatever the script said.
  if (code == 2 || code == 3) {
    scriptvalues.fluidpresent = yes;
    fluidtype = ih2oco2;
  }
}

void setupfluid() {
  promptcontrol("use the fluid composition specified in the datafile", scriptvalues.setfluid);
  if (scr.setfluid != yes) {
    // Without the script's fluid, both values start at 0. A branch below that asks nothing (no
    // H2O, no CO2, no crd) therefore tests zeros.
    xh2o = 0;
    xco2 = 0;
  }
  // The crd and fcrd end-members need fixed a(CO2) and a(H2O) even when the fluid itself is not in
  // the calculation.
  const bool crd = icrd != 0 || ifcrd != 0;
  const bool fromscript = scr.setfluid == yes;
  // The values are activities (no sum rule) when the fluid is absent or only
  // cordierite needs them.
  bool activities = false;
  // On the first pass with setfluid yes the script's values are tested without asking; every later
  // pass asks again.
  for (bool first = true;; first = false) {
    // Once a pass finds activities, the sum rule stays off for every later pass.
    if (ih2o == 0 && ico2 == 0) {
      if (crd) activities = true;
    } else if (fluidtype == absent) {
      activities = true;
    }
    if (!(first && fromscript)) {
      rrvector v;
      int16 n;
      if (ih2o == 0 && ico2 == 0) {
        if (crd) {
          putstr(0, "for cordierite activity calculation", 1, mcl);
          n = 2;
          promptreals("fixed a(CO2), a(H2O)", v, n);
          xco2 = v[1];
          xh2o = v[2];
        }
      } else if (fluidtype == absent) {
        if (ico2 == 0 && !crd) {
          promptreal("fixed a(H2O)", xh2o);
        } else if (ih2o == 0 && !crd) {
          promptreal("fixed a(CO2)", xco2);
        } else {
          if (ih2o == 0 || ico2 == 0) putstr(0, "for cordierite activity calculation", 1, mcl);
          n = 2;
          promptreals("fixed a(CO2), a(H2O)", v, n);
          xco2 = v[1];
          xh2o = v[2];
        }
      } else if (ico2 == 0) {
        // With H2O but no CO2 end-member, a "no" answer turns the fluid into a mixture: x(H2O) is
        // typed and x(CO2) = 1 - x(H2O).
        if (query("fluid just H2O")) {
          xh2o = 1;
        } else {
          putstr(0, "fluid is just H2O-CO2", 1, mcl);
          promptreal("fixed x(H2O)", xh2o);
          fluidtype = ih2oco2;
          xco2 = 1 - xh2o;
        }
      } else if (ih2o == 0) {
        if (query("fluid just CO2")) {
          xco2 = 1;
        } else {
          putstr(0, "fluid is just H2O-CO2", 1, mcl);
          promptreal("fixed x(CO2)", xco2);
          fluidtype = ih2oco2;
          xh2o = 1 - xco2;
        }
      } else {
        // Both end-members are present: the fluid is treated as an H2O-CO2 mixture and only x(CO2)
        // is typed, e.g. 0.3 gives x(H2O) = 0.7.
        putstr(0, "fluid is just H2O-CO2", 1, mcl);
        promptreal("fixed x(CO2)", xco2);
        fluidtype = ih2oco2;
        xh2o = 1 - xco2;
      }
    }
    // Negative values are refused too: activities and mole fractions are
    // never below 0.
    const bool valid = (ih2o == 0 || xh2o != 0 || crd) && (ico2 == 0 || xco2 != 0 || crd) &&
                       (activities || xh2o + xco2 <= 1.0001L) && xh2o >= 0 && xco2 >= 0;
    // Example: x(CO2) = 1.2 gives x(H2O) = -0.2, which the nonnegative test refuses, and the loop
    // asks again.
    if (valid) {
      // Script values are reported only when something uses them, labelled as activities when the
      // fluid is absent or only cordierite needs them.
      if (first && fromscript && (ih2o != 0 || ico2 != 0 || crd)) {
        const bool asact = fluidtype == absent || (ih2o == 0 && ico2 == 0);
        std::string s = asact ? "a(CO2) = " : "x(CO2) = ";
        s += realstring(4, true, xco2) + (asact ? ", a(H2O) = " : ", x(H2O) = ") +
             realstring(4, true, xh2o) + " ( from script ) ";
        putstr(0, s, 1, mcl);
      }
      return;
    }
    putstr(0, first && fromscript ? "x(CO2), x(H2O) from script not valid : " : "not valid : ", 1,
           mcl);
    // With no H2O, CO2 or crd the loop asks nothing, so the same invalid values would be tested
    // forever; the run stops instead.
    if (ih2o == 0 && ico2 == 0 && !crd)
      bombout("setupfluid",
              "x(CO2), x(H2O) from script not valid, and no H2O, CO2 or crd to ask them for",
              yourfault);
  }
}

// Both ends count as inside. The T window is in kelvin, and the log a window is whatever lnalow
// and lnahigh hold.
bool inrange(findtype kind, real x) {
  switch (kind) {
    case findt: return tlow <= x && x <= thigh;
    case findp: return plow <= x && x <= phigh;
    case findxco2: return xco2low <= x && x <= xco2high;
    case findlna: return lnalow <= x && x <= lnahigh;
    case findmu: return mulow <= x && x <= muhigh;
  }
  bombout("inrange", "unknown type", myfault);
}

void readlowhigh(std::string_view prompt, real& low, real& high) {
  rrvector v;
  int16 n = 2;
  // n = 2 asks for exactly two values; the prompt gets " low,high" appended.
  promptreals(std::string(prompt) + " low,high", v, n, 2);
  low = v[1];
  high = v[2];
}

// The bounds are kelvin, 283 to 3000, but the messages show them in degrees C. The order test runs
// first, so 1000, 500 reports the order even when both ends are out of range.
void checkTlowhigh(real& low, real& high, xOKtype xok) {
  checkloop(low, high, " T", true, [xok](real lo, real hi) -> std::string {
    if (!inorder(lo, hi, xok))
      return xok == canbesame ? "T(low) must be less than or equal to T(high) : try again"
                              : "T(low) must be less than T(high) : try again";
    if (hi > 3000) return "T(high) must be less than " + wholestring(3000 - kelvin) + " : try again";
    if (lo < 283) return "T(low) must be greater than " + wholestring(283 - kelvin) + " : try again";
    return "";
  });
}

void checkPlowhigh(real& low, real& high, xOKtype xok) {
  checkloop(low, high, "P", false, [xok](real lo, real hi) -> std::string {
    if (!inorder(lo, hi, xok))
      return xok == canbesame ? "P(low) must be less than or equal to P(high) : try again"
                              : "P(low) must be less than P(high) : try again";
    // P is in kbar: at most 1500 at the high end, at least pmin at the low end.
    if (hi > 1500) return "P(high) must be less than " + wholestring(1500) + " : try again";
    if (lo < pmin) return "P(low) must be greater than " + realstring(3, true, pmin) + " : try again";
    return "";
  });
}

namespace {
// Both ends must lie strictly between 0 and 1, so a window of 0 to 1 is refused at its high end
// first.
void checkx(real& low, real& high, xOKtype xok, const std::string& x) {
  checkloop(low, high, x, false, [xok, &x](real lo, real hi) -> std::string {
    if (!inorder(lo, hi, xok))
      return xok == canbesame ? x + " low must be less than or equal to " + x + " high : try again"
                              : x + " low must be less than " + x + " high : try again";
    if (hi >= 1) return x + " high must be less than 1 : try again";
    if (lo <= 0) return x + " low must be greater than 0 : try again";
    return "";
  });
}
}  // namespace

void checkxCO2lowhigh(real& low, real& high, xOKtype xok) { checkx(low, high, xok, "x(CO2)"); }
void checkxH2Olowhigh(real& low, real& high, xOKtype xok) { checkx(low, high, xok, "x(H2O)"); }

// Only the low end needs a bound: once it is above 0 and high is not below it, both logarithms
// exist.
void checkalowhigh(real& low, real& high, xOKtype xok) {
  checkloop(low, high, "activity", false, [xok](real lo, real hi) -> std::string {
    if (!inorder(lo, hi, xok))
      return xok == canbesame ? "a(low) must be less than or equal to a(high) : try again"
                              : "a(low) must be less than a(high) : try again";
    // Activities are used through their logarithms.
    if (lo <= 0) return "a(low) must be greater than 0 : try again";
    return "";
  });
}

// Log a and mu may be of any sign; only their order is tested.
void checklogalowhigh(real& low, real& high, xOKtype xok) {
  checkloop(low, high, "log a", false, [xok](real lo, real hi) -> std::string {
    if (!inorder(lo, hi, xok))
      return xok == canbesame ? "log a(low) must be less than or equal to log a(high) : try again"
                              : "log a(low) must be less than log a(high) : try again";
    return "";
  });
}

void checkmulowhigh(real& low, real& high, xOKtype xok) {
  const std::string m = mustr();
  checkloop(low, high, m, false, [xok, &m](real lo, real hi) -> std::string {
    if (!inorder(lo, hi, xok))
      return xok == canbesame ? m + "(low) must be less than or equal to " + m + "(high) : try again"
                              : m + "(low) must be less than " + m + "(high) : try again";
    return "";
  });
}

// Appends the fluid condition to a heading. Nothing is added unless x(CO2) or x(H2O) is above 0.
// Values are labelled a when the fluid is absent, else x, each with its own exact decimals.
void addfluidtext(std::string& line) {
  if (!(xco2 > 0) && !(xh2o > 0)) return;
  const char* v = fluidtype == absent ? "a" : "x";
  const std::string co2text = std::string(v) + "(CO2) = " + exact(xco2);
  const std::string h = std::string(v) + "(H2O) = " + exact(xh2o);
  if (xco2 > 0 && xh2o > 0) {
    addtoline(" (for " + co2text + " and ", 0, line);
    addtoline(h + ")", 0, line);
  } else if (xco2 > 0) {
    addtoline(" (for " + co2text + ")", 0, line);
  } else if (fluidtype == absent) {
    addtoline(" (for " + h + ")", 0, line);
  } else {
    addtoline("(for " + h + ")", 0, line);
  }
}

// The bracketed limit of a message, e.g. " (max = 201) " for 201.
std::string maxstring(int n) { return " (max = " + wholestring(n) + ") "; }

// ---- windows of diagrams --------------------------------------------------------------------------

namespace {

// The T window in degrees C, or its single value, for the script report.
std::string ttext() {
  // Ends are shown in degrees C through the table field, so their decimals follow tdec; equal ends
  // give one value.
  std::string s;
  addTfield(0, s, tlow - kelvin);
  if (thigh != tlow) {
    s += " <=> ";
    addTfield(0, s, thigh - kelvin);
  }
  return s + degreechar + "C";
}

std::string ptext() {
  // A window fixed at exactly 0.001 kbar is written as 1 bar.
  if (plow == phigh && plow == 0.001L) return "1 bar";
  std::string s;
  addPfield(0, s, plow);
  if (phigh != plow) {
    s += " <=> ";
    addPfield(0, s, phigh);
  }
  return s + " kbar";
}

// A window typed at the console: none (the default), one value (both ends)
// or two. Temperatures are typed in degrees C.
void askwindow(std::string_view heading, std::string_view prompt, real& low, real& high, real deflow,
               real defhigh, real offset) {
  if (!heading.empty()) putstr(0, heading, 1, mcl);
  rrvector v;
  int16 n = 0;
  promptreals(prompt, v, n, 2);
  // No value keeps the script's defaults as they are, without the offset. One typed value fixes
  // both ends, e.g. 500 for T gives low = high = 500 + kelvin.
  if (n == 0) {
    low = deflow;
    high = defhigh;
  } else if (n == 1) {
    low = high = v[1] + offset;
  } else {
    low = v[1] + offset;
    high = v[2] + offset;
  }
}

void askT(std::string_view tprompt) {
  askwindow(tprompt, "T window: T low,high", tlow, thigh, scr.deftlow, scr.defthigh, kelvin);
}
void askP(std::string_view pprompt) {
  askwindow(pprompt, "P window: P low,high", plow, phigh, scr.defplow, scr.defphigh, 0);
}

}  // namespace

// Settles from the script flags which windows the script supplies, reports those, then asks the
// rest at the console. With both from the console and a non-empty ptprompt, all four values are
// read in one line.
void PTwindow(std::string_view ptprompt, std::string_view pprompt, std::string_view tprompt,
              bool pfirst) {
  putstr(1, "specification of PT window:", 1, mcl);
  // Both windows open: one answer decides both flags.
  if (scr.setTwindow == ask && scr.setPwindow == ask) {
    promptcontrol("use PT window given in datafile", scriptvalues.setTwindow);
    scriptvalues.setPwindow = scr.setTwindow;
  } else if (scr.setTwindow == yes && scr.setPwindow == ask) {
    promptcontrol("T window set; use P window given in datafile", scriptvalues.setPwindow);
  } else if (scr.setTwindow == ask && scr.setPwindow == yes) {
    promptcontrol("P window set; use T window given in datafile", scriptvalues.setTwindow);
  } else {
    promptcontrol("use T window given in datafile", scriptvalues.setTwindow);
    promptcontrol("use P window given in datafile", scriptvalues.setPwindow);
  }

  // What now comes from the script.
  if (scr.setTwindow == yes || scr.setPwindow == yes) {
    // The report's wording follows which windows are single values.
    const bool pfix = plow == phigh, tfix = tlow == thigh;
    if (scr.setTwindow == yes && scr.setPwindow == yes) {
      if (pfix && tfix)
        line2 = "at fixed P = " + ptext() + " and T = " + ttext();
      else if (pfix)
        line2 = "T window: " + ttext() + " at fixed P = " + ptext();
      else if (tfix)
        line2 = "P window: " + ptext() + " at fixed T = " + ttext();
      else
        line2 = "PT window: " + ptext() + "; " + ttext();
    } else if (scr.setTwindow == yes) {
      line2 = "T window: " + ttext();
    } else {
      line2 = "P window : " + ptext();
    }
    line2 = cut255(line2 + " (from script)");
    putstr(0, line2, 1, mcl);
  }

  // diagramwindowsetup passes an empty ptprompt, so from there T and P are always asked one at a
  // time.
  if (scr.setTwindow == no && scr.setPwindow == no && !ptprompt.empty()) {
    putstr(0, ptprompt, 1, mcl);
    // Four answers are allowed. Zero, two or four numbers are accepted; one or three bring a retry
    // message.
    for (int answers = 1; answers <= 4; ++answers) {
      rrvector v;
      int16 n = 0;
      promptreals("T low,high, P low,high", v, n, 4);
      if (n == 0) {
        tlow = scr.deftlow;
        thigh = scr.defthigh;
        plow = scr.defplow;
        phigh = scr.defphigh;
        return;
      }
      // Two numbers are a fixed point: T in degrees C, then P in kbar.
      if (n == 2) {
        tlow = thigh = v[1] + kelvin;
        plow = phigh = v[2];
        return;
      }
      if (n >= 4) {
        tlow = v[1] + kelvin;
        thigh = v[2] + kelvin;
        plow = v[3];
        phigh = v[4];
        return;
      }
      putstr(0, n == 1 ? "1 number input (0, 2 or 4 numbers expected): try again"
                       : "3 numbers input (0, 2 or 4 numbers expected): try again",
             1, mcl);
    }
    bombout("PT window", "no sensible input", yourfault);
  }

  // pfirst only sets the order of the questions; a window the script supplies is never asked.
  if (pfirst) {
    if (scr.setPwindow == no) askP(pprompt);
    if (scr.setTwindow == no) askT(tprompt);
  } else {
    if (scr.setTwindow == no) askT(tprompt);
    if (scr.setPwindow == no) askP(pprompt);
  }
}

// calctatp picks the variable solved for. That variable's window must have distinct ends, since
// its equilibria are searched across it, while the fixed variable may be a single value.
void univariantsetup() {
  if (calcset.calctatp == yes) {
    calcvariable = calctemperature;
    othervariable = fixedpressure;
  } else {
    calcvariable = calcpressure;
    othervariable = fixedtemperature;
  }
  switch (calcvariable) {
    case calcpressure:
      checkTlowhigh(tlow, thigh, canbesame);
      checkPlowhigh(plow, phigh, mustbedifferent);
      break;
    case calctemperature:
      checkTlowhigh(tlow, thigh, mustbedifferent);
      checkPlowhigh(plow, phigh, canbesame);
      break;
    default: bombout("univariantsetup", "unknown calcvariable", myfault);
  }
}

namespace {

// The window checks of a two-axis diagram, by the variance of its equilibria.
template <class C1, class C2>
void checkbyvariance(C1 first, real& l1, real& h1, C2 second, real& l2, real& h2) {
  // Variance 0 needs a range on both axes, variance 1 on the first only, and variance 2 allows
  // single values on both. Any other variance checks nothing.
  switch (variance) {
    case 0:
      first(l1, h1, mustbedifferent);
      second(l2, h2, mustbedifferent);
      break;
    case 1:
      first(l1, h1, mustbedifferent);
      second(l2, h2, canbesame);
      break;
    case 2:
      first(l1, h1, canbesame);
      second(l2, h2, canbesame);
      break;
    default: break;
  }
}

// The T (typed in degrees C, ist) or P axis of a two-axis diagram from v[1]
// and v[2]: the variable solved for, checked together with the other axis
// (l2, h2) by the variance; its current value is the middle of the window.
template <class C2>
void tpaxis(bool ist, const rrvector& v, C2 second, real& l2, real& h2) {
  // v[1] and v[2] are the first pair of the four values read; T is typed in degrees C.
  if (ist) {
    tlow = v[1] + kelvin;
    thigh = v[2] + kelvin;
    calcvariable = calctemperature;
    checkbyvariance(checkTlowhigh, tlow, thigh, second, l2, h2);
    // The current value starts in the middle of the window, e.g. 500 to 700 degrees C gives 600
    // degrees C in kelvin.
    curt = (tlow + thigh) / 2;
  } else {
    plow = v[1];
    phigh = v[2];
    calcvariable = calcpressure;
    checkbyvariance(checkPlowhigh, plow, phigh, second, l2, h2);
    curp = (plow + phigh) / 2;
  }
}

// The fixed T (typed in degrees C) or P of a two-axis diagram.
void fixedT() {
  // A fixed T is a window with equal ends, and it is also the current T.
  curt = tlow = thigh = prompttemperature(std::string("fixed T (in ") + degreechar + "C)") + kelvin;
}
void fixedP() {
  curp = plow = phigh = promptpressure("fixed P (in kbar)", fluideosamong(rl.nem));
}

// A chemical-potential variable of pure CO2 or H2O fixes that fraction at 1; any other name needs
// the fluid dialog.
void fluidofname(std::string_view name) {
  if (name == "CO2")
    xco2 = 1;
  else if (name == "H2O")
    xh2o = 1;
  else
    setupfluid();
}

void readfour(std::string_view title, std::string_view prompt, rrvector& v) {
  putstr(1, title, 1, mcl);
  // n = 4 asks for all four window values at once.
  int16 n = 4;
  promptreals(prompt, v, n, 4);
}

}  // namespace

// With ask false only the steps after each window block run (fluid, fixed T or P, labels), and the
// windows and lists already set stay as they are.
void diagramwindowsetup(bool ask) {
  rrvector v;
  const std::string mu = mustr();
  switch (diagrammode) {
    case ptcalc: {
      if (ask) {
        // Asked first because the wording and order of the window prompts, and which list is made,
        // depend on it.
        promptcontrol("calculate T at P (rather than P at T)", calcset.calctatp);
        const bool tatp = calcset.calctatp == yes;
        const char* pprompt = tatp ? "P range over which T of reactions to be calculated"
                                   : "P window within which reactions expected to lie";
        const char* tprompt = tatp ? "T window within which reactions expected to lie"
                                   : "T range over which P of reactions to be calculated";
        PTwindow("", pprompt, tprompt, tatp);
        // The windows are checked after they are read, by which variable is solved for.
        univariantsetup();
        curt = (tlow + thigh) / 2;
        curp = (plow + phigh) / 2;
        // Both lists start as the single middle value. The list of the fixed variable then
        // replaces its own, e.g. P at fixed T gets a T list via listT.
        ntlist = 1;
        tlist[1] = curt;
        nplist = 1;
        plist[1] = curp;
        if (othervariable == fixedtemperature)
          listT();
        else if (othervariable == fixedpressure)
          listP();
        else
          bombout("diagramwindowsetup", "othervariable", myfault);
        nxlist = 0;
      }
      // A first activity variable of pure H2O or CO2 fixes the fluid as that species alone,
      // instead of asking.
      if (nlna >= 1 && lnaname[1] == "H2O") {
        xh2o = 1;
        xco2 = 0;
      } else if (nlna >= 1 && lnaname[1] == "CO2") {
        xh2o = 0;
        xco2 = 1;
      } else {
        setupfluid();
      }
      // The x(CO2) window collapses to the one value, so x fields of the tables fall inside it.
      xco2low = xco2high = xco2;
      break;
    }
    case pxcalc:
    case txcalc: {
      const bool isp = diagrammode == pxcalc;
      if (ask) {
        readfour(isp ? "P-x(CO2) window in which the phase diagram to be drawn"
                     : "T-x(CO2) window in which the phase diagram to be drawn",
                 isp ? "P low, high , x(CO2) low, high" : "T low, high , x(CO2) low, high", v);
        xco2low = v[3];
        xco2high = v[4];
        othervariable = fixedmolefractionCO2;
        // For T-x the T axis is the one solved for; the x(CO2) window is checked as the second
        // axis.
        tpaxis(!isp, v, checkxCO2lowhigh, xco2low, xco2high);
        xco2 = (xco2low + xco2high) / 2;
        xh2o = 1 - xco2;
        // A P-x diagram of an nle calculation gets no x(CO2) list; every other x diagram does.
        if (!isp || cmode != nlecalc) listxco2();
        // The axis that is neither listed nor solved is emptied here and fixed below.
        if (isp)
          ntlist = 0;
        else
          nplist = 0;
      }
      if (isp)
        fixedT();
      else
        fixedP();
      break;
    }
    case tlnacalc:
    case plnacalc: {
      const bool ist = diagrammode == tlnacalc;
      if (ask) {
        // All three flags are cleared and only the answer's one is set; listlna reads setlna for
        // its label.
        scriptvalues.seta = scriptvalues.setlna = scriptvalues.setloga = no;
        bool ten = query("for T-log a, are logs to be to the base 10");
        if (ten) {
          scriptvalues.setloga = yes;
          putstr(0, "logs are to the base 10", 1, mcol);
        } else {
          scriptvalues.setlna = yes;
          putstr(0, "logs are to the base e (ie natural logs)", 1, mcol);
        }
        readfour(ten ? "T-log a window in which the phase diagram to be drawn"
                     : "T-ln a window in which the phase diagram to be drawn",
                 ten ? "T low, high , log a low, high" : "T low, high , ln a low, high", v);
        lnalow = v[3];
        lnahigh = v[4];
        othervariable = fixedlnactivity;
        tpaxis(ist, v, checklogalowhigh, lnalow, lnahigh);
        // The variable's value starts at the middle of its window, as curt or curp does.
        lnaval[1] = (lnalow + lnahigh) / 2;
        listlna(1, lnalow, lnahigh);
        if (ist)
          nplist = 0;
        else
          ntlist = 0;
      }
      if (ist)
        fixedP();
      else
        fixedT();
      lnalabel[1] = lnaname[1];
      if (lnaname[1] == "CO2") {
        xco2 = 1;
      } else if (lnaname[1] == "H2O") {
        xh2o = 1;
      } else {
        setupfluid();
        putstr(1, scr.setlna == yes ? "for labelling purposes in ln a, " : "for labelling purposes in log a, ",
               0, mcl);
        sstring label;
        promptword("replace name, '" + lnaname[1] + "', with", label);
        // The label changes only when a word is typed; otherwise it stays the variable's name.
        if (!label.empty()) lnalabel[1] = label;
      }
      break;
    }
    case tmucalc:
    case pmucalc: {
      const bool ist = diagrammode == tmucalc;
      if (ask) {
        readfour(std::string(ist ? "T-" : "P-") + mu + " window in which the phase diagram to be drawn",
                 std::string(ist ? "T" : "P") + " low, high , " + mu + "(" + muname[1] + ") low, high",
                 v);
        mulow = v[3];
        muhigh = v[4];
        othervariable = fixedchemicalpotential;
        tpaxis(ist, v, checkmulowhigh, mulow, muhigh);
        // As for log a: the mu value starts at the middle of its window before its list is made.
        muval[1] = (mulow + muhigh) / 2;
        listmu(1, mulow, muhigh);
        if (ist)
          nplist = 0;
        else
          ntlist = 0;
      }
      if (ist)
        fixedP();
      else
        fixedT();
      fluidofname(muname[1].view());
      break;
    }
    default: bombout("diagram", "unknown diagrammode", myfault);
  }
}

// ---- table fields -------------------------------------------------------------------------------

void addTfield(int width, std::string& line, real t) {
  // t is in degrees C and is compared with the kelvin window shifted to C. Below -1e20 gives a
  // blank, below the window "-", above it "+", and 1e20 or more "*". Example: window 400 to 600, t
  // = 650 gives "+".
  std::string s;
  if (t < -1e20L)
    s = "";
  else if (t < tlow - kelvin)
    s = "-";
  else if (t <= thigh - kelvin)
    s = tdec <= 0 ? wholestring(t) : realstring(tdec, true, t);
  else if (t < 1e20L)
    s = "+";
  else
    s = "*";
  addnumbertoline(s, width, line);
}

// Returns -1 for whole numbers above 99.9 kbar. Smaller pressures get more decimals, never fewer
// than pdec, e.g. p = 0.05 with pdec 1 gives 3 decimals, "0.050".
int pfielddecimals(real p) {
  if (p > 99.9L) return -1;
  if (p >= 1) return std::max<int>(pdec, 1);
  if (p >= 0.1L) return std::max<int>(pdec, 2);
  if (p >= 0.01L) return std::max<int>(pdec, 3);
  return std::max<int>(pdec, 4);
}

void addPfield(int width, std::string& line, real p) {
  std::string s;
  if (p < -1e20L) {
    s = " ";
  } else if (p < plow) {
    s = "-";
  } else if (p <= phigh) {
    const int d = pfielddecimals(p);
    s = d < 0 ? wholestring(p) : realstring(d, true, p);
  } else if (p < 1e20L) {
    s = "+";
  } else {
    s = "*";
  }
  addnumbertoline(s, width, line);
}

// Same markers as the T and P fields, measured against the x(CO2) window.
void addxfield(int mindigits, int width, std::string& line, real x) {
  std::string s;
  if (x < -1e20L)
    s = " ";
  else if (x < xco2low)
    s = "-";
  else if (x <= xco2high)
    s = realstring(ndecimals(mindigits == 0, mindigits, x), true, x);
  else if (x < 1e20L)
    s = "+";
  else
    s = "*";
  addnumbertoline(s, width, line);
}

// ---- name lookups -------------------------------------------------------------------------------

int16 emindex(std::string_view name) {
  // Returns the 1-based end-member index, or 0 when the name is absent or its end-member is listed
  // in exclem, so callers test 0 for none.
  const sstring key = tosstring(name);
  for (int i = 1; i <= rl.nem; ++i)
    if (rl.emname[i] == key) {
      for (int k = 1; k <= nexclem; ++k)
        if (exclem[k] == i) return 0;
      return static_cast<int16>(i);
    }
  return 0;
}

void findspecialems() {
  ico2 = emindex("CO2");
  ih2o = emindex("H2O");
  icrd = emindex("crd");
  ifcrd = emindex("fcrd");
  // ilna is set only when an activity variable exists; otherwise it keeps its earlier value.
  if (nlna >= 1) ilna = emindex(lnaname[1].view());
}

}  // namespace pg
