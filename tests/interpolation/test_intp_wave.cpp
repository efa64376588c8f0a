// Weights between a flow grid and the rotated Cartesian wave grid, both directions, with their
// appliers; flow grids are read from .tel files and built by the grid module.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "output/output.h"
#include "../geospatial/tel_test_util.h"
#include "intp_test_util.h"
#include "boundaries/boundaries.h"
#include "geospatial/geo.h"
#include "interpolation/intp_weights.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

constexpr float kHeld = -12345.0f;

struct WaveWeights : intptest::WeightsTest {
  // A uniform ni x nj grid of 10 m cells with the given origin and rotation.
  void grid(int ni, int nj, float xo, float yo, float angle) {
    g_geo = GEO_DEF{};
    GEO_DEFAULT();
    g_run.telfile = dir.write("case.tel", teltest::tel_text(teltest::uniform_recs(ni, nj, 10.0f, 10.0f)));
    READ_TEL();
    GEO_INIT(geo_run());
    g_geo.xorigin = xo;
    g_geo.yorigin = yo;
    g_geo.gridangle = angle;
  }
  std::string tel2cart(const WAVE_GRID& wg, float dmax, const Array1<BND_TYPE>& bnd, INTPCOEF& c) {
    const GEO_DEF& g = g_geo;
    std::vector<int> bndcells;
    for (long b = 1; b <= bnd.size(); ++b)
      for (int k = 1; k <= bnd(b).nbndcells; ++k) bndcells.push_back(bnd(b).cells(k));
    return tqrtest::capture_stdout([&] {
      INTERP_COEF_TEL2CART(g.ncells, g.ncellsD, g.nfacemax, g.xorigin, g.yorigin, g.gridangle, g.x, g.y,
                           g.dx, g.dy, g.cell2cell, g.idirface, g.ncface, wg, dmax, bndcells, c);
    });
  }
};

WAVE_GRID wave_grid(int ni, int nj, float x0, float y0, float az, float d0, float di, float dj) {
  WAVE_GRID w;
  w.ni = ni;
  w.nj = nj;
  w.x0 = x0;
  w.y0 = y0;
  w.az = az;
  w.xi.resize(ni);
  w.yj.resize(nj);
  w.dxi.resize(ni, di);
  w.dyj.resize(nj, dj);
  for (int i = 1; i <= ni; ++i) w.xi(i) = d0 + (i - 0.5f) * di;
  for (int j = 1; j <= nj; ++j) w.yj(j) = d0 + (j - 0.5f) * dj;
  return w;
}

void wave_centre(const WAVE_GRID& w, int i, int j, float& gx, float& gy) {
  const float c = std::cos(w.az * 3.14159265f / 180), s = std::sin(w.az * 3.14159265f / 180);
  gx = w.x0 + w.xi(i) * c - w.yj(j) * s;
  gy = w.y0 + w.xi(i) * s + w.yj(j) * c;
}

// A linear field in global coordinates.
float lin(float gx, float gy) { return 2.0f + 0.03f * (gx - 1000.0f) - 0.02f * (gy - 500.0f); }

Array1<float> flow_field() {
  const GEO_DEF& g = g_geo;
  const float c = std::cos(g.gridangle * 3.14159265f / 180), s = std::sin(g.gridangle * 3.14159265f / 180);
  Array1<float> v(g.ncellsD);
  for (int k = 1; k <= g.ncellsD; ++k)
    v(k) = lin(g.xorigin + g.x(k) * c - g.y(k) * s, g.yorigin + g.x(k) * s + g.y(k) * c);
  return v;
}

TEST_F(WaveWeights, LinearFieldToARotatedWaveGridAndBack) {
  grid(8, 6, 1000.0f, 500.0f, 20.0f);
  const WAVE_GRID wg = wave_grid(9, 7, 1010.0f, 480.0f, 50.0f, -30.0f, 11.0f, 9.0f);
  Array1<BND_TYPE> nobnd;
  INTPCOEF c;
  const std::string out = tel2cart(wg, 200.0f, nobnd, c);
  EXPECT_NE(out.find("    Percent complete: 100.00"), std::string::npos) << out;
  EXPECT_EQ(c.intpidx.extent(1), 5);
  EXPECT_EQ(c.intpwgt.extent(2), 63);

  const Array1<float> phi = flow_field();
  Array1<int> wet(g_geo.ncellsD, 1);
  Array2<float> wave(wg.ni, wg.nj, kHeld);
  INTERP_SCAL_TEL2CART(g_geo.ncellsD, phi, wet, wg.ni, wg.nj, c, wave, -999.0f, 1);
  int inside = 0, outside = 0;
  for (int j = 1; j <= wg.nj; ++j)
    for (int i = 1; i <= wg.ni; ++i) {
      const int p = i + (j - 1) * wg.ni, code = c.intpidx(0, p);
      float gx, gy;
      wave_centre(wg, i, j, gx, gy);
      if (code >= 1) {
        ++inside;
        float s = 0;
        for (int m = 1; m <= 4; ++m) s += c.intpwgt(m, p);
        EXPECT_NEAR(s, 1.0f, 1e-5f);
        EXPECT_NEAR(wave(i, j), lin(gx, gy), 2e-4f) << i << "," << j << " code " << code;
      } else {
        ++outside;
        EXPECT_EQ(code, -1);  // no open boundary: every outside cell looks towards a dummy cell
        EXPECT_GT(c.intpidx(1, p), g_geo.ncells);
        EXPECT_EQ(wave(i, j), kHeld);  // the applier leaves it
      }
    }
  EXPECT_GT(inside, 10);
  EXPECT_GT(outside, 10);

  // Back: a linear wave field to the flow cells.
  Array2<float> wfield(wg.ni, wg.nj);
  Array2<int> wwet(wg.ni, wg.nj, 1);
  for (int j = 1; j <= wg.nj; ++j)
    for (int i = 1; i <= wg.ni; ++i) {
      float gx, gy;
      wave_centre(wg, i, j, gx, gy);
      wfield(i, j) = lin(gx, gy);
    }
  INTPCOEF b;
  const GEO_DEF& g = g_geo;
  const std::string out2 = tqrtest::capture_stdout(
      [&] { INTERP_COEF_CART2TEL(wg, g.ncellsD, g.xorigin, g.yorigin, g.gridangle, g.x, g.y, 200.0f, b); });
  EXPECT_NE(out2.find("    Percent complete: 100.00"), std::string::npos);
  Array1<float> back(g.ncellsD, kHeld);
  INTERP_SCAL_CART2TEL(wg.ni, wg.nj, wfield, wwet, b, g.ncellsD, back, -999.0f, 1);
  int bil = 0, fall = 0;
  const float c0 = std::cos(20 * 3.14159265f / 180), s0 = std::sin(20 * 3.14159265f / 180);
  const float ca = std::cos(50 * 3.14159265f / 180), sa = std::sin(50 * 3.14159265f / 180);
  for (int k = 1; k <= g.ncellsD; ++k) {
    const float gx = g.xorigin + g.x(k) * c0 - g.y(k) * s0, gy = g.yorigin + g.x(k) * s0 + g.y(k) * c0;
    const float u = (gx - wg.x0) * ca + (gy - wg.y0) * sa, v = -(gx - wg.x0) * sa + (gy - wg.y0) * ca;
    const int i = b.intpidx(1, k), j = b.intpidx(2, k);
    if (u >= wg.xi(1) && u <= wg.xi(wg.ni) && v >= wg.yj(1) && v <= wg.yj(wg.nj)) {
      ++bil;  // between the outermost centres: bilinear, exact for a linear field
      EXPECT_GE(i, 1);
      EXPECT_NEAR(back(k), lin(gx, gy), 2e-4f) << k;
    } else if (i >= 1) {  // outer half cells: the containing cell alone
      EXPECT_LE(2 * std::fabs(u - wg.xi(i)), wg.dxi(i) + 1e-3f);
      EXPECT_LE(2 * std::fabs(v - wg.yj(j)), wg.dyj(j) + 1e-3f);
      EXPECT_EQ(back(k), wfield(i, j));
    } else {
      ++fall;  // outside the wave grid: nearest ring cell with the taper
      EXPECT_TRUE(-i == 1 || -i == wg.ni || -j == 1 || -j == wg.nj);
      EXPECT_NEAR(back(k), b.intpwgt(1, k) * wfield(-i, -j), 1e-5f);
    }
  }
  EXPECT_GT(bil, 5);
  EXPECT_GT(fall, 5);
}

TEST_F(WaveWeights, FlowToWaveCodes) {
  grid(4, 3, 0.0f, 0.0f, 0.0f);  // cells of 10 m, centres 5..35 by 5..25
  // One open-boundary string along the east column.
  Array1<BND_TYPE> bnd(1);
  bnd(1).nbndcells = 3;
  bnd(1).cells.resize(3);
  for (int r = 1; r <= 3; ++r) bnd(1).cells(r) = 4 * r;
  WAVE_GRID wg = wave_grid(5, 1, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
  const float xs[5] = {5.09f, 10.0f, 50.0f, -30.0f, 12.0f};
  for (int i = 1; i <= 5; ++i) wg.xi(i) = xs[i - 1];
  wg.yj(1) = 15.0f;
  INTPCOEF c;
  tel2cart(wg, 100.0f, bnd, c);
  EXPECT_EQ(c.intpidx(0, 1), 1);  // within 1 % of the cell size: coincident
  EXPECT_EQ(c.intpidx(1, 1), 5);
  EXPECT_EQ(c.intpidx(0, 2), 4);  // regular quad of cells 1, 2, 6, 5
  EXPECT_EQ(c.intpidx(1, 2), 1);
  EXPECT_EQ(c.intpidx(2, 2), 2);
  EXPECT_EQ(c.intpidx(3, 2), 6);
  EXPECT_EQ(c.intpidx(4, 2), 5);
  EXPECT_EQ(c.intpidx(0, 3), 0);  // beyond the open east side: the boundary cell with the taper
  EXPECT_EQ(c.intpidx(1, 3), 8);
  EXPECT_NEAR(c.intpwgt(1, 3), XTRAPFUNC(15.0f, 100.0f), 1e-6f);
  EXPECT_EQ(c.intpidx(0, 4), -1);  // beyond the closed west side: the nearest dummy cell
  EXPECT_GT(c.intpidx(1, 4), g_geo.ncells);
  EXPECT_EQ(c.intpidx(0, 5), 4);

  // Appliers: fallback modes, one dry source renormalised, all dry the fill value.
  Array1<float> phi(g_geo.ncellsD, 0.0f);
  for (int k = 1; k <= g_geo.ncellsD; ++k) phi(k) = static_cast<float>(k);
  Array1<int> wet(g_geo.ncellsD, 1);
  const float w = c.intpwgt(1, 3);
  struct Mode {
    int mode;
    float expect;
  };
  const Mode modes[] = {{0, 7.0f}, {1, w * 8}, {2, w * 8 + (1 - w) * 7.0f}, {3, 8.0f}, {4, 7.0f}, {-1, 7.0f}};
  for (const Mode& m : modes) {
    Array2<float> wave(5, 1, 7.0f);
    INTERP_SCAL_TEL2CART(g_geo.ncellsD, phi, wet, 5, 1, c, wave, -999.0f, m.mode);
    EXPECT_NEAR(wave(3, 1), m.expect, 1e-5f) << m.mode;
    EXPECT_EQ(wave(4, 1), 7.0f) << m.mode;  // code -1 rows are never applied
    EXPECT_FLOAT_EQ(wave(1, 1), 5.0f);
  }
  wet(8) = 0;  // a dry fallback source gives the fill value
  Array2<float> wave(5, 1, 7.0f);
  INTERP_SCAL_TEL2CART(g_geo.ncellsD, phi, wet, 5, 1, c, wave, -999.0f, 2);
  EXPECT_EQ(wave(3, 1), -999.0f);
  // Quad (1, 2, 6, 5) with weights (0, 0, 0.5, 0.5): cell 6 dry leaves cell 5 alone.
  EXPECT_NEAR(c.intpwgt(3, 2), 0.5f, 1e-6f);
  wet(6) = 0;
  INTERP_SCAL_TEL2CART(g_geo.ncellsD, phi, wet, 5, 1, c, wave, -999.0f, 1);
  EXPECT_NEAR(wave(2, 1), 5.0f, 1e-5f);
  wet(5) = 0;
  Array2<float> wx(5, 1, 7.0f), wy(5, 1, 7.0f);
  INTERP_VEC_TEL2CART(g_geo.ncellsD, phi, phi, wet, 5, 1, c, wx, wy, -999.0f, 1);
  EXPECT_EQ(wx(2, 1), -999.0f);
  EXPECT_EQ(wy(2, 1), -999.0f);
}

TEST_F(WaveWeights, WaveToFlowRows) {
  // Three wave cells in one row (nj = 1): no bilinear step.
  WAVE_GRID wg = wave_grid(3, 1, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 10.0f);
  Array1<float> xp(4), yp(4);
  const float px[4] = {15.0004f, 12.0f, 29.0f, 60.0f}, py[4] = {5.0f, 7.0f, 1.0f, 5.0f};
  for (int p = 1; p <= 4; ++p) {
    xp(p) = px[p - 1];
    yp(p) = py[p - 1];
  }
  INTPCOEF c;
  tqrtest::capture_stdout([&] { INTERP_COEF_CART2PTS(wg, 4, xp, yp, 100.0f, c); });
  EXPECT_EQ(c.intpidx(1, 1), 2);  // within 0.001 m of centre 2
  EXPECT_EQ(c.intpidx(1, 2), 2);  // inside cell 2 (no bilinear with nj = 1)
  EXPECT_FLOAT_EQ(c.intpwgt(1, 2), 1.0f);
  EXPECT_EQ(c.intpidx(1, 3), 3);  // outer half of cell 3
  EXPECT_EQ(c.intpidx(1, 4), -3);  // outside: nearest ring cell with the taper
  EXPECT_EQ(c.intpidx(2, 4), -1);
  EXPECT_NEAR(c.intpwgt(1, 4), XTRAPFUNC(35.0f, 100.0f), 1e-6f);

  // A 2 x 2 wave grid: a point between the centres gets bilinear weights summing to 1, one on
  // the line between two centres two non-zero weights.
  wg = wave_grid(2, 2, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 10.0f);
  xp(1) = 7.5f, yp(1) = 12.5f;
  xp(2) = 10.0f, yp(2) = 5.0f;
  tqrtest::capture_stdout([&] { INTERP_COEF_CART2PTS(wg, 2, xp, yp, 100.0f, c); });
  EXPECT_EQ(c.intpidx(1, 1), 1);
  // s = 0.25, t = 0.75
  EXPECT_NEAR(c.intpwgt(1, 1), 0.75f * 0.25f, 1e-6f);
  EXPECT_NEAR(c.intpwgt(2, 1), 0.25f * 0.25f, 1e-6f);
  EXPECT_NEAR(c.intpwgt(3, 1), 0.25f * 0.75f, 1e-6f);
  EXPECT_NEAR(c.intpwgt(4, 1), 0.75f * 0.75f, 1e-6f);
  EXPECT_NEAR(c.intpwgt(1, 2), 0.5f, 1e-6f);
  EXPECT_NEAR(c.intpwgt(2, 2), 0.5f, 1e-6f);
  EXPECT_EQ(c.intpwgt(3, 2), 0.0f);

  Array2<float> f(2, 2);
  f(1, 1) = 1, f(2, 1) = 2, f(2, 2) = 3, f(1, 2) = 4;
  Array2<int> wwet(2, 2, 1);
  Array1<float> out(2, kHeld);
  wwet(2, 2) = 0;  // one dry corner: the others renormalised
  INTERP_SCAL_CART2TEL(2, 2, f, wwet, c, 2, out, -999.0f, 1);
  const float w1 = 0.1875f, w2 = 0.0625f, w4 = 0.5625f;
  EXPECT_NEAR(out(1), (w1 * 1 + w2 * 2 + w4 * 4) / (w1 + w2 + w4), 1e-5f);
  wwet.fill(0);
  Array1<float> vx(2, kHeld), vy(2, kHeld);
  INTERP_VEC_CART2TEL(2, 2, f, f, wwet, c, 2, vx, vy, -999.0f, 1);
  EXPECT_EQ(vx(1), -999.0f);
  EXPECT_EQ(vy(2), -999.0f);

  // No points: the tables are cleared and nothing is printed.
  const std::string none = tqrtest::capture_stdout([&] { INTERP_COEF_CART2PTS(wg, 0, xp, yp, 100.0f, c); });
  EXPECT_EQ(c.intpidx.size(), 0);
  EXPECT_EQ(none, "");
}

TEST_F(WaveWeights, PolygonalCellsToWaveCells) {
  // Four 10 m cells around the node (10, 10), given as global centres; no face neighbours, so
  // points between the centres fall to the polygon of the node's cells.
  g_geo = GEO_DEF{};
  g_geo.areamin = 100.0f;
  g_run.flowpath = dir.str() + "/";
  Array1<float> x(4), y(4);
  const float cx[4] = {5, 15, 15, 5}, cy[4] = {5, 5, 15, 15};
  for (int k = 1; k <= 4; ++k) x(k) = cx[k - 1], y(k) = cy[k - 1];
  Array1<int> ncface(4, 4), nncell(1, 4);
  Array2<int> cell2cell(4, 4, 0), node2cell(8, 1, 0);
  for (int k = 1; k <= 4; ++k) node2cell(k, 1) = k;
  WAVE_GRID wg = wave_grid(3, 1, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
  wg.xi(1) = 5.5f, wg.xi(2) = 9.0f, wg.xi(3) = 60.0f;
  wg.yj(1) = 5.5f;
  INTPCOEF c;
  const std::string out = tqrtest::capture_stdout(
      [&] { INTERP_COEF_POLY2CART(4, 4, 4, x, y, ncface, cell2cell, 1, 8, nncell, node2cell, wg, 100.0f, c); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {" Percent   Matching  Interp.    Interp.", " Complete   Points   Triangles  Polygons  Extrap.",
            " 100.00         1         0         1         1"}))
      << out;
  EXPECT_EQ(c.intpidx.extent(1), 9);  // code + nncellmax sources
  EXPECT_EQ(c.intpidx(0, 1), 1);      // within 0.1 sqrt(areamin) of cell 1
  EXPECT_EQ(c.intpidx(1, 1), 1);
  EXPECT_EQ(c.intpidx(0, 2), 4);  // polygon of the four cells
  float s = 0;
  for (int m = 1; m <= 8; ++m) s += c.intpwgt(m, 2);
  EXPECT_NEAR(s, 1.0f, 1e-5f);
  EXPECT_GT(c.intpwgt(1, 2), c.intpwgt(3, 2));  // nearer cell 1 than cell 3
  EXPECT_EQ(c.intpidx(0, 3), 1);  // fallback: code 1, nearest cell with the taper weight
  EXPECT_EQ(c.intpidx(1, 3), 2);
  const float d = std::sqrt(45.0f * 45.0f + 0.5f * 0.5f);
  EXPECT_NEAR(c.intpwgt(1, 3), XTRAPFUNC(d, 100.0f), 1e-5f);
  const std::vector<std::string> lines = tqrtest::read_lines(dir.path() / "Poly2cart.xyz");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find(" 3"), std::string::npos);
  EXPECT_EQ(lines[2].back(), '4');
}

}  // namespace
