// Nest-cell output: the blocks of the nest file from a real run, a nested run that takes them as
// its boundary spectra, and the re-binning rules on hand-made spectra.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "wave_fixture.h"

namespace fs = std::filesystem;
using tqr::g_wm;
using tqrtest::read_lines;

namespace {

std::vector<float> values_of(const std::string& line) {
  std::istringstream s(line);
  std::vector<float> v;
  float x = 0.0f;
  while (s >> x) v.push_back(x);
  return v;
}

TEST(WaveNest, ParentBlocksFeedANestedRun) {
  tqrtest::TempDir parent;
  fs::copy(fs::path(TQR_SOURCE_DIR) / "examples" / "beach", parent.path(), fs::copy_options::recursive);
  parent.write("beach.opt", "TQR_WAVE_STD 2\nWV_NESTING_CELLS 3  1 80  51 80  81 80\nEND_PARAMETERS\n");
  const auto r = tqrtest::run_tqr2d(parent.str(), {"beach.sim", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  const auto nest = read_lines(parent.path() / "nest.out");
  // Heading (counts, cells, azimuth), the frequencies, then per cell a header and five rows of 35
  // values on lines of 17, 17 and 1.
  ASSERT_EQ(nest.size(), 2u + 3u * 16u);
  EXPECT_EQ(values_of(nest[0]), (std::vector<float>{5, 35, 3, 0}));
  const float xs[3] = {2.5f, 252.5f, 402.5f};
  double sum2 = 0.0;
  for (size_t c = 0; c < 3; ++c) {
    const std::string& head = nest[2 + 16 * c];
    ASSERT_EQ(head.size(), 83u) << head;
    EXPECT_EQ(head.substr(0, 13), "            1");
    // Wind speed and direction 0, frequency of the cell, water level, world centre, height.
    EXPECT_EQ(head.substr(13, 16), "    0.00    0.00") << head;
    EXPECT_EQ(head.substr(29, 8), "  0.1000") << head;
    EXPECT_NEAR(std::stof(head.substr(45, 15)), xs[c], 0.001f) << head;
    EXPECT_NEAR(std::stof(head.substr(60, 15)), 397.5f, 0.001f) << head;
    const float H = std::stof(head.substr(75, 8));
    sum2 += static_cast<double>(H) * H;
    double m0 = 0.0;
    for (size_t l = 0; l < 15; ++l) {
      const std::string& line = nest[3 + 16 * c + l];
      EXPECT_EQ(line.size(), l % 3 < 2 ? 153u : 9u) << line;
      for (float v : values_of(line)) m0 += v * 0.01;
    }
    EXPECT_NEAR(4.0 * std::sqrt(3.1415927 / 36.0 * m0), H, 0.005 * H) << "cell " << c + 1;
  }

  // A nested grid reading the file as its boundary spectrum starts from the root-mean-square of
  // the parent's heights.
  tqrtest::TempDir child;
  fs::copy(parent.path() / "nest.out", child.path() / "parent.spc");
  child.write("c.sim", "TQR       0.0 0.0 0.0\nOPTS  c.opt\nDEP   c.dep\nSPEC  parent.spc\n");
  child.write("c.opt", "TQR_WAVE_STD 2\nWV_BOUNDARY_NESTING AVERAGE_SPECTRA\nEND_PARAMETERS\n");
  child.write("c.dep", wavetest::flat_depth(10, 10, 5.0f, 8.0f));
  const auto rc = tqrtest::run_tqr2d(child.str(), {"c.sim", "--non-interactive"});
  ASSERT_EQ(rc.status, 0) << rc.out;
  const size_t at = rc.out.find(" Original 4*sqrt(E) :");
  ASSERT_NE(at, std::string::npos) << rc.out;
  const float h0 = values_of(rc.out.substr(at + 21, 40)).at(0);
  EXPECT_NEAR(h0, std::sqrt(sum2 / 3.0), 0.002) << rc.out.substr(at, 60);
}

// The re-binning and block writing on a hand-made record: model frequencies 0.10, 0.20, 0.30 Hz,
// output frequencies `fin`, `nd` direction bins (the record sweeping `nb` of them).
class NestBlock : public wavetest::WaveCase {
 protected:
  void setup(const std::vector<float>& fin, int nd, int nb, int ncol, int nrow) {
    tqr::WAVEMODEL_DEF& w = g_wm;
    w.wmnf = static_cast<int>(fin.size());
    w.wmfreq0.resize(w.wmnf + 3);
    for (int k = 1; k <= w.wmnf; ++k) w.wmfreq0(k) = fin[static_cast<size_t>(k - 1)];
    w.wmnfw = 3;
    w.wmfreq.resize(w.wmnf + 3);
    for (int k = 1; k <= 3; ++k) w.wmfreq(k) = 0.1f * static_cast<float>(k);
    w.wmnd = nd;
    w.wmndw = nb;
    w.jstart = 1;
    w.ifast = nb < nd ? 2 : 0;
    w.kout = 0;
    w.inest = 1;
    w.nesti.resize(1);
    w.nestj.resize(1);
    w.nesti(1) = w.nestj(1) = 1;
    w.wmspecout.resize(1, w.wmnf + 3, 2 * nd);
    w.wmnic = ncol;
    w.wmnjc = nrow;
    w.wmdx.resize(ncol + 2);
    w.wmdy.resize(nrow + 2);
    w.wmdx.fill(10.0f);
    w.wmdy.fill(10.0f);
    for (auto* a : {&w.wmhs, &w.wmper}) a->resize(ncol + 2, nrow + 2);
    w.wmper.fill(10.0f);
    w.wmrad = 3.1415927f / 180.0f;
  }
  // The block of nest cell 1 written to a file and read back as its lines.
  std::vector<std::string> block() {
    tqr::WaveOutFile f;
    f.name = (dir.path() / "block.out").string();
    f.out.open(f.name);
    tqr::wave_nest_block(f, 1);
    f.out.close();
    return read_lines(f.name);
  }
  std::vector<float> rebin(int nd) {
    std::vector<float> work;
    tqr::wave_rebin_spectrum(1, nd, work);
    return work;
  }
};

TEST_F(NestBlock, FrequencyRules) {
  // Output 0.05 (below), 0.10 (first), 0.20 (a model frequency), 0.25 (between), 0.35 (above),
  // 0.40 (last, above): energy 1, 2, 4 in direction 1 of the three model bins.
  setup({0.05f, 0.10f, 0.20f, 0.25f, 0.35f, 0.40f}, 4, 4, 3, 3);
  for (int f = 1; f <= 3; ++f) g_wm.wmspecout(1, f, 1) = static_cast<float>(1 << (f - 1));
  const auto e = rebin(4);
  const float want[6] = {0.0f, 1.0f, 2.0f, 3.0f, 2.0f, 0.0f};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(e[static_cast<size_t>(k * 4)], want[k], 1e-5f) << "row " << k + 1;
  for (int k = 0; k < 6; ++k)
    for (int d = 1; d < 4; ++d) EXPECT_FLOAT_EQ(e[static_cast<size_t>(k * 4 + d)], 0.0f);
}

TEST_F(NestBlock, FastModeRowsAreSpreadOverAllBins) {
  // 5 swept bins spread over 9: a = 2, factor (9 + 1) / (5 + 1).
  setup({0.10f}, 9, 5, 3, 3);
  for (int d = 1; d <= 5; ++d) g_wm.wmspecout(1, 1, d) = static_cast<float>(d);
  const auto e = rebin(9);
  const float g = 10.0f / 6.0f;
  for (int d = 1; d <= 9; ++d) EXPECT_NEAR(e[static_cast<size_t>(d - 1)], g * (1.0f + 0.5f * static_cast<float>(d - 1)), 1e-5f) << d;
}

TEST_F(NestBlock, HeightScalingAndLineLayout) {
  struct Case {
    const char* name;
    float energy, H;  // energy per bin of the model's middle frequency, cell height
    float want;       // value written in bin 1 of the 0.20 Hz row
  };
  // One output frequency of width 0.1 Hz (end widths copy the next inner one), 20 bins: Hspec =
  // 4 sqrt(pi 0.1 sum / 21).
  for (const Case& c : {Case{"scaled to the cell height", 0.5f, 2.0f, 0.0f},
                        Case{"too little energy to scale", 1e-7f, 2.0f, 0.0f}}) {
    setup({0.10f, 0.20f, 0.30f}, 20, 20, 3, 3);
    for (int d = 1; d <= 20; ++d) g_wm.wmspecout(1, 2, d) = c.energy;
    g_wm.wmhs(1, 1) = c.H;
    const auto lines = block();
    ASSERT_EQ(lines.size(), 1u + 3u * 2u) << c.name;
    EXPECT_EQ(lines[0].size(), 83u);
    for (size_t l = 1; l < lines.size(); ++l) EXPECT_EQ(lines[l].size(), l % 2 == 1 ? 153u : 27u) << c.name;
    double m0 = 0.0;
    for (size_t l = 1; l < lines.size(); ++l)
      for (float v : values_of(lines[l])) m0 += v * 0.1;
    const double hspec = 4.0 * std::sqrt(3.1415927 * m0 / 21.0);
    const double raw = 4.0 * std::sqrt(3.1415927 * 0.1 * 20 * c.energy / 21.0);
    if (raw > 0.001)
      EXPECT_NEAR(hspec, c.H, 0.002 * c.H) << c.name;
    else
      EXPECT_NEAR(values_of(lines[3]).at(0), 0.0f, 1e-6f) << c.name;  // written unscaled (rounds to 0)
  }
}

TEST_F(NestBlock, OriginCornerOneReadsTheTurnedCell) {
  setup({0.10f, 0.20f, 0.30f}, 4, 4, 6, 5);
  g_wm.imod = 1;
  g_wm.wmhs(1, 5) = 1.25f;
  g_wm.wmper(1, 5) = 8.0f;
  const auto lines = block();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].substr(29, 8), "  0.1250") << lines[0];
  EXPECT_EQ(lines[0].substr(75, 8), "   1.250") << lines[0];
  // The cell centre in world coordinates does not depend on the turn.
  EXPECT_EQ(lines[0].substr(45, 30), "           5.00           5.00") << lines[0];
}

}  // namespace
