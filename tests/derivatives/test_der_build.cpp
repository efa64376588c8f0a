// Gradient operator build: method fallback and sizes, Green-Gauss weights with and without cell
// reconstruction, the wet-cell update and the limiter spacing ratios.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "der_test_util.h"

using namespace tqr;
using dertest::cell_at;
using dertest::DerTest;
using dertest::expect_stencil;
using dertest::xstencil;
using dertest::ystencil;

namespace {

// ---------------------------------------------------------------- method, sizes, allocation

struct DerInit : DerTest {};

TEST_F(DerInit, ReconstructionFallsBackWhereNoFaceCentreIsOffLine) {
  struct Case {
    std::string grid;
    bool skewcor;
    int method, nsten;
  };
  const std::vector<Case> cases = {
      {"cartesian", true, 1, 3}, {"uniform telescoping", true, 1, 5},
      {"joint", true, 2, 7},     {"joint", false, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid + (c.skewcor ? "" : ", no skewness correction"));
    if (c.grid == "cartesian") cart({10, 10, 10}, {5, 5});
    else if (c.grid == "joint") tel(teltest::joint_recs());
    else tel(teltest::uniform_recs(3, 3, 1, 1));
    g_flow.skewcor = c.skewcor;
    init();
    EXPECT_EQ(g_der.ngradmeth, c.method);
    EXPECT_EQ(gradmethname[g_der.ngradmeth], c.method == 1 ? "CBGG" : "CBGGCR");
    for (const GRADCOEF_TYPE* op : {&g_der.goa, &g_der.gow}) {
      EXPECT_EQ(op->igradmeth, c.method);
      EXPECT_EQ(op->nsten, c.nsten);
      EXPECT_EQ(op->ncelldim, g_geo.ncellsD);
      EXPECT_EQ(op->icx.extent(1), c.nsten);
      EXPECT_EQ(op->ncrx.allocated(), c.method == 2);
      EXPECT_EQ(op->nstencr, c.method == 2 ? 7 : 0);
      EXPECT_FALSE(op->wcrxx.allocated());  // polygonal grids only
    }
    EXPECT_EQ(g_der.goa.iwetonly, 0);
    EXPECT_EQ(g_der.gow.iwetonly, 1);
    EXPECT_FALSE(g_der.dxratio.allocated());  // no limiter
    // Dummy cells keep empty stencils.
    for (int i = g_geo.ncells + 1; i <= g_geo.ncellsD; ++i) EXPECT_EQ(g_der.goa.ncx(i) + g_der.goa.ncy(i), 0);
  }
}

TEST_F(DerInit, MethodWithoutBuilderStops) {
  cart({10, 10}, {10});
  const std::string out = tqrtest::capture_stdout([&] { EXPECT_THROW(init(5), StopRequest); });
  EXPECT_NE(out.find("ERROR: Choice must be CBGG, CBGGCR, CBWLSFS, or CBFS"), std::string::npos) << out;
}

TEST_F(DerInit, LimiterSpacingRatiosOnANonUniformGrid) {
  cart({10, 20, 30}, {10, 10, 10});
  init(1, 3);
  ASSERT_TRUE(g_der.dxratio.allocated());
  const int mid = cell_at(20, 15), left = cell_at(5, 15);
  EXPECT_FLOAT_EQ(g_der.dxratio(mid), 15.0f / 25.0f);
  EXPECT_FLOAT_EQ(g_der.dxratio(left), 10.0f / 15.0f);  // dummy centre mirrored to x = -5
  EXPECT_FLOAT_EQ(g_der.dyratio(mid), 1.0f);
}

// ---------------------------------------------------------------- cell-based Green-Gauss

struct GreenGauss : DerTest {};

TEST_F(GreenGauss, UniformGridWeightsAreCentralDifferences) {
  cart({10, 10, 10, 10}, {5, 5, 5});
  init(1);
  const GEO_DEF& g = g_geo;
  for (const GRADCOEF_TYPE* op : {&g_der.goa, &g_der.gow})
    for (int i = 1; i <= g.ncells; ++i) {
      SCOPED_TRACE(i);
      expect_stencil(xstencil(*op, i), {{g.cell2cell(2, i), 0.05f}, {g.cell2cell(4, i), -0.05f}});
      expect_stencil(ystencil(*op, i), {{g.cell2cell(1, i), 0.1f}, {g.cell2cell(3, i), -0.1f}});
    }
}

TEST_F(GreenGauss, DryNeighbourGivesItsFaceTheCellsOwnValue) {
  cart({10, 10, 10, 10}, {5, 5, 5});
  const GEO_DEF& g = g_geo;
  const int c = cell_at(15, 7.5f), east = g.cell2cell(2, c), west = g.cell2cell(4, c);
  g_flow.iwet(east) = 0;
  init(1);
  // Wet-cell operator: the cell itself takes the dry neighbour's place with +1/(2 dx).
  expect_stencil(xstencil(g_der.gow, c), {{c, 0.05f}, {west, -0.05f}});
  expect_stencil(ystencil(g_der.gow, c), {{g.cell2cell(1, c), 0.1f}, {g.cell2cell(3, c), -0.1f}});
  // The dry cell has no wet-cell stencils; the all-cells operator ignores wet flags.
  EXPECT_EQ(g_der.gow.ncx(east), 0);
  EXPECT_EQ(g_der.gow.ncy(east), 0);
  expect_stencil(xstencil(g_der.goa, c), {{east, 0.05f}, {west, -0.05f}});
  EXPECT_EQ(g_der.goa.ncx(east), 2);

  // All neighbours dry: the cell's own weights sum to zero and are screened out.
  for (int k = 1; k <= 4; ++k) g_flow.iwet(g.cell2cell(k, c)) = 0;
  g_flow.iwet(east) = 0;
  init(1);
  EXPECT_EQ(g_der.gow.ncx(c), 0);
  EXPECT_EQ(g_der.gow.ncy(c), 0);
}

TEST_F(GreenGauss, OpenCellStopsWithTheClosureMessageAtAnyCellSize) {
  for (float h : {0.01f, 1000.0f}) {  // closed cells pass whatever their size
    cart({h, h, h}, {h, h});
    init(1);
    EXPECT_EQ(g_der.goa.ncx(1), 2);
  }
  cart({10, 10, 10}, {5, 5, 5});
  const int c = cell_at(15, 7.5f);
  g_geo.dsx(2, c) *= 2.0f;  // the +x face no longer closes the cell
  const std::string out = tqrtest::capture_stdout([&] { EXPECT_THROW(init(1), StopRequest); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"ERROR: Problem calculating gradient coefficients using cell-based Green-Gauss method\n",
            " " + std::to_string(c) + " ", "0.100000", "\n wcxt: ", "\n wcyt: "}))
      << out;
}

TEST_F(GreenGauss, ScreeningDropsWeightsOfAtMostOneHundredMillionth) {
  struct Case {
    int n;
    std::vector<float> wx, wy;
    int ncx, ncy;
  };
  const std::vector<Case> cases = {
      {0, {2.0e-8f}, {0.0f}, 1, 0},
      {2, {1.0e-8f, -1.0e-8f, 1.1e-8f}, {-3.0f, 0.0f, 1.0e-9f}, 1, 1},
      {-1, {5.0f}, {5.0f}, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<int> ids = {10, 11, 12};
    int ncx = -1, ncy = -1, icx[3] = {}, icy[3] = {};
    float wcx[3] = {}, wcy[3] = {};
    SCREEN_WEIGHTS(c.n, c.wx.data(), c.wy.data(), ids.data(), ids.data(), ncx, ncy, icx, icy, wcx, wcy);
    EXPECT_EQ(ncx, c.ncx);
    EXPECT_EQ(ncy, c.ncy);
  }
  int ncx = 0, ncy = 0, icx[3] = {}, icy[3] = {};
  float wcx[3] = {}, wcy[3] = {};
  const float wx[3] = {1.0e-8f, -1.0e-8f, 1.1e-8f}, wy[3] = {-3.0f, 0.0f, 0.0f};
  const int ids[3] = {10, 11, 12};
  SCREEN_WEIGHTS(2, wx, wy, ids, ids, ncx, ncy, icx, icy, wcx, wcy);
  EXPECT_EQ(icx[0], 12);
  EXPECT_FLOAT_EQ(wcx[0], 1.1e-8f);
  EXPECT_EQ(icy[0], 10);
  EXPECT_FLOAT_EQ(wcy[0], -3.0f);
}

// ---------------------------------------------------------------- cell reconstruction

struct Reconstruction : DerTest {};

// A big cell B (20 m) with two small cells S1 (upper) and S2 (lower) on its +x side. The faces
// centres lie on the small cells' centre lines, so only B's side is moved: B's two moves cancel
// in its x derivative, and each small cell gets B's y derivative through its face with B, with
// fintp 1/3, dsx -10, offset +-5 and area 100. The stencils are the same whichever cell owns the
// faces.
TEST_F(Reconstruction, SmallCellsGetTheBigCellsTangentialDerivativeWhateverTheNumbering) {
  // Big cell first (it owns both faces), then small cells first (each owns its face with B).
  const std::vector<std::vector<teltest::TelRec>> grids = {
      teltest::joint_recs(),
      {{15, 5, 10, 10, {0, 0, 0, 0, 2, 0, 3, 0}, 2},
       {15, -5, 10, 10, {1, 0, 0, 0, 0, 0, 3, 0}, 1},
       {0, 0, 20, 20, {0, 0, 1, 2, 0, 0, 0, 0}, 4}}};
  for (const auto& recs : grids) {
    tel(recs);
    const int b = dertest::cell_at(0, 0), s1 = dertest::cell_at(15, 5), s2 = dertest::cell_at(15, -5);
    init();
    ASSERT_EQ(g_der.ngradmeth, 2);
    for (const GRADCOEF_TYPE* op : {&g_der.goa, &g_der.gow}) {
      EXPECT_EQ(op->ncrx(b) + op->ncry(b), 0);
      expect_stencil(dertest::stencil(op->ncrx(s1), op->icrx, op->wcrxy, s1), {{b, -1.0f / 6.0f}});
      expect_stencil(dertest::stencil(op->ncrx(s2), op->icrx, op->wcrxy, s2), {{b, 1.0f / 6.0f}});
      for (int i : {s1, s2}) EXPECT_EQ(op->ncry(i), 0) << i;  // equal sizes across their y face
    }
    // In the wet-cell operator a dry small cell takes no part: B's move towards the other face
    // remains, and the dry cell has no stencil.
    g_flow.iwet(s1) = 0;
    init();
    expect_stencil(dertest::stencil(g_der.gow.ncrx(b), g_der.gow.icrx, g_der.gow.wcrxy, b), {{b, -1.0f / 24.0f}});
    EXPECT_EQ(g_der.gow.ncrx(s1), 0);
    expect_stencil(dertest::stencil(g_der.gow.ncrx(s2), g_der.gow.icrx, g_der.gow.wcrxy, s2), {{b, 1.0f / 6.0f}});
    g_flow.iwet(s1) = 1;
  }
}

// ---------------------------------------------------------------- wet-cell update

struct WetUpdate : DerTest {};

TEST_F(WetUpdate, OnlyChangedCellsAndTheirNeighboursAreRebuilt) {
  cart({10, 10, 10, 10}, {10, 10, 10, 10});
  init(1);
  const GRADCOEF_TYPE before = g_der.gow;
  auto same_as_before = [&] {
    return g_der.gow.ncx.size() == before.ncx.size() &&
           std::equal(before.wcx.begin(), before.wcx.end(), g_der.gow.wcx.begin()) &&
           std::equal(before.icx.begin(), before.icx.end(), g_der.gow.icx.begin()) &&
           std::equal(before.ncx.begin(), before.ncx.end(), g_der.gow.ncx.begin());
  };

  // No change: nothing rebuilt.
  DER_UPDATE(g_flow.iwet);
  EXPECT_EQ(g_der.ncellgrad, 0);
  EXPECT_TRUE(same_as_before());

  // Only a dummy cell's flag changes (a forced level keeps it wet while its cell's flags stay):
  // the cell in front of it is rebuilt, and the operator equals a full build from the flags.
  const GEO_DEF& g = g_geo;
  const int gh = g.ncells + 1;
  int front = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k)
      if (g.cell2cell(k, i) == gh) front = i;
  ASSERT_GT(front, 0);
  g_flow.iwet(gh) = 0;
  DER_UPDATE(g_flow.iwet);
  ASSERT_EQ(g_der.ncellgrad, 1);
  EXPECT_EQ(g_der.idcellgrad(1), front);
  // The dry dummy cell is no member of the stencils of the cell in front of it any more.
  for (const auto& m : xstencil(g_der.gow, front)) EXPECT_NE(m.id, gh);
  for (const auto& m : ystencil(g_der.gow, front)) EXPECT_NE(m.id, gh);
  bool named = false;
  for (const auto& m : xstencil(before, front)) named = named || m.id == gh;
  for (const auto& m : ystencil(before, front)) named = named || m.id == gh;
  EXPECT_TRUE(named);
  const GRADCOEF_TYPE updated = g_der.gow;
  DER_REBUILD_WET(g_flow.iwet);
  auto same = [](const auto& x, const auto& y) {
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
  };
  const GRADCOEF_TYPE& full = g_der.gow;
  EXPECT_TRUE(same(updated.ncx, full.ncx) && same(updated.ncy, full.ncy) && same(updated.icx, full.icx) &&
              same(updated.icy, full.icy) && same(updated.wcx, full.wcx) && same(updated.wcy, full.wcy));
  // Flags that change and change back within a step (the previous step's flags unchanged) are
  // seen against the flags the operator was built with.
  g_flow.iwet(gh) = 1;
  DER_UPDATE(g_flow.iwet);
  EXPECT_EQ(g_der.ncellgrad, 1);
  EXPECT_TRUE(same_as_before());
  DER_UPDATE(g_flow.iwet);
  EXPECT_EQ(g_der.ncellgrad, 0);

  // A drying cell: it and its four neighbours, in ascending order.
  const int c = cell_at(15, 15), east = g.cell2cell(2, c);
  g_flow.iwet(c) = 0;
  DER_UPDATE(g_flow.iwet);
  std::vector<int> listed, want = {c, g.cell2cell(1, c), g.cell2cell(2, c), g.cell2cell(3, c),
                                   g.cell2cell(4, c)};
  std::sort(want.begin(), want.end());
  for (int n = 1; n <= g_der.ncellgrad; ++n) listed.push_back(g_der.idcellgrad(n));
  EXPECT_EQ(listed, want);
  EXPECT_EQ(g_der.gow.ncx(c), 0);
  EXPECT_EQ(g_der.gow.ncy(c), 0);
  // The neighbour no longer names the dry cell; its own weight absorbs that face.
  expect_stencil(xstencil(g_der.gow, east), {{east, -0.05f}, {g.cell2cell(2, east), 0.05f}});
  // The all-cells operator is never rebuilt.
  expect_stencil(xstencil(g_der.goa, east), {{g.cell2cell(2, east), 0.05f}, {c, -0.05f}});
}

}  // namespace
