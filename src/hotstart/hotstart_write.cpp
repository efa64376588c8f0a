// Hot-start file writing: which files are due, the model-data hot-start file and the alternation
// of the recurring file name.
#include <cstdio>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "hotstart/hotstart.h"
#include "hotstart/hotstart_private.h"
#include "io/voqa_datasets.h"
#include "output/dataset_writers.h"
#include "output/output.h"
#include "output/schedule.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

namespace tqr {

namespace fs = std::filesystem;

bool remove_or_warn(const std::string& file) {
  std::error_code ec;
  const fs::path p = native_path(file);
  if (!fs::exists(p, ec)) return true;
  if (fs::remove(p, ec) && !ec) return true;
  DIAG_PRINT_WARNING("Could not delete file: " + file, "  " + ec.message());
  return false;
}

void rename_or_stop(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(native_path(from), native_path(to), ec);
  if (ec) DIAG_PRINT_ERROR("Could not write hot-start file: " + to, "  " + ec.message());
}

std::string layer_label(int l) { return " (" + std::to_string(l) + ")"; }

std::string class_label(int k) {
  // Two digits at least, as many as the class number needs: no two classes share a name.
  char b[16];
  std::snprintf(b, sizeof b, "_%02d", k);
  return b;
}

void column_of(const Array2<float>& a, int k, Array1<float>& work) {
  const bool has = k >= 1 && k <= a.extent(2);
  for (long i = 1; i <= work.size(); ++i) work(i) = has && i <= a.extent(1) ? a(i, k) : 0.0f;
}

void set_column(Array2<float>& a, int k, const Array1<float>& work, long n) {
  if (k < 1 || k > a.extent(2)) return;
  for (long i = 1; i <= n && i <= a.extent(1) && i <= work.size(); ++i) a(i, k) = work(i);
}

void sediment_hot_fields(Array1<float>& work, const HotFieldSink& put) {
  const SED_DEF& s = g_sed;
  for (long i = 1; i <= work.size(); ++i) work(i) = -g_geo.zb(i);
  put("Depth", "depth", work, "m");
  if (s.nsed == 1) {
    column_of(s.Ctk, 1, work);
    put("Concentration", "conc", work, "kg/m^3");
    return;
  }
  for (int k = 1; k <= s.nsed; ++k) {
    column_of(s.Ctk, k, work);
    put("Concentration" + class_label(k), "conc" + class_label(k), work, "kg/m^3");
  }
  const Array2<float> none;
  for (int l = 1; l <= s.nlay; ++l) {
    column_of(s.db, l, work);
    put("Thickness" + layer_label(l), "thick" + layer_label(l), work, "m");
    for (int k = 1; k <= s.nsed; ++k) {
      column_of(l <= s.pbk.size() ? s.pbk(l) : none, k, work);
      put("Fraction" + class_label(k) + layer_label(l), "frac" + class_label(k) + layer_label(l), work, "none");
    }
  }
}

void HOT_WRITE_VOQA(const std::string& file, const std::string& path) {
  const FLOW_DEF& f = g_flow;
  const SED_DEF& s = g_sed;
  const float t = g_time.timehrs;
  const std::string target = rtrim(file);
  // The file is built under a temporary name, so a run stopped part way leaves no half-written
  // file where a restart reads; the finished file replaces the earlier one in one step.
  const std::string tmp = target + ".writing";
  remove_or_warn(tmp);
  // On a polygonal grid the file holds the cell values themselves (no trip through the nodes).
  const DatasetLayout cells = DatasetLayout::cells;

  WRITESCALH5(tmp, path, "Water_Pressure", f.p, "m^2/s^2", t, 1, cells);
  WRITESCALH5(tmp, path, "Water_Elevation", f.eta, "m", t, 1, cells);
  WRITEVECH5(tmp, path, "Current_Velocity", f.u, f.v, "m/s", t, 1, cells);
  Array1<float> work(g_geo.ncellsD, 0.0f);
  // Wet flags, face fluxes and the rest of the step state, so a continued run takes up the step
  // exactly where this one leaves it.
  for (long i = 1; i <= work.size(); ++i) work(i) = static_cast<float>(f.iwet(i));
  WRITESCALH5(tmp, path, "Wet", work, "none", t, 1, cells);
  // On a mesh face k of an element runs from its k-th corner counted from this node (its lowest,
  // then leftmost): the faces of the fluxes and other face values, whatever corner the mesh file
  // lists first.
  if (faces_counted_from_start_node(g_geo)) {
    for (long i = 1; i <= work.size(); ++i) work(i) = i <= g_geo.ncells ? static_cast<float>(NODE_ID(g_geo, g_geo.cell2node(1, i))) : 0.0f;
    WRITESCALH5(tmp, path, "Face_Start_Node", work, "none", t, 1, cells);
  }
  for (int k = 1; k <= f.flux.extent(1); ++k) {
    for (long i = 1; i <= work.size(); ++i) work(i) = i <= f.flux.extent(2) ? f.flux(k, i) : 0.0f;
    WRITESCALH5(tmp, path, "Flux" + std::to_string(k), work, "m^3/s", t, 1, cells);
  }
  for (const HotExtraField& e : hot_extra_fields()) {
    e.get(work);
    WRITESCALH5(tmp, path, e.name, work, e.units, t, 1, cells);
  }
  if (s.sedtrans) {
    sediment_hot_fields(work, [&](const std::string& name, const std::string&, const Array1<float>& v,
                                  const char* units) { WRITESCALH5(tmp, path, name, v, units, t, 1, cells); });
  }
  if (g_sal.saltrans) WRITESCALH5(tmp, path, "Salinity", g_sal.sal, "ppt", t, 1, cells);
  if (g_heat.heattrans) WRITESCALH5(tmp, path, "Temperature", g_heat.heat, "c", t, 1, cells);

  rename_or_stop(tmp, target);
}

void HOT_WRITE_WAVE_VOQA(const std::string& file, const std::string& path) {
  const std::vector<HotExtraField> fields = hot_wave_fields();
  if (fields.empty()) return;
  const float t = g_time.timehrs;
  Array1<float> work(g_geo.ncellsD, 0.0f);
  for (const HotExtraField& e : fields) {
    e.get(work);
    WRITESCALH5(file, path, e.name, work, e.units, t, 1, DatasetLayout::grid);
  }
}

void hot_recurring_slot_at(double start) {
  HOT_DEF& h = g_hot;
  long writes = 0;
  if (start > 0.0) {
    const double slack = schedule_slack(start);
    const double every = 3600.0 * static_cast<double>(h.hotinterval);
    const bool recur = h.hotrecur && every > 0.0;
    if (recur) writes += static_cast<long>(std::floor((start + slack) / every));
    const double single = 3600.0 * static_cast<double>(h.hottime);
    if (h.hotsingle && single > 0.0 && single <= start + slack) {
      // A single file due at a multiple of the interval went out in the same step.
      const double k = recur ? std::round(single / every) : 0.0;
      if (!(recur && k >= 1.0 && std::fabs(single - k * every) <= schedule_slack(single))) ++writes;
    }
  }
  h.hotsuffix = writes % 2 == 0 ? "_1" : "_2";
  h.hotrecurfile = rtrim(h.hotrecurbase) + h.hotsuffix + ".h5";
}

void HOT_WRITE(HotFileWriter writer) {
  HOT_DEF& h = g_hot;
  const float t = g_time.timehrs;
  // Each file at the first step at or after its time (the recurring one at each multiple of the
  // interval after the start of the run's clock).
  const bool single = h.hotsingle && schedule_due_at(3600.0 * static_cast<double>(h.hottime));
  bool recur = false;
  if (h.hotrecur && h.hotinterval > 0.0f) {
    const double every = 3600.0 * static_cast<double>(h.hotinterval);
    recur = schedule_due_every(every, every);
  }
  if (!single && !recur) return;

  const std::string when = fmt::F(t, 13, 4) + " hrs";
  if (HOT_ASCII_FORM() && writer == nullptr) {
    if (single) {
      DIAG_PRINT_MESSAGE(" ", "Writing Single Hotstart File at:    " + when);
      WRITE_HOTSTART_SUP(kAsciiHotFolder + "/" + rtrim(h.hotsinglebase));
      h.lastfile = kAsciiHotFolder + "/" + rtrim(h.hotsinglebase) + ".sup";
    }
    if (recur) {
      DIAG_PRINT_MESSAGE(" ", "Writing Recurring Hotstart File at: " + when);
      WRITE_HOTSTART_SUP(kAsciiHotFolder + "/" + rtrim(h.hotrecurbase));
      h.lastfile = kAsciiHotFolder + "/" + rtrim(h.hotrecurbase) + ".sup";
    }
  } else {
    if (writer == nullptr) writer = HOT_WRITE_VOQA;
    if (single) {
      DIAG_PRINT_MESSAGE(" ", "Writing Single Hotstart File at:    " + when);
      writer(h.hotsinglefile, h.hotsinglepath);
      h.lastfile = h.hotsinglefile;
    }
    if (recur) {
      // Named without its extension, whole: "Writing AutoHotStart_1 File at: ...".
      std::string shown = h.hotrecurfile;
      if (shown.size() > 3 && shown.compare(shown.size() - 3, 3, ".h5") == 0) shown.resize(shown.size() - 3);
      DIAG_PRINT_MESSAGE(" ", "Writing " + shown + " File at: " + when);
      writer(h.hotrecurfile, h.hotrecurpath);
      h.lastfile = h.hotrecurfile;
    }
  }
  h.lasttime = t;

  // Every write advances the alternation of the recurring file, a single-file write too.
  if (h.hotsuffix == "_1") {
    h.hotsuffix = "_2";
  } else {
    h.hotsuffix = "_1";
  }
  h.hotrecurfile = rtrim(h.hotrecurbase) + h.hotsuffix + ".h5";
}

}  // namespace tqr
