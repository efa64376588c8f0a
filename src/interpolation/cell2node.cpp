// Cell-node interpolation of polygonal grids: datasets on such grids carry one value per mesh
// node, while the model computes at cell centres. Cell fields go to the nodes as weighted means
// of the cells around each node; node values come back to a cell as the mean of its corners.
#include <cmath>

#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "utilities/diag_lib.h"

namespace tqr {

namespace {

// Fills column j of `w` with raw(cell) for the active cells around node j and normalises it
// to sum 1; dummy cells keep 0, and so does a node without active cells.
template <class Raw>
void node_weights(int nnodes, const Array1<int>& nncell, int nncellmax, const Array2<int>& node2cell,
                  int ncells, Array2<float>& w, Raw raw) {
  for (int j = 1; j <= nnodes; ++j) {
    float s = 0.0f;
    for (int c = 1; c <= nncellmax; ++c) w(c, j) = 0.0f;
    for (int c = 1; c <= nncell(j); ++c) {
      const int cell = node2cell(c, j);
      if (cell > ncells) continue;
      w(c, j) = raw(j, cell);
      s += w(c, j);
    }
    if (s == 0.0f) continue;
    for (int c = 1; c <= nncellmax; ++c) w(c, j) /= s;
  }
}

// Weighted value at node j of the cell field; wetonly keeps the wet active cells only (`iwet` 1)
// and renormalises their weights.
float node_value(int j, const Array1<float>& field, bool wetonly, const Array1<int>& iwet) {
  const GEO_DEF& g = g_geo;
  const Array2<float>& w = g_interp.wcellnode;
  float a = 0.0f, b = 0.0f;
  for (int c = 1; c <= g.nncell(j); ++c) {
    const int cell = g.node2cell(c, j);
    if (cell > g.ncells || (wetonly && iwet(cell) != 1)) continue;
    a += w(c, j) * field(cell);
    b += w(c, j);
  }
  if (wetonly) return b > 1.0e-5f ? a / b : kNodeFill;
  return b > 0.0f ? a : kNodeFill;
}

}  // namespace

void INTERP_COEF_CELL2NODE_INVAREA(int nnodes, const Array1<int>& nncell, int nncellmax,
                                   const Array2<int>& node2cell, int ncells, int /*ncellsD*/,
                                   const Array1<float>& areap, Array2<float>& w) {
  node_weights(nnodes, nncell, nncellmax, node2cell, ncells, w,
               [&](int, int cell) { return 1.0f / areap(cell); });
}

void INTERP_COEF_CELL2NODE_INVDIST(int nnodes, const Array1<int>& nncell, int nncellmax,
                                   const Array2<int>& node2cell, const Array1<float>& xnode,
                                   const Array1<float>& ynode, int ncells, int /*ncellsD*/,
                                   const Array1<float>& x, const Array1<float>& y, float power,
                                   Array2<float>& w) {
  node_weights(nnodes, nncell, nncellmax, node2cell, ncells, w, [&](int j, int cell) {
    const float dx = xnode(j) - x(cell), dy = ynode(j) - y(cell);
    const float d = std::sqrt(dx * dx + dy * dy);
    // A centre on the node would take all the weight; a large finite weight keeps it so
    // without dividing by zero.
    return d > 0.0f ? std::pow(d, -power) : 1.0e30f;
  });
}

void INTERP_COEF_CELL2NODE_LSTSQRS(int nnodes, const Array1<int>& nncell, int nncellmax,
                                   const Array2<int>& node2cell, const Array1<float>& xnode,
                                   const Array1<float>& ynode, int ncells, int /*ncellsD*/,
                                   const Array1<float>& x, const Array1<float>& y, Array2<float>& w) {
  for (int j = 1; j <= nnodes; ++j) {
    float rx = 0.0f, ry = 0.0f, ixx = 0.0f, iyy = 0.0f, ixy = 0.0f;
    for (int c = 1; c <= nncell(j); ++c) {
      const int cell = node2cell(c, j);
      if (cell > ncells) continue;
      const float dx = xnode(j) - x(cell), dy = ynode(j) - y(cell);
      rx += dx;
      ry += dy;
      ixx += dx * dx;
      iyy += dy * dy;
      ixy += dx * dy;
    }
    const float det = ixx * iyy - ixy * ixy;
    // Both multipliers use Ixy in both products, as this builder has always done; the usual
    // least-squares form would use Iyy and Ixx in the first products. Nothing calls it. With
    // det = 0 (fewer than three cells, or cells in a line) the multipliers are 0: a plain mean.
    const float lx = det != 0.0f ? (ry * ixy - rx * ixy) / det : 0.0f;
    const float ly = det != 0.0f ? (rx * ixy - ry * ixy) / det : 0.0f;
    float s = 0.0f;
    for (int c = 1; c <= nncellmax; ++c) w(c, j) = 0.0f;
    for (int c = 1; c <= nncell(j); ++c) {
      const int cell = node2cell(c, j);
      if (cell > ncells) continue;
      w(c, j) = 1.0f + lx * (xnode(j) - x(cell)) + ly * (ynode(j) - y(cell));
      s += w(c, j);
    }
    if (s == 0.0f) continue;
    for (int c = 1; c <= nncellmax; ++c) w(c, j) /= s;
  }
}

namespace {

// The cells a node mean of the given mode counts (none read for mode 1).
const Array1<int>& node_mean_cells(int mode, const Array1<int>* cells) {
  static const Array1<int> none;
  if (mode == 1) return none;
  if (!cells || cells->size() < g_geo.ncells) DIAG_PRINT_ERROR("No wet flags for the node values of the wet cells only");
  return *cells;
}

}  // namespace

void INTERP_SCAL_CELL2NODE(const Array1<float>& cell, Array1<float>& node, int mode, const Array1<int>* cells) {
  const Array1<int>& wet = node_mean_cells(mode, cells);
  for (int j = 1; j <= g_geo.nnodes; ++j) node(j) = node_value(j, cell, mode != 1, wet);
}

void INTERP_VEC_CELL2NODE(const Array1<float>& u, const Array1<float>& v, Array2<float>& node,
                          int mode, const Array1<int>* cells) {
  const Array1<int>& wet = node_mean_cells(mode, cells);
  for (int j = 1; j <= g_geo.nnodes; ++j) {
    node(1, j) = node_value(j, u, mode != 1, wet);
    node(2, j) = node_value(j, v, mode != 1, wet);
  }
}

void INTERP_SCAL_NODE2CELL(const Array1<float>& node, Array1<float>& cell) {
  const GEO_DEF& g = g_geo;
  for (int i = 1; i <= g.ncells; ++i) {
    float s = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) s += node(g.cell2node(k, i));
    cell(i) = s / static_cast<float>(g.ncface(i));
  }
}

void INTERP_VEC_NODE2CELL(const Array2<float>& node, Array1<float>& u, Array1<float>& v) {
  const GEO_DEF& g = g_geo;
  for (int i = 1; i <= g.ncells; ++i) {
    float su = 0.0f, sv = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) {
      su += node(1, g.cell2node(k, i));
      sv += node(2, g.cell2node(k, i));
    }
    u(i) = su / static_cast<float>(g.ncface(i));
    v(i) = sv / static_cast<float>(g.ncface(i));
  }
}

void INTERP_SCAL_NODE2FACE(const Array1<float>& node, Array2<float>& face) {
  const GEO_DEF& g = g_geo;
  for (int i = 1; i <= g.ncells; ++i) {
    const int n = g.ncface(i);
    for (int k = 1; k <= n; ++k)
      face(k, i) = 0.5f * (node(g.cell2node(k, i)) + node(g.cell2node(k == n ? 1 : k + 1, i)));
  }
}

}  // namespace tqr
