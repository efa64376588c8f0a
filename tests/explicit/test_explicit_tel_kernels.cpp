// Telescoping explicit kernels: face state, wetting and drying and continuity, advection and
// momentum on small grids with hand-checked answers, and runs with known answers across a
// refinement step (lake at rest, a filling basin, the seiche, one and four threads).
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <tuple>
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
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

const char* kStill = "BOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\n";

struct TelKernels : tqrtest::ExplicitCaseTest {
  std::string start(const std::string& tel, const std::string& cards = "",
                    const std::vector<std::vector<int>>& strings = {}) {
    return start_tel(tel, "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 10 hrs\n" + cards, strings);
  }
  static float qmax() {
    float m = 0.0f;
    for (int f = 1; f <= g_exp.nfacesx; ++f) m = std::max(m, std::fabs(g_exp.qfx(f)));
    for (int f = 1; f <= g_exp.nfacesy; ++f) m = std::max(m, std::fabs(g_exp.qfy(f)));
    return m;
  }
};

// nx x ny coarse cells of h, the east half refined 2:1; depth per cell from depth(x, y).
std::string east_refined(int nx, int ny, float h, const std::function<float(float, float)>& depth) {
  std::vector<teltest::TelRec> recs =
      teltest::refined_recs(nx, ny, h, 1.0f, [nx](int i, int) { return i >= nx / 2; }, teltest::coarse_first);
  for (teltest::TelRec& r : recs) r.depth = depth(r.x, r.y);
  return teltest::tel_text(recs);
}

// ---------------------------------------------------------------------------------------------
// Runs with known answers

TEST_F(TelKernels, StillWaterOverAFlatBedStaysExactlyStill) {
  start(east_refined(8, 4, 10.0f, [](float, float) { return 3.0f; }), kStill);
  ASSERT_GT(g_exp.nirrfacex, 0);
  steps(200);
  EXPECT_EQ(qmax(), 0.0f);
  for (int i = 1; i <= g_geo.ncells; ++i) ASSERT_EQ(g_flow.eta(i), 0.0f) << i;
}

TEST_F(TelKernels, LakeAtRestOverAnUnevenBedAcrossTheRefinementStep) {
  // Beds from 1.2 m to 6 m deep, and a shoal that stays dry on its film.
  start(east_refined(8, 4, 10.0f,
                     [](float x, float y) {
                       if (x > 45.0f && x < 60.0f && y > 10.0f && y < 25.0f) return -0.5f;
                       return 1.2f + std::fmod(0.37f * x + 0.53f * y, 4.8f);
                     }),
        std::string(kStill) + "HYDRO_TIMESTEP 0.5 sec\n");
  ASSERT_GT(g_exp.nirrfacey, 0);
  const double v0 = volume();
  float q = 0.0f;
  steps(400, [&] { q = std::max(q, qmax()); });
  EXPECT_LT(q, 1e-6f);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    if (g_geo.zb(i) > 0.0f) {
      EXPECT_EQ(g_flow.iwet(i), 0) << i;
    } else {
      EXPECT_NEAR(g_flow.eta(i), 0.0f, 1e-6f) << i;
    }
  }
  EXPECT_NEAR(volume(), v0, 1e-6 * v0);
}

TEST_F(TelKernels, FluxStringFillsTheBasinByItsInflow) {
  // West string on the three coarse cells of the west column (cells 1, 5, 9 of a coarse-first
  // numbering of 8 x 3): 2 m3/s in.
  start(east_refined(8, 3, 10.0f, [](float, float) { return 2.0f; }),
        std::string(kStill) + "HYDRO_TIMESTEP 0.5 sec\nRAMP_DURATION 0.05 hrs\n"
        "BOUNDARY_BEGIN\n  CELLSTRING \"b.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE 2 m^3/s\n"
        "  FLUX_END\nBOUNDARY_END\n",
        {{1, 5, 9}});
  ASSERT_EQ(g_exp.fluxdir.size(), 1u);
  EXPECT_FALSE(g_exp.fluxdir[0].fdyface);
  EXPECT_EQ(g_exp.fluxdir[0].fdsign, 1);
  const double v0 = volume();
  double in = 0.0;
  steps(600, [&] { in += 2.0 * g_time.ramp * 0.5; });
  EXPECT_GT(in, 300.0);
  EXPECT_NEAR(volume() - v0, in, 1e-5 * (v0 + in));
  // The water spreads east across the refinement step.
  EXPECT_GT(g_flow.eta(g_geo.ncells), 0.0f);
}

// Gravest seiche of a closed basin 10 km x 1 km, 10 m deep, 100 m cells refined to 50 m in the
// east half: period 2 L / sqrt(g h).
TEST_F(TelKernels, SeichePeriodVolumeAndThreadCountIndependence) {
  const std::string tel = east_refined(100, 10, 100.0f, [](float, float) { return 10.0f; });
  const std::string cards = std::string(kStill) + "HYDRO_TIMESTEP 2 sec\nADVECTION_SCHEME NONE\n";
  const float L = 10000.0f;
  auto seiche = [&](float x) { return 0.05f * std::cos(3.14159265f * x / L); };

  std::vector<std::vector<float>> fields;
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    start(tel, cards);
    set_level(seiche);
    steps(100);
    std::vector<float> f(g_flow.eta.begin(), g_flow.eta.end());
    f.insert(f.end(), g_exp.qfx.begin(), g_exp.qfx.end());
    f.insert(f.end(), g_exp.qfy.begin(), g_exp.qfy.end());
    fields.push_back(f);
  }
  ASSERT_EQ(fields[0].size(), fields[1].size());
  EXPECT_EQ(std::memcmp(fields[0].data(), fields[1].data(), fields[0].size() * sizeof(float)), 0);

  omp_set_num_threads(saved_threads);
  start(tel, cards);
  set_level(seiche);
  const double v0 = volume();
  int probe = 1;  // the west-most cell of the first row
  for (int i = 1; i <= g_geo.ncells; ++i)
    if (g_geo.x(i) < g_geo.x(probe) || (g_geo.x(i) == g_geo.x(probe) && g_geo.y(i) < g_geo.y(probe))) probe = i;
  std::vector<double> down;
  float last = g_flow.eta(probe), top = 0.0f;
  double t = 0.0, vdev = 0.0;
  steps(5200, [&] {
    t += 2.0;
    const float now = g_flow.eta(probe);
    if (last > 0.0f && now <= 0.0f) down.push_back(t - 2.0 * now / (now - last));
    if (t > 4.0 * 2019.3) top = std::max(top, now);
    last = now;
    vdev = std::max(vdev, std::fabs(volume() - v0) / v0);
  });
  ASSERT_GE(down.size(), 5u);
  const double period = (down[4] - down[0]) / 4.0;
  const double want = 2.0 * L / std::sqrt(9.81 * 10.0);
  EXPECT_NEAR(period / want, 1.0, 0.01) << "period " << period;
  EXPECT_LT(vdev, 1e-6);
  // No friction: after five periods the amplitude is that of the start within 5 %.
  EXPECT_NEAR(top / seiche(g_geo.x(probe)), 1.0, 0.05) << top;
  std::cout << "Telescoping seiche: period " << period << " s (" << want << "), amplitude after five periods "
            << top << ", largest volume change " << vdev << "\n";
}

// Forcing across the refinement step of a closed basin 1600 m x 200 m, 10 m deep (16 x 2 cells of
// 100 m, the east half of 50 m), bed friction damping the seiche: a wind from the west sets the
// surface up by tauwindx L / (g h) between the end columns; a pressure 1000 Pa higher on the east
// half lowers it there by 1000 / (1025 g) below the west half.
TEST_F(TelKernels, WindSetUpAndInverseBarometerAcrossTheRefinementStep) {
  const std::string tel = east_refined(16, 2, 100.0f, [](float, float) { return 10.0f; });
  auto xys = [](float v) { return "XYS 1 2 \"curve\"\n0 " + std::to_string(v) + "\n100 " + std::to_string(v) + "\n"; };
  dir.write("speed.xys", xys(10.0f));
  dir.write("dir.xys", xys(270.0f));
  // Mean level over the cells whose centre lies within 60 m of x0.
  auto column = [](float x0) {
    double sum = 0.0;
    int n = 0;
    for (int i = 1; i <= g_geo.ncells; ++i)
      if (std::fabs(g_geo.x(i) - x0) < 60.0f) sum += g_flow.eta(i), ++n;
    return sum / n;
  };
  {
    SCOPED_TRACE("wind");
    start(tel, "HYDRO_TIMESTEP 2 sec\nRAMP_DURATION 0.5 hrs\nMANNINGS_N_CONSTANT 0.04\n"
               "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n");
    double sum = 0.0;
    int n = 0;
    steps(3600, [&] {
      if (g_time.timehrs > 1.5f) sum += column(1575.0f) - column(50.0f), ++n;
    });
    ASSERT_GT(n, 100);
    const float tau = g_met.tauwindx(1);
    ASSERT_GT(tau, 0.0f);
    const double want = tau * 1525.0 / (9.81 * 10.0);
    EXPECT_NEAR(sum / n, want, 0.1 * want) << tau;
  }
  {
    SCOPED_TRACE("pressure");
    start(tel, "HYDRO_TIMESTEP 2 sec\nMANNINGS_N_CONSTANT 0.04\nWATER_DENSITY 1025\n");
    for (int i = 1; i <= g_geo.ncellsD; ++i) g_met.pressatm(i) = g_geo.x(i) > 800.0f ? 1000.0f : 0.0f;
    double sum = 0.0;
    int n = 0;
    steps(3600, [&] {
      if (g_time.timehrs > 1.5f) sum += column(400.0f) - column(1200.0f), ++n;
    });
    ASSERT_GT(n, 100);
    const double want = 1000.0 / (1025.0 * 9.81);
    EXPECT_NEAR(sum / n, want, 0.05 * want);
  }
}

// ---------------------------------------------------------------------------------------------
// Face state, wetting and drying, continuity

TEST_F(TelKernels, FaceVelocitiesAndClearedExtrapolationFaces) {
  start(east_refined(4, 2, 10.0f, [](float, float) { return 1.0f; }));
  EXP_DEF& e = g_exp;
  for (int f = 1; f <= e.nfacesx; ++f) e.qfxold(f) = 0.5f;
  UPDATE_UV_FROM_QXQY_TEL();
  for (int f = 1; f <= e.nfacesx; ++f) EXPECT_FLOAT_EQ(e.ufx(f), 0.5f) << f;
  EXPECT_EQ(e.ufx(0), 0.0f);
  e.nextw = 1;
  e.iextw.resize(1, 2, 0);
  e.iextw(1, 1) = 1;
  e.iextw(1, 2) = 2;
  e.qfx(1) = 3.0f;
  UPDATE_Q_AND_U_EXTRAPOLATIONS_TEL();
  EXPECT_EQ(e.qfx(1), 0.0f);
  EXPECT_EQ(e.qfxold(1), 0.0f);
  EXPECT_EQ(e.ufx(1), 0.0f);
  EXPECT_EQ(e.qfxold(2), 0.5f);
}

// A north string (sign -1) of a positive series discharges into the grid, that is towards -y; a
// time equal to a series time takes that entry; the ramp scales it.
TEST_F(TelKernels, FluxStringOnTheNorthSideFlowsSouth) {
  dir.write("q.xys", "XYS 1 3 \"q\"\n0 4\n1 8\n2 8\n");
  start(east_refined(8, 3, 10.0f, [](float, float) { return 2.0f; }),
        "RAMP_DURATION 0 hrs\nBOUNDARY_BEGIN\n  CELLSTRING \"b.bid\" 1\n  FLUX_BEGIN\n"
        "    FLUX_CURVE \"q.xys\"\n  FLUX_END\nBOUNDARY_END\n",
        {{9, 10}});
  ASSERT_EQ(g_exp.fluxdir.size(), 1u);
  const FLUXDIR_TYPE& d = g_exp.fluxdir[0];
  EXPECT_TRUE(d.fdyface);
  EXPECT_EQ(d.fdsign, -1);
  EXPECT_EQ(d.width, 20.0f);
  ASSERT_EQ(d.cells.size(), 2);
  EXPECT_EQ(d.cells(1), g_exp.cellface(1, 9));
  EXPECT_EQ(d.cells(2), g_exp.cellface(1, 10));
  // The unit discharge of the series' second entry, as the string record holds it.
  const float q1 = d.qunit(2);
  ASSERT_GT(q1, 0.0f);
  for (const auto& [hrs, ramp, want] : {std::tuple{1.0f, 1.0f, -q1}, std::tuple{0.5f, 1.0f, -0.75f * q1},
                                        std::tuple{1.0f, 0.0f, 0.0f}}) {
    g_time.timehrs = hrs;
    g_time.ramp = ramp;
    UPDATE_Q_BC_TEL();
    for (const int f : d.cells) {
      EXPECT_FLOAT_EQ(g_exp.qfy(f), want) << hrs;
      EXPECT_EQ(g_exp.qfyold(f), g_exp.qfy(f));
    }
  }
}

TEST_F(TelKernels, WetDryRulesOfTheFaces) {
  start(east_refined(4, 2, 10.0f, [](float, float) { return 1.0f; }));
  EXP_DEF& e = g_exp;
  const float hd = e.hdryexp;
  int f = 0;  // a regular interior x face
  for (int k = 1; k <= e.nregfacex && f == 0; ++k)
    if (!e.facebndx(e.regfacex(k))) f = e.regfacex(k);
  ASSERT_GT(f, 0);
  const int east = e.facecellx(1, f), west = e.facecellx(2, f);
  // Beds at the datum, so that a level is exactly its depth.
  g_geo.zb(east) = g_geo.zb(west) = 0.0f;
  auto depth = [&](int c, float d) { g_flow.eta(c) = d; };
  struct Case {
    float dwest, deast, q, want_pre, want;
  };
  for (const Case& c : {Case{hd, hd, 0.3f, 0.0f, 0.0f}, Case{0.5f * hd, 1.0f, 0.3f, 0.3f, 0.0f},
                        Case{0.5f * hd, 1.0f, -0.3f, -0.3f, -0.3f}, Case{1.0f, hd, -0.3f, -0.3f, 0.0f},
                        Case{1.0f, 1.0f, 0.3f, 0.3f, 0.3f}}) {
    depth(west, c.dwest);
    depth(east, c.deast);
    e.qfx(f) = c.q;
    UPDATE_WETDRY_TEL_PRE();
    EXPECT_EQ(e.qfx(f), c.want_pre) << c.dwest << " " << c.deast << " " << c.q;
    EXPECT_EQ(e.facewetx(f) != 0, c.want_pre != 0.0f || c.q == 0.0f);
    e.qfx(f) = c.q;
    UPDATE_WETDRY_TEL();
    EXPECT_EQ(e.qfx(f), c.want) << c.dwest << " " << c.deast << " " << c.q;
  }
}

TEST_F(TelKernels, ContinuityOfRegularIrregularMoundAndGhostCells) {
  start(east_refined(4, 2, 10.0f, [](float, float) { return 1.0f; }));
  EXP_DEF& e = g_exp;
  ASSERT_GT(e.nregcell, 0);
  ASSERT_GT(e.nirrcell, 0);
  const int reg = e.regcell(1), irr = e.irrcell(1);
  e.qfx.fill(0.0f);
  e.qfy.fill(0.0f);
  // Equal discharges through both x faces and both y faces of a regular cell keep its level.
  for (int s : {3, 7}) e.qfx(e.cellface(s, reg)) = 0.7f;
  for (int s : {1, 5}) e.qfy(e.cellface(s, reg)) = -0.2f;
  const float eta0 = g_flow.eta(reg);
  UPDATE_WSE_TEL();
  EXPECT_EQ(e.etanew(reg), eta0);
  // The irregular cell loses water through its east faces: 0.1 m2/s each.
  e.qfx.fill(0.0f);
  e.qfy.fill(0.0f);
  for (int s : {3, 4}) e.qfx(e.cellface(s, irr)) = 0.1f;
  e.qfx(0) = 0.0f;
  double out = 0.0;
  for (int s : {3, 4}) out += 0.1 * e.facewidthx(e.cellface(s, irr));
  UPDATE_WSE_TEL();
  const float drop = g_flow.eta(irr) - e.etanew(irr);
  EXPECT_NEAR(drop, e.dtexp * out / (g_geo.dx(irr) * g_geo.dy(irr)), 1e-6);
  // As a rubble-mound cell of porosity 0.2 it falls five times as fast; not without structxon.
  e.nrm = 1;
  e.rmcell.resize(1, irr);
  e.rmpor.resize(1, 0.2f);
  e.rmxon = true;
  e.structxon = false;
  UPDATE_WSE_TEL();
  EXPECT_FLOAT_EQ(g_flow.eta(irr) - e.etanew(irr), drop);
  e.structxon = true;
  UPDATE_WSE_TEL();
  EXPECT_NEAR((g_flow.eta(irr) - e.etanew(irr)) / drop, 5.0, 1e-3);
  // Drained below its bed: the film, dry, and the ghost cells take the level.
  e.structxon = false;
  for (int s : {3, 4}) e.qfx(e.cellface(s, irr)) = 100.0f;
  UPDATE_WSE_TEL();
  EXPECT_EQ(e.etanew(irr), static_cast<float>(static_cast<double>(g_geo.zb(irr)) + 0.1 * e.hdryexp));
  EXPECT_EQ(g_flow.iwet(irr), 0);
  for (int k = 1; k <= e.nghostpair; ++k) EXPECT_EQ(e.etanew(e.ghostpair(2, k)), e.etanew(e.ghostpair(1, k)));
}

// ---------------------------------------------------------------------------------------------
// Advection and momentum

TEST_F(TelKernels, AdvectionSwitchesAndGhostFaces) {
  start(east_refined(4, 2, 10.0f, [](float, float) { return 1.0f; }), "HYDRO_TIMESTEP 1 sec\n");
  EXP_DEF& e = g_exp;
  for (int f = 1; f <= e.nfacesx; ++f) e.qfxold(f) = e.ufx(f) = 0.01f * static_cast<float>(f % 7) - 0.02f;
  for (int f = 1; f <= e.nfacesy; ++f) e.qfyold(f) = e.vfy(f) = 0.02f * static_cast<float>(f % 5) - 0.03f;
  g_flow.vis.fill(0.3f);
  auto run = [&] {
    e.momfxx.fill(0.0f);
    e.momfxy.fill(0.0f);
    e.momfyy.fill(0.0f);
    e.momfyx.fill(0.0f);
    UPDATE_ADVECTION_TEL();
    UPDATE_ADVECTION_TEL_REG();
    std::vector<float> v(e.momfxx.begin(), e.momfxx.end());
    v.insert(v.end(), e.momfxy.begin(), e.momfxy.end());
    v.insert(v.end(), e.momfyy.begin(), e.momfyy.end());
    v.insert(v.end(), e.momfyx.begin(), e.momfyx.end());
    return v;
  };
  g_flow.useadvexp = g_flow.usemixexp = false;
  for (float x : run()) ASSERT_EQ(x, 0.0f);
  g_flow.useadvexp = true;
  const std::vector<float> a = run();
  g_flow.vis.fill(7.0f);
  for (int i = 1; i <= g_geo.ncells; ++i) g_flow.eta(i) += 0.5f;
  EXPECT_EQ(run(), a);
  // Ghost faces: an along flux where a forward face exists, never a cross flux.
  for (int f = 1; f <= e.nfacesx; ++f) {
    if (e.facebndx(f)) {
      EXPECT_EQ(e.momfxy(f), 0.0f) << f;
    }
    if (e.facenbrx(1, f) == 0) {
      EXPECT_EQ(e.momfxx(1, f), 0.0f) << f;
    }
  }
}

TEST_F(TelKernels, MomentumFrictionPressureAndGhostFaces) {
  start(east_refined(4, 2, 10.0f, [](float, float) { return 2.0f; }), "HYDRO_TIMESTEP 1 sec\n");
  EXP_DEF& e = g_exp;
  e.momfxx.fill(0.0f);
  e.momfxy.fill(0.0f);
  e.momfyy.fill(0.0f);
  e.momfyx.fill(0.0f);
  g_fric.cfrict.fill(0.0f);
  g_fric.uelwc.fill(0.5f);
  for (int f = 1; f <= e.nfacesx; ++f) e.qfxold(f) = 1.0f;
  for (int f = 1; f <= e.nfacesy; ++f) e.qfyold(f) = 1.0f;
  for (int f = 1; f <= e.nfacesx; ++f) e.qfx(f) = -9.0f;
  for (int f = 1; f <= e.nfacesy; ++f) e.qfy(f) = -9.0f;
  UPDATE_MOMENTUM_TEL();
  UPDATE_MOMENTUM_TEL_REG();
  const float H = 2.0f;
  for (int k = 1; k <= e.nregfacex; ++k) {
    const int f = e.regfacex(k);
    if (e.facebndx(f)) {
      EXPECT_EQ(e.qfx(f), -9.0f) << f;
    } else {
      EXPECT_EQ(e.qfx(f), 1.0f / (1.0f + e.dtexp * 1e-6f * 0.5f / H)) << f;
    }
  }
  for (int k = 1; k <= e.nregfacey; ++k) {
    const int f = e.regfacey(k);
    if (e.facebndy(f)) {
      EXPECT_EQ(e.qfy(f), -9.0f) << f;
    } else {
      EXPECT_EQ(e.qfy(f), 1.0f) << f;
    }
  }
  // Pressure: a level step across a regular x face; doubled density doubles the change.
  int f = 0;
  for (int k = 1; k <= e.nregfacex && f == 0; ++k)
    if (!e.facebndx(e.regfacex(k))) f = e.regfacex(k);
  const int c1 = e.facecellx(1, f), c2 = e.facecellx(2, f);
  g_fric.uelwc.fill(0.0f);
  g_flow.eta(c1) = 0.1f;
  std::vector<float> dq;
  for (float rho : {1.0f, 2.0f}) {
    e.rhorel(c1) = e.rhorel(c2) = rho;
    UPDATE_MOMENTUM_TEL_REG();
    dq.push_back(e.qfx(f) - 1.0f);
  }
  EXPECT_LT(dq[0], 0.0f);
  EXPECT_NEAR(dq[1] / dq[0], 2.0f, 1e-4f);
}

TEST_F(TelKernels, IrregularFaceDragIsTheWeightedMean) {
  start(east_refined(8, 6, 10.0f, [](float, float) { return 2.0f; }), "HYDRO_TIMESTEP 1 sec\n");
  EXP_DEF& e = g_exp;
  int f = 0, pos = 0;
  for (int k = 1; k <= e.nirrfacex && f == 0; ++k)
    if (!e.facebndx(e.irrfacex(k))) {
      f = e.irrfacex(k);
      pos = k;
    }
  ASSERT_GT(f, 0) << pos;
  // Partner cells: two cells other than the face's own.
  std::vector<int> other;
  for (int c = 1; c <= g_geo.ncells && other.size() < 2; ++c)
    if (c != e.facecellx(1, f) && c != e.facecellx(2, f)) other.push_back(c);
  e.facecellx(3, f) = other[0];
  e.facecellx(4, f) = other[1];
  e.momfxx.fill(0.0f);
  e.momfxy.fill(0.0f);
  e.xgradwt(1, f) = 1.0f;
  e.xgradwt(2, f) = 0.75f;
  e.xgradwt(3, f) = 0.125f;
  e.xgradwt(4, f) = 0.125f;
  const float cd[4] = {0.001f, 0.002f, 0.004f, 0.008f};
  for (int j = 1; j <= 4; ++j) g_fric.cfrict(e.facecellx(j, f)) = cd[j - 1];
  g_fric.uelwc.fill(1.0f);
  for (int j = 1; j <= 4; ++j) g_flow.eta(e.facecellx(j, f)) = 0.0f;
  e.qfxold(f) = 1.0f;
  UPDATE_MOMENTUM_TEL();
  const float C = (1.0f * cd[0] + 0.75f * cd[1] + 0.125f * cd[2] + 0.125f * cd[3]) / 2.0f;
  EXPECT_FLOAT_EQ(e.qfx(f), 1.0f / (1.0f + e.dtexp * C * 1.0f / 2.0f));
}

// The real program: a Cartesian grid card beside an existing case.tel runs on the telescoping grid.
TEST(ExplicitProgram, ExistingTelescopingFileWinsOverACartesianGridCard) {
  tqrtest::TempDir dir;
  dir.write("case_grid.cart", tqrtest::cart_grid_text(4, 2, 10.0f, 10.0f));
  dir.write("case.tel", east_refined(4, 2, 10.0f, [](float, float) { return 1.0f; }));
  const tqrtest::RunResult r =
      tqrtest::run_case(dir, "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 1 sec\n"
                             "SIMULATION_DURATION 0.01 hrs\nSOLUTION_SCHEME EXP\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\n      using explicit telescoping grid solver\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("using explicit cartesian grid solver"), std::string::npos);
}

}  // namespace
