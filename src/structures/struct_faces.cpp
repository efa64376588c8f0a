// Face directions and widths of the structure cells (see struct_hooks.h).
#include <algorithm>
#include <cmath>
#include <vector>

#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "structures/struct_hooks.h"
#include "structures/struct_work.h"

namespace tqr::structhooks {

namespace {

// A face whose normal is within this cosine of the axis direction lies along the axis.
constexpr float kAlong = 1.0e-3f;

void classify_cell(int c, int dirsea) {
  const GEO_DEF& g = g_geo;
  MeshFaces& m = g_struct_work.faces;
  if (dirsea < 1 || dirsea > 4 || c < 1 || c > g.ncells) return;
  // Unit vector of the sea side and of the axis across it.
  const float ex = dirsea == 2 ? 1.0f : dirsea == 4 ? -1.0f : 0.0f;
  const float ey = dirsea == 1 ? 1.0f : dirsea == 3 ? -1.0f : 0.0f;
  const bool xaxis = dirsea == 2 || dirsea == 4;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const float nx = g.fnx(k, c), ny = g.fny(k, c);
    const float along = nx * ex + ny * ey;
    const int nb = g.cell2cell(k, c);
    // A face onto a cell of the same structure is inner; one onto another gate or weir (a dry
    // cell) is a wall to both.
    // So is a face onto no active cell (land behind a boundary face, however it slants).
    const bool inner = nb < 1 || nb > g.ncells || m.group(nb) != 0;
    if (inner) {
      m.dir(k, c) = xaxis ? (ny >= 0.0f ? 1 : 3) : (nx >= 0.0f ? 2 : 4);
      m.width(k, c) = 0.0f;
    } else if (along > kAlong) {
      m.dir(k, c) = dirsea;
      m.width(k, c) = g.ds(k, c) * along;
    } else if (along < -kAlong) {
      m.dir(k, c) = g.idiropp(dirsea);
      m.width(k, c) = -g.ds(k, c) * along;
    } else {
      m.dir(k, c) = xaxis ? (ny >= 0.0f ? 1 : 3) : (nx >= 0.0f ? 2 : 4);
      m.width(k, c) = 0.0f;
    }
  }
}

}  // namespace

int face_dir(int k, int c) {
  const MeshFaces& m = g_struct_work.faces;
  return m.dir.allocated() ? m.dir(k, c) : g_geo.idirface(k, c);
}

int side_lead(int c) {
  const std::vector<int>* group = side_group(c);
  return group ? group->front() : c;
}

const std::vector<int>* side_group(int c) {
  const MeshFaces& m = g_struct_work.faces;
  if (!m.group.allocated() || c < 1 || c > m.group.size() || m.group(c) == 0) return nullptr;
  return &m.groups[static_cast<size_t>(m.group(c) - 1)];
}

float face_width(int k, int c) {
  const MeshFaces& m = g_struct_work.faces;
  return m.width.allocated() ? m.width(k, c) : g_geo.ds(k, c);
}

void classify_mesh_faces() {
  const GEO_DEF& g = g_geo;
  const STRUCT_DEF& s = g_struct;
  MeshFaces& m = g_struct_work.faces;
  m.dir.clear();
  m.width.clear();
  m.group.clear();
  m.groups.clear();
  if (cells_have_compass_faces(g)) return;  // the grid's own face directions and lengths serve
  m.dir.resize(g.nfacemax, g.ncellsD, 0);
  m.width.resize(g.nfacemax, g.ncellsD, 0.0f);
  m.group.resize(g.ncellsD, 0);
  // Groups first (a cell given to two structures stays in the last), then the faces.
  auto add = [&](int c) {
    if (c < 1 || c > g.ncells) return;
    m.group(c) = static_cast<int>(m.groups.size());
    m.groups.back().push_back(c);
  };
  for (int i = 1; i <= s.ntg; ++i) {
    m.groups.emplace_back();
    for (long j = s.idtg(i - 1) + 1; j <= s.idtg(i); ++j) add(s.celltg(j));
  }
  for (int i = 1; i <= s.nwr; ++i) {
    m.groups.emplace_back();
    for (long j = s.idwr(i - 1) + 1; j <= s.idwr(i); ++j) add(s.cellwr(j));
  }
  for (std::vector<int>& cells : m.groups)
    cells.erase(std::remove_if(cells.begin(), cells.end(),
                               [&](int c) { return m.group(c) != 1 + static_cast<int>(&cells - m.groups.data()); }),
                cells.end());
  for (int i = 1; i <= s.ntg; ++i)
    for (long j = s.idtg(i - 1) + 1; j <= s.idtg(i); ++j) classify_cell(s.celltg(j), s.dirseatg(i));
  for (int i = 1; i <= s.nwr; ++i)
    for (long j = s.idwr(i - 1) + 1; j <= s.idwr(i); ++j) classify_cell(s.cellwr(j), s.dirseawr(i));
}

}  // namespace tqr::structhooks
