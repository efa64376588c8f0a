// Helpers shared by the grid module tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "modeldata/voqa.h"
#include "output/output.h"
#include "support/test_support.h"
#include "utilities/cardfile.h"
#include "utilities/run_def.h"
#include "utilities/stop.h"

namespace geotest {

inline std::string fixture(const std::string& name) {
  return std::string(TQR_SOURCE_DIR) + "/tests/geospatial/data/" + name;
}

// Console text of a call that must stop the run.
template <class F>
std::string stop_text(F&& f) {
  return tqrtest::capture_stdout([&] { EXPECT_THROW(f(), tqr::StopRequest); });
}

// Fresh grid module in a temp folder; error stops throw. Restores the records it touches.
struct GeoTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  tqr::RUN_DEF saved_run = tqr::g_run;
  float saved_kwb = tqr::g_flow.kwbversion;
  tqr::OUT_DEF saved_out = tqr::g_out;

  void SetUp() override {
    tqr::g_geo = tqr::GEO_DEF{};
    tqr::GEO_DEFAULT();
    tqr::g_flow.kwbversion = -1.0f;
  }
  void TearDown() override {
    tqr::card_unit(77).close();
    tqr::g_run = saved_run;
    tqr::g_flow.kwbversion = saved_kwb;
    tqr::g_out = saved_out;
    tqr::g_geo = tqr::GEO_DEF{};
  }

  // Reads a Cartesian grid text file as the run's grid.
  void read_cart(const std::string& file) {
    tqr::g_run.gridfile = file;
    tqr::READ_GRID_CART(tqr::g_flow.kwbversion);
  }
  std::string write(const std::string& name, const std::string& text) { return dir.write(name, text); }
};

// Offers every card line of `lines` to GEO_CARDS as the start-up card pass does (comments
// skipped); returns the names that it did not recognise.
inline std::vector<std::string> geo_cards(const std::vector<std::string>& lines, bool fullpass = true) {
  tqr::CardFile& cf = tqr::card_unit(77);
  cf.assign(lines, "case.tqcards");
  std::vector<std::string> unknown;
  std::string name;
  while (cf.read_card_name(name)) {
    if (name[0] == '!' || name[0] == '#') continue;
    bool found = false;
    tqr::GEO_CARDS(name, found, fullpass, tqr::g_flow.kwbversion);
    if (!found) {
      size_t e = name.find_last_not_of(' ');
      unknown.push_back(e == std::string::npos ? std::string() : name.substr(0, e + 1));
    }
  }
  return unknown;
}

// Contents of a grid file; a name left empty is not written.
struct GridContents {
  std::vector<float> coordsi = {10, 30, 60}, coordsj = {5, 20};
  std::vector<std::int32_t> types = {1, 0, 1, 1, 1, 1};
  std::vector<float> depths = {1, -999, 3, 4, 5, 6};
  std::string coordsi_name = "CoordsI";
};

inline void make_grid_file(const std::string& name, const GridContents& s) {
  using namespace tqr;
  VqId file = -1, grid = -1, props = -1, ds = -1;
  ASSERT_GT(vqCreateFile(name, true, file), 0);
  ASSERT_GE(vqCreateGenericGroup(file, "Grid", grid), 0);
  if (!s.coordsi_name.empty()) {
    ASSERT_GE(vqWritePropertyFloat(grid, s.coordsi_name, static_cast<int>(s.coordsi.size()),
                                   s.coordsi.data(), -1), 0);
  }
  ASSERT_GE(vqWritePropertyFloat(grid, "CoordsJ", static_cast<int>(s.coordsj.size()),
                                 s.coordsj.data(), -1), 0);
  ASSERT_GE(vqCreatePropertyGroup(grid, props), 0);
  ASSERT_GE(vqWritePropertyInt(props, "CellTypes", static_cast<int>(s.types.size()), s.types.data(), -1),
            0);
  if (!s.depths.empty()) {
    ASSERT_GE(vqCreateScalarDataset(grid, "Datasets/Depth", "m", "Hours", -1, ds), 0);
    ASSERT_GE(vqWriteScalarTimestep(ds, 0.0, static_cast<int>(s.depths.size()), s.depths.data()), 0);
    vqCloseGroup(ds);
  }
  vqCloseGroup(props);
  vqCloseGroup(grid);
  vqCloseFile(file);
}

}  // namespace geotest
