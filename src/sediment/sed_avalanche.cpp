// Avalanching: after the bed update of a step, faces steeper than the repose angle (plus a margin
// of 1e-4) are relaxed in repeated sweeps that move sediment from the higher to the lower cell,
// volume for volume, until no face is steep or the iteration limit is reached. The result goes
// into zb, dzb and the class changes dzbk, and into the mixing layer's composition and the layers
// beneath in the same step (AVALANCHE_LAYERS); what slides carries the composition of the cell it
// leaves.
//
// Each sweep visits every face between two active cells once, so every entry of the exchange
// array has one writer per sweep: a regular cell its faces 3 and 4 towards regular neighbours
// (the neighbour receives the opposite entry on its matching face); a joint cell the faces it
// owns and every face towards a regular neighbour (on a telescoping grid the face between a
// regular cell and a joint cell would otherwise be taken twice or not at all); polygonal cells
// the faces they own.
#include <cmath>
#include <string>
#include <utility>

#include "derivatives/face_gradient.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "utilities/array_views.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// Working bed and face exchanges, sized once for the grid and reused by every call. The change
// of each cell is summed in double precision and the working bed is the bed plus that sum, so
// that many small sweeps keep the volume of the bed to rounding of the final change.
struct AvalancheWork {
  Array1<float> z;
  Array1<double> dz;
  Array2<float> W;
  Array1<int> regular;  // 1 for the cells of the regular-cell list
  Array2<double> dzk;   // (cell, class) with size classes: each class's share of dz
};
AvalancheWork g_aval;

// The message routine starts every line with one blank: the texts here leave it out, so the
// lines read 12 blanks, the iteration in 8 columns, 3 blanks and the count in 9 columns.
std::string iteration_line(int n, int count) {
  return std::string(11, ' ') + fmt::I(n, 8) + "   " + fmt::I(count, 9);
}

// Excess slope of the face from c to nb at distance d, 0 when the face is not steep: negative
// when c is the higher cell, positive when nb is. The higher cell must lie above its hard bottom.
inline float excess(const Array1<float>& z, const Array1<float>& hardzb, int c, int nb, float d, float tanphi,
                    float T) {
  const float sl = (z(nb) - z(c)) / d;
  if (sl < -T && z(c) > hardzb(c)) return sl + tanphi;
  if (sl > T && z(nb) > hardzb(nb)) return sl - tanphi;
  return 0.0f;
}

// Slope excess exchanges of one iteration into W: regular cells by their x and y faces (with
// the neighbour's width), joint cells by their owned faces and their faces towards regular
// cells, polygonal cells by the faces each owns (both by the cell areas). Returns the number of
// faces steeper than the repose angle.
int slope_exchanges(const GEO_DEF& g, const Array1<float>& hz, float tanphi, float T, const der::PolygonFaces& polys) {
  const int n = g.ncells;
  const Array1<float>& z = g_aval.z;
  Array2<float>& W = g_aval.W;
  const Array1<int>& reg = g_aval.regular;
  const int nreg = static_cast<int>(g.idcellsimple.size());  // the regular cells
  int count = 0;
#pragma omp parallel reduction(+ : count)
  {
#pragma omp for schedule(static)
    for (int j = 1; j <= nreg; ++j) {
      const int c = g.idcellsimple(j);
      for (int k : {4, 3}) {
        if (k > g.ncface(c)) continue;
        const int nb = g.cell2cell(k, c);
        if (nb > n || !reg(nb)) continue;
        const float e = excess(z, hz, c, nb, g.dc(k, c), tanphi, T);
        if (e == 0.0f) continue;
        ++count;
        const int kb = g.nbrface(k, c);
        if (k == 4) {
          W(4, c) = 0.5f * e * g.dx(nb);
          W(kb, nb) = -0.5f * e * g.dx(c);
        } else {
          W(3, c) = 0.5f * e * g.dy(nb);
          W(kb, nb) = -0.5f * e * g.dy(c);
        }
      }
    }
    // The exchange of face k between c and nb by the cell areas.
    auto face = [&](int c, int k, int nb) {
      const float d = g.dc(k, c);
      const float e = excess(z, hz, c, nb, d, tanphi, T);
      if (e == 0.0f) return;
      ++count;
      const float t = d * e / (g.areap(c) + g.areap(nb));
      W(k, c) = g.areap(nb) * t;
      W(g.nbrface(k, c), nb) = -g.areap(c) * t;
    };
    // Joint cells: owned faces and faces towards regular cells.
#pragma omp for schedule(static)
    for (int j = 1; j <= g.ncelljoint; ++j) {
      const int c = g.idcelljoint(j);
      for (int k = 1; k <= g.ncface(c); ++k) {
        const int nb = g.cell2cell(k, c);
        if (nb > n) continue;
        bool own = reg(nb) == 1;
        for (int m = 1; m <= g.nuface(c) && !own; ++m) own = g.kuface(m, c) == k;
        if (own) face(c, k, nb);
      }
    }
    // Polygonal cells: the faces each owns.
    der::polygon_owned_faces(polys, [&](const der::PolygonFace& e) {
      if (e.j <= n) face(e.i, e.k, e.j);
    });
  }
  return count;
}

// Moves the exchanges of W, relaxed by R, into the bed changes (and those of each class, by the
// composition of the cell the material leaves), and clears W.
void relax_exchanges(const GEO_DEF& g, float R, bool classes, int ns, const Array2<float>& p1) {
  const int n = g.ncells;
  Array1<float>& z = g_aval.z;
  Array1<double>& dz = g_aval.dz;
  Array2<float>& W = g_aval.W;
  Array2<double>& dzk = g_aval.dzk;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const float w = W(k, i);
      sum += w;
      if (classes && w != 0.0f) {
        const int from = w < 0.0f ? i : g.cell2cell(k, i);
        for (int c = 1; c <= ns; ++c)
          dzk(i, c) += static_cast<double>(R) * w * static_cast<double>(p1(from, c));
      }
      W(k, i) = 0.0f;
    }
    dz(i) += static_cast<double>(R) * sum;
    z(i) = g.zb(i) + static_cast<float>(dz(i));
  }
}

// Adds the avalanche's bed changes to the bed (and its classes) and reports the largest.
void commit_changes(SED_DEF& s, GEO_DEF& g, bool classes) {
  const int n = g.ncells, ns = s.nsed;
  const Array1<double>& dz = g_aval.dz;
  Array2<double>& dzk = g_aval.dzk;
  int cmaxch = 0;
  float maxch = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const float ch = static_cast<float>(dz(i));
    s.dzb(i) += ch;
    g.zb(i) += ch;
    if (std::fabs(ch) > std::fabs(maxch)) {
      maxch = ch;
      cmaxch = i;
    }
    if (classes)
      for (int k = 1; k <= ns; ++k) sed::add_class_change(i, k, dzk(i, k));
  }
  if (classes) AVALANCHE_LAYERS(dzk);
  const int id = cmaxch > 0 ? CELL_ID(g_geo, cmaxch) : 0;  // 0: no cell changed
  DIAG_PRINT_MESSAGE("  dzbav(" + fmt::I(id, 6) + ") = " + fmt::F(maxch, 9, 5));
}

}  // namespace

void AVALANCHE() {
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  const int n = g.ncells, ns = s.nsed, nD = g.ncellsD;
  Array1<float>& z = g_aval.z;
  Array1<double>& dz = g_aval.dz;
  if (dz.size() != nD) dz.resize(nD, 0.0);
  Array2<float>& W = g_aval.W;
  if (z.size() != nD) z.resize(nD, 0.0f);
  if (W.extent(1) != g.nfacemax || W.extent(2) != nD) W.resize(g.nfacemax, nD, 0.0f);
  Array1<int>& reg = g_aval.regular;
  if (reg.size() != nD) reg.resize(nD, 0);
  reg.fill(0);
  for (long j = 1; j <= g.idcellsimple.size(); ++j) reg(g.idcellsimple(j)) = 1;
  const Array1<float>& hz = s.hardzb;
  const float tanphi = s.reposeangle, T = tanphi + 1.0e-4f, R = s.avalrelax;
  const int nmax = s.avalmaxiter;
  // The owned faces of the polygonal cells (the wet flags are not read).
  const GEO_DEF& cg = g;
  const der::PolygonFaces polys{cg.ncellpoly,       raw1(std::as_const(g_flow.iwet)), raw1(cg.nuface),
                                raw2(cg.kuface),    raw2(cg.cell2cell),               raw2(cg.nbrface),
                                raw2(std::as_const(g_interp.fintp))};

  // With size classes the material that slides has the mixing-layer composition of the cell it
  // leaves, so that no class gains what another loses.
  const bool classes = ns >= 2 && s.dzbk.allocated();
  const Array2<float>& p1 = s.pbk(1);
  Array2<double>& dzk = g_aval.dzk;
  if (classes && (dzk.extent(1) != nD || dzk.extent(2) != ns)) dzk.resize(nD, ns, 0.0);

#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    z(i) = g.zb(i);
    dz(i) = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) W(k, i) = 0.0f;
    if (classes)
      for (int c = 1; c <= ns; ++c) dzk(i, c) = 0.0;
  }
  if (nmax < 1) return;

  int last = 0;  // last iteration run
  bool early = false;
  for (int it = 1; it <= nmax; ++it) {
    last = it;
    const int count = slope_exchanges(g, hz, tanphi, T, polys);
    if (count == 0) {
      if (it == 1) return;
      early = true;
      break;
    }
    relax_exchanges(g, R, classes, ns, p1);
    if (it == 1)
      DIAG_PRINT_MESSAGE("Avalanching:  Iteration    Number", iteration_line(it, count));
    else if (it % 50 == 0)
      DIAG_PRINT_MESSAGE(iteration_line(it, count));
  }

  if (early && last % 50 != 0 && last < nmax) DIAG_PRINT_MESSAGE(iteration_line(last, 0));
  commit_changes(s, g, classes);
}

}  // namespace tqr
