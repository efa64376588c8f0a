// In-process flow runs for tests: start-up from a card file written in the test's case folder,
// from a level given as a function of the cell centre, then time steps as the time loop takes
// them. The flow, time and meteorological records are put back after each test.
#pragma once

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "flow/flow.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tel_fixture.h"
#include "main/tqr2d.h"
#include "meteorological/met.h"
#include "support/initial_level_hook.h"
#include "support/test_support.h"

namespace tqrtest {

// Starts the run of the card file `name` in the working folder from the level eta0(x, y), as the
// program does, and returns the console text of the start-up.
inline std::string start_case(const std::string& name, float (*eta0)(float, float)) {
  tqr::g_run = tqr::RUN_DEF{};
  tqr::STEERING_DEFAULT();
  tqr::g_initial_level_hook = eta0;
  keep_cartesian_grid(name);
  std::istringstream in;
  return capture_stdout([&] {
    tqr::GET_COM_ARG({name, "--non-interactive"}, in);
    tqr::g_run.flowon = true;
    tqr::SOLUTION_SCHEME_OPTION();
    tqr::PRESTART();
  });
}

struct FlowStepTest : CaseFolderTest {
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::TIME_DEF saved_time = tqr::g_time;
  tqr::MET_DEF saved_met = tqr::g_met;

  void TearDown() override {
    tqr::g_initial_level_hook = nullptr;
    tqr::g_flow = saved_flow;
    tqr::g_time = saved_time;
    tqr::g_met = saved_met;
    CaseFolderTest::TearDown();
  }

  // Writes `name` with `cards` (the grid card and origin first), starts the run from the level
  // eta0(x, y) and returns the console text of the start-up.
  std::string start_run(const std::string& name, const std::string& cards, float (*eta0)(float, float)) {
    dir.write(name, cards);
    return start_case(name, eta0);
  }
  // n time steps as the time loop takes them, calling after() at the end of each.
  static std::string steps(int n, const std::function<void()>& after = {}) {
    return capture_stdout([&] {
      for (int s = 0; s < n; ++s) {
        tqr::TIMING();
        tqr::FLOW_IMP();
        tqr::FLOW_UPDATE();
        if (after) after();
      }
    });
  }
};

// A flow-step test run with hypre's multigrid and with the program's own as the pressure
// preconditioner (the parameter, `kBothMultigrids`): a preconditioner changes the path of the
// solves, not the answer.
struct BothMultigridsTest : FlowStepTest, ::testing::WithParamInterface<const char*> {
  void SetUp() override {
    FlowStepTest::SetUp();
    setenv("TQR2D_PRESSURE_AMG", GetParam(), 1);
  }
  void TearDown() override {
    unsetenv("TQR2D_PRESSURE_AMG");
    FlowStepTest::TearDown();
  }
};
#define TQR_BOTH_MULTIGRIDS(suite)                                                  \
  INSTANTIATE_TEST_SUITE_P(BothMultigrids, suite, ::testing::Values("hypre", "own"), \
                           [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); })

}  // namespace tqrtest
