// VOQA library frame: library state, message list, error recording, files, typed groups, the
// group walk and open-identifier housekeeping.
#include <cstdio>
#include <cstring>

#include "modeldata/voqa_private.h"

namespace tqr {

// The constant and the HDF5 selector must stay equal, and a mismatch stops the build.
static_assert(kVqAllOpenFiles == H5F_OBJ_ALL, "selector for all open files");

namespace {

// Process-wide library state. The writers use HDF5's predefined IEEE little-endian float types
// directly (H5T_IEEE_F32LE, H5T_IEEE_F64LE), which stay valid across a shut-down and restart.
struct VqState {
  bool initialized = false;
  std::vector<std::string> messages;
};

VqState& state() {
  // Built on first use, so messages can be recorded even before vqInitialize has run.
  static VqState s;
  return s;
}

// Close call of the identifier's own kind.
herr_t close_by_kind(hid_t id) {
  switch (H5Iget_type(id)) {
    case H5I_FILE: return H5Fclose(id);
    case H5I_GROUP: return H5Gclose(id);
    case H5I_DATATYPE: return H5Tclose(id);
    case H5I_DATASPACE: return H5Sclose(id);
    case H5I_DATASET: return H5Dclose(id);
    case H5I_ATTR: return H5Aclose(id);
    case H5I_GENPROP_LST: return H5Pclose(id);
    default: return -1;
  }
}

// Called by H5Ewalk2 once per stack entry; adds three messages: place and description, major
// class, minor class. Returning 0 lets the walk go on.
herr_t record_error_entry(unsigned n, const H5E_error2_t* err, void*) {
  char maj[160] = "";
  char min[160] = "";
  H5Eget_msg(err->maj_num, nullptr, maj, sizeof maj);
  H5Eget_msg(err->min_num, nullptr, min, sizeof min);
  char line[1024];
  // The width 2 with an empty string prints two blanks, so entry 0 starts with "  #000:". snprintf
  // cuts a line that would overflow the buffer.
  std::snprintf(line, sizeof line, "%*s#%03u: %s line %u in %s(): %s\n", 2, "",
                n, err->file_name ? err->file_name : "", err->line,
                err->func_name ? err->func_name : "", err->desc ? err->desc : "");
  vqpRecordMessage(line);
  std::snprintf(line, sizeof line, "%*smajor(%02lld): %s\n", 4, "",
                static_cast<long long>(err->maj_num), maj);
  vqpRecordMessage(line);
  std::snprintf(line, sizeof line, "%*sminor(%02lld): %s\n", 4, "",
                static_cast<long long>(err->min_num), min);
  vqpRecordMessage(line);
  return 0;
}

herr_t error_recorder(hid_t estack, void*) {
  // Walking downward starts at the API function that was called and ends where the error was first
  // detected.
  H5Ewalk2(estack, H5E_WALK_DOWNWARD, record_error_entry, nullptr);
  return 0;
}

}  // namespace

// The object's HDF5 path ("" when it cannot be read).
std::string vqpObjectPath(hid_t id) {
  // The first call only asks for the length, which excludes the terminator; hence the extra byte
  // below and the final resize that drops it.
  ssize_t len = H5Iget_name(id, nullptr, 0);
  if (len <= 0) return {};
  std::string s(static_cast<size_t>(len) + 1, '\0');
  H5Iget_name(id, s.data(), s.size());
  s.resize(static_cast<size_t>(len));
  return s;
}

// Second half of a two-step query: count and max_length come from vqpCountGroupPaths on the same
// start. paths always gets count entries, and those without a match stay empty. Finding more
// groups or longer paths than announced fails with kVqBufferTooSmall.
VqStatus vqpCollectGroupPaths(hid_t start, const char* type, int count, int max_length,
                       std::vector<std::string>& paths) {
  paths.assign(static_cast<size_t>(count > 0 ? count : 0), std::string());
  VqGroupWalk ctx;
  ctx.type = type;
  ctx.collect = true;
  ctx.count = count;
  ctx.max_length = max_length;
  ctx.paths = &paths;
  VqStatus st = vqpRecurseCountGroups(start, ctx);
  if (st < 0) return st;
  // Paths found below a group are given relative to it.
  std::string base = vqpObjectPath(start);
  // At the root the path is just "/" and nothing needs stripping. Otherwise the leading slash goes
  // first, because collected paths have none: below "/Runs/A", the entry "Runs/A/depth" becomes
  // "depth".
  if (base.size() > 1) {
    base.erase(0, 1);
    for (std::string& p : paths) {
      size_t at = p.find(base);
      if (at == std::string::npos) continue;
      size_t from = at + base.size();
      if (from < p.size() && p[from] == '/') ++from;
      p = p.substr(from);
    }
  }
  return 1;
}


// ---- Handles, messages, error stack ---------------------------------------------------------

void VqHandle::reset(VqId id) noexcept {
  if (id_ >= 0 && id_ != id) {
    VqErrorSilencer quiet;
    // The identifier may have died meanwhile, as when its file was closed with the strong degree;
    // closing it then would only raise an error.
    if (H5Iis_valid(id_) > 0) close_by_kind(id_);
  }
  id_ = id;
}

void vqpRecordMessage(const std::string& text) {
  auto& m = state().messages;
  // Once the list is full, new messages are dropped and the earliest ones kept.
  if (m.size() >= kVqMaxMessages) return;
  m.push_back(text.substr(0, kVqMessageBytes - 1));
}

void vqpFreeMessages() {
  state().messages.clear();
  // clear alone keeps the capacity; this asks for the memory back as well.
  state().messages.shrink_to_fit();
}

// A reference to the live list, not a copy, so later errors and vqpFreeMessages change what the
// caller sees.
const std::vector<std::string>& vqpMessages() { return state().messages; }

void vqpInstallErrorRecorder() { H5Eset_auto2(H5E_DEFAULT, error_recorder, nullptr); }

VqErrorSilencer::VqErrorSilencer() {
  // The handler in force is remembered, so silencers can nest: an inner one restores silence, and
  // the outermost brings the recorder back.
  saved_ = H5Eget_auto2(H5E_DEFAULT, &func_, &data_) >= 0;
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

VqErrorSilencer::~VqErrorSilencer() {
  if (saved_) H5Eset_auto2(H5E_DEFAULT, func_, data_);
}

// ---- Library ----------------------------------------------------------------------------------

VqStatus vqInitialize() {
  if (H5open() < 0) return kVqFailure;
  state().initialized = true;
  // HDF5 errors go to the message list from the start, so the library never prints.
  vqpInstallErrorRecorder();
  return 0;
}

// The flag avoids repeated set-up, and a failed vqInitialize leaves it false so that the next call
// tries again.
VqStatus vqpEnsureInitialized() { return state().initialized ? 0 : vqInitialize(); }

VqStatus vqClose() {
  // Shuts HDF5 down for the whole process, so identifiers still held anywhere become invalid.
  H5close();
  // The next file call initialises afresh (and installs the recorder again).
  state().initialized = false;
  vqpFreeMessages();
  return 0;
}

namespace {

// Creation or opening of a file starts here: library ready, message list empty, recorder on.
void begin_file_call() {
  vqpEnsureInitialized();
  vqpFreeMessages();
  // Needed even though initialisation installs it: that step is skipped once the library is ready,
  // and another handler may have been set since.
  vqpInstallErrorRecorder();
}

hid_t strong_fapl() {
  hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
  // With the strong degree, closing the file also closes every object still open in it, so no
  // group or dataset identifier may be used afterwards.
  if (fapl >= 0) H5Pset_fclose_degree(fapl, H5F_CLOSE_STRONG);
  return fapl;
}

}  // namespace

VqStatus vqCreateFile(const std::string& name, bool overwrite, VqId& file) {
  begin_file_call();
  VqHandle fapl(strong_fapl());
  if (!fapl) return fapl.get();
  // Without overwrite, an existing file makes the call fail instead of being emptied.
  hid_t fid = H5Fcreate(name.c_str(), overwrite ? H5F_ACC_TRUNC : H5F_ACC_EXCL, H5P_DEFAULT, fapl.get());
  file = fid;
  if (fid < 0) return fid;
  // The type text is what vqOpenFile looks for, so a file lacking it could not be opened again
  // through this library.
  VqStatus st = vqpWriteStringDataset(fid, kVqFileTypeName, kVqFileTypeValue);
  if (st >= 0) {
    VqDatasetLayout layout;
    vqpLayoutInit(layout, 1, false, -1);
    vqpLayoutSetDim(layout, 0, 1, 1, 1);
    const float version = kVqLibraryVersion;
    st = vqpWriteNewFloatDataset(fid, kVqFileVersionName, layout, &version);
  }
  if (st < 0) {
    // The file remains on disk although creation failed, and the identifier in file is no longer
    // usable.
    H5Fclose(fid);
    return st;
  }
  return fid;
}

// Returns the identifier on success. kVqNotHdf5 means the name is missing or not HDF5; kVqNotVoqa
// means HDF5 could not open it or the type text is absent or different. Use file only after a
// non-negative return.
VqStatus vqOpenFile(const std::string& name, bool read_only, VqId& file) {
  file = -1;
  begin_file_call();
  htri_t is_hdf5;
  {
    VqErrorSilencer quiet;
    // A missing file gives a negative result and a foreign one gives 0. Both are expected answers
    // here, so nothing is recorded.
    is_hdf5 = H5Fis_hdf5(name.c_str());
  }
  if (is_hdf5 <= 0) return kVqNotHdf5;
  VqHandle fapl(strong_fapl());
  hid_t fid = H5Fopen(name.c_str(), read_only ? H5F_ACC_RDONLY : H5F_ACC_RDWR, fapl.get());
  file = fid;
  if (fid >= 0) {
    std::string type;
    if (vqpReadStringDataset(fid, kVqFileTypeName, type) >= 0 && type == kVqFileTypeValue) return fid;
    // The file opened but is not of this type, so it is closed before reporting failure.
    H5Fclose(fid);
  }
  return kVqNotVoqa;
}

VqStatus vqCloseFile(VqId file) { return H5Fclose(file); }

VqStatus vqGetLibraryVersion(float& version) {
  version = kVqLibraryVersion;
  return 1;
}

VqStatus vqGetLibraryVersionFile(VqId file, float& version) {
  return vqpReadPropertyArray(file, kVqFileVersionName, 1, H5T_FLOAT, H5T_NATIVE_FLOAT, &version);
}

// ---- Groups -----------------------------------------------------------------------------------

VqStatus vqCreateGenericGroup(VqId parent, const std::string& path, VqId& group) {
  VqStatus st = vqpMakeTypedGroup(parent, path, kVqTypeGeneric);
  group = st;
  return st;
}

VqStatus vqOpenGroup(VqId parent, const std::string& path, VqId& group) {
  group = H5Gopen2(parent, path.c_str(), H5P_DEFAULT);
  return group;
}

VqStatus vqCloseGroup(VqId group) { return H5Gclose(group); }

VqStatus vqDeleteGroup(VqId parent, const std::string& path) { return H5Ldelete(parent, path.c_str(), H5P_DEFAULT); }

VqStatus vqGetGroupAbsolutePathSize(VqId group, int& size) {
  ssize_t len = H5Iget_name(group, nullptr, 0);
  if (len < 0) return len;
  // The length includes the leading slash but no terminator: "/A/B" gives 4.
  size = static_cast<int>(len);
  return size;
}

VqStatus vqGetGroupAbsolutePath(VqId group, int size, std::string& path) {
  if (size < 2) return kVqFailure;
  // One byte more than size, so the value from vqGetGroupAbsolutePathSize can be passed straight
  // in and the terminator still fits.
  std::string buf(static_cast<size_t>(size) + 1, '\0');
  ssize_t len = H5Iget_name(group, buf.data(), buf.size());
  if (len < 0) return len;
  // Cuts at the terminator instead of at len, because H5Iget_name returns the full length even
  // when the name did not fit.
  buf.resize(std::strlen(buf.c_str()));
  // The leading slash is dropped: "/A/B" becomes "A/B", and the root becomes an empty path.
  path = buf.size() > 1 ? buf.substr(1) : std::string();
  return 0;
}

bool vqpHasGroupType(hid_t group, const std::string& type) {
  std::string stored;
  if (vqpReadAttributeString(group, kVqGroupTypeAttr, stored) < 0) return false;
  return stored == type;
}

// Opens or creates each component of path and returns the last group, which the caller closes. An
// existing group is accepted only if its type attribute equals type.
VqStatus vqpMakeTypedGroup(hid_t parent, const std::string& path, const std::string& type) {
  // Components from the left; an empty component ends the path.
  std::vector<std::string> parts;
  size_t pos = 0;
  while (true) {
    size_t slash = path.find('/', pos);
    std::string comp = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    // So "A/B/" gives A and B, "A//B" gives only A, and "/A" gives nothing and means the parent.
    if (comp.empty()) break;
    parts.push_back(comp);
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }

  VqHandle last;
  bool created = false;
  if (parts.empty()) {
    // Path empty or absolute: the parent itself is checked. A new identifier is handed back so
    // that closing it never closes the caller's parent.
    hid_t self = H5Gopen2(parent, ".", H5P_DEFAULT);
    if (self < 0) return self;
    last.reset(self);
  } else {
    VqHandle gcpl(H5Pcreate(H5P_GROUP_CREATE));
    if (gcpl) H5Pset_local_heap_size_hint(gcpl.get(), 1);
    for (const std::string& comp : parts) {
      // Each component is looked up inside the previous one; the first is looked up in parent.
      hid_t cur = last ? last.get() : parent;
      hid_t next;
      {
        VqErrorSilencer quiet;
        next = H5Gopen2(cur, comp.c_str(), H5P_DEFAULT);
      }
      if (next < 0) {
        next = H5Gcreate2(cur, comp.c_str(), H5P_DEFAULT, gcpl ? gcpl.get() : H5P_DEFAULT, H5P_DEFAULT);
        if (next < 0) return next;
        // A group just created is empty, so all later components are created too. If this flag is
        // set, the last group is therefore a new one.
        created = true;
      }
      // Closes the previous level, which is no longer needed once its child is open.
      last.reset(next);
    }
  }

  if (created) {
    // Only the last group gets the type. New groups above it stay untyped, and the group walk
    // enters untyped groups, so it still finds this one.
    VqStatus st = vqpWriteAttributeString(last.get(), kVqGroupTypeAttr, type);
    if (st < 0) return st;
    return last.release();
  }
  std::string stored;
  VqStatus st = vqpReadAttributeString(last.get(), kVqGroupTypeAttr, stored);
  if (st < 0) return st;
  if (stored != type) return kVqBadObject;
  return last.release();
}

// ---- Group walk ---------------------------------------------------------------------------------

namespace {

// Carries the error code past H5Literate, whose callback can only say go on, stop or fail.
struct WalkFrame {
  VqGroupWalk* ctx;
  VqStatus failure = 0;
};

herr_t walk_member(hid_t group, const char* name, const H5L_info_t*, void* data) {
  auto* frame = static_cast<WalkFrame*>(data);
  VqGroupWalk& ctx = *frame->ctx;
  if (!name) {
    vqpRecordMessage("Error in vqpRecurseCountGroups. The length of a group's name could not be found.");
    frame->failure = kVqFailure;
    return 1;
  }
  VqHandle member;
  {
    VqErrorSilencer quiet;
    hid_t obj = H5Oopen(group, name, H5P_DEFAULT);
    // A link whose target cannot be opened, such as a dangling soft link, is skipped without
    // ending the walk.
    if (obj < 0) return 0;
    member.reset(obj);
    if (H5Iget_type(obj) != H5I_GROUP) return 0;
  }
  std::string gtype;
  bool typed = vqpReadAttributeString(member.get(), kVqGroupTypeAttr, gtype) >= 0;
  // Untyped and generic groups are treated as containers. Groups of another type are not searched,
  // so a dataset nested inside a dataset is not found.
  bool enter = !typed || gtype == kVqTypeGeneric;
  if (typed && gtype == ctx.type) {
    std::string path = vqpObjectPath(member.get());
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    // One more than the path length, leaving room for a terminator: "A/B" needs 4.
    const int need = static_cast<int>(path.size()) + 1;
    // In the counting pass count grows with each match. In the collecting pass it is the fixed
    // limit and collected is the position of the next entry.
    if (!ctx.collect) {
      ++ctx.count;
      if (ctx.max_length < need) ctx.max_length = need;
    } else {
      if (ctx.max_length < need || ctx.collected >= ctx.count) {
        frame->failure = kVqBufferTooSmall;
        return 1;
      }
      (*ctx.paths)[static_cast<size_t>(ctx.collected)] = path;
      ++ctx.collected;
    }
  }
  if (enter) {
    // The recursion shares ctx, so totals, positions and the set of visited groups cover the
    // entire walk.
    VqStatus st = vqpRecurseCountGroups(member.get(), ctx);
    if (st < 0) {
      frame->failure = st;
      return 1;
    }
  }
  return 0;
}

}  // namespace

VqStatus vqpRecurseCountGroups(hid_t start, VqGroupWalk& ctx) {
  VqHandle root;
  hid_t group = start;
  switch (H5Iget_type(start)) {
    case H5I_FILE:
      // A file identifier stands for its root group. The handle closes that group at the end,
      // whereas a group passed as start stays the caller's.
      root.reset(H5Gopen2(start, "/", H5P_DEFAULT));
      if (!root) return root.get();
      group = root.get();
      break;
    case H5I_GROUP: break;
    default: return kVqFailure;
  }
  H5O_info_t info;
  if (H5Oget_info2(group, &info, H5O_INFO_BASIC) < 0) return kVqFailure;
  // File number and address identify an object whatever path led to it, so hard links forming a
  // cycle do not cause endless recursion.
  if (!ctx.visited.insert({info.fileno, info.addr}).second) return 0;  // walked already
  WalkFrame frame{&ctx};
  hsize_t idx = 0;
  // Ascending name order gives the counting and collecting passes the same sequence.
  herr_t st = H5Literate(group, H5_INDEX_NAME, H5_ITER_INC, &idx, walk_member, &frame);
  // Checked first because walk_member stops with 1, which H5Literate returns as a positive value
  // and not as an error.
  if (frame.failure < 0) return frame.failure;
  if (st < 0) return st;
  return 0;
}

VqStatus vqpCountGroupPaths(hid_t start, const char* type, int& count, int& max_length) {
  VqGroupWalk ctx;
  ctx.type = type;
  VqStatus st = vqpRecurseCountGroups(start, ctx);
  if (st < 0) return st;
  // The outputs are written only after a complete walk, so a failure leaves them as they were.
  count = ctx.count;
  max_length = ctx.max_length;
  return 1;
}

// Call this before vqGetScalarDatasetPaths and pass on both numbers; the vector pair works the
// same way.
VqStatus vqGetScalarDatasetsInfo(VqId start, int& count, int& max_length) {
  return vqpCountGroupPaths(start, kVqTypeScalar, count, max_length);
}
VqStatus vqGetScalarDatasetPaths(VqId start, int count, int max_length, std::vector<std::string>& paths) {
  return vqpCollectGroupPaths(start, kVqTypeScalar, count, max_length, paths);
}
VqStatus vqGetVectorDatasetsInfo(VqId start, int& count, int& max_length) {
  return vqpCountGroupPaths(start, kVqTypeVector, count, max_length);
}
VqStatus vqGetVectorDatasetPaths(VqId start, int count, int max_length, std::vector<std::string>& paths) {
  return vqpCollectGroupPaths(start, kVqTypeVector, count, max_length, paths);
}

// ---- Open identifiers ---------------------------------------------------------------------------

VqStatus vqGetNumOpenIdentifiers(VqId file, int& count) {
  // The file's own identifiers are counted too, so an open file with no other objects gives 1.
  ssize_t n = H5Fget_obj_count(file, H5F_OBJ_ALL);
  if (n < 0) return n;
  count = static_cast<int>(n);
  return count;
}

// count has to equal the number open right now, or the result is kVqIdCountFailed. After a later
// failure records may hold only the entries gathered so far.
VqStatus vqpGetOpenIdentifiers(hid_t file, int count, std::vector<VqOpenIdentifier>& records) {
  records.clear();
  // The listing stops at count identifiers, so a count that has grown meanwhile is caught by
  // counting again first.
  if (H5Fget_obj_count(file, H5F_OBJ_ALL) != count) return kVqIdCountFailed;
  std::vector<hid_t> ids(static_cast<size_t>(count > 0 ? count : 0));
  ssize_t n = H5Fget_obj_ids(file, H5F_OBJ_ALL, ids.size(), ids.data());
  if (n != count) return kVqIdCountFailed;
  for (hid_t id : ids) {
    VqOpenIdentifier r;
    r.id = id;
    H5I_type_t kind = H5Iget_type(id);
    if (kind == H5I_BADID) return kVqIdUnknownKind;
    r.kind = static_cast<int>(kind);
    // Paths longer than 511 bytes are cut to fit.
    char name[512] = "";
    ssize_t len = H5Iget_name(id, name, sizeof name);
    if (len < 0) return len;
    r.name = name;
    records.push_back(std::move(r));
  }
  return 1;
}

// The list includes the file's own identifiers, so after success the one passed in is closed as
// well and must not be used.
VqStatus vqiCloseOpenIdentifiers(VqId file) {
  ssize_t n = H5Fget_obj_count(file, H5F_OBJ_ALL);
  if (n < 0) return kVqIdCountFailed;
  if (n > 0) {
    std::vector<VqOpenIdentifier> records;
    VqStatus st = vqpGetOpenIdentifiers(file, static_cast<int>(n), records);
    if (st < 0) return st;
    // Objects first, files last: a strong file close would otherwise invalidate the rest.
    for (const auto& r : records)
      if (r.kind != H5I_FILE) close_by_kind(r.id);
    // Validity is checked again because closing one file identifier may already have ended others
    // in the list.
    for (const auto& r : records)
      if (r.kind == H5I_FILE && H5Iis_valid(r.id) > 0) H5Fclose(r.id);
  }
  // Reached only after the closing succeeded or nothing was open; the earlier error returns keep
  // their messages for the caller.
  vqpFreeMessages();
  return 1;
}

}  // namespace tqr
