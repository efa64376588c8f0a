// Cell-to-face interpolation on polygonal meshes: the factors from the normal distances and the
// skewness correction of polygon faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "flow/flow.h"
#include "geospatial/mesh_test_util.h"
#include "interpolation/interpolation.h"

using namespace tqr;
using meshtest::MeshTest;

namespace {

float linear(float x, float y) { return 2.0f + 3.0f * x - 1.5f * y; }

struct PolygonFaces : MeshTest {
  Array1<float> phi, gx, gy;
  Array2<float> phik;
  void SetUp() override {
    MeshTest::SetUp();
    build(meshtest::skewed_mesh(4));
    const GEO_DEF& g = g_geo;
    phi.resize(g.ncellsD);
    for (int i = 1; i <= g.ncellsD; ++i) phi(i) = linear(g.x(i), g.y(i));
    gx.resize(g.ncellsD, 3.0f);
    gy.resize(g.ncellsD, -1.5f);
    phik.resize(g.nfacemax, g.ncellsD, -12345.0f);
  }
  // Whether POLYVAR split the centre-to-face vectors of both sides of the face plainly (the
  // normal part as long as the normal distance); where the tangential point fell outside a cell
  // it is cut short at the boundary and the normal part shrinks.
  static bool plain_split(int k, int i) {
    const GEO_DEF& g = g_geo;
    auto plain = [&](int kk, int c) {
      const float nx = g.fnx(kk, c), ny = g.fny(kk, c);
      return std::fabs(g.rnx(kk, c) * nx + g.rny(kk, c) * ny - (g.rx(kk, c) * nx + g.ry(kk, c) * ny)) < 1e-5f;
    };
    return plain(k, i) && plain(g.nbrface(k, i), g.cell2cell(k, i));
  }
  // Exact value at the midpoint of face k of active cell i.
  float at_midpoint(int k, int i) const {
    return linear(g_geo.x(i) + g_geo.rx(k, i), g_geo.y(i) + g_geo.ry(k, i));
  }
};

TEST_F(PolygonFaces, FactorsPutTheLinearValueOnTheFaceLine) {
  // The factor is the share of the cell's own normal distance, so the linear value is the
  // field where the centre line crosses the face line: x(i) + f * (x(j) - x(i)) lies on it.
  const GEO_DEF& g = g_geo;
  int nplain = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      EXPECT_NEAR(g_interp.fintp(k, i) + g_interp.fintp(g.nbrface(k, i), j), 1.0f, 1e-6);
      if (!plain_split(k, i)) continue;
      ++nplain;
      const float f = g_interp.fintp(k, i);
      const float px = g.x(i) + f * (g.x(j) - g.x(i)), py = g.y(i) + f * (g.y(j) - g.y(i));
      const float mx = g.x(i) + g.rx(k, i), my = g.y(i) + g.ry(k, i);
      EXPECT_NEAR((px - mx) * g.fnx(k, i) + (py - my) * g.fny(k, i), 0.0f, 1e-4)
          << "cell " << i << " face " << k;
    }
  EXPECT_GT(nplain, 40);
}

TEST_F(PolygonFaces, SkewnessCorrectionMovesInteriorFaceValuesToTheMidpoint) {
  const GEO_DEF& g = g_geo;
  g_flow.skewcor = false;
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 0, phik, gx, gy);
  float plainerr = 0.0f;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k)
      if (g.cell2cell(k, i) <= g.ncells) plainerr = std::max(plainerr, std::fabs(phik(k, i) - at_midpoint(k, i)));
  EXPECT_GT(plainerr, 0.05f);

  // With the correction each face between two wet elements holds the midpoint value, clipped
  // to the interval of the two cell values. This holds also where a tangential part was cut
  // short: the factor is formed from the same shortened normal parts.
  g_flow.skewcor = true;
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 0, phik, gx, gy);
  int nexact = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      if (j > g.ncells) continue;
      const float lo = std::min(phi(i), phi(j)), hi = std::max(phi(i), phi(j));
      const float exact = at_midpoint(k, i);
      EXPECT_NEAR(phik(k, i), std::clamp(exact, lo, hi), 1e-4) << "cell " << i << " face " << k;
      EXPECT_EQ(phik(k, i), phik(g.nbrface(k, i), j));
      if (exact >= lo && exact <= hi) ++nexact;
    }
  EXPECT_GT(nexact, 20);
}

TEST_F(PolygonFaces, OneWetSideExtrapolatesFromTheWetCell) {
  const GEO_DEF& g = g_geo;
  // An interior face between elements i and j with j dry: the linear value (mode 2 between active
  // cells) plus the wet cell's full centre-to-face change; with both dry the linear value stays.
  const int i = 1, k = 2, j = g.cell2cell(k, i);
  ASSERT_LE(j, g.ncells);
  g_flow.skewcor = true;
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 0, phik, gx, gy);
  const float allwet = phik(k, i);
  g_flow.iwet(j) = 0;
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 2, phik, gx, gy);
  const float f = g_interp.fintp(k, i);
  const float l = (1.0f - f) * phi(i) + f * phi(j);
  EXPECT_NEAR(phik(k, i), l + g.rx(k, i) * 3.0f - g.ry(k, i) * 1.5f, 1e-4);
  // Mode 0 (values of the grid, such as the face beds) takes every cell as wet.
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 0, phik, gx, gy);
  EXPECT_EQ(phik(k, i), allwet);
  g_flow.iwet(i) = 0;
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 2, phik, gx, gy);
  EXPECT_NEAR(phik(k, i), l, 1e-5);
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 0, phik, gx, gy);
  EXPECT_EQ(phik(k, i), allwet);
  EXPECT_GT(std::fabs(allwet - l), 0.1f);  // the correction moves this face
}

}  // namespace
