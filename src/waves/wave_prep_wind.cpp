// Wind field of a forcing record: the wind file found at start-up, read record by record (used
// cyclically), placed on the record's local grid, and the record's wind speed and direction.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Keeps the wind file open in g_wm, so its read position carries over from one wave record to the
// next. wave_find_wind_file sets iwindf, and wave_record_wind does nothing while that flag is 0;
// wave_drop_wind_file clears it again for some run settings. For a record, read_wind_record places
// the value pairs on the turned grid, then wave_record_wind corrects their signs and derives speed
// and direction. A second pass reads nothing and reuses the components left by the first.
bool open_wind(const std::string& name, const std::vector<std::string>& console,
               const std::vector<std::string>& diag) {
  WAVEMODEL_DEF& w = g_wm;
  for (const auto& l : console) console_line(l);
  if (g_run.couplingmode == 3)
    for (const auto& l : diag) diag_file().write_line(l);
  if (!w.windin.open(name)) return false;
  TextListReader r(w.windin);
  int a = 0, b = 0;
  if (r.integer(a) && r.integer(b)) return true;
  w.windin.close();
  return false;
}

// Header line of a wind record: its index from the first 150 characters.
bool wind_header(double& index) {
  std::string line;
  if (!g_wm.windin.read_line(line)) return false;
  ListReader r{std::string_view(line).substr(0, std::min<size_t>(line.size(), 150))};
  return r.real(index);
}

void read_wind_record(bool blank_after) {
  WAVEMODEL_DEF& w = g_wm;
  TextInFile& f = w.windin;
  // A line without a number fails just like the end of the file: either one rewinds once, and a
  // second failure stops the run.
  if (!wind_header(w.windindex)) {
    // Used cyclically: back to the first record.
    f.rewind();
    // The first line holds the two integers checked by open_wind, so it must be passed over before
    // a record header can be read.
    std::string first;
    f.read_line(first);
    if (!wind_header(w.windindex))
      DIAG_PRINT_ERROR("Wind file holds no record: " + f.name(),
                       "  Line " + fmt::I0(f.line_number()));
  }
  console_line("Wind Index =" + fmt::list_double(w.windindex));
  if (blank_after) console_line(" ");
  // For imod 1 and 3 the grid is turned by a quarter: a file row runs along j, and x and y change
  // places. With wmni = 3 and wmnj = 5 that gives 3 rows of 5 pairs.
  const bool swapped = w.imod == 1 || w.imod == 3;
  const int rows = swapped ? w.wmni : w.wmnj, pairs = swapped ? w.wmnj : w.wmni;
  static std::vector<float> b;
  if (b.size() < static_cast<size_t>(2 * pairs)) b.resize(static_cast<size_t>(2 * pairs));
  for (int r = 1; r <= rows; ++r) {
    wave_read_grid_row(f, 2 * pairs, b.data(), "wind", r, rows);
    for (int p = 1; p <= pairs; ++p) {
      const float x = b[static_cast<size_t>(2 * p - 2)], y = b[static_cast<size_t>(2 * p - 1)];
      switch (w.imod) {
        case 1: w.wmwndy(w.wmni + 1 - r, w.wmnj + 1 - p) = x; w.wmwndx(w.wmni + 1 - r, w.wmnj + 1 - p) = y; break;
        case 2: w.wmwndx(w.wmni + 1 - p, r) = x; w.wmwndy(w.wmni + 1 - p, r) = y; break;
        case 3: w.wmwndy(r, p) = x; w.wmwndx(r, p) = y; break;
        default: w.wmwndx(p, w.wmnj + 1 - r) = x; w.wmwndy(p, w.wmnj + 1 - r) = y; break;
      }
    }
  }
}

}  // namespace

void wave_find_wind_file() {
  WAVEMODEL_DEF& w = g_wm;
  w.iwindf = 0;
  // A wind.dat that does not start with two integers is closed again, and the configured name is
  // tried next.
  if (file_exists("wind.dat") &&
      open_wind("wind.dat", {" *** wind FILE FOUND ***", "      Read wind.dat", " "},
                {" *** wind FILE FOUND ***", "     Read wind file", " "})) {
    w.iwindf = 1;
    return;
  }
  if (file_exists(w.files.wind) &&
      open_wind(w.files.wind, {" *** wind FILE FOUND ***", "     Read wind file", " "},
                {" *** wind FILE FOUND ***", "     Read wind file", " "}))
    w.iwindf = 1;
}

void wave_drop_wind_file() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.iprp == 1 || w.iprp == -2 || w.iwnd == 1) {
    w.iwindf = 0;
    w.windin.close();
  }
}

void wave_record_wind() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.iwindf <= 0) return;
  const int ni = w.wmni, nj = w.wmnj;
  if (w.ipass != 2) {
    // Each record overwrites the one before, so iwindcyc = 2 reads three records and keeps the
    // third.
    for (int k = 1; k <= w.iwindcyc; ++k) read_wind_record(false);
    read_wind_record(true);
    if (w.imod == 1) {
      for (float& x : w.wmwndy) x = -x;
    } else if (w.imod == 3) {
      for (float& x : w.wmwndx) x = -x;
    } else if (w.imod == 2) {
      for (float& x : w.wmwndx) x = -x;
      for (float& x : w.wmwndy) x = -x;
    }
  } else {
    // The second pass turns the first pass's components with its own corner.
    for (float& x : w.wmwndx) x = -x;
    for (float& x : w.wmwndy) x = -x;
  }
  double sum = 0.0;
  float smax = 0.0f;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      const float s = std::sqrt(w.wmwndx(i, j) * w.wmwndx(i, j) + w.wmwndy(i, j) * w.wmwndy(i, j));
      sum += s;
      // The direction is that of the strongest cell, the first one on a tie. In a field without
      // wind wmwdir keeps its earlier value.
      if (s > smax) {
        smax = s;
        w.wmwdir = std::atan2(w.wmwndy(i, j), w.wmwndx(i, j) + 0.0001f) / w.wmrad;
      }
    }
  // This is half the mean speed: a uniform 10 m/s gives 5, so the 0.1 limit below corresponds to a
  // mean of 0.2 m/s.
  w.wmwspd = static_cast<float>(sum / (2.0 * ni * nj));
  if (w.wmhin < 0.005f && w.wmwspd >= 0.1f) {
    for (int j = 1; j <= nj; ++j) w.wmdtot(1, j) = -100.0f;
    w.wmthpk = w.wmthpk2 = w.wmwdir * w.wmrad;
  }
  console_line("Max internal-grid wind (m/sec, deg)=" + fmt::list_real(smax) +
               fmt::list_real(w.wmwdir));
  console_line(" ");
}

}  // namespace tqr
