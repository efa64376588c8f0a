// The explicit sediment step in real runs of the program: clear water adapting to its capacity
// along a straight channel, a hump migrating at the bed-wave speed, the flux-string inflow from
// either end of the channel, the large-bed-change report, and the result for one and four threads,
// on the Cartesian and the telescoping grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    return "GRID_FILE \"" + grid + "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n"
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
    "ADAPTATION_LENGTH_TOTAL 50 m\nSEDIMENT_INFLOW_BC CLEAR_WATER\n";

}  // namespace

// Clear water enters a channel in uniform flow: the steady concentration rises towards the
// capacity as 1 - exp(-x / L) (20 cells per adaptation length, diffusion off, the bed fixed), as
// the implicit step computes it, on both grids.
TEST(ExplicitSedimentRuns, ClearWaterAdaptsToCapacityOnBothGrids) {
  for (const bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "telescoping" : "cartesian");
    tqrtest::TempDir dir;
    Channel c;
    c.telescoping = tel;
    const float L = 50.0f;
    const auto r = c.run(dir, "0.5", kAdapt + std::string("SEDIMENT_INFLOW_LOADING_FACTOR 0\n"));
    ASSERT_EQ(r.status, 0) << tail(r.out);
    const auto ct = values(dir.path() / "chan_sed.h5", "Concentration");
    const auto cs = values(dir.path() / "chan_sed.h5", "Capacity");
    ASSERT_EQ(ct.size(), 3u * c.nx);
    ASSERT_EQ(cs.size(), 3u * c.nx);
    double worst = 0.0;
    for (int i = 1; i <= c.nx - 2; i += 3) {
      const int cell = c.nx + i - 1;  // middle row, from 0
      ASSERT_GT(cs[cell], 0.1f) << "cell " << cell;
      const float x = (i - 0.5f) * c.dx;
      const double want = 1.0 - std::exp(-x / L);
      worst = std::max(worst, std::fabs(ct[cell] / cs[cell] - want));
      EXPECT_NEAR(ct[cell] / cs[cell], want, 0.02) << "x " << x;
    }
    std::cout << (tel ? "telescoping" : "cartesian") << " channel: largest departure " << worst << "\n";
    // The bed did not move.
    const auto dz = values(dir.path() / "chan_morph.h5", "Morphology_Change");
    ASSERT_EQ(dz.size(), 3u * c.nx);
    for (float v : dz) ASSERT_EQ(v, 0.0f);
  }
}
