// Model-data grid file reader, on grid files made with the project's own VOQA library.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "geo_test_util.h"
#include "geospatial/geo.h"
#include "support/test_support.h"

using namespace tqr;
using geotest::GeoTest;
using geotest::GridContents;
using geotest::make_grid_file;
using geotest::stop_text;

namespace {

// Holds the path of a grid file that does not exist yet: SetUp only points the globals at it and
// at its depth and cell type datasets, so a test must call make_grid_file before READ_GRID_VOQA.
struct VoqaGrid : GeoTest {
  std::string file;
  void SetUp() override {
    // The base set-up goes first, so that nothing it does can overwrite the globals set below.
    GeoTest::SetUp();
    file = (dir.path() / "case_grid.h5").string();
    g_run.gridfile = file;
    g_geo.bathypath = "Grid/Datasets/Depth";
    g_geo.celltypepath = "Grid/PROPERTIES/CellTypes";
  }
};

TEST_F(VoqaGrid, ReadsTheSameGridAsTheTextFile) {
  make_grid_file(file, GridContents{});
  READ_GRID_VOQA();
  // Taken by value because both readers fill g_geo: a reference would show the text reader's grid
  // after read_cart, and the comparisons would test that grid against itself.
  const GEO_DEF v = g_geo;
  ASSERT_EQ(v.ni, 3);
  ASSERT_EQ(v.nj, 2);
  // Five of the 3 x 2 = 6 cells are active.
  ASSERT_EQ(v.ncells, 5);

  read_cart(geotest::fixture("grid_3x2.cart"));
  const GEO_DEF& t = g_geo;
  // Fatal on a mismatch, since the loop below indexes v up to the text grid's count.
  ASSERT_EQ(v.ncellsD, t.ncellsD);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(v.full2cell(k), t.full2cell(k));
  for (int c = 1; c <= t.ncellsD; ++c) {
    SCOPED_TRACE(c);
    for (int f = 1; f <= 4; ++f) EXPECT_EQ(v.cell2cell(f, c), t.cell2cell(f, c));
    EXPECT_FLOAT_EQ(v.x(c), t.x(c));
    EXPECT_FLOAT_EQ(v.y(c), t.y(c));
    EXPECT_FLOAT_EQ(v.zb(c), t.zb(c));
  }
}

// Each case spoils one thing in an otherwise default file, or in the path to the cell types, and
// looks for its message in the text of the stop.
TEST_F(VoqaGrid, MissingOrInconsistentContentStopsNamingFileAndPath) {
  struct Case {
    std::string name;
    GridContents contents;
    // FILE in a message stands for the grid file's path, known only at run time.
    std::string celltypepath, message;
  };
  GridContents no_coords;
  no_coords.coordsi_name = "Xs";
  GridContents short_types;
  // Five types for a grid of 3 x 2 = 6 cells.
  short_types.types = {1, 1, 1, 1, 1};
  GridContents no_depths;
  no_depths.depths.clear();
  GridContents few_depths;
  // Too few values, unlike the empty list above: the dataset is found but its depths cannot be
  // read, so the message differs.
  few_depths.depths = {1, 2, 3};
  // NaN or huge coordinates ended the run with the generic floating-point message.
  GridContents nan_coords;
  nan_coords.coordsi = {10, std::numeric_limits<float>::quiet_NaN(), 60};
  GridContents huge_coords;
  // Finite and below the float limit of about 3.4e38, so a check of the value itself for NaN or
  // infinity would let it pass.
  huge_coords.coordsj = {5, 3.0e38f};
  // Depths beyond any sea, or no number, stop naming the cell and the dataset.
  GridContents deep;
  // The message counts from 1 in file order, the -999 entry included: 99999 is the fifth value,
  // hence cell 5.
  deep.depths = {1, -999, 3, 4, 99999.0f, 6};
  GridContents nan_depth;
  nan_depth.depths = {1, -999, std::numeric_limits<float>::quiet_NaN(), 4, 5, 6};
  const std::vector<Case> cases = {
      {"no CoordsI", no_coords, "Grid/PROPERTIES/CellTypes",
       "ERROR: Problem reading grid file: FILE\n   Could not find property Grid/CoordsI\n"},
      {"types group", GridContents{}, "Mesh/PROPERTIES/CellTypes",
       "ERROR: Problem reading grid file: FILE\n   Could not open group Mesh/PROPERTIES/\n"},
      {"ni*nj", short_types, "Grid/PROPERTIES/CellTypes",
       "ERROR: Grid structure is not understood by this code\n"},
      {"no depth dataset", no_depths, "Grid/PROPERTIES/CellTypes",
       "ERROR: Problem reading grid file: FILE\n   Could not open group Grid/Datasets/Depth\n"},
      {"short depth dataset", few_depths, "Grid/PROPERTIES/CellTypes",
       "ERROR: Problem reading grid file: FILE\n   Could not read the depths of dataset "
       "Grid/Datasets/Depth\n"},
      {"NaN coordinate", nan_coords, "Grid/PROPERTIES/CellTypes",
       "ERROR: Grid structure is not understood by this code\n   Cell positions or sizes (with "
       "the grid origin) are not finite numbers or exceed the range of single precision\n"
       "   Grid file: FILE\n"},
      {"coordinate near the range limit", huge_coords, "Grid/PROPERTIES/CellTypes",
       "ERROR: Grid structure is not understood by this code\n"},
      {"depth beyond any sea", deep, "Grid/PROPERTIES/CellTypes",
       "ERROR: Problem reading grid file: FILE\n   Water depth out of range: 99999 at cell 5 (depths must be "
       "at most 11500 m, heights at most 100000 m)\n   Dataset: Grid/Datasets/Depth\n"},
      {"depth not a number", nan_depth, "Grid/PROPERTIES/CellTypes",
       "ERROR: Problem reading grid file: FILE\n   Water depth out of range: nan at cell 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make_grid_file(file, c.contents);
    // Set for every case, or the wrong path of "types group" would carry over to the cases after
    // it.
    g_geo.celltypepath = c.celltypepath;
    std::string message = c.message;
    // Replaces the first FILE only, so a message may hold one at most; those without it are
    // compared as they stand.
    if (size_t p = message.find("FILE"); p != std::string::npos) message.replace(p, 4, file);
    const std::string out = stop_text([] { READ_GRID_VOQA(); });
    // A substring match, so a case may give just the start of the text, as the NaN depth does.
    EXPECT_NE(out.find(message), std::string::npos) << out;
  }

  // Not a model-data file at all.
  const std::string text = write("text.h5", "not hdf5\n");
  g_run.gridfile = text;
  const std::string out = stop_text([] { READ_GRID_VOQA(); });
  EXPECT_NE(out.find("ERROR: Could not open grid file:\n " + text + "\n"), std::string::npos) << out;
}

}  // namespace
