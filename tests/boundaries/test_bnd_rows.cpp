// Boundary rows of the momentum and pressure-correction equations on a small Cartesian grid
// started in-process: open-boundary faces of each kind, dry cells, wall drag, the pressure rows of
// dry cells and water-level faces, and the set-up along a string.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/bnd_start_fixture.h"
#include "boundaries/bnd_rows.h"
#include "boundaries/boundaries.h"
#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "friction/friction_lib.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tel_fixture.h"
#include "meteorological/met.h"
#include "schemes/conv_coef.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

float level0(float, float) { return 0.0f; }

// 6 x 4 cells of 10 m, 2 m deep; cell (i, j) is i + 6 (j - 1). String 1 runs along the west
// edge (cells 1, 7, 13, 19), string 2 along the south edge (cells 2..5).
struct Rows : bndtest::StartedRunCase {
  std::string start(const std::string& cards = "", bool capture = true) {
    dir.write("rows_grid.cart", tqrtest::cart_grid_text(6, 4, 10.0f, 2.0f));
    dir.write("rows.bid", "2\n4\n1 7 13 19\n4\n2 3 4 5\n");
    dir.write("rows.tqcards",
              "GRID_FILE \"rows_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 10 sec\n"
              "SIMULATION_DURATION 1 hrs\n"
              "BOUNDARY_BEGIN\n CELLSTRING rows.bid 1\n WSE_BEGIN\n  WSE_CONSTANT 0\n WSE_END\nBOUNDARY_END\n"
              "BOUNDARY_BEGIN\n CELLSTRING rows.bid 2\n WSE_BEGIN\n  WSE_CONSTANT 0\n WSE_END\nBOUNDARY_END\n" +
                  cards);
    g_run = RUN_DEF{};
    STEERING_DEFAULT();
    g_initial_level_hook = level0;
    std::istringstream in;
    auto run = [&] {
      GET_COM_ARG({"rows.tqcards", "--non-interactive"}, in);
      g_run.flowon = true;
      SOLUTION_SCHEME_OPTION();
      PRESTART();
    };
    if (!capture) {
      run();
      return "";
    }
    return tqrtest::capture_stdout(run);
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
      f.su(i) = 1.0f + static_cast<float>(i);
      f.sv(i) = -2.0f + static_cast<float>(i);
      f.sp(i) = -50.0f - static_cast<float>(i);
      for (int k = 1; k <= g.nfacemax; ++k) {
        f.flux(k, i) = 0.3f * static_cast<float>(k) - 0.5f;
        f.hk(k, i) = 2.0f;
        f.visk(k, i) = 0.5f;
        f.acoef(k, i) = 3.0f + static_cast<float>(k);
      }
    }
  }
  static int face(int i, int dir) {
    for (int k = 1; k <= g_geo.ncface(i); ++k)
      if (g_geo.idirface(k, i) == dir) return k;
    return 0;
  }
  static float coef(int k, int i) {
    const FLOW_DEF& f = g_flow;
    return UPWINDCOEF(f.visk(k, i) * f.hk(k, i) * g_geo.dsxy(k, i), f.flux(k, i));
  }
  static Array1<int> ints(std::vector<int> v) {
    Array1<int> a(static_cast<long>(v.size()));
    for (size_t k = 0; k < v.size(); ++k) a(static_cast<long>(k + 1)) = v[k];
    return a;
  }
  static Array1<float> floats(std::vector<float> v) {
    Array1<float> a(static_cast<long>(v.size()));
    for (size_t k = 0; k < v.size(); ++k) a(static_cast<long>(k + 1)) = v[k];
    return a;
  }
};

TEST_F(Rows, DryBoundaryCellEndsAtRestWithItsBoundaryFaceClosed) {
  start();
  fill_state();
  const int i = 7, k = face(7, 4);
  g_flow.iwet(i) = 0;
  for (bool wall : {true, false}) {
    g_fric.wallfric = wall;
    fill_state();
    g_flow.iwet(i) = 0;
    BOUND_UV();
    const FLOW_DEF& f = g_flow;
    EXPECT_EQ(f.su(i), 0.0f);
    EXPECT_EQ(f.sv(i), 0.0f);
    EXPECT_EQ(f.sp(i), -1.0f);
    EXPECT_EQ(f.spu(i), -1.0f);
    EXPECT_EQ(f.spv(i), -1.0f);
    EXPECT_EQ(f.u(i), 0.0f);
    EXPECT_EQ(f.v(i), 0.0f);
    EXPECT_EQ(f.acoef(k, i), 0.0f);
    EXPECT_EQ(f.acoef(face(7, 2), i), 3.0f + static_cast<float>(face(7, 2)));  // interior kept
  }
}

TEST_F(Rows, OpenWaterLevelFacesImposeTheNormalVelocityAndCloseTheTangentialOne) {
  start();
  fill_state();
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  // South face of cell 3 (normal to y): u gets the diagonal share only, v the flux velocity.
  const int i = 3, k = face(3, 3), gh = g.cell2cell(k, i);
  const float a = coef(k, i), su = f.su(i), sv = f.sv(i), sp = f.sp(i);
  const float fn = f.flux(k, i) / (g.ds(k, i) * f.hk(k, i));
  BND_VEL_OPENWSE(1, ints({i}), ints({k}));
  EXPECT_EQ(f.su(i), su);
  EXPECT_FLOAT_EQ(f.sp(i), sp - a);
  EXPECT_FLOAT_EQ(f.v(gh), g.fny(k, i) * fn);
  EXPECT_FLOAT_EQ(f.sv(i), sv + a * f.v(gh));
  EXPECT_FLOAT_EQ(f.u(gh), f.u(i) * f.h(i) / f.h(gh));
  EXPECT_EQ(f.acoef(k, i), 0.0f);
  // West face of cell 13 (normal to x): the mirror case.
  const int i2 = 13, k2 = face(13, 4), g2 = g.cell2cell(k2, i2);
  const float a2 = coef(k2, i2), su2 = f.su(i2), sv2 = f.sv(i2), sp2 = f.sp(i2);
  BND_VEL_OPENWSE(1, ints({i2}), ints({k2}));
  EXPECT_EQ(f.sv(i2), sv2);
  EXPECT_FLOAT_EQ(f.sp(i2), sp2 - a2);
  EXPECT_FLOAT_EQ(f.su(i2), su2 + a2 * f.u(g2));
  EXPECT_FLOAT_EQ(f.u(g2), g.fnx(k2, i2) * f.flux(k2, i2) / (g.ds(k2, i2) * f.hk(k2, i2)));
}

TEST_F(Rows, VelocityStringInflowTakesTheSeriesVelocitiesAndStillFacesAreZeroGradient) {
  start();
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int i = 7, k = face(7, 4), gh = g.cell2cell(k, i);
  struct Case {
    float flux;
    bool imposed;
  };
  for (Case c : {Case{-0.4f, true}, Case{0.0f, false}, Case{0.4f, false}}) {
    fill_state();
    f.flux(k, i) = c.flux;
    const float a = coef(k, i), su = f.su(i), sv = f.sv(i), sp = f.sp(i);
    BND_VEL_OPENWSEVEL(1, ints({i}), ints({k}), floats({0.7f}), floats({-0.3f}));
    EXPECT_EQ(f.acoef(k, i), 0.0f) << c.flux;
    if (c.imposed) {
      EXPECT_EQ(f.u(gh), 0.7f);
      EXPECT_EQ(f.v(gh), -0.3f);
      EXPECT_FLOAT_EQ(f.su(i), su + a * 0.7f);
      EXPECT_FLOAT_EQ(f.sv(i), sv - a * 0.3f);
      EXPECT_FLOAT_EQ(f.sp(i), sp - a);
    } else {
      EXPECT_EQ(f.su(i), su) << c.flux;
      EXPECT_EQ(f.sv(i), sv) << c.flux;
      EXPECT_EQ(f.sp(i), sp) << c.flux;
      EXPECT_FLOAT_EQ(f.u(gh), f.u(i) * f.h(i) / f.h(gh));
      EXPECT_FLOAT_EQ(f.v(gh), f.v(i) * f.h(i) / f.h(gh));
    }
  }
}

TEST_F(Rows, VelocityDampingOfSingleStringsActsAtInflowFacesOnly) {
  start();
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int i = 3, k = face(3, 3), gh = g.cell2cell(k, i);
  auto snapshot = [&] { return std::vector<float>{f.su(i), f.sv(i), f.sp(i), f.u(gh), f.v(gh), f.acoef(k, i)}; };
  // veldamp 0: the same as the plain water-level routine, for inflow and outflow.
  for (float q : {-0.4f, 0.4f}) {
    g_bnd.veldamp = 0.0f;
    fill_state();
    f.flux(k, i) = q;
    BND_VEL_OPENWSE(1, ints({i}), ints({k}));
    const std::vector<float> plain = snapshot();
    fill_state();
    f.flux(k, i) = q;
    BND_VEL_OPENWSE_TEST(1, ints({i}), ints({k}));
    EXPECT_EQ(snapshot(), plain) << q;
  }
  // veldamp 1 at the inflow face normal to y: the damped local balance.
  g_bnd.veldamp = 1.0f;
  fill_state();
  f.flux(k, i) = -0.4f;
  f.dpy(i) = 0.01f;
  f.fcor(i) = 1.0e-4f;
  f.uv(i) = 0.5f;
  float d2 = 0.0f;
  DX2D(g_der.gow, i, f.dvx, d2);
  const float expect =
      (f.h(i) * (-f.fcor(i) * f.u(i) - f.dpy(i) - f.vis(i) * d2) + FORCEY(i)) / (g_fric.cfrict(i) * f.uv(i) + 1.0f) + f.vs(i);
  BND_VEL_OPENWSE_TEST(1, ints({i}), ints({k}));
  EXPECT_FLOAT_EQ(f.v(gh), expect);
  EXPECT_NE(f.v(gh), g.fny(k, i) * f.flux(k, i) / (g.ds(k, i) * f.hk(k, i)));
  // ... and at outflow the flux-derived value.
  fill_state();
  f.flux(k, i) = 0.4f;
  BND_VEL_OPENWSE_TEST(1, ints({i}), ints({k}));
  EXPECT_FLOAT_EQ(f.v(gh), g.fny(k, i) * 0.4f / (g.ds(k, i) * f.hk(k, i)));
  g_bnd.veldamp = 0.0f;
}

TEST_F(Rows, WallDragLowersTheDiagonalOfTheWallParallelComponent) {
  start();
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  g_fric.wallfric = true;
  g_fric.wallfac = 1.0f;
  const int i = 9, n = face(9, 1), s = face(9, 3);  // cell (3, 2): north 15, south 3
  auto drag = [&](int k, float vel, float z0) { return std::fabs(vel) * WALL_COEF(std::fabs(k == 0 ? 0.0f : g.ry(k, i)), z0) * g.ds(k, i) * f.hk(k, i); };
  // Dry cells north and south: spu lowered twice, spv not at all.
  fill_state();
  f.iwet(15) = 0;
  f.iwet(3) = 0;
  BOUND_UV();
  const float z0 = g_fric.rough(i);
  EXPECT_FLOAT_EQ(f.spu(i), f.sp(i) - drag(n, f.u(i), z0) - drag(s, f.u(i), z0));
  EXPECT_EQ(f.spv(i), f.sp(i));
  // Corner: the south-west cell of the grid's closed walls (ghosts with flag 0) — one x wall, one y wall.
  fill_state();
  for (int c = g.ncells + 1; c <= g.ncellsD; ++c) f.iwet(c) = 0;
  const int corner = 24, kn = face(24, 1), ke = face(24, 2);  // north-east corner
  BOUND_UV();
  EXPECT_FLOAT_EQ(f.spu(corner), f.sp(corner) - std::fabs(f.u(corner)) * WALL_COEF(std::fabs(g.ry(kn, corner)), g_fric.rough(corner)) * g.ds(kn, corner) * f.hk(kn, corner));
  EXPECT_FLOAT_EQ(f.spv(corner), f.sp(corner) - std::fabs(f.v(corner)) * WALL_COEF(std::fabs(g.rx(ke, corner)), g_fric.rough(corner)) * g.ds(ke, corner) * f.hk(ke, corner));
  // A wet interior cell with no dry neighbour: no drag.
  EXPECT_EQ(f.spu(9), f.sp(9));
  EXPECT_EQ(f.spv(9), f.sp(9));

  // |fny| exactly 0.999 is not a y wall: the face falls to the oblique form (both components).
  fill_state();
  f.iwet(15) = 0;
  g_geo.fny(n, i) = 0.999f;
  g_geo.fnx(n, i) = std::sqrt(1.0f - 0.999f * 0.999f);
  BOUND_UV();
  EXPECT_LT(f.spu(i), f.sp(i));
  EXPECT_LT(f.spv(i), f.sp(i));
  g_geo.fny(n, i) = 1.0f;
  g_geo.fnx(n, i) = 0.0f;

  // rough 0 gives z0 1e-6; wallfac 2 doubles z0.
  for (auto [rough, fac] : {std::pair{0.0f, 1.0f}, std::pair{0.001f, 2.0f}}) {
    fill_state();
    f.iwet(15) = 0;
    g_fric.rough(i) = rough;
    g_fric.wallfac = fac;
    BOUND_UV();
    const float zexp = rough == 0.0f ? 1.0e-6f : 0.002f;
    EXPECT_FLOAT_EQ(f.spu(i), f.sp(i) - drag(n, f.u(i), zexp)) << rough << " " << fac;
  }
}

TEST_F(Rows, DryCellPressureRowsAverageTheirWetNeighbours) {
  start();
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  // Cell 9 dry between wet cells 8 (p 2) and 10 (p 4), dry north and south.
  fill_state();
  f.iwet(9) = 0;
  f.iwet(3) = 0;
  f.iwet(15) = 0;
  f.p(9) = 0.0f;
  f.p(8) = 2.0f;
  f.p(10) = 4.0f;
  BND_PP_DRYCELLS();
  // No source in the solve: the level difference enters when the correction is taken from the
  // row after it (PVFC), so the dry row leaves no solver error in the wet cells.
  EXPECT_EQ(f.su(9), 0.0f);
  EXPECT_EQ(f.sp(9), 0.0f);
  EXPECT_EQ(f.acoef(face(9, 4), 9), 1.0f);
  EXPECT_EQ(f.acoef(face(9, 2), 9), 1.0f);
  EXPECT_EQ(f.acoef(face(9, 1), 9), 0.0f);
  // A wet cell keeps its row.
  EXPECT_EQ(f.su(8), 1.0f + 8.0f);

  // Cell 7 (west edge) dry, its only wet neighbour the ghost of its open face: the row follows
  // the ghost's level alone, so a dry boundary cell takes up the forced level and wets again.
  fill_state();
  for (int c : {1, 8, 13}) f.iwet(c) = 0;
  f.iwet(7) = 0;
  const int kw = face(7, 4);
  const int gw = g.cell2cell(kw, 7);
  ASSERT_EQ(f.iwet(gw), 1);
  BND_PP_DRYCELLS();
  EXPECT_EQ(f.acoef(kw, 7), 1.0f);
  for (int k = 1; k <= g.ncface(7); ++k) {
    if (k == kw) continue;
    EXPECT_EQ(f.acoef(k, 7), 0.0f) << k;
  }
  EXPECT_EQ(f.su(7), 0.0f);

  // With the ghost dry too, no neighbour is wet: the dsxy branch over the active neighbours.
  f.iwet(gw) = 0;
  BND_PP_DRYCELLS();
  EXPECT_EQ(f.acoef(kw, 7), 0.0f);
  for (int k = 1; k <= g.ncface(7); ++k) {
    const int nb = g.cell2cell(k, 7);
    if (nb > g.ncells) continue;
    EXPECT_EQ(f.acoef(k, 7), g.dsxy(k, 7));
  }
  EXPECT_EQ(f.su(7), 0.0f);
}

TEST_F(Rows, WaterLevelFacesMoveTheirCoefficientOnceAndKeepTheDiagonal) {
  start();
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  fill_state();
  const int i = 7, k = face(7, 4), gh = g.cell2cell(k, i);
  auto diag = [&] {
    float s = 0.0f;
    for (int m = 1; m <= g.ncface(i); ++m) s += f.acoef(m, i);
    return s - f.sp(i);
  };
  const float d0 = diag(), a = f.acoef(k, i), su = f.su(i);
  BND_PP(1, ints({i}), ints({k}), floats({0.3f}));
  EXPECT_FLOAT_EQ(diag(), d0);
  EXPECT_FLOAT_EQ(f.pp(gh), f.grav * 0.3f - f.p(gh));
  EXPECT_FLOAT_EQ(f.su(i), su + a * f.pp(gh));
  // Listed again by a later string: no second move, only the ghost correction is rewritten.
  const float su1 = f.su(i), sp1 = f.sp(i);
  BND_PP(1, ints({i}), ints({k}), floats({0.6f}));
  EXPECT_EQ(f.su(i), su1);
  EXPECT_EQ(f.sp(i), sp1);
  EXPECT_FLOAT_EQ(f.pp(gh), f.grav * 0.6f - f.p(gh));

  // A flux string's faces end with acoef 0, before any level is imposed.
  fill_state();
  BND_DEF& b = g_bnd;
  const BND_DEF saved = b;
  b.nqstr = 1;
  b.q_str.resize(1);
  b.q_str(1).nbndcells = 1;
  b.q_str(1).cells = ints({13});
  b.q_str(1).faces = ints({face(13, 4)});
  const float su13 = f.su(13), sp13 = f.sp(13);
  BOUND_PP();
  EXPECT_EQ(f.acoef(face(13, 4), 13), 0.0f);
  EXPECT_EQ(f.su(13), su13);  // the later water-level string finds the face already cut
  EXPECT_EQ(f.sp(13), sp13);
  b = saved;
}

TEST_F(Rows, SetUpAlongAStringFollowsTheUniformForcing) {
  start();
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  MET_DEF& m = g_met;
  for (int c = 1; c <= g.ncellsD; ++c) f.h(c) = 2.0f;
  // The south string: faces normal to y, the string runs along x, 10 m apart.
  const Array1<int> cells = ints({2, 3, 4, 5}), faces = ints({face(2, 3), face(3, 3), face(4, 3), face(5, 3)});
  const Array1<float> levels = floats({0.1f, 0.2f, 0.3f, 0.4f});
  Array1<float> out(4, -9.0f);
  m.windcurveon = false;
  m.windlagrangian = 0;
  BND_WSE_ADJUST(4, cells, faces, levels, out);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(out(k), levels(k)) << "zero forcing";

  m.windcurveon = true;
  m.tauwindconstx = 2.0e-4f;
  const float step = 2.0e-4f * 10.0f / (f.grav * 2.0f);
  struct Case {
    int n, mid;
  };
  for (Case c : {Case{2, 1}, Case{3, 1}, Case{4, 2}}) {
    Array1<int> cc(c.n), ff(c.n);
    Array1<float> lv(c.n, 0.25f), o(c.n, -9.0f);
    for (int k = 1; k <= c.n; ++k) cc(k) = cells(k), ff(k) = faces(k);
    BND_WSE_ADJUST(c.n, cc, ff, lv, o);
    EXPECT_EQ(o(c.mid), 0.25f) << c.n;
    for (int k = 1; k <= c.n; ++k)
      EXPECT_NEAR(o(k) - 0.25f, static_cast<float>(k - c.mid) * step, 1.0e-3f * step) << c.n << " " << k;
  }
  // One cell: no set-up.
  Array1<float> one(1, -9.0f);
  BND_WSE_ADJUST(1, ints({2}), ints({face(2, 3)}), floats({0.25f}), one);
  EXPECT_EQ(one(1), 0.25f);
  // The wall stress also reaches the imposed levels of BOUND_PP: exact at the middle position.
  fill_state();
  for (int c = 1; c <= g.ncellsD; ++c) f.h(c) = 2.0f, f.iwet(c) = 1;
  H_TYPE& r = g_bnd.h_str(2);
  ASSERT_TRUE(r.wsecorr);
  for (int k = 1; k <= 4; ++k) r.wsebnd(k) = 0.25f;
  BOUND_PP();
  EXPECT_EQ(r.wsebndww(2), 0.25f);
  EXPECT_NEAR(r.wsebndww(4) - 0.25f, 2.0f * step, 1.0e-3f * step);
  EXPECT_NEAR(r.wsebndww(1) - 0.25f, -step, 1.0e-3f * step);
  m.windcurveon = false;
  m.tauwindconstx = 0.0f;
}

TEST_F(Rows, ADryingDepthOfZeroIsRefusedNamingTheCard) {
  const std::string out = tqrtest::stop_text([&] { start("DRYING_DEPTH 0\n", false); });
  EXPECT_NE(out.find("DRYING_DEPTH"), std::string::npos) << out;
  EXPECT_NE(out.find("Invalid Card Value"), std::string::npos) << out;
}

}  // namespace
