// Evaluation of the series-forced boundary strings at the model time, ramp applied.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "support/test_support.h"

namespace {

using tqr::Array1;
using tqr::Array2;

Array1<float> list(std::initializer_list<float> v) {
  Array1<float> a(static_cast<long>(v.size()));
  long i = 1;
  for (float x : v) a(i++) = x;
  return a;
}

struct BndEval : ::testing::Test {
  tqr::BND_DEF saved_bnd = tqr::g_bnd;
  tqr::TIME_DEF saved_time = tqr::g_time;
  tqr::FLOW_DEF saved_flow = tqr::g_flow;
  void TearDown() override {
    tqr::g_bnd = saved_bnd;
    tqr::g_time = saved_time;
    tqr::g_flow = saved_flow;
  }
  // One single string of one cell with a 4-point level curve 0, 10, 20, 30 h -> 1, 2, 4, 8 m,
  // one two-cell multiple water-level-and-velocity string with its own velocity times, and a
  // series and a rating flux string over cells 1 and 2.
  void SetUp() override {
    tqr::BND_DEF& b = tqr::g_bnd;
    b = tqr::BND_DEF{};
    b.nhstr = 1;
    b.h_str.resize(1);
    tqr::H_TYPE& h = b.h_str(1);
    h.nbndcells = 1;
    h.cells = Array1<int>(1, 1);
    h.ntimes = 4;
    h.times = list({0, 10, 20, 30});
    h.wsecurv = list({1, 2, 4, 8});
    h.order = 1;
    h.wseadj = list({0.5f});
    h.wsebnd0 = list({-1.0f});
    h.wsebnd = list({0.0f});

    b.nmhvstr = 1;
    b.mhv_str.resize(1);
    tqr::MHV_TYPE& v = b.mhv_str(1);
    v.nbndcells = 2;
    v.cells = Array1<int>(2, 1);
    v.ntimes = 2;
    v.times = list({0, 10});
    v.wsecurv2 = Array2<float>(2, 2);
    v.wsecurv2(1, 1) = 0; v.wsecurv2(2, 1) = 1; v.wsecurv2(1, 2) = 2; v.wsecurv2(2, 2) = 4;
    v.nveltimes = 2;
    v.veltimes = list({0, 20});
    v.ucurv2 = Array2<float>(2, 2, 0.0f);
    v.vcurv2 = Array2<float>(2, 2, 0.0f);
    v.ucurv2(2, 1) = 2.0f;
    v.vcurv2(2, 2) = -4.0f;
    v.order = 1;
    v.wseoffset = 0.25f;
    for (Array1<float>* a : {&v.wsebnd, &v.wsebnd0, &v.ubnd, &v.ubnd0, &v.vbnd, &v.vbnd0}) *a = Array1<float>(2, 0.0f);
    v.ubnd0(1) = 7.0f;

    b.nqstr = 2;
    b.q_str.resize(2);
    tqr::Q_TYPE& q = b.q_str(1);
    q.ifluxmode = 2;
    q.ntimes = 2;
    q.times = list({0, 10});
    q.qcurv = list({100, 200});
    tqr::Q_TYPE& r = b.q_str(2);
    r.ifluxmode = 3;
    r.nbndcells = 2;
    r.cells = Array1<int>(2, 1);
    r.cells(2) = 2;
    // Rating curve q = 10 wse^2; depths 1 and 2 m, mean 1.5 m: linear 25, a cubic 22.5, the
    // first cell alone 10.
    r.nrating = 4;
    r.ratingwse = list({0, 1, 2, 3});
    r.ratingq = list({0, 10, 40, 90});
    r.order = 3;
    tqr::g_flow.h = Array1<float>(2, 0.0f);
    tqr::g_flow.h(1) = 1.0f;
    tqr::g_flow.h(2) = 2.0f;
  }
  static void at(float hours, float ramp) {
    tqr::g_time.timehrs = hours;
    tqr::g_time.ramp = ramp;
    tqr::BND_EVAL();
  }
};

TEST_F(BndEval, SeriesRampsAndEnds) {
  const tqr::BND_DEF& b = tqr::g_bnd;
  struct Row {
    float t, ramp, wse, mwse1, mwse2, u1, v2, q1, q2;
  } rows[] = {
      // ramp 0: the ramp-start values and no discharge
      {5, 0, -1, 0, 0, 7, 0, 0, 0},
      // before the first time the first value, after the last the last
      {-5, 1, 1.5f, 0.25f, 2.25f, 0, 0, 100, 25},
      {50, 1, 8.5f, 1.25f, 4.25f, 2, -4, 200, 25},
      // inside: linear; velocities interpolated at their own times
      {5, 1, 2.0f, 0.75f, 3.25f, 0.5f, -1, 150, 25},
      // half ramp blends with the start values
      {5, 0.5f, 0.5f, 0.375f, 1.625f, 3.75f, -0.5f, 75, 12.5f},
  };
  for (const Row& r : rows) {
    at(r.t, r.ramp);
    const std::string where = "t " + std::to_string(r.t) + " ramp " + std::to_string(r.ramp);
    EXPECT_NEAR(b.h_str(1).wsebnd(1), r.wse, 1e-5f) << where;
    EXPECT_NEAR(b.mhv_str(1).wsebnd(1), r.mwse1, 1e-5f) << where;
    EXPECT_NEAR(b.mhv_str(1).wsebnd(2), r.mwse2, 1e-5f) << where;
    EXPECT_NEAR(b.mhv_str(1).ubnd(1), r.u1, 1e-5f) << where;
    EXPECT_NEAR(b.mhv_str(1).vbnd(2), r.v2, 1e-5f) << where;
    EXPECT_NEAR(b.q_str(1).qflux, r.q1, 1e-3f) << where;
    EXPECT_NEAR(b.q_str(2).qflux, r.q2, 1e-3f) << where;
  }
}

TEST_F(BndEval, HighOrdersActAsCubicAndConstantLevelTakesItsOffsetCurveLinearly) {
  tqr::BND_DEF& b = tqr::g_bnd;
  tqr::H_TYPE& h = b.h_str(1);
  h.order = 7;  // acts as 3: the cubic through 1, 2, 4, 8 at 15 h
  at(15.0f, 1.0f);
  EXPECT_NEAR(h.wsebnd(1), 2.8125f + 0.5f, 1e-4f);
  // A constant level (order 0) with an offset curve: linear in the curve, no warning.
  h.ntimes = 0;
  h.order = 0;
  h.wseconst = 1.0f;
  h.offkind = 2;
  h.noff = 3;
  h.offtimes = list({0, 10, 20});
  h.offcurv = list({0, 1, 0});
  h.offorder = 1;
  h.offinc = 1;
  const std::string out = tqrtest::capture_stdout([] { at(5.0f, 1.0f); });
  EXPECT_EQ(out.find("plagr_fit"), std::string::npos) << out;
  EXPECT_NEAR(h.wsebnd(1), 1.0f + 0.5f + 0.5f, 1e-5f);
  // The rating curve is searched afresh: a mean depth that falls from 2.5 m to 0.5 m between
  // steps finds its interval without a warning.
  std::string search;
  for (float depth : {2.5f, 0.5f}) {
    tqr::g_flow.h(1) = tqr::g_flow.h(2) = depth;
    search += tqrtest::capture_stdout([] { at(5.0f, 1.0f); });
  }
  EXPECT_EQ(search.find("plagr_fit"), std::string::npos) << search;
  EXPECT_NEAR(b.q_str(2).qflux, 5.0f, 1e-4f);
}

}  // namespace
