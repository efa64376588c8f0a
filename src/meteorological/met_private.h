// Helpers shared by the files of the meteorological module.
#pragma once

#include <array>
#include <string>

#include "utilities/array.h"

namespace tqr {

// Day number (day 0 = 1899-12-30) of a date and time (year, month, day, hour, minute, second),
// in double precision.
double met_day_number(const std::array<int, 6>& d);
// Day number of the simulation start.
double met_start_day();
// A TSD curve with at least `mincols` value columns: n points, times in hours after the
// simulation start, values(point, column). Fewer columns stop the run naming the file.
void met_read_tsd(const std::string& file, int mincols, int& n, Array1<float>& times, Array2<float>& values);

}  // namespace tqr
