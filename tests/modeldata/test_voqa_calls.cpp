// The VQ_ call layer: trimmed texts, logical inputs, statuses and outputs as the model uses them.
#include <gtest/gtest.h>

#include "modeldata/voqa_calls.h"
#include "utilities/text.h"
#include "voqa_test_util.h"

using namespace tqr;
using tqrtest::TempDir;

// Every name, unit and path goes in padded with blanks, then the file is read back through both
// the call layer and a plain library call, so a blank that survived on either side would show.
// Each group is closed before its identifier is reused, which the identifier count at the end
// relies on.
TEST(VoqaCalls, BlankPaddedTextsReachTheLibraryTrimmed) {
  TempDir dir;
  VqId file = -1, ds = -1, props = -1;
  VqStatus st = 0;
  VQ_CREATE_FILE(fixed((dir.path() / "c.h5").string(), 200), false, file, st);
  ASSERT_GT(st, 0);
  const std::string path = "Simulation/Water_Elevat";  // 23 characters
  VQ_CREATE_SCALAR_DATASET(file, fixed(path, 200), fixed("m", 20), fixed("Hours", 20), -1, ds, st);
  ASSERT_GT(st, 0);
  // A successful creation returns the new identifier as its status, so success here is a status
  // above zero, not a fixed 1.
  EXPECT_EQ(st, ds);
  VQ_CREATE_PROPERTY_GROUP(ds, props, st);
  ASSERT_GT(st, 0);
  const float null_value = -999.0f;
  VQ_WRITE_PROPERTY_FLOAT(props, fixed("nullvalue", 40), 1, &null_value, -1, st);
  EXPECT_GE(st, 0);
  VQ_WRITE_PROPERTY_STRING(props, fixed("Label", 40), fixed("Run A", 80), st);
  EXPECT_GE(st, 0);
  VQ_SET_ATTRIBUTE_STRING(props, "blank", std::string(10, ' '), st);  // all blanks: empty text
  EXPECT_GE(st, 0);
  bool exists = false;
  VQ_DOES_PROP_W_NAME_EXIST(props, "nullvalue   ", exists, st);
  EXPECT_TRUE(exists);
  VQ_CLOSE_GROUP(props, st);

  // The middle value equals the null value stored above, so it must not count as data: the minimum
  // read back below is 1, not -999.
  const float v[3] = {1.0f, -999.0f, 2.0f};
  VQ_WRITE_SCALAR_TIMESTEP(ds, 0.25, 3, v, st);
  EXPECT_GE(st, 0);
  VQ_CLOSE_GROUP(ds, st);

  // 23 characters plus 177 blanks give the same 200-character text the dataset was created with.
  VQ_OPEN_GROUP(file, path + std::string(177, ' '), ds, st);
  ASSERT_GE(st, 0);
  std::string units, label;
  VQ_GET_DATASET_UNITS(ds, units, st);
  EXPECT_EQ(units, "m");
  int nt = 0;
  VQ_GET_DATASET_NUM_TIMES(ds, nt, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(nt, 1);
  float mn = 0.0f;
  VQ_GET_DATASET_MINS(ds, 1, &mn, st);
  EXPECT_EQ(mn, 1.0f);
  VQ_OPEN_PROPERTY_GROUP(ds, props, st);
  std::vector<std::string> labels;
  VQ_READ_PROPERTY_STRING(props, "Label", 1, 6, labels, st);
  // This has to stop the test on failure, because labels[0] may not exist after a failed read.
  ASSERT_GE(st, 0);
  EXPECT_EQ(labels[0], "Run A");
  // Starts non-empty so that an output left alone cannot pass for the empty text.
  std::string blank = "x";
  EXPECT_GE(vqpReadAttributeString(props, "blank", blank), 0);
  EXPECT_EQ(blank, "");
  VQ_CLOSE_GROUP(props, st);
  VQ_CLOSE_GROUP(ds, st);
  int count = -5;
  VQ_GET_NUM_OPEN_IDENTIFIERS(file, count, st);
  EXPECT_EQ(count, 1);  // the file itself
  VQ_CLOSE_FILE(file, st);
  EXPECT_GE(st, 0);
}

TEST(VoqaCalls, OpenFileModesAndFailures) {
  TempDir dir;
  const std::string name = (dir.path() / "o.h5").string();
  VqId file = -1, g = -1;
  VqStatus st = 0;
  VQ_CREATE_FILE(name, false, file, st);
  VQ_CLOSE_FILE(file, st);

  VQ_OPEN_FILE(name, false, file, st);  // read-write
  ASSERT_GT(st, 0);
  VQ_CREATE_GENERIC_GROUP(file, "G", g, st);
  EXPECT_GT(st, 0);
  VQ_CLOSE_GROUP(g, st);
  VQ_CLOSE_FILE(file, st);

  VQ_OPEN_FILE(name, true, file, st);  // read-only
  ASSERT_GT(st, 0);
  // A new name, so the refusal comes from the read-only mode and not from the existing group "G".
  VQ_CREATE_GENERIC_GROUP(file, "H", g, st);
  EXPECT_LT(st, 0);
  VQ_CLOSE_FILE(file, st);

  VQ_OPEN_FILE(dir.write("text.h5", "plain text\n"), true, file, st);
  EXPECT_EQ(st, kVqNotHdf5);
  EXPECT_EQ(file, -1);
  {
    // A valid HDF5 file made without VQ_CREATE_FILE; the handle's scope ends before the file is
    // opened below.
    VqHandle foreign(H5Fcreate((dir.path() / "foreign.h5").c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
  }
  VQ_OPEN_FILE((dir.path() / "foreign.h5").string(), true, file, st);
  EXPECT_EQ(st, kVqNotVoqa);
  EXPECT_GE(file, 0);  // the identifier of the file, already closed again
  // H5Iis_valid gives 0 for a dead identifier and a negative value on error; either means there is
  // nothing left to close.
  EXPECT_LE(H5Iis_valid(file), 0);
}

TEST(VoqaCalls, VersionActivityLogicalsAndCalendar) {
  float version = 0.0f;
  VqStatus st = 0;
  VQ_GET_LIBRARY_VERSION(version, st);
  EXPECT_EQ(version, 2.0f);
  EXPECT_EQ(st, 1);

  TempDir dir;
  VqId file = -1, ds = -1, vec = -1;
  VQ_CREATE_FILE((dir.path() / "a.h5").string(), false, file, st);
  VQ_CREATE_SCALAR_DATASET(file, "S", "m", "Hours", -1, ds, st);
  // Activity is logical: any non-zero byte reads back as 1, so 0, 7, 1 becomes 0, 1, 1.
  const std::uint8_t bytes[3] = {0, 7, 1};
  VQ_WRITE_ACTIVITY_TIMESTEP(ds, 3, bytes, st);
  EXPECT_GE(st, 0);
  std::int32_t flags[3] = {-1, -1, -1};
  VQ_READ_ACTIVITY_TIMESTEP(ds, 1, 3, flags, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(std::vector<std::int32_t>(flags, flags + 3), (std::vector<std::int32_t>{0, 1, 1}));
  // Starts true so that the false below must come from the call; no reference time was written to
  // this dataset.
  bool present = true;
  VQ_USE_REFTIME(ds, present, st);
  EXPECT_FALSE(present);

  VQ_CREATE_VECTOR_DATASET(file, "V", "m/s", "Hours", -1, vec, st);
  int local = -1;
  VQ_ARE_VECTORS_IN_LOCAL_COORDS(vec, local, st);
  EXPECT_EQ(local, 0);
  VQ_VECTORS_IN_LOCAL_COORDS(vec, st);
  VQ_ARE_VECTORS_IN_LOCAL_COORDS(vec, local, st);
  EXPECT_EQ(local, 1);
  VQ_CLOSE_FILE(file, st);

  double julian = 0.0;
  VQ_CALENDAR_TO_JULIAN(5, 2000, 1, 1, 12, 0, 0, julian, st);  // any non-zero era is AD
  EXPECT_EQ(st, 1);
  EXPECT_EQ(julian, 2451545.0);
  int era = -1, y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The half day is midnight, one day before 1 January AD 1 (1721423.5). With no year 0, that is
  // 31 December of 1 BC, era 0.
  VQ_JULIAN_TO_CALENDAR(era, y, mo, d, h, mi, s, 1721422.5, st);
  EXPECT_EQ(era, 0);
  EXPECT_EQ(y, 1);
  EXPECT_EQ(mo, 12);
  EXPECT_EQ(d, 31);
}
