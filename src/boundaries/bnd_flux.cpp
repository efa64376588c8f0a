// Flux (river) strings: their set-up (inflow direction, discharge units, series) and the
// distribution of a string's discharge over its open faces at every outer iteration.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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
#include "utilities/text.h"

namespace tqr {

float bnd_flux_inflow_angle(const Q_TYPE& r) {
  if (r.nbndcells <= 0) return 0.0f;
  const GEO_DEF& g = g_geo;
  // The inward normal of the string: the sum of its open faces' inward normals weighted by their
  // lengths (for a straight string its exact normal, whatever the cells behind it; for a string
  // of cells whose open faces point different ways, the way the water can enter on the whole).
  double sx = 0.0, sy = 0.0, length = 0.0;
  const int n = std::min<int>(r.nbndcells, static_cast<int>(std::min(r.cells.size(), r.faces.size())));
  for (int j = 1; j <= n; ++j) {
    const int c = r.cells(j), f = r.faces(j);
    if (c < 1 || c > g.ncells || f < 1 || f > g.ncface(c)) continue;
    sx -= static_cast<double>(g.fnx(f, c)) * g.ds(f, c);
    sy -= static_cast<double>(g.fny(f, c)) * g.ds(f, c);
    length += g.ds(f, c);
  }
  // Open faces that face each other in equal measure give no way in: a cell string then takes
  // the open face of its middle cell.
  if (r.istrtype == 1 && std::hypot(sx, sy) <= 1.0e-6 * length) {
    const int m = std::max(1, r.nbndcells / 2);
    return static_cast<float>(4 - g.idirface(r.faces(m), r.cells(m))) * 90.0f;
  }
  const double deg = std::atan2(sy, sx) * (180.0 / 3.14159265358979323846);
  // A cell string entering along a grid axis keeps the axis angle as 0, 90, 180 or 270 exactly.
  if (r.istrtype == 1 && (sx == 0.0 || sy == 0.0) && (sx != 0.0 || sy != 0.0))
    return static_cast<float>(std::fmod(std::lround(deg / 90.0) * 90 + 360, 360));
  return static_cast<float>(deg);
}

namespace {
// A grid-frame angle (degrees counter-clockwise from the grid x axis) as the compass direction
// the cards use (degrees clockwise from north, world frame), from 0 to 360.
float compass_of(float a) {
  float d = std::fmod(90.0f - a - g_geo.gridangle, 360.0f);
  if (d < 0.0f) d += 360.0f;
  return d == 0.0f ? 0.0f : d;  // no negative zero
}
std::string degrees(float a) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", static_cast<double>(compass_of(a)));
  return b;
}
}  // namespace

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
    // Water pushed along the string or out of the model through its inflow faces cannot
    // enter: the first steps would diverge.
    if (std::fabs(d) >= 90.0f) {
      std::vector<std::string> lines{
          "Inflow direction is 90 degrees or more off the flux string's inflow: the water cannot enter",
          "  Given: " + degrees(r.angle) + " deg; the string's inflow (perpendicular to it, into "
          "the model): " + degrees(theta) + " deg",
          "  Flux boundary " + std::to_string(s) + ", " + rtrim(r.bidfile) + " " + rtrim(r.bidpath)};
      if (!r.angleplace.empty()) lines.push_back(r.angleplace);
      diag_error_lines(lines);
    }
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
