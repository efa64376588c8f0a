// Land above the starting level flooding, the program itself on 1:50 beaches: the water of the
// run, read back from its hot-start and solution files (the depth of every wet cell and the water
// every dry cell keeps, which is never negative), changes exactly by what crossed the boundary,
// and the storage the run prints is that change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace {

using hottest::FileData;
using hottest::read_all;

// A plane beach of nx columns of dx m (across the shore) by ny rows of dy m, the bed of column c
// (positive up) at bed0 + slope dx c; a level string on the west edge.
struct Beach {
  int nx, ny;
  float dx, dy, bed0, slope;
  float bed(int c) const { return bed0 + slope * dx * static_cast<float>(c); }
  double area() const { return static_cast<double>(dx) * dy; }

  std::string grid() const {
    std::vector<float> depths;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) depths.push_back(-bed(i));
    return tqrtest::cart_grid_text(std::vector<float>(static_cast<size_t>(nx), dx),
                                   std::vector<float>(static_cast<size_t>(ny), dy), depths);
  }
  std::string west_string() const {
    std::string s = "1\n" + std::to_string(ny) + "\n";
    for (int j = 0; j < ny; ++j) s += std::to_string(j * nx + 1) + " ";
    return s + "\n";
  }
  // The water of the start, level 0: the depth below the datum.
  double start_water() const {
    double v = 0.0;
    for (int i = 0; i < nx; ++i) v += std::max(-static_cast<double>(bed(i)), 0.0) * area() * ny;
    return v;
  }
  // Water of the stored fields: wet cells their level over the bed, dry cells the water they keep.
  double stored_water(const std::vector<float>& eta, const std::vector<float>& wet,
                      const std::vector<float>& held) const {
    double v = 0.0;
    for (size_t k = 0; k < eta.size(); ++k) {
      const int c = static_cast<int>(k % static_cast<size_t>(nx));
      v += area() * (wet[k] > 0.5f ? static_cast<double>(eta[k]) - bed(c) : static_cast<double>(held[k]));
    }
    return v;
  }
};

// The last values of a dataset (its last time step).
std::vector<float> last(const FileData& d, const std::string& name) {
  for (const auto& [path, s] : d)
    if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) {
      const size_t n = s.times.empty() ? 0 : s.values.size() / s.times.size();
      return std::vector<float>(s.values.end() - static_cast<long>(n), s.values.end());
    }
  ADD_FAILURE() << "no dataset " << name;
  return {};
}

// The five numbers of the last printed "Cumulative ... (boundary efflux)" line: storage, boundary
// efflux, evaporation, precipitation, balance.
std::vector<double> last_cumulative(const std::string& log) {
  const size_t at = log.rfind("(boundary efflux)");
  const size_t from = log.rfind("Cumulative", at);
  std::vector<double> v(5, NAN);
  if (at == std::string::npos || from == std::string::npos) return v;
  std::sscanf(log.c_str() + from + 10, "%lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4]);
  return v;
}

// The water the run added to cells that dried below their bed, as it prints it (0 when it
// printed none).
double film_added(const std::string& log) {
  const std::string head = "Cumulative Water Added to Drying Cells:";
  const size_t at = log.rfind(head);
  return at == std::string::npos ? 0.0 : std::atof(log.c_str() + at + head.size());
}

struct FloodCase {
  const char* name;
  Beach beach;
  const char* curve;         // the level at the west edge: hours and metres
  double min_inflow, max_inflow;  // m3 the run takes in
  int min_flooded;           // cells above the starting level wet at some output time
};

// A level string on the west edge floods the beach, the program itself run: the water of the
// stored fields changes by the inflow the run prints, and the printed storage is that change.
//  - 40 x 3 cells of 25 m, 1:50, bed -5 m to +14.5 m: a level rising from 0 to 3 m over 3 h
//    floods it up to a bed of 2.5 m (before, the 15 cells of beds 0.5 to 2.5 m lost their bed
//    height of water each as they wetted: 14,000 m3 of about 76,000 m3); a tide of 3 m and then
//    -2 m floods it and lets it dry again down to a bed of -2 m.
//  - 74 x 5 cells of 10 x 50 m, 1:50, bed -11.9 m to +2.7 m: a level rising from 0 to 1.2 m over
//    3 h and held 1 h takes in 250 m x (600 m x 1.2 m + 36 m2) = 189,000 m3 and floods the 30
//    cells of beds 0.1 to 1.1 m (before, 9,000 m3 of it was lost: their bed heights times their
//    area).
// Each run with hypre's multigrid and with the program's own as the pressure preconditioner
// (the parameter): the water is the same, only the solves' path differs.
struct FloodingRun : ::testing::TestWithParam<const char*> {
  void SetUp() override { setenv("TQR2D_PRESSURE_AMG", GetParam(), 1); }
  void TearDown() override { unsetenv("TQR2D_PRESSURE_AMG"); }
};

TEST_P(FloodingRun, BeachGainsExactlyWhatCrossedTheBoundary) {
  const Beach small{40, 3, 25.0f, 25.0f, -5.0f, 0.02f};
  const Beach wide{74, 5, 10.0f, 50.0f, -11.9f, 0.02f};
  const FloodCase cases[] = {
      {"rising level", small, "0 0\n3 3\n4 3\n", 7.0e4, 1.0e5, 9},
      {"flood and ebb", small, "0 0\n2 3\n4 -2\n", -1.0e5, 1.0e5, 9},
      {"rising level, 30 cells flood", wide, "0 0\n3 1.2\n4 1.2\n", 0.995 * 1.89e5, 1.005 * 1.89e5, 30},
  };
  for (const FloodCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Beach& b = c.beach;
    tqrtest::TempDir dir;
    dir.write("beach_grid.cart", b.grid());
    dir.write("west.bid", b.west_string());
    dir.write("tide.xys", std::string("XYS 1 3 \"tide\"\n") + c.curve);
    dir.write("beach.tqcards",
              std::string("GRID_FILE \"beach_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\n"
                          "SIMULATION_DURATION 4 hrs\nWATER_VOLUME_BALANCE ON\nMANNINGS_N_CONSTANT 0.025\n"
                          "TIME_LIST_1 1 0 4 1 hrs\nWSE_OUT_TIMES_LIST 1\nHOT_START_TIME 4 hrs\n"
                          "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  WSE_BEGIN\n    WSE_CURVE tide.xys\n"
                          "  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n"));
    const auto r = tqrtest::run_tqr2d(dir.str(), {"beach.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    const size_t ncells = static_cast<size_t>(b.nx * b.ny);

    // Every dataset of the hot-start file: the water the dry cells keep is never negative.
    const FileData hot = read_all(dir.path() / "SingleHotStart.h5");
    const std::vector<float> held = last(hot, "Held_Depth"), wet = last(hot, "Wet"), eta = last(hot, "Water_Elevation");
    ASSERT_EQ(held.size(), ncells);
    ASSERT_EQ(wet.size(), held.size());
    ASSERT_EQ(eta.size(), held.size());
    for (size_t k = 0; k < held.size(); ++k) EXPECT_GE(held[k], 0.0f) << "cell " << k + 1;

    // The printed balance: storage and boundary efflux of the whole run.
    const std::string log = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
    const std::vector<double> cum = last_cumulative(log);
    const double gained = b.stored_water(eta, wet, held) - b.start_water();
    const double inflow = -cum[1], film = film_added(log);
    const double scale = std::max(std::fabs(inflow), b.start_water());
    EXPECT_GE(inflow, c.min_inflow);
    EXPECT_LE(inflow, c.max_inflow);
    // No drying cell gave more water than it held: none was added.
    EXPECT_GE(film, 0.0);
    EXPECT_LE(film, 1.0e-9 * scale);
    EXPECT_NEAR(gained, inflow + film, 1.0e-4 * scale) << "gained against the inflow";
    EXPECT_NEAR(cum[0], gained, 1.0e-4 * scale) << "printed storage against the stored water";

    // The solution file carries the water the dry cells keep: with its levels it holds the same
    // water as the hot start.
    const FileData sol = read_all(dir.path() / "beach_sol.h5");
    // Land above the starting level flooded at some output time (cells of beds 0.1 m and more).
    int flooded = 0;
    for (const auto& [path, st] : sol)
      if (path.find("Water_Elevation") != std::string::npos && path.find("Maximum") == std::string::npos) {
        const size_t n = st.times.empty() ? 0 : st.values.size() / st.times.size();
        int most = 0;
        for (size_t t = 0; n > 0 && t < st.times.size(); ++t) {
          int now = 0;
          for (size_t k = 0; k < n; ++k)
            if (st.values[t * n + k] > -900.0f && b.bed(static_cast<int>(k % static_cast<size_t>(b.nx))) > 0.05f) ++now;
          most = std::max(most, now);
        }
        flooded = std::max(flooded, most);
      }
    EXPECT_GE(flooded, c.min_flooded) << "land above the starting level flooded";
    const std::vector<float> sheld = last(sol, "Held_Water_Depth"), seta = last(sol, "Water_Elevation");
    ASSERT_EQ(sheld.size(), held.size());
    for (float h : sheld) EXPECT_GE(h, 0.0f);
    std::vector<float> swet(seta.size());
    for (size_t k = 0; k < seta.size(); ++k) swet[k] = seta[k] > -900.0f ? 1.0f : 0.0f;
    EXPECT_NEAR(b.stored_water(seta, swet, sheld), b.stored_water(eta, wet, held), 1.0e-6 * b.start_water());
    std::printf("%s: inflow %.1f m3, gained %.1f, printed storage %.1f, added to drying cells %.3f, flooded %d\n",
                c.name, inflow, gained, cum[0], film, flooded);
  }
}

INSTANTIATE_TEST_SUITE_P(BothMultigrids, FloodingRun, ::testing::Values("hypre", "own"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
