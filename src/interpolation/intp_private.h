// Helpers shared by the interpolation-weight builders and appliers.
#pragma once

#include <cmath>
#include <numbers>

#include "interpolation/intp_weights.h"

namespace tqr::intp {

constexpr float kDeg2Rad = std::numbers::pi_v<float> / 180.0f;

// Sets the tables to (lo1..hi1, npts) and (1..nw, npts), all 0.
inline void clear_tables(INTPCOEF& c, int lo1, int hi1, int nw, int npts) {
  c.intpidx.resize_bounds(lo1, hi1, 1, std::max(npts, 0), 0);
  c.intpwgt.resize_bounds(1, nw, 1, std::max(npts, 0), 0.0f);
}

// Rotation of the frame by `deg`: (x, y) -> (x cos + y sin, -x sin + y cos) after the shift by
// the origin, and its inverse; single precision.
struct Frame {
  float x0, y0, c, s;
  Frame(float ox, float oy, float deg) : x0(ox), y0(oy), c(std::cos(deg * kDeg2Rad)), s(std::sin(deg * kDeg2Rad)) {}
  void to_local(float gx, float gy, float& xl, float& yl) const {
    xl = (gx - x0) * c + (gy - y0) * s;
    yl = -(gx - x0) * s + (gy - y0) * c;
  }
  void to_global(float xl, float yl, float& gx, float& gy) const {
    gx = x0 + xl * c - yl * s;
    gy = y0 + xl * s + yl * c;
  }
};

inline float dist(float ax, float ay, float bx, float by, float eps) {
  return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by) + eps);
}

// Regular-quad corners of a Cartesian or telescoping grid: active cells with exactly one face of
// direction 1 and one of direction 2, whose east neighbour exists, has exactly one face of
// direction 1, and has a north neighbour. quad(k) = 1 for such a cell.
void find_quad_corners(int ncells, const Array1<int>& ncface, const Array2<int>& cell2cell,
                       const Array2<int>& idirface, Array1<int>& quad);

// First triangle of the centres of cell k and two consecutive face neighbours (both active) that
// holds (xp, yp): writes column p (code 3, the three cells, INTERP_COEF_TRI weights); false when
// no face pair holds it.
bool cell_triangle(int k, float xp, float yp, int ncells, const Array1<float>& x, const Array1<float>& y,
                   const Array2<int>& cell2cell, const Array1<int>& ncface, INTPCOEF& c, int p);
// Column p of a source-list table: code, one source and its weight.
inline void set_single(INTPCOEF& c, int p, int code, int src, float w) {
  c.intpidx(0, p) = code;
  c.intpidx(1, p) = src;
  c.intpwgt(1, p) = w;
}
// Column p: the triangle (code 3) of sources ids[0..2] holding (xp, yp), with the INTERP_COEF_TRI
// weights of the corners (xt, yt).
void set_triangle(INTPCOEF& c, int p, const int* ids, float xp, float yp, const float* xt, const float* yt);
// Column p: the regular quad (code 4) of cells src[0..3] = (k, kE, kNE, kN), bilinear weights.
void set_quad(INTPCOEF& c, int p, const int* src, float s, float t);
// The point of numbers k1..k2 nearest to (xp, yp) (distance with the 1e-15 term; the first of
// equal distances; dmin starts at 1e20), or 0 when none; dmin receives its distance.
int nearest_point(int k1, int k2, const Array1<float>& x, const Array1<float>& y, float xp, float yp,
                  float& dmin);

// "    Percent complete: " and the percentage (F6.2), to the console.
void percent_line(double pct);

// Applies one fallback row (source s, taper weight w) to the value held: with xtrapmode >= 1 an
// invalid source gives the fill value, modes 1..3 blend as tabled; other modes leave the value.
inline void apply_fallback(float& out, float src, bool valid, float w, float fill, int mode) {
  if (mode < 1) return;
  if (!valid) {
    out = fill;
  } else if (mode == 1) {
    out = w * src;
  } else if (mode == 2) {
    out = w * src + (1.0f - w) * out;
  } else if (mode == 3) {
    out = src;
  }
}

}  // namespace tqr::intp
