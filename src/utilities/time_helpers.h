// Time and calendar helpers: processor and wall-clock time, the day-number calendar scale,
// the start-up ramp, compact date indexes, and the text forms of dates and durations.
//
// Day numbers count days from 1899-12-30 (day 0) in the proleptic Gregorian calendar:
// 1900-01-01 is day 2, 1970-01-01 day 25569, 2000-01-01 day 36526. A time of day is a fraction
// added to the day number (single precision, about 5.6 minutes resolution in this era).
#pragma once

#include <array>
#include <limits>
#include <optional>
#include <string>

namespace tqr {

// Local date and time as eight values: year, month, day, difference from universal time in
// minutes, hour, minute, second, millisecond.
using DateTimeValues = std::array<int, 8>;

struct LocalDateTime {
  DateTimeValues values{};
  std::string zone;  // difference from universal time as sign, hours, minutes: "-0500"
};

// The present local date and time, with the five-character time-zone text.
LocalDateTime DATE_AND_TIME();

// Processor time used by the process so far, seconds.
double TIME_CPU();
// The system clock's tick count over its tick rate, seconds (32-bit count, so it wraps).
double TIME_CLOCK();
// Seconds on the day-number scale of the given local time, or of the present local time. The
// difference from universal time is not applied; differences give elapsed wall-clock seconds.
double TIME_JUL();
double TIME_JUL(const DateTimeValues& values);

// True while a run of `duration` seconds (the duration card's hours times 3600 in single
// precision) has time left at model time `now` (s, double precision). A time within the rounding
// of the duration (two units in its last place) is its end: a duration of N steps runs N steps.
bool run_time_left(double now, float duration);

// Day number of a calendar date. Accepts any integers; months and days are not range-checked.
int JULDAY(int year, int month, int day);
// Calendar date of a day number.
void GREGDATE(int daynum, int& year, int& month, int& day);
// Day number with the time of day as its fraction (single precision).
float CALENDAR2JULIAN(int year, int month, int day, int hour, int minute, int second);
// Calendar date and time of a day number; the time parts are truncated, not rounded.
void JULIAN2CALENDAR(float daynum, int& year, int& month, int& day, int& hour, int& minute,
                     int& second);
// Month and day of the month of a day of the year. Every year divisible by 4 counts as a leap
// year (1900 included). Day 0 ends the run with an error; larger days are not checked.
void JULIANDAY2CALENDARMONTHDAY(int year, int yearday, int& month, int& day);

// Start-up ramp: rises smoothly from 0 at t = 0 to 1 at t = ramp and stays 1 afterwards.
float RAMP_FUNC(float t, float ramp);

// Decodes a date index MDDHH, MMDDHH, YMMDDHH, YYMMDDHH or YYYYMMDDHH (years of one digit are
// 200x, two-digit years 31..99 are 19xx and 00..30 are 20xx; the five- and six-digit forms are
// in 2000). Minute and second become 0. Returns 0, or -1 for an index below 9999: then year is
// the index, month and day are 0 and hour is left as it was.
int INDEX2CALENDAR(int index, int& year, int& month, int& day, int& hour, int& minute,
                   int& second);

// Width of a result text that can hold any form.
inline constexpr size_t kTextUnbounded = std::numeric_limits<size_t>::max();

// Date text "  YYYY-MM-DD hh:mm:ss.mmm" (with second and millisecond), "  YYYY-MM-DD hh:mm:ss"
// (second only) or "  YYYY-MM-DD". `width` is the length of the receiving text: a form that does
// not fit gives a warning and an empty (blank) text.
std::string TIME_CAL2STR(int year, int month, int day, int hour, int minute,
                         std::optional<int> second = std::nullopt,
                         std::optional<int> millisecond = std::nullopt,
                         size_t width = kTextUnbounded);

// Duration text such as "1 hrs, 2 min,   5.500 s". The fraction setting (fractional seconds on
// or off) is remembered for later calls that do not give one; it is on at program start.
// `width` as for TIME_CAL2STR.
std::string TIME_SEC2STR(double seconds, std::optional<bool> fraction = std::nullopt,
                         size_t width = kTextUnbounded);

// Splits a duration into days, hours, minutes, whole seconds and rounded milliseconds.
void TIME_S2DHS(double seconds, int& days, int& hours, int& minutes, int& secs,
                int& millisecs);

}  // namespace tqr
