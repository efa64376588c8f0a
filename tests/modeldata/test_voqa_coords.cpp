// VOQA coordinates group: creation and version, integer and double attributes with their
// overwrite rules and class checks, the WKT text, and opening the group from a file.
#include <gtest/gtest.h>

#include "modeldata/voqa_calls.h"
#include "utilities/text.h"
#include "voqa_test_util.h"

using namespace tqr;

namespace {

class VoqaCoords : public vqtest::VoqaFileTest {
 protected:
  VqId create() {
    VqId group = -1;
    VqStatus st = 0;
    VQ_CREATE_COORDINATE_GROUP(file, group, st);
    EXPECT_EQ(st, 1);
    EXPECT_GT(group, 0);
    return group;
  }
};

using IntSetter = void (*)(VqId, int, VqStatus&);
using IntGetter = void (*)(VqId, int&, VqStatus&);
using DSetter = void (*)(VqId, double, VqStatus&);
using DGetter = void (*)(VqId, double&, VqStatus&);

}  // namespace

TEST_F(VoqaCoords, WritesAndReadsBackEveryAttribute) {
  VqStatus st = 0;
  VqId group = create();
  const struct {
    IntSetter set;
    IntGetter get;
    int value;
  } ints[] = {
      {VQ_SET_HORIZ_DATUM, VQ_GET_HORIZ_DATUM, 3}, {VQ_SET_HORIZ_UNITS, VQ_GET_HORIZ_UNITS, 2},
      {VQ_SET_VERT_DATUM, VQ_GET_VERT_DATUM, 1},   {VQ_SET_VERT_UNITS, VQ_GET_VERT_UNITS, 0},
      {VQ_SET_LAT, VQ_GET_LAT, 1},                 {VQ_SET_LON, VQ_GET_LON, 0},
      {VQ_SET_UTM_ZONE, VQ_GET_UTM_ZONE, 18},      {VQ_SET_SPC_ZONE, VQ_GET_SPC_ZONE, 3104},
      {VQ_SET_HPGN_AREA, VQ_GET_HPGN_AREA, 7},     {VQ_SET_ELLIPSE, VQ_GET_ELLIPSE, 12},
  };
  for (const auto& c : ints) {
    c.set(group, c.value + 100, st);  // integers are overwritten in place
    ASSERT_EQ(st, 0);
    c.set(group, c.value, st);
    ASSERT_EQ(st, 0);
  }
  const struct {
    DSetter set;
    DGetter get;
    double value;
  } doubles[] = {{VQ_SET_MAJOR_R, VQ_GET_MAJOR_R, 6378137.0}, {VQ_SET_MINOR_R, VQ_GET_MINOR_R, 6356752.314245}};
  for (const auto& c : doubles) {
    c.set(group, c.value, st);
    ASSERT_GE(st, 0);
    c.set(group, 1.0, st);  // created once: the second write fails and the first stays
    EXPECT_LT(st, 0);
  }
  VQ_SET_WKT(group, fixed("GEOGCS[\"WGS 84\",X12]", 200), st);  // 20 characters in a 200 buffer
  ASSERT_GE(st, 0);
  VQ_CLOSE_GROUP(group, st);

  VQ_OPEN_COORDINATE_GROUP(file, group, st);
  ASSERT_GT(st, 0);
  EXPECT_EQ(st, group);
  int version = 0;
  VQ_GET_COORD_VERSION(group, version, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(version, 2);
  for (const auto& c : ints) {
    int back = -1;
    c.get(group, back, st);
    EXPECT_GE(st, 0);
    EXPECT_EQ(back, c.value);
  }
  for (const auto& c : doubles) {
    double back = 0;
    c.get(group, back, st);
    EXPECT_GE(st, 0);
    EXPECT_EQ(back, c.value);
  }
  int length = 0;
  VQ_GET_WKT_STRING_SIZE(group, length, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(length, 20);
  std::string wkt;
  VQ_GET_WKT(group, wkt, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(wkt, "GEOGCS[\"WGS 84\",X12]");
  VQ_SET_WKT(group, "other", st);  // the text is written once
  EXPECT_LT(st, 0);
  VQ_CLOSE_GROUP(group, st);
  vqCloseFile(file);
  file = -1;

  if (!vqtest::have_h5dump()) GTEST_SKIP() << "h5dump not installed";
  const std::string dump = vqtest::h5dump("-A", path);
  for (const char* text : {"GROUP \"Coordinates\"", "ATTRIBUTE \"Grouptype\"", "\"Coordinates\"",
                           "ATTRIBUTE \"Version\"", "ATTRIBUTE \"UtmZone\"", "ATTRIBUTE \"MajorR\"",
                           "H5T_IEEE_F64LE", "ATTRIBUTE \"WKT\"", "STRSIZE 21"})
    EXPECT_NE(dump.find(text), std::string::npos) << text;
}

TEST_F(VoqaCoords, IntegerAndReferenceFormsShareTheirNames) {
  VqStatus st = 0;
  const VqId group = create();
  VQ_SET_LAT(group, 1, st);
  ASSERT_EQ(st, 0);
  double lat = 12.5;
  VQ_GET_CPP_LAT(group, lat, st);
  EXPECT_EQ(st, kVqWrongClass);
  EXPECT_EQ(lat, 12.5);
  VQ_SET_CPP_LAT(group, 40.25, st);  // "Latitude" exists as an integer
  EXPECT_LT(st, 0);
  int code = 0;
  VQ_GET_LAT(group, code, st);
  EXPECT_EQ(code, 1);

  VQ_SET_CPP_LON(group, -74.5, st);
  ASSERT_GE(st, 0);
  double lon = 0;
  VQ_GET_CPP_LON(group, lon, st);
  EXPECT_GE(st, 0);
  EXPECT_EQ(lon, -74.5);
  code = 9;
  VQ_GET_LON(group, code, st);
  EXPECT_EQ(st, kVqWrongClass);
  EXPECT_EQ(code, 9);
  VQ_SET_LON(group, 3, st);  // an integer write replaces the reference double
  EXPECT_EQ(st, 0);
  VQ_GET_LON(group, code, st);
  EXPECT_EQ(code, 3);

  // Missing attributes fail and leave the outputs alone.
  double r = 7;
  VQ_GET_MINOR_R(group, r, st);
  EXPECT_LT(st, 0);
  EXPECT_EQ(r, 7);
  int zone = 7, length = 7;
  VQ_GET_SPC_ZONE(group, zone, st);
  EXPECT_LT(st, 0);
  EXPECT_EQ(zone, 7);
  VQ_GET_WKT_STRING_SIZE(group, length, st);
  EXPECT_LT(st, 0);
  EXPECT_EQ(length, 7);
  std::string wkt = "unchanged";
  VQ_GET_WKT(group, wkt, st);
  EXPECT_LT(st, 0);
  EXPECT_EQ(wkt, "unchanged");
  // An attribute of another count is refused.
  const int two[2] = {1, 2};
  ASSERT_GE(vqpWriteAttributeInt(group, "Ellipse", 2, two), 0);
  VQ_GET_ELLIPSE(group, zone, st);
  EXPECT_EQ(st, kVqBadCount);
  vqCloseGroup(group);
}

TEST_F(VoqaCoords, VersionOpenAndCreateFailures) {
  VqStatus st = 0;
  VqId group = 5;
  VQ_OPEN_COORDINATE_GROUP(file, group, st);  // none yet
  EXPECT_LT(st, 0);
  EXPECT_EQ(group, st);

  // A group written without "Version" counts as version 1.
  VqId old = vqpMakeTypedGroup(file, "Coordinates", kVqTypeCoordinates);
  ASSERT_GT(old, 0);
  int version = 0;
  VQ_GET_COORD_VERSION(old, version, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(version, 1);
  vqCloseGroup(old);
  // Creating again opens it and stamps the version.
  group = create();
  VQ_GET_COORD_VERSION(group, version, st);
  EXPECT_EQ(version, 2);
  vqCloseGroup(group);

  // A "Coordinates" group of another type is neither created nor opened: a failure status.
  VqId folder = -1, other = -1;
  ASSERT_GT(vqCreateGenericGroup(file, "Folder", folder), 0);
  ASSERT_GT(vqCreateGenericGroup(folder, "Coordinates", other), 0);
  vqCloseGroup(other);
  VQ_CREATE_COORDINATE_GROUP(folder, group, st);
  EXPECT_LT(st, 0);
  EXPECT_LE(group, 0);
  vqCloseGroup(folder);
  EXPECT_EQ(vqtest::open_count(file), 1);
}
