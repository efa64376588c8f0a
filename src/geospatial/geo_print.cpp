// Grid section of the start-up summary.
#include <iostream>
#include <string>
#include <vector>

#include "geospatial/geo.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

std::string value_line(const std::string& label, const std::string& value) {
  return summary_line(label, value);
}

std::string unit_value(float v, const std::string& unit) {
  return rtrim(VSTRLZ4(v, "(f0.3)")) + unit;
}

std::string name_and_ext(const std::string& file) {
  std::string folder, name, ext;
  FILEPARTS(file, folder, name, ext);
  return rtrim(name) + "." + rtrim(ext);
}

}  // namespace

void GEO_PRINT(bool write_ascii, const std::string& outbase) {
  const GEO_DEF& g = g_geo;
  const PROJ_TYPE& p = g.projfl;
  std::vector<std::string> L;
  L.emplace_back();
  L.push_back(" Grid ");
  // The command line names a telescoping file for every grid that is not a text grid; it is the
  // grid file only when the grid was read from it.
  const bool tel = g.igridtype == 1 && !g_run.telfile.empty() && g_run.telfile[0] != ' ';
  L.push_back(value_line("  Grid File:", name_and_ext(tel ? g_run.telfile : g_run.gridfile)));
  if (g.igridtype < 2) {
    if (!g.bathypath.empty() && g.bathypath[0] != ' ')
      L.push_back(value_line("  Depth Dataset:", g.bathypath));
    L.push_back(value_line("  Orientation:", unit_value(360.0f - g.gridangle, " deg")));
    L.push_back(value_line("  x-Origin:", unit_value(g.xorigin, " m")));
    L.push_back(value_line("  y-Origin:", unit_value(g.yorigin, " m")));
  }
  L.push_back(value_line("  Average Latitude:", unit_value(g.avglat, " deg")));
  if (g.avglatsource == 3) L.push_back(value_line("    Latitude From:", "GRID CENTRE THROUGH THE PROJECTION"));
  // A mesh's ghost cells behind its boundary edges are no cells of the mesh.
  L.push_back(value_line("  Total cells:", fmt::I0(g.ncellpoly > 0 ? g.ncells : g.ncellsD)));
  L.push_back(value_line("  Active cells:", fmt::I0(g.ncells)));
  if (g.igridtype == 1) {
    L.push_back(value_line("  Telescoping:", "ON"));
    L.push_back(value_line("  Regular cells:", fmt::I0(g.ncellsimple)));
    L.push_back(value_line("  Joint cells:", fmt::I0(g.ncelljoint)));
  } else {
    L.push_back(value_line("  Telescoping:", "OFF"));
  }
  L.push_back(" " + std::string("  Horizontal Projection"));
  L.push_back(value_line("    Coordinate System:", p.hcoordsysname));
  if (p.hcoordsys != kProjLocal) {
    L.push_back(value_line("    Datum:", p.hdatumname));
    L.push_back(value_line("    Zone:", fmt::I0(p.hzone)));
  }
  L.push_back(value_line("    Units:", p.hunitsname));

  summary_block(L);

  if (write_ascii && g.igridtype == 0) {
    DIAG_PRINT_MESSAGE("Writing ASCII grid file");
    GRID_CART_WRITE_ASCII(outbase);
  }
}

}  // namespace tqr
