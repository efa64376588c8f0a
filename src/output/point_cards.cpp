// Card side of observation cells and save points: the group contents, the block readers, the
// one-line and file forms of save points, and the increment, interval and label cards.
#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <iostream>
#include <utility>
#include <vector>

#include "io/ascii_textfile.h"
#include "output/output.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Appends one entry to a 1-based array, keeping the entries before it.
template <class T>
void append(Array1<T>& a, const T& value) {
  Array1<T> grown(a.size() + 1);
  for (long k = 1; k <= a.size(); ++k) grown(k) = std::move(a(k));
  grown(a.size() + 1) = value;
  a = std::move(grown);
}

// ---------------------------------------------------------------- observation cells

struct ObsBlock {
  std::initializer_list<const char*> cards;
  const char* name;
  std::initializer_list<const char*> vars;
  const char* increment_card;
};
const ObsBlock kObsBlocks[nobsgroups] = {
    {{"ELEV_OBS_CELLS_BEGIN", "HYDRO_OBS_CELLS_BEGIN", "TIME_SERIES_OBS_CELLS_BEGIN"},
     "Time_Series", {"u", "v", "eta"}, "TIME_SERIES_INCREMENT"},
    {{"FLOW_OBS_CELLS_BEGIN"}, "Flow_Rate", {"Qx", "Qy"}, "FLOW_RATE_INCREMENT"},
    {{"Q_TRANS_OBS_CELLS_BEGIN"}, "Transport", {"Csus", "qtx", "qty", "sal", "Csuspro"},
     "Q_TRANS_RATE_INCREMENT"},
    {{"BED_OBS_CELLS_BEGIN"}, "Bed_Composition", {"bed"}, "BED_COMPOSITION_INCREMENT"},
};

// The value of a one-number card, read again from its line; a missing or malformed value stops
// with the card-value error.
float card_number() {
  const std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  r.skip();
  float v = 0.0f;
  r.real(v);
  if (r.failed()) card_value_error(line, "  Invalid Card Value");
  if (!r.ok()) card_value_error(line, "  Missing Card Value");
  return v;
}

// The text value of a card (cut to `width`; 0 for the whole value), read again from its line.
std::string card_text(size_t width) {
  const std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  r.skip();
  std::string v;
  r.text(v, width);
  if (!r.ok()) card_value_error(line, "  Missing Card Value");
  return rtrim(v);
}

// ---------------------------------------------------------------- save points

struct SaveptContents {
  const char* name;
  std::initializer_list<const char*> vars, units;
  std::initializer_list<int> kinds;
};

struct IntervalCard {
  std::initializer_list<const char*> names;
  int group;
};
const IntervalCard kIntervalCards[] = {
    {{"HYDRO_OUTPUT_INTERVAL", "FLOW_OUTPUT_INTERVAL"}, 1},
    {{"SEDIMENT_OUTPUT_INTERVAL"}, 2},
    {{"SALINITY_OUTPUT_INTERVAL", "SALT_OUTPUT_INTERVAL"}, 3},
    {{"WAVE_OUTPUT_INTERVAL", "WAVES_OUTPUT_INTERVAL"}, 4},
    {{"MORPHOLOGY_OUTPUT_INTERVAL", "MORPH_OUTPUT_INTERVAL"}, 5},
};

// One save point as a card line or block gives it.
struct PointDef {
  std::string label;
  int cell = 0;
  float x = 0.0f, y = 0.0f;
  bool located = false;  // coordinates were given
  bool labelled = false;  // a point line held at least its label
  std::array<std::string, nsaveptgroups> groups;
};

// Stops on a point without coordinates; `where` names the line.
void require_coordinates(const PointDef& p, const std::string& where) {
  if (!p.located) DIAG_PRINT_ERROR("Save point without coordinates: \"" + rtrim(p.label) + "\"", where);
}

bool names_a_group(const PointDef& p) {
  for (const std::string& w : p.groups)
    if (SAVEPT_GROUP(w) > 0) return true;
  return false;
}

std::string line_of(long line, const std::string& file) {
  return "  Line " + fmt::I0(line) + " of " + file;
}

// A SAVE_POINT line (or a line of a save-point file): a first word, the label, the cell, x, y
// and up to five group words.
constexpr float kMaxCoordinate = 1.0e15f;

PointDef parse_point_line(const std::string& full, const std::string& where) {
  const std::string& line = full;
  PointDef p;
  ListReader r{std::string_view(line)};
  r.skip();
  p.labelled = r.text(p.label);
  r.integer(p.cell);
  r.real(p.x);
  r.real(p.y);
  if (r.failed()) DIAG_PRINT_ERROR("Invalid save point: ", rtrim(full), where);
  p.located = r.ok();
  // Larger coordinates overflow the squared distances that locate the point's cell.
  if (p.located && !(std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate))
    DIAG_PRINT_ERROR("Invalid save point: ", rtrim(full), "  Coordinates must be at most 1e15 in size",
                     where);
  for (std::string& w : p.groups) r.text(w, 37);
  p.label = rtrim(p.label);
  return p;
}

// A point of a save-point line: every line that names a point needs its coordinates.
void add_line_point(PointDef& p, const std::string& where) {
  if (!p.labelled) return;
  require_coordinates(p, where);
  SAVEPT_ADD(p.label, p.cell, p.x, p.y, nsaveptgroups, p.groups, where);
}

void read_savept_file(const std::string& name, const std::string& place) {
  std::string file = name;
  if (!file_exists(file)) file = with_flowpath(name);
  TextInFile in;
  if (!file_exists(file) || !in.open(file)) {
    // A missing file (or a folder) adds no save point: said once, naming the card.
    DIAG_PRINT_WARNING("Save point file not found: " + rtrim(name), place, "  No save points are read from it");
    return;
  }
  std::string line;
  while (in.read_line(line)) {
    PointDef p = parse_point_line(line, line_of(in.line_number(), file));
    add_line_point(p, line_of(in.line_number(), file));
  }
}

}  // namespace

Array1<SAVE_PT_GROUP> savept_standard_groups() {
  // Local, so that the defaults of the global output record can use it during static
  // initialisation.
  static const SaveptContents kSaveptGroups[nsaveptgroups] = {
      {"HYDRO", {"eta", "uv", "flux", "totdep"}, {"m", "m/sec", "m^2/sec", "m"}, {1, 2, 2, 1}},
      {"SEDIMENT", {"susp_conc", "trans", "susp_epsv", "susp_beta"},
       {"kg/m^3", "kg/m/sec", "m^2/sec", "-"}, {1, 2, 1, 1}},
      {"SALINITY", {"salt"}, {"ppt"}, {1}},
      {"WAVES", {"height", "period", "hgt-vec", "diss"}, {"m", "sec", "m", "N/m/s"}, {1, 1, 2, 1}},
      {"Morphology", {"depth", "morph"}, {"m", "m"}, {1, 1}},
  };
  Array1<SAVE_PT_GROUP> groups(nsaveptgroups);
  for (int g = 1; g <= nsaveptgroups; ++g) {
    const SaveptContents& c = kSaveptGroups[g - 1];
    SAVE_PT_GROUP& s = groups(g);
    s.name = c.name;
    s.nvar = static_cast<int>(c.vars.size());
    s.varname.resize(s.nvar);
    s.units.resize(s.nvar);
    s.kind.resize(s.nvar);
    s.filename.resize(s.nvar);
    for (int k = 1; k <= s.nvar; ++k) {
      s.varname(k) = c.vars.begin()[k - 1];
      s.units(k) = c.units.begin()[k - 1];
      s.kind(k) = c.kinds.begin()[k - 1];
    }
  }
  return groups;
}

bool OBS_CELL_CARDS(const std::string& card) {
  const std::string c = rtrim(card);
  for (int g = 1; g <= nobsgroups; ++g) {
    const ObsBlock& b = kObsBlocks[g - 1];
    if (c == b.increment_card) {
      g_out.obsgroup(g).increment = card_number();
      return true;
    }
    if (is_one_of(c, b.cards)) {
      OBS_CELL_GROUP& grp = g_out.obsgroup(g);
      grp.name = b.name;
      grp.on = true;
      grp.nvar = static_cast<int>(b.vars.size());
      grp.varname.resize(grp.nvar);
      grp.filename.resize(grp.nvar);
      for (int k = 1; k <= grp.nvar; ++k) grp.varname(k) = b.vars.begin()[k - 1];
      READ_OBS_CELLS(g);
      return true;
    }
  }
  return false;
}

void READ_OBS_CELLS(int group) {
  CardFile& cf = card_unit(77);
  const size_t beginline = cf.line_number();
  bool closed = false;  // the block's end card was read
  std::vector<int> ids;
  std::vector<std::string> labels, places;
  // One cell a line: an element id and an optional label. Blank and comment lines are passed
  // over; a word ending in _END (or END) closes the block; any other line stops the run, as a
  // line that is no element id would otherwise drop the series it asks for.
  std::string line;
  while (static_cast<int>(ids.size()) < maxobscells && cf.read_line(line)) {
    const std::string text = trim(rtrim(line));
    if (text.empty() || text[0] == '!' || text[0] == '#') continue;
    ListReader r{std::string_view(text)};
    std::string first;
    r.text(first);
    const std::string word = upper(rtrim(first));
    if (word == "END" || (word.size() >= 4 && word.compare(word.size() - 4, 4, "_END") == 0)) {
      closed = true;
      break;
    }
    const std::string at = fmt::I0(static_cast<long long>(cf.line_number())) + " of " + cf.name();
    const std::string place = "line " + at;
    long id = 0;
    if (!parse_int(rtrim(first), id) || id < 1 || id > INT_MAX)
      DIAG_PRINT_ERROR("Observation cell line is not an element id: " + text, "  Line " + at,
                       "  Observation block " + rtrim(g_out.obsgroup(group).name) + " begun on line " +
                           fmt::I0(static_cast<long long>(beginline)) + " of " + cf.name(),
                       "  A cell line holds an element id (1 or more) and an optional label; the block ends with "
                       "its _END card");
    std::string label;
    r.text(label);
    ids.push_back(static_cast<int>(id));
    labels.push_back(label);
    places.push_back(place);
  }
  if (!closed && cf.at_end() && static_cast<int>(ids.size()) < maxobscells)
    DIAG_PRINT_WARNING("Observation cell block without its end card: " + g_out.obsgroup(group).name,
                       "  Block begun on line " + fmt::I0(static_cast<long long>(beginline)) + " of " + cf.name(),
                       "  Block closed at the end of the file, line " + fmt::I0(static_cast<long long>(cf.line_number())));
  // A later block of the same group replaces the cells of an earlier one.
  OBS_CELL_GROUP& grp = g_out.obsgroup(group);
  grp.npoints = static_cast<int>(ids.size());
  grp.cellid.resize(grp.npoints);
  grp.label.resize(grp.npoints);
  grp.place.resize(grp.npoints);
  for (int i = 1; i <= grp.npoints; ++i) {
    grp.cellid(i) = ids[static_cast<size_t>(i - 1)];
    grp.label(i) = labels[static_cast<size_t>(i - 1)];
    grp.place(i) = places[static_cast<size_t>(i - 1)];
  }
  if (grp.npoints > 0) g_out.obsout = true;
}

bool SAVEPT_CARDS(const std::string& card) {
  const std::string c = rtrim(card);
  int status = 0;
  for (const IntervalCard& ic : kIntervalCards)
    if (is_one_of(c, ic.names)) {
      CARD_SCALAR(77, "hrs", "sec", g_out.saveptgroup(ic.group).interval, status);
      return true;
    }
  if (c == "SAVE_POINT_LABEL") {
    g_out.savelabel = card_text(0);
  } else if (c == "SAVE_POINT_BEGIN") {
    SAVEPT_BLOCK();
  } else if (c == "SAVE_POINT") {
    const std::string line = reread_card_line();
    const CardFile& cf = card_unit(77);
    const std::string where = line_of(static_cast<long>(cf.line_number()), cf.name());
    PointDef p = parse_point_line(line, where);
    add_line_point(p, where);
  } else if (c == "SAVE_POINT_CARDS") {
    g_out.saveptfile = card_text(0);
    read_savept_file(g_out.saveptfile, card_place(c));
  } else {
    return false;
  }
  return true;
}

void SAVEPT_BLOCK() {
  CardFile& cf = card_unit(77);
  PointDef p;
  std::string cellplace;  // the CELL card's line
  const long beginline = static_cast<long>(cf.line_number());
  long lastline = beginline;
  bool ended = false;
  for (int k = 0; k < 10; ++k) {
    std::string name;
    if (!cf.read_card_name(name) || rtrim(name).empty()) {
      lastline = static_cast<long>(cf.line_number());
      break;
    }
    lastline = static_cast<long>(cf.line_number());
    const std::string line = cf.lines()[static_cast<size_t>(lastline - 1)];
    if (name[0] == '!' || name[0] == '#') continue;
    const std::string n = rtrim(name);
    ListReader r{std::string_view(line)};
    r.skip();
    if (n == "NAME" || n == "LABEL") {
      p.label.clear();
      r.text(p.label);
      p.label = rtrim(p.label);
    } else if (n == "CELL") {
      r.integer(p.cell);
      if (r.failed()) card_value_error(line, "  Invalid Card Value");
      if (!r.ok()) card_value_error(line, "  Missing Card Value");
      cellplace = line_of(lastline, cf.name());
    } else if (n == "COORDINATES") {
      r.real(p.x);
      r.real(p.y);
      if (r.failed()) card_value_error(line, "  Invalid Card Value");
      if (!r.ok()) card_value_error(line, "  Missing Card Value");
      p.located = true;
    } else if (n == "GROUPS") {
      std::string words;
      r.text(words);
      ListReader w{std::string_view(words)};
      for (std::string& g : p.groups) w.text(g, 37);
    } else if (n == "SAVE_POINT_END" || n == "SAVEPOINT_END" || n == "END") {
      ended = true;
      break;
    } else {
      // Console only, as the card pass lists the cards it does not know.
      std::cout << " WARNING: Card " << fixed(name, 37) << " not found in save point block\n"
                << "   Check input TQR Card File. Skipping card." << std::endl;
    }
  }
  if (!ended)
    DIAG_PRINT_WARNING("Save point block without its end card (SAVE_POINT_END)",
                       "  Block begun on line " + fmt::I0(beginline) + " of " + cf.name(),
                       "  Block closed at line " + fmt::I0(lastline));
  // A block point is stored only for the groups it names; one it would store needs coordinates.
  if (names_a_group(p)) require_coordinates(p, line_of(lastline, cf.name()));
  SAVEPT_ADD(p.label, p.cell, p.x, p.y, nsaveptgroups, p.groups, cellplace);
}

void SAVEPT_ADD(const std::string& label, int cell, float x, float y, int ngroups,
                std::array<std::string, nsaveptgroups>& groups, const std::string& place) {
  for (int k = 0; k < ngroups && k < nsaveptgroups; ++k) {
    std::string& w = groups[static_cast<size_t>(k)];
    if (rtrim(w).empty()) continue;
    const int g = SAVEPT_GROUP(w);
    if (g == 0) continue;
    SAVEPT_ADD_GROUP(g, label, cell, x, y, place);
    w.clear();
    g_out.saveptout = true;
  }
}

void SAVEPT_ADD_GROUP(int group, const std::string& label, int cell, float x, float y, const std::string& place) {
  SAVE_PT_GROUP& s = g_out.saveptgroup(group);
  if (s.npoints >= g_out.maxsavept)
    DIAG_PRINT_ERROR("Number of Save Points exceeds the present limit of " + fmt::I0(g_out.maxsavept));
  const std::string quoted = "\"" + rtrim(label) + "\"";
  append(s.ptname, fixed(quoted, std::max<size_t>(37, quoted.size())));
  append(s.cellid, cell);
  append(s.xpt, x);
  append(s.ypt, y);
  append(s.place, place);
  s.on = true;
  s.npoints = static_cast<int>(s.ptname.size());
}

int SAVEPT_GROUP(const std::string& word) {
  const std::string w = rtrim(word);
  if (w == "HYDRO" || w == "FLOW") return 1;
  if (w == "SEDIMENT" || w == "SED") return 2;
  if (w == "SALINITY" || w == "SAL" || w == "SALT") return 3;
  if (w == "WAVE" || w == "WAVES") return 4;
  if (w == "MORPH" || w == "MORPHOLOGY") return 5;
  return 0;
}

}  // namespace tqr
