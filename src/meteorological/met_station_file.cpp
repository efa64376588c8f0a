// Reader of the yearly text files of a meteorological station.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "meteorological/met.h"
#include "meteorological/met_private.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

struct StationLine {
  double day = 0.0;
  float direction = 0.0f, speed = 0.0f, pressure = 0.0f;
};

// One data line: year, month, day, hour, minute, then eight values (direction, speed, five
// further observations, pressure). False when the line cannot be read so.
bool parse_line(const std::string& text, StationLine& l) {
  ListReader r{std::string_view(text)};
  std::array<int, 6> d{};
  for (int k = 0; k < 5; ++k)
    if (!r.integer(d[k])) return false;
  float v[8];
  for (float& x : v)
    if (!r.real(x)) return false;
  l.day = met_day_number(d);
  l.direction = v[0];
  l.speed = v[1];
  l.pressure = v[7];
  return true;
}

bool missing(float value, float code) { return std::fabs(value - code) <= 0.0001f; }

}  // namespace

void READ_STDMETFILE(const std::string& station, const std::string& folder, double start, double end, int& n,
                     Array1<float>& times, Array1<float>& speeds, Array1<float>& directions,
                     Array1<float>* pressures) {
  constexpr double kHour = 0.041667;  // one hour of tolerance at both ends of the window, days
  int y0 = 0, y1 = 0, mo = 0, da = 0;
  GREGDATE(static_cast<int>(std::floor(start)), y0, mo, da);
  GREGDATE(static_cast<int>(std::floor(end)), y1, mo, da);
  const std::string name = rtrim(station);
  std::vector<float> t, s, d, p;
  for (int year = y0; year <= y1; ++year) {
    const std::string file = rtrim(folder) + name + "h" + fmt::I(year, 4, 4) + ".txt";
    if (!file_exists(file)) DIAG_PRINT_ERROR("Could not find Met Station File: ", file);
    std::ifstream in(native_path(file));
    std::string text;
    for (int k = 0; k < 2 && std::getline(in, text); ++k) {
    }
    StationLine l;
    long line = 2;
    double last = -1.0e300;
    while (std::getline(in, text)) {
      ++line;
      if (trim(text).empty()) continue;
      auto stop = [&](const std::string& what) {
        DIAG_PRINT_ERROR(what + " in met station file: " + file, "  Line " + fmt::I0(line) + ": " + rtrim(text));
      };
      if (!parse_line(text, l)) stop("Unreadable line");
      if (l.day < last) stop("Times must not decrease");
      last = l.day;
      if (missing(l.direction, 999.0f) || missing(l.speed, 99.0f)) continue;
      if (!(l.speed >= 0.0f && l.speed <= kMaxWindSpeed) || !(l.direction >= -360.0f && l.direction <= 360.0f))
        stop("Wind speed or direction out of range (speeds 0 to " + fmt::I0(static_cast<int>(kMaxWindSpeed)) +
             " m/s, directions -360 to 360 degrees; 99 and 999 mark missing samples)");
      if (l.day > end + kHour) break;
      if (l.day < start - kHour) continue;
      const float time = static_cast<float>(std::max(0.0, 24.0 * (l.day - start)));
      // Two lines at one time (a line before the start clamped to it, or a repeated line): the
      // later line holds, so that the series times never repeat.
      if (!t.empty() && t.back() == time) {
        t.pop_back();
        s.pop_back();
        d.pop_back();
        p.pop_back();
      }
      t.push_back(time);
      s.push_back(l.speed);
      d.push_back(l.direction);
      p.push_back(l.pressure);
    }
  }
  if (t.empty())
    DIAG_PRINT_ERROR("No valid data found for Met Station: ", name, " Remove station or replace with another");
  n = static_cast<int>(t.size());
  auto fill = [n](Array1<float>& a, const std::vector<float>& v) {
    a.resize(n);
    std::copy(v.begin(), v.end(), a.data());
  };
  fill(times, t);
  fill(speeds, s);
  fill(directions, d);
  if (pressures) fill(*pressures, p);
}

}  // namespace tqr
