// A tide through a node string whose end node meets the coast at an angle (corner_basin.h): a flat
// basin 4 km x 3 km, 10 m deep, 100 m triangles, a 1 m M2 tide on the string along y = 0 (rising
// from mean level), Manning 0.025, 16 h at 300 s. The largest speed of the run (every node every
// half hour, the corner cell every step) against the right-angle basin's. The tide starts rising
// at its fastest, which sends a start-up surge through every basin (0.047 m/s at the right-angle
// corner cell, 0.11 m/s at 135 degrees, gone within the hour); the speeds count from the first
// hour on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "geospatial/corner_basin.h"
#include "hotstart/hot_files.h"
#include "support/corner_speed.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using meshgen::CornerBasin;
using meshgen::Mesh;

namespace {

std::string figure(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// Angle at the string's end node inside element e, degrees.
double end_angle(const Mesh& m, size_t e) {
  const int end = m.strings[0].back();
  const std::vector<int>& c = m.elems[e];
  for (size_t k = 0; k < c.size(); ++k) {
    if (c[k] != end) continue;
    const meshgen::Node& a = m.nodes[static_cast<size_t>(c[(k + c.size() - 1) % c.size()] - 1)];
    const meshgen::Node& o = m.nodes[static_cast<size_t>(end - 1)];
    const meshgen::Node& d = m.nodes[static_cast<size_t>(c[(k + 1) % c.size()] - 1)];
    const double ux = a.x - o.x, uy = a.y - o.y, vx = d.x - o.x, vy = d.y - o.y;
    return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180.0 / std::numbers::pi;
  }
  return 0.0;
}

struct CornerRun {
  double speed = 0.0;  // largest speed, m/s
  double early = 0.0, late = 0.0;  // the end cell's largest speed from kFrom on and a tide later, as long
  int cuts = 0;        // steps cut
  int status = -1;
  std::string out;
};

constexpr double kFrom = 1.0;  // hours of start-up left out of the speeds
constexpr double kM2 = 12.4206;  // the tide's period, hours

CornerRun run_basin(const tqrtest::TempDir& dir, const std::string& sub, const CornerBasin& b,
                    const std::string& cards = "") {
  const Mesh m = meshgen::corner_basin(b);
  dir.write(sub + "/mesh.2dm", meshgen::to_2dm(m));
  const std::string corner = std::to_string(meshgen::corner_cell(m) + 1);
  dir.write(sub + "/case.tqcards",
            "GRID_FILE \"mesh.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS 1\nHYDRO_TIMESTEP 300 sec\n"
            "SIMULATION_DURATION 16 hrs\nMANNINGS_N_CONSTANT 0.025\nTIME_SERIES_INCREMENT 300\n" + cards +
            "ELEV_OBS_CELLS_BEGIN\n  " + corner + " corner\nELEV_OBS_CELLS_END\n"
            "TIME_LIST_1 1 0 16 0.5 hrs\nVEL_OUT_TIMES_LIST 1\n"
            "BOUNDARY_BEGIN\n  NAME \"Sea\"\n  NODESTRING \"mesh.2dm\" 1\n  HARMONIC_BEGIN\n"
            "    HARMONIC 28.9841042 1.0 90.0\n  HARMONIC_END\nBOUNDARY_END\nEND_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  CornerRun r;
  const auto res = tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
  r.status = res.status;
  r.out = res.out;
  for (size_t p = 0; (p = res.out.find("Time Step Reduced", p)) != std::string::npos; ++p) ++r.cuts;
  size_t series = 0;
  r.speed = tqrtest::largest_speed_from(dir.path() / sub, kFrom, series);
  r.early = tqrtest::observed_peak(dir.path() / sub, kFrom, 16.0 - kM2);
  r.late = tqrtest::observed_peak(dir.path() / sub, kFrom + kM2, 17.0);
  EXPECT_GT(series, 170u) << sub << ": the corner cell's series";
  return r;
}

struct CornerCase {
  double angle;
  double slant;  // height up to which the wall keeps the angle
  bool one_cell;
  double spacing = 100.0;  // triangle size, m
  int short_by = 0;        // nodes of y = 0 left beyond the string's end node
};

std::string case_name(const testing::TestParamInfo<CornerCase>& i) {
  return "Deg" + std::to_string(static_cast<int>(i.param.angle)) + "Slant" + std::to_string(static_cast<int>(i.param.slant)) +
         (i.param.one_cell ? "OneCell" : "Shared") +
         (i.param.spacing == 100.0 ? "" : "Size" + std::to_string(static_cast<int>(i.param.spacing))) +
         (i.param.short_by > 0 ? "Short" + std::to_string(i.param.short_by) : "");
}

// The right-angle basin's figure for a triangle size, run once for all cases of the program.
double right_angle_speed(double spacing) {
  static std::map<double, double> done;
  const auto it = done.find(spacing);
  if (it != done.end()) return it->second;
  tqrtest::TempDir dir;
  CornerBasin b;
  b.spacing = spacing;
  const CornerRun r = run_basin(dir, "square", b);
  EXPECT_EQ(r.status, 0) << r.out;
  return done[spacing] = r.speed;
}

}  // namespace

// The generator: the corner cell holds the whole angle (or shares it), the string runs along
// y = 0 to the corner, and the triangles tile the basin.
TEST(MeshCorners, BasinHasTheAngleAtTheStringsEndNode) {
  for (double angle : {60.0, 80.0, 90.0, 100.0, 108.0, 120.0, 135.0, 150.0}) {
    for (bool one : {true, false}) {
      CornerBasin b;
      b.angle = angle;
      b.one_corner_cell = one;
      const Mesh m = meshgen::corner_basin(b);
      const size_t c = meshgen::corner_cell(m);
      if (one) EXPECT_NEAR(end_angle(m, c), angle, 1e-6) << angle;
      else EXPECT_LE(end_angle(m, c), angle + 1e-6) << angle;
      double area = 0.0, sum = 0.0;
      for (size_t e = 0; e < m.elems.size(); ++e) {
        EXPECT_GT(m.area(e), 0.0);
        area += m.area(e);
        if (std::find(m.elems[e].begin(), m.elems[e].end(), m.strings[0].back()) != m.elems[e].end()) sum += end_angle(m, e);
      }
      EXPECT_NEAR(sum, angle, 1e-6) << "angles around the end node";
      const double cot = std::cos(angle * std::numbers::pi / 180.0) / std::sin(angle * std::numbers::pi / 180.0);
      const double extra = -cot * (0.5 * b.slant * b.slant + b.slant * (b.ly - b.slant));
      EXPECT_NEAR(area, b.lx * b.ly + extra, 1e-6 * b.lx * b.ly) << angle;
      const meshgen::Node& end = m.nodes[static_cast<size_t>(m.strings[0].back() - 1)];
      EXPECT_EQ(end.x, b.lx);
      EXPECT_EQ(end.y, 0.0);
      EXPECT_EQ(m.strings[0].size(), 41u);
      EXPECT_GT(meshgen::smallest_angle(m), 8.0) << angle;
    }
  }
}

// Every corner angle, the whole angle in one triangle or shared, the wall keeping its angle 500 m
// up (the basin widening beyond the string's end) or turning square one row up. While each inflow
// face brought the momentum of its own flux, the obtuse corners grew a flood jet beside the end
// node from tide to tide: 2.2 to 4 times the right-angle basin's speed after 16 h, 15 m/s with 120
// degrees shared by two triangles, and the step cut within 5 h on 50 m triangles. On 100 m
// triangles, then 50 m (the right-angle basin of the same size each time): up to 1.94 and 2.00
// times, at 150 degrees with the wall keeping its angle; the 120-degree shared corner 1.46 and
// 1.53 times. Finer still the 150-degree basins pass twice the right angle's speed (2.11 and 2.20
// on 25 m triangles), at the end node on the ebb, where the inflow treatment plays no part: with
// a fixed level along one side and no flow across the other, a corner wider than a right angle
// leaves the level's gradient unbounded at the node, so the speed there grows as cells shrink.
class MeshCornerRun : public testing::TestWithParam<CornerCase> {};

TEST_P(MeshCornerRun, LargestSpeedWithinTwiceTheRightAngleBasins) {
  const double square = right_angle_speed(GetParam().spacing);
  // The right-angle basin: the tide fills 12 km^2 through 4 km of 10 m depth, about 0.045 m/s.
  EXPECT_GT(square, 0.035);
  EXPECT_LT(square, 0.06);
  RecordProperty("right_angle_speed", figure(square));
  tqrtest::TempDir dir;
  CornerBasin b;
  b.angle = GetParam().angle;
  b.slant = GetParam().slant;
  b.one_corner_cell = GetParam().one_cell;
  b.spacing = GetParam().spacing;
  b.short_by = GetParam().short_by;
  const CornerRun r = run_basin(dir, "a", b);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.cuts, 0);
  EXPECT_GT(r.speed, 0.5 * square);
  EXPECT_LE(r.speed, 2.0 * square) << "largest speed " << r.speed << " m/s, right angle " << square;
  RecordProperty("speed", figure(r.speed));
  RecordProperty("early", figure(r.early));
  RecordProperty("late", figure(r.late));
  std::printf("SWEEP %-40s ratio %6.3f speed %8.4f square %7.4f early %7.4f late %7.4f cuts %d\n",
              case_name(testing::TestParamInfo<CornerCase>(GetParam(), 0)).c_str(), r.speed / square, r.speed, square,
              r.early, r.late, r.cuts);
}

INSTANTIATE_TEST_SUITE_P(
    Mesh, MeshCornerRun,
    testing::Values(CornerCase{60, 500, true}, CornerCase{80, 500, true}, CornerCase{90, 500, false},
                    CornerCase{100, 500, true}, CornerCase{108, 500, true}, CornerCase{120, 500, true},
                    CornerCase{135, 500, true}, CornerCase{150, 500, true}, CornerCase{108, 500, false},
                    CornerCase{120, 500, false}, CornerCase{150, 500, false}, CornerCase{120, 100, true},
                    CornerCase{150, 100, true}, CornerCase{120, 500, false, 50.0},
                    CornerCase{100, 500, true, 100.0, 2}, CornerCase{120, 500, true, 100.0, 1}),
    case_name);

namespace {

// The smallest cosine of the angle between a face's normal and the line between the centroids of
// its two triangles, over the faces between two triangles.
double least_face_cosine(const Mesh& m) {
  std::map<std::pair<int, int>, size_t> first;
  double least = 1.0;
  auto centroid = [&](size_t e, double& x, double& y) {
    x = y = 0.0;
    for (int c : m.elems[e]) x += m.nodes[static_cast<size_t>(c - 1)].x, y += m.nodes[static_cast<size_t>(c - 1)].y;
    x /= static_cast<double>(m.elems[e].size()), y /= static_cast<double>(m.elems[e].size());
  };
  for (size_t e = 0; e < m.elems.size(); ++e)
    for (size_t k = 0; k < m.elems[e].size(); ++k) {
      const int a = m.elems[e][k], b = m.elems[e][(k + 1) % m.elems[e].size()];
      const auto key = std::make_pair(std::min(a, b), std::max(a, b));
      const auto it = first.find(key);
      if (it == first.end()) {
        first[key] = e;
        continue;
      }
      const meshgen::Node& p = m.nodes[static_cast<size_t>(a - 1)];
      const meshgen::Node& q = m.nodes[static_cast<size_t>(b - 1)];
      double x1, y1, x2, y2;
      centroid(it->second, x1, y1);
      centroid(e, x2, y2);
      const double tx = q.x - p.x, ty = q.y - p.y, dx = x2 - x1, dy = y2 - y1;
      least = std::min(least, std::fabs(ty * dx - tx * dy) / (std::hypot(tx, ty) * std::hypot(dx, dy)));
    }
  return least;
}

}  // namespace

// A 170-degree corner fans long thin triangles along the slanted coast: faces up to 675 m long
// whose centre line lies 86 degrees off the normal. Moving the cell velocities and the
// reconstructed gradients along such a face's whole offset (sixteen times the normal distance)
// let the lagged gradients feed back on themselves: the step was cut 13 to 19 times and the run
// stopped as divergent within 0.3 to 2.9 h. With the skewness correction off the basin runs its
// tide; with it on it must too, with the same largest speed (0.1260 and 0.1268 m/s on 100 m
// triangles, at the string's end node at 5.5 h; about three times the right-angle basin's, as a
// corner this wide leaves the level's gradient at the node all but unbounded), and the corner
// cell's speed must not grow from tide to tide beyond what the corrected-off run shows.
TEST(MeshCorners, SliverFanAtA170DegreeCornerRunsItsTide) {
  const double square = right_angle_speed(100.0);
  CornerBasin b;
  b.angle = 170.0;
  const Mesh m = meshgen::corner_basin(b);
  const double least = least_face_cosine(m);
  EXPECT_LT(least, 0.1) << "the layout keeps its sliver faces";
  EXPECT_GT(least, 0.0);
  tqrtest::TempDir dir;
  struct Variant {
    const char* name;
    std::string cards;
  } variants[] = {{"on", ""}, {"off", "SKEWNESS_CORRECTION OFF\n"}};
  CornerRun r[2];
  for (int v = 0; v < 2; ++v) {
    SCOPED_TRACE(variants[v].name);
    r[v] = run_basin(dir, variants[v].name, b, variants[v].cards);
    ASSERT_EQ(r[v].status, 0) << r[v].out;
    EXPECT_EQ(r[v].cuts, 0);
    EXPECT_GT(r[v].speed, 2.5 * square);
    EXPECT_LT(r[v].speed, 3.5 * square);
    EXPECT_GT(r[v].late, 0.05);
    EXPECT_LT(r[v].late, 0.16);
    EXPECT_LT(r[v].late, 1.6 * r[v].early) << "the corner cell's speed grows from tide to tide";
  }
  EXPECT_NEAR(r[0].speed, r[1].speed, 0.05 * r[1].speed) << "largest speed with and without the correction";
  std::printf("SLIVER on %.4f off %.4f square %.4f early %.4f %.4f late %.4f %.4f least cosine %.4f\n", r[0].speed,
              r[1].speed, square, r[0].early, r[1].early, r[0].late, r[1].late, least);
}

// The sweep outside the suite: every angle, the string reaching the corner or one or two nodes
// short, 100, 50 and 25 m triangles, 16 h:
//   test_geospatial --gtest_also_run_disabled_tests --gtest_filter='DISABLED_Sweep/*'
namespace {
std::vector<CornerCase> sweep() {
  std::vector<CornerCase> v;
  for (double size : {100.0, 50.0, 25.0})
    for (double angle : {60.0, 80.0, 100.0, 120.0, 135.0, 150.0, 170.0})
      for (int s = 0; s <= 2; ++s) v.push_back(CornerCase{angle, 500, true, size, s});
  return v;
}
}  // namespace
INSTANTIATE_TEST_SUITE_P(DISABLED_Sweep, MeshCornerRun, testing::ValuesIn(sweep()), case_name);
