// Meteorological settings and cards: defaults, the card reader and its four block readers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "geospatial/projection.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "salinity/scalar_lib.h"
#include "utilities/block_cards.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

// Turns the meteorological cards of the run's card file into settings held in g_met, which the
// set-up and the time stepping read later. MET_CARDS is handed one card name at a time, tries the
// wind settings shared with the wind-curve block, then its own names, and reports through `found`
// whether the card was its own. A begin card passes control to a block reader, which pulls further
// lines from the same unit 77 through read_block until the end card. Values are range-checked as
// they are read, so later code may rely on the limits set here. Cards act in file order: where two
// write the same field, the later one holds.
MET_DEF g_met;

void MET_DEFAULT() {
  const int format = g_met.windformat;  // the gridded-file kind survives the defaults
  // Assigning a fresh object resets the fields from their initialisers in the struct, so a new
  // field needs no line here. It also drops the stations, the series and this structure's hold on
  // open input files.
  g_met = MET_DEF{};
  g_met.windformat = format;
  // Must follow the assignment above, which replaces projmet along with everything else.
  PROJ_DEFAULT(g_met.projmet);
}

namespace {

// A card value as written: the shortest form ("9", "0.5").
std::string shortest(float v) { return exact_text(v); }

using scalar::CardItems;

// Dataset kinds of the run's list of input datasets.
constexpr int kScalarSet = 1, kVectorSet = 2;
// Lines a block may hold before its end card.
constexpr int kBlockLineLimit = 100;

// A model-data file: the first two characters of the extension are "h5".
bool is_h5(const std::string& file) { return FILEEXT(rtrim(file)).substr(0, 2) == "h5"; }

// The file name of the card line just read, as written.
std::string file_value() { return CardItems().text(0); }

// The file and dataset path of the card line just read (both as written).
void file_and_path(std::string& file, std::string& path) {
  // One reader serves both calls, so the second takes the item after the first.
  CardItems items;
  file = items.text(0);
  path = items.text(0);
}

// A speed or direction curve card: a text file goes into `text`; a model-data file names file
// and dataset path.
void curve_card(std::string& file, std::string& path, std::string& text) {
  // The first item is read to judge its extension; for a model-data file the line is then read
  // again for file and path together. Callers pass `text` as the same string as `file` or `path`,
  // so a text pair ends up with the speed file in the first and the direction file in the second.
  const std::string name = file_value();
  if (is_h5(name)) file_and_path(file, path);
  else text = name;
}

// Returns the value in the second units: callers that pass "mb", "Pa" check the result in pascals,
// those that pass "sec", "hrs" check it in hours. The range check is left to the caller.
float scalar_value(const char* defunits, const char* modunits) {
  float v = 0.0f;
  int status = 0;
  CARD_SCALAR(77, defunits, modunits, v, status);
  return v;
}

// A count of smoothing passes: 0 to 100; another stops naming the card line.
int clipped_count(int n) {
  // Nothing is clipped here: 101 stops the run instead of becoming 100.
  card_value_check(n >= 0 && n <= 100, "from 0 to 100");
  return n;
}

// Checked card values: nonsense stops the run naming the card line.
float factor_value(float v) {
  // Written as a test for the good range, so that a NaN, which fails every comparison, is refused
  // too.
  card_value_check(v > 0.0f && v <= 10.0f, "in (0, 10]");
  return v;
}
float height_value() {
  const float v = scalar_value("m", "m");
  card_value_check(v > 0.0f && v <= 1000.0f, "in (0, 1000] m");
  return v;
}
bool finite_within(float v, float limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

// Only the first three characters decide: LAG and LAGRANGIAN both give 1, while any other word
// gives 0 without a message.
void set_lagrangian() { g_met.windlagrangian = card_word().substr(0, 3) == "LAG" ? 1 : 0; }

// The six grid parameters of a gridded wind/pressure input.
void grid_parameters(const std::string& c) {
  MET_DEF& m = g_met;
  CardItems items;
  // The reads follow the order of the items on the line, rows before columns in each pair: node
  // counts, then y and x of the origin, then the y and x spacings. Reordering them would assign
  // the values wrongly.
  m.nmetrow = items.integer();
  m.nmetcol = items.integer();
  m.metytop = items.real();
  m.metx0 = items.real();
  m.metdy = items.real();
  m.metdx = items.real();
  // Counts at most a million each; the grid's node count is held against its file at set-up.
  card_value_check(m.nmetrow >= 2 && m.nmetrow <= 1000000 && m.nmetcol >= 2 && m.nmetcol <= 1000000,
                   "from 2 to 1000000 rows and columns");
  // The spacings need no finite_within: a NaN fails the test against zero and an infinity fails
  // the upper limit.
  card_value_check(finite_within(m.metytop, 1.0e15f) && finite_within(m.metx0, 1.0e15f) && m.metdy > 0.0f &&
                       m.metdx > 0.0f && m.metdy <= 1.0e15f && m.metdx <= 1.0e15f,
                   "an origin of at most 1e15 in size and positive spacings of at most 1e15");
  // Kept with its line because the node count can only be held against the file at set-up, when
  // this card is no longer the current one.
  m.metgridcard = card_place(c);
}

// Hours between the records of a single file: at least one second.
float time_increment() {
  // The stored unit is hours, so an increment of 10800 sec is kept as 3.
  const float v = scalar_value("sec", "hrs");
  card_value_check(v >= 1.0f / 3600.0f && v <= 1.0e6f, "from 1 sec to 1000000 hrs");
  return v;
}

// A rate of precipitation or evaporation (m/hr).
float rate_value() {
  // Both rates are given as positive numbers; evaporation is not entered with a minus sign. Zero
  // is accepted, and the calling card still switches rain and evaporation on.
  const float v = scalar_value("m/hr", "m/hr");
  card_value_check(v >= 0.0f && v <= 1.0f, "from 0 to 1 m/hr");
  return v;
}

// Cards read alike outside the blocks and inside the wind-curve block. `block` leaves out the
// spellings the block does not accept.
bool wind_setting(const std::string& c, bool block) {
  // Returns true once the card and its value have been dealt with. MET_CARDS asks here before its
  // own names, the wind-curve block after its own.
  MET_DEF& m = g_met;
  if (is_one_of(c, {"WIND_REFERENCE_FRAME", "WIND_RELATIVE_VELOCITY"})) {
    set_lagrangian();
  } else if (c == "WIND_DRAG_COEFFICIENT") {
    m.dragkappa = CardItems().real();
    card_value_check(m.dragkappa > 0.0f && m.dragkappa <= 4.0f, "in (0, 4]");
  } else if (c == "WIND_DRAG_SCALE_FACTOR") {
    // Writes the same field as WIND_DRAG_COEFFICIENT, so the later of the two cards holds. A scale
    // factor of 1.5 gives 0.6, and the largest factor, 10, gives 4, the upper limit of the direct
    // card.
    m.dragkappa = 0.4f * factor_value(CardItems().real());
  } else if (is_one_of(c, {"WIND_FACTOR", "WIND_VELOCITY_FACTOR"})) {
    m.windfactor = factor_value(CardItems().real());
  } else if (c == "ANEMOMETER_HEIGHT") {
    m.anemheight = height_value();
  } else if (is_one_of(c, {"AMBIENT_ATM_PRESSURE", "AMBIENT_ATMOSPHERIC_PRESSURE", "ATMOSPHERIC_PRESSURE"}) ||
             (!block && is_one_of(c, {"AMB_ATM_PRESSURE", "AMB_ATM_PRES"}))) {
    // The check is made in pascals: 1013.25 mb is held as 101325 Pa, and the limits correspond to
    // 850 and 1100 mb.
    m.presambient = scalar_value("mb", "Pa");
    card_value_check(m.presambient >= 85000.0f && m.presambient <= 110000.0f, "from 85000 to 110000 Pa");
  } else {
    // Nothing has been read from the card line at this point, so the caller is free to try the
    // name elsewhere.
    return false;
  }
  return true;
}

// Gridded input switched on by card `c`.
void field_card(const std::string& c, bool wind, bool pres, int format) {
  // The switches are only ever turned on here; a false argument leaves the earlier setting alone.
  // Separate wind and pressure cards therefore add up, and a caller that wants pressure off must
  // clear it itself.
  MET_DEF& m = g_met;
  m.windfieldon = m.windfieldon || wind;
  m.presfieldon = pres ? true : m.presfieldon;
  // A negative format keeps the code in force, for a caller that has already set it.
  if (format >= 0) m.windformat = format;
  m.windfieldcard = c;
}

// Reads the lines of a block after its begin card. `inner` handles one inner card and returns
// true at the end card. A projection block is read into projmet and does not count against the
// limit. A block without its end card within the limit stops the run naming it.
template <class Inner>
void read_block(const std::string& begin, Inner&& inner, bool* proj_given = nullptr) {
  CardFile& f = card_unit(77);
  // Taken before the first inner line is read, since the error message below has to point back to
  // the start of the block.
  const size_t first = f.line_number();
  std::string name;
  for (int n = 0; n < kBlockLineLimit; ++n) {
    // Running out of lines leaves the loop and ends in the same error stop as passing the limit.
    if (!f.read_card_name(name)) break;
    const std::string c = rtrim(name);
    // Comment lines still count towards the limit, because `continue` advances n.
    if (!c.empty() && (c[0] == '!' || c[0] == '#')) continue;
    if (is_one_of(c, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
      // The place is recorded first, as the projection reader moves the unit on past this line.
      g_met.projmetplace = card_place(c);
      PROJ_HORIZ_BLOCK(77, g_met.projmet);
      if (proj_given) *proj_given = true;
      // Cancels the loop's increment, so a projection block costs none of the 100 lines.
      --n;
      continue;
    }
    // The inner handler reads its values from the line whose name was just taken, so nothing may
    // read the unit between the name and this call.
    if (inner(c)) return;
  }
  DIAG_PRINT_ERROR("Meteorological block without its end card: " + begin,
                   "  Block begins on line " + fmt::I0(static_cast<long long>(first)) + " of " + f.name());
}

bool latitude_ok(float v) { return v >= -90.0f && v <= 90.0f; }
bool longitude_ok(float v) { return v >= -360.0f && v <= 360.0f; }

// The longitude convention of the station cards: a value below 180 changes sign (west positive).
float station_longitude(float lon, const std::string& card) {
  // The sign is turned by the same rule for negative input: 90.5 is stored as -90.5, but -90.5 as
  // 90.5, hence the warning.
  if (lon < 0.0f)
    DIAG_PRINT_WARNING("Negative station longitude " + fmt::F0(lon, 4) + " is stored as " + fmt::F0(-lon, 4),
                       card_place(card));
  // Values from 180 up are kept as they are: 270 stays 270.
  return lon < 180.0f ? -lon : lon;
}

// Changes the one projection shared by all wind, pressure and station input, not a property of a
// single station. The datum is left as it was, and the names are assigned last because they follow
// from the codes.
void set_geographic_degrees() {
  g_met.projmet.hcoordsys = 0;
  g_met.projmet.hunits = 4;
  ASSIGN_PROJ_NAMES(g_met.projmet);
}

}  // namespace

void MET_CARDS(const std::string& card, bool& found) {
  MET_DEF& m = g_met;
  const std::string c = rtrim(card);
  // Assumed true and cleared only in the final branch, so a new card needs just its own branch
  // above that one.
  found = true;
  if (wind_setting(c, false)) return;
  if (c == "WIND_OUT_TIMES_LIST") {
    const int n = CardItems().integer();
    card_value_check(n >= 0 && n <= 4, "a time list number, 0 (off) to 4");
    g_out.outlist(kMET).listno = n;
  } else if (c == "WIND_INPUT_CURVE") {
    CARD_DATASET(77, g_run.mpfile, g_run.flowpath, m.wndfile, m.wndpath, kVectorSet);
    m.windcurveon = true;
  } else if (c == "WIND_SPEED_CURVE") {
    // wndfile is passed twice on purpose: a text file name lands in it, while a model-data card
    // fills both wndfile and wndpath.
    curve_card(m.wndfile, m.wndpath, m.wndfile);
    m.windcurveon = true;
  } else if (c == "WIND_DIRECTION_CURVE") {
    // For a text file wndpath holds the direction file's name, not a dataset path.
    curve_card(m.wndfile, m.wndpath, m.wndpath);
    m.windcurveon = true;
  } else if (c == "WIND_CURVE_BEGIN") {
    WINDCURVE_BLOCK();
  } else if (is_one_of(c, {"ATM_PRESSURE_INPUT_CURVE", "ATM_PRESSURE_CURVE", "PRESSURE_INPUT_CURVE",
                           "PRESSURE_CURVE"})) {
    CARD_DATASET(77, g_run.mpfile, g_run.flowpath, m.presfile, m.prespath, kScalarSet);
    m.prescurveon = true;
  } else if (c == "OCEANWEATHER_WIND_FILE") {
    m.wndfile = file_value();
    field_card(c, true, false, 0);
  } else if (is_one_of(c, {"OCEANWEATHER_PRES_FILE", "OCEANWEATHER_PRESSURE_FILE"})) {
    m.presfile = file_value();
    field_card(c, false, true, 0);
  } else if (c == "OCEANWEATHER_XY_FILE") {
    m.metxyfile = file_value();
    m.metxyon = true;
    // Sets the format but switches no field on; that is left to the wind and pressure file cards.
    m.windformat = 0;
  } else if (c == "OCEANWEATHER_BEGIN") {
    OCEANWEATHER_BLOCK();
  } else if (c == "WIND_FLEET_FILE") {
    m.wndfile = file_value();
    // Cleared directly, since field_card cannot turn a switch off. A pressure card that comes
    // later turns it on again.
    m.presfieldon = false;
    field_card(c, true, false, 3);
  } else if (is_one_of(c, {"WIND_PRESSURE_SINGLE_FILE", "WIND_PRESSURE_FLEET_FILE", "WIND_AND_PRESSURE_FILE"})) {
    // Wind and pressure come from one file, so only wndfile is set and presfile stays untouched.
    m.wndfile = file_value();
    field_card(c, true, true, 6);
  } else if (c == "STRESS_PRESSURE_SINGLE_FILE") {
    m.wndfile = file_value();
    field_card(c, true, true, 7);
  } else if (is_one_of(c, {"WIND_PRESSURE_XY_FILE", "WIND_PRES_XY_FILE", "WIND_PRESSURE_COORDINATES_FILE"})) {
    m.metxyfile = file_value();
    m.metxyon = true;
  } else if (is_one_of(c, {"WIND_PRESSURE_GRID_PARAM", "WIND_GRID_PARAMETERS", "STRESS_PRESSURE_GRID_PARAMETERS"})) {
    grid_parameters(c);
  } else if (is_one_of(c, {"WIND_PRESSURE_TIME_INCREMENT", "WIND_TIME_INCREMENT", "STRESS_PRESSURE_TIME_INCREMENT"})) {
    m.metdt = time_increment();
  } else if (is_one_of(c, {"WIND_PRESSURE_SINGLE_BEGIN", "WIND_PRESSURE_BEGIN"})) {
    WINDPRESFIELD_BLOCK();
  } else if (is_one_of(c, {"MET_STATION_BEGIN", "METEOROLOGICAL_STATION_BEGIN", "MET_STA_BEGIN"})) {
    METSTA_BLOCK();
  } else if (c == "OUTPUT_WIND_PRESSURE_GRID") {
    int status = 0;
    CARD_BOOLEAN(77, m.metgridout, status);
    // Keeps the place of an earlier card, such as the one that named the file; the file card below
    // always replaces it.
    if (m.metgridplace.empty()) m.metgridplace = card_place(c);
  } else if (c == "OUTPUT_WIND_PRESSURE_GRID_FILE") {
    m.metgridfile = file_value();
    m.metgridout = true;
    m.metgridplace = card_place(c);
  } else if (c == "BOUNDARY_INVERSE_BAROMETER") {
    int status = 0;
    CARD_BOOLEAN(77, m.presbndon, status);
  } else if (is_one_of(c, {"WIND_SPATIAL_SMOOTHING_ITERATIONS", "WIND_SPATIAL_SMOOTH_ITER"})) {
    m.wndsmoothiter = clipped_count(CardItems().integer());
  } else if (is_one_of(c, {"ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS", "ATM_PRES_SPATIAL_SMOOTHING_ITERATIONS",
                           "ATM_PRES_SPATIAL_SMOOTH_ITER"})) {
    m.pressmoothiter = clipped_count(CardItems().integer());
  } else if (is_one_of(c, {"RAIN_EVAP_INPUT_CURVE", "PRECIP_EVAP_INPUT_CURVE", "RAIN_EVAP_CURVE",
                           "PRECIP_EVAP_CURVE"})) {
    m.rainevapfile = file_value();
    m.rainevapon = true;
  } else if (is_one_of(c, {"RAIN_INPUT_CURVE", "PRECIPITATION_INPUT_CURVE", "RAIN_CURVE", "PRECIPITATION_CURVE"})) {
    m.raincurvefile = file_value();
    m.rainevapon = true;
  } else if (is_one_of(c, {"EVAP_INPUT_CURVE", "EVAPORATION_INPUT_CURVE", "EVAP_CURVE", "EVAPORATION_CURVE"})) {
    m.evapcurvefile = file_value();
    m.rainevapon = true;
  } else if (is_one_of(c, {"RAIN_VALUE", "RAIN", "RAIN_CONSTANT", "PRECIPITATION_CONSTANT", "PRECIPITATION_VALUE"})) {
    // A constant rate goes straight into the rate in force, whereas the curve cards above store
    // only a file name.
    m.rainrate = rate_value();
    m.rainevapon = true;
  } else if (is_one_of(c, {"EVAPORATION_VALUE", "EVAPORATION", "EVAPORATION_CONSTANT"})) {
    m.evaprate = rate_value();
    m.rainevapon = true;
  } else {
    found = false;
  }
}

void WINDCURVE_BLOCK() {
  MET_DEF& m = g_met;
  m.windcurveon = true;
  read_block("WIND_CURVE_BEGIN", [&](const std::string& c) {
    if (is_one_of(c, {"WIND_CURVE_END", "END"})) return true;
    if (c == "WIND_FILE") {
      CARD_DATASET(77, g_run.mpfile, g_run.flowpath, m.wndfile, m.wndpath, kScalarSet);
      // When the reader leaves the file blank, what it put in the path is taken as the file. The
      // emptied path is then filled with the flow path after the block.
      if (trim(m.wndfile).empty()) {
        m.wndfile = m.wndpath;
        m.wndpath.clear();
      }
    } else if (c == "STATION_NAME") {
      m.wndfile = file_value();
    } else if (c == "STATION_PATH") {
      m.wndpath = file_value();
    } else if (!wind_setting(c, true)) {
      blockcards::unknown_card(c, "WIND_CURVE_BEGIN");
    }
    return false;
  });
  // Done after the end card because STATION_PATH may stand anywhere in the block.
  if (trim(m.wndpath).empty()) m.wndpath = g_run.flowpath;
}

void OCEANWEATHER_BLOCK() {
  MET_DEF& m = g_met;
  // Set before the block is read, so the format changes even if no file is named inside; the inner
  // cards then pass -1 to keep it.
  m.windformat = 0;
  bool proj = false;
  read_block(
      "OCEANWEATHER_BEGIN",
      [&](const std::string& c) {
        if (is_one_of(c, {"OCEANWEATHER_END", "END"})) return true;
        if (c == "WIND_FILE") {
          m.wndfile = file_value();
          m.wndpath = FILEPATH(m.wndfile);
          // The begin card's name is recorded, not the inner one's, since WIND_FILE alone would
          // not tell the user which input is meant.
          field_card("OCEANWEATHER_BEGIN", true, false, -1);
        } else if (is_one_of(c, {"PRESSURE_FILE", "PRES_FILE", "PRESS_FILE"})) {
          m.presfile = file_value();
          m.prespath = FILEPATH(m.presfile);
          field_card("OCEANWEATHER_BEGIN", false, true, -1);
        } else {
          blockcards::unknown_card(c, "OCEANWEATHER_BEGIN");
        }
        return false;
      },
      &proj);
  // Without a projection block inside, the four codes below replace whatever projmet held,
  // including a projection given earlier in the card file.
  if (!proj) {
    PROJ_TYPE& p = m.projmet;
    p.hdatum = 1;     // NAD83
    p.hcoordsys = 0;  // geographic
    p.hzone = 0;
    p.hunits = 4;  // degrees
    ASSIGN_PROJ_NAMES(p);
  }
}

void WINDPRESFIELD_BLOCK() {
  MET_DEF& m = g_met;
  // Wind and pressure are both on with format 6 from the begin card, whatever the block goes on to
  // contain.
  field_card("WIND_PRESSURE_BEGIN", true, true, 6);
  read_block("WIND_PRESSURE_BEGIN", [&](const std::string& c) {
    if (is_one_of(c, {"WIND_PRESSURE_SINGLE_END", "WIND_PRESSURE_END", "END"})) return true;
    if (is_one_of(c, {"FILE", "WIND_PRESSURE_FILE"})) {
      m.wndfile = file_value();
    } else if (is_one_of(c, {"GRID_PARAM", "GRID_PARAMETERS"})) {
      grid_parameters(c);
    } else if (c == "TIME_INCREMENT") {
      m.metdt = time_increment();
    } else if (is_one_of(c, {"XY_FILE", "COORDINATES_FILE"})) {
      m.metxyfile = file_value();
      m.metxyon = true;
    } else if (is_one_of(c, {"UNDEFINED_VELOCITY", "VELOCITY_UNDEFINED"})) {
      // The undefined value is a marker and may lie outside the valid velocities, as the preset
      // -9999 does, so it only has to be finite.
      m.velundef = CardItems().real();
      card_value_check(std::isfinite(m.velundef), "a finite number");
    } else if (is_one_of(c, {"DEFAULT_VELOCITY", "VELOCITY_DEFAULT"})) {
      m.veldefault = CardItems().real();
      card_value_check(finite_within(m.veldefault, 100.0f), "at most 100 m/s in size");
    } else if (is_one_of(c, {"UNDEFINED_PRESSURE", "PRESSURE_UNDEFINED"})) {
      m.presundef = CardItems().real();
      card_value_check(std::isfinite(m.presundef), "a finite number");
    } else if (is_one_of(c, {"DEFAULT_PRESSURE", "PRESSURE_DEFAULT"})) {
      // Not held to the valid pressure range: a value outside it, like the preset -9999, means
      // that the ambient pressure is used for cells without a valid node.
      m.presdefault = CardItems().real();
      card_value_check(std::isfinite(m.presdefault), "a finite number");
    } else if (c == "OUTPUT_GRID_FILE") {
      m.metgridfile = file_value();
      m.metgridout = true;
      m.metgridplace = card_place(c);
    } else {
      blockcards::unknown_card(c, "WIND_PRESSURE_BEGIN");
    }
    return false;
  });
}

void METSTA_BLOCK() {
  MET_DEF& m = g_met;
  // The stations are copied out and back around the resize, so that earlier blocks survive
  // whatever resize does with the contents.
  const Array1<METSTA_TYPE> old = m.metsta;
  ++m.nmetsta;
  m.metsta.resize(m.nmetsta);
  for (int i = 1; i < m.nmetsta; ++i) m.metsta(i) = old(i);
  // This reference is used by the handlers below until the end card; metsta must not be resized
  // while the block is being read.
  METSTA_TYPE& s = m.metsta(m.nmetsta);
  s.place = card_place("MET_STATION_BEGIN");
  bool given = false;  // the block names a wind or pressure series
  auto wind_on = [&] {
    m.metstawind = true;
    m.metstacard = "MET_STATION_BEGIN";
    given = true;
  };
  read_block("MET_STATION_BEGIN", [&](const std::string& c) {
    if (is_one_of(c, {"MET_STATION_END", "METEOROLOGICAL_STATION_END", "MET_STA_END", "END"})) return true;
    if (is_one_of(c, {"NAME", "STATION_NAME"})) {
      s.staname = CardItems().text(0);
    } else if (is_one_of(c, {"MET_FILE", "METEOROLOGICAL_FILE", "FILE", "WIND_DATASET", "WIND_DATA"})) {
      s.stafile = file_value();
      wind_on();
    } else if (is_one_of(c, {"WIND_PATH", "PATH"})) {
      // A path alone counts as naming a wind series, so the fallback after the block is not
      // needed.
      s.stapath = file_value();
      wind_on();
    } else if (is_one_of(c, {"WIND_INPUT_CURVE", "WIND_CURVE"})) {
      file_and_path(s.stafile, s.stapath);
      wind_on();
    } else if (c == "WIND_SPEED_CURVE") {
      curve_card(s.stafile, s.stapath, s.stafile);
      wind_on();
    } else if (c == "WIND_DIRECTION_CURVE") {
      curve_card(s.stafile, s.stapath, s.stapath);
      wind_on();
    } else if (c == "PRESSURE_INPUT_CURVE") {
      // Station pressure is not used: the curve is read off the line but does not replace the
      // station's wind series.
      std::string file, path;
      curve_card(file, path, file);
      m.metstapres = true;
      m.metstacard = "MET_STATION_BEGIN";
      // Keeps the fallback after the block from switching station wind on for a station that names
      // only a pressure curve.
      given = true;
    } else if (c == "COORDINATES") {
      CardItems items;
      s.x = items.real();
      s.y = items.real();
      card_value_check(finite_within(s.x, 1.0e15f) && finite_within(s.y, 1.0e15f), "coordinates of at most 1e15 in size");
    } else if (c == "LATITUDE_LONGITUDE") {
      CardItems items;
      // Latitude comes first on this card, the reverse of the x, y order of COORDINATES.
      s.lat = items.real();
      const float lon = items.real();
      card_value_check(latitude_ok(s.lat) && longitude_ok(lon), "a latitude in [-90, 90] and a longitude in [-360, 360]");
      // The range is checked on the longitude as written, before its sign may change.
      s.lon = station_longitude(lon, c);
      set_geographic_degrees();
    } else if (c == "LATITUDE") {
      s.lat = CardItems().real();
      card_value_check(latitude_ok(s.lat), "in [-90, 90] degrees");
      set_geographic_degrees();
    } else if (c == "LONGITUDE") {
      const float lon = CardItems().real();
      card_value_check(longitude_ok(lon), "in [-360, 360] degrees");
      s.lon = station_longitude(lon, c);
      set_geographic_degrees();
    } else if (is_one_of(c, {"WIND_FACTOR", "WIND_VELOCITY_FACTOR"})) {
      // Belongs to this station only; the general windfactor in g_met is not touched.
      s.wfac = factor_value(CardItems().real());
    } else if (c == "ANEMOMETER_HEIGHT") {
      s.anemhgt = height_value();
    } else if (is_one_of(c, {"TIME_SMOOTH_ITER", "SMOOTHING_ITERATIONS"})) {
      s.smoothiter = CardItems().integer();
      card_value_check(s.smoothiter >= 0 && s.smoothiter <= 100, "from 0 to 100");
    } else if (is_one_of(c, {"TIME_SMOOTH_WIDTH", "SMOOTHING_WIDTH"})) {
      const int w = CardItems().integer();
      card_value_check(w >= 0 && w <= 10000, "from 0 to 10000 samples");
      // An odd width has a middle sample: 4 becomes 5, 5 stays, and 0 becomes 1, also with the
      // warning.
      s.smoothwidth = w % 2 == 0 ? w + 1 : w;
      // The window is centred: an even width is widened by one, and the run says so.
      if (s.smoothwidth != w)
        DIAG_PRINT_WARNING("Smoothing width " + fmt::I0(w) + " is even: a width of " + fmt::I0(s.smoothwidth) +
                               " samples is used",
                           card_place(c));
    } else if (c == "POWER_PARAMETER") {
      const float p = CardItems().real();
      card_value_check(std::isfinite(p), "a finite number (taken within 1 to 5)");
      // Finite values are brought into range instead of stopping the run: 0.5 becomes 1 and 8
      // becomes 5. An infinity has already been refused above.
      s.power = std::clamp(p, 1.0f, 5.0f);
      if (s.power != p)
        DIAG_PRINT_WARNING("Power parameter " + shortest(p) + " is outside 1 to 5: " + shortest(s.power) + " is used",
                           card_place(c));
    } else {
      blockcards::unknown_card(c, "MET_STATION_BEGIN");
    }
    return false;
  });
  // A block without a file or path reads the yearly station files of its name.
  if (!given) wind_on();
}

}  // namespace tqr
