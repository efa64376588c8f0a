// "wave.pts": the record's fields at the cell centres of the output grid of "simgrid.dat", from
// real runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "wave_fixture.h"

namespace fs = std::filesystem;
using tqrtest::read_lines;

namespace {

// A 10 x 4 grid of 10 m cells, 10 m deep, whose last two columns are land unless `wet`; two
// records of waves towards the grid's x axis.
std::string depth(bool wet) {
  std::string s = "10 4 10.0\n";
  for (int J = 4; J >= 1; --J)
    for (int i = 1; i <= 10; ++i) s += std::string(i >= 9 && !wet ? "-1.0" : "10.0") + (i < 10 ? " " : "\n");
  return s;
}

// Height (F6.2) of cell (I, J) in the first record of the wave field file.
std::string wavfld_height(const fs::path& folder, int I, int J) {
  return read_lines(folder / "wavfld").at(static_cast<size_t>(2 + 4 - J)).substr(static_cast<size_t>(6 * (I - 1)), 6);
}

struct PointsRun {
  tqrtest::TempDir dir;
  std::vector<std::string> pts;
  bool written = false;
  explicit PointsRun(const std::string& simgrid, bool wet = false) {
    dir.write("case.sim", wavetest::sim_text());
    dir.write("case.opt", "TQR_WAVE_STD 2\nEND_PARAMETERS\n");
    dir.write("case.dep", depth(wet));
    dir.write("case.spc", wavetest::spectra(2));
    if (!simgrid.empty()) dir.write("simgrid.dat", simgrid);
    const auto r = tqrtest::run_tqr2d(dir.str(), {"case.sim", "--non-interactive"});
    EXPECT_EQ(r.status, 0) << r.out;
    written = fs::exists(dir.path() / "wave.pts");
    if (written) pts = read_lines(dir.path() / "wave.pts");
  }
};

TEST(WavePoints, PointsOfTheOutputGrid) {
  // The wave grid's own origin, azimuth and cell size: points on the cell centres.
  PointsRun r("0.0 0.0 0.0\n3 2 10.0\n");
  ASSERT_TRUE(r.written);
  // Both records: a date line and six point lines each (x outer, y inner).
  ASSERT_EQ(r.pts.size(), 2u * 7u);
  EXPECT_EQ(r.pts[0], "       1");
  EXPECT_EQ(r.pts[7], "       2");
  const float xy[6][2] = {{5, 5}, {5, 15}, {15, 5}, {15, 15}, {25, 5}, {25, 15}};
  for (size_t k = 0; k < 6; ++k) {
    const std::string& l = r.pts[1 + k];
    ASSERT_EQ(l.size(), 45u) << l;
    EXPECT_FLOAT_EQ(std::stof(l.substr(0, 12)), xy[k][0]) << l;
    EXPECT_FLOAT_EQ(std::stof(l.substr(12, 12)), xy[k][1]) << l;
    const int I = static_cast<int>(xy[k][0]) / 10 + 1, J = static_cast<int>(xy[k][1]) / 10 + 1;
    EXPECT_EQ(l.substr(24, 7), " " + wavfld_height(r.dir.path(), I, J)) << l;
    EXPECT_GT(std::stof(l.substr(24, 7)), 0.5f) << l;
    EXPECT_EQ(l.substr(31, 14), "   10.0    0.0") << l;  // 10 s, direction unchanged
  }
}

TEST(WavePoints, SpecialPoints) {
  struct Case {
    const char* name;
    std::string simgrid;
    std::vector<std::string> first;  // lines of the first record after its date line
  };
  const std::vector<Case> cases = {
      // Between the centres of land columns 9 and 10: no height; the land cells keep the period
      // of the highest bin, so their weights stay.
      {"dry corners", "90.0 0.0 0.0\n1 1 10.0\n", {"      95.000       5.000   0.00    8.3    0.0"}},
      {"no points", "0.0 0.0 0.0\n0 5 10.0\n", {}},
      // An output grid turned by 90 degrees: directions relative to its axes.
      {"turned", "30.0 0.0 90.0\n1 1 10.0\n", {"      25.000       5.000   1.00   10.0  -90.0"}},
  };
  for (const Case& c : cases) {
    PointsRun r(c.simgrid);
    ASSERT_TRUE(r.written) << c.name;
    ASSERT_EQ(r.pts.size(), 2u * (1u + c.first.size())) << c.name;
    EXPECT_EQ(r.pts[0], "       1");
    for (size_t k = 0; k < c.first.size(); ++k) {
      if (std::string(c.name) == "turned")
        EXPECT_EQ(r.pts[1 + k].substr(0, 24) + r.pts[1 + k].substr(31), c.first[k].substr(0, 24) + c.first[k].substr(31))
            << c.name;
      else
        EXPECT_EQ(r.pts[1 + k], c.first[k]) << c.name;
    }
  }
}

TEST(WavePoints, PointsOutsideTheCentresTakeTheLastCell) {
  // Beyond the last centres, and before the first ones.
  PointsRun r("200.0 200.0 0.0\n1 1 10.0\n", true);
  ASSERT_EQ(r.pts.size(), 4u);
  const std::string h = wavfld_height(r.dir.path(), 10, 4);
  ASSERT_GT(std::stof(h), 0.1f);
  EXPECT_EQ(r.pts[1].substr(24, 7), " " + h) << r.pts[1];
  PointsRun b("-300.0 -300.0 0.0\n1 1 10.0\n", true);
  ASSERT_EQ(b.pts.size(), 4u);
  EXPECT_EQ(b.pts[1].substr(24, 7), " " + h) << b.pts[1];
}

TEST(WavePoints, NoFileOrAnUnreadableOneWritesNothing) {
  for (const std::string& s : {std::string(), std::string("0.0 0.0\n"), std::string("0 0 0\nthree 2 10\n")}) {
    PointsRun r(s);
    EXPECT_FALSE(r.written) << s;
  }
}

}  // namespace
