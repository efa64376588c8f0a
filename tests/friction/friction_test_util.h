// Helpers shared by the friction tests: card offers, a small grid with dummy cells, saved records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "io/model_grid.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/cardfile.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"

namespace frictest {

// Offers every card line to FRIC_CARDS as the card pass does; returns the unrecognised names.
inline std::vector<std::string> fric_cards(const std::vector<std::string>& lines) {
  return tqrtest::offer_cards(lines, [](const std::string& name) {
    bool found = false;
    tqr::FRIC_CARDS(name, found);
    return found;
  });
}

using tqrtest::stop_text;

// Fresh friction, flow and grid records; error stops throw. Restores what it touches.
struct FricTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqr::RUN_DEF saved_run = tqr::g_run;
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::GEO_DEF saved_geo = tqr::g_geo;
  tqr::SED_DEF saved_sed = tqr::g_sed;
  tqr::WAVE_DEF saved_wave = tqr::g_wave;
  tqr::FRIC_DEF saved_fric = tqr::g_fric;

  void SetUp() override {
    tqr::FRIC_DEFAULT();
    tqr::g_flow = tqr::FLOW_DEF{};
    tqr::g_sed = tqr::SED_DEF{};
    tqr::g_wave = tqr::WAVE_DEF{};
    tqr::g_run.couplingmode = 2;
    tqr::g_run.mpfile.clear();
    tqr::g_run.flowpath.clear();
  }
  void TearDown() override {
    tqr::card_unit(77).close();
    tqr::g_run = saved_run;
    tqr::g_flow = saved_flow;
    tqr::g_geo = saved_geo;
    tqr::g_sed = saved_sed;
    tqr::g_wave = saved_wave;
    tqr::g_fric = saved_fric;
  }

  // A 3 x 3 full grid whose centre (full cell 5) is inactive: active cells 1..8 are full cells
  // 1-4 and 6-9. Dummy cell 9 has the dummy cell 10 behind its first face and active cell 3
  // behind its second; dummy cell 10 has no neighbour, then active cell 6.
  static void small_grid() {
    tqr::GEO_DEF& g = tqr::g_geo;
    g = tqr::GEO_DEF{};
    use_model_grid_3x3();
    g.nfacemax = 4;
    g.ncface.resize(10, 4);
    g.cell2cell.resize(4, 10, 0);
    g.ncface(9) = 2;
    g.cell2cell(1, 9) = 10;
    g.cell2cell(2, 9) = 3;
    g.ncface(10) = 3;
    g.cell2cell(2, 10) = 6;
    g.cell2cell(3, 10) = 7;
    for (auto* a : {&g.zb, &g.dzbx, &g.dzby}) a->resize(10, 0.0f);
    g.areap.resize(10, 100.0f);
    tqr::g_flow.nfsch = 0;
  }

  // Flow fields of every cell: depth h, velocity (u, v), no wave mass flux.
  static void flow_state(float h, float u, float v) {
    tqr::FLOW_DEF& f = tqr::g_flow;
    const long n = tqr::g_geo.ncellsD;
    f.h.resize(n, h);
    f.u.resize(n, u);
    f.v.resize(n, v);
    f.uv.resize(n, 0.0f);
    f.us.resize(n, 0.0f);
    f.vs.resize(n, 0.0f);
  }
};

}  // namespace frictest
