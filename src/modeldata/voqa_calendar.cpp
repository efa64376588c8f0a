// Calendar dates <-> Julian days (days start at noon; day 0 is 1 January 4713 BC, Julian
// calendar). Dates up to 4 October 1582 are Julian-calendar dates, dates from 15 October 1582
// Gregorian.
#include <cmath>

#include "modeldata/voqa.h"

namespace tqr {

VqStatus vqCalendarToJulian(int era, int year, int month, int day, int hour, int minute, int second,
                            double& julian) {
  const bool ad = era != 0;
  if (year == 0) return kVqFailure;
  if (ad && year == 1582 && month == 10 && day >= 5 && day <= 14) return kVqFailure;  // Gregorian gap

  const double y = ad ? year : 1 - year;  // astronomical year: 1 BC is year 0
  double jy, jm;
  if (month > 2) {
    jy = y;
    jm = month + 1;
  } else {
    jy = y - 1;
    jm = month + 13;
  }
  double jul = std::floor(std::floor(30.6001 * jm) + std::floor(365.25 * jy) + day + 1720995.0);
  if ((y * 12 + month) * 31 + day >= 588829.0) {  // 15 October 1582 or later
    const double ja = std::floor(0.01 * jy);
    jul += std::floor(0.25 * ja) + 2 - ja;
  }
  double f = hour / 24.0 - 0.5;
  if (f < 0) {
    f += 1;
    jul -= 1;
  }
  julian = ((second / 60.0 + minute) / 60.0) / 24.0 + f + jul;
  return 1;
}

VqStatus vqJulianToCalendar(int& era, int& year, int& month, int& day, int& hour, int& minute, int& second,
                            double julian) {
  // Day 0 to about 2.7 million years ahead: beyond that the year is no longer a date this
  // calendar (or an int) can hold; the civil day of day 0 starts half a day before it.
  if (!std::isfinite(julian) || julian < -0.5 || julian > 1.0e9) return kVqFailure;
  // Civil days start at midnight: shift by half a day first, so that the Gregorian switch is
  // tested on the civil day (2299160.5, 15 October 1582 00:00, is already Gregorian).
  const double shifted = julian + 0.5;
  double z = std::floor(shifted);
  const double f = shifted - z;

  // Time of day to the nearest second (a half second rounds down); 24:00:00 is the next day.
  const double s = f * 86400.0;
  double secs = std::floor(s);
  if (s - secs > 0.5) secs += 1;
  if (secs >= 86400.0) {
    secs -= 86400.0;
    z += 1;
  }

  double a = z;
  if (z >= 2299161.0) {
    const double alpha = std::floor((z - 1867216.25) / 36524.25);
    a = z + 1 + alpha - std::floor(0.25 * alpha);
  }
  const double b = a + 1524;
  const double c = std::floor((b - 2439870 - 122.1) / 365.25 + 6680);
  const double d = std::floor(365.25 * c);
  const double e = std::floor((b - d) / 30.6001);

  day = static_cast<int>(std::floor(b - d - std::floor(30.6001 * e)));
  month = static_cast<int>(std::floor(e - 1));
  if (month > 12) month -= 12;
  year = static_cast<int>(std::floor(c - 4715));
  if (month > 2) --year;
  if (year <= 0) --year;  // astronomical year 0 is 1 BC
  if (year < 0) {
    year = -year;
    era = 0;
  } else {
    era = 1;
  }

  const int isecs = static_cast<int>(secs);
  hour = isecs / 3600;
  minute = (isecs % 3600) / 60;
  second = isecs % 60;
  return 1;
}

}  // namespace tqr
