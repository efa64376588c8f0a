// Calendar day numbers, date indexes, the ramp, and the date and duration texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <regex>
#include <thread>

#include "support/test_support.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/time_helpers.h"

using namespace tqr;

// The arguments are the value, the field width and the least number of digits. A number that does
// not fit fills the field with stars: -1 with two digits needs three columns for its sign, so a
// width of 2 gives "**". Zero with a minimum of 0 digits is all blanks.
TEST(FortranFormat, IntegerWithMinimumDigits) {
  struct Case { std::string got, want; };
  const Case cases[] = {
      {fmt::I(3, 2, 2), "03"},   {fmt::I(7, 3, 3), "007"}, {fmt::I(2021, 4, 2), "2021"},
      {fmt::I(-1, 3, 2), "-01"}, {fmt::I(-1, 2, 2), "**"}, {fmt::I(123, 2, 2), "**"},
      {fmt::I(0, 3, 0), "   "},  {fmt::I(5, 4, 1), "   5"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Day 0 is 1899-12-30 and the calendar is Gregorian, so 1900 has no 29 February: 1900-01-01 is day
// 2, and 2 + 31 + 28 gives 61 for 1 March. In 2000, a leap year, the same step is 31 + 29, from
// 36526 to 36586.
TEST(TimeCalendar, DayNumbersOfKnownDates) {
  struct Case { int y, m, d, day; };
  const Case cases[] = {{1899, 12, 30, 0},  {1899, 12, 31, 1},  {1900, 1, 1, 2},
                        {1900, 3, 1, 61},   {1970, 1, 1, 25569}, {2000, 1, 1, 36526},
                        {2000, 3, 1, 36586}, {2021, 3, 15, 44270}, {1, 1, 1, -693593}};
  for (const auto& c : cases) {
    EXPECT_EQ(JULDAY(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
    int y = 0, m = 0, d = 0;
    GREGDATE(c.day, y, m, d);
    EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({c.y, c.m, c.d}));
  }
}

// The standard library's calendar serves as the independent reference. The loop ends after five
// bad dates, so a broken formula does not print millions of failures.
TEST(TimeCalendar, EveryDateOfYearsOneToNineThousandNineHundredNinetyNineRoundTrips) {
  using namespace std::chrono;
  const sys_days first = year_month_day{year{1}, January, day{1}};
  const sys_days last = year_month_day{year{9999}, December, day{31}};
  const int epoch_offset = 25569;  // 1970-01-01 on the day-number scale
  int bad = 0;
  for (sys_days t = first; t <= last && bad < 5; t += days{1}) {
    const year_month_day ymd{t};
    const int y = int(ymd.year()), m = int(unsigned(ymd.month())), d = int(unsigned(ymd.day()));
    const int want = static_cast<int>(t.time_since_epoch().count()) + epoch_offset;
    const int got = JULDAY(y, m, d);
    // The time of day starts at -1, so a field that JULIAN2CALENDAR does not set shows up as an
    // error.
    int gy = 0, gm = 0, gd = 0, jy = 0, jm = 0, jd = 0, hh = -1, mi = -1, ss = -1;
    GREGDATE(got, gy, gm, gd);
    // The conversion to float loses nothing here: whole numbers are exact up to 2^24 = 16777216
    // and the last day is 2958465.
    JULIAN2CALENDAR(static_cast<float>(got), jy, jm, jd, hh, mi, ss);
    if (got != want || gy != y || gm != m || gd != d || jy != y || jm != m || jd != d || hh != 0 ||
        mi != 0 || ss != 0) {
      ++bad;
      ADD_FAILURE() << y << "-" << m << "-" << d << ": day " << got << " want " << want;
    }
  }
  EXPECT_EQ(bad, 0);
}

TEST(TimeCalendar, DayNumberWithTimeOfDayIsSinglePrecisionAndTruncatesBack) {
  // 06:30 on 2021-03-15 is 44270.2708 but single precision holds 44270.26953125, which reads back
  // as 06:28:07 (truncated, not rounded).
  const float j = CALENDAR2JULIAN(2021, 3, 15, 6, 30, 0);
  // Near 44270 single precision steps by 1/256 day, or 337.5 seconds. 06:30 is 69.33 of these
  // steps and is held as 69, which is 6 h 28 min 7.5 s.
  EXPECT_EQ(j, 44270.26953125f);
  int y, mo, d, h, mi, s;
  JULIAN2CALENDAR(j, y, mo, d, h, mi, s);
  EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({2021, 3, 15, 6, 28, 7}));

  // Small day numbers keep their seconds; times before day 0 take the floor of the day number.
  JULIAN2CALENDAR(CALENDAR2JULIAN(1900, 1, 1, 18, 0, 0), y, mo, d, h, mi, s);
  EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({1900, 1, 1, 18, 0, 0}));
  // The floor of -0.25 is day -1, 1899-12-29, and the remaining 0.75 day is 18:00.
  JULIAN2CALENDAR(-0.25f, y, mo, d, h, mi, s);
  EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({1899, 12, 29, 18, 0, 0}));
}

// The month is the one whose first day of the year was last passed, and the day is counted from
// there. December starts on day 335 in a common year, so day 400 comes back as 400 - 334 = 66
// December and a caller must check the upper end itself.
TEST(TimeCalendar, DayOfYearToMonthAndDay) {
  struct Case { int year, yday, month, day; };
  const Case cases[] = {
      {2021, 1, 1, 1},    {2021, 31, 1, 31},  {2021, 32, 2, 1},   {2021, 59, 2, 28},
      {2021, 60, 3, 1},   {2020, 60, 2, 29},  {2020, 61, 3, 1},
      {1900, 60, 2, 29},  // every year divisible by 4 counts as a leap year, 1900 included
      {2021, 334, 11, 30}, {2021, 335, 12, 1}, {2020, 335, 11, 30}, {2021, 365, 12, 31},
      {2020, 366, 12, 31}, {2021, 400, 12, 66},  // no upper check
  };
  for (const auto& c : cases) {
    int m = 0, d = 0;
    JULIANDAY2CALENDARMONTHDAY(c.year, c.yday, m, d);
    EXPECT_EQ(m, c.month) << c.year << " day " << c.yday;
    EXPECT_EQ(d, c.day) << c.year << " day " << c.yday;
  }
}

TEST(TimeCalendar, DayOfYearZeroEndsTheRun) {
  tqrtest::StopGuard guard;
  // The diagnostic file is removed first, so that afterwards it holds this message alone and can
  // be compared with the console text in full.
  std::remove(g_diag.dgfile.c_str());
  int m = 0, d = 0;
  std::string out = tqrtest::capture_stdout([&] {
    EXPECT_THROW(JULIANDAY2CALENDARMONTHDAY(2021, 0, m, d), StopRequest);
  });
  EXPECT_TRUE(tqrtest::contains_in_order(
      out, {"ERROR: Invalid Julian Day:\n", "Year:", "2021 , Julian day:", " 0\n"}));
  EXPECT_EQ(tqrtest::read_file(g_diag.dgfile), out);
}

// The wanted values follow half of 1 - cos(pi t / ramp): for t = 0.5 and ramp = 2 the cosine is
// 0.7071, which gives 0.1464. Only the ratio of the two times matters, so both must be in the same
// unit.
TEST(TimeRamp, RisesFromZeroToOneAndStays) {
  struct Case { float t, ramp, want; };
  const Case cases[] = {{0.0f, 2.0f, 0.0f},   {1.0f, 2.0f, 0.5f},   {2.0f, 2.0f, 1.0f},
                        {5.0f, 2.0f, 1.0f},   {0.5f, 2.0f, 0.1464466f}, {18.0f, 24.0f, 0.8535534f},
                        {1.5f, 3.0f, 0.5f}};
  for (const auto& c : cases)
    EXPECT_NEAR(RAMP_FUNC(c.t, c.ramp), c.want, 1.0e-6f) << c.t << " / " << c.ramp;
  // The midpoint and the end state are checked again without a tolerance.
  EXPECT_EQ(RAMP_FUNC(1.0f, 2.0f), 0.5f);
  EXPECT_EQ(RAMP_FUNC(7.0f, 2.0f), 1.0f);
}

// The size of the index picks its form, and its digits are then read by columns. Month and day are
// not range checked, so 99 passes. A rejected index gives status -1, with the index itself as the
// year and zeros for month and day.
TEST(TimeDateIndex, DecodesEveryFormAndRejectsShortIndexes) {
  struct Case { int index, status, y, m, d, h; };
  const Case cases[] = {
      {31506, 0, 2000, 3, 15, 6},       // MDDHH
      {121518, 0, 2000, 12, 15, 18},    // MMDDHH
      {1031506, 0, 2001, 3, 15, 6},     // YMMDDHH
      {21031506, 0, 2021, 3, 15, 6},    // YYMMDDHH, 00..30 -> 20xx
      {30123123, 0, 2030, 12, 31, 23},
      {31010100, 0, 1931, 1, 1, 0},     // 31..99 -> 19xx
      {99031506, 0, 1999, 3, 15, 6},
      {2021031506, 0, 2021, 3, 15, 6},  // YYYYMMDDHH
      {202103151, 0, 2021, 3, 15, 1},   // nine digits: the hour's second column is blank
      {99999999, 0, 9999, 99, 99, 0},   // not below 99999999: read as YYYYMMDDHH
      {9999, 0, 2000, 9, 99, 9},        // not below 9999: MDDHH with a blank last column
      {1234, -1, 1234, 0, 0, 77},       // hour left as it was
      {-5, -1, -5, 0, 0, 77},
  };
  for (const auto& c : cases) {
    // The starting values are ones no row expects from a written field, so the 77 in the rejected
    // rows proves that the hour was not touched, while the others must have been set.
    int y = -9, m = -9, d = -9, h = 77, mi = -9, s = -9;
    const int status = INDEX2CALENDAR(c.index, y, m, d, h, mi, s);
    EXPECT_EQ(std::vector<int>({status, y, m, d, h, mi, s}),
              std::vector<int>({c.status, c.y, c.m, c.d, c.h, 0, 0}))
        << c.index;
  }
}

// Units start at the largest one that is not zero, and those below it down to the minutes are
// shown even when zero, but zero seconds are left out. A year counts 365 days: 31622400 s is 366
// days, hence 1 year and 1 day. Without the fraction 5.5 s is cut to 5, yet 59.9996 s shows 60,
// because its milliseconds round to a full second. That second is not carried into the minutes.
TEST(TimeText, DurationForms) {
  struct Case { double t; bool fraction; std::string want; };
  const Case cases[] = {
      {0.0, true, "0.0 sec"},
      {0.004, true, "0.0 sec"},
      {0.004, false, "0.0 sec"},
      {0.02, true, "  0.020 s"},
      {5.25, true, "  5.250 s"},
      {5.25, false, "5 s"},
      {59.9996, true, " 60.000 s"},  // the milliseconds round up to 1000
      {59.9996, false, "60 s"},
      {60.0, true, "1 min"},
      {61.5, true, "1 min,   1.500 s"},
      {3720.0, true, "1 hrs, 2 min"},
      {3725.5, true, "1 hrs, 2 min,   5.500 s"},
      {3725.5, false, "1 hrs, 2 min, 5 s"},
      {86400.0 + 7200.0 + 33.0, true, "1 days, 2 hrs, 0 min,  33.000 s"},
      {86400.0 * 364 + 59.0, false, "364 days, 0 hrs, 0 min, 59 s"},
      {31622400.0, true, "1 years, 1 days, 0 hrs, 0 min"},
      {31622400.0 + 3.25, true, "1 years, 1 days, 0 hrs, 0 min,   3.250 s"},
      {86400.0 * 800, false, "2 years, 70 days, 0 hrs, 0 min"},
  };
  for (const auto& c : cases) EXPECT_EQ(TIME_SEC2STR(c.t, c.fraction), c.want) << c.t;
}

// The order of these calls matters: a call without the second argument uses the setting of the
// last call that gave one. Code that depends on the form should pass it each time.
TEST(TimeText, FractionSettingIsRemembered) {
  EXPECT_EQ(TIME_SEC2STR(3725.5, false), "1 hrs, 2 min, 5 s");
  EXPECT_EQ(TIME_SEC2STR(3725.5), "1 hrs, 2 min, 5 s");
  EXPECT_EQ(TIME_SEC2STR(3725.5, true), "1 hrs, 2 min,   5.500 s");
  EXPECT_EQ(TIME_SEC2STR(3725.5), "1 hrs, 2 min,   5.500 s");
}

// An infinite or NaN duration cannot be split into integer parts, so its name takes the place of
// the number, right-aligned in the same seven columns as "  5.250".
TEST(TimeText, NonFiniteDurationIsShownNotConverted) {
  EXPECT_EQ(TIME_SEC2STR(std::numeric_limits<double>::infinity(), true), "    Inf s");
  EXPECT_EQ(TIME_SEC2STR(std::nan(""), true), "    NaN s");
}

// The seconds decide the form: without them the hour and minute are dropped too, even when
// milliseconds are given.
TEST(TimeText, CalendarForms) {
  EXPECT_EQ(TIME_CAL2STR(2021, 3, 15, 6, 30, 0, 7), "  2021-03-15 06:30:00.007");
  EXPECT_EQ(TIME_CAL2STR(2021, 3, 15, 6, 30, 5), "  2021-03-15 06:30:05");
  EXPECT_EQ(TIME_CAL2STR(2021, 3, 15, 6, 30), "  2021-03-15");
  EXPECT_EQ(TIME_CAL2STR(2021, 3, 15, 6, 30, std::nullopt, 7), "  2021-03-15");
  // The last argument is the length available. Two blanks and 19 characters of date and time make
  // exactly 21, which still fits.
  EXPECT_EQ(TIME_CAL2STR(2021, 11, 5, 23, 9, 59, std::nullopt, 21), "  2021-11-05 23:09:59");
}

// A length of 20 is one short for the calendar text, and the duration needs 23 characters against
// the 10 allowed. Nothing is cut: the result is blank, the warning goes to both console and
// diagnostic file, and the run continues.
TEST(TimeText, TooShortATextWarnsAndComesBackBlank) {
  tqrtest::StopGuard guard;
  std::remove(g_diag.dgfile.c_str());
  std::string cal = "x", dur = "x";
  std::string out = tqrtest::capture_stdout([&] {
    cal = TIME_CAL2STR(2021, 3, 15, 6, 30, 0, std::nullopt, 20);
    dur = TIME_SEC2STR(3725.5, true, 10);
  });
  EXPECT_EQ(cal, "");
  EXPECT_EQ(dur, "");
  EXPECT_EQ(out,
            "\n WARNING: Could not convert calendar to string in time_cal2str()\n"
            "\n WARNING: Could not convert time to string in time_sec2str()\n");
  EXPECT_EQ(tqrtest::read_file(g_diag.dgfile), out);
}

// The milliseconds are rounded after the whole seconds are split off, so they can reach 1000:
// 59.9996 gives 59 s and 1000 ms. Code that prints the parts has to add them up or carry the
// second itself.
TEST(TimeText, DurationParts) {
  struct Case { double t; int d, h, m, s, ms; };
  const Case cases[] = {{3725.5, 0, 1, 2, 5, 500},
                        {90061.002, 1, 1, 1, 1, 2},
                        {59.9996, 0, 0, 0, 59, 1000}};
  for (const auto& c : cases) {
    int d, h, m, s, ms;
    TIME_S2DHS(c.t, d, h, m, s, ms);
    EXPECT_EQ(std::vector<int>({d, h, m, s, ms}), std::vector<int>({c.d, c.h, c.m, c.s, c.ms}))
        << c.t;
  }
}

TEST(TimeClock, SecondsOnTheDayNumberScale) {
  // The order is year, month, day, minutes from universal time, hour, minute, second, millisecond.
  // The result is a whole number that a double holds exactly, so plain equality works.
  EXPECT_EQ(TIME_JUL({2000, 1, 1, -300, 0, 0, 0, 0}), 36526.0 * 86400.0);
  // The difference from universal time does not enter; milliseconds do.
  EXPECT_DOUBLE_EQ(TIME_JUL({2021, 3, 15, 60, 6, 30, 5, 250}),
                   44270.0 * 86400.0 + 6 * 3600.0 + 30 * 60.0 + 5.25);
}

TEST(TimeClock, PresentLocalTimeAndZoneText) {
  const LocalDateTime now = DATE_AND_TIME();
  // Read right after the local time; the tolerance of 2 s below covers a second that changes
  // between the two readings.
  const std::time_t utc = std::time(nullptr);
  const auto& v = now.values;
  // This must hold before the text is taken apart: the substr and stoi calls below throw on a text
  // that is too short or not numeric.
  ASSERT_TRUE(std::regex_match(now.zone, std::regex("[+-][0-9]{4}"))) << now.zone;
  // The sign applies to hours and minutes alike: "-0330" is -(3 * 60 + 30) = -210 minutes.
  const int zone_min = (now.zone[0] == '-' ? -1 : 1) *
                       (std::stoi(now.zone.substr(1, 2)) * 60 + std::stoi(now.zone.substr(3, 2)));
  EXPECT_EQ(zone_min, v[3]);
  // The seconds may be 60, for a leap second.
  EXPECT_TRUE(v[1] >= 1 && v[1] <= 12 && v[2] >= 1 && v[2] <= 31 && v[4] >= 0 && v[4] <= 23 &&
              v[5] >= 0 && v[5] <= 59 && v[6] >= 0 && v[6] <= 60 && v[7] >= 0 && v[7] <= 999);
  // Local seconds on the day-number scale agree with the system's universal time plus the offset.
  const double want = 25569.0 * 86400.0 + static_cast<double>(utc) + v[3] * 60.0;
  EXPECT_NEAR(TIME_JUL(v), want, 2.0);
  EXPECT_NEAR(TIME_JUL(), want, 2.0);

  const double c0 = TIME_CPU();
  EXPECT_GE(c0, 0.0);
  // Being volatile, the sum cannot be optimised away, so the loop does real work until the
  // processor time moves on.
  volatile double sink = 0.0;
  while (TIME_CPU() <= c0) sink = sink + 1.0;  // processor time advances with work
  EXPECT_GT(TIME_CPU(), c0);
  // The clock measures an interval in seconds, to the millisecond, bracketed by the system's
  // monotonic clock.
  const auto a0 = std::chrono::steady_clock::now();
  const double t0 = TIME_CLOCK();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const double t1 = TIME_CLOCK();
  const double outer = std::chrono::duration<double>(std::chrono::steady_clock::now() - a0).count();
  EXPECT_GE(t0, 0.0);
  // Each bound gives way by 1 ms for the clock's resolution. A busy machine may sleep far longer
  // than 30 ms, so the upper limit is the measured outer interval and not a fixed number.
  EXPECT_GE(t1 - t0, 0.030 - 0.001);
  EXPECT_LE(t1 - t0, outer + 0.001);
}
