// VOQA geometric paths: particle positions written one time step at a time into a growing
// "Locations" dataset [steps][paths][3] with its "Times", the running coordinate minima and
// maxima, and the readers by time step, by path and for a set of paths.
#include <cfloat>
#include <cmath>

#include "modeldata/voqa_private.h"

namespace tqr {

namespace {

// kGuid, kTimes and kLocations name member datasets of the path group, while the four Geompath
// names are attributes on the group itself. All of them are stored in the file, so a changed
// spelling would no longer find the data of files already written.
constexpr const char* kGuid = "Guid";
constexpr const char* kCompression = "GeompathCompression";
constexpr const char* kNullValue = "GeompathNullvalue";
constexpr const char* kTimes = "Times";
constexpr const char* kLocations = "Locations";
constexpr const char* kMins = "GeompathMins";
constexpr const char* kMaxs = "GeompathMaxs";

// The writer keeps the running minima and maxima by coordinate position modulo 3.
constexpr int kPathDims = 3;

// Records the message and hands back kVqFailure, so a caller can report and leave in a single
// return statement.
VqStatus fail(const char* message) {
  vqpRecordMessage(message);
  return kVqFailure;
}

// Overwrites an existing double attribute of n values in place.
VqStatus rewrite_doubles(hid_t object, const char* name, const double* values) {
  // H5Aopen needs the attribute to exist, and H5Awrite transfers as many doubles as it holds, so
  // values must supply that many.
  VqHandle attr(H5Aopen(object, name, H5P_DEFAULT));
  if (!attr) return attr.get();
  return H5Awrite(attr.get(), H5T_NATIVE_DOUBLE, values);
}

// Opens a member dataset and reads its shape: the open failure, -4101 when its dataspace is not
// simple, -1 for a rank other than rank, else 1.
VqStatus simple_shape(hid_t group, const char* name, int rank, VqShape& shape) {
  VqHandle dset(H5Dopen2(group, name, H5P_DEFAULT));
  if (!dset) return dset.get();
  VqStatus st = vqpDatasetShape(dset.get(), shape);
  if (st < 0) return st;
  if (!shape.simple) return kVqNotSimple;
  if (shape.rank != rank) return kVqFailure;
  return 1;
}

// One dimension of "Locations" (1 paths, 2 dimensionality) or of "Times" (0).
VqStatus path_extent(hid_t group, const char* name, int rank, int index, int& count) {
  VqShape shape;
  VqStatus st = simple_shape(group, name, rank, shape);
  if (st < 0) return st;
  // count is assigned only after the rank check, which also keeps index within dims; on failure
  // the caller's count stays as it was.
  count = static_cast<int>(shape.dims[static_cast<size_t>(index)]);
  return 1;
}

// Updates the running minima and maxima with one step of n paths.
VqStatus update_min_max(hid_t group, int n, const double* locations) {
  bool have_min = false, have_max = false;
  vqpAttributeExists(group, kMins, have_min);
  vqpAttributeExists(group, kMaxs, have_max);
  double mins[kPathDims], maxs[kPathDims];
  if (!have_min && !have_max) {
    for (int c = 0; c < kPathDims; ++c) {
      // Starting from the opposite extremes lets any ordinary coordinate replace them. The
      // attributes are created here with these placeholders because rewrite_doubles at the end can
      // only overwrite existing ones.
      mins[c] = DBL_MAX;
      maxs[c] = -DBL_MAX;
    }
    if (vqpWriteAttributeDouble(group, kMins, kPathDims, mins) < 0 ||
        vqpWriteAttributeDouble(group, kMaxs, kPathDims, maxs) < 0)
      return fail("Error-Can't setup mins and maxes of Geometric Paths");
  } else if (have_min != have_max) {
    // The two attributes are created as a pair, so finding just one means the stored state cannot
    // be continued, and the step is refused instead of restarting the extremes.
    return fail("Error-Inconsistend mins and maxes of Geometric Paths");
  } else {
    VqStatus st = vqpReadAttributeDouble(group, kMins, kPathDims, mins);
    if (st >= 0) st = vqpReadAttributeDouble(group, kMaxs, kPathDims, maxs);
    if (st < 0) return st;
  }
  // Every value counts, null values included; quiet comparisons leave NaNs out without trapping.
  const long total = static_cast<long>(n) * kPathDims;
  for (long k = 0; k < total; ++k) {
    // Coordinates lie path after path, so k modulo 3 picks the axis. On a first step with two
    // paths {1,5,2, 4,0,2} the minima become {1,0,2} and the maxima {4,5,2}.
    const int c = static_cast<int>(k % kPathDims);
    if (std::isless(locations[k], mins[c])) mins[c] = locations[k];
    if (std::isgreater(locations[k], maxs[c])) maxs[c] = locations[k];
  }
  VqStatus st = rewrite_doubles(group, kMins, mins);
  if (st >= 0) st = rewrite_doubles(group, kMaxs, maxs);
  return st;
}

// The first step: "Locations" [1][n][d], growing in steps and paths, filled with the null value.
VqStatus create_locations(hid_t group, int compression, int n, int d, const double* locations) {
  // The null value has to be known before the dataset exists, because HDF5 fixes the fill value at
  // creation. It is the one stored on the group by VQ_CREATE_GEOMETRIC_PATH_GROUP.
  double null_value = 0.0;
  if (vqpReadAttributeDouble(group, kNullValue, 1, &null_value) < 0)
    return fail("Error-Unable to read Geometric Path NullValue");
  VqDatasetLayout layout;
  vqpLayoutInit(layout, 3, true, compression);
  const std::uint64_t un = static_cast<std::uint64_t>(n), ud = static_cast<std::uint64_t>(d);
  // Arguments are the index, then current size, maximum and chunk size. With n = 5 and d = 3 the
  // dataset starts as [1][5][3] in chunks of 1 x 20 x 3. A chunk wider than the current 5 paths is
  // allowed because that dimension is unlimited, whereas the fixed last dimension limits its chunk
  // to d.
  vqpLayoutSetDim(layout, 0, 1, kVqUnlimited, 1);
  vqpLayoutSetDim(layout, 1, un, kVqUnlimited, 20);
  vqpLayoutSetDim(layout, 2, ud, ud, ud);
  vqpLayoutSetFill(layout, H5T_NATIVE_DOUBLE, &null_value);
  return vqpWriteNewDoubleDataset(group, kLocations, layout, locations);
}

// A later step: the path dimension may grow (never shrink), then one row is appended.
VqStatus append_locations(hid_t group, int n, int d, const double* locations) {
  {
    // The enclosing braces end this handle's life before the append, which opens the dataset again
    // by name and so reads the shape as widened here.
    VqHandle dset(H5Dopen2(group, kLocations, H5P_DEFAULT));
    if (!dset) return dset.get();
    VqShape shape;
    VqStatus st = vqpDatasetShape(dset.get(), shape);
    if (st < 0) return st;
    if (!shape.simple) return fail("Error-Geometric Paths data is not simple");
    if (shape.rank != d) return fail("Error-Can't get Geometric Paths data info");
    const hsize_t stored = shape.dims[1];
    if (static_cast<hsize_t>(n) < stored) return fail("Error-Can't reduce the number of Geometric Paths");
    // Widening keeps the step count and changes only the path dimension. Going from 20 to 25 paths
    // turns [4][20][3] into [4][25][3], and the five new paths read as the fill value in the four
    // older steps.
    if (static_cast<hsize_t>(n) > stored) {
      hsize_t dims[3] = {shape.dims[0], static_cast<hsize_t>(n), shape.dims[2]};
      if (H5Dset_extent(dset.get(), dims) < 0) return fail("Error-Can't extend the space of the Geometric Paths");
    }
  }
  // The append insists that n equals the stored path count, so the widening above must come first.
  return vqpAppendExtend3DDouble(group, kLocations, 1, n, d, locations);
}

// Reads blocks of "Locations" after finding the dimensionality.
VqStatus read_blocks(hid_t group, std::vector<VqBlock3>& blocks, double* locations) {
  int d = 0;
  if (path_extent(group, kLocations, 3, 2, d) < 0) return fail("Error-Unable to get particle dimensionality");
  for (VqBlock3& b : blocks) {
    // Callers set only the step and path ranges; the coordinate range is completed here, so every
    // block covers whole locations of d values.
    b.start[2] = 0;
    b.count[2] = static_cast<hsize_t>(d);
  }
  return vqpRead3DDoubleBlocks(group, kLocations, blocks, locations);
}

// A 1-based first index and a count as a 0-based block range; false when either is below 1.
bool block_range(int first, int count, hsize_t& start, hsize_t& n) {
  // Testing before the casts keeps zero or negative input from wrapping to a huge unsigned value.
  // First 5 with count 3 gives start 4 and n 3, the 0-based entries 4 to 6. The upper end is
  // checked later, against the dataset's extent.
  if (first < 1 || count < 1) return false;
  start = static_cast<hsize_t>(first - 1);
  n = static_cast<hsize_t>(count);
  return true;
}

}  // namespace

// ---- Private growing and reading helpers ------------------------------------------------------

namespace {

// Opens a member dataset that must be of the float class and of the given rank (-4304).
VqStatus open_float_dataset(hid_t location, const std::string& name, int rank, VqHandle& dset, VqShape& shape) {
  // On success dset stays open for the caller and shape is filled. A missing dataset, a non-float
  // class and a wrong rank all give the same status.
  dset.reset(vqpOpenDatasetQuietly(location, name));
  if (!dset) return kVqBadObject;
  VqHandle type(H5Dget_type(dset.get()));
  if (!type || H5Tget_class(type.get()) != H5T_FLOAT) return kVqBadObject;
  if (vqpDatasetShape(dset.get(), shape) < 0 || !shape.simple || shape.rank != rank) return kVqBadObject;
  return 1;
}

// True when k more rows fit below the maximum first extent. With 8 rows and a maximum of 10, k = 2
// fits and k = 3 does not; an unlimited extent accepts any k.
bool room_for(const VqShape& shape, std::uint64_t k) {
  return shape.maxdims[0] == H5S_UNLIMITED || shape.maxdims[0] >= shape.dims[0] + k;
}

// Writes the block [start0, start0 + count[0]) x all of the inner extents from native doubles.
VqStatus write_rows(hid_t dset, int rank, const hsize_t* start, const hsize_t* count, const double* values) {
  // The dataspace is fetched here, after the callers have extended the dataset, so the selection
  // can reach the new rows. One taken earlier would still have the old extent.
  VqHandle fspace(H5Dget_space(dset));
  if (!fspace) return fspace.get();
  herr_t st = H5Sselect_hyperslab(fspace.get(), H5S_SELECT_SET, start, nullptr, count, nullptr);
  if (st < 0) return st;
  // The memory space has the same shape as the file block, so values must be contiguous with the
  // last dimension varying fastest.
  VqHandle mspace(H5Screate_simple(rank, count, nullptr));
  if (!mspace) return mspace.get();
  return H5Dwrite(dset, H5T_NATIVE_DOUBLE, mspace.get(), fspace.get(), H5P_DEFAULT, values);
}

}  // namespace

VqStatus vqpAppendExtend1DDouble(hid_t location, const std::string& name, int k, const double* values) {
  VqHandle dset;
  VqShape shape;
  // The order of the tests matters: shape has extents only once open_float_dataset succeeds, so
  // room_for must come after it.
  if (k < 1 || open_float_dataset(location, name, 1, dset, shape) < 0 || !room_for(shape, k)) return kVqBadObject;
  hsize_t dims[1] = {shape.dims[0] + static_cast<hsize_t>(k)};
  herr_t st = H5Dset_extent(dset.get(), dims);
  if (st < 0) return st;
  // shape still holds the extent from before the growth, which is where the new values begin. With
  // 4 stored times and k = 1 the extent becomes 5 and the write starts at 4.
  const hsize_t start[1] = {shape.dims[0]};
  const hsize_t count[1] = {static_cast<hsize_t>(k)};
  return write_rows(dset.get(), 1, start, count, values);
}

VqStatus vqpAppendExtend3DDouble(hid_t location, const std::string& name, int k, int n, int d,
                                 const double* values) {
  VqHandle dset;
  VqShape shape;
  // Only the first extent grows here; n and d must match what is stored. Appending one step to
  // [4][20][3] gives [5][20][3] and writes 60 doubles from start {4,0,0}.
  if (k < 1 || open_float_dataset(location, name, 3, dset, shape) < 0 || !room_for(shape, k) ||
      shape.dims[1] != static_cast<hsize_t>(n) || shape.dims[2] != static_cast<hsize_t>(d))
    return kVqBadObject;
  hsize_t dims[3] = {shape.dims[0] + static_cast<hsize_t>(k), shape.dims[1], shape.dims[2]};
  herr_t st = H5Dset_extent(dset.get(), dims);
  if (st < 0) return st;
  const hsize_t start[3] = {shape.dims[0], 0, 0};
  const hsize_t count[3] = {static_cast<hsize_t>(k), shape.dims[1], shape.dims[2]};
  return write_rows(dset.get(), 3, start, count, values);
}

VqStatus vqpRead1DDoubleExact(hid_t location, const std::string& name, int n, double* values) {
  VqHandle dset(vqpOpenDatasetQuietly(location, name));
  if (!dset) return kVqBadObject;
  VqShape shape;
  // A negative n cast to hsize_t becomes a huge number, and the separate n < 0 test refuses it in
  // any case.
  if (vqpDatasetShape(dset.get(), shape) < 0 || !shape.simple || shape.rank != 1 ||
      shape.dims[0] != static_cast<hsize_t>(n) || n < 0)
    return kVqBadObject;
  // An empty dataset matched by n = 0 is a success, and values is not touched.
  if (n == 0) return 0;
  return H5Dread(dset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
}

VqStatus vqpRead3DDoubleBlocks(hid_t location, const std::string& name, const std::vector<VqBlock3>& blocks,
                               double* values) {
  VqHandle dset;
  VqShape shape;
  if (open_float_dataset(location, name, 3, dset, shape) < 0) return kVqBadObject;
  if (blocks.empty()) return kVqTooFew;
  VqHandle fspace(H5Dget_space(dset.get()));
  if (!fspace) return fspace.get();
  // A new file dataspace has everything selected, so the first block must replace that selection;
  // combining it with OR would leave the whole dataset selected.
  bool first = true;
  for (const VqBlock3& b : blocks) {
    // Each block is checked against the extent before it is selected, and a single bad block ends
    // the call before anything is read.
    for (int i = 0; i < 3; ++i)
      if (b.count[i] < 1 || b.start[i] + b.count[i] > shape.dims[static_cast<size_t>(i)]) return kVqBadCount;
    herr_t st = H5Sselect_hyperslab(fspace.get(), first ? H5S_SELECT_SET : H5S_SELECT_OR, b.start, nullptr,
                                    b.count, nullptr);
    if (st < 0) return st;
    first = false;
  }
  // The size comes from the selection and not from the sum of the counts, because points shared by
  // overlapping blocks are selected once.
  const hssize_t npoints = H5Sget_select_npoints(fspace.get());
  if (npoints < 0) return kVqFailure;
  const hsize_t mdim = static_cast<hsize_t>(npoints);
  // The flat memory space packs the selected values in the dataset's own order, whatever the order
  // of the blocks in the list.
  VqHandle mspace(H5Screate_simple(1, &mdim, nullptr));
  if (!mspace) return mspace.get();
  return H5Dread(dset.get(), H5T_NATIVE_DOUBLE, mspace.get(), fspace.get(), H5P_DEFAULT, values);
}

VqStatus vqpRead3DDoubleBlock(hid_t location, const std::string& name, const VqBlock3& block, double* values) {
  return vqpRead3DDoubleBlocks(location, name, {block}, values);
}

// ---- Call layer -------------------------------------------------------------------------------

void VQ_CREATE_GEOMETRIC_PATH_GROUP(VqId parent, const std::string& path, const std::string& guid,
                                    int compression, VqId& group, double null_value, VqStatus& status) {
  group = vqpMakeTypedGroup(parent, vqpText(path), kVqTypeGeomPaths);
  // The identifier doubles as the status, so a failed creation reports its negative value; after
  // success the later writes overwrite it.
  status = group;
  if (group < 0) {
    vqpRecordMessage("Failure creating Geometric Path Group");
    return;
  }
  VqHandle handle(group);  // closed again when a later step fails
  status = vqpWriteStringDataset(group, kGuid, vqpText(guid));
  if (status < 0) {
    vqpRecordMessage("Failure writing GUID for Geometric Path Group");
    return;
  }
  // VQ_WRITE_PARTICLE_TIMESTEP reads this level back and applies it when it creates the time and
  // location datasets.
  status = vqpWriteAttributeInt1(group, kCompression, compression);
  if (status < 0) {
    vqpRecordMessage("Failure writing compression type for Geometric Path Group");
    return;
  }
  status = vqpWriteAttributeDouble1(group, kNullValue, null_value);
  if (status < 0) {
    vqpRecordMessage("Failure writing NULLVALUE for Geometric Path Group");
    return;
  }
  // Ownership passes to the caller, who now has to close group. After an earlier return the handle
  // has closed it, so status must be checked before group is used.
  handle.release();
}

// Appends one time and one row of n paths, creating the datasets on the first call, then updates
// the extremes. A call may bring more paths than the step before but not fewer. locations holds n
// x 3 doubles, path after path.
void VQ_WRITE_PARTICLE_TIMESTEP(VqId group, int d, double time, int n, const double* locations,
                                VqStatus& status) {
  if (n < 1) {
    status = fail("Error-Trying to save a timestep with 0 Geometric Paths");
    return;
  }
  // Later steps and the running minima and maxima take three coordinates per path, so any other
  // dimensionality is refused before anything is written.
  if (d != kPathDims) {
    status = fail("Error-Geometric Paths need three coordinates per path");
    return;
  }
  const bool have_locations = vqpMemberExists(group, kLocations);
  const bool have_times = vqpMemberExists(group, kTimes);
  int compression = -1;
  // The level is used only when a dataset is created, yet it is read on each step, so a group
  // lacking the attribute is refused before anything is written.
  status = vqpReadAttributeInt(group, kCompression, 1, &compression);
  if (status < 0) return;

  if (!have_times) {
    VqDatasetLayout layout;
    vqpLayoutInit(layout, 1, true, compression);
    // One time to begin with, unlimited growth and chunks of 10, since later calls add a single
    // value each.
    vqpLayoutSetDim(layout, 0, 1, kVqUnlimited, 10);
    status = vqpWriteNewDoubleDataset(group, kTimes, layout, &time);
    if (status < 0) {
      vqpRecordMessage("Error-Unable to write Geometric Path times");
      return;
    }
  } else {
    status = vqpAppendExtend1DDouble(group, kTimes, 1, &time);
    if (status < 0) return;
  }

  const VqStatus written = have_locations ? append_locations(group, n, d, locations)
                                          : create_locations(group, compression, n, d, locations);
  if (written < 0) {
    status = written;
    return;
  }
  // Runs after the locations are stored, so a step whose locations were refused does not alter the
  // extremes.
  const VqStatus st = update_min_max(group, n, locations);
  // On success the status is the one from the location write; the update contributes only its
  // failures.
  status = st < 0 ? st : written;
}

void VQ_GET_PATH_NULL_VAL(VqId group, double& null_value, VqStatus& status) {
  status = vqpReadAttributeDouble1(group, kNullValue, null_value);
}

// Gives the current width of the dataset. Since that width never shrinks, it is the largest path
// count of the steps so far, and early steps may have had fewer.
void VQ_GET_NUMBER_OF_PATHS(VqId group, int& count, VqStatus& status) {
  status = path_extent(group, kLocations, 3, 1, count);
}

// Counts the entries of "Times", not the rows of "Locations".
void VQ_GET_NUMBER_OF_TIMES(VqId group, int& count, VqStatus& status) {
  status = path_extent(group, kTimes, 1, 0, count);
}

void VQ_GET_PATH_DIMENSIONALITY(VqId group, int& count, VqStatus& status) {
  status = path_extent(group, kLocations, 3, 2, count);
}

// n must equal the count from VQ_GET_NUMBER_OF_TIMES exactly; a smaller n is refused and does not
// give a partial read.
void VQ_GET_PATH_TIMES_ARRAY(VqId group, int n, double* times, VqStatus& status) {
  status = vqpRead1DDoubleExact(group, kTimes, n, times);
}

void VQ_READ_PATH_LOCATIONS_AT_TIME(VqId group, int step, int first_path, int m, double* locations,
                                    VqStatus& status) {
  std::vector<VqBlock3> blocks(1);
  VqBlock3& b = blocks[0];
  // Step 2 with first_path 5 and m = 3 selects start {1,4,0} and count {1,3,3}, so locations
  // receives 9 doubles, path after path.
  if (!block_range(step, 1, b.start[0], b.count[0]) || !block_range(first_path, m, b.start[1], b.count[1])) {
    status = kVqBadCount;
    return;
  }
  status = read_blocks(group, blocks, locations);
}

void VQ_READ_PATH_LOCS_FOR_PART(VqId group, int path, int first_step, int k, double* locations,
                                VqStatus& status) {
  std::vector<VqBlock3> blocks(1);
  VqBlock3& b = blocks[0];
  // The same block with the roles swapped: path 4 from step 2 for k = 3 selects start {1,3,0} and
  // count {3,1,3}, giving the path's positions in step order.
  if (!block_range(first_step, k, b.start[0], b.count[0]) || !block_range(path, 1, b.start[1], b.count[1])) {
    status = kVqBadCount;
    return;
  }
  status = read_blocks(group, blocks, locations);
}

// Output follows stored order, by step and then by ascending path number, not the order of paths.
// A repeated path is read once: paths {7,3,7} with k = 2 give 12 doubles, path 3 before path 7
// within each step.
void VQ_READ_PATH_LOCS_FOR_PARTS(VqId group, int m, const std::int32_t* paths, int first_step, int k,
                                 double* locations, VqStatus& status) {
  // A negative m would become a huge size in the cast, so it counts as zero. The empty list then
  // reaches vqpRead3DDoubleBlocks, which answers kVqTooFew.
  std::vector<VqBlock3> blocks(static_cast<size_t>(m > 0 ? m : 0));
  for (size_t i = 0; i < blocks.size(); ++i) {
    VqBlock3& b = blocks[i];
    if (!block_range(first_step, k, b.start[0], b.count[0]) || !block_range(paths[i], 1, b.start[1], b.count[1])) {
      status = kVqBadCount;
      return;
    }
  }
  status = read_blocks(group, blocks, locations);
}

// First of two passes: count and max_length, the longest path plus one, are the sizes that
// VQ_GRP_PTHS_FOR_GEOM_PTHS takes.
void VQ_GRP_PTHS_SZ_FOR_GEOM_PTHS(VqId start, int& count, int& max_length, VqStatus& status) {
  status = vqpCountGroupPaths(start, kVqTypeGeomPaths, count, max_length);
}

// Paths are relative to start, and at most count of them are returned, so both passes should use
// the same start.
void VQ_GRP_PTHS_FOR_GEOM_PTHS(VqId start, int count, int max_length, std::vector<std::string>& paths,
                               VqStatus& status) {
  status = vqpCollectGroupPaths(start, kVqTypeGeomPaths, count, max_length, paths);
}

}  // namespace tqr
