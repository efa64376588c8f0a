// The restart state beyond the primary fields: eddy viscosities, the running maximum water level
// and the statistics accumulators, written and read alike by both hot-start forms.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "hotstart/hotstart_private.h"
#include "output/output.h"
#include "sediment/sediment.h"
#include "solvers/solvers_lib.h"
#include "statistics/statistics.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// Viscosities read from the initial condition, put back once the start-up has recomputed its own.
Array1<float> g_vis_read;
Array2<float> g_visk_read;

const char* const kStatGroupNames[nstatgroups] = {"Flow", "Sediment", "Salinity", "Wave"};

// The dummy cells behind the open faces carry the boundary values the last step set (levels,
// velocities, depths, wet flags), which the next step reads. They are stored packed, pair by
// pair in string order, in as many cell-sized fields as the pairs need.
// "Cell" holds each pair's dummy cell number, so a run whose strings differ from the writer's
// does not take another string's values. "Zb" is the dummy cell's bed, which a run with bed
// change leaves behind its boundary cell's; a file without it gives the boundary cell's bed.
constexpr int kDummyArrays = 8;
constexpr int kDummyZb = 7;
const char* const kDummyNames[kDummyArrays] = {"P", "U", "V", "H", "Eta", "Wet", "Cell", "Zb"};
Array1<float> g_dummy_read[kDummyArrays];
bool g_dummy_ok = false;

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
constexpr int kRampArrays = 3;
const char* const kRampNames[kRampArrays] = {"Level", "U", "V"};
Array1<float> g_ramp_read[kRampArrays];
bool g_ramp_ok = false;
bool g_held_ok = false;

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

}  // namespace

std::vector<HotExtraField> hot_extra_fields() {
  FLOW_DEF& f = g_flow;
  std::vector<HotExtraField> list;
  const int nfaces = f.visk.extent(1);
  if (f.vis.size() > 0 && nfaces > 0) {
    list.push_back({"Eddy_Viscosity", "vis", "m^2/s", [&f](Array1<float>& w) {
                      for (long i = 1; i <= w.size(); ++i) w(i) = i <= f.vis.size() ? f.vis(i) : 0.0f;
                    },
                    [](const Array1<float>& w) { g_vis_read = w; }});
    for (int k = 1; k <= nfaces; ++k)
      list.push_back({"Eddy_Viscosity_Face" + std::to_string(k), "visk" + std::to_string(k), "m^2/s",
                      [&f, k](Array1<float>& w) {
                        for (long i = 1; i <= w.size(); ++i) w(i) = i <= f.visk.extent(2) ? f.visk(k, i) : 0.0f;
                      },
                      [&f, k](const Array1<float>& w) {
                        if (g_visk_read.extent(1) != f.visk.extent(1) || g_visk_read.extent(2) != f.visk.extent(2))
                          g_visk_read = f.visk;
                        for (long i = 1; i <= w.size() && i <= g_visk_read.extent(2); ++i) g_visk_read(k, i) = w(i);
                      }});
  }
  if (g_out.wsemaxout && f.etamax.size() > 0)
    list.push_back({"Maximum_Water_Elevation", "maxeta", "m",
                    [&f](Array1<float>& w) {
                      for (long i = 1; i <= w.size(); ++i) w(i) = i <= f.etamax.size() ? f.etamax(i) : 0.0f;
                    },
                    [&f](const Array1<float>& w) {
                      for (long i = 1; i <= w.size() && i <= f.etamax.size(); ++i) f.etamax(i) = w(i);
                    }});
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
  for (PrecondHotField& p : precond_hot_fields()) list.push_back({p.name, p.label, "none", p.get, p.set});
  // The sediment step starts from the last step's bed change (which side of the mixing-layer
  // bottom the first iteration sorts from) and the class concentration gradients (the deferred
  // corrections of the first iteration).
  SED_DEF& sd = g_sed;
  auto cells = [&list](const std::string& name, const std::string& label, const char* units, Array1<float>* a) {
    list.push_back({name, label, units,
                    [a](Array1<float>& w) {
                      for (long i = 1; i <= w.size(); ++i) w(i) = i <= a->size() ? (*a)(i) : 0.0f;
                    },
                    [a](const Array1<float>& w) {
                      for (long i = 1; i <= g_geo.ncells && i <= w.size() && i <= a->size(); ++i) (*a)(i) = w(i);
                    }});
  };
  auto column = [&list](const std::string& name, const std::string& label, const char* units, Array2<float>* a,
                        int k) {
    list.push_back({name, label, units, [a, k](Array1<float>& w) { column_of(*a, k, w); },
                    [a, k](const Array1<float>& w) { set_column(*a, k, w, g_geo.ncells); }});
  };
  if (sd.sedtrans && sd.dzb.size() > 0) {
    cells("Bed_Change", "sed-dzb", "m", &sd.dzb);
    for (int k = 1; k <= sd.nsed && k <= sd.dCtkx.extent(2) && k <= sd.dCtky.extent(2); ++k) {
      column("Concentration_Gradient_X" + class_label(k), "sed-dcx" + class_label(k), "kg/m^4", &sd.dCtkx, k);
      column("Concentration_Gradient_Y" + class_label(k), "sed-dcy" + class_label(k), "kg/m^4", &sd.dCtky, k);
    }
  }
  // The water the dry cells keep.
  if (f.hheld.size() > 0) cells("Held_Depth", "held-depth", "m", &f.hheld);
  add_packed(list, "Open_Dummy_", "open-dummy-", kDummyNames, kDummyArrays, static_cast<long>(open_dummies().size()),
             [](int a) {
               std::vector<float> v;
               for (int gh : open_dummies()) v.push_back(dummy_value(a, gh));
               return v;
             },
             g_dummy_read);
  // Inside the ramp only (a file written after it does not carry them).
  if (g_time.ramp < 1.0f)
    add_packed(list, "Ramp_Start_", "ramp-start-", kRampNames, kRampArrays, static_cast<long>(ramp_slots().size()),
               [](int a) {
                 std::vector<float> v;
                 for (const RampSlot& r : ramp_slots()) v.push_back(ramp_value(a, r));
                 return v;
               },
               g_ramp_read);
  return list;
}

void hot_extra_fields_done(const std::vector<std::string>& found) {
  HOT_DEF& h = g_hot;
  auto has = [&](const std::string& name) { return std::find(found.begin(), found.end(), name) != found.end(); };
  const std::vector<HotExtraField> all = hot_extra_fields();
  bool vis = false, visall = true, stat = false, statall = true, pcall = true, dummyall = true;
  bool ramp = false, rampall = true;
  g_held_ok = has("Held_Depth");
  for (const HotExtraField& e : all) {
    if (e.name.rfind("Open_Dummy_Zb_", 0) == 0) {
      if (!has(e.name)) g_dummy_read[kDummyZb].clear();
    } else if (e.name.rfind("Open_Dummy_", 0) == 0) {
      dummyall = dummyall && has(e.name);
    } else if (e.name.rfind("Ramp_Start_", 0) == 0) {
      ramp = true;
      rampall = rampall && has(e.name);
    } else if (e.name.rfind("Preconditioner", 0) == 0) {
      pcall = pcall && has(e.name);
    } else if (e.name.rfind("Eddy_Viscosity", 0) == 0) {
      vis = true;
      visall = visall && has(e.name);
    } else if (e.name.rfind("Stat_", 0) == 0) {
      stat = true;
      statall = statall && has(e.name);
    }
  }
  h.icvisk = vis && visall;
  h.icstat = stat && statall;
  precond_hot_done(pcall);
  g_dummy_ok = dummyall;
  g_ramp_ok = ramp && rampall;
  if (!g_ramp_ok)
    for (Array1<float>& r : g_ramp_read) r.clear();
  if (!dummyall)
    for (Array1<float>& r : g_dummy_read) r.clear();
  if (stat && !statall) {
    // An initial condition without the accumulators (written before they were kept, or by
    // another source): the open windows start empty here instead of taking closed-window values.
    for (int k = 1; k <= nstatgroups; ++k) g_stat.statgroup(k).count = 0;
    STAT_HOT_FIELDS([](const std::string& name, Array1<float>& a) {
      a.fill(name == "WSE_Min" || name == "Salinity_Min" ? 1.0e20f : 0.0f);
    });
    DIAG_PRINT_WARNING("Statistics accumulators not found in initial condition: " + rtrim(h.icfile),
                       "  The open statistics windows start at the hot-start time");
  }
}

bool hot_restore_open_dummies() {
  const bool ok = g_dummy_ok;
  g_dummy_ok = false;
  const std::vector<int> gh = open_dummies();
  const long n = static_cast<long>(gh.size());
  bool sized = n > 0;
  for (int a = 0; a < kDummyArrays; ++a) sized = sized && (a == kDummyZb || g_dummy_read[a].size() == n);
  for (long j = 1; sized && j <= n; ++j) sized = std::lround(g_dummy_read[6](j)) == gh[j - 1];
  if (ok && sized) {
    FLOW_DEF& f = g_flow;
    for (long j = 1; j <= n; ++j) {
      const int c = gh[j - 1];
      f.p(c) = g_dummy_read[0](j);
      f.u(c) = g_dummy_read[1](j);
      f.v(c) = g_dummy_read[2](j);
      f.h(c) = g_dummy_read[3](j);
      f.eta(c) = g_dummy_read[4](j);
      f.iwet(c) = static_cast<int>(std::lround(g_dummy_read[5](j)));
      if (g_dummy_read[kDummyZb].size() == n) g_geo.zb(c) = g_dummy_read[kDummyZb](j);
      hot_start_levels(c);
    }
  }
  for (Array1<float>& r : g_dummy_read) r.clear();
  return ok && sized;
}

bool hot_restore_ramp_starts() {
  const bool ok = g_ramp_ok;
  g_ramp_ok = false;
  const std::vector<RampSlot> slots = ramp_slots();
  const long n = static_cast<long>(slots.size());
  bool sized = ok && n > 0;
  for (int a = 0; a < kRampArrays; ++a) sized = sized && g_ramp_read[a].size() == n;
  for (long j = 1; sized && j <= n; ++j) {
    const RampSlot& r = slots[static_cast<size_t>(j - 1)];
    *r.level = g_ramp_read[0](j);
    if (r.u) *r.u = g_ramp_read[1](j), *r.v = g_ramp_read[2](j);
  }
  for (Array1<float>& r : g_ramp_read) r.clear();
  return sized;
}

bool hot_held_depth_restored() {
  const bool ok = g_held_ok;
  g_held_ok = false;
  return ok;
}

void HOT_RESTORE_VISCOSITY() {
  if (g_hot.coldstart || !g_hot.icvisk) return;
  FLOW_DEF& f = g_flow;
  const long n = g_geo.ncells;
  for (long i = 1; i <= n && i <= g_vis_read.size() && i <= f.vis.size(); ++i) f.vis(i) = g_vis_read(i);
  if (g_visk_read.extent(1) == f.visk.extent(1))
    for (long i = 1; i <= n && i <= g_visk_read.extent(2); ++i)
      for (int k = 1; k <= f.visk.extent(1); ++k) f.visk(k, i) = g_visk_read(k, i);
  g_vis_read.clear();
  g_visk_read = Array2<float>();
}

}  // namespace tqr
