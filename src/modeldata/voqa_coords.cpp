// VOQA coordinates group: the coordinate system of a file's data as one-element attributes of
// the group "Coordinates" (datums, units, zones, ellipsoid, a WKT text and a layout version).
#include "modeldata/voqa_private.h"

namespace tqr {

namespace {

constexpr const char* kCoordinates = "Coordinates";
constexpr const char* kVersion = "Version";
// Stamped on the group when it is created. VQ_GET_COORD_VERSION answers 1 for a group without a
// stamp, so a new layout needs a number above 1 to be told apart.
constexpr int kCoordVersion = 2;
constexpr const char* kWkt = "WKT";

}  // namespace

// Because vqpMakeTypedGroup opens a group that already has the right type, calling this on a file
// that has "Coordinates" succeeds too and writes the version again. On success status is 1 and
// group is an identifier the caller has to close.
void VQ_CREATE_COORDINATE_GROUP(VqId parent, VqId& group, VqStatus& status) {
  const VqStatus id = vqpMakeTypedGroup(parent, kCoordinates, kVqTypeCoordinates);
  // Assigned before the check, so after a failure group holds the same negative code as status.
  group = id;
  if (id < 0) {
    // Neither created nor opened: reported as a failure, never as success.
    status = id;
    return;
  }
  const VqStatus st = vqpWriteAttributeInt1(id, kVersion, kCoordVersion);
  if (st < 0) {
    // Only the identifier is closed here; the group itself stays in the file.
    vqCloseGroup(id);
    // Replaces the identifier just closed, so the caller is not left holding one that no longer
    // refers to anything.
    group = st;
    status = st;
    return;
  }
  status = 1;
}

// Opens by name alone, without comparing the group's type attribute as creation does. The caller
// closes the group.
void VQ_OPEN_COORDINATE_GROUP(VqId parent, VqId& group, VqStatus& status) {
  group = H5Gopen2(parent, kCoordinates, H5P_DEFAULT);
  // On success status is the identifier itself, not the 1 that creation reports, so test for a
  // negative value rather than for a particular number.
  status = group;
}

// The setters down to VQ_SET_MINOR_R pass on the result of the attribute write unchanged. Values
// are not range-checked, and the attribute name has to match the one in the getter of the same
// quantity.
void VQ_SET_HORIZ_DATUM(VqId group, int value, VqStatus& status) { status = vqpWriteAttributeInt1(group, "HorizontalDatum", value); }
void VQ_SET_HORIZ_UNITS(VqId group, int value, VqStatus& status) { status = vqpWriteAttributeInt1(group, "HorizontalUnits", value); }
void VQ_SET_VERT_DATUM(VqId group, int value, VqStatus& status) { status = vqpWriteAttributeInt1(group, "VerticalDatum", value); }
void VQ_SET_VERT_UNITS(VqId group, int value, VqStatus& status) { status = vqpWriteAttributeInt1(group, "VerticalUnits", value); }
// Uses the same attribute name as VQ_SET_CPP_LAT, which writes a double. An HDF5 object holds one
// attribute per name, so a group cannot keep both forms; longitude works the same way.
void VQ_SET_LAT(VqId group, int value, VqStatus& status) { status = vqpWriteAttributeInt1(group, "Latitude", value); }
void VQ_SET_LON(VqId group, int value, VqStatus& status) { status = vqpWriteAttributeInt1(group, "Longitude", value); }
void VQ_SET_UTM_ZONE(VqId group, int value, VqStatus& status) { status = vqpWriteAttributeInt1(group, "UtmZone", value); }
void VQ_SET_SPC_ZONE(VqId group, int value, VqStatus& status) { status = vqpWriteAttributeInt1(group, "SpcZone", value); }
void VQ_SET_HPGN_AREA(VqId group, int value, VqStatus& status) { status = vqpWriteAttributeInt1(group, "HpgnArea", value); }
void VQ_SET_ELLIPSE(VqId group, int value, VqStatus& status) { status = vqpWriteAttributeInt1(group, "Ellipse", value); }
void VQ_SET_CPP_LAT(VqId group, double value, VqStatus& status) { status = vqpWriteAttributeDouble1(group, "Latitude", value); }
void VQ_SET_CPP_LON(VqId group, double value, VqStatus& status) { status = vqpWriteAttributeDouble1(group, "Longitude", value); }
void VQ_SET_MAJOR_R(VqId group, double value, VqStatus& status) { status = vqpWriteAttributeDouble1(group, "MajorR", value); }
void VQ_SET_MINOR_R(VqId group, double value, VqStatus& status) { status = vqpWriteAttributeDouble1(group, "MinorR", value); }

// Each getter is the mirror of its setter, with the same name and element type; status is the
// result of the read.
void VQ_GET_HORIZ_DATUM(VqId group, int& value, VqStatus& status) { status = vqpReadAttributeInt1(group, "HorizontalDatum", value); }
void VQ_GET_HORIZ_UNITS(VqId group, int& value, VqStatus& status) { status = vqpReadAttributeInt1(group, "HorizontalUnits", value); }
void VQ_GET_VERT_DATUM(VqId group, int& value, VqStatus& status) { status = vqpReadAttributeInt1(group, "VerticalDatum", value); }
void VQ_GET_VERT_UNITS(VqId group, int& value, VqStatus& status) { status = vqpReadAttributeInt1(group, "VerticalUnits", value); }
void VQ_GET_LAT(VqId group, int& value, VqStatus& status) { status = vqpReadAttributeInt1(group, "Latitude", value); }
void VQ_GET_LON(VqId group, int& value, VqStatus& status) { status = vqpReadAttributeInt1(group, "Longitude", value); }
void VQ_GET_UTM_ZONE(VqId group, int& value, VqStatus& status) { status = vqpReadAttributeInt1(group, "UtmZone", value); }
void VQ_GET_SPC_ZONE(VqId group, int& value, VqStatus& status) { status = vqpReadAttributeInt1(group, "SpcZone", value); }
void VQ_GET_HPGN_AREA(VqId group, int& value, VqStatus& status) { status = vqpReadAttributeInt1(group, "HpgnArea", value); }
void VQ_GET_ELLIPSE(VqId group, int& value, VqStatus& status) { status = vqpReadAttributeInt1(group, "Ellipse", value); }
// Reads "Latitude" as a double and so belongs with VQ_SET_CPP_LAT, not with the integer
// VQ_SET_LAT.
void VQ_GET_CPP_LAT(VqId group, double& value, VqStatus& status) { status = vqpReadAttributeDouble1(group, "Latitude", value); }
void VQ_GET_CPP_LON(VqId group, double& value, VqStatus& status) { status = vqpReadAttributeDouble1(group, "Longitude", value); }
void VQ_GET_MAJOR_R(VqId group, double& value, VqStatus& status) { status = vqpReadAttributeDouble1(group, "MajorR", value); }
void VQ_GET_MINOR_R(VqId group, double& value, VqStatus& status) { status = vqpReadAttributeDouble1(group, "MinorR", value); }

void VQ_SET_WKT(VqId group, const std::string& text, VqStatus& status) {
  status = vqpWriteAttributeString(group, kWkt, vqpText(text));
}

// Reads the whole text to measure it. The length counts bytes without a terminator, and it is left
// as it was when the read fails.
void VQ_GET_WKT_STRING_SIZE(VqId group, int& length, VqStatus& status) {
  std::string text;
  status = vqpReadAttributeString(group, kWkt, text);
  if (status >= 0) length = static_cast<int>(text.size());
}

void VQ_GET_WKT(VqId group, std::string& text, VqStatus& status) {
  // Read into a local first, so a failed read leaves the caller's text untouched.
  std::string stored;
  status = vqpReadAttributeString(group, kWkt, stored);
  if (status >= 0) text = stored;
}

void VQ_GET_COORD_VERSION(VqId group, int& version, VqStatus& status) {
  // Groups written before the layout carried a version read as version 1.
  if (vqpReadAttributeInt1(group, kVersion, version) < 0) version = 1;
  // The read result is not passed on: status is 0 whether the version was stored or defaulted to
  // 1.
  status = 0;
}

}  // namespace tqr
