// A restarted sediment run continues the run it was started from. Clear water enters a straight
// channel over a bed of three size classes in five layers and scours it near the inflow (bed
// change on). Run A goes 2 h in one go; B1 goes 1 h writing a hot-start file and B2 restarts from
// it to 2 h, in model-data and in ASCII hot-start form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hotstart/hot_files.h"
#include "modeldata/voqa_calls.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

// The channel: nx by 3 cells of 2.5 m, 2 m deep at the outflow, the bed falling at the slope of
// uniform flow at 1 m/s with friction coefficient 0.0025. The discharge enters through the west
// edge; the level is held at 0 on the east edge.
constexpr int kNx = 60;
constexpr float kDx = 2.5f, kH0 = 2.0f, kSlope = 1.274e-4f;

void write_channel(const tqrtest::TempDir& dir, const std::string& sub) {
  std::vector<float> wx(kNx, kDx), wy(3, kDx), depth;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < kNx; ++i) depth.push_back(kH0 - kSlope * (kNx - i - 0.5f) * kDx);
  dir.write(sub + "/chan_grid.cart", tqrtest::cart_grid_text(wx, wy, depth));
  std::string w, e;
  for (int j = 0; j < 3; ++j) {
    w += std::to_string(j * kNx + 1) + " ";
    e += std::to_string(j * kNx + kNx) + " ";
  }
  dir.write(sub + "/chan.bid", "2\n3\n" + w + "\n3\n" + e + "\n");
}

// Three classes in five layers (or one class of 0.25 mm); outputs of every group every 0.25 h.
std::string channel_cards(const std::string& extra, bool three = true) {
  const float Q = 1.0f * kH0 * 3.0f * kDx;
  return "TQR_VERSION 3.8\nGRID_FILE \"chan_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n"
         "HYDRO_TIMESTEP 20 sec\nRAMP_DURATION 0.1 hrs\n"
         "BOTTOM_ROUGHNESS_METHOD COEFFICIENT\nBOTTOM_FRICTION_COEF_CONSTANT 0.0025\nUSE_WALL_FRICTION OFF\n"
         "STARTING_DATE_TIME 2024-03-07 06:00:00\nTIME_LIST_1 1 0 2 0.25 hrs\n"
         "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n"
         "BED_OUT_TIMES_LIST 1\nMORPH_OUTPUT ON\nBED_FRAC_OUTPUT ON\nTHICKNESS_OUTPUT ON\n"
         "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 0.7\n"
         "SEDIMENT_INFLOW_BC CLEAR_WATER\nMORPH_ACCEL_FACTOR 3\nADAPTATION_LENGTH_TOTAL 10 m\n" +
         std::string(three ? "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.12 mm\nSEDIMENT_SIZE_CLASS_END\n"
                  "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.25 mm\nSEDIMENT_SIZE_CLASS_END\n"
                  "SEDIMENT_SIZE_CLASS_BEGIN\n  DIAMETER 0.5 mm\nSEDIMENT_SIZE_CLASS_END\n"
                  "BED_LAYER_BEGIN\n  LAYER 1\n  THICKNESS 0.5\n  FRACTIONS 3 0.3 0.4 0.3\nBED_LAYER_END\n"
                : "CONSTANT_GRAIN_SIZE 0.25 mm\n") +
         extra + "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE " + std::to_string(Q) +
         " m^3/s\n  FLUX_END\nBOUNDARY_END\n"
         "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\n"
         "END_PARAMETERS\n";
}

std::string tail(const std::string& s) { return s.substr(s.size() > 4000 ? s.size() - 4000 : 0); }

std::string run_ok(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/chan.tqcards", cards);
  const auto r = tqrtest::run_tqr2d((dir.path() / sub).string(), {"chan.tqcards", "--non-interactive"});
  EXPECT_EQ(r.status, 0) << tail(r.out);
  return r.out;
}

// Every step of one dataset: times and the values of each step (components interleaved).
struct Series {
  std::vector<double> times;
  std::vector<std::vector<float>> steps;
};

Series read_series(const fs::path& file, const std::string& name, int ncomp = 1) {
  Series s;
  VqStatus st = 0;
  VqId f = -1, g = -1;
  VQ_OPEN_FILE(file.string(), true, f, st);
  EXPECT_GE(st, 0) << file;
  if (st < 0) return s;
  VQ_OPEN_GROUP(f, "Simulation/" + name, g, st);
  EXPECT_GE(st, 0) << file << " " << name;
  if (st >= 0) {
    int nt = 0, n = 0;
    VQ_GET_DATASET_NUM_TIMES(g, nt, st);
    VQ_GET_DATASET_NUMVALS(g, n, st);
    s.times.assign(static_cast<size_t>(nt), 0.0);
    if (nt > 0) VQ_GET_DATASET_TIMES(g, nt, s.times.data(), st);
    for (double& t : s.times) t = std::round(t * 1.0e6) / 1.0e6;
    for (int k = 1; k <= nt; ++k) {
      std::vector<float> v(static_cast<size_t>(n * ncomp), 0.0f);
      if (ncomp == 1)
        VQ_READ_SCALAR_VALUES_TIMESTEP(g, k, n, v.data(), st);
      else
        VQ_READ_VECTOR_VALUES_TIMESTEP(g, k, n, ncomp, v.data(), st);
      EXPECT_GE(st, 0) << name << " step " << k;
      s.steps.push_back(std::move(v));
    }
    VQ_CLOSE_GROUP(g, st);
  }
  VQ_CLOSE_FILE(f, st);
  return s;
}

const std::vector<double> kTimes = {0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

struct Quantity {
  const char* file;  // suffix of the output file
  const char* name;
  int ncomp;
};
const Quantity kCompared[] = {{"_wse.h5", "Water_Elevation", 1},
                              {"_vel.h5", "Current_Velocity", 2},
                              {"_sed.h5", "Concentration", 1},
                              {"_morph.h5", "Morphology_Change", 1}};

// B2's files hold every output time once, B1's first part unchanged; from 1.25 h on each compared
// quantity equals run A's within 1 % of A's range over the run.
void expect_continuation(const fs::path& a, const fs::path& b, const std::vector<Series>& b1) {
  for (size_t q = 0; q < std::size(kCompared); ++q) {
    const Quantity& Q = kCompared[q];
    const Series sa = read_series(a / (std::string("chan") + Q.file), Q.name, Q.ncomp);
    const Series sb = read_series(b / (std::string("chan") + Q.file), Q.name, Q.ncomp);
    ASSERT_EQ(sa.times, kTimes) << Q.name;
    ASSERT_EQ(sb.times, kTimes) << Q.name;
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(sb.steps[k], b1[q].steps[k]) << Q.name << " step " << k;
    float lo = 1e30f, hi = -1e30f;
    for (const auto& step : sa.steps)
      for (float v : step) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    ASSERT_GT(hi - lo, 1.0e-4f) << Q.name << " does not change over the run";
    for (size_t k = 5; k < kTimes.size(); ++k) {
      float worst = 0.0f;
      for (size_t i = 0; i < sa.steps[k].size(); ++i)
        worst = std::max(worst, std::fabs(sb.steps[k][i] - sa.steps[k][i]));
      EXPECT_LE(worst, 0.01f * (hi - lo)) << Q.name << " at " << kTimes[k] << " h";
    }
  }
  // The sediment, morphology and bed-composition files continue without repeated times.
  for (const auto& [file, name] : {std::pair{"_sed.h5", "Capacity"}, std::pair{"_morph.h5", "Depth"},
                                   std::pair{"_bedcomp.h5", "D50"}, std::pair{"_bedcomp.h5", "Fraction_01 (1)"}})
    EXPECT_EQ(read_series(b / (std::string("chan") + file), name).times, kTimes) << file << " " << name;
}

struct Form {
  const char* name;
  std::string extra;    // output form cards of all three runs
  std::string hotcard;  // B2's initial-condition card
  std::vector<std::string> read_lines;  // B2's console lines of the sediment state, in order
};

void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }

class SedimentRestart : public testing::TestWithParam<Form> {};

TEST_P(SedimentRestart, RestartedRunContinuesTheScourAndTheSorting) {
  const Form& form = GetParam();
  tqrtest::TempDir dir;
  write_channel(dir, "a");
  write_channel(dir, "b");
  run_ok(dir, "a", channel_cards(form.extra + "SIMULATION_DURATION 2 hrs\n"));
  run_ok(dir, "b", channel_cards(form.extra + "SIMULATION_DURATION 1 hrs\nHOT_START_TIME 1 hrs\n"));
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  std::vector<Series> b1;
  for (const Quantity& q : kCompared) b1.push_back(read_series(b / (std::string("chan") + q.file), q.name, q.ncomp));
  const std::string out = run_ok(dir, "b", channel_cards(form.extra + form.hotcard + "SIMULATION_DURATION 2 hrs\n"));
  EXPECT_TRUE(tqrtest::contains_in_order(out, form.read_lines)) << tail(out);
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << tail(out);

  // The bed scours near the inflow and the composition of its mixing layer changes there.
  const Series dz = read_series(a / "chan_morph.h5", "Morphology_Change");
  const Series f1 = read_series(a / "chan_bedcomp.h5", "Fraction_01 (1)");
  ASSERT_EQ(dz.steps.size(), kTimes.size());
  ASSERT_EQ(f1.steps.size(), kTimes.size());
  const size_t inflow = kNx + 1;  // middle row, second cell
  EXPECT_LT(dz.steps.back()[inflow], -1.0e-3f);
  EXPECT_GT(std::fabs(f1.steps.back()[inflow] - f1.steps.front()[inflow]), 0.02f);
  expect_continuation(a, b, b1);
}

INSTANTIATE_TEST_SUITE_P(
    HotStart, SedimentRestart,
    testing::Values(
        Form{"ModelData", "", "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n",
             {" Read initial water depths: Datasets/Depth\n", " Read bed layer thickness: Datasets/Thickness (1)\n",
              " Read bed layer thickness: Datasets/Thickness (5)\n",
              " Read bed composition: Datasets/Fraction_01 (1)\n", " Read bed composition: Datasets/Fraction_03 (5)\n",
              " Read sediment concentration: Datasets/Concentration_01\n",
              " Read sediment concentration: Datasets/Concentration_03\n"}},
        Form{"Ascii", "OUTPUT_FILE_TYPE BOTH\n", "HOT_START_SIMULATION \"ASCII_HotStart/SingleHotStart.sup\"\n",
             {"   Read Initial Water Depths:           ASCII_HotStart/SingleHotStart_1/SingleHotStart_depth.dat\n",
              "   Read Initial Sediment Concentration: ASCII_HotStart/SingleHotStart_1/SingleHotStart_conc_01.dat\n",
              "   Read Initial Layer Thicknesses:      ASCII_HotStart/SingleHotStart_1/SingleHotStart_thick (1).dat\n",
              "   Read Initial Bed Composition:        ASCII_HotStart/SingleHotStart_1/SingleHotStart_frac_03 (5).dat\n"}}),
    [](const testing::TestParamInfo<Form>& i) { return std::string(i.param.name); });

// The lines of a console output that hold one of the keys, in order.
std::vector<std::string> lines_with(const std::string& out, const std::vector<std::string>& prefixes) {
  std::vector<std::string> r;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    for (const std::string& p : prefixes)
      if (line.find(p) != std::string::npos) {
        r.push_back(line);
        break;
      }
  return r;
}

struct Exact {
  const char* name;
  int threads;
  bool three;  // three classes in five layers, else one class
  const char* scheme = "";  // extra cards of the time scheme
};

void PrintTo(const Exact& e, std::ostream* os) { *os << e.name; }

class TransportRestart : public testing::TestWithParam<Exact> {};

// The scouring channel with salinity on (a gradient along the channel at the start, river water
// at the inflow, sea water at the outflow): the continued run equals the uninterrupted one bit for bit in every output file,
// and its console repeats the uninterrupted run's step lines and sediment balance rows.
TEST_P(TransportRestart, RestartedRunEqualsTheContinuousRun) {
  const Exact& e = GetParam();
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  tqrtest::TempDir dir;
  for (const char* sub : {"a", "b"}) {
    write_channel(dir, sub);
    std::string sal = std::to_string(3 * kNx) + " 1 salinity\n";
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < kNx; ++i) sal += std::to_string(25.0f + 10.0f * i / kNx) + "\n";
    dir.write(std::string(sub) + "/sal0.txt", sal);
    // The salinity the strings impose (the inflow's and the sea's).
    dir.write(std::string(sub) + "/chan_sal_1.xys", "XYS 2 1 \"river\"\n0 25\n");
    dir.write(std::string(sub) + "/chan_sal_2.xys", "XYS 2 1 \"sea\"\n0 35\n");
  }
  const std::string extra = "NUM_THREADS " + std::to_string(e.threads) +
                            "\nTRANS_OUT_TIMES_LIST 1\nCALC_SALINITY ON\nSALINITY_IC_DATASET sal0.txt\n"
                            "GLOBAL_SEDIMENT_BALANCE ON\n" + e.scheme;
  const std::string oa = run_ok(dir, "a", channel_cards(extra + "SIMULATION_DURATION 2 hrs\n", e.three));
  run_ok(dir, "b", channel_cards(extra + "SIMULATION_DURATION 1 hrs\nHOT_START_TIME 1 hrs\n", e.three));
  const std::string ob = run_ok(dir, "b",
                                channel_cards(extra + "HOT_START_SIMULATION SingleHotStart.h5 Datasets/\n"
                                                      "SIMULATION_DURATION 2 hrs\n",
                                              e.three));
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  int files = 0;
  for (const auto& f : fs::directory_iterator(a)) {
    if (f.path().extension() != ".h5") continue;
    ++files;
    SCOPED_TRACE(f.path().filename().string());
    hottest::expect_same_file(f.path(), b / f.path().filename(), 1);
  }
  EXPECT_GE(files, 5);
  // The salinity changes over the run, so the comparison sees it move.
  {
    const hottest::FileData d = hottest::read_all(a / "chan_trans.h5");
    ASSERT_EQ(d.count("Simulation/Salinity"), 1u);
    const std::vector<float>& v = d.at("Simulation/Salinity").values;
    const size_t n = 3 * kNx;
    ASSERT_GE(v.size(), 2 * n);
    float change = 0.0f;
    for (size_t i = 0; i < n; ++i) change = std::max(change, std::fabs(v[v.size() - n + i] - v[i]));
    EXPECT_GT(change, 1.0e-3f);
  }
  // The continued run's step lines and balance rows are the uninterrupted run's last ones.
  const std::vector<std::string> keys = {"ntime=", " Current   ", " Current_", " Cumulative ", " Cummulative_", " Net   "};
  const std::vector<std::string> la = lines_with(oa, keys), lb = lines_with(ob, keys);
  ASSERT_GE(lb.size(), 4u * 170u);
  ASSERT_GT(la.size(), lb.size());
  EXPECT_EQ(std::vector<std::string>(la.end() - static_cast<long>(lb.size()), la.end()), lb);
}

INSTANTIATE_TEST_SUITE_P(HotStart, TransportRestart,
                         testing::Values(Exact{"OneClass1Thread", 1, false}, Exact{"OneClass4Threads", 4, false},
                                         Exact{"ThreeClasses1Thread", 1, true},
                                         Exact{"ThreeClasses4Threads", 4, true},
                                         Exact{"OneClassThreeLevels", 1, false, "TEMPORAL_SCHEME THREE-LEVEL\n"},
                                         Exact{"ThreeClassesThreeLevels", 1, true, "TEMPORAL_SCHEME THREE-LEVEL\n"}),
                         [](const testing::TestParamInfo<Exact>& i) { return std::string(i.param.name); });

}  // namespace
