// Restoring the state after an initial condition: the clock, dry and wet cells, the dummy cells
// behind open faces and the start values of the boundary ramps.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>

#include "hot_fixture.h"

using namespace tqr;
using hottest::HotCase;

namespace {

struct HotInit : HotCase {
  void SetUp() override {
    HotCase::SetUp();
    run("HYDRO_TIMESTEP 60 sec\nSIMULATION_DURATION 1 hrs\n", nullptr, true, false);
    g_hot.coldstart = false;
  }
  static std::string init() { return tqrtest::capture_stdout([] { HOT_INIT(FLOW_UPDATE); }); }
};

TEST_F(HotInit, StartTimeComesFromTheInitialConditionThenTheHotStartTime) {
  const struct {
    float ictime, hotstarttime, start;
  } cases[] = {{0.0f, 6.0f, 0.0f}, {-999.0f, 6.0f, 6.0f}, {-999.0f, -1.0f, 0.0f}, {12.0f, 3.0f, 12.0f}};
  for (const auto& c : cases) {
    g_hot.ictime = c.ictime;
    g_hot.hotstarttime = c.hotstarttime;
    g_time.timesec8 = 1.0;
    const std::string out = init();
    EXPECT_EQ(g_time.timehrs, c.start) << c.ictime;
    EXPECT_EQ(g_hot.restarttime, c.start);
    EXPECT_EQ(g_time.timesec, 3600.0f * c.start);
    EXPECT_EQ(g_time.stime, 3600.0f * c.start);
    EXPECT_EQ(g_time.timesec8, 3600.0 * c.start);
    if (c.start == 12.0f) {  // a blank line, the time line, the closing line
      EXPECT_EQ(out, "\n    Hot Start Time:       12.000 hours\n *** Hot Start Initialization Complete ***\n");
    }
  }
}

TEST_F(HotInit, DryAndWetCellsAndTheirPreviousLevel) {
  FLOW_DEF& f = g_flow;
  GEO_DEF& g = g_geo;
  ASSERT_FLOAT_EQ(g.zb(1), -1.0f);
  const float hmin = f.hmin;
  for (int i = 1; i <= g.ncellsD; ++i) {
    f.p(i) = f.grav * 0.2f;
    f.u(i) = 0.3f;
    f.v(i) = 0.4f;
  }
  // Cell 1 just below the drying depth, cell 3 at the level read.
  f.p(1) = f.grav * (-1.0f + hmin + 0.5e-5f);
  for (bool icpres : {false, true}) {
    const float p1 = f.p(1);
    g_hot.icpres = icpres;
    init();
    EXPECT_EQ(f.iwet(1), 0);
    EXPECT_EQ(f.eta(1), -999.0f);
    // The depth as the step leaves it: at least the film.
    EXPECT_EQ(f.h(1), std::max(hmin, f.p(1) * f.gravinv - g.zb(1)));
    EXPECT_EQ(f.h(1), icpres ? f.p(1) * f.gravinv - g.zb(1) : hmin);
    EXPECT_EQ(f.u(1), 0.0f);
    EXPECT_EQ(f.v(1), 0.0f);
    EXPECT_EQ(f.uv(1), 0.0f);
    if (icpres) EXPECT_EQ(f.p(1), p1);
    else EXPECT_FLOAT_EQ(f.p(1), (g.zb(1) + hmin - 1.0e-4f) * f.grav);
    EXPECT_EQ(f.iwet(3), 1);
    EXPECT_FLOAT_EQ(f.eta(3), 0.2f);
    EXPECT_FLOAT_EQ(f.h(3), 1.2f);
    EXPECT_FLOAT_EQ(f.uv(3), 0.5f);
    for (int i = 1; i <= g.ncellsD; ++i) {
      ASSERT_EQ(f.u1(i), f.u(i));
      ASSERT_EQ(f.v1(i), f.v(i));
      ASSERT_EQ(f.h1(i), f.h(i));
      ASSERT_EQ(f.p1(i), f.p(i));
      ASSERT_EQ(f.iwet1(i), f.iwet(i));
    }
    f.p(1) = f.grav * (-1.0f + hmin + 0.5e-5f);
  }
}

TEST_F(HotInit, DummyCellsAndBoundaryRampsStartFromTheRestoredState) {
  FLOW_DEF& f = g_flow;
  GEO_DEF& g = g_geo;
  BND_DEF& b = g_bnd;
  // An open string along the cells 1 and 2 (their faces towards dummy cells).
  auto open_face = [&](int i) {
    for (int k = 1; k <= g.ncface(i); ++k)
      if (g.cell2cell(k, i) > g.ncells) return k;
    return 0;
  };
  ASSERT_GT(open_face(1), 0);
  ASSERT_GT(open_face(2), 0);
  b.nbndstr = 1;
  b.bnd_str.resize(1);
  b.bnd_str(1).nbndcells = 2;
  b.bnd_str(1).cells.resize(2);
  b.bnd_str(1).faces.resize(2);
  for (int j = 1; j <= 2; ++j) {
    b.bnd_str(1).cells(j) = j;
    b.bnd_str(1).faces(j) = open_face(j);
  }
  auto wse_string = [](auto& rec) {
    rec.nbndcells = 2;
    rec.cells.resize(2);
    rec.cells(1) = 1;
    rec.cells(2) = 2;
    rec.wsebnd0.resize(2, 5.0f);
  };
  b.nhstr = 1;
  b.h_str.resize(1);
  wse_string(b.h_str(1));
  b.nmhvstr = 1;
  b.mhv_str.resize(1);
  wse_string(b.mhv_str(1));
  b.mhv_str(1).ubnd0.resize(2, 5.0f);
  b.mhv_str(1).vbnd0.resize(2, 5.0f);
  g_sal.nsalstr = 1;
  g_sal.salstr.resize(1);
  g_sal.salstr(1).nbndcells = 1;
  g_sal.salstr(1).cells.resize(1, 2);
  g_sal.salstr(1).salbnd0.resize(1, 0.0f);
  g_sal.sal.resize(g.ncellsD, 0.0f);
  g_sal.sal(2) = 31.0f;

  for (int i = 1; i <= g.ncellsD; ++i) {
    f.p(i) = f.grav * 0.25f;
    f.u(i) = 0.1f * i;
    f.v(i) = -0.1f * i;
  }
  f.p(1) = f.grav * -2.0f;  // cell 1 is dry
  init();

  for (int j = 1; j <= 2; ++j) {
    const int i = j, gh = g.cell2cell(open_face(j), j);
    EXPECT_EQ(f.u(gh), f.u(i));
    EXPECT_EQ(f.v(gh), f.v(i));
    EXPECT_EQ(f.p(gh), f.p(i));
    EXPECT_EQ(f.eta(gh), f.eta(i));
    EXPECT_EQ(g.zb(gh), g.zb(i));
    EXPECT_EQ(f.h(gh), f.h(i));
    EXPECT_GE(f.h(i), f.hmin);
  }
  // The wet cell's ramp starts from its level and velocity; the dry cell's from its resting
  // level p/g (not from the dry marker -999).
  for (const Array1<float>* w0 : {&b.h_str(1).wsebnd0, &b.mhv_str(1).wsebnd0}) {
    EXPECT_FLOAT_EQ((*w0)(2), 0.25f);
    EXPECT_FLOAT_EQ((*w0)(1), f.p(1) * f.gravinv);
    EXPECT_GT((*w0)(1), -2.0f);
  }
  EXPECT_FLOAT_EQ(b.mhv_str(1).ubnd0(2), 0.2f);
  EXPECT_FLOAT_EQ(b.mhv_str(1).vbnd0(2), -0.2f);
  EXPECT_EQ(b.mhv_str(1).ubnd0(1), 0.0f);
  EXPECT_FLOAT_EQ(g_sal.salstr(1).salbnd0(1), 31.0f);
}

}  // namespace
