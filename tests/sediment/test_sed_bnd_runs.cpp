// Sediment boundaries, hard bottom and balance in runs of the program: a channel fed by a
// sediment rate series from its inflow string's model-data group, a channel eroding onto a hard
// bottom, and a basin at rest whose suspended sediment settles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sed_test_util.h"
#include "boundaries/bnd_h5_util.h"
#include "flow/flow.h"
#include "support/flow_step_hook.h"
#include "geospatial/geo.h"
#include "main/tel_fixture.h"
#include "output/dataset_reader.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The numbers after `label` on every line that holds it, one vector per line.
std::vector<std::vector<double>> rows(const std::string& text, const std::string& label) {
  std::vector<std::vector<double>> r;
  for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
    const size_t s = at + label.size();
    std::istringstream in(text.substr(s, text.find('\n', s) - s));
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    r.push_back(v);
  }
  return r;
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

// A straight channel of nx by 3 cells of dx metres in uniform flow of U m/s at depth h0: the
// discharge enters through the west edge (a string defined by the group "River" of chan.h5) and
// the level is held on the east edge.
struct Channel {
  int nx = 40;
  float dx = 5.0f, h0 = 2.0f, U = 1.0f, slope = 1.274e-4f;
  std::vector<float> depths() const { return sedtest::sloping_channel_depths(nx, dx, h0, slope); }
  std::vector<int> west() const { return {1, nx + 1, 2 * nx + 1}; }
  std::vector<int> east() const { return {nx, 2 * nx, 3 * nx}; }
  // The model-data file with the inflow string and its datasets (Cells added here).
  void h5(const tqrtest::TempDir& dir, std::vector<bndtest::H5Set> river) const {
    const std::vector<int> w = west();
    river.push_back({"River", "Cells", {}, {w[0], w[1], w[2]}});
    bndtest::write_h5((dir.path() / "chan.h5").string(), river);
  }
  tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& hours, const std::string& extra,
                         const std::string& after = "") const {
    std::vector<float> wx(nx, dx), wy(3, dx);
    dir.write("chan_grid.cart", tqrtest::cart_grid_text(wx, wy, depths()));
    const std::vector<int> e = east();
    dir.write("chan.bid", "1\n3\n" + std::to_string(e[0]) + " " + std::to_string(e[1]) + " " +
                              std::to_string(e[2]) + "\n");
    const float Q = U * h0 * 3.0f * dx;
    dir.write("chan.tqcards",
              "GRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\n"
              "SIMULATION_DURATION " + hours + " hrs\nRAMP_DURATION 0.1 hrs\n"
              "BOTTOM_ROUGHNESS_METHOD COEFFICIENT\nBOTTOM_FRICTION_COEF_CONSTANT 0.0025\n"
              "USE_WALL_FRICTION OFF\nSTARTING_DATE_TIME 2024-03-07 06:00:00\n"
              "TIME_LIST_1 1 " + hours + " " + hours + " " + hours + "\nMORPH_OUT_TIMES_LIST 1\nMORPH_OUTPUT ON\n"
              "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA VAN_RIJN\n"
              "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\n" + extra +
              "BOUNDARY_BEGIN\n  CELLSTRING \"chan.h5\" \"River\"\n  FLUX_BEGIN\n    FLUX_VALUE " +
              std::to_string(Q) + " m^3/s\n  FLUX_END\nBOUNDARY_END\n"
              "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
              "  WSE_END\nBOUNDARY_END\n" + after + "END_PARAMETERS\n");
    return tqrtest::run_tqr2d(dir.str(), {"chan.tqcards", "--non-interactive"});
  }
};

// The rate series of the inflow string enters the channel: at 2.5 h, after the ramp, 25 kg/s is
// specified and carried by the ghost concentrations, every step reports both lines, the ramp
// scales the first steps, and the step balance closes within 1 %.
TEST(SedBndRuns, ChannelFedByARateSeries) {
  tqrtest::TempDir dir;
  Channel c;
  c.h5(dir, {{"River", "Sed_Times", {1.0f, 3.0f}}, {"River", "Sediment", {10.0f, 30.0f}}});
  const auto r = c.run(dir, "2.5", "GLOBAL_SEDIMENT_BALANCE ON\nMORPH_ACCEL_FACTOR 1\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const auto spec = rows(r.out, "Specified Total Inflow Sediment Transport Rate: ");
  const auto calc = rows(r.out, "Calculated Total Inflow Sediment Transport Rate: ");
  ASSERT_EQ(spec.size(), 300u);
  ASSERT_EQ(calc.size(), 300u);
  EXPECT_NE(r.out.find(" kg/sec\n"), std::string::npos);
  EXPECT_NEAR(spec.back().at(0), 25.0, 1e-3);
  EXPECT_NEAR(calc.back().at(0), 25.0, 1e-3);
  // Before the first series time the first rate holds; the ramp (6 min) scales it.
  EXPECT_GT(spec.front().at(0), 0.0);
  EXPECT_LT(spec.front().at(0), 9.0);
  EXPECT_NEAR(spec.at(30).at(0), 10.0, 1e-4);  // 15.5 min
  for (size_t k = 0; k < spec.size(); ++k) {
    ASSERT_EQ(spec[k].size(), 1u);
    ASSERT_NEAR(calc[k].at(0), spec[k][0], 1e-4 * (1.0 + spec[k][0])) << "step " << k + 1;
  }
  // The step balance closes; the sediment entering shows as negative efflux.
  const auto cur = rows(r.out, " Current       ");
  ASSERT_EQ(cur.size(), 300u);
  for (size_t k = 0; k < cur.size(); ++k) {
    ASSERT_EQ(cur[k].size(), 7u);  // the last is the rounding booked to the bed
    EXPECT_LT(std::fabs(cur[k][5]), 1.0) << "step " << k + 1;
  }
  EXPECT_LT(cur.back()[1], 0.0);
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_EQ(tqrtest::count_of(diag, " Sediment Balance Volumes, m^3 (Including Morphologic Acceleration Factor)\n"), 300u);
  EXPECT_EQ(tqrtest::count_of(diag, "Calculated Total Inflow Sediment Transport Rate: "), 300u);
  // The inflow raised the bed near the inflow.
  const auto dz = tqrtest::read_dataset(dir.path() / "chan_sol.h5", "Simulation/Morphology_Change", 1);
  ASSERT_EQ(dz.status, 0);
  EXPECT_GT(dz.first_step.at(size_t(c.nx)), 0.0f);
}

// A card-listed string comes first whatever the card order; its "Cells" are full-grid ids whose
// open faces are found, and on the outflow edge it carries nothing.
TEST(SedBndRuns, ListedStringComesFirst) {
  tqrtest::TempDir dir;
  Channel c;
  c.h5(dir, {{"River", "Sed_Times", {0.0f, 1.0f}}, {"River", "Sediment", {6.0f, 6.0f}}});
  const std::vector<int> e = c.east();
  bndtest::write_h5((dir.path() / "sed.h5").string(),
                    {{"East", "Sed_Times", {0.0f, 1.0f}},
                     {"East", "Sediment", {4.0f, 4.0f}},
                     {"East", "Cells", {}, {e[0], e[1], e[2]}},
                     {"NoSeries", "Cells", {}, {e[0]}}});
  const auto r = c.run(dir, "0.25", "",
                       "SEDIMENT_FLUX_CELLSTRING \"sed.h5\" \"East\"\n"
                       "SEDIMENT_FLUX_CELLSTRING \"sed.h5\" \"NoSeries\"\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const auto spec = rows(r.out, "Specified Total Inflow Sediment Transport Rate: ");
  const auto calc = rows(r.out, "Calculated Total Inflow Sediment Transport Rate: ");
  ASSERT_EQ(spec.size(), 60u);
  EXPECT_NEAR(spec[58].at(0), 4.0, 1e-4);
  EXPECT_NEAR(calc[58].at(0), 0.0, 1e-9);
  EXPECT_NEAR(spec[59].at(0), 6.0, 1e-4);
  EXPECT_NEAR(calc[59].at(0), 6.0, 1e-3);

  // A listed string away from the boundary stops the run naming it.
  bndtest::write_h5((dir.path() / "sed.h5").string(),
                    {{"Inner", "Sed_Times", {0.0f}}, {"Inner", "Sediment", {1.0f}}, {"Inner", "Cells", {}, {45, 46}}});
  const auto bad = c.run(dir, "0.25", "", "SEDIMENT_FLUX_CELLSTRING \"sed.h5\" \"Inner\"\n");
  EXPECT_NE(bad.status, 0);
  EXPECT_TRUE(tqrtest::contains_in_order(bad.out, {"no cells at boundary edge", "sed.h5", "Inner"})) << tail(bad.out);
}

// Clear water picks up sediment near the inflow; a hard bottom 5 cm below the bed stops the
// erosion there to within a millimetre, while without it the bed goes deeper.
TEST(SedBndRuns, ErosionStopsAtTheHardBottom) {
  Channel c;
  auto lowest = [&](const std::string& extra, const tqrtest::TempDir& dir) {
    c.h5(dir, {});
    const auto r = c.run(dir, "0.5",
                         "SEDIMENT_INFLOW_BC CLEAR_WATER\nMORPH_ACCEL_FACTOR 50\nADAPTATION_LENGTH_TOTAL 10 m\n" + extra);
    EXPECT_EQ(r.status, 0) << tail(r.out);
    const auto dz = tqrtest::read_dataset(dir.path() / "chan_sol.h5", "Simulation/Morphology_Change", 1);
    EXPECT_EQ(dz.status, 0);
    EXPECT_EQ(r.out.find("Specified hard bottom above bed elevation"), std::string::npos);
    return dz.first_step.empty() ? 0.0f : *std::min_element(dz.first_step.begin(), dz.first_step.end());
  };
  tqrtest::TempDir free, hard;
  const float deepest = lowest("", free);
  EXPECT_LT(deepest, -0.07f);
  std::string hb = std::to_string(3 * c.nx) + " 1\n";
  for (float d : c.depths()) hb += std::to_string(d + 0.05f) + "\n";
  hard.write("hb.txt", hb);
  const float limited = lowest("HARDBOTTOM_DATASET \"hb.txt\"\n", hard);
  EXPECT_GE(limited, -0.051f);
  EXPECT_LE(limited, -0.049f);
}

// A basin at rest starting with 1 kg/m3 of suspended sediment: it settles (van Rijn gives no
// capacity in still water) and every row of the balance closes.
struct SettlingBasin : tqrtest::FlowRunTest {
  tqr::SED_DEF saved_sed = tqr::g_sed;
  tqr::GEO_DEF saved_geo = tqr::g_geo;
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::TIME_DEF saved_time = tqr::g_time;
  void TearDown() override {
    tqr::g_out.outlist = tqr::OUT_DEF{}.outlist;
    tqr::g_out.timelist = tqr::OUT_DEF{}.timelist;
    tqr::g_sed = saved_sed;
    tqr::g_geo = saved_geo;
    tqr::g_flow = saved_flow;
    tqr::g_time = saved_time;
    FlowRunTest::TearDown();
  }
};

bool g_basin_started = false;

// The real flow step; before the first, the water column is given 1 kg/m3.
void basin_step() {
  tqr::g_flow_imp_test_hook = nullptr;
  tqr::FLOW_IMP();
  tqr::g_flow_imp_test_hook = basin_step;
  if (g_basin_started) return;
  g_basin_started = true;
  tqr::SED_DEF& s = tqr::g_sed;
  for (long i = 1; i <= tqr::g_geo.ncells; ++i) s.Ctk(i, 1) = s.Ctk1(i, 1) = 1.0f;
}

TEST_F(SettlingBasin, BalanceClosesWhileSuspendedSedimentSettles) {
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(6, 5, 20.0f, 2.0f));
  g_basin_started = false;
  tqr::g_flow_imp_test_hook = basin_step;
  const std::string out = run_case(
      "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("1") +
      "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.1 mm\nTRANSPORT_FORMULA VAN_RIJN\n"
      "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 0.5\nADAPTATION_METHOD_TOTAL CONSTANT_TIME\n"
      "ADAPTATION_TIME_TOTAL 600 sec\nGLOBAL_SEDIMENT_BALANCE ON\nMORPH_ACCEL_FACTOR 1\n");
  const auto cur = rows(out, " Current       ");
  const auto cum = rows(out, " Cumulative    ");
  const auto net = rows(out, " Net           ");
  ASSERT_EQ(cur.size(), 60u) << tail(out);
  ASSERT_EQ(cum.size(), 60u);
  ASSERT_EQ(net.size(), 60u);
  for (size_t k = 0; k < cur.size(); ++k) {
    EXPECT_LT(std::fabs(cur[k].at(5)), 0.01) << "step " << k + 1;
    EXPECT_LT(std::fabs(cum[k].at(5)), 0.01) << "step " << k + 1;
    EXPECT_LT(std::fabs(net[k].at(5)), 0.01) << "step " << k + 1;
  }
  // 1 kg/m3 over 30 cells of 400 m2 and 2 m with the correction factor 0.5: 18.1 m3 of solids,
  // which settle towards the zero capacity of still water within the hour.
  const double stored0 = 24000.0 / 0.5 / 2650.0;
  EXPECT_LT(net.back()[0], -0.3 * stored0);
  EXPECT_GT(net.back()[0], -stored0);
  EXPECT_NEAR(-net.back()[0], cum.back()[3], 0.01 * stored0);  // deposited = lost from the water
  EXPECT_NEAR(net.back()[1], 0.0, 1e-9);
}

}  // namespace
