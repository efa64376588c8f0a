// Forcing values of nested strings from their parent's windows: each string keeps its own window
// of parent levels interpolated to its cells (computed once per level), and interpolates it in
// time at every step.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "io/timeseries.h"
#include "nesting/nesting.h"
#include "utilities/diag_lib.h"
#include "utilities/numerics.h"
#include "utilities/text.h"

namespace tqr {

namespace {

constexpr float kNoLevel = -999.0f;
constexpr float kSpaceValid = -90.0f;  // a parent value counts in space above this
constexpr float kTimeValid = -99.0f;   // a window value counts in time above this
constexpr float kLargeVelocity = 3.0f; // m/s
constexpr float kDeg2Rad = 0.017453292f;

// Rule S for one target: weighted mean of the valid parent values of its points, else `fill`.
float weighted(const Array2<int>& idx, const Array2<float>& wgt, int i, float fill,
               const Array2<float>& src, int col) {
  const int c = idx(0, i);
  if (c < 1) return fill;
  float sum = 0.0f, wsum = 0.0f;
  for (int j = 1; j <= c; ++j) {
    const float v = src(idx(j, i), col);
    if (v > kSpaceValid) {
      sum += wgt(j, i) * v;
      wsum += wgt(j, i);
    }
  }
  return wsum < 1.0e-4f ? fill : sum / wsum;
}

// The first of the n parent levels newer than `newest`; the oldest when none is (parent times
// that do not increase).
int newer_level(const Array1<float>& times, int n, float newest) {
  for (int k = 1; k <= n; ++k)
    if (times(k) > newest) return k;
  return 1;
}

// A column of a window, for the time-series files.
const Array1<float>& column(const Array2<float>& a, int col, int n, int ncomp = 1,
                            const Array2<float>* b = nullptr) {
  static Array1<float> row;
  if (row.size() < n * ncomp) row.resize(n * ncomp, 0.0f);
  for (int i = 1; i <= n; ++i) {
    if (b) {
      row(2 * i - 1) = a(i, col);
      row(2 * i) = (*b)(i, col);
    } else {
      row(i) = a(i, col);
    }
  }
  return row;
}

// The water-level fields shared by both nested record types.
template <class R>
void wse_eval(const PARSIM_TYPE& p, R& s) {
  const int n = s.nbndcells, m = s.order, pm = p.parwseorder;
  const float t = g_time.timehrs;
  auto level_in = [&](int col, int pcol) {
    for (int i = 1; i <= n; ++i) s.wsewin(i, col) = weighted(s.intpidx, s.intpwgt, i, kNoLevel, p.parwse, pcol);
  };
  auto write_row = [&](int col) {
    if (s.wseout) APPEND_TSD(rtrim(s.wseoutfile), n, s.timeswse(col) * 3600.0f, column(s.wsewin, col, n));
  };
  if (!s.wseloaded) {
    for (int k = 1; k <= m + 1; ++k) {
      s.timeswse(k) = p.partimewse(k);
      level_in(k, k);
    }
    if (s.wseout) {
      OPEN_TSD(rtrim(s.wseoutfile), "Boundary WSE", "Unassigned", n, 0, g_time.startjul);
      for (int k = 1; k <= m + 1; ++k) write_row(k);
    }
    s.wseloaded = true;
  }
  const int j = m >= 3 ? m : 2;
  // Each pass takes one parent level; the parent window holds pm + 1 of them.
  for (int pass = 0; pass <= pm + m + 1 && t > s.timeswse(j); ++pass) {
    const float newest = s.timeswse(m + 1);
    for (int k = 1; k <= m; ++k) {
      s.timeswse(k) = s.timeswse(k + 1);
      for (int i = 1; i <= n; ++i) s.wsewin(i, k) = s.wsewin(i, k + 1);
    }
    const int c = newer_level(p.partimewse, pm + 1, newest);
    s.timeswse(m + 1) = p.partimewse(c);
    level_in(m + 1, c);
    write_row(m + 1);
  }

  if (t <= s.timeswse(1) + 1.0e-5f) {
    for (int i = 1; i <= n; ++i) s.wsebnd(i) = s.wsewin(i, 1);
  } else if (t >= s.timeswse(m + 1)) {
    for (int i = 1; i <= n; ++i) s.wsebnd(i) = s.wsewin(i, m + 1);
  } else {
    float w[3];
    int d = -1, st = 1;
    PLAGR_FIT(m + 1, s.timeswse.data(), t, 3, w, m, d, st);
    for (int i = 1; i <= n; ++i) {
      float sum = 0.0f, wsum = 0.0f;
      for (int k = 0; k <= d; ++k) {
        const float v = s.wsewin(i, st + k);
        if (v > kTimeValid) {
          sum += w[k] * v;
          wsum += w[k];
        }
      }
      s.wsebnd(i) = std::fabs(wsum) < 1.0e-15f ? kNoLevel : sum / wsum;
    }
  }

  // Wet cells without a level are filled along the string.
  static Array1<int> flags;
  if (flags.size() < n) flags.resize(n, 0);
  for (int i = 1; i <= n; ++i) flags(i) = s.wsebnd(i) == kNoLevel && g_flow.iwet(s.cells(i)) == 1 ? 1 : 0;
  INTERP_GAP(n, flags, s.wsebnd);
}

std::string list_text(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

void report_velocity(const NHV_TYPE& s, int i, bool first) {
  std::string idx = "   Interpolation Index: ", coef = "   Interpolation Coeff: ";
  for (int k = 0; k <= s.nintp; ++k) idx += " " + std::to_string(s.intpidx(k, i));
  for (int k = 1; k <= s.nintp; ++k) coef += " " + list_text(s.intpwgt(k, i));
  DIAG_PRINT_WARNING(first ? "Large forcing velocities" : "Large forcing velocities found",
                     ("   Cell: " + std::to_string(i)).substr(0, 100),
                     ("   Velocities: " + list_text(s.ubnd(i)) + " " + list_text(s.vbnd(i))).substr(0, 100),
                     idx.substr(0, 100), coef.substr(0, 100));
}

bool large(float u, float v) { return std::fabs(u) > kLargeVelocity || std::fabs(v) > kLargeVelocity; }

}  // namespace

void NEST_WSE_EVAL(const PARSIM_TYPE& p, NH_TYPE& s) { wse_eval(p, s); }
void NEST_WSE_EVAL(const PARSIM_TYPE& p, NHV_TYPE& s) { wse_eval(p, s); }

void NEST_VEL_EVAL(const PARSIM_TYPE& p, NHV_TYPE& s) {
  const int n = s.nbndcells, m = s.velorder, pm = p.parvelorder;
  const float t = g_time.timehrs;
  // Parent currents come in the parent's axes: a grid of this model's, turned by its angle, or
  // the world's (a mesh, an external model); the child takes them in its own axes.
  const float turn = std::remainder(
      vector_axes_angle(g_geo) - (p.parkind == 1 && !p.parmesh ? p.parangle : 0.0f), 360.0f);
  const bool turned = std::fabs(turn) >= 1.0e-4f;
  const float ct = std::cos(turn * kDeg2Rad), st = std::sin(turn * kDeg2Rad);
  auto level_in = [&](int col, int pcol) {
    for (int i = 1; i <= n; ++i) {
      const float u = weighted(s.intpidx, s.intpwgt, i, 0.0f, p.paru, pcol);
      const float v = weighted(s.intpidx, s.intpwgt, i, 0.0f, p.parv, pcol);
      s.uwin(i, col) = turned ? u * ct + v * st : u;
      s.vwin(i, col) = turned ? v * ct - u * st : v;
    }
  };
  auto write_row = [&](int col) {
    if (s.velout)
      APPEND_TSD(rtrim(s.veloutfile), 2 * n, s.timesvel(col) * 3600.0f, column(s.uwin, col, n, 2, &s.vwin));
  };
  if (!s.velloaded) {
    for (int k = 1; k <= m + 1; ++k) {
      s.timesvel(k) = p.partimevel(k);
      level_in(k, k);
    }
    if (s.velout) {
      OPEN_TSD(rtrim(s.veloutfile), "Boundary Vel", "Unassigned", 2 * n, 0, g_time.startjul);
      for (int k = 1; k <= m + 1; ++k) write_row(k);
    }
    s.velloaded = true;
  }
  const int j = m >= 3 ? m : 2;
  for (int pass = 0; pass <= pm + m + 1 && t > s.timesvel(j); ++pass) {
    const float newest = s.timesvel(m + 1);
    for (int k = 1; k <= m; ++k) {
      s.timesvel(k) = s.timesvel(k + 1);
      for (int i = 1; i <= n; ++i) {
        s.uwin(i, k) = s.uwin(i, k + 1);
        s.vwin(i, k) = s.vwin(i, k + 1);
      }
    }
    const int c = newer_level(p.partimevel, pm + 1, newest);
    s.timesvel(m + 1) = p.partimevel(c);
    level_in(m + 1, c);
    write_row(m + 1);
  }

  const bool first = t <= s.timesvel(1);
  if (first || t >= s.timesvel(m + 1)) {
    const int col = first ? 1 : m + 1;
    for (int i = 1; i <= n; ++i) {
      s.ubnd(i) = s.uwin(i, col);
      s.vbnd(i) = s.vwin(i, col);
      if (large(s.ubnd(i), s.vbnd(i))) report_velocity(s, i, first);
    }
  } else {
    float w[3];
    int d = -1, st = 1;
    PLAGR_FIT(m + 1, s.timesvel.data(), t, 3, w, m, d, st);
    for (int i = 1; i <= n; ++i) {
      float u = 0.0f, v = 0.0f;
      for (int k = 0; k <= d; ++k) {
        u += w[k] * s.uwin(i, st + k);
        v += w[k] * s.vwin(i, st + k);
      }
      s.ubnd(i) = u;
      s.vbnd(i) = v;
      if (large(u, v)) report_velocity(s, i, false);
    }
  }
  for (int i = 1; i <= n; ++i)
    if (large(s.ubnd(i), s.vbnd(i))) report_velocity(s, i, false);
}

void INTERP_GAP(int n, const Array1<int>& flags, Array1<float>& values) {
  const char* const kFile = "interp_warning.txt";
  const bool existed = file_exists(kFile);
  std::ofstream out;
  // An anchor is an unflagged position that holds a level.
  auto anchor = [&](int k) { return flags(k) == 0 && values(k) > kTimeValid; };
  for (int i = 1; i <= n; ++i) {
    if (flags(i) != 1) continue;
    int a = 0, b = 0;
    for (int k = i - 1; k >= 1 && a == 0; --k)
      if (anchor(k)) a = k;
    for (int k = i + 1; k <= n && b == 0; ++k)
      if (anchor(k)) b = k;
    if (a > 0 && b > 0) {
      float g = static_cast<float>(i - a) / static_cast<float>(b - a);
      g = std::fmin(std::fmax(g, 0.0f), 1.0f);
      values(i) = g * values(b) + (1.0f - g) * values(a);
    } else if (b > 0) {
      values(i) = values(b);
    } else if (a > 0) {
      values(i) = values(a);
    } else {
      if (!out.is_open()) {
        out.open(kFile, std::ios::app);
        if (!out) DIAG_PRINT_ERROR("Could not open file: ", kFile);
      }
      if (!existed)
        DIAG_PRINT_WARNING("Gap Interpolation issue. Cell IDs written to file: \"" + std::string(kFile) + "\"");
      out << " Could not fill-in gap for Boundary String Cell: " << i << '\n';
    }
  }
  if (out.is_open()) {
    out.close();
    if (!out) DIAG_PRINT_ERROR("Could not write file: ", kFile);
  }
}

void INTERP_NEST(int nsrc, int n, int m, const Array2<int>& idx, const Array2<float>& wgt, float fill,
                 const Array1<float>& src, Array1<float>& out) {
  (void)m;
  Array2<float> col(nsrc, 1);
  for (int k = 1; k <= nsrc; ++k) col(k, 1) = src(k);
  for (int i = 1; i <= n; ++i) out(i) = weighted(idx, wgt, i, fill, col, 1);
}

}  // namespace tqr
