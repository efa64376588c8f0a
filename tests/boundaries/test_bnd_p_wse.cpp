// The pressure-equation and ghost-cell forms of the open boundaries on a small Cartesian grid
// started in-process: what each changes at flux faces and at water-level faces, the set-up
// switch, strings that share a face, and repeated calls.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow_step_fixture.h"
#include "boundaries/bnd_start_fixture.h"
#include "boundaries/bnd_rows.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"
#include "main/startup.h"
#include "main/tel_fixture.h"
#include "meteorological/met.h"
#include "support/test_support.h"
#include "utilities/run_def.h"

using namespace tqr;

namespace {

float level0(float, float) { return 0.0f; }

// 6 x 4 cells of 10 m, 2 m deep; cell (i, j) is i + 6 (j - 1). String 1 runs along the west
// edge (cells 1, 7, 13, 19), string 2 along the south edge (cells 2..5). Both carry a single
// water level: string 1 at 0.3 m with its set-up switch as given, string 2 at -0.2 m.
struct GhostForms : bndtest::StartedRunCase {
  void start(bool setup_on, const std::string& extra = "") {
    dir.write("g_grid.cart", tqrtest::cart_grid_text(6, 4, 10.0f, 2.0f));
    dir.write("g.bid", "2\n4\n1 7 13 19\n4\n2 3 4 5\n");
    dir.write("g.tqcards",
              std::string("GRID_FILE \"g_grid.cart\"\nGRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nHYDRO_TIMESTEP 10 sec\n"
                          "SIMULATION_DURATION 1 hrs\n"
                          "BOUNDARY_BEGIN\n CELLSTRING g.bid 1\n WSE_BEGIN\n  WSE_CONSTANT 0.3\n  WSE_ADJUSTMENT ") +
                  (setup_on ? "ON" : "OFF") +
                  "\n WSE_END\nBOUNDARY_END\n"
                  "BOUNDARY_BEGIN\n CELLSTRING g.bid 2\n WSE_BEGIN\n  WSE_CONSTANT -0.2\n WSE_END\nBOUNDARY_END\n" +
                  extra);
    tqrtest::start_case("g.tqcards", level0);
    // The forced levels as the step evaluates them (no ramp).
    for (int s = 1; s <= g_bnd.nhstr; ++s) {
      H_TYPE& r = g_bnd.h_str(s);
      for (int j = 1; j <= r.nbndcells; ++j) r.wsebnd(j) = s == 1 ? 0.3f : -0.2f;
    }
  }
  // An assembled state with distinct values everywhere.
  static void fill_state() {
    const GEO_DEF& g = g_geo;
    FLOW_DEF& f = g_flow;
    for (int i = 1; i <= g.ncellsD; ++i) {
      f.iwet(i) = 1;
      f.u(i) = 0.2f + 0.01f * static_cast<float>(i % 7);
      f.v(i) = -0.1f + 0.02f * static_cast<float>(i % 5);
      f.h(i) = 2.0f + 0.01f * static_cast<float>(i % 3);
      f.eta(i) = 0.05f * static_cast<float>(i % 3);
      f.p(i) = f.grav * 0.01f * static_cast<float>(i % 4);
      f.pp(i) = 0.001f * static_cast<float>(i);
      f.su(i) = 1.0f + static_cast<float>(i);
      f.sp(i) = -50.0f - static_cast<float>(i);
      for (int k = 1; k <= g.nfacemax; ++k) {
        f.flux(k, i) = 0.3f * static_cast<float>(k) - 0.5f;
        f.hk(k, i) = 2.0f;
        f.acoef(k, i) = 3.0f + static_cast<float>(k);
      }
    }
  }
  // Every cell value the two routines may touch, and every face coefficient.
  static std::vector<float> snapshot() {
    const FLOW_DEF& f = g_flow;
    std::vector<float> v;
    for (int i = 1; i <= g_geo.ncellsD; ++i) {
      for (const Array1<float>* a : {&f.u, &f.v, &f.h, &f.eta, &f.p, &f.pp, &f.su, &f.sp}) v.push_back((*a)(i));
      for (int k = 1; k <= g_geo.nfacemax; ++k) v.push_back(f.acoef(k, i));
    }
    return v;
  }
  // The strings' records emptied (counters 0), so that hand-made ones can be added.
  static void no_strings() {
    BND_DEF& b = g_bnd;
    b.nqstr = b.nthstr = b.nhstr = b.nmhstr = b.nmhvstr = b.ncsstr = b.nnhstr = b.nnhvstr = b.nnthstr = b.nnthvstr = 0;
  }
  // Copies the cells and faces of string s of the start-up into a hand-made record.
  template <class Record>
  static void copy_string(Record& r, int s) {
    const H_TYPE& h = g_bnd.h_str(s);
    r.nbndcells = h.nbndcells;
    r.cells = h.cells;
    r.faces = h.faces;
  }
};

TEST_F(GhostForms, WithoutStringsNothingChanges) {
  start(false);
  fill_state();
  no_strings();
  const std::vector<float> before = snapshot();
  BOUND_P();
  EXPECT_EQ(snapshot(), before);
  BOUND_WSE();
  EXPECT_EQ(snapshot(), before);
}

TEST_F(GhostForms, FluxFacesLoseOnlyTheirCoefficientOrPassTheCellDepthToTheGhost) {
  start(false);
  const H_TYPE south = g_bnd.h_str(2);
  no_strings();
  FLUX_ALLOC();
  copy_string(g_bnd.q_str(1), 2);
  (void)south;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;

  fill_state();
  std::vector<float> before = snapshot();
  BOUND_P();
  const Q_TYPE& q = g_bnd.q_str(1);
  for (int j = 1; j <= q.nbndcells; ++j) {
    EXPECT_EQ(f.acoef(q.faces(j), q.cells(j)), 0.0f);
    f.acoef(q.faces(j), q.cells(j)) = 3.0f + static_cast<float>(q.faces(j));
  }
  EXPECT_EQ(snapshot(), before);  // nothing else

  fill_state();
  BOUND_WSE();
  for (int j = 1; j <= q.nbndcells; ++j) {
    const int i = q.cells(j), gh = g.cell2cell(q.faces(j), i);
    EXPECT_EQ(f.h(gh), f.h(i));
    EXPECT_FLOAT_EQ(f.eta(gh) - g.zb(gh), f.h(i));
    f.h(gh) = 2.0f + 0.01f * static_cast<float>(gh % 3);
    f.eta(gh) = 0.05f * static_cast<float>(gh % 3);
  }
  EXPECT_EQ(snapshot(), before);  // p, u, v of the ghosts and every coefficient kept
}

TEST_F(GhostForms, SingleStringImposesItsLevelOrItsAdjustedLevel) {
  for (bool setup : {false, true}) {
    start(setup);
    g_met.windcurveon = true;
    g_met.tauwindconsty = 4.0e-4f;  // a set-up along the west string
    const GEO_DEF& g = g_geo;
    FLOW_DEF& f = g_flow;
    const H_TYPE& r = g_bnd.h_str(1);
    ASSERT_EQ(r.wsecorr, setup);
    for (int form = 0; form < 2; ++form) {
      fill_state();
      std::vector<float> su, sp, a;
      for (int j = 1; j <= r.nbndcells; ++j) {
        su.push_back(f.su(r.cells(j)));
        sp.push_back(f.sp(r.cells(j)));
        a.push_back(f.acoef(r.faces(j), r.cells(j)));
      }
      const std::vector<float> pp(f.pp.begin(), f.pp.end());
      if (form == 0) BOUND_P();
      else BOUND_WSE();
      for (int j = 1; j <= r.nbndcells; ++j) {
        const int i = r.cells(j), k = r.faces(j), gh = g.cell2cell(k, i);
        const float L = setup ? r.wsebndww(j) : 0.3f;
        const std::string what = (setup ? "set-up on, " : "set-up off, ") + std::string(form == 0 ? "BOUND_P " : "BOUND_WSE ") + std::to_string(j);
        EXPECT_EQ(r.wsebnd(j), 0.3f) << what;
        EXPECT_FLOAT_EQ(f.p(gh), f.grav * L) << what;
        EXPECT_FLOAT_EQ(f.h(gh), L - g.zb(gh)) << what;
        if (form == 0) {
          EXPECT_FLOAT_EQ(f.su(i), su[j - 1] + f.grav * L * a[j - 1]) << what;
          EXPECT_FLOAT_EQ(f.sp(i), sp[j - 1] - a[j - 1]) << what;
          EXPECT_EQ(f.acoef(k, i), 0.0f) << what;
        } else {
          EXPECT_FLOAT_EQ(f.eta(gh), L) << what;
          EXPECT_EQ(f.su(i), su[j - 1]) << what;
          EXPECT_EQ(f.acoef(k, i), a[j - 1]) << what;
        }
      }
      EXPECT_EQ(std::vector<float>(f.pp.begin(), f.pp.end()), pp);
      if (setup) {
        // The adjusted levels differ from the forced one away from the middle position.
        EXPECT_FLOAT_EQ(r.wsebndww(2), 0.3f);
        EXPECT_GT(std::fabs(r.wsebndww(4) - 0.3f), 1.0e-4f);
      }
    }
  }
}

TEST_F(GhostForms, MultipleStringsAreNeverAdjusted) {
  start(true);
  g_met.windcurveon = true;
  g_met.tauwindconsty = 4.0e-4f;
  const H_TYPE west = g_bnd.h_str(1);
  no_strings();
  MULTIWSE_ALLOC();
  MH_TYPE& m = g_bnd.mh_str(1);
  m.nbndcells = west.nbndcells;
  m.cells = west.cells;
  m.faces = west.faces;
  m.wsebnd = Array1<float>(west.nbndcells, 0.3f);
  const GEO_DEF& g = g_geo;
  for (int form = 0; form < 2; ++form) {
    fill_state();
    if (form == 0) BOUND_P();
    else BOUND_WSE();
    for (int j = 1; j <= m.nbndcells; ++j)
      EXPECT_FLOAT_EQ(g_flow.p(g.cell2cell(m.faces(j), m.cells(j))), g_flow.grav * 0.3f) << form << " " << j;
  }
}

TEST_F(GhostForms, ASecondCallAndALaterStringOnTheSameFaceAddNothing) {
  start(false);
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  fill_state();
  BOUND_P();
  const std::vector<float> once = snapshot();
  BOUND_P();
  EXPECT_EQ(snapshot(), once);

  // The south string repeated on the west string's faces at its own level: the first string's
  // coefficient reached the source, the later one left its level in the ghost cell.
  H_TYPE& south = g_bnd.h_str(2);
  south = g_bnd.h_str(1);
  for (int j = 1; j <= south.nbndcells; ++j) south.wsebnd(j) = -0.2f;
  fill_state();
  const int i = south.cells(1), k = south.faces(1), gh = g.cell2cell(k, i);
  const float su = f.su(i), a = f.acoef(k, i);
  BOUND_P();
  EXPECT_FLOAT_EQ(f.su(i), su + f.grav * 0.3f * a);
  EXPECT_FLOAT_EQ(f.p(gh), f.grav * -0.2f);
  EXPECT_FLOAT_EQ(f.h(gh), -0.2f - g.zb(gh));
  fill_state();
  BOUND_WSE();
  EXPECT_FLOAT_EQ(f.eta(gh), -0.2f);
}

TEST_F(GhostForms, GhostVelocityCarriesTheFaceFlux) {
  start(false);
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const H_TYPE& r = g_bnd.h_str(1);  // west faces: outward normal -x
  const int i = r.cells(2), k = r.faces(2), gh = g.cell2cell(k, i);
  struct Case {
    float flux, hk, u;
  };
  const float ds = g.ds(k, i);
  for (Case c : {Case{0.0f, 2.0f, 0.0f}, Case{-0.8f, 2.0f, 0.8f / (ds * 2.0f)}, Case{0.8f, 2.0f, -0.8f / (ds * 2.0f)},
                 Case{0.8f, 0.0f, 0.0f}}) {
    fill_state();
    f.flux(k, i) = c.flux;
    f.hk(k, i) = c.hk;
    BOUND_WSE();
    EXPECT_FLOAT_EQ(f.u(gh), c.u) << c.flux << " " << c.hk;  // inflow points into the domain (+x)
    EXPECT_EQ(f.v(gh), 0.0f) << c.flux;
    EXPECT_TRUE(std::isfinite(f.u(gh)));
  }
}

TEST_F(GhostForms, LevelBelowTheGhostBedGivesANegativeDepth) {
  start(false);
  for (int j = 1; j <= g_bnd.h_str(1).nbndcells; ++j) g_bnd.h_str(1).wsebnd(j) = -3.0f;
  const GEO_DEF& g = g_geo;
  const H_TYPE& r = g_bnd.h_str(1);
  const int gh = g.cell2cell(r.faces(1), r.cells(1));
  fill_state();
  BOUND_P();
  EXPECT_FLOAT_EQ(g_flow.h(gh), -1.0f);
  fill_state();
  BOUND_WSE();
  EXPECT_FLOAT_EQ(g_flow.h(gh), -1.0f);
}

}  // namespace
