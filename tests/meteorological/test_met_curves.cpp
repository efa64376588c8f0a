// Wind and pressure curves: every curve format gives the same wind, and bad curves stop the
// start-up naming their file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "boundaries/bnd_h5_util.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "main/tel_fixture.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "support/test_support.h"

using namespace tqr;

namespace {

// Speeds and directions of the test wind, hourly from the start.
const std::vector<float> kTimes = {0, 1, 2, 3}, kSpeeds = {10, 12, 8, 10}, kDirs = {90, 180, 270, 0};

// Curve evaluation reads the clock, the ramp and the grid angle as well as g_met, so all of these
// are saved and put back. SetUp then gives each test a plain state: full ramp, and grid axes
// pointing east and north.
struct MetCurves : tqrtest::CaseFolderTest {
  MET_DEF saved_met = g_met;
  TIME_DEF saved_time = g_time;
  float saved_angle = g_geo.gridangle;
  bool saved_ascii = g_out.writeasciiinput;
  void SetUp() override {
    tqrtest::CaseFolderTest::SetUp();
    MET_DEFAULT();
    // This start matches the dates written by tsd and station_lines, so hour 0 of the run is the
    // first point of each test curve.
    g_time.startdatetime = {2021, 6, 1, 0, 0, 0};
    g_time.durhrs = 3.0f;
    g_time.ramp = 1.0f;
    g_geo.gridangle = 0.0f;
  }
  void TearDown() override {
    g_met = saved_met;
    g_time = saved_time;
    g_geo.gridangle = saved_angle;
    g_out.writeasciiinput = saved_ascii;
    tqrtest::CaseFolderTest::TearDown();
  }
  // The wind components at hour t.
  static std::pair<float, float> wind_at(float t) {
    // The evaluation takes its time from the global clock, which stays at t afterwards.
    // WINDCURVE_INIT must have loaded a curve first.
    g_time.timehrs = t;
    WINDCURVE_EVAL();
    return {g_met.wndconstx, g_met.wndconsty};
  }
};

// The count in the header and the loop both follow t, so v must be at least as long as t.
std::string xys(const std::vector<float>& t, const std::vector<float>& v) {
  std::string s = "XYS 1 " + std::to_string(t.size()) + " \"curve\"\n";
  for (size_t i = 0; i < t.size(); ++i) s += std::to_string(t[i]) + " " + std::to_string(v[i]) + "\n";
  return s;
}

// A TSD file with reference date `ref` and times in seconds shifted by `shift` hours.
std::string tsd(const std::string& ref, float shift, int ncol) {
  // The header counts the time column too, so ncol + 1 is written: 3 for speed and direction, 2
  // for speed alone.
  std::string s = "TIME_SERIES\n\"wind\" \"text\" " + std::to_string(ncol + 1) + " " + std::to_string(kTimes.size()) +
                  " \"" + ref + "\"\n";
  for (size_t i = 0; i < kTimes.size(); ++i) {
    // With a reference one day early and a shift of 24, the first time is 86400 seconds, which is
    // again the start of the run.
    s += std::to_string((kTimes[i] + shift) * 3600.0f) + " " + std::to_string(kSpeeds[i]);
    if (ncol > 1) s += " " + std::to_string(kDirs[i]);
    s += "\n";
  }
  return s;
}

std::string station_lines() {
  // Two heading rows come before the data, and direction stands before speed, the reverse of the
  // TSD columns. The columns after the speed only fill the row.
  std::string s = "#YY MM DD hh mm WDIR WSPD GST WVHT DPD APD MWD PRES\n#yr mo dy hr mn degT m/s\n";
  for (size_t i = 0; i < kTimes.size(); ++i)
    s += "2021 06 01 0" + std::to_string(static_cast<int>(kTimes[i])) + " 00 " + std::to_string(kDirs[i]) + " " +
         std::to_string(kSpeeds[i]) + " 9 1 8 6 999 1013\n";
  return s;
}

TEST_F(MetCurves, EveryFormatGivesTheSameWind) {
  dir.write("speed.xys", xys(kTimes, kSpeeds));
  dir.write("dir.xys", xys(kTimes, kDirs));
  dir.write("wind.tsd", tsd("06/01/2021 00:00:00", 0.0f, 2));
  dir.write("late.tsd", tsd("05/31/2021 00:00:00", 24.0f, 2));  // reference a day early
  dir.write("met/42035h2021.txt", station_lines());
  bndtest::write_h5(dir.str() + "/wind.h5",
                    {{"Wind/Curve", "Times", kTimes}, {"Wind/Curve", "Magnitude", kSpeeds}, {"Wind/Curve", "Direction", kDirs}});
  // The meaning of path depends on the format: the direction file for XYS, the folder with its
  // closing slash for a station file, the group inside the file for HDF5, and nothing for TSD.
  struct Source {
    const char* file;
    std::string path;
  };
  const Source sources[] = {{"speed.xys", "dir.xys"},
                            {"wind.tsd", ""},
                            {"late.tsd", ""},
                            {"42035h2021.txt", dir.str() + "/met/"},
                            {"wind.h5", "Wind/Curve"}};
  // Direction 90 at 10 m/s is (-10, 0); 180 at 12 m/s is (0, 12); half-way between the two the
  // components are the mean; after the last point the last wind holds.
  const float hours[] = {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 5.0f};
  // Directions say where the wind comes from, so 270 at 8 m/s gives (8, 0) and 0 at 10 m/s gives
  // (0, -10). Before the first point the first wind holds. At hour 0.5 averaging speed and angle
  // instead would give 11 m/s from 135, about (-7.8, 7.8), so (-5, 6) proves that the components
  // are averaged.
  const float ex[] = {-10, -10, -5, 0, 8, 0}, ey[] = {0, 0, 6, 12, 0, -10};
  for (const Source& s : sources) {
    SCOPED_TRACE(s.file);
    MET_DEFAULT();
    g_met.windcurveon = true;
    g_met.wndfile = s.file;
    g_met.wndpath = s.path;
    g_out.writeasciiinput = true;
    WINDCURVE_INIT();
    // A wrong count ends the test here, before the second point is read.
    ASSERT_EQ(g_met.nwndcurve, 4);
    // The curve keeps speed and direction as read, in wndcurvex and wndcurvey, counted from 1.
    // Only the evaluation turns them into components.
    EXPECT_EQ(g_met.wndcurvex(2), 12.0f);
    EXPECT_EQ(g_met.wndcurvey(2), 180.0f);
    for (int k = 0; k < 6; ++k) {
      const auto [x, y] = wind_at(hours[k]);
      EXPECT_NEAR(x, ex[k], 1e-4f) << hours[k];
      EXPECT_NEAR(y, ey[k], 1e-4f) << hours[k];
    }
  }
}

// A speed curve and a direction curve on other times: each is interpolated on its own onto the
// times of both (a speed is never taken at the direction's times), a direction along the shorter
// arc; on the same times the curve is the pair as read.
TEST_F(MetCurves, SpeedAndDirectionCurvesOnTheirOwnTimes) {
  // st and s are the speed curve, dt and d the direction curve, n the number of merged points, and
  // x and y the wind expected at hour t.
  struct Case {
    const char* name;
    std::vector<float> st, s, dt, d;
    int n;
    float t, x, y;
  } cases[] = {
      {"hours against hundreds of hours", {0, 1, 2, 3}, {4, 5, 6, 7}, {0, 100, 200, 300}, {270, 270, 270, 270}, 7, 2.0f,
       6.0f, 0.0f},
      {"after the speed curve", {0, 1, 2, 3}, {4, 5, 6, 7}, {0, 100, 200, 300}, {270, 270, 270, 270}, 7, 150.0f, 7.0f,
       0.0f},
      {"across north", {0, 2}, {10, 10}, {1, 3}, {350, 10}, 4, 2.0f, 0.0f, -10.0f},
      {"same times", {0, 2}, {10, 10}, {0, 2}, {90, 90}, 2, 1.0f, -10.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("speed.xys", xys(c.st, c.s));
    dir.write("dir.xys", xys(c.dt, c.d));
    MET_DEFAULT();
    g_met.windcurveon = true;
    g_met.wndfile = "speed.xys";
    g_met.wndpath = "dir.xys";
    WINDCURVE_INIT();
    // A time found in both curves is counted once: 0, 1, 2, 3 with 0, 100, 200, 300 make 7 points,
    // and 0, 2 with 1, 3 make 4.
    EXPECT_EQ(g_met.nwndcurve, c.n);
    const auto [x, y] = wind_at(c.t);
    // In the case across north, hour 2 lies half-way from 350 to 10. The shorter arc gives 0 and
    // so (0, -10), while a plain mean of 180 would turn the wind round to (0, 10). At hour 150 the
    // last speed, 7, is held.
    EXPECT_NEAR(x, c.x, 1e-4f);
    EXPECT_NEAR(y, c.y, 1e-4f);
  }
}

TEST_F(MetCurves, StressCarriesOneRampAndLagrangianKeepsIt) {
  // A curve of one point holds at all hours, so the time passed to wind_at below does not affect
  // the result.
  dir.write("speed.xys", xys({0}, {10}));
  dir.write("dir.xys", xys({0}, {270}));
  g_met.windcurveon = true;
  g_met.wndfile = "speed.xys";
  g_met.wndpath = "dir.xys";
  g_met.anemheight = 5.0f;
  g_met.windfactor = 2.0f;
  g_geo.gridangle = 90.0f;  // east is -y in the grid axes
  WINDCURVE_INIT();
  // The evaluation reads the ramp, so it can change after the curve is loaded.
  g_time.ramp = 0.25f;
  const auto [x, y] = wind_at(7.0f);
  // The speed is multiplied by the wind factor and brought from 5 m to 10 m by the 1/7 power law:
  // 10 times 2 times 1.104 is about 22.08.
  const float speed = 10.0f * 2.0f * std::pow(2.0f, 1.0f / 7.0f);
  EXPECT_NEAR(x, 0.0f, 1e-4f);
  EXPECT_NEAR(y, -speed, 1e-4f);  // not ramped
  // The ramp enters the stress once, as 0.25. Ramping the wind as well would bring it in again
  // through the squared speed.
  EXPECT_NEAR(g_met.tauwindconsty, -0.25f * 0.0012f * WIND_DRAG_HSU(speed) * speed * speed, 1e-9f);
  g_met.windlagrangian = 1;
  // Cleared by hand so that a stress written by the next evaluation would show. With
  // windlagrangian at 1 the evaluation leaves it at 0.
  g_met.tauwindconstx = g_met.tauwindconsty = 0.0f;
  wind_at(7.0f);
  EXPECT_EQ(g_met.tauwindconsty, 0.0f);
}

// setup writes the files and also starts the curve, so the stop happens inside it. The expected
// texts must appear in the given order.
struct BadCurve {
  const char* what;
  std::function<void(const tqrtest::TempDir&)> setup;
  std::vector<std::string> expected;
};

TEST_F(MetCurves, BadCurvesStopNamingTheirFile) {
  auto wind = [](const char* file, const char* path) {
    g_met.windcurveon = true;
    g_met.wndfile = file;
    g_met.wndpath = path;
    WINDCURVE_INIT();
  };
  // Pressures are expected in pascals: in the case in mb, 101325 passes and the 1013 after it is
  // refused as Point 2, counted from 1.
  auto pressure = [](const char* file) {
    g_met.prescurveon = true;
    g_met.presfile = file;
    PRESCURVE_INIT();
  };
  const BadCurve cases[] = {
      {"unknown extension", [&](const tqrtest::TempDir& d) { d.write("wind.dat", "1 2\n"); wind("wind.dat", ""); },
       {"Unknown wind file format", "wind.dat"}},
      {"xys lengths", [&](const tqrtest::TempDir& d) {
         // The two curves may lie on different times but need equally many points, so 3 against 2
         // stops.
         d.write("s.xys", xys({0, 1, 2}, {1, 2, 3}));
         d.write("d.xys", xys({0, 1}, {90, 90}));
         wind("s.xys", "d.xys");
       },
       {"Time series length in wind speed and direction files do not match"}},
      {"h5 lengths", [&](const tqrtest::TempDir& d) {
         bndtest::write_h5(d.str() + "/w.h5", {{"W", "Times", {0, 1}}, {"W", "Magnitude", {5}}, {"W", "Direction", {0, 0}}});
         wind("w.h5", "W");
       },
       {"Time series length in wind speed and direction files do not match"}},
      {"tsd one column", [&](const tqrtest::TempDir& d) { d.write("w.tsd", tsd("06/01/2021 00:00:00", 0, 1)); wind("w.tsd", ""); },
       {"w.tsd"}},
      {"no points", [&](const tqrtest::TempDir& d) {
         // Both files are empty, so their lengths agree and the lack of points is what gets
         // reported.
         d.write("s.xys", "XYS 1 0 \"none\"\n");
         d.write("d.xys", "XYS 1 0 \"none\"\n");
         wind("s.xys", "d.xys");
       },
       {"no points", "s.xys"}},
      {"missing pressure", [&](const tqrtest::TempDir&) { pressure("nothere.xys"); },
       {"Could not find atmospheric pressure curve file:", "nothere.xys"}},
      {"pressure format", [&](const tqrtest::TempDir& d) { d.write("p.dat", "1\n"); pressure("p.dat"); },
       {"Invalid file format for pressure curve", "p.dat"}},
      {"pressure in mb", [&](const tqrtest::TempDir& d) { d.write("p.xys", xys({0, 1}, {101325, 1013})); pressure("p.xys"); },
       {"p.xys", "Point 2"}},
      {"pressure tsd without values", [&](const tqrtest::TempDir& d) {
         // The header declares a single column, the time, so there is no pressure to read.
         d.write("p.tsd", "TIME_SERIES\n\"p\" \"text\" 1 1 \"06/01/2021 00:00:00\"\n0\n");
         pressure("p.tsd");
       },
       {"p.tsd"}},
  };
  for (const BadCurve& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the switches and file names that the previous case left in g_met when it stopped.
    MET_DEFAULT();
    const std::string out = tqrtest::stop_text([&] { c.setup(dir); });
    EXPECT_TRUE(tqrtest::contains_in_order(out, c.expected)) << out;
  }
}

}  // namespace
