// VOQA files, typed groups, the dataset-group walk and open-identifier housekeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "voqa_test_util.h"

using namespace tqr;
using tqrtest::TempDir;

namespace {

// An HDF5 file made without the library, optionally with a "File Type" dataset.
std::string plain_hdf5(const TempDir& dir, const std::string& name, const char* file_type) {
  std::string path = (dir.path() / name).string();
  // The raw HDF5 calls below bypass the library's own file calls, which would otherwise initialise
  // it.
  vqInitialize();
  // Truncation lets a caller reuse one file name, as the loop over foreign file types does.
  hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  if (file_type) vqpWriteStringDataset(f, "File Type", file_type);
  H5Fclose(f);
  return path;
}

}  // namespace

TEST(VoqaFile, CreatedFileHasRootItemsTypedGroupsAndStaysOldFormat) {
  if (!vqtest::have_h5dump()) GTEST_SKIP() << "h5dump not installed";
  TempDir dir;
  const std::string path = (dir.path() / "t.h5").string();
  VqId file = -1, flow = -1, wse = -1, vel = -1, props = -1;
  ASSERT_GT(vqCreateFile(path, false, file), 0);
  ASSERT_GT(vqCreateGenericGroup(file, "Flow", flow), 0);
  ASSERT_GT(vqCreateScalarDataset(flow, "WSE", "m", "Hours", 5, wse), 0);
  ASSERT_GT(vqCreateVectorDataset(flow, "Current", "m/s", "Hours", 5, vel), 0);
  ASSERT_GT(vqCreatePropertyGroup(wse, props), 0);
  // The four group handles are still open here. vqCloseFile has to release them too, so that the
  // file is complete when h5dump reads it.
  ASSERT_EQ(vqCloseFile(file), 0);

  // The string size includes the terminator: "Voqa" takes 5 bytes, and "Generic" in the next check
  // takes 8.
  const std::string hdr = vqtest::h5dump("-H -A", path);
  EXPECT_TRUE(tqrtest::contains_in_order(
      hdr, {"DATASET \"File Type\"", "STRSIZE 5;", "H5T_STR_NULLTERM", "SIMPLE { ( 1 ) / ( 1 ) }",
            "DATASET \"File Version\"", "H5T_IEEE_F32LE", "SIMPLE { ( 1 ) / ( 1 ) }"}))
      << hdr;
  // h5dump lists groups by name, so "Current" comes before "WSE" although it was created later.
  // contains_in_order depends on that sequence.
  EXPECT_TRUE(tqrtest::contains_in_order(
      hdr, {"GROUP \"Flow\"", "ATTRIBUTE \"Grouptype\"", "STRSIZE 8;", "\"Generic\"", "GROUP \"Current\"",
            "\"DATASET VECTOR\"", "GROUP \"WSE\"", "\"DATASET SCALAR\"", "GROUP \"PROPERTIES\"",
            "\"PROPERTIES\""}))
      << hdr;

  const std::string root = vqtest::h5dump("-d \"/File Type\" -d \"/File Version\"", path);
  EXPECT_TRUE(tqrtest::contains_in_order(root, {"(0): \"Voqa\"", "(0): 2"})) << root;
  // Default library-version bounds: the original superblock, readable by HDF5 1.8.
  EXPECT_NE(vqtest::h5dump("-B -H", path).find("SUPERBLOCK_VERSION 0"), std::string::npos);

  float version = 0;
  ASSERT_GT(vqOpenFile(path, true, file), 0);
  EXPECT_GE(vqGetLibraryVersionFile(file, version), 0);
  EXPECT_EQ(version, 2.0f);
  vqCloseFile(file);
}

TEST(VoqaFile, OpenRefusesTextAndForeignFilesLeavingNothingOpen) {
  TempDir dir;
  // A value other than -1 is put in first, so that the check below proves the failed open resets
  // the handle.
  VqId file = 99;
  EXPECT_EQ(vqOpenFile(dir.write("notes.txt", "just text\n"), false, file), kVqNotHdf5);
  EXPECT_EQ(file, -1);
  EXPECT_EQ(vqOpenFile((dir.path() / "missing.h5").string(), true, file), kVqNotHdf5);

  // The cases are no "File Type" at all, a different text, and a text that merely begins with
  // "Voqa", which must not pass as a match. The cast is needed because a bare nullptr and a string
  // literal give the list no common type.
  for (const char* type : {static_cast<const char*>(nullptr), "Other", "Voqa2"}) {
    const std::string path = plain_hdf5(dir, "foreign.h5", type);
    // The file is already open when its type is read, so a refusal has to close it again. Equal
    // counts before and after show that nothing leaks.
    const int before = vqtest::open_count(kVqAllOpenFiles);
    EXPECT_EQ(vqOpenFile(path, false, file), kVqNotVoqa) << (type ? type : "(none)");
    EXPECT_EQ(vqtest::open_count(kVqAllOpenFiles), before);
    EXPECT_LE(H5Iis_valid(file), 0);
  }

  // "Voqa" with another version still opens: the version is not checked.
  const std::string path = plain_hdf5(dir, "other_version.h5", "Voqa");
  // plain_hdf5 writes no version, so one is added through HDF5 directly.
  hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  VqDatasetLayout layout;
  vqpLayoutInit(layout, 1, false, -1);
  vqpLayoutSetDim(layout, 0, 1, 1, 1);
  const float v = 3.5f;
  vqpWriteNewFloatDataset(f, "File Version", layout, &v);
  H5Fclose(f);
  ASSERT_GT(vqOpenFile(path, true, file), 0);
  float got = 0;
  vqGetLibraryVersionFile(file, got);
  EXPECT_EQ(got, 3.5f);
  vqCloseFile(file);
}

TEST(VoqaFile, CreateWithoutOverwriteLeavesExistingFileUntouched) {
  TempDir dir;
  const std::string path = (dir.path() / "keep.h5").string();
  VqId file = -1, group = -1;
  ASSERT_GT(vqCreateFile(path, false, file), 0);
  vqCreateGenericGroup(file, "Keep", group);
  vqCloseFile(file);
  // Size and content are taken after the close, when everything has reached the disk, so any later
  // difference comes from the second create call.
  const auto size = std::filesystem::file_size(path);
  const std::string before = tqrtest::read_file(path);

  EXPECT_LT(vqCreateFile(path, false, file), 0);
  EXPECT_EQ(tqrtest::read_file(path), before);
  EXPECT_EQ(std::filesystem::file_size(path), size);

  ASSERT_GT(vqCreateFile(path, true, file), 0);  // overwrite replaces it
  // Overwriting starts from an empty file, so the old group is gone.
  EXPECT_FALSE(vqpMemberExists(file, "Keep"));
  vqCloseFile(file);
  // The replaced file must carry its root items again, or this open would refuse it as foreign.
  EXPECT_GT(vqOpenFile(path, false, file), 0);
  vqCloseFile(file);
}

TEST(VoqaGroups, TypedGroupReusedOnlyForTheSameType) {
  TempDir dir;
  VqId file = -1;
  ASSERT_GT(vqCreateFile((dir.path() / "g.h5").string(), false, file), 0);
  // The file itself is part of this count. Each later comparison with it checks that neither
  // successful nor refused calls leave a group open.
  const int base = vqtest::open_count(file);

  // The result is status and handle in one: positive means an open group that the caller has to
  // close, negative means failure.
  VqStatus c = vqpMakeTypedGroup(file, "A/B/C", "GRID");
  ASSERT_GT(c, 0);
  EXPECT_TRUE(vqpHasGroupType(c, "GRID"));
  std::string type;
  {
    // The inner block closes both handles before the open identifiers are counted again.
    VqHandle a(H5Gopen2(file, "A", H5P_DEFAULT)), b(H5Gopen2(file, "A/B", H5P_DEFAULT));
    EXPECT_LT(vqpReadAttributeString(a.get(), "Grouptype", type), 0);  // intermediate groups untyped
    EXPECT_LT(vqpReadAttributeString(b.get(), "Grouptype", type), 0);
  }
  H5Gclose(c);
  EXPECT_EQ(vqtest::open_count(file), base);

  // The type matches, so the existing group is opened again instead of being refused or replaced.
  VqStatus again = vqpMakeTypedGroup(file, "A/B/C", "GRID");
  EXPECT_GT(again, 0);
  H5Gclose(again);
  // The group exists with type "GRID", so asking for another type fails; the existing group is not
  // converted.
  EXPECT_LT(vqpMakeTypedGroup(file, "A/B/C", "MESH"), 0);
  EXPECT_LT(vqpMakeTypedGroup(file, "A/B", "GRID"), 0);  // B has no type to compare
  EXPECT_EQ(vqtest::open_count(file), base);

  // A trailing or doubled "/" ends the path; a path that starts with "/" checks the parent
  // itself and never closes the caller's handle.
  VqStatus trailing = vqpMakeTypedGroup(file, "A/B/C/", "GRID");
  EXPECT_GT(trailing, 0);
  H5Gclose(trailing);
  VqId generic = -1;
  ASSERT_GT(vqCreateGenericGroup(file, "G", generic), 0);
  // The leading "/" ends the path at once, so the parent's own type "Generic" is compared and no
  // group "X" is involved. The result must be a second handle, since closing it must leave the
  // caller's one usable.
  VqStatus self = vqpMakeTypedGroup(generic, "/X", "Generic");
  ASSERT_GT(self, 0);
  EXPECT_NE(self, generic);
  H5Gclose(self);
  EXPECT_GT(H5Iis_valid(generic), 0);
  // An empty path also refers to the parent, whose type is not "GRID". The refusal must not close
  // the handle that was passed in.
  EXPECT_LT(vqpMakeTypedGroup(generic, "", "GRID"), 0);
  EXPECT_GT(H5Iis_valid(generic), 0);
  vqCloseGroup(generic);
  EXPECT_EQ(vqtest::open_count(file), base);
  vqCloseFile(file);
}

TEST(VoqaGroups, AbsolutePathAndPlainOpen) {
  TempDir dir;
  VqId file = -1, ab = -1;
  ASSERT_GT(vqCreateFile((dir.path() / "p.h5").string(), false, file), 0);
  ASSERT_GT(vqCreateGenericGroup(file, "A/B", ab), 0);
  int size = 0;
  // "A/B" has three characters and no leading slash; the fourth byte is for the terminator. The
  // size is both returned and stored.
  EXPECT_EQ(vqGetGroupAbsolutePathSize(ab, size), 4);
  EXPECT_EQ(size, 4);
  std::string path;
  EXPECT_EQ(vqGetGroupAbsolutePath(ab, 4, path), 0);
  EXPECT_EQ(path, "A/B");
  // A buffer of 3 has room for two characters and the terminator, so the path is cut to "A/" and
  // the call still reports success.
  EXPECT_EQ(vqGetGroupAbsolutePath(ab, 3, path), 0);
  EXPECT_EQ(path, "A/");
  // One byte would hold the terminator alone, which counts as a failure and not as an empty path.
  EXPECT_EQ(vqGetGroupAbsolutePath(ab, 1, path), kVqFailure);
  VqId opened = -1;
  EXPECT_GT(vqOpenGroup(file, "A", opened), 0);  // no type check
  EXPECT_GE(vqCloseGroup(opened), 0);
  EXPECT_LT(vqOpenGroup(file, "Nope", opened), 0);
  vqCloseFile(file);
}

// Root
//  Flow (untyped)        -> WSE (scalar), Vel (vector)
//  Gen (Generic)         -> Depth (scalar), Deep/Er/Longer/Path (scalar)
//  Mesh (MESH)           -> Hidden (scalar)
//  Top (scalar)          -> Inner (scalar, not reached: typed groups are not entered)
class VoqaWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(vqCreateFile((dir.path() / "w.h5").string(), false, file), 0);
    VqId g = -1, d = -1;
    // Creates a scalar dataset and closes it at once, so the fixture leaves only the file open. A
    // failed assertion in here leaves the lambda, not SetUp.
    auto scalar = [&](VqId parent, const char* path) {
      ASSERT_GT(vqCreateScalarDataset(parent, path, "m", "Hours", -1, d), 0);
      vqCloseGroup(d);
    };
    scalar(file, "Flow/WSE");
    ASSERT_GT(vqCreateVectorDataset(file, "Flow/Vel", "m/s", "Hours", -1, d), 0);
    vqCloseGroup(d);
    ASSERT_GT(vqCreateGenericGroup(file, "Gen", g), 0);
    scalar(g, "Depth");
    scalar(g, "Deep/Er/Longer/Path");
    vqCloseGroup(g);
    // The result is tested in the next line and then serves as the parent of "Hidden"; a typed
    // group that is not generic is what the walk has to pass by.
    g = vqpMakeTypedGroup(file, "Mesh", "MESH");
    ASSERT_GT(g, 0);
    scalar(g, "Hidden");
    vqCloseGroup(g);
    scalar(file, "Top");
    // "Top" was closed after its creation and is opened again to put a dataset inside a dataset.
    VqHandle top(H5Gopen2(file, "Top", H5P_DEFAULT));
    scalar(top.get(), "Inner");
  }
  void TearDown() override { vqCloseFile(file); }
  TempDir dir;
  VqId file = -1;
};

TEST_F(VoqaWalk, FindsDatasetsUnderUntypedAndGenericGroupsOnly) {
  int count = 0, max_length = 0;
  // The query runs first because its count and longest length size the path call that follows.
  ASSERT_EQ(vqGetScalarDatasetsInfo(file, count, max_length), 1);
  EXPECT_EQ(count, 4);
  // The longest path has 23 characters and the length includes the terminator, so 24 is expected.
  EXPECT_EQ(max_length, static_cast<int>(std::string("Gen/Deep/Er/Longer/Path").size()) + 1);
  std::vector<std::string> paths;
  ASSERT_EQ(vqGetScalarDatasetPaths(file, count, max_length, paths), 1);
  // The order is by name on each level, not by creation: "Deep" precedes "Depth" although "Depth"
  // was made first. "Mesh/Hidden" and "Top/Inner" are absent.
  EXPECT_EQ(paths, (std::vector<std::string>{"Flow/WSE", "Gen/Deep/Er/Longer/Path", "Gen/Depth", "Top"}));

  ASSERT_EQ(vqGetVectorDatasetsInfo(file, count, max_length), 1);
  EXPECT_EQ(count, 1);
  // The same vector is passed again; its four scalar paths must be replaced, not added to.
  ASSERT_EQ(vqGetVectorDatasetPaths(file, count, max_length, paths), 1);
  EXPECT_EQ(paths, std::vector<std::string>{"Flow/Vel"});

  // Started at the mesh it finds what the root walk skips, relative to the mesh.
  VqHandle mesh(H5Gopen2(file, "Mesh", H5P_DEFAULT));
  // The type of the starting group is not held against it. Only groups met below the start are
  // skipped because of their type.
  ASSERT_EQ(vqGetScalarDatasetsInfo(mesh.get(), count, max_length), 1);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(vqGetScalarDatasetPaths(mesh.get(), count, max_length, paths), 1);
  EXPECT_EQ(paths, std::vector<std::string>{"Hidden"});
  VqHandle gen(H5Gopen2(file, "Gen", H5P_DEFAULT));
  ASSERT_EQ(vqGetScalarDatasetsInfo(gen.get(), count, max_length), 1);
  ASSERT_EQ(vqGetScalarDatasetPaths(gen.get(), count, max_length, paths), 1);
  EXPECT_EQ(paths, (std::vector<std::string>{"Deep/Er/Longer/Path", "Depth"}));
}

TEST_F(VoqaWalk, BufferTooSmallIsReportedEvenForNestedPaths) {
  int count = 0, max_length = 0;
  ASSERT_EQ(vqGetScalarDatasetsInfo(file, count, max_length), 1);
  std::vector<std::string> paths;
  // The longest path lies two groups deep; its refusal reaches the caller.
  EXPECT_EQ(vqGetScalarDatasetPaths(file, count, max_length - 1, paths), kVqBufferTooSmall);
  // Three entries cannot hold the four paths found.
  EXPECT_EQ(vqGetScalarDatasetPaths(file, count - 1, max_length, paths), kVqBufferTooSmall);
  // Too large a count is accepted. The result has five entries, and the one without a dataset is
  // an empty string.
  EXPECT_EQ(vqGetScalarDatasetPaths(file, count + 1, max_length, paths), 1);
  EXPECT_EQ(paths.back(), "");
  int n = 0, m = 0;
  // A dataspace is a valid HDF5 identifier but has nothing to walk through, so the identifier's
  // kind must be checked and not just its validity.
  VqHandle space(H5Screate(H5S_SCALAR));
  EXPECT_EQ(vqGetScalarDatasetsInfo(space.get(), n, m), kVqFailure);  // neither file nor group
}

TEST(VoqaIdentifiers, CountListAndCloseEverythingOfAFile) {
  TempDir dir;
  VqId file = -1, g = -1, d = -1;
  ASSERT_GT(vqCreateFile((dir.path() / "i.h5").string(), false, file), 0);
  ASSERT_GT(vqCreateGenericGroup(file, "G", g), 0);
  ASSERT_GT(vqCreateScalarDataset(g, "S", "m", "Hours", -1, d), 0);
  hid_t attr = H5Aopen(d, "TimeUnits", H5P_DEFAULT);
  int count = 0;
  EXPECT_EQ(vqGetNumOpenIdentifiers(file, count), 4);  // file, two groups, one attribute
  std::vector<VqOpenIdentifier> ids;
  // The caller passes the count it got before, and it must match what is open at this moment; the
  // two calls further down show that one more or one less is refused.
  ASSERT_EQ(vqpGetOpenIdentifiers(file, count, ids), 1);
  std::vector<std::pair<int, std::string>> got;
  for (const auto& r : ids) got.emplace_back(r.kind, r.name);
  // The dataset group and the attribute opened on it both report "/G/S", as an attribute is listed
  // under its owner's path. Only the kind, 2 or 6, tells them apart.
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(2, std::string("/G/S"))), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(6, std::string("/G/S"))), got.end());
  EXPECT_EQ(vqpGetOpenIdentifiers(file, count + 1, ids), kVqIdCountFailed);
  EXPECT_EQ(vqpGetOpenIdentifiers(file, count - 1, ids), kVqIdCountFailed);  // one more opened since

  // A message is recorded first to show that closing the identifiers also empties the message
  // list.
  vqpRecordMessage("something");
  EXPECT_EQ(vqiCloseOpenIdentifiers(file), 1);
  EXPECT_TRUE(vqpMessages().empty());
  // The file's own handle is closed along with the others, which is why the test ends without
  // vqCloseFile.
  for (hid_t id : {file, g, d, attr}) EXPECT_LE(H5Iis_valid(id), 0);
}

TEST(VoqaIdentifiers, ClosingTheFileInvalidatesEverythingOfIt) {
  TempDir dir;
  VqId file = -1, g = -1, d = -1, p = -1;
  ASSERT_GT(vqCreateFile((dir.path() / "c.h5").string(), false, file), 0);
  vqCreateGenericGroup(file, "G", g);
  vqCreateScalarDataset(g, "S", "m", "Hours", -1, d);
  vqCreatePropertyGroup(d, p);
  EXPECT_GE(vqCloseFile(file), 0);
  // None of the three groups was closed by hand, yet their identifiers must be dead once the file
  // is closed.
  for (hid_t id : {g, d, p}) EXPECT_LE(H5Iis_valid(id), 0);
  // A handle that outlives its file closes nothing and reports nothing.
  const size_t msgs = vqpMessages().size();
  { VqHandle stale(g); }
  // The handle was destroyed at the end of its block, so a failed attempt to close the dead group
  // would already show up in the list.
  EXPECT_EQ(vqpMessages().size(), msgs);
}

TEST(VoqaLibrary, ErrorsAreRecordedNotPrintedAndTheListIsBounded) {
  TempDir dir;
  VqId file = -1, g = -1;
  ASSERT_GT(vqCreateFile((dir.path() / "e.h5").string(), false, file), 0);
  // HDF5 prints its error stack to stderr by default. Both streams are captured to show that the
  // library records the errors instead.
  testing::internal::CaptureStderr();
  const std::string out = tqrtest::capture_stdout([&] { EXPECT_LT(vqOpenGroup(file, "Nope", g), 0); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(out, "");
  // One error takes three entries: its place in the stack, the major and the minor class. Fewer
  // than three would make the indexing below invalid, hence the fatal assertion.
  ASSERT_GE(vqpMessages().size(), 3u);
  EXPECT_EQ(vqpMessages()[0].rfind("  #000: ", 0), 0u) << vqpMessages()[0];
  EXPECT_EQ(vqpMessages()[1].rfind("    major(", 0), 0u) << vqpMessages()[1];
  EXPECT_EQ(vqpMessages()[2].rfind("    minor(", 0), 0u) << vqpMessages()[2];

  vqpFreeMessages();
  // Both limits are exceeded at once, the number of messages and the length of each. Text is cut
  // one byte short of the message size, which leaves room for a terminator.
  for (int i = 0; i < 300; ++i) vqpRecordMessage(std::string(400, 'x'));
  EXPECT_EQ(vqpMessages().size(), kVqMaxMessages);
  EXPECT_EQ(vqpMessages()[0].size(), kVqMessageBytes - 1);
  vqCloseFile(file);
}

TEST(VoqaLibrary, ShutDownAndStartAgain) {
  TempDir dir;
  VqId file = -1;
  float v = 0;
  EXPECT_EQ(vqGetLibraryVersion(v), 1);
  EXPECT_EQ(v, 2.0f);
  ASSERT_GT(vqCreateFile((dir.path() / "a.h5").string(), false, file), 0);
  // The file is deliberately still open, and shutting down must close it as well.
  EXPECT_EQ(vqClose(), 0);
  EXPECT_LE(H5Iis_valid(file), 0);
  // The next file call initialises the library again and writes a complete file.
  ASSERT_GT(vqCreateFile((dir.path() / "b.h5").string(), false, file), 0);
  vqCloseFile(file);
  // Opening checks "File Type", so success shows that the restarted library writes its root items
  // properly.
  ASSERT_GT(vqOpenFile((dir.path() / "b.h5").string(), true, file), 0);
  EXPECT_GE(vqGetLibraryVersionFile(file, v), 0);
  EXPECT_EQ(v, 2.0f);
  vqCloseFile(file);
}

// A group hard-linked into itself once sent the walk round the loop until the stack overflowed;
// the walk keeps the groups it has entered and enters each once.
TEST_F(VoqaWalk, AGroupLinkedBackIntoItselfEndsTheWalk) {
  // The link makes "Gen/Loop" the same object as "Gen", so a visited group has to be recognised by
  // its identity; its path is different on every round.
  ASSERT_GE(H5Lcreate_hard(file, "Gen", file, "Gen/Loop", H5P_DEFAULT, H5P_DEFAULT), 0);
  // The second loop leads from "Gen" back to the root through a soft link.
  ASSERT_GE(H5Lcreate_soft("/", file, "Gen/Root", H5P_DEFAULT, H5P_DEFAULT), 0);
  int count = 0, max_length = 0;
  ASSERT_EQ(vqGetScalarDatasetsInfo(file, count, max_length), 1);
  // The count matches the walk without the links, so no dataset is reported twice under "Gen/Loop"
  // or "Gen/Root".
  EXPECT_EQ(count, 4);
  std::vector<std::string> paths;
  ASSERT_EQ(vqGetScalarDatasetPaths(file, count, max_length, paths), 1);
  EXPECT_EQ(paths, (std::vector<std::string>{"Flow/WSE", "Gen/Deep/Er/Longer/Path", "Gen/Depth", "Top"}));
}
