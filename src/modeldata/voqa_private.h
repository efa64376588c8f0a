// Internal helpers of the VOQA library: error-stack handling, the message list, typed groups,
// the group walk, attribute readers/writers, the dataset layout record and the dataset writers.
// Only the library's own sources (and its tests) include this header; it brings in HDF5.
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "modeldata/voqa.h"

namespace tqr {

static_assert(sizeof(hid_t) == sizeof(VqId), "VqId must hold an HDF5 identifier");

// A call-layer text argument without its trailing blanks (blanks only give the empty text).
std::string vqpText(const std::string& s);

// ---- Library state and messages -----------------------------------------------------------
// Initialises on first use (the file creators and openers call it).
VqStatus vqpEnsureInitialized();
// Appends one message (cut to 255 characters); dropped once 256 entries are in use.
void vqpRecordMessage(const std::string& text);
void vqpFreeMessages();
const std::vector<std::string>& vqpMessages();
inline constexpr std::size_t kVqMaxMessages = 256;
inline constexpr std::size_t kVqMessageBytes = 256;
// Installs the recorder (HDF5 error stack -> message list) as HDF5's automatic error handler.
void vqpInstallErrorRecorder();

// Silences HDF5's automatic error reporting for its lifetime and restores the saved handler.
class VqErrorSilencer {
 public:
  VqErrorSilencer();
  ~VqErrorSilencer();
  VqErrorSilencer(const VqErrorSilencer&) = delete;
  VqErrorSilencer& operator=(const VqErrorSilencer&) = delete;

 private:
  H5E_auto2_t func_ = nullptr;
  void* data_ = nullptr;
  bool saved_ = false;
};

// ---- Typed groups and the group walk ------------------------------------------------------
VqStatus vqpMakeTypedGroup(hid_t parent, const std::string& path, const std::string& type);
bool vqpHasGroupType(hid_t group, const std::string& type);

struct VqGroupWalk {
  std::string type;                   // "Grouptype" sought
  bool collect = false;               // false: count mode; true: collect mode
  int count = 0;                      // count mode: found; collect mode: slots available
  int max_length = 0;                 // longest path + 1 (count) / slot size (collect)
  std::vector<std::string>* paths = nullptr;  // collect mode output, count slots
  int collected = 0;
  // Groups entered so far (file number, object address): a group linked back into itself (or
  // reached twice) is walked once, so the walk ends.
  std::set<std::pair<unsigned long, haddr_t>> visited;
};
VqStatus vqpRecurseCountGroups(hid_t start, VqGroupWalk& ctx);
// True for a stored type that is an IEEE float of 4 or 8 bytes (either byte order). Any other
// float layout (a damaged type message among them) is refused before HDF5 converts it.
bool vqpIsIeeeFloat(hid_t type);
// Number of the groups of `type` below start and their longest path length plus one; status 1.
VqStatus vqpCountGroupPaths(hid_t start, const char* type, int& count, int& max_length);
// Paths of the groups of `type` below start (relative to it), up to count of them.
VqStatus vqpCollectGroupPaths(hid_t start, const char* type, int count, int max_length,
                              std::vector<std::string>& paths);
// The object's HDF5 path ("" when it cannot be read).
std::string vqpObjectPath(hid_t id);

VqStatus vqpGetOpenIdentifiers(hid_t file, int count, std::vector<VqOpenIdentifier>& records);

// ---- Attributes -----------------------------------------------------------------------------
VqStatus vqpReadAttributeString(hid_t object, const std::string& name, int n, std::vector<std::string>& out);
VqStatus vqpReadAttributeString(hid_t object, const std::string& name, std::string& out);  // n = 1
VqStatus vqpReadAttributeInt(hid_t object, const std::string& name, int n, int* values);
VqStatus vqpReadAttributeFloat(hid_t object, const std::string& name, int n, float* values);
VqStatus vqpReadAttributeDouble(hid_t object, const std::string& name, int n, double* values);
VqStatus vqpAttributeExists(hid_t object, const std::string& name, bool& exists);
VqStatus vqpWriteAttributeString(hid_t object, const std::string& name, const std::string& value);
VqStatus vqpWriteAttributeInt(hid_t object, const std::string& name, int n, const int* values);
VqStatus vqpWriteAttributeFloat(hid_t object, const std::string& name, int n, const float* values);
VqStatus vqpWriteAttributeDouble(hid_t object, const std::string& name, int n, const double* values);
// One-element forms; the readers leave value unchanged when the read fails.
VqStatus vqpWriteAttributeInt1(hid_t object, const std::string& name, int value);
VqStatus vqpWriteAttributeDouble1(hid_t object, const std::string& name, double value);
VqStatus vqpReadAttributeInt1(hid_t object, const std::string& name, int& value);
VqStatus vqpReadAttributeDouble1(hid_t object, const std::string& name, double& value);

// ---- Dataset layout and writers ----------------------------------------------------------
inline constexpr std::uint64_t kVqUnlimited = static_cast<std::uint64_t>(-1);

struct VqDatasetLayout {
  int rank = 0;
  std::vector<std::uint64_t> current;  // -1 (kVqUnlimited) = unset
  std::vector<std::uint64_t> maximum;  // -1 = unlimited
  bool chunked = false;
  std::vector<std::uint64_t> chunk;    // empty unless chunked
  int compression = -1;                // -1 none, 0..9 deflate level
  int flags = 0;                       // kVqSzipFlag | kVqShuffleFlag (never set by the library)
  bool fill = false;
  hid_t fill_type = -1;                // memory type of the fill value
  std::vector<unsigned char> fill_value;
};
inline constexpr int kVqSzipFlag = 1;
inline constexpr int kVqShuffleFlag = 2;

void vqpLayoutInit(VqDatasetLayout& layout, int rank, bool chunked, int compression);
void vqpLayoutReset(VqDatasetLayout& layout, int rank, bool chunked, int compression);
VqStatus vqpLayoutSetDim(VqDatasetLayout& layout, int index, std::uint64_t current,
                         std::uint64_t maximum, std::uint64_t chunk);
void vqpLayoutSetFill(VqDatasetLayout& layout, hid_t mem_type, const void* value);
// A dataset-creation property list (caller closes it), or a negative status.
hid_t vqpMakeCreatePlist(const VqDatasetLayout& layout);
VqStatus vqpCreateEmptyDataset(hid_t location, const std::string& name, const VqDatasetLayout& layout,
                               hid_t file_type, hid_t& dataset);
VqStatus vqpWriteNewDataset(hid_t location, const std::string& name, const VqDatasetLayout& layout,
                            hid_t type, const void* values);
VqStatus vqpWriteNewDoubleDataset(hid_t location, const std::string& name, const VqDatasetLayout& layout,
                                  const double* values);
VqStatus vqpWriteNewFloatDataset(hid_t location, const std::string& name, const VqDatasetLayout& layout,
                                 const float* values);
VqStatus vqpWriteNewIntDataset(hid_t location, const std::string& name, const VqDatasetLayout& layout,
                               const int* values);
VqStatus vqpWriteNewUintDataset(hid_t location, const std::string& name, const VqDatasetLayout& layout,
                                const unsigned* values);
VqStatus vqpWriteStringDataset(hid_t location, const std::string& name, const std::string& value);
// n strings, each cut or NUL-padded to length characters, stored in length + 1 bytes.
VqStatus vqpWriteStringArrayDataset(hid_t location, const std::string& name, int n, int length,
                                    const std::vector<std::string>& values);
VqStatus vqpReadStringDataset(hid_t location, const std::string& name, std::string& out);
VqStatus vqpReadPropertyArray(hid_t location, const std::string& name, int n, H5T_class_t cls,
                              hid_t mem_type, void* values);

// Extents of a dataset's dataspace (rank -1 and no extents when it is not simple).
struct VqShape {
  bool simple = false;
  int rank = -1;
  std::vector<hsize_t> dims, maxdims;
};
// The dataset's shape; the failure of the dataspace query, else 1.
VqStatus vqpDatasetShape(hid_t dataset, VqShape& shape);
// The property group at path below owner ("PROPERTIES", "Nodes/PROPERTIES", ...), opened or
// created with Grouptype "PROPERTIES"; group and status are its identifier.
VqStatus vqpPropertyGroupAt(hid_t owner, const std::string& path, VqId& group);
// Opens a member dataset without reporting its absence.
hid_t vqpOpenDatasetQuietly(hid_t location, const std::string& name);

// ---- Growing and reading double datasets (geometric paths, grids) --------------------------
// Appends k doubles to a 1-D float dataset whose maximum extent allows them (-4304 otherwise).
VqStatus vqpAppendExtend1DDouble(hid_t location, const std::string& name, int k, const double* values);
// Appends k rows of n x d doubles to a 3-D float dataset [t][n][d] (-4304 when n, d or the
// maximum first extent do not fit).
VqStatus vqpAppendExtend3DDouble(hid_t location, const std::string& name, int k, int n, int d,
                                 const double* values);
// The whole 1-D dataset, which must hold exactly n values (-4304 otherwise, also when missing).
VqStatus vqpRead1DDoubleExact(hid_t location, const std::string& name, int n, double* values);
// Blocks of a 3-D float dataset (0-based starts), read as one selection in stored order; -4304
// for a missing dataset or wrong class or rank, -4301 for a block outside the extent.
struct VqBlock3 {
  hsize_t start[3];
  hsize_t count[3];
};
VqStatus vqpRead3DDoubleBlocks(hid_t location, const std::string& name, const std::vector<VqBlock3>& blocks,
                               double* values);
VqStatus vqpRead3DDoubleBlock(hid_t location, const std::string& name, const VqBlock3& block, double* values);

// ---- Dataset-group helpers shared with the time-step code ---------------------------------
// "NumTimes" of a dataset group, or -1 when it has none; status 1.
VqStatus vqpReadNumTimes(hid_t location, int& num_times);
// Rank and extents of a member dataset, with the first extent limited to "NumTimes" (N - 1 when
// minus_one) when that is positive. The open failure is returned.
VqStatus vqtGetSimpleDataspaceInfoFromName(hid_t location, const std::string& name, bool minus_one,
                                           int& rank, std::vector<hsize_t>& dims,
                                           std::vector<hsize_t>& maxdims);
// 1 scalar, 2 vector, 0 neither.
int vqpDatasetKind(hid_t dataset);
// Whether a member link exists (silent probe).
bool vqpMemberExists(hid_t location, const std::string& name);

// ---- Per-step minimum and maximum ----------------------------------------------------------
// Values equal to the null value (when has_null) are left out, and NaNs change nothing; the
// comparisons are quiet so that floating-point traps never fire on a NaN. When no value counts,
// min = max = the null value (0 without one).
void vqpScalarMinMax(int n, const float* values, bool has_null, float null_value, float& min, float& max);
// Magnitudes of n locations of ncomp adjacent components: min and max of the sum of squares
// (null components left out), raised to the power 1/ncomp.
void vqpVectorMinMax(int n, int ncomp, const float* values, bool has_null, float null_value, float& min,
                     float& max);

// ---- Time-step helpers --------------------------------------------------------------------
// Adds one to an existing "NumTimes"; status 1.
VqStatus vqpBumpNumTimes(hid_t location);
// Appends n values to a one-dimensional float dataset at the "NumTimes" append position.
VqStatus vqpAppend1DDouble(hid_t location, const std::string& name, int n, const double* values);
VqStatus vqpAppend1DFloat(hid_t location, const std::string& name, int n, const float* values);
// Raises the first extent of a 2-D (3-D) dataset to the append position + rows; the inner extents
// must equal n (and ncomp) and the class that of type; -4304 otherwise.
VqStatus vqpExtend2D(hid_t location, const std::string& name, int rows, int n, hid_t type);
VqStatus vqpExtend3D(hid_t location, const std::string& name, int rows, int n, int ncomp, hid_t type);
// Writes a block (type = memory type), growing extents 0 and 1 within the maximum; -4304 on refusal.
VqStatus vqpWrite1DPortion(hid_t location, const std::string& name, hsize_t start, hsize_t count, hid_t type,
                           const void* values);
VqStatus vqpWrite2DPortion(hid_t location, const std::string& name, hid_t type, hsize_t start0, hsize_t count0,
                           hsize_t start1, hsize_t count1, const void* values);
VqStatus vqpWrite3DPortion(hid_t location, const std::string& name, hid_t type, hsize_t start0, hsize_t count0,
                           hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2, const void* values);
// The whole one-dimensional dataset, which must hold exactly n entries under the "NumTimes" rule.
VqStatus vqpRead1DDoubleAll(hid_t location, const std::string& name, int n, double* out);
VqStatus vqpRead1DFloatAll(hid_t location, const std::string& name, int n, float* out);
// A block of a 2-D (3-D) dataset; -4301 when it lies outside the extents seen under the
// "NumTimes" rule, -4304 for a wrong class or rank.
VqStatus vqpRead2DFloatPortion(hid_t location, const std::string& name, hsize_t start0, hsize_t count0,
                               hsize_t start1, hsize_t count1, float* out);
VqStatus vqpRead2DIntPortion(hid_t location, const std::string& name, hsize_t start0, hsize_t count0,
                             hsize_t start1, hsize_t count1, std::int32_t* out);
VqStatus vqpRead2DBytePortion(hid_t location, const std::string& name, hsize_t start0, hsize_t count0,
                              hsize_t start1, hsize_t count1, std::uint8_t* out);
VqStatus vqpRead3DFloatPortion(hid_t location, const std::string& name, hsize_t start0, hsize_t count0,
                               hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2, float* out);
// Reads or writes npoints floats at the listed 0-based coordinates (rank per point).
VqStatus vqpPointsFloat(hid_t location, bool write, const std::string& name, hsize_t npoints,
                        const hsize_t* coordinates, int rank, float* values);
// 0-based position in row `row` of "Indices" of the entry equal to index; -4301 when absent.
VqStatus vqpFindValueIndex(hid_t location, hsize_t row, int index, hsize_t& position);
// The dataset group's null value ("PROPERTIES/nullvalue"), read silently.
bool vqpReadNullValue(hid_t dataset, float& null_value);

// ---- Multi-dataset helpers ----------------------------------------------------------------
// Unlinks every member of the group; status 1.
VqStatus vqpRemoveGroupChildren(hid_t group);

// ---- Points of the writer and the rebuild (voqa_points.cpp) ---------------------------------
// They do nothing, or give the program's limit, and live in a file of their own so that a test
// build can wrap them at link time (to end the process at a chosen stage of a record or of a
// copy, or to shorten a limit); the program users run carries no test switch.
// A stage of the write of a record of the dataset group at `time` hours.
void vqRecordStagePoint(hid_t dataset, double time, int stage);
// The start of the child process that copies a file, before it copies.
void vqRebuildChildPoint();
// Seconds the copying child may go without a sign of progress before it counts as hung.
double vqRebuildQuietLimit();

}  // namespace tqr
