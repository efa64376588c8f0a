// Output files of whole runs read back for comparison: every dataset of a model-data file with
// all its steps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "geospatial/mesh_gen.h"
#include "modeldata/voqa_calls.h"

namespace hottest {

using namespace tqr;

// Every dataset of a model-data file: path -> (times, values of all steps in order).
struct Stored {
  std::vector<double> times;
  std::vector<float> values;
};
using FileData = std::map<std::string, Stored>;

// The continuation tests' mesh: 1200 x 300 m of mixed cells, a bed falling 1 m per 300 m
// eastwards from 2 m, the west side an open string.
inline void write_sloping_mesh(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  meshgen::Mesh m = meshgen::rectangle(1200.0, 300.0, 12, 5, meshgen::Cut::kMixed,
                                       [](double x, double) { return 2.0 - x / 300.0; });
  m.strings.push_back(meshgen::west_side(12, 5));
  std::ofstream(folder / "mesh.2dm") << meshgen::to_2dm(m);
}

inline FileData read_all(const std::filesystem::path& file) {
  FileData out;
  VqStatus st = 0;
  VqId f = -1;
  VQ_OPEN_FILE(file.string(), true, f, st);
  EXPECT_GE(st, 0) << file;
  if (st < 0) return out;
  for (int vec = 0; vec < 2; ++vec) {
    int count = 0, len = 0;
    std::vector<std::string> paths;
    if (vec == 0) {
      VQ_GET_SCALAR_DATASETS_INFO(f, count, len, st);
      if (count > 0) VQ_GET_SCALAR_DATASET_PATHS(f, count, len, paths, st);
    } else {
      VQ_GET_VECTOR_DATASETS_INFO(f, count, len, st);
      if (count > 0) VQ_GET_VECTOR_DATASET_PATHS(f, count, len, paths, st);
    }
    for (const std::string& p : paths) {
      VqId g = -1;
      VQ_OPEN_GROUP(f, p, g, st);
      if (st < 0) continue;
      int nt = 0, n = 0;
      VQ_GET_DATASET_NUM_TIMES(g, nt, st);
      VQ_GET_DATASET_NUMVALS(g, n, st);
      Stored& s = out[p];
      s.times.assign(static_cast<size_t>(nt), 0.0);
      if (nt > 0) VQ_GET_DATASET_TIMES(g, nt, s.times.data(), st);
      const int nc = vec == 0 ? 1 : 2;
      std::vector<float> step(static_cast<size_t>(n * nc));
      for (int k = 1; k <= nt; ++k) {
        if (vec == 0)
          VQ_READ_SCALAR_VALUES_TIMESTEP(g, k, n, step.data(), st);
        else
          VQ_READ_VECTOR_VALUES_TIMESTEP(g, k, n, nc, step.data(), st);
        EXPECT_GE(st, 0) << p << " step " << k;
        s.values.insert(s.values.end(), step.begin(), step.end());
      }
      VQ_CLOSE_GROUP(g, st);
    }
  }
  VQ_CLOSE_FILE(f, st);
  return out;
}

// Every dataset of b equals a's bit for bit (times and values of all steps).
inline void expect_same_file(const std::filesystem::path& a, const std::filesystem::path& b, size_t min_datasets) {
  const FileData da = read_all(a);
  const FileData db = read_all(b);
  ASSERT_GE(da.size(), min_datasets) << a;
  ASSERT_EQ(da.size(), db.size()) << b;
  for (const auto& [path, sa] : da) {
    const auto it = db.find(path);
    ASSERT_NE(it, db.end()) << path;
    EXPECT_EQ(it->second.times, sa.times) << b << " " << path;
    ASSERT_EQ(it->second.values.size(), sa.values.size()) << path;
    size_t ndiff = 0;
    float worst = 0.0f;
    for (size_t i = 0; i < sa.values.size(); ++i)
      if (std::memcmp(&sa.values[i], &it->second.values[i], sizeof(float)) != 0) {
        ++ndiff;
        worst = std::max(worst, std::fabs(sa.values[i] - it->second.values[i]));
      }
    EXPECT_EQ(ndiff, 0u) << b << " " << path << ": largest difference " << worst;
  }
}

// The files of an ASCII hot-start set as its super file lists them (folder/<base>.sup, names
// relative to the folder): file name -> bytes. Two runs may hold the same set in different
// folders of the base.
inline std::map<std::string, std::string> ascii_set(const std::filesystem::path& folder, const std::string& sup) {
  std::map<std::string, std::string> out;
  std::ifstream in(folder / sup);
  std::string l;
  while (std::getline(in, l)) {
    const size_t q = l.find('"');
    if (l.rfind("DATA", 0) != 0 || q == std::string::npos) continue;
    const std::filesystem::path f = folder / l.substr(q + 1, l.rfind('"') - q - 1);
    std::ifstream d(f, std::ios::binary);
    out[f.filename().string()] = std::string(std::istreambuf_iterator<char>(d), std::istreambuf_iterator<char>());
  }
  return out;
}

// The two runs' sets hold the same files with the same bytes, at least `min_files` of them.
inline void expect_same_ascii_set(const std::filesystem::path& a, const std::filesystem::path& b, const std::string& sup,
                                  size_t min_files) {
  const auto sa = ascii_set(a, sup), sb = ascii_set(b, sup);
  EXPECT_GE(sa.size(), min_files);
  EXPECT_EQ(sa.size(), sb.size());
  for (const auto& [name, bytes] : sa) {
    const auto it = sb.find(name);
    ASSERT_NE(it, sb.end()) << name;
    EXPECT_TRUE(it->second == bytes) << name << " differs";
  }
}

}  // namespace hottest
