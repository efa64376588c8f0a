// STAND-IN: replaced by the real grid module (defaults, cards, grid readers, geometry, summary).
// The grid readers build a fixed 3 x 3 grid of active cells, 1 m deep, from any existing grid
// file, so the run frame can be exercised before the real readers exist.
#include <string>

#include "geospatial/geo.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

GEO_DEF g_geo;

void GEO_DEFAULT() {
  const int ngridorigin = g_geo.ngridorigin;
  const std::string bathypath = g_geo.bathypath, celltypepath = g_geo.celltypepath;
  g_geo = GEO_DEF{};
  g_geo.ngridorigin = ngridorigin;
  g_geo.bathypath = bathypath;
  g_geo.celltypepath = celltypepath;
}

namespace {

// Re-reads the current card line and returns its first value as a text.
std::string card_text_value() {
  CardFile& cf = card_unit(77);
  cf.backspace();
  ListReader r(cf);
  std::string name, value;
  r.text(name, 37);
  r.text(value, 200);
  return rtrim(value);
}

std::string with_flowpath(const std::string& file) {
  std::string folder, name, ext;
  FILEPARTS(file, folder, name, ext);
  return rtrim(folder).empty() ? rtrim(g_run.flowpath) + file : file;
}

}  // namespace

void GEO_CARDS(const std::string& card, bool& found, bool fullpass) {
  found = true;
  const std::string c = rtrim(card);
  int status = 0;
  if (c == "GRID_FILE") {
    std::string v = card_text_value();
    if (!rtrim(g_run.telfile).empty()) return;
    g_run.gridfile = with_flowpath(v);
    std::string e = lower(FILEEXT(g_run.gridfile)).substr(0, 3);
    if (e == "2dm") g_geo.igridtype = 2;
    else if (e == "tel") g_geo.igridtype = 1;
  } else if (c == "TELESCOPING" || c == "TELESCOPING_FILE") {
    g_run.telfile = with_flowpath(card_text_value());
  } else if (c == "GRID_ORIGIN_X") {
    CARD_SCALAR(77, "m", "m", g_geo.xorigin, status);
    if (fullpass) ++g_geo.ngridorigin;
  } else if (c == "GRID_ORIGIN_Y") {
    CARD_SCALAR(77, "m", "m", g_geo.yorigin, status);
    if (fullpass) ++g_geo.ngridorigin;
  } else if (c == "GRID_ANGLE") {
    CARD_SCALAR(77, "deg", "deg", g_geo.gridangle, status);
  } else if (c == "CELL_LATITUDES") {
    CARD_DATASET(77, g_run.mpfile, g_run.flowpath, g_geo.latfile, g_geo.latpath, 0);
  } else if (c == "CELL_LONGITUDES") {
    CARD_DATASET(77, g_run.mpfile, g_run.flowpath, g_geo.lonfile, g_geo.lonpath, 0);
  } else {
    found = false;
  }
}

void ASSIGN_PROJ_NAMES(PROJ_TYPE&) {}

namespace {

// A structured grid of ni x nj active cells with one dummy cell beyond every open side.
void build_fixed_grid(int ni, int nj, float depth) {
  GEO_DEF& g = g_geo;
  g.ni = ni;
  g.nj = nj;
  g.nfacemax = 4;
  g.ncellsfull = ni * nj;
  g.ncells = ni * nj;
  g.ncellsD = g.ncells + 2 * ni + 2 * nj;
  g.full2cell.resize(g.ncellsfull);
  g.cell2full.resize(g.ncellsfull);
  g.x.resize(g.ncellsD);
  g.y.resize(g.ncellsD);
  g.dx.resize(g.ncellsD, 1.0f);
  g.dy.resize(g.ncellsD, 1.0f);
  g.zb.resize(g.ncellsD, -depth);
  g.ncface.resize(g.ncellsD, 4);
  g.cell2cell.resize(4, g.ncellsD);
  g.zbk.resize(4, g.ncellsD);
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      int k = (j - 1) * ni + i;
      g.full2cell(k) = k;
      g.cell2full(k) = k;
      g.x(k) = i - 0.5f;
      g.y(k) = j - 0.5f;
      if (j < nj) g.cell2cell(1, k) = k + ni;
      if (i < ni) g.cell2cell(2, k) = k + 1;
      if (j > 1) g.cell2cell(3, k) = k - ni;
      if (i > 1) g.cell2cell(4, k) = k - 1;
    }
  static const int opp[5] = {0, 3, 4, 1, 2};
  int d = g.ncells;
  for (int c = 1; c <= g.ncells; ++c)
    for (int f = 1; f <= 4; ++f)
      if (g.cell2cell(f, c) == 0) {
        ++d;
        g.cell2cell(f, c) = d;
        g.cell2cell(opp[f], d) = c;
        g.x(d) = g.x(c) + (f == 2 ? 1.0f : f == 4 ? -1.0f : 0.0f);
        g.y(d) = g.y(c) + (f == 1 ? 1.0f : f == 3 ? -1.0f : 0.0f);
      }
}

}  // namespace

void READ_TEL() { build_fixed_grid(3, 3, 1.0f); }
void READ_GRID_VOQA() { build_fixed_grid(3, 3, 1.0f); }
void READ_GRID_CART() { build_fixed_grid(3, 3, 1.0f); }

void GEO_INIT() {
  g_geo.dzbx.resize(g_geo.ncellsD);
  g_geo.dzby.resize(g_geo.ncellsD);
}

void GEO_PRINT() {}

}  // namespace tqr
