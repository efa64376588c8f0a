// In-process start-up of a Cartesian explicit case for the suspended-sediment tests (A-D and
// cohesive): the grid, boundary strings and cards of the test, the driver's start-up, then the
// state the test sets and the routines it calls.
#pragma once

#include <cmath>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "explicit/explicit_driver.h"
#include "explicit/explicit_legacy.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "main/driver.h"
#include "main/tel_fixture.h"
#include "main/tqr2d.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

namespace tqrtest {

inline std::string bid_file_text(const std::vector<std::vector<int>>& strings) {
  std::string t = std::to_string(strings.size()) + "\n";
  for (const auto& s : strings) {
    t += std::to_string(s.size()) + "\n";
    for (int id : s) t += std::to_string(id) + " ";
    t += "\n";
  }
  return t;
}

inline std::string level_string_block(int k, const std::string& level = "0.0") {
  return "BOUNDARY_BEGIN\n  CELLSTRING \"b.bid\" " + std::to_string(k) + "\n  WSE_BEGIN\n    WSE_CONSTANT " + level +
         "\n  WSE_END\nBOUNDARY_END\n";
}
inline std::string flux_string_block(int k, const std::string& q) {
  return "BOUNDARY_BEGIN\n  CELLSTRING \"b.bid\" " + std::to_string(k) + "\n  FLUX_BEGIN\n    FLUX_VALUE " + q +
         " m^3/s\n  FLUX_END\nBOUNDARY_END\n";
}

// The numbers of a console line, when it holds nothing else.
inline std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  std::string tok;
  while (in >> tok) {
    try {
      size_t used = 0;
      v.push_back(std::stod(tok, &used));
      if (used != tok.size()) return {};
    } catch (...) {
      return {};
    }
  }
  return v;
}

// Index of the first console line that holds exactly these numbers (-1 when none).
inline int line_with_numbers(const std::vector<std::string>& lines, const std::vector<double>& want) {
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::vector<double> v = numbers(lines[k]);
    if (v.size() != want.size()) continue;
    bool same = true;
    for (size_t j = 0; j < v.size(); ++j) same = same && std::fabs(v[j] - want[j]) <= 1e-6 * std::fabs(want[j]) + 1e-9;
    if (same) return static_cast<int>(k);
  }
  return -1;
}

struct SuspendedCase : CaseFolderTest {
  tqr::EXP_DEF saved_exp = tqr::g_exp;
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::TIME_DEF saved_time = tqr::g_time;
  tqr::GEO_DEF saved_geo = tqr::g_geo;
  tqr::BND_DEF saved_bnd = tqr::g_bnd;
  tqr::MET_DEF saved_met = tqr::g_met;
  tqr::WAVE_DEF saved_wave = tqr::g_wave;
  tqr::OUT_DEF saved_out = tqr::g_out;
  tqr::SED_DEF saved_sed = tqr::g_sed;
  int nx = 0, ny = 0;
  std::string last_out;  // console of the last start-up, also when it stopped

  void TearDown() override {
    tqr::g_exp = saved_exp;
    tqr::g_flow = saved_flow;
    tqr::g_time = saved_time;
    tqr::g_geo = saved_geo;
    tqr::g_bnd = saved_bnd;
    tqr::g_met = saved_met;
    tqr::g_wave = saved_wave;
    tqr::g_out = saved_out;
    tqr::g_sed = saved_sed;
    CaseFolderTest::TearDown();
  }

  // Grid of cols x rows cells of `size` metres (one depth per cell from the south row), the cards
  // after the grid and time cards, optional boundary strings; returns the start-up's console.
  std::string start(int cols, int rows, float size, const std::vector<float>& depths,
                    const std::string& cards, const std::vector<std::vector<int>>& strings = {}) {
    nx = cols;
    ny = rows;
    dir.write("case_grid.cart",
              cart_grid_text(std::vector<float>(static_cast<size_t>(cols), size),
                             std::vector<float>(static_cast<size_t>(rows), size), depths));
    if (!strings.empty()) dir.write("b.bid", bid_file_text(strings));
    dir.write("case.tqcards",
              "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n"
              "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\n" +
                  cards + "END_PARAMETERS\n");
    keep_cartesian_grid("case.tqcards");
    tqr::g_run = tqr::RUN_DEF{};
    tqr::STEERING_DEFAULT();
    std::istringstream in;
    std::exception_ptr stop;
    const std::string out = capture_stdout([&] {
      try {
        tqr::GET_COM_ARG({"case.tqcards", "--non-interactive"}, in);
        tqr::g_run.flowon = true;
        tqr::SOLUTION_SCHEME_OPTION();
        tqr::EXP_C_START();
      } catch (...) {
        stop = std::current_exception();
      }
    });
    last_out = out;
    if (stop) std::rethrow_exception(stop);  // the message is in last_out
    return out;
  }
  // The fixture's 3 x 3 telescoping grid (cells of 1 m, 1 m deep) with these cards and strings.
  std::string start_tel(const std::string& cards, const std::vector<std::vector<int>>& strings = {}) {
    nx = ny = 3;
    if (!strings.empty()) dir.write("b.bid", bid_file_text(strings));
    dir.write("case.tqcards", "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\nHYDRO_TIMESTEP 0.1 sec\n"
                              "SIMULATION_DURATION 1 hrs\n" + cards + "END_PARAMETERS\n");
    tqr::g_run = tqr::RUN_DEF{};
    tqr::STEERING_DEFAULT();
    std::istringstream in;
    std::exception_ptr stop;
    const std::string out = capture_stdout([&] {
      try {
        tqr::GET_COM_ARG({"case.tqcards", "--non-interactive"}, in);
        tqr::g_run.flowon = true;
        tqr::SOLUTION_SCHEME_OPTION();
        tqr::EXP_T_START();
      } catch (...) {
        stop = std::current_exception();
      }
    });
    last_out = out;
    if (stop) std::rethrow_exception(stop);
    return out;
  }
  std::string start_uniform(int cols, int rows, float size, float depth, const std::string& cards,
                            const std::vector<std::vector<int>>& strings = {}) {
    return start(cols, rows, size, std::vector<float>(static_cast<size_t>(cols * rows), depth), cards,
                 strings);
  }
  // Active id of column c, row r (1-based, rows from the south); every cell is active here.
  int id(int c, int r) const { return c + (r - 1) * nx; }
};

}  // namespace tqrtest
