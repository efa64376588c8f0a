// Tidal and harmonic strings (constituents for the whole string, phase lag per cell) and
// tidal-database strings (constituents per cell): the pairing check of the flat tidal cards,
// the set-up of each tidal or harmonic string, and the forced levels and velocities at each step.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boundaries/bnd_forcing.h"
#include "boundaries/bnd_setup.h"
#include "boundaries/bnd_strings.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "schemes/vector_kernels.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/numerics.h"
#include "utilities/text.h"

namespace tqr {

namespace {


const char* kind(const TH_TYPE& r) { return r.istidal ? "tidal" : "harmonic"; }

}  // namespace

void bnd_check_flat_tidal() {
  BND_DEF& b = g_bnd;
  if (b.tidalcardnew && !b.tidalblockpending)
    DIAG_PRINT_ERROR("Missing tidal constituents for cell string",
                     "Tread= " + fmt::L(b.tidalcardnew, 2) + "  Tide_read=" + fmt::L(b.tidalblockpending, 2));
  // Constituents that no cell string took (a flat constituent block without its cell-string
  // card): only that record is dropped; the strings that are complete stay.
  std::vector<int> keep;
  for (int i = 1; i <= b.nthstr; ++i) {
    const TH_TYPE& r = b.th_str(i);
    if (!rtrim(r.bidfile).empty()) {
      keep.push_back(i);
      continue;
    }
    DIAG_PRINT_WARNING("Missing cell string for tidal constituents", "  Tidal constituents will be ignored",
                       "  Record " + std::to_string(i) + " of the tidal and harmonic strings (" + kind(r) +
                           ", " + std::to_string(r.ntc) + " constituents)");
  }
  b.tidalblockpending = false;
  if (static_cast<int>(keep.size()) == b.nthstr) return;
  Array1<TH_TYPE> kept(static_cast<long>(keep.size()));
  for (size_t n = 0; n < keep.size(); ++n) kept(static_cast<long>(n + 1)) = std::move(b.th_str(keep[n]));
  b.th_str = std::move(kept);
  b.nthstr = static_cast<int>(keep.size());
}

void bnd_setup_tidal(int s) {
  const GEO_DEF& g = g_geo;
  TH_TYPE& r = g_bnd.th_str(s);
  READ_BNDSTR(r.bidfile, r.bidpath, r.istrtype, r.idnum, r.nbndcells, r.cells, r.faces);
  const int n = r.nbndcells;
  bnd_zero_wse_state(r);
  r.phaselag.resize(std::max(n, 0), std::max(r.ntc, 0), 0.0f);
  // A string with no constituent would be forced at its offset level only: no tide at all.
  if (r.ntc <= 0)
    DIAG_PRINT_ERROR("No constituents for " + std::string(kind(r)) + " boundary string " + std::to_string(s),
                     "  Cellstring File: " + rtrim(r.bidfile), "  Cellstring Path: " + rtrim(r.bidpath),
                     "  Give its constituents or a tidal database");
  // Without a start date the nodal factors and equilibrium arguments are those of year 0.
  if (r.istidal && r.ntc > 0 && g_time.startdatetime[0] == 0)
    DIAG_PRINT_WARNING("Start date missing for tidal boundary string " + std::to_string(s),
                       "  No STARTING_DATE_TIME card: the nodal factors and phases of its constituents",
                       "  are those of year 0");
  if (n > 0) {
    // Celerity of the incident tide from the string's mean depth below the offset level.
    bool lag = r.incangle > -900.0f && r.ntc > 0;
    float celerity = 0.0f;
    if (lag) {
      float sum = 0.0f;
      for (int k = 1; k <= n; ++k) sum += r.wseoffset - g.zb(r.cells(k));
      const float depth = sum / static_cast<float>(n);
      if (depth > 0.0f) {
        celerity = std::sqrt(g_flow.grav * depth);
      } else {
        lag = false;
        DIAG_PRINT_WARNING("Mean depth of " + std::string(kind(r)) + " boundary string " + std::to_string(s) +
                               " is not positive: no phase lag along the string",
                           "  Cellstring File: " + rtrim(r.bidfile), "  Cellstring Path: " + rtrim(r.bidpath),
                           "  Mean depth: " + fmt::list_real(depth) + " m");
      }
    }
    const int ref = r.cells(std::max(1, n / 2));
    const float ca = std::cos(r.incangle), sa = std::sin(r.incangle);
    for (int k = 1; k <= n; ++k) {
      const float dx = g.x(r.cells(k)) - g.x(ref), dy = g.y(r.cells(k)) - g.y(ref);
      r.wseadj(k) = r.wsegradx * dx + r.wsegrady * dy;
      if (!lag) continue;
      const float hours = (dx * ca + dy * sa) / celerity / 3600.0f;
      for (int j = 1; j <= r.ntc; ++j) r.phaselag(k, j) += r.speed(j) * hours;
    }
  }
  if (r.offkind == 2) {
    READ_OFFSETWSEDATA(r.offfile, r.offpath, r.noff, r.offtimes, r.offcurv);
    r.inc = 1;
  }
}

void bnd_eval_tidal(TH_TYPE& r, float t, float starthrs, float ramp) {
  const int n = r.nbndcells;
  if (n <= 0) return;
  // The offset is the same for every cell: one value per string and step.
  float offset = 0.0f;
  if (r.offkind == 1) {
    offset = r.wseoffset;
  } else if (r.offkind == 2 && r.noff > 0) {
    float w[4];
    int m = 0;
    PLAGR_FIT(r.noff, r.offtimes.data(), t, 4, w, std::max(1, std::min(r.order, 3)), m, r.inc);
    r.offvalue = PLAGR_EVAL(r.noff, r.offcurv.data(), 4, w, m, r.inc);
    offset = r.offvalue;
  }
  // Tidal constituents without nodal factors (a harmonic record switched to tidal) take 1 and 0.
  const bool nodal = r.f.size() >= r.ntc && r.vu.size() >= r.ntc;
  const float tt = t + starthrs;
  for (int j = 1; j <= n; ++j) {
    float sum = 0.0f;
    for (int k = 1; k <= r.ntc; ++k) {
      if (r.istidal) {
        const float f = nodal ? r.f(k) : 1.0f, vu = nodal ? r.vu(k) : 0.0f;
        sum += f * r.amp(k) * std::cos((tt * r.speed(k) + vu) - r.phase(k) + r.phaselag(j, k));
      } else {
        sum += r.amp(k) * std::cos((r.speed(k) * t - r.phase(k)) + r.phaselag(j, k));
      }
    }
    r.wsebnd(j) = ramp * (sum + offset + r.wseadj(j)) + (1.0f - ramp) * r.wsebnd0(j);
  }
}

void bnd_eval_tdb(NTH_TYPE& r, float t, float starthrs, float ramp) {
  const float tt = t + starthrs;
  for (int j = 1; j <= r.nbndcells; ++j) {
    float wse = r.wseoffset;
    for (int k = 1; k <= r.ntc; ++k)
      wse += r.f(k) * r.amp(j, k) * std::cos(tt * r.tcspeed(k) + r.vu(k) - r.phase(j, k));
    r.wsebnd(j) = ramp * wse + (1.0f - ramp) * r.wsebnd0(j);
  }
}

void bnd_eval_tdb_vel(NTHV_TYPE& r, float t, float starthrs, float ramp) {
  const int n = r.nbndcells;
  const float tt = t + starthrs;
  for (int j = 1; j <= n; ++j) {
    r.wsebnd(j) = r.wseoffset;
    r.ubnd(j) = 0.0f;
    r.vbnd(j) = 0.0f;
    for (int k = 1; k <= r.ntc; ++k) {
      const float arg = tt * r.tcspeed(k) + r.vu(k);
      r.wsebnd(j) += r.f(k) * r.amp(j, k) * std::cos(arg - r.phase(j, k));
      r.ubnd(j) += r.f(k) * r.uamp(j, k) * std::cos(arg - r.uphase(j, k));
      r.vbnd(j) += r.f(k) * r.vamp(j, k) * std::cos(arg - r.vphase(j, k));
    }
  }
  // East and north components into the grid's axes, before the ramp: the ramp start values are
  // grid components.
  if (n > 0) ROTATE_VECTOR(n, r.tdbangle, r.ubnd, r.vbnd);
  for (int j = 1; j <= n; ++j) {
    r.wsebnd(j) = ramp * r.wsebnd(j) + (1.0f - ramp) * r.wsebnd0(j);
    r.ubnd(j) = ramp * r.ubnd(j) + (1.0f - ramp) * r.ubnd0(j);
    r.vbnd(j) = ramp * r.vbnd(j) + (1.0f - ramp) * r.vbnd0(j);
  }
}

}  // namespace tqr
