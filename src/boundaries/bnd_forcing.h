// Boundary forcing-data readers: time series of discharge, water level, water-level offset, and
// per-cell water-level and velocity series, from curve (".xys"), time-series (".tsd") and
// model-data (".h5") files. Times come back in hours from the run's start; per-cell series are
// (time, position along the string).
#pragma once

#include <array>
#include <string>

#include "utilities/array.h"

namespace tqr {

void READ_FLUXDATA(const std::string& file, const std::string& path, int& n, Array1<float>& times,
                   Array1<float>& values);
void READ_OFFSETWSEDATA(const std::string& file, const std::string& path, int& n, Array1<float>& times,
                        Array1<float>& values);
void READ_SNGLWSEDATA(const std::string& file, const std::string& path, int& n, Array1<float>& times,
                      Array1<float>& values);
void READ_MULTIWSEDATA(const std::string& file, const std::string& path, int ncells, const Array1<int>& cells,
                       int& n, Array1<float>& times, Array2<float>& values);
void READ_MULTIVELDATA(const std::string& file, const std::string& path, int ncells, const Array1<int>& cells,
                       int& n, Array1<float>& times, Array2<float>& u, Array2<float>& v);
void READ_MULTIWSEH5(const std::string& file, const std::string& path, int ncells, const Array1<int>& cells,
                     int& n, Array1<float>& times, Array2<float>& values);
void READ_MULTIVELH5(const std::string& file, const std::string& path, int ncells, const Array1<int>& cells,
                     int& n, Array1<float>& times, Array2<float>& u, Array2<float>& v);

// Hours from the run's start of a time `seconds` after a file start given by its calendar fields
// (year, month, day, hour, minute, second), in double precision.
double tsd_hours(const std::array<int, 6>& filestart, double seconds);

}  // namespace tqr
