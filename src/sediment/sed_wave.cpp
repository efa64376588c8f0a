// Wave-induced sediment transport: the potential transport QwsP of the capacity formulas, scaled
// by the class fraction of the mixing layer, is carried along the mean wave direction, and its
// divergence is added to the bed source Sb of each class.
//
// Each face carries one flux, decided by the cell that owns it (the lower-numbered cell, or the
// active cell of a face to a dummy cell): the neighbour's transport when the face coefficient
// times that transport is not positive (inflow), else the owner's own; the neighbour takes the
// negative. Where the transport changes sign across a face (the turn between onshore and
// offshore transport in the surf zone) both cells would otherwise count an inflow, so the
// divergence sums to zero over a closed domain.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// Flux through face k of cell i as cell i's rule gives it (positive out of i).
inline float face_flux(const Array2<float>& a, const Array2<float>& q, int k, int i, int nb, int ks) {
  const float c = a(k, i);
  const float F = c * q(nb, ks);
  return F > 0.0f ? c * q(i, ks) : F;
}

}  // namespace

void SED_WAVE() {
  SED_DEF& s = g_sed;
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const BND_DEF& b = g_bnd;
  const WAVE_DEF& w = g_wave;
  const Array2<float>& fintp = g_interp.fintp;
  const int n = g.ncells, ns = s.nsed;
  const Array2<float>& p1 = s.pbk(1);
  Array2<float>& acoef = f.acoef;

  // Class transport and the face coefficients (positive where the waves leave the cell).
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= ns; ++k) s.Qws(i, k) = p1(i, k) * s.QwsP(i, k);
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(k, i);
      float wx = w.wunitx(i), wy = w.wunity(i);
      if (nb <= n) {
        const float fi = fintp(k, i);
        wx = (1.0f - fi) * w.wunitx(i) + fi * w.wunitx(nb);
        wy = (1.0f - fi) * w.wunity(i) + fi * w.wunity(nb);
      }
      acoef(k, i) = (g.fnx(k, i) * wx + g.fny(k, i) * wy) * static_cast<float>(f.iwet(nb) * f.iwet(i)) *
                    g.ds(k, i);
    }
  }

  // Dummy cells behind open faces copy the transport of the cell in front.
  for (int m = 1; m <= b.nbndstr && m <= b.bnd_str.size(); ++m) {
    const BND_TYPE& str = b.bnd_str(m);
    for (int j = 1; j <= str.nbndcells; ++j) {
      const int c = str.cells(j), gh = g.cell2cell(str.faces(j), c);
      for (int k = 1; k <= ns; ++k) s.Qws(gh, k) = s.Qws(c, k);
    }
  }

  // A cell whose bed has reached its hard bottom exchanges nothing with a lower neighbour or with
  // one that is at its hard bottom as well.
  for (int j = 1; j <= s.nhardbottom && j <= s.idhardbottom.size(); ++j) {
    const int c = s.idhardbottom(j);
    if (g.zb(c) > s.hardzb(c)) continue;
    for (int k = 1; k <= g.ncface(c); ++k) {
      const int nb = g.cell2cell(k, c);
      if (g.zb(nb) <= s.hardzb(nb) || g.zb(nb) < g.zb(c)) {
        acoef(k, c) = 0.0f;
        const int kb = g.nbrface(k, c);
        if (kb >= 1 && kb <= acoef.extent(1)) acoef(kb, nb) = 0.0f;
      }
    }
  }

  // Divergence per class. Cells are independent here; the report of large sources follows the
  // loop in cell order.
  for (int ks = 1; ks <= ns; ++ks) {
    int large = 0;
#pragma omp parallel for schedule(static) reduction(max : large)
    for (int i = 1; i <= n; ++i) {
      float sum = 0.0f;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        const float F = nb > i ? face_flux(acoef, s.Qws, k, i, nb, ks)
                               : -face_flux(acoef, s.Qws, g.nbrface(k, i), nb, i, ks);
        sum -= F;
      }
      s.Sb(i, ks) += sum / g.areap(i);
      if (s.Sb(i, ks) > 50.0f) large = 1;
    }
    if (!large) continue;
    for (int i = 1; i <= n; ++i) {
      if (!(s.Sb(i, ks) > 50.0f)) continue;
      std::string l = "acoef(k,i) ";
      for (int k = 1; k <= g.ncface(i); ++k) l += fmt::list_real(acoef(k, i));
      std::cout << l << '\n'
                << "pbk(i,ks,1)" << fmt::list_real(p1(i, ks)) << '\n'
                << "Qws(i,ks)" << fmt::list_real(s.Qws(i, ks)) << '\n'
                << "Ctk(i,ks)" << fmt::list_real(s.Ctk(i, ks)) << '\n'
                << "Ctkstar(i,ks)" << fmt::list_real(s.Ctkstar(i, ks)) << '\n';
    }
    std::cout << std::flush;
  }
}

void UPDATE_CONST_WAVE() {
  WAVE_DEF& w = g_wave;
  const FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells;
  if (w.Worb.size() < n) w.Worb.resize(g_geo.ncellsD, 0.0f);
  const float pi = 3.14159265f, H0 = w.whgtconst, T = w.wperconst;
  if (H0 <= 0.0f) {
    for (int i = 1; i <= n; ++i) w.Worb(i) = 0.0f;
    return;
  }
  const float L0 = f.grav * T * T / 2.0f / pi + 1.0e-15f;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float d = f.h(i);
    if (!(d > 0.0f)) {  // no water column, no orbital motion
      w.Worb(i) = 0.0f;
      continue;
    }
    const float L = L0 * std::pow(std::tanh(std::pow(2.0f * pi * d / L0, 0.75f)), 0.66667f);
    const float kd = std::min(2.0f * pi * d / L, 20.0f);
    const float H = 0.78f * d >= H0 ? H0 : 0.78f * d;
    w.Worb(i) = pi * H / (T * std::sinh(kd));
  }
}

}  // namespace tqr
