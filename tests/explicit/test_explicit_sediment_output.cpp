// Real explicit runs of the sediment paths as a user meets them: the legacy formulations write
// their sediment and morphology output without the sediment model (the summary naming exactly the
// files written), a sediment no heavier than water stops the set-up naming the densities, and a
// sediment interval the currents cross more than a cell in stops the run naming the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "explicit_fixture.h"

namespace fs = std::filesystem;

namespace {

// Channel of nx x 3 cells of 2.5 m, 2 m deep, fed 1 m/s through its west end and held at level 0
// at its east end; a Cartesian grid, or the same cells as a telescoping grid.
struct SmallChannel {
  int nx = 40;
  float dx = 2.5f;
  bool tel = false;
  std::string hours = "0.05", step = "0.25";
  tqrtest::RunResult run(const tqrtest::TempDir& dir, const std::string& extra) const {
    if (tel) {
      std::vector<teltest::TelRec> recs = teltest::uniform_recs(nx, 3, dx, dx);
      for (teltest::TelRec& r : recs) r.depth = 2.0f;
      dir.write("chan.tel", teltest::tel_text(recs));
    } else {
      std::vector<float> d(3u * nx, 2.0f);
      dir.write("chan_grid.cart", tqrtest::cart_grid_text(std::vector<float>(nx, dx), std::vector<float>(3, dx), d));
    }
    std::string w, e;
    for (int j = 0; j < 3; ++j) {
      w += std::to_string(j * nx + 1) + " ";
      e += std::to_string(j * nx + nx) + " ";
    }
    dir.write("chan.bid", "2\n3\n" + w + "\n3\n" + e + "\n");
    const float Q = 1.0f * 2.0f * 3.0f * dx;
    dir.write("chan.tqcards",
              "GRID_FILE \"" + std::string(tel ? "chan.tel" : "chan_grid.cart") + "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n"
              "HYDRO_TIMESTEP " + step + " sec\nSIMULATION_DURATION " + hours + " hrs\nRAMP_DURATION 0.01 hrs\n"
              "BOTTOM_ROUGHNESS_METHOD COEFFICIENT\nBOTTOM_FRICTION_COEF_CONSTANT 0.0025\n"
              "USE_WALL_FRICTION OFF\n" + extra +
              "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE " + std::to_string(Q) +
              " m^3/s\n  FLUX_END\nBOUNDARY_END\nBOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 2\n  WSE_BEGIN\n"
              "    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n");
    return tqrtest::run_tqr2d(dir.str(), {"chan.tqcards", "--non-interactive"});
  }
};

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

// File names the summary's "Global Output" block gives (model-data files and ASCII files).
std::set<std::string> summary_files(const std::string& out, const std::string& ext) {
  std::set<std::string> named;
  const size_t from = out.find(" Global Output\n");
  if (from == std::string::npos) return named;
  for (const std::string& l : tqrtest::split_lines(out.substr(from, out.find("\n\n", from) - from))) {
    size_t p = 0;
    while ((p = l.find(ext, p)) != std::string::npos) {
      const size_t b = l.find_last_of(" /", p);
      named.insert(l.substr(b + 1, p + ext.size() - b - 1));
      p += ext.size();
    }
  }
  return named;
}

std::set<std::string> folder_files(const fs::path& folder, const std::string& ext) {
  std::set<std::string> written;
  if (!fs::exists(folder)) return written;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ext) written.insert(e.path().filename().string());
  return written;
}

// A dataset of a group's own file, or of the one solution file when the groups share it.
std::vector<float> dataset(const fs::path& file, const std::string& name) {
  const fs::path f = fs::exists(file) ? file : file.parent_path() / "chan_sol.h5";
  return tqrtest::h5_floats(f, "/Simulation/" + name + "/Values");
}

const std::string kOutputs =
    "TIME_LIST_1 1 0 0.05 0.05\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nMORPH_OUTPUT ON\n"
    "WSE_OUT_TIMES_LIST 1\n";

}  // namespace

// With CALC_SEDIMENT_TRANSPORT OFF the legacy formulations move the bed and write the sediment
// and morphology groups the user asks for: the total transport (not the cohesive formulation), the
// concentration (A-D and cohesive) and suspended fraction (A-D), never a capacity; the depth and
// the change from the start bed; in HDF5 and ASCII alike, the summary naming exactly the files
// written.
TEST(ExpSedOutput, LegacyFormulationsWriteTheirOutputWithoutTheSedimentModel) {
  struct Case {
    std::string form;
    bool conc, frac, qt;  // datasets written: concentration, suspended fraction, total transport
  } cases[] = {{"WATANABE\nA_COEFFICIENT_WATANABE 0.5", false, false, true},
               {"LUND_VANT", false, false, true},
               {"A-D", true, true, true},
               {"COHES\nCOHESIVE_E 1e-6\nCOHESIVE_TCRIT_EROSION 0.5\nCOHESIVE_TCRIT_DEPOSITION 0.1\n"
                "COHESIVE_WS_MAX 0.001\nCOHESIVE_CONC_MAX 5e-5\nCOHESIVE_CONC_PEAK 1e-4\nCOHESIVE_WSE_BC 3e-5",
                true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    tqrtest::TempDir dir;
    const SmallChannel ch;
    const auto r = ch.run(dir, kOutputs + "OUTPUT_FILE_TYPE BOTH\nFRAC_SUSP_OUTPUT ON\n"
                               "CALC_SEDIMENT_TRANSPORT OFF\nSED_TRAN_FORMULATION " + c.form +
                               "\nCONSTANT_GRAIN_SIZE 0.2 mm\nMORPH_ACCEL_FACTOR 50\nSED_TRAN_CALC_INTERVAL 1\n");
    ASSERT_EQ(r.status, 0) << tail(r.out);
    SCOPED_TRACE(tail(r.out));
    const fs::path sed = dir.path() / "chan_sed.h5", morph = dir.path() / "chan_morph.h5";
    const size_t n = 3u * ch.nx;
    const std::vector<float> qt = dataset(sed, "Total_Sediment_Transport");
    const std::vector<float> conc = dataset(sed, "Concentration");
    const std::vector<float> depth = dataset(morph, "Depth");
    const std::vector<float> change = dataset(morph, "Morphology_Change");
    ASSERT_EQ(depth.size(), 2 * n);  // two times
    ASSERT_EQ(change.size(), 2 * n);
    // At the start nothing has moved; at the end the current has moved the bed, by far less than
    // the depth.
    EXPECT_TRUE(std::all_of(change.begin(), change.begin() + n, [](float v) { return v == 0.0f; }));
    float moved = 0.0f;
    for (size_t i = n; i < 2 * n; ++i) moved = std::max(moved, std::fabs(change[i]));
    EXPECT_GT(moved, 0.0f);
    EXPECT_LT(moved, 0.5f);
    EXPECT_EQ(qt.size(), c.qt ? 2 * 2 * n : 0u);  // two components
    if (c.qt) {
      EXPECT_GT(qt[2 * (n + ch.nx + ch.nx / 2)], 0.0f);  // downstream mid-channel at the end
    }
    EXPECT_EQ(conc.size(), c.conc ? 2 * n : 0u);
    EXPECT_EQ(dataset(sed, "Fraction_Suspended").size(), c.frac ? 2 * n : 0u);
    EXPECT_TRUE(dataset(sed, "Capacity").empty());
    EXPECT_EQ(summary_files(r.out, ".h5"), folder_files(dir.path(), ".h5")) << r.out;
    const std::set<std::string> ascii = folder_files(dir.path() / "ASCII_Solutions", ".dat");
    EXPECT_EQ(summary_files(r.out, ".dat"), ascii) << r.out;
    EXPECT_EQ(ascii.count("chan_Qt.dat"), c.qt ? 1u : 0u);
    EXPECT_EQ(ascii.count("chan_dzb.dat"), 1u);
    EXPECT_EQ(ascii.count("chan_Ct.dat"), c.conc ? 1u : 0u);
  }
}

// Save points of the sediment and morphology groups in such a run: the transport and the bed
// change from the start bed are written; the bed-load formulations hold no concentration, which is
// written as no value.
TEST(ExpSedOutput, LegacySavePointsReadOnlyTheFieldsTheRunHolds) {
  tqrtest::TempDir dir;
  const SmallChannel ch;
  const auto r = ch.run(dir, "CALC_SEDIMENT_TRANSPORT OFF\nSED_TRAN_FORMULATION LUND_VANT\n"
                             "CONSTANT_GRAIN_SIZE 0.2 mm\nMORPH_ACCEL_FACTOR 50\nSED_TRAN_CALC_INTERVAL 1\n"
                             "SAVE_POINT_LABEL \"pts\"\nSEDIMENT_OUTPUT_INTERVAL 0.025 hrs\n"
                             "MORPHOLOGY_OUTPUT_INTERVAL 0.025 hrs\n"
                             "SAVE_POINT \"mid\" 0 50.0 3.75 SEDIMENT MORPH\n");
  ASSERT_EQ(r.status, 0) << tail(r.out);
  auto last_value = [&](const std::string& name) {
    std::string last;
    for (const std::string& l : tqrtest::read_lines(dir.path() / name))
      if (!l.empty() && (std::isdigit(static_cast<unsigned char>(l[0])) || l[0] == ' ')) last = l;
    return last;
  };
  for (const char* f : {"chan_susp_conc.sp", "chan_trans.sp", "chan_depth.sp", "chan_morph.sp"})
    ASSERT_TRUE(fs::exists(dir.path() / f)) << f << "\n" << tail(r.out);
  const std::string conc = last_value("chan_susp_conc.sp"), morph = last_value("chan_morph.sp");
  EXPECT_NE(conc.find("-9.99"), std::string::npos) << conc;
  ASSERT_FALSE(morph.empty());
  std::istringstream m(morph);
  double t = 0.0, dz = 0.0;
  m >> t >> dz;
  EXPECT_NE(dz, 0.0) << morph;
  EXPECT_LT(std::fabs(dz), 0.5) << morph;
}

// A sediment no heavier than the water stops the sediment set-up naming the card and both
// densities, for the implicit and the explicit sediment model and for a legacy formulation.
TEST(ExpSedOutput, SedimentNotHeavierThanWaterStopsTheSetUp) {
  struct Case {
    std::string scheme, sed, density;
  } cases[] = {
      {"IMPLICIT", "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\n", "1025"},
      {"EXP", "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\n", "1000"},
      {"EXP", "CALC_SEDIMENT_TRANSPORT OFF\nSED_TRAN_FORMULATION LUND_VANT\n", "1025"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme + " " + c.sed + c.density);
    tqrtest::TempDir dir;
    dir.write("b_grid.cart", tqrtest::cart_grid_text(4, 3, 10.0f, 2.0f));
    dir.write("b.tqcards", "GRID_FILE \"b_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME " +
                               c.scheme + "\nHYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 0.01 hrs\n" + c.sed +
                               "CONSTANT_GRAIN_SIZE 0.2 mm\nSEDIMENT_DENSITY " + c.density +
                               " kg/m^3\nEND_PARAMETERS\n");
    const auto r = tqrtest::run_tqr2d(dir.str(), {"b.tqcards", "--non-interactive"});
    EXPECT_EQ(r.status, 1) << tail(r.out);
    EXPECT_NE(r.out.find("SEDIMENT_DENSITY must be greater than the water density"), std::string::npos)
        << tail(r.out);
    // The water density follows from the default temperature and salinity: 1025.97 kg/m^3.
    EXPECT_NE(r.out.find("Sediment density: " + c.density), std::string::npos) << tail(r.out);
    EXPECT_NE(r.out.find("water density: 1025.9"), std::string::npos) << tail(r.out);
  }
}

// The explicit sediment update is bounded only while the current carries less than a cell's water
// out of a cell within the sediment interval: at up to 1 m/s over 2.5 m cells an interval of 10 s
// stops the run once the ramping current passes a Courant number of 1, naming the card, the cell,
// the number and the largest stable interval (their product is the interval); 1 s (a Courant
// number of 0.4 at 1 m/s) runs on. The sediment model's step on both grids, the legacy A-D and the
// cohesive update.
TEST(ExpSedOutput, SedimentIntervalBeyondTheCourantLimitStopsTheRun) {
  const std::string model = "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA VAN_RIJN\nCONSTANT_GRAIN_SIZE 0.2 mm\n";
  const std::string legacy = "CALC_SEDIMENT_TRANSPORT OFF\nSED_TRAN_FORMULATION A-D\nCONSTANT_GRAIN_SIZE 0.2 mm\n";
  const std::string cohesive =
      "CALC_SEDIMENT_TRANSPORT OFF\nSED_TRAN_FORMULATION COHES\nCOHESIVE_E 0.001\nCOHESIVE_TCRIT_EROSION 1\n"
      "COHESIVE_TCRIT_DEPOSITION 0.2\nCOHESIVE_WS_MAX 2e-4\nCOHESIVE_CONC_MAX 1e-3\n";
  // The telescoping channel's outlet corner carries up to 2.2 m/s across its last face: there
  // the stable interval is shorter.
  struct Case {
    std::string sed;
    bool tel;
    std::string stable;
  } cases[] = {{model, false, "1"}, {model, true, "0.5"}, {legacy, false, "1"}, {cohesive, false, "1"}};
  for (const Case& k : cases) {
    for (const std::string& interval : {std::string("10"), k.stable}) {
      SCOPED_TRACE(k.sed + interval + (k.tel ? " telescoping" : ""));
      tqrtest::TempDir dir;
      SmallChannel ch;
      ch.tel = k.tel;
      const auto r = ch.run(dir, k.sed + "SED_TRAN_CALC_INTERVAL " + interval + "\n");
      if (interval == k.stable) {
        EXPECT_EQ(r.status, 0) << tail(r.out);
        EXPECT_EQ(r.out.find("Courant"), std::string::npos);
        continue;
      }
      ASSERT_EQ(r.status, 1) << tail(r.out);
      const size_t at = r.out.find("SED_TRAN_CALC_INTERVAL is too long for the currents");
      ASSERT_NE(at, std::string::npos) << tail(r.out);
      const std::string msg = r.out.substr(at);
      EXPECT_NE(msg.find("  Cell "), std::string::npos) << msg;
      const size_t c = msg.find("sediment Courant number ");
      ASSERT_NE(c, std::string::npos) << msg;
      const double courant = std::stod(msg.substr(c + 24));
      EXPECT_GT(courant, 1.0);
      EXPECT_LT(courant, 8.0);
      const size_t s = msg.find("largest stable interval is ");
      ASSERT_NE(s, std::string::npos) << msg;
      const double stable = std::stod(msg.substr(s + 27));
      EXPECT_GT(stable, 1.2);
      EXPECT_LT(stable, 10.0);
      EXPECT_NEAR(stable * courant, 10.0, 0.01);
    }
  }
}

// The explicit step writes observation cells and save points after its velocity update, and its
// end-of-step output asks for them again at the same time: each time is written once.
TEST(ExpSedOutput, ObservationCellsAndSavePointsWriteEachTimeOnce) {
  for (bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "telescoping" : "Cartesian");
    tqrtest::TempDir dir;
    SmallChannel ch;
    ch.tel = tel;
    const auto r = ch.run(dir, "SAVE_POINT_LABEL \"pts\"\nHYDRO_OUTPUT_INTERVAL 0.01 hrs\n"
                               "SAVE_POINT \"mid\" 0 50.0 3.75 HYDRO\nTIME_SERIES_INCREMENT 36 sec\n"
                               "ELEV_OBS_CELLS_BEGIN\n  60 \"mid\"\nELEV_OBS_CELLS_END\n");
    ASSERT_EQ(r.status, 0) << tail(r.out);
    for (const char* f : {"chan_eta.sp", "chan_eta.txt"}) {
      SCOPED_TRACE(f);
      ASSERT_TRUE(fs::exists(dir.path() / f)) << tail(r.out);
      // Series rows: between SCALAR_TS_BEGIN and _END in a save-point file, every line not
      // starting with % in an observation-cell file.
      const bool sp = std::string(f).ends_with(".sp");
      bool in_series = !sp;
      std::vector<double> times;
      for (const std::string& l : tqrtest::read_lines(dir.path() / f)) {
        if (l.starts_with("SCALAR_TS_")) in_series = l == "SCALAR_TS_BEGIN";
        if (!in_series || l.empty() || l[0] == '%') continue;
        std::istringstream in(l);
        double t = 0.0, v = 0.0;
        if (in >> t >> v) times.push_back(t);
      }
      // 0.05 h every 0.01 h (36 s): the start and five more.
      ASSERT_EQ(times.size(), 6u);
      for (size_t k = 1; k < times.size(); ++k) EXPECT_GT(times[k], times[k - 1]);
    }
  }
}
