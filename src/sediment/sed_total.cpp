// Per-cell totals of the classes after the bed update, the step's extremes, and the one-cell
// dump that accompanies a large bed change.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "sediment/sediment.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"

namespace tqr {

// Adds up the classes of each cell and builds the net transport vector from the advective part,
// less the diffusive and slope parts, plus the wave part. A cell reads and writes only its own
// entries, which lets the loop run in parallel.
void SED_TOTAL() {
  SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const WAVE_DEF& w = g_wave;
  const int n = g.ncells, ns = s.nsed;
  const bool waves = s.wavesedtrans && s.Qws.allocated();
  // Without qbk there is no bed load to move downslope, and qb stays 0 in the fluxes.
  const bool slope = s.qbk.allocated();
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    float ct = 0.0f, cs = 0.0f, cr = 0.0f, gx = 0.0f, gy = 0.0f, qb = 0.0f;
    for (int k = 1; k <= ns; ++k) {
      ct += s.Ctk(i, k);
      cs += s.Ctkstar(i, k);
      // Weights each class by its concentration: 0.3 with rsk 0.5 and 0.1 with rsk 0.9 give cr =
      // 0.24 and ct = 0.4, hence rs = 0.6.
      cr += s.Ctk(i, k) * s.rsk(i, k);
      gx += s.rsk(i, k) * s.dCtkx(i, k);
      gy += s.rsk(i, k) * s.dCtky(i, k);
      if (slope) qb += s.qbk(i, k);
    }
    s.Ct(i) = ct;
    s.Ctstar(i) = cs;
    // The floor keeps a cell without sediment from dividing 0 by 0; its rs becomes 0.
    s.rs(i) = cr / std::max(ct, 1.0e-15f);
    const float dif = f.h(i) * f.vis(i) / s.schmidt;
    // The slope part is subtracted, so a bed rising along x lowers qx and a falling one raises it.
    float qx = f.u(i) * f.h(i) * ct - dif * gx - s.slopecoef * qb * g.dzbx(i);
    float qy = f.v(i) * f.h(i) * ct - dif * gy - s.slopecoef * qb * g.dzby(i);
    if (waves) {
      float qw = 0.0f;
      for (int k = 1; k <= ns; ++k) qw += s.Qws(i, k);
      qx += qw * w.wunitx(i);
      qy += qw * w.wunity(i);
    }
    // A dry cell (iwet 0) gets zero transport, but its Ct, Ctstar and rs are still set above.
    const float wet = static_cast<float>(f.iwet(i));
    s.qtx(i) = qx * wet;
    s.qty(i) = qy * wet;
  }
}

// Gives the output totals their values before the first step. It returns without a change when
// transport is off or the arrays are not yet sized for the grid and the classes.
void SED_START_TOTALS() {
  SED_DEF& s = g_sed;
  if (!s.sedtrans || s.Ct.size() < g_geo.ncells || s.Ctk.extent(2) < s.nsed) return;
  const int n = g_geo.ncells, ns = s.nsed;
  if (s.sedmodel != 3 && s.pbk.size() >= 1 && s.Ctkstar.extent(2) >= ns && s.CtstarP.extent(2) >= ns) {
    // The capacity of the start state over the mixing layer (the step caps it further by what it
    // may erode).
    HIDEXP_EVAL();
    SED_CAPACITY();
    const Array2<float>& p1 = s.pbk(1);
#pragma omp parallel for schedule(static)
    // Potential capacity times the class's share of layer 1: 2.0 with a share of 0.25 gives 0.5.
    // SED_TOTAL sums Ctkstar into Ctstar, so this has to be done before it is called.
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= ns; ++k) s.Ctkstar(i, k) = s.CtstarP(i, k) * p1(i, k);
  }
  SED_TOTAL();
}

// Finds the largest concentration, bed change and class-fraction change among the wet cells and
// leaves them as one line in g_diag.msg.
void SED_STEP_STAT() {
  const SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, ns = s.nsed;
  // Scanned in cell order: on equal magnitude the lowest cell is kept.
  float ctmax = 0.0f, dzmax = 0.0f, dpmax = 0.0f;
  // Starting at cell 1 keeps the ids valid when no cell is wet or nothing changed; the line then
  // shows zeros.
  int ict = 1, idz = 1, idp = 1;
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) != 1) continue;
    if (s.Ct(i) > std::fabs(ctmax)) ctmax = s.Ct(i), ict = i;
    // Compared by magnitude but kept with its sign: -0.03 replaces 0.02 and is printed as -0.03.
    if (std::fabs(s.dzb(i)) > std::fabs(dzmax)) dzmax = s.dzb(i), idz = i;
    if (ns >= 2) {
      for (int k = 1; k <= ns; ++k) {
        const float d = s.pbk(1)(i, k) - s.pbk1(i, k);
        if (std::fabs(d) > std::fabs(dpmax)) dpmax = d, idp = i;
      }
    }
  }
  // With a single class the message is left as it was.
  if (ns < 2) return;
  g_diag.msg = "   Ct(" + fmt::I(CELL_ID(g_geo, ict), 6) + ")=" + fmt::F(ctmax, 9, 5) + ", dzb(" + fmt::I(CELL_ID(g_geo, idz), 6) +
               ")=" + fmt::F(dzmax, 9, 5) + ", dpbk(" + fmt::I(CELL_ID(g_geo, idp), 6) + ")=" + fmt::F(dpmax, 9, 5);
}

// Collects the lines first, so that the screen and the diagnostic file get the same text. Neither
// i nor ks is checked: both must lie within the sediment arrays.
void PRINT_SEDVAR(int i, int ks) {
  const SED_DEF& s = g_sed;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const WAVE_DEF& w = g_wave;
  auto r = [](float v) { return fmt::list_real(v); };
  std::vector<std::string> lines;
  lines.emplace_back();
  const int id = CELL_ID(g_geo, i);
  lines.push_back(" id =" + fmt::list_int(id) + " ks =" + fmt::list_int(ks));
  if (cells_in_columns_and_rows(g) && g.jrow.size() >= i)
    lines.push_back("  Column =" + fmt::list_int(g.jrow(i)) + "  Row =" + fmt::list_int(g.icol(i)));
  // Arrays too short to hold cell i show as 0 instead of being read out of range.
  const float su = f.su.size() >= i ? f.su(i) : 0.0f, sp = f.sp.size() >= i ? f.sp(i) : 0.0f;
  const std::pair<const char*, float> vals[] = {
      {"Ctk1(i,ks) =", s.Ctk1(i, ks)},    {"Ctk(i,ks) =", s.Ctk(i, ks)},
      {"Ctkstar(i,ks) =", s.Ctkstar(i, ks)}, {"CtstarP(i,ks) =", s.CtstarP(i, ks)},
      {"pbk(i,ks,1) =", s.pbk(1)(i, ks)}, {"Sb(i,ks) =", s.Sb(i, ks)},
      {"alphat(i) =", s.alphat(i)},       {"su(i) =", su},
      {"sp(i) =", sp},                    {"h(i) =", f.h(i)},
      {"eta(i) =", f.eta(i)},             {"zb(i) =", g.zb(i)},
      {"dzb(i) =", s.dzb(i)},             {"uv(i) =", f.uv(i)},
      {"u(i) =", f.u(i)},                 {"v(i) =", f.v(i)}};
  for (const auto& [label, v] : vals) lines.push_back(std::string(" ") + label + r(v));
  if (g_run.couplingmode >= 3) {
    auto wv = [i](const Array1<float>& a) { return a.size() >= i ? a(i) : 0.0f; };
    const std::pair<const char*, float> wav[] = {
        {"Whgt(i) =", wv(w.Whgt)}, {"Worb(i) =", wv(w.Worb)}, {"Worbrep(i) =", wv(w.Worbrep)},
        {"Wang(i) =", wv(w.waveangle)}, {"Wper(i) =", wv(w.Wper)}, {"Wlen(i) =", wv(w.Wlen)}};
    for (const auto& [label, v] : wav) lines.push_back(std::string(" ") + label + r(v));
  }
  DiagFile& d = diag_file();
  // The file is left as it was found: opened and closed here only if it was closed before. If it
  // cannot be opened, the dump is on the screen alone.
  const bool was_open = d.is_open();
  for (const auto& l : lines) std::cout << l << '\n';
  std::cout.flush();
  if (!was_open && !d.open_append()) return;
  for (const auto& l : lines) d.write_line(l);
  if (!was_open) d.close();
}

}  // namespace tqr
