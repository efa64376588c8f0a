// An inlet whose sea string crosses a deep channel between shoals, on gmsh triangles against its
// Cartesian twin. The basin is 2 km wide (x) and 4 km long (y), open to the sea along y = 0; its
// bed does not change along y: a channel 12 m deep, its bottom 400 m wide on the axis x = 1 km,
// sides of 1 in 30, between shoals 2 m deep. A 1 m tide of 6.2 h period (ramped over 3 h),
// Manning 0.025, 12.5 h at 60 s. The mesh takes the depth at its nodes, the twin at its cell
// centres, both from the same function. Compared: the largest flood and ebb speeds from 4 h on
// (two floods, one ebb) in the channel and on a shoal, 150 m and 400 m from the string, from the
// observation cells every 5 min, each grid's value at a point interpolated from the cells around
// it (bilinear between the twin's cell centres; on the mesh the least-squares plane through the
// centres of the element holding the point and its edge neighbours), so both grids are read at
// the same place.
//
// Measured with 50 m cells at 60 s (mesh / twin): channel 150 m flood 0.986, ebb 1.003; channel
// 400 m 0.987, 1.005; shoal 150 m 1.019, 1.004; shoal 400 m 1.009, 1.007. A mesh string's inflow
// faces are bounded only where the string ends at an obtuse corner, as on the twin; bounded
// whatever its ends, the mesh brought the flood in more by the channel (a mesh of square elements
// over the twin's cells: channel flood volumes 3-5 % above the twin's), and the shoals, whose
// flood is slower than the string's mean inflow, ran 18 % (150 m) and 8 % (400 m) above the
// twin's. With 100 m cells every point is within 2.1 % but the shoal 150 m from the string
// (1.056), where the twin itself is 10-12 % below its 25 m answer (see MeshInletSteps).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "geospatial/gmsh_mesh.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using meshgen::Mesh;

namespace {

constexpr double kLx = 2000.0, kLy = 4000.0;
constexpr double kFrom = 4.0;  // hours: the ramp and its after-surge left out

std::string figure(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// Depth below datum (m) at (x, y): 12 m over the channel's bottom (400 m wide, on x = 1 km), sides
// of 1 in 30, 2 m on the shoals.
double inlet_depth(double x, double) {
  const double off = std::fabs(x - 1000.0);
  return 2.0 + 10.0 * std::clamp((500.0 - off) / 300.0, 0.0, 1.0);
}

// The observation points: channel and shoal, 150 m and 400 m from the string.
struct Point {
  const char* name;
  double x, y;
};
const Point kPoints[] = {{"channel_150", 1000.0, 150.0}, {"channel_400", 1000.0, 400.0},
                         {"shoal_150", 250.0, 150.0},    {"shoal_400", 250.0, 400.0}};
constexpr size_t kNp = std::size(kPoints);

bool in_triangle(const Mesh& m, size_t e, double x, double y) {
  const std::vector<int>& c = m.elems[e];
  for (size_t k = 0; k < c.size(); ++k) {
    const meshgen::Node& a = m.nodes[static_cast<size_t>(c[k] - 1)];
    const meshgen::Node& b = m.nodes[static_cast<size_t>(c[(k + 1) % c.size()] - 1)];
    if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0.0) return false;
  }
  return true;
}

// The cells read for a point and the weights that interpolate their values there.
struct Probe {
  std::vector<int> cells;
  std::vector<double> w;
};

std::string cards(const std::string& grid, const std::string& string_card, const std::vector<Probe>& probes, int dt) {
  std::string c = "GRID_FILE \"" + grid +
                  "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS 1\nHYDRO_TIMESTEP " + std::to_string(dt) +
                  " sec\nSIMULATION_DURATION 12.5 hrs\nRAMP_DURATION 3 hrs\nMANNINGS_N_CONSTANT 0.025\n"
                  "TIME_SERIES_INCREMENT 300\nFLOW_RATE_INCREMENT 300\n";
  std::string points;
  for (size_t k = 0; k < probes.size(); ++k)
    for (size_t m = 0; m < probes[k].cells.size(); ++m)
      points += "  " + std::to_string(probes[k].cells[m]) + " " + kPoints[k].name + "_" + std::to_string(m + 1) + "\n";
  c += "ELEV_OBS_CELLS_BEGIN\n" + points + "ELEV_OBS_CELLS_END\nFLOW_OBS_CELLS_BEGIN\n" + points + "FLOW_OBS_CELLS_END\n";
  return c + "BOUNDARY_BEGIN\n  NAME \"Sea\"\n  " + string_card +
         " 1\n  HARMONIC_BEGIN\n    HARMONIC 57.9682084 1.0 0.0\n  HARMONIC_END\nBOUNDARY_END\nEND_PARAMETERS\n";
}

// Largest flood (v > 0) and ebb (v < 0) speeds at each point from kFrom on, and the flood's
// volume per metre of width there (the unit discharge's positive part over time, m3/m).
struct InletRun {
  int status = -1;
  int cuts = 0;
  std::string out;
  std::vector<double> flood, ebb, volume;
};

// The rows of an observation series from kFrom on: time (h) and one value per point, interpolated
// by the probes' weights.
std::vector<std::vector<double>> series(const fs::path& file, const std::vector<Probe>& probes) {
  size_t ncol = 0;
  for (const Probe& p : probes) ncol += p.cells.size();
  std::vector<std::vector<double>> rows;
  for (const std::string& l : tqrtest::read_lines(file)) {
    if (l.empty() || l[0] == '%') continue;
    std::istringstream in(l);
    std::vector<double> r(ncol + 1);
    bool ok = true;
    for (double& x : r) ok = ok && static_cast<bool>(in >> x);
    if (!ok || r[0] < kFrom) continue;
    std::vector<double> row{r[0]};
    size_t c = 1;
    for (const Probe& p : probes) {
      double v = 0.0;
      for (double w : p.w) v += w * r[c++];
      row.push_back(v);
    }
    rows.push_back(row);
  }
  return rows;
}

InletRun run_in(const tqrtest::TempDir& dir, const std::string& sub, const std::string& text,
               const std::vector<Probe>& probes) {
  dir.write(sub + "/case.tqcards", text);
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  const auto res = tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
  InletRun r;
  r.status = res.status;
  r.out = res.out;
  for (size_t p = 0; (p = res.out.find("Time Step Reduced", p)) != std::string::npos; ++p) ++r.cuts;
  if (r.status != 0) return r;
  r.flood.assign(kNp, 0.0);
  r.ebb.assign(kNp, 0.0);
  r.volume.assign(kNp, 0.0);
  const auto v = series(dir.path() / sub / "case_v.txt", probes), q = series(dir.path() / sub / "case_Qy.txt", probes);
  EXPECT_GT(v.size(), 100u) << sub << ": the observation series";
  EXPECT_EQ(q.size(), v.size()) << sub << ": the unit discharges";
  for (const auto& row : v)
    for (size_t k = 0; k < kNp; ++k) r.flood[k] = std::max(r.flood[k], row[k + 1]), r.ebb[k] = std::max(r.ebb[k], -row[k + 1]);
  for (size_t s = 1; s < q.size(); ++s)
    for (size_t k = 0; k < kNp; ++k)
      r.volume[k] += std::max(0.0, 0.5 * (q[s - 1][k + 1] + q[s][k + 1])) * (q[s][0] - q[s - 1][0]) * 3600.0;
  return r;
}

// The twin's cells around (x, y) (columns and rows of `cell` m, nx columns, ids row by row from
// the string) with bilinear weights between their centres; a point on a centre line takes that
// line's cells alone.
Probe bilinear_probe(double cell, int nx, double x, double y) {
  const double fx = x / cell - 0.5, fy = y / cell - 0.5;
  const int i0 = static_cast<int>(std::floor(fx)), j0 = static_cast<int>(std::floor(fy));
  const double ax = fx - i0, ay = fy - j0;
  Probe p;
  for (int dj = 0; dj <= 1; ++dj)
    for (int di = 0; di <= 1; ++di) {
      const double w = (di == 0 ? 1.0 - ax : ax) * (dj == 0 ? 1.0 - ay : ay);
      if (w <= 0.0) continue;
      p.cells.push_back((j0 + dj) * nx + i0 + di + 1);
      p.w.push_back(w);
    }
  return p;
}

// Element e (0-based, holding (x, y)) and its edge neighbours, with the weights of the
// least-squares plane through their centroids evaluated at (x, y).
Probe plane_probe(const Mesh& m, size_t e, double x, double y) {
  std::vector<size_t> near{e};
  const std::vector<int>& c = m.elems[e];
  for (size_t k = 0; k < c.size(); ++k) {
    const int a = c[k], b = c[(k + 1) % c.size()];
    for (size_t f = 0; f < m.elems.size(); ++f) {
      if (f == e) continue;
      const std::vector<int>& d = m.elems[f];
      if (std::find(d.begin(), d.end(), a) != d.end() && std::find(d.begin(), d.end(), b) != d.end()) near.push_back(f);
    }
  }
  // Normal equations of v = p0 + p1 dx + p2 dy; the weights are the first row of their inverse
  // times the rows (1, dx, dy).
  std::vector<std::array<double, 3>> rows;
  double n[3][3] = {};
  for (size_t f : near) {
    double cx = 0.0, cy = 0.0, area = 0.0;
    m.centroid(f, cx, cy, area);
    const std::array<double, 3> r{1.0, cx - x, cy - y};
    rows.push_back(r);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) n[i][j] += r[static_cast<size_t>(i)] * r[static_cast<size_t>(j)];
  }
  const double det = n[0][0] * (n[1][1] * n[2][2] - n[1][2] * n[2][1]) - n[0][1] * (n[1][0] * n[2][2] - n[1][2] * n[2][0]) +
                     n[0][2] * (n[1][0] * n[2][1] - n[1][1] * n[2][0]);
  const double inv0[3] = {(n[1][1] * n[2][2] - n[1][2] * n[2][1]) / det, (n[0][2] * n[2][1] - n[0][1] * n[2][2]) / det,
                          (n[0][1] * n[1][2] - n[0][2] * n[1][1]) / det};
  Probe p;
  for (size_t q = 0; q < near.size(); ++q) {
    p.cells.push_back(static_cast<int>(near[q]) + 1);
    p.w.push_back(inv0[0] * rows[q][0] + inv0[1] * rows[q][1] + inv0[2] * rows[q][2]);
  }
  return p;
}

// `extra` cards go first; `tag` names the run's folder apart from others of the same step.
InletRun run_mesh(const tqrtest::TempDir& dir, double spacing, int dt = 60, const std::string& extra = "",
                  const std::string& tag = "") {
  const std::string sub = "mesh" + std::to_string(dt) + tag;
  fs::create_directories(dir.path() / sub);
  const std::string geo = "lc = " + figure(spacing) +
                          ";\nPoint(1) = {0, 0, 0, lc};\nPoint(2) = {2000, 0, 0, lc};\n"
                          "Point(3) = {2000, 4000, 0, lc};\nPoint(4) = {0, 4000, 0, lc};\n"
                          "Line(1) = {1, 2};\nLine(2) = {2, 3};\nLine(3) = {3, 4};\nLine(4) = {4, 1};\n"
                          "Curve Loop(1) = {1, 2, 3, 4};\nPlane Surface(1) = {1};\n"
                          "Physical Line(1) = {1};\nPhysical Surface(1) = {1};\n";
  const Mesh m = meshgen::gmsh_mesh(geo, (dir.path() / sub).string(), inlet_depth);
  EXPECT_EQ(m.strings.size(), 1u);
  dir.write(sub + "/inlet.2dm", meshgen::to_2dm(m));
  std::vector<Probe> probes;
  for (const Point& pt : kPoints) {
    int found = 0;
    for (size_t e = 0; e < m.elems.size() && found == 0; ++e)
      if (in_triangle(m, e, pt.x, pt.y)) found = static_cast<int>(e) + 1;
    EXPECT_GT(found, 0) << pt.name;
    if (found == 0) return InletRun{};
    probes.push_back(plane_probe(m, static_cast<size_t>(found - 1), pt.x, pt.y));
  }
  return run_in(dir, sub, extra + cards("inlet.2dm", "NODESTRING \"inlet.2dm\"", probes, dt), probes);
}

InletRun run_grid(const tqrtest::TempDir& dir, double cell, int dt = 60, const std::string& extra = "",
                  const std::string& tag = "") {
  const std::string sub = "grid" + std::to_string(dt) + tag;
  const int nx = static_cast<int>(std::lround(kLx / cell)), ny = static_cast<int>(std::lround(kLy / cell));
  std::vector<float> wx(static_cast<size_t>(nx), static_cast<float>(cell)), wy(static_cast<size_t>(ny), static_cast<float>(cell));
  std::vector<float> depths;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) depths.push_back(static_cast<float>(inlet_depth((i + 0.5) * cell, (j + 0.5) * cell)));
  dir.write(sub + "/inlet.cart", tqrtest::cart_grid_text(wx, wy, depths));
  auto id = [&](int i, int j) { return j * nx + i + 1; };
  std::string sea;
  for (int i = 0; i < nx; ++i) sea += " " + std::to_string(id(i, 0));
  dir.write(sub + "/inlet.bid", "1\n" + std::to_string(nx) + "\n" + sea + "\n");
  std::vector<Probe> probes;
  for (const Point& pt : kPoints) probes.push_back(bilinear_probe(cell, nx, pt.x, pt.y));
  return run_in(dir, sub, extra + cards("inlet.cart", "CELLSTRING \"inlet.bid\"", probes, dt), probes);
}

// The twin's own cells as a mesh of square elements, its string the nodes of the sea side: the
// same cells, beds and points as the twin's.
InletRun run_squares(const tqrtest::TempDir& dir, double cell, int dt = 60) {
  const std::string sub = "squares" + std::to_string(dt);
  fs::create_directories(dir.path() / sub);
  const int nx = static_cast<int>(std::lround(kLx / cell)), ny = static_cast<int>(std::lround(kLy / cell));
  Mesh m = meshgen::rectangle(kLx, kLy, nx, ny, meshgen::Cut::kQuads, inlet_depth);
  std::vector<int> sea;
  for (int i = 0; i <= nx; ++i) sea.push_back(i + 1);
  m.strings.push_back(sea);
  dir.write(sub + "/inlet.2dm", meshgen::to_2dm(m));
  std::vector<Probe> probes;
  for (const Point& pt : kPoints) probes.push_back(bilinear_probe(cell, nx, pt.x, pt.y));
  return run_in(dir, sub, cards("inlet.2dm", "NODESTRING \"inlet.2dm\"", probes, dt), probes);
}

// A mesh of square elements over the twin's cells is the twin: the same flood and ebb at every
// point and the same flood volumes in the channel. While a mesh string's inflow faces were
// bounded by the string's mean inflow velocity whatever its ends, the water came in more by the
// channel: on 100 m cells at 60 s the squares' channel floods ran 2.2 % (150 m) and 2.0 % (400 m)
// above the twin's, their flood volumes 4.1 % and 3.4 %. Measured now: within 0.4 % at every
// point (the shoal's flood volumes, whose unit discharges the two grids report from different
// depths, 1.8 % apart).
TEST(MeshInletSquares, SquareElementsOverTheTwinsCellsGiveItsCurrents) {
  tqrtest::TempDir dir;
  const InletRun a = run_squares(dir, 100.0);
  ASSERT_EQ(a.status, 0) << a.out;
  const InletRun b = run_grid(dir, 100.0);
  ASSERT_EQ(b.status, 0) << b.out;
  EXPECT_EQ(a.cuts, 0);
  for (size_t k = 0; k < kNp; ++k) {
    const std::string name = kPoints[k].name;
    std::printf("%-12s flood squares %.4f grid %.4f  ebb %.4f %.4f  volume %.0f %.0f\n", name.c_str(), a.flood[k],
                b.flood[k], a.ebb[k], b.ebb[k], a.volume[k], b.volume[k]);
    EXPECT_GT(b.flood[k], 0.05) << name;
    EXPECT_LT(b.flood[k], 1.0) << name;
    EXPECT_NEAR(a.flood[k] / b.flood[k], 1.0, 0.01) << name << " flood: squares " << a.flood[k] << ", grid " << b.flood[k];
    EXPECT_NEAR(a.ebb[k] / b.ebb[k], 1.0, 0.01) << name << " ebb: squares " << a.ebb[k] << ", grid " << b.ebb[k];
    if (k < 2) {
      EXPECT_NEAR(a.volume[k] / b.volume[k], 1.0, 0.01)
          << name << " flood volume: squares " << a.volume[k] << ", grid " << b.volume[k];
    }
  }
}

class MeshInletTwin : public testing::TestWithParam<double> {};

// Flood and ebb currents in the channel and on the shoal within 3 % of the twin's.
TEST_P(MeshInletTwin, ChannelAndShoalCurrentsMatchTheCartesianTwin) {
  ASSERT_TRUE(meshgen::gmsh_available()) << "gmsh is needed (scripts install it)";
  const double spacing = GetParam();
  tqrtest::TempDir dir;
  const InletRun a = run_mesh(dir, spacing);
  ASSERT_EQ(a.status, 0) << a.out;
  const InletRun b = run_grid(dir, spacing);
  ASSERT_EQ(b.status, 0) << b.out;
  EXPECT_EQ(a.cuts, 0);
  EXPECT_EQ(b.cuts, 0);
  for (size_t k = 0; k < kNp; ++k) {
    const std::string name = kPoints[k].name;
    // The channel runs faster than the shoal; the currents are tidal, not a jet.
    EXPECT_GT(b.flood[k], 0.05) << name;
    EXPECT_LT(b.flood[k], 1.0) << name;
    EXPECT_GT(b.ebb[k], 0.05) << name;
    EXPECT_LT(b.ebb[k], 1.0) << name;
    const double fr = a.flood[k] / b.flood[k], er = a.ebb[k] / b.ebb[k];
    EXPECT_NEAR(fr, 1.0, 0.03) << name << " flood: mesh " << a.flood[k] << " m/s, grid " << b.flood[k] << " m/s";
    EXPECT_NEAR(er, 1.0, 0.03) << name << " ebb: mesh " << a.ebb[k] << " m/s, grid " << b.ebb[k] << " m/s";
    RecordProperty(name + "_flood_mesh", figure(a.flood[k]));
    RecordProperty(name + "_flood_grid", figure(b.flood[k]));
    RecordProperty(name + "_ebb_mesh", figure(a.ebb[k]));
    RecordProperty(name + "_ebb_grid", figure(b.ebb[k]));
  }
  EXPECT_GT(b.flood[0], 1.5 * b.flood[2]);
  EXPECT_GT(b.flood[1], 1.5 * b.flood[3]);
}

// Under-relaxation of the velocities only leads the outer iterations to the answer: the inlet
// with VELOCITY_RELAXATION 1.0 and 0.6 gives the same flood and ebb peaks at every point, on the
// twin to 1e-3 and on the mesh to 5e-3: the faces are relaxed with the cells, each keeping its
// share of its own last flux, so the pressure smoothing of the interpolation does not scale with
// the relaxation.
TEST(MeshInletRelaxation, VelocityRelaxationLeavesTheConvergedCurrents) {
  ASSERT_TRUE(meshgen::gmsh_available()) << "gmsh is needed (scripts install it)";
  tqrtest::TempDir dir;
  const char* kinds[2] = {"mesh", "grid"};
  for (int g = 0; g < 2; ++g) {
    InletRun r[2];
    const char* relax[2] = {"1.0", "0.6"};
    for (int a = 0; a < 2; ++a) {
      const std::string extra = std::string("VELOCITY_RELAXATION ") + relax[a] + "\n", tag = a == 0 ? "full" : "relaxed";
      r[a] = g == 0 ? run_mesh(dir, 100.0, 60, extra, tag) : run_grid(dir, 100.0, 60, extra, tag);
      ASSERT_EQ(r[a].status, 0) << r[a].out;
    }
    const double bound = g == 0 ? 5.0e-3 : 1.0e-3;
    for (size_t k = 0; k < kNp; ++k) {
      const std::string name = std::string(kinds[g]) + " " + kPoints[k].name;
      std::printf("%-18s flood %.5f / %.5f  ebb %.5f / %.5f m/s (relaxation 1.0 / 0.6)\n", name.c_str(),
                  r[0].flood[k], r[1].flood[k], r[0].ebb[k], r[1].ebb[k]);
      EXPECT_GT(r[0].flood[k], 0.05) << name;
      EXPECT_GT(r[0].ebb[k], 0.05) << name;
      EXPECT_NEAR(r[1].flood[k] / r[0].flood[k], 1.0, bound)
          << name << " flood at relaxation 1.0 " << r[0].flood[k] << ", at 0.6 " << r[1].flood[k];
      EXPECT_NEAR(r[1].ebb[k] / r[0].ebb[k], 1.0, bound)
          << name << " ebb at relaxation 1.0 " << r[0].ebb[k] << ", at 0.6 " << r[1].ebb[k];
    }
  }
}

// The same inlet at 60, 30 and 15 s steps: a converging scheme keeps its currents as the step
// shrinks. From 30 s to 15 s the mesh's floods at every point and its channel flood volumes move
// by at most 1 %; the twin's by at most 1.5 % (its two-level time term moves its channel floods
// about 1.1 % per halving). At every step the mesh's floods stay within 3 % of the twin's and its
// channel flood volumes within 4 %: the twin's own volumes lie above its 25 m answer (channel 150 m
// at 30 s: 34,286 / 33,444 / 32,832 m3/m at 100 / 50 / 25 m), the mesh's nearer it (33,639 /
// 32,710). On 100 m cells the shoal 150 m from the string is not compared with the twin: there
// the twin reads between its first two rows of cells beside the string, whose flood is 10-12 %
// below its own 25 m answer (0.1304 / 0.1290 against 0.1447 / 0.1461 m/s at 30 / 15 s); the
// mesh's (0.1405 at both) is within 4 % of that answer. Measured (flood m/s, mesh / twin, 60 /
// 30 / 15 s), 100 m: channel 150 m 0.2158 / 0.2192, 0.2176 / 0.2217, 0.2193 / 0.2238; channel
// 400 m 0.2060 / 0.2091, 0.2079 / 0.2115, 0.2098 / 0.2135; shoal 400 m 0.1166 / 0.1145, 0.1156 /
// 0.1128, 0.1153 / 0.1123; channel volumes 0.8-2.7 % under the twin's. 50 m: every flood within
// 2.5 %, the mesh's own within 0.8 % from 30 s to 15 s; channel volumes 1.1-3.4 % under the twin's.
// The 50 m cells run outside the suite (4 min):
//   test_geospatial --gtest_also_run_disabled_tests --gtest_filter='DISABLED_Fine/MeshInletSteps.*'
class MeshInletSteps : public testing::TestWithParam<double> {};

TEST_P(MeshInletSteps, CurrentsKeepAsTheStepShrinks) {
  ASSERT_TRUE(meshgen::gmsh_available()) << "gmsh is needed (scripts install it)";
  const double spacing = GetParam();
  tqrtest::TempDir dir;
  constexpr int kSteps = 3;
  const int steps[kSteps] = {60, 30, 15};
  InletRun mesh[kSteps], grid[kSteps];
  for (int s = 0; s < kSteps; ++s) {
    mesh[s] = run_mesh(dir, spacing, steps[s]);
    ASSERT_EQ(mesh[s].status, 0) << mesh[s].out;
    grid[s] = run_grid(dir, spacing, steps[s]);
    ASSERT_EQ(grid[s].status, 0) << grid[s].out;
    EXPECT_EQ(mesh[s].cuts, 0);
    EXPECT_EQ(grid[s].cuts, 0);
  }
  for (size_t k = 0; k < kNp; ++k) {
    const std::string name = kPoints[k].name;
    const bool channel = k < 2;
    const bool twin_unresolved = spacing >= 100.0 && kPoints[k].y < 200.0 && !channel;
    for (int s = 0; s < kSteps; ++s) {
      std::printf("%-12s dt %2d s  flood mesh %.4f grid %.4f (%+.2f %%)", name.c_str(), steps[s], mesh[s].flood[k],
                  grid[s].flood[k], 100.0 * (mesh[s].flood[k] / grid[s].flood[k] - 1.0));
      if (channel)
        std::printf("  volume mesh %.0f grid %.0f (%+.2f %%)", mesh[s].volume[k], grid[s].volume[k],
                    100.0 * (mesh[s].volume[k] / grid[s].volume[k] - 1.0));
      std::printf("\n");
      EXPECT_GT(grid[s].flood[k], 0.05) << name;
      EXPECT_LT(grid[s].flood[k], 1.0) << name;
      EXPECT_GT(mesh[s].flood[k], 0.05) << name;
      EXPECT_LT(mesh[s].flood[k], 1.0) << name;
      if (!twin_unresolved) {
        EXPECT_NEAR(mesh[s].flood[k] / grid[s].flood[k], 1.0, 0.03)
            << name << " flood at " << steps[s] << " s: mesh " << mesh[s].flood[k] << ", grid " << grid[s].flood[k];
      }
      if (channel) {
        EXPECT_NEAR(mesh[s].volume[k] / grid[s].volume[k], 1.0, 0.04)
            << name << " flood volume at " << steps[s] << " s: mesh " << mesh[s].volume[k] << ", grid "
            << grid[s].volume[k];
      }
    }
    for (const InletRun* r : {mesh, grid}) {
      const char* kind = r == mesh ? " mesh" : " grid";
      const double bound = r == mesh ? 0.01 : 0.015;
      EXPECT_NEAR(r[2].flood[k] / r[1].flood[k], 1.0, bound)
          << name << kind << " flood at 30 s " << r[1].flood[k] << ", at 15 s " << r[2].flood[k];
      if (channel) {
        EXPECT_NEAR(r[2].volume[k] / r[1].volume[k], 1.0, bound)
            << name << kind << " flood volume at 30 s " << r[1].volume[k] << ", at 15 s " << r[2].volume[k];
      }
    }
  }
}

std::string spacing_name(const testing::TestParamInfo<double>& i) {
  return "Spacing" + std::to_string(static_cast<int>(i.param));
}

INSTANTIATE_TEST_SUITE_P(Mesh, MeshInletTwin, testing::Values(50.0), spacing_name);
INSTANTIATE_TEST_SUITE_P(Mesh, MeshInletSteps, testing::Values(100.0), spacing_name);
INSTANTIATE_TEST_SUITE_P(DISABLED_Fine, MeshInletSteps, testing::Values(50.0), spacing_name);

}  // namespace
