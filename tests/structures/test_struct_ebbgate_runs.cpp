// An ebb gate between a river-fed polder and a shallow flat that fills to the polder's level, so that
// the gate stands at the crossing of its two levels for hours: 40 x 6 cells of 20 m, the polder in
// columns 0-9 (bed -1 m), the gate in column 10 (sill 0, opening 1 m, coefficient 0.6, open on ebb
// only), the flat in columns 11-39 (bed +1 m), its east edge held at +1.1 m (0.1 m of water), a river
// of 0.5 m3/s on the west edge, 600 s steps, 6 h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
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
        "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nWATER_VOLUME_BALANCE ON\n"
        "SIMULATION_DURATION 100 hrs\nRAMP_DURATION 0 hrs\nHYDRO_TIMESTEP " + std::to_string(kStep) + " sec\n"
        "MANNINGS_N_CONSTANT 0.025\n"
        "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  FLUX_BEGIN\n    FLUX_VALUE 0.5 m^3/s/boundary\n  FLUX_END\n"
        "BOUNDARY_END\n"
        "BOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 1.1\n  WSE_END\nBOUNDARY_END\n"
        "TIDEGATE_STRUCT_BEGIN\n  CELL_IDS " + cells +
        "\n  ORIENTATION_SEA EAST\n  DISTRIBUTION_COEFFICIENT 1\n  FLOW_COEFFICIENT_FROM_BAY 0.6\n"
        "  FLOW_COEFFICIENT_FROM_SEA 0.6\n  OPENING_HEIGHT 1\n  BOTTOM_ELEVATION 0\n  METHOD 1\n"
        "  SCHED_OPERATION_TYPE EBB\nTIDEGATE_STRUCT_END\n",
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

}  // namespace
