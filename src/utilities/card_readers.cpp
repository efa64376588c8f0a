#include "utilities/card_readers.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>

#include "utilities/bnd_path_id.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "utilities/units.h"

namespace tqr {

namespace {

constexpr size_t kLineWidth = 200;     // what the number, date and unknown-card readers see
constexpr size_t kNameWidth = 37;      // a card name

std::string cut(std::string_view s, size_t w) {
  return std::string(s.substr(0, std::min(s.size(), w)));
}

// Steps the unit back over the card line just read (the console cannot step back: there the
// next typed line is the one read).
void step_back(CardFile& f) {
  if (!f.is_stream()) f.backspace();
}

// The card line again, as one text.
std::string reread_line(CardFile& f) {
  step_back(f);
  std::string line;
  if (!f.read_line(line)) line.clear();
  return line;
}

// "  Line N of <file>" for the card line last read, or nothing on the console.
std::string line_ref(const CardFile& f, size_t lineno) {
  if (f.is_stream() || lineno == 0) return "";
  return "  Line " + fmt::I0(static_cast<long long>(lineno)) + " of " + f.name();
}

// Stops with the given lines, then the card line's place when it has one.
[[noreturn]] void card_error(const CardFile& f, size_t lineno, std::vector<std::string> lines) {
  const std::string where = line_ref(f, lineno);
  if (!where.empty()) lines.push_back(where);
  diag_error_lines(lines);
}

// Rebuilds a name whose folder part is at least two characters with a backslash as its last
// separator; the name keeps its extension when it has one.
std::string backslash_last_separator(const std::string& folder, const std::string& name,
                                     const std::string& ext) {
  std::string f = folder.substr(0, folder.size() - 1) + "\\" + name;
  if (!ext.empty()) f += "." + ext;
  return f;
}

// The run's parameter file is named <case>_mp.h5; its datasets other than the cell latitudes
// and longitudes are not listed for export. Only the name counts, not the folders above it.
bool is_parameter_file(const std::string& file) {
  std::string folder, name, ext;
  FILEPARTS(file, folder, name, ext);
  name = rtrim(name);
  return name.size() >= 3 && name.compare(name.size() - 3, 3, "_mp") == 0;
}

}  // namespace

// ---------------------------------------------------------------- CARD_SCALAR

void CARD_SCALAR(int unit, const std::string& defunits, const std::string& modunits, float& value,
                 int& status) {
  CardFile& f = card_unit(unit);
  const std::string line = cut(reread_line(f), kLineWidth);

  float v = -9999.0f;
  std::string name, units;  // the units word whole: a longer word is unknown, not cut to a known one
  char extra = ' ';
  ListReader r{std::string_view(line)};
  if (r.text(name, kNameWidth) && r.real(v) && r.unit_word(units)) {
    std::string tok;
    if (r.text(tok) && !tok.empty()) extra = tok[0];
  }

  const size_t lineno = f.line_number();
  if (std::fabs(v + 9999.0f) < 0.00001f && trim(units).empty()) {
    status = -1;
    // A value that is there but no number ("6O.0") is invalid, not missing.
    card_error(f, lineno, {"Invalid Card Specification: ", line, r.failed() ? "  Invalid Card Value" : "  Missing Card Value"});
  }
  status = 0;
  // A second word adds its first letter: "deg F", "deg Celsius" -> "deg C".
  if (extra != ' ' && extra != '!' && extra != '#')
    units = rtrim(units) + " " + extra;
  if (trim(units).empty() || units[0] == '!' || units[0] == '#') units = defunits;
  // A value that fits its units may not fit the model's (3e38 km in metres): checked in double
  // precision before the conversion, which would otherwise overflow.
  float factor = 1.0f, offset = 0.0f;
  const std::string where =
      f.is_stream() || lineno == 0
          ? std::string()
          : "  " + rtrim(name) + " on line " + fmt::I0(static_cast<long long>(lineno)) + " of " + f.name();
  UnitErrorPlace place(where);
  UNITCONV_VAR(units, modunits, factor, offset);
  if (std::fabs(static_cast<double>(v) * factor + offset) > FLT_MAX) {
    status = -1;
    card_error(f, lineno, {"Invalid Card Specification: ", line,
                           "  Card value out of range in " + rtrim(modunits)});
  }
  UNITCONV_SCAL(units, modunits, v);
  value = v;
}

// ---------------------------------------------------------------- CARD_BOOLEAN

void CARD_BOOLEAN(int unit, bool& flag, int& status) {
  CardFile& f = card_unit(unit);
  step_back(f);
  // Read from the file itself: a card without a value takes the next line's first word.
  ListReader r(f);
  std::string name(kNameWidth, ' '), word(kNameWidth, ' ');
  bool ok = r.text(name, kNameWidth) && r.text(word, kNameWidth);
  if (!ok && !r.slashed()) {
    status = -1;
    DIAG_PRINT_WARNING("Could not read TQR-Flow Control file card: ", name);
    return;
  }
  UPPERCASE(word);
  if (word.compare(0, 2, "ON") == 0) {
    flag = true;
  } else if (word.compare(0, 3, "OFF") == 0) {
    flag = false;
  } else {
    status = -2;
    DIAG_PRINT_WARNING("Invalid value for card: ", name, "  Value must be either ON or OFF");
    return;
  }
  status = 0;
}

// ---------------------------------------------------------------- CARD_DATASET

void CARD_DATASET(int unit, const std::string& deffile, const std::string& flowpath,
                  std::string& file, std::string& path, int kind, bool useblockfile) {
  CardFile& f = card_unit(unit);
  std::string line = reread_line(f);

  std::string name(kNameWidth, ' ');
  bool ok;
  {
    ListReader r{std::string_view(line)};
    ok = r.text(name, kNameWidth) && r.text(file);
  }
  if (!ok && trim(file).empty()) DIAG_PRINT_ERROR("Could not read dataset card: ", name);
  file = rtrim(file);
  const std::string given = file;  // the name as the card gives it

  std::string folder, fname, ext;
  FILEPARTS(file, folder, fname, ext);
  ext = rtrim(ext);
  if (ext.empty()) {  // a dataset path in the default file
    path = file;
    file = deffile;
    return;
  }
  if (folder.size() >= 2) file = backslash_last_separator(folder, fname, ext);

  std::string lext = ext;
  LOWERCASE(lext);
  if (lext == "h5") {
    std::string l2 = line;
    if (COUNTQUOTES(l2) % 2 == 1) l2 = rtrim(l2) + " \"";  // close it
    ListReader r{std::string_view(l2)};
    bool have_path = r.text(name, kNameWidth) && r.text(file) && r.text(path);
    file = rtrim(file);
    path = rtrim(path);
    if (!have_path && !useblockfile && !padded_equal(name, "INITIAL_STARTUP_FILE") &&
        !padded_equal(name, "INITIAL_CONDITION_FILE") &&
        !padded_equal(name, "HOT_START_SIMULATION"))
      DIAG_PRINT_WARNING("Path not specified for dataset card: ", name);
    // A blank path names no dataset, so there is nothing to list; the path of an initial
    // condition is the group of its datasets, not a dataset.
    const bool icgroup = padded_equal(name, "INITIAL_STARTUP_FILE") || padded_equal(name, "INITIAL_CONDITION_FILE") ||
                         padded_equal(name, "HOT_START_SIMULATION");
    if (!path.empty() && !icgroup) {
      if (is_parameter_file(file)) {
        if (path.find("Lats") != std::string::npos || path.find("Lons") != std::string::npos)
          ADDVOQADATASET2LIST(file, path, kind);
      } else if (!padded_equal(path, "Datasets/")) {
        ADDVOQADATASET2LIST(file, path, kind);
      }
    }
  } else if (lext == "bid") {
    {
      ListReader r{std::string_view(line)};
      (void)(r.text(name, kNameWidth) && r.text(file) && r.text(path));
    }
    file = rtrim(file);
    path = rtrim(path);
    if (trim(path).empty()) {  // a string number as the third item
      ListReader r{std::string_view(line)};
      std::string skip;
      int n = INT_MIN;
      if (r.text(skip) && r.text(skip) && r.integer(n) && n != INT_MIN) path = fmt::I(n, 1);
    }
  } else if (lext == "txt") {
    path = "ASCII_Input";
  }

  if (file_exists(file)) return;
  file = rtrim(flowpath) + file;
  if (file_exists(file)) return;
  // The name looked for last, with the card's own separators (not the backslash put before the
  // base name above).
  card_error(f, f.line_number(), {"Could not find file: " + rtrim(flowpath) + given});
}

// ---------------------------------------------------------------- CARD_DATETIME

namespace {

[[noreturn]] void datetime_error(const CardFile& f, size_t lineno, const std::string& raw) {
  const std::string where = line_ref(f, lineno);
  if (where.empty())
    DIAG_PRINT_ERROR("Could not read date and time: ", raw,
                     "  Date and time must be written as YYYY-MM-DD HH:MM:SS");
  DIAG_PRINT_ERROR("Could not read date and time: ", raw,
                   "  Date and time must be written as YYYY-MM-DD HH:MM:SS", where);
}

}  // namespace

void CARD_DATETIME(int unit, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  CardFile& f = card_unit(unit);
  const std::string raw = cut(reread_line(f), kLineWidth);
  const size_t lineno = f.line_number();
  const std::string line = fixed(raw, kLineWidth);

  auto fail = [&]() { datetime_error(f, lineno, raw); };
  // Each field is read on its own from its columns; a leading blank may stand for a zero.
  auto field = [&](size_t pos, size_t len) {
    if (pos + len > line.size()) fail();
    ListReader r{std::string_view(line).substr(pos, len)};
    long v = LONG_MIN;
    if (!r.integer(v) || v == LONG_MIN || v < INT_MIN || v > INT_MAX) fail();
    return static_cast<int>(v);
  };

  const size_t d = line.find('-');
  if (d == std::string::npos || d < 4) fail();
  const size_t c = line.find(':');
  if (c == std::string::npos || c < 2) fail();
  const int y = field(d - 4, 4), mo = field(d + 1, 2), dy = field(d + 4, 2);
  const int h = field(c - 2, 2), mi = field(c + 1, 2), s = field(c + 4, 2);
  year = y;
  month = mo;
  day = dy;
  hour = h;
  minute = mi;
  second = s;
}

// ---------------------------------------------------------------- CARD_BID

namespace {
std::map<std::string, std::vector<std::string>>& bid_places() {
  static std::map<std::string, std::vector<std::string>> m;
  return m;
}
std::string bid_key(const std::string& file, const std::string& path) { return rtrim(file) + '\n' + trim(path); }
}  // namespace

std::vector<std::string> BID_CARD_PLACES(const std::string& file, const std::string& path) {
  const auto it = bid_places().find(bid_key(file, path));
  return it == bid_places().end() ? std::vector<std::string>() : it->second;
}

void CARD_BID(const std::string& flowpath, std::string& file, std::string& path, int& id) {
  CardFile& f = card_unit(77);
  step_back(f);
  // The card's own line only: a missing string number is not taken from the line after it.
  std::string own;
  (void)f.read_line(own);
  const size_t lineno = f.line_number();
  const std::string cardline = rtrim(own);
  ListReader r{std::string_view(own)};
  std::string name(kNameWidth, ' ');
  // A value the line does not hold is empty, never one left from an earlier card.
  file.clear();
  path.clear();
  (void)(r.text(name, kNameWidth) && r.text(file) && r.text(path));
  file = rtrim(file);
  path = rtrim(path);

  std::string folder, fname, ext;
  FILEPARTS(file, folder, fname, ext);
  ext = rtrim(ext);
  if (folder.size() >= 2) file = backslash_last_separator(folder, fname, ext);

  // A relative name (with or without a folder part) is also looked for below the card folder.
  if (!file_exists(file) && !is_absolute_path(file)) file = rtrim(flowpath) + file;
  if (!file_exists(file)) DIAG_PRINT_ERROR("Could not find Boundary ID file: ", file);

  std::string lext = ext;
  LOWERCASE(lext);
  if (lext == "h5" || lext == "2dm" || lext == "bid") {
    std::string where = line_ref(f, lineno);
    where = where.empty() ? "" : where + ": " + cardline;
    // Strings of a text boundary file are known by their number: a whole number, or a path
    // that names one after "#" or between parentheses (read strictly below).
    long v = 0;
    const bool marked = path.find('#') != std::string::npos || path.find('(') != std::string::npos;
    if (lext != "h5" && trim(path).empty()) {
      if (where.empty()) DIAG_PRINT_ERROR("Boundary string number missing after the file name: ", file);
      DIAG_PRINT_ERROR("Boundary string number missing after the file name: ", file, where);
    }
    // (A number outside the file's strings is refused where the strings are read, with their count.)
    if (lext != "h5" && !marked && (!parse_int(trim(path), v) || v > INT_MAX || v < INT_MIN)) {
      if (where.empty()) DIAG_PRINT_ERROR("Boundary string number must be a whole number from 1 up: ", path);
      DIAG_PRINT_ERROR("Boundary string number must be a whole number from 1 up: ", path, where);
    }
    BNDPATH2ID(path, id, where);
    if (!where.empty()) {
      // Each card line once, whichever pass over the card file reads it.
      std::vector<std::string>& v = bid_places()[bid_key(file, path)];
      if (std::find(v.begin(), v.end(), where) == v.end()) v.push_back(where);
    }
  } else {
    DIAG_PRINT_ERROR("Unsupported Boundary ID File type: ", file,
                     "  File must be *.h5, *.2dm, or *.bid");
  }
}

// ---------------------------------------------------------------- lists

void ADDUNKNOWNCARD2LIST(int unit) {
  CardFile& f = card_unit(unit);
  const std::string line = cut(reread_line(f), kLineWidth);
  // The name is the first word as the card loop saw it (indentation skipped).
  std::string name, rest;
  size_t s = line.find_first_not_of(" \t");
  if (s != std::string::npos) {
    size_t e = line.find_first_of(" \t", s);
    name = line.substr(s, e == std::string::npos ? std::string::npos : e - s);
    if (e != std::string::npos) rest = trim(line.substr(e));
  }
  // The name set follows the list; a list changed elsewhere (cleared, replaced) is looked up
  // afresh.
  std::unordered_set<std::string>& names = g_run.unknownnames;
  if (names.size() != g_run.unknowncards.size()) {
    names.clear();
    for (const UNKNOWN_CARD& c : g_run.unknowncards) names.insert(rtrim(c.name));
  }
  if (!names.insert(rtrim(name)).second) return;
  g_run.unknowncards.push_back({name, rest});
}

void ADDVOQADATASET2LIST(const std::string& file, const std::string& path, int kind) {
  const std::string p = rtrim(path);
  for (const DSET_ENTRY& d : g_run.dsetlist)
    if (padded_equal(d.path, p)) return;
  g_run.dsetlist.push_back({rtrim(file), p, kind});
}

// ---------------------------------------------------------------- shared card helpers

std::string reread_card_line() {
  CardFile& f = card_unit(77);
  f.backspace();
  std::string line;
  if (!f.read_line(line)) line.clear();
  return line;
}

bool is_one_of(const std::string& card, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (card == n) return true;
  return false;
}

std::string card_word() {
  const std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  std::string name, word;
  r.text(name, 37);
  if (!r.text(word, 37)) return std::string();
  return rtrim(word);
}

void card_value_error(const std::string& line, const char* what) {
  const CardFile& f = card_unit(77);
  DIAG_PRINT_ERROR("Invalid Card Specification: ", rtrim(line), what,
                   "  Line " + fmt::I0(static_cast<long long>(f.line_number())) + " of " + f.name());
}

void card_value_check(bool ok, const std::string& rule) {
  if (ok) return;
  const std::string line = reread_card_line();
  const CardFile& f = card_unit(77);
  DIAG_PRINT_ERROR("Invalid Card Specification: ", rtrim(line), "  Invalid Card Value",
                   "  The value must be " + rule,
                   "  Line " + fmt::I0(static_cast<long long>(f.line_number())) + " of " + f.name());
}

std::string card_place(const std::string& card) {
  const CardFile& f = card_unit(77);
  return "  " + rtrim(card) + " on line " + fmt::I0(static_cast<long long>(f.line_number())) +
         " of " + f.name();
}

std::string with_flowpath(const std::string& file) {
  std::string folder, name, ext;
  FILEPARTS(file, folder, name, ext);
  return rtrim(folder).empty() ? rtrim(g_run.flowpath) + file : file;
}

}  // namespace tqr
