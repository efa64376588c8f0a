// A small telescoping grid file for the start-up and driver tests: 3 x 3 active cells of 1 m,
// 1 m deep, centres at (i - 0.5, j - 0.5), records numbered row by row.
#pragma once

#include <string>

namespace tqrtest {

inline std::string tel_grid_3x3() {
  std::string s = "3 x 3 test grid\n0 0 0 9\n";
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) {
      const int k = (j - 1) * 3 + i;
      const int n = j < 3 ? k + 3 : 0, e = i < 3 ? k + 1 : 0, so = j > 1 ? k - 3 : 0, w = i > 1 ? k - 1 : 0;
      s += std::to_string(k) + " " + std::to_string(i - 1) + ".5 " + std::to_string(j - 1) + ".5 1 1 " +
           std::to_string(n) + " 0 " + std::to_string(e) + " 0 " + std::to_string(so) + " 0 " +
           std::to_string(w) + " 0 1\n";
    }
  return s;
}

}  // namespace tqrtest
