// Dredging during real runs: a known volume moved from a source row to a placement area of a
// still basin, the series file, a restart across the update cycle, and the bed layers of a run
// with several size classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hotstart/hot_files.h"
#include "dredge/dredge_test_util.h"
#include "modeldata/voqa_calls.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

constexpr int kNx = 10, kNy = 5;  // basin of 10 m cells; full-grid id = row * kNx + column + 1

std::string dataset(const std::vector<int>& ids, float value) {
  std::ostringstream s;
  s << kNx * kNy << " 1 area\n";
  for (int c = 1; c <= kNx * kNy; ++c)
    s << (std::find(ids.begin(), ids.end(), c) != ids.end() ? value : 0.0f) << "\n";
  return s.str();
}

std::vector<int> range(int a, int b) {
  std::vector<int> v;
  for (int c = a; c <= b; ++c) v.push_back(c);
  return v;
}

const std::vector<int> kSource = range(1, 10), kPlace = range(21, 40);

std::string case_cards() {
  return tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/tests/dredge/cases/known_volume.tqcards");
}

// The basin in `sub` of the temp dir, with `cards` (the known-volume card file, edited).
tqrtest::RunResult run_basin(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/basin_grid.cart", tqrtest::cart_grid_text(kNx, kNy, 10.0f, 5.0f));
  dir.write(sub + "/source.txt", dataset(kSource, 6.0f));
  dir.write(sub + "/placement.txt", dataset(kPlace, 1.0f));
  dir.write(sub + "/basin.tqcards", cards);
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {"basin.tqcards", "--non-interactive"});
}

std::string with(std::string cards, const std::string& extra) {
  cards.insert(cards.find("DREDGE_UPDATE_INTERVAL"), extra);
  return cards;
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

// Last time step of a scalar dataset of a model-data file.
std::vector<float> last_step(const fs::path& file, const std::string& name, int step = 0) {
  return dredgetest::scalar_step(file, "Simulation/" + name, step);
}

int num_times(const fs::path& file, const std::string& name) {
  VqStatus st = 0;
  VqId f = -1, g = -1;
  int nt = 0;
  VQ_OPEN_FILE(file.string(), true, f, st);
  if (st < 0) return 0;
  VQ_OPEN_GROUP(f, "Simulation/" + name, g, st);
  if (st >= 0) {
    VQ_GET_DATASET_NUM_TIMES(g, nt, st);
    VQ_CLOSE_GROUP(g, st);
  }
  VQ_CLOSE_FILE(f, st);
  return nt;
}

// The values of a series row after the time.
std::vector<double> row_values(const std::string& row) {
  std::vector<double> v;
  std::istringstream in(row);
  std::string item;
  std::getline(in, item, ',');
  while (std::getline(in, item, ',')) v.push_back(std::stod(item));
  return v;
}

}  // namespace

TEST(DredgeUpdateRuns, KnownVolumeMovesFromSourceToPlacement) {
  tqrtest::TempDir dir;
  const auto r = run_basin(dir, "a", case_cards());
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const fs::path a = dir.path() / "a";
  const std::vector<float> dz = last_step(a / "basin_sol.h5", "Morphology_Change");
  ASSERT_EQ(dz.size(), static_cast<size_t>(kNx * kNy));
  double net = 0.0;
  for (int c = 1; c <= kNx * kNy; ++c) {
    const float v = dz[static_cast<size_t>(c - 1)];
    net += 100.0 * v;
    const bool src = c <= 10, pl = c >= 21 && c <= 40;
    const float want = src ? -0.864f : pl ? 0.432f : 0.0f;
    EXPECT_NEAR(v, want, 1e-4) << "cell " << c;
  }
  EXPECT_NEAR(net, 0.0, 1e-3);

  const auto rows = tqrtest::read_lines(a / "DredgeDetailsOpNum_1.csv");
  ASSERT_EQ(rows.size(), 25u);  // the header and one row per hourly update
  for (size_t k = 1; k < rows.size(); ++k) {
    SCOPED_TRACE(rows[k]);
    // The time in 15 characters with 4 decimals, each value in 15 characters.
    ASSERT_EQ(rows[k].size(), 15u + 8u * 16u);
    char t[32];
    std::snprintf(t, sizeof t, "%15.4f", static_cast<double>(k));
    EXPECT_EQ(rows[k].substr(0, 15), t);
    const std::vector<double> v = row_values(rows[k]);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_NEAR(v[0], 36.0, 1e-3);           // dredged in the update
    EXPECT_NEAR(v[1], 36.0, 1e-3);           // placed
    EXPECT_NEAR(v[2], 0.0, 1e-3);            // excess
    EXPECT_NEAR(v[3], 36.0 * k, 2e-3);       // totals
    EXPECT_NEAR(v[4], 36.0 * k, 2e-3);
    EXPECT_NEAR(v[6], 1000.0 - 36.0 * (k - 1), 1e-2);  // above the dredge depth before the cut
  }
  const std::vector<double> last = row_values(rows.back());
  EXPECT_NEAR(last[3], 864.0, 864.0 * 2e-6);
  EXPECT_NEAR(last[4], 864.0, 864.0 * 2e-6);
  EXPECT_NEAR(last[5], 0.0, 1e-3);
}

// The explicit solver dredges the same volumes on its own step. Its loop writes the outputs before
// the step's dredging update, so the bed written at hour k holds the updates of hours 1 to k-1.
TEST(DredgeUpdateRuns, ExplicitRunDredgesTheSameVolumes) {
  tqrtest::TempDir dir;
  std::string cards = case_cards();
  cards.replace(cards.find("HYDRO_TIMESTEP 600 sec"), 22, "SOLUTION_SCHEME EXP\nHYDRO_TIMESTEP 1 sec");
  const auto r = run_basin(dir, "a", cards);
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const fs::path a = dir.path() / "a";
  const auto rows = tqrtest::read_lines(a / "DredgeDetailsOpNum_1.csv");
  ASSERT_EQ(rows.size(), 25u);
  const std::vector<double> last = row_values(rows.back());
  EXPECT_NEAR(last[3], 864.0, 864.0 * 2e-6);
  EXPECT_NEAR(last[4], 864.0, 864.0 * 2e-6);
  EXPECT_NEAR(last[5], 0.0, 1e-3);
  for (int k : {2, 12, 25}) {  // output steps of hours 1, 11 and 24
    SCOPED_TRACE("output step " + std::to_string(k));
    const std::vector<float> dz = last_step(a / "basin_sol.h5", "Morphology_Change", k);
    ASSERT_EQ(dz.size(), static_cast<size_t>(kNx * kNy));
    const double updates = k - 2;
    for (int c = 1; c <= kNx * kNy; ++c) {
      const bool src = c <= 10, pl = c >= 21 && c <= 40;
      const double want = src ? -0.036 * updates : pl ? 0.018 * updates : 0.0;
      EXPECT_NEAR(dz[static_cast<size_t>(c - 1)], want, 1e-4) << "cell " << c;
    }
  }
}

TEST(DredgeUpdateRuns, RestartContinuesTheOperationsExactly) {
  tqrtest::TempDir dir;
  const std::string cards = case_cards();
  ASSERT_EQ(run_basin(dir, "a", cards).status, 0);
  // The hot start falls half way through an update interval and between two placements.
  std::string b1 = with(cards, "HOT_START_TIME 11.5 hrs\n");
  b1.replace(b1.find("SIMULATION_DURATION 24"), 22, "SIMULATION_DURATION 11.5");
  const auto r1 = run_basin(dir, "b", b1);
  ASSERT_EQ(r1.status, 0) << tail(r1.out);
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  const auto ra = tqrtest::read_lines(a / "DredgeDetailsOpNum_1.csv");
  ASSERT_EQ(ra.size(), 25u);
  // The series of the first leg holds the continuous run's rows up to 11 h. Rows after the
  // restart time (as a run that went further leaves them) are put behind them: the restart
  // drops them and writes its own.
  ASSERT_EQ(tqrtest::read_lines(b / "DredgeDetailsOpNum_1.csv"),
            std::vector<std::string>(ra.begin(), ra.begin() + 12));
  {
    std::ofstream later(b / "DredgeDetailsOpNum_1.csv", std::ios::app);
    later << "        12.0000,  9.9999999E+01\n        30.0000,  1.0000000E+00\n";
  }
  const auto r2 = run_basin(dir, "b", with(cards, "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"));
  ASSERT_EQ(r2.status, 0) << tail(r2.out);
  EXPECT_EQ(r2.out.find("WARNING"), std::string::npos) << tail(r2.out);
  EXPECT_EQ(last_step(b / "basin_sol.h5", "Depth"), last_step(a / "basin_sol.h5", "Depth"));
  // The restarted run's file equals the continuous run's: the first leg's rows, then the
  // restarted rows from 12 h on, totals included.
  EXPECT_EQ(tqrtest::read_lines(b / "DredgeDetailsOpNum_1.csv"), ra);

  // A hot-start file without the dredging state (written by a run without dredging): the
  // operations start afresh, with a warning naming the file.
  std::string plain = b1.substr(0, b1.find("DREDGE_UPDATE_INTERVAL")) + "END_PARAMETERS\n";
  ASSERT_EQ(run_basin(dir, "c", plain).status, 0);
  const auto r3 = run_basin(dir, "c", with(cards, "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"));
  ASSERT_EQ(r3.status, 0) << tail(r3.out);
  EXPECT_NE(r3.out.find("WARNING: Dredging state not found in initial condition: SingleHotStart.h5"),
            std::string::npos)
      << tail(r3.out);
  const auto rc = tqrtest::read_lines(dir.path() / "c" / "DredgeDetailsOpNum_1.csv");
  ASSERT_EQ(rc.size(), 13u);
  EXPECT_NEAR(row_values(rc.back())[3], 12 * 36.0, 1e-2);
}

// Without sediment transport dredging writes the bed into the morphology file of its own
// (<case>_morph.h5 under the card version of separate files). Run again in its folder it starts
// afresh; continued from a hot start at 12 h after the first run went on to 24 h it is cut back to
// 12 h and continued: either way each time once, in order, equal to the uninterrupted run's.
TEST(DredgeUpdateRuns, MorphologyFileHoldsEachTimeOnceAfterARerunOrAContinuation) {
  tqrtest::TempDir dir;
  const std::string cards = "TQR_VERSION 5.4\n" + case_cards();
  ASSERT_EQ(run_basin(dir, "a", cards).status, 0);
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  const auto times = [](const fs::path& file) {
    const hottest::FileData d = hottest::read_all(file);
    const auto it = d.find("Simulation/Depth");
    return it == d.end() ? std::vector<double>{} : it->second.times;
  };
  std::vector<double> hours;
  for (int k = 0; k <= 24; ++k) hours.push_back(k);
  ASSERT_EQ(times(a / "basin_morph.h5"), hours);
  ASSERT_EQ(run_basin(dir, "b", cards).status, 0);
  EXPECT_EQ(times(b / "basin_morph.h5"), hours);  // a second cold run in the folder
  ASSERT_EQ(run_basin(dir, "b", with(cards, "HOT_START_TIME 12 hrs\n")).status, 0);
  const auto r = run_basin(dir, "b", with(cards, "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"));
  ASSERT_EQ(r.status, 0) << tail(r.out);
  EXPECT_NE(r.out.find("Output file held times after the hot-start time: basin_morph.h5"), std::string::npos)
      << tail(r.out);
  EXPECT_EQ(times(b / "basin_morph.h5"), hours);
  hottest::expect_same_file(a / "basin_morph.h5", b / "basin_morph.h5", 2);
  EXPECT_EQ(tqrtest::read_lines(b / "DredgeDetailsOpNum_1.csv"), tqrtest::read_lines(a / "DredgeDetailsOpNum_1.csv"));
}

// The shallow method with dredge depths of 5.5 m on five source cells and 7 m on the other
// five, all at 5 m (1,250 m^3 above the dredge depths), 4,000 m^3/day for a day: 1,250 m^3 are
// dredged and placed, and every source cell ends at its own dredge depth.
TEST(DredgeUpdateRuns, ShallowCutsEachCellToItsOwnDredgeDepth) {
  tqrtest::TempDir dir;
  std::string cards = case_cards();
  cards.replace(cards.find("DREDGE_RATE 864"), 15, "DREDGE_RATE 4000");
  cards.replace(cards.find("TRIGGER_DEPTH 5.5"), 17, "TRIGGER_DEPTH 7.0");
  std::ostringstream src;
  src << kNx * kNy << " 1 area\n";
  for (int c = 1; c <= kNx * kNy; ++c) src << (c <= 5 ? 5.5f : c <= 10 ? 7.0f : 0.0f) << "\n";
  dir.write("a/source.txt", src.str());
  dir.write("a/basin_grid.cart", tqrtest::cart_grid_text(kNx, kNy, 10.0f, 5.0f));
  dir.write("a/placement.txt", dataset(kPlace, 1.0f));
  dir.write("a/basin.tqcards", cards);
  const auto r = tqrtest::run_tqr2d((dir.path() / "a").string(), {"basin.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const auto rows = tqrtest::read_lines(dir.path() / "a" / "DredgeDetailsOpNum_1.csv");
  ASSERT_EQ(rows.size(), 25u);
  const std::vector<double> last = row_values(rows.back());
  EXPECT_NEAR(last[3], 1250.0, 1250.0 * 2e-6);  // dredged
  EXPECT_NEAR(last[4], 1250.0, 1250.0 * 2e-6);  // placed
  const std::vector<float> d = last_step(dir.path() / "a" / "basin_sol.h5", "Depth");
  ASSERT_EQ(d.size(), static_cast<size_t>(kNx * kNy));
  for (int c = 1; c <= 10; ++c) EXPECT_NEAR(d[static_cast<size_t>(c - 1)], c <= 5 ? 5.5f : 7.0f, 2e-5f) << c;
  for (int c = 21; c <= 40; ++c) EXPECT_NEAR(d[static_cast<size_t>(c - 1)], 5.0f - 0.625f, 2e-5f) << c;
}

TEST(DredgeUpdateRuns, SeveralSizeClassesKeepEachClassVolume) {
  // Three classes in four layers, the bottom one thicker than dbmax; no bed change but dredging.
  const std::string sed =
      "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nMORPH_ACCEL_FACTOR 0\n"
      "MORPH_OUT_TIMES_LIST 1\nBED_OUT_TIMES_LIST 1\nMORPH_OUTPUT ON\nBED_FRAC_OUTPUT ON\nTHICKNESS_OUTPUT ON\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.12 mm\nSEDIMENT_SIZE_CLASS_END\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.25 mm\nSEDIMENT_SIZE_CLASS_END\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.5 mm\nSEDIMENT_SIZE_CLASS_END\n"
      "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.1\n  FRACTIONS 3 0.6 0.3 0.1\nBED_LAYER_END\n"
      "BED_LAYER_BEGIN\n  LAYER 2\n  THICKNESS 0.2\n  FRACTIONS 3 0.2 0.6 0.2\nBED_LAYER_END\n"
      "BED_LAYER_BEGIN\n  LAYER 3\n  THICKNESS 0.3\n  FRACTIONS 3 0.1 0.2 0.7\nBED_LAYER_END\n"
      "BED_LAYER_BEGIN\n  LAYER 4\n  THICKNESS 5.0\n  FRACTIONS 3 0.3 0.3 0.4\nBED_LAYER_END\n";
  tqrtest::TempDir dir;
  const auto r = run_basin(dir, "a", with(case_cards(), sed));
  ASSERT_EQ(r.status, 0) << tail(r.out);
  const fs::path bed = dir.path() / "a" / "basin_sol.h5", thick = bed;
  const int nt = num_times(thick, "Thickness (1)");
  ASSERT_GE(nt, 25) << tail(r.out);
  // Per class the volume of the bed over all cells and layers, and over the source and the
  // placement cells.
  // The sediment model keeps the mixing layer above the four layers of the cards.
  int nlay = 0;
  while (num_times(thick, "Thickness (" + std::to_string(nlay + 1) + ")") > 0) ++nlay;
  ASSERT_GE(nlay, 4);
  auto volumes = [&](int step, int k, double& all, double& src, double& pl) {
    all = src = pl = 0.0;
    for (int l = 1; l <= nlay; ++l) {
      const std::string ls = " (" + std::to_string(l) + ")";
      const auto db = last_step(thick, "Thickness" + ls, step);
      const auto p = last_step(bed, "Fraction_0" + std::to_string(k) + ls, step);
      for (int c = 1; c <= kNx * kNy; ++c) {
        const double v = 100.0 * db[static_cast<size_t>(c - 1)] * p[static_cast<size_t>(c - 1)];
        all += v;
        if (c <= 10) src += v;
        if (c >= 21 && c <= 40) pl += v;
      }
    }
  };
  double all0[4], src0[4], pl0[4];
  for (int k = 1; k <= 3; ++k) volumes(1, k, all0[k], src0[k], pl0[k]);
  const auto top0 = last_step(bed, "Fraction_01 (1)", 1);
  for (int step = 2; step <= nt; ++step) {
    SCOPED_TRACE(step);
    double moved = 0.0;
    for (int k = 1; k <= 3; ++k) {
      double all, src, pl;
      volumes(step, k, all, src, pl);
      EXPECT_NEAR(all, all0[k], 1e-5 * all0[k]) << "class " << k;
      EXPECT_NEAR(src0[k] - src, pl - pl0[k], 1e-5 * all0[k]) << "class " << k;
      moved += src0[k] - src;
    }
    EXPECT_NEAR(moved, 36.0 * (step - 1), 1e-2);
  }
  // The first cut (0.036 m of a 0.1 m top layer) moves top-layer material: the placement cells'
  // top layer takes on its composition.
  const auto top1 = last_step(bed, "Fraction_01 (1)", 2);
  EXPECT_NEAR(top1[20], 0.6f, 1e-4f);
  EXPECT_NEAR(top0[20], 0.6f, 1e-4f);
}

namespace {

// A channel of 20 x 3 cells of 10 m, 3 m deep, with a sill 0.4 m deep across column 10; the level
// is held 5 cm higher at the west end than at the east end. Returns the discharge over the sill
// (m^3/s per m of width) at the end of the run.
double sill_discharge(const tqrtest::TempDir& dir, const std::string& sub, bool dredging) {
  constexpr int nx = 20, ny = 3;
  std::vector<float> depth;
  for (int j = 0; j < ny; ++j)
    for (int i = 1; i <= nx; ++i) depth.push_back(i == 10 ? 0.4f : 3.0f);
  dir.write(sub + "/chan_grid.cart",
            tqrtest::cart_grid_text(std::vector<float>(nx, 10.0f), std::vector<float>(ny, 10.0f), depth));
  std::string w, e;
  for (int j = 0; j < ny; ++j) w += std::to_string(j * nx + 1) + " ", e += std::to_string(j * nx + nx) + " ";
  dir.write(sub + "/chan.bid", "2\n3\n" + w + "\n3\n" + e + "\n");
  std::ostringstream src;
  src << nx * ny << " 1 sill\n";
  for (int c = 1; c <= nx * ny; ++c) src << ((c - 1) % nx + 1 == 10 ? 3.0f : 0.0f) << "\n";
  dir.write(sub + "/sill.txt", src.str());
  std::string cards =
      "GRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 30 sec\n"
      "SIMULATION_DURATION 1.5 hrs\nRAMP_DURATION 0.1 hrs\nTIME_LIST_1 1 1.5 1.5 1 hrs\nVEL_OUT_TIMES_LIST 1\n"
      "WSE_OUT_TIMES_LIST 1\n"
      "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.05\n  WSE_END\nBOUNDARY_END\n"
      "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\n";
  if (dredging)
    cards += "DREDGE_UPDATE_INTERVAL 1\nDREDGE_OPERATION_BEGIN\n  DREDGE_BEGIN\n    DEPTH_DATASET \"sill.txt\" \"none\"\n"
             "    TRIGGER_METHOD DEPTH\n    TRIGGER_DEPTH 1\n    DREDGE_RATE 8640000\n  DREDGE_END\n"
             "DREDGE_OPERATION_END\n";
  dir.write(sub + "/chan.tqcards", cards + "END_PARAMETERS\n");
  const auto r = tqrtest::run_tqr2d((dir.path() / sub).string(), {"chan.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 0) << tail(r.out);
  // u at the middle sill cell times its depth.
  VqStatus st = 0;
  VqId f = -1, g = -1;
  VQ_OPEN_FILE((dir.path() / sub / "chan_sol.h5").string(), true, f, st);
  if (st < 0) return 0.0;
  int nt = 0, n = 0;
  VQ_OPEN_GROUP(f, "Simulation/Current_Velocity", g, st);
  VQ_GET_DATASET_NUM_TIMES(g, nt, st);
  VQ_GET_DATASET_NUMVALS(g, n, st);
  std::vector<float> v(static_cast<size_t>(2 * n), 0.0f);
  VQ_READ_VECTOR_VALUES_TIMESTEP(g, nt, n, 2, v.data(), st);
  VQ_CLOSE_GROUP(g, st);
  VQ_CLOSE_FILE(f, st);
  const std::vector<float> eta = last_step(dir.path() / sub / "chan_sol.h5", "Water_Elevation");
  const int c = nx + 10;  // middle row, sill column
  const float bed = dredging ? 3.0f : 0.4f;
  return static_cast<double>(v[static_cast<size_t>(2 * (c - 1))]) * (eta[static_cast<size_t>(c - 1)] + bed);
}

}  // namespace

TEST(DredgeUpdateRuns, ChannelCutThroughASillCarriesMore) {
  tqrtest::TempDir dir;
  const double before = sill_discharge(dir, "sill", false);
  const double after = sill_discharge(dir, "cut", true);
  EXPECT_GT(before, 0.0);
  EXPECT_GT(after, 1.5 * before) << before << " " << after;
  // The cut reached the dredge depth.
  const std::vector<float> d = last_step(dir.path() / "cut" / "chan_sol.h5", "Depth");
  ASSERT_FALSE(d.empty());
  EXPECT_NEAR(d[29], 3.0f, 1e-4f);
}
