// Test-only: the largest current speed of a corner-basin run from a given time on, read from the
// corner cell's observation files (<case>_u.txt, <case>_v.txt) and from every cell's current
// magnitude in the solution file (<case>_sol.h5).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hotstart/hot_files.h"
#include "support/test_support.h"

namespace tqrtest {

// The first value column of an observation-cell file from `from` hours on.
inline std::vector<double> observed_from(const std::filesystem::path& file, double from) {
  std::vector<double> s;
  for (const std::string& l : read_lines(file)) {
    if (l.empty() || l[0] == '%') continue;
    std::istringstream in(l);
    double t = 0.0, v = 0.0;
    if (in >> t >> v && t >= from - 1e-9) s.push_back(v);
  }
  return s;
}

// The observed cell's largest speed (m/s) in `dir` over [from, to) hours: its rise from one window
// to a later one shows a jet growing from tide to tide.
inline double observed_peak(const std::filesystem::path& dir, double from, double to) {
  std::vector<std::pair<double, double>> u, v;
  for (const char* c : {"u", "v"}) {
    std::vector<std::pair<double, double>>& s = c[0] == 'u' ? u : v;
    for (const std::string& l : read_lines(dir / ("case_" + std::string(c) + ".txt"))) {
      if (l.empty() || l[0] == '%') continue;
      std::istringstream in(l);
      double t = 0.0, x = 0.0;
      if (in >> t >> x) s.emplace_back(t, x);
    }
  }
  double peak = 0.0;
  for (size_t k = 0; k < std::min(u.size(), v.size()); ++k)
    if (u[k].first >= from - 1e-9 && u[k].first < to - 1e-9) peak = std::max(peak, std::hypot(u[k].second, v[k].second));
  return peak;
}

// The largest speed (m/s) in `dir` from `from` hours on; `series` is the length of the shorter
// observed component, for the caller to bound.
inline double largest_speed_from(const std::filesystem::path& dir, double from, size_t& series) {
  const std::vector<double> u = observed_from(dir / "case_u.txt", from);
  const std::vector<double> v = observed_from(dir / "case_v.txt", from);
  series = std::min(u.size(), v.size());
  double speed = 0.0;
  for (size_t k = 0; k < series; ++k) speed = std::max(speed, std::hypot(u[k], v[k]));
  const hottest::FileData d = hottest::read_all(dir / "case_sol.h5");
  const auto it = d.find("Simulation/Current_Magnitude");
  EXPECT_NE(it, d.end()) << dir;
  if (it != d.end() && !it->second.times.empty()) {
    const size_t n = it->second.values.size() / it->second.times.size();
    for (size_t t = 0; t < it->second.times.size(); ++t)
      if (it->second.times[t] >= from - 1e-9)
        for (size_t k = 0; k < n; ++k) speed = std::max(speed, static_cast<double>(it->second.values[t * n + k]));
  }
  return speed;
}

}  // namespace tqrtest
