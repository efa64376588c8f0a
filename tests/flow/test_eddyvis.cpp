// Eddy viscosity: the turbulence models, the correction next to dry cells, the face viscosity
// and the wall distance.
#include <gtest/gtest.h>
#include <omp.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

#include "../derivatives/der_test_util.h"
#include "flow/flow.h"
#include "flow/wall_search.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "steering/wave_fields.h"
#include "utilities/run_def.h"
#include "wetdry_test_util.h"

using namespace tqr;

namespace {

// Checks the eddy viscosity of FLOW_EDDYVIS, the wall distances of DISTANCE2WALL and their refresh
// inside FLOW_WETDRY on small grids, against values worked by hand or found by brute force. The
// tests share the global records g_geo, g_flow, g_fric and g_wave. The viscosity tests build a
// grid, set the level and let FLOW_WETDRY mark the wet cells; only then do they overwrite the
// inputs they need and call FLOW_EDDYVIS. The distance tests write the wet flags or the bed
// themselves.
struct EddyVis : wdtest::FlowStateTest {
  // 5 x 5 wet cells, uniform inputs; the middle cell touches no dry or dummy cell.
  void basin() {
    uniform(5, 5, 10.0f, 10.0f);
    g_flow.ponding = true;
    level(0.0f);
    FLOW_WETDRY(0);
  }
  // Call it after the grid is built. The depth h goes straight into the record and need not agree
  // with the level, so a case can ask for 2 m or 50 m over a bed 10 m down.
  void inputs(float cfrict, float ustar, float uv, float h, float dux, float duy, float dvx, float dvy) {
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      g_fric.cfrict(i) = cfrict, g_fric.ustar(i) = ustar, g_flow.uv(i) = uv, g_flow.h(i) = h;
      g_flow.dux(i) = dux, g_flow.duy(i) = duy, g_flow.dvx(i) = dvx, g_flow.dvy(i) = dvy;
    }
  }
};

TEST_F(EddyVis, TurbulenceModels) {
  struct Case {
    const char* what;
    int model;
    float visconst, viscbot, vischora, cfrict, ustar, uv, h, duy, diswall;
    double want;
  };
  const double c = 1.0e-6;
  // Only duy is non-zero, so the shear is |duy|. SUBGRID-WU joins 0.03 (bed) and 0.04 (shear) as a
  // root of squares, 0.05. The mixing length is 0.41 times the smaller of the wall distance and
  // 0.2 h = 2 m: 0.41 at 1 m, 0.82 at 5 m. The capped FALCONER case would reach 0.0667 * 100 * 10
  // * 50 = 3335 and must stop at 20, while a constant of 30 is kept as given.
  const std::vector<Case> cases = {
      {"CONSTANT", 0, 3.0e-3f, 0.0667f, 0.0f, 0.01f, 0.1f, 1.0f, 2.0f, 0.5f, 1.0e8f, 3.0e-3},
      {"FALCONER", 1, 1.0e-6f, 0.0667f, 0.0f, 0.01f, 0.1f, 1.0f, 2.0f, 0.5f, 1.0e8f, c + 0.0667 * 0.01 * 1.0 * 2.0},
      {"PARABOLIC", 2, 1.0e-6f, 0.0667f, 0.0f, 0.01f, 0.1f, 1.0f, 2.0f, 0.5f, 1.0e8f, c + 0.0667 * 0.1 * 2.0},
      {"SUBGRID-WU", 3, 1.0e-6f, 1.0f, 1.0f, 0.0f, 0.03f, 0.0f, 1.0f, 0.04f, 1.0e8f, c + 0.05},
      {"MIXING-LENGTH, lm 0.41", 4, 1.0e-6f, 0.0667f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 1.0f, c + 0.41 * 0.41},
      {"MIXING-LENGTH, lm 0.82", 4, 1.0e-6f, 0.0667f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 5.0f, c + 0.82 * 0.82},
      {"SUBGRID", 5, 1.0e-6f, 0.0667f, 2.0f, 0.0f, 0.1f, 0.0f, 2.0f, 0.5f, 1.0e8f, c + 0.0667 * 0.1 * 2.0 + 2.0 * 0.5},
      {"SUBGRID at rest", 5, 1.0e-6f, 0.0667f, 2.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 1.0e8f, c},
      {"FALCONER capped", 1, 1.0e-6f, 0.0667f, 0.0f, 100.0f, 0.1f, 10.0f, 50.0f, 0.5f, 1.0e8f, 20.0},
      {"CONSTANT above the cap", 0, 30.0f, 0.0667f, 0.0f, 100.0f, 0.1f, 10.0f, 50.0f, 0.5f, 1.0e8f, 30.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    basin();
    FLOW_DEF& f = g_flow;
    f.turbmodel = k.model;
    f.visconst = k.visconst, f.viscbot = k.viscbot, f.vischor = 0.2f;
    // The square is a field of its own, so both must be set together.
    f.vischora = k.vischora, f.vischora2 = k.vischora * k.vischora;
    inputs(k.cfrict, k.ustar, k.uv, k.h, 0.0f, k.duy, 0.0f, 0.0f);
    // Filled after basin(), because the wetting and drying update in there may search the
    // distances itself.
    f.diswall.fill(k.diswall);
    FLOW_EDDYVIS();
    // The tolerance is absolute up to 1 and relative above it, so the capped value of 20 may be
    // off by 2e-5.
    EXPECT_NEAR(f.vis(cell(3, 3)), k.want, 1e-6 * std::max(1.0, k.want));
    if (k.model == 0) {
      for (int i = 1; i <= g_geo.ncells; ++i) EXPECT_FLOAT_EQ(f.vis(i), k.visconst) << i;
    }
    // The bound is the larger of the two, as a constant viscosity above viscmax is not cut back.
    for (int i = 1; i <= g_geo.ncells; ++i) EXPECT_LE(f.vis(i), std::max(k.visconst, f.viscmax)) << i;
  }
}

// A diverging iteration's velocities, gradients and depths overflow the shear terms: with the
// program's floating-point traps on, the viscosity of such a cell is capped instead of trapping,
// and the cells around keep their own values.
TEST_F(EddyVis, OverflowingShearIsCappedNotTrapped) {
  struct Case {
    const char* what;
    int model;
    float uv, h, grad;
  };
  // Each case passes the float limit of about 3.4e38 in a different place: 1e30 * 1e20 in a
  // product, 1e25 squared in a shear term, or a sum of gradients.
  const std::vector<Case> cases = {
      {"FALCONER, a runaway speed", 1, 1.0e30f, 1.0e20f, 0.0f},
      {"PARABOLIC, a runaway depth", 2, 0.0f, 1.0e37f, 0.0f},
      {"SUBGRID-WU, runaway gradients", 3, 0.0f, 1.0f, 1.0e25f},
      {"MIXING-LENGTH, runaway gradients", 4, 0.0f, 1.0f, 1.0e25f},
      {"SUBGRID, opposite runaway gradients", 5, 0.0f, 1.0f, 3.0e38f},
  };
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);  // the traps are this thread's
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    basin();
    FLOW_DEF& f = g_flow;
    f.turbmodel = k.model;
    f.viscbot = 0.0667f, f.vischor = 0.2f, f.vischora = 1.0f, f.vischora2 = 1.0f;
    inputs(0.01f, 0.1f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    f.diswall.fill(1.0e6f);
    const int c = cell(3, 3);
    g_fric.ustar(c) = 1.0e30f;
    f.uv(c) = k.uv, f.h(c) = k.h;
    f.dux(c) = k.grad, f.duy(c) = k.grad, f.dvx(c) = -k.grad, f.dvy(c) = k.grad;
    // Infinities of opposite sign make duy + dvx an invalid operation (inf - inf, a NaN), which a
    // plain comparison with the cap would not catch.
    if (k.model == 5) f.duy(c) = std::numeric_limits<float>::infinity(), f.dvx(c) = -f.duy(c);
    // Flags left over from the set-up are dropped before the traps go on, so that only
    // FLOW_EDDYVIS is tested.
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    FLOW_EDDYVIS();
    fedisableexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(f.vis(c), f.viscmax);
    // The corners share no face with the runaway cell and have equal inputs, so a difference would
    // mean that its values had spread.
    EXPECT_EQ(f.vis(cell(1, 1)), f.vis(cell(5, 5)));
    EXPECT_GT(f.vis(cell(1, 1)), 0.0f);
    EXPECT_LT(f.vis(cell(1, 1)), 1.0f);
  }
  omp_set_num_threads(threads);
}

TEST_F(EddyVis, WaveTermOnlyInRunsWithWaves) {
  for (int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    basin();
    g_run.couplingmode = mode;
    g_flow.turbmodel = 2;
    inputs(0.0f, 0.1f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    g_wave.Whgt.fill(0.5f);
    g_wave.Worb.fill(0.4f);
    g_wave.wavediss.fill(0.0f);  // the breaking part uses 1e-15
    FLOW_EDDYVIS();
    const double base = 1.0e-6 + 0.0667 * 0.1 * 2.0;
    // The first term is 0.1, the breaking term about 2e-7. That is still above the tolerance of
    // 1e-7, so leaving out the 1e-15 floor would show.
    const double wave = 0.5 * 0.5 * 0.4 + 0.1 * 2.0 * std::pow(1.0e-15 / 1025.0, 0.33333);
    EXPECT_NEAR(g_flow.vis(cell(3, 3)), mode > 2 ? base + wave : base, 1e-7);
  }
}

TEST_F(EddyVis, DryCellsOfTheShearModelsAndFaceViscosity) {
  // Columns 4 and 5 land: (5, 3) touches no wet cell and keeps the dry value.
  std::vector<float> depths;
  // Depths run along x first, then row by row; a depth of -1 puts the bed 1 m above the level of
  // 0.
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 5; ++i) depths.push_back(i >= 4 ? -1.0f : 1.0f);
  uniform(5, 5, 10.0f, depths);
  g_flow.ponding = true;
  level(0.0f);
  FLOW_WETDRY(0);
  g_flow.turbmodel = 5;
  g_flow.vischora = 1.0f;
  inputs(0.0f, 0.05f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  FLOW_EDDYVIS();
  EXPECT_FLOAT_EQ(g_flow.vis(cell(5, 3)), 1.0e-6f);
  const GEO_DEF& g = g_geo;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      // j may be the dummy cell beyond the grid's edge; its wet flag is read in the same way.
      if (g_flow.iwet(i) == 0 || g_flow.iwet(j) == 0) {
        EXPECT_EQ(g_flow.visk(k, i), 0.0f) << i << " " << k;
      } else {
        EXPECT_NEAR(g_flow.visk(k, i), 0.5f * (g_flow.vis(i) + g_flow.vis(j)), 1e-7) << i << " " << k;
      }
    }
}

TEST_F(EddyVis, CellBesideADryCellTakesTheMeanOfItsOppositeSide) {
  struct Case {
    const char* what;
    bool telescoping;
  };
  for (const Case& c : {Case{"Cartesian", false}, Case{"telescoping, two east neighbours", true}}) {
    SCOPED_TRACE(c.what);
    int i = 0, dry = 0;
    std::vector<int> east;
    if (c.telescoping) {
      // Coarse 3 x 3 block of 2 m cells (records 1..9) beside a fine 2 x 6 block of 1 m cells.
      std::vector<teltest::TelRec> recs = dertest::step_recs(3, 2, 3);
      recs[4].depth = -1.0f;  // coarse (2, 2), west of the joint cell coarse (3, 2)
      tel(recs);
      i = 6, dry = 5;
    } else {
      std::vector<float> depths(25, 1.0f);
      // Index 11 is (2 - 1) + 5 * (3 - 1), counted from 0.
      depths[11] = -1.0f;  // (2, 3)
      uniform(5, 5, 10.0f, depths);
      i = cell(3, 3), dry = cell(2, 3);
    }
    // Direction 2 is east; a coarse cell beside two fine ones has two such faces.
    for (int k = 1; k <= g_geo.ncface(i); ++k)
      if (g_geo.idirface(k, i) == 2) east.push_back(g_geo.cell2cell(k, i));
    ASSERT_EQ(east.size(), c.telescoping ? 2u : 1u);
    g_flow.ponding = true;
    g_flow.narrowchan = true;
    level(0.0f);
    FLOW_WETDRY(0);
    ASSERT_EQ(g_flow.iwet(dry), 0);
    g_flow.turbmodel = 2;
    // Friction velocities from 0.01 to 0.07 differ between neighbouring cells, so a mean taken
    // from the wrong side would not match.
    for (int n = 1; n <= g_geo.ncellsD; ++n) g_fric.ustar(n) = 0.01f * static_cast<float>(n % 7 + 1);
    FLOW_EDDYVIS();
    double s = 0.0;
    for (int e : east) s += g_flow.vis(e) - g_flow.visconst;
    EXPECT_NEAR(g_flow.vis(i), g_flow.visconst + s / static_cast<double>(east.size()), 1e-7);
  }
}

TEST_F(EddyVis, NearWallCellWithoutWetNeighboursGetsTheBackgroundValue) {
  basin();
  g_flow.turbmodel = 2;
  inputs(0.0f, 0.1f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  const int c = cell(3, 3);
  // The flags are set by hand after the wet/dry update, and the cell itself stays wet.
  // Uncorrected, model 2 would give it 1e-6 + 0.0667 * 0.1 * 2 = 0.0133.
  for (int k = 1; k <= 4; ++k) g_flow.iwet(g_geo.cell2cell(k, c)) = 0;
  g_flow.inearwall(c) = 1;
  FLOW_EDDYVIS();
  EXPECT_EQ(g_flow.vis(c), g_flow.visconst);
}

TEST_F(EddyVis, WallDistance) {
  uniform(5, 5, 10.0f, 10.0f);
  Array1<float> d(g_geo.ncellsD, -1.0f);
  // The dummies are made wet too; dry ones would count as walls. With no dry cell at all, the
  // distance stays at its upper limit of 1e6.
  g_flow.iwet.fill(1);
  DISTANCE2WALL(d);
  for (int i = 1; i <= g_geo.ncells; ++i) EXPECT_EQ(d(i), 1.0e6f) << i;
  EXPECT_EQ(d(g_geo.ncellsD), -1.0f);  // dummy entries are left alone

  g_flow.iwet(cell(3, 3)) = 0;
  DISTANCE2WALL(d);
  // The distance runs between centres less half the dry cell's side: 10 - 5 = 5 m, and across the
  // diagonal 14.14 - 5 = 9.14 m.
  EXPECT_FLOAT_EQ(d(cell(4, 3)), 5.0f);
  EXPECT_FLOAT_EQ(d(cell(4, 4)), std::sqrt(200.0f) - 5.0f);
  EXPECT_FLOAT_EQ(d(cell(3, 3)), 1.0e6f);  // the dry cell itself does not count
}

// The wetting and drying update searches the wall distances of the mixing-length model again
// only when the wet set changed since its last search, or when anything else wrote them.
TEST_F(EddyVis, WallDistanceIsSearchedAgainOnlyWhenTheWetSetChanged) {
  uniform(5, 5, 10.0f, 10.0f);
  g_flow.ponding = true;
  g_flow.turbmodel = 4;
  level(0.0f);
  const int c = cell(3, 3), e = cell(4, 3);
  g_geo.zb(c) = 1.0f;  // above the water: dry
  FLOW_WETDRY(0);
  ASSERT_EQ(g_flow.iwet(c), 0);
  EXPECT_FLOAT_EQ(g_flow.diswall(e), 5.0f);
  const float marker = -7.0f;  // a value no search gives
  struct Case {
    const char* what;
    void (*between)(int c);  // what happens before the next update
    bool searched;
  };
  // The cases run in order and each starts from the state the last one left: the cell is dry, wets
  // in the second case and dries again in the fifth.
  const std::vector<Case> cases = {
      {"same wet set", [](int) {}, false},
      {"a cell wets", [](int c) { g_geo.zb(c) = -10.0f; }, true},
      {"same wet set again", [](int) {}, false},
      {"written by another search", [](int) { DISTANCE2WALL(g_flow.diswall, WallSearch{}); }, true},
      {"a cell dries", [](int c) { g_geo.zb(c) = 1.0f; }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.between(c);
    // Planted last, after any search made by between(), so it survives only if FLOW_WETDRY skips
    // its own. Writing one entry does not itself cause a search, as the unsearched cases show.
    g_flow.diswall(e) = marker;
    FLOW_WETDRY(0);
    if (k.searched) EXPECT_NE(g_flow.diswall(e), marker);
    else EXPECT_EQ(g_flow.diswall(e), marker);
  }
  EXPECT_FLOAT_EQ(g_flow.diswall(e), 5.0f);
}

TEST_F(EddyVis, WallDistanceSearchFindsTheSameMinimumAsEveryPair) {
  // Cells of mixed sizes, scattered dry cells and the dry closed dummies.
  std::vector<float> wx, wy;
  for (int i = 0; i < 37; ++i) wx.push_back(i % 5 == 0 ? 30.0f : 10.0f + static_cast<float>(i % 3));
  for (int j = 0; j < 23; ++j) wy.push_back(j % 4 == 0 ? 25.0f : 12.0f);
  cart(wx, wy, std::vector<float>(wx.size() * wy.size(), 1.0f));
  const GEO_DEF& g = g_geo;
  // 53 is prime and does not divide 7919, so every 53rd cell is dry: 16 of the 851.
  for (int i = 1; i <= g.ncellsD; ++i) g_flow.iwet(i) = i > g.ncells || (i * 7919) % 53 == 0 ? 0 : 1;
  Array1<float> d(g.ncellsD, 0.0f);
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    DISTANCE2WALL(d);
    for (int i = 1; i <= g.ncells; ++i) {
      float best = 1.0e6f;
      for (int j = 1; j <= g.ncellsD; ++j) {
        // A dry cell is no wall to itself but still gets its distance to the others.
        if (g_flow.iwet(j) != 0 || j == i) continue;
        const float ddx = g.x(i) - g.x(j), ddy = g.y(i) - g.y(j);
        // Kept in float and in this form because the comparison below is exact; another order of
        // operations could differ in the last bit.
        best = std::min(best, std::sqrt(ddx * ddx + ddy * ddy) - 0.5f * std::sqrt(g.areap(j)));
      }
      ASSERT_EQ(d(i), best) << i;
    }
  }
  omp_set_num_threads(1);
}

}  // namespace
