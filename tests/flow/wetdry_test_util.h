// Grids and flow state for the flow and scheme tests: small Cartesian grid files and telescoping
// records read through the real readers, with the face factors, the closed-face list and the flow
// arrays set up as the start-up does.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "output/output.h"
#include "../geospatial/tel_test_util.h"
#include "boundaries/bnd_strings.h"
#include "boundaries/boundaries.h"
#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

namespace wdtest {

// Cartesian grid text: columns of widths wx (from -x to +x), rows of widths wy (from -y to
// +y), one depth per cell row by row from the -y edge; a depth of -999 makes the cell inactive.
inline std::string cart_text(const std::vector<float>& wx, const std::vector<float>& wy,
                             const std::vector<float>& depths) {
  return tqrtest::cart_grid_text(wx, wy, depths);
}

// Fresh grid and flow state per test; the records it touches are restored afterwards.
struct FlowStateTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  tqr::RUN_DEF saved_run = tqr::g_run;
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::TIME_DEF saved_time = tqr::g_time;
  tqr::INTERP_DEF saved_interp = tqr::g_interp;
  tqr::BND_DEF saved_bnd = tqr::g_bnd;
  tqr::FRIC_DEF saved_fric = tqr::g_fric;
  tqr::WAVE_DEF saved_wave = tqr::g_wave;
  int ni = 0;

  void TearDown() override {
    tqr::g_run = saved_run;
    tqr::g_flow = saved_flow;
    tqr::g_time = saved_time;
    tqr::g_interp = saved_interp;
    tqr::g_bnd = saved_bnd;
    tqr::g_fric = saved_fric;
    tqr::g_wave = saved_wave;
    tqr::g_geo = tqr::GEO_DEF{};
    tqr::g_der = tqr::DER_DEF{};
  }

  // Geometry, face factors, closed faces, and the flow state of a flow-only run with default
  // settings: every array allocated, water level 0, every cell wet.
  void finish_grid() {
    tqr::GEO_INIT(tqr::geo_run());
    tqr::INTERP_INIT();
    tqr::g_bnd = tqr::BND_DEF{};
    tqr::BND_INIT();
    tqr::FLOW_DEFAULT();
    tqr::g_run.couplingmode = 2;
    tqr::FLOW_ALLOC();
    tqr::g_flow.diswall.resize(tqr::g_geo.ncellsD, 1.0e8f);
    tqr::FRIC_INIT();
    tqr::WAVE_INIT();
  }
  void cart(const std::vector<float>& wx, const std::vector<float>& wy, const std::vector<float>& depths) {
    tqr::g_geo = tqr::GEO_DEF{};
    tqr::GEO_DEFAULT();
    ni = static_cast<int>(wx.size());
    tqr::g_run.gridfile = dir.write("case_grid.cart", cart_text(wx, wy, depths));
    tqr::READ_GRID_CART(tqr::g_flow.kwbversion);
    finish_grid();
  }
  // A mesh from the text of a .2dm file, read through its own reader.
  void mesh(const std::string& text) {
    tqr::g_geo = tqr::GEO_DEF{};
    tqr::GEO_DEFAULT();
    ni = 0;
    tqr::g_run.gridfile = dir.write("case.2dm", text);
    tqr::READ_2DM(tqr::g_out.geooutsw);
    finish_grid();
  }
  // ni x nj cells of `size` metres with the given depths (row by row), or all `depth` deep.
  void uniform(int nx, int ny, float size, const std::vector<float>& depths) {
    cart(std::vector<float>(static_cast<size_t>(nx), size), std::vector<float>(static_cast<size_t>(ny), size),
         depths);
  }
  void uniform(int nx, int ny, float size = 1.0f, float depth = 1.0f) {
    uniform(nx, ny, size, std::vector<float>(static_cast<size_t>(nx * ny), depth));
  }
  void tel(const std::vector<teltest::TelRec>& recs) {
    tqr::g_geo = tqr::GEO_DEF{};
    tqr::GEO_DEFAULT();
    ni = 0;
    tqr::g_run.telfile = dir.write("case.tel", teltest::tel_text(recs));
    tqr::READ_TEL();
    finish_grid();
  }

  // Active cell of column i, row j of a Cartesian grid.
  int cell(int i, int j) const { return tqr::g_geo.full2cell((j - 1) * ni + i); }
  // Slot of the face of cell i that has direction code d (1 +y, 2 +x, 3 -y, 4 -x).
  static int face(int i, int d) {
    for (int k = 1; k <= tqr::g_geo.ncface(i); ++k)
      if (tqr::g_geo.idirface(k, i) == d) return k;
    ADD_FAILURE() << "cell " << i << " has no face of direction " << d;
    return 1;
  }
  static int nbr(int i, int d) { return tqr::g_geo.cell2cell(face(i, d), i); }

  // Water level eta in every cell (dummy cells included).
  static void level(float eta) {
    for (int i = 1; i <= tqr::g_geo.ncellsD; ++i) tqr::g_flow.p(i) = tqr::g_flow.grav * eta;
  }
  // Adds one open-boundary string on the faces of direction d of the given cells and lists the
  // closed faces again.
  static void open_string(const std::vector<int>& cells, int d) {
    tqr::BND_DEF& b = tqr::g_bnd;
    tqr::Array1<tqr::BND_TYPE> strs(b.nbndstr + 1);
    for (int s = 1; s <= b.nbndstr; ++s) strs(s) = b.bnd_str(s);
    tqr::BND_TYPE& str = strs(b.nbndstr + 1);
    str.nbndcells = static_cast<int>(cells.size());
    str.cells.resize(str.nbndcells);
    str.faces.resize(str.nbndcells);
    for (int n = 1; n <= str.nbndcells; ++n) {
      str.cells(n) = cells[static_cast<size_t>(n - 1)];
      str.faces(n) = face(str.cells(n), d);
    }
    b.bnd_str = strs;
    ++b.nbndstr;
    tqr::BND_CLOSED_FACES();
  }
};

}  // namespace wdtest
