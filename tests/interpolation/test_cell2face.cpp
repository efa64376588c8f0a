// Cell-to-face interpolation: the linear factors and every mode of the face values, with the
// skewness correction of joint cells.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "output/output.h"
#include "../geospatial/tel_test_util.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;
using teltest::TelRec;

namespace {

constexpr float kUntouched = -12345.0f;

struct CellToFace : ::testing::Test {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  RUN_DEF saved_run = g_run;
  FLOW_DEF saved_flow = g_flow;
  INTERP_DEF saved_interp = g_interp;

  void TearDown() override {
    g_run = saved_run;
    g_flow = saved_flow;
    g_interp = saved_interp;
    g_geo = GEO_DEF{};
  }
  // Reads the grid, builds its geometry and factors, and makes every cell wet.
  void grid(const std::vector<TelRec>& recs) {
    g_geo = GEO_DEF{};
    GEO_DEFAULT();
    g_run.telfile = dir.write("case.tel", teltest::tel_text(recs));
    READ_TEL();
    GEO_INIT(geo_run());
    INTERP_INIT();
    g_flow.iwet.resize(g_geo.ncellsD, 1);
    g_flow.skewcor = true;
  }
  Array1<float> field(const std::function<float(float, float)>& f) const {
    Array1<float> v(g_geo.ncellsD);
    for (int i = 1; i <= g_geo.ncellsD; ++i) v(i) = f(g_geo.x(i), g_geo.y(i));
    return v;
  }
  Array2<float> faces() const { return Array2<float>(g_geo.nfacemax, g_geo.ncellsD, kUntouched); }
};

// Both slots of every face of the active cells hold the same value.
void expect_both_slots_equal(const Array2<float>& phik) {
  const GEO_DEF& g = g_geo;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k)
      EXPECT_EQ(phik(k, i), phik(g.nbrface(k, i), g.cell2cell(k, i))) << "cell " << i << " face " << k;
}

TEST_F(CellToFace, FactorsWeighTheNeighbourByTheCellsOwnSize) {
  grid(teltest::joint_recs());
  const Array2<float>& f = g_interp.fintp;
  EXPECT_FLOAT_EQ(f(2, 1), 2.0f / 3.0f);  // large cell towards each small one
  EXPECT_FLOAT_EQ(f(3, 1), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(f(4, 2), 1.0f / 3.0f);  // small cells towards the large one
  EXPECT_FLOAT_EQ(f(4, 3), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(f(3, 2), 0.5f);         // between the two small cells
  EXPECT_FLOAT_EQ(f(1, 1), 0.5f);         // towards a full-size dummy
  EXPECT_EQ(f(6, 1), 0.0f);               // beyond the cell's five faces
  EXPECT_EQ(f(3, 4), 0.0f);               // dummy cells get none

  grid(teltest::uniform_recs(3, 2, 2.0f, 1.0f));
  for (int i = 1; i <= g_geo.ncells; ++i)
    for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(g_interp.fintp(k, i), 0.5f);
}

TEST_F(CellToFace, LinearModeGivesTheMeanOnAUniformGridAndIsExactAcrossAJoint) {
  grid(teltest::uniform_recs(3, 3, 1.0f, 1.0f));
  Array1<float> phi = field([](float x, float y) { return x * x + 10 * y; });
  Array2<float> phik = faces();
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 0, phik);
  const GEO_DEF& g = g_geo;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(phik(k, i), 0.5f * (phi(i) + phi(g.cell2cell(k, i))));
  expect_both_slots_equal(phik);

  // Across the 2:1 joint a field linear in x is exact at the face (x = 10); gradients given but
  // the field has no y slope, so the skewness correction adds nothing.
  grid(teltest::joint_recs());
  phi = field([](float x, float) { return 3.0f + 0.5f * x; });
  Array1<float> gx(g_geo.ncellsD, 0.5f), gy(g_geo.ncellsD, 0.0f);
  phik = faces();
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 0, phik, gx, gy);
  EXPECT_FLOAT_EQ(phik(2, 1), 8.0f);
  EXPECT_FLOAT_EQ(phik(3, 1), 8.0f);
  EXPECT_FLOAT_EQ(phik(4, 2), 8.0f);
  EXPECT_FLOAT_EQ(phik(4, 3), 8.0f);
  EXPECT_FLOAT_EQ(phik(4, 1), phi(1));  // a y face towards the dummy below: same x
  expect_both_slots_equal(phik);
}

TEST_F(CellToFace, WetDryModesOnTheFaceBetweenTwoCells) {
  grid(teltest::pair_recs());  // cells 1 and 2; face 2 of cell 1 is face 4 of cell 2
  Array1<float> phi(g_geo.ncellsD, 0.0f);
  phi(1) = 2.0f;
  phi(2) = 6.0f;
  struct Case {
    int mode, wet1, wet2;
    float want;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 4.0f}, {1, 1, 1, 4.0f}, {1, 1, 0, 2.0f}, {1, 0, 1, 6.0f}, {1, 0, 0, 4.0f},
      {2, 0, 0, 4.0f}, {3, 1, 1, 4.0f}, {3, 1, 0, 0.0f}, {3, 0, 1, 0.0f}, {-1, 1, 0, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " wet " + std::to_string(c.wet1) +
                 std::to_string(c.wet2));
    g_flow.iwet(1) = c.wet1;
    g_flow.iwet(2) = c.wet2;
    Array2<float> phik = faces();
    Array1<float> grad(g_geo.ncellsD, 0.0f);
    INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, c.mode, phik, grad, grad);
    EXPECT_FLOAT_EQ(phik(2, 1), c.want);
    EXPECT_FLOAT_EQ(phik(4, 2), c.want);
  }
  // The gradient mode with a gradient: beside a dry cell the wet side's value moved to the face
  // centre along its own gradient, between two dry cells the mean of their centre values.
  Array1<float> gx(g_geo.ncellsD, 0.0f), gy(g_geo.ncellsD, 0.0f);
  gx(1) = 0.5f, gx(2) = -0.25f;
  const float from1 = 2.0f + g_geo.rx(2, 1) * 0.5f, from2 = 6.0f + g_geo.rx(4, 2) * -0.25f;
  ASSERT_NE(from1, 2.0f);
  ASSERT_NE(from2, 6.0f);
  const std::vector<Case> moved = {{-1, 1, 0, from1}, {-1, 0, 1, from2}, {-1, 0, 0, 4.0f}};
  for (const Case& c : moved) {
    SCOPED_TRACE("gradient mode, wet " + std::to_string(c.wet1) + std::to_string(c.wet2));
    g_flow.iwet(1) = c.wet1;
    g_flow.iwet(2) = c.wet2;
    Array2<float> phik = faces();
    INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, -1, phik, gx, gy);
    EXPECT_FLOAT_EQ(phik(2, 1), c.want);
    EXPECT_FLOAT_EQ(phik(4, 2), c.want);
  }
}

TEST_F(CellToFace, FacesToDryDummyCells) {
  grid(teltest::pair_recs());  // cell 1's faces: dummy 3 (+y), cell 2, dummy 4 (-y), dummy 5 (-x)
  Array1<float> phi(g_geo.ncellsD, 10.0f);
  phi(1) = 2.0f;
  g_flow.iwet(3) = 0;
  g_flow.iwet(2) = 0;
  Array2<float> m0 = faces(), m2 = faces(), m3 = faces();
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 0, m0);
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 2, m2);
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 3, m3);
  // Mode 2 takes the cell's own value only towards the dry dummy.
  EXPECT_FLOAT_EQ(m2(1, 1), 2.0f);
  EXPECT_FLOAT_EQ(m2(3, 3), 2.0f);  // the dummy's back slot
  for (int k = 2; k <= 4; ++k) EXPECT_FLOAT_EQ(m2(k, 1), m0(k, 1)) << k;
  EXPECT_FLOAT_EQ(m0(1, 1), 6.0f);
  // Mode 3 is 0 on every face touching a dry cell, dummy cells included.
  EXPECT_EQ(m3(1, 1), 0.0f);
  EXPECT_EQ(m3(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(m3(3, 1), 6.0f);
  EXPECT_EQ(m3(1, 2), 0.0f);  // cell 2 is dry: all its faces
  // Slots that belong to no face keep what they held: beyond ncface, and a dummy's other slots.
  for (const Array2<float>* a : {&m0, &m2, &m3}) {
    EXPECT_EQ((*a)(5, 1), kUntouched);
    EXPECT_EQ((*a)(6, 2), kUntouched);
    EXPECT_EQ((*a)(1, 3), kUntouched);
  }
  // An unknown mode computes nothing.
  Array2<float> m7 = faces();
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 7, m7);
  for (float v : m7) EXPECT_EQ(v, kUntouched);
}

TEST_F(CellToFace, GradientModeExtrapolatesAndClipsBetweenWetCells) {
  grid(teltest::uniform_recs(3, 1, 10.0f, 10.0f));  // cells at x = 5, 15, 25
  Array1<float> phi = field([](float x, float) { return x; });
  Array1<float> gx(g_geo.ncellsD, 1.0f), gy(g_geo.ncellsD, 0.0f);
  Array2<float> phik = faces();
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, -1, phik, gx, gy);
  EXPECT_FLOAT_EQ(phik(2, 1), 10.0f);  // exact for a linear field
  EXPECT_FLOAT_EQ(phik(2, 2), 20.0f);
  // A steep gradient in cell 1 overshoots: between wet cells the value is clipped to the two
  // cell values; from a wet cell towards a dry one it is not.
  gx(1) = 3.0f;
  gx(2) = 0.0f;
  phik = faces();
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, -1, phik, gx, gy);
  EXPECT_FLOAT_EQ(phik(2, 1), 15.0f);  // (5 + 5 * 3 + 15 + 0) / 2 = 17.5, clipped
  gx(2) = 3.0f;
  g_flow.iwet(3) = 0;
  phik = faces();
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, -1, phik, gx, gy);
  EXPECT_FLOAT_EQ(phik(2, 2), 15.0f + 5.0f * 3.0f);  // cell 3 dry: cell 2's extrapolation, 30
  // Without gradients mode -1 computes nothing.
  phik = faces();
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, -1, phik);
  for (float v : phik) EXPECT_EQ(v, kUntouched);
}

// Big cell 1 (20 m, centre (0, 0)) with small cells 2 (upper) and 3 (lower) on its +x side, in
// both numberings: the faces' centres (10, +-5) lie on the small cells' lines, so only the big
// cell's value moves along the face (by +-5 m times its y gradient).
TEST_F(CellToFace, SkewnessCorrectionOnJointFacesMovesTheLargerCellOnly) {
  const std::vector<std::vector<TelRec>> grids = {
      teltest::joint_recs(),
      {{15, 5, 10, 10, {0, 0, 0, 0, 2, 0, 3, 0}, 2},
       {15, -5, 10, 10, {1, 0, 0, 0, 0, 0, 3, 0}, 1},
       {0, 0, 20, 20, {0, 0, 1, 2, 0, 0, 0, 0}, 4}}};
  for (const auto& recs : grids) {
    grid(recs);
    auto at = [](float x, float y) {
      for (int i = 1; i <= g_geo.ncells; ++i)
        if (g_geo.x(i) == x && g_geo.y(i) == y) return i;
      return 0;
    };
    const int b = at(0, 0), s1 = at(15, 5), s2 = at(15, -5);
    auto face = [&](const Array2<float>& phik, int s) {
      for (int k = 1; k <= g_geo.ncface(b); ++k)
        if (g_geo.cell2cell(k, b) == s) return phik(k, b);
      return kUntouched;
    };

    // Small gradients: the big cell's move alone, weighted 1/3; the small cell's is not used.
    Array1<float> phi(g_geo.ncellsD, 0.0f), gx(g_geo.ncellsD, 0.0f), gy(g_geo.ncellsD, 0.0f);
    phi(s1) = phi(s2) = 1.0f;
    gy(b) = 0.01f;
    gy(s1) = 0.02f;
    Array2<float> phik = faces();
    INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 0, phik, gx, gy);
    EXPECT_NEAR(face(phik, s1), 2.0f / 3.0f + (1.0f / 3.0f) * 0.05f, 1e-6);
    EXPECT_NEAR(face(phik, s2), 2.0f / 3.0f - (1.0f / 3.0f) * 0.05f, 1e-6);
    expect_both_slots_equal(phik);

    // A field changing mostly along the face, y - 0.1 x, with its exact gradients: the face
    // values y - 1 are exact, the upper one above both centre values (0 and 3.5).
    phi = field([](float x, float y) { return y - 0.1f * x; });
    gx.fill(-0.1f);
    gy.fill(1.0f);
    phik = faces();
    INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 1, phik, gx, gy);
    EXPECT_NEAR(face(phik, s1), 4.0f, 1e-5);
    EXPECT_NEAR(face(phik, s2), -6.0f, 1e-5);

    // A dry big cell: the small cell's own value plus a third of the big cell's move, 1 + 0.4, is
    // cut back to the largest of the centre and moved values, 0 + 1.2.
    phi.fill(0.0f);
    phi(s1) = 1.0f;
    gy.fill(0.0f);
    gy(b) = 1.2f / 5.0f;
    g_flow.iwet(b) = 0;
    phik = faces();
    INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 1, phik, gx, gy);
    EXPECT_FLOAT_EQ(face(phik, s1), 1.2f);
    g_flow.iwet(b) = 1;

    // Switched off, or without gradients: the plain linear value.
    for (bool off : {true, false}) {
      g_flow.skewcor = !off;
      phik = faces();
      if (off) INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 0, phik, gx, gy);
      else INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 0, phik);
      EXPECT_FLOAT_EQ(face(phik, s1), 2.0f / 3.0f);
      EXPECT_FLOAT_EQ(face(phik, s2), 0.0f);
    }
  }
}

TEST_F(CellToFace, RegularCellsGetNoSkewnessCorrection) {
  grid(teltest::uniform_recs(2, 2, 1.0f, 1.0f));
  Array1<float> phi = field([](float x, float y) { return x + y; });
  Array1<float> big(g_geo.ncellsD, 50.0f);
  Array2<float> with = faces(), without = faces();
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 1, with, big, big);
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, phi, 1, without);
  for (long n = 0; n < with.size(); ++n) EXPECT_EQ(with.data()[n], without.data()[n]);
}

TEST_F(CellToFace, FaceGradientOfALinearField) {
  grid(teltest::uniform_recs(3, 3, 2.0f, 1.0f));
  Array1<float> phi = field([](float x, float y) { return 2 * x + 3 * y; });
  Array1<float> gx(g_geo.ncellsD, 0.0f), gy(g_geo.ncellsD, 0.0f);
  Array2<float> phik = faces();
  INTERP2FACEGRAD(g_flow.iwet, phi, gx, gy, phik);
  for (int i = 1; i <= g_geo.ncells; ++i) {
    EXPECT_NEAR(gx(i), 2.0f, 1e-5) << i;
    EXPECT_NEAR(gy(i), 3.0f, 1e-5) << i;
  }
  // A dry neighbour gives the cell's own value on the face.
  g_flow.iwet(2) = 0;
  INTERP2FACEGRAD(g_flow.iwet, phi, gx, gy, phik);
  EXPECT_FLOAT_EQ(phik(2, 1), phi(1));
}

}  // namespace
