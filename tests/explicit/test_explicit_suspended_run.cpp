// Explicit runs with the legacy suspended-sediment formulations: the closure of a basin at rest
// over many sediment intervals (A-D and cohesive), results independent of the thread count, and
// real runs of the program that route the cohesive cards and write the concentration output.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "explicit/suspended_fixture.h"
#include "output/dataset_reader.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

struct SuspendedRun : tqrtest::SuspendedCase {
  static void steps(int n) {
    tqrtest::capture_stdout([&] {
      for (int s = 0; s < n; ++s) EXP_C_STEP();
    });
  }
  // Solid volume moved into the bed since the last morphology update, m3.
  static double bed_volume() {
    double v = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i)
      v += static_cast<double>(g_exp.dzbexp(i)) * g_geo.dx(i) * g_geo.dy(i);
    return v;
  }
};

// 100 sediment intervals of 10 s in a closed basin 2 m deep at rest, from a uniform concentration;
// the morphology update lies beyond the run, so the bed change stays in its accumulator.
const std::string kBasin =
    "SED_TRAN_CALC_INTERVAL 10\nMORPH_UPDATE_INTERVAL 1e6\nCALC_SEDIMENT_TRANSPORT ON\n"
    "CONSTANT_GRAIN_SIZE 0.2 mm\nFRACTION_SUSPENDED_OUTPUT ON\n";

TEST_F(SuspendedRun, AdvectionDiffusionBasinAtRestKeepsItsSedimentAndShowsNoSuspendedFraction) {
  start_uniform(5, 4, 10.0f, 2.0f, kBasin + "SED_TRAN_FORMULATION A-D\n");
  EXP_DEF& e = g_exp;
  ASSERT_TRUE(e.legadeq);
  ASSERT_EQ(e.dtsed, 10.0f);
  for (int i = 1; i <= g_geo.ncells; ++i) e.sedcell(i).conc = 5.0e-5f;
  auto suspended = [&] {
    double m = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i) m += static_cast<double>(e.sedcell(i).conc) * e.sedcell(i).vol;
    return m;
  };
  const double m0 = suspended();
  std::vector<float> last(static_cast<size_t>(g_geo.ncells), 5.0e-5f);
  for (int k = 0; k < 100; ++k) {
    steps(10);
    for (int i = 1; i <= g_geo.ncells; ++i) {
      ASSERT_LE(e.sedcell(i).conc, last[static_cast<size_t>(i - 1)]) << "interval " << k << " cell " << i;
      last[static_cast<size_t>(i - 1)] = e.sedcell(i).conc;
    }
  }
  EXPECT_LT(last[0], 5.0e-5f);
  EXPECT_GT(bed_volume(), 0.0);
  EXPECT_NEAR(suspended() + bed_volume(), m0, 1e-5 * m0);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    EXPECT_EQ(g_sed.rs(i), 0.0f) << i;
    EXPECT_FLOAT_EQ(g_sed.Ct(i), e.sedcell(i).conc * g_sed.rhosed) << i;
  }
}

TEST_F(SuspendedRun, CohesiveBasinBelowTheDepositionStressKeepsItsSediment) {
  start_uniform(5, 4, 10.0f, 2.0f,
                kBasin + "SED_TRAN_FORMULATION COHES\nCOHESIVE_E 0.001\nCOHESIVE_TCRIT_EROSION 1\n"
                         "COHESIVE_TCRIT_DEPOSITION 0.2\nCOHESIVE_WS_MAX 2e-4\nCOHESIVE_CONC_MAX 1e-3\n"
                         "COHESIVE_CONC_PEAK 0\n");
  EXP_DEF& e = g_exp;
  ASSERT_TRUE(e.cohesive && e.sedlegacy);
  for (int i = 1; i <= g_geo.ncells; ++i) e.cohcell(i).conc = 4.0e-4f;
  auto suspended = [&] {
    double m = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i) m += static_cast<double>(e.cohcell(i).conc) * e.cohcell(i).vol;
    return m;
  };
  const double m0 = suspended();
  float last = 4.0e-4f;
  for (int k = 0; k < 100; ++k) {
    steps(10);
    const float now = e.cohcell(g_geo.ncells / 2).conc;
    ASSERT_LE(now, last) << "interval " << k;
    last = now;
  }
  EXPECT_LT(last, 3.9e-4f);
  EXPECT_NEAR(suspended() + bed_volume(), m0, 1e-5 * m0);
  EXPECT_FLOAT_EQ(g_sed.Ct(1), e.cohcell(1).conc * g_sed.rhosed);
}

TEST_F(SuspendedRun, SuspendedLoadIsTheSameForOneAndFourThreads) {
  // A channel with an inflow string on the west column and a level string on the east one.
  const std::string cards =
      "SED_TRAN_CALC_INTERVAL 5\nMORPH_UPDATE_INTERVAL 20\nCONSTANT_GRAIN_SIZE 0.2 mm\nRAMP_DURATION 0.01 hrs\n" +
      tqrtest::flux_string_block(1, "12") + tqrtest::level_string_block(2);
  const std::vector<std::vector<int>> strings = {{1, 9, 17}, {8, 16, 24}};
  for (const std::string form : {"A-D", "COHES"}) {
    SCOPED_TRACE(form);
    std::vector<std::vector<float>> results;
    for (const int threads : {1, 4}) {
      omp_set_num_threads(threads);
      const std::string extra =
          form == "A-D" ? "SED_TRAN_FORMULATION A-D\n"
                        : "SED_TRAN_FORMULATION COHES\nCOHESIVE_E 0.01\nCOHESIVE_TCRIT_EROSION 0.05\n"
                          "COHESIVE_TCRIT_DEPOSITION 0.02\nCOHESIVE_WS_MAX 1e-4\nCOHESIVE_CONC_MAX 1\n";
      start_uniform(8, 3, 10.0f, 1.0f, cards + extra, strings);
      for (int i = 1; i <= g_geo.ncells; ++i) {
        if (form == "A-D") g_exp.sedcell(i).conc = 1.0e-4f * static_cast<float>(i % 5);
        else g_exp.cohcell(i).conc = 1.0e-4f * static_cast<float>(i % 5);
      }
      steps(200);
      std::vector<float> r;
      for (int i = 1; i <= g_geo.ncells; ++i) {
        r.push_back(form == "A-D" ? g_exp.sedcell(i).conc : g_exp.cohcell(i).conc);
        r.push_back(g_geo.zb(i));
        r.push_back(g_flow.eta(i));
      }
      results.push_back(r);
    }
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], results[1]);
    // Something moved: the bed changed somewhere.
    bool moved = false;
    for (size_t k = 1; k < results[0].size(); k += 3) moved = moved || results[0][k] != -1.0f;
    EXPECT_TRUE(moved);
  }
}

// A channel of 6 x 2 cells of 10 m, 2 m deep: 4 m3/s enter through the west column, the level is
// held on the east column; sediment output at the end of the run.
struct Channel {
  std::string cards(const std::string& sed) const {
    return "GRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n"
           "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 0.2 hrs\nRAMP_DURATION 0.02 hrs\n"
           "TIME_LIST_1 1 0.2 0.2 0.2\nSED_OUT_TIMES_LIST 1\nCALC_SEDIMENT_TRANSPORT ON\n"
           "CONSTANT_GRAIN_SIZE 0.2 mm\nSED_TRAN_CALC_INTERVAL 10\nMORPH_UPDATE_INTERVAL 60\n" + sed +
           "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE 4 m^3/s\n  FLUX_END\n"
           "BOUNDARY_END\nBOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
           "  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n";
  }
  tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& sed) const {
    dir.write("chan_grid.cart", tqrtest::cart_grid_text(6, 2, 10.0f, 2.0f));
    dir.write("chan.bid", "2\n2\n1 7\n2\n6 12\n");
    dir.write("inflow.txt", "time  west\n0 1000\n10 1000\n");
    dir.write("chan.tqcards", cards(sed));
    return tqrtest::run_tqr2d(dir.str(), {"chan.tqcards", "--non-interactive"});
  }
};

// A dataset of the sediment output at the end of the run: its own file, or the one solution file.
std::vector<float> dataset(const fs::path& folder, const std::string& name) {
  const fs::path file = fs::exists(folder / "chan_sed.h5") ? folder / "chan_sed.h5" : folder / "chan_sol.h5";
  const tqrtest::Dataset d = tqrtest::read_dataset(file, "Simulation/" + name);
  EXPECT_EQ(d.status, 0) << name;
  return d.first_step;
}

TEST(SuspendedProgram, CohesiveCardsRunTheCohesiveStepAndWriteItsConcentration) {
  const std::string constants =
      "COHESIVE_TCRIT_EROSION 5\nCOHESIVE_TCRIT_DEPOSITION 0.001\nCOHESIVE_WS_MAX 1e-4\n"
      "COHESIVE_CONC_MAX 1\nCOHESIVE_WSE_BC 0\nCOHES_FLOW_BC_INPUT inflow.txt\n";
  for (const std::string card : {"SED_TRAN_FORMULATION COHES\nCOHESIVE_E 0.001\n", "COHESIVE_E 0.001\n"}) {
    SCOPED_TRACE(card);
    tqrtest::TempDir dir;
    const tqrtest::RunResult r = Channel{}.run(dir, card + constants);
    ASSERT_EQ(r.status, 0) << r.out;
    // The critical-stress lines: largest and smallest erosion, then deposition stress.
    const std::vector<std::string> lines = tqrtest::split_lines(r.out);
    const int k = tqrtest::line_with_numbers(lines, {5.0, 5.0});
    ASSERT_GE(k, 0) << r.out;
    EXPECT_EQ(tqrtest::line_with_numbers({lines.at(static_cast<size_t>(k + 1))}, {0.001, 0.001}), 0) << r.out;
    // The inflow of 1000 mg/l (1 kg/m3) carried into the channel; the level cells hold 0.
    const std::vector<float> c = dataset(dir.path(), "Concentration");
    ASSERT_EQ(c.size(), 12u);
    for (const int i : {0, 6}) {
      EXPECT_GT(c[static_cast<size_t>(i)], 0.3f) << i;
      EXPECT_LE(c[static_cast<size_t>(i)], 1.0001f) << i;
    }
    EXPECT_GT(c[0], c[3]);
    EXPECT_EQ(c[5], 0.0f);
    EXPECT_EQ(c[11], 0.0f);
  }
}

TEST(SuspendedProgram, AdvectionDiffusionRunWritesConcentrationAndSuspendedFraction) {
  tqrtest::TempDir dir;
  const tqrtest::RunResult r = Channel{}.run(dir, "SED_TRAN_FORMULATION A-D\nFRACTION_SUSPENDED_OUTPUT ON\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<float> c = dataset(dir.path(), "Concentration");
  const std::vector<float> rs = dataset(dir.path(), "Fraction_Suspended");
  ASSERT_EQ(c.size(), 12u);
  ASSERT_EQ(rs.size(), 12u);
  // Flow of about 0.1 m/s picks up little but some sediment: all concentrations positive and
  // small; the suspended share of the load lies in [0, 1].
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_GE(c[i], 0.0f) << i;
    EXPECT_LT(c[i], 1.0f) << i;
    EXPECT_GE(rs[i], 0.0f) << i;
    EXPECT_LE(rs[i], 1.0f) << i;
  }
}

}  // namespace
