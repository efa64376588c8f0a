// Grid module record, its defaults and the grid cards.
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geospatial/geo.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

GEO_DEF g_geo;

void GEO_DEFAULT() {
  GEO_DEF& g = g_geo;
  // Names the command line and the card pre-scan may already have set, the origin-card count
  // (the start-up counts it itself) and the grid size are kept; everything else starts afresh.
  GEO_DEF fresh;
  fresh.bathypath = std::move(g.bathypath);
  fresh.celltypepath = std::move(g.celltypepath);
  fresh.latfile = std::move(g.latfile);
  fresh.lonfile = std::move(g.lonfile);
  fresh.bathyupdfile = std::move(g.bathyupdfile);
  fresh.bathyupdpath = std::move(g.bathyupdpath);
  fresh.bathyupdate = g.bathyupdate;
  fresh.ni = g.ni;
  fresh.nj = g.nj;
  fresh.ngridorigin = g.ngridorigin;
  fresh.projfl = std::move(g.projfl);
  g = std::move(fresh);  // direction tables and projection name tables come filled

  PROJ_DEFAULT(g.projfl);
  ASSIGN_PROJ_NAMES(g.projfl);
}

namespace {

// The card's values as texts (list-directed items after the card name). Fewer than `n` values
// stop the run: a value is never taken from the following lines.
std::vector<std::string> card_texts(size_t n) {
  const std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  std::string name;
  r.text(name, 37);
  std::vector<std::string> v(n);
  for (auto& s : v)
    if (!r.text(s) || trim(s).empty()) card_value_error(line, "  Missing Card Value");
  for (auto& s : v) s = rtrim(s);
  return v;
}

bool is(const std::string& card, std::string_view name) { return padded_equal(card, name); }

}  // namespace

namespace {
// A world position beyond any map projection's coordinates leaves single precision no metres
// for the cell positions.
void check_origin(float v) {
  card_value_check(std::isfinite(v) && std::fabs(v) <= 1.0e8f, "at most 100000000 m (100000 km) in size");
}
}  // namespace

void GEO_CARDS(const std::string& card, bool& found, bool fullpass, float kwbversion) {
  GEO_DEF& g = g_geo;
  found = true;
  int status = 0;
  if (is(card, "GRID_MODIFICATION_NUMBER")) {
    const std::string line = reread_card_line();
    ListReader r{std::string_view(line)};
    std::string name;
    int n = 0;
    r.text(name, 37);
    if (!r.integer(n)) card_value_error(line, r.failed() ? "  Invalid Card Value" : "  Missing Card Value");
    g.gridmodnum = n;
  } else if (is(card, "GRID_FILE")) {
    // A telescoping grid file, named on the command line or by a card, takes precedence.
    if (!g_run.telfile.empty() && g_run.telfile[0] != ' ') return;
    g_run.gridfile = with_flowpath(card_texts(1)[0]);
    const std::string ext = lower(rtrim(FILEEXT(g_run.gridfile))).substr(0, 3);
    if (ext == "2dm") g.igridtype = 2;
    else if (ext == "tel") g.igridtype = 1;
  } else if (is(card, "TELESCOPING") || is(card, "TELESCOPING_FILE")) {
    g_run.telfile = with_flowpath(card_texts(1)[0]);
  } else if (is(card, "BATHYMETRY_DATASET")) {
    g.bathypath = card_texts(2)[1];  // the depths are read from the grid file
  } else if (is(card, "BATHYMETRY_UPDATE_DATASET") || is(card, "BATHYMETRY_DATASETS")) {
    const auto v = card_texts(2);
    g.bathyupdfile = v[0];
    g.bathyupdpath = v[1];
    g.bathyupdate = true;
  } else if (is(card, "GRID_CELL_TYPES")) {
    g.celltypepath = card_texts(1)[0];
  } else if (is(card, "GRID_ANGLE")) {
    CARD_SCALAR(77, "deg", "deg", g.gridangle, status);
    // Card files of the pre-processing interface up to version 13 give the angle clockwise.
    if (kwbversion <= 13.0f) g.gridangle = 360.0f - g.gridangle;
  } else if (is(card, "GRID_ORIGIN_X")) {
    CARD_SCALAR(77, "m", "m", g.xorigin, status);
    if (fullpass) check_origin(g.xorigin);
    if (fullpass) ++g.ngridorigin;
  } else if (is(card, "GRID_ORIGIN_Y")) {
    CARD_SCALAR(77, "m", "m", g.yorigin, status);
    if (fullpass) check_origin(g.yorigin);
    if (fullpass) ++g.ngridorigin;
  } else if (is(card, "CELL_LATITUDES")) {
    CARD_DATASET(77, g_run.mpfile, g_run.flowpath, g.latfile, g.latpath, 0);
  } else if (is(card, "CELL_LONGITUDES")) {
    CARD_DATASET(77, g_run.mpfile, g_run.flowpath, g.lonfile, g.lonpath, 0);
  } else if (is(card, "AVERAGE_LATITUDE") || is(card, "LATITUDE_AVERAGE")) {
    CARD_SCALAR(77, "deg", "deg", g.avglat, status);
    g.avglatsource = 1;
  } else if (is(card, "AVERAGE_LONGITUDE")) {
    reread_card_line();  // accepted for older card files; not used
  } else if (is(card, "HORIZONTAL_PROJECTION_BEGIN") || is(card, "HORIZ_PROJ_BEGIN")) {
    if (fullpass) PROJ_HORIZ_BLOCK(77, g.projfl);
  } else if (is(card, "VERTICAL_PROJECTION_BEGIN") || is(card, "VERT_PROJ_BEGIN")) {
    if (fullpass) PROJ_VERT_BLOCK(77, g.projfl);
  } else {
    found = false;
  }
}

}  // namespace tqr
