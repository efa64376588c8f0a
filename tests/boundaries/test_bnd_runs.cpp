// Flow runs driven by open boundaries, checked against linear and steady-flow theory: a standing
// tide in a channel closed at its far end, and a river at normal depth on uniform and
// telescoping grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../geospatial/tel_test_util.h"
#include "io/ascii_datasets.h"
#include "obs_series.h"
#include "support/test_support.h"
#include "utilities/time_helpers.h"

namespace fs = std::filesystem;

namespace {

using bndtest::read_obs;
using bndtest::Series;

// Least-squares fit a + b cos(wt) + c sin(wt) over times >= t0: amplitude and phase (radians,
// positive when the signal lags cos(wt)).
void fit(const Series& s, size_t col, double t0, double w, double& amp, double& phase) {
  double m[3][4] = {};
  for (size_t k = 0; k < s.t.size(); ++k) {
    if (s.t[k] < t0 - 1e-6) continue;
    const double f[3] = {1.0, std::cos(w * s.t[k]), std::sin(w * s.t[k])};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] += f[i] * f[j];
      m[i][3] += f[i] * s.v[col][k];
    }
  }
  for (int i = 0; i < 3; ++i)
    for (int r = 0; r < 3; ++r) {
      if (r == i) continue;
      const double q = m[r][i] / m[i][i];
      for (int j = 0; j < 4; ++j) m[r][j] -= q * m[i][j];
    }
  const double b = m[1][3] / m[1][1], c = m[2][3] / m[2][2];
  amp = std::hypot(b, c);
  phase = std::atan2(c, b);
}

std::string bid_text(const std::vector<std::vector<int>>& strings) {
  std::string t = std::to_string(strings.size()) + "\n";
  for (const auto& s : strings) {
    t += std::to_string(s.size()) + "\n";
    for (int id : s) t += std::to_string(id) + " ";
    t += "\n";
  }
  return t;
}

TEST(BndRuns, StandingTideMatchesLinearTheory) {
  tqrtest::TempDir dir;
  // 100 x 4 cells of 500 m, 10 m deep; the harmonic string on the west side.
  dir.write("tide_grid.cart", tqrtest::cart_grid_text(100, 4, 500.0f, 10.0f));
  dir.write("tide.bid", bid_text({{1, 101, 201, 301}}));
  dir.write("tide.tqcards",
            "GRID_FILE \"tide_grid.cart\"\n" + tqrtest::run_cards("96") +
                "RAMP_DURATION 24 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\nUSE_WALL_FRICTION OFF\n"
                "TIME_SERIES_INCREMENT 600\nELEV_OBS_CELLS_BEGIN\n  200 end\n  150 mid\n  101 open\n"
                "ELEV_OBS_CELLS_END\n"
                "BOUNDARY_BEGIN\n  CELLSTRING \"tide.bid\" 1\n  HARMONIC_BEGIN\n    HARMONIC 30 0.1 0\n"
                "  HARMONIC_END\nBOUNDARY_END\nEND_PARAMETERS\n");
  const auto r = tqrtest::run_tqr2d(dir.str(), {"tide.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);

  // eta = A cos(k(L - x)) cos(wt) / cos(kL), forcing at the ghost-cell centre (L = 50.25 km).
  const double w = 30.0 * M_PI / 180.0 / 3600.0, k = w / std::sqrt(9.81 * 10.0), L = 50250.0, A = 0.1;
  const double wh = w * 3600.0;  // per hour
  const Series eta = read_obs(dir.path() / "tide_eta.txt");
  const Series u = read_obs(dir.path() / "tide_u.txt");
  ASSERT_EQ(eta.v.size(), 3u);
  struct Cell {
    size_t col;
    double x;
  } cells[] = {{0, 49750.0}, {1, 24750.0}};
  for (const Cell& c : cells) {
    double amp = 0.0, phase = 0.0;
    fit(eta, c.col, 84.0, wh, amp, phase);
    const double want = A * std::cos(k * (L - c.x)) / std::cos(k * L);
    EXPECT_NEAR(amp / want, 1.0, 0.02) << "x " << c.x << " amplitude " << amp << " theory " << want;
    EXPECT_LT(std::fabs(phase) / wh * 60.0, 15.0) << "x " << c.x << " high water off by minutes";
  }
  // Velocity at the open end: u = A w sin(k(L - x)) sin(wt) / (h k cos(kL)), a quarter period
  // after the level.
  double amp = 0.0, phase = 0.0;
  fit(u, 2, 84.0, wh, amp, phase);
  const double want = A * w * std::sin(k * (L - 250.0)) / (10.0 * k * std::cos(k * L));
  EXPECT_NEAR(amp / want, 1.0, 0.02) << "velocity amplitude " << amp << " theory " << want;
}

// The tidal block's two line forms, one constituent a line or several on one line, force the same
// tide: the runs' level series are the same byte for byte, and the tide they carry has the range
// of its two constituents.
TEST(BndRuns, TidalConstituentsInEitherLineFormForceTheSameTide) {
  const std::string forms[] = {"    CONSTITUENT M2 0.1 0\n    CONSTITUENT S2 0.05 30\n",
                               "    CONSTITUENTS M2 0.1 0 S2 0.05 30\n"};
  std::string first;
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    tqrtest::TempDir dir;
    // 20 x 4 cells of 500 m, 10 m deep, the tidal string on the west side.
    dir.write("tide_grid.cart", tqrtest::cart_grid_text(20, 4, 500.0f, 10.0f));
    dir.write("tide.bid", bid_text({{1, 21, 41, 61}}));
    dir.write("tide.tqcards",
              "GRID_FILE \"tide_grid.cart\"\n" + tqrtest::run_cards("12") +
                  "STARTING_DATE_TIME 2026-01-10 00:00:00\nRAMP_DURATION 1 hrs\nTIME_SERIES_INCREMENT 600\n"
                  "ELEV_OBS_CELLS_BEGIN\n  20 end\nELEV_OBS_CELLS_END\n"
                  "BOUNDARY_BEGIN\n  CELLSTRING \"tide.bid\" 1\n  TIDAL_BEGIN\n" + form +
                  "  TIDAL_END\nBOUNDARY_END\nEND_PARAMETERS\n");
    const auto r = tqrtest::run_tqr2d(dir.str(), {"tide.tqcards", "--non-interactive"});
    ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
    EXPECT_EQ(r.out.find("No constituents"), std::string::npos) << r.out;
    const std::string text = tqrtest::read_file(dir.path() / "tide_eta.txt");
    if (first.empty()) first = text;
    else EXPECT_EQ(text, first);
    const Series eta = read_obs(dir.path() / "tide_eta.txt");
    ASSERT_EQ(eta.v.size(), 1u);
    double lo = 1e30, hi = -1e30;
    for (size_t k = 0; k < eta.t.size(); ++k)
      if (eta.t[k] >= 2.0) lo = std::min(lo, eta.v[0][k]), hi = std::max(hi, eta.v[0][k]);
    // M2 0.1 m and S2 0.05 m: a range of at most 0.3 m at the string, a little more at the
    // closed end of the short channel; over ten hours at least the M2's own 0.2 m less the S2's.
    EXPECT_GT(hi - lo, 0.1);
    EXPECT_LT(hi - lo, 0.4);
  }
}

}  // namespace

namespace {

// The river channel: 10 km x 500 m, bed falling 1e-5 from -3.358 m, Manning 0.025, 500 m^3/s
// through the west edge, the level held at 0 m on the east edge, from still water.
struct RiverCase {
  std::string cards(const std::string& grid, const std::string& hours = "24") const {
    return "GRID_FILE \"" + grid + "\"\n" + tqrtest::run_cards(hours) +
           "RAMP_DURATION 1 hrs\nMANNINGS_N_CONSTANT 0.025\nUSE_WALL_FRICTION OFF\n"
           "WATER_VOLUME_BALANCE ON\nTIME_SERIES_INCREMENT 3600\n" + obs +
           "BOUNDARY_BEGIN\n  CELLSTRING \"river.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE 500 m^3/s\n"
           "  FLUX_END\nBOUNDARY_END\n"
           "BOUNDARY_BEGIN\n  CELLSTRING \"river.bid\" 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.0\n"
           "  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n";
  }
  std::string obs;
};

float river_bed(float x) { return -3.358f - 1.0e-5f * x; }

}  // namespace

TEST(BndRuns, RiverReachesNormalDepth) {
  tqrtest::TempDir dir;
  std::vector<float> wx(100, 100.0f), wy(5, 100.0f), depths;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 100; ++i) depths.push_back(-river_bed((i + 0.5f) * 100.0f));
  dir.write("river_grid.cart", tqrtest::cart_grid_text(wx, wy, depths));
  std::vector<int> west, east;
  for (int j = 0; j < 5; ++j) {
    west.push_back(j * 100 + 1);
    east.push_back(j * 100 + 100);
  }
  dir.write("river.bid", bid_text({west, east}));
  // Level along the middle row (columns 11..90 cover the middle 80 %), discharge across
  // columns 10, 50 and 90.
  RiverCase c;
  std::string elev = "ELEV_OBS_CELLS_BEGIN\n", flow = "FLOW_OBS_CELLS_BEGIN\n";
  std::vector<int> cols;
  for (int i = 11; i <= 90; i += 4) cols.push_back(i);
  for (int i : cols) elev += "  " + std::to_string(200 + i) + " c\n";
  for (int i : {10, 50, 90})
    for (int j = 0; j < 5; ++j) flow += "  " + std::to_string(j * 100 + i) + " c\n";
  c.obs = elev + "ELEV_OBS_CELLS_END\n" + flow + "FLOW_OBS_CELLS_END\nFLOW_RATE_INCREMENT 3600\n";
  dir.write("river.tqcards", c.cards("river_grid.cart"));
  const auto r = tqrtest::run_tqr2d(dir.str(), {"river.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  EXPECT_EQ(r.out.find("Problem distributing flow"), std::string::npos);

  const double hn = std::pow(1.0 * 0.025 / std::sqrt(1.0e-5), 0.6);  // 3.4575 m
  const Series eta = read_obs(dir.path() / "river_eta.txt");
  ASSERT_EQ(eta.v.size(), cols.size());
  for (size_t k = 0; k < cols.size(); ++k) {
    const double depth = eta.v[k].back() - river_bed((cols[k] - 0.5f) * 100.0f);
    EXPECT_NEAR(depth / hn, 1.0, 0.01) << "column " << cols[k] << " depth " << depth;
  }
  const Series qx = read_obs(dir.path() / "river_Qx.txt");
  ASSERT_EQ(qx.v.size(), 15u);
  for (size_t s = 0; s < 3; ++s) {
    double q = 0.0;
    for (size_t j = 0; j < 5; ++j) q += qx.v[s * 5 + j].back() * 100.0;
    EXPECT_NEAR(q / 500.0, 1.0, 0.001) << "cross-section " << s << " discharge " << q;
  }
  // The last step's net efflux (second value of the last "Current" balance line) is below
  // 0.1 % of Q dt = 30 m^3.
  const std::string key = "Current   ";  // not "Current Water Percent Mass Error"
  const size_t at = r.out.rfind(key);
  ASSERT_NE(at, std::string::npos);
  std::istringstream in(r.out.substr(at + key.size(), 40));
  double storage = 0.0, efflux = 0.0;
  in >> storage >> efflux;
  EXPECT_LT(std::fabs(efflux), 30.0) << r.out.substr(at, 200);
}

TEST(BndRuns, ClosedBasinGainsTheRampedRiverVolume) {
  tqrtest::TempDir dir;
  // 20 x 5 cells of 100 m, 5 m deep; a river of 10 m^3/s through the west edge for 2 hours.
  dir.write("pond_grid.cart", tqrtest::cart_grid_text(20, 5, 100.0f, 5.0f));
  dir.write("pond.bid", bid_text({{1, 21, 41, 61, 81}}));
  dir.write("pond.tqcards",
            "GRID_FILE \"pond_grid.cart\"\n" + tqrtest::run_cards("2") +
                "RAMP_DURATION 1 hrs\nMANNINGS_N_CONSTANT 0.025\nOUTPUT_FILE_TYPE ASCII\n"
                "TIME_LIST_1 1 0 2 1\nWSE_OUT_TIMES_LIST 1\n"
                "BOUNDARY_BEGIN\n  CELLSTRING \"pond.bid\" 1\n  FLUX_BEGIN\n    FLUX_VALUE 10 m^3/s\n"
                "  FLUX_END\nBOUNDARY_END\nEND_PARAMETERS\n");
  const auto r = tqrtest::run_tqr2d(dir.str(), {"pond.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  EXPECT_EQ(r.out.find("Problem distributing flow"), std::string::npos);

  int ns = 0, nv = 0;
  std::vector<tqr::SCALDATTYPE> scal;
  std::vector<tqr::VECDATTYPE> vec;
  tqr::READ_DAT((dir.path() / "ASCII_Solutions" / "pond_eta.dat").string(), ns, scal, nv, vec);
  ASSERT_GE(ns, 1);
  const tqr::SCALDATTYPE& eta = scal[0];
  ASSERT_EQ(eta.nd, 100);
  double volume = 0.0;
  for (int i = 1; i <= 100; ++i) volume += 100.0 * 100.0 * eta.values(i, eta.nts);
  // Each 60 s step delivers ramp * Q * dt, the ramp taken at the step's end.
  double expected = 0.0;
  for (int n = 1; n <= 120; ++n) expected += tqr::RAMP_FUNC(n / 60.0f, 1.0f) * 10.0 * 60.0;
  EXPECT_NEAR(volume / expected, 1.0, 1e-5) << "volume " << volume << " delivered " << expected;
}

TEST(BndRuns, RiverOnATelescopingGridMatchesTheUniformGrid) {
  tqrtest::TempDir dir;
  // The same channel with the 2 km next to each end split into 50 m cells.
  std::vector<teltest::TelRec> recs = teltest::refined_recs(
      100, 5, 100.0f, 0.0f, [](int ci, int) { return ci < 20 || ci >= 80; }, teltest::by_rows);
  std::vector<int> west, east;
  std::vector<std::vector<int>> sections(3);  // the columns of cells at x = 975, 4950 and 9025 m
  const float xs[3] = {975.0f, 4950.0f, 9025.0f};
  std::vector<int> middle;  // cells along y = 240 m every 400 m from 1 to 9 km
  for (size_t k = 0; k < recs.size(); ++k) {
    teltest::TelRec& r = recs[k];
    r.depth = -river_bed(r.x);
    const int id = static_cast<int>(k + 1);
    if (r.x - 0.5f * r.dx < 1.0f) west.push_back(id);
    if (r.x + 0.5f * r.dx > 9999.0f) east.push_back(id);
    for (int s = 0; s < 3; ++s)
      if (std::fabs(r.x - xs[s]) < 0.5f * r.dx) sections[static_cast<size_t>(s)].push_back(id);
  }
  auto contains = [](const teltest::TelRec& r, float x, float y) {
    return std::fabs(r.x - x) < 0.5f * r.dx && std::fabs(r.y - y) < 0.5f * r.dy;
  };
  for (float x = 1010.0f; x < 9000.0f; x += 400.0f)
    for (size_t k = 0; k < recs.size(); ++k)
      if (contains(recs[k], x, 240.0f)) middle.push_back(static_cast<int>(k + 1));
  ASSERT_EQ(west.size(), 10u);
  ASSERT_EQ(sections[0].size(), 10u);
  ASSERT_EQ(sections[1].size(), 5u);
  dir.write("river.tel", teltest::tel_text(recs));
  dir.write("river.bid", bid_text({west, east}));
  RiverCase c;
  std::string elev = "ELEV_OBS_CELLS_BEGIN\n", flow = "FLOW_OBS_CELLS_BEGIN\n";
  for (int id : middle) elev += "  " + std::to_string(id) + " c\n";
  for (const auto& s : sections)
    for (int id : s) flow += "  " + std::to_string(id) + " c\n";
  c.obs = elev + "ELEV_OBS_CELLS_END\n" + flow + "FLOW_OBS_CELLS_END\nFLOW_RATE_INCREMENT 3600\n";
  // The flow is steady after 8 hours: 10 hours serve here.
  std::string cards = c.cards("", "10");
  cards.replace(0, cards.find('\n') + 1, "TELESCOPING_FILE \"river.tel\"\n");
  dir.write("river.tqcards", cards);
  const auto r = tqrtest::run_tqr2d(dir.str(), {"river.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  EXPECT_EQ(r.out.find("Problem distributing flow"), std::string::npos);

  const double hn = std::pow(1.0 * 0.025 / std::sqrt(1.0e-5), 0.6);
  const Series eta = read_obs(dir.path() / "river_eta.txt");
  ASSERT_EQ(eta.v.size(), middle.size());
  for (size_t k = 0; k < middle.size(); ++k) {
    const teltest::TelRec& rec = recs[static_cast<size_t>(middle[k] - 1)];
    const double depth = eta.v[k].back() - river_bed(rec.x);
    EXPECT_NEAR(depth, hn, 0.01) << "x " << rec.x << " depth " << depth;
  }
  const Series qx = read_obs(dir.path() / "river_Qx.txt");
  size_t col = 0;
  for (const auto& s : sections) {
    double q = 0.0;
    for (int id : s) q += qx.v[col++].back() * recs[static_cast<size_t>(id - 1)].dy;
    EXPECT_NEAR(q / 500.0, 1.0, 0.001) << "cross-section of " << s.size() << " cells: " << q;
  }
}

TEST(BndRuns, InletExampleRunsWithItsBoundarySummary) {
  tqrtest::TempDir dir;
  for (const char* f : {"inlet.tqcards", "inlet_grid.cart", "inlet.bid"})
    fs::copy_file(fs::path(TQR_SOURCE_DIR) / "examples/inlet" / f, dir.path() / f);
  const auto r = tqrtest::run_tqr2d(dir.str(), {"inlet.tqcards", "--non-interactive"});
  ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  EXPECT_TRUE(tqrtest::contains_in_order(r.out, {"Boundaries", "Flux Boundary:", "Flux Value:", "0.500E+02",
                                                 "Harmonic Boundary:", "28.98400    0.500", "END OF SIMULATION"}))
      << r.out.substr(0, 6000);
  EXPECT_EQ(r.out.find("Problem distributing flow"), std::string::npos);
  // Sea, inlet, lagoon and river rise and fall with the tide: low water near 6 h, high water
  // near 12 h, within a few centimetres of the sea's 0.5 m.
  const Series eta = read_obs(dir.path() / "inlet_eta.txt");
  ASSERT_EQ(eta.v.size(), 4u);
  for (size_t c = 0; c < 4; ++c) {
    double lo = 1.0, hi = -1.0;
    for (size_t k = 0; k < eta.t.size(); ++k) {
      if (eta.t[k] > 4.0 && eta.t[k] < 8.0) lo = std::min(lo, eta.v[c][k]);
      if (eta.t[k] > 10.0) hi = std::max(hi, eta.v[c][k]);
    }
    EXPECT_NEAR(lo, -0.5, 0.05) << c;
    EXPECT_NEAR(hi, 0.5, 0.05) << c;
  }
}
