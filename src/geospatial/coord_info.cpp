// Coordinate information of a model-data grid file: the "Coordinates" group beside the grid's
// cell-type group, its units and datum attributes and its WKT text, read into g_geo.projfl.
#include <algorithm>
#include <string>

#include "geospatial/geo.h"
#include "geospatial/zone_names.h"
#include "modeldata/voqa.h"
#include "modeldata/voqa_calls.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// ---- WKT text -------------------------------------------------------------------------------
constexpr size_t kWktWidth = 1000;
constexpr size_t kDatumWidth = 100;

// The text from `first` up to (excluding) `last`, or empty when the range is not inside `w`.
std::string slice(const std::string& w, size_t first, size_t last) {
  if (first == std::string::npos || last == std::string::npos || first >= last || last > w.size())
    return std::string();
  return w.substr(first, last - first);
}

// Projection name (before the first underscore) and zone text (after it) of PROJCS["name",GEOGCS.
void projection_texts(const std::string& w, std::string& name, std::string& zone) {
  name.clear();
  zone.clear();
  const size_t p = w.find("PROJCS"), g = w.find("GEOGCS");
  if (p == std::string::npos || g == std::string::npos || g < 2) return;
  const size_t first = p + 8, last = g - 2;
  name = slice(w, first, last);
  const size_t us = w.find('_');
  if (name.empty() || us == std::string::npos || us < first || us >= last) return;
  name = slice(w, first, us);
  zone = slice(w, us + 1, last);
}

// DATUM["text",SPHEROID: the datum text, at most 100 characters.
std::string datum_text(const std::string& w) {
  const size_t d = w.find("DATUM"), s = w.find("SPHEROID");
  if (d == std::string::npos || s == std::string::npos || s < 2) return std::string();
  return slice(w, d + 7, s - 2).substr(0, kDatumWidth);
}

// A four-character integer field: blanks read as 0, and so does a field that is not a number.
int read_i4(const std::string& text) {
  const std::string f = trim(text.substr(0, std::min<size_t>(4, text.size())));
  if (f.empty() || f.find_first_not_of("+-0123456789") != std::string::npos) return 0;
  try {
    return std::stoi(f);
  } catch (...) {
    return 0;
  }
}

std::string name_or_blank(const Array1<std::string>& t, int code) {
  return code >= t.lbound() && code <= t.ubound() ? t(code) : std::string();
}

std::string before_last_slash(const std::string& path) {
  const size_t k = path.rfind('/');
  return k == std::string::npos ? std::string() : path.substr(0, k);
}

}  // namespace

void GET_COORD_INFO() {
  GEO_DEF& g = g_geo;
  PROJ_TYPE& p = g.projfl;
  const std::string file = rtrim(g_run.gridfile);
  VqId fid = -1;
  VqStatus st = 0;
  VQ_OPEN_FILE(file, true, fid, st);
  if (!vqOk(st)) DIAG_PRINT_ERROR("Could not open grid file: ", file);
  VqHandle fh(fid);

  // The grid group holds the cell-type group; the coordinate group lies directly below it.
  std::string gridpath = before_last_slash(before_last_slash(rtrim(g.celltypepath)));
  if (gridpath.empty()) gridpath = "/";
  VqId gid = -1, cid = -1;
  VQ_OPEN_GROUP(fh.get(), gridpath, gid, st);
  VqHandle gh(vqOk(st) ? gid : -1);
  if (gh) VQ_OPEN_COORDINATE_GROUP(gh.get(), cid, st);
  VqHandle ch(gh && vqOk(st) ? cid : -1);
  if (!ch) {
    g.hprojdesc = "\"Local, m\"";
    g.vprojdesc = "\"Local, m\"";
    return;
  }

  int hunits = -1, vunits = -1, vdatum = -1, version = 1;
  VQ_GET_HORIZ_UNITS(ch.get(), hunits, st);
  std::string htext;
  if (hunits == 0 || hunits == 1) {
    htext = hunits == 0 ? "US ft" : "Intl ft";
    p.hunits = 1;
  } else {
    htext = "m";
    p.hunits = 2;
  }
  VQ_GET_VERT_UNITS(ch.get(), vunits, st);
  if (vunits == 0 || vunits == 1) p.vunits = 1;
  if (vunits == 2) p.vunits = 2;
  const std::string vutext = vunits == 0   ? "US ft"
                             : vunits == 1 ? "Intl ft"
                             : vunits == 2 ? "m"
                                           : name_or_blank(g.names.vunitnames, p.vunits);
  VQ_GET_VERT_DATUM(ch.get(), vdatum, st);
  if (vdatum >= 0 && vdatum <= 2) p.vdatum = vdatum == 0 ? 9 : vdatum == 1 ? 8 : 7;
  const std::string vdtext = vdatum == 0   ? "Local"
                             : vdatum == 1 ? "NGVD29"
                             : vdatum == 2 ? "NAVD88"
                                           : name_or_blank(g.names.vdatumnames, p.vdatum);
  VQ_GET_COORD_VERSION(ch.get(), version, st);  // not used

  int wktlen = 0;
  VQ_GET_WKT_STRING_SIZE(ch.get(), wktlen, st);
  if (!vqOk(st)) DIAG_PRINT_ERROR("Error reading WKT_STRING_SIZE");
  std::string wkt;
  VQ_GET_WKT(ch.get(), wkt, st);
  if (wkt.size() > kWktWidth) wkt.resize(kWktWidth);

  std::string projname, zonetext;
  projection_texts(wkt, projname, zonetext);
  // A projected grid whose zone cannot be read would be placed in zone 0, which no conversion
  // knows: the run stops naming the file and the projection text.
  auto bad_zone = [&](const std::string& rule) {
    const size_t p0 = wkt.find("PROJCS"), g0 = wkt.find("GEOGCS");
    const std::string text = g0 != std::string::npos && p0 + 8 < g0 ? slice(wkt, p0 + 8, g0 - 2) : zonetext;
    DIAG_PRINT_ERROR("Invalid Horizontal Coordinate Zone in the projection of grid file: " + file,
                     "  Projection text: " + text, rule);
  };
  if (projname.rfind("UTM", 0) == 0) {
    p.hcoordsys = 1;
    std::string z = zonetext.size() > 5 ? zonetext.substr(5) : std::string();
    const size_t us = z.find('_');
    z = us == std::string::npos ? std::string() : z.substr(0, us);
    p.hzone = read_i4(z);
    if (z.size() > 4 || p.hzone < 1 || p.hzone > 60)
      bad_zone("  UTM zones are 1 to 60, read as northern, written as UTM_Zone_<n>_<hemisphere>");
  } else if (projname.rfind("NAD83", 0) == 0 || projname.rfind("NAD27", 0) == 0) {
    projname = "State Plane";
    p.hcoordsys = 2;
    std::string fips;  // stays blank for a name the table does not hold
    ZONE2FIP(zonetext, fips);
    p.hzone = read_i4(fips);
    if (p.hzone < 1)
      bad_zone("  The state-plane zone is none of the zone names of the zone tables (e.g. Oregon_North_Zone)");
  }

  std::string dtext = datum_text(wkt);
  if (dtext == "NAD83" || dtext == "D_NORTH_AMERICAN_1983") {
    p.hdatum = 1;
    dtext = "NAD83";
  } else if (dtext == "NAD27" || dtext == "D_NORTH_AMERICAN_1927") {
    p.hdatum = 0;
    dtext = "NAD27";
  }

  ch.reset();
  gh.reset();
  VQ_CLOSE_FILE(fh.release(), st);
  g.hprojdesc = "\"" + rtrim(dtext) + ", " + rtrim(projname) + ", " + rtrim(zonetext) + ", " + htext + "\"";
  g.vprojdesc = "\"" + vdtext + ", " + vutext + "\"";
}

}  // namespace tqr
