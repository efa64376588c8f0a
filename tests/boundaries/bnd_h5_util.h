// Model-data fixtures of the boundary tests: groups of float and integer datasets written with the
// model-data writers, and the per-cell water-level and velocity series of extracted strings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modeldata/voqa_calls.h"

namespace bndtest {

// One dataset of a group: float values, or integer ones when `ints` is not empty.
struct H5Set {
  std::string group, name;
  std::vector<float> values;
  std::vector<std::int32_t> ints = {};
};

// Writes the datasets into a new model-data file, creating their groups as needed.
inline void write_h5(const std::string& file, const std::vector<H5Set>& sets) {
  tqr::VqId f = 0, g = 0;
  tqr::VqStatus st = 0;
  tqr::VQ_CREATE_FILE(file, true, f, st);
  ASSERT_GE(st, 0) << file;
  for (const H5Set& s : sets) {
    // Every group along the path, from the root.
    for (size_t e = s.group.find('/'); ; e = s.group.find('/', e + 1)) {
      const std::string part = s.group.substr(0, e);
      tqr::VQ_OPEN_GROUP(f, part, g, st);
      if (st < 0) {
        tqr::VQ_CREATE_GENERIC_GROUP(f, part, g, st);
        ASSERT_GE(st, 0) << part;
        tqr::VQ_OPEN_GROUP(f, part, g, st);
      }
      ASSERT_GE(st, 0) << part;
      if (e == std::string::npos) break;
      tqr::VQ_CLOSE_GROUP(g, st);
    }
    if (s.ints.empty())
      tqr::VQ_WRITE_PROPERTY_FLOAT(g, s.name, static_cast<int>(s.values.size()), s.values.data(), 1, st);
    else
      tqr::VQ_WRITE_PROPERTY_INT(g, s.name, static_cast<int>(s.ints.size()), s.ints.data(), 1, st);
    ASSERT_GE(st, 0) << s.group << "/" << s.name;
    tqr::VQ_CLOSE_GROUP(g, st);
  }
  tqr::VQ_CLOSE_FILE(f, st);
}

// Series value of the cell with full-grid id `id` at time level t (1-based).
using CellSeries = std::function<float(int id, int t)>;

// The water-level series of the cells `ids` (full-grid) under `group`: the times as `tname` and
// one "WSE/WaterLevel_<id>" dataset per cell.
inline void add_wse(std::vector<H5Set>& sets, const std::string& group, const char* tname,
                    const std::vector<float>& times, const std::vector<int>& ids, const CellSeries& level) {
  sets.push_back({group, tname, times});
  for (int id : ids) {
    std::vector<float> v;
    for (size_t t = 1; t <= times.size(); ++t) v.push_back(level(id, static_cast<int>(t)));
    sets.push_back({group + "/WSE", "WaterLevel_" + std::to_string(id), v});
  }
}

// The face velocities of the cells `ids` under `group` (times as `tname` unless empty): one
// "Velocity_<id>" dataset per cell in each of "Left", "Right", "Top" and "Bottom", from
// face(side, id, t) with side 0..3 in that order.
inline void add_vel(std::vector<H5Set>& sets, const std::string& group, const char* tname,
                    const std::vector<float>& times, const std::vector<int>& ids,
                    const std::function<float(int side, int id, int t)>& face) {
  if (tname[0] != '\0') sets.push_back({group, tname, times});
  static const char* const side[4] = {"Left", "Right", "Top", "Bottom"};
  for (int s = 0; s < 4; ++s)
    for (int id : ids) {
      std::vector<float> v;
      for (size_t t = 1; t <= times.size(); ++t) v.push_back(face(s, id, static_cast<int>(t)));
      sets.push_back({group + "/" + side[s], "Velocity_" + std::to_string(id), v});
    }
}

}  // namespace bndtest
