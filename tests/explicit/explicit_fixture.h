// Fixtures of the explicit-solver tests.
//
// Card and file text (namespace tqrtest):
//   bid_text(strings)         a boundary cell-string file: the count, then each string's length and ids
//   boundary_block(k, body)   BOUNDARY_BEGIN / CELLSTRING "b.bid" k / body / BOUNDARY_END
//   wse_block(k), tide_block(k), flux_block(k, q)
//                             a level string at 0, a 30 deg tide of 0.1 m, a flux of q m3/s on string k
//   uniform_tel(ni, nj, size) a telescoping grid of ni x nj square cells, numbered row by row
// Real program runs (namespace tqrtest):
//   run_case(dir, cards, name)  writes <name>.tqcards in dir and runs tqr2d --non-interactive on it
//   h5_floats(file, dataset)    a dataset of an output file as one flat list (empty if unreadable)
//   wse_output(folder, name)    the water-level output of case `name`: its own file or the solution file
// In-process runs: derive the fixture from tqrtest::ExplicitCaseTest (a CaseFolderTest). It saves the
// records an explicit run changes and restores them after the test; then
//   start_cart(wx, wy, depths, cards, strings)  case_grid.cart of column widths wx, row widths wy and one
//                                depth per cell from the south row
//   start_columns(wx, rows, depth_of_col, cards, strings, dy)  the same with `rows` rows of dy and one
//                                depth per column
//   start_tel(tel, cards, strings)  case.tel of the given text
// write b.bid when `strings` has any, a case.tqcards of the grid origin, the explicit scheme, `cards` and
// END_PARAMETERS, start the driver for the grid (EXP_C_START or EXP_T_START) and return the console
// text; a stop prints that text and is thrown again. Then
//   steps(n, after)   n steps of the driver for the grid (after() after each), console captured
//   id(c, r)          the cell of column c, row r of a grid numbered row by row from the south (nx set
//                     by start_cart/start_columns, or by the test)
//   mirror_dummies()  dummy cells take the level of the active cell they mirror
//   set_level(f)      the level of every active cell from f(x), made the level of the step
//   volume()          water volume over the active cells, m3
#pragma once

#include <gtest/gtest.h>
#include <hdf5.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "explicit/explicit_driver.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "geospatial/tel_test_util.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tel_fixture.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

namespace tqrtest {

inline std::string bid_text(const std::vector<std::vector<int>>& strings) {
  std::string t = std::to_string(strings.size()) + "\n";
  for (const auto& s : strings) {
    t += std::to_string(s.size()) + "\n";
    for (int id : s) t += std::to_string(id) + " ";
    t += "\n";
  }
  return t;
}

inline std::string boundary_block(int k, const std::string& body) {
  return "BOUNDARY_BEGIN\n  CELLSTRING \"b.bid\" " + std::to_string(k) + "\n" + body + "BOUNDARY_END\n";
}
inline std::string wse_block(int k) {
  return boundary_block(k, "  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\n");
}
inline std::string tide_block(int k) {
  return boundary_block(k, "  HARMONIC_BEGIN\n    HARMONIC 30 0.1 0\n  HARMONIC_END\n");
}
inline std::string flux_block(int k, const std::string& q = "100") {
  return boundary_block(k, "  FLUX_BEGIN\n    FLUX_VALUE " + q + " m^3/s\n  FLUX_END\n");
}

inline std::string uniform_tel(int ni, int nj, float size) {
  return teltest::tel_text(teltest::uniform_recs(ni, nj, size, size));
}

inline RunResult run_case(const TempDir& dir, const std::string& cards, const std::string& name = "case") {
  dir.write(name + ".tqcards", cards);
  return run_tqr2d(dir.str(), {name + ".tqcards", "--non-interactive"});
}

inline std::vector<float> h5_floats(const std::filesystem::path& file, const std::string& dataset) {
  std::vector<float> v;
  const hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  if (f < 0) return v;
  const hid_t d = H5Dopen2(f, dataset.c_str(), H5P_DEFAULT);
  if (d >= 0) {
    const hid_t sp = H5Dget_space(d);
    v.resize(static_cast<size_t>(H5Sget_simple_extent_npoints(sp)));
    if (H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()) < 0) v.clear();
    H5Sclose(sp);
    H5Dclose(d);
  }
  H5Fclose(f);
  return v;
}

inline std::filesystem::path wse_output(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path own = folder / (name + "_wse.h5");
  return std::filesystem::exists(own) ? own : folder / (name + "_sol.h5");
}

// Runs f with standard output captured and returns that text; when f stops, the text is printed
// (the stop's message, for the test that expects it or for the failure) and the stop thrown again.
template <class F>
std::string echo_on_stop(F&& f) {
  std::exception_ptr stop;
  const std::string out = capture_stdout([&] {
    try {
      f();
    } catch (...) {
      stop = std::current_exception();
    }
  });
  if (stop) {
    std::cout << out;
    std::rethrow_exception(stop);
  }
  return out;
}

struct ExplicitCaseTest : CaseFolderTest {
  tqr::EXP_DEF saved_exp = tqr::g_exp;
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::TIME_DEF saved_time = tqr::g_time;
  tqr::GEO_DEF saved_geo = tqr::g_geo;
  tqr::BND_DEF saved_bnd = tqr::g_bnd;
  tqr::MET_DEF saved_met = tqr::g_met;
  tqr::WAVE_DEF saved_wave = tqr::g_wave;
  tqr::OUT_DEF saved_out = tqr::g_out;
  tqr::FRIC_DEF saved_fric = tqr::g_fric;
  tqr::SAL_DEF saved_sal = tqr::g_sal;
  tqr::SED_DEF saved_sed = tqr::g_sed;
  int nx = 0, ny = 0;

  void TearDown() override {
    tqr::g_exp = saved_exp;
    tqr::g_flow = saved_flow;
    tqr::g_time = saved_time;
    tqr::g_geo = saved_geo;
    tqr::g_bnd = saved_bnd;
    tqr::g_met = saved_met;
    tqr::g_wave = saved_wave;
    tqr::g_out = saved_out;
    tqr::g_fric = saved_fric;
    tqr::g_sal = saved_sal;
    tqr::g_sed = saved_sed;
    CaseFolderTest::TearDown();
  }

  std::string start_cart(const std::vector<float>& wx, const std::vector<float>& wy,
                         const std::vector<float>& depths, const std::string& cards,
                         const std::vector<std::vector<int>>& strings = {}) {
    nx = static_cast<int>(wx.size());
    ny = static_cast<int>(wy.size());
    dir.write("case_grid.cart", cart_grid_text(wx, wy, depths));
    write_cards("GRID_FILE \"case_grid.cart\"\n", cards, strings);
    keep_cartesian_grid("case.tqcards");
    return start_driver(false);
  }
  std::string start_columns(const std::vector<float>& wx, int rows, const std::vector<float>& depth_of_col,
                            const std::string& cards, const std::vector<std::vector<int>>& strings = {},
                            float dy = 100.0f) {
    std::vector<float> depths;
    for (int r = 0; r < rows; ++r) depths.insert(depths.end(), depth_of_col.begin(), depth_of_col.end());
    return start_cart(wx, std::vector<float>(static_cast<size_t>(rows), dy), depths, cards, strings);
  }
  std::string start_tel(const std::string& tel, const std::string& cards,
                        const std::vector<std::vector<int>>& strings = {}) {
    dir.write("case.tel", tel);
    write_cards("", cards, strings);
    return start_driver(true);
  }

  int id(int c, int r) const { return c + (r - 1) * nx; }

  static void steps(int n, const std::function<void()>& after = {}) {
    echo_on_stop([&] {
      for (int s = 0; s < n; ++s) {
        if (tqr::g_geo.igridtype == 1) tqr::EXP_T_STEP();
        else tqr::EXP_C_STEP();
        if (after) after();
      }
    });
  }
  static void mirror_dummies() {
    if (tqr::g_geo.igridtype == 1) {
      for (int k = 1; k <= tqr::g_exp.nghostpair; ++k)
        tqr::g_flow.eta(tqr::g_exp.ghostpair(2, k)) = tqr::g_flow.eta(tqr::g_exp.ghostpair(1, k));
    } else {
      tqr::UPDATEDUMMYCELLS(tqr::g_flow.eta);
    }
  }
  static void set_level(const std::function<float(float)>& f) {
    for (int i = 1; i <= tqr::g_geo.ncells; ++i) tqr::g_flow.eta(i) = f(tqr::g_geo.x(i));
    mirror_dummies();
    tqr::g_exp.etanew = tqr::g_flow.eta;
  }
  static double volume() {
    double v = 0.0;
    for (int i = 1; i <= tqr::g_geo.ncells; ++i)
      v += (static_cast<double>(tqr::g_flow.eta(i)) - tqr::g_geo.zb(i)) * tqr::g_geo.dx(i) * tqr::g_geo.dy(i);
    return v;
  }

 private:
  void write_cards(const std::string& grid_card, const std::string& cards,
                   const std::vector<std::vector<int>>& strings) {
    if (!strings.empty()) dir.write("b.bid", bid_text(strings));
    dir.write("case.tqcards", grid_card + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n" + cards +
                                  "END_PARAMETERS\n");
  }
  std::string start_driver(bool tel) {
    tqr::g_run = tqr::RUN_DEF{};
    tqr::STEERING_DEFAULT();
    std::istringstream in;
    return echo_on_stop([&] {
      tqr::GET_COM_ARG({"case.tqcards", "--non-interactive"}, in);
      tqr::g_run.flowon = true;
      tqr::SOLUTION_SCHEME_OPTION();
      tqr::PRESTART_EXP_SHARED();
      tqr::SIM_START_PRINT();
      if (tel) tqr::EXP_T_START();
      else tqr::EXP_C_START();
    });
  }
};

}  // namespace tqrtest
