// The sediment step in real runs of the program: adaptation of clear water to its capacity along
// a straight channel, and bed lowering near the inflow when the bed may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "output/dataset_reader.h"
#include "sediment/sed_test_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A straight channel of nx by 3 cells of dx metres. The bed falls at `slope` (positive down the
// x axis) so that the flow q = U h0 per unit width is uniform at depth h0 with friction cf; the
// discharge enters through the west edge, free of sediment, and the level is held on the east edge.
struct Channel {
  int nx = 200;
  float dx = 2.5f, h0 = 2.0f, U = 1.0f, slope = 1.274e-4f;
  std::string grain = "CONSTANT_GRAIN_SIZE 0.2 mm\n";
  float hump = 0.0f, xhump = 0.0f, sigma = 25.0f;  // Gaussian hump on the bed
  float hump_at(float x) const { return hump * std::exp(-0.5f * (x - xhump) * (x - xhump) / (sigma * sigma)); }
  std::vector<float> depths() const {  // depth below 0 m, row by row
    std::vector<float> d;
    const float L = nx * dx;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < nx; ++i) {
        const float x = (i + 0.5f) * dx;
        d.push_back(h0 - slope * (L - x) - hump_at(x));
      }
    return d;
  }
  std::string bid() const {
    std::string w, e;
    for (int j = 0; j < 3; ++j) {
      w += std::to_string(j * nx + 1) + " ";
      e += std::to_string(j * nx + nx) + " ";
    }
    return "2\n3\n" + w + "\n3\n" + e + "\n";
  }
  std::string cards(const std::string& hours, const std::string& extra) const {
    const float Q = U * h0 * 3.0f * dx;
    return "TQR_VERSION 3.8\nGRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 10 sec\n"
           "SIMULATION_DURATION " + hours + " hrs\nRAMP_DURATION 0.1 hrs\n"
           "BOTTOM_ROUGHNESS_METHOD COEFFICIENT\nBOTTOM_FRICTION_COEF_CONSTANT 0.0025\n"
           "USE_WALL_FRICTION OFF\nSTARTING_DATE_TIME 2024-03-07 06:00:00\n"
           "TIME_LIST_1 1 " + hours + " " + hours + " " + hours + "\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nMORPH_OUTPUT ON\n"
           "VEL_OUT_TIMES_LIST 1\nWSE_OUT_TIMES_LIST 1\n"
           "CALC_SEDIMENT_TRANSPORT ON\n" + grain +
           "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\nSEDIMENT_INFLOW_BC CLEAR_WATER\n" + extra +
           "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE " +
           std::to_string(Q) + " m^3/s\n  FLUX_END\nBOUNDARY_END\n"
           "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
           "  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n";
  }
  tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& hours,
                         const std::string& extra) const {
    std::vector<float> wx(nx, dx), wy(3, dx);
    dir.write("chan_grid.cart", tqrtest::cart_grid_text(wx, wy, depths()));
    dir.write("chan.bid", bid());
    dir.write("chan.tqcards", cards(hours, extra));
    return tqrtest::run_tqr2d(dir.str(), {"chan.tqcards", "--non-interactive"});
  }
};

// The values of the one output time of a dataset, in cell order (every cell is active).
std::vector<float> values(const fs::path& file, const std::string& name, int ncomp = 1) {
  const tqrtest::Dataset d = tqrtest::read_dataset(file, "Simulation/" + name, ncomp);
  EXPECT_EQ(d.status, 0) << name;
  return d.first_step;
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

}  // namespace

// Clear water enters a channel in uniform flow: the steady concentration rises towards the
// capacity as 1 - exp(-x / L) with the total adaptation length L (40 cells per L, diffusion off).
TEST(SedStepRuns, ClearWaterAdaptsToCapacityAlongTheChannel) {
  tqrtest::TempDir dir;
  Channel c;
  const float L = 100.0f;
  const auto r = c.run(dir, "1",
                       "TRANSPORT_FORMULA VAN_RIJN\nMORPH_ACCEL_FACTOR 0\nSCHMIDT_NUMBER 1e6\n"
                       "ADAPTATION_LENGTH_TOTAL 100 m\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const auto ct = values(dir.path() / "chan_sed.h5", "Concentration");
  const auto cs = values(dir.path() / "chan_sed.h5", "Capacity");
  ASSERT_EQ(ct.size(), 3u * c.nx);
  ASSERT_EQ(cs.size(), 3u * c.nx);
  for (int i = 1; i <= c.nx; i += 7) {
    const int cell = c.nx + i - 1;  // middle row, from 0
    ASSERT_GT(cs[cell], 0.1f) << "cell " << cell;
    const float x = (i - 0.5f) * c.dx;
    EXPECT_NEAR(ct[cell] / cs[cell], 1.0f - std::exp(-x / L), 0.02f) << "x " << x;
  }
  // The transport vector is written and points down the channel.
  const auto q = values(dir.path() / "chan_sed.h5", "Total_Sediment_Transport", 2);
  ASSERT_EQ(q.size(), 6u * c.nx);
  EXPECT_GT(q[2 * (2 * c.nx - 5)], 0.0f);
  // The bed did not move: no morphology change.
  const auto dz = values(dir.path() / "chan_morph.h5", "Morphology_Change");
  ASSERT_EQ(dz.size(), 3u * c.nx);
  for (float v : dz) ASSERT_EQ(v, 0.0f);

  // The step reports its iterations: the header, the first iteration's line.
  EXPECT_NE(r.out.find("\n Sediment: iter     Conc. residual\n"), std::string::npos);
  EXPECT_NE(r.out.find("\n             1      "), std::string::npos);
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  EXPECT_NE(diag.find(" Sediment: iter     Conc. residual\n"), std::string::npos);
}

// With the bed free to move, clear water picks up sediment near the inflow: the bed lowers there
// and hardly changes far downstream.
TEST(SedStepRuns, ClearWaterLowersTheBedNearTheInflow) {
  tqrtest::TempDir dir;
  Channel c;
  c.nx = 80;
  const auto r = c.run(dir, "0.5",
                       "TRANSPORT_FORMULA VAN_RIJN\nMORPH_ACCEL_FACTOR 1\nSCHMIDT_NUMBER 1e6\n"
                       "ADAPTATION_LENGTH_TOTAL 20 m\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const auto dz = values(dir.path() / "chan_morph.h5", "Morphology_Change");
  ASSERT_EQ(dz.size(), 3u * c.nx);
  const float first = dz[c.nx], far = dz[2 * c.nx - 10];
  EXPECT_LT(first, -1.0e-5f);
  EXPECT_LT(std::fabs(far), 0.1f * std::fabs(first));
  const auto depth = values(dir.path() / "chan_morph.h5", "Depth");
  ASSERT_EQ(depth.size(), 3u * c.nx);
  EXPECT_GT(depth[c.nx], 1.5f);
}

// The balance's net row measures the bed against the start and the cumulative row sums the
// steps' bed changes: with clear water scouring the inflow they agree at every step (to the
// three printed digits), so the bed changed by exactly what the steps computed.
TEST(SedStepRuns, BalanceNetRowFollowsTheStepsBedChange) {
  tqrtest::TempDir dir;
  Channel c;
  c.nx = 80;
  const auto r = c.run(dir, "0.25",
                       "TRANSPORT_FORMULA VAN_RIJN\nMORPH_ACCEL_FACTOR 1\nSCHMIDT_NUMBER 1e6\n"
                       "ADAPTATION_LENGTH_TOTAL 20 m\nGLOBAL_SEDIMENT_BALANCE ON\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const auto net = sedtest::balance_rows(r.out, " Net           ");
  const auto cum = sedtest::balance_rows(r.out, " Cumulative    ");
  ASSERT_EQ(net.size(), cum.size());
  ASSERT_GE(net.size(), 80u);
  // The bed lowered.
  EXPECT_LT(cum.back().v[2], -1.0e-4);
  EXPECT_LT(net.back().v[2], -1.0e-4);
  for (size_t k = 0; k < net.size(); ++k) {
    const double scale = std::fabs(cum[k].v[0]) + std::fabs(cum[k].v[1]) + cum[k].v[3] - cum[k].v[2];
    ASSERT_NEAR(net[k].v[4], cum[k].v[4], 0.006 * std::fabs(cum[k].v[4]) + 1.0e-6 * scale) << "step " << k + 1;
  }
}

namespace {

// Centre of mass of the hump along the middle row: the bed above the sloping plane, between
// 60 m behind and 140 m ahead of the hump's start (clear of the scour at the inflow).
double centroid(const Channel& c, const std::vector<float>& depth) {
  const float L = c.nx * c.dx;
  double m = 0.0, mx = 0.0;
  for (int i = 0; i < c.nx; ++i) {
    const double x = (i + 0.5) * c.dx;
    if (x < c.xhump - 60.0 || x > c.xhump + 140.0) continue;
    const double z = -depth[c.nx + i] + c.h0 - c.slope * (L - x);
    m += z;
    mx += z * x;
  }
  return mx / m;
}

}  // namespace

// A hump on the bed of a channel in uniform flow migrates downstream at the speed of a bed wave,
// c = morfac 3 q / ((1 - poros) h0 (1 - Fr^2)), with q = A cf U^3 / g from the Watanabe formula.
// Its centre of mass is followed: the crest of a finite hump runs ahead (the flow is faster over
// it), its mass moves at c within the hump's second-order share (about 3 % here).
TEST(SedStepRuns, HumpMigratesAtTheBedWaveSpeed) {
  tqrtest::TempDir dir;
  Channel c;
  c.nx = 160;
  c.hump = 0.04f;
  c.xhump = 120.0f;
  c.grain = "";
  const auto r = c.run(dir, "1.25",
                       "TRANSPORT_FORMULA WATANABE\nMORPH_ACCEL_FACTOR 20\nMORPH_START_TIME 0.25 hrs\n"
                       "ADAPTATION_LENGTH_TOTAL 0.5 m\nSLOPE_COEFFICIENT 0\n"
                       "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\n  CRITICAL_SHEAR_STRESS 0\n"
                       "SEDIMENT_SIZE_CLASS_END\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const auto depth = values(dir.path() / "chan_morph.h5", "Depth");
  ASSERT_EQ(depth.size(), 3u * c.nx);
  const double g = 9.81, q = 0.5 * 0.0025 / g, fr2 = 1.0 / (g * 2.0);
  const double speed = 20.0 * 3.0 * q / ((1.0 - 0.4) * 2.0 * (1.0 - fr2));  // 6.71e-3 m/s
  // The flow upstream of the hump is uniform at the intended depth and speed.
  const auto speed_u = values(dir.path() / "chan_vel.h5", "Current_Magnitude");
  const auto wse = values(dir.path() / "chan_wse.h5", "Water_Elevation");
  ASSERT_EQ(speed_u.size(), 3u * c.nx);
  const int up = c.nx + 20;
  EXPECT_NEAR(speed_u[up], 1.0, 0.01);
  EXPECT_NEAR(wse[up] + depth[up], 2.0, 0.02);
  std::vector<float> start(3 * c.nx);
  for (int i = 0; i < c.nx; ++i) start[c.nx + i] = c.h0 - c.slope * (c.nx * c.dx - (i + 0.5f) * c.dx) - c.hump_at((i + 0.5f) * c.dx);
  const double moved = centroid(c, depth) - centroid(c, start);
  EXPECT_NEAR(moved / (speed * 3600.0), 1.0, 0.05) << "hump moved " << moved << " m";
}

// The default transport formula in the channel: clear water adapts to the Lund-VANT capacity,
// which is uniform where the flow is, lies near the value worked by hand for U 1 m/s, h 2 m and
// 0.2 mm sand, and is mostly suspended load.
TEST(SedStepRuns, LundVantCapacityInUniformFlow) {
  tqrtest::TempDir dir;
  Channel c;
  const float L = 100.0f;
  const auto r = c.run(dir, "1",
                       "TRANSPORT_FORMULA LUND-VANT\nMORPH_ACCEL_FACTOR 0\nSCHMIDT_NUMBER 1e6\n"
                       "ADAPTATION_LENGTH_TOTAL 100 m\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const auto ct = values(dir.path() / "chan_sed.h5", "Concentration");
  const auto cs = values(dir.path() / "chan_sed.h5", "Capacity");
  ASSERT_EQ(cs.size(), 3u * c.nx);
  const float mid = cs[c.nx + c.nx / 2];
  // By hand: fc 0.00745 (ripples and sheet flow), bed load 2.9e-5 m2/s, suspended load
  // 4.6e-4 m2/s (ws 0.0225 m/s, taucr 0.165 Pa), so 2650 (qb + qs) / (U h) = 0.652 kg/m3.
  EXPECT_GT(mid, 0.62f);
  EXPECT_LT(mid, 0.69f);
  for (int i = 20; i <= c.nx - 20; i += 9) {
    const int cell = c.nx + i - 1;
    EXPECT_NEAR(cs[cell] / mid, 1.0f, 0.03f) << "cell " << cell;
    const float x = (i - 0.5f) * c.dx;
    EXPECT_NEAR(ct[cell] / cs[cell], 1.0f - std::exp(-x / L), 0.03f) << "x " << x;
  }
}

// A pit with walls steeper than the repose angle in the channel: avalanching flattens the walls
// to tan 32 degrees (within the margin of the steepness test) and reports its sweeps.
TEST(SedStepRuns, AvalanchingFlattensAPitToTheReposeAngle) {
  tqrtest::TempDir dir;
  Channel c;
  c.nx = 40;
  c.hump = -4.0f;  // a pit 4 m deep
  c.xhump = 50.0f;
  c.sigma = 2.0f;
  const float tanphi = std::tan(32.0f * 3.14159265f / 180.0f);
  // The Gaussian walls are steeper than tan 32 (up to 4 / 2 exp(-1/2) = 1.2).
  float steepest = 0.0f;
  for (int i = 0; i + 1 < c.nx; ++i)
    steepest = std::max(steepest, std::fabs(c.hump_at((i + 1.5f) * c.dx) - c.hump_at((i + 0.5f) * c.dx)) / c.dx);
  ASSERT_GT(steepest, tanphi + 0.05f);
  const auto r = c.run(dir, "0.05",
                       "TRANSPORT_FORMULA VAN_RIJN\nUSE_AVALANCHING ON\nAVALANCHE_MAX_ITERATIONS 2000\n"
                       "ADAPTATION_LENGTH_TOTAL 20 m\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"\n Avalanching:  Iteration    Number\n",
                                                 "                   1", "\n   dzbav("}))
      << tail(r.out);
  const auto depth = values(dir.path() / "chan_morph.h5", "Depth");
  ASSERT_EQ(depth.size(), 3u * c.nx);
  float wall = 0.0f;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i + 1 < c.nx; ++i) {
      const float s = std::fabs(depth[j * c.nx + i + 1] - depth[j * c.nx + i]) / c.dx;
      EXPECT_LE(s, tanphi + 1.0e-4f) << "row " << j << " cell " << i;
      wall = std::max(wall, s);
    }
  EXPECT_GT(wall, tanphi - 0.02f);  // flattened to the repose angle, not beyond
}

// The Wu et al. formula in uniform flow: a capacity that is uniform along the channel, to which
// the clear inflow adapts over the adaptation length.
TEST(SedStepRuns, WuCapacityInUniformFlow) {
  tqrtest::TempDir dir;
  Channel c;
  c.nx = 80;
  const auto r = c.run(dir, "0.5",
                       "TRANSPORT_FORMULA WU\nMORPH_ACCEL_FACTOR 0\nSCHMIDT_NUMBER 1e6\n"
                       "ADAPTATION_LENGTH_TOTAL 20 m\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const auto ct = values(dir.path() / "chan_sed.h5", "Concentration");
  const auto cs = values(dir.path() / "chan_sed.h5", "Capacity");
  ASSERT_EQ(cs.size(), 3u * c.nx);
  const float mid = cs[c.nx + c.nx / 2];
  EXPECT_GT(mid, 0.05f);
  EXPECT_LT(mid, 5.0f);
  for (int i = 20; i <= c.nx - 10; i += 7) {
    const int cell = c.nx + i - 1;
    EXPECT_NEAR(cs[cell] / mid, 1.0f, 0.03f) << "cell " << cell;
    const float x = (i - 0.5f) * c.dx;
    EXPECT_NEAR(ct[cell] / cs[cell], 1.0f - std::exp(-x / 20.0f), 0.03f) << "x " << x;
  }
}

// Three classes in five layers scouring from the inflow (morphological factor 3): the mixture's
// residuals fall steadily rather than stagnate, so its outer iterations end once the class
// concentrations and the bed composition have stagnated to 1 % of their first iteration's
// residuals (or to within a few float steps of their values), where a single size ends once its
// concentration settles. The console shows each step's first iteration, the diagnostic file its
// last; most steps end at the first test, half the iteration limit.
TEST(SedStepRuns, MixtureStepsEndWhenConcentrationAndCompositionStagnate) {
  tqrtest::TempDir dir;
  Channel c;
  c.nx = 40;
  c.dx = 10.0f;
  c.grain =
      "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.12 mm\nSEDIMENT_SIZE_CLASS_END\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.25 mm\nSEDIMENT_SIZE_CLASS_END\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.5 mm\nSEDIMENT_SIZE_CLASS_END\n"
      "NUMBER_BED_LAYERS 5\nBED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 3 0.3 0.4 0.3\nBED_LAYER_END\n";
  const auto r = c.run(dir, "0.5", "TRANSPORT_FORMULA VAN_RIJN\nMORPH_ACCEL_FACTOR 3\nADAPTATION_LENGTH_TOTAL 10 m\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const std::string header = " Sediment: iter     Conc. residual   Bed Comp. residual";
  struct Line {
    int it = 0;
    float conc = 0.0f, comp = 0.0f;
  };
  const auto iteration_after = [&](const std::vector<std::string>& lines) {
    std::vector<Line> v;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
      if (lines[k] != header) continue;
      std::istringstream in(lines[k + 1]);
      Line l;
      EXPECT_TRUE(in >> l.it >> l.conc >> l.comp) << lines[k + 1];
      v.push_back(l);
    }
    return v;
  };
  const std::vector<Line> first = iteration_after(tqrtest::split_lines(r.out));
  const std::vector<Line> last =
      iteration_after(tqrtest::split_lines(tqrtest::read_file(dir.path() / "TQR_DIAG.txt")));
  ASSERT_EQ(first.size(), 180u);
  ASSERT_EQ(last.size(), 180u);
  // The limit of 120 cells and three classes is 18 (a loop that runs out reports 19); the test of
  // convergence starts at half of it.
  int bed_steps = 0, at_first_test = 0, most = 0;
  for (size_t k = 0; k < last.size(); ++k) {
    const Line& a = first[k];
    const Line& z = last[k];
    EXPECT_EQ(a.it, 1) << "step " << k + 1;
    if (z.it == 1) continue;  // before the bed moves
    ++bed_steps;
    most = std::max(most, z.it);
    if (z.it == 9) ++at_first_test;
    EXPECT_GE(z.it, 9) << "step " << k + 1;
    EXPECT_LE(z.it, 18) << "step " << k + 1;
    EXPECT_TRUE(z.comp <= 0.01f * a.comp || z.comp <= 4.8e-7f)
        << "step " << k + 1 << ": " << z.comp << " after " << a.comp;
    EXPECT_TRUE(z.conc <= 0.01f * a.conc || z.conc <= 1.0e-7f)
        << "step " << k + 1 << ": " << z.conc << " after " << a.conc;
  }
  EXPECT_GT(bed_steps, 150);
  EXPECT_GT(at_first_test, bed_steps / 2);
  EXPECT_GE(most, 9);
}
