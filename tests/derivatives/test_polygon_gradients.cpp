// Gradient operators and slope limiters on polygonal meshes: exactness for linear fields, the
// cell reconstruction of skewed faces, the wet-cell operator, and which limiters act on polygons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "derivatives/derivatives.h"
#include "geospatial/mesh_test_util.h"

using namespace tqr;
using meshtest::MeshTest;
using meshtest::lattice_mesh;
using meshtest::num;
using meshtest::skewed_mesh;

namespace {

struct PolygonGradients : MeshTest {
  DER_DEF saved_der = g_der;
  void TearDown() override {
    g_der = saved_der;
    MeshTest::TearDown();
  }
  // Builds the mesh and both operators with the given method.
  void operators(const std::string& mesh, int method) {
    build(mesh);
    DER_DEFAULT();
    g_der.ngradmeth = method;
    DER_INIT(g_flow.iwet, g_flow.skewcor);
  }
  // Values of a field at every cell, dummy cells included.
  Array1<float> field(const std::function<float(float, float)>& f) const {
    Array1<float> v(g_geo.ncellsD);
    for (int i = 1; i <= g_geo.ncellsD; ++i) v(i) = f(g_geo.x(i), g_geo.y(i));
    return v;
  }
  // Cells all of whose faces lead to active cells.
  static bool interior(int i) {
    for (int k = 1; k <= g_geo.ncface(i); ++k)
      if (g_geo.cell2cell(k, i) > g_geo.ncells) return false;
    return true;
  }
};

// Plain stencil sum (no reconstruction) of the x or y stencil of cell i.
float der_plain(const GRADCOEF_TYPE& op, int i, const Array1<float>& phi, bool x) {
  float s = 0.0f;
  const int n = x ? op.ncx(i) : op.ncy(i);
  for (int m = 1; m <= n; ++m) s += x ? op.wcx(m, i) * phi(op.icx(m, i)) : op.wcy(m, i) * phi(op.icy(m, i));
  return s;
}

float linear(float x, float y) { return 2.0f + 3.0f * x - 1.5f * y; }

TEST_F(PolygonGradients, LinearFieldIsExactWhereCentreLinesCrossFaceMidpoints) {
  for (int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    SetUp();
    operators(lattice_mesh(4, 3), method);
    const GEO_DEF& g = g_geo;
    ASSERT_EQ(g.ncellpoly, g.ncells);
    EXPECT_EQ(g_der.ngradmeth, method);  // CBGGCR is kept on polygonal grids
    EXPECT_EQ(g_der.goa.nsten, g.nfacemax + 12 + 1);
    const Array1<float> phi = field(linear);
    Array1<float> gx(g.ncellsD, 0.0f), gy(g.ncellsD, 0.0f);
    for (int pass = 0; pass < 2; ++pass) {
      DER_GRAD_EVAL(g_der.goa, 0, phi, gx, gy);
      for (int i = 1; i <= g.ncells; ++i) {
        EXPECT_NEAR(gx(i), 3.0f, 2e-4) << "cell " << i;
        EXPECT_NEAR(gy(i), -1.5f, 2e-4) << "cell " << i;
      }
    }
  }
}

TEST_F(PolygonGradients, CellReconstructionCorrectsSkewedFaces) {
  // With the exact gradient on entry, the reconstruction makes the face values exact, so every
  // cell whose faces all lead to active cells gets the exact gradient; the plain Green-Gauss
  // weights of the same mesh miss it.
  operators(skewed_mesh(5), 2);
  const GEO_DEF& g = g_geo;
  const GRADCOEF_TYPE& op = g_der.goa;
  ASSERT_EQ(op.igradmeth, 2);
  ASSERT_TRUE(op.wcrxx.allocated());
  const Array1<float> phi = field(linear);
  Array1<float> gx(g.ncellsD, 3.0f), gy(g.ncellsD, -1.5f);
  DER_GRAD_EVAL(op, 0, phi, gx, gy);
  int ninterior = 0;
  float plainerr = 0.0f;
  for (int i = 1; i <= g.ncells; ++i) {
    // Row 1 of all four tables is the cell itself, then its active neighbours in face order.
    EXPECT_EQ(op.icrx(1, i), i);
    EXPECT_EQ(op.icry(1, i), i);
    int r = 1;
    for (int k = 1; k <= g.ncface(i); ++k)
      if (g.cell2cell(k, i) <= g.ncells) {
        EXPECT_EQ(op.icrx(++r, i), g.cell2cell(k, i));
      }
    EXPECT_EQ(op.ncrx(i), r);
    EXPECT_EQ(op.ncry(i), r);
    if (!interior(i)) continue;
    ++ninterior;
    EXPECT_NEAR(gx(i), 3.0f, 1e-3) << "cell " << i;
    EXPECT_NEAR(gy(i), -1.5f, 1e-3) << "cell " << i;
    const float px = der_plain(op, i, phi, true), py = der_plain(op, i, phi, false);
    plainerr = std::max(plainerr, std::max(std::fabs(px - 3.0f), std::fabs(py + 1.5f)));
  }
  EXPECT_GE(ninterior, 20);
  EXPECT_GT(plainerr, 0.02f);

  // Zeros on entry add no reconstruction term: the first evaluation is the plain one.
  Array1<float> zx(g.ncellsD, 0.0f), zy(g.ncellsD, 0.0f);
  DER_GRAD_EVAL(op, 0, phi, zx, zy);
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_FLOAT_EQ(zx(i), der_plain(op, i, phi, true)) << i;
    EXPECT_FLOAT_EQ(zy(i), der_plain(op, i, phi, false)) << i;
  }
}

TEST_F(PolygonGradients, OrthogonalFacesCarryNoReconstructionRows) {
  // Squares of a lattice (the centre line of every face meets it at its midpoint, square to it)
  // and one right triangle pair cut into the middle square: only faces with a tangential offset
  // on the neighbour's side keep a row, and the reconstruction still makes linear fields exact.
  std::string t = "MESH2D\n";
  auto id = [](int i, int j) { return j * 4 + i + 1; };
  int e = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
      if (i == 1 && j == 1) {
        t += "E3T " + std::to_string(++e) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
             std::to_string(c) + " 1\n";
        t += "E3T " + std::to_string(++e) + " " + std::to_string(a) + " " + std::to_string(c) + " " +
             std::to_string(d) + " 1\n";
      } else {
        t += "E4Q " + std::to_string(++e) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
             std::to_string(c) + " " + std::to_string(d) + " 1\n";
      }
    }
  for (int j = 0; j <= 3; ++j)
    for (int i = 0; i <= 3; ++i) t += "ND " + std::to_string(id(i, j)) + " " + num(i) + " " + num(j) + " 1\n";
  operators(t, 2);
  const GEO_DEF& g = g_geo;
  const GRADCOEF_TYPE& op = g_der.goa;
  ASSERT_EQ(g.ncells, 10);
  int withrows = 0, corner = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    // A neighbour row exists exactly where the neighbour's offset on the shared face is nonzero.
    int expected = 0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      if (j > g.ncells) continue;
      const int m = g.nbrface(k, i);
      if (g.rpx(m, j) != 0.0f || g.rpy(m, j) != 0.0f) ++expected;
    }
    const int rows = op.ncrx(i);
    EXPECT_EQ(rows == 0 ? 0 : rows - 1, expected) << "cell " << i;
    EXPECT_EQ(op.ncry(i), rows) << "cell " << i;
    for (int r = 2; r <= rows; ++r)
      EXPECT_TRUE(op.wcrxx(r, i) != 0.0f || op.wcrxy(r, i) != 0.0f || op.wcryx(r, i) != 0.0f ||
                  op.wcryy(r, i) != 0.0f)
          << "cell " << i << " row " << r;
    if (rows > 0) ++withrows;
    // A corner square touches no triangle: it reconstructs nothing.
    if (g.ncface(i) == 4 && rows == 0) ++corner;
  }
  EXPECT_GE(withrows, 2);  // the two triangles at least
  EXPECT_GE(corner, 4);
  const Array1<float> phi = field(linear);
  Array1<float> gx(g.ncellsD, 3.0f), gy(g.ncellsD, -1.5f);
  DER_GRAD_EVAL(op, 0, phi, gx, gy);
  for (int i = 1; i <= g.ncells; ++i) {
    if (!interior(i)) continue;
    EXPECT_NEAR(gx(i), 3.0f, 1e-4) << "cell " << i;
    EXPECT_NEAR(gy(i), -1.5f, 1e-4) << "cell " << i;
  }
}

TEST_F(PolygonGradients, VectorAndScalarInOnePassEqualTheSeparateEvaluations) {
  // Two repeated evaluations (the second reads the first's gradients on entry), without a limiter
  // and with Barth-Jespersen and LCD (limiters that act on polygons): the same bits as a vector
  // and a scalar evaluation one after the other.
  operators(skewed_mesh(5), 2);
  const GEO_DEF& g = g_geo;
  const GRADCOEF_TYPE& op = g_der.goa;
  ASSERT_EQ(op.igradmeth, 2);
  const Array1<float> u = field([](float x, float y) { return std::sin(x) + y * y; });
  const Array1<float> v = field([](float x, float y) { return x * y - std::cos(y); });
  const Array1<float> w = field([](float x, float y) { return 1.0f + 0.3f * x * x - y; });
  for (int limiter : {0, 5, 7}) {
    SCOPED_TRACE("limiter " + std::to_string(limiter));
    std::vector<Array1<float>> a(6, Array1<float>(g.ncellsD, 0.5f)), b = a;
    for (int pass = 0; pass < 2; ++pass) {
      DER_GRADVEC_EVAL(op, limiter, u, v, a[0], a[1], a[2], a[3]);
      DER_GRAD_EVAL(op, limiter, w, a[4], a[5]);
      DER_GRADVEC_SCAL_EVAL(op, limiter, u, v, w, b[0], b[1], b[2], b[3], b[4], b[5]);
    }
    int moved = 0;
    for (int q = 0; q < 6; ++q)
      for (int i = 1; i <= g.ncellsD; ++i) {
        ASSERT_EQ(a[q](i), b[q](i)) << "array " << q << " cell " << i;
        moved += a[q](i) != 0.5f ? 1 : 0;
      }
    EXPECT_GT(moved, 6 * g.ncells / 2);
  }
}

TEST_F(PolygonGradients, LeastSquaresUseTheCornerCellsAndAreExact) {
  operators(skewed_mesh(4), 6);
  const GEO_DEF& g = g_geo;
  const GRADCOEF_TYPE& op = g_der.goa;
  // Candidates: the cell, its face neighbours and its extended stencil.
  EXPECT_EQ(op.nsten, g.nfacemax + 12 + 1);
  int wider = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    ASSERT_GT(g.ncellext(i), 0) << i;
    for (int m = 1; m <= op.ncx(i); ++m)
      for (int e = 1; e <= g.ncellext(i); ++e)
        if (op.icx(m, i) == g.cellext(e, i)) ++wider;
  }
  EXPECT_GT(wider, g.ncells);
  const Array1<float> phi = field(linear);
  Array1<float> gx(g.ncellsD, 0.0f), gy(g.ncellsD, 0.0f);
  DER_GRAD_EVAL(op, 0, phi, gx, gy);
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_NEAR(gx(i), 3.0f, 1e-3) << "cell " << i;
    EXPECT_NEAR(gy(i), -1.5f, 1e-3) << "cell " << i;
  }
}

TEST_F(PolygonGradients, LeastSquaresFallBackToGreenGaussNamingTheActiveCell) {
  // A wet cell whose face and corner neighbours are all dry has no least-squares system.
  operators(meshtest::kTwoTriangles, 6);
  g_flow.iwet(2) = 0;
  for (int d = 3; d <= g_geo.ncellsD; ++d) g_flow.iwet(d) = 0;
  Array1<int> one(1, 1);
  const std::string out = tqrtest::capture_stdout([&] { DER_GRAD_CBWLSFS(g_der.gow, 1, one, g_flow.iwet); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"WARNING: Problem in Cell-based weighted least-squares method",
                                               "  Ill conditioned matrix", "  Cell:            1",
                                               "  Calculating using CBGG"}))
      << out;
  // Green-Gauss with every neighbour dry: the face vectors close, so the stencils end empty.
  EXPECT_EQ(g_der.gow.ncx(1), 0);
  EXPECT_EQ(g_der.gow.ncy(1), 0);
}

TEST_F(PolygonGradients, FiniteDifferencesRefusePolygonalMeshes) {
  build(meshtest::kTwoTriangles);
  DER_DEFAULT();
  g_der.ngradmeth = 8;
  const std::string out = tqrtest::capture_stdout([] { EXPECT_THROW(DER_INIT(g_flow.iwet, g_flow.skewcor), StopRequest); });
  EXPECT_NE(out.find("ERROR: Cannot use CBFD scheme for Telescoping or Unstructured Grids"), std::string::npos)
      << out;
}

TEST_F(PolygonGradients, WetCellOperatorDropsDryNeighbours) {
  operators(skewed_mesh(3), 2);
  const GEO_DEF& g = g_geo;
  // Dry an interior cell whose neighbours each keep another active neighbour; the update rebuilds
  // it and its face neighbours.
  auto neighbours_keep_one = [&](int i) {
    for (int k = 1; k <= g.ncface(i); ++k)
      if (g_der.goa.ncrx(g.cell2cell(k, i)) < 3) return false;
    return true;
  };
  int dry = 1;
  while (!interior(dry) || !neighbours_keep_one(dry)) ++dry;
  ASSERT_LE(dry, g.ncells);
  g_flow.iwet(dry) = 0;
  DER_UPDATE(g_flow.iwet);
  const GRADCOEF_TYPE& op = g_der.gow;
  EXPECT_EQ(op.ncx(dry), 0);
  EXPECT_EQ(op.ncy(dry), 0);
  EXPECT_EQ(op.ncrx(dry), 0);
  EXPECT_EQ(op.ncry(dry), 0);
  for (int k = 1; k <= g.ncface(dry); ++k) {
    const int nb = g.cell2cell(k, dry);
    SCOPED_TRACE("neighbour " + std::to_string(nb));
    EXPECT_EQ(op.icrx(1, nb), nb);
    for (int m = 1; m <= op.ncrx(nb); ++m) EXPECT_NE(op.icrx(m, nb), dry);
    for (int m = 1; m <= op.ncx(nb); ++m) EXPECT_NE(op.icx(m, nb), dry);
    EXPECT_EQ(op.ncrx(nb), g_der.goa.ncrx(nb) - 1);
  }
  // A constant field keeps a zero gradient next to the dry cell.
  const Array1<float> phi = field([](float, float) { return 4.0f; });
  Array1<float> gx(g.ncellsD, 0.0f), gy(g.ncellsD, 0.0f);
  DER_GRAD_EVAL(op, 0, phi, gx, gy);
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_NEAR(gx(i), 0.0f, 1e-5);
    EXPECT_NEAR(gy(i), 0.0f, 1e-5);
  }
}

TEST_F(PolygonGradients, ValidMeshNeverStopsWhateverNeighboursDry) {
  // Each cell of the example bay's irregular triangles with all its neighbours dry, and with each
  // single one of them wet: a wet face nearly along x or y leaves weights of that direction far
  // smaller than the face components whose rounding they balance. Every build goes through, and
  // a constant field keeps a zero gradient.
  operators(tqrtest::read_file(std::string(TQR_SOURCE_DIR) + "/examples/mesh/bay.2dm"), 1);
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncells, 768);
  const Array1<float> phi = field([](float, float) { return 4.0f; });
  Array1<int> one(1);
  float worst = 0.0f;
  int builds = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int keep = 0; keep <= g.ncface(i); ++keep) {
      for (int k = 1; k <= g.ncface(i); ++k) g_flow.iwet(g.cell2cell(k, i)) = k == keep ? 1 : 0;
      one(1) = i;
      ASSERT_NO_THROW(DER_GRAD_CBGG(g_der.gow, 1, one, g_flow.iwet)) << "cell " << i << ", neighbour " << keep << " wet";
      worst = std::max({worst, std::fabs(der_plain(g_der.gow, i, phi, true)),
                        std::fabs(der_plain(g_der.gow, i, phi, false))});
      for (int k = 1; k <= g.ncface(i); ++k) g_flow.iwet(g.cell2cell(k, i)) = 1;
      ++builds;
    }
  EXPECT_EQ(builds, 768 * 4);
  EXPECT_LT(worst, 1e-5f);

  // A face vector off by a thousandth of its length no longer closes the cell: the build stops.
  g_geo.dsy(1, 2) += 1e-3f * std::hypot(g_geo.dsx(1, 2), g_geo.dsy(1, 2));
  one(1) = 2;
  const std::string out = tqrtest::capture_stdout([&] { EXPECT_THROW(DER_GRAD_CBGG(g_der.gow, 1, one, g_flow.iwet), StopRequest); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"ERROR: Problem calculating gradient coefficients using cell-based Green-Gauss method\n", " 2 ",
            "\n wcxt: ", "\n wcyt: "}))
      << out;
}

// Slope limiters on the two-triangle mesh. Cell 1 (centroid (20/3, 10/3)) has the faces
// 1: towards dummy 3, 2: towards dummy 4, 3: towards cell 2; with the derivatives (1, 0.5) the
// changes from its centre to the face midpoints are -10/3, 25/6 and -5/6.
struct PolygonLimiters : PolygonGradients {
  Array1<float> phi, gx, gy;
  void SetUp() override {
    PolygonGradients::SetUp();
    build(meshtest::kTwoTriangles);
    phi.resize(g_geo.ncellsD, 0.0f);
    gx.resize(g_geo.ncellsD, 7.0f);  // dummy entries must stay 7
    gy.resize(g_geo.ncellsD, 7.0f);
  }
  void limit(int code, float n3, float n4, float n2) {
    phi(1) = 0.0f, phi(3) = n3, phi(4) = n4, phi(2) = n2;
    gx(1) = 1.0f, gy(1) = 0.5f;
    gx(2) = gy(2) = 1.0f;
    SLOPELIM(phi, code, gx, gy);
    for (int d = 3; d <= g_geo.ncellsD; ++d) {
      EXPECT_EQ(gx(d), 7.0f);
      EXPECT_EQ(gy(d), 7.0f);
    }
  }
};

TEST_F(PolygonLimiters, SlopeRatioLimitersLeavePolygonsAlone) {
  for (int code : {1, 2, 3, 4}) {
    limit(code, 1.0f, 2.0f, -1.0f);  // cell 1 is no extremum, but its values are uneven
    EXPECT_EQ(gx(1), 1.0f) << code;
    EXPECT_EQ(gy(1), 0.5f) << code;
    EXPECT_EQ(gx(2), 1.0f) << code;
  }
}

TEST_F(PolygonLimiters, BarthJespersenUsesTheExtremesOverAllFaces) {
  // Extremes -1 and 2: face 1 gives psi(-1 / (-10/3)) = psi(0.3), face 2 psi(0.48), face 3
  // psi(1.2); one factor for both derivatives.
  limit(5, 1.0f, 2.0f, -1.0f);
  EXPECT_NEAR(gx(1), 0.3f, 1e-6);
  EXPECT_NEAR(gy(1), 0.15f, 1e-6);
  limit(6, 1.0f, 2.0f, -1.0f);
  EXPECT_NEAR(gx(1), 0.691f / 2.391f, 1e-6);
  EXPECT_NEAR(gy(1), 0.5f * 0.691f / 2.391f, 1e-6);
}

TEST_F(PolygonLimiters, LcdComparesEachFaceWithItsOwnNeighbour) {
  // Face 1: -10/3 below its difference -1 gives psi(0.3); face 2: 25/6 above 2 gives psi(0.48);
  // face 3: -5/6 within -2 restricts nothing. (The extremes of Barth-Jespersen would give 0.48.)
  limit(7, -1.0f, 2.0f, -2.0f);
  EXPECT_NEAR(gx(1), 0.3f, 1e-6);
  EXPECT_NEAR(gy(1), 0.15f, 1e-6);
  // Changes within their neighbour differences restrict nothing, also with VENKATAKRISHNAN
  // (the +-1e-6 test of joint cells would scale by VENKATAKRISHNAN(1.2) here).
  limit(8, -4.0f, 5.0f, -2.0f);
  EXPECT_EQ(gx(1), 1.0f);
  EXPECT_EQ(gy(1), 0.5f);

  // The vector form limits each component the same way.
  Array1<float> v(g_geo.ncellsD, 0.0f), vx(g_geo.ncellsD, 7.0f), vy(g_geo.ncellsD, 7.0f);
  phi(1) = 0.0f, phi(3) = -1.0f, phi(4) = 2.0f, phi(2) = -2.0f;
  for (int i = 1; i <= g_geo.ncellsD; ++i) v(i) = -phi(i);
  gx(1) = 1.0f, gy(1) = 0.5f;
  vx(1) = -1.0f, vy(1) = -0.5f;
  gx(2) = gy(2) = vx(2) = vy(2) = 0.0f;
  SLOPELIMVEC(phi, v, 7, gx, gy, vx, vy);
  EXPECT_NEAR(gx(1), 0.3f, 1e-6);
  EXPECT_NEAR(gy(1), 0.15f, 1e-6);
  EXPECT_NEAR(vx(1), -0.3f, 1e-6);
  EXPECT_NEAR(vy(1), -0.15f, 1e-6);
}

}  // namespace
