// Water properties, Coriolis parameter, streamline curvature and the wet-cell count.
#include <cmath>

#include "flow_test_util.h"

using namespace tqr;

namespace {

TEST(WaterProperties, DensityFormulasAgainstKnownValues) {
  struct Case {
    const char* name;
    float (*fn)(float, float);
    float t, s, rho, tol;
  };
  // For Crowley at 10 C and 30 ppt the expected value is written out term by term, with -5 as the
  // distance from 35 ppt: 1028.14 - 1.204 - 3.91 = 1023.026.
  const Case cases[] = {
      {"UNESCO pure water at 0 C", WATER_DENSITY_UNESCO, 0, 0, 999.842594f, 1e-4f},
      {"UNESCO sea water at 15 C", WATER_DENSITY_UNESCO, 15, 35, 1025.9728f, 2e-3f},
      {"UNESCO standard sea water at 25 C", WATER_DENSITY_UNESCO, 25, 35, 1023.343f, 5e-3f},
      {"Fofonoff is the same equation", WATER_DENSITY_FOFONOFF, 15, 35, 1025.9728f, 2e-3f},
      {"Eckart pure water at 0 C", WATER_DENSITY_EKART, 0, 0, 1000.0f * 5890.0f / (1779.5f + 0.698f * 5890.0f), 1e-3f},
      {"Crowley at 0 C", WATER_DENSITY_CROWLEY, 0, 35, 1028.14f, 1e-3f},
      {"Crowley at 10 C, 30 ppt", WATER_DENSITY_CROWLEY, 10, 30,
       1028.14f - 0.735f - 0.469f + (0.802f - 0.02f) * -5.0f, 1e-3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.fn(c.t, c.s), c.rho, c.tol);
  }
}

TEST(WaterProperties, Viscosity) {
  EXPECT_NEAR(WATER_VISCOSITY_KINEMATIC(0.0f), 1.793e-6f, 1e-12f);
  EXPECT_NEAR(WATER_VISCOSITY_KINEMATIC(15.0f), 1.139e-6f, 2e-9f);
  // Dynamic viscosity over density is the kinematic one; FLOW_INIT arrives at this same 1.1812e-6
  // by default.
  EXPECT_NEAR(WATER_VISCOSITY_DYNAMIC(15.0f, 35.0f) / WATER_DENSITY_UNESCO(15.0f, 35.0f), 1.1812e-6f, 1e-9f);
  EXPECT_NEAR(WATER_VISCOSITY_DYNAMIC(0.0f, 0.0f), 1.802863e-3f, 1e-9f);
}

TEST(Rotation, CoriolisParameter) {
  EXPECT_NEAR(CORIOLIS_FPLANE(45.0f), 1.02845e-4f, 1e-9f);
  // The parameter changes sign with the hemisphere.
  EXPECT_NEAR(CORIOLIS_FPLANE(-90.0f), -1.4544411e-4f, 1e-10f);
  EXPECT_FLOAT_EQ(CORIOLIS_FPLANE(0.0f), 0.0f);
  Array1<float> y(3), f(3);
  y(1) = -1000.0f;
  y(2) = 0.0f;
  y(3) = 2000.0f;
  CORIOLIS_BETAPLANE(y, 0.0f, 30.0f, f);
  // Change of the parameter per metre northwards at 30 degrees, about 1.977e-11, so 2000 m add
  // about 3.95e-8.
  const float beta = 1.4544411e-4f * std::cos(0.017453292f * 30.0f) / 6371000.0f;
  EXPECT_NEAR(f(2), 0.72722055e-4f, 1e-9f);
  EXPECT_NEAR(f(3) - f(2), 2000.0f * beta, 1e-11f);
  EXPECT_NEAR(f(1) - f(2), -1000.0f * beta, 1e-11f);
}

TEST(Rotation, StreamwiseCurvature) {
  // At zero speed the result must be 0, not the outcome of a division by zero.
  EXPECT_FLOAT_EQ(STREAMWISE_CURVATURE(0, 0, 0, 0, 0, 0, 0), 0.0f);
  EXPECT_FLOAT_EQ(STREAMWISE_CURVATURE(1, 0, 1, 0, 0, 0.1f, 0), 0.1f);
  // Solid-body rotation u = -w y, v = w x at (r, 0): speed w r, curvature terms give w^2 r ... / speed^1.5
  const float w = 0.5f, r = 2.0f;
  const float k = STREAMWISE_CURVATURE(0.0f, w * r, w * r, 0.0f, -w, w, 0.0f);
  // With w = 0.5 and r = 2 the speed is 1 and the curvature 0.5, which is 1 / r.
  EXPECT_NEAR(k, (w * r) * (w * r) * w / std::pow(w * r, 1.5f), 1e-6f);
}

struct WetCount : flowtest::FlowTest {};

TEST_F(WetCount, CountsCellsFlaggedExactlyOne) {
  g_geo.ncellsD = 5;
  g_flow.iwet.resize(5, 0);
  g_flow.iwet(1) = 1;
  // A flag of 2 must not be counted, so a test for non-zero would give 3 here instead of 2.
  g_flow.iwet(3) = 2;
  g_flow.iwet(5) = 1;
  EXPECT_EQ(NUMBER_WET_CELLS(), 2);
  // The flags stay set; the cell count alone bounds the loop.
  g_geo.ncellsD = 0;
  EXPECT_EQ(NUMBER_WET_CELLS(), 0);
}

}  // namespace
