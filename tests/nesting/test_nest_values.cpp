// Parent windows and nested boundary values: loading and advancing the windows (ASCII and
// model-data parents), interpolation in space and time, gap filling, the large-velocity report,
// offset and ramp in the boundary evaluation, and the stops of the solution readers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../geospatial/geo_test_util.h"
#include "nest_test_util.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "nesting/nesting.h"
#include "support/test_support.h"
#include "utilities/stop.h"

using namespace tqr;
namespace fs = std::filesystem;

namespace {


// An ASCII water-level file of two nodes: one level per time (seconds), node values base + hour.
std::string fort63(const std::vector<double>& seconds, double base) {
  std::string t = "title\nheader\n";
  for (double s : seconds) {
    const double v = base + s / 3600.0;
    t += std::to_string(s) + " 2\n1 " + std::to_string(v) + "\n2 " + std::to_string(v + 0.5) + "\n";
  }
  return t;
}

struct NestValues : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  nesttest::InFolder here{dir.path()};
  void SetUp() override {
    BND_DEFAULT();
    g_time.timehrs = 0.0f;
    g_time.ramp = 1.0f;
    g_flow.iwet = Array1<int>(8, 1);
    // A Cartesian child in the axes of its parents.
    g_geo.gridangle = 0.0f;
    g_geo.ncellpoly = 0;
  }
  template <class F>
  std::string expect_stop(F&& f) {
    return tqrtest::capture_stdout([&] { EXPECT_THROW(f(), StopRequest); });
  }
  // An ADCIRC-like parent of two points reading `file`, window order `order`.
  PARSIM_TYPE& parent(const std::string& file, int order) {
    PARSIM_INIT();
    PARSIM_TYPE& p = g_bnd.parsim(g_bnd.nparsim);
    p.parkind = 2;
    p.parwsefile = file;
    p.parncells = 2;
    p.partscale = 1.0f / 3600.0f;
    p.parreltime = 0.0f;
    p.parwseorder = order;
    p.partimewse = Array1<float>(order + 1, 0.0f);
    p.parwse = Array2<float>(2, order + 1, 0.0f);
    return p;
  }
};

// A nested water-level string of n cells (grid cells 1..n), each taking parent point `src[i]`
// with weight 1 (0: no parent point).
void string_of(NH_TYPE& s, const std::vector<int>& src, int order, int iparsim = 1) {
  const int n = static_cast<int>(src.size());
  s.nbndcells = n;
  s.cells = Array1<int>(n, 0);
  for (int i = 1; i <= n; ++i) s.cells(i) = i;
  s.order = order;
  s.nintp = 4;
  s.intpidx.resize_bounds(0, 4, 1, n, 0);
  s.intpwgt = Array2<float>(4, n, 0.0f);
  for (int i = 1; i <= n; ++i)
    if (src[static_cast<size_t>(i - 1)] > 0) {
      s.intpidx(0, i) = 1;
      s.intpidx(1, i) = src[static_cast<size_t>(i - 1)];
      s.intpwgt(1, i) = 1.0f;
    }
  s.timeswse = Array1<float>(order + 1, 0.0f);
  s.wsewin = Array2<float>(n, order + 1, 0.0f);
  s.wsebnd = Array1<float>(n, 0.0f);
  s.wsebnd0 = Array1<float>(n, 0.0f);
  s.iparsim = iparsim;
}

}  // namespace

TEST_F(NestValues, ParentWindowsLoadAndAdvance) {
  dir.write("a.63", fort63({-3600, 0, 3600, 7200, 10800}, 1.0));
  struct Case {
    int order;
    float t;
    std::vector<float> times;
    int state;
  } cases[] = {
      {1, 0.0f, {0, 1}, 3},           // loads (-1, 0), advances once
      {2, 0.0f, {0, 1, 2}, 4},        // loads (-1, 0, 1), advances once
      {3, 0.0f, {-1, 0, 1, 2}, 4},    // the third time is ahead: no advance
      {1, 1.5f, {1, 2}, 4},           // a later start advances level by level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("order " + std::to_string(c.order) + " at " + std::to_string(c.t));
    BND_DEFAULT();
    PARSIM_TYPE& p = parent("a.63", c.order);
    g_time.timehrs = c.t;
    PAR_WSE_EVAL(p);
    EXPECT_EQ(p.wsewinstate, c.state);
    for (int k = 1; k <= c.order + 1; ++k) {
      EXPECT_NEAR(p.partimewse(k), c.times[static_cast<size_t>(k - 1)], 1e-5f);
      EXPECT_NEAR(p.parwse(1, k), 1.0f + c.times[static_cast<size_t>(k - 1)], 1e-5f);
      EXPECT_NEAR(p.parwse(2, k), 1.5f + c.times[static_cast<size_t>(k - 1)], 1e-5f);
    }
    // A second call at the same time reads nothing.
    PAR_WSE_EVAL(p);
    EXPECT_EQ(p.wsewinstate, c.state);
  }

  // Two ASCII parents read their own files, alternately.
  BND_DEFAULT();
  dir.write("b.63", fort63({0, 3600, 7200, 10800}, 10.0));
  parent("a.63", 1);
  parent("b.63", 1);
  for (float t : {0.0f, 1.0f, 2.0f}) {
    g_time.timehrs = t;
    PAR_WSE_EVAL(g_bnd.parsim(1));
    PAR_WSE_EVAL(g_bnd.parsim(2));
    EXPECT_NEAR(g_bnd.parsim(1).parwse(1, 1), 1.0f + t, 1e-5f);
    EXPECT_NEAR(g_bnd.parsim(2).parwse(1, 1), 10.0f + t, 1e-5f);
  }
  // The parent run ends before this one.
  g_time.timehrs = 4.0f;
  std::string out = expect_stop([] { PAR_WSE_EVAL(g_bnd.parsim(1)); });
  EXPECT_NE(out.find("a.63"), std::string::npos) << out;
}

TEST_F(NestValues, SolutionFileStops) {
  geotest::make_grid_file((dir.path() / "g.h5").string(), geotest::GridContents{});
  dir.write("cut.63", "title\n");
  struct Case {
    std::string file, path;
    std::vector<std::string> lines;
  } cases[] = {
      {"sol.H5", "x", {"Format not understood for file:", "sol.H5"}},
      {"sol.dat", "x", {"Format not understood for file:", "sol.dat"}},
      {"gone.63", "", {"Cannot open parent file: gone.63"}},
      {"cut.63", "", {"cut.63"}},
      {"gone.h5", "x", {"Cannot open parent file: gone.h5"}},
      {"g.h5", "Nope/Water", {"Cannot open dataset path: Nope/Water"}},
      // The grid's depth dataset holds one time: a window of two levels runs out.
      {"g.h5", "Grid/Datasets/Depth", {"Not enough times in the solution file to continue."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    BND_DEFAULT();
    PARSIM_TYPE& p = parent(c.file, 1);
    p.parwsepath = c.path;
    p.parncells = 6;
    p.parwse = Array2<float>(6, 2, 0.0f);
    const std::string out = expect_stop([&] { PAR_WSE_EVAL(p); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.lines)) << out;
  }
  // One level of the depth dataset reads; the dataset-not-found stop names all three.
  float time = -1.0f;
  Array1<float> v;
  int ierr = -5;
  READPARSCALSTEPH5("g.h5", "Grid/Datasets/Depth", 6, 1, time, v, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(v(3), 3.0f);
  const std::string out = expect_stop([] { ERROR_INVALID_DATASET("s.h5", "Sim/Water_Elevation", "Water Elevation"); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"Dataset not found: Water Elevation", "   File: s.h5", "   Path: Sim/Water_Elevation"}))
      << out;
}

TEST_F(NestValues, LevelsInSpaceAndTime) {
  // Parent window of order 3 at times 0..3 h; point 1 holds t^3, point 2 holds no data at the
  // first level.
  PARSIM_TYPE& p = parent("unused.63", 3);
  for (int k = 1; k <= 4; ++k) {
    const float t = static_cast<float>(k - 1);
    p.partimewse(k) = t;
    p.parwse(1, k) = t * t * t;
    p.parwse(2, k) = k == 1 ? -999.0f : 5.0f;
  }
  NESTWSE_INIT();
  NH_TYPE& s = g_bnd.nh_str(1);
  // Cells: point 1, point 2, none (wet), point 2.
  string_of(s, {1, 2, 0, 2}, 3);
  struct Case {
    float t;
    float want[4];
  } cases[] = {
      // The oldest time takes level 1 unchanged (no data stays, then the wet cells are filled).
      {0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
      // Between levels: quadratic through (0, 0), (1, 1), (2, 8), not the cubic's 3.375; the level
      // without data is left out of the sum.
      {1.5f, {3.75f, 5.0f, 5.0f, 5.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    g_time.timehrs = c.t;
    NEST_WSE_EVAL(p, s);
    EXPECT_TRUE(s.wseloaded);
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(s.wsebnd(i), c.want[i - 1], 1e-4f) << "cell " << i;
  }
  // A dry cell without data keeps -999.
  g_flow.iwet(3) = 0;
  NEST_WSE_EVAL(p, s);
  EXPECT_EQ(s.wsebnd(3), -999.0f);
}

TEST_F(NestValues, GapFilling) {
  struct Case {
    const char* name;
    std::vector<float> values;
    std::vector<int> flags;
    std::vector<float> want;
    int reported;
  } cases[] = {
      {"linear between anchors", {-999, 1, -999, -999, 4, -999}, {1, 0, 1, 1, 0, 1}, {1, 1, 2, 3, 4, 4}, 0},
      {"anchors at or below -99 do not count", {-999, 1, -999, -999}, {1, 0, 0, 1}, {1, 1, -999, 1}, 0},
      {"nothing to fill from", {-999, -999}, {1, 1}, {-999, -999}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir.path() / "interp_warning.txt");
    const int n = static_cast<int>(c.values.size());
    Array1<float> v(n, 0.0f);
    Array1<int> f(n, 0);
    for (int i = 1; i <= n; ++i) v(i) = c.values[static_cast<size_t>(i - 1)], f(i) = c.flags[static_cast<size_t>(i - 1)];
    const std::string out = tqrtest::capture_stdout([&] { INTERP_GAP(n, f, v); });
    for (int i = 1; i <= n; ++i) EXPECT_FLOAT_EQ(v(i), c.want[static_cast<size_t>(i - 1)]) << i;
    if (c.reported == 0) {
      EXPECT_FALSE(fs::exists(dir.path() / "interp_warning.txt"));
      continue;
    }
    const auto lines = tqrtest::read_lines(dir.path() / "interp_warning.txt");
    ASSERT_EQ(static_cast<int>(lines.size()), c.reported);
    EXPECT_NE(lines[1].find("Could not fill-in gap for Boundary String Cell: 2"), std::string::npos);
    EXPECT_NE(out.find("Gap Interpolation issue. Cell IDs written to file: \"interp_warning.txt\""), std::string::npos);
    // A file left from before is appended to, without a warning.
    const std::string again = tqrtest::capture_stdout([&] { INTERP_GAP(n, f, v); });
    EXPECT_EQ(tqrtest::read_lines(dir.path() / "interp_warning.txt").size(), 2u * c.reported);
    EXPECT_EQ(again.find("Gap Interpolation issue"), std::string::npos);
  }
}

TEST_F(NestValues, LargeForcingVelocities) {
  PARSIM_TYPE& p = parent("unused.64", 1);
  p.needvel = true;
  p.parvelorder = 1;
  p.partimevel = Array1<float>(2, 0.0f);
  p.paru = Array2<float>(2, 2, 0.0f);
  p.parv = Array2<float>(2, 2, 0.0f);
  p.partimevel(1) = 0.0f, p.partimevel(2) = 1.0f;
  for (int k = 1; k <= 2; ++k) p.paru(1, k) = 3.0f, p.parv(2, k) = -3.01f;
  NESTWSEVEL_INIT();
  NHV_TYPE& s = g_bnd.nhv_str(1);
  s.nbndcells = 2;
  s.cells = Array1<int>(2, 1);
  s.velorder = 1;
  s.nintp = 4;
  s.intpidx.resize_bounds(0, 4, 1, 2, 0);
  s.intpwgt = Array2<float>(4, 2, 0.0f);
  for (int i = 1; i <= 2; ++i) s.intpidx(0, i) = 1, s.intpidx(1, i) = i, s.intpwgt(1, i) = 1.0f;
  s.timesvel = Array1<float>(2, 0.0f);
  s.uwin = s.vwin = Array2<float>(2, 2, 0.0f);
  s.ubnd = s.vbnd = Array1<float>(2, 0.0f);
  struct Case {
    float t;
    const char* first;
  } cases[] = {{0.0f, "Large forcing velocities\n"}, {0.5f, "Large forcing velocities found"}};
  for (const Case& c : cases) {
    g_time.timehrs = c.t;
    const std::string out = tqrtest::capture_stdout([&] { NEST_VEL_EVAL(p, s); });
    size_t n = 0;
    for (size_t pos = 0; (pos = out.find("WARNING: Large forcing velocities", pos)) != std::string::npos; ++pos) ++n;
    EXPECT_EQ(n, 2u) << out;  // cell 2 only, twice
    EXPECT_NE(out.find(c.first), std::string::npos) << out;
    EXPECT_NE(out.find("   Cell: 2"), std::string::npos);
    EXPECT_EQ(out.find("   Cell: 1"), std::string::npos);
    EXPECT_NEAR(s.ubnd(1), 3.0f, 1e-6f);
    EXPECT_NEAR(s.vbnd(2), -3.01f, 1e-6f);
  }
}

// A parent's currents come in its own axes: a grid of this model's turned by its angle, a mesh or
// an external model in the world's. The child takes them in its axes: a Cartesian grid's turned
// by its angle, a mesh's the world's. A current of 1 m/s along the parent's x axis, the angles as
// the grid readers keep them (330 for a grid turned 30 degrees clockwise).
TEST_F(NestValues, ParentCurrentsComeInTheChildAxes) {
  const float c30 = std::cos(30.0f * 0.017453292f), s30 = 0.5f;
  const struct {
    const char* name;
    int kind;
    bool mesh_parent;
    float parent_angle, child_angle;
    bool mesh_child;
    float u, v;
  } cases[] = {
      {"turned grid parent, grid child", 1, false, 330.0f, 0.0f, false, c30, -s30},
      {"parent and child turned alike", 1, false, 330.0f, 330.0f, false, 1.0f, 0.0f},
      {"turned grid parent, mesh child", 1, false, 330.0f, 20.0f, true, c30, -s30},
      {"mesh parent, turned grid child", 1, true, 330.0f, 330.0f, false, c30, s30},
      {"external parent, mesh child", 2, false, 0.0f, 330.0f, true, 1.0f, 0.0f},
      {"external parent, turned grid child", 2, false, 0.0f, 330.0f, false, c30, s30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BND_DEFAULT();
    g_geo.gridangle = c.child_angle;
    g_geo.ncellpoly = c.mesh_child ? 3 : 0;
    PARSIM_TYPE& p = parent("unused.64", 1);
    p.parkind = c.kind;
    p.parmesh = c.mesh_parent;
    p.parangle = c.parent_angle;
    p.needvel = true;
    p.parvelorder = 1;
    p.partimevel = Array1<float>(2, 0.0f);
    p.partimevel(2) = 1.0f;
    p.paru = Array2<float>(1, 2, 1.0f);
    p.parv = Array2<float>(1, 2, 0.0f);
    NESTWSEVEL_INIT();
    NHV_TYPE& s = g_bnd.nhv_str(1);
    s.nbndcells = 1;
    s.cells = Array1<int>(1, 1);
    s.velorder = 1;
    s.nintp = 4;
    s.intpidx.resize_bounds(0, 4, 1, 1, 0);
    s.intpwgt = Array2<float>(4, 1, 0.0f);
    s.intpidx(0, 1) = 1, s.intpidx(1, 1) = 1, s.intpwgt(1, 1) = 1.0f;
    s.timesvel = Array1<float>(2, 0.0f);
    s.uwin = s.vwin = Array2<float>(1, 2, 0.0f);
    s.ubnd = s.vbnd = Array1<float>(1, 0.0f);
    g_time.timehrs = 0.5f;
    NEST_VEL_EVAL(p, s);
    EXPECT_NEAR(s.ubnd(1), c.u, 1e-5f);
    EXPECT_NEAR(s.vbnd(1), c.v, 1e-5f);
  }
  g_geo.gridangle = 0.0f;
  g_geo.ncellpoly = 0;
}

TEST_F(NestValues, OffsetAndRampInTheEvaluation) {
  dir.write("a.63", fort63({0, 3600, 7200, 10800}, 1.0));
  parent("a.63", 1);
  NESTWSE_INIT();
  NESTWSE_INIT();
  for (int k = 1; k <= 2; ++k) {
    NH_TYPE& s = g_bnd.nh_str(k);
    string_of(s, {1, 2}, 1);
    s.wseoffset = 0.25f;
    s.wsebnd0(1) = s.wsebnd0(2) = -1.0f;
  }
  struct Case {
    float t, ramp;
    int state;
  } cases[] = {{0.5f, 0.0f, 2}, {1.0f, 0.5f, 3}, {2.5f, 1.0f, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    g_time.timehrs = c.t;
    g_time.ramp = c.ramp;
    BND_EVAL();
    // One window for both strings, advanced before either is evaluated.
    EXPECT_EQ(g_bnd.parsim(1).wsewinstate, c.state);
    for (int k = 1; k <= 2; ++k) {
      const NH_TYPE& s = g_bnd.nh_str(k);
      EXPECT_NEAR(s.wsebnd(1), c.ramp * (1.0f + c.t + 0.25f) + (1.0f - c.ramp) * -1.0f, 1e-5f);
      EXPECT_NEAR(s.wsebnd(2), c.ramp * (1.5f + c.t + 0.25f) + (1.0f - c.ramp) * -1.0f, 1e-5f);
    }
  }
}
