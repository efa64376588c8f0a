// Salinity of the explicit solver on both grids, rain and evaporation, and the salt carried by
// culverts: a salt front against its analytic position, the face rules of the Cartesian update
// (table against hand formulas), the salinity interval, closed basins that keep their salt with
// rain and culverts on one and four threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "explicit/explicit_driver.h"
#include "explicit/explicit_fixture.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "geospatial/tel_test_util.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tel_fixture.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

using tqrtest::boundary_block;

std::string flux_block(int k, float q) { return tqrtest::flux_block(k, std::to_string(q)); }
std::string level_block(int k, float z) {
  return boundary_block(k, "  WSE_BEGIN\n    WSE_CONSTANT " + std::to_string(z) + "\n  WSE_END\n");
}

const char* kSalOn = "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 0\nBOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\n";

struct ExpSal : tqrtest::ExplicitCaseTest {
  // Salinity series of each boundary string (file b_sal_k.xys), constant values.
  void string_salinities(const std::vector<float>& values) {
    for (size_t k = 0; k < values.size(); ++k)
      dir.write("b_sal_" + std::to_string(k + 1) + ".xys",
                "XYS 1 2 \"s\"\n0 " + std::to_string(values[k]) + "\n1000 " + std::to_string(values[k]) + "\n");
  }

  // Salt content of the computed cells: salinity times the volume kept with it.
  static double salt() {
    double s = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i)
      if (g_exp.activity(i, 3) != 0) s += static_cast<double>(g_sal.sal(i)) * g_exp.salcell(i).vol;
    return s;
  }
  // Levels (and the volumes kept with the salinity) after the test set them.
  static void levels_set() {
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      g_exp.etanew(i) = g_flow.eta(i);
      g_exp.salcell(i).vol = ((g_flow.eta(i) - g_geo.zb(i)) * g_geo.dx(i)) * g_geo.dy(i);
    }
  }
};

// Where the salinity along row r first falls below half of `top`, by linear interpolation between
// cell centres (x from the west edge).
double front_position(const std::function<float(int)>& sal_of_col, const std::function<double(int)>& x_of_col,
                      int cols, float top) {
  for (int c = 1; c < cols; ++c) {
    const float a = sal_of_col(c), b = sal_of_col(c + 1);
    if (a >= top / 2 && b < top / 2) return x_of_col(c) + (a - top / 2) / (a - b) * (x_of_col(c + 1) - x_of_col(c));
  }
  return -1.0;
}

// A channel 20 km long, 5 cells of 100 m wide and 5 m deep carrying 2.5 m2/s from a flux string
// to a level string; 30 ppt enter through the flux string into fresh water. After 2 h the front
// (15 ppt) lies at U t = 3.6 km, and the salt in the channel is what entered: 30 x 2.5 x 500 x
// 7200. Without a salinity interval every step is an update.
TEST_F(ExpSal, SaltFrontTravelsWithTheFlowOnBothGrids) {
  const int cols = 200, rows = 5;
  const float q = 2.5f;
  const std::string cards = std::string(kSalOn) + "HYDRO_TIMESTEP 5 sec\nSIMULATION_DURATION 3 hrs\nRAMP_DURATION 0.0001 hrs\n" +
                            flux_block(1, q * 500.0f) + level_block(2, 0.0f);
  for (const bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "telescoping" : "Cartesian");
    string_salinities({30.0f, 0.0f});
    nx = cols;
    std::vector<int> west, east;
    for (int r = 1; r <= rows; ++r) {
      west.push_back(id(1, r));
      east.push_back(id(cols, r));
    }
    if (tel) {
      std::vector<teltest::TelRec> recs = teltest::uniform_recs(cols, rows, 100.0f, 100.0f);
      for (teltest::TelRec& r : recs) r.depth = 5.0f;
      start_tel(teltest::tel_text(recs), cards, {west, east});
      // The uniform flow from the start.
      for (int f = 1; f <= g_exp.nfacesx; ++f) g_exp.qfx(f) = g_exp.qfxold(f) = q;
    } else {
      start_columns(std::vector<float>(cols, 100.0f), rows, std::vector<float>(cols, 5.0f), cards, {west, east});
      for (int i = 1; i <= g_geo.ncells; ++i) g_exp.qx(i) = g_exp.qxold(i) = q;
    }
    ASSERT_EQ(g_geo.igridtype, tel ? 1 : 0);
    ASSERT_EQ(g_sal.nsalstr, 2);
    steps(1);
    EXPECT_EQ(g_exp.salclock, 0.0f);
    steps(1439);
    ASSERT_NEAR(g_time.timesec, 7200.0, 1e-3);
    for (int r : {1, 3, 5}) {
      const double x = front_position([&](int c) { return g_sal.sal(id(c, r)); },
                                      [&](int c) { return static_cast<double>(g_geo.x(id(c, r))); }, cols, 30.0f);
      EXPECT_NEAR(x, 0.5 * 7200.0, 300.0) << "row " << r;
    }
    EXPECT_NEAR(salt() / (30.0 * q * 500.0 * 7200.0), 1.0, 1e-4);
    // Nothing reached the outflow.
    EXPECT_LT(g_sal.sal(id(cols - 5, 3)), 1.0e-3f);
  }
}

// With SALINITY_CALC_INTERVAL 3600 and steps of 0.5 s the update runs on step 7200 only, over
// the 3600 s summed: the salt of the whole hour's inflow enters at once.
TEST_F(ExpSal, UpdateRunsWhenTheSummedStepsReachTheInterval) {
  string_salinities({30.0f, 0.0f});
  const std::string cards = std::string(kSalOn) +
                            "HYDRO_TIMESTEP 0.5 sec\nSIMULATION_DURATION 2 hrs\nRAMP_DURATION 0.0001 hrs\n"
                            "SALINITY_CALC_INTERVAL 3600\n" + flux_block(1, 1.0f) + level_block(2, 0.0f);
  start_columns(std::vector<float>(10, 100.0f), 3, std::vector<float>(10, 5.0f), cards, {{1, 11, 21}, {10, 20, 30}});
  EXPECT_EQ(g_exp.salinterval, 3600.0f);
  steps(7199);
  EXPECT_EQ(g_exp.salclock, 3599.5f);
  EXPECT_EQ(salt(), 0.0);
  EXPECT_GT(g_exp.salcell(1).fluxx, 0.0);
  steps(1);
  EXPECT_EQ(g_exp.salclock, 0.0f);
  EXPECT_EQ(g_exp.salcell(1).fluxx, 0.0);
  EXPECT_NEAR(salt() / (30.0 * 1.0 * 3600.0), 1.0, 1e-5);
}

// The face rules of the Cartesian update on a 4 x 3 grid with a west flux string (cells 1, 5),
// a north flux string (cells 11, 12), cell 8 dry and a card Schmidt number that does not enter.
TEST_F(ExpSal, CartesianFaceRules) {
  string_salinities({30.0f, 20.0f});
  const std::string cards = std::string(kSalOn) + "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\n"
                            "SALINITY_SCHMIDT_NUMBER 10\n" + flux_block(1, 1.0f) + flux_block(2, 1.0f);
  start_columns(std::vector<float>(4, 100.0f), 3, std::vector<float>(4, 2.0f), cards, {{1, 5}, {11, 12}});
  const GEO_DEF& g = g_geo;
  EXP_DEF& e = g_exp;
  ASSERT_EQ(e.fluxdir.size(), 2u);
  ASSERT_TRUE(e.fluxdir[1].fdyface);
  // Cell 1's west dummy cell is on string 2 as well (after string 1): the later string's value.
  SAL_DRIVER& s2 = g_sal.salstr(2);
  s2.nbndcells = 3;
  s2.cells.resize(3, 0);
  s2.faces.resize(3, 0);
  s2.cells(1) = 11; s2.faces(1) = 1;
  s2.cells(2) = 12; s2.faces(2) = 1;
  s2.cells(3) = 1; s2.faces(3) = 4;
  const int w1 = g.cell2cell(4, 1), w5 = g.cell2cell(4, 5), w9 = g.cell2cell(4, 9);
  const int n10 = g.cell2cell(1, 10), n11 = g.cell2cell(1, 11), e4 = g.cell2cell(2, 4);
  for (int i = 1; i <= g.ncellsD; ++i) {
    g_sal.sal(i) = static_cast<float>(i);
    g_flow.vis(i) = 1.0f + 0.1f * static_cast<float>(i);
    g_flow.iwet(i) = 1;
    e.qx(i) = e.qy(i) = e.qxold(i) = e.qyold(i) = 0.0f;
  }
  g_flow.iwet(8) = 0;
  e.qx(1) = e.qx(5) = 0.3f;              // the west string's inflow
  e.qyold(n11) = e.qyold(g.cell2cell(1, 12)) = -0.4f;  // the north string's inflow
  e.qx(6) = 0.5f;                        // east from cell 5 into cell 6
  e.qy(7) = -0.2f;                       // south from cell 7 into cell 3
  e.qy(n10) = e.qyold(n10) = 0.7f;       // a north face outside the flux strings
  e.qx(e4) = e.qxold(e4) = 0.7f;         // an east face outside them
  e.salinterval = 0.0f;
  e.salclock = 0.0f;
  e.dtexp = 1.0f;
  const std::vector<float> before(g_sal.sal.begin(), g_sal.sal.end());
  auto S = [&](int c) { return before[static_cast<size_t>(c - 1)]; };
  auto K = [&](int a, int b) { return std::min(g_flow.iwet(a) ? g_flow.vis(a) : 0.0f, g_flow.iwet(b) ? g_flow.vis(b) : 0.0f); };
  // Diffusive flux towards +x or +y between cell c and its west or south neighbour d: depth 2,
  // face 100 m, distance 100 m.
  auto diff = [&](int c, int d) { return -(S(c) - S(d)) * (200.0f * K(c, d) / 100.0f); };
  UPDATE_SALINITY();

  struct Face {
    const char* what;
    float got, want;
  };
  const std::vector<Face> faces = {
      {"interior x face: the smaller diffusivity", e.salfluxx(2), diff(2, 1)},
      {"face of a dry cell: no diffusion", e.salfluxx(8), 0.0f},
      {"west face towards a dummy cell: no diffusion", e.salfluxx(9), 0.0f},
      {"inflow through a west string face: the dummy cell's value", e.salfluxx(1), 100.0f * 20.0f * 0.3f},
      {"inflow through the second west string face", e.salfluxx(5), 100.0f * 30.0f * 0.3f},
      {"eastward flow: the west cell upwind", e.salfluxx(6), 100.0f * S(5) * 0.5f + diff(6, 5)},
      {"southward flow: the cell itself upwind", e.salfluxy(7), 100.0f * S(7) * -0.2f + diff(7, 3)},
      {"inflow through a north string face", e.salfluxy(n11), 100.0f * 20.0f * -0.4f},
      {"north face outside the flux strings", e.salfluxy(n10), 0.0f},
      {"east face outside the flux strings", e.salfluxx(e4), 0.0f},
  };
  for (const Face& f : faces) EXPECT_NEAR(f.got, f.want, 1e-3f * (1.0f + std::fabs(f.want))) << f.what;
  EXPECT_EQ(g_sal.sal(w1), 20.0f);
  EXPECT_EQ(g_sal.sal(w5), 30.0f);
  EXPECT_EQ(g_sal.sal(n11), 20.0f);
  EXPECT_EQ(g_sal.sal(w9), S(w9));
  EXPECT_EQ(e.salcell(8).dcoef, 0.0f);
  EXPECT_EQ(e.salcell(2).dcoef, g_flow.vis(2));
  // Cell 10 gains what its faces bring over the new volume: west and south in, east and north out.
  const float m10 = e.salfluxx(10) - e.salfluxx(11) + e.salfluxy(10) - e.salfluxy(n10);
  EXPECT_NEAR(g_sal.sal(10), (S(10) * 2.0e4f + m10) / 2.0e4f, 1e-4f);
}

// On the telescoping grid a face takes the salinity of the west (south) cell when its mean
// discharge is positive and of the east (north) cell otherwise.
TEST_F(ExpSal, TelescopingFacesTakeTheUpwindCell) {
  string_salinities({});
  start_tel(tqrtest::uniform_tel(3, 3, 10.0f), std::string(kSalOn) + "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\n", {});
  EXP_DEF& e = g_exp;
  for (int i = 1; i <= g_geo.ncellsD; ++i) g_sal.sal(i) = static_cast<float>(i);
  const int fx = e.cellface(7, 5), fy = e.cellface(5, 5);  // west and south faces of the middle cell
  ASSERT_GT(fx, 0);
  ASSERT_GT(fy, 0);
  struct Case {
    float q;
    float sal_x, sal_y;  // salinity carried through the x and the y face
  };
  for (const Case& c : {Case{0.2f, 4.0f, 2.0f}, Case{-0.2f, 5.0f, 5.0f}, Case{0.0f, 5.0f, 5.0f}}) {
    e.fsalx.fill(0.0);
    e.fsaly.fill(0.0);
    e.fsalx(fx) = c.q;
    e.fsaly(fy) = c.q;
    e.salclock = 1.0f;
    UPDATE_SALT_CONC_TEL();
    EXPECT_FLOAT_EQ(e.salfluxx(fx), c.q * c.sal_x * 10.0f) << c.q;
    EXPECT_FLOAT_EQ(e.salfluxy(fy), c.q * c.sal_y * 10.0f) << c.q;
    for (int i = 1; i <= g_geo.ncellsD; ++i) g_sal.sal(i) = static_cast<float>(i);
  }
}

// Closed basins sloshing with a salinity gradient, with rain: the salt content stays within 1e-6
// and one and four threads give the same salinities bit for bit, on both grids.
TEST_F(ExpSal, ClosedBasinKeepsItsSaltWithRainOnOneAndFourThreads) {
  dir.write("rain.txt", "0.01 0.002\n0.0 0.003\n");
  const std::string cards = std::string(kSalOn) +
                            "HYDRO_TIMESTEP 2 sec\nSIMULATION_DURATION 2 hrs\nSALINITY_CALC_INTERVAL 30\n"
                            "RF_FILENAME rain.txt\nRF_FRAC_RO 0.5\n";
  for (const bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "telescoping" : "Cartesian");
    std::vector<std::vector<float>> results;
    for (const int threads : {1, 4}) {
      omp_set_num_threads(threads);
      if (tel) {
        std::vector<teltest::TelRec> recs = teltest::refined_recs(
            8, 4, 100.0f, 3.0f, [](int i, int) { return i >= 4; }, teltest::coarse_first);
        start_tel(teltest::tel_text(recs), cards, {});
      } else {
        start_columns(std::vector<float>(8, 100.0f), 4, std::vector<float>(8, 3.0f), cards, {});
      }
      for (int i = 1; i <= g_geo.ncells; ++i) {
        g_flow.eta(i) = 0.2f * std::cos(3.14159265f * g_geo.x(i) / 800.0f);
        g_sal.sal(i) = 10.0f + g_geo.x(i) / 40.0f;
      }
      mirror_dummies();
      levels_set();
      const double s0 = salt(), v0 = volume();
      steps(1850);
      EXPECT_NEAR(salt() / s0, 1.0, 1e-6);
      // One record applied: 0.008 m over the whole basin.
      EXPECT_NEAR((volume() - v0) / (0.008 * 800.0 * 400.0), 1.0, 1e-3);
      results.emplace_back(g_sal.sal.begin(), g_sal.sal.end());
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)), 0);
  }
}

// Rain and evaporation on a lake at rest with a dry cell: each record is applied once the rain
// clock is above an hour, raising wet cells by rain less evaporation and the dry cell by the
// run-off fraction of the rain; the salinity changes by the volume ratio, the salt stays.
TEST_F(ExpSal, RainRecordsRaiseTheLevelsAndDiluteTheSalt) {
  dir.write("rain.txt", "0.01 0.002\n\n0.0 0.003\n0.02 0\n0 5\n");
  const std::string cards = "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 20\nHYDRO_TIMESTEP 60 sec\n"
                            "SIMULATION_DURATION 5 hrs\nRF_FILENAME rain.txt\nRF_FRAC_RO 0.2\n";
  start_columns({1000.0f, 1000.0f, 1000.0f}, 2, {1.0f, 1.0f, 1.0f}, cards, {}, 1000.0f);
  const int dry = 5;
  g_geo.zb(dry) = 1.0f;
  g_flow.eta(dry) = 1.0f + 0.9f * g_exp.hdryexp;
  g_flow.iwet(dry) = 0;
  levels_set();
  const double m1 = g_sal.sal(1) * g_exp.salcell(1).vol, mdry = g_sal.sal(dry) * g_exp.salcell(dry).vol;
  const float dry0 = g_flow.eta(dry);
  steps(61);
  EXPECT_NEAR(g_flow.eta(1), 0.0f, 1e-6f);
  EXPECT_NEAR(g_sal.sal(1), 20.0f, 1e-5f);
  steps(1);
  EXPECT_NEAR(g_flow.eta(1), 0.008f, 1e-6f);
  EXPECT_NEAR(g_flow.eta(dry), dry0 + 0.002f, 1e-6f);
  EXPECT_NEAR(g_sal.sal(1), 20.0f / 1.008f, 1e-5f);
  EXPECT_NEAR(g_sal.sal(1) * g_exp.salcell(1).vol / m1, 1.0, 1e-6);
  EXPECT_NEAR(g_sal.sal(dry) * g_exp.salcell(dry).vol / mdry, 1.0, 1e-6);
  // The next record (net evaporation, after a blank line) an hour later on the model clock (the
  // records do not drift by the step they wait); the dry cell loses nothing.
  steps(59);
  EXPECT_NEAR(g_flow.eta(1), 0.008f, 1e-6f);
  steps(1);
  EXPECT_NEAR(g_flow.eta(1), 0.005f, 1e-6f);
  EXPECT_NEAR(g_flow.eta(dry), dry0 + 0.002f, 1e-6f);
  EXPECT_NEAR(g_sal.sal(1) * g_exp.salcell(1).vol / m1, 1.0, 1e-6);
  EXPECT_EQ(g_exp.rfline, 3);

  // The advection-diffusion concentration is diluted alike.
  g_exp.legadeq = true;
  g_exp.sedcell.resize(g_geo.ncellsD);
  for (int i = 1; i <= g_geo.ncellsD; ++i) {
    g_exp.sedcell(i).conc = 0.001f;
    g_exp.sedcell(i).vol = 1.0e6f;
  }
  g_exp.rftime = 3601.0f;
  tqrtest::capture_stdout([] { RAIN_EVAP(); });
  EXPECT_NEAR(g_exp.sedcell(1).conc, 0.001f / 1.02f, 1e-9f);
  EXPECT_NEAR(g_exp.sedcell(dry).conc, 0.001f / 1.004f, 1e-9f);
  // Evaporation that leaves cells without water: they keep their salinity, with one warning.
  const float s1 = g_sal.sal(1);
  g_exp.rftime = 3601.0f;
  const std::string warned = tqrtest::capture_stdout([] { RAIN_EVAP(); });
  EXPECT_EQ(tqrtest::count_of(warned, "Evaporation left a cell without water"), 1u) << warned;
  EXPECT_EQ(g_sal.sal(1), s1);
  // No further record: the run stops naming the file and the line.
  g_exp.rftime = 3601.0f;
  const std::string out = tqrtest::stop_text([] { RAIN_EVAP(); });
  EXPECT_NE(out.find("End of rain and evaporation file: rain.txt"), std::string::npos) << out;
  EXPECT_NE(out.find("Line 6"), std::string::npos) << out;
}

// Two closed basins of different salinity joined by a culvert: the levels meet, the east basin
// takes the salt of the water it received, and the salt content stays within 1e-6; the
// advection-diffusion concentration travels alike.
TEST_F(ExpSal, CulvertCarriesSaltBetweenTwoBasins) {
  std::vector<float> depth(11, 3.0f);
  depth[5] = -5.0f;  // the wall column
  const std::string cards = std::string(kSalOn) +
                            "HYDRO_TIMESTEP 0.5 sec\nSIMULATION_DURATION 10 hrs\nMANNINGS_N_CONSTANT 0.02\n"
                            "STRUCT_CUL 2 13 19 13 19\nSTRUCT_CUL_INVERT -2.5\nSTRUCT_CUL_DIA 2\n";
  start_columns(std::vector<float>(11, 10.0f), 3, depth, cards, {});
  for (int c = 1; c <= 5; ++c)
    for (int r = 1; r <= 3; ++r) {
      g_flow.eta(id(c, r)) = 1.0f;
      g_sal.sal(id(c, r)) = 30.0f;
    }
  UPDATEDUMMYCELLS(g_flow.eta);
  levels_set();
  const double s0 = salt();
  steps(4000);
  EXPECT_NEAR(g_flow.eta(id(3, 2)), 0.5f, 0.01f);
  EXPECT_NEAR(g_flow.eta(id(9, 2)), 0.5f, 0.01f);
  EXPECT_NEAR(salt() / s0, 1.0, 1e-6);
  // 7500 m3 of 30 ppt went east.
  double east = 0.0;
  for (int c = 7; c <= 11; ++c)
    for (int r = 1; r <= 3; ++r) east += g_sal.sal(id(c, r)) * g_exp.salcell(id(c, r)).vol;
  EXPECT_NEAR(east / (30.0 * 7500.0), 1.0, 0.03);
  EXPECT_NEAR(g_sal.sal(id(1, 1)), 30.0f, 1e-2f);

  // Sediment of the advection-diffusion formulation through the same culverts.
  EXP_DEF& e = g_exp;
  e.legadeq = true;
  e.sedcell.resize(g_geo.ncellsD);
  for (int i = 1; i <= g_geo.ncellsD; ++i) {
    e.sedcell(i).conc = i == 13 ? 0.002f : 0.0f;
    e.sedcell(i).vol = ((g_flow.eta(i) - g_geo.zb(i)) * g_geo.dx(i)) * g_geo.dy(i);
  }
  e.etanew(13) += 0.2f;
  g_flow.eta(13) = e.etanew(13);
  e.sedcell(13).vol = ((g_flow.eta(13) - g_geo.zb(13)) * g_geo.dx(13)) * g_geo.dy(13);
  auto sed = [&] { return static_cast<double>(e.sedcell(13).conc) * e.sedcell(13).vol +
                          static_cast<double>(e.sedcell(19).conc) * e.sedcell(19).vol; };
  const double m0 = sed();
  UPDATE_CULVERTS();
  EXPECT_GT(e.culq(1), 0.0f);
  EXPECT_GT(e.sedcell(19).conc, 0.0f);
  EXPECT_EQ(e.sedcell(19).concnew, e.sedcell(19).conc);
  EXPECT_NEAR(sed() / m0, 1.0, 1e-6);
  // A culvert cell left without water keeps its values, with one warning.
  e.etanew(19) = g_flow.eta(19) = g_geo.zb(19) - 0.5f;
  const float s19 = g_sal.sal(19);
  const std::string out = tqrtest::capture_stdout([] {
    UPDATE_CULVERTS();
    UPDATE_CULVERTS();
  });
  EXPECT_EQ(tqrtest::count_of(out, "holds no water after the culvert flow"), 1u) << out;
  EXPECT_EQ(g_sal.sal(19), s19);
}

}  // namespace
