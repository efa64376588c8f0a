// Runs of the beach example with the breaking dissipation record and with the solution file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "modeldata/voqa_calls.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using tqrtest::read_file;
using tqrtest::read_lines;

namespace {

// A copy of the beach example with `cards` added to its options.
void beach(const tqrtest::TempDir& dir, const std::string& cards) {
  fs::copy(fs::path(TQR_SOURCE_DIR) / "examples" / "beach", dir.path(), fs::copy_options::recursive);
  std::string opt = read_file(dir.path() / "beach.opt");
  const size_t at = opt.find("END_PARAMETERS");
  ASSERT_NE(at, std::string::npos);
  opt.insert(at, cards);
  std::ofstream(dir.path() / "beach.opt") << opt;
}

std::vector<float> numbers(const std::string& line) {
  std::istringstream s(line);
  std::vector<float> v;
  float x = 0.0f;
  while (s >> x) v.push_back(x);
  return v;
}

TEST(WaveBreakingRun, DissipationBalancesTheIncidentEnergyFlux) {
  tqrtest::TempDir dir;
  beach(dir, "WV_BREAKING_OUTPUT DISSIPATION_VALUES\n");
  const auto r = tqrtest::run_tqr2d(dir.str(), {"beach.sim", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  const auto lines = read_lines(dir.path() / "break");
  ASSERT_GE(lines.size(), 2u);
  const auto head = numbers(lines[0]);
  ASSERT_EQ(head.size(), 3u);
  const int ni = static_cast<int>(head[0]), nj = static_cast<int>(head[1]);
  const float dx = head[2];
  ASSERT_EQ(lines.size(), static_cast<size_t>(2 + nj));
  EXPECT_EQ(numbers(lines[1]), std::vector<float>{1.0f});  // date line
  std::vector<std::vector<float>> rows(nj + 1);  // rows[J]
  for (int k = 0; k < nj; ++k) {
    rows[nj - k] = numbers(lines[2 + k]);
    ASSERT_EQ(rows[nj - k].size(), static_cast<size_t>(ni)) << k;
  }
  const int mid = nj / 2;
  for (int J = 1; J <= nj; ++J) {
    for (float v : rows[J]) EXPECT_LE(v, 0.0f);
    // No current, no wind: every row is the middle row.
    EXPECT_EQ(rows[J], rows[mid]) << J;
  }
  // Energy balance along the middle row: what the waves bring in, g E cg = 9.806 x 0.125 x 8.09,
  // is lost in the surf zone.
  double sum = 0.0;
  for (float v : rows[mid]) sum += static_cast<double>(v) * dx;
  EXPECT_GT(sum, -9.9 * 1.15);
  EXPECT_LT(sum, -9.9 * 0.85);
  // Offshore of the surf zone next to nothing is lost.
  for (int i = 0; i < 20; ++i) EXPECT_GT(rows[mid][i], -0.01f) << i;
}

TEST(WaveBreakingRun, SolutionFileHoldsTheWaveField) {
  // The text wave field of a run without the solution file, for comparison.
  tqrtest::TempDir text;
  beach(text, "");
  ASSERT_EQ(tqrtest::run_tqr2d(text.str(), {"beach.sim", "--non-interactive"}).status, 0);
  const auto wav = read_lines(text.path() / "wavfld");
  std::istringstream h(wav.at(0));
  int ni = 0, nj = 0;
  h >> ni >> nj;
  // Heights of the middle row J (6 columns a value, 16 to a line, rows from J = NJ).
  const int per = (ni + 15) / 16, J = nj / 2;
  std::vector<float> row;
  for (int l = 0; l < per; ++l) {
    const std::string& s = wav.at(2 + (nj - J) * per + l);
    for (size_t k = 0; k + 6 <= s.size(); k += 6) row.push_back(std::stof(s.substr(k, 6)));
  }
  ASSERT_EQ(row.size(), static_cast<size_t>(ni));

  tqrtest::TempDir dir;
  beach(dir, "WV_OUTPUT_VOQA ON\nWV_BREAKING_OUTPUT DISSIPATION_VALUES\n");
  const auto r = tqrtest::run_tqr2d(dir.str(), {"beach.sim", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" BINARY FILE CREATED: tqr-wave_sol.h5\n"), std::string::npos) << r.out;
  EXPECT_EQ(tqrtest::count_of(r.out, " CREATED DATASET - "), 5) << r.out;
  EXPECT_FALSE(fs::exists(dir.path() / "wavfld"));
  EXPECT_FALSE(fs::exists(dir.path() / "break"));

  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  tqr::VqStatus st = 0;
  tqr::VqId f = -1, d = -1;
  tqr::VQ_OPEN_FILE("tqr-wave_sol.h5", true, f, st);
  ASSERT_GE(st, 0);
  tqr::VQ_OPEN_GROUP(f, "Dataset/Height", d, st);
  ASSERT_GE(st, 0);
  int nt = 0;
  tqr::VQ_GET_DATASET_NUM_TIMES(d, nt, st);
  EXPECT_EQ(nt, 1);
  std::vector<float> v(static_cast<size_t>(ni) * nj);
  tqr::VQ_READ_SCALAR_VALUES_TIMESTEP(d, 1, ni * nj, v.data(), st);
  tqr::VQ_CLOSE_GROUP(d, st);
  tqr::VQ_OPEN_GROUP(f, "Dataset/Breaking-Dissipation", d, st);
  EXPECT_GE(st, 0);
  tqr::VQ_CLOSE_GROUP(d, st);
  tqr::VQ_CLOSE_FILE(f, st);
  fs::current_path(old);
  for (int I = 1; I <= ni; ++I) EXPECT_NEAR(v[(J - 1) * ni + I - 1], row[I - 1], 0.006f) << I;
}

}  // namespace

namespace {

// Times and values of every dataset of a wave-only solution file, in one list.
std::vector<double> solution_values(const fs::path& file) {
  std::vector<double> all;
  tqr::VqStatus st = 0;
  tqr::VqId f = -1;
  tqr::VQ_OPEN_FILE(file.string(), true, f, st);
  if (st < 0) return all;
  const int n = 120 * 161;
  for (const auto& [name, ncomp] : std::vector<std::pair<std::string, int>>{
           {"Wave", 2}, {"Height", 1}, {"Period", 1}, {"Direction", 1}, {"Breaking-Dissipation", 1}}) {
    tqr::VqId d = -1;
    tqr::VQ_OPEN_GROUP(f, "Dataset/" + name, d, st);
    if (st < 0) return {};
    int nt = 0;
    tqr::VQ_GET_DATASET_NUM_TIMES(d, nt, st);
    std::vector<double> times(static_cast<size_t>(std::max(nt, 0)));
    tqr::VQ_GET_DATASET_TIMES(d, nt, times.data(), st);
    all.insert(all.end(), times.begin(), times.end());
    std::vector<float> v(static_cast<size_t>(n) * ncomp);
    for (int t = 1; t <= nt; ++t) {
      if (ncomp == 1)
        tqr::VQ_READ_SCALAR_VALUES_TIMESTEP(d, t, n, v.data(), st);
      else
        tqr::VQ_READ_VECTOR_VALUES_TIMESTEP(d, t, n, ncomp, v.data(), st);
      all.insert(all.end(), v.begin(), v.end());
    }
    tqr::VQ_CLOSE_GROUP(d, st);
  }
  tqr::VQ_CLOSE_FILE(f, st);
  return all;
}

// Solution-file option 2 (from the tagged options form): the model-data file of option 1, without
// the observation text files (spectra and selected heights) that option 1 writes beside it.
TEST(WaveBreakingRun, SolutionFileWithoutTheObservationTextFiles) {
  std::vector<std::vector<double>> sol;
  for (const int ivoqa : {1, 2}) {
    tqrtest::TempDir dir;
    fs::copy(fs::path(TQR_SOURCE_DIR) / "examples" / "beach", dir.path(), fs::copy_options::recursive);
    dir.write("beach.opt", "TQR_WAVE_STD 1\n2        !ibre  dissipation values\n" + std::to_string(ivoqa) +
                               "        !ivoqa solution file\n2        !kout  observation cells\n40 81  60 81\n");
    const auto r = tqrtest::run_tqr2d(dir.str(), {"beach.sim", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" BINARY FILE CREATED: tqr-wave_sol.h5\n"), std::string::npos) << r.out;
    EXPECT_EQ(fs::exists(dir.path() / "spec.out"), ivoqa == 1) << ivoqa;
    EXPECT_EQ(fs::exists(dir.path() / "selhts.out"), ivoqa == 1) << ivoqa;
    for (const char* f : {"wavfld", "break"}) EXPECT_FALSE(fs::exists(dir.path() / f)) << f;
    ASSERT_TRUE(fs::exists(dir.path() / "tqr-wave_sol.h5"));
    sol.push_back(solution_values(dir.path() / "tqr-wave_sol.h5"));
  }
  EXPECT_GT(sol[0].size(), 5u * 120u * 161u);
  EXPECT_TRUE(sol[0] == sol[1]) << "the solution files of options 1 and 2 differ";
}

}  // namespace
