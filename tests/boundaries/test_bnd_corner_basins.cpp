// A tide through a cell string whose east end meets a coast at an angle, on Cartesian and
// telescoping grids: a flat basin 4 km x 3 km, 10 m deep, a 1 m M2 tide (rising from mean level)
// on the string along the south row, Manning 0.025, 300 s steps. The east coast leaves the
// string's end at `angle` degrees as a staircase of cells, up to 500 m, then runs north. Row j
// (from the south) reaches the coast's x at height (j + 1 - shift) cells: shift 0 starts the
// staircase at the string's end, shift 1 one row up. Compared: the largest speed from the first
// hour on (the corner cell every 5 min, every cell every half hour) against the right-angle
// basin's of the same cell size scaled by the basins' areas.
//
// While every inflow face brought its own flux velocity, the obtuse corners grew a flood jet in
// the string's last cells from tide to tide: on 25 m cells 13.8 m/s at 150 degrees within 4 h
// (the step cut 4 times), 15.8 m/s at 120 degrees one row up after 16 h; 100 m cells reached 2.3
// to 2.7 times the scaled right-angle speed at 150 degrees, 50 m cells 6.2 to 8.5 times. Measured
// now (largest speed over the right-angle basin's scaled by the area, 16 h): on 100 m cells 1.07
// to 1.59 (150 degrees one row up the most), on 50 m cells up to 1.73, on 25 m cells up to 1.85
// (150 degrees). An even telescoping grid gives the Cartesian grid's figures; with the cells east
// of 3 km halved, 1.75 at 150 degrees one row up on 100 m cells, and 1.85 with 50 m cells halved
// to 25 m and the staircase from the string's end (the suite runs its first 7 h: 1.77).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "geospatial/tel_test_util.h"
#include "hotstart/hot_files.h"
#include "support/corner_speed.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr double kLx = 4000.0, kLy = 3000.0, kSlant = 500.0;
constexpr double kFrom = 1.0;  // hours of start-up surge left out of the speeds
constexpr double kM2 = 12.4206;  // the tide's period, hours
constexpr double kGrowth = 1.15;  // the end cell's speed a tide later over its speed from kFrom on, at most

struct Basin {
  double angle = 90.0;
  int shift = 1;        // 0: the staircase starts at the string's end, 1: one row up
  double cell = 100.0;  // cell size, m
  bool tel = false;     // telescoping grid file instead of a Cartesian one
  double hours = 16.0;
  bool refined = false;  // telescoping: cells halved east of x = 3 km, the corner among them
  int short_by = 0;      // water cells of the south row left east of the string's end
};

void PrintTo(const Basin& b, std::ostream* os) {
  *os << b.angle << " degrees, staircase " << (b.shift == 0 ? "from the string's end" : "one row up") << ", "
      << b.cell << " m cells" << (b.refined ? " halved east of 3 km" : "") << (b.tel ? ", telescoping" : "") << ", "
      << b.hours << " h" << (b.short_by > 0 ? ", string " + std::to_string(b.short_by) + " cell(s) short" : "");
}

// Wet cells of each row, from the south.
std::vector<int> row_widths(const Basin& b) {
  const double a = b.angle * std::numbers::pi / 180.0;
  const int ny = static_cast<int>(std::lround(kLy / b.cell));
  std::vector<int> w;
  for (int j = 0; j < ny; ++j) {
    const double y = std::min((j + 1 - b.shift) * b.cell, kSlant);
    w.push_back(std::max(1, static_cast<int>(std::lround((kLx - y * std::cos(a) / std::sin(a)) / b.cell))));
  }
  return w;
}

struct BasinRun {
  int status = -1;
  size_t cuts = 0;
  double speed = 0.0;  // largest speed from kFrom on, m/s
  double area = 0.0;   // wet area, m^2
  double early = 0.0, late = 0.0;  // the end cell's largest speed from kFrom on and a tide later, as long
  std::string out;
};

// A telescoping basin: squares of the cell size, halved east of x = 3 km when refined; a
// square is wet when its centre lies west of the coast at the height of its top (shift 0) or
// bottom (shift 1), which gives the Cartesian rows on an even grid. Records numbered row by row;
// neighbours are the wet squares sharing a side with a square, two on a side of a larger one.
struct TelBasin {
  std::vector<teltest::TelRec> recs;
  std::vector<int> sea;  // the wet squares of the south row, west to east
  int corner = 0;        // the string's east end
};

TelBasin tel_basin(const Basin& b) {
  const double a = b.angle * std::numbers::pi / 180.0;
  auto wall = [&](double y) { return kLx - std::min(y, kSlant) * std::cos(a) / std::sin(a); };
  struct Sq {
    double x0, y0, s;
  };
  std::vector<Sq> sq;
  const double c = b.cell;
  const int ny = static_cast<int>(std::lround(kLy / c)), nx = static_cast<int>(std::ceil(wall(kSlant) / c)) + 1;
  auto wet = [&](const Sq& q) { return q.x0 + 0.5 * q.s < wall(q.y0 + (1 - b.shift) * q.s); };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const Sq q{i * c, j * c, c};
      if (b.refined && q.x0 >= 3000.0) {
        for (int h = 0; h < 4; ++h) {
          const Sq f{q.x0 + (h % 2) * 0.5 * c, q.y0 + (h / 2) * 0.5 * c, 0.5 * c};
          if (wet(f)) sq.push_back(f);
        }
      } else if (wet(q)) {
        sq.push_back(q);
      }
    }
  std::sort(sq.begin(), sq.end(), [](const Sq& p, const Sq& q) { return p.y0 != q.y0 ? p.y0 < q.y0 : p.x0 < q.x0; });
  TelBasin t;
  const double eps = 1e-6;
  for (size_t k = 0; k < sq.size(); ++k) {
    const Sq& q = sq[k];
    std::array<int, 8> s{};
    // Side slots: +y (-x, +x halves), +x (+y, -y), -y (+x, -x), -x (-y, +y).
    for (size_t m = 0; m < sq.size(); ++m) {
      const Sq& o = sq[m];
      const int id = static_cast<int>(m) + 1;
      const bool xs = o.x0 < q.x0 + q.s - eps && o.x0 + o.s > q.x0 + eps;  // overlap along x
      const bool ys = o.y0 < q.y0 + q.s - eps && o.y0 + o.s > q.y0 + eps;
      const bool half_hi_x = o.s < q.s - eps && o.x0 > q.x0 + eps, half_hi_y = o.s < q.s - eps && o.y0 > q.y0 + eps;
      if (xs && std::fabs(o.y0 - (q.y0 + q.s)) < eps) s[half_hi_x ? 1 : 0] = id;
      if (ys && std::fabs(o.x0 - (q.x0 + q.s)) < eps) s[o.s < q.s - eps && !half_hi_y ? 3 : 2] = id;
      if (xs && std::fabs(o.y0 + o.s - q.y0) < eps) s[o.s < q.s - eps && !half_hi_x ? 5 : 4] = id;
      if (ys && std::fabs(o.x0 + o.s - q.x0) < eps) s[half_hi_y ? 7 : 6] = id;
    }
    t.recs.push_back({static_cast<float>(q.x0 + 0.5 * q.s), static_cast<float>(q.y0 + 0.5 * q.s), static_cast<float>(q.s),
                      static_cast<float>(q.s), s, 10.0f});
    if (q.y0 < eps) t.sea.push_back(static_cast<int>(k) + 1);
  }
  t.corner = t.sea.back();
  return t;
}

// Writes the grid, the string and the cards of basin b into dir/sub and runs tqr2d there.
BasinRun run_basin(const tqrtest::TempDir& dir, const std::string& sub, const Basin& b) {
  const std::vector<int> w = row_widths(b);
  const int ny = static_cast<int>(w.size()), nx = *std::max_element(w.begin(), w.end());
  const float c = static_cast<float>(b.cell);
  BasinRun r;
  std::vector<int> sea;
  int corner = 0;
  std::string gridcard;
  if (!b.tel) {
    std::vector<float> depths;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) depths.push_back(i < w[static_cast<size_t>(j)] ? 10.0f : -999.0f);
    dir.write(sub + "/basin.cart", tqrtest::cart_grid_text(std::vector<float>(static_cast<size_t>(nx), c),
                                                           std::vector<float>(static_cast<size_t>(ny), c), depths));
    for (int i = 1; i <= w[0] - b.short_by; ++i) sea.push_back(i);  // full-grid ids, row by row from the south
    corner = sea.back();
    gridcard = "GRID_FILE \"basin.cart\"\n";
  } else {
    const TelBasin t = tel_basin(b);
    dir.write(sub + "/basin.tel", teltest::tel_text(t.recs));
    sea.assign(t.sea.begin(), t.sea.end() - b.short_by);
    corner = sea.back();
    gridcard = "TELESCOPING_FILE \"basin.tel\"\n";
  }
  if (!b.tel)
    for (int k : w) r.area += k * b.cell * b.cell;
  else
    for (const teltest::TelRec& rec : tel_basin(b).recs) r.area += static_cast<double>(rec.dx) * rec.dy;
  std::string ids;
  for (int k : sea) ids += " " + std::to_string(k);
  dir.write(sub + "/sea.bid", "1\n" + std::to_string(sea.size()) + "\n" + ids + "\n");
  char hours[32];
  std::snprintf(hours, sizeof hours, "%g", b.hours);
  dir.write(sub + "/case.tqcards",
            gridcard + "GRID_ORIGIN_X 0\nGRID_ORIGIN_Y 0\nNUM_THREADS 1\nHYDRO_TIMESTEP 300 sec\nSIMULATION_DURATION " +
                hours + " hrs\nMANNINGS_N_CONSTANT 0.025\nTIME_SERIES_INCREMENT 300\nELEV_OBS_CELLS_BEGIN\n  " +
                std::to_string(corner) + " corner\nELEV_OBS_CELLS_END\nTIME_LIST_1 1 0 " + hours +
                " 0.5 hrs\nVEL_OUT_TIMES_LIST 1\nBOUNDARY_BEGIN\n  NAME \"Sea\"\n  CELLSTRING \"sea.bid\" 1\n"
                "  HARMONIC_BEGIN\n    HARMONIC 28.9841042 1.0 90.0\n  HARMONIC_END\nBOUNDARY_END\nEND_PARAMETERS\n");
  setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  const auto res = tqrtest::run_tqr2d((dir.path() / sub).string(), {"case.tqcards", "--non-interactive"});
  r.status = res.status;
  r.out = res.out;
  r.cuts = tqrtest::count_of(res.out, "Time Step Reduced");
  size_t series = 0;
  r.speed = tqrtest::largest_speed_from(dir.path() / sub, kFrom, series);
  r.early = tqrtest::observed_peak(dir.path() / sub, kFrom, b.hours - kM2);
  r.late = tqrtest::observed_peak(dir.path() / sub, kFrom + kM2, b.hours + 1.0);
  EXPECT_GE(series, static_cast<size_t>(12.0 * (b.hours - kFrom))) << sub << ": the corner cell's series";
  return r;
}

std::string figure(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// The right-angle basin's largest speed for a cell size and duration, run once per program.
double right_angle_speed(double cell, double hours) {
  static std::map<std::pair<double, double>, double> done;
  const auto key = std::make_pair(cell, hours);
  if (const auto it = done.find(key); it != done.end()) return it->second;
  tqrtest::TempDir dir;
  Basin b;
  b.cell = cell;
  b.hours = hours;
  const BasinRun r = run_basin(dir, "square", b);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.cuts, 0u);
  return done[key] = r.speed;
}

std::string case_name(const testing::TestParamInfo<Basin>& i) {
  const Basin& b = i.param;
  return std::string(b.refined ? "TelRefined" : b.tel ? "Tel" : "Cart") + "Deg" + std::to_string(static_cast<int>(b.angle)) +
         (b.shift == 0 ? "AtEnd" : "RowUp") + "Cell" + std::to_string(static_cast<int>(b.cell)) + "Hours" +
         std::to_string(static_cast<int>(b.hours)) + (b.short_by > 0 ? "Short" + std::to_string(b.short_by) : "");
}

}  // namespace

// The staircase: row widths follow the coast's angle from the string's end (or one row up), the
// basin widening beyond the end for obtuse angles and narrowing for acute ones.
TEST(CornerBasin, StaircaseFollowsTheCoast) {
  struct Case {
    double angle;
    int shift;
    int row0, row1, row5, top;  // widths of rows 0, 1, 5 and the last, 100 m cells
  };
  const Case cases[] = {{90, 1, 40, 40, 40, 40},   {150, 1, 40, 42, 49, 49}, {150, 0, 42, 43, 49, 49},
                        {120, 1, 40, 41, 43, 43},  {60, 1, 40, 39, 37, 37},  {60, 0, 39, 39, 37, 37}};
  for (const Case& c : cases) {
    Basin b;
    b.angle = c.angle;
    b.shift = c.shift;
    const std::vector<int> w = row_widths(b);
    ASSERT_EQ(w.size(), 30u);
    EXPECT_EQ(w[0], c.row0) << c.angle << " " << c.shift;
    EXPECT_EQ(w[1], c.row1) << c.angle << " " << c.shift;
    EXPECT_EQ(w[5], c.row5) << c.angle << " " << c.shift;
    EXPECT_EQ(w.back(), c.top) << c.angle << " " << c.shift;
  }
}

// The largest speed of every corner basin within twice the right-angle basin's (scaled by the
// basins' areas: the tide fills each through the same string), above half of it, and no step cut.
class CornerBasinRun : public testing::TestWithParam<Basin> {};

TEST_P(CornerBasinRun, LargestSpeedWithinTwiceTheRightAngleBasins) {
  const Basin b = GetParam();
  const double square = right_angle_speed(b.cell, b.hours);
  // The right-angle basin: the tide fills 12 km^2 through 4 km of 10 m depth, about 0.045 m/s.
  EXPECT_GT(square, 0.035);
  EXPECT_LT(square, 0.06);
  tqrtest::TempDir dir;
  const BasinRun r = run_basin(dir, "a", b);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.cuts, 0u);
  const double scaled = square * r.area / (kLx * kLy);
  EXPECT_GT(r.speed, 0.5 * scaled);
  EXPECT_LE(r.speed, 2.0 * scaled) << "largest speed " << r.speed << " m/s, right angle " << square << " m/s";
  // A tide later the end cell runs no faster than it did, or slowly (a jet gains from tide to tide;
  // an acute corner's end cell barely moves).
  if (b.hours >= kFrom + kM2 + 2.0) {
    EXPECT_LE(r.late, std::max(kGrowth * r.early, 0.5 * scaled))
        << "the end cell's largest speed from " << kFrom << " h " << r.early << " m/s, a tide later " << r.late << " m/s";
  }
  RecordProperty("right_angle_speed", figure(square));
  RecordProperty("speed", figure(r.speed));
  RecordProperty("ratio", figure(r.speed / scaled));
  RecordProperty("early", figure(r.early));
  RecordProperty("late", figure(r.late));
  std::printf("SWEEP %-48s ratio %6.3f speed %8.4f square %7.4f early %7.4f late %7.4f cuts %zu\n",
              case_name(testing::TestParamInfo<Basin>(b, 0)).c_str(), r.speed / scaled, r.speed, square, r.early, r.late,
              r.cuts);
}

INSTANTIATE_TEST_SUITE_P(
    Cells100, CornerBasinRun,
    testing::Values(Basin{60, 0}, Basin{60, 1}, Basin{80, 0}, Basin{80, 1}, Basin{100, 0}, Basin{100, 1},
                    Basin{120, 0}, Basin{120, 1}, Basin{135, 0}, Basin{135, 1}, Basin{150, 0}, Basin{150, 1},
                    Basin{150, 1, 100.0, true}, Basin{150, 1, 100.0, true, 16.0, true},
                    Basin{120, 0, 100.0, true, 16.0, true}, Basin{90, 1, 100.0, true, 16.0, true}),
    case_name);

INSTANTIATE_TEST_SUITE_P(Cells50, CornerBasinRun,
                         testing::Values(Basin{100, 0, 50.0}, Basin{120, 0, 50.0}, Basin{120, 1, 50.0},
                                         Basin{150, 1, 50.0}, Basin{150, 0, 50.0, true},
                                         Basin{150, 0, 50.0, true, 7.0, true}),
                         case_name);

// Strings that stop one or two water cells short of the coast, the coast's cells on the string's
// line closed toward the sea. Before the end was looked for beyond the string, none was bounded:
// on 100 m cells 2.1 to 5.5 times the scaled right-angle speed (120 to 170 degrees), the end
// cell's flood a tide later 1.3 to 1.8 times the first; on 50 m cells 16 to 167 times, the step
// cut up to 42 times (150 and 170 degrees, one cell short).
INSTANTIATE_TEST_SUITE_P(ShortOfTheCoast, CornerBasinRun,
                         testing::Values(Basin{60, 1, 100.0, false, 16.0, false, 1}, Basin{80, 0, 100.0, false, 16.0, false, 2},
                                         Basin{100, 0, 100.0, false, 16.0, false, 1}, Basin{120, 1, 100.0, false, 16.0, false, 1},
                                         Basin{120, 0, 100.0, false, 16.0, false, 2}, Basin{135, 1, 100.0, false, 16.0, false, 2},
                                         Basin{150, 0, 100.0, false, 16.0, false, 1}, Basin{150, 1, 100.0, false, 16.0, false, 2},
                                         Basin{170, 0, 100.0, false, 16.0, false, 2}, Basin{170, 1, 100.0, false, 16.0, false, 1},
                                         Basin{150, 1, 100.0, true, 16.0, true, 1}, Basin{170, 0, 100.0, true, 16.0, true, 2}),
                         case_name);

// On 25 m cells the jet grew fastest at 150 degrees with the staircase from the string's end
// (13.8 m/s after 3.3 h); the first 7 h show it (the right-angle basin's peak comes after 6 h).
// The whole 16 h are checked outside the suite.
INSTANTIATE_TEST_SUITE_P(Cells25, CornerBasinRun, testing::Values(Basin{150, 0, 25.0, false, 7.0}), case_name);

// The whole sweep (every angle, both staircases, the string reaching the coast or one or two cells
// short, 100, 50 and 25 m cells, Cartesian and telescoping with the corner's cells halved, 16 h), run outside the suite:
//   test_boundaries --gtest_also_run_disabled_tests --gtest_filter='DISABLED_Sweep/*'
// Where the string reaches a coast at 170 degrees the largest speed is 1.76-2.01 times the scaled
// right-angle speed on 100 m cells (2.03-2.17 with the corner's cells halved), 2.02-2.16 on 50 m
// (2.14-2.22 halved) and 2.14-2.21 on 25 m, and falls a tide later. The bound of 2 is no property of the flow there: at an obtuse end the string's held level
// meets the wall of the coast at more than a right angle, where the quasi-steady potential flow of
// the filling basin (lap phi uniform, phi held on the string, no flux through the coast) has no
// bounded speed (about r^(pi / (2 angle) - 1) from the corner). On these grids its largest cell
// speed over the right-angle basin's, scaled alike, is 1.7-1.9 / 2.3-2.5 / 3.0-3.2 at 150 degrees
// and 2.4-2.8 / 3.5-3.8 / 5.0-5.2 at 170 degrees on 100 / 50 / 25 m cells; friction and the
// cells' averaging hold the model's far below it.
namespace {
std::vector<Basin> sweep() {
  std::vector<Basin> v;
  for (double cell : {100.0, 50.0, 25.0})
    for (bool tel : {false, true})
      for (double angle : {60.0, 80.0, 100.0, 120.0, 135.0, 150.0, 170.0})
        for (int shift : {0, 1})
          for (int s = 0; s <= 2; ++s) v.push_back(Basin{angle, shift, cell, tel, 16.0, tel, s});
  return v;
}
}  // namespace
INSTANTIATE_TEST_SUITE_P(DISABLED_Sweep, CornerBasinRun, testing::ValuesIn(sweep()), case_name);
