// A river through a node string of a mesh, in runs of the program: by default the water enters
// along the inward normal of the string, whatever the triangles behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geospatial/mesh_gen.h"
#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace {

// The last record of a dataset of a model-data file, or empty.
std::vector<float> last_record(const hottest::FileData& d, const std::string& path) {
  const auto it = d.find(path);
  if (it == d.end() || it->second.times.empty()) {
    ADD_FAILURE() << "no dataset " << path;
    return {};
  }
  const size_t n = it->second.values.size() / it->second.times.size();
  return std::vector<float>(it->second.values.end() - static_cast<long>(n), it->second.values.end());
}

// A straight channel 2 km long and 200 m wide, 5 m deep, of irregular triangles, turned by an
// angle: a river of 20 m^3/s enters through the west end (node string 1, the end from south to
// north or from north to south), a level of 0 m holds the east end (node string 2). The summary
// reports the channel's axis as the direction, and after half an hour (the ramp a quarter) every
// face of the river string takes its water along the axis (the velocity behind the face), within
// a degree, at the speed of 20 m^3/s through 200 m x 5 m.
TEST(BndNodeFlux, RiverEntersAlongTheInwardNormalOfItsString) {
  constexpr int nx = 20, ny = 4;
  struct Case {
    const char* what;
    bool reversed;
    double turn;  // degrees counter-clockwise
  };
  const Case cases[] = {{"string from south to north", false, 0.0},
                        {"string from north to south", true, 0.0},
                        {"channel turned by 30 degrees", false, 30.0},
                        {"channel turned by -125 degrees, string reversed", true, -125.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    tqrtest::TempDir dir;
    meshgen::Mesh m = meshgen::irregular(0, 0, 2000, 200, nx, ny, 0.3, 7u, [](double, double) { return 5.0; });
    const double a = k.turn * std::numbers::pi / 180.0;
    for (meshgen::Node& p : m.nodes) {
      const double x = p.x, y = p.y;
      p.x = x * std::cos(a) - y * std::sin(a);
      p.y = x * std::sin(a) + y * std::cos(a);
    }
    std::vector<int> west = meshgen::west_side(nx, ny), east;
    if (k.reversed) std::reverse(west.begin(), west.end());
    for (int j = 0; j <= ny; ++j) east.push_back(j * (nx + 1) + nx + 1);
    m.strings = {west, east};
    dir.write("channel.2dm", meshgen::to_2dm(m));
    dir.write("case.tqcards",
              "GRID_FILE \"channel.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\n"
              "SIMULATION_DURATION 0.5 hrs\nRAMP_DURATION 0.25 hrs\nMANNINGS_N_CONSTANT 0.025\n"
              "HOT_START_TIME 0.5 hrs\nHOT_START_OUTPUT_FILE \"end.h5\"\n"
              "BOUNDARY_BEGIN\n  NAME \"River\"\n  NODESTRING \"channel.2dm\" 1\n  FLUX_BEGIN\n"
              "    FLUX_VALUE 20.0 m^3/s\n  FLUX_END\nBOUNDARY_END\n"
              "BOUNDARY_BEGIN\n  NAME \"Sea\"\n  NODESTRING \"channel.2dm\" 2\n  WSE_BEGIN\n"
              "    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n");
    const auto r = tqrtest::run_tqr2d(dir.str(), {"case.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    // The summary's direction: degrees clockwise from north that the water goes to.
    const size_t at = r.out.find("      Direction:");
    ASSERT_NE(at, std::string::npos) << r.out;
    const double compass = std::stod(r.out.substr(at + 16, r.out.find('\n', at) - at - 16));
    RecordProperty(std::string(k.what) + ": direction", std::to_string(compass));
    const double expect = std::fmod(90.0 - k.turn + 360.0, 360.0);
    EXPECT_NEAR(compass, expect, 1.0);

    // The dummy cells behind the river's faces are the first ones behind node strings, numbered
    // from the element count on; the hot-start file lists each with its velocity.
    const hottest::FileData d = hottest::read_all(dir.path() / "end.h5");
    const std::vector<float> cell = last_record(d, "Datasets/Open_Dummy_Cell_1");
    const std::vector<float> u = last_record(d, "Datasets/Open_Dummy_U_1");
    const std::vector<float> v = last_record(d, "Datasets/Open_Dummy_V_1");
    ASSERT_EQ(cell.size(), u.size());
    ASSERT_EQ(cell.size(), v.size());
    const int first = static_cast<int>(m.elems.size()) + 1;
    int faces = 0;
    double worst = 0.0;
    for (size_t j = 0; j < cell.size(); ++j) {
      if (cell[j] < first || cell[j] >= first + ny) continue;
      ++faces;
      const double deg = std::atan2(v[j], u[j]) * 180.0 / std::numbers::pi - k.turn;
      worst = std::max(worst, std::fabs(std::remainder(deg, 360.0)));
      EXPECT_NEAR(std::hypot(u[j], v[j]), 0.02, 0.001) << cell[j];
    }
    EXPECT_EQ(faces, ny);
    RecordProperty(std::string(k.what) + ": worst angle", std::to_string(worst));
    EXPECT_LT(worst, 1.0);
  }
}

}  // namespace
