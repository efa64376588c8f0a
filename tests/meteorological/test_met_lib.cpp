// Wind drag and height laws, and the reader of the yearly station files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "meteorological/met.h"
#include "support/test_support.h"
#include "utilities/time_helpers.h"

using namespace tqr;

namespace {

struct Law {
  const char* what;
  float value, expected, tol;
};

TEST(MetLaws, DragAndHeightLawsAgreeWithTheirTables) {
  MET_DEFAULT();
  const float k04_10 = WIND_DRAG_HSU(10.0f), k04_5 = WIND_DRAG_HSU(5.0f), k04_30 = WIND_DRAG_HSU(30.0f);
  const float k04_40 = WIND_DRAG_HSU(40.0f);
  const Law laws[] = {
      {"Hsu at 0", WIND_DRAG_HSU(0.0f), 0.000283f, 0.000001f},
      {"Hsu at 0.01", WIND_DRAG_HSU(0.01f), 0.000283f, 0.000001f},
      {"Hsu at 10", k04_10, 0.001615f, 0.000001f},
      {"Hsu at 30", k04_30, 0.002659f, 0.000001f},
      {"Hsu at 40", k04_40, 0.00226f, 0.000001f},
      {"Hsu at 59", WIND_DRAG_HSU(59.0f), 0.0015f, 0.000001f},
      {"Hsu at 80", WIND_DRAG_HSU(80.0f), 0.0015f, 0.000001f},
      {"height 0 (floor)", WIND_HEIGHTCORR(0.0f), 2.683f, 0.001f},
      {"height 10", WIND_HEIGHTCORR(10.0f), 1.0f, 0.0f},
      {"height 20", WIND_HEIGHTCORR(20.0f), 0.906f, 0.001f},
      {"height 5", WIND_HEIGHTCORR(5.0f), 1.104f, 0.001f},
      {"height 5 to 20 square", WIND_HEIGHTCORR(5.0f, 20.0f, 0.5f), 2.0f, 0.0001f},
      {"Garratt at 0", WIND_DRAG_GARRATT(0.0f), 0.00075f, 0.0000001f},
      {"Garratt at 28", WIND_DRAG_GARRATT(28.0f), 0.002626f, 0.000001f},
      {"Garratt at 28.4", WIND_DRAG_GARRATT(28.4f), 0.00264f, 0.0000001f},
      {"Large-Pond at 4", WIND_DRAG_LARGE_POND(4.0f), 0.00075f, 0.0000001f},
      {"Large-Pond at 33", WIND_DRAG_LARGE_POND(33.0f), 0.002635f, 0.000001f},
      {"Large-Pond at 33.3", WIND_DRAG_LARGE_POND(33.3f), 0.00264f, 0.0000001f},
      {"Smith-Banke at U1", WIND_DRAG_COEFF_SMITH_BANKE(5.0f, 5.0f, 25.0f, 0.001f, 0.003f), 0.001f, 0.0f},
      {"Smith-Banke between", WIND_DRAG_COEFF_SMITH_BANKE(15.0f, 5.0f, 25.0f, 0.001f, 0.003f), 0.002f, 1e-7f},
      {"Smith-Banke at U2", WIND_DRAG_COEFF_SMITH_BANKE(25.0f, 5.0f, 25.0f, 0.001f, 0.003f), 0.003f, 0.0f},
      {"Smith-Banke above", WIND_DRAG_COEFF_SMITH_BANKE(40.0f, 5.0f, 25.0f, 0.001f, 0.003f), 0.003f, 0.0f},
      {"Teeter", WIND_DRAG_TEETER(10.0f, 1.0f),
       std::pow(0.4f / (16.11f - 2.48f * std::log(10.0f)), 2.0f), 1e-8f},
  };
  for (const Law& l : laws) EXPECT_NEAR(l.value, l.expected, l.tol) << l.what;
  EXPECT_TRUE(std::isfinite(WIND_NORMROUGH(0.0f, 0.0f)));
  EXPECT_GT(WIND_NORMROUGH(0.0f, 0.0f), 0.0f);

  // A drag scale of 1.5 acts on the lower branch only.
  g_met.dragkappa = 0.6f;
  EXPECT_NEAR(WIND_DRAG_HSU(10.0f) / k04_10, 2.25f, 1e-5f);
  EXPECT_NEAR(WIND_DRAG_HSU(5.0f) / k04_5, 2.25f, 1e-5f);
  EXPECT_EQ(WIND_DRAG_HSU(40.0f), k04_40);
  MET_DEFAULT();
}

// ---- Station files ----

// Writes folder/42035h<year>.txt: two header lines, then the given data lines.
void station_file(const tqrtest::TempDir& dir, int year, const std::string& lines) {
  dir.write("met/42035h" + std::to_string(year) + ".txt",
            "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES\n"
            "#yr  mo dy hr mn degT m/s  m/s     m   sec   sec degT   hPa\n" +
                lines);
}

std::string line(int y, int mo, int d, int h, int mi, float dir, float spd, float pres = 1013.0f) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%04d %02d %02d %02d %02d %5.1f %6.4f 9.0 1.00 8.0 6.0 999 %7.1f 25.0\n", y, mo, d, h,
                mi, dir, spd, pres);
  return buf;
}

struct Series {
  int n = 0;
  Array1<float> t, s, d, p;
};

Series read(const tqrtest::TempDir& dir, double start, double end) {
  Series r;
  READ_STDMETFILE("42035", dir.str() + "/met/", start, end, r.n, r.t, r.s, r.d, &r.p);
  return r;
}

double day(int y, int mo, int d, int h = 0) { return JULDAY(y, mo, d) + h / 24.0; }

TEST(MetStationFile, WindowMissingValuesAndRepeats) {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  // 22:00 and 23:00 of the day before; 00:00 with the direction missing; 01:00 with the speed
  // missing; 02:00 with a speed of 99.5; 03:00; 04:00 twice; 06:00 beyond the end; a later line
  // with an earlier date is not read.
  station_file(dir, 2021,
               line(2021, 5, 31, 22, 0, 100, 3) + line(2021, 5, 31, 23, 0, 110, 4) + line(2021, 6, 1, 0, 0, 999, 5) +
                   line(2021, 6, 1, 1, 0, 120, 99.0001f) + line(2021, 6, 1, 2, 0, 130, 99.5f) +
                   line(2021, 6, 1, 3, 0, 140, 6, 9999) + line(2021, 6, 1, 4, 0, 150, 7) +
                   line(2021, 6, 1, 4, 0, 160, 8) + line(2021, 6, 1, 6, 0, 170, 9) +
                   line(2021, 6, 1, 1, 30, 180, 10));
  const Series r = read(dir, day(2021, 6, 1), day(2021, 6, 1, 4));
  ASSERT_EQ(r.n, 4);
  const float t[] = {0, 2, 3, 4}, s[] = {4, 99.5f, 6, 8}, d[] = {110, 130, 140, 160};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(r.t(i), t[i - 1], 1e-4f) << i;
    EXPECT_NEAR(r.s(i), s[i - 1], 1e-4f) << i;
    EXPECT_NEAR(r.d(i), d[i - 1], 1e-4f) << i;
  }
  EXPECT_EQ(r.p(3), 9999.0f);

  // A window that reaches into the next year reads both files, in year order.
  station_file(dir, 2022, line(2022, 1, 1, 0, 0, 200, 11));
  station_file(dir, 2021, line(2021, 12, 31, 23, 0, 190, 12));
  const Series y = read(dir, day(2021, 12, 31, 23), day(2022, 1, 1, 2));
  ASSERT_EQ(y.n, 2);
  EXPECT_NEAR(y.t(2), 1.0f, 1e-4f);
  EXPECT_EQ(y.d(1), 190.0f);
  EXPECT_EQ(y.d(2), 200.0f);
}

TEST(MetStationFile, TenMinuteYearGivesEveryLineOfTheWindow) {
  tqrtest::TempDir dir;
  std::string text;
  text.reserve(52560 * 72);
  int n = 0;
  for (int d = JULDAY(2021, 1, 1); d < JULDAY(2022, 1, 1); ++d) {
    int y, mo, da;
    GREGDATE(d, y, mo, da);
    for (int m = 0; m < 1440; m += 10, ++n) text += line(y, mo, da, m / 60, m % 60, 90, 1.0f + (n % 7));
  }
  station_file(dir, 2021, text);
  // Two days in November, far beyond 9000 lines into the file: the lines of the hour before the
  // start and the start itself share time 0 (the last of them held), then 288 lines up to the
  // end and the six of the hour after it.
  const Series r = read(dir, day(2021, 11, 20), day(2021, 11, 22));
  ASSERT_EQ(r.n, 1 + 288 + 6);
  for (int i = 2; i <= r.n; ++i) EXPECT_NEAR(r.t(i) - r.t(i - 1), 1.0f / 6.0f, 2e-4f) << i;
  EXPECT_NEAR(r.t(r.n), 49.0f, 1e-3f);
}

TEST(MetStationFile, MissingFileOrNoDataStops) {
  tqrtest::StopGuard guard;
  tqrtest::TempDir dir;
  const double s = day(2021, 6, 1), e = day(2021, 6, 2);
  std::string out = tqrtest::stop_text([&] { read(dir, s, e); });
  EXPECT_TRUE(tqrtest::contains_in_order(out, {"Could not find Met Station File:", "42035h2021.txt"})) << out;
  station_file(dir, 2021, line(2021, 6, 1, 3, 0, 999, 5) + line(2021, 6, 1, 4, 0, 100, 99));
  out = tqrtest::stop_text([&] { read(dir, s, e); });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"No valid data found for Met Station:", "42035", "Remove station or replace with another"}))
      << out;
}

}  // namespace
