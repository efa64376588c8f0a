// Shared set-up of the benchmarks: a large all-active Cartesian grid read once per size.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

namespace tqrbench {

// Reads (once) an n x n all-active Cartesian grid of 10 m cells written to a temp file.
inline void ensure_grid(int n) {
  static int built = 0;
  if (built == n) return;
  const std::string file =
      (std::filesystem::temp_directory_path() / ("tqr_bench_" + std::to_string(n) + "_grid.cart")).string();
  {
    std::ofstream o(file);
    o << "GRID_TYPE RECTILINEAR\nGRID_VERSION 1.0\nGRID_MODIFICATION_NUMBER 0\n"
      << "GRID_ORIGIN_X 0.0 'm'\nGRID_ORIGIN_Y 0.0 'm'\n"
      << "GRID_NUMBER_CELLS_X " << n << "\nGRID_NUMBER_CELLS_Y " << n << "\n";
    o << "GRID_RESOLUTION_X_BEGIN\n";
    for (int i = 0; i < n; ++i) o << "10.0\n";
    o << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
    for (int i = 0; i < n; ++i) o << "10.0\n";
    o << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
    for (long k = 0; k < static_cast<long>(n) * n; ++k) o << (2.0 + 0.001 * (k % 97)) << "\n";
    o << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (long k = 0; k < static_cast<long>(n) * n; ++k) o << "1\n";
    o << "GRID_ACTIVITY_END\n";
  }
  tqr::GEO_DEFAULT();
  tqr::g_run.gridfile = file;
  tqr::READ_GRID_CART();
  tqr::GEO_INIT();
  tqr::INTERP_INIT();
  std::remove(file.c_str());
  built = n;
}

// Sends what the start-up and the steps print on the console to `sink` while it lives.
struct Quiet {
  std::ostringstream sink;
  std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
  ~Quiet() { std::cout.rdbuf(old); }
};

// Starting level of a square basin of side `length`: tilted by 1 cm along x and 5 mm along y about
// its centre, so the water sloshes from the first step.
inline float tilted_level(float x, float y, float length) {
  const float half = 0.5f * length;
  return 0.01f * (x - half) / half + 0.005f * (y - half) / half;
}

// The run folder of the case set up last: the steps write their diagnostic file there. One folder
// per process, so benchmark runs side by side never remove each other's folders; it is removed when
// the next case is set up and at the end of the program (`leave` registered with atexit).
struct RunFolder {
  std::filesystem::path home, dir;
  void leave() {
    if (dir.empty()) return;
    tqr::diag_file().close();
    std::filesystem::current_path(home);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    dir.clear();
  }
  // Leaves the previous case's folder, then makes and enters "<stem>_<n>_<pid>" under the temp folder.
  void enter(const std::string& stem, int n) {
    if (home.empty()) home = std::filesystem::current_path();
    leave();
    dir = std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(n) + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
};

// Writes "basin_grid.cart": an n x n basin of square cells of side `cell`, all `depth` deep.
inline void write_basin_grid(int n, float cell, float depth) {
  std::ofstream o("basin_grid.cart");
  o << "GRID_ANGLE 0\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nGRID_NUMBER_CELLS_X " << n << "\nGRID_NUMBER_CELLS_Y " << n
    << "\nGRID_RESOLUTION_X " << cell << "\nGRID_RESOLUTION_Y " << cell << "\nGRID_DEPTHS_BEGIN\n";
  const std::string d = std::to_string(depth) + "\n";
  for (long k = 0; k < static_cast<long>(n) * n; ++k) o << d;
  o << "GRID_DEPTHS_END\n";
}

}  // namespace tqrbench
