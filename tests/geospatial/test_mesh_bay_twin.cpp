// A tidal bay run on graded triangles against its Cartesian twin. The bay is 4 km wide (x) and
// 3 km long (y): the open sea along y = 0, 10 m deep, the bed rising to 0.6 m above datum at the
// head (y = 3 km), so that the upper flats fall dry at low water; a river channel, 3 m deep on its
// axis x = 2 km, cuts the upper half; an island [2600, 3200] x [1000, 1600] stands in the bay. A
// 1 m M2 tide on the sea side (ramped over 3 h) and 30 m^3/s of river through the head of the
// channel, 25 h at 60 s, Manning 0.025. The mesh is a Delaunay triangulation of rows of nodes
// 50 m apart at the head and 200 m at the sea, with the island cut out as a hole; the twin is a
// grid of 50 m cells with the island's cells inactive. Both runs take the bed from the same
// function (the mesh at its nodes, the grid at its cell centres).
// The speeds are those of every cell in the fields written every quarter hour (the mesh's ASCII
// cell datasets, the grid's model-data file); the water stored is depth times area summed over
// the cells wet in the last field (25 h); the levels are the observation-cell series every 5 min.
// Measured: mesh of 3130 triangles (1013 of them dry at low water), grid of 4656 active cells
// (620 dry); largest speed 0.18 m/s on the mesh, 0.13 m/s on the grid; stored 6.7063e7 m^3 on
// both (relative difference 7e-7); level rms over the second tide 0.07 mm (mouth), 0.3 mm
// (middle), 0.7 mm (head). Both runs take about 70 s together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geospatial/mesh_families.h"
#include "hotstart/hot_files.h"
#include "support/ascii_steps.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using meshgen::Mesh;

namespace {

constexpr double kLx = 4000.0, kLy = 3000.0;
constexpr double kIslandX0 = 2600.0, kIslandX1 = 3200.0, kIslandY0 = 1000.0, kIslandY1 = 1600.0;
constexpr double kCell = 50.0;                      // the twin's cells
constexpr double kRiverX0 = 1900.0, kRiverX1 = 2100.0;  // the river's mouth at the head
constexpr double kHours = 25.0, kTide = 12.4206012;     // hours

std::string figure(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// Depth below datum (m, positive down) at (x, y).
double bay_depth(double x, double y) {
  const double slope = 10.0 - 10.6 * y / kLy;
  const double reach = std::clamp((y - 1500.0) / 1500.0, 0.0, 1.0);
  const double channel = 3.0 * std::exp(-((x - 2000.0) / 250.0) * ((x - 2000.0) / 250.0)) * reach;
  return slope + channel;
}

bool in_island(double x, double y) { return x > kIslandX0 && x < kIslandX1 && y > kIslandY0 && y < kIslandY1; }

// Node step at y: 200 m at the sea, 50 m at the head, growing geometrically in between.
double step_at(double y) { return 50.0 * std::pow(4.0, (kLy - y) / kLy); }

// The bay's mesh: rows of nodes from the head down to the sea, each at the local step in y and
// in x (interior nodes moved by up to 0.15 of a step), the island's sides at 100 m with no other
// node within 0.6 of a step of the island; Delaunay triangles, those inside the island dropped.
// Node string 1: the sea side west to east; 2: the river mouth.
Mesh bay_mesh() {
  using meshgen::detail::Pt;
  // Rows where the count of local steps from the head, F(y) = 60 (1 - 4^-v) / ln 4 with
  // v = (ly - y) / ly, is a whole multiple of F(0) / rows.
  const double ln4 = std::log(4.0), total = 60.0 * 0.75 / ln4;
  const int nrows = static_cast<int>(std::lround(total));
  std::vector<double> ys;
  for (int k = 0; k <= nrows; ++k) {
    const double v = -std::log(1.0 - k * total / nrows * ln4 / 60.0) / ln4;
    ys.push_back(k == nrows ? 0.0 : kLy * (1.0 - v));
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Pt> p;
  auto near_island = [](double x, double y, double s) {
    return x > kIslandX0 - 0.6 * s && x < kIslandX1 + 0.6 * s && y > kIslandY0 - 0.6 * s && y < kIslandY1 + 0.6 * s;
  };
  for (size_t j = 0; j < ys.size(); ++j) {
    const double y = ys[j], s = step_at(y);
    const bool yin = j > 0 && j + 1 < ys.size();
    const int nx = meshgen::detail::steps(kLx, s);
    for (int i = 0; i <= nx; ++i) {
      const bool xin = i > 0 && i < nx;
      const double px = i == nx ? kLx : i * kLx / nx + (xin && yin ? 0.15 * s * u(rng) : 0.0);
      const double py = yin ? y + (xin ? 0.15 * s * u(rng) : 0.0) : y;
      if (near_island(px, py, s)) continue;
      p.push_back({px, py});
    }
  }
  for (double t = 0.0; t < 600.0; t += 100.0) {
    p.push_back({kIslandX0 + t, kIslandY0});
    p.push_back({kIslandX1, kIslandY0 + t});
    p.push_back({kIslandX1 - t, kIslandY1});
    p.push_back({kIslandX0, kIslandY1 - t});
  }
  Mesh m;
  for (const Pt& q : p) m.nodes.push_back({q.x, q.y, bay_depth(q.x, q.y)});
  for (const auto& t : meshgen::detail::delaunay(p, kLx, kLy)) {
    double cx = 0.0, cy = 0.0;
    for (int v : t) cx += p[static_cast<size_t>(v)].x / 3.0, cy += p[static_cast<size_t>(v)].y / 3.0;
    if (in_island(cx, cy)) continue;
    m.elems.push_back({t[0] + 1, t[1] + 1, t[2] + 1});
  }
  std::vector<std::pair<double, int>> sea, river;
  for (size_t k = 0; k < p.size(); ++k) {
    if (p[k].y == 0.0) sea.push_back({p[k].x, static_cast<int>(k) + 1});
    if (p[k].y == kLy && p[k].x >= kRiverX0 && p[k].x <= kRiverX1) river.push_back({p[k].x, static_cast<int>(k) + 1});
  }
  std::sort(sea.begin(), sea.end());
  std::sort(river.begin(), river.end());
  for (const auto* s : {&sea, &river}) {
    std::vector<int> ids;
    for (const auto& [x, id] : *s) ids.push_back(id);
    m.strings.push_back(ids);
  }
  return m;
}

// Observation points: near the mouth, the middle of the bay, the channel near the head.
const double kPoints[3][2] = {{2025.0, 275.0}, {1475.0, 1525.0}, {2025.0, 2775.0}};

bool in_triangle(const Mesh& m, size_t e, double x, double y) {
  const std::vector<int>& c = m.elems[e];
  for (size_t k = 0; k < 3; ++k) {
    const meshgen::Node& a = m.nodes[static_cast<size_t>(c[k] - 1)];
    const meshgen::Node& b = m.nodes[static_cast<size_t>(c[(k + 1) % 3] - 1)];
    if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0.0) return false;
  }
  return true;
}

std::string common_cards(const std::string& grid, const std::string& strings, const std::vector<int>& obs) {
  std::string c = "GRID_FILE \"" + grid +
                  "\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS 1\nHYDRO_TIMESTEP 60 sec\n"
                  "SIMULATION_DURATION 25 hrs\nRAMP_DURATION 3 hrs\nMANNINGS_N_CONSTANT 0.025\n"
                  "WATER_VOLUME_BALANCE ON\nTIME_LIST_1 1 0 25 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
                  "TIME_SERIES_INCREMENT 300\nELEV_OBS_CELLS_BEGIN\n";
  const char* names[3] = {"mouth", "middle", "head"};
  for (size_t k = 0; k < obs.size(); ++k) c += "  " + std::to_string(obs[k]) + " " + names[k] + "\n";
  return c + "ELEV_OBS_CELLS_END\n"
             "BOUNDARY_BEGIN\n  NAME \"Sea\"\n  " + strings + " 1\n  HARMONIC_BEGIN\n    HARMONIC 28.9841042 1.0 0.0\n"
             "  HARMONIC_END\nBOUNDARY_END\n"
             "BOUNDARY_BEGIN\n  NAME \"River\"\n  " + strings + " 2\n  FLUX_BEGIN\n    FLUX_VALUE 30.0 m^3/s\n"
             "  FLUX_END\nBOUNDARY_END\nEND_PARAMETERS\n";
}

// What a run gives: the largest speed in the fields, the water stored at the end, the level
// series of the observation cells, the range of the number of wet cells over the fields.
struct BayRun {
  int status = -1;
  std::string out;
  double speed = 0.0;
  double stored = 0.0;  // m^3 at the end
  std::vector<std::vector<std::pair<double, double>>> levels;
  size_t wet_lo = 0, wet_hi = 0, fields = 0;
};

std::vector<std::vector<std::pair<double, double>>> obs_levels(const fs::path& file) {
  std::vector<std::vector<std::pair<double, double>>> s(3);
  for (const std::string& l : tqrtest::read_lines(file)) {
    if (l.empty() || l[0] == '%') continue;
    std::istringstream in(l);
    double t = 0.0, v[3];
    if (in >> t >> v[0] >> v[1] >> v[2])
      for (size_t k = 0; k < 3; ++k) s[k].push_back({t, v[k]});
  }
  return s;
}

// One field per output time: the level (-999 where dry) and the speed of every cell.
struct Fields {
  std::vector<double> times;
  std::vector<std::vector<double>> eta, speed;
};

// The cells' fields of a mesh run: its ASCII dataset files hold one value per element (its
// model-data file holds the node means).
Fields mesh_fields(const fs::path& dir) {
  Fields f;
  for (const auto& [t, v] : tqrtest::ascii_steps(dir / "ASCII_Solutions" / "case_eta.dat")) f.times.push_back(t), f.eta.push_back(v);
  for (const auto& [t, v] : tqrtest::ascii_steps(dir / "ASCII_Solutions" / "case_vel.dat", 2)) {
    std::vector<double> s(v.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = std::hypot(v[2 * i], v[2 * i + 1]);
    f.speed.push_back(s);
  }
  return f;
}

// The cells' fields of a Cartesian run: its model-data file holds every cell of the full grid.
Fields grid_fields(const fs::path& dir, size_t n) {
  Fields f;
  const hottest::FileData d = hottest::read_all(dir / "case_sol.h5");
  for (const auto& [path, s] : d) {
    const bool mag = path.find("Current_Magnitude") != std::string::npos;
    const bool eta = path.find("Water_Elevation") != std::string::npos;
    if (!mag && !eta) continue;
    EXPECT_EQ(s.values.size(), s.times.size() * n) << path;
    if (s.values.size() != s.times.size() * n) continue;
    for (size_t t = 0; t < s.times.size(); ++t) {
      std::vector<double> v(s.values.begin() + static_cast<long>(t * n), s.values.begin() + static_cast<long>((t + 1) * n));
      (mag ? f.speed : f.eta).push_back(v);
      if (eta) f.times.push_back(s.times[t]);
    }
  }
  return f;
}

// Fills the figures of a run from its fields, given each cell's bed (m, up) and area (0 for an
// inactive cell).
void measure(const Fields& f, const std::vector<double>& bed, const std::vector<double>& area, BayRun& r) {
  const size_t n = bed.size();
  r.fields = f.eta.size();
  EXPECT_EQ(f.speed.size(), f.eta.size());
  if (f.eta.empty()) return;
  EXPECT_NEAR(f.times.back(), kHours, 1e-6);
  r.wet_lo = n, r.wet_hi = 0;
  for (const std::vector<double>& e : f.eta) {
    EXPECT_EQ(e.size(), n);
    if (e.size() != n) return;
    size_t wet = 0;
    for (size_t i = 0; i < n; ++i) wet += area[i] > 0.0 && e[i] > -998.0;
    r.wet_lo = std::min(r.wet_lo, wet), r.wet_hi = std::max(r.wet_hi, wet);
  }
  for (const std::vector<double>& s : f.speed)
    for (size_t i = 0; i < s.size() && i < n; ++i)
      if (area[i] > 0.0) r.speed = std::max(r.speed, s[i]);
  r.stored = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double e = f.eta.back()[i];
    if (e > -998.0) r.stored += std::max(e - bed[i], 0.0) * area[i];
  }
}

BayRun run_in(const tqrtest::TempDir& dir, const std::string& sub, const std::string& cards) {
  dir.write(sub + "/case.tqcards", cards);
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  const auto res = tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
  BayRun r;
  r.status = res.status;
  r.out = res.out;
  return r;
}

BayRun run_mesh(const tqrtest::TempDir& dir, const Mesh& m) {
  dir.write("mesh/bay.2dm", meshgen::to_2dm(m));
  std::vector<int> obs;
  for (const auto& pt : kPoints) {
    int found = 0;
    for (size_t e = 0; e < m.elems.size() && found == 0; ++e)
      if (in_triangle(m, e, pt[0], pt[1])) found = static_cast<int>(e) + 1;
    EXPECT_GT(found, 0);
    obs.push_back(found);
  }
  BayRun r = run_in(dir, "mesh", "OUTPUT_FILE_TYPE BOTH\n" + common_cards("bay.2dm", "NODESTRING \"bay.2dm\"", obs));
  if (r.status != 0) return r;
  std::vector<double> bed, area;
  for (size_t e = 0; e < m.elems.size(); ++e) {
    double b = 0.0;
    for (int k : m.elems[e]) b -= m.nodes[static_cast<size_t>(k - 1)].depth;
    bed.push_back(b / static_cast<double>(m.elems[e].size()));
    area.push_back(m.area(e));
  }
  measure(mesh_fields(dir.path() / "mesh"), bed, area, r);
  r.levels = obs_levels(dir.path() / "mesh" / "case_eta.txt");
  return r;
}

BayRun run_grid(const tqrtest::TempDir& dir) {
  const int nx = static_cast<int>(kLx / kCell), ny = static_cast<int>(kLy / kCell);
  std::vector<float> wx(static_cast<size_t>(nx), static_cast<float>(kCell)), wy(static_cast<size_t>(ny), static_cast<float>(kCell));
  std::vector<float> depths;
  std::vector<double> bed, area;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const double x = (i + 0.5) * kCell, y = (j + 0.5) * kCell;
      if (in_island(x, y)) {
        depths.push_back(-999.0f);
        bed.push_back(0.0);
        area.push_back(0.0);
        continue;
      }
      const float d = static_cast<float>(bay_depth(x, y));
      depths.push_back(d);
      bed.push_back(-static_cast<double>(d));
      area.push_back(kCell * kCell);
    }
  dir.write("grid/bay_grid.cart", tqrtest::cart_grid_text(wx, wy, depths));
  auto id = [&](int i, int j) { return j * nx + i + 1; };  // full-grid id of column i, row j (0-based)
  std::string sea, river;
  int nriver = 0;
  for (int i = 0; i < nx; ++i) sea += " " + std::to_string(id(i, 0));
  for (int i = 0; i < nx; ++i)
    if ((i + 0.5) * kCell > kRiverX0 && (i + 0.5) * kCell < kRiverX1) river += " " + std::to_string(id(i, ny - 1)), ++nriver;
  dir.write("grid/bay.bid", "2\n" + std::to_string(nx) + "\n" + sea + "\n" + std::to_string(nriver) + "\n" + river + "\n");
  std::vector<int> obs;
  for (const auto& pt : kPoints) obs.push_back(id(static_cast<int>(pt[0] / kCell), static_cast<int>(pt[1] / kCell)));
  BayRun r = run_in(dir, "grid", common_cards("bay_grid.cart", "CELLSTRING \"bay.bid\"", obs));
  if (r.status != 0) return r;
  measure(grid_fields(dir.path() / "grid", bed.size()), bed, area, r);
  r.levels = obs_levels(dir.path() / "grid" / "case_eta.txt");
  return r;
}

// Root mean square of the difference of two level series over [t0, t1] h, at the times they share.
double rms_between(const std::vector<std::pair<double, double>>& a, const std::vector<std::pair<double, double>>& b,
                   double t0, double t1, size_t& used, double& lo, double& hi) {
  std::map<long, double> at;
  for (const auto& [t, v] : b) at[std::lround(t * 3600.0)] = v;
  double sum = 0.0;
  used = 0, lo = 1e30, hi = -1e30;
  for (const auto& [t, v] : a) {
    if (t < t0 - 1e-6 || t > t1 + 1e-6) continue;
    const auto it = at.find(std::lround(t * 3600.0));
    if (it == at.end()) continue;
    sum += (v - it->second) * (v - it->second);
    lo = std::min(lo, v), hi = std::max(hi, v);
    ++used;
  }
  return used ? std::sqrt(sum / static_cast<double>(used)) : 1e30;
}

}  // namespace

// The mesh: graded from 50 m at the head to 200 m at the sea, the island an exact hole, the sea
// and river strings where they belong.
TEST(MeshBayTwin, GradedMeshHasTheIslandAsAHole) {
  const Mesh m = bay_mesh();
  double area = 0.0, small = 1e30, large = 0.0;
  for (size_t e = 0; e < m.elems.size(); ++e) {
    double cx, cy, a;
    m.centroid(e, cx, cy, a);
    EXPECT_GT(a, 0.0);
    EXPECT_FALSE(in_island(cx, cy));
    area += a;
    if (cy > 2800.0) small = std::min(small, std::sqrt(a / 0.433));
    if (cy < 200.0) large = std::max(large, std::sqrt(a / 0.433));
  }
  EXPECT_NEAR(area, kLx * kLy - (kIslandX1 - kIslandX0) * (kIslandY1 - kIslandY0), 1e-6 * kLx * kLy);
  EXPECT_GT(m.elems.size(), 1500u);
  EXPECT_LT(m.elems.size(), 5000u);
  EXPECT_GT(small, 25.0);
  EXPECT_LT(small, 60.0);
  EXPECT_GT(large, 150.0);
  EXPECT_LT(large, 300.0);
  EXPECT_GT(meshgen::smallest_angle(m), 15.0);
  ASSERT_EQ(m.strings.size(), 2u);
  EXPECT_GE(m.strings[0].size(), 20u);
  EXPECT_EQ(m.nodes[static_cast<size_t>(m.strings[0].front() - 1)].x, 0.0);
  EXPECT_EQ(m.nodes[static_cast<size_t>(m.strings[0].back() - 1)].x, kLx);
  EXPECT_EQ(m.strings[1].size(), 5u);
  RecordProperty("cells", std::to_string(m.elems.size()));
  RecordProperty("nodes", std::to_string(m.nodes.size()));
  RecordProperty("smallest_angle_deg", figure(meshgen::smallest_angle(m)));
  RecordProperty("head_step_m", figure(small));
  RecordProperty("sea_step_m", figure(large));
}

TEST(MeshBayTwin, TideAndRiverOverFlatsAndAnIslandMatchTheCartesianTwin) {
  tqrtest::TempDir dir;
  const Mesh m = bay_mesh();
  const BayRun a = run_mesh(dir, m);
  ASSERT_EQ(a.status, 0) << a.out;
  const BayRun b = run_grid(dir);
  ASSERT_EQ(b.status, 0) << b.out;
  for (const BayRun* r : {&a, &b}) {
    EXPECT_NE(r->out.find("END OF SIMULATION"), std::string::npos);
    EXPECT_EQ(r->fields, 101u);
    // The flats fall dry at low water and flood at high water.
    EXPECT_LT(r->wet_lo + r->wet_hi / 20, r->wet_hi);
  }
  RecordProperty("mesh_wet_cells", std::to_string(a.wet_lo) + "-" + std::to_string(a.wet_hi));
  RecordProperty("grid_wet_cells", std::to_string(b.wet_lo) + "-" + std::to_string(b.wet_hi));

  // No cell faster than 1.5 m/s in any field (every quarter hour, every cell).
  EXPECT_GT(a.speed, 0.02);
  EXPECT_LT(a.speed, 1.5) << "largest speed on the mesh " << a.speed << " m/s";
  EXPECT_GT(b.speed, 0.02);
  EXPECT_LT(b.speed, 1.5) << "largest speed on the grid " << b.speed << " m/s";
  RecordProperty("mesh_speed_m_s", figure(a.speed));
  RecordProperty("grid_speed_m_s", figure(b.speed));

  // Water stored at 25 h within 1 % of the twin's. Both against the water under the mouth's last
  // level over the bed function (10 m squares; the bay is short against the tide's wavelength,
  // so its level is nearly flat at high water): within 0.5 %.
  ASSERT_FALSE(a.levels[0].empty());
  const double top = a.levels[0].back().second;
  EXPECT_GT(top, 0.5);  // near high water at 25 h
  double expected = 0.0;
  for (double x = 5.0; x < kLx; x += 10.0)
    for (double y = 5.0; y < kLy; y += 10.0)
      if (!in_island(x, y)) expected += std::max(top + bay_depth(x, y), 0.0) * 100.0;
  EXPECT_NEAR(a.stored, expected, 0.005 * expected) << "mesh";
  EXPECT_NEAR(b.stored, expected, 0.005 * expected) << "grid";
  RecordProperty("expected_stored_m3", figure(expected));
  const double stored_diff = (a.stored - b.stored) / b.stored;
  EXPECT_LT(std::fabs(stored_diff), 0.01) << "mesh " << a.stored << " m3, grid " << b.stored << " m3";
  RecordProperty("mesh_stored_m3", figure(a.stored));
  RecordProperty("grid_stored_m3", figure(b.stored));
  RecordProperty("stored_rel_diff", figure(stored_diff));

  // Levels at the three points within 2 cm rms of the twin's over the second tide.
  ASSERT_EQ(a.levels.size(), 3u);
  ASSERT_EQ(b.levels.size(), 3u);
  const char* names[3] = {"mouth", "middle", "head"};
  for (size_t k = 0; k < 3; ++k) {
    size_t used = 0;
    double lo = 0.0, hi = 0.0;
    const double rms = rms_between(a.levels[k], b.levels[k], kTide, 2.0 * kTide, used, lo, hi);
    EXPECT_GE(used, 140u) << names[k];
    // The point stays wet and sees the tide: a range near 2 m.
    EXPECT_GT(lo, -1.5) << names[k];
    EXPECT_GT(hi - lo, 1.6) << names[k];
    EXPECT_LT(hi - lo, 2.6) << names[k];
    EXPECT_GT(rms, 0.0) << names[k];
    EXPECT_LT(rms, 0.02) << names[k] << " rms " << rms << " m";
    RecordProperty(std::string(names[k]) + "_rms_m", figure(rms));
    RecordProperty(std::string(names[k]) + "_range_m", figure(hi - lo));
  }
}
