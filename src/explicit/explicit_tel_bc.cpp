// Telescoping explicit boundaries: the activity table, flux strings as boundary faces, and the
// per-step face state (flux discharges, face velocities, cleared faces of the extrapolation
// pairs).
#include <algorithm>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/numerics.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"

namespace tqr {

void INITIALIZE_ACTIVITYARRAY_TEL() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, nD = std::max(g.ncellsD, 0);
  e.activity.clear();
  e.activity.resize(nD, 3, 0);
  for (int c = 1; c <= n; ++c) {
    e.activity(c, 1) = e.cellnbr(7, c) > n ? 0 : -1;
    e.activity(c, 2) = e.cellnbr(5, c) > n ? 0 : -1;
    e.activity(c, 3) = -1;
  }
  // Water-level string cells take their level from the boundary; the faces between consecutive
  // cells of a string carry no momentum (as on the Cartesian grid), so no flow builds up along a
  // string towards its ends.
  e.facestrx.fill(0);
  e.facestry.fill(0);
  for (const std::vector<int>& cells : exp_level_string_cells(true)) {
    const int m = static_cast<int>(cells.size());
    for (int j = 0; j < m; ++j) {
      const int c = cells[static_cast<size_t>(j)];
      if (c < 1 || c > n) continue;
      const int a = cells[static_cast<size_t>(std::max(j - 1, 0))];
      const int d = cells[static_cast<size_t>(std::min(j + 1, m - 1))];
      e.activity(c, 3) = 0;
      const int w = e.cellnbr(7, c), s = e.cellnbr(5, c);
      if (w > n || w == a || w == d) e.activity(c, 1) = 0;
      if (s > n || s == a || s == d) e.activity(c, 2) = 0;
      for (int slot = 1; slot <= 8; ++slot) {
        const int o = e.cellnbr(slot, c), f = e.cellface(slot, c);
        if (o == c || f < 1 || (o != a && o != d)) continue;
        const bool xface = slot == 3 || slot == 4 || slot == 7 || slot == 8;
        (xface ? e.facestrx : e.facestry)(f) = 1;
      }
    }
  }
}

void INITIALIZE_BC_TEL() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const BND_DEF& b = g_bnd;
  const int n = g.ncells;
  e.fluxdir.clear();
  if (b.nqstr < 1) return;
  e.fluxdir.resize(static_cast<size_t>(b.nqstr));
  for (int k = 1; k <= b.nqstr; ++k) {
    const Q_TYPE& q = b.q_str(k);
    FLUXDIR_TYPE& d = e.fluxdir[static_cast<size_t>(k - 1)];
    const std::vector<int> cells = exp_flux_string_cells(k);
    const int m = static_cast<int>(cells.size());
    // The side (first slot 1 north, 3 east, 5 south, 7 west) on which most cells border a dummy
    // cell; ties go north, then east, then south.
    int cnt[4] = {0, 0, 0, 0};
    for (const int c : cells)
      for (int s = 0; s < 4; ++s)
        if (e.cellnbr(2 * s + 1, c) > n) ++cnt[s];
    int side = 0;
    for (int s = 1; s < 4; ++s)
      if (cnt[s] > cnt[side]) side = s;
    const int slot = 2 * side + 1;
    d.fdyface = side == 0 || side == 2;
    d.fdsign = side <= 1 ? -1 : 1;
    d.width = 0.0f;
    d.cells.resize(m, 0);
    for (int j = 1; j <= m; ++j) {
      const int c = cells[static_cast<size_t>(j - 1)];
      d.width += d.fdyface ? g.dx(c) : g.dy(c);
      d.cells(j) = e.cellface(slot, c);
    }
    EXP_FLUX_SERIES(d, q, k);
  }
  diag_file_append(" finished initializing flow time series bcs");
}

void UPDATE_Q_BC_TEL() {
  EXP_DEF& e = g_exp;
  const TIME_DEF& t = g_time;
  for (size_t k = 0; k < e.fluxdir.size(); ++k) {
    FLUXDIR_TYPE& d = e.fluxdir[k];
    const int nt = static_cast<int>(d.qunit.size());
    float w[2];
    int p = 0;
    PLAGR_FIT(nt, d.times.data(), t.timehrs, 2, w, 1, p, d.plagrs);
    float qb = PLAGR_EVAL(nt, d.qunit.data(), 2, w, p, d.plagrs);
    // A series that ends before the run does holds its last value.
    if (nt > 1 && t.timehrs > d.times(nt) && !d.heldwarned) {
      d.heldwarned = true;
      DIAG_PRINT_WARNING("The series of flux boundary string " + std::to_string(k + 1) +
                             " ends before the simulation",
                         "  Its last value is held from " + trim(fmt::list_real(d.times(nt))) + " hrs");
    }
    qb = static_cast<float>(d.fdsign) * t.ramp * qb;
    Array1<float>& q = d.fdyface ? e.qfy : e.qfx;
    Array1<float>& qo = d.fdyface ? e.qfyold : e.qfxold;
    for (const int f : d.cells) {
      if (f < 1) continue;
      q(f) = qb;
      qo(f) = qb;
    }
  }
}

void UPDATE_UV_FROM_QXQY_TEL() {
  EXP_DEF& e = g_exp;
  const float* eta = g_flow.eta.data() - 1;
  const float* zb = g_geo.zb.data() - 1;
  const int nx = e.nfacesx, ny = e.nfacesy;
  const float* qxo = &e.qfxold(0);
  const float* qyo = &e.qfyold(0);
  float* uf = &e.ufx(0);
  float* vf = &e.vfy(0);
  // A face between two cells without water (cells that hold no film) carries no velocity
  // rather than 0 / 0.
  auto velocity = [](float q, float hsum) { return hsum > 0.0f ? q / (hsum / 2.0f) : 0.0f; };
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int f = 1; f <= nx; ++f) {
      const int a = e.facecellx(1, f), b = e.facecellx(2, f);
      uf[f] = velocity(qxo[f], (eta[a] - zb[a]) + (eta[b] - zb[b]));
    }
#pragma omp for schedule(static)
    for (int f = 1; f <= ny; ++f) {
      const int a = e.facecelly(1, f), b = e.facecelly(2, f);
      vf[f] = velocity(qyo[f], (eta[a] - zb[a]) + (eta[b] - zb[b]));
    }
  }
}

void UPDATE_Q_AND_U_EXTRAPOLATIONS_TEL() {
  EXP_DEF& e = g_exp;
  for (int r = 1; r <= e.nextn; ++r) {
    const int f = e.iextn(r, 1);
    e.qfyold(f) = e.qfy(f) = e.vfy(f) = 0.0f;
  }
  for (int r = 1; r <= e.nexts; ++r) {
    const int f = e.iexts(r, 1);
    e.qfyold(f) = e.qfy(f) = e.vfy(f) = 0.0f;
  }
  for (int r = 1; r <= e.nextw; ++r) {
    const int f = e.iextw(r, 1);
    e.qfxold(f) = e.qfx(f) = e.ufx(f) = 0.0f;
  }
  for (int r = 1; r <= e.nexte; ++r) {
    const int f = e.iexte(r, 1);
    e.qfxold(f) = e.qfx(f) = e.ufx(f) = 0.0f;
  }
}

}  // namespace tqr
