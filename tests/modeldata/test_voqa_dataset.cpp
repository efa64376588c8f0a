// VOQA scalar and vector dataset groups: creation, replacement, describing attributes, queries
// and the per-step minimum/maximum kernels.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "voqa_test_util.h"

using namespace tqr;
using tqrtest::TempDir;

namespace {

// Stores nt steps in a dataset group the way the time-step writer lays them out: "Times" [nt],
// "Values" [nt][n] (or [nt][n][ncomp] when ncomp > 0), extendable in time.
void add_steps(hid_t group, int nt, int n, int ncomp = 0, bool extendable_values = false) {
  // Step times are half a unit apart, so nt = 3 stores 0, 0.5 and 1.
  std::vector<double> times(static_cast<size_t>(nt));
  for (int i = 0; i < nt; ++i) times[static_cast<size_t>(i)] = i * 0.5;
  VqDatasetLayout t;
  vqpLayoutInit(t, 1, true, -1);
  vqpLayoutSetDim(t, 0, static_cast<std::uint64_t>(nt), kVqUnlimited, 10);
  // A fatal assertion in this helper returns from the helper alone; the calling test carries on
  // with a group that lacks the steps. The same holds for add_int_matrix.
  ASSERT_GE(vqpWriteNewDoubleDataset(group, "Times", t, times.data()), 0);

  VqDatasetLayout v;
  const int rank = ncomp > 0 ? 3 : 2;
  vqpLayoutInit(v, rank, true, -1);
  vqpLayoutSetDim(v, 0, static_cast<std::uint64_t>(nt), kVqUnlimited, 1);
  const std::uint64_t un = static_cast<std::uint64_t>(n);
  // The maximum decides whether the group can grow later. With extendable_values it is unlimited;
  // otherwise it equals n, and HDF5 refuses any larger extent.
  vqpLayoutSetDim(v, 1, un, extendable_values ? kVqUnlimited : un, extendable_values ? std::min(un, 50ul) : un);
  if (ncomp > 0) vqpLayoutSetDim(v, 2, static_cast<std::uint64_t>(ncomp), static_cast<std::uint64_t>(ncomp),
                                 static_cast<std::uint64_t>(ncomp));
  // One float per step, location and component. Two steps of three locations with two components
  // need 12 values; for scalars ncomp is 0, and max() keeps the product from becoming zero.
  std::vector<float> vals(static_cast<size_t>(nt) * static_cast<size_t>(n) * static_cast<size_t>(std::max(ncomp, 1)),
                          1.0f);
  ASSERT_GE(vqpWriteNewFloatDataset(group, "Values", v, vals.data()), 0);
}

// Writes a fixed-size integer matrix whose rows are all copies of row0. Current and maximum sizes
// are equal, so it cannot be extended afterwards.
void add_int_matrix(hid_t group, const char* name, int rows, const std::vector<int>& row0) {
  VqDatasetLayout l;
  vqpLayoutInit(l, 2, false, -1);
  vqpLayoutSetDim(l, 0, static_cast<std::uint64_t>(rows), static_cast<std::uint64_t>(rows), 0);
  vqpLayoutSetDim(l, 1, row0.size(), row0.size(), 0);
  // HDF5 reads the buffer with the last dimension running fastest, so appending whole rows one
  // after another gives the right layout.
  std::vector<int> all;
  for (int r = 0; r < rows; ++r) all.insert(all.end(), row0.begin(), row0.end());
  ASSERT_GE(vqpWriteNewIntDataset(group, name, l, all.data()), 0);
}

// Gives each test its own directory and a new VOQA file. TearDown runs before the members are
// destroyed, so the file is closed while dir still exists.
class VoqaDataset : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(vqCreateFile((dir.path() / "d.h5").string(), false, file), 0); }
  void TearDown() override { vqCloseFile(file); }
  TempDir dir;
  VqId file = -1;
};

}  // namespace

TEST_F(VoqaDataset, CreationWritesDescribingAttributesAndNoData) {
  VqId ds = -1;
  // The slash in the path makes an intermediate group "Flow"; ds receives the handle of the last
  // group, which the test has to close.
  ASSERT_GT(vqCreateScalarDataset(file, "Flow/Water Level", "m", "Hours", 4, ds), 0);
  std::string units, tunits;
  EXPECT_GE(vqGetDatasetUnits(ds, units), 0);
  EXPECT_GE(vqGetDatasetTimeUnits(ds, tunits), 0);
  EXPECT_EQ(units, "m");
  EXPECT_EQ(tunits, "Hours");
  int comp = 0;
  EXPECT_GE(vqpReadAttributeInt(ds, "DatasetCompression", 1, &comp), 0);
  EXPECT_EQ(comp, 4);
  int nt = 0, n = 0, m = -1, nc = 0;
  EXPECT_EQ(vqGetDatasetNumTimes(ds, nt), kVqBadObject);  // no "Times" before the first step
  EXPECT_EQ(vqGetDatasetNumVals(ds, n), kVqBadObject);
  // A missing "Active" is a normal state, unlike missing "Times" or "Values": the call succeeds
  // with a count of 0. Starting m at -1 proves that the zero was really written.
  EXPECT_EQ(vqGetDatasetNumActive(ds, m), 1);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(vqGetDatasetNumComponents(ds, nc), kVqBadObject);  // scalar
  EXPECT_FALSE(vqpMemberExists(ds, "Values"));
  vqCloseGroup(ds);

  // Texts too long for the callers' fields are refused.
  ASSERT_GT(vqCreateVectorDataset(file, "Long", std::string(101, 'u'), std::string(26, 't'), -1, ds), 0);
  // Creation accepted both texts, 101 and 26 characters long. The length is checked when they are
  // read back, so the refusal shows up in the two getters.
  EXPECT_EQ(vqGetDatasetUnits(ds, units), kVqBadObject);
  EXPECT_EQ(vqGetDatasetTimeUnits(ds, tunits), kVqBadObject);
  vqCloseGroup(ds);
}

TEST_F(VoqaDataset, CreatingAgainReplacesTheOldGroup) {
  // Replacement is tried for a group directly under the root and for one below intermediate
  // groups.
  for (const char* path : {"Single", "Deep/Er/Set"}) {
    VqId ds = -1;
    ASSERT_GT(vqCreateScalarDataset(file, path, "m", "Hours", -1, ds), 0);
    // The first group gets three steps so that there is something for the second creation to
    // remove.
    add_steps(ds, 3, 4);
    int nt = 0;
    EXPECT_EQ(vqGetDatasetNumTimes(ds, nt), 1);
    EXPECT_EQ(nt, 3);
    vqCloseGroup(ds);
    ASSERT_GT(vqCreateScalarDataset(file, path, "ft", "Hours", -1, ds), 0);
    // "Times" has gone with the old group. Had the group been reused, the three steps would still
    // be counted here.
    EXPECT_EQ(vqGetDatasetNumTimes(ds, nt), kVqBadObject) << path;
    std::string units;
    vqGetDatasetUnits(ds, units);
    EXPECT_EQ(units, "ft");
    vqCloseGroup(ds);
  }
  // A generic group at the path is replaced as well; a scalar group can become a vector one.
  VqId g = -1, ds = -1;
  ASSERT_GT(vqCreateGenericGroup(file, "Was/Generic", g), 0);
  vqCloseGroup(g);
  ASSERT_GT(vqCreateVectorDataset(file, "Was/Generic", "m/s", "Hours", -1, ds), 0);
  EXPECT_TRUE(vqpHasGroupType(ds, kVqTypeVector));
  vqCloseGroup(ds);
  // "Single" still holds the scalar group with units "ft" left by the loop, so this covers the
  // change from scalar to vector.
  ASSERT_GT(vqCreateVectorDataset(file, "Single", "m/s", "Hours", -1, ds), 0);
  EXPECT_TRUE(vqpHasGroupType(ds, kVqTypeVector));
  vqCloseGroup(ds);
}

TEST_F(VoqaDataset, NumTimesLimitsTheStepsSeen) {
  VqId ds = -1;
  ASSERT_GT(vqCreateScalarDataset(file, "S", "m", "Hours", -1, ds), 0);
  add_steps(ds, 5, 4);
  int nt = 0;
  // With no "NumTimes" attribute the count is the number of entries in "Times", here 5.
  EXPECT_EQ(vqGetDatasetNumTimes(ds, nt), 1);
  EXPECT_EQ(nt, 5);
  const int three = 3;
  // The attribute is written directly, not through vqSetDatasetNumTimes, to show that the query
  // itself prefers it: 3 is reported although 5 steps are stored.
  ASSERT_GE(vqpWriteAttributeInt(ds, "NumTimes", 1, &three), 0);
  EXPECT_EQ(vqGetDatasetNumTimes(ds, nt), 1);
  EXPECT_EQ(nt, 3);
  // Six is more than the five stored steps, so the call is refused and the earlier limit of 3 must
  // survive.
  EXPECT_EQ(vqSetDatasetNumTimes(ds, 6), kVqFailure);
  EXPECT_EQ(vqGetDatasetNumTimes(ds, nt), 1);
  EXPECT_EQ(nt, 3);
  EXPECT_GE(vqSetDatasetNumTimes(ds, 2), 0);
  EXPECT_EQ(vqGetDatasetNumTimes(ds, nt), 1);
  EXPECT_EQ(nt, 2);

  // add_steps stored five steps in "Values"; after the count is set to 2 its time dimension is
  // expected to be 1. The maximum stays unlimited, so steps can be appended again.
  int rank = 0;
  std::vector<hsize_t> dims, maxdims;
  ASSERT_GE(vqtGetSimpleDataspaceInfoFromName(ds, "Values", true, rank, dims, maxdims), 0);
  EXPECT_EQ(rank, 2);
  EXPECT_EQ(dims[0], 1u);  // N - 1
  EXPECT_EQ(maxdims[0], H5S_UNLIMITED);
  int n = 0;
  // Limiting the steps affects the time dimension alone; the number of locations is still 4.
  EXPECT_EQ(vqGetDatasetNumVals(ds, n), 1);
  EXPECT_EQ(n, 4);
  vqCloseGroup(ds);
}

TEST_F(VoqaDataset, ValueActivityAndComponentCounts) {
  VqId s = -1, v = -1;
  ASSERT_GT(vqCreateScalarDataset(file, "S", "m", "Hours", -1, s), 0);
  add_steps(s, 1, 5);
  // "Values" has five columns, but two of the five entries here are -1. Once "Indices" exists the
  // value count comes from it, which gives 3 instead of 5.
  add_int_matrix(s, "Indices", 1, {1, -1, 3, -1, 5});
  int n = 0, m = 0, nc = 0;
  EXPECT_GE(vqGetDatasetNumVals(s, n), 0);
  EXPECT_EQ(n, 3);  // entries of "Indices" that name a location

  VqDatasetLayout act;
  vqpLayoutInit(act, 2, false, -1);
  vqpLayoutSetDim(act, 0, 1, 1, 0);
  vqpLayoutSetDim(act, 1, 7, 7, 0);
  // One flag is zero on purpose. The active count is the width of the array, 7, and not the number
  // of set flags, which would be 6.
  unsigned char flags[7] = {1, 1, 0, 1, 1, 1, 1};
  hid_t d = -1;
  // The dataset is created empty with a fixed on-disk type and then filled through HDF5 itself,
  // which converts from the native type on writing.
  ASSERT_GT(vqpCreateEmptyDataset(s, "Active", act, H5T_STD_U8LE, d), 0);
  H5Dwrite(d, H5T_NATIVE_UCHAR, H5S_ALL, H5S_ALL, H5P_DEFAULT, flags);
  H5Dclose(d);
  EXPECT_EQ(vqGetDatasetNumActive(s, m), 1);
  EXPECT_EQ(m, 7);

  ASSERT_GT(vqCreateVectorDataset(file, "V", "m/s", "Hours", -1, v), 0);
  // The sizes 2, 3 and 2 stand for steps, locations and components. The value count must come from
  // the middle dimension and the component count from the last.
  add_steps(v, 2, 3, 2);
  EXPECT_EQ(vqGetDatasetNumVals(v, n), 1);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(vqGetDatasetNumComponents(v, nc), 1);
  EXPECT_EQ(nc, 2);

  // A group that is not a dataset group answers no query.
  VqId g = -1;
  ASSERT_GT(vqCreateGenericGroup(file, "G", g), 0);
  std::string units;
  // The group type is checked before anything is looked up, so even the active count, which
  // tolerates a missing "Active", reports a bad object here.
  EXPECT_EQ(vqGetDatasetNumTimes(g, n), kVqBadObject);
  EXPECT_EQ(vqGetDatasetNumVals(g, n), kVqBadObject);
  EXPECT_EQ(vqGetDatasetNumActive(g, n), kVqBadObject);
  EXPECT_EQ(vqGetDatasetUnits(g, units), kVqBadObject);
  EXPECT_EQ(vqSetDatasetNumTimes(g, 1), kVqBadObject);
  for (VqId id : {s, v, g}) vqCloseGroup(id);
}

TEST_F(VoqaDataset, ReferenceTimeLocationsAndLocalCoordinates) {
  VqId s = -1, v = -1;
  ASSERT_GT(vqCreateScalarDataset(file, "S", "m", "Hours", -1, s), 0);
  ASSERT_GT(vqCreateVectorDataset(file, "V", "m/s", "Hours", -1, v), 0);
  // Starts as true so that the false expected below can only come from the call. The status says
  // whether the question could be answered, the flag holds the answer.
  bool present = true;
  EXPECT_EQ(vqUseReftime(s, present), 1);
  EXPECT_FALSE(present);
  EXPECT_GE(vqDatasetReftime(s, 2451544.5), 0);
  EXPECT_LT(vqWriteReftime(s, 2459215.5), 0);  // "Reftime" exists: refused, first value kept
  double r = 0;
  EXPECT_GE(vqReadReftime(s, r), 0);
  EXPECT_EQ(r, 2451544.5);
  EXPECT_GE(vqGetDatasetReftime(s, r), 0);
  EXPECT_EQ(r, 2451544.5);
  EXPECT_EQ(vqUseReftime(s, present), 1);
  EXPECT_TRUE(present);
  EXPECT_LT(vqReadReftime(v, r), 0);

  int loc = -1, li = -1, lj = -1, lk = -1;
  // Data locations may be written again and the last value wins, whereas the reference time above
  // is written once and then kept.
  EXPECT_GE(vqScalarDataLocation(s, 0), 0);
  EXPECT_GE(vqScalarDataLocation(s, 2), 0);  // overwritten
  EXPECT_GE(vqGetScalarDataLoc(s, loc), 0);
  EXPECT_EQ(loc, 2);
  EXPECT_LT(vqGetVector2DDataLocs(v, li, lj), 0);
  EXPECT_GE(vqVector2DDataLocs(v, 0, 1), 0);
  EXPECT_GE(vqGetVector2DDataLocs(v, li, lj), 0);
  EXPECT_EQ(li, 0);
  EXPECT_EQ(lj, 1);
  // The pair written by the 2D call is not enough for the 3D getter, which needs a third location
  // as well. The 3D write then succeeds although the 2D locations already exist.
  EXPECT_LT(vqGetVector3DDataLocs(v, li, lj, lk), 0);
  EXPECT_GE(vqVector3DDataLocs(v, 3, 4, 5), 0);
  EXPECT_GE(vqGetVector3DDataLocs(v, li, lj, lk), 0);
  EXPECT_EQ(lk, 5);

  bool local = true;
  // The read fails because nothing was written yet, but it still sets the flag to false; a caller
  // that ignores the status sees vectors that are not local.
  EXPECT_LT(vqAreVectorsInLocalCoords(v, local), 0);
  EXPECT_FALSE(local);
  EXPECT_GE(vqVectorsInLocalCoords(v), 0);
  EXPECT_GE(vqAreVectorsInLocalCoords(v, local), 0);
  EXPECT_TRUE(local);
  vqCloseGroup(s);
  vqCloseGroup(v);
}

TEST_F(VoqaDataset, OnlyExtendableGroupsGrowTheirValueDimension) {
  VqId ext = -1, fixed = -1, empty = -1;
  EXPECT_EQ(vqCreateScalarDsetExtndbl(file, "Ext", "m", "Hours", -999.0f, -1, ext), 1);
  float fill = 0;
  EXPECT_GE(vqpReadAttributeFloat(ext, "DatasetExtendFillValue", 1, &fill), 0);
  EXPECT_EQ(fill, -999.0f);
  // The last argument leaves the location dimension of "Values" without an upper limit. Without it
  // the extension to 9 would fail as it does for "Fixed" below.
  add_steps(ext, 1, 4, 0, true);
  EXPECT_GE(vqExtendScalarDataset(ext, 9), 0);
  EXPECT_GE(vqExtendScalarDataset(ext, 2), 0);  // never shrinks
  int n = 0;
  vqGetDatasetNumVals(ext, n);
  EXPECT_EQ(n, 9);

  ASSERT_GT(vqCreateScalarDataset(file, "Fixed", "m", "Hours", -1, fixed), 0);
  add_steps(fixed, 1, 4);
  // The list is emptied first so that the last message can only stem from the refused extension.
  vqpFreeMessages();
  EXPECT_LT(vqExtendScalarDataset(fixed, 9), 0);
  EXPECT_TRUE(tqrtest::contains_in_order(vqpMessages().back(), {"Can't extend the space"}));
  vqGetDatasetNumVals(fixed, n);
  EXPECT_EQ(n, 4);

  ASSERT_GT(vqCreateScalarDataset(file, "Empty", "m", "Hours", -1, empty), 0);
  vqpFreeMessages();
  // With no "Values" to extend the call fails, and exactly one message is recorded for it.
  EXPECT_EQ(vqExtendScalarDataset(empty, 9), kVqFailure);
  ASSERT_EQ(vqpMessages().size(), 1u);
  for (VqId id : {ext, fixed, empty}) vqCloseGroup(id);
}

TEST_F(VoqaDataset, MemberGroupNamedByType) {
  VqId g = -1, ds = -1;
  ASSERT_GT(vqCreateGenericGroup(file, "G", g), 0);
  // The lookup opens a child group whose name is the type text itself, so it fails until such a
  // child is created below.
  EXPECT_LT(vqScalarDatasetGroupId(g), 0);
  ASSERT_GT(vqCreateScalarDataset(g, kVqTypeScalar, "m", "Hours", -1, ds), 0);
  vqCloseGroup(ds);
  // The lookup returns an open handle that the caller owns. VqHandle releases it when the test
  // body ends, before TearDown closes the file.
  VqHandle opened(vqScalarDatasetGroupId(g));
  EXPECT_TRUE(opened.valid());
  EXPECT_LT(vqVectorDatasetGroupId(g), 0);
  vqCloseGroup(g);
}

TEST(VoqaMinMax, NullValuesAndNaNsAreLeftOutQuietly) {
  const float null = -999.0f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> v;
    bool has_null;
    float min, max;
  };
  // The flag decides whether -999 is skipped or counts as an ordinary number: the first row gives
  // 1 to 3, the third -999 to 3. If nothing but nulls is left, the result is the null value; if
  // all entries are NaN and there is no null value, it is 0.
  const Case cases[] = {
      {{1.0f, -999.0f, 3.0f}, true, 1.0f, 3.0f},
      {{-999.0f, -999.0f}, true, -999.0f, -999.0f},
      {{1.0f, -999.0f, 3.0f}, false, -999.0f, 3.0f},
      {{nan, 2.0f, nan, -4.0f}, true, -4.0f, 2.0f},
      {{nan, nan}, false, 0.0f, 0.0f},
  };
  // Invalid-operation traps are on in the program; a signalling comparison would stop it here.
  feenableexcept(FE_INVALID);
  for (const Case& c : cases) {
    // Both results start at 1, a value that no case expects as its minimum and maximum together,
    // so a kernel that writes nothing is noticed.
    float mn = 1, mx = 1;
    vqpScalarMinMax(static_cast<int>(c.v.size()), c.v.data(), c.has_null, null, mn, mx);
    EXPECT_EQ(mn, c.min);
    EXPECT_EQ(mx, c.max);
  }
  float mn = 0, mx = 0;
  const float v1[] = {3, 4, 0, 0};
  // Arguments are the number of locations and then of components. The magnitudes are 5 for (3, 4)
  // and 0 for (0, 0).
  vqpVectorMinMax(2, 2, v1, true, null, mn, mx);
  EXPECT_FLOAT_EQ(mn, 0.0f);
  EXPECT_FLOAT_EQ(mx, 5.0f);
  const float v2[] = {3, 4, -999, -999};
  vqpVectorMinMax(2, 2, v2, true, null, mn, mx);
  EXPECT_FLOAT_EQ(mn, 0.0f);
  EXPECT_FLOAT_EQ(mx, 5.0f);
  const float v3[] = {1, 2, 2};
  vqpVectorMinMax(1, 3, v3, false, 0, mn, mx);
  EXPECT_NEAR(mx, std::cbrt(9.0f), 1e-6);
  // One NaN component drops the whole vector, so its other component 1 has no effect. What remains
  // is (6, 8) with magnitude 10 for both ends.
  const float v4[] = {nan, 1, 6, 8};
  vqpVectorMinMax(2, 2, v4, true, null, mn, mx);
  EXPECT_FLOAT_EQ(mn, 10.0f);
  EXPECT_FLOAT_EQ(mx, 10.0f);
  // No usable vector is left, and since a null value is in use the minimum becomes that value.
  const float v5[] = {nan, 1};
  vqpVectorMinMax(1, 2, v5, true, null, mn, mx);
  EXPECT_EQ(mn, null);
  // The trap setting outlives the test, so it is switched off again; otherwise a later test that
  // produces a NaN could be stopped by a signal.
  fedisableexcept(FE_INVALID);
}
