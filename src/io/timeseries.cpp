/*
 * Reads, writes and checks time series held as one time column followed by value columns. READ_TSD
 * takes the header, settles the row count, gathers the rows and copies them to the caller's
 * arrays. For output during a run, OPEN_TSD starts the file with its header and APPEND_TSD then
 * adds one row per call, reopening the file each time, so OPEN_TSD has to come first. WRITE_TSD
 * does both jobs, chosen by its step flag. SERIES_CHECK works on arrays alone and uses the file
 * name and path only in its messages.
 */
#include "io/timeseries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <array>
#include <fstream>
#include <vector>

#include "io/ascii_textfile.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

// An integer field of the date text taken by position (1-based columns); blanks around the
// digits are allowed, an empty or non-numeric field is not.
bool date_field(const std::string& s, size_t col, size_t len, int& out) {
  // substr throws when it starts beyond the end of the text, so a date that is too short is turned
  // away first.
  if (col - 1 >= s.size()) return false;
  const std::string f = trim(s.substr(col - 1, len));
  long v = 0;
  if (f.empty() || !parse_int(f, v)) return false;
  out = static_cast<int>(v);
  return true;
}

// MM/DD/YYYY HH:MM:SS, or the same with two blanks between date and time.
bool parse_reference_date(const std::string& date, float& refday, std::array<int, 6>* start) {
  // Fields are found by column alone. In "01/02/2020  03:04:05" the first pass takes ":0" from
  // columns 15-16 as the minutes and fails; the second, one column further right, finds 03, 04 and
  // 05.
  for (size_t shift : {0u, 1u}) {
    int mo = 0, d = 0, y = 0, h = 0, mi = 0, s = 0;
    if (date_field(date, 1, 2, mo) && date_field(date, 4, 2, d) && date_field(date, 7, 4, y) &&
        date_field(date, 12 + shift, 2, h) && date_field(date, 15 + shift, 2, mi) &&
        date_field(date, 18 + shift, 2, s)) {
      refday = CALENDAR2JULIAN(y, mo, d, h, mi, s);
      // The optional `start` gets the six fields as read, so a caller need not work them back from
      // the floating-point day.
      if (start) *start = {y, mo, d, h, mi, s};
      return true;
    }
  }
  return false;
}

std::string at_line(long line) { return " " + std::string("  at line") + fmt::list_int(line); }

}  // namespace

void READ_TSD(const std::string& file, std::string& name, std::string& text2, int& ncol, int& n,
              float& refday, Array1<float>& times, Array2<float>& values, std::array<int, 6>* start) {
  if (!file_exists(file)) DIAG_PRINT_ERROR(" Could not find file: " + rtrim(file));
  TextInFile f;
  if (!f.open(file)) DIAG_PRINT_ERROR(" Could not find file: " + rtrim(file));

  // An optional first line TIME_SERIES; otherwise line 1 is already the header.
  {
    TextListReader r(f);
    r.text(name);
    if (!r.good()) DIAG_PRINT_ERROR("Problem reading file: ", file);
    // The line just read was already the header, so it is put back for the next reader to take
    // whole.
    if (name.substr(0, 11) != "TIME_SERIES") f.backspace();
  }

  int ncolfile = 0;
  std::string date;
  {
    TextListReader r(f);
    r.text(name);
    r.text(text2);
    r.integer(ncolfile);
    r.integer(n);
    r.text(date);
    if (!r.good()) DIAG_PRINT_ERROR("Problem reading header in TSD file: ", file);
  }
  // Remembered so that the row count below can return to the first data row, whether or not a
  // TIME_SERIES line was present.
  const long header_end = f.line_number();

  // No row count given: every line after the header is a row, a blank one too.
  if (n < 1) {
    std::string line;
    long rows = 0;
    while (f.read_line(line)) ++rows;
    // The caller gets the counted rows back in `n`. Counting has used up the file, so it is
    // rewound and the header lines are read again to stand before row 1.
    n = static_cast<int>(rows);
    f.rewind();
    for (long i = 0; i < header_end; ++i) f.read_line(line);
  }

  if (ncolfile < 2)
    DIAG_PRINT_ERROR("Invalid Number of Columns in TSD File: ", file,
                     "  Must be equal or greater than 2");
  // The file's count includes the time column and the caller's does not: 3 columns in the file
  // give ncol = 2.
  ncol = ncolfile - 1;

  if (!parse_reference_date(date, refday, start))
    DIAG_PRINT_ERROR("Invalid reference date in TSD file: ", file,
                     "  Expected MM/DD/YYYY HH:MM:SS, found: " + date);

  // Rows and columns are gathered as they are read: counts the file does not hold end at the
  // file's end with a read error, never in an allocation of their size.
  std::vector<float> t, v;
  for (long i = 1; i <= n; ++i) {
    // Noted before the read because a row may run over several lines; an error then names the line
    // where the row begins.
    const long first_line = f.line_number() + 1;
    TextListReader r(f);
    float ti = 0.0f;
    r.real(ti);
    t.push_back(ti);
    // Stops at the first bad number, and the test after the loop ends the run. Past that test `v`
    // holds exactly ncol values for every row, which the copy below depends on.
    for (long j = 1; j <= ncol && r.good(); ++j) {
      float vij = 0.0f;
      r.real(vij);
      v.push_back(vij);
    }
    if (!r.good())
      DIAG_PRINT_ERROR("Problem reading data in TSD file: ", file, at_line(first_line));
  }
  times.resize(n);
  values.resize(n, ncol);
  // `v` is stored row by row: with ncol = 2, row 2 column 1 comes from index (2 - 1) * 2 + 0 = 2.
  for (long i = 1; i <= n; ++i) {
    times(i) = t[static_cast<size_t>(i - 1)];
    for (long j = 1; j <= ncol; ++j)
      values(i, j) = v[static_cast<size_t>((i - 1) * ncol + (j - 1))];
  }
}

void OPEN_TSD(const std::string& file, const std::string& name, const std::string& text2, int ncol,
              int n, float refday) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  JULIAN2CALENDAR(refday, y, mo, d, h, mi, s);
  std::ofstream out;
  open_or_stop(out, file, std::ios::trunc);
  // The names and the date are quoted so that blanks inside them do not split them in free-format
  // reading. The column count is written as ncol + 1 to include the time, which READ_TSD takes off
  // again.
  out << "TIME_SERIES\n"
      << '"' << name << "\"  \"" << text2 << "\"  " << fmt::I(ncol + 1, 6) << "  " << fmt::I(n, 6)
      << "  \"" << fmt::I(mo, 2, 2) << '/' << fmt::I(d, 2, 2) << '/' << fmt::I(y, 4, 4) << ' '
      << fmt::I(h, 2, 2) << ':' << fmt::I(mi, 2, 2) << ':' << fmt::I(s, 2, 2) << "\"\n";
  close_or_stop(out, file);
}

void APPEND_TSD(const std::string& file, int n, float time, const Array1<float>& values) {
  // Opening for append would create a missing file, and the rows would then stand without a
  // header; hence the test.
  if (!file_exists(file)) DIAG_PRINT_ERROR("Could not find output file: ", file);
  if (values.size() < n) DIAG_PRINT_ERROR("Too few values for TSD row: ", file);
  constexpr int kPerLine = 10000;
  std::string row = fmt::F(time, 13, 3) + " ";
  for (long j = 1; j <= n; ++j) {
    row += fmt::F(values(j), 11, 4);
    // Long rows are broken after every 10000 values, but not after the last one, where the row's
    // own line end follows: 20000 values give two lines and no blank one.
    if (j % kPerLine == 0 && j < n) row += '\n';
  }
  row += '\n';
  std::ofstream out;
  open_or_stop(out, file, std::ios::app);
  out << row;
  close_or_stop(out, file);
}

void WRITE_TSD(const std::string& file, const std::string& name, int stepflag,
               const std::string& text2, int ncol, int n, float refday, const Array1<float>& times,
               const Array2<float>& values) {
  // The file must exist for every step flag, even when it is about to be emptied and given a new
  // header.
  if (!file_exists(file))
    DIAG_PRINT_ERROR("Could not open file: ", file, "  File does not exist");
  std::ofstream out;
  // A flag above 1 appends rows only, 1 writes the header and the rows, and 0 or less writes the
  // header alone.
  if (stepflag > 1) {
    open_or_stop(out, file, std::ios::app);
  } else {
    open_or_stop(out, file, std::ios::trunc);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    JULIAN2CALENDAR(refday, y, mo, d, h, mi, s);
    out << ' ' << name << ' ' << text2 << fmt::list_int(ncol) << fmt::list_int(n) << ' '
        << fmt::I(mo, 2) << '/' << fmt::I(d, 2) << '/' << fmt::I(y, 4) << ' ' << fmt::I(h, 2)
        << ':' << fmt::I(mi, 2) << ':' << fmt::I(s, 2) << '\n';
  }
  if (stepflag >= 1) {
    // At least one row is asked for even when n is 0, but never more than `times` holds.
    const long rows = std::min<long>(std::max(n, 1), times.size());
    const long cols = std::min<long>(ncol, values.extent(2));
    for (long i = 1; i <= rows; ++i) {
      out << ' ' << fmt::list_real(times(i));
      // A row beyond the extent of `values` still gets its time, with no values after it.
      for (long j = 1; j <= cols && i <= values.extent(1); ++j) out << fmt::list_real(values(i, j));
      out << '\n';
    }
  }
  close_or_stop(out, file);
}

void SERIES_CHECK(const std::string& file, const std::string& path, int n, const Array1<float>& times,
                  const Array1<float>& values, double lo, double hi, const std::string& what, int firstline) {
  auto num = [](double v) { return exact_text(v); };
  std::vector<std::string> where = {"  File: " + rtrim(file)};
  if (!rtrim(path).empty()) where.push_back("  Path: " + rtrim(path));
  auto stop = [&](const std::string& head, int k, const std::string& detail) {
    std::vector<std::string> lines = {head};
    lines.insert(lines.end(), where.begin(), where.end());
    std::string at = "  Point " + std::to_string(k);
    if (firstline > 0) at += ", line " + std::to_string(firstline + k - 1);
    lines.push_back(at + ": " + detail);
    diag_error_lines(lines);
  };
  if (n < 1) {
    std::vector<std::string> lines = {"Forcing series has no points"};
    lines.insert(lines.end(), where.begin(), where.end());
    lines.push_back("  A series needs at least one point");
    diag_error_lines(lines);
  }
  for (int k = 1; k <= n; ++k) {
    const double t = times(k), v = values(k);
    // Infinite and NaN times are stopped here, before the order of the times is looked at.
    if (!std::isfinite(t) || std::fabs(t) > 1.0e9)
      stop("Forcing series time out of range", k, "time " + num(t));
    // Equal times are refused as well as falling ones, so each step between neighbouring points is
    // greater than zero.
    if (k > 1 && !(times(k) > times(k - 1)))
      stop("Forcing series times must increase", k, "time " + num(t) + " after " + num(times(k - 1)));
    // The limits themselves are allowed. NaN needs the isfinite test, since it compares false with
    // both `lo` and `hi`.
    if (!std::isfinite(v) || v < lo || v > hi)
      stop("Forcing series value out of range: " + what, k,
           "value " + num(v) + "; the values must be from " + num(lo) + " to " + num(hi));
  }
}

}  // namespace tqr
