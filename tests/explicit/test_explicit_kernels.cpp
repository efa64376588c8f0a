// The Cartesian explicit kernels: the activity table, flux strings and outflow pairs of the
// set-up, the face state, momentum, wetting and drying and continuity, and whole explicit runs
// against known answers (lake at rest, seiche, dam breaks on wet and dry beds, a basin filled by
// flux strings, the inverse barometer).
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <fstream>
#include <limits>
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
#include "main/driver.h"
#include "main/startup.h"
#include "utilities/team.h"
#include "main/tel_fixture.h"
#include "main/tqr2d.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "solvers/solvers.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

using tqrtest::bid_text;
using tqrtest::flux_block;
using tqrtest::h5_floats;
using tqrtest::tide_block;
using tqrtest::wse_block;

// Explicit Cartesian runs in-process: the start-up of the driver from a card file, the state set
// by the test, then the driver's steps.
struct ExpKernels : tqrtest::ExplicitCaseTest {
  // Grid of nx by ny cells (widths wx, wy, one depth per cell from the south row), the cards after
  // the grid card, optional boundary strings; returns the start-up's console text.
  std::string start(const std::vector<float>& wx, const std::vector<float>& wy,
                    const std::vector<float>& depths, const std::string& cards,
                    const std::vector<std::vector<int>>& strings = {}) {
    return start_cart(wx, wy, depths, "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\n" + cards, strings);
  }
  std::string start_uniform(int cols, int rows, float size, float depth, const std::string& cards,
                            const std::vector<std::vector<int>>& strings = {}) {
    return start(std::vector<float>(static_cast<size_t>(cols), size),
                 std::vector<float>(static_cast<size_t>(rows), size),
                 std::vector<float>(static_cast<size_t>(cols * rows), depth), cards, strings);
  }
  void start_full_case();
  // Depth profile of row r (x of the cell centre, depth, x unit discharge at the centre).
  struct Point {
    double x, h, q;
  };
  std::vector<Point> profile(int r) const {
    std::vector<Point> p;
    for (int c = 1; c <= nx; ++c) {
      const int i = id(c, r);
      const double q = 0.5 * (g_exp.qx(i) + g_exp.qx(g_geo.cell2cell(2, i)));
      p.push_back({g_geo.x(i), g_flow.eta(i) - g_geo.zb(i), q});
    }
    return p;
  }
  // Writes a profile for a reviewer into the folder the tests run from.
  void write_csv(const std::string& name, const std::vector<Point>& p) const {
    std::ofstream out(old_cwd / name);
    out << "x,depth,discharge\n";
    for (const Point& q : p) out << q.x << "," << q.h << "," << q.q << "\n";
  }
};

// ---------------------------------------------------------------------------------------------
// Set-up tables

TEST_F(ExpKernels, ActivityFollowsDummyNeighboursAndTheTreatedLevelStrings) {
  // 6 x 4 cells; string 1 along the south row (west to east, columns 2..4), string 2 a single
  // cell on the west edge, strings 3 and 4 two tidal strings on the east column.
  const std::vector<std::vector<int>> strings = {{2, 3, 4}, {13}, {6, 12}, {18, 24}};
  start_uniform(6, 4, 10.0f, 2.0f, wse_block(1) + wse_block(2) + tide_block(3) + tide_block(4),
                strings);
  const EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncells, 24);
  ASSERT_EQ(e.activity.extent(1), g.ncellsD);
  auto on = [&](int i, int col) { return (e.activity(i, col) & 1) != 0; };
  for (int i = 1; i <= g.ncellsD; ++i) {
    SCOPED_TRACE("cell " + std::to_string(i));
    if (i > g.ncells) {
      EXPECT_FALSE(on(i, 1) || on(i, 2) || on(i, 3));
      continue;
    }
    const bool west_dummy = g.cell2cell(4, i) > g.ncells, south_dummy = g.cell2cell(3, i) > g.ncells;
    const bool string_cell = i == 2 || i == 3 || i == 4 || i == 13 || i == 6 || i == 12;
    EXPECT_EQ(on(i, 3), !string_cell);
    // Faces between consecutive string cells: the x faces of cells 3 and 4 of the south string;
    // the y face of cell 12 (its south neighbour 6 is on the same tidal string).
    const bool x_off = west_dummy || i == 3 || i == 4;
    const bool y_off = south_dummy || i == 12;
    EXPECT_EQ(on(i, 1), !x_off);
    EXPECT_EQ(on(i, 2), !y_off);
  }
  // The second tidal string is not treated: its cells keep their level and their faces.
  EXPECT_TRUE(on(18, 3) && on(24, 3) && on(24, 2));
}

TEST_F(ExpKernels, FluxStringsTakeOneSideAndUnitDischarges) {
  // 12 x 6 cells of 20 m. String 1: five cells on the south edge; string 2: the north row of
  // columns 3..12, whose last cell is also on the east edge; string 3: the north-east corner cell
  // alone; string 4: three cells on the west edge.
  std::vector<int> north;
  for (int c = 3; c <= 12; ++c) north.push_back(c + 5 * 12);
  const std::vector<std::vector<int>> strings = {{3, 4, 5, 6, 7}, north, {72}, {13, 25, 37}};
  start_uniform(12, 6, 20.0f, 5.0f,
                flux_block(1) + flux_block(2, "50") +
                    flux_block(3, "10") + flux_block(4, "30"),
                strings);
  const EXP_DEF& e = g_exp;
  ASSERT_EQ(e.fluxdir.size(), 4u);
  // South: own cells, +1, y faces, 100 m3/s over 100 m.
  EXPECT_EQ(e.fluxdir[0].fdsign, 1);
  EXPECT_TRUE(e.fluxdir[0].fdyface);
  EXPECT_FLOAT_EQ(e.fluxdir[0].qunit(1), 1.0f);
  EXPECT_EQ(e.fluxdir[0].cells(1), 3);
  // North (10 north neighbours beat 1 east one): the dummy cells to the north, -1, y faces.
  EXPECT_EQ(e.fluxdir[1].fdsign, -1);
  EXPECT_TRUE(e.fluxdir[1].fdyface);
  EXPECT_FLOAT_EQ(e.fluxdir[1].width, 200.0f);
  for (int j = 1; j <= 10; ++j) EXPECT_EQ(e.fluxdir[1].cells(j), g_geo.cell2cell(1, north[static_cast<size_t>(j - 1)]));
  EXPECT_GT(e.fluxdir[1].cells(1), g_geo.ncells);
  // A one-cell corner string: north wins the tie.
  EXPECT_EQ(e.fluxdir[2].fdsign, -1);
  EXPECT_TRUE(e.fluxdir[2].fdyface);
  EXPECT_EQ(e.fluxdir[2].cells(1), g_geo.cell2cell(1, 72));
  // West: own cells, +1, x faces, width the sum of dy.
  EXPECT_EQ(e.fluxdir[3].fdsign, 1);
  EXPECT_FALSE(e.fluxdir[3].fdyface);
  EXPECT_FLOAT_EQ(e.fluxdir[3].qunit(1), 0.5f);
  // The shared records keep their active cells and total discharges.
  EXPECT_EQ(g_bnd.q_str(2).cells(1), north[0]);
  EXPECT_FLOAT_EQ(g_bnd.q_str(1).qvalue, 100.0f);
  EXPECT_NE(tqrtest::read_file(dir.path() / "TQR_DIAG.txt").find("finished initializing flow time series bcs"),
            std::string::npos);

  // The first step imposes ramp x unit discharge with the side's sign, old and new alike.
  steps(1);
  const float ramp = g_time.ramp;
  ASSERT_GT(ramp, 0.0f);
  EXPECT_FLOAT_EQ(g_exp.qy(3), ramp * 1.0f);
  EXPECT_FLOAT_EQ(g_exp.qyold(3), ramp * 1.0f);
  const int d = e.fluxdir[1].cells(4);
  EXPECT_FLOAT_EQ(g_exp.qy(d), -ramp * 0.25f);
  EXPECT_FLOAT_EQ(g_exp.qx(25), ramp * 0.5f);
}

TEST_F(ExpKernels, NoFluxStringWritesNoDiagnosticLine) {
  start_uniform(4, 3, 10.0f, 2.0f, "");
  EXPECT_TRUE(g_exp.fluxdir.empty());
  EXPECT_EQ(tqrtest::read_file(dir.path() / "TQR_DIAG.txt").find("finished initializing flow time series bcs"),
            std::string::npos);
}

TEST_F(ExpKernels, FluxStringWithoutCellsStopsNamingIt) {
  start_uniform(4, 3, 10.0f, 2.0f, flux_block(1) + flux_block(2), {{1, 2}, {3, 4}});
  g_bnd.q_str(2).nbndcells = 0;
  g_bnd.q_str(2).cells.clear();
  const std::string out = tqrtest::stop_text([] { INITIALIZE_BC(); });
  EXPECT_NE(out.find("Flux boundary string 2 has no cells"), std::string::npos) << out;
}

TEST_F(ExpKernels, OutflowPairsOfTheLevelStrings) {
  struct Case {
    std::string name;
    std::vector<std::vector<int>> strings;
    std::string cards;
    std::vector<int> counts;  // n, e, s, w
  };
  // 8 x 7 cells: the east column rows 2..6; the north-west corner; the south row 3..5; none.
  const std::vector<Case> cases = {
      {"east string", {{16, 24, 32, 40, 48}}, wse_block(1), {0, 5, 0, 0}},
      {"north-west corner", {{49}}, wse_block(1), {1, 0, 0, 1}},
      {"south string", {{3, 4, 5}}, tide_block(1), {0, 0, 3, 0}},
      {"no level string", {{3, 4, 5}}, flux_block(1), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_uniform(8, 7, 10.0f, 2.0f, c.cards, c.strings);
    const EXP_DEF& e = g_exp;
    EXPECT_EQ((std::vector<int>{e.nextn, e.nexte, e.nexts, e.nextw}), c.counts);
    EXPECT_EQ(e.iextn.extent(1), e.nextn);
    EXPECT_EQ(e.iextw.extent(1), e.nextw);
    if (c.name == "no level string") { EXPECT_FALSE(e.iexte.allocated() || e.iextn.allocated()); }
    if (c.name == "east string") {
      for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(e.iexte(r, 2), c.strings[0][static_cast<size_t>(r - 1)]);
        EXPECT_EQ(e.iexte(r, 1), g_geo.cell2cell(2, e.iexte(r, 2)));
      }
      // The outer faces are cleared every step, new, old and velocity alike.
      for (int r = 1; r <= 5; ++r) {
        const int t = e.iexte(r, 1);
        g_exp.qx(t) = g_exp.qxold(t) = g_exp.uface(t) = 3.0f;
      }
      UPDATE_Q_AND_U_EXTRAPOLATIONS();
      for (int r = 1; r <= 5; ++r) {
        const int t = e.iexte(r, 1);
        EXPECT_EQ(g_exp.qx(t), 0.0f);
        EXPECT_EQ(g_exp.qxold(t), 0.0f);
        EXPECT_EQ(g_exp.uface(t), 0.0f);
      }
    }
    if (c.name == "north-west corner") {
      EXPECT_EQ(e.iextn(1, 1), g_geo.cell2cell(1, 49));
      EXPECT_EQ(e.iextw(1, 1), 49);
      EXPECT_EQ(e.iextw(1, 2), 50);
    }
    if (c.name == "south string") { EXPECT_EQ(e.iexts(2, 2), 12); }
  }
}

TEST_F(ExpKernels, FluxSeriesEndingBeforeTheRunHoldsItsLastValueWithOneWarning) {
  dir.write("q.xys", "XYS 2 2 \"q\"\n0 50\n0.01 100\n");
  const std::string cards = "RAMP_DURATION 0 hrs\nBOUNDARY_BEGIN\n  CELLSTRING \"b.bid\" 1\n  FLUX_BEGIN\n"
                            "    FLUX_CURVE q.xys\n  FLUX_END\nBOUNDARY_END\n";
  start_uniform(10, 6, 20.0f, 5.0f, cards, {{3, 4, 5, 6, 7}});
  std::string out;
  out = tqrtest::capture_stdout([] {
    for (int s = 0; s < 80; ++s) EXP_C_STEP();
  });
  EXPECT_EQ(tqrtest::count_of(out, "WARNING: The series of flux boundary string 1 ends before the simulation"), 1u)
      << out;
  EXPECT_FLOAT_EQ(g_exp.qy(3), 5.0f);  // 100 m3/s per cell (the curve's default units) over 20 m
}

// ---------------------------------------------------------------------------------------------
// Kernels on a prepared state

TEST_F(ExpKernels, WettingAndDryingOfTheFaces) {
  // One row of cells: i with its west neighbour W.
  start_uniform(4, 1, 10.0f, 1.0f, "");
  g_exp.hdryexp = 0.25f;
  const int i = id(3, 1), W = id(2, 1);
  struct Row {
    const char* name;
    float hW, hi, q, want;
  };
  const Row rows[] = {
      {"both dry", 0.25f, 0.125f, -2.0f, 0.0f},
      {"dry neighbour gives", 0.25f, 1.0f, 2.0f, 0.0f},
      {"dry neighbour receives", 0.25f, 1.0f, -2.0f, -2.0f},
      {"dry cell gives", 1.0f, 0.25f, -2.0f, 0.0f},
      {"dry cell receives", 1.0f, 0.25f, 2.0f, 2.0f},
      {"both wet", 1.0f, 0.5f, 2.0f, 2.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    g_flow.eta(W) = g_geo.zb(W) + r.hW;
    g_flow.eta(i) = g_geo.zb(i) + r.hi;
    g_exp.qx(i) = r.q;
    UPDATE_WETDRY();
    EXPECT_EQ(g_exp.qx(i), r.want);
  }
}

TEST_F(ExpKernels, ContinuityFilmWetFlagsAndMoundPorosity) {
  start_uniform(5, 3, 10.0f, 1.0f, "");
  EXP_DEF& e = g_exp;
  e.hdryexp = 0.25f;  // exact binary depths below
  const int a = id(2, 2), b = id(4, 2);
  // A depth of exactly hdryexp is dry but keeps its level.
  g_flow.eta(a) = -0.75f;
  e.etanew = g_flow.eta;
  e.qx.fill(0.0f);
  e.qy.fill(0.0f);
  UPDATE_WSE();
  EXPECT_EQ(e.etanew(a), -0.75f);
  EXPECT_EQ(g_flow.iwet(a), 0);
  EXPECT_EQ(g_flow.iwet(b), 1);
  // A cell that loses more than it holds ends on the film of 0.1 hdryexp, and the water the film
  // adds is booked.
  g_flow.eta(a) = 0.0f;
  e.qx(g_geo.cell2cell(2, a)) = 1.0f;  // 1 m2/s out through the east face for 100 s: 10 m
  e.dtexp = 100.0f;
  UPDATE_WSE();
  EXPECT_NEAR(e.etanew(a) - g_geo.zb(a), 0.025f, 1e-6f);
  EXPECT_EQ(g_flow.iwet(a), 0);
  EXPECT_NEAR(EXP_FILM_VOLUME(), (9.0 + 0.025) * 100.0, 1e-3);
  // Under the same face discharges a mound cell of porosity 0.2 changes five times as fast.
  e.dtexp = 0.01f;
  e.qx.fill(0.0f);
  g_flow.eta.fill(0.0f);
  UPDATEDUMMYCELLS(g_flow.eta);
  e.qx(a) = 1.0f;
  e.qx(b) = 1.0f;
  e.structxon = e.rmxon = true;
  e.nrm = 1;
  e.rmcell.resize(1, b);
  e.rmpor.resize(1, 0.2f);
  UPDATE_WSE();
  EXPECT_FLOAT_EQ(e.etanew(a), 1e-3f);
  EXPECT_FLOAT_EQ(e.etanew(b), 5e-3f);
}

// The level check stops a step on a wet cell above 1000 m or on a level that is not a number,
// naming the cell, its level, bed and depth and the cause; a dry cell on a bed above 1000 m (which
// the grid admits) keeps its bed's level and runs.
TEST_F(ExpKernels, LevelCheckNamesTheCellAndPassesHighDryBeds) {
  start_uniform(3, 3, 10.0f, 2.0f, "");
  const int c = id(2, 2);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float zb, eta;
    const char* said;  // nullptr: the step runs
  } cases[] = {
      {-2.0f, 1000.0f, nullptr},
      {-2.0f, 1000.0001f, "Water level out of range at cell 5: 1000.000 m"},
      {-2.0f, nan, "Water level out of range at cell 5: not a number"},
      {5000.0f, 5000.0f, nullptr},
      {100000.0f, 100000.0f + 0.5f * g_exp.hdryexp, nullptr},
      {5000.0f, 5010.0f, "Water level out of range at cell 5: 5010.000 m"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE("bed " + std::to_string(k.zb) + ", level " + std::to_string(k.eta));
    g_geo.zb(c) = k.zb;
    g_flow.eta(c) = k.eta;
    if (!k.said) {
      EXPECT_NO_THROW(tqrtest::capture_stdout([] { UPDATE_MOMENTUM(); }));
      continue;
    }
    const std::string out = tqrtest::stop_text([] { UPDATE_MOMENTUM(); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, {k.said, "  Bed: ", "  Time: ", " hrs, step ",
                                                 "comes from a step that is not stable"}))
        << out;
  }
}

TEST_F(ExpKernels, GridAngleOfNinetyDegreesLeavesATinyCoriolisTerm) {
  start_uniform(3, 3, 10.0f, 2.0f, "ADVECTION_SCHEME NONE\n");
  g_fric.cfrict.fill(0.0f);
  g_geo.gridangle = 90.0f;
  g_flow.fcorc = 1.0e-4f;
  const int c = id(2, 2);
  g_exp.qyold(c) = 1.0f;
  UPDATE_UV_FROM_QXQY();
  g_flow.vis.fill(0.0f);
  UPDATE_MOMENTUM();
  EXPECT_NE(g_exp.qx(c), 0.0f);
  EXPECT_LT(std::fabs(g_exp.qx(c)), 1.0e-10f);
  g_geo.gridangle = 0.0f;
  UPDATE_MOMENTUM();
  EXPECT_FLOAT_EQ(g_exp.qx(c), g_exp.dtexp * 1.0e-4f);
}

TEST_F(ExpKernels, LevelGradientOutputTakesDryCellsAtTheirBed) {
  std::vector<float> depths(40, 5.0f);
  depths[static_cast<size_t>(id(6, 2) - 1)] = -1.0f;  // a dry cell, bed 1 m above the datum
  start(std::vector<float>(10, 10.0f), std::vector<float>(4, 10.0f), depths,
        "TIME_LIST_1 1 0 1 1 hrs\nWSE_OUT_TIMES_LIST 1\nWATER_LEVEL_GRADIENT_OUTPUT ON\n");
  ASSERT_TRUE(g_out.wsegradout);
  set_level([](float x) { return 1.0e-4f * x; });
  for (int i = 1; i <= g_geo.ncells; ++i) g_flow.iwet(i) = g_flow.eta(i) - g_geo.zb(i) > g_exp.hdryexp ? 1 : 0;
  g_flow.eta(id(6, 2)) = g_geo.zb(id(6, 2)) + 0.01f;
  g_flow.iwet(id(6, 2)) = 0;
  EXP_ETAGRAD();
  EXPECT_NEAR(g_flow.etagradx(id(3, 3)), 1.0e-4f, 1e-6f);
  EXPECT_NEAR(g_flow.etagrady(id(3, 3)), 0.0f, 1e-6f);
  // Next to the dry cell the gradient sees its bed (1 m), not its film.
  EXPECT_GT(std::fabs(g_flow.etagradx(id(5, 2))), 0.01f);
}

// A step far beyond the stable one: the run stops on the level check or, earlier, on the
// floating-point trap, either way as an error in the console and the diagnostic file.
TEST(ExplicitProgram, UnstableStepStopsTheRun) {
  tqrtest::TempDir dir;
  dir.write("case_grid.cart", tqrtest::cart_grid_text(20, 3, 10.0f, 10.0f));
  dir.write("b.bid", bid_text({{1, 21, 41}}));
  const tqrtest::RunResult r = tqrtest::run_case(
      dir, "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n"
           "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 24 hrs\nRAMP_DURATION 0 hrs\n"
           "BOUNDARY_BEGIN\n  CELLSTRING \"b.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE 1000 m^3/s\n"
           "  FLUX_END\nBOUNDARY_END\nEND_PARAMETERS\n");
  EXPECT_NE(r.status, 0) << r.out;
  const bool level = r.out.find("ERROR: Water level out of range at cell ") != std::string::npos;
  const bool trap = r.out.find("ERROR: Floating-point exception") != std::string::npos;
  EXPECT_TRUE(level || trap) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_TRUE(diag.find("Water level out of range at cell ") != std::string::npos ||
              diag.find("Floating-point exception") != std::string::npos);
  std::cout << (level ? "stopped by the level check\n" : "stopped by the floating-point trap\n");
}

// ---------------------------------------------------------------------------------------------
// Runs with known answers

// The example basin: 100 x 10 cells of 100 m over an uneven bed with dry shoals, no friction.
TEST(ExplicitExample, LakeAtRestStaysStill) {
  tqrtest::TempDir dir;
  for (const char* f : {"basin.tqcards", "basin_grid.cart"})
    fs::copy_file(fs::path(TQR_SOURCE_DIR) / "examples/basin" / f, dir.path() / f);
  const tqrtest::RunResult r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1800 of 1800 time steps"), std::string::npos);

  const std::vector<float> eta = h5_floats(dir.path() / "basin_wse.h5", "/Simulation/Water_Elevation/Values");
  const std::vector<float> vel = h5_floats(dir.path() / "basin_vel.h5", "/Simulation/Current_Velocity/Values");
  ASSERT_EQ(eta.size(), 3000u);  // three output times of 1000 cells
  ASSERT_EQ(vel.size(), 6000u);
  // Depths of the grid file, row by row from the south.
  std::vector<float> depth;
  {
    std::ifstream in(dir.path() / "basin_grid.cart");
    std::string line;
    bool on = false;
    while (std::getline(in, line)) {
      if (line.rfind("GRID_DEPTHS_END", 0) == 0) break;
      if (on) depth.push_back(std::stof(line));
      if (line.rfind("GRID_DEPTHS_BEGIN", 0) == 0) on = true;
    }
  }
  ASSERT_EQ(depth.size(), 1000u);
  int dry = 0;
  for (size_t k = 1; k < 3; ++k)
    for (size_t c = 0; c < 1000; ++c) {
      const float e = eta[k * 1000 + c];
      if (depth[c] < 0.0f) {  // a shoal: dry, no value in the output
        EXPECT_EQ(e, -999.0f) << c;
        ++dry;
        continue;
      }
      EXPECT_NEAR(e, 0.0f, 1e-6f) << c;
      const float speed = std::hypot(vel[(k * 1000 + c) * 2], vel[(k * 1000 + c) * 2 + 1]);
      EXPECT_LT(speed * depth[c], 1e-6f) << c;
    }
  EXPECT_EQ(dry, 2 * 24);
}

TEST_F(ExpKernels, LakeAtRestKeepsFacesAtRoundOffAndShoalsOnTheirFilm) {
  std::vector<float> depths;
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 20; ++c) depths.push_back(c >= 8 && c <= 10 && r >= 2 ? -1.0f : 10.0f - 0.37f * static_cast<float>(c % 7));
  start(std::vector<float>(20, 100.0f), std::vector<float>(4, 100.0f), depths,
        "HYDRO_TIMESTEP 2 sec\nSIMULATION_DURATION 10 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\n"
        "USE_WALL_FRICTION OFF\n");
  const std::vector<float> eta0 = g_flow.eta.data() ? std::vector<float>(g_flow.eta.begin(), g_flow.eta.end())
                                                    : std::vector<float>{};
  float qmax = 0.0f;
  steps(600, [&] {
    for (int i = 1; i <= g_geo.ncells; ++i)
      qmax = std::max({qmax, std::fabs(g_exp.qx(i)), std::fabs(g_exp.qy(i))});
  });
  EXPECT_LT(qmax, 1e-6f);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    EXPECT_NEAR(g_flow.eta(i), eta0[static_cast<size_t>(i - 1)], 1e-6f) << i;
    EXPECT_GE(g_flow.eta(i) - g_geo.zb(i), 0.1f * g_exp.hdryexp) << i;
  }
  EXPECT_EQ(g_flow.iwet(id(9, 3)), 0);
  EXPECT_EQ(EXP_FILM_VOLUME(), 0.0);
}

// Gravest seiche of a closed 10 km basin 10 m deep: period 2 L / sqrt(g h).
TEST_F(ExpKernels, SeichePeriodVolumeAndThreadCountIndependence) {
  const std::string cards =
      "HYDRO_TIMESTEP 2 sec\nSIMULATION_DURATION 10 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\n"
      "USE_WALL_FRICTION OFF\nADVECTION_SCHEME NONE\n";
  const float L = 10000.0f;
  auto seiche = [&](float x) { return 0.05f * std::cos(3.14159265f * x / L); };

  // Bitwise equal fields for one and four threads.
  // (A solver code whose results depend on the team keeps the step's team from being shrunk to
  // the free processors, so the four threads really run.)
  std::vector<std::vector<float>> fields;
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    start_uniform(100, 3, 100.0f, 10.0f, cards);
    const int isolv = g_solv.isolv;
    g_solv.isolv = 1;
    ASSERT_FALSE(team_independent_solver(g_solv.isolv));
    set_level(seiche);
    steps(150);
    g_solv.isolv = isolv;
    std::vector<float> f(g_flow.eta.begin(), g_flow.eta.end());
    f.insert(f.end(), g_exp.qx.begin(), g_exp.qx.end());
    f.insert(f.end(), g_exp.qy.begin(), g_exp.qy.end());
    fields.push_back(f);
  }
  ASSERT_EQ(fields[0].size(), fields[1].size());
  EXPECT_EQ(std::memcmp(fields[0].data(), fields[1].data(), fields[0].size() * sizeof(float)), 0);

  omp_set_num_threads(saved_threads);
  start_uniform(100, 3, 100.0f, 10.0f, cards);
  set_level(seiche);
  const double v0 = volume();
  const int probe = id(1, 2);
  std::vector<double> down;  // times of downward zero crossings at the west end
  float last = g_flow.eta(probe);
  double t = 0.0;
  double vdev = 0.0;
  steps(2300, [&] {
    t += 2.0;
    const float now = g_flow.eta(probe);
    if (last > 0.0f && now <= 0.0f) down.push_back(t - 2.0 * now / (now - last));
    last = now;
    vdev = std::max(vdev, std::fabs(volume() - v0) / v0);
  });
  ASSERT_GE(down.size(), 2u);
  const double period = down[1] - down[0];
  const double want = 2.0 * L / std::sqrt(9.81 * 10.0);
  EXPECT_NEAR(want, 2019.3, 0.1);
  EXPECT_NEAR(period / want, 1.0, 0.01) << "period " << period;
  EXPECT_LT(vdev, 1e-6);
  std::cout << "Seiche: period " << period << " s (" << want << "), largest volume change " << vdev << "\n";
}

// Dam breaks in a closed flat channel 200 m long, 3 cells wide, cells of 0.5 m, dam at 100 m.
struct DamBreak {
  static std::string cards() {
    return "HYDRO_TIMESTEP 0.02 sec\nSIMULATION_DURATION 1 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\n"
           "USE_WALL_FRICTION OFF\n";
  }
};

TEST_F(ExpKernels, DamBreakOnAWetBedMatchesStoker) {
  start_uniform(400, 3, 0.5f, 1.0f, DamBreak::cards());
  set_level([](float x) { return x < 100.0f ? 0.0f : -0.9f; });
  const double v0 = volume();
  steps(500);
  const std::vector<Point> p = profile(2);
  write_csv("explicit_dambreak_wet_profile.csv", p);
  EXPECT_NEAR(g_time.timesec8, 10.0, 1e-6);
  // Intermediate state between the rarefaction tail (+3.50 m) and the bore (+31.05 m).
  double sum = 0.0;
  int n = 0;
  for (const Point& q : p)
    if (q.x - 100.0 > 8.0 && q.x - 100.0 < 26.0) {
      sum += q.h;
      ++n;
    }
  const double hm = sum / n;
  EXPECT_NEAR(hm / 0.3962, 1.0, 0.03) << "h_m " << hm;
  // The bore: the last point above the mean of h_m and the downstream depth.
  double bore = 0.0;
  for (const Point& q : p)
    if (q.h > 0.5 * (0.3962 + 0.1)) bore = q.x - 100.0;
  EXPECT_NEAR(bore, 31.05, 2.0);
  // The rarefaction: undisturbed upstream of its head, below the upstream depth past it.
  for (const Point& q : p) {
    if (q.x - 100.0 < -36.0) { EXPECT_NEAR(q.h, 1.0, 5e-3) << q.x; }
    if (q.x - 100.0 > -29.0 && q.x - 100.0 < 3.5) { EXPECT_LT(q.h, 0.995) << q.x; }
  }
  EXPECT_NEAR(volume() / v0, 1.0, 1e-6);
  std::cout << "Stoker: h_m " << hm << " (0.3962), bore at " << bore << " m (31.05)\n";
}

TEST_F(ExpKernels, DamBreakOnADryBedMatchesRitter) {
  start_uniform(400, 3, 0.5f, 1.0f, DamBreak::cards());
  const float film = 0.1f * g_exp.hdryexp;
  set_level([&](float x) { return x < 100.0f ? 0.0f : -1.0f + film; });
  const double v0 = volume();
  const double f0 = EXP_FILM_VOLUME();
  bool below = false;
  steps(500, [&] {
    for (int i = 1; i <= g_geo.ncells; ++i)
      if (g_flow.eta(i) < g_geo.zb(i)) below = true;
  });
  const std::vector<Point> p = profile(2);
  write_csv("explicit_dambreak_dry_profile.csv", p);
  EXPECT_FALSE(below);
  const double g = 9.81, h0 = 1.0, t = 10.0, c0 = std::sqrt(g * h0);
  auto ritter = [&](double x) {
    const double s = 2.0 * c0 - x / t;
    return x < -c0 * t ? h0 : (x > 2.0 * c0 * t ? 0.0 : s * s / (9.0 * g));
  };
  EXPECT_NEAR(ritter(-20.0), 0.7736, 1e-3);
  EXPECT_NEAR(ritter(20.0), 0.2059, 1e-3);
  EXPECT_NEAR(ritter(40.0), 0.0581, 1e-3);
  // Depth at the dam: 4/9 h0.
  double hdam = 0.0;
  for (const Point& q : p)
    if (std::fabs(q.x - 100.0) < 0.5) hdam += 0.5 * q.h;
  EXPECT_NEAR(hdam / (4.0 / 9.0), 1.0, 0.03) << "depth at the dam " << hdam;
  // The front: the first cell (from downstream) deeper than 2 hdryexp, against the place where
  // the analytic depth falls to 2 hdryexp; and the water's edge (deeper than 1 cm) against the
  // analytic front 2 c0 t.
  auto front_of = [&](double depth) {
    double f = -1e9;
    for (const Point& q : p)
      if (q.h > depth) f = std::max(f, q.x - 100.0);
    return f;
  };
  const double front = front_of(2.0 * g_exp.hdryexp);
  const double front_want = (2.0 * c0 - std::sqrt(9.0 * g * 2.0 * g_exp.hdryexp)) * t;
  EXPECT_NEAR(front, front_want, 2.0) << "front " << front;
  // A cell gives water only when deeper than hdryexp, so the thin tip of the wave (0.058 m at
  // +40 m, 0.02 m at +50 m) advances as a step of about 2 hdryexp: the edge stands at 0.55 of the
  // analytic front with hdryexp 0.05 m (0.75 with 0.005 m).
  const double edge = front_of(0.01);
  EXPECT_GE(edge, 0.5 * 2.0 * c0 * t) << "edge " << edge;
  EXPECT_LE(edge, 2.0 * c0 * t + 2.0) << "edge " << edge;
  // L1 error of the profile between the rarefaction head and the front.
  double err = 0.0, len = 0.0;
  for (const Point& q : p) {
    const double x = q.x - 100.0;
    if (x < -31.32 || x > front) continue;
    err += std::fabs(q.h - ritter(x)) * 0.5;
    len += 0.5;
  }
  const double l1 = err / len / h0;
  EXPECT_LT(l1, 0.05) << "L1 error " << l1;
  // The volume changes only by the water the film adds.
  const double added = EXP_FILM_VOLUME() - f0;
  EXPECT_NEAR(volume() - v0, added, 1e-6 * v0);
  EXPECT_LT(added, 1e-3 * v0);
  std::cout << "Ritter: depth at the dam " << hdam << " (0.4444), front " << front
            << " m (" << front_want << "), edge " << edge << " m (62.64), L1 error " << l1 << " of h0, film added " << added << " m3 of " << v0
            << " m3\n";
}

TEST_F(ExpKernels, FluxStringsFillTheBasin) {
  // 10 x 6 cells of 20 m, 5 m deep; 100 m3/s through five cells of the south edge and 100 m3/s
  // through five cells of the north edge.
  start_uniform(10, 6, 20.0f, 5.0f,
                "RAMP_DURATION 0.1 hrs\n" +
                    flux_block(1) + flux_block(2),
                {{3, 4, 5, 6, 7}, {53, 54, 55, 56, 57}});
  const double v0 = volume();
  double want = 0.0;
  bool signs = true;
  steps(600, [&] {
    want += 200.0 * g_time.ramp * 1.0;
    const int d = g_exp.fluxdir[1].cells(1);
    if (g_time.ramp > 0.0f && !(g_exp.qy(d) < 0.0f && g_exp.qy(3) > 0.0f)) signs = false;
  });
  EXPECT_TRUE(signs);
  EXPECT_FLOAT_EQ(g_exp.qy(3), 1.0f);
  EXPECT_NEAR(volume() - v0, want, 1e-5 * v0) << want;
  EXPECT_GT(want, 0.65 * 200.0 * 600.0);
}

// A river onto a dry bed: strings on the south and on the north edge fill their dry cells alike.
TEST_F(ExpKernels, FluxStringsRunOntoADryBedOnEveryEdge) {
  start_uniform(10, 6, 20.0f, -0.5f, "RAMP_DURATION 0 hrs\n" + flux_block(1, "5") + flux_block(2, "5"),
                {{3, 4, 5, 6, 7}, {53, 54, 55, 56, 57}});
  ASSERT_NEAR(g_flow.eta(3) - g_geo.zb(3), 0.9f * g_exp.hdryexp, 1e-6f);  // dry
  const double v0 = volume();
  steps(200);
  EXPECT_GT(g_flow.eta(5) - g_geo.zb(5), g_exp.hdryexp);
  EXPECT_GT(g_flow.eta(55) - g_geo.zb(55), g_exp.hdryexp);
  EXPECT_NEAR(g_flow.eta(5), g_flow.eta(55), 1e-4f);
  // All the water that came in is there, besides what the film added.
  EXPECT_NEAR(volume() - v0 - EXP_FILM_VOLUME(), 2.0 * 5.0 * 200.0, 1e-3 * 2000.0);
}

// Atmospheric pressure 1000 Pa higher over the east half of a closed basin pushes its level down
// by dp / (rho g); a uniform pressure moves nothing.
TEST_F(ExpKernels, InverseBarometer) {
  const std::string cards =
      "HYDRO_TIMESTEP 2 sec\nSIMULATION_DURATION 10 hrs\nMANNINGS_N_CONSTANT 0.04\n";
  start_uniform(20, 3, 100.0f, 10.0f, cards);
  for (int i = 1; i <= g_geo.ncellsD; ++i) g_met.pressatm(i) = 101325.0f + 500.0f;
  steps(50);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    EXPECT_EQ(g_exp.qx(i), 0.0f);
    EXPECT_EQ(g_exp.qy(i), 0.0f);
    EXPECT_EQ(g_flow.eta(i), 0.0f);
  }

  start_uniform(20, 3, 100.0f, 10.0f, cards);
  for (int i = 1; i <= g_geo.ncellsD; ++i)
    g_met.pressatm(i) = 101325.0f + (g_geo.x(i) > 1000.0f ? 1000.0f : 0.0f);
  // Mean over the second hour of the level difference between the two halves.
  double diff = 0.0;
  int k = 0;
  steps(3600, [&] {
    if (g_time.timesec8 <= 3600.0) return;
    double w = 0.0, e = 0.0;
    for (int c = 1; c <= 20; ++c) {
      if (c <= 10) w += g_flow.eta(id(c, 2));
      else e += g_flow.eta(id(c, 2));
    }
    diff += (w - e) / 10.0;
    ++k;
  });
  const double want = 1000.0 / (g_flow.rhow * g_flow.grav);
  EXPECT_NEAR(want, 0.0995, 3e-4);
  EXPECT_NEAR(diff / k / want, 1.0, 0.05) << diff / k;
}

// Everything the Cartesian step does at once, bit for bit on any thread count: advection and
// mixing on, bottom friction, a shoal that dries and floods, a river through a flux string on
// the west edge and a tide on the east edge, from a tilted level.
// 24 x 9 cells of 20 x 15 m sloping from 3 m to 1.8 m deep with a shoal 2 cm deep, a river of
// 20 m3/s through five cells of the west edge and a tide on the east edge, started from a tilted
// level with the shoal on its film.
void ExpKernels::start_full_case() {
  std::vector<float> depths;
  for (int r = 1; r <= 9; ++r)
    for (int c = 1; c <= 24; ++c)
      depths.push_back(c >= 10 && c <= 13 && r >= 3 && r <= 6 ? 0.02f : 3.0f - 0.05f * static_cast<float>(c));
  std::vector<int> west, east;
  for (int r = 3; r <= 7; ++r) west.push_back(1 + (r - 1) * 24);
  for (int r = 1; r <= 9; ++r) east.push_back(24 + (r - 1) * 24);
  const std::string cards = "HYDRO_TIMESTEP 0.5 sec\nSIMULATION_DURATION 1 hrs\nRAMP_DURATION 0.01 hrs\n" +
                            flux_block(1, "20") + tide_block(2);
  start(std::vector<float>(24, 20.0f), std::vector<float>(9, 15.0f), depths, cards, {west, east});
  for (int i = 1; i <= g_geo.ncells; ++i)
    g_flow.eta(i) = std::max(0.1f - 0.0005f * g_geo.x(i), g_geo.zb(i) + 0.1f * g_exp.hdryexp);
  UPDATEDUMMYCELLS(g_flow.eta);
  g_exp.etanew = g_flow.eta;
}

TEST_F(ExpKernels, FullStepIsBitIdenticalOnAnyThreadCount) {
  std::vector<std::vector<float>> fields;
  for (int threads : {1, 3, 8}) {
    omp_set_num_threads(threads);
    start_full_case();
    ASSERT_TRUE(g_exp.expadv && g_exp.exptermon);
    const int isolv = g_solv.isolv;
    g_solv.isolv = 1;  // keeps the step's team from being shrunk to the free processors
    int dried = 0;
    steps(400, [&] { dried += g_flow.iwet(id(11, 4)) == 0 ? 1 : 0; });
    g_solv.isolv = isolv;
    EXPECT_GT(dried, 0);
    EXPECT_LT(dried, 400);
    std::vector<float> f(g_flow.eta.begin(), g_flow.eta.end());
    for (const Array1<float>* a : {&g_exp.qx, &g_exp.qy, &g_flow.u, &g_flow.v, &g_exp.uface, &g_exp.vface})
      f.insert(f.end(), a->begin(), a->end());
    for (int i = 1; i <= g_geo.ncells; ++i) f.push_back(static_cast<float>(g_flow.iwet(i)));
    f.push_back(static_cast<float>(EXP_FILM_VOLUME()));
    fields.push_back(f);
  }
  omp_set_num_threads(saved_threads);
  for (size_t k = 1; k < fields.size(); ++k) {
    ASSERT_EQ(fields[0].size(), fields[k].size());
    EXPECT_EQ(std::memcmp(fields[0].data(), fields[k].data(), fields[0].size() * sizeof(float)), 0) << k;
  }
}

// The step's fused pass over faces and cells gives the bits of momentum, wetting and drying and
// continuity run one after the other, at states with the shoal dry and flooded.
TEST_F(ExpKernels, FusedFaceAndLevelUpdateEqualsTheKernelsInTurn) {
  omp_set_num_threads(4);
  start_full_case();
  for (int stage = 0; stage < 3; ++stage) {
    steps(stage == 0 ? 3 : 150);
    const EXP_DEF e0 = g_exp;
    const FLOW_DEF f0 = g_flow;
    UPDATE_MOMENTUM();
    UPDATE_WETDRY();
    UPDATE_WSE();
    const EXP_DEF apart = g_exp;
    const FLOW_DEF fapart = g_flow;
    g_exp = e0;
    g_flow = f0;
    UPDATE_MOMENTUM_WETDRY_WSE();
    auto same = [](const auto& a, const auto& b) {
      return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(*a.data())) == 0;
    };
    EXPECT_TRUE(same(g_exp.qx, apart.qx)) << stage;
    EXPECT_TRUE(same(g_exp.qy, apart.qy)) << stage;
    EXPECT_TRUE(same(g_exp.etanew, apart.etanew)) << stage;
    EXPECT_TRUE(same(g_exp.filmvol, apart.filmvol)) << stage;
    EXPECT_TRUE(same(g_flow.iwet, fapart.iwet)) << stage;
    for (Array1<float> EXP_DEF::*m : {&EXP_DEF::momxx, &EXP_DEF::momyy, &EXP_DEF::momxy, &EXP_DEF::momyx})
      EXPECT_TRUE(same(g_exp.*m, apart.*m)) << stage;
    g_exp = e0;
    g_flow = f0;
  }
}

}  // namespace
