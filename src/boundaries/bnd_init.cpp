// Boundary set-up: reads every string of every kind, conditions the water-level forcing series,
// allocates the per-cell state, and builds the list of all strings and the closed-face list.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boundaries/bnd_forcing.h"
#include "boundaries/bnd_setup.h"
#include "boundaries/bnd_strings.h"
#include "boundaries/boundaries.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "nesting/nesting.h"
#include "schemes/series_helpers.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/numerics.h"
#include "utilities/text.h"

namespace tqr {

namespace {

std::string rtrim(const std::string& s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

template <class Record>
void read_string(Record& r) {
  READ_BNDSTR(r.bidfile, r.bidpath, r.istrtype, r.idnum, r.nbndcells, r.cells, r.faces);
}

Array1<float> zeros(int n) { return Array1<float>(std::max(n, 0), 0.0f); }

// Cross-shore strings cannot be set up on a polygonal mesh: the run stops before any string is
// read, naming the card of the first such string.
void no_mesh_strings() {
  const BND_DEF& b = g_bnd;
  if (faces_have_directions(g_geo)) return;
  auto stop = [](const std::string& what, const std::string& card, const std::string& file, const std::string& path) {
    DIAG_PRINT_ERROR("A polygonal mesh cannot carry " + what,
                     "  Card: " + card + ", string " + rtrim(file) + " " + rtrim(path),
                     "  These strings need the cell-centre world coordinates of a Cartesian or telescoping grid");
  };
  if (b.ncsstr > 0) stop("cross-shore boundary strings", "CROSS_SHORE_CELLSTRING", b.cs_str(1).bidfile, b.cs_str(1).bidpath);
}

// Interpolation order of a series of n values: 1..3 and at most n - 1.
int series_order(int order, int n) { return std::max(1, std::min({order, 3, n - 1})); }

// Moving average along the string of every time level of a (time, cell) table.
void smooth_space(int iter, int& width, int nt, int nc, Array2<float>& a) {
  if (iter <= 0 || width <= 2 || nc <= 0) return;
  std::vector<float> w(static_cast<size_t>(nc));
  for (int t = 1; t <= nt; ++t) {
    for (int k = 1; k <= nc; ++k) w[static_cast<size_t>(k - 1)] = a(t, k);
    MOVING_AVERAGE(iter, width, nc, w.data());
    for (int k = 1; k <= nc; ++k) a(t, k) = w[static_cast<size_t>(k - 1)];
  }
}
// Moving average in time of the series of every cell of a (time, cell) table.
void smooth_time(int iter, int& width, int nt, int nc, Array2<float>& a) {
  if (iter <= 0 || width <= 0 || nt <= 0) return;
  std::vector<float> w(static_cast<size_t>(nt));
  for (int k = 1; k <= nc; ++k) {
    for (int t = 1; t <= nt; ++t) w[static_cast<size_t>(t - 1)] = a(t, k);
    MOVING_AVERAGE(iter, width, nt, w.data());
    for (int t = 1; t <= nt; ++t) a(t, k) = w[static_cast<size_t>(t - 1)];
  }
}

// A multiple water-level string that a water-level-and-velocity string repeats (same identity
// file and path) survives only as the latter; each removal is reported.
void remove_repeated_mh() {
  BND_DEF& b = g_bnd;
  if (b.nmhstr <= 0 || b.nmhvstr <= 0) return;
  std::vector<int> keep;
  for (int i = 1; i <= b.nmhstr; ++i) {
    const MH_TYPE& m = b.mh_str(i);
    bool repeated = false;
    for (int j = 1; j <= b.nmhvstr && !repeated; ++j)
      repeated = rtrim(b.mhv_str(j).bidpath) == rtrim(m.bidpath) && rtrim(b.mhv_str(j).bidfile) == rtrim(m.bidfile);
    if (repeated)
      DIAG_PRINT_MESSAGE("Multiple water level string removed: a water level and velocity string repeats it",
                         "  File " + rtrim(m.bidfile), "  Path " + rtrim(m.bidpath));
    else
      keep.push_back(i);
  }
  if (static_cast<int>(keep.size()) == b.nmhstr) return;
  Array1<MH_TYPE> kept(static_cast<long>(keep.size()));
  for (size_t n = 0; n < keep.size(); ++n) kept(static_cast<long>(n + 1)) = b.mh_str(keep[n]);
  b.mh_str = kept;
  b.nmhstr = static_cast<int>(keep.size());
}

void setup_single(H_TYPE& r) {
  const GEO_DEF& g = g_geo;
  read_string(r);
  const int n = r.nbndcells;
  bnd_zero_wse_state(r);
  if ((std::fabs(r.wsegradx) > 1.0e-20f || std::fabs(r.wsegrady) > 1.0e-20f) && n > 0) {
    const int ref = r.cells(std::max(1, n / 2));
    for (int k = 1; k <= n; ++k)
      r.wseadj(k) = r.wsegradx * (g.x(r.cells(k)) - g.x(ref)) + r.wsegrady * (g.y(r.cells(k)) - g.y(ref));
  }
}

void setup_multi(MH_TYPE& r) {
  read_string(r);
  r.wsebnd = zeros(r.nbndcells);
  r.wsebnd0 = zeros(r.nbndcells);
}

void setup_multi_vel(MHV_TYPE& r) {
  read_string(r);
  for (Array1<float>* a : {&r.wsebnd, &r.wsebnd0, &r.ubnd, &r.ubnd0, &r.vbnd, &r.vbnd0}) *a = zeros(r.nbndcells);
}

// A water-level curve interpolated at order 2 or 3 can swing far outside its record between
// unevenly spaced points; a swing beyond the record's range by more than a tenth of its span
// warns, naming the file and the time of the worst point (sampled 20 times per interval).
void warn_curve_overshoot(const H_TYPE& r) {
  const int n = r.ntimes;
  if (r.order < 2 || n < 3) return;
  const float* y = r.wsecurv.data();
  const float lo = *std::min_element(y, y + n), hi = *std::max_element(y, y + n);
  const float span = hi - lo;
  if (!(span > 0.0f)) return;
  float worst = 0.0f, at = 0.0f, value = 0.0f;
  int inc = 0;
  for (int k = 1; k < n; ++k)
    for (int q = 1; q < 20; ++q) {
      const float t = r.times(k) + (r.times(k + 1) - r.times(k)) * static_cast<float>(q) / 20.0f;
      float w[4];
      int m = 0;
      PLAGR_FIT(n, r.times.data(), t, 4, w, std::min(r.order, 3), m, inc);
      const float v = PLAGR_EVAL(n, y, 4, w, m, inc);
      const float out = std::max(v - hi, lo - v);
      if (out > worst) worst = out, at = t, value = v;
    }
  if (worst > 0.1f * span)
    DIAG_PRINT_WARNING("Water level curve interpolation leaves the range of its record: " + rtrim(r.datafile),
                       "  Order " + std::to_string(r.order) + " interpolation gives " + fmt::F0(value, 3) +
                           " m at time " + fmt::F0(at, 3) + " hrs",
                       "  The record lies between " + fmt::F0(lo, 3) + " and " + fmt::F0(hi, 3) + " m",
                       "  TIME_INTERP_ORDER 1 follows the record without overshoot");
}

}  // namespace

void BND_READ_WSE_FORCING() {
  BND_DEF& b = g_bnd;
  for (int i = 1; i <= b.nhstr; ++i) {
    H_TYPE& r = b.h_str(i);
    if (!rtrim(r.datafile).empty()) {
      READ_SNGLWSEDATA(r.datafile, r.datapath, r.ntimes, r.times, r.wsecurv);
      r.order = series_order(r.order, r.ntimes);
      if (r.tsmoothiter > 0 && r.tsmoothwidth > 0 && r.ntimes > 0)
        MOVING_AVERAGE(r.tsmoothiter, r.tsmoothwidth, r.ntimes, r.wsecurv.data());
      warn_curve_overshoot(r);
    }
    if (r.offkind == 2) {
      READ_OFFSETWSEDATA(r.offfile, r.offpath, r.noff, r.offtimes, r.offcurv);
      r.offinc = 1;
      r.offorder = series_order(r.order, r.noff);
    }
  }
  for (int i = 1; i <= b.nmhstr; ++i) {
    MH_TYPE& r = b.mh_str(i);
    const int n = r.nbndcells;
    READ_MULTIWSEDATA(r.datafile, r.datapath, n, r.cells, r.ntimes, r.times, r.wsecurv2);
    r.order = series_order(r.order, r.ntimes);
    smooth_space(r.ssmoothiter, r.ssmoothwidth, r.ntimes, n, r.wsecurv2);
    smooth_time(r.tsmoothiter, r.tsmoothwidth, r.ntimes, n, r.wsecurv2);
  }
  for (int i = 1; i <= b.nmhvstr; ++i) {
    MHV_TYPE& r = b.mhv_str(i);
    const int n = r.nbndcells;
    READ_MULTIWSEDATA(r.datafile, r.datapath, n, r.cells, r.ntimes, r.times, r.wsecurv2);
    READ_MULTIVELDATA(r.veldatafile, r.veldatapath, n, r.cells, r.nveltimes, r.veltimes, r.ucurv2, r.vcurv2);
    r.order = series_order(r.order, std::min(r.ntimes, r.nveltimes));
    smooth_space(r.ssmoothiter, r.ssmoothwidth, r.ntimes, n, r.wsecurv2);
    smooth_space(r.velssmoothiter, r.velssmoothwidth, r.nveltimes, n, r.ucurv2);
    smooth_space(r.velssmoothiter, r.velssmoothwidth, r.nveltimes, n, r.vcurv2);
    smooth_time(r.tsmoothiter, r.tsmoothwidth, r.ntimes, n, r.wsecurv2);
    smooth_time(r.veltsmoothiter, r.veltsmoothwidth, r.nveltimes, n, r.ucurv2);
    smooth_time(r.veltsmoothiter, r.veltsmoothwidth, r.nveltimes, n, r.vcurv2);
  }
}

void BND_INIT() {
  BND_DEF& b = g_bnd;
  no_mesh_strings();
  remove_repeated_mh();

  // Flat tidal cards left unpaired, before any string is read; then flux strings, then tidal
  // and harmonic strings.
  bnd_check_flat_tidal();
  for (int i = 1; i <= b.nqstr; ++i) bnd_setup_flux(i);
  for (int i = 1; i <= b.nthstr; ++i) bnd_setup_tidal(i);

  // Water-level strings: string, gradient offsets and zeroed state, then their forcing series.
  for (int i = 1; i <= b.nhstr; ++i) setup_single(b.h_str(i));
  for (int i = 1; i <= b.nmhstr; ++i) setup_multi(b.mh_str(i));
  for (int i = 1; i <= b.nmhvstr; ++i) setup_multi_vel(b.mhv_str(i));
  BND_READ_WSE_FORCING();

  // Cross-shore strings, deep end first.
  bnd_setup_xshore();
  // Parent simulations, then the nested strings whose weights are built on the parent grids.
  NEST_PARENT_SETUP();
  NEST_STRINGS_SETUP();
  // Tidal-database strings: every code-9 string whole, then the code-10 strings.
  for (int i = 1; i <= b.nnthstr; ++i) bnd_setup_tdb(i);
  for (int i = 1; i <= b.nnthvstr; ++i) bnd_setup_tdb_vel(i);
  NEST_RELEASE_PARENT_GRIDS();

  BND_STR_LIST();
  BND_CLOSED_FACES();
}

}  // namespace tqr
