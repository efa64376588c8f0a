// Cross-shore strings on a small Cartesian grid started in-process: their set-up (deep end
// first), the level and velocity along them, and their rows in the momentum and
// pressure-correction equations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow_step_fixture.h"
#include "boundaries/bnd_start_fixture.h"
#include "boundaries/bnd_rows.h"
#include "boundaries/bnd_setup.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "geospatial/tel_test_util.h"
#include "main/tel_fixture.h"
#include "meteorological/met.h"
#include "schemes/conv_coef.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

float level0(float, float) { return 0.0f; }

// 5 x 3 cells of 10 m; cell (i, j) is i + 5 (j - 1). The south row's middle cells 2, 3, 4 are
// 2, 6 and 10 m deep, the north row's 12, 13, 14 are 4 m deep, everything else 3 m.
// Strings: 1 = 2 3 4 (beds -2, -6, -10), 2 = 4 3 2 (-10, -6, -2), 3 = 12 13 14 (equal ends),
// 4 = 6 (one cell on the west edge), 5 = 13 (one cell on the north edge).
struct Xshore : bndtest::StartedRunCase {
  // A telescoping grid: a 20 m cell with two 10 m cells on its east side; one cross-shore string
  // on the big cell's open faces.
  void start_tel() {
    dir.write("xs.tel", teltest::tel_text(teltest::joint_recs()));
    dir.write("xs.bid", "1\n1\n1\n");
    dir.write("xs.tqcards",
              "TELESCOPING_FILE \"xs.tel\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 10 sec\n"
              "SIMULATION_DURATION 1 hrs\nCROSS_SHORE_CELLSTRING xs.bid 1\n");
    tqrtest::start_case("xs.tqcards", level0);
  }
  std::string start(const std::string& strings = "1 2 3 4 5") {
    std::vector<float> depths(15, 3.0f);
    depths[1] = 2.0f, depths[2] = 6.0f, depths[3] = 10.0f;
    depths[11] = depths[12] = depths[13] = 4.0f;
    dir.write("xs_grid.cart", tqrtest::cart_grid_text(std::vector<float>(5, 10.0f), std::vector<float>(3, 10.0f), depths));
    dir.write("xs.bid", "5\n3\n2 3 4\n3\n4 3 2\n3\n12 13 14\n1\n6\n1\n13\n");
    std::string cards =
        "GRID_FILE \"xs_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 10 sec\n"
        "SIMULATION_DURATION 1 hrs\n";
    std::istringstream ids(strings);
    for (int id; ids >> id;) cards += "CROSS_SHORE_CELLSTRING xs.bid " + std::to_string(id) + "\n";
    dir.write("xs.tqcards", cards);
    return tqrtest::start_case("xs.tqcards", level0);
  }
  // A moving, assembled state: every cell wet, velocities, fluxes, coefficients and sources set.
  static void fill_state() {
    const GEO_DEF& g = g_geo;
    FLOW_DEF& f = g_flow;
    for (int i = 1; i <= g.ncellsD; ++i) {
      f.iwet(i) = 1;
      f.u(i) = 0.2f + 0.01f * static_cast<float>(i % 7);
      f.v(i) = -0.1f + 0.02f * static_cast<float>(i % 5);
      f.h(i) = 2.0f + 0.01f * static_cast<float>(i % 3);
      f.p(i) = f.grav * 0.01f * static_cast<float>(i % 4);
      f.pp(i) = 0.001f * static_cast<float>(i);
      f.vis(i) = 0.5f;
      f.su(i) = 1.0f + static_cast<float>(i);
      f.sv(i) = -2.0f + static_cast<float>(i);
      f.sp(i) = -50.0f - static_cast<float>(i);
      f.spu(i) = f.sp(i) - 1.0f;
      f.spv(i) = f.sp(i) - 2.0f;
      for (int k = 1; k <= g.nfacemax; ++k) {
        f.flux(k, i) = 0.3f * static_cast<float>(k) - 0.5f;
        f.hk(k, i) = 2.0f;
        f.visk(k, i) = 0.5f;
        f.acoef(k, i) = 3.0f + static_cast<float>(k);
      }
    }
  }
  static void wind(float fx, float fy) {
    g_met.windcurveon = true;
    g_met.windlagrangian = 0;
    g_met.tauwindconstx = fx;
    g_met.tauwindconsty = fy;
  }
  static std::vector<int> cells(const CS_TYPE& r) { return std::vector<int>(r.cells.begin(), r.cells.end()); }
  static std::vector<int> dirs(const CS_TYPE& r) {
    std::vector<int> d;
    for (int j = 1; j <= r.nbndcells; ++j) d.push_back(g_geo.idirface(r.faces(j), r.cells(j)));
    return d;
  }
};

TEST_F(Xshore, SetUpStartsEveryStringAtItsDeepEndAndZeroesItsState) {
  start();
  const BND_DEF& b = g_bnd;
  ASSERT_EQ(b.ncsstr, 5);
  struct Case {
    int s;
    std::vector<int> cells;
  };
  // Beds -2, -6, -10 are turned round; -10, -6, -2, equal ends and one cell keep their order.
  for (const Case& c : {Case{1, {4, 3, 2}}, Case{2, {4, 3, 2}}, Case{3, {12, 13, 14}}, Case{4, {6}}, Case{5, {13}}}) {
    const CS_TYPE& r = b.cs_str(c.s);
    EXPECT_EQ(cells(r), c.cells) << c.s;
    const std::vector<int> d = dirs(r);
    for (int x : d) EXPECT_EQ(x, c.s == 4 ? 4 : (c.s == 3 || c.s == 5 ? 1 : 3)) << c.s;  // faces travel with cells
    for (const Array1<float>* a : {&r.xswse, &r.xswork1, &r.xswork2}) {
      ASSERT_EQ(a->size(), r.nbndcells) << c.s;
      for (float v : *a) EXPECT_EQ(v, 0.0f) << c.s;
    }
  }
  // The list of all strings copies the turned order.
  int first = 0;
  for (int h = 1; h <= b.nbndstr; ++h)
    if (b.bnd_str(h).idtype == kBndCrossShore && first == 0) first = h;
  ASSERT_GT(first, 0);
  EXPECT_EQ(b.bnd_str(first).cells(1), 4);
}

TEST_F(Xshore, PolygonalGridRefusesCrossShoreStringsBeforeReadingThem) {
  start("1");
  const int keep = g_geo.ncellpoly;
  g_geo.ncellpoly = 3;
  g_bnd.cs_str(1).bidfile = "missing.bid";  // never read: the refusal comes first
  const std::string out = tqrtest::stop_text([] { bnd_setup_xshore(); });
  g_geo.ncellpoly = keep;
  EXPECT_NE(out.find("Cross-shore boundary condition not supported"), std::string::npos) << out;
  EXPECT_EQ(out.find("missing.bid"), std::string::npos) << out;
}

TEST_F(Xshore, LevelFollowsTheFirstCellAndTheSetUpAlongTheStringsDirection) {
  start();
  fill_state();
  wind(2.0e-4f, -3.0e-4f);
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  XSHORE_WSE();
  // String 1 (south faces, along x): FORCEX over x.
  const CS_TYPE& r = g_bnd.cs_str(1);
  EXPECT_FLOAT_EQ(r.xswse(1), f.p(r.cells(1)) * f.gravinv);
  for (int t = 1; t < r.nbndcells; ++t) {
    const int a = r.cells(t), c = r.cells(t + 1);
    const float step = (2.0e-4f + 2.0e-4f) * (g.x(c) - g.x(a)) / (f.h(a) + f.h(c)) * f.gravinv;
    EXPECT_FLOAT_EQ(r.xswse(t + 1), r.xswse(t) + step) << t;
    EXPECT_LT(step, 0.0f);  // deep end east, so the level falls westward with an eastward push
  }
  // One cell: only its first level.
  EXPECT_FLOAT_EQ(g_bnd.cs_str(4).xswse(1), f.p(6) * f.gravinv);
}

TEST_F(Xshore, StringAlongXSolvesTheYVelocityAndAStringAlongYTheXVelocity) {
  start("1 3");
  fill_state();
  wind(1.0e-4f, 2.0e-4f);
  CS_TYPE& south = g_bnd.cs_str(1);
  for (int t = 1; t <= 3; ++t) south.xswork1(t) = 9.0f;  // cleared by the call
  g_flow.iter = 6;
  XSHORE_UV();
  for (int t = 1; t <= 3; ++t) {
    EXPECT_EQ(south.xswork1(t), 0.0f);
    EXPECT_GT(south.xswork2(t), 0.0f);  // driven by the northward FORCEY
  }
  // Turning the y forcing round turns the solved velocity; x forcing alone leaves it at 0.
  for (int t = 1; t <= 3; ++t) south.xswork2(t) = 0.0f;
  wind(1.0e-4f, 0.0f);
  g_flow.iter = 1;
  XSHORE_UV();
  for (int t = 1; t <= 3; ++t) EXPECT_EQ(south.xswork2(t), 0.0f);
}

TEST_F(Xshore, SweepsFallWithTheOuterIterationToFive) {
  start("5");
  fill_state();
  const int c = 13, gh = g_geo.cell2cell(g_bnd.cs_str(1).faces(1), c);
  // Without forcing each half-relaxed sweep of a one-cell string halves its velocity exactly,
  // so the value left tells the number of sweeps.
  const int want[] = {29, 26, 21, 14, 5, 5, 5};
  for (int iter = 1; iter <= 7; ++iter) {
    g_bnd.cs_str(1).xswork2(1) = 1.0f;
    g_flow.iter = iter;
    XSHORE_UV();
    EXPECT_EQ(g_bnd.cs_str(1).xswork2(1), std::ldexp(1.0f, -want[iter - 1])) << iter;
  }
  // With a wind stress, repeated calls converge on the balance F = cd |U| v.
  wind(0.0f, 2.0e-4f);
  const FLOW_DEF& f = g_flow;
  g_bnd.cs_str(1).xswork2(1) = 0.0f;
  for (int k = 0; k < 10; ++k) XSHORE_UV();
  const float v = g_bnd.cs_str(1).xswork2(1);
  const float ghostu = f.u(gh);
  EXPECT_NEAR(g_fric.cfrict(c) * std::sqrt(ghostu * ghostu + v * v) * v, FORCEY(c), 1.0e-3f * FORCEY(c));
  // From rest with no current at all the floored speed keeps the first step finite.
  g_flow.u(gh) = 0.0f;
  g_bnd.cs_str(1).xswork2(1) = 0.0f;
  g_flow.iter = 30;
  XSHORE_UV();
  EXPECT_TRUE(std::isfinite(g_bnd.cs_str(1).xswork2(1)));
  EXPECT_GT(g_bnd.cs_str(1).xswork2(1), 0.0f);
}

TEST_F(Xshore, DryCellGivesZeroAndNoMixingToItsNeighbours) {
  start("3");
  const FLOW_DEF& f = g_flow;
  wind(0.0f, 2.0e-4f);
  g_flow.iter = 1;
  std::vector<float> ends;
  for (float held : {0.0f, 5.0f}) {
    fill_state();
    for (int i = 1; i <= g_geo.ncellsD; ++i) g_flow.vis(i) = 50.0f;  // strong mixing
    g_flow.iwet(13) = 0;
    CS_TYPE& r = g_bnd.cs_str(1);
    for (int t = 1; t <= 3; ++t) r.xswork2(t) = 0.0f;
    r.xswork2(2) = held;
    XSHORE_UV();
    EXPECT_EQ(r.xswork2(2), 0.0f);
    ends.push_back(r.xswork2(1));
    ends.push_back(r.xswork2(3));
  }
  // The dry middle's old value never reaches its neighbours.
  EXPECT_EQ(ends[0], ends[2]);
  EXPECT_EQ(ends[1], ends[3]);
  EXPECT_GT(ends[0], 0.0f);
  (void)f;
}

TEST_F(Xshore, MomentumRowsImposeTheSolvedVelocityAtInflowOnly) {
  start("1 4");
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  struct Case {
    int s;         // record: 1 the south string (faces normal to y), 2 the west cell (normal to x)
    float flux;    // at the open face
    bool wet;
  };
  ASSERT_EQ(g_bnd.ncsstr, 2);
  for (Case c : {Case{1, -0.4f, true}, Case{1, 0.0f, true}, Case{1, 0.4f, true}, Case{2, -0.4f, true},
                 Case{1, -0.4f, false}}) {
    fill_state();
    CS_TYPE& r = g_bnd.cs_str(c.s);
    const int i = r.cells(1), k = r.faces(1), gh = g.cell2cell(k, i);
    for (int t = 1; t <= r.nbndcells; ++t) r.xswork1(t) = 0.7f, r.xswork2(t) = -0.3f;
    f.flux(k, i) = c.flux;
    f.iwet(i) = c.wet ? 1 : 0;
    const float a = UPWINDCOEF(f.visk(k, i) * f.hk(k, i) * g.dsxy(k, i), f.flux(k, i));
    const float su = f.su(i), sv = f.sv(i), spu = f.spu(i), spv = f.spv(i), acoef = f.acoef(k, i);
    const float ug = f.u(gh), vg = f.v(gh);
    BND_VEL_XSHORE();
    const std::string what = "string " + std::to_string(c.s) + " flux " + std::to_string(c.flux);
    if (!c.wet) {  // a dry cell keeps everything, its face coefficient included
      EXPECT_EQ(f.acoef(k, i), acoef) << what;
      EXPECT_EQ(f.u(gh), ug) << what;
      EXPECT_EQ(f.v(gh), vg) << what;
      EXPECT_EQ(f.su(i), su) << what;
      continue;
    }
    EXPECT_EQ(f.acoef(k, i), 0.0f) << what;
    const float eu = f.u(i) * f.h(i) / f.h(gh), ev = f.v(i) * f.h(i) / f.h(gh);
    const bool xnormal = c.s == 2;
    if (c.flux < 0.0f && xnormal) {
      EXPECT_EQ(f.u(gh), 0.7f) << what;
      EXPECT_FLOAT_EQ(f.su(i), su + a * 0.7f) << what;
      EXPECT_FLOAT_EQ(f.spu(i), spu - a) << what;
      EXPECT_FLOAT_EQ(f.v(gh), ev) << what;
      EXPECT_EQ(f.sv(i), sv) << what;
      EXPECT_EQ(f.spv(i), spv) << what;
    } else if (c.flux < 0.0f) {
      EXPECT_EQ(f.v(gh), -0.3f) << what;
      EXPECT_FLOAT_EQ(f.sv(i), sv - a * 0.3f) << what;
      EXPECT_FLOAT_EQ(f.spv(i), spv - a) << what;
      EXPECT_FLOAT_EQ(f.u(gh), eu) << what;
      EXPECT_EQ(f.su(i), su) << what;
      EXPECT_EQ(f.spu(i), spu) << what;
    } else {  // outflow, and a still face with it: zero gradient, no source
      EXPECT_FLOAT_EQ(f.u(gh), eu) << what;
      EXPECT_FLOAT_EQ(f.v(gh), ev) << what;
      EXPECT_EQ(f.su(i), su) << what;
      EXPECT_EQ(f.sv(i), sv) << what;
      EXPECT_EQ(f.spu(i), spu) << what;
      EXPECT_EQ(f.spv(i), spv) << what;
    }
  }
}

// The continuity row of a string cell takes the face's flux as its ghost velocity gives it, in
// both directions: the face is closed to the correction and nothing else in the row changes (an
// outflow face once held the string's level through the ghost's correction, moving water that no
// face flux carried). The same on a telescoping cell with two faces on the opposite side.
TEST_F(Xshore, PressureRowsTakeEveryStringFaceAsAFluxFace) {
  for (const bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "telescoping" : "Cartesian");
    if (tel) start_tel();
    else start("1");
    const GEO_DEF& g = g_geo;
    FLOW_DEF& f = g_flow;
    for (float q : {0.4f, 0.0f, -0.4f}) {
      fill_state();
      CS_TYPE& r = g_bnd.cs_str(1);
      const int j = std::min(2, r.nbndcells);
      const int i = r.cells(j), k = r.faces(j), gh = g.cell2cell(k, i);
      for (int t = 1; t <= r.nbndcells; ++t) f.flux(r.faces(t), r.cells(t)) = -1.0f;
      f.flux(k, i) = q;
      std::vector<float> a0;
      for (int m = 1; m <= g.ncface(i); ++m) a0.push_back(f.acoef(m, i));
      const float su = f.su(i), sp = f.sp(i), ppg = f.pp(gh);
      XSHORE_WSE();
      BND_PP_XSHORE();
      // The cell's other faces keep their coefficients.
      for (int m = 1; m <= g.ncface(i); ++m) {
        bool open = false;
        for (int t = 1; t <= r.nbndcells; ++t) open = open || (r.cells(t) == i && r.faces(t) == m);
        if (!open) {
          EXPECT_EQ(f.acoef(m, i), a0[static_cast<size_t>(m - 1)]) << q << " face " << m;
        }
      }
      EXPECT_EQ(f.pp(gh), ppg) << q;
      EXPECT_EQ(f.su(i), su) << q;
      EXPECT_EQ(f.sp(i), sp) << q;
      for (int t = 1; t <= r.nbndcells; ++t) EXPECT_EQ(f.acoef(r.faces(t), r.cells(t)), 0.0f) << t;
    }
  }
}

}  // namespace
