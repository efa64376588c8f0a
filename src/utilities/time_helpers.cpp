/*
 * Reads the system clocks, converts between calendar dates and day numbers, and writes dates and
 * durations as text. JULDAY carries the calendar work: TIME_JUL and CALENDAR2JULIAN add the time
 * of day to its result, while GREGDATE reverses it and serves JULIAN2CALENDAR. The duration
 * functions split seconds from the largest unit down. The one state kept between calls is the
 * fraction setting of TIME_SEC2STR, which has no lock and is shared by all threads.
 */
#include "utilities/time_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Fraction setting of TIME_SEC2STR: on at program start, changed by every call that gives one.
bool g_sec2str_fraction = true;

// A whole number written in as many columns as its digits need (any finite magnitude).
std::string whole(double v) {
  if (v == 0.0) v = 0.0;  // a truncated -0.0 reads as 0, as an integer would
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// Integer read from columns first..last (1-based) of a text; blank columns count as nothing.
int field(const std::string& text, size_t first, size_t last) {
  int v = 0;
  for (size_t c = first; c <= last && c <= text.size(); ++c) {
    char ch = text[c - 1];
    // Other characters are passed over and do not end the number, so "1 2" reads as 12.
    if (ch >= '0' && ch <= '9') v = v * 10 + (ch - '0');
  }
  return v;
}

}  // namespace

LocalDateTime DATE_AND_TIME() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  LocalDateTime now;
  // The platform gives the offset in seconds, positive east of Greenwich.
  const long offset_min = tm.tm_gmtoff / 60;
  now.values = {tm.tm_year + 1900,
                tm.tm_mon + 1,
                tm.tm_mday,
                static_cast<int>(offset_min),
                tm.tm_hour,
                tm.tm_min,
                tm.tm_sec,
                static_cast<int>(ts.tv_nsec / 1000000)};
  char zone[16] = {0};
  // A complete "%z" text is a sign and four digits, hence the test for five characters.
  if (std::strftime(zone, sizeof zone, "%z", &tm) == 5) {
    now.zone = zone;
  } else {
    // No zone text from the platform: build sign, hours, minutes from the offset.
    long a = std::labs(offset_min);
    // The sign is written apart from the magnitude, so -330 minutes becomes "-", "05" and "30".
    now.zone = std::string(offset_min < 0 ? "-" : "+") + fmt::I(a / 60, 2, 2) +
               fmt::I(a % 60, 2, 2);
  }
  return now;
}

// Time is summed over all threads of the process, so with several busy threads it can run faster
// than the wall clock.
double TIME_CPU() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1.0e-9;
}

double TIME_CLOCK() {
  // Millisecond ticks held in a 32-bit count, as the classic system clock query returns them.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const int64_t ms = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  // The remainder keeps the count from 0 to 2147483646, so it restarts after about 24.9 days. A
  // difference taken across the restart is negative.
  const int32_t count = static_cast<int32_t>(ms % INT32_MAX);
  const int32_t rate = 1000;
  return static_cast<double>(count) / static_cast<double>(rate);
}

double TIME_JUL() { return TIME_JUL(DATE_AND_TIME().values); }

bool run_time_left(double now, float duration) {
  const double d = static_cast<double>(duration);
  // For a duration of 86400 s the margin is about 0.02 s, so a model time of 86399.99 already
  // counts as the end. Without it, rounding in the summed time could add one more step.
  return now < d - 2.0 * static_cast<double>(std::numeric_limits<float>::epsilon()) * std::fabs(d);
}

double TIME_JUL(const DateTimeValues& v) {
  const double d = JULDAY(v[0], v[1], v[2]);
  // The product is formed in double because day 45000 times 86400 is 3888000000, beyond a 32-bit
  // int.
  return ((d * 86400.0 + v[4] * 3600.0) + v[5] * 60.0 + v[6]) + v[7] * 0.001;
}

int JULDAY(int year, int month, int day) {
  // Fliegel and Van Flandern; every division truncates towards zero.
  const int64_t y = year, m = month, d = day;
  // This is -1 for January and February and 0 for the other months. Those two then count as the
  // end of the year before, which puts the leap day last and keeps the month lengths regular.
  const int64_t a = (m - 14) / 12;
  const int64_t jdn = (1461 * (y + 4800 + a)) / 4 + (367 * (m - 2 - 12 * a)) / 12 -
                      (3 * ((y + 4900 + a) / 100)) / 4 + d - 32075;
  // Shifts the Julian day number to the scale used here: 2000-01-01 is 2451545, which gives 36526.
  return static_cast<int>(jdn - 2415019);
}

void GREGDATE(int daynum, int& year, int& month, int& day) {
  // Undoes the shift made at the end of JULDAY; the two constants must stay equal or dates will
  // not convert back.
  int64_t l = static_cast<int64_t>(daynum) + 2415019 + 68569;
  const int64_t n = (4 * l) / 146097;
  l = l - (146097 * n + 3) / 4;
  const int64_t i = (4000 * (l + 1)) / 1461001;
  l = l - (1461 * i) / 4 + 31;
  const int64_t j = (80 * l) / 2447;
  day = static_cast<int>(l - (2447 * j) / 80);
  // Here j counts months with March as 1, so l is 1 only for January and February, which move to
  // the next calendar year: j = 11 gives month 11 + 2 - 12 = 1.
  l = j / 11;
  month = static_cast<int>(j + 2 - 12 * l);
  year = static_cast<int>(100 * (n - 49) + i + l);
}

// The sum stays in single precision, so small times can vanish: near day 36526 neighbouring floats
// lie 1/256 day apart, and two minutes past midnight rounds back to midnight.
float CALENDAR2JULIAN(int year, int month, int day, int hour, int minute, int second) {
  const float d = static_cast<float>(JULDAY(year, month, day));
  return ((d + static_cast<float>(hour) / 24.0f) + static_cast<float>(minute) / 1440.0f) +
         static_cast<float>(second) / 86400.0f;
}

void JULIAN2CALENDAR(float daynum, int& year, int& month, int& day, int& hour, int& minute,
                     int& second) {
  // Rounding down, not towards zero, keeps the time of day positive before day 0: -0.25 is day -1
  // at 18 hours.
  const int d = static_cast<int>(std::floor(daynum));
  GREGDATE(d, year, month, day);
  const float h = (daynum - static_cast<float>(d)) * 24.0f;
  hour = static_cast<int>(h);
  const float m = (h - std::floor(h)) * 60.0f;
  minute = static_cast<int>(m);
  const float s = (m - std::floor(m)) * 60.0f;
  second = static_cast<int>(s);
}

void JULIANDAY2CALENDARMONTHDAY(int year, int yearday, int& month, int& day) {
  if (yearday == 0) {
    std::string text = " Year: " + fmt::list_int(year) + " , Julian day: " + fmt::list_int(yearday);
    DIAG_PRINT_ERROR("Invalid Julian Day: ", fixed(text, 100));
  }
  const int leap = (year % 4 == 0) ? 1 : 0;
  const int d = yearday;
  if (d <= 31) {
    month = 1;
    day = d;
    return;
  }
  // February is handled apart from the table because only its end moves with the leap day, not its
  // start. Day 60 is 29 February in a leap year; in a common year it passes on to the table and
  // becomes 1 March.
  if (d <= 59 + leap) {
    month = 2;
    day = d - 31;
    return;
  }
  // Ends of March to November in a common year; the end of the month before each.
  static const int ends[9] = {90, 120, 151, 181, 212, 243, 273, 304, 334};
  static const int before[9] = {59, 90, 120, 151, 181, 212, 243, 273, 304};
  for (int k = 0; k < 9; ++k) {
    if (d <= ends[k] + leap) {
      month = k + 3;
      day = d - leap - before[k];
      return;
    }
  }
  month = 12;
  day = d - leap - 334;
}

float RAMP_FUNC(float t, float ramp) {
  const float pi = 3.1415927f;
  // Holding t at ramp stops the cosine at half a turn, where the result is 1; without that it
  // would fall again. Half way through the ramp gives 0.5. The ramp is a divisor and must be
  // greater than 0.
  return 0.5f - 0.5f * std::cos(pi * std::min(t, ramp) / ramp);
}

int INDEX2CALENDAR(int index, int& year, int& month, int& day, int& hour, int& minute,
                   int& second) {
  minute = 0;
  second = 0;
  // The index's digits left-aligned in a ten-column text; the fields are fixed columns of it.
  const std::string t = fixed(std::to_string(index), 10);
  // Negative indexes also end here. The caller's hour is not written, so it must hold a value
  // beforehand if it is used after a -1.
  if (index < 9999) {
    year = index;
    month = 0;
    day = 0;
    return -1;
  }
  // The size of the index tells how many digits it has and so which layout applies: 31506 is month
  // 3, day 15, hour 6. The parts are not checked against the calendar.
  if (index < 99999) {  // MDDHH
    year = 2000;
    month = field(t, 1, 1);
    day = field(t, 2, 3);
    hour = field(t, 4, 5);
  } else if (index < 999999) {  // MMDDHH
    year = 2000;
    month = field(t, 1, 2);
    day = field(t, 3, 4);
    hour = field(t, 5, 6);
  } else if (index < 9999999) {  // YMMDDHH
    year = field(t, 1, 1) + 2000;
    month = field(t, 2, 3);
    day = field(t, 4, 5);
    hour = field(t, 6, 7);
  } else if (index < 99999999) {  // YYMMDDHH
    const int yy = field(t, 1, 2);
    year = yy > 30 ? 1900 + yy : 2000 + yy;
    month = field(t, 3, 4);
    day = field(t, 5, 6);
    hour = field(t, 7, 8);
  } else {  // YYYYMMDDHH
    // The largest 32-bit index limits this form to years up to 2147.
    year = field(t, 1, 4);
    month = field(t, 5, 6);
    day = field(t, 7, 8);
    hour = field(t, 9, 10);
  }
  return 0;
}

// Hour and minute appear only when a second is given, and a millisecond without a second is
// ignored.
std::string TIME_CAL2STR(int year, int month, int day, int hour, int minute,
                         std::optional<int> second, std::optional<int> millisecond,
                         size_t width) {
  std::string text = "  " + fmt::I(year, 4) + "-" + fmt::I(month, 2, 2) + "-" + fmt::I(day, 2, 2);
  if (second) {
    text += " " + fmt::I(hour, 2, 2) + ":" + fmt::I(minute, 2, 2) + ":" + fmt::I(*second, 2, 2);
    if (millisecond) text += "." + fmt::I(*millisecond, 3, 3);
  }
  if (text.size() > width) {
    DIAG_PRINT_WARNING("Could not convert calendar to string in time_cal2str()");
    return std::string();
  }
  return text;
}

// Each unit is found after removing the larger ones: 90061.5 s gives 1 day, 1 hour, 1 minute, 1
// second and 500 milliseconds. Truncation towards zero gives the parts of a negative duration a
// common sign, so -90 s is -1 minute and -30 seconds.
void TIME_S2DHS(double seconds, int& days, int& hours, int& minutes, int& secs,
                int& millisecs) {
  const double t = seconds;
  const double dd = std::trunc(t / 86400.0);
  const double hh = std::trunc(t / 3600.0 - 24.0 * dd);
  const double mm = std::trunc(t / 60.0 - 60.0 * hh - 1440.0 * dd);
  const double r = t - 86400.0 * dd - 3600.0 * hh - 60.0 * mm;
  const double s = std::trunc(r);
  days = static_cast<int>(dd);
  hours = static_cast<int>(hh);
  minutes = static_cast<int>(mm);
  secs = static_cast<int>(s);
  millisecs = static_cast<int>(std::round(1000.0 * (r - s)));
}

std::string TIME_SEC2STR(double seconds, std::optional<bool> fraction, size_t width) {
  // The setting is stored before anything is formatted, so it lasts even when the text turns out
  // too wide.
  if (fraction) g_sec2str_fraction = *fraction;
  const bool frac = g_sec2str_fraction;
  const double t = seconds;

  std::string text;
  if (!std::isfinite(t)) {
    // No clock reading (for example a speed of zero): show the value itself.
    text = fmt::F(t, 7, 3) + " s";
  } else {
    const double days = std::trunc(t / 86400.0);
    const double hours = std::trunc(t / 3600.0 - 24.0 * days);
    const double minutes = std::trunc(t / 60.0 - 60.0 * hours - 1440.0 * days);
    const double r = t - 86400.0 * days - 3600.0 * hours - 60.0 * minutes;
    const double s = std::trunc(r);
    const double ms = std::round(1000.0 * (r - s));  // halves away from zero
    // Milliseconds that round up to 1000 carry into the seconds here: 1.9996 gives s = 1 and ms =
    // 1000, hence 2.
    double sec = ms * 0.001 + s;
    // Less than a hundredth of a second counts as none, so 0.004 alone reads "0.0 sec".
    if (sec > 0.0 && sec < 0.01) sec = 0.0;

    std::string lead;
    if (days >= 365.0) {
      // Years here are plain blocks of 365 days without leap days: 400 days reads as 1 years, 35
      // days.
      const double years = std::trunc(days / 365.0);
      lead = whole(years) + " years, " + whole(days - 365.0 * years) + " days, " + whole(hours) +
             " hrs, " + whole(minutes) + " min";
    } else if (days >= 1.0) {
      lead = whole(days) + " days, " + whole(hours) + " hrs, " + whole(minutes) + " min";
    } else if (hours >= 1.0) {
      lead = whole(hours) + " hrs, " + whole(minutes) + " min";
    } else if (minutes >= 1.0) {
      lead = whole(minutes) + " min";
    }
    std::string tail;
    // Zero seconds are left out, so 3720 s reads "1 hrs, 2 min". With the fraction off, seconds
    // are cut to a whole number, not rounded.
    if (sec != 0.0) tail = (frac ? fmt::F(sec, 7, 3) : whole(std::trunc(sec))) + " s";

    if (lead.empty())
      text = tail.empty() ? "0.0 sec" : tail;
    else
      text = tail.empty() ? lead : lead + ", " + tail;
  }
  if (text.size() > width) {
    DIAG_PRINT_WARNING("Could not convert time to string in time_sec2str()");
    return std::string();
  }
  return text;
}

}  // namespace tqr
