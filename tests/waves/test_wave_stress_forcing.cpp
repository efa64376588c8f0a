// Radiation stresses, energy flux, dissipation and wave forcing of a record, on hand-built
// fields of a small oriented grid.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "column_fixture.h"
#include "waves/wavemodel.h"

using tqr::g_wm;

namespace {

constexpr float kG = 9.806f;

// n = cg / c of a 10 s wave from the wavenumber kk on depth h.
float ratio_n(float kk, float h) {
  const float x = 2.0f * kk * h;
  return 0.5f * (1.0f + x / std::sinh(std::min(x, 10.0f)));
}

// Grid of ni x nj cells of depth h with one wave bin: the middle direction bin (0 degrees) of
// frequency 0.1 Hz holding energy E with wavenumber kk on every row.
void one_bin(int ni, int nj, float h, float kk, float E) {
  wavetest::column_record(ni, nj, 5, 1, h, 1.0f);
  for (int r = 1; r <= nj; ++r) {
    g_wm.wmwavenum(r, 1, 3) = kk;
    g_wm.wmspcol(r, 1, 3) = E;
  }
}

class WaveStress : public ::testing::Test {
 protected:
  void TearDown() override { tqr::WAVEMODEL_DEFAULT(); }
};

TEST_F(WaveStress, NormalWaveStressesFollowLinearTheory) {
  struct Case {
    float h, kk, n;
  };
  // Exact 10 s wavenumbers on 10 m and 2 m.
  for (const Case c : {Case{10.0f, 0.06804f, 0.874f}, Case{2.0f, 0.1425f, 0.9735f}}) {
    SCOPED_TRACE(c.h);
    one_bin(4, 5, c.h, c.kk, 0.125f);
    EXPECT_NEAR(ratio_n(c.kk, c.h), c.n, 0.001f);
    tqr::SXYCALC_INLINE(2);
    const float gE = kG * 0.125f;
    for (int r = 1; r <= 5; ++r) {
      EXPECT_NEAR(g_wm.wmsxx(2, r) / gE, 2.0f * c.n - 0.5f, 0.002f);
      EXPECT_NEAR(g_wm.wmsyy(2, r) / gE, c.n - 0.5f, 0.002f);
      EXPECT_NEAR(g_wm.wmsxy(2, r), 0.0f, 1e-6f);
    }
  }
  EXPECT_NEAR(g_wm.wmsxx(2, 3) / (kG * 0.125f), 1.447f, 0.002f);
}

TEST_F(WaveStress, DryCellsBackwardSweepAndNarrowGrids) {
  one_bin(4, 5, 10.0f, 0.06804f, 0.125f);
  // An oblique bin for the shear: bin 4 lies at 30 degrees.
  g_wm.wmwavenum(3, 1, 4) = 0.06804f;
  g_wm.wmspcol(3, 1, 4) = 0.125f;
  g_wm.wmdtot(2, 4) = 0.0f;
  tqr::SXYCALC_INLINE(2);
  EXPECT_FLOAT_EQ(g_wm.wmsxx(2, 4), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmsyy(2, 4), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmsxx(2, 5), 0.0f);  // the last row copies the dry one
  const float sxx = g_wm.wmsxx(2, 3), syy = g_wm.wmsyy(2, 3), sxy = g_wm.wmsxy(2, 3);
  // Row 3 takes n on its three-row mean depth, 20 / 3 m next to the dry row.
  EXPECT_NEAR(sxy, kG * 0.125f * ratio_n(0.06804f, 20.0f / 3.0f) * 0.5f * std::sqrt(3.0f) / 2.0f, 1e-3f);
  // The backward sweep adds its normal stresses and subtracts its shear; the dry cell stays.
  g_wm.wmbackward = 1;
  tqr::SXYCALC_INLINE(2);
  EXPECT_FLOAT_EQ(g_wm.wmsxx(2, 3), 2.0f * sxx);
  EXPECT_FLOAT_EQ(g_wm.wmsyy(2, 3), 2.0f * syy);
  EXPECT_FLOAT_EQ(g_wm.wmsxy(2, 3), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmsxx(2, 4), 0.0f);

  // Two rows: nothing computed, only the edge copies.
  one_bin(4, 2, 10.0f, 0.06804f, 0.125f);
  g_wm.wmsxx(2, 1) = 7.0f;
  g_wm.wmsxx(2, 2) = 3.0f;
  tqr::SXYCALC_INLINE(2);
  EXPECT_FLOAT_EQ(g_wm.wmsxx(2, 1), 3.0f);
  EXPECT_FLOAT_EQ(g_wm.wmsxx(2, 2), 3.0f);
}

TEST_F(WaveStress, EnergyFluxOfANormalWave) {
  // E cg with the model's 10 m wavenumber: 0.125 x 8.09 = 1.011 m3/s.
  one_bin(4, 5, 10.0f, 0.06804f, 0.125f);
  const float cg = ratio_n(0.06804f, 10.0f) * 2.0f * 3.1415927f * 0.1f / 0.06804f;
  g_wm.ipass = 0;
  tqr::DISSIP1_INLINE(2);
  for (int r = 1; r <= 5; ++r) {
    EXPECT_NEAR(g_wm.wmfluxx(2, r), 0.125f * cg, 1e-4f);
    EXPECT_NEAR(g_wm.wmfluxy(2, r), 0.0f, 1e-6f);
  }
  EXPECT_NEAR(g_wm.wmfluxx(2, 3), 1.011f, 0.005f);
  // The one-component form from H, T and the row direction: the same flux for H = 4 sqrt(E)...
  // with (H^2 / 16) n c, the energy taken as H^2 / 16.
  g_wm.wmifp = 1;
  for (int r = 1; r <= 5; ++r) {
    g_wm.wmdirrow(r) = 0.0f;  // the direction of bin 3
    g_wm.wmhs(3, r) = 4.0f * std::sqrt(0.125f);
    g_wm.wmper(3, r) = 10.0f;
  }
  tqr::DISSIP_INLINE(3);
  EXPECT_NEAR(g_wm.wmfluxx(3, 3), 0.125f * cg, 1e-3f);
  // The second pass adds its flux.
  g_wm.ipass = 2;
  tqr::DISSIP1_INLINE(2);
  EXPECT_NEAR(g_wm.wmfluxx(2, 3), 2.0f * 0.125f * cg, 2e-4f);
  // A dry cell has no flux; its neighbours' smoothed values include that zero. Rows 3 and 5 see
  // the dry cell in their three-row depth and carry a flux F'; row 2 carries F.
  one_bin(4, 6, 10.0f, 0.06804f, 0.125f);
  g_wm.ipass = 0;
  g_wm.wmdtot(2, 4) = 0.0f;
  tqr::DISSIP1_INLINE(2);
  const float F = 0.125f * cg, F1 = 1.5f * g_wm.wmfluxx(2, 4);
  EXPECT_GT(F1, F);  // the group speed on the 6.7 m three-row depth
  EXPECT_FLOAT_EQ(g_wm.wmfluxx(2, 5), 2.0f * F1 / 3.0f);
  EXPECT_NEAR(g_wm.wmfluxx(2, 3), (F + F1) / 3.0f, 1e-4f);
  EXPECT_NEAR(g_wm.wmfluxx(2, 2), (2.0f * F + F1) / 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ(g_wm.wmfluxx(2, 1), g_wm.wmfluxx(2, 2));
  EXPECT_FLOAT_EQ(g_wm.wmfluxx(2, 6), g_wm.wmfluxx(2, 5));
}

// Flux fields of n x m cells of 1 m from a function of (i, j).
template <class F>
void flux_field(int n, int m, F f) {
  wavetest::column_record(n, m, 5, 1, 1.0f, 1.0f);
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i) {
      g_wm.wmfluxx(i, j) = f(i, j);
      g_wm.wmfluxy(i, j) = 0.5f;
    }
  g_wm.ipass = 0;
}

TEST_F(WaveStress, DissipationFromFluxDivergence) {
  struct Case {
    const char* what;
    float (*fx)(int, int);
    float expect;
  };
  const Case cases[] = {
      {"falling 1 m3/s per metre", [](int i, int) { return 20.0f - static_cast<float>(i); }, -kG},
      {"uniform", [](int, int) { return 3.0f; }, 0.0f},
      {"growing", [](int i, int) { return static_cast<float>(i * i); }, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    flux_field(6, 5, c.fx);
    tqr::DFDS_INLINE();
    for (int j = 1; j <= 5; ++j)
      for (int i = 1; i <= 6; ++i) EXPECT_NEAR(g_wm.wmdiss(i, j), c.expect, 1e-4f) << i << "," << j;
  }
  // A NaN in the flux gives 0 where it reaches, and no trap.
  flux_field(6, 5, [](int i, int) { return 20.0f - static_cast<float>(i); });
  g_wm.wmfluxx(3, 3) = std::numeric_limits<float>::quiet_NaN();
  tqr::DFDS_INLINE();
  EXPECT_FLOAT_EQ(g_wm.wmdiss(2, 3), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmdiss(4, 2), 0.0f);
  EXPECT_NEAR(g_wm.wmdiss(6, 3), -kG, 1e-4f);
  // Fewer than three columns or rows: no dissipation.
  for (auto [n, m] : {std::pair{2, 5}, std::pair{6, 2}}) {
    flux_field(n, m, [](int i, int) { return 20.0f - static_cast<float>(i); });
    g_wm.wmdiss.fill(-1.0f);
    tqr::DFDS_INLINE();
    EXPECT_FLOAT_EQ(g_wm.wmdiss(1, 1), 0.0f);
  }
}

TEST_F(WaveStress, FirstPassHalfTurnOfTheFlux) {
  flux_field(5, 4, [](int i, int j) { return static_cast<float>(10 * i + j); });
  g_wm.wmfluxx(6, 5) = 99.0f;  // outside the active grid
  g_wm.ipass = 1;
  tqr::DFDS_INLINE();
  EXPECT_FLOAT_EQ(g_wm.wmfluxx(1, 1), -54.0f);
  EXPECT_FLOAT_EQ(g_wm.wmfluxx(2, 3), -42.0f);
  EXPECT_FLOAT_EQ(g_wm.wmfluxy(1, 1), -0.5f);
  EXPECT_FLOAT_EQ(g_wm.wmfluxx(6, 5), 99.0f);
  tqr::DFDS_INLINE();
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(g_wm.wmfluxx(i, j), static_cast<float>(10 * i + j));
}

// Stresses of n x m cells of depth h varying along i only: Sxx = a i, Sxy = b i.
void stress_field(int n, int m, float h, float a, float b) {
  wavetest::column_record(n, m, 5, 1, h, 1.0f);
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i) {
      g_wm.wmsxx(i, j) = a * static_cast<float>(i);
      g_wm.wmsxy(i, j) = b * static_cast<float>(i);
      g_wm.wmsyy(i, j) = 4.0f;
      g_wm.wmbrkidx(i, j) = 1;
      g_wm.wmdir(i, j) = 0.0f;
    }
  g_wm.wmhin = 1.0f;
  g_wm.ipass = 0;
  g_wm.ibk = 0;
  g_wm.iroll = 0;
}

TEST_F(WaveStress, ForcingFromStressGradients) {
  stress_field(6, 5, 1.0f, -3.0e-4f, 1.0e-4f);
  tqr::RSTRESS_INLINE();
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 6; ++i) {
      EXPECT_NEAR(g_wm.wmfx(i, j), 3.0e-4f, 1e-8f);
      EXPECT_NEAR(g_wm.wmfy(i, j), -1.0e-4f, 1e-8f);
    }
  // Not breaking: a cell no deeper than the incident height is not damped; 2 m deeper is
  // divided by e^2, 20 m deeper by e^10.
  struct Case {
    float h, div;
  };
  for (const Case c : {Case{1.0f, 1.0f}, Case{3.0f, 7.389056f}, Case{21.0f, 22026.47f}}) {
    stress_field(6, 5, c.h, -3.0e-4f, 0.0f);
    g_wm.wmbrkidx(3, 3) = 0;
    tqr::RSTRESS_INLINE();
    EXPECT_NEAR(g_wm.wmfx(3, 3) * c.div, 3.0e-4f, 1e-8f) << c.h;
    EXPECT_NEAR(g_wm.wmfx(3, 2), 3.0e-4f, 1e-8f);
  }
}

TEST_F(WaveStress, ForcingCappedNextToDryCells) {
  // A force of 0.01 m2/s2 next to dry cells of 1 m x 1 m: the cap is 0.0005 sqrt(2) / N.
  const float cap = 0.0005f * std::sqrt(2.0f);
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> dry;
    float expect;
  };
  const Case cases[] = {
      {"one side neighbour", {{4, 3}}, cap},
      {"two side neighbours", {{4, 3}, {3, 4}}, cap / 2.0f},
      {"a corner alone", {{4, 4}}, cap},
      {"side and corner: the corner does not count", {{4, 3}, {4, 4}}, cap},
      {"no dry neighbour", {}, 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stress_field(6, 5, 1.0f, -0.01f, 0.0f);
    for (auto [i, j] : c.dry) g_wm.wmdtot(i, j) = 0.0f;
    tqr::RSTRESS_INLINE();
    EXPECT_NEAR(g_wm.wmfx(3, 3), c.expect, 1e-7f);
    EXPECT_NEAR(g_wm.wmfy(3, 3), 0.0f, 1e-9f);
  }
  // A cell shallower than 1 cm has no forcing; the grid edge itself does not count as dry.
  stress_field(6, 5, 1.0f, -0.01f, 0.0f);
  g_wm.wmdtot(3, 3) = 0.005f;
  tqr::RSTRESS_INLINE();
  EXPECT_FLOAT_EQ(g_wm.wmfx(3, 3), 0.0f);
  EXPECT_NEAR(g_wm.wmfx(6, 5), 0.01f, 1e-7f);
}

TEST_F(WaveStress, RollerFedByDissipation) {
  stress_field(6, 5, 1.0f, 0.0f, 0.0f);
  g_wm.ibk = 2;
  g_wm.iroll = 4;
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 6; ++i) {
      g_wm.wmkcell(i, j) = 1.0f;
      g_wm.wmper(i, j) = 10.0f;
    }
  g_wm.wmdiss(2, 3) = -0.1f;
  tqr::RSTRESS_INLINE();
  // Phase speed: min(2 pi / 10 / 1, sqrt(g x 1)) = 0.628 m/s.
  const float C = 2.0f * 3.1415927f / 10.0f;
  EXPECT_NEAR(g_wm.wmkcell(2, 3), C, 1e-5f);
  const float R = 1.0f * -0.1f / std::max(C, 0.5f);
  // The roller energy enters Sxx with the waves along i: Sxx = -R there.
  EXPECT_NEAR(g_wm.wmsxx(2, 3), -R, 1e-6f);
  EXPECT_NEAR(g_wm.wmsyy(2, 3), 4.0f, 1e-6f);
  // Without dissipation output the stresses are used as they come.
  stress_field(6, 5, 1.0f, 0.0f, 0.0f);
  g_wm.ibk = 1;
  g_wm.iroll = 4;
  g_wm.wmdiss(2, 3) = -0.1f;
  g_wm.wmkcell(2, 3) = 0.3f;
  tqr::RSTRESS_INLINE();
  EXPECT_FLOAT_EQ(g_wm.wmsxx(2, 3), 0.0f);
  EXPECT_FLOAT_EQ(g_wm.wmkcell(2, 3), 0.3f);
}

TEST_F(WaveStress, FullPlaneForcingIsTheSumOfBothPasses) {
  // Pass 1: forcing 3e-4 along i, left turned (sign changed) for pass 2.
  stress_field(6, 5, 1.0f, -3.0e-4f, 0.0f);
  g_wm.ipass = 1;
  tqr::RSTRESS_INLINE();
  EXPECT_NEAR(g_wm.wmfx(2, 2), -3.0e-4f, 1e-8f);
  // Pass 2 on the turned grid: its own forcing of 1e-4 plus the first pass's.
  const auto fx = g_wm.wmfx, fy = g_wm.wmfy;
  stress_field(6, 5, 1.0f, -1.0e-4f, 0.0f);
  g_wm.wmfx = fx;
  g_wm.wmfy = fy;
  g_wm.ipass = 2;
  tqr::RSTRESS_INLINE();
  EXPECT_NEAR(g_wm.wmfx(2, 2), -2.0e-4f, 1e-8f);
  // Grids of fewer than three columns or two rows: no forcing.
  for (auto [n, m] : {std::pair{2, 5}, std::pair{6, 1}}) {
    stress_field(n, m, 1.0f, -3.0e-4f, 0.0f);
    g_wm.wmfx.fill(5.0f);
    tqr::RSTRESS_INLINE();
    EXPECT_FLOAT_EQ(g_wm.wmfx(1, 1), 0.0f);
  }
}

}  // namespace
