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
#include <utility>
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
inline constexpr VqStatus kVqStopped = -4701;        // the process doing the work was stopped from outside (a signal)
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
inline constexpr const char* kVqTypeNodeGroup = "NodeGroup";
inline constexpr const char* kVqTypeElemGroup = "ElemGroup";
inline constexpr const char* kVqTypeGeomPaths = "GEOMETRIC PATHS";
inline constexpr const char* kVqTypeXsecs = "XSECS";  // sought by the cross-section search
inline constexpr const char* kVqTypeCoordinates = "Coordinates";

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
// Copies file `from` into the new file `to` (refused when it exists), cuts each dataset group of
// `keep` (path, steps) to its first steps (0 steps: the group is removed) and reads every dataset
// of the copy whole. On failure `bad` names the object that could not be copied, cut or read
// ("/" for the file itself) and the copy is left for the caller to remove. A copy stopped from
// outside (its process killed or interrupted by a signal: the out-of-memory killer, a user), or
// stopped (SIGSTOP) or hung (no progress for vqRebuildQuietLimit() seconds) and then ended,
// returns kVqStopped with `bad` saying what ended it; the file itself is not in question.
VqStatus vqRebuildFile(const std::string& from, const std::string& to,
                       const std::vector<std::pair<std::string, int>>& keep, std::string& bad);
VqStatus vqGetLibraryVersion(float& version);                   // 2.0, status 1
VqStatus vqGetLibraryVersionFile(VqId file, float& version);    // root "File Version"
VqStatus vqCreateGenericGroup(VqId parent, const std::string& path, VqId& group);
VqStatus vqOpenGroup(VqId parent, const std::string& path, VqId& group);  // no type check
// Removes the link `path` below `parent` (a dataset group and everything under it).
VqStatus vqDeleteGroup(VqId parent, const std::string& path);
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

// ===========================================================================================
// Geometry families: meshes, grids, geometric paths, cross sections and the coordinates group.
// No operation layer stands behind these routines: each is written in the call layer's form
// (see voqa_calls.h) and does its work itself. Arguments as the model passes them, the status
// always last (an identifier for creators and openers, >= 0 success, < 0 a failure code);
// text inputs are used without their trailing blanks; counts and indices are ints.
// ===========================================================================================

// ---- Meshes -------------------------------------------------------------------------------
// A "MESH" group with "Nodes" ("NumNodes", "NodeLocs" [n][3] doubles) and "Elements"
// ("NumElems", "Types" [n] or [1], "Nodeids" [n][m]). Writers check the stored count first
// (-4501 elements, -4502 nodes). Compression of the created arrays: below 0 none; 0 chunked with
// a level-0 deflate; 1..9 deflated in chunks when there are at least 50 rows, else contiguous.
// Chunks are n/100 rows, at least 10, at most 1000, never more than n. Readers need a "MESH"
// group (-4503) and arrays of exactly the shape asked for (-4505).
void VQ_CREATE_GROUP_FOR_MESH(VqId parent, const std::string& path, VqId& mesh, VqStatus& status);
void VQ_SET_NUMBER_OF_ELEMENTS(VqId mesh, int count, VqStatus& status);
void VQ_SET_ALL_ELEMS_SAME_TYPE(VqId mesh, int type, VqStatus& status);
void VQ_WRITE_ELEM_TYPES(VqId mesh, int n, const std::int32_t* types, int compression, VqStatus& status);
// ids: m node numbers per element, the node index running fastest. "NumElems" 0 writes nothing.
void VQ_WRITE_ELEM_NODE_IDS(VqId mesh, int n, int m, const std::int32_t* ids, int compression,
                            VqStatus& status);
void VQ_SET_NUMBER_OF_NODES(VqId mesh, int count, VqStatus& status);
// The x writer creates "NodeLocs"; the y and z writers fill their columns of it.
void VQ_WRITE_X_NODE_LOCATIONS(VqId mesh, int n, const double* x, int compression, VqStatus& status);
void VQ_WRITE_Y_NODE_LOCATIONS(VqId mesh, int n, const double* y, VqStatus& status);
void VQ_WRITE_Z_NODE_LOCATIONS(VqId mesh, int n, const double* z, VqStatus& status);
void VQ_GET_NUMBER_OF_ELEMENTS(VqId mesh, int& count, VqStatus& status);
void VQ_ARE_ALL_ELEMS_SAME_TYPE(VqId mesh, bool& same, VqStatus& status);
void VQ_READ_ELEM_TYPES_SINGLE_VALUE(VqId mesh, int& type, VqStatus& status);
// A one-element "Types" is repeated into all n entries; otherwise it must hold n.
void VQ_READ_ELEM_TYPES(VqId mesh, int n, std::int32_t* types, VqStatus& status);
void VQ_GET_MAX_NODES_IN_ELEM(VqId mesh, int& m, VqStatus& status);
void VQ_READ_ELEM_NODE_IDS(VqId mesh, int n, int m, std::int32_t* ids, VqStatus& status);
void VQ_GET_NUMBER_OF_NODES(VqId mesh, int& count, VqStatus& status);
void VQ_READ_X_NODE_LOCATIONS(VqId mesh, int n, double* x, VqStatus& status);
void VQ_READ_Y_NODE_LOCATIONS(VqId mesh, int n, double* y, VqStatus& status);
void VQ_READ_Z_NODE_LOCATIONS(VqId mesh, int n, double* z, VqStatus& status);
// Property groups "PROPERTIES", "Nodes/PROPERTIES", "Elements/PROPERTIES": opened, or created
// when missing (both names of a pair do the same); the status is the group's identifier.
void VQ_CREATE_MESH_PROPERTY_GROUP(VqId mesh, VqId& prop_group, VqStatus& status);
void VQ_GET_MESH_PROPERTY_GROUP(VqId mesh, VqId& prop_group, VqStatus& status);
void VQ_CREATE_MESH_NODE_PROP_GRP(VqId mesh, VqId& prop_group, VqStatus& status);
void VQ_GET_MESH_NODE_PROPERTY_GROUP(VqId mesh, VqId& prop_group, VqStatus& status);
void VQ_CREATE_MESH_ELEM_PROP_GRP(VqId mesh, VqId& prop_group, VqStatus& status);
void VQ_GET_MESH_ELEM_PROP_GRP(VqId mesh, VqId& prop_group, VqStatus& status);
// Searches as the dataset searches (count first, then paths); status 1, -9901 for short slots.
void VQ_GRP_PTHS_SZ_FOR_MESHES(VqId start, int& count, int& max_length, VqStatus& status);
void VQ_GET_GROUP_PATHS_FOR_MESHES(VqId start, int count, int max_length, std::vector<std::string>& paths,
                                   VqStatus& status);

// ---- Grids --------------------------------------------------------------------------------
// A "GRID" group holding its settings as attributes and "CoordsI/J/K", "Extrudevals" as 1-D
// double datasets. Ranges: grid type, extrusion type 0..3 and orientation 0..1 (-4601), number
// of dimensions 2..3 (-4602). Integer attributes are overwritten; "Origin", "Bearing", "Dip"
// and "Roll" are created once (a second write fails and keeps the first).
void VQ_CREATE_GROUP_FOR_GRID(VqId parent, const std::string& path, VqId& grid, VqStatus& status);
void VQ_SET_GRID_TYPE(VqId grid, int value, VqStatus& status);
void VQ_SET_NUMBER_OF_DIMENSIONS(VqId grid, int value, VqStatus& status);
void VQ_SET_EXTRUSION_TYPE(VqId grid, int value, VqStatus& status);
void VQ_SET_ORIENTATION(VqId grid, int value, VqStatus& status);
void VQ_SET_COMPUTATIONAL_ORIGIN(VqId grid, int value, VqStatus& status);
void VQ_SET_U_DIRECTION(VqId grid, int value, VqStatus& status);
void VQ_SET_NUMBER_CELLS_IN_I(VqId grid, int value, VqStatus& status);
void VQ_SET_NUMBER_CELLS_IN_J(VqId grid, int value, VqStatus& status);
void VQ_SET_NUMBER_CELLS_IN_K(VqId grid, int value, VqStatus& status);
void VQ_SET_ORIGIN(VqId grid, double x, double y, double z, VqStatus& status);
void VQ_SET_BEARING(VqId grid, double value, VqStatus& status);
void VQ_SET_DIP(VqId grid, double value, VqStatus& status);
void VQ_SET_ROLL(VqId grid, double value, VqStatus& status);
void VQ_SET_GRID_COORDS_I(VqId grid, int n, const double* values, VqStatus& status);
void VQ_SET_GRID_COORDS_J(VqId grid, int n, const double* values, VqStatus& status);
// Needs "Numdimensions" 3 (-4602; its read failure when missing).
void VQ_SET_GRID_COORDS_K(VqId grid, int n, const double* values, VqStatus& status);
// n values for "Extrudetype" 0: layers; 2: (NumI+1)(NumJ+1) layers; 3: NumI NumJ layers
// (-4604 otherwise); other types -4603.
void VQ_WRITE_EXTRUDE_LAYER_DATA(VqId grid, int layers, int n, const double* values, VqStatus& status);
void VQ_GET_GRID_TYPE(VqId grid, int& value, VqStatus& status);
void VQ_GET_NUMBER_OF_DIMENSIONS(VqId grid, int& value, VqStatus& status);
void VQ_GET_EXTRUSION_TYPE(VqId grid, int& value, VqStatus& status);
void VQ_GET_ORIENTATION(VqId grid, int& value, VqStatus& status);
void VQ_GET_COMPUTATIONAL_ORIGIN(VqId grid, int& value, VqStatus& status);
void VQ_GET_U_DIRECTION(VqId grid, int& value, VqStatus& status);
void VQ_GET_NUMBER_CELLS_IN_I(VqId grid, int& value, VqStatus& status);
void VQ_GET_NUMBER_CELLS_IN_J(VqId grid, int& value, VqStatus& status);
void VQ_GET_NUMBER_CELLS_IN_K(VqId grid, int& value, VqStatus& status);
void VQ_GET_EXTRUDE_NUM_LAYERS(VqId grid, int& value, VqStatus& status);
void VQ_GET_BEARING(VqId grid, double& value, VqStatus& status);
void VQ_GET_DIP(VqId grid, double& value, VqStatus& status);
void VQ_GET_ROLL(VqId grid, double& value, VqStatus& status);
void VQ_GET_ORIGIN(VqId grid, double& x, double& y, double& z, VqStatus& status);
void VQ_ORIGIN_DEFINED(VqId grid, bool& defined, VqStatus& status);
void VQ_BEARING_DEFINED(VqId grid, bool& defined, VqStatus& status);
void VQ_DIP_DEFINED(VqId grid, bool& defined, VqStatus& status);
void VQ_ROLL_DEFINED(VqId grid, bool& defined, VqStatus& status);
void VQ_COMPUTATIONAL_ORIGIN_DEFINED(VqId grid, bool& defined, VqStatus& status);
void VQ_GET_U_DIRECTION_DEFINED(VqId grid, bool& defined, VqStatus& status);
// The dataset must hold exactly n values (-4304 otherwise, also when missing).
void VQ_GET_GRID_COORDS_I(VqId grid, int n, double* values, VqStatus& status);
void VQ_GET_GRID_COORDS_J(VqId grid, int n, double* values, VqStatus& status);
void VQ_GET_GRID_COORDS_K(VqId grid, int n, double* values, VqStatus& status);
void VQ_GET_EXTRUDE_VALUES(VqId grid, int n, double* values, VqStatus& status);
// Property groups "PROPERTIES", "GridCellProps", "GridNodeProps" (opened or created).
void VQ_CREATE_GRID_PROPERTY_GROUP(VqId grid, VqId& prop_group, VqStatus& status);
void VQ_GET_GRID_PROPERTY_GROUP(VqId grid, VqId& prop_group, VqStatus& status);
void VQ_CREATE_GRID_CELL_PROP_GRP(VqId grid, VqId& prop_group, VqStatus& status);
void VQ_GET_GRID_CELL_PROPERTY_GROUP(VqId grid, VqId& prop_group, VqStatus& status);
void VQ_CREATE_GRID_NODE_PROP_GRP(VqId grid, VqId& prop_group, VqStatus& status);
void VQ_GET_GRID_NODE_PROPERTY_GROUP(VqId grid, VqId& prop_group, VqStatus& status);
void VQ_GRP_PTHS_SZ_FOR_GRIDS(VqId start, int& count, int& max_length, VqStatus& status);
void VQ_GET_GROUP_PATHS_FOR_GRIDS(VqId start, int count, int max_length, std::vector<std::string>& paths,
                                  VqStatus& status);

// ---- Geometric paths ----------------------------------------------------------------------
// A "GEOMETRIC PATHS" group: "Guid", "Times" [steps], "Locations" [steps][paths][3] growing one
// step per write (fill: the null value), running "GeompathMins"/"GeompathMaxs". Steps and paths
// are 1-based. Failures that record a message in the library's list give -1.
void VQ_CREATE_GEOMETRIC_PATH_GROUP(VqId parent, const std::string& path, const std::string& guid,
                                    int compression, VqId& group, double null_value, VqStatus& status);
// n paths of d coordinates (coordinate index fastest). Only d = 3 is accepted (-1 otherwise);
// n may grow from step to step but never shrink (-1).
void VQ_WRITE_PARTICLE_TIMESTEP(VqId group, int d, double time, int n, const double* locations,
                                VqStatus& status);
void VQ_GET_PATH_NULL_VAL(VqId group, double& null_value, VqStatus& status);
void VQ_GET_NUMBER_OF_PATHS(VqId group, int& count, VqStatus& status);
void VQ_GET_NUMBER_OF_TIMES(VqId group, int& count, VqStatus& status);
void VQ_GET_PATH_DIMENSIONALITY(VqId group, int& count, VqStatus& status);
void VQ_GET_PATH_TIMES_ARRAY(VqId group, int n, double* times, VqStatus& status);
// Positions in stored order (step, then path, then coordinate); -4301 outside the stored extent.
void VQ_READ_PATH_LOCATIONS_AT_TIME(VqId group, int step, int first_path, int m, double* locations,
                                    VqStatus& status);
void VQ_READ_PATH_LOCS_FOR_PART(VqId group, int path, int first_step, int k, double* locations,
                                VqStatus& status);
// The listed paths come back in ascending path number; a path listed twice is read once.
void VQ_READ_PATH_LOCS_FOR_PARTS(VqId group, int m, const std::int32_t* paths, int first_step, int k,
                                 double* locations, VqStatus& status);
void VQ_GRP_PTHS_SZ_FOR_GEOM_PTHS(VqId start, int& count, int& max_length, VqStatus& status);
void VQ_GRP_PTHS_FOR_GEOM_PTHS(VqId start, int count, int max_length, std::vector<std::string>& paths,
                               VqStatus& status);

// ---- Cross sections -----------------------------------------------------------------------
// A group typed "MESH" with "XSECS", "CrossSectionGeometry", "LineProperties",
// "PointProperties" and "Profiles"; per-section groups "<stem><index>" (index from 0) and the
// enumeration groups "LineProperties/Material Enums<index>". Every array is a property dataset
// written once (a second write fails). Readers of a missing array succeed and change nothing;
// array and string readers return the stored count and values (element size: stored string
// size, NUL included). String writers store each string in width + 1 bytes.
void VQ_CREATE_GROUP_FOR_XSEC(VqId parent, const std::string& path, VqId& group, VqStatus& status);
void VQ_SET_NUM_OF_XSECTS(VqId group, int n, int compression, VqStatus& status);
void VQ_SET_XSECT_LINE_ENUM_GROUP(VqId group, int m, int compression, VqStatus& status);
void VQ_SET_XSECT_LINE_ENUM(VqId group, int index, int count, int compression, VqStatus& status);
void VQ_SET_CS_ID(VqId group, int n, const std::int32_t* values, int compression, VqStatus& status);
void VQ_SET_STATION(VqId group, int n, const double* values, int compression, VqStatus& status);
void VQ_SET_TYPE(VqId group, int n, const std::int32_t* values, int compression, VqStatus& status);
void VQ_SET_PTYPE(VqId group, int n, const std::int32_t* values, int compression, VqStatus& status);
void VQ_SET_P_CS_DB_LINK(VqId group, int n, const std::int32_t* values, int compression, VqStatus& status);
void VQ_SET_XSECT_LINE_ID(VqId group, int n, const std::int32_t* values, int compression, VqStatus& status);
void VQ_SET_XSECT_LINE_CATEGORY(VqId group, int n, const std::int32_t* values, int compression,
                                VqStatus& status);
void VQ_SET_XSECT_LINE_DEFAULT(VqId group, int n, const double* values, int compression, VqStatus& status);
void VQ_SET_XSECT_LINE_EXCLUSIVE(VqId group, int n, const std::int32_t* values, int compression,
                                 VqStatus& status);
void VQ_SET_XSECT_POINT_ID(VqId group, int n, const std::int32_t* values, int compression, VqStatus& status);
void VQ_SET_XSECT_POINT_EXCLUSIVE(VqId group, int n, const std::int32_t* values, int compression,
                                  VqStatus& status);
void VQ_SET_XSECT_GEOM_X(VqId group, int index, int n, const double* values, int compression, VqStatus& status);
void VQ_SET_XSECT_GEOM_Y(VqId group, int index, int n, const double* values, int compression, VqStatus& status);
void VQ_SET_XSECT_GEOM_D(VqId group, int index, int n, const double* values, int compression, VqStatus& status);
void VQ_SET_XSECT_GEOM_Z(VqId group, int index, int n, const double* values, int compression, VqStatus& status);
void VQ_SET_XSECT_LINE_FROM(VqId group, int index, int n, const double* values, int compression,
                            VqStatus& status);
void VQ_SET_XSECT_LINE_TO(VqId group, int index, int n, const double* values, int compression, VqStatus& status);
void VQ_SET_XSECT_LINE_TYPE(VqId group, int index, int n, const std::int32_t* values, int compression,
                            VqStatus& status);
void VQ_SET_XSECT_LINE_IVALUE(VqId group, int index, int n, const std::int32_t* values, int compression,
                              VqStatus& status);
void VQ_SET_XSECT_LINE_FVALUE(VqId group, int index, int n, const double* values, int compression,
                              VqStatus& status);
void VQ_SET_XSECT_LINE_ENUM_ID(VqId group, int index, int n, const std::int32_t* values, int compression,
                               VqStatus& status);
void VQ_SET_XSECT_LINE_ENUM_MAT_ID(VqId group, int index, int n, const std::int32_t* values, int compression,
                                   VqStatus& status);
void VQ_SET_XSECT_POINT_MEASURE(VqId group, int index, int n, const double* values, int compression,
                                VqStatus& status);
void VQ_SET_XSECT_POINT_TYPE(VqId group, int index, int n, const std::int32_t* values, int compression,
                             VqStatus& status);
// n strings, each stored in width + 1 bytes; the integer after the width is not used.
void VQ_SET_CS_NAME(VqId group, int n, const std::vector<std::string>& strings, int width, int unused,
                    VqStatus& status);
void VQ_SET_REACH_NAME(VqId group, int n, const std::vector<std::string>& strings, int width, VqStatus& status);
void VQ_SET_TOPO_ID(VqId group, int n, const std::vector<std::string>& strings, int width, int unused,
                    VqStatus& status);
void VQ_SET_NOTE(VqId group, int n, const std::vector<std::string>& strings, int width, int unused,
                 VqStatus& status);
void VQ_SET_XSECT_LINE_NAME(VqId group, int n, const std::vector<std::string>& strings, int width, int unused,
                            VqStatus& status);
void VQ_SET_XSECT_LINE_DESC(VqId group, int n, const std::vector<std::string>& strings, int width, int unused,
                            VqStatus& status);
void VQ_SET_XSECT_POINT_NAME(VqId group, int n, const std::vector<std::string>& strings, int width, int unused,
                             VqStatus& status);
void VQ_SET_XSECT_POINT_DESC(VqId group, int n, const std::vector<std::string>& strings, int width, int unused,
                             VqStatus& status);
void VQ_SET_XSECT_TOPO_NAME(VqId group, int n, const std::vector<std::string>& strings, int width, int unused,
                            VqStatus& status);
void VQ_SET_XSECT_TOPO_DESC(VqId group, int n, const std::vector<std::string>& strings, int width, int unused,
                            VqStatus& status);
void VQ_SET_XSECT_LINE_ENUM_NAME(VqId group, int index, int n, const std::vector<std::string>& strings,
                                 int width, VqStatus& status);
void VQ_GET_NUM_OF_XSECTS(VqId group, int& count, VqStatus& status);
void VQ_GET_XSECT_LINE_ENUM_GROUP(VqId group, int& count, VqStatus& status);
void VQ_GET_XSECT_LINE_ENUM(VqId group, int index, int& count, VqStatus& status);
void VQ_GET_CS_ID(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status);
void VQ_GET_STATION(VqId group, int& count, std::vector<double>& values, VqStatus& status);
void VQ_GET_TYPE(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status);
void VQ_GET_PTYPE(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status);
void VQ_GET_P_CS_DB_LINK(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status);
void VQ_GET_XSECT_LINE_ID(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status);
void VQ_GET_XSECT_LINE_CATEGORY(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status);
void VQ_GET_XSECT_LINE_DEFAULT(VqId group, int& count, std::vector<double>& values, VqStatus& status);
void VQ_GET_XSECT_LINE_EXCLUSIVE(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status);
void VQ_GET_XSECT_POINT_ID(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status);
void VQ_GET_XSECT_POINT_EXCLUSIVE(VqId group, int& count, std::vector<std::int32_t>& values, VqStatus& status);
void VQ_GET_XSECT_GEOM_X(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status);
void VQ_GET_XSECT_GEOM_Y(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status);
void VQ_GET_XSECT_GEOM_D(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status);
void VQ_GET_XSECT_GEOM_Z(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status);
void VQ_GET_XSECT_LINE_FROM(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status);
void VQ_GET_XSECT_LINE_TO(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status);
void VQ_GET_XSECT_LINE_TYPE(VqId group, int index, int& count, std::vector<std::int32_t>& values,
                            VqStatus& status);
void VQ_GET_XSECT_LINE_IVALUE(VqId group, int index, int& count, std::vector<std::int32_t>& values,
                              VqStatus& status);
void VQ_GET_XSECT_LINE_FVALUE(VqId group, int index, int& count, std::vector<double>& values, VqStatus& status);
void VQ_GET_XSECT_LINE_ENUM_ID(VqId group, int index, int& count, std::vector<std::int32_t>& values,
                               VqStatus& status);
void VQ_GET_XSECT_LINE_ENUM_MAT_ID(VqId group, int index, int& count, std::vector<std::int32_t>& values,
                                   VqStatus& status);
void VQ_GET_XSECT_POINT_MEASURE(VqId group, int index, int& count, std::vector<double>& values,
                                VqStatus& status);
void VQ_GET_XSECT_POINT_TYPE(VqId group, int index, int& count, std::vector<std::int32_t>& values,
                             VqStatus& status);
void VQ_GET_CS_NAME(VqId group, int& count, std::vector<std::string>& strings, int& size, VqStatus& status);
void VQ_GET_REACH_NAME(VqId group, int& count, std::vector<std::string>& strings, int& size, VqStatus& status);
void VQ_GET_TOPO_ID(VqId group, int& count, int& size, std::vector<std::string>& strings, VqStatus& status);
void VQ_GET_NOTE(VqId group, int& count, std::vector<std::string>& strings, int& size, VqStatus& status);
void VQ_GET_XSECT_LINE_NAME(VqId group, int& count, std::vector<std::string>& strings, int& size,
                            VqStatus& status);
void VQ_GET_XSECT_LINE_DESC(VqId group, int& count, std::vector<std::string>& strings, int& size,
                            VqStatus& status);
void VQ_GET_XSECT_POINT_NAME(VqId group, int& count, std::vector<std::string>& strings, int& size,
                             VqStatus& status);
void VQ_GET_XSECT_POINT_DESC(VqId group, int& count, std::vector<std::string>& strings, int& size,
                             VqStatus& status);
void VQ_GET_XSECT_TOPO_NAME(VqId group, int& count, std::vector<std::string>& strings, int& size,
                            VqStatus& status);
void VQ_GET_XSECT_TOPO_DESC(VqId group, int& count, std::vector<std::string>& strings, int& size,
                            VqStatus& status);
void VQ_GET_XSECT_LINE_ENUM_NAME(VqId group, int index, int& count, std::vector<std::string>& strings,
                                 int& size, VqStatus& status);
void VQ_GET_CS_NAME_LEN(VqId group, int& count, int& size, VqStatus& status);
void VQ_GET_REACH_NAME_LEN(VqId group, int& count, int& size, VqStatus& status);
void VQ_GET_TOPO_ID_LEN(VqId group, int& count, int& size, VqStatus& status);
void VQ_GET_NOTE_LEN(VqId group, int& count, int& size, VqStatus& status);
void VQ_GET_XSECT_LINE_NAME_LEN(VqId group, int& count, int& size, VqStatus& status);
void VQ_GET_XSECT_LINE_DESC_LEN(VqId group, int& count, int& size, VqStatus& status);
void VQ_GET_XSECT_POINT_NAME_LEN(VqId group, int& count, int& size, VqStatus& status);
void VQ_GET_XSECT_POINT_DESC_LEN(VqId group, int& count, int& size, VqStatus& status);
void VQ_GET_XSECT_TOPO_NAME_LEN(VqId group, int& count, int& size, VqStatus& status);
void VQ_GET_XSECT_TOPO_DESC_LEN(VqId group, int& count, int& size, VqStatus& status);
void VQ_GET_XSECT_LINE_ENUM_NAME_LEN(VqId group, int index, int& count, int& size, VqStatus& status);
// Searches for groups typed "XSECS" (see voqa_xsec.cpp).
void VQ_GRP_PTHS_SZ_FOR_XSECS(VqId start, int& count, int& max_length, VqStatus& status);
void VQ_GET_GROUP_PATHS_FOR_XSECS(VqId start, int count, int max_length, std::vector<std::string>& paths,
                                  VqStatus& status);

// ---- Coordinates group --------------------------------------------------------------------
// "Coordinates" directly under the parent (normally the file root), typed "Coordinates", with
// one-element attributes. Integer setters overwrite; the double setters and VQ_SET_WKT create
// once (a second write fails). Getters: wrong class -4201, not 1-D -4101, not one element
// -4301, missing: the HDF5 failure; the output is left unchanged on failure. "Latitude" and
// "Longitude" hold either the integer codes or the CPP reference doubles.
void VQ_CREATE_COORDINATE_GROUP(VqId parent, VqId& group, VqStatus& status);  // writes "Version" 2; 1
void VQ_OPEN_COORDINATE_GROUP(VqId parent, VqId& group, VqStatus& status);
void VQ_SET_HORIZ_DATUM(VqId group, int value, VqStatus& status);
void VQ_SET_HORIZ_UNITS(VqId group, int value, VqStatus& status);
void VQ_SET_VERT_DATUM(VqId group, int value, VqStatus& status);
void VQ_SET_VERT_UNITS(VqId group, int value, VqStatus& status);
void VQ_SET_LAT(VqId group, int value, VqStatus& status);
void VQ_SET_LON(VqId group, int value, VqStatus& status);
void VQ_SET_UTM_ZONE(VqId group, int value, VqStatus& status);
void VQ_SET_SPC_ZONE(VqId group, int value, VqStatus& status);
void VQ_SET_HPGN_AREA(VqId group, int value, VqStatus& status);
void VQ_SET_ELLIPSE(VqId group, int value, VqStatus& status);
void VQ_SET_CPP_LAT(VqId group, double value, VqStatus& status);
void VQ_SET_CPP_LON(VqId group, double value, VqStatus& status);
void VQ_SET_MAJOR_R(VqId group, double value, VqStatus& status);
void VQ_SET_MINOR_R(VqId group, double value, VqStatus& status);
void VQ_GET_HORIZ_DATUM(VqId group, int& value, VqStatus& status);
void VQ_GET_HORIZ_UNITS(VqId group, int& value, VqStatus& status);
void VQ_GET_VERT_DATUM(VqId group, int& value, VqStatus& status);
void VQ_GET_VERT_UNITS(VqId group, int& value, VqStatus& status);
void VQ_GET_LAT(VqId group, int& value, VqStatus& status);
void VQ_GET_LON(VqId group, int& value, VqStatus& status);
void VQ_GET_UTM_ZONE(VqId group, int& value, VqStatus& status);
void VQ_GET_SPC_ZONE(VqId group, int& value, VqStatus& status);
void VQ_GET_HPGN_AREA(VqId group, int& value, VqStatus& status);
void VQ_GET_ELLIPSE(VqId group, int& value, VqStatus& status);
void VQ_GET_CPP_LAT(VqId group, double& value, VqStatus& status);
void VQ_GET_CPP_LON(VqId group, double& value, VqStatus& status);
void VQ_GET_MAJOR_R(VqId group, double& value, VqStatus& status);
void VQ_GET_MINOR_R(VqId group, double& value, VqStatus& status);
void VQ_SET_WKT(VqId group, const std::string& text, VqStatus& status);
void VQ_GET_WKT_STRING_SIZE(VqId group, int& length, VqStatus& status);  // without the NUL
void VQ_GET_WKT(VqId group, std::string& text, VqStatus& status);
// A group without "Version" reads as version 1 with status 0.
void VQ_GET_COORD_VERSION(VqId group, int& version, VqStatus& status);

}  // namespace tqr
