// ASCII hot-start files: the folder and super files, writing one set of dataset files, and
// reading an initial condition back from the dataset files that a super file lists.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "hotstart/hotstart.h"
#include "hotstart/hotstart_private.h"
#include "io/ascii_datasets.h"
#include "io/ascii_solutions.h"
#include "io/ascii_textfile.h"
#include "output/dataset_writers.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "temperature/temperature.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "utilities/time_helpers.h"
#include "utilities/units.h"

namespace tqr {

namespace fs = std::filesystem;

namespace {

const std::string kIcCopy = kAsciiHotFolder + "/InitialCondition.sup";

void write_text_or_stop(const std::string& file, const std::string& text, std::ios::openmode mode) {
  std::ofstream out(native_path(file), mode);
  if (out) out << text;
  if (out) out.close();
  if (!out) DIAG_PRINT_ERROR("Could not write file: " + file);
}

// Lines 1 and 2 of a hot-start super file.
std::string super_header(const std::string& base) {
  return "SUPER\nSCAT2D  \"" + base + ".xy\"\n";
}

// The dataset file names on the DATA lines of a super file, as written; empty when it cannot be
// read.
std::vector<std::string> listed_files(const std::string& sup) {
  std::vector<std::string> files;
  TextInFile in;
  if (!file_exists(sup) || !in.open(sup)) return files;
  std::string line;
  while (in.read_line(line)) {
    ListReader r{std::string_view(line)};
    std::string keyword, file;
    if (r.text(keyword) && keyword.substr(0, 4) == "DATA" && r.text(file)) files.push_back(rtrim(file));
  }
  return files;
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(native_path(a), native_path(b), ec) && !ec;
}

// A file name with forward slashes, as messages show it.
std::string shown_name(std::string file) {
  std::replace(file.begin(), file.end(), '\\', '/');
  return file;
}

// The set folder (1 or 2) of a hot-start base whose files a super file lists; 0 for none.
int listed_slot(const std::string& sup, const std::string& base) {
  for (const std::string& f : listed_files(sup)) {
    const std::string name = shown_name(f);
    for (int k = 1; k <= 2; ++k)
      if (name.rfind(hot_ascii_slot(base, k) + "/", 0) == 0) return k;
  }
  return 0;
}

// The ASCII initial condition of a hot start, as the card names it; empty otherwise.
std::string ascii_ic() {
  const HOT_DEF& h = g_hot;
  if (h.coldstart || lower(rtrim(FILEEXT(h.icfile))) != "sup") return "";
  return rtrim(h.icfile);
}

}  // namespace

std::string hot_ascii_slot(const std::string& base, int k) { return rtrim(base) + "_" + std::to_string(k); }

int hot_ascii_next_slot(const std::string& base_in) {
  const std::string base = rtrim(base_in);
  int listed = listed_slot(base + ".sup", base);
  if (listed == 0) {
    // A fresh super file: the folder an initial condition of this base lists is kept too.
    const std::string ic = ascii_ic();
    if (!ic.empty()) listed = listed_slot(ic, base);
  }
  return listed == 1 ? 2 : 1;
}

void HOTSTART_FILE_INIT() {
  HOT_DEF& h = g_hot;
  h.hotrecurfile = rtrim(h.hotrecurbase) + ".sup";
  h.hotsinglefile = rtrim(h.hotsinglebase) + ".sup";

  std::error_code ec;
  if (!fs::is_directory(native_path(kAsciiHotFolder), ec)) {
    fs::create_directories(native_path(kAsciiHotFolder), ec);
    if (ec) DIAG_PRINT_ERROR("Failed to create subdirectory- " + kAsciiHotFolder);
  }

  // The run reads the initial condition the card names (its set is kept until the first set of
  // this run replaces it), and its messages name that file. The copy an earlier build read it
  // from is dropped, unless it is the initial condition itself.
  const std::string ic = ascii_ic();
  if (h.coldstart || ic.empty() || !file_exists(ic) || !same_file(ic, kIcCopy)) remove_or_warn(kIcCopy);

  for (int set = 0; set < 2; ++set) {
    if (!(set == 0 ? h.hotsingle : h.hotrecur)) continue;
    const std::string base =
        kAsciiHotFolder + "/" + rtrim(set == 0 ? h.hotsinglebase : h.hotrecurbase);
    WRITE_XY_FILE(base, rtrim(g_run.casename));
    // The super file starts with its header only, unless it is the initial condition: that one
    // stays whole (and readable) until the run's first set replaces it.
    if (!ic.empty() && file_exists(ic) && same_file(ic, base + ".sup")) continue;
    write_text_or_stop(base + ".sup", super_header(base), std::ios::trunc);
  }
}

void WRITE_HOTSTART_SUP(const std::string& base_in) {
  const FLOW_DEF& f = g_flow;
  const SED_DEF& s = g_sed;
  const std::string base = rtrim(base_in);
  const std::string sup = base + ".sup";
  // Two set folders, <base>_1 and <base>_2, take turns: the set is written whole into the folder
  // the super file does not list, and the super file is then replaced in one step (a rename) to
  // list it. A stop at any moment (kill, full disk) leaves the super file listing a whole set.
  const std::string folder = hot_ascii_slot(base, hot_ascii_next_slot(base));
  std::error_code ec;
  fs::remove_all(native_path(folder), ec);
  if (!ec) fs::create_directories(native_path(folder), ec);
  if (ec) DIAG_PRINT_ERROR("Could not write hot-start folder: " + folder, "  " + ec.message());
  const std::string setbase = folder + "/" + fs::path(native_path(base)).filename().string();
  // A super file of the folder, which the dataset writer lists each file in as it is written; it
  // is removed when the set is whole.
  write_text_or_stop(setbase + ".sup", super_header(base), std::ios::trunc);
  std::vector<std::string> labels;

  auto scal = [&](const std::string& name, const std::string& label, const Array1<float>& v) {
    WRITE_SCAL_DAT_FILE(setbase, name, label, v);
    labels.push_back(label);
  };
  const long nD = g_geo.ncellsD;
  Array1<float> work(nD, 0.0f);

  scal("Water_Pressure", "p", f.p);
  scal("Water_Elevation", "eta", f.eta);
  WRITE_VEC_DAT_FILE(setbase, "Current_Velocity", "vel", f.u, f.v);
  labels.push_back("vel");
  // The velocity file holds world axes; turned there and back the components lose their last
  // bits (a grid angle of 360 degrees turns by a little in single precision). The grid-axis
  // components are kept as they are, for a continuation bit for bit.
  scal("Velocity_Grid_U", "vel-u", f.u);
  scal("Velocity_Grid_V", "vel-v", f.v);
  for (long i = 1; i <= nD; ++i) work(i) = static_cast<float>(f.iwet(i));
  scal("Wet", "wet", work);
  for (int k = 1; k <= f.flux.extent(1); ++k) {
    for (long i = 1; i <= nD; ++i) work(i) = i <= f.flux.extent(2) ? f.flux(k, i) : 0.0f;
    scal("Flux" + std::to_string(k), "Flux" + std::to_string(k), work);
  }
  if (faces_counted_from_start_node(g_geo)) {  // the corner each element's faces start from
    for (long i = 1; i <= nD; ++i) work(i) = i <= g_geo.ncells ? static_cast<float>(NODE_ID(g_geo, g_geo.cell2node(1, i))) : 0.0f;
    scal("Face_Start_Node", "facenode", work);
  }
  for (const HotExtraField& e : hot_extra_fields()) {
    e.get(work);
    scal(e.name, e.label, work);
  }
  if (s.sedtrans)
    sediment_hot_fields(work, [&](const std::string& name, const std::string& label, const Array1<float>& v,
                                  const char*) { scal(name, label, v); });
  if (g_sal.saltrans) scal("Salinity", "sal", g_sal.sal);
  if (g_heat.heattrans) scal("Heat", "heat", g_heat.heat);

  // The super file of the whole set, each file once, replaces the earlier one.
  std::string text = super_header(base);
  for (const std::string& label : labels) {
    const std::string entry = "DATA    \"" + setbase + "_" + label + ".dat\"\n";
    if (text.find(entry) == std::string::npos) text += entry;
  }
  remove_or_warn(setbase + ".sup");
  const std::vector<std::string> before = listed_files(sup);
  const std::string writing = base + "_writing.sup";
  write_text_or_stop(writing, text, std::ios::trunc);
  rename_or_stop(writing, sup);

  // The files of a set written in place by an earlier build (<base>_<label>.dat beside the super
  // file, and <base>_writing_<label>.dat of a write it did not finish) are listed by no super
  // file of this base any more.
  for (const std::string& f : before) {
    const std::string name = shown_name(f);
    if (name.rfind(base + "_", 0) == 0 && name.find('/', base.size()) == std::string::npos) remove_or_warn(f);
  }
  for (const std::string& label : labels) remove_or_warn(base + "_writing_" + label + ".dat");
}

namespace {

// One kind of dataset file that an ASCII initial condition may list.
enum class Kind { None, Eta, Vel, P, Wet, Flux, Depth, Conc, Thick, Frac, Sal, Heat };

// The process a field belongs to: a run without it passes the field over.
enum class Needs { Flow, Sed, Sal, Heat };

// The table of fields: one row per kind of dataset file, with how it is checked.
struct KindRow {
  const char* key;      // first four characters of the kind, blank-padded
  Kind kind;
  const char* message;  // 40 characters, followed by the file name
  const char* problem;  // error when the file holds not exactly one dataset of the row's form
  Needs needs;
  float limit;          // largest magnitude taken
  float rangemax;       // sediment fields: values lie between 0 and this (0: no such check)
};

constexpr float kNoRange = 0.0f;

const KindRow kRows[] = {
    {"eta ", Kind::Eta, "   Read Initial Water Level:            ", "Problem reading Water_Elevation data from ",
     Needs::Flow, kIcLimitLevel, kNoRange},
    {"vel ", Kind::Vel, "   Read Initial Current Velocities:     ", "Problem reading Current_Velocity data from ",
     Needs::Flow, kIcLimitVelocity, kNoRange},
    {"p   ", Kind::P, "   Read Initial Water Pressure :        ", "Problem reading Water_Pressure data from ",
     Needs::Flow, kIcLimitPressure, kNoRange},
    {"wet ", Kind::Wet, "   Read wet/dry states:                 ", "Problem reading Wet/Dry states from ",
     Needs::Flow, kIcLimitOther, kNoRange},
    {"Flux", Kind::Flux, "   Read cell-face fluxes:               ", "Problem reading cell-face fluxes from ",
     Needs::Flow, kIcLimitOther, kNoRange},
    {"dept", Kind::Depth, "   Read Initial Water Depths:           ", "Problem reading Depth from ", Needs::Sed,
     kIcLimitOther, kNoRange},
    {"dep ", Kind::Depth, "   Read Initial Water Depths:           ", "Problem reading Depth from ", Needs::Sed,
     kIcLimitOther, kNoRange},
    {"conc", Kind::Conc, "   Read Initial Sediment Concentration: ", "Problem reading Initial Sediment Concentrations from ",
     Needs::Sed, kIcLimitOther, kIcLimitOther},
    {"Ct  ", Kind::Conc, "   Read Initial Sediment Concentration: ", "Problem reading Initial Sediment Concentrations from ",
     Needs::Sed, kIcLimitOther, kIcLimitOther},
    {"thic", Kind::Thick, "   Read Initial Layer Thicknesses:      ", "Problem reading Initial Layer Thicknesses from ",
     Needs::Sed, kIcLimitOther, kIcLimitLevel},
    {"frac", Kind::Frac, "   Read Initial Bed Composition:        ", "Problem reading Bed Composition from ",
     Needs::Sed, kIcLimitOther, 1.001f},
    {"sal ", Kind::Sal, "   Read Initial Salinity Concentration: ", "Problem reading Salinity Concentration from ",
     Needs::Sal, kIcLimitOther, kNoRange},
    {"heat", Kind::Heat, "   Read Initial Temperatures:           ", "Problem reading Temperature from ",
     Needs::Heat, kIcLimitOther, kNoRange},
    {"temp", Kind::Heat, "   Read Initial Temperatures:           ", "Problem reading Temperature from ",
     Needs::Heat, kIcLimitOther, kNoRange},
};

// Whether this run has the process a row's field belongs to.
bool row_wanted(const KindRow& r) {
  switch (r.needs) {
    case Needs::Sed: return g_sed.sedtrans;
    case Needs::Sal: return g_sal.saltrans;
    case Needs::Heat: return g_heat.heattrans;
    case Needs::Flow: break;
  }
  return true;
}

// Kinds of the ASCII solution that the model derives from the fields above (gradients,
// residuals, depths, transport, capacity, waves and wind from their own inputs, cell areas): a
// solution used as an initial condition lists them, and they are not read.
const char* const kDerivedKinds[] = {
    "rsp", "h", "detax", "detay", "dpx", "dpy", "pp", "dppx", "dppy", "totvel", "dux", "duy", "dvx", "dvy",
    "d2udx2", "d2udy2", "d2vdx2", "d2vdy2", "curv", "rsu", "rsv", "Ctstar", "Qt", "rs", "Hs", "Tp", "wav",
    "wdiss", "rad", "wOrb", "wLen", "wvel", "rolenergy", "rolstress", "roldiss", "wind", "wndstr", "area"};

bool derived_kind(const std::string& kind) {
  for (const char* k : kDerivedKinds)
    if (kind == k) return true;
  return false;
}

// A label of the step state beyond the primary fields (hyphenated, or one of a few single
// words): a set written by a run with a process this run lacks holds such fields for it.
bool step_state_kind(const std::string& kind) {
  if (kind.find('-') != std::string::npos || kind == "vis" || kind == "maxeta" || kind == "ntime" || kind == "zbd" ||
      kind == "facenode")
    return true;
  return kind.size() > 4 && kind.rfind("visk", 0) == 0 &&
         kind.find_first_not_of("0123456789", 4) == std::string::npos;
}

// The kind of a dataset file: the text between its last "_" and its last ".".
std::string kind_of(const std::string& file) {
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) return "";
  const size_t us = file.rfind('_');
  const size_t from = us == std::string::npos ? 0 : us + 1;
  return from <= dot ? file.substr(from, dot - from) : "";
}

// Class, layer and face numbers carried by a file name. The writer's labels (conc_01,
// thick (1), frac_01 (1), Flux1) are taken first, then the older forms (conc3, thick2, frac2-3).
struct Numbers {
  int cls = 0, layer = 0, face = 0;
};

bool small_int(const std::string& text, int& out) {
  const std::string t = trim(text);
  if (t.empty() || t.size() > 2) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  out = std::stoi(t);
  return true;
}

void set_cells(Array1<float>& to, const Array1<float>& from, long n) {
  if (to.size() != from.size()) to = Array1<float>(from.size(), 0.0f);
  for (long i = 1; i <= n && i <= to.size(); ++i) to(i) = from(i);
}

const KindRow* match_row(const std::string& file, Numbers& num) {
  static const std::regex conc_new(R"(_conc_(\d{2})\.[^./\\]*$)");
  static const std::regex thick_new(R"(_thick \((\d{1,2})\)\.[^./\\]*$)");
  static const std::regex frac_new(R"(_frac_(\d{2}) \((\d{1,2})\)\.[^./\\]*$)");
  std::smatch m;
  auto row = [](Kind k) {
    for (const KindRow& r : kRows)
      if (r.kind == k) return &r;
    return static_cast<const KindRow*>(nullptr);
  };
  if (std::regex_search(file, m, conc_new)) {
    num.cls = std::stoi(m[1]);
    return row(Kind::Conc);
  }
  if (std::regex_search(file, m, thick_new)) {
    num.layer = std::stoi(m[1]);
    return row(Kind::Thick);
  }
  if (std::regex_search(file, m, frac_new)) {
    num.cls = std::stoi(m[1]);
    num.layer = std::stoi(m[2]);
    return row(Kind::Frac);
  }
  const std::string key = fixed(kind_of(file), 4);
  for (const KindRow& r : kRows) {
    if (key != r.key) continue;
    const size_t dot = file.rfind('.');
    if (r.kind == Kind::Flux) {
      small_int(file.substr(file.find("Flux") + 4, 1), num.face);
    } else if (r.kind == Kind::Conc) {
      small_int(file.substr(file.find("conc") + 4, 1), num.cls);
    } else if (r.kind == Kind::Thick) {
      const size_t at = file.find("thick");
      if (at != std::string::npos && at + 5 <= dot) small_int(file.substr(at + 5, dot - at - 5), num.layer);
    } else if (r.kind == Kind::Frac) {
      const size_t at = file.find("frac") + 4;
      const size_t dash = file.rfind('-');
      if (dash != std::string::npos && at <= dash && dash < dot) {
        small_int(file.substr(at, dash - at), num.layer);
        small_int(file.substr(dash + 1, dot - dash - 1), num.cls);
      }
    }
    return &r;
  }
  return nullptr;
}

[[noreturn]] void bad_number(const char* what, int value, int limit, const std::string& file) {
  DIAG_PRINT_ERROR(std::string("Invalid ") + what + " number in initial condition file name: " + file,
                   "  Number: " + std::to_string(value) + "; it must lie between 1 and " +
                       std::to_string(limit));
}

void check_number(const char* what, int value, int limit, const std::string& file) {
  if (value < 1 || value > limit) bad_number(what, value, limit, file);
}

}  // namespace

bool ascii_ic_member(const std::string& file) {
  for (const HotExtraField& e : hot_extra_fields())
    if (file.ends_with("_" + e.label + ".dat")) return true;
  Numbers num;
  return match_row(file, num) != nullptr;
}

namespace {

// The state of one read of a super file: the work arrays, what was read so far and the set's time.
struct SupRead {
  std::string sup, shown;  // the super file, and its name as messages show it
  long nD = 0;
  Array1<float> work, work2;
  bool firstconc = false;
  Numbers last;  // the last class, layer and face numbers read from a file name
  std::vector<HotExtraField> extras;
  std::vector<std::string> extras_found, passed_over, class_totals;
  int nread = 0;
  Array1<float> facestart;   // a mesh's face start nodes, when the set holds them
  Array1<float> gridvel[2];  // the grid-axis velocity components, when the set holds them
  Array1<float> bedchange;   // the solution's bed change since the start, when it holds it
  std::string ictimefile, ictimetext;  // where the first dataset time was read, as written
  // Per layer: the thickness file read, and the fraction files with the classes they gave.
  std::vector<std::string> bedthick, bedfrac;
  std::vector<std::vector<bool>> bedclasses;

  // A dataset holds the active cells, or the active and dummy cells as a debug-mode run writes
  // them: either is read, whatever this run's debug switch, with as many values as it holds (0:
  // any other count).
  long held(long nd) const { return nd == g_geo.ncells || nd == nD ? nd : 0L; }
  std::string sizes(long nd) const {
    return "  Values in the file: " + std::to_string(nd) + "; the grid has " + std::to_string(g_geo.ncells) +
           " active cells, " + std::to_string(nD) + " with its dummy cells";
  }
  void check_set_time(const std::string& file, const std::string& dsname, float raw, const std::string& units);
};

// Every file of a set holds the set's time: a set torn by a stop while it was written (some
// files of one time, some of another) is never continued. The first time read (or the time on
// a card) is the set's; a file of another time stops naming it. The same time in other units
// (3 min and 0.05 h) differs in the last places after the conversion: equal within a few
// units in the last place.
void SupRead::check_set_time(const std::string& file, const std::string& dsname, float raw,
                             const std::string& units) {
  HOT_DEF& h = g_hot;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7g ", static_cast<double>(raw));
  const std::string written = buf + rtrim(units);
  float t = raw;
  UNITCONV_SCAL(units, "hrs", t);
  check_time_ic(file, dsname, t);
  const float tol = 8.0f * std::numeric_limits<float>::epsilon() * std::max(std::fabs(t), std::fabs(h.ictime));
  if (h.ictime < 0.0f) {
    h.ictime = t;
    ictimefile = file;
    ictimetext = written;
  } else if (std::fabs(t - h.ictime) > tol) {
    char a[40], b[40];
    std::snprintf(a, sizeof a, "%.7g hrs", static_cast<double>(h.ictime));
    std::snprintf(b, sizeof b, "%.7g hrs", static_cast<double>(t));
    // A time given on a card is compared with the last step of each file.
    if (ictimefile.empty())
      DIAG_PRINT_ERROR("Initial condition file holds no record at the initial condition time: " + file,
                       "  Its last time: " + written + " (" + b + ")",
                       "  Initial condition time: " + std::string(a), h.ictimeplace);
    DIAG_PRINT_ERROR("Differing times in Hot Start files", "Cannot continue", "  File: " + file,
                     "  Time: " + written + " (" + b + ")",
                     "  Earlier time: " + ictimetext + " (" + a + ") in " + ictimefile);
  }
}

// ---- Reader of a file of one scalar dataset (the step state's fields, the bed change, the
// grid-axis velocities and the face start nodes) ------------------------------------------------

// Reads the file's datasets and gives the cells its one scalar dataset holds; a file of another
// form stops naming `what`. With `counted`, a file of several datasets or of no step is reported
// with its sizes line as well.
long one_scalar(const SupRead& r, const std::string& file, const std::string& what, bool counted,
                std::vector<SCALDATTYPE>& scal) {
  int nscal = 0, nvec = 0;
  std::vector<VECDATTYPE> vec;
  READ_DAT(file, nscal, scal, nvec, vec);
  const std::string problem = "Problem reading " + what + " from " + file;
  if (!counted && (nscal != 1 || scal[0].nts < 1)) DIAG_PRINT_ERROR(problem);
  const long n = nscal == 1 && scal[0].nts >= 1 ? r.held(scal[0].nd) : 0;
  if (n == 0) DIAG_PRINT_ERROR(problem, r.sizes(nscal == 1 ? scal[0].nd : 0));
  return n;
}

// The last step of the dataset for cells 1..n into `to` (the file's cells by their ids).
void last_step(const SCALDATTYPE& d, long n, Array1<float>& to) {
  for (long i = 1; i <= n; ++i) to(i) = d.values(ASCII_CELL_POINT(i), d.nts);
}

// A field of the step state beyond the primary fields (viscosities, maximum level, statistics).
bool read_extra(SupRead& r, const std::string& file) {
  const HotExtraField* extra = nullptr;
  for (const HotExtraField& e : r.extras)
    if (file.ends_with("_" + e.label + ".dat")) extra = &e;
  if (!extra) return false;
  // The ramp start values of a set at or after the ramp's end are not needed: a set of an
  // earlier build may list those of an earlier set, at another time.
  const float tset = g_hot.peektime;
  if (extra->name.find("Ramp_Start_") != std::string::npos && tset >= 0.0f &&
      (g_time.rampdur <= 0.0f || RAMP_FUNC(tset, g_time.rampdur) >= 1.0f))
    return true;
  std::vector<SCALDATTYPE> scal;
  const long n = one_scalar(r, file, extra->name, false, scal);
  r.check_set_time(file, scal[0].name, scal[0].times(scal[0].nts), scal[0].timeunits);
  r.work.fill(0.0f);
  last_step(scal[0], n, r.work);
  check_finite_ic(file, scal[0].name, r.work, n);
  check_extra_range_ic(file, scal[0].name, *extra, r.work, std::min(n, static_cast<long>(g_geo.ncells)));
  extra->set(r.work);
  r.extras_found.push_back(extra->name);
  return true;
}

// The solution's bed change: with the start's bed it gives the bed to more places than the
// solution's depth holds.
bool read_bed_change(SupRead& r, const std::string& file) {
  if (kind_of(file) != "dzb") return false;
  if (!g_sed.sedtrans) return true;
  std::vector<SCALDATTYPE> scal;
  const long n = one_scalar(r, file, "Morphology_Change", true, scal);
  r.check_set_time(file, scal[0].name, scal[0].times(scal[0].nts), scal[0].timeunits);
  r.bedchange = Array1<float>(std::min(n, static_cast<long>(g_geo.ncells)), 0.0f);
  last_step(scal[0], r.bedchange.size(), r.bedchange);
  check_finite_ic(file, scal[0].name, r.bedchange, r.bedchange.size(), nullptr, kIcLimitLevel);
  DIAG_PRINT_MESSAGE("   Read Bed Change:                     " + file);
  ++r.nread;
  return true;
}

// A velocity component along a grid axis.
bool read_grid_velocity(SupRead& r, const std::string& file) {
  const int gv = file.ends_with("_vel-u.dat") ? 0 : file.ends_with("_vel-v.dat") ? 1 : -1;
  if (gv < 0) return false;
  std::vector<SCALDATTYPE> scal;
  const long n = one_scalar(r, file, "Velocity_Grid_" + std::string(gv == 0 ? "U" : "V"), true, scal);
  r.check_set_time(file, scal[0].name, scal[0].times(scal[0].nts), scal[0].timeunits);
  r.gridvel[gv] = Array1<float>(r.nD, 0.0f);
  last_step(scal[0], n, r.gridvel[gv]);
  check_finite_ic(file, scal[0].name, r.gridvel[gv], n, nullptr, kIcLimitVelocity);
  return true;
}

// The first corner of each element of a mesh, from which its face values count the faces.
bool read_face_start(SupRead& r, const std::string& file) {
  if (!file.ends_with("_facenode.dat") || !faces_counted_from_start_node(g_geo)) return false;
  std::vector<SCALDATTYPE> scal;
  one_scalar(r, file, "Face_Start_Node", true, scal);
  r.facestart.resize(r.nD, 0.0f);
  last_step(scal[0], g_geo.ncells, r.facestart);
  return true;
}

// ---- Reader of the table's fields (scalar files, and the vector file of velocities) ----------

// Class, layer and face numbers must name an existing class, layer or face.
void check_numbers(SupRead& r, Kind kind, const std::string& file, Numbers& num) {
  const SED_DEF& s = g_sed;
  if (kind == Kind::Flux) check_number("face", num.face, g_geo.nfacemax, file);
  if (kind == Kind::Conc) {
    if (kind_of(file) == "Ct") num.cls = 1;  // the solution's concentration of a single class
    if (s.nsed == 1 && !r.firstconc) {
      num.cls = 1;
      r.firstconc = true;
    }
    check_number("class", num.cls, s.nsed, file);
  }
  if (kind == Kind::Thick || kind == Kind::Frac) check_number("layer", num.layer, s.nlay, file);
  if (kind == Kind::Frac) check_number("class", num.cls, s.nsed, file);
}

// Marks what the set gives and says so (the fluxes once, at their first face).
void announce(const KindRow& row, const std::string& file) {
  HOT_DEF& h = g_hot;
  bool message = true;
  switch (row.kind) {
    case Kind::Eta: h.icwse = true; break;
    case Kind::Vel: h.icvel = true; break;
    case Kind::P: h.icpres = true; break;
    case Kind::Wet: h.icwet = true; break;
    case Kind::Flux:
      message = !h.icflux;
      h.icflux = true;
      break;
    default: break;
  }
  if (message) DIAG_PRINT_MESSAGE(std::string(row.message) + file);
}

// The checked values of `work` (and `work2`, velocities) into the model's fields.
void store(SupRead& r, Kind kind, const Numbers& num, long n) {
  FLOW_DEF& f = g_flow;
  GEO_DEF& g = g_geo;
  SED_DEF& s = g_sed;
  const long nD = r.nD;
  const Array1<float>& work = r.work;
  switch (kind) {
    case Kind::Eta:
      f.eta = work;
      if (!g_hot.icpres)
        for (long i = 1; i <= nD; ++i) f.p(i) = f.grav * f.eta(i);
      break;
    case Kind::Vel:
      f.u = work;
      f.v = r.work2;
      break;
    case Kind::P:
      f.p = work;
      for (long i = 1; i <= nD; ++i) f.eta(i) = f.p(i) * f.gravinv;
      break;
    case Kind::Wet:
      for (long i = 1; i <= n; ++i) f.iwet(i) = static_cast<int>(work(i));
      g_hot.icwet = true;
      break;
    case Kind::Flux:
      for (long i = 1; i <= f.flux.extent(2) && i <= nD; ++i) f.flux(num.face, i) = work(i);
      break;
    case Kind::Depth:
      // The cells the file holds; the dummy cells keep their bed.
      for (long i = 1; i <= n; ++i) g.zb(i) = -work(i);
      s.zb1 = g.zb;
      break;
    case Kind::Conc: set_column(s.Ctk, num.cls, work, n); break;
    case Kind::Thick: set_column(s.db, num.layer, work, n); break;
    case Kind::Frac:
      if (num.layer <= s.pbk.size()) set_column(s.pbk(num.layer), num.cls, work, n);
      break;
    // The cells the file holds; the dummy cells keep their values, as a model-data initial
    // condition leaves them.
    case Kind::Sal: set_cells(g_sal.sal, work, n); break;
    case Kind::Heat: set_cells(g_heat.heat, work, n); break;
    case Kind::None: break;
  }
}

// Which bed layer's thickness and which classes' fractions the set gave, by file.
void note_bed_file(SupRead& r, Kind kind, const Numbers& num, const std::string& file) {
  const size_t nl = static_cast<size_t>(std::max(g_sed.nlay, 0)) + 1, l = static_cast<size_t>(num.layer);
  if (r.bedthick.size() != nl) {
    r.bedthick.assign(nl, std::string());
    r.bedfrac.assign(nl, std::string());
    r.bedclasses.assign(nl, std::vector<bool>(static_cast<size_t>(std::max(g_sed.nsed, 0)) + 1, false));
  }
  if (l < 1 || l >= nl) return;
  if (kind == Kind::Thick) {
    r.bedthick[l] = file;
    return;
  }
  if (num.cls < 1 || num.cls > g_sed.nsed) return;
  r.bedclasses[l][static_cast<size_t>(num.cls)] = true;
  std::string& named = r.bedfrac[l];
  named = named.empty() ? file : named.substr(0, named.find(" .. ")) + " .. " + file;
}

// The bed the set gave, checked as a model-data set's is: the fractions of a layer whose every
// class was read, and the mixing layer's thickness.
void check_sup_bed(const SupRead& r) {
  const SED_DEF& s = g_sed;
  if (!s.sedtrans || s.singlesize || r.bedthick.empty()) return;
  std::vector<std::string> frac(r.bedfrac.size());
  for (size_t l = 1; l < frac.size(); ++l) {
    bool all = true;
    for (int k = 1; k <= s.nsed; ++k) all = all && r.bedclasses[l][static_cast<size_t>(k)];
    if (all) frac[l] = r.bedfrac[l];
  }
  check_hot_bed(r.shown, r.bedthick, frac);
}

// A file of the table: its one dataset's last step, checked and stored.
void read_table_field(SupRead& r, const KindRow& row, const std::string& file, Numbers num) {
  const Kind kind = row.kind;
  int nscal = 0, nvec = 0;
  std::vector<SCALDATTYPE> scal;
  std::vector<VECDATTYPE> vec;
  READ_DAT(file, nscal, scal, nvec, vec);
  const bool vector = kind == Kind::Vel;
  const int count = vector ? nvec : nscal;
  const int nd = count >= 1 ? (vector ? vec[0].nd : scal[0].nd) : 0;
  const int nts = count >= 1 ? (vector ? vec[0].nts : scal[0].nts) : 0;
  const std::string dsname = count >= 1 ? (vector ? vec[0].name : scal[0].name) : std::string();
  auto time_check = [&] {
    r.check_set_time(file, dsname, vector ? vec[0].times(nts) : scal[0].times(nts),
                     vector ? vec[0].timeunits : scal[0].timeunits);
  };

  // A pressure after a water level adds only its time check.
  if (kind == Kind::P && g_hot.icwse) {
    if (nscal >= 1 && nts >= 1) time_check();
    return;
  }
  const long n = r.held(nd);
  if (count >= 1 && n == 0)
    DIAG_PRINT_ERROR("Invalid initial conditions size", "  Size of dataset does not match grid.",
                     "  File: " + file, r.sizes(nd));
  if (count != 1 || nts < 1) DIAG_PRINT_ERROR(row.problem + file);
  time_check();
  check_numbers(r, kind, file, num);
  r.last = num;
  announce(row, file);

  // The last step into the work array(s); cells beyond the file's values are 0.
  r.work.fill(0.0f);
  r.work2.fill(0.0f);
  if (vector) {
    // The file holds world axes; the model keeps grid axes.
    const float a = -g_geo.gridangle * 0.017453292f;
    const float ca = std::cos(a), sa = std::sin(a);
    for (long i = 1; i <= n; ++i) {
      const float x = vec[0].value(ASCII_CELL_POINT(i), 1, nts), y = vec[0].value(ASCII_CELL_POINT(i), 2, nts);
      r.work(i) = x * ca - y * sa;
      r.work2(i) = x * sa + y * ca;
    }
  } else {
    for (long i = 1; i <= n; ++i) r.work(i) = scal[0].values(ASCII_CELL_POINT(i), nts);
  }
  check_finite_ic(file, dsname, r.work, n, vector ? &r.work2 : nullptr, row.limit);
  if (kind == Kind::Wet) check_wet_flags_ic(file, dsname, r.work, n);
  if (row.rangemax != kNoRange) check_sediment_range(file, dsname, r.work, 0.0f, row.rangemax);
  ++r.nread;
  store(r, kind, num, n);
  if (kind == Kind::Thick || kind == Kind::Frac) note_bed_file(r, kind, num, file);
}

// One DATA line of the super file: the dataset file it names, read by the reader of its kind.
void read_listed_file(SupRead& r, std::string file, long lineno) {
  file = rtrim(file);
  // A relative dataset name not found from the working folder is taken beside the super file,
  // so a case runs from any folder.
  if (!file_exists(file) && file_exists(FILEPATH(r.sup) + file)) file = FILEPATH(r.sup) + file;
  file = shown_name(file);  // messages name it with forward slashes, which open it as well
  if (read_extra(r, file) || read_bed_change(r, file) || read_grid_velocity(r, file) || read_face_start(r, file))
    return;

  // The solution's derived fields, and its total concentration of several classes.
  const std::string exact = kind_of(file);
  if (derived_kind(exact)) return;
  if (exact == "Ct" && g_sed.nsed > 1) {
    r.class_totals.push_back(file);
    return;
  }
  Numbers num = r.last;
  const KindRow* row = match_row(file, num);
  if (!row && step_state_kind(exact)) {
    r.passed_over.push_back(file);
    return;
  }
  if (!row)
    DIAG_PRINT_ERROR("Initial condition file of a kind this program does not read: " + file,
                     "  Line " + std::to_string(lineno) + " of super file " + r.shown,
                     "  Names end in _eta, _p, _vel, _wet, _Flux<n>, _depth, _dep, _conc, _Ct, _thick, _frac, _sal,",
                     "  _heat or _temp, in a hot-start field's label, or in a label of the solution's derived fields");
  if (!row_wanted(*row)) return;
  read_table_field(r, *row, file, num);
}

// After the last file: the grid-axis velocities and the bed change put in place, what was passed
// over reported, and the restored state completed.
void finish_sup_read(SupRead& r) {
  HOT_DEF& h = g_hot;
  FLOW_DEF& f = g_flow;
  GEO_DEF& g = g_geo;
  SED_DEF& s = g_sed;
  // The grid-axis components replace the velocity file's turned ones.
  if (h.icvel && r.gridvel[0].size() == r.nD && r.gridvel[1].size() == r.nD) {
    f.u = r.gridvel[0];
    f.v = r.gridvel[1];
  }
  // The bed from the start's bed and the change since, in double as the bed is carried.
  if (r.bedchange.size() > 0 && g.zb0.size() >= r.bedchange.size()) {
    if (s.zbd.size() != g.ncells) {
      s.zbd.resize(g.ncells, 0.0);
      for (long i = 1; i <= g.ncells; ++i) s.zbd(i) = static_cast<double>(g.zb(i));
    }
    for (long i = 1; i <= r.bedchange.size(); ++i) {
      s.zbd(i) = static_cast<double>(g.zb0(i)) + static_cast<double>(r.bedchange(i));
      g.zb(i) = static_cast<float>(s.zbd(i));
    }
    s.zbd1 = s.zbd;
    s.zb1 = g.zb;
  }
  if (!r.passed_over.empty()) {
    std::vector<std::string> lines = {"Initial condition files passed over: step state of a process this run does not have",
                                      "  Super file: " + r.shown};
    for (const std::string& name : r.passed_over) lines.push_back("  " + name);
    diag_warning_lines(lines);
  }
  // A solution of several sand classes holds only their total concentration, which says nothing
  // of how it divides among the classes.
  if (!r.class_totals.empty()) {
    std::vector<std::string> lines = {"Total concentration of several sand classes not read: it cannot be divided among the classes",
                                      "  Super file: " + r.shown};
    for (const std::string& name : r.class_totals) lines.push_back("  " + name);
    lines.push_back("  Suspended sediment starts from its initial condition; continue from a hot start to keep it");
    diag_warning_lines(lines);
  }
  if (r.nread == 0)
    DIAG_PRINT_ERROR("No initial condition read from super file: " + r.shown,
                     "  It lists no dataset file of a kind this run reads");
  // Face fluxes of a mesh count the faces from the corner the set names.
  if (h.icflux && faces_counted_from_start_node(g)) HOT_CHECK_FACE_START(r.shown, r.facestart.size() > 0 ? &r.facestart : nullptr);
  if (h.icflux) mirror_open_face_fluxes();
  check_sup_bed(r);
  // The percentile diameters of the restored bed, for the first step's hiding, adaptation and
  // friction.
  if (s.sedtrans && !s.singlesize) {
    SEDPERCENTILE(50, s.d50);
    SEDPERCENTILE(90, s.d90);
  }
  hot_extra_fields_done(r.extras_found);
  // Output continues after the initial condition's time.
  h.hotstarttime = h.ictime;
}

}  // namespace

void HOT_READ_SUP(const std::string& supfile) {
  SupRead r;
  r.sup = rtrim(supfile);
  r.shown = shown_name(r.sup);
  TextInFile in;
  if (!file_exists(r.sup) || !in.open(r.sup)) DIAG_PRINT_ERROR("Could not open file: " + r.shown);
  console_line(" Starting Hot Start");
  r.nD = g_geo.ncellsD;
  r.work = Array1<float>(r.nD, 0.0f);
  r.work2 = Array1<float>(r.nD, 0.0f);
  r.extras = hot_extra_fields();

  std::string line;
  long lineno = 0;
  while (in.read_line(line)) {
    ++lineno;
    ListReader lr{std::string_view(line)};
    std::string keyword, file;
    if (!lr.text(keyword) || keyword.substr(0, 4) != "DATA") continue;
    if (!lr.text(file)) continue;
    read_listed_file(r, file, lineno);
  }
  in.close();
  finish_sup_read(r);
}

}  // namespace tqr
