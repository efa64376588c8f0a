// A mesh child nested in a parent run: the standing tide of the nesting runs (a 50 km channel,
// 2 km wide and 10 m deep, closed at its east end, a 12-hour tide of 0.1 m at its west side) and a
// child that is the parent's middle 20 km meshed with irregular triangles, forced at its west end
// by the parent's stored levels and at its east end by its levels and currents. The child's
// elements are compared with the parent's cells along the channel, the parent's levels taken
// linearly between the two cell centres on either side of an element's centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../boundaries/obs_series.h"
#include "../geospatial/geo_test_util.h"
#include "../geospatial/tel_test_util.h"
#include "geospatial/mesh_gen.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using bndtest::read_obs;
using bndtest::Series;

// A parent's cells (or elements) observed along the channel, by distance from its west side.
struct Observed {
  int id;
  double s;
};

std::string parent_cards(const std::string& grid, float angle, const std::vector<Observed>& obs,
                         const std::string& west) {
  std::string cells;
  for (const Observed& o : obs) cells += "  " + std::to_string(o.id) + " p" + std::to_string(o.id) + "\n";
  return grid + "TQR_VERSION 4.0\nGRID_ANGLE " + std::to_string(angle) + "\n" + tqrtest::run_cards("37") +
         "STARTING_DATE_TIME 2008-05-02 00:00:00\n"
         "RAMP_DURATION 24 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\n"
         "TIME_LIST_1 1 0 37 0.25 hrs\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
         "GLOBAL_WATER_LEVEL_OUTPUT \"parent_wse.h5\"\nGLOBAL_VELOCITY_OUTPUT \"parent_vel.h5\"\n"
         "TIME_SERIES_INCREMENT 600\nELEV_OBS_CELLS_BEGIN\n" + cells + "ELEV_OBS_CELLS_END\n"
         "BOUNDARY_BEGIN\n  " + west + "\n  HARMONIC_BEGIN\n    HARMONIC 30 0.1 0\n"
         "  HARMONIC_END\nBOUNDARY_END\nEND_PARAMETERS\n";
}

// The parent on a Cartesian grid of 100 x 4 cells of 500 m in a model-data file, its second row
// from 15 km to 35 km observed.
std::vector<Observed> write_cartesian_parent(const tqrtest::TempDir& dir, float angle) {
  geotest::GridContents g;
  g.coordsi.clear();
  g.coordsj.clear();
  for (int i = 1; i <= 100; ++i) g.coordsi.push_back(500.0f * i);
  for (int j = 1; j <= 4; ++j) g.coordsj.push_back(500.0f * j);
  g.types.assign(400, 1);
  g.depths.assign(400, 10.0f);
  geotest::make_grid_file((dir.path() / "parent_grid.h5").string(), g);
  dir.write("parent.bid", "1\n4\n1 101 201 301\n");
  std::vector<Observed> obs;
  for (int c = 131; c <= 170; ++c) obs.push_back({c, 15250.0 + 500.0 * (c - 131)});
  dir.write("parent.tqcards",
            parent_cards("GRID_FILE \"parent_grid.h5\"\nBATHYMETRY_DATASET \"parent_grid.h5\" \"Grid/Datasets/Depth\"\n"
                         "GRID_CELL_TYPES \"Grid/PROPERTIES/CellTypes\"\n",
                         angle, obs, "CELLSTRING \"parent.bid\" 1"));
  return obs;
}

// The parent on a telescoping grid: the same cells, those from 20 km to 25 km split in four.
std::vector<Observed> write_telescoping_parent(const tqrtest::TempDir& dir) {
  const std::vector<teltest::TelRec> recs = teltest::refined_recs(
      100, 4, 500.0f, 10.0f, [](int ci, int) { return ci >= 40 && ci < 50; }, teltest::by_rows);
  dir.write("parent.tel", teltest::tel_text(recs));
  std::string west;
  int nw = 0;
  std::vector<Observed> obs;
  for (size_t k = 0; k < recs.size(); ++k) {
    const int id = static_cast<int>(k + 1);
    if (recs[k].x < 500.0f) west += " " + std::to_string(id), ++nw;
    const bool row = recs[k].dx > 400.0f ? recs[k].y == 750.0f : recs[k].y == 625.0f;
    if (row && recs[k].x > 15000.0f && recs[k].x < 35000.0f) obs.push_back({id, recs[k].x});
  }
  dir.write("parent.bid", "1\n" + std::to_string(nw) + "\n" + west + "\n");
  dir.write("parent.tqcards", parent_cards("TELESCOPING_FILE \"parent.tel\"\n", 0.0f, obs, "CELLSTRING \"parent.bid\" 1"));
  return obs;
}

// The parent on a mesh of the same channel: 500 m blocks, each cut in two right triangles; the
// elements centred in the second block row from 15 km to 35 km observed.
std::vector<Observed> write_mesh_parent(const tqrtest::TempDir& dir) {
  meshgen::Mesh m = meshgen::rectangle(50000.0, 2000.0, 100, 4, meshgen::Cut::kTriangles, [](double, double) { return 10.0; });
  m.strings.push_back(meshgen::west_side(100, 4));
  dir.write("parent.2dm", meshgen::to_2dm(m));
  std::vector<Observed> obs;
  for (size_t e = 0; e < m.elems.size(); ++e) {
    double cx, cy, a;
    m.centroid(e, cx, cy, a);
    if (cy > 500.0 && cy < 1000.0 && cx > 15000.0 && cx < 35000.0) obs.push_back({static_cast<int>(e + 1), cx});
  }
  std::sort(obs.begin(), obs.end(), [](const Observed& a, const Observed& b) { return a.s < b.s; });
  dir.write("parent.tqcards", parent_cards("GRID_FILE \"parent.2dm\"\n", 0.0f, obs, "NODESTRING \"parent.2dm\" 1"));
  return obs;
}

// The child mesh in the channel's own frame (x along it from the parent's west side).
meshgen::Mesh child_mesh() {
  meshgen::Mesh m = meshgen::irregular(15000.0, 0.0, 20000.0, 2000.0, 40, 4, 0.3, 7u, [](double, double) { return 10.0; });
  std::vector<int> west, east;
  for (int j = 0; j <= 4; ++j) {
    west.push_back(j * 41 + 1);
    east.push_back(j * 41 + 41);
  }
  m.strings = {west, east};
  return m;
}

struct Element {
  int id;
  double s;  // centre along the channel
};

// The elements whose centres lie nearest the channel's middle line at the given distances along
// it.
std::vector<Element> observed(const meshgen::Mesh& m, const std::vector<double>& at) {
  std::vector<Element> out;
  for (double s : at) {
    Element best{0, 0.0};
    double d = 1e30;
    for (size_t e = 0; e < m.elems.size(); ++e) {
      double cx, cy, a;
      m.centroid(e, cx, cy, a);
      const double dd = std::hypot(cx - s, cy - 1000.0);
      if (dd < d) d = dd, best = {static_cast<int>(e + 1), cx};
    }
    out.push_back(best);
  }
  return out;
}

// The child: the mesh turned and placed as the parent's grid is (a GRID_ANGLE of a card file of
// this version turns the grid clockwise), its elements `obs` observed.
void write_child(const tqrtest::TempDir& dir, float angle, meshgen::Mesh m, const std::vector<Element>& obs) {
  const double a = (360.0 - angle) * M_PI / 180.0;
  for (meshgen::Node& n : m.nodes) {
    const double x = n.x, y = n.y;
    n.x = x * std::cos(a) - y * std::sin(a);
    n.y = x * std::sin(a) + y * std::cos(a);
  }
  dir.write("child.2dm", meshgen::to_2dm(m));
  std::string cells;
  for (const Element& e : obs) cells += "  " + std::to_string(e.id) + " e" + std::to_string(e.id) + "\n";
  dir.write("child.tqcards",
            "GRID_FILE \"child.2dm\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 36 hrs\n"
            "STARTING_DATE_TIME 2008-05-02 00:00:00\n"
            "RAMP_DURATION 0.01 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\n"
            "TIME_SERIES_INCREMENT 600\nELEV_OBS_CELLS_BEGIN\n" + cells + "ELEV_OBS_CELLS_END\n"
            "BOUNDARY_BEGIN\n  NODESTRING \"child.2dm\" 1\n  WSE_BEGIN\n    WSE_NEST\n  WSE_END\n"
            "  PARENT_BEGIN\n    CONTROL_FILE \"parent.tqcards\"\n  PARENT_END\nBOUNDARY_END\n"
            "BOUNDARY_BEGIN\n  NODESTRING \"child.2dm\" 2\n  WSE_BEGIN\n    WSE_NEST\n  WSE_END\n"
            "  VEL_BEGIN\n    VEL_NEST\n    VEL_OUTPUT ON\n  VEL_END\n"
            "  PARENT_BEGIN\n    CONTROL_FILE \"parent.tqcards\"\n  PARENT_END\nBOUNDARY_END\nEND_PARAMETERS\n");
}

// The parent's value at distance s along the channel at sample i, linear between the two
// observed cells on either side.
double parent_at(const Series& p, const std::vector<Observed>& obs, double s, size_t i) {
  size_t k = 0;
  while (k + 2 < obs.size() && obs[k + 1].s < s) ++k;
  const double w = (s - obs[k].s) / (obs[k + 1].s - obs[k].s);
  return (1.0 - w) * p.v[k][i] + w * p.v[k + 1][i];
}

// The observed column nearest distance s.
size_t nearest(const std::vector<Observed>& obs, double s) {
  size_t best = 0;
  for (size_t k = 1; k < obs.size(); ++k)
    if (std::fabs(obs[k].s - s) < std::fabs(obs[best].s - s)) best = k;
  return best;
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

}  // namespace

// Parents on an aligned and a turned Cartesian grid, a telescoping grid and a mesh: the child's
// levels follow the parent's within 1 mm over the last 12 hours, where the tide ranges over 0.2
// to 0.4 m, and its currents follow the parent's in strength and direction.
TEST(NestMeshRuns, MeshChildFollowsItsParent) {
  const struct {
    const char* name;
    int kind;  // 0 Cartesian, 1 telescoping, 2 mesh
    float angle;
  } cases[] = {{"Cartesian", 0, 0.0f}, {"turned Cartesian", 0, 30.0f}, {"telescoping", 1, 0.0f}, {"mesh", 2, 0.0f}};
  for (const auto& pc : cases) {
    const float angle = pc.angle;
    SCOPED_TRACE(std::string(pc.name) + " parent");
    tqrtest::TempDir dir;
    const std::vector<Observed> pobs = pc.kind == 0   ? write_cartesian_parent(dir, angle)
                                       : pc.kind == 1 ? write_telescoping_parent(dir)
                                                      : write_mesh_parent(dir);
    const auto rp = tqrtest::run_tqr2d(dir.str(), {"parent.tqcards", "--non-interactive"});
    ASSERT_EQ(rp.status, 0) << tail(rp.out);
    const meshgen::Mesh m = child_mesh();
    const std::vector<Element> obs = observed(m, {17000.0, 20000.0, 25000.0, 30000.0, 34700.0});
    write_child(dir, angle, m, obs);
    const auto rc = tqrtest::run_tqr2d(dir.str(), {"child.tqcards", "--non-interactive"});
    ASSERT_EQ(rc.status, 0) << tail(rc.out);

    const Series pe = read_obs(dir.path() / "parent_eta.txt"), ce = read_obs(dir.path() / "child_eta.txt");
    ASSERT_EQ(pe.v.size(), pobs.size());
    ASSERT_EQ(ce.v.size(), obs.size());
    double worst = 0.0;
    for (size_t c = 0; c < obs.size(); ++c) {
      double lo = 1e30, hi = -1e30, d = 0.0;
      size_t k = 0;
      for (size_t i = 0; i < ce.t.size(); ++i) {
        if (ce.t[i] < 24.0 - 1e-6) continue;
        while (k < pe.t.size() && pe.t[k] < ce.t[i] - 1e-6) ++k;
        ASSERT_LT(k, pe.t.size());
        ASSERT_NEAR(pe.t[k], ce.t[i], 1e-6);
        const double p = parent_at(pe, pobs, obs[c].s, k);
        lo = std::min(lo, p), hi = std::max(hi, p);
        d = std::max(d, std::fabs(ce.v[c][i] - p));
      }
      EXPECT_GT(hi - lo, 0.2) << "element " << obs[c].id;
      EXPECT_LT(hi - lo, 0.4) << "element " << obs[c].id;
      EXPECT_LT(d, 0.001) << "element " << obs[c].id << " at " << obs[c].s << " m";
      worst = std::max(worst, d);
    }
    std::printf("[ figures  ] %s parent: largest level difference child - parent %.2e m\n", pc.name, worst);

    // Currents in the frame of each grid: the child's x axis is the world's, the parent's turned by
    // its grid angle. The child's elements follow the parent's nearest cells; the element at the
    // east string, where the mesh's open faces take the forced current only on inflow, less
    // closely.
    const Series pu = read_obs(dir.path() / "parent_u.txt"), pv = read_obs(dir.path() / "parent_v.txt");
    const Series cu = read_obs(dir.path() / "child_u.txt"), cv = read_obs(dir.path() / "child_v.txt");
    const double a = (360.0 - angle) * M_PI / 180.0;
    double amp = 0.0, inner = 0.0, east = 0.0;
    for (size_t c = 0; c < obs.size(); ++c) {
      const size_t n = nearest(pobs, obs[c].s);
      size_t k = 0;
      for (size_t i = 0; i < cu.t.size(); ++i) {
        if (cu.t[i] < 24.0 - 1e-6) continue;
        while (k < pu.t.size() && pu.t[k] < cu.t[i] - 1e-6) ++k;
        ASSERT_LT(k, pu.t.size());
        const double ux = pu.v[n][k] * std::cos(a) - pv.v[n][k] * std::sin(a);
        const double uy = pu.v[n][k] * std::sin(a) + pv.v[n][k] * std::cos(a);
        amp = std::max(amp, std::hypot(ux, uy));
        double& d = c + 1 == obs.size() ? east : inner;
        d = std::max(d, std::hypot(cu.v[c][i] - ux, cv.v[c][i] - uy));
      }
    }
    EXPECT_GT(amp, 0.03);
    EXPECT_LT(amp, 0.2);
    EXPECT_LT(inner, 0.05 * amp);
    EXPECT_LT(east, 0.15 * amp);

    // The east string's forced currents (its window levels) run along the channel.
    const auto rows = tqrtest::read_lines(dir.path() / "Nest_bnd_vel2.tsd");
    ASSERT_GT(rows.size(), 100u);
    const size_t ncells = 8;  // the east side's elements
    double across = 0.0, most = 0.0;
    for (size_t r = 2; r < rows.size(); ++r) {
      std::istringstream in(rows[r]);
      double t = 0.0, u = 0.0, v = 0.0;
      in >> t;
      for (size_t c = 0; c < ncells && in >> u >> v; ++c) {
        const double sp = std::hypot(u, v);
        most = std::max(most, sp);
        if (sp > 0.01) across = std::max(across, std::fabs(-u * std::sin(a) + v * std::cos(a)) / sp);
      }
    }
    EXPECT_GT(most, 0.03);
    EXPECT_LT(across, 0.01);
    std::printf("[ figures  ] %s parent: current amplitude %.4f m/s, largest difference %.2e m/s inside, "
                "%.2e m/s at the east string; forced currents across the channel at most %.1e of their speed\n",
                pc.name, amp, inner, east, across);
  }
}
