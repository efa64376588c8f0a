// Constituent input of tidal water-level boundaries: the tidal, harmonic and tide-station
// sub-blocks of a boundary block, and the flat tidal and harmonic blocks of the card file.
#include <cctype>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "boundaries/bnd_private.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "tides/tides.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "utilities/units.h"

namespace tqr {

using bndcards::card_real;
using bndcards::card_text;

using bndcards::next_card;
using blockcards::too_many;

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr int kMaxTidal = 37;      // tidal and station lists
constexpr int kMaxHarmonics = 40;  // harmonic sub-block
constexpr int kMaxFlatLines = 37;  // flat blocks

// The constituent table of the run's start year.
struct StartTable {
  Array1<std::string> name;
  Array1<float> speed, f, vu;
  Array1<int> species;
  StartTable() { TIDAL_DATA(g_time.startdatetime[0], name, speed, species, f, vu); }
};

bool incident_card(const std::string& c, BndBlockValues& w) {
  if (!is_one_of(c, {"INCIDENT_ANGLE", "INCIDENT_DIRECTION", "DIRECTION"})) return false;
  w.incangle = bndcards::grid_direction(card_real()) * kDegToRad;
  return true;
}

void warn_unknown(const std::string& name) {
  DIAG_PRINT_WARNING("Tidal constituent not found in table: " + rtrim(name),
                     "  Constituent ignored");
}

// A database sub-block written inside a tidal or harmonic sub-block forces the string as one
// beside it: the constituent sub-block is then the string's water-level block. Returns the
// database card's place.
std::string database_inside(const std::string& c, BndBlockValues& w) {
  const std::string place = card_place(c);
  w.tdbplace = place;
  TDB_BLOCK(w);
  if (w.tdbname.rfind("EC2015", 0) == 0 || w.tdbname.rfind("ENPAC2015", 0) == 0) w.velseen = true;
  w.tdbseen = true;
  w.wseseen = true;
  return place;
}

// The card on the current line and its place, for messages about the sub-block it opens.
std::string opening_place() {
  const std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  std::string card;
  r.text(card, 37);
  return card_place(card);
}

// A database block inside a flat constituent block: the flat cards have no database string, and
// read on, the string would be left without constituents.
void no_flat_database(const std::string& word, const char* block) {
  const std::string c = rtrim(word);
  if (is_one_of(c, {"TIDAL_DATABASE_BEGIN", "DATABASE_BEGIN"}))
    DIAG_PRINT_ERROR(std::string("A tidal database block cannot be given in a flat ") + block + " block",
                     card_place(c),
                     "  A database forces a string given in a BOUNDARY_BEGIN block by its CELLSTRING or "
                     "NODESTRING card and a TIDAL_DATABASE_BEGIN block");
}

// Values of the card line just read after its name: the reader stops the run naming the line
// when one is missing or malformed.
struct LineValues {
  std::string line;
  ListReader r;
  explicit LineValues(std::string l) : line(std::move(l)), r(std::string_view(line)) {}
  void check() {
    if (r.failed()) card_value_error(line, "  Invalid Card Value");
    if (!r.ok()) card_value_error(line, "  Missing Card Value");
  }
};

// True when a word of the card line (blanks apart) after the card name holds a comma between two
// digits while other words stand apart by blanks: a decimal comma, not a list written with commas.
bool decimal_comma(const std::string& line) {
  std::vector<std::string> words;
  std::string w;
  for (char ch : line + " ") {
    if (ch == ' ' || ch == '\t') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += ch;
    }
  }
  if (words.size() < 3) return false;
  for (size_t k = 1; k < words.size(); ++k) {
    const std::string& t = words[k];
    for (size_t c = 1; c + 1 < t.size(); ++c)
      if (t[c] == ',' && std::isdigit(static_cast<unsigned char>(t[c - 1])) &&
          std::isdigit(static_cast<unsigned char>(t[c + 1])))
        return true;
  }
  return false;
}

// Constituents of a tidal card line: a name, an amplitude and a phase, once (`several` false)
// or once or more (`several` true) up to the end of the line or a comment. A missing or
// malformed value, or a name without both its values, stops naming the line.
struct TidalTriple {
  std::string name;
  float amp = 0.0f, phase = 0.0f;
};
std::vector<TidalTriple> tidal_triples(bool several) {
  LineValues v(reread_card_line());
  v.r.skip();
  std::vector<TidalTriple> out;
  for (;;) {
    TidalTriple e;
    if (!out.empty()) {
      if (!v.r.text(e.name, 10)) break;  // the end of the line
      if (!e.name.empty() && (e.name[0] == '!' || e.name[0] == '#')) break;
    } else {
      v.r.text(e.name, 10);
    }
    v.r.real(e.amp);
    v.r.real(e.phase);
    v.check();
    e.name = rtrim(e.name);
    out.push_back(e);
    if (!several) break;
  }
  return out;
}

// Fills the block's tidal lists from table positions and the values kept per position.
void fill_tidal(BndBlockValues& w, const StartTable& t, const std::vector<int>& pos,
                const std::vector<float>& amp, const std::vector<float>& phase, float famp,
                float fphase) {
  const int n = static_cast<int>(pos.size());
  w.ntc = n;
  w.tcname.resize(n);
  w.amp.resize(n);
  w.phase.resize(n);
  w.speed.resize(n);
  w.f.resize(n);
  w.vu.resize(n);
  for (int i = 1; i <= n; ++i) {
    const int k = pos[static_cast<size_t>(i - 1)];
    w.tcname(i) = rtrim(t.name(k));
    w.amp(i) = amp[static_cast<size_t>(k - 1)] * famp;
    w.phase(i) = phase[static_cast<size_t>(k - 1)] * fphase;
    w.speed(i) = t.speed(k) * kDegToRad;
    w.f(i) = t.f(k);
    w.vu(i) = t.vu(k) * kDegToRad;
  }
}


// One line of the station file: what the search needs, and the 37 phase/amplitude pairs when
// the whole line is read.
struct StationLine {
  std::string name;
  int id = 0;
  float lat = 0.0f, lon = 0.0f;
  std::vector<float> phase, amp;
  bool head_ok = false, full_ok = false;
  explicit StationLine(const std::string& text) {
    ListReader r{std::string_view(text)};
    int index = 0;
    r.integer(index);
    r.text(name, 100);
    r.integer(id);
    r.real(lat);
    r.real(lon);
    head_ok = r.ok();
    if (!head_ok) return;
    name = rtrim(name);
    phase.resize(kMaxTidal);
    amp.resize(kMaxTidal);
    for (int k = 0; k < kMaxTidal; ++k) {
      r.real(phase[static_cast<size_t>(k)]);
      r.real(amp[static_cast<size_t>(k)]);
    }
    full_ok = r.ok();
  }
};

}  // namespace

void TIDAL_BLOCK(BndBlockValues& w) {
  const StartTable t;
  w.typecode = 2;
  w.ntc = 0;
  std::string ampunits = "m", phaseunits = "deg";
  std::vector<int> pos;
  std::vector<float> amp(kMaxTidal, 0.0f), phase(kMaxTidal, 0.0f);
  std::string c, database;  // the place of a database block written inside this block
  const std::string begun = opening_place();
  while (sub_block_card(c, "TIDAL_END", begun)) {
    if (is_one_of(c, {"TIDAL_CONSTITUENTS_END", "TIDAL_END", "END"})) break;
    if (is_one_of(c, {"TIDAL_DATABASE_BEGIN", "DATABASE_BEGIN"})) {
      database = database_inside(c, w);
    } else if (c == "AMPLITUDE_UNITS") {
      ampunits = card_text(6);
    } else if (c == "PHASE_UNITS") {
      phaseunits = card_text(6);
    } else if (incident_card(c, w)) {
    } else if (c == "CONSTITUENT" || c == "CONSTITUENTS") {
      // One constituent a line (CONSTITUENT name amplitude phase), or several on one line
      // (CONSTITUENTS name amplitude phase name amplitude phase ...).
      for (const TidalTriple& e : tidal_triples(c == "CONSTITUENTS")) {
        const int k = tidal_constituent_index(e.name);
        if (k == 0) {
          warn_unknown(e.name);
          continue;
        }
        if (static_cast<int>(pos.size()) >= kMaxTidal)
          too_many("tidal constituents", kMaxTidal, reread_card_line());
        if (w.constplace.empty()) w.constplace = card_place(c);
        pos.push_back(k);
        amp[static_cast<size_t>(k - 1)] = e.amp;
        phase[static_cast<size_t>(k - 1)] = e.phase;
        w.typecode = 2;
      }
    } else if (is_one_of(c, {"WSE_OFFSET_CURVE", "OFFSET_WSE_CURVE", "OFFSET_CURVE"})) {
      CARD_DATASET(77, "", g_run.flowpath, w.offfile, w.offpath, 1);
      w.offkind = 2;
      w.wseorder = 2;
    } else {
      blockcards::unknown_card(c, "TIDAL_BEGIN");
    }
  }
  if (!database.empty() && !pos.empty())
    DIAG_PRINT_ERROR("A tidal block gives both constituents and a tidal database", database,
                     "  Give the constituents or the database block, not both");
  float famp = 1.0f, fphase = 1.0f;
  UNITCONV_VAR(ampunits, "m", famp);
  UNITCONV_VAR(phaseunits, "rad", fphase);
  fill_tidal(w, t, pos, amp, phase, famp, fphase);
}

void HARMONIC_BLOCK(BndBlockValues& w) {
  w.typecode = 2;
  w.ntc = 0;
  std::string ampunits = "m", phaseunits = "deg", speedunits = "deg";
  std::vector<float> speed, amp, phase;
  std::vector<std::pair<std::string, size_t>> lines;  // each constituent's card line and its number
  std::string c, database;  // the place of a database block written inside this block
  const std::string begun = opening_place();
  while (sub_block_card(c, "HARMONIC_END", begun)) {
    if (is_one_of(c, {"HARMONIC_CONSTITUENTS_END", "HARMONIC_END", "END"})) break;
    if (is_one_of(c, {"TIDAL_DATABASE_BEGIN", "DATABASE_BEGIN"})) {
      database = database_inside(c, w);
    } else if (c == "AMPLITUDE_UNITS") {
      ampunits = card_text(6);
    } else if (c == "PHASE_UNITS") {
      phaseunits = card_text(6);
    } else if (c == "SPEED_UNITS") {
      speedunits = card_text(6);
    } else if (incident_card(c, w)) {
    } else if (is_one_of(c, {"HARMONIC", "CONSTITUENT"})) {
      LineValues v(reread_card_line());
      float s = 0.0f, a = 0.0f, p = 0.0f;
      v.r.skip();
      v.r.real(s);
      v.r.real(a);
      v.r.real(p);
      v.check();
      // A decimal comma ("1,5") reads as two values, leaving the phase one place on and any value
      // after it unread: a fourth number, or a comma between two digits of a word that stands
      // apart by blanks, stops the run instead.
      float more = 0.0f;
      ListReader rest = v.r;
      card_value_check(!rest.real(more) && !decimal_comma(v.line),
                       "three numbers: a speed, an amplitude and a phase (a decimal point, not a comma: 1.5)");
      if (static_cast<int>(speed.size()) >= kMaxHarmonics)
        too_many("harmonic constituents", kMaxHarmonics, v.line);
      if (w.constplace.empty()) w.constplace = card_place(c);
      speed.push_back(s);
      amp.push_back(a);
      phase.push_back(p);
      lines.push_back({v.line, card_unit(77).line_number()});
      w.typecode = 2;
    } else {
      blockcards::unknown_card(c, "HARMONIC_BEGIN");
    }
  }
  if (!database.empty() && !speed.empty())
    DIAG_PRINT_ERROR("A harmonic block gives both constituents and a tidal database", database,
                     "  Give the constituents or the database block, not both");
  float famp = 1.0f, fphase = 1.0f, fspeed = 1.0f;
  UNITCONV_VAR(ampunits, "m", famp);
  UNITCONV_VAR(phaseunits, "rad", fphase);
  UNITCONV_VAR(speedunits, "rad", fspeed);
  const int n = static_cast<int>(speed.size());
  w.ntc = n;
  w.amp.resize(n);
  w.phase.resize(n);
  w.speed.resize(n);
  for (int i = 1; i <= n; ++i) {
    const size_t j = static_cast<size_t>(i - 1);
    w.amp(i) = amp[j] * famp;
    w.phase(i) = phase[j] * fphase;
    w.speed(i) = speed[j] * fspeed;
    // A period of less than a minute (or none at all) is no tide or seiche a step can follow.
    constexpr float kMaxSpeed = 2.0f * 3.14159265f * 60.0f;  // rad/hr
    if (!std::isfinite(w.speed(i)) || std::fabs(w.speed(i)) > kMaxSpeed || !std::isfinite(w.amp(i)) ||
        std::fabs(w.amp(i)) > 100.0f || !std::isfinite(w.phase(i)))
      DIAG_PRINT_ERROR("Invalid Card Specification: ", rtrim(lines[j].first), "  Invalid Card Value",
                       "  The value must be a speed of at most 21600 deg/hr (a period of a minute or more), an "
                       "amplitude of at most 100 m and a finite phase",
                       "  Line " + std::to_string(lines[j].second) + " of " + card_unit(77).name());
  }
}

void TSTA_BLOCK(BndBlockValues& w) {
  const std::string opened = opening_place();
  const StartTable t;
  w.typecode = 2;
  w.ntc = 0;
  w.stationname.clear();
  std::string file = "station_database.txt", folder;
  int id = 0;
  float lon = -999.0f, lat = -999.0f;
  bool listgiven = false;
  std::vector<std::string> names;
  std::string c;
  while (sub_block_card(c, "TIDAL_STATION_END", opened)) {
    if (is_one_of(c, {"TIDAL_STATION_END", "STATION_END", "END"})) break;
    // The station's constituents force the string: a tidal database has no place beside them.
    if (is_one_of(c, {"TIDAL_DATABASE_BEGIN", "DATABASE_BEGIN"}))
      DIAG_PRINT_ERROR("A tide-station block cannot hold a tidal database block", card_place(c),
                       "  Give the station or the database block, not both");
    if (is_one_of(c, {"DATABASE_NAME", "STATION_DATABASE", "DATABASE_FILE", "DATABASE"})) {
      file = card_text(100);
    } else if (c == "DATABASE_PATH") {
      folder = card_text(100);
    } else if (is_one_of(c, {"STATION_NAME", "NAME"})) {
      w.stationname = card_text(100);
    } else if (is_one_of(c, {"STATION_ID", "ID", "ID_NUMBER"})) {
      id = bndcards::card_int();
    } else if (c == "LONGITUDE") {
      lon = card_real();
    } else if (c == "LATITUDE") {
      lat = card_real();
    } else if (c == "CONSTITUENTS") {
      names = bndcards::card_name_list(kMaxTidal, "station constituents");
      listgiven = true;
      for (const std::string& n : names)
        if (tidal_constituent_index(n) == 0)
          DIAG_PRINT_ERROR("Station constituent not found in table: " + n,
                           "  " + rtrim(reread_card_line()));
    } else if (!incident_card(c, w)) {
      blockcards::unknown_card(c, "TIDAL_STATION_BEGIN");
    }
  }

  // The station file: folder and name joined, below the card file's folder when not found.
  folder = rtrim(folder);
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  const std::string path = bndcards::input_file(folder + rtrim(file));
  std::ifstream in(native_path(path));
  if (!in) DIAG_PRINT_ERROR("Unable to open station file: " + path);
  std::string text;
  for (int k = 0; k < 3 && std::getline(in, text); ++k) {
  }
  const bool byid = id > 0;
  const bool byname = !byid && !rtrim(w.stationname).empty();
  const bool bypos =
      !byid && !byname && std::fabs(lat + 999.0f) > 0.001f && std::fabs(lon + 999.0f) > 0.001f;
  const std::string wanted = TOLOWER(rtrim(w.stationname));
  std::string chosen;
  bool found = false;
  double best = 1.0e6;
  while (std::getline(in, text)) {
    const StationLine s(text);
    if (!s.head_ok) break;
    if (byid && s.id == id) {
      chosen = text;
      found = true;
      break;
    }
    if (byname && TOLOWER(s.name) == wanted) {
      chosen = text;
      found = true;
      break;
    }
    if (bypos) {
      const double d = std::sqrt(double(lat - s.lat) * (lat - s.lat) +
                                 double(lon - s.lon) * (lon - s.lon));
      if (d < best) {
        best = d;
        chosen = text;
        found = true;
      }
    }
  }
  in.close();
  if (!found) DIAG_PRINT_ERROR("Problem reading Station Constituents");
  const StationLine s(chosen);
  if (!s.full_ok) DIAG_PRINT_ERROR("Problem reading Station Constituents");
  if (!byname) w.stationname = s.name;

  std::vector<int> pos;
  if (listgiven) {
    for (const std::string& n : names) pos.push_back(tidal_constituent_index(n));
  } else {
    for (int k = 1; k <= kMaxTidal; ++k)
      if (s.amp[static_cast<size_t>(k - 1)] >= 0.001f) pos.push_back(k);
  }
  fill_tidal(w, t, pos, s.amp, s.phase, 1.0f, kDegToRad);
  if (w.ntc > 0 && w.constplace.empty()) w.constplace = opened;
}

void READ_TIDAL_CONST() {
  CardFile& f = card_unit(77);
  BND_DEF& b = g_bnd;
  const StartTable t;
  std::vector<int> pos;
  std::vector<float> amp(kMaxTidal, 0.0f), phase(kMaxTidal, 0.0f);
  std::string line;
  for (;;) {
    if (!f.read_line(line)) return;  // end of the card file: nothing is stored
    std::string word;
    ListReader r{std::string_view(line)};
    if (!r.text(word, 32)) continue;
    no_flat_database(word, "tidal constituent");
    word.resize(32, ' ');  // a null first value leaves the word empty
    // The name starts at the word's 19th character.
    const std::string name = rtrim(word.substr(18, 10));
    if (name.compare(0, 4, "_END") == 0) {
      f.backspace();
      break;
    }
    const int k = tidal_constituent_index(name);
    if (k == 0) {
      if (!name.empty()) warn_unknown(name);
      continue;
    }
    if (static_cast<int>(pos.size()) >= kMaxFlatLines)
      too_many("tidal constituent lines", kMaxFlatLines, line);
    LineValues v(line);
    float a = 0.0f, p = 0.0f;
    v.r.skip();
    v.r.real(a);
    v.r.real(p);
    v.check();
    pos.push_back(k);
    amp[static_cast<size_t>(k - 1)] = a;
    phase[static_cast<size_t>(k - 1)] = p;
  }
  if (!b.tidalcardnew) TIDAL_ALLOC();
  BndBlockValues w;
  fill_tidal(w, t, pos, amp, phase, 1.0f, kDegToRad);
  TH_TYPE& r = b.th_str(b.nthstr);
  r.ntc = w.ntc;
  r.amp = w.amp;
  r.speed = w.speed;
  r.phase = w.phase;
  r.f = w.f;
  r.vu = w.vu;
  r.name = w.tcname;
  console_line("Tidal Constituents read");
}

void READ_HARMONICS() {
  CardFile& f = card_unit(77);
  BND_DEF& b = g_bnd;
  std::vector<float> speed, amp, phase;
  std::string name;
  int lines = 0;
  while (f.read_card_name(name)) {
    name = rtrim(name);
    if (name.empty() || name[0] == '!' || name[0] == '#' || name[0] == '*') continue;
    if (is_one_of(name, {"HARMONIC_END", "HARMONICS_END", "HARMONIC_COMPONENTS_END", "END"})) {
      f.backspace();
      break;
    }
    no_flat_database(name, "harmonic");
    const std::string line = reread_card_line();
    if (lines >= kMaxFlatLines) too_many("harmonic lines", kMaxFlatLines, line);
    ListReader r{std::string_view(line)};
    float s = 0.0f, a = 0.0f, p = 0.0f;
    r.skip();
    if (name.compare(0, 4, "HARM") == 0) {
      r.real(a);
      r.real(p);
      r.real(s);
      s *= 180.0f;
    } else {
      r.real(s);
      r.real(a);
      r.real(p);
    }
    if (!r.ok()) {
      // A line that is not a harmonic ends the block; the card loop reads it.
      f.backspace();
      break;
    }
    ++lines;
    speed.push_back(s);
    amp.push_back(a);
    phase.push_back(p);
  }
  if (!b.tidalcardnew) TIDAL_ALLOC();
  TH_TYPE& r = b.th_str(b.nthstr);
  r.istidal = false;
  const int n = static_cast<int>(speed.size());
  r.ntc = n;
  r.amp.resize(n);
  r.speed.resize(n);
  r.phase.resize(n);
  for (int i = 1; i <= n; ++i) {
    const size_t j = static_cast<size_t>(i - 1);
    r.amp(i) = amp[j];
    r.speed(i) = speed[j] * kDegToRad;
    r.phase(i) = phase[j] * kDegToRad;
  }
  console_line("Harmonic components read");
}

}  // namespace tqr
