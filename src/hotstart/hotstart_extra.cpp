// The restart state beyond the primary fields: eddy viscosities, the running maximum water level
// and the statistics accumulators, written and read alike by both hot-start forms.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "derivatives/derivatives.h"
#include "dredge/dredge.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "hotstart/hotstart.h"
#include "hotstart/hotstart_private.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "solvers/solvers.h"
#include "solvers/solvers_lib.h"
#include "statistics/statistics.h"
#include "steering/steer_def.h"
#include "structures/struct_hooks.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// What the start-up puts back of the initial condition.
HOT_KEPT& kept() { return g_hot.kept; }

// Viscosities read from the initial condition, put back once the start-up has recomputed its own.
// The dummy cells' viscosities too: a dry neighbour keeps the value a wet cell last gave it, and
// the outputs that show dummy cells (Tecplot) show it.
const char* const kDummyVisNames[1] = {"Eddy_Viscosity"};

// Face pressures and depths as the last outer iteration left them: the next step's first momentum
// coefficients read them, and at a water's edge the start-up's own (from the final levels and wet
// flags) differ from them.

// The rest of the state the first iteration of a step reads from the end of the step before: the
// velocity and pressure gradients (deferred corrections, pressure terms) and the bed friction
// (drag coefficient and bed-stress velocity; the linear law takes its coefficient from the
// velocity of the evaluation before). The start-up derives them from the restored fields with the
// wet flags of the coming step, so a continued run puts back the values read (implicit scheme).
struct StepField {
  const char* name;
  const char* label;
  const char* units;
  Array1<float>* a;
};
std::vector<StepField> step_fields() {
  FLOW_DEF& f = g_flow;
  FRIC_DEF& r = g_fric;
  if (f.nfsch != 0) return {};
  std::vector<StepField> all = {{"Velocity_Gradient_UX", "grad-ux", "1/s", &f.dux},
                                {"Velocity_Gradient_UY", "grad-uy", "1/s", &f.duy},
                                {"Velocity_Gradient_VX", "grad-vx", "1/s", &f.dvx},
                                {"Velocity_Gradient_VY", "grad-vy", "1/s", &f.dvy},
                                {"Pressure_Gradient_X", "grad-px", "m/s^2", &f.dpx},
                                {"Pressure_Gradient_Y", "grad-py", "m/s^2", &f.dpy},
                                {"Bed_Drag_Coefficient", "fric-drag", "none", &r.cfrict},
                                {"Bed_Stress_Velocity", "fric-vel", "m/s", &r.uelwc},
                                // The shear the last friction evaluation found: the next step's eddy
                                // viscosity, sediment capacity and boundary profiles read it before the
                                // friction is evaluated again, and a dredging update after the evaluation
                                // leaves depths from which the start-up would derive other values.
                                {"Bed_Shear_Stress", "fric-taub", "Pa", &r.taub},
                                {"Bed_Shear_Velocity", "fric-ustar", "m/s", &r.ustar},
                                {"Bed_Roughness_Length", "fric-rough", "m", &r.rough}};
  // On polygonal cells every gradient adds reconstruction terms formed from what its arrays held
  // before: the gradients the step evaluates carry over to the next step.
  if (skew_from_cell_gradients(g_geo))
    all.insert(all.end(), {{"Flux_Velocity_Gradient_UX", "grad-uhx", "1/s", &f.duhatx},
                           {"Flux_Velocity_Gradient_UY", "grad-uhy", "1/s", &f.duhaty},
                           {"Flux_Velocity_Gradient_VX", "grad-vhx", "1/s", &f.dvhatx},
                           {"Flux_Velocity_Gradient_VY", "grad-vhy", "1/s", &f.dvhaty},
                           {"Flux_Coefficient_Gradient_X", "grad-dcx", "none", &f.ddcoefx},
                           {"Flux_Coefficient_Gradient_Y", "grad-dcy", "none", &f.ddcoefy}});
  // The met forcing as the last step evaluated it: the next step's boundary set-up reads the wind,
  // its stress and the pressure gradient before the step evaluates them again.
  MET_DEF& m = g_met;
  if (m.presfieldon || m.windfieldon || m.metstawind || m.metstapres)
    all.insert(all.end(), {{"Met_Wind_X", "met-wind-x", "m/s", &m.wndx},
                           {"Met_Wind_Y", "met-wind-y", "m/s", &m.wndy},
                           {"Met_Wind_Stress_X", "met-tau-x", "m^2/s^2", &m.tauwindx},
                           {"Met_Wind_Stress_Y", "met-tau-y", "m^2/s^2", &m.tauwindy},
                           {"Met_Wind_Drag", "met-wind-drag", "none", &m.windcoef},
                           {"Met_Atmospheric_Pressure", "met-pres", "Pa", &m.pressatm},
                           {"Met_Pressure_Gradient_X", "met-pres-gx", "Pa/m", &m.pressgradx},
                           {"Met_Pressure_Gradient_Y", "met-pres-gy", "Pa/m", &m.pressgrady}});
  std::vector<StepField> out;
  for (const StepField& s : all)
    if (s.a->size() >= g_geo.ncells) out.push_back(s);
  return out;
}
// Three time levels in use (implicit scheme): the step reads the level before last too.
bool three_levels() {
  const FLOW_DEF& f = g_flow;
  return f.nfsch == 0 && f.implwt > 1.0e-4f && f.p2.size() >= g_geo.ncells && f.u2.size() >= g_geo.ncells;
}
// The state of a continued run as written (the last step's end), which the start-up's own wet
// state changes: the velocities (zeroed in shallow cells, given start values where cells wet),
// the wet flags, the face fluxes (closed on faces with a dry side) and the water the dry cells
// keep (taken again for cells the start-up dries). The first step takes them up from the values
// written, as the uninterrupted run's next step does.
using WrittenState = HOT_KEPT::Written;

const char* const kStatGroupNames[nstatgroups] = {"Flow", "Sediment", "Salinity", "Wave"};

// The dummy cells behind the open faces carry the boundary values the last step set (levels,
// velocities, depths, wet flags), which the next step reads. They are stored packed, pair by
// pair in string order, in as many cell-sized fields as the pairs need.
// "Cell" holds each pair's dummy cell number, so a run whose strings differ from the writer's
// does not take another string's values. "Zb" is the dummy cell's bed, which a run with bed
// change leaves behind its boundary cell's; a file without it gives the boundary cell's bed.
constexpr int kDummyArrays = HOT_KEPT::kDummyArrays;
constexpr int kDummyZb = 7;
const char* const kDummyNames[kDummyArrays] = {"P", "U", "V", "H", "Eta", "Wet", "Cell", "Zb"};

// Dummy cell of every open (cell, face) pair, in string order.
std::vector<int> open_dummies() {
  std::vector<int> out;
  const BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.nbndstr && s <= b.bnd_str.size(); ++s) {
    const BND_TYPE& str = b.bnd_str(s);
    for (int j = 1; j <= str.nbndcells; ++j) out.push_back(g_geo.cell2cell(str.faces(j), str.cells(j)));
  }
  return out;
}

// The ramp start values of the water-level strings (ramp_slots) are stored while the ramp runs: a
// run stopped inside its ramp continues from these, not from its restored levels.
constexpr int kRampArrays = HOT_KEPT::kRampArrays;
const char* const kRampNames[kRampArrays] = {"Level", "U", "V"};
// The salinity and temperature strings ramp their inflow value from the cells' values at the
// start (SAL_DRIVER::salbnd0, HEAT_DRIVER::heatbnd0); stored while the ramp runs, per record cell
// in record order, with the cell (so a run with other strings does not take them).
constexpr int kScalarRampArrays = HOT_KEPT::kScalarRampArrays;
const char* const kScalarRampNames[kScalarRampArrays] = {"Value", "Cell"};
// Three time levels: the first step after the restart reads the transported quantities of the
// level before the last one (the concentrations and correction factors of each class, the
// salinity, the temperature). They are stored and put back into the oldest level once the
// start-up has set its levels from the restored state.

// The structures' discharges and derivatives of the last step (the culverts' relaxed discharge
// among them): the next step's momentum rows read them before they are recomputed.
const char* const kStructNames[1] = {"Discharge"};

// The cross-shore strings relax their boundary velocities from the values of the step before:
// per cell, in string order, the cell and the two velocity components.
constexpr int kXshoreArrays = HOT_KEPT::kXshoreArrays;
const char* const kXshoreNames[kXshoreArrays] = {"U", "V", "Cell"};

std::vector<float> xshore_values(int a) {
  std::vector<float> v;
  BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.ncsstr && s <= b.cs_str.size(); ++s) {
    const CS_TYPE& r = b.cs_str(s);
    for (int j = 1; j <= r.nbndcells; ++j) {
      const bool sized = j <= r.xswork1.size() && j <= r.xswork2.size();
      v.push_back(a == 2 ? static_cast<float>(r.cells(j)) : !sized ? 0.0f : a == 0 ? r.xswork1(j) : r.xswork2(j));
    }
  }
  return v;
}

// Puts the relaxed velocities back when all were read for the strings of this run.
void xshore_restore(bool all) {
  const std::vector<float> cells = xshore_values(2);
  const long n = static_cast<long>(cells.size());
  bool ok = all && n > 0;
  for (int a = 0; a < kXshoreArrays; ++a) ok = ok && kept().xshore_read[a].size() == n;
  for (long k = 1; ok && k <= n; ++k) ok = kept().xshore_read[2](k) == cells[static_cast<size_t>(k - 1)];
  if (ok) {
    BND_DEF& b = g_bnd;
    long k = 0;
    for (int s = 1; s <= b.ncsstr && s <= b.cs_str.size(); ++s) {
      CS_TYPE& r = b.cs_str(s);
      for (int j = 1; j <= r.nbndcells; ++j) {
        ++k;
        if (j <= r.xswork1.size()) r.xswork1(j) = kept().xshore_read[0](k);
        if (j <= r.xswork2.size()) r.xswork2(j) = kept().xshore_read[1](k);
      }
    }
  }
  for (Array1<float>& r : kept().xshore_read) r.clear();
}

template <class Record>
void add_ramp_slots(int nstr, Array1<Record>& strs, std::vector<RampSlot>& out) {
  for (int s = 1; s <= nstr && s <= strs.size(); ++s) {
    Record& r = strs(s);
    for (int j = 1; j <= r.nbndcells && j <= r.wsebnd0.size(); ++j) {
      RampSlot slot{r.cells(j), &r.wsebnd0(j), nullptr, nullptr};
      if constexpr (requires { r.ubnd0; }) {
        if (j <= r.ubnd0.size() && j <= r.vbnd0.size()) slot.u = &r.ubnd0(j), slot.v = &r.vbnd0(j);
      }
      out.push_back(slot);
    }
  }
}

// (cell, start value) of every record cell of a twin, in record order.
template <class Rec>
std::vector<std::pair<int, float*>> scalar_ramp_slots(int nstr, Array1<Rec>& strs, Array1<float> Rec::*bnd0) {
  std::vector<std::pair<int, float*>> out;
  for (int s = 1; s <= nstr && s <= strs.size(); ++s) {
    Rec& r = strs(s);
    Array1<float>& b0 = r.*bnd0;
    for (int j = 1; j <= r.nbndcells && j <= b0.size() && j <= r.cells.size(); ++j)
      out.emplace_back(r.cells(j), &b0(j));
  }
  return out;
}
std::vector<std::pair<int, float*>> sal_ramp_slots() {
  return scalar_ramp_slots(g_sal.nsalstr, g_sal.salstr, &SAL_DRIVER::salbnd0);
}
std::vector<std::pair<int, float*>> heat_ramp_slots() {
  return scalar_ramp_slots(g_heat.nheatstr, g_heat.heatstr, &HEAT_DRIVER::heatbnd0);
}
std::vector<float> scalar_ramp_values(const std::vector<std::pair<int, float*>>& slots, int a) {
  std::vector<float> v;
  for (const auto& [cell, value] : slots) v.push_back(a == 0 ? *value : static_cast<float>(cell));
  return v;
}
// Puts the stored start values back when they were read for the record cells of this run.
bool scalar_ramp_restore(bool ok, const std::vector<std::pair<int, float*>>& slots, Array1<float>* read) {
  const long n = static_cast<long>(slots.size());
  bool sized = ok && n > 0 && read[0].size() == n && read[1].size() == n;
  for (long j = 1; sized && j <= n; ++j) sized = std::lround(read[1](j)) == slots[static_cast<size_t>(j - 1)].first;
  for (long j = 1; sized && j <= n; ++j) *slots[static_cast<size_t>(j - 1)].second = read[0](j);
  for (int a = 0; a < kScalarRampArrays; ++a) read[a].clear();
  return sized;
}

}  // namespace

std::vector<RampSlot> ramp_slots() {
  BND_DEF& b = g_bnd;
  std::vector<RampSlot> out;
  add_ramp_slots(b.nthstr, b.th_str, out);
  add_ramp_slots(b.nhstr, b.h_str, out);
  add_ramp_slots(b.nmhstr, b.mh_str, out);
  add_ramp_slots(b.nmhvstr, b.mhv_str, out);
  add_ramp_slots(b.nnhstr, b.nh_str, out);
  add_ramp_slots(b.nnhvstr, b.nhv_str, out);
  add_ramp_slots(b.nnthstr, b.nth_str, out);
  add_ramp_slots(b.nnthvstr, b.nthv_str, out);
  return out;
}

namespace {

float ramp_value(int a, const RampSlot& r) {
  const float* v = a == 0 ? r.level : a == 1 ? r.u : r.v;
  return v ? *v : 0.0f;
}

// Values per (cell, face) pair, npairs of them, packed pair by pair into as many cell-sized
// fields "<prefix><name>_<m>" as they need; `values(a)` gives value a of every pair for writing,
// the values read land in read[a].
template <class Value>
void add_packed(std::vector<HotExtraField>& list, const std::string& prefix, const std::string& label_prefix,
                const char* const* names, int narrays, long npairs, Value values, Array1<float>* read) {
  const long ncell = g_geo.ncells;
  if (ncell <= 0 || npairs <= 0) return;
  const long nchunks = (npairs + ncell - 1) / ncell;
  for (int a = 0; a < narrays; ++a)
    for (long m = 1; m <= nchunks; ++m) {
      const std::string tag = std::string(names[a]) + "_" + std::to_string(m);
      list.push_back({prefix + tag, label_prefix + lower(tag), "none",
                      [a, m, ncell, values](Array1<float>& w) {
                        const std::vector<float> v = values(a);
                        w.fill(0.0f);
                        for (long i = 1; i <= ncell && i <= w.size(); ++i) {
                          const long n = (m - 1) * ncell + i;
                          if (n <= static_cast<long>(v.size())) w(i) = v[static_cast<size_t>(n - 1)];
                        }
                      },
                      [a, m, ncell, npairs, read](const Array1<float>& w) {
                        Array1<float>& r = read[a];
                        if (r.size() != npairs) r = Array1<float>(npairs, 0.0f);
                        for (long i = 1; i <= ncell && i <= w.size(); ++i) {
                          const long n = (m - 1) * ncell + i;
                          if (n <= npairs) r(n) = w(i);
                        }
                      }});
    }
}

float dummy_value(int a, int gh) {
  const FLOW_DEF& f = g_flow;
  switch (a) {
    case 0: return f.p(gh);
    case 1: return f.u(gh);
    case 2: return f.v(gh);
    case 3: return f.h(gh);
    case 4: return f.eta(gh);
    case 5: return static_cast<float>(f.iwet(gh));
    case kDummyZb: return g_geo.zb(gh);
    default: return static_cast<float>(gh);
  }
}

// Equations whose preconditioner is kept across steps in this run: the pressure correction and
// the transport equations that are on.
std::vector<int> kept_equations() {
  std::vector<int> eq = {1};
  if (g_sed.sedtrans) eq.push_back(4);
  if (g_sal.saltrans) eq.push_back(5);
  if (g_heat.heattrans) eq.push_back(6);
  return eq;
}

// Double-precision state through float fields: each value v as three floats h = fl(v),
// r = fl(v - h) and q = fl(v - h - r), so that h + (r + q) gives v back bit for bit. The values
// go in cell order, as many cell-sized fields per part as the group needs; a group is put back
// only when all its fields were read.
struct DoubleGroup {
  std::string name, label;
  long count = 0;
  std::function<double(long)> get;  // value j, 1-based
  std::function<void(const std::vector<double>&)> set;
};

// The balance sums, in the order of the stored group: per entry the reference storage and the
// cumulative storage, bed change, erosion, deposition and efflux.
constexpr int kBalanceSums = 6;
double& balance_sum(SED_DEF& s, int k, int m) {
  SEDBAL_TYPE& c = s.sedbalcum(k);
  switch (m) {
    case 0: return s.sedstore0(k);
    case 1: return c.storage;
    case 2: return c.bedchange;
    case 3: return c.erosion;
    case 4: return c.deposition;
    default: return c.efflux;
  }
}

// The clock and the step-size control as the last step left them: the model time, the base
// step it was written with, the step in use, the number of halvings in force and the steps
// taken since the last change, the last convergence verdict and pressure residual (the next
// step halves or restores its size from these).
constexpr int kClockValues = 8;
using ClockState = HOT_KEPT::Clock;

// The sediment state of the step in double: the bed, what the once-only warnings remember and the
// open faces' dummy cells.
void sediment_groups(std::vector<DoubleGroup>& list, long n) {
  const SED_DEF& s = g_sed;
  // The bed the next step starts from, in double.
  list.push_back({"Bed_Elevation_Double", "zbd", n,
                  [n](long j) {
                    const SED_DEF& d = g_sed;
                    return d.zbd.size() >= n ? d.zbd(j) : static_cast<double>(g_geo.zb(j));
                  },
                  [n](const std::vector<double>& v) {
                    SED_DEF& d = g_sed;
                    d.zbd.resize(n, 0.0);
                    for (long j = 1; j <= n; ++j) d.zbd(j) = v[static_cast<size_t>(j - 1)];
                    d.zbd1 = d.zbd;
                  }});
  // What the once-only bed warnings remember, so that a continuation warns as the run would.
  {
    auto state = std::make_shared<const std::vector<double>>(SED_REPORT_STATE());
    list.push_back({"Sediment_Report_State", "sed-report-state", static_cast<long>(state->size()),
                    [state](long j) { return (*state)[static_cast<size_t>(j - 1)]; },
                    [](const std::vector<double>& v) { SED_REPORT_RESTORE(v); }});
  }
  // The class concentrations and mixing-layer fractions of the dummy cells behind the open faces,
  // which the first outer iteration's convection correction reads: per pair its dummy cell (so a
  // run with other strings does not take them), then per class the concentration and fraction.
  const int nsc = s.nsed;
  const long npairs = static_cast<long>(open_dummies().size());
  if (npairs > 0 && nsc >= 1) {
    const long per = 1 + 2L * nsc;
    list.push_back({"Sediment_Open_Dummy", "sed-open-dummy", npairs * per,
                    [per, nsc](long j) {
                      const SED_DEF& d = g_sed;
                      const std::vector<int> gh = open_dummies();
                      const long m = (j - 1) / per, q = (j - 1) % per;
                      const int c = gh[static_cast<size_t>(m)];
                      if (q == 0) return static_cast<double>(c);
                      const int k = static_cast<int>(q <= nsc ? q : q - nsc);
                      if (q <= nsc) return c <= d.Ctk.extent(1) ? static_cast<double>(d.Ctk(c, k)) : 0.0;
                      const bool frac = d.pbk.size() >= 1 && c <= d.pbk(1).extent(1) && k <= d.pbk(1).extent(2);
                      return frac ? static_cast<double>(d.pbk(1)(c, k)) : 0.0;
                    },
                    [per, nsc](const std::vector<double>& v) {
                      SED_DEF& d = g_sed;
                      const std::vector<int> gh = open_dummies();
                      for (size_t m = 0; m < gh.size(); ++m)
                        if (v[m * per] != static_cast<double>(gh[m])) return;
                      for (size_t m = 0; m < gh.size(); ++m) {
                        const int c = gh[m];
                        for (int k = 1; k <= nsc; ++k) {
                          if (c <= d.Ctk.extent(1) && k <= d.Ctk.extent(2))
                            d.Ctk(c, k) = static_cast<float>(v[m * per + k]);
                          if (d.pbk.size() >= 1 && c <= d.pbk(1).extent(1) && k <= d.pbk(1).extent(2))
                            d.pbk(1)(c, k) = static_cast<float>(v[m * per + nsc + k]);
                        }
                      }
                    }});
  }
}

// The sediment balance: the state its net row measures against and its cumulative sums.
void sediment_balance_groups(std::vector<DoubleGroup>& list, long n) {
  const SED_DEF& s = g_sed;
  const int ns = s.nsed;
  list.push_back({"Sediment_Balance_Reference", "sedbal-ref", n,
                  [n](long j) {
                    const SED_DEF& d = g_sed;
                    return d.sedbalref && d.zbbal0.size() >= n ? d.zbbal0(j) : 0.0;
                  },
                  [n](const std::vector<double>& v) {
                    SED_DEF& d = g_sed;
                    d.zbbal0.resize(n, 0.0);
                    for (long j = 1; j <= n; ++j) d.zbbal0(j) = v[static_cast<size_t>(j - 1)];
                  }});
  // The sums, then the time scheme of the last balanced step.
  const long nsums = kBalanceSums * (ns + 1);
  list.push_back({"Sediment_Balance_Sums", "sedbal-sums", 2 + nsums,
                  [ns, nsums](long j) {
                    SED_DEF& d = g_sed;
                    if (!d.sedbalref || d.sedstore0.size() != ns + 1 || d.sedbalcum.size() != ns + 1) return 0.0;
                    if (j == 1) return 1.0;
                    if (j == 2 + nsums) return static_cast<double>(d.sedbalscheme);
                    const long m = j - 2;
                    return balance_sum(d, static_cast<int>(m / kBalanceSums), static_cast<int>(m % kBalanceSums));
                  },
                  [ns, nsums](const std::vector<double>& v) {
                    SED_DEF& d = g_sed;
                    if (v.empty() || v[0] != 1.0) return;  // written before the first balance
                    d.sedbalref = true;
                    d.sedstore0.resize_bounds(0, ns, 0.0);
                    d.sedbalcur.resize_bounds(0, ns);
                    d.sedbalcum.resize_bounds(0, ns);
                    d.sedbalnet.resize_bounds(0, ns);
                    for (size_t j = 1; j < v.size() && j <= static_cast<size_t>(nsums); ++j)
                      balance_sum(d, static_cast<int>((j - 1) / kBalanceSums), static_cast<int>((j - 1) % kBalanceSums)) =
                          v[j];
                    const double scheme = v.size() > static_cast<size_t>(1 + nsums) ? v.back() : 0.0;
                    d.sedbalscheme = scheme == 1.0 || scheme == 2.0 ? static_cast<int>(scheme) : 0;
                  }});
  // The cumulative rounding booked to the beds, per entry (a file without it continues from none).
  list.push_back({"Sediment_Balance_Rounding", "sedbal-rounding", ns + 1L,
                  [ns](long j) {
                    const SED_DEF& d = g_sed;
                    return d.sedbalref && d.sedbalcum.size() == ns + 1 ? d.sedbalcum(static_cast<int>(j - 1)).rounding
                                                                        : 0.0;
                  },
                  [ns](const std::vector<double>& v) {
                    SED_DEF& d = g_sed;
                    if (d.sedbalcum.size() != ns + 1) return;
                    for (int k = 0; k <= ns && static_cast<size_t>(k) < v.size(); ++k) d.sedbalcum(k).rounding = v[k];
                  }});
}

std::vector<DoubleGroup> double_groups() {
  std::vector<DoubleGroup> list;
  SED_DEF& s = g_sed;
  const long n = g_geo.ncells;
  if (n <= 0) return list;
  list.push_back({"Time_Step_State", "time-step-state", kClockValues,
                  [](long j) {
                    const TIME_DEF& t = g_time;
                    switch (j) {
                      case 1: return t.timesec8;
                      case 2: return t.dtime0;
                      case 3: return t.dtime8;
                      case 4: return static_cast<double>(t.ndtred);
                      case 5: return static_cast<double>(t.nstep);
                      case 6: return static_cast<double>(g_solv.convstat);
                      case 7: return static_cast<double>(g_flow.resp());
                      default: return 1.0;  // written after a step
                    }
                  },
                  [](const std::vector<double>& v) {
                    ClockState& c = kept().clock;
                    c = ClockState{};
                    if (v.size() < kClockValues || v[7] != 1.0) return;
                    const bool counts = v[3] >= 0.0 && v[3] <= 30.0 && v[4] >= 0.0 && v[4] < 1.0e9 &&
                                        v[5] >= 0.0 && v[5] <= 3.0;
                    if (!counts || !(v[2] > 0.0)) return;
                    c.read = true;
                    c.timesec8 = v[0];
                    c.dtime0 = v[1];
                    c.dtime8 = v[2];
                    c.ndtred = static_cast<int>(v[3]);
                    c.nstep = static_cast<int>(v[4]);
                    c.convstat = static_cast<int>(v[5]);
                    c.resp = static_cast<float>(v[6]);
                  }});
  if (g_flow.volbalance)
    // The water balance sums, in the order of FLOW_DEF, then the water the drying added, the
    // water a rising bed displaced and the water the fields hold beyond the storage; the first
    // value marks a written set.
    list.push_back({"Water_Balance_Sums", "water-balance-sums", 10,
                    [](long j) {
                      const FLOW_DEF& f = g_flow;
                      const double sums[6] = {f.volstore, f.volbndout, f.volnetout, f.volprecip, f.volevap, f.volstoremax};
                      if (j == 8) return f.volfilm;
                      if (j == 9) return f.volbed;
                      if (j == 10) return f.volheld;
                      return j == 1 ? 1.0 : sums[j - 2];
                    },
                    [](const std::vector<double>& v) {
                      if (v.size() < 7 || v[0] != 1.0) return;
                      FLOW_DEF& f = g_flow;
                      double* sums[6] = {&f.volstore, &f.volbndout, &f.volnetout, &f.volprecip, &f.volevap, &f.volstoremax};
                      for (int k = 0; k < 6; ++k) *sums[k] = v[static_cast<size_t>(k + 1)];
                      f.volfilm = v.size() >= 8 ? v[7] : 0.0;
                      f.volbed = v.size() >= 9 ? v[8] : 0.0;
                      f.volheld = v.size() >= 10 ? v[9] : 0.0;
                      kept().balance_ok = true;
                    }});
  if (g_dredge.dredgeon && n > 0) {
    // The dredging clock, each operation's flag, cell pointers and volume totals.
    auto state = std::make_shared<const std::vector<double>>(DREDGE_HOT_STATE());
    list.push_back({"Dredge_State", "dredge-state", static_cast<long>(state->size()),
                    [state](long j) { return (*state)[static_cast<size_t>(j - 1)]; },
                    [](const std::vector<double>& v) { kept().dredge_state_ok = DREDGE_HOT_RESTORE(v); }});
  }
  if (!s.sedtrans) return list;
  sediment_groups(list, n);
  if (s.sedbalance) sediment_balance_groups(list, n);
  return list;
}

// Fields of part p (0 h, 1 r, 2 q), chunk c, of a group.
std::string double_field_name(const DoubleGroup& d, int p, long c) {
  return d.name + "_Part" + std::to_string(p + 1) + (c > 1 ? "_" + std::to_string(c) : "");
}

void add_double_fields(std::vector<HotExtraField>& list) {
  const long n = g_geo.ncells;
  for (const DoubleGroup& d : double_groups()) {
    const long chunks = (d.count + n - 1) / n;
    for (int p = 0; p < 3; ++p)
      for (long c = 1; c <= chunks; ++c) {
        const std::string label = d.label + "-part" + std::to_string(p + 1) + (c > 1 ? "-" + std::to_string(c) : "");
        list.push_back({double_field_name(d, p, c), label, "none",
                        [d, p, c, n](Array1<float>& w) {
                          w.fill(0.0f);
                          for (long i = 1; i <= n && i <= w.size(); ++i) {
                            const long j = (c - 1) * n + i;
                            if (j > d.count) break;
                            const double v = d.get(j);
                            const float h = static_cast<float>(v);
                            const float r = static_cast<float>(v - h);
                            w(i) = p == 0 ? h : p == 1 ? r : static_cast<float>(v - h - r);
                          }
                        },
                        [d, p, c, n](const Array1<float>& w) {
                          std::vector<float>& r = kept().double_read[d.name];
                          if (r.size() != static_cast<size_t>(3 * d.count)) r.assign(static_cast<size_t>(3 * d.count), 0.0f);
                          for (long i = 1; i <= n && i <= w.size(); ++i) {
                            const long j = (c - 1) * n + i;
                            if (j > d.count) break;
                            r[static_cast<size_t>(3 * (j - 1) + p)] = w(i);
                          }
                        }});
      }
  }
}

// Puts back every group whose fields were all read.
void double_groups_done(const std::function<bool(const std::string&)>& has) {
  const long n = g_geo.ncells;
  for (const DoubleGroup& d : double_groups()) {
    const long chunks = (d.count + n - 1) / n;
    bool all = kept().double_read.count(d.name) > 0;
    for (int p = 0; p < 3; ++p)
      for (long c = 1; c <= chunks; ++c) all = all && has(double_field_name(d, p, c));
    if (!all) continue;
    const std::vector<float>& r = kept().double_read[d.name];
    std::vector<double> v(static_cast<size_t>(d.count));
    for (size_t j = 0; j < v.size(); ++j)
      v[j] = static_cast<double>(r[3 * j]) + (static_cast<double>(r[3 * j + 1]) + static_cast<double>(r[3 * j + 2]));
    d.set(v);
  }
  kept().double_read.clear();
}

// The coupling state of a coupled run (WAVE_HOT_PIECES), each piece packed into cell-sized
// fields "Wave_<piece>", "Wave_<piece>_2", ... as its length needs. A reader runs before the wave
// model has read its grid: it offers up to kWaveChunksMax fields of each wave-grid piece and keeps
// those found.
constexpr long kWaveChunksMax = 64;
void add_wave_pieces(std::vector<HotExtraField>& list) {
  const long chunk = g_geo.ncells;
  if (chunk <= 0) return;
  const STEER_DEF& st = g_steer;
  const long ngrid = static_cast<long>(st.niwav) * static_cast<long>(st.njwav);
  for (const WaveHotPiece& p : WAVE_HOT_PIECES()) {
    const long count = p.wavegrid ? ngrid : g_geo.ncellsD;
    const long chunks = p.wavegrid && ngrid <= 0 ? kWaveChunksMax : std::max((count + chunk - 1) / chunk, 1L);
    for (long m = 1; m <= chunks; ++m) {
      const std::string tag = m > 1 ? "_" + std::to_string(m) : "";
      auto get = p.get;
      const std::string name = p.name;
      list.push_back({"Wave_" + p.name + tag, "wave-" + lower(p.name) + (m > 1 ? "-" + std::to_string(m) : ""),
                      "none",
                      [get, m, chunk](Array1<float>& w) {
                        const std::vector<float> v = get();
                        w.fill(0.0f);
                        for (long i = 1; i <= chunk && i <= w.size(); ++i) {
                          const long k = (m - 1) * chunk + i;
                          if (k <= static_cast<long>(v.size())) w(i) = v[static_cast<size_t>(k - 1)];
                        }
                      },
                      [name, m, chunk](const Array1<float>& w) { WAVE_HOT_READ(name, static_cast<int>(m), chunk, w); }});
    }
  }
}

}  // namespace

namespace {

// A wave-grid piece offered before the wave grid was known (kWaveChunksMax fields) is as long as
// the fields the file holds: a field m >= 2 of it past the last one found is no missing field.
bool wave_chunk_past_end(const std::string& name, const std::vector<HotExtraField>& all,
                         const std::function<bool(const std::string&)>& has) {
  if (name.rfind("Wave_", 0) != 0) return false;
  const size_t us = name.find_last_of('_');
  if (us == std::string::npos || us + 1 >= name.size() ||
      name.find_first_not_of("0123456789", us + 1) != std::string::npos)
    return false;
  const std::string base = name.substr(0, us);
  const long m = std::stol(name.substr(us + 1));
  bool open_ended = false;
  for (const HotExtraField& e : all) open_ended = open_ended || e.name == base + "_" + std::to_string(kWaveChunksMax);
  if (!open_ended || m < 2) return false;
  for (long j = m + 1; j <= kWaveChunksMax; ++j)
    if (has(base + "_" + std::to_string(j))) return false;
  return true;
}

}  // namespace

std::vector<HotExtraField> hot_wave_fields() {
  std::vector<HotExtraField> list;
  add_wave_pieces(list);
  return list;
}

namespace {

// The groups of hot_extra_fields, each adding its fields to the list in the order the files
// hold them.

// A cell field: active cells read back.
void add_cells(std::vector<HotExtraField>& list, const std::string& name, const std::string& label, const char* units,
               Array1<float>* a) {
  list.push_back({name, label, units,
                  [a](Array1<float>& w) {
                    for (long i = 1; i <= w.size(); ++i) w(i) = i <= a->size() ? (*a)(i) : 0.0f;
                  },
                  [a](const Array1<float>& w) {
                    for (long i = 1; i <= g_geo.ncells && i <= w.size() && i <= a->size(); ++i) (*a)(i) = w(i);
                  }});
}

// Column k of a per-class field.
void add_column(std::vector<HotExtraField>& list, const std::string& name, const std::string& label,
                const char* units, Array2<float>* a, int k) {
  list.push_back({name, label, units, [a, k](Array1<float>& w) { column_of(*a, k, w); },
                  [a, k](const Array1<float>& w) { set_column(*a, k, w, g_geo.ncells); }});
}

// The eddy viscosity of the cells, their faces and the dummy cells.
void add_viscosity(std::vector<HotExtraField>& list) {
  FLOW_DEF& f = g_flow;
  const int nfaces = f.visk.extent(1);
  if (f.vis.size() > 0 && nfaces > 0) {
    list.push_back({"Eddy_Viscosity", "vis", "m^2/s", [&f](Array1<float>& w) {
                      for (long i = 1; i <= w.size(); ++i) w(i) = i <= f.vis.size() ? f.vis(i) : 0.0f;
                    },
                    [](const Array1<float>& w) { kept().vis_read = w; }});
    for (int k = 1; k <= nfaces; ++k)
      list.push_back({"Eddy_Viscosity_Face" + std::to_string(k), "visk" + std::to_string(k), "m^2/s",
                      [&f, k](Array1<float>& w) {
                        for (long i = 1; i <= w.size(); ++i) w(i) = i <= f.visk.extent(2) ? f.visk(k, i) : 0.0f;
                      },
                      [&f, k](const Array1<float>& w) {
                        Array2<float>& visk = kept().visk_read;
                        if (visk.extent(1) != f.visk.extent(1) || visk.extent(2) != f.visk.extent(2)) visk = f.visk;
                        for (long i = 1; i <= w.size() && i <= visk.extent(2); ++i) visk(k, i) = w(i);
                      }});
  }
  const long ndummy = static_cast<long>(g_geo.ncellsD) - g_geo.ncells;
  if (f.vis.size() >= g_geo.ncellsD && ndummy > 0)
    add_packed(list, "Dummy_", "dummy-", kDummyVisNames, 1, ndummy,
               [](int) {
                 std::vector<float> v;
                 for (long i = g_geo.ncells + 1; i <= g_geo.ncellsD; ++i) v.push_back(g_flow.vis(i));
                 return v;
               },
               kept().dummy_vis_read);
}

// The face pressures and depths.
void add_face_values(std::vector<HotExtraField>& list) {
  FLOW_DEF& f = g_flow;
  const int nfk = f.pk.extent(1);
  if (nfk > 0 && f.hk.extent(1) == nfk && f.pk.extent(2) == f.hk.extent(2)) {
    auto face = [&list](const std::string& name, const std::string& label, const char* units, Array2<float>& a,
                        Array2<float>& read, int k) {
      list.push_back({name + std::to_string(k), label + std::to_string(k), units,
                      [&a, k](Array1<float>& w) {
                        for (long i = 1; i <= w.size(); ++i) w(i) = i <= a.extent(2) ? a(k, i) : 0.0f;
                      },
                      [&a, &read, k](const Array1<float>& w) {
                        if (read.extent(1) != a.extent(1) || read.extent(2) != a.extent(2)) read = a;
                        for (long i = 1; i <= w.size() && i <= read.extent(2); ++i) read(k, i) = w(i);
                      }});
    };
    for (int k = 1; k <= nfk; ++k) {
      face("Face_Pressure", "face-p", "m^2/s^2", f.pk, kept().pk_read, k);
      face("Face_Depth", "face-h", "m", f.hk, kept().hk_read, k);
    }
  }
}

// The step fields, then (three time levels) the flow's level before.
void add_step_values(std::vector<HotExtraField>& list) {
  for (const StepField& e : step_fields()) {
    Array1<float>* a = e.a;
    const std::string name = e.name;
    list.push_back({name, e.label, e.units,
                    [a](Array1<float>& w) {
                      for (long i = 1; i <= w.size(); ++i) w(i) = i <= a->size() ? (*a)(i) : 0.0f;
                    },
                    [name](const Array1<float>& w) { kept().step_read[name] = w; }});
  }
  // Three time levels: the level before, from which the next step's level before last is taken.
  if (three_levels()) {
    auto prev = [&list](const std::string& name, const std::string& label, const char* units,
                        std::function<float(long)> value) {
      list.push_back({name, label, units,
                      [value](Array1<float>& w) {
                        for (long i = 1; i <= w.size(); ++i) w(i) = i <= g_geo.ncells ? value(i) : 0.0f;
                      },
                      [name](const Array1<float>& w) { kept().step_read[name] = w; }});
    };
    prev("Previous_Water_Pressure", "prev-p", "m^2/s^2", [](long i) { return g_flow.p1(i); });
    prev("Previous_Depth", "prev-h", "m", [](long i) { return g_flow.h1(i); });
    prev("Previous_Velocity_X", "prev-u", "m/s", [](long i) { return g_flow.u1(i); });
    prev("Previous_Velocity_Y", "prev-v", "m/s", [](long i) { return g_flow.v1(i); });
    prev("Previous_Wet", "prev-wet", "none", [](long i) { return static_cast<float>(g_flow.iwet1(i)); });
  }
}

// The highest water level so far.
void add_max_eta(std::vector<HotExtraField>& list) {
  FLOW_DEF& f = g_flow;
  if (g_out.wsemaxout && f.etamax.size() > 0)
    list.push_back({"Maximum_Water_Elevation", "maxeta", "m",
                    [&f](Array1<float>& w) {
                      for (long i = 1; i <= w.size(); ++i) w(i) = i <= f.etamax.size() ? f.etamax(i) : 0.0f;
                    },
                    [&f](const Array1<float>& w) {
                      for (long i = 1; i <= w.size() && i <= f.etamax.size(); ++i) f.etamax(i) = w(i);
                    }});
}

// The statistics windows open at the write.
void add_stat_state(std::vector<HotExtraField>& list) {
  STAT_DEF& s = g_stat;
  for (int k = 1; k <= nstatgroups; ++k) {
    if (!s.statgroup(k).on) continue;
    const std::string group = kStatGroupNames[k - 1];
    list.push_back({"Stat_Count_" + group, "stat-count-" + lower(group), "none",
                    [k](Array1<float>& w) { w.fill(static_cast<float>(g_stat.statgroup(k).count)); },
                    [k](const Array1<float>& w) {
                      const float c = w.size() > 0 ? w(1) : 0.0f;
                      g_stat.statgroup(k).count = c >= 0.0f && c < 1.0e9f ? static_cast<int>(std::lround(c)) : 0;
                    }});
  }
  STAT_HOT_FIELDS([&](const std::string& name, Array1<float>& a) {
    Array1<float>* p = &a;
    list.push_back({"Stat_" + name, "stat-" + name, "none",
                    [p](Array1<float>& w) {
                      for (long i = 1; i <= w.size(); ++i) w(i) = i <= p->size() ? (*p)(i) : 0.0f;
                    },
                    [p](const Array1<float>& w) {
                      for (long i = 1; i <= w.size() && i <= p->size(); ++i) (*p)(i) = w(i);
                    }});
  });
}

// The kept preconditioners.
void add_precond_state(std::vector<HotExtraField>& list) {
  for (PrecondHotField& p : precond_hot_fields(kept_equations(), g_flow.acoef.extent(1))) list.push_back({p.name, p.label, "none", p.get, p.set});
}

void add_step_count(std::vector<HotExtraField>& list) {
  // The step counter (the next step's time-level scheme and the step lines count on from it).
  list.push_back({"Step_Count", "ntime", "none",
                  [](Array1<float>& w) { w.fill(static_cast<float>(g_time.ntime)); },
                  [](const Array1<float>& w) {
                    const float v = w.size() > 0 ? w(1) : 0.0f;
                    if (v >= 0.0f && v < 1.6e7f) g_time.ntime = static_cast<int>(v);
                  }});
}

void add_sediment_state(std::vector<HotExtraField>& list) {
  // The sediment step starts from the last step's bed change (which side of the mixing-layer
  // bottom the first iteration sorts from) and the class concentration gradients (the deferred
  // corrections of the first iteration).
  SED_DEF& sd = g_sed;
  if (sd.sedtrans && sd.dzb.size() > 0) {
    add_cells(list, "Bed_Change", "sed-dzb", "m", &sd.dzb);
    for (int k = 1; k <= sd.nsed && k <= sd.dCtkx.extent(2) && k <= sd.dCtky.extent(2); ++k) {
      add_column(list, "Concentration_Gradient_X" + class_label(k), "sed-dcx" + class_label(k), "kg/m^4", &sd.dCtkx, k);
      add_column(list, "Concentration_Gradient_Y" + class_label(k), "sed-dcy" + class_label(k), "kg/m^4", &sd.dCtky, k);
    }
    // The last step's correction factors (the next step's storage term divides by them; derived
    // again here they would see the friction and depths over the changed bed) and its bed source
    // (the first iteration's erosion limit reads it before the slope term is formed again).
    if (sd.btkprofile > 0)
      for (int k = 1; k <= sd.nsed && k <= sd.btk.extent(2); ++k)
        add_column(list, "Correction_Factor" + class_label(k), "sed-btk" + class_label(k), "none", &sd.btk, k);
    if (sd.bedslope)
      for (int k = 1; k <= sd.nsed && k <= sd.Sb.extent(2); ++k)
        add_column(list, "Bed_Source" + class_label(k), "sed-sb" + class_label(k), "kg/m^2/s", &sd.Sb, k);
    if (three_levels() && sd.Ctk2.allocated()) {
      auto previous = [&list](const std::string& name, const std::string& label, const char* units,
                              const Array2<float>* now, Array2<float>* stage, int k) {
        list.push_back({name, label, units, [now, k](Array1<float>& w) { column_of(*now, k, w); },
                        [now, stage, k](const Array1<float>& w) {
                          if (stage->extent(1) != now->extent(1) || stage->extent(2) != now->extent(2))
                            stage->resize(now->extent(1), now->extent(2), 0.0f);
                          set_column(*stage, k, w, g_geo.ncells);
                        }});
      };
      for (int k = 1; k <= sd.nsed && k <= sd.Ctk1.extent(2); ++k)
        previous("Concentration_Previous" + class_label(k), "sed-c1" + class_label(k), "kg/m^3", &sd.Ctk1,
                 &kept().prev_ctk, k);
      if (sd.btkprofile > 0 && sd.btk2.allocated())
        for (int k = 1; k <= sd.nsed && k <= sd.btk1.extent(2); ++k)
          previous("Correction_Factor_Previous" + class_label(k), "sed-btk1" + class_label(k), "none", &sd.btk1,
                   &kept().prev_btk, k);
    }
  }
}

void add_bed_gradient_entry(std::vector<HotExtraField>& list) {
  SED_DEF& sd = g_sed;
  // The bed gradients the last evaluation started from, where cells reconstruct their
  // gradients from them: the start-up's evaluation then gives the gradients of the last step.
  // The sediment step and the dredging update evaluate them; each keeps its start values.
  if (!all_cells_regular(g_geo) && ((sd.sedtrans && sd.dzb.size() > 0) || g_dredge.dredgeon))
    for (int d = 0; d < 2; ++d) {
      Array1<float>* entry = d == 0 ? &sd.dzbxentry : &sd.dzbyentry;
      Array1<float>* grad = d == 0 ? &g_geo.dzbx : &g_geo.dzby;
      list.push_back({d == 0 ? "Bed_Gradient_Entry_X" : "Bed_Gradient_Entry_Y", d == 0 ? "sed-dzbx0" : "sed-dzby0",
                      "none",
                      [entry](Array1<float>& w) {
                        for (long i = 1; i <= w.size(); ++i) w(i) = i <= entry->size() ? (*entry)(i) : 0.0f;
                      },
                      [entry, grad](const Array1<float>& w) {
                        for (long i = 1; i <= w.size() && i <= grad->size(); ++i) (*grad)(i) = w(i);
                        *entry = *grad;
                      }});
    }
}

// Salinity and temperature: their level before and their gradients.
void add_scalar_state(std::vector<HotExtraField>& list) {
  if (three_levels()) {
    auto previous = [&list](const std::string& name, const std::string& label, const char* units,
                            const Array1<float>* now, Array1<float>* stage) {
      list.push_back({name, label, units,
                      [now](Array1<float>& w) {
                        for (long i = 1; i <= w.size(); ++i) w(i) = i <= now->size() ? (*now)(i) : 0.0f;
                      },
                      [stage](const Array1<float>& w) { *stage = w; }});
    };
    if (g_sal.saltrans && g_sal.sal2.allocated())
      previous("Salinity_Previous", "prev-sal", "ppt", &g_sal.sal1, &kept().prev_sal);
    if (g_heat.heattrans && g_heat.heat2.allocated())
      previous("Temperature_Previous", "prev-heat", "deg C", &g_heat.heat1, &kept().prev_heat);
  }
  // Salinity and temperature gradients on grids with joint or polygonal cells: their
  // reconstruction terms are formed from what the arrays held before, so the first outer
  // iteration after a restart reads the last step's.
  if (!all_cells_regular(g_geo)) {
    if (g_sal.saltrans && g_sal.dsalx.size() >= g_geo.ncells && g_sal.dsaly.size() >= g_geo.ncells) {
      add_cells(list, "Salinity_Gradient_X", "sal-grad-x", "ppt/m", &g_sal.dsalx);
      add_cells(list, "Salinity_Gradient_Y", "sal-grad-y", "ppt/m", &g_sal.dsaly);
    }
    if (g_heat.heattrans && g_heat.dheatx.size() >= g_geo.ncells && g_heat.dheaty.size() >= g_geo.ncells) {
      add_cells(list, "Temperature_Gradient_X", "heat-grad-x", "deg C/m", &g_heat.dheatx);
      add_cells(list, "Temperature_Gradient_Y", "heat-grad-y", "deg C/m", &g_heat.dheaty);
    }
  }
}

void add_bed_and_held_water(std::vector<HotExtraField>& list) {
  FLOW_DEF& f = g_flow;
  SED_DEF& sd = g_sed;
  // Dredging moves the bed also without sediment transport, which then stores no depths.
  if (g_dredge.dredgeon && !sd.sedtrans)
    list.push_back({"Dredged_Bed_Elevation", "dredged-zb", "m",
                    [](Array1<float>& w) {
                      for (long i = 1; i <= w.size(); ++i) w(i) = i <= g_geo.zb.size() ? g_geo.zb(i) : 0.0f;
                    },
                    [](const Array1<float>& w) {
                      for (long i = 1; i <= g_geo.ncells && i <= w.size(); ++i) g_geo.zb(i) = w(i);
                    }});
  // The water the dry cells keep.
  if (f.hheld.size() > 0) add_cells(list, "Held_Depth", "held-depth", "m", &f.hheld);
  // The film of the cells that started dry (a file without it: none).
  if (f.hfilm.size() > 0) add_cells(list, "Film_Depth", "film-depth", "m", &f.hfilm);
}

// The structures, the open boundaries' dummy cells and the cross-shore state.
void add_packed_states(std::vector<HotExtraField>& list) {
  add_packed(list, "Structure_", "structure-", kStructNames, 1, structhooks::state_size(),
             [](int) { return structhooks::state_values(); }, kept().struct_read);
  add_packed(list, "Open_Dummy_", "open-dummy-", kDummyNames, kDummyArrays, static_cast<long>(open_dummies().size()),
             [](int a) {
               std::vector<float> v;
               for (int gh : open_dummies()) v.push_back(dummy_value(a, gh));
               return v;
             },
             kept().dummy_read);
  add_packed(list, "Cross_Shore_", "cross-shore-", kXshoreNames, kXshoreArrays, static_cast<long>(xshore_values(2).size()),
             [](int a) { return xshore_values(a); }, kept().xshore_read);
}

void add_ramp_starts(std::vector<HotExtraField>& list) {
  // Inside the ramp only (a file written after it does not carry them).
  if (g_time.ramp < 1.0f)
    add_packed(list, "Ramp_Start_", "ramp-start-", kRampNames, kRampArrays, static_cast<long>(ramp_slots().size()),
               [](int a) {
                 std::vector<float> v;
                 for (const RampSlot& r : ramp_slots()) v.push_back(ramp_value(a, r));
                 return v;
               },
               kept().ramp_read);
  if (g_time.ramp < 1.0f && g_sal.saltrans)
    add_packed(list, "Salinity_Ramp_Start_", "sal-ramp-start-", kScalarRampNames, kScalarRampArrays,
               static_cast<long>(sal_ramp_slots().size()),
               [](int a) { return scalar_ramp_values(sal_ramp_slots(), a); }, kept().sal_ramp_read);
  if (g_time.ramp < 1.0f && g_heat.heattrans)
    add_packed(list, "Temperature_Ramp_Start_", "heat-ramp-start-", kScalarRampNames, kScalarRampArrays,
               static_cast<long>(heat_ramp_slots().size()),
               [](int a) { return scalar_ramp_values(heat_ramp_slots(), a); }, kept().heat_ramp_read);
}

using ExtraGroup = void (*)(std::vector<HotExtraField>&);
constexpr ExtraGroup kExtraGroups[] = {
    add_viscosity,     add_face_values,    add_step_values,        add_max_eta,      add_stat_state,
    add_precond_state, add_step_count,     add_double_fields,      add_sediment_state, add_bed_gradient_entry,
    add_scalar_state,  add_bed_and_held_water, add_packed_states,  add_wave_pieces,  add_ramp_starts,
};

}  // namespace

bool hot_extra_range(const std::string& name, float& lo, float& hi, std::string& rule) {
  lo = 0.0f;
  if (name == "Held_Depth") {  // the water a dry cell keeps: never negative
    hi = kIcLimitLevel;
    rule = "Held depths must lie between 0 and " + exact_text(kIcLimitLevel) + " m";
    return true;
  }
  if (name == "Film_Depth") {
    // A dry cell's level is raised to the drying depth at most, so its film lies between 0 and
    // that depth (and the rounding of its level less its bed).
    const float hdry = g_flow.hdry;
    hi = hdry * 1.001f + 1.0e-3f;
    rule = "Film depths must lie between 0 and the drying depth, " + exact_text(hdry) + " m";
    return true;
  }
  return false;
}

std::vector<HotExtraField> hot_extra_fields() {
  std::vector<HotExtraField> list;
  for (ExtraGroup add : kExtraGroups) add(list);
  return list;
}

// Warnings of fields a hot start of an older build lacks: each field is named once, by the
// warning of its own group when it has one, else in the list of the rest.
static void warn_missing_fields(const std::vector<HotExtraField>& all, const std::vector<std::string>& found) {
  const HOT_DEF& h = g_hot;
  auto has = [&](const std::string& name) { return std::find(found.begin(), found.end(), name) != found.end(); };
  if (g_flow.volbalance && !kept().balance_ok && !outputs_start_afresh()) {
    // Written before the sums were kept: the continued run balances from its start.
    DIAG_PRINT_WARNING("Water balance sums not found in initial condition: " + rtrim(h.icfile),
                       "  The cumulative water balance starts at the initial condition time");
  }
  std::vector<std::string> told;  // missing fields named by a warning of their own
  // Written before the salinity and temperature gradients were kept: the first step after the
  // restart starts their reconstruction terms afresh (a continued run then differs slightly). The
  // explicit solver does not use them.
  for (const char* twin : {"Salinity", "Temperature"}) {
    const std::string x = std::string(twin) + "_Gradient_X", y = std::string(twin) + "_Gradient_Y";
    bool offered = false;
    for (const HotExtraField& e : all) offered = offered || e.name == x;
    if (offered && g_flow.nfsch == 0 && !(has(x) && has(y)) && !outputs_start_afresh()) {
      DIAG_PRINT_WARNING(std::string(twin) + " gradients not found in initial condition: " + rtrim(h.icfile),
                         "  The first step after the restart evaluates them afresh");
      told.insert(told.end(), {x, y});
    }
  }
  // A hot start of an older build (it has the bed-stress velocity) written before the bed shear
  // was kept: the start-up derives it from the restored depths (a continued run then differs
  // slightly where the bed moved after the last friction evaluation).
  std::string noshear;
  for (const char* name : {"Bed_Shear_Stress", "Bed_Shear_Velocity", "Bed_Roughness_Length"}) {
    bool offered = false;
    for (const HotExtraField& e : all) offered = offered || e.name == name;
    if (offered && !has(name)) noshear += (noshear.empty() ? "" : ", ") + std::string(name);
  }
  if (!noshear.empty() && has("Bed_Stress_Velocity") && !outputs_start_afresh()) {
    DIAG_PRINT_WARNING("Bed shear not found in initial condition: " + rtrim(h.icfile),
                       "  Missing: " + noshear, "  The first step after the restart derives it afresh");
    told.insert(told.end(), {"Bed_Shear_Stress", "Bed_Shear_Velocity", "Bed_Roughness_Length"});
  }
  if (g_dredge.dredgeon && !kept().dredge_state_ok) {
    // Written before dredging was kept, or by a run with other operations.
    DIAG_PRINT_WARNING("Dredging state not found in initial condition: " + rtrim(h.icfile),
                       "  The dredge operations start afresh");
  }
  // A hot start of an earlier build (or of a run set up otherwise) lacks fields this build
  // writes: the run goes on without them and is not the exact continuation. A file holding none
  // of them is an initial condition of another kind (a solution), which claims no such thing.
  // The ramp's start values are written inside the ramp only: a file of a time at or after its
  // end lacks them by right.
  const bool after_ramp = h.ictime >= g_time.rampdur;
  std::vector<std::string> missing;
  // An explicit run's file holds the wave fields alone of this list; its own state is read apart.
  const std::vector<HotExtraField> expected = g_flow.nfsch == 1 ? hot_wave_fields() : all;
  for (const HotExtraField& e : expected) {
    const bool ramp_field = e.name.find("Ramp_Start_") != std::string::npos;
    // Fields a warning of their own has named are not named again.
    const bool named = std::find(told.begin(), told.end(), e.name) != told.end() || e.name == "Film_Depth";
    if (!has(e.name) && !(ramp_field && after_ramp) && !named && !wave_chunk_past_end(e.name, all, has))
      missing.push_back(e.name);
  }
  if (!found.empty() && !missing.empty()) {
    std::string names;
    const size_t shown = std::min<size_t>(missing.size(), 12);
    for (size_t k = 0; k < shown; ++k) names += (k > 0 ? ", " : "") + missing[k];
    if (missing.size() > shown) names += " and " + std::to_string(missing.size() - shown) + " more";
    DIAG_PRINT_WARNING("Hot-start fields this version writes not found in initial condition: " + rtrim(h.icfile),
                       "  Missing: " + names,
                       "  The run continues without them: it is not the exact continuation of the run that wrote the file");
  }
}

void hot_extra_fields_done(const std::vector<std::string>& found) {
  HOT_DEF& h = g_hot;
  auto has = [&](const std::string& name) { return std::find(found.begin(), found.end(), name) != found.end(); };
  const std::vector<HotExtraField> all = hot_extra_fields();
  bool vis = false, visall = true, stat = false, statall = true, dummyall = true;
  bool pcall[7] = {true, true, true, true, true, true, true};
  bool ramp = false, rampall = true;
  bool salramp = false, salrampall = true, heatramp = false, heatrampall = true;
  bool structs = false, structall = true;
  kept().held_ok = has("Held_Depth");
  bool xshoreall = true;
  bool btk = false, btkall = true;
  bool prev = false, prevall = true;
  bool face = false, faceall = true;
  for (const HotExtraField& e : all) {
    if (e.name.rfind("Concentration_Previous_", 0) == 0 || e.name.rfind("Correction_Factor_Previous_", 0) == 0) {
      prev = true;
      prevall = prevall && has(e.name);
    } else if (e.name.rfind("Correction_Factor_", 0) == 0) {
      btk = true;
      btkall = btkall && has(e.name);
    } else if (e.name.rfind("Cross_Shore_", 0) == 0) {
      xshoreall = xshoreall && has(e.name);
    } else if (e.name.rfind("Open_Dummy_Zb_", 0) == 0) {
      if (!has(e.name)) kept().dummy_read[kDummyZb].clear();
    } else if (e.name.rfind("Open_Dummy_", 0) == 0) {
      dummyall = dummyall && has(e.name);
    } else if (e.name.rfind("Structure_", 0) == 0) {
      structs = true;
      structall = structall && has(e.name);
    } else if (e.name.rfind("Salinity_Ramp_Start_", 0) == 0) {
      salramp = true;
      salrampall = salrampall && has(e.name);
    } else if (e.name.rfind("Temperature_Ramp_Start_", 0) == 0) {
      heatramp = true;
      heatrampall = heatrampall && has(e.name);
    } else if (e.name.rfind("Ramp_Start_", 0) == 0) {
      ramp = true;
      rampall = rampall && has(e.name);
    } else if (e.name.rfind("Preconditioner", 0) == 0 && e.name.size() > 14) {
      const int k = e.name[14] - '0';
      if (k >= 0 && k <= 6) pcall[k] = pcall[k] && has(e.name);
    } else if (e.name.rfind("Eddy_Viscosity", 0) == 0) {
      vis = true;
      visall = visall && has(e.name);
    } else if (e.name.rfind("Face_Pressure", 0) == 0 || e.name.rfind("Face_Depth", 0) == 0) {
      face = true;
      faceall = faceall && has(e.name);
    } else if (e.name.rfind("Stat_", 0) == 0) {
      stat = true;
      statall = statall && has(e.name);
    }
  }
  xshore_restore(xshoreall);
  kept().btk_ok = btk && btkall;
  kept().prev_ok = prev && prevall;
  kept().prev_sal_ok = has("Salinity_Previous");
  kept().prev_heat_ok = has("Temperature_Previous");
  h.icvisk = vis && visall;
  kept().face_ok = face && faceall;
  h.icstat = stat && statall;
  for (int k : kept_equations()) precond_hot_done(k, pcall[k]);
  kept().dredge_state_ok = false;
  kept().balance_ok = false;
  kept().clock = ClockState{};
  double_groups_done(has);
  warn_missing_fields(all, found);
  kept().dummy_ok = dummyall;
  kept().ramp_ok = ramp && rampall;
  kept().sal_ramp_ok = salramp && salrampall;
  kept().heat_ramp_ok = heatramp && heatrampall;
  kept().struct_ok = structs && structall;
  if (!kept().ramp_ok)
    for (Array1<float>& r : kept().ramp_read) r.clear();
  if (!dummyall)
    for (Array1<float>& r : kept().dummy_read) r.clear();
  if (stat && !statall) {
    // An initial condition without the accumulators (written before they were kept, or by
    // another source): the open windows start empty here instead of taking closed-window values.
    for (int k = 1; k <= nstatgroups; ++k) g_stat.statgroup(k).count = 0;
    STAT_HOT_FIELDS([](const std::string& name, Array1<float>& a) {
      a.fill(name == "WSE_Min" || name == "Salinity_Min" ? 1.0e20f : 0.0f);
    });
    DIAG_PRINT_WARNING("Statistics accumulators not found in initial condition: " + rtrim(h.icfile),
                       "  The open statistics windows start at the initial condition time");
  }
}

bool hot_restore_open_dummies() {
  const bool ok = kept().dummy_ok;
  kept().dummy_ok = false;
  const std::vector<int> gh = open_dummies();
  const long n = static_cast<long>(gh.size());
  bool sized = n > 0;
  for (int a = 0; a < kDummyArrays; ++a) sized = sized && (a == kDummyZb || kept().dummy_read[a].size() == n);
  for (long j = 1; sized && j <= n; ++j) sized = std::lround(kept().dummy_read[6](j)) == gh[j - 1];
  if (ok && sized) {
    FLOW_DEF& f = g_flow;
    for (long j = 1; j <= n; ++j) {
      const int c = gh[j - 1];
      f.p(c) = kept().dummy_read[0](j);
      f.u(c) = kept().dummy_read[1](j);
      f.v(c) = kept().dummy_read[2](j);
      f.h(c) = kept().dummy_read[3](j);
      f.eta(c) = kept().dummy_read[4](j);
      f.iwet(c) = static_cast<int>(std::lround(kept().dummy_read[5](j)));
      if (kept().dummy_read[kDummyZb].size() == n) g_geo.zb(c) = kept().dummy_read[kDummyZb](j);
      // The step never sets a dummy cell's speed: it keeps the value the start gave it, as in
      // the uninterrupted run.
      const float uv = f.uv(c);
      hot_start_levels(c);
      f.uv(c) = uv;
    }
  }
  for (Array1<float>& r : kept().dummy_read) r.clear();
  return ok && sized;
}

bool hot_restore_ramp_starts() {
  const bool ok = kept().ramp_ok;
  kept().ramp_ok = false;
  const std::vector<RampSlot> slots = ramp_slots();
  const long n = static_cast<long>(slots.size());
  bool sized = ok && n > 0;
  for (int a = 0; a < kRampArrays; ++a) sized = sized && kept().ramp_read[a].size() == n;
  for (long j = 1; sized && j <= n; ++j) {
    const RampSlot& r = slots[static_cast<size_t>(j - 1)];
    *r.level = kept().ramp_read[0](j);
    if (r.u) *r.u = kept().ramp_read[1](j), *r.v = kept().ramp_read[2](j);
  }
  for (Array1<float>& r : kept().ramp_read) r.clear();
  return sized;
}

bool hot_restore_scalar_ramp_starts(bool heat) {
  bool& ok = heat ? kept().heat_ramp_ok : kept().sal_ramp_ok;
  const bool read = ok;
  ok = false;
  return scalar_ramp_restore(read, heat ? heat_ramp_slots() : sal_ramp_slots(),
                             heat ? kept().heat_ramp_read : kept().sal_ramp_read);
}

void hot_restore_clock() {
  TIME_DEF& t = g_time;
  ClockState& c = kept().clock;
  // Only for the run that wrote it: the same base step, and the time the file says (an
  // INITIAL_CONDITION_TIME of another time starts the clock there, with the full step).
  if (!c.read || c.dtime0 != t.dtime0 || std::fabs(c.timesec8 - t.timesec8) > 1.0) {
    c = ClockState{};
  } else {
    t.timesec8 = c.timesec8;
    t.timesec = static_cast<float>(t.timesec8);
    t.timehrs = t.timesec / 3600.0f;
    t.stime = t.timesec;
    t.dtime8 = c.dtime8;
    t.dtime = t.dtime1 = static_cast<float>(c.dtime8);
    t.ndtred = c.ndtred;
    t.nstep = c.nstep;
  }
  hot_recurring_slot_at(t.timesec8);
}

bool hot_held_depth_restored() {
  const bool ok = kept().held_ok;
  kept().held_ok = false;
  return ok;
}

bool hot_sed_factors_restored() {
  const bool ok = kept().btk_ok;
  kept().btk_ok = false;
  return ok;
}

void hot_previous_levels_restore() {
  const long n = g_geo.ncells;
  const bool hot = !g_hot.coldstart;
  SED_DEF& s = g_sed;
  if (hot && kept().prev_ok && s.sedtrans && !g_hot.iceqconc) {
    auto put = [n](const Array2<float>& stage, Array2<float>& a) {
      if (stage.extent(2) != a.extent(2)) return;
      for (int k = 1; k <= a.extent(2); ++k)
        for (long i = 1; i <= n && i <= a.extent(1) && i <= stage.extent(1); ++i) a(i, k) = stage(i, k);
    };
    if (s.Ctk2.allocated()) put(kept().prev_ctk, s.Ctk2);
    if (kept().prev_btk.size() > 0 && s.btk2.allocated()) put(kept().prev_btk, s.btk2);
  }
  auto put1 = [n](const Array1<float>& stage, Array1<float>& a) {
    for (long i = 1; i <= n && i <= a.size() && i <= stage.size(); ++i) a(i) = stage(i);
  };
  if (hot && kept().prev_sal_ok && g_sal.saltrans) put1(kept().prev_sal, g_sal.sal2);
  if (hot && kept().prev_heat_ok && g_heat.heattrans) put1(kept().prev_heat, g_heat.heat2);
  kept().prev_ok = kept().prev_sal_ok = kept().prev_heat_ok = false;
  kept().prev_ctk.clear();
  kept().prev_btk.clear();
  kept().prev_sal.clear();
  kept().prev_heat.clear();
}

void hot_keep_written_state() {
  const FLOW_DEF& f = g_flow;
  WrittenState& w = kept().written;
  w.u = f.u;
  w.v = f.v;
  w.wet = f.iwet;
  if (g_hot.icflux) w.flux = f.flux;
  if (kept().held_ok) w.hheld = f.hheld;
  w.hfilm = f.hfilm;
}

void hot_keep_written_dummies() {
  WrittenState& w = kept().written;
  w.dummy_wet.clear();
  w.dummy_eta.clear();
  if (w.wet.size() == 0) return;
  for (int gh : open_dummies()) {
    w.dummy_wet.emplace_back(gh, g_flow.iwet(gh));
    w.dummy_eta.emplace_back(gh, g_flow.eta(gh));
  }
}

void HOT_RESTORE_STEP_STATE() {
  FLOW_DEF& f = g_flow;
  const long n = g_geo.ncells;
  const bool hot = !g_hot.coldstart;
  if (hot && g_hot.icvisk) {
    for (long i = 1; i <= n && i <= kept().vis_read.size() && i <= f.vis.size(); ++i) f.vis(i) = kept().vis_read(i);
    if (kept().visk_read.extent(1) == f.visk.extent(1))
      for (long i = 1; i <= n && i <= kept().visk_read.extent(2); ++i)
        for (int k = 1; k <= f.visk.extent(1); ++k) f.visk(k, i) = kept().visk_read(k, i);
  }
  const long nD = g_geo.ncellsD;
  const bool dummyvis = hot && kept().dummy_vis_read[0].size() == nD - n && f.vis.size() >= nD;
  if (dummyvis)
    for (long j = 1; j <= nD - n; ++j) f.vis(n + j) = kept().dummy_vis_read[0](j);
  kept().dummy_vis_read[0].clear();
  // A file without them (written before they were kept) leaves the start-up's own.
  const HOT_KEPT& kp = kept();
  if (hot && kp.face_ok && kp.pk_read.extent(1) == f.pk.extent(1) && kp.hk_read.extent(1) == f.hk.extent(1)) {
    const int nfk = f.pk.extent(1);
    for (long i = 1; i <= n && i <= kept().pk_read.extent(2) && i <= kept().hk_read.extent(2); ++i)
      for (int k = 1; k <= nfk; ++k) {
        f.pk(k, i) = kept().pk_read(k, i);
        f.hk(k, i) = kept().hk_read(k, i);
      }
  }
  // Polygonal cells read their dummy neighbours' face pressure and viscosity (the skewness
  // terms): the step left there the values of their active cells, which were just put back. The
  // dummy viscosities read from the file stay as read: the step sets only those beside wet
  // cells, and a dry cell's dummy keeps what it held.
  const GEO_DEF& g = g_geo;
  if (hot && skew_from_cell_gradients(g) && f.pk.extent(2) >= g.ncellsD && f.vis.size() >= g.ncellsD)
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int j = g.cell2cell(k, i);
        if (j <= n) continue;
        f.pk(g.nbrface(k, i), j) = f.pk(k, i);
        if (!dummyvis) f.vis(j) = f.vis(i);
      }
  if (hot && kept().clock.read) {
    // The verdict and residual of the last step, which decide the next step's size.
    g_solv.convstat = kept().clock.convstat;
    f.ressolv(1) = kept().clock.resp;
  }
  kept().clock = ClockState{};
  if (hot) {
    for (const StepField& e : step_fields()) {
      const auto it = kept().step_read.find(e.name);
      if (it == kept().step_read.end()) continue;
      for (long i = 1; i <= n && i <= it->second.size(); ++i) (*e.a)(i) = it->second(i);
    }
    WrittenState& w = kept().written;
    for (long i = 1; i <= n && i <= w.u.size() && i <= w.v.size(); ++i) {
      f.u(i) = f.u1(i) = w.u(i);
      f.v(i) = f.v1(i) = w.v(i);
    }
    if (w.wet.size() >= n) {
      // Cells and open dummies as written, closed dummies dry.
      for (long i = 1; i <= n; ++i) f.iwet(i) = w.wet(i);
      for (const auto& [gh, wet] : w.dummy_wet) f.iwet(gh) = wet;
      for (const auto& [gh, eta] : w.dummy_eta) f.eta(gh) = eta;
      for (long i = 1; i <= nD; ++i) f.iwet1(i) = f.iwet(i);
      // The gradient operator of the wet cells as the last step left it.
      DER_REBUILD_WET(g_flow.iwet);
    }
    if (w.flux.extent(1) == f.flux.extent(1) && w.flux.extent(2) == f.flux.extent(2)) f.flux = f.flux1 = w.flux;
    for (long i = 1; i <= n && i <= w.hheld.size() && i <= f.hheld.size(); ++i) f.hheld(i) = w.hheld(i);
    // The film of the cells that started dry, and the depth a wet one moves with.
    for (long i = 1; i <= n && i <= w.hfilm.size() && i <= f.hfilm.size(); ++i) {
      f.hfilm(i) = w.hfilm(i);
      if (f.hfilm(i) > 0.0f && f.iwet(i) == 1) f.h(i) = f.h1(i) = MOMENTUM_DEPTH(i, f.p(i), g_geo.zb(i));
    }
    // The level before last as the uninterrupted run's time-level shift leaves it.
    const char* const prev[5] = {"Previous_Water_Pressure", "Previous_Depth", "Previous_Velocity_X",
                                 "Previous_Velocity_Y", "Previous_Wet"};
    bool all = three_levels();
    for (const char* name : prev) all = all && kept().step_read.count(name) && kept().step_read[name].size() >= n;
    if (all) {
      std::map<std::string, Array1<float>>& s = kept().step_read;
      const Array1<float>&p1 = s[prev[0]], &h1 = s[prev[1]], &u1 = s[prev[2]], &v1 = s[prev[3]], &wet1 = s[prev[4]];
      for (long i = 1; i <= n; ++i) {
        const int w1 = static_cast<int>(std::lround(wet1(i)));
        f.p2(i) = HELD_PRESSURE(p1(i), g_geo.zb(i), w1, i);
        f.h2(i) = HELD_DEPTH(h1(i), w1);
        f.u2(i) = u1(i);
        f.v2(i) = v1(i);
      }
    }
  }
  kept().vis_read.clear();
  kept().visk_read = Array2<float>();
  kept().pk_read = Array2<float>();
  kept().hk_read = Array2<float>();
  kept().face_ok = false;
  kept().step_read.clear();
  kept().written = WrittenState{};
}

void HOT_RESTORE_STRUCTURES() {
  const bool ok = kept().struct_ok;
  kept().struct_ok = false;
  Array1<float>& r = kept().struct_read[0];
  if (!g_hot.coldstart && ok && r.size() == structhooks::state_size())
    structhooks::set_state_values(std::vector<float>(r.begin(), r.end()));
  r.clear();
}

}  // namespace tqr
