// Grid module: counts, cell and face arrays of the flow grid, grid cards and grid readers.
#pragma once

#include <string>

#include "utilities/array.h"

namespace tqr {

// Horizontal and vertical projection of a grid (codes and their printable names).
struct PROJ_TYPE {
  int ihdatum = 0, ihcoord = 0, ihunits = 0, izone = 0;  // horizontal datum, system, units, zone
  int ivdatum = 0, ivunits = 0;                           // vertical datum and units
  std::string hdatum, hcoord, hunits, vdatum, vunits;     // names filled by ASSIGN_PROJ_NAMES
};

struct GEO_DEF {
  int igridtype = 0;  // 0 Cartesian, 1 telescoping, 2 polygonal
  int ncellsfull = 0, ncells = 0, ncellsD = 0;
  int ni = 0, nj = 0;
  int nfacemax = 4;
  int ncellpoly = 0;
  int ngridorigin = 0;  // GRID_ORIGIN_X/Y cards taken in the start-up card pass (not reset by GEO_DEFAULT)
  float gridangle = 0.0f, xorigin = 0.0f, yorigin = 0.0f, avglat = 0.0f;

  std::string bathypath, celltypepath;
  std::string latfile, latpath, lonfile, lonpath;
  PROJ_TYPE projfl;

  Array1<int> full2cell, cell2full;  // full-grid id <-> active cell
  Array1<float> x, y, dx, dy, zb, dzbx, dzby;
  Array1<int> ncface;
  Array2<int> cell2cell;  // (face, cell)
  Array2<float> zbk;      // (face, cell)
};
extern GEO_DEF g_geo;

void GEO_DEFAULT();
// Grid card reader; `fullpass` is set in the start-up card pass and clear in the scheme pre-scan.
void GEO_CARDS(const std::string& card, bool& found, bool fullpass);
void ASSIGN_PROJ_NAMES(PROJ_TYPE& proj);
void READ_TEL();
void READ_GRID_VOQA();
void READ_GRID_CART();
void GEO_INIT();
void GEO_PRINT();

}  // namespace tqr
