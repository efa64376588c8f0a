/*
 * Turns the coupling cards of the card file into settings for a wave-coupled run. STEERING_DEFAULT
 * has to come first, because it replaces g_steer as a whole and would wipe values already taken
 * from cards. STEERING_CARDS then matches a card name against lists of accepted spellings, and a
 * helper reads the value again from the card's line on unit 77. Run mode, switches and simulation
 * file names go to g_run, the rest to g_steer. Simulation file and dataset cards both set the
 * coupling mode, so the last one read decides it.
 */
#include "steering/steer_def.h"

#include <algorithm>
#include <initializer_list>

#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

STEER_DEF g_steer;

void STEERING_DEFAULT() {
  g_steer = STEER_DEF{};
  // Mode 3 is only the starting value here: waveon stays false until a simulation file, steering
  // interval or dataset card sets it.
  g_run.couplingmode = 3;
  g_run.flowon = false;
  g_run.waveon = false;
  g_run.flowpath.clear();
  g_run.wavepath.clear();
  g_run.wavesimfile.clear();
  g_run.wavesimname.clear();
}

namespace {

constexpr int kCardUnit = 77;

bool is_padded_one_of(const std::string& card, std::initializer_list<const char*> names) {
  // The width equals the longest spelling in the lists below,
  // WAVE_DISSIPATION_SMOOTHING_ITERATIONS with 37 characters; check it when adding a longer one.
  std::string c = fixed(card, 37);
  for (const char* n : names)
    if (padded_equal(c, n)) return true;
  return false;
}

// Steps the card file back over the card's line and skips the card name: the reader then stands
// at the card's first value (and, like any free-format file read, may continue on later lines).
ListReader value_reader() {
  CardFile& f = card_unit(kCardUnit);
  f.backspace();
  ListReader r(f);
  r.skip();
  return r;
}

// Option word of the flow-to-wave cards, blank-padded to 100 characters (an empty value, such as
// a lone comma, gives a blank word); false when none could be read.
bool option_word(std::string& word) {
  ListReader r = value_reader();
  word = std::string(100, ' ');
  return r.text(word, 100);
}

void scalar_card(const char* defunits, const char* modunits, float& value) {
  // The read works on a copy, so a nonzero status leaves the earlier setting or default in place.
  float v = value;
  int status = 0;
  CARD_SCALAR(kCardUnit, defunits, modunits, v, status);
  if (status == 0) value = v;
}

void extrapolation_card(float& dist, int& choice) {
  float v = dist;
  int status = 0;
  CARD_SCALAR(kCardUnit, "m", "m", v, status);
  if (status != 0) return;
  dist = v;
  // The sign of the distance selects the code: -1 gives 2 (automatic), 0 gives 0 (none) and 500
  // gives 1 (use 500 m). A negative distance is stored as read, so the code has to be consulted
  // before the distance is used.
  choice = v < 0.0f ? 2 : (v == 0.0f ? 0 : 1);
}

void smoothing_card(int& iter) {
  ListReader r = value_reader();
  int v = iter;
  // Out-of-range counts are pulled to the nearest limit, so 25 becomes 10 and -3 becomes 0; an
  // unreadable value keeps the present count.
  if (r.integer(v)) iter = std::clamp(v, 0, 10);
}

void dataset_card(std::string& path, int kind) {
  // The call below takes g_steer.wavedatafile as an argument of its own, so the file name it may
  // change is kept in a separate copy. The dataset cards share that one setting: a later card that
  // yields another file changes it for the earlier datasets too.
  std::string file = g_steer.wavedatafile;
  std::string p = path;
  CARD_DATASET(kCardUnit, g_steer.wavedatafile, g_run.flowpath, file, p, kind);
  g_steer.wavedatafile = rtrim(file);
  path = rtrim(p);
  g_run.couplingmode = 4;
  g_run.waveon = true;
}

}  // namespace

void STEERING_CARDS(const std::string& card) {
  if (is_padded_one_of(card,
                {"TQR-WAVE_SIM_FILE", "TQR_WAVE_SIM_FILE", "TQRWAVE_SIM_FILE", "WAVE_SIM_FILE"})) {
    ListReader r = value_reader();
    std::string value;
    // Leaving here keeps the coupling mode, waveon and any earlier file name as they were.
    if (!r.text(value)) return;
    std::string folder, name, ext;
    FILEPARTS(value, folder, name, ext);
    g_run.wavepath = folder;
    g_run.wavesimname = name;
    // The folder is held only in wavepath; this is the bare file name, such as storm.sim.
    g_run.wavesimfile = rtrim(name) + "." + rtrim(ext);
    g_run.waveon = true;
    g_run.couplingmode = 3;
  } else if (is_padded_one_of(card, {"STEERING_INTERVAL", "TQR-STEERING_INTERVAL"})) {
    scalar_card("hrs", "sec", g_steer.steerinterval);
    g_steer.intervalplace = card_place(card);
    // An interval switches the waves on but leaves the coupling mode alone, so it can accompany
    // either kind of run.
    g_run.waveon = true;
  } else if (is_padded_one_of(card, {"TEMPORAL_WAVE_INTERPOLATION"})) {
    int status = 0;
    CARD_BOOLEAN(kCardUnit, g_steer.wavetimeinterp, status);
  } else if (is_padded_one_of(card,
                       {"WAVE_WATER_LEVEL", "FLOW-TO-WAVE_WATER_LEVEL", "FLOW_TO_WAVE_WATER_LEVEL",
                        "FLOW-TO-WAVE_WATER_ELEVATION", "FLOW_TO_WAVE_WATER_ELEVATION"})) {
    std::string w;
    if (!option_word(w)) return;
    switch (w[0]) {
      case '0':
      case 'N':
      case 'n':
        g_steer.wseopt = 0;
        break;
      case '1':
      case 'L':
        g_steer.wseopt = 1;
        break;
      case '3':
        g_steer.wseopt = 3;
        break;
      default:
        // An underscore as sixth character, as in TIDAL_X, selects 3; other words reaching this
        // branch, a plain 2 or a blank word among them, select 2. The padding to 100 characters is
        // what makes w[5] readable for short words.
        g_steer.wseopt = w[5] == '_' ? 3 : 2;
        break;
    }
  } else if (is_padded_one_of(card, {"WAVE_CURRENT_VELOCITY", "FLOW-TO-WAVE_CURRENT_VELOCITY",
                              "FLOW_TO_WAVE_CURRENT_VELOCITY"})) {
    std::string w;
    if (!option_word(w)) return;
    // There are just two outcomes, so a blank or unknown word turns the current on.
    g_steer.velopt = (w[0] == '0' || w[0] == 'N' || w[0] == 'n') ? 0 : 1;
  } else if (is_padded_one_of(card, {"WAVE_BED_ELEVATION", "FLOW-TO-WAVE_BED_ELEVATION",
                              "FLOW_TO_WAVE_BED_ELEVATION", "WAVE_WATER_DEPTH",
                              "FLOW-TO-WAVE_WATER_DEPTH", "FLOW_TO_WAVE_WATER_DEPTH",
                              "FLOW_TO_WAVE_DEPTH"})) {
    std::string w;
    if (!option_word(w)) return;
    // The first character alone decides. A blank word changes nothing here, whereas for the water
    // level it selects 2.
    switch (w[0]) {
      case '0':
      case 'N':
      case 'n':
        g_steer.zbopt = 0;
        break;
      case '1':
      case 'L':
      case 'l':
        g_steer.zbopt = 1;
        break;
      case '2':
      case 'C':
      case 'c':
        g_steer.zbopt = 2;
        break;
      case '3':
      case 'I':
      case 'i':
        g_steer.zbopt = 3;
        break;
      default:
        break;  // an unknown choice keeps the current option
    }
  } else if (is_padded_one_of(card, {"FLOW_EXTRAPOLATION_DISTANCE", "FLOW_TO_WAVE_EXTRAPOLATION_DISTANCE",
                              "FLOW-TO-WAVE_EXTRAPOLATION_DISTANCE"})) {
    extrapolation_card(g_steer.flwavextrapdist, g_steer.iextrapflwav);
  } else if (is_padded_one_of(card, {"WAVE_EXTRAPOLATION_DISTANCE", "WAVE_TO_FLOW_EXTRAPOLATION_DISTANCE",
                              "WAVE-TO-FLOW_EXTRAPOLATION_DISTANCE"})) {
    extrapolation_card(g_steer.wavflextrapdist, g_steer.iextrapwavfl);
  } else if (is_padded_one_of(card, {"WAVE_RSTRESS_DATASET"})) {
    dataset_card(g_steer.wavestrpath, 2);
  } else if (is_padded_one_of(card, {"WAVE_HEIGHT_DATASET"})) {
    dataset_card(g_steer.whgtpath, 1);
  } else if (is_padded_one_of(card, {"WAVE_PERIOD_DATASET"})) {
    dataset_card(g_steer.wperpath, 1);
  } else if (is_padded_one_of(card, {"WAVE_DIRECTION_DATASET"})) {
    dataset_card(g_steer.wdirpath, 1);
  } else if (is_padded_one_of(card, {"WAVE_DISS_DATASET"})) {
    dataset_card(g_steer.wdisspath, 1);
  } else if (is_padded_one_of(card, {"WAVE_DISSIPATION_SMOOTHING_ITERATIONS",
                              "WAVE_DISSIPATION_SMOOTHING_ITER", "WAVE_DISSIPATION_SMOOTH_ITER"})) {
    smoothing_card(g_steer.dissmoothiter);
  } else if (is_padded_one_of(card, {"WAVE_PERIOD_SMOOTHING_ITERATIONS", "WAVE_PERIOD_SMOOTHING_ITER",
                              "WAVE_PERIOD_SMOOTH_ITER"})) {
    smoothing_card(g_steer.persmoothiter);
  }
}

}  // namespace tqr
