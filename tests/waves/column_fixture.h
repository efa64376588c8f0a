// Test helpers for the column kernel: the hand-built record and a scoped OpenMP thread count.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include "column_record.h"

namespace wavetest {

// Thread count of the OpenMP runtime for one test, restored afterwards.
class OmpThreads {
 public:
  explicit OmpThreads(int n) : old_(omp_get_max_threads()) { omp_set_num_threads(n); }
  ~OmpThreads() { omp_set_num_threads(old_); }

 private:
  int old_;
};

}  // namespace wavetest
