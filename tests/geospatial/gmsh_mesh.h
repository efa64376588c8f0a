// Meshes made by the gmsh mesh generator (Debian package `gmsh`), kept in gmsh's own node and
// element numbering: a .geo text is meshed in a given folder and the MSH 2 ASCII output read into a
// meshgen::Mesh. Physical lines become node strings (their segments chained in order), so a .geo
// that names its open sides with `Physical Line(tag) = {...};` gets them as strings in tag order.
// Once a .geo names any physical group gmsh writes only the elements of physical groups, so such a
// .geo must also name its surfaces (`Physical Surface(1) = {...};`).
#pragma once

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mesh_gen.h"

namespace meshgen {

inline bool gmsh_available() { return std::system("gmsh --version > /dev/null 2>&1") == 0; }

// Chains the segments (pairs of node ids) of one physical line into one ordered node list; the
// chain starts at the end that belongs to a single segment.
inline std::vector<int> chain_segments(const std::vector<std::pair<int, int>>& seg) {
  std::map<int, std::vector<size_t>> at;
  for (size_t s = 0; s < seg.size(); ++s) {
    at[seg[s].first].push_back(s);
    at[seg[s].second].push_back(s);
  }
  int start = seg.empty() ? 0 : seg.front().first;
  for (const auto& [n, v] : at)
    if (v.size() == 1) {
      start = n;
      break;
    }
  std::vector<int> out{start};
  std::vector<bool> used(seg.size(), false);
  for (size_t k = 0; k < seg.size(); ++k) {
    const int cur = out.back();
    bool moved = false;
    for (size_t s : at[cur]) {
      if (used[s]) continue;
      used[s] = true;
      out.push_back(seg[s].first == cur ? seg[s].second : seg[s].first);
      moved = true;
      break;
    }
    if (!moved) throw std::runtime_error("gmsh physical line is not one chain");
  }
  return out;
}

// Meshes `geo` (the .geo text) with gmsh in folder `dir` (which must exist) and returns the mesh in
// gmsh's numbering: triangles and quadrilaterals, corners counter-clockwise, depth from depth(x, y),
// node strings from the physical lines in increasing tag order. Throws when gmsh fails.
inline Mesh gmsh_mesh(const std::string& geo, const std::string& dir,
                      const std::function<double(double, double)>& depth) {
  const std::string gpath = dir + "/gmsh_in.geo", mpath = dir + "/gmsh_out.msh";
  {
    std::ofstream f(gpath);
    f << geo;
  }
  const std::string cmd = "gmsh -2 -format msh2 -nt 1 -v 0 -o '" + mpath + "' '" + gpath + "' > '" + dir +
                          "/gmsh.log' 2>&1";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("gmsh failed: see " + dir + "/gmsh.log");
  std::ifstream in(mpath);
  if (!in) throw std::runtime_error("gmsh wrote no " + mpath);
  Mesh m;
  std::map<int, std::vector<std::pair<int, int>>> lines;
  std::string w;
  while (in >> w) {
    if (w == "$Nodes") {
      size_t n = 0;
      in >> n;
      m.nodes.assign(n, Node{});
      for (size_t k = 0; k < n; ++k) {
        size_t id = 0;
        double x = 0, y = 0, z = 0;
        in >> id >> x >> y >> z;
        if (id < 1 || id > n) throw std::runtime_error("gmsh node ids are not 1..n");
        m.nodes[id - 1] = Node{x, y, depth(x, y)};
      }
    } else if (w == "$Elements") {
      size_t n = 0;
      in >> n;
      std::string line;
      std::getline(in, line);
      for (size_t k = 0; k < n; ++k) {
        std::getline(in, line);
        std::istringstream ls(line);
        int id = 0, type = 0, ntags = 0;
        ls >> id >> type >> ntags;
        std::vector<int> tags(static_cast<size_t>(ntags));
        for (int& t : tags) ls >> t;
        std::vector<int> c;
        for (int v; ls >> v;) c.push_back(v);
        if (type == 1 && !tags.empty()) {
          lines[tags[0]].push_back({c[0], c[1]});
        } else if (type == 2 || type == 3) {
          // Counter-clockwise corners.
          double a = 0.0;
          for (size_t q = 0; q < c.size(); ++q) {
            const Node& p = m.nodes[static_cast<size_t>(c[q] - 1)];
            const Node& r = m.nodes[static_cast<size_t>(c[(q + 1) % c.size()] - 1)];
            a += p.x * r.y - r.x * p.y;
          }
          if (a < 0.0) std::reverse(c.begin() + 1, c.end());
          m.elems.push_back(c);
        }
      }
    }
  }
  for (const auto& [tag, seg] : lines) m.strings.push_back(chain_segments(seg));
  if (m.elems.empty()) throw std::runtime_error("gmsh made no elements: see " + dir + "/gmsh.log");
  return m;
}

// The .geo text of a rectangular channel `length` x `width` cut by a column x0 <= x <= x1 into
// three surfaces (west, column, east), elements of about h metres, the west side node string 1;
// the west and east parts made of quadrilaterals and triangles when `mixed`.
inline std::string column_channel_geo(double length, double width, double x0, double x1, double h,
                                      bool mixed = false) {
  std::ostringstream g;
  g << "h = " << h << ";\n"
    << "Point(1) = {0, 0, 0, h}; Point(2) = {" << x0 << ", 0, 0, h}; Point(3) = {" << x1
    << ", 0, 0, h}; Point(4) = {" << length << ", 0, 0, h};\n"
    << "Point(5) = {" << length << ", " << width << ", 0, h}; Point(6) = {" << x1 << ", " << width
    << ", 0, h}; Point(7) = {" << x0 << ", " << width << ", 0, h}; Point(8) = {0, " << width
    << ", 0, h};\n"
    << "Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 5}; Line(5) = {5, 6}; "
       "Line(6) = {6, 7};\n"
    << "Line(7) = {7, 8}; Line(8) = {8, 1}; Line(9) = {2, 7}; Line(10) = {3, 6};\n"
    << "Curve Loop(1) = {1, 9, 7, 8}; Plane Surface(1) = {1};\n"
    << "Curve Loop(2) = {2, 10, 6, -9}; Plane Surface(2) = {2};\n"
    << "Curve Loop(3) = {3, 4, 5, -10}; Plane Surface(3) = {3};\n"
    << "Physical Line(1) = {8};\n"
    << "Physical Surface(1) = {1, 2, 3};\n";
  if (mixed) g << "Recombine Surface{1, 3};\n";
  return g.str();
}

}  // namespace meshgen
