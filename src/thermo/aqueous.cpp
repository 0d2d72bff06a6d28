// Terms of species dissolved in an aqueous fluid: the solvent volume and
// dielectric constant of an H2O-CO2 solvent and the Debye-Hueckel term.
// P in kbar, T in K, volumes in kJ/kbar.
#include <cmath>

#include "common/io.hpp"
#include "common/settings.hpp"
#include "thermo/thermo.hpp"

namespace pg {

// Volume of the H2O-CO2 solvent: the mole-fraction average of the pure
// volumes plus a non-ideal term from the P derivative of 1/V.
real solventvolume(real P, real T, real xc, real xh) {
  real vw, vc, rtlnf;
  if (xc > 0) {
    real vw1, vc1;
    co2eos(vc, rtlnf, P, T);
    h2oeos(vw, rtlnf, P, T);
    co2eos(vc1, rtlnf, P + 0.0001L, T);
    h2oeos(vw1, rtlnf, P + 0.0001L, T);
    real vm = xc * vc + xh * vw;
    real vm1 = xc * vc1 + xh * vw1;
    // V = Vm + 21 xc xh (1/Vm' - 1/Vm)/0.0001
    return vm + 21 * xc * xh * (1 / vm1 - 1 / vm) / 0.0001L;
  }
  h2oeos(vw, rtlnf, P, T);
  return vw;
}

// Dielectric term of water in the solvent at density rho = (1.8015 xh + 4.401 xc)/V.
real dielectricwater(real P, real T, real xc, real xh, real V) {
  real rho = (1.8015L * xh + 4.401L * xc) / V;
  real t215 = T - 215;
  real bracket = std::exp(263307.7L / (T * T) - 1246.311L / T - 69.28953L * P / T - 20444.73L * P / (T * T)) -
                 4.044525L * P / T + 103.618L / std::sqrt(T) + 75.32165L / t215 -
                 23.23778L / std::sqrt(t215) - 3.548184L / std::sqrt(std::sqrt(t215));
  return 1 + rho * bracket;
}

// Dielectric constant of the solvent: (u + sqrt(u^2 + 8))/4 with
// u = 1 + (22.7024/V) [xh (0.147 + 835.25 g/T) + 0.265 xc].
real dielectricmix(real P, real T, real xc, real xh, real V) {
  real g = dielectricwater(P, T, xc, xh, V);
  real u = 1 + (22.7024L / V) * (xh * (0.147L + 835.25L * g / T) + 0.265L * xc);
  return (u + std::sqrt(u * u + 8)) / 4;
}

// DH = -A zz sqrt(I)/(1 + 4.5e-10 B sqrt(I)), with A and B from the solvent
// volume and dielectric constant.
real dhsolute(real P, real T, real fco2, real fh2o, real I, real zz) {
  real xc = fco2 / (fco2 + fh2o);
  real xh = fh2o / (fco2 + fh2o);
  real V = solventvolume(P, T, xc, xh);
  real eps = dielectricmix(P, T, xc, xh, V);
  real s = 1 / std::sqrt(1e-5L * V * eps * T);
  real A = 57674.4L * s / (T * eps);
  real B = 15902100000.0L * s;
  real sqI = std::sqrt(I);
  real dh = -A * zz * sqI / (1 + 4.5e-10L * B * sqI);
  if (calcset.infolevel == 5) {
    std::string line;
    addtoline("xco2 = ", 0, line);
    addrealtoline(4, false, 0, line, xc);
    addtoline(", xh2o = ", 0, line);
    addrealtoline(4, false, 0, line, xh);
    addtoline(", I = ", 0, line);
    addrealtoline(5, true, 0, line, I);
    addtoline(", A = ", 0, line);
    addrealtoline(8, false, 0, line, A);
    addtoline(", B x 10^-10 = ", 0, line);
    addrealtoline(8, false, 0, line, B * 1e-10L);
    addtoline(", DH(solute) = ", 0, line);
    addrealtoline(5, true, 0, line, dh);
    putstr(0, line, 1, mconsole | mout | mlog);
  }
  return dh;
}

}  // namespace pg
