// Land above the starting level flooding, the program itself on a 1:50 beach: the water of the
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

constexpr int kNx = 40, kNy = 3;
constexpr float kCell = 25.0f;
constexpr double kArea = 625.0;

// Bed of column c (positive up): -5 m at the west edge, rising 0.5 m per 25 m cell.
float bed(int c) { return -5.0f + 0.5f * static_cast<float>(c); }

std::string grid() {
  std::vector<float> depths;
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) depths.push_back(-bed(i));
  return tqrtest::cart_grid_text(std::vector<float>(kNx, kCell), std::vector<float>(kNy, kCell), depths);
}

// The water of the start, level 0: the depth below the datum.
double start_water() {
  double v = 0.0;
  for (int i = 0; i < kNx; ++i) v += std::max(-static_cast<double>(bed(i)), 0.0) * kArea * kNy;
  return v;
}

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

// Water of the stored fields: wet cells their level over the bed, dry cells the water they keep.
double stored_water(const std::vector<float>& eta, const std::vector<float>& wet, const std::vector<float>& held) {
  double v = 0.0;
  for (size_t k = 0; k < eta.size(); ++k) {
    const int c = static_cast<int>(k % kNx);
    v += kArea * (wet[k] > 0.5f ? static_cast<double>(eta[k]) - bed(c) : static_cast<double>(held[k]));
  }
  return v;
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
  const char* curve;  // the level at the west edge: hours and metres
  double min_inflow;  // m3 the run must at least take in
};

// A level string on the west edge rising from 0 to 3 m over 3 h floods the beach up to a bed of
// 2.5 m (before, the 15 cells of beds 0.5 to 2.5 m lost their bed height of water each as they
// wetted: 14,000 m3 of about 76,000 m3). A tide of 3 m and then -2 m floods it and lets it dry
// again down to a bed of -2 m.
TEST(FloodingRun, BeachGainsExactlyWhatCrossedTheBoundary) {
  const FloodCase cases[] = {
      {"rising level", "0 0\n3 3\n4 3\n", 7.0e4},
      {"flood and ebb", "0 0\n2 3\n4 -2\n", -1.0e5},
  };
  for (const FloodCase& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    dir.write("beach_grid.cart", grid());
    dir.write("west.bid", "1\n3\n1 41 81\n");
    dir.write("tide.xys", std::string("XYS 1 3 \"tide\"\n") + c.curve);
    dir.write("beach.tqcards",
              std::string("GRID_FILE \"beach_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\n"
                          "SIMULATION_DURATION 4 hrs\nWATER_VOLUME_BALANCE ON\nMANNINGS_N_CONSTANT 0.025\n"
                          "TIME_LIST_1 1 0 4 1 hrs\nWSE_OUT_TIMES_LIST 1\nHOT_START_TIME 4 hrs\n"
                          "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  WSE_BEGIN\n    WSE_CURVE tide.xys\n"
                          "  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n"));
    const auto r = tqrtest::run_tqr2d(dir.str(), {"beach.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;

    // Every dataset of the hot-start file: the water the dry cells keep is never negative.
    const FileData hot = read_all(dir.path() / "SingleHotStart.h5");
    const std::vector<float> held = last(hot, "Held_Depth"), wet = last(hot, "Wet"), eta = last(hot, "Water_Elevation");
    ASSERT_EQ(held.size(), static_cast<size_t>(kNx * kNy));
    ASSERT_EQ(wet.size(), held.size());
    ASSERT_EQ(eta.size(), held.size());
    for (size_t k = 0; k < held.size(); ++k) EXPECT_GE(held[k], 0.0f) << "cell " << k + 1;

    // The printed balance: storage and boundary efflux of the whole run.
    const std::string log = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
    const std::vector<double> cum = last_cumulative(log);
    const double gained = stored_water(eta, wet, held) - start_water();
    const double inflow = -cum[1], film = film_added(log);
    const double scale = std::max(std::fabs(inflow), start_water());
    EXPECT_GE(inflow, c.min_inflow);
    EXPECT_LT(inflow, 1.0e5);
    // Water is added only to cells that dried below their bed, and little of it.
    EXPECT_GE(film, 0.0);
    EXPECT_LT(film, 1.0e-3 * scale);
    EXPECT_NEAR(gained, inflow + film, 1.0e-4 * scale) << "gained against the inflow";
    EXPECT_NEAR(cum[0], gained, 1.0e-4 * scale) << "printed storage against the stored water";

    // The solution file carries the water the dry cells keep: with its levels it holds the same
    // water as the hot start.
    const FileData sol = read_all(dir.path() / "beach_sol.h5");
    // Land above the starting level flooded at some output time (cells of beds 0.5 m and more).
    int flooded = 0;
    for (const auto& [path, st] : sol)
      if (path.find("Water_Elevation") != std::string::npos)
        for (size_t k = 0; k < st.values.size(); ++k)
          if (st.values[k] > -900.0f && bed(static_cast<int>(k % kNx)) > 0.25f) ++flooded;
    EXPECT_GE(flooded, 9) << "land above the starting level flooded";
    const std::vector<float> sheld = last(sol, "Held_Water_Depth"), seta = last(sol, "Water_Elevation");
    ASSERT_EQ(sheld.size(), held.size());
    for (float h : sheld) EXPECT_GE(h, 0.0f);
    std::vector<float> swet(seta.size());
    for (size_t k = 0; k < seta.size(); ++k) swet[k] = seta[k] > -900.0f ? 1.0f : 0.0f;
    EXPECT_NEAR(stored_water(seta, swet, sheld), stored_water(eta, wet, held), 1.0e-6 * start_water());
  }
}

}  // namespace
