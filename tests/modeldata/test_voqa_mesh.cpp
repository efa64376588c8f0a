// VOQA meshes: write and read back, the count guards, the compression rule of the mesh arrays,
// readers on other groups, property groups and the mesh search.
#include <gtest/gtest.h>

#include <numeric>

#include "utilities/text.h"
#include "voqa_test_util.h"

using namespace tqr;

namespace {

// Fixture for the mesh tests. The tests work on the inherited file and path, and each id that
// make_mesh returns stays open until the test passes it to vqCloseGroup.
class VoqaMesh : public vqtest::VoqaFileTest {
 protected:
  // Creates or reopens a mesh and checks the creation convention: on success the status is
  // positive and equals the group id. The checks are EXPECT, since gtest's ASSERT macros need a
  // void function, so after a failed creation the caller still runs on with the returned id.
  VqId make_mesh(const std::string& where) {
    VqId mesh = -1;
    VqStatus st = 0;
    VQ_CREATE_GROUP_FOR_MESH(file, where, mesh, st);
    EXPECT_GT(st, 0);
    EXPECT_EQ(st, mesh);
    return mesh;
  }
};

}  // namespace

TEST_F(VoqaMesh, WritesAndReadsBackNodesAndElements) {
  VqStatus st = 0;
  // The name goes in through fixed with a width of 60, yet the group is later opened as plain
  // "Geometry/Mesh", so creation has to resolve both to the same path.
  const VqId mesh = make_mesh(fixed("Geometry/Mesh", 60));
  const double x[4] = {0, 10, 10, 0}, y[4] = {0, 0, 5, 5}, z[4] = {-1, -2, -3, -4};
  VQ_SET_NUMBER_OF_NODES(mesh, 4, st);
  ASSERT_GE(st, 0);
  // The x writer comes first because it creates "NodeLocs" for all three coordinates. That is why
  // it alone takes a compression level; the y and z writers fill columns of the array that already
  // exists.
  VQ_WRITE_X_NODE_LOCATIONS(mesh, 4, x, -1, st);
  ASSERT_GE(st, 0);
  VQ_WRITE_Y_NODE_LOCATIONS(mesh, 4, y, st);
  ASSERT_GE(st, 0);
  VQ_WRITE_Z_NODE_LOCATIONS(mesh, 4, z, st);
  ASSERT_GE(st, 0);
  // Two different types, so the same-type query below has to answer false. The ids form two rows
  // of four, and the first row ends in 0 because that element uses only three nodes.
  const std::int32_t types[2] = {3, 4};
  const std::int32_t ids[8] = {1, 2, 3, 0, 1, 2, 3, 4};
  VQ_SET_NUMBER_OF_ELEMENTS(mesh, 2, st);
  ASSERT_GE(st, 0);
  VQ_WRITE_ELEM_TYPES(mesh, 2, types, -1, st);
  ASSERT_GE(st, 0);
  VQ_WRITE_ELEM_NODE_IDS(mesh, 2, 4, ids, -1, st);
  ASSERT_GE(st, 0);
  // A count written again replaces the stored one.
  VQ_SET_NUMBER_OF_NODES(mesh, 4, st);
  EXPECT_GE(st, 0);
  vqCloseGroup(mesh);

  // Reopening by path makes the reads depend on what is stored under that name, not on the id used
  // for writing.
  VqId again = -1;
  ASSERT_GT(vqOpenGroup(file, "Geometry/Mesh", again), 0);
  int ne = 0, nn = 0, m = 0;
  VQ_GET_NUMBER_OF_ELEMENTS(again, ne, st);
  EXPECT_GE(st, 0);
  VQ_GET_NUMBER_OF_NODES(again, nn, st);
  EXPECT_GE(st, 0);
  VQ_GET_MAX_NODES_IN_ELEM(again, m, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(ne, 2);
  EXPECT_EQ(nn, 4);
  EXPECT_EQ(m, 4);
  std::int32_t rtypes[2] = {}, rids[8] = {};
  VQ_READ_ELEM_TYPES(again, ne, rtypes, st);
  EXPECT_GE(st, 0);
  VQ_READ_ELEM_NODE_IDS(again, ne, m, rids, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(std::vector<int>(rtypes, rtypes + 2), std::vector<int>(types, types + 2));
  EXPECT_EQ(std::vector<int>(rids, rids + 8), std::vector<int>(ids, ids + 8));
  bool same = true;
  VQ_ARE_ALL_ELEMS_SAME_TYPE(again, same, st);
  EXPECT_GE(st, 0);
  EXPECT_FALSE(same);
  // With one type stored per element there is no single value to report. The reader refuses, and
  // the -5 shows that the output was not touched.
  int single = -5;
  VQ_READ_ELEM_TYPES_SINGLE_VALUE(again, single, st);
  EXPECT_EQ(st, kVqMeshData);
  EXPECT_EQ(single, -5);
  double rx[4] = {}, ry[4] = {}, rz[4] = {};
  VQ_READ_X_NODE_LOCATIONS(again, nn, rx, st);
  EXPECT_GE(st, 0);
  VQ_READ_Y_NODE_LOCATIONS(again, nn, ry, st);
  EXPECT_GE(st, 0);
  VQ_READ_Z_NODE_LOCATIONS(again, nn, rz, st);
  EXPECT_GE(st, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rx[i], x[i]);
    EXPECT_EQ(ry[i], y[i]);
    EXPECT_EQ(rz[i], z[i]);
  }
  // Shapes other than the caller's counts are refused and leave the outputs alone.
  std::int32_t short_ids[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // The element count 2 is right but the row width 3 differs from the stored 4. The nines show
  // that no partial row is copied before the refusal.
  VQ_READ_ELEM_NODE_IDS(again, 2, 3, short_ids, st);
  EXPECT_EQ(st, kVqMeshData);
  EXPECT_EQ(short_ids[0], 9);
  VQ_READ_X_NODE_LOCATIONS(again, 3, rx, st);
  EXPECT_EQ(st, kVqMeshData);
  std::int32_t five[5] = {};
  VQ_READ_ELEM_TYPES(again, 5, five, st);
  EXPECT_EQ(st, kVqMeshData);
  VQ_READ_ELEM_NODE_IDS(again, 0, 4, short_ids, st);  // nothing asked: nothing read
  EXPECT_EQ(st, 0);
  vqCloseGroup(again);
  // The file is closed before h5dump, a separate program, reads it from disk. Resetting file keeps
  // the closed id from being used again.
  vqCloseFile(file);
  file = -1;

  // The skip stands after the API checks, so without h5dump only the look at the stored layout is
  // lost.
  if (!vqtest::have_h5dump()) GTEST_SKIP() << "h5dump not installed";
  const std::string dump = vqtest::h5dump("-A", path);
  for (const char* text : {"GROUP \"Mesh\"", "\"MESH\"", "GROUP \"Nodes\"", "\"NodeGroup\"", "GROUP \"Elements\"",
                           "\"ElemGroup\"", "ATTRIBUTE \"NumNodes\"", "ATTRIBUTE \"NumElems\"",
                           "DATASET \"NodeLocs\"", "DATASPACE  SIMPLE { ( 4, 3 ) / ( 4, 3 ) }",
                           "DATASET \"Nodeids\"", "DATASPACE  SIMPLE { ( 2, 4 ) / ( 2, 4 ) }", "DATASET \"Types\""})
    EXPECT_NE(dump.find(text), std::string::npos) << text;
  EXPECT_NE(dump.find("H5T_IEEE_F64LE"), std::string::npos);
}

TEST_F(VoqaMesh, OneTypeForAllElements) {
  VqStatus st = 0;
  const VqId mesh = make_mesh("Mesh");
  // No element count is set in this test. The reader takes the caller's 5 and repeats the one
  // stored type, giving five sevens.
  VQ_SET_ALL_ELEMS_SAME_TYPE(mesh, 7, st);
  ASSERT_GE(st, 0);
  std::int32_t types[5] = {};
  VQ_READ_ELEM_TYPES(mesh, 5, types, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(std::vector<int>(types, types + 5), std::vector<int>(5, 7));
  bool same = false;
  VQ_ARE_ALL_ELEMS_SAME_TYPE(mesh, same, st);
  EXPECT_GE(st, 0);
  EXPECT_TRUE(same);
  int single = 0;
  VQ_READ_ELEM_TYPES_SINGLE_VALUE(mesh, single, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(single, 7);
  // The single type is stored without chunks, so no compression filter can apply to it.
  VqHandle elems(H5Gopen2(mesh, "Elements", H5P_DEFAULT));
  EXPECT_EQ(vqtest::storage_of(elems.get(), "Types").layout, H5D_CONTIGUOUS);
  vqCloseGroup(mesh);
}

TEST_F(VoqaMesh, ArraysFollowTheMeshCompressionRule) {
  // One array length and level with the storage expected for it. In contiguous rows chunk is 0 and
  // deflate is -1; a deflate of 0 means the filter is present at level 0.
  struct Case {
    int n, level;
    H5D_layout_t layout;
    hsize_t chunk;
    int deflate;
  };
  // The chunk lengths fit n / 100 held between 10 and 1000 and never above n: 60 gives 10, 2500
  // gives 25, 200000 gives 1000 instead of 2000, and 5 gives 5. Level 5 leaves 40 entries
  // contiguous while level 0 chunks even 5, and level -1 keeps 3000 contiguous.
  const Case cases[] = {
      {40, 5, H5D_CONTIGUOUS, 0, -1},     {60, 5, H5D_CHUNKED, 10, 5},    {2500, 5, H5D_CHUNKED, 25, 5},
      {200000, 5, H5D_CHUNKED, 1000, 5},  {5, 0, H5D_CHUNKED, 5, 0},      {40, 0, H5D_CHUNKED, 10, 0},
      {3000, -1, H5D_CONTIGUOUS, 0, -1},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " level=" << c.level);
    VqStatus st = 0;
    // Each case gets a mesh of its own, M0, M1 and so on, because the arrays cannot be created
    // twice in one mesh.
    const VqId mesh = make_mesh("M" + std::to_string(k++));
    std::vector<std::int32_t> types(static_cast<size_t>(c.n));
    // Ascending values make every type distinct, so an entry read back from the wrong chunk or
    // position would show.
    std::iota(types.begin(), types.end(), 1);
    std::vector<std::int32_t> ids(static_cast<size_t>(c.n) * 3, 1);
    std::vector<double> x(static_cast<size_t>(c.n), 2.5);
    // This status is not checked here: without a matching count the type writer below is refused,
    // and its ASSERT stops the test.
    VQ_SET_NUMBER_OF_ELEMENTS(mesh, c.n, st);
    VQ_WRITE_ELEM_TYPES(mesh, c.n, types.data(), c.level, st);
    ASSERT_GE(st, 0);
    VQ_WRITE_ELEM_NODE_IDS(mesh, c.n, 3, ids.data(), c.level, st);
    ASSERT_GE(st, 0);
    VQ_SET_NUMBER_OF_NODES(mesh, c.n, st);
    VQ_WRITE_X_NODE_LOCATIONS(mesh, c.n, x.data(), c.level, st);
    ASSERT_GE(st, 0);
    VqHandle elems(H5Gopen2(mesh, "Elements", H5P_DEFAULT));
    VqHandle nodes(H5Gopen2(mesh, "Nodes", H5P_DEFAULT));
    // "Types" has n entries while "Nodeids" and "NodeLocs" are n by 3. All three must get the same
    // chunk length, so the rule depends on the first dimension and not on the total number of
    // values.
    for (auto [loc, name] : {std::pair{elems.get(), "Types"}, std::pair{elems.get(), "Nodeids"},
                             std::pair{nodes.get(), "NodeLocs"}}) {
      const vqtest::Storage s = vqtest::storage_of(loc, name);
      EXPECT_EQ(s.layout, c.layout) << name;
      EXPECT_EQ(s.chunk0, c.chunk) << name;
      EXPECT_EQ(s.deflate, c.deflate) << name;
    }
    std::vector<std::int32_t> back(static_cast<size_t>(c.n));
    VQ_READ_ELEM_TYPES(mesh, c.n, back.data(), st);
    EXPECT_GE(st, 0);
    EXPECT_EQ(back, types);
    vqCloseGroup(mesh);
  }
}

TEST_F(VoqaMesh, CountsGuardTheArrays) {
  VqStatus st = 0;
  const VqId mesh = make_mesh("Mesh");
  const double x[3] = {1, 2, 3};
  const std::int32_t types[3] = {1, 1, 2};
  VQ_WRITE_X_NODE_LOCATIONS(mesh, 3, x, -1, st);  // no "NumNodes" yet
  EXPECT_EQ(st, kVqMeshNodeCount);
  VQ_SET_NUMBER_OF_NODES(mesh, 3, st);
  VQ_WRITE_Y_NODE_LOCATIONS(mesh, 3, x, st);  // before the x writer made "NodeLocs"
  EXPECT_LT(st, 0);
  // A count below the stored 3 is refused as well, so the counts must be equal and a partial write
  // is not possible. The refusal creates nothing, which lets the next call succeed.
  VQ_WRITE_X_NODE_LOCATIONS(mesh, 2, x, -1, st);
  EXPECT_EQ(st, kVqMeshNodeCount);
  VQ_WRITE_X_NODE_LOCATIONS(mesh, 3, x, -1, st);
  EXPECT_GE(st, 0);
  VQ_WRITE_X_NODE_LOCATIONS(mesh, 3, x, -1, st);  // exists already
  EXPECT_LT(st, 0);
  // "NodeLocs" exists by now, so only the count 4 against the stored 3 is wrong. The source array
  // holds three values, so the check has to come before any data is read.
  VQ_WRITE_Z_NODE_LOCATIONS(mesh, 4, x, st);
  EXPECT_EQ(st, kVqMeshNodeCount);

  // The node count is already 3, but the element arrays are guarded by their own count, which is
  // still unset.
  VQ_WRITE_ELEM_TYPES(mesh, 3, types, -1, st);
  EXPECT_EQ(st, kVqMeshElemCount);
  VQ_SET_NUMBER_OF_ELEMENTS(mesh, 2, st);
  VQ_WRITE_ELEM_TYPES(mesh, 3, types, -1, st);
  EXPECT_EQ(st, kVqMeshElemCount);
  VQ_WRITE_ELEM_NODE_IDS(mesh, 3, 1, types, -1, st);
  EXPECT_EQ(st, kVqMeshElemCount);

  // No elements: the node numbers write nothing and succeed.
  VQ_SET_NUMBER_OF_ELEMENTS(mesh, 0, st);
  // The status is exactly 0 and no dataset appears, even though a compression level is given.
  VQ_WRITE_ELEM_NODE_IDS(mesh, 0, 4, types, 5, st);
  EXPECT_EQ(st, 0);
  VqHandle elems(H5Gopen2(mesh, "Elements", H5P_DEFAULT));
  EXPECT_FALSE(vqpMemberExists(elems.get(), "Nodeids"));
  vqCloseGroup(mesh);

  // An empty mesh stores empty arrays at any level and reads them back.
  const VqId empty = make_mesh("Empty");
  VQ_SET_NUMBER_OF_NODES(empty, 0, st);
  // Level 0 asks for chunks, but HDF5 does not accept a chunk length of zero, so a count of 0 is
  // an edge case for the chunk rule.
  VQ_WRITE_X_NODE_LOCATIONS(empty, 0, x, 0, st);
  EXPECT_GE(st, 0);
  VQ_WRITE_Y_NODE_LOCATIONS(empty, 0, x, st);
  EXPECT_GE(st, 0);
  VQ_SET_NUMBER_OF_ELEMENTS(empty, 0, st);
  VQ_WRITE_ELEM_TYPES(empty, 0, types, 0, st);
  EXPECT_GE(st, 0);
  // The fours must survive, since reading zero entries may not write to the buffer.
  double none[1] = {4};
  VQ_READ_Y_NODE_LOCATIONS(empty, 0, none, st);
  EXPECT_GE(st, 0);
  std::int32_t no_types[1] = {4};
  VQ_READ_ELEM_TYPES(empty, 0, no_types, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(none[0], 4);
  EXPECT_EQ(no_types[0], 4);
  vqCloseGroup(empty);
}

TEST_F(VoqaMesh, ReadersRefuseGroupsThatAreNotMeshes) {
  VqId grid = -1, plain = -1;
  VqStatus st = 0;
  VQ_CREATE_GROUP_FOR_GRID(file, "Grid", grid, st);
  ASSERT_GT(st, 0);
  ASSERT_GT(vqCreateGenericGroup(file, "Plain", plain), 0);
  // One group has a VOQA type other than mesh, the other is generic. Both must be refused for
  // their type, before any member is looked up.
  for (VqId g : {grid, plain}) {
    // Start values that a refused reader must leave alone. They are checked once after all the
    // calls, so a write by any of them would show.
    int count = -7;
    bool same = true;
    std::int32_t ints[4] = {-7, -7, -7, -7};
    double doubles[4] = {-7, -7, -7, -7};
    std::vector<VqStatus> got;
    // Every call reuses st, so the comma expression saves each status before the next call
    // overwrites it.
    VQ_GET_NUMBER_OF_ELEMENTS(g, count, st), got.push_back(st);
    VQ_GET_NUMBER_OF_NODES(g, count, st), got.push_back(st);
    VQ_ARE_ALL_ELEMS_SAME_TYPE(g, same, st), got.push_back(st);
    VQ_READ_ELEM_TYPES_SINGLE_VALUE(g, count, st), got.push_back(st);
    VQ_READ_ELEM_TYPES(g, 4, ints, st), got.push_back(st);
    VQ_GET_MAX_NODES_IN_ELEM(g, count, st), got.push_back(st);
    VQ_READ_ELEM_NODE_IDS(g, 2, 2, ints, st), got.push_back(st);
    // On a real mesh a request for 0 elements returns 0. Here it must still give kVqNotMesh, so
    // the type check comes before the shortcut for empty requests.
    VQ_READ_ELEM_NODE_IDS(g, 0, 2, ints, st), got.push_back(st);
    VQ_READ_X_NODE_LOCATIONS(g, 4, doubles, st), got.push_back(st);
    VQ_READ_Y_NODE_LOCATIONS(g, 4, doubles, st), got.push_back(st);
    VQ_READ_Z_NODE_LOCATIONS(g, 4, doubles, st), got.push_back(st);
    EXPECT_EQ(got, std::vector<VqStatus>(got.size(), kVqNotMesh));
    EXPECT_EQ(count, -7);
    EXPECT_TRUE(same);
    EXPECT_EQ(ints[0], -7);
    EXPECT_EQ(doubles[0], -7);
  }
  vqCloseGroup(grid);
  vqCloseGroup(plain);
}

TEST_F(VoqaMesh, PropertyGroupsAndSearch) {
  VqStatus st = 0;
  VqId folder = -1;
  ASSERT_GT(vqCreateGenericGroup(file, "Folder", folder), 0);
  // One mesh below a folder and one at the root give the search hits at two depths.
  const VqId mesh = make_mesh("Folder/Mesh");
  const VqId other = make_mesh("Second");
  using Routine = void (*)(VqId, VqId&, VqStatus&);
  const struct {
    Routine create, get;
    const char* path;
  } pairs[] = {
      {VQ_CREATE_MESH_PROPERTY_GROUP, VQ_GET_MESH_PROPERTY_GROUP, "/Folder/Mesh/PROPERTIES"},
      {VQ_CREATE_MESH_NODE_PROP_GRP, VQ_GET_MESH_NODE_PROPERTY_GROUP, "/Folder/Mesh/Nodes/PROPERTIES"},
      {VQ_CREATE_MESH_ELEM_PROP_GRP, VQ_GET_MESH_ELEM_PROP_GRP, "/Folder/Mesh/Elements/PROPERTIES"},
  };
  for (const auto& p : pairs) {
    VqId made = -1, got = -1;
    // Calling "get" first, while the group is still missing, proves that it creates; "create" then
    // meets an existing group that is still open through got.
    p.get(mesh, got, st);  // "get" creates a missing group too
    ASSERT_GT(st, 0) << p.path;
    EXPECT_EQ(st, got);
    EXPECT_EQ(vqpObjectPath(got), p.path);
    EXPECT_TRUE(vqpHasGroupType(got, kVqTypeProperties));
    p.create(mesh, made, st);  // and "create" opens an existing one
    ASSERT_GT(st, 0);
    EXPECT_EQ(vqpObjectPath(made), p.path);
    vqCloseGroup(made);
    vqCloseGroup(got);
  }
  // Property groups below the mesh do not disturb the search, which does not enter meshes.
  int count = 0, max_length = 0;
  // The search takes two calls: this one yields the count and the longest path, which the second
  // needs as its limits.
  VQ_GRP_PTHS_SZ_FOR_MESHES(file, count, max_length, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(max_length, 12);  // "Folder/Mesh" + NUL
  std::vector<std::string> paths;
  VQ_GET_GROUP_PATHS_FOR_MESHES(file, count, max_length, paths, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(paths, (std::vector<std::string>{"Folder/Mesh", "Second"}));
  // A limit of 11 holds the characters of "Folder/Mesh" but not its terminator, so the call is
  // refused instead of cutting the path.
  VQ_GET_GROUP_PATHS_FOR_MESHES(file, count, max_length - 1, paths, st);
  EXPECT_EQ(st, kVqBufferTooSmall);
  // Started at the folder, the search leaves out "Second" and returns paths relative to that
  // folder, hence "Mesh" alone.
  VQ_GRP_PTHS_SZ_FOR_MESHES(folder, count, max_length, st);
  EXPECT_EQ(count, 1);
  VQ_GET_GROUP_PATHS_FOR_MESHES(folder, count, max_length, paths, st);
  EXPECT_EQ(paths, std::vector<std::string>{"Mesh"});
  vqCloseGroup(mesh);
  vqCloseGroup(other);
  vqCloseGroup(folder);
}

TEST_F(VoqaMesh, CreationReopensAMeshAndRefusesAnotherType) {
  VqStatus st = 0;
  const VqId mesh = make_mesh("Mesh");
  // The count 3 serves as a marker: reading it after the second creation shows that the mesh was
  // reopened and not emptied.
  VQ_SET_NUMBER_OF_NODES(mesh, 3, st);
  vqCloseGroup(mesh);
  VqId again = -1;
  VQ_CREATE_GROUP_FOR_MESH(file, "Mesh", again, st);
  ASSERT_GT(st, 0);
  int n = 0;
  VQ_GET_NUMBER_OF_NODES(again, n, st);
  EXPECT_EQ(n, 3);
  vqCloseGroup(again);
  VqId generic = -1, refused = 5;
  ASSERT_GT(vqCreateGenericGroup(file, "Other", generic), 0);
  vqCloseGroup(generic);
  VQ_CREATE_GROUP_FOR_MESH(file, "Other", refused, st);
  EXPECT_LT(st, 0);
  // On failure the id output receives the negative status, so the 5 is overwritten. Callers can
  // test either value.
  EXPECT_EQ(refused, st);
  EXPECT_EQ(vqtest::open_count(file), 1);  // only the file itself
}
