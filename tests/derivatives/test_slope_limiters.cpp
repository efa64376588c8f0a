// Slope limiters: the limiter functions, the codes that do nothing, slope-ratio limiting and the
// Barth-Jespersen and LCD factors on owned faces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "der_test_util.h"

using namespace tqr;
using dertest::DerTest;

namespace {

TEST(LimiterFunctions, KnownValues) {
  EXPECT_FLOAT_EQ(VENKATAKRISHNAN(0.0f), 0.001f / 2.001f);
  EXPECT_FLOAT_EQ(VENKATAKRISHNAN(1.0f), 3.001f / 4.001f);
  EXPECT_EQ(VENKATAKRISHNAN(2.0f), 1.0f);
  EXPECT_GT(VENKATAKRISHNAN(4.0f), 1.0f);
  EXPECT_EQ(VENKATAKRISHNAN(-1.5f), 0.0f);  // (2.25 - 3 + 0.001) < 0

  for (float s : {1.0f / 3.0f, 0.5f, 1.0f, 2.0f, 3.0f}) EXPECT_FLOAT_EQ(MUSCLSLOPELIM(s), 1.0f) << s;
  EXPECT_FLOAT_EQ(MUSCLSLOPELIM(0.2f), 0.8f / 1.2f * 1.0f);
  EXPECT_FLOAT_EQ(MUSCLSLOPELIM(4.0f), 0.8f);

  for (LimiterFunction psi : {MINMODSLOPELIM, VANLEERSLOPELIM, VANALBADASLOPELIM}) {
    EXPECT_FLOAT_EQ(psi(1.0f), 1.0f);
    for (float s : {0.5f, 2.0f}) {
      EXPECT_LT(psi(s), 1.0f);
      EXPECT_GT(psi(s), 0.0f);
    }
  }
  for (LimiterFunction psi : {MINMODSLOPELIM, VANLEERSLOPELIM, VANALBADASLOPELIM, MUSCLSLOPELIM})
    for (float r : {-2.0f, 0.0f}) EXPECT_EQ(psi(r), 0.0f);
  EXPECT_FLOAT_EQ(MINMODSLOPELIM(0.5f), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(VANLEERSLOPELIM(3.0f), 0.75f);
  EXPECT_FLOAT_EQ(VANALBADASLOPELIM(2.0f), 0.8f);

  EXPECT_EQ(MINMODFUN(-0.5f), 0.0f);
  EXPECT_FLOAT_EQ(MINMODFUN(0.4f), 0.4f);
  EXPECT_EQ(MINMODFUN(3.0f), 1.0f);
}

struct Limiters : DerTest {
  // Runs the limiter `code` on copies of (gx, gy) and returns them.
  std::pair<Array1<float>, Array1<float>> limited(int code, const Array1<float>& phi, float gx0,
                                                  float gy0 = 0.0f) const {
    Array1<float> gx(g_geo.ncellsD, gx0), gy(g_geo.ncellsD, gy0);
    SLOPELIM(phi, code, gx, gy);
    return {gx, gy};
  }
  Array1<float> values(const std::vector<float>& active, float dummy = 0.0f) const {
    Array1<float> v(g_geo.ncellsD, dummy);
    for (size_t k = 0; k < active.size(); ++k) v(static_cast<long>(k) + 1) = active[k];
    return v;
  }
};

TEST_F(Limiters, CodesOutsideOneToEightChangeNothing) {
  cart({10, 10, 10}, {10, 10, 10});
  init(1, 1);
  const Array1<float> phi = field([](float x, float y) { return x * x - y; });
  for (int code : {-1, 0, 9}) {
    auto [gx, gy] = limited(code, phi, 3.0f, -2.0f);
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      EXPECT_EQ(gx(i), 3.0f);
      EXPECT_EQ(gy(i), -2.0f);
    }
  }
}

TEST_F(Limiters, SlopeRatioLimitingAlongARow) {
  cart({10, 10, 10, 10, 10}, {10});  // cells 1..5 at x = 5..45; y neighbours are dummies
  init(1, 1);
  for (int code = 1; code <= 4; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    // A linear field keeps its slope everywhere (r = 1).
    const Array1<float> lin = field([](float x, float) { return 2.0f * x; });
    auto [gx, gy] = limited(code, lin, 2.0f);
    for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(gx(i), 2.0f) << i;
    // A local extremum along x loses its slope; a flat -x side keeps it whatever the +x side;
    // a flat +x side after a step loses it.
    const Array1<float> phi = values({0.0f, 1.0f, 0.0f, 0.0f, 1.0f});
    auto [hx, hy] = limited(code, phi, 0.5f);
    EXPECT_EQ(hx(2), 0.0f);    // 0, 1, 0: extremum
    EXPECT_EQ(hx(4), 0.5f);    // 0, 0, 1: phiP - phi4 = 0
    EXPECT_EQ(hx(5), 0.0f);    // 0, 1, dummy 0: extremum
    EXPECT_EQ(hx(3), 0.0f);    // 1, 0, 0: phi2 = phiP
    EXPECT_EQ(hy(2), 0.0f);    // the y derivative was 0
  }
}

TEST_F(Limiters, BarthJespersenAndLcdRestrictOverTheOwnedFaces) {
  cart({10, 10, 10}, {10});  // cell 2 owns its +x face only (cell 1 owns the face between them)
  init(1, 5);
  const Array1<float> phi = values({0.0f, 1.0f, 1.5f});
  // +x face: reconstructed change 0.2 * 5 = 1 against 0.5 up: ratio 0.5.
  EXPECT_FLOAT_EQ(limited(5, phi, 0.2f).first(2), 0.1f);
  EXPECT_FLOAT_EQ(limited(6, phi, 0.2f).first(2), 0.2f * VENKATAKRISHNAN(0.5f));
  EXPECT_FLOAT_EQ(limited(7, phi, 0.2f).first(2), 0.1f);
  EXPECT_FLOAT_EQ(limited(8, phi, 0.2f).first(2), 0.2f * VENKATAKRISHNAN(0.5f));
  // A slope that stays within the neighbour values is kept.
  EXPECT_FLOAT_EQ(limited(5, phi, 0.05f).first(2), 0.05f);
  // The vector forms limit each component as the scalar form does.
  for (int code = 5; code <= 8; ++code) {
    Array1<float> ux(g_geo.ncellsD, 0.2f), uy(g_geo.ncellsD, 0.0f), vx(g_geo.ncellsD, 0.2f),
        vy(g_geo.ncellsD, 0.0f);
    SLOPELIMVEC(phi, phi, code, ux, uy, vx, vy);
    const Array1<float> sx = limited(code, phi, 0.2f).first;
    EXPECT_TRUE(std::equal(sx.begin(), sx.end(), ux.begin())) << code;
    EXPECT_TRUE(std::equal(sx.begin(), sx.end(), vx.begin())) << code;
  }
}

TEST_F(Limiters, RegularCellOwningNoXFaceKeepsItsXDerivative) {
  // Three cells in a row numbered left, right, middle: both x faces of the middle cell belong to
  // its neighbours.
  tel({{5, 5, 10, 10, {0, 0, 3, 0, 0, 0, 0, 0}, 1},
       {25, 5, 10, 10, {0, 0, 0, 0, 0, 0, 3, 0}, 1},
       {15, 5, 10, 10, {0, 0, 2, 0, 0, 0, 1, 0}, 1}});
  init(1, 5);
  ASSERT_EQ(g_geo.nxface(3), 0);
  const Array1<float> phi = values({0.0f, 0.0f, 1.0f});  // an extremum at the middle
  for (int code = 5; code <= 8; ++code) EXPECT_EQ(limited(code, phi, 0.2f).first(3), 0.2f) << code;
  for (int code = 1; code <= 4; ++code) EXPECT_EQ(limited(code, phi, 0.2f).first(3), 0.0f) << code;
}

TEST_F(Limiters, JointCellTakesTheMostDeviatingNeighbourOfEachDirection) {
  tel(teltest::joint_recs());  // big cell 1 with small cells 2 (face 2) and 3 (face 3) on +x
  init(2, 1);
  // The two +x neighbours deviate equally in opposite directions: the first face (cell 2) wins.
  Array1<float> phi(g_geo.ncellsD, 0.0f);
  phi(1) = 1.0f;
  phi(2) = 2.0f;
  phi(3) = 0.0f;
  for (int k = 1; k <= g_geo.ncface(1); ++k)
    if (g_geo.idirface(k, 1) == 4) phi(g_geo.cell2cell(k, 1)) = 0.0f;
  // r = (2 - 1) / (1 - 0) * dxratio: the x derivative survives with MINMOD.
  auto [gx, gy] = limited(1, phi, 0.1f);
  EXPECT_GT(gx(1), 0.0f);
  phi(2) = 0.0f;
  phi(3) = 2.0f;  // now the first face holds the lower value: an extremum, slope 0
  EXPECT_EQ(limited(1, phi, 0.1f).first(1), 0.0f);
}

}  // namespace
