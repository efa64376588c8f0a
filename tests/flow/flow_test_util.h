// Helpers shared by the flow module tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "roller/roller.h"
#include "sediment/sediment.h"
#include "solvers/solvers.h"
#include "support/test_support.h"
#include "temperature/temperature.h"
#include "utilities/cardfile.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"

namespace flowtest {

// Offers every card line to FLOW_CARDS as the card pass does; returns the unrecognised names.
inline std::vector<std::string> flow_cards(const std::vector<std::string>& lines,
                                           bool messages = true) {
  return tqrtest::offer_cards(lines, [messages](const std::string& name) {
    bool found = false;
    tqr::FLOW_CARDS(name, found, messages);
    return found;
  });
}

using tqrtest::stop_text;

// Fresh flow, solver and neighbouring records; error stops throw. Restores what it touches.
struct FlowTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqr::RUN_DEF saved_run = tqr::g_run;
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::TIME_DEF saved_time = tqr::g_time;
  tqr::SOLV_DEF saved_solv = tqr::g_solv;
  tqr::GEO_DEF saved_geo = tqr::g_geo;
  tqr::SED_DEF saved_sed = tqr::g_sed;
  tqr::ROL_DEF saved_rol = tqr::g_rol;
  tqr::HEAT_DEF saved_heat = tqr::g_heat;

  void SetUp() override {
    tqr::g_flow.kwbversion = -1.0f;
    tqr::FLOW_DEFAULT();
    tqr::SOLV_DEFAULT();
    tqr::g_geo = tqr::GEO_DEF{};
    tqr::g_sed = tqr::SED_DEF{};
  }
  void TearDown() override {
    tqr::card_unit(77).close();
    tqr::g_run = saved_run;
    tqr::g_flow = saved_flow;
    tqr::g_time = saved_time;
    tqr::g_solv = saved_solv;
    tqr::g_geo = saved_geo;
    tqr::g_sed = saved_sed;
    tqr::g_rol = saved_rol;
    tqr::g_heat = saved_heat;
  }

  // A Cartesian grid of n active cells (one face per side) plus one dummy cell, bed at -2 m.
  static void simple_grid(int n) {
    tqr::g_geo = tqr::GEO_DEF{};
    tqr::GEO_DEF& g = tqr::g_geo;
    g.ncells = n;
    g.ncellsD = n + 1;
    g.nfacemax = 4;
    g.ncellsimple = 0;
    g.areaavg = 100.0f;
    // Isolated cells (no faces): enough for the solver set-up that FLOW_INIT may repeat.
    g.ncface.resize(n + 1, 0);
    g.cell2cell.resize(4, n + 1, 0);
    g.zb.resize(n + 1, -2.0f);
    g.lat.resize(n + 1, 0.0f);
    g.y.resize(n + 1, 0.0f);
    // A row of cells along x, the dummy cell n + 1 beyond both ends, each cell owning its +x face
    // (the first also its -x face), so that the wetting and drying of FLOW_INIT can walk it.
    g.x.resize(n + 1, 0.0f);
    g.areap.resize(n + 1, 100.0f);
    g.ncface.resize(n + 1, 0);
    g.nuface.resize(n + 1, 0);
    g.cell2cell.resize(4, n + 1, 0);
    g.nbrface.resize(4, n + 1, 0);
    g.idirface.resize(4, n + 1, 0);
    g.kuface.resize(4, n + 1, 0);
    for (int i = 1; i <= n; ++i) {
      g.x(i) = 10.0f * static_cast<float>(i);
      g.ncface(i) = 2;
      g.cell2cell(1, i) = i < n ? i + 1 : n + 1;
      g.cell2cell(2, i) = i > 1 ? i - 1 : n + 1;
      g.idirface(1, i) = 2, g.idirface(2, i) = 4;
      g.nbrface(1, i) = 2, g.nbrface(2, i) = 1;
      g.kuface(++g.nuface(i), i) = 1;
      if (i == 1) g.kuface(++g.nuface(i), i) = 2;
    }
    // The face weights, as the start-up makes them before FLOW_INIT (its wet/dry pass reads them).
    tqr::INTERP_INIT();
  }
};

}  // namespace flowtest
