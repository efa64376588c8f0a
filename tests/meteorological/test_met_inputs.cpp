// Meteorological inputs given to the real program on a 3 by 3 basin in a temporary folder: every
// fault of a curve, a station, a gridded file or a met card stops the run (exit 1) naming the file
// and line or the card and line, on the console and in TQR_DIAG.txt; nothing hangs (each run is
// killed after a time limit, and such a kill fails the case), nothing ends in the bare
// floating-point trap, and the inputs are kept. Values at the edges of the ranges run. Then every
// meteorological output dataset is written for curves, stations and fields, in both wind frames.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../hotstart/hot_files.h"
#include "support/test_support.h"
#include "support/run_limited.h"

namespace fs = std::filesystem;

namespace {

tqrtest::RunResult run_limited(const std::string& cwd, const std::string& cards, int seconds = 30) {
  return tqrtest::run_limited(cwd, cards, seconds);
}

std::string xys(const std::vector<std::pair<float, float>>& points) {
  std::string s = "XYS 1 " + std::to_string(points.size()) + " \"c\"\n";
  char buf[64];
  for (const auto& [t, v] : points) {
    std::snprintf(buf, sizeof buf, "%g %g\n", t, v);
    s += buf;
  }
  return s;
}

// A yearly station file of 2021: two header lines, then the lines of 00:00 and 01:00 of March 15
// (lines 3 and 4), then `extra` from line 5.
std::string station_year(const std::vector<std::string>& extra = {}) {
  std::string s = "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES\n"
                  "#yr  mo dy hr mn degT m/s  m/s     m   sec   sec degT   hPa\n";
  for (int h = 0; h < 2; ++h) s += "2021 03 15 0" + std::to_string(h) + " 00 270 5.0 9.0 1.00 8.0 6.0 999 1013.0\n";
  for (const std::string& e : extra) s += e + "\n";
  return s;
}

// Records of a single file on the 2 x 2 met grid over the basin: u, v, p per node.
std::string single_file(int records, float u, float v, float p) {
  std::string s;
  char buf[96];
  for (int k = 0; k < records * 4; ++k) {
    std::snprintf(buf, sizeof buf, "%g %g %g\n", u, v, p);
    s += buf;
  }
  return s;
}
const std::string kGrid = "WIND_GRID_PARAMETERS 2 2 400 -100 500 500\n";
// Hourly fleet records from 00:00 of March 15 on the 2 x 2 met grid: a date line, 4 speeds, then
// `dirs` directions in the first record and 4 in the others.
std::string fleet_file(int dirs) {
  std::string s;
  for (int h = 0; h < 4; ++h) {
    s += "202103150" + std::to_string(h) + "\n";
    for (int k = 0; k < 4; ++k) s += "5\n";
    for (int k = 0; k < (h == 0 ? dirs : 4); ++k) s += "270\n";
  }
  return s;
}
const std::string kFleet = "WIND_FLEET_FILE fleet.dat\n" + kGrid + "WIND_TIME_INCREMENT 1 hrs\n";
const std::string kField = "WIND_PRESSURE_SINGLE_FILE wp.dat\n" + kGrid + "WIND_TIME_INCREMENT 1 hrs\n";

// The 3 by 3 basin of 100 m cells, 2 m deep; the card file starts with the grid and four run
// cards, so the cards of a case start on line 7 (the start date is line 6).
struct Basin {
  tqrtest::TempDir dir;
  std::map<std::string, std::string> inputs;  // file -> text, compared after each run

  Basin() {
    inputs["basin_grid.cart"] = tqrtest::cart_grid_text(3, 3, 100.0f, 2.0f);
    inputs["speed.xys"] = xys({{0, 5}, {1, 6}, {2, 7}});
    inputs["dir.xys"] = xys({{0, 270}, {1, 270}, {2, 270}});
    inputs["pres.xys"] = xys({{0, 100325}, {2, 100325}});
    inputs["wp.dat"] = single_file(3, 5, 0, 100325);
    inputs["42035h2021.txt"] = station_year();
  }
  tqrtest::RunResult run(const std::string& cards) {
    inputs["basin.tqcards"] = "GRID_FILE \"basin_grid.cart\"\n" + tqrtest::run_cards("0.1") +
                              "STARTING_DATE_TIME 2021-03-15 00:00:00\n" + cards + "END_PARAMETERS\n";
    for (const auto& [file, text] : inputs) dir.write(file, text);
    return run_limited(dir.str(), "basin.tqcards");
  }
  std::string diag() const { return tqrtest::read_file(dir.path() / "TQR_DIAG.txt"); }
  void expect_inputs_kept() const {
    for (const auto& [file, text] : inputs) EXPECT_EQ(tqrtest::read_file(dir.path() / file), text) << file;
  }
};

struct Case {
  std::string cards;                         // from line 7 of the card file
  std::map<std::string, std::string> files;  // input files replaced or added for the case
  int status;
  std::vector<std::string> expected;  // in this order, on the console (and in TQR_DIAG.txt)
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    Basin b;
    for (const auto& [file, text] : c.files) b.inputs[file] = text;
    const auto r = b.run(c.cards);
    EXPECT_NE(r.status, -2) << "no end within the time limit\n" << r.out;
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(r.out.find("Floating-point exception"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Model is divergent"), std::string::npos) << r.out;
    EXPECT_TRUE(tqrtest::contains_in_order(r.out, c.expected)) << r.out;
    if (c.status != 0) {
      EXPECT_TRUE(tqrtest::contains_in_order(b.diag(), c.expected)) << b.diag();
    }
    b.expect_inputs_kept();
  }
}

// The stop of a card value out of its range, the card on line `line`.
std::vector<std::string> refused(const std::string& card, const std::string& rule, int line = 7) {
  return {"Invalid Card Specification:", card, "  Invalid Card Value", "  The value must be " + rule,
          "  Line " + std::to_string(line) + " of "};
}

const std::string kPair = "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n";

// A station block around `inner` (its cards from line 9 on).
std::string station(const std::string& inner) {
  return "MET_STATION_BEGIN\n  NAME Buoy\n" + inner + "  COORDINATES 150 150\nMET_STATION_END\n";
}

TEST(MetInputs, CurveAndStationFaultsNameTheFileAndLine) {
  run_cases({
      // Repeated and decreasing times (the repeat divided by a zero interval).
      {kPair, {{"speed.xys", xys({{0, 5}, {1, 5}, {1, 6}})}, {"dir.xys", xys({{0, 90}, {1, 90}, {1, 90}})}}, 1,
       {"Forcing series times must increase", "speed.xys", "Point 3, line 4: time 1 after 1"}},
      {"PRESSURE_CURVE pres.xys\n", {{"pres.xys", xys({{0, 100325}, {2, 100325}, {1, 100325}})}}, 1,
       {"Forcing series times must increase", "pres.xys", "Point 3, line 4: time 1 after 2"}},
      // Speed and direction on other times run: each is interpolated on its own.
      {kPair, {{"dir.xys", xys({{0, 270}, {100, 270}, {200, 270}})}}, 0, {"Wind Forcing:", "ON"}},
      {kPair, {{"dir.xys", xys({{0, 270}, {2, 270}, {1, 270}})}}, 1,
       {"Forcing series times must increase", "dir.xys", "Point 3, line 4"}},
      {"WIND_SPEED_CURVE speed.xys\n", {}, 1, {"Wind speed curve without its direction curve:", "speed.xys"}},
      {"WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE nodir.xys\n", {}, 1,
       {"Could not find wind direction curve file:", "nodir.xys"}},
      {kPair, {{"speed.xys", xys({{0, 5}, {1, 1e9}, {2, 7}})}}, 1,
       {"Forcing series value out of range: wind speed (m/s)", "speed.xys", "Point 2, line 3"}},
      {kPair, {{"speed.xys", xys({{0, 5}, {1, -3}, {2, 7}})}}, 1,
       {"Forcing series value out of range: wind speed (m/s)", "speed.xys", "Point 2, line 3"}},
      {kPair, {{"dir.xys", xys({{0, 270}, {1, 1e30}, {2, 270}})}}, 1,
       {"Forcing series value out of range: wind direction (degrees)", "dir.xys", "Point 2, line 3"}},
      // Stations: a block without a file reads the yearly files of its name (here none); a file
      // without extension names the station of the yearly files.
      {"MET_STATION_BEGIN\n  NAME 99999\n  COORDINATES 150 150\nMET_STATION_END\n", {}, 1,
       {"Could not find Met Station File:", "99999h2021.txt"}},
      {"MET_STATION_BEGIN\n  NAME 42035\n  COORDINATES 150 150\nMET_STATION_END\n", {}, 0,
       {"Wind Forcing:", "ON"}},
      {station("  FILE \"42035\"\n"), {}, 0, {"Wind Forcing:", "ON"}},
      {station("  FILE \"42035\"\n"), {{"42035h2021.txt", station_year({"2021 03 15 01 30 270 five"})}}, 1,
       {"Unreadable line in met station file:", "42035h2021.txt", "Line 5"}},
      {station("  FILE \"42035\"\n"), {{"42035h2021.txt", station_year({"2021 03 15 00 30 270 5.0 9.0 1.00 8.0 6.0 999 1013.0"})}},
       1, {"Times must not decrease in met station file:", "42035h2021.txt", "Line 5"}},
      {station("  FILE \"42035\"\n"),
       {{"42035h2021.txt", station_year({"2021 03 15 01 30 270 1e9 9.0 1.00 8.0 6.0 999 1013.0"})}}, 1,
       {"Wind speed or direction out of range", "42035h2021.txt", "Line 5"}},
      {station("  WIND_SPEED_CURVE speed.xys\n  WIND_DIRECTION_CURVE dir.xys\n"),
       {{"speed.xys", xys({{0, 5}, {2, 5}, {1, 6}})}}, 1,
       {"Forcing series times must increase", "speed.xys", "Point 3, line 4"}},
      {station("  WIND_SPEED_CURVE speed.xys\n  WIND_DIRECTION_CURVE dir.xys\n"),
       {{"dir.xys", xys({{0, 270}, {1.5, 270}, {2, 270}})}}, 0, {"Wind Forcing:", "ON"}},
      {station("  WIND_SPEED_CURVE speed.xys\n  WIND_DIRECTION_CURVE dir.xys\n"),
       {{"speed.xys", xys({{0, 5}, {1, 1e9}, {2, 6}})}}, 1,
       {"Wind speed out of range for met station Buoy", "speed.xys", "Point 2, line 3"}},
      {station("  WIND_SPEED_CURVE speed.xys\n  WIND_DIRECTION_CURVE dir.xys\n"),
       {{"dir.xys", xys({{0, 270}, {1, 1e30}, {2, 270}})}}, 1,
       {"Wind direction out of range for met station Buoy", "dir.xys", "Point 2, line 3"}},
      {station("  WIND_SPEED_CURVE speed.xys\n"), {}, 1,
       {"Wind speed curve without its direction curve for met station Buoy", "speed.xys"}},
  });
}

TEST(MetInputs, NonsenseCardValuesAreRefusedWhereTheyAreRead) {
  run_cases({
      {"WIND_FACTOR -1e30\n" + kPair, {}, 1, refused("WIND_FACTOR -1e30", "in (0, 10]")},
      {"WIND_FACTOR 0\n" + kPair, {}, 1, refused("WIND_FACTOR 0", "in (0, 10]")},
      {"WIND_VELOCITY_FACTOR 1e30\n" + kPair, {}, 1, refused("WIND_VELOCITY_FACTOR 1e30", "in (0, 10]")},
      {"ANEMOMETER_HEIGHT -10\n" + kPair, {}, 1, refused("ANEMOMETER_HEIGHT -10", "in (0, 1000] m")},
      {"ANEMOMETER_HEIGHT 0\n" + kPair, {}, 1, refused("ANEMOMETER_HEIGHT 0", "in (0, 1000] m")},
      {"WIND_DRAG_SCALE_FACTOR 0\n" + kPair, {}, 1, refused("WIND_DRAG_SCALE_FACTOR 0", "in (0, 10]")},
      {"WIND_DRAG_SCALE_FACTOR 1e30\n" + kPair, {}, 1, refused("WIND_DRAG_SCALE_FACTOR 1e30", "in (0, 10]")},
      {"WIND_DRAG_COEFFICIENT 0\n" + kPair, {}, 1, refused("WIND_DRAG_COEFFICIENT 0", "in (0, 4]")},
      {"WIND_DRAG_COEFFICIENT 1e30\n" + kPair, {}, 1, refused("WIND_DRAG_COEFFICIENT 1e30", "in (0, 4]")},
      {"AMBIENT_ATM_PRESSURE 0\n", {}, 1, refused("AMBIENT_ATM_PRESSURE 0", "from 85000 to 110000 Pa")},
      {"AMB_ATM_PRES 1e30 Pa\n", {}, 1, refused("AMB_ATM_PRES 1e30 Pa", "from 85000 to 110000 Pa")},
      {"RAIN_VALUE -1\n", {}, 1, refused("RAIN_VALUE -1", "from 0 to 1 m/hr")},
      {"EVAPORATION_VALUE 1e30\n", {}, 1, refused("EVAPORATION_VALUE 1e30", "from 0 to 1 m/hr")},
      {"WIND_TIME_INCREMENT 1e-30 hrs\n", {}, 1, refused("WIND_TIME_INCREMENT 1e-30 hrs", "from 1 sec to 1000000 hrs")},
      {"WIND_TIME_INCREMENT -1 hrs\n", {}, 1, refused("WIND_TIME_INCREMENT -1 hrs", "from 1 sec to 1000000 hrs")},
      {"WIND_GRID_PARAMETERS 1000000000 2 400 -100 500 500\n", {}, 1,
       refused("WIND_GRID_PARAMETERS 1000000000 2 400 -100 500 500", "from 2 to 1000000 rows and columns")},
      {"WIND_GRID_PARAMETERS 2 2 400 -100 -500 500\n", {}, 1,
       refused("WIND_GRID_PARAMETERS 2 2 400 -100 -500 500",
               "an origin of at most 1e15 in size and positive spacings of at most 1e15")},
      {"WIND_PRESSURE_BEGIN\n  FILE wp.dat\n  DEFAULT_VELOCITY 1e30\nWIND_PRESSURE_END\n", {}, 1,
       refused("DEFAULT_VELOCITY 1e30", "at most 100 m/s in size", 9)},
      // Station cards (the block's third line is line 9).
      {station("  SMOOTHING_ITERATIONS 2147483647\n"), {}, 1,
       refused("SMOOTHING_ITERATIONS 2147483647", "from 0 to 100", 9)},
      {station("  SMOOTHING_WIDTH -3\n"), {}, 1, refused("SMOOTHING_WIDTH -3", "from 0 to 10000 samples", 9)},
      {station("  ANEMOMETER_HEIGHT -5\n"), {}, 1, refused("ANEMOMETER_HEIGHT -5", "in (0, 1000] m", 9)},
      {station("  WIND_FACTOR 1e30\n"), {}, 1, refused("WIND_FACTOR 1e30", "in (0, 10]", 9)},
      {station("  LATITUDE 95\n"), {}, 1, refused("LATITUDE 95", "in [-90, 90] degrees", 9)},
      {station("  LONGITUDE 1e30\n"), {}, 1, refused("LONGITUDE 1e30", "in [-360, 360] degrees", 9)},
      {station("  COORDINATES 1e30 0\n"), {}, 1,
       refused("COORDINATES 1e30 0", "coordinates of at most 1e15 in size", 9)},
      // The edges of the ranges run.
      {"WIND_FACTOR 10\nANEMOMETER_HEIGHT 1000\nWIND_DRAG_SCALE_FACTOR 10\n" + kPair, {}, 0, {}},
      {"AMBIENT_ATM_PRESSURE 850\nRAIN_VALUE 0\nEVAPORATION_VALUE 1\n", {}, 0, {}},
      {station("  FILE \"42035\"\n  SMOOTHING_ITERATIONS 100\n  SMOOTHING_WIDTH 3\n  LATITUDE 90\n  LONGITUDE 360\n"),
       {}, 0, {}},
  });
}

TEST(MetInputs, GriddedFaultsStopAndTheGridFileNeverReplacesAnInput) {
  const std::string place = "  OUTPUT_WIND_PRESSURE_GRID_FILE on line 7 of ";
  auto over = [&](const std::string& what) {
    return std::vector<std::string>{"Output file would overwrite an input file:", "  It is the " + what, place};
  };
  run_cases({
      // A grid of a billion nodes against a file of a few lines: refused before it is sized.
      {"WIND_PRESSURE_SINGLE_FILE wp.dat\nWIND_GRID_PARAMETERS 1000000 1000 400 -100 500 500\n"
       "WIND_TIME_INCREMENT 1 hrs\n",
       {}, 1,
       {"The wind grid has more nodes than its file holds values for:", "wp.dat", "Rows: 1000000, columns: 1000",
        "WIND_GRID_PARAMETERS on line 8 of "}},
      {"OUTPUT_WIND_PRESSURE_GRID_FILE \"basin.tqcards\"\n" + kField, {}, 1, over("card file")},
      {"OUTPUT_WIND_PRESSURE_GRID_FILE \"basin_grid.cart\"\n" + kField, {}, 1, over("grid file")},
      {"OUTPUT_WIND_PRESSURE_GRID_FILE \"./wp.dat\"\n" + kField, {}, 1, over("meteorological file")},
      {"OUTPUT_WIND_PRESSURE_GRID_FILE \"grid.xyz\"\n" + kField, {}, 0, {}},
      // A fleet record one direction short reads the next date line as a direction: named on its
      // own line (line 9), not on the value line after it.
      {kFleet, {{"fleet.dat", fleet_file(3)}}, 1,
       {"Invalid format for Meteorologic Fleet File", "fleet.dat, line 9", "  Wind direction 2021031501 out of range",
        "  A record with fewer values than the grid has nodes reads the next date line as a value"}},
      {kFleet, {{"fleet.dat", fleet_file(4)}}, 0, {}},
  });
}

// ---- Outputs ----

// Every dataset of the model-data files of a folder, by its name (the last part of its path).
std::map<std::string, hottest::Stored> datasets(const fs::path& dir) {
  std::map<std::string, hottest::Stored> out;
  for (const auto& f : fs::directory_iterator(dir)) {
    if (f.path().extension() != ".h5" || f.path().filename().string().find("Hot") != std::string::npos) continue;
    for (auto& [path, s] : hottest::read_all(f.path())) {
      const size_t slash = path.find_last_of('/');
      out[slash == std::string::npos ? path : path.substr(slash + 1)] = s;
    }
  }
  return out;
}

// Wind, stress, pressure and gradient outputs for each kind of input and frame: the run ends
// well, each dataset asked for is there with a record at every output time and its last values
// are the expected ones. Stress in N/m^2: 1025 x 0.0012 Cd(10) 10^2 = 0.1986 for 10 m/s.
TEST(MetInputs, EveryMetOutputIsWrittenWhenAsked) {
  const std::string all =
      "TQR_VERSION 3.8\nRAMP_DURATION 0 hrs\nWATER_DENSITY 1025\nTIME_LIST_1 1 0 0.1 0.05 hrs\n"
      "WIND_OUT_TIMES_LIST 1\nOUTPUT_WIND_VELOCITY ON\nOUTPUT_WIND_MAGNITUDE ON\nWIND_STRESS_OUTPUT ON\n"
      "OUTPUT_WIND_STRESS_MAG ON\nATM_PRES_OUTPUT ON\nATM_PRES_GRAD_OUTPUT ON\n";
  const std::map<std::string, std::string> tenms = {
      {"speed.xys", xys({{0, 10}, {1, 10}})}, {"dir.xys", xys({{0, 270}, {1, 270}})}};
  const float stress = 1025.0f * 0.0012f * 0.0016146f * 100.0f;
  struct OutCase {
    const char* name;
    std::string cards;
    std::map<std::string, std::string> files;
    std::vector<std::string> present, absent;
    float taux;   // expected x stress at the end, N/m^2 (-2: a Lagrangian stress, -3: not checked)
    float pres;   // expected pressure (0: not checked)
  };
  const std::vector<std::string> wind = {"Wind_Velocity", "Wind_Magnitude", "Wind_Stress", "Wind_Stress_Magnitude"};
  const std::vector<std::string> pres = {"Atm_Pressure", "Atm_Pressure_GradX", "Atm_Pressure_GradY"};
  auto both = [&] {
    std::vector<std::string> v = wind;
    v.insert(v.end(), pres.begin(), pres.end());
    return v;
  };
  const std::string sta = station("  WIND_SPEED_CURVE speed.xys\n  WIND_DIRECTION_CURVE dir.xys\n");
  std::map<std::string, std::string> field = {{"wp.dat", single_file(3, 10, 0, 100325)}};
  const std::vector<OutCase> cases = {
      {"wind and pressure curves", kPair + "PRESSURE_CURVE pres.xys\n", tenms, both(), {}, stress, 100325.0f},
      {"pressure curve alone", "PRESSURE_CURVE pres.xys\n", {}, pres, wind, -3.0f, 100325.0f},
      {"wind curve, Lagrangian", kPair + "WIND_REFERENCE_FRAME LAGRANGIAN\n", tenms, wind, pres, -2.0f, 0.0f},
      {"stations", sta, tenms, wind, pres, stress, 0.0f},
      {"stations, Lagrangian", sta + "WIND_REFERENCE_FRAME LAGRANGIAN\n", tenms, wind, pres, -3.0f, 0.0f},
      {"wind and pressure field", kField, field, both(), {}, stress, 100325.0f},
      {"field, Lagrangian", kField + "WIND_REFERENCE_FRAME LAGRANGIAN\n", field, both(), {}, -2.0f, 100325.0f},
  };
  for (const OutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Basin b;
    for (const auto& [file, text] : c.files) b.inputs[file] = text;
    const auto r = b.run(all + c.cards);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto d = datasets(b.dir.path());
    std::string names;
    for (const auto& [name, st] : d) names += name + " ";
    SCOPED_TRACE("datasets: " + names);
    for (const std::string& name : c.present) {
      SCOPED_TRACE(name);
      const auto it = d.find(name);
      ASSERT_NE(it, d.end());
      EXPECT_EQ(it->second.times.size(), 3u);  // 0, 0.05 and 0.1 h
      ASSERT_FALSE(it->second.values.empty());
      for (float v : it->second.values) ASSERT_TRUE(std::isfinite(v));
    }
    for (const std::string& name : c.absent) EXPECT_EQ(d.count(name), 0u) << name;
    if (c.taux > -1.0f) {
      // The last record's first cell: x component (vector values hold x, y per cell).
      const auto& s = d.at("Wind_Stress").values;
      const size_t per = s.size() / 3;
      EXPECT_NEAR(s[2 * per], c.taux, 1e-3f * c.taux);
      EXPECT_NEAR(d.at("Wind_Stress_Magnitude").values.back(), c.taux, 1e-3f * c.taux);
    } else if (c.taux == -2.0f) {
      // Lagrangian: the stress of the wind relative to the current, about that of the wind.
      const auto& s = d.at("Wind_Stress").values;
      const size_t per = s.size() / 3;
      EXPECT_GT(s[2 * per], 0.05f) << "relative wind stress";
      EXPECT_LT(s[2 * per], 0.3f) << "relative wind stress";
    }
    if (c.pres > 0.0f) {
      for (float v : d.at("Atm_Pressure").values) ASSERT_NEAR(v, c.pres, 0.5f);
      for (float v : d.at("Atm_Pressure_GradX").values) ASSERT_NEAR(v, 0.0f, 1e-4f);
    }
  }
}

}  // namespace
