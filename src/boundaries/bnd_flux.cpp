// Flux (river) strings: their set-up (inflow direction, discharge units, series) and the
// distribution of a string's discharge over its open faces at every outer iteration.
#include <algorithm>
#include <cmath>
#include <string>

#include "boundaries/bnd_forcing.h"
#include "boundaries/bnd_private.h"
#include "boundaries/bnd_setup.h"
#include "boundaries/bnd_strings.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "schemes/series_helpers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

float bnd_flux_inflow_angle(const Q_TYPE& r) {
  if (r.nbndcells <= 0) return 0.0f;
  const GEO_DEF& g = g_geo;
  if (r.istrtype == 1) {
    const int m = std::max(1, r.nbndcells / 2);
    return static_cast<float>(4 - g.idirface(r.faces(m), r.cells(m))) * 90.0f;
  }
  // Node string: the inward normal of the string, the sum of its faces' inward normals weighted
  // by their lengths (for a straight string its exact normal, whatever the cells behind it).
  double sx = 0.0, sy = 0.0;
  const int n = std::min<int>(r.nbndcells, static_cast<int>(std::min(r.cells.size(), r.faces.size())));
  for (int j = 1; j <= n; ++j) {
    const int c = r.cells(j), f = r.faces(j);
    if (c < 1 || c > g.ncells || f < 1 || f > g.ncface(c)) continue;
    sx -= static_cast<double>(g.fnx(f, c)) * g.ds(f, c);
    sy -= static_cast<double>(g.fny(f, c)) * g.ds(f, c);
  }
  return static_cast<float>(std::atan2(sy, sx) * (180.0 / 3.14159265358979323846));
}

void bnd_setup_flux(int s) {
  Q_TYPE& r = g_bnd.q_str(s);
  READ_BNDSTR(r.bidfile, r.bidpath, r.istrtype, r.idnum, r.nbndcells, r.cells, r.faces);

  const float theta = bnd_flux_inflow_angle(r);
  if (r.angle < -900.0f) {
    r.angle = theta;
  } else {
    float d = std::fmod(r.angle - theta, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    if (std::fabs(d) >= 90.0f)
      DIAG_PRINT_WARNING("User-specified angle is more than 90 degrees off calculated inflow angle for flux boundary " +
                         std::to_string(s));
  }

  const float factor = flux_units_factor(r.iunits, r.nbndcells);
  if (r.ifluxmode == 1) {
    r.qvalue *= factor;
  } else if (r.ifluxmode == 2) {
    READ_FLUXDATA(r.datafile, r.datapath, r.ntimes, r.times, r.qcurv);
    r.order = std::max(1, std::min(r.order, r.ntimes - 1));
    // Smoothing comes before the unit conversion.
    if (r.tsmoothiter > 0 && r.tsmoothwidth > 0 && r.ntimes > 0)
      MOVING_AVERAGE(r.tsmoothiter, r.tsmoothwidth, r.ntimes, r.qcurv.data());
    for (int k = 1; k <= r.ntimes; ++k) r.qcurv(k) *= factor;
  } else if (r.ifluxmode == 3) {
    // A rating curve is used as read.
    READ_FLUXDATA(r.datafile, r.datapath, r.nrating, r.ratingwse, r.ratingq);
  }
}

void bnd_flux_warning(int idnum, float specified, float calculated) {
  DIAG_PRINT_WARNING("Problem distributing flow at flux boundary ",
                     "   Flux Boundary:   " + fmt::list_int(idnum),
                     "   Specified Flux:  " + fmt::list_real(specified) + " m^3/s",
                     "   Calculated Flux: " + fmt::list_real(calculated) + " m^3/s");
}

// Every open face of a flux string gets a ghost-cell velocity along the inflow direction whose
// size goes as hk^convcoef / n (Manning's law up to a common factor), scaled so that the wet
// faces together carry the string's discharge; dry faces carry nothing.
void BNDRIVER_VEL() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& fl = g_flow;
  const Array1<float>& coefman = g_fric.coefman;
  for (int s = 1; s <= g_bnd.nqstr; ++s) {
    const Q_TYPE& r = g_bnd.q_str(s);
    const float theta = r.angle * 0.017453292f;
    const float ct = std::cos(theta), st = std::sin(theta);
    float sum = 0.0f;
    for (int k = 1; k <= r.nbndcells; ++k) {
      const int i = r.cells(k), f = r.faces(k), gc = g.cell2cell(f, i);
      const float wet = static_cast<float>(fl.iwet(gc) * fl.iwet(i));
      const float w = std::pow(std::max(fl.hk(f, i), 0.0f), r.convcoef) * wet / std::max(coefman(i), 1.0e-5f);
      fl.u(gc) = w * ct;
      fl.v(gc) = w * st;
      sum += (fl.v(gc) * g.fny(f, i) + fl.u(gc) * g.fnx(f, i)) * fl.hk(f, i) * g.ds(f, i);
    }
    const float factor = r.qflux / std::max(std::fabs(sum), 1.0e-6f);
    float total = 0.0f;
    for (int k = 1; k <= r.nbndcells; ++k) {
      const int i = r.cells(k), f = r.faces(k), gc = g.cell2cell(f, i);
      const float wet = static_cast<float>(fl.iwet(gc) * fl.iwet(i));
      fl.u(gc) *= factor;
      fl.v(gc) *= factor;
      const float q = (fl.u(gc) * g.fnx(f, i) + fl.v(gc) * g.fny(f, i)) * wet * g.ds(f, i) * fl.hk(f, i);
      fl.flux(f, i) = q;
      fl.flux(g.nbrface(f, i), gc) = -q;
      total -= q;
    }
    if (r.qflux != 0.0f && std::fabs((total - r.qflux) / r.qflux) > 0.001f)
      bnd_flux_warning(r.idnum, r.qflux, total);
  }
}

}  // namespace tqr
