// VOQA property groups, attributes and the dataset-creation layout rules.
#include <gtest/gtest.h>

#include <numeric>

#include "voqa_test_util.h"

using namespace tqr;
using tqrtest::TempDir;

namespace {

// Fixture that gives each test below a new HDF5 file holding one group, "Owner", and that group's
// property group. The tests write properties or attributes through the library, then read them
// back, check the status of calls that should be refused, and look at the stored layout through
// HDF5 or h5dump. The three ids depend on each other, so they are made in the order file, owner,
// properties. The last test in the file does without the fixture and builds its own file to check
// the layout structure.
class VoqaProps : public ::testing::Test {
 protected:
  void SetUp() override {
    path = (dir.path() / "p.h5").string();
    // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, which is
    // why the ids need a value that means "not open".
    ASSERT_GT(vqCreateFile(path, false, file), 0);
    ASSERT_GT(vqCreateGenericGroup(file, "Owner", owner), 0);
    ASSERT_GT(vqCreatePropertyGroup(owner, props), 0);
  }
  void TearDown() override {
    // The id is negative when creation failed, or when a test closed the file early and reset it,
    // as the h5dump test does.
    if (file >= 0) vqCloseFile(file);
  }
  TempDir dir;
  std::string path;
  VqId file = -1, owner = -1, props = -1;
};

}  // namespace

TEST_F(VoqaProps, NumericPropertyStorageFollowsTheCompressionRule) {
  struct Case {
    int n, c;
    H5D_layout_t layout;
    hsize_t chunk;
    int deflate;
  };
  // The expected chunk equals n / 100 held between 10 and 1000: 1099 gives 10, 1100 gives 11, 50
  // is raised to 10 and 250000 is cut from 2500 to 1000. Below 50 values, or with compression -1,
  // the dataset is contiguous, shown here as chunk 0 and deflate -1.
  const Case cases[] = {
      {49, 5, H5D_CONTIGUOUS, 0, -1},      {50, 5, H5D_CHUNKED, 10, 5},
      {1099, 5, H5D_CHUNKED, 10, 5},       {1100, 9, H5D_CHUNKED, 11, 9},
      {250000, 5, H5D_CHUNKED, 1000, 5},   {5000, -1, H5D_CONTIGUOUS, 0, -1},
      {1, 1, H5D_CONTIGUOUS, 0, -1},
  };
  for (const Case& k : cases) {
    std::vector<float> v(static_cast<size_t>(k.n));
    // Values run from 0 to n - 1. Even 249999 is exact in a float, so the whole vectors can be
    // compared with ==.
    std::iota(v.begin(), v.end(), 0.0f);
    // Count and level together make the name unique; a repeated name would be refused, because a
    // property can be written only once.
    const std::string name = "f" + std::to_string(k.n) + "_" + std::to_string(k.c);
    ASSERT_GE(vqWritePropertyFloat(props, name, k.n, v.data(), k.c), 0) << name;
    const vqtest::Storage s = vqtest::storage_of(props, name);
    EXPECT_EQ(s.layout, k.layout) << name;
    EXPECT_EQ(s.chunk0, k.chunk) << name;
    EXPECT_EQ(s.deflate, k.deflate) << name;
    // The buffer starts at -1, which is not among the written values, so an element the read
    // skipped would show.
    std::vector<float> back(v.size(), -1.0f);
    ASSERT_GE(vqReadPropertyFloat(props, name, k.n, back.data()), 0);
    EXPECT_EQ(back, v) << name;
  }
  // Compression 0 asks for a filter on a contiguous dataset, which HDF5 refuses.
  float one[60] = {};
  EXPECT_LT(vqWritePropertyFloat(props, "zero", 60, one, 0), 0);
}

TEST_F(VoqaProps, H5dumpShowsChunkingAndDeflate) {
  if (!vqtest::have_h5dump()) GTEST_SKIP() << "h5dump not installed";
  std::vector<float> v49(49, 1.0f), v50(50, 1.0f);
  ASSERT_GE(vqWritePropertyFloat(props, "small", 49, v49.data(), 5), 0);
  ASSERT_GE(vqWritePropertyFloat(props, "large", 50, v50.data(), 5), 0);
  ASSERT_GE(vqWritePropertyString(props, "Guid", "0123-abcd"), 0);
  // h5dump is a separate process that reads the file from disk, so the file is closed first.
  // Resetting the id keeps TearDown from closing it a second time.
  vqCloseFile(file);
  file = -1;
  // With -p h5dump prints the storage properties, and with -H it leaves out the data.
  const std::string small = vqtest::h5dump("-p -H -d /Owner/PROPERTIES/small", path);
  EXPECT_NE(small.find("CONTIGUOUS"), std::string::npos) << small;
  EXPECT_EQ(small.find("DEFLATE"), std::string::npos) << small;
  const std::string large = vqtest::h5dump("-p -H -d /Owner/PROPERTIES/large", path);
  EXPECT_TRUE(tqrtest::contains_in_order(large, {"CHUNKED ( 10 )", "DEFLATE { LEVEL 5 }"})) << large;
  const std::string guid = vqtest::h5dump("-p -H -d /Owner/PROPERTIES/Guid", path);
  // "0123-abcd" has 9 characters, and the terminator makes the stored size 10. The string writer
  // takes no compression argument, yet the result is one chunk of one string at level 9.
  EXPECT_TRUE(tqrtest::contains_in_order(guid, {"STRSIZE 10;", "CHUNKED ( 1 )", "DEFLATE { LEVEL 9 }"}))
      << guid;
}

TEST_F(VoqaProps, EveryKindRoundTripsWithItsTypeCode) {
  const std::int32_t ints[3] = {-1, 0, 7};
  const std::uint32_t uints[2] = {1u, 4000000000u};
  // 1.0e300 is far beyond the range of a float, so the exact comparison further down would fail if
  // doubles passed through single precision.
  const double dbl[2] = {1.0e300, -2.5};
  const float flt[1] = {-999.0f};
  ASSERT_GE(vqWritePropertyInt(props, "i", 3, ints, -1), 0);
  ASSERT_GE(vqWritePropertyUint(props, "u", 2, uints, -1), 0);
  ASSERT_GE(vqWritePropertyDouble(props, "d", 2, dbl, -1), 0);
  ASSERT_GE(vqWritePropertyFloat(props, "nullvalue", 1, flt, -1), 0);
  ASSERT_GE(vqWritePropertyString(props, "s", "hello"), 0);
  EXPECT_LT(vqWritePropertyFloat(props, "nullvalue", 1, flt, -1), 0);  // exists already

  struct Kind { const char* name; int code, n; };
  // Unsigned integers have their own code, 5, apart from 1 for signed ones. The count for "s" is 1
  // because it counts strings, not characters.
  for (const Kind& k : {Kind{"i", 1, 3}, Kind{"u", 5, 2}, Kind{"nullvalue", 2, 1}, Kind{"d", 3, 2},
                        Kind{"s", 4, 1}}) {
    int code = 0, n = 0;
    EXPECT_EQ(vqGetPropertyType(props, k.name, code), 1);
    EXPECT_EQ(code, k.code) << k.name;
    EXPECT_EQ(vqGetPropertyNumber(props, k.name, n), 1);
    EXPECT_EQ(n, k.n) << k.name;
  }
  std::int32_t ib[3] = {};
  EXPECT_GE(vqReadPropertyInt(props, "i", 3, ib), 0);
  EXPECT_EQ(ib[2], 7);
  double db[2] = {};
  EXPECT_GE(vqReadPropertyDouble(props, "d", 2, db), 0);
  EXPECT_EQ(db[0], 1.0e300);
  int number = 0, length = 0;
  EXPECT_EQ(vqGetPropertyStringLength(props, "s", number, length), 1);
  EXPECT_EQ(number, 1);
  // The length includes the terminator: "hello" is 5 characters and is stored in 6 bytes. The read
  // below therefore needs a maximum of at least 6.
  EXPECT_EQ(length, 6);
  EXPECT_EQ(vqGetPropertyStringLength(props, "i", number, length), kVqWrongClass);
  std::vector<std::string> strs;
  EXPECT_GE(vqReadPropertyString(props, "s", 1, 6, strs), 0);
  EXPECT_EQ(strs, std::vector<std::string>{"hello"});
  EXPECT_EQ(vqReadPropertyString(props, "s", 1, 5, strs), kVqBadObject);   // stored size above max
  EXPECT_EQ(vqReadPropertyString(props, "s", 2, 37, strs), kVqBadObject);  // count differs
  // The count 3 matches what "i" stores, so the class alone causes this refusal.
  EXPECT_EQ(vqReadPropertyString(props, "i", 3, 37, strs), kVqWrongClass);

  bool exists = false;
  // The status is 1 whether or not the name exists; the answer is in the flag. The type and number
  // queries below fail instead when the name is missing.
  EXPECT_EQ(vqDoesPropWNameExist(props, "s", exists), 1);
  EXPECT_TRUE(exists);
  EXPECT_EQ(vqDoesPropWNameExist(props, "nope", exists), 1);
  EXPECT_FALSE(exists);
  int code = 0, n = 0;
  EXPECT_LT(vqGetPropertyType(props, "nope", code), 0);
  EXPECT_LT(vqGetPropertyNumber(props, "nope", n), 0);
}

TEST_F(VoqaProps, ReadsCheckCountAndClassBeforeTouchingTheBuffer) {
  std::vector<float> v(20, 3.0f);
  ASSERT_GE(vqWritePropertyFloat(props, "depth", 20, v.data(), -1), 0);
  const std::int32_t ints[2] = {1, 2};
  ASSERT_GE(vqWritePropertyInt(props, "ids", 2, ints, -1), 0);
  std::vector<float> out(20, -5.0f);
  // One value fewer than the 20 stored is already refused: the count must match exactly, and the
  // -5 in the buffer shows that nothing was read.
  EXPECT_EQ(vqReadPropertyFloat(props, "depth", 19, out.data()), kVqBadObject);
  EXPECT_EQ(out[0], -5.0f);
  // HDF5 could convert integers to floats by itself, so this refusal comes from the library's own
  // class check. The count 2 is right.
  EXPECT_EQ(vqReadPropertyFloat(props, "ids", 2, out.data()), kVqWrongClass);
  std::int32_t ib[20] = {};
  EXPECT_EQ(vqReadPropertyInt(props, "depth", 20, ib), kVqWrongClass);
  EXPECT_LT(vqReadPropertyFloat(props, "missing", 1, out.data()), 0);
}

TEST_F(VoqaProps, PropertyGroupIsReusedAndOpenable) {
  VqId again = -1, opened = -1;
  // Creating the group a second time succeeds and gives another id for the same group, which the
  // equal paths below confirm. Each id is closed on its own.
  EXPECT_GT(vqCreatePropertyGroup(owner, again), 0);
  std::string p1, p2;
  vqGetGroupAbsolutePath(props, 100, p1);
  vqGetGroupAbsolutePath(again, 100, p2);
  EXPECT_EQ(p1, "Owner/PROPERTIES");
  EXPECT_EQ(p2, p1);
  vqCloseGroup(again);
  EXPECT_GT(vqOpenPropertyGroup(owner, opened), 0);
  vqCloseGroup(opened);
  VqId other = -1;
  ASSERT_GT(vqCreateGenericGroup(file, "Bare", other), 0);
  // Opening does not create: "Bare" has no property group yet, so the call fails.
  EXPECT_LT(vqOpenPropertyGroup(other, opened), 0);
  // A group named PROPERTIES of another type is not taken as a property group.
  VqHandle wrong(vqpMakeTypedGroup(other, "PROPERTIES", "Generic"));
  EXPECT_LT(vqCreatePropertyGroup(other, opened), 0);
  vqCloseGroup(other);
}

TEST_F(VoqaProps, AttributeWritersAndReaders) {
  int i = 0;
  const int first = 4, second = 9;
  ASSERT_GE(vqpWriteAttributeInt(owner, "Count", 1, &first), 0);
  ASSERT_GE(vqpWriteAttributeInt(owner, "Count", 1, &second), 0);  // overwritten in place
  EXPECT_GE(vqpReadAttributeInt(owner, "Count", 1, &i), 0);
  EXPECT_EQ(i, 9);
  hsize_t idx = 0;
  int nattr = 0;
  // Counting the attributes proves that the second write of "Count" added none. The lambda
  // captures nothing so that it can be passed as a C callback; the counter travels through the
  // void pointer, and returning 0 continues the iteration.
  H5Aiterate2(owner, H5_INDEX_NAME, H5_ITER_INC, &idx,
              [](hid_t, const char*, const H5A_info_t*, void* n) -> herr_t {
                ++*static_cast<int*>(n);
                return 0;
              },
              &nattr);
  EXPECT_EQ(nattr, 2);  // "Grouptype" and "Count"

  // A stored attribute of another length is replaced rather than written past the values.
  const int three[3] = {1, 2, 3};
  ASSERT_GE(vqpWriteAttributeInt(owner, "Trio", 3, three), 0);
  ASSERT_GE(vqpWriteAttributeInt(owner, "Trio", 1, &first), 0);
  EXPECT_GE(vqpReadAttributeInt(owner, "Trio", 1, &i), 0);
  EXPECT_EQ(i, 4);

  const double r1 = 2451544.5, r2 = 1.0;
  double r = 0;
  // Unlike integer attributes, a double attribute is written once: the second write fails and
  // 2451544.5 stays.
  ASSERT_GE(vqpWriteAttributeDouble(owner, "Ref", 1, &r1), 0);
  EXPECT_LT(vqpWriteAttributeDouble(owner, "Ref", 1, &r2), 0);
  EXPECT_GE(vqpReadAttributeDouble(owner, "Ref", 1, &r), 0);
  EXPECT_EQ(r, r1);
  EXPECT_EQ(vqpReadAttributeInt(owner, "Ref", 1, &i), kVqWrongClass);
  EXPECT_EQ(vqpReadAttributeDouble(owner, "Ref", 2, &r), kVqBadCount);

  float f = 0;
  // Earlier refusals may have left messages, so the list is cleared first. The check after the
  // read then shows that a missing attribute returns -1 without adding one.
  vqpFreeMessages();
  EXPECT_EQ(vqpReadAttributeFloat(owner, "Absent", 1, &f), -1);
  EXPECT_TRUE(vqpMessages().empty());
  const float fv = 1.5f;
  ASSERT_GE(vqpWriteAttributeFloat(owner, "F", 1, &fv), 0);
  EXPECT_GE(vqpReadAttributeFloat(owner, "F", 1, &f), 0);
  EXPECT_EQ(f, 1.5f);

  ASSERT_GE(vqSetAttributeString(owner, "Title", "Water level"), 0);
  // String attributes are write-once too, so the first title is the one read back.
  EXPECT_LT(vqSetAttributeString(owner, "Title", "again"), 0);
  std::string s;
  EXPECT_GE(vqpReadAttributeString(owner, "Title", s), 0);
  EXPECT_EQ(s, "Water level");
  std::vector<std::string> two;
  EXPECT_EQ(vqpReadAttributeString(owner, "Title", 2, two), kVqBadCount);
  EXPECT_EQ(vqpReadAttributeString(owner, "Count", 1, two), kVqWrongClass);
  bool exists = false;
  vqpAttributeExists(owner, "Title", exists);
  EXPECT_TRUE(exists);
}

TEST(VoqaLayout, DimensionIndexBeyondRankAndFillValue) {
  VqDatasetLayout layout;
  vqpLayoutInit(layout, 2, true, 3);
  // A layout of rank 2 accepts indices 0 and 1; index 2 is refused with a status.
  EXPECT_EQ(vqpLayoutSetDim(layout, 2, 1, 1, 1), kVqBadCount);
  EXPECT_EQ(vqpLayoutSetDim(layout, 0, 1, kVqUnlimited, 1), 1);
  // Current size 7, no upper limit, chunk 7. HDF5 allows growing dimensions only in chunked
  // datasets.
  EXPECT_EQ(vqpLayoutSetDim(layout, 1, 7, kVqUnlimited, 7), 1);
  const float fill = -999.0f;
  vqpLayoutSetFill(layout, H5T_NATIVE_FLOAT, &fill);

  TempDir dir;
  VqId file = -1;
  ASSERT_GT(vqCreateFile((dir.path() / "l.h5").string(), false, file), 0);
  hid_t d = -1;
  ASSERT_GT(vqpCreateEmptyDataset(file, "Values", layout, H5T_IEEE_F32LE, d), 0);
  float back[7] = {};
  // Nothing was written to the 1 x 7 dataset, so all seven values read here come from the fill
  // value.
  H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, back);
  EXPECT_EQ(back[6], -999.0f);
  H5Dclose(d);
  const vqtest::Storage s = vqtest::storage_of(file, "Values");
  EXPECT_EQ(s.layout, H5D_CHUNKED);
  EXPECT_EQ(s.deflate, 3);

  vqpLayoutReset(layout, 1, false, -1);  // drops chunk array and fill value
  EXPECT_TRUE(layout.chunk.empty());
  EXPECT_FALSE(layout.fill);
  vqCloseFile(file);
}
