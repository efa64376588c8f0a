// Projection records: defaults, names from codes, and the horizontal and vertical card blocks.
#include "geospatial/projection.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "geospatial/geo.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

namespace {

Array1<std::string> table(long lo, std::initializer_list<const char*> names) {
  Array1<std::string> t(lo, lo + static_cast<long>(names.size()) - 1, std::string());
  long i = lo;
  for (const char* n : names) t(i++) = n;
  return t;
}

std::string name_at(const Array1<std::string>& t, int code) {
  return code >= t.lbound() && code <= t.ubound() ? t(code) : std::string();
}

// Matches the first `width` characters of a value against a table's names on that width;
// returns the code of the first match or `none`.
int match(const std::string& value, const Array1<std::string>& t, size_t width, int none,
          long last = -1) {
  const std::string v = fixed(value, width);
  const long hi = last >= 0 ? last : t.ubound();
  for (long i = t.lbound(); i <= hi; ++i)
    if (v == fixed(t(i), width)) return static_cast<int>(i);
  return none;
}

bool is_card(const std::string& name, std::initializer_list<const char*> cards) {
  for (const char* c : cards)
    if (padded_equal(name, c)) return true;
  return false;
}

constexpr int kMaxBlockLines = 10;
constexpr size_t kNameWidth = 37;
constexpr size_t kValueWidth = 200;

// One line of a projection block: its text, card name and where it stands.
struct BlockLine {
  std::string text;
  std::string name;
  size_t lineno = 0;
};

// Reads the next line of the block that holds a token. Lines of blanks only are passed over
// and do not count. False at the end of the file or when the first item cannot be read.
bool next_block_line(CardFile& f, BlockLine& l) {
  for (;;) {
    if (!f.read_line(l.text)) return false;
    if (!trim(l.text).empty()) break;
  }
  l.lineno = f.line_number();
  ListReader r{std::string_view(l.text)};
  std::string name;
  if (!r.text(name, kNameWidth)) {
    if (r.failed()) return false;
    name.clear();  // a line that starts with a slash holds no name
  }
  l.name = fixed(name, kNameWidth);
  return true;
}

bool is_comment(const BlockLine& l) { return l.name[0] == '!' || l.name[0] == '#'; }

// The value of a card line, its second item (up to 200 characters). A card without a value
// stops the run: nothing is taken from the lines that follow.
std::string card_value(const CardFile& f, const BlockLine& l) {
  ListReader r{std::string_view(l.text)};
  std::string name, value;
  if (!r.text(name, kNameWidth) || !r.text(value, kValueWidth) || trim(value).empty())
    DIAG_PRINT_ERROR("Invalid Card Specification: ", rtrim(l.text), "  Missing Card Value",
                     "  Line " + fmt::I0(static_cast<long long>(l.lineno)) + " of " + f.name());
  return rtrim(value);
}

// Where a block line stands, for messages.
std::string line_place(const CardFile& f, const BlockLine& l) {
  return "  " + rtrim(ltrim(l.text)) + ": line " + fmt::I0(static_cast<long long>(l.lineno)) + " of " + f.name();
}

// A card the block does not know: a warning names it and its line; it is passed over.
void unknown_block_card(const CardFile& f, const BlockLine& l, const char* block) {
  DIAG_PRINT_WARNING("Unrecognized Card in a " + std::string(block) + " block: " + rtrim(l.name), line_place(f, l),
                     "  The card is passed over");
}

// Horizontal datum: NAD27, NAD83 or LOCAL by the first five characters; otherwise a value that
// names NAD with 27 or 83. Any other value (WGS84 or NAD99, say) stops the run naming the card
// and line: kept it would leave the projection a local one.
void horizontal_datum(const std::string& value, const CardFile& f, const BlockLine& l, PROJ_TYPE& p) {
  const int code = match(value, g_geo.names.datumnames, 5, -1);
  if (code >= 0) {
    p.hdatum = code;
    return;
  }
  const bool nad = value.find("NAD") != std::string::npos;
  if (nad && value.find("27") != std::string::npos) {
    p.hdatum = 0;
  } else if (nad && value.find("83") != std::string::npos) {
    p.hdatum = 1;
  } else {
    DIAG_PRINT_ERROR("Invalid Input Horizontal Coordinate Datum: " + value, line_place(f, l),
                     "  The datums are NAD27, NAD83 and LOCAL; for WGS84 coordinates give NAD83 (the same "
                     "ellipsoid to 0.1 mm)");
  }
}

// Zone: the line's second item, a whole number; a card standing alone keeps the zone. A trailing
// comma is dropped. Any other value stops the run naming the line: read as no zone it would
// leave a projected grid without its latitude.
void horizontal_zone(const CardFile& f, const BlockLine& l, PROJ_TYPE& p) {
  std::string text = rtrim(ltrim(fixed(l.text, kValueWidth)));
  if (!text.empty() && text.back() == ',') text.pop_back();
  text = rtrim(text);
  if (text.size() <= rtrim(l.name).size()) return;
  ListReader r{std::string_view(text)};
  std::string name, item;
  long zone = 0;
  if (r.text(name, kNameWidth) && r.text(item) && parse_int(item, zone) && zone >= INT_MIN && zone <= INT_MAX)
    p.hzone = static_cast<int>(zone);
  else
    DIAG_PRINT_ERROR("Invalid Input Horizontal Coordinate Zone: " + rtrim(item), line_place(f, l),
                     "  The zone is a whole number: 1 to 60 for UTM, the zone code for STATE_PLANE");
}

}  // namespace

PROJ_NAME_TABLES proj_name_tables() {
  PROJ_NAME_TABLES t;
  t.datumnames = table(0, {"NAD27", "NAD83", "LOCAL"});
  t.projsysnames = table(0, {"GEOGRAPHIC",
                             "UTM",
                             "STATE_PLANE",
                             "ALBERS_CONICAL_EQUAL-AREA",
                             "LAMBERT_CONFORMAL_CONIC",
                             "MERCATOR",
                             "POLAR_STEREOGRAPHIC",
                             "POLYCONIC",
                             "EQUIDISTANT_CONIC",
                             "TRANSVERSE_MERCATOR",
                             "STEREOGRAPHIC",
                             "LAMBERT_AZIMUTHAL_EQUAL-AREA",
                             "AZIMUTHAL_EQUIDISTANT",
                             "GNOMONIC",
                             "ORTHOGRAPHIC",
                             "GENERAL_VERTICAL_NEAR-SIDE_PERSPECTIVE",
                             "SINUSOIDAL",
                             "EQUIRECTANGULAR",
                             "MILLER_CYLINDRICAL",
                             "VAN_DER_GRINTEN_I",
                             "OBLIQUE_MERCATOR",
                             "SPACE_OBLIQUE_MERCATOR",
                             "LOCAL"});
  t.hunitnames =
      table(0, {"RADIANS", "FEET", "METERS", "SECONDS", "DEGREES", "US_FEET", "INTL_FEET"});
  t.vdatumnames = table(0, {"SWL", "MSL", "MTL", "MLLW", "MLW", "MHHW", "MHW", "NAVD88",
                            "NGVD29", "LOCAL"});
  t.vunitnames = table(1, {"FEET", "METERS", "US_FEE", "INTL_F"});
  return t;
}

void PROJ_DEFAULT(PROJ_TYPE& p) {
  p.hdatum = 2;
  p.hcoordsys = kProjLocal;
  p.hunits = 2;
  p.vdatum = 9;
  p.vunits = 2;
  p.voffset = 0.0f;
}

void ASSIGN_PROJ_NAMES(PROJ_TYPE& p) {
  const PROJ_NAME_TABLES& t = g_geo.names;
  p.hdatumname = name_at(t.datumnames, p.hdatum);
  p.hcoordsysname = name_at(t.projsysnames, p.hcoordsys);
  p.hunitsname = name_at(t.hunitnames, p.hunits);
  p.vdatumname = name_at(t.vdatumnames, p.vdatum);
  p.vunitsname = name_at(t.vunitnames, p.vunits);
}

void PROJ_UNDEF(int value, PROJ_TYPE& p) {
  p.hdatum = p.hcoordsys = p.hunits = p.vdatum = p.vunits = value;
  p.voffset = static_cast<float>(value);
  ASSIGN_PROJ_NAMES(p);
}

void PROJ_HORIZ_BLOCK(int unit, PROJ_TYPE& p) {
  CardFile& f = card_unit(unit);
  const PROJ_NAME_TABLES& t = g_geo.names;
  BlockLine l, sysline, zoneline;
  for (int n = 0; n < kMaxBlockLines; ++n) {
    if (!next_block_line(f, l)) break;
    if (is_comment(l)) continue;
    if (is_card(l.name, {"HORIZONTAL_PROJECTION_END", "HORIZ_PROJ_END", "END"})) break;
    if (is_card(l.name, {"COORDINATE_DATUM", "HORIZONTAL_DATUM", "DATUM"})) {
      horizontal_datum(card_value(f, l), f, l, p);
    } else if (is_card(l.name, {"COORDINATE_SYSTEM", "COORD_SYSTEM", "SYSTEM",
                                "HORIZONTAL_COORDINATE_SYSTEM"})) {
      const std::string value = card_value(f, l);
      const int code = match(value, t.projsysnames, 40, -1);
      if (code < 0)
        DIAG_PRINT_ERROR("Invalid Input Horizontal Coordinate System: " + value, line_place(f, l),
                         "  The systems are GEOGRAPHIC, UTM, STATE_PLANE and LOCAL");
      p.hcoordsys = code;
      sysline = l;
    } else if (is_card(l.name, {"COORDINATE_ZONE", "ZONE"})) {
      horizontal_zone(f, l, p);
      zoneline = l;
    } else if (is_card(l.name, {"COORDINATE_UNITS", "HORIZONTAL_UNITS", "UNITS"})) {
      // Only the five units of the conversion library can be set here.
      p.hunits = match(card_value(f, l), t.hunitnames, 15, p.hunits, 4);
    } else if (is_card(l.name, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
      DIAG_PRINT_ERROR("Found a horizontal projection block within another ",
                       "  horizontal projection block");
    } else {
      unknown_block_card(f, l, "HORIZONTAL_PROJECTION_BEGIN");
    }
  }
  // The other systems of the name table are neither converted nor placed on the earth: a grid in
  // one of them would run without its latitude.
  if (p.hcoordsys != 0 && p.hcoordsys != 1 && p.hcoordsys != kProjStatePlane && p.hcoordsys != kProjLocal)
    DIAG_PRINT_ERROR("Unsupported Horizontal Coordinate System: " + name_at(t.projsysnames, p.hcoordsys),
                     line_place(f, sysline), "  The systems are GEOGRAPHIC, UTM, STATE_PLANE and LOCAL");
  if (p.hcoordsys == kProjStatePlane && p.hzone == 0)
    DIAG_PRINT_ERROR("Invalid horizontal projection specified",
                     "  Zone must be specified for State Plane Coordinate System");
  // UTM zones are read as northern: a negative zone is not taken for a southern one.
  if (p.hcoordsys == 1 && !zoneline.text.empty() && (p.hzone < 1 || p.hzone > 60))
    DIAG_PRINT_ERROR("Invalid Input Horizontal Coordinate Zone: " + fmt::I0(p.hzone), line_place(f, zoneline),
                     "  UTM zones are 1 to 60, read as northern; a grid in the southern hemisphere gives "
                     "AVERAGE_LATITUDE");
}

void PROJ_VERT_BLOCK(int unit, PROJ_TYPE& p) {
  CardFile& f = card_unit(unit);
  const PROJ_NAME_TABLES& t = g_geo.names;
  BlockLine l;
  for (int n = 0; n < kMaxBlockLines; ++n) {
    if (!next_block_line(f, l)) break;
    if (is_comment(l)) continue;
    if (is_card(l.name, {"DATUM", "VERTICAL_DATUM"})) {
      std::string value = card_value(f, l);
      if (fixed(value, 7) == "NAVD   ") value = "NAVD88";
      else if (fixed(value, 7) == "NGVD   ") value = "NGVD29";
      const int code = match(value, t.vdatumnames, 6, -1);
      if (code < 0) DIAG_PRINT_ERROR("Invalid Input Vertical Coordinate Datum: ", value);
      p.vdatum = code;
    } else if (is_card(l.name, {"UNITS", "VERTICAL_UNITS"})) {
      const std::string value = card_value(f, l);
      const int code = match(value, t.vunitnames, 6, -1);
      if (code < 0) DIAG_PRINT_ERROR("Invalid Input Vertical Coordinate Units: ", value);
      p.vunits = code;
    } else if (is_card(l.name, {"OFFSET", "VERTICAL_OFFSET"})) {
      const std::string value = card_value(f, l);
      double v = 0.0;
      if (!parse_real(value, v) || std::fabs(v) > FLT_MAX)  // beyond single precision: no value
        DIAG_PRINT_ERROR("Invalid Card Specification: ", rtrim(l.text), "  Invalid Card Value",
                         "  Line " + fmt::I0(static_cast<long long>(l.lineno)) + " of " + f.name());
      p.voffset = static_cast<float>(v);
    } else if (is_card(l.name, {"VERTICAL_PROJECTION_END", "VERT_PROJ_END", "END"})) {
      break;
    } else if (is_card(l.name, {"VERTICAL_PROJECTION_BEGIN", "VERT_PROJ_BEGIN"})) {
      DIAG_PRINT_ERROR("Found a vertical projection block within another ",
                       "  vertical projection block");
    } else {
      unknown_block_card(f, l, "VERTICAL_PROJECTION_BEGIN");
    }
  }
}

}  // namespace tqr
