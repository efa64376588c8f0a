// VOQA structured grids: settings and their ranges, coordinates, extrusion layers, the
// defined-queries, property groups and the grid search.
#include <gtest/gtest.h>

#include "voqa_test_util.h"

using namespace tqr;

namespace {

// Adds grid creation to the shared file fixture, which supplies the open file and its path.
class VoqaGrid : public vqtest::VoqaFileTest {
 protected:
  // Returns an open grid group that the caller must close. It uses non-fatal checks because
  // gtest's fatal ones need a function returning void.
  VqId make_grid(const std::string& where) {
    VqId grid = -1;
    VqStatus st = 0;
    VQ_CREATE_GROUP_FOR_GRID(file, where, grid, st);
    EXPECT_GT(st, 0);
    // On success the status has the same value as the group handle, so any positive status counts
    // as success.
    EXPECT_EQ(st, grid);
    return grid;
  }
};

using IntSetter = void (*)(VqId, int, VqStatus&);
using IntGetter = void (*)(VqId, int&, VqStatus&);

}  // namespace

TEST_F(VoqaGrid, CheckedSettingsRejectOutOfRangeValuesAndWriteNothing) {
  // Values on both sides of the limits are tried. For the dimensions, 1 and 4 fail while 2 passes,
  // and they have an error code of their own, apart from the one for the other settings.
  const struct {
    IntSetter set;
    IntGetter get;
    int value;
    VqStatus expected;
  } cases[] = {
      {VQ_SET_GRID_TYPE, VQ_GET_GRID_TYPE, 4, kVqGridSetting},
      {VQ_SET_GRID_TYPE, VQ_GET_GRID_TYPE, -1, kVqGridSetting},
      {VQ_SET_GRID_TYPE, VQ_GET_GRID_TYPE, 3, 0},
      {VQ_SET_NUMBER_OF_DIMENSIONS, VQ_GET_NUMBER_OF_DIMENSIONS, 1, kVqGridDims},
      {VQ_SET_NUMBER_OF_DIMENSIONS, VQ_GET_NUMBER_OF_DIMENSIONS, 4, kVqGridDims},
      {VQ_SET_NUMBER_OF_DIMENSIONS, VQ_GET_NUMBER_OF_DIMENSIONS, 2, 0},
      {VQ_SET_EXTRUSION_TYPE, VQ_GET_EXTRUSION_TYPE, 4, kVqGridSetting},
      {VQ_SET_EXTRUSION_TYPE, VQ_GET_EXTRUSION_TYPE, 0, 0},
      {VQ_SET_ORIENTATION, VQ_GET_ORIENTATION, 2, kVqGridSetting},
      {VQ_SET_ORIENTATION, VQ_GET_ORIENTATION, 1, 0},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << k << " value " << c.value);
    // Every case gets a new grid, so a value stored by an earlier case cannot hide a write that
    // should have been refused.
    const VqId grid = make_grid("G" + std::to_string(k++));
    VqStatus st = 99;
    c.set(grid, c.value, st);
    EXPECT_EQ(st, c.expected);
    // A failed read must leave this variable alone, so -99 is expected back whenever the setter
    // refused its value.
    int back = -99;
    c.get(grid, back, st);
    if (c.expected < 0) {
      EXPECT_LT(st, 0);  // nothing was written
      EXPECT_EQ(back, -99);
    } else {
      EXPECT_GE(st, 0);
      EXPECT_EQ(back, c.value);
    }
    vqCloseGroup(grid);
  }
}

TEST_F(VoqaGrid, SettingsRoundTrip) {
  VqStatus st = 0;
  const VqId grid = make_grid("Model/Grid");
  // The two values differ in every row, so reading back the second proves that it replaced the
  // first. The direction -2 also checks that the sign is kept.
  const struct {
    IntSetter set;
    IntGetter get;
    int first, value;
  } ints[] = {
      {VQ_SET_GRID_TYPE, VQ_GET_GRID_TYPE, 1, 2},
      {VQ_SET_NUMBER_OF_DIMENSIONS, VQ_GET_NUMBER_OF_DIMENSIONS, 2, 3},
      {VQ_SET_EXTRUSION_TYPE, VQ_GET_EXTRUSION_TYPE, 2, 3},
      {VQ_SET_ORIENTATION, VQ_GET_ORIENTATION, 1, 0},
      {VQ_SET_COMPUTATIONAL_ORIGIN, VQ_GET_COMPUTATIONAL_ORIGIN, 1, 4},
      {VQ_SET_U_DIRECTION, VQ_GET_U_DIRECTION, 1, -2},
      {VQ_SET_NUMBER_CELLS_IN_I, VQ_GET_NUMBER_CELLS_IN_I, 1, 30},
      {VQ_SET_NUMBER_CELLS_IN_J, VQ_GET_NUMBER_CELLS_IN_J, 1, 40},
      {VQ_SET_NUMBER_CELLS_IN_K, VQ_GET_NUMBER_CELLS_IN_K, 1, 5},
  };
  for (const auto& c : ints) {
    c.set(grid, c.first, st);  // integer settings are overwritten
    ASSERT_GE(st, 0);
    c.set(grid, c.value, st);
    ASSERT_GE(st, 0);
  }
  // Reading starts after all settings are written. A setter that stored its value under another
  // setting's name would be caught here.
  for (const auto& c : ints) {
    int back = -99;
    c.get(grid, back, st);
    EXPECT_GE(st, 0);
    EXPECT_EQ(back, c.value);
  }

  using DSet = void (*)(VqId, double, VqStatus&);
  using DGet = void (*)(VqId, double&, VqStatus&);
  using Defined = void (*)(VqId, bool&, VqStatus&);
  const struct {
    DSet set;
    DGet get;
    Defined defined;
    double value;
  } doubles[] = {{VQ_SET_BEARING, VQ_GET_BEARING, VQ_BEARING_DEFINED, 32.5},
                 {VQ_SET_DIP, VQ_GET_DIP, VQ_DIP_DEFINED, -1.25},
                 {VQ_SET_ROLL, VQ_GET_ROLL, VQ_ROLL_DEFINED, 0.5}};
  for (const auto& c : doubles) {
    // Starts as true so that the false below must come from the call, which succeeds even though
    // the attribute is missing.
    bool defined = true;
    c.defined(grid, defined, st);
    EXPECT_EQ(st, 1);
    EXPECT_FALSE(defined);
    c.set(grid, c.value, st);
    ASSERT_GE(st, 0);
    // A different value is used for the second write, so the read below can tell that the first
    // one was kept.
    c.set(grid, c.value + 1, st);  // created once: the second write fails
    EXPECT_LT(st, 0);
    double back = 0;
    c.get(grid, back, st);
    EXPECT_GE(st, 0);
    EXPECT_EQ(back, c.value);
    c.defined(grid, defined, st);
    EXPECT_TRUE(defined);
  }
  bool defined = false;
  // Both settings were written by the integer loop above, so they must be reported as defined.
  VQ_COMPUTATIONAL_ORIGIN_DEFINED(grid, defined, st);
  EXPECT_TRUE(defined);
  VQ_GET_U_DIRECTION_DEFINED(grid, defined, st);
  EXPECT_TRUE(defined);

  VQ_ORIGIN_DEFINED(grid, defined, st);
  EXPECT_FALSE(defined);
  // The coordinates start at 7 to show that the failed read does not touch them.
  double x = 7, y = 7, z = 7;
  VQ_GET_ORIGIN(grid, x, y, z, st);
  EXPECT_LT(st, 0);
  EXPECT_EQ(x, 7);
  VQ_SET_ORIGIN(grid, 100.0, 200.0, -3.0, st);
  ASSERT_GE(st, 0);
  // The origin follows the rule of the three angles: written once, then refused, with the first
  // values kept.
  VQ_SET_ORIGIN(grid, 1.0, 2.0, 3.0, st);
  EXPECT_LT(st, 0);
  VQ_ORIGIN_DEFINED(grid, defined, st);
  EXPECT_TRUE(defined);
  VQ_GET_ORIGIN(grid, x, y, z, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(x, 100.0);
  EXPECT_EQ(y, 200.0);
  EXPECT_EQ(z, -3.0);
  // An integer attribute read as a double is refused.
  double wrong = 5;
  // "NumI" exists, so this is not the error for a missing attribute, and no conversion to double
  // takes place.
  EXPECT_EQ(vqpReadAttributeDouble1(grid, "NumI", wrong), kVqWrongClass);
  EXPECT_EQ(wrong, 5);
  vqCloseGroup(grid);
  // The file must be closed before h5dump, a separate program, reads it. The member is reset
  // because its handle is no longer valid.
  vqCloseFile(file);
  file = -1;

  // The check for the tool comes last, so a machine without it still runs everything above.
  if (!vqtest::have_h5dump()) GTEST_SKIP() << "h5dump not installed";
  const std::string dump = vqtest::h5dump("-A", path);
  for (const char* text : {"GROUP \"Grid\"", "\"GRID\"", "ATTRIBUTE \"Gridtype\"", "ATTRIBUTE \"Numdimensions\"",
                           "ATTRIBUTE \"Origin\"", "DATASPACE  SIMPLE { ( 3 ) / ( 3 ) }", "ATTRIBUTE \"CompOrigin\"",
                           "ATTRIBUTE \"Direction\"", "ATTRIBUTE \"NumK\""})
    EXPECT_NE(dump.find(text), std::string::npos) << text;
}

TEST_F(VoqaGrid, CoordinatesAlongTheAxes) {
  VqStatus st = 0;
  const VqId grid = make_grid("Grid");
  const double ci[4] = {0, 10, 20, 35}, cj[3] = {0, 5, 10}, ck[2] = {-1, -2};
  // The K setter reads the number of dimensions first. If that is missing, the status must be the
  // read failure and not the one for a wrong dimension count.
  VQ_SET_GRID_COORDS_K(grid, 2, ck, st);  // no "Numdimensions": the read failure
  EXPECT_LT(st, 0);
  EXPECT_NE(st, kVqGridDims);
  VQ_SET_NUMBER_OF_DIMENSIONS(grid, 2, st);
  VQ_SET_GRID_COORDS_K(grid, 2, ck, st);
  EXPECT_EQ(st, kVqGridDims);
  VQ_SET_GRID_COORDS_I(grid, 4, ci, st);
  ASSERT_GE(st, 0);
  VQ_SET_GRID_COORDS_J(grid, 3, cj, st);
  ASSERT_GE(st, 0);
  // Raising the dimensions from 2 to 3 is enough to make the same K coordinates acceptable.
  VQ_SET_NUMBER_OF_DIMENSIONS(grid, 3, st);
  VQ_SET_GRID_COORDS_K(grid, 2, ck, st);
  ASSERT_GE(st, 0);

  double bi[4] = {}, bj[3] = {}, bk[2] = {};
  VQ_GET_GRID_COORDS_I(grid, 4, bi, st);
  EXPECT_GE(st, 0);
  VQ_GET_GRID_COORDS_J(grid, 3, bj, st);
  EXPECT_GE(st, 0);
  VQ_GET_GRID_COORDS_K(grid, 2, bk, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(std::vector<double>(bi, bi + 4), std::vector<double>(ci, ci + 4));
  EXPECT_EQ(std::vector<double>(bj, bj + 3), std::vector<double>(cj, cj + 3));
  EXPECT_EQ(std::vector<double>(bk, bk + 2), std::vector<double>(ck, ck + 2));
  double short_i[4] = {9, 9, 9, 9};
  // Four coordinates are stored, so a request for three is refused as a whole; the buffer is not
  // partly filled.
  VQ_GET_GRID_COORDS_I(grid, 3, short_i, st);
  EXPECT_EQ(st, kVqBadObject);
  EXPECT_EQ(short_i[0], 9);
  VQ_GET_EXTRUDE_VALUES(grid, 3, short_i, st);  // missing
  EXPECT_EQ(st, kVqBadObject);
  // Coordinates are stored in one contiguous block without compression.
  EXPECT_EQ(vqtest::storage_of(grid, "CoordsI").layout, H5D_CONTIGUOUS);
  EXPECT_EQ(vqtest::storage_of(grid, "CoordsI").deflate, -1);
  vqCloseGroup(grid);
}

TEST_F(VoqaGrid, ExtrusionValuesMustFitTheGrid) {
  // The grid has 3 by 4 cells and two layers. Type 2 needs (3 + 1) * (4 + 1) * 2 = 40 values, type
  // 3 needs 3 * 4 * 2 = 24, and type 0 one value per layer, so 2. Type 1 is refused whatever the
  // count.
  const struct {
    int type, layers, n;
    VqStatus expected;
  } cases[] = {
      {2, 2, 40, 0}, {2, 2, 39, kVqExtrusionCount}, {3, 2, 24, 0}, {3, 2, 40, kVqExtrusionCount},
      {0, 2, 2, 0},  {0, 2, 24, kVqExtrusionCount}, {1, 2, 2, kVqExtrusionType}, {1, 2, 40, kVqExtrusionType},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " n " << c.n);
    VqStatus st = 0;
    const VqId grid = make_grid("E" + std::to_string(k++));
    // The type and the cell counts must be stored before the layer data, because the write call
    // takes the expected size from the group and not from its arguments.
    VQ_SET_EXTRUSION_TYPE(grid, c.type, st);
    VQ_SET_NUMBER_CELLS_IN_I(grid, 3, st);
    VQ_SET_NUMBER_CELLS_IN_J(grid, 4, st);
    std::vector<double> values(static_cast<size_t>(c.n));
    // The values are all different, so a wrong order or offset would show when they are compared.
    for (int i = 0; i < c.n; ++i) values[static_cast<size_t>(i)] = 0.5 * i;
    VQ_WRITE_EXTRUDE_LAYER_DATA(grid, c.layers, c.n, values.data(), st);
    EXPECT_EQ(st, c.expected);
    int layers = -1;
    VQ_GET_EXTRUDE_NUM_LAYERS(grid, layers, st);
    std::vector<double> back(static_cast<size_t>(c.n), -1.0);
    // A second status keeps the result of this read apart from that of the layer count.
    VqStatus rst = 0;
    VQ_GET_EXTRUDE_VALUES(grid, c.n, back.data(), rst);
    if (c.expected == 0) {
      EXPECT_EQ(layers, c.layers);
      EXPECT_GE(rst, 0);
      EXPECT_EQ(back, values);
    } else {
      EXPECT_EQ(layers, -1);  // a rejected count writes nothing
      EXPECT_EQ(rst, kVqBadObject);
    }
    vqCloseGroup(grid);
  }
  // Without an extrusion type the attribute read fails.
  VqStatus st = 0;
  const VqId grid = make_grid("NoType");
  const double v[2] = {1, 2};
  // Two values for two layers would fit type 0, so the failure shows that a missing type is not
  // taken as 0.
  VQ_WRITE_EXTRUDE_LAYER_DATA(grid, 2, 2, v, st);
  EXPECT_LT(st, 0);
  vqCloseGroup(grid);
}

TEST_F(VoqaGrid, PropertyGroupsAndSearch) {
  VqStatus st = 0;
  const VqId grid = make_grid("Folder/Grid");
  using Routine = void (*)(VqId, VqId&, VqStatus&);
  // Each row pairs the creating routine with the one that opens the same group again, and gives
  // the path where both must end up.
  const struct {
    Routine create, get;
    const char* path;
  } pairs[] = {
      {VQ_CREATE_GRID_PROPERTY_GROUP, VQ_GET_GRID_PROPERTY_GROUP, "/Folder/Grid/PROPERTIES"},
      {VQ_CREATE_GRID_CELL_PROP_GRP, VQ_GET_GRID_CELL_PROPERTY_GROUP, "/Folder/Grid/GridCellProps"},
      {VQ_CREATE_GRID_NODE_PROP_GRP, VQ_GET_GRID_NODE_PROPERTY_GROUP, "/Folder/Grid/GridNodeProps"},
  };
  for (const auto& p : pairs) {
    VqId made = -1, got = -1;
    p.create(grid, made, st);
    ASSERT_GT(st, 0);
    // The three groups differ in name, but all carry the same group type.
    EXPECT_TRUE(vqpHasGroupType(made, kVqTypeProperties));
    p.get(grid, got, st);
    ASSERT_GT(st, 0);
    // This path starts with "/", unlike the one from vqGetGroupAbsolutePath.
    EXPECT_EQ(vqpObjectPath(got), p.path);
    vqCloseGroup(made);
    vqCloseGroup(got);
  }
  // A mesh is not a grid; the untyped "Folder" is entered.
  VqId mesh = -1;
  VQ_CREATE_GROUP_FOR_MESH(file, "Mesh", mesh, st);
  int count = 0, max_length = 0;
  VQ_GRP_PTHS_SZ_FOR_GRIDS(file, count, max_length, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(count, 1);
  std::vector<std::string> paths;
  VQ_GET_GROUP_PATHS_FOR_GRIDS(file, count, max_length, paths, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(paths, std::vector<std::string>{"Folder/Grid"});
  // A group of another type at the path is not taken over.
  VqId refused = -1;
  // "Mesh" exists with another type, so creating a grid there fails instead of replacing it as
  // dataset creation would.
  VQ_CREATE_GROUP_FOR_GRID(file, "Mesh", refused, st);
  EXPECT_LT(st, 0);
  vqCloseGroup(mesh);
  vqCloseGroup(grid);
}
