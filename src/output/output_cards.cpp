// Output defaults and cards: run-wide settings, time lists, list numbers, group files and the
// dataset switches.
#include <cmath>
#include <initializer_list>
#include <utility>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

// Matches one control card at a time against tables of alias names and stores its value in the
// shared record g_out, which other output code reads. OUT_DEFAULT puts the record in its starting
// state and has to run before the first card, because it replaces nearly the whole record and
// would wipe settings already read. OUT_CARDS tries the tables first, then the cards with their
// own handling, and tells its caller whether the name was known. Some values are taken by
// rereading the current card line, so a card must be handled while its line is still the current
// one.
OUT_DEF g_out;

// Joins the geometry switches set by the cards with the run's present time and ramp, so that
// geometry code gets the three as one argument.
GEO_RUN geo_run() { return {g_out.geooutsw, g_time.timehrs, g_time.ramp}; }

void OUT_DEFAULT() {
  // The groups and the time lists keep their values: they are not output settings.
  Array1<OUTPUT_TIME_LIST> groups = std::move(g_out.outlist);
  // Both arrays must be moved out before the assignment below, which would otherwise replace them
  // with empty defaults. A new member of OUT_DEF that has to survive a reset needs the same
  // treatment.
  Array1<TIME_LIST_TYPE> lists = std::move(g_out.timelist);
  // Assigning a fresh record returns each remaining member to its own initial value, so a setting
  // added to OUT_DEF is reset here without a line of its own.
  g_out = OUT_DEF{};
  g_out.outlist = std::move(groups);
  g_out.timelist = std::move(lists);
  // The flow path is the starting folder, so g_run.flowpath has to be set before this call. An
  // OUTPUT_PATH card replaces it later.
  g_out.outpath = rtrim(g_run.flowpath);
  out_node_cells_keep(nullptr);  // no record's cells in force before the first record
  // outvarlen counts from 1 and outvarnames from 0, hence k - 1. The length leaves out trailing
  // blanks: a name held as "abc" and two blanks counts 3, not 5.
  for (int k = 1; k <= noutvarnames; ++k)
    g_out.outvarlen(k) = static_cast<int>(rtrim(outvarnames[k - 1]).size());
}

namespace {

// Reads the card line again and hands a reader positioned after the card name.
struct CardLine {
  // Has to stay declared before r: members are built in declaration order, and r is built from a
  // view of this string.
  std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  CardLine() { r.skip(); }
  // Stops with the card-value error when the last read failed.
  void check() const {
    // Tested before ok() so that a value which is there but cannot be read is reported as invalid;
    // a read that is not ok for another reason is reported as missing.
    if (r.failed()) card_value_error(line, "  Invalid Card Value");
    if (!r.ok()) card_value_error(line, "  Missing Card Value");
  }
};

// Returns the next text value without trailing blanks, so that callers can compare whole words,
// test for an empty value and look at the last character.
std::string read_text(size_t width) {
  CardLine c;
  std::string v;
  c.r.text(v, width);
  c.check();
  return rtrim(v);
}

int read_int() {
  CardLine c;
  int v = 0;
  c.r.integer(v);
  c.check();
  return v;
}

// The list number of a group: 0 (off) to 4.
void read_listno(const std::string& card, int group) {
  // The upper limit matches the TIME_LIST_ and TIME_SERIES_ cards, which OUT_CARDS accepts for the
  // numbers 1 to 4. A 5 would name a list that no card can fill.
  const int n = read_int();
  if (n < 0 || n > 4)
    DIAG_PRINT_ERROR("Invalid time list number on card " + card + ": " + std::to_string(n),
                     "  Time list numbers are 0 (off) to 4");
  // Only the number is stored and the list itself is not looked at, so the card that defines the
  // list may come before or after this one.
  g_out.outlist(group).listno = n;
}

// Reads a count and then that many times from the same line. "TIME_SERIES_2 3 0.0 1.5 6.0" gives
// list 2 three times: 0.0, 1.5 and 6.0. Values after the counted ones are not read.
void read_time_series(int n) {
  CardLine c;
  int count = 0;
  c.r.integer(count);
  c.check();
  // The times are read before anything is sized by the count: a count larger than the times
  // on the line stops at the first missing one.
  std::vector<double> times;
  // A count of zero or less skips the loop, which gives an empty list and no error.
  for (int k = 1; k <= count; ++k) {
    double t = 0.0;
    c.r.real(t);
    c.check();
    times.push_back(t);
  }
  TIME_LIST_TYPE list;
  // The size comes from the times actually read and not from count, so a negative count gives 0
  // here and never a negative array size.
  list.ntimes = static_cast<int>(times.size());
  list.times = Array1<double>(list.ntimes, 0.0);
  for (int k = 1; k <= list.ntimes; ++k) list.times(k) = times[static_cast<size_t>(k - 1)];
  // Replaces the whole list, so a second card for the same number discards the times of the first.
  // The assignment comes last: a bad value stops the run before the stored list is touched.
  g_out.timelist(n) = std::move(list);
}

// Ties the alias names of a card to one switch. The flag is a pointer to member, so the table
// names a field without being bound to a particular record. The initializer_list does not own its
// names: they last as long as the table because it stands at namespace scope. An entry built
// inside a function and stored elsewhere would be left pointing at names that are gone.
struct SwitchCard {
  std::initializer_list<const char*> names;
  bool OUT_DEF::*flag;
};

// ON/OFF cards of the dataset switches.
const SwitchCard kSwitches[] = {
    {{"VEL_MAG_OUTPUT", "OUTPUT_VELOCITY_MAGNITUDE", "VELOCITY_MAGNITUDE_OUTPUT"}, &OUT_DEF::velmagout},
    {{"TOTAL_VEL_OUTPUT", "OUTPUT_TOTAL_VELOCITY", "TOTAL_FLUX_VELOCITY_OUTPUT", "TOTAL_FLUX_VEL_OUTPUT"},
     &OUT_DEF::totvelout},
    {{"TOTAL_VEL_MAG_OUTPUT", "OUTPUT_TOTAL_VELOCITY_MAGNITUDE", "TOTAL_FLUX_VELOCITY_MAG_OUTPUT",
      "TOTAL_FLUX_VEL_MAG_OUTPUT"},
     &OUT_DEF::totvelmagout},
    {{"PRESSURE_OUTPUT", "WATER_PRESSURE_OUTPUT", "OUTPUT_PRESSURE", "PRES_OUTPUT", "OUTPUT_WATER_PRESSURE"},
     &OUT_DEF::presout},
    {{"PRESSURE_GRADIENT_OUTPUT", "WATER_PRES_GRAD_OUTPUT", "OUTPUT_PRESSURE_GRADIENT", "PRES_GRAD_OUTPUT"},
     &OUT_DEF::presgradout},
    {{"TOTAL_DEPTH_OUTPUT", "WATER_DEPTH_OUTPUT", "TOTAL_WATER_DEPTH_OUTPUT", "OUTPUT_WATER_DEPTH"},
     &OUT_DEF::totdepout},
    {{"PRED_WATER_DEPTH_OUTPUT", "PREDICTED_TOTAL_WATER_DEPTH_OUTPUT", "PREDICTED_WATER_DEPTH_OUTPUT"},
     &OUT_DEF::preddepout},
    {{"PREDICTED_WATER_LEVEL_OUTPUT", "PREDICTED_WATER_ELEVATION_OUTPUT", "PRED_WATER_LEVEL_OUTPUT",
      "PREDICTED_WATER_SURFACE_ELEVATION_OUTPUT"},
     &OUT_DEF::predwseout},
    {{"PRED_CUR_VEL_OUTPUT", "PREDICTED_CURRENT_VELOCITY_OUTPUT"}, &OUT_DEF::predvelout},
    {{"VELOCITY_CURVATURE_OUTPUT", "OUTPUT_VELOCITY_CURVATURE"}, &OUT_DEF::velcurvout},
    {{"VELOCITY_GRADIENT_OUTPUT", "OUTPUT_VELOCITY_GRADIENT"}, &OUT_DEF::velgradout},
    {{"STREAMWISE_CURVATURE_OUTPUT", "OUTPUT_STREAMWISE_CURVATURE"}, &OUT_DEF::strmcurvout},
    {{"WATER_LEVEL_GRADIENT_OUTPUT", "OUTPUT_WATER_LEVEL_GRADIENT"}, &OUT_DEF::wsegradout},
    {{"PRESSURE_CORRECTION_OUTPUT", "PRES_COR_OUTPUT", "OUTPUT_PRES_COR", "OUTPUT_PRESSURE_CORRECTION"},
     &OUT_DEF::prescorout},
    {{"PRESSURE_CORRECTION_GRADIENT_OUTPUT", "PRES_COR_GRAD_OUTPUT", "OUTPUT_PRES_COR_GRAD",
      "OUTPUT_PRESSURE_CORRECTION_GRADIENT"},
     &OUT_DEF::prescorgradout},
    {{"VOL_RES_OUTPUT", "VOLUME_RESIDUAL_OUTPUT", "OUTPUT_VOLUME_RESIDUAL", "VOLUME_BALANCE_OUTPUT",
      "OUTPUT_VOLUME_BALANCE"},
     &OUT_DEF::volresout},
    {{"PRESSURE_RESIDUALS_OUTPUT", "OUTPUT_PRESSURE_RESIDUALS"}, &OUT_DEF::presresout},
    {{"VELOCITY_RESIDUALS_OUTPUT", "OUTPUT_VELOCITY_RESIDUALS"}, &OUT_DEF::velresout},
    {{"CONC_FRAC_OUTPUT", "OUTPUT_CONC_FRAC", "OUTPUT_CONCENCTRATION_FRACTION"}, &OUT_DEF::concfracout},
    {{"CONC_SUSP_OUTPUT", "OUTPUT_CONC_SUSP", "OUTPUT_CONCENCTRATION_SUSPENDED"}, &OUT_DEF::concsuspout},
    {{"MORPH_OUTPUT", "OUTPUT_MORPH", "OUTPUT_MORPHOLOGY_CHANGE"}, &OUT_DEF::morphout},
    {{"BED_FRAC_OUTPUT", "BED_FRACTION_OUTPUT", "OUTPUT_BED_FRAC", "OUTPUT_BED_FRACTION",
      "SIZE_FRACTION_OUTPUT", "OUTPUT_SIZE_FRACTION", "SED_FRAC_OUTPUT", "OUTPUT_SED_FRACTION"},
     &OUT_DEF::bedfracout},
    {{"THICKNESS_OUTPUT", "OUTPUT_THICKNESS", "LAYER_THICKNESS_OUTPUT", "OUTPUT_LAYER_THICKNESS"},
     &OUT_DEF::thickout},
    {{"ADAPTATION_COEFFICIENT_TOTAL_OUTPUT", "OUTPUT_ADAPTATION_COEFFICIENT_TOTAL", "ADAPTATION_TOTAL_OUTPUT",
      "OUTPUT_ADAPTATION_TOTAL"},
     &OUT_DEF::adapttotout},
    {{"ADAPTATION_LENGTH_TOTAL_OUTPUT", "OUTPUT_ADAPTATION_LENGTH_TOTAL"}, &OUT_DEF::adaptlentotout},
    {{"ADAPTATION_LENGTH_SUSPENDED_OUTPUT", "OUTPUT_ADAPTATION_SUSPENDED_TOTAL"}, &OUT_DEF::adaptlensuspout},
    {{"ADAPTATION_LENGTH_BED_OUTPUT", "OUTPUT_ADAPTATION_BED_TOTAL"}, &OUT_DEF::adaptlenbedout},
    {{"SEDIMENT_CORRECTION_TOTAL_OUTPUT", "OUTPUT_SEDIMENT_CORRECTION_TOTAL"}, &OUT_DEF::sedcortotout},
    {{"SEDIMENT_CORRECTION_SUSPENDED_OUTPUT", "OUTPUT_SEDIMENT_CORRECTION_SUSPENDED"}, &OUT_DEF::sedcorsuspout},
    {{"BEDLOAD_VELOCITY_OUTPUT", "OUTPUT_BEDLOAD_VELOCITY", "BED_LOAD_VELOCITY_OUTPUT",
      "OUTPUT_BED_LOAD_VELOCITY"},
     &OUT_DEF::bedvelout},
    {{"WAVE_DISS_OUTPUT", "WAVE_DISSIP_OUTPUT", "WAVE_BREAK_DISS_OUTPUT", "WAVE_DISSIPATION_OUTPUT"},
     &OUT_DEF::wavedissout},
    {{"WAVE_RAD_OUTPUT", "WAVE_STRESS_OUTPUT", "WAVE_RADIATION_STRESS_OUTPUT"}, &OUT_DEF::waveradout},
    {{"WAVE_BREAK_INDEX_OUTPUT", "WAVE_BREAKING_INDEX_OUTPUT"}, &OUT_DEF::wavebrkout},
    {{"WAVE_FRAC_BREAK_OUTPUT"}, &OUT_DEF::wavefracbrkout},
    {{"WAVE_DISSIP_COEF_OUTPUT", "WAVE_DISSIP_COEFF_OUTPUT"}, &OUT_DEF::wavedisscoefout},
    {{"WAVE_BOT_ORB_VEL_OUTPUT", "WAVE_ORB_VEL_OUTPUT"}, &OUT_DEF::waveorbout},
    {{"WAVE_LENGTH_OUTPUT", "OUTPUT_WAVE_LENGTH"}, &OUT_DEF::wavelenout},
    {{"WAVE_VELOCITY_OUTPUT", "OUTPUT_WAVE_VELOCITY", "WAVE_VEL_OUTPUT", "WAVE_FLUX_VELOCITY_OUTPUT"},
     &OUT_DEF::wavevelout},
    {{"WAVE_VELOCITY_MAGNITUDE_OUTPUT", "OUTPUT_WAVE_VELOCITY_MAGNITUDE", "WAVE_VEL_MAG_OUTPUT",
      "WAVE_FLUX_VELOCITY_MAG_OUTPUT", "WAVE_FLUX_VEL_MAG_OUTPUT"},
     &OUT_DEF::wavevelmagout},
    {{"ROLLER_ENERGY_OUTPUT", "OUTPUT_ROLLER_ENERGY"}, &OUT_DEF::rolenergyout},
    {{"ROLLER_STRESS_OUTPUT", "OUTPUT_ROLLER_STRESS"}, &OUT_DEF::rolstressout},
    {{"ROLLER_DISSIPATION_OUTPUT", "OUTPUT_ROLLER_DISSIPATION"}, &OUT_DEF::roldissout},
    {{"OUTPUT_WIND_VELOCITY", "WIND_VELOCITY_OUTPUT"}, &OUT_DEF::windvelout},
    {{"WIND_MAG_OUTPUT", "OUTPUT_WIND_MAG", "WIND_MAGNITUDE_OUTPUT", "OUTPUT_WIND_MAGNITUDE"},
     &OUT_DEF::windmagout},
    {{"WIND_STRESS_OUTPUT", "OUTPUT_WIND_STRESS"}, &OUT_DEF::windstressout},
    {{"WIND_STRESS_MAG_OUTPUT", "OUTPUT_WIND_STRESS_MAG"}, &OUT_DEF::windstressmagout},
    {{"ATM_PRESS_OUTPUT", "OUTPUT_ATM_PRESS", "ATM_PRES_OUTPUT", "OUTPUT_ATM_PRES",
      "OUTPUT_ATMOSPHERIC_PRESSURE"},
     &OUT_DEF::atmpresout},
    {{"ATM_PRESS_GRAD_OUTPUT", "OUTPUT_ATM_PRESS_GRAD", "ATM_PRES_GRAD_OUTPUT", "OUTPUT_ATM_PRES_GRAD",
      "OUTPUT_ATMOSPHERIC_PRESSURE_GRADIENT"},
     &OUT_DEF::atmpresgradout},
    {{"MEAN_BED_SHEAR_STRESS_OUTPUT", "OUTPUT_MEAN_BED_SHEAR_STRESS"}, &OUT_DEF::bedshearout},
    {{"NORMALIZED_BED_ROUGHNESS_OUTPUT", "NORMALIZED_ROUGHNESS_OUTPUT", "NORM_BED_ROUGH_OUTPUT"},
     &OUT_DEF::normroughout},
    {{"NORMALIZED_APPARENT_ROUGHNESS_OUTPUT", "NORM_BED_APP_ROUGH_OUTPUT"}, &OUT_DEF::normapproughout},
    {{"ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_ROUGHNESS_HEIGHT"}, &OUT_DEF::roughout},
    {{"RIPPLE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_RIPPLE_ROUGHNESS_HEIGHT"}, &OUT_DEF::ripproughout},
    {{"MEGARIPPLE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_MEGARIPPLE_ROUGHNESS_HEIGHT"}, &OUT_DEF::megaroughout},
    {{"DUNE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_DUNE_ROUGHNESS_HEIGHT"}, &OUT_DEF::duneroughout},
    {{"GRAIN_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_GRAIN_ROUGHNESS_HEIGHT"}, &OUT_DEF::grainroughout},
    {{"TRANSPORT_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_TRANSPORT_ROUGHNESS_HEIGHT"}, &OUT_DEF::transroughout},
    {{"GLOBAL_SUPER_FILES", "GLOBAL_SUPER_ASCII"}, &OUT_DEF::asciiout},
    {{"GLOBAL_TECPLOT_FILES"}, &OUT_DEF::tecplotout},
    {{"USE_COMMON_SOLUTION_FILE"}, &OUT_DEF::commonsol},
    {{"WRITE_ASCII_INPUT_FILES", "OUTPUT_ASCII_INPUT"}, &OUT_DEF::writeasciiinput},
    {{"OUTPUT_WAVE_DETAILS", "WAVE_OUTPUT_DETAILS"}, &OUT_DEF::wavedetout},
    {{"MAXIMUM_WATER_LEVEL_OUTPUT"}, &OUT_DEF::wsemaxout},
};

// Ties alias names to a number: an array slot for the switches, a group for the list and file
// cards. The number must not be 0, which find_index returns for a name it does not hold.
struct IndexedCard {
  std::initializer_list<const char*> names;
  int index;
};

// The three concentration switches and the six grid-geometry switches.
const IndexedCard kConcSwitches[] = {
    {{"CONC_OUTPUT", "CONCENTRATION_OUTPUT", "OUTPUT_CONC", "OUTPUT_CONCENTRATION"}, 1},
    {{"CAPAC_OUTPUT", "CAPACITY_OUTPUT", "OUTPUT_CAPAC", "OUTPUT_CAPACITY"}, 2},
    {{"FRAC_SUSP_OUTPUT", "SUSP_FRAC_OUTPUT", "OUTPUT_FRAC_SUSP", "FRACTION_SUSPENDED_OUTPUT"}, 3},
};
// The index is the slot in g_out.geooutsw that geo_run hands on. The meaning goes with the number
// and not with the row's place in the table, so rows may be moved but not renumbered.
const IndexedCard kGeoSwitches[] = {
    {{"CELL_AREA_OUTPUT", "OUTPUT_CELL_AREA", "OUTPUT_AREA", "AREA_OUTPUT"}, 1},
    {{"CELL_TO_CELL_OUTPUT", "OUTPUT_CELL_TO_CELL"}, 2},
    {{"CELL_FROM_CELL_OUTPUT", "OUTPUT_CELL_FROM_CELL"}, 3},
    {{"CELL_TO_NODE_OUTPUT", "OUTPUT_CELL_TO_NODE"}, 4},
    {{"NODE_TO_CELL_OUTPUT", "OUTPUT_NODE_TO_CELL"}, 5},
    {{"GEOMETRY_OUTPUT", "OUTPUT_GEOMETRY", "GEO_CELLS_OUTPUT", "OUTPUT_GEO_CELLS"}, 6},
};

// List-number cards and group file cards.
const IndexedCard kListCards[] = {
    {{"WSE_OUT_TIMES_LIST"}, kWSE},
    {{"VEL_OUT_TIMES_LIST"}, kVEL},
    {{"EDDY_OUT_TIMES_LIST", "VISC_OUT_TIMES_LIST", "EDDY_VISCOSITY_OUT_TIMES_LIST"}, kEDDY},
    {{"SED_OUT_TIMES_LIST"}, kSED},
    {{"MORPH_OUT_TIMES_LIST"}, kMORPH},
    {{"WAVE_OUT_TIMES_LIST", "WAVES_OUT_TIMES_LIST"}, kWAVE},
    {{"TRANS_OUT_TIMES_LIST"}, kTRANS},
    {{"BED_OUT_TIMES_LIST", "BEDCOMP_OUT_TIMES_LIST"}, kBEDCOMP},
    {{"SEDMIX_OUT_TIMES_LIST", "FRAC_OUT_TIMES_LIST"}, kSEDFRAC},
    {{"WAVE_DETAILS_OUT_TIMES_LIST"}, kWAVEADV},
    {{"STRESS_OUT_TIMES_LIST", "BED_SHEAR_STRESS_OUT_TIMES_LIST", "ROUGHNESS_OUT_TIMES_LIST",
      "ROUGH_OUT_TIMES_LIST", "ROUGHNESS_STRESS_OUT_TIMES_LIST", "FRICTION_OUT_TIMES_LIST",
      "FRIC_OUT_TIMES_LIST"},
     kFRIC},
};
// Searched separately from kListCards, so a group can have a file card without a list-number card,
// as kSALT, kMET and kTEMPERATURE do here.
const IndexedCard kFileCards[] = {
    {{"GLOBAL_WATER_LEVEL_OUTPUT", "WSE_OUT_FILE", "WSE_SOL_FILE"}, kWSE},
    {{"GLOBAL_VELOCITY_OUTPUT", "VEL_OUT_FILE", "VEL_SOL_FILE"}, kVEL},
    {{"GLOBAL_EDDY_VISCOSITY_OUTPUT", "EDDY_VISCOSITY_OUT_FILE", "EDDY_OUT_FILE", "VISC_OUT_FILE",
      "VISC_SOL_FILE"},
     kEDDY},
    {{"SED_OUT_FILE", "SED_SOL_FILE", "SEDIMENT_OUTPUT_FILE"}, kSED},
    {{"GLOBAL_MORPHOLOGY_OUTPUT", "MORPH_OUT_FILE", "MORPHOLOGY_OUTPUT_FILE"}, kMORPH},
    {{"GLOBAL_SALINITY_OUTPUT", "SAL_OUT_FILE", "SALT_OUT_FILE", "SALINITY_OUTPUT_FILE"}, kSALT},
    {{"GLOBAL_WAVES_OUTPUT", "GLOBAL_WAVE_OUTPUT", "WAVE_OUT_FILE", "WAVES_OUT_FILE", "WAVE_SOL_FILE"}, kWAVE},
    {{"GLOBAL_WIND_OUTPUT", "WIND_OUT_FILE", "WIND_SOL_FILE", "WIND_OUTPUT_FILE"}, kMET},
    {{"GLOBAL_TRANS_RATE_OUTPUT", "TRANS_OUT_FILE", "TRANSPORT_OUTPUT_FILE"}, kTRANS},
    {{"BED_OUT_FILE", "BED_SOL_FILE", "BEDCOMP_OUT_FILE", "BEDCOMP_SOL_FILE"}, kBEDCOMP},
    {{"SEDMIX_OUT_FILE"}, kSEDFRAC},
    {{"WAVEADV_OUT_FILE", "WAVEADV_OUTPUT_FILE"}, kWAVEADV},
    {{"BED_SHEAR_STRESS_OUT_FILE", "SHEAR_OUT_FILE", "ROUGHNESS_OUT_FILE", "ROUGHNESS_OUTPUT_FILE"}, kFRIC},
    {{"GLOBAL_TEMPERATURE_OUTPUT", "HEAT_OUT_FILE", "TEMPERATURE_OUTPUT_FILE"}, kTEMPERATURE},
};

// Taking the table by reference to an array lets the compiler deduce its length, so one function
// serves tables of different sizes and needs no count that could go out of step.
template <size_t N>
int find_index(const std::string& c, const IndexedCard (&table)[N]) {
  for (const IndexedCard& e : table)
    if (is_one_of(c, e.names)) return e.index;
  // Zero reads as false in the callers' "if (int k = ...)" tests, which makes a failed search fall
  // through to the next table.
  return 0;
}

// Cards recognised without effect; their values are not read.
const std::initializer_list<const char*> kIgnored = {
    "GLBL_CONC_CAPAC_OUTPUT", "GLBL_CONCENTRATION_OUTPUT", "U_TIME_SERIES_OUTPUT", "V_TIME_SERIES_OUTPUT",
    "ETA_TIME_SERIES_OUTPUT", "X_FLOW_RATE_OUTPUT", "Y_FLOW_RATE_OUTPUT", "QX_TRANS_RATE_OUTPUT",
    "QY_TRANS_RATE_OUTPUT", "ELEV_OBS_CELLS_END", "FLOW_OBS_CELLS_END", "Q_TRANS_OBS_CELLS_END",
    "BED_OBS_CELLS_END", "END"};

}  // namespace

// Sets found at the start and clears it only in the last branch, so the early returns below report
// a recognised card without setting it themselves.
void OUT_CARDS(const std::string& card, bool& found) {
  found = true;
  // The == tests below need the exact name, so blanks that pad the card name have to go first.
  const std::string c = rtrim(card);
  int status = 0;
  OUT_DEF& o = g_out;

  // The first row holding the name wins and ends the call. An alias repeated in a later row or a
  // later table would never be reached there.
  for (const SwitchCard& s : kSwitches)
    if (is_one_of(c, s.names)) {
      // The expression reads as o.*(s.flag), the member of g_out chosen by the row: PRES_OUTPUT
      // writes o.presout.
      CARD_BOOLEAN(77, o.*s.flag, status);
      return;
    }
  if (int k = find_index(c, kConcSwitches)) {
    // The slots count from 1: CAPACITY_OUTPUT gives k = 2 and sets concout[2]. Slot 0 is not
    // touched by these cards.
    CARD_BOOLEAN(77, o.concout[k], status);
    return;
  }
  if (int k = find_index(c, kGeoSwitches)) {
    CARD_BOOLEAN(77, o.geooutsw[k], status);
    return;
  }
  if (int g = find_index(c, kListCards)) {
    read_listno(c, g);
    return;
  }
  if (int g = find_index(c, kFileCards)) {
    // Stored before the word check so that the error message can print the name as typed. A later
    // card for the same group replaces it.
    o.outlist(g).file = read_text(0);
    // These cards name a file; a switch word here would become a file called "ON".
    const std::string w = upper(o.outlist(g).file);
    // The whole upper-case word is compared, so "on" is refused as well, while "on.h5" passes as a
    // file name. The stored name keeps its own case.
    if (w == "ON" || w == "OFF" || w == "YES" || w == "NO" || w == "TRUE" || w == "FALSE")
      DIAG_PRINT_ERROR("Card takes an output file name, not ON or OFF: " + c + " " + o.outlist(g).file,
                       card_place(c), "  Give the name of the model-data output file (*.h5)");
    // Marks the name as given by a card and no longer the default one.
    o.outlist(g).defaultfile = false;
    o.outlist(g).fileplace = card_place(c);
    return;
  }
  for (int n = 1; n <= 4; ++n) {
    // The number is part of the card name, so TIME_LIST_3 matches at n = 3. TIME_LIST_5 matches no
    // turn of the loop and goes on to the tests below.
    if (c == "TIME_LIST_" + std::to_string(n)) {
      READ_TIME_LIST(n);
      return;
    }
    if (c == "TIME_SERIES_" + std::to_string(n)) {
      read_time_series(n);
      return;
    }
  }

  if (c == "SIMULATION_LABEL") {
    o.simlabel = read_text(0);
  } else if (c == "OUTPUT_PATH") {
    // A folder, with or without its final separator; checked and made by the output set-up.
    o.outpath = read_text(0);
    // Has to come before the next line, since back() on an empty string is undefined.
    if (o.outpath.empty()) DIAG_PRINT_ERROR("OUTPUT_PATH names no folder", card_place(c));
    // File names can then be joined straight onto the path: "results/run1" becomes
    // "results/run1/", while a path ending in either kind of slash stays as it is.
    if (o.outpath.back() != '/' && o.outpath.back() != '\\') o.outpath += '/';
    o.outpathplace = card_place(c);
  } else if (c == "OUTPUT_FILE_TYPE") {
    const std::string w = upper(read_text(120));
    // Only the first letters are compared, after the change to upper case, so "ascii files"
    // selects ASCII. A word shorter than the prefix simply does not match.
    if (w.substr(0, 4) == "VOQA") {
      // Both flags are written in each branch, so this card replaces whatever an earlier card
      // chose instead of adding to it.
      o.voqaout = true, o.asciiout = false;
    } else if (w.substr(0, 5) == "ASCII") {
      o.asciiout = true, o.voqaout = false;
    } else if (w.substr(0, 4) == "BOTH") {
      o.voqaout = o.asciiout = true;
    } else {
      // An unknown word gives a warning and lets the run go on. It still overrides an earlier
      // choice of ASCII output.
      o.voqaout = true, o.asciiout = false;
      DIAG_PRINT_WARNING("Unrecognized value for card, OUTPUT_FILE_TYPE", "Defaulting to VOQA");
    }
  } else if (is_one_of(c, {"OUTPUT_GLOBAL_VOQA", "GLOBAL_VOQA", "GLOBAL_VOQA_OUTPUT"})) {
    bool word = true;
    CARD_BOOLEAN(77, word, status);
    o.voqaout = true, o.asciiout = false;
  } else if (c == "WRITE_ASCII_OUTPUT_FILES") {
    // The card works by its presence: no value is read.
    o.voqaout = false, o.asciiout = true;
  } else if (c == "VOQA_COMPRESSION") {
    const std::string w = fixed(read_text(37), 3);
    // The word was brought to three characters, so ON is compared with a trailing blank. Other
    // text leaves voqacomp as it was.
    if (w == "ON ") o.voqacomp = 1;
    else if (w == "OFF") o.voqacomp = 0;
  } else if (c == "ELAPSED_TIME_INTERVAL") {
    CARD_SCALAR(77, "sec", "sec", g_time.elapsedint, status);
    // The limit is 1000000 hours times 3600 seconds. The finite test is needed beside it because
    // minus infinity would pass the upper bound alone. Zero and negative numbers are accepted on
    // purpose, as the message explains.
    card_value_check(std::isfinite(g_time.elapsedint) && g_time.elapsedint <= 3.6e9f,
                     "at most 3600000000 s (1000000 hrs); 0 or less gives no progress lines");
    g_time.elapsedset = true;
  } else if (is_one_of(c, kIgnored)) {
  } else if (OBS_CELL_CARDS(c) || SAVEPT_CARDS(c)) {
    // observation-cell and save-point cards (point_cards.cpp)
  } else {
    // Reached only after the tables, the single cards, the ignored names and both point-card
    // readers have turned the name down. The point-card readers do their work inside the condition
    // above, so they must stay after the cheaper name tests and be called once.
    found = false;
  }
}

}  // namespace tqr
