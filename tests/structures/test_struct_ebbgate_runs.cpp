// An ebb gate between a river-fed polder and a shallow flat that fills to the polder's level, so that
// the gate stands at the crossing of its two levels for hours: 40 x 6 cells of 20 m, the polder in
// columns 0-9 (bed -1 m), the gate in column 10 (sill 0, opening 1 m, coefficient 0.6, open on ebb
// only), the flat in columns 11-39 (bed +1 m), its east edge held at +1.1 m (0.1 m of water), a river
// of 0.5 m3/s on the west edge, 600 s steps, 6 h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../geospatial/gmsh_mesh.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "flow/flow_imp_private.h"
#include "flow/flow_step_fixture.h"
#include "geospatial/geo.h"
#include "structures/struct_water.h"
#include "structures/structures.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

constexpr int kNx = 40, kNy = 6, kGate = 10;
constexpr float kDx = 20.0f, kRiver = 0.5f, kEdge = 1.1f, kFlatBed = 1.0f;
constexpr int kStep = 600;

// The cards every run here shares: the grid file, a water balance, 100 h at kStep, Manning 0.025.
std::string run_cards(const std::string& grid) {
  return "GRID_FILE \"" + grid + "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
         "SIMULATION_DURATION 100 hrs\nRAMP_DURATION 0 hrs\nHYDRO_TIMESTEP " + std::to_string(kStep) + " sec\n"
         "MANNINGS_N_CONSTANT 0.025\n";
}

// The ebb gate's block: a one-cell column of the given cells (count first), sill at the datum, 1 m
// opening, C 0.6 both ways, the sea to the east.
std::string gate_cards(const std::string& cells) {
  return "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS " + cells +
         "\n  ORIENTATION_SEA EAST\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
         "  FLOW_COEFFICIENT_FROM_SEA 0.6\n  OPENING_HEIGHT 1\n  BOTTOM_ELEVATION 0\n  METHOD 1\n"
         "  SCHED_OPERATION_TYPE EBB\nTIDEGATE_STRUCT_END\n";
}

// Full-grid id of column i, row j (0-based).
int id(int i, int j) { return j * kNx + i + 1; }

std::string sci(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.3g", v);
  return s;
}

float g_polder0 = 1.15f;  // the polder's starting level, m
float start_level(float x, float) { return x < (kGate + 1) * kDx ? g_polder0 : kEdge; }

// What the run gives at the end of each step.
struct Trace {
  std::vector<double> time;      // model time, s
  std::vector<float> dt, resp;   // the step's length, s, and its pressure residual at its end
  std::vector<float> q;          // the gate's discharge, m3/s
  std::vector<float> polder, flat;  // the levels of the middle rows beside the gate, m
  double gained = 0.0, entered = 0.0;  // the water the model gained and that entered over its edges, m3
};

struct EbbGateRun : tqrtest::StructRecordsKept {
  Trace run() {
    std::vector<float> d;
    for (int j = 0; j < kNy; ++j)
      for (int i = 0; i < kNx; ++i) d.push_back(i <= kGate ? 1.0f : -kFlatBed);
    dir.write("case_grid.cart",
              tqrtest::cart_grid_text(std::vector<float>(kNx, kDx), std::vector<float>(kNy, kDx), d));
    std::string cells = std::to_string(kNy), west = "1\n" + std::to_string(kNy) + "\n", east = west;
    for (int j = 0; j < kNy; ++j) {
      cells += " " + std::to_string(id(kGate, j));
      west += std::to_string(id(0, j)) + " ";
      east += std::to_string(id(kNx - 1, j)) + " ";
    }
    dir.write("west.bid", west + "\n");
    dir.write("east.bid", east + "\n");
    const std::string log = start_run(
        "case.tqcards",
        run_cards("case_grid.cart") +
        "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  FLUX_BEGIN\n    FLUX_VALUE 0.5 m^3/s/boundary\n  FLUX_END\n"
        "BOUNDARY_END\n"
        "BOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 1.1\n  WSE_END\nBOUNDARY_END\n"
            + gate_cards(cells),
        start_level);
    EXPECT_EQ(g_struct.ntg, 1) << log;
    Trace t;
    const double w0 = tqrtest::held_water();
    const GEO_DEF& g = g_geo;
    auto level = [&](int i) {
      float s = 0.0f;
      for (int j = 2; j <= 3; ++j) s += g_flow.p(g.full2cell(id(i, j))) / g_flow.grav;
      return 0.5f * s;
    };
    tqrtest::run_hours(6.0, [&] {
      const FLOW_DEF& f = g_flow;
      for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k)
          if (g.cell2cell(k, i) > g.ncells) t.entered -= static_cast<double>(f.flux(k, i)) * g_time.dtime;
      t.time.push_back(g_time.timesec8);
      t.dt.push_back(g_time.dtime);
      t.resp.push_back(f.resp());
      t.q.push_back(g_struct.qtottg(1));
      t.polder.push_back(level(kGate - 1));
      t.flat.push_back(level(kGate + 1));
    });
    t.gained = tqrtest::held_water() - w0;
    return t;
  }
};

// Whether the polder starts above the flat (the gate drains it down to the crossing) or just below
// the flat's settled level (the river brings it to the crossing), the gate settles there: from the
// third hour on it passes the river's 0.5 m3/s within 2 % at every step, the levels beside it lie
// within a millimetre of each other, every step converges (pressure residual under a tenth of the
// 1e-4 target) and no step is cut. The flat beside the gate stands above its held edge by the
// friction drop of 0.5 m3/s spread over its 120 m width and 560-580 m length at 0.10-0.11 m of
// water (Manning, n 0.025): 9.2-13.6 mm. The water gained is the water that entered. Before, the
// gate's discharge swung about the crossing and never settled: from the third hour on it ended its
// steps at 0 and at up to 1.2 m3/s in turn, the levels beside it up to 2.3 cm apart, the steps
// ended with pressure residuals of 4e-5, and 36 steps, half the run, were cut to 300 s.
TEST_F(EbbGateRun, GateSettlesAtTheCrossingOfItsLevels) {
  const struct {
    const char* name;
    float polder0;
  } cases[] = {{"polder above the flat", 1.15f}, {"polder just below the settled level", 1.11f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_polder0 = c.polder0;
    const Trace t = run();
    ASSERT_FALSE(t.time.empty());
    EXPECT_GE(t.time.back(), 6.0 * 3600.0 - 1.0);
    int cut = 0;
    for (float dt : t.dt) cut += dt < 0.99f * kStep;
    EXPECT_EQ(cut, 0);
    float qlo = 1e9f, qhi = -1e9f, gap = 0.0f, resp = 0.0f, rise = 0.0f;
    size_t settled = 0;
    for (size_t n = 0; n < t.time.size(); ++n) {
      if (t.time[n] > 3600.0) resp = std::max(resp, t.resp[n]);
      if (t.time[n] <= 3.0 * 3600.0) continue;
      ++settled;
      qlo = std::min(qlo, t.q[n]), qhi = std::max(qhi, t.q[n]);
      gap = std::max(gap, std::fabs(t.polder[n] - t.flat[n]));
      rise = t.flat[n] - kEdge;
    }
    ASSERT_GE(settled, 18u);
    EXPECT_GE(qlo, 0.98f * kRiver);
    EXPECT_LE(qhi, 1.02f * kRiver);
    EXPECT_LT(gap, 1e-3f);
    EXPECT_LT(resp, 1e-5f);
    EXPECT_GT(rise, 0.0092f);
    EXPECT_LT(rise, 0.0136f);
    // The river's 10,800 m3 less what left over the held edge; kept to the residual of the steps.
    EXPECT_NEAR(t.gained, t.entered, 1e-4 * kRiver * 6.0 * 3600.0);
    // At most the polder's fall to the flat's edge level left, at most the river's water stayed.
    EXPECT_GT(t.entered, -(c.polder0 - kEdge) * (kGate + 1) * kNy * kDx * kDx);
    EXPECT_LT(t.entered, kRiver * 6.0 * 3600.0);
    RecordProperty(std::string(c.name) + ": discharge_range_m3_s", std::to_string(qlo) + " " + std::to_string(qhi));
    RecordProperty(std::string(c.name) + ": cut_steps", std::to_string(cut));
    RecordProperty(std::string(c.name) + ": level_gap_m", std::to_string(gap));
    RecordProperty(std::string(c.name) + ": flat_rise_m", std::to_string(rise));
    RecordProperty(std::string(c.name) + ": largest_residual", sci(resp));
    RecordProperty(std::string(c.name) + ": water_entered_m3", sci(t.entered));
    RecordProperty(std::string(c.name) + ": water_gained_less_entered_m3", sci(t.gained - t.entered));
  }
}

// The same gate on a gmsh channel whose sea edge lies below the flat at low water: 600 x 200 m of
// 20 m triangles, the polder west of x = 300 m (bed -1 m, start +1.2 m), a gate column of one
// element to x = 320 m, the flat east of it (bed +1 m, start +1.35 m), a river of 1 m3/s on the
// west node string, on the east one a tide from low water, 1.05 - 0.3 cos(2 pi t / 12.42 h): under
// the flat's bed until 2.8 h, then over it. 600 s steps, 4 h.
constexpr float kMeshLen = 600.0f, kMeshWid = 200.0f, kMeshGate0 = 300.0f, kMeshCell = 20.0f;
constexpr float kMeshRiver = 1.0f, kPolderBed = -1.0f, kPolder0 = 1.2f, kFlat0 = 1.35f;
constexpr double kMeshHours = 4.0;

float mesh_start_level(float x, float) { return x < kMeshGate0 ? kPolder0 : kFlat0; }

struct MeshTrace {
  double end = 0.0;
  int cuts = 0;
  float worst_resp = 0.0f;   // the largest pressure residual a step ended with
  float shallowest = 1e9f;   // the least depth a wet cell ended a step with, m
  float qlo = 1e9f, qhi = -1e9f;  // the gate's discharge, m3/s
  double gained = 0.0, entered = 0.0;  // m3, as in Trace
};

struct EbbGateMeshRun : tqrtest::StructRecordsKept {
  MeshTrace run() {
    std::filesystem::remove(dir.path() / "case.tel");  // a telescoping file would be read as the grid
    std::filesystem::create_directories(dir.path() / "gmsh");
    const float x1 = kMeshGate0 + kMeshCell;
    std::ostringstream geo;
    geo << "h = " << kMeshCell << ";\n"
        << "Point(1) = {0, 0, 0, h}; Point(2) = {" << kMeshGate0 << ", 0, 0, h}; Point(3) = {" << x1
        << ", 0, 0, h}; Point(4) = {" << kMeshLen << ", 0, 0, h};\n"
        << "Point(5) = {" << kMeshLen << ", " << kMeshWid << ", 0, h}; Point(6) = {" << x1 << ", " << kMeshWid
        << ", 0, h}; Point(7) = {" << kMeshGate0 << ", " << kMeshWid << ", 0, h}; Point(8) = {0, " << kMeshWid
        << ", 0, h};\n"
        << "Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 5}; Line(5) = {5, 6};\n"
        << "Line(6) = {6, 7}; Line(7) = {7, 8}; Line(8) = {8, 1}; Line(9) = {2, 7}; Line(10) = {3, 6};\n"
        << "Curve Loop(1) = {1, 9, 7, 8}; Plane Surface(1) = {1};\n"
        << "Curve Loop(2) = {2, 10, 6, -9}; Plane Surface(2) = {2};\n"
        << "Curve Loop(3) = {3, 4, 5, -10}; Plane Surface(3) = {3};\n"
        << "Physical Line(1) = {8};\nPhysical Line(2) = {4};\nPhysical Surface(1) = {1, 2, 3};\n";
    const meshgen::Mesh m = meshgen::gmsh_mesh(geo.str(), (dir.path() / "gmsh").string(), [x1](double x, double) {
      return x < x1 - 0.01 ? -kPolderBed : -kFlatBed;
    });
    dir.write("case.2dm", meshgen::to_2dm(m));
    const std::vector<int> col = tqrtest::column_elements(m, kMeshGate0, x1);
    std::string cells = std::to_string(col.size());
    for (int c : col) cells += " " + std::to_string(c);
    std::string tide = "XYS 1 49 \"tide\"\n";
    for (int k = 0; k <= 48; ++k) {
      const double hours = k / 6.0;
      tide += std::to_string(hours) + " " + std::to_string(1.05 - 0.3 * std::cos(2.0 * M_PI * hours / 12.42)) + "\n";
    }
    dir.write("tide.xys", tide);
    const std::string log = start_run(
        "case.tqcards",
        run_cards("case.2dm") +
        "BOUNDARY_BEGIN\n  NODESTRING \"case.2dm\" 1\n  FLUX_BEGIN\n    FLUX_VALUE 1 m^3/s/boundary\n  FLUX_END\n"
        "BOUNDARY_END\n"
        "BOUNDARY_BEGIN\n  NODESTRING \"case.2dm\" 2\n  WSE_BEGIN\n    WSE_CURVE tide.xys\n    TIME_INTERP_ORDER 1\n"
        "  WSE_END\nBOUNDARY_END\n"
            + gate_cards(cells),
        mesh_start_level);
    EXPECT_EQ(g_struct.ntg, 1) << log;
    EXPECT_GT(g_geo.ncellpoly, 0) << log;
    MeshTrace t;
    const double w0 = tqrtest::held_water();
    const GEO_DEF& g = g_geo;
    t.cuts = tqrtest::run_hours(kMeshHours, [&] {
      const FLOW_DEF& f = g_flow;
      for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k)
          if (g.cell2cell(k, i) > g.ncells) t.entered -= static_cast<double>(f.flux(k, i)) * g_time.dtime;
        if (f.iwet(i) == 1) t.shallowest = std::min(t.shallowest, f.p(i) / f.grav - g.zb(i));
      }
      t.end = g_time.timesec8;
      t.worst_resp = std::max(t.worst_resp, f.resp());
      t.qlo = std::min(t.qlo, g_struct.qtottg(1));
      t.qhi = std::max(t.qhi, g_struct.qtottg(1));
    });
    t.gained = tqrtest::held_water() - w0;
    return t;
  }
};

// While the tide lies below the flat's bed (or less than a drying depth over it) the water the gate
// lets out runs over the flat and leaves over its sea edge as over any edge whose lower side lies
// under it: at the critical discharge of its depth there, the forced level not reaching back over
// the edge. The cells along the edge keep the depth that carries it (that of 1 m3/s over 200 m is
// 0.02 m): no wet cell ends a step within 1 cm of its bed. Every step ends with its pressure
// residual under its maximum 1e-3, and at most 10 steps are cut, over the low water and as the
// tide rises over the flat. The gate passes water out only, never more than 10 m3/s. The water
// gained is the water that entered. Measured: 6 cuts, the largest residual 8.9e-5, the shallowest
// wet cell 0.036 m, the gate at 0-3.74 m3/s, 0.09 m3 of the 13,500 m3 that left unaccounted for.
// While the tide stood less than a drying depth over the flat, edge cells fed about the critical
// discharge of their depth once swung across the forced level from one outer iteration to the
// next (the edge passing that discharge above it, its usual flux below): a step ended at 3 h with
// a residual of 2.1e-3.
// Before, the forced level under the edge drew the edge cells down to their beds, they dried and
// wetted again from their neighbours' level, and the outer iterations swung them: steps ended with
// residuals up to 1.1e-2 and 22 were cut; the 1200 x 400 m channel of 12 h, its edge cells swinging
// between 0.4 and 2.9 m within a step, stopped at 6.8 h with its step cut to the least.
TEST_F(EbbGateMeshRun, FlatDrainsOverItsSeaEdgeWhileTheTideIsBelowIt) {
  const MeshTrace t = run();
  EXPECT_GE(t.end, kMeshHours * 3600.0 - 1.0);
  EXPECT_LE(t.cuts, 10);
  EXPECT_LT(t.worst_resp, g_flow.pmaxres);
  EXPECT_GT(t.shallowest, 0.01f);
  EXPECT_GE(t.qlo, 0.0f);
  EXPECT_LT(t.qhi, 10.0f);
  // The river's 14,400 m3 less what left over the sea edge; kept to the residual of the steps.
  const double river = kMeshRiver * kMeshHours * 3600.0;
  EXPECT_NEAR(t.gained, t.entered, 1e-5 * river);
  // At most the river's water stayed; at most the polder's fall to the sill and the flat's water left.
  EXPECT_LT(t.entered, river);
  EXPECT_GT(t.entered, -(kPolder0 * kMeshGate0 + (kFlat0 - kFlatBed) * (kMeshLen - kMeshGate0)) * kMeshWid);
  RecordProperty("cut_steps", std::to_string(t.cuts));
  RecordProperty("discharge_range_m3_s", std::to_string(t.qlo) + " " + std::to_string(t.qhi));
  RecordProperty("largest_residual", sci(t.worst_resp));
  RecordProperty("shallowest_wet_cell_m", std::to_string(t.shallowest));
  RecordProperty("water_entered_m3", sci(t.entered));
  RecordProperty("water_gained_less_entered_m3", sci(t.gained - t.entered));
}

// The open face of a water-level string whose forced level lies less than the drying depth (0.05 m)
// over the edge, for cell levels from 2 cm under the forced level to 4 cm over it: a drop whose
// discharge is the critical one of the cell's head over the higher of the edge (bed 1 m) and the
// forced level, sqrt(g) (2 head / 3)^1.5 per metre, nil once the cell's level is under it, never
// inflow; a millimetre over a forced level above the edge it passes under 1e-4 m3/s per metre. A
// forced level over the drying depth over the edge leaves the face a usual one. Before, the
// head was taken over the edge alone whatever the forced level: a millimetre over a forced level
// 0.034 m above the edge passed 0.011 m3/s per metre and a millimetre under it was no drop, and
// the edge cells of the ebb gate's mesh run swung across the forced level from one outer iteration
// to the next (residual 2e-3 where the tide rose over the flat).
TEST(LevelStringOverfall, DischargeIsOfTheHeadOverTheEdgeOrTheForcedLevel) {
  constexpr float grav = 9.81f, hdry = 0.05f, edge = 1.0f, dn = 20.0f, ds = 1.0f;
  const struct {
    const char* name;
    float forced;  // m
    bool drop;
  } cases[] = {{"forced level under the edge", 0.8f, true},
               {"forced level at the edge", 1.0f, true},
               {"forced level within the drying depth over the edge", 1.034f, true},
               {"forced level just under the drying depth over the edge", 1.049f, true},
               {"forced level just over the drying depth over the edge", 1.051f, false},
               {"forced level over the drying depth", 1.2f, false}};
  const int n = 1, dummy = 2;  // one active cell; the string's dummy beyond it
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int mm = -20; mm <= 40; ++mm) {
      const float level = c.forced + 0.001f * static_cast<float>(mm);
      SCOPED_TRACE("cell level " + std::to_string(level));
      const float pi = grav * level, pj = grav * c.forced;
      float crest = 0.0f;
      const bool drop = face_drop(dummy, n, pi, pj, edge, edge, dn, grav, hdry, crest);
      ASSERT_EQ(drop, c.drop);
      if (!drop) continue;
      const float q = drop_flux(pi, pj, drop_depth(pi, pj, crest, 1.0f / grav), ds, grav);
      const double head = std::max(0.0, static_cast<double>(level) - std::max(edge, c.forced));
      const double hc = 2.0 * head / 3.0, want = std::sqrt(9.81 * hc) * hc * ds;
      EXPECT_NEAR(q, want, 1e-6 + 1e-3 * want);
      EXPECT_GE(q, 0.0f);
      if (c.forced > edge && mm == 1) {
        EXPECT_GT(q, 0.0f);
        EXPECT_LT(q, 1e-4f);
      }
    }
  }
}

}  // namespace
