// Sand carried through a weir on a mesh, in a run of the program: a channel of 40 x 3
// quadrilaterals of 10 m, its bed 1 m below the datum west of a broad-crested weir across column
// 30 (three elements, one structure, crest 0.5 m below the datum) and 3 m below it from the weir
// east. A river of clear water enters at the west side, the sea level is held at -0.5 m at the
// east side. The water west of the weir holds sand that varies along the weir: 2, 1 and 0 kg/m3 in
// the south, middle and north rows. The flow is the same in every row, so each row brings its own
// sand to the weir, and each giving cell sends its own suspended load through it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "geospatial/mesh_gen.h"
#include "hotstart/hot_files.h"
#include "sediment/sed_test_util.h"
#include "support/test_support.h"

namespace {

constexpr int kNx = 40, kNy = 3, kWeir = 30;
constexpr double kDx = 10.0;

int elem(int i, int j) { return j * kNx + i + 1; }

// One value per element: `bay(row)` west of the weir, `sea` on and east of it.
std::string ic_dataset(const std::string& name, double (*bay)(int), double sea) {
  std::string t = "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " + std::to_string(kNx * kNy) + "\nNC " +
                  std::to_string(kNx * kNy) + "\nNAME \"" + name + "\"\nTS 0 0.0\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) t += meshgen::num(i < kWeir ? bay(j) : sea) + "\n";
  return t + "ENDDS\n";
}
double bay_level(int) { return 0.2; }
double bay_sand(int row) { return 2.0 - row; }

std::string weir() {
  std::string ids = std::to_string(kNy);
  for (int j = 0; j < kNy; ++j) ids += " " + std::to_string(elem(kWeir, j));
  return "WEIR_STRUCT_BEGIN\n  CELL_IDS " + ids +
         "\n  ORIENTATION_SEA EAST\n  CREST_TYPE BROAD\n  DISTRIBUTION_COEFFICIENT 1\n"
         "  FLOW_COEFFICIENT_FROM_BAY 0.5443\n  FLOW_COEFFICIENT_FROM_SEA 0.5443\n  CREST_ELEVATION -0.5\n"
         "  METHOD 1\nWEIR_STRUCT_END\n";
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

}  // namespace

// After 4 min (before the river's clear water reaches the weir; the hot start of the run's end
// holds each element's concentration): the rows' sand at the weir's giving cells keeps the ratio it
// has upstream, the clean row's giving cell holds next to nothing and never less, the sea side
// beside the weir received sand, and every step's sediment balance closes. A weir drawing every
// giving cell at the side's mean load breaks the ratio (and, without the cap of what a cell holds,
// draws the clean row below nothing and the balance open).
TEST(StructSandRuns, EachGivingCellSendsItsOwnSandThroughAMeshWeir) {
  tqrtest::TempDir dir;
  meshgen::Mesh m = meshgen::rectangle(kDx * kNx, kDx * kNy, kNx, kNy, meshgen::Cut::kQuads,
                                       [](double x, double) { return x < kDx * kWeir + 0.1 ? 1.0 : 3.0; });
  m.strings.push_back(meshgen::west_side(kNx, kNy));
  std::vector<int> east;
  for (int j = 0; j <= kNy; ++j) east.push_back(j * (kNx + 1) + kNx + 1);
  m.strings.push_back(east);
  dir.write("channel.2dm", meshgen::to_2dm(m));
  dir.write("ic_eta.dat", ic_dataset("Water_Elevation", bay_level, -0.5));
  dir.write("ic_conc.dat", ic_dataset("Concentration", bay_sand, 0.0));
  dir.write("ic.sup", "SUPER\nSCAT2D \"channel.xy\"\nDATA \"ic_eta.dat\"\nDATA \"ic_conc.dat\"\n");
  dir.write("channel.tqcards",
            "GRID_FILE \"channel.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 20 sec\n"
            "SIMULATION_DURATION 4 min\nHOT_START_TIME 4 min\nRAMP_DURATION 0.02 hrs\n"
            "INITIAL_CONDITION_FILE \"ic.sup\"\nMANNINGS_N_CONSTANT 0.02\n"
            "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA VAN_RIJN\n"
            "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\nADAPTATION_METHOD_TOTAL CONSTANT_TIME\n"
            "ADAPTATION_TIME_TOTAL 36000 sec\nSEDIMENT_INFLOW_BC CLEAR_WATER\nGLOBAL_SEDIMENT_BALANCE ON\n"
            "BOUNDARY_BEGIN\n  NODESTRING \"channel.2dm\" 1\n  FLUX_BEGIN\n    FLUX_VALUE 24 m^3/s\n  FLUX_END\n"
            "BOUNDARY_END\nBOUNDARY_BEGIN\n  NODESTRING \"channel.2dm\" 2\n  WSE_BEGIN\n    WSE_CONSTANT -0.5\n"
            "  WSE_END\nBOUNDARY_END\n" +
                weir() + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  const auto r = tqrtest::run_tqr2d(dir.str(), {"channel.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const hottest::FileData hot = hottest::read_all(dir.path() / "SingleHotStart.h5");
  const auto it = hot.find("Datasets/Concentration");
  ASSERT_NE(it, hot.end());
  const std::vector<float>& c = it->second.values;
  ASSERT_EQ(c.size(), static_cast<size_t>(kNx * kNy));
  auto at = [&](int i, int j) { return static_cast<double>(c[static_cast<size_t>(elem(i, j) - 1)]); };
  // The flow is the same in every row and the sand's equations are linear in it: the south row's
  // giving cell holds twice the middle row's, as three cells upstream.
  const double upstream = at(kWeir - 4, 0) / at(kWeir - 4, 1), giving = at(kWeir - 1, 0) / at(kWeir - 1, 1);
  EXPECT_NEAR(upstream, 2.0, 0.05);
  EXPECT_NEAR(giving / upstream, 1.0, 0.05) << giving << " at the weir, " << upstream << " upstream";
  // The clean row's giving cell is drawn of the little it holds only.
  EXPECT_GE(at(kWeir - 1, 2), 0.0);
  EXPECT_LE(at(kWeir - 1, 2), 0.05 * at(kWeir - 1, 0));
  // The weir passed sand: the sea side beside it holds some, the same in every row (the structure
  // spreads what its giving cells send over its receiving side by the water).
  EXPECT_GT(at(kWeir + 1, 0), 0.2);
  for (int j = 1; j < kNy; ++j) EXPECT_NEAR(at(kWeir + 1, j), at(kWeir + 1, 0), 1e-3 * at(kWeir + 1, 0));
  // Every step's sediment balance closes: nothing is drawn that a cell does not hold. The sand in
  // the run at the start, m3 of solids: the concentrations over the solid density times the water.
  const double m0 = 3.0 * 1.2 * kDx * kDx * kWeir / 2650.0;
  const auto net = sedtest::balance_rows(r.out, " Net           ");
  ASSERT_EQ(net.size(), 12u) << tail(r.out);
  for (size_t k = 0; k < net.size(); ++k) EXPECT_LE(std::fabs(net[k].v[4]), 1e-5 * m0) << "step " << k + 1;
}
