// Water through wetting and drying, in-process runs from card files: the water of the model (the
// depth of every wet cell and the water every dry cell keeps) changes exactly by what crossed the
// open boundaries, as the model's own balance prints it; a tidal flat at an open boundary drains
// and refills; a river entering dry cells delivers its discharge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_imp_private.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "solvers/solvers_lib.h"
#include "../geospatial/tel_test_util.h"
#include "structures/structures.h"
#include "support/stored_water.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

// The water of the model, m3: wet cells their depth, dry cells the water they keep.
double water() { return tqrtest::stored_water(); }

int wet_count() {
  int n = 0;
  for (int i = 1; i <= g_geo.ncells; ++i) n += g_flow.iwet(i);
  return n;
}

// nx x ny cells of `size` m, the bed (positive up) of column c from bed(c).
std::string grid(int nx, int ny, float size, float (*bed)(int)) {
  std::vector<float> depths;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) depths.push_back(-bed(i));
  return tqrtest::cart_grid_text(std::vector<float>(static_cast<size_t>(nx), size),
                                 std::vector<float>(static_cast<size_t>(ny), size), depths);
}

// Identity file of one string: the west-edge cells of ny rows of an nx-column grid.
std::string west_string(int nx, int ny) {
  std::string s = "1\n" + std::to_string(ny) + "\n";
  for (int j = 0; j < ny; ++j) s += std::to_string(j * nx + 1) + " ";
  return s + "\n";
}

// Every case runs under both multigrids.
struct Water : tqrtest::BothMultigridsTest {
  std::string start(int nx, int ny, float size, float (*bed)(int), float (*eta0)(float, float),
                    const std::string& cards) {
    dir.write("case_grid.cart", grid(nx, ny, size, bed));
    return start_run("case.tqcards",
                     "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n" +
                         cards,
                     eta0);
  }
};

// The program's own start: level 0 everywhere, with no initial level given (cells whose bed is
// above it keep no water).
constexpr float (*kProgramStart)(float, float) = nullptr;
// A closed basin tilted 0.6 m from west to east, sloshing over the beach.
float level_tilted(float x, float) { return 0.3f - 0.6f * x / 2000.0f; }
float beach_bed(int c) { return -2.0f + 0.15f * static_cast<float>(c); }  // -2.0 .. +0.85 m

struct WaterCase {
  const char* name;
  float (*eta0)(float, float);
  const char* cards;
  int steps;
};

// The beach of 20 x 4 cells of 100 m: driven through its west edge by a harmonic level of 1 m,
// and closed with its water tilted. Cells dry and wet again in both.
TEST_P(Water, DryingAndWettingKeepTheWaterTheBoundariesBring) {
  const WaterCase cases[] = {
      {"harmonic tide over the beach", kProgramStart,
       "HYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION 6 hrs\nBOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n"
       "  HARMONIC_BEGIN\n    HARMONIC 30 1.0 0\n  HARMONIC_END\nBOUNDARY_END\n",
       720},
      {"closed basin sloshing over the beach", level_tilted,
       "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION 2 hrs\nMANNINGS_N_CONSTANT 0.015\n", 720},
  };
  for (const WaterCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("west.bid", west_string(20, 4));
    start(20, 4, 100.0f, beach_bed, c.eta0, c.cards);
    const double w0 = water();
    int wet_min = 1000, wet_max = 0, wetted = 0, dried = 0;
    std::vector<int> before(static_cast<size_t>(g_geo.ncells + 1));
    for (int i = 1; i <= g_geo.ncells; ++i) before[static_cast<size_t>(i)] = g_flow.iwet(i);
    double exchanged = 0.0, worst = 0.0;
    steps(c.steps, [&] {
      const int n = wet_count();
      wet_min = std::min(wet_min, n), wet_max = std::max(wet_max, n);
      for (int i = 1; i <= g_geo.ncells; ++i) {
        int& b = before[static_cast<size_t>(i)];
        if (g_flow.iwet(i) != b) (g_flow.iwet(i) ? wetted : dried)++;
        b = g_flow.iwet(i);
      }
      exchanged = std::max(exchanged, std::fabs(static_cast<double>(g_flow.volbndout)));
      // The stored water against the boundary efflux and the water the drying added, step by step.
      worst = std::max(worst, std::fabs(water() - w0 + g_flow.volbndout - g_flow.volfilm));
    });
    EXPECT_GT(dried, 10);
    EXPECT_GT(wetted, 10);
    EXPECT_LT(wet_min, wet_max);
    // What the model prints: its storage against the efflux, and the storage against the water.
    // The volume exchanged: through the boundary, or what the sloshing moves in the closed basin
    // (taken as a tenth of its water).
    const double scale = std::max(exchanged, 0.1 * w0);
    EXPECT_GT(scale, 1.0e4);
    EXPECT_LT(std::fabs(g_flow.volstore + g_flow.volbndout - g_flow.volfilm), 1.0e-4 * scale);
    // No drying cell gave more water than it held: none was added.
    EXPECT_LE(g_flow.volfilm, 1.0e-9 * w0);
    EXPECT_LT(std::fabs(water() - w0 - g_flow.volstore), 1.0e-4 * scale);
    EXPECT_LT(worst, 1.0e-4 * scale);
  }
}

// A flat of 10 x 4 cells of 100 m, bed 0.5 m below datum, behind a harmonic level of 1 m (period
// 12 h) on its west edge. At low water (6 h and 18 h, the forced level -1 m) the whole flat has
// drained through the boundary and dried; at high water (12 h) it is flooded again.
float flat_bed(int) { return -0.5f; }

TEST_P(Water, TidalFlatDrainsThroughTheBoundaryAndRefills) {
  dir.write("west.bid", west_string(10, 4));
  start(10, 4, 100.0f, flat_bed, kProgramStart,
        "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 19 hrs\nBOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n"
        "  HARMONIC_BEGIN\n    HARMONIC 30 1.0 0\n  HARMONIC_END\nBOUNDARY_END\n");
  const double w0 = water();
  struct Sample {
    int wet = -1;
    float lo = 1e9f, hi = -1e9f;  // levels of the wet cells
  };
  Sample low1, high, low2;
  steps(19 * 60, [&] {
    // The step at or after each sampling time.
    const double h = g_time.timesec8 / 3600.0, dt = g_time.dtime8 / 3600.0;
    auto due = [&](double at) { return h >= at - 1e-6 && h - dt < at - 1e-6; };
    Sample* s = due(6.0) ? &low1 : due(12.0) ? &high : due(18.0) ? &low2 : nullptr;
    if (!s) return;
    s->wet = wet_count();
    for (int i = 1; i <= g_geo.ncells; ++i)
      if (g_flow.iwet(i) == 1) {
        const float eta = g_flow.p(i) / g_flow.grav;
        s->lo = std::min(s->lo, eta), s->hi = std::max(s->hi, eta);
      }
  });
  for (const Sample* s : {&low1, &low2}) {
    // Dry, or within 5 cm of the forced level -1 m (no cell can be: the bed is at -0.5 m).
    EXPECT_EQ(s->wet, 0) << (s == &low1 ? "6 h " : "18 h ") << s->lo << " " << s->hi;
  }
  EXPECT_EQ(high.wet, 40);
  EXPECT_GT(high.lo, 0.8f);
  EXPECT_LT(high.hi, 1.1f);
  // The balance holds through the draining too, and no drying cell gave more than it held (the
  // own multigrid added 1.1e5 m3: the dried flat's rows, with no wet cell, were a singular system
  // whose answer the preconditioner chose, and the flat wetted and dried at every other step).
  EXPECT_LT(std::fabs(water() - w0 + g_flow.volbndout), 1.0e-4 * 4.0e5);
  EXPECT_LE(g_flow.volfilm, 1.0e-9 * 4.0e5);
  // No step cut beyond the sudden start's (the own multigrid cut four times: a velocity
  // component at rest by symmetry started at its rounding, and a ratio to it called the step
  // diverged).
  EXPECT_LE(g_time.ncuts, 1);
}

// The pressure correction's dry rows leave the solve: after the assembly of a step with a dry
// flat beside wet water, each dry row is an identity row (no coefficient, unit diagonal, no
// source, start nil) and no wet row couples to a dry cell, so the solve is the wet cells' system and a dried
// region is no singular block; the dry rows as assembled are kept for their corrections after
// the solve. The kept row of a dry cell beside wet water couples it to its wet neighbours only.
TEST_P(Water, DryRowsLeaveThePressureSolve) {
  dir.write("west.bid", west_string(20, 4));
  start(20, 4, 100.0f, beach_bed, level_tilted, "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION 1 hrs\n");
  steps(30);
  const int n = g_geo.ncells;
  ASSERT_GT(wet_count(), 8);
  ASSERT_LT(wet_count(), n - 8);
  COEFSOURCESINK_PP();
  BOUND_PP();
  PP_DRY_ROWS_OUT();
  const FLOW_WORK& w = g_flow_work;
  const float alpha = g_flow.relaxsolv(1);
  int dry_beside_wet = 0;
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE("cell " + std::to_string(i));
    bool wetnb = false;
    for (int k = 1; k <= g_geo.ncface(i); ++k) {
      const int j = g_geo.cell2cell(k, i);
      wetnb = wetnb || (j <= n && g_flow.iwet(j) == 1);
    }
    for (int k = 1; k <= g_geo.ncface(i); ++k) {
      const int j = g_geo.cell2cell(k, i);
      if (j > n) continue;
      const bool wj = g_flow.iwet(j) == 1;
      if (g_flow.iwet(i) == 0) {
        EXPECT_EQ(g_flow.acoef(k, i), 0.0f);
        if (wetnb) {
          EXPECT_EQ(w.dryrow(k, i) > 0.0f, wj);
        }
      } else if (!wj) {
        EXPECT_EQ(g_flow.acoef(k, i), 0.0f);
      }
    }
    if (g_flow.iwet(i) == 0) {
      EXPECT_EQ(g_flow.sp(i), -alpha);
      EXPECT_EQ(g_flow.pp(i), 0.0f);
      EXPECT_EQ(g_flow.su(i), 0.0f);
      dry_beside_wet += wetnb;
    }
  }
  EXPECT_GE(dry_beside_wet, 4);
}

// The pressure solve of a grid that is mostly dry (a channel of 5 columns of 20 beside land 1 m
// above the datum, its level tilted): the solve reduces the wet rows' residual to the solver's
// target, a thousandth of their own start (the dry rows adding nothing to it).
float land_bed(int c) { return c < 5 ? -2.0f : 1.0f; }

TEST_P(Water, PressureSolveOfAMostlyDryGridStopsOnItsWetRows) {
  dir.write("west.bid", west_string(20, 4));
  start(20, 4, 100.0f, land_bed, level_tilted, "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION 1 hrs\n");
  steps(5);
  const int n = g_geo.ncells;
  ASSERT_EQ(wet_count(), 20);
  ASSERT_EQ(g_flow.relaxsolv(1), 1.0f);
  COEFSOURCESINK_PP();
  BOUND_PP();
  PP_DRY_ROWS_OUT();
  // The normalised residual of the wet rows, root mean square.
  auto wet_residual = [&](const Array1<float>& su) {
    double sq = 0.0;
    for (int i = 1; i <= n; ++i) {
      if (g_flow.iwet(i) == 0) continue;
      double t = 0.0, s = 0.0;
      for (int k = 1; k <= g_geo.ncface(i); ++k) {
        s += g_flow.acoef(k, i);
        t += static_cast<double>(g_flow.acoef(k, i)) * g_flow.pp(g_geo.cell2cell(k, i));
      }
      const double ap = s - g_flow.sp(i);
      const double r = (t + su(i) - ap * g_flow.pp(i)) / ap;
      sq += r * r;
    }
    return std::sqrt(sq / 20.0);
  };
  const Array1<float> su0 = g_flow.su;
  const double start_residual = wet_residual(su0);
  ASSERT_GT(start_residual, 0.0);
  EXPECT_GT(SOLVE(flow_solve_controls(), g_flow.acoef, g_flow.su, g_flow.sp, g_flow.rsp, g_flow.pp, 1, 0.0f, false), 0);
  const double ratio = wet_residual(su0) / start_residual;
  EXPECT_LT(ratio, 1.0e-3);
  EXPECT_GT(ratio, 1.0e-9);
}

// A river of 5 m3/s entering 20 x 3 cells of 100 m whose bed falls from +0.44 m (west) to
// -1.94 m (east) into still water at 0 m held by a level string on the east edge.
float river_bed(int c) { return 0.44f - 0.125f * static_cast<float>(c); }

TEST_P(Water, RiverOntoDryCellsWetsThemAndDeliversItsDischarge) {
  dir.write("west.bid", west_string(20, 3));
  dir.write("east.bid", "1\n3\n20 40 60\n");
  const std::string log = start(20, 3, 100.0f, river_bed, kProgramStart,
        "HYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION 9 hrs\n"
        "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  FLUX_BEGIN\n    FLUX_VALUE 5 m^3/s/boundary\n  FLUX_END\n"
        "BOUNDARY_END\nBOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\n"
        "BOUNDARY_END\n");
  ASSERT_EQ(g_bnd.nqstr, 1) << log;
  // The river's cells start dry: their bed is above the water.
  const int river_cell = 1;
  EXPECT_EQ(g_flow.iwet(river_cell), 0);
  const double w0 = water();
  // Discharge through the faces between columns 10 and 11, and into the model through the string.
  auto mid = [] {
    double q = 0.0;
    for (int j = 0; j < 3; ++j) {
      const int i = j * 20 + 10;
      for (int k = 1; k <= g_geo.ncface(i); ++k)
        if (g_geo.idirface(k, i) == 2) q += g_flow.flux(k, i);
    }
    return q;
  };
  auto inflow = [] {
    const Q_TYPE& r = g_bnd.q_str(1);
    double q = 0.0;
    for (int j = 1; j <= r.nbndcells; ++j) q -= g_flow.flux(r.faces(j), r.cells(j));
    return q;
  };
  // The water west of mid-channel (wet cells their depth, dry cells the water they keep).
  auto upstream = [] {
    double v = 0.0;
    for (int j = 0; j < 3; ++j)
      for (int c = 1; c <= 10; ++c) {
        const int i = j * 20 + c;
        v += g_geo.areap(i) * tqrtest::cell_water(i);
      }
    return v;
  };
  // Means from 3 h to 9 h: the shallow sheet over the slope runs at about the drying depth (its
  // cells wet and dry in turn), and the lake still fills towards the set-up that carries the river
  // to the east boundary (over 3 h to 6 h alone the mid-channel mean is 1.1 % low, 0.3 % from 12 h
  // to 24 h).
  double qmid = 0.0, qin = 0.0, tsum = 0.0, up3 = 0.0;
  const std::string out = steps(1080, [&] {
    const double t = g_time.timesec8, dt = g_time.dtime8;
    if (std::fabs(t - 3.0 * 3600.0) < 0.5 * dt) up3 = upstream();
    if (t > 3.0 * 3600.0 + 1e-6) qmid += mid() * dt, qin += inflow() * dt, tsum += dt;
  });
  EXPECT_EQ(out.find("Problem distributing flow"), std::string::npos);
  EXPECT_EQ(g_flow.iwet(river_cell), 1);
  EXPECT_NEAR(tsum, 6.0 * 3600.0, 1.0);
  // The string delivers its discharge at every step; mid-channel carries it within 1 %, and the
  // reach west of it grows by exactly what came in less what passed.
  EXPECT_NEAR(qin / tsum, 5.0, 1.0e-4 * 5.0);
  EXPECT_NEAR(qmid / tsum, 5.0, 0.01 * 5.0);
  EXPECT_NEAR(qmid + (upstream() - up3), qin, 1.0e-4 * qin);
  // The balance counts the river: the water gained is what came in less what left east, and the
  // little the drying of the sheet's cells added (booked by the balance).
  EXPECT_LT(std::fabs(water() - w0 + g_flow.volbndout - g_flow.volfilm), 1.0e-4 * 5.0 * 9.0 * 3600.0);
  EXPECT_LE(g_flow.volfilm, 1.0e-9 * w0);
  EXPECT_GT(water() - w0, 0.0);
}

// A closed basin of 40 x 20 cells of 25 m: the west half a channel (bed -2.5 m) holding 0.1 m,
// the east half a shelf (bed -1.0 m) holding 0.2 m, an uncontrolled tide gate (sea west, bottom
// -2.5 m) on six cells of the shelf's west column; 75 minutes of 60 s steps (the shelf's edge falls
// under the drying depth after 25 minutes and, a wet cell keeping its flag down to three quarters
// of it, dries later). The shelf drains through the gate and over its edge: no cell ends a step
// below its bed and drying adds no water (before, 161 m3 on the Cartesian grid and 3,995 m3 on the
// telescoping one, whose channel's west fifth is refined to 12.5 m).
float shelf_level(float x, float) { return x > 500.0f ? -0.8f : -2.4f; }

TEST_P(Water, ShelfDrainedByAGateKeepsItsWater) {
  const std::string gate =
      "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS 6 $CELLS\n  DISTRIBUTION_COEFFICIENT 1.0\n  ORIENTATION_SEA WEST\n"
      "  FLOW_COEFFICIENT_FROM_BAY 1.0\n  FLOW_COEFFICIENT_FROM_SEA 1.0\n  OPENING_HEIGHT 2.0\n"
      "  BOTTOM_ELEVATION -2.5\n  METHOD 1\n  SCHED_OPERATION_TYPE UNCONTROLLED\nTIDEGATE_STRUCT_END\n";
  const std::string common = "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1.25 hrs\nWATER_VOLUME_BALANCE ON\n";
  for (const bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "telescoping" : "Cartesian");
    std::string cells, grid;
    if (tel) {
      std::vector<teltest::TelRec> recs = teltest::refined_recs(
          40, 20, 25.0f, 2.5f, [](int ci, int) { return ci < 8; }, teltest::by_rows);
      for (size_t k = 0; k < recs.size(); ++k) {
        teltest::TelRec& r = recs[k];
        r.depth = r.x > 500.0f ? 1.0f : 2.5f;
        if (r.x == 512.5f && r.y > 175.0f && r.y < 325.0f) cells += " " + std::to_string(k + 1);
      }
      dir.write("case.tel", teltest::tel_text(recs));
      grid = "TELESCOPING_FILE \"case.tel\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n";
    } else {
      std::vector<float> depths;
      for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 40; ++i) depths.push_back(i >= 20 ? 1.0f : 2.5f);
      dir.write("case_grid.cart", tqrtest::cart_grid_text(std::vector<float>(40, 25.0f),
                                                          std::vector<float>(20, 25.0f), depths));
      for (int j = 7; j < 13; ++j) cells += " " + std::to_string(j * 40 + 21);
      grid = "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n";
    }
    std::string g = gate;
    g.replace(g.find("$CELLS"), 6, cells.substr(1));
    const std::string log = start_run("case.tqcards", grid + common + g, shelf_level);
    ASSERT_EQ(g_struct.ntg, 1) << log;
    const double w0 = water();
    int wet_min = g_geo.ncells;
    float lowest = 1.0e9f;  // the least depth of a wet cell at the end of a step
    const std::string out = steps(75, [&] {
      wet_min = std::min(wet_min, wet_count());
      for (int i = 1; i <= g_geo.ncells; ++i)
        if (g_flow.iwet(i) == 1) lowest = std::min(lowest, g_flow.p(i) / g_flow.grav - g_geo.zb(i));
    });
    // Cells dried (the shelf's edge), none ended a step below its bed, none was given water.
    EXPECT_LT(wet_min, g_geo.ncells - 6);
    EXPECT_GE(lowest, -1.0e-5f);
    EXPECT_LE(g_flow.volfilm, 1.0e-9 * w0);
    // The closed basin's water: what it holds is what it started with (to 1e-6 of it: 1.5-1.7e-6 were
    // lost before the storage term of the pressure correction took the level changes instead of
    // the weighted levels, whose rounding was the same source at every step in a cell at rest),
    // and the balance line says how much was made, in m3.
    EXPECT_LT(std::fabs(water() - w0), 1.0e-6 * w0);
    EXPECT_NE(out.find("Cumulative Water Percent Mass Error:"), std::string::npos);
    EXPECT_NE(out.find("Water Made:"), std::string::npos);
  }
}

TQR_BOTH_MULTIGRIDS(Water);

}  // namespace
