// Helpers shared by the files of the meteorological module.
#pragma once

#include <array>

namespace tqr {

// Day number (day 0 = 1899-12-30) of a date and time (year, month, day, hour, minute, second),
// in double precision.
double met_day_number(const std::array<int, 6>& d);
// Day number of the simulation start.
double met_start_day();

}  // namespace tqr
