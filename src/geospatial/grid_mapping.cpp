/*
 * Copies cell values between active-cell and full-grid arrays by walking the full grid in parallel
 * and looking up each position in full2cell. Both outward mappings get their wet flags before the
 * loop starts, so missing flags stop the run outside the parallel region. The loops need one
 * full2cell entry per full-grid cell, which a mesh lacks: there ncellsfull counts nodes and
 * full2cell elements.
 */
#include "geospatial/grid_mapping.h"

#include "geospatial/geo.h"
#include "utilities/diag_lib.h"

namespace tqr {

namespace {

// Whether active cell c takes part in an output of the given mode.
inline bool copies(int mode, const int* iwet, int c) { return mode == 1 || iwet[c - 1] == 1; }

// The wet flags a write of wet cells only reads (none needed for mode 1).
const int* wet_flags(int mode, const Array1<int>* wet) {
  if (mode == 1) return nullptr;
  if (!wet || wet->size() < g_geo.ncells) DIAG_PRINT_ERROR("No wet flags for a write of the wet cells only");
  return wet->data();
}

}  // namespace

void MAP_SCAL_ACTIVE2FULL(const Array1<float>& active, Array1<float>& full, int mode, const Array1<int>* wet) {
  const long nfull = g_geo.ncellsfull;
  if (full.size() != nfull) full.resize(nfull);
  const int* f2c = g_geo.full2cell.data();
  const int* iwet = wet_flags(mode, wet);
  const float* a = active.data();
  float* out = full.data();
#pragma omp parallel for schedule(static)
  for (long i = 0; i < nfull; ++i) {
    const int c = f2c[i];
    // The tests run left to right: c > 0 guards the c - 1 indexing, and mode 1 is settled before
    // iwet, then null, would be read.
    out[i] = (c > 0 && copies(mode, iwet, c)) ? a[c - 1] : kFullGridNull;
  }
}

void MAP_VEC_ACTIVE2FULL(const Array1<float>& x, const Array1<float>& y, Array1<float>& full, int mode,
                         const Array1<int>* wet) {
  const long nfull = g_geo.ncellsfull;
  if (full.size() != 2 * nfull) full.resize(2 * nfull);
  const int* f2c = g_geo.full2cell.data();
  const int* iwet = wet_flags(mode, wet);
  const float* ax = x.data();
  const float* ay = y.data();
  float* out = full.data();
#pragma omp parallel for schedule(static)
  for (long i = 0; i < nfull; ++i) {
    const int c = f2c[i];
    const bool on = c > 0 && copies(mode, iwet, c);
    // With full2cell 0, 2, 1, x = 5, 6 and y = 7, 8 in mode 1, full becomes -999, -999, 6, 8, 5,
    // 7.
    out[2 * i] = on ? ax[c - 1] : kFullGridNull;
    out[2 * i + 1] = on ? ay[c - 1] : kFullGridNull;
  }
}

void MAP_SCAL_FULL2ACTIVE(const Array1<float>& full, Array1<float>& active) {
  const long nfull = g_geo.ncellsfull;
  const int* f2c = g_geo.full2cell.data();
  const float* in = full.data();
  // Not resized here, so the caller must supply an array that already reaches the highest mapped
  // cell.
  float* a = active.data();
#pragma omp parallel for schedule(static)
  for (long i = 0; i < nfull; ++i) {
    const int c = f2c[i];
    // Threads write without locking, which relies on no two full cells mapping to the same active
    // cell.
    if (c > 0) a[c - 1] = in[i];
  }
}

void MAP_VEC_FULL2ACTIVE(const Array1<float>& full, Array1<float>& x, Array1<float>& y) {
  const long nfull = g_geo.ncellsfull;
  const int* f2c = g_geo.full2cell.data();
  const float* in = full.data();
  float* ax = x.data();
  float* ay = y.data();
#pragma omp parallel for schedule(static)
  for (long i = 0; i < nfull; ++i) {
    const int c = f2c[i];
    if (c > 0) {
      ax[c - 1] = in[2 * i];
      ay[c - 1] = in[2 * i + 1];
    }
  }
}

}  // namespace tqr
