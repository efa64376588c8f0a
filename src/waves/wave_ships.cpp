// Ship wakes: the ship file (ships, their dimensions and their track), and the wakes the first
// pass of a full-plane record adds to its height, period and direction fields and to the forcing.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

// Reads the ships and their track, and adds each ship's wake to the first-pass wave fields and to
// the forcing. wave_ship_file must run first: it stores the dimensions and leaves the file open at
// the track. Each wave_ship_wakes call then takes two track lines, from which ship_wake derives
// speed and heading, a wake height and period, and a fan of waves around the ship's cell. The fan
// arrays are shared scratch space, cleared for each ship, and their energy gradients are added to
// wmfx and wmfy.
[[noreturn]] void wrong_ship_file(const std::string& detail) {
  WAVEMODEL_DEF& w = g_wm;
  const std::string name = w.shipin.name();
  const long line = w.shipin.line_number();
  w.shipin.close();
  DIAG_PRINT_ERROR("Wrong Shiptrack file", "  File: " + name + ", line " + fmt::I0(line), "  " + detail);
}

// Track lines of the current step: time and positions of every ship.
struct TrackLine {
  float t = 0.0f;
  std::vector<float> x, y;
};

void read_track_line(TrackLine& tl) {
  WAVEMODEL_DEF& w = g_wm;
  std::string line;
  if (!w.shipin.read_line(line))
    DIAG_PRINT_ERROR("End of the ship track reached: " + w.shipin.name(),
                     "  Line " + fmt::I0(w.shipin.line_number() + 1) + ": a time and " + fmt::I0(w.nship) +
                         " positions expected");
  ListReader r{std::string_view(line)};
  tl.x.assign(static_cast<size_t>(w.nship), 0.0f);
  tl.y.assign(static_cast<size_t>(w.nship), 0.0f);
  // Once a number fails, ok stops further reading, so a short line ends in the error below instead
  // of leaving the remaining ships at position 0.
  bool ok = r.real(tl.t) && std::isfinite(tl.t);
  for (int k = 0; ok && k < w.nship; ++k)
    ok = r.real(tl.x[static_cast<size_t>(k)]) && r.real(tl.y[static_cast<size_t>(k)]) &&
         std::isfinite(tl.x[static_cast<size_t>(k)]) && std::isfinite(tl.y[static_cast<size_t>(k)]);
  if (!ok) wave_read_error(w.shipin, "A time and " + fmt::I0(w.nship) + " ship positions (x, y) expected");
}

// First column i (1..n) whose edge reaches v; 1 when none does.
int depth_index(const Array1<float>& edge, int n, float v) {
  for (int i = 1; i <= n; ++i)
    if (edge(i) >= v) return i;
  return 1;
}

// Cell holding v: edge(c) <= v < edge(c + 1); 0 when v lies outside.
int cell_index(const Array1<float>& edge, int n, float v) {
  // The lower edge belongs to the cell and the upper one does not, which takes n + 1 edges. With
  // edges 0, 10, 20 a value of 10 is in cell 2, and 20 is outside.
  for (int i = 2; i <= n + 1; ++i)
    if (edge(i - 1) <= v && v < edge(i)) return i - 1;
  return 0;
}

// Adds a wave of height h, period tp and direction th (radians) to first-pass cell (i, j).
void add_wave(int i, int j, float h, float tp, float th) {
  WAVEMODEL_DEF& w = g_wm;
  const float hc = w.wmhgtp1(i, j), a = w.wmdirp1(i, j);
  // Direction is a height-weighted vector mean and period a height-weighted mean, so both need the
  // old height, and wmhgtp1 is updated last. A cell of 1 m and 8 s given a wake of 0.5 m and 2 s
  // ends at 1.5 m and 6 s.
  w.wmdirp1(i, j) = std::atan2(hc * std::sin(a) + h * std::sin(th), hc * std::cos(a) + h * std::cos(th));
  // Where neither the cell nor the wake carries height the period stays as it is.
  if (hc + h != 0.0f) w.wmperp1(i, j) = (tp * h + w.wmperp1(i, j) * hc) / (hc + h);
  w.wmhgtp1(i, j) = hc + h;
}

constexpr int kFan = 200;  // cell offsets of the wake fan: -kFan .. kFan in both directions
constexpr int kSide = 2 * kFan + 1;

// Energy and direction of the fan cells, indexed by the offset from the ship cell.
std::vector<float> g_fan_e, g_fan_w;
inline size_t fan_at(int di, int dj) {
  // Offsets are shifted by kFan to start at 0: (-200, -200) is element 0 and (0, 0) is element
  // 80400.
  return static_cast<size_t>(di + kFan) * kSide + static_cast<size_t>(dj + kFan);
}

void ship_wake(int k, const TrackLine& a, const TrackLine& b) {
  WAVEMODEL_DEF& w = g_wm;
  const size_t s = static_cast<size_t>(k - 1);
  const float x1 = a.x[s], y1 = a.y[s], x2 = b.x[s], y2 = b.y[s];
  // An x below 0.001 at either step leaves the ship out without a warning.
  if (x1 < 0.001f || x2 < 0.001f) return;
  const int ncol = w.wmnic, nrow = w.wmnjc;
  const float g = 9.806f, pi = 3.1415927f;
  const float ex0 = x2 - w.wmx0, ey0 = y2 - w.wmy0;
  const float xl = ex0 * w.wmcosaz + ey0 * w.wmsinaz, yl = ey0 * w.wmcosaz - ex0 * w.wmsinaz;
  const int ia = depth_index(w.wmxedge, ncol, xl), ja = depth_index(w.wmyedge, nrow, yl);
  const float h = w.wmdtot(ia, ja);
  // The angle points from the new position to the old one, so theta looks astern in grid axes, and
  // theta + pi is the heading.
  const float theta = std::atan2(y1 - y2, x1 - x2) - w.wmazimuth * pi / 180.0f;
  const float dt = b.t - a.t;
  const float dist = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
  auto skip = [&](const std::string& why) {
    DIAG_PRINT_WARNING("Ship " + fmt::I0(k) + " adds no wake at track time " + fmt::list_real(b.t),
                       "  " + why);
  };
  // This has to be tested before the division. Track times that run backwards give a negative V
  // and are caught by the next check.
  if (dt == 0.0f) return skip("the two track times are equal");
  // Track times count in hours: 18000 m in one hour is 5 m/s.
  const float V = dist / dt / 3600.0f;
  if (!(V > 0.0f) || !std::isfinite(V)) return skip("the ship has not moved");
  if (!(h > 0.0f)) return skip("the water depth at its cell is 0 or less");
  const float L = w.shippar1(k), B = w.shippar2(k), T = w.shippar3(k), P = w.shippar4(k);
  // At V = 5 the factor is 1 + tanh(1) = 1.76, which gives a period of about 2.8 s.
  const float Tw = (1.0f + std::tanh(5.0f / V)) * pi * V / g;
  const float Cb = 0.2f + 0.5f * std::tanh(std::sqrt(B * T * g / L) / V);
  // Cb lies between 0.2 and 0.7, so the exponent is positive and F grows as the water gets
  // shallower. h stands in a denominator here and in Hw, hence the depth check above.
  const float F = V / std::sqrt(g * L) * std::exp(2.35f * (1.0f - Cb) * T / h);
  const float beta = 1.0f + 8.0f * std::pow(std::tanh(0.45f * (L / P - 2.0f)), 3.0f);
  const float Hw = (F - 0.1f) * (F - 0.1f) * (V * L * T / h / g / Tw / 5.0f) * beta *
                   std::pow(2.0f * L / B, 0.333f);

  const int is = cell_index(w.wmxedge, ncol, xl), js = cell_index(w.wmyedge, nrow, yl);
  // A ship outside the grid adds nothing, whereas depth_index falls back to 1 and so cannot be
  // used for this test.
  if (is == 0 || js == 0) return;
  add_wave(is, js, Hw, Tw, theta + pi);

  // Cells skipped below keep zero energy, so the gradients at the border of the fan see a drop to
  // nothing.
  g_fan_e.assign(static_cast<size_t>(kSide) * kSide, 0.0f);
  g_fan_w.assign(static_cast<size_t>(kSide) * kSide, 0.0f);
  const float xc = w.wmxedge(is) + w.wmdx(is) / 2.0f, yc = w.wmyedge(js) + w.wmdy(js) / 2.0f;
  const float D = 20.0f * (L + T);
  for (int di = -kFan; di <= kFan; ++di)
    for (int dj = -kFan; dj <= kFan; ++dj) {
      if (di == 0 && dj == 0) continue;
      const int ci = is + di, cj = js + dj;
      if (ci < 1 || ci > ncol || cj < 1 || cj > nrow || !(w.wmdtot(ci, cj) >= 0.1f)) continue;
      const float ex = w.wmxedge(ci) + w.wmdx(ci) / 2.0f - xc, ey = w.wmyedge(cj) + w.wmdy(cj) / 2.0f - yc;
      const float r = std::sqrt(ex * ex + ey * ey);
      if (r > 1000.0f) continue;
      float phi = std::atan2(ey, ex) - theta;
      // phi is measured from the line astern and brought back by one turn, because the limits
      // below compare its size.
      if (phi > pi) phi -= 2.0f * pi;
      if (phi < -pi) phi += 2.0f * pi;
      // Within 50 m the fan opens to just under 112.5 degrees on each side of the line astern;
      // farther out it ends at 45.
      if (r <= 50.0f && std::fabs(phi) >= (pi / 2.0f) / 0.8f) continue;
      if (r > 50.0f && std::fabs(phi) > pi / 4.0f) continue;
      // The sine is 0 straight astern and at 45 degrees, with its peak at 22.5. The tanh reaches 0
      // at r = 1000, so the height fades out at the cut-off instead of jumping. With L = 100 and T
      // = 5, D is 2100, and the last factor is 0.75 at r = 700.
      const float hc = std::tanh(10.0f - r / 100.0f) * std::fabs(std::sin(4.0f * phi)) * Hw * D / (D + r);
      const float thc = theta - 2.0f * phi + pi;
      // Only the wake's own height is kept, so the forcing below comes from the wake and not from
      // the waves already in the cell.
      g_fan_e[fan_at(di, dj)] = hc * hc;
      g_fan_w[fan_at(di, dj)] = thc;
      add_wave(ci, cj, hc, Tw, thc);
    }
  for (float& e : g_fan_e) e *= g / 32.0f;

  auto Exx = [&](int di, int dj) { const float c = std::cos(g_fan_w[fan_at(di, dj)]); return g_fan_e[fan_at(di, dj)] * c * c; };
  auto Eyy = [&](int di, int dj) { const float c = std::sin(g_fan_w[fan_at(di, dj)]); return g_fan_e[fan_at(di, dj)] * c * c; };
  auto Exy = [&](int di, int dj) { return g_fan_e[fan_at(di, dj)] * std::sin(2.0f * g_fan_w[fan_at(di, dj)]); };
  // One offset short of the fan on each side, because the differences read the neighbours at di
  // and dj plus and minus 1.
  for (int di = -(kFan - 1); di <= kFan - 1; ++di)
    for (int dj = -(kFan - 1); dj <= kFan - 1; ++dj) {
      const int ci = is + di, cj = js + dj;
      if (ci < 2 || ci > ncol - 1 || cj < 2 || cj > nrow - 1 || !(w.wmdtot(ci, cj) >= 0.1f)) continue;
      // Distance between the centres of the two neighbours: three cells 10 wide give 20.
      const float Dx = (w.wmdx(ci - 1) + w.wmdx(ci + 1)) / 2.0f + w.wmdx(ci);
      const float Dy = (w.wmdy(cj - 1) + w.wmdy(cj + 1)) / 2.0f + w.wmdy(cj);
      // Lower neighbour minus upper one, so the force points towards falling stress. It is added
      // to what wmfx already holds, and several ships add up.
      w.wmfx(ci, cj) += (Exx(di - 1, dj) - Exx(di + 1, dj)) / Dx + (Exy(di, dj - 1) - Exy(di, dj + 1)) / Dy;
      w.wmfy(ci, cj) += (Eyy(di, dj - 1) - Eyy(di, dj + 1)) / Dy + (Exy(di - 1, dj) - Exy(di + 1, dj)) / Dx;
    }
}

}  // namespace

void wave_ship_file() {
  WAVEMODEL_DEF& w = g_wm;
  w.ishipf = 0;
  w.nship = 0;
  if (!file_exists(w.files.shipw)) return;
  console_line(" ");
  console_line(" *** ShipFile Found ***");
  console_line(" ");
  w.ishipf = 1;
  if (!w.shipin.open(w.files.shipw)) DIAG_PRINT_ERROR("Could not open file: " + w.files.shipw);
  std::vector<float> par;
  {
    TextListReader r(w.shipin);
    long n = 0;
    if (!r.integer(n)) wrong_ship_file("The number of ships expected");
    if (n < 1) wrong_ship_file("The number of ships must be 1 or more, found " + fmt::I0(n));
    // The parameters are read before anything is sized by the count.
    TextListReader p(w.shipin);
    for (long k = 1; k <= n; ++k)
      for (int q = 1; q <= 4; ++q) {
        float v = 0.0f;
        if (!p.real(v)) wrong_ship_file("Ship " + fmt::I0(k) + ": four parameters expected");
        // The negated comparison also rejects a NaN. Length, beam and length divisor are later
        // used as denominators.
        if (!(v > 0.0f) || !std::isfinite(v))
          wrong_ship_file("Ship " + fmt::I0(k) + ": parameter " + fmt::I0(q) +
                          " (length, beam, draught, length divisor) must be greater than 0");
        par.push_back(v);
      }
    w.nship = static_cast<int>(n);
  }
  for (Array1<float>* a : {&w.shippar1, &w.shippar2, &w.shippar3, &w.shippar4}) a->resize(w.nship);
  for (int k = 1; k <= w.nship; ++k) {
    const size_t b = static_cast<size_t>(4 * (k - 1));
    // par holds four values per ship in file order, so ship 2 starts at element 4.
    w.shippar1(k) = par[b];
    w.shippar2(k) = par[b + 1];
    w.shippar3(k) = par[b + 2];
    w.shippar4(k) = par[b + 3];
  }
}

void wave_ship_wakes() {
  WAVEMODEL_DEF& w = g_wm;
  if (w.ishipf != 1 || w.nship < 1) return;
  static TrackLine a, b;
  read_track_line(a);
  read_track_line(b);
  w.shipin.backspace();
  std::string line = fmt::list_real(b.t);
  for (int k = 0; k < w.nship; ++k)
    line += fmt::list_real(b.x[static_cast<size_t>(k)]) + fmt::list_real(b.y[static_cast<size_t>(k)]);
  console_line(line);
  for (int k = 1; k <= w.nship; ++k) ship_wake(k, a, b);
}

}  // namespace tqr
