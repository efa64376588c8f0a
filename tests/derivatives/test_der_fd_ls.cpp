// Finite-difference and weighted least-squares gradient weights, and the one-cell derivatives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "der_test_util.h"

using namespace tqr;
using dertest::cell_at;
using dertest::DerTest;
using dertest::expect_stencil;
using dertest::xstencil;
using dertest::ystencil;

namespace {

// Gradient of a + b x + c y through op at every active cell (dummy values from the same field).
void expect_linear_exact(const GRADCOEF_TYPE& op, const Array1<float>& phi, float b, float c) {
  Array1<float> gx(g_geo.ncellsD, 0.0f), gy(g_geo.ncellsD, 0.0f);
  DER_GRAD_EVAL(op, 0, phi, gx, gy);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    EXPECT_NEAR(gx(i), b, 2e-5f) << i;
    EXPECT_NEAR(gy(i), c, 2e-5f) << i;
  }
}

// ---------------------------------------------------------------- finite differences

struct FiniteDifference : DerTest {};

TEST_F(FiniteDifference, CentralOnUniformAndThreePointOnUnevenSpacing) {
  cart({10, 10, 10}, {4, 4, 4});
  init(8);
  ASSERT_EQ(g_der.ngradmeth, 8);
  const GEO_DEF& g = g_geo;
  const int c = cell_at(15, 6);
  expect_stencil(xstencil(g_der.goa, c), {{g.cell2cell(2, c), 0.05f}, {g.cell2cell(4, c), -0.05f}});
  expect_stencil(ystencil(g_der.goa, c), {{g.cell2cell(1, c), 0.125f}, {g.cell2cell(3, c), -0.125f}});

  cart({10, 20, 30}, {5, 15});
  init(8);
  const int m = cell_at(20, 2.5f);  // a = 25 to the +x centre, b = 15 to the -x centre
  ASSERT_EQ(g_der.goa.ncx(m), 3);
  EXPECT_EQ(g_der.goa.icx(1, m), m);
  EXPECT_NEAR(g_der.goa.wcx(1, m), (25.0f - 15.0f) / (25.0f * 15.0f), 1e-6);
  const Array1<float> phi = field([](float x, float y) { return 4.0f - 0.7f * x + 0.2f * y; });
  expect_linear_exact(g_der.goa, phi, -0.7f, 0.2f);
}

TEST_F(FiniteDifference, OneSidedPairsNextToDryCells) {
  cart({10, 20, 30, 10}, {5, 15, 5});
  const GEO_DEF& g = g_geo;
  const int c = cell_at(20, 12.5f), c2 = cell_at(45, 12.5f);
  const int west = g.cell2cell(4, c), north = g.cell2cell(1, c);
  const int east2 = g.cell2cell(2, c2), west2 = g.cell2cell(4, c2);  // west2 is c
  g_flow.iwet(west) = 0;
  g_flow.iwet(north) = 0;
  g_flow.iwet(east2) = 0;
  init(8);
  expect_stencil(xstencil(g_der.gow, c), {{c, -1.0f / 25.0f}, {g.cell2cell(2, c), 1.0f / 25.0f}});
  expect_stencil(ystencil(g_der.gow, c), {{c, 1.0f / 10.0f}, {g.cell2cell(3, c), -1.0f / 10.0f}});
  expect_stencil(xstencil(g_der.gow, c2), {{c2, 1.0f / 25.0f}, {west2, -1.0f / 25.0f}});
  const Array1<float> phi = field([](float x, float y) { return 1.0f + 0.3f * x - 0.6f * y; });
  Array1<float> gx(g.ncellsD, 0.0f), gy(g.ncellsD, 0.0f);
  DER_GRAD_EVAL(g_der.gow, 0, phi, gx, gy);
  for (int i : {c, c2}) {
    EXPECT_NEAR(gx(i), 0.3f, 1e-5) << i;
    EXPECT_NEAR(gy(i), -0.6f, 1e-5) << i;
  }
  // Both x neighbours dry: no x stencil; the y stencil is built on its own.
  g_flow.iwet(g.cell2cell(2, c)) = 0;
  init(8);
  EXPECT_EQ(g_der.gow.ncx(c), 0);
  EXPECT_EQ(g_der.gow.ncy(c), 2);
}

TEST_F(FiniteDifference, TelescopingGridWithJointCellsIsRefused) {
  tel(teltest::joint_recs());
  const std::string out = tqrtest::capture_stdout([&] { EXPECT_THROW(init(8), StopRequest); });
  EXPECT_NE(out.find("ERROR: Cannot use CBFD scheme for Telescoping or Unstructured Grids"), std::string::npos)
      << out;
  tel(teltest::uniform_recs(3, 3, 2, 2));  // all regular: accepted whatever the file type
  init(8);
  EXPECT_EQ(g_der.goa.ncx(5), 2);
}

// ---------------------------------------------------------------- weighted least squares

struct LeastSquares : DerTest {};

TEST_F(LeastSquares, CentralWeightsOnAUniformGridForEveryPower) {
  for (int power : {0, 1, 2}) {
    SCOPED_TRACE(power);
    cart({10, 10, 10}, {10, 10, 10});
    g_der.idpow = power;
    init(6);
    EXPECT_EQ(g_der.goa.nsten, 5);  // sized for the cell and its four faces
    const GEO_DEF& g = g_geo;
    expect_stencil(xstencil(g_der.goa, 5), {{g.cell2cell(2, 5), 0.05f}, {g.cell2cell(4, 5), -0.05f}});
    expect_stencil(ystencil(g_der.goa, 5), {{g.cell2cell(1, 5), 0.05f}, {g.cell2cell(3, 5), -0.05f}});
  }
}

TEST_F(LeastSquares, LinearFieldIsExactOnUnevenAndTelescopingGrids) {
  const auto phi_of = [](float x, float y) { return 2.0f + 0.4f * x - 1.5f * y; };
  cart_file(geotest::fixture("grid_3x2.cart"));
  init(6);
  expect_linear_exact(g_der.gow, field(phi_of), 0.4f, -1.5f);
  tel(dertest::step_recs(2, 3, 2));
  init(6);
  EXPECT_EQ(g_der.goa.nsten, 7);
  expect_linear_exact(g_der.goa, field(phi_of), 0.4f, -1.5f);
}

TEST_F(LeastSquares, IllConditionedCellsFallBackToGreenGaussWithAWarning) {
  struct Case {
    float h;
    int power;
    bool warned;
  };
  // With power 2 the determinant is 4 / h^4: below 1e-10 from about 447 m on.
  for (const Case& c : std::vector<Case>{{400, 2, false}, {500, 2, true}, {500, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.h) + " m, power " + std::to_string(c.power));
    cart({c.h, c.h, c.h}, {c.h, c.h});
    g_der.idpow = c.power;
    const std::string out = tqrtest::capture_stdout([&] { init(6); });
    const bool warned = out.find("WARNING: Problem in Cell-based weighted least-squares method") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << out;
    if (warned) {
      EXPECT_TRUE(tqrtest::contains_in_order(
          out, {"  Ill conditioned matrix\n", "  Cell: ", "  Calculating using CBGG\n"}))
          << out;
    }
    // Either way the stencils are central differences.
    expect_stencil(xstencil(g_der.goa, 2), {{g_geo.cell2cell(2, 2), 0.5f / c.h}, {g_geo.cell2cell(4, 2), -0.5f / c.h}});
  }
  // A wet cell whose neighbours are all dry.
  cart({10, 10, 10}, {10, 10, 10});
  for (int k = 1; k <= 4; ++k) g_flow.iwet(g_geo.cell2cell(k, 5)) = 0;
  const std::string out = tqrtest::capture_stdout([&] { init(6); });
  EXPECT_NE(out.find("  Cell: " + std::string(11, ' ') + "5\n"), std::string::npos) << out;
  EXPECT_EQ(g_der.gow.ncx(5), 0);
  EXPECT_EQ(g_der.gow.ncy(5), 0);
}

// ---------------------------------------------------------------- one-cell derivatives

struct OneCell : DerTest {};

TEST_F(OneCell, SecondDerivativesOfAQuadraticVelocityField) {
  cart({10, 10, 10, 10, 10}, {8, 8, 8, 8});
  init(1);
  const GEO_DEF& g = g_geo;
  const Array1<float> u = field([](float x, float y) { return 0.01f * x * x + 0.02f * x * y - 0.03f * y * y; });
  const Array1<float> v = field([](float x, float y) { return -0.02f * x * x + 0.05f * y * y; });
  // Gradients: from the operator at the active cells, analytic at the dummy cells.
  Array1<float> dux = field([](float x, float y) { return 0.02f * x + 0.02f * y; });
  Array1<float> duy = field([](float x, float y) { return 0.02f * x - 0.06f * y; });
  Array1<float> dvx = field([](float x, float) { return -0.04f * x; });
  Array1<float> dvy = field([](float, float y) { return 0.1f * y; });
  DER_GRADVEC_EVAL(g_der.gow, 0, u, v, dux, duy, dvx, dvy);
  Array1<float> rx(g.ncellsD, -7.0f), ry(g.ncellsD, -7.0f);
  CURVXY(g_der.gow, dux, duy, rx, ry);
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_NEAR(rx(i), 0.02f, 1e-5) << i;
    EXPECT_NEAR(ry(i), -0.06f, 1e-5) << i;
    float a = 0.0f, b = 0.0f;
    D2XY2D(g_der.gow, i, dvx, dvy, a, b);
    EXPECT_NEAR(a, -0.04f, 1e-5) << i;
    EXPECT_NEAR(b, 0.1f, 1e-5) << i;
    float c = 0.0f, d = 0.0f;
    DXY2D(g_der.gow, i, dux, c, d);
    EXPECT_EQ(c, rx(i));
    DY2D(g_der.gow, i, duy, d);
    EXPECT_EQ(d, ry(i));
  }
  for (int i = g.ncells + 1; i <= g.ncellsD; ++i) EXPECT_EQ(rx(i), -7.0f);

  // A dry neighbour leaves a one-member-shorter x stencil; each stencil keeps its own count.
  g_flow.iwet(g.cell2cell(2, 8)) = 0;
  init(1);
  CURVXY(g_der.gow, dux, duy, rx, ry);
  float r = 0.0f;
  DX2D(g_der.gow, 8, dux, r);
  EXPECT_EQ(r, rx(8));

  // Across a face: the plain difference over the centre distance where the offsets vanish, and
  // towards a dummy cell whatever the gradients.
  const Array1<float> big(g.ncellsD, 1.0e3f);
  EXPECT_FLOAT_EQ(DK2D(8, 2, u, big, big), (u(g.cell2cell(2, 8)) - u(8)) / 10.0f);
  EXPECT_FLOAT_EQ(DK2D(1, 4, u, big, big), (u(g.cell2cell(4, 1)) - u(1)) / g.dn(4, 1));
}

}  // namespace
