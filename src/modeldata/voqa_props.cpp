// VOQA attributes, property groups and the dataset-creation helpers (layout record and writers).
#include <algorithm>
#include <cstring>

#include "modeldata/voqa_private.h"

namespace tqr {

namespace {

// The defaults double as a failure result: rank -1 with empty dims and maxdims. A scalar or null
// space also leaves the vectors empty, so a caller must check cls and rank before it touches
// dims[0].
struct SpaceInfo {
  H5S_class_t cls = H5S_NO_CLASS;
  int rank = -1;
  std::vector<hsize_t> dims, maxdims;
};

// Returns no status of its own. A failed class query leaves H5S_NO_CLASS in cls, which the
// callers' comparisons with H5S_SIMPLE or H5S_SCALAR turn into an ordinary refusal. The space
// still belongs to the caller.
SpaceInfo space_info(hid_t space) {
  SpaceInfo s;
  s.cls = H5Sget_simple_extent_type(space);
  s.rank = H5Sget_simple_extent_ndims(space);
  if (s.rank > 0) {
    s.dims.resize(static_cast<size_t>(s.rank));
    s.maxdims.resize(static_cast<size_t>(s.rank));
    H5Sget_simple_extent_dims(space, s.dims.data(), s.maxdims.data());
  }
  return s;
}

// A fixed-length, NUL-terminated C string type of size bytes (caller owns).
hid_t fixed_string_type(size_t size) {
  // H5T_C_S1 is a predefined type that cannot be modified, so the size and padding are set on a
  // copy.
  hid_t t = H5Tcopy(H5T_C_S1);
  if (t < 0) return t;
  if (H5Tset_size(t, size) < 0 || H5Tset_strpad(t, H5T_STR_NULLTERM) < 0) {
    H5Tclose(t);
    return -1;
  }
  return t;
}

// Opens an attribute without reporting its absence.
hid_t open_attribute_quietly(hid_t object, const std::string& name) {
  VqErrorSilencer quiet;
  return H5Aopen(object, name.c_str(), H5P_DEFAULT);
}

}  // namespace

// Class H5T_FLOAT alone is too wide, since it also covers formats such as 16-bit or extended
// precision floats. The type must equal one of the four IEEE types, 32 or 64 bits in either byte
// order. H5Tequal returns a negative value on failure, hence the test for > 0.
bool vqpIsIeeeFloat(hid_t type) {
  if (H5Tget_class(type) != H5T_FLOAT) return false;
  for (hid_t ieee : {H5T_IEEE_F32LE, H5T_IEEE_F32BE, H5T_IEEE_F64LE, H5T_IEEE_F64BE})
    if (H5Tequal(type, ieee) > 0) return true;
  return false;
}

namespace {

// Shared checks of the numeric attribute readers: class, then a one-dimensional space of n.
VqStatus read_numeric_attribute(hid_t object, const std::string& name, int n, H5T_class_t cls,
                                hid_t mem_type, void* values) {
  VqHandle attr(open_attribute_quietly(object, name));
  // A failed open yields a negative id, which is passed on as the status. A missing attribute
  // therefore reads as a negative result without a printed error.
  if (!attr) return attr.get();
  VqHandle type(H5Aget_type(attr.get()));
  if (!type) return type.get();
  if (H5Tget_class(type.get()) != cls) return kVqWrongClass;
  if (cls == H5T_FLOAT && !vqpIsIeeeFloat(type.get())) return kVqWrongClass;
  VqHandle space(H5Aget_space(attr.get()));
  if (!space) return space.get();
  SpaceInfo s = space_info(space.get());
  // A scalar attribute is refused here even when n is 1, unlike in the string reader. The rank
  // test must also come before the next line, because dims is empty for rank 0.
  if (s.cls != H5S_SIMPLE || s.rank != 1) return kVqNotSimple;
  // H5Aread takes no selection and transfers the whole attribute, so an exact match with n is what
  // keeps it within the caller's n values.
  if (s.dims[0] != static_cast<hsize_t>(n)) return kVqBadCount;
  return H5Aread(attr.get(), mem_type, values);
}

// H5Acreate2 fails when the name is already present, so this adds attributes and never replaces
// one. A writer that has to replace must delete the old attribute first, as vqpWriteAttributeInt
// does.
VqStatus create_attribute(hid_t object, const std::string& name, hid_t file_type, hid_t mem_type, int n,
                          const void* values) {
  hsize_t dim = static_cast<hsize_t>(n);
  VqHandle space(H5Screate_simple(1, &dim, nullptr));
  if (!space) return space.get();
  VqHandle attr(H5Acreate2(object, name.c_str(), file_type, space.get(), H5P_DEFAULT, H5P_DEFAULT));
  if (!attr) return attr.get();
  return H5Awrite(attr.get(), mem_type, values);
}

// Numeric property layout: small compressed arrays stay contiguous; chunks of 10..1000 values.
VqDatasetLayout property_layout(int n, int c) {
  VqDatasetLayout layout;
  // With n = 30 and c = 4 the layout is contiguous and compression is -1, which makes
  // vqpMakeCreatePlist leave out deflate; HDF5 filters work on chunks.
  if (c > 0 && n < 50)
    vqpLayoutInit(layout, 1, false, -1);
  else
    vqpLayoutInit(layout, 1, c > 0, c);
  const std::uint64_t un = static_cast<std::uint64_t>(n);
  // n / 100 is held between 10 and 1000, then capped at n, because HDF5 refuses a chunk larger
  // than a fixed extent. For n = 200 the quotient 2 becomes 10, for n = 50000 it is 500, and for n
  // = 250000 the quotient 2500 becomes 1000.
  const std::uint64_t chunk = std::min<std::uint64_t>(un, std::max<std::uint64_t>(10, std::min<std::uint64_t>(1000, un / 100)));
  vqpLayoutSetDim(layout, 0, un, un, chunk);
  return layout;
}

}  // namespace

// A scalar or null space is not an error: the call still returns 1, with simple false, rank -1 and
// empty extents. Callers have to look at shape.simple and not at the status alone.
VqStatus vqpDatasetShape(hid_t dataset, VqShape& shape) {
  VqHandle space(H5Dget_space(dataset));
  if (!space) return space.get();
  SpaceInfo s = space_info(space.get());
  shape.simple = s.cls == H5S_SIMPLE;
  shape.rank = shape.simple ? s.rank : -1;
  shape.dims = shape.simple ? s.dims : std::vector<hsize_t>();
  shape.maxdims = shape.simple ? s.maxdims : std::vector<hsize_t>();
  return 1;
}

VqStatus vqpPropertyGroupAt(hid_t owner, const std::string& path, VqId& group) {
  // The same value serves as group id and as status, so a negative group means failure.
  group = vqpMakeTypedGroup(owner, path, kVqTypeProperties);
  return group;
}

hid_t vqpOpenDatasetQuietly(hid_t location, const std::string& name) {
  VqErrorSilencer quiet;
  // The caller owns the returned id and must close it; a negative id means the dataset could not
  // be opened.
  return H5Dopen2(location, name.c_str(), H5P_DEFAULT);
}

// ---- Attributes ---------------------------------------------------------------------------------

VqStatus vqpReadAttributeString(hid_t object, const std::string& name, int n, std::vector<std::string>& out) {
  VqHandle attr(open_attribute_quietly(object, name));
  if (!attr) return attr.get();
  VqHandle type(H5Aget_type(attr.get()));
  if (!type) return type.get();
  if (H5Tget_class(type.get()) != H5T_STRING) return kVqWrongClass;
  VqHandle space(H5Aget_space(attr.get()));
  if (!space) return space.get();
  SpaceInfo s = space_info(space.get());
  if (s.cls == H5S_SCALAR) {
    if (n != 1) return kVqBadCount;
  } else if (s.cls == H5S_SIMPLE && s.rank == 1) {
    if (s.dims[0] != static_cast<hsize_t>(n)) return kVqBadCount;
  } else {
    return kVqNotSimple;
  }
  // An attribute of extent 0 passes the count test above when n is 0; it is refused here, before
  // an empty buffer would be handed to H5Aread.
  if (n < 1) return kVqBadCount;
  // The extra byte leaves room for a terminator when a padded string fills its whole stored size.
  // Strings then lie size bytes apart: stored size 3 gives slots at 0, 4 and 8.
  const size_t size = H5Tget_size(type.get()) + 1;
  VqHandle mem(fixed_string_type(size));
  if (!mem) return mem.get();
  std::vector<char> buf(size * static_cast<size_t>(n), '\0');
  herr_t st = H5Aread(attr.get(), mem.get(), buf.data());
  if (st < 0) return st;
  out.clear();
  for (int i = 0; i < n; ++i) {
    const char* p = buf.data() + size * static_cast<size_t>(i);
    out.emplace_back(p, strnlen(p, size));
  }
  return st;
}

VqStatus vqpReadAttributeString(hid_t object, const std::string& name, std::string& out) {
  std::vector<std::string> v;
  VqStatus st = vqpReadAttributeString(object, name, 1, v);
  // Success implies exactly one element in v, as the call above asked for n = 1. On failure out
  // keeps its value.
  if (st >= 0) out = v[0];
  return st;
}

VqStatus vqpReadAttributeInt(hid_t object, const std::string& name, int n, int* values) {
  // The class test ignores width and sign; H5Aread converts whatever integer is stored to a native
  // int.
  return read_numeric_attribute(object, name, n, H5T_INTEGER, H5T_NATIVE_INT, values);
}

VqStatus vqpReadAttributeFloat(hid_t object, const std::string& name, int n, float* values) {
  bool exists = false;
  vqpAttributeExists(object, name, exists);
  // An absent attribute gives kVqFailure here, while the int and double readers pass on the
  // negative id of the failed open.
  if (!exists) return kVqFailure;
  return read_numeric_attribute(object, name, n, H5T_FLOAT, H5T_NATIVE_FLOAT, values);
}

VqStatus vqpReadAttributeDouble(hid_t object, const std::string& name, int n, double* values) {
  return read_numeric_attribute(object, name, n, H5T_FLOAT, H5T_NATIVE_DOUBLE, values);
}

VqStatus vqpAttributeExists(hid_t object, const std::string& name, bool& exists) {
  VqErrorSilencer quiet;
  // H5Aexists returns 0 for absent and a negative value on error; both become false, and the
  // status is 1 either way.
  exists = H5Aexists(object, name.c_str()) > 0;
  return 1;
}

VqStatus vqpWriteAttributeString(hid_t object, const std::string& name, const std::string& value) {
  // The added byte holds the terminator and also keeps the size at 1 for an empty value, since
  // HDF5 does not accept a string type of size 0.
  VqHandle type(fixed_string_type(value.size() + 1));
  if (!type) return type.get();
  std::string buf = value;  // c_str() supplies the terminating NUL
  // The string is stored as a one-dimensional attribute with one element, not as a scalar; the
  // string reader takes both forms for n = 1.
  return create_attribute(object, name, type.get(), type.get(), 1, buf.c_str());
}

// Unlike the float, double and string writers, this one can be repeated on the same name. If 5
// integers are stored and n is 3, an in-place H5Awrite would read 5 values from the caller, so the
// attribute is deleted and created again. An in-place write keeps the integer type already in the
// file.
VqStatus vqpWriteAttributeInt(hid_t object, const std::string& name, int n, const int* values) {
  bool exists = false;
  vqpAttributeExists(object, name, exists);
  if (exists) {
    VqHandle attr(H5Aopen(object, name.c_str(), H5P_DEFAULT));
    if (!attr) return attr.get();
    VqHandle type(H5Aget_type(attr.get()));
    VqHandle space(H5Aget_space(attr.get()));
    // Overwrite in place only when the stored attribute has exactly the n integers given;
    // otherwise it is replaced, so the write never reads past the caller's values.
    if (type && space && H5Tget_class(type.get()) == H5T_INTEGER &&
        H5Sget_simple_extent_npoints(space.get()) == n)
      return H5Awrite(attr.get(), H5T_NATIVE_INT, values);
    // Closes the attribute before it is deleted by name, so that no open id still refers to it.
    attr.reset();
    herr_t st = H5Adelete(object, name.c_str());
    if (st < 0) return st;
  }
  return create_attribute(object, name, H5T_NATIVE_INT, H5T_NATIVE_INT, n, values);
}

VqStatus vqpWriteAttributeFloat(hid_t object, const std::string& name, int n, const float* values) {
  return create_attribute(object, name, H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, n, values);
}

VqStatus vqpWriteAttributeDouble(hid_t object, const std::string& name, int n, const double* values) {
  return create_attribute(object, name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, n, values);
}

VqStatus vqpWriteAttributeInt1(hid_t object, const std::string& name, int value) {
  return vqpWriteAttributeInt(object, name, 1, &value);
}

VqStatus vqpWriteAttributeDouble1(hid_t object, const std::string& name, double value) {
  return vqpWriteAttributeDouble(object, name, 1, &value);
}

VqStatus vqpReadAttributeInt1(hid_t object, const std::string& name, int& value) {
  // Reading into a local leaves value unchanged when the attribute is missing or has the wrong
  // class or count.
  int v = 0;
  VqStatus st = vqpReadAttributeInt(object, name, 1, &v);
  if (st >= 0) value = v;
  return st;
}

VqStatus vqpReadAttributeDouble1(hid_t object, const std::string& name, double& value) {
  double v = 0.0;
  VqStatus st = vqpReadAttributeDouble(object, name, 1, &v);
  if (st >= 0) value = v;
  return st;
}

// ---- Layout -------------------------------------------------------------------------------------

void vqpLayoutInit(VqDatasetLayout& layout, int rank, bool chunked, int compression) {
  layout.rank = rank;
  layout.current.assign(static_cast<size_t>(rank), kVqUnlimited);
  layout.maximum.assign(static_cast<size_t>(rank), kVqUnlimited);
  layout.chunked = chunked;
  if (chunked)
    layout.chunk.assign(static_cast<size_t>(rank), kVqUnlimited);
  else
    layout.chunk.clear();
  layout.compression = compression;
  layout.flags = 0;
  layout.fill = false;
  layout.fill_type = -1;
  layout.fill_value.clear();
}

void vqpLayoutReset(VqDatasetLayout& layout, int rank, bool chunked, int compression) {
  vqpLayoutInit(layout, rank, chunked, compression);
}

VqStatus vqpLayoutSetDim(VqDatasetLayout& layout, int index, std::uint64_t current, std::uint64_t maximum,
                         std::uint64_t chunk) {
  // Valid indices run from 0 to rank - 1; any other leaves the layout as it was.
  if (index < 0 || index >= layout.rank) return kVqBadCount;
  const size_t i = static_cast<size_t>(index);
  layout.current[i] = current;
  layout.maximum[i] = maximum;
  // chunk is an empty vector in an unchunked layout, so storing into it would run past its end.
  // The argument is ignored in that case.
  if (layout.chunked) layout.chunk[i] = chunk;
  return 1;
}

// The value's bytes are copied, H5Tget_size(mem_type) of them, but the type is kept as a bare id.
// The caller must keep mem_type open until vqpMakeCreatePlist has used it.
void vqpLayoutSetFill(VqDatasetLayout& layout, hid_t mem_type, const void* value) {
  const size_t size = H5Tget_size(mem_type);
  layout.fill = true;
  layout.fill_type = mem_type;
  layout.fill_value.assign(static_cast<const unsigned char*>(value),
                           static_cast<const unsigned char*>(value) + size);
}

// HDF5 applies filters in the order they are added when writing, so the order of the calls below
// is part of the file format produced. The caller owns the returned list; a negative value means
// failure.
hid_t vqpMakeCreatePlist(const VqDatasetLayout& layout) {
  VqHandle plist(H5Pcreate(H5P_DATASET_CREATE));
  if (!plist) return plist.get();
  herr_t st = 0;
  if (layout.chunked) {
    std::vector<hsize_t> chunk(layout.chunk.begin(), layout.chunk.end());
    st = H5Pset_chunk(plist.get(), layout.rank, chunk.data());
    if (st < 0) return st;
  }
  const bool szip = (layout.flags & kVqSzipFlag) != 0;
  // Shuffle merely regroups bytes and saves nothing by itself, so its flag counts only together
  // with deflate or szip. It has to be added before them to hand them the regrouped bytes.
  if ((layout.flags & kVqShuffleFlag) && (layout.compression != -1 || szip)) {
    st = H5Pset_shuffle(plist.get());
    if (st < 0) return st;
  }
  if (layout.compression != -1) {
    // -1 stands for no deflate; any other value goes through as the level. A value such as -2
    // becomes a huge unsigned number, which HDF5 refuses because levels end at 9.
    st = H5Pset_deflate(plist.get(), static_cast<unsigned>(layout.compression));
    if (st < 0) return st;
  }
  if (layout.fill) {
    st = H5Pset_fill_value(plist.get(), layout.fill_type, layout.fill_value.data());
    if (st < 0) return st;
  }
  if (szip) {
    st = H5Pset_szip(plist.get(), 33, 16);
    if (st < 0) return st;
  }
  // Gives up the handle's ownership, so the list outlives this function; on the error returns
  // above the handle still holds it.
  return plist.release();
}

// On success the caller owns dataset and must close it. If the space or the property list fails,
// dataset is not assigned; if H5Dcreate2 fails, it holds the negative id.
VqStatus vqpCreateEmptyDataset(hid_t location, const std::string& name, const VqDatasetLayout& layout,
                               hid_t file_type, hid_t& dataset) {
  std::vector<hsize_t> cur(layout.current.begin(), layout.current.end());
  std::vector<hsize_t> max(layout.maximum.begin(), layout.maximum.end());
  // A maximum above the current size calls for a chunked layout, since HDF5 cannot extend a
  // contiguous dataset.
  VqHandle space(H5Screate_simple(layout.rank, cur.data(), max.data()));
  if (!space) return space.get();
  VqHandle plist(vqpMakeCreatePlist(layout));
  if (!plist) return plist.get();
  dataset = H5Dcreate2(location, name.c_str(), file_type, space.get(), H5P_DEFAULT, plist.get(), H5P_DEFAULT);
  return dataset;
}

VqStatus vqpWriteNewDataset(hid_t location, const std::string& name, const VqDatasetLayout& layout,
                            hid_t type, const void* values) {
  hid_t id = -1;
  VqStatus st = vqpCreateEmptyDataset(location, name, layout, type, id);
  if (st < 0) return st;
  // Takes over the id from vqpCreateEmptyDataset, so the dataset is closed whether or not the
  // write succeeds.
  VqHandle dset(id);
  // One type describes both file and memory, so values are stored without conversion. H5S_ALL
  // covers the whole current extent: a 3 by 4 layout reads 12 elements from values. After a failed
  // write the dataset still exists and its name is taken.
  return H5Dwrite(dset.get(), type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
}

VqStatus vqpWriteNewDoubleDataset(hid_t location, const std::string& name, const VqDatasetLayout& layout,
                                  const double* values) {
  return vqpWriteNewDataset(location, name, layout, H5T_IEEE_F64LE, values);
}
VqStatus vqpWriteNewFloatDataset(hid_t location, const std::string& name, const VqDatasetLayout& layout,
                                 const float* values) {
  return vqpWriteNewDataset(location, name, layout, H5T_NATIVE_FLOAT, values);
}
VqStatus vqpWriteNewIntDataset(hid_t location, const std::string& name, const VqDatasetLayout& layout,
                               const int* values) {
  return vqpWriteNewDataset(location, name, layout, H5T_NATIVE_INT, values);
}
VqStatus vqpWriteNewUintDataset(hid_t location, const std::string& name, const VqDatasetLayout& layout,
                                const unsigned* values) {
  return vqpWriteNewDataset(location, name, layout, H5T_NATIVE_UINT, values);
}

// Stores a one-element, one-dimensional dataset, the shape vqpReadStringDataset insists on. The
// type is sized to the value, so "abc" takes 4 bytes with its terminator.
VqStatus vqpWriteStringDataset(hid_t location, const std::string& name, const std::string& value) {
  VqHandle type(fixed_string_type(value.size() + 1));
  if (!type) return type.get();
  hsize_t dim = 1;
  VqHandle space(H5Screate_simple(1, &dim, nullptr));
  if (!space) return space.get();
  VqHandle dset(H5Dcreate2(location, name.c_str(), type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT,
                           H5P_DEFAULT));
  if (!dset) return dset.get();
  return H5Dwrite(dset.get(), type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, value.c_str());
}

// Each string gets a slot of length + 1 bytes. With length 4 and n = 3 the buffer has 15 bytes,
// and "abcdef" is stored as "abcd". If values has fewer than n entries the remaining slots stay
// empty; entries past n are ignored.
VqStatus vqpWriteStringArrayDataset(hid_t location, const std::string& name, int n, int length,
                                    const std::vector<std::string>& values) {
  // Refusing n below 1 also keeps dim above 0, which H5Pset_chunk requires.
  if (n < 1 || length < 0) return kVqTooFew;
  const size_t size = static_cast<size_t>(length) + 1;
  std::vector<char> buf(size * static_cast<size_t>(n), '\0');
  for (int i = 0; i < n && static_cast<size_t>(i) < values.size(); ++i) {
    const std::string& v = values[static_cast<size_t>(i)];
    // Copying at most size - 1 bytes leaves the last zero byte of the slot in place as terminator.
    std::memcpy(buf.data() + size * static_cast<size_t>(i), v.data(), std::min(v.size(), size - 1));
  }
  VqHandle type(fixed_string_type(size));
  if (!type) return type.get();
  hsize_t dim = static_cast<hsize_t>(n);
  VqHandle space(H5Screate_simple(1, &dim, nullptr));
  if (!space) return space.get();
  VqHandle plist(H5Pcreate(H5P_DATASET_CREATE));
  if (!plist) return plist.get();
  // Deflate needs a chunked layout, so the whole array becomes a single chunk; reading one string
  // therefore unpacks all of them.
  if (H5Pset_chunk(plist.get(), 1, &dim) < 0 || H5Pset_deflate(plist.get(), 9) < 0) return kVqFailure;
  VqHandle dset(H5Dcreate2(location, name.c_str(), type.get(), space.get(), H5P_DEFAULT, plist.get(),
                           H5P_DEFAULT));
  if (!dset) return dset.get();
  return H5Dwrite(dset.get(), type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
}

VqStatus vqpReadStringDataset(hid_t location, const std::string& name, std::string& out) {
  VqHandle dset(H5Dopen2(location, name.c_str(), H5P_DEFAULT));
  if (!dset) return dset.get();
  VqHandle space(H5Dget_space(dset.get()));
  if (!space) return space.get();
  SpaceInfo s = space_info(space.get());
  if (s.cls != H5S_SIMPLE || s.rank != 1) return kVqNotSimple;
  if (s.dims[0] != 1) return kVqBadCount;
  VqHandle type(H5Dget_type(dset.get()));
  if (!type) return type.get();
  // One byte more than stored, so that a string padded with nulls or blanks rather than ended
  // by one keeps its last character.
  const size_t stored = H5Tget_size(type.get());
  // H5Tget_size reports failure as 0, not as a negative number.
  if (stored == 0) return kVqFailure;
  // A stored 3-byte "abc" without a terminator is read through a 4-byte type as "abc" plus NUL; a
  // 3-byte terminated type would have room for just "ab".
  const size_t size = stored + 1;
  VqHandle mem(fixed_string_type(size));
  if (!mem) return mem.get();
  std::vector<char> buf(size + 1, '\0');
  herr_t st = H5Dread(dset.get(), mem.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
  if (st < 0) return st;
  out.assign(buf.data(), strnlen(buf.data(), size));
  return st;
}

// Common reader behind the int, float and double property functions: cls says what the file must
// hold, mem_type what the caller receives. values must have room for n elements of mem_type.
VqStatus vqpReadPropertyArray(hid_t location, const std::string& name, int n, H5T_class_t cls,
                              hid_t mem_type, void* values) {
  VqHandle dset(H5Dopen2(location, name.c_str(), H5P_DEFAULT));
  if (!dset) return dset.get();
  VqHandle type(H5Dget_type(dset.get()));
  if (!type) return type.get();
  if (H5Tget_class(type.get()) != cls) return kVqWrongClass;
  if (cls == H5T_FLOAT && !vqpIsIeeeFloat(type.get())) return kVqWrongClass;
  VqHandle space(H5Dget_space(dset.get()));
  if (!space) return space.get();
  SpaceInfo s = space_info(space.get());
  // Every mismatch of shape or count gives the single code kVqBadObject, where the attribute
  // readers tell kVqNotSimple from kVqBadCount. The rank is tested before dims[0], which does not
  // exist for a scalar.
  if (s.cls != H5S_SIMPLE || s.rank != 1 || s.dims[0] != static_cast<hsize_t>(n)) return kVqBadObject;
  return H5Dread(dset.get(), mem_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
}

// ---- Property groups ----------------------------------------------------------------------------

VqStatus vqCreatePropertyGroup(VqId group, VqId& prop_group) {
  return vqpPropertyGroupAt(group, kVqTypeProperties, prop_group);
}

VqStatus vqOpenPropertyGroup(VqId group, VqId& prop_group) {
  // Opens and does not create, so a group without properties yields a negative id, which is also
  // the status. An id obtained here has to be closed by the caller.
  prop_group = H5Gopen2(group, kVqTypeProperties, H5P_DEFAULT);
  return prop_group;
}

VqStatus vqWritePropertyInt(VqId prop_group, const std::string& name, int n, const std::int32_t* values,
                            int compression) {
  // The dataset is always created anew; a name already in use makes H5Dcreate2 fail. The same
  // holds for the other property writers.
  return vqpWriteNewIntDataset(prop_group, name, property_layout(n, compression), values);
}

VqStatus vqWritePropertyUint(VqId prop_group, const std::string& name, int n, const std::uint32_t* values,
                             int compression) {
  return vqpWriteNewUintDataset(prop_group, name, property_layout(n, compression), values);
}

VqStatus vqWritePropertyFloat(VqId prop_group, const std::string& name, int n, const float* values,
                              int compression) {
  return vqpWriteNewFloatDataset(prop_group, name, property_layout(n, compression), values);
}

VqStatus vqWritePropertyDouble(VqId prop_group, const std::string& name, int n, const double* values,
                               int compression) {
  return vqpWriteNewDoubleDataset(prop_group, name, property_layout(n, compression), values);
}

VqStatus vqWritePropertyString(VqId prop_group, const std::string& name, const std::string& value) {
  // Passing the value's own size as length means nothing is cut; an empty value still takes one
  // byte, its terminator.
  return vqpWriteStringArrayDataset(prop_group, name, 1, static_cast<int>(value.size()), {value});
}

VqStatus vqDoesPropWNameExist(VqId prop_group, const std::string& name, bool& exists) {
  VqErrorSilencer quiet;
  VqHandle dset(H5Dopen2(prop_group, name.c_str(), H5P_DEFAULT));
  // True means the name opens as a dataset. A group of that name, or a dataset that cannot be
  // opened, counts as absent, and the status is 1 regardless.
  exists = dset.valid();
  return 1;
}

VqStatus vqGetPropertyNumber(VqId group, const std::string& name, int& n) {
  VqHandle dset(H5Dopen2(group, name.c_str(), H5P_DEFAULT));
  if (!dset) return dset.get();
  VqHandle space(H5Dget_space(dset.get()));
  if (!space) return space.get();
  SpaceInfo s = space_info(space.get());
  if (s.cls != H5S_SIMPLE || s.rank < 1) return kVqNotSimple;
  // Reports the first extent alone, so a 3 by 4 dataset gives 3. Scalars were refused above.
  n = static_cast<int>(s.dims[0]);
  return 1;
}

VqStatus vqGetPropertyStringLength(VqId group, const std::string& name, int& number, int& length) {
  VqHandle dset(H5Dopen2(group, name.c_str(), H5P_DEFAULT));
  if (!dset) return dset.get();
  VqHandle type(H5Dget_type(dset.get()));
  if (!type) return type.get();
  if (H5Tget_class(type.get()) != H5T_STRING) return kVqWrongClass;
  VqHandle space(H5Dget_space(dset.get()));
  if (!space) return space.get();
  SpaceInfo s = space_info(space.get());
  if (s.cls != H5S_SIMPLE || s.rank != 1) return kVqNotSimple;
  number = static_cast<int>(s.dims[0]);
  // This is the stored size of one string, terminator included: "abc" written by
  // vqWritePropertyString gives 4. Passed as max_length to vqReadPropertyString, it satisfies the
  // size check there.
  length = static_cast<int>(H5Tget_size(type.get()));
  return 1;
}

VqStatus vqGetPropertyType(VqId group, const std::string& name, int& type_code) {
  VqHandle dset(H5Dopen2(group, name.c_str(), H5P_DEFAULT));
  if (!dset) return dset.get();
  VqHandle type(H5Dget_type(dset.get()));
  if (!type) return type.get();
  // 11 remains for whatever the switch does not recognise, such as a compound type or a 2-byte
  // float. Integers are told apart by sign and not by width, so a signed 64-bit dataset also gets
  // 1; floats are told apart by size.
  type_code = 11;
  switch (H5Tget_class(type.get())) {
    case H5T_INTEGER: {
      H5T_sign_t sign = H5Tget_sign(type.get());
      if (sign == H5T_SGN_2) type_code = 1;
      else if (sign == H5T_SGN_NONE) type_code = 5;
      break;
    }
    case H5T_FLOAT: {
      size_t size = H5Tget_size(type.get());
      if (size == 4) type_code = 2;
      else if (size == 8) type_code = 3;
      break;
    }
    case H5T_STRING: type_code = 4; break;
    default: break;
  }
  return 1;
}

VqStatus vqReadPropertyInt(VqId group, const std::string& name, int n, std::int32_t* values) {
  // Unsigned and wider integers pass the class check as well. HDF5 clips values out of range by
  // default, so a stored 3000000000 arrives as 2147483647.
  return vqpReadPropertyArray(group, name, n, H5T_INTEGER, H5T_NATIVE_INT32, values);
}

VqStatus vqReadPropertyFloat(VqId group, const std::string& name, int n, float* values) {
  return vqpReadPropertyArray(group, name, n, H5T_FLOAT, H5T_NATIVE_FLOAT, values);
}

VqStatus vqReadPropertyDouble(VqId group, const std::string& name, int n, double* values) {
  // A 4-byte float dataset is accepted too and widened by H5Dread.
  return vqpReadPropertyArray(group, name, n, H5T_FLOAT, H5T_NATIVE_DOUBLE, values);
}

VqStatus vqReadPropertyString(VqId group, const std::string& name, int number, int max_length,
                              std::vector<std::string>& values) {
  VqHandle dset(H5Dopen2(group, name.c_str(), H5P_DEFAULT));
  if (!dset) return dset.get();
  VqHandle type(H5Dget_type(dset.get()));
  if (!type) return type.get();
  if (H5Tget_class(type.get()) != H5T_STRING) return kVqWrongClass;
  const size_t size = H5Tget_size(type.get());
  // max_length includes the terminator, so a stored size of 4 needs at least 4. A negative
  // max_length is treated as 0 and refuses every string; the clamp keeps it from turning into a
  // huge size_t.
  if (size == 0 || size > static_cast<size_t>(std::max(max_length, 0))) return kVqBadObject;
  VqHandle space(H5Dget_space(dset.get()));
  if (!space) return space.get();
  SpaceInfo s = space_info(space.get());
  // A negative number becomes a huge hsize_t and fails the comparison, so the buffer below is
  // never sized from it.
  if (s.cls != H5S_SIMPLE || s.rank != 1 || s.dims[0] != static_cast<hsize_t>(number)) return kVqBadObject;
  VqHandle mem(fixed_string_type(size));
  if (!mem) return mem.get();
  std::vector<char> buf(size * static_cast<size_t>(number), '\0');
  herr_t st = H5Dread(dset.get(), mem.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
  if (st < 0) return st;
  // Old content is dropped only after the read has succeeded.
  values.clear();
  for (int i = 0; i < number; ++i) {
    const char* p = buf.data() + size * static_cast<size_t>(i);
    values.emplace_back(p, strnlen(p, size));
  }
  return st;
}

VqStatus vqSetAttributeString(VqId group, const std::string& name, const std::string& value) {
  // Adds an attribute; if the name exists already, the call fails and the stored value stays.
  return vqpWriteAttributeString(group, name, value);
}

}  // namespace tqr
