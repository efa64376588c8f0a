// Accumulators of the four groups on a few cells filled by hand, the records they write, grid
// smoothness, and the hot-start reload.
#include <cstdio>
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "output/output.h"
#include "../derivatives/der_test_util.h"
#include "../geospatial/mesh_test_util.h"
#include "io/voqa_datasets.h"
#include "stat_test_util.h"

using namespace tqr;
namespace fs = std::filesystem;

namespace {

constexpr float kGrav = 9.81f;

// Three cells in a row, 10, 20 and 80 m wide and 10 m high, with the flow fields the statistics
// read; every cell wet, 1 m deep, at rest.
struct StatCells : dertest::DerTest {
  stattest::SavedRecords saved;

  void SetUp() override {
    cart({10, 20, 80}, {10});
    init(1);
    g_run.flowpath = dir.str() + "/";
    g_run.casename = "cells";
    g_out = OUT_DEF{};
    g_diag.dgfile = dir.str() + "/TQR_DIAG.txt";
    g_time = TIME_DEF{};
    g_time.dtime0 = g_time.dtime8 = 60.0;
    g_time.dtime = 60.0f;
    STAT_DEFAULT();
    g_stat.statpath = "Simulation/";
    flow_fields();
  }
  void TearDown() override {
    BND_DEFAULT();
    DerTest::TearDown();
  }
  static void flow_fields() {
    g_flow.grav = kGrav;
    g_flow.gravinv = 1.0f / kGrav;
    const int nD = g_geo.ncellsD;
    for (Array1<float>* a : {&g_flow.eta, &g_flow.u, &g_flow.v, &g_flow.uv, &g_flow.dux, &g_flow.duy,
                             &g_flow.dvx, &g_flow.dvy, &g_flow.dpx, &g_flow.dpy, &g_flow.rsu, &g_flow.rsv,
                             &g_flow.rsp})
      a->resize(nD, 0.0f);
    g_flow.h.resize(nD, 1.0f);
    g_flow.iwet.resize(nD, 1);
  }
  static void window(int group, float tstart, float tend, float tinterval) {
    STAT_GROUP_TYPE& g = g_stat.statgroup(group);
    g.on = true;
    g.tstart = tstart;
    g.tend = tend;
    g.tinterval = tinterval;
  }
  // The last record of a statistic (extent ncellsD), with the number of records.
  static Array1<float> last(const std::string& name, int* nsteps = nullptr, Array1<float>* y = nullptr) {
    Array1<float> x(g_geo.ncellsD, -1.0f);
    int n = 0, status = 0;
    double reftime = 0.0;
    float time = 0.0f;
    const std::string path = "Simulation/" + name;
    if (y) {
      y->resize(g_geo.ncellsD, -1.0f);
      READVECLASTH5(g_stat.statfile, path, n, x, *y, reftime, time, status, DatasetLayout::grid);
    } else {
      READSCALLASTH5(g_stat.statfile, path, n, x, reftime, time, status, DatasetLayout::grid);
    }
    EXPECT_GE(status, 0) << name;
    if (nsteps) *nsteps = n;
    return x;
  }
  static std::string at(double t, void (*update)()) {
    stattest::set_time(t);
    return tqrtest::capture_stdout(update);
  }
};

TEST_F(StatCells, FlowWindowsExtremesAveragesAndTimes) {
  window(kStatFlow, 0, 180, 60);
  STAT_INIT_FLOW();
  FLOW_DEF& f = g_flow;
  // Cell 1 always wet; cell 2 dry at the second sample; cell 3 always dry (still, 5 cm deep).
  f.iwet(3) = 0;
  f.h(3) = 0.05f;
  const float eta1[3] = {-0.5f, 0.2f, -0.3f}, u1[3] = {-1.0f, -2.0f, -1.5f}, v1[3] = {0.0f, 0.5f, 0.0f};
  const float eta2[3] = {0.4f, 9.0f, 0.1f}, rsp1[3] = {0.1f, 0.3f, 0.2f};
  for (int k = 0; k < 3; ++k) {
    f.eta(1) = eta1[k];
    f.u(1) = u1[k];
    f.v(1) = v1[k];
    f.uv(1) = std::hypot(u1[k], v1[k]);
    f.rsp(1) = rsp1[k];
    f.eta(2) = eta2[k];
    f.iwet(2) = k == 1 ? 0 : 1;
    f.eta(3) = 5.0f;
    const std::string out = at(60.0 * (k + 1), STAT_UPDATE_FLOW);
    EXPECT_EQ(out.find("Writing VOQA Flow Statistics at: ") != std::string::npos, k == 2) << out;
  }
  const float h3 = 3600.0f;
  EXPECT_EQ(g_stat.statgroup(kStatFlow).count, 0);
  int n = 0;
  const Array1<float> wmax = last("WSE_Max", &n), wmaxt = last("WSE_Max_Time");
  const Array1<float> wmin = last("WSE_Min"), wmint = last("WSE_Min_Time");
  const Array1<float> avg = last("WSE_Avg"), hyd = last("Hydroperiod");
  EXPECT_EQ(n, 1);
  EXPECT_FLOAT_EQ(wmax(1), 0.2f);
  EXPECT_FLOAT_EQ(wmaxt(1), 120.0f / h3);
  EXPECT_FLOAT_EQ(wmax(2), 0.4f);
  EXPECT_FLOAT_EQ(wmax(3), 0.0f);
  EXPECT_FLOAT_EQ(wmin(1), -0.5f);
  EXPECT_FLOAT_EQ(wmint(1), 60.0f / h3);
  EXPECT_FLOAT_EQ(wmin(2), 0.1f);  // the dry sample's level does not count
  EXPECT_FLOAT_EQ(wmint(2), 180.0f / h3);
  EXPECT_FLOAT_EQ(wmin(3), 1.0e20f);
  // Averages divide by all samples of the window, dry ones counting 0.
  EXPECT_NEAR(avg(1), -0.6f / 3.0f, 1e-6f);
  EXPECT_NEAR(avg(2), 0.5f / 3.0f, 1e-6f);
  EXPECT_FLOAT_EQ(avg(3), 0.0f);
  EXPECT_FLOAT_EQ(hyd(1), 1.0f);
  EXPECT_NEAR(hyd(2), 2.0f / 3.0f, 1e-6f);
  EXPECT_FLOAT_EQ(hyd(3), 0.0f);

  Array1<float> vy, ry;
  const Array1<float> vx = last("Current_Vel_Max", nullptr, &vy);
  EXPECT_FLOAT_EQ(vx(1), -2.0f);
  EXPECT_FLOAT_EQ(vy(1), 0.5f);
  EXPECT_FLOAT_EQ(last("Current_Vel_Max_Mag")(1), std::hypot(2.0f, 0.5f));
  EXPECT_FLOAT_EQ(last("Current_Vel_Max_Time")(1), 120.0f / h3);
  const Array1<float> rx = last("Current_Residual", nullptr, &ry);
  EXPECT_NEAR(rx(1), -1.5f, 1e-6f);
  EXPECT_NEAR(ry(1), 0.5f / 3.0f, 1e-6f);
  EXPECT_NEAR(last("Current_Residual_Mag")(1), std::hypot(1.5f, 0.5f / 3.0f), 1e-6f);
  EXPECT_NEAR(last("Pres_Norm_Res_Avg")(1), 0.2f, 1e-6f);
  EXPECT_FLOAT_EQ(last("Pres_Norm_Res_Max")(1), 0.3f);
  // Signed Froude maxima start at 0: a westward current leaves the x maximum at 0.
  EXPECT_FLOAT_EQ(last("Froude_Max_X")(1), 0.0f);
  EXPECT_NEAR(last("Froude_Max_Y")(1), 0.5f / std::sqrt(kGrav), 1e-6f);
  // Courant numbers and grid quality cover dry cells too.
  const float c3 = std::sqrt(kGrav * 0.05f);
  EXPECT_NEAR(last("Courant_Max_X")(3), c3 * 60.0f / 80.0f, 1e-5f);
  EXPECT_NEAR(last("Grid_Qual_Courant_X")(3), 80.0f / 60.0f / c3, 1e-5f);
  EXPECT_NEAR(last("Courant_Max_X")(1), (2.0f + std::sqrt(kGrav)) * 60.0f / 10.0f, 1e-4f);
  EXPECT_NEAR(last("Grid_Qual_Froude_X")(1), (10.0f / 60.0f) * 2.0f / std::sqrt(kGrav), 1e-6f);
  // A Cartesian grid writes every flow statistic: 31 scalars and 2 vectors.
  EXPECT_EQ(stattest::dataset_paths(g_stat.statfile).size(), 33u);

  // Cleared for the next window, the times of the extremes kept.
  EXPECT_FLOAT_EQ(g_stat.WSE_Max(1), 0.0f);
  EXPECT_FLOAT_EQ(g_stat.WSE_Min(1), 1.0e20f);
  EXPECT_FLOAT_EQ(g_stat.Hydroperiod(2), 0.0f);
  EXPECT_FLOAT_EQ(g_stat.WSE_Max_Time(1), 120.0f / h3);

  // Second window: cell 1 stays below 0, cell 2 wet throughout at 0.3 m.
  f.iwet(2) = 1;
  for (int k = 3; k < 6; ++k) {
    f.eta(1) = -0.1f;
    f.eta(2) = 0.3f;
    at(60.0 * (k + 1), STAT_UPDATE_FLOW);
  }
  EXPECT_FLOAT_EQ(last("WSE_Max", &n)(1), 0.0f);
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(last("WSE_Max_Time")(1), 120.0f / h3);  // from the first window
  EXPECT_FLOAT_EQ(last("WSE_Max")(2), 0.3f);
  EXPECT_FLOAT_EQ(last("Hydroperiod")(2), 1.0f);

  // A hot start reloads the restart's statistics: the last record, not the first.
  g_stat.globalstat = true;
  for (Array1<float>* a : {&g_stat.WSE_Max, &g_stat.Hydroperiod, &g_stat.Current_Residual_X, &g_stat.WSE_Min})
    a->fill(7.0f);
  at(420.0, STAT_READ);
  EXPECT_FLOAT_EQ(g_stat.WSE_Max(2), 0.3f);
  EXPECT_FLOAT_EQ(g_stat.Hydroperiod(2), 1.0f);
  EXPECT_NEAR(g_stat.Current_Residual_X(1), -1.5f, 1e-6f);
  EXPECT_FLOAT_EQ(g_stat.WSE_Min(2), 7.0f);  // minima are not restored
  EXPECT_EQ(g_stat.statgroup(kStatFlow).count, 0);
}

TEST_F(StatCells, PolygonalGridsWriteNoGridQualityCourantOrFroude) {
  g_geo = GEO_DEF{};
  GEO_DEFAULT();
  BND_DEFAULT();
  g_run.gridfile = dir.write("mesh.2dm", meshtest::strip_mesh(3));
  READ_2DM(g_out.geooutsw);
  GEO_INIT(geo_run());
  INTERP_INIT();
  DER_DEFAULT();
  flow_fields();
  init(1);
  ASSERT_GT(g_geo.ncellpoly, 0);
  window(kStatFlow, 0, 0, 60);
  STAT_INIT_FLOW();
  EXPECT_FALSE(g_stat.Grid_Qual_Courant_X.allocated());
  EXPECT_TRUE(g_stat.Grid_Qual_Smoothness.allocated());
  at(0.0, STAT_UPDATE_FLOW);
  const auto paths = stattest::dataset_paths(g_stat.statfile);
  EXPECT_EQ(paths.size(), 24u);
  for (const auto& p : paths) {
    EXPECT_EQ(p.find("Grid_Qual"), std::string::npos) << p;
    EXPECT_EQ(p.find("Courant"), std::string::npos) << p;
    EXPECT_EQ(p.find("Froude"), std::string::npos) << p;
  }
}

TEST_F(StatCells, HotStartReloadWarnsOrStops) {
  window(kStatFlow, 0, 0, 60);
  STAT_INIT_FLOW();
  g_stat.globalstat = true;
  std::string out = at(0.0, STAT_READ);
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {" WARNING: Could not open simulation statistics file:\n", " " + g_stat.statfile + "\n"}))
      << out;
  at(0.0, STAT_UPDATE_FLOW);
  g_out.simlabel = "Other";
  out = at(0.0, STAT_READ);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {" WARNING: Invalid dataset in simulation statistics file:\n",
                                               " " + g_stat.statfile + "\n", "   Path: Other\n"}))
      << out;
  // With sediment transport the sediment datasets are read too; a missing one stops the run.
  g_out.simlabel = "Simulation";
  g_sed.sedtrans = true;
  window(kStatSed, 0, 0, 60);
  STAT_INIT_SED();
  out = tqrtest::stop_text(STAT_READ);
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Could not open dataset from", "Simulation/Sed_Transp_Net"})) << out;
}

TEST_F(StatCells, ReloadFromAFileOfAnotherGridStops) {
  // The file holds the three cells; the run restarts on two or on four cells.
  window(kStatFlow, 0, 0, 60);
  STAT_INIT_FLOW();
  at(0.0, STAT_UPDATE_FLOW);
  g_stat.globalstat = true;
  for (const std::vector<float>& widths : {std::vector<float>{10, 20}, std::vector<float>{10, 20, 80, 40}}) {
    cart(widths, {10});
    init(1);
    flow_fields();
    window(kStatFlow, 0, 0, 60);
    STAT_INIT_FLOW();
    const std::string out = tqrtest::stop_text(STAT_READ);
    EXPECT_TRUE(tqrtest::contains_in_order(
        out, {"ERROR: Invalid dataset in simulation statistics file:\n", " " + g_stat.statfile + "\n",
              "   Path: Simulation/Current_Vel_Max\n", "   Size of dataset does not match grid.\n"}))
        << widths.size() << out;
  }
}

TEST_F(StatCells, SedimentMaximaNetAndGrossTransport) {
  g_sed.sedtrans = true;
  window(kStatSed, 0, 180, 60);
  STAT_INIT_SED();
  SED_DEF& s = g_sed;
  for (Array1<float>* a : {&s.qtx, &s.qty, &s.rsct}) a->resize(g_geo.ncellsD, 0.0f);
  // Cell 1: qtx 1, then qty -2, then nothing. Cell 2: qtx 3 at every sample, dry at the last.
  const float qx1[3] = {1, 0, 0}, qy1[3] = {0, -2, 0};
  for (int k = 0; k < 3; ++k) {
    s.qtx(1) = qx1[k];
    s.qty(1) = qy1[k];
    s.rsct(1) = 0.3f;
    s.qtx(2) = 3.0f;
    g_flow.iwet(2) = k == 2 ? 0 : 1;
    const std::string out = at(60.0 * (k + 1), STAT_UPDATE_SED);
    EXPECT_EQ(out.find("Writing VOQA Sediment Statistics at: ") != std::string::npos, k == 2) << out;
  }
  Array1<float> my, ny;
  const Array1<float> mx = last("Sed_Transp_Max", nullptr, &my);
  const Array1<float> nx = last("Sed_Transp_Net", nullptr, &ny);
  EXPECT_FLOAT_EQ(mx(1), 1.0f);
  EXPECT_FLOAT_EQ(my(1), -2.0f);
  EXPECT_FLOAT_EQ(last("Sed_Transp_Max_Mag")(1), std::sqrt(5.0f));
  // Sums scaled by g = interval / window length = 1/3.
  EXPECT_NEAR(nx(1), 1.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(ny(1), -2.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(last("Sed_Transp_Net_Mag")(1), std::sqrt(5.0f) / 3.0f, 1e-6f);
  EXPECT_NEAR(last("Sed_Transp_Gross_Mag")(1), 1.0f, 1e-6f);
  EXPECT_NEAR(last("Conc_Norm_Res_Avg")(1), 0.3f, 1e-6f);
  // Dry at the closing sample: the plain sum of its wet samples, no magnitude.
  EXPECT_FLOAT_EQ(nx(2), 6.0f);
  EXPECT_FLOAT_EQ(last("Sed_Transp_Gross_Mag")(2), 6.0f);
  EXPECT_FLOAT_EQ(last("Sed_Transp_Max_Mag")(2), 0.0f);
  EXPECT_FLOAT_EQ(last("Ones")(3), 1.0f);
  EXPECT_FLOAT_EQ(g_stat.Sed_Transp_Net_X(2), 0.0f);  // cleared like the others

  // A window of length zero closes at every sample and writes that sample (no division by 0).
  window(kStatSed, 240, 240, 60);
  g_flow.iwet(2) = 1;
  s.qtx(1) = 2.0f;
  s.qty(1) = 0.0f;
  int n = 0;
  at(240.0, STAT_UPDATE_SED);
  at(300.0, STAT_UPDATE_SED);
  EXPECT_FLOAT_EQ(last("Sed_Transp_Net", &n, &ny)(1), 2.0f);
  EXPECT_EQ(n, 3);
}

TEST_F(StatCells, SalinityCountsDryCellsAndWavesCancelByDirection) {
  g_sal.saltrans = true;
  window(kStatSal, 0, 180, 60);
  STAT_INIT_SAL();
  g_sal.sal.resize(g_geo.ncellsD, 30.0f);
  g_sal.rssal.resize(g_geo.ncellsD, 0.01f);
  g_flow.iwet(3) = 0;
  for (int k = 0; k < 3; ++k) {
    g_sal.sal(1) = 10.0f * (k + 1);
    at(60.0 * (k + 1), STAT_UPDATE_SAL);
  }
  EXPECT_FLOAT_EQ(last("Salinity_Max")(3), 30.0f);
  EXPECT_FLOAT_EQ(last("Salinity_Min")(3), 30.0f);
  EXPECT_NEAR(last("Salinity_Avg")(3), 30.0f, 1e-5f);
  EXPECT_FLOAT_EQ(last("Salinity_Max")(1), 30.0f);
  EXPECT_FLOAT_EQ(last("Salinity_Min")(1), 10.0f);
  EXPECT_NEAR(last("Salinity_Avg")(1), 20.0f, 1e-5f);
  EXPECT_NEAR(last("Salinity_Norm_Res")(1), 0.01f, 1e-7f);
  EXPECT_FLOAT_EQ(g_stat.Salinity_Min(1), 1.0e20f);
  // The time of the message fills columns 40 to 46 of its text; from 10000 h on it does not fit.
  window(kStatSal, 0, 0, 60);
  const std::string text = "Writing VOQA Salinity Statistics at: ";
  const std::string lead = " " + text + std::string(39 - text.size(), ' ');
  EXPECT_EQ(at(9999.5 * 3600.0, STAT_UPDATE_SAL), lead + "9999.50 hrs\n");
  EXPECT_EQ(at(10000.0 * 3600.0, STAT_UPDATE_SAL), lead + "******* hrs\n");

  // Waves of 1 m from the east, then from the west; cell 2 dries at the closing sample.
  g_run.couplingmode = 5;
  window(kStatWave, 0, 120, 60);
  STAT_INIT_WAVE();
  WAVE_DEF& w = g_wave;
  for (Array1<float>* a : {&w.Whgt, &w.Wper, &w.Wlen, &w.wunitx, &w.wunity, &w.wavediss})
    a->resize(g_geo.ncellsD, 0.0f);
  g_flow.h(1) = 2.0f;
  for (int k = 0; k < 2; ++k) {
    for (int i = 1; i <= 2; ++i) {
      w.Whgt(i) = 1.0f;
      w.Wlen(i) = 20.0f;
      w.Wper(i) = 8.0f + 2.0f * k;
      w.wunitx(i) = k == 0 ? -1.0f : 1.0f;
      w.wavediss(i) = 5.0f * (k + 1);
    }
    g_flow.iwet(2) = k == 1 ? 0 : 1;
    const std::string out = at(60.0 * (k + 1), STAT_UPDATE_WAVE);
    EXPECT_EQ(out.find("Writing VOQA Wave Statistics at: ") != std::string::npos, k == 1) << out;
  }
  EXPECT_FLOAT_EQ(last("Wave_Height_Mean")(1), 0.0f);
  EXPECT_FLOAT_EQ(last("Wave_Height_Max")(1), 1.0f);
  EXPECT_FLOAT_EQ(last("Wave_Breaking_Max")(1), 10.0f);
  EXPECT_FLOAT_EQ(last("Wave_Period_Mean")(1), 9.0f);
  EXPECT_FLOAT_EQ(last("Ursell_Max")(1), 400.0f / 8.0f);
  EXPECT_FLOAT_EQ(last("Wave_Period_Mean")(2), 8.0f);  // unscaled: only its wet sample
}

// Windows of 3600 s sampled every 70 s from 0 in the text form: each window closes at the first
// sample at or after its end (3640 s, 7210 s, ...: no hour is a multiple of 70 s); nothing is
// written for the sample at 0 h; each file holds the last window.
TEST_F(StatCells, TextFormKeepsTheLastWindowAndNothingAtTimeZero) {
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  // A thousand samples of three cells: one thread spares the parallel passes their start-up cost.
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  g_out.voqaout = false;
  g_sal.saltrans = true;
  window(kStatSal, 0, 3600, 70);
  STAT_INIT_SAL();
  g_sal.sal.resize(g_geo.ncellsD, 0.0f);
  g_sal.rssal.resize(g_geo.ncellsD, 0.0f);
  EXPECT_TRUE(at(0.0, STAT_UPDATE_SAL).empty());
  EXPECT_FALSE(fs::exists(dir.path() / "Statistics"));
  const std::string out = tqrtest::capture_stdout([] {
    for (int k = 1; k <= 1080; ++k) {
      g_sal.sal(1) = static_cast<float>(k);
      stattest::set_time(70.0 * k, 70.0);
      STAT_UPDATE_SAL();
    }
  });
  fs::current_path(cwd);
  omp_set_num_threads(threads);
  const std::string msg = "Writing ASCII Salinity Statistics at: ";
  const std::string pad(39 - msg.size(), ' ');
  std::string expected;
  for (int hour = 1; hour <= 21; ++hour) {
    const int k = (3600 * hour + 69) / 70;  // first sample at or after the hour
    char when[16];
    std::snprintf(when, sizeof when, "%7.2f", 70.0 * k / 3600.0);
    expected += " " + msg + pad + when + " hrs\n";
  }
  EXPECT_EQ(out, expected);
  std::ifstream in(dir.path() / "Statistics" / "cells_stat_Salinity_Avg.txt");
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header.substr(0, 4), "3 1 ");
  float v1 = 0.0f;
  in >> v1;
  EXPECT_NEAR(v1, 1055.0f, 5.0f);  // mean of 1030..1080 (after the close at 72030 s), three digits
  EXPECT_TRUE(fs::exists(dir.path() / "Statistics" / "cells_stat_Salinity_Norm_Res.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "cells_stat.h5"));
}

// Smoothness: 0 where the neighbours share the cell's area; otherwise the larger of the
// largest-to-smallest neighbour change and each neighbour change (area change over the square
// root of the smaller area and the centre distance).
TEST_F(StatCells, GridSmoothness) {
  window(kStatFlow, 0, 3600, 60);
  STAT_INIT_FLOW();
  const Array1<float>& s = g_stat.Grid_Qual_Smoothness;
  EXPECT_NEAR(s(1), 100.0f / 10.0f / 15.0f, 1e-6f);
  EXPECT_NEAR(s(2), 700.0f / 10.0f / 65.0f, 1e-6f);  // west 100 m2 to east 800 m2, 65 m apart
  EXPECT_NEAR(s(3), 600.0f / std::sqrt(200.0f) / 50.0f, 1e-6f);

  cart({10, 10, 10}, {10, 10, 10});
  STAT_INIT_FLOW();
  for (int i = 1; i <= g_geo.ncells; ++i) EXPECT_FLOAT_EQ(g_stat.Grid_Qual_Smoothness(i), 0.0f) << i;

  // Telescoping: a 20 m cell with two 10 m cells on its +x side.
  tel(teltest::joint_recs());
  STAT_INIT_FLOW();
  const float want = 300.0f / 10.0f / std::sqrt(250.0f);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(g_stat.Grid_Qual_Smoothness(i), want, 1e-5f) << i;
}

}  // namespace
