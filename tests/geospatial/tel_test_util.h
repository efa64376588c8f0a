// Telescoping grid files for tests, written in the .tel layout: a title line, three unused
// numbers and the record count, then one record per cell "id x y dx dy s1..s8 depth".
#pragma once

#include <array>
#include <string>
#include <vector>

namespace teltest {

struct TelRec {
  float x, y, dx, dy;
  std::array<int, 8> s;  // neighbour slots: +y (-x half, +x half), +x (+y, -y), -y (+x, -x), -x (-y, +y)
  float depth;
};

inline std::string num(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

inline std::string tel_text(const std::vector<TelRec>& recs) {
  std::string t = "telescoping grid\n0.0 0.0 0.0 " + std::to_string(recs.size()) + "\n";
  for (size_t k = 0; k < recs.size(); ++k) {
    const TelRec& r = recs[k];
    t += std::to_string(k + 1) + " " + num(r.x) + " " + num(r.y) + " " + num(r.dx) + " " + num(r.dy);
    for (int v : r.s) t += " " + std::to_string(v);
    t += " " + num(r.depth) + "\n";
  }
  return t;
}

// Two 10 m cells side by side along x, depths 2 and 3.
inline std::vector<TelRec> pair_recs() {
  return {{5, 5, 10, 10, {0, 0, 2, 0, 0, 0, 0, 0}, 2}, {15, 5, 10, 10, {0, 0, 0, 0, 0, 0, 1, 0}, 3}};
}

// A 20 m cell at the origin with two 10 m cells on its +x side (top, then bottom).
inline std::vector<TelRec> joint_recs() {
  return {{0, 0, 20, 20, {0, 0, 2, 3, 0, 0, 0, 0}, 4},
          {15, 5, 10, 10, {0, 0, 0, 0, 3, 0, 1, 0}, 2},
          {15, -5, 10, 10, {2, 0, 0, 0, 0, 0, 0, 1}, 1}};
}

// ni x nj uniform cells of dx by dy, 1 m deep, records numbered row by row.
inline std::vector<TelRec> uniform_recs(int ni, int nj, float dx, float dy) {
  std::vector<TelRec> v;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      const int k = (j - 1) * ni + i;
      const int n = j < nj ? k + ni : 0, e = i < ni ? k + 1 : 0;
      const int s = j > 1 ? k - ni : 0, w = i > 1 ? k - 1 : 0;
      v.push_back({(i - 0.5f) * dx, (j - 0.5f) * dy, dx, dy, {n, 0, e, 0, s, 0, w, 0}, 1});
    }
  return v;
}

}  // namespace teltest
