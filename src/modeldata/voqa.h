// VOQA model-data library: typed groups, properties and scalar/vector dataset groups stored in
// HDF5 files, plus the calendar <-> Julian day conversion used for dataset reference times.
//
// Conventions
// - Every operation returns a signed status: >= 0 is success, < 0 a failure code of the table
//   below or an HDF5 failure passed through (HDF5 gives -1). Callers test only the sign.
//   Creators and openers return the new identifier as the status and also store it in their
//   output argument. The library never prints and never stops the program.
// - Identifiers (files, groups, dataset groups, property groups) are HDF5 identifiers, which are
//   64-bit in HDF5 1.10; VqId and VqStatus are therefore 64-bit. A dataset's handle is always the
//   identifier of its dataset group.
// - The caller closes the groups and files that the library hands back (vqCloseGroup,
//   vqCloseFile, or a VqHandle that owns them). Closing a file closes every object of that file
//   still open (files use the strong close degree).
// - Text results are std::string. Counts, indices and codes are 32-bit ints.
//
// Threads: serial HDF5 is not thread-safe and the library keeps process-wide state (initialised
// flag, message list) without locks. Call it from the main thread only, never from inside an
// OpenMP parallel region.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tqr {

using VqId = std::int64_t;      // HDF5 identifier
using VqStatus = std::int64_t;  // >= 0 success (an identifier for creators), < 0 failure

inline bool vqOk(VqStatus s) { return s >= 0; }

// ---- Status codes -------------------------------------------------------------------------
inline constexpr VqStatus kVqFailure = -1;           // general failure; wrong kind of object; invalid date; HDF5 failure
inline constexpr VqStatus kVqIdCountFailed = -2;     // open identifiers not countable, or count changed while listing
inline constexpr VqStatus kVqIdUnknownKind = -3;     // an open identifier of unknown kind
inline constexpr VqStatus kVqNotHdf5 = -4001;        // not an HDF5 file (or missing)
inline constexpr VqStatus kVqNotVoqa = -4002;        // HDF5 without a readable "File Type" equal to "Voqa"
inline constexpr VqStatus kVqNotSimple = -4101;      // dataspace not simple or not one-dimensional
inline constexpr VqStatus kVqWrongClass = -4201;     // wrong class for the read (integer, float, string)
inline constexpr VqStatus kVqBadCount = -4301;       // count/index/selection outside the stored extent; bad dimension index
inline constexpr VqStatus kVqTooFew = -4302;         // fewer than one value given
inline constexpr VqStatus kVqBadObject = -4304;      // missing, wrong "Grouptype", or wrong class/rank/extents
inline constexpr VqStatus kVqMeshElemCount = -4501;  // mesh element count differs
inline constexpr VqStatus kVqMeshNodeCount = -4502;  // mesh node count differs
inline constexpr VqStatus kVqNotMesh = -4503;        // group is not a mesh
inline constexpr VqStatus kVqMeshData = -4505;       // mesh dataset missing or malformed
inline constexpr VqStatus kVqGridSetting = -4601;    // grid setting out of range
inline constexpr VqStatus kVqGridDims = -4602;       // invalid number of grid dimensions
inline constexpr VqStatus kVqExtrusionType = -4603;  // unsupported extrusion type
inline constexpr VqStatus kVqExtrusionCount = -4604; // extrusion values do not fit the grid
inline constexpr VqStatus kVqBufferTooSmall = -9901; // caller's path buffer too small; "Mins"/"Maxs" unpaired

// ---- Fixed names --------------------------------------------------------------------------
inline constexpr float kVqLibraryVersion = 2.0f;
inline constexpr const char* kVqFileTypeName = "File Type";
inline constexpr const char* kVqFileTypeValue = "Voqa";
inline constexpr const char* kVqFileVersionName = "File Version";
inline constexpr const char* kVqGroupTypeAttr = "Grouptype";
inline constexpr const char* kVqTypeGeneric = "Generic";
inline constexpr const char* kVqTypeProperties = "PROPERTIES";
inline constexpr const char* kVqTypeScalar = "DATASET SCALAR";
inline constexpr const char* kVqTypeVector = "DATASET VECTOR";
inline constexpr const char* kVqTypeMultiDatasets = "MULTI DATASETS";
inline constexpr const char* kVqTypeMesh = "MESH";
inline constexpr const char* kVqTypeGrid = "GRID";

// HDF5 selector for "all open files" (vqGetNumOpenIdentifiers).
inline constexpr VqId kVqAllOpenFiles = 0x1F;

// Owns one HDF5 identifier and closes it with the close call of its kind when it goes out of
// scope (nothing happens when the identifier is no longer valid, e.g. after its file was
// closed). Move-only.
class VqHandle {
 public:
  VqHandle() = default;
  explicit VqHandle(VqId id) noexcept : id_(id) {}
  ~VqHandle() { reset(); }
  VqHandle(const VqHandle&) = delete;
  VqHandle& operator=(const VqHandle&) = delete;
  VqHandle(VqHandle&& o) noexcept : id_(o.release()) {}
  VqHandle& operator=(VqHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  VqId get() const { return id_; }
  bool valid() const { return id_ >= 0; }
  explicit operator bool() const { return valid(); }
  VqId release() noexcept {
    VqId id = id_;
    id_ = -1;
    return id;
  }
  void reset(VqId id = -1) noexcept;  // closes the held identifier, then holds id

 private:
  VqId id_ = -1;
};

// One entry of the list of a file's open objects.
struct VqOpenIdentifier {
  VqId id = -1;
  int kind = 0;      // 1 file, 2 group, 3 datatype, 4 dataspace, 5 dataset, 6 attribute
  std::string name;  // HDF5 path of the object (at most 511 characters)
};

// ---- Library, files and groups ------------------------------------------------------------
VqStatus vqInitialize();  // 0
VqStatus vqClose();       // shuts HDF5 down (every open identifier is released); 0
VqStatus vqCreateFile(const std::string& name, bool overwrite, VqId& file);
VqStatus vqOpenFile(const std::string& name, bool read_only, VqId& file);  // -4001, -4002
VqStatus vqCloseFile(VqId file);
VqStatus vqGetLibraryVersion(float& version);                   // 2.0, status 1
VqStatus vqGetLibraryVersionFile(VqId file, float& version);    // root "File Version"
VqStatus vqCreateGenericGroup(VqId parent, const std::string& path, VqId& group);
VqStatus vqOpenGroup(VqId parent, const std::string& path, VqId& group);  // no type check
VqStatus vqCloseGroup(VqId group);
// Length of the group's HDF5 path with its leading "/"; the status is that size.
VqStatus vqGetGroupAbsolutePathSize(VqId group, int& size);
// The group's path without the leading "/", cut to size - 1 characters; -1 when size < 2.
VqStatus vqGetGroupAbsolutePath(VqId group, int size, std::string& path);

// Dataset-group searches from a file (absolute paths without the leading "/") or a group
// (paths relative to it). Run the info form first; the paths form fails with -9901 when a path
// is longer than max_length - 1 or more than count groups exist. paths gets count entries.
VqStatus vqGetScalarDatasetsInfo(VqId start, int& count, int& max_length);
VqStatus vqGetScalarDatasetPaths(VqId start, int count, int max_length,
                                 std::vector<std::string>& paths);
VqStatus vqGetVectorDatasetsInfo(VqId start, int& count, int& max_length);
VqStatus vqGetVectorDatasetPaths(VqId start, int count, int max_length,
                                 std::vector<std::string>& paths);

// Open objects of a file (or of kVqAllOpenFiles); the status is the count.
VqStatus vqGetNumOpenIdentifiers(VqId file, int& count);
// Closes every open object of the file, the file included, and clears the message list; 1.
VqStatus vqiCloseOpenIdentifiers(VqId file);

// ---- Properties and attributes ------------------------------------------------------------
// Compression: -1 none, 1..9 deflate level. Numeric properties of fewer than 50 values are
// stored contiguous and uncompressed; larger ones chunked (10..1000 values) and deflated.
VqStatus vqCreatePropertyGroup(VqId group, VqId& prop_group);
VqStatus vqOpenPropertyGroup(VqId group, VqId& prop_group);
VqStatus vqWritePropertyInt(VqId prop_group, const std::string& name, int n, const std::int32_t* values,
                            int compression);
VqStatus vqWritePropertyUint(VqId prop_group, const std::string& name, int n, const std::uint32_t* values,
                             int compression);
VqStatus vqWritePropertyFloat(VqId prop_group, const std::string& name, int n, const float* values,
                              int compression);
VqStatus vqWritePropertyDouble(VqId prop_group, const std::string& name, int n, const double* values,
                               int compression);
VqStatus vqWritePropertyString(VqId prop_group, const std::string& name, const std::string& value);
VqStatus vqDoesPropWNameExist(VqId prop_group, const std::string& name, bool& exists);
VqStatus vqGetPropertyNumber(VqId group, const std::string& name, int& n);
VqStatus vqGetPropertyStringLength(VqId group, const std::string& name, int& number, int& length);
// 1 signed integer, 5 unsigned integer, 2 float of 4 bytes, 3 float of 8 bytes, 4 string, 11 other.
VqStatus vqGetPropertyType(VqId group, const std::string& name, int& type);
VqStatus vqReadPropertyInt(VqId group, const std::string& name, int n, std::int32_t* values);
VqStatus vqReadPropertyFloat(VqId group, const std::string& name, int n, float* values);
VqStatus vqReadPropertyDouble(VqId group, const std::string& name, int n, double* values);
// number strings whose stored size (NUL included) must not exceed max_length.
VqStatus vqReadPropertyString(VqId group, const std::string& name, int number, int max_length,
                              std::vector<std::string>& values);
VqStatus vqSetAttributeString(VqId group, const std::string& name, const std::string& value);

// ---- Scalar and vector dataset groups -----------------------------------------------------
// Creation replaces any group already at path. No data is written until the first time step.
VqStatus vqCreateScalarDataset(VqId parent, const std::string& path, const std::string& units,
                               const std::string& time_units, int compression, VqId& dataset);
VqStatus vqCreateVectorDataset(VqId parent, const std::string& path, const std::string& units,
                               const std::string& time_units, int compression, VqId& dataset);
// Scalar dataset whose value dimension can grow later (vqExtendScalarDataset); status 1.
VqStatus vqCreateScalarDsetExtndbl(VqId parent, const std::string& path, const std::string& units,
                                   const std::string& time_units, float fill_value, int compression,
                                   VqId& dataset);
VqStatus vqExtendScalarDataset(VqId dataset, int n);
// Reference time as a Julian day; fails when "Reftime" exists already.
VqStatus vqDatasetReftime(VqId dataset, double reftime);
VqStatus vqWriteReftime(VqId dataset, double reftime);
VqStatus vqReadReftime(VqId dataset, double& reftime);
VqStatus vqGetDatasetReftime(VqId dataset, double& reftime);
VqStatus vqUseReftime(VqId dataset, bool& present);
VqStatus vqScalarDataLocation(VqId dataset, int location);
VqStatus vqVector2DDataLocs(VqId dataset, int location_i, int location_j);
VqStatus vqVector3DDataLocs(VqId dataset, int location_i, int location_j, int location_k);
VqStatus vqGetScalarDataLoc(VqId dataset, int& location);
VqStatus vqGetVector2DDataLocs(VqId dataset, int& location_i, int& location_j);
VqStatus vqGetVector3DDataLocs(VqId dataset, int& location_i, int& location_j, int& location_k);
VqStatus vqVectorsInLocalCoords(VqId dataset);
VqStatus vqAreVectorsInLocalCoords(VqId dataset, bool& local);
// Opens the member group named "DATASET SCALAR" / "DATASET VECTOR" of group; its identifier.
VqStatus vqScalarDatasetGroupId(VqId group);
VqStatus vqVectorDatasetGroupId(VqId group);

// Queries; each needs a dataset group of the right type (else -4304).
VqStatus vqGetDatasetNumTimes(VqId dataset, int& nt);  // "NumTimes" rule applied; 1
VqStatus vqGetDatasetNumVals(VqId dataset, int& n);
VqStatus vqGetDatasetNumActive(VqId dataset, int& m);
VqStatus vqGetDatasetNumComponents(VqId dataset, int& ncomp);  // vector datasets only
// Units longer than 100 characters (time units: 25) give -4304; a caller copying into a
// fixed buffer must leave room for its own terminator.
VqStatus vqGetDatasetUnits(VqId dataset, std::string& units);
VqStatus vqGetDatasetTimeUnits(VqId dataset, std::string& time_units);
// Marks only the first nt steps valid; -1 when nt exceeds the steps stored.
VqStatus vqSetDatasetNumTimes(VqId dataset, int nt);

// ---- Time steps ---------------------------------------------------------------------------
// Steps, value indices and component indices are 1-based. Values are 32-bit floats; vectors
// hold ncomp adjacent components per location (step-major). A step refused for its shape
// (other n or ncomp than stored, "Mins" without "Maxs") leaves the dataset group unchanged.
//
// "NumTimes" rule: with "NumTimes" = N > 0 readers see at most N steps; each new step raises N
// by one and is written at row min(stored, N - 1) (N counted with the new step), so rows beyond N
// are reused.

// Minimum and maximum by the null-value rule ("PROPERTIES/nullvalue"), then a new step holding
// the values; -4302 when n < 1.
VqStatus vqWriteScalarTimestep(VqId dataset, double time, int n, const float* values);
VqStatus vqWriteScalarTsMinMax(VqId dataset, double time, int n, const float* values, float min, float max);
// Appends the time, one row of "Values" (not written), the minimum and the maximum; step = the
// new step's number.
VqStatus vqInitializeScalarTimestep(VqId dataset, double time, int n, float min, float max, int& step);
// Writes values into row step at columns first .. first + n - 1.
VqStatus vqWriteScalarTimestepPortion(VqId dataset, int step, int n, int first, const float* values);
VqStatus vqSetDatasetTimestepMinMax(VqId dataset, int step, float min, float max);
// Writes values at the 1-based locations of row step, then recomputes that step's min and max.
VqStatus vqChangeScalarValuesTimestepFloat(VqId dataset, int step, int n, const std::int32_t* indices,
                                           const float* values);
VqStatus vqWriteVectorTimestep(VqId dataset, double time, int n, int ncomp, const float* values);
VqStatus vqWriteVectorTsMinMax(VqId dataset, double time, int n, int ncomp, const float* values, float min,
                               float max);
VqStatus vqInitializeVectorTimestep(VqId dataset, double time, int n, int ncomp, float min, float max,
                                    int& step);
VqStatus vqWriteVectorTimestepPortion(VqId dataset, int step, int n, int ncomp, int first_value,
                                      int first_component, const float* values);
// Activity flags (0 inactive, non-zero active) stored as bytes; they add no time step.
VqStatus vqWriteActivityTimestep(VqId dataset, int m, const std::uint8_t* flags);
VqStatus vqInitializeActivityTimestep(VqId dataset, int m, int& step);
VqStatus vqWriteActivityTimestepPortion(VqId dataset, int step, int m, int first, const std::uint8_t* flags);

// Whole "Times", "Mins", "Maxs": nt must equal the number of steps, else -4304.
VqStatus vqGetDatasetTimes(VqId dataset, int nt, double* times);
VqStatus vqGetDatasetMins(VqId dataset, int nt, float* mins);
VqStatus vqGetDatasetMaxs(VqId dataset, int nt, float* maxs);
// Values 1..n of a step (-4301 beyond the stored steps). With "Indices" each stored value goes to
// its listed location; locations without an entry keep what the buffer held.
VqStatus vqReadScalarValuesTimestep(VqId dataset, int step, int n, float* values);
VqStatus vqReadVectorValuesTimestep(VqId dataset, int step, int n, int ncomp, float* values);
// One location over nsteps steps from first_step.
VqStatus vqReadScalarValuesAtIndex(VqId dataset, int index, int first_step, int nsteps, float* values);
VqStatus vqReadVectorValuesAtIndex(VqId dataset, int index, int first_step, int nsteps, int ncomp,
                                   float* values);
// count locations over nsteps steps, step-major (values[step][k]).
VqStatus vqReadScalarValuesAtIndicesFloat(VqId dataset, int count, const std::int32_t* indices, int first_step,
                                          int nsteps, float* values);
// Activity flags of a step, or of one element over steps, as 0 or 1.
VqStatus vqReadActivityTimestep(VqId dataset, int step, int m, std::int32_t* flags);
VqStatus vqReadActiveValsAtIndex(VqId dataset, int index, int first_step, int nsteps, std::int32_t* flags);

// ---- Multi-dataset groups -----------------------------------------------------------------
// A "MULTI DATASETS" group holds the datasets of one mesh or grid, named by its GUID ("Guid").
VqStatus vqCreateMultiDatasetsGroup(VqId parent, const std::string& path, const std::string& guid,
                                    VqId& group);
// The "Datasets" member of a mesh or grid group, created (with the owner's GUID) when missing;
// -1 for any other group.
VqStatus vqOpenMultiDatasetsGroup(VqId group, VqId& multi);
VqStatus vqGetDatasetsSdoGuid(VqId multi, std::string& guid);
VqStatus vqGetGrpPthsSzMltDsets(VqId start, int& count, int& max_length);
VqStatus vqGetAllGrpPathsMltDsets(VqId start, int count, int max_length, std::vector<std::string>& paths);
// Opens or creates file, multi-dataset group and (optional) group for writing datasets.
// mode 1: always a new file; 2: reuse the file and empty the target group; other: reuse and keep.
// A multi-dataset group of another GUID gives -1 and leaves the file unchanged and closed.
// Status 1 with file and group open (the caller closes them).
VqStatus vqSetupToWriteDatasets(const std::string& filename, const std::string& multi_path,
                                const std::string& group_path, const std::string& guid, int mode,
                                VqId& file, VqId& group);

// ---- Calendar -----------------------------------------------------------------------------
// era 1 = AD, 0 = BC; there is no year 0. Julian calendar up to 4 October 1582, Gregorian from
// 15 October 1582. Returns 1, or -1 for year 0 or a date of 5..14 October 1582 AD.
VqStatus vqCalendarToJulian(int era, int year, int month, int day, int hour, int minute, int second,
                            double& julian);
// The date and time (to the nearest second) of a Julian day; status 1.
VqStatus vqJulianToCalendar(int& era, int& year, int& month, int& day, int& hour, int& minute,
                            int& second, double julian);

}  // namespace tqr
