// Telescoping grid files for tests, written in the .tel layout: a title line, three unused
// numbers and the record count, then one record per cell "id x y dx dy s1..s8 depth".
#pragma once

#include <algorithm>
#include <array>
#include <functional>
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

// Grids refined 2:1 in chosen coarse cells, written with a chosen cell numbering.
struct RefCell {
  float x, y, size;
  int fi0, fj0, n;  // first fine column and row it covers, and how many fine cells per side
};

// nx x ny coarse cells of size h with their lower-left corner at the origin; the coarse cells for
// which refine(ci, cj) holds (0-based) are split into four. order(a, b) says whether cell a is
// numbered before cell b (a strict weak ordering).
inline std::vector<TelRec> refined_recs(int nx, int ny, float h, float depth,
                                                 const std::function<bool(int, int)>& refine,
                                                 const std::function<bool(const RefCell&, const RefCell&)>& order) {
  std::vector<RefCell> cells;
  for (int cj = 0; cj < ny; ++cj)
    for (int ci = 0; ci < nx; ++ci) {
      if (!refine(ci, cj)) {
        cells.push_back({(ci + 0.5f) * h, (cj + 0.5f) * h, h, 2 * ci, 2 * cj, 2});
        continue;
      }
      for (int q = 0; q < 4; ++q) {
        const int fi = 2 * ci + q % 2, fj = 2 * cj + q / 2;
        cells.push_back({(fi + 0.5f) * 0.5f * h, (fj + 0.5f) * 0.5f * h, 0.5f * h, fi, fj, 1});
      }
    }
  std::stable_sort(cells.begin(), cells.end(), order);

  // Record number (1-based) of the cell covering each fine square.
  const int fnx = 2 * nx, fny = 2 * ny;
  std::vector<int> owner(static_cast<size_t>(fnx * fny), 0);
  auto at = [&](int fi, int fj) {
    return (fi < 0 || fj < 0 || fi >= fnx || fj >= fny) ? 0 : owner[static_cast<size_t>(fj * fnx + fi)];
  };
  for (size_t c = 0; c < cells.size(); ++c)
    for (int a = 0; a < cells[c].n; ++a)
      for (int b = 0; b < cells[c].n; ++b)
        owner[static_cast<size_t>((cells[c].fj0 + b) * fnx + cells[c].fi0 + a)] = static_cast<int>(c + 1);

  std::vector<TelRec> recs;
  for (const RefCell& c : cells) {
    const int i0 = c.fi0, j0 = c.fj0, i1 = c.fi0 + c.n, j1 = c.fj0 + c.n;
    // The fine squares beyond each side, in slot order: +y from -x, +x from +y, -y from +x, -x
    // from -y.
    std::vector<int> side[4];
    for (int a = 0; a < c.n; ++a) {
      side[0].push_back(at(i0 + a, j1));
      side[1].push_back(at(i1, j1 - 1 - a));
      side[2].push_back(at(i1 - 1 - a, j0 - 1));
      side[3].push_back(at(i0 - 1, j0 + a));
    }
    TelRec r{c.x, c.y, c.size, c.size, {0, 0, 0, 0, 0, 0, 0, 0}, depth};
    for (int s = 0; s < 4; ++s) {
      std::vector<int>& v = side[s];
      v.erase(std::unique(v.begin(), v.end()), v.end());
      r.s[2 * s] = v[0];
      if (v.size() > 1) r.s[2 * s + 1] = v[1];
    }
    recs.push_back(r);
  }
  return recs;
}

// Row by row from the bottom (by centre y, then x).
inline bool by_rows(const RefCell& a, const RefCell& b) {
  return a.y != b.y ? a.y < b.y : a.x < b.x;
}
// Coarse cells first, each kind row by row.
inline bool coarse_first(const RefCell& a, const RefCell& b) {
  return a.size != b.size ? a.size > b.size : by_rows(a, b);
}
// Fine cells first, each kind row by row.
inline bool fine_first(const RefCell& a, const RefCell& b) {
  return a.size != b.size ? a.size < b.size : by_rows(a, b);
}

}  // namespace teltest
