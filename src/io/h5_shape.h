// What an HDF5 member of a model-data group holds (kind, element type, rank, extents), so that a
// reader can say what it found when a dataset or property does not have the shape it needs.
#pragma once

#include <string>
#include <vector>

#include "modeldata/voqa.h"

namespace tqr {

struct H5Shape {
  bool exists = false;       // an HDF5 dataset of that name lies in the group
  bool is_float = false;     // floating-point elements
  std::string type;          // "32-bit float", "32-bit integer", "string", ...
  int rank = 0;
  std::vector<unsigned long long> dims;
};

// The member `name` of the open group `group`.
H5Shape h5_member_shape(VqId group, const std::string& name);

// The group's "Grouptype" attribute text; empty when it has none.
std::string h5_group_type(VqId group);

// Extents as "3 x 78".
std::string h5_dims_text(const H5Shape& s);

}  // namespace tqr
