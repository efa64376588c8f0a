// Case-folder fixture of the boundary-row tests that start a small run in this process: the flow,
// time, meteorological and friction records are put back and the initial-level hook cleared after
// each test.
#pragma once

#include "flow/flow.h"
#include "friction/friction.h"
#include "hotstart/hotstart.h"
#include "main/tel_fixture.h"
#include "meteorological/met.h"
#include "support/initial_level_hook.h"
#include "utilities/run_def.h"

namespace bndtest {

struct StartedRunCase : tqrtest::CaseFolderTest {
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::TIME_DEF saved_time = tqr::g_time;
  tqr::MET_DEF saved_met = tqr::g_met;
  tqr::FRIC_DEF saved_fric = tqr::g_fric;

  void TearDown() override {
    tqr::g_initial_level_hook = nullptr;
    tqr::g_flow = saved_flow;
    tqr::g_time = saved_time;
    tqr::g_met = saved_met;
    tqr::g_fric = saved_fric;
    CaseFolderTest::TearDown();
  }
};

}  // namespace bndtest
