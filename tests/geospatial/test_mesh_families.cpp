// The test mesh families (mesh_families.h): each covers its rectangle with counter-clockwise
// elements that meet edge to edge, has the shape it is named for, shifts to projected
// coordinates and lays node strings along the sides asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "geospatial/mesh_families.h"

using meshgen::Family;
using meshgen::Mesh;
using meshgen::Side;

namespace {

meshgen::Options options(bool projected) {
  meshgen::Options o;
  o.lx = 1200.0;
  o.ly = 800.0;
  o.spacing = 100.0;
  o.projected = projected;
  o.seed = 7;
  o.depth = [](double x, double y) { return 5.0 + 0.001 * x + 0.002 * y; };
  o.strings = {Side::kWest, Side::kNorth};
  return o;
}

class MeshFamilies : public testing::TestWithParam<Family> {};

TEST_P(MeshFamilies, ElementsTileTheRectangleEdgeToEdge) {
  for (bool projected : {false, true}) {
    meshgen::Options o = options(projected);
    if (GetParam() == Family::kGraded) o.spacing = 25.0;  // 25 m growing to 250 m
    const Mesh m = meshgen::generate(GetParam(), o);
    const double ox = projected ? meshgen::kProjectedX : 0.0, oy = projected ? meshgen::kProjectedY : 0.0;
    ASSERT_GT(m.elems.size(), 50u);
    double area = 0.0;
    std::map<std::pair<int, int>, int> edges;  // directed edge -> uses
    for (size_t e = 0; e < m.elems.size(); ++e) {
      const double a = m.area(e);
      EXPECT_GT(a, 0.0) << "element " << e + 1;
      area += a;
      const auto& c = m.elems[e];
      for (size_t k = 0; k < c.size(); ++k) ++edges[{c[k], c[(k + 1) % c.size()]}];
    }
    EXPECT_NEAR(area, o.lx * o.ly, 1e-6 * o.lx * o.ly);
    // Every directed edge is used once; one without its reverse lies on a side of the rectangle.
    for (const auto& [ed, uses] : edges) {
      EXPECT_EQ(uses, 1);
      if (edges.count({ed.second, ed.first})) continue;
      const meshgen::Node &p = m.nodes[static_cast<size_t>(ed.first - 1)], &q = m.nodes[static_cast<size_t>(ed.second - 1)];
      const bool side = (p.x == ox && q.x == ox) || (p.x == ox + o.lx && q.x == ox + o.lx) ||
                        (p.y == oy && q.y == oy) || (p.y == oy + o.ly && q.y == oy + o.ly);
      EXPECT_TRUE(side) << "open edge " << ed.first << "-" << ed.second;
    }
    // Depth from the position before the shift.
    for (const meshgen::Node& n : m.nodes) {
      EXPECT_GE(n.x, ox);
      EXPECT_LE(n.x, ox + o.lx);
      EXPECT_NEAR(n.depth, 5.0 + 0.001 * (n.x - ox) + 0.002 * (n.y - oy), 1e-9);
    }
    // Strings: the west side from south to north, the north side from west to east.
    ASSERT_EQ(m.strings.size(), 2u);
    for (size_t s = 0; s < 2; ++s) {
      const auto& ids = m.strings[s];
      ASSERT_GE(ids.size(), 3u);
      const meshgen::Node &first = m.nodes[static_cast<size_t>(ids.front() - 1)], &last = m.nodes[static_cast<size_t>(ids.back() - 1)];
      if (s == 0) {
        EXPECT_EQ(first.y, oy);
        EXPECT_EQ(last.y, oy + o.ly);
      } else {
        EXPECT_EQ(first.x, ox);
        EXPECT_EQ(last.x, ox + o.lx);
      }
      for (size_t k = 1; k < ids.size(); ++k) {
        const meshgen::Node &a = m.nodes[static_cast<size_t>(ids[k - 1] - 1)], &b = m.nodes[static_cast<size_t>(ids[k] - 1)];
        // Consecutive string nodes are joined by a boundary edge.
        EXPECT_TRUE(edges.count({ids[k - 1], ids[k]}) || edges.count({ids[k], ids[k - 1]}));
        if (s == 0) EXPECT_TRUE(a.x == ox && b.x == ox && b.y > a.y);
        else EXPECT_TRUE(a.y == oy + o.ly && b.y == oy + o.ly && b.x > a.x);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Mesh, MeshFamilies, testing::ValuesIn(meshgen::all_families()),
                         [](const testing::TestParamInfo<Family>& i) { return std::string(meshgen::family_name(i.param)); });

// No node lies inside the circumcircle of a Delaunay triangle; the smallest angle is about 10
// degrees; the same seed gives the same mesh and another seed another.
TEST(MeshFamilyShapes, DelaunayTrianglesHaveEmptyCircumcircles) {
  for (Family f : {Family::kDelaunay, Family::kGraded}) {
    const Mesh m = meshgen::generate(f, options(false));
    for (const auto& c : m.elems) {
      ASSERT_EQ(c.size(), 3u);
      const meshgen::Node &a = m.nodes[static_cast<size_t>(c[0] - 1)], &b = m.nodes[static_cast<size_t>(c[1] - 1)],
                          &d = m.nodes[static_cast<size_t>(c[2] - 1)];
      for (size_t k = 0; k < m.nodes.size(); ++k) {
        const meshgen::Node& q = m.nodes[k];
        // The in-circle determinant of a counter-clockwise triangle: positive inside.
        const double ax = a.x - q.x, ay = a.y - q.y, bx = b.x - q.x, by = b.y - q.y, dx = d.x - q.x, dy = d.y - q.y;
        const double det = (ax * ax + ay * ay) * (bx * dy - dx * by) - (bx * bx + by * by) * (ax * dy - dx * ay) +
                           (dx * dx + dy * dy) * (ax * by - bx * ay);
        EXPECT_LE(det, 1e-6 * 1e8) << meshgen::family_name(f) << " node " << k + 1;
      }
    }
  }
  const Mesh a = meshgen::generate(Family::kDelaunay, options(false));
  meshgen::Options o = options(false);
  o.seed = 8;
  const Mesh b = meshgen::generate(Family::kDelaunay, o);
  EXPECT_EQ(meshgen::to_2dm(a), meshgen::to_2dm(meshgen::generate(Family::kDelaunay, options(false))));
  EXPECT_NE(meshgen::to_2dm(a), meshgen::to_2dm(b));
  o.lx = o.ly = 4000.0;
  const double angle = meshgen::smallest_angle(meshgen::generate(Family::kDelaunay, o));
  EXPECT_GT(angle, 5.0);
  EXPECT_LT(angle, 15.0);
}

// Obtuse rows hold a 118 degree angle; graded triangles span 1:10 in size; the parallelograms'
// faces across x lean 22 degrees off the line between their centres.
TEST(MeshFamilyShapes, EachFamilyHasItsShape) {
  meshgen::Options o = options(false);
  {
    const Mesh m = meshgen::generate(Family::kObtuse, o);
    double largest = 0.0;
    for (const auto& c : m.elems) {
      for (size_t k = 0; k < 3; ++k) {
        const meshgen::Node &p = m.nodes[static_cast<size_t>(c[(k + 2) % 3] - 1)], &q = m.nodes[static_cast<size_t>(c[k] - 1)],
                            &r = m.nodes[static_cast<size_t>(c[(k + 1) % 3] - 1)];
        const double ux = p.x - q.x, uy = p.y - q.y, vx = r.x - q.x, vy = r.y - q.y;
        largest = std::max(largest, std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180.0 / std::acos(-1.0));
      }
    }
    EXPECT_GT(largest, 110.0);
    EXPECT_LT(largest, 125.0);
  }
  {
    o.lx = 3000.0;
    o.spacing = 40.0;
    const Mesh m = meshgen::generate(Family::kGraded, o);
    double amin = 1e30, amax = 0.0;
    for (size_t e = 0; e < m.elems.size(); ++e) amin = std::min(amin, m.area(e)), amax = std::max(amax, m.area(e));
    // Areas go as the square of the size: 1:100, widened by the jitter.
    EXPECT_GT(amax / amin, 50.0);
    EXPECT_LT(amax / amin, 400.0);
  }
  {
    o = options(false);
    const Mesh m = meshgen::generate(Family::kParallelogram, o);
    ASSERT_EQ(m.elems[20].size(), 4u);
    // An interior element of the second row (its lower side on an odd row of nodes) and its
    // east neighbour: the angle between their centres' line and the normal of the shared face.
    const size_t e = 12 + 5;
    double ax, ay, aa, bx, by, ba;
    m.centroid(e, ax, ay, aa);
    m.centroid(e + 1, bx, by, ba);
    const meshgen::Node &p = m.nodes[static_cast<size_t>(m.elems[e][1] - 1)], &q = m.nodes[static_cast<size_t>(m.elems[e][2] - 1)];
    const double fx = q.x - p.x, fy = q.y - p.y;  // face tangent; its normal is (fy, -fx)
    const double cosang = ((bx - ax) * fy - (by - ay) * fx) / (std::hypot(bx - ax, by - ay) * std::hypot(fx, fy));
    const double deg = std::acos(cosang) * 180.0 / std::acos(-1.0);
    EXPECT_GT(deg, 21.0);
    EXPECT_LT(deg, 23.0);
  }
}

}  // namespace
