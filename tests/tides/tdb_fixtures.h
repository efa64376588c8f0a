// Small tidal-database fixtures written by the tests: a 6 x 5 node triangle mesh over
// 81.0..80.5 W, 27.0..27.4 N (0.1 degree spacing, 40 elements) with its harmonics in the
// single-file layout or as the 53/54 pair, and gridded atlas files.
//
// Every constituent has a constant phase and an amplitude linear in longitude and latitude, so
// the vector interpolation inside a triangle returns the linear amplitude and the phase exactly.
#pragma once

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tdbtest {

struct Cons {
  std::string name;
  double speed;  // degrees per hour
  float amp0, ampx, ampy;  // amplitude at 81 W 27 N and its change per degree east / north
  float phase;             // degrees
  float uamp = 0.0f, uphase = 0.0f, vamp = 0.0f, vphase = 0.0f;
  float amp(float lon, float lat) const { return amp0 + ampx * (lon + 81.0f) + ampy * (lat - 27.0f); }
};

constexpr int kNx = 6, kNy = 5;
inline float node_lon(int n) { return -81.0f + 0.1f * static_cast<float>((n - 1) % kNx); }
inline float node_lat(int n) { return 27.0f + 0.1f * static_cast<float>((n - 1) / kNx); }

// M2, S2 and K1 as a database would carry them.
inline std::vector<Cons> three() {
  return {{"M2", 28.9841042, 0.50f, 0.10f, 0.20f, 30.0f, 0.20f, 10.0f, 0.10f, 100.0f},
          {"S2", 30.0, 0.10f, 0.0f, 0.0f, 60.0f, 0.05f, 40.0f, 0.02f, 130.0f},
          {"K1", 15.0410686, 0.08f, 0.0f, 0.0f, 200.0f, 0.01f, 210.0f, 0.01f, 300.0f}};
}

inline std::string num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// fort.14 layout of the mesh.
inline std::string grid_text() {
  std::string t = "ec2001 test mesh\n40 30\n";
  for (int n = 1; n <= kNx * kNy; ++n) t += std::to_string(n) + " " + num(node_lon(n)) + " " + num(node_lat(n)) + " 10.0\n";
  int e = 0;
  for (int j = 1; j < kNy; ++j)
    for (int i = 1; i < kNx; ++i) {
      const int n1 = (j - 1) * kNx + i, n2 = n1 + 1, n3 = n1 + kNx + 1, n4 = n1 + kNx;
      t += std::to_string(++e) + " 3 " + std::to_string(n1) + " " + std::to_string(n2) + " " + std::to_string(n3) + "\n";
      t += std::to_string(++e) + " 3 " + std::to_string(n1) + " " + std::to_string(n3) + " " + std::to_string(n4) + "\n";
    }
  return t;
}

// Frequency in radians per second of a speed in degrees per hour.
inline double freq(double speed) { return speed / 3600.0 / 57.2957763671875; }

inline std::string header(const std::vector<Cons>& c, int nodes) {
  std::string t = std::to_string(c.size()) + "\n";
  for (const Cons& k : c) t += num(freq(k.speed)) + " 1.0 0.0 " + k.name + "\n";
  return t + std::to_string(nodes) + "\n";
}

// Single harmonic file over the nodes `ids` (default: all 30): per node its level record and
// its u and v records.
inline std::string tdb_text(const std::vector<Cons>& c, std::vector<int> ids = {}) {
  if (ids.empty())
    for (int n = 1; n <= kNx * kNy; ++n) ids.push_back(n);
  std::string t = header(c, static_cast<int>(ids.size()));
  for (int n : ids) {
    std::string w = std::to_string(n), u, v;
    for (const Cons& k : c) {
      w += " " + num(k.amp(node_lon(n), node_lat(n))) + " " + num(k.phase);
      u += num(k.uamp) + " " + num(k.uphase) + " ";
      v += num(k.vamp) + " " + num(k.vphase) + " ";
    }
    t += w + "\n" + u + "\n" + v + "\n";
  }
  return t;
}

// The level (53) and velocity (54) files of the separate layout.
inline std::string file53(const std::vector<Cons>& c) {
  std::string t = header(c, kNx * kNy);
  for (int n = 1; n <= kNx * kNy; ++n) {
    t += std::to_string(n) + "\n";
    for (const Cons& k : c) t += num(k.amp(node_lon(n), node_lat(n))) + " " + num(k.phase) + "\n";
  }
  return t;
}
inline std::string file54(const std::vector<Cons>& c) {
  std::string t = header(c, kNx * kNy);
  for (int n = 1; n <= kNx * kNy; ++n) {
    t += std::to_string(n) + "\n";
    for (const Cons& k : c)
      t += num(k.uamp) + " " + num(k.uphase) + " " + num(k.vamp) + " " + num(k.vphase) + "\n";
  }
  return t;
}

// Gridded atlas text: grid from (lon0, lat0) with steps (dlon, dlat), nlon x nlat nodes, values
// (cm, degrees) from value(i, j); undef as the missing value; 30 values per record, and two
// closing records per row when `fes2004`.
inline std::string atlas_text(float lon0, float lat0, float dlon, float dlat, int nlon, int nlat, float undef,
                              const std::function<void(int, int, float&, float&)>& value, bool fes2004) {
  std::string t = num(lon0) + " " + num(lon0 + dlon * static_cast<float>(nlon - 1)) + "\n" + num(lat0) + " " +
                  num(lat0 + dlat * static_cast<float>(nlat - 1)) + "\n" + num(dlon) + " " + num(dlat) + "\n" +
                  std::to_string(nlon) + " " + std::to_string(nlat) + "\n" + num(undef) + " " + num(undef) + "\n";
  for (int j = 1; j <= nlat; ++j) {
    for (int c = 1; c <= nlon; c += 30) {
      std::string a, p;
      for (int i = c; i < c + 30 && i <= nlon; ++i) {
        float av = 0.0f, pv = 0.0f;
        value(i, j, av, pv);
        a += num(av) + " ";
        p += num(pv) + " ";
      }
      t += a + "\n" + p + "\n";
    }
    if (fes2004) t += "0 0\n0 0\n";
  }
  return t;
}

}  // namespace tdbtest
