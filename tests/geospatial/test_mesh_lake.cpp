// A lake at rest stays at rest on meshes as a mesh generator makes them: Delaunay triangles,
// alternating diagonals, obtuse rows, graded triangles and parallelogram quads, with two and
// three time levels and the skewness correction on, over a flat bed and over an uneven bed with
// an island and dry land (on every family, and on triangles graded 1:10 with angles from 4 to 171
// degrees), in local and in projected coordinates (x + 500 km, y + 4000 km). Over dry land the
// wet cells once moved at up to 0.7 m/s on obtuse rows and 1.4 m/s on the sharp graded triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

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

}  // namespace
