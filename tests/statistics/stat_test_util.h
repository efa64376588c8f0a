// Module records the statistics tests change, saved and restored around each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/flow.h"
#include "modeldata/voqa_calls.h"
#include "hotstart/hotstart.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "statistics/statistics.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

namespace stattest {

struct SavedRecords {
  tqr::STAT_DEF stat = tqr::g_stat;
  tqr::OUT_DEF out = tqr::g_out;
  tqr::RUN_DEF run = tqr::g_run;
  tqr::TIME_DEF time = tqr::g_time;
  tqr::FLOW_DEF flow = tqr::g_flow;
  tqr::SED_DEF sed = tqr::g_sed;
  tqr::SAL_DEF sal = tqr::g_sal;
  tqr::WAVE_DEF wave = tqr::g_wave;
  tqr::HOT_DEF hot = tqr::g_hot;
  tqr::DIAG_DEF diag = tqr::g_diag;

  ~SavedRecords() {
    tqr::diag_file().close();
    tqr::card_unit(77).close();
    tqr::g_stat = stat;
    tqr::g_out = out;
    tqr::g_run = run;
    tqr::g_time = time;
    tqr::g_flow = flow;
    tqr::g_sed = sed;
    tqr::g_sal = sal;
    tqr::g_wave = wave;
    tqr::g_hot = hot;
    tqr::g_diag = diag;
  }
};

// Sets the model clock to t seconds.
// Model time t (s) at the end of a step of `step` seconds (g_time.dtime8 when 0); t = 0 is the
// start, before the first step. Scheduled window ends follow the step times.
inline void set_time(double t, double step = 0.0) {
  if (step > 0.0) tqr::g_time.dtime8 = step;
  tqr::g_time.ntime = t > 0.0 ? 1 : 0;
  tqr::g_time.timesec8 = t;
  tqr::g_time.timesec = static_cast<float>(t);
  tqr::g_time.timehrs = static_cast<float>(t / 3600.0);
}

// Paths of the scalar, then the vector datasets of a model-data file (empty when it cannot be opened).
inline std::vector<std::string> dataset_paths(const std::string& file) {
  std::vector<std::string> all;
  tqr::VqStatus st = 0;
  tqr::VqId f = -1;
  tqr::VQ_OPEN_FILE(file, true, f, st);
  if (st < 0) return all;
  int n = 0, len = 0;
  std::vector<std::string> p;
  tqr::VQ_GET_SCALAR_DATASETS_INFO(f, n, len, st);
  if (st >= 0 && n > 0) {
    tqr::VQ_GET_SCALAR_DATASET_PATHS(f, n, len, p, st);
    all.insert(all.end(), p.begin(), p.end());
  }
  n = 0;
  p.clear();
  tqr::VQ_GET_VECTOR_DATASETS_INFO(f, n, len, st);
  if (st >= 0 && n > 0) {
    tqr::VQ_GET_VECTOR_DATASET_PATHS(f, n, len, p, st);
    all.insert(all.end(), p.begin(), p.end());
  }
  tqr::VQ_CLOSE_FILE(f, st);
  for (auto& s : all) s.erase(s.find_last_not_of(' ') + 1);
  return all;
}

}  // namespace stattest
