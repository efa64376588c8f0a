// Nest-cell output: per record and nest cell a header line and the cell's spectrum, re-binned onto
// the boundary-file frequencies and all direction bins and scaled to the cell's height, so that the
// file can be the boundary spectrum of a nested grid.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "utilities/fortfmt.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

std::vector<float> g_nestwork;  // re-binned spectrum of one cell, kept between records

}  // namespace

void wave_nest_block(WaveOutFile& out, int n) {
  const WAVEMODEL_DEF& w = g_wm;
  const int I = w.nesti(n), J = w.nestj(n);
  // Centre of the cell in the grid, then in world coordinates.
  float x = 0.0f, y = 0.0f;
  for (int k = 1; k < I; ++k) x += w.wmdx(k);
  for (int k = 1; k < J; ++k) y += w.wmdy(k);
  x += w.wmdx(I) / 2.0f;
  y += w.wmdy(J) / 2.0f;
  const float X = x * w.wmcosaz - y * w.wmsinaz + w.wmx0;
  const float Y = y * w.wmcosaz + x * w.wmsinaz + w.wmy0;
  int i = 0, j = 0;
  wave_oriented_cell(I, J, i, j);
  const bool inside = i >= 1 && j >= 1 && i <= w.wmnic && j <= w.wmnjc;
  const float H = inside ? w.wmhs(i, j) : 0.0f;
  const float T = inside ? w.wmper(i, j) : 0.0f;
  const float wdir = w.iprpw == 1 ? w.wmwdir : w.wmwdir / w.wmrad;
  wave_write_line(out, wave_cell_date() + fmt::F(w.wmwspd, 8, 2) + fmt::F(wdir, 8, 2) +
                           fmt::F(T > 0.0f ? 1.0f / T : 0.0f, 8, 4) + fmt::F(w.wmwlev, 8, 2) +
                           fmt::F(X, 15, 2) + fmt::F(Y, 15, 2) + fmt::F(H, 8, 3));
  const int nd = w.wmnd;
  wave_rebin_spectrum(std::abs(w.kout) + n, nd, g_nestwork);
  const WaveGapFill g = wave_gap_fill(g_nestwork, nd);
  const float hspec = 4.0f * std::sqrt(g.m0 * 3.1415927f / static_cast<float>(nd + 1));
  const float scale = hspec > 0.001f ? (H / hspec) * (H / hspec) : 1.0f;
  wave_spectrum_rows(out, g_nestwork.data(), w.wmnf, nd, scale);
}

void wave_nest_output() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.inest <= 0 || w.wmspecout.extent(1) < std::abs(w.kout) + w.inest) return;
  for (int n = 1; n <= w.inest; ++n) {
    if (w.ipass == 2) {
      if (w.wavspc.is_open()) wave_nest_block(w.wavspc, n);
      continue;
    }
    if (w.nest.is_open()) wave_nest_block(w.nest, n);
    if (w.nstdat.is_open()) wave_nest_block(w.nstdat, n);
  }
  for (WaveOutFile* f : {&w.nest, &w.nstdat, &w.wavspc})
    if (f->is_open()) wave_flush(*f);
}

}  // namespace tqr
