// The dredging update in process on hand-made rows of cells: the cycle and its triggers, the two
// dredging methods and the bed layers they cut, the placement methods and distributions, and the
// bed helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <utility>

#include "dredge/dredge.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

struct Dredge : testing::Test {
  tqrtest::StopGuard guard;
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    DREDGE_DEFAULT();
    GEO_DEF geo;
    std::swap(g_geo, geo);
    SED_DEF sed;
    std::swap(g_sed, sed);
    TIME_DEF time;
    std::swap(g_time, time);
  }
  // n cells of 100 m^2 with the given depths (positive down).
  static void cells(const std::vector<float>& depth) {
    GEO_DEF& g = g_geo;
    g.ncells = g.ncellsD = static_cast<int>(depth.size());
    g.zb.resize(g.ncells, 0.0f);
    g.dx.resize(g.ncells, 10.0f);
    g.dy.resize(g.ncells, 10.0f);
    for (int c = 1; c <= g.ncells; ++c) g.zb(c) = -depth[static_cast<size_t>(c - 1)];
  }
  static float depth(int c) { return -g_geo.zb(c); }
  // An operation dredging `src` to `dd` at `rate` m^3/s (source cells in dredging order).
  static DREDGE_OPERATIONS_TYPE& add_op(const std::vector<int>& src, float dd, float rate, int method = 1) {
    DREDGE_DEF& d = g_dredge;
    d.dredgeon = true;
    ++d.ndredgeop;
    DREDGE_OPERATION_INCREMENT();
    DREDGE_OPERATIONS_TYPE& op = d.op(d.ndredgeop);
    op.nsrccell = static_cast<int>(src.size());
    op.srccell.resize(op.nsrccell);
    op.dredgedepth.resize(op.nsrccell, dd);
    for (int i = 1; i <= op.nsrccell; ++i) op.srccell(i) = src[static_cast<size_t>(i - 1)];
    op.rate = rate;
    op.startmethod = method;
    return op;
  }
  // A placement area of `pc` with limit depths `lim` and method 1 uniform or 2 specified cell.
  static void add_area(DREDGE_OPERATIONS_TYPE& op, const std::vector<int>& pc, const std::vector<float>& lim,
                       int method = 1, float pct = -999.0f) {
    ++op.npa;
    PLACEMENT_AREA_INCREMENT();
    op.pamethod.back() = method;
    op.pctpa.back() = pct;
    const int most = std::max(static_cast<int>(op.pacell.extent(2)), static_cast<int>(pc.size()));
    Array2<int> cells(op.npa, most, 0);
    Array2<float> lims(op.npa, most, 0.0f);
    for (int k = 1; k < op.npa; ++k)
      for (int j = 1; j <= op.npacell(k); ++j) cells(k, j) = op.pacell(k, j), lims(k, j) = op.palim(k, j);
    Array1<int> n(op.npa, 0);
    for (int k = 1; k < op.npa; ++k) n(k) = op.npacell(k);
    n(op.npa) = static_cast<int>(pc.size());
    for (size_t j = 0; j < pc.size(); ++j) cells(op.npa, static_cast<long>(j) + 1) = pc[j], lims(op.npa, static_cast<long>(j) + 1) = lim[j];
    op.pacell = cells;
    op.palim = lims;
    op.npacell = n;
    op.paicur.resize(op.npa, 1);
    op.volpa.resize(op.npa, 0.0);
    op.totvolpa.resize(op.npa, 0.0);
  }
  // The work lists, as the set-up sizes them.
  static void ready() {
    DREDGE_DEF& d = g_dredge;
    long most = 0;
    for (const auto& op : d.ops) {
      most = std::max<long>(most, op.nsrccell);
      for (int k = 1; k <= op.npa; ++k) most = std::max<long>(most, op.npacell(k));
    }
    d.dzdredge.resize(most, 0.0f);
    d.dredgets.resize(d.ndredgeop, 10, 0.0f);
    if (g_sed.sedtrans && !g_sed.singlesize) d.pbkdredge.resize(g_sed.nsed, 0.0f);
    DREDGE_WORK_ALLOC();
  }
  // Bed layers: nsed classes in 4 layers, the same in every cell.
  static void layers(const std::vector<float>& db, const std::vector<std::vector<float>>& p) {
    SED_DEF& s = g_sed;
    const int n = g_geo.ncells;
    s.sedtrans = true;
    s.singlesize = false;
    s.nsed = static_cast<int>(p[0].size());
    s.nlay = static_cast<int>(db.size());
    s.dbmin = 0.05f;
    s.dbmax = 0.5f;
    s.db.resize(n, s.nlay, 0.0f);
    s.pbk.resize(s.nlay);
    for (int l = 1; l <= s.nlay; ++l) {
      s.pbk(l).resize(n, s.nsed, 0.0f);
      for (int c = 1; c <= n; ++c) {
        s.db(c, l) = db[static_cast<size_t>(l - 1)];
        for (int k = 1; k <= s.nsed; ++k) s.pbk(l)(c, k) = p[static_cast<size_t>(l - 1)][static_cast<size_t>(k - 1)];
      }
    }
  }
  // Volume of class k in the bed of cell c, per m^2.
  static double class_volume(int c, int k) {
    double v = 0.0;
    for (int l = 1; l <= g_sed.nlay; ++l) v += static_cast<double>(g_sed.db(c, l)) * g_sed.pbk(l)(c, k);
    return v;
  }
};

// One dredging update of operation 1 after `seconds`.
void dredge(double seconds) {
  g_dredge.dredgetimer = seconds;
  DREDGE_IT(1);
}

}  // namespace

TEST_F(Dredge, ShallowMethodCutsToALevelNoDeeperThanEachCellsDredgeDepth) {
  const struct {
    const char* name;
    std::vector<float> depths;
    std::vector<float> after;
  } cases[] = {
      // Equal depths: every cell is lowered by P / total area (P = 40 m^3).
      {"equal", {5, 5, 5, 5}, {5.1f, 5.1f, 5.1f, 5.1f}},
      // The first depth step holds more than P: only the shallowest cell goes, by P / its area.
      {"first step", {7, 5, 7, 7}, {7, 5.4f, 7, 7}},
      // The shallowest reaches the second, then the two share the rest above the third.
      {"levels", {5, 5.1f, 6, 7.5f}, {5.25f, 5.25f, 6, 7.5f}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    reset();
    cells(k.depths);
    DREDGE_OPERATIONS_TYPE& op = add_op({1, 2, 3, 4}, 8.0f, 0.01f);
    ready();
    dredge(4000.0);
    for (int c = 1; c <= 4; ++c) EXPECT_NEAR(depth(c), k.after[static_cast<size_t>(c - 1)], 1e-5) << c;
    EXPECT_NEAR(op.voldredged, 40.0, 1e-3);
    EXPECT_NEAR(op.totdredged, 40.0, 1e-3);
    EXPECT_NEAR(g_dredge.dredgets(1, 1), 40.0f, 1e-3f);
  }
  // Each cell down to its own dredge depth and never below it; a cell already at or below its
  // own is left alone, however shallow (cells of 100 m^2).
  const struct {
    const char* name;
    std::vector<float> depths, dd;
    double volume;  // P, m^3
    std::vector<float> after;
    double dredged;
  } own[] = {
      // 500 m^3 lie above the dredge depths; P is more: every cell ends at its own.
      {"all the way", {5, 5, 5, 5}, {5.5f, 7, 5.5f, 7}, 2000.0, {5.5f, 7, 5.5f, 7}, 500.0},
      // All four sink to 5.2 m (80 m^3), the two deeper ones share the other 40 m^3.
      {"part way", {5, 5, 5, 5}, {5.2f, 7, 5.2f, 7}, 120.0, {5.2f, 5.4f, 5.2f, 5.4f}, 120.0},
      // The shallowest cell is below its dredge depth: the level starts at the next one.
      {"done already", {5, 6, 6.5f}, {4.5f, 7, 7}, 150.0, {5, 7, 7}, 150.0},
  };
  for (const auto& k : own) {
    SCOPED_TRACE(k.name);
    reset();
    cells(k.depths);
    std::vector<int> src;
    for (size_t i = 1; i <= k.depths.size(); ++i) src.push_back(static_cast<int>(i));
    DREDGE_OPERATIONS_TYPE& op = add_op(src, 0.0f, 0.01f);
    for (size_t i = 0; i < k.dd.size(); ++i) op.dredgedepth(static_cast<long>(i) + 1) = k.dd[i];
    ready();
    dredge(k.volume / 0.01);
    for (size_t c = 1; c <= k.depths.size(); ++c) {
      EXPECT_NEAR(depth(static_cast<int>(c)), k.after[c - 1], 1e-5) << c;
      EXPECT_LE(depth(static_cast<int>(c)), std::max(k.dd[c - 1], k.depths[c - 1])) << c;
    }
    EXPECT_NEAR(op.voldredged, k.dredged, 1e-3);
  }
  // With nothing above the dredge depths (or a rate of 0) nothing moves.
  reset();
  cells({6, 6});
  add_op({1, 2}, 6.0f, 0.01f);
  ready();
  dredge(3600.0);
  EXPECT_EQ(depth(1), 6.0f);
  EXPECT_EQ(g_dredge.op(1).voldredged, 0.0);
  EXPECT_EQ(g_dredge.dredgets(1, 7), 0.0f);
}

TEST_F(Dredge, SpecifiedCellMethodWorksCellByCell) {
  cells({6, 5, 5, 5});
  DREDGE_OPERATIONS_TYPE& op = add_op({1, 2, 3, 4}, 6.0f, 0.01f, 2);
  op.active = true;
  ready();
  // Cell 1 is at its dredge depth: skipped and not counted as available. 150 m^3 take cell 2
  // to 6 m and cell 3 half way.
  dredge(15000.0);
  EXPECT_EQ(g_dredge.dredgets(1, 7), 300.0f);
  EXPECT_EQ(depth(1), 6.0f);
  EXPECT_EQ(depth(2), 6.0f);
  EXPECT_NEAR(depth(3), 5.5f, 1e-6);
  EXPECT_EQ(depth(4), 5.0f);
  EXPECT_EQ(op.icur, 3);
  EXPECT_TRUE(op.active);
  // The next update continues in cell 3 and finishes cell 4 exactly: off, back to the start.
  dredge(15000.0);
  EXPECT_EQ(depth(3), 6.0f);
  EXPECT_EQ(depth(4), 6.0f);
  EXPECT_NEAR(op.totdredged, 300.0, 1e-3);
  EXPECT_EQ(op.icur, 1);
  EXPECT_FALSE(op.active);
  // A rate of 0 moves nothing and keeps the position.
  reset();
  cells({5, 5});
  DREDGE_OPERATIONS_TYPE& o2 = add_op({1, 2}, 6.0f, 0.0f, 2);
  o2.icur = 2;
  ready();
  dredge(3600.0);
  EXPECT_EQ(o2.icur, 2);
  EXPECT_EQ(o2.voldredged, 0.0);
}

TEST_F(Dredge, CutsTakeMaterialOutOfTheBedLayers) {
  const std::vector<std::vector<float>> p = {{0.6f, 0.4f}, {0.2f, 0.8f}, {0.5f, 0.5f}, {0.1f, 0.9f}};
  // A cut of exactly the top layer's thickness (0.1 m) leaves a top layer of thickness 0.
  cells({5, 5});
  layers({0.1f, 0.2f, 0.3f, 2.0f}, p);
  add_op({1, 2}, 6.0f, 0.01f);
  ready();
  dredge(2000.0);  // 20 m^3 over 200 m^2
  EXPECT_NEAR(g_sed.db(1, 1), 0.0f, 1e-6f);
  EXPECT_NEAR(g_sed.db(1, 2), 0.2f, 1e-6f);
  EXPECT_NEAR(g_dredge.pbkdredge(1), 0.6f, 1e-6f);
  EXPECT_NEAR(g_dredge.pbkdredge(2), 0.4f, 1e-6f);

  // A deeper cut (0.25 m) through a bottom layer thicker than dbmax keeps every class's volume
  // apart from what was removed, and the dredged composition is that of the removed material.
  reset();
  cells({5, 5});
  layers({0.1f, 0.2f, 0.3f, 2.0f}, p);
  add_op({1, 2}, 6.0f, 0.01f);
  ready();
  const double v1 = class_volume(1, 1), v2 = class_volume(1, 2);
  dredge(5000.0);
  const double r1 = 0.1 * 0.6 + 0.15 * 0.2, r2 = 0.1 * 0.4 + 0.15 * 0.8;
  EXPECT_NEAR(class_volume(1, 1), v1 - r1, 1e-6);
  EXPECT_NEAR(class_volume(1, 2), v2 - r2, 1e-6);
  EXPECT_NEAR(g_dredge.pbkdredge(1), r1 / (r1 + r2), 1e-6);
  EXPECT_GE(g_sed.db(1, 2), g_sed.dbmin);
  EXPECT_LE(g_sed.db(1, 2), g_sed.dbmax);
}

TEST_F(Dredge, PlacementMethods) {
  struct Case {
    const char* name;
    std::vector<float> depths, lims;
    int method;
    double offer;
    std::vector<float> after;
    double placed;
  };
  const Case cases[] = {
      // Room enough: every cell rises by offer / area.
      {"uniform room", {5, 6, 5.5f, 5}, {4, 4, 4, 4}, 1, 40.0, {4.9f, 5.9f, 5.4f, 4.9f}, 40.0},
      // No room for all: every cell ends at its limit (one already above it stays), the rest is
      // excess.
      {"uniform full", {5, 5, 4.5f, 5}, {4.8f, 4.8f, 4.8f, 4.8f}, 1, 100.0, {4.8f, 4.8f, 4.5f, 4.8f}, 60.0},
      // A deeper cell with a shallow limit is filled to its limit, never past it; the others
      // share the rest.
      {"uniform limits", {5, 6, 5, 5}, {4, 5.9f, 4, 4}, 1, 70.0, {4.8f, 5.9f, 4.8f, 4.8f}, 70.0},
      // Specified cells fill one after the other from the first.
      {"specified", {5, 5, 5, 5}, {4.5f, 4.5f, 4.5f, 4.5f}, 2, 120.0, {4.5f, 4.5f, 4.8f, 5}, 120.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset();
    cells(k.depths);
    DREDGE_OPERATIONS_TYPE& op = add_op({1}, 0.0f, 0.0f);
    add_area(op, {1, 2, 3, 4}, k.lims, k.method);
    ready();
    double placed = 0, excess = 0;
    PLACE_IT(1, 1, k.offer, placed, excess);
    for (int c = 1; c <= 4; ++c) EXPECT_NEAR(depth(c), k.after[static_cast<size_t>(c - 1)], 1e-5) << c;
    EXPECT_NEAR(placed, k.placed, 1e-3);
    EXPECT_NEAR(placed + excess, k.offer, 1e-9);
  }
  // A full specified-cell area keeps its position past the end and gives every later offer back.
  reset();
  cells({5, 5});
  DREDGE_OPERATIONS_TYPE& op = add_op({1}, 0.0f, 0.0f);
  add_area(op, {1, 2}, {4.5f, 4.5f}, 2);
  ready();
  double placed = 0, excess = 0;
  PLACE_IT(1, 1, 150.0, placed, excess);
  EXPECT_NEAR(excess, 50.0, 1e-4);
  EXPECT_EQ(op.paicur(1), 3);
  PLACE_IT(1, 1, 10.0, placed, excess);
  EXPECT_EQ(placed, 0.0);
  EXPECT_EQ(excess, 10.0);
  EXPECT_EQ(op.paicur(1), 3);
}

TEST_F(Dredge, DistributionAmongAreasBooksEveryVolume) {
  struct Case {
    const char* name;
    int dist;
    std::vector<float> pct;
    std::vector<float> room;  // m of room in each area's one cell (100 m^2)
    double vol;
    std::vector<double> volpa;
    double excess;
  };
  const Case cases[] = {
      {"sequential", 1, {-999, -999}, {0.5f, 10}, 80.0, {50, 30}, 0},
      {"sequential first takes all", 1, {-999, -999}, {10, 10}, 30.0, {30, 0}, 0},
      {"sequential overflow", 1, {-999, -999}, {0.2f, 0.3f}, 80.0, {20, 30}, 30},
      {"percent", 2, {60, 40}, {10, 10}, 100.0, {60, 40}, 0},
      // The first area takes 10 of its 50; its 40 go on to the others by their percentages.
      {"percent overflow", 2, {50, 25, 25}, {0.1f, 10, 10}, 100.0, {10, 45, 45}, 0},
      // The overflow of the second area travels on to the third.
      {"percent chain", 2, {50, 25, 25}, {0.1f, 0.2f, 10}, 100.0, {10, 20, 70}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset();
    const size_t na = k.room.size();
    cells(std::vector<float>(na + 1, 5.0f));
    DREDGE_OPERATIONS_TYPE& op = add_op({static_cast<int>(na) + 1}, 0.0f, 0.0f);
    op.distmethod = k.dist;
    for (size_t a = 0; a < na; ++a) add_area(op, {static_cast<int>(a) + 1}, {5.0f - k.room[a]}, 1, k.pct[a]);
    ready();
    op.voldredged = k.vol;
    PLACEMENT_ALLOCATION(1);
    double sum = 0;
    for (size_t a = 0; a < na; ++a) {
      EXPECT_NEAR(op.volpa(static_cast<long>(a) + 1), k.volpa[a], 1e-3) << a + 1;
      EXPECT_EQ(op.totvolpa(static_cast<long>(a) + 1), op.volpa(static_cast<long>(a) + 1));
      sum += op.volpa(static_cast<long>(a) + 1);
    }
    EXPECT_NEAR(op.totexcess, k.excess, 1e-3);
    EXPECT_NEAR(op.totplaced + op.totexcess, k.vol, 1e-6);
    EXPECT_NEAR(g_dredge.dredgets(1, 2), sum, 1e-3);
    EXPECT_NEAR(g_dredge.dredgets(1, 3), k.excess, 1e-3);
  }
}

TEST_F(Dredge, PlacedMaterialTakesTheDredgedComposition) {
  cells({5, 5});
  layers({0.1f, 0.2f, 0.3f, 2.0f}, {{0.6f, 0.4f}, {0.2f, 0.8f}, {0.5f, 0.5f}, {0.1f, 0.9f}});
  DREDGE_OPERATIONS_TYPE& op = add_op({1}, 6.0f, 0.01f);
  add_area(op, {2}, {0.0f});
  ready();
  g_dredge.pbkdredge(1) = 1.0f;
  g_dredge.pbkdredge(2) = 0.0f;
  op.voldredged = 10.0;  // 0.1 m on cell 2's 0.1 m top layer
  PLACEMENT_ALLOCATION(1);
  EXPECT_NEAR(g_sed.db(2, 1), 0.2f, 1e-6f);
  EXPECT_NEAR(g_sed.pbk(1)(2, 1), 0.8f, 1e-6f);
  // A thick placement splits the top layer: no class volume is lost or made.
  const double c1 = class_volume(2, 1), c2 = class_volume(2, 2);
  op.voldredged = 60.0;
  PLACEMENT_ALLOCATION(1);
  EXPECT_NEAR(class_volume(2, 1), c1 + 0.6, 1e-5);
  EXPECT_NEAR(class_volume(2, 2), c2, 1e-5);
  EXPECT_LE(g_sed.db(2, 1), g_sed.dbmax + 1e-6f);
}

TEST_F(Dredge, UpdateCycle) {
  // A step longer than the interval: an update every step, the timer back at 0 each time.
  cells({5, 5, 5});
  DREDGE_OPERATIONS_TYPE& op = add_op({1, 2}, 6.0f, 0.01f);
  op.trigdepth = 5.5f;
  add_area(op, {3}, {0.0f});
  ready();
  g_dredge.dredgeint = 600.0f;
  g_time.dtime = 900.0f;
  for (int s = 1; s <= 3; ++s) {
    DREDGE_EVAL();
    EXPECT_EQ(g_dredge.dredgetimer, 0.0) << s;
    EXPECT_NEAR(op.totdredged, 9.0 * s, 1e-3) << s;  // the elapsed 900 s, not the interval
  }
  EXPECT_NEAR(op.totplaced, 27.0, 1e-3);
  // Shorter steps: the update comes at the first step at or after the interval.
  g_time.dtime = 250.0f;
  DREDGE_EVAL();
  DREDGE_EVAL();
  EXPECT_NEAR(op.totdredged, 27.0, 1e-3);
  DREDGE_EVAL();
  EXPECT_NEAR(op.totdredged, 34.5, 1e-3);
}

TEST_F(Dredge, Triggers) {
  struct Case {
    const char* name;
    int method;
    float value;
    float hours;
    bool on;
  };
  const Case cases[] = {
      {"volume 0 fires with nothing above", 2, 0.0f, 0, true},
      {"volume above", 2, 1.0f, 0, false},
      {"percent 0 fires", 3, 0.0f, 0, true},
      {"period start is inside", 4, 0, 1.0f, true},
      {"period end is outside", 4, 0, 2.0f, false},
      {"between periods", 4, 0, 2.5f, false},
      {"second period", 4, 0, 3.0f, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset();
    cells({6, 6});  // at the dredge depth: nothing to dredge
    DREDGE_OPERATIONS_TYPE& op = add_op({1, 2}, 6.0f, 0.01f);
    op.trigmethod = k.method;
    op.trigvol = op.trigpct = k.value;
    op.trigdepth = 5.0f;
    op.nperiods = 2;
    op.tpstart = {1.0f, 3.0f};
    op.tpend = {2.0f, 4.0f};
    ready();
    g_time.timehrs = k.hours;
    DREDGE_OP();
    EXPECT_EQ(op.active, k.on);
    EXPECT_EQ(op.totdredged, 0.0);
  }
  // A dredging operation goes on while its source area is above the dredge depth, whatever its
  // trigger says; a time-period operation is stopped after its period.
  reset();
  cells({5.8f, 5.8f});
  DREDGE_OPERATIONS_TYPE& op = add_op({1, 2}, 6.0f, 0.001f);
  op.trigdepth = 5.0f;
  op.active = true;
  ready();
  g_dredge.dredgetimer = 3600.0;
  DREDGE_OP();
  EXPECT_TRUE(op.active);
  EXPECT_NEAR(op.totdredged, 3.6, 1e-4);
  op.trigmethod = 4;
  op.nperiods = 1;
  op.tpstart = {0.0f};
  op.tpend = {1.0f};
  g_time.timehrs = 1.0f;
  DREDGE_OP();
  EXPECT_FALSE(op.active);
  // A damaged method value: two console lines, no start.
  op.trigmethod = 7;
  op.active = false;
  const std::string out = tqrtest::capture_stdout([] { TRIGGER_IT(1); });
  EXPECT_NE(out.find("Approach specified for triggering dredging is not recognized\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Approach specified is: "), std::string::npos) << out;
  EXPECT_FALSE(op.active);
}

TEST_F(Dredge, OperationsRunInCardOrder) {
  // Operation 1 places onto operation 2's source cell before operation 2 measures it.
  cells({5, 7, 7});
  {
    DREDGE_OPERATIONS_TYPE& a = add_op({1}, 6.0f, 0.01f);
    a.trigdepth = 5.5f;
    add_area(a, {2}, {0.0f});
  }
  add_op({2}, 6.9f, 0.0f).trigdepth = 1.0f;
  ready();
  g_dredge.dredgetimer = 3000.0;  // 30 m^3: cell 2 rises 0.3 m, 0.2 m above 6.9 m
  DREDGE_OP();
  EXPECT_NEAR(g_dredge.dredgets(2, 8), 20.0f, 1e-3f);
  EXPECT_NEAR(g_dredge.op(1).totplaced, 30.0, 1e-3);
}

TEST_F(Dredge, HardBottomFollowsTheCut) {
  cells({5, 5, 5});
  SED_DEF& s = g_sed;
  s.hardbottom = true;
  s.nhardbottom = 2;
  s.idhardbottom.resize(2);
  s.idhardbottom(1) = 1;
  s.idhardbottom(2) = 2;
  s.hardzbcell.resize(2);
  s.hardzbcell(1) = -5.5f;  // elevations, positive up
  s.hardzbcell(2) = -5.5f;
  s.hardzb.resize(3, -999.0f);
  s.hardzb(1) = s.hardzb(2) = -5.5f;
  g_geo.zb(1) = -6.0f;
  DREDGE_HARDBOTTOM();
  EXPECT_EQ(s.hardzbcell(1), -6.0f);
  EXPECT_EQ(s.hardzb(1), -6.0f);
  EXPECT_EQ(s.hardzbcell(2), -5.5f);
  EXPECT_EQ(s.hardzb(2), -5.5f);
}

TEST_F(Dredge, PercentileOfAnyBedLayer) {
  cells({5, 5});
  layers({0.1f, 0.2f, 0.3f, 2.0f}, {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 0.5f}, {0.2f, 0.3f}});
  SED_DEF& s = g_sed;
  s.diam.resize(2);
  s.diam(1) = 0.0002f;
  s.diam(2) = 0.0004f;
  s.diamlim.resize(3);
  s.logdiamlim.resize(3);
  const float lim[] = {0.0001f, 0.0003f, 0.0006f};
  for (int k = 1; k <= 3; ++k) s.diamlim(k) = lim[k - 1], s.logdiamlim(k) = std::log(lim[k - 1]);
  Array1<float> out(2);
  SEDPERCENTILE_BEDLAYER(50, 1, out);
  EXPECT_NEAR(out(1), std::sqrt(0.0001f * 0.0003f), 1e-8f);
  SEDPERCENTILE_BEDLAYER(50, 2, out);
  EXPECT_NEAR(out(1), std::sqrt(0.0003f * 0.0006f), 1e-8f);
  // Layer 4's fractions sum to 0.5: the 90th percentile is the largest class limit.
  SEDPERCENTILE_BEDLAYER(90, 4, out);
  EXPECT_EQ(out(2), 0.0006f);
  // The top-layer routine is the same computation on layer 1.
  Array1<float> top(2);
  SEDPERCENTILE(50, top);
  SEDPERCENTILE_BEDLAYER(50, 1, out);
  EXPECT_EQ(top(1), out(1));
}

TEST_F(Dredge, RestartStateRoundTrip) {
  cells({5, 5, 5});
  DREDGE_OPERATIONS_TYPE& op = add_op({1, 2}, 6.0f, 0.01f, 2);
  add_area(op, {3}, {0.0f}, 2);
  add_area(op, {3}, {0.0f}, 1);
  ready();
  op.active = true;
  op.icur = 2;
  op.totdredged = 1.0 / 3.0;
  op.totplaced = 0.25;
  op.totexcess = 1e-9;
  op.paicur(1) = 2;
  op.totvolpa(2) = 7.0;
  g_dredge.dredgetimer = 1234.5;
  const std::vector<double> v = DREDGE_HOT_STATE();
  reset();
  cells({5, 5, 5});
  DREDGE_OPERATIONS_TYPE& o2 = add_op({1, 2}, 6.0f, 0.01f, 2);
  add_area(o2, {3}, {0.0f}, 2);
  add_area(o2, {3}, {0.0f}, 1);
  ready();
  ASSERT_TRUE(DREDGE_HOT_RESTORE(v));
  EXPECT_TRUE(o2.active);
  EXPECT_EQ(o2.icur, 2);
  EXPECT_EQ(o2.totdredged, 1.0 / 3.0);
  EXPECT_EQ(o2.totexcess, 1e-9);
  EXPECT_EQ(o2.paicur(1), 2);
  EXPECT_EQ(o2.totvolpa(2), 7.0);
  EXPECT_EQ(g_dredge.dredgetimer, 1234.5);
  // A list written for other operations is refused whole.
  std::vector<double> other = v;
  other[1] = 2.0;
  o2.icur = 1;
  EXPECT_FALSE(DREDGE_HOT_RESTORE(other));
  EXPECT_EQ(o2.icur, 1);
}

TEST_F(Dredge, SeriesRowLayout) {
  tqrtest::TempDir dir;
  cells({5, 5, 5});
  const struct {
    int areas;
    std::string row;
  } cases[] = {
      {1, "         2.5000,  0.1500000E+04, -0.1500000E+04,  0.0000000E+00,  0.1000000E+01,"
          "  0.2000000E+01,  0.3000000E+01,  0.4000000E+01,  0.1234568E-02"},
      {2, "         2.5000,  0.1500000E+04, -0.1500000E+04,  0.0000000E+00,  0.1000000E+01,"
          "  0.2000000E+01,  0.3000000E+01,  0.4000000E+01,  0.1234568E-02,"
          "  0.1000000E+02,  0.2000000E+02,  0.3000000E+02,  0.4000000E+02"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.areas);
    reset();
    cells({5, 5, 5});
    DREDGE_OPERATIONS_TYPE& op = add_op({1}, 6.0f, 0.0f);
    for (int a = 1; a <= k.areas; ++a) add_area(op, {a + 1}, {0.0f});
    ready();
    const std::string file = dir.str() + "/series.csv";
    g_dredge.dredgeunit.assign(1, std::make_shared<std::ofstream>(file, std::ios::trunc));
    const float row[] = {1500.0f, -1500.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 0.00123456789f};
    for (int c = 1; c <= 8; ++c) g_dredge.dredgets(1, c) = row[c - 1];
    if (k.areas == 2) {
      op.volpa(1) = 10, op.totvolpa(1) = 20, op.volpa(2) = 30, op.totvolpa(2) = 40;
    }
    g_time.timehrs = 2.5f;
    WRITEDREDGETS(1);
    g_dredge.dredgeunit.clear();
    const auto lines = tqrtest::read_lines(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], k.row);
    for (int c = 1; c <= 10; ++c) EXPECT_EQ(g_dredge.dredgets(1, c), 0.0f) << c;
  }
}
