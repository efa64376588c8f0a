// Assembly of the column system: boundary and wall conditions, diffraction terms and the
// source terms, observed in the coefficients of small hand-built runs.
#include <cmath>
#include <vector>

#include "column_fixture.h"

namespace {

using tqr::g_wm;

class WaveSetab : public ::testing::Test {
 protected:
  static constexpr int kI = 2;  // column of the runs
  void SetUp() override { wavetest::column_record(4, 6, 7, 1, 5.0f); }
  void TearDown() override { tqr::WAVEMODEL_DEFAULT(); }
  // Builds run r1..r2 of column kI with every start value a0 (or those already in wmact).
  int build(int r1, int r2, float a0 = -1.0f) {
    if (a0 >= 0.0f) g_wm.wmact.fill(a0);
    tqr::SGMA_INLINE(kI, r1, r2, 1);
    tqr::VELOC_INLINE(kI, r1, r2, g_wm.wmfreq(1));
    int n = 0;
    tqr::SETAB_INLINE(kI, r1, r2, n, g_wm.wmfreq(1), g_wm.wmdf(1), 1, 1);
    EXPECT_EQ(n, (r2 - r1 + 1) * 7);
    return n;
  }
  static int var(int r1, int r, int k) { return (r - r1) * 7 + k; }
  float coef(int s, int m) const { return g_wm.wmcoef(s, m); }
  int nbr(int s, int m) const { return g_wm.wmnbr(s, m); }
  // Diagonal of variable m of a one-row run of row 3 after `setup`.
  template <class F>
  float diag3(F setup, int k = 4) {
    wavetest::column_record(4, 6, 7, 1, 5.0f);
    g_wm.wmcode(kI, 3) = 3;
    setup();
    build(3, 3, -1.0f);
    return coef(1, var(3, 3, k));
  }
};

TEST_F(WaveSetab, EdgeRunFoldsBothRowSlotsIntoTheDiagonal) {
  g_wm.wmcode(kI, 3) = 1;
  build(3, 3, 0.5f);
  std::vector<float> d1, s2, s3;
  for (int k = 1; k <= 7; ++k) {
    d1.push_back(coef(1, k));
    s2.push_back(coef(2, k));
    s3.push_back(coef(3, k));
    EXPECT_EQ(nbr(2, k), k - 7);  // left in place: no variable
    EXPECT_EQ(nbr(3, k), k + 7);
  }
  EXPECT_NE(s2[3], 0.0f);
  EXPECT_NE(s3[3], 0.0f);
  g_wm.wmcode(kI, 3) = 2;
  build(3, 3, 0.5f);
  for (int k = 1; k <= 7; ++k) {
    EXPECT_FLOAT_EQ(coef(1, k), d1[k - 1] + s2[k - 1] + s3[k - 1]) << k;
    EXPECT_EQ(coef(2, k), 0.0f);
    EXPECT_EQ(coef(3, k), 0.0f);
    EXPECT_EQ(nbr(2, k), 0);
    EXPECT_EQ(nbr(3, k), 0);
  }
  g_wm.wmcode(kI, 3) = 3;  // cleared without folding
  build(3, 3, 0.5f);
  for (int k = 1; k <= 7; ++k) {
    EXPECT_FLOAT_EQ(coef(1, k), d1[k - 1]);
    EXPECT_EQ(coef(2, k), 0.0f);
    EXPECT_EQ(nbr(3, k), 0);
  }
}

TEST_F(WaveSetab, DirectionNeighboursEndAtTheOuterBins) {
  build(2, 4, 0.5f);
  for (int r = 2; r <= 4; ++r) {
    const int m1 = var(2, r, 1), m7 = var(2, r, 7);
    EXPECT_EQ(coef(4, m1), 0.0f);
    EXPECT_EQ(nbr(4, m1), 0);
    EXPECT_EQ(coef(5, m7), 0.0f);
    EXPECT_EQ(nbr(5, m7), 0);
    EXPECT_EQ(nbr(5, m1), m1 + 1);
    EXPECT_EQ(nbr(4, m7), m7 - 1);
    EXPECT_LT(coef(5, m1), 0.0f);  // directional diffusion
    EXPECT_EQ(nbr(1, m1), m1);
  }
}

TEST_F(WaveSetab, TwoRowRunHasNoCrossGradientAndNoCrossDiffusion) {
  // Depth rising across the rows; nothing varies along the sweep and there is no current.
  for (int i = 1; i <= g_wm.wmdimi2; ++i)
    for (int j = 1; j <= g_wm.wmdimj2; ++j) g_wm.wmdnode(i, j) = 3.0f + 0.5f * static_cast<float>(j);
  // Without diffraction the direction slots hold the refraction alone.
  g_wm.akap = 0.0f;
  build(2, 3, 0.5f);
  std::vector<float> rhs2;
  for (int r = 2; r <= 3; ++r)
    for (int k = 2; k <= 6; ++k) {
      const int m = var(2, r, k);
      EXPECT_EQ(coef(4, m), 0.0f) << r << " " << k;  // no refraction
      EXPECT_EQ(coef(5, m), 0.0f) << r << " " << k;
    }
  // A four-row run: its first rows see the gradient.
  build(2, 5, 0.5f);
  bool refracted = false;
  for (int k = 2; k <= 6; ++k) refracted = refracted || coef(4, var(2, 2, k)) != coef(5, var(2, 2, k));
  EXPECT_TRUE(refracted);
  g_wm.akap = 1.0f;
  // On a flat bottom the inner rows of a longer run receive the cross diffusion, no row of a
  // two-row run does.
  for (int i = 1; i <= g_wm.wmdimi2; ++i)
    for (int j = 1; j <= g_wm.wmdimj2; ++j) g_wm.wmdnode(i, j) = 5.0f;
  build(2, 3, 0.5f);
  for (int k = 1; k <= 7; ++k) rhs2.push_back(g_wm.wmrhs(var(2, 2, k)));
  for (int k = 1; k <= 7; ++k) EXPECT_FLOAT_EQ(g_wm.wmrhs(var(2, 3, k)), rhs2[k - 1]);
  build(2, 4, 0.5f);
  for (int k = 1; k <= 7; ++k) {
    EXPECT_FLOAT_EQ(g_wm.wmrhs(var(2, 2, k)), rhs2[k - 1]);
    EXPECT_FLOAT_EQ(g_wm.wmrhs(var(2, 4, k)), rhs2[k - 1]);
    EXPECT_GT(g_wm.wmrhs(var(2, 3, k)), rhs2[k - 1] * 1.00001f);
  }
}

TEST_F(WaveSetab, WallReflectsIntoTheMirrorBin) {
  // Reference slot-2 coefficients without a wall.
  build(2, 4, 0.5f);
  std::vector<float> s2;
  for (int k = 1; k <= 7; ++k) s2.push_back(coef(2, k));
  std::vector<float> d1;
  for (int k = 1; k <= 7; ++k) d1.push_back(coef(1, k));
  g_wm.wmcode(kI, 2) = 4;
  g_wm.ifref = 1;
  g_wm.wmnfref = 1;
  g_wm.wmfrefij(1, 1) = kI;
  g_wm.wmfrefij(2, 1) = 2;
  g_wm.wmfrefk(1) = 0.5f;
  g_wm.wmfrefa(1) = 0.0f;
  build(2, 4, 0.5f);
  // Bin 4 (direction 0) reflects into itself, bins 5..7 into 3..1; bins below the wall
  // direction reflect nothing.
  EXPECT_FLOAT_EQ(coef(1, 4), d1[3] + 0.25f * s2[3]);
  for (int k = 5; k <= 7; ++k) {
    EXPECT_EQ(nbr(2, k), 8 - k) << k;
    EXPECT_FLOAT_EQ(coef(2, k), 0.25f * s2[k - 1]) << k;
  }
  EXPECT_EQ(nbr(2, 1), 7);
  EXPECT_EQ(coef(2, 1), 0.0f);
  // Bin 3 mirrors onto bin 5, which is not a slot of it either.
  EXPECT_EQ(nbr(2, 3), 5);
  EXPECT_EQ(coef(2, 3), 0.0f);
  EXPECT_FLOAT_EQ(tqr::CKR_INLINE(kI, 2), 0.5f);
  EXPECT_FLOAT_EQ(tqr::AKR_INLINE(kI, 2), 0.0f);
  EXPECT_EQ(tqr::CKR_INLINE(kI, 3), 0.0f);
}

TEST_F(WaveSetab, CellsBehindDryCellsGetNoInflow) {
  g_wm.wmcode(kI, 3) = 8;
  build(2, 4, 0.5f);
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(g_wm.wmrhs(var(2, 3, k)), 0.0f);
    EXPECT_GT(g_wm.wmrhs(var(2, 2, k)), 0.0f);
  }
}

TEST_F(WaveSetab, GrowthAndSteepnessDissipationDoNotDependOnTheColumnWidth) {
  // Growth: with start value 0 (no steepness dissipation) the wind lowers the diagonal by Sw2'.
  // Column 1 is 1 km wide, so that the wind has ramped up in column 2 at either width.
  auto growth = [&](float width) {
    auto base = [&] {
      g_wm.wmdxw(1) = 1000.0f;
      g_wm.wmdxw(kI) = width;
      g_wm.wmact.fill(0.0f);
    };
    const float calm = diag3(base);
    const float windy = diag3([&] { base(); g_wm.wmwspd = 20.0f; });
    return calm - windy;
  };
  const float g300 = growth(300.0f), g1200 = growth(1200.0f);
  EXPECT_GT(g300, 0.0f);
  EXPECT_NEAR(g1200 / g300, 1.0f, 1e-4f);
  // Steepness dissipation: a wind of 0.05 m/s brings it in without any growth.
  auto steep = [&](float width) {
    auto base = [&] { g_wm.wmdxw(kI) = width; g_wm.wmact.fill(10.0f); };
    return diag3([&] { base(); g_wm.wmwspd = 0.05f; }) - diag3(base);
  };
  const float s300 = steep(300.0f), s1200 = steep(1200.0f);
  EXPECT_GT(s300, 0.0f);
  EXPECT_NEAR(s1200 / s300, 1.0f, 1e-4f);
}

TEST_F(WaveSetab, WindRampsUpOverTheDistanceFromTheBoundary) {
  // The growth of column 2 rises with its distance from the upwave boundary, the same whether
  // the distance is made of narrow or wide columns.
  auto growth = [&](float dx1, float dx2) {
    auto base = [&] {
      g_wm.wmdxw(1) = dx1;
      g_wm.wmdxw(kI) = dx2;
      g_wm.wmact.fill(0.0f);
    };
    return diag3(base) - diag3([&] { base(); g_wm.wmwspd = 20.0f; });
  };
  const float near = growth(5.0f, 5.0f), mid = growth(20.0f, 20.0f), far = growth(1000.0f, 1000.0f);
  EXPECT_LT(near, mid);
  EXPECT_LT(mid, far);
  EXPECT_NEAR(growth(10.0f, 30.0f), mid, 1e-5f * mid);
}

TEST_F(WaveSetab, BreakingAndSteepnessDissipationDoNotAdd) {
  auto with = [&](bool brk, bool swc) {
    return diag3([&] {
      g_wm.iwvbk = 2;
      g_wm.wmact.fill(10.0f);
      g_wm.wmhsrow(3) = brk ? 5.0f : 0.0f;
      g_wm.wmwspd = swc ? 0.05f : 0.0f;
    });
  };
  const float none = with(false, false), db = with(true, false) - none, sw = with(false, true) - none;
  const float both = with(true, true) - none;
  EXPECT_GT(db, 0.0f);
  EXPECT_GT(sw, 0.0f);
  EXPECT_NEAR(both, std::max(db, sw), 1e-5f * std::max(db, sw) + 1e-6f);
  EXPECT_LT(both, 0.99f * (db + sw));
}

TEST_F(WaveSetab, CalmRecordNeitherGrowsNorRaisesTheStartValue) {
  g_wm.wmcode(kI, 3) = 3;
  build(3, 3, 0.0f);
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(g_wm.wmact(3, k), 0.0f);
    EXPECT_EQ(g_wm.wmrhs(k), 0.0f);
  }
  g_wm.wmwspd = 10.0f;
  g_wm.wmdxw(1) = 1000.0f;  // far enough from the boundary for the wind to have ramped up
  build(3, 3, 0.0f);
  EXPECT_GT(g_wm.wmact(3, 4), 0.0f);  // wind-sea start value along the wind
  EXPECT_GT(g_wm.wmrhs(4), 0.0f);
  // Nonlinear transfer with start values 0 stays finite.
  g_wm.nonln = 1;
  g_wm.wmwspd = 0.0f;
  for (int f = 1; f <= 1; ++f)
    for (int r = 1; r <= 6; ++r)
      for (int k = 1; k <= 7; ++k) g_wm.wmspcol(r, f, k) = 0.01f * static_cast<float>(k);
  build(2, 4, 0.0f);
  for (int m = 1; m <= 21; ++m)
    for (int s = 1; s <= 5; ++s) ASSERT_TRUE(std::isfinite(coef(s, m))) << m << " " << s;
}

TEST_F(WaveSetab, InfragravityFactorNeedsTwoWallCellsInTheRun) {
  // Depth falling along the sweep refracts the waves.
  for (int j = 1; j <= g_wm.wmdimj2; ++j) g_wm.wmdnode(kI + 1, j) = 4.0f;
  auto slots = [&](int igrav, int last, int middle = 1) {
    wavetest::column_record(4, 6, 7, 1, 5.0f);
    for (int j = 1; j <= g_wm.wmdimj2; ++j) g_wm.wmdnode(kI + 1, j) = 4.0f;
    g_wm.igrav = igrav;
    g_wm.wmcode(kI, 2) = 4;
    g_wm.wmcode(kI, 3) = middle;
    g_wm.wmcode(kI, 4) = last;
    build(2, 4, 0.5f);
    std::vector<float> v;
    for (int m = 1; m <= 21; ++m) v.push_back(coef(4, m));
    return v;
  };
  EXPECT_NE(slots(0, 5), slots(1, 5));
  EXPECT_NE(slots(0, 2, 4), slots(1, 2, 4));  // two code-4 cells
  EXPECT_EQ(slots(0, 2), slots(1, 2));
  EXPECT_NE(slots(0, 2), slots(2, 2));  // igrav 2 applies it always
}

}  // namespace

namespace {

TEST(WaveSetabRows, SpatialWindOfTheLastRowIsKeptAndThreadsChangeNothing) {
  auto assemble = [](int threads) {
    wavetest::OmpThreads t(threads);
    wavetest::column_record(4, 40, 7, 1, 5.0f);
    g_wm.nonln = 1;
    g_wm.wmwfield = 1;
    g_wm.wmwmin = 0.5f;
    for (int j = 1; j <= 40; ++j) {
      g_wm.wmwndx(2, j) = j < 20 ? 0.0f : 8.0f;  // wind from row 20 on
      g_wm.wmwndy(2, j) = 0.0f;
    }
    g_wm.wmwndx(2, 39) = 0.0f;
    g_wm.wmwndy(2, 39) = 0.05f;  // weak wind along j in the last row, raised to wmwmin
    for (int r = 1; r <= 40; ++r)
      for (int k = 1; k <= 7; ++k) g_wm.wmspcol(r, 1, k) = 0.01f;
    g_wm.wmact.fill(0.001f);
    tqr::SGMA_INLINE(2, 2, 39, 1);
    tqr::VELOC_INLINE(2, 2, 39, g_wm.wmfreq(1));
    int n = 0;
    tqr::SETAB_INLINE(2, 2, 39, n, g_wm.wmfreq(1), g_wm.wmdf(1), 1, 1);
    EXPECT_FLOAT_EQ(g_wm.wmwspd, 0.5f);
    EXPECT_FLOAT_EQ(g_wm.wmwdir, 1.5707964f);
    std::vector<float> v;
    for (int m = 1; m <= n; ++m) {
      for (int s = 1; s <= 5; ++s) v.push_back(g_wm.wmcoef(s, m));
      v.push_back(g_wm.wmrhs(m));
    }
    EXPECT_NE(g_wm.wmcoef(1, 4 * 7 + 4), g_wm.wmcoef(1, 24 * 7 + 4));  // the rows' winds differ
    return v;
  };
  const std::vector<float> one = assemble(1);
  EXPECT_EQ(assemble(4), one);
  tqr::WAVEMODEL_DEFAULT();
}

}  // namespace
