// Case folders for hot-start tests: whole runs (TQR_FLOW) and start-ups (PRESTART) in-process on
// the closed basin of 100 x 10 cells of 100 m, 10 m deep, or on the 3 x 3 telescoping grid.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "support/flow_step_hook.h"
#include "support/initial_level_hook.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tqr2d.h"
#include "main/tel_fixture.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "statistics/statistics.h"
#include "support/test_support.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

namespace hottest {

namespace fs = std::filesystem;

inline std::string basin_grid_text() {
  std::string t =
      "GRID_ANGLE 0\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nGRID_NUMBER_CELLS_X 100\nGRID_NUMBER_CELLS_Y 10\n"
      "GRID_RESOLUTION_X 100\nGRID_RESOLUTION_Y 100\nGRID_DEPTHS_BEGIN\n";
  for (int i = 0; i < 1000; ++i) t += "10.0\n";
  return t + "GRID_DEPTHS_END\n";
}

struct HotCase : tqrtest::CaseFolderTest {
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::TIME_DEF saved_time = tqr::g_time;
  tqr::MET_DEF saved_met = tqr::g_met;
  tqr::HOT_DEF saved_hot = tqr::g_hot;
  tqr::BND_DEF saved_bnd = tqr::g_bnd;
  tqr::SED_DEF saved_sed = tqr::g_sed;
  tqr::SAL_DEF saved_sal = tqr::g_sal;
  tqr::HEAT_DEF saved_heat = tqr::g_heat;
  tqr::STAT_DEF saved_stat = tqr::g_stat;

  void TearDown() override {
    tqr::g_initial_level_hook = nullptr;
    tqr::g_flow_imp_test_hook = nullptr;
    tqr::g_flow = saved_flow;
    tqr::g_time = saved_time;
    tqr::g_met = saved_met;
    tqr::g_hot = saved_hot;
    tqr::g_bnd = saved_bnd;
    tqr::g_sed = saved_sed;
    tqr::g_sal = saved_sal;
    tqr::g_heat = saved_heat;
    tqr::g_stat = saved_stat;
    // Output groups and time lists outlive a run in the process: the next test starts without.
    tqr::g_out.outlist = tqr::OUT_DEF{}.outlist;
    tqr::g_out.timelist = tqr::OUT_DEF{}.timelist;
    CaseFolderTest::TearDown();
  }

  // Makes `sub` (a folder of the case folder, created when missing) the working folder.
  void enter(const std::string& sub) {
    const fs::path p = dir.path() / sub;
    fs::create_directories(p);
    fs::current_path(p);
  }

  // Writes the card file (basin.tqcards on the basin grid, or case.tqcards on the 3 x 3 grid
  // case.tel when `tel` is set) in the working folder and runs the model on it (or only its
  // start-up); returns the console text.
  static std::string run(const std::string& cards, float (*level)(float, float) = nullptr, bool tel = false,
                         bool whole_run = true) {
    std::string head;
    if (tel) {
      std::ofstream("case.tel") << tqrtest::tel_grid_3x3();
    } else {
      std::ofstream("basin_grid.cart") << basin_grid_text();
      head = "GRID_FILE \"basin_grid.cart\"\n";
    }
    const std::string cardfile = tel ? "case.tqcards" : "basin.tqcards";
    std::ofstream(cardfile) << head + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\n" + cards;
    tqr::g_run = tqr::RUN_DEF{};
    tqr::STEERING_DEFAULT();
    tqr::g_initial_level_hook = level;
    std::istringstream in;
    testing::internal::CaptureStdout();
    try {
      tqr::GET_COM_ARG({cardfile, "--non-interactive"}, in);
      tqr::g_run.flowon = true;
      tqr::SOLUTION_SCHEME_OPTION();
      if (whole_run) tqr::TQR_FLOW();
      else tqr::PRESTART();
    } catch (...) {
      ADD_FAILURE() << "the run stopped:\n" << testing::internal::GetCapturedStdout();
      throw;
    }
    return testing::internal::GetCapturedStdout();
  }
};

}  // namespace hottest
