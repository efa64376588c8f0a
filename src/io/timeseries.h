// Time-series files (TSD): one or more value columns against time, with a reference date.
//
//   TIME_SERIES                                          (optional)
//   "name"  "text"  <columns>  <rows>  "MM/DD/YYYY HH:MM:SS"
//   <time> <value> ...                                   (one row per line)
//
// The column count includes the time column; a row count below 1 makes the reader count the lines
// after the header. Times are handed back as written; the reference date becomes a day number
// (day 0 = 1899-12-30, see CALENDAR2JULIAN).
#pragma once

#include <array>
#include <string>

#include "utilities/array.h"

namespace tqr {

// Reads a TSD file. `ncol` is the number of value columns (the file's column count minus 1), `n`
// the row count; times(n) and values(n, ncol) are allocated here. Every failure ends the run with
// a message naming the file (and the line, for a row that cannot be read). `start`, when given,
// receives the reference date as year, month, day, hour, minute, second (exact, unlike refday).
void READ_TSD(const std::string& file, std::string& name, std::string& text2, int& ncol, int& n,
              float& refday, Array1<float>& times, Array2<float>& values,
              std::array<int, 6>* start = nullptr);

// Creates (or starts afresh) a TSD file with its "TIME_SERIES" line and header; the column count
// written is ncol + 1. The nesting module passes "Boundary WSE" / "Boundary Vel", "Unassigned",
// row count 0 and the run's start day.
void OPEN_TSD(const std::string& file, const std::string& name, const std::string& text2, int ncol,
              int n, float refday);

// Appends one row (time and n values) to an existing TSD file.
void APPEND_TSD(const std::string& file, int n, float time, const Array1<float>& values);

// Checks a forcing series just read from `file` (`path`: its group in a model-data file, or
// empty): at least one point, times finite and increasing, values finite within [lo, hi]
// (`what` names the values, e.g. "discharge"). The first fault stops the run naming the file
// and the point (for a text file, its line when `firstline` > 0: point k on line firstline + k - 1).
void SERIES_CHECK(const std::string& file, const std::string& path, int n, const Array1<float>& times,
                  const Array1<float>& values, double lo, double hi, const std::string& what, int firstline = 0);

// Older writer in free format. stepflag > 1 appends the rows; otherwise the file is started
// afresh with a header, followed by the rows when stepflag is 1. The file must exist.
void WRITE_TSD(const std::string& file, const std::string& name, int stepflag,
               const std::string& text2, int ncol, int n, float refday, const Array1<float>& times,
               const Array2<float>& values);

}  // namespace tqr
