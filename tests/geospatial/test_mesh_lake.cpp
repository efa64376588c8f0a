// A lake at rest stays at rest on meshes as a mesh generator makes them: Delaunay triangles,
// alternating diagonals, obtuse rows, graded triangles and parallelogram quads, with two and
// three time levels and the skewness correction on, over a flat bed and over an uneven bed with
// an island and dry land (on every family, and on triangles graded 1:10 with angles from 4 to 171
// degrees), in local and in projected coordinates (x + 500 km, y + 4000 km). Over dry land the
// wet cells once moved at up to 0.7 m/s on obtuse rows and 1.4 m/s on the sharp graded triangles.
// And a bay meshed by gmsh in its own numbering, with an island, a channel and flats that stand
// dry at the level of the water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "geospatial/gmsh_mesh.h"
#include "geospatial/mesh_families.h"
#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using meshgen::Family;

namespace {

constexpr double kSide = 1600.0, kLevel = 1.3;

// An uneven bed: 8 m deep, an island rising 8 m above the datum, a shelf rising to dry land along
// the east side, and bumps of up to 1 m in the deep part (no closed hollows on land, so every dry
// cell at the start stays dry).
double uneven_depth(double x, double y) {
  const double L = kSide;
  const double r2 = (x - 0.4 * L) * (x - 0.4 * L) + (y - 0.55 * L) * (y - 0.55 * L);
  const double base =
      8.0 - 16.0 * std::exp(-r2 / (0.25 * L * 0.25 * L)) - 12.0 * std::max(0.0, (x - 0.7 * L) / (0.3 * L));
  return base + std::sin(7.0 * x / L) * std::cos(5.0 * y / L) * std::clamp((base - 2.0) / 4.0, 0.0, 1.0);
}

struct LakeCase {
  const char* name;
  Family family;
  const char* scheme;
  bool uneven;
  bool sharp = false;  // instead of the family: graded 1:10 with angles from 4 to 171 degrees
};

// Triangles graded 1:10 along x with angles from 4.2 to 170.7 degrees: a 24 x 24 lattice over the
// unit square moved at random by up to 0.3 of a block and cut along random diagonals, its x
// stretched as (10^x - 1) / 9.
meshgen::Mesh sharp_graded(bool projected) {
  meshgen::Mesh m = meshgen::irregular(0.0, 0.0, 1.0, 1.0, 24, 24, 0.3, 1, [](double, double) { return 0.0; });
  for (meshgen::Node& n : m.nodes) {
    n.x = kSide * (std::pow(10.0, n.x) - 1.0) / 9.0;
    n.y *= kSide;
    n.depth = uneven_depth(n.x, n.y);
    if (projected) n.x += meshgen::kProjectedX, n.y += meshgen::kProjectedY;
  }
  return m;
}

void PrintTo(const LakeCase& c, std::ostream* os) { *os << c.name; }

struct Outcome {
  double umax = 1e30, etamin = 1e30, etamax = -1e30;
  long dry = 0;
};

// 600 steps of 30 s (1200 over the uneven bed) from the level 1.3 m everywhere; the speeds and
// levels of the hot start.
Outcome run_lake(const tqrtest::TempDir& dir, const std::string& sub, const LakeCase& c, bool projected) {
  meshgen::Options o;
  o.lx = o.ly = kSide;
  // Meshes of 100 m; the graded one from 40 m (20 m over the uneven bed, so that its coarse side,
  // ten times that, still resolves the shelf).
  o.spacing = c.family == Family::kGraded ? (c.uneven ? 20.0 : 40.0) : 100.0;
  o.projected = projected;
  o.seed = 1;
  o.depth = c.uneven ? uneven_depth : [](double, double) { return 8.0; };
  const meshgen::Mesh m = c.sharp ? sharp_graded(projected) : meshgen::generate(c.family, o);
  const std::string hours = c.uneven ? "10" : "5";
  dir.write(sub + "/mesh.2dm", meshgen::to_2dm(m));
  dir.write(sub + "/ic_eta.dat", meshgen::level_dataset(std::vector<double>(m.elems.size(), kLevel)));
  dir.write(sub + "/ic.sup", "SUPER\nSCAT2D \"mesh.xy\"\nDATA \"ic_eta.dat\"\n");
  dir.write(sub + "/case.tqcards", std::string("GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n") +
                                       "NUM_THREADS 1\nHYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION " + hours +
                                       " hrs\nTEMPORAL_SCHEME " + c.scheme +
                                       "\nINITIAL_CONDITION_FILE \"ic.sup\"\nHOT_START_TIME " + hours +
                                       " hrs\nEND_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  const auto r = tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
  Outcome out;
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Time Step Reduced"), std::string::npos) << "the step was cut";
  EXPECT_NE(r.out.find("Skewness Correction:"), std::string::npos);
  if (r.status != 0) return out;
  const hottest::FileData d = hottest::read_all(dir.path() / sub / "SingleHotStart.h5");
  const size_t n = m.elems.size();
  const auto uv = d.find("Datasets/Current_Velocity"), eta = d.find("Datasets/Water_Elevation");
  EXPECT_TRUE(uv != d.end() && eta != d.end());
  if (uv == d.end() || eta == d.end() || uv->second.values.size() < 2 * n || eta->second.values.size() < n) return out;
  const std::vector<float>& u = uv->second.values;
  const std::vector<float>& e = eta->second.values;
  out.umax = 0.0;
  for (size_t k = 0; k < n; ++k) {
    const size_t a = u.size() - 2 * n + 2 * k, b = e.size() - n + k;
    out.umax = std::max(out.umax, std::hypot(static_cast<double>(u[a]), static_cast<double>(u[a + 1])));
    if (e[b] < -998.0f) {
      ++out.dry;
      continue;
    }
    out.etamin = std::min(out.etamin, static_cast<double>(e[b]));
    out.etamax = std::max(out.etamax, static_cast<double>(e[b]));
  }
  return out;
}

class MeshLakeAtRest : public testing::TestWithParam<LakeCase> {};

TEST_P(MeshLakeAtRest, StaysAtRestInLocalAndProjectedCoordinates) {
  const LakeCase& c = GetParam();
  tqrtest::TempDir dir;
  for (bool projected : {false, true}) {
    SCOPED_TRACE(projected ? "projected coordinates" : "local coordinates");
    const Outcome o = run_lake(dir, projected ? "utm" : "local", c, projected);
    EXPECT_LT(o.umax, 1.0e-8) << "largest speed (m/s)";
    // The level stays where it was, in every wet cell; the island and the shelf stay dry.
    EXPECT_GE(o.etamin, kLevel - 1.0e-6);
    EXPECT_LE(o.etamax, kLevel + 1.0e-6);
    if (c.uneven) {
      EXPECT_GT(o.dry, 5) << "dry cells";
    } else {
      EXPECT_EQ(o.dry, 0);
    }
    RecordProperty(projected ? "umax_projected" : "umax_local", std::to_string(o.umax));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mesh, MeshLakeAtRest,
    testing::Values(LakeCase{"DelaunayThreeLevel", Family::kDelaunay, "THREE-LEVEL", false},
                    LakeCase{"DelaunayTwoLevel", Family::kDelaunay, "TWO-LEVEL", false},
                    LakeCase{"AlternatingThreeLevel", Family::kAlternating, "THREE-LEVEL", false},
                    LakeCase{"ObtuseThreeLevel", Family::kObtuse, "THREE-LEVEL", false},
                    LakeCase{"ObtuseTwoLevel", Family::kObtuse, "TWO-LEVEL", false},
                    LakeCase{"GradedThreeLevel", Family::kGraded, "THREE-LEVEL", false},
                    LakeCase{"ParallelogramsTwoLevel", Family::kParallelogram, "TWO-LEVEL", false},
                    LakeCase{"IslandDelaunayThreeLevel", Family::kDelaunay, "THREE-LEVEL", true},
                    LakeCase{"IslandDelaunayTwoLevel", Family::kDelaunay, "TWO-LEVEL", true},
                    LakeCase{"IslandAlternatingThreeLevel", Family::kAlternating, "THREE-LEVEL", true},
                    LakeCase{"IslandAlternatingTwoLevel", Family::kAlternating, "TWO-LEVEL", true},
                    LakeCase{"IslandObtuseThreeLevel", Family::kObtuse, "THREE-LEVEL", true},
                    LakeCase{"IslandObtuseTwoLevel", Family::kObtuse, "TWO-LEVEL", true},
                    LakeCase{"IslandGradedThreeLevel", Family::kGraded, "THREE-LEVEL", true},
                    LakeCase{"IslandGradedTwoLevel", Family::kGraded, "TWO-LEVEL", true},
                    LakeCase{"IslandSharpGradedThreeLevel", Family::kGraded, "THREE-LEVEL", true, true},
                    LakeCase{"IslandSharpGradedTwoLevel", Family::kGraded, "TWO-LEVEL", true, true},
                    LakeCase{"IslandParallelogramsThreeLevel", Family::kParallelogram, "THREE-LEVEL", true},
                    LakeCase{"IslandParallelogramsTwoLevel", Family::kParallelogram, "TWO-LEVEL", true}),
    [](const testing::TestParamInfo<LakeCase>& i) { return std::string(i.param.name); });

// ---- A bay meshed by gmsh -----------------------------------------------------------------------
// 4 km x 3 km with an island [2600, 3200] x [1000, 1600] cut out; the bed falls 8 m below datum at
// y = 0 and rises to datum at y = 2 km, then on to 1 m above it at the head (y = 3 km): flats a
// kilometre long, dry at level 0, cut by a channel 3 m deep on its axis x = 2 km. Triangles of
// about 120 m. Still water at level 0 in every cell (dry cells hold their film), 1200 steps of
// 30 s: no cell may move or wet. Dry cells once took the mean level of their dry neighbours, which
// lay just above their own beds: it lifted cells on the channel's banks and on uneven flats above
// theirs, and the films thus made ran down the flats at up to 0.7 m/s in the first steps and left
// 1e-2 m/s after 600 steps.
double gmsh_bay_depth(double x, double y) {
  const double base = y < 2000.0 ? 8.0 * (1.0 - y / 2000.0) : -(y - 2000.0) / 1000.0;
  const double reach = std::clamp((y - 1500.0) / 1500.0, 0.0, 1.0);
  return base + 3.0 * std::exp(-((x - 2000.0) / 250.0) * ((x - 2000.0) / 250.0)) * reach;
}

constexpr const char* kGmshBay = R"(lc = 120;
Point(1) = {0, 0, 0, lc}; Point(2) = {4000, 0, 0, lc}; Point(3) = {4000, 3000, 0, lc}; Point(4) = {0, 3000, 0, lc};
Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};
Point(5) = {2600, 1000, 0, lc}; Point(6) = {3200, 1000, 0, lc}; Point(7) = {3200, 1600, 0, lc}; Point(8) = {2600, 1600, 0, lc};
Line(5) = {5, 8}; Line(6) = {8, 7}; Line(7) = {7, 6}; Line(8) = {6, 5};
Curve Loop(1) = {1, 2, 3, 4}; Curve Loop(2) = {5, 6, 7, 8};
Plane Surface(1) = {1, 2};
Physical Surface(1) = {1};
)";

struct GmshBayCase {
  const char* name;
  const char* scheme;
  bool projected;
};

void PrintTo(const GmshBayCase& c, std::ostream* os) { *os << c.name; }

class MeshLakeGmshBay : public testing::TestWithParam<GmshBayCase> {};

TEST_P(MeshLakeGmshBay, StillWaterBesideDryFlatsStaysAtRest) {
  const GmshBayCase& c = GetParam();
  if (!meshgen::gmsh_available()) GTEST_SKIP() << "gmsh is not installed";
  tqrtest::TempDir dir;
  fs::create_directories(dir.path() / "a");
  meshgen::Mesh m = meshgen::gmsh_mesh(kGmshBay, (dir.path() / "a").string(), gmsh_bay_depth);
  if (c.projected)
    for (meshgen::Node& nd : m.nodes) nd.x += meshgen::kProjectedX, nd.y += meshgen::kProjectedY;
  const size_t n = m.elems.size();
  // The cells the level 0 leaves dry: beds (the mean of their corners) above the drying depth's
  // reach, 0.05 m.
  long dry0 = 0;
  for (const std::vector<int>& e : m.elems) {
    double d = 0.0;
    for (int k : e) d += m.nodes[static_cast<size_t>(k - 1)].depth;
    if (d / static_cast<double>(e.size()) < 0.05) ++dry0;
  }
  ASSERT_GT(dry0, static_cast<long>(n / 10)) << "the flats stand dry";
  dir.write("a/mesh.2dm", meshgen::to_2dm(m));
  dir.write("a/ic_eta.dat", meshgen::level_dataset(std::vector<double>(n, 0.0)));
  dir.write("a/ic.sup", "SUPER\nSCAT2D \"mesh.xy\"\nDATA \"ic_eta.dat\"\n");
  dir.write("a/case.tqcards", std::string("GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n") +
                                  "NUM_THREADS 1\nHYDRO_TIMESTEP 30 sec\nSIMULATION_DURATION 10 hrs\nTEMPORAL_SCHEME " +
                                  c.scheme + "\nINITIAL_CONDITION_FILE \"ic.sup\"\nHOT_START_TIME 10 hrs\n"
                                  "END_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  const auto r = tqrtest::run_tqr2d((dir.path() / "a").string(), {"case.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Time Step Reduced"), std::string::npos) << "the step was cut";
  // Every step keeps the cells wet at the start, and no more.
  long wetmin = 1L << 40, wetmax = 0, nsteps = 0;
  for (size_t at = r.out.find("Active Cells="); at != std::string::npos; at = r.out.find("Active Cells=", at + 1)) {
    const long wet = std::atol(r.out.c_str() + at + 13);
    wetmin = std::min(wetmin, wet), wetmax = std::max(wetmax, wet), ++nsteps;
  }
  EXPECT_GE(nsteps, 1200);
  EXPECT_EQ(wetmin, wetmax) << "cells wet or dried";
  EXPECT_LE(wetmax, static_cast<long>(n) - dry0) << "dry cells made active";
  EXPECT_GT(wetmin, static_cast<long>(n / 2));
  const hottest::FileData d = hottest::read_all(dir.path() / "a" / "SingleHotStart.h5");
  const auto uv = d.find("Datasets/Current_Velocity"), eta = d.find("Datasets/Water_Elevation");
  ASSERT_TRUE(uv != d.end() && eta != d.end());
  ASSERT_GE(uv->second.values.size(), 2 * n);
  ASSERT_GE(eta->second.values.size(), n);
  double umax = 0.0, lo = 1e30, hi = -1e30;
  for (size_t k = 0; k < n; ++k) {
    const size_t a = uv->second.values.size() - 2 * n + 2 * k, b = eta->second.values.size() - n + k;
    umax = std::max(umax, std::hypot(static_cast<double>(uv->second.values[a]),
                                     static_cast<double>(uv->second.values[a + 1])));
    const double e = eta->second.values[b];
    if (e < -998.0) continue;
    lo = std::min(lo, e), hi = std::max(hi, e);
  }
  EXPECT_LT(umax, 1.0e-6) << "largest speed (m/s)";
  EXPECT_GE(lo, -1.0e-6);
  EXPECT_LE(hi, 1.0e-6);
  RecordProperty("umax", std::to_string(umax));
  RecordProperty("cells", std::to_string(n));
  RecordProperty("wet", std::to_string(wetmax));
}

INSTANTIATE_TEST_SUITE_P(Mesh, MeshLakeGmshBay,
                         testing::Values(GmshBayCase{"ThreeLevel", "THREE-LEVEL", false},
                                         GmshBayCase{"ThreeLevelProjected", "THREE-LEVEL", true},
                                         GmshBayCase{"TwoLevel", "TWO-LEVEL", false},
                                         GmshBayCase{"TwoLevelProjected", "TWO-LEVEL", true}),
                         [](const testing::TestParamInfo<GmshBayCase>& i) { return std::string(i.param.name); });

}  // namespace
