// The face-gradient unit on every mesh family as a mesh generator makes them: a linear field
// gets its own gradient from the least-squares cell gradients, its own normal difference between
// the two points of each face's normal line, and its own value at each face centre, through the
// same calls the pressure gradient, the face fluxes, the flux correction and the face
// interpolation make. Wet and dry cells: a dry neighbour drops out of the gradient.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "derivatives/face_gradient.h"
#include "utilities/array_views.h"
#include "geospatial/mesh_families.h"
#include "geospatial/mesh_test_util.h"

using namespace tqr;
using meshgen::Family;

namespace {

constexpr double kGx = 3.0e-3, kGy = -1.5e-3;  // a level tilted by 3 and 1.5 mm per metre

struct FaceGradient : meshtest::MeshTest, testing::WithParamInterface<Family> {
  void build_family(bool projected) {
    meshgen::Options o;
    o.lx = 1200.0;
    o.ly = 800.0;
    o.spacing = GetParam() == Family::kGraded ? 25.0 : 100.0;
    o.projected = projected;
    o.seed = 3;
    build(meshgen::to_2dm(meshgen::generate(GetParam(), o)));
  }
  // The field at a point: relative to the first cell's centre, so that projected coordinates keep
  // the same float resolution of the level.
  double level(double x, double y) const {
    return 1.0 + kGx * (x - g_geo.x(1)) + kGy * (y - g_geo.y(1));
  }
};

TEST_P(FaceGradient, LinearFieldGivesExactGradientsFaceDifferencesAndFaceValues) {
  for (bool projected : {false, true}) {
    SCOPED_TRACE(projected ? "projected" : "local");
    SetUp();
    build_family(projected);
    const GEO_DEF& g = g_geo;
    ASSERT_EQ(g.ncellpoly, g.ncells);
    const int n = g.ncells;
    Array1<float> phi(g.ncellsD, 0.0f), gx(g.ncellsD, 0.0f), gy(g.ncellsD, 0.0f);
    for (int i = 1; i <= g.ncellsD; ++i) phi(i) = static_cast<float>(level(g.x(i), g.y(i)));
    // Wall dummies count as the mirror of their cell (dry), as they do in a run.
    for (int i = n + 1; i <= g.ncellsD; ++i) g_flow.iwet(i) = 0;
    der::LSQ_FACE_GRADIENT(n, g_flow.iwet, g.ncface, g.cell2cell, g.nbrface, g.rx, g.ry, phi, gx, gy);
    double worst_g = 0.0, worst_d = 0.0, worst_v = 0.0, worst_c = 0.0, moved = 0.0, skewed = 0.0;
    for (int i = 1; i <= n; ++i) {
      bool wall = false;
      for (int k = 1; k <= g.ncface(i); ++k) wall = wall || g.cell2cell(k, i) > n;
      // A cell at a wall sees the mirror of its level there: its gradient along the wall only.
      if (!wall) worst_g = std::max({worst_g, std::fabs(gx(i) - kGx), std::fabs(gy(i) - kGy)});
    }
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int j = g.cell2cell(k, i), m = g.nbrface(k, i);
        if (j > n || j < i) continue;
        const float ci = der::skew_change(g.rpx(k, i), g.rpy(k, i), kGx, kGy);
        const float cj = der::skew_change(g.rpx(m, j), g.rpy(m, j), kGx, kGy);
        skewed = std::max(skewed, std::fabs(static_cast<double>(ci)) + std::fabs(static_cast<double>(cj)));
        // The difference between the two points of the face's normal line, over their distance,
        // is the normal derivative.
        const float d = der::skew_difference(phi(i), phi(j), ci, cj, false);
        const double dn = g.fnx(k, i) * kGx + g.fny(k, i) * kGy;
        const double dist = g.rnx(k, i) * g.fnx(k, i) + g.rny(k, i) * g.fny(k, i) -
                            (g.rnx(m, j) * g.fnx(k, i) + g.rny(m, j) * g.fny(k, i));
        worst_d = std::max(worst_d, std::fabs(d / dist - dn));
        // The face value at the face centre, both bounds.
        const double exact = level(g.x(i) + g.rx(k, i), g.y(i) + g.ry(k, i));
        const float w = g_interp.fintp(k, i);
        worst_v = std::max(worst_v, std::fabs(der::skew_value_wide(phi(i), phi(j), ci, cj, w) - exact));
        // Each side's own value moved to the face centre (the value beside a dry cell).
        const double exact_j = level(g.x(j) + g.rx(m, j), g.y(j) + g.ry(m, j));
        worst_c = std::max({worst_c, std::fabs(der::face_centre_value(phi(i), g.rx(k, i), g.ry(k, i), kGx, kGy) - exact),
                            std::fabs(der::face_centre_value(phi(j), g.rx(m, j), g.ry(m, j), kGx, kGy) - exact_j)});
        moved = std::max(moved, std::fabs(exact - phi(i)));
        const float lin = (1.0f - w) * phi(i) + w * phi(j);
        const float b = der::skew_value_bounded(lin, phi(i), phi(j), ci, cj, w);
        EXPECT_GE(b, std::min(phi(i), phi(j)));
        EXPECT_LE(b, std::max(phi(i), phi(j)));
      }
    // The faces are skewed (the changes along them are not round-off), and every difference,
    // gradient and value is the linear field's to float resolution.
    EXPECT_GT(skewed, 1.0e-3) << "largest change along a face";
    EXPECT_LT(worst_g, 2.0e-6) << "gradient";
    EXPECT_LT(worst_d, 2.0e-6) << "normal difference over normal distance";
    EXPECT_LT(worst_v, 5.0e-6) << "face value";
    EXPECT_GT(moved, 1.0e-2) << "largest change from a cell centre to a face centre";
    EXPECT_LT(worst_c, 5.0e-6) << "one side's value at the face centre";
  }
}

// The owned-face loop, run by three threads: every face slot of every active cell once, as its
// owner's slot or its neighbour's, with the neighbour's slot pointing back, the neighbour's weight
// and both wet flags; a face to a dummy cell once from its cell.
TEST_P(FaceGradient, OwnedFacesVisitEverySlotOnce) {
  build_family(false);
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  for (int i = n + 1; i <= g.ncellsD; ++i) g_flow.iwet(i) = 0;
  for (int i = 1; i <= n; i += 5) g_flow.iwet(i) = 0;
  const der::PolygonFaces v{n, raw1(std::as_const(g_flow.iwet)), raw1(g.nuface), raw2(g.kuface),
                            raw2(g.cell2cell), raw2(g.nbrface), raw2(std::as_const(g_interp.fintp))};
  Array2<int> seen(g.nfacemax, g.ncellsD, 0);
  int bad = 0;
#pragma omp parallel num_threads(3) reduction(+ : bad)
  der::polygon_owned_faces(v, [&](const der::PolygonFace& e) {
    ++seen(e.k, e.i);
    if (e.j <= n) ++seen(e.m, e.j);
    const bool right = e.j == g.cell2cell(e.k, e.i) && e.m == g.nbrface(e.k, e.i) &&
                       (e.j > n || g.cell2cell(e.m, e.j) == e.i) && e.w == g_interp.fintp(e.k, e.i) &&
                       e.wi == (g_flow.iwet(e.i) != 0) && e.wj == (g_flow.iwet(e.j) != 0);
    if (!right) ++bad;
  });
  EXPECT_EQ(bad, 0);
  int faces = 0;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      EXPECT_EQ(seen(k, i), 1) << "cell " << i << ", face " << k;
      ++faces;
    }
  EXPECT_GT(faces, 2 * n);
}

// A dry neighbour drops out of the wet cell's gradient; a dry cell gets none.
TEST_P(FaceGradient, DryNeighboursDropOutOfTheGradient) {
  build_family(false);
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  Array1<float> phi(g.ncellsD, 0.0f), gx(g.ncellsD, 0.0f), gy(g.ncellsD, 0.0f);
  for (int i = 1; i <= g.ncellsD; ++i) phi(i) = 1.0f;
  for (int i = n + 1; i <= g.ncellsD; ++i) g_flow.iwet(i) = 0;
  // Every third cell dry with a level far from the wet one.
  for (int i = 1; i <= n; i += 3) g_flow.iwet(i) = 0, phi(i) = -5.0f;
  der::LSQ_FACE_GRADIENT(n, g_flow.iwet, g.ncface, g.cell2cell, g.nbrface, g.rx, g.ry, phi, gx, gy);
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(gx(i), 0.0f) << "cell " << i;
    EXPECT_EQ(gy(i), 0.0f) << "cell " << i;
  }
}

// The kept weights of cells among wet neighbours give the gradients of the full least squares, on
// a field that is not linear and with dry cells about.
TEST_P(FaceGradient, KeptWeightsGiveTheFullLeastSquares) {
  build_family(false);
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  Array1<float> phi(g.ncellsD, 0.0f), gx(g.ncellsD, 0.0f), gy(g.ncellsD, 0.0f);
  Array1<float> hx(g.ncellsD, 0.0f), hy(g.ncellsD, 0.0f);
  for (int i = 1; i <= g.ncellsD; ++i) phi(i) = 1.0f + 0.3f * std::sin(0.01f * g.x(i)) * std::cos(0.013f * g.y(i));
  for (int i = n + 1; i <= g.ncellsD; ++i) g_flow.iwet(i) = 0;
  for (int i = 1; i <= n; i += 7) g_flow.iwet(i) = 0;
  Array2<float> wx(g.nfacemax, g.ncellsD, 0.0f), wy(g.nfacemax, g.ncellsD, 0.0f);
  der::LSQ_FACE_WEIGHTS(n, g.ncface, g.cell2cell, g.nbrface, g.rx, g.ry, wx, wy);
  der::LSQ_FACE_GRADIENT(n, g_flow.iwet, g.ncface, g.cell2cell, g.nbrface, g.rx, g.ry, phi, gx, gy);
  der::LSQ_FACE_GRADIENT(n, g_flow.iwet, g.ncface, g.cell2cell, g.nbrface, g.rx, g.ry, wx, wy, phi, hx, hy);
  double scale = 0.0, worst = 0.0;
  for (int i = 1; i <= n; ++i) {
    scale = std::max(scale, std::hypot(static_cast<double>(gx(i)), static_cast<double>(gy(i))));
    worst = std::max({worst, std::fabs(static_cast<double>(gx(i)) - hx(i)), std::fabs(static_cast<double>(gy(i)) - hy(i))});
  }
  EXPECT_GT(scale, 1.0e-3);
  EXPECT_LT(worst, 1.0e-5 * scale);
}

// The value on a face with a dry side: the wet side's own (only its value is formed), or between
// two dry cells the mean of the two.
TEST(FaceValue, DrySideTakesTheWetSidesValue) {
  struct Case {
    bool wi, wj;
    float want;
    int formed_i, formed_j;
  } cases[] = {{true, false, 10.0f, 1, 0}, {false, true, 20.0f, 0, 1}, {false, false, 2.0f, 0, 0},
               {true, true, 10.0f, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wi ? "wet" : "dry") + "/" + (c.wj ? "wet" : "dry"));
    int ni = 0, nj = 0;
    const float v = der::one_sided_value(
        c.wi, c.wj, [&] { return ++ni, 10.0f; }, [&] { return ++nj, 20.0f; }, 1.0f, 3.0f);
    EXPECT_EQ(v, c.want);
    EXPECT_EQ(ni, c.formed_i);
    EXPECT_EQ(nj, c.formed_j);
  }
  // The face-centre value: the centre value moved by the offset along the gradient, both ways.
  EXPECT_FLOAT_EQ(der::face_centre_value(1.0f, 2.0f, -1.0f, 0.5f, 0.25f), 1.75f);
  EXPECT_FLOAT_EQ(der::face_centre_value(1.0f, -2.0f, 1.0f, 0.5f, 0.25f), 0.25f);
}

// The share of a face's offset the velocity and reconstruction corrections take, against the
// angle between the centre line and the face normal: whole up to 60 degrees, then the cosine over
// 0.5, so that the offset moved (dc sin, times the share) stays within twice the normal distance.
TEST(SkewShare, WholeWithinSixtyDegreesThenFallingWithTheCosine) {
  struct Case {
    double degrees, share;
  } cases[] = {{0.0, 1.0}, {30.0, 1.0}, {59.5, 1.0}, {60.5, 0.98485}, {70.0, 0.68404},
               {80.0, 0.34730}, {86.56, 0.12}, {90.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    for (const float dc : {1.0f, 675.0f}) {
      const double a = c.degrees * 3.14159265358979323846 / 180.0;
      const float dn = static_cast<float>(dc * std::cos(a));
      const float s = der::skew_share(dn, dc);
      EXPECT_NEAR(s, c.share, 2.0e-5);
      EXPECT_GE(s, 0.0f);
      EXPECT_LE(s, 1.0f);
      // The moved distance never passes twice the normal distance (nor, where the share is
      // whole, the offset itself).
      EXPECT_LE(s * dc * std::sin(a), 2.0 * dn * (1.0 + 1.0e-5) + 1.0e-6 * dc);
    }
  }
  // Coinciding centres (no distance either way) keep the whole offset rather than divide by nil.
  EXPECT_EQ(der::skew_share(0.0f, 0.0f), 1.0f);
}

// A quadrilateral whose only wet neighbours lie across two opposite faces, their centres off one
// line by about a degree (a lattice of 50 m squares with one corner node moved 2 m): a level
// curved along that line has no slope across it, and a level sloping along it has its slope.
// Solved in full, the two neighbours' slopes differing by the curvature would give the cell a
// slope across the line of twice the rise (100 times the slope along it). With the neighbours
// across two adjacent faces the two wet neighbours give the full gradient of a tilted level.
struct LineStencil : meshtest::MeshTest {};

TEST_F(LineStencil, NeighboursOnOneLineGiveTheGradientAlongItOnly) {
  std::string t = "MESH2D\n";
  auto id = [](int i, int j) { return j * 4 + i + 1; };
  int e = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      t += "E4Q " + std::to_string(++e) + " " + std::to_string(id(i, j)) + " " + std::to_string(id(i + 1, j)) + " " +
           std::to_string(id(i + 1, j + 1)) + " " + std::to_string(id(i, j + 1)) + " 1\n";
  for (int j = 0; j <= 3; ++j)
    for (int i = 0; i <= 3; ++i)
      t += "ND " + std::to_string(id(i, j)) + " " + meshtest::num(50.0 * i + (i == 1 && j == 0 ? 2.0 : 0.0)) + " " +
           meshtest::num(50.0 * j) + " 1\n";
  build(t);
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  ASSERT_EQ(n, 9);
  // The cells by their centres: the middle one and its four face neighbours.
  auto at = [&](double x, double y) {
    int best = 0;
    for (int i = 1; i <= n; ++i)
      if (best == 0 || std::hypot(g.x(i) - x, g.y(i) - y) < std::hypot(g.x(best) - x, g.y(best) - y)) best = i;
    return best;
  };
  const int c = at(75, 75), north = at(75, 125), south = at(75, 25), east = at(125, 75);
  const double xc = g.x(c), yc = g.y(c);
  ASSERT_GT(std::fabs(g.x(south) - g.x(north)), 0.3);  // the two centres off one line
  const double rise = 0.05;  // the level 5 cm higher 50 m away either way along the line
  const struct {
    const char* name;
    std::vector<int> wet;  // the wet cells besides the middle one
    double cx, cy, cyy;    // the level: cx (x - xc) + cy (y - yc) + cyy (y - yc)^2
    double gx, gy;         // its gradient at the middle cell's centre
  } cases[] = {
      {"curved along the line", {north, south}, 0.0, 0.0, rise / 2500.0, 0.0, 0.0},
      {"sloping along the line", {north, south}, 0.0, rise / 50.0, 0.0, 0.0, rise / 50.0},
      {"tilted, neighbours across adjacent faces", {north, east}, 0.5 * rise / 50.0, rise / 50.0, 0.0,
       0.5 * rise / 50.0, rise / 50.0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Array1<float> phi(g.ncellsD, 0.0f), gx(g.ncellsD, 0.0f), gy(g.ncellsD, 0.0f);
    for (int i = 1; i <= g.ncellsD; ++i) {
      g_flow.iwet(i) = i == c || std::count(k.wet.begin(), k.wet.end(), i) ? 1 : 0;
      const double dx = g.x(i) - xc, dy = g.y(i) - yc;
      phi(i) = static_cast<float>(1.0 + k.cx * dx + k.cy * dy + k.cyy * dy * dy);
    }
    der::LSQ_FACE_GRADIENT(n, g_flow.iwet, g.ncface, g.cell2cell, g.nbrface, g.rx, g.ry, phi, gx, gy);
    const double scale = rise / 50.0;  // 1e-3
    EXPECT_NEAR(gx(c), k.gx, 0.02 * scale);
    EXPECT_NEAR(gy(c), k.gy, 0.02 * scale);
  }
}

INSTANTIATE_TEST_SUITE_P(Mesh, FaceGradient, testing::ValuesIn(meshgen::all_families()),
                         [](const testing::TestParamInfo<Family>& i) { return std::string(meshgen::family_name(i.param)); });

}  // namespace
