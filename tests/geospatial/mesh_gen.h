// A small mesh generator for runs on polygonal meshes: rectangles cut into quadrilaterals,
// right triangles or a mix of both, irregular triangles, random renumbering, node strings, and
// the .2dm text of the result. Cell geometry (centroid, area) is computed here in double
// precision, so tests can weigh and place the values a run writes per cell.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace meshgen {

struct Node {
  double x = 0.0, y = 0.0, depth = 0.0;  // depth positive down
};

struct Mesh {
  std::vector<Node> nodes;                // node id = index + 1
  std::vector<std::vector<int>> elems;    // corner node ids, counter-clockwise; element id = index + 1
  std::vector<std::vector<int>> strings;  // node strings, node ids in order

  // Centroid and area of element e (0-based).
  void centroid(size_t e, double& cx, double& cy, double& area) const {
    const std::vector<int>& c = elems[e];
    double a = 0.0, sx = 0.0, sy = 0.0;
    for (size_t k = 0; k < c.size(); ++k) {
      const Node& p = nodes[static_cast<size_t>(c[k] - 1)];
      const Node& q = nodes[static_cast<size_t>(c[(k + 1) % c.size()] - 1)];
      const double cr = p.x * q.y - q.x * p.y;
      a += cr;
      sx += (p.x + q.x) * cr;
      sy += (p.y + q.y) * cr;
    }
    area = 0.5 * a;
    cx = sx / (3.0 * a);
    cy = sy / (3.0 * a);
  }
  double area(size_t e) const {
    double cx, cy, a;
    centroid(e, cx, cy, a);
    return a;
  }
};

// The elements `keep` accepts (by 0-based index) and the nodes they use, ids renumbered in order;
// node strings keep their nodes' new ids.
inline Mesh kept(const Mesh& m, const std::function<bool(size_t)>& keep) {
  Mesh r;
  std::vector<int> id(m.nodes.size() + 1, 0);
  for (size_t e = 0; e < m.elems.size(); ++e)
    if (keep(e))
      for (int n : m.elems[e]) id[static_cast<size_t>(n)] = 1;
  for (size_t n = 1; n <= m.nodes.size(); ++n)
    if (id[n]) {
      r.nodes.push_back(m.nodes[n - 1]);
      id[n] = static_cast<int>(r.nodes.size());
    }
  for (size_t e = 0; e < m.elems.size(); ++e) {
    if (!keep(e)) continue;
    std::vector<int> c;
    for (int n : m.elems[e]) c.push_back(id[static_cast<size_t>(n)]);
    r.elems.push_back(c);
  }
  for (const std::vector<int>& s : m.strings) {
    std::vector<int> c;
    for (int n : s) c.push_back(id[static_cast<size_t>(n)]);
    r.strings.push_back(c);
  }
  return r;
}

inline std::string num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.6f", v);
  return b;
}

// The .2dm text: elements, nodes (in id order) and node strings (ten ids a line, the last id
// negative).
inline std::string to_2dm(const Mesh& m) {
  std::string t = "MESH2D\nMESHNAME \"generated\"\n";
  for (size_t e = 0; e < m.elems.size(); ++e) {
    t += m.elems[e].size() == 3 ? "E3T " : "E4Q ";
    t += std::to_string(e + 1);
    for (int n : m.elems[e]) t += " " + std::to_string(n);
    t += " 1\n";
  }
  for (size_t n = 0; n < m.nodes.size(); ++n)
    t += "ND " + std::to_string(n + 1) + " " + num(m.nodes[n].x) + " " + num(m.nodes[n].y) + " " +
         num(m.nodes[n].depth) + "\n";
  for (const std::vector<int>& s : m.strings) {
    for (size_t k = 0; k < s.size(); ++k) {
      if (k % 10 == 0) t += k == 0 ? "NS" : "\nNS";
      t += " " + std::to_string(k + 1 == s.size() ? -s[k] : s[k]);
    }
    t += "\n";
  }
  return t;
}

enum class Cut { kQuads, kTriangles, kMixed };

// The rectangle [0, lx] x [0, ly] in nx by ny blocks, node (i, j) at id j (nx + 1) + i + 1, depth
// from depth(x, y). Quadrilaterals; or each block cut into two right triangles; or, with kMixed,
// blocks of even column index stay quadrilaterals and the others are cut.
inline Mesh rectangle(double lx, double ly, int nx, int ny, Cut cut,
                      const std::function<double(double, double)>& depth) {
  Mesh m;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      const double x = lx * i / nx, y = ly * j / ny;
      m.nodes.push_back({x, y, depth(x, y)});
    }
  auto id = [&](int i, int j) { return j * (nx + 1) + i + 1; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
      const bool quad = cut == Cut::kQuads || (cut == Cut::kMixed && i % 2 == 0);
      if (quad) {
        m.elems.push_back({a, b, c, d});
      } else {
        m.elems.push_back({a, b, c});
        m.elems.push_back({a, c, d});
      }
    }
  return m;
}

// Node ids of the side x = 0 of a rectangle() mesh, from y = 0 up.
inline std::vector<int> west_side(int nx, int ny) {
  std::vector<int> s;
  for (int j = 0; j <= ny; ++j) s.push_back(j * (nx + 1) + 1);
  return s;
}

// An irregular triangle mesh of the rectangle [x0, x0 + lx] x [y0, y0 + ly]: the interior nodes of
// an nx by ny lattice moved at random by up to `jitter` of a block, every block cut along a
// diagonal chosen at random.
inline Mesh irregular(double x0, double y0, double lx, double ly, int nx, int ny, double jitter, unsigned seed,
                      const std::function<double(double, double)>& depth) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-jitter, jitter);
  Mesh m;
  const double dx = lx / nx, dy = ly / ny;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      double x = x0 + dx * i, y = y0 + dy * j;
      if (i > 0 && i < nx) x += u(rng) * dx;
      if (j > 0 && j < ny) y += u(rng) * dy;
      m.nodes.push_back({x, y, depth(x, y)});
    }
  auto id = [&](int i, int j) { return j * (nx + 1) + i + 1; };
  std::bernoulli_distribution flip(0.5);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
      if (flip(rng)) {
        m.elems.push_back({a, b, c});
        m.elems.push_back({a, c, d});
      } else {
        m.elems.push_back({a, b, d});
        m.elems.push_back({b, c, d});
      }
    }
  return m;
}

// Cuts the edge between nodes q and r of a triangle mesh at its midpoint (a new node, depth
// the mean of theirs), splitting each triangle on that edge in two: the mesh stays conforming
// and each triangle's third node gains one cell.
inline void bisect(Mesh& m, int q, int r) {
  const Node& a = m.nodes[static_cast<size_t>(q - 1)];
  const Node& b = m.nodes[static_cast<size_t>(r - 1)];
  m.nodes.push_back({0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.depth + b.depth)});
  const int mid = static_cast<int>(m.nodes.size());
  const size_t n = m.elems.size();
  for (size_t e = 0; e < n; ++e) {
    std::vector<int>& c = m.elems[e];
    if (c.size() != 3) continue;
    for (size_t k = 0; k < 3; ++k) {
      const int s = c[k], t = c[(k + 1) % 3], x = c[(k + 2) % 3];
      if (!((s == q && t == r) || (s == r && t == q))) continue;
      c = {s, mid, x};
      m.elems.push_back({mid, t, x});
      break;
    }
  }
}

// Gives node p `extra` more cells (at most as many as it has triangles) by cutting the far edges
// of that many of the triangles around it.
inline void crowd_node(Mesh& m, int p, int extra) {
  std::vector<std::pair<int, int>> far;
  for (const std::vector<int>& c : m.elems)
    for (size_t k = 0; k < c.size(); ++k)
      if (c[k] == p && c.size() == 3) far.push_back({c[(k + 1) % 3], c[(k + 2) % 3]});
  for (int k = 0; k < extra && k < static_cast<int>(far.size()); ++k) bisect(m, far[static_cast<size_t>(k)].first, far[static_cast<size_t>(k)].second);
}

// The number of elements around each node (index = node id - 1).
inline std::vector<int> cells_per_node(const Mesh& m) {
  std::vector<int> n(m.nodes.size(), 0);
  for (const std::vector<int>& c : m.elems)
    for (int v : c) ++n[static_cast<size_t>(v - 1)];
  return n;
}

// The same mesh with nodes and elements numbered at random and each element's corner list
// started at a random corner. new_elem[e] is the new (0-based) index of element e.
inline Mesh renumbered(const Mesh& m, unsigned seed, std::vector<size_t>& new_elem) {
  std::mt19937 rng(seed);
  std::vector<int> nperm(m.nodes.size());
  std::iota(nperm.begin(), nperm.end(), 1);
  std::shuffle(nperm.begin(), nperm.end(), rng);  // old node id k -> nperm[k - 1]
  new_elem.resize(m.elems.size());
  std::iota(new_elem.begin(), new_elem.end(), size_t{0});
  std::shuffle(new_elem.begin(), new_elem.end(), rng);
  Mesh r;
  r.nodes.resize(m.nodes.size());
  for (size_t k = 0; k < m.nodes.size(); ++k) r.nodes[static_cast<size_t>(nperm[k] - 1)] = m.nodes[k];
  r.elems.resize(m.elems.size());
  for (size_t e = 0; e < m.elems.size(); ++e) {
    std::vector<int> c;
    for (int n : m.elems[e]) c.push_back(nperm[static_cast<size_t>(n - 1)]);
    std::rotate(c.begin(), c.begin() + static_cast<long>(rng() % c.size()), c.end());
    r.elems[new_elem[e]] = c;
  }
  for (const std::vector<int>& s : m.strings) {
    std::vector<int> t;
    for (int n : s) t.push_back(nperm[static_cast<size_t>(n - 1)]);
    r.strings.push_back(t);
  }
  return r;
}

// An ASCII initial condition for the run: a super file naming one scalar dataset file of one
// value per element (the water level, m).
inline std::string level_dataset(const std::vector<double>& eta) {
  std::string t = "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " + std::to_string(eta.size()) + "\nNC " +
                  std::to_string(eta.size()) + "\nNAME \"Water_Elevation\"\nTS 0 0.0\n";
  char b[40];
  for (double v : eta) {
    std::snprintf(b, sizeof b, "%.9e\n", v);
    t += b;
  }
  return t + "ENDDS\n";
}

}  // namespace meshgen
