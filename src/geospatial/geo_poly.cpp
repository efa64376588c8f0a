// Cell and face geometry of polygonal grids.
//
// From the mesh and its connectivity (mesh_2dm.cpp) this builds, once at start-up, the centroid,
// area and bed of every element and the geometry of each of its faces (POLYVAR), the mirrored
// geometry of the dummy cells, the centre distances across the faces, the faces each cell owns
// and the extended gradient stencil: the cells that share a corner node but not a face.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "geospatial/geo.h"
#include "geospatial/plane_geometry.h"
#include "io/ascii_textfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

constexpr int kStencilExt = 12;  // least width of the extended stencil

// Least area of an element over the square of its longest side. A node moved onto the line of
// an opposite side leaves a sliver whose area is the rounding of its coordinates: its face
// geometry and the weights built on it then overflow in the first step. A triangle at the limit is
// 5000 times longer than it is high.
constexpr double kSliverArea = 1.0e-4;

// Stops on an element whose corners cannot form a cell: two consecutive corners at the same
// place, corners that enclose no area (the centroid would divide by zero), or a sliver whose
// area lies below kSliverArea of the square of its longest side.
void check_corners(int i, int n, const float* xv, const float* yv) {
  for (int k = 0; k < n; ++k) {
    const int l = (k + 1) % n;
    if (xv[k] == xv[l] && yv[k] == yv[l])
      DIAG_PRINT_ERROR("Problem calculating polygonal cell geometry", "  Cell: " + fmt::I0(CELL_ID(g_geo, i)),
                       "  Corner nodes " + fmt::I0(NODE_ID(g_geo, g_geo.cell2node(k + 1, i))) + " and " +
                           fmt::I0(NODE_ID(g_geo, g_geo.cell2node(l + 1, i))) + " are at the same place",
                       MESH_ELEMENT_TEXT(i));
  }
  const float area = POLY_AREA(n, n, xv, yv);
  if (!(area > 0.0f))
    DIAG_PRINT_ERROR("Problem calculating polygonal cell geometry", "  Cell: " + fmt::I0(CELL_ID(g_geo, i)),
                     "  The corner nodes enclose no area", MESH_ELEMENT_TEXT(i));
  double longest = 0.0;
  for (int k = 0; k < n; ++k) {
    const int l = (k + 1) % n;
    longest = std::max(longest, std::hypot(static_cast<double>(xv[l]) - xv[k], static_cast<double>(yv[l]) - yv[k]));
  }
  if (!(static_cast<double>(area) >= kSliverArea * longest * longest))
    DIAG_PRINT_ERROR("Problem calculating polygonal cell geometry", "  Cell: " + fmt::I0(CELL_ID(g_geo, i)),
                     "  The corner nodes enclose almost no area (a sliver): " + exact_text(area) +
                         " m2 against a longest side of " + exact_text(longest) + " m",
                     "  An element's area must be at least " + exact_text(kSliverArea) +
                         " times the square of its longest side",
                     MESH_ELEMENT_TEXT(i));
}

void write_geo_listing() {
  const GEO_DEF& g = g_geo;
  const std::string file = rtrim(g_run.flowpath) + rtrim(g_run.casename) + "_geo.txt";
  std::ofstream out;
  open_or_stop(out, file, std::ios::out | std::ios::trunc);
  auto e = [](float v) { return " " + fmt::E(v, 12, 4); };
  out << fmt::list_int(g.ncellsD) << fmt::list_int(g.nfacemax) << '\n';
  for (int i = 1; i <= g.ncellsD; ++i) {
    out << "     i,       x,          y,        areap,   ncface\n";
    out << fmt::I(i, 6) << e(g.x(i)) << e(g.y(i)) << e(g.areap(i)) << fmt::I(g.ncface(i), 4) << '\n';
    out << "         k, cell2cell,   fnx,      fny,        ds,        dsx,       dsy,      "
        << "   rx,         ry,        rnx,        rny,        rpx,        rpy,         dsxy,       dn\n";
    for (int k = 1; k <= g.ncface(i); ++k) {
      out << std::string(8, ' ') << fmt::I(k, 2) << fmt::I(g.cell2cell(k, i), 8) << "  "
          << fmt::F(g.fnx(k, i), 10, 5) << fmt::F(g.fny(k, i), 10, 5);
      for (const Array2<float>* a : {&g.ds, &g.dsx, &g.dsy, &g.rx, &g.ry, &g.rnx, &g.rny, &g.rpx,
                                     &g.rpy, &g.dsxy, &g.dn})
        out << e((*a)(k, i));
      out << '\n';
    }
  }
  close_or_stop(out, file);
}

}  // namespace

void GEO_INIT_POLY(const GeoListings& listings) {
  GEO_DEF& g = g_geo;
  const int ncells = g.ncells, nD = g.ncellsD, nf = g.nfacemax;

  for (Array1<float>* a : {&g.zb, &g.dzbx, &g.dzby, &g.x, &g.y, &g.areap}) a->resize(nD, 0.0f);
  for (Array2<float>* a : {&g.zbk, &g.fnx, &g.fny, &g.ds, &g.dsx, &g.dsy, &g.rx, &g.ry, &g.rnx,
                           &g.rny, &g.rpx, &g.rpy})
    a->resize(nf, nD, 0.0f);

  // Elements: bed as the mean of the corner nodes, geometry from the corner polygon.
  std::vector<float> xv(static_cast<size_t>(nf)), yv(static_cast<size_t>(nf));
  std::vector<float> out(11 * static_cast<size_t>(nf));
  for (int i = 1; i <= ncells; ++i) {
    const int n = g.ncface(i);
    float zsum = 0.0f;
    for (int k = 1; k <= n; ++k) {
      const int node = g.cell2node(k, i);
      zsum += g.zbnode(node);
      xv[static_cast<size_t>(k - 1)] = g.xnode(node);
      yv[static_cast<size_t>(k - 1)] = g.ynode(node);
    }
    g.zb(i) = zsum / static_cast<float>(n);
    check_corners(i, n, xv.data(), yv.data());
    float* o = out.data();
    const size_t s = static_cast<size_t>(nf);
    POLYVAR(nf, n, xv.data(), yv.data(), g.areap(i), g.x(i), g.y(i), o, o + s, o + 2 * s, o + 3 * s,
            o + 4 * s, o + 5 * s, o + 6 * s, o + 7 * s, o + 8 * s, o + 9 * s, o + 10 * s);
    Array2<float>* rows[11] = {&g.fnx, &g.fny, &g.ds, &g.dsx, &g.dsy, &g.rx,
                               &g.ry,  &g.rnx, &g.rny, &g.rpx, &g.rpy};
    for (size_t r = 0; r < 11; ++r)
      for (int k = 1; k <= n; ++k) (*rows[r])(k, i) = out[r * s + static_cast<size_t>(k - 1)];
  }

  // Dummy cells: the mirror image of the active neighbour across the shared face.
  for (int d = ncells + 1; d <= nD; ++d) {
    const int w = g.cell2cell(1, d), m = g.nbrface(1, d);
    g.areap(d) = g.areap(w);
    g.zb(d) = g.zb(w);
    g.ds(1, d) = g.ds(m, w);
    g.x(d) = g.x(w) + 2.0f * g.rnx(m, w);
    g.y(d) = g.y(w) + 2.0f * g.rny(m, w);
    g.rx(1, d) = g.x(w) + g.rx(m, w) - g.x(d);
    g.ry(1, d) = g.y(w) + g.ry(m, w) - g.y(d);
    for (Array2<float>* a : {&g.fnx, &g.fny, &g.dsx, &g.dsy, &g.rnx, &g.rny, &g.rpx, &g.rpy})
      (*a)(1, d) = -(*a)(m, w);
  }

  area_statistics();

  // World centres: mesh nodes are already in the grid's projection, so every element centre
  // and dummy cell is at its own position there.
  g.lon = g.x;
  g.lat = g.y;

  // Distances between the centres across each face.
  for (Array2<float>* a : {&g.dc, &g.dsxy, &g.dn, &g.facevecy, &g.facevecx}) a->resize(nf, nD, 0.0f);
  for (int i = 1; i <= nD; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i), m = g.nbrface(k, i);
      g.dn(k, i) = std::sqrt(g.rnx(k, i) * g.rnx(k, i) + g.rny(k, i) * g.rny(k, i)) +
                   std::sqrt(g.rnx(m, nb) * g.rnx(m, nb) + g.rny(m, nb) * g.rny(m, nb));
      g.facevecy(k, i) = g.fnx(k, i) * g.dn(k, i);
      g.facevecx(k, i) = g.fny(k, i) * g.dn(k, i);
      g.dsxy(k, i) = g.ds(k, i) / g.dn(k, i);
      const float ddx = g.x(i) - g.x(nb), ddy = g.y(i) - g.y(nb);
      g.dc(k, i) = std::sqrt(ddx * ddx + ddy * ddy);
    }

  g.ncellpoly = ncells;

  // Face ownership: a face between two elements belongs to the lower-numbered one, a boundary
  // face to its element.
  g.nuface.resize(nD, 0);
  g.kuface.resize(nf, nD, 0);
  Array2<char> taken(nf, nD, 0);
  for (int i = 1; i <= ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      if (taken(k, i)) continue;
      g.kuface(++g.nuface(i), i) = k;
      taken(g.nbrface(k, i), g.cell2cell(k, i)) = 1;
    }

  // Extended stencil: the cells around the corner nodes that are neither the cell nor one of
  // its face neighbours, in node and list order (a cell reached through two corners twice). The
  // table is as wide as the longest stencil of the mesh (at least 12): nodes in many cells, as
  // mesh generators make them, give long ones.
  auto each_ext = [&](int i, auto take) {
    const int n = g.ncface(i);
    for (int q = 1; q <= n; ++q) {
      const int node = g.cell2node(q, i);
      for (int l = 1; l <= g.nncell(node); ++l) {
        const int c = g.node2cell(l, node);
        if (c == i || c == 0) continue;
        bool neighbour = false;
        for (int k = 1; k <= n; ++k) neighbour = neighbour || g.cell2cell(k, i) == c;
        if (!neighbour) take(c);
      }
    }
  };
  g.nstencilext = kStencilExt;
  for (int i = 1; i <= nD; ++i) {
    int count = 0;
    each_ext(i, [&](int) { ++count; });
    g.nstencilext = std::max(g.nstencilext, count);
  }
  g.cellext.resize(g.nstencilext, nD, 0);
  g.ncellext.resize(nD, 0);
  for (int i = 1; i <= nD; ++i) each_ext(i, [&](int c) { g.cellext(++g.ncellext(i), i) = c; });

  if (listings[6]) write_geo_listing();
}

}  // namespace tqr
