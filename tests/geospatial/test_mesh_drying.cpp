// The program run with wetting and drying on meshes as a mesh generator makes them (Delaunay
// triangles of a perturbed lattice, seeded) and on right triangles: a tidal estuary whose head and
// sides dry, continued from its hot start, and the example bay with its depths lowered so that its
// head and sides dry with the tide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "geospatial/mesh_families.h"
#include "hotstart/hot_files.h"
#include "support/test_support.h"
#include "support/text_outputs.h"

namespace fs = std::filesystem;
using meshgen::Mesh;

namespace {

tqrtest::RunResult run_case(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/case.tqcards", cards + "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
}

// ---- A tidal estuary with drying flats ------------------------------------------------------
// 4 km x 2 km; the bed falls from 3 m below datum at the mouth's axis (x = 0) to 1 m above it at
// the head's axis, and 2 m higher at the sides: at datum the head and the sides are dry. A tide
// of 1.5 m and 3 h through the west side (node string 1) floods and drains them.
Mesh estuary(bool delaunay, unsigned seed) {
  auto depth = [](double x, double y) {
    const double t = std::fabs(y - 1000.0) / 1000.0;
    return 3.0 - 4.0 * x / 4000.0 - 2.0 * t * t;
  };
  if (!delaunay) {
    Mesh m = meshgen::rectangle(4000.0, 2000.0, 20, 10, meshgen::Cut::kTriangles, depth);
    m.strings.push_back(meshgen::west_side(20, 10));
    return m;
  }
  meshgen::Options o;
  o.lx = 4000.0;
  o.ly = 2000.0;
  o.spacing = 200.0;
  o.seed = seed;
  o.depth = depth;
  o.strings = {meshgen::Side::kWest};
  return meshgen::generate(meshgen::Family::kDelaunay, o);
}

std::string estuary_cards(int threads) {
  return "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS " + std::to_string(threads) +
         "\nHYDRO_TIMESTEP 30 sec\nTEMPORAL_SCHEME THREE-LEVEL\nMANNINGS_N_CONSTANT 0.025\n"
         "TIME_LIST_1 1 0 2 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nTIME_SERIES_INCREMENT 300\n"
         "ELEV_OBS_CELLS_BEGIN\n  40 flat\nELEV_OBS_CELLS_END\n"
         "BOUNDARY_BEGIN\n  NAME \"Sea\"\n  NODESTRING \"mesh.2dm\" 1\n  HARMONIC_BEGIN\n    HARMONIC 120 1.5 0\n"
         "  HARMONIC_END\nBOUNDARY_END\n";
}

// Number of cells the run reports active, smallest and largest over its steps.
void active_range(const std::string& out, int& lo, int& hi) {
  lo = 1 << 30, hi = 0;
  for (size_t at = out.find("Active Cells="); at != std::string::npos; at = out.find("Active Cells=", at + 1)) {
    const int n = std::atoi(out.c_str() + at + 13);
    lo = std::min(lo, n), hi = std::max(hi, n);
  }
}

struct RestartCase {
  const char* name;
  bool delaunay;
  unsigned seed;
  int threads;       // of the restarted pair (the uninterrupted run has one)
  const char* more;  // output cards
  const char* hotcard;
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class MeshDryingRestart : public testing::TestWithParam<RestartCase> {};

// The uninterrupted run (one thread) against the run stopped at 1 h and continued from its hot
// start (the case's threads): the face beds of polygonal cells once followed the wet state the
// start-up met (the cold start's, or the hot start's), so the continued run drifted by
// centimetres where cells dry.
TEST_P(MeshDryingRestart, ContinuedRunEqualsTheUninterruptedOneBitForBit) {
  const RestartCase& c = GetParam();
  tqrtest::TempDir dir;
  const Mesh m = estuary(c.delaunay, c.seed);
  for (const char* sub : {"a", "b"}) dir.write(std::string(sub) + "/mesh.2dm", meshgen::to_2dm(m));
  const auto a = run_case(dir, "a", estuary_cards(1) + c.more + "SIMULATION_DURATION 2 hrs\n");
  ASSERT_EQ(a.status, 0) << a.out;
  const auto b1 = run_case(dir, "b", estuary_cards(c.threads) + c.more + "SIMULATION_DURATION 1 hrs\nHOT_START_TIME 1 hrs\n");
  ASSERT_EQ(b1.status, 0) << b1.out;
  const auto b2 = run_case(dir, "b", estuary_cards(c.threads) + c.more + c.hotcard + "SIMULATION_DURATION 2 hrs\n");
  ASSERT_EQ(b2.status, 0) << b2.out;
  // Cells dry and wet again on both sides of the restart.
  int lo1, hi1, lo2, hi2;
  active_range(b1.out, lo1, hi1);
  active_range(b2.out, lo2, hi2);
  EXPECT_LT(lo1 + 50, hi1);
  EXPECT_LT(lo2 + 50, hi2);
  const fs::path pa = dir.path() / "a", pb = dir.path() / "b";
  hottest::expect_same_file(pa / "case_sol.h5", pb / "case_sol.h5", 3);
  tqrtest::expect_same_text_outputs(pa, pb, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Mesh, MeshDryingRestart,
    testing::Values(RestartCase{"DelaunayModelData", true, 1, 1, "", "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
                    RestartCase{"DelaunayAscii4Threads", true, 3, 4, "OUTPUT_FILE_TYPE BOTH\n",
                                "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"},
                    RestartCase{"RightTrianglesModelData4Threads", false, 0, 4, "",
                                "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"}),
    [](const testing::TestParamInfo<RestartCase>& i) { return std::string(i.param.name); });

}  // namespace
