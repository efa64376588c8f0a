// Structures of the explicit solver: rubble mounds (porous cells with linear and quadratic
// resistance, face lists for the Cartesian momentum step) and culverts (circular pipes moving
// water between two cells after each step).
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "structures/structures.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Active number of a full-grid cell given on a structure card; a cell outside the grid or
// inactive stops the run.
int active_cell(int full, const std::string& card) {
  const int c = CELL_OF_ID(g_geo, full);
  if (c == 0)
    DIAG_PRINT_ERROR("Cell " + std::to_string(full) + " on card " + card + " is not an active cell",
                     "  Give the full-grid number of a wet or dry active cell");
  return c;
}

// Free-format integers, as the run-time library writes a list.
void write_int_list(const Array1<int>& v, int n) {
  std::string line;
  for (int k = 1; k <= n; ++k) line += fmt::list_int(v(k));
  console_line(line);
}

void setup_mounds() {
  EXP_DEF& e = g_exp;
  GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int nD = g.ncellsD;
  const int nrm = e.nrmx;
  e.nrm = nrm;
  e.rmcell.resize(nrm, 0);
  e.rmpor.resize(nrm, 0.0f);
  std::vector<char> mound(static_cast<size_t>(nD) + 1, 0);
  std::vector<float> ca(static_cast<size_t>(nD) + 1, 0.0f), cb(static_cast<size_t>(nD) + 1, 0.0f);
  for (int i = 1; i <= nrm; ++i) {
    const size_t j = static_cast<size_t>(i - 1);
    const int c = active_cell(e.rmxcell[j], "STRUCT_RM");
    e.rmcell(i) = c;
    e.rmpor(i) = e.rmxpor[j];
    mound[static_cast<size_t>(c)] = 1;
    ca[static_cast<size_t>(c)] = e.rmxa[j];
    cb[static_cast<size_t>(c)] = e.rmxb[j];
  }
  auto is_mound = [&](int c) { return c >= 1 && c <= nD && mound[static_cast<size_t>(c)]; };
  // One list per direction: the lower face of every mound cell, and the upper face when the
  // neighbour there is not a mound cell (a shared face is listed once, by the upper cell).
  auto build = [&](int up, int down, const Array1<float>& size, int& count, Array1<int>& cell,
                   Array1<float>& len, Array1<float>& a, Array1<float>& b) {
    count = 0;
    for (int i = 1; i <= nrm; ++i) count += is_mound(g.cell2cell(up, e.rmcell(i))) ? 1 : 2;
    cell.resize(count, 0);
    len.resize(count, 0.0f);
    a.resize(count, 0.0f);
    b.resize(count, 0.0f);
    int k = 0;
    for (int i = 1; i <= nrm; ++i) {
      const int c = e.rmcell(i);
      const int w = g.cell2cell(down, c), u = g.cell2cell(up, c);
      ++k;
      cell(k) = c;
      len(k) = is_mound(w) ? (size(w) + size(c)) * 0.5f : 0.5f * size(c);
      a(k) = ca[static_cast<size_t>(c)];
      b(k) = cb[static_cast<size_t>(c)];
      if (!is_mound(u)) {
        ++k;
        cell(k) = u;
        len(k) = 0.5f * size(c);
        a(k) = ca[static_cast<size_t>(c)];
        b(k) = cb[static_cast<size_t>(c)];
      }
    }
    return k;
  };
  const int ku = build(2, 4, g.dx, e.nrmu, e.rmucell, e.rmulen, e.rmua, e.rmub);
  console_line("Structures - U face mod = " + fmt::list_int(ku) + fmt::list_int(e.nrmu));
  const int kv = build(1, 3, g.dy, e.nrmv, e.rmvcell, e.rmvlen, e.rmva, e.rmvb);
  console_line("SRM - u faces:");
  write_int_list(e.rmucell, e.nrmu);
  console_line("SRM - v faces:");
  write_int_list(e.rmvcell, e.nrmv);
  console_line("Structures - V face mod = " + fmt::list_int(kv) + fmt::list_int(e.nrmv));
  // Bed at the mound base, hard bottom there, and the starting level.
  const SED_DEF& s = g_sed;
  for (int i = 1; i <= nrm; ++i) {
    const int c = e.rmcell(i);
    g.zb(c) = -e.rmxbase;
    for (int j = 1; j <= s.nhardbottom && j <= g_sed.idhardbottom.size(); ++j)
      if (g_sed.idhardbottom(j) == c) g_sed.hardzbcell(j) = -g.zb(c);
  }
  for (int i = 1; i <= nrm; ++i) {
    const int c = e.rmcell(i);
    f.eta(c) = e.etanew(c) = 0.0f;
    if (0.9f * e.hdryexp >= -g.zb(c))
      f.eta(c) = e.etanew(c) =
          static_cast<float>(static_cast<double>(g.zb(c)) + 0.9 * static_cast<double>(e.hdryexp));
  }
}

void setup_culverts() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int n = e.nculx;
  e.ncul = n;
  e.culcell1.resize(n, 0);
  e.culcell2.resize(n, 0);
  e.culq.resize(n, 0.0f);
  std::vector<char> flag(static_cast<size_t>(g.ncells) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    const size_t j = static_cast<size_t>(i - 1);
    e.culcell1(i) = active_cell(e.culx1[j], "STRUCT_CUL");
    e.culcell2(i) = active_cell(e.culx2[j], "STRUCT_CUL");
    flag[static_cast<size_t>(e.culcell1(i))] = 1;
    flag[static_cast<size_t>(e.culcell2(i))] = 1;
  }
  if (g_sal.saltrans || e.legadeq) e.culmass.resize(g.ncellsD, 0.0);
  e.nculcells = static_cast<int>(std::count(flag.begin(), flag.end(), 1));
  e.culcells.resize(e.nculcells, 0);
  int k = 0;
  for (int c = 1; c <= g.ncells; ++c)
    if (flag[static_cast<size_t>(c)]) e.culcells(++k) = c;
  for (int i = 1; i <= e.nculcells; ++i)
    console_line(fmt::list_int(i) + fmt::list_real(static_cast<float>(e.culcells(i))));
}

// Moves a concentration with the discharges of the step (upwind: the giving cell's value) and
// gives each culvert cell its new concentration over its new volume, which it keeps. A cell the
// step leaves without water keeps its concentration and volume (warned once).
template <class Conc, class Vol, class SetVol>
void culvert_transport(Conc conc, Vol vol, SetVol set_vol) {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  Array1<double>& m = e.culmass;
  for (int i = 1; i <= e.ncul; ++i) {
    const int a = e.culcell1(i), b = e.culcell2(i);
    m(a) = static_cast<double>(conc(a)) * vol(a);
    m(b) = static_cast<double>(conc(b)) * vol(b);
  }
  for (int i = 1; i <= e.ncul; ++i) {
    const int a = e.culcell1(i), b = e.culcell2(i);
    const float q = e.culq(i);
    const float flux = q >= 0.0f ? conc(a) * q : q * conc(b);
    m(a) -= static_cast<double>(flux * e.dtexp);
    m(b) += static_cast<double>(flux * e.dtexp);
  }
  for (int k = 1; k <= e.nculcells; ++k) {
    const int c = e.culcells(k);
    const float V = ((e.etanew(c) - g.zb(c)) * g.dx(c)) * g.dy(c);
    if (!(V > 0.0f)) {
      if (!e.culvolwarned)
        DIAG_PRINT_WARNING("Culvert cell " + std::to_string(CELL_ID(g_geo, c)) + " holds no water after the culvert flow",
                           "  Its salinity and sediment concentration are kept");
      e.culvolwarned = true;
      continue;
    }
    conc(c) = static_cast<float>(m(c) / static_cast<double>(V));
    set_vol(c, V);
  }
}

}  // namespace

float EXP_CULVERT_DISCHARGE(float eta_a, float eta_b, float inv, float dia, float fric, float len) {
  const float pi = 3.1415927f;
  const float ha = std::max(eta_a, inv), hb = std::max(eta_b, inv);
  const float dh = ha - hb, hm = (ha + hb) / 2.0f;
  if (inv >= hm) return 0.0f;
  float area, rad;
  if (hm > inv + dia) {
    area = dia * dia * pi / 4.0f;
    rad = area / (dia * pi);
  } else {
    const float y = (hm - inv) / dia;
    area = (dia * dia * pi / 4.0f) * (0.43f * y + (1.72f * y * y - 1.15f * std::pow(y, 3.0f)));
    const float per = (dia * pi) * (2.15f * y + (2.15f * std::pow(y, 3.0f) - 3.3f * y * y));
    rad = area / per;
  }
  const float loss = 0.9f / 9.8f;
  const float q = area * std::sqrt(std::fabs(dh) / (((fric * fric) * 6.25f * len) / std::pow(rad, 1.33f) + loss));
  return dh < 0.0f ? -q : q;
}

void INITIALIZE_STRUCTURES_CWR() {
  EXP_DEF& e = g_exp;
  // The implicit solver's structures have no explicit counterpart in the step: a run that asks
  // for them would run without them.
  const STRUCT_DEF& s = g_struct;
  if (s.ntg > 0 || s.nwr > 0 || s.ncv > 0 || s.nrm > 0)
    DIAG_PRINT_ERROR("Tide gates, weirs, culverts and rubble mounds of the structure blocks are not "
                     "used by the explicit solver",
                     "  Give culverts with STRUCT_CUL and rubble mounds with STRUCT_RM");
  e.nrm = e.nrmu = e.nrmv = 0;
  e.ncul = e.nculcells = 0;
  if (!e.structxon) return;
  if (e.rmxon) {
    setup_mounds();
    // The telescoping momentum kernels have no porous-flow resistance term.
    if (cells_subdivided(g_geo))
      DIAG_PRINT_WARNING("Rubble mounds of STRUCT_RM act on the telescoping grid by their porosity only",
                         "  The porous-flow resistance is applied on Cartesian grids");
  }
  if (e.culonx) setup_culverts();
}

void UPDATE_CULVERTS() {
  EXP_DEF& e = g_exp;
  if (!(e.structxon && e.culonx) || e.ncul < 1) return;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  for (int i = 1; i <= e.ncul; ++i) {
    const size_t j = static_cast<size_t>(i - 1);
    e.culq(i) = EXP_CULVERT_DISCHARGE(f.eta(e.culcell1(i)), f.eta(e.culcell2(i)), e.culinvx[j], e.culdiax[j],
                                      e.culfricx[j], e.cullenx[j]);
  }
  for (int i = 1; i <= e.ncul; ++i) {
    if (e.culq(i) > 0.0f && f.iwet(e.culcell1(i)) == 0) e.culq(i) = 0.0f;
    if (e.culq(i) < 0.0f && f.iwet(e.culcell2(i)) == 0) e.culq(i) = 0.0f;
  }
  // Each culvert moves at most the water above the giving cell's film, in culvert order, so no
  // cell is drained below its bed.
  const float film = 0.1f * e.hdryexp;
  for (int i = 1; i <= e.ncul; ++i) {
    const int a = e.culcell1(i), b = e.culcell2(i);
    const int giver = e.culq(i) >= 0.0f ? a : b;
    const double area = static_cast<double>(g.dx(giver)) * g.dy(giver);
    const double avail = std::max(0.0, (static_cast<double>(e.etanew(giver)) - g.zb(giver) - film) * area);
    if (std::fabs(static_cast<double>(e.culq(i)) * e.dtexp) > avail)
      e.culq(i) = static_cast<float>((e.culq(i) >= 0.0f ? avail : -avail) / e.dtexp);
    e.etanew(a) -= e.culq(i) * e.dtexp / (g.dx(a) * g.dy(a));
    e.etanew(b) += e.culq(i) * e.dtexp / (g.dx(b) * g.dy(b));
  }
  // Salt, and sediment of the advection-diffusion formulation, travel with the water.
  if (g_sal.saltrans && e.salcell.size() >= g.ncells)
    culvert_transport([&](int c) -> float& { return g_sal.sal(c); },
                      [&](int c) { return e.salcell(c).vol; },
                      [&](int c, float v) { e.salcell(c).vol = v; });
  if (e.legadeq && e.sedcell.size() >= g.ncells) {
    culvert_transport([&](int c) -> float& { return e.sedcell(c).conc; },
                      [&](int c) { return static_cast<double>(e.sedcell(c).vol); },
                      [&](int c, float v) { e.sedcell(c).vol = v; });
    for (int k = 1; k <= e.nculcells; ++k) e.sedcell(e.culcells(k)).concnew = e.sedcell(e.culcells(k)).conc;
  }
  for (int k = 1; k <= e.nculcells; ++k) f.eta(e.culcells(k)) = e.etanew(e.culcells(k));
}

}  // namespace tqr
