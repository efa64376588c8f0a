// "wave.pts": the record's height, period and direction interpolated onto the cell centres of the
// regular output grid that "simgrid.dat" describes, with their world coordinates.
#include <algorithm>
#include <cmath>
#include <vector>

#include "io/ascii_textfile.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Writes one block of interpolated wave values per call, for the points of an optional output
// grid. The grid description is read anew on each call. Each point goes from output axes to world
// coordinates and then to the wave grid's axes, where centres built from the cell widths locate
// the four cells to blend. The centre lists and the open output file outlive the call, so later
// blocks are appended to the same file.
struct SimGrid {
  float x0 = 0.0f, y0 = 0.0f, azim = 0.0f, ds = 0.0f;
  int nx = 0, ny = 0;
};

// Reads "simgrid.dat"; false when it is missing or either record cannot be read (an optional
// file: nothing is reported).
bool read_simgrid(SimGrid& g) {
  const std::string name = "simgrid.dat";
  if (!file_exists(name)) return false;
  TextInFile f;
  if (!f.open(name)) return false;
  bool ok = false;
  {
    TextListReader r(f);
    ok = r.real(g.x0) && r.real(g.y0) && r.real(g.azim);
  }
  if (ok) {
    TextListReader r(f);
    ok = r.integer(g.nx) && r.integer(g.ny) && r.real(g.ds);
  }
  f.close();
  return ok && std::isfinite(g.x0) && std::isfinite(g.y0) && std::isfinite(g.azim) && std::isfinite(g.ds);
}

// Centres of the columns (or rows) from their widths.
void centres(const Array1<float>& width, int n, std::vector<float>& c) {
  // Index 0 is a spare, so the list counts from 1 like the widths; widths 10, 20, 30 give centres
  // 5, 20, 45.
  c.assign(static_cast<size_t>(n) + 1, 0.0f);
  if (n < 1) return;
  c[1] = width(1) / 2.0f;
  for (int i = 2; i <= n; ++i) c[static_cast<size_t>(i)] = c[static_cast<size_t>(i - 1)] + (width(i - 1) + width(i)) / 2.0f;
}

std::vector<float> g_xc, g_yc;

}  // namespace

void wave_points_output() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.imod != 0 || w.ipass == 1) return;
  SimGrid g;
  if (!read_simgrid(g)) return;
  const int n = std::min<int>(w.wmnic, static_cast<int>(w.wmdxw.size()));
  const int m = std::min<int>(w.wmnjc, static_cast<int>(w.wmdyw.size()));
  centres(w.wmdxw, n, g_xc);
  centres(w.wmdyw, m, g_yc);
  // Only the first block empties an old file; the name check comes before the open because trunc
  // destroys the contents.
  if (!w.wavepts.is_open()) {
    const std::string name = "wave.pts";
    wave_check_not_input(name);
    open_or_stop(w.wavepts.out, name, std::ios::out | std::ios::trunc);
    w.wavepts.name = name;
  }
  wave_write_line(w.wavepts, wave_date_index(w.wmidate1, w.wmidate2));
  if (n < 1 || m < 1) return;
  const float D = 3.1415927f / 180.0f;
  const float cA = std::cos(g.azim * D), sA = std::sin(g.azim * D);
  const float cW = std::cos(w.wmazimuth * D), sW = std::sin(w.wmazimuth * D);
  // Turns directions from the wave grid's axes to the output grid's: with azim 30 and wmazimuth
  // 10, a stored 50 becomes 30.
  const float R = g.azim - w.wmazimuth;
  const auto& xc = g_xc;
  const auto& yc = g_yc;
  for (int p = 1; p <= g.nx; ++p)
    for (int q = 1; q <= g.ny; ++q) {
      const float xs = (static_cast<float>(p) - 0.5f) * g.ds, ys = (static_cast<float>(q) - 0.5f) * g.ds;
      const float X = xs * cA - ys * sA + g.x0, Y = ys * cA + xs * sA + g.y0;
      const float xl = (X - w.wmx0) * cW + (Y - w.wmy0) * sW;
      const float yl = (Y - w.wmy0) * cW - (X - w.wmx0) * sW;
      // Surrounding centres: rows first, then columns; outside the centres (or on a grid of one
      // row or column) every corner is the last cell.
      int i1 = n, i2 = n, j1 = m, j2 = m;
      bool found = false;
      for (int j = 1; j <= m - 1 && !found; ++j) {
        const size_t a = static_cast<size_t>(j);
        // A positive product puts both centres on the same side of the point; a point exactly on a
        // centre gives 0 and is taken by the first interval.
        if ((yl - yc[a]) * (yl - yc[a + 1]) > 0.0f) continue;
        for (int i = 1; i <= n - 1; ++i) {
          const size_t b = static_cast<size_t>(i);
          if ((xl - xc[b]) * (xl - xc[b + 1]) <= 0.0f) {
            i1 = i;
            i2 = i + 1;
            j1 = j;
            j2 = j + 1;
            found = true;
            break;
          }
        }
      }
      const float x1 = xc[static_cast<size_t>(i1)], x2 = xc[static_cast<size_t>(i2)];
      const float y1 = yc[static_cast<size_t>(j1)], y2 = yc[static_cast<size_t>(j2)];
      const int ci[4] = {i1, i2, i1, i2}, cj[4] = {j1, j1, j2, j2};
      // Each corner is weighted by the rectangle opposite it: between centres 0 and 10 on both
      // axes, the point (2, 5) gives 40, 10, 40, 10.
      float wt[4] = {std::fabs((xl - x2) * (yl - y2)), std::fabs((xl - x1) * (yl - y2)),
                     std::fabs((xl - x2) * (yl - y1)), std::fabs((xl - x1) * (yl - y1))};
      if (!found) wt[0] = wt[1] = wt[2] = wt[3] = 1.0f;
      float W = 0.0f, sh = 0.0f, st = 0.0f, ss = 0.0f, sc = 0.0f;
      for (int k = 0; k < 4; ++k) {
        const float h = w.wmhgt(ci[k], cj[k]), t = w.wmper(ci[k], cj[k]);
        if (h < 0.001f && t < 1.01f) wt[k] = 0.0f;  // a cell without waves
        const float d = (w.wmdir(ci[k], cj[k]) - R) * D;
        W += wt[k];
        sh += wt[k] * h;
        st += wt[k] * t;
        // Directions are averaged as vectors weighted by height, so equal waves at 170 and -170
        // give 180 in magnitude, not 0.
        ss += wt[k] * h * std::sin(d);
        sc += wt[k] * h * std::cos(d);
      }
      float H = 0.0f, T = 1.0f, dir = 0.0f;
      // Cells without waves have weight 0 and do not dilute the mean; when no weight remains, the
      // defaults 0, 1, 0 are written.
      if (W > 0.01f) {
        H = sh / W;
        T = st / W;
        dir = std::atan2(ss, sc) / D;
      }
      wave_write_line(w.wavepts, fmt::F(X, 12, 3) + fmt::F(Y, 12, 3) + fmt::F(H, 7, 2) + fmt::F(T, 7, 1) +
                                     fmt::F(dir, 7, 1));
    }
  wave_flush(w.wavepts);
}

}  // namespace tqr
