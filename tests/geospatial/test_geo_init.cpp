// Cell and face geometry of Cartesian and telescoping grids: face lengths, normals, distances,
// centre-to-face vectors, regular and joint cells, face ownership, global centres and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "output/output.h"
#include "geo_test_util.h"
#include "geospatial/geo.h"
#include "support/test_support.h"
#include "tel_test_util.h"

using namespace tqr;
using geotest::GeoTest;
using geotest::stop_text;
using teltest::TelRec;
using tqrtest::contains_in_order;

namespace {

struct Geometry : GeoTest {
  void build(const std::vector<TelRec>& recs) {
    g_run.telfile = write("case.tel", teltest::tel_text(recs));
    READ_TEL();
    GEO_INIT(geo_run());
  }
};

TEST_F(Geometry, UniformGridHasNoJointCellsAndOwnsEachFaceOnce) {
  build(teltest::uniform_recs(3, 3, 2.0f, 1.0f));
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncells, 9);
  EXPECT_EQ(g.ncelljoint, 0);
  ASSERT_EQ(g.ncellsimple, 9);
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(g.idcellsimple(n), n);
  EXPECT_FLOAT_EQ(g.areaavg, 2.0f);
  EXPECT_FLOAT_EQ(g.areamin, 2.0f);
  EXPECT_FLOAT_EQ(g.areamax, 2.0f);
  int owned = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    owned += g.nuface(i);
    EXPECT_EQ(g.nuface(i), g.nxface(i) + g.nyface(i));
    for (int k = 1; k <= 4; ++k) {
      const int j = g.cell2cell(k, i);
      EXPECT_FLOAT_EQ(g.rpx(k, i), 0.0f);
      EXPECT_FLOAT_EQ(g.rpy(k, i), 0.0f);
      EXPECT_FLOAT_EQ(g.dn(k, i), k % 2 == 0 ? 2.0f : 1.0f);
      EXPECT_FLOAT_EQ(g.dsxy(k, i), k % 2 == 0 ? 0.5f : 2.0f);  // dy/dx on x faces, dx/dy on y faces
      EXPECT_EQ(g.cell2cell(g.nbrface(k, i), j), i);
      // The face is owned by the lower-numbered cell (every dummy is numbered above all cells).
      bool owns = false;
      for (int q = 1; q <= g.nuface(i); ++q) owns = owns || g.kuface(q, i) == k;
      EXPECT_EQ(owns, i < j) << i << " " << k;
    }
  }
  EXPECT_EQ(owned, 24);  // 12 interior faces and 12 towards dummy cells
  for (int d = g.ncells + 1; d <= g.ncellsD; ++d) EXPECT_EQ(g.nuface(d), 0);
  EXPECT_FLOAT_EQ(g.areap(g.ncellsD), 2.0f);  // dummy cells have areas too
}

TEST_F(Geometry, TelescopingJointFaces) {
  build(teltest::joint_recs());
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncelljoint, 3);
  EXPECT_EQ(g.ncellsimple, 0);
  EXPECT_EQ((std::vector<int>{g.idcelljoint(1), g.idcelljoint(2), g.idcelljoint(3)}),
            (std::vector<int>{1, 2, 3}));
  EXPECT_FLOAT_EQ(g.areaavg, 200.0f);
  EXPECT_FLOAT_EQ(g.areamin, 100.0f);
  EXPECT_FLOAT_EQ(g.areamax, 400.0f);

  // The large cell's two +x faces (slots 2 and 3), then the small cells' -x faces (slot 4). Each
  // face is as long as a small cell, so its centre lies on the small cell's centre line: only the
  // large cell sees it offset along the face.
  struct Face {
    int cell, slot, nbr, nbrslot;
    float ds, dn, rx, ry, rpx, rpy, fnx, dsxy;
  };
  const float third = 10.0f / 15.0f;
  const std::vector<Face> faces = {
      {1, 2, 2, 4, 10, 15, 10, 5, 0, 5, 1, third},
      {1, 3, 3, 4, 10, 15, 10, -5, 0, -5, 1, third},
      {2, 4, 1, 2, 10, 15, -5, 0, 0, 0, -1, third},
      {3, 4, 1, 3, 10, 15, -5, 0, 0, 0, -1, third},
  };
  for (const auto& f : faces) {
    SCOPED_TRACE("cell " + std::to_string(f.cell) + " slot " + std::to_string(f.slot));
    const int k = f.slot, i = f.cell;
    EXPECT_EQ(g.cell2cell(k, i), f.nbr);
    EXPECT_EQ(g.nbrface(k, i), f.nbrslot);
    EXPECT_FLOAT_EQ(g.ds(k, i), f.ds);
    EXPECT_FLOAT_EQ(g.dn(k, i), f.dn);
    EXPECT_FLOAT_EQ(g.dc(k, i), std::sqrt(15.0f * 15.0f + 5.0f * 5.0f));
    EXPECT_FLOAT_EQ(g.rx(k, i), f.rx);
    EXPECT_FLOAT_EQ(g.ry(k, i), f.ry);
    EXPECT_FLOAT_EQ(g.rnx(k, i), f.rx);
    EXPECT_FLOAT_EQ(g.rny(k, i), 0.0f);
    EXPECT_FLOAT_EQ(g.rpx(k, i), f.rpx);
    EXPECT_FLOAT_EQ(g.rpy(k, i), f.rpy);
    EXPECT_FLOAT_EQ(g.fnx(k, i), f.fnx);
    EXPECT_FLOAT_EQ(g.fny(k, i), 0.0f);
    EXPECT_FLOAT_EQ(g.dsx(k, i), f.fnx * 10.0f);
    EXPECT_FLOAT_EQ(g.facevecy(k, i), f.fnx * 15.0f);
    EXPECT_FLOAT_EQ(g.facevecx(k, i), 0.0f);
    EXPECT_FLOAT_EQ(g.dsxy(k, i), f.dsxy);
  }
  // A y face of the large cell towards its full-size dummy.
  EXPECT_FLOAT_EQ(g.ds(1, 1), 20.0f);
  EXPECT_FLOAT_EQ(g.dn(1, 1), 20.0f);
  EXPECT_FLOAT_EQ(g.fny(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(g.facevecx(1, 1), 20.0f);
  EXPECT_FLOAT_EQ(g.dsy(1, 1), 20.0f);

  // Ownership: the large cell owns all five faces; the face between the small cells is the
  // upper one's; x and y faces are listed apart.
  EXPECT_EQ(g.nuface(1), 5);
  EXPECT_EQ(g.nxface(1), 3);
  EXPECT_EQ((std::vector<int>{g.kxface(1, 1), g.kxface(2, 1), g.kxface(3, 1)}), (std::vector<int>{2, 3, 5}));
  EXPECT_EQ(g.nuface(2), 3);
  EXPECT_EQ((std::vector<int>{g.kuface(1, 2), g.kuface(2, 2), g.kuface(3, 2)}), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(g.nuface(3), 2);
  EXPECT_EQ((std::vector<int>{g.kuface(1, 3), g.kuface(2, 3)}), (std::vector<int>{2, 3}));
}

// A block refined 2:1 inside coarse cells, numbered coarse cells first and fine cells first: seen
// from either cell, every face has the same centre (the cell centre plus its centre-to-face
// vector), that centre lies on the smaller cell's centre line, and only the larger cell of a
// joint face has a tangential offset.
TEST_F(Geometry, JointFaceCentresAgreeFromBothSidesWhateverTheNumbering) {
  auto refine = [](int ci, int cj) { return ci >= 1 && ci <= 2 && cj >= 1 && cj <= 2; };
  for (auto order : {teltest::coarse_first, teltest::fine_first}) {
    build(teltest::refined_recs(4, 4, 8.0f, 1.0f, refine, order));
    const GEO_DEF& g = g_geo;
    ASSERT_EQ(g.ncells, 28);
    ASSERT_EQ(g.ncelljoint, 20);  // 8 coarse cells beside the block and the 12 fine cells of its rim
    int offset_faces = 0;
    for (int i = 1; i <= g.ncells; ++i)
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int j = g.cell2cell(k, i), m = g.nbrface(k, i);
        if (j > g.ncells) continue;
        SCOPED_TRACE("cell " + std::to_string(i) + " face " + std::to_string(k));
        const bool xface = g.idirface(k, i) == 2 || g.idirface(k, i) == 4;
        EXPECT_FLOAT_EQ(g.x(i) + g.rx(k, i), g.x(j) + g.rx(m, j));
        EXPECT_FLOAT_EQ(g.y(i) + g.ry(k, i), g.y(j) + g.ry(m, j));
        const float along = xface ? g.rpy(k, i) : g.rpx(k, i);
        const float smaller = xface ? g.dy(j) - g.dy(i) : g.dx(j) - g.dx(i);
        if (smaller < 0.0f) {
          EXPECT_FLOAT_EQ(std::fabs(along), 2.0f);  // a quarter of the 8 m cell
          ++offset_faces;
        } else {
          EXPECT_EQ(along, 0.0f);
        }
        EXPECT_EQ(xface ? g.rpx(k, i) : g.rpy(k, i), 0.0f);
      }
    EXPECT_EQ(offset_faces, 16);  // two half faces on each of the 8 coarse cells beside the block
  }
}

TEST_F(Geometry, CellsBecomeJointBeyondTwentyPercent) {
  struct Case {
    float dy1, dy2;
    int njoint;
  };
  for (const Case& c : {Case{12, 10, 0}, Case{10, 12, 0}, Case{10, 8, 2}, Case{8, 10, 2}, Case{10, 10, 0}}) {
    SCOPED_TRACE(std::to_string(c.dy1) + " beside " + std::to_string(c.dy2));
    TearDown();
    SetUp();
    build({{5, 0, 10, c.dy1, {0, 0, 2, 0, 0, 0, 0, 0}, 1}, {15, 0, 10, c.dy2, {0, 0, 0, 0, 0, 0, 1, 0}, 1}});
    EXPECT_EQ(g_geo.ncelljoint, c.njoint);
    EXPECT_EQ(g_geo.ncellsimple, 2 - c.njoint);
  }
}

TEST_F(Geometry, GridAngleRotatesTheGlobalCentresAndProjectionTextsAreSet) {
  g_geo.gridangle = 90.0f;
  g_geo.xorigin = 1000.0f;
  g_geo.yorigin = 2000.0f;
  g_geo.projfl.hdatum = 1;
  g_geo.projfl.hcoordsys = 1;
  g_geo.projfl.hzone = 18;
  build({{1, 0, 1, 1, {0, 0, 2, 0, 0, 0, 0, 0}, 1}, {2, 0, 1, 1, {0, 0, 0, 0, 0, 0, 1, 0}, 1}});
  const GEO_DEF& g = g_geo;
  EXPECT_NEAR(g.lon(1), 1000.0f, 1e-3);
  EXPECT_NEAR(g.lat(1), 2001.0f, 1e-3);
  EXPECT_NEAR(g.lon(2), 1000.0f, 1e-3);
  EXPECT_NEAR(g.lat(2), 2002.0f, 1e-3);
  // Dummy cells too: cell 1's +y dummy sits at local (1, 1).
  EXPECT_NEAR(g.lon(3), 999.0f, 1e-3);
  EXPECT_NEAR(g.lat(3), 2001.0f, 1e-3);
  EXPECT_EQ(g.hprojdesc, "\"NAD83, UTM, ZONE   18, METERS\"");
  EXPECT_EQ(g.vprojdesc, "\"LOCAL, METERS\"");
  EXPECT_EQ(g.dzbx.size(), g.ncellsD);
  EXPECT_EQ(g.dzby.size(), g.ncellsD);
}

TEST_F(Geometry, CartesianGridFromTheTextFileGetsItsGeometry) {
  read_cart(geotest::fixture("grid_3x2.cart"));
  GEO_INIT(geo_run());
  const GEO_DEF& g = g_geo;
  EXPECT_EQ(g.ncelljoint, 0);  // columns differ in width, but cells across a face share its extent
  int owned = 0;
  for (int i = 1; i <= g.ncells; ++i) owned += g.nuface(i);
  EXPECT_EQ(owned, 16);  // 4 interior faces and one face per dummy cell (12)
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(g.cell2cell(g.nbrface(k, i), g.cell2cell(k, i)), i);
}

TEST_F(Geometry, GeometryErrorsStopTheRun) {
  // Horizontal units other than metres, before anything is built.
  g_geo.projfl.hunits = 1;  // FEET
  std::string out = stop_text([&] { build(teltest::pair_recs()); });
  EXPECT_NE(out.find("\n ERROR: Input horizontal units must be meters\n"), std::string::npos) << out;
  EXPECT_FALSE(g_geo.ds.allocated());

  // A neighbour that does not list the cell back.
  TearDown();
  SetUp();
  auto recs = teltest::uniform_recs(3, 1, 10, 10);
  recs[1].s[2] = 0;  // the middle record does not list the last one, which lists it
  out = stop_text([&] { build(recs); });
  EXPECT_NE(out.find("\n ERROR: Problem in calculating backwards cell to cell connectivity\n"),
            std::string::npos)
      << out;

  // Zero-length faces, towards an active cell and towards a dummy cell.
  struct Case {
    float dx1, dy1;
    std::vector<std::string> lines;
  };
  for (const Case& c : {Case{10, 0, {"   Cell: 1\n", "   Face: 2\n", "   Neighbor: 2\n"}},
                        Case{0, 10, {"   Cell: 1\n", "   Face: 1\n", "   Neighbor: 0\n"}}}) {
    TearDown();
    SetUp();
    recs = teltest::pair_recs();
    recs[0].dx = c.dx1;
    recs[0].dy = c.dy1;
    out = stop_text([&] { build(recs); });
    std::vector<std::string> want = {"\n ERROR: Problem in calculating cell face length at:\n"};
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    EXPECT_TRUE(contains_in_order(out, want)) << out;
  }
}

}  // namespace
