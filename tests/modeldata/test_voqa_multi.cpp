// VOQA multi-dataset groups: creation with the GUID, the "Datasets" group of a mesh or grid,
// the group walk, and setting a file up for writing datasets in its three modes.
#include <gtest/gtest.h>

#include <filesystem>

#include "voqa_test_util.h"

using namespace tqr;
using tqrtest::TempDir;

namespace {

const std::string kGuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

std::vector<std::string> members(hid_t group) {
  std::vector<std::string> names;
  H5G_info_t info;
  H5Gget_info(group, &info);
  for (hsize_t i = 0; i < info.nlinks; ++i) {
    char name[256] = "";
    H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, i, name, sizeof name, H5P_DEFAULT);
    names.push_back(name);
  }
  return names;
}

using Names = std::vector<std::string>;

// A file holding the multi-dataset group "Mesh/Datasets" of kGuid with the group "Run" and a
// dataset "Run/Depth" below it.
std::string make_dataset_file(const TempDir& dir) {
  const std::string name = (dir.path() / "sets.h5").string();
  VqId file = -1, group = -1;
  EXPECT_EQ(vqSetupToWriteDatasets(name, "Mesh/Datasets", "Run", kGuid, 0, file, group), 1);
  VqId ds = -1;
  EXPECT_GT(vqCreateScalarDataset(group, "Depth", "m", "Hours", -1, ds), 0);
  const float v[2] = {1, 2};
  EXPECT_GE(vqWriteScalarTimestep(ds, 0.0, 2, v), 0);
  vqCloseGroup(ds);
  vqCloseGroup(group);
  vqCloseFile(file);
  return name;
}

}  // namespace

TEST(VoqaMulti, SetupReusesAFileOfTheSameGeometryAndRefusesAnother) {
  TempDir dir;
  const std::string name = make_dataset_file(dir);
  const std::string before = tqrtest::read_file(name);

  // Another GUID: refused, file closed and unchanged.
  VqId file = 77, group = 77;
  EXPECT_EQ(vqSetupToWriteDatasets(name, "Mesh/Datasets", "Run", "another-guid", 0, file, group), kVqFailure);
  EXPECT_EQ(file, 77);
  int open = -1;
  vqGetNumOpenIdentifiers(kVqAllOpenFiles, open);
  EXPECT_EQ(open, 0);
  EXPECT_EQ(tqrtest::read_file(name), before);

  // The same GUID in mode 0 keeps what is there; a new group path is created as "Generic".
  ASSERT_EQ(vqSetupToWriteDatasets(name, "Mesh/Datasets", "Run", kGuid, 0, file, group), 1);
  EXPECT_EQ(members(group), Names{"Depth"});
  vqCloseGroup(group);
  vqCloseFile(file);
  ASSERT_EQ(vqSetupToWriteDatasets(name, "Mesh/Datasets", "Other", kGuid, 0, file, group), 1);
  EXPECT_TRUE(vqpHasGroupType(group, kVqTypeGeneric));
  VqId multi = -1;
  ASSERT_GE(vqOpenGroup(file, "Mesh/Datasets", multi), 0);
  EXPECT_EQ(members(multi), (Names{"Guid", "Other", "Run"}));
  std::string guid;
  ASSERT_GE(vqGetDatasetsSdoGuid(multi, guid), 0);
  EXPECT_EQ(guid, kGuid);
  vqCloseGroup(multi);
  vqCloseGroup(group);
  vqCloseFile(file);
}

TEST(VoqaMulti, SetupModesOneAndTwoStartAfresh) {
  TempDir dir;
  {
    // Mode 2 with a group path empties that group.
    const std::string name = make_dataset_file(dir);
    VqId file = -1, group = -1;
    ASSERT_EQ(vqSetupToWriteDatasets(name, "Mesh/Datasets", "Run", kGuid, 2, file, group), 1);
    EXPECT_TRUE(members(group).empty());
    vqCloseGroup(group);
    vqCloseFile(file);
  }
  {
    // Mode 2 without a group path leaves the multi-dataset group with only a fresh "Guid".
    const std::string name = make_dataset_file(dir);
    VqId file = -1, group = -1;
    ASSERT_EQ(vqSetupToWriteDatasets(name, "Mesh/Datasets", "", kGuid, 2, file, group), 1);
    EXPECT_EQ(members(group), Names{"Guid"});
    EXPECT_TRUE(vqpHasGroupType(group, kVqTypeMultiDatasets));
    vqCloseGroup(group);
    vqCloseFile(file);
  }
  {
    // Mode 1 replaces the file: root items, the multi-dataset group and the new group only.
    const std::string name = make_dataset_file(dir);
    VqId file = -1, group = -1;
    ASSERT_EQ(vqSetupToWriteDatasets(name, "Sets", "Fresh", "other-guid", 1, file, group), 1);
    VqHandle root(H5Gopen2(file, "/", H5P_DEFAULT));
    EXPECT_EQ(members(root.get()), (Names{"File Type", "File Version", "Sets"}));
    VqId multi = -1;
    ASSERT_GE(vqOpenGroup(file, "Sets", multi), 0);
    EXPECT_EQ(members(multi), (Names{"Fresh", "Guid"}));
    vqCloseGroup(multi);
    vqCloseGroup(group);
    vqCloseFile(file);
  }
  {
    // A file that is not a VOQA file is replaced by a new one in mode 0 too.
    const std::string name = dir.write("plain.h5", "not hdf5\n");
    VqId file = -1, group = -1;
    ASSERT_EQ(vqSetupToWriteDatasets(name, "Sets", "", kGuid, 0, file, group), 1);
    EXPECT_TRUE(vqpHasGroupType(group, kVqTypeMultiDatasets));
    vqCloseGroup(group);
    vqCloseFile(file);
  }
}

TEST(VoqaMulti, DatasetsGroupOfAGridAndTheWalk) {
  TempDir dir;
  VqId file = -1;
  ASSERT_GT(vqCreateFile((dir.path() / "g.h5").string(), false, file), 0);
  VqId generic = -1, grid = -1, grid2 = -1, multi = -1;
  ASSERT_GT(vqCreateGenericGroup(file, "Plain", generic), 0);
  EXPECT_EQ(vqOpenMultiDatasetsGroup(generic, multi), kVqFailure);

  // A grid without "Datasets" and without a GUID gets "Datasets" without "Guid".
  grid = vqpMakeTypedGroup(file, "Grid", kVqTypeGrid);
  ASSERT_GT(grid, 0);
  ASSERT_GT(vqOpenMultiDatasetsGroup(grid, multi), 0);
  EXPECT_TRUE(vqpHasGroupType(multi, kVqTypeMultiDatasets));
  EXPECT_FALSE(vqpMemberExists(multi, "Guid"));
  vqCloseGroup(multi);
  ASSERT_GT(vqOpenMultiDatasetsGroup(grid, multi), 0);  // now opened, not created again
  vqCloseGroup(multi);

  // A grid with "PROPERTIES/Guid" passes its GUID on.
  grid2 = vqpMakeTypedGroup(file, "Models/Grid2", kVqTypeGrid);
  ASSERT_GT(grid2, 0);
  VqId props = -1;
  ASSERT_GT(vqCreatePropertyGroup(grid2, props), 0);
  ASSERT_GE(vqWritePropertyString(props, "Guid", kGuid), 0);
  vqCloseGroup(props);
  ASSERT_GT(vqOpenMultiDatasetsGroup(grid2, multi), 0);
  std::string guid;
  ASSERT_GE(vqGetDatasetsSdoGuid(multi, guid), 0);
  EXPECT_EQ(guid, kGuid);
  vqCloseGroup(multi);

  // A multi-dataset group of its own under a generic group is found by the walk; those under
  // grids are not entered from the root.
  VqId own = -1;
  ASSERT_GE(vqCreateMultiDatasetsGroup(generic, "Sets", kGuid, own), 0);
  multi = -1;
  EXPECT_LT(vqCreateMultiDatasetsGroup(generic, "Sets", kGuid, multi), 0);  // it has a "Guid" already
  EXPECT_EQ(multi, -1);
  vqCloseGroup(own);
  int count = 0, max_length = 0;
  ASSERT_EQ(vqGetGrpPthsSzMltDsets(file, count, max_length), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(max_length, static_cast<int>(std::string("Plain/Sets").size()) + 1);
  std::vector<std::string> paths;
  ASSERT_EQ(vqGetAllGrpPathsMltDsets(file, count, max_length, paths), 1);
  EXPECT_EQ(paths, Names{"Plain/Sets"});
  ASSERT_EQ(vqGetGrpPthsSzMltDsets(grid2, count, max_length), 1);
  ASSERT_EQ(vqGetAllGrpPathsMltDsets(grid2, count, max_length, paths), 1);
  EXPECT_EQ(paths, Names{"Datasets"});  // relative to the start
  for (VqId g : {generic, grid, grid2}) vqCloseGroup(g);
  vqCloseFile(file);
}
