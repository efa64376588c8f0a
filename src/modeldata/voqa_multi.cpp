// VOQA multi-dataset groups: the datasets of one mesh or grid gathered under a group that names
// the geometry by its GUID, and the set-up of a file into which such datasets are written.
#include "modeldata/voqa_private.h"

namespace tqr {

namespace {

// Creates, opens, searches for and empties the groups that hold datasets for one geometry, and
// prepares a file for writing into them. The stored GUID ties a group to its geometry, and
// vqSetupToWriteDatasets compares it before it reuses an existing group. Identifiers sit in a
// VqHandle while a step can still fail and are released to the caller on success. On failure, open
// groups are closed before their file.
constexpr const char* kGuid = "Guid";
constexpr int kGuidBytes = 37;  // 36 characters and the terminating NUL

hid_t open_group_quietly(hid_t parent, const std::string& path) {
  // A missing group is an ordinary outcome here, which callers answer by creating it, so HDF5
  // should not report it as an error.
  VqErrorSilencer quiet;
  return H5Gopen2(parent, path.c_str(), H5P_DEFAULT);
}

// A new multi-dataset group at path with its "Guid"; the group identifier or a failure.
VqStatus make_multi_group(hid_t parent, const std::string& path, const std::string& guid) {
  VqStatus id = vqpMakeTypedGroup(parent, path, kVqTypeMultiDatasets);
  if (id < 0) return id;
  VqHandle group(id);
  if (vqpWriteStringDataset(id, kGuid, guid) < 0) return kVqFailure;
  return group.release();
}

// Whether a multi-dataset group's stored GUID equals guid byte for byte.
bool guid_matches(hid_t multi, const std::string& guid) {
  // A GUID that is missing or cannot be read counts as a mismatch, so a group without one is not
  // taken for the caller's.
  std::string stored;
  VqErrorSilencer quiet;
  if (vqpReadStringDataset(multi, kGuid, stored) < 0) return false;
  return stored == guid;
}

}  // namespace

VqStatus vqpRemoveGroupChildren(hid_t group) {
  // Deletes the first link by name until none is left. Index 0 is asked for each time because a
  // deletion shifts the rest: after "a" goes from a, b, c, "b" is at 0. Counting upwards would
  // skip links.
  while (true) {
    H5G_info_t info;
    if (H5Gget_info(group, &info) < 0) return kVqFailure;
    if (info.nlinks == 0) break;
    // With a null buffer this returns only the name's length, without the terminating NUL, hence
    // the extra byte in the string below.
    ssize_t len = H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, 0, nullptr, 0, H5P_DEFAULT);
    if (len < 0) return len;
    std::string name(static_cast<size_t>(len) + 1, '\0');
    len = H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, 0, name.data(), name.size(), H5P_DEFAULT);
    if (len < 0) return len;
    name.resize(static_cast<size_t>(len));
    herr_t st = H5Ldelete(group, name.c_str(), H5P_DEFAULT);
    if (st < 0) return st;
  }
  return 1;
}

VqStatus vqCreateMultiDatasetsGroup(VqId parent, const std::string& path, const std::string& guid,
                                    VqId& group) {
  // Unlike make_multi_group, success returns the status of the GUID write; the identifier travels
  // only through group, which is left alone on failure.
  VqStatus id = vqpMakeTypedGroup(parent, path, kVqTypeMultiDatasets);
  if (id < 0) return id;
  VqHandle handle(id);
  VqStatus st = vqpWriteStringDataset(id, kGuid, guid);
  if (st < 0) return st;  // the handle closes the group
  group = handle.release();
  return st;
}

VqStatus vqOpenMultiDatasetsGroup(VqId group, VqId& multi) {
  if (!vqpHasGroupType(group, kVqTypeMesh) && !vqpHasGroupType(group, kVqTypeGrid)) return kVqFailure;
  hid_t id = open_group_quietly(group, "Datasets");
  if (id >= 1) {
    multi = id;
    return id;
  }
  std::vector<std::string> guid;
  // The GUID is copied from the geometry's own properties. Lacking one is not a failure: the new
  // group is then made without "Guid".
  bool have_guid;
  {
    VqErrorSilencer quiet;
    VqHandle props(H5Gopen2(group, kVqTypeProperties, H5P_DEFAULT));
    have_guid = props && vqReadPropertyString(props.get(), kGuid, 1, kGuidBytes, guid) >= 0;
  }
  VqStatus made = vqpMakeTypedGroup(group, "Datasets", kVqTypeMultiDatasets);
  if (made < 0) return made;
  if (have_guid && vqpWriteStringDataset(made, kGuid, guid[0]) < 0) {
    // made is a bare identifier with no handle around it, so this path must close it itself.
    H5Gclose(made);
    return kVqFailure;
  }
  multi = made;
  return made;
}

VqStatus vqGetDatasetsSdoGuid(VqId multi, std::string& guid) {
  std::vector<std::string> values;
  VqStatus st = vqReadPropertyString(multi, kGuid, 1, kGuidBytes, values);
  if (st >= 0) guid = values[0];
  return st;
}

VqStatus vqGetGrpPthsSzMltDsets(VqId start, int& count, int& max_length) {
  VqGroupWalk ctx;
  ctx.type = kVqTypeMultiDatasets;
  VqStatus st = vqpRecurseCountGroups(start, ctx);
  if (st < 0) return st;
  count = ctx.count;
  max_length = ctx.max_length;
  return 1;
}

VqStatus vqGetAllGrpPathsMltDsets(VqId start, int count, int max_length, std::vector<std::string>& paths) {
  return vqpCollectGroupPaths(start, kVqTypeMultiDatasets, count, max_length, paths);
}

// Mode 1 goes straight to creating the file. Other modes reuse an HDF5 file that opens, adding the
// multi-dataset group if it is absent, and mode 2 also empties the target group. On success the
// caller owns both file and group.
VqStatus vqSetupToWriteDatasets(const std::string& filename, const std::string& multi_path,
                                const std::string& group_path, const std::string& guid, int mode,
                                VqId& file, VqId& group) {
  VqHandle fh;
  VqHandle multi;
  bool created = false;

  if (mode != 1) {
    vqpEnsureInitialized();
    vqpFreeMessages();
    vqpInstallErrorRecorder();
    htri_t is_hdf5;
    {
      VqErrorSilencer quiet;
      // Zero or a negative answer, as for a file that does not exist, leaves fh empty and leads to
      // the creation step below.
      is_hdf5 = H5Fis_hdf5(filename.c_str());
    }
    if (is_hdf5 > 0) {
      VqId fid = -1;
      if (vqOpenFile(filename, false, fid) >= 0) {
        fh.reset(fid);
        hid_t mid = open_group_quietly(fid, multi_path);
        if (mid >= 0) {
          multi.reset(mid);
          // Another geometry's datasets: refuse, touching nothing.
          if (!vqpHasGroupType(mid, kVqTypeMultiDatasets) || !guid_matches(mid, guid)) {
            multi.reset();
            vqCloseFile(fh.release());
            return kVqFailure;
          }
        } else {
          VqStatus made = make_multi_group(fid, multi_path, guid);
          if (made < 0) {
            vqCloseFile(fh.release());
            return kVqFailure;
          }
          multi.reset(made);
          created = true;
        }
      }
    }
  }

  // Reached in mode 1, and in other modes when no HDF5 file was found or it could not be opened.
  if (!fh) {
    VqId fid = -1;
    VqStatus st = vqCreateFile(filename, true, fid);
    if (st < 0) return st;
    fh.reset(fid);
    VqStatus made = make_multi_group(fid, multi_path, guid);
    if (made < 0) {
      vqCloseFile(fh.release());
      return kVqFailure;
    }
    multi.reset(made);
    created = true;
  }

  if (group_path.empty()) {
    if (mode == 2) {
      VqStatus st = vqpRemoveGroupChildren(multi.get());
      // Emptying the group also deleted its "Guid" dataset, so it must be written again or later
      // calls would find no match.
      if (st >= 0) st = vqpWriteStringDataset(multi.get(), kGuid, guid);
      if (st < 0) {
        multi.reset();
        vqCloseFile(fh.release());
        return st;
      }
    }
    group = multi.release();
  } else {
    // A group made in this call has no children yet, so the look-up is skipped and -1 leads
    // straight to creation.
    hid_t gid = created ? -1 : open_group_quietly(multi.get(), group_path);
    if (gid < 0) {
      gid = vqpMakeTypedGroup(multi.get(), group_path, kVqTypeGeneric);
      if (gid < 0) {
        multi.reset();
        vqCloseFile(fh.release());
        return kVqFailure;
      }
    } else if (mode == 2) {
      // Mode 2 clears only this subgroup; its siblings and the parent's GUID stay. In other modes
      // an existing subgroup is handed back with its contents.
      VqStatus st = vqpRemoveGroupChildren(gid);
      if (st < 0) {
        H5Gclose(gid);
        multi.reset();
        vqCloseFile(fh.release());
        return st;
      }
    }
    multi.reset();
    group = gid;
  }
  file = fh.release();
  return 1;
}

}  // namespace tqr
