// Manufactured cell equations for the solver tests: a Cartesian grid read from a `.cart` file
// (with a land block, so dummy cells lie inside the grid too), a diagonally dominant equation
// whose exact solution is known in every cell, and hand-made neighbour tables for the matrix
// tests.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "output/output.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "solvers/solvers.h"
#include "solvers/solvers_lib.h"
#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

namespace solvtest {

// Writes an ni x nj Cartesian grid of 10 m cells; cells (i, j) for which land(i, j) is true are
// inactive.
template <class Land>
std::string cart_text(int ni, int nj, Land land) {
  std::ostringstream o;
  o << "GRID_TYPE RECTILINEAR\nGRID_VERSION 1.0\nGRID_MODIFICATION_NUMBER 0\n"
    << "GRID_ORIGIN_X 0.0 'm'\nGRID_ORIGIN_Y 0.0 'm'\n"
    << "GRID_NUMBER_CELLS_X " << ni << "\nGRID_NUMBER_CELLS_Y " << nj << "\n";
  o << "GRID_RESOLUTION_X_BEGIN\n";
  for (int i = 0; i < ni; ++i) o << "10.0\n";
  o << "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
  for (int j = 0; j < nj; ++j) o << "10.0\n";
  o << "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
  for (int k = 0; k < ni * nj; ++k) o << "2.0\n";
  o << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) o << (land(i, j) ? 0 : 1) << "\n";
  o << "GRID_ACTIVITY_END\n";
  return o.str();
}

// A cell equation with its exact solution `exact` (dummy cells included).
struct Equation {
  tqr::Array2<float> acoef;
  tqr::Array1<float> su, sp, exact;
};

// Diagonally dominant, symmetric across interior faces: the coefficient of a face depends on its
// two cells only; sp < 0 adds to the diagonal. su is made so that `exact` solves it.
inline Equation manufactured(float spscale = 0.2f) {
  const tqr::GEO_DEF& g = tqr::g_geo;
  Equation e;
  e.acoef.resize(g.nfacemax, g.ncellsD, 0.0f);
  e.su.resize(g.ncellsD, 0.0f);
  e.sp.resize(g.ncellsD, 0.0f);
  e.exact.resize(g.ncellsD, 0.0f);
  for (int i = 1; i <= g.ncellsD; ++i)
    e.exact(i) = std::sin(0.013f * g.x(i)) + 0.5f * std::cos(0.021f * g.y(i)) + 0.1f;
  for (int i = 1; i <= g.ncells; ++i) {
    float S = 0.0f, T = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      const int lo = std::min(i, j), hi = std::max(i, j);
      const float a = 1.0f + 0.5f * std::sin(0.7f * static_cast<float>(lo) + 0.3f * static_cast<float>(hi));
      e.acoef(k, i) = a;
      S += a;
      T += a * e.exact(j);
    }
    e.sp(i) = -spscale * (1.0f + 0.5f * std::cos(static_cast<float>(i)));
    e.su(i) = (S - e.sp(i)) * e.exact(i) - T;
  }
  return e;
}

// Root mean square of the equation's residual for phi (relaxation 1), in double precision.
inline double rms_residual(const Equation& e, const tqr::Array1<float>& phi) {
  const tqr::GEO_DEF& g = tqr::g_geo;
  double sum = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    double S = 0.0, T = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      S += e.acoef(k, i);
      T += double(e.acoef(k, i)) * phi(g.cell2cell(k, i));
    }
    const double r = T + e.su(i) - (S - e.sp(i)) * phi(i);
    sum += r * r;
  }
  return std::sqrt(sum / g.ncells);
}

// Fresh grid, flow and solver records for a test; restores them afterwards.
struct SolverTest : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  tqr::RUN_DEF saved_run = tqr::g_run;
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  tqr::DIAG_DEF saved_diag = tqr::g_diag;
  int saved_threads = omp_get_max_threads();

  void SetUp() override {
    tqr::GEO_DEFAULT();
    tqr::SOLV_DEFAULT();
  }
  void TearDown() override {
    tqr::g_run = saved_run;
    tqr::g_flow = saved_flow;
    tqr::g_diag = saved_diag;
    tqr::GEO_DEFAULT();
    tqr::g_csr = tqr::CSR_DEF{};
    tqr::SOLV_DEFAULT();
    omp_set_num_threads(saved_threads);
  }

  // Reads an ni x nj Cartesian grid with a 3 x 2 land block and sets the flow arrays SOLVE
  // reads (all cells wet, relaxation 1, iteration limits `nit`).
  template <class Land>
  void cart_grid(int ni, int nj, Land land, int nit = 20) {
    tqr::g_run.gridfile = dir.write("case_grid.cart", cart_text(ni, nj, land));
    tqr::READ_GRID_CART(tqr::g_flow.kwbversion);
    tqr::GEO_INIT(tqr::geo_run());
    tqr::g_flow.iwet.resize(tqr::g_geo.ncellsD, 1);
    for (int q = 1; q <= 5; ++q) {
      tqr::g_flow.relaxsolv(q) = 1.0f;
      tqr::g_flow.maxitsolv(q) = tqr::g_flow.maxitsolv0(q) = nit;
      tqr::g_flow.ressolv(q) = 0.0f;
    }
  }
  void cart_grid(int ni = 14, int nj = 11, int nit = 20) {
    cart_grid(ni, nj, [](int i, int j) { return i >= 5 && i <= 7 && j >= 4 && j <= 5; }, nit);
  }
};

// A start vector: the exact solution in the dummy cells, 0 in the active cells.
inline tqr::Array1<float> start_vector(const Equation& e) {
  tqr::Array1<float> phi = e.exact;
  for (int i = 1; i <= tqr::g_geo.ncells; ++i) phi(i) = 0.0f;
  return phi;
}

}  // namespace solvtest
