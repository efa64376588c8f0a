// Observation-cell output of real runs of the beach example: the spectrum records of "spec.out"
// and the selected-heights lines of "selhts.out".
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using tqrtest::read_lines;

namespace {

struct Beach {
  tqrtest::TempDir dir;
  explicit Beach(const std::string& cards) {
    fs::copy(fs::path(TQR_SOURCE_DIR) / "examples" / "beach", dir.path(), fs::copy_options::recursive);
    dir.write("beach.opt", "TQR_WAVE_STD 2\n" + cards + "END_PARAMETERS\n");
  }
  void run() {
    const auto r = tqrtest::run_tqr2d(dir.str(), {"beach.sim", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
  }
};

std::vector<float> values_of(const std::string& line) {
  std::istringstream s(line);
  std::vector<float> v;
  float x = 0.0f;
  while (s >> x) v.push_back(x);
  return v;
}

const std::string kCells = "WV_OBSERVATION_CELLS 4  1 80  51 80  81 80  91 80\n";

TEST(WaveCellOutput, BeachObservationSpectraAndSelectedHeights) {
  Beach b(kCells);
  b.run();
  const auto spec = read_lines(b.dir.path() / "spec.out");
  // Header "5 35", the five frequencies on one line, then per cell a header line and five rows
  // of 35 values on lines of 17, 17 and 1.
  ASSERT_EQ(spec.size(), 2u + 4u * 16u);
  EXPECT_EQ(values_of(spec[0]), (std::vector<float>{5, 35}));
  const int cells[4][2] = {{1, 80}, {51, 80}, {81, 80}, {91, 80}};
  std::vector<float> heights;
  for (int c = 0; c < 4; ++c) {
    const std::string& head = spec[2 + 16 * static_cast<size_t>(c)];
    ASSERT_EQ(head.size(), 36u) << head;
    EXPECT_EQ(head.substr(0, 13), "            1") << head;
    const auto hv = values_of(head.substr(13));
    ASSERT_EQ(hv.size(), 4u);
    EXPECT_EQ(hv[0], cells[c][0]);
    EXPECT_EQ(hv[1], cells[c][1]);
    EXPECT_EQ(hv[2], 0.0f);
    const float H = hv[3];
    heights.push_back(H);
    EXPECT_GT(H, 0.5f);
    std::vector<double> S(5, 0.0);
    for (int k = 0; k < 5; ++k) {
      for (int l = 0; l < 3; ++l) {
        const std::string& line = spec[3 + 16 * static_cast<size_t>(c) + 3 * static_cast<size_t>(k) +
                                       static_cast<size_t>(l)];
        EXPECT_EQ(line.size(), l < 2 ? 17u * 9u : 9u) << line;
        for (float v : values_of(line)) S[static_cast<size_t>(k)] += v;
      }
    }
    // The written spectrum integrates back to the header height (frequency widths 0.01 Hz).
    double sum = 0.0;
    for (double s : S) sum += s * 0.01;
    const double hspec = 4.0 * std::sqrt(3.1415927 / 36.0 * sum);
    EXPECT_NEAR(hspec, H, 0.005 * H) << "cell " << c + 1;
    // The model's lowest frequency is 0.10 Hz: the two empty rows below it take 30 % of the row
    // above each, leaving 0.7, 0.21 and 0.09 of its energy.
    const double top = S[0] + S[1] + S[2];
    ASSERT_GT(top, 0.0);
    EXPECT_NEAR(S[2] / top, 0.7, 0.01);
    EXPECT_NEAR(S[1] / top, 0.21, 0.01);
    EXPECT_NEAR(S[0] / top, 0.09, 0.01);
    EXPECT_NEAR(S[3] + S[4], 0.0, 1e-9);
  }

  // One 119-column line per cell; no currents, no structures, no sea-swell split.
  const auto sel = read_lines(b.dir.path() / "selhts.out");
  ASSERT_EQ(sel.size(), 4u);
  for (int c = 0; c < 4; ++c) {
    const std::string& line = sel[static_cast<size_t>(c)];
    ASSERT_EQ(line.size(), 119u) << line;
    EXPECT_EQ(line.substr(0, 13), "            1");
    EXPECT_EQ(std::stoi(line.substr(13, 5)), cells[c][0]);
    EXPECT_EQ(std::stoi(line.substr(18, 5)), cells[c][1]);
    EXPECT_NEAR(std::stof(line.substr(23, 7)), heights[static_cast<size_t>(c)], 0.0015f) << line;
    EXPECT_GT(std::stof(line.substr(30, 6)), 9.0f) << line;
    EXPECT_EQ(line.substr(43, 21), "    0.00  0.00    0.0") << line;
    EXPECT_EQ(line.substr(64, 21), "    0.00  0.00    0.0") << line;
    EXPECT_EQ(line.substr(98, 21), "   0.00   0.00   0.00") << line;
  }
  // The heights grow as the waves shoal towards the shore; cell 91 lies in the surf zone.
  EXPECT_LT(heights[0], heights[1]);
  EXPECT_LT(heights[1], heights[2]);
  EXPECT_LT(heights[3], heights[2]);

  // A second run appends its lines to "selhts.out" and writes "spec.out" afresh.
  b.run();
  EXPECT_EQ(read_lines(b.dir.path() / "selhts.out").size(), 8u);
  EXPECT_EQ(read_lines(b.dir.path() / "spec.out").size(), 2u + 4u * 16u);
}

TEST(WaveCellOutput, SelectedHeightsRepeatTheShoalingOfTheLiftingBreakingRun) {
  Beach b(kCells + "WV_BREAKING_FORMULA LIFTING_BREAKING\n");
  b.run();
  const auto sel = read_lines(b.dir.path() / "selhts.out");
  ASSERT_EQ(sel.size(), 4u);
  // Cells 51, 81 and 91 against linear shoaling on 5.0, 2.0 and 1.0 m.
  const float want[3] = {1.129f, 1.377f, 1.621f};
  for (size_t c = 1; c < 4; ++c) {
    const float H = std::stof(sel[c].substr(23, 7));
    EXPECT_NEAR(H, want[c - 1], 0.03f * want[c - 1]) << sel[c];
  }
}

TEST(WaveCellOutput, LimitedObservationOutputWritesSelectedHeightsOnly) {
  Beach b(kCells + "WV_LIMIT_OBSERVATION_OUTPUT ON\n");
  b.run();
  EXPECT_EQ(read_lines(b.dir.path() / "selhts.out").size(), 4u);
  EXPECT_FALSE(fs::exists(b.dir.path() / "spec.out"));
}

}  // namespace
