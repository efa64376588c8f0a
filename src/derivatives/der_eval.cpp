// Gradient evaluation: a cell field pushed through a gradient operator, with the lagged
// cell-reconstruction terms of method 2 and the slope limiter.
//
// Each call opens one parallel region whose loops split the cells statically; every iteration
// writes only its own cell, and no sums are shared between threads, so the results do not
// depend on the thread count.
#include <array>

#include "derivatives/der_private.h"
#include "derivatives/derivatives.h"
#include "geospatial/geo.h"
#include "utilities/array_views.h"

namespace tqr {

namespace {

// One field of an evaluation: values, derivative arrays (in and out), and where their entry
// values are saved.
struct Field {
  const Array1<float>* phi;
  Array1<float>* gx;
  Array1<float>* gy;
  Array1<float>* savex;
  Array1<float>* savey;
};

void ensure_saved(Array1<float>& a) {
  if (a.size() < g_geo.ncellsD) a.resize(g_geo.ncellsD, 0.0f);  // operators built outside DER_INIT
}

// Reconstruction operators on grids of polygonal cells 1..npoly (no joint cells): the entry
// values of every active cell are saved, then each cell's plain sums take the reconstruction
// terms of its members from the saved values, x then y for each member, as the plain pass and
// the reconstruction pass would add them one after the other.
template <size_t N>
void polygon_pass(const GRADCOEF_TYPE& op, const std::array<Field, N>& fs, int ncells, int npoly) {
  const float* phi[N];
  float *gx[N], *gy[N], *sx[N], *sy[N];
  for (size_t q = 0; q < N; ++q) {
    phi[q] = raw1(*fs[q].phi);
    gx[q] = raw1(*fs[q].gx);
    gy[q] = raw1(*fs[q].gy);
    sx[q] = raw1(*fs[q].savex);
    sy[q] = raw1(*fs[q].savey);
  }
  const int* ncx = raw1(op.ncx);
  const int* ncy = raw1(op.ncy);
  const int* ncrx = raw1(op.ncrx);
  const int* ncry = raw1(op.ncry);
  const Raw2<const int> icx = raw2(op.icx), icy = raw2(op.icy), icrx = raw2(op.icrx), icry = raw2(op.icry);
  const Raw2<const float> wcx = raw2(op.wcx), wcy = raw2(op.wcy);
  const Raw2<const float> wcrxx = raw2(op.wcrxx), wcrxy = raw2(op.wcrxy), wcryx = raw2(op.wcryx),
                          wcryy = raw2(op.wcryy);
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i)
      for (size_t q = 0; q < N; ++q) {
        sx[q][i] = gx[q][i];
        sy[q][i] = gy[q][i];
      }
#pragma omp for schedule(static)
    for (int i = 1; i <= ncells; ++i) {
      float ax[N], ay[N];
      for (size_t q = 0; q < N; ++q) ax[q] = ay[q] = 0.0f;
      for (int m = 1, n = ncx[i]; m <= n; ++m) {
        const float w = wcx(m, i);
        const int c = icx(m, i);
        for (size_t q = 0; q < N; ++q) ax[q] += w * phi[q][c];
      }
      for (int m = 1, n = ncy[i]; m <= n; ++m) {
        const float w = wcy(m, i);
        const int c = icy(m, i);
        for (size_t q = 0; q < N; ++q) ay[q] += w * phi[q][c];
      }
      if (i <= npoly) {
        // Each field's sums take their terms in member order, as field by field.
        for (int m = 1, n = ncrx[i]; m <= n; ++m) {
          const int c = icrx(m, i);
          const float wxx = wcrxx(m, i), wxy = wcrxy(m, i);
          for (size_t q = 0; q < N; ++q) {
            ax[q] += wxx * sx[q][c];
            ax[q] += wxy * sy[q][c];
          }
        }
        for (int m = 1, n = ncry[i]; m <= n; ++m) {
          const int c = icry(m, i);
          const float wyx = wcryx(m, i), wyy = wcryy(m, i);
          for (size_t q = 0; q < N; ++q) {
            ay[q] += wyx * sx[q][c];
            ay[q] += wyy * sy[q][c];
          }
        }
      }
      for (size_t q = 0; q < N; ++q) {
        gx[q][i] = ax[q];
        gy[q][i] = ay[q];
      }
    }
  }
}

// Entry copies (reconstruction operators), plain pass at the active cells (or at the joint cells
// only), then the reconstruction terms of the joint and polygonal cells from the saved entry
// values. The entry
// values of every active cell are saved: a reconstruction member may be a regular cell.
template <size_t N>
void evaluate(const GRADCOEF_TYPE& op, const std::array<Field, N>& fs, bool joint_only) {
  const GEO_DEF& g = g_geo;
  const bool recon = op.igradmeth == 2;
  if (recon)
    for (const Field& f : fs) {
      ensure_saved(*f.savex);
      ensure_saved(*f.savey);
    }
  const int ncells = g.ncells, njoint = g.ncelljoint, npoly = g.ncellpoly;
  const int nplain = joint_only ? njoint : ncells;
  std::array<const Array1<float>*, N> phis;
  for (size_t q = 0; q < N; ++q) phis[q] = fs[q].phi;

  // Polygonal cells without joint cells (meshes): the plain sums and the reconstruction terms
  // of a cell in one pass, summed in registers in the order of the separate passes.
  if (recon && njoint == 0 && npoly > 0 && !joint_only) {
    polygon_pass<N>(op, fs, ncells, npoly);
    return;
  }

#pragma omp parallel
  {
    if (recon) {
#pragma omp for schedule(static)
      for (int i = 1; i <= ncells; ++i)
        for (const Field& f : fs) {
          (*f.savex)(i) = (*f.gx)(i);
          (*f.savey)(i) = (*f.gy)(i);
        }
    }
#pragma omp for schedule(static)
    for (int n = 1; n <= nplain; ++n) {
      const int i = joint_only ? g.idcelljoint(n) : n;
      std::array<float, N> sx, sy;
      der::plain_gradients<N>(op, i, phis, sx, sy);
      for (size_t q = 0; q < N; ++q) {
        (*fs[q].gx)(i) = sx[q];
        (*fs[q].gy)(i) = sy[q];
      }
    }
    if (recon) {
#pragma omp for schedule(static)
      for (int n = 1; n <= njoint; ++n) {
        const int j = g.idcelljoint(n);
        for (const Field& f : fs) {
          (*f.gx)(j) += der::stencil_sum(op.ncrx(j), op.icrx, op.wcrxy, j, *f.savey);
          (*f.gy)(j) += der::stencil_sum(op.ncry(j), op.icry, op.wcryx, j, *f.savex);
        }
      }
      // Polygonal cells: both saved derivatives of every member, x then y for each member.
#pragma omp for schedule(static)
      for (int i = 1; i <= npoly; ++i)
        for (const Field& f : fs) {
          float& gx = (*f.gx)(i);
          float& gy = (*f.gy)(i);
          for (int m = 1; m <= op.ncrx(i); ++m) {
            const int c = op.icrx(m, i);
            gx += op.wcrxx(m, i) * (*f.savex)(c);
            gx += op.wcrxy(m, i) * (*f.savey)(c);
          }
          for (int m = 1; m <= op.ncry(i); ++m) {
            const int c = op.icry(m, i);
            gy += op.wcryx(m, i) * (*f.savex)(c);
            gy += op.wcryy(m, i) * (*f.savey)(c);
          }
        }
    }
  }
}

}  // namespace

void DER_GRAD_EVAL(const GRADCOEF_TYPE& op, int limiter, const Array1<float>& phi,
                   Array1<float>& dphix, Array1<float>& dphiy) {
  DER_DEF& d = g_der;
  evaluate<1>(op, {Field{&phi, &dphix, &dphiy, &d.gsave1, &d.gsave2}}, false);
  if (limiter > 0) SLOPELIM(phi, limiter, dphix, dphiy);
}

void DER_GRADVEC_EVAL(const GRADCOEF_TYPE& op, int limiter, const Array1<float>& u,
                      const Array1<float>& v, Array1<float>& dux, Array1<float>& duy,
                      Array1<float>& dvx, Array1<float>& dvy) {
  DER_DEF& d = g_der;
  evaluate<2>(op,
              {Field{&u, &dux, &duy, &d.gsave1, &d.gsave2}, Field{&v, &dvx, &dvy, &d.gsave3, &d.gsave4}},
              false);
  if (limiter > 0) SLOPELIMVEC(u, v, limiter, dux, duy, dvx, dvy);
}

void DER_GRADVEC_SCAL_EVAL(const GRADCOEF_TYPE& op, int limiter, const Array1<float>& u,
                           const Array1<float>& v, const Array1<float>& w, Array1<float>& dux,
                           Array1<float>& duy, Array1<float>& dvx, Array1<float>& dvy, Array1<float>& dwx,
                           Array1<float>& dwy) {
  DER_DEF& d = g_der;
  evaluate<3>(op,
              {Field{&u, &dux, &duy, &d.gsave1, &d.gsave2}, Field{&v, &dvx, &dvy, &d.gsave3, &d.gsave4},
               Field{&w, &dwx, &dwy, &d.gsave5, &d.gsave6}},
              false);
  if (limiter > 0) {
    SLOPELIMVEC(u, v, limiter, dux, duy, dvx, dvy);
    SLOPELIM(w, limiter, dwx, dwy);
  }
}

void DER_GRAD_EVAL_RECON(const GRADCOEF_TYPE& op, int limiter, const Array1<float>& phi,
                         Array1<float>& dphix, Array1<float>& dphiy) {
  if (polygon_grid(g_geo)) {
    DER_GRAD_EVAL(op, limiter, phi, dphix, dphiy);
    return;
  }
  DER_DEF& d = g_der;
  evaluate<1>(op, {Field{&phi, &dphix, &dphiy, &d.gsave1, &d.gsave2}}, true);
}

void DER_GRADVEC_EVAL_RECON(const GRADCOEF_TYPE& op, int limiter, const Array1<float>& u,
                            const Array1<float>& v, Array1<float>& dux, Array1<float>& duy,
                            Array1<float>& dvx, Array1<float>& dvy) {
  // Recomputing the joint cells after a full plain pass gives the full evaluation.
  DER_GRADVEC_EVAL(op, limiter, u, v, dux, duy, dvx, dvy);
}

}  // namespace tqr
