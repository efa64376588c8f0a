// Mapping of cell fields between active-cell order and the full-grid order of data files.
#include <gtest/gtest.h>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_mapping.h"

using namespace tqr;

namespace {

// Full grid of 5 cells; full cell 2 is inactive; active cells 1..4 are full cells 1, 3, 4, 5.
// Active cell 3 is dry. Extent ncellsD = 6 (two dummy cells).
class GridMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    g_geo.ncellsfull = 5;
    g_geo.ncells = 4;
    g_geo.ncellsD = 6;
    g_geo.full2cell.resize(5);
    const int map[5] = {1, 0, 2, 3, 4};
    for (int i = 1; i <= 5; ++i) g_geo.full2cell(i) = map[i - 1];
    g_flow.iwet.resize(6, 1);
    g_flow.iwet(3) = 0;
  }
  void TearDown() override {
    g_geo = saved_geo;
    g_flow = saved_flow;
  }
  static Array1<float> cells(std::initializer_list<float> v) {
    Array1<float> a(static_cast<long>(v.size()));
    long i = 1;
    for (float x : v) a(i++) = x;
    return a;
  }
  static std::vector<float> all(const Array1<float>& a) { return std::vector<float>(a.begin(), a.end()); }

  GEO_DEF saved_geo = g_geo;
  FLOW_DEF saved_flow = g_flow;
};

}  // namespace

TEST_F(GridMapping, ActiveToFullPutsTheNullValueInInactiveAndDryCells) {
  const Array1<float> a = cells({10, 20, 30, 40, 50, 60});
  struct Case {
    int mode;
    std::vector<float> expect;
  };
  for (const Case& c : {Case{1, {10, -999, 20, 30, 40}}, Case{0, {10, -999, 20, -999, 40}},
                        Case{2, {10, -999, 20, -999, 40}}}) {
    SCOPED_TRACE(c.mode);
    Array1<float> full(3, 7.0f);  // resized to the full grid
    MAP_SCAL_ACTIVE2FULL(a, full, c.mode, &g_flow.iwet);
    EXPECT_EQ(all(full), c.expect);
  }

  const Array1<float> u = cells({1, 2, 3, 4, 0, 0}), v = cells({-1, -2, -3, -4, 0, 0});
  Array1<float> pairs;
  MAP_VEC_ACTIVE2FULL(u, v, pairs, 0, &g_flow.iwet);
  EXPECT_EQ(all(pairs), (std::vector<float>{1, -1, -999, -999, 2, -2, -999, -999, 4, -4}));
  MAP_VEC_ACTIVE2FULL(u, v, pairs, 1, nullptr);  // mode 1 reads no flags
  EXPECT_EQ(all(pairs), (std::vector<float>{1, -1, -999, -999, 2, -2, 3, -3, 4, -4}));
}

TEST_F(GridMapping, FullToActiveFillsMappedCellsAndKeepsTheOthers) {
  const Array1<float> full = cells({1, 2, 3, 4, 5});
  Array1<float> a(6, -5.0f);
  MAP_SCAL_FULL2ACTIVE(full, a);
  EXPECT_EQ(all(a), (std::vector<float>{1, 3, 4, 5, -5, -5}));  // dummy cells untouched

  const Array1<float> pairs = cells({1, 10, 2, 20, 3, 30, 4, 40, 5, 50});
  Array1<float> x(6, 0.5f), y(6, 0.5f);
  MAP_VEC_FULL2ACTIVE(pairs, x, y);
  EXPECT_EQ(all(x), (std::vector<float>{1, 3, 4, 5, 0.5f, 0.5f}));
  EXPECT_EQ(all(y), (std::vector<float>{10, 30, 40, 50, 0.5f, 0.5f}));
}
