// Defaults of the settings block, restored before every script is read.
#include <cstring>

#include "control/settings.hpp"

namespace pg {

void setscriptdefaults() {
  defsdaparams = yes;
  usedefsda = yes;
  justrelu = no;
  setTwindow = no;
  setPwindow = no;
  setTinterval = no;
  setPinterval = no;
  tinterval = 0;
  pinterval = 0;
  setdefTwindow = no;
  setdefPwindow = no;
  deftlow = 300;
  defthigh = 1500;
  defplow = 0.1L;
  defphigh = 20;
  calctatp = ask;
  calctype = -1;
  printcor = no;
  redebug = no;
  // A dataset of the newer generation cannot be treated as an older one.
  like6 = dsmode > 3 ? yes : no;
  infolevel = 1;
  fdaccess = 0;
  latexflag = no;
  seta = no;
  setlna = no;
  setloga = no;
  nlna = 0;
  setmu = no;
  nmu = 0;
  setiso = no;
  setisoname.clear();
  setisolow = setisohigh = setisostep = 0;
  usebulk = no;
  setmodeiso = ask;
  modeisoname.clear();
  modeisolow = modeisohigh = modeisostep = 0;
  zeromodeiso = ask;
  zeromodename[1].clear();
  zeromodename[2].clear();
  calcsdnle = no;
  fractionation = no;
  fractdebug = no;
  allphases = ask;
  fluidpresent = no;
  fluidexcess = no;
  inexcessflag = no;
  inexcess0 = no;
  ninexcess = 0;
  ninexcess0 = 0;
  setvariance = no;
  which = no;
  nwhich = 0;
  nwhichwritten = 0;
  exclude = no;
  nexclude = 0;
  exbuff = no;
  fifi = no;
  project = no;
  setproject = no;
  nprojox = projmode = nproj = 0;
  pseudosection = no;
  setbulk = no;
  onebulk = no;
  splitbulk = yes;
  onebulkx = -1;
  nbulkox = 0;
  nbulks = 0;
  c8 = no;
  modebox = no;
  projcomp = ask;
  autovar = no;
  refitflag = no;
  oldmethod = yes;
  calcg = yes;
  dogminflag = no;
  calcsv = calcah2o = calcmu = calcmuo = no;
  incthermo = no;
  incax = yes;
  incnler = no;
  usecalcq = no;
  nrbiprop = -1;
  rmath = gmath = cmath = txmath = smath = xinsmath = tabsmath = no;
  plotixout = yes;
  noeinfo = yes;
  printxyz = no;
  xyzguess = no;
  nxyz = -1;
  ptguess = no;
  pguess = -101;
  tguess = -101;
  printmode = no;
  modeguess = no;
  nmodeguess = -1;
  printsf = no;
  printbulkinfo = no;
  rbi = no;
  convliq = no;
  nconvliqrow = -1;
  nconvliqcol = -1;
  nlerehelp = no;
  samecoding = no;
  nsamecoding = -1;
  allowpure = no;
  oblique = no;
  nnudge = -1;
  nrgb = -1;
  batch = batchdebug = mcdebug = no;
  mcoutcurrentway = yes;
  flittering = false;
  mccorron = false;
  nmc = nmccorr = nmcrange = nmcfunc = -1;
  nbatch = nbxyzguess = nbatchreq = filterbatch = -1;
  filterset = 0;
  nbatchswitch = nbatchbulk = nbatchbulkox = 0;
  mcitmax = 1;
  printcov = yes;
  dataok = ask;
  setrockname = no;
  setfluid = no;
  maxsd = 30;
  progress = makeinfo = avpdebug = oisr = no;
  setisr = no;
  nisr = 0;
  nisrem = 0;
  doallr = ask;

  // The records of the list keywords start empty, so nothing of an earlier
  // script can show through a count.
  std::memset(static_cast<void*>(batchrec), 0, sizeof batchrec);
  std::memset(static_cast<void*>(bxyzguess), 0, sizeof bxyzguess);
  std::memset(static_cast<void*>(batchreqrec), 0, sizeof batchreqrec);
  for (auto& b : batchon) b = false;
  for (auto& b : batchorder) b = 0;
  for (auto& m : mcrec) m = mctype{};
  for (auto& m : mccorrrec) m = mccorrtype{};
  for (auto& m : mcrangerec) m = mcrangetype{};
  for (auto& m : mcfuncrec) m = mcfunctype{};
  for (auto& m : nudgerec) m = nudgetype{};
  for (auto& k : nsamecodeitem) k = 0;
  for (int k = 1; k <= maxlna; ++k) {
    lnaname[k].clear();
    lnaval[k] = 10;  // "to be set"
    muname[k].clear();
    muval[k] = 0;
  }
}

}  // namespace pg
