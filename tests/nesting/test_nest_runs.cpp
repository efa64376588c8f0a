// A child run nested in a parent run of this model: a standing tide in a 50 km channel closed at
// its east end (the parent, on a model-data grid) and a child on its middle 20 km, forced at
// both ends by the parent's stored levels (and, at the east end, its currents). The parent runs
// beside the child under the name of its grid, or in a folder of its own under another name (its
// card file names the grid).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../geospatial/geo_test_util.h"
#include "../boundaries/obs_series.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using bndtest::read_obs;
using bndtest::Series;

// The parent: 100 x 4 cells of 500 m, 10 m deep, a 12-hour tide of 0.1 m on its west side, in
// `sub` of the folder as case `name`.
void write_parent(const tqrtest::TempDir& dir, float angle, const std::string& sub, const std::string& name) {
  geotest::GridContents g;
  g.coordsi.clear();
  g.coordsj.clear();
  for (int i = 1; i <= 100; ++i) g.coordsi.push_back(500.0f * i);
  for (int j = 1; j <= 4; ++j) g.coordsj.push_back(500.0f * j);
  g.types.assign(400, 1);
  g.depths.assign(400, 10.0f);
  fs::create_directories(dir.path() / sub);
  geotest::make_grid_file((dir.path() / sub / "parent_grid.h5").string(), g);
  std::string west = "1\n4\n1 101 201 301\n";
  dir.write(sub + "/parent.bid", west);
  dir.write(sub + "/" + name + ".tqcards",
            "GRID_FILE \"parent_grid.h5\"\nBATHYMETRY_DATASET \"parent_grid.h5\" \"Grid/Datasets/Depth\"\n"
            "GRID_CELL_TYPES \"Grid/PROPERTIES/CellTypes\"\nTQR_VERSION 4.0\n"
            "GRID_ANGLE " + std::to_string(angle) + "\n" + tqrtest::run_cards("48") +
                "STARTING_DATE_TIME 2008-05-02 00:00:00\n"
                "RAMP_DURATION 24 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\n"
                "TIME_LIST_1 1 0 48 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
                "GLOBAL_WATER_LEVEL_OUTPUT \"parent_wse.h5\"\nGLOBAL_VELOCITY_OUTPUT \"parent_vel.h5\"\n"
                "TIME_SERIES_INCREMENT 600\nELEV_OBS_CELLS_BEGIN\n  140 a\n  150 b\n  170 c\nELEV_OBS_CELLS_END\n"
                "BOUNDARY_BEGIN\n  CELLSTRING \"parent.bid\" 1\n  HARMONIC_BEGIN\n    HARMONIC 30 0.1 0\n"
                "  HARMONIC_END\nBOUNDARY_END\nEND_PARAMETERS\n");
}

// The child: 40 x 4 cells of 500 m from x = 15 km of the parent's frame, turned alike, its
// parent's card file `ctl`.
void write_child(const tqrtest::TempDir& dir, float angle, const std::string& ctl) {
  dir.write("child_grid.cart", tqrtest::cart_grid_text(40, 4, 500.0f, 10.0f));
  dir.write("child.bid", "2\n4\n1 41 81 121\n4\n40 80 120 160\n");
  const double a = (360.0 - angle) * M_PI / 180.0;  // the grid readers turn the card value
  std::ostringstream origin;
  origin.precision(10);
  origin << "GRID_ORIGIN_X " << 15000.0 * std::cos(a) << "\nGRID_ORIGIN_Y " << 15000.0 * std::sin(a) << "\n";
  dir.write("child.tqcards",
            "GRID_FILE \"child_grid.cart\"\nGRID_ANGLE " + std::to_string(angle) + "\n" + origin.str() +
                "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 36 hrs\n"
                "STARTING_DATE_TIME 2008-05-02 00:00:00\n"
                "RAMP_DURATION 0.01 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\n"
                "TIME_SERIES_INCREMENT 600\nELEV_OBS_CELLS_BEGIN\n  50 a\n  60 b\n  80 c\nELEV_OBS_CELLS_END\n"
                "BOUNDARY_BEGIN\n  CELLSTRING \"child.bid\" 1\n  WSE_BEGIN\n    WSE_NEST\n  WSE_END\n"
                "  PARENT_BEGIN\n    CONTROL_FILE \"" + ctl + "\"\n  PARENT_END\nBOUNDARY_END\n"
                "BOUNDARY_BEGIN\n  CELLSTRING \"child.bid\" 2\n  WSE_BEGIN\n    WSE_NEST\n    WSE_OUTPUT ON\n  WSE_END\n"
                "  VEL_BEGIN\n    VEL_NEST\n    VEL_OUTPUT ON\n  VEL_END\n"
                "  PARENT_BEGIN\n    CONTROL_FILE \"" + ctl + "\"\n  PARENT_END\nBOUNDARY_END\nEND_PARAMETERS\n");
}

// Largest difference over t >= t0 between column c of two series sampled at the same times.
double max_diff(const Series& a, const Series& b, size_t c, double t0) {
  double d = 0.0;
  size_t k = 0;
  for (size_t i = 0; i < a.t.size(); ++i) {
    if (a.t[i] < t0 - 1e-6) continue;
    while (k < b.t.size() && b.t[k] < a.t[i] - 1e-6) ++k;
    if (k >= b.t.size() || std::fabs(b.t[k] - a.t[i]) > 1e-6) continue;
    d = std::max(d, std::fabs(a.v[c][i] - b.v[c][k]));
  }
  return d;
}

double range(const Series& a, size_t c, double t0) {
  double lo = 1e30, hi = -1e30;
  for (size_t i = 0; i < a.t.size(); ++i)
    if (a.t[i] >= t0 - 1e-6) lo = std::min(lo, a.v[c][i]), hi = std::max(hi, a.v[c][i]);
  return hi - lo;
}

}  // namespace

TEST(NestRuns, ChildFollowsParentAlignedAndTurned) {
  const struct {
    float angle;
    const char *sub, *name;
  } cases[] = {{0.0f, ".", "parent"}, {30.0f, "tide", "tide1h"}};
  for (const auto& c : cases) {
    const float angle = c.angle;
    SCOPED_TRACE("grid angle " + std::to_string(angle));
    tqrtest::TempDir dir;
    write_parent(dir, angle, c.sub, c.name);
    const fs::path pdir = dir.path() / c.sub;
    const std::string ctl = std::string(c.name) + ".tqcards";
    const auto rp = tqrtest::run_tqr2d(pdir.string(), {ctl, "--non-interactive"});
    ASSERT_EQ(rp.status, 0) << rp.out.substr(rp.out.size() > 3000 ? rp.out.size() - 3000 : 0);
    std::string listing;
    for (const auto& e : fs::directory_iterator(pdir)) listing += e.path().filename().string() + " ";
    ASSERT_TRUE(fs::exists(pdir / "parent_wse.h5")) << listing;
    ASSERT_TRUE(fs::exists(pdir / "parent_vel.h5"));
    write_child(dir, angle, std::string(c.sub) == "." ? ctl : std::string(c.sub) + "/" + ctl);
    const auto rc = tqrtest::run_tqr2d(dir.str(), {"child.tqcards", "--non-interactive"});
    ASSERT_EQ(rc.status, 0) << rc.out.substr(rc.out.size() > 3000 ? rc.out.size() - 3000 : 0);
    EXPECT_TRUE(tqrtest::contains_in_order(rc.out, {"Reading parent TQR grid control file:", ctl}));

    const Series pe = read_obs(pdir / (std::string(c.name) + "_eta.txt")), ce = read_obs(dir.path() / "child_eta.txt");
    ASSERT_EQ(pe.v.size(), 3u);
    ASSERT_EQ(ce.v.size(), 3u);
    for (size_t c = 0; c < 2; ++c) {
      // The tide is well under way at the child's middle cells, and the two runs agree there.
      EXPECT_GT(range(pe, c, 24.0), 0.2);
      EXPECT_LT(range(pe, c, 24.0), 0.4);
      EXPECT_LT(max_diff(ce, pe, c, 24.0), 0.002) << "cell column " << c;
    }
    // The current at the child's east end follows the parent's there.
    const Series pu = read_obs(pdir / (std::string(c.name) + "_u.txt")), cu = read_obs(dir.path() / "child_u.txt");
    const Series pv = read_obs(pdir / (std::string(c.name) + "_v.txt"));
    ASSERT_EQ(cu.v.size(), 3u);
    const double amp = range(pu, 2, 24.0);
    EXPECT_GT(amp, 0.02);
    EXPECT_LT(max_diff(cu, pu, 2, 24.0), 0.1 * amp);

    // The east string's window levels: one row per parent level (0.25 h apart, seconds from the
    // child's start), its second cell holding the parent's level and current at that cell.
    const auto wse = tqrtest::read_lines(dir.path() / "Nest_bnd_wse2.tsd");
    const auto vel = tqrtest::read_lines(dir.path() / "Nest_bnd_vel2.tsd");
    ASSERT_GT(wse.size(), 100u);
    ASSERT_GT(vel.size(), 100u);
    EXPECT_EQ(wse[0], "TIME_SERIES");
    EXPECT_NE(wse[1].find("\"Boundary WSE\"  \"Unassigned\""), std::string::npos) << wse[1];
    EXPECT_NE(vel[1].find("\"Boundary Vel\"  \"Unassigned\""), std::string::npos) << vel[1];
    int checked = 0;
    for (const auto* file : {&wse, &vel}) {
      const bool isvel = file == &vel;
      double last = -1.0;
      for (size_t k = 2; k < file->size(); ++k) {
        std::istringstream in((*file)[k]);
        double t = 0, x[8];
        in >> t;
        for (int c = 0; c < (isvel ? 8 : 4); ++c) in >> x[c];
        ASSERT_TRUE(in) << (*file)[k];
        if (last >= 0.0) {
          EXPECT_NEAR(t - last, 900.0, 1e-3);
        }
        last = t;
        const double h = t / 3600.0;
        for (size_t i = 0; i < pe.t.size(); ++i) {
          if (std::fabs(pe.t[i] - h) > 1e-6 || h < 1.0) continue;
          if (isvel) {
            EXPECT_NEAR(std::hypot(x[2], x[3]), std::hypot(pu.v[2][i], pv.v[2][i]), 2e-4) << "hour " << h;
          } else {
            EXPECT_NEAR(x[1], pe.v[2][i], 2e-4) << "hour " << h;
          }
          ++checked;
        }
      }
    }
    EXPECT_GT(checked, 60);
  }
}

// A parent on a Cartesian grid text file (.cart) gives a child what the same parent described as
// a telescoping grid (.tel) gives: one parent run on the .cart grid (its origin in the grid file,
// which replaces the card file's), then the child twice, its parent card file naming the .cart
// grid or the same cells as a .tel file (origin in the card file), both reading the one solution.
TEST(NestRuns, ParentOnACartesianTextGridNestsAsOnATelescopingGrid) {
  tqrtest::TempDir dir;
  constexpr int kNi = 30, kNj = 4;
  std::string cart = "GRID_TYPE REGULAR\nGRID_ANGLE 0 'deg'\nGRID_ORIGIN_X 1000 'm'\nGRID_ORIGIN_Y 2000 'm'\n"
                     "GRID_NUMBER_CELLS_X " + std::to_string(kNi) + "\nGRID_NUMBER_CELLS_Y " + std::to_string(kNj) +
                     "\nGRID_RESOLUTION_X 500 m\nGRID_RESOLUTION_Y 500 m\nGRID_DEPTHS_BEGIN\n";
  for (int k = 0; k < kNi * kNj; ++k) cart += "10\n";
  cart += "GRID_DEPTHS_END\n";
  dir.write("parent_grid.cart", cart);
  std::string tel = "title\n0 0 0 " + std::to_string(kNi * kNj) + "\n";
  for (int k = 1; k <= kNi * kNj; ++k) {
    const int i = (k - 1) % kNi + 1, j = (k - 1) / kNi + 1;
    const int n = j < kNj ? k + kNi : 0, e = i < kNi ? k + 1 : 0, s = j > 1 ? k - kNi : 0, w = i > 1 ? k - 1 : 0;
    tel += std::to_string(k) + " " + std::to_string(500 * i - 250) + " " + std::to_string(500 * j - 250) +
           " 500 500 " + std::to_string(n) + " 0 " + std::to_string(e) + " 0 " + std::to_string(s) + " 0 " +
           std::to_string(w) + " 0 10\n";
  }
  dir.write("parent.tel", tel);
  dir.write("parent.bid", "1\n4\n1 31 61 91\n");
  const std::string outputs = "TIME_LIST_1 1 0 8 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
                              "STARTING_DATE_TIME 2008-05-02 00:00:00\n";
  dir.write("parent.tqcards", "GRID_FILE \"parent_grid.cart\"\n" + tqrtest::run_cards("8") + outputs +
                                  "RAMP_DURATION 2 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\n"
                                  "BOUNDARY_BEGIN\n  CELLSTRING \"parent.bid\" 1\n  HARMONIC_BEGIN\n"
                                  "    HARMONIC 30 0.1 0\n  HARMONIC_END\nBOUNDARY_END\nEND_PARAMETERS\n");
  // The .tel description names the solution the parent run wrote (parent_sol.h5).
  dir.write("parent_tel.tqcards", "TELESCOPING \"parent.tel\"\nGRID_ORIGIN_X 1000\nGRID_ORIGIN_Y 2000\n" + outputs +
                                      "GLOBAL_WATER_LEVEL_OUTPUT \"parent_sol.h5\"\n"
                                      "GLOBAL_VELOCITY_OUTPUT \"parent_sol.h5\"\n");
  const auto rp = tqrtest::run_tqr2d(dir.str(), {"parent.tqcards", "--non-interactive"});
  ASSERT_EQ(rp.status, 0) << rp.out.substr(rp.out.size() > 3000 ? rp.out.size() - 3000 : 0);
  ASSERT_TRUE(fs::exists(dir.path() / "parent_sol.h5"));

  // The child: 16 x 4 cells of 500 m over the parent's columns 8 to 23, forced at both ends.
  dir.write("child_grid.cart", tqrtest::cart_grid_text(16, 4, 500.0f, 10.0f));
  dir.write("child.bid", "2\n4\n1 17 33 49\n4\n16 32 48 64\n");
  Series eta[2];
  const char* parents[2] = {"parent.tqcards", "parent_tel.tqcards"};
  for (int v = 0; v < 2; ++v) {
    SCOPED_TRACE(parents[v]);
    const std::string name = v == 0 ? "child_cart" : "child_tel";
    dir.write(name + ".tqcards",
              "GRID_FILE \"child_grid.cart\"\nGRID_ORIGIN_X 4500\nGRID_ORIGIN_Y 2000\nHYDRO_TIMESTEP 60 sec\n"
              "SIMULATION_DURATION 7 hrs\nSTARTING_DATE_TIME 2008-05-02 00:00:00\nRAMP_DURATION 0.01 hrs\n"
              "BOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\nTIME_SERIES_INCREMENT 600\n"
              "ELEV_OBS_CELLS_BEGIN\n  20 a\n  24 b\n  28 c\nELEV_OBS_CELLS_END\n"
              "BOUNDARY_BEGIN\n  CELLSTRING \"child.bid\" 1\n  WSE_BEGIN\n    WSE_NEST\n  WSE_END\n"
              "  PARENT_BEGIN\n    CONTROL_FILE \"" + std::string(parents[v]) + "\"\n  PARENT_END\nBOUNDARY_END\n"
              "BOUNDARY_BEGIN\n  CELLSTRING \"child.bid\" 2\n  WSE_BEGIN\n    WSE_NEST\n  WSE_END\n"
              "  PARENT_BEGIN\n    CONTROL_FILE \"" + std::string(parents[v]) + "\"\n  PARENT_END\nBOUNDARY_END\n"
              "END_PARAMETERS\n");
    const auto rc = tqrtest::run_tqr2d(dir.str(), {name + ".tqcards", "--non-interactive"});
    ASSERT_EQ(rc.status, 0) << rc.out.substr(rc.out.size() > 3000 ? rc.out.size() - 3000 : 0);
    eta[v] = read_obs(dir.path() / (name + "_eta.txt"));
    ASSERT_EQ(eta[v].v.size(), 3u);
  }
  ASSERT_EQ(eta[0].t.size(), eta[1].t.size());
  ASSERT_GT(eta[0].t.size(), 30u);
  for (size_t c = 0; c < 3; ++c) {
    // A tide is running in the child, and the two parents give it the same one.
    EXPECT_GT(range(eta[0], c, 3.0), 0.05);
    EXPECT_LT(range(eta[0], c, 3.0), 0.4);
    EXPECT_LT(max_diff(eta[0], eta[1], c, 0.0), 1e-6) << "cell " << c;
  }
}
