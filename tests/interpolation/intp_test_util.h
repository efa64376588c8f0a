// Shared fixture of the interpolation-weight tests: error stops throw, a temp folder, and the
// run and grid records restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include "geospatial/geo.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

namespace intptest {

struct WeightsTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  tqr::RUN_DEF saved_run = tqr::g_run;
  void TearDown() override {
    tqr::g_run = saved_run;
    tqr::g_geo = tqr::GEO_DEF{};
  }
};

}  // namespace intptest
