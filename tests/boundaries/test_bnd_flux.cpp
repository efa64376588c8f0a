// Flux strings: set-up (inflow direction, units, series), the distribution of the discharge over
// the open faces, and the face fluxes rebuilt from the ghost velocities.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../flow/wetdry_test_util.h"
#include "boundaries/bnd_setup.h"
#include "boundaries/boundaries.h"
#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "schemes/series_helpers.h"

namespace {

using tqr::g_bnd;
using tqr::g_flow;
using tqr::g_geo;

constexpr float kFt3 = 0.3048f * 0.3048f * 0.3048f;

struct BndFlux : wdtest::FlowStateTest {
  // 5 x 4 cells of 10 m, 1 m deep; full id = (row - 1) * 5 + column.
  void SetUp() override { uniform(5, 4, 10.0f); }

  // Adds a flux record on string `path` of `bid`.
  static tqr::Q_TYPE& add(const std::string& bid, const std::string& path, int mode) {
    tqr::FLUX_ALLOC();
    tqr::Q_TYPE& r = g_bnd.q_str(g_bnd.nqstr);
    r.bidfile = bid;
    r.bidpath = path;
    r.istrtype = 1;
    r.ifluxmode = mode;
    return r;
  }
};

TEST_F(BndFlux, SetUpSettlesDirectionUnitsAndSeries) {
  // 1-3: west edge (middle cell opens on -x); 4-6: south edge of 5 cells; 7-9: east edge.
  const std::string bid = dir.write("river.bid", "3\n4\n1 6 11 16\n5\n1 2 3 4 5\n4\n5 10 15 20\n");
  std::string ten = "XYS 1 10 \"q\"\n";
  const float raw[10] = {0, 10, 0, 10, 20, 20, 0, 5, 5, 0};
  for (int k = 0; k < 10; ++k) ten += std::to_string(k) + " " + std::to_string(raw[k]) + "\n";
  const std::string two = dir.write("two.xys", "XYS 2 2 \"q\"\n0 1\n1 2\n");
  const std::string tenf = dir.write("ten.xys", ten);

  tqr::BND_DEF& b = g_bnd;
  b = tqr::BND_DEF{};
  add(bid, "1", 1);
  add(bid, "1", 1).angle = 10.0f;
  add(bid, "1", 1).angle = 80.0f;
  for (int units : {0, 2, 3}) {
    tqr::Q_TYPE& r = add(bid, "2", 1);
    r.qvalue = 2.0f;
    r.iunits = units;
  }
  {
    tqr::Q_TYPE& r = add(bid, "3", 2);
    r.datafile = two;
    r.order = 3;
  }
  {
    tqr::Q_TYPE& r = add(bid, "3", 2);
    r.datafile = tenf;
    r.order = 3;
    r.tsmoothiter = 2;
    r.tsmoothwidth = 3;
    r.iunits = 0;  // per cell: 4 cells
  }
  {
    tqr::Q_TYPE& r = add(bid, "3", 3);
    r.datafile = tenf;
    r.iunits = 2;
  }
  const std::string out = tqrtest::capture_stdout([] { tqr::BND_INIT(); });

  // Given directions less than 90 degrees off the inflow are taken as given.
  EXPECT_EQ(out.find("Inflow direction"), std::string::npos) << out;
  EXPECT_FLOAT_EQ(b.q_str(1).angle, 0.0f);
  EXPECT_FLOAT_EQ(b.q_str(2).angle, 10.0f);
  EXPECT_FLOAT_EQ(b.q_str(3).angle, 80.0f);
  EXPECT_FLOAT_EQ(b.q_str(4).angle, 90.0f);   // open on -y: flow towards +y
  EXPECT_FLOAT_EQ(b.q_str(7).angle, 180.0f);  // open on +x

  EXPECT_FLOAT_EQ(b.q_str(4).qvalue, 10.0f);
  EXPECT_NEAR(b.q_str(5).qvalue, 0.0566337f, 1e-6f);
  EXPECT_NEAR(b.q_str(6).qvalue, 0.283168f, 1e-5f);

  EXPECT_EQ(b.q_str(7).ntimes, 2);
  EXPECT_EQ(b.q_str(7).order, 1);
  EXPECT_FLOAT_EQ(b.q_str(7).qcurv(2), 8.0f);  // 2 m^3/s per cell on 4 cells
  const tqr::Q_TYPE& s = b.q_str(8);
  EXPECT_EQ(s.order, 3);
  std::vector<float> expect(raw, raw + 10);
  int width = 3;
  tqr::MOVING_AVERAGE(2, width, 10, expect.data());
  ASSERT_EQ(s.ntimes, 10);
  for (int k = 1; k <= 10; ++k) EXPECT_NEAR(s.qcurv(k), 4.0f * expect[static_cast<size_t>(k - 1)], 1e-4f) << k;
  EXPECT_NE(s.qcurv(2), 4.0f * raw[1]);  // smoothed
  // A rating curve stays as read, whatever its units.
  ASSERT_EQ(b.q_str(9).nrating, 10);
  EXPECT_FLOAT_EQ(b.q_str(9).ratingq(5), 20.0f);
  EXPECT_FLOAT_EQ(b.q_str(9).ratingwse(5), 4.0f);
}

// A given direction 90 degrees or more off the string's inflow stops, naming both angles as the
// cards give them (compass degrees the water flows towards).
TEST_F(BndFlux, DirectionTheWaterCannotEnterByStops) {
  const std::string bid = dir.write("river.bid", "1\n4\n1 6 11 16\n");
  tqr::BND_DEF& b = g_bnd;
  b = tqr::BND_DEF{};
  add(bid, "1", 1).angle = 90.0f;  // northward along the west edge
  const std::string out = tqrtest::stop_text([] { tqr::BND_INIT(); });
  EXPECT_NE(out.find("Inflow direction is 90 degrees or more off the flux string's inflow: the water cannot enter"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  Given: 0.0 deg; the string's inflow (perpendicular to it, into the model): 90.0 deg"),
            std::string::npos)
      << out;
}

TEST_F(BndFlux, NodeStringDirectionComesFromTheFaceVector) {
  // A face straight above its cell centre (rx = 0, ry > 0): inflow towards -y.
  tqr::Q_TYPE r;
  r.istrtype = 2;
  r.nbndcells = 1;
  r.cells = tqr::Array1<int>(1, cell(3, 4));
  r.faces = tqr::Array1<int>(1, face(cell(3, 4), 1));
  ASSERT_FLOAT_EQ(g_geo.rx(r.faces(1), r.cells(1)), 0.0f);
  ASSERT_GT(g_geo.ry(r.faces(1), r.cells(1)), 0.0f);
  EXPECT_FLOAT_EQ(tqr::bnd_flux_inflow_angle(r), -90.0f);
}

struct BndRiver : BndFlux {
  // One flux string on the west edge (column 1, rows 1..4) with face depths 1, 2, 3, 4.
  void SetUp() override {
    BndFlux::SetUp();
    tqr::BND_DEF& b = g_bnd;
    b.nqstr = 1;
    b.q_str.resize(1);
    tqr::Q_TYPE& r = b.q_str(1);
    r.idnum = 7;
    r.nbndcells = 4;
    r.cells.resize(4);
    r.faces.resize(4);
    for (int k = 1; k <= 4; ++k) {
      r.cells(k) = cell(1, k);
      r.faces(k) = face(r.cells(k), 4);
      g_flow.hk(r.faces(k), r.cells(k)) = static_cast<float>(k);
    }
    r.angle = 0.0f;
    r.convcoef = 0.667f;
    r.qflux = 10.0f;
    tqr::g_fric.coefman.fill(0.025f);
  }
  // Discharge into the domain through each face, and their total.
  static std::vector<float> inflow(float& total) {
    const tqr::Q_TYPE& r = g_bnd.q_str(1);
    std::vector<float> q;
    total = 0.0f;
    for (int k = 1; k <= r.nbndcells; ++k) {
      q.push_back(-g_flow.flux(r.faces(k), r.cells(k)));
      total += q.back();
      const int gc = g_geo.cell2cell(r.faces(k), r.cells(k));
      EXPECT_EQ(g_flow.flux(g_geo.nbrface(r.faces(k), r.cells(k)), gc), -g_flow.flux(r.faces(k), r.cells(k)));
    }
    return q;
  }
  static std::string distribute() {
    return tqrtest::capture_stdout([] { tqr::BNDRIVER_VEL(); });
  }
};

TEST_F(BndRiver, WetFacesCarryTheDischargeAsWidthTimesDepthToFiveThirds) {
  EXPECT_EQ(distribute(), "");
  float total = 0.0f;
  std::vector<float> q = inflow(total);
  EXPECT_NEAR(total, 10.0f, 1e-4f);
  for (int k = 1; k <= 4; ++k)
    EXPECT_NEAR(q[static_cast<size_t>(k - 1)] / q[0], std::pow(static_cast<float>(k), 1.667f), 1e-4f) << k;
  // Ghost velocities point along the inflow direction.
  const tqr::Q_TYPE& r = g_bnd.q_str(1);
  const int g1 = g_geo.cell2cell(r.faces(1), r.cells(1));
  EXPECT_GT(g_flow.u(g1), 0.0f);
  EXPECT_FLOAT_EQ(g_flow.v(g1), 0.0f);

  // The face fluxes rebuilt from the ghost velocities are those just set.
  std::vector<float> before = q;
  for (int k = 1; k <= 4; ++k) g_flow.flux(r.faces(k), r.cells(k)) = 0.0f;
  tqr::BNDFLUX();
  q = inflow(total);
  for (size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(q[k], before[k]) << k;

  // A dry boundary cell passes nothing, whatever its ghost velocity.
  g_flow.iwet(r.cells(2)) = 0;
  tqr::BNDFLUX();
  q = inflow(total);
  EXPECT_EQ(q[1], 0.0f);
  EXPECT_FLOAT_EQ(q[0], before[0]);
}

TEST_F(BndRiver, DryFacesWrongDirectionsAndZeroDischarge) {
  tqr::Q_TYPE& r = g_bnd.q_str(1);
  float total = 0.0f;
  // One dry cell: the other faces carry the whole discharge, no warning.
  g_flow.iwet(r.cells(3)) = 0;
  EXPECT_EQ(distribute(), "");
  std::vector<float> q = inflow(total);
  EXPECT_EQ(q[2], 0.0f);
  EXPECT_NEAR(total, 10.0f, 1e-4f);

  // Every cell dry: nothing is delivered and every call warns.
  for (int k = 1; k <= 4; ++k) g_flow.iwet(r.cells(k)) = 0;
  for (int call = 0; call < 2; ++call) {
    const std::string out = distribute();
    EXPECT_TRUE(tqrtest::contains_in_order(out, {"Problem distributing flow at flux boundary", "Flux Boundary:",
                                                 " 7\n", "Specified Flux:", " 10.0", " m^3/s",
                                                 "Calculated Flux:", " 0.0", " m^3/s"}))
        << out;
  }
  inflow(total);
  EXPECT_EQ(total, 0.0f);

  // A direction out of the domain withdraws the discharge, with the warning.
  for (int k = 1; k <= 4; ++k) g_flow.iwet(r.cells(k)) = 1;
  r.angle = 180.0f;
  EXPECT_NE(distribute().find("Problem distributing flow at flux boundary"), std::string::npos);
  inflow(total);
  EXPECT_NEAR(total, -10.0f, 1e-4f);

  // A negative discharge along the inflow direction withdraws it as asked.
  r.angle = 0.0f;
  r.qflux = -4.0f;
  EXPECT_EQ(distribute(), "");
  inflow(total);
  EXPECT_NEAR(total, -4.0f, 1e-4f);

  // No discharge: no velocities, no fluxes, no check.
  r.qflux = 0.0f;
  for (int k = 1; k <= 4; ++k) g_flow.iwet(r.cells(k)) = 0;
  EXPECT_EQ(distribute(), "");
  q = inflow(total);
  for (float v : q) EXPECT_EQ(v, 0.0f);
}

TEST_F(BndRiver, PressureCorrectionLeavesTheStringFacesAndCarriesTheLevelIntoItsGhosts) {
  tqr::FLOW_DEF& f = g_flow;
  tqr::DER_INIT(tqr::g_flow.iwet, tqr::g_flow.skewcor);
  f.acoef.fill(1.0f);
  f.dcoef.fill(1.0f);
  f.anbratio.fill(0.5f);
  f.relaxsolv(8) = 1.0f;
  f.pcorfac = 0.2f;
  distribute();
  for (int c = 1; c <= g_geo.ncellsD; ++c) f.pp(c) = 0.01f * static_cast<float>(c);
  const tqr::Array2<float> flux0 = f.flux;
  const tqr::Array1<float> p0 = f.p;
  tqr::PVFC();
  const tqr::Q_TYPE& r = g_bnd.q_str(1);
  for (int k = 1; k <= r.nbndcells; ++k) {
    const int i = r.cells(k), fc = r.faces(k), gc = g_geo.cell2cell(fc, i);
    EXPECT_EQ(f.flux(fc, i), flux0(fc, i)) << k;
    EXPECT_EQ(f.p(gc), f.p(i)) << k;
    EXPECT_NE(f.p(i), p0(i)) << k;
    EXPECT_FLOAT_EQ(f.h(gc), std::max(f.hmin, f.p(i) * f.gravinv - g_geo.zb(gc))) << k;
  }
  // An inner face is corrected.
  const int i = cell(2, 2), fc = face(i, 2);
  EXPECT_NE(f.flux(fc, i), flux0(fc, i));
}

}  // namespace
