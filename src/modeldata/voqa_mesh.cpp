// VOQA meshes: a "MESH" group with its "Nodes" and "Elements" subgroups, the count attributes
// that guard the arrays, the element types, node numbers and node locations, the property
// groups hanging off a mesh and the search for meshes in a file.
#include <algorithm>

#include "modeldata/voqa_private.h"

namespace tqr {

namespace {

constexpr const char* kNodes = "Nodes";
constexpr const char* kElements = "Elements";
constexpr const char* kNumNodes = "NumNodes";
constexpr const char* kNumElems = "NumElems";
constexpr const char* kTypes = "Types";
constexpr const char* kNodeIds = "Nodeids";
constexpr const char* kNodeLocs = "NodeLocs";

// Layout of a mesh array of n rows and the given width: below 0 contiguous without a filter;
// 0 chunked with a level-0 deflate (even for few rows); 1..9 deflated in chunks from 50 rows,
// contiguous below. Chunks span whole rows, n / 100 of them, at least 10, at most 1000, never
// more than n. An empty array has no rows to chunk and is stored contiguous.
VqDatasetLayout mesh_layout(int n, int width, int compression) {
  const bool chunked = n > 0 && (compression == 0 || (compression > 0 && n >= 50));
  VqDatasetLayout layout;
  vqpLayoutInit(layout, width > 0 ? 2 : 1, chunked, chunked ? compression : -1);
  const std::uint64_t rows = static_cast<std::uint64_t>(std::max(n, 0));
  const std::uint64_t chunk_rows = std::min<std::uint64_t>(rows, std::clamp<std::uint64_t>(rows / 100, 10, 1000));
  vqpLayoutSetDim(layout, 0, rows, rows, chunk_rows);
  if (width > 0) {
    const std::uint64_t w = static_cast<std::uint64_t>(width);
    vqpLayoutSetDim(layout, 1, w, w, w);
  }
  return layout;
}

hid_t open_subgroup(hid_t mesh, const char* name) { return H5Gopen2(mesh, name, H5P_DEFAULT); }

// Opens the subgroup and checks the count attribute against n: the subgroup (held by sub) or a
// failure (the open's status, or code when the count is missing or differs).
VqStatus open_guarded(hid_t mesh, const char* sub_name, const char* count_name, int n, VqStatus code,
                      VqHandle& sub) {
  sub.reset(open_subgroup(mesh, sub_name));
  if (!sub) return sub.get();
  int count = 0;
  if (vqpReadAttributeInt(sub.get(), count_name, 1, &count) < 0 || count != n) return code;
  return 1;
}

// Writes one column of "NodeLocs" (n rows by 3) through a hyperslab of n rows by one column.
VqStatus write_node_column(hid_t dset, int n, int column, const double* values) {
  VqHandle fspace(H5Dget_space(dset));
  if (!fspace) return fspace.get();
  const hsize_t start[2] = {0, static_cast<hsize_t>(column)};
  const hsize_t count[2] = {static_cast<hsize_t>(n), 1};
  herr_t st = H5Sselect_hyperslab(fspace.get(), H5S_SELECT_SET, start, nullptr, count, nullptr);
  if (st < 0) return st;
  VqHandle mspace(H5Screate_simple(2, count, nullptr));
  if (!mspace) return mspace.get();
  return H5Dwrite(dset, H5T_NATIVE_DOUBLE, mspace.get(), fspace.get(), H5P_DEFAULT, values);
}

VqStatus write_node_locations(hid_t mesh, int n, int column, const double* values, int compression) {
  VqHandle nodes;
  VqStatus st = open_guarded(mesh, kNodes, kNumNodes, n, kVqMeshNodeCount, nodes);
  if (st < 0) return st;
  VqHandle dset;
  if (column == 0) {
    hid_t id = -1;
    st = vqpCreateEmptyDataset(nodes.get(), kNodeLocs, mesh_layout(n, 3, compression), H5T_IEEE_F64LE, id);
    if (st < 0) return st;
    dset.reset(id);
  } else {
    dset.reset(H5Dopen2(nodes.get(), kNodeLocs, H5P_DEFAULT));
    if (!dset) return dset.get();
  }
  return write_node_column(dset.get(), n, column, values);
}

// Opens a dataset of a mesh subgroup for reading after the mesh check: -4503 for another
// group, the subgroup's open failure, -4505 for a missing dataset or a shape other than
// rank (and, where given, the extents asked for).
VqStatus open_mesh_dataset(hid_t mesh, const char* sub_name, const char* name, int rank, VqHandle& dset,
                           VqShape& shape) {
  if (!vqpHasGroupType(mesh, kVqTypeMesh)) return kVqNotMesh;
  VqHandle sub(open_subgroup(mesh, sub_name));
  if (!sub) return sub.get();
  dset.reset(vqpOpenDatasetQuietly(sub.get(), name));
  if (!dset) return kVqMeshData;
  if (vqpDatasetShape(dset.get(), shape) < 0 || !shape.simple || shape.rank != rank) return kVqMeshData;
  return 1;
}

VqStatus read_count(hid_t mesh, const char* sub_name, const char* count_name, int& count) {
  if (!vqpHasGroupType(mesh, kVqTypeMesh)) return kVqNotMesh;
  VqHandle sub(open_subgroup(mesh, sub_name));
  if (!sub) return sub.get();
  return vqpReadAttributeInt1(sub.get(), count_name, count);
}

VqStatus read_node_locations(hid_t mesh, int n, int column, double* values) {
  VqHandle dset;
  VqShape shape;
  VqStatus st = open_mesh_dataset(mesh, kNodes, kNodeLocs, 2, dset, shape);
  if (st < 0) return st;
  if (shape.dims[0] != static_cast<hsize_t>(std::max(n, 0)) || shape.dims[1] != 3) return kVqMeshData;
  if (n <= 0) return 0;
  VqHandle fspace(H5Dget_space(dset.get()));
  if (!fspace) return fspace.get();
  const hsize_t start[2] = {0, static_cast<hsize_t>(column)};
  const hsize_t count[2] = {static_cast<hsize_t>(n), 1};
  st = H5Sselect_hyperslab(fspace.get(), H5S_SELECT_SET, start, nullptr, count, nullptr);
  if (st < 0) return st;
  VqHandle mspace(H5Screate_simple(2, count, nullptr));
  if (!mspace) return mspace.get();
  return H5Dread(dset.get(), H5T_NATIVE_DOUBLE, mspace.get(), fspace.get(), H5P_DEFAULT, values);
}


}  // namespace

// ---- Writers ----------------------------------------------------------------------------------

void VQ_CREATE_GROUP_FOR_MESH(VqId parent, const std::string& path, VqId& mesh, VqStatus& status) {
  VqStatus id = vqpMakeTypedGroup(parent, vqpText(path), kVqTypeMesh);
  if (id >= 0) {
    VqHandle group(id);
    VqHandle nodes(vqpMakeTypedGroup(id, kNodes, kVqTypeNodeGroup));
    VqHandle elems(nodes ? vqpMakeTypedGroup(id, kElements, kVqTypeElemGroup) : -1);
    id = (nodes && elems) ? group.release() : kVqFailure;
  }
  mesh = id;
  status = id;
}

void VQ_SET_NUMBER_OF_ELEMENTS(VqId mesh, int count, VqStatus& status) {
  VqHandle elems(open_subgroup(mesh, kElements));
  status = elems ? vqpWriteAttributeInt1(elems.get(), kNumElems, count) : elems.get();
}

void VQ_SET_NUMBER_OF_NODES(VqId mesh, int count, VqStatus& status) {
  VqHandle nodes(open_subgroup(mesh, kNodes));
  status = nodes ? vqpWriteAttributeInt1(nodes.get(), kNumNodes, count) : nodes.get();
}

void VQ_SET_ALL_ELEMS_SAME_TYPE(VqId mesh, int type, VqStatus& status) {
  VqHandle elems(open_subgroup(mesh, kElements));
  if (!elems) {
    status = elems.get();
    return;
  }
  status = vqpWriteNewIntDataset(elems.get(), kTypes, mesh_layout(1, 0, -1), &type);
}

void VQ_WRITE_ELEM_TYPES(VqId mesh, int n, const std::int32_t* types, int compression, VqStatus& status) {
  VqHandle elems;
  status = open_guarded(mesh, kElements, kNumElems, n, kVqMeshElemCount, elems);
  if (status < 0) return;
  status = vqpWriteNewIntDataset(elems.get(), kTypes, mesh_layout(n, 0, compression), types);
}

void VQ_WRITE_ELEM_NODE_IDS(VqId mesh, int n, int m, const std::int32_t* ids, int compression,
                            VqStatus& status) {
  VqHandle elems;
  status = open_guarded(mesh, kElements, kNumElems, n, kVqMeshElemCount, elems);
  if (status < 0) return;
  if (n == 0) {  // an empty mesh has no node numbers to store
    status = 0;
    return;
  }
  if (m < 1) {
    status = kVqTooFew;
    return;
  }
  status = vqpWriteNewIntDataset(elems.get(), kNodeIds, mesh_layout(n, m, compression), ids);
}

void VQ_WRITE_X_NODE_LOCATIONS(VqId mesh, int n, const double* x, int compression, VqStatus& status) {
  status = write_node_locations(mesh, n, 0, x, compression);
}

void VQ_WRITE_Y_NODE_LOCATIONS(VqId mesh, int n, const double* y, VqStatus& status) {
  status = write_node_locations(mesh, n, 1, y, -1);
}

void VQ_WRITE_Z_NODE_LOCATIONS(VqId mesh, int n, const double* z, VqStatus& status) {
  status = write_node_locations(mesh, n, 2, z, -1);
}

// ---- Readers ----------------------------------------------------------------------------------

void VQ_GET_NUMBER_OF_ELEMENTS(VqId mesh, int& count, VqStatus& status) {
  status = read_count(mesh, kElements, kNumElems, count);
}

void VQ_GET_NUMBER_OF_NODES(VqId mesh, int& count, VqStatus& status) {
  status = read_count(mesh, kNodes, kNumNodes, count);
}

void VQ_ARE_ALL_ELEMS_SAME_TYPE(VqId mesh, bool& same, VqStatus& status) {
  VqHandle dset;
  VqShape shape;
  status = open_mesh_dataset(mesh, kElements, kTypes, 1, dset, shape);
  if (status < 0) return;
  same = shape.dims[0] == 1;
  status = 1;
}

void VQ_READ_ELEM_TYPES_SINGLE_VALUE(VqId mesh, int& type, VqStatus& status) {
  VqHandle dset;
  VqShape shape;
  status = open_mesh_dataset(mesh, kElements, kTypes, 1, dset, shape);
  if (status < 0) return;
  if (shape.dims[0] != 1) {
    status = kVqMeshData;
    return;
  }
  int value = 0;
  status = H5Dread(dset.get(), H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, &value);
  if (status >= 0) type = value;
}

void VQ_READ_ELEM_TYPES(VqId mesh, int n, std::int32_t* types, VqStatus& status) {
  VqHandle dset;
  VqShape shape;
  status = open_mesh_dataset(mesh, kElements, kTypes, 1, dset, shape);
  if (status < 0) return;
  if (shape.dims[0] == 1 && n >= 1) {
    int value = 0;
    status = H5Dread(dset.get(), H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, &value);
    if (status >= 0) std::fill(types, types + n, value);
    return;
  }
  // Any other length must be the caller's count, so the read never runs past its array.
  if (n < 0 || shape.dims[0] != static_cast<hsize_t>(n)) {
    status = kVqMeshData;
    return;
  }
  if (n == 0) {
    status = 0;
    return;
  }
  status = H5Dread(dset.get(), H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, types);
}

void VQ_GET_MAX_NODES_IN_ELEM(VqId mesh, int& m, VqStatus& status) {
  VqHandle dset;
  VqShape shape;
  status = open_mesh_dataset(mesh, kElements, kNodeIds, 2, dset, shape);
  if (status < 0) return;
  m = static_cast<int>(shape.dims[1]);
  status = 1;
}

void VQ_READ_ELEM_NODE_IDS(VqId mesh, int n, int m, std::int32_t* ids, VqStatus& status) {
  if (!vqpHasGroupType(mesh, kVqTypeMesh)) {
    status = kVqNotMesh;
    return;
  }
  if (n <= 0) {
    status = 0;
    return;
  }
  VqHandle dset;
  VqShape shape;
  status = open_mesh_dataset(mesh, kElements, kNodeIds, 2, dset, shape);
  if (status < 0) return;
  if (m < 1 || shape.dims[0] != static_cast<hsize_t>(n) || shape.dims[1] != static_cast<hsize_t>(m)) {
    status = kVqMeshData;
    return;
  }
  status = H5Dread(dset.get(), H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, ids);
}

void VQ_READ_X_NODE_LOCATIONS(VqId mesh, int n, double* x, VqStatus& status) {
  status = read_node_locations(mesh, n, 0, x);
}

void VQ_READ_Y_NODE_LOCATIONS(VqId mesh, int n, double* y, VqStatus& status) {
  status = read_node_locations(mesh, n, 1, y);
}

void VQ_READ_Z_NODE_LOCATIONS(VqId mesh, int n, double* z, VqStatus& status) {
  status = read_node_locations(mesh, n, 2, z);
}

// ---- Property groups and search ---------------------------------------------------------------

void VQ_CREATE_MESH_PROPERTY_GROUP(VqId mesh, VqId& prop_group, VqStatus& status) {
  status = vqpPropertyGroupAt(mesh, kVqTypeProperties, prop_group);
}
void VQ_GET_MESH_PROPERTY_GROUP(VqId mesh, VqId& prop_group, VqStatus& status) {
  status = vqpPropertyGroupAt(mesh, kVqTypeProperties, prop_group);
}
void VQ_CREATE_MESH_NODE_PROP_GRP(VqId mesh, VqId& prop_group, VqStatus& status) {
  status = vqpPropertyGroupAt(mesh, "Nodes/PROPERTIES", prop_group);
}
void VQ_GET_MESH_NODE_PROPERTY_GROUP(VqId mesh, VqId& prop_group, VqStatus& status) {
  status = vqpPropertyGroupAt(mesh, "Nodes/PROPERTIES", prop_group);
}
void VQ_CREATE_MESH_ELEM_PROP_GRP(VqId mesh, VqId& prop_group, VqStatus& status) {
  status = vqpPropertyGroupAt(mesh, "Elements/PROPERTIES", prop_group);
}
void VQ_GET_MESH_ELEM_PROP_GRP(VqId mesh, VqId& prop_group, VqStatus& status) {
  status = vqpPropertyGroupAt(mesh, "Elements/PROPERTIES", prop_group);
}

void VQ_GRP_PTHS_SZ_FOR_MESHES(VqId start, int& count, int& max_length, VqStatus& status) {
  status = vqpCountGroupPaths(start, kVqTypeMesh, count, max_length);
}

void VQ_GET_GROUP_PATHS_FOR_MESHES(VqId start, int count, int max_length, std::vector<std::string>& paths,
                                   VqStatus& status) {
  status = vqpCollectGroupPaths(start, kVqTypeMesh, count, max_length, paths);
}

}  // namespace tqr
