// VOQA cross sections: a group (typed "MESH") with five fixed subgroups, numbered per-section
// and enumeration subgroups, and one property array per routine, written whole and once.
#include <string>
#include <type_traits>
#include <utility>

#include "modeldata/voqa_private.h"

namespace tqr {

namespace {

// Where an array lives: a fixed subgroup, or (stem set) its numbered member "<stem><index>".
struct Place {
  // Names one of the subgroups that VQ_CREATE_GROUP_FOR_XSEC makes directly below the
  // cross-section group. The spelling must match the one used there, because opening a place never
  // creates anything.
  const char* sub;
  // Null means the array sits in the subgroup itself and the index is ignored, which is why such
  // calls pass -1. When set, it is the first part of a numbered member's name.
  const char* stem;
};

// Holds the arrays stored directly under the cross-section group's main subgroup, together with
// the one-element section count, which is also called "XSECS".
constexpr Place kXsecs{"XSECS", nullptr};
// Subgroup and stem share a name, so index 2 resolves to
// "CrossSectionGeometry/CrossSectionGeometry2".
constexpr Place kGeometry{"CrossSectionGeometry", "CrossSectionGeometry"};
// This place and the next two all open the same "LineProperties" subgroup. This one addresses the
// arrays lying directly in it.
constexpr Place kLines{"LineProperties", nullptr};
// Numbered members by section, "LineProperties/LineProperties0" and up, created by
// VQ_SET_NUM_OF_XSECTS.
constexpr Place kLine{"LineProperties", "LineProperties"};
// A second numbered series inside "LineProperties", created by VQ_SET_XSECT_LINE_ENUM_GROUP. Its
// different stem keeps "Material Enums0" from clashing with "LineProperties0", so the two series
// can have different lengths.
constexpr Place kEnum{"LineProperties", "Material Enums"};
// As with the line properties, shared arrays lie directly in the subgroup, while the next place
// addresses its numbered members.
constexpr Place kPoints{"PointProperties", nullptr};
constexpr Place kPoint{"PointProperties", "PointProperties"};
// Has no numbered members: only the "Topo Name" and "Topo Desc" arrays are kept here.
constexpr Place kProfiles{"Profiles", nullptr};

// These three type names are given both to a fixed subgroup and to its numbered members, so
// creation of the group and creation of the members must go on using the same constants.
constexpr const char* kGeomGroup = "GeomGroup";
constexpr const char* kLineGroup = "LineGroup";
constexpr const char* kPointGroup = "PointGroup";

// Appends the index without padding or separator: stem "LineProperties" with 10 gives
// "LineProperties10". A stem needing a space before the number would have to carry it itself.
std::string numbered(const char* stem, int index) { return stem + std::to_string(index); }

// Opens the array's group (index is used only for numbered places); its identifier or failure.
hid_t open_place(hid_t group, const Place& place, int index) {
  // For kEnum and index 3 the path becomes "LineProperties/Material Enums3"; for kLines it stays
  // "LineProperties" whatever the index.
  std::string path = place.sub;
  if (place.stem) path += "/" + numbered(place.stem, index);
  // HDF5 resolves both levels of the relative path in one open, so a missing subgroup and a
  // missing member fail alike. The caller owns the returned identifier and each one here puts it
  // into a VqHandle at once.
  return H5Gopen2(group, path.c_str(), H5P_DEFAULT);
}

// Shared body of the integer array writers and of the one-element counts. The place must already
// exist, so the routine that creates it has to run first.
VqStatus write_ints(hid_t group, const Place& place, int index, const char* name, int n, const std::int32_t* values,
                    int compression) {
  VqHandle at(open_place(group, place, index));
  // The negative identifier of the failed open is itself returned as the status, so callers need
  // only test for a value below zero.
  if (!at) return at.get();
  return vqWritePropertyInt(at.get(), name, n, values, compression);
}

// Same steps as write_ints for double values. The element type in the file thus follows from which
// helper a routine calls, and the matching reader must use a vector of the same type.
VqStatus write_doubles(hid_t group, const Place& place, int index, const char* name, int n, const double* values,
                       int compression) {
  VqHandle at(open_place(group, place, index));
  if (!at) return at.get();
  return vqWritePropertyDouble(at.get(), name, n, values, compression);
}

// The string counterpart has no compression argument, and it takes the strings before the width
// while the dataset call below wants the width first.
VqStatus write_strings(hid_t group, const Place& place, int index, const char* name, int n,
                       const std::vector<std::string>& strings, int width) {
  VqHandle at(open_place(group, place, index));
  if (!at) return at.get();
  return vqpWriteStringArrayDataset(at.get(), name, n, width, strings);
}

// Readers: a failing group open is the only failure. A missing array, or one that is not of the
// expected class or shape, leaves the outputs as they were (the count of a malformed array is
// still reported when it can be read). The values come back in a vector of the stored count.
template <class T>
VqStatus read_numbers(hid_t group, const Place& place, int index, const char* name, int& count,
                      std::vector<T>& values) {
  // Keeps the group open until the function returns, so that the member test, the count query and
  // the read all work on the same group.
  VqHandle at(open_place(group, place, index));
  if (!at) return at.get();
  // Absence counts as success with status 1 and untouched outputs. A caller that must tell a
  // missing array from a stored one has to preset count, for example to 0, before the call.
  if (!vqpMemberExists(at.get(), name)) return 1;
  int n = 0;
  {
    // Limits this silencer to the count query; the inner block ends its lifetime before the second
    // one is set up for the read.
    VqErrorSilencer quiet;
    if (vqGetPropertyNumber(at.get(), name, n) < 0) return 1;
  }
  // The count is handed out before the values are read. If the read then fails, count is new while
  // values keeps its old contents, so values.size() need not equal count.
  count = n;
  // Reading goes into a temporary so that a failure halfway cannot damage the caller's vector.
  std::vector<T> read(static_cast<size_t>(n));
  // Any T other than std::int32_t is treated as double, so the template may be used with these two
  // types only. The flag selects both the class expected in the file and the memory type, which
  // must agree with T.
  constexpr bool is_int = std::is_same_v<T, std::int32_t>;
  VqErrorSilencer quiet;
  // The result of a failed read is deliberately not returned: status stays 1, and only a
  // successful read moves the temporary into the caller's vector.
  if (vqpReadPropertyArray(at.get(), name, n, is_int ? H5T_INTEGER : H5T_FLOAT,
                           is_int ? H5T_NATIVE_INT32 : H5T_NATIVE_DOUBLE, read.data()) >= 0)
    values = std::move(read);
  return 1;
}

// The one-element count arrays ("XSECS", "Line Prop. Number", "Number of Enums").
VqStatus read_count(hid_t group, const Place& place, int index, const char* name, int& count) {
  // A negative status from here means that the place could not be opened, for example an
  // enumeration index that was never created.
  VqHandle at(open_place(group, place, index));
  if (!at) return at.get();
  if (!vqpMemberExists(at.get(), name)) return 1;
  // Receives the element first, so that count is assigned only after a successful read and
  // otherwise keeps the value the caller gave it.
  std::int32_t value = 0;
  VqErrorSilencer quiet;
  // The expected length is fixed at 1, because the setters write these counts as arrays of one
  // element.
  if (vqpReadPropertyArray(at.get(), name, 1, H5T_INTEGER, H5T_NATIVE_INT32, &value) >= 0) count = value;
  return 1;
}

// String arrays: count and element size (stored size, NUL included), and the strings when asked.
VqStatus read_strings(hid_t group, const Place& place, int index, const char* name, int& count, int& size,
                      std::vector<std::string>* strings) {
  // Serves both the full string readers and the length queries; the two differ only in whether a
  // vector is passed.
  VqHandle at(open_place(group, place, index));
  if (!at) return at.get();
  if (!vqpMemberExists(at.get(), name)) return 1;
  VqErrorSilencer quiet;
  // Local copies keep the caller's count and size unchanged when the length query fails.
  int number = 0, length = 0;
  if (vqGetPropertyStringLength(at.get(), name, number, length) < 0) return 1;
  // Both numbers are published before the strings are fetched, so they remain set even when
  // reading the strings fails.
  count = number;
  size = length;
  // A null pointer asks for the sizes only and skips the read of the contents.
  if (strings) {
    std::vector<std::string> read;
    // As in read_numbers, the strings arrive in a temporary, and a failed read leaves the caller's
    // vector as it was with status 1.
    if (vqReadPropertyString(at.get(), name, number, length, read) >= 0) *strings = std::move(read);
  }
  return 1;
}

// Creates the numbered members 0..n-1 of a subgroup (existing ones are reopened).
VqStatus make_numbered(hid_t group, const Place& place, int n, const char* type) {
  // Stays open during the loop, since the members are created relative to it by their bare names.
  VqHandle sub(H5Gopen2(group, place.sub, H5P_DEFAULT));
  if (!sub) return sub.get();
  // With n at zero or below the loop does not run and the result is still 1. Going from 3 to 5
  // reopens members 0 to 2 and adds 3 and 4; a smaller n removes nothing.
  for (int i = 0; i < n; ++i) {
    VqHandle member(vqpMakeTypedGroup(sub.get(), numbered(place.stem, i), type));
    // Stops at the first member that cannot be made. Members made before it stay in the file.
    if (!member) return member.get();
  }
  return 1;
}

}  // namespace

// ---- Group, counts and numbered groups --------------------------------------------------------

void VQ_CREATE_GROUP_FOR_XSEC(VqId parent, const std::string& path, VqId& group, VqStatus& status) {
  // The parent must be open. The identifier returned here becomes the result of the whole routine
  // once the subgroups exist.
  VqStatus id = vqpMakeTypedGroup(parent, vqpText(path), kVqTypeMesh);
  if (id >= 0) {
    // Owns the new group while the subgroups are built, so that leaving early does not leave the
    // identifier open.
    VqHandle xsec(id);
    // Pairs of subgroup name and type. The names are the ones that the places above refer to, so a
    // change in one table needs the same change in the other.
    const char* subs[5][2] = {{"XSECS", "XSECSGroup"},
                              {"CrossSectionGeometry", kGeomGroup},
                              {"LineProperties", kLineGroup},
                              {"PointProperties", kPointGroup},
                              {"Profiles", "ProfilesGroup"}};
    bool made = true;
    for (const auto& s : subs) {
      // Each subgroup is needed only until it exists; its handle ends with the loop pass, and
      // later calls open it again by name.
      VqHandle sub(vqpMakeTypedGroup(id, s[0], s[1]));
      if (!sub) {
        made = false;
        break;
      }
    }
    // On success release() passes the open identifier to the caller, who then has to close it. On
    // failure xsec keeps it and the caller receives kVqFailure, while subgroups already made
    // remain in the file.
    id = made ? xsec.release() : kVqFailure;
  }
  // Group and status receive the same number. Success must therefore be tested as status >= 0, not
  // as status equal to 1.
  group = id;
  status = id;
}

// Call this after the group is created and before any writer that takes a section index. With n =
// 3 it stores the count and then makes members 0, 1 and 2 in each of the geometry, line and point
// subgroups.
void VQ_SET_NUM_OF_XSECTS(VqId group, int n, int compression, VqStatus& status) {
  status = write_ints(group, kXsecs, -1, "XSECS", 1, &n, compression);
  if (status < 0) return;
  // Each place is paired with the type its members receive. kLine and kPoint are used rather than
  // kLines and kPoints because make_numbered needs a stem.
  for (auto [place, type] : {std::pair{kGeometry, kGeomGroup}, std::pair{kLine, kLineGroup},
                             std::pair{kPoint, kPointGroup}}) {
    const VqStatus st = make_numbered(group, place, n, type);
    // A failure here replaces the good status of the count write, and the places not yet reached
    // get no members. The stored count stays.
    if (st < 0) {
      status = st;
      return;
    }
  }
}

// Stores m and makes "Material Enums0" up to m-1. It has to run before the routines that take an
// enumeration index, and it does not depend on the number of sections.
void VQ_SET_XSECT_LINE_ENUM_GROUP(VqId group, int m, int compression, VqStatus& status) {
  status = write_ints(group, kLines, -1, "Line Prop. Number", 1, &m, compression);
  if (status < 0) return;
  const VqStatus st = make_numbered(group, kEnum, m, kLineGroup);
  // The status of the count write stands unless making a member fails.
  if (st < 0) status = st;
}

// Stores the count inside one enumeration member, so each member can have a different number of
// entries.
void VQ_SET_XSECT_LINE_ENUM(VqId group, int index, int count, int compression, VqStatus& status) {
  status = write_ints(group, kEnum, index, "Number of Enums", 1, &count, compression);
}

// A missing count array leaves count as the caller set it and still gives status 1; the other two
// count readers behave the same way.
void VQ_GET_NUM_OF_XSECTS(VqId group, int& count, VqStatus& status) {
  status = read_count(group, kXsecs, -1, "XSECS", count);
}
void VQ_GET_XSECT_LINE_ENUM_GROUP(VqId group, int& count, VqStatus& status) {
  status = read_count(group, kLines, -1, "Line Prop. Number", count);
}
void VQ_GET_XSECT_LINE_ENUM(VqId group, int index, int& count, VqStatus& status) {
  status = read_count(group, kEnum, index, "Number of Enums", count);
}

// ---- Array writers ----------------------------------------------------------------------------

void VQ_SET_CS_ID(VqId group, int n, const std::int32_t* values, int compression, VqStatus& status) {
  // The length n is passed on as given and is not compared here with the section count. Keeping
  // both equal is up to the caller.
  status = write_ints(group, kXsecs, -1, "CS ID", n, values, compression);
}
void VQ_SET_STATION(VqId group, int n, const double* values, int compression, VqStatus& status) {
  status = write_doubles(group, kXsecs, -1, "Station", n, values, compression);
}
void VQ_SET_TYPE(VqId group, int n, const std::int32_t* values, int compression, VqStatus& status) {
  status = write_ints(group, kXsecs, -1, "Type", n, values, compression);
}
void VQ_SET_PTYPE(VqId group, int n, const std::int32_t* values, int compression, VqStatus& status) {
  // HDF5 link names are case-sensitive, so "pType" is a different array from "Type" and must be
  // spelled the same in its reader.
  status = write_ints(group, kXsecs, -1, "pType", n, values, compression);
}
void VQ_SET_P_CS_DB_LINK(VqId group, int n, const std::int32_t* values, int compression, VqStatus& status) {
  status = write_ints(group, kXsecs, -1, "CSDBlink", n, values, compression);
}
void VQ_SET_XSECT_LINE_ID(VqId group, int n, const std::int32_t* values, int compression, VqStatus& status) {
  // The same array name is also used in each "Material Enums" member. Only the place tells the two
  // apart.
  status = write_ints(group, kLines, -1, "Line Prop. ID", n, values, compression);
}
void VQ_SET_XSECT_LINE_CATEGORY(VqId group, int n, const std::int32_t* values, int compression,
                                VqStatus& status) {
  status = write_ints(group, kLines, -1, "Line Prop. Category", n, values, compression);
}
void VQ_SET_XSECT_LINE_DEFAULT(VqId group, int n, const double* values, int compression, VqStatus& status) {
  // Defaults are stored as doubles, so the reader has to ask for the floating-point class.
  status = write_doubles(group, kLines, -1, "Line Prop. F-Default", n, values, compression);
}
void VQ_SET_XSECT_LINE_EXCLUSIVE(VqId group, int n, const std::int32_t* values, int compression,
                                 VqStatus& status) {
  status = write_ints(group, kLines, -1, "Line Prop. Exclusive", n, values, compression);
}
void VQ_SET_XSECT_POINT_ID(VqId group, int n, const std::int32_t* values, int compression, VqStatus& status) {
  status = write_ints(group, kPoints, -1, "Point Prop. ID", n, values, compression);
}
void VQ_SET_XSECT_POINT_EXCLUSIVE(VqId group, int n, const std::int32_t* values, int compression,
                                  VqStatus& status) {
  status = write_ints(group, kPoints, -1, "Point Prop. Exclusive", n, values, compression);
}

// ---- Indexed array writers --------------------------------------------------------------------

void VQ_SET_XSECT_GEOM_X(VqId group, int index, int n, const double* values, int compression, VqStatus& status) {
  // The index counts from 0, as make_numbered does: with three sections, 0 to 2 are valid and 3
  // makes the open fail. Each coordinate array carries its own n.
  status = write_doubles(group, kGeometry, index, "Geometry X", n, values, compression);
}
void VQ_SET_XSECT_GEOM_Y(VqId group, int index, int n, const double* values, int compression, VqStatus& status) {
  status = write_doubles(group, kGeometry, index, "Geometry Y", n, values, compression);
}
void VQ_SET_XSECT_GEOM_D(VqId group, int index, int n, const double* values, int compression, VqStatus& status) {
  status = write_doubles(group, kGeometry, index, "Geometry D", n, values, compression);
}
void VQ_SET_XSECT_GEOM_Z(VqId group, int index, int n, const double* values, int compression, VqStatus& status) {
  status = write_doubles(group, kGeometry, index, "Geometry Z", n, values, compression);
}
void VQ_SET_XSECT_LINE_FROM(VqId group, int index, int n, const double* values, int compression,
                            VqStatus& status) {
  status = write_doubles(group, kLine, index, "Line Prop. From", n, values, compression);
}
void VQ_SET_XSECT_LINE_TO(VqId group, int index, int n, const double* values, int compression, VqStatus& status) {
  status = write_doubles(group, kLine, index, "Line Prop. To", n, values, compression);
}
void VQ_SET_XSECT_LINE_TYPE(VqId group, int index, int n, const std::int32_t* values, int compression,
                            VqStatus& status) {
  status = write_ints(group, kLine, index, "Line Prop. Type", n, values, compression);
}
void VQ_SET_XSECT_LINE_IVALUE(VqId group, int index, int n, const std::int32_t* values, int compression,
                              VqStatus& status) {
  // Integer and floating-point values go to two separate arrays of the same member; writing one
  // does not create the other.
  status = write_ints(group, kLine, index, "Line Prop. I-Value", n, values, compression);
}
void VQ_SET_XSECT_LINE_FVALUE(VqId group, int index, int n, const double* values, int compression,
                              VqStatus& status) {
  status = write_doubles(group, kLine, index, "Line Prop. F-Value", n, values, compression);
}
void VQ_SET_XSECT_LINE_ENUM_ID(VqId group, int index, int n, const std::int32_t* values, int compression,
                               VqStatus& status) {
  // Here the index selects an enumeration member, not a section, unlike in the line routines just
  // above.
  status = write_ints(group, kEnum, index, "Line Prop. ID", n, values, compression);
}
void VQ_SET_XSECT_LINE_ENUM_MAT_ID(VqId group, int index, int n, const std::int32_t* values, int compression,
                                   VqStatus& status) {
  status = write_ints(group, kEnum, index, "Line Prop. Enum", n, values, compression);
}
void VQ_SET_XSECT_POINT_MEASURE(VqId group, int index, int n, const double* values, int compression,
                                VqStatus& status) {
  status = write_doubles(group, kPoint, index, "Point Prop. Measure", n, values, compression);
}
void VQ_SET_XSECT_POINT_TYPE(VqId group, int index, int n, const std::int32_t* values, int compression,
                             VqStatus& status) {
  status = write_ints(group, kPoint, index, "Point Prop. Type", n, values, compression);
}

// ---- String writers ---------------------------------------------------------------------------

void VQ_SET_CS_NAME(VqId group, int n, const std::vector<std::string>& strings, int width, int,
                    VqStatus& status) {
  // The unnamed int is accepted but not used: string arrays are written without a compression
  // setting.
  status = write_strings(group, kXsecs, -1, "CS Name", n, strings, width);
}
void VQ_SET_REACH_NAME(VqId group, int n, const std::vector<std::string>& strings, int width, VqStatus& status) {
  status = write_strings(group, kXsecs, -1, "Reach Name", n, strings, width);
}
void VQ_SET_TOPO_ID(VqId group, int n, const std::vector<std::string>& strings, int width, int,
                    VqStatus& status) {
  status = write_strings(group, kXsecs, -1, "Topo ID", n, strings, width);
}
void VQ_SET_NOTE(VqId group, int n, const std::vector<std::string>& strings, int width, int, VqStatus& status) {
  status = write_strings(group, kXsecs, -1, "Note", n, strings, width);
}
void VQ_SET_XSECT_LINE_NAME(VqId group, int n, const std::vector<std::string>& strings, int width, int,
                            VqStatus& status) {
  status = write_strings(group, kLines, -1, "Line Prop. Name", n, strings, width);
}
void VQ_SET_XSECT_LINE_DESC(VqId group, int n, const std::vector<std::string>& strings, int width, int,
                            VqStatus& status) {
  // Lines spell out "Description" while points and profiles use "Desc". Writer, reader and length
  // query must keep the same spelling, since a mismatch reads as a missing array with status 1.
  status = write_strings(group, kLines, -1, "Line Prop. Description", n, strings, width);
}
void VQ_SET_XSECT_POINT_NAME(VqId group, int n, const std::vector<std::string>& strings, int width, int,
                             VqStatus& status) {
  status = write_strings(group, kPoints, -1, "Point Prop. Name", n, strings, width);
}
void VQ_SET_XSECT_POINT_DESC(VqId group, int n, const std::vector<std::string>& strings, int width, int,
                             VqStatus& status) {
  status = write_strings(group, kPoints, -1, "Point Prop. Desc", n, strings, width);
}
void VQ_SET_XSECT_TOPO_NAME(VqId group, int n, const std::vector<std::string>& strings, int width, int,
                            VqStatus& status) {
  status = write_strings(group, kProfiles, -1, "Topo Name", n, strings, width);
}
void VQ_SET_XSECT_TOPO_DESC(VqId group, int n, const std::vector<std::string>& strings, int width, int,
                            VqStatus& status) {
  status = write_strings(group, kProfiles, -1, "Topo Desc", n, strings, width);
}
void VQ_SET_XSECT_LINE_ENUM_NAME(VqId group, int index, int n, const std::vector<std::string>& strings,
                                 int width, VqStatus& status) {
  // Shares its array name with VQ_SET_XSECT_LINE_NAME but writes into the numbered enumeration
  // member.
  status = write_strings(group, kEnum, index, "Line Prop. Name", n, strings, width);
}

// ---- Array readers ----------------------------------------------------------------------------

void VQ_GET_CS_ID(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status) {
  // The vector's element type selects the template instance. Changing it in the signature also
  // changes which stored class the reader accepts.
  status = read_numbers(group, kXsecs, -1, "CS ID", count, values);
}
void VQ_GET_STATION(VqId group, int& count, std::vector<double>& values, VqStatus& status) {
  status = read_numbers(group, kXsecs, -1, "Station", count, values);
}
void VQ_GET_TYPE(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status) {
  status = read_numbers(group, kXsecs, -1, "Type", count, values);
}
void VQ_GET_PTYPE(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status) {
  status = read_numbers(group, kXsecs, -1, "pType", count, values);
}
void VQ_GET_P_CS_DB_LINK(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status) {
  status = read_numbers(group, kXsecs, -1, "CSDBlink", count, values);
}
void VQ_GET_XSECT_LINE_ID(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status) {
  status = read_numbers(group, kLines, -1, "Line Prop. ID", count, values);
}
void VQ_GET_XSECT_LINE_CATEGORY(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status) {
  status = read_numbers(group, kLines, -1, "Line Prop. Category", count, values);
}
void VQ_GET_XSECT_LINE_DEFAULT(VqId group, int& count, std::vector<double>& values, VqStatus& status) {
  status = read_numbers(group, kLines, -1, "Line Prop. F-Default", count, values);
}
void VQ_GET_XSECT_LINE_EXCLUSIVE(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status) {
  status = read_numbers(group, kLines, -1, "Line Prop. Exclusive", count, values);
}
void VQ_GET_XSECT_POINT_ID(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status) {
  status = read_numbers(group, kPoints, -1, "Point Prop. ID", count, values);
}
// Reads the array its writer stores, like every other reader.
void VQ_GET_XSECT_POINT_EXCLUSIVE(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status) {
  status = read_numbers(group, kPoints, -1, "Point Prop. Exclusive", count, values);
}

// An index with no member gives a negative status, whereas a member without this array gives
// status 1 and leaves the outputs alone.
void VQ_GET_XSECT_GEOM_X(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status) {
  status = read_numbers(group, kGeometry, index, "Geometry X", count, values);
}
void VQ_GET_XSECT_GEOM_Y(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status) {
  status = read_numbers(group, kGeometry, index, "Geometry Y", count, values);
}
void VQ_GET_XSECT_GEOM_D(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status) {
  status = read_numbers(group, kGeometry, index, "Geometry D", count, values);
}
void VQ_GET_XSECT_GEOM_Z(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status) {
  status = read_numbers(group, kGeometry, index, "Geometry Z", count, values);
}
void VQ_GET_XSECT_LINE_FROM(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status) {
  status = read_numbers(group, kLine, index, "Line Prop. From", count, values);
}
void VQ_GET_XSECT_LINE_TO(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status) {
  status = read_numbers(group, kLine, index, "Line Prop. To", count, values);
}
void VQ_GET_XSECT_LINE_TYPE(VqId group, int index, int& count, std::vector<std::int32_t>& values,
                            VqStatus& status) {
  status = read_numbers(group, kLine, index, "Line Prop. Type", count, values);
}
void VQ_GET_XSECT_LINE_IVALUE(VqId group, int index, int& count, std::vector<std::int32_t>& values,
                              VqStatus& status) {
  status = read_numbers(group, kLine, index, "Line Prop. I-Value", count, values);
}
void VQ_GET_XSECT_LINE_FVALUE(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status) {
  status = read_numbers(group, kLine, index, "Line Prop. F-Value", count, values);
}
void VQ_GET_XSECT_LINE_ENUM_ID(VqId group, int index, int& count, std::vector<std::int32_t>& values,
                               VqStatus& status) {
  // Reads from "Material Enums<index>"; the array of the same name directly in "LineProperties"
  // belongs to VQ_GET_XSECT_LINE_ID.
  status = read_numbers(group, kEnum, index, "Line Prop. ID", count, values);
}
void VQ_GET_XSECT_LINE_ENUM_MAT_ID(VqId group, int index, int& count, std::vector<std::int32_t>& values,
                                   VqStatus& status) {
  status = read_numbers(group, kEnum, index, "Line Prop. Enum", count, values);
}
void VQ_GET_XSECT_POINT_MEASURE(VqId group, int index, int& count, std::vector<double>& values,
                                VqStatus& status) {
  status = read_numbers(group, kPoint, index, "Point Prop. Measure", count, values);
}
void VQ_GET_XSECT_POINT_TYPE(VqId group, int index, int& count, std::vector<std::int32_t>& values,
                             VqStatus& status) {
  status = read_numbers(group, kPoint, index, "Point Prop. Type", count, values);
}

// ---- String readers ---------------------------------------------------------------------------

void VQ_GET_CS_NAME(VqId group, int& count, std::vector<std::string>& strings, int& size, VqStatus& status) {
  status = read_strings(group, kXsecs, -1, "CS Name", count, size, &strings);
}
void VQ_GET_REACH_NAME(VqId group, int& count, std::vector<std::string>& strings, int& size, VqStatus& status) {
  status = read_strings(group, kXsecs, -1, "Reach Name", count, size, &strings);
}
void VQ_GET_TOPO_ID(VqId group, int& count, int& size, std::vector<std::string>& strings, VqStatus& status) {
  // Size comes before strings in this signature, in contrast to the other string readers.
  status = read_strings(group, kXsecs, -1, "Topo ID", count, size, &strings);
}
void VQ_GET_NOTE(VqId group, int& count, std::vector<std::string>& strings, int& size, VqStatus& status) {
  status = read_strings(group, kXsecs, -1, "Note", count, size, &strings);
}
void VQ_GET_XSECT_LINE_NAME(VqId group, int& count, std::vector<std::string>& strings, int& size,
                            VqStatus& status) {
  status = read_strings(group, kLines, -1, "Line Prop. Name", count, size, &strings);
}
void VQ_GET_XSECT_LINE_DESC(VqId group, int& count, std::vector<std::string>& strings, int& size,
                            VqStatus& status) {
  status = read_strings(group, kLines, -1, "Line Prop. Description", count, size, &strings);
}
void VQ_GET_XSECT_POINT_NAME(VqId group, int& count, std::vector<std::string>& strings, int& size,
                             VqStatus& status) {
  status = read_strings(group, kPoints, -1, "Point Prop. Name", count, size, &strings);
}
void VQ_GET_XSECT_POINT_DESC(VqId group, int& count, std::vector<std::string>& strings, int& size,
                             VqStatus& status) {
  status = read_strings(group, kPoints, -1, "Point Prop. Desc", count, size, &strings);
}
void VQ_GET_XSECT_TOPO_NAME(VqId group, int& count, std::vector<std::string>& strings, int& size,
                            VqStatus& status) {
  status = read_strings(group, kProfiles, -1, "Topo Name", count, size, &strings);
}
void VQ_GET_XSECT_TOPO_DESC(VqId group, int& count, std::vector<std::string>& strings, int& size,
                            VqStatus& status) {
  status = read_strings(group, kProfiles, -1, "Topo Desc", count, size, &strings);
}
void VQ_GET_XSECT_LINE_ENUM_NAME(VqId group, int index, int& count, std::vector<std::string>& strings,
                                 int& size, VqStatus& status) {
  status = read_strings(group, kEnum, index, "Line Prop. Name", count, size, &strings);
}

// The length queries take the same path as the full readers but pass no vector, so count and size
// come back without loading the strings.
void VQ_GET_CS_NAME_LEN(VqId group, int& count, int& size, VqStatus& status) {
  status = read_strings(group, kXsecs, -1, "CS Name", count, size, nullptr);
}
void VQ_GET_REACH_NAME_LEN(VqId group, int& count, int& size, VqStatus& status) {
  status = read_strings(group, kXsecs, -1, "Reach Name", count, size, nullptr);
}
void VQ_GET_TOPO_ID_LEN(VqId group, int& count, int& size, VqStatus& status) {
  status = read_strings(group, kXsecs, -1, "Topo ID", count, size, nullptr);
}
void VQ_GET_NOTE_LEN(VqId group, int& count, int& size, VqStatus& status) {
  status = read_strings(group, kXsecs, -1, "Note", count, size, nullptr);
}
void VQ_GET_XSECT_LINE_NAME_LEN(VqId group, int& count, int& size, VqStatus& status) {
  status = read_strings(group, kLines, -1, "Line Prop. Name", count, size, nullptr);
}
void VQ_GET_XSECT_LINE_DESC_LEN(VqId group, int& count, int& size, VqStatus& status) {
  status = read_strings(group, kLines, -1, "Line Prop. Description", count, size, nullptr);
}
void VQ_GET_XSECT_POINT_NAME_LEN(VqId group, int& count, int& size, VqStatus& status) {
  status = read_strings(group, kPoints, -1, "Point Prop. Name", count, size, nullptr);
}
void VQ_GET_XSECT_POINT_DESC_LEN(VqId group, int& count, int& size, VqStatus& status) {
  status = read_strings(group, kPoints, -1, "Point Prop. Desc", count, size, nullptr);
}
void VQ_GET_XSECT_TOPO_NAME_LEN(VqId group, int& count, int& size, VqStatus& status) {
  status = read_strings(group, kProfiles, -1, "Topo Name", count, size, nullptr);
}
void VQ_GET_XSECT_TOPO_DESC_LEN(VqId group, int& count, int& size, VqStatus& status) {
  status = read_strings(group, kProfiles, -1, "Topo Desc", count, size, nullptr);
}
void VQ_GET_XSECT_LINE_ENUM_NAME_LEN(VqId group, int index, int& count, int& size, VqStatus& status) {
  // A negative status means that the enumeration member itself could not be opened, not that its
  // names are absent.
  status = read_strings(group, kEnum, index, "Line Prop. Name", count, size, nullptr);
}

// ---- Search -----------------------------------------------------------------------------------

// These look for groups typed "XSECS", a type that nothing writes: a cross-section group is
// typed "MESH" (so the mesh search lists it) and its "XSECS" subgroup "XSECSGroup". Files
// written by this library therefore give no hits here; the search is kept as the format
// defines it.
void VQ_GRP_PTHS_SZ_FOR_XSECS(VqId start, int& count, int& max_length, VqStatus& status) {
  status = vqpCountGroupPaths(start, kVqTypeXsecs, count, max_length);
}

void VQ_GET_GROUP_PATHS_FOR_XSECS(VqId start, int count, int max_length, std::vector<std::string>& paths,
                                  VqStatus& status) {
  // Count and maximum length are inputs here; they are the two numbers that the size routine above
  // reports for the same start group.
  status = vqpCollectGroupPaths(start, kVqTypeXsecs, count, max_length, paths);
}

}  // namespace tqr
