// Wave fields on the flow cells: allocation and start values, and the constant-wave source.
#include "steering/wave_fields.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "steering/steer_def.h"
#include "steering/wave_diag.h"
#include "steering/wave_formulas.h"
#include "utilities/card_readers.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

WAVE_DEF g_wave;

// The solver-failure dump shows the wave forcing through this section.
[[maybe_unused]] const bool wave_diag_registered = [] {
  // The lambda runs once during program start-up, as the initialiser of the constant; the returned
  // true only gives that constant a value.
  g_diagvar.waves = wave_diag_block;
  return true;
}();

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kDegToRad = 0.017453292f;

// Reads one value whose default and stored units are the same. The checks look at the copy before
// it is stored, and a failed read leaves the setting untouched. Infinity would pass v > 0, hence
// the separate finiteness test.
void scalar_card(const char* units, float& value, bool positive) {
  int status = 0;
  float v = value;
  CARD_SCALAR(77, units, units, v, status);
  if (status != 0) return;
  if (positive) card_value_check(std::isfinite(v) && v > 0.0f, "a positive number");
  else card_value_check(std::isfinite(v), "a finite number");
  value = v;
}

}  // namespace

void WAVE_DEFAULT() { g_wave = WAVE_DEF{}; }

void WAVE_CARDS(const std::string& card, bool& found) {
  WAVE_DEF& w = g_wave;
  // Set first and cleared only in the last branch, so a known card counts as found even when its
  // value could not be read.
  found = true;
  const std::string c = rtrim(card);
  if (is_one_of(c, {"CONSTANT_WAVE_HEIGHT", "WAVE_HEIGHT_CONSTANT", "SIGNIFICANT_WAVE_HEIGHT_CONSTANT"})) {
    // Zero is a valid height, meaning no waves in WAVE_CONST_UPDATE, so positive is false and the
    // range test below covers negative values.
    scalar_card("m", w.whgtconst, false);
    // Higher than any sea wave; larger heights overflow the wave stresses.
    card_value_check(w.whgtconst >= 0.0f && w.whgtconst <= 100.0f, "from 0 to 100 m");
    w.wavesconst = true;
  } else if (is_one_of(c, {"CONSTANT_WAVE_PERIOD", "WAVE_PERIOD_CONSTANT", "PEAK_WAVE_PERIOD_CONSTANT"})) {
    // The period must be above zero because WAVE_CONST_UPDATE divides by it.
    scalar_card("s", w.wperconst, true);
    // Longer periods overflow the wave length and the stresses built on it.
    card_value_check(w.wperconst <= 1000.0f, "a positive number of at most 1000 s");
    w.wavesconst = true;
  } else if (is_one_of(c, {"CONSTANT_WAVE_DIRECTION", "WAVE_DIRECTION_CONSTANT",
                           "MEAN_WAVE_DIRECTION_CONSTANT"})) {
    scalar_card("deg", w.wdirconst, false);
    w.wavesconst = true;
  } else if (is_one_of(c, {"IGNORE_BREAKING_RESTRICTION"})) {
    int status = 0;
    CARD_BOOLEAN(77, w.ignorebrk, status);
  } else {
    found = false;
  }
}

void WAVE_PRINT() {
  const WAVE_DEF& w = g_wave;
  if (!w.wavesconst) return;
  auto value = [](float v, const char* unit) { return trim(VSTRLZ4(v, "(F0.2)")) + unit; };
  summary_block({"", " Constant Waves:", summary_line("  Significant wave height:", value(w.whgtconst, " m")),
                 summary_line("  Peak wave period:", value(w.wperconst, " s")),
                 summary_line("  Mean wave direction:", value(w.wdirconst, " deg"))});
}

void WAVE_FLGRID_INIT() {
  WAVE_DEF& w = g_wave;
  const long n = g_geo.ncellsD;
  // One list so that allocation and reset cannot miss a field.
  const std::initializer_list<Array1<float>*> fields = {
      &w.Whgt,     &w.Whgt1,     &w.Whgt2,     &w.Wper,      &w.Wper1,     &w.Wper2,
      &w.waveangle, &w.wavediss, &w.wavediss1, &w.wavediss2, &w.Wlen,      &w.Worb,
      &w.Worbrep,  &w.wavestrx,  &w.wavestry,  &w.wavestrx1, &w.wavestry1, &w.wavestrx2,
      &w.wavestry2, &w.wunitx,   &w.wunitx1,   &w.wunitx2,   &w.wunity,    &w.wunity1,
      &w.wunity2,  &w.ucurfl,    &w.vcurfl,    &w.rolenergy};
  // Each array is checked on its own: other modules may have set up some fields already.
  for (Array1<float>* a : fields)
    if (a->size() != n) a->resize(n, 0.0f);
  if (w.intpwavfl.extent(2) != n) w.intpwavfl.resize(2, n, 0);
  if (w.coefwavfl.extent(2) != n) w.coefwavfl.resize(4, n, 0.0f);
  if (w.wetsteer.size() != n) w.wetsteer.resize(n, 0);
  // The fill is separate from the resize so that arrays which already had the right size are reset
  // as well.
  for (Array1<float>* a : fields) a->fill(0.0f);
  w.intpwavfl.fill(0);
  w.coefwavfl.fill(0.0f);
  // Wave length and periods start at 1 instead of 0. These fills must follow the general zero
  // fill, which would otherwise overwrite them.
  w.Wlen.fill(1.0f);
  for (Array1<float>* a : {&w.Wper, &w.Wper1, &w.Wper2}) a->fill(1.0f);
  bool deep = false;
  // The bed array may hold fewer values than there are cells; with an empty one the loop does not
  // run and deep stays false.
  const long nbed = std::min<long>(g_geo.ncells, g_geo.zb.size());
  // One cell is enough to set the flag for the whole grid. With hdry = 0.05, a single bed level of
  // -2 gives 2 > 0.05 and marks every entry of wetsteer, while a bed that lies wholly above zero
  // marks none.
  for (long i = 1; i <= nbed && !deep; ++i) deep = -g_geo.zb(i) > g_flow.hdry;
  w.wetsteer.fill(deep ? 1 : 0);
}

void WAVE_CONST_INIT() {
  WAVE_DEF& w = g_wave;
  RUN_DEF& run = g_run;
  // Constant waves take precedence over a coupled or dataset run named by the coupling cards.
  std::vector<std::string> ignored;
  if (!rtrim(run.wavesimfile).empty()) ignored.push_back("  Ignored: WAVE_SIM_FILE " + rtrim(run.wavesimfile));
  const STEER_DEF& s = g_steer;
  const std::pair<const char*, const std::string*> datasets[] = {
      {"WAVE_HEIGHT_DATASET", &s.whgtpath},       {"WAVE_PERIOD_DATASET", &s.wperpath},
      {"WAVE_DIRECTION_DATASET", &s.wdirpath},    {"WAVE_DISS_DATASET", &s.wdisspath},
      {"WAVE_RSTRESS_DATASET", &s.wavestrpath}};
  for (const auto& [name, path] : datasets)
    if (!rtrim(*path).empty()) ignored.push_back(std::string("  Ignored: ") + name);
  if (run.couplingmode == 3 || run.couplingmode == 4) {
    // Inserted at the front so that the explanation precedes the list of ignored cards.
    ignored.insert(ignored.begin(), "  Constant waves take precedence over the wave coupling cards");
    diag_warning_lines([&] {
      std::vector<std::string> l{"Constant wave cards given together with wave coupling cards"};
      l.insert(l.end(), ignored.begin(), ignored.end());
      return l;
    }());
  }
  // This has to follow the test above, which still needs the mode left by the coupling cards.
  run.couplingmode = 5;

  const long n = g_geo.ncellsD;
  // Sizes are checked again here, so the fields used below exist whether or not WAVE_FLGRID_INIT
  // has run.
  for (Array1<float>* a : {&w.Whgt, &w.Wper, &w.wavediss, &w.waveangle, &w.wunitx, &w.wunity,
                           &w.wavestrx, &w.wavestry, &w.rolenergy, &w.Worb, &w.Worbrep, &w.Wlen})
    if (a->size() != n) a->resize(n, 0.0f);
  // The direction is turned into the grid's axes and into radians. For 90 degrees on a grid
  // rotated by 30, theta is 60 degrees or 1.047, and the unit vector is (0.5, 0.866).
  const float theta = (w.wdirconst - g_geo.gridangle) * kDegToRad;
  const float cx = std::cos(theta), cy = std::sin(theta);
  for (long i = 1; i <= n; ++i) {
    w.Whgt(i) = w.whgtconst;
    w.Wper(i) = w.wperconst;
    w.waveangle(i) = theta;
    w.wunitx(i) = cx;
    w.wunity(i) = cy;
    // Constant waves supply orbital motion only: they bring no dissipation, stress or roller
    // energy.
    w.wavediss(i) = w.wavestrx(i) = w.wavestry(i) = w.rolenergy(i) = 0.0f;
  }
  // Comes last because the update reads the height, period and angle just stored; flow depths and
  // velocities must be available too.
  WAVE_CONST_UPDATE();
}

void WAVE_CONST_UPDATE() {
  WAVE_DEF& w = g_wave;
  const FLOW_DEF& f = g_flow;
  // Only cells up to ncells are updated; the remaining entries up to ncellsD keep their earlier
  // orbital velocities and wave length.
  const int n = g_geo.ncells;
  const float wa = kTwoPi / w.wperconst;
  const bool waves = w.whgtconst > 0.0f;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    // Resetting before the depth test means that a cell which has dried since the last call loses
    // its old orbital velocities. Each pass writes only to its own cell, which lets the loop run
    // in parallel.
    w.Worb(i) = 0.0f;
    w.Worbrep(i) = 0.0f;
    w.Wlen(i) = 10.0f;
    const float h = f.h(i);
    // Depths below a millimetre (and non-finite ones) keep the no-wave values: the dispersion
    // estimate has no value there.
    if (!waves || !(h > 1.0e-3f) || !std::isfinite(h)) continue;
    // The wave length is found first because the linear orbital velocity on the next line uses it;
    // the representative velocity does not. Current enters through this length, so it needs
    // recomputing when either depth or velocity changes.
    w.Wlen(i) = WAVELENGTH(wa, w.waveangle(i), h, f.u(i), f.v(i), 0.001f);
    w.Worb(i) = WAVEORB_LINEAR(h, w.Whgt(i), w.Wper(i), w.Wlen(i));
    w.Worbrep(i) = WAVEORBREP_SS87(f.grav, h, w.Whgt(i), w.Wper(i));
  }
}

}  // namespace tqr
