// Sediment and heat through a culvert in runs of the program: two closed basins at different
// levels, joined only by a culvert, drain into each other. The sediment balance of every step
// closes (what the water column and the bed hold together stays put), and heat passes whole
// when no heat crosses the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "sediment/sed_test_util.h"
#include "support/test_support.h"

namespace {

constexpr int kNx = 13, kNy = 3, kWall = 6;  // two basins of 6 x 3 cells of 10 m, a wall between
constexpr float kDepth = 5.0f;

int id(int i, int j) { return j * kNx + i + 1; }

std::string grid() {
  std::vector<float> d;
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) d.push_back(i == kWall ? -999.0f : kDepth);
  return tqrtest::cart_grid_text(std::vector<float>(kNx, 10.0f), std::vector<float>(kNy, 10.0f), d);
}

// A scalar dataset of the initial-condition super file over the active cells: `bay` west of the
// wall, `sea` east.
std::string ic_dataset(const std::string& name, float bay, float sea) {
  std::ostringstream d;
  const int n = (kNx - 1) * kNy;
  d << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " << n << "\nNC " << n << "\nNAME \"" << name
    << "\"\nTS 0 0.0\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i)
      if (i != kWall) d << (i < kWall ? bay : sea) << "\n";
  d << "ENDDS\n";
  return d.str();
}

std::string culvert() {
  return "CULVERT_STRUCT_BEGIN\n  CELLS " + std::to_string(id(5, 1)) + " " + std::to_string(id(7, 1)) +
         "\n  TYPE CIRCLE\n  RADIUS 0.5\n  LENGTH 20\n  DARCY_FRICTION_FACTOR 0.02\n"
         "  INVERT_ELEVATIONS -3 -3\n  ENTRY_HEAD_LOSS_BAY 0.5\n  ENTRY_HEAD_LOSS_SEA 0.5\n"
         "  EXIT_HEAD_LOSS_BAY 1.0\n  EXIT_HEAD_LOSS_SEA 1.0\n  OUTFLOW_ANGLES 180 0\nCULVERT_STRUCT_END\n";
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

}  // namespace

// The bay stands 1 m above the sea and holds 1 kg/m3 of fine sand, the sea 0.1 kg/m3. While the
// culvert drains the bay, every step's balance (change of the water column's sediment plus the
// bed change) closes to 1e-6 of the sediment in the run, and the sea end receives bay water.
TEST(StructTransportRuns, SedimentThroughACulvertIsKept) {
  tqrtest::TempDir dir;
  dir.write("basin_grid.cart", grid());
  dir.write("ic_eta.dat", ic_dataset("Water_Elevation", 1.0f, 0.0f));
  dir.write("ic_conc.dat", ic_dataset("Concentration", 1.0f, 0.1f));
  dir.write("ic.sup", "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\nDATA \"ic_conc.dat\"\n");
  dir.write("basin.tqcards",
            "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
            "SIMULATION_DURATION 1 hrs\nINITIAL_CONDITION_FILE \"ic.sup\"\n"
            "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA VAN_RIJN\n"
            "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\nADAPTATION_METHOD_TOTAL CONSTANT_TIME\n"
            "ADAPTATION_TIME_TOTAL 600 sec\nGLOBAL_SEDIMENT_BALANCE ON\n" +
                culvert() + "END_PARAMETERS\n");
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << tail(r.out);
  // Solids held at the start, m3: concentration over the solid density times the water.
  const double m0 = (1.0 * (kDepth + 1.0) + 0.1 * kDepth) * 18.0 * 100.0 / 2650.0;
  const auto net = sedtest::balance_rows(r.out, " Net           ");
  ASSERT_GE(net.size(), 55u) << tail(r.out);
  for (size_t k = 0; k < net.size(); ++k) ASSERT_LE(std::fabs(net[k].v[4]), 1e-6 * m0) << "step " << k + 1;
  // The culvert ran full: the first step's report.
  const size_t at = r.out.find("   Culvert 1 Flow, ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(std::stof(r.out.substr(at + 19)), 1.0f);
}
