// Observation-cell files of a run ("<case>_eta.txt", "_u.txt", "_v.txt"): time in hours and one
// column per cell, '%' lines being comments.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace bndtest {

struct Series {
  std::vector<double> t;
  std::vector<std::vector<double>> v;  // v[cell column][sample]
};

inline Series read_obs(const std::filesystem::path& p) {
  Series s;
  for (const std::string& line : tqrtest::read_lines(p)) {
    if (line.empty() || line[0] == '%') continue;
    std::istringstream in(line);
    double t = 0.0;
    in >> t;
    s.t.push_back(t);
    size_t c = 0;
    for (double x; in >> x; ++c) {
      if (s.v.size() <= c) s.v.emplace_back();
      s.v[c].push_back(x);
    }
  }
  return s;
}

}  // namespace bndtest
