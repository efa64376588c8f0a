// Full-grid cell ids of boundary strings and structures mapped to active cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geo_test_util.h"
#include "geospatial/geo.h"

using namespace tqr;
using geotest::GeoTest;
using geotest::stop_text;

namespace {

struct CellMapping : GeoTest {
  void SetUp() override {
    GeoTest::SetUp();
    read_cart(geotest::fixture("grid_3x2.cart"));  // full cell 2 is land
  }
};

TEST_F(CellMapping, ListIsReplacedByActiveNumbers) {
  std::vector<int> cells = {6, 1, 4, 3};
  MAP_CELL_FULL2ACTIVE(4, cells);
  EXPECT_EQ(cells, (std::vector<int>{5, 1, 3, 2}));
  std::vector<int> none = {2};
  MAP_CELL_FULL2ACTIVE(0, none);  // nothing to map
  EXPECT_EQ(none, std::vector<int>{2});
}

TEST_F(CellMapping, LandOrUnknownCellStopsWithItsFileNumber) {
  for (int bad : {2, 0, 7, -3}) {
    SCOPED_TRACE(bad);
    Array1<int> cells(3);
    cells(1) = 4, cells(2) = bad, cells(3) = 5;
    const std::string out = stop_text([&] { MAP_CELL_FULL2ACTIVE(3, cells); });
    EXPECT_NE(out.find("ERROR: Problem mapping cell from full grid to active\n   Cell: "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" " + std::to_string(bad) + "\n   Check all cell references including "
                                                    "cell strings and structures.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(cells(1), 3);  // entries before the failing one are already mapped
    EXPECT_EQ(cells(3), 5);
  }
}

// Active cells give their file ids and back; a number that is no active cell (0, a dummy cell,
// beyond the grid) is the caller's fault: the run stops naming the calling file and line.
TEST_F(CellMapping, CellIdsTranslateActiveCellsAndStopNamingTheCallerOtherwise) {
  const GEO_DEF& g = g_geo;
  ASSERT_EQ(g.ncells, 5);
  const int ids[] = {1, 3, 4, 5, 6};  // full cell 2 is land
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_EQ(CELL_ID(g, i), ids[i - 1]);
    EXPECT_EQ(CELL_OF_ID(g, ids[i - 1]), i);
  }
  EXPECT_EQ(CELL_OF_ID(g, 2), 0);
  for (long bad : {0L, -1L, static_cast<long>(g.ncells) + 1, static_cast<long>(g.ncellsD) + 3}) {
    SCOPED_TRACE(bad);
    const int line = __LINE__ + 1;
    const std::string out = stop_text([&] { CELL_ID(g, bad); });
    EXPECT_NE(out.find("cell number " + std::to_string(bad) + " out of range (1 to 5)"), std::string::npos) << out;
    EXPECT_NE(out.find("test_cell_mapping.cpp:" + std::to_string(line)), std::string::npos) << out;
  }
  const int line = __LINE__ + 1;
  const std::string out = stop_text([&] { NODE_ID(g, g.nnodes + 1); });
  EXPECT_NE(out.find("node number " + std::to_string(g.nnodes + 1) + " out of range"), std::string::npos) << out;
  EXPECT_NE(out.find("test_cell_mapping.cpp:" + std::to_string(line)), std::string::npos) << out;
}

}  // namespace
