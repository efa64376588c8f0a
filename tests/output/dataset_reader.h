// Reads one dataset of a model-data solution file back: reference time, times, units and the
// values of its first step (full grid, components interleaved for vectors).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "modeldata/voqa_calls.h"

namespace tqrtest {

struct Dataset {
  int status = -1;  // 0 when the dataset was found and read
  double reftime = 0.0;
  std::vector<double> times;
  std::vector<float> first_step;
  std::string units;
};

inline Dataset read_dataset(const std::filesystem::path& file, const std::string& path, int ncomp = 1) {
  using namespace tqr;
  Dataset d;
  VqStatus st = 0;
  VqId f = -1, g = -1;
  VQ_OPEN_FILE(file.string(), true, f, st);
  if (st < 0) return d;
  VQ_OPEN_GROUP(f, path, g, st);
  if (st >= 0) {
    int nt = 0, n = 0;
    VQ_READ_REFTIME(g, d.reftime, st);
    VQ_GET_DATASET_NUM_TIMES(g, nt, st);
    VQ_GET_DATASET_NUMVALS(g, n, st);
    VQ_GET_DATASET_UNITS(g, d.units, st);
    d.times.assign(static_cast<size_t>(nt), -1.0);
    if (nt > 0) VQ_GET_DATASET_TIMES(g, nt, d.times.data(), st);
    d.first_step.assign(static_cast<size_t>(n * ncomp), 0.0f);
    if (ncomp == 1)
      VQ_READ_SCALAR_VALUES_TIMESTEP(g, 1, n, d.first_step.data(), st);
    else
      VQ_READ_VECTOR_VALUES_TIMESTEP(g, 1, n, ncomp, d.first_step.data(), st);
    d.status = st;
    VQ_CLOSE_GROUP(g, st);
  }
  VQ_CLOSE_FILE(f, st);
  return d;
}

}  // namespace tqrtest
