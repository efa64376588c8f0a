// The explicit sediment step in real runs of the program: clear water adapting to its capacity
// along a straight channel, a hump migrating at the bed-wave speed, the flux-string inflow from
// either end of the channel, the large-bed-change report, and the result for one and four threads,
// on the Cartesian and the telescoping grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "geospatial/tel_test_util.h"
#include "output/dataset_reader.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A straight channel of nx by 3 cells of dx metres whose bed falls at `slope` so that the flow
// q = U h0 per unit width is uniform at depth h0; the discharge enters through one end (the west
// end, or the east end when `reversed`) and the level is held at the other.
struct Channel {
  int nx = 200;
  float dx = 2.5f, h0 = 2.0f, U = 1.0f, slope = 1.274e-4f;
  bool reversed = false;
  bool telescoping = false;
  std::string step = "0.2";
  std::string scheme = "EXP";
  float hump = 0.0f, xhump = 0.0f, sigma = 25.0f;
  float hump_at(float x) const { return hump * std::exp(-0.5f * (x - xhump) * (x - xhump) / (sigma * sigma)); }
  // Distance of x from the inflow end.
  float from_inflow(float x) const { return reversed ? nx * dx - x : x; }
  float depth_at(float x) const {
    const float s = from_inflow(x);
    return h0 - slope * (nx * dx - s) - hump_at(s);
  }
  std::vector<float> depths() const {
    std::vector<float> d;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < nx; ++i) d.push_back(depth_at((i + 0.5f) * dx));
    return d;
  }
  // Cells numbered row by row from the south-west corner on both grids.
  std::string tel() const {
    std::vector<teltest::TelRec> recs = teltest::uniform_recs(nx, 3, dx, dx);
    for (teltest::TelRec& r : recs) r.depth = depth_at(r.x);
    return teltest::tel_text(recs);
  }
  std::string bid() const {
    std::string w, e;
    for (int j = 0; j < 3; ++j) {
      w += std::to_string(j * nx + 1) + " ";
      e += std::to_string(j * nx + nx) + " ";
    }
    return reversed ? "2\n3\n" + e + "\n3\n" + w + "\n" : "2\n3\n" + w + "\n3\n" + e + "\n";
  }
  std::string cards(const std::string& hours, const std::string& extra) const {
    const float Q = U * h0 * 3.0f * dx;
    const std::string grid = telescoping ? "chan.tel" : "chan_grid.cart";
    return "GRID_FILE \"" + grid + "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME " + scheme + "\n"
           "HYDRO_TIMESTEP " + step + " sec\nSIMULATION_DURATION " + hours + " hrs\nRAMP_DURATION 0.1 hrs\n"
           "BOTTOM_ROUGHNESS_METHOD COEFFICIENT\nBOTTOM_FRICTION_COEF_CONSTANT 0.0025\n"
           "USE_WALL_FRICTION OFF\nSTARTING_DATE_TIME 2024-03-07 06:00:00\n"
           "TIME_LIST_1 1 " + hours + " " + hours + " " + hours + "\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n"
           "MORPH_OUTPUT ON\nVEL_OUT_TIMES_LIST 1\nWSE_OUT_TIMES_LIST 1\n"
           "CALC_SEDIMENT_TRANSPORT ON\nSED_TRAN_CALC_INTERVAL 1\n"
           "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\n" + extra +
           "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE " +
           std::to_string(Q) + " m^3/s\n  FLUX_END\nBOUNDARY_END\n"
           "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
           "  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n";
  }
  tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& hours, const std::string& extra) const {
    if (telescoping) {
      dir.write("chan.tel", tel());
    } else {
      std::vector<float> wx(nx, dx), wy(3, dx);
      dir.write("chan_grid.cart", tqrtest::cart_grid_text(wx, wy, depths()));
    }
    dir.write("chan.bid", bid());
    dir.write("chan.tqcards", cards(hours, extra));
    return tqrtest::run_tqr2d(dir.str(), {"chan.tqcards", "--non-interactive"});
  }
};

// A dataset of the one output time: from its own file, or from the one solution file.
std::vector<float> values(const fs::path& file, const std::string& name, int ncomp = 1) {
  const fs::path sol = file.parent_path() / "chan_sol.h5";
  const tqrtest::Dataset d = tqrtest::read_dataset(fs::exists(file) ? file : sol, "Simulation/" + name, ncomp);
  EXPECT_EQ(d.status, 0) << file << " " << name;
  return d.first_step;
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

const char* kAdapt =
    "TRANSPORT_FORMULA VAN_RIJN\nCONSTANT_GRAIN_SIZE 0.2 mm\nMORPH_ACCEL_FACTOR 0\nSCHMIDT_NUMBER 1e6\n"
    "ADAPTATION_LENGTH_TOTAL 50 m\n";

// Concentration over capacity along the middle row.
std::vector<float> ratios(const fs::path& folder, int nx) {
  const auto ct = values(folder / "chan_sed.h5", "Concentration");
  const auto cs = values(folder / "chan_sed.h5", "Capacity");
  std::vector<float> r;
  if (ct.size() != 3u * nx || cs.size() != 3u * nx) return r;
  for (int i = 0; i < nx; ++i) r.push_back(ct[nx + i] / cs[nx + i]);
  return r;
}

}  // namespace

// Clear water enters a channel in uniform flow (the flow settled after a slow ramp): the steady
// concentration rises towards the capacity as 1 - exp(-x / L) over 20 cells per adaptation
// length, diffusion off, the bed fixed. The upwind cell value is the concentration leaving the
// cell, so it is compared at the cell's downstream face. The explicit step gives the implicit
// step's answer on both grids.
TEST(ExplicitSedimentRuns, ClearWaterAdaptsToCapacityAsTheImplicitStepOnBothGrids) {
  Channel c;
  c.nx = 120;
  tqrtest::TempDir imp;
  {
    Channel i = c;
    i.step = "10";
    i.scheme = "IMP";
    const auto r = i.run(imp, "0.6", kAdapt + std::string("SEDIMENT_INFLOW_BC CLEAR_WATER\n"));
    ASSERT_EQ(r.status, 0) << tail(r.out);
  }
  const std::vector<float> implicit = ratios(imp.path(), c.nx);
  ASSERT_EQ(implicit.size(), static_cast<size_t>(c.nx));
  for (const bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "telescoping" : "cartesian");
    tqrtest::TempDir dir;
    Channel e = c;
    e.telescoping = tel;
    const auto r = e.run(dir, "0.6", kAdapt + std::string("SEDIMENT_INFLOW_BC CLEAR_WATER\n"));
    ASSERT_EQ(r.status, 0) << tail(r.out);
    const std::vector<float> got = ratios(dir.path(), c.nx);
    ASSERT_EQ(got.size(), static_cast<size_t>(c.nx));
    const float L = 50.0f;
    // The last column is the level string; the explicit flow slows in the few columns before it
    // (the capacity drops there while the concentration carries on), so those are left out.
    for (int i = 0; i < c.nx - 6; ++i) {
      const float x = (i + 1) * c.dx;
      ASSERT_NEAR(got[i], 1.0f - std::exp(-x / L), 0.02f) << "x " << x;
      ASSERT_NEAR(got[i], implicit[i], 0.02f) << "x " << x;
    }
    EXPECT_GT(got[c.nx - 7], 0.98f);
    // The bed moved only where the level string takes the bed of its inner neighbour.
    const auto dz = values(dir.path() / "chan_morph.h5", "Morphology_Change");
    ASSERT_EQ(dz.size(), 3u * c.nx);
    for (int i = 0; i < 3 * c.nx; ++i)
      if (i % c.nx != c.nx - 1) ASSERT_EQ(dz[i], 0.0f) << i;
      else ASSERT_NEAR(dz[i], c.slope * c.dx, 2e-6f) << i;
  }
}

// The same channel turned by 180 degrees, the discharge entering through the east end, carries
// the same sediment in: the flux string's capacity inflow crosses the outer face on every edge.
TEST(ExplicitSedimentRuns, FluxStringInflowIsTheSameFromEitherEnd) {
  for (const bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "telescoping" : "cartesian");
    std::vector<std::vector<float>> ct;
    std::vector<float> entering;
    for (const bool reversed : {false, true}) {
      tqrtest::TempDir dir;
      Channel c;
      c.nx = 80;
      c.telescoping = tel;
      c.reversed = reversed;
      const auto r = c.run(dir, "0.6", kAdapt + std::string("SEDIMENT_INFLOW_LOADING_FACTOR 0.5\n"));
      ASSERT_EQ(r.status, 0) << tail(r.out);
      std::vector<float> v = ratios(dir.path(), c.nx);
      ASSERT_EQ(v.size(), static_cast<size_t>(c.nx));
      if (reversed) std::reverse(v.begin(), v.end());
      ct.push_back(v);
      // The string cell itself: its concentration after the step over the capacity beside it.
      const auto conc = values(dir.path() / "chan_sed.h5", "Concentration");
      const auto cap = values(dir.path() / "chan_sed.h5", "Capacity");
      ASSERT_EQ(conc.size(), 3u * c.nx);
      const int first = c.nx + (reversed ? c.nx - 1 : 0), next = c.nx + (reversed ? c.nx - 2 : 1);
      entering.push_back(conc[first] / cap[next]);
    }
    // Sediment crosses the outer face at either end: the string cell keeps about half the
    // capacity through the step rather than losing what flows on.
    EXPECT_NEAR(entering[1], entering[0], 0.03f);
    // Half the capacity enters: the first cell holds about half, rising to the capacity (the
    // columns before the outflow left out, as above).
    const size_t m = ct[0].size() - 6;
    EXPECT_GT(ct[0][0], 0.5f);
    EXPECT_LT(ct[0][0], 0.6f);
    EXPECT_GT(ct[0][m - 1], 0.98f);
    // An east or north string cell restarts each sediment step from the inflow value itself, so
    // the turned channel's profile runs one cell behind.
    for (size_t i = 0; i + 1 < m; ++i) EXPECT_NEAR(ct[1][i + 1], ct[0][i], 0.02f) << i;
  }
}

namespace {

// Centre of mass of the hump along the middle row (the bed above the sloping plane) between
// 60 m behind and 140 m ahead of the hump's start.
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

// A hump on the bed of a channel in uniform flow migrates downstream at the bed-wave speed
// c = morfac 3 q / ((1 - poros) h (1 - Fr^2)), q = A cf U^3 / g (Watanabe; 6.71e-3 m/s at 1 m/s
// and 2 m); the explicit flow sees the changing bed. Its centre of mass moves at c within 5 %.
TEST(ExplicitSedimentRuns, HumpMigratesAtTheBedWaveSpeed) {
  tqrtest::TempDir dir;
  Channel c;
  c.nx = 160;
  c.hump = 0.04f;
  c.xhump = 120.0f;
  const auto r = c.run(dir, "1.6",
                       "TRANSPORT_FORMULA WATANABE\nMORPH_ACCEL_FACTOR 20\nMORPH_START_TIME 0.6 hrs\n"
                       "ADAPTATION_LENGTH_TOTAL 0.5 m\nSLOPE_COEFFICIENT 0\nSED_TRAN_CALC_INTERVAL 0.2\n"
                       "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\n  CRITICAL_SHEAR_STRESS 0\n"
                       "SEDIMENT_SIZE_CLASS_END\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const auto depth = values(dir.path() / "chan_morph.h5", "Depth");
  ASSERT_EQ(depth.size(), 3u * c.nx);
  // The speed of the flow upstream of the hump: uniform at nearly the intended depth and speed
  // (the explicit flow settles 2 % faster and shallower), so the bed-wave speed is taken at it.
  const auto speed_u = values(dir.path() / "chan_vel.h5", "Current_Magnitude");
  const auto wse = values(dir.path() / "chan_wse.h5", "Water_Elevation");
  ASSERT_EQ(speed_u.size(), 3u * c.nx);
  const int up = c.nx + 20;
  const double U = speed_u[up], h = wse[up] + depth[up];
  EXPECT_NEAR(U, 1.0, 0.04);
  EXPECT_NEAR(h, 2.0, 0.08);
  const double g = 9.81, q = 0.5 * 0.0025 * U * U * U / g, fr2 = U * U / (g * h);
  const double speed = 20.0 * 3.0 * q / ((1.0 - 0.4) * h * (1.0 - fr2));
  std::vector<float> start(3 * c.nx);
  for (int i = 0; i < c.nx; ++i) start[c.nx + i] = c.depth_at((i + 0.5f) * c.dx);
  const double moved = centroid(c, depth) - centroid(c, start);
  std::cout << "hump moved " << moved << " m, expected " << speed * 3600.0 << " m\n";
  EXPECT_NEAR(moved / (speed * 3600.0), 1.0, 0.05) << "hump moved " << moved << " m";
}

// The same run on one and on four threads gives the same bed, depths and concentrations to the
// bit, on both grids, with the bed moving under the flow.
TEST(ExplicitSedimentRuns, OneAndFourThreadsGiveTheSameResult) {
  for (const bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "telescoping" : "cartesian");
    std::vector<std::vector<float>> fields;
    for (const int threads : {1, 4}) {
      tqrtest::TempDir dir;
      Channel c;
      c.nx = 60;
      c.telescoping = tel;
      c.hump = 0.2f;
      c.xhump = 60.0f;
      const auto r = c.run(dir, "0.1",
                           kAdapt + std::string("MORPH_ACCEL_FACTOR 50\nAVALANCHING ON\nNUM_THREADS ") +
                               std::to_string(threads) + "\n");
      ASSERT_EQ(r.status, 0) << tail(r.out);
      std::vector<float> f;
      for (const char* name : {"Depth", "Morphology_Change"}) {
        const auto v = values(dir.path() / "chan_morph.h5", name);
        f.insert(f.end(), v.begin(), v.end());
      }
      for (const char* name : {"Concentration", "Capacity"}) {
        const auto v = values(dir.path() / "chan_sed.h5", name);
        f.insert(f.end(), v.begin(), v.end());
      }
      ASSERT_EQ(f.size(), 4u * 3u * c.nx);
      fields.push_back(f);
    }
    // The bed moved.
    float most = 0.0f;
    for (int i = 0; i < 180; ++i) most = std::max(most, std::fabs(fields[0][180 + i]));
    EXPECT_GT(most, 1e-3f);
    EXPECT_EQ(std::memcmp(fields[0].data(), fields[1].data(), fields[0].size() * sizeof(float)), 0);
  }
}

// A bed change above half the depth is reported, screen and diagnostic file alike, in one line
// naming the cell and the limit, and the run goes on; the balance lines reach the diagnostic file.
TEST(ExplicitSedimentRuns, LargeBedChangeIsReportedAndTheRunGoesOn) {
  tqrtest::TempDir dir;
  Channel c;  // 0.5 m deep: clear water scours the inflow cell by more than 0.25 m in a step
  c.nx = 40;
  c.h0 = 0.5f;
  c.slope = 5.1e-4f;
  const auto r = c.run(dir, "0.1501",
                       "TRANSPORT_FORMULA VAN_RIJN\nCONSTANT_GRAIN_SIZE 0.2 mm\nMORPH_ACCEL_FACTOR 10000\n"
                       "MORPH_START_TIME 0.15 hrs\nSED_TRAN_CALC_INTERVAL 0.2\nADAPTATION_LENGTH_TOTAL 0.5 m\n"
                       "SEDIMENT_INFLOW_BC CLEAR_WATER\nGLOBAL_SEDIMENT_BALANCE ON\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  for (const std::string* text : {&r.out, &diag}) {
    const size_t at = text->find("\n\n WARNING: Large bed change: time ");
    ASSERT_NE(at, std::string::npos) << tail(*text);
    const size_t eol = text->find('\n', at + 2);
    EXPECT_NE(text->substr(at, eol - at).find("(half the depth)"), std::string::npos) << text->substr(at, eol - at);
    EXPECT_EQ(text->find(" dzb(i) =", at), std::string::npos);
  }
  EXPECT_NE(diag.find(" Sediment Balance Volumes, m^3"), std::string::npos);
  EXPECT_NE(diag.find("END OF SIMULATION"), std::string::npos);
}

namespace {

// Cohesive sediment of 100 mg/l enters clear water through the flux string, the flow ramped up
// over 0.1 h, neither erosion nor deposition: at 0.15 h the water that came in holds the inflow
// concentration to round-off, whatever the sediment interval, in every cell up to those that the
// level string's cells (which hold COHESIVE_WSE_BC, 0) reach by diffusion.
TEST(ExplicitSedimentRuns, CohesiveInflowStaysUniformForAnySedimentInterval) {
  for (const std::string interval : {"0.2", "1"}) {
    SCOPED_TRACE("interval " + interval + " s");
    tqrtest::TempDir dir;
    dir.write("cohbc.txt", "time and concentration\n0 100\n100 100\n");
    Channel c;
    c.nx = 40;
    c.h0 = 0.5f;
    c.slope = 5.1e-4f;
    const auto r = c.run(dir, "0.15",
                         "CALC_SEDIMENT_TRANSPORT OFF\nSED_TRAN_FORMULATION COHES\nCOHESIVE_E 0\nCOHESIVE_TCRIT_EROSION 100\n"
                         "COHESIVE_TCRIT_DEPOSITION 0\nCOHES_FLOW_BC_INPUT cohbc.txt\nCONCENTRATION_OUTPUT ON\n"
                         "SED_TRAN_CALC_INTERVAL " + interval + "\n");
    ASSERT_EQ(r.status, 0) << tail(r.out);
    const auto conc = values(dir.path() / "chan_sed.h5", "Concentration");
    ASSERT_EQ(conc.size(), 3u * c.nx);
    float top = 0.0f, low = 1.0f;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < c.nx - 5; ++i) {
        top = std::max(top, conc[static_cast<size_t>(j * c.nx + i)]);
        low = std::min(low, conc[static_cast<size_t>(j * c.nx + i)]);
      }
    EXPECT_LE(top, 0.1f * (1.0f + 1e-6f));
    EXPECT_GE(low, 0.1f * (1.0f - 1e-6f));
    std::cout << "Cohesive inflow, interval " << interval << " s: " << std::setprecision(9) << low << " to " << top
              << " kg/m3 (0.1)\n";
  }
}

}  // namespace
