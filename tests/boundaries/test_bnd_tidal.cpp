// Tidal and harmonic strings: the pairing check of the flat tidal cards, the set-up (phase lags
// from the incident direction, gradient offsets, per-cell state), and the forced levels of
// tidal, harmonic and tidal-database strings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../flow/wetdry_test_util.h"
#include "bnd_test_util.h"
#include "boundaries/bnd_setup.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"

namespace {

using tqr::Array1;
using tqr::Array2;
using tqr::g_bnd;

Array1<float> list(std::initializer_list<float> v) {
  Array1<float> a(static_cast<long>(v.size()));
  long i = 1;
  for (float x : v) a(i++) = x;
  return a;
}

// ------------------------------------------------------------------------------------------------
// Flat tidal cards

using BndFlatTidal = bndtest::BndCase;

TEST_F(BndFlatTidal, LoneCellStringStopsAndLoneConstituentsAreDroppedAlone) {
  cards_output("TIDAL_CELLSTRING bay.bid 3\n");
  const std::string out = tqrtest::stop_text([] { tqr::bnd_check_flat_tidal(); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Missing tidal constituents for cell string",
                                               "Tread=  T  Tide_read= F"}))
      << out;

  // A flat constituent block that no cell string takes, next to a complete block string: only
  // the constituents are dropped.
  SetUp();
  cards_output(bndtest::block("  HARMONIC_BEGIN\n    HARMONIC 30 0.1 0\n  HARMONIC_END\n") +
               "TIDAL_CONSTITUENTS_BEGIN\nxxxxxxxxxxxxxxxxxxM2 0.75 30\nTIDAL_CONSTITUENTS_END\n");
  ASSERT_EQ(g_bnd.nthstr, 2);
  const std::string warn = tqrtest::capture_stdout([] { tqr::bnd_check_flat_tidal(); });
  EXPECT_TRUE(tqrtest::contains_in_order(warn, {"Missing cell string for tidal constituents",
                                                "  Tidal constituents will be ignored",
                                                "  Record 2 of the tidal and harmonic strings (tidal, 1 constituents)"}))
      << warn;
  ASSERT_EQ(g_bnd.nthstr, 1);
  EXPECT_FALSE(g_bnd.th_str(1).istidal);
  EXPECT_EQ(g_bnd.th_str(1).idnum, 12);

  // Cell string and constituents in either order: no message, nothing dropped.
  for (const char* text : {"TIDAL_CELLSTRING bay.bid 3\nTIDAL_CONSTITUENTS_BEGIN\nxxxxxxxxxxxxxxxxxxM2 0.75 30\n"
                           "TIDAL_CONSTITUENTS_END\n",
                           "TIDAL_CONSTITUENTS_BEGIN\nxxxxxxxxxxxxxxxxxxM2 0.75 30\nTIDAL_CONSTITUENTS_END\n"
                           "TIDAL_CELLSTRING bay.bid 3\n"}) {
    SetUp();
    cards_output(text);
    EXPECT_EQ(tqrtest::capture_stdout([] { tqr::bnd_check_flat_tidal(); }), "") << text;
    EXPECT_EQ(g_bnd.nthstr, 1) << text;
  }
}

// ------------------------------------------------------------------------------------------------
// Set-up

struct BndTidalSetUp : wdtest::FlowStateTest {
  // 4 x 3 cells of 35 316 m, 9.81 m deep: a long wave crosses one cell in one hour.
  std::string bid;
  void SetUp() override {
    uniform(4, 3, 35316.0f, 9.81f);
    // 1: south edge (along x); 2: west edge (along y); 3: two cells inside the south edge.
    bid = dir.write("sea.bid", "3\n3\n1 2 3\n3\n1 5 9\n2\n2 3\n");
  }
  static tqr::TH_TYPE& add(const std::string& bid, const std::string& path, float incangle) {
    tqr::TIDAL_ALLOC();
    tqr::TH_TYPE& r = g_bnd.th_str(g_bnd.nthstr);
    r.bidfile = bid;
    r.bidpath = path;
    r.istrtype = 1;
    r.incangle = incangle;
    r.ntc = 2;
    r.speed = list({0.5059f, 0.2625f});
    r.amp = list({1.0f, 0.5f});
    r.phase = list({0.0f, 0.0f});
    return r;
  }
};

TEST_F(BndTidalSetUp, PhaseLagsFollowTheIncidentDirectionAndTheMeanDepth) {
  g_bnd = tqr::BND_DEF{};
  add(bid, "1", 0.0f);
  add(bid, "1", 3.14159265f);
  add(bid, "1", -999.0f);
  add(bid, "2", 0.0f);
  add(bid, "1", 0.0f).wseoffset = -20.0f;  // every cell above the offset level
  {
    tqr::TH_TYPE& r = add(bid, "3", -999.0f);
    r.wsegradx = 1.0e-5f;
    r.wsegrady = 2.0e-5f;
  }
  const std::string out = tqrtest::capture_stdout([] { tqr::BND_INIT(); });
  struct Row {
    int s;
    float lag2, lag3;  // of the first constituent at the second and third cell
  } rows[] = {{1, 0.5059f, 1.0118f}, {2, -0.5059f, -1.0118f}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
  for (const Row& row : rows) {
    const tqr::TH_TYPE& r = g_bnd.th_str(row.s);
    ASSERT_EQ(r.phaselag.extent(1), 3) << row.s;
    ASSERT_EQ(r.phaselag.extent(2), 2) << row.s;
    EXPECT_NEAR(r.phaselag(1, 1), 0.0f, 1e-6f) << row.s;  // the reference cell
    EXPECT_NEAR(r.phaselag(2, 1), row.lag2, 1e-4f) << row.s;
    EXPECT_NEAR(r.phaselag(3, 1), row.lag3, 2e-4f) << row.s;
    EXPECT_NEAR(r.phaselag(2, 2), row.lag2 * 0.2625f / 0.5059f, 1e-4f) << row.s;
  }
  // The string with no depth warns by name.
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Mean depth of tidal boundary string 5 is not positive"})) << out;
  EXPECT_EQ(tqrtest::count_of(out, "is not positive"), 1u) << out;

  // Gradients from the reference cell (the first of two); a two-cell string has no wind and
  // wave correction, a three-cell string keeps it with its zeroed level.
  const tqr::TH_TYPE& two = g_bnd.th_str(6);
  EXPECT_FLOAT_EQ(two.wseadj(1), 0.0f);
  EXPECT_NEAR(two.wseadj(2), 0.35316f, 1e-5f);
  EXPECT_FALSE(two.wsecorr);
  EXPECT_EQ(two.wsebndww.size(), 0);
  EXPECT_TRUE(g_bnd.th_str(1).wsecorr);
  EXPECT_EQ(g_bnd.th_str(1).wsebndww.size(), 3);
  EXPECT_EQ(g_bnd.th_str(1).wsebnd.size(), 3);
}

TEST_F(BndTidalSetUp, StringWithoutConstituentsStopsAndOffsetCurveIsRead) {
  // A string with no constituent would be forced at its offset only: the set-up stops naming it.
  g_bnd = tqr::BND_DEF{};
  tqr::TH_TYPE& r0 = add(bid, "1", -999.0f);
  r0.ntc = 0;
  r0.istidal = false;
  const std::string stop = tqrtest::stop_text([] { tqr::BND_INIT(); });
  EXPECT_TRUE(tqrtest::contains_in_order(stop, {"ERROR: No constituents for harmonic boundary string 1", "sea.bid",
                                                "Give its constituents or a tidal database"}))
      << stop;

  // The offset curve adds to the constituents (one of no amplitude here).
  g_bnd = tqr::BND_DEF{};
  tqr::TH_TYPE& r = add(bid, "1", -999.0f);
  r.ntc = 1;
  r.amp = list({0.0f});
  r.speed = list({0.5f});
  r.phase = list({0.0f});
  r.f = list({1.0f});
  r.vu = list({0.0f});
  r.istidal = false;
  r.offkind = 2;
  r.offfile = dir.write("off.xys", "XYS 1 3 \"o\"\n0 0\n10 1\n20 0\n");
  const std::string out = tqrtest::capture_stdout([] { tqr::BND_INIT(); });
  EXPECT_EQ(out.find("No constituents"), std::string::npos) << out;
  tqr::TH_TYPE& s = g_bnd.th_str(1);
  ASSERT_EQ(s.noff, 3);
  s.order = 1;
  tqr::bnd_eval_tidal(s, 15.0f, 0.0f, 1.0f);
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(s.wsebnd(j), 0.5f, 1e-6f);
  EXPECT_NEAR(s.offvalue, 0.5f, 1e-6f);
}

// ------------------------------------------------------------------------------------------------
// Evaluation

struct BndTidalEval : ::testing::Test {
  tqr::TH_TYPE r;
  // Two constituents on three cells with a lag along the string and a gradient offset.
  void SetUp() override {
    r.nbndcells = 3;
    r.ntc = 2;
    r.amp = list({0.5f, 0.2f});
    r.speed = list({0.5059f, 0.2625f});
    r.phase = list({0.4f, 2.0f});
    r.f = list({1.02f, 0.95f});
    r.vu = list({0.3f, 1.1f});
    r.phaselag = Array2<float>(3, 2, 0.0f);
    r.phaselag(2, 1) = 0.25f;
    r.phaselag(3, 2) = -0.5f;
    r.wseadj = list({0.0f, 0.01f, -0.02f});
    r.wsebnd0 = list({0.3f, 0.3f, 0.3f});
    r.wsebnd = list({0, 0, 0});
  }
  // The constituent sum at cell j, in double precision.
  double expected(int j, double t, double starthrs) const {
    double sum = 0.0;
    for (int k = 1; k <= r.ntc; ++k) {
      if (r.istidal)
        sum += r.f(k) * r.amp(k) * std::cos((t + starthrs) * r.speed(k) + r.vu(k) - r.phase(k) + r.phaselag(j, k));
      else
        sum += r.amp(k) * std::cos(r.speed(k) * t - r.phase(k) + r.phaselag(j, k));
    }
    return sum;
  }
};

TEST_F(BndTidalEval, TidalAndHarmonicSumsOffsetsAndRamp) {
  struct Row {
    bool tidal;
    int offkind;
    float t, starthrs, ramp;
  } rows[] = {{true, 0, 7.5f, 100.0f, 1.0f},  {true, 0, 31.0f, 4000.0f, 1.0f}, {false, 0, 7.5f, 100.0f, 1.0f},
              {true, 1, 7.5f, 100.0f, 1.0f},  {true, 1, 7.5f, 100.0f, 0.5f},   {false, 1, 2.0f, 0.0f, 0.0f}};
  for (const Row& row : rows) {
    r.istidal = row.tidal;
    r.offkind = row.offkind;
    r.wseoffset = 0.5f;
    tqr::bnd_eval_tidal(r, row.t, row.starthrs, row.ramp);
    for (int j = 1; j <= 3; ++j) {
      const double off = row.offkind == 1 ? 0.5 : 0.0;
      const double want = row.ramp * (expected(j, row.t, row.starthrs) + off + r.wseadj(j)) +
                          (1.0 - row.ramp) * r.wsebnd0(j);
      EXPECT_NEAR(r.wsebnd(j), want, 2e-4) << "tidal " << row.tidal << " offkind " << row.offkind << " ramp "
                                          << row.ramp << " cell " << j;
    }
  }
  // Harmonic without lags and gradients: the same level at every cell, referred to time 0.
  r.istidal = false;
  r.offkind = 0;
  r.phaselag.fill(0.0f);
  r.wseadj.fill(0.0f);
  tqr::bnd_eval_tidal(r, 3.0f, 500.0f, 1.0f);
  EXPECT_EQ(r.wsebnd(1), r.wsebnd(2));
  EXPECT_EQ(r.wsebnd(1), r.wsebnd(3));
  EXPECT_NEAR(r.wsebnd(1), 0.5 * std::cos(0.5059 * 3 - 0.4) + 0.2 * std::cos(0.2625 * 3 - 2.0), 1e-5);
}

TEST(BndTdbEval, DatabaseLevelsAndVelocitiesTurnedIntoGridAxes) {
  tqr::NTHV_TYPE r;
  r.nbndcells = 2;
  r.ntc = 1;
  r.tcspeed = list({0.0f});
  r.f = list({1.0f});
  r.vu = list({0.0f});
  for (Array2<float>* a : {&r.amp, &r.uamp, &r.vamp, &r.phase, &r.uphase, &r.vphase}) *a = Array2<float>(2, 1, 0.0f);
  r.amp(1, 1) = 0.4f;
  r.amp(2, 1) = 0.2f;
  r.uamp(1, 1) = r.uamp(2, 1) = 1.0f;  // 1 m/s towards east
  r.wseoffset = 0.1f;
  for (Array1<float>* a : {&r.wsebnd0, &r.wsebnd, &r.ubnd0, &r.ubnd, &r.vbnd0, &r.vbnd}) *a = Array1<float>(2, 0.0f);
  r.ubnd0(2) = 3.0f;
  struct Row {
    float angle, ramp, wse1, u1, v1, u2;
  } rows[] = {{0, 1, 0.5f, 1, 0, 1}, {90, 1, 0.5f, 0, -1, 0}, {90, 0, 0, 0, 0, 3}, {90, 0.5f, 0.25f, 0, -0.5f, 1.5f}};
  for (const Row& row : rows) {
    r.tdbangle = row.angle;
    tqr::bnd_eval_tdb_vel(r, 12.0f, 0.0f, row.ramp);
    EXPECT_NEAR(r.wsebnd(1), row.wse1, 1e-6f) << row.angle << " " << row.ramp;
    EXPECT_NEAR(r.ubnd(1), row.u1, 1e-6f) << row.angle << " " << row.ramp;
    EXPECT_NEAR(r.vbnd(1), row.v1, 1e-6f) << row.angle << " " << row.ramp;
    EXPECT_NEAR(r.ubnd(2), row.u2, 1e-6f) << row.angle << " " << row.ramp;
  }

  // Water level only: offset plus the tidal sum, ramped.
  tqr::NTH_TYPE w;
  w.nbndcells = 1;
  w.ntc = 1;
  w.tcspeed = list({0.5f});
  w.f = list({1.1f});
  w.vu = list({0.2f});
  w.amp = Array2<float>(1, 1, 0.3f);
  w.phase = Array2<float>(1, 1, 0.7f);
  w.wseoffset = 0.05f;
  w.wsebnd0 = list({-1.0f});
  w.wsebnd = list({0.0f});
  tqr::bnd_eval_tdb(w, 2.0f, 10.0f, 0.5f);
  EXPECT_NEAR(w.wsebnd(1), 0.5 * (0.05 + 1.1 * 0.3 * std::cos(12.0 * 0.5 + 0.2 - 0.7)) - 0.5, 1e-5);
}

}  // namespace
