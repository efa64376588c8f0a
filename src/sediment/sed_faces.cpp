// The face coefficients of a class equation: one value per face, the same in the rows of both
// cells, so that what one row counts to leave across a face is what the other counts to arrive.
#include <cmath>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"

namespace tqr {

float SED_FACE_DIFFUSION(int i, int k, int ks) {
  const SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  // The face is taken from the lower-numbered of its two active cells, so that both rows compute
  // the same float value from the same operands; a face to a dummy cell belongs to its cell.
  int c = i, kc = k;
  const int nb = g.cell2cell(k, i);
  if (nb >= 1 && nb < i) {
    const int kk = g.nbrface(k, i);
    if (kk >= 1) c = nb, kc = kk;
  }
  const int o = g.cell2cell(kc, c);
  const float w = g_interp.fintp(kc, c);
  // The suspended share and the friction velocity at the face, interpolated between the cells.
  const float r = (1.0f - w) * s.rsk(c, ks) + w * s.rsk(o, ks);
  const Array1<float>& ustar = g_fric.ustar;
  const float u = o <= g.ncells ? (1.0f - w) * ustar(c) + w * ustar(o) : ustar(c);
  return ((1.0f - r) * s.bldisp * u * s.diam(ks) + r * s.visksed(kc, c)) * g_flow.hk(kc, c) * g.dsxy(kc, c);
}

void SED_FACE_COEFS(float (*fn)(float, float), int ks) {
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const int nf = g.ncface(i);
    for (int k = 1; k <= nf; ++k) {
      const int nb = g.cell2cell(k, i);
      if (f.iwet(i) == 0 || f.iwet(nb) == 0) {
        f.acoef(k, i) = 0.0f;  // no transport across a wet-dry face, nor out of a dry cell
        continue;
      }
      f.acoef(k, i) = fn(SED_FACE_DIFFUSION(i, k, ks), f.flux(k, i));
    }
  }
}

}  // namespace tqr
