// Console helpers of the explicit solver that no run path calls: a banner, a settings summary and
// a one-dimensional smoothing filter.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "explicit/explicit.h"
#include "flow/flow.h"
#include "hotstart/hotstart.h"
#include "sediment/sediment.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

namespace {

// Formats the solver's banner and settings as lists of text lines, and smooths a plain float array
// in place. status_lines gathers the settings from the global flow, time, sediment and
// explicit-solver state, so it shows whatever they hold when PRINT_STATUS is called. The banner
// goes to the console and to the shared diagnostic file, which ZPRINT_HEADER leaves open and
// PRINT_STATUS closes. SMOOTH stands apart and uses only its arguments.
const char* on_off(bool on) { return on ? "ON" : "OFF"; }

std::vector<std::string> status_lines() {
  const EXP_DEF& e = g_exp;
  const FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  const std::string stars(21, '*');
  std::vector<std::string> L = {"", stars, "* SETUP INFORMATION *", stars, "", "HYDRODYNAMICS"};
  L.push_back(std::string("  Wall Friction   - OFF   Mixing                 - ") + on_off(f.usemixexp));
  L.push_back(std::string("  Advection       - ") + on_off(f.useadvexp) +
              "    Advection Extrap Coeff - " + fmt::F(e.extrapcoef, 6, 3));
  if (t.durhrs <= 24.0f) {
    L.push_back("  Run Duration    - " + fmt::F(t.durhrs, 8, 2) + " hrs");
  } else {
    // Longer runs drop the fraction of an hour: 49.5 hrs becomes 49, shown as 2 days, 1 hrs.
    const long hours = static_cast<long>(t.durhrs);
    L.push_back("  Run Duration    - " + fmt::I0(hours / 24) + " days, " + fmt::I0(hours % 24) + " hrs");
  }
  L.push_back("  Ramp Duration   - " + fmt::F(t.rampdur, 8, 2) + " hrs");
  if (g_hot.coldstart) L.push_back("  Run type        - COLDSTART");
  L.push_back("  Solution scheme - EXPLICIT");
  L.push_back("  Time step       - " + fmt::F(e.dtexp, 8, 3) + " secs");
  L.push_back("");
  // The sediment block appears only for formulation 1; other values end the summary after the time
  // step.
  if (e.isedform == 1) {
    const SED_DEF& s = g_sed;
    L.push_back("SEDIMENT TRANSPORT");
    L.push_back("  WATANABE formulation");
    L.push_back("  Sediment Density      - " + fmt::F(s.rhosed, 8, 1) + "   Water Density       - " +
                fmt::F(f.rhow, 8, 1));
    L.push_back("  Theta Critical          - " + fmt::F(e.thetacritexp, 8, 4) +
                "   A0 parameter          - " + fmt::F(e.awatanabeexp, 8, 4));
    L.push_back("  Morphology Accel. Factor - " + fmt::F(s.morfac, 8, 2));
    // Recovers the porosity from the stored factor 1 / (1 - porosity): a factor of 2.5 prints
    // 0.600.
    L.push_back("  Porosity                - " + fmt::F(1.0f - 1.0f / e.porfac, 8, 3));
    // Intervals from 900 s upwards switch to hours, so 900 s prints as 0.250 hrs.
    const std::string morph = e.dtmorph < 900.0f ? fmt::F(e.dtmorph, 10, 1) + " secs"
                                                 : fmt::F(e.dtmorph / 3600.0f, 10, 3) + " hrs";
    L.push_back("  Timestep: Sed Transport - " + fmt::F(e.dtsed, 10, 1) +
                " secs   Morphology Update   - " + morph);
  }
  return L;
}

}  // namespace

void ZPRINT_HEADER() {
  const std::string stars = " " + std::string(55, '*');
  const std::vector<std::string> lines = {
      "", stars, ADJUSTC("Coastal Process Modelling Group", 56),
      ADJUSTC("Nearshore Processes Programme", 56),
      ADJUSTC("Explicit Circulation & Morphology Change Model", 56),
      ADJUSTC("TQR-Flow-HS, Version 8.4", 56),
      std::string(15, ' ') + "Last updated - " + rtrim(g_run.builddate), stars, ""};
  for (const std::string& l : lines) std::cout << l << '\n';
  std::cout.flush();
  // The run's own diagnostic file, kept open for what follows.
  DiagFile& d = diag_file();
  // If the diagnostic file cannot be opened the banner is skipped there without a message; the
  // console already has it.
  if (d.is_open() || d.open_append())
    for (const std::string& l : lines) d.write_line_as_is(l);
}

void PRINT_STATUS() { summary_block(status_lines()); diag_file().close(); }

// Each pass replaces the inner values with the mean of three neighbours and keeps both end values.
// A negative count sets the whole array to its mean instead, and 0 changes nothing.
void SMOOTH(float* values, int n, int passes) {
  if (n < 1 || passes == 0) return;
  // The copy holds the previous pass, so new values do not feed their neighbours: 0 3 0 0 becomes
  // 0 1 1 0 after one pass, whereas working in place would give 1/3 for the third value.
  std::vector<float> w(values, values + n);
  if (passes < 0) {
    float sum = 0.0f;
    for (float v : w) sum += v;
    std::fill(values, values + n, sum / static_cast<float>(n));
    return;
  }
  // With fewer than three values there is no inner point to smooth.
  if (n < 3) return;
  for (int p = 0; p < passes; ++p) {
    for (int i = 1; i < n - 1; ++i) values[i] = (w[i - 1] + w[i] + w[i + 1]) / 3.0f;
    std::copy(values, values + n, w.begin());
  }
}

}  // namespace tqr
