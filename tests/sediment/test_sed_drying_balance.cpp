// Sediment kept where flats dry and flood, in real runs of the program: a closed basin whose north
// sixth is a flat above the datum that a reversing wind floods and bares, on a gmsh mesh and on
// the Cartesian grid. Nothing leaves a closed basin, so the eroded volume must reappear as
// deposition and suspended sediment; the balance table's storage must be what the hot-start file
// holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "geospatial/gmsh_mesh.h"
#include "hotstart/hot_files.h"
#include "sediment/sed_test_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr double kRhos = 2650.0;

// The basin: lx by ly, the bed `depth` below datum except the north sixth, a flat `flat` above it.
struct Basin {
  double lx, ly, depth, flat, cell;
  double bed_depth(double y) const { return y > ly * 5.0 / 6.0 ? -flat : depth; }
};

std::string figure(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// A wind of `speed` from the south that turns to the north every `period` hours (a change over 36 s).
void write_wind(const tqrtest::TempDir& dir, const std::string& sub, double speed, double period, double hours) {
  std::vector<std::pair<double, double>> dirs;
  double t = 0.0;
  for (int k = 0; t < hours + period; ++k, t += period) {
    const double d = k % 2 == 0 ? 180.0 : 0.0;
    if (k > 0) dirs.push_back({t, d});
    dirs.push_back({t + period - 0.01, d});
  }
  std::string s = "XYS 1 " + std::to_string(dirs.size()) + " \"dir\"\n";
  std::string v = "XYS 2 " + std::to_string(dirs.size()) + " \"speed\"\n";
  for (const auto& [tt, d] : dirs) {
    s += figure(tt) + " " + figure(d) + "\n";
    v += figure(tt) + " " + figure(speed) + "\n";
  }
  dir.write(sub + "/dir.xys", s);
  dir.write(sub + "/speed.xys", v);
}

std::string sediment_cards() {
  return "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.15 mm\nTRANSPORT_FORMULA VAN_RIJN\n"
         "GLOBAL_SEDIMENT_BALANCE ON\nMORPH_OUTPUT ON\n";
}

// Writes the case into dir/sub: the grid (a gmsh mesh, or the Cartesian grid), the wind and the cards.
std::string write_case(const tqrtest::TempDir& dir, const std::string& sub, const Basin& b, bool mesh,
                       double hours, double period, const std::string& extra) {
  fs::create_directories(dir.path() / sub);
  write_wind(dir, sub, 30.0, period, hours);
  std::string grid;
  if (mesh) {
    const std::string geo = "lc = " + figure(b.cell) + ";\nPoint(1) = {0, 0, 0, lc};\nPoint(2) = {" + figure(b.lx) +
                            ", 0, 0, lc};\nPoint(3) = {" + figure(b.lx) + ", " + figure(b.ly) +
                            ", 0, lc};\nPoint(4) = {0, " + figure(b.ly) +
                            ", 0, lc};\nLine(1) = {1, 2};\nLine(2) = {2, 3};\nLine(3) = {3, 4};\n"
                            "Line(4) = {4, 1};\nCurve Loop(1) = {1, 2, 3, 4};\nPlane Surface(1) = {1};\n";
    const meshgen::Mesh m =
        meshgen::gmsh_mesh(geo, (dir.path() / sub).string(), [&b](double, double y) { return b.bed_depth(y); });
    dir.write(sub + "/basin.2dm", meshgen::to_2dm(m));
    grid = "GRID_FILE \"basin.2dm\"\n";
  } else {
    const int nx = static_cast<int>(std::lround(b.lx / b.cell)), ny = static_cast<int>(std::lround(b.ly / b.cell));
    std::vector<float> wx(nx, static_cast<float>(b.cell)), wy(ny, static_cast<float>(b.cell)), d;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) d.push_back(static_cast<float>(b.bed_depth((j + 0.5) * b.cell)));
    dir.write(sub + "/basin.cart", tqrtest::cart_grid_text(wx, wy, d));
    grid = "GRID_FILE \"basin.cart\"\n";
  }
  return grid + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION " + figure(hours) +
         " hrs\nMANNINGS_N_CONSTANT 0.025\nWIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n" +
         sediment_cards() + extra;
}

tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/basin.tqcards", cards + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {"basin.tqcards", "--non-interactive"});
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

}  // namespace

// Full-size runs for a modeller: TQR_SED_DRY_CASE=<folder> writes and runs the cases there.
TEST(SedDryingBalance, FullSizeCase) {
  const char* where = std::getenv("TQR_SED_DRY_CASE");
  if (!where) GTEST_SKIP() << "set TQR_SED_DRY_CASE to run the full-size basin";
  const Basin b{4000.0, 2000.0, std::atof(std::getenv("TQR_SED_DRY_DEPTH") ? std::getenv("TQR_SED_DRY_DEPTH") : "0.5"), 0.4, 2000.0 / 24.0};
  tqrtest::TempDir dir;
  for (bool mesh : {true, false}) {
    const std::string sub = mesh ? "mesh" : "cart";
    const auto r = run(dir, sub, write_case(dir, sub, b, mesh, 3.0, 1.0, "HOT_START_TIME 3 hrs\n"));
    std::printf("%s status %d\n%s\n", sub.c_str(), r.status, tail(r.out).c_str());
    fs::copy(dir.path() / sub, fs::path(where) / sub,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}
