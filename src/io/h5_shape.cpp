/*
 * Looks at members and attributes of an open HDF5 group without changing them, and returns plain
 * descriptions for use in messages. Both lookups first turn off the library's error print, then
 * open identifiers through a guard that closes them on every return path. What is missing or
 * cannot be opened gives a default or partly filled result, not an error.
 */
#include "io/h5_shape.h"

#include <hdf5.h>

namespace tqr {

namespace {

// Closes an HDF5 identifier when it goes out of scope.
struct Handle {
  hid_t id;
  explicit Handle(hid_t i) : id(i) {}
  // Each kind of identifier has its own close call, so the kind is asked from the library. A
  // negative id comes from a failed open and has nothing to close.
  ~Handle() {
    if (id < 0) return;
    switch (H5Iget_type(id)) {
      case H5I_DATASET: H5Dclose(id); break;
      case H5I_DATATYPE: H5Tclose(id); break;
      case H5I_DATASPACE: H5Sclose(id); break;
      case H5I_ATTR: H5Aclose(id); break;
      default: break;
    }
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

// Silences the library's own error print while a member that may be missing is looked at.
struct Quiet {
  H5E_auto2_t func = nullptr;
  void* data = nullptr;
  Quiet() {
    H5Eget_auto2(H5E_DEFAULT, &func, &data);
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  }
  ~Quiet() { H5Eset_auto2(H5E_DEFAULT, func, data); }
};

std::string type_text(hid_t type) {
  const size_t bits = 8 * H5Tget_size(type);
  switch (H5Tget_class(type)) {
    case H5T_FLOAT: return std::to_string(bits) + "-bit float";
    case H5T_INTEGER: return std::to_string(bits) + "-bit integer";
    case H5T_STRING: return "string";
    case H5T_COMPOUND: return "compound";
    default: return "non-numeric";
  }
}

}  // namespace

H5Shape h5_member_shape(VqId group, const std::string& name) {
  H5Shape s;
  // Declared before the handles so that it is destroyed after them: the error print comes back
  // only once they are closed.
  Quiet quiet;
  if (H5Lexists(group, name.c_str(), H5P_DEFAULT) <= 0) return s;
  H5O_info_t info{};
  // A link can exist without leading to a dataset, for instance a subgroup or a soft link without
  // a target; these count as not existing.
  if (H5Oget_info_by_name(group, name.c_str(), &info, H5P_DEFAULT) < 0 || info.type != H5O_TYPE_DATASET) return s;
  Handle dset(H5Dopen2(group, name.c_str(), H5P_DEFAULT));
  if (dset.id < 0) return s;
  s.exists = true;
  Handle type(H5Dget_type(dset.id));
  if (type.id >= 0) {
    s.type = type_text(type.id);
    s.is_float = H5Tget_class(type.id) == H5T_FLOAT;
  }
  Handle space(H5Dget_space(dset.id));
  if (space.id >= 0) {
    // A scalar dataset has rank 0 and keeps `dims` empty, which h5_dims_text shows as "none".
    s.rank = H5Sget_simple_extent_ndims(space.id);
    if (s.rank > 0) {
      std::vector<hsize_t> d(static_cast<size_t>(s.rank));
      H5Sget_simple_extent_dims(space.id, d.data(), nullptr);
      s.dims.assign(d.begin(), d.end());
    }
  }
  return s;
}

std::string h5_group_type(VqId group) {
  Quiet quiet;
  if (H5Aexists(group, kVqGroupTypeAttr) <= 0) return {};
  Handle attr(H5Aopen(group, kVqGroupTypeAttr, H5P_DEFAULT));
  if (attr.id < 0) return {};
  Handle type(H5Aget_type(attr.id));
  // Only fixed-length strings are read. For a variable-length one H5Aread would deliver a pointer,
  // not the characters, into the buffer.
  if (type.id < 0 || H5Tget_class(type.id) != H5T_STRING || H5Tis_variable_str(type.id) > 0) return {};
  const size_t size = H5Tget_size(type.id);
  std::string text(size, '\0');
  if (H5Aread(attr.id, type.id, text.data()) < 0) return {};
  // Fixed-length text may be ended by a nul, padded with nuls or padded with blanks; cutting at
  // the first nul and then dropping trailing blanks covers all three.
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string h5_dims_text(const H5Shape& s) {
  std::string t;
  for (size_t i = 0; i < s.dims.size(); ++i) t += (i ? " x " : "") + std::to_string(s.dims[i]);
  return t.empty() ? "none" : t;
}

}  // namespace tqr
