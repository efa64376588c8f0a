// Sediment through a culvert and a weir in runs of the program: two closed basins at different
// levels, joined only by the structure, drain into each other. The sediment balance of every
// step closes (what the water column and the bed hold together stays put).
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

// A wall cell, land unless it is the weir's (row 1 with a weir).
bool shut(int i, int j, bool weir) { return i == kWall && !(weir && j == 1); }

std::string grid(bool weir) {
  std::vector<float> d;
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) d.push_back(shut(i, j, weir) ? -999.0f : kDepth);
  return tqrtest::cart_grid_text(std::vector<float>(kNx, 10.0f), std::vector<float>(kNy, 10.0f), d);
}

// A scalar dataset of the initial-condition super file over the active cells: `bay` west of the
// wall, `sea` east (and on the weir cell, which is dry).
std::string ic_dataset(const std::string& name, float bay, float sea, bool weir) {
  std::ostringstream d;
  const int n = (kNx - 1) * kNy + (weir ? 1 : 0);
  d << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " << n << "\nNC " << n << "\nNAME \"" << name
    << "\"\nTS 0 0.0\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i)
      if (!shut(i, j, weir)) d << (i < kWall ? bay : sea) << "\n";
  d << "ENDDS\n";
  return d.str();
}

std::string culvert() {
  return "CULVERT_STRUCT_BEGIN\n  CELLS " + std::to_string(id(5, 1)) + " " + std::to_string(id(7, 1)) +
         "\n  TYPE CIRCLE\n  RADIUS 0.5\n  LENGTH 20\n  DARCY_FRICTION_FACTOR 0.02\n"
         "  INVERT_ELEVATIONS -3 -3\n  ENTRY_HEAD_LOSS_BAY 0.5\n  ENTRY_HEAD_LOSS_SEA 0.5\n"
         "  EXIT_HEAD_LOSS_BAY 1.0\n  EXIT_HEAD_LOSS_SEA 1.0\n  OUTFLOW_ANGLES 180 0\nCULVERT_STRUCT_END\n";
}

// A broad-crested weir on the wall cell of row 1, crest 0.5 m below the bay's level.
std::string weir() {
  return "WEIR_STRUCT_BEGIN\n  CELL_IDS 1 " + std::to_string(id(kWall, 1)) +
         "\n  ORIENTATION_SEA EAST\n  CREST_TYPE BROAD\n  DISTRIBUTION_COEFFICIENT 1\n"
         "  FLOW_COEFFICIENT_FROM_BAY 0.5443\n  FLOW_COEFFICIENT_FROM_SEA 0.5443\n  CREST_ELEVATION 0.5\n"
         "  METHOD 1\nWEIR_STRUCT_END\n";
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

}  // namespace

// The bay stands 1 m above the sea and holds 1 kg/m3 of fine sand, the sea 0.1 kg/m3; a culvert
// or a weir joins them. While the structure drains the bay, every step's balance (change of the
// water column's sediment plus the bed change) closes to 1e-6 of the sediment in the run, and
// the structure carries water (and so sediment) to the sea.
TEST(StructTransportRuns, SedimentThroughACulvertAndAWeirIsKept) {
  const struct {
    const char* name;
    bool weir;
    std::string cards, report;
  } cases[] = {
      {"culvert", false, culvert(), "   Culvert 1 Flow, "},
      {"weir", true, weir(), "   Weir 1 Flow, "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    dir.write("basin_grid.cart", grid(c.weir));
    dir.write("ic_eta.dat", ic_dataset("Water_Elevation", 1.0f, 0.0f, c.weir));
    dir.write("ic_conc.dat", ic_dataset("Concentration", 1.0f, 0.1f, c.weir));
    dir.write("ic.sup", "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\nDATA \"ic_conc.dat\"\n");
    dir.write("basin.tqcards",
              "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n"
              "SIMULATION_DURATION 1 hrs\nINITIAL_CONDITION_FILE \"ic.sup\"\n"
              "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA VAN_RIJN\n"
              "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\nADAPTATION_METHOD_TOTAL CONSTANT_TIME\n"
              "ADAPTATION_TIME_TOTAL 600 sec\nGLOBAL_SEDIMENT_BALANCE ON\n" +
                  c.cards + "END_PARAMETERS\n");
    const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << tail(r.out);
    // Solids held at the start, m3: concentration over the solid density times the water.
    const double m0 = (1.0 * (kDepth + 1.0) + 0.1 * kDepth) * 18.0 * 100.0 / 2650.0;
    const auto net = sedtest::balance_rows(r.out, " Net           ");
    ASSERT_GE(net.size(), 55u) << tail(r.out);
    for (size_t k = 0; k < net.size(); ++k) ASSERT_LE(std::fabs(net[k].v[4]), 1e-6 * m0) << "step " << k + 1;
    // The structure ran: the first step's report.
    const size_t at = r.out.find(c.report);
    ASSERT_NE(at, std::string::npos) << tail(r.out);
    EXPECT_GT(std::stof(r.out.substr(at + c.report.size())), 1.0f);
  }
}
