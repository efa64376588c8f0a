// VOQA structured grids: a "GRID" group whose settings are attributes of the group itself, the
// cell-edge coordinates and extrusion values as 1-D double datasets, the grid's property groups
// and the search for grids in a file.
#include <cstdint>

#include "modeldata/voqa_private.h"

namespace tqr {

namespace {

constexpr const char* kGridType = "Gridtype";
constexpr const char* kNumDims = "Numdimensions";
constexpr const char* kExtrudeType = "Extrudetype";
constexpr const char* kOrigin = "Origin";
constexpr const char* kOrientation = "Orientation";
constexpr const char* kBearing = "Bearing";
constexpr const char* kDip = "Dip";
constexpr const char* kRoll = "Roll";
constexpr const char* kCompOrigin = "CompOrigin";
constexpr const char* kDirection = "Direction";
constexpr const char* kNumI = "NumI";
constexpr const char* kNumJ = "NumJ";
constexpr const char* kNumK = "NumK";
constexpr const char* kExtrudeLayers = "Extrudelayers";
constexpr const char* kExtrudeVals = "Extrudevals";

// Writes an integer attribute after checking lo <= value <= hi (code when outside).
VqStatus set_int_checked(hid_t grid, const char* name, int value, int lo, int hi, VqStatus code) {
  // Both bounds are inclusive, and the check comes before the write, so a refused value leaves an
  // attribute stored earlier as it was.
  if (value < lo || value > hi) return code;
  return vqpWriteAttributeInt(grid, name, 1, &value);
}

// Two separate answers: is_defined is about the attribute, while the returned status is about the
// query itself.
VqStatus defined(hid_t grid, const char* name, bool& is_defined) { return vqpAttributeExists(grid, name, is_defined); }

// A new 1-D contiguous, unfiltered double dataset of n values.
VqStatus write_doubles(hid_t grid, const char* name, int n, const double* values) {
  // Must come before the cast below, where -1 would turn into 2^64 - 1 rows. Zero passes and asks
  // for a dataset of extent 0.
  if (n < 0) return kVqTooFew;
  VqDatasetLayout layout;
  vqpLayoutInit(layout, 1, false, -1);
  const std::uint64_t un = static_cast<std::uint64_t>(n);
  vqpLayoutSetDim(layout, 0, un, un, un);
  return vqpWriteNewDoubleDataset(grid, name, layout, values);
}

}  // namespace

void VQ_CREATE_GROUP_FOR_GRID(VqId parent, const std::string& path, VqId& grid, VqStatus& status) {
  // The result is either the new identifier or a negative failure, and grid receives it in both
  // cases, so test status before using grid. The group stays open for the caller.
  status = vqpMakeTypedGroup(parent, vqpText(path), kVqTypeGrid);
  grid = status;
}

// ---- Setters ----------------------------------------------------------------------------------

void VQ_SET_GRID_TYPE(VqId grid, int value, VqStatus& status) {
  status = set_int_checked(grid, kGridType, value, 0, 3, kVqGridSetting);
}
void VQ_SET_NUMBER_OF_DIMENSIONS(VqId grid, int value, VqStatus& status) {
  // VQ_SET_GRID_COORDS_K reads this value back and accepts only 3, so set it before writing K
  // coordinates.
  status = set_int_checked(grid, kNumDims, value, 2, 3, kVqGridDims);
}
void VQ_SET_EXTRUSION_TYPE(VqId grid, int value, VqStatus& status) {
  // Type 1 can be stored here, but VQ_WRITE_EXTRUDE_LAYER_DATA answers it with kVqExtrusionType,
  // since it takes layer values for types 0, 2 and 3 only.
  status = set_int_checked(grid, kExtrudeType, value, 0, 3, kVqGridSetting);
}
void VQ_SET_ORIENTATION(VqId grid, int value, VqStatus& status) {
  status = set_int_checked(grid, kOrientation, value, 0, 1, kVqGridSetting);
}
void VQ_SET_COMPUTATIONAL_ORIGIN(VqId grid, int value, VqStatus& status) { status = vqpWriteAttributeInt1(grid, kCompOrigin, value); }
void VQ_SET_U_DIRECTION(VqId grid, int value, VqStatus& status) { status = vqpWriteAttributeInt1(grid, kDirection, value); }
// Counts cells, not edges or corners: the extrusion check adds 1 itself where it needs corners. It
// reads NumI and NumJ from the file, so both must be stored before extrusion values of type 2 or
// 3.
void VQ_SET_NUMBER_CELLS_IN_I(VqId grid, int value, VqStatus& status) { status = vqpWriteAttributeInt1(grid, kNumI, value); }
void VQ_SET_NUMBER_CELLS_IN_J(VqId grid, int value, VqStatus& status) { status = vqpWriteAttributeInt1(grid, kNumJ, value); }
void VQ_SET_NUMBER_CELLS_IN_K(VqId grid, int value, VqStatus& status) { status = vqpWriteAttributeInt1(grid, kNumK, value); }

void VQ_SET_ORIGIN(VqId grid, double x, double y, double z, VqStatus& status) {
  // One attribute of three elements in the order x, y, z; VQ_GET_ORIGIN relies on the same length
  // and order.
  const double xyz[3] = {x, y, z};
  status = vqpWriteAttributeDouble(grid, kOrigin, 3, xyz);
}
void VQ_SET_BEARING(VqId grid, double value, VqStatus& status) { status = vqpWriteAttributeDouble1(grid, kBearing, value); }
void VQ_SET_DIP(VqId grid, double value, VqStatus& status) { status = vqpWriteAttributeDouble1(grid, kDip, value); }
void VQ_SET_ROLL(VqId grid, double value, VqStatus& status) { status = vqpWriteAttributeDouble1(grid, kRoll, value); }

void VQ_SET_GRID_COORDS_I(VqId grid, int n, const double* values, VqStatus& status) {
  // The length comes from n alone and NumI is not consulted, so coordinates and cell counts can be
  // written in either order.
  status = write_doubles(grid, "CoordsI", n, values);
}
void VQ_SET_GRID_COORDS_J(VqId grid, int n, const double* values, VqStatus& status) {
  status = write_doubles(grid, "CoordsJ", n, values);
}
void VQ_SET_GRID_COORDS_K(VqId grid, int n, const double* values, VqStatus& status) {
  // K coordinates belong to 3-D grids only. The dimension count is read from the group, so if it
  // has not been set the read's failure is returned and no dataset is written.
  int dims = 0;
  status = vqpReadAttributeInt(grid, kNumDims, 1, &dims);
  if (status < 0) return;
  if (dims != 3) {
    status = kVqGridDims;
    return;
  }
  status = write_doubles(grid, "CoordsK", n, values);
}

// Works out how many values the stored extrusion type calls for and writes only if n equals that.
// With NumI = 4, NumJ = 3 and 2 layers, type 0 needs 2 values, type 2 needs 5 * 4 * 2 = 40 and
// type 3 needs 4 * 3 * 2 = 24.
void VQ_WRITE_EXTRUDE_LAYER_DATA(VqId grid, int layers, int n, const double* values, VqStatus& status) {
  int type = 0;
  status = vqpReadAttributeInt(grid, kExtrudeType, 1, &type);
  if (status < 0) return;
  // Held in 64 bits because the product can pass the int range: 50000 by 50000 cells already give
  // 2.5e9, which must compare as different from n and not wrap round to match it.
  std::int64_t expected = 0;
  if (type == 0) {
    expected = layers;
  } else if (type == 2 || type == 3) {
    int ni = 0, nj = 0;
    status = vqpReadAttributeInt(grid, kNumI, 1, &ni);
    // NumJ is read only if NumI was, so the single test below covers both reads and keeps the
    // first failure.
    if (status >= 0) status = vqpReadAttributeInt(grid, kNumJ, 1, &nj);
    if (status < 0) return;
    // Values at the cell corners for type 2, at the cell centres for type 3.
    const std::int64_t corners = type == 2 ? std::int64_t{ni + 1LL} * (nj + 1LL) : std::int64_t{ni} * nj;
    expected = corners * layers;
  } else {
    status = kVqExtrusionType;
    return;
  }
  // Checked before anything is written, so a wrong count changes neither the layer attribute nor
  // the dataset.
  if (expected != n) {
    status = kVqExtrusionCount;
    return;
  }
  // The layer count stays even when the values cannot be written (they may exist already).
  vqpWriteAttributeInt1(grid, kExtrudeLayers, layers);
  status = write_doubles(grid, kExtrudeVals, n, values);
}

// ---- Getters ----------------------------------------------------------------------------------

void VQ_GET_GRID_TYPE(VqId grid, int& value, VqStatus& status) { status = vqpReadAttributeInt1(grid, kGridType, value); }
void VQ_GET_NUMBER_OF_DIMENSIONS(VqId grid, int& value, VqStatus& status) { status = vqpReadAttributeInt1(grid, kNumDims, value); }
void VQ_GET_EXTRUSION_TYPE(VqId grid, int& value, VqStatus& status) { status = vqpReadAttributeInt1(grid, kExtrudeType, value); }
void VQ_GET_ORIENTATION(VqId grid, int& value, VqStatus& status) { status = vqpReadAttributeInt1(grid, kOrientation, value); }
void VQ_GET_COMPUTATIONAL_ORIGIN(VqId grid, int& value, VqStatus& status) {
  status = vqpReadAttributeInt1(grid, kCompOrigin, value);
}
void VQ_GET_U_DIRECTION(VqId grid, int& value, VqStatus& status) { status = vqpReadAttributeInt1(grid, kDirection, value); }
void VQ_GET_NUMBER_CELLS_IN_I(VqId grid, int& value, VqStatus& status) { status = vqpReadAttributeInt1(grid, kNumI, value); }
void VQ_GET_NUMBER_CELLS_IN_J(VqId grid, int& value, VqStatus& status) { status = vqpReadAttributeInt1(grid, kNumJ, value); }
void VQ_GET_NUMBER_CELLS_IN_K(VqId grid, int& value, VqStatus& status) { status = vqpReadAttributeInt1(grid, kNumK, value); }
void VQ_GET_EXTRUDE_NUM_LAYERS(VqId grid, int& value, VqStatus& status) {
  // The layer count has no setter of its own; VQ_WRITE_EXTRUDE_LAYER_DATA stores it together with
  // the values.
  status = vqpReadAttributeInt1(grid, kExtrudeLayers, value);
}
void VQ_GET_BEARING(VqId grid, double& value, VqStatus& status) { status = vqpReadAttributeDouble1(grid, kBearing, value); }
void VQ_GET_DIP(VqId grid, double& value, VqStatus& status) { status = vqpReadAttributeDouble1(grid, kDip, value); }
void VQ_GET_ROLL(VqId grid, double& value, VqStatus& status) { status = vqpReadAttributeDouble1(grid, kRoll, value); }

void VQ_GET_ORIGIN(VqId grid, double& x, double& y, double& z, VqStatus& status) {
  // Read into a local array first, so the caller's x, y and z keep their values when the read
  // fails.
  double xyz[3] = {0, 0, 0};
  status = vqpReadAttributeDouble(grid, kOrigin, 3, xyz);
  if (status < 0) return;
  x = xyz[0];
  y = xyz[1];
  z = xyz[2];
}

// This query and those below let a caller tell a setting that was not stored from a getter that
// failed for another reason.
void VQ_ORIGIN_DEFINED(VqId grid, bool& is_defined, VqStatus& status) { status = defined(grid, kOrigin, is_defined); }
void VQ_BEARING_DEFINED(VqId grid, bool& is_defined, VqStatus& status) {
  status = defined(grid, kBearing, is_defined);
}
void VQ_DIP_DEFINED(VqId grid, bool& is_defined, VqStatus& status) { status = defined(grid, kDip, is_defined); }
void VQ_ROLL_DEFINED(VqId grid, bool& is_defined, VqStatus& status) { status = defined(grid, kRoll, is_defined); }
void VQ_COMPUTATIONAL_ORIGIN_DEFINED(VqId grid, bool& is_defined, VqStatus& status) {
  status = defined(grid, kCompOrigin, is_defined);
}
void VQ_GET_U_DIRECTION_DEFINED(VqId grid, bool& is_defined, VqStatus& status) {
  status = defined(grid, kDirection, is_defined);
}

void VQ_GET_GRID_COORDS_I(VqId grid, int n, double* values, VqStatus& status) {
  status = vqpRead1DDoubleExact(grid, "CoordsI", n, values);
}
void VQ_GET_GRID_COORDS_J(VqId grid, int n, double* values, VqStatus& status) {
  status = vqpRead1DDoubleExact(grid, "CoordsJ", n, values);
}
void VQ_GET_GRID_COORDS_K(VqId grid, int n, double* values, VqStatus& status) {
  // Unlike the setter, this does not look at the dimension count; the outcome rests on the dataset
  // alone.
  status = vqpRead1DDoubleExact(grid, "CoordsK", n, values);
}
void VQ_GET_EXTRUDE_VALUES(VqId grid, int n, double* values, VqStatus& status) {
  // Here n is the total number of values, not of layers: 40 for the type 2 grid of 4 by 3 cells
  // with 2 layers.
  status = vqpRead1DDoubleExact(grid, kExtrudeVals, n, values);
}

// ---- Property groups and search ---------------------------------------------------------------

void VQ_CREATE_GRID_PROPERTY_GROUP(VqId grid, VqId& group, VqStatus& status) {
  // The same call as in VQ_GET_GRID_PROPERTY_GROUP, as with the cell and node pairs below, so any
  // change to vqpPropertyGroupAt alters creating and getting alike.
  status = vqpPropertyGroupAt(grid, kVqTypeProperties, group);
}
void VQ_GET_GRID_PROPERTY_GROUP(VqId grid, VqId& group, VqStatus& status) {
  status = vqpPropertyGroupAt(grid, kVqTypeProperties, group);
}
void VQ_CREATE_GRID_CELL_PROP_GRP(VqId grid, VqId& group, VqStatus& status) {
  status = vqpPropertyGroupAt(grid, "GridCellProps", group);
}
void VQ_GET_GRID_CELL_PROPERTY_GROUP(VqId grid, VqId& group, VqStatus& status) {
  status = vqpPropertyGroupAt(grid, "GridCellProps", group);
}
void VQ_CREATE_GRID_NODE_PROP_GRP(VqId grid, VqId& group, VqStatus& status) {
  status = vqpPropertyGroupAt(grid, "GridNodeProps", group);
}
void VQ_GET_GRID_NODE_PROPERTY_GROUP(VqId grid, VqId& group, VqStatus& status) {
  status = vqpPropertyGroupAt(grid, "GridNodeProps", group);
}

void VQ_GRP_PTHS_SZ_FOR_GRIDS(VqId start, int& count, int& max_length, VqStatus& status) {
  // Call this before VQ_GET_GROUP_PATHS_FOR_GRIDS with the same start: the count and longest
  // length found here are the sizes that function takes.
  status = vqpCountGroupPaths(start, kVqTypeGrid, count, max_length);
}

void VQ_GET_GROUP_PATHS_FOR_GRIDS(VqId start, int count, int max_length, std::vector<std::string>& paths,
                                  VqStatus& status) {
  status = vqpCollectGroupPaths(start, kVqTypeGrid, count, max_length, paths);
}

}  // namespace tqr
