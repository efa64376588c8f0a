// In-process start-up of a Cartesian explicit case for the suspended-sediment tests (A-D and
// cohesive): the grid, boundary strings and cards of the test, the driver's start-up, then the
// state the test sets and the routines it calls.
#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "explicit/explicit_fixture.h"
#include "explicit/explicit_legacy.h"
#include "main/tqr2d.h"

namespace tqrtest {

inline std::string bid_file_text(const std::vector<std::vector<int>>& strings) { return bid_text(strings); }

inline std::string level_string_block(int k, const std::string& level = "0.0") {
  return boundary_block(k, "  WSE_BEGIN\n    WSE_CONSTANT " + level + "\n  WSE_END\n");
}
inline std::string flux_string_block(int k, const std::string& q) { return flux_block(k, q); }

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

struct SuspendedCase : ExplicitCaseTest {
  std::string last_out;  // console of the last start-up, also when it stopped

  // Grid of cols x rows cells of `size` metres (one depth per cell from the south row), the cards
  // after the grid and time cards, optional boundary strings; returns the start-up's console.
  std::string start(int cols, int rows, float size, const std::vector<float>& depths,
                    const std::string& cards, const std::vector<std::vector<int>>& strings = {}) {
    nx = cols;
    ny = rows;
    dir.write("case_grid.cart",
              cart_grid_text(std::vector<float>(static_cast<size_t>(cols), size),
                             std::vector<float>(static_cast<size_t>(rows), size), depths));
    if (!strings.empty()) dir.write("b.bid", bid_text(strings));
    dir.write("case.tqcards",
              "GRID_FILE \"case_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n"
              "HYDRO_TIMESTEP 1 sec\nSIMULATION_DURATION 1 hrs\n" +
                  cards + "END_PARAMETERS\n");
    keep_cartesian_grid("case.tqcards");
    return run_start(false);
  }
  // The fixture's 3 x 3 telescoping grid (cells of 1 m, 1 m deep) with these cards and strings.
  std::string start_tel(const std::string& cards, const std::vector<std::vector<int>>& strings = {}) {
    nx = ny = 3;
    if (!strings.empty()) dir.write("b.bid", bid_text(strings));
    dir.write("case.tqcards", "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\nHYDRO_TIMESTEP 0.1 sec\n"
                              "SIMULATION_DURATION 1 hrs\n" + cards + "END_PARAMETERS\n");
    return run_start(true);
  }
  std::string start_uniform(int cols, int rows, float size, float depth, const std::string& cards,
                            const std::vector<std::vector<int>>& strings = {}) {
    return start(cols, rows, size, std::vector<float>(static_cast<size_t>(cols * rows), depth), cards,
                 strings);
  }
  // Active id of column c, row r (1-based, rows from the south); every cell is active here.

 private:
  // The driver's start-up of case.tqcards for the grid; the console is kept in last_out, also
  // when the start-up stops (the stop is thrown again, its message in last_out).
  std::string run_start(bool tel) {
    tqr::g_run = tqr::RUN_DEF{};
    tqr::STEERING_DEFAULT();
    std::istringstream in;
    std::exception_ptr stop;
    const std::string out = capture_stdout([&] {
      try {
        tqr::GET_COM_ARG({"case.tqcards", "--non-interactive"}, in);
        tqr::g_run.flowon = true;
        tqr::SOLUTION_SCHEME_OPTION();
        tqr::PRESTART_EXP_SHARED();
        tqr::SIM_START_PRINT();
        if (tel) tqr::EXP_T_START();
        else tqr::EXP_C_START();
      } catch (...) {
        stop = std::current_exception();
      }
    });
    last_out = out;
    if (stop) std::rethrow_exception(stop);
    return out;
  }
};

}  // namespace tqrtest
