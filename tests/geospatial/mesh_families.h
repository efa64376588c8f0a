// Meshes of a rectangle as a mesh generator makes them: Delaunay triangles of a perturbed
// lattice (fixed seed), right triangles with alternating diagonals, rows of obtuse triangles,
// Delaunay triangles graded 1:10 across the rectangle, and parallelogram quadrilaterals. Every
// family takes the rectangle's size and spacing, a bed depth, an optional shift to projected
// coordinates and node strings along chosen sides.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "geospatial/mesh_gen.h"

namespace meshgen {

enum class Family { kDelaunay, kAlternating, kObtuse, kGraded, kParallelogram };

inline const char* family_name(Family f) {
  switch (f) {
    case Family::kDelaunay: return "Delaunay";
    case Family::kAlternating: return "AlternatingDiagonals";
    case Family::kObtuse: return "ObtuseRows";
    case Family::kGraded: return "Graded";
    case Family::kParallelogram: return "Parallelograms";
  }
  return "?";
}

inline std::vector<Family> all_families() {
  return {Family::kDelaunay, Family::kAlternating, Family::kObtuse, Family::kGraded, Family::kParallelogram};
}

enum class Side { kWest, kEast, kSouth, kNorth };

// The shift of a mesh in projected coordinates (as meshes come from a transverse Mercator zone).
constexpr double kProjectedX = 500000.0, kProjectedY = 4000000.0;

struct Options {
  double lx = 1000.0, ly = 1000.0;  // the rectangle [0, lx] x [0, ly] (before any shift)
  // Node spacing: the lattice step (Delaunay, alternating, parallelograms), the step along x
  // (obtuse rows), the finest step at x = 0 growing to ten times that at x = lx (graded).
  double spacing = 100.0;
  std::function<double(double, double)> depth = [](double, double) { return 10.0; };  // of (x, y) before any shift
  bool projected = false;     // add kProjectedX, kProjectedY to every node
  unsigned seed = 1;          // Delaunay and graded families
  std::vector<Side> strings;  // one node string per side listed, in this order
};

namespace detail {

struct Pt {
  double x, y;
};

inline double orient(const Pt& a, const Pt& b, const Pt& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Delaunay triangulation of points covering the rectangle [0, lx] x [0, ly] whose corners are
// among them (Bowyer-Watson, starting from a far super-triangle); counter-clockwise triangles
// of 0-based point indices. Points on a side lie exactly on it, so the hull is the rectangle.
inline std::vector<std::array<int, 3>> delaunay(std::vector<Pt> p, double lx, double ly) {
  const int n = static_cast<int>(p.size());
  const double big = 50.0 * std::max(lx, ly), cx = 0.5 * lx, cy = 0.5 * ly;
  p.push_back({cx - 2.0 * big, cy - big});
  p.push_back({cx + 2.0 * big, cy - big});
  p.push_back({cx, cy + 2.0 * big});
  struct Tri {
    std::array<int, 3> v;
    double ox, oy, r2;  // circumcircle
  };
  auto make = [&](int a, int b, int c) {
    if (orient(p[static_cast<size_t>(a)], p[static_cast<size_t>(b)], p[static_cast<size_t>(c)]) < 0.0) std::swap(b, c);
    const Pt &A = p[static_cast<size_t>(a)], &B = p[static_cast<size_t>(b)], &C = p[static_cast<size_t>(c)];
    const double bx = B.x - A.x, by = B.y - A.y, qx = C.x - A.x, qy = C.y - A.y;
    const double d = 2.0 * (bx * qy - by * qx);
    const double ux = (qy * (bx * bx + by * by) - by * (qx * qx + qy * qy)) / d;
    const double uy = (bx * (qx * qx + qy * qy) - qx * (bx * bx + by * by)) / d;
    return Tri{{a, b, c}, A.x + ux, A.y + uy, ux * ux + uy * uy};
  };
  std::vector<Tri> tris{make(n, n + 1, n + 2)};
  std::vector<std::array<int, 2>> edges;
  for (int k = 0; k < n; ++k) {
    const Pt& q = p[static_cast<size_t>(k)];
    edges.clear();
    std::vector<Tri> keep;
    keep.reserve(tris.size() + 4);
    for (const Tri& t : tris) {
      const double dx = q.x - t.ox, dy = q.y - t.oy;
      if (dx * dx + dy * dy < t.r2) {
        for (int e = 0; e < 3; ++e) edges.push_back({t.v[static_cast<size_t>(e)], t.v[static_cast<size_t>((e + 1) % 3)]});
      } else {
        keep.push_back(t);
      }
    }
    // The cavity's boundary: edges of removed triangles not shared by two of them.
    for (size_t a = 0; a < edges.size(); ++a) {
      bool shared = false;
      for (size_t b = 0; b < edges.size() && !shared; ++b)
        shared = b != a && edges[a][0] == edges[b][1] && edges[a][1] == edges[b][0];
      if (!shared) keep.push_back(make(edges[a][0], edges[a][1], k));
    }
    tris.swap(keep);
  }
  std::vector<std::array<int, 3>> out;
  double area = 0.0;
  for (const Tri& t : tris) {
    if (t.v[0] >= n || t.v[1] >= n || t.v[2] >= n) continue;
    const double a = orient(p[static_cast<size_t>(t.v[0])], p[static_cast<size_t>(t.v[1])], p[static_cast<size_t>(t.v[2])]);
    if (a <= 0.0) throw std::runtime_error("meshgen::delaunay: a degenerate triangle");
    area += 0.5 * a;
    out.push_back(t.v);
  }
  if (std::fabs(area - lx * ly) > 1e-9 * lx * ly) throw std::runtime_error("meshgen::delaunay: the triangles do not cover the rectangle");
  // Sorted by centroid (rows from the south) so that element numbers follow the layout.
  std::sort(out.begin(), out.end(), [&](const std::array<int, 3>& a, const std::array<int, 3>& b) {
    auto key = [&](const std::array<int, 3>& t) {
      double sx = 0.0, sy = 0.0;
      for (int v : t) sx += p[static_cast<size_t>(v)].x, sy += p[static_cast<size_t>(v)].y;
      return std::array<double, 2>{sy, sx};
    };
    return key(a) < key(b);
  });
  return out;
}

// Triangles between two rows of nodes (0-based indices into p) that start and end at the same x,
// each sorted by x: the front advances along the row whose next node comes first (on a tie, the
// row that is behind).
inline void strip(const std::vector<Pt>& p, const std::vector<int>& lo, const std::vector<int>& hi,
                  std::vector<std::vector<int>>& elems) {
  auto x = [&](int v) { return p[static_cast<size_t>(v)].x; };
  size_t i = 0, k = 0;
  while (i + 1 < lo.size() || k + 1 < hi.size()) {
    bool along_lo = k + 1 == hi.size();
    if (i + 1 < lo.size() && k + 1 < hi.size())
      along_lo = x(lo[i + 1]) < x(hi[k + 1]) || (x(lo[i + 1]) == x(hi[k + 1]) && x(lo[i]) <= x(hi[k]));
    if (along_lo) {
      elems.push_back({lo[i], lo[i + 1], hi[k]});
      ++i;
    } else {
      elems.push_back({lo[i], hi[k + 1], hi[k]});
      ++k;
    }
  }
}

inline int steps(double length, double spacing) { return std::max(1, static_cast<int>(std::lround(length / spacing))); }

}  // namespace detail

// The mesh of family f over the rectangle of o; element corners counter-clockwise, node ids and
// corner ids 1-based as in Mesh.
inline Mesh generate(Family f, const Options& o) {
  using detail::Pt;
  std::vector<Pt> p;
  std::vector<std::vector<int>> elems;  // 0-based corners
  std::mt19937 rng(o.seed);
  const double lx = o.lx, ly = o.ly;
  switch (f) {
    case Family::kDelaunay: {
      // A lattice with interior nodes moved by up to 0.4 of a step in x and y (smallest angles
      // about 10 degrees), side nodes moved along their side by up to 0.25 of a step, corners
      // fixed.
      const int nx = detail::steps(lx, o.spacing), ny = detail::steps(ly, o.spacing);
      const double dx = lx / nx, dy = ly / ny;
      std::uniform_real_distribution<double> u(-1.0, 1.0);
      for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
          const bool xin = i > 0 && i < nx, yin = j > 0 && j < ny;
          const double sx = xin ? (yin ? 0.4 : 0.25) * u(rng) : 0.0;
          const double sy = yin ? (xin ? 0.4 : 0.25) * u(rng) : 0.0;
          p.push_back({i == nx ? lx : (i + sx) * dx, j == ny ? ly : (j + sy) * dy});
        }
      for (const auto& t : detail::delaunay(p, lx, ly)) elems.push_back({t[0], t[1], t[2]});
      break;
    }
    case Family::kGraded: {
      // Columns whose step grows geometrically from `spacing` at x = 0 to ten times that at
      // x = lx; in each column nodes at about the local step in y; interior nodes moved by up
      // to 0.15 of the local step; then the Delaunay triangulation.
      std::vector<double> xs{0.0};
      {
        const double s0 = o.spacing;
        // Number of columns m with s0 (r^m - 1) / (r - 1) = lx and r^(m-1) = 10.
        int m = 1;
        double r = 1.0;
        for (m = 2; m < 100000; ++m) {
          r = std::pow(10.0, 1.0 / (m - 1));
          if (s0 * (std::pow(r, m) - 1.0) / (r - 1.0) >= lx) break;
        }
        double s = s0, x = 0.0;
        std::vector<double> raw{0.0};
        for (int k = 0; k < m; ++k) raw.push_back(x += s), s *= r;
        for (size_t k = 1; k < raw.size(); ++k) xs.push_back(raw[k] * lx / raw.back());
        xs.back() = lx;
      }
      std::uniform_real_distribution<double> u(-1.0, 1.0);
      for (size_t k = 0; k < xs.size(); ++k) {
        const double step = k + 1 < xs.size() ? xs[k + 1] - xs[k] : xs[k] - xs[k - 1];
        const int ny = detail::steps(ly, step);
        const double dy = ly / ny;
        const bool xin = k > 0 && k + 1 < xs.size();
        for (int j = 0; j <= ny; ++j) {
          const bool yin = j > 0 && j < ny;
          const double sx = xin && yin ? 0.15 * step * u(rng) : 0.0;
          const double sy = yin ? 0.15 * dy * u(rng) : 0.0;
          p.push_back({xs[k] + sx, j == ny ? ly : j * dy + sy});
        }
      }
      for (const auto& t : detail::delaunay(p, lx, ly)) elems.push_back({t[0], t[1], t[2]});
      break;
    }
    case Family::kAlternating: {
      // Blocks cut into two right triangles, the diagonal turning from block to block.
      const int nx = detail::steps(lx, o.spacing), ny = detail::steps(ly, o.spacing);
      for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) p.push_back({lx * i / nx, ly * j / ny});
      auto id = [&](int i, int j) { return j * (nx + 1) + i; };
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
          if ((i + j) % 2 == 0) {
            elems.push_back({a, b, c});
            elems.push_back({a, c, d});
          } else {
            elems.push_back({a, b, d});
            elems.push_back({b, c, d});
          }
        }
      break;
    }
    case Family::kObtuse: {
      // Rows 0.3 of a step apart; odd rows hold their nodes half a step along (and one at each
      // end): isosceles triangles with a 118 degree angle, right triangles at the ends.
      const int nx = detail::steps(lx, o.spacing), ny = detail::steps(ly, 0.3 * o.spacing);
      const double dx = lx / nx;
      std::vector<std::vector<int>> rows;
      for (int j = 0; j <= ny; ++j) {
        const double y = j == ny ? ly : ly * j / ny;
        std::vector<int> row;
        auto add = [&](double x) {
          row.push_back(static_cast<int>(p.size()));
          p.push_back({x, y});
        };
        if (j % 2 == 0) {
          for (int i = 0; i <= nx; ++i) add(i == nx ? lx : i * dx);
        } else {
          add(0.0);
          for (int i = 0; i < nx; ++i) add((i + 0.5) * dx);
          add(lx);
        }
        rows.push_back(row);
      }
      for (int j = 0; j < ny; ++j) detail::strip(p, rows[static_cast<size_t>(j)], rows[static_cast<size_t>(j + 1)], elems);
      break;
    }
    case Family::kParallelogram: {
      // Quadrilaterals of a lattice whose odd rows of interior nodes are moved 0.4 of a step
      // along x: the faces across x lean 22 degrees off the line between the centres.
      const int nx = detail::steps(lx, o.spacing), ny = detail::steps(ly, o.spacing);
      const double dx = lx / nx, dy = ly / ny;
      for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
          const double x = i == 0 ? 0.0 : i == nx ? lx : (i + (j % 2 == 1 ? 0.4 : 0.0)) * dx;
          p.push_back({x, j == ny ? ly : j * dy});
        }
      auto id = [&](int i, int j) { return j * (nx + 1) + i; };
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) elems.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
      break;
    }
  }
  Mesh m;
  const double ox = o.projected ? kProjectedX : 0.0, oy = o.projected ? kProjectedY : 0.0;
  for (const Pt& q : p) m.nodes.push_back({q.x + ox, q.y + oy, o.depth(q.x, q.y)});
  for (std::vector<int>& e : elems) {
    for (int& v : e) ++v;
    m.elems.push_back(e);
  }
  for (Side s : o.strings) {
    std::vector<std::pair<double, int>> on;
    for (size_t k = 0; k < p.size(); ++k) {
      const Pt& q = p[k];
      const bool hit = (s == Side::kWest && q.x == 0.0) || (s == Side::kEast && q.x == lx) ||
                       (s == Side::kSouth && q.y == 0.0) || (s == Side::kNorth && q.y == ly);
      if (hit) on.push_back({s == Side::kWest || s == Side::kEast ? q.y : q.x, static_cast<int>(k) + 1});
    }
    std::sort(on.begin(), on.end());
    std::vector<int> ids;
    for (const auto& [pos, id] : on) ids.push_back(id);
    m.strings.push_back(ids);
  }
  return m;
}

// Smallest interior angle of the mesh's elements, degrees.
inline double smallest_angle(const Mesh& m) {
  double worst = 180.0;
  for (const std::vector<int>& c : m.elems)
    for (size_t k = 0; k < c.size(); ++k) {
      const Node& a = m.nodes[static_cast<size_t>(c[(k + c.size() - 1) % c.size()] - 1)];
      const Node& b = m.nodes[static_cast<size_t>(c[k] - 1)];
      const Node& d = m.nodes[static_cast<size_t>(c[(k + 1) % c.size()] - 1)];
      const double ux = a.x - b.x, uy = a.y - b.y, vx = d.x - b.x, vy = d.y - b.y;
      worst = std::min(worst, std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180.0 / std::acos(-1.0));
    }
  return worst;
}

// Largest number of elements that share a node.
inline int most_elements_at_a_node(const Mesh& m) {
  std::vector<int> count(m.nodes.size(), 0);
  for (const std::vector<int>& c : m.elems)
    for (int v : c) ++count[static_cast<size_t>(v - 1)];
  return m.nodes.empty() ? 0 : *std::max_element(count.begin(), count.end());
}

}  // namespace meshgen
