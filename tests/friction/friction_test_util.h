// Helpers shared by the friction tests: card offers, a small grid with dummy cells, saved records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/cardfile.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"

namespace frictest {

// Offers every card line to FRIC_CARDS as the card pass does; returns the unrecognised names.
inline std::vector<std::string> fric_cards(const std::vector<std::string>& lines) {
  tqr::CardFile& cf = tqr::card_unit(77);
  cf.assign(lines, "case.tqcards");
  std::vector<std::string> unknown;
  std::string name;
  while (cf.read_card_name(name)) {
    bool found = false;
    tqr::FRIC_CARDS(name, found);
    if (!found) unknown.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
  }
  return unknown;
}

// Console text of a call that must stop the run.
template <class F>
std::string stop_text(F&& f) {
  return tqrtest::capture_stdout([&] { EXPECT_THROW(f(), tqr::StopRequest); });
}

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
    g.ncellsfull = 9;
    g.ncells = 8;
    g.ncellsD = 10;
    g.nfacemax = 4;
    g.ncellpoly = 0;
    g.full2cell.resize(9);
    int c = 0;
    for (int i = 1; i <= 9; ++i) g.full2cell(i) = i == 5 ? 0 : ++c;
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
    tqr::g_flow.iwet.resize(10, 1);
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
