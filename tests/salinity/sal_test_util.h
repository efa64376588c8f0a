// Shared set-up of the salinity and temperature tests: the module records put back after each
// test, card passes over card text, and small series and model-data files.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "support/test_support.h"
#include "temperature/temperature.h"
#include "utilities/run_def.h"

namespace saltest {

// Fresh salinity, temperature and boundary records per test; every record a test touches is
// put back afterwards.
struct ScalarTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  std::string folder;  // dir with its separator
  tqr::SAL_DEF saved_sal = tqr::g_sal;
  tqr::HEAT_DEF saved_heat = tqr::g_heat;
  tqr::BND_DEF saved_bnd = tqr::g_bnd;
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::TIME_DEF saved_time = tqr::g_time;
  tqr::RUN_DEF saved_run = tqr::g_run;
  tqr::Array1<tqr::OUTPUT_TIME_LIST> saved_outlist = tqr::g_out.outlist;

  void SetUp() override {
    tqr::SAL_DEFAULT();
    tqr::HEAT_DEFAULT();
    tqr::g_bnd = tqr::BND_DEF{};
    folder = dir.str() + "/";
    tqr::g_run.flowpath = folder;
    tqr::g_run.mpfile = folder + "case_mp.h5";
  }
  void TearDown() override {
    tqr::g_sal = saved_sal;
    tqr::g_heat = saved_heat;
    tqr::g_bnd = saved_bnd;
    tqr::g_flow = saved_flow;
    tqr::g_time = saved_time;
    tqr::g_run = saved_run;
    tqr::g_out.outlist = saved_outlist;
  }

  // Offers every line of `text` to the salinity then the temperature card reader as the card
  // pass does; returns the names neither took.
  static std::vector<std::string> cards(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return tqrtest::offer_cards(lines, [](const std::string& c) {
      bool found = false;
      tqr::SAL_CARDS(c, found);
      if (!found) tqr::HEAT_CARDS(c, found);
      return found;
    });
  }
};

// An XYS series file text of (time, value) pairs.
inline std::string xys(const std::vector<std::pair<float, float>>& pts) {
  std::ostringstream o;
  o << "XYS 2 " << pts.size() << " \"series\"\n";
  for (const auto& [t, v] : pts) o << t << " " << v << "\n";
  return o.str();
}

}  // namespace saltest
