// A restarted run is the continuous run: the seiche of a closed basin of 40 x 4 cells of 100 m
// run for 2 h in one go (run A) and as 1 h writing a hot-start file (B1) plus a restart from it
// to 2 h (B2). Every model-data dataset (levels, velocities, maximum level, statistics), the
// observation-cell and the save-point values of B2 equal A's bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "modeldata/voqa_calls.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

constexpr int kNx = 40, kNy = 4;

// Initial condition: the first seiche mode, 5 cm, as an ASCII super file with one dataset.
void write_case_inputs(const tqrtest::TempDir& dir, const std::string& sub) {
  dir.write(sub + "/basin_grid.cart", tqrtest::cart_grid_text(kNx, kNy, 100.0f, 10.0f));
  std::ostringstream dat;
  dat << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " << kNx * kNy << "\nNC " << kNx * kNy
      << "\nNAME \"Water_Elevation\"\nTS 0 0.0\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i)
      dat << 0.05 * std::cos(std::numbers::pi * (i + 0.5) / kNx) << "\n";
  dat << "ENDDS\n";
  dir.write(sub + "/ic_eta.dat", dat.str());
  dir.write(sub + "/ic.sup", "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\n");
}

std::string base_cards(int threads, const std::string& extra) {
  return "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS " +
         std::to_string(threads) +
         "\nHYDRO_TIMESTEP 60 sec\nTIME_LIST_1 1 0 2 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
         "MAXIMUM_WATER_LEVEL_OUTPUT ON\nGLOBAL_STATISTICS 0 0.25 0 hrs\nTIME_SERIES_INCREMENT 300\n"
         "ELEV_OBS_CELLS_BEGIN\n  20 mid\nELEV_OBS_CELLS_END\nSAVE_POINT_LABEL \"Basin\"\n"
         "HYDRO_OUTPUT_INTERVAL 0.1 hrs\nSAVE_POINT \"P\" 0 1950.0 150.0 HYDRO\n" +
         extra;
}

void run_ok(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/basin.tqcards", cards + "END_PARAMETERS\n");
  const auto r = tqrtest::run_tqr2d((dir.path() / sub).string(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
}

// Every dataset of a model-data file: path -> (times, values of all steps in order).
struct Stored {
  std::vector<double> times;
  std::vector<float> values;
};
using FileData = std::map<std::string, Stored>;

FileData read_all(const fs::path& file) {
  FileData out;
  VqStatus st = 0;
  VqId f = -1;
  VQ_OPEN_FILE(file.string(), true, f, st);
  EXPECT_GE(st, 0) << file;
  if (st < 0) return out;
  for (int vec = 0; vec < 2; ++vec) {
    int count = 0, len = 0;
    std::vector<std::string> paths;
    if (vec == 0) {
      VQ_GET_SCALAR_DATASETS_INFO(f, count, len, st);
      if (count > 0) VQ_GET_SCALAR_DATASET_PATHS(f, count, len, paths, st);
    } else {
      VQ_GET_VECTOR_DATASETS_INFO(f, count, len, st);
      if (count > 0) VQ_GET_VECTOR_DATASET_PATHS(f, count, len, paths, st);
    }
    for (const std::string& p : paths) {
      VqId g = -1;
      VQ_OPEN_GROUP(f, p, g, st);
      if (st < 0) continue;
      int nt = 0, n = 0;
      VQ_GET_DATASET_NUM_TIMES(g, nt, st);
      VQ_GET_DATASET_NUMVALS(g, n, st);
      Stored& s = out[p];
      s.times.assign(static_cast<size_t>(nt), 0.0);
      if (nt > 0) VQ_GET_DATASET_TIMES(g, nt, s.times.data(), st);
      const int nc = vec == 0 ? 1 : 2;
      std::vector<float> step(static_cast<size_t>(n * nc));
      for (int k = 1; k <= nt; ++k) {
        if (vec == 0)
          VQ_READ_SCALAR_VALUES_TIMESTEP(g, k, n, step.data(), st);
        else
          VQ_READ_VECTOR_VALUES_TIMESTEP(g, k, n, nc, step.data(), st);
        EXPECT_GE(st, 0) << p << " step " << k;
        s.values.insert(s.values.end(), step.begin(), step.end());
      }
      VQ_CLOSE_GROUP(g, st);
    }
  }
  VQ_CLOSE_FILE(f, st);
  return out;
}

// Data lines of a text file (header and keyword lines left out).
std::vector<std::string> data_lines(const fs::path& file) {
  std::vector<std::string> out;
  for (const std::string& l : tqrtest::read_lines(file)) {
    const size_t at = l.find_first_not_of(' ');
    if (at == std::string::npos || !(std::isdigit(static_cast<unsigned char>(l[at])) || l[at] == '-')) continue;
    out.push_back(l);
  }
  return out;
}

void expect_same_file(const fs::path& a, const fs::path& b, size_t min_datasets) {
  const FileData da = read_all(a);
  FileData db = read_all(b);
  ASSERT_GE(da.size(), min_datasets) << a;
  ASSERT_EQ(da.size(), db.size()) << b;
  for (auto [path, sa] : da) {
    auto it = db.find(path);
    ASSERT_NE(it, db.end()) << path;
    if (path.find("Maximum") != std::string::npos) {
      // Each run ends with the maximum of all steps so far: the first part's record stays, and
      // the continued run's last record is the whole run's maximum.
      Stored last = it->second;
      ASSERT_FALSE(last.times.empty());
      const size_t n = last.values.size() / last.times.size();
      last.values.erase(last.values.begin(), last.values.end() - static_cast<long>(n));
      last.times = {last.times.back()};
      db[path] = last;
      it = db.find(path);
    }
    EXPECT_EQ(it->second.times, sa.times) << b << " " << path;
    ASSERT_EQ(it->second.values.size(), sa.values.size()) << path;
    size_t ndiff = 0;
    float worst = 0.0f;
    for (size_t i = 0; i < sa.values.size(); ++i)
      if (std::memcmp(&sa.values[i], &it->second.values[i], sizeof(float)) != 0) {
        ++ndiff;
        worst = std::max(worst, std::fabs(sa.values[i] - it->second.values[i]));
      }
    EXPECT_EQ(ndiff, 0u) << b << " " << path << ": largest difference " << worst;
  }
}

struct Variant {
  const char* name;
  int threads;
  std::string extra;     // cards of all three runs
  std::string hotcard;   // B2's initial-condition card
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class RestartExact : public testing::TestWithParam<Variant> {};

TEST_P(RestartExact, RestartedRunEqualsTheContinuousRun) {
  const Variant& v = GetParam();
  // Threads that sleep at barriers instead of spinning: the runs share the machine with other
  // test processes.
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  write_case_inputs(dir, "a");
  write_case_inputs(dir, "b");
  const std::string cards = base_cards(v.threads, v.extra);
  run_ok(dir, "a", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 2 hrs\n");
  run_ok(dir, "b", cards + "INITIAL_CONDITION_FILE \"ic.sup\"\nSIMULATION_DURATION 1 hrs\nHOT_START_TIME 1 hrs\n");
  run_ok(dir, "b", cards + v.hotcard + "SIMULATION_DURATION 2 hrs\n");
  const fs::path a = dir.path() / "a", b = dir.path() / "b";

  // The seiche is moving through the restart: the level at the end differs from the start.
  const FileData sol = read_all(a / "basin_sol.h5");
  ASSERT_TRUE(sol.count("Simulation/Water_Elevation"));
  const Stored& eta = sol.at("Simulation/Water_Elevation");
  ASSERT_GE(eta.times.size(), 8u);
  EXPECT_DOUBLE_EQ(eta.times.back(), 2.0);
  EXPECT_NE(eta.values[0], eta.values[eta.values.size() - kNx * kNy]);

  // Levels, velocities and the maximum level; the statistics of every window.
  expect_same_file(a / "basin_sol.h5", b / "basin_sol.h5", 3);
  expect_same_file(a / "basin_stat.h5", b / "basin_stat.h5", 20);
  // Observation cells and save points.
  int ntext = 0;
  for (const auto& e : fs::directory_iterator(a)) {
    const std::string ext = e.path().extension().string();
    if (ext != ".sp" && !(ext == ".txt" && e.path().filename() != "TQR_DIAG.txt")) continue;
    ++ntext;
    const auto la = data_lines(e.path()), lb = data_lines(b / e.path().filename());
    EXPECT_GE(la.size(), 10u) << e.path();
    EXPECT_EQ(la, lb) << e.path().filename();
  }
  EXPECT_GE(ntext, 5);
}

INSTANTIATE_TEST_SUITE_P(
    HotStart, RestartExact,
    testing::Values(
        Variant{"ModelData1Thread", 1, "", "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
        Variant{"ModelDataManning", 1, "MANNINGS_N_CONSTANT 0.025\n",
                "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"},
        Variant{"AsciiManning", 1, "MANNINGS_N_CONSTANT 0.025\nOUTPUT_FILE_TYPE BOTH\n",
                "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"},
        Variant{"Ascii1Thread", 1, "OUTPUT_FILE_TYPE BOTH\n",
                "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n"}),
    [](const testing::TestParamInfo<Variant>& i) { return std::string(i.param.name); });

}  // namespace
