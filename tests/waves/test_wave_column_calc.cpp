// Column solution: runs of rows, first column, growth limit, and the energy balance of a
// column step.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "column_fixture.h"

namespace {

using tqr::g_wm;

// Column i = 2 of a record of nrow rows; every row of the upwave spectrum holds energy e per bin.
void setup(int nrow, int nd, float e, float depth = 5.0f) {
  wavetest::column_record(4, nrow, nd, 1, depth);
  for (int r = 1; r <= g_wm.wmdimj2; ++r)
    for (int d = 1; d <= nd; ++d) g_wm.wmspcol(r, 1, d) = e;
}

// Codes of column i; code 0 rows are dry.
void codes(int i, const std::vector<int>& c) {
  for (size_t j = 0; j < c.size(); ++j) {
    const int r = static_cast<int>(j) + 1;
    g_wm.wmcode(i, r) = c[j];
    if (c[j] == 0) g_wm.wmdtot(i, r) = 0.0f;
  }
}

std::string wet_rows() {
  std::string s;
  for (int r = 1; r <= g_wm.wmnjc; ++r) s += g_wm.wmerow(r) > 0.0f ? '+' : '0';
  return s;
}

class WaveCalc : public ::testing::Test {
 protected:
  void TearDown() override { tqr::WAVEMODEL_DEFAULT(); }
};

TEST_F(WaveCalc, RowsOutsideSolvedRunsEndWithoutEnergy) {
  struct Case {
    std::vector<int> codes;
    std::string wet;
  };
  const Case cases[] = {
      {{2, 1, 5, 0, 0, 4, 1, 2}, "+++00+++"},
      {{2, 1, 1, 1, 2}, "+++++"},
      {{2, 1, 3, 1, 2}, "+++++"},
      {{0, 0, 0, 0, 0}, "00000"},
      {{2, 1, 5, 0, 0, 4, 1, 8}, "+++00000"},  // the second run is still open at the last row
      {{1, 1, 1, 1, 8}, "00000"},
  };
  for (const Case& c : cases) {
    const int nrow = static_cast<int>(c.codes.size());
    setup(nrow, 5, 0.01f);
    codes(2, c.codes);
    g_wm.wmcode(1, nrow) = 0;  // keeps a code 8 in the last row
    tqr::CALC_INLINE(2, 1);
    EXPECT_EQ(wet_rows(), c.wet);
    for (int r = 1; r <= nrow; ++r) {
      float sum = 0.0f;
      for (int d = 1; d <= 5; ++d) {
        EXPECT_GE(g_wm.wmspcol(r, 1, d), 0.0f);
        sum += g_wm.wmspcol(r, 1, d);
      }
      EXPECT_FLOAT_EQ(sum, g_wm.wmerow(r));
      if (c.wet[static_cast<size_t>(r - 1)] == '+') {
        EXPECT_NEAR(sum, 0.05f, 0.01f) << r;
      }
    }
  }
  // A dry row inside a run takes part in it.
  setup(5, 5, 0.01f);
  codes(2, {2, 1, 0, 1, 2});
  tqr::CALC_INLINE(2, 1);
  EXPECT_EQ(g_wm.wmcode(2, 3), 0);
  for (int r : {1, 2, 4, 5}) EXPECT_NEAR(g_wm.wmerow(r), 0.05f, 0.01f) << r;
  EXPECT_GE(g_wm.wmerow(3), 0.0f);
  EXPECT_TRUE(std::isfinite(g_wm.wmerow(3)));
  // A land row inside a run (flooded by run-up) weighs 0 in the smoothing across rows: with its
  // depth as weight, 1 + 1e-4 + 1 - 2.0002 would leave a denominator of -1e-4 beside rows of 1 m.
  setup(5, 5, 0.01f, 1.0f);
  codes(2, {2, 1, 0, 1, 2});
  g_wm.wmdtot(2, 3) = -2.0002f;
  tqr::CALC_INLINE(2, 1);
  for (int r : {1, 2, 4, 5}) EXPECT_NEAR(g_wm.wmerow(r), 0.05f, 0.01f) << r;
  EXPECT_GE(g_wm.wmerow(3), 0.0f);
  EXPECT_LT(g_wm.wmerow(3), 0.06f);
}

TEST_F(WaveCalc, CodesOfTheColumnArePrepared) {
  setup(6, 5, 0.01f);
  codes(1, {2, 1, 1, 0, 1, 2});
  codes(2, {0, 8, 9, 8, 1, 0});
  tqr::CALC_INLINE(2, 1);
  // Row 2 takes its upwave code 1, then the first wet row from below becomes 4 and the first
  // wet row from above 5; row 4 has a dry upwave cell and keeps its 8.
  EXPECT_EQ(g_wm.wmcode(2, 1), 0);
  EXPECT_EQ(g_wm.wmcode(2, 2), 4);
  EXPECT_EQ(g_wm.wmcode(2, 3), 1);
  EXPECT_EQ(g_wm.wmcode(2, 4), 8);
  EXPECT_EQ(g_wm.wmcode(2, 5), 5);
  EXPECT_EQ(g_wm.wmcode(2, 6), 0);
}

TEST_F(WaveCalc, FirstColumnIsOnlyConverted) {
  setup(8, 5, 0.01f);
  codes(1, {2, 1, 5, 0, 0, 4, 1, 2});
  tqr::CALC_INLINE(1, 1);
  EXPECT_EQ(wet_rows(), "+++00000");
  for (int r = 1; r <= 3; ++r)
    for (int d = 1; d <= 5; ++d) EXPECT_NEAR(g_wm.wmspcol(r, 1, d), 0.01f, 1e-8f);
}

TEST_F(WaveCalc, GrowthIsLimitedByDepth) {
  // Without a solver the wind-sea start values stand; the limiter cuts every row back to
  // 1 + 0.5 tanh(h / 5) times its upwave action.
  for (float depth : {5.0f, 2.0f}) {
    setup(5, 7, 1e-5f, depth);
    g_wm.isolv = 3;
    g_wm.wmwspd = 20.0f;
    g_wm.wmdxw(1) = 1000.0f;  // the wind has ramped up in column 2
    tqr::CALC_INLINE(2, 1);
    const float lim = 1.0f + 0.5f * std::tanh(depth / 5.0f);
    for (int r = 1; r <= 5; ++r)
      for (int d = 1; d <= 7; ++d) EXPECT_NEAR(g_wm.wmspcol(r, 1, d), 1e-5f * lim, 1e-5f * lim * 1e-4f) << r << " " << d;
  }
}

// Upwave energy e on every row; column 2 with cell depth dc between corner depths dw (west) and
// de (east), column 1 with depth du. One direction bin along the sweep.
float step_energy(float du, float dc, float dw, float de, float e) {
  setup(5, 1, e, dc);
  g_wm.akap = 0.0f;
  for (int j = 1; j <= g_wm.wmdimj2; ++j) {
    g_wm.wmdtot(1, j) = du;
    g_wm.wmdnode(2, j) = dw;
    g_wm.wmdnode(3, j) = de;
  }
  tqr::CALC_INLINE(2, 1);
  for (int r = 2; r <= 5; ++r) EXPECT_FLOAT_EQ(g_wm.wmspcol(r, 1, 1), g_wm.wmspcol(1, 1, 1));
  return g_wm.wmspcol(3, 1, 1);
}

TEST_F(WaveCalc, ColumnStepKeepsTheActionFlux) {
  const float omega = 6.2831853f * 0.1f;
  auto disp = [&](float d, float& cg, float& sigma) {
    float c, k;
    tqr::WCCG_INLINE(0.0f, d, 0.0f, 0.0f, omega, c, cg, sigma, k);
  };
  // Equal depths: the energy is kept.
  EXPECT_NEAR(step_energy(5.0f, 5.0f, 5.0f, 5.0f, 0.2f), 0.2f, 0.2f * 1e-5f);
  // A shoaling step: N cg through the east face equals the upwave N cg through the west face.
  const float e = step_energy(5.0f, 4.0f, 5.0f, 3.0f, 0.2f);
  float cgw, cge, cgx, su, sc;
  disp(5.0f, cgw, su);
  disp(3.0f, cge, cgx);
  disp(4.0f, cgx, sc);
  const float lhs = e / sc * cge, rhs = 0.2f / su * cgw;
  EXPECT_NEAR(lhs / rhs, 1.0f, 1e-5f);
  EXPECT_GT(e, 0.2f * 1.02f);  // shoaling raises the energy
}

TEST_F(WaveCalc, DirectionalDiffusionSpreadsSymmetrically) {
  for (float akap : {1.0f, 0.0f}) {
    setup(5, 7, 0.0f);
    for (int r = 1; r <= g_wm.wmdimj2; ++r) g_wm.wmspcol(r, 1, 4) = 0.1f;
    g_wm.akap = akap;
    tqr::CALC_INLINE(2, 1);
    double m = 0.0, tot = 0.0;
    for (int r = 1; r <= 5; ++r)
      for (int d = 1; d <= 7; ++d) {
        const float x = g_wm.wmspcol(r, 1, d);
        m += x * g_wm.wmtheta(d);
        tot += x;
        if (d != 4) {
          EXPECT_LT(x, g_wm.wmspcol(r, 1, 4)) << r << " " << d;
        }
      }
    // Mean direction within 2e-4 rad of 0 (the bins are 0.39 rad wide). The two side bins get
    // shares of the same size; they differ only as far as the solver lets small values settle
    // (its change measure counts values above a thousandth of the largest).
    EXPECT_NEAR(m / tot, 0.0, 2e-4);
    const float side = g_wm.wmspcol(3, 1, 3);
    if (akap > 0.0f) {
      EXPECT_GT(side, 1e-4f * g_wm.wmspcol(3, 1, 4));
      EXPECT_LT(side, 1e-2f * g_wm.wmspcol(3, 1, 4));
      const float other = g_wm.wmspcol(3, 1, 5);
      EXPECT_NEAR(other, side, 0.35f * std::max(other, side));
      EXPECT_LT(g_wm.wmspcol(3, 1, 2), 1e-3f * side);
    } else {
      EXPECT_EQ(side, 0.0f);
    }
  }
}

}  // namespace

namespace {

TEST(WaveCalcSpreading, RowBehindADryCornerSpreadsOverTheBins) {
  // Row 2 lies downwave of a dry cell (code 6); row 3 above it spreads its action. Without a
  // solver the spread start values stand (after the smoothing with row 4).
  for (float akap : {1.0f, 0.0f}) {
    setup(5, 7, 0.0f);
    for (int r = 1; r <= 5; ++r) g_wm.wmspcol(r, 1, 5) = 0.1f;
    codes(2, {2, 6, 1, 1, 2});
    g_wm.isolv = 3;
    g_wm.akap = akap;
    tqr::CALC_INLINE(2, 1);
    const float p = g_wm.wmspcol(4, 1, 5);
    EXPECT_GT(p, 0.05f);
    for (int r : {1, 2, 5})
      for (int d : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(g_wm.wmspcol(r, 1, d), 0.0f) << r << " " << d;
    if (akap == 0.0f) {
      for (int d : {1, 4, 7}) EXPECT_EQ(g_wm.wmspcol(3, 1, d), 0.0f) << d;
      continue;
    }
    // Below the peak bin 5 the ramp grows away from the peak: (5 - d) p 150 / 180, halved by the
    // smoothing with row 4.
    for (int d = 1; d <= 4; ++d)
      EXPECT_NEAR(g_wm.wmspcol(3, 1, d), 0.5f * (5 - d) * 150.0f / 180.0f * 0.1f, 1e-3f) << d;
    // Above it: (d - 4) p / 84 x 100 / 2.5, bin 7 above the peak value.
    EXPECT_NEAR(g_wm.wmspcol(3, 1, 7), 0.5f * 3.0f * 100.0f / 84.0f / 2.5f * 0.1f, 1e-3f);
    EXPECT_NEAR(g_wm.wmspcol(3, 1, 5), 0.1f, 1e-3f);
  }
}

}  // namespace

namespace {

TEST(WaveCalcArrays, WorkArraysAreSizedOnce) {
  setup(8, 5, 0.01f);
  const float* act = g_wm.wmact.data();
  const float* coef = g_wm.wmcoef.data();
  const float* save = g_wm.wmactsave.data();
  for (int i = 2; i <= 3; ++i) tqr::CALC_INLINE(i, 1);
  EXPECT_EQ(g_wm.wmact.data(), act);
  EXPECT_EQ(g_wm.wmcoef.data(), coef);
  EXPECT_EQ(g_wm.wmactsave.data(), save);
  EXPECT_EQ(g_wm.wmcoef.extent(2), g_wm.wmdimjd);
  tqr::WAVEMODEL_DEFAULT();
}

}  // namespace

namespace {

// Column 2 of a sloping beach of 300 rows x 35 bins x 3 frequencies with a current, breaking and
// wind in steps of two parts, and two runs of rows split by a dry stretch: the spectrum and row
// energies after the column are the same, bit for bit, on any thread count (every row pass is a
// static split, and the solver's blocks depend on the system size alone).
TEST(WaveCalcThreads, ColumnIsTheSameOnAnyThreadCount) {
  std::vector<float> ref;
  for (const int threads : {1, 3, 8}) {
    wavetest::OmpThreads team(threads);
    const int nrow = 300, nd = 35, nf = 3;
    wavetest::column_record(4, nrow, nd, nf, 8.0f, 150.0f, 0.08f);
    for (int i = 1; i <= g_wm.wmdimi2; ++i)
      for (int j = 1; j <= g_wm.wmdimj2; ++j) {
        const float d = 1.0f + 9.0f * static_cast<float>(j) / static_cast<float>(nrow) - 0.3f * static_cast<float>(i);
        g_wm.wmdtot(i, j) = std::max(d, 0.5f);
        g_wm.wmdnode(i, j) = std::max(d + 0.2f, 0.5f);
        g_wm.wmunode(i, j) = g_wm.wmuw(i, j) = 0.3f;
        g_wm.wmvnode(i, j) = g_wm.wmvw(i, j) = -0.2f;
        g_wm.wmfric(i, j) = 0.01f;
      }
    codes(2, std::vector<int>(140, 1));
    g_wm.wmcode(2, 1) = 2;
    g_wm.wmcode(2, 140) = 5;
    for (int r = 141; r <= 150; ++r) {
      g_wm.wmcode(2, r) = 0;
      g_wm.wmdtot(2, r) = 0.0f;
    }
    g_wm.wmcode(2, 151) = 4;
    g_wm.iwvbk = 2;
    g_wm.wmwspd = 8.0f;
    g_wm.wmwdir = 0.2f;
    g_wm.wmstep = 300.0f;  // two parts of 150 m under the wind
    for (int r = 1; r <= nrow; ++r)
      for (int f = 1; f <= nf; ++f)
        for (int d = 1; d <= nd; ++d) {
          const float a = g_wm.wmtheta(d);
          g_wm.wmspcol(r, f, d) = 0.01f * std::exp(-4.0f * a * a) / static_cast<float>(f);
        }
    tqr::CALC_INLINE(2, 1);
    std::vector<float> now;
    for (int r = 1; r <= nrow; ++r) {
      now.push_back(g_wm.wmerow(r));
      for (int f = 1; f <= nf; ++f)
        for (int d = 1; d <= nd; ++d) now.push_back(g_wm.wmspcol(r, f, d));
    }
    // Both runs carry energy; the dry stretch none.
    EXPECT_GT(g_wm.wmerow(70), 0.0f);
    EXPECT_GT(g_wm.wmerow(220), 0.0f);
    EXPECT_EQ(g_wm.wmerow(145), 0.0f);
    tqr::WAVEMODEL_DEFAULT();
    if (ref.empty()) {
      ref = now;
      continue;
    }
    ASSERT_EQ(now.size(), ref.size());
    size_t diff = 0;
    for (size_t j = 0; j < now.size(); ++j) diff += now[j] == ref[j] ? 0 : 1;
    EXPECT_EQ(diff, 0u) << "values differing from one thread on " << threads << " threads";
  }
}

}  // namespace
