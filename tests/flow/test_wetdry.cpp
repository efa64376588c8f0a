// Wetting and drying: depth test, closed dummies, channel rules, newly wet cells, closed faces.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "flow/flow.h"
#include "flow/flow_imp_private.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"
#include "wetdry_test_util.h"

using namespace tqr;

namespace {

struct WetDry : wdtest::FlowStateTest {};

TEST_F(WetDry, DepthExactlyAtDryingDepthIsWetAndModesOneAndOtherNeverWet) {
  uniform(3, 3, 1.0f, 2.0f);
  g_flow.ponding = true;
  g_flow.narrowchan = true;
  level(0.0f);
  const int c = cell(2, 2);
  // The drying depth set to the depth the routine computes for the middle cell.
  g_flow.p(c) = 0.3f * g_flow.grav;
  g_geo.zb(c) = -0.7f;
  const float d = g_flow.p(c) * g_flow.gravinv - g_geo.zb(c);
  g_flow.hdry = g_flow.hmin = d;
  FLOW_WETDRY(0);
  EXPECT_EQ(g_flow.iwet(c), 1);
  EXPECT_EQ(g_flow.h(c), d);

  // Just below, a dry cell stays dry, raised to the minimum depth.
  g_flow.hdry = std::nextafter(d, 2.0f);
  g_flow.hmin = 1.5f;
  g_flow.iwet(c) = 0;
  FLOW_WETDRY(0);
  EXPECT_EQ(g_flow.iwet(c), 0);
  EXPECT_FLOAT_EQ(g_flow.h(c), 1.5f);

  // Mode 1 does not wet it again; another mode leaves the depths alone.
  g_flow.hdry = g_flow.hmin = 0.05f;
  FLOW_WETDRY(1);
  EXPECT_EQ(g_flow.iwet(c), 0);
  EXPECT_FLOAT_EQ(g_flow.h(c), d);
  g_flow.p(c) = 0.0f;
  FLOW_WETDRY(2);
  EXPECT_FLOAT_EQ(g_flow.h(c), d);
  FLOW_WETDRY(1);
  EXPECT_EQ(g_flow.iwet(c), 0);
  EXPECT_FLOAT_EQ(g_flow.h(c), 0.7f);
}

// One criterion with hysteresis: a dry cell wets at the drying depth, a wet cell stays wet down to
// three quarters of it (kKeepWetShare) and dries below that; the join within a step takes the dry
// cell's rule.
TEST_F(WetDry, AWetCellKeepsItsFlagDownToHalfTheDryingDepth) {
  uniform(3, 3, 1.0f, 2.0f);
  g_flow.ponding = true;
  g_flow.narrowchan = true;
  level(0.0f);
  const int c = cell(2, 2);
  const float hdry = g_flow.hdry;
  EXPECT_FLOAT_EQ(kKeepWetShare, 0.75f);
  struct Case {
    float depth;
    int was, now;
  };
  for (const Case& k : {Case{0.99f * hdry, 0, 0}, Case{1.01f * hdry, 0, 1}, Case{0.99f * hdry, 1, 1}, Case{0.76f * hdry, 1, 1},
                        Case{0.74f * hdry, 1, 0}, Case{0.8f * hdry, 0, 0}}) {
    SCOPED_TRACE(std::to_string(k.depth) + " was " + std::to_string(k.was));
    g_geo.zb(c) = -2.0f;
    g_flow.p(c) = g_flow.grav * (g_geo.zb(c) + k.depth);
    g_flow.iwet(c) = k.was;
    FLOW_WETDRY(0);
    EXPECT_EQ(g_flow.iwet(c), k.now);
    EXPECT_EQ(wet_depth(k.depth, k.was == 1, hdry), k.now == 1);
  }
}

TEST_F(WetDry, ClosedDummiesAreAlwaysDryOpenDummiesKeepTheirFlag) {
  uniform(3, 2);
  g_flow.ponding = true;
  open_string({cell(1, 1), cell(1, 2)}, 4);
  level(0.5f);
  FLOW_WETDRY(0);
  const GEO_DEF& g = g_geo;
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_EQ(g_flow.iwet(i), 1) << i;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      if (j <= g.ncells) continue;
      const bool open = g.idirface(k, i) == 4 && g.icol(i) == 1;
      EXPECT_EQ(g_flow.iwet(j), open ? 1 : 0) << "cell " << i << " face " << k;
    }
  }
}

// A strip of `width` water cells across a 6 x 4 (or 4 x 6) grid between land, open at both
// ends; the cells of the strip are 1 m deep except one of the given depth.
struct Strip {
  bool along_x;
  int width;
  float depth;
  bool narrowchan;
  bool wet;  // the shallow cell stays wet
};

TEST_F(WetDry, NarrowChannelRules) {
  const std::vector<Strip> cases = {
      {true, 1, 0.25f, false, true},   {true, 1, 0.24f, false, false},
      {false, 1, 0.25f, false, true},  {false, 1, 0.24f, false, false},
      {true, 1, 0.2f, true, true},     {true, 2, 0.1f, false, true},
      {true, 2, 0.09f, false, false},  {false, 2, 0.1f, false, true},
      {false, 2, 0.09f, false, false}, {true, 2, 0.09f, true, true},
  };
  for (const Strip& c : cases) {
    SCOPED_TRACE(std::string(c.along_x ? "along x" : "along y") + ", width " + std::to_string(c.width) +
                 ", depth " + std::to_string(c.depth) + (c.narrowchan ? ", narrow channels" : ""));
    const int nlong = 6, nacross = 4;
    const int nx = c.along_x ? nlong : nacross, ny = c.along_x ? nacross : nlong;
    std::vector<float> depths;
    int shallow_i = 0, shallow_j = 0;
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        const int across = c.along_x ? j : i, along = c.along_x ? i : j;
        const bool water = across >= 2 && across < 2 + c.width;
        const bool shallow = water && along == 3 && across == 2;
        if (shallow) shallow_i = i, shallow_j = j;
        depths.push_back(shallow ? c.depth : water ? 1.0f : -1.0f);
      }
    uniform(nx, ny, 1.0f, depths);
    g_flow.ponding = true;
    g_flow.narrowchan = c.narrowchan;
    g_flow.hdryone = 0.25f;
    g_flow.hdrytwo = 0.1f;
    // Open ends: the water cells at both ends of the strip.
    for (int a = 2; a < 2 + c.width; ++a) {
      if (c.along_x) {
        open_string({cell(1, a)}, 4);
        open_string({cell(nx, a)}, 2);
      } else {
        open_string({cell(a, 1)}, 3);
        open_string({cell(a, ny)}, 1);
      }
    }
    level(0.0f);
    FLOW_WETDRY(0);
    EXPECT_EQ(g_flow.iwet(cell(shallow_i, shallow_j)), c.wet ? 1 : 0);
    // Every other cell of a 2-cell strip stays wet; a 1-cell channel cut in two dries from its
    // dead ends.
    int nwet = 0;
    for (int i = 1; i <= g_geo.ncells; ++i) nwet += g_flow.iwet(i);
    EXPECT_EQ(nwet, c.wet ? nlong * c.width : c.width == 1 ? 0 : nlong * c.width - 1);
  }
}

TEST_F(WetDry, CellWithOneWetNeighbourStaysOnlyWithNarrowChannels) {
  // A dead end: the last cell of a 1-cell channel, 1 m deep.
  for (bool narrow : {true, false}) {
    SCOPED_TRACE(narrow);
    uniform(4, 3, 1.0f, {-1, -1, -1, -1, 1, 1, 1, -1, -1, -1, -1, -1});
    g_flow.ponding = true;
    g_flow.narrowchan = narrow;
    open_string({cell(1, 2)}, 4);
    level(0.0f);
    FLOW_WETDRY(0);
    EXPECT_EQ(g_flow.iwet(cell(3, 2)), narrow ? 1 : 0);
  }
}

TEST_F(WetDry, NewlyWetCellTakesItsNeighboursVelocityAndViscosity) {
  // The corner cell of a closed 3 x 3 basin has two wet and two dry (closed dummy) neighbours.
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    uniform(3, 3);
    g_flow.ponding = true;
    level(0.0f);
    const int c = cell(1, 1), e = cell(2, 1), n = cell(1, 2);
    g_flow.iwet1(c) = 0;
    g_flow.u.fill(0.0f);
    g_flow.u(c) = 7.0f;
    g_flow.u(e) = g_flow.u(n) = 1.0f;
    g_flow.v(e) = 0.5f, g_flow.v(n) = -0.5f;
    g_flow.vis(e) = 2.0f, g_flow.vis(n) = 4.0f;
    FLOW_WETDRY(0);
    EXPECT_FLOAT_EQ(g_flow.u(c), 0.8f);
    EXPECT_NEAR(g_flow.v(c), 0.0f, 1e-7);
    EXPECT_FLOAT_EQ(g_flow.vis(c), 3.0f);
    EXPECT_EQ(g_flow.inearwall(c), 1);
    EXPECT_EQ(g_flow.inearwall(cell(2, 2)), 0);
  }

  // Two newly wet cells side by side: each pass reads the values from before it, so the result
  // is the same for every thread count.
  std::vector<float> first;
  for (int threads : {1, 3, 4}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    uniform(4, 4);
    g_flow.ponding = true;
    level(0.0f);
    for (int i = 1; i <= g_geo.ncells; ++i) g_flow.u(i) = 0.1f * static_cast<float>(i);
    const int a = cell(2, 2), b = cell(3, 2);
    g_flow.iwet1(a) = g_flow.iwet1(b) = 0;
    FLOW_WETDRY(0);
    if (first.empty()) {
      first = {g_flow.u(a), g_flow.u(b)};
      // Pass by pass: a = (S_a + b) / 5, b = (S_b + a) / 5 from the values before the pass.
      const float sa = 0.1f * static_cast<float>(nbr(a, 1) + nbr(a, 3) + nbr(a, 4));
      const float sb = 0.1f * static_cast<float>(nbr(b, 1) + nbr(b, 3) + nbr(b, 2));
      float ua = 0.1f * static_cast<float>(a), ub = 0.1f * static_cast<float>(b);
      for (int p = 0; p < 5; ++p) {
        const float na = (sa + ub) / 4.0f / 1.25f, nb = (sb + ua) / 4.0f / 1.25f;
        ua = na, ub = nb;
      }
      EXPECT_NEAR(first[0], ua, 1e-5);
      EXPECT_NEAR(first[1], ub, 1e-5);
    } else {
      EXPECT_EQ(g_flow.u(a), first[0]);
      EXPECT_EQ(g_flow.u(b), first[1]);
    }
  }
  omp_set_num_threads(1);
}

TEST_F(WetDry, EveryFaceWithADrySideIsClosed) {
  uniform(5, 4, 1.0f, {1, 1, 1, 1, 1, 1, -1, 1, 1, 1, 1, 1, 1, -1, 1, 1, 1, 1, 1, 1});
  g_flow.ponding = true;
  g_flow.narrowchan = true;
  level(0.0f);
  g_flow.flux.fill(3.0f);
  g_flow.visk.fill(2.0f);
  FLOW_WETDRY(0);
  const GEO_DEF& g = g_geo;
  int nclosed = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i), m = g.nbrface(k, i);
      const bool dry = g_flow.iwet(i) == 0 || g_flow.iwet(j) == 0;
      nclosed += dry ? 1 : 0;
      EXPECT_EQ(g_flow.flux(k, i), dry ? 0.0f : 3.0f) << i << " " << k;
      EXPECT_EQ(g_flow.visk(k, i), dry ? 0.0f : 2.0f) << i << " " << k;
      if (dry) {
        EXPECT_EQ(g_flow.flux(m, j), 0.0f);
        EXPECT_EQ(g_flow.visk(m, j), 0.0f);
      }
    }
  // The 18 outer faces, and the 4 faces of each of the two land cells seen from both sides.
  EXPECT_EQ(nclosed, 18 + 2 * 8);
}

// A cell that dries keeps no water below its bed; the lack is water the bed displaced as far as the
// bed rose under it (since the run started or at the last bed update, even where it eroded since
// the start), and a source of water (the film) beyond that unless what is left is the rounding of
// the level.
TEST_F(WetDry, LackOfACellDryingBelowItsBedIsBookedToTheBedAsFarAsTheBedRose) {
  const SED_DEF saved_sed = g_sed;
  struct Case {
    const char* name;
    bool sed;
    float sincestart, laststep;  // bed rise since the start and at the last bed update, m
    double film, bed;            // expected volumes, m3, of the 1e-4 m lack over 100 m2
  } cases[] = {
      {"no bed change", false, 0.0f, 0.0f, 1.0e-2, 0.0},
      {"risen since the start", false, 0.2f, 0.0f, 0.0, 1.0e-2},
      {"eroded since the start, risen at the last update", true, -0.1f, 3.0e-4f, 0.0, 1.0e-2},
      {"eroded, risen by less than the lack", true, -0.1f, 4.0e-5f, 6.0e-3, 4.0e-3},
      {"eroded, risen by the lack less its rounding", true, -0.1f, 1.0e-4f - 5.0e-8f, 0.0, 9.995e-3},
      {"eroded at the last update too", true, -0.1f, -3.0e-4f, 1.0e-2, 0.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    uniform(3, 3, 10.0f, 1.0f);
    level(0.0f);
    GEO_DEF& g = g_geo;
    FLOW_DEF& f = g_flow;
    const int c = cell(2, 2);
    g.zb(c) = -0.2f;
    g.zb0 = g.zb;
    g.zb0(c) = g.zb(c) - k.sincestart;
    f.p(c) = (g.zb(c) - 1.0e-4f) * f.grav;
    f.p1 = f.p;
    f.iwet1.fill(1);
    g_sed = SED_DEF{};
    g_sed.sedtrans = k.sed;
    if (k.sed) {
      g_sed.dzb.resize(g.ncellsD, 0.0f);
      g_sed.dzb(c) = k.laststep;
    }
    FLOW_WETDRY(0);
    ASSERT_EQ(f.iwet(c), 0);
    EXPECT_EQ(f.hheld(c), 0.0f);
    EXPECT_NEAR(f.volfilmstep, k.film, 1.0e-6);
    EXPECT_NEAR(f.volbedstep, k.bed, 1.0e-6);
  }
  g_sed = saved_sed;
}

}  // namespace
