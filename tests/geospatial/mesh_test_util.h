// Polygonal mesh files (.2dm) for tests, and a fixture that reads one and builds its geometry.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "output/output.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

namespace meshtest {

// Two triangles over the square (0,0)-(10,10), node depths 1..4, one node string along the
// bottom and right sides (nodes 1, 2, 3).
inline const std::string kTwoTriangles =
    "MESH2D\n"
    "MESHNAME \"two triangles\"\n"
    "E3T 1 1 2 3 1\n"
    "E3T 2 1 3 4 1\n"
    "ND 1 0.0 0.0 1.0\n"
    "ND 2 10.0 0.0 2.0\n"
    "ND 3 10.0 10.0 3.0\n"
    "ND 4 0.0 10.0 4.0\n"
    "NS 1 2 -3\n";

inline std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6f", v);
  return b;
}

// A strip of n unit squares along x, each split into two triangles: bottom nodes 1..n+1 at
// y = 0, top nodes n+2..2n+2 at y = 1, depth 1 + x. `extra` is appended (node strings).
inline std::string strip_mesh(int n, const std::string& extra = "") {
  std::string t = "MESH2D\n";
  int e = 0;
  for (int i = 1; i <= n; ++i) {
    const int b0 = i, b1 = i + 1, t0 = n + 1 + i, t1 = n + 2 + i;
    t += "E3T " + std::to_string(++e) + " " + std::to_string(b0) + " " + std::to_string(b1) + " " +
         std::to_string(t1) + " 1\n";
    t += "E3T " + std::to_string(++e) + " " + std::to_string(b0) + " " + std::to_string(t1) + " " +
         std::to_string(t0) + " 1\n";
  }
  for (int i = 0; i <= n; ++i) t += "ND " + std::to_string(i + 1) + " " + num(i) + " 0 " + num(1 + i) + "\n";
  for (int i = 0; i <= n; ++i)
    t += "ND " + std::to_string(n + 2 + i) + " " + num(i) + " 1 " + num(1 + i) + "\n";
  return t + extra;
}

// A square quadrilateral (element 1, corners at (+-1, +-1)) inside a ring of triangles: one
// across each side to an outer node, and a fan of four at each corner, so that each corner of
// the square holds seven elements. Outer nodes lie on a circle of radius 4.
inline std::string ring_mesh() {
  const double pi = std::acos(-1.0);
  std::vector<std::pair<double, double>> nodes = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};  // 1..4
  // Outer nodes every 22.5 degrees from 0: side nodes at multiples of 90 degrees.
  for (int k = 0; k < 16; ++k)
    nodes.push_back({4 * std::cos(k * pi / 8), 4 * std::sin(k * pi / 8)});  // 5..20
  auto outer = [](int k) { return 5 + ((k % 16) + 16) % 16; };
  std::string t = "MESH2D\nE4Q 1 1 2 3 4 1\n";
  int e = 1;
  auto tri = [&](int a, int b, int c) {
    t += "E3T " + std::to_string(++e) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
         std::to_string(c) + " 1\n";
  };
  // Corner c (node c, at 45 + 90(c-1) degrees) fans over outer steps 4(c-1) .. 4(c-1)+4.
  for (int c = 1; c <= 4; ++c) {
    for (int s = 0; s < 4; ++s) tri(c, outer(4 * (c - 1) + s), outer(4 * (c - 1) + s + 1));
    // The side from corner c to corner c+1 faces the outer node at 90c degrees.
    tri(c, c % 4 + 1, outer(4 * c));
  }
  for (size_t k = 0; k < nodes.size(); ++k)
    t += "ND " + std::to_string(k + 1) + " " + num(nodes[k].first) + " " + num(nodes[k].second) + " 2\n";
  return t;
}

// A patch of equilateral triangles of side 1 (nx by ny rhombi, two triangles each): every centre
// line crosses its face at the face midpoint, on the boundary too.
inline std::string lattice_mesh(int nx, int ny) {
  auto id = [&](int i, int j) { return j * (nx + 1) + i + 1; };
  std::string t;
  int e = 0;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      t += "E3T " + std::to_string(++e) + " " + std::to_string(id(i, j)) + " " +
           std::to_string(id(i + 1, j)) + " " + std::to_string(id(i, j + 1)) + "\n";
      t += "E3T " + std::to_string(++e) + " " + std::to_string(id(i + 1, j)) + " " +
           std::to_string(id(i + 1, j + 1)) + " " + std::to_string(id(i, j + 1)) + "\n";
    }
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i)
      t += "ND " + std::to_string(id(i, j)) + " " + num(i + 0.5 * j) + " " + num(j * std::sqrt(0.75)) + " 1\n";
  return t;
}

// An n by n grid of unit squares with its interior nodes moved by up to 0.2 and each square
// split into two triangles along alternating diagonals: skewed faces everywhere.
inline std::string skewed_mesh(int n) {
  auto id = [&](int i, int j) { return j * (n + 1) + i + 1; };
  std::string t;
  int e = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
      const bool alt = (i + j) % 2 == 0;
      const int t1[3] = {a, b, alt ? c : d}, t2[3] = {alt ? a : b, c, d};
      for (const int* tri : {t1, t2})
        t += "E3T " + std::to_string(++e) + " " + std::to_string(tri[0]) + " " + std::to_string(tri[1]) +
             " " + std::to_string(tri[2]) + "\n";
    }
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const bool inner = i > 0 && i < n && j > 0 && j < n;
      const double dx = inner ? 0.2 * std::sin(3.1 * i + 1.7 * j) : 0.0;
      const double dy = inner ? 0.2 * std::cos(2.3 * i - 1.1 * j) : 0.0;
      t += "ND " + std::to_string(id(i, j)) + " " + num(i + dx) + " " + num(j + dy) + " 1\n";
    }
  return t;
}

// Reads a mesh through its own entry: READ_2DM, the geometry and the interpolation factors,
// with every cell wet. Error stops throw; the touched records are restored afterwards.
struct MeshTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  tqr::RUN_DEF saved_run = tqr::g_run;
  tqr::OUT_DEF saved_out = tqr::g_out;
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::INTERP_DEF saved_interp = tqr::g_interp;

  void SetUp() override {
    tqr::g_geo = tqr::GEO_DEF{};
    tqr::GEO_DEFAULT();
    tqr::BND_DEFAULT();
    tqr::OUT_DEFAULT();
    tqr::g_run.flowpath = dir.str() + "/";
    tqr::g_run.casename = "case";
  }
  void TearDown() override {
    tqr::g_run = saved_run;
    tqr::g_out = saved_out;
    tqr::g_flow = saved_flow;
    tqr::g_interp = saved_interp;
    tqr::g_geo = tqr::GEO_DEF{};
    tqr::BND_DEFAULT();
  }
  // READ_2DM only.
  void read(const std::string& text) {
    tqr::g_run.gridfile = dir.write("mesh.2dm", text);
    tqr::READ_2DM(tqr::g_out.geooutsw);
  }
  // READ_2DM, GEO_INIT and INTERP_INIT; all cells wet.
  void build(const std::string& text) {
    read(text);
    tqr::GEO_INIT(tqr::geo_run());
    tqr::g_flow.iwet.resize(tqr::g_geo.ncellsD, 1);
    tqr::g_flow.iwet1.resize(tqr::g_geo.ncellsD, 1);
    tqr::g_flow.skewcor = true;
    tqr::INTERP_INIT();
  }
};

inline std::vector<int> neighbours(int c) {
  std::vector<int> v;
  for (int k = 1; k <= tqr::g_geo.ncface(c); ++k) v.push_back(tqr::g_geo.cell2cell(k, c));
  return v;
}

}  // namespace meshtest
