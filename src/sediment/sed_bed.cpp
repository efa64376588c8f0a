// Mixing-layer thickness and bed gradation: the thickness of the top (mixing) layer from the
// median grain size and ripples, and the layer stack below it kept within its thickness limits.
#include <algorithm>
#include <cmath>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "utilities/run_def.h"

namespace tqr {

bool sed_waves_in_run() { return g_run.couplingmode >= 3 || g_wave.wavesconst; }

void MIXING_LAYER() {
  SED_DEF& s = g_sed;
  const long n = g_geo.ncells;
  const float dbmax = s.dbmax, dmmin = s.dmmin, dmconst = s.dmconst;
  if (s.dmconston) {
#pragma omp parallel for schedule(static)
    for (long i = 1; i <= n; ++i) s.db(i, 1) = std::min(std::max(2.0f * s.d50(i), dmconst), dbmax);
    return;
  }
  if (!sed_waves_in_run()) {
#pragma omp parallel for schedule(static)
    for (long i = 1; i <= n; ++i)
      s.db(i, 1) = std::min(std::max(142.85715f * s.d50(i) * 0.5f, std::max(2.0f * s.d50(i), dmmin)),
                            dbmax);
    return;
  }
  WAVE_DEF& w = g_wave;
  if (!w.Worb.allocated() || !w.Wper.allocated()) WAVE_FLGRID_INIT();
  const float sgm1g = s.sgm1g;
#pragma omp parallel for schedule(static)
  for (long i = 1; i <= n; ++i) {
    const float wo = w.Worb(i), T = w.Wper(i);
    const float a = wo * T / 6.2831855f;
    const float psi = wo * wo / (sgm1g * s.d50(i) + 1.0e-15f);
    float r;
    if (psi <= 10.0f)
      r = 0.22f * a;
    else if (psi < 250.0f)
      r = a * 2.8e-13f * std::pow(250.0f - psi, 5.0f);
    else
      r = 0.0f;
    s.db(i, 1) = std::min(std::max(0.5f * std::max(r, 142.85715f * s.d50(i)),
                                   std::max(2.0f * s.d50(i), dmmin)),
                          dbmax);
  }
}

// Layer 2, which took the movement e of the mixing-layer bottom in MIXING_LAYER_TAKES (and the
// layers beneath, what the mixing layer took from them), is split when thicker than dbmax (the
// two bottom layers merge) or merged with layer 3 when thinner than dbmin (the stack moves up).
// A step that erodes all of layer 2 leaves layer 3's material as the merged layer 2; no division
// by a thickness of zero or less happens. The column holds only what its layers hold: a column
// eroded through runs out (MIXING_LAYER_TAKES). A dry cell whose bed did not move keeps its layers.
namespace {

// With `take`, layer 2 first takes the movement e = dzb - db + db1 of the mixing layer's bottom
// with the composition pbkstar (the explicit step); without, MIXING_LAYER_TAKES did.
void bed_layers(bool take) {
  SED_DEF& s = g_sed;
  const long n = g_geo.ncells;
  const int nlay = s.nlay, nsed = s.nsed;
  const float dbmin = s.dbmin, dbmax = s.dbmax;
  const Array1<int>& iwet = g_flow.iwet;
  auto& pbk = s.pbk;
  auto& db = s.db;
  const auto& db1 = s.db1;
#pragma omp parallel for schedule(static)
  for (long i = 1; i <= n; ++i) {
    if (iwet(i) == 0 && (take || s.dzb(i) == 0.0f)) {
      for (int j = 1; j <= nlay; ++j) db(i, j) = db1(i, j);
      continue;
    }
    const float e = take ? s.dzb(i) - db(i, 1) + db1(i, 1) : db(i, 2) - db1(i, 2);
    if (take) db(i, 2) = db1(i, 2) + e;
    const bool emptied = !(db(i, 2) > 0.0f);
    if (take && !emptied)
      for (int k = 1; k <= nsed; ++k)
        pbk(2)(i, k) = (s.pbkstar(i, k) * e + pbk(2)(i, k) * db1(i, 2)) / db(i, 2);

    if (!emptied && dbmin <= db(i, 2) && db(i, 2) <= dbmax) {
      for (int j = 3; j <= nlay; ++j) db(i, j) = db1(i, j);
      continue;
    }
    if (!emptied && db(i, 2) > dbmax) {
      db(i, nlay) = db1(i, nlay) + db1(i, nlay - 1);
      if (db(i, nlay) > 0.0f)
        for (int k = 1; k <= nsed; ++k)
          pbk(nlay)(i, k) = (pbk(nlay)(i, k) * db1(i, nlay) + pbk(nlay - 1)(i, k) * db1(i, nlay - 1)) /
                            db(i, nlay);
      for (int j = nlay - 2; j >= 3; --j) {
        db(i, j + 1) = db1(i, j);
        for (int k = 1; k <= nsed; ++k) pbk(j + 1)(i, k) = pbk(j)(i, k);
      }
      for (int k = 1; k <= nsed; ++k) pbk(3)(i, k) = pbk(2)(i, k);
      if (e > dbmin) {
        db(i, 2) = e;
        db(i, 3) = db1(i, 2);
      } else {
        db(i, 2) = 0.5f * db(i, 2);
        db(i, 3) = db(i, 2);
      }
      continue;
    }
    // Layer 2 too thin (or emptied): layer 3 merges into it.
    const float t = db(i, 2) + db1(i, 3);
    if (emptied || !(t > 0.0f)) {
      for (int k = 1; k <= nsed; ++k) pbk(2)(i, k) = pbk(3)(i, k);
    } else {
      for (int k = 1; k <= nsed; ++k)
        pbk(2)(i, k) = (pbk(3)(i, k) * db1(i, 3) + pbk(2)(i, k) * db(i, 2)) / t;
    }
    db(i, 2) = std::max(t, 0.0f);
    if (db1(i, nlay) >= dbmax) {
      for (int j = 3; j <= nlay - 2; ++j) {
        db(i, j) = db1(i, j + 1);
        for (int k = 1; k <= nsed; ++k) pbk(j)(i, k) = pbk(j + 1)(i, k);
      }
      db(i, nlay - 1) = db(i, nlay) = 0.5f * db1(i, nlay);
      for (int k = 1; k <= nsed; ++k) pbk(nlay - 1)(i, k) = pbk(nlay)(i, k);
    } else {
      // The stack moves up; the freed bottom position holds nothing (the column is what the
      // layers hold: repeating the bottom layer there would make sediment).
      for (int j = 3; j <= nlay - 1; ++j) {
        db(i, j) = db1(i, j + 1);
        for (int k = 1; k <= nsed; ++k) pbk(j)(i, k) = pbk(j + 1)(i, k);
      }
      db(i, nlay) = nlay >= 3 ? 0.0f : db1(i, nlay);
    }
  }
}

}  // namespace

void BEDGRAD() { bed_layers(true); }

void sed::split_merge_layers() { bed_layers(false); }

}  // namespace tqr
