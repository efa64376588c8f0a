// Flow runs on telescoping grids, started in-process from a card file: results that do not depend
// on the cell numbering, mirror symmetry and a smooth current across refinement joints, the
// seiche period on a refined grid, and a domain that dries completely.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/tel_test_util.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tel_fixture.h"
#include "main/tqr2d.h"
#include "meteorological/met.h"
#include "flow/flow_step_fixture.h"
#include "support/test_support.h"

using namespace tqr;
using teltest::TelRec;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct CellState {
  float eta, u, v, size;
};
// Cell states by centre (x, y), so that runs on differently numbered grids can be compared.
using Field = std::map<std::pair<float, float>, CellState>;

struct TelRun : tqrtest::FlowStepTest {

  // Start-up of a run on the grid, from the level eta0(x, y); returns the console text.
  std::string start(const std::vector<TelRec>& recs, float (*eta0)(float, float), const std::string& cards) {
    dir.write("tel.tel", teltest::tel_text(recs));
    return start_run("tel.tqcards", "TELESCOPING_FILE \"tel.tel\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n" + cards, eta0);
  }
  static Field state() {
    Field m;
    const GEO_DEF& g = g_geo;
    for (int i = 1; i <= g.ncells; ++i) m[{g.x(i), g.y(i)}] = {g_flow.p(i) / g_flow.grav, g_flow.u(i), g_flow.v(i), g.dx(i)};
    return m;
  }
};

std::string cards(const std::string& hours, bool skew) {
  return "HYDRO_TIMESTEP 10 sec\nSIMULATION_DURATION " + hours + " hrs\nSKEWNESS_CORRECTION " +
         (skew ? "ON" : "OFF") + "\n";
}

float mode_8km(float x, float y) { return 0.1f * std::cos(kPi * x / 8000.0f) * std::cos(kPi * y / 8000.0f); }

// 16 x 16 cells of 500 m, the half x > 4000 m refined to 250 m, 10 m deep: one hour of the (1, 1)
// mode on the grid written coarse cells first and fine cells first (so that fine cells own the
// joint faces on one numbering and coarse cells on the other) gives the same levels.
TEST_F(TelRun, LevelsDoNotDependOnTheCellNumbering) {
  auto east = [](int ci, int) { return ci >= 8; };
  for (bool skew : {true, false}) {
    SCOPED_TRACE(skew ? "skewness correction on" : "skewness correction off");
    start(teltest::refined_recs(16, 16, 500, 10, east, teltest::coarse_first), mode_8km, cards("1", skew));
    ASSERT_EQ(g_geo.ncells, 128 + 512);
    ASSERT_EQ(g_flow.skewcor, skew);
    steps(360);
    const Field a = state();
    start(teltest::refined_recs(16, 16, 500, 10, east, teltest::fine_first), mode_8km, cards("1", skew));
    steps(360);
    const Field b = state();
    float amplitude = 0.0f;
    for (const auto& [centre, s] : a) {
      ASSERT_NEAR(s.eta, b.at(centre).eta, 1.0e-6f) << centre.first << " " << centre.second;
      amplitude = std::max(amplitude, std::fabs(s.eta));
    }
    EXPECT_GT(amplitude, 0.02f);  // the mode is still there to compare
  }
}

float mode_5km(float x, float y) { return 0.1f * std::cos(kPi * x / 5000.0f) * std::cos(kPi * y / 5000.0f); }

// Odd-even part of a sequence of values along a line of cells: the largest third difference of
// four neighbours over 8 (a sawtooth of amplitude s gives s; a smooth profile almost nothing).
float sawtooth(const std::vector<float>& s) {
  float m = 0.0f;
  for (size_t j = 0; j + 3 < s.size(); ++j)
    m = std::max(m, std::fabs(s[j] - 3.0f * s[j + 1] + 3.0f * s[j + 2] - s[j + 3]) / 8.0f);
  return m;
}

struct ModeRun {
  float peak = 0.0f;       // largest current speed component anywhere, any time
  float saw = 0.0f;        // largest odd-even part of u or v along the joint, any time
  float asymmetry = 0.0f;  // largest level difference of mirror cells (x, y) and (y, x)
};

// One hour of the (1, 1) mode in a 5 km square basin of 500 m cells, 10 m deep, whose centre
// 2 km block is refined 2:1 (fine cells from 1500 to 3500 m).
ModeRun run_mode(TelRun& t, bool skew) {
  auto centre = [](int ci, int cj) { return ci >= 3 && ci <= 6 && cj >= 3 && cj <= 6; };
  t.start(teltest::refined_recs(10, 10, 500, 10, centre, teltest::by_rows), mode_5km, cards("1", skew));
  ModeRun r;
  TelRun::steps(360, [&] {
    const Field s = TelRun::state();
    for (const auto& [c, v] : s) {
      r.peak = std::max({r.peak, std::fabs(v.u), std::fabs(v.v)});
      r.asymmetry = std::max(r.asymmetry, std::fabs(v.eta - s.at({c.second, c.first}).eta));
    }
    // The fine cells along the four sides of the block, in order along each side.
    for (float line : {1625.0f, 3375.0f}) {
      std::vector<float> ux, vx, uy, vy;
      for (const auto& [c, v] : s) {
        if (c.first == line && c.second > 1500.0f && c.second < 3500.0f) ux.push_back(v.u), vx.push_back(v.v);
        if (c.second == line && c.first > 1500.0f && c.first < 3500.0f) uy.push_back(v.u), vy.push_back(v.v);
      }
      for (const auto* v : {&ux, &vx, &uy, &vy}) r.saw = std::max(r.saw, sawtooth(*v));
    }
  });
  return r;
}

// The mode is symmetric under swapping x and y, and so is the grid: mirror cells keep equal
// levels. Along the joint the current stays smooth: no odd-even pattern of more than 1 % of the
// mode's peak current with the skewness correction; without it the joint is only first-order
// accurate and the pattern shows (about 8 %), which the measure must see.
TEST_F(TelRun, RefinedBlockKeepsTheModesSymmetryAndASmoothCurrentAlongTheJoint) {
  const ModeRun on = run_mode(*this, true);
  // Peak current of the mode: a g / (c sqrt 2) = 0.07 m/s, less the decay of the time stepping.
  EXPECT_GT(on.peak, 0.05f);
  EXPECT_LT(on.peak, 0.075f);
  EXPECT_LT(on.asymmetry, 1.0e-6f);
  EXPECT_LT(on.saw, 0.01f * on.peak);
  const ModeRun off = run_mode(*this, false);
  EXPECT_LT(off.asymmetry, 1.0e-6f);
  EXPECT_GT(off.saw, 0.03f * off.peak);
}

float seiche_10km(float x, float) { return 0.1f * std::cos(kPi * x / 10000.0f); }

struct SeicheRun {
  double period = 0.0;
  Field end;
};

// 7000 s of the first seiche mode along a 10 km by 2 km basin of 200 m cells, 10 m deep: kind 0
// uniform, 1 with the middle block 4000..6000 m by 600..1400 m refined to 100 m, 2 all refined.
SeicheRun run_seiche(TelRun& t, int kind, bool skew) {
  auto refine = [kind](int ci, int cj) { return kind == 2 || (kind == 1 && ci >= 20 && ci <= 29 && cj >= 3 && cj <= 6); };
  t.start(teltest::refined_recs(50, 10, 200, 10, refine, teltest::fine_first), seiche_10km, cards("2", skew));
  int west = 1;  // the cell at the origin corner
  for (int i = 1; i <= g_geo.ncells; ++i)
    if (g_geo.x(i) + g_geo.y(i) < g_geo.x(west) + g_geo.y(west)) west = i;
  std::vector<double> up;
  double t0 = 0.0, e0 = g_flow.p(west) / g_flow.grav;
  TelRun::steps(700, [&] {
    const double e = g_flow.p(west) / g_flow.grav, tm = g_time.timesec8;
    if (e0 < 0.0 && e >= 0.0) up.push_back(t0 + (tm - t0) * (-e0) / (e - e0));
    t0 = tm, e0 = e;
  });
  SeicheRun r;
  if (up.size() >= 2) r.period = (up.back() - up.front()) / static_cast<double>(up.size() - 1);
  r.end = TelRun::state();
  return r;
}

// Largest level difference of a refined-grid run from the all-fine run (coarse cells against the
// mean of their four fine cells).
float error_against_fine(const Field& refined, const Field& fine) {
  float e = 0.0f;
  for (const auto& [c, s] : refined) {
    float ref = 0.0f;
    if (s.size < 150.0f) {
      ref = fine.at(c).eta;
    } else {
      for (float dx : {-50.0f, 50.0f})
        for (float dy : {-50.0f, 50.0f}) ref += 0.25f * fine.at({c.first + dx, c.second + dy}).eta;
    }
    e = std::max(e, std::fabs(s.eta - ref));
  }
  return e;
}

// The refined block leaves the seiche period of the uniform grid (2021 s, the shallow-water
// 2019.3 s plus the time stepping's lag) within 0.05 %, and the skewness correction brings the
// run closer to the all-fine run instead of away from it.
TEST_F(TelRun, SeichePeriodOnARefinedGridAndItsErrorAgainstTheFineGrid) {
  const SeicheRun uniform = run_seiche(*this, 0, true);
  ASSERT_NEAR(uniform.period, 2021.0, 0.002 * 2021.0);
  const SeicheRun fine = run_seiche(*this, 2, true);
  const SeicheRun on = run_seiche(*this, 1, true), off = run_seiche(*this, 1, false);
  EXPECT_NEAR(on.period, uniform.period, 0.0005 * uniform.period);
  EXPECT_NEAR(off.period, uniform.period, 0.0005 * uniform.period);
  const float err_on = error_against_fine(on.end, fine.end), err_off = error_against_fine(off.end, fine.end);
  EXPECT_GT(err_on, 0.0f);
  EXPECT_LE(err_on, err_off);
}

// A channel two cells wide and five long, of 100 m cells 30 to 50 cm deep, loses its water to
// evaporation: once every cell is dry the run warns once and goes on stepping. (A channel one cell
// wide is dried whole by the narrow-channel rule at the first step.)
TEST_F(TelRun, ADomainThatDriesCompletelyIsReportedOnce) {
  std::vector<TelRec> recs = teltest::uniform_recs(5, 2, 100, 100);
  for (size_t n = 0; n < recs.size(); ++n) recs[n].depth = 0.25f + 0.05f * static_cast<float>(n % 5 + 1);
  start(recs, [](float, float) { return 0.0f; }, cards("1", true));
  ASSERT_EQ(g_geo.ncells, 10);
  g_met.rainevapon = true;
  g_met.rainrate = 0.0f;
  g_met.evaprate = 7.2f;  // 2 cm per step
  const std::string out = steps(30);
  EXPECT_EQ(NUMBER_WET_CELLS(), 0);
  const std::string warning = "WARNING: No wet cells left in the model domain";
  EXPECT_EQ(tqrtest::count_of(out, warning), 1u) << out;
  const size_t first = out.find("Active Cells=");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(out[first + 13], '0');  // wet at the start
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"Active Cells=0\n", warning, "  The flow steps continue with every cell dry", "Active Cells=0\n"}));
  EXPECT_EQ(tqrtest::count_of(tqrtest::read_file(dir.path() / "TQR_DIAG.txt"), warning), 1u);
}

}  // namespace
