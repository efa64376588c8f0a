// The Lund-VANT formula of the legacy sediment family for one cell, in double precision: the
// wave orbital velocity from the wavelength approximation, grain size, fall velocity and critical
// stress, then the shared stress, suspended-load and bed-load relations of the Lund-VANT library.
// No state: safe to call from parallel loops.
#include <cmath>

#include "explicit/explicit_legacy.h"
#include "flow/flow.h"
#include "sediment/sed_lib.h"
#include "sediment/sed_lundvant.h"

namespace tqr {

void LUNDVANT_(double H, double T, double Db, double U, double h, double d50, double phi,
               double nu, double rhow, double rhos, int ripples, LUNDVANT_OUT& out) {
  const double g = static_cast<double>(g_flow.grav);
  const double twopi = 2.0 * lundvant::kPi<double>;
  out.qb = 0.0;
  out.qs = 0.0;

  // Near-bed orbital velocity (no waves without a period or a depth).
  double uw = 0.0;
  if (T > 0.0 && h > 0.0) {
    const double L = LUND_WAVELENGTH(T, h, g);
    uw = g * (H / 2.0) * T / L / std::cosh(twopi * h / L);
  }

  const double dstar = DIAM2DSTAR(g, nu, rhos / rhow, d50);
  out.ws = FALLVEL_SOULSBY(nu, d50, dstar, 0.0);
  out.taucr = g * (rhos - rhow) * SHIELDS_SOULSBY(dstar) * d50;

  LundShearT<double> sh;
  SHEARLUND(ripples, g, h, U, uw, T, phi, rhos, rhow, d50, sh);
  out.fc = sh.fc;
  out.fw = sh.fw;
  out.taucwm = sh.taucw_s;
  out.taucwmax = sh.taucwmax_s;

  double pf = 0.0;
  SUSPLUND(g, h, U, uw, rhos, rhow, d50, out.ws, dstar, sh, Db, out.taucr, out.cR, out.eps, out.qs,
           pf, out.ustarc, out.ustarw);
  // The profile factor keeps its previous value where no suspended load is computed.
  if (h > 0.0 && out.eps > 0.0 && out.ws > 0.0) out.pf = pf;

  BEDLUND(g, rhos, rhow, sh.tauc_s, sh.taucw_s, sh.taucwmax_s, out.taucr, out.qb);
}

}  // namespace tqr
