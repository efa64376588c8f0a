// Ponding and face fluxes from velocities.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../geospatial/tel_test_util.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "wetdry_test_util.h"

using namespace tqr;

namespace {

struct Ponding : wdtest::FlowStateTest {
  // 7 x 3 cells, column 4 land: a lake east of it, water reaching the west edge west of it.
  void lake_grid() {
    std::vector<float> depths;
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 7; ++i) depths.push_back(i == 4 ? -1.0f : 1.0f);
    uniform(7, 3, 1.0f, depths);
    g_flow.narrowchan = true;
    level(0.0f);
  }
  int wet_in_columns(int i0, int i1) const {
    int n = 0;
    for (int j = 1; j <= 3; ++j)
      for (int i = i0; i <= i1; ++i) n += g_flow.iwet(cell(i, j));
    return n;
  }
};

TEST_F(Ponding, LakeDriesWithoutPondingAndStaysWithIt) {
  for (bool ponding : {false, true}) {
    SCOPED_TRACE(ponding);
    lake_grid();
    open_string({cell(1, 1), cell(1, 2), cell(1, 3)}, 4);
    g_flow.ponding = ponding;
    FLOW_WETDRY(0);
    EXPECT_EQ(wet_in_columns(1, 3), 9);
    EXPECT_EQ(wet_in_columns(5, 7), ponding ? 9 : 0);
  }
}

TEST_F(Ponding, ReachIsThroughWetCellsFromWetBoundaryCellsOnly) {
  struct Case {
    const char* what;
    int string_column;  // column of the boundary string (west edge 1, east edge 7)
    bool dry_boundary;  // the string's cells are dry
    int wet_west, wet_east;
  };
  const std::vector<Case> cases = {
      {"string on the east edge", 7, false, 0, 9},
      {"string whose cells are dry (its wet dummies spread nothing)", 1, true, 0, 0},
      {"no string", 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lake_grid();
    if (c.string_column == 7) open_string({cell(7, 1), cell(7, 2), cell(7, 3)}, 2);
    if (c.string_column == 1) open_string({cell(1, 1), cell(1, 2), cell(1, 3)}, 4);
    if (c.dry_boundary)
      for (int j = 1; j <= 3; ++j) g_geo.zb(cell(1, j)) = 1.0f;
    FLOW_WETDRY(0);
    EXPECT_EQ(wet_in_columns(1, 3), c.wet_west);
    EXPECT_EQ(wet_in_columns(5, 7), c.wet_east);
  }
}

TEST_F(Ponding, SpreadingReachesCellsNumberedBeforeAndAfterTheSeed) {
  // A winding channel: the flag must travel down and up the numbering several times.
  const std::vector<std::vector<int>> map = {
      {1, 1, 1, 1, 1},
      {0, 0, 0, 0, 1},
      {1, 1, 1, 1, 1},
      {1, 0, 0, 0, 0},
      {1, 1, 1, 1, 1},
  };
  std::vector<float> depths;
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 5; ++i) depths.push_back(map[static_cast<size_t>(5 - j)][static_cast<size_t>(i - 1)] ? 1.0f : -1.0f);
  uniform(5, 5, 1.0f, depths);
  g_flow.narrowchan = true;
  open_string({cell(5, 5)}, 2);
  level(0.0f);
  FLOW_WETDRY(0);
  int nwet = 0;
  for (int i = 1; i <= g_geo.ncells; ++i) nwet += g_flow.iwet(i);
  EXPECT_EQ(nwet, 17);
}

TEST_F(Ponding, FaceFluxesFromUniformVelocity) {
  // A 20 m cell with two 10 m cells on its +x side, and a 3 x 2 Cartesian grid.
  for (int grid = 0; grid < 2; ++grid) {
    SCOPED_TRACE(grid);
    if (grid == 0) tel(teltest::joint_recs());
    else uniform(3, 2, 5.0f);
    const GEO_DEF& g = g_geo;
    for (int i = 1; i <= g.ncellsD; ++i) g_flow.u(i) = 0.3f, g_flow.v(i) = -0.2f;
    for (int i = 1; i <= g.ncellsD; ++i)
      for (int k = 1; k <= g.nfacemax; ++k) g_flow.hk(k, i) = 1.5f;
    // One cell dry: its faces carry nothing.
    const int dry = g.ncells;
    g_flow.iwet(dry) = 0;
    FLOW_CONVFLUX();
    for (int i = 1; i <= g.ncells; ++i)
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int j = g.cell2cell(k, i), m = g.nbrface(k, i);
        const bool closed = i == dry || j == dry;
        const float want = closed ? 0.0f : (g.fnx(k, i) * 0.3f - g.fny(k, i) * 0.2f) * g.ds(k, i) * 1.5f;
        EXPECT_NEAR(g_flow.flux(k, i), want, 1e-5f) << i << " " << k;
        if (j <= g.ncells) {
          EXPECT_EQ(g_flow.flux(m, j), -g_flow.flux(k, i)) << i << " " << k;
        }
      }
  }
}

}  // namespace
