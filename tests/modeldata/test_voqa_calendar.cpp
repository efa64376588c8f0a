// Calendar dates <-> Julian days.
#include <gtest/gtest.h>

#include <limits>

#include "modeldata/voqa.h"

using namespace tqr;

namespace {

struct Date {
  int era, year, month, day, hour, minute, second;
  bool operator==(const Date&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Date& d) {
  return o << (d.era ? "AD " : "BC ") << d.year << "-" << d.month << "-" << d.day << " " << d.hour << ":"
           << d.minute << ":" << d.second;
}

Date to_date(double jd) {
  Date d{};
  EXPECT_EQ(vqJulianToCalendar(d.era, d.year, d.month, d.day, d.hour, d.minute, d.second, jd), 1);
  return d;
}

}  // namespace

TEST(VoqaCalendar, KnownDatesBothWays) {
  struct Case {
    Date date;
    double jd;
  };
  const Case cases[] = {
      {{1, 2000, 1, 1, 0, 0, 0}, 2451544.5},
      {{1, 2000, 1, 1, 12, 0, 0}, 2451545.0},
      {{1, 2021, 1, 1, 0, 0, 0}, 2459215.5},
      {{1, 1582, 10, 15, 0, 0, 0}, 2299160.5},  // first Gregorian day
      {{1, 1582, 10, 4, 0, 0, 0}, 2299159.5},   // last Julian-calendar day
      {{0, 4713, 1, 1, 12, 0, 0}, 0.0},
      {{0, 1, 12, 31, 0, 0, 0}, 1721422.5},
      {{1, 1, 1, 1, 0, 0, 0}, 1721423.5},
      {{1, 1900, 3, 1, 0, 0, 0}, 2415079.5},    // day after a century year that is not leap
      {{1, 1900, 2, 28, 18, 0, 0}, 2415079.25},
      {{1, 2000, 2, 29, 6, 30, 15}, 2451603.5 + (6 * 3600 + 30 * 60 + 15) / 86400.0},
  };
  for (const Case& c : cases) {
    double jd = -1;
    const Date& d = c.date;
    ASSERT_EQ(vqCalendarToJulian(d.era, d.year, d.month, d.day, d.hour, d.minute, d.second, jd), 1) << d;
    EXPECT_NEAR(jd, c.jd, 1e-9) << d;
    EXPECT_EQ(to_date(c.jd), d) << c.jd;
  }
}

TEST(VoqaCalendar, GregorianGapAndYearZeroAreRefused) {
  double jd = 123.0;
  EXPECT_EQ(vqCalendarToJulian(1, 1582, 10, 10, 0, 0, 0, jd), kVqFailure);
  EXPECT_EQ(vqCalendarToJulian(1, 1582, 10, 5, 0, 0, 0, jd), kVqFailure);
  EXPECT_EQ(vqCalendarToJulian(1, 1582, 10, 14, 23, 59, 59, jd), kVqFailure);
  EXPECT_EQ(jd, 123.0);  // untouched
  EXPECT_EQ(vqCalendarToJulian(0, 1582, 10, 10, 0, 0, 0, jd), 1);  // BC is not affected
  EXPECT_EQ(vqCalendarToJulian(1, 0, 1, 1, 0, 0, 0, jd), kVqFailure);
  EXPECT_EQ(vqCalendarToJulian(0, 0, 1, 1, 0, 0, 0, jd), kVqFailure);
}

TEST(VoqaCalendar, TimeOfDayRoundsToTheSecondAndCarriesIntoTheDate) {
  // Half a second before midnight at the end of January is 1 February 00:00:00.
  double jd = 0;
  ASSERT_EQ(vqCalendarToJulian(1, 2021, 1, 31, 23, 59, 59, jd), 1);
  EXPECT_EQ(to_date(jd + 0.6 / 86400.0), (Date{1, 2021, 2, 1, 0, 0, 0}));
  ASSERT_EQ(vqCalendarToJulian(1, 1999, 12, 31, 23, 59, 59, jd), 1);
  EXPECT_EQ(to_date(jd + 0.7 / 86400.0), (Date{1, 2000, 1, 1, 0, 0, 0}));
  // A value a hair below a whole hour still reads as that hour.
  ASSERT_EQ(vqCalendarToJulian(1, 2010, 6, 15, 7, 0, 0, jd), 1);
  EXPECT_EQ(to_date(jd - 1e-9), (Date{1, 2010, 6, 15, 7, 0, 0}));
}

TEST(VoqaCalendar, EveryDayOfFourCenturiesRoundTrips) {
  // Across both calendars and every century boundary, at midnight and in the early morning.
  static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int failures = 0;
  for (int year = 1500; year <= 1920 && failures < 5; ++year) {
    const bool gregorian_leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    for (int month = 1; month <= 12; ++month) {
      int n = mdays[month - 1];
      if (month == 2 && (year <= 1582 ? year % 4 == 0 : gregorian_leap)) n = 29;
      for (int day = 1; day <= n; ++day) {
        if (year == 1582 && month == 10 && day >= 5 && day <= 14) continue;
        for (int hour : {0, 5}) {
          double jd = 0;
          const Date d{1, year, month, day, hour, 17, 42};
          vqCalendarToJulian(d.era, d.year, d.month, d.day, d.hour, d.minute, d.second, jd);
          if (!(to_date(jd) == d)) {
            ADD_FAILURE() << d << " -> " << jd << " -> " << to_date(jd);
            ++failures;
          }
        }
      }
    }
  }
}

// A day that is no number or lies beyond any date the calendar holds gave a date (NaN and huge
// values converted to int); it is refused with -1 and the outputs are left alone.
TEST(VoqaCalendar, JulianDaysOutsideTheCalendarAreRefused) {
  for (double jd : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity(), 1e300, -1e300, 1.0e10, -1.0}) {
    int era = 7, y = 7, mo = 7, d = 7, h = 7, mi = 7, s = 7;
    EXPECT_EQ(vqJulianToCalendar(era, y, mo, d, h, mi, s, jd), kVqFailure) << jd;
    EXPECT_EQ(y, 7) << jd;
  }
  // The ends of the range still give dates.
  int era = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  EXPECT_EQ(vqJulianToCalendar(era, y, mo, d, h, mi, s, -0.5), 1);
  EXPECT_EQ(y, 4713);
  EXPECT_EQ(era, 0);
  EXPECT_EQ(vqJulianToCalendar(era, y, mo, d, h, mi, s, 1.0e9), 1);
  EXPECT_GT(y, 2000000);
}
