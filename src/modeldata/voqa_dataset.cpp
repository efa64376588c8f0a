// VOQA scalar and vector dataset groups: creation, describing attributes and queries, plus the
// "NumTimes" helpers and the per-step minimum/maximum kernels shared with the time-step code.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "modeldata/voqa_private.h"

namespace tqr {

namespace {

constexpr const char* kTimes = "Times";
constexpr const char* kValues = "Values";
constexpr const char* kActive = "Active";
constexpr const char* kIndices = "Indices";
constexpr const char* kNumTimes = "NumTimes";
// Entries read per step when counting indices, which bounds the buffer however long the row is.
// With 5000000 entries the steps are 2000000, 2000000 and 1000000.
constexpr hsize_t kIndexBlock = 2000000;

// Shared by the scalar and vector creators, which differ only in type. The return value on success
// is the identifier also stored in dataset, and the caller closes it. After a negative return
// dataset must not be used, since the group may already be closed.
VqStatus create_dataset_group(hid_t parent, const std::string& path, const std::string& units,
                              const std::string& time_units, int compression, const char* type,
                              VqId& dataset) {
  // A group already at path is replaced: its link is removed and a fresh group made.
  bool exists;
  {
    // The group is usually absent, so the failed open is kept out of the message list. The block
    // also closes the old group and restores error recording before the deletion below.
    VqErrorSilencer quiet;
    VqHandle old(H5Gopen2(parent, path.c_str(), H5P_DEFAULT));
    exists = old.valid();
  }
  if (exists) {
    // Without this, vqpMakeTypedGroup would reopen the old group and its former members would
    // remain under the new dataset. Deleting removes the link; an object with another hard link
    // lives on.
    herr_t st = H5Ldelete(parent, path.c_str(), H5P_DEFAULT);
    if (st < 0) return st;
  }
  VqStatus id = vqpMakeTypedGroup(parent, path, type);
  if (id < 0) return id;
  dataset = id;
  // Owns the identifier while the attributes are written, so an early return closes it.
  VqHandle group(id);
  VqStatus st = vqpWriteAttributeString(id, "TimeUnits", time_units);
  // Each write runs only if the previous one succeeded, so st keeps the first error.
  if (st >= 0) st = vqpWriteAttributeString(id, "DatasetUnits", units);
  if (st >= 0) st = vqpWriteAttributeInt(id, "DatasetCompression", 1, &compression);
  if (st < 0) return st;  // the handle closes the new group
  // Gives up ownership without closing, because the caller now holds the identifier.
  return group.release();
}

// Scalar or vector dataset group; -4304 otherwise.
VqStatus require_dataset(hid_t dataset) { return vqpDatasetKind(dataset) != 0 ? 1 : kVqBadObject; }

VqStatus write_int_attr(hid_t dataset, const char* name, int value) {
  return vqpWriteAttributeInt(dataset, name, 1, &value);
}

VqStatus read_int_attr(hid_t dataset, const char* name, int& value) {
  return vqpReadAttributeInt(dataset, name, 1, &value);
}

// Number of entries of row 0 of "Indices" (first k entries) that are not -1.
VqStatus count_indexed_values(hid_t dataset, hsize_t k, int& n) {
  VqHandle dset(H5Dopen2(dataset, kIndices, H5P_DEFAULT));
  if (!dset) return dset.get();
  VqHandle fspace(H5Dget_space(dset.get()));
  if (!fspace) return fspace.get();
  // Room for two extents, which is why the rank is checked before the extents are fetched.
  hsize_t dims[2] = {0, 0};
  if (H5Sget_simple_extent_ndims(fspace.get()) != 2) return kVqBadObject;
  H5Sget_simple_extent_dims(fspace.get(), dims, nullptr);
  std::vector<int> buf;
  VqStatus st = 0;
  long long found = 0;
  for (hsize_t start = 0; start < k; start += kIndexBlock) {
    const hsize_t len = std::min(kIndexBlock, k - start);
    // Row 0 must exist and hold all k entries. With a row of 100 entries and k = 120, the first
    // block already asks for 120 and ends in kVqBadCount.
    if (dims[0] < 1 || start + len > dims[1]) return kVqBadCount;
    // Selects row 0 only, from column start for len columns; later rows are not looked at.
    hsize_t off[2] = {0, start};
    hsize_t cnt[2] = {1, len};
    if (H5Sselect_hyperslab(fspace.get(), H5S_SELECT_SET, off, nullptr, cnt, nullptr) < 0) return kVqBadCount;
    VqHandle mspace(H5Screate_simple(1, &len, nullptr));
    // The last block may be shorter, and resizing keeps stale entries of the previous block out of
    // the count.
    buf.resize(static_cast<size_t>(len));
    st = H5Dread(dset.get(), H5T_NATIVE_INT, mspace.get(), fspace.get(), H5P_DEFAULT, buf.data());
    if (st < 0) return st;
    found += std::count_if(buf.begin(), buf.end(), [](int v) { return v != -1; });
  }
  // Set only after all blocks were read, so an error leaves n unchanged. With k = 0 the loop does
  // not run and n becomes 0.
  n = static_cast<int>(found);
  return st;
}

}  // namespace

// ---- Shared helpers -----------------------------------------------------------------------------

int vqpDatasetKind(hid_t dataset) {
  std::string type;
  if (vqpReadAttributeString(dataset, kVqGroupTypeAttr, type) < 0) return 0;
  if (type == kVqTypeScalar) return 1;
  if (type == kVqTypeVector) return 2;
  return 0;
}

bool vqpMemberExists(hid_t location, const std::string& name) {
  VqErrorSilencer quiet;
  // Tests for the link without opening its target. A negative result, meaning the check itself
  // failed, counts as absent.
  return H5Lexists(location, name.c_str(), H5P_DEFAULT) > 0;
}

// Returns 1 in all cases; the outcome is in num_times, where -1 stands for an absent or unreadable
// attribute. Callers therefore test the number, not the status.
VqStatus vqpReadNumTimes(hid_t location, int& num_times) {
  num_times = -1;
  bool exists = false;
  vqpAttributeExists(location, kNumTimes, exists);
  int n = -1;
  if (exists && vqpReadAttributeInt(location, kNumTimes, 1, &n) >= 0) num_times = n;
  return 1;
}

// Reports the extents of the dataset called name, with the first one limited by the "NumTimes"
// attribute of location. For stored extents 10 by 500 and NumTimes 7, dims is 7 by 500, or 6 by
// 500 with minus_one. maxdims is never limited.
VqStatus vqtGetSimpleDataspaceInfoFromName(hid_t location, const std::string& name, bool minus_one, int& rank,
                                           std::vector<hsize_t>& dims, std::vector<hsize_t>& maxdims) {
  VqHandle dset;
  {
    // Silence covers only the open, since callers probe for datasets that may be missing; later
    // errors are recorded as usual.
    VqErrorSilencer quiet;
    dset.reset(H5Dopen2(location, name.c_str(), H5P_DEFAULT));
  }
  if (!dset) return dset.get();
  VqHandle space(H5Dget_space(dset.get()));
  if (!space) return space.get();
  rank = H5Sget_simple_extent_ndims(space.get());
  if (rank < 0) return rank;
  dims.assign(static_cast<size_t>(rank), 0);
  maxdims.assign(static_cast<size_t>(rank), 0);
  // A scalar dataspace has rank 0 and no first extent to limit, so both vectors stay empty.
  if (rank > 0) {
    if (H5Sget_simple_extent_dims(space.get(), dims.data(), maxdims.data()) < 0) return kVqFailure;
    int n = -1;
    vqpReadNumTimes(location, n);
    // Zero, negative or absent counts impose no limit.
    if (n > 0) {
      const hsize_t limit = static_cast<hsize_t>(minus_one ? n - 1 : n);
      // The minimum means that the attribute can hide stored steps but cannot claim more than
      // exist.
      dims[0] = std::min(dims[0], limit);
    }
  }
  return 0;
}

void vqpScalarMinMax(int n, const float* values, bool has_null, float null_value, float& min, float& max) {
  // Starting with lo above hi marks "nothing seen yet"; the first ordinary value replaces both.
  double lo = DBL_MAX, hi = -DBL_MAX;
  for (int i = 0; i < n; ++i) {
    const double v = values[i];
    // The float null value widens to double exactly, as the data does, so this is an exact match
    // without tolerance. Values 4, -1, 9 with null -1 give 4 and 9.
    if (has_null && v == static_cast<double>(null_value)) continue;
    // Quiet comparisons: a NaN compares unordered and changes nothing, without raising a trap.
    if (std::isless(v, lo)) lo = v;
    if (std::isgreater(v, hi)) hi = v;
  }
  // Still crossed when n is 0 or every value was null or NaN. Both results are then the null
  // value, or 0 when there is none.
  if (lo > hi) lo = hi = has_null ? null_value : 0.0;
  min = static_cast<float>(lo);
  max = static_cast<float>(hi);
}

void vqpVectorMinMax(int n, int ncomp, const float* values, bool has_null, float null_value, float& min,
                     float& max) {
  double lo = DBL_MAX, hi = -DBL_MAX;
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int c = 0; c < ncomp; ++c) {
      // Components of one location lie side by side: with ncomp 2, location 3 occupies entries 6
      // and 7.
      const double v = values[static_cast<long>(i) * ncomp + c];
      // Skips only this component, so the others still add to the sum. Components 3 and null give
      // 9, and a location with all components null counts with 0.
      if (has_null && v == static_cast<double>(null_value)) continue;
      s += v * v;
    }
    if (std::isless(s, lo)) lo = s;
    if (std::isgreater(s, hi)) hi = s;
  }
  // Testing ncomp here also keeps the division 1.0 / ncomp below from meeting zero.
  if (lo > hi || ncomp < 1) {
    // No location counted (every one NaN): the same answer as a scalar step without values.
    min = max = has_null ? null_value : 0.0f;
    return;
  }
  min = static_cast<float>(std::pow(lo, 1.0 / ncomp));
  max = static_cast<float>(std::pow(hi, 1.0 / ncomp));
}

// ---- Creation and attributes --------------------------------------------------------------------

VqStatus vqCreateScalarDataset(VqId parent, const std::string& path, const std::string& units,
                               const std::string& time_units, int compression, VqId& dataset) {
  return create_dataset_group(parent, path, units, time_units, compression, kVqTypeScalar, dataset);
}

VqStatus vqCreateVectorDataset(VqId parent, const std::string& path, const std::string& units,
                               const std::string& time_units, int compression, VqId& dataset) {
  return create_dataset_group(parent, path, units, time_units, compression, kVqTypeVector, dataset);
}

// A scalar dataset with one more attribute, the fill value. Unlike the plain creators it returns 1
// instead of the identifier, and every failure becomes kVqFailure.
VqStatus vqCreateScalarDsetExtndbl(VqId parent, const std::string& path, const std::string& units,
                                   const std::string& time_units, float fill_value, int compression,
                                   VqId& dataset) {
  VqStatus st = vqCreateScalarDataset(parent, path, units, time_units, compression, dataset);
  if (st < 0) return kVqFailure;
  if (vqpWriteAttributeFloat(dataset, "DatasetExtendFillValue", 1, &fill_value) < 0) {
    // The group was opened for the caller, who gets a failure and will not close it, so that is
    // done here. The group stays in the file.
    H5Gclose(dataset);
    return kVqFailure;
  }
  return 1;
}

// Widens the second extent of "Values" to n and leaves the first as it is. HDF5 can resize only
// within the maximum extents set when the dataset was created, so a wider n fails at
// H5Dset_extent.
VqStatus vqExtendScalarDataset(VqId dataset, int n) {
  VqHandle dset;
  {
    VqErrorSilencer quiet;
    dset.reset(H5Dopen2(dataset, kValues, H5P_DEFAULT));
  }
  if (!dset) {
    vqpRecordMessage("Error: couldn't extend this stupid data set");
    return kVqFailure;
  }
  VqHandle space(H5Dget_space(dset.get()));
  if (!space || H5Sget_simple_extent_type(space.get()) != H5S_SIMPLE) {
    vqpRecordMessage("Error-Dataset Values are not simple");
    return kVqFailure;
  }
  hsize_t dims[2] = {0, 0};
  // The rank test comes first because dims has room for exactly two extents, and the || skips the
  // second call for another rank.
  if (H5Sget_simple_extent_ndims(space.get()) != 2 || H5Sget_simple_extent_dims(space.get(), dims, nullptr) < 0) {
    vqpRecordMessage("Error-Can't get dataset info or rank is wrong");
    return kVqFailure;
  }
  // Grows only: a smaller n keeps the stored values.
  hsize_t want[2] = {dims[0], std::max(dims[1], static_cast<hsize_t>(std::max(n, 0)))};
  // With stored extents 5 by 100, n = 150 asks for 5 by 150, while n = 80 or a negative n asks for
  // 5 by 100 again and changes nothing.
  herr_t st = H5Dset_extent(dset.get(), want);
  if (st < 0) vqpRecordMessage("Error-Can't extend the space of the Data Set");
  return st;
}

VqStatus vqDatasetReftime(VqId dataset, double reftime) {
  return vqpWriteAttributeDouble(dataset, "Reftime", 1, &reftime);
}
VqStatus vqWriteReftime(VqId dataset, double reftime) { return vqDatasetReftime(dataset, reftime); }

VqStatus vqReadReftime(VqId dataset, double& reftime) {
  return vqpReadAttributeDouble(dataset, "Reftime", 1, &reftime);
}
VqStatus vqGetDatasetReftime(VqId dataset, double& reftime) { return vqReadReftime(dataset, reftime); }

// The answer is in present; the return value is 1 whatever the check found.
VqStatus vqUseReftime(VqId dataset, bool& present) {
  vqpAttributeExists(dataset, "Reftime", present);
  return 1;
}

VqStatus vqScalarDataLocation(VqId dataset, int location) {
  return write_int_attr(dataset, "DatasetLocation", location);
}

VqStatus vqVector2DDataLocs(VqId dataset, int location_i, int location_j) {
  VqStatus st = write_int_attr(dataset, "DatasetLocationI", location_i);
  if (st < 0) return st;
  return write_int_attr(dataset, "DatasetLocationJ", location_j);
}

// Adds K to the two attributes of the 2D form, so a 3D dataset can also be read with
// vqGetVector2DDataLocs.
VqStatus vqVector3DDataLocs(VqId dataset, int location_i, int location_j, int location_k) {
  VqStatus st = vqVector2DDataLocs(dataset, location_i, location_j);
  if (st < 0) return st;
  return write_int_attr(dataset, "DatasetLocationK", location_k);
}

VqStatus vqGetScalarDataLoc(VqId dataset, int& location) {
  return read_int_attr(dataset, "DatasetLocation", location);
}

VqStatus vqGetVector2DDataLocs(VqId dataset, int& location_i, int& location_j) {
  VqStatus st = read_int_attr(dataset, "DatasetLocationI", location_i);
  if (st < 0) return st;
  return read_int_attr(dataset, "DatasetLocationJ", location_j);
}

// Reads in the order I, J, K and stops at the first error, so earlier outputs may be set when the
// call fails.
VqStatus vqGetVector3DDataLocs(VqId dataset, int& location_i, int& location_j, int& location_k) {
  VqStatus st = vqGetVector2DDataLocs(dataset, location_i, location_j);
  if (st < 0) return st;
  return read_int_attr(dataset, "DatasetLocationK", location_k);
}

VqStatus vqVectorsInLocalCoords(VqId dataset) { return write_int_attr(dataset, "LocalCoords", 1); }

VqStatus vqAreVectorsInLocalCoords(VqId dataset, bool& local) {
  int v = 0;
  VqStatus st = read_int_attr(dataset, "LocalCoords", v);
  // Only a stored 1 counts as local. If the read fails, local is false and the negative status is
  // still returned.
  local = st >= 0 && v == 1;
  return st;
}

// Here the type text doubles as the name of a child group to open. The caller closes the
// identifier.
VqStatus vqScalarDatasetGroupId(VqId group) { return H5Gopen2(group, kVqTypeScalar, H5P_DEFAULT); }
VqStatus vqVectorDatasetGroupId(VqId group) { return H5Gopen2(group, kVqTypeVector, H5P_DEFAULT); }

// ---- Queries ------------------------------------------------------------------------------------

VqStatus vqGetDatasetNumTimes(VqId dataset, int& nt) {
  if (require_dataset(dataset) < 0) return kVqBadObject;
  int rank = 0;
  std::vector<hsize_t> dims, maxdims;
  // Passing false counts every step that "NumTimes" admits. "Times" must have rank 1.
  if (vqtGetSimpleDataspaceInfoFromName(dataset, kTimes, false, rank, dims, maxdims) < 0 || rank != 1)
    return kVqBadObject;
  nt = static_cast<int>(dims[0]);
  return 1;
}

// Values per time step: the second extent of "Values", or for a scalar dataset with "Indices" the
// number of entries that are in use.
VqStatus vqGetDatasetNumVals(VqId dataset, int& n) {
  const int kind = vqpDatasetKind(dataset);
  if (kind == 0) return kVqBadObject;
  int rank = 0;
  std::vector<hsize_t> dims, maxdims;
  if (vqtGetSimpleDataspaceInfoFromName(dataset, kValues, false, rank, dims, maxdims) < 0) return kVqBadObject;
  // Scalar values are stored as times by values, vector values as times by values by components.
  if (rank != (kind == 1 ? 2 : 3)) return kVqBadObject;
  // dims[1] is passed as the number of index entries to examine. Entries of -1 are not counted, so
  // 4, -1, 7 gives 2.
  if (kind == 1 && vqpMemberExists(dataset, kIndices)) return count_indexed_values(dataset, dims[1], n);
  n = static_cast<int>(dims[1]);
  return 1;
}

VqStatus vqGetDatasetNumActive(VqId dataset, int& m) {
  if (require_dataset(dataset) < 0) return kVqBadObject;
  // A dataset without "Active" is valid and reports 0, so callers can tell it from an error.
  if (!vqpMemberExists(dataset, kActive)) {
    m = 0;
    return 1;
  }
  int rank = 0;
  std::vector<hsize_t> dims, maxdims;
  if (vqtGetSimpleDataspaceInfoFromName(dataset, kActive, false, rank, dims, maxdims) < 0 || rank != 2)
    return kVqBadObject;
  m = static_cast<int>(dims[1]);
  return 1;
}

VqStatus vqGetDatasetNumComponents(VqId dataset, int& ncomp) {
  if (vqpDatasetKind(dataset) != 2) return kVqBadObject;
  int rank = 0;
  std::vector<hsize_t> dims, maxdims;
  if (vqtGetSimpleDataspaceInfoFromName(dataset, kValues, false, rank, dims, maxdims) < 0 || rank != 3)
    return kVqBadObject;
  // The third extent of "Values", which is why only vector datasets are accepted above.
  ncomp = static_cast<int>(dims[2]);
  return 1;
}

namespace {

// Text longer than max_len bytes is refused rather than cut, and out changes only on success. A
// units text of 100 bytes passes in vqGetDatasetUnits, one of 101 fails.
VqStatus read_text_attr(hid_t dataset, const char* name, size_t max_len, std::string& out) {
  if (require_dataset(dataset) < 0) return kVqBadObject;
  std::string value;
  VqStatus st = vqpReadAttributeString(dataset, name, value);
  if (st < 0 || value.size() > max_len) return kVqBadObject;
  out = value;
  return st;
}

}  // namespace

VqStatus vqGetDatasetUnits(VqId dataset, std::string& units) {
  return read_text_attr(dataset, "DatasetUnits", 100, units);
}

VqStatus vqGetDatasetTimeUnits(VqId dataset, std::string& time_units) {
  return read_text_attr(dataset, "TimeUnits", 25, time_units);
}

VqStatus vqSetDatasetNumTimes(VqId dataset, int nt) {
  if (require_dataset(dataset) < 0) return kVqBadObject;
  int current = 0;
  // The current count is already limited by an earlier "NumTimes". With 10 stored times and
  // NumTimes 7, asking for 6 succeeds and asking for 9 fails. When "Times" cannot be read, the
  // first extent of "Values" serves instead.
  if (vqGetDatasetNumTimes(dataset, current) < 0) {
    int rank = 0;
    std::vector<hsize_t> dims, maxdims;
    if (vqtGetSimpleDataspaceInfoFromName(dataset, kValues, false, rank, dims, maxdims) < 0 || rank < 1)
      return kVqFailure;
    current = static_cast<int>(dims[0]);
  }
  if (nt > current) return kVqFailure;
  // Only the attribute changes; the stored steps beyond nt remain in the file.
  return write_int_attr(dataset, kNumTimes, nt);
}

}  // namespace tqr
