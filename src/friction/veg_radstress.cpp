// Vegetation drag on the current and wave radiation stress on the flow cells (library only; no
// run path calls them).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "friction/closures.h"
#include "geospatial/geo.h"
#include "io/voqa_datasets.h"
#include "steering/wave_fields.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

// Computes the drag of plant stems on the current and the force that waves exert on the flow
// through gradients of their radiation stress. For the drag, the cards fill g_veg, VEG_INIT then
// sizes and reads the stem density, and VEG_DRAG uses it cell by cell. The wave part is
// independent of g_veg: it turns the wave fields into stresses on the cells, differentiates them,
// and checks the result.
VEG_DEF g_veg;

void VEG_DEFAULT() { g_veg = VEG_DEF{}; }

namespace {

// The card line read again: its name, then the value items.
ListReader value_reader(const std::string& line) {
  ListReader r{std::string_view(line)};
  std::string name;
  r.text(name, 32);
  return r;
}

// The value is held in a local and reaches the setting only after the finite and non-negative
// check; the old value is just the starting point.
void veg_real(float& out) {
  const std::string line = reread_card_line();
  ListReader r = value_reader(line);
  float v = out;
  if (!r.real(v)) card_value_error(line, r.failed() ? "  Invalid Card Value" : "  Missing Card Value");
  card_value_check(std::isfinite(v) && v >= 0.0f, "zero or positive");
  out = v;
}

}  // namespace

void VEG_CARDS(const std::string& card, bool& found) {
  VEG_DEF& v = g_veg;
  found = true;
  const std::string c = rtrim(card.substr(0, std::min<size_t>(card.size(), 32)));
  if (c == "INCLUDE_VEGETATION") {
    const std::string line = reread_card_line();
    ListReader r = value_reader(line);
    std::string w;
    // Only the exact word ON changes the flag; another word or none leaves it as it was.
    if (r.text(w, 32) && rtrim(w) == "ON") v.vegflag = true;
  } else if (c == "VEGETATION_HEIGHT") {
    veg_real(v.vegheight);
  } else if (c == "VEGETATION_DIAMETER") {
    veg_real(v.vegdiam);
  } else if (c == "VEGETATION_STEM_DENSITY") {
    const std::string line = reread_card_line();
    ListReader r = value_reader(line);
    std::string file, path;
    if (!r.text(file) || !r.text(path)) card_value_error(line, "  Missing Card Value");
    v.vegdensfile = rtrim(file);
    v.vegdenspath = rtrim(path);
  } else {
    found = false;
  }
}

// Needs the file and path from the cards. The density is sized and zeroed before the read, and a
// negative status is reported as an error.
void VEG_INIT() {
  VEG_DEF& v = g_veg;
  v.vegdens.resize(g_geo.ncellsD, 0.0f);
  int status = 0;
  READSCALH5(v.vegdensfile, v.vegdenspath, v.vegdens, status, DatasetLayout::grid);
  if (status < 0)
    DIAG_PRINT_ERROR("Could not read the vegetation stem density", "  File: " + v.vegdensfile,
                     "  Path: " + v.vegdenspath);
}

void VEG_PRINT() {
  summary_block({"", summary_line("Vegetation Flow Drag:", g_veg.vegflag ? "ON" : "OFF")});
}

// Subtracts from what sp already holds, so sp must be set beforehand. vegflag is not tested here,
// and vegdens must have been sized by VEG_INIT.
void VEG_DRAG(Array1<float>& sp) {
  const VEG_DEF& v = g_veg;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const float c = v.vegfactor * 0.5f * v.vegcd * v.vegdiam;
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float h = f.h(i);
    if (!(h > 0.0f)) continue;  // no water, no drag
    const float hv = std::min(v.vegheight, h);
    // Stems taller than the water count over the full depth, as hv = h makes hv * hv / h equal h.
    // Submerged ones weaken with depth: height 0.5 in 2 m of water gives 0.125.
    sp(i) -= c * v.vegdens(i) * hv * hv / h * f.uv(i) * g.areap(i);
  }
}

// ------------------------------------------------------------------ radiation stress

void WAVE_RAD_STRESS_FL(Array1<float>& wavstrx, Array1<float>& wavstry) {
  const WAVE_DEF& w = g_wave;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const long nD = g.ncellsD;
  const int n = g.ncells;
  const float grav = f.grav;
  constexpr float kTwoPi = 6.28318531f;
  // Static storage is shared between calls, so two calls must not overlap.
  static Array1<float> sxx, sxy, syy;  // sized once for the grid
  if (sxx.size() != nD) {
    sxx.resize(nD, 0.0f);
    sxy.resize(nD, 0.0f);
    syy.resize(nD, 0.0f);
  }
#pragma omp parallel
  {
#pragma omp for schedule(static)
    // Runs over all ncellsD entries, not just the ncells computed below, so the wave fields must
    // have that length too.
    for (long i = 1; i <= nD; ++i) {
      // A wave length of zero is the deep-water limit, a depth of zero the shallow one.
      const float kh = w.Wlen(i) > 0.0f ? std::min(kTwoPi * std::max(f.h(i), 0.0f) / w.Wlen(i), 10.0f)
                                        : 10.0f;
      // The ratio is 0/0 at kh = 0, hence the switch to its limit, 1. The cap of 10 on kh keeps
      // sinh from overflowing and gives practically 0.5.
      const float nn = kh > 1.0e-6f ? kh / std::sinh(2.0f * kh) + 0.5f : 1.0f;
      const float e = grav * w.Whgt(i) * w.Whgt(i) / 16.0f;
      const float ux = w.wunitx(i), uy = w.wunity(i);
      // Waves along x in shallow water (nn = 1) give sxx = 1.5 e, syy = 0.5 e and sxy = 0. No
      // density enters e, so these are stresses per unit density.
      sxx(i) = ((ux * ux + 1.0f) * nn - 0.5f) * e;
      syy(i) = ((uy * uy + 1.0f) * nn - 0.5f) * e;
      sxy(i) = nn * e * ux * uy;
    }
#pragma omp for schedule(static)
    // The gradients may read neighbouring cells, so the implied barrier after the first loop must
    // stay: with nowait, unfinished stresses could be used.
    for (int i = 1; i <= n; ++i) {
      float dxx = 0, dxy = 0, dyx = 0, dyy = 0;
      DX2D(g_der.goa, i, sxx, dxx);
      DY2D(g_der.goa, i, sxy, dxy);
      DX2D(g_der.goa, i, sxy, dyx);
      DY2D(g_der.goa, i, syy, dyy);
      wavstrx(i) = -(dxx + dxy);
      wavstry(i) = -(dyx + dyy);
    }
  }
  for (int i = 1; i <= n; ++i) {
    const float fx = wavstrx(i), fy = wavstry(i);
    // Finite forces above 10 in magnitude are reported too, under the same heading as NaN.
    if (std::isfinite(fx) && std::isfinite(fy) && std::abs(fx) <= 10.0f && std::abs(fy) <= 10.0f)
      continue;
    auto v = [](const char* label, float x) { return fmt::pad(label, 12) + fmt::list_real(x); };
    DIAG_PRINT_ERROR("Found NaN", fmt::pad("i:", 12) + std::to_string(i), v("h(i):", f.h(i)),
                     v("wavstrx(i):", fx), v("wavstry(i):", fy), v("whgt(i):", w.Whgt(i)),
                     v("wunitx(i):", w.wunitx(i)), v("wunity(i):", w.wunity(i)),
                     v("wlen(i):", w.Wlen(i)), v("wper(i):", w.Wper(i)), v("Sxx(i):", sxx(i)),
                     v("Sxy(i):", sxy(i)), v("Syy(i):", syy(i)));
  }
}

}  // namespace tqr
