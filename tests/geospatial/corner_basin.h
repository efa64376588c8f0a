// A basin whose sea side is a node string meeting its coast at a chosen angle: the rectangle
// [0, lx] x [0, ly] whose east wall leaves the string's east end node (lx, 0) at `angle` degrees
// to the string (measured inside the water) and runs straight up to y = slant, then north to
// y = ly. Rows of triangles about `spacing` apart; the node string is the side y = 0, west to east.
// With one_corner_cell the string's end node lies in a single triangle holding both the last
// string face and the first wall face (the whole angle in one cell); otherwise the rows are
// stitched as they come and the angle is shared by two or more triangles.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "geospatial/mesh_families.h"

namespace meshgen {

struct CornerBasin {
  double angle = 90.0;  // degrees between the string and the wall at the string's end node
  double lx = 4000.0, ly = 3000.0, spacing = 100.0, slant = 500.0, depth = 10.0;
  bool one_corner_cell = true;
  int short_by = 0;  // nodes of y = 0 left east of the string's end node (0: it ends at the corner)
};

// x of the east wall at height y.
inline double corner_wall_x(const CornerBasin& b, double y) {
  const double a = b.angle * std::numbers::pi / 180.0;
  return b.lx - std::min(y, b.slant) * std::cos(a) / std::sin(a);
}

inline Mesh corner_basin(const CornerBasin& b) {
  std::vector<detail::Pt> p;
  std::vector<std::vector<int>> rows;
  const int ny = detail::steps(b.ly, b.spacing);
  for (int j = 0; j <= ny; ++j) {
    const double y = j == ny ? b.ly : b.ly * j / ny, xr = corner_wall_x(b, y);
    // The lattice steps of the rectangle up to the wall, then even steps out to a wall that
    // leans outwards: the triangles away from the corner are those of the rectangle.
    const int nx = detail::steps(b.lx, b.spacing);
    std::vector<int> row;
    auto add = [&](double x) {
      row.push_back(static_cast<int>(p.size()));
      p.push_back({x, y});
    };
    for (int i = 0; i < nx; ++i) {
      const double x = b.lx * i / nx;
      if (i > 0 && x > xr - 0.5 * b.spacing) break;
      add(x);
    }
    const double x0 = p.back().x;
    const int extra = std::max(1, static_cast<int>(std::ceil((xr - x0) / b.spacing - 1e-9)));
    for (int i = 1; i <= extra; ++i) add(i == extra ? xr : x0 + (xr - x0) * i / extra);
    rows.push_back(row);
  }
  std::vector<std::vector<int>> elems;
  for (int j = 0; j < ny; ++j) {
    const std::vector<int>& lo = rows[static_cast<size_t>(j)];
    const std::vector<int>& hi = rows[static_cast<size_t>(j + 1)];
    if (j == 0 && b.one_corner_cell) {
      // The corner triangle (last string face, first wall face); the rest stitched before it.
      std::vector<int> lo2(lo.begin(), lo.end() - 1);
      detail::strip(p, lo2, hi, elems);
      elems.push_back({lo[lo.size() - 2], lo.back(), hi.back()});
    } else {
      detail::strip(p, lo, hi, elems);
    }
  }
  Mesh m;
  for (const detail::Pt& q : p) m.nodes.push_back({q.x, q.y, b.depth});
  for (std::vector<int>& e : elems) {
    for (int& v : e) ++v;
    m.elems.push_back(e);
  }
  std::vector<int> sea;
  for (size_t k = 0; k + static_cast<size_t>(b.short_by) < rows[0].size(); ++k) sea.push_back(rows[0][k] + 1);
  m.strings.push_back(sea);
  return m;
}

// The element holding the string's east end node with the largest angle there (the corner
// cell), 0-based.
inline size_t corner_cell(const Mesh& m) {
  const int end = m.strings[0].back();
  size_t best = 0;
  double widest = -1.0;
  for (size_t e = 0; e < m.elems.size(); ++e) {
    const std::vector<int>& c = m.elems[e];
    for (size_t k = 0; k < c.size(); ++k) {
      if (c[k] != end) continue;
      const Node& a = m.nodes[static_cast<size_t>(c[(k + c.size() - 1) % c.size()] - 1)];
      const Node& o = m.nodes[static_cast<size_t>(end - 1)];
      const Node& d = m.nodes[static_cast<size_t>(c[(k + 1) % c.size()] - 1)];
      const double ux = a.x - o.x, uy = a.y - o.y, vx = d.x - o.x, vy = d.y - o.y;
      const double ang = std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
      if (ang > widest) widest = ang, best = e;
    }
  }
  return best;
}

}  // namespace meshgen
