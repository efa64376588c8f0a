// Cell and face geometry of Cartesian and telescoping grids.
//
// From the centres, sizes, neighbours and face direction codes left by the grid reader this
// builds, once at start-up, the cell areas, the back-reference of every face, face lengths,
// outward normals, centre distances, centre-to-face vectors split into normal and tangential
// parts, the regular and joint cell lists, the faces each cell owns and the global centres.
// All face geometry is in the unrotated grid frame; only lon and lat are global.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "geospatial/coord_convert.h"
#include "geospatial/geo.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

void GEO_INIT(const GEO_RUN& run) {
  if (g_geo.igridtype > 1) {
    GEO_INIT_POLY(run.listings);
  } else {
    GEO_INIT_CART();
  }
  if (g_geo.bathyupdate) GEO_INIT_BATHYDATA(run.timehrs, run.ramp);
  GEO_LATITUDE_FROM_PROJECTION();
  // A UTM grid reaching beyond its zone's strip loses accuracy in every geographic position the
  // run takes of it (met grids, tidal databases, nesting parents): said once at start-up, whatever
  // the inputs. The grid's centres: the global centres, or a mesh's own centres.
  const GEO_DEF& g = g_geo;
  if (g.projfl.hcoordsys == 1 && g.ncells > 0) {
    const bool poly = g.ncellpoly > 0;
    const Array1<float>& cx = poly ? g.x : g.lon;
    const Array1<float>& cy = poly ? g.y : g.lat;
    PROJ_WARN_UTM_REACH(g.projfl.hzone, g.avglat < 0.0f, g.ncells, cx.data(), cy.data());
  }
}

void GEO_LATITUDE_FROM_PROJECTION() {
  GEO_DEF& g = g_geo;
  const PROJ_TYPE& p = g.projfl;
  if (g.avglatsource != 0 || g.ncells < 1 || !PROJ_HAS_ZONE(p)) return;
  // Centres in the projection: the global centres, or a mesh's own centres.
  const bool poly = g.ncellpoly > 0;
  const Array1<float>& cx = poly ? g.x : g.lon;
  const Array1<float>& cy = poly ? g.y : g.lat;
  double xlo = cx(1), xhi = cx(1), ylo = cy(1), yhi = cy(1);
  for (int i = 2; i <= g.ncells; ++i) {
    xlo = std::min(xlo, static_cast<double>(cx(i))), xhi = std::max(xhi, static_cast<double>(cx(i)));
    ylo = std::min(ylo, static_cast<double>(cy(i))), yhi = std::max(yhi, static_cast<double>(cy(i)));
  }
  const double x = 0.5 * (xlo + xhi), y = 0.5 * (ylo + yhi);
  double lat = 0.0;
  std::string why;
  if (!PROJ_POINT_LATITUDE(p, x, y, lat, why))
    DIAG_PRINT_ERROR("Cannot find the latitude of the grid centre for the Coriolis parameter",
                     "  Centre: " + fmt::list_double(x) + "," + fmt::list_double(y) + " in " + p.hcoordsysname +
                         " zone " + fmt::I0(p.hzone) + " (HORIZONTAL_PROJECTION_BEGIN block)",
                     "  " + why, "  Give the card AVERAGE_LATITUDE");
  g.avglat = static_cast<float>(lat);
  g.avglatsource = 3;
}

void area_statistics() {
  GEO_DEF& g = g_geo;
  float sum = 0.0f;
  g.areamin = FLT_MAX;
  g.areamax = -FLT_MAX;
  for (int i = 1; i <= g.ncells; ++i) {
    sum += g.areap(i);
    g.areamin = std::min(g.areamin, g.areap(i));
    g.areamax = std::max(g.areamax, g.areap(i));
  }
  g.areaavg = g.ncells > 0 ? sum / static_cast<float>(g.ncells) : 0.0f;
}

void grid_to_global(float x, float y, float& gx, float& gy) {
  const GEO_DEF& g = g_geo;
  const float th = g.gridangle * 0.017453292f;
  const float c = std::cos(th), s = std::sin(th);
  gx = g.xorigin + x * c - y * s;
  gy = g.yorigin + x * s + y * c;
}

namespace {

// Entry `code` of a name table, trimmed; blank when the code is outside the table.
std::string table_name(const Array1<std::string>& t, int code) {
  return code >= t.lbound() && code <= t.ubound() ? t(code) : std::string();
}

[[noreturn]] void connectivity_error() {
  DIAG_PRINT_ERROR("Problem in calculating backwards cell to cell connectivity");
}

}  // namespace

void GEO_INIT_CART() {
  GEO_DEF& g = g_geo;
  const PROJ_TYPE& p = g.projfl;
  if (p.hunits != 2) DIAG_PRINT_ERROR("Input horizontal units must be meters");

  const int ncells = g.ncells, nD = g.ncellsD, nf = g.nfacemax;

  // Areas and their statistics over the active cells.
  g.areap.resize(nD, 0.0f);
  for (int i = 1; i <= nD; ++i) g.areap(i) = g.dx(i) * g.dy(i);
  area_statistics();

  // Slot of every face as seen from its neighbour.
  g.nbrface.resize(nf, nD, 0);
  for (int i = 1; i <= ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i), d = g.idirface(k, i);
      if (j < 1 || j > nD) connectivity_error();
      if (j > ncells) {
        if (d >= 1 && d <= 4) g.nbrface(k, i) = g.idiropp(d);
      } else {
        for (int m = 1; m <= g.ncface(j); ++m)
          if (g.cell2cell(m, j) == i) g.nbrface(k, i) = m;
      }
      if (g.nbrface(k, i) == 0) connectivity_error();
    }

  // Face lengths: the shorter of the two extents along the face.
  g.ds.resize(nf, nD, 0.0f);
  for (int i = 1; i <= ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i), d = g.idirface(k, i);
      if (d == 1 || d == 3) g.ds(k, i) = std::min(g.dx(i), g.dx(j));
      else if (d == 2 || d == 4) g.ds(k, i) = std::min(g.dy(i), g.dy(j));
      if (!(g.ds(k, i) >= 1e-20f))
        DIAG_PRINT_ERROR("Problem in calculating cell face length at: ",
                         "  Cell: " + fmt::I0(CELL_ID(g_geo, i)), "  Face: " + fmt::I0(k),
                         "  Neighbor: " + fmt::I0(j > ncells ? 0 : CELL_ID(g_geo, j)));
    }

  // Straight distance between the two centres.
  g.dc.resize(nf, nD, 0.0f);
  for (int i = 1; i <= ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      const float ddx = g.x(i) - g.x(j), ddy = g.y(i) - g.y(j);
      g.dc(k, i) = std::sqrt(ddx * ddx + ddy * ddy);
    }

  // Regular and joint cells: a neighbour more than 1.2 times longer along the common face (or
  // shorter than 0.8 times) makes both cells joint. Faces towards dummy cells do not count.
  std::vector<char> joint(static_cast<size_t>(ncells) + 1, 0);
  for (int i = 1; i <= ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i), d = g.idirface(k, i);
      if (j > ncells) continue;
      const float r = (d == 2 || d == 4) ? g.dy(i) / g.dy(j) : g.dx(i) / g.dx(j);
      if (r < 0.8f || r > 1.2f) joint[static_cast<size_t>(i)] = joint[static_cast<size_t>(j)] = 1;
    }
  g.ncelljoint = static_cast<int>(std::count(joint.begin() + 1, joint.end(), 1));
  g.ncellsimple = ncells - g.ncelljoint;
  g.idcellsimple.resize(g.ncellsimple, 0);
  g.idcelljoint.resize(g.ncelljoint, 0);
  int nsimple = 0, njoint = 0;
  for (int i = 1; i <= ncells; ++i) {
    if (joint[static_cast<size_t>(i)]) {
      if (njoint < g.ncelljoint) g.idcelljoint(njoint + 1) = i;
      ++njoint;
    } else {
      if (nsimple < g.ncellsimple) g.idcellsimple(nsimple + 1) = i;
      ++nsimple;
    }
  }
  if (nsimple != g.ncellsimple || njoint != g.ncelljoint)
    DIAG_PRINT_ERROR("Problem simple and joint cells", "  Simple cells: " + fmt::I0(nsimple),
                     "  Joint cells: " + fmt::I0(njoint), "  Total cells: " + fmt::I0(ncells));

  // Face ownership: each face belongs to the first of its two cells that reaches it.
  g.nuface.resize(nD, 0);
  g.nxface.resize(nD, 0);
  g.nyface.resize(nD, 0);
  g.kuface.resize(nf, nD, 0);
  g.kxface.resize(g.nstencilreg, nD, 0);
  g.kyface.resize(g.nstencilreg, nD, 0);
  Array2<char> assigned(nf, nD, 0);
  for (int i = 1; i <= ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      if (assigned(k, i)) continue;
      assigned(k, i) = 1;
      assigned(g.nbrface(k, i), g.cell2cell(k, i)) = 1;
      g.kuface(++g.nuface(i), i) = k;
      const int d = g.idirface(k, i);
      if (d == 2 || d == 4) {
        if (g.nxface(i) < g.nstencilreg) g.kxface(++g.nxface(i), i) = k;
      } else if (g.nyface(i) < g.nstencilreg) {
        g.kyface(++g.nyface(i), i) = k;
      }
    }

  // Normals, normal distances and centre-to-face vectors by direction code. A face is as long as
  // the smaller of its two cells, so its centre lies on the line through the smaller cell's
  // centre: the larger cell sees it offset along the face by the distance between the two
  // centres, the smaller (or an equal) cell straight ahead. The skewness corrections rely on the
  // offset sitting on the larger cell's side only, whatever the cell numbering.
  for (Array2<float>* a : {&g.fnx, &g.fny, &g.dn, &g.rx, &g.ry}) a->resize(nf, nD, 0.0f);
  for (int i = 1; i <= ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      const float along_x = g.dx(j) < g.dx(i) ? g.x(j) - g.x(i) : 0.0f;
      const float along_y = g.dy(j) < g.dy(i) ? g.y(j) - g.y(i) : 0.0f;
      switch (g.idirface(k, i)) {
        case 1:
          g.fny(k, i) = 1.0f;
          g.dn(k, i) = std::fabs(g.y(j) - g.y(i));
          g.rx(k, i) = along_x;
          g.ry(k, i) = 0.5f * g.dy(i);
          break;
        case 2:
          g.fnx(k, i) = 1.0f;
          g.dn(k, i) = std::fabs(g.x(j) - g.x(i));
          g.rx(k, i) = 0.5f * g.dx(i);
          g.ry(k, i) = along_y;
          break;
        case 3:
          g.fny(k, i) = -1.0f;
          g.dn(k, i) = std::fabs(g.y(j) - g.y(i));
          g.rx(k, i) = along_x;
          g.ry(k, i) = -0.5f * g.dy(i);
          break;
        case 4:
          g.fnx(k, i) = -1.0f;
          g.dn(k, i) = std::fabs(g.x(j) - g.x(i));
          g.rx(k, i) = -0.5f * g.dx(i);
          g.ry(k, i) = along_y;
          break;
        default:
          DIAG_PRINT_ERROR("Problem calculating unit vectors for Cartesian grid");
      }
      // Coinciding centres (a damaged grid file) leave no distance to divide by.
      if (!(g.dn(k, i) > 0.0f))
        DIAG_PRINT_ERROR("Problem in calculating cell centre distance at: ",
                         "  Cell: " + fmt::I0(CELL_ID(g_geo, i)), "  Face: " + fmt::I0(k),
                         "  Neighbor: " + fmt::I0(j > ncells ? 0 : CELL_ID(g_geo, j)));
    }

  // Derived face vectors.
  for (Array2<float>* a : {&g.rnx, &g.rny, &g.rpx, &g.rpy, &g.facevecx, &g.facevecy, &g.dsx, &g.dsy,
                           &g.dsxy})
    a->resize(nf, nD, 0.0f);
  for (int i = 1; i <= ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      g.rnx(k, i) = std::fabs(g.rx(k, i)) * g.fnx(k, i);
      g.rny(k, i) = std::fabs(g.ry(k, i)) * g.fny(k, i);
      g.facevecy(k, i) = g.fnx(k, i) * g.dn(k, i);
      g.facevecx(k, i) = g.fny(k, i) * g.dn(k, i);
      g.rpx(k, i) = g.rx(k, i) - g.rnx(k, i);
      g.rpy(k, i) = g.ry(k, i) - g.rny(k, i);
      g.dsx(k, i) = g.fnx(k, i) * g.ds(k, i);
      g.dsy(k, i) = g.fny(k, i) * g.ds(k, i);
      g.dsxy(k, i) = g.ds(k, i) / g.dn(k, i);
    }

  // Global centres.
  g.lon.resize(nD, 0.0f);
  g.lat.resize(nD, 0.0f);
  for (int i = 1; i <= nD; ++i) grid_to_global(g.x(i), g.y(i), g.lon(i), g.lat(i));

  // Projection texts for output headers.
  const PROJ_NAME_TABLES& t = g.names;
  g.hprojdesc = "\"" + table_name(t.datumnames, p.hdatum) + ", " +
                table_name(t.projsysnames, p.hcoordsys) + ", ZONE " + fmt::I(p.hzone, 4) + ", " +
                table_name(t.hunitnames, p.hunits) + "\"";
  g.vprojdesc = "\"" + table_name(t.vdatumnames, p.vdatum) + ", " +
                table_name(t.vunitnames, p.vunits) + "\"";

  g.dzbx.resize(nD, 0.0f);
  g.dzby.resize(nD, 0.0f);
}

}  // namespace tqr
