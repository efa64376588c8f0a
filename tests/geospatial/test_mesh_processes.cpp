// Processes on meshes that need something a mesh does not give the way a grid does: a coupled wave
// run whose wave grid has land under the mesh's water warns once with the count of those cells;
// ONE_CELL_WIDE_CHANNELS OFF is refused with a warning (the mesh keeps narrow channels on); a
// dredging area given on the nodes instead of the elements stops naming the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geospatial/mesh_gen.h"
#include "support/test_support.h"

namespace {

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The rectangle 600 m x 800 m in 50 m blocks, 5 m deep: quadrilaterals in the even block columns,
// two triangles in the others (12 x 16 blocks, 288 elements).
meshgen::Mesh basin() {
  return meshgen::rectangle(600.0, 800.0, 12, 16, meshgen::Cut::kMixed, [](double, double) { return 5.0; });
}

tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& cards) {
  dir.write("case.2dm", meshgen::to_2dm(basin()));
  dir.write("case.tqcards", "GRID_FILE \"case.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\n" + cards +
                                "END_PARAMETERS\n");
  return tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
}

// The wave grid of the coupled example (120 x 161 points 5 m apart from the origin) over the mesh,
// its depth 5 m up to the point columns `wet` and -1 m (land) beyond. Two wave runs, half an hour
// apart. With land from x = 300 m the elements whose centre lies east of it are counted: 3
// quadrilaterals and 6 triangles a block row, 144 in all; a wave grid of water only warns of none.
TEST(MeshProcesses, CoupledWavesWarnOnceOfWetCellsInWaveLand) {
  const struct {
    const char* name;
    int wet;
    std::string expected;
  } cases[] = {{"land from x = 300 m", 60, "144"}, {"water only", 120, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    for (const char* f : {"beach.opt", "beach.spc", "beach.sim"})
      dir.write(f, tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/examples/coupled/" + f));
    std::string dep = "120 161 5.0\n";
    for (int j = 0; j < 161; ++j) {
      for (int i = 0; i < 120; ++i) dep += i < c.wet ? " 5.0" : " -1.0";
      dep += "\n";
    }
    dir.write("beach.dep", dep);
    const tqrtest::RunResult r =
        run(dir, "WAVE_SIM_FILE \"beach.sim\"\nSTEERING_INTERVAL 0.5 hrs\nSIMULATION_DURATION 1 hrs\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_GE(count_of(r.out, "Starting flow-to-wave interpolation"), 2u) << r.out;
    const std::string warning = "wet mesh cells lie in land cells of the wave grid";
    if (c.expected.empty()) {
      EXPECT_EQ(count_of(r.out, warning), 0u) << r.out;
    } else {
      EXPECT_EQ(count_of(r.out, warning), 1u) << r.out;
      EXPECT_NE(r.out.find("WARNING: " + c.expected + " " + warning), std::string::npos) << r.out;
    }
  }
}

// ONE_CELL_WIDE_CHANNELS OFF on a mesh warns once and the summary keeps narrow channels on; ON, or
// no card, warns of nothing. A dredging area with one value per node stops naming its file.
TEST(MeshProcesses, NarrowChannelsStayOnAndDredgingStops) {
  const struct {
    const char* name;
    std::string cards;
    int status;
    std::vector<std::string> expected, absent;
  } cases[] = {
      {"narrow channels off", "ONE_CELL_WIDE_CHANNELS OFF\nSIMULATION_DURATION 0.1 hrs\n", 0,
       {"WARNING: ONE_CELL_WIDE_CHANNELS OFF does not apply to a polygonal mesh: narrow channels stay ON",
        "Narrow Channels:                  ON"},
       {"Narrow Channels:                 OFF"}},
      {"narrow channels on", "NARROW_CHANNELS ON\nSIMULATION_DURATION 0.1 hrs\n", 0,
       {"Narrow Channels:                  ON"}, {"does not apply to a polygonal mesh"}},
      {"no card", "SIMULATION_DURATION 0.1 hrs\n", 0, {"Narrow Channels:                  ON"},
       {"does not apply to a polygonal mesh"}},
      {"dredging",
       "SIMULATION_DURATION 0.1 hrs\nDREDGE_OPERATION_BEGIN\n  NAME channel\n  DREDGE_BEGIN\n"
       "    DEPTH_DATASET \"source.txt\" \"none\"\n  DREDGE_END\nDREDGE_OPERATION_END\n",
       1,
       {"ERROR: The dredge area dataset does not hold one value per mesh element", "File: source.txt",
        "Values: 221, elements: 288"},
       {"Segmentation"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tqrtest::TempDir dir;
    // A source area over the mesh's nodes.
    std::string source = "221 1\n";
    for (int n = 0; n < 221; ++n) source += n < 13 ? "6\n" : "0\n";
    dir.write("source.txt", source);
    const tqrtest::RunResult r = run(dir, c.cards);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& e : c.expected) EXPECT_EQ(count_of(r.out, e), 1u) << e << "\n" << r.out;
    for (const std::string& a : c.absent) EXPECT_EQ(r.out.find(a), std::string::npos) << a << "\n" << r.out;
  }
}

}  // namespace
