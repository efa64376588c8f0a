// Temperature module: the twin of the salinity module (equation code 6). Its boundary records
// are read from model-data boundary groups only, and its boundary conditions act on the open
// faces of flux, single water-level and tidal strings.
#include "temperature/temperature.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <initializer_list>
#include <string>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "output/output.h"
#include "salinity/scalar_lib.h"
#include "salinity/scalar_twin.h"
#include "structures/structures.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "io/voqa_datasets.h"
#include "modeldata/voqa_calls.h"
#include "modeldata/voqa.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

HEAT_DEF g_heat;

namespace {

using Twin = scalar::ScalarTwin<HEAT_DEF, HEAT_DRIVER>;

// The table through which the shared scalar routines reach the temperature data. The data entries
// are pointers to members, applied to g_heat or to a record at the time of use, so the table is
// built once and stays valid when arrays are resized or HEAT_DEFAULT assigns a fresh HEAT_DEF. The
// equation code has to agree with the 6 that HEAT_IMP passes to CHECK_VARIABLES.
const Twin& twin() {
  static const Twin t{
      .d = g_heat,
      .ieq = 6,
      .word = "temperature",
      .Word = "Temperature",
      .unit = "deg C",
      .trans = &HEAT_DEF::heattrans,
      .transplace = &HEAT_DEF::transplace,
      .w = &HEAT_DEF::tempw,
      .ic = &HEAT_DEF::icheat,
      .icfile = &HEAT_DEF::heaticfile,
      .icpath = &HEAT_DEF::heaticpath,
      .scatfile = &HEAT_DEF::heatscatfile,
      .maxit = &HEAT_DEF::maxitheat,
      .tol = &HEAT_DEF::tolheat,
      .phi = &HEAT_DEF::heat,
      .phi1 = &HEAT_DEF::heat1,
      .phi2 = &HEAT_DEF::heat2,
      .dphix = &HEAT_DEF::dheatx,
      .dphiy = &HEAT_DEF::dheaty,
      .su = &HEAT_DEF::suheat,
      .res = &HEAT_DEF::heatres,
      .npts = &HEAT_DEF::nheatpts,
      .pts = &HEAT_DEF::heatpts,
      .nstr = &HEAT_DEF::nheatstr,
      .str = &HEAT_DEF::heatstr,
      .bnd = &HEAT_DRIVER::heatbnd,
      .curv = &HEAT_DRIVER::heatcurv,
      .bnd0 = &HEAT_DRIVER::heatbnd0,
      .seriestag = "_temp_",
      .bidseries = false,
      .timesprop = "Temp_Times",
      .valuesprop = "Temperature",
      .mustspec = "Heat must be specified at multi-wse boundary conditions",
      .bcproblem = "Problem determining the temperature boundary conditions",
      .dsetcheck = "Check path for temperature initial concentration dataset",
      .scatnotfound = "Temperature initial condition scatterset not found: ",
      .scatcard = "  Check TQR-Flow card: TEMPERATURE_IC_ASCII",
      .outside = "Found temperature initial condition measurement point outside of computational grid",
      .fillhead = "Temperature Initial Condition",
      .iterhead = "          iteration  Residual",
      .iteration_sources = STRUCT_SCALAR_INFLOW,
  };
  return t;
}

// A block card that fills the last record, met before any record exists: ignored.
bool no_record_yet(const std::string& card) {
  if (g_heat.nheatstr > 0) return false;
  DIAG_PRINT_WARNING("Card " + card + " comes before any temperature boundary record", card_place(card),
                     "  The card is ignored");
  return true;
}

// The record built from entry h of the list of every string; records not built from the strings
// (no entry noted) stand at their place in that list.
const HEAT_DRIVER* heat_record_of_string(int h) {
  // h must be 1 or more, since records that note no entry carry ibndstr 0 and would match an h of
  // 0. The smaller of the count and the array size keeps the search inside the array.
  const HEAT_DEF& d = g_heat;
  const int n = std::min<int>(d.nheatstr, d.heatstr.size());
  for (int r = 1; r <= n; ++r)
    if (d.heatstr(r).ibndstr == h) return &d.heatstr(r);
  // The place in the list counts only for a record that notes no entry. If no record notes entry 2
  // and record 2 notes entry 5, the result for h = 2 is null, and BOUND_HEAT passes that string
  // over.
  if (h >= 1 && h <= n && d.heatstr(h).ibndstr == 0) return &d.heatstr(h);
  return nullptr;
}

}  // namespace

// Besides restoring the default settings this empties the fields, series and records, so it has to
// come before the cards are read.
void HEAT_DEFAULT() { g_heat = HEAT_DEF{}; }

// Compares the card name without its trailing blanks and sets found up front; only the last branch
// takes that back, so a new card needs just its own branch. Cards act in reading order, and a
// later one overwrites what an earlier one set.
void HEAT_CARDS(const std::string& card, bool& found) {
  HEAT_DEF& h = g_heat;
  const std::string c = rtrim(card);
  found = true;
  int status = 0;
  if (is_one_of(c, {"CALC_HEAT", "CALC_TEMPERATURE"})) {
    CARD_BOOLEAN(77, h.heattrans, status);
    // Kept for READ_HEAT_SOLAR_VOQA, which quotes the card and its place when the parameter file
    // lacks what the heat exchange needs.
    h.transplace = ltrim(card_place(c));
    h.icheat = 1;
  } else if (c == "WATER_HEAT") {
    CARD_SCALAR(77, "c", "c", h.tempw, status);
    card_value_check(h.tempw >= -2.0f && h.tempw <= 100.0f, "from -2 to 100 deg C");
    // This card also sets the flow module's water temperature; the constant initial-condition card
    // below leaves that one as it is.
    g_flow.watertemp = h.tempw;
  } else if (is_one_of(c, {"HEAT_IC_CONSTANT", "HEAT_IC"})) {
    CARD_SCALAR(77, "c", "c", h.tempw, status);
    card_value_check(h.tempw >= -2.0f && h.tempw <= 100.0f, "from -2 to 100 deg C");
    h.icheat = 1;
  } else if (is_one_of(c, {"HEAT_IC_DATASET", "TEMPERATURE_IC_DATASET"})) {
    // The dataset path is kept apart from the group of the heat-exchange series.
    CARD_DATASET(77, g_run.mpfile, g_run.flowpath, h.heaticfile, h.heaticpath, 1);
    h.icheat = 2;
  } else if (is_one_of(c, {"HEAT_IC_SCATTERSET", "HEAT_IC_ASCII", "TEMPERATURE_IC_ASCII"})) {
    h.heatscatfile = scalar::card_file_name(scalar::CardItems().text(0));
    h.icheat = 3;
  } else if (is_one_of(c, {"HEAT_MAX_ITERATIONS", "HEAT_MAX_ITER", "TEMPERATURE_MAX_ITER"})) {
    h.maxitheat = scalar::CardItems().integer();
    card_value_check(h.maxitheat >= 0 && h.maxitheat <= 10000, "from 0 to 10000");
  } else if (c == "HEAT_SCHMIDT_NUMBER") {
    const float v = scalar::CardItems().real();
    card_value_check(v >= 1.0e-3f, "at least 0.001");
    h.schmidtheat = v;
  } else if (c == "HEAT_OUT_TIMES_LIST") {
    const int n = scalar::CardItems().integer();
    card_value_check(n >= 0 && n <= 4, "a time list number, 0 (off) to 4");
    g_out.outlist(kTEMPERATURE).listno = n;
  } else if (is_one_of(c, {"HEAT_CELLSTRING", "TEMPERATURE_CELLSTRING"})) {
    scalar::CardItems items;
    // The first item is read only to step past it; the second is the one kept.
    items.text(0);
    h.heatcellstr.push_back(items.text(0));
  } else if (is_one_of(c, {"HEAT_BOUNDARY_BEGIN", "TEMPERATURE_BEGIN"})) {
    HEAT_BND_BLOCK();
  } else if (c == "TEMPERATURE_CALC_INTERVAL") {
    (void)scalar::CardItems().real();
  } else {
    found = false;
  }
}

void HEAT_PRINT() {
  scalar::print_twin(twin(),
                     {"Temperature Transfer:", "  Initial Water Temperature:", "  Temperature Max Iterations:"});
}

// ------------------------------------------------------------------ boundary records

void HEATSTR_RESIZE() { scalar::resize_records(twin()); }

// Stops at an end card, when no further card name can be read, or after ten lines. Comment lines
// and cards it does not know count towards the ten. Value cards fill the record added last, so
// their place in the block matters.
void HEAT_BND_BLOCK() {
  CardFile& unit = card_unit(77);
  for (int line = 0; line < 10; ++line) {
    std::string name;
    if (!unit.read_card_name(name)) return;
    const std::string c = rtrim(name);
    if (!c.empty() && (c[0] == '!' || c[0] == '#')) continue;
    if (is_one_of(c, {"HEAT_CURVE", "TEMPERATURE_CURVE"})) {
      if (no_record_yet(c)) continue;
      HEAT_DRIVER& r = g_heat.heatstr(g_heat.nheatstr);
      CARD_DATASET(77, g_run.mpfile, g_run.flowpath, r.heatfile, r.heatpath, 1);
    } else if (is_one_of(c, {"HEAT_FILE_CURVE", "TEMPERATURE_FILE_CURVE"})) {
      // The record is added although no file can be read for it, so a constant or curve card that
      // follows fills this new record and not the one before.
      HEATSTR_RESIZE();
      DIAG_PRINT_WARNING("Card " + c + " names no file to read its series from", card_place(c),
                         "  The temperature record it adds holds no series");
    } else if (c == "HEAT_CONSTANT") {
      if (no_record_yet(c)) continue;
      g_heat.heatstr(g_heat.nheatstr).heatbnd = scalar::CardItems().real();
    } else if (is_one_of(c, {"HEAT_BOUNDARY_END", "END"})) {
      return;
    }
  }
}

// Fills the next boundary record for one string; HEAT_BC_INIT hands it to build_records as a
// callback. iheat counts the records already filled: with iheat = 2 the data go into record 3, and
// a mesh node string reads the series numbered 3. If the array has no such record, nothing
// changes.
void HEAT_BND_CHK(const std::string& file, const std::string& path, int n, const Array1<int>& cells,
                  const Array1<int>& faces, int& iheat) {
  HEAT_DEF& h = g_heat;
  if (iheat + 1 > h.heatstr.size()) return;
  HEAT_DRIVER& r = h.heatstr(iheat + 1);
  // A mesh node string reads a text series beside the mesh file; every other string's boundary
  // file is a model-data file whose group holds the series.
  if (scalar::text_series_kind(twin(), FILEEXT(rtrim(file)))) {
    scalar::read_text_series(twin(), r, scalar::series_file(twin(), file, iheat + 1));
  } else {
    scalar::read_group_series(twin(), r, file, path);
    r.source = rtrim(file) + " " + rtrim(path);
  }
  ++iheat;
  scalar::set_cells(r, n, cells, faces);
}

void HEAT_BC_INIT() { scalar::build_records(twin(), HEAT_BND_CHK); }

// ------------------------------------------------------------------ initial field

void HEAT_INIT() {
  // The record builder and the Laplace fill go in as callbacks. The heat-exchange series are read
  // here too, so that a bad parameter file stops the run before the first step.
  scalar::init_twin(twin(), HEAT_BC_INIT, HEAT_LAPLACE);
  READ_HEAT_SOLAR_VOQA();
}

void COEFFINITHEAT() { scalar::fill_reset_rows(); }

void BOUNDINIT_HEAT() { scalar::fill_fixed_rows(twin()); }

void HEAT_LAPLACE() { scalar::laplace_fill(twin(), BNDHEATEVAL, COEFFINITHEAT, BOUNDINIT_HEAT); }

// ------------------------------------------------------------------ boundary values and conditions

void BNDHEATEVAL() { scalar::evaluate_records(twin()); }

// Changes the assembled equation, so it has to run after the coefficients and surface terms are in
// place and after BNDHEATEVAL has brought the record values up to date.
void BOUND_HEAT() {
  const Twin& t = twin();
  scalar::wet_dry_rows(t);
  // Flux string k is entry k of the list of every string (kinds in code order), tidal string k
  // entry nqstr + k, single water-level string k entry nqstr + nthstr + k. The records follow the
  // card order of the strings, so each string's record is the one built from that entry.
  const BND_DEF& b = g_bnd;
  // The lambda is generic because it serves three kinds of string that share nbndcells, cells and
  // faces. With 2 flux, 1 tidal and 1 single water-level string, the flux entries are 1 and 2, the
  // tidal entry is 3 and the water-level entry is 2 + 1 + 1 = 4.
  auto faces_of = [&t](int entry, const auto& s) {
    const HEAT_DRIVER* rec = heat_record_of_string(entry);
    if (rec) scalar::open_faces(t, *rec, s.nbndcells, s.cells, s.faces);
  };
  for (int k = 1; k <= b.nqstr; ++k) faces_of(k, b.q_str(k));
  for (int k = 1; k <= b.nhstr; ++k) faces_of(b.nqstr + b.nthstr + k, b.h_str(k));
  for (int k = 1; k <= b.nthstr; ++k) faces_of(b.nqstr + k, b.th_str(k));
  STRUCT_HEAT();
}

// ------------------------------------------------------------------ implicit step

void HEAT_IMP() {
  // The order matters. Boundary and heat-exchange values are brought to the current time before
  // anything uses them. HEATFLUXSRC then adds to the sp and suheat of the assembled equation, and
  // BOUND_HEAT follows it, because surface terms added later would alter rows it had already
  // treated.
  const Twin& t = twin();
  BNDHEATEVAL();
  HEATDATAINTERPOL();
  scalar::step_coefficients(t, g_heat.schmidtheat);
  HEATFLUXSRC();
  BOUND_HEAT();
  if (g_diag.debugmode) CHECK_VARIABLES(6);
  scalar::step_iterations(t, "Temperature: iteration     residual", g_heat.heatsave, g_heat.heatchange);
  HEAT_STEP_STAT();
}

void HEAT_STEP_STAT() {
  const scalar::StepStats s = scalar::step_stats(g_heat.heat);
  scalar::console_and_diag("   Avg Temp=" + fmt::F0(s.mean, 3) + ", Max Temp(" + fmt::I(s.imax, 6) + ")=" +
                           fmt::F0(s.vmax, 3) + ", Min Temp(" + fmt::I(s.imin, 6) + ")=" +
                           fmt::F0(s.vmin, 3));
}

// ------------------------------------------------------------------ surface heat exchange

void READ_HEAT_SOLAR_VOQA() {
  // Works in stages: open the file and group, read the five datasets, then check lengths, ranges
  // and the order of the times. DIAG_PRINT_ERROR does not return, so each stage relies on the ones
  // before it, and HEATDATAINTERPOL and HEATFLUXSRC use the values without checking them again.
  HEAT_DEF& h = g_heat;
  const std::string file = rtrim(g_run.mpfile), group = rtrim(h.heatparpath);
  // The file is checked first, so that a stop names what is missing and the card that asks for it.
  {
    const std::string need = "  " + (h.transplace.empty() ? std::string("CALC_TEMPERATURE") : h.transplace) +
                             " needs it: the surface heat exchange reads AirTemp, CloudCover, DewPoint, "
                             "SolarRadiation and Times from its group " + group;
    const std::string give = "  PARAMS_FILE names it; without that card it is <case>_mp.h5 beside the card file";
    VqId fid = -1;
    VqStatus st = 0;
    VQ_OPEN_FILE(file, true, fid, st);
    if (st >= 0) {
      VqId gid = -1;
      VQ_OPEN_GROUP(fid, group, gid, st);
      // The closing calls report into s2, so that st still tells whether the group was opened.
      VqStatus s2 = 0;
      if (st >= 0) VQ_CLOSE_GROUP(gid, s2);
      VQ_CLOSE_FILE(fid, s2);
      if (st < 0) DIAG_PRINT_ERROR("Temperature parameter file without the group " + group + ": " + file, need);
    } else if (!file_exists(file)) {
      DIAG_PRINT_ERROR("Temperature parameter file not found: " + file, need, give);
    } else if (st == kVqNotVoqa) {
      DIAG_PRINT_ERROR("Temperature parameter file without the model-data markers: " + file,
                       "  Its root holds no dataset \"File Type\" with the text \"Voqa\" (one fixed-length string); "
                       "the user guide gives the layout",
                       need);
    } else {
      DIAG_PRINT_ERROR("Temperature parameter file is not an HDF5 file: " + file, need);
    }
  }
  int nair = 0, ncloud = 0, ndew = 0, nsolar = 0;
  READ_DATASETH5(file, group, "AirTemp", nair, h.hfxair);
  READ_DATASETH5(file, group, "CloudCover", ncloud, h.hfxcloud);
  READ_DATASETH5(file, group, "DewPoint", ndew, h.hfxdew);
  READ_DATASETH5(file, group, "SolarRadiation", nsolar, h.hfxsolar);
  READ_DATASETH5(file, group, "Times", h.nhfx, h.hfxtimes);
  auto where = [&](const char* prop) { return "  File " + file + ", group " + group + ", property " + prop; };
  if (h.nhfx < 1) DIAG_PRINT_ERROR("The heat-exchange time list is empty", where("Times"));
  const std::pair<const char*, int> lens[] = {
      {"AirTemp", nair}, {"CloudCover", ncloud}, {"DewPoint", ndew}, {"SolarRadiation", nsolar}};
  // A series longer than the time list passes; only its first nhfx entries are checked and used.
  for (const auto& [prop, n] : lens)
    if (n < h.nhfx)
      DIAG_PRINT_ERROR("A heat-exchange series is shorter than its time list", where(prop));
  // Values that are no numbers, or temperatures beyond any air, would trap in the surface
  // exchange terms (powers and exponentials of them); cloud cover is a fraction of the sky.
  struct Series {
    const char* prop;
    const Array1<float>* v;
    float lo, hi;
  };
  const Series series[] = {{"Times", &h.hfxtimes, -1.0e6f, 1.0e6f},      {"AirTemp", &h.hfxair, -100.0f, 100.0f},
                           {"CloudCover", &h.hfxcloud, 0.0f, 1.0f},        {"DewPoint", &h.hfxdew, -100.0f, 100.0f},
                           {"SolarRadiation", &h.hfxsolar, -1.0e6f, 1.0e6f}};
  for (const Series& s : series)
    for (int i = 1; i <= h.nhfx; ++i) {
      const float v = (*s.v)(i);
      if (std::isfinite(v) && v >= s.lo && v <= s.hi) continue;
      char b[32], range[64];
      std::snprintf(b, sizeof b, "%s", exact_text(v).c_str());
      std::snprintf(range, sizeof range, "%g to %g", static_cast<double>(s.lo), static_cast<double>(s.hi));
      DIAG_PRINT_ERROR("Heat-exchange value out of range: " + std::string(b) + " at entry " + std::to_string(i),
                       where(s.prop), "  Values must be finite and within " + std::string(range));
    }
  // The series is searched forward in time: a time list that goes back would pick the wrong entry.
  for (int i = 2; i <= h.nhfx; ++i)
    if (h.hfxtimes(i) < h.hfxtimes(i - 1)) {
      char b[64];
      std::snprintf(b, sizeof b, "%g after %g", static_cast<double>(h.hfxtimes(i)),
                    static_cast<double>(h.hfxtimes(i - 1)));
      DIAG_PRINT_ERROR("Heat-exchange times go back: " + std::string(b) + " at entry " + std::to_string(i),
                       where("Times"));
    }
}

// Sets the four current values from one pair of weights, so HEATFLUXSRC sees them all at the same
// moment. No search position is kept between calls. With an empty series the values stay as they
// were.
void HEATDATAINTERPOL() {
  HEAT_DEF& h = g_heat;
  const int n = h.nhfx;
  if (n < 1) return;
  const float t = g_time.timesec / 3600.0f;
  auto take = [&](int i) {
    h.airnow = h.hfxair(i);
    h.dewnow = h.hfxdew(i);
    h.cloudnow = h.hfxcloud(i);
    h.solarnow = h.hfxsolar(i);
  };
  if (h.hfxtimes(1) >= t) take(1);
  if (t >= h.hfxtimes(n)) take(n);
  for (int i = 1; i < n; ++i) {
    const float t0 = h.hfxtimes(i), t1 = h.hfxtimes(i + 1);
    // The interval is open on the left and closed on the right. Two equal times therefore never
    // match, which keeps the division below from being by zero.
    if (t0 < t && t <= t1) {
      // Between times 0 and 6 at t = 1.5, a is 0.25 and b is 0.75, so air temperatures of 10 and
      // 14 give 7.5 + 3.5 = 11.
      const float a = (t - t0) / (t1 - t0), b = 1.0f - a;
      h.airnow = b * h.hfxair(i) + a * h.hfxair(i + 1);
      h.dewnow = b * h.hfxdew(i) + a * h.hfxdew(i + 1);
      h.cloudnow = b * h.hfxcloud(i) + a * h.hfxcloud(i + 1);
      h.solarnow = b * h.hfxsolar(i) + a * h.hfxsolar(i + 1);
    }
  }
}

// Splits the surface exchange into a part that multiplies the water temperature, which goes into
// sp, and a rest for suheat. The vapour-pressure term fw * (ea - es) stays wholly in suheat, with
// es taken from the field as it stands on entry. Both arrays are changed in place, so what they
// hold before the call remains part of the equation.
void HEATFLUXSRC() {
  HEAT_DEF& h = g_heat;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const MET_DEF& m = g_met;
  const float ta = h.airnow, td = h.dewnow, c = h.cloudnow, hs = h.solarnow;
  const float tak = ta + 273.16f;
  // The fourth power is taken of the temperature divided by 100, which moves a factor of 1e-8 out
  // of the constant: 5.669 here matches the 5.669e-8 in k0.
  const float ha = 0.97f * 0.938e-5f * tak * tak * (1.0f + 0.17f * c * c) * 5.669f * std::pow(tak / 100.0f, 4.0f);
  const float hb0 = 0.96f * 5.669f * std::pow(2.7316f, 4.0f);
  const float ea = 6.108f * std::exp(17.27f * td / (td + 273.3f));
  // The wind field is used only if both components cover every cell; otherwise the uniform wind
  // serves for all of them.
  const bool field = m.windfieldon && m.wndx.size() >= g.ncells && m.wndy.size() >= g.ncells;
  const float wconst2 = m.wndconstx * m.wndconstx + m.wndconsty * m.wndconsty;
  const float k0 = 0.96f * 5.669e-8f, t0 = 273.16f;
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet(i) == 0) continue;
    const float tw = h.heat(i);
    const float w2 = field ? m.wndx(i) * m.wndx(i) + m.wndy(i) * m.wndy(i) : wconst2;
    const float fw = 6.9f + 0.345f * w2;
    const float es = 6.108f * std::exp(17.27f * tw / (tw + 273.3f));
    const float kk = static_cast<float>(f.iwet(i)) * g.areap(i) / (4186.0f * f.rhow);
    // Since (tw + t0)^4 = tw * cubic + t0^4, k0 * cubic is the factor of tw and hb0 holds the
    // constant rest. At tw = 20, k0 * cubic is about 4.95 and hb0 about 303; 4.95 * 20 + 303 gives
    // about 402, the same as the full fourth power at 293.16.
    const float cubic = tw * tw * tw + 4.0f * t0 * tw * tw + 6.0f * t0 * t0 * tw + 4.0f * t0 * t0 * t0;
    // The exchange with the air, 0.62 * fw * (ta - tw), is divided the same way: the tw part goes
    // here and the ta part into suheat.
    f.sp(i) -= kk * (0.62f * fw + k0 * cubic);
    h.suheat(i) += kk * (hs + ha - hb0 + fw * (ea - es) + 0.62f * fw * ta);
  }
}

}  // namespace tqr
