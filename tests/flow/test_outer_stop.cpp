// The outer iterations of the implicit step end before the sixth once every equation of an
// iteration ended under its floor: the program run on a seiche basin of 40 x 4 cells of 100 m, 10 m deep
// (first mode, 5 cm), and on a beach whose east end is dry, each against the same run with its
// floors at zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace {

constexpr int kNx = 40, kNy = 4;
constexpr double kDt = 20.0;  // s, 40 steps a period

// The basin (depths positive down, one per column) with the first seiche mode as its initial level.
void write_case(const tqrtest::TempDir& dir, const std::vector<float>& column_depth, const std::string& cards) {
  std::vector<float> depths;
  for (int j = 0; j < kNy; ++j) depths.insert(depths.end(), column_depth.begin(), column_depth.end());
  dir.write("basin_grid.cart", tqrtest::cart_grid_text(std::vector<float>(kNx, 100.0f),
                                                        std::vector<float>(kNy, 100.0f), depths));
  std::ostringstream dat;
  dat << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " << kNx * kNy << "\nNC " << kNx * kNy
      << "\nNAME \"Water_Elevation\"\nTS 0 0.0\n";
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) dat << 0.05 * std::cos(std::numbers::pi * (i + 0.5) / kNx) << "\n";
  dat << "ENDDS\n";
  dir.write("ic_eta.dat", dat.str());
  dir.write("ic.sup", "SUPER\nSCAT2D \"basin.xy\"\nDATA \"ic_eta.dat\"\n");
  dir.write("basin.tqcards",
            "GRID_FILE \"basin_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 20 sec\n"
            "SIMULATION_DURATION 0.7 hrs\nINITIAL_CONDITION_FILE \"ic.sup\"\nBOTTOM_FRICTION_COEF_CONSTANT 0\n"
            "USE_WALL_FRICTION OFF\nTIME_SERIES_INCREMENT 20\nELEV_OBS_CELLS_BEGIN\n  1 west\nELEV_OBS_CELLS_END\n" +
                cards + "END_PARAMETERS\n");
}

struct RunOutput {
  std::vector<int> iterations;                   // outer iterations of each step
  std::vector<std::pair<double, double>> level;  // (s, m) at the west end
};

// Runs the case; the outer iterations from the final iteration line of each step in the
// diagnostic file (it follows the step's header).
RunOutput run_case(const std::vector<float>& column_depth, const std::string& cards) {
  tqrtest::TempDir dir;
  write_case(dir, column_depth, cards);
  const auto r = tqrtest::run_tqr2d(dir.str(), {"basin.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 0) << r.out;
  RunOutput run;
  const std::vector<std::string> diag = tqrtest::read_lines(dir.path() / "TQR_DIAG.txt");
  for (size_t k = 0; k + 1 < diag.size(); ++k)
    if (diag[k].find("Flow: iter") != std::string::npos) run.iterations.push_back(std::stoi(diag[k + 1]));
  for (const std::string& l : tqrtest::read_lines(dir.path() / "basin_eta.txt")) {
    std::istringstream in(l);
    double hours = 0.0, eta = 0.0;
    if (l.find('%') == std::string::npos && in >> hours >> eta) run.level.emplace_back(3600.0 * hours, eta);
  }
  return run;
}

// Mean period from the upward zero crossings of the level series.
double period_of(const std::vector<std::pair<double, double>>& s) {
  std::vector<double> up;
  for (size_t k = 1; k < s.size(); ++k) {
    const auto [t0, e0] = s[k - 1];
    const auto [t1, e1] = s[k];
    if (e0 < 0.0 && e1 >= 0.0) up.push_back(t0 + (t1 - t0) * (-e0) / (e1 - e0));
  }
  return up.size() >= 2 ? (up.back() - up.front()) / static_cast<double>(up.size() - 1) : 0.0;
}

const std::vector<float> kFlat(kNx, 10.0f);
const char* const kLinear = "TEMPORAL_SCHEME THREE-LEVEL\nVELOCITY_RELAXATION 1\n";
const char* const kNoFloors = "PRESSURE_MIN_RESIDUAL 0\nVELOCITY_MIN_RESIDUAL 0\n";

// The linear seiche meets its floors after two or three iterations in every step. Its answer is
// that of the same run with the floors at zero, where every step runs at least the six: the
// period within 0.01 %, the levels within 1e-5 m; the period is the basin's 2 L / sqrt(g h)
// (807.7 s) within the three-level step's lag at 40 steps a period (0.95 %), and the seiche keeps
// nearly all of its amplitude.
TEST(OuterStop, LinearSeicheStopsAtItsFloorsWithTheAnswerOfSixIterations) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  const RunOutput stop = run_case(kFlat, kLinear);
  const RunOutput full = run_case(kFlat, std::string(kLinear) + kNoFloors);
  ASSERT_EQ(stop.iterations.size(), 126u);
  ASSERT_EQ(full.iterations.size(), stop.iterations.size());
  EXPECT_GE(*std::min_element(stop.iterations.begin(), stop.iterations.end()), 2);
  // Every cell wet: the steps end where their solves reached the floors, at the second or third
  // iteration (2.9 on average; judged from their starts they took 3.5).
  EXPECT_LE(*std::max_element(stop.iterations.begin(), stop.iterations.end()), 3);
  EXPECT_LT(std::accumulate(stop.iterations.begin(), stop.iterations.end(), 0.0) / 126.0, 3.2);
  EXPECT_GE(*std::min_element(full.iterations.begin(), full.iterations.end()), 6);

  ASSERT_EQ(stop.level.size(), full.level.size());
  ASSERT_GT(stop.level.size(), 120u);
  double far = 0.0;
  for (size_t k = 0; k < stop.level.size(); ++k) far = std::max(far, std::fabs(stop.level[k].second - full.level[k].second));
  EXPECT_LT(far, 1.0e-5);
  const double p = period_of(stop.level), p6 = period_of(full.level);
  EXPECT_NEAR(p, p6, 1.0e-4 * p6);
  const double analytic = 2.0 * kNx * 100.0 / std::sqrt(9.81 * 10.0);
  EXPECT_GT(p, analytic);
  EXPECT_LT(p, 1.012 * analytic);
  // The seiche keeps its amplitude: the largest level of the last period.
  double late = 0.0;
  for (const auto& [t, e] : stop.level)
    if (t > stop.level.back().first - analytic) late = std::max(late, std::fabs(e));
  EXPECT_GT(late, 0.048);
  EXPECT_LT(late, 0.05);
}

// The same rule ends the steps of under-relaxed velocities (the default 0.8) and of a beach whose
// east end is dry (a dry cell's own residual counts in the skip test): fewer iterations than the
// floorless run, which keeps the minimum of six, with its levels within 1e-5 m.
TEST(OuterStop, RelaxedAndDryingStepsStopAtTheFloorsWithTheFloorlessAnswer) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  std::vector<float> beach(kNx);
  for (int i = 0; i < kNx; ++i) beach[i] = 2.0f - 0.1f * static_cast<float>(i);  // dry from column 21
  struct Case {
    const char* name;
    std::vector<float> depth;
    std::string cards;
  };
  for (const Case& c : {Case{"relaxed velocities", kFlat, "TEMPORAL_SCHEME THREE-LEVEL\n"},
                        Case{"dry beach", beach, kLinear}}) {
    const RunOutput stop = run_case(c.depth, c.cards);
    const RunOutput full = run_case(c.depth, c.cards + kNoFloors);
    ASSERT_EQ(stop.iterations.size(), 126u) << c.name;
    ASSERT_EQ(full.iterations.size(), stop.iterations.size()) << c.name;
    EXPECT_GE(*std::min_element(full.iterations.begin(), full.iterations.end()), 6) << c.name;
    EXPECT_GE(*std::min_element(stop.iterations.begin(), stop.iterations.end()), 2) << c.name;
    const auto total = [](const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0L); };
    EXPECT_LT(static_cast<double>(total(stop.iterations)), 0.9 * static_cast<double>(total(full.iterations)))
        << c.name;
    ASSERT_EQ(stop.level.size(), full.level.size()) << c.name;
    ASSERT_GT(stop.level.size(), 120u) << c.name;
    double far = 0.0;
    for (size_t k = 0; k < stop.level.size(); ++k)
      far = std::max(far, std::fabs(stop.level[k].second - full.level[k].second));
    EXPECT_LT(far, 1.0e-5) << c.name;
  }
}

// A wet-bed dam break (2 m of water behind the dam, 1 m in front, released at once): every cell
// is wet, but the first steps change their own coefficients from one outer iteration to the next,
// so the residuals their solves reached do not say the step is done. Its levels and velocities
// stay within 1e-5 of the same run converged (floors at zero, 60 outer iterations a step), where
// ending the steps at the iteration whose solves reached their floors (9, 7, 6 iterations) left
// 2e-5 m and 5e-5 m/s; the steps still end well before the converged run's 60.
TEST(OuterStop, SuddenStartKeepsIteratingUntilItsStepsStopChanging) {
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  constexpr int nx = 200, ny = 3;
  auto run = [&](const std::string& extra, std::vector<int>& iterations) {
    tqrtest::TempDir dir;
    dir.write("dam_grid.cart", tqrtest::cart_grid_text(std::vector<float>(nx, 10.0f), std::vector<float>(ny, 10.0f),
                                                       std::vector<float>(nx * ny, 1.0f)));
    std::ostringstream dat;
    dat << "DATASET\nOBJTYPE \"scat2d\"\nBEGSCL\nND " << nx * ny << "\nNC " << nx * ny
        << "\nNAME \"Water_Elevation\"\nTS 0 0.0\n";
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) dat << (i < nx / 2 ? "1.0\n" : "0.0\n");
    dat << "ENDDS\n";
    dir.write("ic_eta.dat", dat.str());
    dir.write("ic.sup", "SUPER\nSCAT2D \"dam.xy\"\nDATA \"ic_eta.dat\"\n");
    dir.write("dam.tqcards",
              "GRID_FILE \"dam_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 5 sec\n"
              "SIMULATION_DURATION 60 sec\nRAMP_DURATION 0 hrs\nINITIAL_CONDITION_FILE \"ic.sup\"\n"
              "MANNINGS_N_CONSTANT 0.02\nTEMPORAL_SCHEME THREE-LEVEL\nVELOCITY_RELAXATION 1\n"
              "TIME_LIST_1 1 0 60 20 sec\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n" +
                  extra + "END_PARAMETERS\n");
    const auto r = tqrtest::run_tqr2d(dir.str(), {"dam.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> diag = tqrtest::read_lines(dir.path() / "TQR_DIAG.txt");
    for (size_t k = 0; k + 1 < diag.size(); ++k)
      if (diag[k].find("Flow: iter") != std::string::npos) iterations.push_back(std::stoi(diag[k + 1]));
    return hottest::read_all(dir.path() / "dam_sol.h5");  // without a version card one solution file
  };
  std::vector<int> stop_its, full_its;
  const hottest::FileData stop = run("", stop_its);
  const hottest::FileData full = run("HYDRO_MAX_ITER 60\n" + std::string(kNoFloors), full_its);
  ASSERT_EQ(stop_its.size(), 12u);
  ASSERT_EQ(full_its.size(), stop_its.size());
  EXPECT_EQ(*std::min_element(full_its.begin(), full_its.end()), 60);
  EXPECT_LT(std::accumulate(stop_its.begin(), stop_its.end(), 0), 12 * 20);
  for (const char* name : {"Water_Elevation", "Current_Velocity"}) {
    SCOPED_TRACE(name);
    const hottest::Stored* a = nullptr;
    const hottest::Stored* b = nullptr;
    for (const auto& [path, d] : stop)
      if (path.find(name) != std::string::npos) a = &d;
    for (const auto& [path, d] : full)
      if (path.find(name) != std::string::npos) b = &d;
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->values.size(), b->values.size());
    ASSERT_GE(a->times.size(), 4u);
    double far = 0.0;
    for (size_t k = 0; k < a->values.size(); ++k)
      far = std::max(far, std::fabs(static_cast<double>(a->values[k]) - static_cast<double>(b->values[k])));
    EXPECT_LT(far, 1.0e-5);
  }
  // The bore has left the dam: levels in front of it have risen by some 0.4 m.
  const hottest::Stored* eta = nullptr;
  for (const auto& [path, d] : stop)
    if (path.find("Water_Elevation") != std::string::npos) eta = &d;
  ASSERT_TRUE(eta);
  const float ahead = eta->values[eta->values.size() - nx * ny + nx / 2 + 10];
  EXPECT_GT(ahead, 0.3f);
  EXPECT_LT(ahead, 0.6f);
}

}  // namespace
