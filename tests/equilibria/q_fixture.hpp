// The invented system of the bulk, isopleth and projection tests, of our own:
// g, an ideal solution of py (Mg3Al2Si3O12) and alm (Fe3Al2Si3O12) on
// x(g) = x(Fe), p(py) = 1 - x, a(py) = (1 - x)^3, a(alm) = x^3; and the
// single phases en (MgSiO3), cor (Al2O3) and q (SiO2). Every end-member has
// H, S and V only (G = H - TS + PV). The dataset form is 4, so like6 is on:
// atoms per formula of the components SiO2 3, Al2O3 5, MgO 2, FeO 2, and
// the normaliser of an end-member is its atoms (py and alm 20, en 5, cor 5,
// q 3). Components in their order: SiO2, Al2O3, MgO, FeO.
#pragma once

#include "tests/equilibria/eq_fixture.hpp"

namespace pg::eqtest {

// Elements Si 1, Al 3, Fe 4, Mg 5, O 10.
inline std::string qdataset(const std::string& extra = "", int nextra = 0) {
  return datasettext(4,
                     {{"py", "3 5 3 3 2 1 3 10 12", "-6280.0 0.2700 11.310"},
                      {"alm", "3 4 3 3 2 1 3 10 12", "-5260.0 0.3400 11.520"},
                      {"en", "1 5 1 1 1 10 3", "-1545.0 0.0660 3.131"},
                      {"cor", "1 3 2 10 3", "-1675.0 0.0510 2.558"},
                      {"q", "1 1 1 10 2", "-910.7 0.0415 2.269"}},
                     extra, nextra, "invented garnet-enstatite-corundum-quartz dataset");
}

inline const char* const gline =
    "g 2 1  x(g) 0.3  p(py) 1 1 1 1 -1 x  p(alm) 1 1 0 1 1 x  ideal\n"
    "  2  xMgX 1 1 1 1 -1 x  xFeX 1 1 0 1 1 x  py 1 1 xMgX 3  alm 1 1 xFeX 3\n";
inline std::string qaxfile(const std::string& more = "") { return std::string(gline) + "en\ncor\nq\n" + more + "*\n"; }

// The script of the isopleth run with its projection plane, asking nothing:
// x(g) at 0.2 and 0.4, T at P = 4 and 6 kbar in 400..1000 degrees C, the
// plane of the apices Al2O3, FeO and MgO (q in excess).
inline const char* const isoplethscript =
    "which g en cor q\nsetexcess q\nsetvariance 2\nsetiso yes x(g) 0.2 0.4 0.2\ncalctatp\n"
    "setTwindow 400 1000\nsetPwindow 4 6\nsetPinterval 2\nproject\nsetproject p 2 4 3\n";

class QTest : public EqTest {
 protected:
  void SetUp() override {
    EqTest::SetUp();
    prefs.dataset = "6q";
    write("pg-ds6q.txt", qdataset());
    write("pg-ax.txt", qaxfile());
  }
  // The set-up with the script lines given and the answers.
  std::string qsetup(const std::string& lines, const std::string& answers = "") {
    write("pg-t.txt", "axfile ax\n" + lines + "*\n");
    return setup(answers);
  }
  static bemvector phaseset(std::initializer_list<int> list) {
    bemvector b{};
    for (int p : list) b[p] = true;
    return b;
  }
  // Phase numbers of the system when all are chosen.
  static constexpr int G = 1, EN = 2, COR = 3, Q = 4;

  testutil::keep<decltype(niso), decltype(bulkxlo), decltype(bulkxhi), decltype(bulkmass), decltype(ibulk),
                 decltype(nprojexcess), decltype(nbulk), decltype(rankdeficit), decltype(gassemblage),
                 decltype(sassemblage), decltype(vassemblage), decltype(hassemblage), decltype(bulkx),
                 decltype(xco2), decltype(xh2o), decltype(xdec), decltype(nxlist), decltype(xsol), decltype(pdec),
                 decltype(tdec), decltype(nresults), decltype(nassem)>
      qkeep_{niso, bulkxlo, bulkxhi, bulkmass, ibulk, nprojexcess, nbulk, rankdeficit, gassemblage,
             sassemblage, vassemblage, hassemblage, bulkx, xco2, xh2o, xdec, nxlist, xsol, pdec, tdec, nresults,
             nassem};
  testutil::keepbytes k1_{isovalue}, k2_{nisovalue}, k3_{bulk1}, k4_{bulk2}, k5_{rbibulk}, k6_{bulkcur},
      k7_{projapex}, k8_{projname}, k9_{inbulk}, k10_{projc}, k11_{modecomp}, k12_{rbiprop}, k13_{nudgerec},
      k14_{batchorder}, k15_{phexcess}, k16_{phexcess0}, k17_{phexcesso}, k18_{lnaval};
};

}  // namespace pg::eqtest
