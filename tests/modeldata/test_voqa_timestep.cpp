// VOQA time steps: appending scalar, vector and activity steps, the "NumTimes" rule, min/max
// with the null value, and reading steps, locations and activity back.
#include <gtest/gtest.h>

#include <cmath>

#include "voqa_test_util.h"

using namespace tqr;
using tqrtest::TempDir;

namespace {

// Fixture with an empty file, plus helpers that make scalar or vector dataset groups and look at
// what is stored in them. A step is added either in one call, or by an initialize call that
// returns the step number followed by one or more portion writes. The tests then check that
// "Times", "Values", "Mins" and "Maxs" keep matching rows, that refused calls add none, and that
// values, locations and activity flags read back correctly. Step numbers and locations count from
// 1 throughout. The group ids the helpers return stay open, and the tests close them.
class VoqaTimestep : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(vqCreateFile((dir.path() / "t.h5").string(), false, file), 0); }
  void TearDown() override { vqCloseFile(file); }

  // A dataset group, optionally with "PROPERTIES/nullvalue".
  VqId scalar(const char* path, bool with_null = true, int compression = -1) {
    VqId ds = -1;
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns an id.
    EXPECT_GT(vqCreateScalarDataset(file, path, "m", "Hours", compression, ds), 0);
    if (with_null) add_null(ds);
    return ds;
  }
  VqId vector(const char* path, bool with_null = true) {
    VqId ds = -1;
    EXPECT_GT(vqCreateVectorDataset(file, path, "m/s", "Hours", -1, ds), 0);
    if (with_null) add_null(ds);
    return ds;
  }
  // Stores -999 as the dataset's null value, which the library leaves out when it works out
  // minimum and maximum. It must be in place before the first step is written to affect that step.
  // A failed ASSERT leaves only this helper, and the calling test goes on.
  static void add_null(VqId ds) {
    VqId props = -1;
    ASSERT_GT(vqCreatePropertyGroup(ds, props), 0);
    const float null_value = -999.0f;
    ASSERT_GE(vqWritePropertyFloat(props, "nullvalue", 1, &null_value, -1), 0);
    vqCloseGroup(props);
  }
  // Returns the current size of each dimension, read directly through HDF5 rather than through the
  // library under test. The array has room for three dimensions; the maximum sizes are not asked
  // for.
  static std::vector<hsize_t> extents(VqId ds, const char* name) {
    VqHandle d(H5Dopen2(ds, name, H5P_DEFAULT));
    VqHandle s(H5Dget_space(d.get()));
    hsize_t dims[3] = {0, 0, 0};
    int rank = H5Sget_simple_extent_ndims(s.get());
    H5Sget_simple_extent_dims(s.get(), dims, nullptr);
    return std::vector<hsize_t>(dims, dims + rank);
  }
  // nt is the number of valid steps, which can be smaller than the number of stored rows once
  // "NumTimes" has been lowered.
  static std::vector<float> mins(VqId ds, int nt) {
    std::vector<float> v(static_cast<size_t>(nt));
    EXPECT_GE(vqGetDatasetMins(ds, nt, v.data()), 0);
    return v;
  }
  static std::vector<float> maxs(VqId ds, int nt) {
    std::vector<float> v(static_cast<size_t>(nt));
    EXPECT_GE(vqGetDatasetMaxs(ds, nt, v.data()), 0);
    return v;
  }

  TempDir dir;
  VqId file = -1;
};

using Extents = std::vector<hsize_t>;

}  // namespace

TEST_F(VoqaTimestep, FirstStepCreatesTheMembersAndLaterStepsGrowThem) {
  VqId ds = scalar("Sim/WSE");
  const float a[3] = {1.0f, 2.0f, 3.0f}, b[3] = {4.0f, 5.0f, 6.0f};
  int step = 0;
  // The initialize call takes the minimum and maximum from the caller, here 1 and 3, before it has
  // seen any values. The portion write then supplies the values: step 1, 3 values, starting at
  // location 1.
  ASSERT_GE(vqInitializeScalarTimestep(ds, 0.5, 3, 1.0f, 3.0f, step), 0);
  EXPECT_EQ(step, 1);
  ASSERT_GE(vqWriteScalarTimestepPortion(ds, 1, 3, 1, a), 0);
  EXPECT_EQ(extents(ds, "Times"), Extents{1});
  EXPECT_EQ(extents(ds, "Values"), (Extents{1, 3}));
  EXPECT_EQ(extents(ds, "Mins"), Extents{1});
  EXPECT_EQ(extents(ds, "Maxs"), Extents{1});
  int data_type = -1;
  EXPECT_GE(vqpReadAttributeInt(ds, "Data Type", 1, &data_type), 0);
  EXPECT_EQ(data_type, 0);

  // The one-call form appends the time, the values and the minimum and maximum together, and works
  // out the latter itself: 4 and 6 for this step.
  ASSERT_GE(vqWriteScalarTimestep(ds, 1.5, 3, b), 0);
  EXPECT_EQ(extents(ds, "Values"), (Extents{2, 3}));
  int nt = 0;
  ASSERT_EQ(vqGetDatasetNumTimes(ds, nt), 1);
  EXPECT_EQ(nt, 2);
  double times[2];
  ASSERT_GE(vqGetDatasetTimes(ds, 2, times), 0);
  EXPECT_EQ(times[0], 0.5);
  EXPECT_EQ(times[1], 1.5);
  EXPECT_EQ(mins(ds, 2), (std::vector<float>{1.0f, 4.0f}));
  EXPECT_EQ(maxs(ds, 2), (std::vector<float>{3.0f, 6.0f}));
  float back[3];
  ASSERT_GE(vqReadScalarValuesTimestep(ds, 2, 3, back), 0);
  EXPECT_EQ(std::vector<float>(back, back + 3), std::vector<float>(b, b + 3));

  // Reading a wrong count or a step beyond the stored ones is refused and touches nothing.
  times[0] = -1.0;
  // Two times are stored and three are asked for. The buffer holds only two, so a read that went
  // ahead would also write past its end.
  EXPECT_EQ(vqGetDatasetTimes(ds, 3, times), kVqBadObject);
  EXPECT_EQ(times[0], -1.0);
  EXPECT_EQ(vqReadScalarValuesTimestep(ds, 3, 3, back), kVqBadCount);
  EXPECT_EQ(vqWriteScalarTimestep(ds, 2.0, 0, b), kVqTooFew);
  vqCloseGroup(ds);
}

TEST_F(VoqaTimestep, RefusedStepLeavesTheGroupUnchanged) {
  VqId ds = scalar("S");
  const float v3[3] = {1, 2, 3}, v4[4] = {1, 2, 3, 4};
  ASSERT_GE(vqWriteScalarTimestep(ds, 0.0, 3, v3), 0);
  // Another value count: refused before anything is appended, so the members stay aligned.
  EXPECT_EQ(vqWriteScalarTimestep(ds, 1.0, 4, v4), kVqBadObject);
  // One row in both members shows that the refusal came before the time or the minimum was
  // appended.
  EXPECT_EQ(extents(ds, "Times"), Extents{1});
  EXPECT_EQ(extents(ds, "Mins"), Extents{1});
  // The group still accepts a step of the right size after the refusal, and it becomes the second
  // row, not the third.
  ASSERT_GE(vqWriteScalarTimestep(ds, 2.0, 3, v3), 0);
  int nt = 0;
  vqGetDatasetNumTimes(ds, nt);
  EXPECT_EQ(nt, 2);
  EXPECT_EQ(extents(ds, "Values"), (Extents{2, 3}));
  EXPECT_EQ(mins(ds, 2).size(), 2u);
  vqCloseGroup(ds);

  // "Mins" without "Maxs": every new step is refused and nothing grows.
  VqId odd = scalar("Odd");
  ASSERT_GE(vqWriteScalarTimestep(odd, 0.0, 3, v3), 0);
  ASSERT_GE(H5Ldelete(odd, "Maxs", H5P_DEFAULT), 0);
  // The check on the pair comes before any growth, so "Times" and "Values" keep their single row.
  EXPECT_EQ(vqWriteScalarTimestep(odd, 1.0, 3, v3), kVqBufferTooSmall);
  EXPECT_EQ(extents(odd, "Times"), Extents{1});
  EXPECT_EQ(extents(odd, "Values"), (Extents{1, 3}));
  vqCloseGroup(odd);

  // A vector step with another component count is refused too.
  VqId v = vector("V");
  const float pairs[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_GE(vqWriteVectorTimestep(v, 0.0, 3, 2, pairs), 0);
  // Two values of three components are also six numbers, just like the stored three of two. The
  // total alone would not reveal the difference; the shape has to be compared.
  EXPECT_EQ(vqWriteVectorTimestep(v, 1.0, 2, 3, pairs), kVqBadObject);
  EXPECT_EQ(extents(v, "Times"), Extents{1});
  vqCloseGroup(v);
}

TEST_F(VoqaTimestep, MinimumAndMaximumLeaveOutTheNullValue) {
  struct Case {
    const char* name;
    bool with_null;
    std::vector<float> values;
    float min, max;
  };
  // With the null value known, {1, -999, 3} gives 1 and 3; without the property, -999 is an
  // ordinary number and becomes the minimum. When every value is null the result is the null value
  // itself. A NaN is passed over even when it comes first.
  const std::vector<Case> cases = {
      {"null left out", true, {1.0f, -999.0f, 3.0f}, 1.0f, 3.0f},
      {"all null", true, {-999.0f, -999.0f}, -999.0f, -999.0f},
      {"no null property", false, {1.0f, -999.0f, 3.0f}, -999.0f, 3.0f},
      {"NaN changes nothing", true, {std::nanf(""), 2.0f}, 2.0f, 2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name doubles as the group's path, so names must differ within the file, also
    // between the scalar and vector tables.
    VqId ds = scalar(c.name, c.with_null);
    ASSERT_GE(vqWriteScalarTimestep(ds, 0.0, static_cast<int>(c.values.size()), c.values.data()), 0);
    EXPECT_EQ(mins(ds, 1)[0], c.min);
    EXPECT_EQ(maxs(ds, 1)[0], c.max);
    vqCloseGroup(ds);
  }

  struct VCase {
    const char* name;
    int ncomp;
    std::vector<float> values;
    float min, max;
  };
  // The pair (3, 4) has magnitude 5 and (0, 0) has 0. A null pair counts as 0 instead of being
  // left out, so it lowers the minimum to 0. With three components the sum of squares 1 + 4 + 4 =
  // 9 goes through a cube root, giving about 2.08 rather than 3.
  const std::vector<VCase> vcases = {
      {"magnitudes", 2, {3, 4, 0, 0}, 0.0f, 5.0f},
      {"null pair counts as zero", 2, {3, 4, -999, -999}, 0.0f, 5.0f},
      {"three components use the cube root", 3, {1, 2, 2}, static_cast<float>(std::cbrt(9.0)),
       static_cast<float>(std::cbrt(9.0))},
  };
  for (const auto& c : vcases) {
    SCOPED_TRACE(c.name);
    VqId ds = vector(c.name);
    // The vector holds the components of all locations one after another, so four numbers of two
    // components are two locations.
    const int n = static_cast<int>(c.values.size()) / c.ncomp;
    ASSERT_GE(vqWriteVectorTimestep(ds, 0.0, n, c.ncomp, c.values.data()), 0);
    // Magnitudes come out of a root, so the comparison allows for float rounding, unlike the exact
    // one for scalars above.
    EXPECT_FLOAT_EQ(mins(ds, 1)[0], c.min);
    EXPECT_FLOAT_EQ(maxs(ds, 1)[0], c.max);
    vqCloseGroup(ds);
  }
}

TEST_F(VoqaTimestep, NumTimesReusesStaleRows) {
  VqId ds = scalar("S");
  for (int i = 0; i < 5; ++i) {
    const float v[2] = {float(i), float(i)};
    ASSERT_GE(vqWriteScalarTimestep(ds, i, 2, v), 0);
  }
  // Only the count drops to 2. The five rows stay in the file, and rows 3 to 5 are now stale.
  ASSERT_GE(vqSetDatasetNumTimes(ds, 2), 0);
  const float v[2] = {7.0f, 8.0f};
  int step = 0;
  ASSERT_GE(vqInitializeScalarTimestep(ds, 9.0, 2, 7.0f, 8.0f, step), 0);
  // The next step follows the valid count, 2 + 1 = 3, not the five stored rows.
  EXPECT_EQ(step, 3);
  ASSERT_GE(vqWriteScalarTimestepPortion(ds, step, 2, 1, v), 0);
  int nt = 0;
  vqGetDatasetNumTimes(ds, nt);
  // Initializing the step moved the count on to 3, so later reads accept the reused row.
  EXPECT_EQ(nt, 3);
  EXPECT_EQ(extents(ds, "Times"), Extents{5});  // rows are reused, not added
  EXPECT_EQ(extents(ds, "Values"), (Extents{5, 2}));
  double times[3];
  ASSERT_GE(vqGetDatasetTimes(ds, 3, times), 0);
  EXPECT_EQ(times[2], 9.0);
  EXPECT_EQ(mins(ds, 3)[2], 7.0f);
  float back[2];
  ASSERT_GE(vqReadScalarValuesTimestep(ds, 3, 2, back), 0);
  EXPECT_EQ(back[1], 8.0f);
  EXPECT_EQ(vqReadScalarValuesTimestep(ds, 4, 2, back), kVqBadCount);  // stale row hidden

  // With every step marked stale the next one is step 1, and its time, values and minimum all
  // go to the first row rather than the time to the end of the stored rows.
  ASSERT_GE(vqSetDatasetNumTimes(ds, 0), 0);
  const float w[2] = {-3.0f, 5.0f};
  // Step 1 now overwrites the first row: time 12, values -3 and 5, minimum -3. The extent of
  // "Times" stays 5 because no row had to be added.
  ASSERT_GE(vqWriteScalarTimestep(ds, 12.0, 2, w), 0);
  ASSERT_EQ(vqGetDatasetNumTimes(ds, nt), 1);
  EXPECT_EQ(nt, 1);
  EXPECT_EQ(extents(ds, "Times"), Extents{5});
  ASSERT_GE(vqGetDatasetTimes(ds, 1, times), 0);
  EXPECT_EQ(times[0], 12.0);
  EXPECT_EQ(mins(ds, 1)[0], -3.0f);
  ASSERT_GE(vqReadScalarValuesTimestep(ds, 1, 2, back), 0);
  EXPECT_EQ(back[1], 5.0f);
  vqCloseGroup(ds);
}

TEST_F(VoqaTimestep, StorageFollowsTheDatasetCompression) {
  const float v[4] = {1, 2, 3, 4};
  // Level 0 still puts a deflate filter on the datasets, whereas -1 means no filter at all. The
  // checks below tell the two apart as deflate 0 and deflate -1.
  VqId deflated = scalar("Deflated", true, 0);
  VqId plain = scalar("Plain", true, -1);
  ASSERT_GE(vqWriteScalarTimestep(deflated, 0.0, 4, v), 0);
  ASSERT_GE(vqWriteScalarTimestep(plain, 0.0, 4, v), 0);
  auto values = vqtest::storage_of(deflated, "Values");
  EXPECT_EQ(values.layout, H5D_CHUNKED);
  // "Values" is chunked one step per chunk, while "Times" holds ten steps in a chunk.
  EXPECT_EQ(values.chunk0, 1u);
  EXPECT_EQ(values.deflate, 0);
  auto times = vqtest::storage_of(deflated, "Times");
  EXPECT_EQ(times.chunk0, 10u);
  EXPECT_EQ(times.deflate, 0);
  EXPECT_EQ(vqtest::storage_of(plain, "Values").deflate, -1);
  EXPECT_EQ(vqtest::storage_of(plain, "Mins").deflate, -1);
  vqCloseGroup(deflated);
  vqCloseGroup(plain);
}

TEST_F(VoqaTimestep, PortionsChangedValuesAndLocationsOverSteps) {
  VqId ds = scalar("S");
  const float s1[4] = {1, 2, 3, 4}, s2[4] = {5, 6, 7, 8};
  ASSERT_GE(vqWriteScalarTimestep(ds, 0.0, 4, s1), 0);
  ASSERT_GE(vqWriteScalarTimestep(ds, 1.0, 4, s2), 0);

  // Changing two values of step 2 recomputes its min and max over the whole row.
  const std::int32_t idx[2] = {1, 4};
  const float nv[2] = {-999.0f, 20.0f};
  // Locations 1 and 4 of step 2 change, turning {5, 6, 7, 8} into {-999, 6, 7, 20}. The -999 is
  // the null value and is left out, so the new minimum is 6 and the new maximum 20.
  ASSERT_EQ(vqChangeScalarValuesTimestepFloat(ds, 2, 2, idx, nv), 1);
  EXPECT_EQ(mins(ds, 2)[1], 6.0f);
  EXPECT_EQ(maxs(ds, 2)[1], 20.0f);
  // This sets the pair for step 1 as given, without looking at the values: the row holds 1 to 4,
  // yet the stored minimum becomes -1.
  ASSERT_GE(vqSetDatasetTimestepMinMax(ds, 1, -1.0f, 11.0f), 0);
  EXPECT_EQ(mins(ds, 2)[0], -1.0f);

  float col[2];
  // Reads location 4 over two steps starting at step 1, so the result is one value per step: 4,
  // then the changed 20.
  ASSERT_GE(vqReadScalarValuesAtIndex(ds, 4, 1, 2, col), 0);
  EXPECT_EQ(col[0], 4.0f);
  EXPECT_EQ(col[1], 20.0f);
  const std::int32_t pick[2] = {3, 2};
  float grid[4];
  // The order of the requested locations is kept: for 3 and 2, step 1 gives {3, 2} and step 2
  // gives {7, 6}. The buffer needs steps times locations elements, here four.
  ASSERT_GE(vqReadScalarValuesAtIndicesFloat(ds, 2, pick, 1, 2, grid), 0);
  EXPECT_EQ(std::vector<float>(grid, grid + 4), (std::vector<float>{3, 2, 7, 6}));  // step-major
  const std::int32_t outside[1] = {5};
  EXPECT_EQ(vqReadScalarValuesAtIndicesFloat(ds, 1, outside, 1, 1, grid), kVqBadCount);

  // A vector step written in two portions, read back whole and at one location.
  VqId v = vector("V");
  int step = 0;
  ASSERT_GE(vqInitializeVectorTimestep(v, 0.0, 3, 2, 0.0f, 1.0f, step), 0);
  const float first[4] = {1, 2, 3, 4}, last[2] = {5, 6};
  // The first portion covers locations 1 and 2 with two components each; the second starts at
  // location 3 and covers one. Both go into the same step, so the row is complete only after the
  // second call.
  ASSERT_GE(vqWriteVectorTimestepPortion(v, step, 2, 2, 1, 1, first), 0);
  ASSERT_GE(vqWriteVectorTimestepPortion(v, step, 1, 2, 3, 1, last), 0);
  float pairs[6];
  ASSERT_GE(vqReadVectorValuesTimestep(v, 1, 3, 2, pairs), 0);
  EXPECT_EQ(std::vector<float>(pairs, pairs + 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  float at[2];
  // Location 2 at step 1 returns both of its components, the second pair of the first portion.
  ASSERT_GE(vqReadVectorValuesAtIndex(v, 2, 1, 1, 2, at), 0);
  EXPECT_EQ(at[0], 3.0f);
  EXPECT_EQ(at[1], 4.0f);
  // The type is checked: a scalar read of a vector group is refused.
  EXPECT_EQ(vqReadScalarValuesTimestep(v, 1, 3, pairs), kVqBadObject);
  vqCloseGroup(v);
  vqCloseGroup(ds);
}

TEST_F(VoqaTimestep, IndexedValuesGoToTheirLocations) {
  // One step of three stored values for locations 3, none and 1 of five.
  VqId ds = scalar("S");
  const float stored[3] = {30.0f, 99.0f, 10.0f};
  ASSERT_GE(vqWriteScalarTimestep(ds, 0.0, 3, stored), 0);
  VqDatasetLayout l;
  // The layout fixes "Indices" at one row of three columns, one column for each stored value.
  vqpLayoutInit(l, 2, false, -1);
  vqpLayoutSetDim(l, 0, 1, 1, 0);
  vqpLayoutSetDim(l, 1, 3, 3, 0);
  const int idx[3] = {3, -1, 1};
  ASSERT_GE(vqpWriteNewIntDataset(ds, "Indices", l, idx), 0);

  // Locations with no stored value are left alone by the read, so the -1 set here survives in
  // them.
  float out[5] = {-1, -1, -1, -1, -1};
  // Five values are asked for although three are stored. The columns are spread by index: 30 goes
  // to location 3, 99 has index -1 and is dropped, and 10 goes to location 1.
  ASSERT_GE(vqReadScalarValuesTimestep(ds, 1, 5, out), 0);
  EXPECT_EQ(std::vector<float>(out, out + 5), (std::vector<float>{10, -1, 30, -1, -1}));
  float one = 0.0f;
  ASSERT_GE(vqReadScalarValuesAtIndex(ds, 1, 1, 1, &one), 0);
  EXPECT_EQ(one, 10.0f);  // location 1 is stored in column 3
  EXPECT_EQ(vqReadScalarValuesAtIndex(ds, 2, 1, 1, &one), kVqBadCount);  // not stored at all
  vqCloseGroup(ds);
}

TEST_F(VoqaTimestep, ActivityFlagsAreBytesReadBackAsZeroOrOne) {
  VqId ds = scalar("S");
  // The 5 shows that any nonzero flag counts as active: it reads back as 1.
  const std::uint8_t a[4] = {1, 0, 5, 1}, b[4] = {0, 0, 1, 0};
  ASSERT_GE(vqWriteActivityTimestep(ds, 4, a), 0);
  int step = 0;
  ASSERT_GE(vqInitializeActivityTimestep(ds, 4, step), 0);
  EXPECT_EQ(step, 2);
  ASSERT_GE(vqWriteActivityTimestepPortion(ds, 2, 4, 1, b), 0);
  EXPECT_EQ(vqInitializeActivityTimestep(ds, 0, step), kVqTooFew);
  std::int32_t flags[4];
  ASSERT_GE(vqReadActivityTimestep(ds, 1, 4, flags), 0);
  EXPECT_EQ(std::vector<std::int32_t>(flags, flags + 4), (std::vector<std::int32_t>{1, 0, 1, 1}));
  std::int32_t over[2];
  // Location 3 over steps 1 and 2: the stored flags 5 and 1 both come back as 1.
  ASSERT_GE(vqReadActiveValsAtIndex(ds, 3, 1, 2, over), 0);
  EXPECT_EQ(over[0], 1);
  EXPECT_EQ(over[1], 1);
  int m = 0;
  EXPECT_EQ(vqGetDatasetNumActive(ds, m), 1);
  EXPECT_EQ(m, 4);
  // Activity adds no time step.
  EXPECT_FALSE(vqpMemberExists(ds, "Times"));
  VqId g = -1;
  ASSERT_GT(vqCreateGenericGroup(file, "G", g), 0);
  // The generic group is not a dataset group, so the read is refused by type.
  EXPECT_EQ(vqReadActivityTimestep(g, 1, 4, flags), kVqBadObject);
  vqCloseGroup(g);
  vqCloseGroup(ds);
}

// A float member whose stored type is not an IEEE float of 4 or 8 bytes (one changed byte in a
// file made HDF5's conversion end the next run with a segmentation fault) is refused with the
// library's status before any conversion; an IEEE member of the other byte order still reads.
TEST_F(VoqaTimestep, FloatMembersOfAnotherLayoutAreRefused) {
  VqId ds = scalar("Flow/WSE");
  const float values[3] = {1, 2, 3};
  ASSERT_GE(vqWriteScalarTimestep(ds, 0.5, 3, values), 0);
  // A 4-byte float with another exponent bias: class "float", but no IEEE layout.
  VqHandle odd(H5Tcopy(H5T_IEEE_F32LE));
  // The predefined HDF5 types cannot be changed, which is why a copy is altered. IEEE single
  // precision has a bias of 127, so 100 keeps the float class and the size but breaks the layout.
  ASSERT_GE(H5Tset_ebias(odd.get(), 100), 0);
  // Swaps a member for a new dataset of the same name with the given type and size. An ASSERT that
  // fails inside the lambda ends only the lambda, not the test.
  auto replace = [&](hid_t loc, const char* name, hid_t type, std::vector<hsize_t> dims) {
    ASSERT_GE(H5Ldelete(loc, name, H5P_DEFAULT), 0);
    VqHandle space(H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr));
    VqHandle d(H5Dcreate2(loc, name, type, space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    ASSERT_TRUE(d);
    // HDF5 can report a storage size of 0 before the first write, so the extra 64 bytes ensure
    // that the buffer is large enough. The largest replacement is 1 x 3 values of 4 bytes, 12 in
    // all.
    std::vector<unsigned char> bytes(H5Dget_storage_size(d.get()) + 64, 0x41);
    // Memory type and stored type are the same here, so HDF5 writes the bytes without converting
    // them.
    ASSERT_GE(H5Dwrite(d.get(), type, H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data()), 0);
  };

  double times[1] = {0};
  float vals[3] = {0, 0, 0};
  replace(ds, "Times", odd.get(), {1});
  EXPECT_LT(vqGetDatasetTimes(ds, 1, times), 0);
  replace(ds, "Mins", odd.get(), {1});
  EXPECT_LT(vqGetDatasetMins(ds, 1, vals), 0);
  replace(ds, "Values", odd.get(), {1, 3});
  EXPECT_LT(vqReadScalarValuesTimestep(ds, 1, 3, vals), 0);
  // The replacements add up: by now "Times", "Mins" and "Values" all have the odd type, so this
  // shows that the step is refused but not which member stopped it.
  EXPECT_LT(vqWriteScalarTimestep(ds, 1.0, 3, values), 0);  // nor written into

  VqId props = -1;
  ASSERT_GE(vqOpenPropertyGroup(ds, props), 0);
  replace(props, "nullvalue", odd.get(), {1});
  float null_value = 0;
  // The HDF5 class is still float, yet the library answers with its wrong-class status: its check
  // covers the layout as well. The double reader below behaves the same.
  EXPECT_EQ(vqReadPropertyFloat(props, "nullvalue", 1, &null_value), kVqWrongClass);
  double null_double = 0;
  EXPECT_EQ(vqReadPropertyDouble(props, "nullvalue", 1, &null_double), kVqWrongClass);

  // Big-endian IEEE is a float layout like any other.
  replace(props, "nullvalue", H5T_IEEE_F64BE, {1});
  // The stored value is 8 bytes and big-endian while the buffer is a float, so HDF5 converts both
  // size and byte order. Only the status is checked, since the content is filler bytes.
  EXPECT_GE(vqReadPropertyFloat(props, "nullvalue", 1, &null_value), 0);
  vqCloseGroup(props);

  float version = 0;
  EXPECT_GE(vqGetLibraryVersionFile(file, version), 0);
  // The version is read successfully first, so the failure after the swap is due to the changed
  // type alone.
  replace(file, kVqFileVersionName, odd.get(), {1});
  EXPECT_EQ(vqGetLibraryVersionFile(file, version), kVqWrongClass);
  vqCloseGroup(ds);
}
