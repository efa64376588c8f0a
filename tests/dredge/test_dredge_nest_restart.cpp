// A nested mesh run that dredges, restarted: a parent run of a channel 200 m long and 30 m wide
// (Cartesian cells of 10 m, 3 m deep) forced by a tide of 0.15 m and 1 h at its west end, and a
// child that is the same channel meshed with triangles, with a sill 1 m deep across its middle,
// two sand classes in layers, forced at its west end by the parent's stored levels. The sill is
// dredged towards 3 m, updated every 5 minutes, and the material placed 50 m east of it. Run for
// 1.5 h in one go and as 0.75 h plus a continuation from the hot start, every dataset of the
// child's solution file, every row of the dredging series and the hot start written at the end
// equal the uninterrupted run's bit for bit, from model-data and ASCII hot starts.
// A second layout adds a tidal flat 0.1 m deep at the east end, which dries at low water: the
// dummy cells behind its dry cells keep the eddy viscosity a wet neighbour last gave them, which
// the continued run must take from the file as written (the channel alone never dries, so it
// cannot show a restart that gives them the cell's value instead).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "geospatial/mesh_gen.h"
#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNx = 20, kNy = 3;

void write_parent(const tqrtest::TempDir& dir, const std::string& sub) {
  dir.write(sub + "/parent_grid.cart", tqrtest::cart_grid_text(std::vector<float>(kNx, 10.0f),
                                                                std::vector<float>(kNy, 10.0f),
                                                                std::vector<float>(kNx * kNy, 3.0f)));
  dir.write(sub + "/parent.bid", "1\n3\n1 21 41\n");
  dir.write(sub + "/parent.tqcards",
            "TQR_VERSION 4.0\nGRID_FILE \"parent_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\n"
            "SIMULATION_DURATION 1.6 hrs\nSTARTING_DATE_TIME 2008-05-02 00:00:00\nRAMP_DURATION 0.1 hrs\n"
            "TIME_LIST_1 1 0 1.6 0.02 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
            "GLOBAL_WATER_LEVEL_OUTPUT \"parent_wse.h5\"\nGLOBAL_VELOCITY_OUTPUT \"parent_vel.h5\"\n"
            "BOUNDARY_BEGIN\n  CELLSTRING \"parent.bid\" 1\n  HARMONIC_BEGIN\n    HARMONIC 1 0.15 0\n"
            "  HARMONIC_END\nBOUNDARY_END\nEND_PARAMETERS\n");
}

// The child mesh and its dredge and placement areas; returns nothing, writes child.tqcards.
void write_child(const tqrtest::TempDir& dir, const std::string& sub, const std::string& extra, const std::string& hours,
                 bool ascii, bool flat) {
  meshgen::Mesh m = meshgen::rectangle(200.0, 30.0, kNx, kNy, meshgen::Cut::kTriangles, [flat](double x, double) {
    return x <= 20.0 ? 1.0 : flat && x >= 150.0 ? 0.1 : 3.0;
  });
  m.strings.push_back(meshgen::west_side(kNx, kNy));
  std::vector<int> east;
  for (int j = 0; j <= kNy; ++j) east.push_back(j * (kNx + 1) + kNx + 1);
  m.strings.push_back(east);
  dir.write(sub + "/child.2dm", meshgen::to_2dm(m));
  std::string src = std::to_string(m.elems.size()) + " 1 sill\n", pl = std::to_string(m.elems.size()) + " 1 place\n";
  for (size_t e = 0; e < m.elems.size(); ++e) {
    double cx, cy, a;
    m.centroid(e, cx, cy, a);
    src += cx < 22.0 ? "3\n" : "0\n";
    pl += cx > 140.0 && cx < 160.0 ? "1\n" : "0\n";
  }
  dir.write(sub + "/sill.txt", src);
  dir.write(sub + "/place.txt", pl);
  dir.write(sub + "/child.tqcards",
            "GRID_FILE \"child.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION " +
                hours +
                " hrs\nSTARTING_DATE_TIME 2008-05-02 00:00:00\nRAMP_DURATION 0.1 hrs\n"
                "TIME_LIST_1 1 0 1.5 0.1 hrs\nVEL_OUT_TIMES_LIST 1\nWSE_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n"
                "SED_OUT_TIMES_LIST 1\nBED_OUT_TIMES_LIST 1\n"
                "BOUNDARY_BEGIN\n  NODESTRING \"child.2dm\" 1\n  WSE_BEGIN\n    WSE_NEST\n  WSE_END\n"
                "  PARENT_BEGIN\n    CONTROL_FILE \"parent.tqcards\"\n  PARENT_END\nBOUNDARY_END\n"
                "BOUNDARY_BEGIN\n  NODESTRING \"child.2dm\" 2\n  WSE_BEGIN\n    WSE_NEST\n  WSE_END\n"
                "  VEL_BEGIN\n    VEL_NEST\n  VEL_END\n"
                "  PARENT_BEGIN\n    CONTROL_FILE \"parent.tqcards\"\n  PARENT_END\nBOUNDARY_END\n"
                "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\n"
                "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"
                "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.4 mm\nSEDIMENT_SIZE_CLASS_END\n"
                "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.1\n  FRACTIONS 2 0.6 0.4\nBED_LAYER_END\n"
                "BED_LAYER_BEGIN\n  LAYER 2\n  THICKNESS 0.2\n  FRACTIONS 2 0.3 0.7\nBED_LAYER_END\n"
                "BED_LAYER_BEGIN\n  LAYER 3\n  THICKNESS 5.0\n  FRACTIONS 2 0.5 0.5\nBED_LAYER_END\n" +
                std::string(ascii ? "OUTPUT_FILE_TYPE BOTH\n" : "") + extra +
                "DREDGE_UPDATE_INTERVAL 5\nOUTPUT_DREDGE_DIAGNOSTICS ON\nDREDGE_OPERATION_BEGIN\n  DREDGE_BEGIN\n"
                "    DEPTH_DATASET \"sill.txt\" \"none\"\n    TRIGGER_METHOD DEPTH\n    TRIGGER_DEPTH 2\n"
                "    DREDGE_RATE 4000\n  DREDGE_END\n  PLACEMENT_BEGIN\n    AREA \"place.txt\" \"none\"\n"
                "    PLACEMENT_METHOD UNIFORM\n    THICKNESS_LIMIT 1 m\n  PLACEMENT_END\nDREDGE_OPERATION_END\n"
                "END_PARAMETERS\n");
}

tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {cards, "--non-interactive"});
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

}  // namespace

TEST(DredgeNestRestart, NestedChildThatDredgesContinuesBitForBit) {
  struct Case {
    bool ascii, flat;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    const bool ascii = c.ascii;
    SCOPED_TRACE(std::string(ascii ? "ASCII" : "model-data") + (c.flat ? ", tidal flat" : ""));
    tqrtest::TempDir dir;
    for (const char* sub : {"a", "b"}) {
      write_parent(dir, sub);
      const auto rp = run(dir, sub, "parent.tqcards");
      ASSERT_EQ(rp.status, 0) << tail(rp.out);
    }
    write_child(dir, "a", "HOT_START_TIME 1.5 hrs\n", "1.5", ascii, c.flat);
    const auto ra = run(dir, "a", "child.tqcards");
    ASSERT_EQ(ra.status, 0) << tail(ra.out);
    write_child(dir, "b", "HOT_START_TIME 0.75 hrs\n", "0.75", ascii, c.flat);
    const auto r1 = run(dir, "b", "child.tqcards");
    ASSERT_EQ(r1.status, 0) << tail(r1.out);
    const std::string from = ascii ? "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"
                                   : "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n";
    write_child(dir, "b", from + "HOT_START_TIME 1.5 hrs\n", "1.5", ascii, c.flat);
    const auto r2 = run(dir, "b", "child.tqcards");
    ASSERT_EQ(r2.status, 0) << tail(r2.out);
    EXPECT_EQ(r2.out.find("WARNING: Dredging state"), std::string::npos) << tail(r2.out);
    const fs::path a = dir.path() / "a", b = dir.path() / "b";
    hottest::expect_same_file(a / "child_sol.h5", b / "child_sol.h5", 8);
    if (!ascii) hottest::expect_same_file(a / "SingleHotStart.h5", b / "SingleHotStart.h5", 20);
    EXPECT_EQ(tqrtest::read_lines(b / "DredgeDetailsOpNum_1.csv"), tqrtest::read_lines(a / "DredgeDetailsOpNum_1.csv"));
    if (ascii) hottest::expect_same_ascii_set(a, b, "ASCII_HotStart/SingleHotStart.sup", 20);
  }
}
