// Reading a dataset of a model-data file written by a dredging run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modeldata/voqa_calls.h"

namespace dredgetest {

// Step `step` (0: the last) of the scalar dataset at `path` (e.g. "Simulation/<name>").
inline std::vector<float> scalar_step(const std::filesystem::path& file, const std::string& path, int step = 0) {
  using namespace tqr;
  std::vector<float> v;
  VqStatus st = 0;
  VqId f = -1, g = -1;
  VQ_OPEN_FILE(file.string(), true, f, st);
  EXPECT_GE(st, 0) << file;
  if (st < 0) return v;
  VQ_OPEN_GROUP(f, path, g, st);
  EXPECT_GE(st, 0) << path;
  if (st >= 0) {
    int nt = 0, n = 0;
    VQ_GET_DATASET_NUM_TIMES(g, nt, st);
    VQ_GET_DATASET_NUMVALS(g, n, st);
    v.assign(static_cast<size_t>(n), 0.0f);
    VQ_READ_SCALAR_VALUES_TIMESTEP(g, step > 0 ? step : nt, n, v.data(), st);
    VQ_CLOSE_GROUP(g, st);
  }
  VQ_CLOSE_FILE(f, st);
  return v;
}

}  // namespace dredgetest
