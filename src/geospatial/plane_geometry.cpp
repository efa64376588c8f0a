/*
 * Measures and tests triangles, quadrilaterals and polygons given as separate x and y arrays, and
 * derives the edge geometry of a polygonal cell. Areas come from cross products with the sign
 * dropped, so either vertex orientation works. The area-sum tests compare the sub-triangles fanned
 * out from a point with the whole shape, whereas INPOLY sorts a private copy of the vertices and
 * counts ray crossings. POLYVAR needs its steps in order: the centroid first, then normals and
 * offsets relative to it, then INPOLY and LINE_LINE_INTERCEPT for tangential points that leave the
 * cell.
 */
#include "geospatial/plane_geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

namespace tqr {

namespace {

// Signed-free area of a triangle after shifting its points by their own minima.
float tri_area(float x1, float y1, float x2, float y2, float x3, float y3) {
  const float mx = std::min({x1, x2, x3}), my = std::min({y1, y2, y3});
  x1 -= mx, x2 -= mx, x3 -= mx;
  y1 -= my, y2 -= my, y3 -= my;
  // For (0,0), (4,0), (0,3) the sum is 4 * (3 - 0) = 12, which gives an area of 6.
  return 0.5f * std::fabs(x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
}

// Smallest x and y of n points (the largest float for n < 1).
void minima(int n, const float* xv, const float* yv, float& mx, float& my) {
  mx = my = FLT_MAX;
  for (int i = 0; i < n; ++i) {
    mx = std::min(mx, xv[i]);
    my = std::min(my, yv[i]);
  }
}

// Vertex copies of a polygon: on the stack for the cell sizes the model uses.
class VertexCopy {
 public:
  VertexCopy(int n, const float* xv, const float* yv) {
    // The heap block holds all x values first and the y values from offset n. A negative n stays
    // on the stack path, and the copies below then take nothing.
    if (n > kStack) {
      heap_.resize(2 * static_cast<size_t>(n));
      x_ = heap_.data();
      y_ = heap_.data() + n;
    }
    std::copy(xv, xv + std::max(n, 0), x_);
    std::copy(yv, yv + std::max(n, 0), y_);
  }
  float* x() { return x_; }
  float* y() { return y_; }

 private:
  static constexpr int kStack = 32;
  float xs_[kStack], ys_[kStack];
  // These point into the object's own storage, so a memberwise copy of a VertexCopy would still
  // refer to the source's buffers. Use the object where it is built, as INPOLY does.
  float* x_ = xs_;
  float* y_ = ys_;
  std::vector<float> heap_;
};

// Whether v lies strictly between a and b.
inline bool strictly_between(float v, float a, float b) { return v > std::min(a, b) && v < std::max(a, b); }

}  // namespace

float TRIANGLE_AREA(const float* xt, const float* yt) {
  return tri_area(xt[0], yt[0], xt[1], yt[1], xt[2], yt[2]);
}

bool INTRIANGLE(float xp, float yp, const float* xt, const float* yt, std::optional<float> area) {
  const float a = area ? *area : TRIANGLE_AREA(xt, yt);
  // Also keeps the relative test below from dividing by zero.
  if (a <= 1e-15f) return false;
  const float a1 = tri_area(xp, yp, xt[1], yt[1], xt[2], yt[2]);
  const float a2 = tri_area(xp, yp, xt[0], yt[0], xt[2], yt[2]);
  const float a3 = tri_area(xp, yp, xt[0], yt[0], xt[1], yt[1]);
  // Outside the triangle the sub-areas overshoot: for (0,0), (1,0), (0,1) and the point (1,1) they
  // are 0.5 each, 1.5 against 0.5, a relative excess of 2.
  return std::fabs(a1 + a2 + a3 - a) / a <= 1e-4f;
}

float QUAD_AREA(const float* xq, const float* yq) {
  float mx, my;
  minima(4, xq, yq, mx, my);
  float x[4], y[4];
  for (int i = 0; i < 4; ++i) x[i] = xq[i] - mx, y[i] = yq[i] - my;
  return 0.5f * std::fabs(x[0] * (y[1] - y[3]) + x[1] * (y[2] - y[0]) + x[2] * (y[3] - y[1]) +
                          x[3] * (y[0] - y[2]));
}

bool INQUAD(float xp, float yp, const float* xq, const float* yq, std::optional<float> area) {
  const float d = area ? *area : QUAD_AREA(xq, yq);
  float sum = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const int n = (i + 1) % 4;
    sum += tri_area(xp, yp, xq[i], yq[i], xq[n], yq[n]);
  }
  // The comparison is strict, so a quadrilateral of zero area contains no point.
  return std::fabs(sum - d) < 0.001f * d;
}

float POLY_AREA(int, int n, const float* xv, const float* yv) {
  float mx, my;
  minima(n, xv, yv, mx, my);
  float s = 0.0f;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    s += (xv[i] - mx) * (yv[j] - my) - (xv[j] - mx) * (yv[i] - my);
  }
  return 0.5f * std::fabs(s);
}

bool INPOLYOLD(float xp, float yp, int capacity, int n, const float* xv, const float* yv,
               std::optional<float> area) {
  const float a = area ? *area : POLY_AREA(capacity, n, xv, yv);
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    sum += tri_area(xp, yp, xv[i], yv[i], xv[j], yv[j]);
    // Sub-areas are never negative, so the sum can only grow; once it is 0.5 % too large the point
    // is outside and the remaining edges need no work.
    if ((sum - a) / a > 0.005f) return false;
  }
  return std::fabs(sum - a) / a < 0.001f;
}

void POLY_SORT(int, int n, float* xv, float* yv) {
  if (n < 1) return;
  float xm = 0.0f, ym = 0.0f;
  for (int i = 0; i < n; ++i) xm += xv[i], ym += yv[i];
  xm /= static_cast<float>(n);
  ym /= static_cast<float>(n);
  float angstack[32];
  std::vector<float> angheap;
  float* ang = angstack;
  if (n > 32) {
    angheap.resize(static_cast<size_t>(n));
    ang = angheap.data();
  }
  // The x difference goes first in atan2, which makes the angle a bearing from +y. Around the
  // mean, (-1,-1), (-1,1), (1,1), (1,-1) get -135, -45, 45 and 135 degrees, and that is their
  // sorted order.
  for (int i = 0; i < n; ++i) ang[i] = std::atan2(xv[i] - xm, yv[i] - ym);
  // Selection sort: at each place the first smallest remaining angle is swapped in.
  for (int k = 0; k < n - 1; ++k) {
    int pos = k;
    for (int i = k + 1; i < n; ++i)
      if (ang[i] < ang[pos]) pos = i;
    if (pos != k) {
      // Angle, x and y move together, or later comparisons would use another vertex's bearing.
      std::swap(ang[k], ang[pos]);
      std::swap(xv[k], xv[pos]);
      std::swap(yv[k], yv[pos]);
    }
  }
}

bool INPOLY(float xp, float yp, int, int n, const float* xv, const float* yv) {
  VertexCopy v(n, xv, yv);
  float* x = v.x();
  float* y = v.y();
  POLY_SORT(n, n, x, y);
  int crossings = 0;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    const float xa = x[i], ya = y[i], xb = x[j], yb = y[j];
    // Each edge is half-open in y, so a ray through a shared vertex is not counted twice. A
    // horizontal edge fails both range tests, which keeps yb - ya from being zero in the division.
    if (((yp < ya && yp >= yb) || (yp < yb && yp >= ya)) && xp < xa + (yp - ya) * (xb - xa) / (yb - ya))
      ++crossings;
  }
  return crossings % 2 == 1;
}

void LINE_LINE_INTERCEPT(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4, float& xi, float& yi, int& flag) {
  const float d = (y3 - y4) * (x1 - x2) - (x3 - x4) * (y1 - y2);
  if (std::fabs(d) < 1e-10f) {
    xi = yi = 0.0f;
    flag = -1;
    return;
  }
  const float a = x1 * y2 - y1 * x2, b = x3 * y4 - y3 * x4;
  // For (0,0)-(2,2) and (0,2)-(2,0): d = -8, a = 0, b = -4, so xi = yi = -8 / -8 = 1 and the flag
  // is 0.
  xi = ((x3 - x4) * a - (x1 - x2) * b) / d;
  yi = ((y3 - y4) * a - (y1 - y2) * b) / d;
  const bool inside = strictly_between(xi, x1, x2) && strictly_between(yi, y1, y2) &&
                      strictly_between(xi, x3, x4) && strictly_between(yi, y3, y4);
  flag = inside ? 0 : 1;
}

void POLYVAR(int capacity, int n, const float* xv, const float* yv, float& area, float& xc, float& yc,
             float* nx, float* ny, float* len, float* dsx, float* dsy, float* rx, float* ry,
             float* rnx, float* rny, float* rpx, float* rpy) {
  area = xc = yc = 0.0f;
  if (n < 1) return;
  float mx, my;
  minima(n, xv, yv, mx, my);

  // Signed area and first moments of the shifted polygon.
  float s = 0.0f, sx = 0.0f, sy = 0.0f;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    const float xa = xv[i] - mx, ya = yv[i] - my, xb = xv[j] - mx, yb = yv[j] - my;
    const float gi = xa * yb - xb * ya;
    s += gi;
    sx += 0.5f * (xa + xb) * gi;
    sy += 0.5f * (ya + yb) * gi;
  }
  // Reversing the vertex order flips the sign of both sx and s, so the centroid is unaffected. A
  // square of side 2 at the origin gives s = 8 and sx = 12, hence xc = 12 / 4 / 3 = 1.
  xc = sx / (s / 2.0f) / 3.0f + mx;
  yc = sy / (s / 2.0f) / 3.0f + my;
  area = std::fabs(s / 2.0f);

  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    const float xm = 0.5f * ((xv[i] - mx) + (xv[j] - mx)) + mx;
    const float ym = 0.5f * ((yv[i] - my) + (yv[j] - my)) + my;
    const float ex = xv[j] - xv[i], ey = yv[j] - yv[i];
    len[i] = std::sqrt(ex * ex + ey * ey);
    rx[i] = xm - xc;
    ry[i] = ym - yc;
    // Normal pointing away from the centroid.
    nx[i] = -ey / len[i];
    ny[i] = ex / len[i];
    // The first normal depends on the vertex orientation; a projection on the centroid-to-midpoint
    // vector that is not clearly positive selects the opposite one.
    if (rx[i] * nx[i] + ry[i] * ny[i] < 1e-7f) {
      nx[i] = ey / len[i];
      ny[i] = -ex / len[i];
    }
    dsx[i] = len[i] * nx[i];
    dsy[i] = len[i] * ny[i];
    const float u = rx[i] * nx[i] + ry[i] * ny[i];
    rnx[i] = u * nx[i];
    rny[i] = u * ny[i];
    rpx[i] = rx[i] - rnx[i];
    rpy[i] = ry[i] - rny[i];

    // A tangential point outside the cell is pulled back to where the segment from the edge
    // midpoint towards it leaves the cell.
    const float tx = xc + rpx[i], ty = yc + rpy[i];
    if (INPOLY(tx, ty, capacity, n, xv, yv)) continue;
    for (int e = 0; e < n; ++e) {
      // The segment starts on edge i itself, so that edge cannot be the exit.
      if (e == i) continue;
      const int f = (e + 1) % n;
      float qx, qy;
      int flag;
      LINE_LINE_INTERCEPT(xm, ym, tx, ty, xv[e], yv[e], xv[f], yv[f], qx, qy, flag);
      if (flag != 0) continue;
      rpx[i] = qx - xc;
      rpy[i] = qy - yc;
      // The normal part is rebuilt from the exit point to the midpoint, so (rnx + rpx, rny + rpy)
      // still equals (rx, ry). If no edge reports flag 0, the unshortened parts stay.
      rnx[i] = xm - qx;
      rny[i] = ym - qy;
      break;
    }
  }
}

}  // namespace tqr
