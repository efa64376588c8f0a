// VOQA time steps: appending scalar, vector and activity steps to a dataset group and reading
// steps, locations and activity back, with the "NumTimes" rule and the per-step min/max.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "modeldata/voqa_private.h"

namespace tqr {

namespace {

// Stores each time step as one row across parallel datasets of a group, and reads rows, columns or
// single points back. A write first checks that the step fits, raises "NumTimes", then adds the
// row to "Times", "Values", "Mins" and "Maxs"; the values themselves go in last. That order
// matters because append_position derives the target row from the count already raised. Reads open
// the member again, cut its first extent to "NumTimes" and refuse ranges outside it. Steps,
// locations and components are 1-based in the vq functions and become 0-based rows and columns
// before they reach the portion helpers.
constexpr const char* kTimes = "Times";
constexpr const char* kValues = "Values";
constexpr const char* kMins = "Mins";
constexpr const char* kMaxs = "Maxs";
constexpr const char* kActive = "Active";
constexpr const char* kIndices = "Indices";
// Columns handled per pass when "Indices" is scanned, so the buffers stay bounded however wide a
// row is: at 4 bytes an entry, one pass holds at most 8,000,000 bytes of indices.
constexpr hsize_t kIndexBlock = 2000000;
constexpr hsize_t kTimeChunk = 10;

// An open member dataset with its simple dataspace, class and extents.
struct Member {
  VqHandle dset, space;
  H5T_class_t cls = H5T_NO_CLASS;
  int rank = -1;
  // Entries at or past the rank stay 0. A three-entry extent array can therefore be passed on for
  // a lower rank, since HDF5 reads just the first rank entries.
  hsize_t dims[3] = {0, 0, 0};
  hsize_t maxdims[3] = {0, 0, 0};
};

// Opens a member dataset; false when it is missing, not simple or of rank above 3.
bool open_member(hid_t location, const std::string& name, Member& m) {
  {
    // The silencer covers just the open: a missing member is an ordinary answer here, while errors
    // of the later calls are still reported.
    VqErrorSilencer quiet;
    m.dset.reset(H5Dopen2(location, name.c_str(), H5P_DEFAULT));
  }
  if (!m.dset) return false;
  m.space.reset(H5Dget_space(m.dset.get()));
  if (!m.space || H5Sget_simple_extent_type(m.space.get()) != H5S_SIMPLE) return false;
  m.rank = H5Sget_simple_extent_ndims(m.space.get());
  // dims and maxdims have three entries, so the rank must be checked before the extents are
  // fetched into them.
  if (m.rank < 1 || m.rank > 3) return false;
  H5Sget_simple_extent_dims(m.space.get(), m.dims, m.maxdims);
  VqHandle type(H5Dget_type(m.dset.get()));
  // Without a readable type the class stays H5T_NO_CLASS, and callers that compare the class then
  // refuse the member.
  m.cls = type ? H5Tget_class(type.get()) : H5T_NO_CLASS;
  // A float member of another layout than IEEE 4 or 8 bytes is not read or written.
  if (m.cls == H5T_FLOAT && !vqpIsIeeeFloat(type.get())) return false;
  return true;
}

// The stages of the write of a record (1 after "NumTimes" is raised, 2 after "Times", 3 after
// "Values" is extended, 4 after "Mins" and "Maxs", 5 after the values) pass through a point of
// their own (voqa_points.cpp), where tests end the process as a kill in the middle of a record.
void kill_point(hid_t dataset, double time, int stage) { vqRecordStagePoint(dataset, time, stage); }

// Writes the library's records of the file to it. A member whose chunk grows moves to new space
// and frees the old; unflushed, the file still points there, and the next member's chunk can be
// put in that space: a run killed then leaves an earlier step unreadable. Flushed after each
// member, a kill can only cut off the member being written.
void settle(hid_t dataset) { H5Fflush(dataset, H5F_SCOPE_LOCAL); }

// An extent equal to the maximum still fits.
bool fits(hsize_t extent, hsize_t maximum) { return maximum == H5S_UNLIMITED || extent <= maximum; }

// 0-based row at which a new entry goes in a member of `stored` rows ("NumTimes" rule). The
// caller has already raised "NumTimes" for the new step, whose number is that count, so the
// entry goes to row N - 1 also when N is 1 (a count that was 0): "Times", "Values", "Mins" and
// "Maxs" then stay on the row that the step number names.
hsize_t append_position(hid_t location, hsize_t stored) {
  // The count stays -1 when it cannot be read, and the entry then goes after the last stored row.
  // With a count of 3 and 5 stored rows the result is min(5, 2) = 2, so a surplus row is written
  // over; with 2 stored rows it is also 2, the first new row. The cap at the stored count means no
  // gap is left in between.
  int n = -1;
  vqpReadNumTimes(location, n);
  if (n >= 1) return std::min<hsize_t>(stored, static_cast<hsize_t>(n - 1));
  return stored;
}

// Extents a reader sees: the first one limited by "NumTimes".
void visible_dims(hid_t location, Member& m) {
  // A count that is 0 or cannot be read leaves the stored extent as it is. Rows past the count,
  // such as those of a longer earlier series, are hidden from the reader.
  int n = -1;
  vqpReadNumTimes(location, n);
  if (n > 0) m.dims[0] = std::min<hsize_t>(m.dims[0], static_cast<hsize_t>(n));
}

// Writes n entries from the row append_position picks and extends the member just as far as they
// need. A negative result means failure; the HDF5 status is passed on unchanged.
VqStatus append_1d(hid_t location, const std::string& name, int n, hid_t mem_type, const void* values) {
  Member m;
  if (!open_member(location, name, m) || m.rank != 1 || m.cls != H5T_FLOAT) return kVqBadObject;
  const hsize_t pos = append_position(location, m.dims[0]);
  const hsize_t count = static_cast<hsize_t>(n);
  // The maximum keeps the member from shrinking: with 5 rows, position 2 and one entry, the wanted
  // extent is max(5, 3) = 5, so row 2 is replaced and rows 3 and 4 stay.
  const hsize_t want = std::max(m.dims[0], pos + count);
  if (!fits(want, m.maxdims[0])) return kVqBadObject;
  if (want != m.dims[0]) {
    if (H5Dset_extent(m.dset.get(), &want) < 0) return kVqBadObject;
    // A dataspace fetched before the extension still describes the old extent, so the new rows
    // could not be written through it.
    m.space.reset(H5Dget_space(m.dset.get()));
  }
  if (H5Sselect_hyperslab(m.space.get(), H5S_SELECT_SET, &pos, nullptr, &count, nullptr) < 0) return kVqBadObject;
  VqHandle mspace(H5Screate_simple(1, &count, nullptr));
  return H5Dwrite(m.dset.get(), mem_type, mspace.get(), m.space.get(), H5P_DEFAULT, values);
}

// Makes room for more rows without writing values to them. The inner extents must equal the stored
// ones exactly, since rows of another width would not line up with the earlier steps; the type is
// compared by class, not by size.
VqStatus extend_nd(hid_t location, const std::string& name, int rank, int rows, const hsize_t* inner,
                   hid_t type) {
  Member m;
  if (!open_member(location, name, m) || m.rank != rank || m.cls != H5Tget_class(type)) return kVqBadObject;
  for (int d = 1; d < rank; ++d)
    if (m.dims[d] != inner[d - 1]) return kVqBadObject;
  const hsize_t pos = append_position(location, m.dims[0]);
  hsize_t want[3] = {std::max(m.dims[0], pos + static_cast<hsize_t>(rows)), m.dims[1], m.dims[2]};
  if (!fits(want[0], m.maxdims[0])) return kVqBadObject;
  // The rows can already be there when "NumTimes" is behind the stored extent. That counts as
  // success, and the following write replaces their content.
  if (want[0] == m.dims[0]) return 0;
  return H5Dset_extent(m.dset.get(), want) < 0 ? kVqBadObject : 0;
}

// Writes a block at 0-based start offsets, growing the dataset where the block passes its end.
// "NumTimes" is not consulted or changed, so the caller decides which row is meant.
VqStatus write_portion(hid_t location, const std::string& name, int rank, hid_t type, const hsize_t* start,
                       const hsize_t* count, const void* values) {
  Member m;
  if (!open_member(location, name, m) || m.rank != rank) return kVqBadObject;
  if (rank > 1 && m.cls != H5Tget_class(type)) return kVqBadObject;
  hsize_t want[3] = {m.dims[0], m.dims[1], m.dims[2]};
  bool grow = false;
  for (int d = 0; d < rank; ++d) {
    // End is exclusive: a block that starts at 4 with 3 entries ends at 7, which fits an extent of
    // 7 and makes an extent of 5 grow.
    const hsize_t end = start[d] + count[d];
    if (end <= want[d]) continue;
    // The first two extents may grow within their maxima; the third never does.
    if (d == 2 || !fits(end, m.maxdims[d])) return kVqBadObject;
    want[d] = end;
    grow = true;
  }
  if (grow) {
    // The extension comes after the loop has accepted each dimension, so a refused block leaves
    // the dataset at its old size.
    if (H5Dset_extent(m.dset.get(), want) < 0) return kVqBadObject;
    m.space.reset(H5Dget_space(m.dset.get()));
  }
  if (H5Sselect_hyperslab(m.space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0) return kVqBadObject;
  VqHandle mspace(H5Screate_simple(rank, count, nullptr));
  herr_t st = H5Dwrite(m.dset.get(), type, mspace.get(), m.space.get(), H5P_DEFAULT, values);
  return st < 0 ? kVqBadObject : st;
}

// Reads a block into a packed buffer in which the last dimension runs fastest. The stored class
// must match, so integers are not silently converted to floats or the reverse. A wrong member
// gives kVqBadObject, while a range outside the visible extents gives kVqBadCount.
VqStatus read_portion(hid_t location, const std::string& name, int rank, H5T_class_t cls, hid_t mem_type,
                      const hsize_t* start, const hsize_t* count, void* out) {
  Member m;
  if (!open_member(location, name, m) || m.rank != rank || m.cls != cls) return kVqBadObject;
  // Clipping comes before the range check, so a row past "NumTimes" is refused even though it is
  // stored.
  visible_dims(location, m);
  for (int d = 0; d < rank; ++d)
    if (count[d] < 1 || start[d] + count[d] > m.dims[d]) return kVqBadCount;
  if (H5Sselect_hyperslab(m.space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0) return kVqBadObject;
  VqHandle mspace(H5Screate_simple(rank, count, nullptr));
  herr_t st = H5Dread(m.dset.get(), mem_type, mspace.get(), m.space.get(), H5P_DEFAULT, out);
  return st < 0 ? kVqBadObject : st;
}

// The caller must pass the exact visible length; a shorter n is refused, not taken as a request
// for the first entries.
VqStatus read_1d_all(hid_t location, const std::string& name, int n, hid_t mem_type, void* out) {
  Member m;
  if (!open_member(location, name, m) || m.rank != 1 || m.cls != H5T_FLOAT) return kVqBadObject;
  visible_dims(location, m);
  if (n < 0 || m.dims[0] != static_cast<hsize_t>(n)) return kVqBadObject;
  // An empty member is a valid answer and leaves the output untouched.
  if (n == 0) return 0;
  const hsize_t start = 0, count = static_cast<hsize_t>(n);
  if (H5Sselect_hyperslab(m.space.get(), H5S_SELECT_SET, &start, nullptr, &count, nullptr) < 0) return kVqBadObject;
  VqHandle mspace(H5Screate_simple(1, &count, nullptr));
  return H5Dread(m.dset.get(), mem_type, mspace.get(), m.space.get(), H5P_DEFAULT, out);
}

// A new one-dimensional time-series member: one entry, unlimited, chunk 10.
VqStatus create_series(hid_t location, const char* name, int compression, hid_t file_type, hid_t mem_type,
                       const void* value) {
  VqDatasetLayout layout;
  vqpLayoutInit(layout, 1, true, compression);
  // The member starts with its one entry already allocated, so the first value is written without
  // an extension; the unlimited maximum lets append_1d lengthen it later.
  vqpLayoutSetDim(layout, 0, 1, kVqUnlimited, kTimeChunk);
  hid_t id = -1;
  VqStatus st = vqpCreateEmptyDataset(location, name, layout, file_type, id);
  if (st < 0) return st;
  // The handle takes over the raw id, so the dataset is closed on return whether or not the write
  // succeeds.
  VqHandle dset(id);
  return H5Dwrite(dset.get(), mem_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, value);
}

// Checks, before anything is changed, that a step of n values (ncomp components, 0 for
// scalars) fits the members already stored, so a refused step leaves the group as it was.
VqStatus check_new_step(hid_t dataset, bool has_times, bool has_values, bool has_mins, bool has_maxs, int n,
                        int ncomp) {
  // The pair must be complete or absent, because both are later created or appended on the
  // strength of has_mins alone.
  if (has_mins != has_maxs) return kVqBufferTooSmall;
  if (has_times) {
    Member m;
    if (!open_member(dataset, kTimes, m) || m.rank != 1 || m.cls != H5T_FLOAT) return kVqBadObject;
  }
  if (has_values) {
    Member m;
    // A vector with a single component is still stored with rank 3, so the rank alone tells the
    // two layouts apart.
    const int rank = ncomp > 0 ? 3 : 2;
    if (!open_member(dataset, kValues, m) || m.rank != rank || m.cls != H5T_FLOAT) return kVqBadObject;
    // The first step fixes the number of values; each later step must bring the same number.
    if (m.dims[1] != static_cast<hsize_t>(n)) return kVqBadObject;
    if (ncomp > 0 && m.dims[2] != static_cast<hsize_t>(ncomp)) return kVqBadObject;
  }
  for (const char* name : {kMins, kMaxs}) {
    // The flags were found equal above, so without "Mins" there is no "Maxs" to check either.
    if (!has_mins) break;
    Member m;
    if (!open_member(dataset, name, m) || m.rank != 1 || m.cls != H5T_FLOAT) return kVqBadObject;
  }
  return 0;
}

// Starts a scalar (ncomp = 0) or vector step; see vqInitializeScalarTimestep.
VqStatus initialize_step(hid_t dataset, double time, int n, int ncomp, float min, float max, int& step) {
  if (n < 1) return kVqTooFew;
  if (ncomp < 0) return kVqTooFew;
  // The members are looked up once, before any change, and these flags decide below between
  // creating a member and appending to it.
  const bool has_values = vqpMemberExists(dataset, kValues);
  const bool has_times = vqpMemberExists(dataset, kTimes);
  const bool has_mins = vqpMemberExists(dataset, kMins);
  const bool has_maxs = vqpMemberExists(dataset, kMaxs);
  // The attribute is required: without it the step is refused before "NumTimes" is raised.
  int compression = -1;
  VqStatus st = vqpReadAttributeInt(dataset, "DatasetCompression", 1, &compression);
  if (st < 0) return st;
  st = check_new_step(dataset, has_times, has_values, has_mins, has_maxs, n, ncomp);
  if (st < 0) return st;

  // Must come before the first append. If the count was 2, it is now 3, and with 2 rows stored
  // append_position gives min(2, 2) = 2: the row of step 3.
  vqpBumpNumTimes(dataset);
  kill_point(dataset, time, 1);
  int num_times = -1;
  vqpReadNumTimes(dataset, num_times);
  // A count that cannot be read leaves the step number open; the "Times" branch below then settles
  // it from the number of rows.
  int new_step = num_times >= 0 ? num_times : 0;  // 0: not decided yet

  // Times
  if (!has_times) {
    st = create_series(dataset, kTimes, compression, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, &time);
    if (st < 0) return st;
    if (new_step == 0) new_step = 1;
  } else {
    st = vqpAppend1DDouble(dataset, kTimes, 1, &time);
    if (st < 0) return st;  // never number a step whose time was not stored
    int rank = 0;
    std::vector<hsize_t> dims, maxdims;
    st = vqtGetSimpleDataspaceInfoFromName(dataset, kTimes, true, rank, dims, maxdims);
    if (st < 0) return st;
    if (rank != 1) return kVqFailure;
    // Without a count the time went after the last row, so the new extent is itself the 1-based
    // step number.
    if (new_step == 0) new_step = static_cast<int>(dims[0]);
  }

  settle(dataset);
  kill_point(dataset, time, 2);
  // Values
  if (!has_values) {
    VqDatasetLayout layout;
    const std::uint64_t un = static_cast<std::uint64_t>(n);
    if (ncomp == 0) {
      float fill = 0.0f;
      // The fill attribute decides whether a row may widen later. With it the second extent is
      // unlimited and needs a fill value for cells not written; without it the width is fixed at
      // n.
      const bool has_fill = vqpReadAttributeFloat(dataset, "DatasetExtendFillValue", 1, &fill) >= 0;
      vqpLayoutInit(layout, 2, true, compression);
      vqpLayoutSetDim(layout, 0, 1, kVqUnlimited, 1);
      if (has_fill) {
        // A row of 1200 values gets chunks of 50 and one of 30 gets a chunk of 30. In the branch
        // without a fill value the chunk spans the whole row.
        vqpLayoutSetDim(layout, 1, un, kVqUnlimited, std::min<std::uint64_t>(un, 50));
        vqpLayoutSetFill(layout, H5T_NATIVE_FLOAT, &fill);
      } else {
        vqpLayoutSetDim(layout, 1, un, un, un);
      }
    } else {
      const std::uint64_t uc = static_cast<std::uint64_t>(ncomp);
      vqpLayoutInit(layout, 3, true, compression);
      vqpLayoutSetDim(layout, 0, 1, kVqUnlimited, 1);
      vqpLayoutSetDim(layout, 1, un, un, un);
      vqpLayoutSetDim(layout, 2, uc, uc, uc);
    }
    hid_t id = -1;
    st = vqpCreateEmptyDataset(dataset, kValues, layout, H5T_IEEE_F32LE, id);
    if (st < 0) return st;
    VqHandle values(id);
    int data_type = 0;
    st = vqpWriteAttributeInt(dataset, "Data Type", 1, &data_type);
    if (st < 0) return st;
  } else {
    // This just reserves the row. The values come afterwards from write_scalar_step,
    // write_vector_step or the caller's portion writes.
    st = ncomp == 0 ? vqpExtend2D(dataset, kValues, 1, n, H5T_NATIVE_FLOAT)
                    : vqpExtend3D(dataset, kValues, 1, n, ncomp, H5T_NATIVE_FLOAT);
    if (st < 0) return st;
  }

  settle(dataset);
  kill_point(dataset, time, 3);
  // Mins and Maxs (their pairing was checked above)
  step = new_step;
  if (!has_mins) {
    st = create_series(dataset, kMins, compression, H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, &min);
    if (st < 0) return st;
    st = create_series(dataset, kMaxs, compression, H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, &max);
  } else {
    st = vqpAppend1DFloat(dataset, kMins, 1, &min);
    if (st < 0) return st;
    settle(dataset);
    st = vqpAppend1DFloat(dataset, kMaxs, 1, &max);
  }
  settle(dataset);
  kill_point(dataset, time, 4);
  // This is the status of the "Maxs" write, since earlier failures have returned already.
  return st;
}

// The whole step in one call: initialize_step adds the row and stores time and extremes, then the
// values fill that row. The extremes are thus in the file before the values they describe.
VqStatus write_scalar_step(hid_t dataset, double time, int n, const float* values, float min, float max) {
  if (n < 1) return kVqTooFew;
  int step = 0;
  VqStatus st = initialize_step(dataset, time, n, 0, min, max, step);
  if (st < 0) return st;
  // The returned step is 1-based, so its values go to row step - 1.
  st = vqpWrite2DPortion(dataset, kValues, H5T_NATIVE_FLOAT, static_cast<hsize_t>(step - 1), 1, 0,
                         static_cast<hsize_t>(n), values);
  kill_point(dataset, time, 5);
  return st;
}

// The values are packed with the component running fastest: with 3 components, component c of
// value i (both 0-based) is values[i * 3 + c].
VqStatus write_vector_step(hid_t dataset, double time, int n, int ncomp, const float* values, float min,
                           float max) {
  if (n < 1 || ncomp < 1) return kVqTooFew;
  int step = 0;
  VqStatus st = initialize_step(dataset, time, n, ncomp, min, max, step);
  if (st < 0) return st;
  st = vqpWrite3DPortion(dataset, kValues, H5T_NATIVE_FLOAT, static_cast<hsize_t>(step - 1), 1, 0,
                         static_cast<hsize_t>(n), 0, static_cast<hsize_t>(ncomp), values);
  kill_point(dataset, time, 5);
  return st;
}

// Reads row `row` (0-based) of "Values" through "Indices": each stored value goes to its listed
// 1-based location (all ncomp components for vectors, ncomp 0 for scalars).
VqStatus read_step_indexed(hid_t dataset, hsize_t row, int n, int ncomp, float* out) {
  // Locations that the row does not list keep whatever the caller had in out, so the caller should
  // fill it beforehand if those entries matter.
  Member values;
  const int rank = ncomp > 0 ? 3 : 2;
  if (!open_member(dataset, kValues, values) || values.rank != rank) return kVqBadObject;
  visible_dims(dataset, values);
  // The width comes from "Values". "Indices" must be at least as wide, otherwise its portion read
  // fails with kVqBadCount.
  const hsize_t k = values.dims[1];
  const hsize_t nc = static_cast<hsize_t>(std::max(ncomp, 1));
  std::vector<std::int32_t> idx;
  std::vector<float> buf;
  VqStatus st = 0;
  // A row of 4,500,000 stored values takes three passes, of 2,000,000, 2,000,000 and 500,000
  // columns.
  for (hsize_t start = 0; start < k; start += kIndexBlock) {
    const hsize_t len = std::min(kIndexBlock, k - start);
    idx.resize(static_cast<size_t>(len));
    buf.resize(static_cast<size_t>(len * nc));
    st = vqpRead2DIntPortion(dataset, kIndices, row, 1, start, len, idx.data());
    if (st < 0) return st;
    st = ncomp > 0 ? vqpRead3DFloatPortion(dataset, kValues, row, 1, start, len, 0, nc, buf.data())
                   : vqpRead2DFloatPortion(dataset, kValues, row, 1, start, len, buf.data());
    if (st < 0) return st;
    for (hsize_t j = 0; j < len; ++j) {
      const std::int32_t i = idx[static_cast<size_t>(j)];
      // Entries of -1 and other numbers outside 1 to n name no location in out and are skipped;
      // this also keeps the write below inside the buffer. If a location is listed twice, the
      // later column wins.
      if (i == -1 || i < 1 || i > n) continue;
      // Location 5 with 3 components fills out[12] to out[14]; a scalar has nc = 1 and fills
      // out[4] alone.
      for (hsize_t c = 0; c < nc; ++c)
        out[static_cast<size_t>(i - 1) * nc + c] = buf[static_cast<size_t>(j * nc + c)];
    }
  }
  return st;
}

// Column of a location: index - 1, or its position in row first_step - 1 of "Indices".
VqStatus location_column(hid_t dataset, int index, int first_step, hsize_t& column) {
  // Both numbers are checked before 1 is subtracted, because hsize_t is unsigned and a 0 would
  // wrap to a huge row or column.
  if (index < 1 || first_step < 1) return kVqBadCount;
  if (!vqpMemberExists(dataset, kIndices)) {
    column = static_cast<hsize_t>(index - 1);
    return 0;
  }
  // The search covers one row, yet the callers use the column for the whole run of steps, so the
  // location must sit in the same column in each of them. Success here is 1, not 0; callers test
  // for a negative status.
  return vqpFindValueIndex(dataset, static_cast<hsize_t>(first_step - 1), index, column);
}

// Kind 0 asks for any recognised dataset, that is any nonzero kind; other values must match
// exactly. The scalar readers pass 1 and the vector readers 2.
VqStatus require_kind(hid_t dataset, int kind) {
  const int k = vqpDatasetKind(dataset);
  if (kind == 0 ? k == 0 : k != kind) return kVqBadObject;
  return 0;
}

}  // namespace

// ---- Private helpers ----------------------------------------------------------------------------

VqStatus vqpBumpNumTimes(hid_t location) {
  // A group without the attribute does not get one: its steps are then counted by stored rows. The
  // result is 1 in each case, so initialize_step reads the count back to learn the number.
  int n = -1;
  vqpReadNumTimes(location, n);
  bool exists = false;
  vqpAttributeExists(location, "NumTimes", exists);
  if (exists) {
    int next = n + 1;
    vqpWriteAttributeInt(location, "NumTimes", 1, &next);
  }
  return 1;
}

// Takes its row from append_position, so the count must have been raised before the call.
VqStatus vqpAppend1DDouble(hid_t location, const std::string& name, int n, const double* values) {
  return append_1d(location, name, n, H5T_NATIVE_DOUBLE, values);
}

VqStatus vqpAppend1DFloat(hid_t location, const std::string& name, int n, const float* values) {
  return append_1d(location, name, n, H5T_NATIVE_FLOAT, values);
}

// rows is the number of rows to add and n the width, which must equal the stored one.
VqStatus vqpExtend2D(hid_t location, const std::string& name, int rows, int n, hid_t type) {
  const hsize_t inner[1] = {static_cast<hsize_t>(n)};
  return extend_nd(location, name, 2, rows, inner, type);
}

// Same rule with two inner extents, values and components, both of which must match.
VqStatus vqpExtend3D(hid_t location, const std::string& name, int rows, int n, int ncomp, hid_t type) {
  const hsize_t inner[2] = {static_cast<hsize_t>(n), static_cast<hsize_t>(ncomp)};
  return extend_nd(location, name, 3, rows, inner, type);
}

// Writes at a given row, unlike the append functions, which choose the row themselves; the single
// start and count serve as one-entry arrays.
VqStatus vqpWrite1DPortion(hid_t location, const std::string& name, hsize_t start, hsize_t count, hid_t type,
                           const void* values) {
  return write_portion(location, name, 1, type, &start, &count, values);
}

VqStatus vqpWrite2DPortion(hid_t location, const std::string& name, hid_t type, hsize_t start0, hsize_t count0,
                           hsize_t start1, hsize_t count1, const void* values) {
  const hsize_t start[2] = {start0, start1}, count[2] = {count0, count1};
  return write_portion(location, name, 2, type, start, count, values);
}

// The three start and count pairs are step, value and component, in the order of the stored
// dimensions. The component range must lie inside the stored extent, while the other two may grow.
VqStatus vqpWrite3DPortion(hid_t location, const std::string& name, hid_t type, hsize_t start0, hsize_t count0,
                           hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2, const void* values) {
  const hsize_t start[3] = {start0, start1, start2}, count[3] = {count0, count1, count2};
  return write_portion(location, name, 3, type, start, count, values);
}

// n must equal the number of visible entries; see read_1d_all.
VqStatus vqpRead1DDoubleAll(hid_t location, const std::string& name, int n, double* out) {
  return read_1d_all(location, name, n, H5T_NATIVE_DOUBLE, out);
}

VqStatus vqpRead1DFloatAll(hid_t location, const std::string& name, int n, float* out) {
  return read_1d_all(location, name, n, H5T_NATIVE_FLOAT, out);
}

// out needs room for count0 * count1 floats, with the second dimension running fastest.
VqStatus vqpRead2DFloatPortion(hid_t location, const std::string& name, hsize_t start0, hsize_t count0,
                               hsize_t start1, hsize_t count1, float* out) {
  const hsize_t start[2] = {start0, start1}, count[2] = {count0, count1};
  return read_portion(location, name, 2, H5T_FLOAT, H5T_NATIVE_FLOAT, start, count, out);
}

// Accepts members of integer class alone; a float member is refused, not rounded.
VqStatus vqpRead2DIntPortion(hid_t location, const std::string& name, hsize_t start0, hsize_t count0,
                             hsize_t start1, hsize_t count1, std::int32_t* out) {
  const hsize_t start[2] = {start0, start1}, count[2] = {count0, count1};
  return read_portion(location, name, 2, H5T_INTEGER, H5T_NATIVE_INT32, start, count, out);
}

VqStatus vqpRead2DBytePortion(hid_t location, const std::string& name, hsize_t start0, hsize_t count0,
                              hsize_t start1, hsize_t count1, std::uint8_t* out) {
  const hsize_t start[2] = {start0, start1}, count[2] = {count0, count1};
  return read_portion(location, name, 2, H5T_INTEGER, H5T_NATIVE_UINT8, start, count, out);
}

// out needs room for count0 * count1 * count2 floats, with components running fastest.
VqStatus vqpRead3DFloatPortion(hid_t location, const std::string& name, hsize_t start0, hsize_t count0,
                               hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2, float* out) {
  const hsize_t start[3] = {start0, start1, start2}, count[3] = {count0, count1, count2};
  return read_portion(location, name, 3, H5T_FLOAT, H5T_NATIVE_FLOAT, start, count, out);
}

// Reads or writes scattered points. coordinates holds rank 0-based numbers per point, one point
// after another, and values[p] belongs to point p in that order. The values pointer is not const
// because the same function fills it when reading.
VqStatus vqpPointsFloat(hid_t location, bool write, const std::string& name, hsize_t npoints,
                        const hsize_t* coordinates, int rank, float* values) {
  Member m;
  if (!open_member(location, name, m) || m.rank != rank || m.cls != H5T_FLOAT) return kVqBadObject;
  // Reads stop at "NumTimes"; writes may reach any stored row. In neither direction is the dataset
  // extended.
  if (!write) visible_dims(location, m);
  if (npoints < 1) return kVqTooFew;
  // All coordinates are checked before the transfer, so one bad point refuses the call without
  // moving any value.
  for (hsize_t p = 0; p < npoints; ++p)
    for (int d = 0; d < rank; ++d)
      if (coordinates[p * static_cast<hsize_t>(rank) + static_cast<hsize_t>(d)] >= m.dims[d]) return kVqBadCount;
  if (H5Sselect_elements(m.space.get(), H5S_SELECT_SET, npoints, coordinates) < 0) return kVqBadObject;
  VqHandle mspace(H5Screate_simple(1, &npoints, nullptr));
  herr_t st = write ? H5Dwrite(m.dset.get(), H5T_NATIVE_FLOAT, mspace.get(), m.space.get(), H5P_DEFAULT, values)
                    : H5Dread(m.dset.get(), H5T_NATIVE_FLOAT, mspace.get(), m.space.get(), H5P_DEFAULT, values);
  return st;
}

// Finds the column of a location number in one row of "Indices". Returns 1 with the 0-based
// column, or kVqBadCount when the row does not list it; of duplicates, the lowest column is given.
VqStatus vqpFindValueIndex(hid_t location, hsize_t row, int index, hsize_t& position) {
  Member m;
  if (!open_member(location, kIndices, m) || m.rank != 2 || m.cls != H5T_INTEGER) return kVqBadObject;
  visible_dims(location, m);
  const hsize_t k = m.dims[1];
  std::vector<std::int32_t> buf;
  for (hsize_t start = 0; start < k; start += kIndexBlock) {
    const hsize_t len = std::min(kIndexBlock, k - start);
    buf.resize(static_cast<size_t>(len));
    VqStatus st = vqpRead2DIntPortion(location, kIndices, row, 1, start, len, buf.data());
    if (st < 0) return st;
    auto it = std::find(buf.begin(), buf.end(), index);
    if (it != buf.end()) {
      // The offset within the block is added to the block's start: entry 7 of the second block is
      // column 2,000,007.
      position = start + static_cast<hsize_t>(it - buf.begin());
      return 1;
    }
  }
  return kVqBadCount;
}

bool vqpReadNullValue(hid_t dataset, float& null_value) {
  VqErrorSilencer quiet;
  VqHandle props(H5Gopen2(dataset, kVqTypeProperties, H5P_DEFAULT));
  // No property group simply means no null value; callers then compute the extremes over all
  // values.
  if (!props) return false;
  return vqReadPropertyFloat(props.get(), "nullvalue", 1, &null_value) >= 0;
}

// ---- Writing ------------------------------------------------------------------------------------

VqStatus vqWriteScalarTimestep(VqId dataset, double time, int n, const float* values) {
  if (n < 1) return kVqTooFew;
  float null_value = 0.0f;
  // The null value is fetched first so that the extremes can be computed with it, and all this
  // happens before the group is changed.
  const bool has_null = vqpReadNullValue(dataset, null_value);
  float min = 0.0f, max = 0.0f;
  vqpScalarMinMax(n, values, has_null, null_value, min, max);
  return write_scalar_step(dataset, time, n, values, min, max);
}

// The extremes are stored as given and are not compared with the values.
VqStatus vqWriteScalarTsMinMax(VqId dataset, double time, int n, const float* values, float min, float max) {
  return write_scalar_step(dataset, time, n, values, min, max);
}

// Opens a step without values. The caller fills it through vqWriteScalarTimestepPortion with the
// returned 1-based step, and can replace the extremes later with vqSetDatasetTimestepMinMax.
VqStatus vqInitializeScalarTimestep(VqId dataset, double time, int n, float min, float max, int& step) {
  return initialize_step(dataset, time, n, 0, min, max, step);
}

// Step 3 with first 201 and n 100 writes columns 200 to 299 of row 2. "NumTimes", "Mins" and
// "Maxs" are left alone, so the step should have been initialised before.
VqStatus vqWriteScalarTimestepPortion(VqId dataset, int step, int n, int first, const float* values) {
  if (n < 1) return kVqTooFew;
  if (step < 1 || first < 1) return kVqBadCount;
  return vqpWrite2DPortion(dataset, kValues, H5T_NATIVE_FLOAT, static_cast<hsize_t>(step - 1), 1,
                           static_cast<hsize_t>(first - 1), static_cast<hsize_t>(n), values);
}

// The two writes are separate: if the second fails, the new minimum is already stored.
VqStatus vqSetDatasetTimestepMinMax(VqId dataset, int step, float min, float max) {
  if (step < 1) return kVqBadCount;
  const hsize_t pos = static_cast<hsize_t>(step - 1);
  VqStatus st = vqpWrite1DPortion(dataset, kMins, pos, 1, H5T_NATIVE_FLOAT, &min);
  if (st < 0) return st;
  return vqpWrite1DPortion(dataset, kMaxs, pos, 1, H5T_NATIVE_FLOAT, &max);
}

VqStatus vqChangeScalarValuesTimestepFloat(VqId dataset, int step, int n, const std::int32_t* indices,
                                           const float* values) {
  if (n < 1) return kVqTooFew;
  if (step < 1) return kVqBadCount;
  // Two numbers per point, row then column: index 5 in step 2 becomes (1, 4).
  std::vector<hsize_t> coords(static_cast<size_t>(n) * 2);
  for (int k = 0; k < n; ++k) {
    if (indices[k] < 1) return kVqBadCount;
    coords[2 * static_cast<size_t>(k)] = static_cast<hsize_t>(step - 1);
    coords[2 * static_cast<size_t>(k) + 1] = static_cast<hsize_t>(indices[k] - 1);
  }
  // vqpPointsFloat takes a pointer it may write through, so the caller's const values are copied.
  std::vector<float> vals(values, values + n);
  VqStatus st = vqpPointsFloat(dataset, true, kValues, static_cast<hsize_t>(n), coords.data(), 2, vals.data());
  if (st < 0) return st;
  int nt = 0, nv = 0;
  st = vqGetDatasetNumTimes(dataset, nt);
  if (st < 0) return st;
  st = vqGetDatasetNumVals(dataset, nv);
  if (st < 0) return st;
  if (nv < 1) return kVqTooFew;
  // The whole row is read back because a replaced value may have been the old minimum or maximum;
  // the new values alone cannot tell what the extremes are now.
  std::vector<float> row(static_cast<size_t>(nv));
  st = vqReadScalarValuesTimestep(dataset, step, nv, row.data());
  if (st < 0) return st;
  float null_value = 0.0f;
  const bool has_null = vqpReadNullValue(dataset, null_value);
  float min = 0.0f, max = 0.0f;
  vqpScalarMinMax(nv, row.data(), has_null, null_value, min, max);
  // A dataset without the pair keeps none; the changed values are already stored by then.
  if (vqpMemberExists(dataset, kMins) && vqpMemberExists(dataset, kMaxs)) {
    const hsize_t pos = static_cast<hsize_t>(step - 1);
    st = vqpWrite1DPortion(dataset, kMins, pos, 1, H5T_NATIVE_FLOAT, &min);
    if (st < 0) return st;
    st = vqpWrite1DPortion(dataset, kMaxs, pos, 1, H5T_NATIVE_FLOAT, &max);
    if (st < 0) return st;
  }
  return 1;
}

VqStatus vqWriteVectorTimestep(VqId dataset, double time, int n, int ncomp, const float* values) {
  if (n < 1 || ncomp < 1) return kVqTooFew;
  float null_value = 0.0f;
  const bool has_null = vqpReadNullValue(dataset, null_value);
  float min = 0.0f, max = 0.0f;
  vqpVectorMinMax(n, ncomp, values, has_null, null_value, min, max);
  return write_vector_step(dataset, time, n, ncomp, values, min, max);
}

// As for scalars, the given extremes are stored unchecked.
VqStatus vqWriteVectorTsMinMax(VqId dataset, double time, int n, int ncomp, const float* values, float min,
                               float max) {
  return write_vector_step(dataset, time, n, ncomp, values, min, max);
}

VqStatus vqInitializeVectorTimestep(VqId dataset, double time, int n, int ncomp, float min, float max,
                                    int& step) {
  // Zero components would make initialize_step start a scalar step, so it is refused here.
  if (ncomp < 1) return kVqTooFew;
  return initialize_step(dataset, time, n, ncomp, min, max, step);
}

// Can write some components of each value: first_component 2 with ncomp 1 touches just the second
// one. values is packed for the block, n * ncomp floats, not for the full row.
VqStatus vqWriteVectorTimestepPortion(VqId dataset, int step, int n, int ncomp, int first_value,
                                      int first_component, const float* values) {
  if (n < 1 || ncomp < 1) return kVqTooFew;
  if (step < 1 || first_value < 1 || first_component < 1) return kVqBadCount;
  return vqpWrite3DPortion(dataset, kValues, H5T_NATIVE_FLOAT, static_cast<hsize_t>(step - 1), 1,
                           static_cast<hsize_t>(first_value - 1), static_cast<hsize_t>(n),
                           static_cast<hsize_t>(first_component - 1), static_cast<hsize_t>(ncomp), values);
}

// Adds a row to "Active" without raising "NumTimes", though the row is taken from that count. It
// therefore belongs after the values step: with a count of 3 and 2 rows, row 2 is added. Called
// while the count is still 2, it finds its row present, adds none and gives step 2 again.
VqStatus vqInitializeActivityTimestep(VqId dataset, int m, int& step) {
  if (m < 1) return kVqTooFew;
  int compression = -1;
  VqStatus st = vqpReadAttributeInt(dataset, "DatasetCompression", 1, &compression);
  if (st < 0) return st;
  if (!vqpMemberExists(dataset, kActive)) {
    VqDatasetLayout layout;
    const std::uint64_t um = static_cast<std::uint64_t>(m);
    vqpLayoutInit(layout, 2, true, compression);
    vqpLayoutSetDim(layout, 0, 1, kVqUnlimited, 1);
    vqpLayoutSetDim(layout, 1, um, um, um);
    hid_t id = -1;
    st = vqpCreateEmptyDataset(dataset, kActive, layout, H5T_STD_U8LE, id);
    if (st < 0) return st;
    // The id is not held by a handle here, so it is closed by hand. The new dataset already has
    // its single row, hence step 1.
    H5Dclose(id);
    step = 1;
    return st;
  }
  st = vqpExtend2D(dataset, kActive, 1, m, H5T_NATIVE_UINT8);
  if (st < 0) return st;
  int rank = 0;
  std::vector<hsize_t> dims, maxdims;
  st = vqtGetSimpleDataspaceInfoFromName(dataset, kActive, false, rank, dims, maxdims);
  if (st < 0) return st;
  if (rank != 2) return kVqFailure;
  // The step number is the number of rows after the extension.
  step = static_cast<int>(dims[0]);
  return st;
}

// The flags are stored as bytes exactly as passed; the readers turn them into 0 or 1.
VqStatus vqWriteActivityTimestep(VqId dataset, int m, const std::uint8_t* flags) {
  int step = 0;
  VqStatus st = vqInitializeActivityTimestep(dataset, m, step);
  if (st < 0) return st;
  return vqpWrite2DPortion(dataset, kActive, H5T_NATIVE_UINT8, static_cast<hsize_t>(step - 1), 1, 0,
                           static_cast<hsize_t>(m), flags);
}

// Writes part of an existing activity row; as with the values, first is 1-based and the row is
// step - 1.
VqStatus vqWriteActivityTimestepPortion(VqId dataset, int step, int m, int first, const std::uint8_t* flags) {
  if (m < 1) return kVqTooFew;
  if (step < 1 || first < 1) return kVqBadCount;
  return vqpWrite2DPortion(dataset, kActive, H5T_NATIVE_UINT8, static_cast<hsize_t>(step - 1), 1,
                           static_cast<hsize_t>(first - 1), static_cast<hsize_t>(m), flags);
}

// ---- Reading ------------------------------------------------------------------------------------

VqStatus vqGetDatasetTimes(VqId dataset, int nt, double* times) {
  // Any recognised kind has times, so the kind is not narrowed to scalar or vector. nt must equal
  // the visible number of steps.
  if (require_kind(dataset, 0) < 0) return kVqBadObject;
  return vqpRead1DDoubleAll(dataset, kTimes, nt, times);
}

VqStatus vqGetDatasetMins(VqId dataset, int nt, float* mins) {
  if (require_kind(dataset, 0) < 0) return kVqBadObject;
  return vqpRead1DFloatAll(dataset, kMins, nt, mins);
}

VqStatus vqGetDatasetMaxs(VqId dataset, int nt, float* maxs) {
  if (require_kind(dataset, 0) < 0) return kVqBadObject;
  return vqpRead1DFloatAll(dataset, kMaxs, nt, maxs);
}

VqStatus vqReadScalarValuesTimestep(VqId dataset, int step, int n, float* values) {
  if (require_kind(dataset, 1) < 0) return kVqBadObject;
  if (step < 1 || n < 1) return kVqBadCount;
  const hsize_t row = static_cast<hsize_t>(step - 1);
  // With "Indices" present, n is the number of locations in the output and the stored values are
  // spread over them. Otherwise n is the number of leading columns to read and may be less than
  // the row holds.
  if (vqpMemberExists(dataset, kIndices)) return read_step_indexed(dataset, row, n, 0, values);
  return vqpRead2DFloatPortion(dataset, kValues, row, 1, 0, static_cast<hsize_t>(n), values);
}

VqStatus vqReadVectorValuesTimestep(VqId dataset, int step, int n, int ncomp, float* values) {
  if (require_kind(dataset, 2) < 0) return kVqBadObject;
  if (step < 1 || n < 1 || ncomp < 1) return kVqBadCount;
  const hsize_t row = static_cast<hsize_t>(step - 1);
  // The same split as for scalars, with each stored value carrying all its components to its
  // location.
  if (vqpMemberExists(dataset, kIndices)) return read_step_indexed(dataset, row, n, ncomp, values);
  return vqpRead3DFloatPortion(dataset, kValues, row, 1, 0, static_cast<hsize_t>(n), 0,
                               static_cast<hsize_t>(ncomp), values);
}

VqStatus vqReadScalarValuesAtIndex(VqId dataset, int index, int first_step, int nsteps, float* values) {
  if (require_kind(dataset, 1) < 0) return kVqBadObject;
  if (nsteps < 1) return kVqBadCount;
  hsize_t column = 0;
  VqStatus st = location_column(dataset, index, first_step, column);
  if (st < 0) return st;
  // One column over consecutive rows: values[j] belongs to step first_step + j.
  return vqpRead2DFloatPortion(dataset, kValues, static_cast<hsize_t>(first_step - 1),
                               static_cast<hsize_t>(nsteps), column, 1, values);
}

VqStatus vqReadVectorValuesAtIndex(VqId dataset, int index, int first_step, int nsteps, int ncomp,
                                   float* values) {
  if (require_kind(dataset, 2) < 0) return kVqBadObject;
  if (nsteps < 1 || ncomp < 1) return kVqBadCount;
  hsize_t column = 0;
  VqStatus st = location_column(dataset, index, first_step, column);
  if (st < 0) return st;
  // Component c of the j-th step read (both 0-based) is values[j * ncomp + c].
  return vqpRead3DFloatPortion(dataset, kValues, static_cast<hsize_t>(first_step - 1),
                               static_cast<hsize_t>(nsteps), column, 1, 0, static_cast<hsize_t>(ncomp),
                               values);
}

VqStatus vqReadScalarValuesAtIndicesFloat(VqId dataset, int count, const std::int32_t* indices, int first_step,
                                          int nsteps, float* values) {
  if (require_kind(dataset, 1) < 0) return kVqBadObject;
  if (count < 1 || nsteps < 1) return kVqTooFew;
  if (first_step < 1) return kVqBadCount;
  std::vector<hsize_t> coords;
  coords.reserve(static_cast<size_t>(count) * static_cast<size_t>(nsteps) * 2);
  // Steps form the outer loop, so the value for step offset j and list position k lands in
  // values[j * count + k]; with 3 indices, offset 1 and position 2 give values[5].
  for (int j = 0; j < nsteps; ++j)
    for (int k = 0; k < count; ++k) {
      if (indices[k] < 1) return kVqBadCount;
      coords.push_back(static_cast<hsize_t>(first_step - 1 + j));
      coords.push_back(static_cast<hsize_t>(indices[k] - 1));
    }
  // Each point took two coordinates, so half their number is the point count. Points are read in
  // one call, in the order they were pushed.
  return vqpPointsFloat(dataset, false, kValues, coords.size() / 2, coords.data(), 2, values);
}

VqStatus vqReadActivityTimestep(VqId dataset, int step, int m, std::int32_t* flags) {
  if (require_kind(dataset, 0) < 0) return kVqBadObject;
  if (step < 1 || m < 1) return kVqBadCount;
  // The row is read into bytes first, so flags stays untouched if the read fails; any nonzero byte
  // then becomes 1.
  std::vector<std::uint8_t> bytes(static_cast<size_t>(m));
  VqStatus st = vqpRead2DBytePortion(dataset, kActive, static_cast<hsize_t>(step - 1), 1, 0,
                                     static_cast<hsize_t>(m), bytes.data());
  if (st < 0) return st;
  for (int i = 0; i < m; ++i) flags[i] = bytes[static_cast<size_t>(i)] != 0 ? 1 : 0;
  return st;
}

VqStatus vqReadActiveValsAtIndex(VqId dataset, int index, int first_step, int nsteps, std::int32_t* flags) {
  if (require_kind(dataset, 0) < 0) return kVqBadObject;
  if (index < 1 || first_step < 1 || nsteps < 1) return kVqBadCount;
  // One byte per step of a single column, where index - 1 is the column itself and "Indices" plays
  // no part.
  std::vector<std::uint8_t> bytes(static_cast<size_t>(nsteps));
  VqStatus st = vqpRead2DBytePortion(dataset, kActive, static_cast<hsize_t>(first_step - 1),
                                     static_cast<hsize_t>(nsteps), static_cast<hsize_t>(index - 1), 1,
                                     bytes.data());
  if (st < 0) return st;
  for (int i = 0; i < nsteps; ++i) flags[i] = bytes[static_cast<size_t>(i)] != 0 ? 1 : 0;
  return st;
}

}  // namespace tqr
