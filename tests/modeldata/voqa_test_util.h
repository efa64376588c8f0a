// Helpers shared by the VOQA library tests: running h5dump on a file a test made, and reading
// a dataset's storage settings back through HDF5.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "modeldata/voqa_private.h"
#include "support/test_support.h"

namespace vqtest {

inline bool have_h5dump() { return std::system("command -v h5dump > /dev/null 2>&1") == 0; }

// Output of h5dump with the given options on a file made by the test (path quoted).
inline std::string h5dump(const std::string& options, const std::string& file) {
  std::string quoted = "'";
  for (char c : file) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  std::string cmd = "h5dump " + options + " " + quoted + " 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Storage of a dataset: layout, first chunk extent, deflate level (-1 without the filter).
struct Storage {
  H5D_layout_t layout = H5D_LAYOUT_ERROR;
  hsize_t chunk0 = 0;
  int deflate = -1;
};

inline Storage storage_of(hid_t loc, const std::string& name) {
  Storage s;
  tqr::VqHandle d(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  if (!d) return s;
  tqr::VqHandle pl(H5Dget_create_plist(d.get()));
  s.layout = H5Pget_layout(pl.get());
  if (s.layout == H5D_CHUNKED) {
    hsize_t dims[8];
    H5Pget_chunk(pl.get(), 8, dims);
    s.chunk0 = dims[0];
  }
  for (int i = 0; i < H5Pget_nfilters(pl.get()); ++i) {
    unsigned flags, cd[4];
    size_t ncd = 4;
    unsigned cfg;
    char name[64];
    if (H5Pget_filter2(pl.get(), static_cast<unsigned>(i), &flags, &ncd, cd, sizeof name, name, &cfg) ==
        H5Z_FILTER_DEFLATE)
      s.deflate = ncd > 0 ? static_cast<int>(cd[0]) : 0;
  }
  return s;
}

// A test with a fresh VOQA file in its own temp folder; the file is closed at the end unless the
// test closed it (and set file to -1).
class VoqaFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = (dir.path() / "t.h5").string();
    ASSERT_GT(tqr::vqCreateFile(path, false, file), 0);
  }
  void TearDown() override {
    if (file >= 0) tqr::vqCloseFile(file);
  }
  tqrtest::TempDir dir;
  std::string path;
  tqr::VqId file = -1;
};

// Open objects of every kind in a file.
inline int open_count(hid_t file) { return static_cast<int>(H5Fget_obj_count(file, H5F_OBJ_ALL)); }

}  // namespace vqtest
