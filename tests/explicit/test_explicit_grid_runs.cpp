// Whole explicit runs: still water under a uniform atmospheric pressure anomaly stays still on
// Cartesian and telescoping grids; a telescoping grid numbered two ways gives the same levels
// with cells wetting and drying on a beach across the refinement step; a telescoping channel's
// outlet cells, corners included, carry the channel's speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "explicit/explicit_fixture.h"

namespace fs = std::filesystem;

namespace {

using teltest::RefCell;
using teltest::TelRec;

// 8 x 4 cells of 100 m, the east half refined to 50 m; the bed rises eastwards from 1.375 m
// below the datum at the first column to 0.44 m above it at the last, so a 0.4 m tide at the
// west edge floods and drains the fine cells.
std::vector<TelRec> beach(const std::function<bool(const RefCell&, const RefCell&)>& order) {
  std::vector<TelRec> recs = teltest::refined_recs(8, 4, 100.0f, 1.0f, [](int i, int) { return i >= 4; }, order);
  for (TelRec& r : recs) r.depth = 1.5f - r.x / 400.0f;
  return recs;
}

// Cells of the west edge (ids), south to north.
std::vector<int> west_edge(const std::vector<TelRec>& recs) {
  std::vector<std::pair<float, int>> w;
  for (size_t k = 0; k < recs.size(); ++k)
    if (recs[k].x < 60.0f) w.push_back({recs[k].y, static_cast<int>(k + 1)});
  std::sort(w.begin(), w.end());
  std::vector<int> ids;
  for (const auto& p : w) ids.push_back(p.second);
  return ids;
}

struct Levels {
  std::vector<TelRec> recs;
  std::vector<float> eta;  // the output records one after the other, one value per cell in file order
};

Levels run_beach(const std::function<bool(const RefCell&, const RefCell&)>& order, const std::string& extra) {
  Levels l{beach(order), {}};
  tqrtest::TempDir dir;
  dir.write("beach.tel", teltest::tel_text(l.recs));
  dir.write("b.bid", tqrtest::bid_text({west_edge(l.recs)}));
  const tqrtest::RunResult r = tqrtest::run_case(
      dir,
      "GRID_FILE \"beach.tel\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 1 sec\n"
      "SIMULATION_DURATION 1 hrs\nRAMP_DURATION 0 hrs\nSOLUTION_SCHEME EXP\n"
      "TIME_LIST_1 1 0 1 0.25 hrs\nWSE_OUT_TIMES_LIST 1\n" +
          tqrtest::boundary_block(1, "  HARMONIC_BEGIN\n    HARMONIC 360 0.4 0\n  HARMONIC_END\n") + extra,
      "beach");
  EXPECT_EQ(r.status, 0) << r.out;
  l.eta = tqrtest::h5_floats(tqrtest::wse_output(dir.path(), "beach"), "/Simulation/Water_Elevation/Values");
  return l;
}

// The level of the cell centred at (x, y) in output record t.
float level_at(const Levels& l, size_t t, float x, float y) {
  for (size_t k = 0; k < l.recs.size(); ++k)
    if (l.recs[k].x == x && l.recs[k].y == y) return l.eta[t * l.recs.size() + k];
  ADD_FAILURE() << "no cell at " << x << " " << y;
  return 0.0f;
}

// Coarse cells numbered first and fine cells numbered first: the same wet cells at every quarter
// of an hour of tide, and their levels within 1e-6 m (the drying cells included).
TEST(ExplicitTelescopingRuns, BeachWithWettingAndDryingDoesNotDependOnTheNumbering) {
  const Levels a = run_beach(teltest::coarse_first, "");
  const Levels b = run_beach(teltest::fine_first, "");
  const size_t n = a.recs.size();
  ASSERT_EQ(a.eta.size(), 5 * n);
  ASSERT_EQ(b.eta.size(), 5 * n);
  int dry = 0, wet = 0;
  double worst = 0.0;
  for (size_t t = 0; t < 5; ++t)
    for (size_t k = 0; k < n; ++k) {
      const float ea = a.eta[t * n + k], eb = level_at(b, t, a.recs[k].x, a.recs[k].y);
      EXPECT_EQ(ea == -999.0f, eb == -999.0f) << "record " << t << ", cell at " << a.recs[k].x << " " << a.recs[k].y;
      if (ea == -999.0f || eb == -999.0f) {
        ++dry;
        continue;
      }
      ++wet;
      worst = std::max(worst, std::fabs(static_cast<double>(ea) - eb));
    }
  RecordProperty("numbering_worst_m", std::to_string(worst));
  // The tide leaves part of the beach dry and part wet at the end.
  EXPECT_GT(dry, 0);
  EXPECT_GT(wet, 8);
  EXPECT_LE(worst, 1e-6);
}

// A gridded pressure file of `records` hourly records on 3 x 12 nodes 1 km apart (x from -500 m,
// y from 1500 m down), wind 0, pressure p(x).
std::string pressure_file(int records, float (*p)(float)) {
  std::string s;
  for (int k = 0; k < records; ++k)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 12; ++j) s += "0 0 " + std::to_string(p(-500.0f + 1000.0f * static_cast<float>(j - 1))) + "\n";
  return s;
}
float raised(float) { return 101825.0f; }              // 500 Pa above the ambient, everywhere
float sloped(float x) { return 101825.0f - 0.1f * x; }  // 100 Pa less per km eastwards

// A closed basin of 1.2 km by 400 m over a bed 2 to 6 m deep, Cartesian (12 x 4 cells of 100 m) and
// telescoping (the east half refined to 50 m), at rest under an hour of gridded pressure ramped in
// over a quarter of an hour: a uniform anomaly moves no water (every level within 1e-9 m of 0 at
// every quarter hour); a pressure gradient of 0.1 Pa/m tilts the level by millimetres, so the
// check sees the pressure.
TEST(ExplicitPressureRuns, UniformAnomalyLeavesStillWaterStill) {
  struct Case {
    bool tel;
    float (*p)(float);
    double lo, hi;  // bounds of the largest |level| over the records, m
  };
  for (const Case& c : {Case{false, raised, 0.0, 1e-9}, Case{true, raised, 0.0, 1e-9}, Case{false, sloped, 1e-3, 0.02},
                        Case{true, sloped, 1e-3, 0.02}}) {
    tqrtest::TempDir dir;
    std::string grid;
    if (c.tel) {
      std::vector<TelRec> recs = teltest::refined_recs(12, 4, 100.0f, 1.0f, [](int i, int) { return i >= 6; },
                                                       teltest::coarse_first);
      for (TelRec& r : recs) r.depth = 2.0f + r.x / 300.0f;
      dir.write("basin.tel", teltest::tel_text(recs));
      grid = "basin.tel";
    } else {
      std::vector<float> depths;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 12; ++i) depths.push_back(2.0f + (100.0f * static_cast<float>(i) + 50.0f) / 300.0f);
      dir.write("basin.cart", tqrtest::cart_grid_text(std::vector<float>(12, 100.0f), std::vector<float>(4, 100.0f), depths));
      grid = "basin.cart";
    }
    dir.write("wp.dat", pressure_file(3, c.p));
    const tqrtest::RunResult r = tqrtest::run_case(
        dir,
        "GRID_FILE \"" + grid + "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 2 sec\n"
        "SIMULATION_DURATION 1 hrs\nRAMP_DURATION 0.25 hrs\nSOLUTION_SCHEME EXP\n"
        "WIND_PRESSURE_SINGLE_FILE wp.dat\nWIND_GRID_PARAMETERS 3 12 1500 -500 1000 1000\nWIND_TIME_INCREMENT 1 hrs\n"
        "TIME_LIST_1 1 0 1 0.25 hrs\nWSE_OUT_TIMES_LIST 1\n",
        "basin");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<float> v =
        tqrtest::h5_floats(tqrtest::wse_output(dir.path(), "basin"), "/Simulation/Water_Elevation/Values");
    ASSERT_EQ(v.size(), 5u * (c.tel ? 120u : 48u)) << grid;
    double worst = 0.0;
    for (float x : v) worst = std::max(worst, std::fabs(static_cast<double>(x)));
    EXPECT_GE(worst, c.lo) << grid << (c.p == raised ? " uniform" : " sloped");
    EXPECT_LE(worst, c.hi) << grid << (c.p == raised ? " uniform" : " sloped");
  }
}

// A channel of 1 km by 200 m, 2 m deep, fed 400 m3/s (1 m/s) at its west end and held at level 0
// at its east end, on a uniform telescoping grid of 50 m cells and on one whose east half is
// refined to 25 m. No cell, the corner cells of the outlet string included, runs faster than the
// channel by more than 10 % from the first hour on (the outlet cells show half the speed: their
// outer face carries none), and the channel's middle runs at its speed.
TEST(ExplicitTelescopingRuns, OutletCornerCellsKeepTheChannelSpeed) {
  for (const bool refined : {false, true}) {
    std::vector<TelRec> recs = teltest::refined_recs(20, 4, 50.0f, 2.0f, [&](int i, int) { return refined && i >= 10; },
                                                     teltest::by_rows);
    std::vector<std::pair<float, int>> west, east;
    float xmax = 0.0f;
    for (const TelRec& r : recs) xmax = std::max(xmax, r.x + r.dx / 2.0f);
    for (size_t k = 0; k < recs.size(); ++k) {
      if (recs[k].x - recs[k].dx / 2.0f < 1.0f) west.push_back({recs[k].y, static_cast<int>(k + 1)});
      if (recs[k].x + recs[k].dx / 2.0f > xmax - 1.0f) east.push_back({recs[k].y, static_cast<int>(k + 1)});
    }
    std::sort(west.begin(), west.end());
    std::sort(east.begin(), east.end());
    std::vector<int> w, e;
    for (const auto& p : west) w.push_back(p.second);
    for (const auto& p : east) e.push_back(p.second);
    tqrtest::TempDir dir;
    dir.write("chan.tel", teltest::tel_text(recs));
    dir.write("b.bid", tqrtest::bid_text({w, e}));
    const tqrtest::RunResult r = tqrtest::run_case(
        dir,
        "GRID_FILE \"chan.tel\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 1 sec\n"
        "SIMULATION_DURATION 2 hrs\nRAMP_DURATION 0.25 hrs\nSOLUTION_SCHEME EXP\nMANNING_N_CONSTANT 0.025\n"
        "TIME_LIST_1 1 0 2 0.25 hrs\nVEL_OUT_TIMES_LIST 1\n" +
            tqrtest::flux_block(1, "400") + tqrtest::wse_block(2),
        "chan");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<float> v =
        tqrtest::h5_floats(tqrtest::wse_output(dir.path(), "chan"), "/Simulation/Current_Magnitude/Values");
    const size_t n = recs.size();
    ASSERT_EQ(v.size(), 9 * n);
    double fastest = 0.0, corner = 0.0, middle = 0.0;
    int nmiddle = 0;
    for (size_t t = 4; t < 9; ++t)  // from the first hour on
      for (size_t k = 0; k < n; ++k) {
        const double s = v[t * n + k];
        fastest = std::max(fastest, s);
        if (static_cast<int>(k + 1) == e.front() || static_cast<int>(k + 1) == e.back()) corner = std::max(corner, s);
        if (t == 8 && std::fabs(recs[k].x - 475.0f) < 1.0f) middle += s, ++nmiddle;
      }
    RecordProperty(refined ? "refined_fastest_m_s" : "uniform_fastest_m_s", std::to_string(fastest));
    const std::string grid = refined ? "refined" : "uniform";
    EXPECT_LE(fastest, 1.1) << grid;
    EXPECT_GE(corner, 0.45) << grid;
    EXPECT_LE(corner, 1.1) << grid;
    ASSERT_EQ(nmiddle, 4) << grid;
    EXPECT_NEAR(middle / nmiddle, 1.0, 0.05) << grid;
  }
}

}  // namespace
