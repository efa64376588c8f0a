// Wave fields on the flow grid: constant-wave cards, summary and fields (in the program and
// in-process), the start values of the fields, and the wave formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "output/dataset_reader.h"
#include "sediment/sediment.h"
#include "steering/steer_def.h"
#include "steering/wave_breaking.h"
#include "steering/wave_fields.h"
#include "steering/wave_formulas.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

using namespace tqr;
namespace fs = std::filesystem;

namespace {

// In single precision, so that kTwoPi / T gives the angular frequency of a wave of period T as the
// float the formulas take; an 8 s wave has 0.785 rad/s.
constexpr float kTwoPi = 6.2831855f;

// Keeps tests apart although they share the program's globals. The member initializers copy five
// globals before the test body runs and TearDown puts them back. g_wave has no copy: WAVE_DEFAULT
// resets it before and after the body, so a test may rely on the wave defaults (0.08 m, 1.5 s, 0
// deg) but not on wave arrays left by an earlier test.
struct WaveFields : ::testing::Test {
  tqrtest::StopGuard guard;
  RUN_DEF saved_run = g_run;
  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
  STEER_DEF saved_steer = g_steer;
  SED_DEF saved_sed = g_sed;
  void SetUp() override { WAVE_DEFAULT(); }
  void TearDown() override {
    g_run = saved_run;
    g_geo = saved_geo;
    g_flow = saved_flow;
    g_steer = saved_steer;
    g_sed = saved_sed;
    WAVE_DEFAULT();
  }
  // n active cells and one dummy cell, still water of depth h over a bed at -h, at rest.
  static void cells(int n, float h) {
    // Both structs are replaced whole, so anything a test sets in g_geo or g_flow before calling
    // cells(), such as the grid angle or grav, is lost. Call it first and change single cells
    // afterwards.
    g_geo = GEO_DEF{};
    g_geo.ncells = n;
    g_geo.ncellsD = n + 1;
    // Arrays count from 1, so the active cells are 1..n and index n + 1 is the dummy cell.
    g_geo.zb.resize(n + 1, -h);
    g_flow = FLOW_DEF{};
    for (Array1<float>* a : {&g_flow.h, &g_flow.u, &g_flow.v}) a->resize(n + 1, 0.0f);
    g_flow.h.fill(h);
  }
  // Offers card lines to WAVE_CARDS one by one and returns the names it did not recognise; an
  // empty result means that it took them all. Values land in g_wave and add up over calls until
  // WAVE_DEFAULT.
  static std::vector<std::string> cards(const std::vector<std::string>& lines) {
    return tqrtest::offer_cards(lines, [](const std::string& name) {
      bool found = false;
      WAVE_CARDS(name, found);
      return found;
    });
  }
};

// The basin of the basic example, at rest and 10 m deep, with constant waves.
struct BasinRun {
  // values() opens the solution file after the constructor has finished, so the directory is a
  // member and lives as long as the run object.
  tqrtest::TempDir dir;
  tqrtest::RunResult r;
  std::string diag;
  explicit BasinRun(const std::string& extra) {
    fs::copy_file(fs::path(TQR_SOURCE_DIR) / "examples/basic/basic_grid.cart", dir.path() / "basic_grid.cart");
    // The cards in extra have to stand before END_PARAMETERS, and each needs its own line end,
    // because the next text is appended directly.
    dir.write("basic.tqcards", "GRID_FILE \"basic_grid.cart\"\n" + tqrtest::run_cards("0.1") +
                                   "TIME_LIST_1 1 0.1 0.1 0.1\nWAVE_OUT_TIMES_LIST 1\n" + extra + "END_PARAMETERS\n");
    r = tqrtest::run_tqr2d(dir.str(), {"basic.tqcards", "--non-interactive"});
    diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
  }
  std::vector<float> values(const std::string& name) const {
    const tqrtest::Dataset d = tqrtest::read_dataset(dir.path() / "basic_sol.h5", "Simulation/" + name);
    // An ASSERT cannot be used in a function that returns a value. After a failed read the test
    // goes on, so callers check the size before they index the result.
    EXPECT_EQ(d.status, 0) << name;
    return d.first_step;
  }
};

}  // namespace

// ------------------------------------------------------------------ constant waves in a run

TEST(ConstantWaveRun, BasinAtRestGetsTheWaveFieldsOnEveryWetCell) {
  const BasinRun run(
      "CONSTANT_WAVE_HEIGHT 0.5\nCONSTANT_WAVE_PERIOD 8\nWAVE_LENGTH_OUTPUT ON\nWAVE_BOT_ORB_VEL_OUTPUT ON\n");
  ASSERT_EQ(run.r.status, 0) << run.r.out;
  auto line = tqrtest::summary_value_line;
  // No direction card is given, so the last line also checks the default of 0 degrees. The same
  // block must reach both the screen and the diagnostics file.
  const std::vector<std::string> block = {"\n\n Constant Waves:\n", line("  Significant wave height:", "0.50 m"),
                                          line("  Peak wave period:", "8.00 s"),
                                          line("  Mean wave direction:", "0.00 deg")};
  EXPECT_TRUE(tqrtest::contains_in_order(run.r.out, block)) << run.r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(run.diag, block)) << run.diag;
  EXPECT_EQ(run.r.out.find("Unknown cards"), std::string::npos) << run.r.out;

  const auto H = run.values("Wave_Height"), T = run.values("Wave_Period");
  const auto L = run.values("Wave_Length"), U = run.values("Wave_Bot_Orb_Vel");
  ASSERT_EQ(H.size(), 1000u);
  ASSERT_EQ(L.size(), 1000u);
  ASSERT_EQ(U.size(), 1000u);
  // A stride of 37 samples 28 of the 1000 cells and includes the first and the last one, since 27
  // * 37 = 999.
  for (size_t c = 0; c < H.size(); c += 37) {
    EXPECT_FLOAT_EQ(H[c], 0.5f) << c;
    EXPECT_FLOAT_EQ(T[c], 8.0f) << c;
    // Deep water would give 9.81 * 8^2 / (2 pi) = 99.9 m; the factor tanh(k h) = tanh(0.886) =
    // 0.71 at 10 m depth shortens this to 70.9 m.
    EXPECT_NEAR(L[c], 70.90f, 0.05f) << c;
    // From pi H / (T sinh(k h)) = pi * 0.5 / (8 * 1.007) = 0.195 m/s.
    EXPECT_NEAR(U[c], 0.1950f, 0.0005f) << c;
  }
}

TEST(ConstantWaveRun, SedimentSeesTheWaves) {
  // A channel 400 m long in a steady current of about 0.5 m/s: the waves stir up more sediment.
  auto capacity = [](const std::string& waves) {
    tqrtest::TempDir dir;
    const int nx = 40;
    // Three rows of 10 m make the channel 30 m wide and 2 m deep, so the inflow of 30 m^3/s gives
    // 30 / (30 * 2) = 0.5 m/s.
    std::vector<float> wx(nx, 10.0f), wy(3, 10.0f), dep(3 * nx, 2.0f);
    dir.write("chan_grid.cart", tqrtest::cart_grid_text(wx, wy, dep));
    // Two cell strings of three cells. With 40 cells to a row, 1, 41, 81 are the upstream ends of
    // the rows and 40, 80, 120 the downstream ends. They must be renumbered if nx changes.
    dir.write("chan.bid", "2\n3\n1 41 81\n3\n40 80 120\n");
    dir.write("chan.tqcards",
              "GRID_FILE \"chan_grid.cart\"\n" + tqrtest::run_cards("0.2") +
                  "TIME_LIST_1 1 0.2 0.2 0.2\nSED_OUT_TIMES_LIST 1\nCALC_SEDIMENT_TRANSPORT ON\n"
                  "CONSTANT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA LUND-VANT\nMORPH_ACCEL_FACTOR 0\n" +
                  waves +
                  "BOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE 30 m^3/s\n"
                  "  FLUX_END\nBOUNDARY_END\nBOUNDARY_BEGIN\n  CELLSTRING \"chan.bid\" 2\n  WSE_BEGIN\n"
                  "    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n");
    const auto r = tqrtest::run_tqr2d(dir.str(), {"chan.tqcards", "--non-interactive"});
    // Shows at most the last 3000 characters of the output, where a failed run ends; the size test
    // keeps the subtraction from wrapping below zero.
    EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    const auto d = tqrtest::read_dataset(dir.path() / "chan_sol.h5", "Simulation/Capacity");
    EXPECT_EQ(d.status, 0);
    // Zero-based index 60 is halfway along the middle row, away from both open boundaries and the
    // side walls. The -1 for a missing or wrongly sized result makes the comparisons below fail
    // instead of reading past the end.
    return d.first_step.size() == 120u ? d.first_step[nx + nx / 2] : -1.0f;
  };
  const float calm = capacity("");
  const float waves = capacity("CONSTANT_WAVE_HEIGHT 0.5\nCONSTANT_WAVE_PERIOD 6\n");
  EXPECT_GT(calm, 0.0f);
  // The lower bound asks for a clear rise, not a rounding difference; the upper one catches a
  // capacity that has blown up.
  EXPECT_GT(waves, 1.2f * calm);
  EXPECT_LT(waves, 1.0e3f * calm);
}

// ------------------------------------------------------------------ cards and summary

TEST_F(WaveFields, ConstantWaveCards) {
  struct Case {
    std::vector<std::string> lines;
    bool on;
    float hgt, per, dir;
  };
  // Fields that a case does not name must keep their defaults. A height, period or direction card
  // switches constant waves on by itself, units are converted (150 cm to 1.5 m, 0.1 min to 6 s),
  // and of two direction cards the later one wins. IGNORE_BREAKING_RESTRICTION is accepted but
  // leaves the switch as it was, whether ON or OFF.
  const Case cases[] = {
      {{"CONSTANT_WAVE_PERIOD 8"}, true, 0.08f, 8.0f, 0.0f},
      {{"WAVE_HEIGHT_CONSTANT 150 cm"}, true, 1.5f, 1.5f, 0.0f},
      {{"SIGNIFICANT_WAVE_HEIGHT_CONSTANT 1", "PEAK_WAVE_PERIOD_CONSTANT 0.1 min"}, true, 1.0f, 6.0f, 0.0f},
      {{"MEAN_WAVE_DIRECTION_CONSTANT 45"}, true, 0.08f, 1.5f, 45.0f},
      {{"WAVE_DIRECTION_CONSTANT 30", "CONSTANT_WAVE_DIRECTION -10 deg"}, true, 0.08f, 1.5f, -10.0f},
      {{"IGNORE_BREAKING_RESTRICTION ON"}, false, 0.08f, 1.5f, 0.0f},
      {{"WAVE_PERIOD_CONSTANT 12 s", "IGNORE_BREAKING_RESTRICTION OFF"}, true, 0.08f, 12.0f, 0.0f},
  };
  for (const Case& c : cases) {
    // Without this reset, the switch and values of one case would carry over into the next.
    WAVE_DEFAULT();
    EXPECT_TRUE(cards(c.lines).empty()) << c.lines[0];
    EXPECT_EQ(g_wave.wavesconst, c.on) << c.lines[0];
    EXPECT_FLOAT_EQ(g_wave.whgtconst, c.hgt) << c.lines[0];
    EXPECT_FLOAT_EQ(g_wave.wperconst, c.per) << c.lines[0];
    EXPECT_FLOAT_EQ(g_wave.wdirconst, c.dir) << c.lines[0];
  }
  // CONSTANT_WAVE is the beginning of several valid names, so this also shows that names are
  // matched whole.
  EXPECT_EQ(cards({"CONSTANT_WAVE", "WAVE_SIM_FILE x.sim"}), (std::vector<std::string>{"CONSTANT_WAVE", "WAVE_SIM_FILE"}));
  // Values that would divide by zero or make no sense stop the run naming the card.
  for (const char* bad : {"CONSTANT_WAVE_PERIOD 0", "CONSTANT_WAVE_HEIGHT -1", "CONSTANT_WAVE_PERIOD"}) {
    const std::string out = tqrtest::stop_text([&] { cards({bad}); });
    EXPECT_NE(out.find("Invalid Card Specification"), std::string::npos) << bad << out;
  }
}

TEST_F(WaveFields, SummaryOnlyWithConstantWaves) {
  g_diag.dgfile = (tqrtest::TempDir().path() / "none.txt").string();
  EXPECT_EQ(tqrtest::capture_stdout([] { WAVE_PRINT(); }), "");
  g_wave.wavesconst = true;
  // The nearest float lies slightly beyond -12.345, at about -12.3450003, so two decimals print as
  // -12.35.
  g_wave.wdirconst = -12.345f;
  const std::string out = tqrtest::capture_stdout([] { WAVE_PRINT(); });
  EXPECT_EQ(out, "\n Constant Waves:\n" + tqrtest::summary_value_line("  Significant wave height:", "0.08 m") +
                     "\n" + tqrtest::summary_value_line("  Peak wave period:", "1.50 s") + "\n" +
                     tqrtest::summary_value_line("  Mean wave direction:", "-12.35 deg") + "\n");
}

// ------------------------------------------------------------------ constant-wave fields

TEST_F(WaveFields, ConstantWaveFieldsAndTheirUpdate) {
  cells(3, 10.0f);
  g_run.couplingmode = 2;
  g_wave.wavesconst = true;
  g_wave.whgtconst = 0.5f;
  g_wave.wperconst = 8.0f;
  const std::string out = tqrtest::capture_stdout([] { WAVE_CONST_INIT(); });
  EXPECT_EQ(out, "");
  // Mode 5 stands for constant waves from here on; the start-up sets it itself, whatever mode was
  // there before.
  EXPECT_EQ(g_run.couplingmode, 5);
  const WAVE_DEF& w = g_wave;
  // Runs to 4 to include the dummy cell, which gets the same height, period and direction as the
  // active cells. The loop over wavelength and orbital velocities below stops at the 3 active
  // cells.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(w.Whgt(i), 0.5f);
    EXPECT_EQ(w.Wper(i), 8.0f);
    EXPECT_EQ(w.wunitx(i), 1.0f);
    EXPECT_EQ(w.wunity(i), 0.0f);
    EXPECT_EQ(w.wavestrx(i) + w.wavestry(i) + w.wavediss(i) + w.rolenergy(i), 0.0f);
  }
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(w.Wlen(i), 70.90f, 0.05f);
    EXPECT_NEAR(w.Worb(i), 0.1950f, 0.0005f);
    EXPECT_NEAR(w.Worbrep(i), 0.1266f, 0.0005f);
  }
  // The update follows the depth of each step.
  g_flow.h(2) = 2.0f;
  // Start-up must come first, as it sets height, period and direction; the update then recomputes
  // wavelength and orbital velocity from g_flow.h.
  WAVE_CONST_UPDATE();
  EXPECT_NEAR(w.Wlen(1), 70.90f, 0.05f);
  // Shallow-water length T sqrt(g h) = 8 * 4.43 = 35.4 m. The full dispersion relation gives about
  // 34.7 m, hence the 5 % margin.
  EXPECT_NEAR(w.Wlen(2), 8.0f * std::sqrt(9.81f * 2.0f), 0.05f * 8.0f * std::sqrt(9.81f * 2.0f));
  // Shallower water lets more motion reach the bed: about 0.53 m/s on 2 m against 0.195 m/s on 10
  // m.
  EXPECT_GT(w.Worb(2), 2.0f * w.Worb(1));
}

TEST_F(WaveFields, ConstantWaveEdgeCases) {
  // Zero height: wavelength 10 m and no orbital velocity at every depth, every step.
  cells(2, 10.0f);
  g_run.couplingmode = 2;
  g_wave.whgtconst = 0.0f;
  g_wave.wperconst = 8.0f;
  WAVE_CONST_INIT();
  for (float h : {10.0f, 0.3f}) {
    g_flow.h.fill(h);
    WAVE_CONST_UPDATE();
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(g_wave.Wlen(i), 10.0f);
      EXPECT_EQ(g_wave.Worb(i), 0.0f);
      EXPECT_EQ(g_wave.Worbrep(i), 0.0f);
    }
  }
  // The direction turns into the grid's axes.
  WAVE_DEFAULT();
  // Grid angle and wave direction are both 30 degrees, so the wave runs along the grid's first
  // axis: 30 - 30 = 0 gives (1, 0). With 120 degrees below, 120 - 30 = 90 gives (0, 1).
  g_geo.gridangle = 30.0f;
  g_wave.wdirconst = 30.0f;
  WAVE_CONST_INIT();
  EXPECT_FLOAT_EQ(g_wave.wunitx(1), 1.0f);
  EXPECT_NEAR(g_wave.wunity(1), 0.0f, 1e-7f);
  EXPECT_NEAR(g_wave.waveangle(1), 0.0f, 1e-7f);
  g_wave.wdirconst = 120.0f;
  WAVE_CONST_INIT();
  EXPECT_NEAR(g_wave.wunitx(2), 0.0f, 1e-6f);
  EXPECT_NEAR(g_wave.wunity(2), 1.0f, 1e-6f);
}

TEST_F(WaveFields, ConstantWavesTakePrecedenceOverCouplingCards) {
  cells(2, 5.0f);
  struct Case {
    int mode;
    std::string simfile, hgtpath;
    std::vector<std::string> expect;
  };
  const Case cases[] = {
      {3, "bay.sim", "", {"WARNING: Constant wave cards given together with wave coupling cards", "WAVE_SIM_FILE bay.sim"}},
      {4, "", "Datasets/Hs", {"WARNING: Constant wave cards", "WAVE_HEIGHT_DATASET"}},
  };
  for (const Case& c : cases) {
    g_wave.wavesconst = true;
    // Set anew for each case, because WAVE_INIT overwrites the mode with 5.
    g_run.couplingmode = c.mode;
    g_run.wavesimfile = c.simfile;
    g_steer.whgtpath = c.hgtpath;
    const std::string out = tqrtest::capture_stdout([] { WAVE_INIT(); });
    // The warning must come first and then name the coupling card that is being ignored, so that
    // the user can find it.
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.expect)) << out;
    EXPECT_EQ(g_run.couplingmode, 5);
    EXPECT_EQ(g_wave.Whgt(1), 0.08f);
  }
}

// ------------------------------------------------------------------ start values

TEST_F(WaveFields, FlowGridInitAllocatesOnceAndResets) {
  cells(3, 0.04f);  // no cell deeper than the drying depth
  g_geo.zb(4) = -5.0f;  // a dummy cell does not count
  WAVE_FLGRID_INIT();
  const WAVE_DEF& w = g_wave;
  // Periods and wavelengths start at 1, not 0, because the wave formulas divide by them.
  for (const Array1<float>* a : {&w.Wper, &w.Wper1, &w.Wper2, &w.Wlen})
    for (int i = 1; i <= 4; ++i) EXPECT_EQ((*a)(i), 1.0f);
  for (const Array1<float>* a : {&w.Whgt, &w.Whgt2, &w.wunitx2, &w.wavestry1, &w.Worbrep, &w.ucurfl, &w.rolenergy})
    for (int i = 1; i <= 4; ++i) EXPECT_EQ((*a)(i), 0.0f);
  EXPECT_EQ(w.intpwavfl.extent(1), 2);
  EXPECT_EQ(w.coefwavfl.extent(1), 4);
  EXPECT_EQ(w.coefwavfl.extent(2), 4);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(w.wetsteer(i), 0);

  // A second call keeps the arrays and resets them; one deep active cell sets every flag.
  g_wave.Whgt.fill(2.0f);
  g_wave.Wper.fill(9.0f);
  g_wave.intpwavfl.fill(3);
  // The data pointer shows whether the second call reuses the storage; a new allocation would
  // normally move it.
  const float* before = g_wave.Whgt.data();
  // Just the bed level changes here, while g_flow.h stays at 0.04 m, so the flags follow from zb
  // and not from the current depth. Bed depths of 0.04 and 0.06 m lie on either side of the
  // threshold, and one cell beyond it sets the flag of all four, dummy included.
  g_geo.zb(2) = -0.06f;
  WAVE_FLGRID_INIT();
  EXPECT_EQ(g_wave.Whgt.data(), before);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(w.Whgt(i), 0.0f);
    EXPECT_EQ(w.Wper(i), 1.0f);
    EXPECT_EQ(w.wetsteer(i), 1);
    EXPECT_EQ(w.intpwavfl(1, i), 0);
  }
}

TEST_F(WaveFields, ConstantWavesKeepTheirFieldsAfterAnEarlyFlowGridInit) {
  // Sediment may set the fields up before the wave start-up.
  cells(2, 3.0f);
  g_run.couplingmode = 2;
  g_wave.wavesconst = true;
  g_wave.whgtconst = 0.7f;
  WAVE_FLGRID_INIT();
  // Must not reset the fields after filling them: the height would fall back to 0, and the orbital
  // velocity with it.
  WAVE_INIT();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(g_wave.Whgt(i), 0.7f);
  EXPECT_GT(g_wave.Worb(1), 0.0f);
}

// ------------------------------------------------------------------ formulas

TEST_F(WaveFields, WaveNumberCases) {
  // This test does not call cells(), so gravity is set here to match the expected numbers.
  g_flow.grav = 9.81f;
  struct Case {
    float wa, wd, h, u, v, tol, k, ktol;
  };
  const float k0_opposed = 0.3849f;  // explicit estimate for 2 pi / 4 s on 2 m
  // The current acts through its component along the wave, u cos(wd) + v sin(wd), which is why the
  // turned case has the same answer. Against 3 m/s on 2 m no wave can reach the 1.57 rad/s asked
  // for; the highest possible is about 0.43 rad/s. The solver then returns twice the estimate
  // without current, 0.770. With a following current of 1 m/s, k drops from 0.0886 to 0.0782, a
  // wave of 80 m instead of 71 m.
  const Case cases[] = {
      // Linear dispersion without current: one Newton step suffices (a loose tolerance returns it).
      {kTwoPi / 8, 0.0f, 10.0f, 0.0f, 0.0f, 0.001f, kTwoPi / 70.90f, 0.0006f},
      {kTwoPi / 8, 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, kTwoPi / 70.90f, 0.0006f},
      // Opposing current of 3 m/s, along -x or given through v with the direction turned.
      {kTwoPi / 4, 0.0f, 2.0f, -3.0f, 0.0f, 0.001f, 2.0f * k0_opposed, 0.002f},
      {kTwoPi / 4, 1.5707964f, 2.0f, 0.0f, -3.0f, 0.001f, 2.0f * k0_opposed, 0.002f},
      // Its first Newton value, returned under a loose tolerance.
      {kTwoPi / 4, 0.0f, 2.0f, -3.0f, 0.0f, 10.0f, 0.252f, 0.002f},
      // A following current lengthens the wave.
      {kTwoPi / 8, 0.0f, 10.0f, 1.0f, 0.0f, 0.001f, 0.0782f, 0.001f},
  };
  for (const Case& c : cases) {
    const float k = WAVENUMBER(c.wa, c.wd, c.h, c.u, c.v, c.tol);
    EXPECT_NEAR(k, c.k, c.ktol) << c.wa << " " << c.u << " " << c.v << " tol " << c.tol;
  }
  EXPECT_NEAR(WAVELENGTH(kTwoPi / 8, 0.0f, 10.0f, 0.0f, 0.0f), 70.90f, 0.05f);
  // The default tolerance is 0.001.
  for (float h : {0.7f, 3.0f, 40.0f}) {
    EXPECT_EQ(WAVELENGTH(kTwoPi / 5, 0.3f, h, 0.4f, -0.2f), WAVELENGTH(kTwoPi / 5, 0.3f, h, 0.4f, -0.2f, 0.001f));
    EXPECT_EQ(WAVENUMBER(kTwoPi / 5, 0.3f, h, 0.4f, -0.2f), WAVENUMBER(kTwoPi / 5, 0.3f, h, 0.4f, -0.2f, 0.001f));
  }
  // A NaN iterate stops the run with the inputs.
  const std::string out = tqrtest::stop_text([] {
    WAVENUMBER(1.0f, 0.5f, 4.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f);
  });
  // NaN has to appear between u= and v=, so the report shows which input was the bad one.
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"ERROR: Calculated NaN value for wk in wavenumber", "\n wa=",
                                               "\n wd=", "\n h=", "\n u=", "NaN", "\n v="}))
      << out;
}

TEST_F(WaveFields, OrbitalVelocities) {
  struct Case {
    float h, H, T, L, expect;
  };
  const float pi = 3.14159265f;
  // The limits in numbers: a height of 2 m on 1 m depth is cut to 0.78 m, a period of 1 s is
  // raised to 2 s, and k h = 2 pi * 100 / 39 = 16.1 is held at 10.
  const Case cases[] = {
      {10.0f, 0.5f, 8.0f, 70.9f, pi * 0.5f / (8.0f * std::sinh(kTwoPi * 10.0f / 70.9f))},
      {1.0f, 2.0f, 8.0f, 25.0f, pi * 0.78f / (8.0f * std::sinh(kTwoPi / 25.0f))},    // height cap
      {1.0f, 0.5f, 1.0f, 25.0f, pi * 0.5f / (2.0f * std::sinh(kTwoPi / 25.0f))},     // period floor
      {100.0f, 1.0f, 5.0f, 39.0f, pi * 1.0f / (5.0f * std::sinh(10.0f))},             // kh cap
  };
  for (const Case& c : cases) EXPECT_NEAR(WAVEORB_LINEAR(c.h, c.H, c.T, c.L), c.expect, 1e-5f * (1.0f + c.expect));
  const float tn = std::sqrt(10.0f / 9.81f);
  // Checked against the written-out formula and, below, against a fixed number, so a slip copied
  // into both formulas would still show.
  EXPECT_NEAR(WAVEORBREP_SS87(9.81f, 10.0f, 0.5f, 8.0f), 0.19f * (1 + std::tanh(1.34f - 7.76f * tn / 8)) * 0.5f / tn, 1e-6f);
  EXPECT_NEAR(WAVEORBREP_SS87(9.81f, 10.0f, 0.5f, 8.0f), 0.1266f, 0.0005f);
}

// ------------------------------------------------------------------ library formulas

TEST_F(WaveFields, BreakerHeightAndBreakingFractions) {
  float hmax = 0.0f;
  // k h = 0.5: gamma 0.67, Hmax = (0.88 / k) tanh(0.67 * 0.5 / 0.88).
  EXPECT_NEAR(WAVE_HMAX(2.0f, 9.0f, 0.25f, hmax), 3.52f * std::tanh(0.67f * 0.5f / 0.88f), 1e-5f);
  // The macro takes hmax by reference and compares after the call, so this checks that the return
  // value and the output argument agree.
  EXPECT_EQ(hmax, WAVE_HMAX(2.0f, 0.0f, 0.25f, hmax));
  EXPECT_NEAR(WAVE_HMAX(2.0f, 0.0f, 0.1f, hmax), 8.8f * std::tanh(0.64f * 0.2f / 0.88f), 1e-5f);  // floor 0.64

  struct Case {
    float hmax, hrms;
    float qb;
    int flag;
  };
  // The ratios Hrms / Hmax cover the branches: 2 is full breaking, 0.7 gives a fraction of about
  // 0.184, and 0.2 and a nearly zero height give no breaking, with the flag off.
  const Case bj[] = {{1.0f, 2.0f, 1.0f, 1}, {1.0f, 0.7f, 15.7053f * std::exp(-2.754f / std::pow(0.7f, 1.342f)), 1},
                     {1.0f, 0.2f, 0.0f, 0}, {1.0f, 5e-5f, 0.0f, 0}};
  for (const Case& c : bj) {
    float Qb, D, DE;
    int flag;
    WAVEBREAK_BJ78(c.hmax, c.hrms, 0.125f, Qb, D, flag, DE);
    EXPECT_NEAR(Qb, c.qb, 1e-5f) << c.hrms;
    EXPECT_EQ(flag, c.flag) << c.hrms;
    // Dissipation is negative, as energy leaves the waves. DE carries the opposite sign and is
    // exactly 0 when the flag is off.
    EXPECT_NEAR(D, -2.4525f * 0.125f * c.qb * c.hmax * c.hmax, 1e-5f);
    if (flag) EXPECT_NEAR(DE, -D * 0.815494f / (c.hrms * c.hrms), 1e-5f);
    else EXPECT_EQ(DE, 0.0f);
  }
  float Qb, D, DE;
  int flag;
  WAVEBREAK_JB07(2.0f, 1.0f, 1.0f, 0.1f, Qb, D, flag, DE);  // R = 1
  // About 0.849 for R = 1.
  const float q = 1.0f + 0.7522528f * 2.5f * std::exp(-1.0f) - std::erf(1.0f);
  EXPECT_NEAR(Qb, q, 2e-3f);
  // Uses the returned Qb instead of q, so that the looser tolerance on Qb does not enter the check
  // of D.
  EXPECT_NEAR(D, -2.601269f * 0.1f / 2.0f * Qb, 1e-5f);
  EXPECT_EQ(flag, 1);
  WAVEBREAK_JB07(2.0f, 3.0f, 0.5f, 0.1f, Qb, D, flag, DE);  // R = 6: no breaking
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Qb, 0.0f);
  // The breaking fraction of the sediment formula tends to 1 for large and 0 for small heights.
  BRKWAVRATIO(2.0f, 100.0f, 30.0f, 0.78f, Qb);
  EXPECT_GT(Qb, 0.99f);
  BRKWAVRATIO(2.0f, 0.01f, 30.0f, 0.78f, Qb);
  EXPECT_LT(Qb, 1e-6f);
}

TEST_F(WaveFields, BreakingOverTheCells) {
  cells(2, 1.0f);
  g_flow.h(2) = 10.0f;
  WAVE_FLGRID_INIT();
  // Height and period are filled after WAVE_FLGRID_INIT, which would otherwise reset them to 0 and
  // 1.
  g_wave.Whgt.fill(1.2f);
  g_wave.Wper.fill(8.0f);
  // The value -1 cannot be a breaking fraction, so a cell that still holds it was not written.
  Array1<float> Qb(3, -1.0f), D(3, -1.0f);
  WAVEBREAKING(Qb, D);
  EXPECT_GT(Qb(1), 0.5f);  // 1.2 m waves on 1 m break
  EXPECT_LT(D(1), 0.0f);
  EXPECT_EQ(Qb(2), 0.0f);  // not on 10 m
  EXPECT_EQ(Qb(3), -1.0f);  // dummy cells untouched
}

TEST_F(WaveFields, JonswapOrbitalVelocity) {
  float tm = 0.0f;
  const float u = WAVEORBREP_JONSWAP(5.0f, 1.0f, 8.0f, 3.3f, &tm);
  // Between the linear value of a wave of height Hs/sqrt(2) and that of Hs at the peak period.
  const float L = WAVELENGTH(kTwoPi / 8, 0.0f, 5.0f, 0.0f, 0.0f);
  EXPECT_GT(u, 0.5f * WAVEORB_LINEAR(5.0f, 1.0f, 8.0f, L));
  EXPECT_LT(u, 1.2f * WAVEORB_LINEAR(5.0f, 1.0f, 8.0f, L));
  // The mean period of a spectrum is shorter than its peak period of 8 s.
  EXPECT_GT(tm, 5.0f);
  EXPECT_LT(tm, 8.0f);
  // The velocity is proportional to the height, so twice the height gives twice the value. The
  // call also leaves out the pointer for the mean period, which is optional.
  EXPECT_NEAR(WAVEORBREP_JONSWAP(5.0f, 2.0f, 8.0f, 3.3f), 2.0f * u, 1e-4f);
}

TEST_F(WaveFields, CnoidalWave) {
  float Ur, uc, ut, shape;
  // The solver prints its iterations to the screen, so they are captured and checked here.
  const std::string out = tqrtest::capture_stdout([&] { CNOIDAL_SOL(1.0f, 2.0f, 10.0f, Ur, uc, ut, shape); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"i = ", ", em1 = ", ", Ur = "})) << out;
  EXPECT_GT(Ur, 100.0f);  // a long wave in shallow water
  EXPECT_GT(uc, -ut);     // crest faster than trough
  EXPECT_LT(ut, 0.0f);
  EXPECT_LE(shape, 0.125f);
  EXPECT_GT(shape, 0.0f);
}

TEST_F(WaveFields, WaveComponentCelerities) {
  float k, sigma, c, cg;
  WCCG3(kTwoPi / 8, 0.0f, 10.0f, 0.0f, 0.0f, k, sigma, c, cg);
  EXPECT_NEAR(k, kTwoPi / 70.88f, 2e-4f);
  EXPECT_NEAR(c, sigma / k, 1e-5f);
  // Group velocity lies between half the phase speed, the deep-water limit, and the full phase
  // speed, the shallow-water limit.
  EXPECT_GT(cg, 0.5f * c);
  EXPECT_LT(cg, c);
  // Blocking: the no-current estimate times 2.5, with a warning.
  const std::string out = tqrtest::capture_stdout([&] { WCCG3(kTwoPi / 4, 0.0f, 2.0f, -3.0f, 0.0f, k, sigma, c, cg); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"WARNING: Wave blocking detected in wavenumber", "wa=", "v="})) << out;
  // About 0.962. WAVENUMBER answers the same input with a factor of 2, so the two routines are not
  // interchangeable when waves are blocked.
  EXPECT_NEAR(k, 2.5f * 0.3849f, 0.003f);
}

TEST_F(WaveFields, EnergyFluxGradientOnAWaveGrid) {
  // One component along +i over a bed shoaling from 10 m to 2 m: the flux changes along i only.
  const int ni = 5, nj = 3;
  Array3<float> H(ni, nj, 1, 1.0f);
  Array1<float> wa(1, kTwoPi / 8), wd(1, 0.0f), dx(ni, 10.0f), dy(nj, 10.0f);
  // Starting diss at -1 makes the zeros expected below prove that those cells were written.
  Array2<float> h(ni, nj, 10.0f), diss(ni, nj, -1.0f);
  // The depth changes between i = 4 and i = 5 only. At equal height the flux falls with the group
  // velocity, from about 7.2 m/s on 10 m to 4.2 m/s on 2 m, which gives positive dissipation on
  // both sides of the step. Cells 1 and 2 lie in uniform depth and get exactly 0.
  for (int j = 1; j <= nj; ++j) h(5, j) = 2.0f;
  WAVE_DISSIPATION(ni, nj, 1, H, wa, wd, h, dx, dy, 1025.0f, 9.81f, diss);
  for (int j = 1; j <= nj; ++j) {
    EXPECT_EQ(diss(1, j), 0.0f);
    EXPECT_EQ(diss(2, j), 0.0f);
    EXPECT_GT(diss(4, j), 10.0f);
    EXPECT_GT(diss(5, j), 10.0f);
  }
}
