// Water-level boundaries of the explicit step: the level each string kind imposes (table against
// hand formulas), and whole Cartesian runs against known answers (a channel reaching its Manning
// normal depth between a flux string and a level string, the tide in a closed channel).
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <regex>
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
#include "main/tel_fixture.h"
#include "main/tqr2d.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "solvers/solvers.h"
#include "utilities/team.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

using tqrtest::boundary_block;

// Cartesian explicit runs in-process: start_columns, the state set by the test, then steps.
using ExpWse = tqrtest::ExplicitCaseTest;

// Every string kind against its hand formula, at several times and ramps.
TEST_F(ExpWse, EachStringKindImposesItsFormula) {
  // Columns: 1 single constant, 2 single series, 3 harmonic (first tidal string), 4 tidal (second),
  // 5 interior, 6 multiple string of two cells; one row.
  const std::string cards =
      "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\nMODIFY_BC_CONSTANT 0.25\n" +
      boundary_block(1, "  WSE_BEGIN\n    WSE_CONSTANT 1.5\n  WSE_END\n") +
      boundary_block(2, "  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\n") +
      boundary_block(3, "  HARMONIC_BEGIN\n    HARMONIC 30 0.4 20\n    HARMONIC 15 0.2 -40\n  HARMONIC_END\n") +
      boundary_block(4, "  HARMONIC_BEGIN\n    HARMONIC 30 0.3 10\n  HARMONIC_END\n") +
      boundary_block(5, "  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\n");
  start_columns(std::vector<float>(8, 100.0f), 1, {5, 5, 5, 5, 5, 5, 5, 0.05f}, cards, {{1}, {2}, {3}, {4}, {7, 8}});
  BND_DEF& b = g_bnd;
  ASSERT_EQ(b.nhstr, 3);
  ASSERT_EQ(b.nthstr, 2);
  ASSERT_EQ(b.th_str(1).ntc, 2);
  // String 2 a series of three points; string 3 (cells 7 and 8) a series far below the bed of
  // cell 8.
  H_TYPE& s2 = b.h_str(2);
  s2.ntimes = 3;
  s2.times = Array1<float>(3);
  s2.wsecurv = Array1<float>(3);
  s2.times(1) = 0.0f; s2.times(2) = 1.0f; s2.times(3) = 3.0f;
  s2.wsecurv(1) = 0.0f; s2.wsecurv(2) = 1.0f; s2.wsecurv(3) = -1.0f;
  s2.inc = 1;
  H_TYPE& s3 = b.h_str(3);
  s3.ntimes = 2;
  s3.times = Array1<float>(2);
  s3.wsecurv = Array1<float>(2);
  s3.times(1) = 0.0f; s3.times(2) = 10.0f;
  s3.wsecurv(1) = -2.0f; s3.wsecurv(2) = -2.0f;
  s3.inc = 1;
  // The second tidal string made tidal with nodal factors, as the constituent tables would.
  TH_TYPE& t2 = b.th_str(2);
  t2.istidal = true;
  t2.f = Array1<float>(1, 0.9f);
  t2.vu = Array1<float>(1, 0.7f);
  g_time.starthrs = 100.0f;
  const double d2r = 3.14159265358979 / 180.0;
  struct Case {
    float T, ramp;
    double single2;  // hand value of string 2
  };
  // At T = 1 the series time is met exactly: the interval ending there gives 1.0.
  for (const Case& c : {Case{0.5f, 0.0f, 0.0}, Case{0.5f, 0.5f, (0.5 + 0.25) * 0.5}, Case{1.0f, 1.0f, 1.25},
                        Case{2.0f, 1.0f, 0.0 + 0.25}, Case{2.5f, 0.8f, (-0.5 + 0.25) * 0.8}}) {
    g_time.timehrs = c.T;
    g_time.ramp = c.ramp;
    UPDATE_WSE_BC();
    SCOPED_TRACE("T = " + std::to_string(c.T));
    EXPECT_FLOAT_EQ(g_flow.eta(1), 1.5f);  // constant: no ramp, no offset
    EXPECT_NEAR(g_flow.eta(2), c.single2, 1e-5);
    const double harm =
        c.ramp * (0.4 * std::cos(30 * d2r * c.T - 20 * d2r) + 0.2 * std::cos(15 * d2r * c.T + 40 * d2r));
    EXPECT_NEAR(g_flow.eta(3), harm, 1e-5);
    const double tide = c.ramp * 0.9 * 0.3 * std::cos(30 * d2r * (c.T + 100.0) + 0.7 - 10 * d2r);
    EXPECT_NEAR(g_flow.eta(4), tide, 1e-5);
    // Level below the bed: half the drying depth over the bed; cell 7 (5 m deep) takes the level.
    const float L = (-2.0f + 0.25f) * c.ramp;
    EXPECT_FLOAT_EQ(g_flow.eta(7), L);
    if (g_exp.hdryexp > L + 0.05f)
      EXPECT_NEAR(g_flow.eta(8), -0.05 + 0.5 * g_exp.hdryexp, 1e-6);
    else
      EXPECT_FLOAT_EQ(g_flow.eta(8), L);
    for (int i : {1, 2, 3, 4, 7, 8}) EXPECT_EQ(g_flow.eta(i), g_exp.etanew(i)) << i;
  }
  EXPECT_EQ(s2.inc, 2);
}

// A channel 2 km long sloping 1e-4 to the east, 1 m2/s entering through a flux string on its west
// end, the level held on its east end at the normal depth: the depth along the channel is the
// Manning normal depth (q n / sqrt(S))^0.6.
TEST_F(ExpWse, ChannelReachesTheManningNormalDepth) {
  const int cols = 40;
  const double S = 1.0e-4, n = 0.025, q = 1.0;
  const double hn = std::pow(q * n / std::sqrt(S), 0.6);
  std::vector<float> depth;
  for (int c = 1; c <= cols; ++c) depth.push_back(static_cast<float>(1.0 + S * (c - 0.5) * 50.0));
  const double zb_end = -(1.0 + S * (cols - 0.5) * 50.0);
  const std::string cards =
      "HYDRO_TIMESTEP 2 sec\nSIMULATION_DURATION 10 hrs\nRAMP_DURATION 0.5 hrs\nMANNINGS_N_CONSTANT 0.025\n"
      "USE_WALL_FRICTION OFF\nINITIAL_WATER_LEVEL " + std::to_string(zb_end + hn) + "\n" +
      boundary_block(1, "  FLUX_BEGIN\n    FLUX_VALUE 300 m^3/s\n  FLUX_END\n") +
      boundary_block(2, "  WSE_BEGIN\n    WSE_CONSTANT " + std::to_string(zb_end + hn) + "\n  WSE_END\n");
  start_columns(std::vector<float>(cols, 50.0f), 3, depth, cards, {{id(1, 1), 41, 81}, {40, 80, 120}});
  steps(5400);
  for (int c : {2, 10, 20, 30}) {
    const int i = id(c, 2);
    const double h = g_flow.eta(i) - g_geo.zb(i);
    EXPECT_NEAR(h / hn, 1.0, 0.01) << "column " << c << " depth " << h << " normal " << hn;
  }
  std::cout << "Normal depth " << hn << " m; depth at column 10 " << g_flow.eta(id(10, 2)) - g_geo.zb(id(10, 2))
            << " m\n";
}

// A frictionless channel closed at its head, forced at its mouth by one M2 harmonic of 0.5 m with
// a 24 h ramp: the head's amplitude is 0.5 cos(k (L - x)) / cos(k L), in phase with the mouth; the
// run is bit-identical for one and four threads.
TEST_F(ExpWse, TideInAClosedChannelMatchesTheStandingWave) {
  const int cols = 51;
  std::vector<float> wx(static_cast<size_t>(cols), 1000.0f);
  wx[0] = 500.0f;  // the mouth cell's centre 50.25 km from the head wall
  const std::string cards =
      "HYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION 120 hrs\nRAMP_DURATION 24 hrs\n"
      "BOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\nADVECTION_SCHEME NONE\nTURBULENCE_MODEL CONSTANT\n" +
      boundary_block(1, "  HARMONIC_BEGIN\n    HARMONIC 28.9841042 0.5 0\n  HARMONIC_END\n");
  const std::vector<float> depth(static_cast<size_t>(cols), 10.0f);
  std::vector<std::vector<float>> fields;
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    start_columns(wx, 3, depth, cards, {{1, 52, 103}});
    const int isolv = g_solv.isolv;
    g_solv.isolv = 1;
    ASSERT_FALSE(team_independent_solver(g_solv.isolv));
    steps(400);
    g_solv.isolv = isolv;
    std::vector<float> f(g_flow.eta.begin(), g_flow.eta.end());
    f.insert(f.end(), g_exp.qx.begin(), g_exp.qx.end());
    fields.push_back(f);
  }
  ASSERT_EQ(fields[0].size(), fields[1].size());
  EXPECT_EQ(std::memcmp(fields[0].data(), fields[1].data(), fields[0].size() * sizeof(float)), 0);
  omp_set_num_threads(saved_threads);

  start_columns(wx, 3, depth, cards, {{1, 52, 103}});
  // M2 amplitude and phase at the mouth and the head over the last four tidal periods, by a
  // harmonic fit (the remains of the basin's free mode average out of it).
  const double w = 28.9841042 * 3.14159265358979 / 180.0;  // rad/h
  const double period = 2.0 * 3.14159265358979 / w;
  const int mouth = id(1, 2), head = id(cols, 2);
  double ch = 0.0, sh = 0.0, cm = 0.0, sm = 0.0;
  long count = 0;
  steps(14400, [&] {
    const double T = g_time.timehrs;
    if (T <= 120.0 - 4.0 * period) return;
    ch += g_flow.eta(head) * std::cos(w * T);
    sh += g_flow.eta(head) * std::sin(w * T);
    cm += g_flow.eta(mouth) * std::cos(w * T);
    sm += g_flow.eta(mouth) * std::sin(w * T);
    ++count;
  });
  const double amp_head = 2.0 * std::hypot(ch, sh) / count, amp_mouth = 2.0 * std::hypot(cm, sm) / count;
  double lag = (std::atan2(sm, cm) - std::atan2(sh, ch)) / w;  // hours the head trails the mouth
  if (lag > period / 2.0) lag -= period;
  if (lag < -period / 2.0) lag += period;
  const double k = w / 3600.0 / std::sqrt(9.81 * 10.0);
  const double L = 50250.0, x = 50250.0 - 500.0;  // wall and head-cell centre from the mouth centre
  const double want = 0.5 * std::cos(k * (L - x)) / std::cos(k * L);
  EXPECT_NEAR(amp_mouth, 0.5, 0.005);
  EXPECT_NEAR(amp_head / want, 1.0, 0.03) << "head amplitude " << amp_head << " want " << want;
  EXPECT_LT(std::fabs(lag), 0.1);
  std::cout << "Closed channel: head amplitude " << amp_head << " m (" << want << "), lag " << lag << " h\n";
}

// ---------------------------------------------------------------------------------------------
// Structures

TEST(ExpCulvert, DischargeOfTheDefaultCulvert) {
  struct Case {
    float a, b, want, tol;
  };
  for (const Case& c : {Case{3.0f, 2.0f, 0.6414f, 1e-4f}, Case{1.3f, 1.1f, 0.05660f, 1e-5f},
                        Case{0.5f, 0.8f, 0.0f, 0.0f}, Case{2.0f, 3.0f, -0.6414f, 1e-4f},
                        Case{1.5f, 1.5f, 0.0f, 0.0f}}) {
    const float q = EXP_CULVERT_DISCHARGE(c.a, c.b, 1.0f, 0.67f, 0.025f, 5.0f);
    EXPECT_NEAR(q, c.want, c.tol) << c.a << " " << c.b;
    if (c.want == 0.0f) {
      EXPECT_FALSE(std::signbit(q));
    }
  }
  // The part-full case at 1.3 / 1.1 m has the relative depth 0.2985.
  EXPECT_NEAR((1.2 - 1.0) / 0.67, 0.2985, 1e-4);
}

// Two closed basins of 5 x 3 cells side by side, separated by a dry wall column, joined by one
// culvert: their levels meet and the water volume stays.
TEST_F(ExpWse, CulvertJoinsTwoBasins) {
  std::vector<float> depth(11, 3.0f);
  depth[5] = -5.0f;  // the wall column
  const std::string cards =
      "HYDRO_TIMESTEP 0.5 sec\nSIMULATION_DURATION 10 hrs\nMANNINGS_N_CONSTANT 0.02\n"
      "STRUCT_CUL 2 13 19 13 19\nSTRUCT_CUL_INVERT -2.5\nSTRUCT_CUL_DIA 2\n";
  start_columns(std::vector<float>(11, 10.0f), 3, depth, cards, {});
  // Level 1 m in the west basin, 0 in the east one.
  for (int c = 1; c <= 5; ++c)
    for (int r = 1; r <= 3; ++r) g_flow.eta(id(c, r)) = g_exp.etanew(id(c, r)) = 1.0f;
  UPDATEDUMMYCELLS(g_flow.eta);
  ASSERT_EQ(g_exp.ncul, 2);
  ASSERT_EQ(g_exp.nculcells, 2);
  auto volume = [] {
    double v = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i)
      v += std::max(0.0, static_cast<double>(g_flow.eta(i)) - g_geo.zb(i)) * g_geo.dx(i) * g_geo.dy(i);
    return v;
  };
  const double v0 = volume();
  steps(4000);
  EXPECT_NEAR(g_flow.eta(id(3, 2)), 0.5f, 0.01f);
  EXPECT_NEAR(g_flow.eta(id(9, 2)), 0.5f, 0.01f);
  EXPECT_NEAR(volume() / v0, 1.0, 1e-6);
}

// A culvert that would move more than its giving cell holds leaves the cell at its film.
TEST_F(ExpWse, CulvertTakesNoMoreThanTheGivingCellHolds) {
  start_columns(std::vector<float>(3, 10.0f), 1, {-2.8f, 5.0f, -1.0f},
        "HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\nSTRUCT_CUL 1 1 3\n", {}, 10.0f);
  g_flow.eta(1) = g_exp.etanew(1) = 3.0f;  // 0.2 m of water
  g_flow.eta(3) = g_exp.etanew(3) = 2.0f;
  g_flow.iwet(1) = g_flow.iwet(3) = 1;
  g_exp.dtexp = 60.0f;
  UPDATE_CULVERTS();
  EXPECT_NEAR(g_flow.eta(1) - g_geo.zb(1), 0.1f * g_exp.hdryexp, 1e-5f);
  EXPECT_NEAR(g_flow.eta(3), 2.0f + (0.2f - 0.1f * g_exp.hdryexp), 1e-5f);
  // Out of a dry cell nothing moves.
  g_flow.eta(1) = g_exp.etanew(1) = 3.0f;
  g_flow.iwet(1) = 0;
  const float e3 = g_flow.eta(3);
  UPDATE_CULVERTS();
  EXPECT_EQ(g_flow.eta(3), e3);
  EXPECT_EQ(g_exp.culq(1), 0.0f);
}

TEST_F(ExpWse, CulvertCellsAreListedOnceAndInactiveCellsStop) {
  const std::vector<float> depth(4, 2.0f);
  std::string out =
      start_columns(std::vector<float>(4, 10.0f), 1, depth, "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\nSTRUCT_CUL 2 3 1 1 4\n", {});
  // One line per distinct cell, ascending: number and cell.
  std::vector<std::string> listed;
  for (const std::string& l : tqrtest::split_lines(out)) {
    std::istringstream in(l);
    int k = 0;
    float c = 0.0f;
    std::string rest;
    if (in >> k >> c && !(in >> rest)) listed.push_back(std::to_string(k) + ":" + std::to_string(static_cast<int>(c)));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"1:1", "2:3", "3:4"}));
  EXPECT_EQ(g_exp.nculcells, 3);
  // A cell that is not active stops the set-up naming card and cell.
  g_exp.culx2[1] = 99;
  out = tqrtest::stop_text([] { INITIALIZE_STRUCTURES_CWR(); });
  EXPECT_NE(out.find("Cell 99 on card STRUCT_CUL is not an active cell"), std::string::npos) << out;
}

TEST_F(ExpWse, RubbleMoundFaceListsBedAndLevel) {
  const std::vector<float> depth(5, 3.0f);
  std::string out = start_columns(std::vector<float>(5, 10.0f), 5, depth,
                                  "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\nSTRUCT_RM 1 13\nSTRUCT_RM_BASE 2\n", {});
  // Free-format numbers: compare with single blanks.
  out = std::regex_replace(out, std::regex(" +"), " ");
  EXPECT_NE(out.find("Structures - U face mod = 2 2\n SRM - u faces:\n 13 14\n SRM - v faces:\n 13 18\n"
                     " Structures - V face mod = 2 2\n"),
            std::string::npos)
      << out;
  EXPECT_LT(out.find("SRM - u faces:"), out.find("SRM - v faces:"));
  ASSERT_EQ(g_exp.nrmu, 2);
  EXPECT_EQ(g_exp.rmucell(1), 13);
  EXPECT_EQ(g_exp.rmucell(2), 14);
  EXPECT_EQ(g_exp.rmvcell(2), 18);
  EXPECT_FLOAT_EQ(g_exp.rmulen(1), 5.0f);
  EXPECT_FLOAT_EQ(g_geo.zb(13), -2.0f);
  EXPECT_FLOAT_EQ(g_flow.eta(13), 0.0f);
  // Two mound cells side by side in x: three u entries, the shared face over both half widths.
  std::vector<float> wx = {10, 10, 20, 40, 10};
  start_columns(wx, 5, depth, "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\nSTRUCT_RM 2 13 14\nSTRUCT_RM_A 0.5\n", {});
  ASSERT_EQ(g_exp.nrmu, 3);
  EXPECT_EQ(g_exp.rmucell(1), 13);
  EXPECT_FLOAT_EQ(g_exp.rmulen(1), 10.0f);
  EXPECT_EQ(g_exp.rmucell(2), 14);
  EXPECT_FLOAT_EQ(g_exp.rmulen(2), 30.0f);
  EXPECT_EQ(g_exp.rmucell(3), 15);
  EXPECT_FLOAT_EQ(g_exp.rmulen(3), 20.0f);
  EXPECT_FLOAT_EQ(g_exp.rmua(2), 0.5f);
  EXPECT_EQ(g_exp.nrmv, 4);
  // No base card: bed 0, dry at 0.9 of the drying depth.
  EXPECT_FLOAT_EQ(g_geo.zb(13), 0.0f);
  EXPECT_NEAR(g_flow.eta(13), 0.9f * g_exp.hdryexp, 1e-7f);
}

// ---------------------------------------------------------------------------------------------
// Turbulence inputs

TEST_F(ExpWse, WallDistanceAndVelocityDerivatives) {
  // 6 x 3 cells of 10 m by 100 m; a level string on the west column.
  start_columns(std::vector<float>(6, 10.0f), 3, std::vector<float>(6, 2.0f),
        "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\nTURBULENCE_MODEL MIXING-LENGTH\n" +
            boundary_block(1, "  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\n"),
        {{1, 7, 13}});
  ASSERT_EQ(g_flow.turbmodel, 4);
  for (int i = 1; i <= g_geo.ncellsD; ++i) g_flow.iwet(i) = i <= g_geo.ncells ? 1 : 0;
  DISWALLEXP();
  // All wet: 1e9 but at the level cells, which measure to the nearest dummy cell's edge (5 m).
  for (int i = 1; i <= g_geo.ncells; ++i) {
    if (i == 1 || i == 7 || i == 13)
      EXPECT_NEAR(g_flow.diswall(i), 5.0f, 1e-3f) << i;
    else
      EXPECT_EQ(g_flow.diswall(i), 1.0e9f) << i;
  }
  // One dry cell: distance to its centre less half its smaller side.
  g_flow.iwet(id(5, 2)) = 0;
  DISWALLEXP();
  EXPECT_NEAR(g_flow.diswall(id(2, 2)), 30.0f - 5.0f, 1e-3f);
  EXPECT_NEAR(g_flow.diswall(id(5, 1)), 100.0f - 5.0f, 1e-3f);
  EXPECT_NEAR(g_flow.diswall(id(6, 3)), std::hypot(10.0f, 100.0f) - 5.0f, 1e-3f);
  EXPECT_EQ(g_flow.diswall(id(5, 2)), 1.0e9f);  // itself is no wall

  // Derivatives: u = x, v = 2 y over the active cells; the dummy cells hold 7 (u) and -3 (v).
  for (int i = 1; i <= g_geo.ncellsD; ++i) {
    const bool active = i <= g_geo.ncells;
    g_flow.u(i) = active ? g_geo.x(i) : 7.0f;
    g_flow.v(i) = active ? 2.0f * g_geo.y(i) : -3.0f;
  }
  DERIVATIVEEXP();
  const int c = id(3, 2);
  EXPECT_NEAR(g_flow.dux(c), 1.0f, 1e-4f);
  EXPECT_NEAR(g_flow.dvy(c), 2.0f, 1e-4f);
  EXPECT_NEAR(g_flow.duy(c), 0.0f, 1e-4f);
  EXPECT_NEAR(g_flow.dvx(c), 0.0f, 1e-4f);
  // The east column's forward difference reaches the dummy cell's 7.
  const int ec = id(6, 2);
  EXPECT_NEAR(g_flow.dux(ec), (7.0f - g_geo.x(ec)) / 10.0f, 1e-4f);
  // The north row's cross stencil: (u(dummy) - u(S)) over 0.25 dy(S) + 0.5 dy + 0.25 dy(N).
  const int nc = id(3, 3);
  EXPECT_NEAR(g_flow.duy(nc), (7.0f - g_geo.x(id(3, 2))) / 100.0f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// Along-string flow

TEST_F(ExpWse, AlongStringRecordsAndFlow) {
  // 4 x 3 cells of 10 m by 100 m, 2 m deep; string 1 runs north to south on the west column,
  // string 2 south to north on the east column, string 3 is one cell; two harmonic strings.
  const std::string wse = "  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\n";
  const std::string harm = "  HARMONIC_BEGIN\n    HARMONIC 30 0.1 0\n  HARMONIC_END\n";
  const std::string out =
      start_columns(std::vector<float>(4, 10.0f), 3, std::vector<float>(4, 2.0f),
                    "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\n" + boundary_block(1, wse) +
                        boundary_block(2, wse) + boundary_block(3, wse) + boundary_block(4, harm) +
                        boundary_block(5, harm),
                    {{9, 5, 1}, {4, 8, 12}, {10}, {2}, {3}});
  EXPECT_NE(out.find("WABC = F"), std::string::npos);
  EXPECT_NE(out.find("noptset ="), std::string::npos);
  EXPECT_TRUE(g_exp.swabc.empty());  // no wind, no waves: no records
  g_met.windcurveon = true;
  tqrtest::capture_stdout([] { INITIALIZE_WABC(); });
  ASSERT_EQ(g_exp.swabc.size(), 3u);
  EXPECT_EQ(g_exp.twabc.size(), 1u);
  EXPECT_TRUE(g_exp.mwabc.empty());
  const WABC_TYPE& a = g_exp.swabc[0];
  EXPECT_EQ(a.wname, "SWABC_1");
  EXPECT_EQ(a.sgnalong(1), 1);
  EXPECT_EQ(a.cellalong(1), 9);
  EXPECT_EQ(a.cellalong(2), 5);
  EXPECT_EQ(a.diralong(1), 2);
  EXPECT_FLOAT_EQ(a.dsalong(1), 100.0f);
  EXPECT_FLOAT_EQ(a.wdalong(1), 10.0f);
  EXPECT_EQ(a.diralong(3), 0);
  const WABC_TYPE& b = g_exp.swabc[1];
  EXPECT_EQ(b.sgnalong(1), -1);
  EXPECT_EQ(b.cellalong(1), 8);
  EXPECT_EQ(b.cellalong(2), 12);
  EXPECT_EQ(g_exp.swabc[2].diralong.size(), 1);
  EXPECT_EQ(g_exp.swabc[2].diralong(1), 0);

  // Levels falling southwards on string 1: water runs south (negative qalong, towards cell 2).
  g_flow.eta(9) = 0.2f;
  g_flow.eta(5) = 0.0f;
  g_flow.eta(1) = -0.1f;
  UPDATE_WABC();
  const double h1 = 2.2, h2 = 2.0;
  const double want = 1.0 * (-(9.81 / 2.0) * (h1 * h1 - h2 * h2) / 100.0);
  EXPECT_NEAR(a.qalong(1), want, 1e-5);
  EXPECT_LT(a.qalong(2), 0.0f);
  for (int s = 0; s < 50; ++s) UPDATE_WABC();
  // Friction 0.02 |qo| / H^2 slows it; the area-weighted increments sum to zero.
  double sum = 0.0, size = 0.0;
  for (int m = 1; m <= 3; ++m) {
    sum += a.wseinc(m) * 1000.0;
    size += std::fabs(a.wseinc(m)) * 1000.0;
  }
  EXPECT_NEAR(sum, 0.0, 1e-6 * size);
  EXPECT_LT(a.wseinc(1), 0.0f);  // the high northern cell gives water
  EXPECT_GT(a.wseinc(3), 0.0f);
  // The increments ride on the imposed level.
  g_time.timehrs = 0.1f;
  g_time.ramp = 1.0f;
  UPDATE_WSE_BC();
  EXPECT_FLOAT_EQ(g_flow.eta(9), a.wseinc(1));
  EXPECT_FLOAT_EQ(g_exp.etanew(1), a.wseinc(3));
  // A dry pair carries nothing.
  for (int c : {9, 5}) g_flow.eta(c) = g_geo.zb(c) + 0.5f * g_exp.hdryexp;
  UPDATE_WABC();
  EXPECT_EQ(a.qalong(1), 0.0f);
}

}  // namespace
