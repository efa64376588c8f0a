// Inputs of a parent run of this model: its card file, and its telescoping or model-data grid or
// its mesh.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "geospatial/cart_grid.h"
#include "geospatial/geo.h"
#include "io/ascii_textfile.h"
#include "modeldata/voqa_calls.h"
#include "nesting/nesting.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

// READ_PARENT_TQCARDS and PARENT_TQCARDS_GRID both use this unit, so neither may run while the
// other has it open; each closes it after its card loop. The remaining card routines open a
// CardFile of their own.
constexpr int kParentUnit = 88;  // card-format unit of a card file a module opens itself
constexpr const char* kParentGridKinds =
    "  A parent grid is a model-data grid (.h5), a Cartesian grid text file (.cart), a telescoping grid (.tel) "
    "or a mesh (.2dm)";

// A string of nothing but trailing blanks counts as blank, so such a file name gets the default.
bool blank(const std::string& s) { return rtrim(s).empty(); }

// A bare file name (no folder separator) is taken in the folder of the parent card file.
std::string with_folder(const std::string& folder, const std::string& name) {
  // Any separator, forward or backward, leaves the name untouched. "out/wse.h5" is therefore not
  // joined to the parent's folder, while "wse.h5" is.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return name;
  return folder + name;
}

// Callers go on to use their value right after this call, so it must not return; the [[noreturn]]
// mark depends on DIAG_PRINT_ERROR ending the run.
[[noreturn]] void bad_line(const CardFile& f, const std::string& card) {
  DIAG_PRINT_ERROR("Invalid Card Specification: " + card,
                   "  File: " + f.name() + ", line " + std::to_string(f.line_number()));
}

// The value item of the card line just read (quoted text, or a word up to a blank, comma or
// slash).
std::string text_value(CardFile& f, const std::string& card) {
  // The card name has already been consumed by read_card_name. Stepping back lets the list reader
  // take the line from its start, with the name as first item and the value as second.
  f.backspace();
  ListReader r(f);
  std::string name, value;
  r.text(name);
  if (!r.text(value)) bad_line(f, card);
  return value;
}

// Works like text_value, but a second item that is not an integer also stops with the bad card's
// line.
int int_value(CardFile& f, const std::string& card) {
  f.backspace();
  ListReader r(f);
  std::string name;
  int value = 0;
  r.text(name);
  if (!r.integer(value)) bad_line(f, card);
  return value;
}

// Day number with the time of day in double precision.
double day_number(int year, int month, int day, int hour, int minute, int second) {
  // The time is added as a fraction of a day: 18:00:00 gives 64800 / 86400 = 0.75. Parent start
  // times from either date form pass through here and so share one scale.
  return static_cast<double>(JULDAY(year, month, day)) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

// Either sign is enough to count as local. The parent check in READ_PARENT_TQCARDS is stricter in
// one direction and asks for both.
bool is_local(const PROJ_TYPE& p) { return p.hdatum == 2 || p.hcoordsys == kProjLocal; }

// A default solution name: <base>_<kind>.h5, else <base>_sol.h5; stops when neither exists.
std::string default_solution(const std::string& stem, const char* kind, const char* what) {
  // For stem "runs/bay" and kind "wse" it tries "runs/bay_wse.h5" and then "runs/bay_sol.h5", so a
  // separate file wins over the combined one.
  const std::string first = stem + "_" + kind + ".h5";
  if (file_exists(first)) return first;
  const std::string second = stem + "_sol.h5";
  if (file_exists(second)) return second;
  // Nothing is returned after this call because it ends the run. The message names only the second
  // file tried.
  DIAG_PRINT_ERROR(std::string("Could not find parent ") + what + " solution file: ", second);
}

}  // namespace

// Reads the whole card file first and applies defaults and checks afterwards, so card order
// matters little. Origin, angle and tel are reset at the start; start, gridfile, proj and the path
// arguments keep the caller's values when no card sets them. When a card is repeated, the later
// one wins.
void READ_PARENT_TQCARDS(const std::string& ctlfile, double& start, std::string& gridfile,
                         PROJ_TYPE& proj, std::string& ctypepath, float& xorg, float& yorg,
                         float& angle, bool& tel, std::string& wsefile, std::string& wsepath,
                         std::string* velfile, std::string* velpath) {
  xorg = yorg = angle = 0.0f;
  tel = false;
  std::string label = "Simulation";
  // Velocity output is handled only if both pointers are given; otherwise its cards are passed
  // over and no default file is looked for.
  const bool withvel = velfile != nullptr && velpath != nullptr;
  const std::string name = rtrim(ctlfile);
  console_line("Reading parent TQR grid control file:");
  console_line(name);
  std::string folder, base, ext;
  FILEPARTS(name, folder, base, ext);
  if (!file_exists(name)) DIAG_PRINT_ERROR("Could not find parent control file: ", name);

  CardFile& f = card_unit(kParentUnit);
  if (!f.open(native_path(name))) DIAG_PRINT_ERROR("Could not find parent control file: ", name);
  bool anglecard = false;
  // Version -1 stands for no version card, and it falls into the same branch as the old versions
  // when the angle is worked out.
  float rawangle = 0.0f, version = -1.0f;
  int jyear = 0, jmonth = 0, jday = 0;
  bool jdate = false;
  std::string card;
  // Only the cards at the top of the file describe the parent's grid and outputs: a card inside
  // a block belongs to that block (the projection of a met grid, a nested string's own parent).
  int depth = 0;
  while (f.read_card_name(card)) {
    const std::string c = rtrim(card);
    // A block can be closed by its own "_END" card or by a plain "END".
    const bool opens = c.ends_with("_BEGIN"), closes = c.ends_with("_END") || c == "END";
    // Inside a block nothing but the nesting level is followed: a further "_BEGIN" raises it and
    // an end card lowers it. Cards are interpreted again once it is back at 0.
    if (depth > 0) {
      depth += opens ? 1 : closes ? -1 : 0;
      continue;
    }
    // Projection blocks are the exception at top level. They must reach the branches below, whose
    // block routines read their contents, so depth is not raised for them.
    const bool projection = c == "HORIZONTAL_PROJECTION_BEGIN" || c == "HORIZ_PROJ_BEGIN" ||
                            c == "VERTICAL_PROJECTION_BEGIN" || c == "VERT_PROJ_BEGIN";
    if (opens && !projection) {
      depth = 1;
      continue;
    }
    int status = 0;
    if (c == "SIMULATION_LABEL") {
      label = text_value(f, c);
    } else if (c == "GRID_CELL_TYPES") {
      ctypepath = text_value(f, c);
    } else if (c == "GRID_FILE") {
      gridfile = with_folder(folder, text_value(f, c));
    } else if (c == "TELESCOPING" || c == "TELESCOPING_FILE") {
      gridfile = with_folder(folder, text_value(f, c));
      tel = true;
    } else if (c == "GRID_ANGLE" || c == "GRID_ORIENTATION") {
      // The angle is kept raw until the loop is over, because the version card that decides its
      // direction may come later in the file.
      CARD_SCALAR(kParentUnit, "deg", "deg", rawangle, status);
      anglecard = true;
    } else if (c == "GRID_ORIGIN_X") {
      CARD_SCALAR(kParentUnit, "m", "m", xorg, status);
    } else if (c == "GRID_ORIGIN_Y") {
      CARD_SCALAR(kParentUnit, "m", "m", yorg, status);
    } else if (c == "STARTING_DATE_TIME" || c == "START_DATE_TIME") {
      int d[6];
      CARD_DATETIME(kParentUnit, d[0], d[1], d[2], d[3], d[4], d[5]);
      // An explicit date and time sets start directly and needs no other card.
      start = day_number(d[0], d[1], d[2], d[3], d[4], d[5]);
    } else if (c == "STARTING_JDATE") {
      // YYDDD: two-digit year (50 and below in 2000..2050, above in 1951..1999), day of year.
      const std::string v = text_value(f, c).substr(0, 34);
      long yy = 0, ddd = 0;
      if (v.size() < 5 || !parse_int(v.substr(0, 2), yy) || !parse_int(v.substr(2, 3), ddd)) bad_line(f, c);
      // For "24060" yy is 24, giving 2024, and ddd is 60, which is 29 February in that leap year.
      // "98001" gives 1998, day 1.
      jyear = static_cast<int>(yy < 100 ? (yy <= 50 ? 2000 + yy : 1900 + yy) : yy);
      JULIANDAY2CALENDARMONTHDAY(jyear, static_cast<int>(ddd), jmonth, jday);
      // Only the date is remembered here; start is computed when the hour card follows.
      jdate = true;
    } else if (c == "STARTING_JDATE_HOUR") {
      const int hour = int_value(f, c);
      // Without a day card before it the hour has no date to go with: nothing is set.
      if (jdate) start = day_number(jyear, jmonth, jday, hour, 0, 0);
    } else if (c == "HORIZONTAL_PROJECTION_BEGIN" || c == "HORIZ_PROJ_BEGIN") {
      PROJ_HORIZ_BLOCK(kParentUnit, proj);
    } else if (c == "VERTICAL_PROJECTION_BEGIN" || c == "VERT_PROJ_BEGIN") {
      PROJ_VERT_BLOCK(kParentUnit, proj);
    } else if (c == "GLOBAL_WATER_LEVEL_OUTPUT" || c == "WSE_OUT_FILE") {
      wsefile = with_folder(folder, text_value(f, c));
    } else if (c == "GLOBAL_VELOCITY_OUTPUT" || c == "VEL_OUT_FILE") {
      if (withvel) *velfile = with_folder(folder, text_value(f, c));
    } else if (c == "KWB_VERSION") {
      CARD_SCALAR(kParentUnit, "", "", version, status);
    }
  }
  // Frees the shared unit before the projection checks and the search for default files, which may
  // end the run.
  f.close();
  // The angle follows the rule of the flow grid's own reader: card files of the pre-processing
  // interface up to version 13 (or without a version card) give it clockwise.
  if (anglecard) angle = version <= 13.0f ? 360.0f - rawangle : rawangle;

  // This is the child's flow-grid projection, against which the parent's is compared.
  const PROJ_TYPE& projfl = g_geo.projfl;
  // A local child accepts only a parent with both the local datum and the local coordinate system.
  // A parent with hdatum 2 but another hcoordsys is refused here, and the next check refuses it
  // for a non-local child too.
  if (is_local(projfl) && !(proj.hdatum == 2 && proj.hcoordsys == kProjLocal))
    DIAG_PRINT_ERROR("If the child TQR-Flow simulation has a local projection",
                     "  then the Parent TQR-Flow Simulatation must also have a local projection",
                     "  either in the parent or child TQR-Flow card files.");
  if (!is_local(projfl) && is_local(proj))
    DIAG_PRINT_ERROR("If the child TQR-Flow simulation does not have a local projection",
                     "  then the parent TQR-Flow simulation must also have a non-local projection.");

  // Default solution files are looked for beside the parent card file and under its base name, not
  // under the simulation label.
  const std::string stem = folder + base;
  // The default is used only when neither the caller nor a card supplied a name, and the run stops
  // if no default file exists.
  if (blank(wsefile)) wsefile = default_solution(stem, "wse", "wse");
  // Without a label card the label is "Simulation", so the path becomes
  // "Simulation/Water_Elevation".
  if (blank(wsepath)) wsepath = rtrim(label) + "/Water_Elevation";
  if (withvel) {
    if (blank(*velfile)) *velfile = default_solution(stem, "vel", "velocity");
    if (blank(*velpath)) *velpath = rtrim(label) + "/Current_Velocity";
  }
}

// Collects file names without judging them: a blank, absent or unopenable card file gives an empty
// list instead of an error. Cards are matched at any block depth, and a file named twice is listed
// twice.
std::vector<std::string> PARENT_TQCARDS_FILES(const std::string& ctlfile) {
  std::vector<std::string> files;
  const std::string name = rtrim(ctlfile);
  std::string folder, base, ext;
  FILEPARTS(name, folder, base, ext);
  // A CardFile of its own leaves the shared unit alone, so this can run while that unit is in use.
  CardFile f;
  if (name.empty() || !file_exists(name) || !f.open(native_path(name))) return files;
  std::string card;
  while (f.read_card_name(card)) {
    const std::string c = rtrim(card);
    if (c != "GRID_FILE" && c != "TELESCOPING" && c != "TELESCOPING_FILE" && c != "GLOBAL_WATER_LEVEL_OUTPUT" &&
        c != "WSE_OUT_FILE" && c != "GLOBAL_VELOCITY_OUTPUT" && c != "VEL_OUT_FILE")
      continue;
    f.backspace();
    ListReader r(f);
    std::string n, value;
    r.text(n);
    // Names from cards are added whether or not the files exist, and a card without a readable
    // value is skipped without stopping.
    if (r.text(value) && !blank(value)) files.push_back(with_folder(folder, rtrim(value)));
  }
  f.close();
  // Default solution files, by contrast, are listed only when present. The suffixes match those
  // that default_solution tries.
  for (const char* kind : {"_wse.h5", "_vel.h5", "_sol.h5"})
    if (file_exists(folder + base + kind)) files.push_back(folder + base + kind);
  return files;
}

// Returns whether a grid card was found and leaves gridfile, card and line alone otherwise. With
// several grid cards the last one wins, and card and line describe that same one, so that a caller
// can point to it in a message.
bool PARENT_TQCARDS_GRID(const std::string& ctlfile, std::string& gridfile, std::string& card, long& line) {
  const std::string name = rtrim(ctlfile);
  std::string folder, base, ext;
  FILEPARTS(name, folder, base, ext);
  CardFile& f = card_unit(kParentUnit);
  if (!f.open(native_path(name))) DIAG_PRINT_ERROR("Could not find parent control file: ", name);
  bool found = false;
  std::string c;
  while (f.read_card_name(c)) {
    c = rtrim(c);
    if (c == "GRID_FILE" || c == "TELESCOPING" || c == "TELESCOPING_FILE") {
      gridfile = with_folder(folder, text_value(f, c));
      card = c;
      line = static_cast<long>(f.line_number());
      found = true;
    }
  }
  f.close();
  return found;
}

namespace {

// Cells are numbered from 1, with the slot as first index and the cell as second. Telescoping
// grids need 6 slots and rectangular ones 4; a neighbour left at 0 means none.
void allocate_grid(int n, int slots, Array1<float>& x, Array1<float>& y, Array1<float>& dx,
                   Array1<float>& dy, Array2<int>& cell2cell, Array2<int>& dirface,
                   Array1<int>& ncface) {
  for (Array1<float>* a : {&x, &y, &dx, &dy}) a->resize(n, 0.0f);
  cell2cell.resize(slots, n, 0);
  dirface.resize(slots, n, 0);
  ncface.resize(n, 0);
}

int count_active(const Array1<int>& active) {
  int n = 0;
  for (long k = 1; k <= active.size(); ++k) n += active(k);
  return n;
}

}  // namespace

// Parses a header line, a count line and one line per cell into growing vectors, and fills the
// output arrays only after the last line has been accepted. Cells are numbered by their order in
// the file; the id on the line is read but not used.
void READ_PARENT_GRID_TEL(const std::string& file, int& nactive, int& ncells, Array1<float>& x,
                          Array1<float>& y, Array1<float>& dx, Array1<float>& dy,
                          Array2<int>& cell2cell, Array2<int>& dirface, Array1<int>& ncface,
                          Array1<int>& active) {
  const std::string name = rtrim(file);
  TextInFile f;
  if (!file_exists(name) || !f.open(native_path(name)))
    DIAG_PRINT_ERROR("Could not find parent grid: ", name, "   Make sure path is assigned to parent grid.");
  auto fail = [&](const char* what) {
    DIAG_PRINT_ERROR(std::string("Problem reading parent grid: ") + what,
                     "  File: " + name + ", line " + std::to_string(f.line_number()));
  };
  std::string line;
  if (!f.read_line(line)) fail("missing header line");
  {
    TextListReader r(f);
    float unused[3];
    int n = 0;
    // The first three numbers of the count line are read only to reach the cell count behind them.
    for (float& u : unused) r.real(u);
    r.integer(n);
    // A slash ends a list early and would leave later items at their preset values, so it is
    // refused like a malformed number.
    if (!r.good() || r.slashed()) fail("malformed cell count line");
    if (n < 0) fail("negative cell count");
    ncells = n;
  }
  // Arrays grow with the lines read, so a damaged count sizes nothing it cannot fill.
  std::vector<float> vx, vy, vdx, vdy;
  std::vector<int> nbr, act;
  for (int i = 1; i <= ncells; ++i) {
    TextListReader r(f);
    int id = 0, ids[8];
    float cx = 0, cy = 0, cdx = 0, cdy = 0, depth = 0;
    r.integer(id);
    r.real(cx);
    r.real(cy);
    r.real(cdx);
    r.real(cdy);
    for (int& v : ids) r.integer(v);
    r.real(depth);
    if (!r.good() || r.slashed()) fail(r.failed() ? "malformed cell line" : "fewer cell lines than its cell count");
    // An id may point to a cell further down the file, so it is tested against the cell count and
    // not against the lines read so far. 0 stands for no neighbour.
    for (int v : ids)
      if (v < 0 || v > ncells) fail("neighbour id outside the grid");
    vx.push_back(cx), vy.push_back(cy), vdx.push_back(cdx), vdy.push_back(cdy);
    nbr.insert(nbr.end(), ids, ids + 8);
    // A depth of -999 marks an inactive cell: the sum is 0 and the flag 0. A depth of 5 gives 1004
    // and flag 1. The small tolerance absorbs float rounding.
    act.push_back(std::fabs(depth + 999.0f) > 1.0e-4f ? 1 : 0);
  }
  f.close();
  allocate_grid(ncells, 6, x, y, dx, dy, cell2cell, dirface, ncface);
  active.resize(ncells, 0);
  for (int i = 1; i <= ncells; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    x(i) = vx[k], y(i) = vy[k], dx(i) = vdx[k], dy(i) = vdy[k];
    active(i) = act[k];
    int used = 0;
    // The eight ids are four sides of two slots each. Ids 5 5 0 0 7 8 0 0 give three neighbours: 5
    // on side 1, then 7 and 8 on side 3. The repeated 5 is dropped and ncface becomes 3.
    for (int col = 0; col < 8; ++col) {
      const int id = nbr[k * 8 + static_cast<size_t>(col)];
      // The same id in both slots of a side is that side's single neighbour.
      if (id == 0 || (col % 2 == 1 && id == nbr[k * 8 + static_cast<size_t>(col - 1)])) continue;
      // Counted before the limit test, so that a seventh neighbour is refused before anything is
      // written past slot 6.
      ++used;
      // Six slots hold the neighbours of a telescoping cell (at most two on each of three sides).
      if (used > 6) {
        DIAG_PRINT_ERROR("Problem reading parent grid: more than 6 neighbours",
                         "  File: " + name + ", cell " + std::to_string(i));
      }
      cell2cell(used, i) = id;
      // Columns 0 and 1 give side 1, 2 and 3 side 2, and so on up to side 4 for columns 6 and 7.
      dirface(used, i) = col / 2 + 1;
    }
    ncface(i) = used;
  }
  nactive = count_active(active);
}

namespace {

// Cells of a rectangular grid, row by row (i fastest), from the far edges of its columns (ci)
// and rows (cj); activity(k) gives the activity of cell k.
template <class Activity>
void rectangular_grid(const std::vector<float>& ci, const std::vector<float>& cj, Activity activity, int& nactive,
                      int& ncells, Array1<float>& x, Array1<float>& y, Array1<float>& dx, Array1<float>& dy,
                      Array2<int>& cell2cell, Array2<int>& dirface, Array1<int>& ncface, Array1<int>& active) {
  const int ni = static_cast<int>(ci.size()), nj = static_cast<int>(cj.size());
  ncells = ni * nj;
  allocate_grid(ncells, 4, x, y, dx, dy, cell2cell, dirface, ncface);
  active.resize(ncells, 0);
  // The edge arrays hold only far edges, so edge 0 is supplied as 0. Coordinates are therefore
  // measured from the grid's own origin.
  auto edge = [](const std::vector<float>& e, int k) { return k == 0 ? 0.0f : e[static_cast<size_t>(k - 1)]; };
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      // With 4 columns, column 3 of row 2 is cell (2 - 1) * 4 + 3 = 7.
      const int k = (j - 1) * ni + i;
      // Width is the difference of two edges and the centre lies half a width back from the far
      // one. Edges 10 and 25 give the second column a width of 15 and a centre at 17.5.
      dx(k) = edge(ci, i) - edge(ci, i - 1);
      x(k) = edge(ci, i) - dx(k) / 2.0f;
      dy(k) = edge(cj, j) - edge(cj, j - 1);
      y(k) = edge(cj, j) - dy(k) / 2.0f;
      // Sides run next row, next column, previous row, previous column. In a grid of 4 columns and
      // 3 rows, cell 7 gets neighbours 11, 8, 3 and 6. On an outer edge the id is 0.
      cell2cell(1, k) = j < nj ? k + ni : 0;
      cell2cell(2, k) = i < ni ? k + 1 : 0;
      cell2cell(3, k) = j > 1 ? k - ni : 0;
      cell2cell(4, k) = i > 1 ? k - 1 : 0;
      for (int s = 1; s <= 4; ++s) dirface(s, k) = s;
      // Border cells also report four faces, with 0 as the missing neighbour. Telescoping cells
      // differ: their count covers real neighbours only.
      ncface(k) = 4;
      active(k) = activity(k);
    }
  nactive = count_active(active);
}

}  // namespace

void READ_PARENT_GRID_VOQA(const std::string& file, const std::string& ctypepath, int& nactive,
                           int& ncells, Array1<float>& x, Array1<float>& y, Array1<float>& dx,
                           Array1<float>& dy, Array2<int>& cell2cell, Array2<int>& dirface,
                           Array1<int>& ncface, Array1<int>& active) {
  const std::string name = rtrim(file), path = rtrim(ctypepath);
  auto check = [&](VqStatus st, const std::string& what) {
    if (!vqOk(st)) DIAG_PRINT_ERROR("Problem reading parent grid file: " + name, "  " + what);
  };
  if (!file_exists(name))
    DIAG_PRINT_ERROR("Could not find parent grid: ", name, "   Make sure path is assigned to parent grid.");
  // The path is split twice: "A/B/Types" gives the type group "A/B/" and the grid group "A". What
  // follows the last slash is not used, because the array read is always "CellTypes". A path
  // without a slash cannot name a group and stops the run.
  const size_t last = path.rfind('/');
  if (last == std::string::npos)
    DIAG_PRINT_ERROR("Grid structure is not understood by this code", "  Parent grid: " + name,
                     "  A model-data parent grid needs GRID_CELL_TYPES (its cell-type path) in the parent's card file",
                     std::string(kParentGridKinds));
  const std::string typegroup = path.substr(0, last + 1), gridgroup = path.substr(0, path.find('/'));

  VqStatus st = 0;
  VqId id = -1;
  VQ_OPEN_FILE(name, true, id, st);
  check(st, "Could not open the file");
  // Takes over the file identifier before id is reused for the groups below.
  VqHandle fh(id);
  std::vector<std::int32_t> types;
  {
    VQ_OPEN_GROUP(fh.get(), typegroup, id, st);
    check(st, "Could not open group " + typegroup);
    VqHandle g(id);
    int n = 0;
    VQ_GET_PROPERTY_NUMBER(g.get(), "CellTypes", n, st);
    check(st, "Could not find property " + typegroup + "CellTypes");
    // A negative count is clamped so that it cannot turn into a huge unsigned size.
    types.resize(static_cast<size_t>(std::max(n, 0)));
    VQ_READ_PROPERTY_INT(g.get(), "CellTypes", n, types.data(), st);
    check(st, "Could not read property " + typegroup + "CellTypes");
    // Kept so that it can be compared with the product of the two edge counts further down.
    ncells = n;
  }
  std::vector<float> ci, cj;
  {
    VQ_OPEN_GROUP(fh.get(), gridgroup, id, st);
    check(st, "Could not open group " + gridgroup);
    VqHandle g(id);
    int ni = 0, nj = 0;
    VQ_GET_PROPERTY_NUMBER(g.get(), "CoordsI", ni, st);
    check(st, "Could not find property " + gridgroup + "/CoordsI");
    VQ_GET_PROPERTY_NUMBER(g.get(), "CoordsJ", nj, st);
    check(st, "Could not find property " + gridgroup + "/CoordsJ");
    // Both directions need at least one cell and their product must match the cell types exactly:
    // 40 by 25 needs 1000. This is what keeps the indexing by cell number in range later.
    if (ni < 1 || nj < 1 || static_cast<long>(ni) * nj != ncells)
      DIAG_PRINT_ERROR("Grid structure is not understood by this code", "  Parent grid: " + name,
                       "  " + std::to_string(ncells) + " cell types for " + std::to_string(ni) + " x " +
                           std::to_string(nj) + " cells");
    ci.resize(static_cast<size_t>(ni));
    cj.resize(static_cast<size_t>(nj));
    VQ_READ_PROPERTY_FLOAT(g.get(), "CoordsI", ni, ci.data(), st);
    check(st, "Could not read property " + gridgroup + "/CoordsI");
    VQ_READ_PROPERTY_FLOAT(g.get(), "CoordsJ", nj, cj.data(), st);
    check(st, "Could not read property " + gridgroup + "/CoordsJ");
  }
  // All arrays are in memory by now, and the group handles ended with their blocks, so the file
  // can be closed before the grid is built.
  fh.reset();

  rectangular_grid(ci, cj, [&](int k) {
    // Cells count from 1 and the vector from 0, so cell 1 takes types[0].
    const int t = types[static_cast<size_t>(k - 1)];
    return t <= 0 ? t : 1;
  }, nactive, ncells, x, y, dx, dy, cell2cell, dirface, ncface, active);
}

// Origin and angle go in with the card file's values and change only where the grid file has its
// own. Version decides the direction of the angle: at 13 or below, -1 included, 30 becomes 330.
void READ_PARENT_GRID_CART(const std::string& file, float version, int& nactive, int& ncells, Array1<float>& x,
                           Array1<float>& y, Array1<float>& dx, Array1<float>& dy, Array2<int>& cell2cell,
                           Array2<int>& dirface, Array1<int>& ncface, Array1<int>& active, float& xorg, float& yorg,
                           float& angle) {
  const std::string name = rtrim(file);
  if (!file_exists(name))
    DIAG_PRINT_ERROR("Could not find parent grid: ", name, "   Make sure path is assigned to parent grid.");
  // No later step checks a parent grid's widths: the reader refuses them at their line.
  CART_GRID c;
  CART_READ_OPTIONS options;
  options.strict = true;
  READ_CART_FILE(name, c, options);
  // The file's orientation and origin replace the card file's, as for the flow grid.
  if (c.hasangle) angle = version <= 13.0f ? 360.0f - c.angle : c.angle;
  if (c.hasxorigin) xorg = c.xorigin;
  if (c.hasyorigin) yorg = c.yorigin;
  // Only cell types above 0 are active. The edge lists are used as far edges, just as the
  // coordinates of a model-data grid are.
  rectangular_grid(c.xedge, c.yedge, [&](int k) { return c.celltype[static_cast<size_t>(k - 1)] > 0 ? 1 : 0; },
                   nactive, ncells, x, y, dx, dy, cell2cell, dirface, ncface, active);
}

// Gives -1 when the file cannot be read or has no version card, which callers treat like an old
// version. It uses its own CardFile, not the shared unit.
float PARENT_TQCARDS_VERSION(const std::string& ctlfile) {
  const std::string name = rtrim(ctlfile);
  CardFile f;
  float version = -1.0f;
  if (name.empty() || !file_exists(name) || !f.open(native_path(name))) return version;
  std::string card;
  while (f.read_card_name(card)) {
    if (rtrim(card) != "KWB_VERSION") continue;
    f.backspace();
    ListReader r(f);
    std::string n;
    float v = 0.0f;
    r.text(n);
    // An unreadable value leaves the version found so far in place instead of stopping the run.
    if (r.real(v)) version = v;
  }
  f.close();
  return version;
}

// Reads all nodes and elements first and checks their links afterwards, because an element may
// come before the nodes it names. Four-cornered elements are split, so the output holds triangles
// only.
void READ_PARENT_MESH_2DM(const std::string& file, int& nnodes, Array1<float>& x, Array1<float>& y, int& ntri,
                          Array2<int>& tri) {
  const std::string name = rtrim(file);
  TextInFile f;
  if (!file_exists(name) || !f.open(native_path(name)))
    DIAG_PRINT_ERROR("Could not find parent grid: ", name, "   Make sure path is assigned to parent grid.");
  // The line is passed in because many errors are found only after reading ends, when the file's
  // current line would point to the wrong place.
  auto fail = [&](const std::string& what, long line) {
    DIAG_PRINT_ERROR("Problem reading parent mesh: " + what, "  File: " + name + ", line " + std::to_string(line));
  };
  struct Node {
    long id;
    double x, y;
    long line;
  };
  struct Elem {
    long n[4];
    int corners;
    long line;
  };
  std::vector<Node> nodes;
  std::vector<Elem> elems;
  std::string line;
  while (f.read_line(line)) {
    std::istringstream in(line);
    std::string card;
    // Blank lines have no first word and are skipped.
    if (!(in >> card)) continue;
    if (card == "ND") {
      Node n{0, 0.0, 0.0, f.line_number()};
      // Anything after the two coordinates on the line is ignored. Infinite or undefined
      // coordinates are refused along with unreadable ones.
      if (!(in >> n.id >> n.x >> n.y) || !std::isfinite(n.x) || !std::isfinite(n.y)) fail("a bad node line", n.line);
      nodes.push_back(n);
    } else if (card == "E3T" || card == "E4Q") {
      Elem e{{0, 0, 0, 0}, card == "E3T" ? 3 : 4, f.line_number()};
      long id = 0;
      // The element id is read only to get past it to the corners; it is not kept.
      if (!(in >> id)) fail("a bad element line", e.line);
      for (int k = 0; k < e.corners; ++k)
        if (!(in >> e.n[k])) fail("a bad element line", e.line);
      elems.push_back(e);
    } else if (card.size() >= 2 && card[0] == 'E' && std::isdigit(static_cast<unsigned char>(card[1]))) {
      // Other cards starting with E and a digit stop the run, because leaving such an element out
      // would put a hole in the mesh. Cards of other kinds are ignored.
      fail("element kind " + card + " is not a 3- or 4-node element", f.line_number());
    }
  }
  if (nodes.empty() || elems.empty()) fail("no nodes or no elements", f.line_number());
  // Node ids run from 1 to the number of nodes, each once.
  const long nn = static_cast<long>(nodes.size());
  // Maps a node id to its position in the file order. -1 means not seen yet, and entry 0 stays
  // unused.
  std::vector<long> at(static_cast<size_t>(nn) + 1, -1);
  for (size_t k = 0; k < nodes.size(); ++k) {
    const long id = nodes[k].id;
    // As many ids as nodes, all in range and none repeated, leave no gap between 1 and the node
    // count. The lookup below can therefore index without testing for -1.
    if (id < 1 || id > nn) fail("node id " + std::to_string(id) + " outside 1 to " + std::to_string(nn), nodes[k].line);
    if (at[static_cast<size_t>(id)] >= 0) fail("node id " + std::to_string(id) + " given twice", nodes[k].line);
    at[static_cast<size_t>(id)] = static_cast<long>(k);
  }
  nnodes = static_cast<int>(nn);
  x.resize(nnodes, 0.0f);
  y.resize(nnodes, 0.0f);
  for (long id = 1; id <= nn; ++id) {
    // Output follows the node id, not the file order, so that corner ids can be used directly as
    // indices.
    const Node& n = nodes[static_cast<size_t>(at[static_cast<size_t>(id)])];
    x(id) = static_cast<float>(n.x);
    y(id) = static_cast<float>(n.y);
  }
  long count = 0;
  for (const Elem& e : elems) {
    for (int k = 0; k < e.corners; ++k)
      if (e.n[k] < 1 || e.n[k] > nn) fail("element corner " + std::to_string(e.n[k]) + " is no node", e.line);
    // A triangle adds 1 and a quadrilateral 2, which gives the exact size for the array before it
    // is filled.
    count += e.corners - 2;
  }
  ntri = static_cast<int>(count);
  tri.resize(3, ntri, 0);
  int t = 0;
  for (const Elem& e : elems) {
    // Fans out from the first corner: 10 11 12 13 becomes 10 11 12 and 10 12 13, both in the
    // original turning direction. After the first split, triangle numbers no longer follow element
    // order one to one.
    for (int k = 1; k + 1 < e.corners; ++k) {
      ++t;
      tri(1, t) = static_cast<int>(e.n[0]);
      tri(2, t) = static_cast<int>(e.n[k]);
      tri(3, t) = static_cast<int>(e.n[k + 1]);
    }
  }
}

}  // namespace tqr
