// Surface roller settings: defaults, card reader, the wave-grid set-up and the summary block.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "output/output.h"
#include "roller/roller.h"
#include "steering/steer_def.h"
#include "steering/wave_fields.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

ROL_DEF g_rol;

void ROL_DEFAULT() { g_rol = ROL_DEF{}; }

namespace {

// The card line read again as its name and a number; a missing or malformed number stops the
// run naming the line, and so does a value that is not finite.
void card_real(float& out) {
  const std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  std::string name;
  r.text(name, 37);
  float v = out;
  if (!r.real(v)) card_value_error(line, r.failed() ? "  Invalid Card Value" : "  Missing Card Value");
  card_value_check(std::isfinite(v), "a finite number");
  out = v;
}


// Central and forward widths along one axis from the cell-centre coordinates x(1..n), n >= 2.
void axis_widths(const Array1<float>& x, long n, Array1<float>& cen, Array1<float>& fwd) {
  cen.resize(n, 0.0f);
  fwd.resize(n, 0.0f);
  if (n < 2 || x.size() < n) return;
  for (long i = 1; i <= n; ++i) {
    if (i == 1) cen(i) = x(2) - x(1);
    else if (i == n) cen(i) = x(n) - x(n - 1);
    else cen(i) = x(i + 1) - x(i - 1);
    fwd(i) = i < n ? x(i + 1) - x(i) : x(n) - x(n - 1);
  }
}

}  // namespace

void ROL_CARDS(const std::string& card, bool& found) {
  ROL_DEF& r = g_rol;
  found = true;
  const std::string c = rtrim(card);
  int status = 0;
  if (is_one_of(c, {"ROLLER", "SURFACE_ROLLER", "CALC_ROLLER"})) {
    CARD_BOOLEAN(77, r.rolflag, status);
  } else if (is_one_of(c, {"ROLLER_DISSIPATION_COEFFICIENT", "ROLLER_DISSIPATION_COEF"})) {
    card_real(r.roldisscoef);
  } else if (is_one_of(c, {"ROLLER_EFFICIENCY_COEFFICIENT", "ROLLER_EFFICIENCY_COEF"})) {
    card_real(r.roleffcoef);
  } else if (c == "ROLLER_NORM_TOLERANCE") {
    card_real(r.roltol);
  } else if (is_one_of(c, {"ROLLER_SCHEME", "ROLLER_TRANSPORT_SCHEME", "ROLLER_ADVECTION_SCHEME"})) {
    const std::string w = card_word();
    if (w.compare(0, 3, "LAX") == 0) r.rolscheme = 2;
    else if (w.compare(0, 7, "UPWIND2") == 0 || w.compare(0, 3, "SOU") == 0) r.rolscheme = 3;
    else r.rolscheme = 1;
  } else if (is_one_of(c, {"ROLLER_COURANT", "ROLLER_COURANT_NUMBER"})) {
    card_real(r.rolcourant);
    r.rolcourant = std::clamp(r.rolcourant, 0.01f, 1.0f);
  } else {
    found = false;
  }
}

void ROL_INIT() {
  ROL_DEF& r = g_rol;
  const STEER_DEF& s = g_steer;
  const long ni = s.niwav, nj = s.njwav;
  axis_widths(s.xwav, ni, r.dxwavcen, r.dxwavfwd);
  axis_widths(s.ywav, nj, r.dywavcen, r.dywavfwd);
  // The solve divides by the widths: the centres must increase along both axes.
  bool increasing = ni >= 1 && nj >= 1 && s.xwav.size() >= ni && s.ywav.size() >= nj;
  for (long i = 1; increasing && i < ni; ++i) increasing = r.dxwavfwd(i) > 0.0f;
  for (long j = 1; increasing && j < nj; ++j) increasing = r.dywavfwd(j) > 0.0f;
  if (!increasing)
    DIAG_PRINT_ERROR("Roller: the wave-grid cell centres must increase along each axis",
                     "  Wave grid: " + std::to_string(ni) + " x " + std::to_string(nj));
  if (r.rollermassflux && !r.rolflag)
    DIAG_PRINT_WARNING("Roller mass flux turned on but roller model turned off",
                       "  Ignoring roller mass flux.");
  if (r.rolflag) {
    for (Array2<float>* a : {&r.rolenergywav, &r.rolstrxwav, &r.rolstrywav, &r.roldisswav})
      a->resize(ni, nj, 0.0f);
    for (Array2<float>* a : {&r.wc, &r.wcx, &r.wcy, &r.wsxx, &r.wsxy, &r.wsyy}) a->resize(ni, nj, 0.0f);
    r.wactive.resize(ni, nj, 0);
  } else {
    r.rollermassflux = false;
  }
}

std::vector<std::string> rol_print_lines() {
  const ROL_DEF& r = g_rol;
  std::vector<std::string> L;
  auto on_off = [](bool b) { return std::string(b ? "ON" : "OFF"); };
  auto num = [](float v) { return trim(VSTRLZ4(v, "(F0.2)")); };
  L.emplace_back();
  L.push_back(summary_line("Roller Model:", on_off(r.rolflag)));
  if (!r.rolflag) return L;
  L.push_back(summary_line("  Mass Flux:", on_off(r.rollermassflux)));
  L.push_back(summary_line("  Dissipation Coefficient:", num(r.roldisscoef)));
  L.push_back(summary_line("  Wave Breaking Efficiency:", num(r.roleffcoef)));
  L.push_back(summary_line("  Courant Number:", num(r.rolcourant)));
  const char* scheme = r.rolscheme == 1 ? "UPWIND1" : (r.rolscheme == 2 ? "LAX" : "UPWIND2");
  L.push_back(summary_line("  Transport Scheme:", scheme));
  return L;
}

void ROL_PRINT() {
  ROL_DEF& r = g_rol;
  // The roller lives on the wave grid of the inline wave model: elsewhere its fields never
  // exist, so it is switched off before the coupling or the writers could ask for them.
  const int mode = (g_run.couplingmode <= 2 && g_wave.wavesconst) ? 5 : g_run.couplingmode;
  if (r.rolflag && mode != 3) {
    DIAG_PRINT_WARNING("Roller model turned on in coupling mode " + std::to_string(mode),
                       "  The roller needs the inline wave model (coupling mode 3)",
                       "  Roller model turned off.");
    r.rolflag = false;
    g_out.rolenergyout = g_out.rolstressout = g_out.roldissout = false;
  }
  summary_block(rol_print_lines());
}

}  // namespace tqr
