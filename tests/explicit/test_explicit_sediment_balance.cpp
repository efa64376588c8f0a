// The global sediment balance of explicit runs: the storage, bed change and boundary transfer of
// the explicit sediment step, in a channel fed by a flux string and drained by a water-level
// string, on the Cartesian and the telescoping grid, along x and along y, fed from either end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "explicit_fixture.h"
#include "sediment/sed_test_util.h"

using namespace tqr;

namespace {

// A channel 100 m long and 10 m wide, 2 m deep: 40 x 4 Cartesian cells of 2.5 m, or telescoping
// cells of 5 m split 2:1 over its middle third. The flux string at one end brings 10 m3/s with
// half the capacity of sediment; the level string at the other end lets it out.
struct Channel {
  bool tel = false, along_y = false, reversed = false;
  std::string name() const {
    return std::string(tel ? "telescoping" : "cartesian") + (along_y ? " along y" : " along x") +
           (reversed ? ", fed from the far end" : "");
  }
};

const char* kCards =
    "HYDRO_TIMESTEP 0.2 sec\nSIMULATION_DURATION 1 hrs\nRAMP_DURATION 0.01 hrs\nUSE_WALL_FRICTION OFF\n"
    "CALC_SEDIMENT_TRANSPORT ON\nSED_TRAN_CALC_INTERVAL 1\nTRANSPORT_FORMULA VAN_RIJN\n"
    "CONSTANT_GRAIN_SIZE 0.2 mm\nADAPTATION_LENGTH_TOTAL 20 m\nSEDIMENT_INFLOW_LOADING_FACTOR 0.5\n"
    "GLOBAL_SEDIMENT_BALANCE ON\n";

// The channel's grid text (telescoping) or size (Cartesian) and its two strings.
struct Layout {
  std::string tel;
  int ni = 0, nj = 0;
  std::vector<int> feed, drain;
};

Layout layout(const Channel& c) {
  Layout l;
  // Distance along the channel of a cell centre, from the fed end.
  auto along = [&](float x, float y) {
    const float s = c.along_y ? y : x;
    return c.reversed ? 100.0f - s : s;
  };
  if (c.tel) {
    std::vector<teltest::TelRec> recs =
        c.along_y ? teltest::refined_recs(2, 20, 5.0f, 2.0f, [](int, int cj) { return cj >= 7 && cj < 13; },
                                          teltest::by_rows)
                  : teltest::refined_recs(20, 2, 5.0f, 2.0f, [](int ci, int) { return ci >= 7 && ci < 13; },
                                          teltest::by_rows);
    for (size_t k = 0; k < recs.size(); ++k) {
      const float s = along(recs[k].x, recs[k].y);
      if (s < 5.0f) l.feed.push_back(static_cast<int>(k + 1));
      if (s > 95.0f) l.drain.push_back(static_cast<int>(k + 1));
    }
    l.tel = teltest::tel_text(recs);
    return l;
  }
  l.ni = c.along_y ? 4 : 40;
  l.nj = c.along_y ? 40 : 4;
  for (int j = 1; j <= l.nj; ++j)
    for (int i = 1; i <= l.ni; ++i) {
      const float s = along((i - 0.5f) * 2.5f, (j - 0.5f) * 2.5f);
      if (s < 2.5f) l.feed.push_back(i + (j - 1) * l.ni);
      if (s > 97.5f) l.drain.push_back(i + (j - 1) * l.ni);
    }
  return l;
}

std::string strings_cards() { return tqrtest::flux_block(1, "10") + tqrtest::wse_block(2); }

struct ExplicitSedimentBalance : tqrtest::ExplicitCaseTest, ::testing::WithParamInterface<Channel> {
  std::vector<int> feed;  // the flux string's cells

  void start(const Channel& c, const std::string& extra) {
    const std::string cards = kCards + extra + strings_cards();
    const Layout l = layout(c);
    feed = l.feed;
    if (c.tel) {
      start_tel(l.tel, cards, {l.feed, l.drain});
      return;
    }
    start_cart(std::vector<float>(l.ni, 2.5f), std::vector<float>(l.nj, 2.5f), std::vector<float>(l.ni * l.nj, 2.0f),
               cards, {l.feed, l.drain});
  }
};

// Over every step, the balance of the step (storage change + bed change + net efflux) closes to
// round-off: the water takes the exchange the bed change took. The concentration moves over a
// step by far more than that (the lag an exchange from the old concentration would leave). The
// run is followed from the first sediment step until well past the ramp.
TEST_P(ExplicitSedimentBalance, StepBalanceClosesInflowIsTheImposedLoadAndNetFollowsTheSteps) {
  const Channel c = GetParam();
  // Constant correction factors keep the stored mass of a cell from step to step.
  start(c, "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\n");
  const SED_DEF& s = g_sed;
  double largest = 0.0, lagged = 0.0;
  int balanced = 0;
  for (int n = 0; n < 600; ++n) {
    const Array2<float> before = s.Ctk;
    steps(1);
    if (g_exp.sedclock != 0.0 || s.sedbalcur.size() == 0 || s.sedbalcur(0).scale == 0.0) continue;
    ++balanced;
    // A cell of a flux string fed from the far end restarts from its inflow value.
    auto old = [&](int i) {
      if (c.reversed && std::find(feed.begin(), feed.end(), i) != feed.end()) return s.CtstarP(i, 1);
      return before(i, 1);
    };
    // The lag over the interval, T = 1 s.
    double lag = 0.0;
    for (int i = 1; i <= g_geo.ncells; ++i)
      if (g_exp.activity(i, 3) & 1)
        lag += static_cast<double>(s.alphat(i)) * s.wsfall(1) * g_geo.dx(i) * g_geo.dy(i) *
               (s.Ctk(i, 1) - old(i)) / s.rhosed;
    // Round-off: that of the single-precision update, relative to the sediment stored.
    const SEDBAL_TYPE& cur = s.sedbalcur(0);
    const SEDBAL_FLOW& f = s.sedbalflow(1);
    ASSERT_NEAR(cur.balance, 0.0, 1.0e-6 * cur.scale + 2.0e-7 * f.after) << "step " << n << ", lag " << lag;
    largest = std::max(largest, std::fabs(cur.efflux));
    lagged = std::max(lagged, std::fabs(lag));
    // Past the ramp the string brings its discharge times the inflow concentration, the capacity
    // beside it times the loading factor.
    if (!c.reversed && g_time.timehrs > 0.012) {
      double load = 0.0;
      for (const int i : feed) load += 10.0 * 0.5 * s.CtstarP(i, 1) / feed.size() / s.rhosed;
      ASSERT_NEAR(f.inflow, load, 2.0e-3 * load) << "step " << n;
    }
    // Net: the stored sediment against the first balanced step is the sum of the steps' changes.
    const double stored = s.sedbalcum(0).storage;
    ASSERT_NEAR(s.sedbalnet(0).storage, stored, 1.0e-6 * std::fabs(stored) + 1e-12);
  }
  EXPECT_GT(balanced, 80);
  EXPECT_GT(largest, 1.0e-3);  // sediment went through
  EXPECT_GT(lagged, 1.0e-5);   // and a lag would have been seen
}

// Real runs of the program on both grids, the bed moving from a start after the ramp: one balance
// table in the diagnostic file per sediment step from then on, whose step and cumulative rows close.
// The long adaptation length keeps the exchange with the bed slow, so the bed's lag stays small.
TEST(ExplicitSedimentBalanceRuns, BalanceLinesOfTheDiagnosticFileClose) {
  for (const bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "telescoping" : "cartesian");
    tqrtest::TempDir dir;
    const Layout l = layout(Channel{tel, false, false});
    std::string grid = "GRID_FILE \"case_grid.cart\"\n";
    if (tel) {
      dir.write("case.tel", l.tel);
      grid.clear();
    } else {
      const std::vector<float> wx(l.ni, 2.5f), wy(l.nj, 2.5f), depths(l.ni * l.nj, 2.0f);
      dir.write("case_grid.cart", tqrtest::cart_grid_text(wx, wy, depths));
    }
    dir.write("b.bid", tqrtest::bid_text({l.feed, l.drain}));
    std::string cards = kCards;
    cards.replace(cards.find("1 hrs"), 5, "0.07 hrs");
    cards.replace(cards.find("20 m"), 4, "500 m");
    const auto r = tqrtest::run_case(dir, grid + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nSOLUTION_SCHEME EXP\n" + cards +
                                              "MORPH_START_TIME 0.05 hrs\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\n" +
                                              strings_cards() + "END_PARAMETERS\n");
    ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    const std::string diag = tqrtest::read_file(dir.path() / "TQR_DIAG.txt");
    const auto cur = sedtest::balance_rows(diag, " Current       ");
    const auto cum = sedtest::balance_rows(diag, " Cumulative    ");
    const auto net = sedtest::balance_rows(diag, " Net           ");
    // One table per sediment step (1 s) from 180 s to 252 s.
    ASSERT_GE(cur.size(), 70u);
    ASSERT_LE(cur.size(), 74u);
    ASSERT_EQ(cum.size(), cur.size());
    ASSERT_EQ(net.size(), cur.size());
    // storage, net efflux, erosion, deposition, balance, % error: the step and the run so far close
    // to well under a percent (the rest is the bed's lag, above); the net row holds the stored
    // sediment against the start, which the steps' changes add up to, and the run's efflux.
    double moved = 0.0;
    for (size_t k = 0; k < cur.size(); ++k) {
      EXPECT_LT(std::fabs(cur[k].v[5]), 0.5) << k;
      EXPECT_LT(std::fabs(cum[k].v[5]), 0.5) << k;
      EXPECT_NEAR(net[k].v[0], cum[k].v[0], 0.006 * std::fabs(cum[k].v[0]) + 1e-12) << k;
      EXPECT_EQ(net[k].v[1], cum[k].v[1]) << k;
      moved = std::max(moved, std::fabs(cum[k].v[1]));
    }
    EXPECT_GT(moved, 1.0e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(Channels, ExplicitSedimentBalance,
                         ::testing::Values(Channel{false, false, false}, Channel{true, false, false},
                                           Channel{false, true, true}, Channel{true, true, true},
                                           Channel{false, false, true}),
                         [](const ::testing::TestParamInfo<Channel>& p) {
                           return std::string(p.param.tel ? "Telescoping" : "Cartesian") +
                                  (p.param.along_y ? "AlongY" : "AlongX") +
                                  (p.param.reversed ? "FedFromTheFarEnd" : "");
                         });

}  // namespace
