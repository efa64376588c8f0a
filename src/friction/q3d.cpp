// Quasi-three-dimensional profile formulas, vertical eddy viscosities and the surface stress of
// wind and breaking waves (library only; no run path calls them).
#include <algorithm>
#include <cmath>

#include "flow/flow.h"
#include "friction/closures.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "roller/roller.h"
#include "steering/wave_fields.h"
#include "utilities/run_def.h"

namespace tqr {

// Builds a quadratic velocity profile over the depth from its mean and the stresses at bed and
// surface, and derives dispersion terms and the surface excess from it. The coefficients a and b
// come first, one pair per direction, and feed the other profile formulas. The viscosity and
// surface stress routines work from the settings in g_q3d and the model's global fields.
Q3D_DEF g_q3d;

void Q3D_DEFAULT() { g_q3d = Q3D_DEF{}; }

// The slope du/ds = 2as + b must match the bed stress at s = 0, which gives b, and the surface
// stress at s = 1, which gives 2a + b. A zero nu would divide by zero.
void Q3D_FLOW_COEF_SURFQUAD(float h, float rhow, float nu, float taus, float taub, float& a,
                            float& b) {
  const float c = h / (rhow * nu);
  a = c * (taus - taub) / 2.0f;
  b = c * taub;
}

// Both brackets average to zero over s = 0 to 1, so the depth mean stays U. With U = 1, a = 0.3, b
// = 0.2 the bed gets 0.8 and the surface 1.3.
void Q3D_VELPRO_SURFQUAD(float U, float a, float b, int n, const float* s, float* u) {
  for (int k = 0; k < n; ++k)
    u[k] = U + a * (s[k] * s[k] - 1.0f / 3.0f) + b * (s[k] - 0.5f);
}

void Q3D_FLOW_DISP_SURFQUAD(float h, float ax, float bx, float ay, float by, float& dxx,
                            float& dxy, float& dyy) {
  dxx = h * ((bx * bx + 2.0f * ax * bx) / 12.0f + 4.0f * ax * ax / 45.0f);
  dyy = h * ((by * by + 2.0f * ay * by) / 12.0f + 4.0f * ay * ay / 45.0f);
  dxy = h * ((bx * by + ax * by + ay * bx) / 12.0f + 4.0f * ax * ay / 45.0f);
}

float Q3D_FLOW_UDS_SURFQUAD(float a, float b) { return 2.0f * a / 3.0f + b / 2.0f; }

float Q3D_EDDYVERT_MEAN(float h, float taub, float ustars) {
  const Q3D_DEF& q = g_q3d;
  return q.q3dvisbase + q.q3dvisshear * h * (taub + ustars) +
         q.q3dviscel * h * std::sqrt(g_flow.grav * std::max(h, 0.0f));
}

void Q3D_EDDYVERT_BOTTOM_SLOPE(float h, float whgt, float nu, float& nub, float& slope) {
  const Q3D_DEF& q = g_q3d;
  if (!(h > 0.0f)) {
    slope = 0.0f;
    nub = std::max(nu, 1.0e-6f);
    return;
  }
  // Steepest linear profile of mean nu that still leaves viscos at the bed: h = 2, nu = 0.011,
  // viscos = 0.001 give 0.01, hence nub = 0.001.
  const float limit = 2.0f * (nu - g_flow.viscos) / h;
  const float rel = 0.7071f * whgt / h;
  // Without waves the first form is unbounded: the limit holds.
  slope = rel > 0.0f
              ? std::min(q.q3dslopecoef * std::sqrt(g_flow.grav * h) / rel + q.q3dslopebase, limit)
              : limit;
  nub = std::max(nu - slope * h / 2.0f, 1.0e-6f);
}

namespace {
// An array shorter than i, such as one left empty, counts as zero.
inline float at(const Array1<float>& a, int i) { return i <= a.size() ? a(i) : 0.0f; }
}  // namespace

void SURFACE_WINDWAVE_STRESS(int i, float& taux, float& tauy, float& ustars) {
  const FLOW_DEF& f = g_flow;
  const MET_DEF& m = g_met;
  taux = tauy = 0.0f;
  if (g_run.couplingmode > 2) {
    const WAVE_DEF& w = g_wave;
    const ROL_DEF& r = g_rol;
    const float g = f.grav;
    // A dry cell keeps the drying depth, so that the stress stays finite.
    const float h = std::max(f.h(i), f.hdry);
    const float t = ((1.0f - r.roleffcoef) * at(w.wavediss, i) +
                     r.roleffcoef * g * r.roldisscoef * at(w.rolenergy, i)) *
                    g_q3d.q3dsurffac / std::sqrt(g * h);
    const float s = t * (at(w.Whgt, i) / (2.0f * 1.4142135f)) / h;
    taux = s * at(w.wunitx, i);
    tauy = s * at(w.wunity, i);
  }
  if (m.windlagrangian == 0) {
    if (m.windcurveon) {
      taux += m.tauwindconstx;
      tauy += m.tauwindconsty;
    } else if (m.windfieldon) {
      taux += at(m.tauwindx, i);
      tauy += at(m.tauwindy, i);
    }
  } else if (m.windcurveon || m.windfieldon) {
    const float wx = m.windcurveon ? m.wndconstx : at(m.wndx, i);
    const float wy = m.windcurveon ? m.wndconsty : at(m.wndy, i);
    const float c = at(m.windcoef, i) / g_geo.areap(i);
    taux += c * (wx - f.u(i) + at(f.us, i));
    tauy += c * (wy - f.v(i) + at(f.vs, i));
  }
  // Uses the summed vector, so opposing wind and wave stresses cancel before the root.
  ustars = std::sqrt(std::sqrt(taux * taux + tauy * tauy) / f.rhow);
}

}  // namespace tqr
