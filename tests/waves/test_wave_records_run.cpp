// Runs of the beach example with the radiation-stress and set-up files, the breaking indices and
// the sea and swell files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using tqrtest::read_file;
using tqrtest::read_lines;

namespace {

constexpr int kNi = 120, kNj = 161, kPer = 8;  // 8 lines of 16 values per grid row

// The beach example in a temporary folder with these option cards, and extra files.
struct Beach {
  tqrtest::TempDir dir;
  tqrtest::RunResult r;
  explicit Beach(const std::string& cards, const std::vector<std::pair<std::string, std::string>>& files = {}) {
    fs::copy(fs::path(TQR_SOURCE_DIR) / "examples" / "beach", dir.path(), fs::copy_options::recursive);
    dir.write("beach.opt", "TQR_WAVE_STD 2\n" + cards + "END_PARAMETERS\n");
    for (const auto& [rel, text] : files) dir.write(rel, text);
    r = tqrtest::run_tqr2d(dir.str(), {"beach.sim", "--non-interactive"});
  }
  std::vector<std::string> lines(const char* name) const { return read_lines(dir.path() / name); }
};

std::vector<float> fixed(const std::string& line, size_t w) {
  std::vector<float> v;
  for (size_t k = 0; k + w <= line.size(); k += w) {
    const std::string f = line.substr(k, w);
    v.push_back(f.find('*') != std::string::npos ? NAN : std::stof(f));
  }
  return v;
}

std::vector<float> numbers(const std::string& line) {
  std::istringstream s(line);
  std::vector<float> v;
  float x = 0.0f;
  while (s >> x) v.push_back(x);
  return v;
}

// A gridded block of fixed-width values starting at line `at`: rows[J][I - 1]; `at` moves past it.
std::vector<std::vector<float>> block(const std::vector<std::string>& l, size_t& at, size_t w) {
  std::vector<std::vector<float>> rows(kNj + 1);
  for (int J = kNj; J >= 1; --J)
    for (int k = 0; k < kPer; ++k) {
      const std::string& s = l.at(at++);
      EXPECT_EQ(s.size(), (k + 1 < kPer ? 16 : 8) * w) << "line " << at;
      const auto v = fixed(s, w);
      rows[J].insert(rows[J].end(), v.begin(), v.end());
    }
  return rows;
}

void grid_header(const std::vector<std::string>& l, const char* name) {
  ASSERT_FALSE(l.empty()) << name;
  EXPECT_EQ(numbers(l[0]), (std::vector<float>{120, 161, 5})) << name;
}

TEST(WaveRecordsRun, SetupAndRadiationStressFilesOfTheBeach) {
  Beach b("WV_RAD_STRESS_OUTPUT STRESS_SETUP_FILES\nWV_BREAKING_OUTPUT BREAKING_INDICES\n");
  ASSERT_EQ(b.r.status, 0) << b.r.out;
  const int J = 81;

  // Heights of the wave field now have 3 decimals.
  const auto wav = b.lines("wavfld");
  size_t at = 2;
  const auto H = block(wav, at, 7);
  EXPECT_FLOAT_EQ(H[J][0], 1.0f);

  const auto brk = b.lines("break");
  grid_header(brk, "break");
  EXPECT_EQ(brk.at(1), "       1");
  at = 2;
  const auto B = block(brk, at, 5);
  EXPECT_EQ(at, brk.size());
  int first = 0, last = 0;
  for (int i = 1; i <= kNi; ++i) {
    const float v = B[J][i - 1];
    EXPECT_TRUE(v == 0.0f || v == 1.0f) << i;
    if (v == 1.0f && first == 0) first = i;
    if (v == 1.0f) last = i;
  }
  // Waves break in the surf zone, from depths of about 1.5 m to the shoreline at column 101; all
  // rows alike (no current, no wind).
  EXPECT_GT(first, 80);
  EXPECT_LT(first, 95);
  EXPECT_LE(last, 101);
  for (int i = first; i <= last; ++i) EXPECT_EQ(B[J][i - 1], 1.0f) << i;
  for (int j = 1; j <= kNj; ++j) EXPECT_EQ(B[j], B[J]) << j;

  const auto su = b.lines("setup.wav");
  grid_header(su, "setup.wav");
  EXPECT_EQ(su.at(1), "       1");
  at = 2;
  const auto eta = block(su, at, 7);
  const auto level = block(su, at, 9);
  const auto dir = block(su, at, 6);
  EXPECT_EQ(at, su.size());
  const auto e = [&](int i) { return eta[J][i - 1]; };
  // Offshore of the breaking cells the set-up changes by at most 0.5 mm a column (two printed
  // values 1 mm apart at most); it falls from column 2 to 61, and by exactly that from column 21
  // (8 m) to column 61 (4 m).
  for (int i = 2; i < first; ++i) {
    EXPECT_NEAR(e(i), e(i - 1), 0.0011f) << i;
    if (i <= 61) {
      EXPECT_LE(e(i), e(i - 1) + 0.0001f) << i;
    }
    // There the maximum water level is half the height plus the set-up (tide 0).
    EXPECT_NEAR(level[J][i - 1], H[J][i - 1] / 2.0f + e(i), 0.0011f) << i;
  }
  EXPECT_NEAR(e(61) - e(21), -0.020f, 0.0011f);
  EXPECT_LT(e(first - 1), -0.02f);
  // Against the waves where the set-up is negative.
  for (int i : {30, 60, 80}) EXPECT_FLOAT_EQ(dir[J][i - 1], -180.0f) << i;
  EXPECT_FLOAT_EQ(dir[J][94], 0.0f);
  // In the surf zone the set-up rises and settles at 0.02 m.
  float top = -1.0f;
  for (int i = first; i <= last; ++i) top = std::max(top, e(i));
  EXPECT_NEAR(top, 0.020f, 0.0006f);
  // Dry cells keep neither set-up nor level.
  EXPECT_FLOAT_EQ(e(110), 0.0f);
  EXPECT_FLOAT_EQ(level[J][109], 0.0f);

  const auto rs = b.lines("radstress");
  grid_header(rs, "radstress");
  EXPECT_EQ(rs.at(1), "       1");
  ASSERT_EQ(rs.size(), static_cast<size_t>(2 + kNj));
  const auto f = numbers(rs.at(2 + kNj - J));
  ASSERT_EQ(f.size(), static_cast<size_t>(2 * kNi));
  // Head-on waves: no forcing along the rows; along the columns little offshore and most where
  // the waves break.
  float fmax = 0.0f;
  int imax = 0;
  for (int i = 1; i <= kNi; ++i) {
    EXPECT_NEAR(f[2 * i - 1], 0.0f, 1e-4f) << i;
    if (std::fabs(f[2 * i - 2]) > fmax) {
      fmax = std::fabs(f[2 * i - 2]);
      imax = i;
    }
  }
  for (int i = 1; i <= 60; ++i) EXPECT_LT(std::fabs(f[2 * i - 2]), 0.1f * fmax) << i;
  EXPECT_GE(imax, first - 2);
  EXPECT_LE(imax, last);
}

// With run-up the cells of the dry beach next to the shoreline (column 101) are run-up cells: the
// waves flood the beach beyond the still-water line and the maximum water level climbs it.
TEST(WaveRecordsRun, RunupFloodsTheBeach) {
  Beach b("WV_ENABLE_RUNUP REL_TO_ABS_DATUM\n");
  ASSERT_EQ(b.r.status, 0) << b.r.out;
  EXPECT_NE(b.r.out.find(" *** Automatic Runup trigger ***\n"), std::string::npos);
  const auto su = b.lines("setup.wav");
  size_t at = 2;
  const auto eta = block(su, at, 7);
  const auto level = block(su, at, 9);
  const auto wav = b.lines("wavfld");
  at = 2;
  const auto H = block(wav, at, 7);
  const int J = 81;
  int reach = 0;
  float top = 0.0f;
  for (int i = 102; i <= kNi; ++i)
    if (level[J][i - 1] > 0.0f) {
      reach = i;
      top = std::max(top, level[J][i - 1]);
      EXPECT_GT(H[J][i - 1], 0.0f) << i;  // flooded cells carry waves
      // The set-up reaches above the land (0.1 m higher each column).
      EXPECT_GT(eta[J][i - 1], 0.1f * static_cast<float>(i - 101)) << i;
    }
  EXPECT_GE(reach, 105);
  EXPECT_LE(reach, 115);
  EXPECT_GT(top, 0.6f);
  EXPECT_LT(top, 2.0f);
  // The set-up grows towards the limit of the run-up.
  for (int i = 102; i <= reach; ++i) EXPECT_GT(eta[J][i - 1], eta[J][i - 2]) << i;
}

TEST(WaveRecordsRun, RadiationStressFileAloneKeepsTwoDecimals) {
  Beach b("WV_RAD_STRESS_OUTPUT RAD_STRESS_FILE\n");
  ASSERT_EQ(b.r.status, 0) << b.r.out;
  EXPECT_FALSE(fs::exists(b.dir.path() / "setup.wav"));
  EXPECT_FALSE(fs::exists(b.dir.path() / "break"));
  EXPECT_EQ(b.lines("radstress").size(), static_cast<size_t>(2 + kNj));
  EXPECT_EQ(b.lines("wavfld").at(2).size(), 16u * 6u);
}

// The sea and swell files: the beach's 10 s spectrum lies wholly in the swell part.
TEST(WaveRecordsRun, SeaAndSwellFiles) {
  Beach plain("");
  ASSERT_EQ(plain.r.status, 0) << plain.r.out;
  const auto wav = plain.lines("wavfld");
  size_t at = 2;
  const auto H = block(wav, at, 6);
  const auto T = block(wav, at, 5);
  const auto D = block(wav, at, 6);

  Beach b("WV_WETTING_DRYING ON_WITH_SEA-SWELL_FILES\n");
  ASSERT_EQ(b.r.status, 0) << b.r.out;
  EXPECT_FALSE(fs::exists(b.dir.path() / "total.wav"));
  const auto swell = b.lines("swell.wav"), sea = b.lines("sea.wav");
  for (const auto* l : {&swell, &sea}) {
    grid_header(*l, "sea or swell");
    EXPECT_EQ(l->at(1), "        1");  // one blank and the index in 8 columns
    EXPECT_EQ(l->size(), 2u + 3u * kNj * kPer);
  }
  at = 2;
  const auto sh = block(swell, at, 7), st = block(swell, at, 5), sd = block(swell, at, 6);
  at = 2;
  const auto wh = block(sea, at, 7), wt = block(sea, at, 5), wd = block(sea, at, 6);
  for (int J : {40, 81, 120})
    for (int i = 1; i <= 100; ++i) {
      // The last wet cell (0.1 m deep) keeps its total height limited by depth, a little
      // above the height of its spectrum.
      EXPECT_NEAR(sh[J][i - 1], H[J][i - 1], i < 100 ? 0.0051f : 0.0071f) << i;
      EXPECT_FLOAT_EQ(st[J][i - 1], 10.0f) << i;
      EXPECT_FLOAT_EQ(sd[J][i - 1], 0.0f) << i;
      EXPECT_FLOAT_EQ(wh[J][i - 1], 0.0f) << i;
      EXPECT_FLOAT_EQ(wt[J][i - 1], 1.0f) << i;
    }

  // A "total.wav" left in the folder asks for the total file alone: the wave field's values with
  // 3, 1 and 1 decimals.
  Beach t("", {{"total.wav", "old\n"}});
  ASSERT_EQ(t.r.status, 0) << t.r.out;
  EXPECT_FALSE(fs::exists(t.dir.path() / "swell.wav"));
  EXPECT_FALSE(fs::exists(t.dir.path() / "sea.wav"));
  const auto tot = t.lines("total.wav");
  grid_header(tot, "total.wav");
  EXPECT_EQ(tot.at(1), "        1");
  at = 2;
  const auto th = block(tot, at, 7), tt = block(tot, at, 5), td = block(tot, at, 6);
  EXPECT_EQ(at, tot.size());
  for (int J : {1, 81, 161})
    for (int i = 1; i <= kNi; ++i) {
      EXPECT_NEAR(th[J][i - 1], H[J][i - 1], 0.0051f) << i;
      EXPECT_FLOAT_EQ(tt[J][i - 1], T[J][i - 1]) << i;
      EXPECT_FLOAT_EQ(td[J][i - 1], D[J][i - 1]) << i;
    }

  // A "swell.wav" asks for all three.
  Beach all("", {{"swell.wav", "old\n"}});
  ASSERT_EQ(all.r.status, 0) << all.r.out;
  for (const char* n : {"total.wav", "swell.wav", "sea.wav"})
    EXPECT_EQ(all.lines(n).size(), 2u + 3u * kNj * kPer) << n;
}

}  // namespace
