// Salinity and temperature in runs started in-process and stepped as the time loop steps them
// (flow, salinity, temperature, level shift), so the fields and depths can be read between steps:
// the salt balance of a sloshing basin (two and three time levels, regular and telescoping
// grids), a river front in a channel (upwind against HLPA), the deferred correction chosen per
// scheme and grid, and the surface heat exchange with wind, dry cells and series in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "../geospatial/tel_test_util.h"
#include "geospatial/mesh_families.h"
#include "boundaries/bnd_h5_util.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "salinity/salinity.h"
#include "salinity/scalar_twin.h"
#include "solvers/solvers.h"
#include "solvers/solvers_lib.h"
#include "support/test_support.h"
#include "temperature/temperature.h"
#include "utilities/time_helpers.h"

using namespace tqr;

namespace {

struct ScalarRun : tqrtest::FlowStepTest {
  SAL_DEF saved_sal = g_sal;
  HEAT_DEF saved_heat = g_heat;
  BND_DEF saved_bnd = g_bnd;
  void TearDown() override {
    g_sal = saved_sal;
    g_heat = saved_heat;
    g_bnd = saved_bnd;
    FlowStepTest::TearDown();
  }
  // n time steps as the time loop takes them; after() sees each step's fields before the shift.
  static std::string run_steps(int n, const std::function<void()>& after = {}) {
    return tqrtest::capture_stdout([&] {
      for (int s = 0; s < n; ++s) {
        TIMING();
        FLOW_IMP();
        if (g_sal.saltrans) SAL_IMP();
        if (g_heat.heattrans) HEAT_IMP();
        if (after) after();
        FLOW_UPDATE();
      }
    });
  }
  // A text dataset of one value per cell in file (full-grid) order.
  void write_dataset(const std::string& name, const std::vector<float>& values) const {
    std::string t = std::to_string(values.size()) + " 1 salinity\n";
    for (float v : values) t += std::to_string(v) + "\n";
    dir.write(name, t);
  }
  // Salt of the wet cells: sum of area x depth x salinity.
  static double salt() {
    double m = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i)
      if (g_flow.iwet(i) == 1) m += double(g_geo.areap(i)) * g_flow.h(i) * g_sal.sal(i);
    return m;
  }
  static std::pair<float, float> range(const Array1<float>& phi) {
    float lo = 1e30f, hi = -1e30f;
    for (int i = 1; i <= g_geo.ncells; ++i) lo = std::min(lo, phi(i)), hi = std::max(hi, phi(i));
    return {lo, hi};
  }
};

// ------------------------------------------------------------------ salt balance in a basin

// The closed basin of 100 x 10 cells of 100 m, 10 m deep, with a level tilted by 10 cm from end
// to end, so that it sloshes; 35 ppt in the west half and 30 ppt in the east half.
constexpr float kL = 10000.0f;
float tilted(float x, float) { return 0.1f * (x - 0.5f * kL) / (0.5f * kL); }
float flat(float, float) { return 0.0f; }

struct BasinCase {
  const char* name;
  std::string cards;
  bool telescoping;
  int ntsch;
};
// Each step's outer iterations end at a normalised residual of 1e-5 ppt per solve, which leaves
// values up to about 1e-4 ppt beyond the bounds.
constexpr float kSlack = 2e-4f;

TEST_F(ScalarRun, SloshingBasinKeepsItsSaltAndItsRange) {
  const BasinCase cases[] = {
      {"two levels, exponential", "", false, 1},
      {"three levels", "TEMPORAL_SCHEME THREE-LEVEL\n", false, 2},
      {"HLPA", "ADVECTION_SCHEME HLPA\n", false, 1},
      {"telescoping, upwind with skewness correction", "ADVECTION_SCHEME UPWIND\nSKEWNESS_CORRECTION ON\n", true, 1},
      {"telescoping, HLPA", "ADVECTION_SCHEME HLPA\n", true, 1},
      {"telescoping, three levels, GAMMA", "ADVECTION_SCHEME GAMMA\nTEMPORAL_SCHEME THREE-LEVEL\n", true, 2},
  };
  for (const BasinCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string grid;
    std::vector<float> values;
    if (c.telescoping) {
      // 50 x 5 cells of 200 m, the middle fifth split into 100 m cells: joint faces on both sides.
      std::vector<teltest::TelRec> recs = teltest::refined_recs(
          50, 5, 200.0f, 10.0f, [](int ci, int) { return ci >= 20 && ci < 30; }, teltest::by_rows);
      for (const auto& r : recs) values.push_back(r.x < 0.5f * kL ? 35.0f : 30.0f);
      dir.write("basin.tel", teltest::tel_text(recs));
      grid = "TELESCOPING_FILE \"basin.tel\"\n";
    } else {
      dir.write("basin_grid.cart", tqrtest::cart_grid_text(std::vector<float>(100, 100.0f),
                                                           std::vector<float>(10, 100.0f),
                                                           std::vector<float>(1000, 10.0f)));
      for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 100; ++i) values.push_back(i < 50 ? 35.0f : 30.0f);
      grid = "GRID_FILE \"basin_grid.cart\"\n";
    }
    write_dataset("sal0.txt", values);
    start_run("basin.tqcards",
              grid + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 10 hrs\n"
                     "CALC_SALINITY ON\nSALINITY_IC_DATASET sal0.txt\n" + c.cards,
              tilted);
    ASSERT_EQ(g_time.ntsch, c.ntsch);
    ASSERT_EQ(g_geo.ncellsimple < g_geo.ncells, c.telescoping);
    const double salt0 = salt();
    double worst = 0.0;
    float lo = 1e30f, hi = -1e30f;
    const std::string out = run_steps(100, [&] {
      worst = std::max(worst, std::fabs(salt() / salt0 - 1.0));
      const auto [a, b] = range(g_sal.sal);
      lo = std::min(lo, a), hi = std::max(hi, b);
    });
    EXPECT_LT(worst, 1.0e-5);
    EXPECT_GE(lo, 30.0f - kSlack);
    EXPECT_LE(hi, 35.0f + kSlack);
    // The front moved: some cell holds a mixture.
    int mixed = 0;
    for (int i = 1; i <= g_geo.ncells; ++i) mixed += g_sal.sal(i) > 30.05f && g_sal.sal(i) < 34.95f;
    EXPECT_GT(mixed, 0);
    EXPECT_EQ(tqrtest::count_of(out, " Salinity: iter  residual\n"), 100u);
    // Statistics lines: F6.3 values and I6 full-grid ids.
    const std::regex stat(R"(\n   salavg=[ \d]\d\.\d{3}, salmax\([ \d]{5}\d\)=[ \d]\d\.\d{3}, salmin\([ \d]{5}\d\)=[ \d]\d\.\d{3}\n)");
    EXPECT_EQ(std::distance(std::sregex_iterator(out.begin(), out.end(), stat), std::sregex_iterator()), 100)
        << out.substr(0, 3000);
  }
}

// Uniform salt in the sloshing basin: every iteration's residual is exactly 0, below the floor
// of the stop rule, so no salinity solve runs and the salt stays 35 ppt to the bit; a front
// needs its solves.
TEST_F(ScalarRun, SolvesOfAFieldAtItsFloorAreSkipped) {
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(std::vector<float>(100, 100.0f),
                                                       std::vector<float>(10, 100.0f),
                                                       std::vector<float>(1000, 10.0f)));
  for (const bool front : {false, true}) {
    SCOPED_TRACE(front ? "front" : "uniform");
    std::vector<float> values;
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 100; ++i) values.push_back(front && i >= 50 ? 30.0f : 35.0f);
    write_dataset("sal0.txt", values);
    start_run("basin.tqcards",
              "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
              "SIMULATION_DURATION 10 hrs\nCALC_SALINITY ON\nSALINITY_IC_DATASET sal0.txt\n",
              tilted);
    const long skips = solve_skips(5), solves = precond_solves(5);
    run_steps(20);
    if (front) {
      EXPECT_GT(precond_solves(5) - solves, 20);
      continue;
    }
    EXPECT_GE(solve_skips(5) - skips, 6 * 20);
    EXPECT_EQ(precond_solves(5), solves);
    for (int i = 1; i <= g_geo.ncells; ++i) ASSERT_EQ(g_sal.sal(i), 35.0f) << i;
  }
}

// The sloshing basin on 50 x 5 cells of 200 m over 600 steps of 60 s: every value stays within
// the start's 30 and 35 ppt to 1e-6 of that range (a float step at 35 ppt is 7.6e-7 of it), as
// the converged implicit step of a bounded scheme keeps them; cells of uniform salinity keep
// their value to the bit however long the run.
TEST_F(ScalarRun, SloshingBasinKeepsItsRangeOverSixHundredSteps) {
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(std::vector<float>(50, 200.0f),
                                                       std::vector<float>(5, 200.0f),
                                                       std::vector<float>(250, 10.0f)));
  std::vector<float> values;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 50; ++i) values.push_back(i < 25 ? 35.0f : 30.0f);
  write_dataset("sal0.txt", values);
  start_run("basin.tqcards",
            "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
            "SIMULATION_DURATION 20 hrs\nCALC_SALINITY ON\nSALINITY_IC_DATASET sal0.txt\n",
            tilted);
  const double salt0 = salt();
  double worst = 0.0;
  float lo = 1e30f, hi = -1e30f;
  run_steps(600, [&] {
    worst = std::max(worst, std::fabs(salt() / salt0 - 1.0));
    const auto [a, b] = range(g_sal.sal);
    lo = std::min(lo, a), hi = std::max(hi, b);
  });
  EXPECT_GE(lo, 30.0f - 5.0e-6f);
  EXPECT_LE(hi, 35.0f + 5.0e-6f);
  EXPECT_LT(worst, 2.0e-6);
  // The front spread over several columns, while the ends kept their water unmixed.
  int mixed = 0;
  for (int i = 1; i <= g_geo.ncells; ++i) mixed += g_sal.sal(i) > 30.05f && g_sal.sal(i) < 34.95f;
  EXPECT_GE(mixed, 10);
  EXPECT_EQ(g_sal.sal(g_geo.full2cell(1)), 35.0f);
  EXPECT_EQ(g_sal.sal(g_geo.full2cell(50)), 30.0f);
}

// ------------------------------------------------------------------ meshes: the range of the sources

// Meshes as a mesh generator makes them: Delaunay triangles of a perturbed lattice and
// parallelogram quadrilaterals (faces 22 degrees off the line between the centres).
struct MeshScalarCase {
  const char* name;
  meshgen::Family family;
  const char* cards;
};
const MeshScalarCase kMeshScalarCases[] = {
    {"Delaunay triangles, three levels", meshgen::Family::kDelaunay, "TEMPORAL_SCHEME THREE-LEVEL\n"},
    {"parallelograms, three levels", meshgen::Family::kParallelogram, "TEMPORAL_SCHEME THREE-LEVEL\n"},
    {"Delaunay triangles, two levels, HLPA", meshgen::Family::kDelaunay, "ADVECTION_SCHEME HLPA\n"},
};

// A harbour of 4 km x 2 km whose head and sides are flats that dry at low water: the bed falls
// from 1 m above datum at the head's axis (x = 4 km) to 3 m below it at the mouth's (x = 0) and
// rises 2 m towards the sides. A tide of 1.5 m and 3 h through the mouth (node string 1) brings
// 33 ppt, 12 deg C sea water in, a river of 20 m^3/s through the head (node string 2) fresh 25 deg C
// water onto the flats; the water starts at 33 ppt and 15 deg C under air and dew point at 20 deg C
// without sun, which hold the surface exchange within that range. Over two tides every cell at every
// step stays within 0 and 33 ppt and within 12 and 25 deg C, the range of the start and the
// sources, to 1e-6 of it: the skewness correction of polygonal faces and the old value the
// three-level storage term extrapolates once made new extremes (salinity up to 33.137 ppt on these
// triangles, -0.16 to 33.14 on the parallelograms; HLPA -1.9 to 34.2).
TEST_F(ScalarRun, HarbourWithFlatsOnMeshesKeepsSalinityWithinItsSources) {
  for (const MeshScalarCase& c : kMeshScalarCases) {
    SCOPED_TRACE(c.name);
    meshgen::Options o;
    o.lx = 4000.0;
    o.ly = 2000.0;
    o.spacing = 200.0;
    o.seed = 3;
    o.depth = [](double x, double y) {
      const double t = std::fabs(y - 1000.0) / 1000.0;
      return 3.0 - 4.0 * x / 4000.0 - 2.0 * t * t;
    };
    o.strings = {meshgen::Side::kWest, meshgen::Side::kEast};
    dir.write("harbour.2dm", meshgen::to_2dm(meshgen::generate(c.family, o)));
    dir.write("harbour_sal_1.xys", "XYS 1 2 \"sea\"\n0 33\n24 33\n");
    dir.write("harbour_sal_2.xys", "XYS 2 2 \"river\"\n0 0\n24 0\n");
    dir.write("harbour_temp_1.xys", "XYS 3 2 \"sea\"\n0 12\n24 12\n");
    dir.write("harbour_temp_2.xys", "XYS 4 2 \"river\"\n0 25\n24 25\n");
    const std::string grp = "PROPERTIES/Model Params/TemperatureParameters";
    bndtest::write_h5(dir.str() + "/harbour_mp.h5", {{grp, "AirTemp", {20, 20}}, {grp, "CloudCover", {0.5f, 0.5f}},
                                                     {grp, "DewPoint", {20, 20}}, {grp, "SolarRadiation", {0, 0}},
                                                     {grp, "Times", {0, 24}}});
    start_run("harbour.tqcards",
              std::string("GRID_FILE \"harbour.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
                          "MANNINGS_N_CONSTANT 0.025\nSIMULATION_DURATION 6 hrs\n"
                          "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 33\nCALC_TEMPERATURE ON\nHEAT_IC 15\n"
                          "BOUNDARY_BEGIN\n  NAME \"Sea\"\n  NODESTRING \"harbour.2dm\" 1\n  HARMONIC_BEGIN\n"
                          "    HARMONIC 120 1.5 90\n  HARMONIC_END\nBOUNDARY_END\n"
                          "BOUNDARY_BEGIN\n  NAME \"River\"\n  NODESTRING \"harbour.2dm\" 2\n  FLUX_BEGIN\n"
                          "    FLUX_VALUE 20.0 m^3/s\n  FLUX_END\nBOUNDARY_END\n") +
                  c.cards,
              flat);
    ASSERT_GT(g_geo.ncellpoly, 0);
    const int n = g_geo.ncells;
    std::vector<char> was_dry(static_cast<size_t>(n) + 1, 0);
    int wetted = 0;  // cells wet again after a dry step
    float lo = 1e30f, hi = -1e30f, tlo = 1e30f, thi = -1e30f;
    run_steps(360, [&] {
      const auto [a, b] = range(g_sal.sal);
      lo = std::min(lo, a), hi = std::max(hi, b);
      const auto [ta, tb] = range(g_heat.heat);
      tlo = std::min(tlo, ta), thi = std::max(thi, tb);
      for (int i = 1; i <= n; ++i) {
        if (g_flow.iwet(i) == 0) was_dry[size_t(i)] = 1;
        else if (was_dry[size_t(i)] == 1) was_dry[size_t(i)] = 2, ++wetted;
      }
    });
    EXPECT_GE(lo, -33.0e-6f) << "lowest salinity";
    EXPECT_LE(hi, 33.0f + 33.0e-6f) << "highest salinity";
    EXPECT_GE(tlo, 12.0f - 13.0e-6f) << "lowest temperature";
    EXPECT_LE(thi, 25.0f + 13.0e-6f) << "highest temperature";
    // The river's water is in the harbour and flats dried and flooded again.
    EXPECT_LT(range(g_sal.sal).first, 20.0f);
    EXPECT_GT(range(g_heat.heat).second, 20.0f);
    EXPECT_GT(wetted, 10);
    RecordProperty(std::string(c.name) + " salinity", std::to_string(lo) + " " + std::to_string(hi));
    RecordProperty(std::string(c.name) + " temperature", std::to_string(tlo) + " " + std::to_string(thi));
  }
}

// A closed basin of 10 km x 1 km on the meshes, 10 m deep, its level tilted by 10 cm from end to
// end so that it sloshes, 35 ppt in the west half and 30 ppt in the east half: the salt stays
// and every cell stays within 30 and 35 ppt.
TEST_F(ScalarRun, SloshingBasinOnMeshesKeepsItsSaltAndItsRange) {
  for (const MeshScalarCase& c : kMeshScalarCases) {
    SCOPED_TRACE(c.name);
    meshgen::Options o;
    o.lx = kL;
    o.ly = 1000.0;
    o.spacing = 200.0;
    o.seed = 5;
    const meshgen::Mesh m = meshgen::generate(c.family, o);
    std::vector<float> values;  // text datasets of meshes are given at the nodes
    for (const meshgen::Node& p : m.nodes) values.push_back(p.x < 0.5 * kL ? 35.0f : 30.0f);
    dir.write("basin.2dm", meshgen::to_2dm(m));
    write_dataset("sal0.txt", values);
    start_run("basin.tqcards",
              std::string("GRID_FILE \"basin.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
                          "SIMULATION_DURATION 10 hrs\nCALC_SALINITY ON\nSALINITY_IC_DATASET sal0.txt\n") +
                  c.cards,
              tilted);
    ASSERT_GT(g_geo.ncellpoly, 0);
    const double salt0 = salt();
    double worst = 0.0;
    float lo = 1e30f, hi = -1e30f;
    run_steps(150, [&] {
      worst = std::max(worst, std::fabs(salt() / salt0 - 1.0));
      const auto [a, b] = range(g_sal.sal);
      lo = std::min(lo, a), hi = std::max(hi, b);
    });
    RecordProperty(std::string(c.name) + " salt change", std::to_string(worst));
    EXPECT_LT(worst, 1.0e-5);
    EXPECT_GE(lo, 30.0f - 5.0e-6f);
    EXPECT_LE(hi, 35.0f + 5.0e-6f);
    int mixed = 0;
    for (int i = 1; i <= g_geo.ncells; ++i) mixed += g_sal.sal(i) > 30.05f && g_sal.sal(i) < 34.95f;
    EXPECT_GT(mixed, 10);
  }
}

// ------------------------------------------------------------------ river front in a channel

// 50 columns of 100 m by 3 rows, 4 m deep, Manning 0.01: 600 m^3/s of fresh water enter through
// the west edge (flux and inflow salinity ramped over half an hour) into 35 ppt water; the level is
// held at 0 at the east edge. The water moves at U = 600 / (300 x 4) = 0.5 m/s; one flushing
// time is 10000 s.
struct RiverRun : ScalarRun {
  static constexpr int kNx = 50;
  static constexpr float kU = 0.5f, kRamp = 0.5f;
  void start_river(const std::string& scheme) {
    dir.write("river_grid.cart", tqrtest::cart_grid_text(std::vector<float>(kNx, 100.0f),
                                                         std::vector<float>(3, 100.0f),
                                                         std::vector<float>(3 * kNx, 4.0f)));
    dir.write("river.bid", "2\n3\n1 51 101\n3\n50 100 150\n");
    dir.write("river_sal_1.xys", "XYS 2 1 \"river\"\n0 0\n");
    dir.write("river_sal_2.xys", "XYS 2 1 \"sea\"\n0 35\n");
    start_run("river.tqcards",
              "GRID_FILE \"river_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 120 sec\n"
              "SIMULATION_DURATION 100 hrs\nRAMP_DURATION 0.5 hrs\nMANNINGS_N_CONSTANT 0.01\n"
              "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 35\nADVECTION_SCHEME " + scheme + "\n"
              "BOUNDARY_BEGIN\n  CELLSTRING \"river.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE 600 m^3/s\n"
              "  FLUX_END\nBOUNDARY_END\n"
              "BOUNDARY_BEGIN\n  CELLSTRING \"river.bid\" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
              "  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n",
              flat);
  }
  // Where the middle row's salinity first rises through v from the west (linear between centres).
  static double crossing(float v) {
    for (int c = 1; c < kNx; ++c) {
      const float a = g_sal.sal(g_geo.full2cell(kNx + c)), b = g_sal.sal(g_geo.full2cell(kNx + c + 1));
      if (a <= v && b > v) return (c - 0.5) * 100.0 + 100.0 * (v - a) / (b - a);
    }
    return -1.0;
  }
};

TEST_F(RiverRun, FrontMovesWithTheWaterAndTheChannelFlushes) {
  double width[2] = {0.0, 0.0};
  const char* schemes[2] = {"UPWIND", "HLPA"};
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(schemes[s]);
    start_river(schemes[s]);
    ASSERT_EQ(g_sal.nsalstr, 2);
    const SAL_DRIVER& river = g_sal.salstr(1);
    ASSERT_EQ(river.nbndcells, 3);
    float lo = 1e30f, hi = -1e30f;
    auto bounds = [&] {
      const auto [a, b] = range(g_sal.sal);
      lo = std::min(lo, a), hi = std::max(hi, b);
    };
    // During the ramp the inflow ghosts carry ramp x 0 + (1 - ramp) x 35.
    int checked = 0;
    run_steps(15, [&] {
      bounds();
      for (int j = 1; j <= 3; ++j) {
        const int c = river.cells(j), gh = g_geo.cell2cell(river.faces(j), c);
        ASSERT_LT(g_flow.flux(river.faces(j), c), 0.0f);
        EXPECT_NEAR(g_sal.sal(gh), (1.0f - g_time.ramp) * 35.0f, 1e-4f) << g_time.timehrs;
        checked += g_time.ramp < 1.0f;
      }
    });
    EXPECT_GE(checked, 3 * 10);
    // At 2 h the 17.5 ppt point is where the water that entered at 17.5 ppt (halfway up the
    // ramp, t = ramp/2) has got to: U times the integral of the ramp since then, which is
    // U (t - ramp/2) less 0.091 ramp U (the flux is still ramped in the second half), within
    // one cell.
    run_steps(45, bounds);
    ASSERT_NEAR(g_time.timehrs, 2.0f, 1e-4f);
    double travel = 0.0;
    for (int k = 900; k < 7200; ++k) travel += RAMP_FUNC((k + 0.5f) / 3600.0f, kRamp);
    const double x = crossing(17.5f), expect = kU * travel;
    EXPECT_NEAR(expect, kU * (7200.0 - 900.0 - 0.0908 * 1800.0), 2.0);
    EXPECT_NEAR(x, expect, 100.0);
    width[s] = crossing(30.0f) - crossing(5.0f);
    EXPECT_GT(width[s], 0.0);
    // Ten flushing times (27.8 h): fresh everywhere.
    run_steps(774, bounds);
    EXPECT_LT(range(g_sal.sal).second, 0.01f);
    EXPECT_GE(lo, 0.0f - 1e-4f);
    EXPECT_LE(hi, 35.0f + 1e-4f);
  }
  EXPECT_LT(width[1], width[0]) << "upwind " << width[0] << " m, HLPA " << width[1] << " m";
}

// The program on the channel with the strings given sea first, river second: the series files
// are numbered in card order (river_sal_1.xys the sea's, _2 the river's), so the river brings
// fresh water and the summary names each string's file and first value.
TEST(SalinityProgram, SeriesFollowTheCardOrderOfTheStrings) {
  tqrtest::TempDir dir;
  dir.write("river_grid.cart", tqrtest::cart_grid_text(std::vector<float>(50, 100.0f), std::vector<float>(3, 100.0f),
                                                       std::vector<float>(150, 4.0f)));
  dir.write("river.bid", "2\n3\n1 51 101\n3\n50 100 150\n");
  dir.write("river_sal_1.xys", "XYS 1 1 \"sea\"\n0 35\n");
  dir.write("river_sal_2.xys", "XYS 2 1 \"river\"\n0 0\n");
  dir.write("river.tqcards",
            "GRID_FILE \"river_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 120 sec\n"
            "SIMULATION_DURATION 2 hrs\nRAMP_DURATION 0.5 hrs\nMANNINGS_N_CONSTANT 0.01\n"
            "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 35\n"
            "BOUNDARY_BEGIN\n  CELLSTRING \"river.bid\" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\n"
            "BOUNDARY_BEGIN\n  CELLSTRING \"river.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE 600 m^3/s\n  FLUX_END\n"
            "BOUNDARY_END\nEND_PARAMETERS\n");
  const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.str(), {"river.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {tqrtest::summary_value_line("  Boundary String 1:", "river_sal_1.xys, first value 35.000"),
              tqrtest::summary_value_line("  Boundary String 2:", "river_sal_2.xys, first value 0.000")}))
      << r.out;
  // The last step's statistics: fresh water fills the west of the channel (the front has
  // travelled about 3.1 km of 5), the east is still sea water.
  const size_t at = r.out.rfind("salavg=");
  ASSERT_NE(at, std::string::npos) << r.out;
  std::smatch m;
  const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
  ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(salavg=\s*([-0-9.]+), salmax\(\s*\d+\)=\s*([-0-9.]+), )"
                                                    R"(salmin\(\s*\d+\)=\s*([-0-9.]+))")))
      << line;
  const double avg = std::stod(m[1]), hi = std::stod(m[2]), lo = std::stod(m[3]);
  EXPECT_LT(lo, 1.0) << line;
  EXPECT_LT(avg, 22.0) << line;
  EXPECT_GT(avg, 8.0) << line;
  EXPECT_GT(hi, 30.0) << line;
  EXPECT_LE(hi, 35.001) << line;
}

// ------------------------------------------------------------------ deferred correction by scheme

// The correction that the outer iterations add to the source, for every advection scheme, on a
// regular grid and on one with joint cells, with and without skewness correction: on a regular
// grid only HLPA and the normalised-variable schemes (5 to 9) correct; with joint cells they take
// the gradient forms and every other scheme gets the skewness correction when it is on.
TEST_F(ScalarRun, DeferredCorrectionFollowsSchemeGridAndSkewness) {
  for (const bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "joint cells" : "regular");
    std::string grid;
    if (tel) {
      dir.write("basin.tel", teltest::tel_text(teltest::refined_recs(
                                 20, 5, 200.0f, 10.0f, [](int ci, int) { return ci >= 8 && ci < 12; },
                                 teltest::by_rows)));
      grid = "TELESCOPING_FILE \"basin.tel\"\n";
    } else {
      dir.write("basin_grid.cart", tqrtest::cart_grid_text(20, 5, 200.0f, 10.0f));
      grid = "GRID_FILE \"basin_grid.cart\"\n";
    }
    start_run("basin.tqcards",
              grid + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 10 hrs\n"
                     "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n",
              [](float x, float y) { return 0.05f * std::sin(x / 700.0f) + 0.03f * std::cos(y / 300.0f); });
    run_steps(5);  // currents in every direction
    ASSERT_EQ(g_geo.ncellsimple < g_geo.ncells, tel);
    Array1<float> phi = g_sal.sal;
    for (int i = 1; i <= g_geo.ncellsD; ++i)
      phi(i) = 30.0f + 3.0f * std::sin(g_geo.x(i) / 500.0f) + 2.0f * std::cos(g_geo.y(i) / 250.0f);
    // Coefficient functions: hybrid, power law and exponential for their schemes, upwind else.
    for (int scheme = 0; scheme <= 18; ++scheme) {
      const CoefFunction want = scheme == 2 ? HYBRIDCOEF : scheme == 3 ? POWERLAWCOEF : scheme == 4 ? EXPONENTIALCOEF : UPWINDCOEF;
      EXPECT_EQ(scalar::scalar_coef_function(scheme), want) << scheme;
    }
    Array1<float> dx(g_geo.ncellsD, 0.0f), dy(g_geo.ncellsD, 0.0f), su(g_geo.ncellsD, 0.0f);
    for (int scheme = 0; scheme <= 18; ++scheme)
      for (const bool skew : {false, true}) {
        g_flow.advscheme = scheme;
        g_flow.skewcor = skew;
        su.fill(0.0f);
        scalar::scalar_defcor(phi, dx, dy, su);
        bool moved = false;
        for (int i = 1; i <= g_geo.ncells; ++i) moved = moved || su(i) != 0.0f;
        const bool high = scheme >= 5 && scheme <= 9;
        EXPECT_EQ(moved, high || (tel && skew)) << "scheme " << scheme << " skewness " << skew;
      }
  }
}

// An outer loop that never converges runs to the limit: the console shows iterations 1, 10, 20
// and 30 once each, the diagnostic file only the last.
TEST_F(ScalarRun, UnconvergedStepLogsEveryTenthIteration) {
  start_run("basin.tqcards",
            "TELESCOPING_FILE \"case.tel\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
            "SIMULATION_DURATION 1 hrs\nCALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\nSALINITY_MAX_ITERATIONS 30\n",
            flat);
  g_sal.tolsal = -1.0f;
  const std::string out = run_steps(1);
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  const std::string diag_step = diag.substr(diag.rfind(" Salinity: iter  residual"));
  auto line = [](int n) { return "\n" + scalar::step_iteration_line(n, 0.0f).substr(0, 15); };
  for (int n = 1; n <= 31; ++n) {
    const bool shown = n == 1 || n == 10 || n == 20 || n == 30;
    EXPECT_EQ(tqrtest::count_of(out, line(n)), shown ? 1u : 0u) << n << "\n" << out;
    EXPECT_EQ(tqrtest::count_of(diag_step, line(n)), n == 30 ? 1u : 0u) << n << "\n" << diag_step;
  }
  EXPECT_TRUE(tqrtest::contains_in_order(out, {line(1), line(10), line(20), line(30), "   salavg=30.000"})) << out;
}

// ------------------------------------------------------------------ surface heat exchange

const char* const kParams = "PROPERTIES/Model Params/TemperatureParameters";

void write_params(const tqrtest::TempDir& dir, const std::vector<float>& times, const std::vector<float>& air,
                  const std::vector<float>& cloud, const std::vector<float>& dew, const std::vector<float>& solar) {
  bndtest::write_h5(dir.str() + "/basin_mp.h5", {{kParams, "AirTemp", air},
                                                 {kParams, "CloudCover", cloud},
                                                 {kParams, "DewPoint", dew},
                                                 {kParams, "SolarRadiation", solar},
                                                 {kParams, "Times", times}});
}

// Net flux 411.28 W/m2 into water at 0 deg C under air and dew point at 0 deg C, no cloud,
// Hs = 500 W/m2; the implicit coefficient 0.62 f + 0.96 x 5.669e-8 x 4 x 273.16^3.
double first_step(double f, double depth, double dt) {
  const double k = 0.62 * f + 0.96 * 5.669e-8 * 4.0 * std::pow(273.16, 3.0);
  return 411.28 * dt / (4186.0 * g_flow.rhow * depth + k * dt);
}

TEST_F(ScalarRun, FirstStepHeatBalanceIsReachedAsTheIterationsConverge) {
  // The 3 x 3 basin of 1 m cells, 1 m deep. The residual the stop rule tests is the relaxed
  // change of a solve (relaxation 0.6): each outer iteration leaves 0.4 of the remaining error,
  // and 1e-5 K on a 0.0058 K change is met after 8 iterations, 0.4^8 = 6.6e-4 short of the
  // balance. The iterations go on while the residual still falls, so the default tolerance, like
  // one far below the change, reaches the balance within the single-precision solve's 1e-4.
  write_params(dir, {0.0f}, {0.0f}, {0.0f}, {0.0f}, {500.0f});
  struct Case {
    float tol;
    int last;       // last outer iteration, 0: not checked
    double lo, hi;  // relative shortfall
  } cases[] = {{1.0e-5f, 0, -1.0e-4, 1.0e-4}, {1.0e-10f, 0, -1.0e-4, 1.0e-4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tol);
    start_run("basin.tqcards",
              "TELESCOPING_FILE \"case.tel\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
              "SIMULATION_DURATION 1 hrs\nCALC_HEAT ON\nHEAT_IC 0\n",
              flat);
    g_heat.tolheat = c.tol;
    const std::string out = run_steps(1);
    if (c.last > 0) {
      const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
      const std::string last = "\n" + scalar::step_iteration_line(c.last, 0.0f).substr(0, 15);
      EXPECT_EQ(tqrtest::count_of(diag, last), 1u) << out;
      EXPECT_EQ(tqrtest::count_of(out, last), 1u) << out;
    }
    const double want = first_step(6.9, 1.0, 60.0);
    for (int i = 1; i <= 9; ++i) {
      const double shortfall = 1.0 - g_heat.heat(i) / want;
      EXPECT_GE(shortfall, c.lo) << i;
      EXPECT_LE(shortfall, c.hi) << i;
    }
  }
}

TEST_F(ScalarRun, WindAndDryCellsShapeTheExchangeCellByCell) {
  // The 100 x 10 basin at rest, 10 m deep; the last five columns lie dry (1 m above the water).
  write_params(dir, {0.0f}, {0.0f}, {0.0f}, {0.0f}, {500.0f});
  std::vector<float> depths(1000, 10.0f);
  for (int j = 0; j < 10; ++j)
    for (int i = 95; i < 100; ++i) depths[size_t(j * 100 + i)] = -1.0f;
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(std::vector<float>(100, 100.0f),
                                                       std::vector<float>(10, 100.0f), depths));
  for (const bool field : {true, false}) {
    SCOPED_TRACE(field ? "wind field" : "uniform wind");
    start_run("basin.tqcards",
              "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
              "SIMULATION_DURATION 1 hrs\nCALC_HEAT ON\nHEAT_IC 0\n",
              flat);
    g_heat.tolheat = 1.0e-12f;
    MET_DEF& m = g_met;
    // Wind speed per cell: W = column / 5 m/s (x and y components 0.6 W and 0.8 W) in the field;
    // 5 m/s everywhere as a uniform wind.
    auto speed = [&](int i) { return field ? std::floor(g_geo.x(i) / 100.0f) / 5.0f : 5.0f; };
    if (field) {
      m.windfieldon = true;
      m.wndx.resize(g_geo.ncellsD, 0.0f);
      m.wndy.resize(g_geo.ncellsD, 0.0f);
      // No stress on the water: only the exchange sees this wind.
      m.tauwindx.resize(g_geo.ncellsD, 0.0f);
      m.tauwindy.resize(g_geo.ncellsD, 0.0f);
      for (int i = 1; i <= g_geo.ncellsD; ++i) m.wndx(i) = 0.6f * speed(i), m.wndy(i) = 0.8f * speed(i);
    } else {
      m.wndconstx = 3.0f;
      m.wndconsty = 4.0f;
    }
    run_steps(1);
    int dry = 0;
    for (int i = 1; i <= g_geo.ncells; ++i) {
      if (g_geo.x(i) > 9500.0f) {
        ++dry;
        EXPECT_EQ(g_heat.heat(i), 0.0f) << i;
        continue;
      }
      const double w = speed(i), want = first_step(6.9 + 0.345 * w * w, 10.0, 60.0);
      EXPECT_NEAR(g_heat.heat(i), want, 2.0e-4 * want) << "cell " << i << " wind " << w;
    }
    EXPECT_EQ(dry, 50);
  }
}

TEST_F(ScalarRun, HeatSeriesAreHeldOutsideTheirTimesAndInterpolatedBetween) {
  // Times 1, 3 and 5 h.
  write_params(dir, {1.0f, 3.0f, 5.0f}, {10.0f, 20.0f, 0.0f}, {0.2f, 0.6f, 1.0f}, {4.0f, 8.0f, 0.0f},
               {0.0f, 800.0f, 400.0f});
  start_run("basin.tqcards",
            "TELESCOPING_FILE \"case.tel\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
            "SIMULATION_DURATION 10 hrs\nCALC_HEAT ON\nHEAT_IC 10\n",
            flat);
  ASSERT_EQ(g_heat.nhfx, 3);
  // In the run: the step at 2 h uses the values halfway between the first two entries.
  run_steps(120);
  EXPECT_NEAR(g_time.timehrs, 2.0f, 1e-4f);
  EXPECT_NEAR(g_heat.airnow, 15.0f, 1e-3f);
  EXPECT_NEAR(g_heat.solarnow, 400.0f, 1e-2f);
  struct At {
    float hours, air, cloud, dew, solar;
  } table[] = {{0.0f, 10, 0.2f, 4, 0},     {1.0f, 10, 0.2f, 4, 0},   {2.0f, 15, 0.4f, 6, 400},
               {2.5f, 17.5f, 0.5f, 7, 600}, {3.0f, 20, 0.6f, 8, 800}, {4.5f, 5, 0.9f, 2, 500},
               {5.0f, 0, 1.0f, 0, 400},     {8.0f, 0, 1.0f, 0, 400}};
  for (const At& a : table) {
    SCOPED_TRACE(a.hours);
    g_time.timesec = a.hours * 3600.0f;
    HEATDATAINTERPOL();
    EXPECT_NEAR(g_heat.airnow, a.air, 1e-4f);
    EXPECT_NEAR(g_heat.cloudnow, a.cloud, 1e-6f);
    EXPECT_NEAR(g_heat.dewnow, a.dew, 1e-4f);
    EXPECT_NEAR(g_heat.solarnow, a.solar, 1e-3f);
  }
}

}  // namespace
