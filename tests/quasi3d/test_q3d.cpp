// Quasi-three-dimensional profiles: cards, arrays and summary; the profile shapes of a cell
// against their analytic forms; dispersion, near-surface, wave-weighted and sediment terms
// against depth integrals; the per-cell drivers; and a run, which does not know the cards.
#include <omp.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "friction/friction.h"
#include "friction/friction_lib.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "quasi3d/q3d.h"
#include "roller/roller.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/cardfile.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Midpoint rule over the depth; the substitution s = t^3 resolves the logarithmic bed end.
template <class F>
double depth_integral(F f, int n = 200000) {
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    const double t = (k + 0.5) / n;
    sum += f(t * t * t) * 3.0 * t * t;
  }
  return sum / n;
}

// Same with the substitution towards both ends (log ends at the bed and the surface).
template <class F>
double depth_integral2(F f) {
  return depth_integral([&](double s) { return s < 0.5 ? f(s) : 0.0; }) * 1.0 +
         depth_integral([&](double s) { return s <= 0.5 ? f(1.0 - s) : 0.0; });
}

std::vector<std::string> offer(const std::vector<std::string>& lines) {
  return tqrtest::offer_cards(lines, [](const std::string& name) {
    bool found = false;
    Q3D_CARDS(name, found);
    return found;
  });
}

struct Q3d : ::testing::Test {
  tqrtest::StopGuard guard;
  FLOW_DEF saved_flow = g_flow;
  GEO_DEF saved_geo = g_geo;
  MET_DEF saved_met = g_met;
  WAVE_DEF saved_wave = g_wave;
  ROL_DEF saved_rol = g_rol;
  RUN_DEF saved_run = g_run;
  FRIC_DEF saved_fric = g_fric;
  SED_DEF saved_sed = g_sed;
  void SetUp() override {
    Q3D_DEFAULT();
    g_flow = FLOW_DEF{};
    g_met = MET_DEF{};
    g_wave = WAVE_DEF{};
    g_rol = ROL_DEF{};
    g_fric = FRIC_DEF{};
    g_sed = SED_DEF{};
    g_run.couplingmode = 2;
  }
  void TearDown() override {
    card_unit(77).close();
    Q3D_DEFAULT();
    g_flow = saved_flow;
    g_geo = saved_geo;
    g_met = saved_met;
    g_wave = saved_wave;
    g_rol = saved_rol;
    g_run = saved_run;
    g_fric = saved_fric;
    g_sed = saved_sed;
  }
  // n active cells (one dummy), wet, depth h, current (u, v), drag coefficient cd.
  static void cells(int n, float h, float u, float v, float cd) {
    g_geo.ncells = n;
    g_geo.ncellsD = n + 1;
    const long nd = n + 1;
    g_geo.areap.resize(nd, 100.0f);
    FLOW_DEF& f = g_flow;
    f.iwet.resize(nd, 1);
    f.iwet(nd) = 0;
    f.h.resize(nd, h);
    f.u.resize(nd, u);
    f.v.resize(nd, v);
    f.uv.resize(nd, std::sqrt(u * u + v * v));
    for (Array1<float>* a : {&f.us, &f.vs, &f.dux, &f.duy, &f.dvx, &f.dvy}) a->resize(nd, 0.0f);
    FRIC_DEF& r = g_fric;
    r.cfrict.resize(nd, cd);
    r.uelwc.resize(nd, std::sqrt(u * u + v * v));
    r.taub.resize(nd, f.rhow * cd * (u * u + v * v));
    r.rough.resize(nd, 0.001f);
  }
  // Breaking waves over all cells.
  static void waves(float H, float diss, float ux, float uy) {
    const long nd = g_geo.ncellsD;
    g_run.couplingmode = 3;
    WAVE_DEF& w = g_wave;
    w.Whgt.resize(nd, H);
    w.Wper.resize(nd, 8.0f);
    w.Wlen.resize(nd, 40.0f);
    w.wunitx.resize(nd, ux);
    w.wunity.resize(nd, uy);
    w.wavediss.resize(nd, diss);
    w.rolenergy.resize(nd, 0.0f);
    w.Worb.resize(nd, 0.5f);
    g_rol.roleffcoef = 0.0f;  // no roller: the dissipation acts at the surface directly
  }
};

TEST_F(Q3d, CardsSettingsAndArrays) {
  // Defaults.
  EXPECT_FALSE(g_q3d.q3dflag);
  EXPECT_TRUE(g_q3d.q3dtoflow);
  EXPECT_EQ(g_q3d.q3dstreamprof, 1);
  EXPECT_EQ(g_q3d.q3dnvgrid, 50);
  const std::vector<std::string> unknown = offer({
      "QUASI3D_MODE ON",
      "QUASI3D_TO_FLOW OFF",
      "WAVE_CUR_DEV_INTER ON",
      "WAVE_EFFECTIVE_VELOCITY WEIGHTED",
      "STREAMWISE_PROFILE POWER",
      "TRANSVERSE_PROFILE LINEAR",
      "SURFZONE_PROFILE LOG",
      "EDDY_VISCOSITY_VERTICAL_BACKGROUND 1e-9",  // raised to 1e-6
      "EDDY_VISCOSITY_VERTICAL_SHEAR -1",         // raised to 0
      "EDDY_VISCOSITY_VERTICAL_EFF 0.3",
      "EDDY_VISCOSITY_VERTICAL_SLOPE 0",          // raised to 1e-6
      "EDDY_VISCOSITY_VERTICAL_SLOPE_COEFF 0.01",
      "VERTICAL_GRID_NUMBER 500",                 // at most 100
      "VERTICAL_LAYERS_NUMBER 1",                 // at least 2, layers on
      "QUASI3D_DISPERSION ON",
  });
  EXPECT_EQ(unknown, std::vector<std::string>{"QUASI3D_DISPERSION"});
  const Q3D_DEF& q = g_q3d;
  EXPECT_TRUE(q.q3dflag);
  EXPECT_FALSE(q.q3dtoflow);
  EXPECT_TRUE(q.q3dwavcur);
  EXPECT_EQ(q.q3dwaveffvel, 3);
  EXPECT_EQ(q.q3dstreamprof, 2);
  EXPECT_EQ(q.q3dtransprof, 1);
  EXPECT_EQ(q.q3dsurfprof, 2);
  EXPECT_EQ(q.q3dvisbase, 1e-6f);
  EXPECT_EQ(q.q3dvisshear, 0.0f);
  EXPECT_EQ(q.q3dsurffac, 0.3f);
  EXPECT_EQ(q.q3dslopebase, 1e-6f);
  EXPECT_EQ(q.q3dslopecoef, 0.01f);
  EXPECT_EQ(q.q3dnvgrid, 100);
  EXPECT_EQ(q.q3dnlay, 2);
  EXPECT_TRUE(q.q3dlayers);

  // Choice words match whole entries exactly; other words keep the setting. The factor card
  // switches the interaction by its size.
  offer({"STREAMWISE_PROFILE log", "SURFZONE_PROFILE QUADRATIC", "TRANSVERSE_PROFILE NONE",
         "WAVE_CUR_DEV_INTER_FACTOR 0", "VERTICAL_GRID_NUMBER 2", "QUASI3D_LAYERS OFF",
         "Q3D_MODE OFF"});
  EXPECT_EQ(q.q3dstreamprof, 2);
  EXPECT_EQ(q.q3dsurfprof, 2);
  EXPECT_EQ(q.q3dtransprof, 0);
  EXPECT_FALSE(q.q3dwavcur);
  EXPECT_EQ(q.q3dwavcurfac, 0.0f);
  EXPECT_EQ(q.q3dnvgrid, 5);
  EXPECT_FALSE(q.q3dlayers);
  EXPECT_FALSE(q.q3dflag);
  offer({"WAVE_CUR_DEV_INTER_FACTOR 0.8", "VERTICAL_GRID_NUMBER_LAYERS 20",
         "EDDY_VISCOSITY_VERTICAL_CELERITY 0.02"});
  EXPECT_TRUE(q.q3dwavcur);
  EXPECT_EQ(q.q3dnlay, 10);

  // A malformed number stops naming the card line.
  const std::string text = tqrtest::stop_text([] { offer({"EDDY_VISCOSITY_VERTICAL_BASE abc"}); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      text, {"Invalid Card Specification:", "EDDY_VISCOSITY_VERTICAL_BASE abc",
             "  Invalid Card Value", "  Line 1 of "}))
      << text;

  // Arrays: profile elevations k/(n+1), layers k/(n-1) within 0.02..0.98; the base viscosity is
  // at least the kinematic viscosity, and only the celerity term is kept.
  g_geo.ncellsD = 7;
  g_sed.sedtrans = true;
  g_sed.nsed = 2;
  g_q3d.q3dvisshear = 0.05f;
  offer({"VERTICAL_GRID_NUMBER 9", "VERTICAL_GRID_NUMBER_LAYERS 3"});
  Q3D_INIT();
  EXPECT_EQ(q.q3dvisbase, g_flow.viscos);
  EXPECT_EQ(q.q3dviscel, 0.02f);
  EXPECT_EQ(q.q3dvisshear, 0.0f);
  ASSERT_EQ(q.q3dsig.size(), 9);
  for (int k = 1; k <= 9; ++k) EXPECT_FLOAT_EQ(q.q3dsig(k), k / 10.0f);
  ASSERT_EQ(q.q3dsiglay.size(), 3);
  EXPECT_EQ(q.q3dsiglay(1), 0.02f);
  EXPECT_EQ(q.q3dsiglay(2), 0.5f);
  EXPECT_EQ(q.q3dsiglay(3), 0.98f);
  for (const Array1<float>* a : {&q.q3ddxx, &q.q3ddxy, &q.q3ddyy, &q.q3dudev, &q.q3dvdev})
    EXPECT_EQ(a->size(), 7);
  EXPECT_EQ(q.q3dsedx.extent(1), 7);
  EXPECT_EQ(q.q3dsedx.extent(2), 2);
  EXPECT_EQ(q.q3dulay.extent(1), 3);
  EXPECT_EQ(q.q3dulay.extent(2), 7);
  // The shear term is kept when the celerity term is not set.
  Q3D_DEFAULT();
  g_sed.sedtrans = false;
  Q3D_INIT();
  EXPECT_EQ(g_q3d.q3dvisshear, 0.067f);
  EXPECT_EQ(g_q3d.q3dviscel, 0.0f);
  EXPECT_EQ(g_q3d.q3dudev.size(), 0);
  EXPECT_EQ(g_q3d.q3dsedx.size(), 0);
}

TEST_F(Q3d, SummaryBlock) {
  const auto line = tqrtest::summary_value_line;
  EXPECT_EQ(tqrtest::capture_stdout([] { Q3D_PRINT(); }), "\n" + line("Quasi-3D Mode:", "OFF") + "\n");
  offer({"QUASI3D_MODE ON", "WAVE_CUR_DEV_INTER_FACTOR 0.25", "TRANSVERSE_PROFILE LINEAR",
         "SURFZONE_PROFILE LOG"});
  const std::string out = tqrtest::capture_stdout([] { Q3D_PRINT(); });
  const std::vector<std::string> want = {
      "",
      line("Quasi-3D Mode:", "ON (BETA)"),
      line("  Q3D to 2DH Interaction:", "ON"),
      line("  Wave-current Interaction:", "ON"),
      line("    Factor:", "0.25"),
      "   Profiles:",
      line("    Streamwise:", "LOG"),
      line("    Transverse:", "LINEAR"),
      line("    Surf zone:", "LOG"),
      "   Vertical Viscosity: ",
      line("    Base Value:", "1.000E-04"),
      line("    Surface Stress Factor:", "0.50"),
      line("    Shear Coefficient:", "0.067"),
      line("    Celerity Coefficient:", "0.000"),
      line("    Slope Base Value:", "0.050"),
      line("    Slope Coefficient:", "0.0085"),
  };
  std::string expect;
  for (const auto& l : want) expect += l + "\n";
  EXPECT_EQ(out, expect);
  // Without the interaction no factor line; without the log surf zone no slope lines.
  offer({"QUASI3D_WAVE_CURRENT OFF", "SURFZONE_PROFILE QUAD"});
  const std::string out2 = tqrtest::capture_stdout([] { Q3D_PRINT(); });
  EXPECT_NE(out2.find(line("  Wave-current Interaction:", "OFF")), std::string::npos);
  EXPECT_EQ(out2.find("    Factor:"), std::string::npos);
  EXPECT_EQ(out2.find("Slope"), std::string::npos);
  EXPECT_NE(out2.find(line("    Surf zone:", "QUAD")), std::string::npos);
}

TEST_F(Q3d, StreamwiseLogAndPowerProfilesOfACell) {
  // Current along x, no wind: the log profile U ln(s/zb) / (ln(1/zb) - 1), zb the apparent
  // roughness over the depth, and the power law U (1 + p) s^p with p = 1 / (ln(1/zb) - 1).
  const float cd = 0.0025f, U = 0.8f;
  cells(2, 3.0f, U, 0.0f, cd);
  g_q3d.q3dnvgrid = 20;
  Q3D_INIT();
  const Q3D_DEF& q = g_q3d;
  const double zb = std::exp(-1.0 - 0.4 / std::sqrt(cd));
  const double m = std::log(1.0 / zb) - 1.0;  // 0.4 / sqrt(cd) = 8
  EXPECT_NEAR(m, 8.0, 1e-4);
  std::vector<float> u(20), v(20);
  Q3D_PROF p;
  EXPECT_EQ(Q3D_VELPRO(1, 20, q.q3dsig.data(), u.data(), v.data(), p), kQ3dLog);
  for (int k = 0; k < 20; ++k) {
    const double s = q.q3dsig(k + 1);
    EXPECT_NEAR(u[k], U * std::log(s / zb) / m, 2e-6) << s;
    EXPECT_EQ(v[k], 0.0f);
  }
  // Depth mean U; the near-surface deviation is U / m.
  const float s1 = 1.0f;
  float top = 0, vtop = 0;
  q3d_profile_eval(p, 1, &s1, &top, &vtop);
  EXPECT_NEAR(top - U, U / m, 1e-6);
  float uds = 0, vds = 0;
  q3d_profile_uds(p, uds, vds);
  EXPECT_NEAR(uds, U / m, 1e-6);
  auto mean_of = [&](const Q3D_PROF& pr) {
    return depth_integral([&](double s) {
      float sf = static_cast<float>(s), a = 0, b = 0;
      q3d_profile_eval(pr, 1, &sf, &a, &b);
      return static_cast<double>(a);
    });
  };
  EXPECT_NEAR(mean_of(p), U, 1e-4);

  g_q3d.q3dstreamprof = 2;
  EXPECT_EQ(Q3D_VELPRO(1, 20, q.q3dsig.data(), u.data(), v.data(), p), kQ3dPower);
  for (int k = 0; k < 20; ++k) {
    const double s = q.q3dsig(k + 1);
    EXPECT_NEAR(u[k], U * (1.0 + 1.0 / m) * std::pow(s, 1.0 / m), 2e-6) << s;
  }
  EXPECT_NEAR(mean_of(p), U, 1e-4);

  // Waves raise the apparent roughness (uelwc above the speed): a slower bed, a faster top.
  g_q3d.q3dstreamprof = 1;
  g_fric.uelwc(1) = 2.0f * U;
  Q3D_PROF pw;
  Q3D_VELPRO(1, 20, q.q3dsig.data(), u.data(), v.data(), pw);
  EXPECT_GT(pw.zb, p.zb);
  float udsw = 0;
  q3d_profile_uds(pw, udsw, vds);
  EXPECT_GT(udsw, uds);

  // No profile shape: uniform; a dry cell: zero.
  g_q3d.q3dstreamprof = 0;
  EXPECT_EQ(Q3D_VELPRO(1, 20, q.q3dsig.data(), u.data(), v.data(), p), kQ3dUniform);
  for (float x : u) EXPECT_EQ(x, U);
  g_q3d.q3dstreamprof = 1;
  g_flow.iwet(2) = 0;
  EXPECT_EQ(Q3D_VELPRO(2, 20, q.q3dsig.data(), u.data(), v.data(), p), kQ3dUniform);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(u[k] + v[k], 0.0f);
}

TEST_F(Q3d, WindDrivesTheSurfaceLayerAndCurvatureTheSecondaryFlow) {
  // Still water under a constant wind stress along +y: the surface moves with the wind by
  // u*s / 0.4 (ln(1/zs) - 1), zs the wind's normalised surface roughness, the depth mean stays 0.
  cells(1, 4.0f, 0.0f, 0.0f, 0.0025f);
  MET_DEF& w = g_met;
  w.windcurveon = true;
  w.wndconsty = 10.0f;
  w.tauwindconsty = 0.2f;
  const double ustar = std::sqrt(0.2 / g_flow.rhow);
  const double zs = WIND_NORMROUGH(0.0f, 10.0f);
  // Hsu law at 10 m/s: cd 0.001615.
  EXPECT_NEAR(WIND_DRAG_HSU(10.0f), 0.001615, 2e-6);
  EXPECT_NEAR(zs, std::exp(1.0 - 0.4 / std::sqrt(WIND_DRAG_HSU(10.0f))), 1e-9);
  const float calm = WIND_NORMROUGH(0.0f, 0.0f);
  EXPECT_TRUE(std::isfinite(calm) && calm > 0.0f);
  Q3D_PROF p;
  Q3D_PROFILE_COEF(1, p);
  ASSERT_EQ(p.code, kQ3dLog);
  float uds = 0, vds = 0;
  q3d_profile_uds(p, uds, vds);
  EXPECT_NEAR(uds, 0.0f, 1e-9);
  EXPECT_NEAR(vds, ustar / 0.4 * (std::log(1.0 / zs) - 1.0), 1e-5);
  // Surface drift near 3 % of the wind speed.
  EXPECT_GT(vds, 0.2f);
  EXPECT_LT(vds, 0.4f);
  const double mean = depth_integral2([&](double s) {
    float sf = static_cast<float>(s), a = 0, b = 0;
    q3d_profile_eval(p, 1, &sf, &a, &b);
    return static_cast<double>(b);
  });
  EXPECT_NEAR(mean, 0.0, 2e-4);
  // The layer near the bed runs against the wind (return flow).
  const float low = 0.2f;
  float a = 0, b = 0;
  q3d_profile_eval(p, 1, &low, &a, &b);
  EXPECT_LT(b, 0.0f);

  // A current along x turning left (dv/dx > 0): the secondary flow runs to the right (-y) at
  // the surface and to the left at the bed, a linear part of slope Q3D_FLOW_NORMAL.
  g_met = MET_DEF{};
  cells(1, 4.0f, 1.0f, 0.0f, 0.0025f);
  g_flow.dvx(1) = 0.01f;
  g_q3d.q3dtransprof = 1;
  Q3D_PROFILE_COEF(1, p);
  const float un = Q3D_FLOW_NORMAL(4.0f, 1.0f, 0.01f, p.zb);
  EXPECT_NEAR(un, (1.5f - 3.0f / 8.0f) * 6.25f * 4.0f * 0.01f, 1e-4f);
  const float ends[2] = {0.0f, 1.0f};
  float ue[2], ve[2];
  q3d_profile_eval(p, 2, ends, ue, ve);
  EXPECT_NEAR(ve[1], -un / 2, 1e-6f);
  EXPECT_NEAR(ve[0], un / 2, 1e-6f);
  // Turning right reverses it.
  g_flow.dvx(1) = -0.01f;
  Q3D_PROFILE_COEF(1, p);
  q3d_profile_eval(p, 2, ends, ue, ve);
  EXPECT_NEAR(ve[1], un / 2, 1e-6f);
}

TEST_F(Q3d, SurfZoneProfilesFollowTheStressBalance) {
  // Breaking waves along x over a 2 m deep cell with a current along x.
  cells(1, 2.0f, 0.3f, 0.1f, 0.003f);
  waves(0.8f, 50.0f, 1.0f, 0.0f);
  g_q3d.q3dsurfprof = 1;
  Q3D_PROF p;
  Q3D_PROFILE_COEF(1, p);
  ASSERT_EQ(p.code, kQ3dSurfQuad);
  // The surface stress of the waves and the bed stress along the current.
  float tx = 0, ty = 0, us = 0;
  SURFACE_WINDWAVE_STRESS(1, tx, ty, us);
  EXPECT_GT(tx, 0.0f);
  EXPECT_EQ(p.tausx, tx);
  EXPECT_EQ(p.ustars, us);
  const float tb = g_fric.taub(1), sp = std::sqrt(0.1f);
  EXPECT_NEAR(p.taubx, tb * 0.3f / sp, 1e-6f);
  EXPECT_NEAR(p.tauby, tb * 0.1f / sp, 1e-6f);
  EXPECT_NEAR(p.nu, Q3D_EDDYVERT_MEAN(2.0f, tb, us), 1e-9f);
  // Shear at the bed and at the surface: rho nu / h du/ds equals the bed and surface stresses.
  const float rho = g_flow.rhow;
  EXPECT_NEAR(rho * p.nu / 2.0f * p.bx, p.taubx, 1e-4f * std::abs(p.taubx));
  EXPECT_NEAR(rho * p.nu / 2.0f * (2 * p.ax + p.bx), p.tausx, 1e-4f * std::abs(p.tausx));
  // Small dissipation: the streamwise profile again.
  g_wave.wavediss(1) = 0.0005f;
  Q3D_PROFILE_COEF(1, p);
  EXPECT_EQ(p.code, kQ3dLog);
  // The streaming stress of the wave boundary layer turns the bed stress against the waves.
  g_wave.wavediss(1) = 50.0f;
  g_fric.bblstreaming = true;
  Q3D_PROFILE_COEF(1, p);
  const float ts = FRIC_STREAMING_STRESS(rho, 0.001f, 0.5f, 8.0f, 40.0f);
  EXPECT_GT(ts, 0.0f);
  EXPECT_NEAR(p.taubx, tb * 0.3f / sp - ts, 1e-6f);
  g_fric.bblstreaming = false;

  // Logarithmic surf zone: a viscosity rising linearly from the bed, rho nu(z) du/dz equal to the
  // stress varying linearly from the bed to the surface, depth mean U.
  g_q3d.q3dsurfprof = 2;
  Q3D_PROFILE_COEF(1, p);
  ASSERT_EQ(p.code, kQ3dSurfLog);
  float nub = 0, slope = 0;
  Q3D_EDDYVERT_BOTTOM_SLOPE(2.0f, 0.8f, p.nu, nub, slope);
  EXPECT_GT(p.d, 1e-3);
  EXPECT_NEAR(p.d, slope * 2.0 / nub, 1e-6 * p.d);
  for (double s : {0.0, 0.05, 0.3, 0.7, 1.0}) {
    const double duds = p.c1x + p.c2x * p.d / (1.0 + p.d * s);  // du/ds of c1 s + c2 ln(1 + d s)
    const double nu = nub + slope * 2.0 * s;
    EXPECT_NEAR(rho * nu * duds / 2.0, p.taubx + (p.tausx - p.taubx) * s,
                1e-5 * (std::abs(p.tausx) + std::abs(p.taubx))) << s;
  }
  const double mean = depth_integral([&](double s) {
    float sf = static_cast<float>(s), a = 0, b = 0;
    q3d_profile_eval(p, 1, &sf, &a, &b);
    return static_cast<double>(a);
  });
  EXPECT_NEAR(mean, 0.3, 1e-5);
  // A vanishing slope: the quadratic form of the bottom viscosity, continuous with the log form.
  double c1 = 0, c2 = 0, d = 0, c3 = 0, e1 = 0, e2 = 0, ed = 0, e3 = 0;
  Q3D_FLOW_COEF_SURFLOG(2.0f, rho, 0.01f, 0.0f, 1.0f, 0.2f, c1, c2, d, c3);
  EXPECT_EQ(d, 0.0);
  float qa = 0, qb = 0;
  Q3D_FLOW_COEF_SURFQUAD(2.0f, rho, 0.01f, 1.0f, 0.2f, qa, qb);
  EXPECT_FLOAT_EQ(static_cast<float>(c1), qa);
  EXPECT_FLOAT_EQ(static_cast<float>(c2), qb);
  Q3D_FLOW_COEF_SURFLOG(2.0f, rho, 0.01f, 1.0e-6f, 1.0f, 0.2f, e1, e2, ed, e3);
  EXPECT_GT(ed, 0.0);
  EXPECT_NEAR(Q3D_FLOW_UDS_SURFLOG(e1, e2, ed, e3), Q3D_FLOW_UDS_SURFLOG(c1, c2, d, c3),
              1e-3 * std::abs(Q3D_FLOW_UDS_SURFLOG(c1, c2, d, c3)));
}

// Dispersion h * mean((u - U)(v - V)) of every shape against the depth integral of its profile.
TEST_F(Q3d, DispersionOfEveryShapeMatchesTheDepthIntegral) {
  struct Case {
    const char* name;
    Q3D_PROF p;
  };
  std::vector<Case> cases;
  Q3D_PROF p;
  p.h = 3.0f;
  p.U = 0.5f;
  p.V = -0.2f;
  p.code = kQ3dLog;
  p.ubx = 0.06f, p.uby = -0.02f, p.usx = 0.01f, p.usy = 0.04f, p.unx = 0.03f, p.uny = 0.05f;
  p.zb = 1e-4f, p.zs = 1e-5f;
  cases.push_back({"log", p});
  p.code = kQ3dPower;
  cases.push_back({"power", p});
  p.zb = 0.02f, p.zs = 0.005f;  // strongly curved power laws
  cases.push_back({"power, rough", p});
  Q3D_PROF q;
  q.h = 2.0f, q.U = 0.4f, q.V = 0.1f, q.code = kQ3dSurfQuad;
  Q3D_FLOW_COEF_SURFQUAD(2.0f, 1025.0f, 0.01f, 1.2f, 0.4f, q.ax, q.bx);
  Q3D_FLOW_COEF_SURFQUAD(2.0f, 1025.0f, 0.01f, -0.3f, 0.7f, q.ay, q.by);
  cases.push_back({"surf quad", q});
  Q3D_PROF l = q;
  l.code = kQ3dSurfLog;
  for (double slope : {0.001, 0.02}) {
    Q3D_FLOW_COEF_SURFLOG(2.0f, 1025.0f, 1e-4f, static_cast<float>(slope), 1.2f, 0.4f, l.c1x,
                          l.c2x, l.d, l.c3x);
    Q3D_FLOW_COEF_SURFLOG(2.0f, 1025.0f, 1e-4f, static_cast<float>(slope), -0.3f, 0.7f, l.c1y,
                          l.c2y, l.d, l.c3y);
    cases.push_back({slope < 0.01 ? "surf log, d 20" : "surf log, d 400", l});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dev = [&](double s, bool y) {
      float sf = static_cast<float>(s), a = 0, b = 0;
      Q3D_PROF unclamped = c.p;
      unclamped.zb = unclamped.zs = 1e-30f;  // the closed forms run to the ends
      if (c.p.code == kQ3dPower) unclamped = c.p;
      q3d_profile_eval(unclamped, 1, &sf, &a, &b);
      return y ? b - c.p.V : a - c.p.U;
    };
    const double mu = depth_integral2([&](double s) { return dev(s, false); });
    const double mv = depth_integral2([&](double s) { return dev(s, true); });
    EXPECT_NEAR(mu, 0.0, 2e-4);
    EXPECT_NEAR(mv, 0.0, 2e-4);
    const double ixx = c.p.h * depth_integral2([&](double s) { return dev(s, false) * dev(s, false); });
    const double ixy = c.p.h * depth_integral2([&](double s) { return dev(s, false) * dev(s, true); });
    const double iyy = c.p.h * depth_integral2([&](double s) { return dev(s, true) * dev(s, true); });
    float dxx = 0, dxy = 0, dyy = 0;
    q3d_profile_disp(c.p, dxx, dxy, dyy);
    EXPECT_NEAR(dxx, ixx, 2e-3 * ixx);
    EXPECT_NEAR(dyy, iyy, 2e-3 * iyy);
    EXPECT_NEAR(dxy, ixy, 2e-3 * (ixx + iyy));
    EXPECT_GT(dxx, 0.0f);
  }
  // The quadratic form: h ((B^2 + 2AB)/12 + 4A^2/45).
  float dxx = 0, dxy = 0, dyy = 0;
  Q3D_FLOW_DISP_SURFQUAD(2.0f, q.ax, q.bx, q.ay, q.by, dxx, dxy, dyy);
  EXPECT_FLOAT_EQ(dxx, 2.0f * ((q.bx * q.bx + 2 * q.ax * q.bx) / 12 + 4 * q.ax * q.ax / 45));
}

TEST_F(Q3d, NearSurfaceWaveWeightedAndSedimentTerms) {
  Q3D_PROF q;
  q.h = 2.0f, q.U = 0.4f, q.V = 0.1f, q.code = kQ3dSurfQuad;
  Q3D_FLOW_COEF_SURFQUAD(2.0f, 1025.0f, 0.01f, 1.2f, 0.4f, q.ax, q.bx);
  Q3D_FLOW_COEF_SURFQUAD(2.0f, 1025.0f, 0.01f, -0.3f, 0.7f, q.ay, q.by);
  Q3D_PROF l = q;
  l.code = kQ3dSurfLog;
  Q3D_FLOW_COEF_SURFLOG(2.0f, 1025.0f, 1e-4f, 0.01f, 1.2f, 0.4f, l.c1x, l.c2x, l.d, l.c3x);
  Q3D_FLOW_COEF_SURFLOG(2.0f, 1025.0f, 1e-4f, 0.01f, -0.3f, 0.7f, l.c1y, l.c2y, l.d, l.c3y);
  Q3D_PROF g;
  g.h = 3.0f, g.U = 0.5f, g.V = -0.2f, g.code = kQ3dLog;
  g.ubx = 0.06f, g.uby = -0.02f, g.usx = 0.01f, g.usy = 0.04f, g.unx = 0.03f, g.uny = 0.05f;
  g.zb = 1e-4f, g.zs = 1e-3f;
  Q3D_PROF w = g;
  w.code = kQ3dPower;
  for (const Q3D_PROF& p : {q, l, g, w}) {
    SCOPED_TRACE(p.code);
    auto dev = [&](double s) {
      float sf = static_cast<float>(s), a = 0, b = 0;
      q3d_profile_eval(p, 1, &sf, &a, &b);
      return static_cast<double>(a - p.U);
    };
    // The near-surface deviation is the profile at the surface.
    float uds = 0, vds = 0;
    q3d_profile_uds(p, uds, vds);
    EXPECT_NEAR(uds, dev(1.0), 1e-5);
    // The wave-weighted deviation: the weight 2kh cosh(2kh s) / sinh(2kh), 2kh at most 20.
    for (float kh : {0.0f, 0.3f, 1.5f, 25.0f}) {
      const double qq = std::min(2.0 * kh, 20.0);
      const double want = depth_integral2([&](double s) {
        const double wgt = qq < 1e-9 ? 1.0 : qq * std::cosh(qq * s) / std::sinh(qq);
        return dev(s) * wgt;
      });
      float ude = 0, vde = 0;
      q3d_profile_ude(p, kh, ude, vde);
      EXPECT_NEAR(ude, want, 1e-4 * (std::abs(uds) + 1e-3)) << kh;
    }
    // Shallow water weighs the depth evenly: no deviation.
    float ude = 0, vde = 0;
    q3d_profile_ude(p, 1.0e-4f, ude, vde);
    EXPECT_NEAR(ude, 0.0f, 1e-4f * (std::abs(uds) + 1e-3f));
  }
  // Quadratic closed forms: small kh without cancellation.
  EXPECT_NEAR(Q3D_FLOW_UDE_SURFQUAD(1.0f, 0.0f, 1e-5f), 0.0f, 1e-8f);
  EXPECT_NEAR(Q3D_FLOW_UDE_SURFQUAD(0.0f, 1.0f, 1e-3f), 4e-6f / 24.0f, 1e-10f);

  // Sediment: the deviation weighted with the concentration shape beta e^(-beta s)/(1 - e^-beta).
  for (double beta : {1e-6, 0.5, 5.0, 200.0}) {
    const float h = 2.0f, nu = 0.01f;
    const float ws = static_cast<float>(beta * nu / h);
    const double want = depth_integral([&](double s) {
      const double c = beta * std::exp(-beta * s) / -std::expm1(-beta);
      return (q.ax * (s * s - 1.0 / 3.0) + q.bx * (s - 0.5)) * c;
    }, 2000000);
    EXPECT_NEAR(Q3D_SED_SURFQUAD(q.ax, q.bx, h, ws, nu), want, 1e-4 * std::abs(q.bx)) << beta;
  }
  // Settling keeps the sediment low, where the current is slower than its mean.
  EXPECT_LT(Q3D_SED_SURFQUAD(0.0f, 0.3f, 2.0f, 0.02f, 0.01f), 0.0f);
  EXPECT_NEAR(Q3D_SED_SURFQUAD(0.2f, 0.3f, 2.0f, 0.0f, 0.01f), 0.0f, 1e-7f);
}

TEST_F(Q3d, CellDriversOverAGrid) {
  // Five wet cells (one under breaking waves, one dry), the interaction on, two size classes.
  cells(5, 2.5f, 0.4f, 0.2f, 0.0025f);
  for (int i = 1; i <= 5; ++i) {
    g_flow.u(i) = 0.1f * i;
    g_flow.dvx(i) = 0.002f * i;
  }
  g_flow.iwet(4) = 0;
  waves(0.6f, 0.0f, 0.0f, 1.0f);
  g_wave.wavediss(2) = 30.0f;
  g_sed.sedtrans = true;
  g_sed.nsed = 2;
  g_sed.wsfall.resize(2, 0.0f);
  g_sed.wsfall(1) = 0.001f;
  g_sed.wsfall(2) = 0.02f;
  offer({"QUASI3D_MODE ON", "SURFZONE_PROFILE QUAD", "TRANSVERSE_PROFILE LINEAR",
         "WAVE_CUR_DEV_INTER_FACTOR 0.5", "VERTICAL_GRID_NUMBER_LAYERS 4"});
  Q3D_INIT();
  const Q3D_DEF& q = g_q3d;
  const int saved_threads = omp_get_max_threads();
  auto run_all = [&] {
    Q3D_FLOW();
    Q3D_SED();
    Q3D_VEL_LAY();
    Array1<float> su(6, 9.0f), sv(6, 9.0f), wu(6, 9.0f), wv(6, 9.0f);
    Q3D_FLOW_VEL_SURFACE(su, sv);
    Q3D_FLOW_VEL_WEIGHTED(wu, wv);
    std::vector<float> all;
    for (const Array1<float>* a : std::initializer_list<const Array1<float>*>{
             &q.q3ddxx, &q.q3ddxy, &q.q3ddyy, &q.q3dvis, &q.q3dcode, &q.q3dudev, &q.q3dvdev, &su,
             &sv, &wu, &wv})
      all.insert(all.end(), a->begin(), a->end());
    for (const Array2<float>* a : {&q.q3dsedx, &q.q3dsedy, &q.q3dulay, &q.q3dvlay})
      all.insert(all.end(), a->begin(), a->end());
    return all;
  };
  omp_set_num_threads(1);
  const std::vector<float> one = run_all();
  omp_set_num_threads(4);
  const std::vector<float> four = run_all();
  omp_set_num_threads(saved_threads);
  EXPECT_EQ(one, four);

  std::vector<float> s(4);
  for (int k = 0; k < 4; ++k) s[k] = q.q3dsiglay(k + 1);
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    Q3D_PROF p;
    Q3D_PROFILE_COEF(i, p);
    if (i == 4) {  // dry: all zero
      EXPECT_EQ(q.q3dcode(i), 0.0f);
      EXPECT_EQ(q.q3ddxx(i) + q.q3dudev(i) + q.q3dsedx(i, 2) + q.q3dulay(2, i), 0.0f);
      continue;
    }
    EXPECT_EQ(q.q3dcode(i), i == 2 ? 3.0f : 1.0f);
    EXPECT_EQ(q.q3dvis(i), p.nu);
    // Dispersion corrected by 2 f h uds vds.
    float dxx = 0, dxy = 0, dyy = 0, uds = 0, vds = 0;
    q3d_profile_disp(p, dxx, dxy, dyy);
    q3d_profile_uds(p, uds, vds);
    EXPECT_EQ(q.q3dudev(i), uds);
    EXPECT_EQ(q.q3dvdev(i), vds);
    EXPECT_FLOAT_EQ(q.q3ddxx(i), dxx - 2 * 0.5f * 2.5f * uds * uds);
    EXPECT_FLOAT_EQ(q.q3ddxy(i), dxy - 2 * 0.5f * 2.5f * uds * vds);
    EXPECT_FLOAT_EQ(q.q3ddyy(i), dyy - 2 * 0.5f * 2.5f * vds * vds);
    // Sediment terms only under the quadratic surf-zone profile; finer sediment follows the
    // mean more closely.
    if (i == 2) {
      EXPECT_FLOAT_EQ(q.q3dsedx(i, 1), Q3D_SED_SURFQUAD(p.ax, p.bx, 2.5f, 0.001f, p.nu));
      EXPECT_LT(std::abs(q.q3dsedx(i, 1)), std::abs(q.q3dsedx(i, 2)));
    } else {
      EXPECT_EQ(q.q3dsedx(i, 1), 0.0f);
      EXPECT_EQ(q.q3dsedy(i, 2), 0.0f);
    }
    // Layers: the profile at 0.02, 1/3, 2/3, 0.98.
    float u[4], v[4];
    q3d_profile_eval(p, 4, s.data(), u, v);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(q.q3dulay(k + 1, i), u[k]);
      EXPECT_EQ(q.q3dvlay(k + 1, i), v[k]);
    }
  }
  EXPECT_FLOAT_EQ(q.q3dsiglay(2), 1.0f / 3.0f);
  // The dummy cell is left at zero.
  EXPECT_EQ(q.q3ddxx(6), 0.0f);
}

// A run does not know the quasi-3D cards: they are listed as unknown, the summary has no
// quasi-3D block, and the run goes on.
TEST(Q3dProgram, CardsAreUnknownToARun) {
  tqrtest::TempDir dir;
  dir.write("basin.tqcards", "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("0.05") +
                                 "QUASI3D_MODE ON\nSTREAMWISE_PROFILE POWER\n"
                                 "EDDY_VISCOSITY_VERTICAL_BASE 0.001\nEND_PARAMETERS\n");
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(3, 3, 100.0f, 2.0f));
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {"Unknown cards found:", "QUASI3D_MODE", "STREAMWISE_PROFILE",
              "EDDY_VISCOSITY_VERTICAL_BASE"}))
      << r.out;
  EXPECT_EQ(r.out.find("Quasi-3D"), std::string::npos);
  EXPECT_EQ(tqrtest::read_file(dir.path() / "TQR_DIAG.txt").find("Quasi-3D"), std::string::npos);
}

}  // namespace
