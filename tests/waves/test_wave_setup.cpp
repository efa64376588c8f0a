// Set-up and run-up of a processed column, the maximum water level with the set-up finishing,
// and the corrections of a solved column (growth limits, breakwaters, mounds), on hand-built
// records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "column_fixture.h"
#include "support/test_support.h"
#include "waves/wavemodel.h"

using tqr::g_wm;

namespace {

// A record of ni columns of 5 m by 5 rows, every array the sweep's set-up step needs sized, and
// no structure or run-up cell.
struct SetupRecord {
  explicit SetupRecord(int ni = 6, int nj = 5) {
    wavetest::column_record(ni, nj, 3, 2, 5.0f, 5.0f);
    auto& w = g_wm;
    w.ni0 = ni;
    w.nj0 = nj;
    w.imod = 0;
    w.irs = 2;
    w.wmdepmax = 10.0f;
    for (tqr::Array1<float>* a : {&w.wmhqp, &w.wmrur1, &w.wmrur2, &w.wmrunupcoef, &w.wmsetb, &w.wmsetc})
      a->resize(w.wmdimj1 + 1);
    w.wmrunupcoef.fill(1.0f);
    w.wmsetup.fill(0.0f);
    w.wmsxx.fill(0.0f);
    w.wmsxy.fill(0.0f);
    w.wmbrkidx.fill(0);
    tqr::wave_sweep_lists();
  }
  ~SetupRecord() { tqr::WAVEMODEL_DEFAULT(); }
  // Depth of column i on every row.
  void column_depth(int i, float h) {
    for (int r = 1; r <= g_wm.wmdimj1; ++r) g_wm.wmdtot(i, r) = h;
  }
  // One run-up cell at (i, j) with its elevation.
  void runup_cell(int i, int j, float z) {
    auto& w = g_wm;
    w.wmnrunup = 1;
    for (tqr::Array1<int>* a : {&w.wmrui, &w.wmruj}) a->resize(1);
    w.wmruz.resize(1);
    w.wmrui(1) = i;
    w.wmruj(1) = j;
    w.wmruz(1) = z;
    tqr::wave_sweep_lists();
  }
};

TEST(WaveSetup, StressDifferenceAndSmoothing) {
  SetupRecord s;
  auto& w = g_wm;
  s.column_depth(2, 5.1f);
  s.column_depth(3, 5.0f);
  s.column_depth(4, 5.0f);
  for (int r = 1; r <= 5; ++r) w.wmsxx(3, r) = 0.003f;
  tqr::wave_setup_column(3);
  // 0.003 / 5 = 0.0006 on rows 2..4; the smoothing across rows sees the edge rows still at 0 and
  // halves with the previous column's 0.
  EXPECT_NEAR(w.wmsetup(3, 3), -0.0003f, 1e-7f);
  EXPECT_NEAR(w.wmsetup(3, 2), -0.0002f, 1e-7f);
  EXPECT_NEAR(w.wmsetup(3, 4), -0.0002f, 1e-7f);
  EXPECT_FLOAT_EQ(w.wmsetup(3, 1), w.wmsetup(3, 2));
  EXPECT_FLOAT_EQ(w.wmsetup(3, 5), w.wmsetup(3, 4));

  // A large stress difference changes the set-up by at most 1 mm before the smoothing: rows 2..4
  // fall to -0.0012, -0.0013, -0.0012, and the smoothing halves the change of row 3.
  for (int r = 1; r <= 5; ++r) w.wmsxx(4, r) = 1.0f;
  tqr::wave_setup_column(4);
  EXPECT_NEAR(w.wmsetup(4, 3), ((-0.0012f - 0.0013f - 0.0012f) / 3.0f - 0.0003f) / 2.0f, 1e-7f);
  EXPECT_GE(w.wmsetup(4, 3), w.wmsetup(3, 3) - 0.0005f);
}

TEST(WaveSetup, BreakingCellsAndTheirDamping) {
  struct Case {
    float h, expect;
  };
  // 0.010 + 0.1 / 5 = 0.030, smoothed with the previous 0.010 to 0.020, damped to 0.015; deeper
  // than 2 m the set-up is capped at 0.01 first.
  for (const Case c : {Case{1.5f, 0.015f}, Case{3.0f, 0.010f}}) {
    SetupRecord s;
    auto& w = g_wm;
    s.column_depth(2, c.h + 0.1f);
    s.column_depth(3, c.h);
    s.column_depth(4, c.h - 0.1f);
    for (int r = 1; r <= 5; ++r) {
      w.wmsetup(2, r) = 0.010f;
      w.wmbrkidx(3, r) = 1;
    }
    tqr::wave_setup_column(3);
    EXPECT_NEAR(w.wmsetup(3, 3), c.expect, 1e-6f) << c.h;
  }
  // Over a surf zone falling 0.1 m per column the set-up of the middle rows settles at 0.02 m
  // (x / 2 + 0.01 per column); near the side rows, whose neighbours are still 0 when smoothed,
  // it stays lower.
  SetupRecord s(20, 41);
  auto& w = g_wm;
  for (int i = 1; i <= 21; ++i) s.column_depth(i, 1.95f - 0.1f * static_cast<float>(i - 1));
  for (int i = 2; i <= 18; ++i) {
    for (int r = 1; r <= 41; ++r) w.wmbrkidx(i, r) = 1;
    tqr::wave_setup_column(i);
  }
  EXPECT_NEAR(w.wmsetup(17, 21), 0.02f, 1e-5f);
  EXPECT_NEAR(w.wmsetup(18, 21), 0.02f, 1e-5f);
  EXPECT_LT(w.wmsetup(18, 2), 0.019f);
}

TEST(WaveSetup, LastColumnTakesTheColumnBefore) {
  SetupRecord s(4);
  auto& w = g_wm;
  for (int r = 1; r <= 5; ++r) {
    w.wmsetup(3, r) = 0.01f * static_cast<float>(r);
    w.wmdtot(4, r) = r == 2 ? 0.0f : 1.0f;
  }
  w.wmsetup(1, 2) = 0.5f;
  tqr::wave_setup_column(4);
  EXPECT_FLOAT_EQ(w.wmsetup(4, 1), 0.01f);
  EXPECT_FLOAT_EQ(w.wmsetup(4, 2), 0.0f);  // dry
  EXPECT_FLOAT_EQ(w.wmsetup(4, 5), 0.05f);
  EXPECT_FLOAT_EQ(w.wmsetup(1, 2), 0.5f);  // column 1 is left alone
}

// A run-up cell ahead of column 2 on row 3 of a beach falling from hp to h, the next cell dry.
TEST(WaveSetup, RunupCoefficientFromTheBeachSlope) {
  struct Case {
    float drop, coef;
  };
  for (const Case c : {Case{0.5f, 0.3529f}, Case{1.5f, 0.99999f}}) {
    SetupRecord s;
    auto& w = g_wm;
    s.column_depth(1, 2.0f);
    s.column_depth(2, 2.0f - c.drop);
    s.column_depth(3, -1.0f);
    s.runup_cell(3, 3, 1.0f);
    tqr::wave_setup_column(2);
    EXPECT_NEAR(w.wmrunupcoef(3), c.coef, 1e-4f) << c.drop;
    EXPECT_FLOAT_EQ(w.wmrunupcoef(2), 1.0f);  // no run-up cell on the row
  }
}

// Overtopping a run-up cell 0.5 m high floods it and at most the 30 cells behind it that were
// as high as it.
TEST(WaveSetup, FloodingReachesAtMostThirtyCellsBehind) {
  SetupRecord s(45);
  auto& w = g_wm;
  s.column_depth(1, 2.0f);
  s.column_depth(2, 1.0f);
  for (int i = 3; i <= 46; ++i) s.column_depth(i, -0.5f);
  for (int r = 1; r <= 5; ++r) w.wmsetup(1, r) = 1.0f;
  for (int r = 1; r <= 6; ++r) w.wmhqp(r) = w.wmrur1(r) = w.wmrur2(r) = 10.0f;
  s.runup_cell(3, 3, 0.5f);
  tqr::wave_setup_column(2);
  // ep + (hp + Z - ep) / 5 = 1.3 m over a crest 0.5 m high.
  EXPECT_NEAR(w.wmdtot(3, 3), 0.8f, 1e-6f);
  for (int i = 4; i <= 33; ++i) {
    EXPECT_NEAR(w.wmdtot(i, 3), 0.8f, 1e-6f) << i;
    EXPECT_EQ(w.wmcode(i, 3), 1) << i;
    EXPECT_NEAR(w.wmdnode(i, 4), 0.8f, 1e-6f) << i;
  }
  EXPECT_FLOAT_EQ(w.wmdtot(34, 3), -0.5f);
  // The flooded cell spreads half its depth to the dry cells beside it, not further on.
  EXPECT_NEAR(w.wmdtot(3, 2), 0.4f, 1e-6f);
  EXPECT_NEAR(w.wmdtot(3, 4), 0.4f, 1e-6f);
  EXPECT_FLOAT_EQ(w.wmdtot(4, 2), -0.5f);
}

// ---- Maximum water level and set-up finishing

// A 4 x 3 grid and its depth file; cell (i, j) gets the set-up, height and depths of a case.
struct Finish {
  tqrtest::TempDir dir;
  explicit Finish(int irs, int irunup, float tide) {
    wavetest::column_record(4, 3, 3, 2, 1.0f, 5.0f);
    auto& w = g_wm;
    w.ni0 = 4;
    w.nj0 = 3;
    w.imod = 0;
    w.irs = irs;
    w.irunup = irunup;
    w.wmwlev = tide;
    w.wmhin = 1.0f;
    w.wmsetup.fill(0.0f);
    w.wmhgt.fill(0.0f);
    w.files.dep = dir.write("case.dep", "4 3 5.0 extra\n" + rows(1.0f));
  }
  ~Finish() { tqr::WAVEMODEL_DEFAULT(); }
  static std::string rows(float d, int I = 0, int J = 0, float v = 0.0f) {
    std::string s;
    for (int j = 3; j >= 1; --j)
      for (int i = 1; i <= 4; ++i) s += std::to_string(i == I && j == J ? v : d) + (i < 4 ? " " : "\n");
    return s;
  }
  void file_depth(int I, int J, float v) { dir.write("case.dep", "4 3 5.0\n" + rows(1.0f, I, J, v)); }
  float run() {
    tqr::wave_max_water_level();
    return 0.0f;
  }
};

TEST(WaveMaxLevel, WithoutTheSetupOutput) {
  for (auto [irunup, expect] : {std::pair{1, 1.6f}, std::pair{2, 1.1f}}) {
    Finish f(1, irunup, 0.5f);
    g_wm.wmhgt(2, 2) = 2.0f;
    g_wm.wmsetup(2, 2) = 0.1f;
    f.run();
    EXPECT_NEAR(g_wm.wmmaxwl(2, 2), expect, 1e-6f) << irunup;
    EXPECT_FLOAT_EQ(g_wm.wmsetup(2, 2), 0.1f);
  }
}

TEST(WaveMaxLevel, SetupFinishingOfACell) {
  struct Case {
    const char* name;
    int i, j, irunup;
    float tide, s0, H, depth, file_depth, level, setup;
  };
  const Case cases[] = {
      // Shore start: set-up and depth become H / 2.
      {"shore start", 2, 2, 2, 0.0f, 0.0f, 0.4f, 0.3f, 1.0f, 0.4f, 0.2f},
      // H below wmhsin / 4 on a cell not shallower than wmhsin: no level, no tide.
      {"small wave", 2, 2, 1, 0.5f, 0.0f, 0.2f, 1.5f, 1.0f, 0.0f, 0.0f},
      {"interior run-up", 2, 2, 2, 0.0f, 0.2f, 0.1f, 1.0f, 1.0f, 0.5f, 0.2f},
      {"interior, no wave", 2, 2, 2, 0.0f, 0.2f, 0.0f, 1.0f, 1.0f, 0.0f, 0.2f},
      {"first column", 1, 2, 2, 0.0f, 0.2f, 0.1f, 1.0f, 1.0f, 0.25f, 0.2f},
      {"last column", 4, 2, 2, 0.0f, 0.2f, 0.1f, 1.0f, 1.0f, 0.25f, 0.2f},
      {"tide added", 2, 2, 1, 0.5f, 0.2f, 0.1f, 1.0f, 1.0f, 1.0f, 0.7f},
      {"clipped high", 2, 2, 2, 0.0f, 50.0f, 1.0f, 1.0f, 1.0f, 125.0f, 45.0f},
      {"clipped low", 2, 2, 2, 0.0f, -7.0f, 1.0f, 1.0f, 10.0f, -6.5f, -5.0f},
      {"at the floor", 2, 2, 2, 0.0f, -5.0f, 1.0f, 1.0f, 10.0f, -4.5f, -5.0f},
      // Dry correction: the set-up reaches the land height, counted at most 20 m.
      {"high land", 2, 2, 2, 0.0f, 0.005f, 0.0f, 0.3f, -30.0f, 0.005f, 20.3f},
  };
  for (const Case& c : cases) {
    Finish f(2, c.irunup, c.tide);
    auto& w = g_wm;
    w.wmsetup(c.i, c.j) = c.s0;
    w.wmhgt(c.i, c.j) = c.H;
    w.wmdtot(c.i, c.j) = c.depth;
    if (c.file_depth != 1.0f) f.file_depth(c.i, c.j, c.file_depth);
    f.run();
    EXPECT_NEAR(w.wmmaxwl(c.i, c.j), c.level, 1e-5f) << c.name;
    EXPECT_NEAR(w.wmsetup(c.i, c.j), c.setup, 1e-5f) << c.name;
    if (std::string(c.name) == "shore start") {
      EXPECT_NEAR(w.wmdtot(c.i, c.j), 0.2f, 1e-6f);
    }
  }
}

TEST(WaveMaxLevel, FirstRowRunupDependsOnTheNeighbours) {
  for (const bool sheltered : {true, false}) {
    Finish f(2, 2, 0.0f);
    auto& w = g_wm;
    w.wmsetup(2, 1) = 0.2f;
    w.wmhgt(2, 1) = 0.2f;
    w.wmsetup(1, 1) = w.wmsetup(3, 1) = 0.05f;
    w.wmsetup(2, 2) = sheltered ? 0.05f : 0.0f;
    w.wmcode(3, 1) = 1;
    f.run();
    EXPECT_NEAR(w.wmmaxwl(2, 1), sheltered ? 0.3f : 0.5f, 1e-6f) << sheltered;
  }
}

TEST(WaveMaxLevel, DepthFileThatNoLongerFitsStops) {
  struct Case {
    std::string text, expect;
  };
  for (const Case& c : {Case{"4 2 5.0\n", "no longer matches the wave grid"},
                        Case{"4 3 5.0\n1 1 1 1\n1 1 1\n", "End of file reading the wave depth file"},
                        Case{"4 3 5.0\n1 1 1 1\n1 x 1 1\n", "Invalid depth value"}}) {
    Finish f(2, 2, 0.0f);
    f.dir.write("case.dep", c.text);
    tqrtest::StopGuard guard;
    const std::string text = tqrtest::stop_text([&] { f.run(); });
    EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    EXPECT_NE(text.find("case.dep"), std::string::npos) << text;
  }
}

// ---- Corrections of a solved column and structures

// A record of 5 columns by 3 rows of 8 m, 5 m columns, 10 s waves in direction bin 2 of 3,
// every row carrying energy E in the one bin (frequency 1 = 0.1 Hz).
struct Column {
  explicit Column(float E, float depth = 8.0f) {
    wavetest::column_record(5, 3, 3, 1, depth, 5.0f, 0.1f);
    auto& w = g_wm;
    w.ni0 = 5;
    w.nj0 = 3;
    w.wmpi = 3.1415927f;
    w.wmhfac = 4.0f;
    for (int r = 1; r <= 4; ++r) {
      w.wmerow(r) = E;
      w.wmspcol(r, 1, 2) = E;
      w.wmdirrow(r) = 0.0f;
    }
  }
  ~Column() { tqr::WAVEMODEL_DEFAULT(); }
  float H(int r) const { return 4.0f * std::sqrt(g_wm.wmerow(r)); }
  // One transmission structure at (i, j).
  void structure(int i, int j, int type, float value, float depth0) {
    auto& w = g_wm;
    w.wmnbrkw = 1;
    for (tqr::Array1<int>* a : {&w.wmbrkwi, &w.wmbrkwj, &w.wmbrkwk}) a->resize(1);
    for (tqr::Array1<float>* a : {&w.wmbrkwv, &w.wmbrkwd0}) a->resize(1);
    w.wmbrkwi(1) = i;
    w.wmbrkwj(1) = j;
    w.wmbrkwk(1) = type;
    w.wmbrkwv(1) = value;
    w.wmbrkwd0(1) = depth0;
    tqr::wave_sweep_lists();
  }
};

TEST(WaveCorrections, GrowthWithoutWind) {
  Column c(0.25f);  // H = 2 m
  auto& w = g_wm;
  w.wmwspd = 0.0f;
  w.wmhs(2, 1) = 1.6f;  // 25 % growth: cut
  w.wmhs(2, 2) = 1.8f;  // 11 %: kept
  w.wmhs(2, 3) = 0.4f;  // below 0.5 m: kept
  tqr::wave_column_corrections(3, 1);
  EXPECT_NEAR(c.H(1), 1.6f * std::sqrt(1.32f), 1e-5f);
  EXPECT_NEAR(16.0f * w.wmspcol(1, 1, 2), 1.32f * 1.6f * 1.6f, 1e-5f);
  EXPECT_FLOAT_EQ(c.H(2), 2.0f);
  EXPECT_FLOAT_EQ(c.H(3), 2.0f);
  // A step of several columns is not limited.
  Column d(0.25f);
  g_wm.wmhs(2, 1) = 1.6f;
  tqr::wave_column_corrections(3, 2);
  EXPECT_FLOAT_EQ(d.H(1), 2.0f);
}

TEST(WaveCorrections, FirstColumnUnderWindIsResetToTheReference) {
  for (auto [ibnd, expect] : {std::pair{0, 1.0f}, std::pair{1, 2.0f}}) {
    Column c(0.25f);
    auto& w = g_wm;
    w.wmwspd = 5.0f;
    w.ibnd = ibnd;
    for (int r = 1; r <= 3; ++r) w.wmhref(r) = 1.0f;
    w.wmhref(2) = 1.7f;  // within 20 %
    tqr::wave_column_corrections(1, 1);
    EXPECT_NEAR(c.H(1), expect, 1e-5f) << ibnd;
    EXPECT_NEAR(4.0f * std::sqrt(w.wmspcol(1, 1, 2)), expect, 1e-5f) << ibnd;
    EXPECT_FLOAT_EQ(c.H(2), 2.0f) << ibnd;
  }
}

TEST(WaveCorrections, FirstRowWaveNumbers) {
  {
    Column c(0.25f);
    auto& w = g_wm;
    w.wmwspd = 0.0f;
    for (int d = 1; d <= 3; ++d) {
      w.wmwavenum(1, 1, d) = 0.2f;
      w.wmwavenum(2, 1, d) = 0.1f;
    }
    w.wmspcol(2, 1, 2) = w.wmerow(2) = 0.5f;
    tqr::wave_column_corrections(1, 1);
    EXPECT_FLOAT_EQ(w.wmwavenum(1, 1, 3), 0.1f);
    EXPECT_FLOAT_EQ(w.wmspcol(1, 1, 2), 0.5f);
    EXPECT_FLOAT_EQ(w.wmerow(1), 0.5f);
  }
  {
    // No direction bins (or no wave number on row 2): nothing is compared, nothing traps.
    Column c(0.25f);
    auto& w = g_wm;
    w.wmwavenum(1, 1, 2) = 0.2f;
    w.wmndw = 0;
    tqr::wave_column_corrections(1, 1);
    w.wmndw = 3;
    tqr::wave_column_corrections(1, 1);
    EXPECT_FLOAT_EQ(w.wmwavenum(1, 1, 2), 0.2f);
    EXPECT_FLOAT_EQ(w.wmerow(1), 0.25f);
  }
}

// Wave number of a 10 s wave on 8 m (exact root of the dispersion relation).
float wavenumber8() {
  const double g = 9.806, om = 2.0 * M_PI / 10.0;
  double k = om * om / g;
  for (int n = 0; n < 200; ++n) k = om * om / (g * std::tanh(k * 8.0));
  return static_cast<float>(k);
}

TEST(WaveCorrections, FloatingBreakwater) {
  const float kappa = wavenumber8();
  struct Case {
    float draft, depth, divisor;
  };
  const float kh = kappa * 8.0f;
  for (const Case c : {Case{2.0f, 8.0f, 1.047f},
                       // Draft equal to the depth: 1 + (sinh(kh) k w)^2.
                       Case{8.0f, 8.0f, 1.0f + std::pow(std::sinh(kh) * kappa * 5.0f, 2.0f)},
                       // A long wave in very deep water: both arguments capped at 10.
                       Case{2.0f, 2000.0f, 0.0f}}) {
    Column col(0.25f, c.depth);
    auto& w = g_wm;
    for (int d = 1; d <= 3; ++d)
      for (int r = 1; r <= 3; ++r) w.wmwavenum(r, 1, d) = c.depth > 100.0f ? 0.5f : kappa;
    w.wmper(2, 2) = 10.0f;
    col.structure(3, 2, 3, c.draft, 0.0f);
    tqr::wave_transmission(3);
    const float div = 0.25f / w.wmerow(2);
    if (c.divisor > 0.0f) {
      EXPECT_NEAR(div, c.divisor, 0.002f * c.divisor) << c.draft << " " << c.depth;
    } else {
      const float A = std::sinh(10.0f) * 0.5f * 5.0f, B = std::cosh(10.0f);
      EXPECT_NEAR(div, (A / B) * (A / B) + 1.0f, 1e-3f);
    }
    EXPECT_FLOAT_EQ(w.wmspcol(2, 1, 2), w.wmerow(2));
    EXPECT_FLOAT_EQ(w.wmerow(1), 0.25f);  // other rows untouched
    EXPECT_EQ(w.wmfloatbw, 1);
  }
  // H x 0.978 in the first case.
  Column col(0.25f);
  for (int d = 1; d <= 3; ++d) g_wm.wmwavenum(2, 1, d) = kappa;
  col.structure(3, 2, 3, 2.0f, 0.0f);
  tqr::wave_transmission(3);
  EXPECT_NEAR(col.H(2) / 2.0f, 0.978f, 0.001f);
  tqr::wave_transmission(2);  // no structure in column 2
  EXPECT_NEAR(col.H(2) / 2.0f, 0.978f, 0.001f);
}

TEST(WaveCorrections, PorousBreakwaterCoefficientAndGrowthRatio) {
  struct Case {
    int type;
    float E, expect;  // expected energy after
  };
  // Hp = 1 m upwave, depth without the breakwater 1 m, 5 m wide: Kt = 0.4 / 1.01 + 0.64 x 0.2^0.31.
  const float Kt = 0.4f / 1.01f + 0.64f * std::pow(0.2f, 0.31f);
  const float qlow = 4.0f * std::sqrt(0.04f) / 1.01f, qhigh = 4.0f * std::sqrt(0.09f) / 1.01f;
  for (const Case c : {Case{6, 0.04f, 0.04f * Kt * Kt},           // q 0.79: Kt
                       Case{6, 0.09f, 0.09f / (1.25f * qhigh * qhigh)},  // q 1.19
                       Case{7, 0.04f, 0.04f * Kt * Kt},
                       Case{7, 0.09f, 0.09f / (1.5f * qhigh * qhigh)}}) {
    Column col(c.E);
    auto& w = g_wm;
    w.wmhs(2, 2) = 1.0f;
    col.structure(3, 2, c.type, 1.0f, 1.0f);
    tqr::wave_transmission(3);
    EXPECT_NEAR(w.wmerow(2), c.expect, 1e-6f) << c.type << " " << c.E;
    EXPECT_EQ(w.wmfloatbw, 0);
  }
  EXPECT_LT(qlow, 0.9f);
}

TEST(WaveCorrections, MoundCrestAndLee) {
  struct Case {
    int type;
    float crest, setup, crest_depth;
  };
  // H = 1 m at column 2; the crest cell (3, 2) is emergent (0.01 m), the cells behind it too; the
  // lee cells take 0.38 H (type 4) or 0.27 H, at most the crest depth.
  for (const Case c : {Case{4, -0.2f, 0.0f, 0.69f}, Case{5, -0.2f, 0.0f, 0.53f}, Case{4, 0.1f, 0.05f, 1.04f},
                       // A crest far above the water: H / 5 / u, u = |C| / (H + 0.01).
                       Case{4, -2.0f, 0.0f, 1.0f / 5.0f / (2.0f / 1.01f)}}) {
    wavetest::column_record(40, 3, 3, 1, 3.0f, 5.0f);
    auto& w = g_wm;
    w.ni0 = 40;
    w.nj0 = 3;
    w.wmhs(2, 2) = 1.0f;
    w.wmsetup(2, 2) = c.setup;
    for (int i = 3; i <= 40; ++i) w.wmdtot(i, 2) = 0.01f;
    w.wmnmound = 1;
    for (tqr::Array1<int>* a : {&w.wmmndi, &w.wmmndj, &w.wmmndk}) a->resize(1);
    for (tqr::Array1<float>* a : {&w.wmmndz, &w.wmstrw1, &w.wmstrw2}) a->resize(1);
    w.wmmndi(1) = 3;
    w.wmmndj(1) = 2;
    w.wmmndk(1) = c.type;
    w.wmstrw2(1) = c.crest;
    tqr::wave_sweep_lists();
    tqr::wave_mounds(2);
    EXPECT_NEAR(w.wmdtot(3, 2), c.crest_depth, 1e-5f) << c.type << " " << c.crest;
    const float lee = std::min(c.type == 4 ? 0.38f : 0.27f, w.wmdtot(3, 2));
    for (int i = 4; i <= 33; ++i) EXPECT_NEAR(w.wmdtot(i, 2), lee, 1e-6f) << i;
    EXPECT_FLOAT_EQ(w.wmdtot(34, 2), 0.01f);
    EXPECT_NEAR(w.wmdnode(3, 3), (w.wmdtot(3, 2) + 0.01f) / 2.0f, 1e-6f);
    tqr::WAVEMODEL_DEFAULT();
  }
  // A submerged crest cell is deepened by up to half the height.
  wavetest::column_record(6, 3, 3, 1, 3.0f, 5.0f);
  auto& w = g_wm;
  w.ni0 = 6;
  w.nj0 = 3;
  w.wmhs(2, 2) = 1.0f;
  w.wmdtot(3, 2) = 2.0f;
  w.wmdtot(4, 2) = 2.1f;
  w.wmnmound = 1;
  for (tqr::Array1<int>* a : {&w.wmmndi, &w.wmmndj, &w.wmmndk}) a->resize(1);
  for (tqr::Array1<float>* a : {&w.wmmndz, &w.wmstrw1, &w.wmstrw2}) a->resize(1);
  w.wmmndi(1) = 3;
  w.wmmndj(1) = 2;
  w.wmmndk(1) = 4;
  tqr::wave_sweep_lists();
  tqr::wave_mounds(2);
  EXPECT_NEAR(w.wmdtot(3, 2), 2.0f + 0.5f * 0.25f, 1e-6f);
  EXPECT_FLOAT_EQ(w.wmdtot(4, 2), 2.125f);  // the cell behind is as deep at least
  tqr::WAVEMODEL_DEFAULT();
}

}  // namespace
