// The telescoping explicit layout and driver: face tables, stencils and face classes, gradient
// indexes and extrapolation pairs on small grids with hand-checked answers, their consistency with
// the landed grid, the cell velocities, the sediment face sums, and the real program's run.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <omp.h>

#include <array>
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "explicit/explicit_driver.h"
#include "explicit/explicit_fixture.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/tel_test_util.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tel_fixture.h"
#include "meteorological/met.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

namespace fs = std::filesystem;
using namespace tqr;

namespace {

// 2 x 2 cells of 10 m with the north-east one refined into four of 5 m:
//   3 | 6 7      cells 1 (SW), 2 (SE), 3 (NW) are coarse, 4 to 7 fine;
//     | 4 5      cell 3's bed is 1 m above the datum, every other bed 2 m below it.
//   1 | 2
// The reader numbers the dummy cells 8 (S of 1), 9 (W of 1), 10 (E of 2), 11 (S of 2),
// 12 (N of 3), 13 (W of 3), 14 (E of 5), 15 (N of 6), 16 (N of 7), 17 (E of 7).
std::string refined_corner_tel() {
  return tqrtest::read_file(fs::path(TQR_SOURCE_DIR) / "tests/explicit/data/refined_corner.tel");
}

using tqrtest::tide_block;
using tqrtest::wse_block;

template <typename T>
std::vector<T> column(const Array2<T>& a, int j) {
  std::vector<T> v;
  for (long i = a.lbound(1); i < a.lbound(1) + a.extent(1); ++i) v.push_back(a(i, j));
  return v;
}
template <typename T>
std::vector<T> list(const Array1<T>& a) {
  std::vector<T> v;
  for (long i = a.lbound(); i < a.lbound() + a.size(); ++i) v.push_back(a(i));
  return v;
}
using V = std::vector<int>;

// Telescoping explicit runs in-process: the driver's start-up from a card file and a .tel file,
// then its steps.
struct ExpTel : tqrtest::ExplicitCaseTest {
  std::string start(const std::string& tel, const std::string& cards = "",
                    const std::vector<std::vector<int>>& strings = {}) {
    return start_tel(tel, "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\n" + cards, strings);
  }
};

// ---------------------------------------------------------------------------------------------
// Face tables

TEST_F(ExpTel, FaceTablesOfTheRefinedCorner) {
  start(refined_corner_tel());
  const EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncells, 7);
  ASSERT_EQ(g.ncellsD, 17);

  EXPECT_EQ(e.nghostpair, 10);
  const std::vector<std::array<int, 2>> pairs = {{1, 8}, {1, 9},  {2, 10}, {2, 11}, {3, 12},
                                                 {3, 13}, {5, 14}, {6, 15}, {7, 16}, {7, 17}};
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(e.ghostpair(1, k), pairs[k - 1][0]) << k;
    EXPECT_EQ(e.ghostpair(2, k), pairs[k - 1][1]) << k;
  }

  // Slots: north 1-2 (west, east), east 3-4 (north, south), south 5-6 (east, west), west 7-8.
  const std::vector<V> nbr = {{3, 0, 2, 0, 8, 0, 9, 0},   {4, 5, 10, 0, 11, 0, 1, 0},
                              {12, 0, 6, 4, 1, 0, 13, 0}, {6, 0, 5, 0, 2, 0, 3, 0},
                              {7, 0, 14, 0, 2, 0, 4, 0},  {15, 0, 7, 0, 4, 0, 3, 0},
                              {16, 0, 17, 0, 5, 0, 6, 0}};
  const std::vector<V> face = {{3, 0, 2, 0, 1, 0, 1, 0}, {5, 6, 3, 0, 2, 0, 2, 0},
                               {4, 0, 8, 5, 3, 0, 4, 0}, {7, 0, 6, 0, 5, 0, 5, 0},
                               {9, 0, 7, 0, 6, 0, 6, 0}, {8, 0, 9, 0, 7, 0, 8, 0},
                               {10, 0, 10, 0, 9, 0, 9, 0}};
  for (int c = 1; c <= 7; ++c) {
    EXPECT_EQ(column(e.cellnbr, c), nbr[c - 1]) << "cellnbr of cell " << c;
    EXPECT_EQ(column(e.cellface, c), face[c - 1]) << "cellface of cell " << c;
  }
  EXPECT_EQ(list(e.regcell), (V{1, 4, 5, 6, 7}));
  EXPECT_EQ(list(e.irrcell), (V{2, 3}));

  // x faces: east (owner) and west cell, width, boundary flag; face 0 stands for none.
  ASSERT_EQ(e.nfacesx, 10);
  ASSERT_EQ(e.nfacesy, 10);
  EXPECT_EQ(column(e.facecellx, 0), (V{0, 0, 0, 0}));
  const V xe = {1, 2, 10, 3, 4, 5, 14, 6, 7, 17}, xw = {9, 1, 2, 13, 3, 4, 5, 3, 6, 7};
  const std::vector<float> xwidth = {10, 10, 10, 10, 5, 5, 5, 5, 5, 5};
  const V xbnd = {1, 0, 1, 1, 0, 0, 1, 0, 0, 1};
  const V ye = {1, 2, 3, 12, 4, 5, 6, 15, 7, 16}, ys = {8, 11, 1, 3, 2, 2, 4, 6, 5, 7};
  const std::vector<float> ywidth = {10, 10, 10, 10, 5, 5, 5, 5, 5, 5};
  const V ybnd = {1, 1, 0, 1, 0, 0, 0, 1, 0, 1};
  for (int f = 1; f <= 10; ++f) {
    SCOPED_TRACE("face " + std::to_string(f));
    EXPECT_EQ(e.facecellx(1, f), xe[f - 1]);
    EXPECT_EQ(e.facecellx(2, f), xw[f - 1]);
    EXPECT_EQ(e.facewidthx(f), xwidth[f - 1]);
    EXPECT_EQ(e.facebndx(f), xbnd[f - 1]);
    EXPECT_EQ(e.facecelly(1, f), ye[f - 1]);
    EXPECT_EQ(e.facecelly(2, f), ys[f - 1]);
    EXPECT_EQ(e.facewidthy(f), ywidth[f - 1]);
    EXPECT_EQ(e.facebndy(f), ybnd[f - 1]);
    EXPECT_TRUE(e.facewetx(f) && e.facewety(f));
  }
  for (const Array1<float>* a : {&e.qfx, &e.qfxold, &e.ufx, &e.momfxy, &e.cfluxx, &e.facewidthx, &e.qfy,
                                 &e.qfyold, &e.vfy, &e.momfyx, &e.cfluxy, &e.facewidthy})
    EXPECT_EQ((*a)(0), 0.0f);
  EXPECT_EQ(e.momfxx(1, 0) + e.momfxx(2, 0) + e.momfyy(1, 0) + e.momfyy(2, 0), 0.0f);
  EXPECT_EQ(column(e.xstencil, 0), V(8, 0));

  // Neighbouring faces along the normal: east faces of the east cell, west faces of the west one.
  const std::vector<V> fnx = {{2, 0, 0, 0}, {3, 0, 1, 0}, V(4, 0),      {8, 5, 0, 0}, {6, 0, 4, 0},
                              {7, 0, 5, 0}, V(4, 0),      {9, 0, 4, 0}, {10, 0, 8, 0}, V(4, 0)};
  const std::vector<V> fny = {{3, 0, 0, 0}, {5, 6, 0, 0}, {4, 0, 1, 0}, V(4, 0),      {7, 0, 2, 0},
                              {9, 0, 2, 0}, {8, 0, 5, 0}, V(4, 0),      {10, 0, 6, 0}, V(4, 0)};
  for (int f = 1; f <= 10; ++f) {
    EXPECT_EQ(column(e.facenbrx, f), fnx[f - 1]) << "x face " << f;
    EXPECT_EQ(column(e.facenbry, f), fny[f - 1]) << "y face " << f;
  }

  // Dummy cells take their active cell's sizes, bed and level; the level starts at the datum,
  // with a film of 0.9 x 0.05 m on the bed 1 m above it.
  for (int k = 1; k <= e.nghostpair; ++k) {
    const int a = e.ghostpair(1, k), d = e.ghostpair(2, k);
    EXPECT_EQ(g.dx(d), g.dx(a));
    EXPECT_EQ(g.dy(d), g.dy(a));
    EXPECT_EQ(g.zb(d), g.zb(a));
    EXPECT_EQ(g_flow.eta(d), g_flow.eta(a));
  }
  for (int c = 1; c <= 7; ++c) {
    EXPECT_FLOAT_EQ(g_flow.eta(c), c == 3 ? 1.045f : 0.0f) << c;
    EXPECT_EQ(e.etanew(c), g_flow.eta(c));
  }
  EXPECT_EQ(e.nwsefacex + e.nwsefacey, 0);
}

TEST_F(ExpTel, StencilsAndFaceClassesOfTheRefinedCorner) {
  start(refined_corner_tel());
  const EXP_DEF& e = g_exp;
  // Interior faces; boundary rows stay 0.
  const std::vector<std::pair<int, V>> xrows = {
      {2, {5, 3, 5, 2, 5, 2, 5, 3}},    // equal cells over the refined side's dummy-free south
      {5, {7, 4, 8, 2, 8, 2, 7, 3}},    // coarse west cell, the southern of its two east faces
      {6, {9, 7, 9, 3, 9, 2, 9, 7}},    // equal cells over one larger south neighbour
      {8, {8, 4, 8, 5, 8, 5, 8, 4}},    // coarse west cell, northern face, dummy north of E
      {9, {10, 8, 9, 6, 9, 6, 10, 8}},  // equal cells under a dummy north row
  };
  for (const auto& [f, row] : xrows) EXPECT_EQ(column(e.xstencil, f), row) << "x face " << f;
  const std::vector<std::pair<int, V>> yrows = {
      {3, {2, 5, 5, 3, 5, 3, 2, 5}},
      {5, {3, 6, 6, 3, 6, 3, 2, 6}},  // coarse south cell, its western north face
      {6, {3, 7, 6, 5, 6, 5, 3, 7}},  // coarse south cell, its eastern north face
      {7, {6, 9, 9, 3, 9, 4, 6, 9}},
      {9, {7, 10, 9, 7, 9, 7, 7, 10}},
  };
  for (const auto& [f, row] : yrows) EXPECT_EQ(column(e.ystencil, f), row) << "y face " << f;
  for (int f : {1, 3, 4, 7, 10}) EXPECT_EQ(column(e.xstencil, f), V(8, 0)) << f;
  for (int f : {1, 2, 4, 8, 10}) EXPECT_EQ(column(e.ystencil, f), V(8, 0)) << f;

  EXPECT_EQ(list(e.regfacex), (V{1, 2, 3, 7, 9, 10}));
  EXPECT_EQ(list(e.irrfacex), (V{4, 5, 6, 8}));
  EXPECT_EQ(list(e.irrxslot), (V{1, 2, 1, 1}));
  EXPECT_EQ(list(e.regfacey), (V{1, 3, 4, 8, 9, 10}));
  EXPECT_EQ(list(e.irrfacey), (V{2, 5, 6, 7}));
  EXPECT_EQ(list(e.irryslot), (V{1, 1, 2, 1}));
}

TEST_F(ExpTel, UniformGridHasRegularFacesAndTheUniformStencil) {
  start(tqrtest::tel_grid_3x3());
  const EXP_DEF& e = g_exp;
  EXPECT_EQ(e.nirrfacex + e.nirrfacey + e.nirrcell, 0);
  EXPECT_EQ(e.nregfacex, e.nfacesx);
  EXPECT_EQ(e.nregfacey, e.nfacesy);
  // x face between the centre cell 5 and its west neighbour 4.
  const int f = e.cellface(7, 5);
  const V row = {e.cellface(1, 5), e.cellface(1, 4), e.cellface(7, 8), e.cellface(7, 2),
                 e.cellface(7, 8), e.cellface(7, 2), e.cellface(1, 5), e.cellface(1, 4)};
  EXPECT_EQ(column(e.xstencil, f), row);
  // y face between 5 and its south neighbour 2: east faces of 2 and 5, y faces east and west.
  const int fy = e.cellface(5, 5);
  const V yrow = {e.cellface(3, 2), e.cellface(3, 5), e.cellface(5, 6), e.cellface(5, 4),
                  e.cellface(5, 6), e.cellface(5, 4), e.cellface(3, 2), e.cellface(3, 5)};
  EXPECT_EQ(column(e.ystencil, fy), yrow);
  for (int k = 1; k <= e.nfacesx; ++k)
    if (!e.facebndx(k)) {
      EXPECT_EQ(column(e.xgradwt, k), (std::vector<float>{1, 1, 0, 0})) << k;
      EXPECT_EQ(e.facecellx(3, k), e.facecellx(2, k));
      EXPECT_EQ(e.facecellx(4, k), e.facecellx(1, k));
    }
}

// ---------------------------------------------------------------------------------------------
// Gradient indexes

TEST_F(ExpTel, GradientWeightsAcrossRefinementSteps) {
  start(refined_corner_tel());
  const EXP_DEF& e = g_exp;
  struct Case {
    bool x;
    int f;
    std::vector<float> w;
    int p3, p4;
    bool coarse;  // xcoarsew or ycoarses
  };
  const std::vector<Case> cases = {
      {true, 2, {1, 1, 0, 0}, 1, 2, false},         // equal sizes: partners W, E
      {true, 5, {1, 0.75f, 0.25f, 0}, 1, 1, true},   // one partner south of the coarse west cell
      {true, 8, {1, 1, 0, 0}, 12, 12, true},        // a dummy partner
      {false, 3, {1, 1, 0, 0}, 6, 6, true},         // equal: partners the east neighbour of N
      {false, 5, {1, 0.75f, 0.25f, 0}, 1, 1, true},  // one partner west of the coarse south cell
      {false, 6, {1, 1, 0, 0}, 10, 10, true},       // a dummy partner east of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x ? "x" : "y") + " face " + std::to_string(c.f));
    EXPECT_EQ(column(c.x ? e.xgradwt : e.ygradwt, c.f), c.w);
    const Array2<int>& cell = c.x ? e.facecellx : e.facecelly;
    EXPECT_EQ(cell(3, c.f), c.p3);
    EXPECT_EQ(cell(4, c.f), c.p4);
    EXPECT_EQ(static_cast<bool>(c.x ? e.xcoarsew(c.f) : e.ycoarses(c.f)), c.coarse);
  }
}

TEST_F(ExpTel, GradientWeightsWithTwoPartnersAndTheTenPercentBounds) {
  // 2 x 2 coarse cells of 10 m with the south-west and north-east ones refined.
  const auto recs = teltest::refined_recs(2, 2, 10.0f, 2.0f, [](int i, int j) { return i == j; },
                                          teltest::by_rows);
  start(teltest::tel_text(recs));
  const EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  // The coarse north-west cell and the fine cell east of its southern half: partners the two
  // fine cells south of the coarse cell (0.125 each).
  int nw = 0;
  for (int c = 1; c <= g.ncells; ++c)
    if (g.dx(c) == 10.0f && g.y(c) > 10.0f) nw = c;
  ASSERT_GT(nw, 0);
  const int f = e.cellface(4, nw);
  ASSERT_GT(f, 0);
  EXPECT_EQ(column(e.xgradwt, f), (std::vector<float>{1, 0.75f, 0.125f, 0.125f}));
  EXPECT_EQ(e.facecellx(3, f), e.cellnbr(5, nw));
  EXPECT_EQ(e.facecellx(4, f), e.cellnbr(6, nw));
  EXPECT_TRUE(e.xcoarsew(f));

}

TEST_F(ExpTel, HeightsWithinTenPercentAreTheSameSizeBoundsIncluded) {
  // Two 10 m cells side by side; the west cell's height is changed after the start-up. A face of
  // same-size cells has the partners (W, E); otherwise the partners are the dummy cell north or
  // south of the coarser cell.
  start(teltest::tel_text(teltest::pair_recs()));
  const int f = g_exp.cellface(7, 2);
  ASSERT_GT(f, 0);
  for (const float h : {11.0f, 9.0f, 11.2f, 8.9f}) {
    SCOPED_TRACE(h);
    g_geo.dy(1) = h;
    EXP_GRADIENT_INDEXES_TEL();
    const bool same = h >= 9.0f && h <= 11.0f;
    EXPECT_EQ(g_exp.facecellx(3, f), same ? 1 : g_exp.facecellx(4, f));
    if (!same) {
      EXPECT_GT(g_exp.facecellx(3, f), g_geo.ncells);
    }
    EXPECT_EQ(static_cast<bool>(g_exp.xcoarsew(f)), h > 11.0f);
  }
}

TEST_F(ExpTel, NeighbourListsThatDisagreeListEveryFaceThenStop) {
  start(refined_corner_tel());
  // The coarse cells 3 and 2 lose the fine cells 4 (east of 3) and 5 (north of 2) from their lists.
  g_exp.cellnbr(4, 3) = 0;
  g_exp.cellnbr(2, 2) = 0;
  const std::string out = tqrtest::stop_text([] { EXP_GRADIENT_INDEXES_TEL(); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"problem with grid indexing, xface i = ,5\n",
                                               "probelm with grid indexing, yface i = ,6\n",
                                               "The neighbour lists of the telescoping grid disagree"}))
      << out;
}

// ---------------------------------------------------------------------------------------------
// Consistency with the landed grid

TEST_F(ExpTel, FacesJoinTheCellsOfTheGridAndFillEverySide) {
  const std::vector<std::string> grids = {
      refined_corner_tel(),
      teltest::tel_text(teltest::refined_recs(4, 3, 20.0f, 3.0f,
                                              [](int i, int j) { return (i + j) % 3 == 0; },
                                              teltest::coarse_first))};
  for (const std::string& tel : grids) {
    start(tel);
    const EXP_DEF& e = g_exp;
    const GEO_DEF& g = g_geo;
    for (int c = 1; c <= g.ncells; ++c) {
      SCOPED_TRACE("cell " + std::to_string(c));
      double side[5] = {0, 0, 0, 0, 0};
      for (int k = 1; k <= g.ncface(c); ++k) {
        const int n = g.cell2cell(k, c), d = g.idirface(k, c);
        int slot = 0;
        for (int s = 2 * d - 1; s <= 2 * d; ++s)
          if (e.cellnbr(s, c) == n) slot = s;
        ASSERT_GT(slot, 0) << "face " << k;
        const int f = e.cellface(slot, c);
        ASSERT_GT(f, 0) << "face " << k;
        const bool x = d == 2 || d == 4;
        const Array2<int>& cell = x ? e.facecellx : e.facecelly;
        const int a = cell(1, f), b = cell(2, f);
        EXPECT_TRUE((a == c && b == n) || (a == n && b == c)) << "face " << k;
        const float w = x ? e.facewidthx(f) : e.facewidthy(f);
        if (n <= g.ncells) {
          EXPECT_FLOAT_EQ(w, g.ds(k, c)) << "face " << k;
        }
        side[d] += w;
      }
      EXPECT_DOUBLE_EQ(side[1], g.dx(c));
      EXPECT_DOUBLE_EQ(side[3], g.dx(c));
      EXPECT_DOUBLE_EQ(side[2], g.dy(c));
      EXPECT_DOUBLE_EQ(side[4], g.dy(c));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Sides the reader does not produce: two dummy cells on one side, a side without a face

struct HandGrid : ExpTel {
  // One active 10 m cell with the given neighbours (direction codes) that are all dummy cells.
  void build(const V& dirs) {
    GEO_DEF& g = g_geo;
    g.ncells = 1;
    g.ncellsD = 1 + static_cast<int>(dirs.size());
    g.nfacemax = 6;
    g.cell2cell.resize(6, g.ncellsD, 0);
    g.idirface.resize(6, g.ncellsD, 0);
    for (Array1<float>* a : {&g.dx, &g.dy, &g.zb}) a->resize(g.ncellsD, 5.0f);
    g.dx(1) = g.dy(1) = 10.0f;
    g.zb(1) = -1.0f;
    for (size_t k = 0; k < dirs.size(); ++k) {
      g.cell2cell(static_cast<long>(k + 1), 1) = static_cast<int>(k + 2);
      g.idirface(static_cast<long>(k + 1), 1) = dirs[k];
    }
    g.cell2full.resize(g.ncellsD, 0);
    g.cell2full(1) = 42;
    g_bnd = BND_DEF{};
    g_exp.hdryexp = 0.05f;
  }
};

TEST_F(HandGrid, TwoDummyNeighboursGiveOneFaceOnEastAndNorthSidesAndTwoOnWestAndSouth) {
  struct Case {
    V dirs;
    V face;  // cellface of the cell
    int nx, ny;
  };
  const std::vector<Case> cases = {
      {{1, 2, 2, 3, 4, 4}, {2, 0, 3, 0, 1, 0, 1, 2}, 3, 2},
      {{1, 1, 2, 3, 3, 4}, {3, 0, 2, 0, 1, 2, 1, 0}, 2, 3},
  };
  for (const Case& c : cases) {
    build(c.dirs);
    INITIALIZE_FLOW_ARRAYS_TEL();
    const EXP_DEF& e = g_exp;
    EXPECT_EQ(column(e.cellface, 1), c.face);
    EXPECT_EQ(e.nfacesx, c.nx);
    EXPECT_EQ(e.nfacesy, c.ny);
    // Every face is as wide as the cell: the dummy cells took its sizes first.
    for (int f = 1; f <= e.nfacesx; ++f) EXPECT_EQ(e.facewidthx(f), 10.0f);
    for (int f = 1; f <= e.nfacesy; ++f) EXPECT_EQ(e.facewidthy(f), 10.0f);
    EXPECT_EQ(list(e.irrcell), V{1});
    EXPECT_EQ(e.nghostpair, static_cast<int>(c.dirs.size()));
  }
}

TEST_F(HandGrid, SideWithoutAFaceOrWithThreeStopsNamingTheCell) {
  for (const V& dirs : {V{1, 2, 3}, V{1, 2, 2, 2, 3, 4}}) {
    build(dirs);
    const std::string out = tqrtest::stop_text([] { INITIALIZE_FLOW_ARRAYS_TEL(); });
    EXPECT_NE(out.find("Cell 42 has " + std::string(dirs.size() == 3 ? "0 faces on its west side"
                                                                                         : "3 faces on its east side")),
              std::string::npos)
        << out;
  }
}

// ---------------------------------------------------------------------------------------------
// Extrapolation pairs

TEST_F(ExpTel, ExtrapolationPairsOfTheLevelStringsAsFaces) {
  // Single strings (3, 6) and (6), tidal strings (1) and (5): the corner cell 3 gives a north and
  // a west pair, cell 6 on both single strings its north pair twice, the first tidal string's
  // corner cell 1 a south and a west pair, the second tidal string none.
  start(refined_corner_tel(), wse_block(1) + wse_block(2) + tide_block(3) + tide_block(4),
        {{3, 6}, {6}, {1}, {5}});
  const EXP_DEF& e = g_exp;
  ASSERT_EQ(g_bnd.nthstr, 2);
  auto rows = [](const Array2<int>& t, int n) {
    std::vector<std::array<int, 2>> v;
    for (int r = 1; r <= n; ++r) v.push_back({t(r, 1), t(r, 2)});
    return v;
  };
  using R = std::vector<std::array<int, 2>>;
  EXPECT_EQ(rows(e.iextn, e.nextn), (R{{4, 3}, {8, 7}, {8, 7}}));
  EXPECT_EQ(rows(e.iextw, e.nextw), (R{{4, 8}, {1, 2}}));
  EXPECT_EQ(rows(e.iexts, e.nexts), (R{{1, 3}}));
  EXPECT_EQ(e.nexte, 0);
  // The west face of the single string's corner cell continues only to its first east face.
  EXPECT_EQ(list(e.wsefacex), V{4});
  EXPECT_EQ(column(e.facenbrx, 4), (V{8, 0, 0, 0}));
  EXPECT_EQ(e.nwsefacey, 0);
}

// ---------------------------------------------------------------------------------------------
// Driver

TEST_F(ExpTel, CellVelocitiesOfRegularAndIrregularCells) {
  start(refined_corner_tel());
  EXP_DEF& e = g_exp;
  FLOW_DEF& f = g_flow;
  // Irregular cell 2: east face (x face 3) and west face (x face 2); regular cell 1.
  // Give cell 2 two east faces of 1 m and 2 m and one west face of 3 m.
  e.cellface(4, 2) = 7;
  e.facewidthx(3) = 1.0f;
  e.facewidthx(7) = 2.0f;
  e.facewidthx(2) = 3.0f;
  e.qfx.fill(0.0f);
  e.qfy.fill(0.0f);
  e.qfx(3) = 0.3f;
  e.qfx(7) = 0.6f;
  e.qfx(2) = 0.5f;
  for (const float depth : {2.0f, 0.0f}) {
    f.eta(2) = g_geo.zb(2) + depth;
    f.eta(1) = g_geo.zb(1);  // a regular cell of depth exactly 0
    EXP_TEL_CELL_VELOCITIES();
    EXPECT_FLOAT_EQ(f.u(2), depth > 0 ? 0.25f : 0.5f / 1e-7f);
    EXPECT_EQ(f.v(2), 0.0f);
    // Regular cell 1: east face 2 (0.5 m2/s), west face 1 (0).
    EXPECT_FLOAT_EQ(f.u(1), 0.5f / 2.0f / 1e-7f);
    EXPECT_EQ(f.u(11), f.u(2));  // the dummy cell south of cell 2
  }
}

TEST_F(ExpTel, CellVelocitiesAreTheSameForOneAndFourThreads) {
  start(teltest::tel_text(teltest::refined_recs(6, 5, 20.0f, 3.0f,
                                                [](int i, int j) { return (i * 7 + j * 3) % 4 == 0; },
                                                teltest::fine_first)));
  EXP_DEF& e = g_exp;
  ASSERT_GT(e.nirrcell, 0);
  for (int k = 1; k <= e.nfacesx; ++k) e.qfx(k) = 0.01f * static_cast<float>((k * 37) % 23) - 0.1f;
  for (int k = 1; k <= e.nfacesy; ++k) e.qfy(k) = 0.02f * static_cast<float>((k * 11) % 17) - 0.15f;
  for (int c = 1; c <= g_geo.ncells; ++c) g_flow.eta(c) = 0.001f * static_cast<float>(c % 13);
  std::vector<std::vector<float>> runs;
  for (const int threads : {1, 4}) {
    omp_set_num_threads(threads);
    g_flow.u.fill(0.0f);
    g_flow.v.fill(0.0f);
    EXP_TEL_CELL_VELOCITIES();
    std::vector<float> r = list(g_flow.u);
    const std::vector<float> v = list(g_flow.v);
    r.insert(r.end(), v.begin(), v.end());
    runs.push_back(r);
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(ExpTel, SedimentFaceSumsAccumulateAndClearAfterEachSedimentStep) {
  for (const std::string legacy : {"", "SED_TRAN_FORMULATION WATANABE\nA_COEFFICIENT_WATANABE 0.5\n"}) {
    SCOPED_TRACE(legacy);
    // Without advection and mixing the momentum fluxes stay as the driver resets them.
    start(refined_corner_tel(), "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2 mm\n"
                                "SED_TRAN_CALC_INTERVAL 3 sec\nMORPH_UPDATE_INTERVAL 3 sec\n"
                                "USE_ADVECTION_TERMS OFF\nUSE_MIXING_TERMS OFF\n" + legacy);
    EXP_DEF& e = g_exp;
    ASSERT_EQ(e.qfsumx.size(), e.nfacesx);
    // A raised level in cell 2 drives water through its faces.
    g_flow.eta(2) = 0.2f;
    e.etanew(2) = 0.2f;
    const int fx = e.cellface(7, 2), fy = e.cellface(1, 2);  // west and north faces of cell 2
    double sx = 0.0, sy = 0.0;
    for (int step = 1; step <= 4; ++step) {
      e.momfxx.fill(1.0f);
      e.momfyx.fill(1.0f);
      tqrtest::capture_stdout([] { EXP_T_STEP(); });
      sx += e.qfx(fx);
      sy += e.qfy(fy);
      if (step == 1) {
        EXPECT_NE(e.qfx(fx), 0.0f);
        EXPECT_NE(e.qfy(fy), 0.0f);
      }
      if (step % 3 == 0) sx = sy = 0.0;  // the sediment step clears the sums on step 3
      const double n = step % 3;
      EXPECT_DOUBLE_EQ(e.qfsumx(fx), sx) << step;
      EXPECT_DOUBLE_EQ(e.qfsumy(fy), sy) << step;
      EXPECT_FLOAT_EQ(e.sedclock, static_cast<float>(n)) << step;
      EXPECT_EQ(e.momfxx(1, 3), 0.0f);
      EXPECT_EQ(e.momfyx(4), 0.0f);
      EXPECT_EQ(e.qfxold(fx), e.qfx(fx));
    }
  }
}

// The real program on the refined corner: telescoping although the grid card names a Cartesian
// model-data grid file, still water and the land cell's film held, every step to the end.
TEST(ExplicitProgram, TelescopingRunOnTheRefinedCorner) {
  tqrtest::TempDir dir;
  dir.write("tel.tel", refined_corner_tel());
  const tqrtest::RunResult r =
      tqrtest::run_case(dir,
                        "GRID_FILE \"grid.h5\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 2 sec\n"
                        "SIMULATION_DURATION 0.1 hrs\nSOLUTION_SCHEME EXP\nEXPLICIT_PRINT_INTERVAL 1 min\n"
                        "TIME_LIST_1 1 0 0.1 0.05 hrs\nWSE_OUT_TIMES_LIST 1\n",
                        "tel");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"\n      using explicit telescoping grid solver\n",
                                                 "START OF SIMULATION", "\n 30 of 180 time steps",
                                                 "\n 180 of 180 time steps", "END OF SIMULATION"}))
      << r.out;
  EXPECT_EQ(tqrtest::count_of(r.out, " time steps\n"), 6u);
  const fs::path out = tqrtest::wse_output(dir.path(), "tel");
  const hid_t h = H5Fopen(out.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  ASSERT_GE(h, 0);
  const hid_t d = H5Dopen2(h, "/Simulation/Water_Elevation/Values", H5P_DEFAULT);
  ASSERT_GE(d, 0);
  const hid_t sp = H5Dget_space(d);
  std::vector<float> v(static_cast<size_t>(H5Sget_simple_extent_npoints(sp)));
  ASSERT_GE(H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0);
  H5Sclose(sp);
  H5Dclose(d);
  H5Fclose(h);
  ASSERT_EQ(v.size() % 3, 0u);
  const size_t n = v.size() / 3;
  ASSERT_GE(n, 7u);
  for (size_t k = 0; k < 3; ++k)
    for (size_t c = 0; c < 7; ++c)  // the land cell holds its film, dry (no value) from the start record on
      EXPECT_FLOAT_EQ(v[k * n + c], c == 2 ? -999.0f : 0.0f) << k << " " << c;
}

// The legacy sediment formulations are stepped by the Cartesian driver only: on a telescoping
// grid the run says, once, that the formulation card has no effect, naming its line.
TEST(ExplicitProgram, LegacySedimentOnATelescopingGridIsWarned) {
  tqrtest::TempDir dir;
  dir.write("tel.tel", refined_corner_tel());
  const tqrtest::RunResult r = tqrtest::run_case(
      dir,
      "GRID_FILE \"grid.h5\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 2 sec\n"
      "SIMULATION_DURATION 0.01 hrs\nSOLUTION_SCHEME EXP\nSED_TRAN_FORMULATION LUND_VANT\nCONSTANT_GRAIN_SIZE 0.2 mm\n",
      "tel");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string head =
      "WARNING: The legacy sediment formulations run on Cartesian grids only: SED_TRAN_FORMULATION has no effect "
      "on this telescoping grid";
  EXPECT_TRUE(tqrtest::contains_in_order(
      r.out, {head, "\n   No sediment is moved and the bed does not change", "\n   SED_TRAN_FORMULATION on line 7 of "}))
      << r.out;
  EXPECT_EQ(tqrtest::count_of(r.out, head), 1u) << r.out;
}

}  // namespace
