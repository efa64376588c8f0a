// The coupling's copy of the wave grid: its description taken from the wave model's first
// record, the transfer arrays on it, and the names of the interpolation caches.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "interpolation/intp_weights.h"
#include "sediment/sediment.h"
#include "steering/steer_def.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

struct Placement {
  float x0, y0, angle, xmin, ymin, xmax, ymax;  // origin, angle (deg), extent in the grid frame
  // World position of corner c (0 to 3, counter-clockwise from (xmin, ymin)).
  void corner(int c, double& gx, double& gy) const {
    const double a = angle * 0.017453292519943295, ca = std::cos(a), sa = std::sin(a);
    const double x = (c == 1 || c == 2) ? xmax : xmin, y = c >= 2 ? ymax : ymin;
    gx = x0 + x * ca - y * sa;
    gy = y0 + x * sa + y * ca;
  }
  std::string text(const char* angle_name) const {
    auto n = [](double v) { return trim(fmt::F(v, 16, 3)); };
    std::string t = "origin " + n(x0) + ", " + n(y0) + " m, " + angle_name + " " + n(angle) + " deg, " +
                    n(xmax - xmin) + " x " + n(ymax - ymin) + " m";
    if (xmin != 0.0f || ymin != 0.0f) t += " from " + n(xmin) + ", " + n(ymin) + " m in its own axes";
    return t;
  }
};

// Cartesian and telescoping flow grids: warns when the wave grid covers another rectangle (each
// corner of one within a cell of a corner of the other), naming both placements. Angles of both
// grids are counter-clockwise from east; card files without KWB_VERSION above 13 give GRID_ANGLE
// clockwise, which the warning names.
void check_grid_placement() {
  const STEER_DEF& s = g_steer;
  const GEO_DEF& g = g_geo;
  if (!cells_have_axis_widths(g) || g.ncells < 1 || s.niwav < 1 || s.njwav < 1) return;
  Placement flow{g.xorigin, g.yorigin, g.gridangle, 1e30f, 1e30f, -1e30f, -1e30f};
  float cell = 0.0f;
  for (int c = 1; c <= g.ncells; ++c) {
    flow.xmin = std::min(flow.xmin, g.x(c) - 0.5f * g.dx(c));
    flow.xmax = std::max(flow.xmax, g.x(c) + 0.5f * g.dx(c));
    flow.ymin = std::min(flow.ymin, g.y(c) - 0.5f * g.dy(c));
    flow.ymax = std::max(flow.ymax, g.y(c) + 0.5f * g.dy(c));
    cell = std::max({cell, g.dx(c), g.dy(c)});
  }
  Placement wave{s.x0wav, s.y0wav, s.azthwav, 0.0f, 0.0f, 0.0f, 0.0f};
  for (long i = 1; i <= s.niwav; ++i) {
    wave.xmax += s.dxwav(i);
    cell = std::max(cell, s.dxwav(i));
  }
  for (long j = 1; j <= s.njwav; ++j) {
    wave.ymax += s.dywav(j);
    cell = std::max(cell, s.dywav(j));
  }
  bool same = true;
  for (int a = 0; a < 4 && same; ++a) {
    double fx, fy;
    flow.corner(a, fx, fy);
    bool near = false;
    for (int b = 0; b < 4 && !near; ++b) {
      double wx, wy;
      wave.corner(b, wx, wy);
      near = std::hypot(fx - wx, fy - wy) <= cell;
    }
    same = near;
  }
  if (same) return;
  std::vector<std::string> lines = {"The flow grid and the wave grid do not cover the same area",
                                    "  Flow grid: " + flow.text("angle"), "  Wave grid: " + wave.text("azimuth"),
                                    "  Both angles are counter-clockwise from east"};
  const float given = std::fmod(360.0f - g.gridangle, 360.0f);
  if (g_flow.kwbversion <= 13.0f && given != 0.0f)
    lines.push_back("  GRID_ANGLE " + trim(fmt::F(given, 16, 3)) + " of the flow grid is read clockwise (no KWB_VERSION above 13)");
  diag_warning_lines(lines);
}

}  // namespace

void WAVE_WAVEGRID_INIT() {
  STEER_DEF& s = g_steer;
  const long ni = s.niwav, nj = s.njwav;
  s.xwav.resize(ni, 0.0f);
  s.ywav.resize(nj, 0.0f);
  s.dxwav.resize(ni, 0.0f);
  s.dywav.resize(nj, 0.0f);
  for (Array2<float>* a : {&s.wstrxwav, &s.wstrywav, &s.whgtwav, &s.wperwav, &s.wdisswav,
                           &s.wunitxwav, &s.wunitywav})
    a->resize(ni, nj, 0.0f);
  s.wavmask.resize(ni, nj, 1);
}

void FLOW_WAVEGRID_INIT() {
  STEER_DEF& s = g_steer;
  const long ni = s.niwav, nj = s.njwav, m = INTERP_GRID2CART_WIDTH(g_geo);
  for (Array2<float>* a : {&s.depwav, &s.hwav, &s.etawav, &s.uwav, &s.vwav}) a->resize(ni, nj, 0.0f);
  s.intpflwav.resize_bounds(0, m, 1, ni * nj, 0);
  s.coefflwav.resize_bounds(1, m, 1, ni * nj, 0.0f);
}

void FREEMEMORY_FL_WAV() {
  STEER_DEF& s = g_steer;
  for (Array1<float>* a : {&s.xwav, &s.ywav, &s.dxwav, &s.dywav}) a->clear();
}

void STEER_INIT() {
  STEER_DEF& s = g_steer;
  const WAVEMODEL_DEF& wm = g_wm;
  s.intpfilewavfl = rtrim(g_run.wavepath) + "Intpcoef_wavfl.bin";
  s.intpfileflwav = rtrim(g_run.flowpath) + "Intpcoef_flwav.bin";
  WAVE_FLGRID_INIT();

  // The widths and depths keep the orientation of the depth file, whatever corner the record
  // starts from: the grid takes the depth file's counts.
  s.niwav = wm.ni0 > 0 ? wm.ni0 : wm.wmni;
  s.njwav = wm.nj0 > 0 ? wm.nj0 : wm.wmnj;
  s.ncellwav = s.niwav * s.njwav;
  const long ni = s.niwav, nj = s.njwav;
  if (ni < 1 || nj < 1 || wm.wmdx.size() < ni || wm.wmdy.size() < nj || wm.wmdep.extent(1) < ni ||
      wm.wmdep.extent(2) < nj)
    DIAG_PRINT_ERROR("The wave grid does not match its cell widths and depths",
                     "  Wave grid: " + std::to_string(ni) + " x " + std::to_string(nj));
  WAVE_WAVEGRID_INIT();
  FLOW_WAVEGRID_INIT();
  for (long j = 1; j <= nj; ++j)
    for (long i = 1; i <= ni; ++i) s.depwav(i, j) = s.hwav(i, j) = wm.wmdep(i, j);

  const bool bedchanges = g_sed.sedtrans || g_geo.bathyupdate;
  if (!bedchanges) {
    s.zbopt = 0;
  } else {
    if (s.zbopt < 0) s.zbopt = 1;
    if (s.zbopt > 0) {
      s.depwav0.resize(ni, nj, 0.0f);
      for (long j = 1; j <= nj; ++j)
        for (long i = 1; i <= ni; ++i) s.depwav0(i, j) = wm.wmdep(i, j);
    }
  }

  for (long i = 1; i <= ni; ++i) s.dxwav(i) = wm.wmdx(i);
  for (long j = 1; j <= nj; ++j) s.dywav(j) = wm.wmdy(j);
  s.xwav(1) = 0.5f * s.dxwav(1);
  for (long i = 2; i <= ni; ++i) s.xwav(i) = s.xwav(i - 1) + (s.dxwav(i - 1) + s.dxwav(i)) / 2.0f;
  s.ywav(1) = 0.5f * s.dywav(1);
  for (long j = 2; j <= nj; ++j) s.ywav(j) = s.ywav(j - 1) + (s.dywav(j - 1) + s.dywav(j)) / 2.0f;
  s.azthwav = wm.wmazimuth;
  s.x0wav = wm.wmx0;
  s.y0wav = wm.wmy0;
  check_grid_placement();
}

}  // namespace tqr
