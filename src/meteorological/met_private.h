// Helpers shared by the files of the meteorological module.
#pragma once

#include <array>
#include <string>

#include "geospatial/grid_axes.h"
#include "utilities/array.h"

namespace tqr {

// Cell centres in the flow grid's projection, the frame of met grids and stations.
inline const Array1<float>& met_cell_x() { return projected_x(g_geo); }
inline const Array1<float>& met_cell_y() { return projected_y(g_geo); }
// Angle (degrees) from the projection's axes to the flow axes.
inline float met_grid_angle() { return vector_axes_angle(g_geo); }

// Day number (day 0 = 1899-12-30) of a date and time (year, month, day, hour, minute, second),
// in double precision.
double met_day_number(const std::array<int, 6>& d);
// Day number of the simulation start.
double met_start_day();
// A TSD curve with at least `mincols` value columns: n points, times in hours after the
// simulation start, values(point, column). Fewer columns stop the run naming the file.
// Largest wind speed taken from a curve or station series (m/s): beyond any storm on record.
constexpr double kMaxWindSpeed = 200.0;
// A speed series (times, speeds) and a direction series (dtimes, dirs) of n points each: when
// their times differ, each is interpolated on its own (held outside its times, a direction along
// the shorter arc, an interval touching a missing sample giving it) onto the sorted times of both,
// which replace times, speeds and dirs.
void met_pair_times(int n, Array1<float>& times, Array1<float>& speeds, const Array1<float>& dtimes,
                    Array1<float>& dirs);
void met_read_tsd(const std::string& file, int mincols, int& n, Array1<float>& times, Array2<float>& values);

}  // namespace tqr
