// Every step of an ASCII dataset file written by a run: its time in hours and its values, ncomp
// per element (one for a scalar, two for a vector).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tqrtest {

inline std::vector<std::pair<double, std::vector<double>>> ascii_steps(const std::filesystem::path& file,
                                                                      int ncomp = 1) {
  std::vector<std::pair<double, std::vector<double>>> steps;
  std::ifstream in(file);
  std::string word;
  size_t n = 0;
  while (in >> word) {
    if (word == "ND") {
      in >> n;
    } else if (word == "TS") {
      int flag = 0;
      double t = 0.0;
      in >> flag >> t;
      std::vector<double> v(n * static_cast<size_t>(ncomp));
      for (double& x : v) in >> x;
      steps.push_back({t, v});
    }
  }
  return steps;
}

}  // namespace tqrtest
