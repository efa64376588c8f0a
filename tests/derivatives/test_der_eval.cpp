// Gradient evaluation: exactness on linear fields, the lagged reconstruction terms, untouched
// dummy entries, and results independent of the thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "der_test_util.h"

using namespace tqr;
using dertest::DerTest;

namespace {

struct Eval : DerTest {
  Array1<float> zeros() const { return Array1<float>(g_geo.ncellsD, 0.0f); }
};

// Gradient of a + b x + c y at every active cell of the grid, evaluated twice into the same
// arrays (the second evaluation carries the reconstruction terms of the first). The cells in
// first_pass_skip are checked on the second evaluation only.
void expect_exact(const Array1<float>& phi, float b, float c, const GRADCOEF_TYPE& op,
                  const std::vector<int>& first_pass_skip = {}) {
  Array1<float> gx(g_geo.ncellsD, 0.0f), gy(g_geo.ncellsD, 0.0f);
  for (int pass = 1; pass <= 2; ++pass) {
    DER_GRAD_EVAL(op, 0, phi, gx, gy);
    for (int i = 1; i <= g_geo.ncells; ++i) {
      if (pass == 1 && std::find(first_pass_skip.begin(), first_pass_skip.end(), i) != first_pass_skip.end())
        continue;
      SCOPED_TRACE("pass " + std::to_string(pass) + " cell " + std::to_string(i));
      EXPECT_NEAR(gx(i), b, 2e-5f);
      EXPECT_NEAR(gy(i), c, 2e-5f);
    }
  }
}

TEST_F(Eval, LinearFieldIsExactOnTheCartesianFixture) {
  cart_file(geotest::fixture("grid_3x2.cart"));  // widths 10, 20, 30 by 5, 15; one land cell
  init();
  ASSERT_EQ(g_der.ngradmeth, 1);
  const Array1<float> phi = field([](float x, float y) { return 7.0f + 0.3f * x - 0.2f * y; });
  expect_exact(phi, 0.3f, -0.2f, g_der.goa);
  expect_exact(phi, 0.3f, -0.2f, g_der.gow);
}

TEST_F(Eval, LinearFieldOnTelescopingGridsWithJointCells) {
  // The joint fixture, a coarse block beside a fine block, and a block refined inside coarse
  // cells (joint faces of both directions) numbered coarse cells first and fine cells first.
  auto inner = [](int ci, int cj) { return ci >= 1 && ci <= 2 && cj >= 1 && cj <= 2; };
  const std::vector<std::vector<teltest::TelRec>> grids = {
      teltest::joint_recs(), dertest::step_recs(3, 4, 3),
      teltest::refined_recs(4, 4, 2.0f, 1.0f, inner, teltest::coarse_first),
      teltest::refined_recs(4, 4, 2.0f, 1.0f, inner, teltest::fine_first)};
  for (size_t n = 0; n < grids.size(); ++n) {
    SCOPED_TRACE("grid " + std::to_string(n));
    const bool step = n > 0;  // fine cells of 1 m
    tel(grids[n]);
    init();
    ASSERT_EQ(g_der.ngradmeth, 2);
    // The fine cells at the refinement take the coarse cell's derivative along their face into
    // their other derivative, so they are exact once the entry values are (the second
    // evaluation), whichever cell owns their face; every other cell is exact at once.
    std::vector<int> fine_joint;
    for (long q = 1; q <= g_geo.idcelljoint.size(); ++q)
      if (g_geo.dx(g_geo.idcelljoint(q)) < 1.5f * (step ? 1.0f : 10.0f)) fine_joint.push_back(g_geo.idcelljoint(q));
    ASSERT_FALSE(fine_joint.empty());
    expect_exact(field([](float x, float) { return 3.0f + 0.5f * x; }), 0.5f, 0.0f, g_der.gow, fine_joint);
    const Array1<float> phi = field([](float x, float y) { return 1.0f + 0.25f * x + 0.75f * y; });
    expect_exact(phi, 0.25f, 0.75f, g_der.goa, fine_joint);
    expect_exact(phi, 0.25f, 0.75f, g_der.gow, fine_joint);
  }
}

TEST_F(Eval, ReconstructionTermsUseTheEntryValuesOfEveryMember) {
  // J (cell 1) has two half-size cells on its +x side (joint) and on its -x side a regular cell R
  // (cell 2) 15 % taller and shifted up, so R's derivative enters J's reconstruction.
  tel({{1.5f, 0, 1, 1, {0, 0, 4, 5, 0, 0, 2, 0}, 1},
       {0.5f, 0.075f, 1, 1.15f, {0, 0, 1, 0, 0, 0, 3, 0}, 1},
       {-0.5f, 0, 1, 1, {0, 0, 2, 0, 0, 0, 0, 0}, 1},
       {2.25f, 0.25f, 0.5f, 0.5f, {0, 0, 0, 0, 5, 0, 1, 0}, 1},
       {2.25f, -0.25f, 0.5f, 0.5f, {4, 0, 0, 0, 0, 0, 1, 0}, 1}});
  init();
  ASSERT_EQ(g_geo.ncelljoint, 3);
  const GRADCOEF_TYPE& op = g_der.goa;
  float wr = 0.0f;
  for (int m = 1; m <= op.ncrx(1); ++m)
    if (op.icrx(m, 1) == 2) wr = op.wcrxy(m, 1);
  ASSERT_NE(wr, 0.0f) << "the regular cell is a member";

  const Array1<float> phi = field([](float x, float y) { return x * x + y; });
  Array1<float> gx = zeros(), gy = zeros();
  DER_GRAD_EVAL(op, 0, phi, gx, gy);
  const float plain = gx(1);
  gx.fill(0.0f);
  gy.fill(0.0f);
  gy(2) = 10.0f;  // only the regular member carries a y derivative on entry
  DER_GRAD_EVAL(op, 0, phi, gx, gy);
  EXPECT_FLOAT_EQ(gx(1), plain + wr * 10.0f);
}

TEST_F(Eval, SecondEvaluationDiffersOnlyAtJointCells) {
  tel(dertest::step_recs(3, 4, 3));
  init();
  const Array1<float> phi = field([](float x, float y) { return x * y + 0.1f * y * y; });
  Array1<float> gx = zeros(), gy = zeros();
  DER_GRAD_EVAL(g_der.gow, 0, phi, gx, gy);
  const Array1<float> gx1 = gx, gy1 = gy;
  DER_GRAD_EVAL(g_der.gow, 0, phi, gx, gy);
  int changed = 0;
  for (int i = 1; i <= g_geo.ncells; ++i) {
    const bool joint = std::find(g_geo.idcelljoint.begin(), g_geo.idcelljoint.end(), i) !=
                       g_geo.idcelljoint.end();
    if (!joint) {
      EXPECT_EQ(gx(i), gx1(i)) << i;
      EXPECT_EQ(gy(i), gy1(i)) << i;
    } else if (gx(i) != gx1(i) || gy(i) != gy1(i)) {
      ++changed;
    }
  }
  EXPECT_GT(changed, 0);
}

TEST_F(Eval, EmptyStencilsGiveZeroAndDummyEntriesAreLeftAlone) {
  cart({10, 10, 10}, {10, 10, 10});
  g_flow.iwet(5) = 0;  // the middle cell: empty wet-cell stencils
  init();
  const Array1<float> phi = field([](float x, float y) { return x + y; });
  Array1<float> gx(g_geo.ncellsD, 99.0f), gy(g_geo.ncellsD, 99.0f);
  DER_GRAD_EVAL(g_der.gow, 0, phi, gx, gy);
  EXPECT_EQ(gx(5), 0.0f);
  EXPECT_EQ(gy(5), 0.0f);
  for (int i = g_geo.ncells + 1; i <= g_geo.ncellsD; ++i) {
    EXPECT_EQ(gx(i), 99.0f);
    EXPECT_EQ(gy(i), 99.0f);
  }
  // Without joint cells the reconstruction form changes nothing.
  const Array1<float> ex = gx, ey = gy;
  DER_GRAD_EVAL_RECON(g_der.gow, 0, phi, gx, gy);
  EXPECT_TRUE(std::equal(ex.begin(), ex.end(), gx.begin()));
  EXPECT_TRUE(std::equal(ey.begin(), ey.end(), gy.begin()));
}

TEST_F(Eval, ResultsAreBitwiseTheSameOnOneAndFourThreads) {
  tel(dertest::step_recs(6, 8, 5));
  init(2, 0);
  g_der.nlim = 1;
  DER_LIM_ALLOC();
  const int saved = omp_get_max_threads();
  const Array1<float> u = field([](float x, float y) { return std::sin(0.3f * x) * std::cos(0.2f * y) + 0.1f * x; });
  const Array1<float> v = field([](float x, float y) { return x * y * 0.01f - std::cos(0.4f * y); });
  for (int limiter = 0; limiter <= 8; ++limiter) {
    SCOPED_TRACE("limiter " + std::to_string(limiter));
    std::vector<std::vector<float>> runs;
    for (int threads : {1, 4}) {
      omp_set_num_threads(threads);
      Array1<float> gx = zeros(), gy = zeros(), ux = zeros(), uy = zeros(), vx = zeros(), vy = zeros();
      for (int pass = 0; pass < 2; ++pass) {
        DER_GRAD_EVAL(g_der.gow, limiter, u, gx, gy);
        DER_GRADVEC_EVAL(g_der.gow, limiter, u, v, ux, uy, vx, vy);
      }
      std::vector<float> all;
      for (const Array1<float>* a : {&gx, &gy, &ux, &uy, &vx, &vy}) all.insert(all.end(), a->begin(), a->end());
      runs.push_back(all);
      // The vector form gives each component as the scalar form does (but for the LCD limiters,
      // whose vector form tests joint cells differently).
      if (limiter < 7) {
        EXPECT_TRUE(std::equal(gx.begin(), gx.end(), ux.begin()));
        EXPECT_TRUE(std::equal(gy.begin(), gy.end(), uy.begin()));
      }
    }
    EXPECT_EQ(runs[0], runs[1]);
  }
  omp_set_num_threads(saved);
}

}  // namespace
