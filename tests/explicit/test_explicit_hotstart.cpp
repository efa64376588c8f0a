// Explicit runs of the real program started from an initial-condition file (Stoker's and Ritter's
// dam breaks against their analytic answers) and restarted from their own hot-start files (the
// restarted run ends with the bits of the uninterrupted one).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "explicit/explicit_fixture.h"
#include "geospatial/tel_test_util.h"
#include "hotstart/hot_files.h"
#include "io/voqa_datasets.h"
#include "output/dataset_reader.h"
#include "output/dataset_writers.h"

namespace fs = std::filesystem;

namespace {

struct ExpHotStart : tqrtest::ExplicitCaseTest {};

// Values of the first output time of dataset `name` in the case's own file or its solution file.
std::vector<float> first_record(const fs::path& folder, const std::string& file, const std::string& name,
                               int ncomp = 1) {
  const fs::path own = folder / file;
  const tqrtest::Dataset d = tqrtest::read_dataset(fs::exists(own) ? own : folder / "case_sol.h5",
                                                   "Simulation/" + name, ncomp);
  EXPECT_EQ(d.status, 0) << own << " " << name;
  return d.first_step;
}

// The first record of a dataset in the uninterrupted and the continued run: the same bits.
void expect_same_first_record(const fs::path& root, const std::string& file, const std::string& name, int ncomp = 1) {
  SCOPED_TRACE(name);
  const std::vector<float> x = first_record(root / "whole", file, name, ncomp);
  const std::vector<float> y = first_record(root / "continued", file, name, ncomp);
  ASSERT_EQ(x.size(), y.size());
  ASSERT_FALSE(x.empty());
  size_t differ = 0;
  for (size_t i = 0; i < x.size(); ++i)
    if (std::memcmp(&x[i], &y[i], sizeof(float)) != 0) ++differ;
  EXPECT_EQ(differ, 0u);
}

// Dam breaks in a closed flat channel 200 m long, 3 cells of 0.5 m wide, bed 1 m below the datum,
// dam at 100 m: the level 0 upstream and, downstream, 0.1 m of water (Stoker) or a dry bed
// (Ritter), given by an initial-condition file. 500 steps of 0.02 s.
TEST_F(ExpHotStart, DamBreaksStartFromTheInitialConditionFile) {
  const std::string flow = "HYDRO_TIMESTEP 0.02 sec\nSIMULATION_DURATION 10 sec\nBOTTOM_FRICTION_COEF_CONSTANT 0\n"
                           "USE_WALL_FRICTION OFF\n";
  for (const bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "Ritter" : "Stoker");
    // The grid in-process, to write the initial condition on it.
    start_columns(std::vector<float>(400, 0.5f), 3, std::vector<float>(400, 1.0f), flow, {}, 0.5f);
    tqr::Array1<float> eta(tqr::g_geo.ncellsD, 0.0f);
    for (int i = 1; i <= tqr::g_geo.ncells; ++i) eta(i) = tqr::g_geo.x(i) < 100.0f ? 0.0f : dry ? -1.0f : -0.9f;
    fs::remove("ic.h5");
    tqr::WRITESCALH5("ic.h5", "Datasets/", "Water_Elevation", eta, "m", 0.0f, 1, tqr::DatasetLayout::grid);
    // The in-process start's diagnostics have no banner: the program would keep them as a file
    // it did not write.
    fs::remove(dir.path() / "TQR_DIAG.txt");

    const tqrtest::RunResult r = tqrtest::run_case(
        dir, "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n" + flow +
                 "INITIAL_CONDITION_FILE \"ic.h5\"\nTIME_LIST_1 1 10 10 10 sec\nWSE_OUT_TIMES_LIST 1\n"
                 "END_PARAMETERS\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("starts from a water level of 0"), std::string::npos) << r.out;
    const std::vector<float> level = first_record(dir.path(), "case_wse.h5", "Water_Elevation");
    ASSERT_EQ(level.size(), 1200u);
    // The middle row: cell centres at 0.25 + 0.5 k m; dry cells show -999.
    std::vector<std::pair<double, double>> p;  // distance from the dam, depth
    for (int k = 0; k < 400; ++k) {
      const float l = level[static_cast<size_t>(400 + k)];
      p.push_back({0.25 + 0.5 * k - 100.0, l < -900.0f ? 0.0 : l + 1.0});
    }
    if (!dry) {
      // Intermediate depth between the rarefaction tail (+3.50 m) and the bore (+31.05 m).
      double sum = 0.0;
      int n = 0;
      for (const auto& [x, h] : p)
        if (x > 8.0 && x < 26.0) sum += h, ++n;
      const double hm = sum / n;
      EXPECT_NEAR(hm / 0.3962, 1.0, 0.03) << "h_m " << hm;
      double bore = 0.0;
      for (const auto& [x, h] : p)
        if (h > 0.5 * (0.3962 + 0.1)) bore = x;
      EXPECT_NEAR(bore, 31.05, 2.0);
      for (const auto& [x, h] : p) {
        if (x < -36.0) { EXPECT_NEAR(h, 1.0, 5e-3) << x; }
      }
      std::cout << "Stoker from an initial condition: h_m " << hm << " (0.3962), bore at " << bore << " m (31.05)\n";
    } else {
      // Depth at the dam 4/9 h0; the front against 2 c0 t = 62.64 m.
      double hdam = 0.0;
      for (const auto& [x, h] : p)
        if (std::fabs(x) < 0.5) hdam += 0.5 * h;
      EXPECT_NEAR(hdam / (4.0 / 9.0), 1.0, 0.02) << "depth at the dam " << hdam;
      double front = -1e9;
      for (const auto& [x, h] : p)
        if (h > 0.1) front = std::max(front, x);
      const double c0 = std::sqrt(9.81), want = (2.0 * c0 - std::sqrt(9.0 * 9.81 * 0.1)) * 10.0;
      EXPECT_NEAR(front, want, 3.0) << "front " << front;
      // Upstream of the rarefaction head the water has not moved.
      for (const auto& [x, h] : p) {
        if (x < -33.0) { EXPECT_NEAR(h, 1.0, 5e-3) << x; }
      }
      double edge = -1e9;
      for (const auto& [x, h] : p)
        if (h > 0.01) edge = std::max(edge, x);
      std::cout << "Ritter from an initial condition: depth at the dam " << hdam << " (0.4444), 0.1 m depth at "
                << front << " m (" << want << "), water's edge (1 cm) at " << edge << " m (front 62.64)\n";
    }
    TearDown();
    SetUp();
  }
}

// A start from an initial condition with velocities gives every face between two active cells
// deeper than the drying depth the mean velocity times the mean depth, and every other face none,
// on either layout: the Cartesian one holds each cell's west and south faces by its number, the
// telescoping one lists its faces. A 6 x 3 basin of 10 m cells, 1 m deep, one cell dry; the level
// and both velocity components differ from cell to cell.
TEST_F(ExpHotStart, InitialVelocitiesGiveEachOpenFaceItsDischargeOnEitherLayout) {
  const std::string flow = "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\n";
  for (const bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "telescoping" : "Cartesian");
    auto start = [&](const std::string& cards) {
      if (tel)
        start_tel(tqrtest::uniform_tel(6, 3, 10.0f), flow + cards);
      else
        start_columns(std::vector<float>(6, 10.0f), 3, std::vector<float>(6, 1.0f), flow + cards, {}, 10.0f);
    };
    start("");
    const tqr::GEO_DEF& g = tqr::g_geo;
    tqr::Array1<float> eta(g.ncellsD, 0.0f), u(g.ncellsD, 0.0f), v(g.ncellsD, 0.0f);
    for (int i = 1; i <= g.ncells; ++i) {
      eta(i) = i == 8 ? -1.0f : 0.01f * static_cast<float>(i % 5);  // cell 8 dry
      u(i) = 0.1f + 0.03f * static_cast<float>(i);
      v(i) = -0.2f + 0.02f * static_cast<float>(i % 4);
    }
    fs::remove("ic.h5");
    tqr::WRITESCALH5("ic.h5", "Datasets/", "Water_Elevation", eta, "m", 0.0f, 1, tqr::DatasetLayout::grid);
    tqr::WRITEVECH5("ic.h5", "Datasets/", "Current_Velocity", u, v, "m/s", 0.0f, 1, tqr::DatasetLayout::grid);
    fs::remove(dir.path() / "TQR_DIAG.txt");
    TearDown();
    SetUp();
    start("INITIAL_CONDITION_FILE \"ic.h5\" \"Datasets/\"\n");

    const tqr::EXP_DEF& e = tqr::g_exp;
    const tqr::FLOW_DEF& f = tqr::g_flow;
    const int n = g.ncells;
    auto depth = [&](int c) { return f.eta(c) - g.zb(c); };
    auto want = [&](int a, int b, const tqr::Array1<float>& vel) {
      const bool open = a >= 1 && a <= n && b >= 1 && b <= n && depth(a) > e.hdryexp && depth(b) > e.hdryexp;
      return open ? 0.5f * (vel(a) + vel(b)) * 0.5f * (depth(a) + depth(b)) : 0.0f;
    };
    int moving = 0, checked = 0;
    auto expect = [&](float got, float expected, const char* what, int k) {
      EXPECT_EQ(got, expected) << what << " " << k;
      ++checked;
      moving += expected != 0.0f;
    };
    if (tel) {
      for (int k = 1; k <= e.nfacesx; ++k)
        if (e.facebndx(k) == 0 && e.facestrx(k) == 0)
          expect(e.qfx(k), want(e.facecellx(1, k), e.facecellx(2, k), f.u), "x face", k);
      for (int k = 1; k <= e.nfacesy; ++k)
        if (e.facebndy(k) == 0 && e.facestry(k) == 0)
          expect(e.qfy(k), want(e.facecelly(1, k), e.facecelly(2, k), f.v), "y face", k);
    } else {
      for (int i = 1; i <= n; ++i) {
        if (e.activity(i, 1) & 1) expect(e.qx(i), want(g.cell2cell(4, i), i, f.u), "west face of", i);
        if (e.activity(i, 2) & 1) expect(e.qy(i), want(g.cell2cell(3, i), i, f.v), "south face of", i);
      }
    }
    // 15 x faces and 12 y faces between the 18 cells; the dry cell's four faces carry nothing.
    EXPECT_EQ(checked, 27);
    EXPECT_EQ(moving, 23);
    TearDown();
    SetUp();
  }
}

// A channel 100 m long, 3 cells of 2.5 m wide, 2 m deep: river water (salinity 0) enters through the
// west end, the level is held at the east end over sea water (30 ppt); sand moves on a bed that
// changes, a culvert joins two cells. Outputs at the end of the run.
std::string channel_cards(const std::string& threads, const std::string& extra) {
  return "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n"
         "HYDRO_TIMESTEP 0.2 sec\nSIMULATION_DURATION 0.1 hrs\nRAMP_DURATION 0.02 hrs\nNUM_THREADS " + threads + "\n"
         "BOTTOM_ROUGHNESS_METHOD COEFFICIENT\nBOTTOM_FRICTION_COEF_CONSTANT 0.0025\n"
         "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\nSALINITY_CALC_INTERVAL 5\n"
         "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nCONSTANT_GRAIN_SIZE 0.2 mm\n"
         "ADAPTATION_LENGTH_TOTAL 10 m\nSED_TRAN_CALC_INTERVAL 2\nMORPH_ACCEL_FACTOR 10\n"
         "STRUCT_CUL 1 45 52\nSTRUCT_CUL_INVERT -1.5\n"
         "TIME_LIST_1 1 0.1 0.1 0.1 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nSALT_OUT_TIMES_LIST 1\n"
         "SED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nMORPH_OUTPUT ON\n" +
         extra + tqrtest::flux_block(1, "4") + tqrtest::wse_block(2) + "END_PARAMETERS\n";
}

void write_channel(const tqrtest::TempDir& dir, const std::string& sub, bool tel) {
  fs::create_directories(dir.path() / sub);
  if (tel) {
    // The same cells on a telescoping grid (which the run takes when case.tel exists).
    std::vector<teltest::TelRec> recs = teltest::uniform_recs(40, 3, 2.5f, 2.5f);
    for (teltest::TelRec& r : recs) r.depth = 2.0f;
    dir.write(sub + "/case.tel", teltest::tel_text(recs));
  }
  dir.write(sub + "/case_grid.cart",
            tqrtest::cart_grid_text(std::vector<float>(40, 2.5f), std::vector<float>(3, 2.5f),
                                    std::vector<float>(120, 2.0f)));
  dir.write(sub + "/b.bid", tqrtest::bid_text({{1, 41, 81}, {40, 80, 120}}));
  dir.write(sub + "/b_sal_1.xys", "XYS 1 2 \"s\"\n0 0\n1000 0\n");
  dir.write(sub + "/b_sal_2.xys", "XYS 1 2 \"s\"\n0 30\n1000 30\n");
}

tqrtest::RunResult run_in(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/case.tqcards", cards);
  return tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
}

std::string tail(const std::string& s) { return s.substr(s.size() > 4000 ? s.size() - 4000 : 0); }

// A run that writes a hot-start file half way and one continued from that file end with the same
// bits in every output (levels, velocities, salinity, concentration, bed), on one and on four
// threads, on the Cartesian and the telescoping grid; the recurring files alternate.
TEST(ExplicitRestart, ContinuedRunEqualsTheUninterruptedRun) {
  for (const bool tel : {false, true})
  for (const std::string threads : {"1", "4"}) {
    SCOPED_TRACE(threads + " threads" + (tel ? ", telescoping" : ""));
    tqrtest::TempDir dir;
    write_channel(dir, "whole", tel);
    write_channel(dir, "continued", tel);
    const tqrtest::RunResult a =
        run_in(dir, "whole", channel_cards(threads, "HOT_START_TIME 0.05 hrs\nAUTO_HOT_START_INTERVAL 0.03 hrs\n"));
    ASSERT_EQ(a.status, 0) << tail(a.out);
    EXPECT_NE(a.out.find("Writing Single Hotstart File at:"), std::string::npos) << tail(a.out);
    EXPECT_NE(a.out.find("Writing AutoHotStart_1 File at:"), std::string::npos) << tail(a.out);
    EXPECT_NE(a.out.find("Writing AutoHotStart_2 File at:"), std::string::npos) << tail(a.out);
    EXPECT_EQ(a.out.find("writes no hot-start files"), std::string::npos);
    ASSERT_TRUE(fs::exists(dir.path() / "whole" / "SingleHotStart.h5"));
    fs::copy_file(dir.path() / "whole" / "SingleHotStart.h5", dir.path() / "continued" / "start.h5");
    const tqrtest::RunResult b =
        run_in(dir, "continued", channel_cards(threads, "HOT_START_SIMULATION \"start.h5\" \"Datasets/\"\n"));
    ASSERT_EQ(b.status, 0) << tail(b.out);
    EXPECT_NE(b.out.find("Read explicit state"), std::string::npos) << tail(b.out);
    for (const auto& [file, name, ncomp] : std::vector<std::tuple<std::string, std::string, int>>{
             {"case_wse.h5", "Water_Elevation", 1}, {"case_vel.h5", "Current_Velocity", 2},
             {"case_sal.h5", "Salinity", 1}, {"case_sed.h5", "Concentration", 1}, {"case_morph.h5", "Depth", 1}}) {
      expect_same_first_record(dir.path(), file, name, ncomp);
    }
  }
}

// A restart inside a statistics window (0.05 h of a 0.1 h window of flow, sediment and salinity
// statistics, sampled every step): the continued run takes up the window's first part from the
// hot-start file. The first part closed its cut-short window at its own end: that record gives way
// to the continued run's, so the statistics file ends as the uninterrupted run's, bit for bit. On
// the telescoping grid the balance check (every 30 s) goes on with its accumulators: its logs end
// as the uninterrupted run's, line for line.
TEST(ExplicitRestart, RestartInsideAStatisticsWindowKeepsItsFirstPart) {
  for (const bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "telescoping" : "Cartesian");
    tqrtest::TempDir dir;
    write_channel(dir, "whole", tel);
    write_channel(dir, "continued", tel);
    const std::string stat = "GLOBAL_STATISTICS 0 0.1 0 hrs\nBalanceCheck 30\n";
    const tqrtest::RunResult a = run_in(dir, "whole", channel_cards("1", stat));
    ASSERT_EQ(a.status, 0) << tail(a.out);
    std::string first = channel_cards("1", stat + "HOT_START_TIME 0.05 hrs\n");
    first.replace(first.find("SIMULATION_DURATION 0.1 hrs"), 27, "SIMULATION_DURATION 0.05 hrs");
    const tqrtest::RunResult b1 = run_in(dir, "continued", first);
    ASSERT_EQ(b1.status, 0) << tail(b1.out);
    const tqrtest::RunResult b2 =
        run_in(dir, "continued", channel_cards("1", stat + "HOT_START_SIMULATION \"SingleHotStart.h5\" \"Datasets/\"\n"));
    ASSERT_EQ(b2.status, 0) << tail(b2.out);
    EXPECT_NE(b2.out.find("Read explicit state"), std::string::npos) << tail(b2.out);
    const fs::path sa = dir.path() / "whole" / "case_stat.h5", sb = dir.path() / "continued" / "case_stat.h5";
    hottest::expect_same_file(sa, sb, 10);
    // Every step of the window sampled: a cell that stays wet has a hydroperiod of 1.
    const hottest::FileData d = hottest::read_all(sb);
    const auto hyd = d.find("Simulation/Hydroperiod");
    ASSERT_NE(hyd, d.end());
    ASSERT_EQ(hyd->second.times.size(), 1u);
    EXPECT_NEAR(hyd->second.times[0], 0.1, 1e-6);
    ASSERT_FALSE(hyd->second.values.empty());
    EXPECT_FLOAT_EQ(hyd->second.values.front(), 1.0f);
    if (!tel) continue;
    for (const char* log : {"Check_MassBalance.csv", "Check_MomentumBalance.csv", "Check_SalinityBalance.csv"}) {
      const std::vector<std::string> x = tqrtest::read_lines(dir.path() / "whole" / log);
      EXPECT_EQ(x.size(), 14u) << log;  // the header, the start and every 30 s to 0.1 h
      EXPECT_EQ(tqrtest::read_lines(dir.path() / "continued" / log), x) << log;
    }
  }
}

// With ASCII output an explicit run writes its hot-start file in the model-data form, names it in
// the start-up summary and writes no ASCII hot-start set; a run continued from it ends with the
// uninterrupted run's levels.
TEST(ExplicitRestart, AsciiOutputRunWritesAndNamesModelDataHotStartFiles) {
  tqrtest::TempDir dir;
  write_channel(dir, "whole", false);
  write_channel(dir, "continued", false);
  const std::string ascii = "OUTPUT_FILE_TYPE ASCII\n";
  const tqrtest::RunResult a = run_in(dir, "whole", channel_cards("1", ascii + "HOT_START_TIME 0.05 hrs\n"));
  ASSERT_EQ(a.status, 0) << tail(a.out);
  EXPECT_NE(a.out.find(tqrtest::summary_value_line("  File:", "SingleHotStart.h5")), std::string::npos) << a.out;
  EXPECT_EQ(a.out.find(".sup ASCII_HotStart"), std::string::npos) << a.out;
  EXPECT_FALSE(fs::exists(dir.path() / "whole" / "ASCII_HotStart"));
  EXPECT_FALSE(fs::exists(dir.path() / "whole" / "SingleHotStart.sup"));
  ASSERT_TRUE(fs::exists(dir.path() / "whole" / "SingleHotStart.h5"));
  fs::copy_file(dir.path() / "whole" / "SingleHotStart.h5", dir.path() / "continued" / "start.h5");
  const tqrtest::RunResult b =
      run_in(dir, "continued", channel_cards("1", ascii + "HOT_START_SIMULATION \"start.h5\" \"Datasets/\"\n"));
  ASSERT_EQ(b.status, 0) << tail(b.out);
  EXPECT_NE(b.out.find("Read explicit state"), std::string::npos) << tail(b.out);
  const std::string x = tqrtest::read_file(dir.path() / "whole" / "ASCII_Solutions" / "case_eta.dat");
  const std::string y = tqrtest::read_file(dir.path() / "continued" / "ASCII_Solutions" / "case_eta.dat");
  ASSERT_NE(x.find("TS 0"), std::string::npos);
  EXPECT_EQ(y.substr(y.find("TS 0")), x.substr(x.find("TS 0")));
}

// Cohesive sediment fed through the flux string from an inflow file whose concentration changes
// every 0.02 h: a run continued from the hot-start file written at 0.05 h reads the file on from
// the records about its start and ends with the uninterrupted run's concentrations and bed.
TEST(ExplicitRestart, CohesiveInflowFromAFileContinuesAsTheUninterruptedRun) {
  tqrtest::TempDir dir;
  const std::string inflow = "time mg/l\n0 50\n0.02 400\n0.04 100\n0.06 600\n0.08 200\n0.1 300\n";
  for (const char* sub : {"whole", "continued"}) {
    write_channel(dir, sub, false);
    dir.write(std::string(sub) + "/inflow.txt", inflow);
  }
  const std::string cohesive =
      "SED_TRAN_FORMULATION COHES\nCOHESIVE_E 0.002\nCOHESIVE_TCRIT_EROSION 0.5\nCOHESIVE_TCRIT_DEPOSITION 0.1\n"
      "COHESIVE_WS_MAX 0.001\nCOHESIVE_CONC_MAX 5e-5\nCOHESIVE_CONC_PEAK 1e-4\nCOHESIVE_WSE_BC 3e-5\n"
      "COHES_FLOW_BC_INPUT inflow.txt\n";
  const tqrtest::RunResult a = run_in(dir, "whole", channel_cards("1", cohesive + "HOT_START_TIME 0.05 hrs\n"));
  ASSERT_EQ(a.status, 0) << tail(a.out);
  fs::copy_file(dir.path() / "whole" / "SingleHotStart.h5", dir.path() / "continued" / "start.h5");
  const tqrtest::RunResult b =
      run_in(dir, "continued", channel_cards("1", cohesive + "HOT_START_SIMULATION \"start.h5\" \"Datasets/\"\n"));
  ASSERT_EQ(b.status, 0) << tail(b.out);
  EXPECT_NE(b.out.find("Read explicit state"), std::string::npos) << tail(b.out);
  for (const auto& [file, name] : std::vector<std::pair<std::string, std::string>>{
           {"case_wse.h5", "Water_Elevation"}, {"case_sed.h5", "Concentration"}, {"case_morph.h5", "Depth"}}) {
    expect_same_first_record(dir.path(), file, name);
  }
  // The inflow reached the channel: concentrations above the start's 0 at the west end.
  const std::vector<float> c = first_record(dir.path() / "whole", "case_sed.h5", "Concentration");
  ASSERT_GE(c.size(), 2u);
  EXPECT_GT(c[1], 0.0f);
}

}  // namespace
