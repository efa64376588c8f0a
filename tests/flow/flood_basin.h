// The sea flooding dry land: a closed basin of 3,000 x 2,000 m, the sea in its west part at +2.9 m
// over a bed at -3 m, a low dike (crest +2.0 m, x = 1,200 to 1,300 m) and dry land behind it whose
// bed rises from +0.3 m to +0.8 m eastwards with a 5 cm undulation along the shore. The land starts
// dry, holding no water, with 0 ppt in the initial salinity dataset (as land's usually is); the sea
// holds 30 ppt. A wind of 25 m/s blows onshore. As a Cartesian grid of 50 m cells or a gmsh mesh of
// 50 m triangles whose edges follow the dike's feet.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "geospatial/gmsh_mesh.h"
#include "geospatial/mesh_gen.h"
#include "support/test_support.h"

namespace floodtest {

constexpr double kSeaEnd = 1150.0, kDikeWest = 1200.0, kDikeEast = 1300.0, kLandStart = 1350.0;
constexpr double kLx = 3000.0, kLy = 2000.0;
constexpr float kSeaSalinity = 30.0f;

// Bed level (m above the datum).
inline double bed(double x, double y) {
  if (x <= kSeaEnd) return -3.0;
  if (x < kDikeWest) return -3.0 + 5.0 * (x - kSeaEnd) / (kDikeWest - kSeaEnd);
  if (x <= kDikeEast) return 2.0;
  if (x < kLandStart) return 2.0 - 1.7 * (x - kDikeEast) / (kLandStart - kDikeEast);
  return 0.3 + 0.5 * (x - kLandStart) / (kLx - kLandStart) + 0.05 * std::sin(2.0 * M_PI * y / 1000.0);
}
// West of the dike's landward edge: the sea's side.
inline bool sea_side(double x) { return x <= kDikeEast; }
// The starting level: the sea's, and below the land's bed beyond the dike.
inline float level0(float x, float) { return sea_side(x) ? 2.9f : -1.0f; }

// A text dataset of one value per entry (cells of a Cartesian grid, nodes of a mesh).
inline void write_dataset(const tqrtest::TempDir& dir, const std::string& name, const std::vector<float>& values) {
  std::string t = std::to_string(values.size()) + " 1 values\n";
  for (float v : values) t += std::to_string(v) + "\n";
  dir.write(name, t);
}

// Writes the grid, the initial salinity dataset "sal0.txt" and the wind series "speed.xys" and
// "dir.xys" into dir; returns the cards of the grid, the time step, the duration of `hours`, the
// friction and the wind.
inline std::string write_basin(const tqrtest::TempDir& dir, bool mesh, const std::string& hours) {
  std::vector<float> sal;
  std::string grid;
  if (mesh) {
    std::filesystem::create_directories(dir.path() / "g");
    const meshgen::Mesh m = meshgen::gmsh_mesh(meshgen::column_channel_geo(kLx, kLy, kDikeWest, kDikeEast, 50.0),
                                               (dir.path() / "g").string(),
                                               [](double x, double y) { return -bed(x, y); });
    // Mesh datasets are given at the nodes.
    for (const meshgen::Node& p : m.nodes) sal.push_back(sea_side(p.x) ? kSeaSalinity : 0.0f);
    dir.write("flood.2dm", meshgen::to_2dm(m));
    grid = "GRID_FILE \"flood.2dm\"\n";
  } else {
    const int nx = static_cast<int>(kLx / 50.0), ny = static_cast<int>(kLy / 50.0);
    std::vector<float> depths;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const double x = 50.0 * i + 25.0, y = 50.0 * j + 25.0;
        depths.push_back(static_cast<float>(-bed(x, y)));
        sal.push_back(sea_side(x) ? kSeaSalinity : 0.0f);
      }
    dir.write("flood_grid.cart",
              tqrtest::cart_grid_text(std::vector<float>(nx, 50.0f), std::vector<float>(ny, 50.0f), depths));
    grid = "GRID_FILE \"flood_grid.cart\"\n";
  }
  write_dataset(dir, "sal0.txt", sal);
  dir.write("speed.xys", "XYS 1 2 \"speed\"\n0 25\n10 25\n");
  dir.write("dir.xys", "XYS 2 2 \"dir\"\n0 270\n10 270\n");
  return grid + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION " + hours +
         " hrs\nMANNINGS_N_CONSTANT 0.025\nWIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n";
}

}  // namespace floodtest
