// The closures library no run path uses: quasi-3D profile formulas and viscosities, surface
// stress of wind and waves, vegetation drag and radiation stress on the flow cells.
#include <cmath>
#include <vector>

#include "derivatives/der_test_util.h"
#include "friction/closures.h"
#include "meteorological/met.h"
#include "roller/roller.h"
#include "steering/wave_fields.h"
#include "utilities/cardfile.h"

using namespace tqr;

namespace {

struct Closures : ::testing::Test {
  tqrtest::StopGuard guard;
  FLOW_DEF saved_flow = g_flow;
  GEO_DEF saved_geo = g_geo;
  MET_DEF saved_met = g_met;
  WAVE_DEF saved_wave = g_wave;
  ROL_DEF saved_rol = g_rol;
  RUN_DEF saved_run = g_run;
  void SetUp() override {
    Q3D_DEFAULT();
    VEG_DEFAULT();
    g_flow = FLOW_DEF{};
    g_met = MET_DEF{};
    g_wave = WAVE_DEF{};
    g_rol = ROL_DEF{};
    g_run.couplingmode = 2;
  }
  void TearDown() override {
    card_unit(77).close();
    g_flow = saved_flow;
    g_geo = saved_geo;
    g_met = saved_met;
    g_wave = saved_wave;
    g_rol = saved_rol;
    g_run = saved_run;
  }
};

// Midpoint rule over the depth with many points.
template <class F>
double depth_integral(F f) {
  const int n = 20000;
  double s = 0.0;
  for (int k = 0; k < n; ++k) s += f((k + 0.5) / n);
  return s / n;
}

TEST_F(Closures, QuadraticSurfZoneProfile) {
  const float h = 2.5f, rho = 1025.0f, nu = 0.01f;
  float ax = 0, bx = 0, ay = 0, by = 0;
  Q3D_FLOW_COEF_SURFQUAD(h, rho, nu, 1.2f, 0.4f, ax, bx);
  Q3D_FLOW_COEF_SURFQUAD(h, rho, nu, -0.3f, 0.7f, ay, by);
  const float U = 0.6f, V = -0.2f;
  auto ux = [&](double s) { return U + ax * (s * s - 1.0 / 3.0) + bx * (s - 0.5); };
  auto uy = [&](double s) { return V + ay * (s * s - 1.0 / 3.0) + by * (s - 0.5); };
  // Depth mean U; bed and surface shear nu/h du/ds give the stresses over the density.
  EXPECT_NEAR(depth_integral(ux), U, 1e-6);
  EXPECT_NEAR(nu / h * bx, 0.4f / rho, 1e-9);
  EXPECT_NEAR(nu / h * (2 * ax + bx), 1.2f / rho, 1e-9);
  // Dispersion against the integral of the deviations' products.
  float dxx = 0, dxy = 0, dyy = 0;
  Q3D_FLOW_DISP_SURFQUAD(h, ax, bx, ay, by, dxx, dxy, dyy);
  const double ixx = h * depth_integral([&](double s) { return (ux(s) - U) * (ux(s) - U); });
  const double ixy = h * depth_integral([&](double s) { return (ux(s) - U) * (uy(s) - V); });
  const double iyy = h * depth_integral([&](double s) { return (uy(s) - V) * (uy(s) - V); });
  EXPECT_NEAR(dxx, ixx, 1e-5 * ixx);
  EXPECT_NEAR(dxy, ixy, 1e-5 * std::abs(ixy));
  EXPECT_NEAR(dyy, iyy, 1e-5 * iyy);
  // Profile points and the near-surface deviation.
  const float s[3] = {0.0f, 0.5f, 1.0f};
  float u[3];
  Q3D_VELPRO_SURFQUAD(U, ax, bx, 3, s, u);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(u[k], ux(s[k]), 1e-5);
  EXPECT_NEAR(Q3D_FLOW_UDS_SURFQUAD(ax, bx), u[2] - U, 1e-5);
}

TEST_F(Closures, VerticalViscosities) {
  // Defaults: base 1e-4 plus the shear term.
  EXPECT_NEAR(Q3D_EDDYVERT_MEAN(2.0f, 0.5f, 0.03f), 1e-4f + 0.067f * 2.0f * 0.53f, 1e-7f);
  g_q3d.q3dvisshear = 0.0f;
  g_q3d.q3dviscel = 0.01f;
  EXPECT_NEAR(Q3D_EDDYVERT_MEAN(4.0f, 0.5f, 0.03f), 1e-4f + 0.01f * 4.0f * std::sqrt(9.81f * 4.0f),
              1e-6f);

  float nub = 0, slope = 0;
  // Waves: slope from the wave form while below 2 (nu - viscos) / h.
  const float h = 2.0f, H = 1.0f, nu = 0.2f;
  const float wave = 0.0085f * std::sqrt(9.81f * h) / (0.7071f * H / h) + 0.05f;
  Q3D_EDDYVERT_BOTTOM_SLOPE(h, H, nu, nub, slope);
  EXPECT_NEAR(slope, wave, 1e-6f);
  EXPECT_NEAR(nub, nu - wave * h / 2, 1e-6f);
  // A small viscosity: the limit binds and the bottom value is the molecular viscosity.
  Q3D_EDDYVERT_BOTTOM_SLOPE(h, H, 0.02f, nub, slope);
  EXPECT_NEAR(slope, 2.0f * (0.02f - g_flow.viscos) / h, 1e-8f);
  EXPECT_NEAR(nub, g_flow.viscos, 1e-9f);
  // The bottom value never falls below 1e-6.
  g_flow.viscos = 0.0f;
  Q3D_EDDYVERT_BOTTOM_SLOPE(h, H, 0.002f, nub, slope);
  EXPECT_EQ(nub, 1e-6f);
  g_flow.viscos = FLOW_DEF{}.viscos;
  // No waves: the limit, without a fault.
  Q3D_EDDYVERT_BOTTOM_SLOPE(h, 0.0f, nu, nub, slope);
  EXPECT_NEAR(slope, 2.0f * (nu - g_flow.viscos) / h, 1e-7f);
}

TEST_F(Closures, SurfaceStressOfWindAndWaves) {
  const int n = 3;
  g_flow.h.resize(n, 2.0f);
  g_flow.u.resize(n, 0.5f);
  g_flow.v.resize(n, 0.0f);
  g_flow.us.resize(n, 0.1f);
  g_flow.vs.resize(n, 0.0f);
  g_geo.areap.resize(n, 100.0f);
  float tx = 0, ty = 0, us = 0;
  // No waves, constant wind stress: the wind stress.
  g_met.windcurveon = true;
  g_met.tauwindconstx = 0.3f;
  g_met.tauwindconsty = -0.4f;
  SURFACE_WINDWAVE_STRESS(2, tx, ty, us);
  EXPECT_EQ(tx, 0.3f);
  EXPECT_EQ(ty, -0.4f);
  EXPECT_FLOAT_EQ(us, std::sqrt(0.5f / 1025.0f));
  // Wind fields: the cell's stress.
  g_met.windcurveon = false;
  g_met.windfieldon = true;
  g_met.tauwindx.resize(n, 0.0f);
  g_met.tauwindy.resize(n, 0.0f);
  g_met.tauwindx(2) = 0.07f;
  SURFACE_WINDWAVE_STRESS(2, tx, ty, us);
  EXPECT_EQ(tx, 0.07f);
  EXPECT_EQ(ty, 0.0f);
  // Lagrangian frame: the coefficient times wind - current + mass flux, per area.
  g_met.windlagrangian = 1;
  g_met.wndx.resize(n, 10.0f);
  g_met.wndy.resize(n, 2.0f);
  g_met.windcoef.resize(n, 5.0f);
  SURFACE_WINDWAVE_STRESS(2, tx, ty, us);
  EXPECT_FLOAT_EQ(tx, 0.05f * (10.0f - 0.5f + 0.1f));
  EXPECT_FLOAT_EQ(ty, 0.05f * 2.0f);
  // Breaking waves add their share along the wave direction.
  g_met = MET_DEF{};
  g_run.couplingmode = 3;
  g_wave.wavediss.resize(n, 20.0f);
  g_wave.Whgt.resize(n, 1.0f);
  g_wave.wunitx.resize(n, 0.6f);
  g_wave.wunity.resize(n, 0.8f);
  g_wave.rolenergy.resize(n, 100.0f);
  g_rol.roleffcoef = 0.5f;
  const float t = (0.5f * 20.0f + 0.5f * 9.81f * 0.1f * 100.0f) * 0.5f / std::sqrt(9.81f * 2.0f);
  const float s = t * (1.0f / (2.0f * 1.4142135f)) / 2.0f;
  SURFACE_WINDWAVE_STRESS(1, tx, ty, us);
  EXPECT_FLOAT_EQ(tx, 0.6f * s);
  EXPECT_FLOAT_EQ(ty, 0.8f * s);
}

TEST_F(Closures, VegetationDragCardsAndSummary) {
  const std::vector<std::string> unknown = tqrtest::offer_cards(
      {"INCLUDE_VEGETATION ON", "VEGETATION_HEIGHT 0.5", "VEGETATION_DIAMETER 0.01",
       "VEGETATION_STEM_DENSITY veg.h5 \"Datasets/stems\"", "VEGETATION_CD 2"},
      [](const std::string& name) {
        bool found = false;
        VEG_CARDS(name, found);
        return found;
      });
  EXPECT_EQ(unknown, std::vector<std::string>{"VEGETATION_CD"});
  EXPECT_TRUE(g_veg.vegflag);
  EXPECT_EQ(g_veg.vegheight, 0.5f);
  EXPECT_EQ(g_veg.vegdiam, 0.01f);
  EXPECT_EQ(g_veg.vegdensfile, "veg.h5");
  EXPECT_EQ(g_veg.vegdenspath, "Datasets/stems");
  tqrtest::offer_cards({"INCLUDE_VEGETATION YES"}, [](const std::string& name) {
    bool found = false;
    VEG_CARDS(name, found);
    return found;
  });
  EXPECT_TRUE(g_veg.vegflag);  // another word leaves it
  EXPECT_EQ(tqrtest::capture_stdout([] { VEG_PRINT(); }),
            "\n" + tqrtest::summary_value_line("Vegetation Flow Drag:", "ON") + "\n");

  // Drag: sp lowered by c n min(hv, h)^2 / h uv A, c = factor 0.5 cd d.
  GEO_DEF& g = g_geo;
  g.ncells = 3;
  g.ncellsD = 4;
  g.areap.resize(4, 50.0f);
  g_flow.h.resize(4, 0.0f);
  g_flow.uv.resize(4, 0.4f);
  g_flow.h(1) = 0.3f;  // below the vegetation height
  g_flow.h(2) = 2.0f;  // above it; cell 3 is dry
  g_veg.vegdens.resize(4, 200.0f);
  Array1<float> sp(4, -1.0f);
  VEG_DRAG(sp);
  const float c = 0.75f * 0.5f * 1.0f * 0.01f;
  EXPECT_FLOAT_EQ(sp(1), -1.0f - c * 200.0f * 0.3f * 0.3f / 0.3f * 0.4f * 50.0f);
  EXPECT_FLOAT_EQ(sp(2), -1.0f - c * 200.0f * 0.25f / 2.0f * 0.4f * 50.0f);
  EXPECT_EQ(sp(3), -1.0f);
  EXPECT_EQ(sp(4), -1.0f);  // dummy cell
}

struct RadStress : dertest::DerTest {
  WAVE_DEF saved_wave = g_wave;
  void TearDown() override {
    g_wave = saved_wave;
    DerTest::TearDown();
  }
  static void waves(float h, float H) {
    const long n = g_geo.ncellsD;
    g_flow.h.resize(n, h);
    WAVE_DEF& w = g_wave;
    w.Whgt.resize(n, H);
    w.Wper.resize(n, 8.0f);
    w.Wlen.resize(n, 60.0f);
    w.wunitx.resize(n, 0.8f);
    w.wunity.resize(n, 0.6f);
  }
};

TEST_F(RadStress, UniformWavesGiveNoForceAndASteepFieldStops) {
  cart({1, 1, 1, 1, 1}, {1, 1, 1, 1});
  init(2);
  waves(3.0f, 1.5f);
  const long n = g_geo.ncellsD;
  Array1<float> fx(n, 7.0f), fy(n, 7.0f);
  WAVE_RAD_STRESS_FL(fx, fy);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    EXPECT_NEAR(fx(i), 0.0f, 1e-5f) << i;
    EXPECT_NEAR(fy(i), 0.0f, 1e-5f) << i;
  }
  // A height rising 5 m per metre along x: forces far above 10.
  for (long i = 1; i <= n; ++i) g_wave.Whgt(i) = std::max(0.0f, 5.0f * g_geo.x(i));
  const std::string text = tqrtest::stop_text([&] { WAVE_RAD_STRESS_FL(fx, fy); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      text, {"ERROR: Found NaN", " i:          ", " h(i):       ", " wavstrx(i): ",
             " wavstry(i): ", " whgt(i):    ", " wunitx(i):  ", " wunity(i):  ", " wlen(i):    ",
             " wper(i):    ", " Sxx(i):     ", " Sxy(i):     ", " Syy(i):     "}))
      << text;
}

}  // namespace
